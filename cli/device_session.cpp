#include "device_session.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/file_io.h"
#include "editor/db_diff.h"
#include "family_files.h"
#include "link/port_settings.h"
#include "link/result_codes.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace tavrin::cli {

namespace {

constexpr const char* kNotOnThisPanel = "Функция прибором не реализована";

bool stderrIsTerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// Ctrl-C clears the exchange-active flag of the running operation.
std::atomic<CancelToken*> gCancelToken{nullptr};

extern "C" void onInterrupt(int) {
    if (CancelToken* t = gCancelToken.load()) t->cancel();
}

// "k2|r7|s5": the cli names of the registry's families.
std::string familyNames() {
    std::string names;
    for (const FamilyDescriptor& d : allFamilies())
        names += (names.empty() ? "" : "|") + std::string(d.traits.cliName);
    return names;
}

}  // namespace

TerminalProgress::TerminalProgress() : enabled_(stderrIsTerminal()) {}

void TerminalProgress::setRange(int low, int high) {
    low_ = low;
    high_ = high;
    draw();
}

void TerminalProgress::setPosition(int p) {
    pos_ = p;
    draw();
}

void TerminalProgress::setVisible(bool visible) {
    visible_ = visible;
    if (visible) {
        draw();
    } else {
        clear();
    }
}

void TerminalProgress::clear() {
    if (enabled_ && drawn_) {
        std::cerr << "\r" << std::string(kWidth + 24, ' ') << "\r" << std::flush;
        drawn_ = false;
    }
}

void TerminalProgress::draw() {
    if (!enabled_ || !visible_) return;
    const int span = high_ > low_ ? high_ - low_ : 1;
    const int done = std::clamp(pos_ - low_, 0, span);
    const int fill = done * kWidth / span;
    std::cerr << "\r[" << std::string(static_cast<std::size_t>(fill), '#')
              << std::string(static_cast<std::size_t>(kWidth - fill), '.') << "] " << done << "/"
              << span << std::flush;
    drawn_ = true;
}

const FamilyDescriptor& defaultFamily(bool consoleCommand) {
    if (consoleCommand) {
        for (const FamilyDescriptor& d : allFamilies())
            if (d.traits.commands.consoleCommands) return d;
    }
    return allFamilies().front();
}

const FamilyDescriptor* deviceFamilyOf(const Argv& argv) {
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        if (argv[i] == "--family") return familyByCliName(argv[i + 1]);
    }
    return &defaultFamily(false);
}

std::string portUsage() {
    return "--port NAME | --simulate [--baud N] [--log] [--address N] [--family " + familyNames() +
           "]";
}

