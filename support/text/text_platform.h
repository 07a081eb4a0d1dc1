// The text subsystem's seam to the operating system: code-page conversion. The portable code
// (codepage.cpp) decides every rule of the contract (empty inputs, sizes, statuses); a
// backend (winnt/ or posix/) only converts.
//
// Both calls convert the whole zero-terminated input, terminator included, and return the
// number of output units (16-bit units or bytes) that the conversion produces, terminator
// included, or 0 for any failure. The input is never absent.
//  - With `room` 0 they only count: `out` is not touched (and may be absent).
//  - With `room` not 0 they convert into `out`, which holds `room` units; an absent `out`
//    fails, and so does an output too small for the whole result (what was written before
//    the failure is left undefined).
// A character that the code page lacks becomes "?" in narrow output; a byte sequence that
// is invalid in the code page becomes U+FFFD in UTF-16 output. UTF-16 is in host order.
#ifndef MIRE_TEXT_PLATFORM_H
#define MIRE_TEXT_PLATFORM_H

#include "mire_base.h"

namespace mire::platform {

enum class CodePage {
    Ansi,  // the system's ANSI code page
    Oem,   // code page 437
};

uint32_t NarrowToWide(CodePage page, const char* in, MireWChar* out, uint32_t room);
uint32_t WideToNarrow(CodePage page, const MireWChar* in, char* out, uint32_t room);

}  // namespace mire::platform

#endif
