// What the attributes grant on linux, read back from the backing objects: the permission bits
// and the ACL entries, for the same flags as on Windows.
#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/acl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "ipc_internal.h"
#include "mire_ipc.h"
#include "posix/object_security.h"
#include "test_support.h"

namespace {

// The ACL as "user::", "group::", "group:<name>", "mask::", "other::" to "rwx" forms.
using AclText = std::map<std::string, std::string>;

std::string Perms(acl_entry_t entry) {
    acl_permset_t permset;
    acl_get_permset(entry, &permset);
    std::string text;
    text += acl_get_perm(permset, ACL_READ) ? 'r' : '-';
    text += acl_get_perm(permset, ACL_WRITE) ? 'w' : '-';
    text += acl_get_perm(permset, ACL_EXECUTE) ? 'x' : '-';
    return text;
}

std::string GroupName(gid_t gid) {
    struct group* entry = getgrgid(gid);
    return entry != nullptr ? entry->gr_name : std::to_string(gid);
}

AclText ReadAcl(int fd) {
    AclText text;
    acl_t acl = acl_get_fd(fd);
    if (acl == nullptr) return text;
    acl_entry_t entry;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag;
        acl_get_tag_type(entry, &tag);
        switch (tag) {
            case ACL_USER_OBJ:
                text["user::"] = Perms(entry);
                break;
            case ACL_GROUP_OBJ:
                text["group::"] = Perms(entry);
                break;
            case ACL_GROUP: {
                auto* gid = static_cast<gid_t*>(acl_get_qualifier(entry));
                text["group:" + GroupName(*gid)] = Perms(entry);
                acl_free(gid);
                break;
            }
            case ACL_MASK:
                text["mask::"] = Perms(entry);
                break;
            case ACL_OTHER:
                text["other::"] = Perms(entry);
                break;
            default:
                text["unexpected"] = Perms(entry);
        }
    }
    acl_free(acl);
    return text;
}

bool GroupExists(const char* name) {
    return getgrnam(name) != nullptr;
}

// The machine's groups for the three roles must all exist for the literal expectations.
bool RoleGroupsPresent() {
    return GroupExists("sudo") && GroupExists("staff") && GroupExists("users");
}

bool InAnyRoleGroup() {
    for (const char* name : {"sudo", "wheel", "admin", "staff", "users"}) {
        struct group* entry = getgrnam(name);
        if (entry == nullptr) continue;
        if (getegid() == entry->gr_gid) return true;
        gid_t list[256];
        const int n = getgroups(256, list);
        for (int i = 0; i < n; ++i) {
            if (list[i] == entry->gr_gid) return true;
        }
    }
    return false;
}

// Owning-group and other entries are always present; named entries only where granted.
struct Expected {
    uint32_t flags;
    mode_t mode;
    AclText acl;
};

void ExpectGrants(int fd, const MireSecurityAttributes* attributes, const Expected& e) {
    ASSERT_TRUE(mire::ipc::ApplySecurityAttributes(fd, attributes));
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, e.mode) << "flags " << std::hex << e.flags;
    EXPECT_EQ(ReadAcl(fd), e.acl) << "flags " << std::hex << e.flags;
}

class PosixSecurity : public testing::Test {
  protected:
    void SetUp() override {
        if (!RoleGroupsPresent())
            GTEST_SKIP() << "the groups sudo, staff and users are not all on this machine";
        if (InAnyRoleGroup())
            GTEST_SKIP() << "the expectations are written for a process in none of the groups";
        ASSERT_EQ(MireInitialize(), MIRE_TRUE);
        groups_ = mire::ipc::CurrentAccessGroups();
    }
    void TearDown() override { MireTerminate(); }

    const MireAccessGroups* groups_ = nullptr;
};

