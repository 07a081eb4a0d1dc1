// Several processes contending for one named mutex that guards a counter in shared memory,
// while holders are killed now and then in the middle of an update. Every taker looks for a
// half-done update, counts it as the abandonment it is and rolls it back; at the end no
// increment is lost and every kill was seen exactly once.
#include <string>
#include <vector>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

// The shared block's words. A holder marks an update as begun (kInside) with the value before
// it (kBefore) before it touches the counter, and clears the mark when it is complete.
enum Word : uint32_t {
    kCounter,
    kInside,
    kBefore,
    kAbandonments,
    kStop,
    kCommits,  // one word per worker: the increments it completed
};
constexpr int kWorkers = 3;
constexpr int kKills = 6;
constexpr int kMinimumRounds = 50;
constexpr int64_t kWorkerLimitMs = 60000;  // a worker never told to stop gives up
constexpr uint32_t kBlockSize = 64;

using Words = volatile uint32_t*;

// Takes the mutex and repairs what a killed holder left.
bool Take(MireObject* mutex, Words words) {
    if (MireLockMutex(mutex, 30000) != MIRE_OK) return false;
    if (words[kInside] != 0) {
        words[kAbandonments] = words[kAbandonments] + 1;
        words[kCounter] = words[kBefore];
        words[kInside] = 0;
    }
    return true;
}

void BeginUpdate(Words words, uint32_t id) {
    words[kBefore] = words[kCounter];
    words[kInside] = id;
    words[kCounter] = words[kCounter] + 1;
}

struct Shared {
    MireObject* mutex = nullptr;
    MireObject* block = nullptr;
    Words words = nullptr;
    bool Open(const std::string& mutexName, const std::string& blockName) {
        mutex = MireOpenMutex(mutexName.c_str());
        block = MireOpenSharedMemory(blockName.c_str());
        if (mutex == nullptr || block == nullptr) return false;
        words = static_cast<Words>(MireGetSharedMemoryAddress(block));
        return true;
    }
    ~Shared() {
        MireCloseSharedMemory(block);
        MireCloseMutex(mutex);
    }
};

// Increments under the mutex until told to stop (and at least a few times).
MIRE_CHILD_ROLE(mutex_load_worker) {
    Shared shared;
    if (!shared.Open(args.at(0), args.at(1))) return 2;
    const int index = ipctest::Number(args.at(2));
    const int64_t start = ipctest::NowMs();
    for (int round = 0; ipctest::NowMs() - start < kWorkerLimitMs; ++round) {
        if (!Take(shared.mutex, shared.words)) return 3;
        const bool stop = shared.words[kStop] != 0 && round >= kMinimumRounds;
        if (!stop) {
            BeginUpdate(shared.words, static_cast<uint32_t>(index + 1));
            shared.words[kCommits + index] = shared.words[kCommits + index] + 1;
            shared.words[kInside] = 0;
        }
        if (MireUnlockMutex(shared.mutex) != MIRE_OK) return 4;
        if (stop) return 0;
    }
    return 5;
}

// Begins an update, says so and waits to be killed.
MIRE_CHILD_ROLE(mutex_load_victim) {
    Shared shared;
    MireObject* ready = MireOpenEvent(args.at(2).c_str());
    if (!shared.Open(args.at(0), args.at(1)) || ready == nullptr) return 2;
    if (!Take(shared.mutex, shared.words)) return 3;
    BeginUpdate(shared.words, 100);
    MireSetEvent(ready);
    ipctest::SleepMs(60000);
    return 0;
}

TEST(MutexUnderLoad, KilledHoldersLoseNoUpdateAndAreSeenOnce) {
    const std::string mutexName = ipctest::ObjectName("load-mutex");
    const std::string blockName = ipctest::ObjectName("load-block");
    const std::string readyName = ipctest::ObjectName("load-ready");
    MireObject* mutex = MireCreateMutex(mutexName.c_str());
    MireObject* block = MireCreateSharedMemory(blockName.c_str(), kBlockSize);
    MireObject* ready = MireCreateEvent(readyName.c_str(), 0, 0);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(ready, nullptr);
    auto words = static_cast<Words>(MireGetSharedMemoryAddress(block));

    std::vector<testsupport::StartedProcess> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.push_back(testsupport::StartChild("mutex_load_worker",
                                                  {mutexName, blockName, std::to_string(i)}));
        ASSERT_TRUE(workers.back().running);
    }
    for (int kill = 0; kill < kKills; ++kill) {
        ipctest::SleepMs(40);
        testsupport::StartedProcess victim =
            testsupport::StartChild("mutex_load_victim", {mutexName, blockName, readyName});
        ASSERT_TRUE(victim.running);
        EXPECT_STATUS(MireWaitEvent(ready, 30000), MIRE_OK);
        testsupport::KillProcess(victim);
    }
    ASSERT_TRUE(Take(mutex, words));
    words[kStop] = 1;
    ASSERT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
    for (auto& worker : workers)
        EXPECT_EQ(testsupport::WaitProcess(worker), 0);

    // The last kill may have found no worker left to take the mutex after it.
    ASSERT_TRUE(Take(mutex, words));
    uint32_t committed = 0;
    for (int i = 0; i < kWorkers; ++i) {
        EXPECT_GE(words[kCommits + i], static_cast<uint32_t>(kMinimumRounds));
        committed += words[kCommits + i];
    }
    EXPECT_EQ(words[kCounter], committed);
    EXPECT_EQ(words[kAbandonments], static_cast<uint32_t>(kKills));
    EXPECT_EQ(words[kInside], 0u);
    EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
    MireCloseEvent(ready);
    MireCloseSharedMemory(block);
    MireCloseMutex(mutex);
}

}  // namespace
