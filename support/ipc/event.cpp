// Events with manual or automatic reset over the system's events.
#include "ipc_platform.h"
#include "object_records.h"

namespace {

using mire::ipc::CheckRecord;

// Wraps each system event in a heap record that callers hold as a MireObject pointer. Create and
// open first build a record with its derived name, then obtain the system event, and only then
// store the handle and hand the record out. Wait, set, reset, pulse and close check the record's
// kind before casting it back to reach that handle.
struct EventRecord {
    // Must stay the first field: the casts between MireObject and EventRecord rely on both sharing
    // one address.
    MireObject header;
    void* event;
};

// Call only with a non-null event; from here the caller owns the record until MireCloseEvent.
MireObject* FinishRecord(mire::ipc::RecordHolder<EventRecord>& holder, void* event) {
    holder.get()->event = event;
    return holder.release();
}

// Set, reset and pulse: a refusal by the system is reported as a state the event is not in.
MireStatus Signal(MireObject* object, bool (*operation)(void*)) {
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_EVENT); status != MIRE_OK)
        return status;
    auto* record = reinterpret_cast<EventRecord*>(object);
    return operation(record->event) ? MIRE_OK : MIRE_E_INVALID_STATE;
}

}  // namespace

extern "C" {

MireObject* MireCreateEventEx(const char* name, MireBool16 manualReset, MireBool16 initialState,
                              uint32_t flags) {
    mire::ipc::RecordHolder<EventRecord> holder(name, MIRE_OBJECT_EVENT);
    if (holder.get() == nullptr) return nullptr;
    void* event;
    {
        // An unnamed event ignores the caller's flags and uses 0. The inner scope drops the
        // attributes as soon as the creation call has returned.
        mire::ipc::AttributesHolder attributes(name != nullptr ? flags : 0);
        event =
            mire::platform::CreateSystemEvent(holder.name(), holder.wideName(), manualReset != 0,
                                              initialState != 0, attributes.get());
    }
    if (event == nullptr) return nullptr;
    return FinishRecord(holder, event);
}

MireObject* MireCreateEvent(const char* name, MireBool16 manualReset, MireBool16 initialState) {
    return MireCreateEventEx(name, manualReset, initialState, mire::ipc::DefaultFlags(name));
}

MireObject* MireOpenEvent(const char* name) {
    // A null name would otherwise build a valid unnamed record, with no name to open.
    if (name == nullptr) return nullptr;
    mire::ipc::RecordHolder<EventRecord> holder(name, MIRE_OBJECT_EVENT);
    if (holder.get() == nullptr) return nullptr;
    void* event = mire::platform::OpenSystemEvent(holder.name(), holder.wideName());
    if (event == nullptr) return nullptr;
    return FinishRecord(holder, event);
}

MireStatus MireWaitEvent(MireObject* object, uint32_t timeout) {
    if (MireStatus status = CheckRecord(object, MIRE_OBJECT_EVENT); status != MIRE_OK)
        return status;
    auto* record = reinterpret_cast<EventRecord*>(object);
    return mire::ipc::WaitStatus(mire::platform::WaitSystemEvent(record->event, timeout));
}

MireStatus MireSetEvent(MireObject* event) {
    return Signal(event, mire::platform::SetSystemEvent);
}

MireStatus MireResetEvent(MireObject* event) {
    return Signal(event, mire::platform::ResetSystemEvent);
}

MireStatus MirePulseEvent(MireObject* event) {
    return Signal(event, mire::platform::PulseSystemEvent);
}

void MireCloseEvent(MireObject* object) {
    if (CheckRecord(object, MIRE_OBJECT_EVENT) != MIRE_OK) return;
    auto* record = reinterpret_cast<EventRecord*>(object);
    // The handle is read from the record, so it is closed before the record is freed.
    mire::platform::CloseSystemEvent(record->event);
    // Frees the derived name too, as it lies in the same block.
    MireFree(record);
}

}  // extern "C"
