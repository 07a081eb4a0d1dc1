// This system has no Terminal Services, product-suite list or remote-session metric: every
// question answers no.
#include "config_platform.h"

namespace mire::platform {

bool QueryWindowsVersion(bool* legacyFamily, uint32_t* majorVersion) {
    *legacyFamily = false;
    *majorVersion = 0;
    return false;
}

char* ReadProductSuite(const char* keyPath, uint32_t* size) {
    (void)keyPath;
    *size = 0;
    return nullptr;
}

bool VersionApiReportsSuite() {
    return false;
}

int32_t RemoteSessionMetric() {
    return 0;
}

}  // namespace mire::platform
