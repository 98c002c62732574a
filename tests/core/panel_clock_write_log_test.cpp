// The panel's clock against the computer's (difference, text, question) and
// the write log (line format, checksums, reading back, an unwritable log).
#include <gtest/gtest.h>

#include <fstream>

#include "app/panel_clock.h"
#include "app/write_log.h"
#include "base/file_io.h"
#include "settings/ini_file.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

LocalTime at(int y, int mo, int d, int h, int mi, int s) {
    LocalTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

TEST(PanelClock, DifferenceTextAndQuestion) {
    const LocalTime pc = at(2026, 12, 13, 10, 0, 0);
    struct Case {
        LocalTime panel;
        LocalTime computer;
        int tolerance;
        const char* text;
        bool offered;
    } cases[] = {
        {pc, pc, 120, "Часы прибора: совпадают с компьютером", false},
        {at(2026, 12, 13, 10, 3, 12), pc, 120, "Часы прибора: +3 мин 12 с от компьютера", true},
        {at(2026, 12, 13, 9, 59, 15), pc, 120, "Часы прибора: -45 с от компьютера", false},
        // The tolerance itself is not beyond it; a second more is.
        {at(2026, 12, 13, 10, 2, 0), pc, 120, "Часы прибора: +2 мин 0 с от компьютера", false},
        {at(2026, 12, 13, 9, 57, 59), pc, 120, "Часы прибора: -2 мин 1 с от компьютера", true},
        {at(2026, 12, 13, 12, 5, 0), pc, 120, "Часы прибора: +2 ч 5 мин от компьютера", true},
        // Across midnight and the new year, and a leap day.
        {at(2027, 1, 1, 0, 0, 10), at(2026, 12, 31, 23, 59, 50), 120,
         "Часы прибора: +20 с от компьютера", false},
        {at(2028, 2, 29, 10, 0, 0), at(2028, 2, 28, 10, 0, 0), 120,
         "Часы прибора: +1 сут 0 ч от компьютера", true},
        // A panel reset to 2000 is years behind.
        {at(2000, 1, 1, 0, 0, 0), pc, 120, "Часы прибора: -9843 сут 10 ч от компьютера", true},
        // A tolerance of 0 never asks; a setting of 10 s asks sooner.
        {at(2026, 12, 14, 10, 0, 0), pc, 0, "Часы прибора: +1 сут 0 ч от компьютера", false},
        {at(2026, 12, 13, 10, 0, 11), pc, 10, "Часы прибора: +11 с от компьютера", true},
        // A date that does not exist is shown as it is and offered for setting.
        {at(2026, 2, 31, 10, 0, 0), pc, 120, "Часы прибора: неверная дата 31.02.26 10:00:00", true},
        {at(2026, 13, 1, 10, 0, 0), pc, 120, "Часы прибора: неверная дата 01.13.26 10:00:00", true},
    };
    for (const Case& c : cases) {
        const ClockCheck check = judgeClock(c.panel, 0, c.computer, c.tolerance);
        EXPECT_EQ(check.text, c.text);
        EXPECT_EQ(check.offerSetting, c.offered) << c.text;
    }
    EXPECT_EQ(setClockQuestion(judgeClock(at(2026, 12, 13, 10, 3, 12), 0, pc, 120)),
              "Часы прибора: +3 мин 12 с от компьютера.\nУстановить время?");
    // A failed read and a family without a clock read say so; neither asks.
    const ClockCheck failed = judgeClock(std::nullopt, 4, pc, 120);
    EXPECT_EQ(failed.text, "Часы прибора: не прочитаны");
    EXPECT_FALSE(failed.offerSetting);
    EXPECT_FALSE(clockNotReadable().readable);
    EXPECT_EQ(clockNotReadable().text, "Часы прибора: прибор этого типа их не сообщает");
}

TEST(PanelClock, ToleranceFromTheSettingsFile) {
    test::TempDir dir;
    const auto ini = dir / "Tavrin.ini";
    EXPECT_EQ(clockToleranceSeconds(ini), 120);  // no file
    const struct {
        const char* value;
        int tolerance;
    } cases[] = {{"300", 300}, {"0", 0}, {"abc", 120}, {"-5", 120}, {"", 120}};
    for (const auto& c : cases) {
        IniFile file;
        file.set("Общее", "Прибор", "1");
        file.set("Общее", "Допуск_часов_с", c.value);
        ASSERT_TRUE(file.save(ini));
        EXPECT_EQ(clockToleranceSeconds(ini), c.tolerance) << c.value;
    }
}

TEST(WriteLog, Crc32AndTheChecksumOfAFileAndAFolder) {
    const std::string check = "123456789";
    EXPECT_EQ(crc32(Bytes(check.begin(), check.end())), 0xCBF43926u);

    test::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "f.bta", Bytes(check.begin(), check.end())));
    EXPECT_EQ(fileChecksum(dir / "f.bta"), "CRC32:CBF43926");
    EXPECT_EQ(fileChecksum(dir / "missing.bta"), "");

    // A folder: each file's name, a zero byte and its bytes, in name order
    // (whatever order they were made in), a subfolder's files by their path.
    std::filesystem::create_directories(dir / "db" / "sub");
    ASSERT_TRUE(writeFileAtomic(dir / "db" / "b.001", Bytes{'2'}));
    ASSERT_TRUE(writeFileAtomic(dir / "db" / "a.001", Bytes{'1'}));
    ASSERT_TRUE(writeFileAtomic(dir / "db" / "sub" / "c", Bytes{}));
    const std::string joined =
        std::string("a.001") + '\0' + "1" + "b.001" + '\0' + "2" + "sub/c" + '\0';
    char expected[32];
    std::snprintf(expected, sizeof expected, "CRC32:%08X",
                  static_cast<unsigned>(crc32(Bytes(joined.begin(), joined.end()))));
    EXPECT_EQ(fileChecksum(dir / "db"), expected);
}

