// The interprocess subsystem's seam to the operating system. The portable code decides every
// rule of the contract; a backend (winnt/ or posix/) only translates these calls. Each group
// of calls below is marked with the part of the subsystem it serves.
#ifndef MIRE_IPC_PLATFORM_H
#define MIRE_IPC_PLATFORM_H

#include <stdint.h>

#include "mire_ipc.h"

namespace mire::platform {

// ---- Security: the access-group set and security attributes ----
//
// The backend defines the records MireAccessGroups and MireSecurityAttributes; the portable
// code only passes pointers to them.

// The trustees an access entry can name.
enum class Trustee : uint32_t {
    kCurrentUser,
    kAdministrators,
    kPowerUsers,
    kUsers,
};

// One entry of an access list: the trustee and the access mask granted to it, in the
// system's access-mask form (generic all 0x10000000, read 0x80000000, write 0x40000000,
// execute 0x20000000, with standard and specific rights beside them).
struct AccessEntry {
    Trustee trustee;
    uint32_t mask;
};

// Looks up the three built-in groups (administrators, power users, users) and returns a new
// set from the layer's heap, or null when the set cannot be built; whatever was taken is
// released on failure. A group that the system does not know is recorded as absent (linux)
// or makes the build fail (win32, where all three always exist).
MireAccessGroups* CreateAccessGroups();

// Releases a set from CreateAccessGroups (never null).
void ReleaseAccessGroups(MireAccessGroups* groups);

// True when the calling thread's effective identity is a member of the group (never
// kCurrentUser). A group absent from the set is no one's.
bool IsGroupMember(const MireAccessGroups* groups, Trustee group);

// Builds security attributes granting each entry, in order, from the layer's heap, or null
// when the attributes themselves cannot be made. An entry that cannot be added (an absent
// group, an unreadable current user) is left out. At most four entries are given, the
// current user at most once and first.
MireSecurityAttributes* CreateSecurityAttributes(const MireAccessGroups* groups,
                                                 const AccessEntry* entries, uint32_t count);

// Releases attributes from CreateSecurityAttributes (never null).
void ReleaseSecurityAttributes(MireSecurityAttributes* attributes);

// ---- End of security ----

// ---- Objects: mutexes, semaphores, shared memory and events ----
//
// Every system object is a handle (void*): the system's own on win32, a record of the posix
// backend's on linux. A named object is given as its derived name, narrow and in UTF-16 (each
// backend uses the form its system takes); both are null for an unnamed object. Creation
// opens an existing object of that name instead, keeping that object's own state, and does
// not say which happened. Opening never creates. Create and open return null on failure with
// nothing left behind; `attributes` may be null (default security: private to the creating
// user on linux) and is only read. Close calls take a handle that is never null.
//
// The system objects behave as on win32, on both platforms:
//  - a named object lives while any handle to it is open in any process, and its name is
//    gone once the last one closes, also when the processes holding it ended without
//    closing; processes that open one name at the same time always meet on one object;
//  - a mutex belongs to the thread that took it, may be taken again by that thread (each
//    take needs its own release), refuses a release by any other thread, and reports
//    kAbandoned to the next taker when its holder ended without releasing it;
//  - waiters are served oldest first, each release at its moment: a mutex released while
//    threads wait for it goes at once to the longest-waiting one, so that neither the
//    releaser nor any other thread takes it first, and a semaphore's post releases as many of
//    the waiters present as it adds, counting only the rest. A released waiter keeps what it
//    was given whatever then happens, its own time-out included, and a wait that times out
//    took nothing. A waiter killed in its wait is passed over; one killed after its release
//    took it along: the mutex is then abandoned, the semaphore's unit gone;
//  - waits take milliseconds measured on a monotonic clock; MIRE_WAIT_FOREVER waits without
//    limit and 0 only tries.

enum class WaitResult : uint32_t {
    kAcquired,   // signalled, or the mutex taken
    kAbandoned,  // mutex only: taken, and its last holder ended without releasing it
    kTimedOut,
    kFailed,
};

// The system's identifier of the calling thread (never 0): the kernel's thread id on linux.
// Cheap: no system call once a thread has asked. On linux every lock and unlock asks, so the
// cached id is read inline and only a thread's first ask leaves the header.
#if defined(_WIN32)
uint32_t CurrentThreadId();
#else
extern __attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t cachedThreadId;
uint32_t FetchThreadId();
inline uint32_t CurrentThreadId() {
    const uint32_t id = cachedThreadId;
    return id != 0 ? id : FetchThreadId();
}
#endif

// A mutex as a record keeps it: its handle and, beside it, where its lock is (linux), so
// that a lock or a release reaches the lock without a load through the handle.
struct MutexSlot {
    void* handle;
    void* lock;  // linux
    bool named;  // linux
};

// Create and open fill the slot; false on failure.
bool CreateSystemMutex(const char* name, const MireWChar* wideName,
                       const MireSecurityAttributes* attributes, MutexSlot* mutex);
bool OpenSystemMutex(const char* name, const MireWChar* wideName, MutexSlot* mutex);
// Wait and release: `self` is CurrentThreadId() of the calling thread, asked once by the
// caller for the whole lock or unlock. The release is false when the calling thread does not
// hold the mutex. On linux both are inline, in posix/mutex_paths.h (included at the end), so
// that an uncontended lock and release never leave the caller.
#if defined(_WIN32)
WaitResult WaitSystemMutex(const MutexSlot* mutex, uint32_t timeout, uint32_t self);
bool ReleaseSystemMutex(const MutexSlot* mutex, uint32_t self);
#endif
// `maybeHeld`: a thread of this process other than the caller may still hold the mutex; the
// backend then keeps in place whatever the system's record of that hold refers to.
void CloseSystemMutex(const MutexSlot* mutex, bool maybeHeld);

// A mutex record's private token: a counting semaphore, unnamed, from 0 to `maximum`, kept in
// the record's own slot. Creating one on linux costs neither a heap block nor a system call.
struct TokenSlot {
    void* handle;      // win32: the semaphore
    uint32_t count;    // linux: the count itself
    uint32_t maximum;  // linux
};
bool CreateToken(TokenSlot* token, uint32_t maximum);
void CloseToken(TokenSlot* token);
#if defined(_WIN32)
WaitResult WaitToken(TokenSlot* token, uint32_t timeout);
// Adds 1; false when the token is at its maximum.
bool PostToken(TokenSlot* token);
#else
// Only the thread that holds the mutex waits on or posts its record's token, so the mutex
// already orders every access: the count is a plain field, taken and given inline on every
// lock and unlock. An empty token stays empty for the whole wait (no other thread may post
// it), which only sleeps out its time.
WaitResult WaitEmptyToken(TokenSlot* token, uint32_t timeout);
inline WaitResult WaitToken(TokenSlot* token, uint32_t timeout) {
    if (token->count == 0) return WaitEmptyToken(token, timeout);
    --token->count;
    return WaitResult::kAcquired;
}
// Adds 1; false when the token is at its maximum.
inline bool PostToken(TokenSlot* token) {
    if (token->count >= token->maximum) return false;
    ++token->count;
    return true;
}
#endif

// Counting semaphores from 0 to `maximum`; `initial` is within that range.
void* CreateSystemSemaphore(const char* name, const MireWChar* wideName, int32_t initial,
                            int32_t maximum, const MireSecurityAttributes* attributes);
void* OpenSystemSemaphore(const char* name, const MireWChar* wideName);
WaitResult WaitSystemSemaphore(void* semaphore, uint32_t timeout);
// Adds `count` (above 0) and stores the count before it in *previous (when not null). A post
// that would pass the maximum is refused with false and changes nothing.
bool PostSystemSemaphore(void* semaphore, int32_t count, int32_t* previous);
void CloseSystemSemaphore(void* semaphore);

// Events with manual or automatic reset, released as on win32. Every release is made at the
// moment of the set or pulse and is the released waiter's from then on: no later reset, set,
// pulse, arrival or time-out takes it back. Set: a manual event releases every waiter present
// and stays signalled; an automatic one releases the longest-waiting waiter present and stays
// unsignalled, or, with none present, stays signalled until one waiter takes it. Reset
// unsignals. Pulse releases the waiters present at that moment (all of them for manual reset,
// one for automatic), none that arrive later, and leaves the event unsignalled. A waiter whose
// process was killed in its wait is not present.
void* CreateSystemEvent(const char* name, const MireWChar* wideName, bool manualReset,
                        bool initialState, const MireSecurityAttributes* attributes);
void* OpenSystemEvent(const char* name, const MireWChar* wideName);
WaitResult WaitSystemEvent(void* event, uint32_t timeout);
bool SetSystemEvent(void* event);
bool ResetSystemEvent(void* event);
bool PulseSystemEvent(void* event);
void CloseSystemEvent(void* event);

// Named shared memory: a zero-filled block of `size` bytes (above 0), or an existing block of
// that name with the size it already has. A block is never resized, and no process sees a
// new block before it has its full size. *view receives the address of the whole block,
// mapped for reading and writing; the handle stands for the mapping.
void* CreateSharedMemoryBlock(const char* name, const MireWChar* wideName, uint32_t size,
                              const MireSecurityAttributes* attributes, void** view);
void* OpenSharedMemoryBlock(const char* name, const MireWChar* wideName, void** view);
void CloseSharedMemoryBlock(void* mapping, void* view);

// ---- End of objects ----

}  // namespace mire::platform

#if !defined(_WIN32)
#include "posix/mutex_paths.h"
#endif

#endif
