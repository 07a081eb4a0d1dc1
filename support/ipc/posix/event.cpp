// Events on linux, with the semantics of the win32 objects, over the wait queue of
// wait_queue.h: a set or a pulse releases each waiter by a grant, made at the moment of the
// set and the waiter's from then on (a reset, another set or pulse, a later arrival, the
// waiter's own time-out running out before it woke take nothing back). So an automatic-reset
// set with waiters present releases exactly the oldest and leaves the event unsignalled,
// back-to-back sets release one waiter each, and a pulse releases just the waiters present at
// that moment, however many. A waiter killed in its wait is met as dead and neither absorbs a
// release nor leaves one behind.
#include "ipc_platform.h"
#include "sync_handles.h"
#include "wait_queue.h"

namespace mire::platform {
namespace {

using sync::Atomic;
using sync::QueueLock;
using sync::Waiter;
using sync::WaitQueue;

struct EventState {
    uint32_t manualReset;
    uint32_t signalled;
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
    return sync::InitQueue(sync::QueueOf(state), setup->named);
}

void* MakeEvent(const char* name, bool create, const MireSecurityAttributes* attributes,
                const EventSetup* setup) {
    return sync::MakeObject(name, MIRE_OBJECT_EVENT, create,
                            sync::StateBytes<EventState>(name != nullptr), attributes, InitEvent,
                            setup);
}

// Under the lock: takes the signalled state as an arriving waiter does.
bool TakeSignal(EventState* state) {
    if (state->signalled == 0) return false;
    if (state->manualReset == 0) state->signalled = 0;
    return true;
}

// Under the lock: grants the oldest living waiter; false when there is none.
bool GrantOldest(WaitQueue* queue) {
    for (Waiter* waiter; (waiter = sync::Oldest(queue)) != nullptr;) {
        if (sync::Grant(queue, waiter, 0)) return true;
    }
    return false;
}

}  // namespace

void* CreateSystemEvent(const char* name, const MireWChar*, bool manualReset, bool initialState,
                        const MireSecurityAttributes* attributes) {
    const EventSetup setup{manualReset, initialState, name != nullptr};
    return MakeEvent(name, true, attributes, &setup);
}

void* OpenSystemEvent(const char* name, const MireWChar*) {
    return MakeEvent(name, false, nullptr, nullptr);
}

WaitResult WaitSystemEvent(void* event, uint32_t timeout) {
    EventState* state = sync::StateOf<EventState>(event);
    WaitQueue* queue = sync::QueueOf(state);
    sync::Deadline deadline(timeout);
    QueueLock lock(queue);
    if (!lock.locked()) return WaitResult::kFailed;
    if (TakeSignal(state)) return WaitResult::kAcquired;
    if (deadline.Expired()) return WaitResult::kTimedOut;
    Waiter node{};
    Waiter* waiter = sync::Enqueue(queue, &node, CurrentThreadId(), sync::kWaiting);
    if (waiter == nullptr) return WaitResult::kFailed;
    lock.Unlock();
    switch (sync::AwaitGrant(queue, lock, waiter, deadline)) {
        case sync::Outcome::kReleased:
            return WaitResult::kAcquired;
        case sync::Outcome::kTimedOut:
            return WaitResult::kTimedOut;
        case sync::Outcome::kFailed:
            break;
    }
    return WaitResult::kFailed;
}

bool SetSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    WaitQueue* queue = sync::QueueOf(state);
    QueueLock lock(queue);
    if (!lock.locked()) return false;
    if (state->manualReset != 0) {
        sync::GrantAll(queue);
        state->signalled = 1;
    } else if (!GrantOldest(queue)) {
        state->signalled = 1;
    }
    return true;
}

bool ResetSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    QueueLock lock(sync::QueueOf(state));
    if (!lock.locked()) return false;
    state->signalled = 0;
    return true;
}

bool PulseSystemEvent(void* event) {
    EventState* state = sync::StateOf<EventState>(event);
    WaitQueue* queue = sync::QueueOf(state);
    QueueLock lock(queue);
    if (!lock.locked()) return false;
    if (state->manualReset != 0)
        sync::GrantAll(queue);
    else
        GrantOldest(queue);
    state->signalled = 0;
    return true;
}

void CloseSystemEvent(void* event) {
    sync::CloseObject(event, false);
}

}  // namespace mire::platform
