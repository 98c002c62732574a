// The simulator's own byte codecs: the 1-Wire CRC-8 that ends every frame,
// the 16-bit record checksums of the console and the Windows-1251 text of
// names. Written from the byte layouts the panels use, so that a mistake in
// the configurator's codecs is not repeated here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace panelsim {

// Dallas/Maxim 1-Wire CRC-8: reflected polynomial 0x8C, initial value 0, no
// final inversion. The CRC of no bytes is 0.
std::uint8_t crc8(const std::uint8_t* data, std::size_t n);

// Two's complement of the 8-bit sum (the bytes and the result sum to 0).
std::uint8_t negatedSum8(const std::uint8_t* data, std::size_t n);

// Two's complement of the 16-bit byte sum.
std::uint16_t negatedSum16(const std::uint8_t* data, std::size_t n);

// UTF-8 to Windows-1251; characters the code page lacks become '?'.
std::string toCp1251(const std::string& utf8);
// Windows-1251 to UTF-8 (0x98, the one unassigned byte, becomes U+FFFD).
std::string fromCp1251(const std::string& cp1251);

// Checks every codec against bytes written out by hand; false with a
// description of the first mismatch in `error`.
bool selfCheck(std::string& error);

}  // namespace panelsim
