// The entry points of the stand-in base hardware library. A build may leave out either one
// (QWVBAS_WITHOUT_HOSTINFO, QWVBAS_WITHOUT_SMBIOS) to stand for a broken installation.
#include <string.h>

#include "basehw.h"
#include "standin.h"

#if defined(_WIN32)
#define QWVBAS_EXPORT extern "C" __declspec(dllexport)
#else
#define QWVBAS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

[[maybe_unused]] uint16_t RunCommand(const standin::Answers& a, uint8_t* request) {
    using namespace basehw;
    switch (Get32(request, kCommand)) {
        case kProbe:
            Put32(request, kStatus, a.probeStatus);
            return a.probeResult;
        case kTableInfo:
            Put32(request, kStatus, a.tableStatus);
            Put16(request, kTableVersion, a.tableVersion);
            Put16(request, kTableLength, a.tableLength);
            return a.tableResult;
        case kStructure: {
            auto* buffer = static_cast<uint8_t*>(GetAddress(request, kStructureBuffer));
            const uint16_t length = Get16(request, kStructureLength);
            if (buffer == nullptr)
                return 0;
            const bool found = Get8(request, kStructureType) == kIpmiDeviceType && a.structureFound;
            memset(buffer, 0, length);
            if (found) {
                memcpy(buffer, a.structure.data(),
                       a.structure.size() < length ? a.structure.size() : length);
            }
            Put32(request, kStatus, found ? 0 : 1);
            return a.structureResult;
        }
        default:
            Put32(request, kStatus, 1);
            return 0;
    }
}

}  // namespace

#if !defined(QWVBAS_WITHOUT_HOSTINFO)
QWVBAS_EXPORT uint16_t QWVBAS_CALL QWVBASHostInfoEx(uint32_t* first, uint32_t* second,
                                                    uint32_t* third) {
    standin::Answers a;
    if (first == nullptr || second == nullptr || third == nullptr || !standin::LoadAnswers(&a)) {
        return 0;
    }
    *first = a.systemId;
    *second = a.systemIdExt;
    *third = a.hostValue3;
    return a.hostInfoResult;
}
#endif

#if !defined(QWVBAS_WITHOUT_SMBIOS)
QWVBAS_EXPORT uint16_t QWVBAS_CALL QWVBASSMBIOSCommand(uint8_t* request) {
    standin::Answers a;
    if (request == nullptr || !standin::LoadAnswers(&a))
        return 0;
    return RunCommand(a, request);
}
#endif
