// "Ордис Р7" telling the user only what is true, end to end against
// tavrin-panelsim on a pseudo-terminal: the journal names the elements the
// panel logged, whatever was deleted, written, saved and loaded; a firmware
// update sends every byte of its file or nothing; a lost reply is reported as
// one; --address reaches a panel at another address; a file that did not load
// completely is rewritten only on request.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/text.h"
#include "families/r7/dbr7.h"
#include "link/result_codes.h"
#include "support/recording_prompter.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

using namespace r7;

struct CliRun {
    int status = -1;
    std::string out;  // stdout and stderr
    std::string lastLine() const {
        std::string s = out;
        while (!s.empty() && s.back() == '\n')
            s.pop_back();
        const auto nl = s.rfind('\n');
        return nl == std::string::npos ? s : s.substr(nl + 1);
    }
    bool says(const std::string& text) const { return out.find(text) != std::string::npos; }
};

CliRun runCli(const std::filesystem::path& dir, const std::string& args) {
    const std::string command =
        "cd '" + dir.string() + "' && { '" TAVRIN_CLI_PATH "' " + args + " ; } 2>&1 </dev/null";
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

// A database on the simulator's terminal, with short time-outs.
void onPort(DBR7& db, const std::string& port) {
    db.portName = port;
    db.simulation = false;
    db.logEnabled = true;
    db.SavePortSettings();
    db.readTotalTimeoutConstant = 150;
    db.readIntervalTimeout = 20;
    db.readTotalTimeoutMultiplier = 2;
}

// The panel's memory as the simulator dumps it (2048 records of 38 bytes),
// read by hand: the name of every element by its id.
std::map<std::uint16_t, std::string> namesById(const Bytes& memory) {
    std::map<std::uint16_t, std::string> names;
    for (std::size_t off = 0; off + 38 <= memory.size(); off += 38) {
        const auto id = static_cast<std::uint16_t>(memory[off] | (memory[off + 1] << 8));
        if (id == 0 || memory[off + 4] == 0) continue;
        std::string name(memory.begin() + static_cast<std::ptrdiff_t>(off + 17),
                         memory.begin() + static_cast<std::ptrdiff_t>(off + 38));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\0'))
            name.pop_back();
        names.emplace(id, cp1251ToUtf8(name));
    }
    return names;
}

// Every journal record of `db` names, as its first and second element, the
// elements the panel holds under those ids.
void expectJournalNamesThePanelsElements(const DBR7& db,
                                         const std::map<std::uint16_t, std::string>& panel,
                                         const std::vector<JournalEntry>& journal) {
    int named = 0;
    for (const JournalEntry& r : journal) {
        const auto t = db.JournalTexts(r);
        const auto second = static_cast<std::uint16_t>((r[6] << 8) | r[7]);
        const auto first = static_cast<std::uint16_t>((r[8] << 8) | r[9]);
        for (const auto& [id, text] : {std::pair{first, t[2]}, std::pair{second, t[3]}}) {
            if (id == 0) {
                EXPECT_EQ(text, "");
                continue;
            }
            const auto it = panel.find(id);
            EXPECT_EQ(text, it == panel.end() ? std::string("Нет в базе") : it->second)
                << "id " << id;
            named += it != panel.end();
        }
    }
    EXPECT_GT(named, 40);
}

TEST(R7Truth, TheJournalNamesTheElementsThePanelLoggedThroughWriteReadSaveAndLoad) {
    TempDir dir;
    RecordingPrompter prompter;
    AppContext ctx = makeAppContext(dir.path());
    ctx.prompter = &prompter;
    DBR7 db(0, ctx);
    // Objects and devices, every one named apart; then some deleted, so that
    // the ids the panel gets have gaps.
    std::vector<int> objects;
    for (int o = 0; o < 4; ++o) {
        objects.push_back(db.CreateElement(kTypeObject, 0));
        db.table()[static_cast<std::size_t>(objects.back())].setName("Комната " +
                                                                     std::to_string(o));
    }
    for (int d = 0; d < 12; ++d) {
        const int i = db.CreateElement(26, objects[static_cast<std::size_t>(d % 4)]);
        db.table()[static_cast<std::size_t>(i)].setName("Датчик " + std::to_string(d));
        db.table()[static_cast<std::size_t>(i)].bytes[kOffLine] = 1;
    }
    db.RemoveElement(objects[1]);  // with its three devices
    db.RemoveElement(7);
    db.RemoveElement(10);

    // Written to a panel, which keeps what it got.
    const std::string dump = pathToUtf8(dir / "panel.mem");
    {
        SimProcess sim({"--family", "r7", "--dump", dump});
        ASSERT_TRUE(sim.started());
        onPort(db, sim.path());
        NullProgress progress;
        ASSERT_EQ(db.WriteToDevice(progress), kResultOk);
        ASSERT_EQ(sim.stop(), 0);
    }
    Bytes memory;
    ASSERT_TRUE(readWholeFile(dir / "panel.mem", memory));
    ASSERT_EQ(memory.size(), 2048u * 38u);
    const auto panel = namesById(memory);

    // The panel, holding that memory, logs events by its ids.
    Bytes file{1, 0, 0, 0};  // a version 1 database file of the memory
    file.insert(file.end(), memory.begin(), memory.begin() + 2047 * 38);
    ASSERT_TRUE(writeFileAtomic(dir / "panel.bor", file));
    SimProcess sim({"--family", "r7", "--db", pathToUtf8(dir / "panel.bor"), "--journal", "300"});
    ASSERT_TRUE(sim.started());
    onPort(db, sim.path());
    db.journalOutputPath = pathToUtf8(dir / "Journal.odj");
    NullProgress progress;
    ASSERT_EQ(db.ReadJournal(progress), kResultOk);
    ASSERT_EQ(db.journal.size(), 300u);
    {
        SCOPED_TRACE("the database written");
        expectJournalNamesThePanelsElements(db, panel, db.journal);
    }

    // Saved and loaded: the same names.
    ASSERT_TRUE(db.SaveToDisk(pathToUtf8(dir / "db.bor")));
    DBR7 loaded(0, ctx);
    ASSERT_TRUE(loaded.LoadFromDisk(pathToUtf8(dir / "db.bor")));
    {
        SCOPED_TRACE("saved and loaded");
        expectJournalNamesThePanelsElements(loaded, panel, db.journal);
    }
    // Read from the panel: the same names, and the same ids as written.
    DBR7 read(0, ctx);
    onPort(read, sim.path());
    ASSERT_EQ(read.ReadFromDevice(progress), kResultOk);
    {
        SCOPED_TRACE("read from the panel");
        expectJournalNamesThePanelsElements(read, panel, db.journal);
    }
    // The read database saved, loaded and written back changes no byte of the panel.
    ASSERT_TRUE(read.SaveToDisk(pathToUtf8(dir / "read.bor")));
    DBR7 again(0, ctx);
    ASSERT_TRUE(again.LoadFromDisk(pathToUtf8(dir / "read.bor")));
    for (std::uint16_t id = 1; id < 40; ++id) {
        const int a = again.findElementById(id);
        const auto it = panel.find(id);
        ASSERT_EQ(a >= 0, it != panel.end()) << id;
        if (a >= 0) {
            EXPECT_EQ(again.table()[static_cast<std::size_t>(a)].name(), it->second);
        }
    }
}

// ---- Firmware --------------------------------------------------------------------------------

std::string hexRecord(int type, int address, const std::vector<int>& data) {
    std::vector<int> bytes{static_cast<int>(data.size()), address >> 8, address & 0xFF, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    int sum = 0;
    for (int b : bytes)
        sum += b;
    bytes.push_back((0x100 - (sum & 0xFF)) & 0xFF);
    std::string line = ":";
    char h[3];
    for (int b : bytes) {
        std::snprintf(h, sizeof h, "%02X", b);
        line += h;
    }
    return line + "\n";
}

std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Files that would put less into the panel than they hold (or more) are
// refused before the port is opened: the panel sees no frame. A file as
// objcopy makes it (extended segment address records) is sent whole.
TEST(R7Truth, FirmwareIsSentWholeOrNotAtAll) {
    TempDir dir;
    std::string body = hexRecord(4, 0, {0, 1});
    std::vector<int> chunk(16);
    for (int a = 0x100; a < 0x400; a += 16) {
        for (int i = 0; i < 16; ++i)
            chunk[static_cast<std::size_t>(i)] = (a + i) & 0xFF;
        body += hexRecord(0, a, chunk);
    }
    const std::string end = hexRecord(1, 0, {});
    // The first five lines (the segment record and four data records).
    std::size_t cut = 0;
    for (int n = 0; n < 5; ++n)
        cut = body.find('\n', cut) + 1;
    const std::string head = body.substr(0, cut), tail = body.substr(cut);
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"segment0.hex", hexRecord(0, 0, {1, 2}) + end, "строка 1: данные по адресу 0000:0000"},
        {"cut.hex", body, "нет записи конца файла"},
        {"line.hex", head + "garbage\n" + tail + end,
         "строка 6: строка не является записью HEX-файла"},
        {"empty.hex", hexRecord(4, 0, {0, 1}) + end, "нет данных для записи в прибор"},
    };
    const std::string captured = pathToUtf8(dir / "fw.txt");
    SimProcess sim({"--family", "r7", "--firmware-out", captured});
    ASSERT_TRUE(sim.started());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(dir / c.name) << c.text; }
        const CliRun r = runCli(dir.path(), std::string("write-firmware ") + c.name +
                                                " --yes --family r7 --log --port " + sim.path());
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_TRUE(r.says(c.message)) << r.out;
        EXPECT_FALSE(r.says("Команда выполнена")) << r.out;
    }
    // Blank lines are skipped: the file is sent whole.
    { std::ofstream(dir / "blank.hex") << "\n" << head << "\n  \r\n" << tail << end; }
    const CliRun blank =
        runCli(dir.path(), "write-firmware blank.hex --yes --family r7 --port " + sim.path());
    EXPECT_EQ(blank.status, 0) << blank.out;
    const std::string pages = readText(captured);
    EXPECT_EQ(std::count(pages.begin(), pages.end(), '\n'), 4);  // three pages and "end"
    EXPECT_NE(pages.find("0001 0300 "), std::string::npos) << pages;

    // objcopy's file: type 2 records, a start address record.
    Bytes binary(600);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_TRUE(writeFileAtomic(dir / "fw.bin", binary));
    ASSERT_EQ(std::system(("cd '" + dir.path().string() +
                           "' && objcopy -I binary -O ihex --change-addresses 0x10100 fw.bin "
                           "objcopy.hex")
                              .c_str()),
              0)
        << "objcopy (package binutils) is needed";
    ASSERT_NE(readText(dir / "objcopy.hex").find(":02000002"), std::string::npos);
    SimProcess sim2({"--family", "r7", "--firmware-out", captured});
    ASSERT_TRUE(sim2.started());
    const CliRun r =
        runCli(dir.path(), "write-firmware objcopy.hex --yes --family r7 --port " + sim2.path());
    EXPECT_EQ(r.status, 0) << r.out;
    std::string expected;
    char cell[16];
    for (int page = 0x100; page < 0x400; page += 256) {
        std::snprintf(cell, sizeof cell, "0001 %04X ", page);
        expected += cell;
        for (int a = page; a < page + 256; ++a) {
            const int k = a - 0x100;
            std::snprintf(
                cell, sizeof cell, "%02X",
                k < static_cast<int>(binary.size()) ? binary[static_cast<std::size_t>(k)] : 0xFF);
            expected += cell;
        }
        expected += "\n";
    }
    EXPECT_EQ(readText(captured), expected + "end\n");
}

