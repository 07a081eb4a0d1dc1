// Mutexes, tokens, semaphores and events on linux, with the semantics of the win32 objects.
// Sections: thread ids; deadlines and futexes; the object handle (a named block, or private
// memory for an unnamed object); mutexes; tokens; semaphores; events.
//
// A named mutex is a robust pthread mutex in the named block, an unnamed one a futex word of
// its own (see Mutexes). Semaphores count in one futex word, without a lock, so a process
// killed in a call leaves nothing held. Events keep their state under a robust internal lock, which
// the next caller takes over from a killed holder. Every wait measures its deadline on the
// monotonic clock.
#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <pthread.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <new>

#include "ipc_platform.h"
#include "named_block.h"

namespace mire::platform {

// ---- Thread ids ----

// The kernel's id of the calling thread, asked once per thread. A child made by fork starts
// with its parent's cached values, so the fork handler forgets them.
__attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t cachedThreadId = 0;

namespace {

// The calling thread's key, set with its id: the id in the low half, the monotonic clock's
// nanoseconds at the first ask folded into the high half. A named mutex records its holder
// by key because a holder that dies leaves its record behind until the next taker replaces
// it, and a new thread may have been given the dead one's id by then; it cannot have been
// given the same key.
__attribute__((tls_model("initial-exec"))) constinit thread_local uint64_t threadKey = 0;

void ForgetThreadId() {
    cachedThreadId = 0;
    threadKey = 0;
}

void RegisterForkHandler() {
    pthread_atfork(nullptr, nullptr, ForgetThreadId);
}

// ---- Deadlines and futexes ----

// A deadline `timeout` milliseconds from the first time it is asked about: waits that succeed
// at once never read the clock.
class Deadline {
  public:
    explicit Deadline(uint32_t timeout) : timeout_(timeout) {}

    bool Expired() {
        if (timeout_ == MIRE_WAIT_FOREVER) return false;
        if (timeout_ == 0) return true;
        const timespec* at = Absolute();
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now.tv_sec > at->tv_sec || (now.tv_sec == at->tv_sec && now.tv_nsec >= at->tv_nsec);
    }

    // The deadline on the monotonic clock, or null for no limit.
    const timespec* Absolute() {
        if (timeout_ == MIRE_WAIT_FOREVER) return nullptr;
        if (!started_) {
            clock_gettime(CLOCK_MONOTONIC, &at_);
            at_.tv_sec += timeout_ / 1000;
            at_.tv_nsec += static_cast<long>(timeout_ % 1000) * 1000000;
            if (at_.tv_nsec >= 1000000000) {
                at_.tv_sec += 1;
                at_.tv_nsec -= 1000000000;
            }
            started_ = true;
        }
        return &at_;
    }

  private:
    uint32_t timeout_;
    bool started_ = false;
    timespec at_{};
};

// Sleeps while *word equals `expected`, until woken or the deadline (absolute, monotonic).
// Spurious returns are fine: every caller checks its condition again.
void FutexWait(uint32_t* word, uint32_t expected, Deadline& deadline) {
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET, expected, deadline.Absolute(), nullptr,
            FUTEX_BITSET_MATCH_ANY);
}

void FutexWakeAll(uint32_t* word) {
    syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// The same for a word that no other process sees.
void PrivateFutexWait(uint32_t* word, uint32_t expected, Deadline& deadline) {
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, expected, deadline.Absolute(),
            nullptr, FUTEX_BITSET_MATCH_ANY);
}

void PrivateFutexWakeOne(uint32_t* word) {
    syscall(SYS_futex, word, FUTEX_WAKE | FUTEX_PRIVATE_FLAG, 1, nullptr, nullptr, 0);
}

std::atomic_ref<uint32_t> Atomic(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word);
}

// ---- Object handles ----

// A named object's state lives in its named block; an unnamed one's right in the handle.
struct SyncObject {
    void* state;
    bool named;
    mire::ipc::NamedBlock block;
    alignas(16) unsigned char local[256];  // the heap's blocks are 16-byte aligned
};

template <typename State>
State* StateOf(void* handle) {
    return static_cast<State*>(static_cast<SyncObject*>(handle)->state);
}

