// Fault injection: each fault spoils the reply to the Nth request
// ("KIND@N"), to every Nth request ("KIND%N"), to one request drawn from the
// seed ("KIND@?") or to each request with a chance of P percent ("KIND?P");
// requests count from 1.
//
//   silence        no reply from request N on (with %N: every Nth)
//   noreply        no reply to the request
//   drop[=I]       the reply loses byte I (default: its last byte)
//   badcrc         the reply's checksum is wrong
//   refuse[=S]     a refusal instead of the reply (S: the second family's code)
//   badindex       the reply echoes a wrong record index
//   stale          the reply echoes the index of the request before (r7)
//   length         the reply's body is one byte short, length and checksum consistent
//   oversize       a reply whose body (253 bytes) does not fit the reply buffer (r7)
//   garbage[=K]    K stray bytes (default 3) before the reply
//   cut[=K]        only the first K bytes of the reply (default: half)
//   delay=D        the reply starts D ms late
//   second[=T]     the second reply of a firmware frame has type T (default 0x0B)
//   wrongtype      the reply names another command (its command byte changed)
//   duplicate      the reply goes twice
//   extra[=K]      K stray bytes (default 3) right behind the reply
//   unplug         the line goes away instead of the reply (the pty is closed
//                  and the simulator ends)
//   restart[=MS]   the panel restarts on the request: no reply, nothing heard
//                  for MS ms (default 2000), unfinished work forgotten
//   lose           the Nth request that changes the panel's memory (with %N:
//                  every Nth) is answered as a success but not kept; N counts
//                  only those requests
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "panel.h"
#include "positions.h"

namespace panelsim {

struct Fault {
    enum class Kind {
        Silence,
        NoReply,
        Drop,
        BadCrc,
        Refuse,
        BadIndex,
        Stale,
        Length,
        Oversize,
        Garbage,
        Cut,
        Delay,
        Second,
        Lose,
        WrongType,
        Duplicate,
        Extra,
        Unplug,
        Restart
    };
    Kind kind;
    long arg = -1;  // -1: the kind's default
    Position at;

    bool hits(long request) const { return at.hits(request); }
};

// Parses "KIND[=ARG]" and a position; nullopt with `error` set. `salt`
// tells the draws of different faults apart.
std::optional<Fault> parseFault(const std::string& spec, std::uint64_t salt, std::string& error);

// What goes on the line for one request.
struct Outgoing {
    Bytes bytes;  // the frames, one after the other
    long delayMs = 0;
    bool silent = false;
    bool unplug = false;
    long restartMs = -1;  // >= 0: the panel restarts and is deaf this long
};

Outgoing applyFaults(const std::vector<Fault>& faults, long request, const Bytes& requestFrame,
                     std::vector<Bytes> replies, const Panel& panel);

}  // namespace panelsim
