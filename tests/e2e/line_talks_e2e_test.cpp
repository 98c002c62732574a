// A line that never goes quiet (another device's traffic on the port) and a
// port that another program holds, on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/bytes.h"
#include "link/result_codes.h"
#include "support/fake_port.h"
#include "support/recording_prompter.h"
#include "support/temp_dir.h"
#include "support/test_dbase.h"

namespace tavrin::test {
namespace {

using Clock = std::chrono::steady_clock;

// A pty whose far end talks without a pause while it lives.
struct TalkingLine {
    TalkingLine() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        path = ptsname(master);
        talker = std::thread([this] {
            std::uint8_t junk[64];
            for (std::size_t i = 0; i < sizeof junk; ++i)
                junk[i] = static_cast<std::uint8_t>(0x55 + i);
            while (!stop) {
                if (::write(master, junk, sizeof junk) < 0) {
                }
                // Keep the slave's input from filling up.
                std::uint8_t sink[256];
                while (::read(master, sink, sizeof sink) > 0) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~TalkingLine() {
        stop = true;
        talker.join();
        close(master);
    }
    int master = -1;
    std::string path;
    std::atomic<bool> stop{false};
    std::thread talker;
};

struct Bench {
    explicit Bench(const std::string& port) {
        ctx = makeAppContext(dir.path());
        ctx.prompter = &prompter;
        db = std::make_unique<TestDBase>(2, ctx);
        db->portName = port;
        db->simulation = false;
        db->SavePortSettings();
        db->readTotalTimeoutConstant = 150;
        db->readIntervalTimeout = 20;
        db->readTotalTimeoutMultiplier = 2;
    }
    TempDir dir;
    RecordingPrompter prompter;
    AppContext ctx;
    std::unique_ptr<TestDBase> db;
};

const Bytes kVersionRequest = k2Frame({20});

long long secondsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t).count();
}

// The drain before a pass gives up after its time limit: "Нет связи" with
// the message that the line carries another device's traffic, not a hang.
TEST(TalkingLine, TheDrainIsBoundedAndSaysWhy) {
    TalkingLine line;
    Bench b(line.path);
    const auto start = Clock::now();
    Bytes got;
    EXPECT_EQ(b.db->Exchange(got, kVersionRequest), kResultNoLink);
    EXPECT_LT(secondsSince(start), 30);
    ASSERT_FALSE(b.prompter.calls.empty());
    EXPECT_NE(b.prompter.calls.back().text.find("не прекращается обмен другого прибора"),
              std::string::npos);
    b.db->ClosePort();
}

// The user's stop acts inside the drain.
TEST(TalkingLine, StopEndsTheDrainAtOnce) {
    TalkingLine line;
    Bench b(line.path);
    ASSERT_TRUE(b.db->OpenPort());
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        b.db->exchangeActive.cancel();
    });
    const auto start = Clock::now();
    Bytes got;
    const int code = b.db->Exchange(got, kVersionRequest);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    stopper.join();
    EXPECT_EQ(code, kResultStoppedByUser);
    EXPECT_LT(ms, static_cast<long long>(DBase::kDrainLimitMs));
    b.db->ClosePort();
}

// A second program on a port in use is told so in "Порт не открыт!".
TEST(BusyPort, TheSecondOpenerHearsThatThePortIsTaken) {
    TalkingLine line;
    Bench first(line.path);
    ASSERT_TRUE(first.db->OpenPort());
    Bench second(line.path);
    Bytes got;
    EXPECT_EQ(second.db->Exchange(got, kVersionRequest), kResultPortNotOpen);
    EXPECT_TRUE(second.prompter.calls.empty());
    EXPECT_EQ(second.db->DescribeResult(kResultPortNotOpen),
              "Порт не открыт! (" + line.path + ": занят другой программой)  Сеанс обмена закрыт.");
    first.db->ClosePort();
}

}  // namespace
}  // namespace tavrin::test
