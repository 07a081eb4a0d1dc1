// What a set, reset or pulse releases when waiters are blocked on an event: each release is
// made at the moment of the signal and belongs to the waiter it reaches, a pulse reaches only
// the waiters present, and a waiter killed in its wait neither takes a release nor leaves one
// behind. The cases run with waiter threads on an unnamed event and with waiter processes on
// a named one.
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

constexpr uint32_t kLong = 20000;
// Time for a waiter that said it is about to wait to be blocked in the wait.
constexpr int kSettleMs = 250;
// Time in which no further release may come once the expected ones have.
constexpr uint32_t kQuietMs = 300;

// Waits on the event, once or until killed, saying on `ready` that it is about to wait and
// on `done` that it was released. The result: 0 when every wait was released, 3 on a
// time-out, 1 on another failure.
int WaitAndReport(MireObject* event, MireObject* ready, MireObject* done, bool repeat) {
    do {
        MirePostSemaphore(ready, 1, nullptr);
        const MireStatus status = MireWaitEvent(event, kLong);
        if (status != MIRE_OK) return status == MIRE_E_TIMEOUT ? 3 : 1;
        MirePostSemaphore(done, 1, nullptr);
    } while (repeat);
    return 0;
}

// Arguments: the event, ready and done names, and "repeat" to wait until killed.
MIRE_CHILD_ROLE(event_waiter) {
    MireObject* event = MireOpenEvent(args.at(0).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    MireObject* done = MireOpenSemaphore(args.at(2).c_str());
    if (event == nullptr || ready == nullptr || done == nullptr) return 2;
    const int result = WaitAndReport(event, ready, done, args.at(3) == "repeat");
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
    MireCloseEvent(event);
    return result;
}

// Waits on the event over and over with short time-outs until it is killed, so that a kill
// finds it at any point of a wait: arriving, sleeping, timing out, leaving.
MIRE_CHILD_ROLE(event_churn) {
    MireObject* event = MireOpenEvent(args.at(0).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    if (event == nullptr || ready == nullptr) return 2;
    MirePostSemaphore(ready, 1, nullptr);
    for (uint32_t i = 0;; ++i) {
        if (MireWaitEvent(event, i % 3) != MIRE_E_TIMEOUT) return 1;
    }
}

// Waiters of one event, threads on an unnamed event or processes on a named one, and the
// semaphores on which they report.
class WaiterGroup {
  public:
    WaiterGroup(bool processes, bool manualReset) : processes_(processes) {
        if (processes_) {
            eventName_ = ipctest::ObjectName("release-event");
            readyName_ = ipctest::ObjectName("release-ready");
            doneName_ = ipctest::ObjectName("release-done");
        }
        event_ = MireCreateEvent(Name(eventName_), manualReset, 0);
        ready_ = MireCreateSemaphore(Name(readyName_), 0);
        done_ = MireCreateSemaphore(Name(doneName_), 0);
    }
    ~WaiterGroup() {
        for (auto& child : children_)
            testsupport::KillProcess(child);
        // After a failed check: threads still waiting are let go.
        for (size_t i = 0; i < threads_.size(); ++i)
            MireSetEvent(event_);
        for (auto& thread : threads_)
            thread.join();
        MireCloseSemaphore(done_);
        MireCloseSemaphore(ready_);
        MireCloseEvent(event_);
    }
    WaiterGroup(const WaiterGroup&) = delete;
    WaiterGroup& operator=(const WaiterGroup&) = delete;

    bool ok() const { return event_ != nullptr && ready_ != nullptr && done_ != nullptr; }
    MireObject* event() const { return event_; }
    const std::string& eventName() const { return eventName_; }
    const std::string& readyName() const { return readyName_; }
    MireObject* ready() const { return ready_; }

    // Starts `count` waiters (repeating ones wait again after each release, until killed)
    // and returns once all of them are blocked in their waits; false when one did not start.
    [[nodiscard]] bool Start(int count, bool repeat = false) {
        for (int i = 0; i < count; ++i) {
            if (processes_) {
                children_.push_back(testsupport::StartChild(
                    "event_waiter",
                    {eventName_, readyName_, doneName_, repeat ? "repeat" : "once"}));
            } else {
                threads_.emplace_back([this, repeat] {
                    if (WaitAndReport(event_, ready_, done_, repeat) != 0) ++failures_;
                });
            }
        }
        started_ += count;
        return AwaitReady(count);
    }

    // Waits until `count` more waiters said they are about to wait, then lets them block.
    [[nodiscard]] bool AwaitReady(int count) {
        for (int i = 0; i < count; ++i) {
            if (MireWaitSemaphore(ready_, kLong) != MIRE_OK) {
                ADD_FAILURE() << "a waiter did not start";
                return false;
            }
        }
        ipctest::SleepMs(kSettleMs);
        return true;
    }

    // Waits for `expected` releases, then for a while for any further one; all are counted.
    int Released(int expected) {
        int count = 0;
        while (count < expected && MireWaitSemaphore(done_, kLong) == MIRE_OK)
            ++count;
        while (MireWaitSemaphore(done_, kQuietMs) == MIRE_OK)
            ++count;
        released_ += count;
        return count;
    }

    // Waits for one release and counts it.
    bool TakeRelease() {
        if (MireWaitSemaphore(done_, kLong) != MIRE_OK) return false;
        ++released_;
        return true;
    }

    // Kills the waiter process started last, blocked in its wait: it will never be released.
    void KillLast() {
        testsupport::KillProcess(children_.back());
        children_.pop_back();
        --started_;
    }

    // Releases the one-time waiters still waiting and checks that each ended released.
    void ReleaseRestAndJoin() {
        while (released_ < started_) {
            ASSERT_STATUS(MireSetEvent(event_), MIRE_OK);
            ASSERT_STATUS(MireWaitSemaphore(done_, kLong), MIRE_OK) << "a set released nobody";
            ++released_;
        }
        for (auto& child : children_)
            EXPECT_EQ(testsupport::WaitProcess(child), 0);
        children_.clear();
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
        EXPECT_EQ(failures_.load(), 0) << "a waiter thread was not released";
    }

  private:
    static const char* Name(const std::string& name) {
        return name.empty() ? nullptr : name.c_str();
    }

    bool processes_;
    std::string eventName_;
    std::string readyName_;
    std::string doneName_;
    MireObject* event_ = nullptr;
    MireObject* ready_ = nullptr;
    MireObject* done_ = nullptr;
    std::vector<testsupport::StartedProcess> children_;
    std::vector<std::thread> threads_;
    std::atomic<int> failures_{0};
    int started_ = 0;
    int released_ = 0;
};

// One case: waiters blocked on a fresh unsignalled event, then steps by the caller, one right
// after the other: S set, R reset, P pulse, a start one more waiter (and let it block), w own
// wait with 0 times out, g own wait with 0 succeeds. Then exactly `released` waiters must have
// been released.
struct Case {
    const char* what;
    bool manualReset;
    int waiters;
    const char* steps;
    int released;
};

const Case kCases[] = {
    {"back-to-back sets release one waiter each", false, 3, "SSSw", 3},
    {"a reset cannot take back the release of a set", false, 1, "SRw", 1},
    {"the setter's own wait does not take the release", false, 1, "Sw", 1},
    {"a pulse releases the waiter, a set after it stays signalled", false, 1, "PSgw", 1},
    {"a set past the waiters present stays signalled", false, 2, "SSSgw", 2},
    {"an automatic pulse releases one waiter", false, 2, "Pw", 1},
    {"an automatic pulse leaves out a waiter arriving after it", false, 1, "Paw", 1},
    {"a manual set releases every waiter despite a reset at once", true, 2, "SRw", 2},
    {"a manual pulse releases the waiters present and leaves it unsignalled", true, 3, "Pw", 3},
    {"a manual pulse leaves out a waiter arriving after it", true, 1, "Paw", 1},
    {"a manual set stays signalled for a waiter arriving after it", true, 1, "Sag", 2},
};

class EventRelease : public testing::TestWithParam<bool> {};

TEST_P(EventRelease, EachCaseReleasesAsWindowsDoes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        WaiterGroup group(GetParam(), c.manualReset);
        ASSERT_TRUE(group.ok());
        ASSERT_TRUE(group.Start(c.waiters));
        for (const char* step = c.steps; *step != '\0'; ++step) {
            switch (*step) {
                case 'S':
                    ASSERT_STATUS(MireSetEvent(group.event()), MIRE_OK);
                    break;
                case 'R':
                    ASSERT_STATUS(MireResetEvent(group.event()), MIRE_OK);
                    break;
                case 'P':
                    ASSERT_STATUS(MirePulseEvent(group.event()), MIRE_OK);
                    break;
                case 'a':
                    ASSERT_TRUE(group.Start(1));
                    break;
                case 'w':
                    EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_E_TIMEOUT)
                        << "step " << step;
                    break;
                case 'g':
                    EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_OK) << "step " << step;
                    break;
            }
        }
        EXPECT_EQ(group.Released(c.released), c.released);
        group.ReleaseRestAndJoin();
    }
}

