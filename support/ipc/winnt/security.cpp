// The access-group set as the system's built-in group identifiers, and security attributes
// as a security descriptor with a discretionary access list.
#include <windows.h>

#include "ipc_platform.h"

struct MireAccessGroups {
    PSID administrators;
    PSID powerUsers;
    PSID users;
    uint32_t totalLength;  // the three identifiers' lengths in bytes
};

namespace {

using mire::platform::AccessEntry;
using mire::platform::Trustee;

// An access-allowed entry is its record without the first word of the identifier, then the
// identifier.
constexpr DWORD kEntryOverhead = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
constexpr uint32_t kMaxEntries = 4;

PSID BuiltinGroup(DWORD rid) {
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID sid = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, rid, 0, 0, 0, 0, 0,
                                  0, &sid))
        return nullptr;
    return sid;
}

PSID GroupSid(const MireAccessGroups* groups, Trustee group) {
    switch (group) {
        case Trustee::kAdministrators:
            return groups->administrators;
        case Trustee::kPowerUsers:
            return groups->powerUsers;
        case Trustee::kUsers:
            return groups->users;
        case Trustee::kCurrentUser:
            break;
    }
    return nullptr;
}

// Closes a token handle on every path out of the scope.
class TokenHandle {
  public:
    TokenHandle() = default;
    TokenHandle(const TokenHandle&) = delete;
    TokenHandle& operator=(const TokenHandle&) = delete;
    ~TokenHandle() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    HANDLE* Out() { return &handle_; }
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// Adds an entry granting `mask` to the user of the calling thread's token (the process's
// when the thread has none). Returns the system error, 0 on success; the caller ignores it.
DWORD AddCurrentUserEntry(PACL acl, DWORD mask) {
    TokenHandle token;
    if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Out()) &&
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
        return GetLastError();
    DWORD size = 0;
    if (GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size)) return ERROR_INVALID_DATA;
    const DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) return error;
    auto* user = static_cast<TOKEN_USER*>(MireAlloc(size));
    if (user == nullptr) return ERROR_OUTOFMEMORY;
    DWORD result = 0;
    if (!GetTokenInformation(token.Get(), TokenUser, user, size, &size)) {
        result = GetLastError();
    } else if (!IsValidSid(user->User.Sid)) {
        result = ERROR_INVALID_DATA;
    } else if (!AddAccessAllowedAce(acl, ACL_REVISION, mask, user->User.Sid)) {
        result = GetLastError();
    }
    MireFree(user);
    return result;
}

void* ZeroedBlock(size_t size) {
    void* block = MireAlloc(static_cast<uint32_t>(size));
    if (block != nullptr) ZeroMemory(block, size);
    return block;
}

}  // namespace

namespace mire::platform {

MireAccessGroups* CreateAccessGroups() {
    auto* groups = static_cast<MireAccessGroups*>(ZeroedBlock(sizeof(MireAccessGroups)));
    if (groups == nullptr) return nullptr;
    groups->administrators = BuiltinGroup(DOMAIN_ALIAS_RID_ADMINS);
    groups->powerUsers = BuiltinGroup(DOMAIN_ALIAS_RID_POWER_USERS);
    groups->users = BuiltinGroup(DOMAIN_ALIAS_RID_USERS);
    if (groups->administrators == nullptr || groups->powerUsers == nullptr ||
        groups->users == nullptr) {
        ReleaseAccessGroups(groups);
        return nullptr;
    }
    groups->totalLength = GetLengthSid(groups->administrators) + GetLengthSid(groups->powerUsers) +
                          GetLengthSid(groups->users);
    return groups;
}

void ReleaseAccessGroups(MireAccessGroups* groups) {
    PSID sids[] = {groups->administrators, groups->powerUsers, groups->users};
    for (PSID sid : sids) {
        if (sid != nullptr) FreeSid(sid);
    }
    MireFree(groups);
}

bool IsGroupMember(const MireAccessGroups* groups, Trustee group) {
    PSID sid = GroupSid(groups, group);
    BOOL member = FALSE;
    return sid != nullptr && CheckTokenMembership(nullptr, sid, &member) && member;
}

// Three zero-filled blocks: the attributes record, the descriptor and the access list. The
// list has room for an entry per group and one for the current user with an identifier of
// the largest possible length, whatever the user's identifier turns out to be.
MireSecurityAttributes* CreateSecurityAttributes(const MireAccessGroups* groups,
                                                 const AccessEntry* entries, uint32_t count) {
    const DWORD aclSize =
        sizeof(ACL) + kMaxEntries * kEntryOverhead + groups->totalLength + SECURITY_MAX_SID_SIZE;
    auto* attributes = static_cast<SECURITY_ATTRIBUTES*>(ZeroedBlock(sizeof(SECURITY_ATTRIBUTES)));
    auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(ZeroedBlock(sizeof(SECURITY_DESCRIPTOR)));
    auto* acl = static_cast<PACL>(ZeroedBlock(aclSize));
    if (attributes == nullptr || descriptor == nullptr || acl == nullptr ||
        !InitializeSecurityDescriptor(descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(acl, aclSize, ACL_REVISION)) {
        MireFree(acl);
        MireFree(descriptor);
        MireFree(attributes);
        return nullptr;
    }
    for (uint32_t i = 0; i < count && i < kMaxEntries; ++i) {
        if (entries[i].trustee == Trustee::kCurrentUser) {
            AddCurrentUserEntry(acl, entries[i].mask);
        } else {
            AddAccessAllowedAce(acl, ACL_REVISION, entries[i].mask,
                                GroupSid(groups, entries[i].trustee));
        }
    }
    if (!SetSecurityDescriptorDacl(descriptor, TRUE, acl, FALSE)) {
        MireFree(acl);
        MireFree(descriptor);
        MireFree(attributes);
        return nullptr;
    }
    attributes->nLength = sizeof(SECURITY_ATTRIBUTES);
    attributes->lpSecurityDescriptor = descriptor;
    attributes->bInheritHandle = FALSE;
    return reinterpret_cast<MireSecurityAttributes*>(attributes);
}

void ReleaseSecurityAttributes(MireSecurityAttributes* attributes) {
    auto* record = reinterpret_cast<SECURITY_ATTRIBUTES*>(attributes);
    PSECURITY_DESCRIPTOR descriptor = record->lpSecurityDescriptor;
    if (descriptor != nullptr) {
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL acl = nullptr;
        if (GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted) && present &&
            !defaulted)
            MireFree(acl);
        MireFree(descriptor);
    }
    MireFree(record);
}

}  // namespace mire::platform
