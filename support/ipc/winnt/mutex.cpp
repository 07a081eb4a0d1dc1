// Mutexes and their records' tokens as the system's own kernel objects.
#include "ipc_platform.h"
#include "sync_handles.h"

namespace mire::platform {
namespace {

using sync::Attributes;
using sync::Handle;
using sync::Wide;

// All access rights of a mutex (MUTEX_ALL_ACCESS), for the open call.
constexpr DWORD kMutexAllAccess = 0x1F0001;

}  // namespace

bool CreateSystemMutex(const char*, const MireWChar* wideName,
                       const MireSecurityAttributes* attributes, MutexSlot* mutex) {
    mutex->handle = CreateMutexW(Attributes(attributes), FALSE, Wide(wideName));
    return mutex->handle != nullptr;
}

bool OpenSystemMutex(const char*, const MireWChar* wideName, MutexSlot* mutex) {
    mutex->handle = OpenMutexW(kMutexAllAccess, FALSE, Wide(wideName));
    return mutex->handle != nullptr;
}

WaitResult WaitSystemMutex(const MutexSlot* mutex, uint32_t timeout, uint32_t) {
    return sync::Wait(mutex->handle, timeout);
}

bool ReleaseSystemMutex(const MutexSlot* mutex, uint32_t) {
    return ReleaseMutex(Handle(mutex->handle)) != 0;
}

// A hold outlives the handle: the system keeps the mutex owned by its thread.
void CloseSystemMutex(const MutexSlot* mutex, bool) {
    CloseHandle(Handle(mutex->handle));
}

bool CreateToken(TokenSlot* token, uint32_t maximum) {
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, static_cast<LONG>(maximum), nullptr);
    token->handle = semaphore;
    return semaphore != nullptr;
}

WaitResult WaitToken(TokenSlot* token, uint32_t timeout) {
    return sync::Wait(token->handle, timeout);
}

bool PostToken(TokenSlot* token) {
    return ReleaseSemaphore(Handle(token->handle), 1, nullptr) != 0;
}

void CloseToken(TokenSlot* token) {
    CloseHandle(Handle(token->handle));
    token->handle = nullptr;
}

}  // namespace mire::platform
