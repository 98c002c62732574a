// A scripted "Версан С5" console on a fake port and a fake clock, for the
// tests of the console link and of the operations on it: the script holds
// the console's frames (written by hand), the line records what the
// computer writes.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.h"
#include "base/crc8.h"
#include "base/seams.h"
#include "families/s5/link/frames.h"
#include "link/serial_port.h"

namespace tavrin::test {

// Ticks move only when the port waits for bytes that do not come (or when
// `autoStep` is set: every look at the clock then moves it on).
class LinkClock : public Clock {
  public:
    LocalTime now() const override {
        LocalTime t{2026, 12, 8, 10, 0, 0, 0, 2};
        const std::uint64_t ms = ticks.load();
        t.millisecond = static_cast<int>(ms % 1000);
        t.second = static_cast<int>(ms / 1000 % 60);
        t.minute = static_cast<int>(ms / 60000 % 60);
        return t;
    }
    std::uint64_t ticksMs() const override { return ticks.fetch_add(autoStep.load()); }
    void sleepMs(unsigned ms) override { ticks.fetch_add(ms); }

    mutable std::atomic<std::uint64_t> ticks{0};
    std::atomic<std::uint64_t> autoStep{0};
};

// A console frame: start byte with its sequence number, length, code, data,
// checksum.
inline Bytes c(int seq, std::uint8_t code, std::initializer_list<std::uint8_t> data = {}) {
    Bytes f{static_cast<std::uint8_t>(0x50 | (seq & 7)), static_cast<std::uint8_t>(data.size() + 4),
            code};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(Crc8(f));
    return f;
}

// The console end of the line. Each chunk of the script arrives when the
// computer reads and has nothing left: the console speaks again when it is
// not answered and answers promptly when it is. Bytes of one chunk that the
// computer does not read as its frame are left waiting in the driver.
struct ConsoleLine {
    std::mutex mutex;
    std::deque<Bytes> script;
    std::deque<std::uint8_t> rx;
    std::vector<Bytes> writes;
    PortTimeouts timeouts;
    bool hold = false;  // with the script done: frames that never answer anything
    int heldFrames = 100;
    LinkClock* clock = nullptr;
    // An empty chunk in the script: the console keeps quiet until `ready`
    // holds (say, until the computer has queued what it asks next), each look
    // at the quiet line moving the clock on by `quietStepMs`. Without
    // `ready` an empty chunk is skipped.
    std::function<bool()> ready;
    unsigned quietStepMs = 0;
};

class ConsolePort : public SerialPort {
  public:
    explicit ConsolePort(ConsoleLine& line) : line_(line) {}
    bool getState(PortState&) override { return true; }
    bool setState(const PortState&) override { return true; }
    bool getTimeouts(PortTimeouts& t) override {
        std::lock_guard lock(line_.mutex);
        t = line_.timeouts;
        return true;
    }
    bool setTimeouts(const PortTimeouts& t) override {
        std::lock_guard lock(line_.mutex);
        line_.timeouts = t;
        return true;
    }
    int read(std::uint8_t* buffer, int n) override {
        std::unique_lock lock(line_.mutex);
        while (line_.rx.empty() && !line_.script.empty()) {
            if (line_.script.front().empty() && line_.ready) {
                // Asked outside the line's lock: `ready` may look at the link.
                lock.unlock();
                const bool go = line_.ready();
                if (!go) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    line_.clock->ticks.fetch_add(line_.quietStepMs);
                    return 0;
                }
                lock.lock();
            }
            const Bytes chunk = line_.script.front();
            line_.script.pop_front();
            line_.rx.insert(line_.rx.end(), chunk.begin(), chunk.end());
        }
        if (line_.rx.empty()) {
            if (line_.hold) {
                // A console that keeps its link alive and never answers.
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const Bytes f = c(++line_.heldFrames, s5::kCodeDone);
                std::copy(f.begin(), f.begin() + std::min<int>(n, 4), buffer);
                lock.lock();
                line_.rx.insert(line_.rx.end(), f.begin() + std::min<int>(n, 4), f.end());
                return std::min<int>(n, 4);
            }
            line_.clock->ticks.fetch_add(line_.timeouts.readTotalConstant +
                                         line_.timeouts.readTotalMultiplier *
                                             static_cast<std::uint32_t>(n));
            return 0;
        }
        int got = 0;
        while (got < n && !line_.rx.empty()) {
            buffer[got++] = line_.rx.front();
            line_.rx.pop_front();
        }
        return got;
    }
    int write(const std::uint8_t* data, int n) override {
        std::lock_guard lock(line_.mutex);
        line_.writes.emplace_back(data, data + n);
        return n;
    }
    void purge() override {}
    int bytesWaiting() override {
        std::lock_guard lock(line_.mutex);
        return static_cast<int>(line_.rx.size());
    }
    int lastError() const override { return 5; }

  private:
    ConsoleLine& line_;
};

class ConsolePorts : public SerialPortFactory {
  public:
    explicit ConsolePorts(ConsoleLine& line) : line_(line) {}
    std::unique_ptr<SerialPort> open(const std::string& name, int& error) override {
        if (name != "/console") {
            error = 2;
            return nullptr;
        }
        return std::make_unique<ConsolePort>(line_);
    }
    std::vector<std::string> candidates() override { return {}; }

  private:
    ConsoleLine& line_;
};

}  // namespace tavrin::test
