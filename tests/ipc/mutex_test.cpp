// Mutexes within one process and between processes: the no-nesting rule, hand-over,
// abandonment by a thread and by a killed process, unlocks by threads that do not hold it.
#include <atomic>
#include <string>
#include <thread>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using ipctest::NowMs;

// Locks with a zero timeout from another thread: whether the mutex is free for others.
MireStatus LockFromOtherThread(MireObject* mutex, bool unlockAfter = true) {
    MireStatus status = MIRE_E_SYSTEM;
    std::thread([&] {
        status = MireLockMutex(mutex, 0);
        if (status == MIRE_OK && unlockAfter) MireUnlockMutex(mutex);
    }).join();
    return status;
}

// The rules hold alike for an unnamed mutex and a named one.
class MutexTest : public testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        mutex_ = GetParam() ? MireCreateMutex(ipctest::ObjectName("mutex").c_str())
                            : MireCreateMutex(nullptr);
        ASSERT_NE(mutex_, nullptr);
    }
    void TearDown() override { MireCloseMutex(mutex_); }
    MireObject* mutex_ = nullptr;
};

TEST_P(MutexTest, LocksAgainAfterUnlock) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
        EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    }
    EXPECT_EQ(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, SecondLockByHolderTimesOutAndLeavesItHeldOnce) {
    ASSERT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    const int64_t start = NowMs();
    EXPECT_EQ(MireLockMutex(mutex_, 100), MIRE_E_TIMEOUT);
    const int64_t waited = NowMs() - start;
    EXPECT_GE(waited, 90);
    EXPECT_LT(waited, 2000);
    EXPECT_EQ(MireLockMutex(mutex_, 0), MIRE_E_TIMEOUT);
    // Without a limit the nested lock could never succeed: it is refused at once.
    const int64_t before = NowMs();
    EXPECT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_E_INVALID_STATE);
    EXPECT_LT(NowMs() - before, 1000);

    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    // Held once: one unlock frees it for others, a second has nothing to release.
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_E_SYSTEM);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, UnlockByThreadThatDoesNotHoldIt) {
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_E_SYSTEM);
    ASSERT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    MireStatus foreign = MIRE_OK;
    std::thread([&] { foreign = MireUnlockMutex(mutex_); }).join();
    EXPECT_EQ(foreign, MIRE_E_SYSTEM);
    // The holder's hold and its token are untouched: it still cannot nest, and one unlock
    // releases it.
    EXPECT_EQ(MireLockMutex(mutex_, 50), MIRE_E_TIMEOUT);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, HandsOverBetweenThreads) {
    ASSERT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    std::atomic<int> stage{0};
    MireStatus taken = MIRE_E_SYSTEM;
    std::thread other([&] {
        stage = 1;
        taken = MireLockMutex(mutex_, 10000);
        stage = 2;
        MireUnlockMutex(mutex_);
    });
    while (stage.load() == 0)
        std::this_thread::yield();
    ipctest::SleepMs(50);
    EXPECT_EQ(stage.load(), 1);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    other.join();
    EXPECT_EQ(taken, MIRE_OK);
    // Another thread owned it in between: the first thread's next lock is a fresh one.
    EXPECT_EQ(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_EQ(MireLockMutex(mutex_, 0), MIRE_E_TIMEOUT);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
}

// A thread that ends holding the mutex abandons it; the next lock takes it over with 0 and
// the no-nesting rule still holds for the new holder.
TEST_P(MutexTest, TakesOverFromEndedThread) {
    std::thread([&] { ASSERT_EQ(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK); }).join();
    ASSERT_EQ(MireLockMutex(mutex_, 5000), MIRE_OK);
    EXPECT_EQ(MireLockMutex(mutex_, 50), MIRE_E_TIMEOUT);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    EXPECT_EQ(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(mutex_), MIRE_OK);
}

std::string MutexKindName(const testing::TestParamInfo<bool>& param) {
    return param.param ? "Named" : "Unnamed";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MutexTest, testing::Bool(), MutexKindName);

TEST(Mutex, CreateAndOpen) {
    EXPECT_EQ(MireCreateMutex(""), nullptr);
    EXPECT_EQ(MireOpenMutex(nullptr), nullptr);
    EXPECT_EQ(MireOpenMutex(""), nullptr);
    const std::string name = ipctest::ObjectName("open");
    EXPECT_EQ(MireOpenMutex(name.c_str()), nullptr);
    MireObject* created = MireCreateMutexEx(name.c_str(), 0);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->kind, MIRE_OBJECT_MUTEX);
    MireObject* again = MireCreateMutex(name.c_str());
    MireObject* opened = MireOpenMutex(name.c_str());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(opened, nullptr);
    // Three records over one mutex: a hold through one excludes the others.
    ASSERT_EQ(MireLockMutex(created, 0), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(again), MIRE_E_TIMEOUT);
    EXPECT_EQ(LockFromOtherThread(opened), MIRE_E_TIMEOUT);
    EXPECT_EQ(MireUnlockMutex(created), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(opened), MIRE_OK);
    MireCloseMutex(again);
    MireCloseMutex(opened);
    MireCloseMutex(created);
}

