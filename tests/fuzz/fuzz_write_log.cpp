// Fuzz target: the write log's line reader. A line it takes is written back
// the same way and read back with the same result.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/write_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        const auto entry = tavrin::parseWriteLogLine(line);
        if (!entry) continue;
        const auto again = tavrin::parseWriteLogLine(tavrin::formatWriteLogLine(*entry));
        if (!again || again->code != entry->code || again->verified != entry->verified)
            std::abort();
    }
    return 0;
}
