// tavrin-cli's "Версан С5" console commands as subprocesses against the
// console of tavrin-panelsim: stdout, the result line and the exit code.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "base/file_io.h"
#include "base/text.h"
#include "link/result_codes.h"
#include "s5_ops_fixture.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status = -1;
    std::string out;  // stdout only
};

CliRun runCli(const fs::path& dir, const std::string& args) {
    CliRun r;
    const std::string command =
        "cd '" + dir.string() + "' && '" TAVRIN_CLI_PATH "' " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

std::string lastLine(const std::string& out) {
    std::string s = out;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    const auto nl = s.rfind('\n');
    return nl == std::string::npos ? s : s.substr(nl + 1);
}

constexpr const char* kDone = "Команда выполнена";

}  // namespace

TEST(S5CliOps, DatabaseCompareJournalArchiveAndDust) {
    test::TempDir dir;
    test::SimProcess sim({"--family", "s5", "--lcps", "2", "--records", "4", "--idle", "5",
                          "--repeat", "200", "--journal", "9", "--archives", "2"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";

    CliRun r = runCli(dir.path(), "read-db --family s5 -o db" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "firmware: 12\nlcps: 2\nfolder: db\n" + std::string(kDone) + "\n");
    ASSERT_TRUE(fs::exists(dir / "db" / "DBAU.002"));

    r = runCli(dir.path(), "compare db" + port);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("LCP 2 / Объекты\t\t"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Отличается"), std::string::npos) << r.out;
    EXPECT_EQ(lastLine(r.out), kDone);

    r = runCli(dir.path(), "write-db db --family s5 --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    r = runCli(dir.path(), "write-db db --family s5 --lcp 2 --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    // Without --yes the question is answered No: nothing is written.
    r = runCli(dir.path(), "write-db db --family s5" + port);
    EXPECT_EQ(r.status, 18);

    // -o writes there only: a journal of the program folder stays as it was.
    ASSERT_TRUE(writeFileAtomic(dir / "Journal.vsj", Bytes{1, 2, 3}));
    r = runCli(dir.path(), "read-journal --family s5 --db db -o j.vsj" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("records: 9\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("file: j.vsj\n"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "j.vsj"));
    Bytes old;
    ASSERT_TRUE(readWholeFile(dir / "Journal.vsj", old));
    EXPECT_EQ(old, (Bytes{1, 2, 3}));
    r = runCli(dir.path(),
               "show-journal j.vsj --from '01/03/26 00:00:00' --to '31/03/26 23:59:59'");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("03/03/26 ", 0), 0u) << r.out;  // the one event of March

    r = runCli(dir.path(), "read-archive-list" + port);
    EXPECT_EQ(r.out, "ARC00001.DAT\nARC00002.DAT\n" + std::string(kDone) + "\n");
    r = runCli(dir.path(), "read-archive ARC00002.DAT --db db" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "ARC00002.vsj"));

    r = runCli(dir.path(), "read-dust --family s5 --db db" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("file: Zap.conf"), std::string::npos);
    r = runCli(dir.path(), "show-dust Zap.conf");
    EXPECT_NE(r.out.find("LCP 2"), std::string::npos) << r.out;
}

// With the family's backup switched on, a write first saves the console's
// database as a folder in backups/ (file for file what the console held);
// that folder written back gives the console its old database again.
TEST(S5CliOps, BackupFolderRestoresTheConsole) {
    test::TempDir dir;
    std::ofstream(dir / "Tavrin.ini", std::ios::binary)
        << utf8ToCp1251("[Версан_С5]\r\nКопия_перед_записью=да\r\n");
    test::SimProcess other(
        {"--family", "s5", "--lcps", "1", "--records", "1", "--idle", "5", "--repeat", "200"});
    test::SimProcess sim(
        {"--family", "s5", "--lcps", "2", "--records", "3", "--idle", "5", "--repeat", "200"});
    ASSERT_TRUE(other.started() && sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    CliRun r = runCli(dir.path(), "read-db --family s5 -o new --port '" + other.path() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    r = runCli(dir.path(), "read-db --family s5 -o before" + port);
    ASSERT_EQ(r.status, 0) << r.out;

    r = runCli(dir.path(), "write-db new --family s5 --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("backup: "), std::string::npos) << r.out;
    std::vector<fs::path> backups;
    for (const auto& e : fs::directory_iterator(dir / "backups"))
        backups.push_back(e.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_TRUE(fs::is_directory(backups[0]));
    EXPECT_EQ(backups[0].filename().string().rfind("Версан_С5_0_", 0), 0u) << backups[0];
    EXPECT_EQ(test::folderFiles(backups[0]), test::folderFiles(dir / "before"));

    r = runCli(dir.path(),
               "write-db '" + backups[0].string() + "' --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    r = runCli(dir.path(), "read-db --family s5 -o after" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::folderFiles(dir / "after"), test::folderFiles(dir / "before"));
}

// A console that polls as the real one does, every 2.2 s when nothing is
// asked: the write's checksum verify, on a link opened afresh after the
// write, waits for the console's poll and confirms the write; --no-verify
// writes without it. A database whose LCP 1 has keys but no devices is
// refused before anything is sent (the console would take its empty device
// table for the end of its LCPs and drop LCP 2).
TEST(S5CliOps, WriteDbOnAConsoleThatPollsSlowly) {
    test::TempDir dir;
    test::SimProcess sim(
        {"--family", "s5", "--lcps", "2", "--records", "1", "--idle", "2200", "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    CliRun r = runCli(dir.path(), "read-db --family s5 -o db" + port);
    ASSERT_EQ(r.status, 0) << r.out;

    r = runCli(dir.path(), "write-db db --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lastLine(r.out), "Команда выполнена. Запись проверена.");
    r = runCli(dir.path(), "write-db db --family s5 --yes --no-backup --no-verify" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(lastLine(r.out), kDone);

    {
        AppContext ctx = makeAppContext(dir.path());
        test::RecordingPrompter prompter;
        ctx.prompter = &prompter;
        DBS5 db(0, ctx);
        ASSERT_TRUE(db.LoadFromDisk((dir / "db").string()));
        db.RemoveElement(s5::deviceItem(1, 0));
        ASSERT_TRUE(db.SaveToDisk((dir / "hollow").string()));
    }
    r = runCli(dir.path(), "write-db hollow --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find("LCP 1\tВ LCP нет АУ"), std::string::npos) << r.out;
}

TEST(S5CliOps, SdCardClockEventsAndUsage) {
    test::TempDir dir;
    test::TempDir sd;
    test::SimProcess sim({"--family", "s5", "--idle", "5", "--repeat", "200", "--sd-dir",
                          sd.path().string(), "--ops-log", (dir.path() / "ops.log").string()});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    std::ofstream(dir.path() / "soft.bin", std::ios::binary) << std::string(200, 'x');

    CliRun r = runCli(dir.path(), "write-sd soft.bin --name SOFT.BIN --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(fs::file_size(sd.path() / "SOFT.BIN"), 200u);
    r = runCli(dir.path(), "update-firmware SOFT.BIN --target 1 --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    r = runCli(dir.path(), "set-time --family s5" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    // Clearing changes the console: without --yes the question is answered No.
    r = runCli(dir.path(), "clear-events faults" + port);
    EXPECT_EQ(r.status, kResultCancelled) << r.out;
    r = runCli(dir.path(), "clear-events faults --yes" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out,
              "Пульт: актуальные сообщения очищены (Неисправности)\n" + std::string(kDone) + "\n");
    std::ifstream log(dir.path() / "ops.log");
    std::string all((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(all.find("sd SOFT.BIN 200\nreplace SOFT.BIN 1\nclock "), std::string::npos) << all;
    EXPECT_NE(all.find("clear 8\n"), std::string::npos) << all;

    // Refused before the console is asked.
    EXPECT_EQ(runCli(dir.path(), "clear-events some" + port).status, 1);
    EXPECT_EQ(runCli(dir.path(), "compare" + port).status, 2);
    EXPECT_EQ(runCli(dir.path(), "compare db --family k2" + port).status, kResultNotImplemented);
    EXPECT_EQ(runCli(dir.path(), "read-archive ../x.dat" + port).status, 10);
    EXPECT_EQ(runCli(dir.path(), "read-db --family s5 --keys -o x" + port).status, 1);
}

// A console database written byte by byte from the record layout, not by
// our classes: one "ВЕРС-ДИП" in LCP 1 named "AB". The comparison exits as
// diff does: 0 equal, 1 different (a rename by two swapped letters, which
// no sum sees), 2 not compared; a record of the console that fails its own
// checksum is a failure of the exchange (17), not a difference.
TEST(S5CliOps, CompareExitsLikeDiffAgainstAConsoleWrittenByHand) {
    test::TempDir dir;
    const auto device = [](char first, char second, std::uint8_t checksumLow) {
        std::string r(63, '\0');
        r[1] = 0x11;                     // type 17
        r[2] = 0x08;                     // class: a detector
        r[3] = static_cast<char>(0x81);  // flags
        r[41] = first;                   // name, blank-padded to 20 bytes
        r[42] = second;
        for (int i = 43; i <= 60; ++i)
            r[static_cast<std::size_t>(i)] = ' ';
        // 0x11 + 0x08 + 0x81 + 0x41 + 0x42 + 18 * 0x20 = 0x035D; its two's complement.
        r[61] = static_cast<char>(checksumLow);
        r[62] = static_cast<char>(0xFC);
        return r;
    };
    const auto folder = [&](const std::string& name, const std::string& au) {
        fs::create_directories(dir.path() / name);
        std::ofstream(dir.path() / name / "DBAU.001", std::ios::binary) << au;
        std::ofstream(dir.path() / name / "Keys.conf", std::ios::binary);
        std::ofstream(dir.path() / name / "Soob.conf", std::ios::binary) << std::string(64, '\0');
    };
    folder("console", device('A', 'B', 0xA3));
    folder("db", device('A', 'B', 0xA3));
    folder("swapped", device('B', 'A', 0xA3));
    folder("broken", device('A', 'B', 0xA4));
    {
        test::SimProcess sim({"--family", "s5", "--db", (dir.path() / "console").string(), "--idle",
                              "5", "--repeat", "200"});
        ASSERT_TRUE(sim.started());
        const std::string port = " --port '" + sim.path() + "'";
        CliRun r = runCli(dir.path(), "compare db" + port);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("LCP 1 / АУ\t\t035D\t035D\tСовпадает\n"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Базы совпадают\n"), std::string::npos) << r.out;
        r = runCli(dir.path(), "compare swapped" + port);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("LCP 1 / АУ\tАУ 1\t035D\t035D\tОтличается\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(runCli(dir.path(), "compare" + port).status, 2);
    }
    test::SimProcess sim({"--family", "s5", "--db", (dir.path() / "broken").string(), "--idle", "5",
                          "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const CliRun r = runCli(dir.path(), "compare db --port '" + sim.path() + "'");
    EXPECT_EQ(r.status, kResultRecordChecksum) << r.out;
    EXPECT_EQ(r.out.find("Отличается"), std::string::npos) << r.out;
}
