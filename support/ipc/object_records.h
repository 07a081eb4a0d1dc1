// What the four object kinds share: building a record with its derived name, the security
// attributes of a new system object, and the first checks of every operation.
#ifndef MIRE_IPC_OBJECT_RECORDS_H
#define MIRE_IPC_OBJECT_RECORDS_H

#include <stdint.h>

#include "ipc_internal.h"
#include "ipc_platform.h"
#include "mire_ipc.h"

namespace mire::ipc {

// The object operations hand MireBuildObjectName a wide buffer of this many bytes.
constexpr uint32_t kWideNameBytes = 512;

// The flags of the short create operations for a named object.
constexpr uint32_t kAllGroupsFlags = 0xFFFFFFFFu;

// Flags that the short create operations pass: all groups for a named object, the creating
// user for an unnamed one.
inline uint32_t DefaultFlags(const char* name) {
    return name != nullptr ? kAllGroupsFlags : 0;
}

// A record under construction: freed on every path that does not hand it out.
template <typename Record>
class RecordHolder {
  public:
    RecordHolder(const char* name, uint32_t kind)
        : record_(reinterpret_cast<Record*>(
              MireBuildObjectName(name, wide_, sizeof wide_, sizeof(Record), kind))) {}
    ~RecordHolder() { MireFree(record_); }
    RecordHolder(const RecordHolder&) = delete;
    RecordHolder& operator=(const RecordHolder&) = delete;

    Record* get() const { return record_; }
    // The derived names for the system, both null for an unnamed record.
    const char* name() const { return record_->header.name; }
    const MireWChar* wideName() const { return record_->header.name != nullptr ? wide_ : nullptr; }
    MireObject* release() {
        Record* record = record_;
        record_ = nullptr;
        return &record->header;
    }

  private:
    MireWChar wide_[kWideNameBytes / sizeof(MireWChar)];
    Record* record_;
};

// Security attributes for one creation, built from the layer's current group set and freed
// with it when the creation is over.
class AttributesHolder {
  public:
    explicit AttributesHolder(uint32_t flags)
        : groups_(CurrentAccessGroups()),
          attributes_(MireBuildSecurityAttributes(groups_, flags)) {}
    ~AttributesHolder() { MireFreeSecurityAttributes(groups_, attributes_); }
    AttributesHolder(const AttributesHolder&) = delete;
    AttributesHolder& operator=(const AttributesHolder&) = delete;

    const MireSecurityAttributes* get() const { return attributes_; }

  private:
    const MireAccessGroups* groups_;
    MireSecurityAttributes* attributes_;
};

// The first check of every operation on a record: MIRE_OK when it is of the kind.
inline MireStatus CheckRecord(const MireObject* record, uint32_t kind) {
    if (record == nullptr) return MIRE_E_BAD_PARAMETER;
    return record->kind == kind ? MIRE_OK : MIRE_E_INVALID_STATE;
}

// The status of a wait on a semaphore or an event, where an abandoned wait counts as done.
inline MireStatus WaitStatus(mire::platform::WaitResult result) {
    switch (result) {
        case mire::platform::WaitResult::kAcquired:
        case mire::platform::WaitResult::kAbandoned:
            return MIRE_OK;
        case mire::platform::WaitResult::kTimedOut:
            return MIRE_E_TIMEOUT;
        case mire::platform::WaitResult::kFailed:
            break;
    }
    return MIRE_E_SYSTEM;
}

}  // namespace mire::ipc

#endif
