// "Версан С5" reads and writes against a scripted console that answers with
// the wrong record: another index, another kind's type, another chunk of a
// file. Such a reply is a lost reply: the request goes again, and a series
// that cannot be completed fails with 15 and leaves the database and the
// files as they were. Also the write whose last record's answer is lost in a
// restart of the link, and the checksum question that waits for the
// console's poll. The console's frames and records are written by hand from
// their byte layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>

#include "app/device_flow.h"
#include "families/s5/dbs5.h"
#include "files/journal_file.h"
#include "link/result_codes.h"
#include "support/recording_prompter.h"
#include "support/s5_console_line.h"
#include "support/temp_dir.h"

using namespace tavrin;
using namespace tavrin::s5;
using namespace tavrin::test;
namespace fs = std::filesystem;

namespace {

// ---- Records as they go on the wire ---------------------------------------------------

// Device n, type 0x11, named "Dn": bytes 0..60 of the record (number, type,
// zeros, the 20-byte name at 41 padded with blanks), then the checksum,
// 0x10000 minus the sum of those bytes, low byte first.
Bytes deviceWire(std::uint8_t n, std::uint8_t sumLow, std::uint8_t sumHigh) {
    Bytes w(63, 0);
    w[0] = n;
    w[1] = 0x11;
    w[41] = 'D';
    w[42] = static_cast<std::uint8_t>('0' + n);
    std::fill(w.begin() + 43, w.begin() + 61, std::uint8_t{0x20});
    w[61] = sumLow;
    w[62] = sumHigh;
    return w;
}
// Sums 2n + 709: 0x2C5, 0x2C7, 0x2C9.
const Bytes kDev0 = deviceWire(0, 0x3B, 0xFD);
const Bytes kDev1 = deviceWire(1, 0x39, 0xFD);
const Bytes kDev2 = deviceWire(2, 0x37, 0xFD);

// Key n: type 1, number n + 1 (u16), owner "Kn" (20 bytes at 3, blanks),
// full number 0 0 0 0 0 n+1 at 23, rights 3 at 29, then the checksum.
Bytes keyWire(std::uint8_t n, std::uint8_t sumLow, std::uint8_t sumHigh) {
    Bytes w(32, 0);
    w[0] = 1;
    w[1] = static_cast<std::uint8_t>(n + 1);
    w[3] = 'K';
    w[4] = static_cast<std::uint8_t>('0' + n);
    std::fill(w.begin() + 5, w.begin() + 23, std::uint8_t{0x20});
    w[28] = static_cast<std::uint8_t>(n + 1);
    w[29] = 3;
    w[30] = sumLow;
    w[31] = sumHigh;
    return w;
}
// Sums 3n + 705: 0x2C1, 0x2C4, 0x2C7.
const Bytes kKey0 = keyWire(0, 0x3F, 0xFD);
const Bytes kKey1 = keyWire(1, 0x3C, 0xFD);
const Bytes kKey2 = keyWire(2, 0x39, 0xFD);

const Bytes kNoDevice(63, 0);
const Bytes kNoObject(96, 0);
const Bytes kNoKey(32, 0);

// ---- The console's side ---------------------------------------------------------------

Bytes consoleFrame(int seq, std::uint8_t code, const Bytes& data) {
    Bytes f{static_cast<std::uint8_t>(0x50 | (seq & 7)), static_cast<std::uint8_t>(data.size() + 4),
            code};
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(Crc8(f));
    return f;
}

// The console's frames in order, each with the next sequence number.
struct Script {
    std::vector<Bytes> frames;
    int seq = 0;
    Script& say(std::uint8_t code, const Bytes& data = {}) {
        frames.push_back(consoleFrame(seq++, code, data));
        return *this;
    }
    // 0x70: type, LCP (or chunk low byte), index (or chunk high byte), bytes.
    Script& record(std::uint8_t type, std::uint8_t lcp, std::uint8_t index, const Bytes& bytes) {
        Bytes data{type, lcp, index};
        data.insert(data.end(), bytes.begin(), bytes.end());
        return say(0x70, data);
    }
    // Quiet until the computer has queued its next request.
    Script& quiet() {
        frames.emplace_back();
        return *this;
    }
    // The link's start: 0x60, then the poll that the first request answers.
    static Script start() {
        Script s;
        s.say(0x60).say(0x64);
        return s;
    }
};

// The computer's frames: 80 len kind data.. CRC.
Bytes computer(std::initializer_list<std::uint8_t> kindAndData) {
    Bytes f{0x80, static_cast<std::uint8_t>(kindAndData.size() + 3)};
    f.insert(f.end(), kindAndData.begin(), kindAndData.end());
    f.push_back(Crc8(f));
    return f;
}
const Bytes kAck{0x80, 0x04, 0xF5, 0x12};
Bytes readRequest(std::uint8_t lcp, std::uint8_t type, std::uint8_t index) {
    return computer({'o', lcp, type, index});
}
Bytes fileRequest(const std::string& name, int chunk) {
    Bytes f{0x80, static_cast<std::uint8_t>(name.size() + 6), 'v',
            static_cast<std::uint8_t>(chunk & 0xFF), static_cast<std::uint8_t>(chunk >> 8)};
    f.insert(f.end(), name.begin(), name.end());
    f.push_back(Crc8(f));
    return f;
}

class S5TransferFaults : public ::testing::Test {
  protected:
    S5TransferFaults() : ports(line) {
        line.clock = &clock;
        line.ready = [this] { return !db->link().requests().empty(); };
        std::ofstream(dir / "Tavrin.ini", std::ios::binary)
            << "\xEF\xBB\xBF[Версан_С5]\nCOM=/console\n";
        ctx = makeAppContext(dir.path());
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.ports = &ports;
        db = std::make_unique<DBS5>(0, ctx);
        db->firmwareVersion = 12;  // known: no version question first
    }
    ~S5TransferFaults() override { db->ClosePort(); }