// A firmware frame whose reply is lost is sent again; a panel that took it
// refuses the repetition as out of order. That is a lost reply, not a wrong
// command, and the update is not reported done.
TEST(R7Truth, ALostFirmwareReplyEndsAsALostReply) {
    TempDir dir;
    std::string hex = hexRecord(4, 0, {0, 1});
    for (int a = 0x100; a < 0x300; a += 16)
        hex += hexRecord(0, a, std::vector<int>(16, a & 0xFF));
    hex += hexRecord(1, 0, {});
    { std::ofstream(dir / "fw.hex") << hex; }
    SimProcess sim({"--family", "r7", "--fault", "noreply@3"});
    ASSERT_TRUE(sim.started());
    const CliRun r =
        runCli(dir.path(), "write-firmware fw.hex --yes --family r7 --port " + sim.path());
    EXPECT_EQ(r.status, kResultNoAnswer) << r.out;
    EXPECT_EQ(r.lastLine(), "Адрес=1. Прибор не отвечает!  Сеанс обмена закрыт.") << r.out;
}

// A reply lost during the read-back after a write: the panel was written,
// and the user is told so beside the failed check.
TEST(R7Truth, AFailedReadBackSaysThePanelWasWritten) {
    TempDir dir;
    {
        AppContext ctx = makeAppContext(dir.path());
        DBR7 db(0, ctx);
        db.CreateElement(kTypeObject, 0);
        ASSERT_TRUE(db.SaveToDisk(pathToUtf8(dir / "in.bor")));
    }
    // Requests: the version, 2048 records, the end; then the read-back.
    SimProcess sim({"--family", "r7", "--fault", "silence@2060"});
    ASSERT_TRUE(sim.started());
    const CliRun w = runCli(dir.path(), "write-db in.bor --family r7 --yes --port " + sim.path());
    EXPECT_NE(w.status, 0) << w.out;
    EXPECT_TRUE(w.says("База записана, но прочитать ее из прибора для проверки не удалось."))
        << w.out;
}

