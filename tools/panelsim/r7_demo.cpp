// The demo memory of a simulated "Ордис Р7" panel: a small plant as a field
// engineer meets it, written record by record the way the panel keeps its
// element table (38 bytes each: id, parent, type, twelve parameter bytes, a
// blank-padded 21-character name). Every element's id is its record index
// + 1, so the table reads back unchanged after the computer's renumbering.
#include <algorithm>
#include <string>

#include "codec.h"
#include "r7_panel.h"

namespace panelsim::r7 {

namespace {

constexpr std::size_t kName = 17, kNameChars = 21;

// Element types, one code of each pair the panel knows.
constexpr std::uint8_t kObject = 2, kKey = 4, kBpa = 8, kTs = 12, kIpg = 15, kIpr = 24, kIpt = 25,
                       kDip = 26, kTk = 42, kKtm = 44, kU = 48, kUop = 136;

// Lines А..Г are 1..4 (parameter byte 9); byte 12 is the mode: 0 fire,
// 1 security, 2 control, 3 door control.
struct Device {
    std::uint8_t type;
    const char* name;
    std::uint8_t line, mode;
};

struct ObjectSpec {
    const char* name;
    Device devices[9];
    const char* employeeKey;  // an employee key under the object, or none
};

// A record at `index` with id index + 1.
class Table {
  public:
    explicit Table(Bytes& m) : m_(m) {}

    std::uint16_t add(std::uint8_t type, std::uint16_t parent, const char* name) {
        const std::size_t index = next_++;
        std::uint8_t* r = m_.data() + index * kRecordSize;
        const auto id = static_cast<std::uint16_t>(index + 1);
        r[0] = static_cast<std::uint8_t>(id);
        r[1] = static_cast<std::uint8_t>(id >> 8);
        r[2] = static_cast<std::uint8_t>(parent);
        r[3] = static_cast<std::uint8_t>(parent >> 8);
        r[4] = type;
        // A new element: parameter bytes 5..12 zero, 13..16 as a free record.
        std::fill_n(r + 5, 8, 0);
        std::fill_n(r + 13, 4, 0xFF);
        const std::string text = toCp1251(name);
        for (std::size_t i = 0; i < kNameChars; ++i)
            r[kName + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x20;
        last_ = r;
        return id;
    }
    std::uint8_t* last() { return last_; }

  private:
    Bytes& m_;
    std::size_t next_ = 1;  // record 0 is the panel
    std::uint8_t* last_ = nullptr;
};

bool outputLike(std::uint8_t type) {
    return type == kTs || type == kTk || type == kKtm || type == kU || type == kUop;
}

}  // namespace

void writeDemo(Bytes& memory) {
    const std::uint8_t address = memory.size() > 7 && memory[7] != 0 ? memory[7] : 1;
    memory = freshMemory(address);
    Table t(memory);
    // Two general keys of the duty staff at the top level.
    unsigned keyCode = 0x31;
    const auto key = [&](std::uint16_t parent, const char* name, bool employee) {
        t.add(kKey, parent, name);
        std::uint8_t* r = t.last();
        r[5] = employee ? 1 : 2;
        // The key code: six bytes, different for every key.
        for (std::size_t b = 0; b < 6; ++b)
            r[6 + b] = static_cast<std::uint8_t>(keyCode + 0x13 * b);
        keyCode += 0x0B;
    };
    key(1, "Ключ дежурного 1", false);
    key(1, "Ключ дежурного 2", false);

    const ObjectSpec objects[] = {
        {"Склад 1",
         {{kDip, "ДИП Склад 1-1", 1, 0},
          {kDip, "ДИП Склад 1-2", 1, 0},
          {kDip, "ДИП Склад 1-3", 1, 0},
          {kDip, "ДИП Склад 1-4", 1, 0},
          {kIpr, "ИПР Склад 1 вход", 1, 0},
          {kTs, "Табло Выход склад 1", 1, 0},
          {0, nullptr, 0, 0}},
         "Ключ Петров"},
        {"Склад 2",
         {{kDip, "ДИП Склад 2-1", 2, 0},
          {kDip, "ДИП Склад 2-2", 2, 0},
          {kDip, "ДИП Склад 2-3", 2, 0},
          {kIpt, "ИПТ Склад 2 котельн", 2, 0},
          {kIpr, "ИПР Склад 2 вход", 2, 0},
          {0, nullptr, 0, 0}},
         nullptr},
        {"Офис",
         {{kDip, "ДИП Офис 101", 3, 0},
          {kDip, "ДИП Офис 102", 3, 0},
          {kDip, "ДИП Офис коридор", 3, 0},
          {kIpr, "ИПР Офис лестница", 3, 0},
          {kIpg, "ИПГ Офис окна", 3, 1},
          {kIpg, "ИПГ Офис касса", 3, 1},
          {kKtm, "КТМ Офис вход", 3, 1},
          {kUop, "Сирена Офис", 3, 0},
          {0, nullptr, 0, 0}},
         "Ключ Сидорова"},
        {"Серверная",
         {{kDip, "ДИП Серверная 1", 4, 0},
          {kDip, "ДИП Серверная 2", 4, 0},
          {kIpt, "ИПТ Серверная", 4, 0},
          {kTk, "ТК Дверь серверной", 4, 3},
          {0, nullptr, 0, 0}},
         "Ключ Админ"},
        {"Насосная",
         {{kTk, "ТК Давление воды", 4, 2},
          {kU, "Пуск насоса", 4, 2},
          {kBpa, "БПА Насосная", 4, 2},
          {0, nullptr, 0, 0}},
         nullptr},
    };
    std::uint16_t firstObject = 0;
    for (const ObjectSpec& o : objects) {
        const std::uint16_t object = t.add(kObject, 1, o.name);
        std::uint8_t* r = t.last();
        r[5] = 4;
        r[8] = 15;
        // References to other objects: none, except the second store, which
        // refers to the first.
        std::fill_n(r + 12, 5, 0);
        if (firstObject == 0) firstObject = object;
        if (&o == &objects[1]) r[12] = static_cast<std::uint8_t>(firstObject);
        for (const Device& d : o.devices) {
            if (d.name == nullptr) break;
            t.add(d.type, object, d.name);
            std::uint8_t* dev = t.last();
            dev[9] = d.line;
            dev[10] = 0xFF;
            if (outputLike(d.type)) dev[11] = d.type == kU || d.type == kUop ? 0 : 1;
            dev[12] = d.mode;
            if (d.type == kU || d.type == kUop) dev[13] = 0;
        }
        if (o.employeeKey) key(object, o.employeeKey, true);
    }
}

}  // namespace panelsim::r7
