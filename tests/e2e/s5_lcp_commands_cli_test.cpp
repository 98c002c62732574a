// tavrin-cli's commands to a "Версан С5" LCP and its devices ("lcp N ...",
// "device N M ...") as subprocesses against the console of tavrin-panelsim:
// what each prints, its exit code, and what the console was told (its
// operations log).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/result_codes.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

using namespace tavrin;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

CliRun runCli(const fs::path& dir, const std::string& args) {
    CliRun r;
    const fs::path errFile = dir / "stderr.txt";
    const std::string command = "cd '" + dir.string() + "' && '" TAVRIN_CLI_PATH "' " + args +
                                " 2>'" + errFile.string() + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kDone = "Команда выполнена\n";

// A console of two LCPs of three devices each (LCP 1: "Device 1000" a smoke
// detector, "Device 1001" an extinguishing control), answering briskly.
std::vector<std::string> simArgs(const fs::path& dir, std::vector<std::string> more = {}) {
    std::vector<std::string> a{
        "--family", "s5",       "--lcps", "2",         "--idle",
        "5",        "--repeat", "200",    "--ops-log", (dir / "ops.log").string()};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

}  // namespace

// One success of every command kind, and the questions of those that change
// the console (answered No without --yes: nothing is sent).
TEST(S5LcpCommandsCli, EveryCommandAgainstTheConsole) {
    test::TempDir dir;
    test::SimProcess sim(simArgs(dir.path()));
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    ASSERT_EQ(runCli(dir.path(), "read-db --family s5 -o db" + port).status, 0);
    const std::string db = " --db db";

    struct Case {
        std::string args;
        std::string out;  // the line before the result text
    };
    const Case cases[] = {
        {"lcp 1 version", "LCP 1: версия ПО 11"},
        {"lcp 2 autoconfig start --yes", "LCP 2: автоконфигурация запущена"},
        {"lcp 2 autoconfig stop", "LCP 2: автоконфигурация остановлена"},
        {"lcp 1 power-cycle --yes", "LCP 1: АЛ обесточена на 15 сек."},
        {"lcp 1 sleep --yes", "LCP 1: все АУ усыплены"},
        {"lcp 1 dust" + db, "LCP 1: запыленность датчиков считана (2)"},
        {"device 1 0 identify" + db, "LCP 1, АУ «Device 1000»: тип ДИП, зав. № 0001"},
        // Asleep since "sleep".
        {"device 1 0 status" + db, "LCP 1, АУ «Device 1000»: состояние 00 00 01"},
        {"device 1 0 arm --yes" + db, "LCP 1, АУ «Device 1000»: поставлено на охрану"},
        {"device 1 0 status" + db, "LCP 1, АУ «Device 1000»: состояние 02 07 01"},
        {"device 1 0 disarm --yes" + db, "LCP 1, АУ «Device 1000»: снято с охраны"},
        {"device 1 1 on --yes" + db, "LCP 1, АУ «Device 1001»: включено"},
        {"device 1 1 reset --yes" + db, "LCP 1, АУ «Device 1001»: сброшено в норму"},
        {"device 1 1 mute --yes" + db, "LCP 1, АУ «Device 1001»: не отвечает на запросы"},
        {"device 1 1 unmute" + db, "LCP 1, АУ «Device 1001»: отвечает на запросы"},
        {"clear-events all --yes", "Пульт: все актуальные сообщения очищены"},
    };
    for (const Case& c : cases) {
        const CliRun r = runCli(dir.path(), c.args + port);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, c.out + "\n" + kDone) << c.args;
    }
    EXPECT_EQ(fileText(dir.path() / "ops.log"),
              "autoconfig start 2\nautoconfig stop 2\npower-cycle 1\nsleep 1\n"
              "device 1 0 action 7\ndevice 1 0 action 8\ndevice 1 1 action 3\n"
              "device 1 1 action 254\ndevice 1 1 mute\ndevice 1 1 unmute\nclear 15\n");

    // Without --yes a changing command is answered No and nothing is sent.
    for (const char* args :
         {"lcp 1 autoconfig start", "lcp 1 power-cycle", "lcp 1 sleep", "device 1 0 arm --db db",
          "device 1 1 on --db db", "device 1 1 mute --db db"}) {
        const CliRun r = runCli(dir.path(), args + port);
        EXPECT_EQ(r.status, kResultCancelled) << args;
        EXPECT_EQ(r.out, "Отмена  Сеанс обмена закрыт.\n") << args;
    }
    EXPECT_NE(runCli(dir.path(), "lcp 1 autoconfig start" + port)
                  .err.find("Запуск автоконфигурации на LCP 1.\nБаза данных LCP будет удалена.\n"
                            "Подтвердите выполнение."),
              std::string::npos);
    EXPECT_EQ(fileText(dir.path() / "ops.log").find("autoconfig start 1"), std::string::npos);

    // Mistakes said before anything is sent.
    for (const char* args :
         {"lcp 0 version", "lcp 1 reboot", "lcp 1 autoconfig", "device 1 0 status",
          "device 1 0 explode --db db", "lcp 1 version -o x"}) {
        EXPECT_EQ(runCli(dir.path(), args + port).status, 1) << args;
    }
    EXPECT_EQ(runCli(dir.path(), "lcp 3 version --db db" + port).status, kResultBadCommand);
    EXPECT_EQ(runCli(dir.path(), "device 1 9 status --db db" + port).status, kResultBadCommand);
}

