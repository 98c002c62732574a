// The demo database of a simulated "Талвир К2" panel: a small office
// building as a field engineer meets it, written straight into the panel's
// tables the way the panel keeps them.
#include <string>

#include "codec.h"
#include "k2_memory.h"

namespace panelsim::k2 {

namespace {

// Device types (low nibble of device byte 2).
constexpr int kDip = 0, kIpr = 1, kTk = 2, kKtm = 4, kIpg = 5, kDka = 6, kBrp = 7, kUop = 13;

void setBit(std::uint8_t* map, std::size_t i) {
    map[i / 8] = static_cast<std::uint8_t>(map[i / 8] | (1u << (i % 8)));
}

// The loop's name: the name text its byte 2 chooses, blank-padded.
void setLoopName(Memory& m, std::size_t loop, const char* utf8) {
    const std::size_t index = m.loops[loop * kLoopSize + 2];
    const std::string text = toCp1251(utf8);
    std::uint8_t* n = &m.names[index * kNameSize];
    for (std::size_t i = 0; i < kNameSize; ++i)
        n[i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x20;
}

// A device of `type` on `loop` in the lowest free slot, numbered slot + 1,
// with a serial number of its own. Smoke detectors and the relay monitor
// trigger on condition 0, other inputs keep 7; sounders go off on the first
// condition (0).
void addDevice(Memory& m, int type, int loop) {
    std::size_t i = 0;
    while (i < kDevices && m.deviceInUse(i))
        ++i;
    if (i == kDevices) return;
    setBit(m.deviceMap.data(), i);
    std::uint8_t* d = &m.devices[i * kDeviceSize];
    const unsigned serial = 10240 + 37 * static_cast<unsigned>(i);
    const unsigned condition = (type == kDip || type == kDka || type == kUop) ? 0 : 7;
    d[0] = static_cast<std::uint8_t>(serial & 0xFF);
    d[1] = static_cast<std::uint8_t>(serial >> 8);
    d[2] = static_cast<std::uint8_t>((condition << 4) | static_cast<unsigned>(type));
    d[3] = static_cast<std::uint8_t>(loop);
    d[4] = static_cast<std::uint8_t>(i + 1);
    d[5] = 0;
    d[6] = 0;
    d[7] = negatedSum8(d, 7);
}

}  // namespace

void writeDemo(Memory& m) {
    m = Memory();
    // Fire loops: smoke detectors and a manual call point in each.
    struct Loop {
        int loop;
        const char* name;
        int detectors;
    };
    const Loop fire[] = {{32, "Склад 1", 6},     {33, "Склад 2", 5},   {34, "Офис 1 этаж", 5},
                         {35, "Офис 2 этаж", 5}, {36, "Серверная", 3}, {37, "Лестница", 2}};
    for (const Loop& l : fire) {
        setLoopName(m, static_cast<std::size_t>(l.loop), l.name);
        for (int n = 0; n < l.detectors; ++n)
            addDevice(m, kDip, l.loop);
        addDevice(m, kIpr, l.loop);
    }
    addDevice(m, kTk, 34);
    // Security loops.
    const Loop security[] = {
        {0, "Вход", 2}, {1, "Окна 1 этаж", 3}, {2, "Касса", 1}, {3, "Архив", 1}};
    for (const Loop& l : security) {
        setLoopName(m, static_cast<std::size_t>(l.loop), l.name);
        for (int n = 0; n < l.detectors; ++n)
            addDevice(m, n % 2 ? kIpg : kKtm, l.loop);
    }
    // A monitoring loop and the output devices.
    setLoopName(m, 64, "Насосная");
    addDevice(m, kDka, 64);
    addDevice(m, kUop, 32);
    addDevice(m, kUop, 34);
    addDevice(m, kBrp, 35);

    // Keys: two duty keys and six employee keys of the security loops, each
    // with its own code; key i has ordinal i.
    for (std::size_t k = 0; k < 8; ++k) {
        setBit(m.keyMap.data(), k);
        std::uint8_t* code = &m.keysFirst[k * kKeyHalfSize];
        for (std::size_t b = 0; b < kKeyHalfSize; ++b)
            code[b] = static_cast<std::uint8_t>(0x11 * (k + 1) + 0x07 * b);
        std::uint8_t* rest = &m.keysSecond[k * kKeyHalfSize];
        rest[0] = static_cast<std::uint8_t>(k);
        rest[1] = static_cast<std::uint8_t>(k < 2 ? 0x00 : 0x80);  // duty / employee, security
        rest[2] = static_cast<std::uint8_t>(k < 2 ? 0x0F : (1u << (k % 4)));
        rest[3] = rest[4] = rest[5] = 0;
    }
}

}  // namespace panelsim::k2
