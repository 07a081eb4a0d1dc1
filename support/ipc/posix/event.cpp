// Events on linux, with the semantics of the win32 objects. Sections: the state and its
// slots; finding living waiters; the seam's calls.
//
// A set or a pulse releases a waiter by a grant: the waiter's own slot is marked granted
// under the event's lock, at the moment of the set, and from then on the release is that
// waiter's whatever else happens (a reset, another set or pulse, a later arrival, the
// waiter's own time-out running out before it woke). So an automatic-reset set with waiters
// present releases exactly one of them and leaves the event unsignalled, back-to-back sets
// release one waiter each, and a pulse releases just the waiters present at that moment.
// The oldest waiter is granted first.
//
// A waiter holds its slot's presence lock, a robust mutex, for the whole of its wait. A
// waiter killed inside its wait leaves that lock to the kernel, which marks it abandoned:
// before granting a slot, the setter tries the lock, and a slot whose lock it gets is a dead
// waiter's, freed without a grant. So a dead waiter never absorbs a release nor leaves one
// behind. A waiter killed after its grant had been released already, as on Windows.
//
// The state is changed only under the event's lock, also robust: the next caller takes it
// over from a holder that was killed, and every step leaves the slots in a state that the
// checks above make sense of. A waiter sleeps on its own slot's word, so a grant wakes just
// the waiter it releases.
//
// At most kSlots threads wait in slots at once; further waiters queue for a slot (sleeping
// on `slotFreed`) and count as arrived once they have one, but meanwhile they take the
// event's signalled state like any arrival.
#include <errno.h>
#include <pthread.h>

#include <atomic>

#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {
namespace {

using sync::Atomic;

// ---- The state and its slots ----

constexpr uint32_t kSlots = 128;

// A slot's word.
constexpr uint32_t kFree = 0;
constexpr uint32_t kWaiting = 1;
constexpr uint32_t kGranted = 2;

struct WaiterSlot {
    uint32_t word;    // kFree, kWaiting or kGranted: the futex its waiter sleeps on
    uint32_t ticket;  // order of arrival
    uint32_t ready;   // `presence` has been initialised
    pthread_mutex_t presence;
};

struct EventState {
    pthread_mutex_t lock;
    uint32_t manualReset;
    uint32_t signalled;
    uint32_t shared;  // the event is named: its words are seen by other processes
    uint32_t nextTicket;
    uint32_t reach;      // slots at this index and above were never used
    uint32_t slotFreed;  // futex word of the waiters queued for a slot
    uint32_t queued;     // waiters queued for a slot
    WaiterSlot slots[kSlots];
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
    state->shared = setup->named ? 1 : 0;
    return sync::InitRobustMutex(&state->lock, PTHREAD_MUTEX_NORMAL, setup->named);
}

// Wakes the waiter of a granted slot, or those queued for a slot. Wakes are made under the
// lock, so that a caller killed before making one leaves the lock abandoned, and the next
// holder makes them all again.
void WakeSlot(EventState* state, WaiterSlot* slot) {
    sync::FutexWakeOne(&slot->word, state->shared != 0);
}

void WakeQueued(EventState* state) {
    Atomic(state->slotFreed).fetch_add(1, std::memory_order_relaxed);
    sync::FutexWakeAll(&state->slotFreed, state->shared != 0);
}

// The lock of an event. One taken over from a killed holder: every step leaves the state
// making sense, but the wakes that the holder owed may not have been made.
class EventLock {
  public:
    explicit EventLock(EventState* state) : state_(state) { Lock(); }
    ~EventLock() { Unlock(); }
    EventLock(const EventLock&) = delete;
    EventLock& operator=(const EventLock&) = delete;

    bool locked() const { return locked_; }

    bool Lock() {
        const WaitResult result = sync::LockRobust(&state_->lock, MIRE_WAIT_FOREVER);
        locked_ = result != WaitResult::kFailed;
        if (result == WaitResult::kAbandoned) {
            for (uint32_t i = 0; i < state_->reach; ++i) {
                WaiterSlot* slot = &state_->slots[i];
                if (Atomic(slot->word).load(std::memory_order_relaxed) == kGranted)
                    WakeSlot(state_, slot);
            }
            WakeQueued(state_);
        }
        return locked_;
    }