std::string WaiterKindName(const testing::TestParamInfo<bool>& param) {
    return param.param ? "Processes" : "Threads";
}

INSTANTIATE_TEST_SUITE_P(Waiters, EventRelease, testing::Bool(), WaiterKindName);

// Many waiters at once: a manual set releases all of them, and automatic sets one after the
// other release one each, each to a waiter still waiting, until none is left.
TEST(EventReleaseInOneProcess, ManyWaitersAreAllReleased) {
    constexpr int kWaiters = 150;
    for (const bool manualReset : {true, false}) {
        SCOPED_TRACE(manualReset ? "manual" : "automatic");
        WaiterGroup group(false, manualReset);
        ASSERT_TRUE(group.ok());
        ASSERT_TRUE(group.Start(kWaiters));
        if (manualReset) {
            ASSERT_STATUS(MireSetEvent(group.event()), MIRE_OK);
            EXPECT_EQ(group.Released(kWaiters), kWaiters);
        } else {
            int released = 0;
            for (int i = 0; i < kWaiters; ++i) {
                ASSERT_STATUS(MireSetEvent(group.event()), MIRE_OK);
                if (group.TakeRelease()) ++released;
            }
            EXPECT_EQ(released, kWaiters);
            EXPECT_EQ(group.Released(0), 0);
            EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_E_TIMEOUT);
        }
        group.ReleaseRestAndJoin();
    }
}

