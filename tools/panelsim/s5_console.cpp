#include "s5_console.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "codec.h"
#include "positions.h"
#include "pty_line.h"
#include "s5_console_db.h"

namespace panelsim::s5 {
namespace {

constexpr std::uint8_t kFromComputer = 0x80;
constexpr std::uint8_t kAckKind = 0xF5;
// A computer frame whose bytes stop coming for this long is dropped.
constexpr std::uint64_t kFrameGapNs = 50ull * 1000000ull;
constexpr std::uint64_t kMs = 1000000ull;

// Record sizes on the wire and the reply types: more follow / last.
struct RecordKind {
    std::uint8_t type, last;
    std::size_t size;
};
constexpr RecordKind kDevices{'U', 'V', 63};
constexpr RecordKind kObjects{'Q', 'X', 96};
constexpr RecordKind kKeys{'S', 'W', 32};

enum class FaultKind {
    Silence,       // =MS: say nothing for MS ms (default 6000) before the frame
    Foreign,       // a frame starting with 0x47 before the frame
    BadLength,     // the frame's length byte one too large (once)
    BadCrc,        // the frame's checksum wrong (once)
    ChangedCode,   // after the frame is answered, a repeat of it with another code
    Resync,        // a 0x60 (answered) before the frame
    Refuse,        // 0x75 instead of the frame
    WrongType,     // a record frame with another record type
    WrongAddress,  // a record frame with another LCP
    Split,         // the frame in two pieces 30 ms apart
    Garbage,       // =K stray bytes right behind the frame (default 3)
    Long,          // the frame padded to =K bytes (default 120)
    Repeat,        // the answer to the frame is lost: the frame goes again
    BadRecord,     // a record in the frame fails its own checksum
    Lose,          // the Nth record written (counted from 1) is answered but not kept
    BadIndex,      // a record, file or dustiness frame with the next index / chunk number
    Cut,           // only the first =K bytes of the frame (default: half); its length byte
                   // promises more
    WrongCode,     // the frame with another reply code (0x70 becomes 0x73, others 0x70)
    Busy,          // "done" (0x64) instead of the frame: the console has nothing to say
    Lost,          // the frame is lost on the line: the console repeats it later
    Duplicate,     // the frame goes twice in a row with the same number
    Restart,       // the console restarts: it opens its link anew with 0x60 and forgets
                   // the tables and SD file it was receiving; the frame is not sent
    Unplug,        // the line goes away (the pty is closed) and the simulator ends
};

struct ConsoleFault {
    FaultKind kind;
    long arg = -1;
    Position at;
    bool hits(long frame) const { return at.hits(frame); }
};

struct KindName {
    const char* name;
    FaultKind kind;
};
constexpr KindName kKinds[] = {
    {"silence", FaultKind::Silence},
    {"foreign", FaultKind::Foreign},
    {"badlength", FaultKind::BadLength},
    {"badcrc", FaultKind::BadCrc},
    {"changedcode", FaultKind::ChangedCode},
    {"resync", FaultKind::Resync},
    {"refuse", FaultKind::Refuse},
    {"wrongtype", FaultKind::WrongType},
    {"wrongaddress", FaultKind::WrongAddress},
    {"split", FaultKind::Split},
    {"garbage", FaultKind::Garbage},
    {"long", FaultKind::Long},
    {"repeat", FaultKind::Repeat},
    {"badrecord", FaultKind::BadRecord},
    {"lose", FaultKind::Lose},
    {"badindex", FaultKind::BadIndex},
    {"cut", FaultKind::Cut},
    {"wrongcode", FaultKind::WrongCode},
    {"busy", FaultKind::Busy},
    {"nolink", FaultKind::Refuse},
    {"lost", FaultKind::Lost},
    {"duplicate", FaultKind::Duplicate},
    {"restart", FaultKind::Restart},
    {"unplug", FaultKind::Unplug},
    {"delay", FaultKind::Silence},
    {"extra", FaultKind::Garbage},
};

std::optional<ConsoleFault> parse(const std::string& spec, std::uint64_t salt, std::string& error) {
    ConsoleFault f{FaultKind::Silence, -1, Position{}};
    std::string head, arg;
    if (!parsePosition(spec, salt, head, f.at, error)) return std::nullopt;
    if (const auto eq = head.find('='); eq != std::string::npos) {
        arg = head.substr(eq + 1);
        head.resize(eq);
    }
    bool known = false;
    for (const auto& k : kKinds) {
        if (head == k.name) {
            f.kind = k.kind;
            known = true;
        }
    }
    if (!known) {
        error = "unknown s5 fault '" + head + "'";
        return std::nullopt;
    }
    if (!arg.empty()) {
        char* end = nullptr;
        f.arg = std::strtol(arg.c_str(), &end, 0);
        if (!end || *end || f.arg < 0) {
            error = "bad value in fault '" + spec + "'";
            return std::nullopt;
        }
    }
    return f;
}

// Archive file n: the events of an earlier week (the demo's), or a few
// generated ones.
Bytes archiveFile(const ConsoleDb& db, const ConsoleOptions& o, int n) {
    return o.demo ? demoEventFile(db, 40 + 10 * n, 7 * n) : eventFile(db, 5 + n, n);
}

void seal(Bytes& f) {
    f[1] = static_cast<std::uint8_t>(f.size());
    f.back() = crc8(f.data(), f.size() - 1);
}

// A console frame without its start byte's sequence number yet.
Bytes frame(std::uint8_t code, const Bytes& data = {}) {
    Bytes f{0x50, 0, code};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(0);
    seal(f);
    return f;
}

std::string hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (const std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X ", x);
        s += buf;
    }
    return s;
}

class Console {
  public:
    Console(const ConsoleOptions& o, ConsoleDb db) : o_(o), db_(std::move(db)) {
        std::string error;
        for (std::size_t i = 0; i < o.faults.size(); ++i)
            faults_.push_back(*parse(o.faults[i], i + 1, error));
        if (o.demo) {
            for (auto& [name, data] : demoSdFiles())
                sdFiles_[name] = data;
        }
    }

