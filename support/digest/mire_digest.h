/**
 * @file
 * @defgroup digest digest
 *
 * Message digest: MD5 (RFC 1321, bit-exact) and the hex rendering of a text's digest that
 * the interprocess objects take their system names from.
 *
 * @see @ref md_docs_digest "docs/digest.md": how the operations fit together, with an example and
 * the platforms side by side.
 * @{
 */
#ifndef MIRE_DIGEST_H
#define MIRE_DIGEST_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * One MD5 computation, owned by the caller (typically on its stack). No state is shared, so
 * any number of threads may digest at once, each with its own context.
 */
typedef struct MireMd5Context {
    uint64_t bitCount;  /**< message bits taken in so far, modulo 2^64 */
    uint32_t state[4];  /**< the chaining words A, B, C, D */
    uint32_t buffered;  /**< bytes waiting in block, 0 to 63 */
    uint8_t digest[16]; /**< the result, filled by MireMd5Final: A, B, C, D, each low byte first */
    uint8_t block[64];  /**< the partial input block */
} MireMd5Context;

/** Starts a computation: no bits, the initial chaining words, nothing buffered, the digest
 * zeroed. A NULL context is ignored (as by every operation below). */
MIRE_API void MireMd5Init(MireMd5Context* context);

/** Takes in `length` bytes at `data`; a length of 0 does nothing, and so does NULL data. */
MIRE_API void MireMd5Update(MireMd5Context* context, const void* data, uint32_t length);

/** Pads the message, takes in its bit count and fills `digest`. The context is not cleared:
 * call MireMd5Clear when its contents must not linger. */
MIRE_API void MireMd5Final(MireMd5Context* context);

/** Overwrites the whole context with zero bytes, also when the context is about to die. */
MIRE_API void MireMd5Clear(MireMd5Context* context);

/**
 * Renders the MD5 digest of `text` and its terminating zero byte as 32 upper-case hex
 * digits with a terminator. *size is the capacity of `out` in bytes.
 *
 * Returns MIRE_OK with *size set to 33; MIRE_E_BAD_PARAMETER when text, out or size is
 * NULL (nothing is touched); MIRE_E_BUFFER_TOO_SMALL with *size set to 33 when *size is
 * below 33 (out is not touched). The context lives on the stack and is wiped.
 */
MIRE_API MireStatus MireDigestStringHex(const char* text, char* out, uint32_t* size);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_DIGEST_H */
