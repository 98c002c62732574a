// The demo panels of `make run` (tavrin-panelsim --demo): their records
// against bytes written out by hand, and what the product makes of them
// when it reads them from the simulator.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "base/bytes.h"
#include "base/file_io.h"
#include "support/sim_process.h"
#include "support/temp_dir.h"

namespace tavrin::test {
namespace {

struct Outcome {
    int status = -1;
    std::string out;
};

Outcome run(const std::string& command) {
    Outcome r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        r.out.append(buf.data(), n);
    r.status = pclose(p);
    return r;
}

Bytes slice(const Bytes& b, std::size_t from, std::size_t n) {
    return from + n <= b.size() ? Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
                                        b.begin() + static_cast<std::ptrdiff_t>(from + n))
                                : Bytes{};
}

// A 38-byte element record: id, parent, type, bytes 5..16, then the name.
Bytes r7Record(std::uint16_t id, std::uint16_t parent, std::uint8_t type, const Bytes& params,
               const Bytes& name) {
    Bytes r{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8),
            static_cast<std::uint8_t>(parent), static_cast<std::uint8_t>(parent >> 8), type};
    r.insert(r.end(), params.begin(), params.end());
    r.insert(r.end(), name.begin(), name.end());
    r.resize(38, 0x20);
    return r;
}