// Makes (or, for a named object, opens) an object whose state is a State, set up by
// `initialize` when new; the state of an unnamed object is private to the process.
template <typename State>
void* MakeObject(const char* name, uint32_t kind, bool create,
                 const MireSecurityAttributes* attributes,
                 bool (*initialize)(void* state, const void* context), const void* context) {
    static_assert(sizeof(State) <= sizeof(SyncObject::local));
    static_assert(mire::ipc::kBlockStateOffset + sizeof(State) <= mire::ipc::kBlockDataOffset);
    auto* object = static_cast<SyncObject*>(MireAlloc(sizeof(SyncObject)));
    if (object == nullptr) return nullptr;
    object->named = name != nullptr;
    if (!object->named) {
        memset(object->local, 0, sizeof object->local);
        object->state = object->local;
        if (!initialize(object->state, context)) {
            MireFree(object);
            return nullptr;
        }
        return object;
    }
    if (!mire::ipc::AcquireNamedBlock(name, kind, create, mire::ipc::kBlockDataOffset, nullptr,
                                      attributes, initialize, context, &object->block)) {
        MireFree(object);
        return nullptr;
    }
    object->state = static_cast<char*>(object->block.base) + mire::ipc::kBlockStateOffset;
    return object;
}

void CloseObject(void* handle, bool keepMapped) {
    auto* object = static_cast<SyncObject*>(handle);
    if (object->named) {
        mire::ipc::ReleaseNamedBlock(&object->block, keepMapped);
    } else if (keepMapped) {
        // The state may still be on a thread's list of held mutexes: it must stay.
        return;
    }
    MireFree(object);
}

// A robust mutex of `type`, shared between processes for a named object: the internal lock
// of events (normal) and the lock of a named mutex (error-checking).
bool InitRobustMutex(pthread_mutex_t* mutex, int type, bool shared) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const int scope = shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE;
    bool made = pthread_mutexattr_setpshared(&attributes, scope) == 0 &&
                pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                pthread_mutexattr_settype(&attributes, type) == 0 &&
                pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

// What a lock of a robust mutex returned, other than 0.
__attribute__((noinline)) WaitResult RobustLockFailed(pthread_mutex_t* mutex, int rc) {
    switch (rc) {
        case EOWNERDEAD:
            // Marked consistent at once: otherwise every later lock would fail.
            return pthread_mutex_consistent(mutex) == 0 ? WaitResult::kAbandoned
                                                        : WaitResult::kFailed;
        case EBUSY:
        case ETIMEDOUT:
            return WaitResult::kTimedOut;
        default:
            return WaitResult::kFailed;
    }
}

__attribute__((noinline)) int LockRobustWithin(pthread_mutex_t* mutex, uint32_t timeout) {
    if (timeout == 0) return pthread_mutex_trylock(mutex);
    Deadline deadline(timeout);
    return pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, deadline.Absolute());
}

inline WaitResult LockRobust(pthread_mutex_t* mutex, uint32_t timeout) {
    const int rc =
        timeout == MIRE_WAIT_FOREVER ? pthread_mutex_lock(mutex) : LockRobustWithin(mutex, timeout);
    return rc == 0 ? WaitResult::kAcquired : RobustLockFailed(mutex, rc);
}

// ---- Mutexes ----
//
// A mutex may be taken again by its holder, each take released once. Neither kind nests its
// lock for that: the lock is taken once, and the holder's further takes are counted beside
// it, touched only by the holder. (glibc's robust recursive mutex costs about twice its plain
// robust one on the uncontended path.) The uncontended lock and release of both kinds are
// inline in mutex_paths.h; what they leave to this file is below.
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

using sync::kHolderEnded;
using sync::kHolderMask;
using sync::kSleepers;
using sync::NamedMutex;
using sync::PrivateMutex;

std::atomic_ref<uint64_t> Atomic(uint64_t& word) {
    return std::atomic_ref<uint64_t>(word);
}

// The context of a mutex is whether it is named. The state starts zero-filled.
bool InitMutex(void* state, const void* context) {
    if (!*static_cast<const bool*>(context)) return true;
    return InitRobustMutex(&static_cast<NamedMutex*>(state)->mutex, PTHREAD_MUTEX_ERRORCHECK, true);
}

// ---- Semaphores ----

struct SemaphoreState {
    uint32_t count;    // the futex word
    uint32_t waiters;  // threads that may sleep on it; a killed waiter only costs a wake-up
    int32_t maximum;
};

struct SemaphoreSetup {
    int32_t initial;
    int32_t maximum;
};

bool InitSemaphore(void* memory, const void* context) {
    auto* state = static_cast<SemaphoreState*>(memory);
    const auto* setup = static_cast<const SemaphoreSetup*>(context);
    state->count = static_cast<uint32_t>(setup->initial);
    state->waiters = 0;
    state->maximum = setup->maximum;
    return true;
}

// ---- Events ----

// The state of an event, changed only under `lock`. Waiters sleep on `sequence`, which every
// change that may release them advances. A manual-reset waiter is released by the signal or
// by a change of `generation` (a set or a pulse since it began to wait). An automatic one
// consumes the signal, or one of `pendingPulses`, which only waiters that arrived before the
// latest pulse (ticket below `pulseLimit`) may take. `waiters` counts the threads waiting;
// one killed while waiting stays counted, which can only cost a pulse that finds no living
// waiter.
struct EventState {
    pthread_mutex_t lock;
    uint32_t manualReset;
    uint32_t signalled;
    uint32_t generation;
    uint32_t waiters;
    uint32_t arrivals;
    uint32_t pulseLimit;
    uint32_t pendingPulses;
    uint32_t sequence;
};

