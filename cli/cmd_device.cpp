// Commands that talk to a panel: read-db, write-db, read-version, set-time,
// read-time, read-journal, read-events, read-dust, write-firmware. The family
// is the registry's default one unless --family names another; a command the
// family's panel does not have exits 24 ("Операция не реализована для этого
// прибора"). The write and the journal run the flows of core/app/device_flow,
// as the main window does. For a console family, read-db, write-db,
// read-journal and read-dust take the console's way (cmd_console.cpp).
//
// Each command runs one device operation on this thread, in a DeviceSession
// (device_session.h): the port options, the private settings copy, Ctrl-C.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/device_flow.h"
#include "app/intel_hex.h"
#include "app/trusted_write.h"
#include "app/write_log.h"
#include "args.h"
#include "base/file_io.h"
#include "commands.h"
#include "device_session.h"
#include "family_files.h"
#include "link/result_codes.h"
#include "report/report_list.h"
#include "settings/settings.h"

namespace tavrin::cli {

int runConsoleReadDb(const Argv& argv);
int runConsoleWriteDb(const Argv& argv);
int runConsoleReadJournal(const Argv& argv);
int runConsoleReadDust(const Argv& argv);

namespace {

constexpr const char* kWriteTitle = "Запись базы";
constexpr const char* kFirmwareTitle = "Запись ПО";

std::string usageOf(const char* command, const char* rest) {
    return std::string(command) + " " + rest + (rest[0] ? " " : "") + portUsage();
}

// True when the command is for a console family: it takes the console's way.
bool consoleFamily(const Argv& argv) {
    const FamilyDescriptor* family = deviceFamilyOf(argv);
    return family && family->traits.commands.consoleCommands;
}

// A part of the database (--keys, --lcp N) moves only to and from a console.
bool partRequested(const Args& args) {
    return args.has("--keys") || args.has("--lcp");
}

// The commands that need a valid database take it from a file.
bool requireDb(const Args& args, const char* command) {
    if (args.has("--db")) return true;
    std::cerr
        << "tavrin-cli: " << command
        << " needs the panel's database: --db FILE (\"Сначала нужно загрузить базу из файла или "
           "прибора\")\n";
    return false;
}

}  // namespace

int runReadDbCommand(const Argv& argv) {
    if (consoleFamily(argv)) return runConsoleReadDb(argv);
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, {"-o", "--db", "--lcp"}, 0, usageOf("read-db", "-o OUT.bta"), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    if (partRequested(args)) return s.notOnThisPanel("read-db --keys | --lcp");
    if (!args.has("-o") || args.has("--db")) {
        std::cerr << "usage: tavrin-cli " << usageOf("read-db", "-o OUT.bta") << "\n";
        return kUsageError;
    }
    if (!outputPathUsable(s.db(), *args.value("-o"))) return kUsageError;
    if (const double seconds = s.db().EstimatedReadSeconds(); seconds > 0 && !s.db().simulation) {
        // At 9600 baud a whole "Ордис Р7" read takes about two minutes.
        std::cerr << "estimated time on the line: " << static_cast<int>(seconds + 0.5) << " s at "
                  << s.db().baudRate << " baud\n";
    }
    const int code = s.db().ReadFromDevice(s.progress());
    s.progress().clear();
    if (code == kResultOk) {
        std::cout << "firmware: " << s.db().firmwareVersionText << "\n";
        if (!saveNamedFile(s.db(), *args.value("-o"), args.has("--force"))) {
            s.progress().clear();
            std::cerr << "tavrin-cli: the database was read but not saved to " << *args.value("-o")
                      << "\n";
            return kUsageError;
        }
        std::cout << "file: " << s.db().filePath << "\n";
    }
    return s.finish(code);
}

int runWriteDbCommand(const Argv& argv) {
    if (consoleFamily(argv)) return runConsoleWriteDb(argv);
    Args args({}, {});
    const std::string usage =
        usageOf("write-db", "FILE [--yes] [--force] [--no-backup] [--no-verify]");
    const FamilyDescriptor* family = parseDeviceArgs(argv, {"--lcp"}, 1, usage, args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, args.has("--yes"));
    if (!s.ready()) return kUsageError;
    if (partRequested(args)) return s.notOnThisPanel("write-db --keys | --lcp");
    if (!loadNamedFile(s.db(), args.positional()[0])) return kUsageError;
    // The database's record 0 sets the panel's address: written to a panel
    // at another address it would move the panel away from it.
    if (const auto address = panelAddressOption(args);
        address && *address != std::max(s.db().PanelAddress(), 1)) {
        std::cerr << "tavrin-cli: the database is for the panel at address "
                  << std::max(s.db().PanelAddress(), 1) << ", not " << *address
                  << " (set \"Сетевой адрес прибора\" in the database first)\n";
        return kUsageError;
    }
    s.prompter().setForce(args.has("--force"));
    DBase& db = s.db();
    // The backup setting is the one of the folder's settings file.
    WriteRequest request =
        wholeWriteRequest(db, std::filesystem::current_path() / kSettingsFileName);
    request.title = kWriteTitle;
    if (args.has("--no-backup")) request.backup = false;
    if (args.has("--no-verify")) request.verify = false;
    CliFlowHost host(s.progress(), true);
    return reportWrite(s, host, runWriteFlow(db, host, request));
}

int runReadVersionCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, {}, 0, usageOf("read-version", ""), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    const int code = s.db().ReadVersion();
    s.db().ClosePort();
    if (code == kResultOk) std::cout << "firmware: " << s.db().firmwareVersionText << "\n";
    return s.finish(code);
}

int runSetTimeCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family = parseDeviceArgs(argv, {}, 0, usageOf("set-time", ""), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    const int code = s.db().SetDeviceTime();
    logPanelWrite(s.db(), kWriteKindClock, "", code);
    return s.finish(code);
}

int runReadJournalCommand(const Argv& argv) {
    if (consoleFamily(argv)) return runConsoleReadJournal(argv);
    Args args({}, {});
    const FamilyDescriptor* family = parseDeviceArgs(
        argv, {"--db", "-o"}, 0, usageOf("read-journal", "[--db FILE] [-o FILE]"), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    DBase& db = s.db();
    if (const auto file = args.value("--db")) {
        if (!loadNamedFile(db, *file)) return kUsageError;
        // The journal of the panel asked for, labelled from the file.
        if (const auto address = panelAddressOption(args)) db.ReadPanelAt(*address);
    }
    db.journalOutputPath = args.value("-o").value_or("");
    // Without --db the database is read first: the journal's labels come from it.
    CliFlowHost host(s.progress(), true);
    const JournalOutcome out = runReadJournalFlow(db, host);
    if (!out.journalRead) return s.finish(out.code);
    std::cout << "records: " << db.JournalRecordCount() << "\n";
    // A failed read may leave the last good journal file as it was.
    if (!db.savedJournalFile.empty()) std::cout << "file: " << db.savedJournalFile << "\n";
    return s.finish(out.code);
}

int runReadEventsCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family = parseDeviceArgs(
        argv, {"--db", "-o"}, 0, usageOf("read-events", "--db FILE [-o FILE]"), args);
    if (!family || !requireDb(args, "read-events")) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    if (!s.db().traits().commands.activeEvents) return s.notOnThisPanel("Активные события");
    DBase& db = s.db();
    if (!loadNamedFile(db, *args.value("--db"))) return kUsageError;
    db.activeEventsOutputPath = args.value("-o").value_or("");
    const int code = db.ReadActiveEvents(s.progress());
    s.progress().clear();
    if (code == kResultOk) {
        std::cout << "events: " << db.ActiveEventCount() << "\n";
        if (!db.savedActiveEventsFile.empty())
            std::cout << "file: " << db.savedActiveEventsFile << "\n";
    }
    return s.finish(code);
}

int runReadDustCommand(const Argv& argv) {
    if (consoleFamily(argv)) return runConsoleReadDust(argv);
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, {"--db", "-o"}, 0, usageOf("read-dust", "--db FILE [-o FILE]"), args);
    if (!family || !requireDb(args, "read-dust")) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    if (!s.db().traits().commands.dustiness) return s.notOnThisPanel("Загрузка запыленности");
    DBase& db = s.db();
    if (!loadNamedFile(db, *args.value("--db"))) return kUsageError;
    db.dustinessOutputPath = args.value("-o").value_or("");
    const int code = db.ReadDustiness(s.progress(), 0);
    s.progress().clear();
    if (code == kResultOk) {
        std::cout << "detectors: " << db.DustinessRecordCount() << "\n";
        if (!db.savedDustinessFile.empty()) std::cout << "file: " << db.savedDustinessFile << "\n";
    }
    return s.finish(code);
}

int runReadTimeCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family = parseDeviceArgs(argv, {}, 0, usageOf("read-time", ""), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, false);
    if (!s.ready()) return kUsageError;
    if (!s.db().traits().commands.readTime) return s.notOnThisPanel("Запрос времени");
    const int code = s.db().QueryDeviceTime();
    if (const auto time = s.db().LastDeviceTime(); code == kResultOk && time) {
        const LocalTime& t = *time;
        char text[64];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %02d.%02d.%04d", t.hour, t.minute,
                      t.second, t.day, t.month, t.year);
        std::cout << "time: " << text << "\n";
    }
    return s.finish(code);
}

int runWriteFirmwareCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, {}, 1, usageOf("write-firmware", "FILE.hex [--yes]"), args);
    if (!family) return kUsageError;
    DeviceSession s(*family, args, args.has("--yes"));
    if (!s.ready()) return kUsageError;
    if (!s.db().traits().commands.firmwareUpdate) return s.notOnThisPanel(kFirmwareTitle);
    Bytes text;
    FileError error;
    if (!readWholeFile(pathFromUtf8(args.positional()[0]), text, &error)) {
        std::cerr << "tavrin-cli: " << kHexReadTitle << ": "
                  << (error.code ? systemErrorText(error.code) : error.message) << "\n";
        return kUsageError;
    }
    const HexImage hex = readIntelHex(text, nullptr);
    if (!hex.ok) {
        std::cerr << "tavrin-cli: " << kHexReadTitle << ": " << hex.error << "\n";
        return kUsageError;
    }
    std::cout << "segments: " << hex.segmentCount << "\n";
    if (s.prompter().ask(kFirmwareQuestion, kFirmwareTitle, PromptIcon::Question,
                         PromptButtons::YesNo) != PromptAnswer::Yes) {
        return s.finish(kResultCancelled);
    }
    const int code = s.db().WriteFirmware(s.progress(), hex.image);
    s.progress().clear();
    logPanelWrite(s.db(), kWriteKindFirmware, args.positional()[0], code);
    return s.finish(code);
}

}  // namespace tavrin::cli
