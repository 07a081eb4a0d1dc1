// Events of both kinds: set, reset, pulse and waits, in one process and between processes.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using ipctest::NowMs;

TEST(Event, ManualResetStaysSignalledUntilReset) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const std::string name = ipctest::ObjectName("manual");
        // The second argument chooses manual reset and the third the starting state. This event
        // starts unsignalled, so the first wait has to time out. A null name gives the unnamed
        // kind.
        MireObject* event = MireCreateEvent(named ? name.c_str() : nullptr, 1, 0);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->kind, MIRE_OBJECT_EVENT);
        // A wait of 0 must only look at the state. The 50 ms bound leaves room for scheduling but
        // catches a wait that blocks.
        const int64_t start = NowMs();
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
        EXPECT_LT(NowMs() - start, 50);
        EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_OK);
        // Had the wait before this one used up the signal, this one would hang instead of failing.
        EXPECT_STATUS(MireWaitEvent(event, MIRE_WAIT_FOREVER), MIRE_OK);
        EXPECT_STATUS(MireResetEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
        // Signalled first, so that the time-out after the pulse shows that the pulse itself clears
        // the state.
        EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
        EXPECT_STATUS(MirePulseEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT) << "a pulse leaves it unsignalled";
        MireCloseEvent(event);
    }
}

TEST(Event, AutomaticResetReleasesOneWait) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const std::string name = ipctest::ObjectName("auto");
        // Automatic and signalled from the start: the first wait takes that signal and the second
        // finds none.
        MireObject* event = MireCreateEvent(named ? name.c_str() : nullptr, 0, 1);
        ASSERT_NE(event, nullptr);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
        const int64_t start = NowMs();
        EXPECT_STATUS(MireWaitEvent(event, 100), MIRE_E_TIMEOUT);
        // 90 and not 100, to allow for a wait that ends slightly early by this clock.
        EXPECT_GE(NowMs() - start, 90);
        // Sets do not add up: two in a row leave one signal, so one wait passes and the next times
        // out.
        EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
        EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
        EXPECT_STATUS(MirePulseEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT) << "a pulse without waiters is lost";
        MireCloseEvent(event);
    }
}

// Threads waiting on an event; counts those released.
class Waiters {
  public:
    Waiters(MireObject* event, int count, uint32_t timeout) {
        for (int i = 0; i < count; ++i) {
            // The threads keep a pointer to this object, so it must stay in place and be joined
            // before it is destroyed; destroying a joinable std::thread ends the program.
            threads_.emplace_back([=, this] {
                ++started_;
                if (MireWaitEvent(event, timeout) == MIRE_OK) ++released_;
            });
        }
        // started_ goes up before the wait call, so this loop shows only that the threads run, not
        // that they wait.
        while (started_.load() < count)
            std::this_thread::yield();
        // Let every thread reach its wait.
        ipctest::SleepMs(200);
    }
    // Returns once each wait was released or timed out, so the constructor's timeout bounds it.
    // The count is final only after the joins.
    int Join() {
        for (auto& t : threads_)
            t.join();
        return released_.load();
    }
    int Released() const { return released_.load(); }

  private:
    std::vector<std::thread> threads_;
    std::atomic<int> started_{0};
    std::atomic<int> released_{0};
};

// Pulses until `released` threads have been released (a pulse before a thread reached its
// wait releases nothing, so one is sent again), for at most ten seconds.
bool PulseUntilReleased(MireObject* event, const Waiters& waiters, int released) {
    // The count is read before each pulse, and the sleep gives a released thread time to raise it.
    // Without that pause, a second pulse could release another waiter of an automatic event. The
    // 100 rounds of 100 ms end well before the 20 s waits of the callers.
    for (int round = 0; round < 100 && waiters.Released() < released; ++round) {
        EXPECT_STATUS(MirePulseEvent(event), MIRE_OK);
        ipctest::SleepMs(100);
    }
    // Read again, as the last round's pulse may have released the threads still missing.
    return waiters.Released() >= released;
}

TEST(Event, PulseReleasesTheCurrentWaiters) {
    MireObject* manual = MireCreateEvent(ipctest::ObjectName("pulse-manual").c_str(), 1, 0);
    ASSERT_NE(manual, nullptr);
    Waiters all(manual, 3, 20000);
    EXPECT_TRUE(PulseUntilReleased(manual, all, 3));
    EXPECT_EQ(all.Join(), 3);
    EXPECT_STATUS(MireWaitEvent(manual, 0), MIRE_E_TIMEOUT);
    MireCloseEvent(manual);

    // An automatic event's pulse releases one of two waiters, never both.
    MireObject* automatic = MireCreateEvent(ipctest::ObjectName("pulse-auto").c_str(), 0, 0);
    ASSERT_NE(automatic, nullptr);
    Waiters two(automatic, 2, 20000);
    EXPECT_TRUE(PulseUntilReleased(automatic, two, 1));
    // Time for a second thread, if the pulse wrongly released it, to show in the count.
    ipctest::SleepMs(200);
    EXPECT_EQ(two.Released(), 1);
    EXPECT_STATUS(MireWaitEvent(automatic, 0), MIRE_E_TIMEOUT);
    // Frees the remaining waiter, which would otherwise hold up the join until its time-out. It
    // uses up this set, so the wait after the join finds nothing.
    EXPECT_STATUS(MireSetEvent(automatic), MIRE_OK);
    EXPECT_EQ(two.Join(), 2);
    EXPECT_STATUS(MireWaitEvent(automatic, 0), MIRE_E_TIMEOUT);
    MireCloseEvent(automatic);
}

