// Mutexes: creating, opening and closing their records. The record, its design and its lock
// and unlock are in mutex_record.h.
#include "mutex_record.h"

namespace {

using mire::ipc::MutexRecord;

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

namespace mire::ipc {

__attribute__((noinline)) bool ReleaseOffPath(MutexRecord* record, uint32_t self) {
    return mire::platform::ReleaseSystemMutex(&record->mutex, self);
}

}  // namespace mire::ipc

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
    return mire::ipc::LockMutexRecord(object, timeout);
}

MireStatus MireUnlockMutex(MireObject* object) {
    return mire::ipc::UnlockMutexRecord(object);
}

void MireCloseMutex(MireObject* object) {
    if (mire::ipc::CheckRecord(object, MIRE_OBJECT_MUTEX) != MIRE_OK) return;
    auto* record = reinterpret_cast<MutexRecord*>(object);
    // A holder closing its record could never unlock it again; it lets the mutex go first so
    // that other threads and processes are not left waiting for it.
    if (mire::ipc::LoadHolder(record) == mire::platform::CurrentThreadId())
        mire::ipc::UnlockMutexRecord(object);
    const bool maybeHeld = mire::ipc::LoadHolder(record) != 0;
    mire::ipc::DiscardToken(record);
    mire::platform::CloseSystemMutex(&record->mutex, maybeHeld);
    MireFree(record);
}

}  // extern "C"
