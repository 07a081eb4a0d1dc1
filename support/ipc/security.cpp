// The layer's initialisation and the security attributes of new system objects: which
// trustees an access-flags word grants what. The backend only turns the resulting entries
// into the system's own access control.
#include <atomic>

#include "format_internal.h"
#include "ipc_internal.h"
#include "ipc_platform.h"
#include "mire_config.h"

namespace {

using mire::platform::AccessEntry;
using mire::platform::Trustee;

// Unguarded process-wide words by contract (MireInitialize and MireTerminate run while no
// object is being created); atomics keep concurrent readers well defined all the same.
std::atomic<MireAccessGroups*> currentGroups{nullptr};
std::atomic<uint16_t> globalNamespace{0};

constexpr uint32_t kAllFlags = 0xFFFFFFFFu;
constexpr uint32_t kCurrentUserBit = 0x2;

// Access masks: generic all with all standard and specific rights; generic read, write and
// execute, each with read-control.
constexpr uint32_t kFullAccess = 0x101FFFFF;
constexpr uint32_t kReadAccess = 0x80020000;
constexpr uint32_t kWriteAccess = 0x40020000;
constexpr uint32_t kExecuteAccess = 0x20020000;

// The mask of a rights byte; 0 when it grants nothing.
uint32_t RightsMask(uint32_t rights) {
    if (rights & 0x1) return kFullAccess;
    uint32_t mask = 0;
    if (rights & 0x2) mask |= kReadAccess;
    if (rights & 0x4) mask |= kWriteAccess;
    if (rights & 0x8) mask |= kExecuteAccess;
    return mask;
}

constexpr Trustee kGroups[] = {Trustee::kAdministrators, Trustee::kPowerUsers, Trustee::kUsers};

// Fills `entries` (room for four) from the flags and returns how many there are.
uint32_t PlanEntries(const MireAccessGroups* groups, uint32_t flags, AccessEntry* entries) {
    uint32_t count = 0;
    if (flags == kAllFlags) {
        for (Trustee group : kGroups)
            entries[count++] = {group, kFullAccess};
        return count;
    }
    if (flags == 0) {
        entries[count++] = {Trustee::kCurrentUser, kFullAccess};
        for (Trustee group : kGroups) {
            if (mire::platform::IsGroupMember(groups, group)) {
                entries[count++] = {group, kFullAccess};
                break;
            }
        }
        return count;
    }
    if (flags & kCurrentUserBit) entries[count++] = {Trustee::kCurrentUser, kFullAccess};
    const uint32_t rights[] = {flags >> 24, (flags >> 16) & 0xFF, (flags >> 8) & 0xFF};
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t mask = RightsMask(rights[i]);
        if (mask != 0) entries[count++] = {kGroups[i], mask};
    }
    return count;
}

void ReleaseCurrentGroups() {
    MireAccessGroups* old = currentGroups.exchange(nullptr);
    if (old != nullptr) mire::platform::ReleaseAccessGroups(old);
}

}  // namespace

namespace mire::ipc {

const MireAccessGroups* CurrentAccessGroups() {
    return currentGroups.load(std::memory_order_acquire);
}

uint16_t GlobalNamespaceFlag() {
    return globalNamespace.load(std::memory_order_relaxed);
}

void SetGlobalNamespaceFlag(uint16_t flag) {
    globalNamespace.store(flag, std::memory_order_relaxed);
}

}  // namespace mire::ipc

extern "C" {

MireBool16 MireInitialize(void) {
    MireInitGuard(mire::format::FormatGuardWord());
    // The check answers with a 32-bit truth value; the flag holds 1 for yes.
    mire::ipc::SetGlobalNamespaceFlag(MireIsTerminalServer() != 0 ? 1 : 0);
    ReleaseCurrentGroups();
    MireAccessGroups* groups = mire::platform::CreateAccessGroups();
    currentGroups.store(groups, std::memory_order_release);
    return groups != nullptr ? MIRE_TRUE : MIRE_FALSE;
}

void MireTerminate(void) {
    ReleaseCurrentGroups();
}

MireSecurityAttributes* MireBuildSecurityAttributes(const MireAccessGroups* groups,
                                                    uint32_t flags) {
    if (groups == nullptr) return nullptr;
    AccessEntry entries[4];
    const uint32_t count = PlanEntries(groups, flags, entries);
    return mire::platform::CreateSecurityAttributes(groups, entries, count);
}

void MireFreeSecurityAttributes(const MireAccessGroups* groups,
                                MireSecurityAttributes* attributes) {
    if (groups == nullptr || attributes == nullptr) return;
    mire::platform::ReleaseSecurityAttributes(attributes);
}

}  // extern "C"
