// The write log: one line for every write to a panel (a database or a part
// of it, firmware, the clock), by the gui and the cli alike, in
// "Tavrin_writes.log" beside the settings file. A line is UTF-8, its fields
// separated by tabs:
//
//   time (YYYY-MM-DD HH:MM:SS)  family  what ("база", "ПО", "время")  port
//   panel address ("-" where the family has none)  file ("-" for none)
//   checksum  result code  verified ("да"/"нет")
//
// The checksum is "CRC32:XXXXXXXX", the CRC-32 (IEEE 802.3) of the file's
// bytes; for a folder, of its files' relative names (with "/"), each followed
// by a zero byte and the file's bytes, in name order. "изменена" stands in
// its place when the database written held edits its file did not, "-"
// without a file. Tabs and line breaks inside a field become blanks.
//
// Appending never fails the write it records: a log that cannot be written
// gives a warning text only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/seams.h"
#include "link/dbase.h"

namespace tavrin {

inline constexpr const char* kWriteLogFileName = "Tavrin_writes.log";
inline constexpr const char* kWriteLogTitle = "Журнал записей в прибор";
inline constexpr const char* kWriteKindDatabase = "база";
inline constexpr const char* kWriteKindFirmware = "ПО";
inline constexpr const char* kWriteKindClock = "время";

struct WriteLogEntry {
    std::string time;  // "2026-12-13 10:51:02"
    std::string family;
    std::string kind;
    std::string port;
    std::string address;
    std::string file;
    std::string checksum;
    int code = 0;
    bool verified = false;
};

// The names of the fields, in the order of a line (the window's columns).
const std::vector<std::string>& writeLogColumns();

// The log beside the settings file.
std::filesystem::path writeLogPath(const std::filesystem::path& settingsPath);

std::uint32_t crc32(ByteSpan bytes, std::uint32_t crc = 0);
// The checksum field of a file or folder, or empty when it cannot be read.
std::string fileChecksum(const std::filesystem::path& path);

std::string formatWriteLogLine(const WriteLogEntry& entry);
// Nothing for a line that is not a log line.
std::optional<WriteLogEntry> parseWriteLogLine(std::string_view line);

// The entry for a write of `db` (its family, port and panel address) now;
// `file` is the file or folder written ("" for none), `changed` says the
// database held edits the file lacks.
WriteLogEntry makeWriteLogEntry(const DBase& db, const std::string& kind, const std::string& file,
                                bool changed, int code, bool verified);

// Appends one line; the warning text when it could not, else empty.
std::string appendWriteLog(const std::filesystem::path& log, const WriteLogEntry& entry);

struct WriteLogContents {
    std::vector<WriteLogEntry> entries;  // oldest first
    std::size_t skipped = 0;             // lines that are not log lines
    std::string error;                   // the file exists but cannot be read
};
// The log's entries (the last `last` when given); no file is an empty log.
WriteLogContents readWriteLog(const std::filesystem::path& log,
                              std::optional<std::size_t> last = std::nullopt);

}  // namespace tavrin
