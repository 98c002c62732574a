// The operations of a panel that is a console of several LCPs, beyond those
// every family has: reading and writing the database by part (all, the
// console's own keys, one LCP), the comparison with the console, the
// console's files (its archive), clearing its current events, and loading
// a program onto its SD card and from there into the console or an LCP.
//
// The shell, the gui and the cli reach them through consoleOperations(db)
// when the family's traits have consoleCommands set; the database object
// implements them beside DBase. Every operation returns a result code (0 =
// success) and runs on the operation's thread like the DBase operations.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/result_codes.h"
#include "report/comparison_rows.h"

namespace tavrin {

class DBase;
class Progress;

// Which part of the database a read or a write moves.
enum class ConsolePart { All, ConsoleKeys, Lcp };

// The kinds of record the comparison looks at.
enum class CompareKind { Devices = 1, Objects = 2, Keys = 3 };

enum class CompareState {
    Equal,         // the checksums agree and so does every record read back
    Different,     // the checksums or the records differ
    OnlyComputer,  // the database has this LCP, the console has no devices there
    OnlyConsole,   // the console has an LCP the database lacks
    NoLink,        // the console has no link with the LCP (it answered 0x75)
    NotAsked,      // not compared: an earlier answer made it moot
};

// One row of the comparison: one kind of one LCP (LCP 0: the console's keys).
struct CompareEntry {
    int lcp = 0;
    CompareKind kind = CompareKind::Devices;
    bool consoleKnown = false;  // the console gave its checksum
    std::uint16_t console = 0;
    bool computerKnown = false;  // the database has this LCP
    std::uint16_t computer = 0;
    CompareState state = CompareState::NotAsked;
    // The tables are read back and compared record by record: the slots
    // (0-based, as the database numbers them) that differ or are on one side
    // only, and the first of them (-1 when none).
    std::vector<int> records;
    int record = -1;
};

// The texts of the comparison view.
const char* compareKindText(int lcp, CompareKind kind);
// The records of a row as the user counts them: "АУ 3", "объекты 1, 4",
// "ключи 2, 5, 7 и еще 3"; empty when no record is named.
std::string compareRecordsText(const CompareEntry& entry);
const char* compareStateText(CompareState state);

// The target of a command: the console (lcp 0), an LCP (device -1) or a
// device of an LCP (its slot).
struct CommandTarget {
    int lcp = 0;
    int device = -1;
};

// The command ids of the tree's menus for the console, an LCP and a device.
enum ConsoleCommandId : int {
    kCmdAutoconfigStart = 1179,
    kCmdAutoconfigStop = 1180,
    kCmdReadLcpDevices = 1181,
    kCmdLcpDustiness = 1182,
    kCmdPowerCycle = 1188,
    kCmdSleepAll = 1189,
    kCmdLcpVersion = 1190,
    kCmdDeviceIdentify = 1205,
    kCmdDeviceMute = 1206,
    kCmdDeviceUnmute = 1207,
    kCmdDeviceStatus = 1208,
    kCmdDeviceReset = 1209,
    kCmdDeviceOn = 1211,
    kCmdDeviceArm = 1212,
    kCmdDeviceDisarm = 1213,
    kCmdClearFires = 1214,  // .. 1218: fires, alarms, messages, faults, all
    kCmdClearAll = 1218,
    kCmdConsoleVersion = 32868,
};

// Where a program on the SD card goes: 0 = the console itself, L = LCP L.
struct ProgramTarget {
    int code = 0;
    std::string name;  // "Пульт", "LCP 3"
};

class ConsoleOperations {
  public:
    virtual ~ConsoleOperations() = default;

    // Where the operation's status texts go ("Загрузка ключей" ...); called
    // on the operation's thread. Empty: nowhere.
    virtual void setStatusSink(std::function<void(const std::string&)> sink) = 0;

    // The LCPs the database holds (numbered 1..count), and the highest LCP
    // number the console can have.
    virtual int lcpCount() const = 0;
    virtual int maxLcp() const = 0;

    // Reads or writes a part of the database; `lcp` names the LCP of
    // ConsolePart::Lcp (it must exist in the database).
    virtual int ReadPart(Progress& progress, ConsolePart part, int lcp) = 0;
    virtual int WritePart(Progress& progress, ConsolePart part, int lcp) = 0;

