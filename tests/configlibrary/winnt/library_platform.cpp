#include <windows.h>

#include <vector>

#include "library_platform.h"
#include "test_support.h"

const char* const kConfigLibraryFile = "vyrncfg.dll";
const char* const kSupportLibraryFile = "mire.dll";

const uint32_t kSoakCalls = 5000;
const uint32_t kSoakLoads = 1000;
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

// The process's handle count; where the system keeps none (Wine answers 0), the value of a new
// handle instead: handles are given out at the lowest free slot there, so it climbs exactly
// when handles are left open.
int64_t HandleUsage() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (probe == nullptr) return -1;
    CloseHandle(probe);
    return static_cast<int64_t>(reinterpret_cast<uintptr_t>(probe));
}

}  // namespace

ProcessUsage MeasureProcess() {
    ProcessUsage usage;
    usage.handles = HandleUsage();
    usage.freeTlsIndex = LowestFreeTlsIndex();
    usage.heapBytes = HeapBytesInUse();
    return usage;
}
