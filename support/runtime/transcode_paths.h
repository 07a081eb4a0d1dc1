// The code paths of the string conversions, for the dispatcher, the tests and the benchmarks.
// Every path gives the same statuses, sizes and output bytes; they differ only in speed. The
// public operations use the fastest path the processor has, chosen on the first call.
#ifndef MIRE_TRANSCODE_PATHS_H
#define MIRE_TRANSCODE_PATHS_H

#include <stddef.h>
#include <stdint.h>

#include "mire_runtime.h"

namespace transcode {

enum Path : int {
    kScalarPath,  // one character at a time, no vector instructions
    kSse2Path,    // runs of ASCII sixteen bytes at a time (the floor of both targets)
    kAvx2Path,    // whole blocks of any text, 16 or 32 bytes at a time
    kAvx512Path,  // the AVX2 path with UTF-16 to UTF-8 and ASCII 32 units or 64 bytes at a time
    kPathCount,
};

// Whether this build and this processor can run the path.
bool PathAvailable(int path);
const char* PathName(int path);
// The path the public operations use.
int BestPath();

MireStatus Utf8ToUtf16On(int path, MireWChar* out, uint32_t* size, const char* in);
MireStatus Utf16ToUtf8On(int path, char* out, uint32_t* size, const MireWChar* in);

// The block kernels of the AVX2 path (transcode_avx2.cpp). They take only input that they
// can read in whole blocks and that is well formed in the strict sense (each lead byte
// followed by exactly its continuation bytes, each high surrogate by a low one), where the
// lax rules give the same result; the portable code handles all the rest.

// Checks UTF-8 from a character boundary `s` in blocks within [s, limit) and adds the UTF-16
// units of the checked bytes to *units (unless `units` is null). Returns the first byte not
// checked: every byte before it fits the strict form, but the character around it may be
// unfinished.
const uint8_t* Avx2CheckUtf8(const uint8_t* s, const uint8_t* limit, uint64_t* units);
// Checks and counts like Avx2CheckUtf8 the zero-terminated UTF-8 text from `s`, in blocks
// that hold no zero byte, so that its first byte not checked is at or before the terminator.
// Reads past the terminator only in the page that holds it.
const uint8_t* Avx2CountUtf8(const uint8_t* s, uint64_t* units);
// Converts checked UTF-8 from `*s` while whole blocks lie before `stop` and the output of a
// block fits before `outEnd` (a block stores up to 32 units from where it starts, and leaves
// at most 8 units of its own past its output).
// Stops at a character boundary.
void Avx2ConvertUtf8(const uint8_t** s, const uint8_t* stop, MireWChar** out,
                     const MireWChar* outEnd);
// Checks UTF-16 from a character boundary in [p, limit) (the unit at `limit` is readable) and
// adds the UTF-8 bytes of the checked units to *bytes. Returns the first unit not checked.
const MireWChar* Avx2CheckUtf16(const MireWChar* p, const MireWChar* limit, uint64_t* bytes);
// Adds the UTF-8 bytes of the UTF-16 units in [p, limit), which hold no surrogate, to *bytes,
// 32 units at a time; returns the first unit not counted (fewer than 32 before `limit`).
const MireWChar* Avx2CountUtf16Plain(const MireWChar* p, const MireWChar* limit, uint64_t* bytes);
// Converts checked UTF-16 like Avx2ConvertUtf8 (a block stores up to 64 bytes from where it
// starts and leaves at most 16 bytes of its own past its output; the unit at `stop` is
// readable).
void Avx2ConvertUtf16(const MireWChar** p, const MireWChar* stop, char** out, const char* outEnd);

// The number of units before the terminator of a UTF-16 text, or `limit` when there are at
// least that many; reads aligned 32-byte blocks, which never cross a page (see WideLength).
// *surrogates is set false only when none of the units counted is a surrogate.
size_t Avx2WideLength(const MireWChar* text, size_t limit, bool* surrogates);

// Converts (with `out`) or counts (without) the ASCII at the start of the UTF-16 text `*p`,
// 32 units at a time, and stops at a block with another unit or the terminator. Its loads
// are aligned, so they never cross into a page the text does not reach. With `out`, it
// writes only whole blocks of ASCII, before `outEnd`.
void Avx2AsciiRun(const MireWChar** p, char** out, const char* outEnd, uint64_t* bytes);

// Counts the UTF-8 bytes of the UTF-16 text `*p` while it holds neither a surrogate nor the
// terminator, in aligned pairs of blocks (which never cross into a page the text does not
// reach), and stops at the first pair with either.
void Avx2CountPlainRun(const MireWChar** p, uint64_t* bytes);

// The kernels of the AVX-512 path (transcode_avx512.cpp), each with the contract of its AVX2
// counterpart above, but for what is said here.

// As Avx2ConvertUtf16, 32 units at a time: a block stores up to 128 bytes from where it starts
// and leaves at most 64 bytes of its own past its output.
void Avx512ConvertUtf16(const MireWChar** p, const MireWChar* stop, char** out, const char* outEnd);
// As Avx2CheckUtf16, 32 units at a time.
const MireWChar* Avx512CheckUtf16(const MireWChar* p, const MireWChar* limit, uint64_t* bytes);
// As Avx2AsciiRun: loads never reach past the 64-byte line that holds the terminator, and
// with `out` it stores the ASCII units it takes, as many as fit before `outEnd`.
void Avx512AsciiRun(const MireWChar** p, char** out, const char* outEnd, uint64_t* bytes);
// Widens the ASCII at the start of the zero-terminated UTF-8 text `*s` into *out, up to the
// first block (of the text's 64-byte lines) that holds another byte or the terminator, or
// that does not fit before `outEnd`. Loads as Avx512AsciiRun.
void Avx512WidenAsciiRun(const uint8_t** s, MireWChar** out, const MireWChar* outEnd);
// As Avx2WideLength, 32 units at a time; *surrogates says exactly whether the units counted
// hold a surrogate. Loads as Avx512AsciiRun.
size_t Avx512WideLength(const MireWChar* text, size_t limit, bool* surrogates);
// MireUtf16ToUtf8 of a text of at most 64 units without surrogates whose UTF-8 form fits the
// output (or with no output); -1 for any other text, which the caller then converts. Reads
// no page that the text does not reach.
int Avx512ShortUtf16ToUtf8(const MireWChar* in, char* out, uint32_t* size);

}  // namespace transcode

#endif
