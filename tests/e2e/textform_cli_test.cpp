// The text form from the command line: to-text, from-text and diff --text
// on databases of every family, run as subprocesses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/file_io.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    std::string out;
    int code = -1;
};

// stdout and stderr together.
CliRun run(const std::string& command) {
    CliRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

CliRun cli(const std::string& args) {
    return run(q(TAVRIN_CLI_PATH) + " " + args);
}

Bytes readAll(const fs::path& p) {
    Bytes b;
    EXPECT_TRUE(readWholeFile(p, b)) << p;
    return b;
}

void writeAll(const fs::path& p, const Bytes& b) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void writeText(const fs::path& p, const std::string& s) {
    std::ofstream(p, std::ios::binary) << s;
}

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files of a folder (or the one file) and their bytes, for comparing.
std::map<std::string, Bytes> contents(const fs::path& p) {
    std::map<std::string, Bytes> m;
    if (fs::is_directory(p)) {
        for (const auto& e : fs::directory_iterator(p))
            m[e.path().filename().string()] = readAll(e.path());
    } else {
        m[""] = readAll(p);
    }
    return m;
}

Bytes header(std::int32_t version) {
    Bytes b(8, 0);
    b[0] = static_cast<std::uint8_t>(version);
    return b;  // version, then an empty firmware string (length 0)
}

class TextForm : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(TAVRIN_CLI_PATH)) << "tavrin-cli is not built";
        ASSERT_TRUE(fs::exists(TAVRIN_PANELSIM_PATH)) << "tavrin-panelsim is not built";
        dir = fs::temp_directory_path() /
              ("tavrin-textform-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The simulator's own database of a family (a file's tables, or a folder).
    fs::path simulated(const std::string& family, const std::string& options,
                       const std::string& name) {
        const fs::path dump = dir / (name + ".dump");
        EXPECT_EQ(run(q(TAVRIN_PANELSIM_PATH) + " --family " + family + " " + options +
                      " --offline --dump " + q(dump))
                      .code,
                  0);
        return dump;
    }
    // "Талвир К2": a version 3 file of the demo panel's tables.
    fs::path k2Demo() {
        Bytes file = header(3);
        const Bytes tables = readAll(simulated("k2", "--demo", "k2"));
        file.insert(file.end(), tables.begin(), tables.end());
        writeAll(dir / "demo.bta", file);
        return dir / "demo.bta";
    }
    // "Ордис Р7": a version 2 file of the demo panel's first 2047 records.
    fs::path r7Demo() {
        Bytes file = header(2);
        const Bytes records = readAll(simulated("r7", "--demo", "r7"));
        file.insert(file.end(), records.begin(), records.begin() + 2047 * 38);
        writeAll(dir / "demo.bor", file);
        return dir / "demo.bor";
    }

    fs::path dir;
};

