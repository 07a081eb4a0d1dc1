// Gathering the host identity from the base hardware library, loaded afresh for every call.
#include <string.h>

#include "identity.h"
#include "mire_runtime.h"

namespace {

constexpr int32_t kFailed = -1;  // MIRE_E_SYSTEM

}  // namespace

bool ProbeCommand(QwvbasSmbiosCommandFn smbiosCommand, uint16_t* probeOk) {
    uint8_t request[basehw::kRequestSize] = {};
    basehw::Put32(request, basehw::kCommand, basehw::kProbe);
    basehw::Put16(request, basehw::kProbeArg0, 4136);
    basehw::Put16(request, basehw::kProbeArg1, 12);
    basehw::Put16(request, basehw::kProbeArg2, 0);
    basehw::Put8(request, basehw::kProbeArg3, 5);
    // Two results are kept apart: a return of 0 means the call failed and leaves *probeOk alone,
    // while a nonzero status word is still a completed probe, with the flag 0.
    if (smbiosCommand(request) == 0)
        return false;
    *probeOk = basehw::Get32(request, basehw::kStatus) == 0 ? 1 : 0;
    return true;
}

int32_t ProbeSmbiosStructure(QwvbasSmbiosCommandFn smbiosCommand, uint16_t* structureOk) {
    uint8_t request[basehw::kRequestSize] = {};
    basehw::Put32(request, basehw::kCommand, basehw::kTableInfo);
    // Unlike the probe, which accepts any nonzero return, this needs exactly 1.
    if (smbiosCommand(request) != 1 || basehw::Get32(request, basehw::kStatus) != 0 ||
        basehw::Get16(request, basehw::kTableVersion) != 1) {
        return MIRE_E_FAILED;
    }

    const uint16_t length = basehw::Get16(request, basehw::kTableLength);
    void* buffer = MireAlloc(length);
    if (buffer == nullptr)
        return MIRE_E_NO_MEMORY;

    // The structure query reuses the block as command 1 left it.
    basehw::Put32(request, basehw::kCommand, basehw::kStructure);
    // The type and handle overwrite bytes 8 to 10, where command 1 returned the table version, so
    // that field must be checked before this point.
    basehw::Put8(request, basehw::kStructureType, basehw::kIpmiDeviceType);
    basehw::Put16(request, basehw::kStructureHandle, 0);
    basehw::Put16(request, basehw::kStructureLength, length);
    basehw::PutAddress(request, basehw::kStructureBuffer, buffer);
    const uint16_t result = smbiosCommand(request);
    // A completed query with a nonzero status word gives MIRE_OK with the flag 0; on any other
    // return the flag is not written. The buffer's contents are never read.
    if (result == 1) {
        *structureOk = basehw::Get32(request, basehw::kStatus) == 0 ? 1 : 0;
    }
    MireFree(buffer);
    return result == 1 ? MIRE_OK : kFailed;
}

int32_t ReadHostIdentity(uint32_t* systemId, uint32_t* systemIdExt, uint32_t* hostValue3,
                         uint16_t* probeOk, uint16_t* structureOk) {
    ModuleHandle* module = MireLoadModule(QWVBAS_MODULE_NAME);
    if (module == nullptr)
        return kFailed;

    auto hostInfo =
        reinterpret_cast<QwvbasHostInfoExFn>(MireGetSymbol(module, QWVBAS_HOSTINFO_NAME));
    if (hostInfo == nullptr) {
        MireUnloadModule(module);
        return kFailed;
    }
    auto smbiosCommand =
        reinterpret_cast<QwvbasSmbiosCommandFn>(MireGetSymbol(module, QWVBAS_SMBIOS_NAME));
    if (smbiosCommand == nullptr) {
        // Each exit gives back just what was acquired so far, symbols before the module.
        MireReleaseSymbol(module, QWVBAS_HOSTINFO_NAME);
        MireUnloadModule(module);
        return kFailed;
    }

    int32_t status = kFailed;
    // The order matters: the probe runs only after the host call succeeds, and the structure query
    // only after the probe call does. If either of the first two fails, status keeps its initial
    // -1.
    if (hostInfo(systemId, systemIdExt, hostValue3) != 0 && ProbeCommand(smbiosCommand, probeOk)) {
        status =
            structureOk != nullptr ? ProbeSmbiosStructure(smbiosCommand, structureOk) : MIRE_OK;
    }

    // Both function pointers come from this module, so no call through them may follow the unload.
    MireReleaseSymbol(module, QWVBAS_SMBIOS_NAME);
    MireReleaseSymbol(module, QWVBAS_HOSTINFO_NAME);
    MireUnloadModule(module);
    return status;
}