std::optional<int> panelAddressOption(const Args& args) {
    const auto v = args.value("--address");
    if (!v || v->empty() || v->size() > 3 ||
        v->find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int n = std::stoi(*v);
    if (n < 1 || n > 255) return std::nullopt;
    return n;
}

const FamilyDescriptor* parseDeviceArgs(const Argv& argv, const std::set<std::string>& valued,
                                        std::size_t positional, const std::string& usage, Args& out,
                                        const FamilyDescriptor& fallback) {
    std::set<std::string> all = valued;
    all.insert({"--port", "--baud", "--family", "--address"});
    out = Args(argv, all);
    bool ok = out.error().empty() && out.positional().size() == positional;
    const FamilyDescriptor* family = &fallback;
    if (ok && out.has("--family")) {
        family = familyByCliName(*out.value("--family"));
        if (!family) {
            std::cerr << "tavrin-cli: unknown family '" << *out.value("--family") << "' ("
                      << familyNames() << ")\n";
            ok = false;
        }
    }
    if (ok && !out.has("--port") && !out.has("--simulate")) {
        std::cerr << "tavrin-cli: give the port with --port NAME (or --simulate)\n";
        ok = false;
    }
    if (ok && out.has("--port") && !IniFile::storable("x", "x", *out.value("--port"))) {
        std::cerr << "tavrin-cli: a port name cannot hold a line break\n";
        ok = false;
    }
    if (ok && out.has("--address")) {
        // The panel at this address answers; a database that has an address
        // of its own is written only to that one.
        if (!family->traits.showsPanelAddress) {
            std::cerr << "tavrin-cli: --address: the panels of this family have no address\n";
            ok = false;
        } else if (!panelAddressOption(out)) {
            std::cerr << "tavrin-cli: --address takes a panel address 1..255\n";
            ok = false;
        }
    }
    if (ok && out.has("--baud")) {
        const std::string b = *out.value("--baud");
        ok = !b.empty() && b.find_first_not_of("0123456789") == std::string::npos && b.size() < 10;
    }
    if (!ok) {
        std::cerr << "usage: tavrin-cli " << usage << "\n";
        return nullptr;
    }
    return family;
}

DeviceSession::DeviceSession(const FamilyDescriptor& family, const Args& args, bool assumeYes)
    : prompter_(assumeYes) {
    const auto folder = std::filesystem::current_path();
    ctx_ = makeAppContext(folder);
    ctx_.prompter = &prompter_;

    IniFile ini;
    ini.load(folder / kSettingsFileName);
    const std::string section = family.traits.sectionName;
    const bool simulate = args.has("--simulate");
    ini.set(section, "COM", args.value("--port").value_or(simulate ? "COM1" : ""));
    if (const auto baud = args.value("--baud")) ini.set(section, "Скорость", *baud);
    ini.set(section, "Лог", args.has("--log") ? kYes : kNo);
    ini.set(section, "Имитация", simulate ? kYes : kNo);
    ready_ = settings_.create(ini);
    ctx_.settingsPath = settings_.path();
    if (simulate) ctx_.ports = &idlePorts_;

    db_ = CreateDatabase(family.traits.family, 0, ctx_);
    if (const auto address = panelAddressOption(args)) db_->ReadPanelAt(*address);
    gCancelToken.store(&db_->exchangeActive);
    previous_ = std::signal(SIGINT, onInterrupt);
}

DeviceSession::~DeviceSession() {
    std::signal(SIGINT, previous_ == SIG_ERR ? SIG_DFL : previous_);
    gCancelToken.store(nullptr);
    db_.reset();
}

ConsoleOperations* DeviceSession::console() {
    return db_->traits().commands.consoleCommands ? consoleOperations(*db_) : nullptr;
}

int DeviceSession::finish(int code) {
    progress_.clear();
    std::cout << db_->DescribeResult(code) << "\n";
    return code;
}

int DeviceSession::notOnThisPanel(const std::string& title) {
    std::cerr << "tavrin-cli: " << title << ": " << kNotOnThisPanel << "\n";
    return finish(kResultNotImplemented);
}

int CliFlowHost::run(const std::function<int(Progress&)>& operation) {
    const int code = operation(progress_);
    progress_.clear();
    return code;
}

int CliFlowHost::checkBeforeWrite(DBase& db) {
    return db.CheckDatabase(&remarks, &devices, &functions);
}

void CliFlowHost::backupTaken(const BackupResult& saved) {
    std::cout << "backup: " << pathToUtf8(saved.path) << "\n";
    std::cout << "changed items: " << saved.changedItems << "\n";
}

void CliFlowHost::afterWrite(DBase& db) {
    if (closeAfterWrite_) db.ClosePort();
}

int reportWrite(DeviceSession& s, const CliFlowHost& host, const WriteOutcome& out) {
    if (!out.logWarning.empty()) std::cerr << "tavrin-cli: warning: " << out.logWarning << "\n";
    const bool console = s.console() != nullptr;
    const char* whose = console ? "console's" : "panel's";
    switch (out.stage) {
        case WriteStage::Refused:
            if (out.code != 2) return s.finish(out.code);
            printReportRows(host.remarks, std::cout);
            if (!console) {
                std::cout << "--\n";
                printReportRows(host.devices, std::cout);
                std::cout << "--\n";
                printReportRows(host.functions, std::cout);
            }
            std::cout << out.text << "\n";
            return out.code;
        case WriteStage::IncompleteDeclined:
            std::cerr << "tavrin-cli: the database is incomplete; --force writes it anyway\n";
            return s.finish(out.code);
        case WriteStage::Backup:
            std::cerr << "tavrin-cli: the " << whose
                      << " database was not backed up; nothing written\n";
            return s.finish(out.code);
        case WriteStage::Declined:
        case WriteStage::Write:
            return s.finish(out.code);
        case WriteStage::Verify:
            break;
    }
    if (out.code == kResultOk) {
        std::cout << out.text << "\n";
        return kResultOk;
    }
    if (out.code == kResultWriteNotConfirmed) {
        for (const DiffEntry& e : out.verify.differences)
            std::cout << formatDiffEntry(e) << "\n";
        if (out.backup)
            std::cerr << "tavrin-cli: the " << whose
                      << " database before the write: " << pathToUtf8(out.backup->path) << "\n";
    } else {
        // What the read-back could not reach (an LCP the console lost).
        std::cout << out.verify.detail << (out.verify.detail.empty() ? "" : "\n");
        std::cerr << "tavrin-cli: written, but the read-back for the check failed: "
                  << kReadBackFailedText << "\n";
    }
    return s.finish(out.code);
}

}  // namespace tavrin::cli
