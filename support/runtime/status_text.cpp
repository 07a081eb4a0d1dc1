// The texts of the statuses in mire_base.h. A status's meaning varies a little between
// subsystems (each header says what its operations return), so each text names what the
// status means wherever it is returned.
#include "mire_base.h"

extern "C" const char* MireStatusText(MireStatus status) {
    switch (status) {
        case MIRE_OK:
            return "success";
        case MIRE_E_FORM_NOT_SUPPORTED:
            return "text form not read by this type";
        case MIRE_E_NOT_SUPPORTED:
            return "not supported: unknown type code or text form, or a required argument absent";
        case MIRE_E_TIMEOUT:
            return "timed out";
        case MIRE_E_NOT_FOUND:
            return "not found";
        case MIRE_E_BUFFER_TOO_SMALL:
            return "buffer too small";
        case MIRE_E_NOT_STARTED:
            return "network service not started";
        case MIRE_E_FAILED:
            return "information not available";
        case MIRE_E_INVALID_STATE:
            return "object or data not valid for the operation";
        case MIRE_E_BAD_PARAMETER:
            return "argument absent, malformed or out of range";
        case MIRE_E_NO_MEMORY:
            return "out of memory or system resources";
        case MIRE_E_ABOVE_RANGE:
            return "value above the range of its type";
        case MIRE_E_BELOW_RANGE:
            return "value below the range of its type";
        case MIRE_E_SYSTEM:
            return "system call failed";
        default:
            return "unknown status";
    }
}
