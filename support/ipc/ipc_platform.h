// The interprocess subsystem's seam to the operating system. The portable code decides every
// rule of the contract; a backend (winnt/ or posix/) only translates these calls. Each group
// of calls below is marked with the part of the subsystem it serves.
#ifndef MIRE_IPC_PLATFORM_H
#define MIRE_IPC_PLATFORM_H

#include <stdint.h>

#include "mire_ipc.h"

namespace mire::platform {

// ---- Security: the access-group set and security attributes ----
//
// The backend defines the records MireAccessGroups and MireSecurityAttributes; the portable
// code only passes pointers to them.

// The trustees an access entry can name.
enum class Trustee : uint32_t {
    kCurrentUser,
    kAdministrators,
    kPowerUsers,
    kUsers,
};

// One entry of an access list: the trustee and the access mask granted to it, in the
// system's access-mask form (generic all 0x10000000, read 0x80000000, write 0x40000000,
// execute 0x20000000, with standard and specific rights beside them).
struct AccessEntry {
    Trustee trustee;
    uint32_t mask;
};

// Looks up the three built-in groups (administrators, power users, users) and returns a new
// set from the layer's heap, or null when the set cannot be built; whatever was taken is
// released on failure. A group that the system does not know is recorded as absent (linux)
// or makes the build fail (win32, where all three always exist).
MireAccessGroups* CreateAccessGroups();

// Releases a set from CreateAccessGroups (never null).
void ReleaseAccessGroups(MireAccessGroups* groups);

// True when the calling thread's effective identity is a member of the group (never
// kCurrentUser). A group absent from the set is no one's.
bool IsGroupMember(const MireAccessGroups* groups, Trustee group);

// Builds security attributes granting each entry, in order, from the layer's heap, or null
// when the attributes themselves cannot be made. An entry that cannot be added (an absent
// group, an unreadable current user) is left out. At most four entries are given, the
// current user at most once and first.
MireSecurityAttributes* CreateSecurityAttributes(const MireAccessGroups* groups,
                                                 const AccessEntry* entries, uint32_t count);

// Releases attributes from CreateSecurityAttributes (never null).
void ReleaseSecurityAttributes(MireSecurityAttributes* attributes);

// ---- End of security ----

}  // namespace mire::platform

#endif
