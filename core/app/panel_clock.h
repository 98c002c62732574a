// The panel's clock against the computer's: read on connect (the version
// read, the clock query), shown in the status bar as the difference, and
// offered for setting when it is off by more than the tolerance of the
// settings file ("Допуск_часов_с" in "Общее", seconds, default 120; 0 never
// asks).
//
// Only a family whose protocol reads the clock (FamilyCommands::readTime)
// gives a difference; for the others the text says the clock cannot be read,
// it never guesses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/seams.h"
#include "link/dbase.h"

namespace tavrin {

inline constexpr const char* kClockToleranceKey = "Допуск_часов_с";
inline constexpr int kDefaultClockToleranceSeconds = 120;
inline constexpr const char* kSetClockTitle = "Установить время";

// Seconds from the computer's clock to the panel's (positive: the panel is
// ahead), both local times; nothing when the panel's date does not exist.
std::optional<std::int64_t> clockDifferenceSeconds(const LocalTime& panel,
                                                   const LocalTime& computer);

// "+3 мин 12 с", "-45 с", "+2 ч 05 мин", "-400 сут 3 ч"; "0 с" for none.
std::string formatClockDifference(std::int64_t seconds);

// Whether a difference is worth the question: more than `tolerance` seconds
// either way; a tolerance of 0 or less never asks.
bool clockNeedsSetting(std::int64_t seconds, int toleranceSeconds);

struct ClockCheck {
    bool readable = false;  // the family's protocol reads the clock
    int code = 0;           // the clock read's result code (when readable)
    std::optional<LocalTime> panel;
    LocalTime computer;
    std::optional<std::int64_t> difference;  // when read and the panel's date exists
    bool offerSetting = false;               // beyond the tolerance, or a date that does not exist
    // "Часы прибора: +3 мин 12 с от компьютера" and the like.
    std::string text;
};

// What a clock already read gives (`panel` empty: the read failed with `code`).
ClockCheck judgeClock(const std::optional<LocalTime>& panel, int code, const LocalTime& computer,
                      int toleranceSeconds);
// Reads the panel's clock without showing it (the port is closed at the end)
// and judges it against the computer's clock of the database's context.
ClockCheck checkPanelClock(DBase& db, int toleranceSeconds);
// The text for a family that cannot read the clock.
ClockCheck clockNotReadable();

// The question offered when the clock is off: the status text, then
// "Установить время?".
std::string setClockQuestion(const ClockCheck& check);

// The tolerance from the settings file (the default when missing or not a number).
int clockToleranceSeconds(const std::filesystem::path& settingsPath);

}  // namespace tavrin
