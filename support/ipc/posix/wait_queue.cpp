// The queue of a linux mutex, semaphore or event (wait_queue.h). Sections: the lock; the slots
// of a named object; the queue's calls.
#include "wait_queue.h"

#include <errno.h>
#include <sys/mman.h>
#include <unistd.h>

namespace mire::platform::sync {
namespace {

// ---- The slots of a named object ----

Waiter* Slots(WaitQueue* queue) {
    return reinterpret_cast<Waiter*>(queue + 1);
}

uint32_t LoadWord(Waiter* waiter) {
    return Atomic(waiter->word).load(std::memory_order_relaxed);
}

// Frees a slot; slots from `reach` on are always free.
void FreeSlot(WaitQueue* queue, Waiter* slot) {
    Atomic(slot->word).store(kFree, std::memory_order_release);
    Waiter* slots = Slots(queue);
    while (queue->reach > 0 && LoadWord(&slots[queue->reach - 1]) == kFree)
        --queue->reach;
}

// The first slot of a page is given its page before it is used, so that a full shared-memory
// file system fails the wait instead of killing the process with a bus error. A kernel that
// cannot say so gives the page when it is first written.
bool TakePage(Waiter* slot) {
    static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    if (reinterpret_cast<uintptr_t>(slot) % page != 0) return true;
    return madvise(slot, page, MADV_POPULATE_WRITE) == 0 || errno == EINVAL;
}

// A free slot, or one whose waiter was killed; a slot never used when there is neither.
Waiter* ClaimSlot(WaitQueue* queue) {
    Waiter* slots = Slots(queue);
    for (uint32_t i = 0; i < queue->reach; ++i) {
        if (LoadWord(&slots[i]) == kFree || !Alive(queue, &slots[i])) return &slots[i];
    }
    if (queue->reach == kSlotCount || !TakePage(&slots[queue->reach])) return nullptr;
    return &slots[queue->reach++];
}

// Calls `visit` for each slot in use whose waiter is alive; the slots of killed waiters are
// freed on the way.
template <typename Visit>
void ForEachLiving(WaitQueue* queue, Visit visit) {
    Waiter* slots = Slots(queue);
    const uint32_t reach = queue->reach;
    for (uint32_t i = 0; i < reach; ++i) {
        Waiter* slot = &slots[i];
        if (LoadWord(slot) == kFree) continue;
        if (Alive(queue, slot))
            visit(slot);
        else
            Atomic(slot->word).store(kFree, std::memory_order_release);
    }
    while (queue->reach > 0 && LoadWord(&slots[queue->reach - 1]) == kFree)
        --queue->reach;
}

void Unlink(WaitQueue* queue, Waiter* node) {
    if (node->older != nullptr)
        node->older->newer = node->newer;
    else
        queue->oldest = node->newer;
    if (node->newer != nullptr)
        node->newer->older = node->older;
    else
        queue->newest = node->older;
}

}  // namespace

// ---- The lock ----

bool InitQueue(WaitQueue* queue, bool named) {
    queue->shared = named ? 1 : 0;
    return InitRobustMutex(&queue->lock, named);
}

bool QueueLock::Lock() {
    const WaitResult result = LockRobust(&queue_->lock);
    locked_ = result != WaitResult::kFailed;
    if (result == WaitResult::kAbandoned) {
        Waiter* slots = Slots(queue_);
        for (uint32_t i = 0; i < queue_->reach; ++i) {
            if (LoadWord(&slots[i]) == kGranted) Wake(queue_, &slots[i]);
        }
    }
    return locked_;
}

void QueueLock::Unlock() {
    if (!locked_) return;
    locked_ = false;
    pthread_mutex_unlock(&queue_->lock);
}

// ---- The queue's calls ----

Waiter* Enqueue(WaitQueue* queue, Waiter* node, uint32_t self, uint32_t word) {
    Waiter* waiter = node;
    if (queue->shared != 0) {
        RobustHead* head = ThreadRobustHead();
        if (head == nullptr || (waiter = ClaimSlot(queue)) == nullptr) return nullptr;
        waiter->ticket = queue->nextTicket++;
        // Linked while the word does not name this thread yet, so that the kernel finds it
        // from the moment it does.
        LinkNode(head, NodeOf(&waiter->presence));
        Atomic(waiter->presence).store(self, std::memory_order_release);
    } else {
        waiter->newer = nullptr;
        waiter->older = queue->newest;
        if (queue->newest != nullptr)
            queue->newest->newer = waiter;
        else
            queue->oldest = waiter;
        queue->newest = waiter;
    }
    waiter->thread = self;
    waiter->note = 0;
    Atomic(waiter->word).store(word, std::memory_order_release);
    return waiter;
}

void Dequeue(WaitQueue* queue, Waiter* waiter) {
    if (queue->shared != 0) {
        // The presence is given up before its node leaves this thread's list.
        Atomic(waiter->presence).store(0, std::memory_order_release);
        UnlinkNode(NodeOf(&waiter->presence));
        FreeSlot(queue, waiter);
        return;
    }
    if (LoadWord(waiter) != kGranted) Unlink(queue, waiter);
}

void DequeueUnlocked(WaitQueue* queue, Waiter* waiter) {
    if (queue->shared == 0) return;
    Atomic(waiter->presence).store(0, std::memory_order_release);
    UnlinkNode(NodeOf(&waiter->presence));
}

Outcome AwaitGrant(WaitQueue* queue, QueueLock& lock, Waiter* waiter, Deadline& deadline) {
    bool granted;
    do {
        Sleep(queue, waiter, kWaiting, deadline);
        granted = WordOf(waiter) == kGranted;
    } while (!granted && !deadline.Expired());
    // A granted unnamed waiter is out of the queue already.
    if (granted && queue->shared == 0) return Outcome::kReleased;
    if (!lock.Lock()) {
        DequeueUnlocked(queue, waiter);
        return granted ? Outcome::kReleased : Outcome::kFailed;
    }
    granted = WordOf(waiter) == kGranted;
    Dequeue(queue, waiter);
    if (!granted) return Outcome::kTimedOut;
    lock.Unlock();
    return Outcome::kReleased;
}

Waiter* Oldest(WaitQueue* queue, Waiter* older) {
    if (queue->shared == 0) {
        for (Waiter* node = queue->oldest; node != nullptr && node != older; node = node->newer) {
            if (LoadWord(node) == kWaiting) return node;
        }
        return nullptr;
    }
    Waiter* oldest = nullptr;
    uint32_t oldestAge = 0;
    const uint32_t olderAge = older != nullptr ? queue->nextTicket - older->ticket : 0;
    ForEachLiving(queue, [&](Waiter* slot) {
        const uint32_t age = queue->nextTicket - slot->ticket;
        if (LoadWord(slot) != kWaiting || (older != nullptr && age <= olderAge)) return;
        if (oldest == nullptr || age > oldestAge) {
            oldest = slot;
            oldestAge = age;
        }
    });
    return oldest;
}

bool AnyOther(WaitQueue* queue, const Waiter* except) {
    if (queue->shared == 0) {
        return queue->oldest != nullptr && (queue->oldest != except || except->newer != nullptr);
    }
    bool any = false;
    ForEachLiving(queue, [&](Waiter* slot) { any = any || slot != except; });
    return any;
}

bool AnyQueued(WaitQueue* queue) {
    if (queue->shared == 0) return queue->oldest != nullptr;
    bool any = false;
    ForEachLiving(queue, [&](Waiter* slot) { any = any || LoadWord(slot) != kGranted; });
    return any;
}

bool Reserve(WaitQueue* queue, Waiter* waiter, uint32_t note) {
    waiter->note = note;
    if (queue->shared == 0) {
        // An unnamed waiter may leave as soon as it sees its grant: out of the queue first.
        Unlink(queue, waiter);
        Atomic(waiter->word).store(kGranted, std::memory_order_release);
        return true;
    }
    uint32_t expected = kWaiting;
    return Atomic(waiter->word)
        .compare_exchange_strong(expected, kGranted, std::memory_order_acq_rel);
}

void GrantAll(WaitQueue* queue) {
    if (queue->shared == 0) {
        while (queue->oldest != nullptr)
            Grant(queue, queue->oldest, 0);
        return;
    }
    ForEachLiving(queue, [&](Waiter* slot) {
        if (LoadWord(slot) == kWaiting) Grant(queue, slot, 0);
    });
}

bool AnyGranted(WaitQueue* queue) {
    bool any = false;
    ForEachLiving(queue, [&](Waiter* slot) { any = any || LoadWord(slot) == kGranted; });
    return any;
}

}  // namespace mire::platform::sync
