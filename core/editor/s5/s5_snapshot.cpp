// The "Версан С5" records as the undo list keeps them: every LCP (whether it
// is there, its firmware version), its devices with their states, its
// objects and keys, each with its used flag, the console keys and the
// message texts. Restoring writes them back, recounts the tables and marks
// what changed as changed (and to be packed before the next save).
#include <algorithm>
#include <cstring>

#include "editor/s5/s5_tree.h"
#include "families/s5/dbs5.h"

namespace tavrin {

using namespace s5;

namespace {

constexpr std::size_t kLcpHeader = 8;  // present, 3 spare bytes, firmware version
constexpr std::size_t kDeviceEntry = 1 + dev::kSize + 3;
constexpr std::size_t kObjectEntry = 1 + obj::kSize;
constexpr std::size_t kKeyEntry = 1 + key::kSize;
// A message: its length, a hash of the whole text and as much of the text
// as fits; a longer text is kept aside by its hash.
constexpr std::size_t kMessagePrefix = 244;
constexpr std::size_t kMessageEntry = 4 + 8 + kMessagePrefix;
constexpr std::size_t kLcpSlots = static_cast<std::size_t>(kMaxLcps) * kSlots;

std::uint64_t textHash(const std::string& text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void putU64(std::uint8_t* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint64_t getU64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    return v;
}

struct Offsets {
    std::size_t devices = static_cast<std::size_t>(kMaxLcps) * kLcpHeader;
    std::size_t objects = devices + kLcpSlots * kDeviceEntry;
    std::size_t keys = objects + kLcpSlots * kObjectEntry;
    std::size_t commonKeys = keys + kLcpSlots * kKeyEntry;
    std::size_t messages = commonKeys + static_cast<std::size_t>(kCommonKeys) * kKeyEntry;
    std::size_t total = messages + static_cast<std::size_t>(kMessages) * kMessageEntry;
};

std::size_t slotIndex(int lcp, int slot) {
    return static_cast<std::size_t>(lcp - 1) * kSlots + static_cast<std::size_t>(slot);
}

void writeMessage(std::uint8_t* p, const std::string& m) {
    putU32({p, 4}, 0, static_cast<std::uint32_t>(m.size()));
    putU64(p + 4, textHash(m));
    std::memcpy(p + 12, m.data(), std::min(m.size(), kMessagePrefix));
}

// Writes `size` bytes at `p` into `target` and tells whether they differed.
bool take(std::uint8_t* target, const std::uint8_t* p, std::size_t size) {
    if (std::memcmp(target, p, size) == 0) return false;
    std::memcpy(target, p, size);
    return true;
}

}  // namespace

SnapshotLayout S5Tree::snapshotLayout() const {
    return {{kLcpHeader, static_cast<std::size_t>(kMaxLcps)},
            {kDeviceEntry, kLcpSlots},
            {kObjectEntry, kLcpSlots},
            {kKeyEntry, kLcpSlots},
            {kKeyEntry, static_cast<std::size_t>(kCommonKeys)},
            {kMessageEntry, static_cast<std::size_t>(kMessages)}};
}

Bytes S5Tree::snapshot(const DBase& base) const {
    const auto* db = dynamic_cast<const DBS5*>(&base);
    if (!db) return {};
    const Offsets at;
    Bytes out(at.total, 0);
    for (int l = 1; l <= kMaxLcps; ++l) {
        const LcpDatabase* d = db->lcp(l);
        if (!d) continue;
        std::uint8_t* h = out.data() + static_cast<std::size_t>(l - 1) * kLcpHeader;
        h[0] = 1;
        putU32({h, kLcpHeader}, 4, static_cast<std::uint32_t>(d->firmwareVersion));
        for (int j = 0; j < kSlots; ++j) {
            const auto s = static_cast<std::size_t>(j);
            std::uint8_t* p = out.data() + at.devices + slotIndex(l, j) * kDeviceEntry;
            p[0] = d->deviceUsedFlags[s];
            std::memcpy(p + 1, d->devices[s].data(), dev::kSize);
            std::memcpy(p + 1 + dev::kSize, d->deviceStates[s].data(), 3);
            p = out.data() + at.objects + slotIndex(l, j) * kObjectEntry;
            p[0] = d->objectUsedFlags[s];
            std::memcpy(p + 1, d->objects[s].data(), obj::kSize);
            p = out.data() + at.keys + slotIndex(l, j) * kKeyEntry;
            p[0] = d->keyUsedFlags[s];
            std::memcpy(p + 1, d->keys[s].data(), key::kSize);
        }
    }
    for (int k = 0; k < kCommonKeys; ++k) {
        const auto s = static_cast<std::size_t>(k);
        std::uint8_t* p = out.data() + at.commonKeys + s * kKeyEntry;
        p[0] = db->commonKeyUsed[s];
        std::memcpy(p + 1, db->commonKeys[s].data(), key::kSize);
    }
    for (int i = 0; i < kMessages; ++i) {
        const std::string& m = db->messages[static_cast<std::size_t>(i)];
        writeMessage(out.data() + at.messages + static_cast<std::size_t>(i) * kMessageEntry, m);
        if (m.size() > kMessagePrefix) longTexts_[textHash(m)] = m;
    }
    return out;
}

void S5Tree::restore(DBase& base, const Bytes& saved) const {
    auto* db = dynamic_cast<DBS5*>(&base);
    const Offsets at;
    if (!db || saved.size() != at.total) return;
    for (int l = 1; l <= kMaxLcps; ++l) {
        const std::uint8_t* h = saved.data() + static_cast<std::size_t>(l - 1) * kLcpHeader;
        if (!h[0]) {
            db->lcps[static_cast<std::size_t>(l)].reset();
            continue;
        }
        auto& slot = db->lcps[static_cast<std::size_t>(l)];
        bool changed = false;
        if (!slot) {
            slot = std::make_unique<LcpDatabase>(l);
            changed = true;
        }
        LcpDatabase& d = *slot;
        d.firmwareVersion = static_cast<int>(getU32({h, kLcpHeader}, 4));
        for (int j = 0; j < kSlots; ++j) {
            const auto s = static_cast<std::size_t>(j);
            const std::uint8_t* p = saved.data() + at.devices + slotIndex(l, j) * kDeviceEntry;
            changed |= take(&d.deviceUsedFlags[s], p, 1);
            changed |= take(d.devices[s].data(), p + 1, dev::kSize);
            take(d.deviceStates[s].data(), p + 1 + dev::kSize, 3);
            p = saved.data() + at.objects + slotIndex(l, j) * kObjectEntry;
            changed |= take(&d.objectUsedFlags[s], p, 1);
            changed |= take(d.objects[s].data(), p + 1, obj::kSize);
            p = saved.data() + at.keys + slotIndex(l, j) * kKeyEntry;
            changed |= take(&d.keyUsedFlags[s], p, 1);
            changed |= take(d.keys[s].data(), p + 1, key::kSize);
        }
        d.deviceCount = countAfterRemoval(d.deviceUsedFlags, kSlots);
        d.objectCount = countAfterRemoval(d.objectUsedFlags, kSlots);
        d.keyCount = countAfterRemoval(d.keyUsedFlags, kSlots);
        if (changed) {
            d.changed = true;
            d.needsPacking = true;
        }
    }
    bool keysChanged = false;
    for (int k = 0; k < kCommonKeys; ++k) {
        const auto s = static_cast<std::size_t>(k);
        const std::uint8_t* p = saved.data() + at.commonKeys + s * kKeyEntry;
        keysChanged |= take(&db->commonKeyUsed[s], p, 1);
        keysChanged |= take(db->commonKeys[s].data(), p + 1, key::kSize);
    }
    db->commonKeyCount = countAfterRemoval(db->commonKeyUsed, kCommonKeys);
    if (keysChanged) {
        db->commonKeysChanged = true;
        db->commonKeysNeedPacking = true;
    }
    for (int i = 0; i < kMessages; ++i) {
        const std::uint8_t* p =
            saved.data() + at.messages + static_cast<std::size_t>(i) * kMessageEntry;
        std::string& m = db->messages[static_cast<std::size_t>(i)];
        std::array<std::uint8_t, kMessageEntry> now{};
        writeMessage(now.data(), m);
        if (std::memcmp(now.data(), p, kMessageEntry) == 0) continue;
        const std::size_t length = getU32({p, 4}, 0);
        if (length <= kMessagePrefix) {
            m.assign(reinterpret_cast<const char*>(p + 12), length);
        } else if (auto it = longTexts_.find(getU64(p + 4)); it != longTexts_.end()) {
            m = it->second;
        }
    }
}

}  // namespace tavrin
