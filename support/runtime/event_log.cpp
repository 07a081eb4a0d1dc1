// Event-log reporting: one entry under a source registered for the call alone.
#include <string.h>

#include "mire_runtime.h"
#include "runtime_platform.h"

namespace {

// One conversion buffer for the source and then the message: 1023 UTF-16 units and the
// terminator.
constexpr uint32_t kBufferBytes = 2048;

// The layer's types as the system's event types; anything else is information.
uint16_t SystemEventType(uint16_t type) {
    switch (type) {
        case MIRE_EVENT_SUCCESS:
        case MIRE_EVENT_ERROR:
        case MIRE_EVENT_WARNING:
        case MIRE_EVENT_AUDIT_SUCCESS:
        case MIRE_EVENT_AUDIT_FAILURE:
            return type;
        default:
            return MIRE_EVENT_INFORMATION;
    }
}

MireStatus Convert(MireWChar* buffer, const char* text) {
    memset(buffer, 0, kBufferBytes);
    uint32_t size = kBufferBytes;
    return MireUtf8ToUtf16(buffer, &size, text);
}

}  // namespace

extern "C" {

MireStatus MireReportEvent(uint16_t type, uint16_t category, uint32_t eventId, const char* source,
                           const char* message, const void* data, uint32_t dataSize) {
    const uint16_t systemType = SystemEventType(type);
    auto* buffer = static_cast<MireWChar*>(MireAlloc(kBufferBytes));
    if (buffer == nullptr) return MIRE_E_SYSTEM;

    MireStatus status = Convert(buffer, source);
    if (status == MIRE_OK) {
        void* registration = mire::platform::RegisterLogSource(buffer);
        if (registration == nullptr) {
            status = MIRE_E_SYSTEM;
        } else {
            status = Convert(buffer, message);
            // Absent data goes with size 0, whatever size came with it.
            if (status == MIRE_OK &&
                !mire::platform::ReportLogEntry(registration, systemType, category, eventId, buffer,
                                                data, data != nullptr ? dataSize : 0))
                status = MIRE_E_SYSTEM;
            // The first failure stands: a failed deregistration does not hide an earlier one.
            if (!mire::platform::DeregisterLogSource(registration) && status == MIRE_OK)
                status = MIRE_E_SYSTEM;
        }
    }
    MireFree(buffer);
    return status;
}

}  // extern "C"
