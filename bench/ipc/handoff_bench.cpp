// Two processes taking and releasing one named mutex, or one named semaphore of count 1, in a
// loop each, against the process-shared pthread objects of the same reach: a robust
// process-shared pthread mutex and a process-shared POSIX semaphore, in shared memory. Ours
// hands each release to the process waiting for it, so the two take turns, and each release
// costs a wake and a switch to the other process; the peers leave a released object free, so
// whichever process comes first takes it, often the releaser again. The time is per take and
// release of this process; "switches" is the share of all takes, of both processes, that
// followed a take by the other one (1 when they take turns). Each pairing runs twice: with the
// object given back at once, where a process that finds it taken mostly finds it free again
// before it has gone to sleep (no waiter is present to hand it to), and held for a microsecond,
// long enough that the other process is asleep in its wait at every release.
#include <pthread.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_ipc.h"

namespace {

// What both processes see: the peer objects, the takes counted under the object taken, and
// the start and stop flags.
struct SharedPage {
    pthread_mutex_t mutex;
    sem_t semaphore;
    uint64_t takes;
    uint64_t switches;
    uint32_t lastTaker;
    std::atomic<uint32_t> started;
    std::atomic<uint32_t> stop;
};

// Counts a take by `taker`, while it holds the object.
void CountTake(SharedPage* page, uint32_t taker) {
    ++page->takes;
    if (page->lastTaker != taker) ++page->switches;
    page->lastTaker = taker;
}

// Keeps the object taken for `nanoseconds`, busy, as work under it would.
void Hold(int64_t nanoseconds) {
    if (nanoseconds == 0) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::nanoseconds(nanoseconds);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// The pair of calls both processes make on one object.
struct Ops {
    virtual ~Ops() = default;
    virtual void Take() = 0;
    virtual void Give() = 0;
};

// Runs the loop in a child process and in the benchmark, and reports the switches.
void TakingTurns(benchmark::State& state, SharedPage* page, Ops* (*openInChild)(SharedPage*),
                 Ops* ours) {
    const int64_t hold = state.range(0);
    page->takes = 0;
    page->switches = 0;
    page->lastTaker = 0;
    page->started = 0;
    page->stop = 0;
    const pid_t child = fork();
    if (child == 0) {
        Ops* ops = openInChild(page);
        page->started = 1;
        while (page->stop.load(std::memory_order_relaxed) == 0) {
            ops->Take();
            CountTake(page, 2);
            Hold(hold);
            ops->Give();
        }
        delete ops;
        _exit(0);
    }
    while (page->started.load() == 0)
        sched_yield();
    for (auto _ : state) {
        ours->Take();
        CountTake(page, 1);
        Hold(hold);
        ours->Give();
    }
    // Read, and the child stopped, while this process holds the object.
    ours->Take();
    const double share = static_cast<double>(page->switches) / static_cast<double>(page->takes);
    page->stop = 1;
    ours->Give();
    waitpid(child, nullptr, 0);
    state.counters["switches"] = share;
}

std::string ObjectName(const char* what) {
    return std::string("mire-bench-") + what + "-" + std::to_string(getpid());
}

struct MutexOps : Ops {
    MireObject* mutex;
    explicit MutexOps(MireObject* m) : mutex(m) {}
    ~MutexOps() override { MireCloseMutex(mutex); }
    void Take() override { MireLockMutex(mutex, MIRE_WAIT_FOREVER); }
    void Give() override { MireUnlockMutex(mutex); }
};

struct SemaphoreOps : Ops {
    MireObject* semaphore;
    explicit SemaphoreOps(MireObject* s) : semaphore(s) {}
    ~SemaphoreOps() override { MireCloseSemaphore(semaphore); }
    void Take() override { MireWaitSemaphore(semaphore, MIRE_WAIT_FOREVER); }
    void Give() override { MirePostSemaphore(semaphore, 1, nullptr); }
};

struct PthreadMutexOps : Ops {
    SharedPage* page;
    explicit PthreadMutexOps(SharedPage* p) : page(p) {}
    void Take() override { pthread_mutex_lock(&page->mutex); }
    void Give() override { pthread_mutex_unlock(&page->mutex); }
};

struct PosixSemaphoreOps : Ops {
    SharedPage* page;
    explicit PosixSemaphoreOps(SharedPage* p) : page(p) {}
    void Take() override { sem_wait(&page->semaphore); }
    void Give() override { sem_post(&page->semaphore); }
};

// The page, with its peer objects set up, for the whole run.
SharedPage* Page() {
    static SharedPage* page = [] {
        void* memory = mmap(nullptr, sizeof(SharedPage), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        auto* shared = new (memory) SharedPage;
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
        pthread_mutex_init(&shared->mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
        sem_init(&shared->semaphore, 1, 1);
        return shared;
    }();
    return page;
}

const std::string& MutexName() {
    static const std::string name = ObjectName("turns-mutex");
    return name;
}

const std::string& SemaphoreName() {
    static const std::string name = ObjectName("turns-semaphore");
    return name;
}

void OursMutex(benchmark::State& state) {
    MutexOps ours(MireCreateMutex(MutexName().c_str()));
    if (ours.mutex == nullptr) {
        state.SkipWithError("mutex not created");
        return;
    }
    TakingTurns(
        state, Page(),
        [](SharedPage*) -> Ops* { return new MutexOps(MireOpenMutex(MutexName().c_str())); },
        &ours);
}

void OursSemaphore(benchmark::State& state) {
    SemaphoreOps ours(MireCreateSemaphore(SemaphoreName().c_str(), 1));
    if (ours.semaphore == nullptr) {
        state.SkipWithError("semaphore not created");
        return;
    }
    TakingTurns(
        state, Page(),
        [](SharedPage*) -> Ops* {
            return new SemaphoreOps(MireOpenSemaphore(SemaphoreName().c_str()));
        },
        &ours);
}

void PeerMutex(benchmark::State& state) {
    PthreadMutexOps peer(Page());
    TakingTurns(
        state, Page(), [](SharedPage* page) -> Ops* { return new PthreadMutexOps(page); }, &peer);
}

void PeerSemaphore(benchmark::State& state) {
    PosixSemaphoreOps peer(Page());
    TakingTurns(
        state, Page(), [](SharedPage* page) -> Ops* { return new PosixSemaphoreOps(page); }, &peer);
}

// Held for 0 and for 1000 nanoseconds each time.
#define MIRE_HOLDS ->ArgName("held_ns")->Arg(0)->Arg(1000)->UseRealTime()

BENCHMARK(OursMutex)->Name("ours/named_mutex_two_processes") MIRE_HOLDS;
BENCHMARK(PeerMutex)->Name("peer/pthread_robust_shared_two_processes") MIRE_HOLDS;
BENCHMARK(OursSemaphore)->Name("ours/named_semaphore_two_processes") MIRE_HOLDS;
BENCHMARK(PeerSemaphore)->Name("peer/posix_semaphore_shared_two_processes") MIRE_HOLDS;

MIRE_BENCH_RATIO("ours/named_mutex_two_processes/held_ns:0/real_time",
                 "peer/pthread_robust_shared_two_processes/held_ns:0/real_time",
                 "a robust, process-shared pthread mutex, which hands nothing over");
MIRE_BENCH_RATIO("ours/named_mutex_two_processes/held_ns:1000/real_time",
                 "peer/pthread_robust_shared_two_processes/held_ns:1000/real_time",
                 "a robust, process-shared pthread mutex, which hands nothing over");
MIRE_BENCH_RATIO("ours/named_semaphore_two_processes/held_ns:0/real_time",
                 "peer/posix_semaphore_shared_two_processes/held_ns:0/real_time",
                 "a process-shared POSIX semaphore, which hands nothing over");
MIRE_BENCH_RATIO("ours/named_semaphore_two_processes/held_ns:1000/real_time",
                 "peer/posix_semaphore_shared_two_processes/held_ns:1000/real_time",
                 "a process-shared POSIX semaphore, which hands nothing over");

}  // namespace
