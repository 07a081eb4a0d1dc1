// The waiters of a linux mutex, semaphore or event, and their grants. Each kind's file keeps
// its own rules (mutex.cpp, named_mutex.cpp, semaphore.cpp, event.cpp); this is what they share.
//
// A thread that must wait joins the object's queue under the queue's lock and sleeps on a word
// of its own, so that a release reaches exactly the waiter it is for: the release grants the
// waiter (its word becomes kGranted) at that moment, under the lock, and from then on the
// grant is the waiter's whatever else happens (its own time-out running out before it woke
// included). Waiters are granted oldest first.
//
// An unnamed object's waiters are threads of one process: each waits in a record on its own
// stack, linked into the queue, and a grant takes it out of the queue.
//
// A named object's waiters may be in any process, and any of them may be killed, so each
// waits in a slot of a table in the object's shared state and holds the slot's presence word
// (robust_list.h) while it waits: the kernel marks that word when the waiter ends, so a
// release meets a killed waiter as dead and frees its slot instead of granting it. The table
// has a slot for every thread the kernel can run at once (its thread ids stay below 2^22), so
// a waiter always finds one; its pages are taken only as far as slots were ever used at once.
// The queue's order is each slot's ticket. Every change to the table is one store to a slot's
// word or presence, and the lock is robust: whoever takes it over from a killed holder finds
// every slot in a state that makes sense and wakes again each granted waiter, whose wake the
// holder may not have lived to make. A waiter killed after its grant takes the grant with it,
// as on Windows: a semaphore's unit is gone, a mutex abandoned (named_mutex.cpp).
#ifndef MIRE_IPC_POSIX_WAIT_QUEUE_H
#define MIRE_IPC_POSIX_WAIT_QUEUE_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>

#include "robust_list.h"
#include "sync_handles.h"

namespace mire::platform::sync {

// A waiter's word.
constexpr uint32_t kFree = 0;      // a slot that no waiter holds
constexpr uint32_t kArriving = 1;  // queued, not to be granted yet (see named_mutex.cpp)
constexpr uint32_t kWaiting = 2;   // queued, to be granted
constexpr uint32_t kGranted = 3;

// What a grant may carry: the mutex was abandoned by its owner.
constexpr uint32_t kGrantAbandoned = 1;

struct Waiter {
    uint32_t presence;  // named: the waiter's thread id while it holds the slot (robust)
    uint32_t word;      // the futex its waiter sleeps on
    uint32_t thread;    // the waiter's thread id
    uint32_t ticket;    // named: order of arrival
    uint32_t note;      // what its grant carries
    uint32_t spare;
    void* robustPrevious;  // the presence word's node on its waiter's robust list
    void* robustNext;
    Waiter* newer;  // unnamed: the queue, oldest first
    Waiter* older;
    uint64_t padding;
};
static_assert(sizeof(Waiter) == 64);
static_assert(offsetof(Waiter, robustNext) - offsetof(Waiter, presence) == kNodeOffset);

// The queue. A kind's state is its own fields, then the queue on the next cache line, then,
// for a named object, the slot table.
struct alignas(64) WaitQueue {
    pthread_mutex_t lock;
    uint32_t shared;      // named: the state is seen by other processes
    uint32_t nextTicket;  // named
    uint32_t reach;       // named: slots from here on are free
    uint32_t spare;
    Waiter* oldest;  // unnamed
    Waiter* newest;
};

constexpr size_t kSlotCount = size_t{1} << 22;

template <typename Fields>
constexpr size_t QueueOffset() {
    return (sizeof(Fields) + alignof(WaitQueue) - 1) / alignof(WaitQueue) * alignof(WaitQueue);
}

template <typename Fields>
WaitQueue* QueueOf(Fields* fields) {
    return reinterpret_cast<WaitQueue*>(reinterpret_cast<char*>(fields) + QueueOffset<Fields>());
}

// The bytes of a kind's state.
template <typename Fields>
constexpr size_t StateBytes(bool named) {
    return QueueOffset<Fields>() + sizeof(WaitQueue) + (named ? kSlotCount * sizeof(Waiter) : 0);
}

// Sets up a new queue.
bool InitQueue(WaitQueue* queue, bool named);

// The queue's lock. Taken over from a killed holder, it wakes every granted waiter again.
class QueueLock {
  public:
    explicit QueueLock(WaitQueue* queue) : queue_(queue) { Lock(); }
    ~QueueLock() { Unlock(); }
    QueueLock(const QueueLock&) = delete;
    QueueLock& operator=(const QueueLock&) = delete;

