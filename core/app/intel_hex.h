// Reader of the Intel HEX firmware files of "Ордис Р7" into the
// firmware image of firmware_image.h.
//
// The file is read line by line (a CR before the line feed and a last line
// without a line feed are accepted, blank lines are skipped). Every other
// line must be a record: ':' and hexadecimal pairs, a byte count that matches
// the pairs, at most 16 data bytes, a zero byte sum. Type 0 carries data;
// type 2 (extended segment address, base = value × 16) and type 4 (extended
// linear address, base = value × 65536) set the base of the data records
// after them; type 1 ends the file; types 3 and 5 (start addresses) are only
// checked. A data byte's linear address (base + record address) gives its
// segment (the high 16 bits) and its address in the segment (the low 16).
//
// The file is refused, with a message that names the line, when a line is
// not a record, a record is broken, the end record is missing or something
// follows it, data lie below the first byte the panel is written from
// (firmware::kResumeAddress) and so would never be sent, two records give
// one byte, or no data lie above the first byte. So a file that reads is
// sent whole.
#pragma once

#include <string>

#include "base/bytes.h"
#include "base/seams.h"

namespace tavrin {

inline constexpr int kHexMaxDataBytes = 16;
inline constexpr int kHexMaxSegments = 256;
inline constexpr const char* kHexReadTitle = "Чтение программы прибора";
inline constexpr const char* kHexChecksumError = "Ошибка КС в файле";

struct HexImage {
    bool ok = false;
    std::string error;  // the message shown when !ok (title kHexReadTitle)
    // Segments as firmware_image.h lays them out: segment 0 first (empty in
    // a file that reads), then the segments that hold data, by number.
    Bytes image;
    int segmentCount = 0;
    int recordCount = 0;  // records read
};

// `progress` (may be null) gets the range 0 .. number of ':' in the text, is
// shown, and follows the record number.
HexImage readIntelHex(ByteSpan text, Progress* progress);

}  // namespace tavrin