    // Compares the database with the console; the rows are kept until the
    // next comparison.
    virtual int CompareWithDevice(Progress& progress) = 0;
    virtual std::vector<CompareEntry> comparison() const = 0;

    // The console's list of archive files (read into the program folder and
    // kept in the database), and one archive turned into a journal file.
    virtual int ReadArchiveList(Progress& progress) = 0;
    virtual std::vector<std::string> archiveNames() const = 0;
    virtual int ReadArchive(Progress& progress, const std::string& name) = 0;
    // The journal file ReadArchive makes of an archive (program folder).
    virtual std::string archiveJournalPath(const std::string& name) const = 0;

    // Clears the console's current events of the kinds in the mask: 1 fires,
    // 2 alarms, 4 messages, 8 faults (0x0F all).
    virtual int ClearActiveEvents(int kinds) = 0;

    // Writes a local file onto the console's SD card under `sdName`, and
    // tells the console to load a program from its SD card into a target.
    virtual int WriteFileToDevice(Progress& progress, const std::string& sdName,
                                  const std::string& path) = 0;
    virtual int ReplaceProgram(const std::string& sdName, int target) = 0;
    virtual std::vector<ProgramTarget> programTargets() const = 0;
    // Whether the console takes `sdName` as a file name on its SD card (the
    // two operations above answer 10 for another); the limit in bytes goes
    // to `maxBytes` for the message.
    virtual bool acceptsSdName(const std::string& /*sdName*/, std::size_t& /*maxBytes*/) const {
        return true;
    }

    // ---- Commands to the console, an LCP or one of its devices -------------------
    // The ids are those of the tree's menus (ConsoleCommandId). Each names its
    // target: lcp 0 is the console itself; device -1 the LCP, else the device
    // slot. Texts are UTF-8.

    // The question a command that changes the console asks first, naming its
    // target; empty for a command that changes nothing there.
    virtual std::string commandQuestion(int /*command*/, const CommandTarget& /*target*/) const {
        return {};
    }
    // The title of its messages (the menu label).
    virtual std::string commandTitle(int /*command*/) const { return {}; }
    // Runs the command on the operation's thread; its result code.
    virtual int RunCommand(Progress& /*progress*/, int /*command*/,
                           const CommandTarget& /*target*/) {
        return kResultNotImplemented;
    }
    // After the command: the status text of a success ("LCP 3: автоконфигурация
    // запущена") or the message of a failure, naming the target.
    virtual std::string commandOutcome(int /*command*/, const CommandTarget& /*target*/,
                                       int /*code*/) const {
        return {};
    }
    // "Считать БД АУ из LCP": the devices LCP `lcp` holds itself are read and
    // kept aside; the database is not changed (a failed read leaves nothing
    // kept). What was read: one row per device ("АУ 3\tВЕРС-ДИП 3\tДИП\t1234"),
    // and the question that shows it and asks to take it in.
    virtual int ReadDevicesFromLcp(Progress& /*progress*/, int /*lcp*/) {
        return kResultNotImplemented;
    }
    virtual std::vector<std::string> readDevicesRows() const { return {}; }
    virtual std::string readDevicesQuestion() const { return {}; }
    // Replaces the LCP's devices in the database with those kept aside (its
    // objects and keys emptied, links of other LCPs' objects to them cleared);
    // false when nothing is kept for that LCP.
    virtual bool AcceptReadDevices(int /*lcp*/) { return false; }
    // Makes LCPs 1..n present in a database that lacks them (a command given
    // without a database names the LCP alone).
    virtual void ensureLcps(int /*n*/) {}

    // The LCP a tree item belongs to (0 for none), and the tree item that
    // shows a comparison row (the LCP, or the object found different).
    virtual int lcpOfItem(std::int32_t item) const = 0;
    virtual std::int32_t itemOfCompareEntry(const CompareEntry& entry) const = 0;
};

// The comparison as plain rows: the path "LCP 2 / Объекты" ("Пульт / Ключи
// пульта" for the console's keys), the records found different, our
// checksum and the console's in hex (empty where not known), the verdict,
// and the tree item to show.
ComparisonRows comparisonRows(const ConsoleOperations& console);

// The console operations of a database, or nullptr for a family without them.
ConsoleOperations* consoleOperations(DBase& db);
const ConsoleOperations* consoleOperations(const DBase& db);

}  // namespace tavrin