struct EventSetup {
    bool manualReset;
    bool initialState;
    bool named;
};

bool InitEvent(void* memory, const void* context) {
    auto* state = static_cast<EventState*>(memory);
    const auto* setup = static_cast<const EventSetup*>(context);
    state->manualReset = setup->manualReset ? 1 : 0;
    state->signalled = setup->initialState ? 1 : 0;
    return InitRobustMutex(&state->lock, PTHREAD_MUTEX_NORMAL, setup->named);
}

bool LockEvent(EventState* state) {
    return LockRobust(&state->lock, MIRE_WAIT_FOREVER) != WaitResult::kFailed;
}

void UnlockEvent(EventState* state) {
    pthread_mutex_unlock(&state->lock);
}

// Under the lock: releases waiters with a change and wakes them once the lock is let go.
void AdvanceAndUnlock(EventState* state) {
    Atomic(state->sequence).fetch_add(1, std::memory_order_release);
    UnlockEvent(state);
    FutexWakeAll(&state->sequence);
}

bool TakeSignal(EventState* state) {
    if (state->signalled == 0) return false;
    if (state->manualReset == 0) state->signalled = 0;
    return true;
}

bool Released(EventState* state, uint32_t ticket, uint32_t generation) {
    if (state->manualReset != 0) return state->generation != generation;
    if (state->pendingPulses > 0 && static_cast<int32_t>(ticket - state->pulseLimit) < 0) {
        --state->pendingPulses;
        return true;
    }
    return false;
}

}  // namespace

namespace sync {

// ---- Mutexes, the paths that leave mutex_paths.h ----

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
            PrivateFutexWakeOne(&state->word);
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
            if (slept) PrivateFutexWakeOne(word);
            return WaitResult::kTimedOut;
        }
        if ((seen & kSleepers) == 0) {
            if (!Atomic(*word).compare_exchange_weak(seen, seen | kSleepers,
                                                     std::memory_order_relaxed))
                continue;
            seen |= kSleepers;
        }
        PrivateFutexWait(word, seen, deadline);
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
    PrivateFutexWakeOne(word);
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

uint32_t FetchThreadId() {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, RegisterForkHandler);
    const auto id = static_cast<uint32_t>(gettid());
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t nanoseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
    const auto stamp = static_cast<uint32_t>(nanoseconds ^ (nanoseconds >> 32));
    threadKey = static_cast<uint64_t>(stamp) << 32 | id;
    cachedThreadId = id;
    return id;
}

namespace {

// Fills a record's slot from a mutex object made by MakeObject (null on failure).
bool FillMutexSlot(void* handle, MutexSlot* mutex) {
    if (handle == nullptr) return false;
    auto* object = static_cast<SyncObject*>(handle);
    mutex->handle = handle;
    mutex->lock = object->state;
    mutex->named = object->named;
    return true;
}

}  // namespace

bool CreateSystemMutex(const char* name, const MireWChar*, const MireSecurityAttributes* attributes,
                       MutexSlot* mutex) {
    const bool named = name != nullptr;
    void* handle =
        named ? MakeObject<NamedMutex>(name, MIRE_OBJECT_MUTEX, true, attributes, InitMutex, &named)
              : MakeObject<PrivateMutex>(nullptr, MIRE_OBJECT_MUTEX, true, nullptr, InitMutex,
                                         &named);
    return FillMutexSlot(handle, mutex);
}

bool OpenSystemMutex(const char* name, const MireWChar*, MutexSlot* mutex) {
    const bool named = true;
    return FillMutexSlot(
        MakeObject<NamedMutex>(name, MIRE_OBJECT_MUTEX, false, nullptr, InitMutex, &named), mutex);
}

// A held mutex is on its holder's list (the kernel's robust list for a named one, ours for
// an unnamed one), which is walked when the holder ends: its memory must stay where it is.
void CloseSystemMutex(const MutexSlot* mutex, bool maybeHeld) {
    CloseObject(mutex->handle, maybeHeld);
}

bool CreateToken(TokenSlot* token, uint32_t maximum) {
    token->count = 0;
    token->maximum = maximum;
    return true;
}

// The token is empty and this thread holds the mutex: nothing can fill it during the wait.
// The futex word is the count itself, which stays 0.
WaitResult WaitEmptyToken(TokenSlot* token, uint32_t timeout) {
    Deadline deadline(timeout);
    while (!deadline.Expired()) {
        syscall(SYS_futex, &token->count, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, 0,
                deadline.Absolute(), nullptr, FUTEX_BITSET_MATCH_ANY);
    }
    return WaitResult::kTimedOut;
}