const Expected kCases[] = {
    // Full access for the three groups; the owner shares the users' rights.
    {0xFFFFFFFFu,
     0770,
     {{"user::", "rwx"},
      {"group::", "---"},
      {"group:sudo", "rwx"},
      {"group:staff", "rwx"},
      {"group:users", "rwx"},
      {"mask::", "rwx"},
      {"other::", "---"}}},
    // The current user, and no group for a process in none of them.
    {0u, 0700, {{"user::", "rwx"}, {"group::", "---"}, {"other::", "---"}}},
    {0x06010002u,
     0770,
     {{"user::", "rwx"},
      {"group::", "---"},
      {"group:sudo", "rw-"},
      {"group:staff", "rwx"},
      {"mask::", "rwx"},
      {"other::", "---"}}},
    // Rights bytes of 16 grant nothing to anyone.
    {0x10101010u, 0000, {{"user::", "---"}, {"group::", "---"}, {"other::", "---"}}},
    // Single rights: execute, write, read.
    {0x08040200u,
     0470,
     {{"user::", "r--"},
      {"group::", "---"},
      {"group:sudo", "--x"},
      {"group:staff", "-w-"},
      {"group:users", "r--"},
      {"mask::", "rwx"},
      {"other::", "---"}}},
};

// A minimal ACL appears as its three entries and no mask.
AclText Minimal(const char* user) {
    return {{"user::", user}, {"group::", "---"}, {"other::", "---"}};
}

TEST_F(PosixSecurity, FilesGetExactlyTheFlagsAccess) {
    for (const auto& e : kCases) {
        const std::string path =
            testsupport::WriteTempFile("object-" + std::to_string(e.flags), "");
        const int fd = open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        MireSecurityAttributes* attributes = MireBuildSecurityAttributes(groups_, e.flags);
        ASSERT_NE(attributes, nullptr);
        ExpectGrants(fd, attributes, e);
        MireFreeSecurityAttributes(groups_, attributes);
        close(fd);
    }
}

// Shared-memory objects, as the interprocess objects use, created under a umask that would
// strip group access: the umask plays no part in the result.
TEST_F(PosixSecurity, SharedMemoryObjectsIgnoreTheUmask) {
    const mode_t savedMask = umask(077);
    const std::string name = "/mire-security-test-" + std::to_string(testsupport::ProcessId());
    for (const auto& e : kCases) {
        const int fd = shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0666);
        ASSERT_GE(fd, 0);
        MireSecurityAttributes* attributes = MireBuildSecurityAttributes(groups_, e.flags);
        ExpectGrants(fd, attributes, e);
        MireFreeSecurityAttributes(groups_, attributes);
        close(fd);
        shm_unlink(name.c_str());
    }
    umask(savedMask);
}

// An object whose group is one of the listed groups carries that group's rights in its
// owning-group entry as well.
TEST_F(PosixSecurity, OwningGroupGetsItsRights) {
    if (geteuid() != 0) GTEST_SKIP() << "giving the object another group needs root";
    const std::string path = testsupport::WriteTempFile("owned-by-staff", "");
    const int fd = open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchown(fd, static_cast<uid_t>(-1), getgrnam("staff")->gr_gid), 0);
    MireSecurityAttributes* attributes = MireBuildSecurityAttributes(groups_, 0x06010002u);
    ExpectGrants(fd, attributes,
                 {0x06010002u,
                  0770,
                  {{"user::", "rwx"},
                   {"group::", "rwx"},
                   {"group:sudo", "rw-"},
                   {"group:staff", "rwx"},
                   {"mask::", "rwx"},
                   {"other::", "---"}}});
    MireFreeSecurityAttributes(groups_, attributes);
    close(fd);
}

