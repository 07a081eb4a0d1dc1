#include <windows.h>

#include <vector>

#include "library_platform.h"
#include "test_support.h"

const char* const kConfigLibraryFile = "vyrncfg.dll";

// The version resource carries the file version 5.9.3.
void CheckPlatformProperties(const std::string& directory) {
    const std::string path = directory + kConfigLibraryFile;
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length));
    EXPECT_EQ(HIWORD(info->dwFileVersionMS), 5);
    EXPECT_EQ(LOWORD(info->dwFileVersionMS), 9);
    EXPECT_EQ(HIWORD(info->dwFileVersionLS), 3);
}
