// Any identifier database and identifiers through the device name lookup: the statuses are
// the documented ones, the sizes are the lengths in the buffers, and a lookup into small
// buffers gives the same status and the cut prefixes of the names it gives with room.
// Input: 8 bytes of identifiers (four 16-bit), 2 bytes of buffer capacities, then the file.
#include <string.h>

#include <string>

#include "fuzz_file.h"
#include "mire_config.h"

namespace {

constexpr uint32_t kRoom = 9000;  // more than any piece of a line

struct Lookup {
    MireStatus status;
    std::string vendor, device;
};

Lookup Run(const uint16_t ids[4], const char* path, uint32_t vendorCapacity,
           uint32_t deviceCapacity) {
    static char vendor[kRoom + 1], device[kRoom + 1];
    memset(vendor, 'v', sizeof vendor);
    memset(device, 'd', sizeof device);
    uint32_t vendorSize = vendorCapacity, deviceSize = deviceCapacity;
    Lookup r;
    r.status = MireLookupDeviceNames(ids[0], ids[1], ids[2], ids[3], path, vendor, &vendorSize,
                                     device, &deviceSize);
    if (r.status != MIRE_OK && r.status != MIRE_E_NOT_FOUND) __builtin_trap();
    // Nothing past the capacity is touched; a capacity of 0 leaves the buffer as it was.
    if (vendor[vendorCapacity] != 'v' || device[deviceCapacity] != 'd') __builtin_trap();
    if (vendorCapacity == 0 ? vendorSize != 0 || vendor[0] != 'v'
                            : vendorSize >= vendorCapacity || strlen(vendor) != vendorSize)
        __builtin_trap();
    if (deviceCapacity == 0 ? deviceSize != 0 || device[0] != 'd'
                            : deviceSize >= deviceCapacity || strlen(device) != deviceSize)
        __builtin_trap();
    if (vendorCapacity > 0) r.vendor = vendor;
    if (deviceCapacity > 0) r.device = device;
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 10) return 0;
    uint16_t ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
    const char* path = FuzzFile(data + 10, size - 10);

    const Lookup full = Run(ids, path, kRoom, kRoom);
    const Lookup cut = Run(ids, path, data[8] % 40, data[9] % 40);
    if (cut.status != full.status) __builtin_trap();
    if (full.vendor.compare(0, cut.vendor.size(), cut.vendor) != 0 ||
        full.device.compare(0, cut.device.size(), cut.device) != 0)
        __builtin_trap();
    if (data[8] % 40 > 0 &&
        cut.vendor.size() != std::min<size_t>(full.vendor.size(), data[8] % 40 - 1))
        __builtin_trap();
    if (data[9] % 40 > 0 &&
        cut.device.size() != std::min<size_t>(full.device.size(), data[9] % 40 - 1))
        __builtin_trap();
    // A vendor missing from the file leaves no device name.
    if (full.status == MIRE_E_NOT_FOUND && full.vendor.empty() && !full.device.empty())
        __builtin_trap();
    return 0;
}
