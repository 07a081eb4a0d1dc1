// An uncontended lock and unlock pair of the layer's mutexes against the pthread primitive of
// the same reach: a process-private pthread mutex for the unnamed mutex (which is a futex
// word of the layer's own), a robust process-shared pthread mutex in shared memory for the
// named one (which is built on such a mutex).
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_ipc.h"

namespace {

void LockPair(benchmark::State& state, MireObject* mutex) {
    if (mutex == nullptr) {
        state.SkipWithError("mutex not created");
        return;
    }
    for (auto _ : state) {
        MireLockMutex(mutex, MIRE_WAIT_FOREVER);
        MireUnlockMutex(mutex);
    }
    MireCloseMutex(mutex);
}

void OursUnnamed(benchmark::State& state) {
    LockPair(state, MireCreateMutex(nullptr));
}

void OursNamed(benchmark::State& state) {
    const std::string name = "mire-bench-" + std::to_string(getpid());
    LockPair(state, MireCreateMutex(name.c_str()));
}

void PeerPrivate(benchmark::State& state) {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state) {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
    }
    pthread_mutex_destroy(&mutex);
}

void PeerRobustShared(benchmark::State& state) {
    void* memory = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    auto* mutex = static_cast<pthread_mutex_t*>(memory);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    for (auto _ : state) {
        pthread_mutex_lock(mutex);
        pthread_mutex_unlock(mutex);
    }
    pthread_mutex_destroy(mutex);
    munmap(memory, 4096);
}

BENCHMARK(OursUnnamed)->Name("ours/unnamed_lock_unlock");
BENCHMARK(PeerPrivate)->Name("peer/pthread_private_lock_unlock");
BENCHMARK(OursNamed)->Name("ours/named_lock_unlock");
BENCHMARK(PeerRobustShared)->Name("peer/pthread_robust_shared_lock_unlock");

MIRE_BENCH_RATIO("ours/unnamed_lock_unlock", "peer/pthread_private_lock_unlock",
                 "a process-private pthread mutex");
MIRE_BENCH_RATIO("ours/named_lock_unlock", "peer/pthread_robust_shared_lock_unlock",
                 "a robust, process-shared pthread mutex in shared memory");

}  // namespace
