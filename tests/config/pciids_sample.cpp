/*
 * Prepares real identifiers for lookup checks. The list is parsed and converted once, and the
 * outcome, good or bad, is shared by all callers. Sampling collects every device and subsystem as
 * a combination and thins both sets evenly; the expected name is then read from the entries each
 * combination points to.
 */
#include "pciids_sample.h"

#include <algorithm>

#include "test_support.h"

namespace pciids {

namespace {

bool HasSubsystem(const Device& device, uint32_t subVendor, uint32_t subDevice) {
    return std::any_of(device.subsystems.begin(), device.subsystems.end(), [&](const auto& s) {
        return s.subVendor == subVendor && s.subDevice == subDevice;
    });
}

// Picks by index from first to last, both included: 4 out of 10 gives 0, 3, 6 and 9. A count of 1
// is allowed only if `all` has no more than one element, as count - 1 is the divisor.
template <typename T>
std::vector<T> Spread(const std::vector<T>& all, size_t count) {
    if (all.size() <= count) return all;
    std::vector<T> picked;
    for (size_t i = 0; i < count; ++i)
        picked.push_back(all[i * (all.size() - 1) / (count - 1)]);
    return picked;
}

}  // namespace

const Converted& ConvertedPciIds() {
    // A static initialised by a call runs once, so a failure is kept as well and its reason stays
    // available in `why`.
    static const Converted converted = [] {
        Converted c;
        c.source = MIRE_PCI_IDS;
        std::string text;
        if (!ReadWholeFile(c.source, &text)) {
            c.why = "no PCI ID list at " + c.source + " (scripts/setup.sh installs pci.ids)";
            return c;
        }
        std::string error;
        if (!Parse(text, &c.list, &error)) {
            c.why = c.source + ": " + error;
            return c;
        }
        c.database = testsupport::WriteTempFile("pci.db", ToDatabase(c.list));
        c.ok = true;
        return c;
    }();
    return converted;
}

std::vector<Combination> Sample(const List& list, size_t devices, size_t subsystems) {
    std::vector<Combination> deviceCombos;
    std::vector<Combination> subsystemCombos;
    for (const Vendor& v : list) {
        for (const Device& d : v.devices) {
            // A subsystem the device does not have, under one of its subsystem vendors for
            // every other device that has any.
            uint32_t subVendor = 0;
            // One combination is added per device, so the size doubles as the device's index.
            if (!d.subsystems.empty() && deviceCombos.size() % 2 == 0)
                subVendor = d.subsystems.front().subVendor;
            uint32_t subDevice = 0;
            // Takes the lowest free number: with 0 and 1 in use under this vendor, it stops at 2.
            while (HasSubsystem(d, subVendor, subDevice))
                ++subDevice;
            // The pointers refer into `list`, which must outlive the combinations and stay
            // unchanged.
            deviceCombos.push_back({v.id, d.id, subVendor, subDevice, &v, &d, nullptr});
            for (const Subsystem& s : d.subsystems)
                subsystemCombos.push_back({v.id, d.id, s.subVendor, s.subDevice, &v, &d, &s});
        }
    }
    std::vector<Combination> picked = Spread(deviceCombos, devices);
    const std::vector<Combination> more = Spread(subsystemCombos, subsystems);
    picked.insert(picked.end(), more.begin(), more.end());
    return picked;
}

std::string ExpectedDeviceName(const Combination& c) {
    if (c.subsystem == nullptr) return DatabaseName(c.deviceEntry->name);
    return DatabaseName(c.subsystem->name);
}

}  // namespace pciids
