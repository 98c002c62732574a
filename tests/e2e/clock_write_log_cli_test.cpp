// tavrin-cli's clock and history commands and the write log, as subprocesses
// against tavrin-panelsim: the clock's difference and question, the line a
// write leaves for a panel and for the console, and a log that cannot be
// written.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands.h"
#include "app/shell.h"
#include "app/write_log.h"
#include "base/file_io.h"
#include "families/k2/dbk2.h"
#include "k2_link_fixture.h"
#include "link/result_codes.h"
#include "registry/family_registry.h"
#include "settings/ini_file.h"
#include "support/recording_prompter.h"
#include "support/sim_process.h"
#include "support/strict_prompter.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    int status = -1;
    std::string out;  // stdout and stderr together
};

CliRun runCli(const fs::path& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir.string() + "' && { '" TAVRIN_CLI_PATH "' " + args + " ; } 2>&1";
    CliRun r;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (const std::size_t n = fread(buf, 1, sizeof buf, p))
        r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::vector<std::string> logLines(const fs::path& dir) {
    std::ifstream in(dir / "Tavrin_writes.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The fields of a log line after its time.
std::string withoutTime(const std::string& line) {
    const auto tab = line.find('\t');
    return tab == std::string::npos ? line : line.substr(tab + 1);
}

std::string crcOf(const fs::path& file) {
    Bytes bytes;
    EXPECT_TRUE(readWholeFile(file, bytes));
    char text[32];
    std::snprintf(text, sizeof text, "CRC32:%08X", static_cast<unsigned>(crc32(bytes)));
    return text;
}

bool has(const std::string& out, const std::string& text) {
    return out.find(text) != std::string::npos;
}

TEST(ClockCli, DifferenceQuestionAndSetting) {
    TempDir dir;
    // Off by 400 s: the difference and the question; without --yes the clock
    // stays as it is and nothing is logged.
    SimProcess sim({"--family", "r7", "--clock-offset", "-400"});
    ASSERT_TRUE(sim.started());
    CliRun r = runCli(dir.path(), "clock --family r7 --port " + sim.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "Часы прибора: -6 мин 4") || has(r.out, "Часы прибора: -6 мин 3"))
        << r.out;
    EXPECT_TRUE(has(r.out, "Установить время: Часы прибора: ")) << r.out;
    EXPECT_TRUE(has(r.out, "Установить время?")) << r.out;
    EXPECT_FALSE(has(r.out, "set: ")) << r.out;
    EXPECT_TRUE(logLines(dir.path()).empty());

    // Yes sets it through the set-time operation, which is logged; read
    // again, the clock is within a second or two of the computer's.
    r = runCli(dir.path(), "clock --family r7 --yes --port " + sim.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "set: ")) << r.out;
    const auto lines = logLines(dir.path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(withoutTime(lines[0]), "Ордис Р7\tвремя\t" + sim.path() + "\t1\t-\t-\t0\tнет");
    r = runCli(dir.path(), "clock --family r7 --port " + sim.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(has(r.out, "Установить время?")) << r.out;
    EXPECT_TRUE(has(r.out, "difference: 0\n") || has(r.out, "difference: +1\n") ||
                has(r.out, "difference: -1\n"))
        << r.out;

    // 30 s off is within the default tolerance, not within a setting of 10 s.
    SimProcess near({"--family", "r7", "--clock-offset", "30"});
    r = runCli(dir.path(), "clock --family r7 --port " + near.path());
    EXPECT_FALSE(has(r.out, "Установить время?")) << r.out;
    EXPECT_TRUE(has(r.out, "от компьютера")) << r.out;
    IniFile ini;
    ini.set("Общее", "Допуск_часов_с", "10");
    ASSERT_TRUE(ini.save(dir / "Tavrin.ini"));
    r = runCli(dir.path(), "clock --family r7 --port " + near.path());
    EXPECT_TRUE(has(r.out, "Установить время?")) << r.out;

    // A family whose panels do not report their clock: said, exit 24.
    r = runCli(dir.path(), "clock --family k2 --port " + sim.path());
    EXPECT_EQ(r.status, kResultNotImplemented) << r.out;
    EXPECT_TRUE(has(r.out, "Часы прибора: прибор этого типа их не сообщает")) << r.out;
}

// The main window's side: a version read shows the clock's difference in the
// status bar and asks; Yes sets the clock, and the setting is logged.
class StatusHost : public ShellHost {
  public:
    std::optional<std::string> chooseOpenFile(const std::string&,
                                              const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseSaveFile(const std::string&, const std::vector<FileFilter>&,
                                              const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
    Progress& progress() override { return bar; }
    void setStatusText(const std::string& text) override { statuses.push_back(text); }
    int runDeviceOperation(const std::function<int(Progress&)>& op) override { return op(bar); }
    void waitWithCursor(unsigned) override {}
    void databaseChanged(int) override {}
    void menusChanged() override {}
    void activeTreeChanged(bool) override {}
    void twoBasesChanged(bool) override {}
    NullProgress bar;
    std::vector<std::string> statuses;
};

TEST(ClockShell, VersionReadShowsTheClockAndYesSetsIt) {
    TempDir dir;
    SimProcess sim({"--family", "r7", "--clock-offset", "400"});
    ASSERT_TRUE(sim.started());
    IniFile ini;
    ini.set("Общее", "Прибор", "1");
    ini.set("Ордис_Р7", "COM", sim.path());
    ini.set("Ордис_Р7", "Имитация", "нет");
    ASSERT_TRUE(ini.save(dir / "Tavrin.ini"));
    RecordingPrompter prompter;
    AppContext ctx = makeAppContext(dir.path());
    ctx.prompter = &prompter;
    StatusHost host;
    Shell shell(ctx, host,
                [](Family f, int role, const AppContext& c) { return CreateDatabase(f, role, c); });
    shell.loadSettings();
    shell.start();
    ASSERT_EQ(shell.family(), Family::R7);

    shell.execute(tavrin::kCmdReadVersion);  // the question is answered Yes
    std::string clock;
    for (const std::string& text : host.statuses)
        if (text.rfind("Версия ПО прибора: ", 0) == 0) clock = text;
    EXPECT_EQ(clock.rfind("Версия ПО прибора: 1.4. Часы прибора: +6 мин ", 0), 0u) << clock;
    ASSERT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(prompter.calls[0].title, "Установить время");
    EXPECT_EQ(prompter.calls[0].text, clock.substr(clock.find("Часы")) + ".\nУстановить время?");
    EXPECT_EQ(host.statuses.back().rfind("Время прибора установлено: ", 0), 0u)
        << host.statuses.back();
    ASSERT_EQ(logLines(dir.path()).size(), 1u);

    // Read again: within the tolerance, no question.
    shell.execute(tavrin::kCmdReadVersion);
    EXPECT_EQ(prompter.calls.size(), 1u);
    EXPECT_EQ(host.statuses.back().rfind("Версия ПО прибора: 1.4. Часы прибора: ", 0), 0u);
}

TEST(WriteLogCli, PanelWritesAreLoggedWithTheirResult) {
    TempDir dir;
    {
        StrictPrompter prompter;
        AppContext ctx = makeAppContext(dir.path());
        ctx.prompter = &prompter;
        DBK2 db(0, ctx);
        fillWritableDatabase(db, "1.04");
        ASSERT_TRUE(db.SaveToDisk(pathToUtf8(dir / "in.bta")));
    }
    const std::string crc = crcOf(dir / "in.bta");
    SimProcess sim({"--family", "k2"});
    ASSERT_TRUE(sim.started());
    CliRun r = runCli(dir.path(), "write-db in.bta --yes --no-backup --port " + sim.path());
    EXPECT_EQ(r.status, 0) << r.out;
    // A panel that stops answering during the write.
    SimProcess dead({"--family", "k2", "--fault", "silence@5"});
    r = runCli(dir.path(), "write-db in.bta --yes --no-backup --port " + dead.path());
    const int failed = r.status;
    EXPECT_NE(failed, 0) << r.out;
    // Declined: nothing was sent, nothing logged.
    r = runCli(dir.path(), "write-db in.bta --no-backup --port " + sim.path());
    EXPECT_EQ(r.status, kResultCancelled) << r.out;

    const auto lines = logLines(dir.path());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(withoutTime(lines[0]),
              "Талвир К2\tбаза\t" + sim.path() + "\t-\tin.bta\t" + crc + "\t0\tда");
    EXPECT_EQ(withoutTime(lines[1]), "Талвир К2\tбаза\t" + dead.path() + "\t-\tin.bta\t" + crc +
                                         "\t" + std::to_string(failed) + "\tнет");

    // history prints the lines; --last N the newest N, --header the columns first.
    r = runCli(dir.path(), "history");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, lines[0] + "\n" + lines[1] + "\n");
    r = runCli(dir.path(), "history --last 1 --header");
    EXPECT_EQ(r.out,
              "Время\tПрибор\tЧто\tПорт\tАдрес\tФайл\tКонтрольная сумма\tРезультат\tПроверено\n" +
                  lines[1] + "\n");
    EXPECT_EQ(runCli(dir.path(), "history --last x").status, 1);

    // A log that cannot be written (a folder in its place): the write still
    // succeeds, with a warning.
    fs::remove(dir / "Tavrin_writes.log");
    fs::create_directory(dir / "Tavrin_writes.log");
    r = runCli(dir.path(), "write-db in.bta --yes --no-backup --port " + sim.path());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "warning: Запись не внесена в журнал записей в прибор")) << r.out;
}

TEST(WriteLogCli, ConsoleWritesAreLoggedWithTheFolderChecksum) {
    TempDir dir;
    SimProcess sim(
        {"--family", "s5", "--lcps", "1", "--records", "2", "--idle", "5", "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    CliRun r = runCli(dir.path(), "read-db --family s5 -o db" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string crc = fileChecksum(dir / "db");
    ASSERT_EQ(crc.rfind("CRC32:", 0), 0u);
    r = runCli(dir.path(), "write-db db --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    // The console loses its link with LCP 1: the write fails with its code.
    SimProcess lost({"--family", "s5", "--lcps", "1", "--records", "2", "--idle", "5", "--repeat",
                     "200", "--no-link", "1"});
    r = runCli(dir.path(),
               "write-db db --family s5 --yes --no-backup --port '" + lost.path() + "'");
    const int failed = r.status;
    EXPECT_NE(failed, 0) << r.out;

    const auto lines = logLines(dir.path());
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(withoutTime(lines[0]),
              "Версан С5\tбаза\t" + sim.path() + "\t-\tdb\t" + crc + "\t0\tда");
    EXPECT_EQ(withoutTime(lines[1]), "Версан С5\tбаза\t" + lost.path() + "\t-\tdb\t" + crc + "\t" +
                                         std::to_string(failed) + "\tнет");
}

}  // namespace
}  // namespace tavrin::test
