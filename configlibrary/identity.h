// Internal routines of the config library: gathering the host identity from the base
// hardware library, classifying it, and the process attach bookkeeping.
#ifndef VYRN_IDENTITY_H
#define VYRN_IDENTITY_H

#include <stdint.h>

#include "basehw.h"

// Loads the base library, reads the three host values and the probe flag, and, when
// structureOk is given, the structure-38 flag; unloads the library on every path.
// Returns 0, -1, 256 or 272.
int32_t ReadHostIdentity(uint32_t* systemId, uint32_t* systemIdExt, uint32_t* hostValue3,
                         uint16_t* probeOk, uint16_t* structureOk);

// The command-41 probe: writes *probeOk (1 when the status word is 0) and returns true,
// or returns false when the call itself fails.
bool ProbeCommand(QwvbasSmbiosCommandFn smbiosCommand, uint16_t* probeOk);

// The table-information and structure-38 queries. Returns 0, 256, 272 or -1.
int32_t ProbeSmbiosStructure(QwvbasSmbiosCommandFn smbiosCommand, uint16_t* structureOk);

// The hardware type (0, 1, 2 or 4) of an identity; hostValue3 plays no part.
uint32_t ClassifySystem(uint32_t systemId, uint32_t systemIdExt, uint32_t hostValue3,
                        uint16_t probeOk, uint16_t structureOk);

// The supported type: 5 for six extended identifiers, else the hardware type.
uint32_t SupportedSystemType(uint32_t systemId, uint32_t systemIdExt, uint32_t hardwareType);

// Process attach and detach; each returns 1, or 0 for a detach without an attach.
int16_t OnProcessAttach();
int16_t OnProcessDetach();
// The process entry point's dispatch: 1 attach, 0 detach, other reasons return 1.
int32_t HandleProcessNotification(uint32_t reason);
// 1 once every attachment has been detached, 0 again after a new attach.
uint16_t IsLibraryDetached();

#endif
