#include "codec.h"

#include <cstring>

namespace panelsim {

namespace {

// The code points of bytes 0x80..0xBF of Windows-1251 (0 = unassigned).
constexpr std::uint16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

std::uint32_t codePoint(unsigned char byte) {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return 0x0410u + (byte - 0xC0u);  // А..я in order
    const std::uint16_t cp = kHigh[byte - 0x80];
    return cp == 0 ? 0xFFFDu : cp;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

unsigned char toByte(std::uint32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    for (unsigned i = 0; i < 64; ++i)
        if (kHigh[i] == cp && cp != 0) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

}  // namespace

std::uint8_t crc8(const std::uint8_t* data, std::size_t n) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint8_t>((crc >> 1) ^ 0x8C)
                            : static_cast<std::uint8_t>(crc >> 1);
    }
    return crc;
}

std::uint8_t negatedSum8(const std::uint8_t* data, std::size_t n) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    return static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
}

std::uint16_t negatedSum16(const std::uint8_t* data, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += data[i];
    return static_cast<std::uint16_t>(0x10000u - (sum & 0xFFFFu));
}

std::string toCp1251(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = '?';
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        out += static_cast<char>(toByte(cp));
        i += len;
    }
    return out;
}

std::string fromCp1251(const std::string& cp1251) {
    std::string out;
    for (const char c : cp1251)
        appendUtf8(out, codePoint(static_cast<unsigned char>(c)));
    return out;
}

bool selfCheck(std::string& error) {
    const auto u = [](const char* s) { return reinterpret_cast<const std::uint8_t*>(s); };
    // The check value of the 1-Wire CRC-8.
    if (crc8(u("123456789"), 9) != 0xA1) {
        error = "crc8(\"123456789\") is not 0xA1";
        return false;
    }
    if (crc8(nullptr, 0) != 0) {
        error = "crc8 of no bytes is not 0";
        return false;
    }
    // The computer's acknowledgement to the console is 80 04 F5 12.
    const std::uint8_t ack[] = {0x80, 0x04, 0xF5};
    if (crc8(ack, 3) != 0x12) {
        error = "crc8(80 04 F5) is not 0x12";
        return false;
    }
    const std::uint8_t record[] = {0x01, 0x02, 0xFF};  // sum 0x102
    if (negatedSum8(record, 3) != 0xFE || negatedSum16(record, 3) != 0xFEFE) {
        error = "negated sums of 01 02 FF are not FE / FEFE";
        return false;
    }
    // "Ордис Р7" and "Ёё" in Windows-1251, byte by byte.
    const std::string name = toCp1251("Ордис Р7");
    const char expected[] = "\xCE\xF0\xE4\xE8\xF1\x20\xD0\x37";
    if (name != std::string(expected, 8)) {
        error = "\"Ордис Р7\" in Windows-1251 is not CE F0 E4 E8 F1 20 D0 37";
        return false;
    }
    if (toCp1251("Ёё№") != "\xA8\xB8\xB9" || fromCp1251("\xA8\xB8\xB9\xC0\xFF") != "Ёё№Ая") {
        error = "Ё, ё, № or А..я do not map to A8, B8, B9, C0..FF";
        return false;
    }
    return true;
}

}  // namespace panelsim