    void Unlock() {
        if (!locked_) return;
        locked_ = false;
        pthread_mutex_unlock(&state_->lock);
    }

  private:
    EventState* state_;
    bool locked_ = false;
};

// Under the lock: frees a slot whose presence lock is not held, and lets a queued waiter
// have it.
void FreeSlot(EventState* state, WaiterSlot* slot) {
    Atomic(slot->word).store(kFree, std::memory_order_relaxed);
    if (state->queued > 0) WakeQueued(state);
}

// Under the lock: takes a slot's presence lock, which is free or was left by a killed
// waiter. False when a living thread holds it.
bool TakePresence(EventState* state, WaiterSlot* slot) {
    if (slot->ready == 0) {
        if (!sync::InitRobustMutex(&slot->presence, PTHREAD_MUTEX_NORMAL, state->shared != 0))
            return false;
        slot->ready = 1;
    }
    const int rc = pthread_mutex_trylock(&slot->presence);
    if (rc == 0) return true;
    if (rc == EOWNERDEAD && pthread_mutex_consistent(&slot->presence) == 0) return true;
    // Not recoverable (its last holder was killed while another gave up on it): the lock is
    // made anew, as nobody holds it.
    if (rc != EBUSY) slot->ready = 0;
    return false;
}

// Under the lock: a slot for the calling thread, its presence lock taken; null when every
// slot has a living waiter. Free slots come first, then never-used ones, then the slots of
// killed waiters (a grant that its waiter did not live to take up).
WaiterSlot* ClaimSlot(EventState* state) {
    for (uint32_t i = 0; i < state->reach; ++i) {
        WaiterSlot* slot = &state->slots[i];
        if (Atomic(slot->word).load(std::memory_order_relaxed) == kFree &&
            TakePresence(state, slot))
            return slot;
    }
    if (state->reach < kSlots) {
        WaiterSlot* slot = &state->slots[state->reach];
        if (TakePresence(state, slot)) {
            ++state->reach;
            return slot;
        }
        return nullptr;
    }
    for (WaiterSlot& slot : state->slots) {
        if (TakePresence(state, &slot)) return &slot;
    }
    return nullptr;
}

// ---- Finding living waiters ----

// Under the lock: whether a waiting slot's waiter is alive. The presence lock of a living
// waiter is held; one that can be taken was left by a killed waiter, whose slot is freed,
// as is one whose lock had to be given up as not recoverable.
bool WaiterAlive(EventState* state, WaiterSlot* slot) {
    if (TakePresence(state, slot)) {
        pthread_mutex_unlock(&slot->presence);
    } else if (slot->ready != 0) {
        return true;
    }
    FreeSlot(state, slot);
    return false;
}

void Grant(EventState* state, WaiterSlot* slot) {
    Atomic(slot->word).store(kGranted, std::memory_order_release);
    WakeSlot(state, slot);
}

// Under the lock: grants the oldest living waiter; false when there is none.
bool GrantOldest(EventState* state) {
    for (;;) {
        WaiterSlot* oldest = nullptr;
        uint32_t oldestAge = 0;
        for (uint32_t i = 0; i < state->reach; ++i) {
            WaiterSlot* slot = &state->slots[i];
            if (Atomic(slot->word).load(std::memory_order_relaxed) != kWaiting) continue;
            const uint32_t age = state->nextTicket - slot->ticket;
            if (oldest == nullptr || age > oldestAge) {
                oldest = slot;
                oldestAge = age;
            }
        }
        if (oldest == nullptr) return false;
        if (WaiterAlive(state, oldest)) {
            Grant(state, oldest);
            return true;
        }
    }
}

// Under the lock: grants every living waiter.
void GrantAll(EventState* state) {
    for (uint32_t i = 0; i < state->reach; ++i) {
        WaiterSlot* slot = &state->slots[i];
        if (Atomic(slot->word).load(std::memory_order_relaxed) == kWaiting &&
            WaiterAlive(state, slot))
            Grant(state, slot);
    }
}

// Under the lock: takes the signalled state as an arriving waiter does.
bool TakeSignal(EventState* state) {
    if (state->signalled == 0) return false;
    if (state->manualReset == 0) state->signalled = 0;
    return true;
}

// Under the lock: the signalled state was set; waiters queued for a slot may take it.
void Signal(EventState* state) {
    state->signalled = 1;
    if (state->queued > 0) WakeQueued(state);
}

// Under the lock: the waiter leaves its slot, with whether it had been granted.
bool LeaveSlot(EventState* state, WaiterSlot* slot) {
    const bool granted = Atomic(slot->word).load(std::memory_order_acquire) == kGranted;
    pthread_mutex_unlock(&slot->presence);
    FreeSlot(state, slot);
    return granted;
}

// Under the lock: waits for a slot while every slot is taken; the slot, or null when the
// event's signal was taken meanwhile (*result kAcquired) or the wait ended (*result says how).
WaiterSlot* ArriveInSlot(EventState* state, EventLock& lock, sync::Deadline& deadline,
                         WaitResult* result) {
    const bool shared = state->shared != 0;
    for (;;) {
        if (TakeSignal(state)) {
            *result = WaitResult::kAcquired;
            return nullptr;
        }
        if (deadline.Expired()) {
            *result = WaitResult::kTimedOut;
            return nullptr;
        }
        if (WaiterSlot* slot = ClaimSlot(state)) return slot;
        ++state->queued;
        const uint32_t seen = Atomic(state->slotFreed).load(std::memory_order_relaxed);
        lock.Unlock();
        sync::FutexWait(&state->slotFreed, seen, deadline, shared);
        if (!lock.Lock()) {
            *result = WaitResult::kFailed;
            return nullptr;
        }
        --state->queued;
    }
}

}  // namespace

