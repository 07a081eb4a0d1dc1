// The serialised front ends of the format engine and the formatter lock they take.
//
// The floating conversion keeps process-wide state (its block pool, its cache of powers of
// five and the last digit string, which the next conversion frees), so two formatting calls
// must never overlap. Each call takes the formatter lock without limit, then pairs the guard
// calls on the formatter's guard word, formats, and releases both in reverse. Without
// MireFormatStartup there is no lock: the lock call reports the absent record, which is
// ignored, and the call formats unserialised.
//
// The started and ready flags and the lock are set up by MireFormatStartup and torn down by
// MireFormatShutdown while no other thread formats; atomics keep the concurrent reads of the
// formatting calls well defined all the same.
#include <atomic>

#include "format_internal.h"
#include "format_testing.h"
#include "guard_word.h"
#include "mire_format.h"
#include "mire_ipc.h"
#include "mutex_record.h"

namespace {

std::atomic<uint16_t> started{0};
std::atomic<uint16_t> ready{0};
std::atomic<MireObject*> formatterLock{nullptr};
uint32_t formatGuard = 0;

// The engine under the formatter lock and the guard, released in reverse. Inline in both front
// ends, so that a call of MireFormatText goes through one frame less; the lock, the guard and
// their release are what MireLockMutex, MireEnterGuard, MireLeaveGuard and MireUnlockMutex
// do, taken inline rather than called (through the dynamic linker's table, in a shared
// library, where the exported symbols could be interposed).
inline int32_t SerializedFormat(char* buffer, uint32_t capacity, uint32_t* truncated,
                                const char* format, va_list arguments) {
    MireObject* lock = formatterLock.load(std::memory_order_acquire);
    // Only a lock actually taken is released: a failed lock holds nothing to give back.
    const bool locked = mire::ipc::LockMutexRecord(lock, MIRE_WAIT_FOREVER) == MIRE_OK;
    uint32_t saved;
    mire::runtime::EnterGuard(&saved, &formatGuard);
    const int32_t result = mire::format::FormatCore(buffer, capacity, truncated, format, arguments);
    mire::runtime::LeaveGuard(&saved);
    if (locked) mire::ipc::UnlockMutexRecord(lock);
    return result;
}

}  // namespace

namespace mire::format {

uint32_t* FormatGuardWord() {
    return &formatGuard;
}

}  // namespace mire::format

namespace mire::format_testing {

MireObject* FormatterLock() {
    return formatterLock.load(std::memory_order_acquire);
}

}  // namespace mire::format_testing

extern "C" {

int32_t MireFormatTextList(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format,
                           va_list arguments) {
    return SerializedFormat(buffer, capacity, truncated, format, arguments);
}

int32_t MireFormatText(char* buffer, uint32_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = SerializedFormat(buffer, capacity, nullptr, format, arguments);
    va_end(arguments);
    return result;
}

MireBool16 MireFormatStartup(void) {
    if (started.load(std::memory_order_relaxed) != 0) return ready.load(std::memory_order_relaxed);
    started.store(1, std::memory_order_relaxed);
    MireObject* lock = MireCreateMutexEx(nullptr, 0);
    if (lock == nullptr) return MIRE_FALSE;
    formatterLock.store(lock, std::memory_order_release);
    ready.store(1, std::memory_order_relaxed);
    return MIRE_TRUE;
}

void MireFormatShutdown(void) {
    if (started.load(std::memory_order_relaxed) == 0) return;
    started.store(0, std::memory_order_relaxed);
    ready.store(0, std::memory_order_relaxed);
    MireObject* lock = formatterLock.exchange(nullptr, std::memory_order_acq_rel);
    if (lock != nullptr) MireCloseMutex(lock);
}

}  // extern "C"
