// Counting semaphores as the system's own kernel objects.
#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {
namespace {

using sync::Attributes;
using sync::Handle;
using sync::Wide;

// All access rights of a semaphore (SEMAPHORE_ALL_ACCESS), for the open call.
constexpr DWORD kSemaphoreAllAccess = 0x1F0003;

}  // namespace

void* CreateSystemSemaphore(const char*, const MireWChar* wideName, int32_t initial,
                            int32_t maximum, const MireSecurityAttributes* attributes) {
    return CreateSemaphoreW(Attributes(attributes), initial, maximum, Wide(wideName));
}

void* OpenSystemSemaphore(const char*, const MireWChar* wideName) {
    return OpenSemaphoreW(kSemaphoreAllAccess, FALSE, Wide(wideName));
}

WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout) {
    return sync::Wait(semaphore, timeout);
}

bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous) {
    LONG before = 0;
    if (!ReleaseSemaphore(Handle(semaphore), count, &before)) return false;
    *previous = before;
    return true;
}

void CloseSystemSemaphore(void* semaphore) {
    CloseHandle(Handle(semaphore));
}

}  // namespace mire::platform
