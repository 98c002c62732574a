#include "positions.h"

namespace panelsim {

namespace {

constexpr long kRandomSpan = 20;

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

bool positiveNumber(const std::string& text, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && out > 0;
}

}  // namespace

std::uint64_t& runSeed() {
    static std::uint64_t seed = 1;
    return seed;
}

bool Position::hits(long k) const {
    switch (mode) {
        case Mode::At:
            return k == n;
        case Mode::From:
            return k >= n;
        case Mode::Every:
            return n > 0 && k % n == 0;
        case Mode::Chance:
            return static_cast<long>(mix(runSeed() * 0x100000001B3ull ^ salt << 20 ^
                                         static_cast<std::uint64_t>(k)) %
                                     100) < n;
    }
    return false;
}

bool parsePosition(const std::string& spec, std::uint64_t salt, std::string& head, Position& p,
                   std::string& error) {
    const auto at = spec.find_first_of("@%?");
    if (at == std::string::npos) {
        error = "fault '" + spec + "' needs @N, %N, @? or ?P";
        return false;
    }
    head = spec.substr(0, at);
    const std::string rest = spec.substr(at + 1);
    p.salt = salt;
    if (spec[at] == '@' && rest == "?") {
        p.mode = Position::Mode::At;
        p.n = 1 + static_cast<long>(mix(runSeed() * 31 + salt) % kRandomSpan);
        return true;
    }
    p.mode = spec[at] == '%'   ? Position::Mode::Every
             : spec[at] == '?' ? Position::Mode::Chance
                               : Position::Mode::At;
    if (!positiveNumber(rest, p.n) || (p.mode == Position::Mode::Chance && p.n > 100)) {
        error = "bad position in fault '" + spec + "'";
        return false;
    }
    return true;
}

}  // namespace panelsim
