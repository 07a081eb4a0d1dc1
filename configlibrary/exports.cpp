// The three exported operations.
#include "identity.h"
#include "mire_base.h"
#include "vyrncfg.h"

namespace {

// Gathers the full identity and classifies it; *type stays 0 on failure.
int32_t GatherAndClassify(uint32_t* type, bool supported) {
    if (type == nullptr)
        return MIRE_E_SYSTEM;
    *type = 0;
    uint32_t systemId = 0;
    uint32_t systemIdExt = 0;
    uint32_t hostValue3 = 0;
    uint16_t probeOk = 0;
    uint16_t structureOk = 0;
    // Passing a structureOk slot makes the structure query run too, so 256 and 272 can come back
    // here as well as -1.
    int32_t status = ReadHostIdentity(&systemId, &systemIdExt, &hostValue3, &probeOk, &structureOk);
    if (status != MIRE_OK)
        return status;
    // With systemId 254, systemIdExt 309 and a successful probe the hardware type is 4, and the
    // supported form turns that into 5.
    uint32_t hardwareType = ClassifySystem(systemId, systemIdExt, hostValue3, probeOk, structureOk);
    *type = supported ? SupportedSystemType(systemId, systemIdExt, hardwareType) : hardwareType;
    return MIRE_OK;
}

}  // namespace

extern "C" {

int32_t VYRN_CALL VYRNGetSystemInfo(uint32_t* systemId, uint32_t* systemIdExt, uint32_t* hostValue3,
                                    uint16_t* probeOk) {
    if (systemId == nullptr || systemIdExt == nullptr || hostValue3 == nullptr ||
        probeOk == nullptr) {
        return MIRE_E_SYSTEM;
    }
    // The null last argument skips the structure query, so a host with no usable structure table
    // can still succeed here.
    return ReadHostIdentity(systemId, systemIdExt, hostValue3, probeOk, nullptr);
}

int32_t VYRN_CALL VYRNGetSysType(uint32_t* type) {
    return GatherAndClassify(type, false);
}

int32_t VYRN_CALL VYRNGetSupportedSysType(uint32_t* type) {
    return GatherAndClassify(type, true);
}

}  // extern "C"