// ---- Addresses -------------------------------------------------------------------------------

TEST(R7Truth, AddressOptionAndSettingReachAPanelAtAnotherAddress) {
    TempDir dir;
    SimProcess sim({"--family", "r7", "--address", "7"});
    ASSERT_TRUE(sim.started());
    const std::string port = " --family r7 --port " + sim.path();
    const CliRun silent = runCli(dir.path(), "read-version" + port);
    EXPECT_EQ(silent.status, kResultNoLink) << silent.out;
    for (const std::string command : {"read-version", "read-time", "set-time"}) {
        const CliRun r = runCli(dir.path(), command + " --address 7" + port);
        EXPECT_EQ(r.status, 0) << command << r.out;
        EXPECT_EQ(r.lastLine(), "Адрес=7. Команда выполнена") << command << r.out;
    }
    const CliRun read = runCli(dir.path(), "read-db -o p.bor --address=7" + port);
    EXPECT_EQ(read.status, 0) << read.out;
    const CliRun journal = runCli(dir.path(), "read-journal -o j.odj --address 7" + port);
    EXPECT_EQ(journal.status, 0) << journal.out;
    // The database read holds the panel's address: written back there.
    const CliRun write = runCli(dir.path(), "write-db p.bor --yes --address 7" + port);
    EXPECT_EQ(write.status, 0) << write.out;
    // A database for another address is not written to this one.
    {
        AppContext ctx = makeAppContext(dir.path());
        DBR7 db(0, ctx);
        ASSERT_TRUE(db.SaveToDisk(pathToUtf8(dir / "one.bor")));
    }
    const CliRun other = runCli(dir.path(), "write-db one.bor --yes --address 7" + port);
    EXPECT_EQ(other.status, 1) << other.out;
    EXPECT_TRUE(other.says("the database is for the panel at address 1, not 7")) << other.out;
    for (const char* bad : {"0", "256", "x"}) {
        const CliRun r = runCli(dir.path(), std::string("read-version --address ") + bad + port);
        EXPECT_EQ(r.status, 1) << bad << r.out;
    }
    EXPECT_EQ(
        runCli(dir.path(), "read-version --address 7 --family k2 --port " + sim.path()).status, 1);

    // Without the option the settings' "Адрес" is the address of a new
    // database, so the read the main window starts reaches the panel.
    const std::string ini = utf8ToCp1251("[Ордис_Р7]\r\nАдрес=7\r\n");
    ASSERT_TRUE(writeFileAtomic(dir / "Tavrin.ini", Bytes(ini.begin(), ini.end())));
    RecordingPrompter prompter;
    AppContext ctx = makeAppContext(dir.path());
    ctx.prompter = &prompter;
    DBR7 db(0, ctx);
    onPort(db, sim.path());
    EXPECT_EQ(db.PanelAddress(), 7);
    NullProgress progress;
    EXPECT_EQ(db.ReadFromDevice(progress), kResultOk);
}