    void play(const Script& s) {
        line.script.assign(s.frames.begin(), s.frames.end());
        line.writes.clear();
    }
    int count(const Bytes& frame) const {
        return static_cast<int>(std::count(line.writes.begin(), line.writes.end(), frame));
    }

    TempDir dir;
    RecordingPrompter prompter;
    LinkClock clock;
    ConsoleLine line;
    ConsolePorts ports;
    AppContext ctx;
    std::unique_ptr<DBS5> db;
};

std::vector<std::string> deviceNames(const LcpDatabase& d) {
    std::vector<std::string> out;
    for (int j = 0; j < d.deviceCount; ++j)
        out.push_back(nameText(deviceName(d.devices[static_cast<std::size_t>(j)])));
    return out;
}

std::vector<std::string> keyOwners(const std::span<const KeyRecord> keys, int n) {
    std::vector<std::string> out;
    for (int j = 0; j < n; ++j)
        out.push_back(nameText(keyOwner(keys[static_cast<std::size_t>(j)])));
    return out;
}

std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// A series reply that carries another record than the one asked for is
// asked again; when the console keeps giving it, the read fails with 15 and
// the database keeps what it held. The faults sit in the middle of a table
// and at its end, for devices, objects and the console's keys.
TEST_F(S5TransferFaults, AnotherRecordIsAskedAgainAndNeverTaken) {
    // The replies of a sound read: LCP 1 (three devices, no objects, no
    // keys) or the console's three keys; and the requests they answer.
    struct Reply {
        std::uint8_t type, lcp, index;
        Bytes bytes;
        Bytes request;
    };
    const std::vector<Reply> lcpRead = {{'U', 1, 0, kDev0, readRequest(1, 'U', 0)},
                                        {'U', 1, 1, kDev1, readRequest(1, 'U', 1)},
                                        {'V', 1, 2, kDev2, readRequest(1, 'U', 2)},
                                        {'X', 1, 0, kNoObject, readRequest(1, 'Q', 0)},
                                        {'W', 1, 0, kNoKey, readRequest(1, 'S', 0)}};
    const std::vector<Reply> keysRead = {{'S', 0, 0, kKey0, readRequest(0, 'S', 0)},
                                         {'S', 0, 1, kKey1, readRequest(0, 'S', 1)},
                                         {'W', 0, 2, kKey2, readRequest(0, 'S', 2)}};
    struct Case {
        const char* what;
        bool keys;       // the console's keys; else LCP 1
        std::size_t at;  // the reply replaced
        Reply wrong;
    };
    const Case cases[] = {
        {"the neighbouring device with its own index", false, 1, {'U', 1, 2, kDev2, {}}},
        {"a device under the keys' last type, mid-table", false, 1, {'W', 1, 1, kDev1, {}}},
        {"a device under the keys' last type, at the end", false, 2, {'W', 1, 2, kDev2, {}}},
        {"the end of the device table under another index", false, 2, {'V', 1, 1, kDev1, {}}},
        {"the objects' end under the devices' last type", false, 3, {'V', 1, 0, kNoObject, {}}},
        {"a record of LCP 2", false, 1, {'U', 2, 1, kDev1, {}}},
        {"a key again (a stale duplicate)", true, 1, {'S', 0, 0, kKey0, {}}},
        {"a key under the devices' last type, mid-table", true, 1, {'V', 0, 1, kKey1, {}}},
        {"a key under the objects' last type, at the end", true, 2, {'X', 0, 2, kKey2, {}}},
    };
    for (const Case& c : cases) {
        for (const int wrongTimes : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + (wrongTimes == 1 ? ", once" : ", always"));
            db = std::make_unique<DBS5>(0, ctx);
            db->firmwareVersion = 12;
            // What the database holds before the read.
            const int l = db->AddLcp();
            setNameText(
                deviceName(db->lcp(l)->devices[static_cast<std::size_t>(db->CreateElement(17, l))]),
                "Свой");
            setNameText(keyOwner(db->commonKeys[static_cast<std::size_t>(db->CreateKey())]),
                        "Свой ключ");

            const std::vector<Reply>& replies = c.keys ? keysRead : lcpRead;
            Script s = Script::start();
            for (std::size_t i = 0; i < replies.size(); ++i) {
                if (i == c.at) {
                    for (int k = 0; k < wrongTimes; ++k)
                        s.record(c.wrong.type, c.wrong.lcp, c.wrong.index, c.wrong.bytes);
                    if (wrongTimes == 3) break;
                }
                s.record(replies[i].type, replies[i].lcp, replies[i].index, replies[i].bytes);
            }
            play(s);
            NullProgress progress;
            const int result =
                db->ReadPart(progress, c.keys ? ConsolePart::ConsoleKeys : ConsolePart::Lcp, 1);
            db->ClosePort();
            const Bytes& asked = replies[c.at].request;
            if (wrongTimes == 1) {
                EXPECT_EQ(result, kResultOk);
                EXPECT_EQ(count(asked), 2);
                if (c.keys) {
                    EXPECT_EQ(db->commonKeyCount, 3);
                    EXPECT_EQ(keyOwners(db->commonKeys, 3),
                              (std::vector<std::string>{"K0", "K1", "K2"}));
                } else {
                    EXPECT_EQ(deviceNames(*db->lcp(1)),
                              (std::vector<std::string>{"D0", "D1", "D2"}));
                    EXPECT_EQ(db->lcp(1)->objectCount, 0);
                    EXPECT_EQ(db->lcp(1)->keyCount, 0);
                }
            } else {
                EXPECT_EQ(result, kResultBadReply);
                EXPECT_EQ(count(asked), 3);
                EXPECT_EQ(deviceNames(*db->lcp(1)), std::vector<std::string>{"Свой"});
                EXPECT_EQ(keyOwners(db->commonKeys, db->commonKeyCount),
                          std::vector<std::string>{"Свой ключ"});
            }
        }
    }
}

