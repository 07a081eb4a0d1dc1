// The access-group set as local groups, and security attributes as the permission bits and
// POSIX ACL entries that are applied to each backing object.
//
// The groups: administrators are the first of "sudo", "wheel" and "admin" that exists, power
// users "staff", users "users"; a group missing from the machine is absent and adds no
// entry. Rights translate as generic all -> rwx, read -> r, write -> w, execute -> x.
// The owner class is checked on its own here, so it receives what the Windows access check
// grants the creator: its own entry, the entries of the groups it belongs to, and the users
// entry, since every account is a member of Users on Windows. Others get nothing.
#include <acl/libacl.h>
#include <errno.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ipc_platform.h"
#include "object_security.h"

namespace {

constexpr uint32_t kGroupCount = 3;
constexpr size_t kGroupIndex[] = {0, 0, 1, 2};  // by Trustee, groups only

struct Group {
    bool present;
    gid_t gid;
};

}  // namespace

struct MireAccessGroups {
    Group groups[kGroupCount];  // administrators, power users, users
};

struct MireSecurityAttributes {
    uint32_t ownerBits;   // rwx of the owner, as 4, 2, 1
    uint32_t groupCount;  // named group entries that follow
    struct {
        gid_t gid;
        uint32_t bits;
    } groups[kGroupCount];
};

