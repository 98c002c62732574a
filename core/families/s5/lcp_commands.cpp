// DBS5: the commands of the tree's menus to the console, an LCP and one of
// its devices, with the texts that ask before them and tell how they went,
// and the direct read of an LCP's own device table that is kept aside until
// the user takes it in.
#include <algorithm>
#include <cstdio>
#include <string>

#include "families/s5/dbs5.h"
#include "link/result_codes.h"

namespace tavrin {

using namespace s5;

namespace {

// The labels of the menus (the titles of the messages), and what each command
// sends: the 'm'/'c' command and command 2's action. 0: another operation.
struct CommandInfo {
    int id;
    const char* label;
    int lcpCommand;
    int value;
};
constexpr CommandInfo kCommands[] = {
    {kCmdConsoleVersion, "Прочитать версию ПО", 0, 0},
    {kCmdClearFires, "Пожары", 0, 1},
    {kCmdClearFires + 1, "Тревоги", 0, 2},
    {kCmdClearFires + 2, "Сообщения", 0, 4},
    {kCmdClearFires + 3, "Неисправности", 0, 8},
    {kCmdClearAll, "Все типы", 0, 0x0F},
    {kCmdAutoconfigStart, "Запустить автоконфигурацию", 0xF2, 0},
    {kCmdAutoconfigStop, "Остановить автоконфигурацию", 0xF3, 0},
    {kCmdReadLcpDevices, "Считать БД АУ из LCP", 0, 0},
    {kCmdLcpDustiness, "Считать запыленность датчиков", 0, 0},
    {kCmdPowerCycle, "Обесточить АЛ на 15 сек.", 15, 0},
    {kCmdSleepAll, "Усыпить все АУ", 0xF0, 0},
    {kCmdLcpVersion, "Запросить версию ПО", 0, 0},
    {kCmdDeviceIdentify, "Запос типа и Зав.номера", 1, 0},
    {kCmdDeviceMute, "Не отвечать на запросы", 3, 0},
    {kCmdDeviceUnmute, "Отвечать на запросы", 4, 0},
    {kCmdDeviceStatus, "Запрос статуса", 2, 0},
    {kCmdDeviceReset, "Сброс в норму", 2, 0xFE},
    {kCmdDeviceOn, "Включить", 2, 3},
    {kCmdDeviceArm, "Поставить на охрану", 2, 7},
    {kCmdDeviceDisarm, "Снять с охраны", 2, 8},
};

const CommandInfo* info(int command) {
    for (const CommandInfo& c : kCommands)
        if (c.id == command) return &c;
    return nullptr;
}

bool isClear(int command) {
    return command >= kCmdClearFires && command <= kCmdClearAll;
}
bool isDeviceCommand(int command) {
    return command >= kCmdDeviceIdentify && command <= kCmdDeviceDisarm;
}

std::string hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", v);
    return text;
}

// The devices in a table, in slot order.
std::vector<int> usedDevices(const LcpDatabase& d) {
    std::vector<int> out;
    for (int j = 0; j < kSlots; ++j)
        if (d.deviceUsed(j)) out.push_back(j);
    return out;
}

// A device's line in what a direct read shows: name, type, serial number.
std::string deviceLine(const DeviceRecord& r) {
    std::string name = nameText(deviceName(r));
    if (name.empty()) name = "АУ " + std::to_string(r[dev::kNumber]);
    return name + " (" + deviceTypeName(r[dev::kType]) + ", зав. № " +
           hex4(getU16(r, dev::kSerial)) + ")";
}

// The bytes a device is compared by: everything but its checksum.
bool sameDevice(const DeviceRecord& a, const DeviceRecord& b) {
    return std::equal(a.begin(), a.begin() + dev::kTerminator, b.begin());
}

}  // namespace

bool DBS5::deviceSwitchesOn(const DeviceRecord& device) {
    // Executive devices are switched on; the others are armed and disarmed.
    const DeviceType* t = deviceType(device[dev::kType]);
    return t && t->deviceClass == 4;
}

