// A mutex's release and a semaphore's post with waiters present in other processes: they go to
// the waiters, oldest first, in the release itself, so the releasing process's own wait right
// after it finds nothing, a loop of releases and takes lets every waiter have its turn, and a
// post of n with m waiters releases min(n, m) of them and counts the rest.
#include <string>
#include <vector>

#include "handoff_support.h"
#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using handoff::Board;
using handoff::Kind;
using handoff::kLong;
using handoff::Shared;

// One object of a kind and waiter processes on it, with the semaphores and the board on which
// they report.
class WaiterProcesses {
  public:
    explicit WaiterProcesses(Kind kind)
        : kind_(kind),
          name_(ipctest::ObjectName("handoff-object")),
          readyName_(ipctest::ObjectName("handoff-ready")),
          doneName_(ipctest::ObjectName("handoff-done")),
          boardName_(ipctest::ObjectName("handoff-board")),
          object_(handoff::Create(kind, name_)),
          ready_(MireCreateSemaphore(readyName_.c_str(), 0)),
          done_(MireCreateSemaphore(doneName_.c_str(), 0)),
          board_(boardName_, true) {}
    ~WaiterProcesses() {
        for (auto& child : children_)
            testsupport::KillProcess(child);
        MireCloseSemaphore(done_);
        MireCloseSemaphore(ready_);
        handoff::Close(kind_, object_);
    }
    WaiterProcesses(const WaiterProcesses&) = delete;
    WaiterProcesses& operator=(const WaiterProcesses&) = delete;

    bool ok() const {
        return object_ != nullptr && ready_ != nullptr && done_ != nullptr &&
               board_.get() != nullptr;
    }
    MireObject* object() const { return object_; }
    Board* board() const { return board_.get(); }

    // Starts `count` waiters one after the other, each blocked in its wait before the next
    // starts, so that their order of arrival is their index.
    [[nodiscard]] bool Start(int count) {
        for (int i = 0; i < count; ++i) {
            children_.push_back(testsupport::StartChild(
                "handoff_waiter", {handoff::KindName(kind_), name_, readyName_, doneName_,
                                   boardName_, std::to_string(started_++)}));
            if (MireWaitSemaphore(ready_, kLong) != MIRE_OK) return false;
            ipctest::SleepMs(handoff::kSettleMs);
        }
        return true;
    }

    // Waits for the next waiter's report that it took the object.
    bool AwaitTake() {
        if (MireWaitSemaphore(done_, kLong) != MIRE_OK) return false;
        ++reported_;
        return true;
    }

    // Waits for every waiter to report and end; true when each took the object once.
    bool AllDone() {
        bool all = true;
        for (; reported_ < started_; ++reported_)
            all = MireWaitSemaphore(done_, kLong) == MIRE_OK && all;
        for (auto& child : children_)
            all = testsupport::WaitProcess(child) == 0 && all;
        children_.clear();
        return all;
    }

  private:
    Kind kind_;
    std::string name_;
    std::string readyName_;
    std::string doneName_;
    std::string boardName_;
    MireObject* object_;
    MireObject* ready_;
    MireObject* done_;
    handoff::BoardHolder board_;
    std::vector<testsupport::StartedProcess> children_;
    int started_ = 0;
    int reported_ = 0;
};

void ExpectArrivalOrder(Board* board, int waiters) {
    EXPECT_EQ(Shared(board->taken).load(), static_cast<uint32_t>(waiters));
    for (int i = 0; i < waiters; ++i)
        EXPECT_EQ(board->order[i], static_cast<uint32_t>(i)) << "place " << i;
}

constexpr int kRounds = 200;

class Handoff : public testing::TestWithParam<Kind> {};

// Released with one or several waiters present: the oldest is given it at once, the releaser's
// own 0-wait times out, and in a loop of releases and takes each waiter has its turn, oldest
// first. For a mutex, the releaser's next lock queues behind the waiters, and each waiter that
// releases it while the next one waits cannot take it back either.
TEST_P(Handoff, ReleaseGoesToTheWaitersOldestFirst) {
    const Kind kind = GetParam();
    for (const int waiters : {1, 3}) {
        SCOPED_TRACE(std::to_string(waiters) + " waiters");
        WaiterProcesses group(kind);
        ASSERT_TRUE(group.ok());
        Board* board = group.board();
        MireObject* object = group.object();
        if (kind == Kind::kMutex) {
            ASSERT_STATUS(MireLockMutex(object, 0), MIRE_OK);
        }
        ASSERT_TRUE(group.Start(waiters));
        if (kind == Kind::kMutex) {
            ASSERT_STATUS(MireUnlockMutex(object), MIRE_OK);
            EXPECT_STATUS(MireLockMutex(object, 0), MIRE_E_TIMEOUT) << "the release was taken back";
            ASSERT_STATUS(MireLockMutex(object, kLong), MIRE_OK);
            ExpectArrivalOrder(board, waiters);
            for (int i = 0; i < waiters; ++i)
                EXPECT_EQ(board->takenAt[i], 0u) << "waiter " << i;
        }
        for (int round = kind == Kind::kMutex ? 1 : 0; round < kRounds; ++round) {
            Shared(board->round).store(static_cast<uint32_t>(round));
            ASSERT_STATUS(handoff::Give(kind, object), MIRE_OK);
            // A semaphore's post of 1 goes to the waiter present, if any.
            const MireStatus expected =
                kind == Kind::kSemaphore && round < waiters ? MIRE_E_TIMEOUT : MIRE_OK;
            ASSERT_EQ(handoff::Take(kind, object, kind == Kind::kMutex ? kLong : 0), expected)
                << "round " << round;
            // The released waiter reports before the next post, so that the board keeps the
            // order of the grants.
            if (expected == MIRE_E_TIMEOUT) {
                ASSERT_TRUE(group.AwaitTake());
            }
        }
        EXPECT_TRUE(group.AllDone());
        ExpectArrivalOrder(board, waiters);
        if (kind == Kind::kMutex) {
            // Each waiter but the last released it with the next one waiting.
            for (int i = 0; i + 1 < waiters; ++i) {
                EXPECT_EQ(board->afterOwn[i], static_cast<uint32_t>(MIRE_E_TIMEOUT))
                    << "waiter " << i << " took its own release back";
            }
            EXPECT_STATUS(MireUnlockMutex(object), MIRE_OK);
        }
        EXPECT_STATUS(handoff::Take(kind, object, 0),
                      kind == Kind::kMutex ? MIRE_OK : MIRE_E_TIMEOUT);
    }
}

