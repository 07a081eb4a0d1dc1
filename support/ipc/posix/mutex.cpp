// Mutexes and their records' tokens on linux, with the semantics of the win32 objects. The
// uncontended lock and release of both kinds are inline in mutex_paths.h; the named kind's
// waiting and hand-off are in named_mutex.cpp; the unnamed kind's, and what both share, below.
//
// A mutex may be taken again by its holder, each take released once. Neither kind nests its
// lock for that: the lock is taken once, and the holder's further takes are counted beside
// it, touched only by the holder.
//
// An unnamed mutex is a futex word holding the holder's thread id, with a flag for queued
// waiters and one for a holder that ended (the layout of the kernel's robust futexes, but kept
// by us): taking it is one compare-and-swap of 0 to the id, and releasing it one of the id
// back to 0. No system call and no heap on the uncontended path. A thread that finds it held
// waits in the mutex's wait queue (wait_queue.h) and marks the word, and a release that finds
// the mark hands the mutex to the oldest waiter: the word goes from the releaser's id to the
// waiter's, so neither the releaser nor any other thread takes it back first. A thread's held
// unnamed mutexes are linked into its own list through their state; when the thread ends, a
// thread-specific key's destructor (a key rather than a thread_local object, whose destructor
// would keep a dlopened module loaded) gives each one it still holds to its oldest waiter, or
// leaves it marked, as abandoned. A process-private robust pthread mutex would report that
// too, but its bookkeeping alone costs half as much again as a plain lock.
#include <errno.h>
#include <pthread.h>

#include <atomic>

#include "ipc_platform.h"
#include "sync_handles.h"
#include "wait_queue.h"

