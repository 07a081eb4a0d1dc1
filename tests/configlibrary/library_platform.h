// What the config library must look like on each platform.
#ifndef VYRN_LIBRARY_PLATFORM_H
#define VYRN_LIBRARY_PLATFORM_H

#include <stdint.h>

#include <string>

extern const char* const kConfigLibraryFile;
extern const char* const kSupportLibraryFile;

// Checks the platform's own properties of the built library in `directory`.
void CheckPlatformProperties(const std::string& directory);

// What a long-running host could see growing if a call or a load leaked: open handles (file
// descriptors on linux; under Wine, which counts none, the lowest free handle), the lowest
// free TLS index (Windows; 0 on linux), mapped regions (/proc/self/maps on linux; 0 on Windows)
// and the bytes in use on the heaps.
struct ProcessUsage {
    int64_t handles = 0;
    int64_t freeTlsIndex = 0;
    int64_t mappings = 0;
    int64_t heapBytes = 0;
};
ProcessUsage MeasureProcess();

// How many times the soak test calls each export and loads each module: a call loads the
// base library under Wine in about 2 ms, natively in a small fraction of that.
extern const uint32_t kSoakCalls;
extern const uint32_t kSoakLoads;
// How far the mapping count may move without a leak (a sanitizer's allocator maps on its own).
extern const int64_t kMappingSlack;

#endif
