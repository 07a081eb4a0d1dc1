#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <stdio.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator keeps the heap; GCC installs no header declaring its statistics.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "library_platform.h"
#include "test_support.h"

const char* const kConfigLibraryFile = "libvyrncfg.so";
const char* const kSupportLibraryFile = "libmire.so";

#if defined(__SANITIZE_ADDRESS__)
const uint32_t kSoakCalls = 10000;
const uint32_t kSoakLoads = 2000;
// The sanitizer's allocator maps and unmaps regions of its own as the heap is used (some tens
// over a run, more as the library grows); a mapping leaked per load would show as well over a
// thousand.
const int64_t kMappingSlack = 128;
#else
const uint32_t kSoakCalls = 100000;
const uint32_t kSoakLoads = 10000;
const int64_t kMappingSlack = 0;
#endif

// Loading and unloading the library runs its attach and detach bookkeeping; a library that
// could not be unloaded again would keep its count for good.
void CheckPlatformProperties(const std::string& directory) {
    const std::string path = directory + kConfigLibraryFile;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "library stayed loaded";
}

namespace {

int64_t CountOpenDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int64_t count = 0;
    while (readdir(dir) != nullptr)
        ++count;
    closedir(dir);
    return count;
}

int64_t CountMappings() {
    FILE* maps = fopen("/proc/self/maps", "r");
    if (maps == nullptr) return -1;
    int64_t lines = 0;
    for (int c; (c = fgetc(maps)) != EOF;)
        lines += c == '\n';
    fclose(maps);
    return lines;
}

}  // namespace

ProcessUsage MeasureProcess() {
    ProcessUsage usage;
    usage.handles = CountOpenDescriptors();
    usage.mappings = CountMappings();
#if defined(__SANITIZE_ADDRESS__)
    usage.heapBytes = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    usage.heapBytes = static_cast<int64_t>(mallinfo2().uordblks);
#endif
    return usage;
}