// Every byte comes back: the demo databases, the whole console (64 LCPs),
// files whose bytes no grid row explains (random tables, a checksum that
// does not sum, bytes after the last record) and a folder holding files
// that are not the database's.
TEST_F(TextForm, RoundTripIsByteExactForEveryFamily) {
    std::mt19937 random(7);
    auto randomFile = [&](std::int32_t version, std::size_t size, const std::string& name) {
        Bytes b = header(version);
        while (b.size() < size)
            b.push_back(static_cast<std::uint8_t>(random()));
        writeAll(dir / name, b);
        return dir / name;
    };
    // Random records after the panel's (the first record is the panel), and
    // five bytes after the last record.
    auto r7Random = [&] {
        const fs::path p = randomFile(2, 8 + 2047 * 38 + 5, "random.bor");
        Bytes b = readAll(p);
        const std::uint8_t panel[] = {1, 0, 0, 0, 1};
        std::copy(std::begin(panel), std::end(panel), b.begin() + 8);
        writeAll(p, b);
        return p;
    };
    fs::path s5Demo = simulated("s5", "--demo", "s5demo");
    writeText(s5Demo / "notes.txt", "не база\n");
    const struct {
        std::string what;
        fs::path db;
    } cases[] = {
        {"k2 demo", k2Demo()},
        {"r7 demo", r7Demo()},
        {"s5 demo and a file of its own", s5Demo},
        {"s5 64 LCPs", simulated("s5", "--lcps 64 --records 12", "s5full")},
        {"k2 random tables", randomFile(3, 7413, "random.bta")},
        {"k2 ends early", randomFile(3, 3000, "short.bta")},
        {"r7 random records and a tail", r7Random()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path text = dir / "db.txt";
        const fs::path back = dir / ("back" + c.db.extension().string());
        fs::remove_all(back);
        const CliRun to = cli("to-text " + q(c.db) + " -o " + q(text));
        ASSERT_EQ(to.code, 0) << to.out;
        const CliRun from = cli("from-text " + q(text) + " " + q(back));
        ASSERT_EQ(from.code, 0) << from.out;
        EXPECT_EQ(contents(back), contents(c.db));
        // The same database gives the same text (standard output too).
        const CliRun again = cli("to-text " + q(back));
        EXPECT_EQ(again.code, 0);
        EXPECT_EQ(again.out, readText(text));
    }
}

// The text is readable: items by their tree path, list values with the raw
// value, names in UTF-8, and the bytes no row shows as data lines.
TEST_F(TextForm, TextNamesItemsFieldsAndRawValues) {
    const CliRun r = cli("to-text " + q(r7Demo()));
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.rfind("tavrin-text 1\nfamily: r7\ndatabase: file\n", 0), 0u);
    EXPECT_NE(r.out.find("\nitem root: Ордис Р7\n"), std::string::npos);
    EXPECT_NE(r.out.find("  Тип срабатывания реле 1: выключено всегда (raw 0)\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(": Склад 1\n"), std::string::npos);
    // Version 2, an empty firmware string, then the panel's record (id 1).
    EXPECT_NE(r.out.find("\ndata\n  size 77794\n  00000000 020000000000000001000000"),
              std::string::npos);
}

// A text that cannot be read names the line and what is wrong, exits 1 and
// writes nothing.
TEST_F(TextForm, BadTextIsRefusedByLineAndWritesNothing) {
    const fs::path k2 = k2Demo();
    ASSERT_EQ(cli("to-text " + q(k2) + " -o " + q(dir / "good.txt")).code, 0);
    const std::string good = readText(dir / "good.txt");
    auto lineOf = [&](const std::string& s, const std::string& what) {
        const std::size_t at = s.find(what);
        return at == std::string::npos
                   ? std::string("?")
                   : std::to_string(std::count(s.begin(), s.begin() + static_cast<long>(at), '\n') +
                                    1);
    };
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) s.replace(at, from.size(), to);
        return s;
    };
    const std::string firstData = "  00000000 03000000";
    const std::string sizeLine = "  size 7413";
    const struct {
        std::string what;
        std::string text;
        std::string line;
        std::string message;
    } cases[] = {
        {"not a text", "hello\n", "1", "not a database text"},
        {"unknown family", replaced("family: k2", "family: x9"), "2", "unknown family 'x9'"},
        {"bad hex", replaced(firstData, "  00000000 0g000000"), lineOf(good, firstData),
         "'0g' is not a hexadecimal byte"},
        {"offset out of step", replaced(firstData, "  00000020 03000000"), lineOf(good, firstData),
         "does not follow"},
        {"size disagrees", replaced(sizeLine, "  size 7414"), "", "its size line says 7414"},
        {"item line edited alone",
         replaced("Время задержки на Вход-Выход: 0", "Время задержки на Вход-Выход: 5"),
         lineOf(good, "Время задержки на Вход-Выход: 0"), "does not agree with the data lines"},
        {"a path for a file name",
         "tavrin-text 1\nfamily: s5\ndatabase: folder\ndata ../escape\n  size 0\n", "4",
         "is not a plain name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeText(dir / "bad.txt", c.text);
        const fs::path out = dir / "out.bta";
        const CliRun r = cli("from-text " + q(dir / "bad.txt") + " " + q(out));
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        if (!c.line.empty()) {
            EXPECT_NE(r.out.find("line " + c.line + ": "), std::string::npos) << r.out;
        }
        EXPECT_NE(r.out.find("nothing written"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(dir / "escape"));
    }
}

// A folder that holds a file the text does not name would not become that
// database: nothing is written into it.
TEST_F(TextForm, FolderWithOtherFilesIsLeftAlone) {
    const fs::path s5 = simulated("s5", "--demo", "s5demo");
    ASSERT_EQ(cli("to-text " + q(s5) + " -o " + q(dir / "s5.txt")).code, 0);
    const fs::path out = dir / "target";
    fs::create_directories(out);
    writeText(out / "DBAU.009", "old");
    const CliRun r = cli("from-text " + q(dir / "s5.txt") + " " + q(out));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("DBAU.009"), std::string::npos) << r.out;
    EXPECT_EQ(contents(out).size(), 1u);
}

// diff --text prints the lines that differ under their block, every byte
// counted: a changed device serial and a byte no row shows.
TEST_F(TextForm, DiffTextShowsTheLinesThatDiffer) {
    const fs::path a = k2Demo();
    Bytes bytes = readAll(a);
    const fs::path b = dir / "changed.bta";
    // Device 0's serial (after the header and the 16-byte device map).
    bytes[8 + 16] ^= 0x01;
    writeAll(b, bytes);
    const CliRun same = cli("diff " + q(a) + " " + q(a) + " --text");
    EXPECT_EQ(same.code, 0) << same.out;
    EXPECT_EQ(same.out, "");
    const CliRun r = cli("diff " + q(a) + " " + q(b) + " --text");
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("\n- "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("data\n- " + std::string("  00000000 ")), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n+   00000000 "), std::string::npos) << r.out;
    // Every line is a block's line or a "- " / "+ " line.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.starts_with("item ") || line == "data" || line.starts_with("- ") ||
                    line.starts_with("+ "))
            << line;
    // A byte no row shows is a difference too.
    Bytes tail = readAll(a);
    tail.back() ^= 0x80;
    writeAll(b, tail);
    // The last byte is the blocked-loops bit of the last "У" loop: its row
    // changes under its item, the old line first.
    const CliRun blocked = cli("diff " + q(a) + " " + q(b) + " --text");
    EXPECT_EQ(blocked.code, 1);
    EXPECT_NE(blocked.out.find("/ У32\n-   Заблокировано: Нет (raw 0)\n+   Заблокировано: Да (raw "
                               "1)\n"),
              std::string::npos)
        << blocked.out;
}

}  // namespace
}  // namespace tavrin
