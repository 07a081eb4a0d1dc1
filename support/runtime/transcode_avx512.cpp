// The block kernels of the AVX-512 path (AVX-512 F, BW, VL, CD, VBMI and VBMI2). Each function is
// compiled for them on its own (a target attribute), so the rest of the build keeps the
// baseline instruction set; the dispatcher calls them only on a processor that has them.
//
// UTF-16 to UTF-8, 32 units at a time: ASCII narrows in one instruction; units below 0x800
// get their two-byte form in their own 16-bit lane; any other block goes sixteen units at a
// time in 32-bit lanes, each lane holding the bytes of its character in order (a high
// surrogate all four of its pair's, a low one none). In both cases a mask of the bytes that
// belong to a character packs them together (a compress of bytes), stored as a whole vector;
// the short texts store exactly their bytes with a masked store, which costs more. The checks,
// counts and ASCII runs use the same 32-unit (or 64-byte) blocks, and the short texts read
// their units with loads masked to the page they lie in, which never fault past it.
#include <stddef.h>
#include <stdint.h>

#include "transcode_paths.h"

#if defined(__i386__) || defined(__x86_64__)
// GCC's AVX-512 intrinsics start their results from an undefined vector, which its
// uninitialised-use warning takes for a read of one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#define MIRE_AVX512                                                         \
    __attribute__((                                                         \
        target("avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2," \
               "avx2,bmi,bmi2,popcnt")))

