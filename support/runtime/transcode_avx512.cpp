// The block kernels of the AVX-512 path (AVX-512 F, BW, VL, VBMI and VBMI2). Each function is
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

#define MIRE_AVX512                                                              \
    __attribute__((                                                              \
        target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2," \
               "popcnt")))

namespace transcode {
namespace {

constexpr uintptr_t kPage = 4096;

MIRE_AVX512 inline uint32_t Count(uint64_t mask) {
    return static_cast<uint32_t>(__builtin_popcountll(mask));
}

// The lowest n bits (n up to 64).
MIRE_AVX512 inline uint64_t LowBits(uint32_t n) {
    return n >= 64 ? ~0ull : (1ull << n) - 1;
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

// The UTF-8 form of the units of `lanes` among sixteen units in 32-bit lanes, `next` holding
// the unit after each, at o; returns its length. Each lane gets the bytes of its unit's form
// in order, the first lowest: picked from the unit (or for a high surrogate from its pair's
// value) by a multishift and marked, by the form's length. With kPairs, a high surrogate takes
// its pair from `next` and a low one gives nothing; the caller has checked that they pair up.
template <bool kPairs, bool kExact>
MIRE_AVX512 inline uint32_t EncodeSixteen(char* o, __m512i units, __m512i next, __mmask16 lanes) {
    const __mmask16 ascii = _mm512_cmplt_epu32_mask(units, Set32(0x80));
    const __mmask16 two = _mm512_cmplt_epu32_mask(units, Set32(0x800)) & ~ascii;
    // Three bytes from bits 12, 6 and 0; two from bits 6 and 0; ASCII as it is.
    __m512i offsets =
        _mm512_mask_mov_epi32(Offsets(0x2020262C0000060Cull), two, Offsets(0x2020202600000006ull));
    __m512i mask = _mm512_mask_mov_epi32(Set32(0x3F3F0F), two, Set32(0x3F1F));
    __m512i marks = _mm512_mask_mov_epi32(Set32(0x8080E0), two, Set32(0x80C0));
    __m512i length = _mm512_mask_mov_epi32(Set32(0xFFFFFF), two, Set32(0xFFFF));
    __m512i value = units;
    if constexpr (kPairs) {
        const __m512i kind = _mm512_and_si512(units, Set32(0xFC00));
        const __mmask16 high = _mm512_cmpeq_epi32_mask(kind, Set32(0xD800));
        const __mmask16 low = _mm512_cmpeq_epi32_mask(kind, Set32(0xDC00));
        // ((high - 0xD800) << 10) + (low - 0xDC00) + 0x10000; four bytes from bits 18, 12, 6
        // and 0.
        value = _mm512_mask_sub_epi32(
            units, high, _mm512_add_epi32(_mm512_slli_epi32(units, 10), next), Set32(0x35FDC00));
        offsets = _mm512_mask_mov_epi32(offsets, high, Offsets(0x20262C3200060C12ull));
        mask = _mm512_mask_mov_epi32(mask, high, Set32(0x3F3F3F07));
        marks = _mm512_mask_mov_epi32(marks, high, Set32(0x808080F0));
        length = _mm512_mask_mov_epi32(length, high, Set32(0xFFFFFFFF));
        length = _mm512_mask_mov_epi32(length, low, _mm512_setzero_si512());
    }
    const __m512i encoded = _mm512_mask_mov_epi32(
        Mark(_mm512_multishift_epi64_epi8(offsets, value), mask, marks), ascii, units);
    length = _mm512_maskz_mov_epi32(lanes, _mm512_mask_mov_epi32(length, ascii, Set32(0xFF)));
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
    // Blocks of 32 units, the first from where the text starts up to the next 64-byte line
    // (a load masked to the line), then whole lines: no load reaches past the line that holds
    // the terminator, or into a page the text does not reach.
    __mmask32 lanes = static_cast<__mmask32>(
        LowBits(static_cast<uint32_t>((64 - (reinterpret_cast<uintptr_t>(p) & 63)) / 2)));
    for (;;) {
        const uint32_t n = Count(lanes);
        if (o != nullptr && static_cast<size_t>(outEnd - o) < n) break;
        const __m512i units = _mm512_maskz_loadu_epi16(lanes, p);
        if ((_mm512_mask_test_epi16_mask(lanes, units, Set16(0xFF80)) |
             _mm512_mask_testn_epi16_mask(lanes, units, units)) != 0)
            break;
        if (o != nullptr) {
            _mm256_mask_storeu_epi8(o, lanes, _mm512_cvtepi16_epi8(units));
            o += n;
        }
        total += n;
        p += n;
        lanes = 0xFFFFFFFF;
    }
    if (out != nullptr) *out = o;
    *bytes += total;
    *cursor = p;
}

__attribute__((no_sanitize_address)) MIRE_AVX512 void Avx512WidenAsciiRun(const uint8_t** cursor,
                                                                          MireWChar** out,
                                                                          const MireWChar* outEnd) {
    const uint8_t* s = *cursor;
    MireWChar* o = *out;
    // As above: the first block up to the next 64-byte line, then whole lines.
    __mmask64 lanes = LowBits(static_cast<uint32_t>(64 - (reinterpret_cast<uintptr_t>(s) & 63)));
    for (;;) {
        const uint32_t n = Count(lanes);
        if (static_cast<size_t>(outEnd - o) < n) break;
        const __m512i bytes = _mm512_maskz_loadu_epi8(lanes, s);
        // Neither a byte from 0x80 nor the terminator.
        if ((_mm512_movepi8_mask(bytes) | _mm512_mask_testn_epi8_mask(lanes, bytes, bytes)) != 0)
            break;
        _mm512_mask_storeu_epi16(o, static_cast<__mmask32>(lanes),
                                 _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes)));
        _mm512_mask_storeu_epi16(o + 32, static_cast<__mmask32>(lanes >> 32),
                                 _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(bytes, 1)));
        o += n;
        s += n;
        lanes = ~0ull;
    }
    *cursor = s;
    *out = o;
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
        // ASCII, the commonest short text: its bytes and the terminator in one store.
        const uint32_t n = Count(kept[0]);
        if (out != nullptr) {
            if (*size < n + 1) return -1;
            _mm256_mask_storeu_epi8(out, static_cast<__mmask32>(LowBits(n + 1)),
                                    _mm512_cvtepi16_epi8(blocks[0]));
        }
        *size = n + 1;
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
