// Mutexes and their records' tokens on linux, with the semantics of the win32 objects. The
// uncontended lock and release of both kinds are inline in mutex_paths.h; what they leave to
// this file is below.
//
// A mutex may be taken again by its holder, each take released once. Neither kind nests its
// lock for that: the lock is taken once, and the holder's further takes are counted beside
// it, touched only by the holder. (glibc's robust recursive mutex costs about twice its plain
// robust one on the uncontended path.)
//
// A named mutex, shared between processes, is a robust error-checking pthread mutex: the
// kernel tells the next taker when the holder ended, its thread or its whole process, and a
// take by the holder is refused at once (EDEADLK) rather than nested, which is where it is
// counted. The count carries the holder's thread key, not its id: after a holder dies the
// count is stale until the next taker clears it, and a new thread may have the dead one's id
// by then, but not its key. Each thread also keeps the sum of its own further takes, so that
// its releases look at the shared count only while it has some.
//
// An unnamed mutex is a futex word holding the holder's thread id, with a flag for threads
// that may be sleeping on it and one for a holder that ended (the layout of the kernel's
// robust futexes, but kept by us): taking it is one compare-and-swap of 0 to the id, and a
// release wakes a sleeper only when the flag says there may be one (the three-state mutex of
// Drepper's "Futexes Are Tricky", with the owner in the word). No system call and no heap on
// the uncontended path. A thread's held unnamed mutexes are linked into its own list through
// their state; when the thread ends, a thread-specific key's destructor (a key rather than a
// thread_local object, whose destructor would keep a dlopened module loaded) releases each
// one marked as left by an ended holder, which its next taker reports as abandoned. A
// process-private robust pthread mutex would report that too, but its bookkeeping alone
// costs half as much again as a plain lock.
//
// A release by the holder does not hand the mutex to a waiter: the released mutex is free,
// and the releasing thread may take it again before a woken waiter does. (Windows hands it
// to the waiter at once.) glibc's robust mutex has no hand-off, and its robust list, which
// alone tells of a holder killed with its process, is not ours to keep for a lock of our own.
#include <errno.h>
#include <pthread.h>

#include <atomic>

#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {

namespace sync {

// ---- The paths that leave mutex_paths.h ----

__attribute__((tls_model("initial-exec"))) constinit thread_local PrivateMutex* heldMutexes =
    nullptr;
__attribute__((tls_model("initial-exec"))) constinit thread_local bool endWatched = false;
__attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t namedExtraTakes = 0;

namespace {

pthread_once_t endKeyOnce = PTHREAD_ONCE_INIT;
pthread_key_t endKey;
bool endKeyMade = false;

// At a thread's end: releases every unnamed mutex it still holds, marked as left by an ended
// holder, and wakes one sleeper of each.
void ReleaseHeldAtThreadEnd(void*) {
    PrivateMutex* state = heldMutexes;
    heldMutexes = nullptr;
    // A later destructor of the same thread's end that takes a mutex sets the key again.
    endWatched = false;
    while (state != nullptr) {
        PrivateMutex* next = state->next;
        state->next = nullptr;
        state->previous = nullptr;
        state->depth = 0;
        if (Atomic(state->word).exchange(kHolderEnded, std::memory_order_release) & kSleepers)
            FutexWakeOne(&state->word, false);
        state = next;
    }
}

void MakeEndKey() {
    endKeyMade = pthread_key_create(&endKey, ReleaseHeldAtThreadEnd) == 0;
}

// A module unloaded with its key in place would leave ending threads calling into unmapped
// code.
__attribute__((destructor)) void DeleteEndKey() {
    if (endKeyMade) pthread_key_delete(endKey);
}

}  // namespace

bool WatchThreadEnd() {
    pthread_once(&endKeyOnce, MakeEndKey);
    if (!endKeyMade || pthread_setspecific(endKey, &endWatched) != 0) return false;
    endWatched = true;
    return true;
}

// The word was not free at the first try: waits until it is free or the deadline passes.
// A thread that has slept takes the word with kSleepers, since others may still be asleep
// and its release must wake one.
WaitResult AcquireContended(uint32_t* word, uint32_t seen, uint32_t timeout, uint32_t self) {
    Deadline deadline(timeout);
    bool slept = false;
    for (;;) {
        if ((seen & kHolderMask) == 0) {
            const uint32_t taken = slept ? self | kSleepers : self;
            if (Atomic(*word).compare_exchange_weak(seen, taken, std::memory_order_acquire,
                                                    std::memory_order_relaxed))
                return (seen & kHolderEnded) != 0 ? WaitResult::kAbandoned : WaitResult::kAcquired;
            continue;
        }
        if (deadline.Expired()) {
            // The wake of the last release may have gone to this thread, which no longer
            // wants it: it is passed on, or a sleeper could be left asleep on a free word.
            if (slept) FutexWakeOne(word, false);
            return WaitResult::kTimedOut;
        }
        if ((seen & kSleepers) == 0) {
            if (!Atomic(*word).compare_exchange_weak(seen, seen | kSleepers,
                                                     std::memory_order_relaxed))
                continue;
            seen |= kSleepers;
        }
        FutexWait(word, seen, deadline, false);
        slept = true;
        seen = Atomic(*word).load(std::memory_order_relaxed);
    }
}

// A take by the holder: counted, up to the count's limit.
WaitResult TakeAgain(uint32_t* depth) {
    if (*depth == UINT32_MAX) return WaitResult::kFailed;
    ++*depth;
    return WaitResult::kAcquired;
}

void WakeOneSleeper(uint32_t* word) {
    FutexWakeOne(word, false);
}

WaitResult LockNamedWithin(NamedMutex* state, uint32_t timeout) {
    const int rc = LockRobustWithin(&state->mutex, timeout);
    return rc == 0 ? WaitResult::kAcquired : NamedLockRefused(state, rc);
}

// A lock of the named mutex that did not simply succeed: a take by the holder (which the
// error-checking mutex reports at once), or a failure of the lock.
WaitResult NamedLockRefused(NamedMutex* state, int rc) {
    if (rc == EDEADLK) {
        uint32_t extra = Atomic(state->extraTakes).load(std::memory_order_relaxed);
        if (extra == UINT32_MAX) return WaitResult::kFailed;
        if (extra == 0) Atomic(state->nestedHolder).store(threadKey, std::memory_order_relaxed);
        Atomic(state->extraTakes).store(extra + 1, std::memory_order_relaxed);
        ++namedExtraTakes;
        return WaitResult::kAcquired;
    }
    const WaitResult result = RobustLockFailed(&state->mutex, rc);
    if (result == WaitResult::kAbandoned) {
        // The ended holder's takes end with it.
        Atomic(state->extraTakes).store(0, std::memory_order_relaxed);
        Atomic(state->nestedHolder).store(0, std::memory_order_relaxed);
    }
    return result;
}

// The calling thread holds further takes of some named mutex, perhaps this one. A take is
// given back without the mutex once the caller is known to be this mutex's holder: any
// thread may see a count other than 0 here, but only the holder finds its own key beside it.
// Any other caller is refused by the mutex itself (EPERM).
bool ReleaseNamedTake(NamedMutex* state) {
    const uint32_t extra = Atomic(state->extraTakes).load(std::memory_order_relaxed);
    if (extra != 0 && Atomic(state->nestedHolder).load(std::memory_order_relaxed) == threadKey) {
        if (extra == 1) Atomic(state->nestedHolder).store(0, std::memory_order_relaxed);
        Atomic(state->extraTakes).store(extra - 1, std::memory_order_relaxed);
        --namedExtraTakes;
        return true;
    }
    return pthread_mutex_unlock(&state->mutex) == 0;
}

}  // namespace sync