// One case written out whole: the frames the computer sends when the console
// answers the second device request with the third device.
TEST_F(S5TransferFaults, TheRequestGoesAgainAfterAnotherRecord) {
    db->AddLcp();
    play(Script::start()
             .record('U', 1, 0, kDev0)
             .record('U', 1, 2, kDev2)
             .record('U', 1, 1, kDev1)
             .record('V', 1, 2, kDev2)
             .record('X', 1, 0, kNoObject)
             .record('W', 1, 0, kNoKey));
    NullProgress progress;
    EXPECT_EQ(db->ReadPart(progress, ConsolePart::Lcp, 1), kResultOk);
    db->ClosePort();
    // (The acknowledgement of the last reply may follow.)
    ASSERT_GE(line.writes.size(), 7u);
    line.writes.resize(7);
    EXPECT_EQ(line.writes, (std::vector<Bytes>{kAck, readRequest(1, 'U', 0), readRequest(1, 'U', 1),
                                               readRequest(1, 'U', 1), readRequest(1, 'U', 2),
                                               readRequest(1, 'Q', 0), readRequest(1, 'S', 0)}));
}

// The whole database: the keys' last type in the middle of LCP 1's devices
// does not end its table there.
TEST_F(S5TransferFaults, AWholeReadKeepsEveryDevice) {
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "with the fault" : "sound");
        db = std::make_unique<DBS5>(0, ctx);
        Script s = Script::start();
        s.say(0x73, {12, 0, 0}).quiet().say(0x64);  // the version, then the first batch
        s.record('S', 0, 0, kKey0).record('W', 0, 1, kKey1);
        s.record('U', 1, 0, kDev0);
        if (fault) s.record('W', 1, 1, kDev1);
        s.record('U', 1, 1, kDev1).record('V', 1, 2, kDev2);
        s.quiet().say(0x64);  // LCP 1's objects and keys, LCP 2's devices
        s.record('X', 1, 0, kNoObject).record('W', 1, 0, kNoKey).record('V', 2, 0, kNoDevice);
        play(s);
        NullProgress progress;
        EXPECT_EQ(db->ReadFromDevice(progress), kResultOk);
        db->ClosePort();
        EXPECT_EQ(db->lcpCount(), 1);
        ASSERT_NE(db->lcp(1), nullptr);
        EXPECT_EQ(deviceNames(*db->lcp(1)), (std::vector<std::string>{"D0", "D1", "D2"}));
        EXPECT_EQ(keyOwners(db->commonKeys, db->commonKeyCount),
                  (std::vector<std::string>{"K0", "K1"}));
    }
}

