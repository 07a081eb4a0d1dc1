// Process attach and detach bookkeeping. The system serialises the notifications, so the
// count and the flag need no lock.
#include "identity.h"

namespace {

int32_t attachCount = 0;
uint16_t detached = 0;

}  // namespace

int16_t OnProcessAttach() {
    if (attachCount <= 0)
        detached = 0;
    ++attachCount;
    return 1;
}

int16_t OnProcessDetach() {
    if (attachCount < 1)
        return 0;
    if (--attachCount == 0)
        detached = 1;
    return 1;
}

int32_t HandleProcessNotification(uint32_t reason) {
    constexpr uint32_t kProcessDetach = 0;
    constexpr uint32_t kProcessAttach = 1;
    if (reason == kProcessAttach)
        return OnProcessAttach();
    if (reason == kProcessDetach)
        return OnProcessDetach();
    return 1;
}

uint16_t IsLibraryDetached() {
    return detached;
}
