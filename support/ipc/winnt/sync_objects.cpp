// Mutexes, tokens, semaphores and events as the system's own kernel objects.
#include <windows.h>

#include "ipc_platform.h"

namespace mire::platform {
namespace {

// All access rights of each type, for the open calls: MUTEX_ALL_ACCESS and
// SEMAPHORE_ALL_ACCESS / EVENT_ALL_ACCESS.
constexpr DWORD kMutexAllAccess = 0x1F0001;
constexpr DWORD kSemaphoreAllAccess = 0x1F0003;
constexpr DWORD kEventAllAccess = 0x1F0003;

// The cast relies on MireSecurityAttributes having the layout of SECURITY_ATTRIBUTES. The const is
// dropped only because the system's parameter type lacks it. A null stays null and gives the
// object default security.
SECURITY_ATTRIBUTES* Attributes(const MireSecurityAttributes* attributes) {
    return reinterpret_cast<SECURITY_ATTRIBUTES*>(const_cast<MireSecurityAttributes*>(attributes));
}

const wchar_t* Wide(const MireWChar* name) {
    return reinterpret_cast<const wchar_t*>(name);
}

HANDLE Handle(void* object) {
    return static_cast<HANDLE>(object);
}

// Serves the waits on mutexes, tokens, semaphores and events alike. MIRE_WAIT_FOREVER has the same
// value as the system's INFINITE, so timeouts pass through unchanged.
WaitResult Wait(void* object, uint32_t timeout) {
    switch (WaitForSingleObject(Handle(object), timeout)) {
        case WAIT_OBJECT_0:
            return WaitResult::kAcquired;
        // Arises only for mutexes: the owning thread ended without releasing. The caller now owns
        // the mutex and must still release it, but the data it protects may be half changed.
        case WAIT_ABANDONED:
            return WaitResult::kAbandoned;
        case WAIT_TIMEOUT:
            return WaitResult::kTimedOut;
        default:
            return WaitResult::kFailed;
    }
}

}  // namespace

uint32_t CurrentThreadId() {
    return GetCurrentThreadId();
}

bool CreateSystemMutex(const char*, const MireWChar* wideName,
                       const MireSecurityAttributes* attributes, MutexSlot* mutex) {
    // FALSE leaves a new mutex unowned, so even its creator must wait for it. If the name already
    // exists, that mutex is opened and the call still succeeds.
    mutex->handle = CreateMutexW(Attributes(attributes), FALSE, Wide(wideName));
    return mutex->handle != nullptr;
}

bool OpenSystemMutex(const char*, const MireWChar* wideName, MutexSlot* mutex) {
    mutex->handle = OpenMutexW(kMutexAllAccess, FALSE, Wide(wideName));
    return mutex->handle != nullptr;
}

// The thread id goes unused because the system tracks the owner itself. An owner that waits again
// gets the mutex at once and owes one release for each successful wait.
WaitResult WaitSystemMutex(const MutexSlot* mutex, uint32_t timeout, uint32_t) {
    return Wait(mutex->handle, timeout);
}

bool ReleaseSystemMutex(const MutexSlot* mutex, uint32_t) {
    return ReleaseMutex(Handle(mutex->handle)) != 0;
}

// A hold outlives the handle: the system keeps the mutex owned by its thread.
void CloseSystemMutex(const MutexSlot* mutex, bool) {
    CloseHandle(Handle(mutex->handle));
}

// The count starts at 0, so a WaitToken blocks until a PostToken. A maximum of 0 or above
// 0x7FFFFFFF, which turns negative as a LONG, makes the creation fail.
bool CreateToken(TokenSlot* token, uint32_t maximum) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, static_cast<LONG>(maximum), nullptr);
    token->handle = semaphore;
    return semaphore != nullptr;
}

WaitResult WaitToken(TokenSlot* token, uint32_t timeout) {
    return Wait(token->handle, timeout);
}

bool PostToken(TokenSlot* token) {
    return ReleaseSemaphore(static_cast<HANDLE>(token->handle), 1, nullptr) != 0;
}

void CloseToken(TokenSlot* token) {
    CloseHandle(static_cast<HANDLE>(token->handle));
    token->handle = nullptr;
}

// The system requires 0 <= initial <= maximum and maximum > 0, otherwise the result is null. For a
// name that already exists, both counts are ignored.
void* CreateSystemSemaphore(const char*, const MireWChar* wideName, int32_t initial,
                            int32_t maximum, const MireSecurityAttributes* attributes) {
    return CreateSemaphoreW(Attributes(attributes), initial, maximum, Wide(wideName));
}

void* OpenSystemSemaphore(const char*, const MireWChar* wideName) {
    return OpenSemaphoreW(kSemaphoreAllAccess, FALSE, Wide(wideName));
}

WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout) {
    return Wait(semaphore, timeout);
}

bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous) {
    LONG before = 0;
    // The release is all or nothing: at count 4 of maximum 5, adding 2 fails and the count stays
    // 4. In that case `previous` is not written.
    if (!ReleaseSemaphore(Handle(semaphore), count, &before)) return false;
    *previous = before;
    return true;
}

void CloseSystemSemaphore(void* semaphore) {
    CloseHandle(Handle(semaphore));
}

// A manual-reset event stays set until ResetSystemEvent; otherwise each satisfied wait clears it
// and lets one thread through.
void* CreateSystemEvent(const char*, const MireWChar* wideName, bool manualReset, bool initialState,
                        const MireSecurityAttributes* attributes) {
    return CreateEventW(Attributes(attributes), manualReset, initialState, Wide(wideName));
}

void* OpenSystemEvent(const char*, const MireWChar* wideName) {
    return OpenEventW(kEventAllAccess, FALSE, Wide(wideName));
}

WaitResult WaitSystemEvent(void* event, uint32_t timeout) {
    return Wait(event, timeout);
}

bool SetSystemEvent(void* event) {
    return SetEvent(Handle(event)) != 0;
}

bool ResetSystemEvent(void* event) {
    return ResetEvent(Handle(event)) != 0;
}

// Releases only threads waiting at that moment, then leaves the event unset; with no waiter the
// pulse has no later effect.
bool PulseSystemEvent(void* event) {
    return PulseEvent(Handle(event)) != 0;
}

void CloseSystemEvent(void* event) {
    CloseHandle(Handle(event));
}

}  // namespace mire::platform