// A direct read of an LCP's devices ends with a record of zeros under
// another index; a device with data under another index is another record.
TEST_F(S5TransferFaults, ADirectReadEndsOnlyOnItsEmptyRecord) {
    const auto direct = [](std::uint8_t index) { return computer({'m', 1, '1', index}); };
    for (const bool fault : {false, true}) {
        SCOPED_TRACE(fault ? "with the fault" : "sound");
        db = std::make_unique<DBS5>(0, ctx);
        db->AddLcp();
        Script s = Script::start();
        s.record(0x8D, 1, 0, kDev0);
        if (fault) s.record(0x8D, 1, 2, kDev2);
        s.record(0x8D, 1, 1, kDev1).record(0x8D, 1, 0xFF, kNoDevice);
        play(s);
        NullProgress progress;
        EXPECT_EQ(db->ReadLcpDirect(progress, 1), kResultOk);
        db->ClosePort();
        EXPECT_EQ(deviceNames(*db->lcp(1)), (std::vector<std::string>{"D0", "D1"}));
        EXPECT_EQ(count(direct(1)), fault ? 2 : 1);
    }
}

// A file of the console read chunk by chunk: a chunk under another number is
// asked again; a file that cannot be completed replaces nothing (the last
// event file, the journal, the archive list and an archive's journal stay as
// they were) and leaves no file of its own behind.
TEST_F(S5TransferFaults, AFileChunkUnderAnotherNumberIsAskedAgain) {
    // 48-byte header and two events: two chunks of 40 bytes.
    Bytes events(48, 0xEE);
    for (const std::uint8_t code : {2, 65}) {
        const Bytes e{code, 1, 0, 0, 12, 26, 14, 5, 9, 8, 0, 0, 0, 0, 0, 0};
        events.insert(events.end(), e.begin(), e.end());
    }
    const Bytes first(events.begin(), events.begin() + 40);
    const Bytes second(events.begin() + 40, events.end());
    // The archive list: one 12-byte name.
    const std::string listed = "AR000001.dat";
    const Bytes list(listed.begin(), listed.end());

    enum class Op { Journal, ArchiveList, Archive };
    struct Case {
        const char* what;
        Op op;
        std::uint8_t wrongType;
        int wrongChunk;
        int at;  // the chunk answered wrongly
    };
    const Case cases[] = {
        {"chunk 0 answered by chunk 1", Op::Journal, 'R', 1, 0},
        {"chunk 0 answered by the last chunk", Op::Journal, 'T', 1, 0},
        {"the last chunk under the first one's number", Op::Journal, 'T', 0, 1},
        {"chunk 1 answered by chunk 0 again", Op::Archive, 'R', 0, 1},
        {"the list under another number", Op::ArchiveList, 'T', 5, 0},
    };
    for (const Case& c : cases) {
        for (const int wrongTimes : {1, 3}) {
            SCOPED_TRACE(std::string(c.what) + (wrongTimes == 1 ? ", once" : ", always"));
            const std::string name = c.op == Op::Journal       ? "EVENTS.dat"
                                     : c.op == Op::ArchiveList ? "ARCH.dat"
                                                               : "AR000001.dat";
            const fs::path kept = c.op == Op::Journal       ? dir / "Journal.vsj"
                                  : c.op == Op::ArchiveList ? dir / "ARCH.dat"
                                                            : dir / "AR000001.vsj";
            std::ofstream(kept, std::ios::binary) << "earlier";
            std::ofstream(dir / "EVENTS.dat", std::ios::binary) << "earlier events";
            const std::vector<std::pair<std::uint8_t, Bytes>> chunks =
                c.op == Op::ArchiveList
                    ? std::vector<std::pair<std::uint8_t, Bytes>>{{'T', list}}
                    : std::vector<std::pair<std::uint8_t, Bytes>>{{'R', first}, {'T', second}};
            Script s = Script::start();
            for (int i = 0; i < static_cast<int>(chunks.size()); ++i) {
                if (i == c.at) {
                    const Bytes& wrongData =
                        chunks[static_cast<std::size_t>(std::min<int>(
                                   c.wrongChunk, static_cast<int>(chunks.size()) - 1))]
                            .second;
                    for (int k = 0; k < wrongTimes; ++k)
                        s.record(c.wrongType, static_cast<std::uint8_t>(c.wrongChunk), 0,
                                 wrongData);
                    if (wrongTimes == 3) break;
                }
                s.record(chunks[static_cast<std::size_t>(i)].first, static_cast<std::uint8_t>(i), 0,
                         chunks[static_cast<std::size_t>(i)].second);
            }
            play(s);
            const auto listing = [this] {
                std::vector<std::string> names;
                for (const auto& e : fs::directory_iterator(dir.path()))
                    names.push_back(e.path().filename().string());
                std::sort(names.begin(), names.end());
                return names;
            };
            const std::vector<std::string> before = listing();
            NullProgress progress;
            const int result = c.op == Op::Journal       ? db->ReadJournal(progress)
                               : c.op == Op::ArchiveList ? db->ReadArchiveList(progress)
                                                         : db->ReadArchive(progress, name);
            db->ClosePort();
            EXPECT_EQ(count(fileRequest(name, c.at)), wrongTimes == 1 ? 2 : 3);
            if (wrongTimes == 1) {
                EXPECT_EQ(result, kResultOk);
                if (c.op == Op::ArchiveList) {
                    EXPECT_EQ(db->archiveList, std::vector<std::string>{listed});
                } else {
                    JournalFile journal;
                    ASSERT_TRUE(readJournalFile(pathToUtf8(kept), 0, prompter, journal));
                    EXPECT_EQ(journal.records.size(), 2u);
                }
            } else {
                EXPECT_EQ(result, kResultBadReply);
                EXPECT_EQ(fileText(kept), "earlier");
                EXPECT_EQ(fileText(dir / "EVENTS.dat"), "earlier events");
                // Nothing of the failed read is left in the folder.
                EXPECT_EQ(listing(), before);
            }
        }
    }
}

