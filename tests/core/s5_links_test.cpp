// "Версан С5" in the editor: links between objects of two LCPs made in the
// grid, kept on the same records by deletions and moves, and cut objects
// moved into another LCP whole, each edit undone exactly.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/grid_model.h"
#include "editor/s5/s5_tree.h"
#include "editor/tree_editor.h"
#include "families/s5/dbs5.h"
#include "registry/family_registry.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"

using namespace tavrin;
using namespace tavrin::s5;

namespace {

struct S5Links : ::testing::Test {
    test::TempDir dir;
    test::RecordingPrompter prompter;
    AppContext ctx;
    std::unique_ptr<DBS5> db;
    EditorDocument doc{CreateFamilyTree};
    GridModel grid{prompter};
    std::unique_ptr<TreeEditor> tree;

    S5Links() : ctx(makeAppContext(dir.path())) {
        ctx.prompter = &prompter;
        db = std::make_unique<DBS5>(0, ctx);
        doc.databases[0] = db.get();
    }
    void show() {
        tree = std::make_unique<TreeEditor>(doc, 0, prompter);
        tree->setGrid(&grid);
        tree->rebuild();
    }
    int object(int l, const std::string& name, int parent = -1) {
        const int j = db->NewObject(l);
        setNameText(objectName(db->lcp(l)->objects[static_cast<std::size_t>(j)]), name);
        if (parent >= 0) db->lcp(l)->setObjectParent(j, parent);
        return j;
    }
    // A smoke detector (gives the fire type bit) in object `o` (-1 none).
    int device(int l, const std::string& name, int o = -1) {
        const int j = db->CreateElement(17, l);
        setNameText(deviceName(db->lcp(l)->devices[static_cast<std::size_t>(j)]), name);
        db->lcp(l)->setDeviceObject(j, o);
        return j;
    }
    void link(int l, int j, int toLcp, int toSlot) {
        ObjectRecord& o = db->lcp(l)->objects[static_cast<std::size_t>(j)];
        o[obj::kLinkedLcp] = static_cast<std::uint8_t>(toLcp);
        o[obj::kLinkedObject] = static_cast<std::uint8_t>(toSlot + 1);
    }
    std::pair<int, int> linkOf(int l, int j) const {
        const ObjectRecord& o = db->lcp(l)->objects[static_cast<std::size_t>(j)];
        return {o[obj::kLinkedLcp], o[obj::kLinkedObject]};
    }
    bool pick(ItemCode code) {
        const NodeId n = tree->findItem(code);
        return n != kNoNode && tree->select(n);
    }
    const GridRow* row(const std::string& name) const {
        const int i = grid.findRow(name);
        return i < 0 ? nullptr : &grid.rows()[static_cast<std::size_t>(i)];
    }
    // Chooses the entry with that text in a list row.
    bool choose(const std::string& rowName, const std::string& entry) {
        const int i = grid.findRow(rowName);
        if (i < 0) return false;
        const ValueList& list = grid.rows()[static_cast<std::size_t>(i)].list;
        for (std::size_t e = 0; e < list.entries.size(); ++e)
            if (list.entries[e].text == entry) return grid.commitEntry(i, static_cast<int>(e));
        return false;
    }
    std::vector<std::string> entries(const std::string& rowName) const {
        std::vector<std::string> out;
        if (const GridRow* r = row(rowName))
            for (const ListEntry& e : r->list.entries)
                out.push_back(e.text);
        return out;
    }
    Bytes records() const { return doc.makeTree(Family::S5)->snapshot(*db); }
    // Cuts the item and pastes it on `target`.
    void cutPaste(ItemCode item, ItemCode target) {
        ASSERT_TRUE(pick(item));
        ASSERT_TRUE(tree->runCommand(1170));
        ASSERT_TRUE(pick(target));
        ASSERT_TRUE(tree->runCommand(cmd::kPasteS5));
    }
};

TEST_F(S5Links, TheGridLinksAnObjectToAnObjectOfAnotherLcp) {
    for (int l = 1; l <= 3; ++l)
        db->AddLcp();
    const int zone = object(1, "Зона");
    device(1, "Дым", zone);
    const int hall = object(2, "Холл");
    const int wing = object(2, "Крыло");
    const int back = object(3, "Обратный");
    link(3, back, 1, zone);  // linking "Зона" to it would close a loop
    show();
    const Bytes before = records();

    ASSERT_TRUE(pick(objectItem(1, zone)));
    ASSERT_NE(row("Cвязанный LCP"), nullptr);
    EXPECT_EQ(row("Cвязанный LCP")->text, "Нет");
    EXPECT_EQ(row("Cвязанный объект"), nullptr) << "no object row without a link";
    EXPECT_EQ(entries("Cвязанный LCP"), (std::vector<std::string>{"Нет", "LCP 2", "LCP 3"}));

    // Choosing the LCP links to its first object; the object row then lists
    // the objects of that LCP by LCP, record number and name.
    ASSERT_TRUE(choose("Cвязанный LCP", "LCP 2"));
    ASSERT_NE(row("Cвязанный объект"), nullptr);
    EXPECT_EQ(row("Cвязанный объект")->text, "LCP 2, №1: Холл");
    EXPECT_EQ(entries("Cвязанный объект"),
              (std::vector<std::string>{"LCP 2, №1: Холл", "LCP 2, №2: Крыло"}));
    ASSERT_TRUE(choose("Cвязанный объект", "LCP 2, №2: Крыло"));
    ASSERT_TRUE(pick(lcpItem(1)));
    EXPECT_EQ(linkOf(1, zone), std::make_pair(2, wing + 1));
    // The linked object takes the type of the devices behind the link.
    EXPECT_EQ(db->lcp(2)->objects[static_cast<std::size_t>(wing)][obj::kFlags] & obj::kTypeMask, 1);
    EXPECT_EQ(db->lcp(2)->objects[static_cast<std::size_t>(hall)][obj::kFlags] & obj::kTypeMask, 0);

    // LCP 3's only object already leads to "Зона": not offered.
    ASSERT_TRUE(pick(objectItem(1, zone)));
    ASSERT_TRUE(choose("Cвязанный LCP", "LCP 3"));
    EXPECT_EQ(row("Cвязанный LCP")->text, "LCP 2") << "no object there may take the link";

    // "Нет" takes the link off; both edits are undone one by one.
    ASSERT_TRUE(choose("Cвязанный LCP", "Нет"));
    EXPECT_EQ(row("Cвязанный объект"), nullptr);
    ASSERT_TRUE(pick(lcpItem(1)));
    EXPECT_EQ(linkOf(1, zone), std::make_pair(0, 0));
    EXPECT_EQ(tree->editMenu().undo.label, "Возврат на команду");
    tree->undo();
    EXPECT_EQ(linkOf(1, zone), std::make_pair(2, wing + 1));
    tree->undo();
    EXPECT_EQ(records(), before);
    EXPECT_EQ(tree->editMenu().undo.label, "Список команд пуст");

    // A link to a record that is gone is shown as it is.
    link(1, zone, 2, 40);
    show();
    ASSERT_TRUE(pick(objectItem(1, zone)));
    EXPECT_EQ(row("Cвязанный объект")->text, "№41 (нет такого объекта)");
}

// Whichever end of a link goes or moves, the link names the same record
// afterwards, or nothing when that record is gone.
TEST_F(S5Links, LinksFollowDeletionsAndMoves) {
    struct Case {
        const char* what;
        void (*edit)(S5Links&);
        int lcp, slot;             // where the linking object is afterwards
        std::pair<int, int> link;  // and its link
    };
    // LCP 1: "Поле" (slot 0), "Зона" (slot 1) linked to LCP 2 "Главный"
    // (slot 1; slot 0 is "Пусто"); LCP 3: "Склад". Every LCP has a device.
    const Case cases[] = {
        {"the linked object deleted",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(2, 1)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kDeleteObject));
             // Its deletion takes the link along: the question says so.
             EXPECT_EQ(f.prompter.calls.back().text.rfind(
                           "Есть связанные LCP.\nУдалить объект «Главный»?", 0),
                       0u)
                 << f.prompter.calls.back().text;
         },
         1,
         1,
         {0, 0}},
        {"another object of the linked LCP deleted",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(2, 0)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kDeleteObject));
             EXPECT_EQ(f.prompter.calls.back().text.rfind("Удалить объект «Пусто»?", 0), 0u)
                 << f.prompter.calls.back().text;
         },
         1,
         1,
         {2, 2}},
        {"the linked LCP deleted",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(lcpItem(2)));
             ASSERT_TRUE(f.tree->runCommand(s5cmd::kDeleteLcp));
         },
         1,
         1,
         {0, 0}},
        {"the LCP before the linked last one deleted: LCP 3 becomes LCP 2",
         [](S5Links& f) {
             f.link(1, 1, 3, 0);
             ASSERT_TRUE(f.pick(lcpItem(2)));
             ASSERT_TRUE(f.tree->runCommand(s5cmd::kDeleteLcp));
         },
         1,
         1,
         {2, 1}},
        {"the linked object moved into LCP 3",
         [](S5Links& f) { f.cutPaste(objectItem(2, 1), lcpItem(3)); },
         1,
         1,
         {3, 2}},
        {"the linking object moved into LCP 3",
         [](S5Links& f) { f.cutPaste(objectItem(1, 1), lcpItem(3)); },
         3,
         1,
         {2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db = std::make_unique<DBS5>(0, ctx);
        doc.databases[0] = db.get();
        for (int l = 1; l <= 3; ++l)
            db->AddLcp();
        device(1, "Дым 1", object(1, "Поле"));
        object(1, "Зона");
        device(2, "Дым 2", object(2, "Пусто"));
        object(2, "Главный");
        device(3, "Дым 3", object(3, "Склад"));
        link(1, 1, 2, 1);
        show();
        prompter.answers.assign(4, PromptAnswer::Yes);
        c.edit(*this);
        ASSERT_TRUE(db->lcp(c.lcp)->objectUsed(c.slot));
        EXPECT_EQ(linkOf(c.lcp, c.slot), c.link);
        ReportList remarks;
        EXPECT_EQ(db->CheckDatabase(&remarks, nullptr, nullptr), 0);
    }
}

