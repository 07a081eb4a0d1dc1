// Named mutexes on linux: waiting, the hand-off and abandonment. The uncontended paths are
// inline in mutex_paths.h.
//
// The mutex is one robust word (robust_list.h) holding its owner's thread id, on the owner's
// robust list while it owns it, so the kernel marks the word kOwnerDied when the owner ends
// holding it, its thread or its whole process, and the next owner is told the mutex was
// abandoned. Uncontended, a lock is one compare-and-swap of 0 to the caller's id and a release
// one of the id back to 0, each with the list's link or unlink beside it.
//
// Waiters queue in the wait queue of wait_queue.h, and the word carries kWaitersBit while any is
// queued, so that a release finds it and takes the queue's lock. A release with waiters present
// hands the mutex to the oldest living one: the word goes from the releaser's id to the
// waiter's, never through 0, so the releaser (or any other thread) cannot take it back first.
//
// A waiter must be covered by the kernel from the moment the word may name it, before it has
// woken to link the word's node into its own list (where the previous owner may still have
// it): while it may be granted it names the node as its list's `pending` entry, which the
// kernel also looks at. That is what arming is: a queued waiter is kArriving until it has set
// `pending` (outside the lock, whose own calls use `pending`), then kWaiting, when a release
// may grant it; it disarms (back to kArriving, by compare-and-swap against its grant) before it
// takes the lock again. A release grants only armed waiters, and checks after writing the
// waiter's id that the waiter is still alive: one that died meanwhile may have ended before the
// word named it, so the word is marked abandoned there as the kernel would have.
//
// An armed waiter sleeps on its own word and on the mutex's word at once (futex_waitv): a grant
// wakes just it, and the kernel's wake when an owner dies reaches one waiter, which wakes all
// the others and takes the lock to give the abandoned mutex to the oldest. A waiter killed in
// its wait is met as dead and passed over; one killed after its grant owned the mutex, so the
// next owner finds it abandoned, as on Windows.
#include <atomic>

#include "ipc_platform.h"
#include "robust_list.h"
#include "sync_handles.h"
#include "wait_queue.h"