// A journal file counts its records in 16 bits: an event file with more
// events makes a journal of the first 65535, says so, and keeps the event
// file that has them all.
TEST_F(S5TransferFaults, AJournalOfMoreThan65535EventsSaysSoAndKeepsTheEvents) {
    for (const std::size_t events : {std::size_t{65535}, std::size_t{65537}}) {
        SCOPED_TRACE(events);
        prompter.calls.clear();
        const fs::path source = dir / "EVENTS.dat";
        {
            Bytes data(48 + 16 * events, 0);
            for (std::size_t n = 0; n < events; ++n)
                data[48 + 16 * n] = 2;
            std::ofstream(source, std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()),
                       static_cast<std::streamsize>(data.size()));
        }
        EXPECT_EQ(db->FormJournal(source, dir / "Journal.vsj"), kResultOk);
        EXPECT_EQ(db->journalCapacity, 65535);
        const bool cut = events > 65535;
        EXPECT_EQ(fs::exists(source), cut);
        ASSERT_EQ(prompter.calls.size(), cut ? 1u : 0u);
        if (cut) {
            EXPECT_EQ(prompter.calls[0].icon, PromptIcon::Warning);
            EXPECT_NE(prompter.calls[0].text.find("65537 событий"), std::string::npos)
                << prompter.calls[0].text;
            EXPECT_NE(prompter.calls[0].text.find("EVENTS.dat"), std::string::npos);
        }
        fs::remove(source);
    }
}

