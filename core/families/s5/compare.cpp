// DBS5: "Сличение баз", the database beside the console's. The console
// gives one checksum per kind of each LCP: the sum of the record checksums,
// negated, each record checksum being a plain byte sum. Sums cannot see two
// bytes of a record trade places (two letters of a name swapped, two device
// parameters swapped), and an object's second checksum even sums the bytes
// of its first one, which moves the opposite way. So beside the sums every
// table the console has is read back and compared record by record: a table
// is equal only when its sum and every record agree. A record the console
// sends that fails its own checksum ends the comparison with result 17, as
// a read does: it says nothing about what the console holds.
#include <algorithm>

#include "families/s5/console_frames.h"
#include "families/s5/dbs5.h"
#include "link/result_codes.h"

namespace tavrin {

using namespace s5;

namespace {

constexpr const char* kCompareTitle = "Сличение баз";
// The steps of a comparison: the console's keys, and for each LCP three
// questions and three series.
constexpr int kCompareSteps = 1 + 6 * kMaxLcps;

CompareEntry entry(int lcpNumber, CompareKind kind) {
    CompareEntry e;
    e.lcp = lcpNumber;
    e.kind = kind;
    return e;
}

// The records of one table as they go on the wire, in series order, each
// with the slot it has in the database (the console's: its place in the
// series).
struct WireRecord {
    int slot = 0;
    Bytes bytes;
};
using WireTable = std::vector<WireRecord>;

template <std::size_t N, typename Record>
WireRecord wireOf(int slot, const Record& r, void (*toDisk)(const Record&, std::uint8_t (&)[N])) {
    std::uint8_t out[N];
    toDisk(r, out);
    return {slot, Bytes(std::begin(out), std::end(out))};
}

// A record of the console that fails its own checksum.
bool recordChecksumFails(RecordKind kind, ByteSpan wire) {
    switch (kind) {
        case RecordKind::Devices: {
            const DeviceRecord r = deviceFromDisk(wire.data());
            return deviceChecksum(r) != storedDeviceChecksum(r);
        }
        case RecordKind::Objects: {
            const ObjectRecord r = objectFromDisk(wire.data());
            return objectChecksum2(r) != storedObjectChecksum2(r);
        }
        case RecordKind::Keys:
            break;
    }
    const KeyRecord r = keyFromDisk(wire.data());
    return keyChecksum(r) != storedKeyChecksum(r);
}

// Judges one table: different when the sums disagree or any record does;
// every record that differs (or is on one side only) is listed by its slot
// in the database (past our last one: the slots that would follow it).
void judge(CompareEntry& e, const WireTable& ours, const WireTable& theirs) {
    e.records.clear();
    for (std::size_t j = 0; j < std::max(ours.size(), theirs.size()); ++j) {
        if (j < ours.size() && j < theirs.size() && ours[j].bytes == theirs[j].bytes) continue;
        const int past = static_cast<int>(j - std::min(j, ours.size()));
        e.records.push_back(j < ours.size() ? ours[j].slot
                            : ours.empty()  ? past
                                            : ours.back().slot + 1 + past);
    }
    e.record = e.records.empty() ? -1 : e.records.front();
    const bool same = e.console == e.computer && e.records.empty();
    e.state = same ? CompareState::Equal : CompareState::Different;
}

}  // namespace

int DBS5::CompareWithDevice(Progress& progress) {
    comparison_.clear();
    beginOperation(kCompareTitle);
    int result = ensureVersion();
    if (result == kResultOk && !ensureLink()) result = kResultPortNotOpen;
    if (result != kResultOk) {
        FinishOperation();
        return result;
    }
    Pack();
    status(kCompareTitle);
    progress.setRange(0, kCompareSteps);
    progress.setPosition(0);
    progress.setVisible(true);
    int steps = 0;

    // Our tables as they went to the console (checksums stored first).
    const auto ourTable = [this](int l, RecordKind kind) {
        WireTable out;
        if (l == 0) {
            for (int i = 0; i < commonKeyCount; ++i) {
                KeyRecord& r = commonKeys[static_cast<std::size_t>(i)];
                storeKeyChecksum(r);
                out.push_back(wireOf<key::kDiskSize>(i, r, keyToDisk));
            }
            return out;
        }
        LcpDatabase& d = *lcp(l);
        switch (kind) {
            case RecordKind::Devices:
                for (int i = 0; i < d.deviceCount; ++i) {
                    DeviceRecord& r = d.devices[static_cast<std::size_t>(i)];
                    storeDeviceChecksum(r);
                    out.push_back(wireOf<dev::kDiskSize>(i, r, deviceToDisk));
                }
                break;
            case RecordKind::Objects:
                // The console skips an object whose first byte is 0; so does a read.
                for (int i = 0; i < d.objectCount; ++i) {
                    ObjectRecord& r = d.objects[static_cast<std::size_t>(i)];
                    storeObjectChecksums(r);
                    if (r[0] != 0) out.push_back(wireOf<obj::kDiskSize>(i, r, objectToDisk));
                }
                break;
            case RecordKind::Keys:
                for (int i = 0; i < d.keyCount; ++i) {
                    KeyRecord& r = d.keys[static_cast<std::size_t>(i)];
                    storeKeyChecksum(r);
                    out.push_back(wireOf<key::kDiskSize>(i, r, keyToDisk));
                }
                break;
        }
        return out;
    };
    // The console's tables of the series asked, by kind.
    WireTable theirs[4];
    const auto readTables = [&](const std::vector<ExchRecPtr>& requests) {
        for (WireTable& t : theirs)
            t.clear();
        return runSeries(
            requests, nullptr, nullptr,
            [&theirs](const ExchRec&, RecordKind kind, ByteSpan wire) -> int {
                if (recordChecksumFails(kind, wire)) return kResultRecordChecksum;
                if (kind == RecordKind::Objects && wire[0] == 0) return kResultOk;
                WireTable& t = theirs[static_cast<int>(kind)];
                t.push_back({static_cast<int>(t.size()), Bytes(wire.begin(), wire.end())});
                return kResultOk;
            });
    };

    // The console's keys.
    CompareEntry keys = entry(0, CompareKind::Keys);
    keys.computerKnown = true;
    keys.computer = CommonKeysChecksum();
    result = AskChecksum(0, 3, keys.console);
    if (result == kResultOk) {
        keys.consoleKnown = true;
        result = readTables({readSeriesRequest(0, kKeySeries)});
        if (result == kResultOk)
            judge(keys, ourTable(0, RecordKind::Keys), theirs[static_cast<int>(RecordKind::Keys)]);
    }
    if (result == kResultOk) comparison_.push_back(keys);
    progress.setPosition(++steps);

    const int n = lcpCount();
    for (int l = 1; l <= n && result == kResultOk; ++l) {
        CompareEntry rows[3] = {entry(l, CompareKind::Devices), entry(l, CompareKind::Objects),
                                entry(l, CompareKind::Keys)};
        for (int k = 0; k < 3; ++k) {
            rows[k].computerKnown = true;
            rows[k].computer = LcpChecksum(l, k + 1);
        }
        const LcpDatabase& d = *lcp(l);
        const int counts[3] = {d.deviceCount, d.objectCount, d.keyCount};
        bool present = true;
        bool reachable = true;
        for (int k = 0; k < 3 && result == kResultOk; ++k) {
            result = AskChecksum(l, k + 1, rows[k].console);
            progress.setPosition(++steps);
            if (result == kResultNoTargetLink) {
                // The console cannot reach this LCP: say so and go on.
                for (CompareEntry& r : rows)
                    r.state = CompareState::NoLink;
                result = kResultOk;
                reachable = false;
                break;
            }
            if (result != kResultOk) break;
            rows[k].consoleKnown = true;
            if (k == 0 && rows[0].console == 0) {
                // No devices there: the console has no such LCP.
                for (int j = 0; j < 3; ++j) {
                    rows[j].state = counts[j] == 0 && j == 0 ? CompareState::Equal
                                    : counts[j] == 0         ? CompareState::NotAsked
                                                             : CompareState::OnlyComputer;
                }
                present = false;
                break;
            }
        }
        // Record by record: the three tables in one go.
        if (result == kResultOk && present && reachable) {
            result =
                readTables({readSeriesRequest(l, kDeviceSeries),
                            readSeriesRequest(l, kObjectSeries), readSeriesRequest(l, kKeySeries)});
            if (result == kResultOk) {
                for (int k = 0; k < 3; ++k) {
                    const auto kind = static_cast<RecordKind>(k + 1);
                    judge(rows[k], ourTable(l, kind), theirs[k + 1]);
                }
            }
        }
        steps += 3;
        progress.setPosition(steps);
        if (result == kResultOk)
            comparison_.insert(comparison_.end(), std::begin(rows), std::end(rows));
    }

    // An LCP of the console after the last one of the database.
    if (result == kResultOk && n < kMaxLcps) {
        CompareEntry extra = entry(n + 1, CompareKind::Devices);
        const int asked = AskChecksum(n + 1, 1, extra.console);
        if (asked == kResultOk && extra.console != 0) {
            extra.consoleKnown = true;
            extra.state = CompareState::OnlyConsole;
            comparison_.push_back(extra);
        } else if (asked != kResultOk && asked != kResultNoTargetLink) {
            result = asked;
        }
    }
    // A comparison that could not be finished says nothing: no rows.
    if (result != kResultOk) comparison_.clear();
    progress.setPosition(kCompareSteps);
    FinishOperation();
    status("");
    return result;
}

int DBS5::lcpOfItem(std::int32_t item) const {
    const ItemRef ref = decodeItem(item);
    switch (ref.kind) {
        case ItemKind::Lcp:
        case ItemKind::Object:
        case ItemKind::Device:
        case ItemKind::Key:
            return lcp(ref.lcp) ? ref.lcp : 0;
        default:
            return 0;
    }
}

std::int32_t DBS5::itemOfCompareEntry(const CompareEntry& e) const {
    if (e.lcp == 0) {
        if (e.record >= 0 && e.record < kCommonKeys &&
            commonKeyUsed[static_cast<std::size_t>(e.record)])
            return commonKeyItem(e.record);
        return kItemCommonKeys;
    }
    const LcpDatabase* d = lcp(e.lcp);
    if (!d) return kItemRoot;
    if (e.record >= 0) {
        switch (e.kind) {
            case CompareKind::Objects:
                if (d->objectUsed(e.record)) return objectItem(e.lcp, e.record);
                break;
            case CompareKind::Devices:
                if (d->deviceUsed(e.record)) return deviceItem(e.lcp, e.record);
                break;
            case CompareKind::Keys:
                if (d->keyUsed(e.record)) return keyItem(e.lcp, e.record);
                break;
        }
    }
    return lcpItem(e.lcp);
}

}  // namespace tavrin