namespace {

using sync::NamedMutex;
using sync::PrivateMutex;

// The context of a mutex is whether it is named. The state starts zero-filled.
bool InitMutex(void* state, const void* context) {
    if (!*static_cast<const bool*>(context)) return true;
    return sync::InitRobustMutex(&static_cast<NamedMutex*>(state)->mutex, PTHREAD_MUTEX_ERRORCHECK,
                                 true);
}

// Fills a record's slot from a mutex object made by MakeObject (null on failure).
bool FillMutexSlot(void* handle, MutexSlot* mutex) {
    if (handle == nullptr) return false;
    auto* object = static_cast<sync::SyncObject*>(handle);
    mutex->handle = handle;
    mutex->lock = object->state;
    mutex->named = object->named;
    return true;
}

}  // namespace

bool CreateSystemMutex(const char* name, const MireWChar*, const MireSecurityAttributes* attributes,
                       MutexSlot* mutex) {
    const bool named = name != nullptr;
    void* handle = named ? sync::MakeObject<NamedMutex>(name, MIRE_OBJECT_MUTEX, true, attributes,
                                                        InitMutex, &named)
                         : sync::MakeObject<PrivateMutex>(nullptr, MIRE_OBJECT_MUTEX, true, nullptr,
                                                          InitMutex, &named);
    return FillMutexSlot(handle, mutex);
}

bool OpenSystemMutex(const char* name, const MireWChar*, MutexSlot* mutex) {
    const bool named = true;
    return FillMutexSlot(
        sync::MakeObject<NamedMutex>(name, MIRE_OBJECT_MUTEX, false, nullptr, InitMutex, &named),
        mutex);
}

// A held mutex is on its holder's list (the kernel's robust list for a named one, ours for
// an unnamed one), which is walked when the holder ends: its memory must stay where it is.
void CloseSystemMutex(const MutexSlot* mutex, bool maybeHeld) {
    sync::CloseObject(mutex->handle, maybeHeld);
}

bool CreateToken(TokenSlot* token, uint32_t maximum) {
    token->count = 0;
    token->maximum = maximum;
    return true;
}

// The token is empty and this thread holds the mutex: nothing can fill it during the wait.
// The futex word is the count itself, which stays 0.
WaitResult WaitEmptyToken(TokenSlot* token, uint32_t timeout) {
    sync::Deadline deadline(timeout);
    while (!deadline.Expired())
        sync::FutexWait(&token->count, 0, deadline, false);
    return WaitResult::kTimedOut;
}

void CloseToken(TokenSlot* token) {
    token->count = 0;
}

}  // namespace mire::platform