// The answer to the last record of a table lost in a restart of the console's
// link: the record went again and the console, which had taken it, refused
// it. The console's checksum of the table tells whether the record arrived.
TEST_F(S5TransferFaults, ALastRecordWhoseAnswerWasLostIsConfirmedByTheChecksum) {
    struct Case {
        const char* what;
        int sumOffset;  // the console's checksum against ours
        bool refusesQuestion;
        int result;
    } cases[] = {
        {"the console holds the table", 0, false, kResultOk},
        {"the console's table differs", 1, false, kResultNoTargetLink},
        {"the question is refused too", 0, true, kResultNoTargetLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db = std::make_unique<DBS5>(0, ctx);
        db->firmwareVersion = 12;
        for (const char* owner : {"K0", "K1"})
            setNameText(keyOwner(db->commonKeys[static_cast<std::size_t>(db->CreateKey())]), owner);
        const auto sum = static_cast<std::uint16_t>(db->CommonKeysChecksum() + c.sumOffset);
        Script s = Script::start();
        s.say(0x71, {0});  // the first key taken; the last one goes
        s.say(0x60);       // the console restarts its link
        s.say(0x64);       // the last key goes again
        s.say(0x75);       // and is refused
        s.quiet().say(0x64);
        if (c.refusesQuestion) {
            s.say(0x75);
        } else {
            s.say(0x74,
                  {static_cast<std::uint8_t>(sum & 0xFF), static_cast<std::uint8_t>(sum >> 8)});
        }
        play(s);
        NullProgress progress;
        EXPECT_EQ(db->WritePart(progress, ConsolePart::ConsoleKeys, 0), c.result);
        db->ClosePort();
        ASSERT_GE(line.writes.size(), 7u);
        // The last key went twice, then the checksum question of the console's keys.
        EXPECT_EQ(line.writes[2], line.writes[4]);
        EXPECT_EQ(line.writes[2][4], 'W');
        EXPECT_EQ(line.writes[6], computer({'t', 0, 3}));
    }
}

// The checksum question on a link just opened: the console's first poll
// comes 2.3 s later; the question waits for it as any request does and then
// gets its answer.
TEST_F(S5TransferFaults, TheChecksumQuestionWaitsForTheConsolesPoll) {
    line.ready = [this] { return clock.ticks.load() >= 2300; };
    line.quietStepMs = 10;
    play(Script().quiet().say(0x60).say(0x64).say(0x74, {0x34, 0x12}));
    std::uint16_t value = 0;
    db->exchangeActive.arm();
    EXPECT_EQ(db->AskChecksum(0, 3, value), kResultOk);
    EXPECT_EQ(value, 0x1234);
    EXPECT_GE(clock.ticks.load(), 2300u);
    db->ClosePort();
}

// The console loses its link with LCP 1 while the write is being verified:
// that is a failure of the verify's link, not a difference between two equal
// checksums.
TEST_F(S5TransferFaults, ALinkFaultDuringTheVerifyIsALinkFailure) {
    struct YesHost : DeviceFlowHost {
        int run(const std::function<int(Progress&)>& operation) override {
            NullProgress progress;
            return operation(progress);
        }
        PromptAnswer confirmWrite(DBase&, const std::string&, const std::string&,
                                  const BackupResult*) override {
            return PromptAnswer::Yes;
        }
    };
    const int l = db->AddLcp();
    db->CreateElement(17, l);
    const std::uint16_t devices = db->LcpChecksum(l, 1);
    Script s = Script::start();
    s.say(0x74, {0, 0});  // the console's keys: none, and their table read back empty
    s.quiet().say(0x64).record('W', 0, 0, kNoKey);
    s.quiet().say(0x64).say(
        0x74, {static_cast<std::uint8_t>(devices & 0xFF), static_cast<std::uint8_t>(devices >> 8)});
    s.quiet().say(0x64).say(0x75);          // the objects of LCP 1: no link
    s.quiet().say(0x64).say(0x74, {0, 0});  // no LCP 2
    play(s);
    WriteRequest request;
    request.verify = true;
    request.write = [](Progress&) { return static_cast<int>(kResultOk); };
    YesHost host;
    const WriteOutcome out = runWriteFlow(*db, host, request);
    EXPECT_EQ(out.stage, WriteStage::Verify);
    EXPECT_EQ(out.code, kResultNoTargetLink) << out.text;
    EXPECT_TRUE(out.verify.differences.empty());
    EXPECT_EQ(out.verify.detail, "Нет связи с LCP 1");
    EXPECT_NE(out.text.find("Нет связи с LCP 1\n" + std::string(kReadBackFailedText)),
              std::string::npos)
        << out.text;
    EXPECT_EQ(out.text.find("Запись не подтверждена"), std::string::npos) << out.text;
}
