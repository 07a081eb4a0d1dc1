// The converter from the PCI ID list (pci.ids, as Debian ships it) to the tab-separated
// device identifier database that MireLookupDeviceNames reads.
//
// Each vendor becomes a "V" line, each device a "D" line, and each subsystem a pair of
// lines: an "O" line for its subsystem vendor carrying the device's own name, then an "S"
// line with the subsystem's name. The class section of pci.ids is not converted.
//
// The database treats ';' as the start of a comment and the tab as the separator, so a name
// holding either is written with a substitute: ';' becomes ',' and a tab a space. Checks
// against other readers of pci.ids compare after the same substitution (DatabaseName).
#ifndef MIRE_PCIIDS2DB_H
#define MIRE_PCIIDS2DB_H

#include <stdint.h>

#include <string>
#include <vector>

namespace pciids {

struct Subsystem {
    uint16_t subVendor;
    uint16_t subDevice;
    std::string name;
};

struct Device {
    uint16_t id;
    std::string name;
    std::vector<Subsystem> subsystems;
};

struct Vendor {
    uint16_t id;
    std::string name;
    std::vector<Device> devices;
};

using List = std::vector<Vendor>;

// Parses the vendor section of a pci.ids text; names are kept as they stand. On a malformed
// line returns false with its number and the reason in *error.
bool Parse(const std::string& text, List* list, std::string* error);

// A name as the database holds it (see above).
std::string DatabaseName(const std::string& name);

// The database text of a parsed list, in the list's order, lines ending with a line feed.
std::string ToDatabase(const List& list);

// Whole files, read and written as bytes; false when the file cannot be read or written.
bool ReadWholeFile(const std::string& path, std::string* contents);
bool WriteWholeFile(const std::string& path, const std::string& contents);

}  // namespace pciids

#endif