std::string DBS5::commandTargetName(const CommandTarget& target) const {
    if (target.lcp == 0) return "Пульт";
    std::string s = "LCP " + std::to_string(target.lcp);
    if (target.device < 0) return s;
    const LcpDatabase* d = lcp(target.lcp);
    std::string name;
    if (d && d->deviceUsed(target.device))
        name = nameText(deviceName(d->devices[static_cast<std::size_t>(target.device)]));
    if (name.empty()) name = std::to_string(target.device);
    return s + ", АУ «" + name + "»";
}

std::string DBS5::commandTitle(int command) const {
    if (isClear(command)) return "Очистить актуальные сообщения";
    const CommandInfo* c = info(command);
    return c ? c->label : std::string{};
}

std::string DBS5::commandQuestion(int command, const CommandTarget& target) const {
    const std::string who = commandTargetName(target);
    const std::string lcpText = "LCP " + std::to_string(target.lcp);
    switch (command) {
        case kCmdAutoconfigStart: {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Запуск автоконфигурации на LCP %d.\nБаза данных LCP будет удалена.\n"
                          "Подтвердите выполнение.",
                          target.lcp);
            return text;
        }
        case kCmdPowerCycle:
            return "Обесточить адресную линию " + lcpText + " на 15 сек.?";
        case kCmdSleepAll:
            return "Усыпить все АУ " + lcpText + "?";
        case kCmdDeviceMute:
            return who + ":\nАУ перестанет отвечать на запросы. Выполнить?";
        case kCmdDeviceReset:
            return who + ":\nсбросить в норму?";
        case kCmdDeviceOn:
            return who + ":\nвключить?";
        case kCmdDeviceArm:
            return who + ":\nпоставить на охрану?";
        case kCmdDeviceDisarm:
            return who + ":\nснять с охраны?";
        default:
            break;
    }
    if (isClear(command)) {
        if (command == kCmdClearAll) return "Очистить все актуальные сообщения пульта?";
        return std::string("Очистить актуальные сообщения пульта: ") + info(command)->label + "?";
    }
    return {};
}

int DBS5::RunCommand(Progress& progress, int command, const CommandTarget& target) {
    const CommandInfo* c = info(command);
    if (!c) return kResultNotImplemented;
    if (command == kCmdConsoleVersion) {
        const int code = ReadVersion();
        ClosePort();
        return code;
    }
    if (isClear(command)) return ClearActiveEvents(c->value);
    const LcpDatabase* d = lcp(target.lcp);
    if (!d) return kResultBadCommand;
    if (isDeviceCommand(command) && !d->deviceUsed(target.device)) return kResultBadCommand;
    if (command == kCmdReadLcpDevices) return ReadDevicesFromLcp(progress, target.lcp);
    if (command == kCmdLcpDustiness) return ReadDustiness(progress, target.lcp);
    beginOperation(c->label);
    const int code = command == kCmdLcpVersion
                         ? ReadLcpVersion(target.lcp)
                         : LcpCommand(target.lcp, c->lcpCommand,
                                      isDeviceCommand(command) ? target.device : 0, c->value);
    FinishOperation();
    return code;
}

