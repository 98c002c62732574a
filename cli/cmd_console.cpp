// The commands of a panel that is a console of several LCPs: compare,
// read-archive-list, read-archive, write-sd, update-firmware and
// clear-events, and the console's way of read-db, write-db (by part with
// --keys or --lcp N), read-journal and read-dust. cmd_device.cpp sends a
// shared command here when the family's traits say it is a console.
//
// The console's own commands take the first family with console commands
// unless --family names another; a family without them exits 24 ("Операция
// не реализована для этого прибора"). The database is a folder, and what is
// read from the console goes to the current folder (the program folder).
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include "app/device_flow.h"
#include "app/write_log.h"
#include "args.h"
#include "base/file_io.h"
#include "commands.h"
#include "device_session.h"
#include "family_files.h"
#include "link/result_codes.h"
#include "settings/settings.h"

namespace tavrin::cli {

namespace {

// What a console command takes: its usage (the command's name first), the
// options with a value beside the port options, the count of plain
// arguments, and whether --yes answers its questions.
struct ConsoleCommand {
    const char* usage;
    std::set<std::string> valued;
    std::size_t positional = 0;
    bool answersYes = false;
};

using ConsoleBody = std::function<int(DeviceSession&, ConsoleOperations&, const Args&)>;

void printUsage(const ConsoleCommand& command) {
    std::cerr << "usage: tavrin-cli " << command.usage << " " << portUsage() << "\n";
}

// Parses the arguments, opens the session (the first family with console
// commands without --family) and runs `body` with the console's operations;
// a family without them exits 24.
int runOnConsole(const Argv& argv, const ConsoleCommand& command, const ConsoleBody& body) {
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, command.valued, command.positional,
                        std::string(command.usage) + " " + portUsage(), args, defaultFamily(true));
    if (!family) return kUsageError;
    DeviceSession s(*family, args, command.answersYes && args.has("--yes"));
    if (!s.ready()) return kUsageError;
    ConsoleOperations* console = s.console();
    if (!console) {
        const std::string usage = command.usage;
        return s.notOnThisPanel(usage.substr(0, usage.find(' ')));
    }
    return body(s, *console, args);
}

// A positive number of at most `max`, or -1.
int smallNumber(const std::string& s, int max) {
    if (s.empty() || s.size() > 4 || s.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int n = std::stoi(s);
    return n <= max ? n : -1;
}

// The part a read or write moves: --keys, --lcp N, or everything.
bool partOf(const Args& args, int maxLcp, ConsolePart& part, int& lcpNumber) {
    part = ConsolePart::All;
    lcpNumber = 0;
    if (args.has("--keys")) part = ConsolePart::ConsoleKeys;
    if (const auto l = args.value("--lcp")) {
        lcpNumber = smallNumber(*l, maxLcp);
        if (lcpNumber < 1 || part != ConsolePart::All) return false;
        part = ConsolePart::Lcp;
    }
    return true;
}

// Loads a database folder named on the command line; false after saying why.
bool loadFolder(DeviceSession& s, const std::string& folder) {
    if (loadNamedFile(s.db(), folder)) return true;
    std::cerr << "tavrin-cli: cannot open the database folder " << folder << "\n";
    return false;
}

// The folder given with --db, when there is one.
bool loadDbOption(DeviceSession& s, const Args& args) {
    const auto folder = args.value("--db");
    return !folder || loadFolder(s, *folder);
}

// Asks the firmware question under `title`.
bool firmwareConfirmed(DeviceSession& s, const char* title) {
    return s.prompter().ask(kFirmwareQuestion, title, PromptIcon::Question, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

const ConsoleCommand kReadDb{"read-db -o DIR [--force] | --db DIR (--keys | --lcp N)",
                             {"-o", "--db", "--lcp"}};
const ConsoleCommand kWriteDb{
    "write-db DIR [--keys | --lcp N] [--yes] [--force] [--no-backup] [--no-verify]",
    {"--lcp"},
    1,
    true};
const ConsoleCommand kReadJournal{"read-journal --db DIR [-o FILE]", {"--db", "-o"}};
// --yes goes on past an LCP the console has no link with.
const ConsoleCommand kReadDust{"read-dust --db DIR [--lcp N] [--yes]", {"--db", "--lcp"}, 0, true};
const ConsoleCommand kCompare{"compare DIR", {}, 1};
const ConsoleCommand kReadArchiveList{"read-archive-list", {}};
const ConsoleCommand kReadArchive{"read-archive NAME [--db DIR]", {"--db"}, 1};
const ConsoleCommand kWriteSd{"write-sd FILE [--name NAME] [--yes]", {"--name"}, 1, true};
const ConsoleCommand kUpdateFirmware{
    "update-firmware NAME [--target 0|LCP] [--yes]", {"--target"}, 1, true};
const ConsoleCommand kClearEvents{
    "clear-events fires|alarms|messages|faults|all [--yes]", {}, 1, true};

int readDb(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    ConsolePart part{};
    int lcpNumber = 0;
    if (!partOf(args, console.maxLcp(), part, lcpNumber) ||
        (part == ConsolePart::All ? !args.has("-o") : !args.has("--db"))) {
        printUsage(kReadDb);
        return kUsageError;
    }
    if (!loadDbOption(s, args)) return kUsageError;
    if (const auto out = args.value("-o"); out && !outputPathUsable(s.db(), *out))
        return kUsageError;
    const int code = console.ReadPart(s.progress(), part, lcpNumber);
    s.progress().clear();
    if (code == kResultOk) {
        const std::string out = args.value("-o").value_or(*args.value("--db"));
        std::cout << "firmware: " << s.db().firmwareVersionText << "\n";
        std::cout << "lcps: " << console.lcpCount() << "\n";
        if (!saveNamedFile(s.db(), out, args.has("--force"))) {
            std::cerr << "tavrin-cli: the database was read but not saved to " << out << "\n";
            return kUsageError;
        }
        std::cout << "folder: " << out << "\n";
    }
    return s.finish(code);
}

int writeDb(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    ConsolePart part{};
    int lcpNumber = 0;
    if (!partOf(args, console.maxLcp(), part, lcpNumber)) {
        printUsage(kWriteDb);
        return kUsageError;
    }
    if (!loadFolder(s, args.positional()[0])) return kUsageError;
    // A database that did not load completely goes only with --force.
    s.prompter().setForce(args.has("--force"));
    // The whole database with the backup the settings file of this folder
    // asks for; a part as it stands.
    DBase& db = s.db();
    WriteRequest request;
    if (part == ConsolePart::All) {
        request = wholeWriteRequest(db, std::filesystem::current_path() / kSettingsFileName);
        if (args.has("--no-backup")) request.backup = false;
        if (args.has("--no-verify")) request.verify = false;
    } else {
        request.write = [&console, part, lcpNumber](Progress& p) {
            return console.WritePart(p, part, lcpNumber);
        };
        request.writeLog = cliWriteLog();
    }
    request.title = "Запись базы";
    CliFlowHost host(s.progress(), false);
    return reportWrite(s, host, runWriteFlow(db, host, request));
}

int readJournal(DeviceSession& s, ConsoleOperations&, const Args& args) {
    if (!args.has("--db")) {
        std::cerr << "tavrin-cli: read-journal needs the console's database: --db DIR "
                     "(\"Сначала нужно загрузить базу из файла или прибора\")\n";
        return kUsageError;
    }
    if (!loadDbOption(s, args)) return kUsageError;
    DBase& db = s.db();
    db.journalOutputPath = args.value("-o").value_or("");
    const int code = db.ReadJournal(s.progress());
    s.progress().clear();
    if (code == kResultOk) {
        const std::filesystem::path file = db.journalOutputPath.empty()
                                               ? s.context().programFolder / db.journalFileName
                                               : pathFromUtf8(db.journalOutputPath);
        std::cout << "records: " << db.journalCapacity << "\n";
        std::cout << "file: " << pathToUtf8(file) << "\n";
    }
    return s.finish(code);
}

int readDust(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    int lcpNumber = 0;
    if (const auto l = args.value("--lcp")) lcpNumber = smallNumber(*l, console.maxLcp());
    if (!args.has("--db") || lcpNumber < 0) {
        printUsage(kReadDust);
        return kUsageError;
    }
    if (!loadDbOption(s, args)) return kUsageError;
    DBase& db = s.db();
    const int code = db.ReadDustiness(s.progress(), lcpNumber);
    s.progress().clear();
    if (code == kResultCancelled) return code;  // the message has said why
    if (code == kResultOk) {
        std::cout << "sensors: " << db.DustinessRecordCount() << "\n";
        std::cout << "file: " << db.dustinessFileName << "\n";
    }
    return s.finish(code);
}

// Exit codes of compare, as diff(1) has them: 0 every part equal, 1 some
// part differs, 2 not compared (a usage error, a folder that did not load);
// a failure of the exchange ends with its own code.
constexpr int kCompareDifferent = 1;
constexpr int kCompareTrouble = 2;

int compare(DeviceSession& s, ConsoleOperations& console, const Args& args, bool& compared) {
    if (!loadFolder(s, args.positional()[0])) return kCompareTrouble;
    const int code = console.CompareWithDevice(s.progress());
    s.progress().clear();
    bool different = false;
    bool unreached = false;
    for (const ComparisonRow& r : comparisonRows(console)) {
        std::cout << r.path << "\t" << r.records << "\t" << r.ours << "\t" << r.theirs << "\t"
                  << r.verdict << "\n";
        const bool moot = r.verdict == compareStateText(CompareState::NotAsked);
        if (r.verdict == compareStateText(CompareState::NoLink)) {
            unreached = true;
        } else if (!r.same && !moot) {
            different = true;
        }
    }
    if (code != kResultOk) return s.finish(code);
    compared = true;
    if (different) {
        std::cout << "Базы отличаются\n";
        s.finish(code);
        return kCompareDifferent;
    }
    // Equal where compared, but the console could not reach an LCP.
    if (unreached) return s.finish(kResultNoTargetLink);
    std::cout << "Базы совпадают\n";
    return s.finish(code);
}

int readArchiveList(DeviceSession& s, ConsoleOperations& console, const Args&) {
    const int code = console.ReadArchiveList(s.progress());
    s.progress().clear();
    if (code == kResultOk) {
        for (const std::string& name : console.archiveNames())
            std::cout << name << "\n";
    }
    return s.finish(code);
}

int readArchive(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    if (!loadDbOption(s, args)) return kUsageError;
    const std::string name = args.positional()[0];
    const int code = console.ReadArchive(s.progress(), name);
    s.progress().clear();
    if (code == kResultOk) {
        std::cout << "records: " << s.db().journalCapacity << "\n";
        std::cout << "file: " << console.archiveJournalPath(name) << "\n";
    }
    return s.finish(code);
}

// A name the console cannot take is the user's mistake, said before anything
// goes on the line.
bool sdNameAccepted(const ConsoleOperations& console, const std::string& name) {
    std::size_t maxBytes = 0;
    if (console.acceptsSdName(name, maxBytes)) return true;
    std::cerr << "tavrin-cli: the console takes no file named '" << name
              << "' on its SD card: a plain file name (no folders, no characters Windows "
                 "refuses), at most "
              << maxBytes << " characters\n";
    return false;
}

int writeSd(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    const std::string path = args.positional()[0];
    const std::string name =
        args.value("--name").value_or(pathToUtf8(pathFromUtf8(path).filename()));
    if (!sdNameAccepted(console, name)) {
        printUsage(kWriteSd);
        return kUsageError;
    }
    if (!firmwareConfirmed(s, "Запись ПО")) return s.finish(kResultCancelled);
    const int code = console.WriteFileToDevice(s.progress(), name, path);
    s.progress().clear();
    logPanelWrite(s.db(), kWriteKindFirmware, path, code);
    return s.finish(code);
}

int updateFirmware(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    const int target = smallNumber(args.value("--target").value_or("0"), console.maxLcp());
    if (target < 0 || !sdNameAccepted(console, args.positional()[0])) {
        printUsage(kUpdateFirmware);
        return kUsageError;
    }
    if (!firmwareConfirmed(s, "Обновить ПО")) return s.finish(kResultCancelled);
    return s.finish(console.ReplaceProgram(args.positional()[0], target));
}

int runConsoleAction(DeviceSession& s, ConsoleOperations& console, int command,
                     const CommandTarget& target);

int clearEvents(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    const std::pair<const char*, int> kinds[] = {{"fires", kCmdClearFires},
                                                 {"alarms", kCmdClearFires + 1},
                                                 {"messages", kCmdClearFires + 2},
                                                 {"faults", kCmdClearFires + 3},
                                                 {"all", kCmdClearAll}};
    int command = 0;
    for (const auto& [word, id] : kinds)
        if (args.positional()[0] == word) command = id;
    if (command == 0) {
        printUsage(kClearEvents);
        return kUsageError;
    }
    // Asked first, as in the tree: --yes answers.
    return runConsoleAction(s, console, command, CommandTarget{});
}

// ---- Commands to an LCP and its devices ------------------------------------------------

// The actions of `lcp N ...` and `device N M ...` and their command ids.
struct ActionWord {
    const char* word;
    int command;
};
constexpr ActionWord kLcpActions[] = {
    {"autoconfig start", kCmdAutoconfigStart},
    {"autoconfig stop", kCmdAutoconfigStop},
    {"read-devices", kCmdReadLcpDevices},
    {"dust", kCmdLcpDustiness},
    {"power-cycle", kCmdPowerCycle},
    {"sleep", kCmdSleepAll},
    {"version", kCmdLcpVersion},
};
constexpr ActionWord kDeviceActions[] = {
    {"identify", kCmdDeviceIdentify}, {"mute", kCmdDeviceMute},     {"unmute", kCmdDeviceUnmute},
    {"status", kCmdDeviceStatus},     {"reset", kCmdDeviceReset},   {"on", kCmdDeviceOn},
    {"arm", kCmdDeviceArm},           {"disarm", kCmdDeviceDisarm},
};

const ConsoleCommand kLcp{
    "lcp N autoconfig start|stop | read-devices [-o DIR] | dust | power-cycle | sleep | version "
    "[--db DIR] [--yes]",
    {"--db", "-o"},
    2,
    true};
const ConsoleCommand kLcpAutoconfig{kLcp.usage, kLcp.valued, 3, true};
const ConsoleCommand kDevice{
    "device N M identify|mute|unmute|status|reset|on|arm|disarm --db DIR [--yes]",
    {"--db"},
    3,
    true};

// The question of a command that changes the console, the command, and its
// outcome: a success's text on stdout, a failure's on stderr.
int runConsoleAction(DeviceSession& s, ConsoleOperations& console, int command,
                     const CommandTarget& target) {
    const std::string question = console.commandQuestion(command, target);
    if (!question.empty() &&
        s.prompter().ask(question, console.commandTitle(command), PromptIcon::Question,
                         PromptButtons::YesNo) != PromptAnswer::Yes) {
        return s.finish(kResultCancelled);
    }
    const int code = console.RunCommand(s.progress(), command, target);
    s.progress().clear();
    const std::string outcome = console.commandOutcome(command, target, code);
    if (code == kResultOk) {
        std::cout << outcome << "\n";
    } else if (code != kResultCancelled) {
        std::cerr << console.commandTitle(command) << ": " << outcome << "\n";
    }
    return s.finish(code);
}

int lcpAction(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    const auto& p = args.positional();
    const int lcpNumber = smallNumber(p[0], console.maxLcp());
    std::string word = p[1];
    for (std::size_t i = 2; i < p.size(); ++i)
        word += " " + p[i];
    int command = 0;
    for (const ActionWord& a : kLcpActions)
        if (word == a.word) command = a.command;
    if (lcpNumber < 1 || command == 0 || (args.has("-o") && command != kCmdReadLcpDevices)) {
        printUsage(kLcp);
        return kUsageError;
    }
    if (!loadDbOption(s, args)) return kUsageError;
    // Without a database the LCP is named alone.
    if (!args.has("--db")) console.ensureLcps(lcpNumber);
    if (console.lcpCount() < lcpNumber) {
        std::cerr << "tavrin-cli: the database has no LCP " << lcpNumber << "\n";
        return s.finish(kResultBadCommand);
    }
    const CommandTarget target{lcpNumber, -1};
    if (command != kCmdReadLcpDevices) return runConsoleAction(s, console, command, target);
    // The devices the LCP holds itself: listed, and with -o put in place of
    // the LCP's devices of the database, which is saved there.
    const int code = console.RunCommand(s.progress(), command, target);
    s.progress().clear();
    if (code != kResultOk) {
        std::cerr << console.commandTitle(command) << ": "
                  << console.commandOutcome(command, target, code) << "\n";
        return s.finish(code);
    }
    for (const std::string& row : console.readDevicesRows())
        std::cout << row << "\n";
    std::cout << console.commandOutcome(command, target, code) << "\n";
    if (const auto out = args.value("-o")) {
        if (!outputPathUsable(s.db(), *out)) return kUsageError;
        console.AcceptReadDevices(lcpNumber);
        if (!saveNamedFile(s.db(), *out, args.has("--force"))) {
            std::cerr << "tavrin-cli: the devices were read but not saved to " << *out << "\n";
            return kUsageError;
        }
        std::cout << "folder: " << *out << "\n";
    }
    return s.finish(code);
}

int deviceAction(DeviceSession& s, ConsoleOperations& console, const Args& args) {
    const auto& p = args.positional();
    const int lcpNumber = smallNumber(p[0], console.maxLcp());
    const int device = smallNumber(p[1], 254);
    int command = 0;
    for (const ActionWord& a : kDeviceActions)
        if (p[2] == a.word) command = a.command;
    if (lcpNumber < 1 || device < 0 || command == 0 || !args.has("--db")) {
        printUsage(kDevice);
        return kUsageError;
    }
    if (!loadDbOption(s, args)) return kUsageError;
    return runConsoleAction(s, console, command, CommandTarget{lcpNumber, device});
}

}  // namespace

int runLcpCommand(const Argv& argv) {
    // "autoconfig" takes one word more.
    const bool autoconfig = std::find(argv.begin(), argv.end(), "autoconfig") != argv.end();
    return runOnConsole(argv, autoconfig ? kLcpAutoconfig : kLcp, lcpAction);
}
int runDeviceCommand(const Argv& argv) {
    return runOnConsole(argv, kDevice, deviceAction);
}

int runConsoleReadDb(const Argv& argv) {
    return runOnConsole(argv, kReadDb, readDb);
}
int runConsoleWriteDb(const Argv& argv) {
    return runOnConsole(argv, kWriteDb, writeDb);
}
int runConsoleReadJournal(const Argv& argv) {
    return runOnConsole(argv, kReadJournal, readJournal);
}
int runConsoleReadDust(const Argv& argv) {
    return runOnConsole(argv, kReadDust, readDust);
}
int runCompareCommand(const Argv& argv) {
    bool compared = false;
    const int code = runOnConsole(
        argv, kCompare, [&compared](DeviceSession& s, ConsoleOperations& c, const Args& a) {
            return compare(s, c, a, compared);
        });
    // A usage error of the shared argument handling: not compared.
    if (code == kUsageError && !compared) return kCompareTrouble;
    return code;
}
int runReadArchiveListCommand(const Argv& argv) {
    return runOnConsole(argv, kReadArchiveList, readArchiveList);
}
int runReadArchiveCommand(const Argv& argv) {
    return runOnConsole(argv, kReadArchive, readArchive);
}
int runWriteSdCommand(const Argv& argv) {
    return runOnConsole(argv, kWriteSd, writeSd);
}
int runUpdateFirmwareCommand(const Argv& argv) {
    return runOnConsole(argv, kUpdateFirmware, updateFirmware);
}
int runClearEventsCommand(const Argv& argv) {
    return runOnConsole(argv, kClearEvents, clearEvents);
}

}  // namespace tavrin::cli