namespace transcode {
namespace {

constexpr uintptr_t kPage = 4096;
// An ASCII run that has written this many bytes, with at least as many more of room, writes
// the rest with streaming stores, which leave the cache to the reads (what memcpy does with a
// copy this large): a text that long is not read back from the cache anyway.
constexpr size_t kStreamAfter = size_t{4} << 20;
// How far ahead of its reads a long run asks for the text's lines. (A prefetch never faults,
// whatever lies there.)
constexpr size_t kAhead = 4096;

MIRE_AVX512 inline uint32_t Count(uint64_t mask) {
    return static_cast<uint32_t>(__builtin_popcountll(mask));
}

// The lowest n bits (n up to 64).
MIRE_AVX512 inline uint64_t LowBits(uint32_t n) {
    return n >= 64 ? ~0ull : (1ull << n) - 1;
}

// Whether a load of 64 bytes from p stays in p's page.
MIRE_AVX512 inline bool InOnePage(const void* p) {
    return (reinterpret_cast<uintptr_t>(p) & (kPage - 1)) <= kPage - 64;
}

// The bytes from p to the end of its page, at most 64.
MIRE_AVX512 inline __mmask64 ToPageEnd(const void* p) {
    const uint32_t left =
        static_cast<uint32_t>(kPage - (reinterpret_cast<uintptr_t>(p) & (kPage - 1)));
    return LowBits(left < 64 ? left : 64);
}

MIRE_AVX512 inline __m512i Set32(uint32_t value) {
    return _mm512_set1_epi32(static_cast<int>(value));
}

MIRE_AVX512 inline __m512i Set16(uint32_t value) {
    return _mm512_set1_epi16(static_cast<short>(value));
}

// Stores the bytes of `bytes` that `keep` marks, packed together, at o; returns their number.
// kExact stores only them (a masked store, which costs more), else all 64 bytes from o.
template <bool kExact>
MIRE_AVX512 inline uint32_t StorePacked(char* o, __m512i bytes, __mmask64 keep) {
    const uint32_t n = Count(keep);
    const __m512i packed = _mm512_maskz_compress_epi8(keep, bytes);
    if constexpr (kExact)
        _mm512_mask_storeu_epi8(o, LowBits(n), packed);
    else
        _mm512_storeu_si512(o, packed);
    return n;
}

// Per 64-bit lane of 8 bytes, the bit offsets that a multishift takes each byte from.
MIRE_AVX512 inline __m512i Offsets(uint64_t offsets) {
    return _mm512_set1_epi64(static_cast<long long>(offsets));
}

// (bits & mask) | marks, byte by byte.
MIRE_AVX512 inline __m512i Mark(__m512i bits, __m512i mask, __m512i marks) {
    return _mm512_ternarylogic_epi32(bits, mask, marks, 0xEA);
}

// The UTF-8 form of the units of `lanes` among 32 units below 0x800, at o; returns its length.
// Each 16-bit lane gets the two bytes of its unit's two-byte form, picked from the unit by a
// multishift and marked, and keeps the second only where the unit is not ASCII.
template <bool kExact>
MIRE_AVX512 inline uint32_t EncodeTwoByte(char* o, __m512i units, __mmask32 lanes) {
    const __mmask32 ascii = _mm512_cmplt_epu16_mask(units, Set16(0x80));
    const __m512i pair = Mark(_mm512_multishift_epi64_epi8(Offsets(0x3036202610160006ull), units),
                              Set16(0x3F1F), Set16(0x80C0));
    const __m512i encoded = _mm512_mask_mov_epi16(pair, ascii, units);
    const __m512i length =
        _mm512_maskz_mov_epi16(lanes, _mm512_mask_mov_epi16(Set16(0xFFFF), ascii, Set16(0x00FF)));
    return StorePacked<kExact>(o, encoded, _mm512_movepi8_mask(length));
}

// What a 32-bit lane needs to know about the form of its unit, in rows indexed by the
// number of leading zero bits of the unit (16 to 20: three bytes, 21 to 24: two, 25 to 31:
// ASCII, and 32, taken as 0, for the zero unit), with rows 1 and 2, which no unit reaches,
// for a high and a low surrogate: the bit offsets its bytes are picked from (in the lane's
// own 32 bits), the bits kept of each byte, the marks of the form, and the bytes it gives.
struct FormRows {
    uint32_t offsets[32];
    uint32_t mask[32];
    uint32_t marks[32];
    uint32_t length[32];
    constexpr FormRows() : offsets(), mask(), marks(), length() {
        for (int row = 0; row < 32; ++row) {
            const int bytes = row == 1                ? 4
                              : row == 2              ? 0
                              : row == 0 || row >= 25 ? 1
                              : row >= 21             ? 2
                                                      : 3;
            // Three bytes from bits 12, 6 and 0, four from 18, 12, 6 and 0 (of the pair's
            // value), two from 6 and 0, ASCII as it is.
            constexpr uint32_t kOffsets[5] = {0, 0, 0x0006, 0x00060C, 0x00060C12};
            constexpr uint32_t kMask[5] = {0, 0xFF, 0x3F1F, 0x3F3F0F, 0x3F3F3F07};
            constexpr uint32_t kMarks[5] = {0, 0, 0x80C0, 0x8080E0, 0x808080F0};
            offsets[row] = kOffsets[bytes];
            mask[row] = kMask[bytes];
            marks[row] = kMarks[bytes];
            length[row] = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
        }
    }
};
constexpr FormRows kFormRows;

// Row r of a table of 32 for the index vector `rows`.
MIRE_AVX512 inline __m512i Row(const uint32_t (&table)[32], __m512i rows) {
    return _mm512_permutex2var_epi32(_mm512_loadu_si512(table), rows,
                                     _mm512_loadu_si512(table + 16));
}

// The UTF-8 form of the units of `lanes` among sixteen units in 32-bit lanes, `next` holding
// the unit after each, at o; returns its length. Each lane gets the bytes of its unit's form
// in order, the first lowest: picked from the unit (or for a high surrogate from its pair's
// value) by a multishift and marked, by the row of its form. With kPairs, a high surrogate
// takes its pair from `next` and a low one gives nothing; the caller has checked that they
// pair up.
template <bool kPairs, bool kExact>
MIRE_AVX512 inline uint32_t EncodeSixteen(char* o, __m512i units, __m512i next, __mmask16 lanes) {
    __m512i rows = _mm512_lzcnt_epi32(units);
    __m512i value = units;
    if constexpr (kPairs) {
        const __m512i kind = _mm512_and_si512(units, Set32(0xFC00));
        const __mmask16 high = _mm512_cmpeq_epi32_mask(kind, Set32(0xD800));
        const __mmask16 low = _mm512_cmpeq_epi32_mask(kind, Set32(0xDC00));
        rows = _mm512_mask_mov_epi32(_mm512_mask_mov_epi32(rows, high, Set32(1)), low, Set32(2));
        // ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000
        value = _mm512_mask_sub_epi32(
            units, high, _mm512_add_epi32(_mm512_slli_epi32(units, 10), next), Set32(0x35FDC00));
    }
    // The offsets of the odd lanes of each 64-bit pair count from its bit 32.
    const __m512i offsets =
        _mm512_or_si512(Row(kFormRows.offsets, rows), _mm512_set1_epi64(0x2020202000000000ll));
    const __m512i encoded = Mark(_mm512_multishift_epi64_epi8(offsets, value),
                                 Row(kFormRows.mask, rows), Row(kFormRows.marks, rows));
    const __m512i length = _mm512_maskz_mov_epi32(lanes, Row(kFormRows.length, rows));
    return StorePacked<kExact>(o, encoded, _mm512_movepi8_mask(length));
}

// The surrogates among 32 units, and the high ones.
MIRE_AVX512 inline __mmask32 Surrogates(__m512i units) {
    return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, Set16(0xF800)), Set16(0xD800));
}
MIRE_AVX512 inline __mmask32 HighSurrogates(__m512i units) {
    return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, Set16(0xFC00)), Set16(0xD800));
}
MIRE_AVX512 inline __mmask32 LowSurrogates(__m512i units) {
    return _mm512_cmpeq_epi16_mask(_mm512_and_si512(units, Set16(0xFC00)), Set16(0xDC00));
}

