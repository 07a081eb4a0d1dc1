// The uncontended paths of mutexes on linux, inline in the callers of the seam: a lock that
// finds the mutex free and the release of a lock nobody waits for never leave the caller.
// Everything else (waiting and the hand-off, a holder's further takes, the end of a thread) is
// in mutex.cpp (unnamed) and named_mutex.cpp (named), with the design of each kind.
#ifndef MIRE_IPC_POSIX_MUTEX_PATHS_H
#define MIRE_IPC_POSIX_MUTEX_PATHS_H

#include <stddef.h>
#include <stdint.h>
#include <sys/single_threaded.h>

#include <atomic>

#include "mire_ipc.h"
#include "robust_list.h"

namespace mire::platform {

namespace sync {

// Each kind's state is followed by its wait queue (wait_queue.h).

// An unnamed mutex's word: the holder's thread id with these two flags.
constexpr uint32_t kSleepers = 0x80000000u;     // waiters are queued
constexpr uint32_t kHolderEnded = 0x40000000u;  // the last holder ended without releasing it
constexpr uint32_t kHolderMask = 0x3FFFFFFFu;   // thread ids stay below 2^22

struct PrivateMutex {
    uint32_t word;  // holder's id | kSleepers | kHolderEnded, 0 when free
    uint32_t depth;
    PrivateMutex* next;  // the holding thread's list
    PrivateMutex* previous;
};

struct NamedMutex {
    uint32_t word;        // robust: the owner's id | kWaitersBit | kOwnerDied, 0 when free
    uint32_t extraTakes;  // the owner's takes beyond the first
    uint32_t spare[4];
    void* robustPrevious;  // the word's node on its owner's robust list
    void* robustNext;
};
static_assert(offsetof(NamedMutex, robustNext) == kNodeOffset);

// The calling thread's held unnamed mutexes, most recent first, and whether its end is
// watched (the mutexes it still holds are then given up when it ends).
extern __attribute__((tls_model("initial-exec"))) constinit thread_local PrivateMutex* heldMutexes;
extern __attribute__((tls_model("initial-exec"))) constinit thread_local bool endWatched;
// The calling thread's takes of named mutexes beyond the first, over all of them: while it is
// 0, a release by this thread has no count to give back and goes straight to the word.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t namedExtraTakes;

bool WatchThreadEnd();
WaitResult AcquireContended(PrivateMutex* state, uint32_t seen, uint32_t timeout, uint32_t self);
WaitResult TakeAgain(uint32_t* depth);
void ReleaseContended(PrivateMutex* state);
WaitResult LockNamedContended(NamedMutex* state, uint32_t seen, uint32_t timeout, uint32_t self);
bool GiveBackNamedTake(NamedMutex* state, uint32_t self);
bool ReleaseNamedContended(NamedMutex* state, uint32_t self);

inline std::atomic_ref<uint32_t> Word(PrivateMutex* state) {
    return std::atomic_ref<uint32_t>(state->word);
}

// While the process has one thread, no other can touch the word (and starting one orders
// memory), so the word is read and written without a locked instruction, as the C library's
// own mutexes do; otherwise a compare-and-swap takes it and another gives it back.
[[gnu::always_inline]] inline bool TakeFree(PrivateMutex* state, uint32_t* seen, uint32_t self) {
    if (__libc_single_threaded) {
        *seen = Word(state).load(std::memory_order_relaxed);
        if (*seen != 0) return false;
        Word(state).store(self, std::memory_order_relaxed);
        return true;
    }
    return Word(state).compare_exchange_strong(*seen, self, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

// Frees a word nobody waits for; false when waiters are marked, for the hand-off.
[[gnu::always_inline]] inline bool GiveBack(PrivateMutex* state, uint32_t self) {
    if (__libc_single_threaded) {
        if (Word(state).load(std::memory_order_relaxed) != self) return false;
        Word(state).store(0, std::memory_order_relaxed);
        return true;
    }
    return Word(state).compare_exchange_strong(self, 0, std::memory_order_release,
                                               std::memory_order_relaxed);
}

[[gnu::always_inline]] inline WaitResult LockPrivate(PrivateMutex* state, uint32_t timeout,
                                                     uint32_t self) {
    if (!endWatched && !WatchThreadEnd()) return WaitResult::kFailed;
    uint32_t seen = 0;
    WaitResult result = WaitResult::kAcquired;
    if (!TakeFree(state, &seen, self)) {
        // Only this thread ever writes its own id into the word.
        if ((seen & kHolderMask) == self) return TakeAgain(&state->depth);
        result = AcquireContended(state, seen, timeout, self);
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

[[gnu::always_inline]] inline bool ReleasePrivate(PrivateMutex* state, uint32_t self) {
    if ((Word(state).load(std::memory_order_relaxed) & kHolderMask) != self) return false;
    if (--state->depth > 0) return true;
    if (state->previous != nullptr) {
        state->previous->next = state->next;
    } else {
        heldMutexes = state->next;
    }
    if (state->next != nullptr) state->next->previous = state->previous;
    if (!GiveBack(state, self)) ReleaseContended(state);
    return true;
}

[[gnu::always_inline]] inline WaitResult LockNamed(NamedMutex* state, uint32_t timeout,
                                                   uint32_t self) {
    RobustHead* head = ThreadRobustHead();
    if (head == nullptr) return WaitResult::kFailed;
    void** node = NodeOf(&state->word);
    SetPending(head, node);
    uint32_t seen = 0;
    if (std::atomic_ref<uint32_t>(state->word)
            .compare_exchange_strong(seen, self, std::memory_order_acquire,
                                     std::memory_order_relaxed)) {
        LinkNode(head, node);
        SetPending(head, nullptr);
        return WaitResult::kAcquired;
    }
    SetPending(head, nullptr);
    return LockNamedContended(state, seen, timeout, self);
}

[[gnu::always_inline]] inline bool ReleaseNamed(NamedMutex* state, uint32_t self) {
    if (namedExtraTakes != 0 && GiveBackNamedTake(state, self)) return true;
    std::atomic_ref<uint32_t> word(state->word);
    if (word.load(std::memory_order_relaxed) == self) {
        // Taken by this thread, which asked for its list then.
        RobustHead* head = robustHead;
        void** node = NodeOf(&state->word);
        SetPending(head, node);
        UnlinkNode(node);
        uint32_t expected = self;
        if (word.compare_exchange_strong(expected, 0, std::memory_order_release,
                                         std::memory_order_relaxed)) {
            SetPending(head, nullptr);
            return true;
        }
        // A waiter came meanwhile: the hand-off needs the queue's lock.
        LinkNode(head, node);
        SetPending(head, nullptr);
    }
    return ReleaseNamedContended(state, self);
}

}  // namespace sync

// Inlined whatever the compiler's count: they are the uncontended lock and release.
[[gnu::always_inline]] inline WaitResult WaitSystemMutex(const MutexSlot* mutex, uint32_t timeout,
                                                         uint32_t self) {
    if (mutex->named)
        return sync::LockNamed(static_cast<sync::NamedMutex*>(mutex->lock), timeout, self);
    return sync::LockPrivate(static_cast<sync::PrivateMutex*>(mutex->lock), timeout, self);
}

[[gnu::always_inline]] inline bool ReleaseSystemMutex(const MutexSlot* mutex, uint32_t self) {
    if (mutex->named) return sync::ReleaseNamed(static_cast<sync::NamedMutex*>(mutex->lock), self);
    return sync::ReleasePrivate(static_cast<sync::PrivateMutex*>(mutex->lock), self);
}

}  // namespace mire::platform

#endif
