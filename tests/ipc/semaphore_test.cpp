// Semaphores: counts and their limits, the previous count, timeouts, and processes that take
// the counts one process posts.
#include <string>
#include <thread>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using ipctest::NowMs;

// Follows one count through its whole range, for an unnamed and a named semaphore alike. It starts
// at 2, so two waits succeed and the third finds 0.
TEST(Semaphore, CountsAndPreviousCount) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const std::string name = ipctest::ObjectName("counts");
        MireObject* semaphore = MireCreateSemaphore(named ? name.c_str() : nullptr, 2);
        ASSERT_NE(semaphore, nullptr);
        EXPECT_EQ(semaphore->kind, MIRE_OBJECT_SEMAPHORE);
        EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK);
        // One unit is left, so this returns at once. With a wrong count the test would hang here.
        EXPECT_STATUS(MireWaitSemaphore(semaphore, MIRE_WAIT_FOREVER), MIRE_OK);
        EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);

        int32_t previous = -1;
        EXPECT_STATUS(MirePostSemaphore(semaphore, 3, &previous), MIRE_OK);
        EXPECT_EQ(previous, 0);
        EXPECT_STATUS(MirePostSemaphore(semaphore, 1, nullptr), MIRE_OK);
        // Past the maximum: refused, nothing changes, the previous count is not written.
        previous = -1;
        // The count is 4 after posts of 3 and 1, and 4 + 32764 = 32768 is one more than the
        // maximum of 32767.
        EXPECT_STATUS(MirePostSemaphore(semaphore, 32764, &previous), MIRE_E_SYSTEM);
        EXPECT_EQ(previous, -1);
        // 4 + 32763 = 32767 reaches the maximum exactly, which also shows that the refused post
        // added nothing.
        EXPECT_STATUS(MirePostSemaphore(semaphore, 32763, &previous), MIRE_OK);
        EXPECT_EQ(previous, 4);
        EXPECT_STATUS(MirePostSemaphore(semaphore, 1, &previous), MIRE_E_SYSTEM);
        EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK);
        EXPECT_STATUS(MirePostSemaphore(semaphore, 1, &previous), MIRE_OK);
        // The wait took the full count from 32767 to 32766, which is what the post found.
        EXPECT_EQ(previous, 32766);
        MireCloseSemaphore(semaphore);
    }
}

TEST(Semaphore, RefusedCounts) {
    const std::string name = ipctest::ObjectName("refused");
    // The nearest values outside the allowed range of 0 to 32767, and the extremes of the type.
    for (const int32_t initial : {-1, 32768, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(MireCreateSemaphore(nullptr, initial), nullptr) << initial;
        EXPECT_EQ(MireCreateSemaphoreEx(name.c_str(), initial, 0), nullptr) << initial;
    }
    // The refused creates above used this name too, and must not have left an object under it.
    EXPECT_EQ(MireOpenSemaphore(name.c_str()), nullptr);
    MireObject* full = MireCreateSemaphore(nullptr, 32767);
    ASSERT_NE(full, nullptr);
    // A marker: no refused post below may overwrite it.
    int32_t previous = 7;
    struct Case {
        int32_t count;
        MireStatus status;
    };
    // An amount above 32767 can never fit and is a bad parameter. Zero, negative amounts, and an
    // amount that only fails because of the present count, such as 1 on a full semaphore, come
    // back as a system error.
    for (const Case& c : {Case{0, MIRE_E_SYSTEM}, Case{-1, MIRE_E_SYSTEM},
                          Case{INT32_MIN, MIRE_E_SYSTEM}, Case{32768, MIRE_E_BAD_PARAMETER},
                          Case{INT32_MAX, MIRE_E_BAD_PARAMETER}, Case{1, MIRE_E_SYSTEM}}) {
        EXPECT_STATUS(MirePostSemaphore(full, c.count, &previous), c.status) << c.count;
    }
    EXPECT_EQ(previous, 7);
    EXPECT_STATUS(MirePostSemaphore(nullptr, 1, &previous), MIRE_E_BAD_PARAMETER);
    MireCloseSemaphore(full);
    MireObject* empty = MireCreateSemaphore(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    // The largest amount allowed, which fits only because the count is 0.
    EXPECT_STATUS(MirePostSemaphore(empty, 32767, &previous), MIRE_OK);
    EXPECT_EQ(previous, 0);
    MireCloseSemaphore(empty);
}

TEST(Semaphore, WaitsOutItsTimeoutAndWakesOnPost) {
    MireObject* semaphore = MireCreateSemaphore(nullptr, 0);
    ASSERT_NE(semaphore, nullptr);
    const int64_t start = NowMs();
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 100), MIRE_E_TIMEOUT);
    // Leaves 10 ms of slack for rounding in the clock and in the timeout.
    EXPECT_GE(NowMs() - start, 90);
    // Starts as an error, so that success can only come from the waiter. It needs no lock, as it
    // is read only after the join.
    MireStatus status = MIRE_E_SYSTEM;
    std::thread waiter([&] { status = MireWaitSemaphore(semaphore, 20000); });
    // Gives the waiter time to block. If it is late, the posted unit stays in the count and its
    // wait still succeeds, so slow machines do not break the test.
    ipctest::SleepMs(50);
    EXPECT_STATUS(MirePostSemaphore(semaphore, 1, nullptr), MIRE_OK);
    waiter.join();
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);
    MireCloseSemaphore(semaphore);
}

