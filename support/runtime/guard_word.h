// The guard word inline for the layer's own callers; the exported MireInitGuard,
// MireEnterGuard and MireLeaveGuard are these three. Internal to the support layer.
#ifndef MIRE_RUNTIME_GUARD_WORD_H
#define MIRE_RUNTIME_GUARD_WORD_H

#include <stdint.h>

namespace mire::runtime {

inline void InitGuard(uint32_t* guard) {
    if (guard != nullptr) *guard = 0;
}

// The guarded regions are already serialised by a mutex; the guard itself does nothing.
inline void EnterGuard(uint32_t* saved, uint32_t* guard) {
    (void)saved;
    (void)guard;
}

inline void LeaveGuard(uint32_t* saved) {
    (void)saved;
}

}  // namespace mire::runtime

#endif
