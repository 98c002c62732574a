// A "Версан С5" link made in the grid and an object moved into another LCP
// in the tree, then saved, loaded again, written to the console of
// tavrin-panelsim and compared with it: the folder's bytes, the check, the
// console and the tree all tell the same.
#include <gtest/gtest.h>

#include "app/device_flow.h"
#include "editor/grid_model.h"
#include "editor/tree_editor.h"
#include "registry/family_registry.h"
#include "s5_ops_fixture.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

class YesHost : public DeviceFlowHost {
  public:
    int run(const std::function<int(Progress&)>& operation) override {
        NullProgress progress;
        return operation(progress);
    }
    PromptAnswer confirmWrite(DBase&, const std::string&, const std::string&,
                              const BackupResult*) override {
        return PromptAnswer::Yes;
    }
};

// The tree of a database as "label" lines, two blanks per level.
std::string treeText(DBS5& db, RecordingPrompter& prompter) {
    EditorDocument doc{CreateFamilyTree};
    doc.databases[0] = &db;
    TreeEditor tree(doc, 0, prompter);
    tree.rebuild();
    std::string out;
    tree.model().visit([&](const TreeNode& n, int depth) {
        out += std::string(static_cast<std::size_t>(2 * depth), ' ') + n.label + "\n";
    });
    return out;
}

Bytes fileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The record checksum as the folder stores it: the two's complement of the
// byte sum of [from, to), little-endian at `at`.
void expectChecksum(const Bytes& record, std::size_t to, std::size_t at) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < to; ++i)
        sum += record[i];
    const unsigned want = (0x10000u - (sum & 0xFFFFu)) & 0xFFFFu;
    EXPECT_EQ(record[at] | (record[at + 1] << 8), want);
}

}  // namespace

TEST(S5LinksE2E, ALinkAndAMoveSurviveTheFolderAndTheConsole) {
    S5Ops c({"--lcps", "1", "--records", "1"});
    ASSERT_TRUE(c.sim.started());
    // Two LCPs of two main objects and two devices each. "Зона 1.0" is made
    // an ordinary object, so that its link is followed.
    fillDatabase(*c.db, {{2, 2, 0}, {2, 2, 0}}, 1);
    c.db->lcp(1)->objects[0][s5::obj::kFlags] = 0;
    c.db->MarkObjects();

    {
        EditorDocument doc{CreateFamilyTree};
        doc.databases[0] = c.db.get();
        GridModel grid{c.prompter};
        TreeEditor tree(doc, 0, c.prompter);
        tree.setGrid(&grid);
        tree.rebuild();
        auto choose = [&](const char* row, const std::string& entry) {
            const int r = grid.findRow(row);
            ASSERT_GE(r, 0) << row;
            const ValueList& list = grid.rows()[static_cast<std::size_t>(r)].list;
            int e = 0;
            while (e < static_cast<int>(list.entries.size()) &&
                   list.entries[static_cast<std::size_t>(e)].text != entry)
                ++e;
            ASSERT_TRUE(grid.commitEntry(r, e)) << entry;
        };
        // The link: "Зона 1.0" to LCP 2's second object.
        ASSERT_TRUE(tree.select(tree.findItem(s5::objectItem(1, 0))));
        choose("Cвязанный LCP", "LCP 2");
        choose("Cвязанный объект", "LCP 2, №2: Зона 2.1");
        // The move: "Зона 1.1" with its device into LCP 2.
        ASSERT_TRUE(tree.select(tree.findItem(s5::objectItem(1, 1))));
        ASSERT_TRUE(tree.runCommand(1170));
        ASSERT_TRUE(tree.select(tree.findItem(s5::lcpItem(2))));
        ASSERT_TRUE(tree.runCommand(cmd::kPasteS5));
    }
    ReportList remarks;
    ASSERT_EQ(c.db->CheckDatabase(&remarks, nullptr, nullptr), 0);
    EXPECT_EQ(c.db->lcp(1)->deviceCount, 1);
    EXPECT_EQ(c.db->lcp(2)->deviceCount, 3);
    EXPECT_EQ(c.db->lcp(2)->objects[1][s5::obj::kFlags] & s5::obj::kTypeMask, 1)
        << "the linked object takes the fire type across the link";
    const std::string shown = treeText(*c.db, c.prompter);

    // The folder: record 0 of DBOBJ.001 is the object as stored there (its
    // terminator byte left out, so memory bytes 55 and 56 are bytes 54 and
    // 55), its two checksums over the bytes before them.
    const std::filesystem::path folder = c.dir / "base";
    ASSERT_TRUE(c.db->SaveToDisk(folder.string()));
    const Bytes objects = fileBytes(folder / "DBOBJ.001");
    ASSERT_EQ(objects.size(), 96u);
    EXPECT_EQ(objects[54], 2) << "linked LCP";
    EXPECT_EQ(objects[55], 2) << "linked object, counted from 1";
    expectChecksum(objects, 59, 59);
    expectChecksum(objects, 94, 94);
    EXPECT_EQ(fileBytes(folder / "DBOBJ.002").size(), 3u * 96u);
    EXPECT_EQ(fileBytes(folder / "DBAU.002").size(), 3u * 63u);

    // Loaded again: the same link, the same tree, a clean check.
    auto loaded = c.makeDb();
    ASSERT_TRUE(loaded->LoadFromDisk(folder.string()));
    EXPECT_EQ(loaded->lcp(1)->objects[0][s5::obj::kLinkedLcp], 2);
    EXPECT_EQ(loaded->lcp(1)->objects[0][s5::obj::kLinkedObject], 2);
    EXPECT_EQ(treeText(*loaded, c.prompter), shown);
    EXPECT_EQ(loaded->CheckDatabase(nullptr, nullptr, nullptr), 0);

    // Written to the console and checked there, then compared: equal.
    WriteRequest request = wholeWriteRequest(*loaded, c.dir / "Tavrin.ini");
    request.backup = false;
    YesHost host;
    const WriteOutcome out = runWriteFlow(*loaded, host, request);
    EXPECT_EQ(out.code, kResultOk) << out.text;
    EXPECT_EQ(out.text, "Команда выполнена. Запись проверена.");
    NullProgress progress;
    ASSERT_EQ(loaded->CompareWithDevice(progress), kResultOk);
    for (const CompareEntry& e : loaded->comparison())
        EXPECT_EQ(e.state, CompareState::Equal) << e.lcp << " " << static_cast<int>(e.kind);

    // Read back from the console, the database shows the same tree.
    auto read = c.makeDb();
    ASSERT_EQ(read->ReadFromDevice(progress), kResultOk);
    EXPECT_EQ(read->lcp(1)->objects[0][s5::obj::kLinkedLcp], 2);
    EXPECT_EQ(read->lcp(1)->objects[0][s5::obj::kLinkedObject], 2);
    EXPECT_EQ(treeText(*read, c.prompter), shown);
}