std::string DBS5::commandOutcome(int command, const CommandTarget& target, int code) const {
    const std::string who = commandTargetName(target);
    if (code != kResultOk) {
        // The console could not reach the LCP or its device: say which.
        if (code == kResultNoTargetLink)
            return who + ": " +
                   (target.device < 0 && target.lcp != 0
                        ? "нет связи с LCP " + std::to_string(target.lcp)
                        : std::string(resultText(code)));
        if (code == kResultBadReply && command == kCmdDeviceStatus)
            return who + ": тип АУ в ответе не тот, что в базе.\n" + describeResult(code, false, 0);
        return who + ": " + describeResult(code, false, 0);
    }
    const LcpDatabase* d = lcp(target.lcp);
    const DeviceRecord* rec = d && target.device >= 0 && target.device < kSlots
                                  ? &d->devices[static_cast<std::size_t>(target.device)]
                                  : nullptr;
    switch (command) {
        case kCmdConsoleVersion:
            return who + ": версия ПО " + firmwareVersionText;
        case kCmdAutoconfigStart:
            return who + ": автоконфигурация запущена";
        case kCmdAutoconfigStop:
            return who + ": автоконфигурация остановлена";
        case kCmdReadLcpDevices:
            return who + ": считано АУ: " +
                   std::to_string(readDevices ? usedDevices(*readDevices).size() : 0);
        case kCmdLcpDustiness:
            return who + ": запыленность датчиков считана (" + std::to_string(dustiness.size()) +
                   ")";
        case kCmdPowerCycle:
            return who + ": АЛ обесточена на 15 сек.";
        case kCmdSleepAll:
            return who + ": все АУ усыплены";
        case kCmdLcpVersion:
            return who + ": версия ПО " + (d ? std::to_string(d->firmwareVersion) : "");
        case kCmdDeviceIdentify:
            return rec ? who + ": тип " + deviceTypeName((*rec)[dev::kType]) + ", зав. № " +
                             hex4(getU16(*rec, dev::kSerial))
                       : who;
        case kCmdDeviceMute:
            return who + ": не отвечает на запросы";
        case kCmdDeviceUnmute:
            return who + ": отвечает на запросы";
        case kCmdDeviceStatus: {
            if (!d || !rec) return who;
            const auto& s = d->deviceStates[static_cast<std::size_t>(target.device)];
            char text[32];
            std::snprintf(text, sizeof text, "%02X %02X %02X", s[0], s[1], s[2]);
            return who + ": состояние " + text;
        }
        case kCmdDeviceReset:
            return who + ": сброшено в норму";
        case kCmdDeviceOn:
            return who + ": включено";
        case kCmdDeviceArm:
            return who + ": поставлено на охрану";
        case kCmdDeviceDisarm:
            return who + ": снято с охраны";
        default:
            break;
    }
    if (isClear(command)) {
        return command == kCmdClearAll
                   ? who + ": все актуальные сообщения очищены"
                   : who + ": актуальные сообщения очищены (" + info(command)->label + ")";
    }
    return who + ": " + describeResult(code, false, 0);
}

// ---- The LCP's own device table ------------------------------------------------------

int DBS5::ReadDevicesFromLcp(Progress& progress, int lcpNumber) {
    readDevices.reset();
    readDevicesLcp = 0;
    if (!lcp(lcpNumber)) return kResultBadCommand;
    beginOperation("Считать БД АУ из LCP");
    progress.setRange(0, 1);
    progress.setPosition(0);
    progress.setVisible(true);
    // The series fills a table of its own: the database is not touched.
    auto table = std::make_unique<LcpDatabase>(lcpNumber);
    const int result = runSeries(
        {directDeviceReadRequest(lcpNumber)}, nullptr,
        [](int l, RecordKind) {
            char text[64];
            std::snprintf(text, sizeof text, "Загрузка БДАУ  LCP %d", l);
            return std::string(text);
        },
        [&table, lcpNumber](const ExchRec& rec, RecordKind kind, ByteSpan wire) -> int {
            if (kind != RecordKind::Devices || rec.byte(kOffSeriesLcp) != lcpNumber)
                return kResultBadReply;
            const DeviceRecord r = deviceFromDisk(wire.data());
            if (deviceChecksum(r) != storedDeviceChecksum(r)) return kResultRecordChecksum;
            bool hole = false;
            const int slot = allocateSlot(table->deviceUsedFlags, table->deviceCount, hole);
            if (slot < 0) return kResultDatabaseOverflow;
            table->devices[static_cast<std::size_t>(slot)] = r;
            return kResultOk;
        });
    FinishOperation();
    status("");
    if (result != kResultOk) return result;
    progress.setPosition(1);
    readDevices = std::move(table);
    readDevicesLcp = lcpNumber;
    return kResultOk;
}

std::vector<std::string> DBS5::readDevicesRows() const {
    std::vector<std::string> rows;
    if (!readDevices) return rows;
    for (int j : usedDevices(*readDevices)) {
        const DeviceRecord& r = readDevices->devices[static_cast<std::size_t>(j)];
        rows.push_back(std::to_string(r[dev::kNumber]) + "\t" + nameText(deviceName(r)) + "\t" +
                       deviceTypeName(r[dev::kType]) + "\t" + hex4(getU16(r, dev::kSerial)));
    }
    return rows;
}