// The UTF-8 bytes of the units of `lanes` among 32: one each, and one more from 0x80 and one
// more from 0x800, but a surrogate two (a pair four).
MIRE_AVX512 inline uint32_t Utf8Bytes(__m512i units, __mmask32 lanes) {
    return Count(lanes) + Count(_mm512_mask_test_epi16_mask(lanes, units, Set16(0xFF80))) +
           Count(_mm512_mask_test_epi16_mask(lanes, units, Set16(0xF800))) -
           Count(Surrogates(units) & lanes);
}

// Converts the units of `lanes` (the first ones) among the 32 of `units`, with `nextUnits`
// where the units one place on lie when they hold surrogates, but not a high surrogate in the
// last lane, which is left for the next block; returns the units taken and advances *o past
// the bytes written. kExact stores nothing past them; otherwise up to 128 bytes from *o.
template <bool kExact>
MIRE_AVX512 inline uint32_t ConvertBlock(char** o, __m512i units, const MireWChar* nextUnits,
                                         __mmask32 lanes) {
    if (_mm512_mask_test_epi16_mask(lanes, units, Set16(0xFF80)) == 0) {
        if constexpr (kExact)
            _mm256_mask_storeu_epi8(*o, lanes, _mm512_cvtepi16_epi8(units));
        else
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(*o), _mm512_cvtepi16_epi8(units));
        *o += Count(lanes);
        return Count(lanes);
    }
    if (_mm512_mask_test_epi16_mask(lanes, units, Set16(0xF800)) == 0) {
        *o += EncodeTwoByte<kExact>(*o, units, lanes);
        return Count(lanes);
    }
    const __m512i first = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(units));
    const __m512i second = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(units, 1));
    if ((Surrogates(units) & lanes) == 0) {
        *o += EncodeSixteen<false, kExact>(*o, first, first, static_cast<__mmask16>(lanes));
        *o += EncodeSixteen<false, kExact>(*o, second, second, static_cast<__mmask16>(lanes >> 16));
        return Count(lanes);
    }
    // A high surrogate in the last lane is left for the next block.
    if ((HighSurrogates(units) & lanes) >> 31) lanes &= 0x7FFFFFFF;
    const __m512i next = _mm512_maskz_loadu_epi16(lanes, nextUnits);
    *o +=
        EncodeSixteen<true, kExact>(*o, first, _mm512_cvtepu16_epi32(_mm512_castsi512_si256(next)),
                                    static_cast<__mmask16>(lanes));
    *o += EncodeSixteen<true, kExact>(*o, second,
                                      _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(next, 1)),
                                      static_cast<__mmask16>(lanes >> 16));
    return Count(lanes);
}

