// The "Версан С5" tree's commands to the console, an LCP and a device: their
// submenus, the question a command that changes the console asks first, the
// command run as every device operation is, and its outcome in the status
// bar (a failure in a message). "Считать БД АУ из LCP" shows what it read and
// asks before it replaces the LCP's devices; the replacement is undone with
// "Возврат на команду".
#include <algorithm>

#include "editor/s5/s5_tree.h"
#include "editor/tree_editor.h"
#include "families/s5/dbs5.h"

namespace tavrin {

using namespace s5;

namespace {

DBS5* s5db(DBase* base) {
    return dynamic_cast<DBS5*>(base);
}

bool isDeviceCommand(int command) {
    return command >= kCmdDeviceIdentify && command <= kCmdDeviceDisarm;
}
bool isLcpCommand(int command) {
    return (command >= kCmdAutoconfigStart && command <= kCmdLcpDustiness) ||
           (command >= kCmdPowerCycle && command <= kCmdLcpVersion);
}
bool isConsoleCommand(int command) {
    return command == kCmdConsoleVersion || (command >= kCmdClearFires && command <= kCmdClearAll);
}

// Runs a device operation through the window's host, or here without one.
int runOperation(TreeEditor& tree, const std::function<int(Progress&)>& operation) {
    if (TreeDeviceHost* host = tree.document().deviceHost)
        return host->runDeviceOperation(operation);
    NullProgress progress;
    return operation(progress);
}

// A link of an object of another LCP to an object of the LCP being replaced.
struct LinkTo {
    int lcp;
    int slot;
    std::uint8_t linkedLcp;
    std::uint8_t linkedObject;
};

bool sameTables(const LcpDatabase& a, const LcpDatabase& b) {
    return a.devices == b.devices && a.objects == b.objects && a.keys == b.keys &&
           a.deviceUsedFlags == b.deviceUsedFlags && a.objectUsedFlags == b.objectUsedFlags &&
           a.keyUsedFlags == b.keyUsedFlags;
}

}  // namespace

struct S5Tree::LcpReadUndo {
    int lcp = 0;
    LcpDatabase before{0};
    LcpDatabase after{0};
    std::vector<LinkTo> links;
    int modifiedBefore = 0;
    int modifiedAfter = 0;
};

MenuItem S5Tree::consoleCommandsMenu() {
    MenuItem m{0, "", true, {}};
    m.submenu.push_back({kCmdConsoleVersion, "Прочитать версию ПО", true, {}});
    m.submenu.push_back({0,
                         "Очистить актуальные сообщения",
                         true,
                         {{kCmdClearFires, "Пожары", true, {}},
                          {kCmdClearFires + 1, "Тревоги", true, {}},
                          {kCmdClearFires + 2, "Сообщения", true, {}},
                          {kCmdClearFires + 3, "Неисправности", true, {}},
                          {kCmdClearAll, "Все типы", true, {}}}});
    return m;
}

MenuItem S5Tree::lcpCommandsMenu(const std::string& lcpLabel) {
    return {0,
            "Обмен с " + lcpLabel,
            true,
            {{kCmdAutoconfigStart, "Запустить автоконфигурацию", true, {}},
             {kCmdAutoconfigStop, "Остановить автоконфигурацию", true, {}},
             {kCmdReadLcpDevices, "Считать БД АУ из LCP", true, {}},
             {kCmdLcpDustiness, "Считать запыленность датчиков", true, {}},
             {kCmdPowerCycle, "Обесточить АЛ на 15 сек.", true, {}},
             {kCmdSleepAll, "Усыпить все АУ", true, {}},
             {kCmdLcpVersion, "Запросить версию ПО", true, {}}}};
}

MenuItem S5Tree::deviceCommandsMenu(const DBS5& db, int lcp, int slot) {
    MenuItem m{0,
               "Команды к АУ",
               true,
               {{kCmdDeviceIdentify, "Запос типа и Зав.номера", true, {}},
                {kCmdDeviceMute, "Не отвечать на запросы", true, {}},
                {kCmdDeviceUnmute, "Отвечать на запросы", true, {}},
                {kCmdDeviceStatus, "Запрос статуса", true, {}},
                {kCmdDeviceReset, "Сброс в норму", true, {}}}};
    const LcpDatabase* d = db.lcp(lcp);
    if (d && d->deviceUsed(slot) &&
        DBS5::deviceSwitchesOn(d->devices[static_cast<std::size_t>(slot)])) {
        m.submenu.push_back({kCmdDeviceOn, "Включить", true, {}});
    } else {
        m.submenu.push_back({kCmdDeviceArm, "Поставить на охрану", true, {}});
        m.submenu.push_back({kCmdDeviceDisarm, "Снять с охраны", true, {}});
    }
    return m;
}

bool S5Tree::runDeviceCommand(TreeEditor& tree, int command) {
    if (!isDeviceCommand(command) && !isLcpCommand(command) && !isConsoleCommand(command))
        return false;
    DBS5* db = s5db(tree.database());
    if (!db) return false;
    const ItemCode code = tree.currentCode();
    const ItemRef ref = decodeItem(code);
    // The command goes to the item it was chosen on.
    CommandTarget target;
    if (isConsoleCommand(command) && ref.kind == ItemKind::Root) {
        target = {0, -1};
    } else if (isLcpCommand(command) && ref.kind == ItemKind::Lcp) {
        target = {ref.lcp, -1};
    } else if (isDeviceCommand(command) && ref.kind == ItemKind::Device) {
        target = {ref.lcp, ref.slot};
    } else {
        return false;
    }
    const std::string title = db->commandTitle(command);
    const std::string question = db->commandQuestion(command, target);
    const PromptIcon icon =
        command == kCmdAutoconfigStart ? PromptIcon::Warning : PromptIcon::Question;
    if (!question.empty() &&
        tree.prompter().ask(question, title, icon, PromptButtons::YesNo) != PromptAnswer::Yes) {
        return true;
    }
    tree.status("");
    const int result = runOperation(
        tree, [db, command, target](Progress& p) { return db->RunCommand(p, command, target); });
    const std::string outcome = db->commandOutcome(command, target, result);
    if (result != kResultOk) {
        // Refused for want of sensors: the operation has said so.
        if (result == kResultCancelled) {
            tree.status(outcome);
        } else {
            tree.prompter().message(outcome, title, PromptIcon::Error);
        }
        return true;
    }
    if (command == kCmdReadLcpDevices) {
        takeReadDevices(tree, target.lcp);
        return true;
    }
    tree.status(outcome);
    if (command == kCmdLcpDustiness) {
        if (TreeDeviceHost* host = tree.document().deviceHost) host->showDustiness();
    } else if (command == kCmdDeviceIdentify || command == kCmdLcpVersion ||
               command == kCmdConsoleVersion) {
        // The type, serial number or firmware version shown in the tree and grid.
        tree.rebuildSelecting(code);
        tree.status(outcome);
    }
    return true;
}

void S5Tree::takeReadDevices(TreeEditor& tree, int lcp) {
    DBS5* db = s5db(tree.database());
    const std::string who = "LCP " + std::to_string(lcp);
    if (tree.prompter().ask(db->readDevicesQuestion(), db->commandTitle(kCmdReadLcpDevices),
                            PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes) {
        tree.status(who + ": считанная из LCP база АУ не принята, база не изменена");
        return;
    }
    auto undo = std::make_shared<LcpReadUndo>();
    undo->lcp = lcp;
    undo->before = *db->lcp(lcp);
    undo->modifiedBefore = db->modified;
    // The links of other LCPs' objects to this LCP's objects, which go with them.
    for (int l = 1; l <= kMaxLcps; ++l) {
        const LcpDatabase* d = db->lcp(l);
        if (!d || l == lcp) continue;
        for (int j = 0; j < kSlots; ++j) {
            const ObjectRecord& o = d->objects[static_cast<std::size_t>(j)];
            if (d->objectUsed(j) && o[obj::kLinkedLcp] == lcp)
                undo->links.push_back({l, j, o[obj::kLinkedLcp], o[obj::kLinkedObject]});
        }
    }
    if (!db->AcceptReadDevices(lcp)) return;
    const LcpDatabase& now = *db->lcp(lcp);
    undo->after = now;
    undo->modifiedAfter = db->modified;
    const int devices = static_cast<int>(
        std::count(now.deviceUsedFlags.begin(), now.deviceUsedFlags.end(), std::uint8_t{1}));

    auto record = std::make_unique<CommandRecord>();
    record->code = kCmdLcpDevicesRead;
    record->word = ++lcpReadSerial_;
    record->items = {lcpItem(lcp)};
    record->parent = kItemRoot;
    record->recordTree = tree.index();
    lcpReads_[record->word] = undo;
    // Keep what the undo list can still reach.
    while (lcpReads_.size() > CommandList::kCapacity)
        lcpReads_.erase(lcpReads_.begin());
    tree.commands().push(std::move(record));
    tree.rebuildSelecting(lcpItem(lcp));
    tree.status(who + ": база АУ заменена считанной из LCP (АУ: " + std::to_string(devices) + ")");
}

bool S5Tree::undoLcpRead(TreeEditor& tree, CommandRecord& record) {
    const auto found = lcpReads_.find(record.word);
    DBS5* db = s5db(tree.database());
    if (found == lcpReads_.end() || !db) return false;
    const std::shared_ptr<LcpReadUndo> undo = found->second;
    lcpReads_.erase(found);
    const std::string who = "LCP " + std::to_string(undo->lcp);
    LcpDatabase* d = db->lcp(undo->lcp);
    if (!d) {
        tree.prompter().message(who + " удален: чтение БД АУ из LCP отменить нельзя.", kUndoTitle,
                                PromptIcon::Error);
        return false;
    }
    // Edits made to the LCP since the read go with it: asked first.
    if (!sameTables(*d, undo->after) &&
        tree.prompter().ask(who + " изменен после чтения БД АУ из LCP.\nВернуть " + who +
                                ", каким он был до чтения? Изменения будут потеряны.",
                            kUndoTitle, PromptIcon::Question,
                            PromptButtons::YesNo) != PromptAnswer::Yes) {
        return false;
    }
    *d = undo->before;
    d->changed = true;
    for (const LinkTo& link : undo->links) {
        LcpDatabase* other = db->lcp(link.lcp);
        if (!other || !other->objectUsed(link.slot)) continue;
        ObjectRecord& o = other->objects[static_cast<std::size_t>(link.slot)];
        if (o[obj::kLinkedLcp] != 0 || o[obj::kLinkedObject] != 0) continue;
        o[obj::kLinkedLcp] = link.linkedLcp;
        o[obj::kLinkedObject] = link.linkedObject;
        other->changed = true;
    }
    db->MarkObjects();
    // Nothing else changed since the read: the database is as it was before;
    // otherwise (a save in between, say) the undo is an edit of its own.
    db->modified = db->modified == undo->modifiedAfter ? undo->modifiedBefore : db->modified + 1;
    tree.rebuildSelecting(lcpItem(undo->lcp));
    tree.status(who + ": база АУ возвращена, какой была до чтения из LCP");
    return false;
}

}  // namespace tavrin
