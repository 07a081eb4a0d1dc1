// The lookup over the database converted from Debian's pci.ids, against the list itself.
#include <string.h>

#include <algorithm>
#include <string>

#include "mire_config.h"
#include "pciids_sample.h"
#include "test_support.h"

namespace {

TEST(PciIds, LookupAgreesWithTheList) {
    const pciids::Converted& pci = pciids::ConvertedPciIds();
    if (!pci.ok) GTEST_SKIP() << pci.why;
    // A smaller sample than the check against libpci, so it stays quick under Wine.
    for (const pciids::Combination& c : pciids::Sample(pci.list, 150, 100)) {
        char vendor[512];
        char device[512];
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        ASSERT_STATUS(
            MireLookupDeviceNames(c.vendor, c.device, c.subVendor, c.subDevice,
                                  pci.database.c_str(), vendor, &vendorSize, device, &deviceSize),
            MIRE_OK)
            << std::hex << c.vendor << ":" << c.device << " " << c.subVendor << ":" << c.subDevice;
        EXPECT_EQ(vendor, pciids::DatabaseName(c.vendorEntry->name));
        EXPECT_EQ(device, pciids::ExpectedDeviceName(c))
            << std::hex << c.vendor << ":" << c.device << " " << c.subVendor << ":" << c.subDevice;
        EXPECT_EQ(deviceSize, strlen(device));
    }
}

// Vendors of the list with an identifier that no device of theirs has: the vendor's name and
// MIRE_E_NOT_FOUND, also for the last vendor of the file.
TEST(PciIds, VendorWithoutTheDevice) {
    const pciids::Converted& pci = pciids::ConvertedPciIds();
    if (!pci.ok) GTEST_SKIP() << pci.why;
    for (const pciids::Vendor* v :
         {&pci.list.front(), &pci.list[pci.list.size() / 2], &pci.list.back()}) {
        uint32_t absent = 0;
        while (std::any_of(v->devices.begin(), v->devices.end(),
                           [&](const pciids::Device& d) { return d.id == absent; }))
            ++absent;
        char vendor[512];
        char device[512];
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        EXPECT_STATUS(MireLookupDeviceNames(v->id, absent, 0, 0, pci.database.c_str(), vendor,
                                            &vendorSize, device, &deviceSize),
                      MIRE_E_NOT_FOUND);
        EXPECT_EQ(vendor, pciids::DatabaseName(v->name));
        EXPECT_EQ(deviceSize, 0u);
    }
}

// The raw list is no database: its lines carry no record letters and separate identifier and
// name with spaces, so a lookup reads the whole file and names nothing.
TEST(PciIds, TheRawListNamesNothing) {
    const pciids::Converted& pci = pciids::ConvertedPciIds();
    if (!pci.ok) GTEST_SKIP() << pci.why;
    for (const pciids::Combination& c : pciids::Sample(pci.list, 20, 20)) {
        char vendor[512] = "x";
        char device[512] = "x";
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        EXPECT_STATUS(
            MireLookupDeviceNames(c.vendor, c.device, c.subVendor, c.subDevice, pci.source.c_str(),
                                  vendor, &vendorSize, device, &deviceSize),
            MIRE_E_NOT_FOUND);
        EXPECT_STREQ(vendor, "");
        EXPECT_STREQ(device, "");
        EXPECT_EQ(vendorSize, 0u);
        EXPECT_EQ(deviceSize, 0u);
    }
}

}  // namespace
