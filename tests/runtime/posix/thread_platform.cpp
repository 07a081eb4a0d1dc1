#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <time.h>

#include "thread_platform.h"

namespace threadtest {
namespace {

pthread_key_t delayKey;
pthread_once_t delayOnce = PTHREAD_ONCE_INIT;

// The slot's pointer value is the number itself, never an address to follow.
void SleepAtEnd(void* milliseconds) {
    SystemSleep(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(milliseconds)));
}

// Run through delayOnce, so that threads asking for a delay at the same time share one key.
void MakeDelayKey() {
    pthread_key_create(&delayKey, SleepAtEnd);
}

}  // namespace

void ExitThisThread() {
    pthread_exit(nullptr);
}

void DelayEndOfThisThread(uint32_t milliseconds) {
    pthread_once(&delayOnce, MakeDelayKey);
    // A destructor runs only for a non-null value, so 0 means no delay.
    pthread_setspecific(delayKey, reinterpret_cast<void*>(uintptr_t{milliseconds}));
}

static_assert(sizeof(cpu_set_t) <= 128);

OneProcessor::OneProcessor() {
    auto* saved = reinterpret_cast<cpu_set_t*>(saved_);
    sched_getaffinity(0, sizeof(cpu_set_t), saved);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    sched_setaffinity(0, sizeof one, &one);
    // Where the system allows it (root), the creator also runs first-in first-out: a thread it
    // makes inherits the policy and, at the same priority, waits until the creator blocks
    // instead of preempting it when the processor is busy.
    const sched_param realtime{1};
    fifo_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime) == 0;
}

OneProcessor::~OneProcessor() {
    if (fifo_) {
        const sched_param normal{0};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    }
    sched_setaffinity(0, sizeof(cpu_set_t), reinterpret_cast<cpu_set_t*>(saved_));
}

void SystemSleep(uint32_t milliseconds) {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000};
    // An interrupted nanosleep writes the remainder back to left, so the loop finishes the sleep:
    // 1500 ms starts as 1 s and 500000000 ns.
    while (nanosleep(&left, &left) != 0) {
    }
}

}  // namespace threadtest
