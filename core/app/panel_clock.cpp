#include "app/panel_clock.h"

#include <cstdio>
#include <cstdlib>

#include "settings/ini_file.h"
#include "settings/settings.h"

namespace tavrin {

namespace {

constexpr const char* kClockPrefix = "Часы прибора: ";

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

bool dateExists(const LocalTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= daysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t secondsSinceEpoch(const LocalTime& t) {
    return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string clockStamp(const LocalTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d.%02d.%02d %02d:%02d:%02d", t.day, t.month, t.year % 100,
                  t.hour, t.minute, t.second);
    return text;
}

}  // namespace

std::optional<std::int64_t> clockDifferenceSeconds(const LocalTime& panel,
                                                   const LocalTime& computer) {
    if (!dateExists(panel) || !dateExists(computer)) return std::nullopt;
    return secondsSinceEpoch(panel) - secondsSinceEpoch(computer);
}

std::string formatClockDifference(std::int64_t seconds) {
    if (seconds == 0) return "0 с";
    const char* sign = seconds > 0 ? "+" : "-";
    const std::uint64_t a = seconds > 0 ? static_cast<std::uint64_t>(seconds)
                                        : static_cast<std::uint64_t>(-(seconds + 1)) + 1;
    const auto n = [](std::uint64_t v) { return std::to_string(v); };
    std::string text;
    if (a < 60) {
        text = n(a) + " с";
    } else if (a < 3600) {
        text = n(a / 60) + " мин " + n(a % 60) + " с";
    } else if (a < 86400) {
        text = n(a / 3600) + " ч " + n(a % 3600 / 60) + " мин";
    } else {
        text = n(a / 86400) + " сут " + n(a % 86400 / 3600) + " ч";
    }
    return sign + text;
}

bool clockNeedsSetting(std::int64_t seconds, int toleranceSeconds) {
    if (toleranceSeconds <= 0) return false;
    return seconds > toleranceSeconds || seconds < -static_cast<std::int64_t>(toleranceSeconds);
}

ClockCheck judgeClock(const std::optional<LocalTime>& panel, int code, const LocalTime& computer,
                      int toleranceSeconds) {
    ClockCheck c;
    c.readable = true;
    c.code = code;
    c.panel = panel;
    c.computer = computer;
    if (!panel) {
        c.text = std::string(kClockPrefix) + "не прочитаны";
        return c;
    }
    c.difference = clockDifferenceSeconds(*panel, computer);
    if (!c.difference) {
        // A clock that shows a date that does not exist is wrong by any measure.
        c.text = std::string(kClockPrefix) + "неверная дата " + clockStamp(*panel);
        c.offerSetting = toleranceSeconds > 0;
        return c;
    }
    c.text = std::string(kClockPrefix) +
             (*c.difference == 0 ? "совпадают с компьютером"
                                 : formatClockDifference(*c.difference) + " от компьютера");
    c.offerSetting = clockNeedsSetting(*c.difference, toleranceSeconds);
    return c;
}

ClockCheck clockNotReadable() {
    ClockCheck c;
    c.text = std::string(kClockPrefix) + "прибор этого типа их не сообщает";
    return c;
}

ClockCheck checkPanelClock(DBase& db, int toleranceSeconds) {
    if (!db.traits().commands.readTime) return clockNotReadable();
    const int code = db.ReadDeviceClock();
    SystemClock system;
    const Clock& clock = db.context().clock ? *db.context().clock : system;
    const LocalTime now = clock.now();
    return judgeClock(code == 0 ? db.LastDeviceTime() : std::nullopt, code, now, toleranceSeconds);
}

std::string setClockQuestion(const ClockCheck& check) {
    return check.text + ".\nУстановить время?";
}

int clockToleranceSeconds(const std::filesystem::path& settingsPath) {
    IniFile ini;
    if (settingsPath.empty() || !ini.load(settingsPath)) return kDefaultClockToleranceSeconds;
    const auto v = ini.value(kGeneralSection, kClockToleranceKey);
    if (!v || v->empty() || v->size() > 9 ||
        v->find_first_not_of("0123456789") != std::string::npos)
        return kDefaultClockToleranceSeconds;
    return std::atoi(v->c_str());
}

}  // namespace tavrin