void CloseToken(TokenSlot* token) {
    token->count = 0;
}

void* CreateSystemSemaphore(const char* name, const MireWChar*, int32_t initial, int32_t maximum,
                            const MireSecurityAttributes* attributes) {
    const SemaphoreSetup setup{initial, maximum};
    return MakeObject<SemaphoreState>(name, MIRE_OBJECT_SEMAPHORE, true, attributes, InitSemaphore,
                                      &setup);
}

void* OpenSystemSemaphore(const char* name, const MireWChar*) {
    return MakeObject<SemaphoreState>(name, MIRE_OBJECT_SEMAPHORE, false, nullptr, InitSemaphore,
                                      nullptr);
}

WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout) {
    SemaphoreState* state = StateOf<SemaphoreState>(semaphore);
    Deadline deadline(timeout);
    for (;;) {
        uint32_t count = Atomic(state->count).load(std::memory_order_acquire);
        if (count > 0) {
            if (Atomic(state->count).compare_exchange_weak(count, count - 1))
                return WaitResult::kAcquired;
            continue;
        }
        if (deadline.Expired()) return WaitResult::kTimedOut;
        // Counted before sleeping: a post that misses the count finds the word changed.
        Atomic(state->waiters).fetch_add(1);
        FutexWait(&state->count, 0, deadline);
        Atomic(state->waiters).fetch_sub(1);
    }
}

bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous) {
    SemaphoreState* state = StateOf<SemaphoreState>(semaphore);
    uint32_t before = Atomic(state->count).load(std::memory_order_relaxed);
    do {
        if (static_cast<int64_t>(before) + count > state->maximum) return false;
    } while (!Atomic(state->count).compare_exchange_weak(before, before + count));
    *previous = static_cast<int32_t>(before);
    if (Atomic(state->waiters).load() > 0) FutexWakeAll(&state->count);
    return true;
}

void CloseSystemSemaphore(void* semaphore) {
    CloseObject(semaphore, false);
}

void* CreateSystemEvent(const char* name, const MireWChar*, bool manualReset, bool initialState,
                        const MireSecurityAttributes* attributes) {
    const EventSetup setup{manualReset, initialState, name != nullptr};
    return MakeObject<EventState>(name, MIRE_OBJECT_EVENT, true, attributes, InitEvent, &setup);
}

void* OpenSystemEvent(const char* name, const MireWChar*) {
    return MakeObject<EventState>(name, MIRE_OBJECT_EVENT, false, nullptr, InitEvent, nullptr);
}

WaitResult WaitSystemEvent(void* event, uint32_t timeout) {
    EventState* state = StateOf<EventState>(event);
    Deadline deadline(timeout);
    if (!LockEvent(state)) return WaitResult::kFailed;
    if (TakeSignal(state)) {
        UnlockEvent(state);
        return WaitResult::kAcquired;
    }
    if (deadline.Expired()) {
        UnlockEvent(state);
        return WaitResult::kTimedOut;
    }
    const uint32_t ticket = state->arrivals++;
    const uint32_t generation = state->generation;
    ++state->waiters;
    WaitResult result;
    for (;;) {
        const uint32_t sequence = Atomic(state->sequence).load(std::memory_order_acquire);
        UnlockEvent(state);
        FutexWait(&state->sequence, sequence, deadline);
        if (!LockEvent(state)) return WaitResult::kFailed;
        if (TakeSignal(state) || Released(state, ticket, generation)) {
            result = WaitResult::kAcquired;
            break;
        }
        if (deadline.Expired()) {
            result = WaitResult::kTimedOut;
            break;
        }
    }
    if (--state->waiters == 0) state->pendingPulses = 0;
    UnlockEvent(state);
    return result;
}

bool SetSystemEvent(void* event) {
    EventState* state = StateOf<EventState>(event);
    if (!LockEvent(state)) return false;
    state->signalled = 1;
    if (state->manualReset != 0) ++state->generation;
    AdvanceAndUnlock(state);
    return true;
}

bool ResetSystemEvent(void* event) {
    EventState* state = StateOf<EventState>(event);
    if (!LockEvent(state)) return false;
    state->signalled = 0;
    UnlockEvent(state);
    return true;
}

bool PulseSystemEvent(void* event) {
    EventState* state = StateOf<EventState>(event);
    if (!LockEvent(state)) return false;
    if (state->manualReset != 0) {
        ++state->generation;
    } else if (state->waiters > state->pendingPulses) {
        ++state->pendingPulses;
        state->pulseLimit = state->arrivals;
    }
    state->signalled = 0;
    AdvanceAndUnlock(state);
    return true;
}

void CloseSystemEvent(void* event) {
    CloseObject(event, false);
}

}  // namespace mire::platform