// Whether the 64 bytes from p hold a byte from 0x80 or a zero byte, read without crossing into
// a page that the zero-terminated text at p does not reach.
MIRE_AVX512 inline bool StopsNarrow(const uint8_t* p, __m512i* bytes) {
    if (!InOnePage(p)) {
        const __mmask64 here = ToPageEnd(p);
        const __m512i part = _mm512_maskz_loadu_epi8(here, p);
        if ((_mm512_movepi8_mask(part) | _mm512_mask_testn_epi8_mask(here, part, part)) != 0)
            return true;
    }
    *bytes = _mm512_loadu_si512(p);
    return (_mm512_movepi8_mask(*bytes) | _mm512_cmpeq_epi8_mask(*bytes, _mm512_setzero_si512())) !=
           0;
}

// The same for 32 units of UTF-16 text: a unit from 0x80 or the terminator.
MIRE_AVX512 inline bool StopsWide(const MireWChar* p, __m512i* units) {
    if (!InOnePage(p)) {
        const __mmask32 here = static_cast<__mmask32>(LowBits(Count(ToPageEnd(p)) / 2));
        const __m512i part = _mm512_maskz_loadu_epi16(here, p);
        if ((_mm512_mask_test_epi16_mask(here, part, Set16(0xFF80)) |
             _mm512_mask_testn_epi16_mask(here, part, part)) != 0)
            return true;
    }
    *units = _mm512_loadu_si512(p);
    return (_mm512_test_epi16_mask(*units, Set16(0xFF80)) |
            _mm512_cmpeq_epi16_mask(*units, _mm512_setzero_si512())) != 0;
}

// The rest of a long ASCII run from UTF-8 to UTF-16 with streaming stores: the units up to a
// 64-byte line of the output as they are, then 64 units a block into whole lines.
MIRE_AVX512 void StreamWiden(const uint8_t** cursor, MireWChar** out, const MireWChar* outEnd) {
    const uint8_t* s = *cursor;
    MireWChar* o = *out;
    // The bytes read here lie in s's 64-byte line (s is at its start): in a page the text
    // reaches.
    const uint32_t align =
        static_cast<uint32_t>((64 - (reinterpret_cast<uintptr_t>(o) & 63)) & 63) / 2;
    if (align != 0) {
        const __mmask64 head = LowBits(align);
        const __m512i bytes = _mm512_maskz_loadu_epi8(head, s);
        if ((_mm512_movepi8_mask(bytes) | _mm512_mask_testn_epi8_mask(head, bytes, bytes)) != 0)
            return;
        _mm512_mask_storeu_epi16(o, static_cast<__mmask32>(head),
                                 _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        o += align;
        s += align;
    }
    __m512i bytes;
    while (outEnd - o >= 64 && !StopsNarrow(s, &bytes)) {
        _mm512_stream_si512(reinterpret_cast<__m512i*>(o),
                            _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        _mm512_stream_si512(reinterpret_cast<__m512i*>(o + 32),
                            _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
        o += 64;
        s += 64;
    }
    _mm_sfence();
    *cursor = s;
    *out = o;
}

// The same from UTF-16 to UTF-8: 64 units a block into whole lines of the output.
MIRE_AVX512 void StreamNarrow(const MireWChar** cursor, char** out, const char* outEnd) {
    const MireWChar* p = *cursor;
    char* o = *out;
    // As above, the units read first lie in p's 64-byte line.
    const uint32_t align = static_cast<uint32_t>((64 - (reinterpret_cast<uintptr_t>(o) & 63)) & 63);
    if (align != 0) {
        const __mmask32 head = static_cast<__mmask32>(LowBits(align < 32 ? align : 32));
        const __m512i units = _mm512_maskz_loadu_epi16(head, p);
        if ((_mm512_mask_test_epi16_mask(head, units, Set16(0xFF80)) |
             _mm512_mask_testn_epi16_mask(head, units, units)) != 0)
            return;
        _mm256_mask_storeu_epi8(o, head, _mm512_cvtepi16_epi8(units));
        o += Count(head);
        p += Count(head);
        if ((reinterpret_cast<uintptr_t>(o) & 63) != 0) {
            *cursor = p;
            *out = o;
            return;
        }
    }
    __m512i first;
    __m512i second;
    while (outEnd - o >= 64 && !StopsWide(p, &first) && !StopsWide(p + 32, &second)) {
        // A long text outruns the hardware's prefetch of its lines: ask for them a page ahead.
        _mm_prefetch(reinterpret_cast<const char*>(p) + kAhead, _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(p) + kAhead + 64, _MM_HINT_T0);
        _mm512_stream_si512(reinterpret_cast<__m512i*>(o),
                            _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(first)),
                                               _mm512_cvtepi16_epi8(second), 1));
        o += 64;
        p += 64;
    }
    _mm_sfence();
    *cursor = p;
    *out = o;
}

}  // namespace

