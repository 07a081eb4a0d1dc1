#include <windows.h>

#include <vector>

#include "library_platform.h"
#include "test_support.h"

const char* const kConfigLibraryFile = "vyrncfg.dll";
const char* const kSupportLibraryFile = "mire.dll";

const uint32_t kSoakCalls = 5000;
const uint32_t kSoakLoads = 1500;
const int64_t kMappingSlack = 0;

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

namespace {

// TlsAlloc hands out the lowest free index, so the index it gives climbs exactly when some
// index was taken and never freed.
int64_t LowestFreeTlsIndex() {
    DWORD index = TlsAlloc();
    if (index == TLS_OUT_OF_INDEXES) return -1;
    TlsFree(index);
    return index;
}

// Bytes of the busy blocks of every heap of the process.
int64_t HeapBytesInUse() {
    HANDLE heaps[64];
    DWORD count = GetProcessHeaps(64, heaps);
    if (count > 64) return -1;
    int64_t bytes = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

}  // namespace

ProcessUsage MeasureProcess() {
    ProcessUsage usage;
    DWORD handles = 0;
    usage.handles = GetProcessHandleCount(GetCurrentProcess(), &handles) ? handles : -1;
    usage.freeTlsIndex = LowestFreeTlsIndex();
    usage.heapBytes = HeapBytesInUse();
    return usage;
}
