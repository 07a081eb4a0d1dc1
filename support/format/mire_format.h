/**
 * @file
 * @defgroup format format
 *
 * Formatted output: a printf-style engine that writes into a caller's buffer of fixed
 * capacity and never past it, with correctly rounded floating conversions, serialised by one
 * process-wide lock.
 *
 * The grammar. After "%" come, in any order and any number of times, the flags " ", "+",
 * "-", "#" and "0", a width (decimal digits or "*"), a precision ("." and decimal digits, or
 * ".*"; "." alone is 0) and the modifiers "h", "l" and "L"; a later width or precision
 * replaces an earlier one, and "+" wins over " ". A conversion letter ends the
 * directive:
 *
 *     d i      signed 32-bit decimal ("D" as "ld")
 *     u o x X  unsigned 32-bit decimal, octal, hex ("U" and "O" as "lu" and "lo")
 *     p        pointer as lower-case hex, always with "0x" ("0x0" for a null pointer)
 *     c        the low byte of the argument, a zero byte included
 *     s        narrow text; a null pointer stands for "(null)"; a precision limits the bytes,
 *              so text of at least that many bytes need not be terminated
 *     S        zero-terminated UTF-16 text, printed as UTF-8 (a precision limits its bytes)
 *     e E      exponential style of a double, significant digits only unless "#" is given
 *     f        fixed style, always with the precision's digits (6 by default)
 *     g G      general style
 *     n        stores the count of bytes produced so far (all of them, also those that did not
 *              fit): through an int16_t* with "h" alone, else through an int32_t*; a null
 *              pointer is skipped
 *
 * Any other byte ends the directive and is printed itself, so "%%" gives "%" and a width
 * applies to it ("%5%" gives four spaces and "%"). A format that ends inside a directive
 * ends the output there.
 *
 * Where it differs from C's printf:
 *  - integers are 32 bits whatever the modifier: "l" and "ll" change nothing, "h" takes the
 *    low 16 bits; there is no 64-bit conversion ("q", "j", "z", "t" and the "I" of "I64" are
 *    printed as themselves);
 *  - an integer's precision counts the sign and the "0x" prefix as well as the digits
 *    ("%.3d" of -7 gives "-07", "%#.8x" of 255 gives "0x0000ff"), and "%#.0o" of 0 prints
 *    nothing;
 *  - "e" and "E" show only significant digits unless "#" is given ("%e" of 1.0 gives
 *    "1e+00"); "%.0g" switches to exponential style for every value of 1 or more;
 *  - negative zero prints without a sign; infinities and NaNs print as "Inf" and "NaN";
 *  - "0" pads strings, characters, "Inf" and "NaN" too;
 *  - "S" is UTF-16 text; "%.2s" of a null pointer gives "(n".
 * The decimal point is always "."; no locale and no rounding mode of the processor plays a
 * part.
 *
 * Arguments. Integer and character arguments are 32-bit (pass int32_t or uint32_t, also for
 * "l", "ll" and "h"); floating arguments are doubles. The arguments of "s", "S", "p" and "n"
 * are pointers. How each target lays them out:
 *  - 32-bit Windows: every integer, character and pointer argument is one 32-bit slot, a
 *    double two; "p" prints 32 bits.
 *  - 64-bit Windows and 64-bit linux: every integer, character and pointer argument is one
 *    64-bit slot, a double one slot of its own; an integer or character is read as the low
 *    32 bits of its slot, a pointer whole, and "p" prints the whole pointer.
 * A long is 32 bits on both Windows targets and 64 bits on linux, where "%ld" of a long thus
 * reads its low 32 bits. A 64-bit integer passed for "%lld" is read as one 32-bit slot on
 * 32-bit Windows (its high half is then the next argument) and as its low 32 bits on the
 * 64-bit targets.
 *
 * Widths and precisions given as digits wrap around past 32 bits, and one that lands above
 * 2^31 - 1 counts as none; a "*" width of the most negative value pads nothing. The count
 * that "n" stores wraps past 2^32 as well.
 *
 * Precisions. The floating conversions produce at most 131,091 digits: a precision of "f"
 * above 130,781, of "e" above 131,090 or of "g" above 131,091 counts as that largest one.
 *
 * Output. `capacity` is the size of `buffer` in bytes, the terminator included; the output
 * is cut to capacity - 1 bytes and always terminated. The result is the number of bytes
 * stored, without the terminator. With a NULL buffer nothing is written and the result is
 * the number that would be stored under the same capacity. A capacity above 2^31 leaves no
 * room at all: nothing is appended and the result is 0. With a buffer the capacity must be
 * at least 1; a capacity of 0 stores nothing, not even a terminator, and gives 0. An absent
 * `format` counts as the empty format: the empty text is stored where there is room and the
 * result is 0, with and without a buffer.
 * `*truncated` (when given) is set to 0 at entry and to 1 when at least one byte had to be
 * dropped; output that exactly fills capacity - 1 bytes does not set it.
 *
 * Failures are not reported: text of "S" that is not valid UTF-16, or no memory for its
 * UTF-8 form or for the floating digits, stops the output before that conversion; what was
 * produced so far is terminated and counted. The UTF-8 forms of "S" are released before the
 * call returns; the floating conversion keeps the blocks it made for reuse, so once warm a
 * call takes nothing from the heap but for "S".
 *
 * Threads. The floating conversion keeps process-wide state, so two calls must never
 * overlap: after MireFormatStartup every call takes the formatter lock for its whole length
 * and any thread may format; without it formatting is for one thread at a time.
 *
 * @see @ref md_docs_format "docs/format.md": how the operations fit together, with an example and
 * the platforms side by side.
 * @{
 */
#ifndef MIRE_FORMAT_H
#define MIRE_FORMAT_H

#include <stdarg.h>

#include "mire_base.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Formats the arguments that follow `format` into `buffer`; as MireFormatTextList without a
 * truncation flag. */
MIRE_API int32_t MireFormatText(char* buffer, uint32_t capacity, const char* format, ...);

/** Formats `arguments` by `format` into `buffer` (see the top of this header) under the
 * formatter lock, which it waits for without limit. The arguments are read in place, as
 * vsnprintf reads them: afterwards the caller may only end the list with va_end, and formats
 * it again only from a copy made before (va_copy). */
MIRE_API int32_t MireFormatTextList(char* buffer, uint32_t capacity, uint32_t* truncated,
                                    const char* format, va_list arguments);

/** Creates the formatter lock, so that any thread may format. MIRE_TRUE when the lock exists
 * after the call. Once called it does not try again until MireFormatShutdown: a failed
 * creation keeps answering MIRE_FALSE. Call it before formatting from several threads. */
MIRE_API MireBool16 MireFormatStartup(void);

/** Destroys the formatter lock and returns the formatter to its state before
 * MireFormatStartup; nothing happens when it was not started. Call it when no other thread
 * formats any more. */
MIRE_API void MireFormatShutdown(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* MIRE_FORMAT_H */
