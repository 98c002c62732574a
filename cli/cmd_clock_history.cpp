// The panel's clock against this computer's (clock) and the write log
// (history). The write log lives beside the settings file of the current
// folder, where the configurator started in that folder keeps it too.
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "app/panel_clock.h"
#include "app/write_log.h"
#include "args.h"
#include "base/file_io.h"
#include "commands.h"
#include "device_session.h"
#include "link/result_codes.h"
#include "settings/settings.h"

namespace tavrin::cli {

namespace {

std::filesystem::path folderSettings() {
    return std::filesystem::current_path() / kSettingsFileName;
}

std::string timeText(const LocalTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

std::string logPanelWrite(DBase& db, const std::string& kind, const std::string& file, int code) {
    const std::string warning = appendWriteLog(
        writeLogPath(folderSettings()), makeWriteLogEntry(db, kind, file, false, code, false));
    if (!warning.empty()) std::cerr << "tavrin-cli: warning: " << warning << "\n";
    return warning;
}

std::filesystem::path cliWriteLog() {
    return writeLogPath(folderSettings());
}

int runClockCommand(const Argv& argv) {
    Args args({}, {});
    const FamilyDescriptor* family =
        parseDeviceArgs(argv, {}, 0, "clock [--yes] " + portUsage(), args, defaultFamily(false));
    if (!family) return kUsageError;
    DeviceSession s(*family, args, args.has("--yes"));
    if (!s.ready()) return kUsageError;
    DBase& db = s.db();
    if (!db.traits().commands.readTime) {
        // Nothing is guessed: this family's protocol has no clock read.
        std::cerr << "tavrin-cli: clock: the panels of \"" << db.traits().name
                  << "\" do not report their clock; set it with set-time\n";
        std::cout << clockNotReadable().text << "\n";
        return s.finish(kResultNotImplemented);
    }
    const ClockCheck check = checkPanelClock(db, clockToleranceSeconds(folderSettings()));
    if (check.code != kResultOk) return s.finish(check.code);
    std::cout << "panel: " << timeText(*check.panel) << "\n";
    std::cout << "computer: " << timeText(check.computer) << "\n";
    std::cout << "difference: "
              << (check.difference
                      ? (*check.difference > 0 ? "+" : "") + std::to_string(*check.difference)
                      : std::string("unknown"))
              << "\n";
    std::cout << check.text << "\n";
    if (!check.offerSetting) return s.finish(kResultOk);
    if (s.prompter().ask(setClockQuestion(check), kSetClockTitle, PromptIcon::Question,
                         PromptButtons::YesNo) != PromptAnswer::Yes) {
        std::cerr << "tavrin-cli: the clock was left as it is (--yes sets it)\n";
        return s.finish(kResultOk);
    }
    const int code = db.SetDeviceTime();
    logPanelWrite(db, kWriteKindClock, "", code);
    if (code == kResultOk) std::cout << "set: " << timeText(check.computer) << "\n";
    return s.finish(code);
}

int runHistoryCommand(const Argv& argv) {
    Args args(argv, {"--last"});
    std::optional<std::size_t> last;
    bool ok = args.error().empty() && args.positional().empty();
    if (ok && args.has("--last")) {
        const std::string v = *args.value("--last");
        ok = !v.empty() && v.size() < 7 && v.find_first_not_of("0123456789") == std::string::npos;
        if (ok) last = static_cast<std::size_t>(std::stoul(v));
    }
    if (!ok) {
        std::cerr << "usage: tavrin-cli history [--last N] [--header]\n";
        return kUsageError;
    }
    const std::filesystem::path log = cliWriteLog();
    const WriteLogContents contents = readWriteLog(log, last);
    if (!contents.error.empty()) {
        std::cerr << "tavrin-cli: " << pathToUtf8(log) << ": " << contents.error << "\n";
        return kUsageError;
    }
    if (contents.skipped)
        std::cerr << "tavrin-cli: " << contents.skipped << " line(s) of " << pathToUtf8(log)
                  << " are not write records and were skipped\n";
    if (args.has("--header")) {
        std::string header;
        for (const std::string& c : writeLogColumns())
            header += (header.empty() ? "" : "\t") + c;
        std::cout << header << "\n";
    }
    for (const WriteLogEntry& e : contents.entries)
        std::cout << formatWriteLogLine(e) << "\n";
    return 0;
}

}  // namespace tavrin::cli
