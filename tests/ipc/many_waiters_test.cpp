// However many waiters are present, each set, pulse or post releases every one it is for, and a
// mutex goes round all of them: 1,000 threads on unnamed and on named objects, and 200
// processes on named ones. Each waiter waits on an event that is set and at once reset, on the
// same event pulsed, on a semaphore posted once by the number of waiters, and on a mutex held
// meanwhile.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "handoff_support.h"
#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using handoff::Board;
using handoff::kLong;
using handoff::Shared;

constexpr int kThreadCount = 1000;
constexpr int kProcessCount = 200;
// Time for every waiter that said it is about to wait to be blocked in the wait before an
// event's set or pulse, which only the waiters present take: a thousand threads taking the
// queue's lock one after the other, slower under a sanitizer or Wine on a loaded machine of
// two cores. A post or a mutex keeps its release for a waiter that comes late.
constexpr int kSettleMs = 2000;
constexpr int kStages = 4;

struct Crowd {
    MireObject* event;
    MireObject* semaphore;
    MireObject* mutex;
    MireObject* ready;
    MireObject* done;
    Board* board;
};

// One waiter's turn through the stages: says it is about to wait, waits, says it was
// released. 0 when every wait was released, else the stage that failed.
int WaitThroughStages(const Crowd& crowd) {
    for (int stage = 1; stage <= kStages; ++stage) {
        MirePostSemaphore(crowd.ready, 1, nullptr);
        MireStatus status;
        if (stage <= 2) {
            status = MireWaitEvent(crowd.event, kLong);
        } else if (stage == 3) {
            status = MireWaitSemaphore(crowd.semaphore, kLong);
        } else {
            status = MireLockMutex(crowd.mutex, kLong);
            if (status == MIRE_OK) {
                Shared(crowd.board->taken).fetch_add(1);
                status = MireUnlockMutex(crowd.mutex);
            }
        }
        if (status != MIRE_OK) return stage;
        MirePostSemaphore(crowd.done, 1, nullptr);
    }
    return 0;
}

struct Names {
    std::string event = ipctest::ObjectName("crowd-event");
    std::string semaphore = ipctest::ObjectName("crowd-semaphore");
    std::string mutex = ipctest::ObjectName("crowd-mutex");
    std::string ready = ipctest::ObjectName("crowd-ready");
    std::string done = ipctest::ObjectName("crowd-done");
    std::string board = ipctest::ObjectName("crowd-board");
};

// Arguments: the names of the event, semaphore, mutex, ready, done and board.
MIRE_CHILD_ROLE(crowd_waiter) {
    handoff::BoardHolder board(args.at(5), false);
    Crowd crowd{MireOpenEvent(args.at(0).c_str()),     MireOpenSemaphore(args.at(1).c_str()),
                MireOpenMutex(args.at(2).c_str()),     MireOpenSemaphore(args.at(3).c_str()),
                MireOpenSemaphore(args.at(4).c_str()), board.get()};
    int result = 100;
    if (crowd.event != nullptr && crowd.semaphore != nullptr && crowd.mutex != nullptr &&
        crowd.ready != nullptr && crowd.done != nullptr && crowd.board != nullptr)
        result = WaitThroughStages(crowd);
    MireCloseSemaphore(crowd.done);
    MireCloseSemaphore(crowd.ready);
    MireCloseMutex(crowd.mutex);
    MireCloseSemaphore(crowd.semaphore);
    MireCloseEvent(crowd.event);
    return result;
}

// The crowd's objects, made for a test and closed after it.
class CrowdObjects {
  public:
    CrowdObjects(const Names& names, bool named) : board_(names.board, true) {
        auto name = [named](const std::string& text) { return named ? text.c_str() : nullptr; };
        crowd_ = {MireCreateEvent(name(names.event), 1, 0),
                  MireCreateSemaphore(name(names.semaphore), 0),
                  MireCreateMutex(name(names.mutex)),
                  MireCreateSemaphore(names.ready.c_str(), 0),
                  MireCreateSemaphore(names.done.c_str(), 0),
                  board_.get()};
    }
    ~CrowdObjects() {
        MireCloseSemaphore(crowd_.done);
        MireCloseSemaphore(crowd_.ready);
        MireCloseMutex(crowd_.mutex);
        MireCloseSemaphore(crowd_.semaphore);
        MireCloseEvent(crowd_.event);
    }
    CrowdObjects(const CrowdObjects&) = delete;
    CrowdObjects& operator=(const CrowdObjects&) = delete;

    bool ok() const {
        return crowd_.event != nullptr && crowd_.semaphore != nullptr && crowd_.mutex != nullptr &&
               crowd_.ready != nullptr && crowd_.done != nullptr && crowd_.board != nullptr;
    }
    const Crowd& crowd() const { return crowd_; }

