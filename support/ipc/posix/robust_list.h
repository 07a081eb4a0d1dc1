// Words of the kernel's robust futex protocol, kept on the calling thread's robust list so that
// the kernel marks them when the thread ends, however it ends: a word holds its owner's thread
// id; when the owner ends with it, the kernel replaces the id by kOwnerDied (keeping
// kWaitersBit) and, when that bit is set, wakes one thread sleeping on the word.
//
// A thread has one robust list, which the C library registers at its start and uses for its own
// robust mutexes. Our words join that list rather than replace it: each is followed, at the
// distance the list's head gives (kNodeOffset), by a node laid out as the C library lays out its
// own (the address of the previous node's link, then the link to the next node), and nodes are
// linked and unlinked exactly as the C library does, so that either may later unlink a node
// beside the other's. The kernel reads the list only when the thread has ended; the thread
// itself is the only one to change it, so ordinary stores kept in program order suffice.
//
// Between taking a word and linking its node, and between unlinking a node and giving the word
// up, the list's `pending` entry names the node: the kernel looks at that word too. The C
// library's own robust calls set and clear `pending` for themselves, so a caller that relies on
// it makes no such call meanwhile.
#ifndef MIRE_IPC_POSIX_ROBUST_LIST_H
#define MIRE_IPC_POSIX_ROBUST_LIST_H

#include <stdint.h>

#include <atomic>

namespace mire::platform::sync {

constexpr uint32_t kWaitersBit = 0x80000000u;  // threads may sleep on the word
constexpr uint32_t kOwnerDied = 0x40000000u;   // the owner ended holding it
constexpr uint32_t kTidMask = 0x3FFFFFFFu;

// The node follows its word at this distance (the C library's own, on every 64-bit target).
constexpr long kNodeOffset = 32;

// The head of a thread's list, as the kernel knows it.
struct RobustHead {
    void* list;  // the first node's link, or the head itself when the list is empty
    long futexOffset;
    void* pending;
};

// The calling thread's head, asked once per thread; null when the C library lays its nodes out
// otherwise, so that no word can join its list.
extern __attribute__((tls_model("initial-exec"))) constinit thread_local RobustHead* robustHead;
RobustHead* FetchRobustHead();

inline RobustHead* ThreadRobustHead() {
    RobustHead* head = robustHead;
    return head != nullptr ? head : FetchRobustHead();
}

// The node of a word: its link to the next node. The link to the previous node is just before.
inline void** NodeOf(uint32_t* word) {
    return reinterpret_cast<void**>(reinterpret_cast<char*>(word) + kNodeOffset);
}

// Keeps the compiler from moving list stores across each other: the kernel may read the list
// at any instruction of the thread.
inline void ListFence() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

inline void** Untagged(void* link) {
    return reinterpret_cast<void**>(reinterpret_cast<uintptr_t>(link) & ~uintptr_t{1});
}

// Puts a node first in the thread's list.
inline void LinkNode(RobustHead* head, void** node) {
    void* first = head->list;
    Untagged(first)[-1] = node;
    node[0] = first;
    node[-1] = &head->list;
    ListFence();
    head->list = node;
    ListFence();
}

inline void UnlinkNode(void** node) {
    void* next = node[0];
    void* previous = node[-1];
    Untagged(next)[-1] = previous;
    ListFence();
    Untagged(previous)[0] = next;
    ListFence();
}

inline void SetPending(RobustHead* head, void** node) {
    head->pending = node;
    ListFence();
}

}  // namespace mire::platform::sync

#endif
