// What the linux mutexes, semaphores and events share: deadlines on the monotonic clock,
// futex calls, the object handle (a named block, or private memory for an unnamed object) and
// robust pthread mutexes. The wait queue (wait_queue.h) and each kind's own file (mutex.cpp,
// named_mutex.cpp, semaphore.cpp, event.cpp) keep their state and their design.
#ifndef MIRE_IPC_POSIX_SYNC_HANDLES_H
#define MIRE_IPC_POSIX_SYNC_HANDLES_H

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include <atomic>

#include "ipc_platform.h"
#include "named_block.h"

namespace mire::platform::sync {

// A deadline `timeout` milliseconds from the first time it is asked about: waits that succeed
// at once never read the clock.
class Deadline {
  public:
    explicit Deadline(uint32_t timeout) : timeout_(timeout) {}

    bool Expired();
    // The deadline on the monotonic clock, or null for no limit.
    const timespec* Absolute();

  private:
    uint32_t timeout_;
    bool started_ = false;
    timespec at_{};
};

// Sleeps while *word equals `expected`, until woken or the deadline (absolute, monotonic).
// Spurious returns are fine: every caller checks its condition again. `shared`: the word may
// be seen by other processes (otherwise the cheaper process-private futex is used).
void FutexWait(uint32_t* word, uint32_t expected, Deadline& deadline, bool shared);
// Sleeps while *first equals `firstExpected` and *second equals `secondExpected`, until woken
// on either word or the deadline (futex_waitv; on a kernel without it, in short sleeps on the
// second word, looking at the first between them).
void FutexWaitEither(uint32_t* first, uint32_t firstExpected, uint32_t* second,
                     uint32_t secondExpected, Deadline& deadline, bool shared);
void FutexWakeOne(uint32_t* word, bool shared);
void FutexWakeAll(uint32_t* word, bool shared);

inline std::atomic_ref<uint32_t> Atomic(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word);
}

// A system object as the seam's handle stands for it. A named object's state lives in its
// named block; an unnamed one's right after this header, in the same heap block.
struct alignas(16) SyncObject {
    void* state;
    bool named;
    mire::ipc::NamedBlock block;
};

template <typename State>
State* StateOf(void* handle) {
    return static_cast<State*>(static_cast<SyncObject*>(handle)->state);
}

// Sets up a new object's state (zero-filled); false fails the creation.
using StateInitializer = bool (*)(void* state, const void* context);

// Makes (or, for a named object, opens) an object whose state has `stateSize` bytes, set up
// by `initialize` when new. Null on failure, with nothing left behind.
void* MakeObject(const char* name, uint32_t kind, bool create, size_t stateSize,
                 const MireSecurityAttributes* attributes, StateInitializer initialize,
                 const void* context);

// `keepMapped`: the state may still be referred to by the system or by a thread's list, so
// its memory stays where it is for good.
void CloseObject(void* handle, bool keepMapped);

// A robust mutex, shared between processes when `shared`.
bool InitRobustMutex(pthread_mutex_t* mutex, bool shared);

// Locks a robust mutex without limit. An abandoned mutex is marked consistent at once:
// otherwise every later lock would fail.
WaitResult LockRobust(pthread_mutex_t* mutex);

}  // namespace mire::platform::sync

#endif