namespace mire::platform::sync {
namespace {

std::atomic_ref<uint32_t> Word(NamedMutex* state) {
    return Atomic(state->word);
}

uint32_t Owner(uint32_t word) {
    return word & kTidMask;
}

// Takes the word, seen without an owner, for the calling thread, marking waiters when
// `others`; false when it has an owner or changed meanwhile.
bool TakeWord(NamedMutex* state, RobustHead* head, uint32_t seen, uint32_t self, bool others) {
    if (Owner(seen) != 0) return false;
    void** node = NodeOf(&state->word);
    SetPending(head, node);
    if (!Word(state).compare_exchange_strong(seen, self | (others ? kWaitersBit : 0),
                                             std::memory_order_acquire,
                                             std::memory_order_relaxed)) {
        SetPending(head, nullptr);
        return false;
    }
    LinkNode(head, node);
    SetPending(head, nullptr);
    return true;
}

enum class Handed { kGranted, kRetry, kDied };

// Under the lock, the word held by the caller or by no one (`seen`): gives the mutex to a
// waiting waiter. kRetry: the waiter was disarming, or the word changed; kDied: the waiter was
// dead once its id was written, and the word is left abandoned.
Handed HandTo(NamedMutex* state, Waiter* waiter, bool abandoned, uint32_t seen) {
    WaitQueue* queue = QueueOf(state);
    // A word without an owner keeps the waiters mark through the grant, so that no other
    // thread can take it meanwhile; only the granted waiter may, itself.
    if (Owner(seen) == 0 && (seen & kWaitersBit) == 0 &&
        !Word(state).compare_exchange_strong(seen, seen | kWaitersBit, std::memory_order_relaxed))
        return Handed::kRetry;
    const uint32_t thread = waiter->thread;
    if (!Reserve(queue, waiter, abandoned ? kGrantAbandoned : 0)) return Handed::kRetry;
    const uint32_t want = thread | (AnyOther(queue, waiter) ? kWaitersBit : 0);
    while (!Word(state).compare_exchange_weak(seen, want, std::memory_order_release,
                                              std::memory_order_relaxed)) {
        if (Owner(seen) == thread) break;
    }
    if (!Alive(queue, waiter)) {
        seen = Word(state).load(std::memory_order_relaxed);
        while (Owner(seen) == thread &&
               !Word(state).compare_exchange_weak(seen, (seen & kWaitersBit) | kOwnerDied,
                                                  std::memory_order_relaxed)) {
        }
        return Handed::kDied;
    }
    Wake(queue, waiter);
    return Handed::kGranted;
}

// Under the lock, the word held by the caller or by no one: gives the mutex to the oldest
// living armed waiter (older than `mine`, the caller's own place, when given), as abandoned
// when the word says so. False when there is none.
bool GiveToOldest(NamedMutex* state, Waiter* mine) {
    for (;;) {
        const uint32_t seen = Word(state).load(std::memory_order_relaxed);
        Waiter* waiter = Oldest(QueueOf(state), mine);
        if (waiter == nullptr) return false;
        if (HandTo(state, waiter, (seen & kOwnerDied) != 0, seen) == Handed::kGranted) return true;
    }
}

// Under the lock: the caller leaves the queue; the mark goes once no waiter is left.
void LeaveQueue(NamedMutex* state, Waiter* mine) {
    if (mine != nullptr) Dequeue(QueueOf(state), mine);
    if (AnyOther(QueueOf(state), nullptr)) return;
    Word(state).fetch_and(~kWaitersBit, std::memory_order_relaxed);
}

enum class Woke { kOwner, kRecheck, kTimedOut };

// Arms the queued waiter and sleeps until it owns the mutex (kOwner, its node linked) or must
// look again under the lock: the word has no owner (kRecheck) or the deadline passed
// (kTimedOut). Both of the latter leave it disarmed.
Woke SleepArmed(NamedMutex* state, RobustHead* head, Waiter* mine, Deadline& deadline,
                uint32_t self, bool* abandoned) {
    void** node = NodeOf(&state->word);
    SetPending(head, node);
    Atomic(mine->word).store(kWaiting, std::memory_order_release);
    for (;;) {
        uint32_t seen = Word(state).load(std::memory_order_acquire);
        if (WordOf(mine) == kGranted) {
            // The grant is this waiter's, also past its deadline: the word names it, or has no
            // owner (the granter died before writing it), or is about to be written.
            const uint32_t owner = Owner(seen);
            if (owner != self && owner != 0) {
                Deadline forever(MIRE_WAIT_FOREVER);
                FutexWaitEither(&state->word, seen, &mine->word, kGranted, forever, true);
                continue;
            }
            if (owner == 0 && !Word(state).compare_exchange_strong(
                                  seen, self | (seen & kWaitersBit), std::memory_order_acquire))
                continue;
            *abandoned = (mine->note & kGrantAbandoned) != 0 || (seen & kOwnerDied) != 0;
            LinkNode(head, node);
            SetPending(head, nullptr);
            return Woke::kOwner;
        }
        const bool expired = deadline.Expired();
        if (Owner(seen) == 0 || expired) {
            // An owner died: every waiter looks, so that the mutex is given on even if the one
            // the kernel woke is killed too.
            if ((seen & kOwnerDied) != 0) FutexWakeAll(&state->word, true);
            uint32_t armed = kWaiting;
            if (!Atomic(mine->word)
                     .compare_exchange_strong(armed, kArriving, std::memory_order_acq_rel))
                continue;
            SetPending(head, nullptr);
            return expired ? Woke::kTimedOut : Woke::kRecheck;
        }
        FutexWaitEither(&state->word, seen, &mine->word, kWaiting, deadline, true);
    }
}

WaitResult Owned(NamedMutex* state, bool abandoned) {
    if (!abandoned) return WaitResult::kAcquired;
    // The ended owner's further takes end with it.
    state->extraTakes = 0;
    return WaitResult::kAbandoned;
}

// The word was not free at the first try: waits in the queue.
WaitResult LockNamedQueued(NamedMutex* state, uint32_t timeout, uint32_t self) {
    RobustHead* head = ThreadRobustHead();
    if (head == nullptr) return WaitResult::kFailed;
    WaitQueue* queue = QueueOf(state);
    Deadline deadline(timeout);
    QueueLock lock(queue);
    if (!lock.locked()) return WaitResult::kFailed;
    Waiter node{};
    Waiter* mine = nullptr;
    for (;;) {
        uint32_t seen = Word(state).load(std::memory_order_acquire);
        // No owner: free, or abandoned. It goes to the oldest armed waiter before this one,
        // unless a waiter granted it already is about to take it.
        if (Owner(seen) == 0 && !AnyGranted(queue) && !GiveToOldest(state, mine)) {
            seen = Word(state).load(std::memory_order_relaxed);
            if (!TakeWord(state, head, seen, self, AnyOther(queue, mine))) continue;
            if (mine != nullptr) Dequeue(queue, mine);
            return Owned(state, (seen & kOwnerDied) != 0);
        }
        seen = Word(state).load(std::memory_order_relaxed);
        if (deadline.Expired()) {
            LeaveQueue(state, mine);
            return WaitResult::kTimedOut;
        }
        if ((seen & kWaitersBit) == 0 && !Word(state).compare_exchange_strong(
                                             seen, seen | kWaitersBit, std::memory_order_relaxed))
            continue;
        if (mine == nullptr && (mine = Enqueue(queue, &node, self, kArriving)) == nullptr) {
            LeaveQueue(state, nullptr);
            return WaitResult::kFailed;
        }
        lock.Unlock();
        bool abandoned = false;
        const Woke woke = SleepArmed(state, head, mine, deadline, self, &abandoned);
        if (!lock.Lock()) {
            DequeueUnlocked(queue, mine);
            return woke == Woke::kOwner ? Owned(state, abandoned) : WaitResult::kFailed;
        }
        if (woke == Woke::kOwner) {
            Dequeue(queue, mine);
            return Owned(state, abandoned);
        }
    }
}

}  // namespace

// A lock whose compare-and-swap found the word taken (`seen`): a further take by the owner,
// counted beside the word, or a wait.
WaitResult LockNamedContended(NamedMutex* state, uint32_t seen, uint32_t timeout, uint32_t self) {
    if (Owner(seen) == self) {
        if (state->extraTakes == UINT32_MAX) return WaitResult::kFailed;
        ++state->extraTakes;
        ++namedExtraTakes;
        return WaitResult::kAcquired;
    }
    if (timeout == 0 && Owner(seen) != 0) return WaitResult::kTimedOut;
    return LockNamedQueued(state, timeout, self);
}

// The calling thread has further takes of some named mutex: one of this one's is given back
// when the caller owns it.
bool GiveBackNamedTake(NamedMutex* state, uint32_t self) {
    if (state->extraTakes == 0 || Owner(Word(state).load(std::memory_order_relaxed)) != self)
        return false;
    --state->extraTakes;
    --namedExtraTakes;
    return true;
}

// A release that found waiters marked, or by a thread that does not own the mutex.
bool ReleaseNamedContended(NamedMutex* state, uint32_t self) {
    if (Owner(Word(state).load(std::memory_order_relaxed)) != self) return false;
    RobustHead* head = robustHead;
    QueueLock lock(QueueOf(state));
    if (!lock.locked()) return false;
    // From the unlink on, `pending` alone covers this thread, so no call of the C library's
    // robust mutexes is made until the word no longer names it.
    void** node = NodeOf(&state->word);
    SetPending(head, node);
    UnlinkNode(node);
    if (!GiveToOldest(state, nullptr)) {
        uint32_t seen = Word(state).load(std::memory_order_relaxed);
        const uint32_t want =
            (seen & kOwnerDied) | (AnyOther(QueueOf(state), nullptr) ? kWaitersBit : 0);
        while (!Word(state).compare_exchange_weak(seen, want, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        }
    }
    SetPending(head, nullptr);
    return true;
}

}  // namespace mire::platform::sync
