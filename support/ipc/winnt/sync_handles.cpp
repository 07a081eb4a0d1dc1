// The helpers that the win32 mutexes, semaphores and events share, and thread ids.
#include "sync_handles.h"

namespace mire::platform {

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

namespace sync {

WaitResult Wait(void* object, uint32_t timeout) {
    switch (WaitForSingleObject(Handle(object), timeout)) {
        case WAIT_OBJECT_0:
            return WaitResult::kAcquired;
        case WAIT_ABANDONED:
            return WaitResult::kAbandoned;
        case WAIT_TIMEOUT:
            return WaitResult::kTimedOut;
        default:
            return WaitResult::kFailed;
    }
}

}  // namespace sync

}  // namespace mire::platform
