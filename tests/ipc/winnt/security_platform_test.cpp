// What the attributes grant on Windows: the access list they carry, walked entry by entry,
// and the list the system keeps for a mutex created with them.
#include <windows.h>

#include <string>
#include <vector>

#include "ipc_internal.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

constexpr DWORD kFull = 0x101FFFFF;

struct Entry {
    std::vector<BYTE> sid;
    DWORD mask;
};

std::vector<BYTE> CopySid(PSID sid) {
    const BYTE* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

std::vector<BYTE> WellKnown(WELL_KNOWN_SID_TYPE type) {
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    EXPECT_TRUE(CreateWellKnownSid(type, nullptr, sid.data(), &size));
    sid.resize(size);
    return sid;
}

std::vector<BYTE> CurrentUser() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<BYTE> buffer(1024);
    DWORD size = 0;
    EXPECT_TRUE(GetTokenInformation(token, TokenUser, buffer.data(),
                                    static_cast<DWORD>(buffer.size()), &size));
    CloseHandle(token);
    return CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The first of the three groups that the process token holds enabled, read from the token's
// own group list; empty when it holds none.
std::vector<BYTE> FirstMemberGroup() {
    HANDLE token = nullptr;
    EXPECT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    DWORD size = 0;
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    EXPECT_TRUE(GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
    CloseHandle(token);
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
    for (auto type : {WinBuiltinAdministratorsSid, WinBuiltinPowerUsersSid, WinBuiltinUsersSid}) {
        std::vector<BYTE> wanted = WellKnown(type);
        for (DWORD i = 0; i < groups->GroupCount; ++i) {
            const DWORD attributes = groups->Groups[i].Attributes;
            if ((attributes & SE_GROUP_ENABLED) && !(attributes & SE_GROUP_USE_FOR_DENY_ONLY) &&
                EqualSid(groups->Groups[i].Sid, wanted.data()))
                return wanted;
        }
    }
    return {};
}

std::vector<Entry> Walk(PACL acl) {
    std::vector<Entry> entries;
    ACL_SIZE_INFORMATION info{};
    EXPECT_TRUE(GetAclInformation(acl, &info, sizeof info, AclSizeInformation));
    for (DWORD i = 0; i < info.AceCount; ++i) {
        void* ace = nullptr;
        EXPECT_TRUE(GetAce(acl, i, &ace));
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        entries.push_back({CopySid(&allowed->SidStart), allowed->Mask});
    }
    return entries;
}

PACL DaclOf(PSECURITY_DESCRIPTOR descriptor) {
    BOOL present = FALSE;
    BOOL defaulted = TRUE;
    PACL acl = nullptr;
    EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    EXPECT_TRUE(present);
    EXPECT_FALSE(defaulted);
    return acl;
}

class WindowsSecurity : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(MireInitialize(), MIRE_TRUE);
        groups_ = mire::ipc::CurrentAccessGroups();
    }
    void TearDown() override { MireTerminate(); }

    const MireAccessGroups* groups_ = nullptr;
};

TEST_F(WindowsSecurity, AccessListsOfTheFlags) {
    const auto admins = WellKnown(WinBuiltinAdministratorsSid);
    const auto powerUsers = WellKnown(WinBuiltinPowerUsersSid);
    const auto users = WellKnown(WinBuiltinUsersSid);
    const auto user = CurrentUser();
    std::vector<Entry> forZero{{user, kFull}};
    if (const auto group = FirstMemberGroup(); !group.empty()) forZero.push_back({group, kFull});

    struct Case {
        uint32_t flags;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, {{admins, kFull}, {powerUsers, kFull}, {users, kFull}}},
        {0u, forZero},
        {0x06010002u, {{user, kFull}, {admins, 0xC0020000}, {powerUsers, kFull}}},
        // A rights byte of 16 adds nothing; neither does a lowest byte without bit 1.
        {0x10101010u, {}},
        // Single rights: execute, write, read.
        {0x08040200u, {{admins, 0x20020000}, {powerUsers, 0x40020000}, {users, 0x80020000}}},
        // All four entries at once fit the list, whatever the user's identifier.
        {0x01010103u, {{user, kFull}, {admins, kFull}, {powerUsers, kFull}, {users, kFull}}},
    };
    const std::wstring name = L"mire-security-test-" + std::to_wstring(testsupport::ProcessId());
    for (const auto& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        MireSecurityAttributes* built = MireBuildSecurityAttributes(groups_, c.flags);
        ASSERT_NE(built, nullptr);
        auto* attributes = reinterpret_cast<SECURITY_ATTRIBUTES*>(built);
        EXPECT_EQ(attributes->nLength, sizeof(SECURITY_ATTRIBUTES));
        EXPECT_FALSE(attributes->bInheritHandle);
        const std::vector<Entry> entries = Walk(DaclOf(attributes->lpSecurityDescriptor));
        ASSERT_EQ(entries.size(), c.entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].sid, c.entries[i].sid) << "entry " << i;
            EXPECT_EQ(entries[i].mask, c.entries[i].mask) << "entry " << i;
        }

        // The system takes the attributes and keeps the same trustees in the same order.
        HANDLE mutex = CreateMutexW(attributes, FALSE, name.c_str());
        ASSERT_NE(mutex, nullptr);
        DWORD size = 0;
        GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
        std::vector<BYTE> kept(size);
        ASSERT_TRUE(
            GetKernelObjectSecurity(mutex, DACL_SECURITY_INFORMATION, kept.data(), size, &size));
        const std::vector<Entry> system = Walk(DaclOf(kept.data()));
        ASSERT_EQ(system.size(), c.entries.size());
        for (size_t i = 0; i < system.size(); ++i)
            EXPECT_EQ(system[i].sid, c.entries[i].sid) << "system entry " << i;
        CloseHandle(mutex);
        MireFreeSecurityAttributes(groups_, built);
    }
}

// A token that stays open shows in the process's handle count or, where the count is not
// kept (Wine reports 0), in the value of the next handle, which reuses the lowest free slot.
std::pair<DWORD, HANDLE> HandleMark() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return {count, probe};
}

// The current user's entry opens a token each time; every one is closed again.
TEST_F(WindowsSecurity, CurrentUserEntriesCloseTheirTokens) {
    const auto before = HandleMark();
    for (int i = 0; i < 20; ++i) {
        for (uint32_t flags : {0u, 0x00000002u}) {
            MireSecurityAttributes* built = MireBuildSecurityAttributes(groups_, flags);
            ASSERT_NE(built, nullptr);
            MireFreeSecurityAttributes(groups_, built);
        }
    }
    EXPECT_EQ(HandleMark(), before);
}

}  // namespace
