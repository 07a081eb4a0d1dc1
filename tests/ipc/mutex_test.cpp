// Mutexes within one process and between processes: the no-nesting rule, hand-over,
// abandonment by a thread and by a killed process, unlocks by threads that do not hold it.
#include <atomic>
#ifdef __linux__
#include <sys/single_threaded.h>
#endif
#include <string>
#include <thread>
#include <vector>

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
        EXPECT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
        EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    }
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, SecondLockByHolderTimesOutAndLeavesItHeldOnce) {
    ASSERT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    const int64_t start = NowMs();
    EXPECT_STATUS(MireLockMutex(mutex_, 100), MIRE_E_TIMEOUT);
    const int64_t waited = NowMs() - start;
    EXPECT_GE(waited, 90);
    EXPECT_LT(waited, 2000);
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_E_TIMEOUT);
    // Without a limit the nested lock could never succeed: it is refused at once.
    const int64_t before = NowMs();
    EXPECT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_E_INVALID_STATE);
    EXPECT_LT(NowMs() - before, 1000);

    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    // Held once: one unlock frees it for others, a second has nothing to release.
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_E_SYSTEM);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, UnlockByThreadThatDoesNotHoldIt) {
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_E_SYSTEM);
    ASSERT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    MireStatus foreign = MIRE_OK;
    std::thread([&] { foreign = MireUnlockMutex(mutex_); }).join();
    EXPECT_STATUS(foreign, MIRE_E_SYSTEM);
    // The holder's hold and its token are untouched: it still cannot nest, and one unlock
    // releases it.
    EXPECT_STATUS(MireLockMutex(mutex_, 50), MIRE_E_TIMEOUT);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
}

TEST_P(MutexTest, HandsOverBetweenThreads) {
    ASSERT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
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
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    other.join();
    EXPECT_STATUS(taken, MIRE_OK);
    // Another thread owned it in between: the first thread's next lock is a fresh one.
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
}

// A thread that ends holding the mutex abandons it; the next lock takes it over with 0 and
// the no-nesting rule still holds for the new holder.
TEST_P(MutexTest, TakesOverFromEndedThread) {
    std::thread([&] { ASSERT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK); }).join();
    ASSERT_STATUS(MireLockMutex(mutex_, 5000), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex_, 50), MIRE_E_TIMEOUT);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
}