TEST(PanelSimDemo, R7RecordsAsThePanelKeepsThem) {
    TempDir dir;
    const std::string dump = pathToUtf8(dir / "r7.mem");
    ASSERT_EQ(run(std::string(TAVRIN_PANELSIM_PATH) + " --family r7 --demo --offline --dump '" +
                  dump + "'")
                  .status,
              0);
    Bytes m;
    ASSERT_TRUE(readWholeFile(dir / "r7.mem", m));
    ASSERT_EQ(m.size(), 2048u * 38);
    // Record 1: a general key ("Ключ дежурного 1") at the top level, its code in 6..11.
    EXPECT_EQ(slice(m, 38, 38),
              r7Record(2, 1, 4, {2, 0x31, 0x44, 0x57, 0x6A, 0x7D, 0x90, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                       {0xCA, 0xEB, 0xFE, 0xF7, 0x20, 0xE4, 0xE5, 0xE6, 0xF3, 0xF0, 0xED, 0xEE,
                        0xE3, 0xEE, 0x20, 0x31}));
    // Record 3: the object "Склад 1"; record 4 its first smoke detector
    // "ДИП Склад 1-1" (type 26) on line А (byte 9), fire mode (byte 12).
    EXPECT_EQ(slice(m, 3 * 38, 38), r7Record(4, 1, 2, {4, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0},
                                             {0xD1, 0xEA, 0xEB, 0xE0, 0xE4, 0x20, 0x31}));
    EXPECT_EQ(
        slice(m, 4 * 38, 38),
        r7Record(5, 4, 26, {0, 0, 0, 0, 1, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
                 {0xC4, 0xC8, 0xCF, 0x20, 0xD1, 0xEA, 0xEB, 0xE0, 0xE4, 0x20, 0x31, 0x2D, 0x31}));
}

TEST(PanelSimDemo, S5FolderAsTheConsoleKeepsIt) {
    TempDir dir;
    const std::string folder = pathToUtf8(dir / "s5");
    ASSERT_EQ(run(std::string(TAVRIN_PANELSIM_PATH) + " --family s5 --demo --offline --dump '" +
                  folder + "'")
                  .status,
              0);
    // The first device of LCP 1: "ДИП Вестибюль", type 17, class 8, flags
    // 0x81, serial 4137, in object 1; the checksum makes the byte sum 0.
    Bytes devices;
    ASSERT_TRUE(readWholeFile(dir / "s5" / "DBAU.001", devices));
    ASSERT_EQ(devices.size(), 12u * 63);
    Bytes device{0, 17, 8, 0x81, 0, 0, 0x29, 0x10, 1};
    device.resize(41, 0);
    for (const std::uint8_t b :
         {0xC4, 0xC8, 0xCF, 0x20, 0xC2, 0xE5, 0xF1, 0xF2, 0xE8, 0xE1, 0xFE, 0xEB, 0xFC})
        device.push_back(b);
    device.resize(61, 0x20);
    device.push_back(0x99);
    device.push_back(0xF3);
    EXPECT_EQ(slice(devices, 0, 63), device);
    // Objects: "Корпус А" the main object over "Цех 1" and "Цех 2" (bits 1
    // and 2 of its subordinate map), holding devices 0..2; its type bits
    // are 1 (detectors) and 4 (the key reader, flags 0xA0) from itself and
    // below. "Цех 1" holds devices 3..7 under object 1.
    Bytes objects;
    ASSERT_TRUE(readWholeFile(dir / "s5" / "DBOBJ.001", objects));
    ASSERT_EQ(objects.size(), 3u * 96);
    EXPECT_EQ(objects[0], 0x85);
    EXPECT_EQ(objects[22], 0x07);
    EXPECT_EQ(objects[61], 0x06);
    EXPECT_EQ(objects[93], 0);
    EXPECT_EQ(objects[96 + 0], 0x01);
    EXPECT_EQ(objects[96 + 22], 0xF8);
    EXPECT_EQ(objects[96 + 93], 1);
    // The message texts: 16 entries, the first "Пожар! Покиньте здание"
    // (22 characters and the terminating zero).
    Bytes soob;
    ASSERT_TRUE(readWholeFile(dir / "s5" / "Soob.conf", soob));
    EXPECT_EQ(slice(soob, 0, 10), (Bytes{23, 0, 0, 0, 0xCF, 0xEE, 0xE6, 0xE0, 0xF0, 0x21}));
    // Two archives named in ARCH.dat, 12 bytes each.
    Bytes arch;
    ASSERT_TRUE(readWholeFile(dir / "s5" / "ARCH.dat", arch));
    EXPECT_EQ(arch.size(), 24u);
}

TEST(PanelSimDemo, TheProductReadsEachDemoWhole) {
    TempDir dir;
    const std::string cli = TAVRIN_CLI_PATH;
    {
        // "Ордис Р7": no critical remark, and the journal names the elements.
        SimProcess sim({"--family", "r7", "--demo"});
        ASSERT_TRUE(sim.started());
        const std::string db = pathToUtf8(dir / "r7.bor");
        ASSERT_EQ(
            run(cli + " read-db --family r7 --port " + sim.path() + " -o '" + db + "'").status, 0);
        const Outcome check = run(cli + " check '" + db + "' --family r7");
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_EQ(check.out.find("Некорр."), std::string::npos) << check.out;
        const std::string journal = pathToUtf8(dir / "r7.odj");
        ASSERT_EQ(run(cli + " read-journal --family r7 --port " + sim.path() + " --db '" + db +
                      "' -o '" + journal + "'")
                      .status,
                  0);
        const Outcome shown = run(cli + " show-journal '" + journal + "' --family r7");
        EXPECT_NE(shown.out.find("Пожар\tСклад"), std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find("Нет в базе"), std::string::npos) << shown.out;
    }
    {
        // "Версан С5": the console's database equals its folder, and the
        // dustiness covers every smoke detector, some of them dusty.
        const std::string folder = pathToUtf8(dir / "s5");
        ASSERT_EQ(run(std::string(TAVRIN_PANELSIM_PATH) + " --family s5 --demo --offline --dump '" +
                      folder + "'")
                      .status,
                  0);
        SimProcess sim({"--family", "s5", "--demo"});
        ASSERT_TRUE(sim.started());
        const Outcome compare = run(cli + " compare '" + folder + "' --port " + sim.path());
        EXPECT_EQ(compare.status, 0) << compare.out;
        const Outcome dust = run("cd '" + pathToUtf8(dir.path()) + "' && " + cli +
                                 " read-dust --family s5 --db '" + folder + "' --port " +
                                 sim.path() + " && " + cli + " show-dust Zap.conf --family s5");
        EXPECT_EQ(dust.status, 0) << dust.out;
        EXPECT_NE(dust.out.find("sensors: 14"), std::string::npos) << dust.out;
        EXPECT_NE(dust.out.find(" 80%"), std::string::npos) << dust.out;
        EXPECT_NE(dust.out.find(" 90%"), std::string::npos) << dust.out;
    }
}

}  // namespace
}  // namespace tavrin::test
