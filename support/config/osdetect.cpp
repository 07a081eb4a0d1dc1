// Operating-system detection: whether Terminal Services are installed and whether the
// process runs in a remote session.
#include <string.h>

#include "config_platform.h"
#include "mire_config.h"
#include "osdetect.h"

namespace {

// Windows NT 4 and earlier name Terminal Services only in the product-suite list.
constexpr uint32_t kLastSuiteListVersion = 4;

}  // namespace

namespace mire::config {

// Entries must match in full and in the same case. With the entries AB and C, the name A is not
// found, and C is compared after `at` has moved from 0 to 3.
int32_t SuiteListHolds(const char* list, uint32_t size, const char* suiteName) {
    const size_t wanted = strlen(suiteName);
    uint32_t at = 0;
    while (at < size && list[at] != '\0') {
        const char* entry = list + at;
        const void* end = memchr(entry, '\0', size - at);
        // Without a terminator in the remaining bytes the entry takes them all, and the step below
        // then puts `at` past `size`, which ends the loop.
        const uint32_t length = end != nullptr
                                    ? static_cast<uint32_t>(static_cast<const char*>(end) - entry)
                                    : size - at;
        if (length == wanted && memcmp(entry, suiteName, length) == 0) return 1;
        at += length + 1;
    }
    return 0;
}

int32_t HasProductSuiteAt(const char* keyPath, const char* suiteName) {
    uint32_t size = 0;
    char* list = mire::platform::ReadProductSuite(keyPath, &size);
    if (list == nullptr) return 0;
    const int32_t found = SuiteListHolds(list, size, suiteName);
    // The list is a heap block owned here, so it is released on both answers.
    MireFree(list);
    return found;
}

int32_t HasProductSuite(const char* suiteName) {
    return HasProductSuiteAt(kProductOptionsKey, suiteName);
}

}  // namespace mire::config

extern "C" {

int32_t MireIsTerminalServer(void) {
    bool legacyFamily = false;
    uint32_t major = 0;
    // A failed query and the legacy family both answer 0 before `major` is looked at.
    if (!mire::platform::QueryWindowsVersion(&legacyFamily, &major) || legacyFamily) return 0;
    // Up to major version 4 the registry list decides; from 5 on the version API does.
    if (major <= kLastSuiteListVersion) return mire::config::HasProductSuite("Terminal Server");
    return mire::platform::VersionApiReportsSuite() ? 1 : 0;
}

int32_t MireIsRemoteSession(void) {
    return mire::platform::RemoteSessionMetric();
}

}  // extern "C"