namespace {

using mire::platform::AccessEntry;
using mire::platform::Trustee;

constexpr const char* kAdministratorGroups[] = {"sudo", "wheel", "admin"};
constexpr const char* kPowerUserGroups[] = {"staff"};
constexpr const char* kUserGroups[] = {"users"};

constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericExecute = 0x20000000;

uint32_t ModeBits(uint32_t mask) {
    if (mask & kGenericAll) return 7;
    return ((mask & kGenericRead) ? 4 : 0) | ((mask & kGenericWrite) ? 2 : 0) |
           ((mask & kGenericExecute) ? 1 : 0);
}

// Looks a group up by name. Returns false when the lookup itself failed (not for a group
// that does not exist, which leaves *group absent).
bool FindGroup(const char* name, Group* group) {
    group->present = false;
    char stackBuffer[1024];
    char* buffer = stackBuffer;
    size_t size = sizeof stackBuffer;
    bool ok = false;
    for (;;) {
        struct group entry;
        struct group* found = nullptr;
        const int rc = getgrnam_r(name, &entry, buffer, size, &found);
        if (rc == ERANGE && size < (1u << 20)) {
            if (buffer != stackBuffer) MireFree(buffer);
            size *= 4;
            buffer = static_cast<char*>(MireAlloc(static_cast<uint32_t>(size)));
            if (buffer == nullptr) return false;
            continue;
        }
        if (rc == 0 || rc == ENOENT || rc == ESRCH) {
            ok = true;
            if (rc == 0 && found != nullptr) {
                group->present = true;
                group->gid = found->gr_gid;
            }
        }
        break;
    }
    if (buffer != stackBuffer) MireFree(buffer);
    return ok;
}

template <size_t N>
bool FindFirstGroup(const char* const (&names)[N], Group* group) {
    for (const char* name : names) {
        if (!FindGroup(name, group)) return false;
        if (group->present) return true;
    }
    return true;
}

// Membership counts the effective primary group as well as the supplementary ones.
bool IsMember(gid_t gid) {
    if (getegid() == gid) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    auto* list = static_cast<gid_t*>(MireAlloc(static_cast<uint32_t>(count) * sizeof(gid_t)));
    if (list == nullptr) return false;
    const int got = getgroups(count, list);
    bool member = false;
    for (int i = 0; i < got && !member; ++i)
        member = list[i] == gid;
    MireFree(list);
    return member;
}

const Group* GroupOf(const MireAccessGroups* groups, Trustee trustee) {
    return &groups->groups[kGroupIndex[static_cast<size_t>(trustee)]];
}

bool AddEntry(acl_t* acl, acl_tag_t tag, const gid_t* gid, uint32_t bits) {
    acl_entry_t entry;
    acl_permset_t permset;
    if (acl_create_entry(acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0 ||
        (gid != nullptr && acl_set_qualifier(entry, gid) != 0) ||
        acl_get_permset(entry, &permset) != 0 || acl_clear_perms(permset) != 0)
        return false;
    if (((bits & 4) && acl_add_perm(permset, ACL_READ) != 0) ||
        ((bits & 2) && acl_add_perm(permset, ACL_WRITE) != 0) ||
        ((bits & 1) && acl_add_perm(permset, ACL_EXECUTE) != 0))
        return false;
    return acl_set_permset(entry, permset) == 0;
}

// Replaces the object's ACL: the owner, the owning group, one entry per named group, the
// mask over all of the group class, and nothing for others.
int SetAcl(int fd, const MireSecurityAttributes* attributes, uint32_t owningGroupBits) {
    acl_t acl = acl_init(static_cast<int>(4 + attributes->groupCount));
    if (acl == nullptr) return errno;
    uint32_t maskBits = owningGroupBits;
    bool ok = AddEntry(&acl, ACL_USER_OBJ, nullptr, attributes->ownerBits) &&
              AddEntry(&acl, ACL_GROUP_OBJ, nullptr, owningGroupBits);
    for (uint32_t i = 0; ok && i < attributes->groupCount; ++i) {
        ok = AddEntry(&acl, ACL_GROUP, &attributes->groups[i].gid, attributes->groups[i].bits);
        maskBits |= attributes->groups[i].bits;
    }
    // Without named entries the ACL stays minimal: the mode bits alone.
    if (attributes->groupCount != 0) ok = ok && AddEntry(&acl, ACL_MASK, nullptr, maskBits);
    ok = ok && AddEntry(&acl, ACL_OTHER, nullptr, 0);
    const int error = !ok ? (errno != 0 ? errno : EINVAL) : acl_set_fd(fd, acl) == 0 ? 0 : errno;
    acl_free(acl);
    return error;
}

}  // namespace

namespace mire::platform {

MireAccessGroups* CreateAccessGroups() {
    auto* groups = static_cast<MireAccessGroups*>(MireAlloc(sizeof(MireAccessGroups)));
    if (groups == nullptr) return nullptr;
    if (!FindFirstGroup(kAdministratorGroups, &groups->groups[0]) ||
        !FindFirstGroup(kPowerUserGroups, &groups->groups[1]) ||
        !FindFirstGroup(kUserGroups, &groups->groups[2])) {
        MireFree(groups);
        return nullptr;
    }
    return groups;
}

void ReleaseAccessGroups(MireAccessGroups* groups) {
    MireFree(groups);
}

bool IsGroupMember(const MireAccessGroups* groups, Trustee group) {
    if (group == Trustee::kCurrentUser) return false;
    const Group* entry = GroupOf(groups, group);
    return entry->present && IsMember(entry->gid);
}

MireSecurityAttributes* CreateSecurityAttributes(const MireAccessGroups* groups,
                                                 const AccessEntry* entries, uint32_t count) {
    auto* attributes =
        static_cast<MireSecurityAttributes*>(MireAlloc(sizeof(MireSecurityAttributes)));
    if (attributes == nullptr) return nullptr;
    attributes->ownerBits = 0;
    attributes->groupCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t bits = ModeBits(entries[i].mask);
        if (entries[i].trustee == Trustee::kCurrentUser) {
            attributes->ownerBits |= bits;
            continue;
        }
        const Group* group = GroupOf(groups, entries[i].trustee);
        if (!group->present || attributes->groupCount == kGroupCount) continue;
        attributes->groups[attributes->groupCount].gid = group->gid;
        attributes->groups[attributes->groupCount].bits = bits;
        ++attributes->groupCount;
        if (entries[i].trustee == Trustee::kUsers || IsMember(group->gid))
            attributes->ownerBits |= bits;
    }
    return attributes;
}

void ReleaseSecurityAttributes(MireSecurityAttributes* attributes) {
    MireFree(attributes);
}

}  // namespace mire::platform

namespace mire::ipc {

bool ApplySecurityAttributes(int fd, const MireSecurityAttributes* attributes) {
    static const MireSecurityAttributes kPrivate = {6, 0, {}};
    if (attributes == nullptr) attributes = &kPrivate;
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    // The owning group's own entry carries what the attributes grant that group.
    uint32_t owningGroupBits = 0;
    for (uint32_t i = 0; i < attributes->groupCount; ++i) {
        if (attributes->groups[i].gid == status.st_gid)
            owningGroupBits |= attributes->groups[i].bits;
    }
    const mode_t mode = static_cast<mode_t>(attributes->ownerBits << 6 | owningGroupBits << 3);
    if (fchmod(fd, mode) != 0) return false;
    const int error = SetAcl(fd, attributes, owningGroupBits);
    return error == 0 || error == ENOTSUP || error == EOPNOTSUPP;
}

}  // namespace mire::ipc
