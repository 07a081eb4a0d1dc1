/**
 * @file
 * @defgroup ipc ipc
 *
 * Interprocess objects and security: the records of named mutexes, semaphores, shared
 * memory and events, the derived system names under which processes meet on them, the
 * layer's initialisation and the security attributes given to each new system object.
 *
 * @see @ref md_docs_ipc "docs/ipc.md": how the operations fit together, with an example and the
 * platforms side by side.
 * @{
 */
#ifndef MIRE_IPC_H
#define MIRE_IPC_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @name Object records, names, initialisation and security
 * @{
 */

/* Kinds of object record. */
#define MIRE_OBJECT_MUTEX 1u          ///< A mutex record.
#define MIRE_OBJECT_SEMAPHORE 2u      ///< A semaphore record.
#define MIRE_OBJECT_SHARED_MEMORY 3u  ///< A shared-memory record.
#define MIRE_OBJECT_EVENT 4u          ///< An event record.
#define MIRE_OBJECT_RWLOCK 5u         ///< A read-write lock record.

/**
 * The common beginning of every object record. `name` is the derived system name, stored
 * in the same heap block right behind the record's fixed part, or NULL for an unnamed
 * object. Every object operation checks `kind` first.
 */
typedef struct MireObject {
    uint32_t kind;  ///< MIRE_OBJECT_MUTEX to MIRE_OBJECT_RWLOCK
    char* name;     ///< the derived system name, or NULL for an unnamed object
} MireObject;

/**
 * Builds an object record: one MireAlloc block of `recordSize` bytes of fixed part (the
 * MireObject header and the kind's own fields, which are left unset), followed by the
 * derived name. The caller frees it with MireFree.
 *
 * The derived name is "Global\" (only while the global-namespace flag is 1, see
 * MireInitialize), the kind's prefix ("ovmirmtx", "ovmirsmp", "ovmirshm", "ovmirevt",
 * "ovmirrwl" for kinds 1 to 5) and the 32 upper-case hex digits of the MD5 digest of
 * `name` with its terminating zero byte (as MireDigestStringHex renders it): 40 characters,
 * or 47 in the global namespace. Equal names of one kind therefore meet on one system
 * object, whatever their length or characters.
 *
 *     name:       the caller's UTF-8 name; NULL builds an unnamed record (name NULL).
 *     wideBuffer: receives the derived name in UTF-16 with its terminator (for an unnamed
 *                 record a single zero unit, when wideSize is at least 2); may be NULL when the
 *                 wide form is not wanted. wideSize is its size in bytes; the object operations
 *                 pass 512.
 *     recordSize: size of the fixed part, at least sizeof(MireObject).
 *     kind:       MIRE_OBJECT_MUTEX to MIRE_OBJECT_RWLOCK, checked for unnamed records too.
 *
 * Returns NULL, with nothing left allocated, for an empty name, a bad kind, a recordSize
 * below sizeof(MireObject), a named record whose wide buffer is too small (96 bytes always
 * suffice) or a failed allocation. The name's bytes are digested as they are, so any text
 * serves. The wide buffer's contents are unspecified after a failure. Never blocks.
 */
MIRE_API MireObject* MireBuildObjectName(const char* name, MireWChar* wideBuffer, uint32_t wideSize,
                                         uint32_t recordSize, uint32_t kind);

/** Builds a record of kind MIRE_OBJECT_RWLOCK with its derived name (NULL name: unnamed)
 * and creates no system object. NULL on the failures of MireBuildObjectName. */
MIRE_API MireObject* MireAllocRwLockRecord(const char* name, uint32_t recordSize);

/** Frees a record of kind MIRE_OBJECT_RWLOCK; ignores NULL and records of other kinds. */
MIRE_API void MireFreeRwLockRecord(MireObject* record);

/** The layer's access-group set (administrators, power users, users). */
typedef struct MireAccessGroups MireAccessGroups;

/** The security attributes built from the access-group set. On win32 a
 * MireSecurityAttributes* is the SECURITY_ATTRIBUTES* to hand to the system's Create*W
 * calls. */
typedef struct MireSecurityAttributes MireSecurityAttributes;

/**
 * Sets up the layer's process-wide state: clears the format engine's guard word, sets the
 * global-namespace flag of object names from MireIsTerminalServer, and builds the
 * access-group set, releasing a set built by an earlier call. Returns MIRE_TRUE when the
 * set exists afterwards (on linux also when none of the groups exists on the machine).
 * Must not run while another thread creates objects.
 */
MIRE_API MireBool16 MireInitialize(void);

/** Releases the access-group set and forgets it; the namespace flag keeps its value.
 * Harmless without MireInitialize. Must not run while another thread creates objects. */
MIRE_API void MireTerminate(void);

/**
 * Security attributes for a new system object, from the access flags:
 *  - 0xFFFFFFFF: full access for administrators, power users and users, in that order;
 *  - 0: full access for the current user, then for the first of administrators, power
 *    users and users that the calling thread is a member of (none if it is in none);
 *  - any other value: bit 1 (value 2) gives the current user full access as the first
 *    entry; the highest byte is the rights byte of administrators, the second-highest that
 *    of power users, the second-lowest that of users.
 * A rights byte with bit 0 set grants full access (access mask 0x101FFFFF); otherwise bit 1
 * adds read (0x80020000), bit 2 write (0x40020000), bit 3 execute (0x20020000); none of
 * bits 0 to 3 grants nothing. The current user always gets full access.
 *
 * win32: the attributes are a SECURITY_ATTRIBUTES record (not inheritable) whose descriptor
 * carries a discretionary access list of access-allowed entries in the order above, for the
 * built-in groups S-1-5-32-544, S-1-5-32-547 and S-1-5-32-545 and the token's user.
 * linux: they are applied to the backing object as permission bits and ACL entries: one
 * named group entry each for administrators (the first of the groups "sudo", "wheel",
 * "admin" that exists), power users ("staff") and users ("users"), where granted and where
 * the group exists; full access is rwx, read r, write w, execute x. The owner gets the
 * current user's entry and the rights of every listed group it belongs to and of users (as
 * every account belongs to Users on Windows); others get nothing. Membership counts the
 * effective primary group and the supplementary groups.
 *
 * Returns NULL when `groups` is NULL (before MireInitialize: the system's default security
 * applies) or when the attributes cannot be built; a single entry that cannot be added is
 * left out. The result is released with MireFreeSecurityAttributes and the same groups.
 */
MIRE_API MireSecurityAttributes* MireBuildSecurityAttributes(const MireAccessGroups* groups,
                                                             uint32_t flags);

/** Releases attributes built by MireBuildSecurityAttributes; does nothing unless both
 * arguments are present. */
MIRE_API void MireFreeSecurityAttributes(const MireAccessGroups* groups,
                                         MireSecurityAttributes* attributes);

/** @} */

/**
 * @name Mutexes, semaphores, shared memory and events
 * Records. Every create and open operation hands out a record (a MireObject of its kind)
 * that belongs to the caller until the matching close, or NULL on failure with nothing
 * left allocated; no reason is given. A NULL name creates an unnamed, process-private object
 * where the operation allows it; an empty name always fails. Equal names meet on one system
 * object in every process of the machine (names are derived as MireBuildObjectName
 * describes). Creating with a name that exists opens that object instead, keeping its own
 * state (count, reset mode, size), and does not say which happened. A named object lives
 * while any record over it is open in any process, also one whose process has died; once the
 * last is closed the name is gone and opening it fails.
 *
 * Access flags are those of MireBuildSecurityAttributes and apply to named objects; the
 * short create operations pass 0xFFFFFFFF for a named object and 0 for an unnamed one.
 * Before MireInitialize objects get the system's default security (on linux: private to the
 * creating user).
 *
 * Every operation on a record returns MIRE_E_BAD_PARAMETER for a NULL record and
 * MIRE_E_INVALID_STATE for a record of another kind, checked first. Waits take a timeout in
 * milliseconds (0 only tries, MIRE_WAIT_FOREVER waits without limit) and block the calling
 * thread for at most that long. Close operations ignore NULL and records of other kinds.
 * Records may be used from any thread of the process that holds them.
 * @{
 */

/** Creates a mutex with the access flags `flags`, or opens the one of that name. A mutex
 * belongs to the thread that locked it and does not nest: a second lock by the holding
 * thread waits as if another thread held it, until its timeout, and leaves the thread
 * holding the mutex once. */
MIRE_API MireObject* MireCreateMutexEx(const char* name, uint32_t flags);

/** MireCreateMutexEx with the short create operations' access flags. */
MIRE_API MireObject* MireCreateMutex(const char* name);

/** Opens an existing named mutex; NULL name: NULL. */
MIRE_API MireObject* MireOpenMutex(const char* name);

/**
 * Takes the mutex. MIRE_OK when taken, also when its last holder (a thread, or a process)
 * ended without unlocking it: the caller then holds it and whatever the mutex protected
 * may be half-changed. MIRE_E_TIMEOUT when the timeout ran out; MIRE_E_SYSTEM when the
 * system wait failed; MIRE_E_NO_MEMORY when the record's token could not be made. A second
 * lock by the holding thread returns MIRE_E_TIMEOUT after its timeout, or with
 * MIRE_WAIT_FOREVER MIRE_E_INVALID_STATE at once (it could never succeed). Every status
 * but MIRE_OK leaves the caller holding the mutex exactly as before the call.
 */
MIRE_API MireStatus MireLockMutex(MireObject* mutex, uint32_t timeout);

/** Releases the mutex: MIRE_OK, or MIRE_E_SYSTEM when the calling thread does not hold it. */
MIRE_API MireStatus MireUnlockMutex(MireObject* mutex);

/** Closes the record. A mutex that the calling thread holds through it is released first. */
MIRE_API void MireCloseMutex(MireObject* mutex);

/** The highest count of a semaphore. */
#define MIRE_SEMAPHORE_MAX 32767

/** Creates a counting semaphore (counts from 0 to 32767) with the count `initial` and the
 * access flags `flags`, or opens the one of that name. Creation fails for an initial count
 * below 0 or above 32767. */
MIRE_API MireObject* MireCreateSemaphoreEx(const char* name, int32_t initial, uint32_t flags);

/** MireCreateSemaphoreEx with the short create operations' access flags. */
MIRE_API MireObject* MireCreateSemaphore(const char* name, int32_t initial);

/** Opens an existing named semaphore. */
MIRE_API MireObject* MireOpenSemaphore(const char* name);

/** Takes one count: MIRE_OK, MIRE_E_TIMEOUT, or MIRE_E_SYSTEM when the wait failed. */
MIRE_API MireStatus MireWaitSemaphore(MireObject* semaphore, uint32_t timeout);

/** Adds `count` and stores the count before the post in *previous when it is given.
 * MIRE_E_BAD_PARAMETER for a NULL record or a count above 32767 (before the kind is
 * checked); MIRE_E_SYSTEM for a count of 0 or less, and when the post would pass 32767. A
 * refused post changes nothing and leaves *previous untouched. */
MIRE_API MireStatus MirePostSemaphore(MireObject* semaphore, int32_t count, int32_t* previous);

/** Closes the record. */
MIRE_API void MireCloseSemaphore(MireObject* semaphore);

/**
 * Creates shared memory with the access flags `flags`, or opens the block of that name:
 * a block of `size` bytes (above 0), zero-filled when new, mapped for reading
 * and writing at MireGetSharedMemoryAddress. The name is required. A block that exists keeps
 * the size it was created with, whatever size a later create asks for. On win32 a name in
 * the "Global\" namespace (after MireInitialize on a Terminal Services system) needs the
 * privilege to create global objects, which standard users lack: creation then fails.
 */
MIRE_API MireObject* MireCreateSharedMemoryEx(const char* name, uint32_t size, uint32_t flags);

/** MireCreateSharedMemoryEx with the short create operations' access flags. */
MIRE_API MireObject* MireCreateSharedMemory(const char* name, uint32_t size);

/** Opens an existing named block, at the size it was created with. */
MIRE_API MireObject* MireOpenSharedMemory(const char* name);

/** The block's address in this process, valid until the record is closed; NULL for a NULL
 * record or one of another kind. */
MIRE_API void* MireGetSharedMemoryAddress(MireObject* sharedMemory);

/** Closes the record; the block's address is no longer valid. */
MIRE_API void MireCloseSharedMemory(MireObject* sharedMemory);

/**
 * Creates an event with the access flags `flags`, or opens the one of that name; it starts
 * signalled when `initialState` is non-zero. A manual-reset event stays signalled until reset and
 * releases every waiter; an automatic one releases one waiter and is unsignalled again: a set with
 * threads waiting releases one of them at once (two sets, two of them), and with none waiting it
 * leaves the event signalled for the next wait. A release is made at the moment of the set or pulse
 * and no later reset takes it back. Non-zero flags mean yes.
 */
MIRE_API MireObject* MireCreateEventEx(const char* name, MireBool16 manualReset,
                                       MireBool16 initialState, uint32_t flags);

/** MireCreateEventEx with the short create operations' access flags. */
MIRE_API MireObject* MireCreateEvent(const char* name, MireBool16 manualReset,
                                     MireBool16 initialState);

/** Opens an existing named event. */
MIRE_API MireObject* MireOpenEvent(const char* name);

/** Waits for the event: MIRE_OK when signalled, MIRE_E_TIMEOUT, MIRE_E_SYSTEM when the wait
 * failed. */
MIRE_API MireStatus MireWaitEvent(MireObject* event, uint32_t timeout);

/** Signals the event: MIRE_OK, or MIRE_E_INVALID_STATE when the system refuses. */
MIRE_API MireStatus MireSetEvent(MireObject* event);

/** Makes the event unsignalled: MIRE_OK, or MIRE_E_INVALID_STATE when the system refuses. */
MIRE_API MireStatus MireResetEvent(MireObject* event);

/** A pulse releases the threads waiting at that moment (all for manual reset, one for
 * automatic) and leaves the event unsignalled; with no waiter it does nothing. MIRE_OK, or
 * MIRE_E_INVALID_STATE when the system refuses. */
MIRE_API MireStatus MirePulseEvent(MireObject* event);

/** Closes the record. */
MIRE_API void MireCloseEvent(MireObject* event);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_IPC_H */