// A thread that ends holding the mutex while another waits on it without limit: the waiter
// is woken and takes it over, with the no-nesting rule in force for it.
TEST_P(MutexTest, WaiterTakesOverFromThreadEndingWhileItWaits) {
    std::atomic<bool> held{false};
    std::atomic<bool> waiting{false};
    MireStatus taken = MIRE_E_SYSTEM;
    MireStatus nested = MIRE_E_SYSTEM;
    MireStatus released = MIRE_E_SYSTEM;
    std::thread holder([&] {
        if (MireLockMutex(mutex_, 0) != MIRE_OK) return;
        held = true;
        while (!waiting.load())
            std::this_thread::yield();
        // Long enough for the waiter to be asleep on the mutex before this thread ends.
        ipctest::SleepMs(100);
    });
    while (!held.load())
        std::this_thread::yield();
    std::thread waiter([&] {
        waiting = true;
        taken = MireLockMutex(mutex_, MIRE_WAIT_FOREVER);
        if (taken != MIRE_OK) return;
        nested = MireLockMutex(mutex_, 30);
        released = MireUnlockMutex(mutex_);
    });
    holder.join();
    waiter.join();
    EXPECT_STATUS(taken, MIRE_OK);
    EXPECT_STATUS(nested, MIRE_E_TIMEOUT);
    EXPECT_STATUS(released, MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
}

// Held by another thread: a lock with a limit gives up after it, one with 0 at once, and
// neither leaves anything behind once the holder lets go.
TEST_P(MutexTest, TimesOutWhileAnotherThreadHolds) {
    std::atomic<int> stage{0};
    std::thread holder([&] {
        if (MireLockMutex(mutex_, 0) != MIRE_OK) return;
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
        MireUnlockMutex(mutex_);
        stage = 3;
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    struct Case {
        uint32_t timeout;
        int64_t atLeast;
    };
    for (const Case& c : {Case{0, 0}, Case{100, 90}, Case{1, 0}, Case{250, 240}}) {
        const int64_t start = NowMs();
        EXPECT_STATUS(MireLockMutex(mutex_, c.timeout), MIRE_E_TIMEOUT) << c.timeout;
        const int64_t waited = NowMs() - start;
        EXPECT_GE(waited, c.atLeast) << c.timeout;
        EXPECT_LT(waited, c.atLeast + 2000) << c.timeout;
    }
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_E_SYSTEM);
    stage = 2;
    holder.join();
    ASSERT_EQ(stage.load(), 3);
    EXPECT_STATUS(MireLockMutex(mutex_, 0), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
}

// Several threads waiting at once, some of them giving up on the way: every release hands the
// mutex on, so each thread that waits without limit gets it in the end.
TEST_P(MutexTest, ReleasesWakeWaitersThatRemain) {
    ASSERT_STATUS(MireLockMutex(mutex_, MIRE_WAIT_FOREVER), MIRE_OK);
    constexpr int kPatient = 4;
    constexpr int kImpatient = 3;
    std::atomic<int> started{0};
    MireStatus patient[kPatient];
    MireStatus impatient[kImpatient];
    std::vector<std::thread> threads;
    for (int i = 0; i < kPatient; ++i) {
        threads.emplace_back([&, i] {
            ++started;
            patient[i] = MireLockMutex(mutex_, MIRE_WAIT_FOREVER);
            if (patient[i] == MIRE_OK) MireUnlockMutex(mutex_);
        });
    }
    for (int i = 0; i < kImpatient; ++i) {
        threads.emplace_back([&, i] {
            ++started;
            impatient[i] = MireLockMutex(mutex_, 50 + 20 * i);
            if (impatient[i] == MIRE_OK) MireUnlockMutex(mutex_);
        });
    }
    while (started.load() != kPatient + kImpatient)
        std::this_thread::yield();
    // The impatient ones give up while it is still held.
    ipctest::SleepMs(300);
    EXPECT_STATUS(MireUnlockMutex(mutex_), MIRE_OK);
    for (auto& thread : threads)
        thread.join();
    for (MireStatus status : patient)
        EXPECT_STATUS(status, MIRE_OK);
    for (MireStatus status : impatient)
        EXPECT_STATUS(status, MIRE_E_TIMEOUT);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
}

// Threads that take turns on the mutex without pause, most of them waiting most of the time:
// never two inside at once, and no update lost.
TEST_P(MutexTest, ExcludesBetweenContendingThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 8000;
    std::atomic<int> ready{0};
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> failed{false};
    int64_t total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            while (ready.load() != kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i) {
                // One thread in four also uses limited waits, which end in a hand-over too.
                const uint32_t timeout = t == 0 ? 20000 : MIRE_WAIT_FOREVER;
                if (MireLockMutex(mutex_, timeout) != MIRE_OK) {
                    failed = true;
                    return;
                }
                if (inside.fetch_add(1) != 0) overlapped = true;
                const int64_t seen = total;
                if (i % 64 == 0) std::this_thread::yield();
                total = seen + 1;
                inside.fetch_sub(1);
                if (MireUnlockMutex(mutex_) != MIRE_OK) failed = true;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(failed.load());
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(total, static_cast<int64_t>(kThreads) * kRounds);
    EXPECT_STATUS(LockFromOtherThread(mutex_), MIRE_OK);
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
    ASSERT_STATUS(MireLockMutex(created, 0), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(again), MIRE_E_TIMEOUT);
    EXPECT_STATUS(LockFromOtherThread(opened), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(created), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(opened), MIRE_OK);
    MireCloseMutex(again);
    MireCloseMutex(opened);
    MireCloseMutex(created);
}

// Unnamed mutexes that one thread still holds when it ends are all given up, whatever the
// order they were taken and released in; the ones it released are untouched.
TEST(Mutex, ThreadEndingWithSeveralHeldGivesUpEach) {
    constexpr int kMutexes = 5;
    MireObject* mutexes[kMutexes];
    for (auto& mutex : mutexes) {
        mutex = MireCreateMutex(nullptr);
        ASSERT_NE(mutex, nullptr);
    }
    bool ok = true;
    std::thread([&] {
        for (auto* mutex : mutexes)
            ok = ok && MireLockMutex(mutex, 0) == MIRE_OK;
        // Released out of order: the first, the middle and then the last taken.
        ok = ok && MireUnlockMutex(mutexes[0]) == MIRE_OK;
        ok = ok && MireUnlockMutex(mutexes[2]) == MIRE_OK;
        ok = ok && MireUnlockMutex(mutexes[4]) == MIRE_OK;
        ok = ok && MireLockMutex(mutexes[2], 0) == MIRE_OK;
    }).join();
    ASSERT_TRUE(ok);
    // Still held by the ended thread: 1, 2 and 3.
    for (auto* mutex : mutexes) {
        EXPECT_STATUS(MireLockMutex(mutex, 5000), MIRE_OK);
        EXPECT_STATUS(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);
        EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
        EXPECT_STATUS(LockFromOtherThread(mutex), MIRE_OK);
    }
    for (auto* mutex : mutexes)
        MireCloseMutex(mutex);
}

// One thread holding a named mutex through one record takes it again through another: the
// system lets its holder do that, and each take needs its own release.
TEST(Mutex, HolderTakesAgainThroughAnotherRecord) {
    const std::string name = ipctest::ObjectName("two-records");
    MireObject* first = MireCreateMutex(name.c_str());
    MireObject* second = MireOpenMutex(name.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_STATUS(MireLockMutex(first, 0), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(second, 0), MIRE_OK);
    // The no-nesting rule is per record.
    EXPECT_STATUS(MireLockMutex(second, 20), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireLockMutex(first, 20), MIRE_E_TIMEOUT);
    // Another thread can neither release the takes nor lock until both are released.
    EXPECT_STATUS(LockFromOtherThread(first), MIRE_E_TIMEOUT);
    MireStatus foreign = MIRE_OK;
    std::thread([&] { foreign = MireUnlockMutex(second); }).join();
    EXPECT_STATUS(foreign, MIRE_E_SYSTEM);
    EXPECT_STATUS(MireUnlockMutex(second), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(first), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(first), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(second), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(first), MIRE_E_SYSTEM);
    MireCloseMutex(second);
    MireCloseMutex(first);
}

// A holder closing its record lets the mutex go: it could never unlock it again.
TEST(Mutex, CloseByHolderReleases) {
    const std::string name = ipctest::ObjectName("close-held");
    MireObject* first = MireCreateMutex(name.c_str());
    MireObject* second = MireOpenMutex(name.c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_STATUS(MireLockMutex(first, 0), MIRE_OK);
    EXPECT_STATUS(LockFromOtherThread(second), MIRE_E_TIMEOUT);
    MireCloseMutex(first);
    EXPECT_STATUS(LockFromOtherThread(second), MIRE_OK);
    MireCloseMutex(second);
}

// ---- A process that has never started a thread ----

// An unnamed mutex in a process of one thread keeps every rule, and stays held across the
// start of a second thread, from which on other threads contend for it. The child's code
// (its exit status the number of the first rule broken) runs before any thread exists.
MIRE_CHILD_ROLE(mutex_single_thread) {
    (void)args;
#ifdef __linux__
    if (!__libc_single_threaded) return 1;  // the case would not be the one meant
#endif
    MireObject* mutex = MireCreateMutex(nullptr);
    if (mutex == nullptr) return 2;
    if (MireLockMutex(mutex, MIRE_WAIT_FOREVER) != MIRE_OK) return 3;
    if (MireLockMutex(mutex, 0) != MIRE_E_TIMEOUT) return 4;
    if (MireLockMutex(mutex, MIRE_WAIT_FOREVER) != MIRE_E_INVALID_STATE) return 5;
    if (MireUnlockMutex(mutex) != MIRE_OK) return 6;
    if (MireUnlockMutex(mutex) != MIRE_E_SYSTEM) return 7;
    if (MireLockMutex(mutex, 0) != MIRE_OK) return 8;
    // Held by this thread as the second one starts.
    if (LockFromOtherThread(mutex) != MIRE_E_TIMEOUT) return 9;
    if (MireUnlockMutex(mutex) != MIRE_OK) return 10;
    if (LockFromOtherThread(mutex, false) != MIRE_OK) return 11;
    // The other thread ended holding it: given up to the next taker.
    if (MireLockMutex(mutex, 0) != MIRE_OK) return 12;
    if (MireUnlockMutex(mutex) != MIRE_OK) return 13;
    MireCloseMutex(mutex);
    return 0;
}

TEST(Mutex, KeepsItsRulesInAProcessOfOneThread) {
    EXPECT_EQ(testsupport::RunChild("mutex_single_thread"), 0);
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
    ASSERT_STATUS(MireWaitEvent(ready, 20000), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);
    // A process that does not hold it cannot release it for the holder.
    EXPECT_EQ(testsupport::RunChild("mutex_unlock_foreign", {name}), 0);
    EXPECT_STATUS(MireLockMutex(mutex, 0), MIRE_E_TIMEOUT);

    testsupport::KillProcess(holder);
    EXPECT_STATUS(MireLockMutex(mutex, 5000), MIRE_OK);
    EXPECT_STATUS(MireLockMutex(mutex, 20), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
    MireCloseEvent(ready);
    MireCloseMutex(mutex);
}

}  // namespace
