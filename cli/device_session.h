// What every cli command that talks to a panel shares: the family (from
// --family through the family registry, else the registry's default one),
// the port options, the private settings copy, the prompter, the progress
// bar, Ctrl-C, and the result text as the last stdout line.
//
// The port settings come from the command line: the session copies the
// Tavrin.ini of the current folder (when there is one) to a private settings
// file, puts --port, --baud, --log and --simulate into the family's section
// there and hands that file to the database, so the user's Tavrin.ini is
// never changed while the operation still sees the other settings of the
// folder. The exchange log ("Tavrin_MM_DD_YY.log") and the files read from
// the panel go to the current folder, as the configurator writes them into
// its own.
//
// Ctrl-C stops the running operation as the cancel window's button does
// (code 21). One session at a time: it owns the process's SIGINT handler
// while it lives.
#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/device_flow.h"
#include "args.h"
#include "cli_prompter.h"
#include "commands.h"
#include "link/console_operations.h"
#include "link/dbase.h"
#include "link/idle_port.h"
#include "private_settings.h"
#include "registry/family_registry.h"
#include "report/report_list.h"

namespace tavrin::cli {

inline constexpr int kUsageError = 1;

// The progress bar on a terminal: one line on stderr, redrawn in place;
// nothing when stderr is not a terminal.
class TerminalProgress : public Progress {
  public:
    TerminalProgress();
    ~TerminalProgress() override { clear(); }

    void setRange(int low, int high) override;
    void setPosition(int p) override;
    int position() const override { return pos_; }
    void setVisible(bool visible) override;
    // Wipes the bar so that the next line starts clean.
    void clear();

  private:
    static constexpr int kWidth = 40;
    void draw();

    bool enabled_;
    bool visible_ = false;
    bool drawn_ = false;
    int low_ = 0, high_ = 0, pos_ = 0;
};

// The family a command takes without --family: the registry's default one;
// for a console's own commands the first family that has them.
const FamilyDescriptor& defaultFamily(bool consoleCommand);

// The family a device command's arguments name with --family, the registry's
// default family without it, nullptr for a name the registry does not know.
// Looks only at "--family NAME", so a command can choose its way before it
// parses the rest.
const FamilyDescriptor* deviceFamilyOf(const Argv& argv);

// The port options every device command takes, for its usage line:
// "--port NAME | --simulate [--baud N] [--log] [--address N] [--family k2|r7|s5]".
// --address N (1..255, for the families whose panels have an address) sends
// every frame to the panel at N, whatever address the database holds.
std::string portUsage();
// The value of --address, or none when it is missing or not 1..255.
std::optional<int> panelAddressOption(const Args& args);

// Parses a device command's arguments: `valued` beside the port options,
// exactly `positional` plain arguments, a port, a known family (`fallback`
// without --family). The family, or nullptr after printing
// "usage: tavrin-cli " + usage.
const FamilyDescriptor* parseDeviceArgs(const Argv& argv, const std::set<std::string>& valued,
                                        std::size_t positional, const std::string& usage, Args& out,
                                        const FamilyDescriptor& fallback = defaultFamily(false));

// One device command's world: the settings, the prompter, the progress and
// the database of the family.
class DeviceSession {
  public:
    DeviceSession(const FamilyDescriptor& family, const Args& args, bool assumeYes);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // False when the private settings copy could not be written (said on
    // stderr): the command must not go on.
    bool ready() const { return ready_; }
    DBase& db() { return *db_; }
    // The console operations of a family that has them, else nullptr.
    ConsoleOperations* console();
    TerminalProgress& progress() { return progress_; }
    CliPrompter& prompter() { return prompter_; }
    const AppContext& context() const { return ctx_; }

    // Prints the result text as the last line and returns the code.
    int finish(int code);
    // A command the family's panel does not have: says so on stderr under
    // `title`, prints the result text of an operation that is not there
    // ("Операция не реализована для этого прибора") and returns its code.
    int notOnThisPanel(const std::string& title);

  private:
    CliPrompter prompter_;
    TerminalProgress progress_;
    IdlePortFactory idlePorts_;
    AppContext ctx_;
    PrivateSettings settings_;
    bool ready_ = false;
    std::unique_ptr<DBase> db_;
    void (*previous_)(int) = SIG_DFL;
};

// The device-command flows of core on the command's thread: the check's
// lists kept for printing when it refuses the database, the backup's file and
// count printed before the question.
class CliFlowHost : public DeviceFlowHost {
  public:
    // `closeAfterWrite` closes the port between the write and the read-back.
    CliFlowHost(TerminalProgress& progress, bool closeAfterWrite)
        : progress_(progress), closeAfterWrite_(closeAfterWrite) {}
    int run(const std::function<int(Progress&)>& operation) override;
    int checkBeforeWrite(DBase& db) override;
    void backupTaken(const BackupResult& saved) override;
    void afterWrite(DBase& db) override;

    ReportList remarks, devices, functions;

  private:
    TerminalProgress& progress_;
    bool closeAfterWrite_;
};

// Prints how a write went and returns the exit code: a database the check
// refused prints its lists (a console: the remarks; a panel: remarks, --,
// devices, --, functions) and the check's text; a verified write its text; a
// read-back that differs the differing items; otherwise the result text.
int reportWrite(DeviceSession& s, const CliFlowHost& host, const WriteOutcome& out);

// The write log of the current folder (beside its Tavrin.ini).
std::filesystem::path cliWriteLog();
// Appends a write of `db` (firmware, the clock) to the write log; a log that
// cannot be written is a warning on stderr (returned), never a failure.
std::string logPanelWrite(DBase& db, const std::string& kind, const std::string& file, int code);

}  // namespace tavrin::cli
