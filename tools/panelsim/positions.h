// Where a fault strikes: at the Nth request or frame ("@N"), at every Nth
// ("%N"), at one position drawn from the run's seed ("@?", 1..20), or at
// each position with a chance of P percent drawn from the seed ("?P").
// The same seed gives the same positions, so a failing run can be repeated.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace panelsim {

struct Position {
    enum class Mode { At, Every, From, Chance };
    Mode mode = Mode::At;
    long n = 1;
    std::uint64_t salt = 0;  // the fault's own stream of draws

    // `from`: the fault goes on from its position (silence).
    bool hits(long k) const;
};

// The run's seed (--seed N; 1 unless given).
std::uint64_t& runSeed();

// Splits "KIND[=ARG]" from its position and parses the position; `salt`
// tells the draws of different faults apart. False with `error` set.
bool parsePosition(const std::string& spec, std::uint64_t salt, std::string& head, Position& p,
                   std::string& error);

}  // namespace panelsim
