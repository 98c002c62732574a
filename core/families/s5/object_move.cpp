// DBS5: moving objects into another LCP (or into an LCP of another
// database) with their subordinate objects and their devices.
#include <algorithm>
#include <array>
#include <vector>

#include "families/s5/dbs5.h"

namespace tavrin {

using namespace s5;

namespace {

void setMapBit(std::uint8_t* map, int slot) {
    map[slot / 8] = static_cast<std::uint8_t>(map[slot / 8] | (1u << (slot % 8)));
}

int freeSlots(const std::array<std::uint8_t, kSlots>& used) {
    int n = 0;
    for (std::uint8_t u : used)
        n += u ? 0 : 1;
    return n;
}

std::string quoted(const ObjectRecord& o) {
    return "\"" + nameText(objectName(o)) + "\"";
}

}  // namespace

DBS5::ObjectMove DBS5::MoveObjects(DBS5& src, int fromLcp, const std::vector<int>& objects,
                                   DBS5& dst, int toLcp, int toParent) {
    ObjectMove result;
    LcpDatabase* from = src.lcp(fromLcp);
    LcpDatabase* to = dst.lcp(toLcp);
    const bool sameDb = &src == &dst;
    if (!from || !to || (sameDb && fromLcp == toLcp) ||
        (toParent >= 0 && !to->objectUsed(toParent))) {
        result.refusal = "Недопустимая операция";
        return result;
    }

    // The objects asked for and everything under them, in tree order (each
    // object before its subordinates), so that the new slots keep that order.
    std::array<bool, kSlots> moved{};
    std::vector<int> order;
    std::vector<int> tops;
    for (int top : objects) {
        if (!from->objectUsed(top) || moved[static_cast<std::size_t>(top)]) continue;
        tops.push_back(top);
        std::vector<int> stack{top};
        while (!stack.empty()) {
            const int o = stack.back();
            stack.pop_back();
            if (moved[static_cast<std::size_t>(o)]) continue;
            moved[static_cast<std::size_t>(o)] = true;
            order.push_back(o);
            for (int c = kSlots - 1; c >= 0; --c) {
                if (from->objectUsed(c) && !moved[static_cast<std::size_t>(c)] &&
                    from->objects[static_cast<std::size_t>(c)][obj::kParent] == o + 1)
                    stack.push_back(c);
            }
        }
    }
    if (order.empty()) {
        result.refusal = "Недопустимая операция";
        return result;
    }
    std::vector<int> devices;
    for (int j = 0; j < kSlots; ++j) {
        const int o = from->devices[static_cast<std::size_t>(j)][dev::kObject];
        if (from->deviceUsed(j) && o != 0 && moved[static_cast<std::size_t>(o - 1)])
            devices.push_back(j);
    }

    // Room in the target LCP.
    const int freeObjects = freeSlots(to->objectUsedFlags);
    const int freeDevices = freeSlots(to->deviceUsedFlags);
    if (static_cast<int>(order.size()) > freeObjects ||
        static_cast<int>(devices.size()) > freeDevices) {
        result.refusal =
            "В LCP " + std::to_string(toLcp) + " не хватает свободных записей: нужно объектов " +
            std::to_string(order.size()) + " (свободно " + std::to_string(freeObjects) + "), АУ " +
            std::to_string(devices.size()) + " (свободно " + std::to_string(freeDevices) + ")";
        return result;
    }

    // Objects of one LCP hang from each other; a link joins objects of two
    // LCPs. A move that would put both ends of a link into one LCP is
    // refused rather than the link dropped.
    auto linksInto = [](const ObjectRecord& o, int l) { return o[obj::kLinkedLcp] == l; };
    if (sameDb) {
        for (int x : order) {
            const ObjectRecord& o = from->objects[static_cast<std::size_t>(x)];
            const int target = o[obj::kLinkedObject];
            if (linksInto(o, toLcp)) {
                std::string other = "№" + std::to_string(target);
                if (to->objectUsed(target - 1))
                    other = quoted(to->objects[static_cast<std::size_t>(target - 1)]);
                result.refusal = "Объект " + quoted(o) + " связан с объектом " + other + " LCP " +
                                 std::to_string(toLcp) +
                                 ": в одном LCP объекты не связываются. Сначала снимите связь.";
                return result;
            }
        }
        for (int j = 0; j < kSlots; ++j) {
            const ObjectRecord& o = to->objects[static_cast<std::size_t>(j)];
            const int target = o[obj::kLinkedObject];
            if (to->objectUsed(j) && linksInto(o, fromLcp) && target >= 1 &&
                moved[static_cast<std::size_t>(target - 1)]) {
                result.refusal = "Объект " + quoted(o) + " LCP " + std::to_string(toLcp) +
                                 " связан с объектом " +
                                 quoted(from->objects[static_cast<std::size_t>(target - 1)]) +
                                 ": в одном LCP объекты не связываются. Сначала снимите связь.";
                return result;
            }
        }
    }

    // New slots in the target LCP.
    std::array<int, kSlots> objectMap{};
    objectMap.fill(-1);
    for (int x : order)
        objectMap[static_cast<std::size_t>(x)] = to->newObject();
    std::array<int, kSlots> deviceMap{};
    deviceMap.fill(-1);
    for (int d : devices)
        deviceMap[static_cast<std::size_t>(d)] = to->newDevice();
    auto isTop = [&](int x) { return std::find(tops.begin(), tops.end(), x) != tops.end(); };
    // A link that names a moved object, as it reads after the move.
    auto followLink = [&](ObjectRecord& o, bool keepOthers) {
        const int l = o[obj::kLinkedLcp];
        const int target = o[obj::kLinkedObject];
        if (l == 0) return;
        if (l == fromLcp && target >= 1 && moved[static_cast<std::size_t>(target - 1)]) {
            o[obj::kLinkedLcp] = static_cast<std::uint8_t>(toLcp);
            o[obj::kLinkedObject] =
                static_cast<std::uint8_t>(objectMap[static_cast<std::size_t>(target - 1)] + 1);
        } else if (!keepOthers) {
            o[obj::kLinkedLcp] = 0;
            o[obj::kLinkedObject] = 0;
        }
    };

    for (int x : order) {
        ObjectRecord o = from->objects[static_cast<std::size_t>(x)];
        o[obj::kFlags] &= static_cast<std::uint8_t>(~obj::kTypeMask);
        std::fill(o.begin() + obj::kDeviceMap, o.begin() + obj::kDeviceMap + obj::kMapSize, 0);
        std::fill(o.begin() + obj::kSubMap, o.begin() + obj::kSubMap + obj::kMapSize, 0);
        const int parent = o[obj::kParent];
        if (isTop(x) || parent == 0 || !moved[static_cast<std::size_t>(parent - 1)]) {
            o[obj::kParent] = static_cast<std::uint8_t>(isTop(x) ? toParent + 1 : 0);
        } else {
            o[obj::kParent] =
                static_cast<std::uint8_t>(objectMap[static_cast<std::size_t>(parent - 1)] + 1);
        }
        // Links into the other database name records of that one: they go.
        followLink(o, sameDb);
        to->objects[static_cast<std::size_t>(objectMap[static_cast<std::size_t>(x)])] = o;
    }
    for (int x : order) {
        const int slot = objectMap[static_cast<std::size_t>(x)];
        const int parent = to->objects[static_cast<std::size_t>(slot)][obj::kParent];
        if (parent != 0)
            setMapBit(to->objects[static_cast<std::size_t>(parent - 1)].data() + obj::kSubMap,
                      slot);
    }
    for (int d : devices) {
        const int slot = deviceMap[static_cast<std::size_t>(d)];
        DeviceRecord r = from->devices[static_cast<std::size_t>(d)];
        const int object = objectMap[static_cast<std::size_t>(r[dev::kObject] - 1)];
        r[dev::kNumber] = static_cast<std::uint8_t>(slot);
        r[dev::kObject] = static_cast<std::uint8_t>(object + 1);
        to->devices[static_cast<std::size_t>(slot)] = r;
        to->deviceStates[static_cast<std::size_t>(slot)] =
            from->deviceStates[static_cast<std::size_t>(d)];
        setMapBit(to->objects[static_cast<std::size_t>(object)].data() + obj::kDeviceMap, slot);
    }

    // Links from the rest of the source database follow the moved objects
    // (or go, when the objects left for another database).
    for (int l = 1; l <= kMaxLcps; ++l) {
        LcpDatabase* d = src.lcp(l);
        if (!d) continue;
        for (int j = 0; j < kSlots; ++j) {
            if (!d->objectUsed(j) || (sameDb && l == toLcp)) continue;
            if (l == fromLcp && moved[static_cast<std::size_t>(j)]) continue;
            ObjectRecord& o = d->objects[static_cast<std::size_t>(j)];
            const int target = o[obj::kLinkedObject];
            if (o[obj::kLinkedLcp] != fromLcp || target < 1 ||
                !moved[static_cast<std::size_t>(target - 1)])
                continue;
            if (sameDb) {
                followLink(o, true);
            } else {
                o[obj::kLinkedLcp] = 0;
                o[obj::kLinkedObject] = 0;
            }
            d->changed = true;
        }
    }

    for (int d : devices)
        from->removeDevice(d);
    for (int x : order)
        from->removeObject(x);
    from->changed = true;
    to->changed = true;
    ++dst.modified;
    if (!sameDb) ++src.modified;
    dst.MarkObjects();
    if (!sameDb) src.MarkObjects();

    for (int top : tops)
        result.newSlots.push_back(objectMap[static_cast<std::size_t>(top)]);
    result.objects = static_cast<int>(order.size());
    result.devices = static_cast<int>(devices.size());
    return result;
}

}  // namespace tavrin
