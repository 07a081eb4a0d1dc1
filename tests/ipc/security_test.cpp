// The layer's initialisation and the life of security attributes, on every platform; what
// the attributes grant is read back from the system in the per-platform file.
#include "format_internal.h"
#include "ipc_internal.h"
#include "mire_config.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

// The value 0x10101010 grants nothing to anyone, yet it must still produce attributes and not
// null, which is what the allocation test below expects of all five.
constexpr uint32_t kFlagCases[] = {0xFFFFFFFFu, 0u, 0x06010002u, 0x10101010u, 0x01010103u};

TEST(Initialize, SetsGuardNamespaceFlagAndGroups) {
    // An earlier test in the same process may have left a set behind, and the check below needs
    // none.
    MireTerminate();
    EXPECT_EQ(mire::ipc::CurrentAccessGroups(), nullptr);
    *mire::format::FormatGuardWord() = 77;
    // Neither 77 nor 5 is a value that a start leaves, so finding 0 in the guard word and 0 or 1
    // in the flag afterwards shows that both were written.
    mire::ipc::SetGlobalNamespaceFlag(5);

    ASSERT_EQ(MireInitialize(), MIRE_TRUE);
    EXPECT_EQ(*mire::format::FormatGuardWord(), 0u);
    EXPECT_EQ(mire::ipc::GlobalNamespaceFlag(), MireIsTerminalServer() != 0 ? 1 : 0);
    EXPECT_NE(mire::ipc::CurrentAccessGroups(), nullptr);

    // Terminate forgets the set and keeps the flag.
    mire::ipc::SetGlobalNamespaceFlag(1);
    MireTerminate();
    EXPECT_EQ(mire::ipc::CurrentAccessGroups(), nullptr);
    EXPECT_EQ(mire::ipc::GlobalNamespaceFlag(), 1);
    // Ending twice must be harmless, as there is no longer a set to release.
    MireTerminate();
    // Because ending keeps the flag, it is put back by hand for the tests that follow.
    mire::ipc::SetGlobalNamespaceFlag(0);
}

TEST(Initialize, AgainReleasesTheSetItReplaces) {
    MireTerminate();
    const int64_t before = mire::heap_testing::LiveBlocks();
    ASSERT_EQ(MireInitialize(), MIRE_TRUE);
    const int64_t held = mire::heap_testing::LiveBlocks();
    // Without this the comparisons below could hold simply because a set takes no heap blocks.
    EXPECT_GT(held, before);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MireInitialize(), MIRE_TRUE);
        // If the replaced set were not released, the count would grow with each of the three
        // rounds.
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), held);
    }
    MireTerminate();
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

TEST(SecurityAttributes, NoneWithoutTheGroupSet) {
    MireTerminate();
    ASSERT_EQ(mire::ipc::CurrentAccessGroups(), nullptr);
    for (uint32_t flags : kFlagCases)
        EXPECT_EQ(MireBuildSecurityAttributes(mire::ipc::CurrentAccessGroups(), flags), nullptr);
}

TEST(SecurityAttributes, FreeNeedsBothArguments) {
    ASSERT_EQ(MireInitialize(), MIRE_TRUE);
    const MireAccessGroups* groups = mire::ipc::CurrentAccessGroups();
    // Taken after the start, so the group set is not counted as part of the attributes.
    const int64_t before = mire::heap_testing::LiveBlocks();
    MireSecurityAttributes* attributes = MireBuildSecurityAttributes(groups, 0xFFFFFFFFu);
    ASSERT_NE(attributes, nullptr);
    const int64_t held = mire::heap_testing::LiveBlocks();
    // Without the groups nothing is released, so the attributes stay valid for the proper release
    // below.
    MireFreeSecurityAttributes(nullptr, attributes);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), held);
    MireFreeSecurityAttributes(groups, nullptr);
    MireFreeSecurityAttributes(groups, attributes);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
    MireTerminate();
}

TEST(SecurityAttributes, AllocationFailureReleasesEverything) {
    ASSERT_EQ(MireInitialize(), MIRE_TRUE);
    const MireAccessGroups* groups = mire::ipc::CurrentAccessGroups();
    for (uint32_t flags : kFlagCases) {
        testsupport::ForEachAllocationFailure([&](uint32_t) {
            MireSecurityAttributes* attributes = MireBuildSecurityAttributes(groups, flags);
            if (!mire::heap_testing::FailureFired()) {
                EXPECT_NE(attributes, nullptr) << "flags " << std::hex << flags;
            }
            // Runs after failed builds too, so it relies on null attributes being ignored.
            MireFreeSecurityAttributes(groups, attributes);
        });
    }
    MireTerminate();
}

// A start that runs out of memory holds no set; a second start, failing or not, replaces the
// first one's set, so one end leaves nothing behind.
TEST(Initialize, AllocationFailureLeavesNoSet) {
    MireTerminate();
    for (const int starts : {1, 2}) {
        SCOPED_TRACE(starts);
        testsupport::ForEachAllocationFailure([starts](uint32_t) {
            MireBool16 built = MIRE_FALSE;
            for (int i = 0; i < starts; ++i)
                built = MireInitialize();
            // `built` holds the result of the last start only. With two starts, a first that
            // succeeds and a second that fails must give false and no set, not the first one's
            // set.
            EXPECT_EQ(built != 0, mire::ipc::CurrentAccessGroups() != nullptr);
            if (!mire::heap_testing::FailureFired()) {
                EXPECT_EQ(built, MIRE_TRUE);
            }
            MireTerminate();
        });
    }
}

}  // namespace
