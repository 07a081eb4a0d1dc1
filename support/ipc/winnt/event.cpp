// Events as the system's own kernel objects.
#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {
namespace {

using sync::Attributes;
using sync::Handle;
using sync::Wide;

// All access rights of an event (EVENT_ALL_ACCESS), for the open call.
constexpr DWORD kEventAllAccess = 0x1F0003;

}  // namespace

void* CreateSystemEvent(const char*, const MireWChar* wideName, bool manualReset, bool initialState,
                        const MireSecurityAttributes* attributes) {
    return CreateEventW(Attributes(attributes), manualReset, initialState, Wide(wideName));
}

void* OpenSystemEvent(const char*, const MireWChar* wideName) {
    return OpenEventW(kEventAllAccess, FALSE, Wide(wideName));
}

WaitResult WaitSystemEvent(void* event, uint32_t timeout) {
    return sync::Wait(event, timeout);
}

bool SetSystemEvent(void* event) {
    return SetEvent(Handle(event)) != 0;
}

bool ResetSystemEvent(void* event) {
    return ResetEvent(Handle(event)) != 0;
}

bool PulseSystemEvent(void* event) {
    return PulseEvent(Handle(event)) != 0;
}

void CloseSystemEvent(void* event) {
    CloseHandle(Handle(event));
}

}  // namespace mire::platform