// Says it is about to wait, waits, and says when it was released: exit 0 when released, 3 on
// the timeout.
MIRE_CHILD_ROLE(event_wait) {
    MireObject* event = MireOpenEvent(args.at(0).c_str());
    MireObject* ready = MireOpenSemaphore(args.at(1).c_str());
    MireObject* done = MireOpenSemaphore(args.at(2).c_str());
    if (event == nullptr || ready == nullptr || done == nullptr) return 2;
    // Posted before the wait, so the parent may set the event first. That does no harm: a set
    // stays until a wait takes it or a reset clears it, while a pulse could be lost here.
    MirePostSemaphore(ready, 1, nullptr);
    const MireStatus status = MireWaitEvent(event, 20000);
    if (status == MIRE_OK) MirePostSemaphore(done, 1, nullptr);
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
    MireCloseEvent(event);
    return status == MIRE_OK ? 0 : status == MIRE_E_TIMEOUT ? 3 : 1;
}

TEST(EventBetweenProcesses, SetReleasesWaitersOfEitherKind) {
    const std::string readyName = ipctest::ObjectName("ready");
    const std::string doneName = ipctest::ObjectName("done");
    // Created before any child opens them by name, and shared by both rounds. Each round takes the
    // two posts its children make on each semaphore, so the next starts from zero.
    MireObject* ready = MireCreateSemaphore(readyName.c_str(), 0);
    MireObject* done = MireCreateSemaphore(doneName.c_str(), 0);
    ASSERT_NE(ready, nullptr);
    ASSERT_NE(done, nullptr);
    for (const bool manualReset : {true, false}) {
        SCOPED_TRACE(manualReset ? "manual" : "automatic");
        const std::string name = ipctest::ObjectName(manualReset ? "set-manual" : "set-auto");
        MireObject* event = MireCreateEvent(name.c_str(), manualReset, 0);
        ASSERT_NE(event, nullptr);
        std::vector<testsupport::StartedProcess> children;
        for (int i = 0; i < 2; ++i)
            children.push_back(testsupport::StartChild("event_wait", {name, readyName, doneName}));
        for (int i = 0; i < 2; ++i)
            ASSERT_STATUS(MireWaitSemaphore(ready, 20000), MIRE_OK);
        // One set releases both waiters of a manual event (also one that arrives late, as the
        // event stays signalled); an automatic one releases one waiter for each set.
        EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
        EXPECT_STATUS(MireWaitSemaphore(done, 20000), MIRE_OK);
        if (manualReset) {
            EXPECT_STATUS(MireWaitSemaphore(done, 20000), MIRE_OK);
        } else {
            // The second child must still be waiting after one set; 300 ms gives a wrong release
            // time to be reported.
            EXPECT_STATUS(MireWaitSemaphore(done, 300), MIRE_E_TIMEOUT);
            // Sent only after the first child reported its release, since two sets with no wait
            // between them would count as one.
            EXPECT_STATUS(MireSetEvent(event), MIRE_OK);
            EXPECT_STATUS(MireWaitSemaphore(done, 20000), MIRE_OK);
        }
        for (auto& child : children)
            EXPECT_EQ(testsupport::WaitProcess(child), 0);
        // The manual event was never reset. The automatic one had two sets, and the two children
        // used them up.
        EXPECT_STATUS(MireWaitEvent(event, 0), manualReset ? MIRE_OK : MIRE_E_TIMEOUT);
        MireCloseEvent(event);
    }
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
}

TEST(EventBetweenProcesses, SecondCreateKeepsModeAndState) {
    const std::string name = ipctest::ObjectName("keeps");
    MireObject* first = MireCreateEvent(name.c_str(), 1, 1);
    ASSERT_NE(first, nullptr);
    // Asks for the opposite mode and state of the first create; the waits below show that neither
    // is applied.
    MireObject* second = MireCreateEvent(name.c_str(), 0, 0);
    MireObject* opened = MireOpenEvent(name.c_str());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(opened, nullptr);
    // Passes only if the state stayed signalled. Under automatic reset it would also use up the
    // signal, and the next wait would time out.
    EXPECT_STATUS(MireWaitEvent(second, 0), MIRE_OK);
    EXPECT_STATUS(MireWaitEvent(opened, 0), MIRE_OK) << "still signalled: manual reset kept";
    // Reset through one handle and checked through another, which shows that they share one state.
    EXPECT_STATUS(MireResetEvent(opened), MIRE_OK);
    EXPECT_STATUS(MireWaitEvent(first, 0), MIRE_E_TIMEOUT);
    MireCloseEvent(opened);
    MireCloseEvent(second);
    MireCloseEvent(first);
}

}  // namespace
