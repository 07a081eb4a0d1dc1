// The event log through the system's event-source calls.
#include <windows.h>

#include "runtime_platform.h"

namespace mire::platform {

// The null server name selects the local machine. A null result means the registration failed.
void* RegisterLogSource(const MireWChar* source) {
    return RegisterEventSourceW(nullptr, reinterpret_cast<const wchar_t*>(source));
}

bool ReportLogEntry(void* source, uint16_t type, uint16_t category, uint32_t eventId,
                    const MireWChar* message, const void* data, uint32_t dataSize) {
    // ReportEventW takes an array of strings; the message is its single entry, matching the count
    // of 1 passed below.
    const wchar_t* strings[] = {reinterpret_cast<const wchar_t*>(message)};
    // The null is the user SID, so the entry names no user.
    return ReportEventW(static_cast<HANDLE>(source), type, category, eventId, nullptr, 1, dataSize,
                        strings, const_cast<void*>(data)) != 0;
}

bool DeregisterLogSource(void* source) {
    return DeregisterEventSource(static_cast<HANDLE>(source)) != 0;
}

}  // namespace mire::platform
