// Threads and critical sections on pthreads.
//
// Stacks: Windows reserves 1 MiB for a thread by default and commits the 131072 bytes asked
// for; linux commits lazily, so a thread gets the reserve as its size, more under the
// sanitizers, whose instrumented frames are larger.
//
// Ending a thread from outside: there is no safe forced kill of a pthread (it would leave
// locks held and memory half-written), so a thread is cancelled with deferred cancellation,
// enabled only around the routine. The routine then ends at its next cancellation point,
// running its cleanup handlers, and the thread's own clean-up runs as a cleanup handler too.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "runtime_platform.h"
#include "sanitizers.h"

#if defined(MIRE_ADDRESS_SANITIZER) || defined(MIRE_THREAD_SANITIZER)
#define MIRE_LARGE_STACKS 1
#endif

namespace mire::platform {
namespace {

#if defined(MIRE_LARGE_STACKS)
constexpr size_t kMinimumStack = size_t{4} << 20;
#else
constexpr size_t kMinimumStack = size_t{1} << 20;
#endif

// What the new thread is to run; freed by the thread as it starts, or by its creator when
// the thread was not made.
struct Trampoline {
    MireSystemThreadRoutine start;
    void* argument;
    bool joinable;
};

void* TrampolineStart(void* block) {
    const Trampoline trampoline = *static_cast<Trampoline*>(block);
    MireFree(block);
    // A joinable thread is cancellable only inside its routine (see RunThreadRoutine); a
    // detached one is the caller's own system thread routine and keeps the default.
    if (trampoline.joinable) pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    trampoline.start(trampoline.argument);  // the exit code has no use here
    return nullptr;
}

bool Spawn(MireSystemThreadRoutine start, void* argument, uint32_t stackBytes, bool joinable,
           pthread_t* thread) {
    auto* trampoline = static_cast<Trampoline*>(MireAlloc(sizeof(Trampoline)));
    if (trampoline == nullptr) return false;
    *trampoline = {start, argument, joinable};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        MireFree(trampoline);
        return false;
    }
    const size_t stack =
        std::max({size_t{stackBytes}, kMinimumStack, static_cast<size_t>(PTHREAD_STACK_MIN)});
    int rc = pthread_attr_setstacksize(&attributes, stack);
    if (rc == 0) {
        rc = pthread_attr_setdetachstate(
            &attributes, joinable ? PTHREAD_CREATE_JOINABLE : PTHREAD_CREATE_DETACHED);
    }
    if (rc == 0) rc = pthread_create(thread, &attributes, TrampolineStart, trampoline);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        MireFree(trampoline);
        return false;
    }
    return true;
}

static_assert(sizeof(pthread_t) <= sizeof(uintptr_t));

pthread_t Thread(const ThreadSlot* slot) {
    return static_cast<pthread_t>(slot->handle);
}

}  // namespace

bool CreateSystemThread(MireSystemThreadRoutine start, void* argument,
                        const MireSecurityAttributes*, uint32_t stackBytes, ThreadSlot* thread) {
    pthread_t created;
    if (!Spawn(start, argument, stackBytes, true, &created)) return false;
    thread->handle = static_cast<uintptr_t>(created);
    thread->reaped = false;
    return true;
}

bool StartDetachedThread(MireSystemThreadRoutine start, void* argument,
                         const MireSecurityAttributes*, uint32_t stackBytes) {
    pthread_t created;
    return Spawn(start, argument, stackBytes, false, &created);
}

bool WaitSystemThread(ThreadSlot* thread, uint32_t timeout) {
    if (thread->reaped) return true;
    int rc;
    if (timeout == 0) {
        rc = pthread_tryjoin_np(Thread(thread), nullptr);
    } else {
        timespec at;
        clock_gettime(CLOCK_MONOTONIC, &at);
        at.tv_sec += timeout / 1000;
        at.tv_nsec += static_cast<long>(timeout % 1000) * 1000000;
        if (at.tv_nsec >= 1000000000) {
            at.tv_sec += 1;
            at.tv_nsec -= 1000000000;
        }
#if defined(MIRE_THREAD_SANITIZER)
        // ThreadSanitizer does not intercept pthread_clockjoin_np, so a join through it would
        // be invisible and the thread's identifier taken as still in use. This build polls
        // with pthread_tryjoin_np, which it does see, every millisecond until the deadline.
        for (;;) {
            rc = pthread_tryjoin_np(Thread(thread), nullptr);
            if (rc != EBUSY) break;
            timespec now;
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec > at.tv_sec || (now.tv_sec == at.tv_sec && now.tv_nsec >= at.tv_nsec))
                break;
            const timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
#else
        rc = pthread_clockjoin_np(Thread(thread), nullptr, CLOCK_MONOTONIC, &at);
#endif
    }
    if (rc == 0) thread->reaped = true;
    return thread->reaped;
}

void ReleaseSystemThread(ThreadSlot* thread) {
    if (!thread->reaped) pthread_detach(Thread(thread));
    thread->reaped = true;
}

bool EndSystemThread(ThreadSlot* thread) {
    if (!thread->reaped) pthread_cancel(Thread(thread));
    ReleaseSystemThread(thread);
    return false;
}

void RunThreadRoutine(MireThreadRoutine routine, void* argument, void (*finish)(void*),
                      void* context) {
    pthread_cleanup_push(finish, context);
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    // A cancellation that came before the routine started ends the thread here.
    pthread_testcancel();
    routine(argument);
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    pthread_cleanup_pop(1);
}

void YieldThread() {
    sched_yield();
}

void ParkThread() {
    for (;;)
        pause();
}

size_t CriticalSectionBytes() {
    return sizeof(pthread_mutex_t);
}

bool InitSection(void* section) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const bool made = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0 &&
                      pthread_mutex_init(static_cast<pthread_mutex_t*>(section), &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

void EnterSection(void* section) {
    pthread_mutex_lock(static_cast<pthread_mutex_t*>(section));
}

void LeaveSection(void* section) {
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(section));
}

void DeleteSection(void* section) {
    pthread_mutex_destroy(static_cast<pthread_mutex_t*>(section));
}

}  // namespace mire::platform