// Without attributes (before MireInitialize) an object is private to its owner, whatever it
// was created with.
TEST(PosixSecurityDefault, NoAttributesMeansPrivate) {
    const std::string path = testsupport::TempDirectory() + "private";
    const int fd = open(path.c_str(), O_CREAT | O_RDWR, 0777);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(fchmod(fd, 0777), 0);
    ASSERT_TRUE(mire::ipc::ApplySecurityAttributes(fd, nullptr));
    struct stat status;
    ASSERT_EQ(fstat(fd, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadAcl(fd), Minimal("rw-"));
    close(fd);
}

// The other side of the membership tests: joins the groups named in the arguments (the first
// as the primary group when prefixed with '='), then applies the attributes of the given flags
// to the file.
MIRE_CHILD_ROLE(apply_as_member) {
    if (args.size() < 2) return 2;
    std::vector<gid_t> supplementary;
    for (size_t i = 2; i < args.size(); ++i) {
        const bool primary = args[i][0] == '=';
        struct group* entry = getgrnam(args[i].c_str() + (primary ? 1 : 0));
        if (entry == nullptr) return 3;
        if (primary) {
            if (setegid(entry->gr_gid) != 0) return 4;
        } else {
            supplementary.push_back(entry->gr_gid);
        }
    }
    if (setgroups(supplementary.size(), supplementary.data()) != 0) return 5;
    if (MireInitialize() != MIRE_TRUE) return 6;
    const uint32_t flags = static_cast<uint32_t>(std::stoul(args[1], nullptr, 0));
    MireSecurityAttributes* attributes =
        MireBuildSecurityAttributes(mire::ipc::CurrentAccessGroups(), flags);
    const int fd = open(args[0].c_str(), O_RDWR);
    const bool applied = fd >= 0 && mire::ipc::ApplySecurityAttributes(fd, attributes);
    MireFreeSecurityAttributes(mire::ipc::CurrentAccessGroups(), attributes);
    MireTerminate();
    return applied ? 0 : 7;
}

// Membership counts the primary group and the supplementary ones; flags 0 stop at the first
// group the process is in; the owner gets the rights of the groups it belongs to.
TEST(PosixSecurityMembership, GroupsOfTheCreatingProcess) {
    if (geteuid() != 0) GTEST_SKIP() << "setting a child's groups needs root";
    if (!RoleGroupsPresent())
        GTEST_SKIP() << "the groups sudo, staff and users are not all on this machine";
    struct Case {
        std::vector<std::string> groups;
        const char* flags;
        AclText acl;
    };
    const Case cases[] = {
        {{"staff"},
         "0",
         {{"user::", "rwx"},
          {"group::", "---"},
          {"group:staff", "rwx"},
          {"mask::", "rwx"},
          {"other::", "---"}}},
        {{"=users"},
         "0",
         {{"user::", "rwx"},
          {"group::", "---"},
          {"group:users", "rwx"},
          {"mask::", "rwx"},
          {"other::", "---"}}},
        // Administrators come first.
        {{"users", "sudo"},
         "0",
         {{"user::", "rwx"},
          {"group::", "---"},
          {"group:sudo", "rwx"},
          {"mask::", "rwx"},
          {"other::", "---"}}},
        // Administrators' read only: a member owner reads, a stranger gets nothing.
        {{"sudo"},
         "0x02000000",
         {{"user::", "r--"},
          {"group::", "---"},
          {"group:sudo", "r--"},
          {"mask::", "r--"},
          {"other::", "---"}}},
        {{"staff"},
         "0x02000000",
         {{"user::", "---"},
          {"group::", "---"},
          {"group:sudo", "r--"},
          {"mask::", "r--"},
          {"other::", "---"}}},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string path =
            testsupport::WriteTempFile("member-" + std::to_string(index++), "");
        std::vector<std::string> args{path, c.flags};
        args.insert(args.end(), c.groups.begin(), c.groups.end());
        std::string output;
        ASSERT_EQ(testsupport::RunChild("apply_as_member", args, &output), 0) << output;
        const int fd = open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(ReadAcl(fd), c.acl) << c.groups[0] << " flags " << c.flags;
        close(fd);
    }
}

}  // namespace