// Takes `count` units, each within the timeout; the exit status says how many it missed.
MIRE_CHILD_ROLE(semaphore_take) {
    MireObject* semaphore = MireOpenSemaphore(args.at(0).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    // 100 cannot be confused with a number of missed units, which is at most 3 here.
    if (semaphore == nullptr || ready == nullptr) return 100;
    // Tells the parent that this process has both semaphores open.
    MirePostSemaphore(ready, 1, nullptr);
    int missed = 0;
    for (int i = 0; i < ipctest::Number(args.at(2)); ++i) {
        if (MireWaitSemaphore(semaphore, 20000) != MIRE_OK) ++missed;
    }
    MireCloseSemaphore(ready);
    MireCloseSemaphore(semaphore);
    return missed;
}

TEST(SemaphoreBetweenProcesses, CountsReachTheTakers) {
    const std::string name = ipctest::ObjectName("takers");
    const std::string readyName = ipctest::ObjectName("takers-ready");
    MireObject* semaphore = MireCreateSemaphore(name.c_str(), 0);
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    ASSERT_NE(semaphore, nullptr);
    ASSERT_NE(ready, nullptr);
    // A second create opens the existing semaphore with its own count.
    MireObject* again = MireCreateSemaphore(name.c_str(), 5);
    ASSERT_NE(again, nullptr);
    EXPECT_STATUS(MireWaitSemaphore(again, 0), MIRE_E_TIMEOUT);

    std::vector<testsupport::StartedProcess> children;
    for (int i = 0; i < 2; ++i)
        children.push_back(testsupport::StartChild("semaphore_take", {name, readyName, "3"}));
    // One unit from each child, in whichever order they arrive, so both are running before the
    // units are posted.
    for (int i = 0; i < 2; ++i)
        ASSERT_STATUS(MireWaitSemaphore(ready, 20000), MIRE_OK);
    int32_t previous = -1;
    // Two children taking 3 units each need exactly 6. They are posted through the second record,
    // taken in the children and checked through the first, so all of them must share one count.
    EXPECT_STATUS(MirePostSemaphore(again, 6, &previous), MIRE_OK);
    EXPECT_EQ(previous, 0);
    for (auto& child : children)
        EXPECT_EQ(testsupport::WaitProcess(child), 0);
    // Nothing may be left over: a remaining unit would mean that a child got one that was never
    // taken off the count.
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);
    MireCloseSemaphore(again);
    MireCloseSemaphore(ready);
    MireCloseSemaphore(semaphore);
}

}  // namespace
