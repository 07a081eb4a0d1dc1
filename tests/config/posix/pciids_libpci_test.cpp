// The lookup over the database converted from pci.ids agrees with libpci's own names for the
// same list: the vendor's name, and the subsystem's name where the list has that subsystem,
// else the device's name.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

// libpci's header declares C functions without saying so.
extern "C" {
#include <pci/pci.h>
}

#include "mire_config.h"
#include "pciids_sample.h"
#include "test_support.h"

namespace {

// libpci reports a broken list through these; without pci_init they would be unset.
std::string libpciWarnings;
// Collects the messages instead of printing them, so that the test can require at the end that
// there were none. A message longer than 511 characters is cut.
void Warning(char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    libpciWarnings += std::string(text) + "\n";
}
void Debug(char*, ...) {}
// libpci does not expect its error callback to return, so this ends the process after printing.
[[noreturn]] void Error(char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    abort();
}

// With no numbers allowed, an unknown name comes back as null instead of as hex digits. Leaving
// out the hardware database keeps libpci to the list file under test.
constexpr int kFlags = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

std::string Name(const char* name) {
    return name == nullptr ? "<none>" : pciids::DatabaseName(name);
}

TEST(PciIds, LookupAgreesWithLibpci) {
    const pciids::Converted& pci = pciids::ConvertedPciIds();
    if (!pci.ok) GTEST_SKIP() << pci.why;
    pci_access* access = pci_alloc();
    ASSERT_NE(access, nullptr);
    access->warning = Warning;
    access->error = Error;
    access->debug = Debug;
    pci_set_name_list_path(access, const_cast<char*>(pci.source.c_str()), 0);

    size_t compared = 0;
    for (const pciids::Combination& c : pciids::Sample(pci.list, 700, 400)) {
        char vendor[512];
        char device[512];
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        const MireStatus status =
            MireLookupDeviceNames(c.vendor, c.device, c.subVendor, c.subDevice,
                                  pci.database.c_str(), vendor, &vendorSize, device, &deviceSize);

        char buffer[1024];
        const std::string theirVendor = Name(pci_lookup_name(
            access, buffer, sizeof buffer, PCI_LOOKUP_VENDOR | kFlags, static_cast<int>(c.vendor)));
        const std::string theirDevice =
            c.subsystem != nullptr
                ? Name(pci_lookup_name(access, buffer, sizeof buffer,
                                       PCI_LOOKUP_SUBSYSTEM | PCI_LOOKUP_DEVICE | kFlags,
                                       static_cast<int>(c.vendor), static_cast<int>(c.device),
                                       static_cast<int>(c.subVendor),
                                       static_cast<int>(c.subDevice)))
                : Name(pci_lookup_name(access, buffer, sizeof buffer, PCI_LOOKUP_DEVICE | kFlags,
                                       static_cast<int>(c.vendor), static_cast<int>(c.device)));
        SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device << " "
                                        << c.subVendor << ":" << c.subDevice);
        EXPECT_STATUS(status, MIRE_OK);
        EXPECT_EQ(vendor, theirVendor);
        EXPECT_EQ(device, theirDevice);
        ++compared;
    }
    pci_cleanup(access);
    EXPECT_EQ(libpciWarnings, "");
    EXPECT_GE(compared, 1000u);
}

}  // namespace