MIRE_AVX512 void Avx512ConvertUtf16(const MireWChar** cursor, const MireWChar* stop, char** out,
                                    const char* outEnd) {
    const MireWChar* p = *cursor;
    char* o = *out;
    // A block reads its 32 units and the one after them, and stores up to 128 bytes (up to 96
    // of them its own).
    while (stop - p >= 32 && outEnd - o >= 128)
        p += ConvertBlock<false>(&o, _mm512_loadu_si512(p), p + 1, 0xFFFFFFFF);
    *cursor = p;
    *out = o;
}

MIRE_AVX512 const MireWChar* Avx512CheckUtf16(const MireWChar* p, const MireWChar* limit,
                                              uint64_t* bytes) {
    if (p < limit && (*p & 0xFC00) == 0xDC00) return p;
    uint64_t total = 0;
    while (limit - p >= 32) {
        const __m512i units = _mm512_loadu_si512(p);
        // ASCII, and not followed by a low surrogate, which would stand alone.
        if (_mm512_test_epi16_mask(units, Set16(0xFF80)) == 0 && (p[32] & 0xFC00) != 0xDC00) {
            total += 32;
            p += 32;
            continue;
        }
        // Each high surrogate is followed by a low one, each low one preceded by a high one
        // (the one at a block's start was checked with the block before).
        if (HighSurrogates(units) != LowSurrogates(_mm512_loadu_si512(p + 1))) break;
        total += Utf8Bytes(units, 0xFFFFFFFF);
        p += 32;
    }
    *bytes += total;
    return p;
}

__attribute__((no_sanitize_address)) MIRE_AVX512 void Avx512AsciiRun(const MireWChar** cursor,
                                                                     char** out, const char* outEnd,
                                                                     uint64_t* bytes) {
    const MireWChar* p = *cursor;
    if ((reinterpret_cast<uintptr_t>(p) & 1) != 0) return;
    char* o = out != nullptr ? *out : nullptr;
    uint64_t total = 0;
    // The units up to the next 64-byte line by a load masked to them, then whole lines: no
    // load reaches past the line that holds the terminator, or into a page the text does not
    // reach.
    const __mmask32 head = static_cast<__mmask32>(
        LowBits(static_cast<uint32_t>((64 - (reinterpret_cast<uintptr_t>(p) & 63)) / 2)));
    if (head != 0xFFFFFFFF) {
        const uint32_t n = Count(head);
        const __m512i units = _mm512_maskz_loadu_epi16(head, p);
        if ((o != nullptr && static_cast<size_t>(outEnd - o) < n) ||
            (_mm512_mask_test_epi16_mask(head, units, Set16(0xFF80)) |
             _mm512_mask_testn_epi16_mask(head, units, units)) != 0)
            return;
        if (o != nullptr) {
            _mm256_mask_storeu_epi8(o, head, _mm512_cvtepi16_epi8(units));
            *out = o += n;
        }
        *bytes += n;
        *cursor = p += n;
    }
    const __m512i zero = _mm512_setzero_si512();
    char* const start = o;
    for (;;) {
        if (o != nullptr && outEnd - o < 32) break;
        if (o != nullptr && static_cast<size_t>(o - start) >= kStreamAfter &&
            static_cast<size_t>(outEnd - o) >= kStreamAfter) {
            StreamNarrow(&p, &o, outEnd);
            break;
        }
        _mm_prefetch(reinterpret_cast<const char*>(p) + kAhead, _MM_HINT_T0);
        const __m512i units = _mm512_load_si512(p);
        // Neither a unit from 0x80 nor the terminator.
        if (_mm512_test_epi16_mask(units, Set16(0xFF80)) != 0 ||
            _mm512_cmpeq_epi16_mask(units, zero) != 0)
            break;
        if (o != nullptr) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm512_cvtepi16_epi8(units));
            o += 32;
        }
        total += 32;
        p += 32;
    }
    if (out != nullptr) {
        total = static_cast<uint64_t>(o - start);
        *out = o;
    }
    *bytes += total;
    *cursor = p;
}

