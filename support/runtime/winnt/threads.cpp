// Threads and critical sections as the system's own.
#include <windows.h>

#include "runtime_platform.h"

namespace mire::platform {
namespace {

HANDLE Thread(const ThreadSlot* slot) {
    return reinterpret_cast<HANDLE>(slot->handle);
}

// Null attributes and a stack size of 0 select the system's defaults. With creation flags of 0 the
// thread runs at once, possibly before CreateThread returns, so the routine cannot count on the
// caller having stored the handle.
HANDLE Spawn(MireSystemThreadRoutine start, void* argument,
             const MireSecurityAttributes* attributes, uint32_t stackBytes) {
    DWORD id;
    return CreateThread(
        reinterpret_cast<SECURITY_ATTRIBUTES*>(const_cast<MireSecurityAttributes*>(attributes)),
        stackBytes, reinterpret_cast<LPTHREAD_START_ROUTINE>(start), argument, 0, &id);
}

}  // namespace

bool CreateSystemThread(MireSystemThreadRoutine start, void* argument,
                        const MireSecurityAttributes* attributes, uint32_t stackBytes,
                        ThreadSlot* thread) {
    HANDLE handle = Spawn(start, argument, attributes, stackBytes);
    // On failure the slot is left as it was.
    if (handle == nullptr) return false;
    thread->handle = reinterpret_cast<uintptr_t>(handle);
    thread->reaped = false;
    return true;
}

bool StartDetachedThread(MireSystemThreadRoutine start, void* argument,
                         const MireSecurityAttributes* attributes, uint32_t stackBytes) {
    HANDLE handle = Spawn(start, argument, attributes, stackBytes);
    if (handle == nullptr) return false;
    // Closing the handle does not stop the thread; it only lets the system free the thread object
    // once the thread ends.
    CloseHandle(handle);
    return true;
}

// False covers both a timeout and a failed wait; a timeout of 0 only polls. The handle stays open,
// so ReleaseSystemThread is still due afterwards.
bool WaitSystemThread(ThreadSlot* thread, uint32_t timeout) {
    return WaitForSingleObject(Thread(thread), timeout) == WAIT_OBJECT_0;
}

void ReleaseSystemThread(ThreadSlot* thread) {
    CloseHandle(Thread(thread));
}

// TerminateThread only starts the kill; the wait makes sure the thread no longer runs. A
// thread that had ended already may refuse the kill: it has ended all the same.
bool EndSystemThread(ThreadSlot* thread) {
    const bool killed = TerminateThread(Thread(thread), 0) != 0;
    const bool ended = WaitForSingleObject(Thread(thread), killed ? INFINITE : 0) == WAIT_OBJECT_0;
    // The handle is closed even when the result is false, so the slot must not be waited on or
    // released after this call.
    CloseHandle(Thread(thread));
    return ended;
}

// The finish call runs on the same thread once the routine returns; a thread ended by
// EndSystemThread before that never reaches it.
void RunThreadRoutine(MireThreadRoutine routine, void* argument, void (*finish)(void*),
                      void* context) {
    routine(argument);
    finish(context);
}

void YieldThread() {
    Sleep(0);
}

void ParkThread() {
    for (;;)
        Sleep(INFINITE);
}

size_t CriticalSectionBytes() {
    return sizeof(CRITICAL_SECTION);
}

// The caller supplies the storage, at least CriticalSectionBytes() long, and must not move or copy
// it while the section is in use.
bool InitSection(void* section) {
    InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(section));
    return true;
}

// The owning thread may enter again without blocking, but must leave once for each entry.
void EnterSection(void* section) {
    EnterCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

void LeaveSection(void* section) {
    LeaveCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

// No thread may own the section at this point; it needs InitSection again before further use.
void DeleteSection(void* section) {
    DeleteCriticalSection(static_cast<CRITICAL_SECTION*>(section));
}

}  // namespace mire::platform