    // The console's answer to one computer frame (a request).
    Bytes answer(const Bytes& req) {
        const std::uint8_t kind = req[2];
        const auto at = [&req](std::size_t i) -> std::uint8_t {
            return i + 1 < req.size() ? req[i] : 0;
        };
        const int lcp = at(3);
        switch (kind) {
            case 's': {
                if (lcp != 0 && (!lcpExists(lcp) || noLink(lcp))) return frame(0x75);
                return frame(0x73,
                             {static_cast<std::uint8_t>(lcp == 0 ? o_.firmware : 10 + lcp), 0, 0});
            }
            case 'o': {
                const RecordKind* k = recordKind(at(4));
                if (!k || req.size() != 7 || lcp > 64) return frame(0x75);
                if (noLink(lcp)) return frame(0x75);
                return recordFrame(lcp, *k, at(5));
            }
            case 'n':
                return written(req);
            case 'm': {
                if (!lcpExists(lcp) || noLink(lcp)) return frame(0x75);
                if (at(4) == '1' && req.size() == 7) {
                    // The devices the LCP holds itself, which may differ from
                    // the console's table of that LCP.
                    const std::vector<Bytes>& own = lcpDevices(lcp);
                    const int index = at(5);
                    Bytes data{0x8D, static_cast<std::uint8_t>(lcp)};
                    // Past the last device: a record of zeros under another index.
                    const bool past = index >= static_cast<int>(own.size());
                    data.push_back(static_cast<std::uint8_t>(past ? 0xFF : index));
                    const Bytes r =
                        past ? Bytes(kDevices.size, 0) : own[static_cast<std::size_t>(index)];
                    data.insert(data.end(), r.begin(), r.end());
                    return frame(0x70, data);
                }
                if (at(4) == 'c') return lcpCommand(lcp, req);
                return frame(0x75);
            }
            case 't': {
                if (req.size() != 6 || lcp > 64 || noLink(lcp)) return frame(0x75);
                const int k = at(4);
                std::uint16_t sum = 0;
                if (k >= 1 && k <= 3) sum = tableChecksum(k - 1, list(lcp, *kindByIndex(k - 1)));
                return frame(0x74,
                             {static_cast<std::uint8_t>(sum), static_cast<std::uint8_t>(sum >> 8)});
            }
            case 'u':
                return dust(lcp, at(4));
            case 'v':
                return fileChunk(req);
            case 0xF0:
                return sdWrite(req);
            case 0xF1: {
                const std::string name(req.begin() + 4, req.end() - 1);
                if (req.size() < 6 || !sdFiles_.count(name)) return frame(0x75);
                logOp("replace " + name + " " + std::to_string(at(3)));
                return frame(0x64);
            }
            case 0xF2:
                if (req.size() != 5) return frame(0x75);
                logOp("clear " + std::to_string(at(3)));
                return frame(0x64);
            case 0xF3: {
                if (req.size() != 12) return frame(0x75);
                char text[80];
                std::snprintf(text, sizeof text, "clock %04d-%02d-%02d %02d:%02d:%02d weekday %d",
                              (req[3] << 8) | req[4], req[5], req[6], req[8], req[9], req[10],
                              req[7]);
                logOp(text);
                return frame(0x64);
            }
            default:
                return frame(0x75);
        }
    }

