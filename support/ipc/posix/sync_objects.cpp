// Mutexes, tokens, semaphores and events on linux, with the semantics of the win32 objects.
// Sections: thread ids; deadlines and futexes; the object handle (a named block, or private
// memory for an unnamed object); mutexes; tokens; semaphores; events.
//
// A mutex is a robust, recursive pthread mutex: the kernel tells the next taker when its
// holder ended. Semaphores count in one futex word, without a lock, so a process killed in
// a call leaves nothing held. Events keep their state under a robust internal lock, which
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
namespace {

// ---- Thread ids ----

// The kernel's id of the calling thread, asked once per thread. A child made by fork starts
// with its parent's cached value, so the fork handler forgets it.
__attribute__((tls_model("initial-exec"))) thread_local uint32_t cachedThreadId = 0;

void ForgetThreadId() {
    cachedThreadId = 0;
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
        // The state may still be on a thread's list of held robust mutexes: it must stay.
        return;
    }
    MireFree(object);
}

// A robust mutex, shared between processes for a named object. The internal lock of events is
// one of these, and so is a mutex object, which is also recursive.
bool InitRobustMutex(pthread_mutex_t* mutex, bool recursive, bool shared) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const int scope = shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE;
    bool made =
        pthread_mutexattr_setpshared(&attributes, scope) == 0 &&
        pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
        (!recursive || pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE) == 0) &&
        pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

// ---- Mutexes ----

struct MutexState {
    pthread_mutex_t mutex;
};

// The context of a mutex is whether it is named.
bool InitMutex(void* state, const void* context) {
    return InitRobustMutex(&static_cast<MutexState*>(state)->mutex, true,
                           *static_cast<const bool*>(context));
}

WaitResult LockRobust(pthread_mutex_t* mutex, uint32_t timeout) {
    int rc;
    if (timeout == 0) {
        rc = pthread_mutex_trylock(mutex);
    } else if (timeout == MIRE_WAIT_FOREVER) {
        rc = pthread_mutex_lock(mutex);
    } else {
        Deadline deadline(timeout);
        rc = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, deadline.Absolute());
    }
    switch (rc) {
        case 0:
            return WaitResult::kAcquired;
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
    return InitRobustMutex(&state->lock, false, setup->named);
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

uint32_t CurrentThreadId() {
    uint32_t id = cachedThreadId;
    if (id == 0) {
        static pthread_once_t once = PTHREAD_ONCE_INIT;
        pthread_once(&once, RegisterForkHandler);
        id = static_cast<uint32_t>(gettid());
        cachedThreadId = id;
    }
    return id;
}

void* CreateSystemMutex(const char* name, const MireWChar*,
                        const MireSecurityAttributes* attributes) {
    const bool named = name != nullptr;
    return MakeObject<MutexState>(name, MIRE_OBJECT_MUTEX, true, attributes, InitMutex, &named);
}

void* OpenSystemMutex(const char* name, const MireWChar*) {
    const bool named = true;
    return MakeObject<MutexState>(name, MIRE_OBJECT_MUTEX, false, nullptr, InitMutex, &named);
}

WaitResult WaitSystemMutex(void* mutex, uint32_t timeout) {
    return LockRobust(&StateOf<MutexState>(mutex)->mutex, timeout);
}

// A recursive robust mutex refuses a thread that does not hold it (EPERM).
bool ReleaseSystemMutex(void* mutex) {
    return pthread_mutex_unlock(&StateOf<MutexState>(mutex)->mutex) == 0;
}

// A held robust mutex is on its holder's list, which the kernel walks when the holder ends:
// its memory must stay where it is.
void CloseSystemMutex(void* mutex, bool maybeHeld) {
    CloseObject(mutex, maybeHeld);
}

bool CreateToken(TokenSlot* token, uint32_t maximum) {
    token->count = 0;
    token->maximum = maximum;
    return true;
}

// Only the thread that holds the mutex waits on or posts its record's token, so the system
// mutex already orders every access: plain loads and stores suffice, with no read-modify-write
// on the lock's path. For the same reason a token that is empty stays empty for the whole
// wait, which just sleeps out its time (the futex word is the count itself).
WaitResult WaitToken(TokenSlot* token, uint32_t timeout) {
    const uint32_t count = Atomic(token->count).load(std::memory_order_relaxed);
    if (count > 0) {
        Atomic(token->count).store(count - 1, std::memory_order_relaxed);
        return WaitResult::kAcquired;
    }
    Deadline deadline(timeout);
    while (!deadline.Expired()) {
        syscall(SYS_futex, &token->count, FUTEX_WAIT_BITSET | FUTEX_PRIVATE_FLAG, 0,
                deadline.Absolute(), nullptr, FUTEX_BITSET_MATCH_ANY);
    }
    return WaitResult::kTimedOut;
}

bool PostToken(TokenSlot* token) {
    const uint32_t count = Atomic(token->count).load(std::memory_order_relaxed);
    if (count >= token->maximum) return false;
    Atomic(token->count).store(count + 1, std::memory_order_relaxed);
    return true;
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
