// The record of a mutex, and its lock and unlock inline, so that the layer's own callers (the
// formatter lock, on every formatting call) take and release a mutex without a call; the
// exported MireLockMutex and MireUnlockMutex are these two. Internal to the ipc subsystem and
// its users in the layer.
//
// A system mutex per object, with one rule of the layer on top of it. A thread that
// holds the mutex cannot take it again: each record keeps a private token, a semaphore that
// the holder posts when it unlocks, and a lock by the recorded owner must first take that
// token back, which it cannot do while it still holds the mutex.
//
// The record's fields are shared by the threads that use it. `owner` and the token are read
// and written only by the thread that holds the system mutex. `holder` names the thread that
// holds the mutex through this record (0 when none); only that thread writes its own id there
// or clears it, so any thread can tell from it, without a race, whether it is the holder.
#ifndef MIRE_IPC_MUTEX_RECORD_H
#define MIRE_IPC_MUTEX_RECORD_H

#include <atomic>

#include "ipc_platform.h"
#include "object_records.h"

namespace mire::ipc {

using mire::platform::WaitResult;

inline constexpr uint32_t kTokenMaximum = 32767;

struct MutexRecord {
    MireObject header;
    mire::platform::MutexSlot mutex;
    uint32_t owner;
    uint32_t holder;
    bool hasToken;
    mire::platform::TokenSlot token;
};

inline uint32_t LoadHolder(MutexRecord* record) {
    return std::atomic_ref<uint32_t>(record->holder).load(std::memory_order_acquire);
}

inline void StoreHolder(MutexRecord* record, uint32_t thread) {
    std::atomic_ref<uint32_t>(record->holder).store(thread, std::memory_order_release);
}

// Releases the system mutex off the paths that lock or unlock as asked: a lock that fails
// after the system's wait succeeded, an unlock by a thread that does not hold it through this
// record. Out of line (mutex.cpp), so that the inline paths stay short.
bool ReleaseOffPath(MutexRecord* record, uint32_t self);

inline void DiscardToken(MutexRecord* record) {
    if (record->hasToken) {
        mire::platform::CloseToken(&record->token);
        record->hasToken = false;
    }
}

// MireLockMutex.
inline MireStatus LockMutexRecord(MireObject* object, uint32_t timeout) {
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_MUTEX); status != MIRE_OK)
        return status;
    auto* record = reinterpret_cast<MutexRecord*>(object);

    const uint32_t self = mire::platform::CurrentThreadId();
    const WaitResult waited = mire::platform::WaitSystemMutex(&record->mutex, timeout, self);
    if (waited == WaitResult::kTimedOut) return MIRE_E_TIMEOUT;
    if (waited != WaitResult::kAcquired && waited != WaitResult::kAbandoned) return MIRE_E_SYSTEM;

    // From here the caller holds the system mutex and may touch the owner and the token.
    if (waited == WaitResult::kAbandoned || record->owner != self) {
        // Taken over from an ended holder or from another thread: the old token says nothing
        // about this thread. The abandoned case too gets a fresh token below; without one, a
        // second lock by this thread would find no token and take the mutex twice.
        record->owner = self;
        DiscardToken(record);
    } else if (record->hasToken) {
        // The recorded owner locks again: its token is there only if it unlocked since. With
        // no limit the wait could never end, so it only tries and reports the nesting.
        const bool forever = timeout == MIRE_WAIT_FOREVER;
        const WaitResult token = mire::platform::WaitToken(&record->token, forever ? 0 : timeout);
        if (token != WaitResult::kAcquired) {
            ReleaseOffPath(record, self);
            if (token != WaitResult::kTimedOut) return MIRE_E_SYSTEM;
            return forever ? MIRE_E_INVALID_STATE : MIRE_E_TIMEOUT;
        }
        // Taken back, the token is empty again, just as a fresh one would be: it is kept
        // rather than replaced, which spares two system calls on every lock.
    }

    if (!record->hasToken) {
        // The token never leaves the process and has no name: it gets the default security
        // rather than attributes built, from the heap, at every hand-over between threads.
        if (!mire::platform::CreateToken(&record->token, kTokenMaximum)) {
            ReleaseOffPath(record, self);
            return MIRE_E_NO_MEMORY;
        }
        record->hasToken = true;
    }
    StoreHolder(record, self);
    return MIRE_OK;
}

// MireUnlockMutex.
inline MireStatus UnlockMutexRecord(MireObject* object) {
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_MUTEX); status != MIRE_OK)
        return status;
    auto* record = reinterpret_cast<MutexRecord*>(object);

    const uint32_t self = mire::platform::CurrentThreadId();
    if (LoadHolder(record) != self) {
        // Not held through this record by this thread: the token is not this thread's to
        // post. The system decides (it refuses a thread that does not hold the mutex).
        return ReleaseOffPath(record, self) ? MIRE_OK : MIRE_E_SYSTEM;
    }
    mire::platform::PostToken(&record->token);
    StoreHolder(record, 0);
    if (!mire::platform::ReleaseSystemMutex(&record->mutex, self)) {
        StoreHolder(record, self);
        return MIRE_E_SYSTEM;
    }
    return MIRE_OK;
}

}  // namespace mire::ipc

#endif