    int run() {
        PtyLine line;
        std::string error;
        if (!line.open(error)) {
            std::cerr << "tavrin-panelsim: " << error << "\n";
            return 1;
        }
        line.setBaud(o_.baud);
        line_ = &line;
        std::cout << line.slavePath() << std::endl;

        next_ = frame(0x60);
        nextAt_ = monotonicNs();
        Bytes partial;
        std::uint64_t lastRx = 0, rxWireEnd = 0;
        for (;;) {
            const std::uint64_t now = monotonicNs();
            // The next frame is handed to the line at once; the line starts it on time.
            if (!waiting_) sendNext(std::max(now, nextAt_));
            if (unplugged_) break;
            if (waiting_ && now >= repeatAt_) repeat(now);
            const std::uint64_t wake = waiting_ ? repeatAt_ : nextAt_;
            int timeout = wake > now ? static_cast<int>((wake - now) / kMs) + 1 : 0;
            if (!partial.empty()) timeout = std::min(timeout, 20);
            pollfd fds[2] = {{line.masterFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
            const int pr = ::poll(fds, 2, timeout);
            if (pr < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                char buf[256];
                if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
            }
            const std::uint64_t t = monotonicNs();
            if (!partial.empty() && t - lastRx > kFrameGapNs) partial.clear();
            if (!(fds[0].revents & POLLIN)) continue;
            std::uint8_t buf[512];
            const ssize_t n = ::read(line.masterFd(), buf, sizeof buf);
            if (n <= 0) continue;
            rxWireEnd = std::max(rxWireEnd, t) + static_cast<std::uint64_t>(n) * line.byteNs();
            lastRx = t;
            for (ssize_t i = 0; i < n; ++i) {
                if (partial.empty() && buf[i] != kFromComputer) continue;  // not a start byte
                partial.push_back(buf[i]);
                if (partial.size() < 2 || partial.size() < partial[1]) continue;
                const Bytes got = partial;
                partial.clear();
                received(got, std::max(rxWireEnd, monotonicNs()));
            }
        }
        line.unplug();
        return 0;
    }

    const ConsoleDb& db() const { return db_; }

  private:
    // The devices LCP L holds itself: at first the console's table of it and
    // the devices an earlier autoconfiguration found on its loop that the
    // console's table lacks (--new-devices); a device table written to the
    // console is passed on to the LCP and becomes its own.
    std::vector<Bytes>& lcpDevices(int lcp) {
        auto& own = own_[static_cast<std::size_t>(lcp)];
        if (own) return *own;
        own = list(lcp, kDevices);
        for (int k = 0; k < o_.newDevices && own->size() < 255; ++k) {
            Bytes d(kDevices.size, 0);
            const auto slot = static_cast<std::uint8_t>(own->size());
            d[0] = slot;
            d[1] = 17;  // a smoke detector
            d[2] = 8;
            d[3] = 0x81;
            d[6] = static_cast<std::uint8_t>(0xA0 + k);
            d[7] = static_cast<std::uint8_t>(lcp);
            const std::string name = toCp1251("ВЕРС-ДИП " + std::to_string(slot));
            for (std::size_t i = 0; i < 20; ++i)
                d[41 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
            sealRecord(0, d);
            own->push_back(d);
        }
        return *own;
    }

    // 'm' 'c': a command to the LCP (80 08 6D L 63 01 command CRC) or to one of
    // its devices (80 09 6D L 63 31 command device CRC; command 2: 80 0C 6D L
    // 63 31 02 device serial-lo serial-hi action CRC). A device answers only
    // while the LCP is not autoconfiguring, it has not been told to keep
    // silent and the serial number (command 2) is its own.
    Bytes lcpCommand(int lcp, const Bytes& req) {
        const auto L = static_cast<std::uint8_t>(lcp);
        const bool lcpForm = req.size() == 8 && req[5] == 0x01;
        const bool deviceForm = req[5] == '1' && ((req.size() == 9 && req[6] != 2) ||
                                                  (req.size() == 12 && req[6] == 2));
        if (!lcpForm && !deviceForm) return frame(0x75);
        const std::uint8_t command = req[6];
        auto& state = lcpState_[static_cast<std::size_t>(lcp)];
        if (lcpForm) {
            switch (command) {
                case 15:
                    logOp("power-cycle " + std::to_string(lcp));
                    return frame(0x64);
                case 0xF0:
                    logOp("sleep " + std::to_string(lcp));
                    for (const Bytes& d : lcpDevices(lcp))
                        state.devices[d[0]][2] = 1;
                    return frame(0x64);
                case 0xF2:
                    // The LCP forgets its database and learns its loop anew.
                    state.autoconfig = true;
                    lcpDevices(lcp);
                    logOp("autoconfig start " + std::to_string(lcp));
                    return frame(0x64);
                case 0xF3:
                    logOp(std::string("autoconfig stop ") + std::to_string(lcp) +
                          (state.autoconfig ? "" : " idle"));
                    state.autoconfig = false;
                    return frame(0x64);
                default:
                    return frame(0x75);
            }
        }
        const std::uint8_t device = req[7];
        const std::vector<Bytes>& own = lcpDevices(lcp);
        const auto found = std::find_if(own.begin(), own.end(),
                                        [device](const Bytes& r) { return r[0] == device; });
        if (found == own.end() || state.autoconfig) return frame(0x75);
        const Bytes& r = *found;
        auto& muted = state.muted[device];
        auto& s = state.devices[device];
        switch (command) {
            case 1:
                if (muted) return frame(0x75);
                return frame(0x72, {L, device, r[1], r[6], r[7]});
            case 2: {
                if (muted || req[8] != r[6] || req[9] != r[7]) return frame(0x75);
                const std::uint8_t action = req[10];
                // State bytes: mode (0 normal, 1 on, 2 armed, 3 disarmed),
                // the last action, asleep.
                switch (action) {
                    case 0:
                        break;
                    case 3:
                        s[0] = 1;
                        break;
                    case 7:
                        s[0] = 2;
                        break;
                    case 8:
                        s[0] = 3;
                        break;
                    case 0xFE:
                        s = {0, 0, 0};
                        break;
                    default:
                        return frame(0x75);
                }
                if (action != 0) {
                    s[1] = action;
                    logOp("device " + std::to_string(lcp) + " " + std::to_string(device) +
                          " action " + std::to_string(action));
                }
                return frame(0x72, {L, device, r[1], s[0], s[1], s[2]});
            }
            case 3:
            case 4:
                muted = command == 3;
                logOp("device " + std::to_string(lcp) + " " + std::to_string(device) +
                      (muted ? " mute" : " unmute"));
                return frame(0x64);
            default:
                return frame(0x75);
        }
    }

    bool lcpExists(int lcp) const { return lcp >= 1 && lcp <= db_.lcps; }
    bool noLink(int lcp) const {
        return std::find(o_.noLink.begin(), o_.noLink.end(), lcp) != o_.noLink.end();
    }
    static const RecordKind* recordKind(std::uint8_t type) {
        for (const RecordKind* k : {&kDevices, &kObjects, &kKeys})
            if (k->type == type) return k;
        return nullptr;
    }
    static const RecordKind* kindByIndex(int i) {
        return i == 0 ? &kDevices : i == 1 ? &kObjects : &kKeys;
    }
    static std::size_t kindIndex(const RecordKind& k) {
        return &k == &kDevices ? 0 : &k == &kObjects ? 1 : 2;
    }
    const std::vector<Bytes>& list(int lcp, const RecordKind& k) const {
        static const std::vector<Bytes> none;
        if (lcp < 0 || lcp > 64 || (lcp != 0 && !lcpExists(lcp))) return none;
        return db_.records[static_cast<std::size_t>(lcp)][kindIndex(k)];
    }
    int count(int lcp, const RecordKind& k) const { return static_cast<int>(list(lcp, k).size()); }
    Bytes record(int lcp, const RecordKind& k, int index) const {
        return list(lcp, k)[static_cast<std::size_t>(index)];
    }
    // A record of a series; past the end (and for an LCP the console does not
    // have) the last type with a record of zeros: the table is empty.
    Bytes recordFrame(int lcp, const RecordKind& k, int index) {
        const int n = count(lcp, k);
        Bytes data{index + 1 < n ? k.type : k.last, static_cast<std::uint8_t>(lcp),
                   static_cast<std::uint8_t>(index)};
        Bytes r = index < n ? record(lcp, k, index) : Bytes(k.size, 0);
        for (const ConsoleFault& fault : faults_) {
            // A record that fails its own checksum (the frame's stays right).
            if (fault.kind == FaultKind::BadRecord && fault.hits(frames_ + 1) && index < n)
                r[10] ^= 0x01;
        }
        data.insert(data.end(), r.begin(), r.end());
        return frame(0x70, data);
    }

    // 'n': one record of a table the computer writes. The first record (index
    // 0) starts the table anew, the last-type record ends it; a last-type
    // record of zeros at index 0 empties the table, and an empty device table
    // tells the console that its LCPs end before that LCP.
    Bytes written(const Bytes& req) {
        if (req.size() < 7) return frame(0x75);
        const int lcp = req[3];
        const std::uint8_t type = req[4];
        const int index = req[5];
        int kind = -1;
        bool last = false;
        const std::pair<std::uint8_t, std::uint8_t> types[3] = {{'T', 'V'}, {'P', 'X'}, {'R', 'W'}};
        for (int k = 0; k < 3; ++k) {
            if (type == types[k].first) kind = k;
            if (type == types[k].second) {
                kind = k;
                last = true;
            }
        }
        if (kind < 0 || lcp > 64 || (lcp == 0 && kind != 2) ||
            req.size() != 7 + kWireSize[static_cast<std::size_t>(kind)]) {
            return frame(0x75);
        }
        if (noLink(lcp)) return frame(0x75);
        Bytes r(req.begin() + 6, req.end() - 1);
        const bool zero = std::all_of(r.begin(), r.end(), [](std::uint8_t b) { return b == 0; });
        auto& pending = pending_[static_cast<std::size_t>(lcp)][static_cast<std::size_t>(kind)];
        // The record just taken, heard again (its acknowledgement was lost):
        // acknowledged again, kept once.
        if (!last && index + 1 == static_cast<int>(pending.size()) && pending.back() == r)
            return frame(0x71, {static_cast<std::uint8_t>(index)});
        if (index == 0) pending.clear();
        // Records come in order, each with a right checksum; only the table's
        // single last record may be all zero (the empty table).
        if (index != static_cast<int>(pending.size()) || (!zero && !recordChecksumOk(kind, r)) ||
            (zero && !(last && index == 0))) {
            logOp("write refused " + std::to_string(lcp) + " " + std::to_string(kind) + " " +
                  std::to_string(index));
            return frame(0x75);
        }
        if (index == 0) lost_.clear();
        if (!zero) {
            pending.push_back(r);
            ++recordsWritten_;
            for (const ConsoleFault& fault : faults_) {
                if (fault.kind == FaultKind::Lose && fault.hits(recordsWritten_))
                    lost_.push_back(pending.size() - 1);
            }
        }
        if (!last) return frame(0x71, {static_cast<std::uint8_t>(index)});
        // A record the fault loses was answered like the others but is not kept.
        std::vector<Bytes> kept;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if (std::find(lost_.begin(), lost_.end(), i) == lost_.end()) kept.push_back(pending[i]);
        }
        commit(lcp, kind, kept);
        pending.clear();
        lost_.clear();
        return frame(0x64);
    }

    void commit(int lcp, int kind, const std::vector<Bytes>& table) {
        if (lcp == 0) {
            db_.records[0][2] = table;
        } else if (kind == 0 && table.empty()) {
            // No LCP from here on.
            for (int l = lcp; l <= 64; ++l)
                db_.records[static_cast<std::size_t>(l)] = {};
            db_.lcps = std::min(db_.lcps, lcp - 1);
        } else {
            if (kind == 0) db_.lcps = std::max(db_.lcps, lcp);
            db_.records[static_cast<std::size_t>(lcp)][static_cast<std::size_t>(kind)] = table;
            // The console passes its new device table on to the LCP.
            if (kind == 0) own_[static_cast<std::size_t>(lcp)] = table;
        }
        logOp("table " + std::to_string(lcp) + " " + std::to_string(kind) + " " +
              std::to_string(table.size()));
        if (!o_.db.empty() && !saveDb(o_.db, db_))
            std::cerr << "tavrin-panelsim: cannot save " << o_.db << "\n";
    }

    // 'u': (slot, value) pairs of the LCP's detectors, eight a chunk.
    Bytes dust(int lcp, int chunk) {
        if (!lcpExists(lcp) || noLink(lcp)) return frame(0x75);
        static constexpr std::uint8_t kDetectors[] = {12, 36, 17, 25, 32, 33, 42, 37};
        // The demo keeps the dustiness of its smoke detectors only.
        static constexpr std::uint8_t kSmoke[] = {17, 26};
        std::vector<std::uint8_t> slots;
        const auto& devices = list(lcp, kDevices);
        for (std::size_t i = 0; i < devices.size(); ++i) {
            const bool kept = o_.demo ? std::find(std::begin(kSmoke), std::end(kSmoke),
                                                  devices[i][1]) != std::end(kSmoke)
                                      : std::find(std::begin(kDetectors), std::end(kDetectors),
                                                  devices[i][1]) != std::end(kDetectors);
            if (kept) slots.push_back(static_cast<std::uint8_t>(i));
        }
        constexpr std::size_t kPairs = 8;
        const std::size_t first = static_cast<std::size_t>(chunk) * kPairs;
        Bytes data{static_cast<std::uint8_t>(lcp)};
        for (std::size_t i = first; i < std::min(slots.size(), first + kPairs); ++i) {
            data.push_back(slots[i]);
            data.push_back(static_cast<std::uint8_t>(o_.demo ? demoDustiness(lcp, slots[i])
                                                             : (slots[i] * 3 + lcp) % 11));
        }
        return frame(first + kPairs < slots.size() ? 0x76 : 0x77, data);
    }

    // 'v': a file of the console in 64-byte chunks ('R' more follow, 'T' last).
    Bytes fileChunk(const Bytes& req) {
        if (req.size() < 7) return frame(0x75);
        const int chunk = req[3] | (req[4] << 8);
        const std::string name(req.begin() + 5, req.end() - 1);
        Bytes file;
        if (name == "EVENTS.dat") {
            file = o_.demo ? demoEventFile(db_, o_.journal, 0) : eventFile(db_, o_.journal, 0);
        } else if (name == "ARCH.dat") {
            file = archiveList(o_.archives);
        } else {
            int n = 0;
            for (int a = 1; a <= o_.archives; ++a)
                if (name == archiveName(a)) n = a;
            if (n == 0) return frame(0x75);
            file = archiveFile(db_, o_, n);
        }
        constexpr std::size_t kChunk = 64;
        const std::size_t from = static_cast<std::size_t>(chunk) * kChunk;
        const std::size_t to = std::min(file.size(), from + kChunk);
        Bytes data{static_cast<std::uint8_t>(to >= file.size() ? 'T' : 'R'), req[3], req[4]};
        if (from < file.size())
            data.insert(data.end(), file.begin() + static_cast<std::ptrdiff_t>(from),
                        file.begin() + static_cast<std::ptrdiff_t>(to));
        return frame(0x70, data);
    }

    // 0xF0: a file onto the SD card: the header names it (chunk 0), then the
    // chunks from 1 in order, 80 bytes each (the frame: data + 7 bytes, a
    // zero before the checksum), the last one shorter with bit 7 of the
    // number's high byte set.
    Bytes sdWrite(const Bytes& req) {
        if (req.size() < 7) return frame(0x75);
        const int number = req[3] | ((req[4] & 0x7F) << 8);
        const bool last = (req[4] & 0x80) != 0;
        const auto refuse = [this](const std::string& why) {
            logOp("sd refused: " + why);
            sdOpen_ = false;
            return frame(0x75);
        };
        if (number == 0 && !last) {
            sdName_.assign(req.begin() + 5, req.end() - 1);
            sdData_.clear();
            sdNext_ = 1;
            sdOpen_ = !sdName_.empty();
            return sdOpen_ ? frame(0x71, {0}) : refuse("no name");
        }
        if (!sdOpen_) return refuse("no header");
        if (number != sdNext_) return refuse("chunk " + std::to_string(number));
        const std::size_t n = req.size() - 7;
        if (req[req.size() - 2] != 0) return refuse("no zero before the checksum");
        if (n > 80 || (!last && n != 80) || (last && n == 80))
            return refuse("size " + std::to_string(n));
        sdData_.insert(sdData_.end(), req.begin() + 5,
                       req.begin() + 5 + static_cast<std::ptrdiff_t>(n));
        ++sdNext_;
        if (last) {
            sdOpen_ = false;
            sdFiles_[sdName_] = sdData_;
            logOp("sd " + sdName_ + " " + std::to_string(sdData_.size()));
            if (!o_.sdDir.empty()) {
                std::ofstream out(o_.sdDir + "/" + sdName_, std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(sdData_.data()),
                          static_cast<std::streamsize>(sdData_.size()));
            }
        }
        return frame(0x71, {req[3]});
    }

    void logOp(const std::string& line) {
        if (o_.verbose) std::cerr << "= " << line << "\n";
        if (o_.opsLog.empty()) return;
        std::ofstream out(o_.opsLog, std::ios::app);
        out << line << "\n";
    }

    // The computer's frame: an answer to the frame that waits for one.
    void received(const Bytes& f, std::uint64_t at) {
        const bool valid =
            f.size() >= 4 && f[1] == f.size() && crc8(f.data(), f.size() - 1) == f.back();
        if (o_.verbose) std::cerr << "< " << hex(f) << (valid ? "" : "(bad)") << "\n";
        if (!valid || !waiting_) return;
        everAnswered_ = true;
        if (ignoreAnswer_) {
            // The answer is lost on its way: the frame goes again soon.
            ignoreAnswer_ = false;
            repeatAt_ = at + 20 * kMs;
            return;
        }
        waiting_ = false;
        unanswered_ = 0;
        seq_ = (seq_ + 1) & 7;
        if (pendingChangedCode_) {
            // The same number again with another code: the answer was not heard.
            pendingChangedCode_ = false;
            Bytes odd = current_;
            odd[2] = odd[2] == 0x64 ? 0x71 : 0x64;
            seal(odd);
            seq_ = (seq_ - 1) & 7;
            next_ = odd;
            nextAt_ = at;
            sameNumber_ = true;
            return;
        }
        if (deferred_) {
            next_ = *deferred_;
            deferred_.reset();
            nextAt_ = at;
            return;
        }
        if (f[2] == kAckKind) {
            next_ = frame(0x64);
            nextAt_ = at + static_cast<std::uint64_t>(o_.idleMs) * kMs;
        } else {
            next_ = answer(f);
            nextAt_ = at;
        }
    }

    void put(Bytes bytes, std::uint64_t at) {
        if (o_.verbose) std::cerr << "> " << hex(bytes) << "\n";
        line_->send(std::move(bytes), at);
    }

    void sendNext(std::uint64_t now) {
        ++frames_;
        for (const ConsoleFault& fault : faults_) {
            if (fault.kind == FaultKind::Restart && fault.hits(frames_)) {
                // Power comes back: the link opens anew and what was being
                // received is gone; the frame that was due is never sent.
                logOp("restart");
                for (auto& lcp : pending_)
                    for (auto& table : lcp)
                        table.clear();
                lost_.clear();
                sdOpen_ = false;
                deferred_.reset();
                pendingChangedCode_ = false;
                ignoreAnswer_ = false;
                next_ = frame(0x60);
            }
            if (fault.kind == FaultKind::Unplug && fault.hits(frames_)) unplugged_ = true;
            if (fault.kind == FaultKind::Resync && fault.hits(frames_) && !deferred_) {
                // The link opened anew in the middle: the frame waits behind the 0x60.
                deferred_ = next_;
                next_ = frame(0x60);
            }
        }
        Bytes f = next_;
        f[0] = static_cast<std::uint8_t>(0x50 | seq_);
        if (!sameNumber_) seal(f);
        sameNumber_ = false;
        current_ = f;
        Bytes wire = f;
        Bytes after;
        bool lostFrame = false, duplicate = false;
        std::uint64_t at = now;
        for (const ConsoleFault& fault : faults_) {
            if (!fault.hits(frames_)) continue;
            switch (fault.kind) {
                case FaultKind::Silence:
                    at += static_cast<std::uint64_t>(fault.arg >= 0 ? fault.arg : 6000) * kMs;
                    break;
                case FaultKind::Foreign:
                    put(Bytes{0x47, 4, 0x64, 0x00}, at);
                    break;
                case FaultKind::Resync:
                    break;  // handled before the frame is built
                case FaultKind::BadLength:
                    wire[1] = static_cast<std::uint8_t>(fault.arg >= 0 ? fault.arg : 2);
                    break;
                case FaultKind::BadCrc:
                    wire.back() ^= 0x5A;
                    break;
                case FaultKind::ChangedCode:
                    pendingChangedCode_ = true;
                    break;
                case FaultKind::Refuse:
                    current_ = frame(0x75);
                    current_[0] = static_cast<std::uint8_t>(0x50 | seq_);
                    seal(current_);
                    wire = current_;
                    break;
                case FaultKind::WrongType:
                case FaultKind::WrongAddress:
                    if (current_[2] == 0x70 && current_.size() > 6) {
                        current_[fault.kind == FaultKind::WrongType ? 3 : 4] ^= 0x01;
                        seal(current_);
                        wire = current_;
                    }
                    break;
                case FaultKind::Split:
                    break;
                case FaultKind::Garbage:
                    for (long i = 0; i < (fault.arg >= 0 ? fault.arg : 3); ++i)
                        after.push_back(static_cast<std::uint8_t>(0xAA + i));
                    break;
                case FaultKind::Long: {
                    const std::size_t size = static_cast<std::size_t>(
                        std::clamp<long>(fault.arg >= 0 ? fault.arg : 120, 100, 255));
                    // A file chunk or a dustiness frame carries data up to its
                    // checksum: longer, it is other data, not a spoilt frame.
                    const bool open = (current_[2] == 0x70 && current_.size() > 3 &&
                                       (current_[3] == 'R' || current_[3] == 'T')) ||
                                      current_[2] == 0x76 || current_[2] == 0x77;
                    if (!open && current_.size() < size) {
                        current_.insert(current_.end() - 1, size - current_.size(), 0);
                        seal(current_);
                        wire = current_;
                    }
                    break;
                }
                case FaultKind::Repeat:
                    ignoreAnswer_ = true;
                    break;
                case FaultKind::BadRecord:
                case FaultKind::Lose:
                case FaultKind::Restart:
                case FaultKind::Unplug:
                    break;  // made with the record, or before the frame
                case FaultKind::BadIndex:
                    // The index (or chunk number) the frame answers, one too far.
                    if (current_[2] == 0x70 && current_.size() > 7) {
                        ++current_[current_[3] == 'R' || current_[3] == 'T' ? 4 : 5];
                    } else if (current_[2] == 0x71 && current_.size() > 4) {
                        ++current_[3];
                    } else {
                        break;
                    }
                    seal(current_);
                    wire = current_;
                    break;
                case FaultKind::Cut: {
                    const std::size_t keep =
                        fault.arg >= 0 ? static_cast<std::size_t>(fault.arg) : wire.size() / 2;
                    if (keep < wire.size()) wire.resize(keep);
                    break;
                }
                case FaultKind::WrongCode:
                    if (current_[2] != 0x60) {
                        current_[2] = current_[2] == 0x70 ? 0x73 : 0x70;
                        seal(current_);
                        wire = current_;
                    }
                    break;
                case FaultKind::Busy:
                    if (current_[2] != 0x60) {
                        current_ = frame(0x64);
                        current_[0] = static_cast<std::uint8_t>(0x50 | seq_);
                        seal(current_);
                        wire = current_;
                    }
                    break;
                case FaultKind::Lost:
                    lostFrame = true;
                    break;
                case FaultKind::Duplicate:
                    duplicate = true;
                    break;
            }
        }
        bool split = false;
        for (const ConsoleFault& fault : faults_)
            split = split || (fault.kind == FaultKind::Split && fault.hits(frames_));
        if (lostFrame) {
            // Nothing reaches the computer; the frame goes again when unanswered.
        } else if (split && wire.size() > 2) {
            const auto half = wire.begin() + static_cast<std::ptrdiff_t>(wire.size() / 2);
            put(Bytes(wire.begin(), half), at);
            Bytes rest(half, wire.end());
            rest.insert(rest.end(), after.begin(), after.end());
            put(rest, at + 30 * kMs);
        } else {
            wire.insert(wire.end(), after.begin(), after.end());
            if (duplicate) put(wire, at);
            put(wire, at);
        }
        waiting_ = true;
        sentAt_ = at;
        repeatAt_ = at + wireNs(current_.size()) + static_cast<std::uint64_t>(o_.repeatMs) * kMs;
    }

    void repeat(std::uint64_t now) {
        if (everAnswered_ && ++unanswered_ > o_.repeatsBeforeRestart) {
            // Nobody hears this link: open it anew.
            unanswered_ = 0;
            seq_ = (seq_ + 1) & 7;
            Bytes s = frame(0x60);
            s[0] = static_cast<std::uint8_t>(0x50 | seq_);
            seal(s);
            current_ = s;
        }
        put(current_, now);
        repeatAt_ = now + wireNs(current_.size()) + static_cast<std::uint64_t>(o_.repeatMs) * kMs;
    }

    std::uint64_t wireNs(std::size_t n) const { return line_->byteNs() * n; }

    ConsoleOptions o_;
    ConsoleDb db_;
    std::vector<ConsoleFault> faults_;
    PtyLine* line_ = nullptr;
    Bytes next_, current_;
    std::uint64_t nextAt_ = 0, sentAt_ = 0, repeatAt_ = 0;
    bool waiting_ = false;
    bool sameNumber_ = false;
    bool pendingChangedCode_ = false;
    bool ignoreAnswer_ = false;
    bool everAnswered_ = false;
    std::optional<Bytes> deferred_;
    std::vector<std::array<std::vector<Bytes>, 3>> pending_ =
        std::vector<std::array<std::vector<Bytes>, 3>>(65);
    std::vector<std::size_t> lost_;  // indexes of the table being written that are lost
    long recordsWritten_ = 0;
    // What each LCP holds beside the console's tables: its own devices (none
    // until first asked) and the state of its loop.
    struct LcpState {
        bool autoconfig = false;
        std::map<std::uint8_t, std::array<std::uint8_t, 3>> devices;  // by device number
        std::map<std::uint8_t, bool> muted;
    };
    std::vector<std::optional<std::vector<Bytes>>> own_ =
        std::vector<std::optional<std::vector<Bytes>>>(65);
    std::vector<LcpState> lcpState_ = std::vector<LcpState>(65);
    std::map<std::string, Bytes> sdFiles_;
    std::string sdName_;
    Bytes sdData_;
    int sdNext_ = 1;
    bool sdOpen_ = false;
    int seq_ = 0;
    int unanswered_ = 0;
    bool unplugged_ = false;
    long frames_ = 0;
};

}  // namespace

bool checkConsoleFaults(const std::vector<std::string>& faults, std::string& error) {
    for (std::size_t i = 0; i < faults.size(); ++i)
        if (!parse(faults[i], i + 1, error)) return false;
    return true;
}

int runConsole(const ConsoleOptions& options) {
    ConsoleDb db;
    if (options.db.empty() && options.demo) {
        db = demoDb();
    } else if (options.db.empty()) {
        db = generatedDb(options.lcps, options.records, options.commonKeys);
    } else if (std::string error; !loadDb(options.db, db, error)) {
        std::cerr << "tavrin-panelsim: " << error << "\n";
        return 1;
    }
    const auto dump = [&options](const ConsoleDb& d) {
        if (options.dump.empty()) return true;
        std::error_code ec;
        std::filesystem::create_directories(options.dump, ec);
        // Beside the database, the files the console offers, as it offers them.
        const auto put = [&options](const std::string& name, const Bytes& bytes) {
            std::ofstream out(std::filesystem::path(options.dump) / name,
                              std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            return static_cast<bool>(out);
        };
        bool files = put("EVENTS.dat", options.demo ? demoEventFile(d, options.journal, 0)
                                                    : eventFile(d, options.journal, 0));
        if (options.archives > 0) files = put("ARCH.dat", archiveList(options.archives)) && files;
        for (int n = 1; n <= options.archives; ++n)
            files = put(archiveName(n), archiveFile(d, options, n)) && files;
        if (files && saveDb(options.dump, d)) return true;
        std::cerr << "tavrin-panelsim: cannot write " << options.dump << "\n";
        return false;
    };
    if (options.offline) return dump(db) ? 0 : 1;
    Console console(options, std::move(db));
    const int result = console.run();
    return dump(console.db()) ? result : 1;
}

}  // namespace panelsim::s5