// A holder closing its record lets the mutex go: it could never unlock it again.
TEST(Mutex, CloseByHolderReleases) {
    const std::string name = ipctest::ObjectName("close-held");
    MireObject* first = MireCreateMutex(name.c_str());
    MireObject* second = MireOpenMutex(name.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(MireLockMutex(first, 0), MIRE_OK);
    EXPECT_EQ(LockFromOtherThread(second), MIRE_E_TIMEOUT);
    MireCloseMutex(first);
    EXPECT_EQ(LockFromOtherThread(second), MIRE_OK);
    MireCloseMutex(second);
}

// ---- Between processes ----

// Counts under the mutex in shared memory, with a check that no other process is inside.
MIRE_CHILD_ROLE(mutex_count) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    MireObject* block = MireOpenSharedMemory(args.at(1).c_str());
    if (mutex == nullptr || block == nullptr) return 2;
    auto* words = static_cast<volatile uint32_t*>(MireGetSharedMemoryAddress(block));
    int result = 0;
    for (int i = 0; i < ipctest::Number(args.at(2)); ++i) {
        if (MireLockMutex(mutex, 20000) != MIRE_OK) return 3;
        if (words[1] != 0) result = 1;
        words[1] = 1;
        const uint32_t count = words[0];
        std::this_thread::yield();
        words[0] = count + 1;
        words[1] = 0;
        if (MireUnlockMutex(mutex) != MIRE_OK) return 4;
    }
    MireCloseSharedMemory(block);
    MireCloseMutex(mutex);
    return result;
}

TEST(MutexBetweenProcesses, ExcludesAndHandsOver) {
    const std::string mutexName = ipctest::ObjectName("count-mutex");
    const std::string blockName = ipctest::ObjectName("count-block");
    MireObject* mutex = MireCreateMutex(mutexName.c_str());
    MireObject* block = MireCreateSharedMemory(blockName.c_str(), 64);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(block, nullptr);
    constexpr int kChildren = 3;
    constexpr int kRounds = 200;
    std::vector<testsupport::StartedProcess> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(testsupport::StartChild(
            "mutex_count", {mutexName, blockName, std::to_string(kRounds)}));
    }
    for (auto& child : children)
        EXPECT_EQ(testsupport::WaitProcess(child), 0);
    EXPECT_EQ(static_cast<uint32_t*>(MireGetSharedMemoryAddress(block))[0],
              static_cast<uint32_t>(kChildren * kRounds));
    MireCloseSharedMemory(block);
    MireCloseMutex(mutex);
}

// Takes the mutex, says so, and waits to be killed.
MIRE_CHILD_ROLE(mutex_hold) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    MireObject* ready = MireOpenEvent(args.at(1).c_str());
    if (mutex == nullptr || ready == nullptr || MireLockMutex(mutex, 0) != MIRE_OK) return 2;
    MireSetEvent(ready);
    ipctest::SleepMs(60000);
    return 0;
}

MIRE_CHILD_ROLE(mutex_unlock_foreign) {
    MireObject* mutex = MireOpenMutex(args.at(0).c_str());
    if (mutex == nullptr) return 2;
    const MireStatus status = MireUnlockMutex(mutex);
    MireCloseMutex(mutex);
    return status == MIRE_E_SYSTEM ? 0 : 1;
}

TEST(MutexBetweenProcesses, TakesOverFromKilledHolder) {
    const std::string name = ipctest::ObjectName("killed-holder");
    const std::string readyName = ipctest::ObjectName("killed-holder-ready");
    MireObject* mutex = MireCreateMutex(name.c_str());
    MireObject* ready = MireCreateEvent(readyName.c_str(), 1, 0);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(ready, nullptr);
    testsupport::StartedProcess holder = testsupport::StartChild("mutex_hold", {name, readyName});
    ASSERT_TRUE(holder.running);
    ASSERT_EQ(MireWaitEvent(ready, 20000), MIRE_OK);
    EXPECT_EQ(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);
    // A process that does not hold it cannot release it for the holder.
    EXPECT_EQ(testsupport::RunChild("mutex_unlock_foreign", {name}), 0);
    EXPECT_EQ(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);

    testsupport::KillProcess(holder);
    EXPECT_EQ(MireLockMutex(mutex, 5000), MIRE_OK);
    EXPECT_EQ(MireLockMutex(mutex, 20), MIRE_E_TIMEOUT);
    EXPECT_EQ(MireUnlockMutex(mutex), MIRE_OK);
    MireCloseEvent(ready);
    MireCloseMutex(mutex);
}

}  // namespace
