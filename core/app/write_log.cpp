#include "app/write_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>

#include "base/file_io.h"

namespace tavrin {

namespace {

constexpr std::size_t kLogFieldCount = 9;
constexpr const char* kVerifiedYes = "да";
constexpr const char* kVerifiedNo = "нет";
// At most this much of the log is read.
constexpr std::size_t kMaxWriteLogBytes = 64u << 20;

std::string logField(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
    return text.empty() ? "-" : text;
}

std::string hexWord(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(v));
    return text;
}

}  // namespace

const std::vector<std::string>& writeLogColumns() {
    static const std::vector<std::string> columns = {
        "Время",     "Прибор",   "Что", "Порт", "Адрес", "Файл", "Контрольная сумма",
        "Результат", "Проверено"};
    return columns;
}

std::filesystem::path writeLogPath(const std::filesystem::path& settingsPath) {
    return settingsPath.parent_path() / kWriteLogFileName;
}

std::uint32_t crc32(ByteSpan bytes, std::uint32_t crc) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (const std::uint8_t b : bytes)
        crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string fileChecksum(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
        Bytes bytes;
        if (!readWholeFile(path, bytes)) return {};
        return "CRC32:" + hexWord(crc32(bytes));
    }
    std::vector<std::pair<std::string, fs::path>> files;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.emplace_back(pathToUtf8(it->path().lexically_relative(path)), it->path());
    }
    if (ec) return {};
    for (auto& f : files)
        std::replace(f.first.begin(), f.first.end(), '\\', '/');
    std::sort(files.begin(), files.end());
    std::uint32_t crc = 0;
    for (const auto& [name, file] : files) {
        Bytes bytes;
        if (!readWholeFile(file, bytes)) return {};
        Bytes head(name.begin(), name.end());
        head.push_back(0);
        crc = crc32(head, crc);
        crc = crc32(bytes, crc);
    }
    return "CRC32:" + hexWord(crc);
}

std::string formatWriteLogLine(const WriteLogEntry& e) {
    const std::string fields[kLogFieldCount] = {
        logField(e.time),     logField(e.family),     logField(e.kind),
        logField(e.port),     logField(e.address),    logField(e.file),
        logField(e.checksum), std::to_string(e.code), e.verified ? kVerifiedYes : kVerifiedNo};
    std::string line;
    for (std::size_t i = 0; i < kLogFieldCount; ++i)
        line += (i ? "\t" : "") + fields[i];
    return line;
}

std::optional<WriteLogEntry> parseWriteLogLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        f.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    if (f.size() != kLogFieldCount) return std::nullopt;
    const std::string& code = f[7];
    const bool negative = !code.empty() && code[0] == '-';
    const std::string digits = negative ? code.substr(1) : code;
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    if (f[8] != kVerifiedYes && f[8] != kVerifiedNo) return std::nullopt;
    WriteLogEntry e;
    e.time = f[0];
    e.family = f[1];
    e.kind = f[2];
    e.port = f[3];
    e.address = f[4];
    e.file = f[5];
    e.checksum = f[6];
    e.code = std::stoi(digits) * (negative ? -1 : 1);
    e.verified = f[8] == kVerifiedYes;
    return e;
}

WriteLogEntry makeWriteLogEntry(const DBase& db, const std::string& kind, const std::string& file,
                                bool changed, int code, bool verified) {
    SystemClock system;
    const Clock& clock = db.context().clock ? *db.context().clock : system;
    const LocalTime t = clock.now();
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    WriteLogEntry e;
    e.time = stamp;
    e.family = db.traits().name;
    e.kind = kind;
    e.port = db.simulation ? "имитация" : db.portName;
    e.address =
        db.traits().showsPanelAddress ? std::to_string(std::max(db.PanelAddress(), 1)) : "-";
    e.file = file;
    if (file.empty()) {
        e.checksum = "-";
    } else if (changed) {
        e.checksum = "изменена";
    } else {
        e.checksum = fileChecksum(pathFromUtf8(file));
        if (e.checksum.empty()) e.checksum = "не прочитан";
    }
    e.code = code;
    e.verified = verified;
    return e;
}

std::string appendWriteLog(const std::filesystem::path& log, const WriteLogEntry& entry) {
    const std::string line = formatWriteLogLine(entry) + "\n";
    errno = 0;
    std::ofstream out(log, std::ios::binary | std::ios::app);
    if (out) {
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        out.flush();
    }
    if (out) return {};
    const int error = errno;
    return "Запись не внесена в журнал записей в прибор (" + pathToUtf8(log) +
           "): " + (error ? systemErrorText(error) : std::string("ошибка записи"));
}

WriteLogContents readWriteLog(const std::filesystem::path& log, std::optional<std::size_t> last) {
    WriteLogContents out;
    std::error_code ec;
    if (!std::filesystem::exists(log, ec)) return out;
    Bytes bytes;
    FileError error;
    bool truncated = false;
    if (!readWholeFile(log, bytes, &error, kMaxWriteLogBytes, &truncated)) {
        out.error = error.code ? systemErrorText(error.code) : error.message;
        return out;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        const std::string_view line = text.substr(start, nl - start);
        start = nl + 1;
        if (line.empty() || line == "\r") continue;
        if (auto e = parseWriteLogLine(line)) {
            out.entries.push_back(std::move(*e));
        } else {
            ++out.skipped;
        }
    }
    if (last && out.entries.size() > *last)
        out.entries.erase(out.entries.begin(),
                          out.entries.end() - static_cast<std::ptrdiff_t>(*last));
    return out;
}

}  // namespace tavrin
