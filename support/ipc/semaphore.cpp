// Counting semaphores over the system's semaphores, every one with the maximum count 32767.
#include "ipc_platform.h"
#include "object_records.h"

namespace {

using mire::ipc::CheckRecord;

// The header must stay the first member: callers hold only a MireObject pointer, and the functions
// below cast it back to this type once CheckRecord has accepted it.
struct SemaphoreRecord {
    MireObject header;
    void* semaphore;
};

// Runs only after the system call has succeeded, so no caller ever receives a record without a
// semaphore.
MireObject* FinishRecord(mire::ipc::RecordHolder<SemaphoreRecord>& holder, void* semaphore) {
    holder.get()->semaphore = semaphore;
    return holder.release();
}

}  // namespace

extern "C" {

MireObject* MireCreateSemaphoreEx(const char* name, int32_t initial, uint32_t flags) {
    // Both systems would refuse a negative count too; refusing it here keeps them alike.
    if (initial < 0 || initial > MIRE_SEMAPHORE_MAX) return nullptr;
    mire::ipc::RecordHolder<SemaphoreRecord> holder(name, MIRE_OBJECT_SEMAPHORE);
    if (holder.get() == nullptr) return nullptr;
    void* semaphore;
    {
        // An unnamed semaphore gets flags 0 whatever the caller passed. The inner scope ends the
        // attributes' life right after the create call, the only place that uses them.
        mire::ipc::AttributesHolder attributes(name != nullptr ? flags : 0);
        semaphore = mire::platform::CreateSystemSemaphore(holder.name(), holder.wideName(), initial,
                                                          MIRE_SEMAPHORE_MAX, attributes.get());
    }
    if (semaphore == nullptr) return nullptr;
    return FinishRecord(holder, semaphore);
}

MireObject* MireCreateSemaphore(const char* name, int32_t initial) {
    return MireCreateSemaphoreEx(name, initial, mire::ipc::DefaultFlags(name));
}

// Takes no initial count or flags, since those were settled when the semaphore was created. A null
// name is refused because there would be nothing to look up.
MireObject* MireOpenSemaphore(const char* name) {
    if (name == nullptr) return nullptr;
    mire::ipc::RecordHolder<SemaphoreRecord> holder(name, MIRE_OBJECT_SEMAPHORE);
    if (holder.get() == nullptr) return nullptr;
    void* semaphore = mire::platform::OpenSystemSemaphore(holder.name(), holder.wideName());
    if (semaphore == nullptr) return nullptr;
    return FinishRecord(holder, semaphore);
}

MireStatus MireWaitSemaphore(MireObject* object, uint32_t timeout) {
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_SEMAPHORE); status != MIRE_OK)
        return status;
    auto* record = reinterpret_cast<SemaphoreRecord*>(object);
    return mire::ipc::WaitStatus(mire::platform::WaitSystemSemaphore(record->semaphore, timeout));
}

MireStatus MirePostSemaphore(MireObject* object, int32_t count, int32_t* previous) {
    // The upper limit is tested before the record's type, and the lower one after it. A count of
    // 32768 therefore gives MIRE_E_BAD_PARAMETER for an object of any type, while a count of 0 on
    // a valid semaphore gives MIRE_E_SYSTEM.
    if (object == nullptr || count > MIRE_SEMAPHORE_MAX) return MIRE_E_BAD_PARAMETER;
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_SEMAPHORE); status != MIRE_OK)
        return status;
    // The system refuses a post of nothing or less, as it refuses one past the maximum.
    if (count <= 0) return MIRE_E_SYSTEM;
    auto* record = reinterpret_cast<SemaphoreRecord*>(object);
    int32_t before = 0;
    if (!mire::platform::PostSystemSemaphore(record->semaphore, count, &before))
        return MIRE_E_SYSTEM;
    // Written only on success, so a failed post leaves the caller's variable as it was. Posting 2
    // to a semaphore that stands at 3 reports 3.
    if (previous != nullptr) *previous = before;
    return MIRE_OK;
}

void MireCloseSemaphore(MireObject* object) {
    if (CheckRecord(object, MIRE_OBJECT_SEMAPHORE) != MIRE_OK) return;
    auto* record = reinterpret_cast<SemaphoreRecord*>(object);
    // The handle is read from the record, so the system object has to be closed before the record
    // is freed.
    mire::platform::CloseSystemSemaphore(record->semaphore);
    MireFree(record);
}

}  // extern "C"