TEST_F(S5Links, ACutObjectMovesIntoAnotherLcpWithWhatItHoldsAndUndoPutsItBack) {
    for (int l = 1; l <= 3; ++l)
        db->AddLcp();
    // LCP 1: "Корпус" holding "Этаж" holding "Комната", devices in two of
    // them; another object with its device stays.
    const int other = object(1, "Другой");
    const int top = object(1, "Корпус");
    const int floor = object(1, "Этаж", top);
    const int room = object(1, "Комната", floor);
    device(1, "Свой", other);
    const int d1 = device(1, "Дым корпус", top);
    const int d2 = device(1, "Дым комната", room);
    db->lcp(1)->devices[static_cast<std::size_t>(d2)][dev::kSerial] = 0x34;
    db->lcp(1)->deviceStates[static_cast<std::size_t>(d2)] = {1, 2, 3};
    // LCP 2: its first slots taken, so the moved records are renumbered;
    // "Приемник" takes the move. LCP 3: "Внешний" links to "Этаж".
    const int target = object(2, "Приемник");
    object(2, "Соседний");
    device(2, "Чужой 1", target);
    device(2, "Чужой 2");
    const int outside = object(3, "Внешний");
    device(3, "Дым 3", outside);
    link(3, outside, 1, floor);
    db->MarkObjects();
    show();
    const Bytes before = records();
    const int modified = db->modified;

    cutPaste(objectItem(1, top), objectItem(2, target));
    const LcpDatabase& a = *db->lcp(1);
    const LcpDatabase& b = *db->lcp(2);
    // Nothing of the branch is left in LCP 1.
    EXPECT_TRUE(a.objectUsed(other));
    EXPECT_FALSE(a.objectUsed(top) || a.objectUsed(floor) || a.objectUsed(room));
    EXPECT_FALSE(a.deviceUsed(d1) || a.deviceUsed(d2));
    EXPECT_EQ(a.deviceCount, 1);
    // In LCP 2 the branch takes the free slots 2, 3, 4 in tree order, its
    // devices 2 and 3; every reference follows.
    ASSERT_TRUE(b.objectUsed(2) && b.objectUsed(3) && b.objectUsed(4));
    EXPECT_EQ(nameText(objectName(b.objects[2])), "Корпус");
    EXPECT_EQ(nameText(objectName(b.objects[4])), "Комната");
    EXPECT_EQ(b.objects[2][obj::kParent], target + 1);
    EXPECT_EQ(b.objects[3][obj::kParent], 3);
    EXPECT_EQ(b.objects[4][obj::kParent], 4);
    EXPECT_EQ(b.objects[static_cast<std::size_t>(target)][obj::kSubMap], 1u << 2);
    EXPECT_EQ(b.objects[2][obj::kSubMap], 1u << 3);
    EXPECT_EQ(b.objects[3][obj::kSubMap], 1u << 4);
    EXPECT_EQ(nameText(deviceName(b.devices[2])), "Дым корпус");
    EXPECT_EQ(b.devices[2][dev::kNumber], 2);
    EXPECT_EQ(b.devices[2][dev::kObject], 3);
    EXPECT_EQ(b.devices[3][dev::kNumber], 3);
    EXPECT_EQ(b.devices[3][dev::kObject], 5);
    EXPECT_EQ(b.devices[3][dev::kSerial], 0x34);
    EXPECT_EQ(b.deviceStates[3], (std::array<std::uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(b.objects[2][obj::kDeviceMap], 1u << 2);
    EXPECT_EQ(b.objects[4][obj::kDeviceMap], 1u << 3);
    EXPECT_EQ(b.objects[3][obj::kFlags] & obj::kTypeMask, 1) << "its type from the room below";
    // The link to "Этаж" follows it.
    EXPECT_EQ(linkOf(3, outside), std::make_pair(2, 4));
    EXPECT_EQ(tree->currentCode(), objectItem(2, 2));
    EXPECT_NE(tree->findItem(deviceItem(2, 3)), kNoNode);
    EXPECT_EQ(db->CheckDatabase(nullptr, nullptr, nullptr), 0);
    EXPECT_TRUE(doc.buffer.empty());

    // One undo puts every record back as it was.
    EXPECT_EQ(tree->editMenu().undo.label, "Возврат на команду");
    tree->undo();
    EXPECT_EQ(records(), before);
    EXPECT_EQ(db->modified, modified);
    EXPECT_EQ(tree->codeOf(tree->parentOf(tree->findItem(deviceItem(1, d2)))), objectItem(1, room));
    EXPECT_EQ(tree->editMenu().undo.label, "Список команд пуст");
}

// A move the target LCP cannot take is refused whole, saying why.
TEST_F(S5Links, AMoveThatCannotBeMadeIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        void (*prepare)(S5Links&);
        const char* message;
    };
    const Case cases[] = {
        {"no free device record in the target LCP",
         [](S5Links& f) {
             while (f.db->CreateElement(17, 2) >= 0) {
             }
         },
         "В LCP 2 не хватает свободных записей: нужно объектов 1 (свободно 254), АУ 1 (свободно "
         "0)"},
        {"the moved object is linked to an object of the target LCP",
         [](S5Links& f) { f.link(1, 0, 2, 0); },
         "Объект \"Зона\" связан с объектом \"Склад\" LCP 2: в одном LCP объекты не "
         "связываются. Сначала снимите связь."},
        {"an object of the target LCP is linked to the moved one",
         [](S5Links& f) { f.link(2, 0, 1, 0); },
         "Объект \"Склад\" LCP 2 связан с объектом \"Зона\": в одном LCP объекты не "
         "связываются. Сначала снимите связь."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db = std::make_unique<DBS5>(0, ctx);
        doc.databases[0] = db.get();
        db->AddLcp();
        db->AddLcp();
        device(1, "Дым", object(1, "Зона"));
        object(2, "Склад");
        c.prepare(*this);
        show();
        const Bytes before = records();
        cutPaste(objectItem(1, 0), lcpItem(2));
        EXPECT_EQ(prompter.calls.back().text, c.message);
        EXPECT_EQ(prompter.calls.back().title, "Вставка");
        EXPECT_EQ(records(), before);
        EXPECT_EQ(tree->editMenu().undo.label, "Список команд пуст");
    }
}

// Into the other database ("Две базы") an object moves whole too; links
// between the two databases cannot exist, so those to it are taken off.
TEST_F(S5Links, ACutObjectMovesWholeIntoTheOtherDatabase) {
    db->AddLcp();
    db->AddLcp();
    const int zone = object(1, "Зона");
    object(1, "Комната", zone);
    device(1, "Дым", zone);
    const int hall = object(2, "Холл");
    device(2, "Дым 2", hall);
    link(2, hall, 1, zone);
    link(1, zone, 2, hall);
    show();
    DBS5 right(1, ctx);
    right.AddLcp();
    doc.databases[1] = &right;
    TreeEditor rightTree(doc, 1, prompter);
    rightTree.rebuild();
    const Bytes leftBefore = records();
    const Bytes rightBefore = doc.makeTree(Family::S5)->snapshot(right);

    ASSERT_TRUE(pick(objectItem(1, zone)));
    ASSERT_TRUE(tree->runCommand(1170));
    ASSERT_TRUE(rightTree.select(rightTree.findItem(lcpItem(1))));
    ASSERT_TRUE(rightTree.runCommand(cmd::kPasteS5));
    EXPECT_EQ(right.lcp(1)->objectCount, 2);
    EXPECT_EQ(right.lcp(1)->deviceCount, 1);
    EXPECT_EQ(right.lcp(1)->devices[0][dev::kObject], 1);
    EXPECT_EQ(right.lcp(1)->objects[1][obj::kParent], 1);
    EXPECT_EQ(right.lcp(1)->objects[0][obj::kLinkedLcp], 0);
    EXPECT_EQ(db->lcp(1)->objectCount, 0);
    EXPECT_EQ(db->lcp(1)->deviceCount, 0);
    EXPECT_EQ(linkOf(2, hall), std::make_pair(0, 0));
    EXPECT_EQ(tree->findItem(objectItem(1, zone)), kNoNode) << "the left tree is rebuilt";

    rightTree.undo();
    EXPECT_EQ(records(), leftBefore);
    EXPECT_EQ(doc.makeTree(Family::S5)->snapshot(right), rightBefore);
}

// Every edit of this family's tree and grid is one step of the undo list
// and is taken back exactly: the records, the LCP table, the console keys
// and the message texts (also one longer than an undo record holds).
TEST_F(S5Links, EachEditIsUndoneExactly) {
    struct Case {
        const char* what;
        void (*edit)(S5Links&);
    };
    const Case cases[] = {
        {"a device added to an object",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(1, 0)));
             ASSERT_TRUE(f.tree->runCommand(1151));
         }},
        {"a subordinate object added",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(1, 0)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kAddObject));
         }},
        {"a console key added",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(kItemCommonKeys));
             ASSERT_TRUE(f.tree->runCommand(cmd::kAddKey));
         }},
        {"an LCP added",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(kItemRoot));
             ASSERT_TRUE(f.tree->runCommand(s5cmd::kAddLcp));
         }},
        {"an LCP that is not the last deleted",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(lcpItem(1)));
             ASSERT_TRUE(f.tree->runCommand(s5cmd::kDeleteLcp));
         }},
        {"an object with a subordinate and a device deleted",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(1, 0)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kDeleteObject));
         }},
        {"a copied object pasted into another LCP",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(objectItem(1, 0)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kCopy));
             ASSERT_TRUE(f.pick(lcpItem(2)));
             ASSERT_TRUE(f.tree->runCommand(cmd::kPasteS5));
         }},
        {"a message text changed in the grid",
         [](S5Links& f) {
             ASSERT_TRUE(f.pick(kItemMessages));
             ASSERT_TRUE(f.grid.commitText(f.grid.findRow("Сообщение 1"), "Пожар"));
             ASSERT_TRUE(f.grid.commitText(f.grid.findRow("Сообщение 2"), "Тревога"));
             ASSERT_TRUE(f.pick(lcpItem(1)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db = std::make_unique<DBS5>(0, ctx);
        doc.databases[0] = db.get();
        for (int l = 1; l <= 3; ++l)
            db->AddLcp();
        const int zone = object(1, "Зона");
        object(1, "Комната", zone);
        device(1, "Дым", zone);
        device(2, "Дым 2", object(2, "Холл"));
        link(2, 0, 1, zone);
        db->lcp(3)->firmwareVersion = 7;
        db->messages[0] = std::string(300, 'x');
        db->messages[1] = "Старое";
        show();
        const Bytes before = records();
        const auto messages = db->messages;
        prompter.answers.assign(2, PromptAnswer::Yes);
        c.edit(*this);
        ASSERT_NE(records(), before);
        EXPECT_EQ(tree->editMenu().undo.label, "Возврат на команду");
        tree->undo();
        EXPECT_EQ(records(), before);
        EXPECT_EQ(db->messages, messages);
        EXPECT_EQ(db->lcpCount(), 3);
        EXPECT_EQ(db->lcp(3)->firmwareVersion, 7);
        EXPECT_EQ(db->lcp(1)->deviceCount, 1);
        EXPECT_EQ(tree->editMenu().undo.label, "Список команд пуст");
    }
}

}  // namespace
