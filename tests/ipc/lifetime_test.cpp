// Lifetime of named objects: a name lives while any record over it is open in any process,
// also one of a process that was killed, and processes that create, open and close one name
// at once always meet on one object.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

struct Kind {
    const char* what;
    MireObject* (*create)(const char* name);
    MireObject* (*open)(const char* name);
    void (*close)(MireObject* record);
};

const Kind kKinds[] = {
    {"mutex", [](const char* n) { return MireCreateMutex(n); }, MireOpenMutex, MireCloseMutex},
    {"semaphore", [](const char* n) { return MireCreateSemaphore(n, 0); }, MireOpenSemaphore,
     MireCloseSemaphore},
    {"shared memory", [](const char* n) { return MireCreateSharedMemory(n, 32); },
     MireOpenSharedMemory, MireCloseSharedMemory},
    {"event", [](const char* n) { return MireCreateEvent(n, 1, 0); }, MireOpenEvent,
     MireCloseEvent},
};

TEST(Lifetime, NameGoesWithTheLastRecord) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.what);
        const std::string name = ipctest::ObjectName("last-record");
        MireObject* first = kind.create(name.c_str());
        ASSERT_NE(first, nullptr);
        MireObject* second = kind.open(name.c_str());
        ASSERT_NE(second, nullptr);
        kind.close(first);
        MireObject* third = kind.open(name.c_str());
        EXPECT_NE(third, nullptr) << "still open through the second record";
        kind.close(third);
        kind.close(second);
        EXPECT_EQ(kind.open(name.c_str()), nullptr);
    }
}

// Creates one object of each kind under the name, says so, and waits to be killed.
MIRE_CHILD_ROLE(lifetime_hold) {
    for (const Kind& kind : kKinds) {
        if (kind.create(args.at(0).c_str()) == nullptr) return 2;
    }
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    if (ready == nullptr) return 2;
    MirePostSemaphore(ready, 1, nullptr);
    ipctest::SleepMs(60000);
    return 0;
}

TEST(Lifetime, NameGoesWithAKilledLastHolder) {
    const std::string name = ipctest::ObjectName("killed");
    const std::string readyName = ipctest::ObjectName("killed-ready");
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    ASSERT_NE(ready, nullptr);
    testsupport::StartedProcess holder =
        testsupport::StartChild("lifetime_hold", {name, readyName});
    ASSERT_TRUE(holder.running);
    ASSERT_STATUS(MireWaitSemaphore(ready, 20000), MIRE_OK);
    for (const Kind& kind : kKinds) {
        MireObject* opened = kind.open(name.c_str());
        EXPECT_NE(opened, nullptr) << kind.what << " held by the child";
        kind.close(opened);
    }
    testsupport::KillProcess(holder);
    for (const Kind& kind : kKinds)
        EXPECT_EQ(kind.open(name.c_str()), nullptr) << kind.what;
    // Creating afresh gives a new object, in its initial state.
    MireObject* event = MireCreateEvent(name.c_str(), 1, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
    MireCloseEvent(event);
    MireCloseSemaphore(ready);
}

// Creates, locks and closes the same mutex over and over; under it, checks in the parent's
// block that nobody else is inside and counts.
MIRE_CHILD_ROLE(lifetime_churn) {
    MireObject* block = MireOpenSharedMemory(args.at(1).c_str());
    if (block == nullptr) return 2;
    auto* words = static_cast<volatile uint32_t*>(MireGetSharedMemoryAddress(block));
    int result = 0;
    for (int i = 0; i < ipctest::Number(args.at(2)); ++i) {
        MireObject* mutex = (i % 3 == 2) ? MireOpenMutex(args.at(0).c_str()) : nullptr;
        if (mutex == nullptr) mutex = MireCreateMutex(args.at(0).c_str());
        if (mutex == nullptr || MireLockMutex(mutex, 20000) != MIRE_OK) return 3;
        if (words[1] != 0) result = 1;
        words[1] = 1;
        const uint32_t count = words[0];
        words[0] = count + 1;
        words[1] = 0;
        MireUnlockMutex(mutex);
        MireCloseMutex(mutex);
    }
    MireCloseSharedMemory(block);
    return result;
}

TEST(Lifetime, ProcessesCreatingAndClosingAtOnceMeetOnOneObject) {
    const std::string mutexName = ipctest::ObjectName("churn");
    const std::string blockName = ipctest::ObjectName("churn-block");
    MireObject* block = MireCreateSharedMemory(blockName.c_str(), 64);
    ASSERT_NE(block, nullptr);
    constexpr int kChildren = 4;
    constexpr int kRounds = 150;
    std::vector<testsupport::StartedProcess> children;
    for (int i = 0; i < kChildren; ++i) {
        children.push_back(testsupport::StartChild(
            "lifetime_churn", {mutexName, blockName, std::to_string(kRounds)}));
    }
    for (auto& child : children)
        EXPECT_EQ(testsupport::WaitProcess(child), 0);
    EXPECT_EQ(static_cast<uint32_t*>(MireGetSharedMemoryAddress(block))[0],
              static_cast<uint32_t>(kChildren * kRounds));
    MireCloseSharedMemory(block);
    EXPECT_TRUE(ipctest::NothingLeft(mutexName));
}

// Waits without limit on the event and the semaphore from two threads until it is killed.
MIRE_CHILD_ROLE(lifetime_wait_forever) {
    MireObject* event = MireOpenEvent(args.at(0).c_str());
    MireObject* semaphore = MireOpenSemaphore(args.at(0).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    if (event == nullptr || semaphore == nullptr || ready == nullptr) return 2;
    std::thread([semaphore] { MireWaitSemaphore(semaphore, MIRE_WAIT_FOREVER); }).detach();
    MirePostSemaphore(ready, 1, nullptr);
    MireWaitEvent(event, MIRE_WAIT_FOREVER);
    return 1;
}

// A waiter killed inside its wait leaves the objects working for everyone else.
TEST(Lifetime, WaiterKilledInsideAWaitLeavesNothingStuck) {
    const std::string name = ipctest::ObjectName("killed-waiter");
    const std::string readyName = ipctest::ObjectName("killed-waiter-ready");
    MireObject* event = MireCreateEvent(name.c_str(), 0, 0);
    MireObject* semaphore = MireCreateSemaphore(name.c_str(), 0);
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    ASSERT_NE(event, nullptr);
    ASSERT_NE(semaphore, nullptr);
    ASSERT_NE(ready, nullptr);
    testsupport::StartedProcess waiter =
        testsupport::StartChild("lifetime_wait_forever", {name, readyName});
    ASSERT_STATUS(MireWaitSemaphore(ready, 20000), MIRE_OK);
    ipctest::SleepMs(200);
    testsupport::KillProcess(waiter);

    EXPECT_STATUS(MirePostSemaphore(semaphore, 2, nullptr), MIRE_OK);
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK);
    EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK);
    EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
    EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_OK);
    // A pulse still reaches a living waiter (pulsed again if it was not waiting yet).
    std::atomic<bool> released{false};
    std::thread living([&] { released = MireWaitEvent(event, 20000) == MIRE_OK; });
    for (int round = 0; round < 100 && !released; ++round) {
        EXPECT_STATUS(MirePulseEvent(event), MIRE_OK);
        ipctest::SleepMs(100);
    }
    living.join();
    EXPECT_TRUE(released);
    MireCloseSemaphore(ready);
    MireCloseSemaphore(semaphore);
    MireCloseEvent(event);
}

}  // namespace
