/*
 * Runtime services: UTF-8 and UTF-16 transcoding, the module loader and the version
 * queries.
 */
#ifndef MIRE_RUNTIME_H
#define MIRE_RUNTIME_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Version of the layer: 5.9.3. ---- */
MIRE_API uint32_t MireGetVersionMajor(void);
MIRE_API uint32_t MireGetVersionMinor(void);
MIRE_API uint32_t MireGetVersionPatch(void);

/*
 * ---- Transcoding ----
 *
 * Size protocol of the two encoders and the two string conversions: with `out` NULL the
 * needed count is stored in *count (or *size) and MIRE_OK is returned. With an output
 * whose count is at least the needed one, the text is written, the count becomes what was
 * written and MIRE_OK is returned. With a smaller output MIRE_E_BUFFER_TOO_SMALL is
 * returned and the count is left unchanged: the needed size is learnt only by asking
 * without an output first. Nothing here allocates; every operation may run on any thread.
 *
 * Malformed or out-of-range text gives MIRE_E_INVALID_STATE and aborts the whole string:
 * nothing is replaced or skipped. A failed string conversion leaves the part converted so
 * far in the output, unterminated, and the size unchanged.
 */

/* Encodes one code point as one or two UTF-16 units. *count is in units. Values above
 * 0x10FFFF give MIRE_E_INVALID_STATE; surrogate values are encoded as they are.
 * A NULL count gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireCodePointToUtf16(MireWChar* out, uint32_t* count, uint32_t codePoint);

/* Decodes the code point at `in` (one unit, or two for a surrogate pair; the second unit
 * is read only after a high surrogate). A lone surrogate stores the unit itself and gives
 * MIRE_E_INVALID_STATE. A zero unit decodes to 0. */
MIRE_API MireStatus MireUtf16ToCodePoint(uint32_t* codePoint, const MireWChar* in);

/* Encodes one value (up to 0x7FFFFFFF, in forms of up to six bytes) as UTF-8. *count is in
 * bytes. Larger values give MIRE_E_INVALID_STATE. A NULL count gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireCodePointToUtf8(char* out, uint32_t* count, uint32_t codePoint);

/* Decodes one UTF-8 form of up to six bytes at `in`, storing the value and the number of
 * bytes it took (a zero byte decodes to 0 and takes 1). Over-long forms are accepted and
 * following bytes are not checked for their top bits. A first byte that starts no form,
 * or a zero byte inside a form, stores 0 and gives MIRE_E_INVALID_STATE. */
MIRE_API MireStatus MireUtf8ToCodePoint(uint32_t* codePoint, const char* in, uint32_t* consumed);

/* Converts a zero-terminated UTF-16 string to UTF-8; *size is in bytes of UTF-8 output,
 * terminator included. No input or no size gives MIRE_E_BAD_PARAMETER; an output larger
 * than 4 GiB gives MIRE_E_INVALID_STATE. */
MIRE_API MireStatus MireUtf16ToUtf8(char* out, uint32_t* size, const MireWChar* in);

/* Converts a zero-terminated UTF-8 string to UTF-16; *size is in bytes of UTF-16 output,
 * terminator included (an empty input needs 2). Code points above 0x10FFFF give
 * MIRE_E_INVALID_STATE; an over-long form of 0 puts a zero unit inside the output.
 * No input or no size gives MIRE_E_BAD_PARAMETER. */
MIRE_API MireStatus MireUtf8ToUtf16(MireWChar* out, uint32_t* size, const char* in);

/*
 * ---- Modules ----
 *
 * A ModuleHandle stands for one loaded module and belongs to the caller from
 * MireLoadModule until a successful MireUnloadModule, which frees it.
 */
typedef struct ModuleHandle ModuleHandle;

/* Loads a module by its UTF-8 file name with the system's search rules for modules.
 * The name, converted to UTF-16 with its terminator, must fit 512 bytes. Returns NULL when
 * the name is absent, empty, malformed, too long or holds a zero character before its end,
 * or when the module cannot be loaded (every import of it must resolve). */
MIRE_API ModuleHandle* MireLoadModule(const char* name);

/* Unloads the module and frees the record. MIRE_E_BAD_PARAMETER for NULL,
 * MIRE_E_INVALID_STATE for a record not in use, MIRE_E_SYSTEM when the system refuses the
 * unload, in which case the record stays valid. */
MIRE_API MireStatus MireUnloadModule(ModuleHandle* module);

/* The address of an entry point, or NULL. The name is passed to the system unchanged. */
MIRE_API void* MireGetSymbol(ModuleHandle* module, const char* name);

/* Pairs a MireGetSymbol; only validates its arguments (nothing is counted).
 * MIRE_E_BAD_PARAMETER for a NULL record or name, MIRE_E_INVALID_STATE for a record not
 * in use, else MIRE_OK. */
MIRE_API MireStatus MireReleaseSymbol(ModuleHandle* module, const char* name);

#ifdef __cplusplus
}
#endif

#endif /* MIRE_RUNTIME_H */
