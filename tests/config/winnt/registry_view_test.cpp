// The products' keys are read in the registry's 32-bit view by both Windows builds, so a
// 32-bit and a 64-bit host on one machine find the same directories.
#include <windows.h>

#include <string>

#include "install_fixture.h"
#include "mire_config.h"
#include "test_support.h"

namespace {

// Whether the registry has a 64-bit view beside the 32-bit one: in a 64-bit process always,
// in a 32-bit one under WOW64.
bool TwoViews() {
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string ReadTabo(MireStatus* status) {
    char buffer[256] = "";
    uint32_t size = sizeof buffer;
    *status = MireReadProductInstallPath(33, 2, buffer, &size);
    return buffer;
}

TEST(RegistryView, ProductsAreReadInThe32BitView) {
    if (!TwoViews()) GTEST_SKIP() << "a 32-bit system's registry has one view only";
    installtest::ClearRegistry();
    installtest::StoreRegistryView(
        {installtest::StringValue("Tessaline\\TABO", "InstallPath", u"D:\\SixtyFour")},
        KEY_WOW64_64KEY);
    MireStatus status = MIRE_OK;
    EXPECT_EQ(ReadTabo(&status), "");
    EXPECT_STATUS(status, MIRE_E_SYSTEM) << "a key of the 64-bit view alone was read";

    installtest::StoreRegistry(
        {installtest::StringValue("Tessaline\\TABO", "InstallPath", u"D:\\ThirtyTwo")});
    EXPECT_EQ(ReadTabo(&status), "D:\\ThirtyTwo");
    EXPECT_STATUS(status, MIRE_OK);
    installtest::ClearRegistry();
    installtest::ClearRegistryView(KEY_WOW64_64KEY);
}

}  // namespace