TEST(WriteLog, LinesAreWrittenAndReadBack) {
    test::TempDir dir;
    const auto log = dir / "Tavrin_writes.log";
    WriteLogEntry e;
    e.time = "2026-12-13 10:51:02";
    e.family = "Ордис Р7";
    e.kind = kWriteKindDatabase;
    e.port = "/dev/pts/3";
    e.address = "3";
    e.file = "/home/a\tb/site.bor";  // a tab would split the line
    e.checksum = "CRC32:0A1B2C3D";
    e.code = 25;
    e.verified = false;
    EXPECT_EQ(formatWriteLogLine(e),
              "2026-12-13 10:51:02\tОрдис Р7\tбаза\t/dev/pts/3\t3\t/home/a b/site.bor\t"
              "CRC32:0A1B2C3D\t25\tнет");
    EXPECT_EQ(readWriteLog(log).entries.size(), 0u);  // no log yet
    for (int i = 0; i < 3; ++i) {
        e.code = i;
        e.verified = i == 2;
        EXPECT_EQ(appendWriteLog(log, e), "");
    }
    // A line of something else is skipped and counted.
    { std::ofstream(log, std::ios::app) << "not a write\n"; }
    const WriteLogContents all = readWriteLog(log);
    ASSERT_EQ(all.entries.size(), 3u);
    EXPECT_EQ(all.skipped, 1u);
    EXPECT_EQ(all.entries[1].file, "/home/a b/site.bor");
    EXPECT_EQ(all.entries[2].code, 2);
    EXPECT_TRUE(all.entries[2].verified);
    const WriteLogContents last = readWriteLog(log, 2);
    ASSERT_EQ(last.entries.size(), 2u);
    EXPECT_EQ(last.entries[0].code, 1);
    for (const char* bad : {"", "a\tb", "t\tf\tk\tp\ta\tf\tc\tx\tда",
                            "t\tf\tk\tp\ta\tf\tc\t0\tmaybe", "t\tf\tk\tp\ta\tf\tc\t0\tда\textra"})
        EXPECT_FALSE(parseWriteLogLine(bad)) << bad;
    ASSERT_TRUE(parseWriteLogLine("t\tf\tk\tp\ta\tf\tc\t-3\tда\r"));
    EXPECT_EQ(parseWriteLogLine("t\tf\tk\tp\ta\tf\tc\t-3\tда\r")->code, -3);

    // A log that cannot be written (a folder in its place) gives a warning.
    std::filesystem::create_directory(dir / "blocked.log");
    const std::string warning = appendWriteLog(dir / "blocked.log", e);
    EXPECT_EQ(warning.rfind("Запись не внесена в журнал записей в прибор (", 0), 0u) << warning;
}

}  // namespace
}  // namespace tavrin
