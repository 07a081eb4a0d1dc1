// Hand-offs that a kill or a time-out interrupts. A waiter killed after its grant, before it
// woke, took the grant with it: a mutex is then abandoned for the next taker, a semaphore's
// unit gone (what Windows does). Processes killed at random points of taking, releasing and
// handing over a mutex leave it excluding and moving on. Waits that time out while posts and
// releases come never take one: what was posted is taken or still counted, exactly.
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "handoff_support.h"
#include "ipc_platform.h"
#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using handoff::Board;
using handoff::Kind;
using handoff::kLong;
using handoff::Shared;
using mire::platform::WaitResult;

// Random numbers seeded from the clock; a failure in the scope of one shows its seed.
class TracedRandom {
  public:
    TracedRandom()
        : seed_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count())),
          trace_(__FILE__, __LINE__, "seed " + std::to_string(seed_)),
          engine_(seed_) {}
    uint32_t operator()() { return engine_(); }

  private:
    uint32_t seed_;
    testing::ScopedTrace trace_;
    std::mt19937 engine_;
};

void SpinMicroseconds(uint32_t microseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The system mutex behind a named mutex, through the seam, where a take says whether the
// mutex was abandoned.
class SystemMutex {
  public:
    explicit SystemMutex(const std::string& name)
        : record_(MireBuildObjectName(name.c_str(), wide_, sizeof wide_, sizeof(MireObject),
                                      MIRE_OBJECT_MUTEX)) {
        opened_ =
            record_ != nullptr && mire::platform::OpenSystemMutex(record_->name, wide_, &slot_);
    }
    ~SystemMutex() {
        if (opened_) mire::platform::CloseSystemMutex(&slot_, false);
        MireFree(record_);
    }
    SystemMutex(const SystemMutex&) = delete;
    SystemMutex& operator=(const SystemMutex&) = delete;

    bool ok() const { return opened_; }
    WaitResult Take(uint32_t timeout) {
        return mire::platform::WaitSystemMutex(&slot_, timeout, mire::platform::CurrentThreadId());
    }
    bool Release() {
        return mire::platform::ReleaseSystemMutex(&slot_, mire::platform::CurrentThreadId());
    }

  private:
    MireWChar wide_[256];
    MireObject* record_;
    mire::platform::MutexSlot slot_{};
    bool opened_ = false;
};

// Takes the object, says so, keeps it and waits to be killed. Arguments: kind, object, ready
// and done names.
MIRE_CHILD_ROLE(killed_taker) {
    const Kind kind = args.at(0) == "mutex" ? Kind::kMutex : Kind::kSemaphore;
    MireObject* object = handoff::Open(kind, args.at(1));
    MireObject* ready = MireOpenSemaphore(args.at(2).c_str());
    MireObject* done = MireOpenSemaphore(args.at(3).c_str());
    if (object == nullptr || ready == nullptr || done == nullptr) return 2;
    MirePostSemaphore(ready, 1, nullptr);
    if (handoff::Take(kind, object, kLong) != MIRE_OK) return 3;
    MirePostSemaphore(done, 1, nullptr);
    ipctest::SleepMs(60000);
    return 0;
}

class KilledAfterGrant : public testing::TestWithParam<Kind> {};

// The grant is made at the release, with the waiter present; the kill follows at once or a
// little later, before or after the waiter woke.
TEST_P(KilledAfterGrant, GrantGoesWithTheWaiter) {
    const Kind kind = GetParam();
    const std::string name = ipctest::ObjectName("granted-object");
    const std::string readyName = ipctest::ObjectName("granted-ready");
    const std::string doneName = ipctest::ObjectName("granted-done");
    MireObject* object = handoff::Create(kind, name);
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    MireObject* done = MireCreateSemaphore(doneName.c_str(), 0);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(done, nullptr);
    SystemMutex mutex(name);
    if (kind == Kind::kMutex) {
        ASSERT_TRUE(mutex.ok());
        ASSERT_EQ(mutex.Take(0), WaitResult::kAcquired);
    }
    TracedRandom random;
    // Ten rounds, and more while the kill never came before the waiter could say it took the
    // grant: on a loaded machine (under Wine above all) the waiter can win that race many
    // times in a row.
    constexpr int kRounds = 10;
    constexpr int kMostRounds = 40;
    int unreported = 0;
    for (int round = 0; round < kRounds || (unreported == 0 && round < kMostRounds); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testsupport::StartedProcess waiter = testsupport::StartChild(
            "killed_taker", {handoff::KindName(kind), name, readyName, doneName});
        ASSERT_STATUS(MireWaitSemaphore(ready, kLong), MIRE_OK);
        ipctest::SleepMs(handoff::kSettleMs);
        const uint32_t delay = round % 2 == 0 ? 0 : random() % 1000;
        if (kind == Kind::kMutex) {
            ASSERT_TRUE(mutex.Release());
        } else {
            ASSERT_STATUS(MirePostSemaphore(object, 1, nullptr), MIRE_OK);
        }
        SpinMicroseconds(delay);
        testsupport::KillProcess(waiter);
        if (MireWaitSemaphore(done, 0) != MIRE_OK) ++unreported;
        if (kind == Kind::kMutex) {
            // The waiter owned it from the release on, woken or not.
            EXPECT_EQ(mutex.Take(kLong), WaitResult::kAbandoned) << "delay " << delay;
        } else {
            EXPECT_STATUS(MireWaitSemaphore(object, 0), MIRE_E_TIMEOUT)
                << "the unit outlived its waiter, delay " << delay;
        }
    }
    EXPECT_GT(unreported, 0) << "the waiter said it took the grant before every kill";
    if (kind == Kind::kMutex) {
        EXPECT_TRUE(mutex.Release());
    }
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
    handoff::Close(kind, object);
}

std::string KindParamName(const testing::TestParamInfo<Kind>& param) {
    return param.param == Kind::kMutex ? "Mutex" : "Semaphore";
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledAfterGrant, testing::Values(Kind::kMutex, Kind::kSemaphore),
                         KindParamName);

// ---- Kills and time-outs at random points ----

// Opens the object of a role's arguments (kind, object, ready, board names) and the rest.
struct RoleObjects {
    Kind kind;
    MireObject* object;
    MireObject* ready;
    handoff::BoardHolder board;
    explicit RoleObjects(const std::vector<std::string>& args)
        : kind(args.at(0) == "mutex" ? Kind::kMutex : Kind::kSemaphore),
          object(handoff::Open(kind, args.at(1))),
          ready(MireOpenSemaphore(args.at(2).c_str())),
          board(args.at(3), false) {}
    ~RoleObjects() {
        MireCloseSemaphore(ready);
        handoff::Close(kind, object);
    }
    bool ok() const { return object != nullptr && ready != nullptr && board.get() != nullptr; }
};

// Takes and releases the mutex without pause, with waits of 0, 1 ms and no limit, until killed.
MIRE_CHILD_ROLE(mutex_churner) {
    RoleObjects shared(args);
    if (!shared.ok()) return 2;
    MirePostSemaphore(shared.ready, 1, nullptr);
    const uint32_t timeouts[] = {0, 1, MIRE_WAIT_FOREVER};
    for (uint32_t i = 0;; ++i) {
        if (MireLockMutex(shared.object, timeouts[i % 3]) == MIRE_OK)
            MireUnlockMutex(shared.object);
    }
}

// Counts under the mutex, or takes units of the semaphore, with short time-outs, until the
// board says stop; each take is counted on the board under the worker's index (the fifth
// argument). The result: 0, or 1 when two were inside the mutex at once.
MIRE_CHILD_ROLE(racing_worker) {
    RoleObjects shared(args);
    const int index = ipctest::Number(args.at(4));
    if (!shared.ok()) return 2;
    Board* board = shared.board.get();
    MirePostSemaphore(shared.ready, 1, nullptr);
    int overlapped = 0;
    for (uint32_t i = 0; Shared(board->stop).load() == 0; ++i) {
        if (handoff::Take(shared.kind, shared.object, i % 4) != MIRE_OK) continue;
        if (shared.kind == Kind::kMutex) {
            if (Shared(board->inside).fetch_add(1) != 0) overlapped = 1;
            board->counter = board->counter + 1;
            Shared(board->inside).fetch_sub(1);
        }
        Shared(board->commits[index]).fetch_add(1);
        if (shared.kind == Kind::kMutex) MireUnlockMutex(shared.object);
    }
    return overlapped;
}

// An object of a kind with worker processes on it and a board.
class Workers {
  public:
    explicit Workers(Kind kind)
        : kind_(kind),
          name_(ipctest::ObjectName("racing-object")),
          readyName_(ipctest::ObjectName("racing-ready")),
          boardName_(ipctest::ObjectName("racing-board")),
          object_(handoff::Create(kind, name_)),
          ready_(MireCreateSemaphore(readyName_.c_str(), 0)),
          board_(boardName_, true) {}
    ~Workers() {
        for (auto& child : children_)
            testsupport::KillProcess(child);
        MireCloseSemaphore(ready_);
        handoff::Close(kind_, object_);
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    bool ok() const { return object_ != nullptr && ready_ != nullptr && board_.get() != nullptr; }
    MireObject* object() const { return object_; }
    Board* board() const { return board_.get(); }

    // Starts a process in the role and waits until it says it runs.
    [[nodiscard]] testsupport::StartedProcess Start(const char* role, int index) {
        testsupport::StartedProcess child = testsupport::StartChild(
            role, {handoff::KindName(kind_), name_, readyName_, boardName_, std::to_string(index)});
        if (MireWaitSemaphore(ready_, kLong) != MIRE_OK) testsupport::KillProcess(child);
        return child;
    }
    [[nodiscard]] bool StartWorkers(int count) {
        for (int i = 0; i < count; ++i) {
            children_.push_back(Start("racing_worker", i));
            if (!children_.back().running) return false;
        }
        return true;
    }
    // Tells the workers to stop and waits for them; true when none saw two inside at once.
    bool StopWorkers() {
        Shared(board()->stop).store(1);
        bool clean = true;
        for (auto& child : children_)
            clean = testsupport::WaitProcess(child) == 0 && clean;
        children_.clear();
        return clean;
    }
    uint32_t Commits(int count) const {
        uint32_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += Shared(board()->commits[i]).load();
        return sum;
    }

  private:
    Kind kind_;
    std::string name_;
    std::string readyName_;
    std::string boardName_;
    MireObject* object_;
    MireObject* ready_;
    handoff::BoardHolder board_;
    std::vector<testsupport::StartedProcess> children_;
};

constexpr int kWorkers = 2;

// A process that takes and releases the mutex without pause is killed, again and again, at
// random points: holding it, queued, armed, granted, releasing or handing it on. The workers
// counting under it never overlap, always get it again, and lose no count.
TEST(HandoffUnderKills, KilledChurnersLeaveTheMutexExcludingAndMoving) {
    Workers workers(Kind::kMutex);
    ASSERT_TRUE(workers.ok());
    ASSERT_TRUE(workers.StartWorkers(kWorkers));
    TracedRandom random;
    for (int kill = 0; kill < 8; ++kill) {
        testsupport::StartedProcess churner = workers.Start("mutex_churner", 0);
        ASSERT_TRUE(churner.running);
        ipctest::SleepMs(static_cast<int>(random() % 30));
        testsupport::KillProcess(churner);
    }
    const uint32_t before = workers.Commits(kWorkers);
    ipctest::SleepMs(100);
    EXPECT_GT(workers.Commits(kWorkers), before) << "the workers no longer get the mutex";
    EXPECT_TRUE(workers.StopWorkers()) << "two were inside at once, or a worker failed";
    EXPECT_EQ(workers.board()->counter, workers.Commits(kWorkers));
    EXPECT_STATUS(MireLockMutex(workers.object(), kLong), MIRE_OK);
    EXPECT_STATUS(MireUnlockMutex(workers.object()), MIRE_OK);
}

// Workers wait with time-outs of 0 to 3 ms while units are posted one at a time, or while
// this process takes and releases the mutex itself: a wait that times out takes nothing, so
// every unit posted is taken exactly once or still counted, and the count under the mutex is
// the takes made.
TEST(HandoffUnderTimeouts, TimedOutWaitsTakeNothing) {
    for (const Kind kind : {Kind::kSemaphore, Kind::kMutex}) {
        SCOPED_TRACE(handoff::KindName(kind));
        Workers workers(kind);
        ASSERT_TRUE(workers.ok());
        ASSERT_TRUE(workers.StartWorkers(kWorkers));
        TracedRandom random;
        constexpr uint32_t kGiven = 400;
        uint32_t own = 0;
        for (uint32_t i = 0; i < kGiven; ++i) {
            if (kind == Kind::kSemaphore) {
                ASSERT_STATUS(MirePostSemaphore(workers.object(), 1, nullptr), MIRE_OK);
            } else if (MireLockMutex(workers.object(), i % 3) == MIRE_OK) {
                ++own;
                workers.board()->counter = workers.board()->counter + 1;
                SpinMicroseconds(random() % 100);
                ASSERT_STATUS(MireUnlockMutex(workers.object()), MIRE_OK);
            }
            SpinMicroseconds(random() % 1000);
        }
        EXPECT_TRUE(workers.StopWorkers());
        if (kind == Kind::kSemaphore) {
            uint32_t left = 0;
            while (MireWaitSemaphore(workers.object(), 0) == MIRE_OK)
                ++left;
            EXPECT_EQ(workers.Commits(kWorkers) + left, kGiven);
        } else {
            EXPECT_EQ(workers.board()->counter, workers.Commits(kWorkers) + own);
        }
    }
}

}  // namespace
