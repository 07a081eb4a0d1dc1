// Process-wide state of the interprocess subsystem shared between its files: the access-group
// set and the global-namespace flag that MireInitialize sets up. Not part of the public
// interface.
#ifndef MIRE_IPC_INTERNAL_H
#define MIRE_IPC_INTERNAL_H

#include <stdint.h>

#include "mire_ipc.h"

namespace mire::ipc {

// The layer's current access-group set: null before MireInitialize and after MireTerminate.
// The object operations pass it to MireBuildSecurityAttributes around each creation.
const MireAccessGroups* CurrentAccessGroups();

// The global-namespace flag: 0 until MireInitialize sets it from the Terminal Services check.
// Object names carry "Global\" exactly when it equals 1.
uint16_t GlobalNamespaceFlag();

// Replaces the flag; for tests, which must see names under every value.
void SetGlobalNamespaceFlag(uint16_t flag);

}  // namespace mire::ipc

#endif