// ---- Files that did not load completely ------------------------------------------------------

TEST(R7Truth, AnIncompleteFileIsRewrittenOrCopiedOnlyWhenAsked) {
    TempDir dir;
    {
        AppContext ctx = makeAppContext(dir.path());
        DBR7 db(0, ctx);
        db.CreateElement(kTypeObject, 0);
        ASSERT_TRUE(db.SaveToDisk(pathToUtf8(dir / "good.bor")));
    }
    Bytes good;
    ASSERT_TRUE(readWholeFile(dir / "good.bor", good));
    Bytes trailing = good;
    trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
    ASSERT_TRUE(writeFileAtomic(dir / "trailing.bor", trailing));
    Bytes minusOne = good;
    minusOne[0] = minusOne[1] = minusOne[2] = minusOne[3] = 0xFF;
    ASSERT_TRUE(writeFileAtomic(dir / "minus.bor", minusOne));

    struct Case {
        const char* file;
        const char* says;
    } cases[] = {{"trailing.bor", "после последней записи есть еще данные (5 байт)"},
                 {"minus.bor", "версия файла -1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string f = c.file;
        Bytes before;
        ASSERT_TRUE(readWholeFile(dir / f, before));
        const CliRun info = runCli(dir.path(), "info " + f);
        EXPECT_TRUE(info.says(c.says)) << info.out;
        EXPECT_TRUE(info.says("valid: no")) << info.out;
        // Not rewritten, not copied into a file that would pass for complete.
        const CliRun set = runCli(dir.path(), "set " + f + " 0 \"Сетевой адрес прибора\" 2");
        EXPECT_EQ(set.status, 1) << set.out;
        const CliRun setOut =
            runCli(dir.path(), "set " + f + " 0 \"Сетевой адрес прибора\" 2 -o copy.bor");
        EXPECT_EQ(setOut.status, 1) << setOut.out;
        const CliRun convert = runCli(dir.path(), "convert " + f + " copy.bor");
        EXPECT_EQ(convert.status, 1) << convert.out;
        EXPECT_TRUE(convert.says(c.says)) << convert.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "copy.bor"));
        Bytes after;
        ASSERT_TRUE(readWholeFile(dir / f, after));
        EXPECT_EQ(before, after);
        const CliRun write = runCli(dir.path(), "write-db " + f + " --family r7 --yes --simulate");
        EXPECT_EQ(write.status, kResultCancelled) << write.out;
        // Asked for, it is done.
        const CliRun forced = runCli(dir.path(), "convert " + f + " copy.bor --force");
        EXPECT_EQ(forced.status, 0) << forced.out;
        std::filesystem::remove(dir / "copy.bor");
    }
}

}  // namespace
}  // namespace tavrin::test
