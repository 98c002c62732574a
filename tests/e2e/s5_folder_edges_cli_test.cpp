// tavrin-cli with "Версан С5" folders that did not load completely or hold
// no database, against the console of tavrin-panelsim: nothing is written
// to the console or to a folder unasked, and nothing is called equal,
// writable or done when it is not.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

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
    std::string out;  // stdout and stderr
};

CliRun runCli(const fs::path& dir, const std::string& args) {
    CliRun r;
    const std::string command =
        "cd '" + dir.string() + "' && '" TAVRIN_CLI_PATH "' " + args + " 2>&1 </dev/null";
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

bool has(const CliRun& r, const std::string& text) {
    return r.out.find(text) != std::string::npos;
}

}  // namespace

// A folder whose LCP 2 cannot be read: the write needs --force (18 without
// it, the console untouched), check does not call it writable, diff does
// not compare it and convert does not copy it as if it were whole.
TEST(S5FolderEdges, APartlyReadFolderIsWrittenOnlyWithForce) {
    test::TempDir dir;
    test::SimProcess sim(
        {"--family", "s5", "--lcps", "2", "--records", "3", "--idle", "5", "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    CliRun r = runCli(dir.path(), "read-db --family s5 -o before" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    fs::copy(dir / "before", dir / "partial");
    ASSERT_TRUE(fs::exists(dir / "partial" / "DBAU.002"));
    fs::remove(dir / "partial" / "DBAU.002");
    fs::create_directory(dir / "partial" / "DBAU.002");  // cannot be read as a file

    r = runCli(dir.path(), "write-db partial --family s5 --yes --no-backup" + port);
    EXPECT_EQ(r.status, kResultCancelled) << r.out;
    EXPECT_TRUE(has(r, "DBAU.002: Это не обычный файл")) << r.out;
    EXPECT_TRUE(has(r, "--force")) << r.out;
    r = runCli(dir.path(), "read-db --family s5 -o after" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::folderFiles(dir / "after"), test::folderFiles(dir / "before"));

    EXPECT_EQ(runCli(dir.path(), "check partial").status, 1);
    r = runCli(dir.path(), "diff partial before");
    EXPECT_EQ(r.status, 2) << r.out;
    r = runCli(dir.path(), "convert partial copy");
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(dir / "copy"));

    r = runCli(dir.path(), "write-db partial --family s5 --yes --force --no-backup" + port);
    EXPECT_EQ(r.status, 0) << r.out;
}

// A folder without a single database file is refused by every command,
// before the console is asked.
TEST(S5FolderEdges, AFolderWithoutADatabaseIsRefusedEverywhere) {
    test::TempDir dir;
    test::SimProcess sim(
        {"--family", "s5", "--lcps", "1", "--records", "2", "--idle", "5", "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "d.bor");
    CliRun r = runCli(dir.path(), "read-db --family s5 -o before" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string& command : std::vector<std::string>{
             "info empty", "info d.bor", "check empty", "convert empty out", "diff empty before",
             "tree empty", "write-db empty --family s5 --yes --force --no-backup" + port}) {
        r = runCli(dir.path(), command);
        EXPECT_NE(r.status, 0) << command << "\n" << r.out;
        EXPECT_TRUE(has(r, "В папке нет базы")) << command << "\n" << r.out;
    }
    r = runCli(dir.path(), "read-db --family s5 -o after" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(test::folderFiles(dir / "after"), test::folderFiles(dir / "before"));
}

// The console does not send its message texts: reading its database into a
// folder keeps the folder's messages. An output that cannot be saved is
// refused before the read; a name the SD card cannot take is a usage error;
// a backups folder that is a file is named as the fault.
TEST(S5FolderEdges, OutputsAndNamesAreCheckedFirst) {
    test::TempDir dir;
    test::SimProcess sim(
        {"--family", "s5", "--lcps", "1", "--records", "2", "--idle", "5", "--repeat", "200"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --port '" + sim.path() + "'";
    CliRun r = runCli(dir.path(), "read-db --family s5 -o db" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string soob = std::string("\x05\0\0\0Test", 9) + std::string(15 * 4, '\0');
    std::ofstream(dir / "db" / "Soob.conf", std::ios::binary) << soob;
    r = runCli(dir.path(), "read-db --family s5 -o db" + port);
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(dir / "db" / "Soob.conf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), soob);

    std::ofstream(dir / "plain") << "x";
    r = runCli(dir.path(), "read-db --family s5 -o plain" + port);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(has(r, "not a folder")) << r.out;
    EXPECT_FALSE(has(r, "firmware:")) << r.out;  // refused before the read

    std::ofstream(dir / "soft.bin") << "x";
    r = runCli(dir.path(), "write-sd soft.bin --name 'a/b' --yes" + port);
    EXPECT_EQ(r.status, 1) << r.out;

    std::ofstream(dir / "Tavrin.ini", std::ios::binary)
        << utf8ToCp1251("[Версан_С5]\r\nКопия_перед_записью=да\r\n");
    std::ofstream(dir / "backups") << "x";
    r = runCli(dir.path(), "write-db db --family s5 --yes" + port);
    EXPECT_EQ(r.status, kResultSourceFileError) << r.out;
    EXPECT_TRUE(has(r, "не папка (это файл)")) << r.out;
}
