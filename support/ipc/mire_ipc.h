/*
 * Interprocess objects and security: the records of named mutexes, semaphores, shared
 * memory and events, the derived system names under which processes meet on them, the
 * layer's initialisation and the security attributes given to each new system object.
 */
#ifndef MIRE_IPC_H
#define MIRE_IPC_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ==== Object records, names, initialisation and security ==== */

/* Kinds of object record. */
#define MIRE_OBJECT_MUTEX 1u
#define MIRE_OBJECT_SEMAPHORE 2u
#define MIRE_OBJECT_SHARED_MEMORY 3u
#define MIRE_OBJECT_EVENT 4u
#define MIRE_OBJECT_RWLOCK 5u

/*
 * The common beginning of every object record. `name` is the derived system name, stored
 * in the same heap block right behind the record's fixed part, or NULL for an unnamed
 * object. Every object operation checks `kind` first.
 */
typedef struct MireObject {
    uint32_t kind;
    char* name;
} MireObject;

/*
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
 * name:       the caller's UTF-8 name; NULL builds an unnamed record (name NULL).
 * wideBuffer: receives the derived name in UTF-16 with its terminator (for an unnamed
 *             record a single zero unit, when wideSize is at least 2); may be NULL when the
 *             wide form is not wanted. wideSize is its size in bytes; the object operations
 *             pass 512.
 * recordSize: size of the fixed part, at least sizeof(MireObject).
 * kind:       MIRE_OBJECT_MUTEX to MIRE_OBJECT_RWLOCK, checked for unnamed records too.
 *
 * Returns NULL, with nothing left allocated, for an empty name, a bad kind, a recordSize
 * below sizeof(MireObject), a named record whose wide buffer is too small (96 bytes always
 * suffice) or a failed allocation. The name's bytes are digested as they are, so any text
 * serves. The wide buffer's contents are unspecified after a failure. Never blocks.
 */
MIRE_API MireObject* MireBuildObjectName(const char* name, MireWChar* wideBuffer, uint32_t wideSize,
                                         uint32_t recordSize, uint32_t kind);

/* Builds a record of kind MIRE_OBJECT_RWLOCK with its derived name (NULL name: unnamed)
 * and creates no system object. NULL on the failures of MireBuildObjectName. */
MIRE_API MireObject* MireAllocRwLockRecord(const char* name, uint32_t recordSize);

/* Frees a record of kind MIRE_OBJECT_RWLOCK; ignores NULL and records of other kinds. */
MIRE_API void MireFreeRwLockRecord(MireObject* record);

/* The layer's access-group set (administrators, power users, users) and the security
 * attributes built from it. On win32 a MireSecurityAttributes* is the SECURITY_ATTRIBUTES*
 * to hand to the system's Create*W calls. */
typedef struct MireAccessGroups MireAccessGroups;
typedef struct MireSecurityAttributes MireSecurityAttributes;

/*
 * Sets up the layer's process-wide state: clears the format engine's guard word, sets the
 * global-namespace flag of object names from MireIsTerminalServer, and builds the
 * access-group set, releasing a set built by an earlier call. Returns MIRE_TRUE when the
 * set exists afterwards. Must not run while another thread creates objects.
 */
MIRE_API MireBool16 MireInitialize(void);

/* Releases the access-group set and forgets it; the namespace flag keeps its value.
 * Harmless without MireInitialize. Must not run while another thread creates objects. */
MIRE_API void MireTerminate(void);

/*
 * Security attributes for a new system object, from the access flags:
 *  - 0xFFFFFFFF: full access for administrators, power users and users, in that order;
 *  - 0: full access for the current user, then for the first of administrators, power
 *    users and users that the calling thread is a member of (none if it is in none);
 *  - any other value: bit 1 (value 2) gives the current user full access as the first
 *    entry; the highest byte is the rights byte of administrators, the second-highest that
 *    of power users, the second-lowest that of users.
 * A rights byte with bit 0 set grants full access; otherwise bit 1 read, bit 2 write, bit 3
 * execute; none of bits 0 to 3 grants nothing. On linux full access is read, write and
 * execute of the backing object, and the groups stand for local groups (see the README).
 *
 * Returns NULL when `groups` is NULL (before MireInitialize: the system's default security
 * applies) or when the attributes cannot be built; a single entry that cannot be added is
 * left out. The result is released with MireFreeSecurityAttributes and the same groups.
 */
MIRE_API MireSecurityAttributes* MireBuildSecurityAttributes(const MireAccessGroups* groups,
                                                             uint32_t flags);

/* Releases attributes built by MireBuildSecurityAttributes; does nothing unless both
 * arguments are present. */
MIRE_API void MireFreeSecurityAttributes(const MireAccessGroups* groups,
                                         MireSecurityAttributes* attributes);

/* ==== End of object records, names, initialisation and security ==== */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_IPC_H */
