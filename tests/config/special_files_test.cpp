// Readers named a FIFO, a device, a directory, a dangling link or a file that keeps growing:
// each answers at once as for a file that cannot be opened, never waiting or reading without
// end.
#include <memory>
#include <string>

#include "mire_config.h"
#include "special_files.h"
#include "test_support.h"

namespace {

using specialfiles::AnswersWithin;

// The configuration value and the device names read from `path`: the default and "not found"
// are the only answers for something that is not an ordinary file holding them.
void ExpectNoEntries(const std::string& path) {
    auto value = std::make_shared<std::string>("<no answer>");
    EXPECT_TRUE(AnswersWithin(specialfiles::kHangBound, [path, value] {
        char* copy = MireReadConfigValue(path.c_str(), "port", "fallback");
        *value = copy != nullptr ? copy : "<null>";
        MireFree(copy);
    })) << "the configuration reader did not answer";
    EXPECT_EQ(*value, "fallback");

    auto status = std::make_shared<MireStatus>(MIRE_OK);
    EXPECT_TRUE(AnswersWithin(specialfiles::kHangBound, [path, status] {
        char vendor[32];
        char device[32];
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        *status = MireLookupDeviceNames(0x1A2B, 0x3C4D, 0, 0, path.c_str(), vendor, &vendorSize,
                                        device, &deviceSize);
    })) << "the device-name lookup did not answer";
    EXPECT_STATUS(*status, MIRE_E_NOT_FOUND);
}

TEST(SpecialFiles, ReadersRefuseThemAtOnce) {
    ASSERT_FALSE(specialfiles::SpecialFiles().empty());
    for (const auto& file : specialfiles::SpecialFiles()) {
        SCOPED_TRACE(file.what);
        ExpectNoEntries(file.path);
    }
}

TEST(SpecialFiles, AGrowingFileStillEnds) {
    // Lines without the key or the vendor: a reader that followed the growth would read on
    // while the writer writes.
    specialfiles::GrowingFile file("growing.ini", "other=1\n", 256 << 10);
    ExpectNoEntries(file.path());
}

}  // namespace