// ---- The seam's calls ----

void* CreateSystemEvent(const char* name, const MireWChar*, bool manualReset, bool initialState,
                        const MireSecurityAttributes* attributes) {
    const EventSetup setup{manualReset, initialState, name != nullptr};
    return sync::MakeObject<EventState>(name, MIRE_OBJECT_EVENT, true, attributes, InitEvent,
                                        &setup);
}

void* OpenSystemEvent(const char* name, const MireWChar*) {
    return sync::MakeObject<EventState>(name, MIRE_OBJECT_EVENT, false, nullptr, InitEvent,
                                        nullptr);
}

WaitResult WaitSystemEvent(void* event, uint32_t timeout) {
    EventState* state = sync::StateOf<EventState>(event);
    const bool shared = state->shared != 0;
    sync::Deadline deadline(timeout);
    EventLock lock(state);
    if (!lock.locked()) return WaitResult::kFailed;
    WaitResult result = WaitResult::kFailed;
    WaiterSlot* slot = ArriveInSlot(state, lock, deadline, &result);
    if (slot == nullptr) return result;
    slot->ticket = state->nextTicket++;
    Atomic(slot->word).store(kWaiting, std::memory_order_relaxed);
    lock.Unlock();

    for (;;) {
        sync::FutexWait(&slot->word, kWaiting, deadline, shared);
        const bool granted = Atomic(slot->word).load(std::memory_order_acquire) == kGranted;
        if (!granted && !deadline.Expired()) continue;
        if (!lock.Lock()) {
            // Left without the lock: the slot looks like a killed waiter's and is freed by
            // the next set.
            pthread_mutex_unlock(&slot->presence);
            return granted ? WaitResult::kAcquired : WaitResult::kFailed;
        }
        // A grant made after the deadline passed, but before the lock, is still this
        // waiter's: the set that made it counted it as released.
        return LeaveSlot(state, slot) ? WaitResult::kAcquired : WaitResult::kTimedOut;
    }
}

bool SetSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    EventLock lock(state);
    if (!lock.locked()) return false;
    if (state->manualReset != 0) {
        GrantAll(state);
        Signal(state);
    } else if (!GrantOldest(state)) {
        Signal(state);
    }
    return true;
}

bool ResetSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    EventLock lock(state);
    if (!lock.locked()) return false;
    state->signalled = 0;
    return true;
}

bool PulseSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    EventLock lock(state);
    if (!lock.locked()) return false;
    if (state->manualReset != 0)
        GrantAll(state);
    else
        GrantOldest(state);
    state->signalled = 0;
    return true;
}

void CloseSystemEvent(void* event) {
    sync::CloseObject(event, false);
}

}  // namespace mire::platform
