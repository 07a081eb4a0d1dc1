/**
 * @file
 * @defgroup base base
 *
 * Shared types of the support layer: status codes and their texts, the heap, the guard word,
 * the 16-bit truth type and the UTF-16 unit type, and the version macros (mire_version.h).
 * Every other public header includes this one.
 *
 * Conventions that hold for every operation of the layer:
 *  - Operations return a MireStatus, a MireBool16, a count, or a record that is absent
 *    (NULL) on failure. Create and open operations give no reason for an absent result;
 *    close and release operations return nothing and ignore an absent or foreign record.
 *  - Narrow text is UTF-8 (the system's ANSI code page in the configuration subsystem);
 *    wide text is UTF-16 in MireWChar units. Every text ends with a zero unit.
 *  - In/out sizes count bytes and include the terminator. With no output buffer an
 *    operation stores the size it needs and returns MIRE_OK; with too small a buffer it
 *    returns MIRE_E_BUFFER_TOO_SMALL; on success the size becomes what was written.
 *  - Every block or text handed to a caller comes from MireAlloc and is released with
 *    MireFree.
 *  - Timeouts are unsigned 32-bit milliseconds; MIRE_WAIT_FOREVER waits without limit.
 *  - No exception crosses this interface.
 *
 * @see @ref md_docs_runtime "docs/runtime.md": the conventions at length, with an example.
 * @{
 */
#ifndef MIRE_BASE_H
#define MIRE_BASE_H

#include <stdint.h>

#include "mire_version.h"

/** Marks a public operation: exported from the shared library when it is built, imported from
 * it on Windows, and nothing for the static library (define MIRE_STATIC to link that one). */
#if defined(MIRE_STATIC)
#define MIRE_API
#elif defined(_WIN32)
#if defined(MIRE_BUILDING)
#define MIRE_API __declspec(dllexport)
#else
#define MIRE_API __declspec(dllimport)
#endif
#else
#define MIRE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** Signed 32-bit status code. */
typedef int32_t MireStatus;

/* The statuses. What each one means for an operation is said where the operation is. */
#define MIRE_OK ((MireStatus)0)                    ///< Success.
#define MIRE_E_FORM_NOT_SUPPORTED ((MireStatus)1)  ///< The type cannot be read in that text form.
#define MIRE_E_NOT_SUPPORTED ((MireStatus)2)       ///< A type, form or argument not supported.
#define MIRE_E_TIMEOUT ((MireStatus)3)             ///< A wait ran out of time.
#define MIRE_E_NOT_FOUND ((MireStatus)7)           ///< What was looked up is not there.
#define MIRE_E_BUFFER_TOO_SMALL ((MireStatus)16)   ///< The output does not hold the result.
#define MIRE_E_NOT_STARTED ((MireStatus)17)        ///< The service has not been started.
#define MIRE_E_FAILED ((MireStatus)256)            ///< The request could not be met.
#define MIRE_E_INVALID_STATE ((MireStatus)257)     ///< Malformed input, or a wrong record or state.
#define MIRE_E_BAD_PARAMETER ((MireStatus)271)     ///< An argument is absent or not allowed.
#define MIRE_E_NO_MEMORY ((MireStatus)272)         ///< The layer's heap gave no block.
#define MIRE_E_ABOVE_RANGE ((MireStatus)290)       ///< The value is above its type's range.
#define MIRE_E_BELOW_RANGE ((MireStatus)291)       ///< The value is below its type's range.
#define MIRE_E_SYSTEM ((MireStatus)(-1))           ///< A system call or conversion failed.

/**
 * The English text of a status: a short phrase for each status above ("success" for MIRE_OK)
 * and "unknown status" for any other value. The texts are static: never NULL, never to be
 * freed, the same on every call and every thread, and available before any start-up call.
 */
MIRE_API const char* MireStatusText(MireStatus status);

/** 16-bit truth value: 1 yes, 0 no. */
typedef uint16_t MireBool16;
#define MIRE_TRUE ((MireBool16)1)   ///< Yes.
#define MIRE_FALSE ((MireBool16)0)  ///< No.

/** One UTF-16 code unit, in host byte order. */
#ifdef __cplusplus
typedef char16_t MireWChar;
#else
typedef uint16_t MireWChar;
#endif

/** A timeout of all bits set waits without limit. */
#define MIRE_WAIT_FOREVER 0xFFFFFFFFu

/**
 * @name The heap
 * Blocks may be released by any module that uses this layer.
 * @{
 */

/** Returns a block of at least `size` bytes (a size of 0 gives a valid, minimal block) or
 * NULL. */
MIRE_API void* MireAlloc(uint32_t size);

/** Resizes a block, keeping its contents up to the smaller size; with a NULL block it
 * allocates; on failure it returns NULL and the original block stays valid and unchanged. */
MIRE_API void* MireRealloc(void* block, uint32_t size);

/** Releases a block and ignores NULL. */
MIRE_API void MireFree(void* block);

/** @} */

/**
 * @name The guard word
 * The guard word, paired around regions that a mutex already serialises.
 * @{
 */

/** Stores 0. */
MIRE_API void MireInitGuard(uint32_t* guard);

/** Has no effect. */
MIRE_API void MireEnterGuard(uint32_t* saved, uint32_t* guard);

/** Has no effect. */
MIRE_API void MireLeaveGuard(uint32_t* saved);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_BASE_H */
