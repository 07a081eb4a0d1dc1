// Mutexes: a system mutex per object, with one rule of the layer on top of it. A thread that
// holds the mutex cannot take it again: each record keeps a private token, a semaphore that
// the holder posts when it unlocks, and a lock by the recorded owner must first take that
// token back, which it cannot do while it still holds the mutex.
//
// The record's fields are shared by the threads that use it. `owner` and the token are read
// and written only by the thread that holds the system mutex. `holder` names the thread that
// holds the mutex through this record (0 when none); only that thread writes its own id there
// or clears it, so any thread can tell from it, without a race, whether it is the holder.
#include <atomic>

#include "ipc_platform.h"
#include "object_records.h"

namespace {

using mire::ipc::CheckRecord;
using mire::platform::WaitResult;

constexpr uint32_t kTokenMaximum = 32767;

struct MutexRecord {
    MireObject header;
    mire::platform::MutexSlot mutex;
    uint32_t owner;
    uint32_t holder;
    bool hasToken;
    mire::platform::TokenSlot token;
};

uint32_t LoadHolder(MutexRecord* record) {
    return std::atomic_ref<uint32_t>(record->holder).load(std::memory_order_acquire);
}

void StoreHolder(MutexRecord* record, uint32_t thread) {
    std::atomic_ref<uint32_t>(record->holder).store(thread, std::memory_order_release);
}

void DiscardToken(MutexRecord* record) {
    if (record->hasToken) {
        mire::platform::CloseToken(&record->token);
        record->hasToken = false;
    }
}

// Releases the system mutex off the paths that lock or unlock as asked: a lock that fails
// after the system's wait succeeded, an unlock by a thread that does not hold it through this
// record. Kept out of line so that those paths stay short.
__attribute__((noinline)) bool ReleaseOffPath(MutexRecord* record, uint32_t self) {
    return mire::platform::ReleaseSystemMutex(&record->mutex, self);
}

// Starts a record over a system mutex: no token, the calling thread as owner, held by none.
MireObject* FinishRecord(mire::ipc::RecordHolder<MutexRecord>& holder) {
    MutexRecord* record = holder.get();
    record->owner = mire::platform::CurrentThreadId();
    record->holder = 0;
    record->hasToken = false;
    record->token = {};
    return holder.release();
}

}  // namespace

extern "C" {

MireObject* MireCreateMutexEx(const char* name, uint32_t flags) {
    mire::ipc::RecordHolder<MutexRecord> holder(name, MIRE_OBJECT_MUTEX);
    if (holder.get() == nullptr) return nullptr;
    bool made;
    {
        mire::ipc::AttributesHolder attributes(name != nullptr ? flags : 0);
        made = mire::platform::CreateSystemMutex(holder.name(), holder.wideName(), attributes.get(),
                                                 &holder.get()->mutex);
    }
    if (!made) return nullptr;
    return FinishRecord(holder);
}

MireObject* MireCreateMutex(const char* name) {
    return MireCreateMutexEx(name, mire::ipc::DefaultFlags(name));
}

MireObject* MireOpenMutex(const char* name) {
    if (name == nullptr) return nullptr;
    mire::ipc::RecordHolder<MutexRecord> holder(name, MIRE_OBJECT_MUTEX);
    if (holder.get() == nullptr) return nullptr;
    if (!mire::platform::OpenSystemMutex(holder.name(), holder.wideName(), &holder.get()->mutex))
        return nullptr;
    return FinishRecord(holder);
}

MireStatus MireLockMutex(MireObject* object, uint32_t timeout) {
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

MireStatus MireUnlockMutex(MireObject* object) {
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

void MireCloseMutex(MireObject* object) {
    if (CheckRecord(object, MIRE_OBJECT_MUTEX) != MIRE_OK) return;
    auto* record = reinterpret_cast<MutexRecord*>(object);
    // A holder closing its record could never unlock it again; it lets the mutex go first so
    // that other threads and processes are not left waiting for it.
    if (LoadHolder(record) == mire::platform::CurrentThreadId()) MireUnlockMutex(object);
    const bool maybeHeld = LoadHolder(record) != 0;
    DiscardToken(record);
    mire::platform::CloseSystemMutex(&record->mutex, maybeHeld);
    MireFree(record);
}

}  // extern "C"
