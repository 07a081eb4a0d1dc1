/**
 * @file
 * @defgroup text text
 *
 * Text and value conversion.
 *
 * Sections:
 *  - Code pages: UTF-16 to and from the system's ANSI code page and code page 437.
 *  - UTF-16 string operations under the layer's own names.
 *  - Text builders: growable UTF-16 and narrow texts, with appends that convert between
 *    UTF-8 and UTF-16.
 *  - Narrow text: trimming, heap copies, search and comparison without regard to case.
 *  - Hex forms and dumps: byte blocks as digit pairs, "0x" lists and hex dump lines.
 *  - Typed values to text: the type-and-form word, and values of 17 types as text.
 *  - Text to typed values, and UTF-16 text escaped to 7-bit text.
 *
 * Narrow text is a zero-terminated byte sequence, UTF-8 unless an operation names a code
 * page; wide text is zero-terminated UTF-16 in MireWChar units. Nothing here keeps state
 * between calls or blocks; every operation may run on any thread, each on its own texts.
 *
 * @see @ref md_docs_text "docs/text.md": how the operations fit together, with an example and the
 * platforms side by side.
 * @{
 */
#ifndef MIRE_TEXT_H
#define MIRE_TEXT_H

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * @name Code pages
 * The ANSI code page is GetACP() on Windows and the character set of the process's locale
 * elsewhere (docs/text.md gives the mapping). The OEM operations always use code page 437.
 * Sizes are in bytes, terminator included; the whole input is converted with its
 * terminator.
 *
 * Statuses: MIRE_OK; MIRE_E_SYSTEM for any failed conversion, an absent input and an
 * output that is too small, in which case *size is left unchanged (the needed size is
 * learnt by asking with a size of 0); MIRE_E_NOT_SUPPORTED when `size` is absent.
 * Characters that the code page lacks become "?"; bytes that are not valid in the code
 * page become U+FFFD.
 * @{
 */

/** Narrow text in the ANSI code page to UTF-16. With `out` present and *size not 0 the text
 * is converted into out (room for *size / 2 units, so a *size of 1 is too small) and *size
 * becomes the bytes written; with `out` absent or *size 0 only the needed size is stored.
 * An empty input needs 2 bytes: one zero unit is written when out has room for it. */
MIRE_API MireStatus MireAnsiToWide(MireWChar* out, uint32_t* size, const char* in);

/** The same with code page 437. */
MIRE_API MireStatus MireOemToWide(MireWChar* out, uint32_t* size, const char* in);

/** UTF-16 to narrow text in the ANSI code page. A *size of 0 only stores the needed size;
 * otherwise the text is converted into out, so an absent out with a *size other than 0
 * fails with MIRE_E_SYSTEM (unlike MireWideToOem). An empty input needs 1 byte: a zero
 * byte is written when out has room for it, and *size becomes 1 even without an out. */
MIRE_API MireStatus MireWideToAnsi(char* out, uint32_t* size, const MireWChar* in);

/** UTF-16 to code page 437. With `out` present and *size not 0 the text is converted into
 * out; with out absent or *size 0 only the needed size is stored. An empty input needs 1
 * byte: a zero byte is written when out has room for it. */
MIRE_API MireStatus MireWideToOem(char* out, uint32_t* size, const MireWChar* in);

/** @} */

/**
 * @name UTF-16 string operations
 * Texts are zero-terminated UTF-16; a capacity counts units including the terminator and
 * n counts units. Lengths are 32-bit counts. An absent text or destination makes an
 * operation do nothing: it returns its destination, 0, or NULL as stated.
 *
 * Unbounded operations (MireWideCopy, MireWideAppend, MireWideCopyCount,
 * MireWideAppendCount, MireWideFill, MireWideFillCount) take no capacity: the caller must
 * make sure the destination holds the whole result, terminator included. The copies and
 * appends tolerate a source that overlaps the destination.
 *
 * Bounded operations never write past the capacity. When the result does not fit, or the
 * destination is not terminated within its capacity, they empty the destination (first
 * unit zero) and write nothing else; a capacity of 0 receives nothing.
 * @{
 */

/** Number of units before the terminator. */
MIRE_API uint32_t MireWideLength(const MireWChar* text);

/** Copies the source with its terminator. Returns dest. */
MIRE_API MireWChar* MireWideCopy(MireWChar* dest, const MireWChar* source);

/** MireWideCopy within `capacity` units (bounded, see above). Returns dest. */
MIRE_API MireWChar* MireWideCopyBounded(MireWChar* dest, uint32_t capacity,
                                        const MireWChar* source);

/** Appends the source at the destination's terminator. Returns dest. */
MIRE_API MireWChar* MireWideAppend(MireWChar* dest, const MireWChar* source);

/** MireWideAppend within `capacity` units (bounded, see above). Returns dest. */
MIRE_API MireWChar* MireWideAppendBounded(MireWChar* dest, uint32_t capacity,
                                          const MireWChar* source);

/** Copies at most n units. When the source ends sooner, the rest of the n units are set to
 * zero; when n units of text were copied no terminator is added. Returns dest. */
MIRE_API MireWChar* MireWideCopyCount(MireWChar* dest, const MireWChar* source, uint32_t n);

/** Copies at most n units and a terminator, when that fits the capacity. Returns dest. */
MIRE_API MireWChar* MireWideCopyCountBounded(MireWChar* dest, uint32_t capacity,
                                             const MireWChar* source, uint32_t n);

/** Appends at most n units and always terminates. Returns dest. */
MIRE_API MireWChar* MireWideAppendCount(MireWChar* dest, const MireWChar* source, uint32_t n);

/** MireWideAppendCount within `capacity` units (bounded, see above). Returns dest. */
MIRE_API MireWChar* MireWideAppendCountBounded(MireWChar* dest, uint32_t capacity,
                                               const MireWChar* source, uint32_t n);

/** The first occurrence of the pattern, the text itself for an empty pattern, or NULL. */
MIRE_API MireWChar* MireWideFind(const MireWChar* text, const MireWChar* pattern);

/** The first occurrence of the unit (the terminator for unit 0), or NULL. */
MIRE_API MireWChar* MireWideFindUnit(const MireWChar* text, MireWChar unit);

/** Number of leading units that occur in the set. An absent set counts as an empty one. */
MIRE_API uint32_t MireWideSpan(const MireWChar* text, const MireWChar* set);

/** Number of leading units that do not occur in the set. An absent set counts as an empty
 * one. */
MIRE_API uint32_t MireWideSpanExcluding(const MireWChar* text, const MireWChar* set);

/** The next token of a text. Pass the text to start and NULL to continue where the position
 * holder points. Leading delimiters are skipped; the delimiter that ends the token is
 * overwritten with a zero unit and *position is set past it (or to the terminator). Returns
 * NULL when no token is left, or when `position` or `delimiters` is absent. Each tokenisation keeps
 * its state only in the caller's holder, so several may run at once. */
MIRE_API MireWChar* MireWideToken(MireWChar* text, const MireWChar* delimiters,
                                  MireWChar** position);

/** Sets every unit before the terminator to `unit`. Returns text. */
MIRE_API MireWChar* MireWideFill(MireWChar* text, MireWChar unit);

/** MireWideFill within `capacity` units (bounded, see above). Returns text. */
MIRE_API MireWChar* MireWideFillBounded(MireWChar* text, uint32_t capacity, MireWChar unit);

/** Sets at most n units to `unit`, stopping at the terminator. Returns text. */
MIRE_API MireWChar* MireWideFillCount(MireWChar* text, MireWChar unit, uint32_t n);

/** MireWideFillCount within `capacity` units (bounded, see above). Returns text. */
MIRE_API MireWChar* MireWideFillCountBounded(MireWChar* text, uint32_t capacity, MireWChar unit,
                                             uint32_t n);

/** Reverses the units before the terminator in place. Returns text. */
MIRE_API MireWChar* MireWideReverse(MireWChar* text);

/** -1, 0 or 1 by the first differing unit as unsigned 16-bit numbers; a text that is a
 * prefix of the other is the smaller. An absent text compares as an empty one. */
MIRE_API int32_t MireWideCompare(const MireWChar* a, const MireWChar* b);

/** @} */

/**
 * @name Text builders
 * A builder owns its buffer, taken from the layer's heap. While the buffer exists it is
 * terminated and (length + 1) units or bytes fit in `capacity` bytes. Before a successful
 * start and after release the buffer is NULL; every append and release accepts that.
 *
 * Builders report no failure: a failed start leaves the buffer NULL, and an append that
 * cannot grow the buffer (no memory, or a size beyond 4 GiB) leaves the builder unchanged
 * and returns the same buffer. Callers test the returned buffer for NULL only.
 *
 * Growth: when an append needs more than the capacity, the capacity is doubled while it is
 * below 1 MiB and grows by a quarter from then on, or becomes the needed size if that is
 * larger. The buffer may move, so pointers into it are stale after an append; a builder's
 * own buffer (or part of it) may itself be appended.
 *
 * A builder belongs to one thread at a time. Release it with the matching Free function.
 * @{
 */

/** A growable UTF-16 text. */
typedef struct MireWideBuilder {
    MireWChar* buffer; /**< the text, or NULL */
    uint32_t capacity; /**< bytes */
    uint32_t length;   /**< units before the terminator */
} MireWideBuilder;

/** A growable narrow text. */
typedef struct MireTextBuilder {
    char* buffer;      /**< the text, or NULL */
    uint32_t capacity; /**< bytes */
    uint32_t length;   /**< bytes before the terminator */
} MireTextBuilder;

/** Starts a builder with `capacity` bytes and returns its buffer, or NULL when the capacity
 * is 0 or the allocation fails (the builder then has no buffer and appends do nothing).
 * A wide builder asked for 1 byte gets 2, the size of its terminator. All three fields are
 * overwritten: release a builder that has a buffer before starting it again. */
MIRE_API MireWChar* MireWideBuilderInit(MireWideBuilder* builder, uint32_t capacity);

/** Starts a narrow builder as MireWideBuilderInit starts a wide one. */
MIRE_API char* MireTextBuilderInit(MireTextBuilder* builder, uint32_t capacity);

/** Appends units or bytes and returns the buffer. With n = 0 the source is taken up to its
 * terminator; otherwise exactly n units or bytes are taken, zeros among them included, and
 * the caller guarantees that they are readable. An absent source changes nothing. */
MIRE_API MireWChar* MireWideBuilderAppend(MireWideBuilder* builder, const MireWChar* units,
                                          uint32_t n);

/** Appends bytes to a narrow builder as MireWideBuilderAppend appends units. */
MIRE_API char* MireTextBuilderAppend(MireTextBuilder* builder, const char* bytes, uint32_t n);

/** Releases the buffer and sets buffer, capacity and length to NULL and 0. */
MIRE_API void MireWideBuilderFree(MireWideBuilder* builder);

/** Releases a narrow builder's buffer as MireWideBuilderFree does a wide one's. */
MIRE_API void MireTextBuilderFree(MireTextBuilder* builder);

/** Appends UTF-8 text converted to UTF-16 and returns the buffer. With n = 0 the whole text
 * is taken; otherwise only the first n bytes are read and the text must end within them:
 * when no zero byte is among them, or the text is malformed, nothing is appended. */
MIRE_API MireWChar* MireWideBuilderAppendUtf8(MireWideBuilder* builder, const char* text,
                                              uint32_t n);

/** Appends the content of a text builder (UTF-8, up to its first zero byte) converted to
 * UTF-16. Returns the wide builder's buffer, which is NULL when the wide builder has none;
 * malformed text appends nothing. */
MIRE_API MireWChar* MireWideBuilderAppendText(MireWideBuilder* builder,
                                              const MireTextBuilder* text);

/** Appends UTF-16 text converted to UTF-8 and returns the buffer. With n = 0 the text is
 * taken up to its terminator; otherwise only the first n units are read and the text must
 * end within them. The UTF-8 form must fit n + 1 bytes (with n = 0, n is the text's
 * length, so any character above U+007F makes the text too long): when it does not, when
 * no terminator is found, or when the text is malformed, nothing is appended. */
MIRE_API char* MireTextBuilderAppendWide(MireTextBuilder* builder, const MireWChar* text,
                                         uint32_t n);

/** @} */

/**
 * @name Narrow text
 * White space for the trimming operations is space, tab, line feed and carriage return;
 * vertical tab and form feed are not. Case is folded for the ASCII letters only.
 * @{
 */

/** Overwrites leading white space with zero bytes and returns the first other character
 * (or the terminator). An absent or empty text is returned unchanged. */
MIRE_API char* MireTrimLeading(char* text);

/** Overwrites trailing white space with zero bytes and returns the text. */
MIRE_API char* MireTrimTrailing(char* text);

/** A heap copy of the text, released with MireFree, or NULL when the text is absent or the
 * allocation fails. *size (when given) becomes length + 1, or 0 on failure. */
MIRE_API char* MireDuplicateTextEx(const char* text, uint32_t* size);

/** MireDuplicateTextEx without the size. */
MIRE_API char* MireDuplicateText(const char* text);

/** The first position in `text` where `pattern` occurs without regard to case, the text
 * itself for an empty pattern, or NULL (also for an absent text or pattern). */
MIRE_API char* MireFindTextNoCase(const char* text, const char* pattern);

/** Compares at most n bytes with A to Z folded to lower case. Stops after the n-th pair, at
 * a zero byte in a, or at the first pair that differs, and returns the folded byte of a
 * minus the folded byte of b for that pair (unsigned bytes; 0 when equal, and for n = 0).
 * An absent text compares as an empty one. */
MIRE_API int32_t MireCompareTextNoCase(const char* a, const char* b, uint32_t n);

/** @} */

/**
 * @name Hex forms and dumps
 * Three text forms of a byte block, in upper-case hex: digit pairs ("01AB"), a list of
 * "0x" items separated by commas ("0x01,0xAB"), and hex dump lines. Each dump line holds 16
 * bytes (the last one the rest) in exactly 81 characters: "0x%08X: " of the line's address
 * (base address + offset of its first byte, modulo 2^32), the bytes as digit pairs separated
 * by spaces with ":" before the 5th, 9th and 13th byte, three spaces, a character column
 * showing bytes 32 to 122 as themselves and every other byte as ".", a space, and CR LF.
 * Columns of missing bytes are spaces, so every line has the same length.
 *
 * Texts and blocks returned are new heap blocks, released with MireFree. The renderers and
 * the dumps refuse (NULL, count unchanged) a result whose size would not fit 32 bits.
 * @{
 */

/** The bytes as digit pairs. *count is the number of bytes and becomes the text's length
 * + 1. NULL, *count unchanged, for absent bytes or count, a count of 0, or no memory. */
MIRE_API char* MireBytesToHex(const uint8_t* bytes, uint32_t* count);

/** The bytes as a "0x" list. *count is the number of bytes and becomes the text's length
 * + 1 (5 per byte). NULL, *count unchanged, as for MireBytesToHex. */
MIRE_API char* MireBytesToHexList(const uint8_t* bytes, uint32_t* count);

/** Decodes digit pairs. *count is the text's length + 1; at most *count - 1 characters are
 * read, and none after the terminator. Each pair is read as one hex number (leading white
 * space, a sign and a "0x" prefix are accepted as a base-16 conversion accepts them); a lone
 * last character is read by itself, a pair whose second character is no digit gives the
 * value of its first, and a pair without a number ends the decoding successfully. *count
 * becomes the number of bytes decoded. A pair read as a number above 255 (only a negative
 * one can be) gives NULL with *count 0. NULL, *count unchanged, for an absent text or count
 * or no memory. The text is not changed. */
MIRE_API uint8_t* MireHexToBytes(const char* text, uint32_t* count);

/** Decodes a "0x" list. *count is the text's length + 1 and must be a multiple of 5 (a list
 * of k items is 5k - 1 characters long); at most *count - 1 characters are read. The text is
 * split at commas (empty items are skipped) and each item read as one hex number, as for
 * MireHexToBytes; an item without a number ends the decoding successfully. *count becomes
 * the number of bytes decoded (0 for a text without items). NULL with *count 0 for an item
 * above 255, and for more items than *count / 5: the block holds only that many, and a list
 * cut short would lose bytes. NULL, *count unchanged, for an absent text or count, a count
 * that is no multiple of 5, or no memory. The text is not changed. */
MIRE_API uint8_t* MireHexListToBytes(const char* text, uint32_t* count);

/** Appends the dump lines of count bytes to the builder. MIRE_OK, also with nothing
 * appended for absent bytes or a count of 0; MIRE_E_SYSTEM when an append fails (an absent
 * builder, one without a buffer, one that cannot grow) or the dump would pass a 32-bit size,
 * in which case the builder holds the lines appended before. */
MIRE_API MireStatus MireHexDump(MireTextBuilder* builder, const uint8_t* bytes, uint32_t count,
                                uint32_t baseAddress);

/** The dump lines as a new text. *count is the number of bytes and becomes the text's length
 * + 1 (an empty text and 1 for absent bytes or a count of 0). NULL, *count unchanged, for an
 * absent count, no memory or a dump beyond a 32-bit size. */
MIRE_API char* MireHexDumpToText(const uint8_t* bytes, uint32_t* count, uint32_t baseAddress);

/** Appends the dump lines of count bytes to a UTF-16 builder. MIRE_OK; MIRE_E_NO_MEMORY when
 * no work text is obtained; MIRE_E_SYSTEM when the dump or the append fails (an absent
 * builder, one without a buffer, one that cannot grow), leaving the builder unchanged. */
MIRE_API MireStatus MireHexDumpToWide(MireWideBuilder* builder, const uint8_t* bytes,
                                      uint32_t count, uint32_t baseAddress);

/** @} */

/**
 * @name Typed values to text
 * A value is described by a 16-bit type-and-form word, passed in 32 bits whose upper half
 * is ignored: the low byte is the type (MireValueType), the high byte the text form
 * (MireTextForm, compared as word & 0xFF00).
 *
 * Type: layout in memory; text; the capacity that must be offered before it renders
 * (the size reported on success is the length written + 1):
 *
 *     BOOL       uint16_t, exactly 1 is true; "true" or "false"; 5 for true, 6 for false
 *     INT8..32   signed; by form (below); 17, 33 with MIRE_FMT_BIN
 *     INT64      int64_t; decimal in every form; 33
 *     UINT8..32  unsigned; by form (below); 16, 33 with MIRE_FMT_BIN
 *     UINT64     uint64_t; decimal in every form; 32
 *     DOUBLE     double; fixed point with three decimals ("%.3f"); 32, or the whole text's
 *                size + 1 when that is longer (it is never cut)
 *     LANGUAGE   uint32_t language identifier; its tag (MireLanguageTagFromId); 16
 *     TIME       int64_t seconds since 1970 UTC; the local time in 24 characters, as
 *                MireFormatTime writes it; 64
 *     BINARY     valueSize bytes; by form: MIRE_FMT_DEFAULT digit pairs (MireBytesToHex),
 *                MIRE_FMT_BIN hex dump lines from address 0 (MireHexDumpToText), MIRE_FMT_HEX
 *                a "0x" list (MireBytesToHexList), other forms MIRE_E_NOT_SUPPORTED with *size
 *                untouched; the text's size. MIRE_E_SYSTEM for an empty block in the digit
 *                and list forms or no memory.
 *     STRING     narrow text within valueSize bytes, up to its first zero byte; the text; the
 *                value size (one more when the value holds no zero byte: a terminator is
 *                added, and nothing past the value is read)
 *     WSTRING    zero-terminated UTF-16; its UTF-8 form; the UTF-8 size. Failures of
 *                MireUtf16ToUtf8 pass through; nothing is written on failure.
 *     IPV4       uint32_t address (network order, as MireFormatIpv4 takes it); dotted
 *                decimal; the text's size. Needs the network service started (MireNetStartup):
 *                MIRE_E_NOT_STARTED otherwise.
 *     HEXSTRING  valueSize bytes; digit pairs of at most the first 63; the text's size
 *
 * Integers of 8 to 32 bits are widened to 32 (sign-extended for the signed types), and
 * written by form: MIRE_FMT_BIN base 2 without leading zeros, MIRE_FMT_OCT base 8,
 * MIRE_FMT_HEX "0x" and lower-case base 16, other forms decimal. So a negative value shows
 * its 32-bit pattern in bases 2, 8 and 16 (-1 is "0xffffffff").
 *
 * The integers, booleans, doubles and language tags are written by MireFormatText, so they
 * follow its threading rule (any thread only after MireFormatStartup). The decimal point is
 * always ".".
 * @{
 */
/** The type code (low byte of the word). */
typedef uint32_t MireValueType;
#define MIRE_TYPE_BOOL ((MireValueType)0)        ///< uint16_t truth value
#define MIRE_TYPE_INT8 ((MireValueType)1)        ///< int8_t
#define MIRE_TYPE_INT16 ((MireValueType)2)       ///< int16_t
#define MIRE_TYPE_INT32 ((MireValueType)3)       ///< int32_t
#define MIRE_TYPE_INT64 ((MireValueType)4)       ///< int64_t
#define MIRE_TYPE_UINT8 ((MireValueType)5)       ///< uint8_t
#define MIRE_TYPE_UINT16 ((MireValueType)6)      ///< uint16_t
#define MIRE_TYPE_UINT32 ((MireValueType)7)      ///< uint32_t
#define MIRE_TYPE_UINT64 ((MireValueType)8)      ///< uint64_t
#define MIRE_TYPE_DOUBLE ((MireValueType)9)      ///< double
#define MIRE_TYPE_LANGUAGE ((MireValueType)10)   ///< uint32_t language identifier
#define MIRE_TYPE_TIME ((MireValueType)11)       ///< int64_t seconds since 1970 UTC
#define MIRE_TYPE_BINARY ((MireValueType)12)     ///< a block of bytes
#define MIRE_TYPE_STRING ((MireValueType)13)     ///< narrow text
#define MIRE_TYPE_WSTRING ((MireValueType)14)    ///< UTF-16 text
#define MIRE_TYPE_IPV4 ((MireValueType)15)       ///< uint32_t IPv4 address, network order
#define MIRE_TYPE_HEXSTRING ((MireValueType)16)  ///< a block of bytes as digit pairs

/** The text form (high byte, as a 16-bit value). */
typedef uint32_t MireTextForm;
#define MIRE_FMT_DEFAULT ((MireTextForm)0x0000)  ///< the type's own form
#define MIRE_FMT_BIN ((MireTextForm)0x0100)      ///< base 2; hex dump lines for BINARY
#define MIRE_FMT_OCT ((MireTextForm)0x0200)      ///< base 8
#define MIRE_FMT_DEC ((MireTextForm)0x0300)      ///< decimal
#define MIRE_FMT_HEX ((MireTextForm)0x0400)      ///< base 16 with "0x"; a "0x" list for BINARY

/** Renders the value at `value` (valueSize bytes, read by BINARY, STRING and HEXSTRING only)
 * as text into output; *size is its capacity and becomes the text's length + 1.
 * MIRE_E_BAD_PARAMETER for an absent value or size and MIRE_E_NOT_SUPPORTED for a type
 * above 16, both with *size untouched. A capacity below what the type asks for (table
 * above) gives MIRE_E_BUFFER_TOO_SMALL with *size set to it and nothing written. With no
 * output every type is a size query: MIRE_E_BUFFER_TOO_SMALL with the size the call asks
 * for (the fixed capacity of the fixed-size types, the exact size of the others). A time
 * the local conversion refuses gives MIRE_E_SYSTEM. */
MIRE_API MireStatus MireValueToText(const void* value, uint32_t valueSize, char* output,
                                    uint32_t* size, uint32_t typeAndForm);

/** MireFormatText of the value with "%.3f": the number of bytes stored (1.5 gives "1.500"). */
MIRE_API int32_t MireFormatDouble(char* output, uint32_t capacity, double value);

/** The local time of *time (seconds since 1970 UTC) as 24 characters, such as
 * "Thu Jan 01 00:00:00 1970": day, month, day of the month, 24-hour time and year. The text
 * is cut to capacity - 1 bytes and terminated; with no output or a capacity of 0 nothing is
 * written. MIRE_OK; MIRE_E_SYSTEM for an absent, negative or too late time (32535244800,
 * the year 3001, and later) or one the system cannot convert. */
MIRE_API MireStatus MireFormatTime(const int64_t* time, char* output, uint32_t capacity);

/**
 * UTF-16 renderings. The text is made narrow, then converted with MireUtf8ToUtf16's size
 * protocol (*size in bytes, terminator included): with no output *size becomes the size
 * needed and MIRE_OK is returned. Every failure, an absent size and too small an output
 * included, is MIRE_E_SYSTEM, with *size unchanged.
 */

/** The local time as MireFormatTime writes it. */
MIRE_API MireStatus MireTimeToWideText(const int64_t* time, MireWChar* output, uint32_t* size);

/** The value in a radix of 2 to 36 (lower-case letters above 9; another radix is
 * MIRE_E_SYSTEM). Only radix 10 shows a sign; other radixes show a negative value's 32-bit
 * pattern ("fffffff6" for -10 in radix 16). */
MIRE_API MireStatus MireInt32ToWideText(int32_t value, uint32_t radix, MireWChar* output,
                                        uint32_t* size);

/** The unsigned value in a radix of 2 to 36, as MireInt32ToWideText writes it. */
MIRE_API MireStatus MireUInt32ToWideText(uint32_t value, uint32_t radix, MireWChar* output,
                                         uint32_t* size);

/** The value in fixed point with `decimals` decimals, correctly rounded (ties to even of the
 * exact binary value) by the layer's own format engine on both platforms, whatever the C
 * library would do; infinities and NaNs as "Inf" and "NaN". A text of more than 127
 * characters (large magnitudes or many decimals) is MIRE_E_SYSTEM, never cut. */
MIRE_API MireStatus MireDoubleToWideText(double value, uint32_t decimals, MireWChar* output,
                                         uint32_t* size);

/** @} */

/**
 * @name Text to typed values
 * The reverse of MireValueToText for the same type-and-form word; MIRE_TYPE_TIME is not
 * read. Numbers are read by the layer's own code, the same on every platform and in every
 * locale. The text must match its form exactly, or MIRE_E_BAD_PARAMETER is returned before
 * anything is converted:
 *   decimal (MIRE_FMT_DEFAULT, MIRE_FMT_DEC): one optional "+" or "-", then digits only
 *     ("-" alone reads as 0); no white space anywhere;
 *   MIRE_FMT_OCT: digits 0 to 7 only, no sign;
 *   MIRE_FMT_HEX: an optional "0x" or "0X", then 1 to 8 hex digits of either case (16 for
 *     MIRE_TYPE_UINT64), no sign;
 *   every other form: refused for the integer types.
 *
 * Type: what is read; bytes stored (the size reported, also on failure, unless said):
 *
 *     BOOL        "true" or "false" in any case, form ignored; 2 (uint16_t 1 or 0)
 *     INT8..32    signed 32-bit reading, saturating at INT32_MIN and INT32_MAX ("FFFFFFFF" in
 *                 hex is INT32_MAX); INT8 and INT16 then give MIRE_E_ABOVE_RANGE above 127 or
 *                 32767 and MIRE_E_BELOW_RANGE below -128 or -32768; 1, 2, 4
 *     UINT8..32   unsigned 32-bit reading: a magnitude beyond 32 bits saturates at
 *                 4294967295, one within is negated modulo 2^32 after a "-" ("-1" is
 *                 4294967295); UINT8 and UINT16 give MIRE_E_ABOVE_RANGE above 255 or 65535;
 *                 1, 2, 4
 *     INT64       decimal only, wrapping silently modulo 2^64; MIRE_E_FORM_NOT_SUPPORTED for
 *                 MIRE_FMT_OCT and MIRE_FMT_HEX; 8
 *     UINT64      decimal, wrapping ("-5" reads as 0), or hex of up to 16 digits;
 *                 MIRE_E_FORM_NOT_SUPPORTED for MIRE_FMT_OCT; 8
 *     DOUBLE      any text: a decimal integer within the signed 64-bit range as that
 *                 integer, anything else as the decimal reader below ("abc" is 0.0); 8
 *     LANGUAGE    a tag that MireLanguageIdFromTag knows, else MIRE_E_SYSTEM; 4
 *     BINARY      MIRE_FMT_DEFAULT digit pairs (MireHexToBytes), MIRE_FMT_HEX a "0x" list
 *                 (MireHexListToBytes), other forms MIRE_E_NOT_SUPPORTED with the size set to
 *                 the text's length + 1; a decoder's failure is MIRE_E_SYSTEM with the size it
 *                 left; the decoded bytes
 *     STRING      the text itself, form ignored; its length + 1
 *     WSTRING     UTF-8 text, form ignored; its UTF-16 form's size. A size query (no output,
 *                 size 0) gives MIRE_OK; failures of MireUtf8ToUtf16 pass through
 *     IPV4        an address as MireParseIpv4 reads it (the network service must be started,
 *                 else MIRE_E_NOT_STARTED); 4
 *     HEXSTRING   digit pairs in every form, as BINARY's default form
 *
 * The fixed-size types report MIRE_E_BUFFER_TOO_SMALL with their size before they read the
 * text. A type above 16, or TIME, gives MIRE_E_NOT_SUPPORTED with the size 0. Values are
 * stored byte by byte: the output need not be aligned.
 * @{
 */

/** Reads `text` as a value of the word's type into output; *size is the output's capacity
 * and becomes the stored size. A size query is an absent output with *size 0; an absent
 * output with another size, an absent text or an absent size are MIRE_E_BAD_PARAMETER.
 * Every failure leaves the output unwritten. */
MIRE_API MireStatus MireTextToValue(const char* text, void* output, uint32_t* size,
                                    uint32_t typeAndForm);

/**
 * Numbers from UTF-16 text, without a status: 0 stands for an absent text, one that is not
 * 7-bit, no memory, and the value 0. No syntax check: leading white space and one sign are
 * read, and reading stops at the first character that does not fit.
 *  - MireWideTextToInt32, MireWideTextToUInt32: decimal, saturating as a base-10
 *    string-to-long conversion does at the 32-bit limits on every platform (an unsigned
 *    magnitude within 32 bits is negated modulo 2^32 after a "-");
 *  - MireWideTextToInt64, MireWideTextToUInt64: decimal, wrapping silently (a "-" gives 0
 *    for the unsigned one);
 *  - MireWideTextToDouble: a sign, digits with an optional "." and digits, and an optional
 *    exponent, correctly rounded; nothing else ("0x10" and "inf" give 0), "." in every
 *    locale.
 */
MIRE_API int32_t MireWideTextToInt32(const MireWChar* text);

/** The unsigned 32-bit reading of UTF-16 text (see MireWideTextToInt32). */
MIRE_API uint32_t MireWideTextToUInt32(const MireWChar* text);

/** The signed 64-bit reading of UTF-16 text (see MireWideTextToInt32). */
MIRE_API int64_t MireWideTextToInt64(const MireWChar* text);

/** The unsigned 64-bit reading of UTF-16 text (see MireWideTextToInt32). */
MIRE_API uint64_t MireWideTextToUInt64(const MireWChar* text);

/** The floating reading of UTF-16 text (see MireWideTextToInt32). */
MIRE_API double MireWideTextToDouble(const MireWChar* text);

/** UTF-16 text as 7-bit narrow text: tab, line feed, carriage return and backslash become a
 * backslash followed by "t", "n", "r" or a second backslash; other units from 32 to 127 stay
 * themselves (quotation marks and 127 included); every other unit, each half of a surrogate
 * pair included, becomes a backslash, "u" and four lower-case hex digits. *size (when given) is the
 * capacity and becomes the escaped length + 1; too small a capacity gives MIRE_E_BUFFER_TOO_SMALL
 * with nothing written, and an absent output with room enough gives MIRE_OK and the size.
 * MIRE_E_NOT_SUPPORTED for an absent input; MIRE_E_BAD_PARAMETER for an output without a
 * size, whose room could not be known; MIRE_E_SYSTEM when memory runs out. */
MIRE_API MireStatus MireEscapeWideText(char* output, uint32_t* size, const MireWChar* input);

/** @} */

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_TEXT_H */
