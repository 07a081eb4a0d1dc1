// Counting semaphores on linux, with the semantics of the win32 objects. The count is one word,
// taken and given without a lock while nobody waits, so an uncontended wait or post costs one
// compare-and-swap. A thread that finds no count waits in the wait queue of wait_queue.h, and
// the word then carries kQueued beside a count of 0: a post that sees it takes the queue's
// lock and grants the oldest waiters present, as many as it posts, in the post itself; only
// what is left over is added to the count. So the poster's own wait right after its post finds
// no count while waiters were present, and a waiter that timed out never takes a post: a post
// either granted it before it left the queue or never saw it.
//
// A waiter killed in its wait is met as dead and passed over. A waiter killed after its grant,
// before it woke, takes that unit with it, as on Windows.
#include <atomic>

#include "ipc_platform.h"
#include "sync_handles.h"
#include "wait_queue.h"

namespace mire::platform {
namespace {

using sync::Atomic;
using sync::QueueLock;
using sync::Waiter;
using sync::WaitQueue;

constexpr uint32_t kQueued = 0x80000000u;
constexpr uint32_t kCountMask = 0x7FFFFFFFu;

struct SemaphoreState {
    uint32_t count;  // the count, with kQueued while waiters are queued
    int32_t maximum;
};

struct SemaphoreSetup {
    int32_t initial;
    int32_t maximum;
    bool named;
};

bool InitSemaphore(void* memory, const void* context) {
    auto* state = static_cast<SemaphoreState*>(memory);
    const auto* setup = static_cast<const SemaphoreSetup*>(context);
    state->count = static_cast<uint32_t>(setup->initial);
    state->maximum = setup->maximum;
    return sync::InitQueue(sync::QueueOf(state), setup->named);
}

void* MakeSemaphore(const char* name, bool create, const MireSecurityAttributes* attributes,
                    const SemaphoreSetup* setup) {
    return sync::MakeObject(name, MIRE_OBJECT_SEMAPHORE, create,
                            sync::StateBytes<SemaphoreState>(name != nullptr), attributes,
                            InitSemaphore, setup);
}

std::atomic_ref<uint32_t> Count(SemaphoreState* state) {
    return Atomic(state->count);
}

// Takes one unit if there is one.
bool TakeUnit(SemaphoreState* state) {
    uint32_t seen = Count(state).load(std::memory_order_relaxed);
    while ((seen & kCountMask) != 0) {
        if (Count(state).compare_exchange_weak(seen, seen - 1, std::memory_order_acquire,
                                               std::memory_order_relaxed))
            return true;
    }
    return false;
}

// Under the lock, after a waiter left the queue: the mark goes once no waiter is left.
void UnmarkIfEmpty(SemaphoreState* state) {
    if (sync::AnyQueued(sync::QueueOf(state))) return;
    Count(state).fetch_and(kCountMask, std::memory_order_relaxed);
}

// No unit at the first try: waits in the queue.
WaitResult WaitQueued(SemaphoreState* state, uint32_t timeout) {
    WaitQueue* queue = sync::QueueOf(state);
    sync::Deadline deadline(timeout);
    QueueLock lock(queue);
    if (!lock.locked()) return WaitResult::kFailed;
    uint32_t seen = Count(state).load(std::memory_order_relaxed);
    for (;;) {
        if ((seen & kCountMask) != 0) {
            if (Count(state).compare_exchange_weak(seen, seen - 1, std::memory_order_acquire,
                                                   std::memory_order_relaxed))
                return WaitResult::kAcquired;
            continue;
        }
        if (deadline.Expired()) return WaitResult::kTimedOut;
        // Marked before the waiter is queued: a post that misses the mark finds the count.
        if (Count(state).compare_exchange_weak(seen, seen | kQueued, std::memory_order_relaxed))
            break;
    }
    Waiter node{};
    Waiter* waiter = sync::Enqueue(queue, &node, CurrentThreadId(), sync::kWaiting);
    if (waiter == nullptr) {
        UnmarkIfEmpty(state);
        return WaitResult::kFailed;
    }
    lock.Unlock();
    switch (sync::AwaitGrant(queue, lock, waiter, deadline)) {
        case sync::Outcome::kReleased:
            return WaitResult::kAcquired;
        case sync::Outcome::kTimedOut:
            UnmarkIfEmpty(state);
            return WaitResult::kTimedOut;
        case sync::Outcome::kFailed:
            break;
    }
    return WaitResult::kFailed;
}

// Waiters are queued: grants as many as the post allows, oldest first, and counts the rest.
bool PostQueued(SemaphoreState* state, int32_t count, int32_t* previous) {
    WaitQueue* queue = sync::QueueOf(state);
    QueueLock lock(queue);
    if (!lock.locked()) return false;
    uint32_t seen = Count(state).load(std::memory_order_relaxed);
    if (static_cast<int64_t>(seen & kCountMask) + count > state->maximum) return false;
    *previous = static_cast<int32_t>(seen & kCountMask);
    int32_t left = count;
    while (left > 0) {
        Waiter* waiter = sync::Oldest(queue);
        if (waiter == nullptr) break;
        if (sync::Grant(queue, waiter, 0)) --left;
    }
    const uint32_t mark = sync::AnyQueued(queue) ? kQueued : 0;
    while (!Count(state).compare_exchange_weak(
        seen, ((seen & kCountMask) + static_cast<uint32_t>(left)) | mark, std::memory_order_release,
        std::memory_order_relaxed)) {
    }
    return true;
}

}  // namespace

void* CreateSystemSemaphore(const char* name, const MireWChar*, int32_t initial, int32_t maximum,
                            const MireSecurityAttributes* attributes) {
    const SemaphoreSetup setup{initial, maximum, name != nullptr};
    return MakeSemaphore(name, true, attributes, &setup);
}

void* OpenSystemSemaphore(const char* name, const MireWChar*) {
    return MakeSemaphore(name, false, nullptr, nullptr);
}

WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout) {
    SemaphoreState* state = sync::StateOf<SemaphoreState>(semaphore);
    if (TakeUnit(state)) return WaitResult::kAcquired;
    if (timeout == 0) return WaitResult::kTimedOut;
    return WaitQueued(state, timeout);
}

bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous) {
    SemaphoreState* state = sync::StateOf<SemaphoreState>(semaphore);
    uint32_t seen = Count(state).load(std::memory_order_relaxed);
    while ((seen & kQueued) == 0) {
        if (static_cast<int64_t>(seen) + count > state->maximum) return false;
        if (Count(state).compare_exchange_weak(seen, seen + static_cast<uint32_t>(count),
                                               std::memory_order_release,
                                               std::memory_order_relaxed)) {
            *previous = static_cast<int32_t>(seen);
            return true;
        }
    }
    return PostQueued(state, count, previous);
}

void CloseSystemSemaphore(void* semaphore) {
    sync::CloseObject(semaphore, false);
}

}  // namespace mire::platform
