// Joinable and detached threads, terminate, critical sections and the thread id, on both
// platforms.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "mire_ipc.h"
#include "mire_runtime.h"
#include "test_support.h"
#include "thread_platform.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits up to two seconds for a condition that another thread makes true.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto start = Clock::now();
    while (!condition()) {
        if (MillisecondsSince(start) > 2000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// What a routine is told to do, and what it reports.
struct Work {
    uint32_t delay = 0;  // milliseconds before it finishes
    uint32_t endDelay = 0;
    bool exitEarly = false;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<uint32_t> thread{0};
};

void MIRE_CALLBACK Routine(void* argument) {
    auto* work = static_cast<Work*>(argument);
    work->thread = MireGetThreadId();
    work->started = true;
    if (work->endDelay != 0) threadtest::DelayEndOfThisThread(work->endDelay);
    if (work->delay != 0) threadtest::SystemSleep(work->delay);
    work->finished = true;
    if (work->exitEarly) threadtest::ExitThisThread();
}

TEST(Threads, AbsentArguments) {
    EXPECT_EQ(MireCreateThread(nullptr, nullptr), nullptr);
    EXPECT_STATUS(MireStartThread(nullptr, nullptr), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireJoinThread(nullptr), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireTerminateThread(nullptr), MIRE_E_BAD_PARAMETER);
    MireEnterCriticalSection(nullptr);
    MireLeaveCriticalSection(nullptr);
    MireDeleteCriticalSection(nullptr);
}

// The join returns once the routine is over, whether it is still running, left its thread
// early, or ended long ago; its last wait for the thread's end is bounded.
TEST(Threads, JoinWaitsForTheRoutine) {
    struct Case {
        const char* what;
        uint32_t delay, endDelay;
        bool exitEarly;
        uint32_t joinAfter;       // milliseconds between create and join
        int64_t atLeast, atMost;  // the join's own duration
    };
    const Case cases[] = {
        {"running", 200, 0, false, 0, 150, 1500},
        {"left its thread early", 100, 0, true, 0, 50, 1500},
        {"ended long ago", 0, 0, false, 200, 0, 100},
        {"slow to end after it returned", 0, 600, false, 50, 60, 450},
    };
    for (const Case& c : cases) {
        const int64_t before = mire::heap_testing::LiveBlocks();
        Work work;
        work.delay = c.delay;
        work.endDelay = c.endDelay;
        work.exitEarly = c.exitEarly;
        MireThread* thread = MireCreateThread(Routine, &work);
        ASSERT_NE(thread, nullptr) << c.what;
        if (c.joinAfter != 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.joinAfter));
        const auto start = Clock::now();
        EXPECT_STATUS(MireJoinThread(thread), MIRE_OK) << c.what;
        const int64_t took = MillisecondsSince(start);
        EXPECT_TRUE(work.finished) << c.what;
        EXPECT_GE(took, c.atLeast) << c.what;
        EXPECT_LE(took, c.atMost) << c.what;
        // A thread that outlived the join frees what it shared with the caller as it ends.
        EXPECT_TRUE(Eventually([&] { return mire::heap_testing::LiveBlocks() == before; }))
            << c.what;
    }
}

// A join that comes before the new thread has taken the record's mutex still waits for the
// routine: with one processor the creator joins before the worker has run at all. The routine
// outlasts the join's 100 ms wait for the thread's end.
TEST(Threads, JoinBeforeTheWorkerGotUnderWay) {
    threadtest::OneProcessor pinned;
    for (int i = 0; i < 4; ++i) {
        Work work;
        work.delay = 150;
        MireThread* thread = MireCreateThread(Routine, &work);
        ASSERT_NE(thread, nullptr);
        ASSERT_STATUS(MireJoinThread(thread), MIRE_OK);
        ASSERT_TRUE(work.finished) << "round " << i;
    }
}

TEST(Threads, TerminateStopsARunningRoutine) {
    struct Spin {
        std::atomic<uint32_t> rounds{0};
    } spin;
    auto routine = [](void* argument) MIRE_CALLBACK {
        for (;;) {
            ++static_cast<Spin*>(argument)->rounds;
            threadtest::SystemSleep(1);
        }
    };
    const int64_t before = mire::heap_testing::LiveBlocks();
    MireThread* thread = MireCreateThread(routine, &spin);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(Eventually([&] { return spin.rounds > 3; }));
    EXPECT_STATUS(MireTerminateThread(thread), MIRE_OK);
    // Its resources go once the thread is gone (at once on win32, at its next sleep on linux).
    EXPECT_TRUE(Eventually([&] { return mire::heap_testing::LiveBlocks() == before; }));
    const uint32_t stopped = spin.rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(spin.rounds, stopped);
}

// Terminating a thread whose routine is over, by returning or by leaving its thread early,
// frees everything as a join would.
TEST(Threads, TerminateAfterTheRoutineEnded) {
    for (const bool exitEarly : {false, true}) {
        const int64_t before = mire::heap_testing::LiveBlocks();
        Work work;
        work.exitEarly = exitEarly;
        MireThread* thread = MireCreateThread(Routine, &work);
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(Eventually([&] { return work.finished.load(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_STATUS(MireTerminateThread(thread), MIRE_OK) << exitEarly;
        EXPECT_TRUE(Eventually([&] { return mire::heap_testing::LiveBlocks() == before; }))
            << exitEarly;
    }
}

// Ending threads that have only just been made leaves the process sound: its next thread
// runs. On linux a routine that had not begun never runs; win32 lets a thread get under way
// before it kills it (a kill inside the system's start-up of a thread would leave the loader
// lock held and hang the next thread).
TEST(Threads, TerminateRightAfterCreate) {
    const int64_t before = mire::heap_testing::LiveBlocks();
    Work works[10];
    {
        threadtest::OneProcessor pinned;
        for (Work& work : works) {
            MireThread* thread = MireCreateThread(Routine, &work);
            ASSERT_NE(thread, nullptr);
            EXPECT_STATUS(MireTerminateThread(thread), MIRE_OK);
        }
    }
    EXPECT_TRUE(Eventually([&] { return mire::heap_testing::LiveBlocks() == before; }));
#if !defined(_WIN32)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (const Work& work : works)
        EXPECT_FALSE(work.started);
#endif
    Work next;
    MireThread* thread = MireCreateThread(Routine, &next);
    ASSERT_NE(thread, nullptr);
    EXPECT_STATUS(MireJoinThread(thread), MIRE_OK);
    EXPECT_TRUE(next.finished);
}

// A storm of terminates that land while the routines run, return and leave their threads:
// on win32 a kill on a thread's way out (the system's exit of a thread holds the loader lock
// and the C runtime's per-thread clean-up) would hang the process. Every thread's resources
// go, and the process's next thread runs.
TEST(Threads, TerminateStormAroundTheRoutinesEnd) {
    constexpr int kThreads = 150;
    constexpr int kRounds = 5;
    auto spin = [](void* argument) MIRE_CALLBACK {
        const auto until = *static_cast<const Clock::time_point*>(argument);
        while (Clock::now() < until) {
        }
    };
    const int64_t before = mire::heap_testing::LiveBlocks();
    for (int round = 0; round < kRounds; ++round) {
        std::vector<MireThread*> threads(kThreads);
        std::vector<Clock::time_point> starts(kThreads);
        std::vector<Clock::time_point> ends(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            starts[i] = Clock::now();
            ends[i] = starts[i] + std::chrono::milliseconds(30);
            threads[i] = MireCreateThread(spin, &ends[i]);
            ASSERT_NE(threads[i], nullptr);
        }
        for (int i = 0; i < kThreads; ++i) {
            std::this_thread::sleep_until(starts[i] + std::chrono::milliseconds(15));
            EXPECT_STATUS(MireTerminateThread(threads[i]), MIRE_OK);
        }
        // On linux the routines, which reach no cancellation point, run to their ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(Eventually([&] { return mire::heap_testing::LiveBlocks() == before; }));
    Work next;
    MireThread* thread = MireCreateThread(Routine, &next);
    ASSERT_NE(thread, nullptr);
    EXPECT_STATUS(MireJoinThread(thread), MIRE_OK);
    EXPECT_TRUE(next.finished);
}

TEST(Threads, TerminateOfARoutineWithoutCancellationPointsLetsItFinish) {
#if defined(_WIN32)
    GTEST_SKIP() << "win32 kills the thread wherever it is";
#else
    struct Gate {
        std::atomic<bool> open{false};
        std::atomic<bool> inside{false};
        std::atomic<bool> done{false};
    } gate;
    auto routine = [](void* argument) MIRE_CALLBACK {
        auto* g = static_cast<Gate*>(argument);
        g->inside = true;
        while (!g->open) {
        }
        g->done = true;
    };
    const int64_t before = mire::heap_testing::LiveBlocks();
    MireThread* thread = MireCreateThread(routine, &gate);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(Eventually([&] { return gate.inside.load(); }));
    EXPECT_STATUS(MireTerminateThread(thread), MIRE_OK);
    gate.open = true;
    EXPECT_TRUE(
        Eventually([&] { return gate.done && mire::heap_testing::LiveBlocks() == before; }));
#endif
}

// Windows commits 131072 bytes and reserves more; a routine may use more than the commit.
int DeepStack(int depth) {
    volatile char frame[4096];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    return (depth == 0 ? 0 : DeepStack(depth - 1)) + frame[0] * frame[sizeof frame - 1];
}

TEST(Threads, StackHoldsMoreThanTheCommit) {
    struct Result {
        std::atomic<int> sum{-1};
    } result;
    auto routine = [](void* argument)
                       MIRE_CALLBACK { static_cast<Result*>(argument)->sum = DeepStack(150); };
    MireThread* thread = MireCreateThread(routine, &result);
    ASSERT_NE(thread, nullptr);
    EXPECT_STATUS(MireJoinThread(thread), MIRE_OK);
    EXPECT_EQ(result.sum, 151);
}

TEST(Threads, DetachedThreadRuns) {
    struct Flag {
        std::atomic<uint32_t> thread{0};
    } flag;
    auto routine = [](void* argument) MIRE_CALLBACK -> uint32_t {
        static_cast<Flag*>(argument)->thread = MireGetThreadId();
        return 7;
    };
    EXPECT_STATUS(MireStartThread(routine, &flag), MIRE_OK);
    ASSERT_TRUE(Eventually([&] { return flag.thread != 0; }));
    EXPECT_NE(flag.thread, MireGetThreadId());
}

// Every allocation of a create, start or join can fail, the security attributes' included;
// nothing is left behind, and a thread that was made runs its routine.
TEST(Threads, AllocationFailures) {
    ASSERT_EQ(MireInitialize(), MIRE_TRUE);
    testsupport::ForEachAllocationFailure([](uint32_t) {
        Work work;
        MireThread* thread = MireCreateThread(Routine, &work);
        if (thread == nullptr) {
            EXPECT_TRUE(mire::heap_testing::FailureFired());
            return;
        }
        EXPECT_STATUS(MireJoinThread(thread), MIRE_OK);
        EXPECT_TRUE(work.finished);
    });
    testsupport::ForEachAllocationFailure([](uint32_t) {
        struct Flag {
            std::atomic<bool> ran{false};
        } flag;
        auto routine = [](void* argument) MIRE_CALLBACK -> uint32_t {
            static_cast<Flag*>(argument)->ran = true;
            return 0;
        };
        const MireStatus status = MireStartThread(routine, &flag);
        if (status != MIRE_OK) {
            EXPECT_STATUS(status, MIRE_E_SYSTEM);
            EXPECT_TRUE(mire::heap_testing::FailureFired());
            return;
        }
        EXPECT_TRUE(Eventually([&] { return flag.ran.load(); }));
    });
    MireTerminate();
}

// Thousands of threads come and go without anything growing.
TEST(Threads, RepeatedCreateAndJoinKeepsNothing) {
    const int64_t before = mire::heap_testing::LiveBlocks();
    for (int i = 0; i < 300; ++i) {
        Work work;
        MireThread* thread = MireCreateThread(Routine, &work);
        ASSERT_NE(thread, nullptr);
        ASSERT_STATUS(MireJoinThread(thread), MIRE_OK);
    }
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

TEST(Threads, ThreadIds) {
    const uint32_t self = MireGetThreadId();
    EXPECT_NE(self, 0u);
    EXPECT_EQ(MireGetThreadId(), self);
    Work work;
    MireThread* thread = MireCreateThread(Routine, &work);
    ASSERT_NE(thread, nullptr);
    ASSERT_STATUS(MireJoinThread(thread), MIRE_OK);
    EXPECT_NE(work.thread, 0u);
    EXPECT_NE(work.thread, self);
    MireYield();
}

// A critical section nests within its thread and excludes the others until the last leave.
TEST(CriticalSections, RecursiveAndExclusive) {
    MireCriticalSection* section = MireCreateCriticalSection();
    ASSERT_NE(section, nullptr);
    MireEnterCriticalSection(section);
    MireEnterCriticalSection(section);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        MireEnterCriticalSection(section);
        entered = true;
        MireLeaveCriticalSection(section);
    });
    MireLeaveCriticalSection(section);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered);
    MireLeaveCriticalSection(section);
    other.join();
    EXPECT_TRUE(entered);
    MireDeleteCriticalSection(section);

    testsupport::ForEachAllocationFailure([](uint32_t) {
        MireCriticalSection* s = MireCreateCriticalSection();
        EXPECT_EQ(s == nullptr, mire::heap_testing::FailureFired());
        MireDeleteCriticalSection(s);
    });
}

}  // namespace
