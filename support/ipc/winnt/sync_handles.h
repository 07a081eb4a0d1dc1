// What the win32 mutexes, semaphores and events share: the system's handles and attributes
// in the form its calls take, and the mapping of a wait's result.
#ifndef MIRE_IPC_WINNT_SYNC_HANDLES_H
#define MIRE_IPC_WINNT_SYNC_HANDLES_H

#include <windows.h>

#include "ipc_platform.h"

namespace mire::platform::sync {

inline SECURITY_ATTRIBUTES* Attributes(const MireSecurityAttributes* attributes) {
    return reinterpret_cast<SECURITY_ATTRIBUTES*>(const_cast<MireSecurityAttributes*>(attributes));
}

inline const wchar_t* Wide(const MireWChar* name) {
    return reinterpret_cast<const wchar_t*>(name);
}

inline HANDLE Handle(void* object) {
    return static_cast<HANDLE>(object);
}

// Waits on any of the system's objects.
WaitResult Wait(void* object, uint32_t timeout);

}  // namespace mire::platform::sync

#endif
