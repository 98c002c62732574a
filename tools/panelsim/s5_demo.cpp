// The demo of a simulated "Версан С5" console: three LCPs of a small site
// (objects with their devices and keys), the console's own keys, its message
// texts, an event file and two archives of earlier events, the dustiness of
// its smoke detectors and the programs on its SD card. The records are
// written as they travel (devices 63 bytes, objects 96, keys 32), names in
// Windows-1251 padded with blanks to 20 bytes.
#include <ctime>
#include <string>

#include "codec.h"
#include "s5_console_db.h"

namespace panelsim::s5 {

namespace {

// Device types with the class and flags a new device of the type gets.
struct Type {
    std::uint8_t code, deviceClass, flags;
};
constexpr Type kDip{17, 8, 0x81}, kIpr{37, 8, 0x82}, kTs{12, 8, 0x81}, kUpt{49, 4, 0x81},
    kKtm{44, 1, 0xA0}, kUop{52, 4, 0x81}, kIpg{39, 0, 0x81};

struct DeviceSpec {
    Type type;
    const char* name;
};

struct ObjectSpec {
    const char* name;
    int parent;  // 1-based object number of the parent in the LCP, 0 = top
    DeviceSpec devices[6];
};

struct KeySpec {
    const char* owner;
    std::uint8_t rights;  // bit 0 arm, bit 1 disarm, bit 2 access
};

struct LcpSpec {
    ObjectSpec objects[3];
    KeySpec keys[4];
};

// Wire offsets (the in-memory terminator bytes left out).
constexpr std::size_t kDevName = 41, kObjName = 2, kObjDevices = 22, kObjDelay = 56, kObjDay = 57,
                      kObjNight = 58, kObjChildren = 61, kObjParent = 93, kKeyOwner = 3,
                      kKeyCode = 23, kKeyRights = 29;

void putName(Bytes& r, std::size_t at, const char* utf8) {
    const std::string text = toCp1251(utf8);
    for (std::size_t i = 0; i < 20; ++i)
        r[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0x20;
}

void setBit(Bytes& r, std::size_t at, std::size_t bit) {
    r[at + bit / 8] = static_cast<std::uint8_t>(r[at + bit / 8] | (1u << (bit % 8)));
}

Bytes keyRecord(int slot, const KeySpec& k, int seed) {
    Bytes r(32, 0);
    r[0] = 1;
    r[1] = static_cast<std::uint8_t>(slot + 1);
    r[2] = static_cast<std::uint8_t>((slot + 1) >> 8);
    putName(r, kKeyOwner, k.owner);
    for (std::size_t b = 0; b < 6; ++b)
        r[kKeyCode + b] = static_cast<std::uint8_t>(0x21 + seed * 0x17 + slot * 0x0D + b * 0x05);
    r[kKeyRights] = k.rights;
    sealRecord(2, r);
    return r;
}

const LcpSpec kLcps[] = {
    {{{"Корпус А",
       0,
       {{kDip, "ДИП Вестибюль"}, {kIpr, "ИПР Вестибюль"}, {kKtm, "КТМ Главный вход"}}},
      {"Цех 1",
       1,
       {{kDip, "ДИП Цех 1 ряд 1"},
        {kDip, "ДИП Цех 1 ряд 2"},
        {kDip, "ДИП Цех 1 ряд 3"},
        {kIpr, "ИПР Цех 1"},
        {kUop, "Оповещатель Цех 1"}}},
      {"Цех 2",
       1,
       {{kDip, "ДИП Цех 2 ряд 1"},
        {kDip, "ДИП Цех 2 ряд 2"},
        {kIpr, "ИПР Цех 2"},
        {kTs, "Табло Выход Цех 2"}}}},
     {{"Иванов И.И.", 7}, {"Петров П.П.", 3}, {"Смирнова А.В.", 4}}},
    {{{"Склад", 0, {{kDip, "ДИП Склад 1"}, {kDip, "ДИП Склад 2"}, {kIpr, "ИПР Склад"}}},
      {"Склад ГСМ",
       1,
       {{kDip, "ДИП ГСМ 1"}, {kDip, "ДИП ГСМ 2"}, {kUpt, "УПТ ГСМ порошок"}, {kTs, "Табло ГСМ"}}}},
     {{"Кузнецов С.А.", 7}, {"Охрана склада", 3}}},
    {{{"Офис", 0, {{kDip, "ДИП Коридор"}, {kIpr, "ИПР Лестница"}, {kKtm, "КТМ Офис"}}},
      {"Бухгалтерия",
       1,
       {{kDip, "ДИП Бухгалтерия"}, {kIpg, "ИПГ Окна бухгалт."}, {kIpg, "ИПГ Сейф"}}},
      {"Серверная", 1, {{kDip, "ДИП Серверная 1"}, {kDip, "ДИП Серверная 2"}}}},
     {{"Соколова Е.Н.", 7}, {"Морозов Д.К.", 7}, {"Уборка", 4}, {"Сисадмин", 5}}},
};

const KeySpec kConsoleKeys[] = {{"Дежурный 1", 7}, {"Дежурный 2", 7}, {"Начальник охраны", 7}};

const char* const kMessages[16] = {
    "Пожар! Покиньте здание",
    "Тревога! Вызвана охрана",
    "Неисправность системы",
    "Требуется обслуживание",
    "Внимание! Пуск автоматики",
    "Проверка оповещения",
    "Учебная тревога",
    "Отключено электропитание",
    nullptr,
    nullptr,
    "Сообщите дежурному",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "Конец смены",
};

// Object type bits from the devices in it: bit 2 when the device's flags
// have bit 6, 4 for bit 5, else 1; passed up to the parents (not into a
// virtual object).
void markObjects(std::vector<Bytes>& objects, const std::vector<Bytes>& devices) {
    for (Bytes& o : objects) {
        o[0] = static_cast<std::uint8_t>(o[0] & ~0x07);
    }
    for (const Bytes& d : devices) {
        int number = d[8];
        const std::uint8_t bit = (d[3] & 0x40) ? 2 : (d[3] & 0x20) ? 4 : 1;
        while (number > 0 && number <= static_cast<int>(objects.size())) {
            Bytes& o = objects[static_cast<std::size_t>(number - 1)];
            if (!(o[0] & 0x40)) o[0] = static_cast<std::uint8_t>(o[0] | bit);
            number = o[kObjParent];
        }
    }
}

}  // namespace

ConsoleDb demoDb() {
    ConsoleDb db;
    db.lcps = static_cast<int>(std::size(kLcps));
    int serial = 4100;
    for (int l = 1; l <= db.lcps; ++l) {
        const LcpSpec& spec = kLcps[l - 1];
        auto& lcp = db.records[static_cast<std::size_t>(l)];
        std::vector<Bytes>& devices = lcp[0];
        std::vector<Bytes>& objects = lcp[1];
        for (const ObjectSpec& os : spec.objects) {
            if (!os.name) break;
            const std::size_t slot = objects.size();
            Bytes o(96, 0);
            o[0] = os.parent == 0 ? 0x80 : 0x00;  // top objects end the chains
            putName(o, kObjName, os.name);
            o[kObjDelay] = os.parent == 0 ? 0 : 30;
            o[kObjDay] = 8 * 6;     // 08:00
            o[kObjNight] = 20 * 6;  // 20:00
            o[kObjParent] = static_cast<std::uint8_t>(os.parent);
            if (os.parent > 0)
                setBit(objects[static_cast<std::size_t>(os.parent - 1)], kObjChildren, slot);
            for (const DeviceSpec& ds : os.devices) {
                if (!ds.name) break;
                const std::size_t j = devices.size();
                Bytes d(63, 0);
                d[0] = static_cast<std::uint8_t>(j);
                d[1] = ds.type.code;
                d[2] = ds.type.deviceClass;
                d[3] = ds.type.flags;
                if (ds.type.code == kUpt.code) {
                    d[4] = 30;  // switch-on delay
                    d[5] = 60;  // switch-off delay
                }
                serial += 37;
                d[6] = static_cast<std::uint8_t>(serial);
                d[7] = static_cast<std::uint8_t>(serial >> 8);
                d[8] = static_cast<std::uint8_t>(slot + 1);
                putName(d, kDevName, ds.name);
                devices.push_back(d);
                setBit(o, kObjDevices, j);
            }
            objects.push_back(o);
        }
        markObjects(objects, devices);
        for (Bytes& d : devices)
            sealRecord(0, d);
        for (Bytes& o : objects)
            sealRecord(1, o);
        for (const KeySpec& k : spec.keys) {
            if (!k.owner) break;
            lcp[2].push_back(keyRecord(static_cast<int>(lcp[2].size()), k, l));
        }
    }
    for (const KeySpec& k : kConsoleKeys)
        db.records[0][2].push_back(keyRecord(static_cast<int>(db.records[0][2].size()), k, 0));
    for (const char* m : kMessages)
        db.messages.push_back(m ? toCp1251(m) : std::string());
    return db;
}

Bytes demoEventFile(const ConsoleDb& db, int events, int daysAgo) {
    Bytes file(48, 0);
    // What a site sees: the system starts, LCPs connect, staff arm and
    // disarm with their keys, a fire and its cancelling, alarms, faults and
    // dustiness with their restoring, now and then a console event.
    struct Step {
        std::uint8_t code;
        char what;  // 'c' console, 'd' a device, 'k' a key of an object, 'l' the LCP
    };
    static constexpr Step kSteps[] = {
        {144, 'c'}, {146, 'l'}, {148, 'c'}, {34, 'k'},  {33, 'k'}, {65, 'd'},  {82, 'd'},
        {1, 'd'},   {2, 'd'},   {4, 'd'},   {176, 'c'}, {17, 'd'}, {18, 'd'},  {72, 'd'},
        {84, 'd'},  {73, 'd'},  {74, 'd'},  {40, 'k'},  {41, 'k'}, {130, 'l'}, {131, 'l'},
        {152, 'c'}, {153, 'c'}, {59, 'd'},  {60, 'd'},  {33, 'k'}, {173, 'c'},
    };
    const std::time_t now = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    for (int n = 0; n < events; ++n) {
        const Step& step = kSteps[static_cast<std::size_t>(n) % std::size(kSteps)];
        Bytes e(16, 0);
        e[0] = step.code;
        e[3] = 0xFF;  // no device (slots are 0-based)
        const int l = db.lcps > 0 ? 1 + (n / static_cast<int>(std::size(kSteps)) + n) % db.lcps : 0;
        if (step.what == 'c' || l == 0) {
            e[1] = 0xFF;
            const std::size_t keys = db.records[0][2].size();
            if (keys > 0 && step.code == 173) e[14] = static_cast<std::uint8_t>(1 + n % keys);
        } else {
            e[1] = static_cast<std::uint8_t>(l);
            const auto& lcp = db.records[static_cast<std::size_t>(l)];
            if (step.what == 'd' && !lcp[0].empty()) {
                const Bytes& d = lcp[0][static_cast<std::size_t>(n * 5) % lcp[0].size()];
                e[3] = d[0];
                e[2] = d[8];
            } else if (step.what == 'k' && !lcp[2].empty()) {
                e[14] = static_cast<std::uint8_t>(1 + n % lcp[2].size());
                e[2] = lcp[1].empty() ? 0 : 1;
            }
        }
        // Event n happened (events - n) × 17 minutes before now.
        const std::time_t t = now - static_cast<std::time_t>(events - n) * 17 * 60;
        std::tm tm{};
        localtime_r(&t, &tm);
        e[4] = static_cast<std::uint8_t>(tm.tm_mon + 1);
        e[5] = static_cast<std::uint8_t>(tm.tm_year % 100);
        e[6] = static_cast<std::uint8_t>(tm.tm_hour);
        e[7] = static_cast<std::uint8_t>(tm.tm_min);
        e[8] = static_cast<std::uint8_t>(tm.tm_sec);
        e[9] = static_cast<std::uint8_t>(tm.tm_mday);
        file.insert(file.end(), e.begin(), e.end());
    }
    return file;
}

int demoDustiness(int lcp, int slot) {
    // Mostly clean chambers; a few that want cleaning soon (80 %) or now.
    static constexpr int kValues[] = {2, 3, 1, 4, 8, 2, 5, 9, 3, 1, 10, 4, 2};
    return kValues[static_cast<std::size_t>(lcp * 7 + slot * 3) % std::size(kValues)];
}

std::vector<std::pair<std::string, Bytes>> demoSdFiles() {
    std::vector<std::pair<std::string, Bytes>> files;
    for (const char* name : {"PULT0314.BIN", "LCP0207.BIN"}) {
        Bytes data(1024);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + name[0]);
        files.emplace_back(name, data);
    }
    return files;
}

}  // namespace panelsim::s5