namespace mire::platform {

namespace sync {

// ---- Unnamed mutexes: waiting, the hand-off, the end of a thread ----

__attribute__((tls_model("initial-exec"))) constinit thread_local PrivateMutex* heldMutexes =
    nullptr;
__attribute__((tls_model("initial-exec"))) constinit thread_local bool endWatched = false;
__attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t namedExtraTakes = 0;

namespace {

// Under the queue's lock, the word without a holder or held by the caller (`seen`): hands it
// to a waiter, as abandoned when `ended`. False when another thread took the word meanwhile.
bool GiveTo(PrivateMutex* state, Waiter* waiter, uint32_t seen, bool ended) {
    const uint32_t holder = seen & kHolderMask;
    const uint32_t want = waiter->thread | (AnyOther(QueueOf(state), waiter) ? kSleepers : 0);
    while (!Word(state).compare_exchange_weak(seen, want, std::memory_order_release,
                                              std::memory_order_relaxed)) {
        if ((seen & kHolderMask) != holder) return false;
    }
    Grant(QueueOf(state), waiter, ended ? kGrantAbandoned : 0);
    return true;
}

// Under the queue's lock, by the holder: lets the word go, to the oldest waiter or free
// (`ended`: marked as left by an ended holder).
void LetGo(PrivateMutex* state, bool ended) {
    const uint32_t seen = Word(state).load(std::memory_order_relaxed);
    Waiter* oldest = Oldest(QueueOf(state));
    if (oldest == nullptr || !GiveTo(state, oldest, seen, ended))
        Word(state).store(ended ? kHolderEnded : 0, std::memory_order_release);
}

pthread_once_t endKeyOnce = PTHREAD_ONCE_INIT;
pthread_key_t endKey;
bool endKeyMade = false;

// At a thread's end: gives up every unnamed mutex it still holds, as abandoned.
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
        QueueLock lock(QueueOf(state));
        LetGo(state, true);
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

WaitResult Taken(Waiter* waiter) {
    return (waiter->note & kGrantAbandoned) != 0 ? WaitResult::kAbandoned : WaitResult::kAcquired;
}

}  // namespace

bool WatchThreadEnd() {
    pthread_once(&endKeyOnce, MakeEndKey);
    if (!endKeyMade || pthread_setspecific(endKey, &endWatched) != 0) return false;
    endWatched = true;
    return true;
}

// The word was not free at the first try (`seen`): waits in the queue until the mutex is
// handed to this thread, it is found without a holder and no waiter came first, or the
// deadline passes.
WaitResult AcquireContended(PrivateMutex* state, uint32_t seen, uint32_t timeout, uint32_t self) {
    if (timeout == 0 && (seen & kHolderMask) != 0) return WaitResult::kTimedOut;
    WaitQueue* queue = QueueOf(state);
    Deadline deadline(timeout);
    QueueLock lock(queue);
    if (!lock.locked()) return WaitResult::kFailed;
    Waiter node{};
    Waiter* mine = nullptr;
    for (;;) {
        seen = Word(state).load(std::memory_order_acquire);
        if ((seen & kHolderMask) == 0) {
            if (Waiter* oldest = Oldest(queue, mine)) {
                GiveTo(state, oldest, seen, (seen & kHolderEnded) != 0);
                continue;
            }
            const uint32_t taken = self | (AnyOther(queue, mine) ? kSleepers : 0);
            if (!Word(state).compare_exchange_strong(seen, taken, std::memory_order_acquire,
                                                     std::memory_order_relaxed))
                continue;
            if (mine != nullptr) Dequeue(queue, mine);
            return (seen & kHolderEnded) != 0 ? WaitResult::kAbandoned : WaitResult::kAcquired;
        }
        if (deadline.Expired()) {
            if (mine != nullptr) Dequeue(queue, mine);
            if (!AnyOther(queue, nullptr))
                Word(state).fetch_and(~kSleepers, std::memory_order_relaxed);
            return WaitResult::kTimedOut;
        }
        if ((seen & kSleepers) == 0 &&
            !Word(state).compare_exchange_strong(seen, seen | kSleepers, std::memory_order_relaxed))
            continue;
        if (mine == nullptr) mine = Enqueue(queue, &node, self, kWaiting);
        lock.Unlock();
        do {
            Sleep(queue, mine, kWaiting, deadline);
            if (WordOf(mine) == kGranted) return Taken(mine);
        } while (!deadline.Expired());
        if (!lock.Lock()) return WaitResult::kFailed;
        // Handed over after the deadline passed, but before the lock: the mutex is this
        // thread's.
        if (WordOf(mine) == kGranted) return Taken(mine);
    }
}

// A take by the holder: counted, up to the count's limit.
WaitResult TakeAgain(uint32_t* depth) {
    if (*depth == UINT32_MAX) return WaitResult::kFailed;
    ++*depth;
    return WaitResult::kAcquired;
}

// The holder's release found waiters marked: hands the mutex over.
void ReleaseContended(PrivateMutex* state) {
    QueueLock lock(QueueOf(state));
    LetGo(state, false);
}

}  // namespace sync

// ---- Both kinds: the objects and the tokens ----

namespace {

using sync::NamedMutex;
using sync::PrivateMutex;

// The context of a mutex is whether it is named. The state starts zero-filled.
bool InitNamed(void* state, const void*) {
    return sync::InitQueue(sync::QueueOf(static_cast<NamedMutex*>(state)), true);
}

bool InitPrivate(void* state, const void*) {
    return sync::InitQueue(sync::QueueOf(static_cast<PrivateMutex*>(state)), false);
}

// Fills a record's slot from a mutex object (null on failure).
bool FillMutexSlot(void* handle, MutexSlot* mutex) {
    if (handle == nullptr) return false;
    auto* object = static_cast<sync::SyncObject*>(handle);
    mutex->handle = handle;
    mutex->lock = object->state;
    mutex->named = object->named;
    return true;
}

// A named mutex's word joins its owners' robust lists: a C library whose lists do not take it
// leaves no named mutex to be had.
void* MakeNamed(const char* name, bool create, const MireSecurityAttributes* attributes) {
    if (sync::ThreadRobustHead() == nullptr) return nullptr;
    return sync::MakeObject(name, MIRE_OBJECT_MUTEX, create, sync::StateBytes<NamedMutex>(true),
                            attributes, InitNamed, nullptr);
}

}  // namespace

bool CreateSystemMutex(const char* name, const MireWChar*, const MireSecurityAttributes* attributes,
                       MutexSlot* mutex) {
    if (name != nullptr) return FillMutexSlot(MakeNamed(name, true, attributes), mutex);
    return FillMutexSlot(
        sync::MakeObject(nullptr, MIRE_OBJECT_MUTEX, true, sync::StateBytes<PrivateMutex>(false),
                         nullptr, InitPrivate, nullptr),
        mutex);
}

bool OpenSystemMutex(const char* name, const MireWChar*, MutexSlot* mutex) {
    return FillMutexSlot(MakeNamed(name, false, nullptr), mutex);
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
