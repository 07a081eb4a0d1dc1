// The products' keys are read in the registry's 32-bit view by both Windows builds, so a
// 32-bit and a 64-bit host on one machine find the same directories.
#include <windows.h>

#include <string.h>

#include <string>

#include "install_fixture.h"
#include "mire_config.h"
#include "test_support.h"

namespace {

constexpr wchar_t kRoot[] = L"SOFTWARE\\Corvane Computer Corporation";
constexpr wchar_t kTabo[] = L"SOFTWARE\\Corvane Computer Corporation\\Tessaline\\TABO";

// Whether the registry has a 64-bit view beside the 32-bit one: in a 64-bit process always,
// in a 32-bit one under WOW64.
bool TwoViews() {
    if (sizeof(void*) == 8) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

void StoreIn64BitView(const wchar_t* directory) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kTabo, 0, nullptr, 0,
                              KEY_ALL_ACCESS | KEY_WOW64_64KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, L"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(directory),
                   static_cast<DWORD>((wcslen(directory) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

void ClearIn64BitView() {
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_ALL_ACCESS | KEY_WOW64_64KEY, &root) !=
        ERROR_SUCCESS)
        return;
    RegDeleteTreeW(root, nullptr);
    RegCloseKey(root);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRoot, KEY_WOW64_64KEY, 0);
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
    StoreIn64BitView(L"D:\\SixtyFour");
    MireStatus status = MIRE_OK;
    EXPECT_EQ(ReadTabo(&status), "");
    EXPECT_EQ(status, MIRE_E_SYSTEM) << "a key of the 64-bit view alone was read";

    installtest::StoreRegistry(
        {installtest::StringValue("Tessaline\\TABO", "InstallPath", u"D:\\ThirtyTwo")});
    EXPECT_EQ(ReadTabo(&status), "D:\\ThirtyTwo");
    EXPECT_EQ(status, MIRE_OK);
    installtest::ClearRegistry();
    ClearIn64BitView();
}

}  // namespace
