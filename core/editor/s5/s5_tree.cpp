#include "editor/s5/s5_tree.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "editor/s5/s5_grid.h"
#include "editor/tree_editor.h"
#include "families/s5/dbs5.h"

namespace tavrin {

using namespace s5;

namespace {

DBS5* s5db(DBase* base) {
    return dynamic_cast<DBS5*>(base);
}

std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

constexpr const char* kDeleteCaption = "Удаление";
constexpr const char* kObjectTypeTitle = "Тип объекта";
constexpr const char* kTypesUndoHint =
    "Вернуть прежние типы: \"Правка\" - \"Возврат на команду\" (Ctrl+Z).";
constexpr const char* kTypesUndoRefused =
    "Пересчет типов объектов нельзя отменить:\nбаза с тех пор изменена.";

// The codes of the expanded nodes, to open them again after a rebuild.
std::vector<ItemCode> expandedCodes(const TreeModel& m) {
    std::vector<ItemCode> out;
    m.visit([&](const TreeNode& n, int) {
        if (n.expanded && !n.children.empty()) out.push_back(n.code);
    });
    return out;
}

// The code an item of LCP `from` gets when that LCP takes address `to`.
ItemCode readdressed(ItemCode code, int from, int to) {
    const ItemRef r = decodeItem(code);
    if (r.lcp != from) return code;
    switch (r.kind) {
        case ItemKind::Lcp:
            return lcpItem(to);
        case ItemKind::Object:
            return objectItem(to, r.slot);
        case ItemKind::Device:
            return deviceItem(to, r.slot);
        case ItemKind::Key:
            return keyItem(to, r.slot);
        default:
            return code;
    }
}

void reopen(TreeEditor& tree, const std::vector<ItemCode>& codes) {
    for (ItemCode c : codes) {
        const NodeId n = tree.model().find(c);
        if (n != kNoNode && !tree.model().node(n).children.empty()) tree.setExpanded(n, true);
    }
}

// The undo record of an edit of this tree's database (and of the database
// `other`, when the edit changes that one too), holding the records as they
// are before it; TreeEditor::pushRecord keeps those the edit changed.
std::unique_ptr<CommandRecord> editRecord(TreeEditor& tree, int code, ItemCode parent,
                                          int other = -1) {
    auto r = std::make_unique<CommandRecord>();
    r->code = code;
    r->parent = parent;
    r->recordTree = tree.index();
    for (int i : {tree.index(), other}) {
        if (i < 0 || i > 1) continue;
        if (DBase* db = tree.databaseAt(i))
            r->saved[static_cast<std::size_t>(i)] = tree.family()->snapshot(*db);
    }
    return r;
}
// The add-device commands of an LCP's and an object's menu, in menu order:
// command, label, type code, type code when the database uses the
// alternative codes.
struct AddDevice {
    int command;
    const char* label;
    std::uint8_t code;
    std::uint8_t alternative;
};
constexpr AddDevice kAddDevices[] = {
    {1151, "ВЕРС-ДИП", 17, 17}, {1152, "ВЕРС-ИПР", 24, 37}, {1176, "ВЕРС-ИПГ", 15, 39},
    {1164, "ВЕРС-ТC", 12, 12},  {1153, "ВЕРС-ТК", 33, 33},  {1155, "ВЕРС-КТМ", 84, 84},
    {1178, "ВЕРС-КПР", 45, 84}, {1157, "ВЕРС-УПТ", 49, 49}, {1177, "ВЕРС У", 48, 48},
    {1159, "ВЕРС-УОП", 52, 52},
};

// The type a new device gets. A code the device type table does not know
// would give a device without name, class or flags that the console cannot
// place ("ВЕРС-ИПР" as 24, "ВЕРС-ИПГ" as 15): such a command always gives
// its alternative code, which the table knows. The others take theirs when
// the database uses the alternative codes.
std::uint8_t addedDeviceType(const AddDevice& d, bool alternativeCodes) {
    return alternativeCodes || !deviceType(d.code) ? d.alternative : d.code;
}

MenuItem addDeviceMenu() {
    MenuItem sub{0, "Добавить устройство", true, {}};
    for (const AddDevice& d : kAddDevices)
        sub.submenu.push_back({d.command, d.label, true, {}});
    return sub;
}

// "1 устройство", "3 устройства", "5 устройств".
std::string counted(int n, const char* one, const char* few, const char* many) {
    const int tens = n % 100;
    const int units = n % 10;
    const char* word = (tens >= 11 && tens <= 14)   ? many
                       : units == 1                 ? one
                       : (units >= 2 && units <= 4) ? few
                                                    : many;
    return std::to_string(n) + " " + word;
}

struct KindWords {
    ItemKind kind;
    const char* single;  // "объект «Склад»"
    const char* one;
    const char* few;
    const char* many;
};
constexpr KindWords kKindWords[] = {
    {ItemKind::Object, "объект", "объект", "объекта", "объектов"},
    {ItemKind::Device, "устройство", "устройство", "устройства", "устройств"},
    {ItemKind::Key, "ключ", "ключ", "ключа", "ключей"},
    {ItemKind::CommonKey, "ключ пульта", "ключ пульта", "ключа пульта", "ключей пульта"},
};

std::string quoted(const std::string& name) {
    return "\u00AB" + name + "\u00BB";
}

std::string itemLabel(const DBS5& db, const ItemRef& r) {
    switch (r.kind) {
        case ItemKind::Object:
            return s5ObjectLabel(db, r.lcp, r.slot);
        case ItemKind::Device:
            return s5DeviceLabel(db, r.lcp, r.slot);
        case ItemKind::Key:
            return s5KeyLabel(db, r.lcp, r.slot);
        case ItemKind::CommonKey:
            return s5KeyLabel(db, 0, r.slot);
        default:
            return {};
    }
}

// The deletion question that names what goes: "Удалить объект «Склад»?",
// "Удалить 3 устройства («ДИП 1», «ДИП 2», «ТК 1»)?", and what the objects
// leave behind in their LCP (their devices and subordinate objects stay,
// without an object).
std::string deleteQuestion(const DBS5& db, const std::vector<ItemCode>& codes) {
    constexpr std::size_t kNamed = 5;
    std::vector<std::string> parts;
    for (const KindWords& w : kKindWords) {
        std::vector<std::string> names;
        for (ItemCode c : codes) {
            const ItemRef r = decodeItem(c);
            if (r.kind == w.kind) names.push_back(quoted(itemLabel(db, r)));
        }
        if (names.empty()) continue;
        if (names.size() == 1) {
            parts.push_back(std::string(w.single) + " " + names.front());
            continue;
        }
        std::string list;
        for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
            list += (i ? ", " : "") + names[i];
        if (names.size() > kNamed) list += ", ...";
        parts.push_back(counted(static_cast<int>(names.size()), w.one, w.few, w.many) + " (" +
                        list + ")");
    }
    std::string text = "Удалить ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " и " : ", ") + parts[i];
    text += "?";

    // Devices and subordinate objects of the deleted objects that are not
    // deleted themselves stay in the LCP.
    std::map<int, std::pair<int, int>> left;  // LCP -> devices, objects
    auto deleted = [&](ItemCode c) {
        return std::find(codes.begin(), codes.end(), c) != codes.end();
    };
    for (ItemCode c : codes) {
        const ItemRef r = decodeItem(c);
        const LcpDatabase* d = db.lcp(r.lcp);
        if (r.kind != ItemKind::Object || !d) continue;
        const auto ref = static_cast<std::uint8_t>(r.slot + 1);
        for (int j = 0; j < kSlots; ++j) {
            if (d->deviceUsed(j) && d->devices[static_cast<std::size_t>(j)][dev::kObject] == ref &&
                !deleted(deviceItem(r.lcp, j)))
                ++left[r.lcp].first;
            if (d->objectUsed(j) && d->objects[static_cast<std::size_t>(j)][obj::kParent] == ref &&
                !deleted(objectItem(r.lcp, j)))
                ++left[r.lcp].second;
        }
    }
    for (const auto& [l, n] : left) {
        std::string what;
        if (n.first > 0) what = counted(n.first, "устройство", "устройства", "устройств");
        if (n.second > 0)
            what += (what.empty() ? "" : " и ") + counted(n.second, "подчиненный объект",
                                                          "подчиненных объекта",
                                                          "подчиненных объектов");
        // "1 устройство останется", "21 объект останется", "3 устройства
        // останутся", "1 устройство и 1 объект останутся".
        const int only = n.first > 0 && n.second > 0 ? 0 : n.first + n.second;
        const bool one = only % 10 == 1 && only % 100 != 11;
        if (!what.empty())
            text += "\n" + what + (one ? " останется в LCP " : " останутся в LCP ") +
                    std::to_string(l) + ".";
    }
    return text;
}

// What an LCP holds, for the question before it is deleted.
std::string lcpContents(const DBS5& db, int l) {
    const LcpDatabase* d = db.lcp(l);
    int objects = 0, devices = 0, keys = 0;
    for (int j = 0; d && j < kSlots; ++j) {
        objects += d->objectUsed(j) ? 1 : 0;
        devices += d->deviceUsed(j) ? 1 : 0;
        keys += d->keyUsed(j) ? 1 : 0;
    }
    if (objects + devices + keys == 0) return "LCP " + std::to_string(l) + " (пустой)";
    return "LCP " + std::to_string(l) + " (" + counted(objects, "объект", "объекта", "объектов") +
           ", " + counted(devices, "устройство", "устройства", "устройств") + ", " +
           counted(keys, "ключ", "ключа", "ключей") + ")";
}

}  // namespace

std::string s5ObjectLabel(const DBS5& db, int lcp, int slot) {
    const LcpDatabase* d = db.lcp(lcp);
    return d ? nameText(objectName(d->objects[static_cast<std::size_t>(slot)])) : std::string{};
}

std::string s5DeviceLabel(const DBS5& db, int lcp, int slot) {
    const LcpDatabase* d = db.lcp(lcp);
    return d ? nameText(deviceName(d->devices[static_cast<std::size_t>(slot)])) : std::string{};
}

std::string s5KeyLabel(const DBS5& db, int lcp, int slot) {
    if (lcp == 0) return nameText(keyOwner(db.commonKeys[static_cast<std::size_t>(slot)]));
    const LcpDatabase* d = db.lcp(lcp);
    return d ? nameText(keyOwner(d->keys[static_cast<std::size_t>(slot)])) : std::string{};
}

bool S5Tree::isKeyItem(ItemCode code) const {
    const ItemKind k = decodeItem(code).kind;
    return k == ItemKind::Key || k == ItemKind::CommonKey;
}

// ---- Build -------------------------------------------------------------------------

void S5Tree::reviewDatabase(TreeEditor& tree) {
    DBS5* db = s5db(tree.database());
    if (!db) return;
    const int before = db->modified;
    const std::vector<DBS5::ObjectTypeChange> changes = db->ReviewObjectTypes();
    if (changes.empty()) return;
    // The recompute is a change of the user's data like an edit: it is
    // marked and can be taken back with one "Возврат на команду".
    auto record = std::make_unique<CommandRecord>();
    record->code = kCmdObjectTypesReviewed;
    record->recordTree = tree.index();
    record->extra = before;
    record->word = db->modified;
    for (const DBS5::ObjectTypeChange& c : changes) {
        record->items.push_back(objectItem(c.lcp, c.slot));
        record->perItem.push_back(c.before | (c.after << 8));
    }
    tree.commands().push(std::move(record));
    tree.prompter().message(db->objectTypeChangesText(changes) + "\n\n" + kTypesUndoHint,
                            kObjectTypeTitle, PromptIcon::Information);
}

bool S5Tree::undoStep(TreeEditor& tree, CommandRecord& record, const CommandRecord*) {
    if (record.code == kCmdLcpDevicesRead) return undoLcpRead(tree, record);
    if (record.code == kCmdObjectTypesReviewed) return undoTypesReview(tree, record);
    return false;
}

bool S5Tree::undoTypesReview(TreeEditor& tree, CommandRecord& record) {
    DBS5* db = s5db(tree.database());
    if (!db) return false;
    // Any later edit recomputes the types from the devices again: putting the
    // old ones back then would contradict it.
    if (db->modified != record.word) {
        tree.prompter().message(kTypesUndoRefused, kUndoTitle, PromptIcon::Error);
        return false;
    }
    for (std::size_t i = 0; i < record.items.size(); ++i) {
        const ItemRef r = decodeItem(record.items[i]);
        LcpDatabase* d = db->lcp(r.lcp);
        if (!d || r.kind != ItemKind::Object || !d->objectUsed(r.slot)) continue;
        std::uint8_t& flags = d->objects[static_cast<std::size_t>(r.slot)][obj::kFlags];
        const int was = record.perItem[i] & obj::kTypeMask;
        const int now = (record.perItem[i] >> 8) & obj::kTypeMask;
        if ((flags & obj::kTypeMask) != now) continue;
        flags = static_cast<std::uint8_t>((flags & ~obj::kTypeMask) | was);
        d->changed = true;
    }
    db->modified = record.extra;
    tree.rebuild();
    return false;
}

void S5Tree::build(TreeEditor& tree, ItemCode remembered) {
    DBS5* db = s5db(tree.database());
    if (!db) return;
    TreeModel& m = tree.model();
    const ItemRef held = decodeItem(remembered);

    const NodeId root = m.add(kNoNode, kItemRoot, " Версан С5", db->GetItemImage(kItemRoot));
    m.setExpanded(root, true);

    const NodeId keys =
        m.add(root, kItemCommonKeys, "Ключи пульта", db->GetItemImage(kItemCommonKeys));
    for (int k = 0; k < kCommonKeys; ++k) {
        if (!db->commonKeyUsed[static_cast<std::size_t>(k)]) continue;
        m.add(keys, commonKeyItem(k), s5KeyLabel(*db, 0, k), db->GetItemImage(commonKeyItem(k)));
    }
    if (held.kind == ItemKind::CommonKey) m.setExpanded(keys, true);

    for (int l = 1; l <= kMaxLcps; ++l) {
        LcpDatabase* d = db->lcp(l);
        if (!d) continue;
        const NodeId ln =
            m.add(root, lcpItem(l), numbered("LCP %d", l), db->GetItemImage(lcpItem(l)));

        // Objects under their parents: passes over the table until a pass
        // places nothing more. An object whose parent never appears (a
        // missing parent, or a loop of parents) is placed under the LCP so
        // that no record is hidden.
        std::array<NodeId, kSlots> placed;
        placed.fill(kNoNode);
        bool progress = true;
        while (progress) {
            progress = false;
            for (int j = 0; j < kSlots; ++j) {
                if (!d->objectUsed(j) || placed[static_cast<std::size_t>(j)] != kNoNode) continue;
                const int parent = d->objects[static_cast<std::size_t>(j)][obj::kParent];
                NodeId under = kNoNode;
                if (parent == 0) {
                    under = ln;
                } else if (placed[static_cast<std::size_t>(parent - 1)] != kNoNode) {
                    under = placed[static_cast<std::size_t>(parent - 1)];
                } else {
                    continue;
                }
                placed[static_cast<std::size_t>(j)] =
                    m.add(under, objectItem(l, j), s5ObjectLabel(*db, l, j),
                          db->GetItemImage(objectItem(l, j)));
                progress = true;
            }
        }
        for (int j = 0; j < kSlots; ++j) {
            if (!d->objectUsed(j) || placed[static_cast<std::size_t>(j)] != kNoNode) continue;
            placed[static_cast<std::size_t>(j)] = m.add(
                ln, objectItem(l, j), s5ObjectLabel(*db, l, j), db->GetItemImage(objectItem(l, j)));
        }

        for (int j = 0; j < kSlots; ++j) {
            if (!d->deviceUsed(j)) continue;
            DeviceRecord& r = d->devices[static_cast<std::size_t>(j)];
            const int o = r[dev::kObject];
            NodeId under = ln;
            if (o != 0) {
                if (d->objectUsed(o - 1)) {
                    under = placed[static_cast<std::size_t>(o - 1)];
                } else {
                    // The object byte names no object: the device belongs to
                    // none.
                    r[dev::kObject] = 0;
                    d->changed = true;
                }
            }
            m.add(under, deviceItem(l, j), s5DeviceLabel(*db, l, j),
                  db->GetItemImage(deviceItem(l, j)));
        }
        for (int j = 0; j < kSlots; ++j) {
            if (!d->keyUsed(j)) continue;
            m.add(ln, keyItem(l, j), s5KeyLabel(*db, l, j), db->GetItemImage(keyItem(l, j)));
        }
        if (held.lcp == l && held.kind != ItemKind::Lcp) m.setExpanded(ln, true);
    }

    m.add(root, kItemMessages, "Сообщения", db->GetItemImage(kItemMessages));
}

// ---- Context menus ---------------------------------------------------------------------

std::vector<MenuItem> S5Tree::contextMenu(TreeEditor& tree, NodeId node) {
    DBS5* db = s5db(tree.database());
    if (!db) return {};
    const ItemCode c = tree.codeOf(node);
    const ItemRef ref = decodeItem(c);
    const std::string label = tree.model().node(node).label;
    std::vector<MenuItem> menu;
    const ClipBuffer& buffer = tree.buffer();
    const bool single = tree.selection().size() <= 1;
    auto cutItem = [&] {
        menu.push_back({1170, single ? "Вырезать в буфер " + label : "Вырезать в буфер", true, {}});
    };
    switch (ref.kind) {
        case ItemKind::Root:
            menu.push_back({s5cmd::kAddLcp, "Добавить LCP", db->lcpCount() < kMaxLcps, {}});
            for (MenuItem& m : consoleCommandsMenu().submenu)
                menu.push_back(std::move(m));
            break;
        case ItemKind::CommonKeys:
            menu.push_back({cmd::kAddKey, "Добавить ключ", true, {}});
            if (!buffer.empty() && buffer.kind == 3)
                menu.push_back({cmd::kPasteS5, "Вставить ключи из буфера", true, {}});
            break;
        case ItemKind::CommonKey:
        case ItemKind::Key:
            menu.push_back({1186, "Копировать ", true, {}});
            menu.push_back({1187, "Вырезать ", true, {}});
            menu.push_back({s5cmd::kDeleteLcpKeys, "Удалить ", true, {}});
            break;
        case ItemKind::Lcp:
            menu.push_back({cmd::kAddObject, "Добавить объект", true, {}});
            menu.push_back(addDeviceMenu());
            menu.push_back({cmd::kAddKey, "Добавить ключ", true, {}});
            if (!buffer.empty() && buffer.kind != 4)
                menu.push_back({cmd::kPasteS5, "Вставить из буфера", true, {}});
            menu.push_back({s5cmd::kDeleteLcp, "Удалить " + label, true, {}});
            menu.push_back(lcpCommandsMenu(label));
            break;
        case ItemKind::Object:
            if (single) {
                menu.push_back(addDeviceMenu());
                menu.push_back({cmd::kAddObject, "Добавить подчиненный объект", true, {}});
                if (!buffer.empty() && (buffer.kind == 1 || buffer.kind == 2))
                    menu.push_back({cmd::kPasteS5, "Вставить из буфера", true, {}});
            }
            cutItem();
            menu.push_back({cmd::kDeleteObject, "Удалить", true, {}});
            break;
        case ItemKind::Device:
            cutItem();
            menu.push_back({cmd::kDeleteObject, "Удалить", true, {}});
            menu.push_back(deviceCommandsMenu(*db, ref.lcp, ref.slot));
            break;
        default:
            break;
    }
    return menu;
}

bool S5Tree::runCommand(TreeEditor& tree, int command) {
    DBS5* db = s5db(tree.database());
    if (!db) return false;
    if (runDeviceCommand(tree, command)) return true;
    switch (command) {
        case s5cmd::kAddLcp:
            addLcp(tree);
            return true;
        case s5cmd::kDeleteLcp: {
            const ItemRef ref = decodeItem(tree.currentCode());
            if (ref.kind != ItemKind::Lcp) return false;
            deleteLcp(tree, ref.lcp);
            return true;
        }
        case cmd::kAddObject:
            addObject(tree);
            return true;
        case cmd::kAddKey:
            addKey(tree);
            return true;
        default:
            for (const AddDevice& d : kAddDevices) {
                if (d.command != command) continue;
                addDevice(tree, addedDeviceType(d, db->alternativeCodes));
                return true;
            }
            return false;
    }
}

void S5Tree::addDevice(TreeEditor& tree, int type) {
    DBS5* db = s5db(tree.database());
    const ItemRef ref = decodeItem(tree.currentCode());
    if (ref.kind != ItemKind::Lcp && ref.kind != ItemKind::Object) return;
    const int before = db->modified;
    auto record = editRecord(tree, kCmdAdded, tree.currentCode());
    const int slot = db->CreateElement(type, ref.lcp);
    if (slot < 0) return;
    if (ref.kind == ItemKind::Object) db->lcp(ref.lcp)->setDeviceObject(slot, ref.slot);
    db->MarkObjects();
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    const auto open = expandedCodes(tree.model());
    tree.rebuildSelecting(deviceItem(ref.lcp, slot));
    reopen(tree, open);
}

void S5Tree::addLcp(TreeEditor& tree) {
    DBS5* db = s5db(tree.database());
    const int before = db->modified;
    auto record = editRecord(tree, kCmdAdded, kItemRoot);
    const int l = db->AddLcp();
    if (l < 0) return;
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    {
        const auto open = expandedCodes(tree.model());
        tree.rebuildSelecting(lcpItem(l));
        reopen(tree, open);
    }
}

void S5Tree::deleteLcp(TreeEditor& tree, int lcp) {
    DBS5* db = s5db(tree.database());
    const int count = db->lcpCount();
    const bool last = lcp == count;
    const std::string what = "Удалить " + lcpContents(*db, lcp) + "?";
    const std::string question =
        last ? "Подтвердите удаление LCP.\n" + what
             : "Подтвердите удаление LCP.\nАдрес последнего LCP будет изменен!\n" + what;
    if (tree.prompter().ask(question, kDeleteCaption, PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return;
    // The expanded branches of the removed LCP go; those of the moved LCP
    // follow it to its new address.
    std::vector<ItemCode> open;
    for (ItemCode c : expandedCodes(tree.model())) {
        if (decodeItem(c).lcp == lcp) continue;
        open.push_back(last ? c : readdressed(c, count, lcp));
    }
    const int before = db->modified;
    auto record = editRecord(tree, kCmdItemsDeleted, lcpItem(lcp));
    db->RemoveLcp(lcp);
    db->MarkObjects();
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    // The buffer follows: items of the removed LCP are gone (the buffer is
    // emptied), items of the moved LCP take their new codes.
    ClipBuffer& b = tree.buffer();
    if (!b.empty() && b.tree == tree.index()) {
        bool gone = false;
        for (ItemCode& c : b.items) {
            if (decodeItem(c).lcp == lcp) gone = true;
            if (!last) c = readdressed(c, count, lcp);
        }
        if (!last) b.parent = readdressed(b.parent, count, lcp);
        if (gone) b.clear();
    }
    tree.rebuildSelecting(lcpItem(last ? lcp - 1 : lcp));
    reopen(tree, open);
}

void S5Tree::addObject(TreeEditor& tree) {
    DBS5* db = s5db(tree.database());
    const ItemCode c = tree.currentCode();
    const ItemRef ref = decodeItem(c);
    if (ref.kind != ItemKind::Lcp && ref.kind != ItemKind::Object) return;
    const int before = db->modified;
    auto record = editRecord(tree, kCmdAdded, c);
    const int slot = db->NewObject(ref.lcp);
    if (slot < 0) return;
    LcpDatabase* d = db->lcp(ref.lcp);
    ObjectRecord& o = d->objects[static_cast<std::size_t>(slot)];
    setNameText(objectName(o), numbered("Объект %d", slot + 1));
    if (ref.kind == ItemKind::Object) {
        o[obj::kParent] = static_cast<std::uint8_t>(ref.slot + 1);
        ObjectRecord& p = d->objects[static_cast<std::size_t>(ref.slot)];
        p[obj::kSubMap + static_cast<std::size_t>(slot / 8)] |=
            static_cast<std::uint8_t>(1u << (slot % 8));
    }
    db->MarkObjects();
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    {
        const auto open = expandedCodes(tree.model());
        tree.rebuildSelecting(objectItem(ref.lcp, slot));
        reopen(tree, open);
    }
}

void S5Tree::addKey(TreeEditor& tree) {
    DBS5* db = s5db(tree.database());
    const ItemRef ref = decodeItem(tree.currentCode());
    const int before = db->modified;
    if (ref.kind != ItemKind::CommonKeys && ref.kind != ItemKind::Lcp) return;
    auto record = editRecord(tree, kCmdAdded, tree.currentCode());
    if (ref.kind == ItemKind::CommonKeys) {
        const int slot = db->CreateKey();
        if (slot < 0) return;
        setNameText(keyOwner(db->commonKeys[static_cast<std::size_t>(slot)]),
                    numbered("Ключ %d", slot + 1));
        TreeEditor::markChanged(*db, before);
        tree.pushRecord(std::move(record));
        {
            const auto open = expandedCodes(tree.model());
            tree.rebuildSelecting(commonKeyItem(slot));
            reopen(tree, open);
        }
        return;
    }
    const int slot = db->NewLcpKey(ref.lcp);
    if (slot < 0) return;
    setNameText(keyOwner(db->lcp(ref.lcp)->keys[static_cast<std::size_t>(slot)]),
                numbered("Ключ %d", slot + 1));
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    {
        const auto open = expandedCodes(tree.model());
        tree.rebuildSelecting(keyItem(ref.lcp, slot));
        reopen(tree, open);
    }
}

// ---- Edits -------------------------------------------------------------------------------

namespace {

// The buffer kind of an item: 1 object, 2 device, 3 key (of an LCP or of the
// console), 4 anything else.
int bufferKind(ItemCode code) {
    switch (decodeItem(code).kind) {
        case ItemKind::Object:
            return 1;
        case ItemKind::Device:
            return 2;
        case ItemKind::Key:
        case ItemKind::CommonKey:
            return 3;
        default:
            return 4;
    }
}

}  // namespace

void S5Tree::copy(TreeEditor& tree, bool cut) {
    std::vector<ItemCode> codes;
    ItemCode parent = kItemRoot;
    int kind = 0;
    for (NodeId n : tree.selection()) {
        const ItemCode c = tree.codeOf(n);
        const ItemKind k = decodeItem(c).kind;
        if (k == ItemKind::Lcp || k == ItemKind::Root) continue;
        // The first item fixes the kind; items of another kind are left out.
        if (kind == 0) {
            kind = bufferKind(c);
            const NodeId p = tree.parentOf(n);
            parent = p == kNoNode ? kItemRoot : tree.codeOf(p);
        } else if (bufferKind(c) != kind) {
            continue;
        }
        codes.push_back(c);
    }
    if (codes.empty() || kind == 4) return;
    // Unmark what the previous buffer held, in whichever tree it was.
    for (int i = 0; i < 2; ++i) {
        if (TreeEditor* t = tree.otherTree(i)) t->ghostBuffer(false);
    }
    ClipBuffer& b = tree.buffer();
    b.items = std::move(codes);
    b.parent = parent;
    b.tree = tree.index();
    b.takenByCut = cut;
    b.kind = kind;
    tree.ghostBuffer(true);
    tree.status(cut ? "Вырезано" : "Скопировано");
}

void S5Tree::paste(TreeEditor& tree, NodeId targetNode) {
    DBS5* db = s5db(tree.database());
    ClipBuffer& b = tree.buffer();
    DBS5* src = s5db(tree.databaseAt(b.tree));
    if (!db || !src || b.empty()) return;
    const ItemRef target = decodeItem(tree.codeOf(targetNode));
    // The rule reads whether the buffer was filled by a cut: that, not
    // whether it comes from the other tree, decides whether a device may
    // leave its LCP.
    EditRuleArgs args = tree.ruleArgs(targetNode);
    args.flag = b.takenByCut ? 1 : 0;
    for (ItemCode c : b.items) {
        args.bufferItem = c;
        const RuleAnswer answer = db->PasteItem(args);
        if (!answer.allowed) {
            if (!answer.text.empty())
                tree.prompter().message(answer.text, "Вставка", PromptIcon::Warning);
            return;
        }
    }
    const bool sameDb = src == db;
    const int before = db->modified;
    const int targetLcp =
        target.kind == ItemKind::CommonKeys || target.kind == ItemKind::CommonKey ? 0 : target.lcp;
    const int targetObject = target.kind == ItemKind::Object ? target.slot : -1;
    ItemCode last = tree.codeOf(targetNode);
    // Undone, a move puts the items back where they were taken from.
    auto undoRecord =
        editRecord(tree, kCmdPasteRecords, b.takenByCut ? b.parent : last, sameDb ? -1 : b.tree);
    // Cut objects pasted into another LCP or the other database move whole:
    // with their subordinate objects and all their devices, renumbered into
    // the free records there, their links kept. Refused with the reason when
    // the target cannot take them, before anything changes.
    auto movesWhole = [&](const ItemRef& r) {
        return b.takenByCut && r.kind == ItemKind::Object && targetLcp != 0 &&
               (!sameDb || r.lcp != targetLcp);
    };
    std::vector<int> moving;
    int movingLcp = 0;
    for (ItemCode c : b.items) {
        const ItemRef r = decodeItem(c);
        if (!movesWhole(r)) continue;
        moving.push_back(r.slot);
        movingLcp = r.lcp;
    }
    if (!moving.empty()) {
        const DBS5::ObjectMove move =
            DBS5::MoveObjects(*src, movingLcp, moving, *db, targetLcp, targetObject);
        if (!move.refusal.empty()) {
            tree.prompter().message(move.refusal, "Вставка", PromptIcon::Warning);
            return;
        }
        if (!move.newSlots.empty()) last = objectItem(targetLcp, move.newSlots.front());
    }
    for (ItemCode c : b.items) {
        const ItemRef r = decodeItem(c);
        LcpDatabase* from = src->lcp(r.lcp);
        LcpDatabase* to = db->lcp(targetLcp);
        switch (r.kind) {
            case ItemKind::Device: {
                if (!from || !from->deviceUsed(r.slot) || !to) break;
                if (b.takenByCut && sameDb && r.lcp == targetLcp) {
                    to->setDeviceObject(r.slot, targetObject);
                    to->changed = true;
                    last = deviceItem(targetLcp, r.slot);
                    break;
                }
                const DeviceRecord record = from->devices[static_cast<std::size_t>(r.slot)];
                const int slot = db->CreateElement(record[dev::kType], targetLcp);
                if (slot < 0) break;
                DeviceRecord& d = to->devices[static_cast<std::size_t>(slot)];
                d = record;
                d[dev::kNumber] = static_cast<std::uint8_t>(slot);
                d[dev::kObject] = 0;
                to->setDeviceObject(slot, targetObject);
                last = deviceItem(targetLcp, slot);
                break;
            }
            case ItemKind::Key:
            case ItemKind::CommonKey: {
                const KeyRecord* record = nullptr;
                if (r.kind == ItemKind::CommonKey) {
                    if (r.slot >= 0 && r.slot < kCommonKeys &&
                        src->commonKeyUsed[static_cast<std::size_t>(r.slot)])
                        record = &src->commonKeys[static_cast<std::size_t>(r.slot)];
                } else if (from && from->keyUsed(r.slot)) {
                    record = &from->keys[static_cast<std::size_t>(r.slot)];
                }
                if (!record) break;
                const KeyRecord copy = *record;
                const int slot = targetLcp == 0 ? db->CreateKey() : db->NewLcpKey(targetLcp);
                if (slot < 0) break;
                KeyRecord& k = targetLcp == 0 ? db->commonKeys[static_cast<std::size_t>(slot)]
                                              : to->keys[static_cast<std::size_t>(slot)];
                const std::uint16_t number = getU16(k, key::kNumber);
                k = copy;
                putU16(k, key::kNumber, number);
                if (targetLcp == 0) db->commonKeysChanged = true;
                last = targetLcp == 0 ? commonKeyItem(slot) : keyItem(targetLcp, slot);
                break;
            }
            case ItemKind::Object: {
                if (movesWhole(r) || !from || !from->objectUsed(r.slot) || !to) break;
                if (b.takenByCut && sameDb && r.lcp == targetLcp) {
                    // A cut object moves inside its LCP with everything it
                    // holds: its devices, subordinate objects and link. The
                    // paste rule's link test has ruled out a target under it.
                    to->setObjectParent(r.slot, targetObject);
                    last = objectItem(targetLcp, r.slot);
                    break;
                }
                const ObjectRecord record = from->objects[static_cast<std::size_t>(r.slot)];
                const int slot = db->NewObject(targetLcp);
                if (slot < 0) break;
                ObjectRecord& o = to->objects[static_cast<std::size_t>(slot)];
                // The object's own values; its devices, children and link stay
                // behind.
                o = {};
                o[obj::kFlags] = record[obj::kFlags] & ~obj::kTypeMask;
                o[obj::kParam] = record[obj::kParam];
                std::copy(record.begin() + obj::kName, record.begin() + obj::kName + kNameSize,
                          o.begin() + obj::kName);
                o[obj::kDelay] = record[obj::kDelay];
                o[obj::kDayTime] = record[obj::kDayTime];
                o[obj::kNightTime] = record[obj::kNightTime];
                if (targetObject >= 0) {
                    o[obj::kParent] = static_cast<std::uint8_t>(targetObject + 1);
                    to->objects[static_cast<std::size_t>(targetObject)]
                               [obj::kSubMap + static_cast<std::size_t>(slot / 8)] |=
                        static_cast<std::uint8_t>(1u << (slot % 8));
                }
                last = objectItem(targetLcp, slot);
                break;
            }
            default:
                break;
        }
    }
    // A cut item leaves its old place (a device moved inside its LCP has
    // already moved).
    if (b.takenByCut) {
        for (ItemCode c : b.items) {
            const ItemRef r = decodeItem(c);
            if (r.kind == ItemKind::Device && sameDb && r.lcp == targetLcp) continue;
            // Cut objects have moved, inside their LCP or whole.
            if (r.kind == ItemKind::Object) continue;
            const int srcBefore = src->modified;
            src->RemoveElement(c);
            if (!sameDb) {
                src->MarkObjects();
                TreeEditor::markChanged(*src, srcBefore);
            }
        }
        b.clear();
        if (!sameDb) {
            if (TreeEditor* other = tree.otherTree(1 - tree.index())) other->rebuild();
        }
    }
    db->MarkObjects();
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(undoRecord));
    const auto open = expandedCodes(tree.model());
    tree.rebuildSelecting(last);
    reopen(tree, open);
}

namespace {

// The paste rule's answer for dropping the dragged nodes on `target`; an
// answer without text when the drag mixes kinds or holds what no paste takes.
RuleAnswer dropAnswer(TreeEditor& tree, NodeId target, const std::vector<NodeId>& dragged) {
    DBS5* db = s5db(tree.database());
    if (!db || target == kNoNode || dragged.empty()) return {false, {}};
    EditRuleArgs args = tree.ruleArgs(target);
    args.bufferDatabase = db;
    args.flag = 1;  // a drag moves (a key dragged with Ctrl is copied, which keys allow alike)
    int kind = 0;
    for (NodeId n : dragged) {
        const ItemCode c = tree.codeOf(n);
        const int k = bufferKind(c);
        if (k == 4 || (kind != 0 && k != kind) || n == target) return {false, {}};
        kind = k;
        args.bufferItem = c;
        RuleAnswer answer = db->PasteItem(args);
        if (!answer.allowed) return answer;
    }
    return {true, {}};
}

}  // namespace

bool S5Tree::canDrop(TreeEditor& tree, NodeId target, const std::vector<NodeId>& dragged) {
    return dropAnswer(tree, target, dragged).allowed;
}

std::string S5Tree::dropRefusal(TreeEditor& tree, NodeId target,
                                const std::vector<NodeId>& dragged) {
    const RuleAnswer answer = dropAnswer(tree, target, dragged);
    return answer.allowed ? std::string{} : answer.text;
}

void S5Tree::remove(TreeEditor& tree) {
    deleteSelection(tree);
}

void S5Tree::deleteSelection(TreeEditor& tree) {
    DBS5* db = s5db(tree.database());
    if (!db) return;
    std::vector<ItemCode> codes;
    for (NodeId n : tree.selection())
        codes.push_back(tree.codeOf(n));
    if (codes.empty()) return;
    if (codes.size() == 1 && decodeItem(codes.front()).kind == ItemKind::Lcp) {
        deleteLcp(tree, decodeItem(codes.front()).lcp);
        return;
    }
    bool linked = false;
    for (ItemCode c : codes) {
        const ItemRef r = decodeItem(c);
        if (r.kind != ItemKind::Object) continue;
        const LcpDatabase* d = db->lcp(r.lcp);
        if (!d || !d->objectUsed(r.slot)) continue;
        const ObjectRecord& o = d->objects[static_cast<std::size_t>(r.slot)];
        if (o[obj::kLinkedLcp] != 0 || (o[obj::kFlags] & obj::kFlagMain)) linked = true;
        // An object that others link to: those links go with it.
        for (int l = 1; l <= kMaxLcps && !linked; ++l) {
            const LcpDatabase* other = db->lcp(l);
            for (int j = 0; other && j < kSlots && !linked; ++j) {
                const ObjectRecord& x = other->objects[static_cast<std::size_t>(j)];
                linked = other->objectUsed(j) && x[obj::kLinkedLcp] == r.lcp &&
                         x[obj::kLinkedObject] == r.slot + 1;
            }
        }
    }
    // Nothing of this family can be undone: a deletion always asks.
    const std::string named = deleteQuestion(*db, codes);
    const std::string question = linked ? "Есть связанные LCP.\n" + named : named;
    if (tree.prompter().ask(question, kDeleteCaption, PromptIcon::Question, PromptButtons::YesNo) !=
        PromptAnswer::Yes)
        return;
    const int before = db->modified;
    ItemCode parent = kItemRoot;
    if (NodeId p = tree.parentOf(tree.current()); p != kNoNode) parent = tree.codeOf(p);
    auto record = editRecord(tree, kCmdItemsDeleted, parent);
    for (ItemCode c : codes) {
        const ItemKind k = decodeItem(c).kind;
        if (k == ItemKind::Object || k == ItemKind::Device || k == ItemKind::Key ||
            k == ItemKind::CommonKey)
            db->RemoveElement(c);
    }
    db->MarkObjects();
    TreeEditor::markChanged(*db, before);
    tree.pushRecord(std::move(record));
    {
        const auto open = expandedCodes(tree.model());
        tree.rebuildSelecting(parent);
        reopen(tree, open);
    }
}

std::unique_ptr<FamilyGrid> S5Tree::makeGrid() const {
    return std::make_unique<S5Grid>();
}

}  // namespace tavrin
