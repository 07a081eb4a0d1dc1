// The uncontended paths of mutexes on linux, inline in the callers of the seam: a lock that
// finds the mutex free and the release of a lock nobody waits for never leave the caller.
// Everything else (waiting, a holder's further takes, the end of a thread) and the design of
// both kinds are in mutex.cpp.
#ifndef MIRE_IPC_POSIX_MUTEX_PATHS_H
#define MIRE_IPC_POSIX_MUTEX_PATHS_H

#include <pthread.h>
#include <stdint.h>
#include <sys/single_threaded.h>

#include <atomic>

#include "mire_ipc.h"

namespace mire::platform {

namespace sync {

// An unnamed mutex's futex word: the holder's thread id with these two flags.
constexpr uint32_t kSleepers = 0x80000000u;
constexpr uint32_t kHolderEnded = 0x40000000u;
constexpr uint32_t kHolderMask = 0x3FFFFFFFu;  // thread ids stay below 2^22

struct PrivateMutex {
    uint32_t word;  // holder's id | kSleepers | kHolderEnded, 0 when free
    uint32_t depth;
    PrivateMutex* next;  // the holding thread's list
    PrivateMutex* previous;
};

struct NamedMutex {
    pthread_mutex_t mutex;
    uint64_t nestedHolder;  // the holder's key while it has more than one take, else 0
    uint32_t extraTakes;    // the holder's takes beyond the first
};

// The calling thread's held unnamed mutexes, most recent first, and whether its end is
// watched (the mutexes it still holds are then given up when it ends).
extern __attribute__((tls_model("initial-exec"))) constinit thread_local PrivateMutex* heldMutexes;
extern __attribute__((tls_model("initial-exec"))) constinit thread_local bool endWatched;
// The calling thread's takes of named mutexes beyond the first, over all of them: while it is
// 0, a release by this thread has no count to give back and goes straight to the mutex.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t namedExtraTakes;

bool WatchThreadEnd();
WaitResult AcquireContended(uint32_t* word, uint32_t seen, uint32_t timeout, uint32_t self);
WaitResult TakeAgain(uint32_t* depth);
void WakeOneSleeper(uint32_t* word);
WaitResult LockNamedWithin(NamedMutex* state, uint32_t timeout);
WaitResult NamedLockRefused(NamedMutex* state, int rc);
bool ReleaseNamedTake(NamedMutex* state);

inline std::atomic_ref<uint32_t> Word(PrivateMutex* state) {
    return std::atomic_ref<uint32_t>(state->word);
}

// While the process has one thread, no other can touch the word (and starting one orders
// memory), so the word is read and written without a locked instruction, as the C library's
// own mutexes do; otherwise a compare-and-swap takes it and an exchange gives it back.
inline bool TakeFree(PrivateMutex* state, uint32_t* seen, uint32_t self) {
    if (__libc_single_threaded) {
        *seen = Word(state).load(std::memory_order_relaxed);
        if (*seen != 0) return false;
        Word(state).store(self, std::memory_order_relaxed);
        return true;
    }
    return Word(state).compare_exchange_strong(*seen, self, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

// Frees the word; returns what it held.
inline uint32_t GiveBack(PrivateMutex* state) {
    if (__libc_single_threaded) {
        const uint32_t held = Word(state).load(std::memory_order_relaxed);
        Word(state).store(0, std::memory_order_relaxed);
        return held;
    }
    return Word(state).exchange(0, std::memory_order_release);
}

inline WaitResult LockPrivate(PrivateMutex* state, uint32_t timeout, uint32_t self) {
    if (!endWatched && !WatchThreadEnd()) return WaitResult::kFailed;
    uint32_t seen = 0;
    WaitResult result = WaitResult::kAcquired;
    if (!TakeFree(state, &seen, self)) {
        // Only this thread ever writes its own id into the word.
        if ((seen & kHolderMask) == self) return TakeAgain(&state->depth);
        result = AcquireContended(&state->word, seen, timeout, self);
        if (result != WaitResult::kAcquired && result != WaitResult::kAbandoned) return result;
    }
    state->depth = 1;
    PrivateMutex* first = heldMutexes;
    state->previous = nullptr;
    state->next = first;
    if (first != nullptr) first->previous = state;
    heldMutexes = state;
    return result;
}

inline bool ReleasePrivate(PrivateMutex* state, uint32_t self) {
    if ((Word(state).load(std::memory_order_relaxed) & kHolderMask) != self) return false;
    if (--state->depth > 0) return true;
    if (state->previous != nullptr) {
        state->previous->next = state->next;
    } else {
        heldMutexes = state->next;
    }
    if (state->next != nullptr) state->next->previous = state->previous;
    if (GiveBack(state) & kSleepers) WakeOneSleeper(&state->word);
    return true;
}

inline WaitResult LockNamed(NamedMutex* state, uint32_t timeout) {
    if (timeout != MIRE_WAIT_FOREVER) return LockNamedWithin(state, timeout);
    const int rc = pthread_mutex_lock(&state->mutex);
    return rc == 0 ? WaitResult::kAcquired : NamedLockRefused(state, rc);
}

inline bool ReleaseNamed(NamedMutex* state) {
    if (namedExtraTakes != 0) return ReleaseNamedTake(state);
    return pthread_mutex_unlock(&state->mutex) == 0;
}

}  // namespace sync

inline WaitResult WaitSystemMutex(const MutexSlot* mutex, uint32_t timeout, uint32_t self) {
    if (mutex->named) return sync::LockNamed(static_cast<sync::NamedMutex*>(mutex->lock), timeout);
    return sync::LockPrivate(static_cast<sync::PrivateMutex*>(mutex->lock), timeout, self);
}

inline bool ReleaseSystemMutex(const MutexSlot* mutex, uint32_t self) {
    if (mutex->named) return sync::ReleaseNamed(static_cast<sync::NamedMutex*>(mutex->lock));
    return sync::ReleasePrivate(static_cast<sync::PrivateMutex*>(mutex->lock), self);
}

}  // namespace mire::platform

#endif
