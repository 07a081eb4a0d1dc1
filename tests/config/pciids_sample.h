// The real-data checks of the device name lookup: Debian's pci.ids, converted into the
// identifier database once per test program, and combinations of identifiers spread across
// the whole list.
#ifndef MIRE_PCIIDS_SAMPLE_H
#define MIRE_PCIIDS_SAMPLE_H

#include <string>
#include <vector>

#include "pciids2db.h"

namespace pciids {

struct Converted {
    bool ok = false;
    std::string why;       // when not ok: why the check cannot run
    std::string source;    // the pci.ids file
    std::string database;  // the converted database
    List list;
};

// Converts the pci.ids named at build time (MIRE_PCI_IDS) on first use.
const Converted& ConvertedPciIds();

struct Combination {
    uint32_t vendor, device, subVendor, subDevice;
    const Vendor* vendorEntry;
    const Device* deviceEntry;
    const Subsystem* subsystem;  // null: the identifiers name no subsystem of the device
};

// `devices` device combinations and `subsystems` subsystem combinations, each spread evenly
// over the list. A device combination names a subsystem the device does not have; for half
// of them its subsystem vendor is one the device does have.
std::vector<Combination> Sample(const List& list, size_t devices, size_t subsystems);

// What the lookup must give for a combination, in the database's form of names.
std::string ExpectedDeviceName(const Combination& c);

}  // namespace pciids

#endif
