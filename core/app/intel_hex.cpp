#include "app/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "link/firmware_image.h"

namespace tavrin {

namespace {

constexpr int kTypeData = 0;
constexpr int kTypeEnd = 1;
constexpr int kTypeSegmentBase = 2;
constexpr int kTypeStartSegment = 3;
constexpr int kTypeLinearBase = 4;
constexpr int kTypeStartLinear = 5;

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string lineError(const std::string& what, int line) {
    return "Ошибка в файле программы, строка " + std::to_string(line) + ": " + what;
}

std::string hex4(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(v));
    return buf;
}

void putU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

bool blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// One segment being filled: its data and the span its records wrote.
struct Segment {
    Bytes data = Bytes(firmware::kSegmentDataSize, 0xFF);
    std::vector<bool> written = std::vector<bool>(firmware::kSegmentDataSize, false);
    std::uint32_t low = 0xFFFFFFFFu;  // lowest address written
    std::uint32_t high = 0;           // one past the highest
};

}  // namespace

HexImage readIntelHex(ByteSpan text, Progress* progress) {
    HexImage out;
    const int colons = static_cast<int>(std::count(text.begin(), text.end(), ':'));
    if (progress) {
        progress->setRange(0, colons);
        progress->setPosition(0);
        progress->setVisible(true);
    }
    std::map<std::uint16_t, Segment> segments;
    std::uint32_t base = 0;  // from the last type 2 or type 4 record
    bool ended = false;
    int endLine = 0;

    std::size_t pos = 0;
    int line = 0;
    while (pos < text.size()) {
        ++line;
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n')
            ++end;
        const std::size_t next = end < text.size() ? end + 1 : end;
        std::size_t first = pos;
        while (first < end && blank(text[first]))
            ++first;
        std::size_t last = end;
        while (last > first && blank(text[last - 1]))
            --last;
        pos = next;
        if (first == last) continue;  // a blank line
        if (ended) {
            out.error = lineError(
                "после записи конца файла (строка " + std::to_string(endLine) + ") есть еще строки",
                line);
            return out;
        }
        if (text[first] != ':') {
            out.error = lineError("строка не является записью HEX-файла", line);
            return out;
        }
        const std::size_t digits = last - first - 1;
        if (digits % 2 != 0 || digits < 10) {
            out.error = lineError("неверный формат записи", line);
            return out;
        }
        std::uint8_t record[5 + 255];
        const std::size_t count = digits / 2;
        if (count > sizeof(record)) {
            out.error = lineError("неверный формат записи", line);
            return out;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const int hi = hexDigit(text[first + 1 + 2 * i]);
            const int lo = hexDigit(text[first + 2 + 2 * i]);
            if (hi < 0 || lo < 0) {
                out.error = lineError("неверный формат записи", line);
                return out;
            }
            record[i] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        const int length = record[0];
        if (length > kHexMaxDataBytes) {
            out.error = lineError("в записи больше 16 байт данных", line);
            return out;
        }
        if (static_cast<std::size_t>(length) + 5 != count) {
            out.error = lineError("длина записи не совпадает с числом байт", line);
            return out;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            sum += record[i];
        if ((sum & 0xFF) != 0) {
            out.error = std::string(kHexChecksumError) + ", строка " + std::to_string(line);
            return out;
        }
        const std::uint32_t address = (record[1] << 8) | record[2];
        const int type = record[3];
        const std::uint8_t* data = record + 4;
        switch (type) {
            case kTypeData: {
                if (address + length > firmware::kSegmentDataSize) {
                    out.error = lineError("данные выходят за границу сегмента", line);
                    return out;
                }
                for (int i = 0; i < length; ++i) {
                    const std::uint32_t linear = base + address + static_cast<std::uint32_t>(i);
                    if (linear < firmware::kResumeAddress) {
                        out.error = lineError(
                            "данные по адресу " + hex4(linear >> 16) + ":" + hex4(linear & 0xFFFF) +
                                " в прибор не передаются (программа прибора начинается с адреса " +
                                hex4(firmware::kResumeAddress >> 16) + ":" +
                                hex4(firmware::kResumeAddress & 0xFFFF) + ")",
                            line);
                        return out;
                    }
                    const auto number = static_cast<std::uint16_t>(linear >> 16);
                    const std::uint32_t at = linear & 0xFFFF;
                    if (segments.find(number) == segments.end() &&
                        segments.size() + 1 >= static_cast<std::size_t>(kHexMaxSegments)) {
                        out.error = lineError("слишком много сегментов", line);
                        return out;
                    }
                    Segment& seg = segments[number];
                    if (seg.written[at]) {
                        // Two records for one byte: which one the panel is
                        // meant to get, the file does not say.
                        out.error = lineError("данные по адресу " + hex4(number) + ":" + hex4(at) +
                                                  " уже заданы выше",
                                              line);
                        return out;
                    }
                    seg.written[at] = true;
                    seg.data[at] = data[i];
                    seg.low = std::min(seg.low, at);
                    seg.high = std::max(seg.high, at + 1);
                }
                break;
            }
            case kTypeEnd:
                if (length != 0) {
                    out.error = lineError("неверная запись конца файла", line);
                    return out;
                }
                ended = true;
                endLine = line;
                break;
            case kTypeSegmentBase:
            case kTypeLinearBase: {
                if (length != 2) {
                    out.error = lineError("неверная запись адреса сегмента", line);
                    return out;
                }
                const std::uint32_t value = (data[0] << 8) | data[1];
                base = type == kTypeLinearBase ? value << 16 : value << 4;
                break;
            }
            case kTypeStartSegment:
            case kTypeStartLinear:
                if (length != 4) {
                    out.error = lineError("неверная запись адреса запуска", line);
                    return out;
                }
                break;
            default:
                out.error = lineError("неизвестный тип записи " + std::to_string(type), line);
                return out;
        }
        ++out.recordCount;
        if (progress) progress->setPosition(out.recordCount);
    }
    if (!ended) {
        out.error = lineError("нет записи конца файла: файл неполный", line);
        return out;
    }
    if (segments.empty()) {
        out.error = "Ошибка в файле программы: в файле нет данных для записи в прибор";
        return out;
    }

    // Segment 0 first, as the image always has it, then the data by segment.
    out.image.assign(firmware::kSegmentSize * (segments.size() + 1), 0xFF);
    std::fill_n(out.image.begin(), firmware::kDataOffset, 0);
    std::size_t at = firmware::kSegmentSize;
    for (const auto& [number, seg] : segments) {
        std::uint8_t* p = out.image.data() + at;
        p[firmware::kNumberOffset] = static_cast<std::uint8_t>(number >> 8);
        p[firmware::kNumberOffset + 1] = static_cast<std::uint8_t>(number);
        // The segment spans its lowest to its highest address, whatever the
        // order of the records in the file; it starts on a page.
        putU32(p + firmware::kStartOffset, seg.low & 0xFF00u);
        putU32(p + firmware::kEndOffset, seg.high);
        std::copy(seg.data.begin(), seg.data.end(), p + firmware::kDataOffset);
        at += firmware::kSegmentSize;
    }
    out.segmentCount = static_cast<int>(segments.size() + 1);
    out.ok = true;
    return out;
}

}  // namespace tavrin
