// Counting semaphores on linux. The count is one futex word, changed without a lock, so a
// process killed in a call leaves nothing held. A post wakes the threads sleeping on the word
// and the first to take the count has it: unlike Windows, where a post with a waiter present
// satisfies that waiter at once, the poster (or any thread that comes first) may take a count
// it has just posted. No count is lost either way; a grant to a waiter would need a queue of
// waiters beside the word and a lock around every post that finds one.
#include <atomic>

#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {
namespace {

using sync::Atomic;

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

}  // namespace

void* CreateSystemSemaphore(const char* name, const MireWChar*, int32_t initial, int32_t maximum,
                            const MireSecurityAttributes* attributes) {
    const SemaphoreSetup setup{initial, maximum};
    return sync::MakeObject<SemaphoreState>(name, MIRE_OBJECT_SEMAPHORE, true, attributes,
                                            InitSemaphore, &setup);
}

void* OpenSystemSemaphore(const char* name, const MireWChar*) {
    return sync::MakeObject<SemaphoreState>(name, MIRE_OBJECT_SEMAPHORE, false, nullptr,
                                            InitSemaphore, nullptr);
}

WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout) {
    SemaphoreState* state = sync::StateOf<SemaphoreState>(semaphore);
    sync::Deadline deadline(timeout);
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
        sync::FutexWait(&state->count, 0, deadline, true);
        Atomic(state->waiters).fetch_sub(1);
    }
}

bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous) {
    SemaphoreState* state = sync::StateOf<SemaphoreState>(semaphore);
    uint32_t before = Atomic(state->count).load(std::memory_order_relaxed);
    do {
        if (static_cast<int64_t>(before) + count > state->maximum) return false;
    } while (!Atomic(state->count).compare_exchange_weak(before, before + count));
    *previous = static_cast<int32_t>(before);
    if (Atomic(state->waiters).load() > 0) sync::FutexWakeAll(&state->count, true);
    return true;
}

void CloseSystemSemaphore(void* semaphore) {
    sync::CloseObject(semaphore, false);
}

}  // namespace mire::platform