    bool locked() const { return locked_; }
    bool Lock();
    void Unlock();

  private:
    WaitQueue* queue_;
    bool locked_ = false;
};

// All of the calls below but Sleep are made under the lock.

// Queues the calling thread with `word` (kWaiting or kArriving): in `node` for an unnamed
// object, in a slot of the table for a named one (null when no slot can be had).
Waiter* Enqueue(WaitQueue* queue, Waiter* node, uint32_t self, uint32_t word);

// Takes a queued or granted waiter out: its slot is free again.
void Dequeue(WaitQueue* queue, Waiter* waiter);

// Gives up a named waiter's slot without the lock, which could not be had: the slot is then
// met as a killed waiter's. (An unnamed object's lock is never lost.)
void DequeueUnlocked(WaitQueue* queue, Waiter* waiter);

// False for a waiter killed while it holds its slot.
inline bool Alive(const WaitQueue* queue, Waiter* waiter) {
    return queue->shared == 0 ||
           (Atomic(waiter->presence).load(std::memory_order_acquire) & kTidMask) != 0;
}

// The oldest living waiter whose word is kWaiting, or null; the slots of killed waiters met on
// the way are freed. `older`, when given, is a queued waiter to compare with: null is returned
// when it arrived first.
Waiter* Oldest(WaitQueue* queue, Waiter* older = nullptr);

// Whether any waiter other than `except` holds a place (queued, or granted and not gone).
bool AnyOther(WaitQueue* queue, const Waiter* except);

// Whether any waiter is queued and not granted.
bool AnyQueued(WaitQueue* queue);

// Marks a waiting waiter granted with `note`; false when it is no longer waiting. A granted
// unnamed waiter is out of the queue and may be gone as soon as its word says so.
bool Reserve(WaitQueue* queue, Waiter* waiter, uint32_t note);

// Wakes a granted waiter.
inline void Wake(WaitQueue* queue, Waiter* waiter) {
    FutexWakeOne(&waiter->word, queue->shared != 0);
}

inline bool Grant(WaitQueue* queue, Waiter* waiter, uint32_t note) {
    if (!Reserve(queue, waiter, note)) return false;
    Wake(queue, waiter);
    return true;
}

// Grants every waiting waiter.
void GrantAll(WaitQueue* queue);

// Whether a granted named waiter is alive and not yet gone.
bool AnyGranted(WaitQueue* queue);

// Sleeps while the waiter's word is `expected`, until woken or the deadline (without the lock).
inline void Sleep(WaitQueue* queue, Waiter* waiter, uint32_t expected, Deadline& deadline) {
    FutexWait(&waiter->word, expected, deadline, queue->shared != 0);
}

enum class Outcome { kReleased, kTimedOut, kFailed };

// Without the lock, a waiter queued as kWaiting: sleeps until it is granted or the deadline
// passes, and leaves the queue. A grant made after the deadline passed, but before the waiter
// took the lock to leave, is still its own: the release that made it counted it. On kTimedOut
// the caller holds the lock again, through `lock`.
Outcome AwaitGrant(WaitQueue* queue, QueueLock& lock, Waiter* waiter, Deadline& deadline);

// The waiter's word once its own wait is over, acquiring what its grant published.
inline uint32_t WordOf(Waiter* waiter) {
    return Atomic(waiter->word).load(std::memory_order_acquire);
}

}  // namespace mire::platform::sync

#endif