// A waiter killed while it waits: a set then leaves the event signalled, a pulse finds no
// waiter, and a later pulse with two living waiters releases one of them.
TEST(EventReleaseBetweenProcesses, KilledWaiterNeitherTakesNorLeavesARelease) {
    WaiterGroup group(true, false);
    ASSERT_TRUE(group.ok());
    ASSERT_TRUE(group.Start(1));
    group.KillLast();
    EXPECT_STATUS(MireSetEvent(group.event()), MIRE_OK);
    EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_OK) << "the set went to the killed waiter";

    ASSERT_TRUE(group.Start(1));
    group.KillLast();
    EXPECT_STATUS(MirePulseEvent(group.event()), MIRE_OK);
    ASSERT_TRUE(group.Start(2));
    EXPECT_STATUS(MirePulseEvent(group.event()), MIRE_OK);
    EXPECT_EQ(group.Released(1), 1);
    EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_E_TIMEOUT);
    group.ReleaseRestAndJoin();
}

// Bursts of sets and pulses, each right after the other, against three waiters in three
// processes that wait again after each release: every set and every pulse releases one.
TEST(EventReleaseBetweenProcesses, RapidSetsAndPulsesEachReleaseOne) {
    WaiterGroup group(true, false);
    ASSERT_TRUE(group.ok());
    constexpr int kWaiters = 3;
    ASSERT_TRUE(group.Start(kWaiters, true));
    const char* const bursts[] = {"SSS", "PPP", "SPS", "PSP", "SS", "PP", "S", "P"};
    for (const char* burst : bursts) {
        SCOPED_TRACE(burst);
        int signals = 0;
        for (const char* step = burst; *step != '\0'; ++step, ++signals) {
            ASSERT_STATUS(
                *step == 'S' ? MireSetEvent(group.event()) : MirePulseEvent(group.event()),
                MIRE_OK);
        }
        EXPECT_EQ(group.Released(signals), signals);
        EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_E_TIMEOUT);
        // Each released waiter waits again.
        ASSERT_TRUE(group.AwaitReady(signals));
    }
}

// A waiter killed at a random point of its waits while two others wait: every set of the
// bursts that follow still reaches a living waiter.
TEST(EventReleaseBetweenProcesses, WaiterKilledAtRandomPointsLeavesEverySetToTheLiving) {
    WaiterGroup group(true, false);
    ASSERT_TRUE(group.ok());
    ASSERT_TRUE(group.Start(2, true));
    const auto seed =
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 6; ++round) {
        testsupport::StartedProcess victim =
            testsupport::StartChild("event_churn", {group.eventName(), group.readyName()});
        ASSERT_STATUS(MireWaitSemaphore(group.ready(), kLong), MIRE_OK);
        ipctest::SleepMs(static_cast<int>(random() % 40));
        testsupport::KillProcess(victim);
        ASSERT_STATUS(MireSetEvent(group.event()), MIRE_OK);
        ASSERT_STATUS(MireSetEvent(group.event()), MIRE_OK);
        EXPECT_EQ(group.Released(2), 2) << "round " << round;
        EXPECT_STATUS(MireWaitEvent(group.event(), 0), MIRE_E_TIMEOUT) << "round " << round;
        ASSERT_TRUE(group.AwaitReady(2));
    }
}

}  // namespace