// The failures that matter: the console has no link with the LCP, its
// device does not answer (told to keep silent, the LCP autoconfiguring),
// and the console falls silent in the middle of the exchange.
TEST(S5LcpCommandsCli, Failures) {
    test::TempDir dir;
    {
        test::SimProcess sim(simArgs(dir.path()));
        ASSERT_TRUE(sim.started());
        ASSERT_EQ(
            runCli(dir.path(), "read-db --family s5 -o db --port '" + sim.path() + "'").status, 0);
    }
    struct Case {
        std::vector<std::string> sim;
        std::vector<std::string> before;  // commands run first, each to succeed
        std::string args;
        int code;
        std::string says;  // on stderr
    };
    const Case cases[] = {
        {{"--no-link", "2"}, {}, "lcp 2 version", kResultNoTargetLink, "нет связи с LCP 2"},
        {{"--no-link", "2"}, {}, "lcp 2 read-devices", kResultNoTargetLink, "нет связи с LCP 2"},
        {{"--no-link", "2"},
         {},
         "device 2 0 status --db db",
         kResultNoTargetLink,
         "LCP 2, АУ «Device 2000»: Нет связи с целевым устройством"},
        {{},
         {"device 1 0 mute --yes --db db"},
         "device 1 0 status --db db",
         kResultNoTargetLink,
         "Нет связи с целевым устройством"},
        {{},
         {"lcp 1 autoconfig start --yes"},
         "device 1 0 identify --db db",
         kResultNoTargetLink,
         "Нет связи с целевым устройством"},
        {{"--fault", "silence=6000@3"}, {}, "lcp 1 version", kResultNoLink, "LCP 1: "},
    };
    for (const Case& c : cases) {
        test::SimProcess sim(simArgs(dir.path(), c.sim));
        ASSERT_TRUE(sim.started());
        const std::string port = " --port '" + sim.path() + "'";
        for (const std::string& b : c.before)
            ASSERT_EQ(runCli(dir.path(), b + port).status, 0) << b;
        const CliRun r = runCli(dir.path(), c.args + port);
        EXPECT_EQ(r.status, c.code) << c.args << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
}

// "Считать БД АУ из LCP": the LCP holds a device the console's table lacks.
// The read lists what the LCP holds and leaves the folder as it was; with -o
// the database with those devices in the LCP's place is saved, and then the
// tree, the check before the write and the comparison after it agree.
TEST(S5LcpCommandsCli, ReadDevicesFromTheLcp) {
    test::TempDir dir;
    test::SimProcess sim(simArgs(dir.path(), {"--new-devices", "1"}));
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    ASSERT_EQ(runCli(dir.path(), "read-db --family s5 -o db" + port).status, 0);
    const std::string before = fileText(dir.path() / "db" / "DBAU.001");

    CliRun r = runCli(dir.path(), "lcp 1 read-devices --db db" + port);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "0\tDevice 1000\tДИП\t0001\n1\tDevice 1001\tУПТ\t0101\n2\tDevice 1002\tИПР\t0201\n"
              "3\tВЕРС-ДИП 3\tДИП\t01A0\nLCP 1: считано АУ: 4\n" +
                  kDone);
    EXPECT_EQ(fileText(dir.path() / "db" / "DBAU.001"), before);

    r = runCli(dir.path(), "lcp 1 read-devices --db db -o db2" + port);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("folder: db2\n"), std::string::npos);
    r = runCli(dir.path(), "tree db2");
    EXPECT_NE(r.out.find("  LCP 1\n    Device 1000\n    Device 1001\n    Device 1002\n    "
                         "ВЕРС-ДИП 3\n  LCP 2\n"),
              std::string::npos)
        << r.out;
    // The LCP's objects and keys went with its old devices; LCP 2 is as it was.
    EXPECT_FALSE(fs::exists(dir.path() / "db2" / "DBOBJ.001"));
    EXPECT_FALSE(fs::exists(dir.path() / "db2" / "DBKEY.001"));
    // LCP 2 keeps its devices (its object types follow them).
    EXPECT_EQ(fileText(dir.path() / "db2" / "DBAU.002"), fileText(dir.path() / "db" / "DBAU.002"));

    r = runCli(dir.path(), "write-db db2 --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    r = runCli(dir.path(), "compare db2" + port);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Базы совпадают"), std::string::npos) << r.out;
}
