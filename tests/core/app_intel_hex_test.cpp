// The Intel HEX reader of the firmware command: what a file that reads puts
// into the image, and every file that would send less than it holds refused
// before anything is sent, with the line named.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/intel_hex.h"
#include "base/file_io.h"
#include "link/firmware_image.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

using test::TempDir;

// One record line with its checksum (or a wrong one when `badSum`).
std::string record(int type, int address, std::vector<int> data, bool badSum = false) {
    std::vector<int> bytes{static_cast<int>(data.size()), address >> 8, address & 0xFF, type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    int sum = 0;
    for (int b : bytes)
        sum += b;
    bytes.push_back((0x100 - (sum & 0xFF) + (badSum ? 1 : 0)) & 0xFF);
    std::string line = ":";
    char hex[3];
    for (int b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        line += hex;
    }
    return line;
}

const std::string kEnd = ":00000001FF\n";

HexImage read(const std::string& text, NullProgress* progress = nullptr) {
    return readIntelHex(ByteSpan(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                        progress);
}

TEST(IntelHex, BuildsSegmentsWithStartEndAndData) {
    // Segment 1 by an extended linear address, segment 2 by an extended
    // segment address (0x2000 × 16 = 0x20000); records in any order.
    const std::string text = record(4, 0, {0, 1}) + "\r\n" +  // CRLF accepted
                             record(0, 0x1234, {1, 2, 3}) + "\n" + record(0, 0x1240, {4, 5}) +
                             "\n" + record(2, 0, {0x20, 0x00}) + "\n" + record(0, 0x0310, {9}) +
                             "\n" + record(0, 0x0120, {8}) + "\n" + record(5, 0, {0, 1, 0, 0}) +
                             "\n" + kEnd;
    NullProgress progress;
    const HexImage hex = read(text, &progress);
    ASSERT_TRUE(hex.ok) << hex.error;
    EXPECT_EQ(progress.high(), 8);
    EXPECT_EQ(progress.position(), 8);
    ASSERT_EQ(hex.segmentCount, 3);
    ASSERT_EQ(hex.image.size(), 3 * firmware::kSegmentSize);

    const auto s0 = firmware::segmentAt(hex.image, 0);  // always first, empty
    EXPECT_EQ(s0.number, 0);
    EXPECT_EQ(s0.end, 0u);

    const auto s1 = firmware::segmentAt(hex.image, 1);
    EXPECT_EQ(s1.number, 1);
    EXPECT_EQ(s1.start, 0x1200u);  // low byte cleared
    EXPECT_EQ(s1.end, 0x1242u);    // the highest address fixes the end
    EXPECT_EQ(s1.data[0x1234], 1);
    EXPECT_EQ(s1.data[0x1236], 3);
    EXPECT_EQ(s1.data[0x1241], 5);
    EXPECT_EQ(s1.data[0x1237], 0xFF);  // untouched bytes stay erased

    const auto s2 = firmware::segmentAt(hex.image, 2);
    EXPECT_EQ(s2.number, 2);
    EXPECT_EQ(s2.start, 0x0100u);
    EXPECT_EQ(s2.end, 0x0311u);
    EXPECT_EQ(s2.data[0x0120], 8);
    EXPECT_EQ(s2.data[0x0310], 9);
}

TEST(IntelHex, BlankLinesAreSkippedAndALastLineWithoutLineFeedIsRead) {
    const std::string text = "\n" + record(4, 0, {0, 1}) + "\n\n   \r\n" + record(0, 0x100, {7}) +
                             "\n\n" + record(0, 0x200, {6}) + "\n" + ":00000001FF";
    const HexImage hex = read(text);
    ASSERT_TRUE(hex.ok) << hex.error;
    const auto s1 = firmware::segmentAt(hex.image, 1);
    EXPECT_EQ(s1.data[0x100], 7);
    EXPECT_EQ(s1.data[0x200], 6);
    EXPECT_EQ(hex.recordCount, 4);
}

// Everything that would make the panel get less than the file holds, or
// something the file does not hold, is refused, naming the line.
TEST(IntelHex, RefusesBrokenAndIncompleteFiles) {
    const std::vector<int> seventeen(17, 0xAA);
    const std::string seg1 = record(4, 0, {0, 1}) + "\n";
    struct Case {
        std::string text;
        const char* expected;  // part of the message
    } cases[] = {
        {seg1 + record(0, 0x100, {1, 2}, true) + "\n" + kEnd, "Ошибка КС в файле, строка 2"},
        {seg1 + record(0, 0x100, seventeen) + "\n" + kEnd, "строка 2: в записи больше 16 байт"},
        {seg1 + record(0, 0xFFF8, {1, 2, 3, 4, 5, 6, 7, 8, 9}) + "\n" + kEnd, "границу сегмента"},
        {record(4, 0, {1}) + "\n" + kEnd, "строка 1: неверная запись адреса сегмента"},
        {seg1 + ":0100000G01\n" + kEnd, "строка 2: неверный формат"},
        {seg1 + ":10000000\n" + kEnd, "формат"},
        {seg1 + ":0200000001FD\n" + kEnd, "длина"},  // count 2, one data byte
        {seg1 + record(6, 0, {}) + "\n" + kEnd, "строка 2: неизвестный тип записи 6"},
        // Cut short: the end record is missing.
        {seg1 + record(0, 0x100, {1}) + "\n", "строка 2: нет записи конца файла"},
        // A line that is not a record in the middle.
        {seg1 + record(0, 0x100, {1}) + "\nrest\n" + record(0, 0x110, {2}) + "\n" + kEnd,
         "строка 3: строка не является записью HEX-файла"},
        // Something after the end record.
        {seg1 + record(0, 0x100, {1}) + "\n" + kEnd + record(0, 0x110, {2}) + "\n",
         "строка 4: после записи конца файла"},
        // Data the panel is never sent: segment 0 (before any segment
        // record), page 0 of segment 1.
        {record(0, 0x10, {1}) + "\n" + seg1 + record(0, 0x100, {1}) + "\n" + kEnd,
         "строка 1: данные по адресу 0000:0010 в прибор не передаются"},
        {seg1 + record(0, 0x00F8, std::vector<int>(16, 1)) + "\n" + kEnd,
         "строка 2: данные по адресу 0001:00F8"},
        {record(2, 0, {0x10, 0x08}) + "\n" + record(0, 0, {1}) + "\n" + kEnd,
         "строка 2: данные по адресу 0001:0080"},
        // One byte given twice.
        {seg1 + record(0, 0x100, {1, 2}) + "\n" + record(0, 0x101, {3}) + "\n" + kEnd,
         "строка 3: данные по адресу 0001:0101 уже заданы"},
        // Nothing to send.
        {kEnd, "нет данных для записи в прибор"},
        {seg1 + kEnd, "нет данных для записи в прибор"},
        {"", "нет записи конца файла"},
    };
    for (const auto& c : cases) {
        const HexImage hex = read(c.text);
        EXPECT_FALSE(hex.ok) << c.text;
        EXPECT_NE(hex.error.find(c.expected), std::string::npos) << c.text << "\n→ " << hex.error;
    }
}

TEST(IntelHex, ExactlyToTheSegmentEndIsAccepted) {
    const HexImage hex = read(record(4, 0, {0, 1}) + "\n" +
                              record(0, 0xFFF0, std::vector<int>(16, 0x55)) + "\n" + kEnd);
    ASSERT_TRUE(hex.ok) << hex.error;
    EXPECT_EQ(firmware::segmentAt(hex.image, 1).end, 0x10000u);
}

#ifndef _WIN32
// Files as a common tool makes them from a binary: extended segment address
// records (type 2) below 1 MB, extended linear address records (type 4)
// above, a start address record. Every byte of the binary lands at its place.
TEST(IntelHex, ReadsTheFilesObjcopyMakes) {
    if (std::system("objcopy --version > /dev/null 2>&1") != 0)
        FAIL() << "objcopy is missing (package binutils, scripts/install-deps.sh installs it)";
    TempDir dir;
    Bytes binary(70000);
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<std::uint8_t>((i * 31 + (i >> 8)) & 0xFF);
    ASSERT_TRUE(writeFileAtomic(dir / "fw.bin", binary));
    struct Case {
        std::uint32_t at;
        const char* kind;  // the address record objcopy writes
    } cases[] = {{0x10100, ":02000002"}, {0x1000000, ":02000004"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        char command[512];
        std::snprintf(command, sizeof command,
                      "cd '%s' && objcopy -I binary -O ihex --change-addresses 0x%X fw.bin fw.hex",
                      dir.path().string().c_str(), static_cast<unsigned>(c.at));
        ASSERT_EQ(std::system(command), 0);
        Bytes text;
        ASSERT_TRUE(readWholeFile(dir / "fw.hex", text));
        ASSERT_NE(std::string(text.begin(), text.end()).find(c.kind), std::string::npos);
        const HexImage hex = readIntelHex(text, nullptr);
        ASSERT_TRUE(hex.ok) << hex.error;
        std::size_t found = 0;
        for (int s = 1; s < hex.segmentCount; ++s) {
            const auto seg = firmware::segmentAt(hex.image, static_cast<std::size_t>(s));
            for (std::uint32_t a = seg.start; a < seg.end; ++a) {
                const std::uint32_t linear = (static_cast<std::uint32_t>(seg.number) << 16) + a;
                if (linear < c.at) {
                    ASSERT_EQ(seg.data[a], 0xFF) << linear;
                    continue;
                }
                ASSERT_LT(linear - c.at, binary.size());
                ASSERT_EQ(seg.data[a], binary[linear - c.at]) << linear;
                ++found;
            }
        }
        EXPECT_EQ(found, binary.size());
    }
    // Made for address 0 it lies in the loader's segment: refused.
    ASSERT_EQ(
        std::system(("cd '" + dir.path().string() + "' && objcopy -I binary -O ihex fw.bin low.hex")
                        .c_str()),
        0);
    Bytes text;
    ASSERT_TRUE(readWholeFile(dir / "low.hex", text));
    const HexImage low = readIntelHex(text, nullptr);
    EXPECT_FALSE(low.ok);
    EXPECT_NE(low.error.find("строка 1: данные по адресу 0000:0000"), std::string::npos)
        << low.error;
}
#endif

}  // namespace
}  // namespace tavrin
