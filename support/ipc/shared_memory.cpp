// Named shared memory: one block per name, mapped whole into each process that uses it.
#include "ipc_platform.h"
#include "object_records.h"

namespace {

using mire::ipc::CheckRecord;

// The view is the address handed to callers; the mapping is kept beside it because closing the
// block takes both.
struct SharedMemoryRecord {
    MireObject header;
    void* view;
    void* mapping;
};

// The parameters come in the opposite order to the fields, and both are void pointers, so the
// compiler would not catch swapped arguments.
MireObject* FinishRecord(mire::ipc::RecordHolder<SharedMemoryRecord>& holder, void* mapping,
                         void* view) {
    holder.get()->mapping = mapping;
    holder.get()->view = view;
    return holder.release();
}

}  // namespace

extern "C" {

MireObject* MireCreateSharedMemoryEx(const char* name, uint32_t size, uint32_t flags) {
    // Shared memory is always named. A block of no bytes is refused on both platforms, as
    // the system refuses a paging-file mapping of size 0.
    if (name == nullptr || size == 0) return nullptr;
    mire::ipc::RecordHolder<SharedMemoryRecord> holder(name, MIRE_OBJECT_SHARED_MEMORY);
    if (holder.get() == nullptr) return nullptr;
    void* view = nullptr;
    void* mapping;
    {
        mire::ipc::AttributesHolder attributes(flags);
        mapping = mire::platform::CreateSharedMemoryBlock(holder.name(), holder.wideName(), size,
                                                          attributes.get(), &view);
    }
    // Success is judged by the mapping alone; the view arrives through the out parameter and is
    // stored unchecked.
    if (mapping == nullptr) return nullptr;
    return FinishRecord(holder, mapping, view);
}

// The name is mandatory here, so the flags are a fixed constant and do not depend on it as they do
// for semaphores.
MireObject* MireCreateSharedMemory(const char* name, uint32_t size) {
    return MireCreateSharedMemoryEx(name, size, mire::ipc::kAllGroupsFlags);
}

// Neither this call nor the record carries a size, so the caller must know the block's length by
// other means.
MireObject* MireOpenSharedMemory(const char* name) {
    if (name == nullptr) return nullptr;
    mire::ipc::RecordHolder<SharedMemoryRecord> holder(name, MIRE_OBJECT_SHARED_MEMORY);
    if (holder.get() == nullptr) return nullptr;
    void* view = nullptr;
    void* mapping = mire::platform::OpenSharedMemoryBlock(holder.name(), holder.wideName(), &view);
    if (mapping == nullptr) return nullptr;
    return FinishRecord(holder, mapping, view);
}

// The address is the record's own view, so it must not be used after MireCloseSharedMemory has
// closed that record.
void* MireGetSharedMemoryAddress(MireObject* object) {
    if (CheckRecord(object, MIRE_OBJECT_SHARED_MEMORY) != MIRE_OK) return nullptr;
    return reinterpret_cast<SharedMemoryRecord*>(object)->view;
}

void MireCloseSharedMemory(MireObject* object) {
    if (CheckRecord(object, MIRE_OBJECT_SHARED_MEMORY) != MIRE_OK) return;
    auto* record = reinterpret_cast<SharedMemoryRecord*>(object);
    // Both values come from the record, which therefore has to outlive this call.
    mire::platform::CloseSharedMemoryBlock(record->mapping, record->view);
    MireFree(record);
}

}  // extern "C"