__attribute__((no_sanitize_address)) MIRE_AVX512 void Avx512WidenAsciiRun(const uint8_t** cursor,
                                                                          MireWChar** out,
                                                                          const MireWChar* outEnd) {
    const uint8_t* s = *cursor;
    MireWChar* o = *out;
    // As above: the bytes up to the next 64-byte line, then whole lines.
    const __mmask64 head =
        LowBits(static_cast<uint32_t>(64 - (reinterpret_cast<uintptr_t>(s) & 63)));
    if (head != ~0ull) {
        const uint32_t n = Count(head);
        const __m512i bytes = _mm512_maskz_loadu_epi8(head, s);
        if (static_cast<size_t>(outEnd - o) < n ||
            (_mm512_movepi8_mask(bytes) | _mm512_mask_testn_epi8_mask(head, bytes, bytes)) != 0)
            return;
        _mm512_mask_storeu_epi16(o, static_cast<__mmask32>(head),
                                 _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        _mm512_mask_storeu_epi16(o + 32, static_cast<__mmask32>(head >> 32),
                                 _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
        *out = o += n;
        *cursor = s += n;
    }
    const __m512i zero = _mm512_setzero_si512();
    MireWChar* const start = o;
    while (outEnd - o >= 64) {
        if (static_cast<size_t>(o - start) * 2 >= kStreamAfter &&
            static_cast<size_t>(outEnd - o) * 2 >= kStreamAfter) {
            StreamWiden(&s, &o, outEnd);
            break;
        }
        const __m512i bytes = _mm512_load_si512(s);
        // Neither a byte from 0x80 nor the terminator.
        if ((_mm512_movepi8_mask(bytes) | _mm512_cmpeq_epi8_mask(bytes, zero)) != 0) break;
        _mm512_storeu_si512(o, _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        _mm512_storeu_si512(o + 32, _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
        o += 64;
        s += 64;
    }
    *cursor = s;
    *out = o;
}

__attribute__((no_sanitize_address)) MIRE_AVX512 size_t Avx512WideLength(const MireWChar* text,
                                                                         size_t limit,
                                                                         bool* surrogates) {
    const MireWChar* p = text;
    const MireWChar* const stop = text + limit;
    if ((reinterpret_cast<uintptr_t>(p) & 1) != 0 || limit < 64) {
        bool found = false;
        while (p != stop && *p != 0)
            found |= (*p++ & 0xF800) == 0xD800;
        *surrogates = found;
        return static_cast<size_t>(p - text);
    }
    // The units up to the next 64-byte line by a load masked to them, then whole lines.
    __mmask32 lanes = static_cast<__mmask32>(
        LowBits(static_cast<uint32_t>((64 - (reinterpret_cast<uintptr_t>(p) & 63)) / 2)));
    __mmask32 any = 0;
    for (;;) {
        const __m512i units = _mm512_maskz_loadu_epi16(lanes, p);
        const __mmask32 zeros = _mm512_mask_testn_epi16_mask(lanes, units, units);
        const __mmask32 found = Surrogates(units) & lanes;
        if (zeros != 0) {
            // Only the surrogates before the terminator count.
            any |= found &
                   static_cast<__mmask32>(LowBits(static_cast<uint32_t>(__builtin_ctz(zeros))));
            p += __builtin_ctz(zeros);
            break;
        }
        any |= found;
        p += Count(lanes);
        if (stop - p < 32) {
            while (p != stop && *p != 0)
                any |= (*p++ & 0xF800) == 0xD800;
            break;
        }
        lanes = 0xFFFFFFFF;
    }
    *surrogates = any != 0;
    return static_cast<size_t>(p - text);
}

__attribute__((no_sanitize_address)) MIRE_AVX512 int Avx512ShortUtf16ToUtf8(const MireWChar* in,
                                                                            char* out,
                                                                            uint32_t* size) {
    if ((reinterpret_cast<uintptr_t>(in) & 1) != 0) return -1;
    // Up to 64 units in two blocks, each load masked to the page it starts in (a second load
    // is made only when the first found no terminator, and the unit after both only when
    // neither did).
    __m512i blocks[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    __mmask32 kept[2] = {0, 0};
    const MireWChar* p = in;
    for (int b = 0;; ++b) {
        if (b == 2) {
            if (*p != 0) return -1;
            break;
        }
        const uint32_t inPage =
            static_cast<uint32_t>((kPage - (reinterpret_cast<uintptr_t>(p) & (kPage - 1))) / 2);
        const __mmask32 lanes = static_cast<__mmask32>(LowBits(inPage < 32 ? inPage : 32));
        blocks[b] = _mm512_maskz_loadu_epi16(lanes, p);
        const __mmask32 zeros = _mm512_mask_testn_epi16_mask(lanes, blocks[b], blocks[b]);
        if (zeros != 0) {
            kept[b] = static_cast<__mmask32>(LowBits(static_cast<uint32_t>(__builtin_ctz(zeros))));
            break;
        }
        // The page ends first: the long way takes such texts.
        if (lanes != 0xFFFFFFFF) return -1;
        kept[b] = 0xFFFFFFFF;
        p += 32;
    }
    if (kept[1] == 0 && _mm512_mask_test_epi16_mask(kept[0], blocks[0], Set16(0xFF80)) == 0) {
        // ASCII, the commonest short text, in one store.
        const uint32_t n = Count(kept[0]);
        if (out != nullptr) {
            if (*size < n + 1) return -1;
            _mm256_mask_storeu_epi8(out, kept[0], _mm512_cvtepi16_epi8(blocks[0]));
            out[n] = 0;
        }
        *size = n + 1;
        return MIRE_OK;
    }
    if (kept[1] == 0 && _mm512_mask_test_epi16_mask(kept[0], blocks[0], Set16(0xF800)) == 0) {
        // One or two bytes each, in one step.
        const uint32_t n = Count(kept[0]);
        const uint32_t bytes =
            n + Count(_mm512_mask_test_epi16_mask(kept[0], blocks[0], Set16(0xFF80)));
        if (out != nullptr) {
            if (*size < bytes + 1) return -1;
            EncodeTwoByte<true>(out, blocks[0], kept[0]);
            out[bytes] = 0;
        }
        *size = bytes + 1;
        return MIRE_OK;
    }
    // Texts with surrogates take the long way, which checks them.
    uint32_t bytes = 0;
    for (int b = 0; b < 2; ++b) {
        if ((Surrogates(blocks[b]) & kept[b]) != 0) return -1;
        bytes += Utf8Bytes(blocks[b], kept[b]);
    }
    if (out == nullptr) {
        *size = bytes + 1;
        return MIRE_OK;
    }
    // Too small an output takes the long way, which stores the part that fits.
    if (*size < bytes + 1) return -1;
    char* o = out;
    for (int b = 0; b < 2 && kept[b] != 0; ++b)
        ConvertBlock<true>(&o, blocks[b], nullptr, kept[b]);
    *o = 0;
    *size = bytes + 1;
    return MIRE_OK;
}

}  // namespace transcode

#endif