  private:
    handoff::BoardHolder board_;
    Crowd crowd_;
};

// The waiters of a test: threads or processes, each through the stages once. Waiters still
// waiting when it ends (after a failed check) are let through and ended.
class CrowdWaiters {
  public:
    explicit CrowdWaiters(const Crowd& crowd) : crowd_(crowd) {}
    ~CrowdWaiters() {
        for (auto& child : children_)
            testsupport::KillProcess(child);
        if (threads_.empty()) return;
        MireSetEvent(crowd_.event);
        MirePostSemaphore(crowd_.semaphore, kThreadCount, nullptr);
        MireUnlockMutex(crowd_.mutex);
        for (auto& thread : threads_)
            thread.join();
    }
    CrowdWaiters(const CrowdWaiters&) = delete;
    CrowdWaiters& operator=(const CrowdWaiters&) = delete;

    void StartThread() {
        threads_.emplace_back([this] {
            if (WaitThroughStages(crowd_) != 0) ++failures_;
        });
    }
    void StartProcess(const Names& names) {
        children_.push_back(testsupport::StartChild(
            "crowd_waiter",
            {names.event, names.semaphore, names.mutex, names.ready, names.done, names.board}));
    }
    // Waits for every waiter to end; true when each was released at every stage.
    bool Join() {
        bool all = true;
        for (auto& child : children_)
            all = testsupport::WaitProcess(child) == 0 && all;
        children_.clear();
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
        return all && failures_.load() == 0;
    }

  private:
    const Crowd& crowd_;
    std::vector<std::thread> threads_;
    std::vector<testsupport::StartedProcess> children_;
    std::atomic<int> failures_{0};
};

enum class Waiters { kThreadsUnnamed, kThreadsNamed, kProcesses };

class ManyWaiters : public testing::TestWithParam<Waiters> {};

TEST_P(ManyWaiters, EveryWaiterPresentIsReleased) {
    const Waiters kind = GetParam();
    const int count = kind == Waiters::kProcesses ? kProcessCount : kThreadCount;
    const Names names;
    CrowdObjects objects(names, kind != Waiters::kThreadsUnnamed);
    ASSERT_TRUE(objects.ok());
    const Crowd& crowd = objects.crowd();
    // Held until the waiters queue for it in the last stage.
    ASSERT_STATUS(MireLockMutex(crowd.mutex, 0), MIRE_OK);
    CrowdWaiters waiters(crowd);
    for (int i = 0; i < count; ++i) {
        if (kind == Waiters::kProcesses)
            waiters.StartProcess(names);
        else
            waiters.StartThread();
    }
    auto awaitAll = [&](MireObject* semaphore) {
        int seen = 0;
        while (seen < count && MireWaitSemaphore(semaphore, kLong) == MIRE_OK)
            ++seen;
        return seen;
    };
    for (int stage = 1; stage <= kStages; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        // Every waiter of the stage is blocked in its wait before the stage's release.
        ASSERT_EQ(awaitAll(crowd.ready), count);
        if (stage <= 2) ipctest::SleepMs(kSettleMs);
        switch (stage) {
            case 1:
                ASSERT_STATUS(MireSetEvent(crowd.event), MIRE_OK);
                ASSERT_STATUS(MireResetEvent(crowd.event), MIRE_OK);
                break;
            case 2:
                ASSERT_STATUS(MirePulseEvent(crowd.event), MIRE_OK);
                break;
            case 3:
                ASSERT_STATUS(MirePostSemaphore(crowd.semaphore, count, nullptr), MIRE_OK);
                break;
            default:
                ASSERT_STATUS(MireUnlockMutex(crowd.mutex), MIRE_OK);
                break;
        }
        ASSERT_EQ(awaitAll(crowd.done), count);
    }
    EXPECT_TRUE(waiters.Join());
    EXPECT_EQ(Shared(crowd.board->taken).load(), static_cast<uint32_t>(count));
    // Nothing is left over: the event unsignalled, no unit, the mutex free.
    EXPECT_STATUS(MireWaitEvent(crowd.event, 0), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireWaitSemaphore(crowd.semaphore, 0), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireLockMutex(crowd.mutex, 0), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(crowd.mutex), MIRE_OK);
}

std::string WaitersName(const testing::TestParamInfo<Waiters>& param) {
    switch (param.param) {
        case Waiters::kThreadsUnnamed:
            return "ThreadsOnUnnamedObjects";
        case Waiters::kThreadsNamed:
            return "ThreadsOnNamedObjects";
        case Waiters::kProcesses:
            break;
    }
    return "Processes";
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManyWaiters,
                         testing::Values(Waiters::kThreadsUnnamed, Waiters::kThreadsNamed,
                                         Waiters::kProcesses),
                         WaitersName);

}  // namespace