std::string KindParamName(const testing::TestParamInfo<Kind>& param) {
    return param.param == Kind::kMutex ? "Mutex" : "Semaphore";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Handoff, testing::Values(Kind::kMutex, Kind::kSemaphore),
                         KindParamName);

// ---- A semaphore posted by n with m waiters ----

constexpr int kPool = 4;

// One of a pool of waiters that wait on the semaphore again and again, each time when told
// (on its own turn semaphore), until the board says stop. Arguments: the semaphore, the turn,
// ready and done names, the board's name.
MIRE_CHILD_ROLE(pool_waiter) {
    MireObject* semaphore = MireOpenSemaphore(args.at(0).c_str());
    MireObject* turn = MireOpenSemaphore(args.at(1).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(2).c_str());
    MireObject* done = MireOpenSemaphore(args.at(3).c_str());
    handoff::BoardHolder board(args.at(4), false);
    int result = 2;
    if (semaphore != nullptr && turn != nullptr && ready != nullptr && done != nullptr &&
        board.get() != nullptr) {
        for (result = 0; result == 0;) {
            if (MireWaitSemaphore(turn, 60000) != MIRE_OK) {
                result = 3;
            } else if (Shared(board.get()->stop).load() != 0) {
                break;
            } else {
                MirePostSemaphore(ready, 1, nullptr);
                if (MireWaitSemaphore(semaphore, kLong) != MIRE_OK) result = 3;
                MirePostSemaphore(done, 1, nullptr);
            }
        }
    }
    for (MireObject* object : {done, ready, turn, semaphore})
        MireCloseSemaphore(object);
    return result;
}

TEST(SemaphoreHandoff, PostOfNWithMWaitersReleasesMinAndCountsTheRest) {
    const std::string name = ipctest::ObjectName("pool-semaphore");
    const std::string readyName = ipctest::ObjectName("pool-ready");
    const std::string doneName = ipctest::ObjectName("pool-done");
    const std::string boardName = ipctest::ObjectName("pool-board");
    MireObject* semaphore = MireCreateSemaphore(name.c_str(), 0);
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    MireObject* done = MireCreateSemaphore(doneName.c_str(), 0);
    handoff::BoardHolder board(boardName, true);
    ASSERT_NE(semaphore, nullptr);
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(done, nullptr);
    ASSERT_NE(board.get(), nullptr);
    std::vector<std::string> turnNames;
    std::vector<MireObject*> turns;
    std::vector<testsupport::StartedProcess> pool;
    for (int i = 0; i < kPool; ++i) {
        turnNames.push_back(ipctest::ObjectName("pool-turn-" + std::to_string(i)));
        turns.push_back(MireCreateSemaphore(turnNames.back().c_str(), 0));
        ASSERT_NE(turns.back(), nullptr);
        pool.push_back(testsupport::StartChild(
            "pool_waiter", {name, turnNames.back(), readyName, doneName, boardName}));
    }
    auto awaitDone = [&](int count) {
        int seen = 0;
        while (seen < count && MireWaitSemaphore(done, kLong) == MIRE_OK)
            ++seen;
        return seen;
    };
    for (int waiters = 0; waiters <= kPool; ++waiters) {
        for (int posted = 1; posted <= kPool; ++posted) {
            SCOPED_TRACE("post " + std::to_string(posted) + " with " + std::to_string(waiters) +
                         " waiters");
            for (int i = 0; i < waiters; ++i) {
                ASSERT_STATUS(MirePostSemaphore(turns[i], 1, nullptr), MIRE_OK);
                ASSERT_STATUS(MireWaitSemaphore(ready, kLong), MIRE_OK);
            }
            ipctest::SleepMs(handoff::kSettleMs);
            int32_t previous = -1;
            ASSERT_STATUS(MirePostSemaphore(semaphore, posted, &previous), MIRE_OK);
            EXPECT_EQ(previous, 0);
            const int released = std::min(posted, waiters);
            EXPECT_EQ(awaitDone(released), released);
            // What no waiter took is counted, and only that.
            for (int left = posted - released; left > 0; --left)
                EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_OK);
            EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);
            // The waiters still waiting are released, each by a post of its own.
            if (waiters > released) {
                ASSERT_STATUS(MirePostSemaphore(semaphore, waiters - released, nullptr), MIRE_OK);
                EXPECT_EQ(awaitDone(waiters - released), waiters - released);
                EXPECT_STATUS(MireWaitSemaphore(semaphore, 0), MIRE_E_TIMEOUT);
            }
        }
    }
    Shared(board.get()->stop).store(1);
    for (int i = 0; i < kPool; ++i) {
        MirePostSemaphore(turns[i], 1, nullptr);
        EXPECT_EQ(testsupport::WaitProcess(pool[i]), 0);
        MireCloseSemaphore(turns[i]);
    }
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
    MireCloseSemaphore(semaphore);
}

}  // namespace