std::string DBS5::readDevicesQuestion() const {
    if (!readDevices) return {};
    const int l = readDevicesLcp;
    const LcpDatabase* d = lcp(l);
    const std::vector<int> read = usedDevices(*readDevices);
    std::string text =
        "Из LCP " + std::to_string(l) + " считано АУ: " + std::to_string(read.size()) + "\n";
    constexpr std::size_t kShown = 15;
    for (std::size_t i = 0; i < read.size() && i < kShown; ++i)
        text += "  " + deviceLine(readDevices->devices[static_cast<std::size_t>(read[i])]) + "\n";
    if (read.size() > kShown) text += "  ... и еще " + std::to_string(read.size() - kShown) + "\n";
    // How the table differs from the one in the database, slot by slot.
    int added = 0, removed = 0, changed = 0;
    for (int j = 0; j < kSlots; ++j) {
        const bool here = d && d->deviceUsed(j);
        const bool there = readDevices->deviceUsed(j);
        if (there && !here) ++added;
        if (here && !there) ++removed;
        if (here && there &&
            !sameDevice(d->devices[static_cast<std::size_t>(j)],
                        readDevices->devices[static_cast<std::size_t>(j)]))
            ++changed;
    }
    if (added + removed + changed == 0) {
        text += "АУ в базе те же.\n";
    } else {
        text += "Отличия от базы: новых " + std::to_string(added) + ", удаленных " +
                std::to_string(removed) + ", измененных " + std::to_string(changed) + ".\n";
    }
    const int objects =
        d ? static_cast<int>(std::count(d->objectUsedFlags.begin(), d->objectUsedFlags.end(), 1))
          : 0;
    const int keys =
        d ? static_cast<int>(std::count(d->keyUsedFlags.begin(), d->keyUsedFlags.end(), 1)) : 0;
    text += "\nЗаменить АУ LCP " + std::to_string(l) + " в базе считанными?";
    if (objects + keys > 0) {
        text += "\nОбъекты (" + std::to_string(objects) + ") и ключи (" + std::to_string(keys) +
                ") LCP " + std::to_string(l) + " будут удалены.";
    }
    return text;
}

bool DBS5::AcceptReadDevices(int lcpNumber) {
    if (!readDevices || readDevicesLcp != lcpNumber || !lcp(lcpNumber)) return false;
    ReplaceLcpDevices(lcpNumber, *readDevices);
    readDevices.reset();
    readDevicesLcp = 0;
    return true;
}

void DBS5::ReplaceLcpDevices(int lcpNumber, const LcpDatabase& read) {
    LcpDatabase* d = lcp(lcpNumber);
    if (!d) return;
    // The objects go: other LCPs' objects linked to them lose the link.
    for (int j = 0; j < kSlots; ++j)
        if (d->objectUsed(j)) clearLinksTo(lcpNumber, j);
    d->devices = read.devices;
    d->deviceUsedFlags = read.deviceUsedFlags;
    d->deviceCount = read.deviceCount;
    d->deviceStates.fill({});
    // The LCP's own devices: its objects and keys no longer fit them.
    d->objects.fill({});
    d->objectUsedFlags.fill(0);
    d->objectCount = 0;
    d->keys.fill({});
    d->keyUsedFlags.fill(0);
    d->keyCount = 0;
    for (int j = 0; j < kSlots; ++j) {
        // A device read from the LCP belongs to no object of the database.
        if (d->deviceUsed(j)) d->devices[static_cast<std::size_t>(j)][dev::kObject] = 0;
    }
    d->needsPacking = false;
    d->readFromLcp = true;
    d->changed = true;
    MarkObjects();
    ++modified;
}

void DBS5::ensureLcps(int n) {
    while (lcpCount() < std::min(n, kMaxLcps) && AddLcp() > 0) {
    }
}

int DBS5::ReadLcpDirect(Progress& progress, int lcpNumber) {
    const int result = ReadDevicesFromLcp(progress, lcpNumber);
    if (result == kResultOk) AcceptReadDevices(lcpNumber);
    return result;
}

}  // namespace tavrin
