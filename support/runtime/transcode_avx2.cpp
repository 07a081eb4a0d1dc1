// The block kernels of the AVX2 path. Each function is compiled for AVX2 on its own (a target
// attribute), so the rest of the build keeps the baseline instruction set; the dispatcher
// calls them only on a processor that has AVX2.
//
// The kernels take only strictly well-formed input, where the lax decoder gives the same
// value as the strict one (no five- or six-byte forms, no values above 0x10FFFF, no
// four-byte forms of values below 0x10000), and leave everything else to the portable code:
//   UTF-8 to UTF-16: each byte of a block (32 or 16 bytes) that starts a character gives one
//   unit, computed from it and the two bytes after it; a four-byte form gives its low
//   surrogate at the place of its first continuation byte. The units are then packed
//   together by a shuffle taken from a table indexed by the mask of the places that give one.
//   UTF-16 to UTF-8: sixteen units get their first two bytes in one 16-bit lane and their
//   third in another, packed four units at a time by a table indexed by which units take two
//   or three bytes; each surrogate of a pair gives two bytes of its four-byte form. Near the
//   end of the room or input, blocks with surrogates are widened eight units to 32-bit lanes:
//   each lane gets the bytes of its character (a high surrogate all four bytes of its pair, a
//   low one none), and a table indexed by the lengths of the first three lanes of each half
//   packs them together. ASCII goes 32 units or bytes at a time throughout.
#include <stddef.h>
#include <stdint.h>

#include "transcode_paths.h"

#if defined(__i386__) || defined(__x86_64__)
#include <immintrin.h>

#define MIRE_AVX2 __attribute__((target("avx2,popcnt")))

namespace transcode {
namespace {

// Shuffles that pack the kept 16-bit lanes of eight, by the mask of the kept lanes.
struct Pack16Table {
    alignas(16) uint8_t control[256][16];
    constexpr Pack16Table() : control() {
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            for (int lane = 0; lane < 8; ++lane) {
                if ((mask >> lane) & 1) {
                    control[mask][at++] = static_cast<uint8_t>(2 * lane);
                    control[mask][at++] = static_cast<uint8_t>(2 * lane + 1);
                }
            }
            while (at < 16)
                control[mask][at++] = 0x80;
        }
    }
};
constexpr Pack16Table kPack16;

// Shuffles that pack four 32-bit lanes holding 0 to 4 bytes each, by the lengths of the
// first three lanes (l0 * 25 + l1 * 5 + l2); the fourth lane's bytes all follow.
struct Pack32Table {
    alignas(16) uint8_t control[125][16];
    constexpr Pack32Table() : control() {
        for (int index = 0; index < 125; ++index) {
            const int lengths[4] = {index / 25, index / 5 % 5, index % 5, 4};
            int at = 0;
            for (int lane = 0; lane < 4; ++lane) {
                for (int i = 0; i < lengths[lane]; ++i)
                    control[index][at++] = static_cast<uint8_t>(4 * lane + i);
            }
            while (at < 16)
                control[index][at++] = 0x80;
        }
    }
};
constexpr Pack32Table kPack32;

// Shuffles that pack eight 16-bit lanes of which each keeps its first byte, and its second
// byte where the mask has the lane's bit.
struct Pack2Table {
    alignas(16) uint8_t control[256][16];
    constexpr Pack2Table() : control() {
        for (int mask = 0; mask < 256; ++mask) {
            int at = 0;
            for (int lane = 0; lane < 8; ++lane) {
                control[mask][at++] = static_cast<uint8_t>(2 * lane);
                if ((mask >> lane) & 1) control[mask][at++] = static_cast<uint8_t>(2 * lane + 1);
            }
            while (at < 16)
                control[mask][at++] = 0x80;
        }
    }
};
constexpr Pack2Table kPack2;

// Shuffles that pack four units of one to three bytes each. The source holds each unit's
// first and second byte in bytes 2i and 2i + 1 and its third in byte 8 + i; the index has
// bit i set for a unit of two or more bytes and bit 4 + i for one of three.
struct Pack3Table {
    alignas(16) uint8_t control[256][16];
    constexpr Pack3Table() : control() {
        for (int index = 0; index < 256; ++index) {
            int at = 0;
            for (int unit = 0; unit < 4; ++unit) {
                control[index][at++] = static_cast<uint8_t>(2 * unit);
                if ((index >> unit) & 1) control[index][at++] = static_cast<uint8_t>(2 * unit + 1);
                if ((index >> (4 + unit)) & 1)
                    control[index][at++] = static_cast<uint8_t>(8 + unit);
            }
            while (at < 16)
                control[index][at++] = 0x80;
        }
    }
};
constexpr Pack3Table kPack3;

// Bytes at or above `bound`, as unsigned numbers.
MIRE_AVX2 inline __m256i AtLeast(__m256i bytes, __m256i bound) {
    return _mm256_cmpeq_epi8(_mm256_max_epu8(bytes, bound), bytes);
}
MIRE_AVX2 inline __m256i AtLeast(__m256i bytes, uint8_t bound) {
    return AtLeast(bytes, _mm256_set1_epi8(static_cast<char>(bound)));
}
MIRE_AVX2 inline __m128i AtLeast(__m128i bytes, uint8_t bound) {
    return _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(bound))), bytes);
}

// Always inlined: in a kernel that reads past a terminator it must not be instrumented.
MIRE_AVX2 __attribute__((always_inline)) inline __m256i Load256(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}
MIRE_AVX2 inline __m128i Load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
MIRE_AVX2 inline void Store128(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// The continuation bytes (10xxxxxx) among `bytes`.
MIRE_AVX2 inline __m256i Continuations(__m256i bytes, __m256i top2, __m256i continuation) {
    return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, top2), continuation);
}
MIRE_AVX2 inline __m256i Continuations(__m256i bytes) {
    return Continuations(bytes, _mm256_set1_epi8(static_cast<char>(0xC0)),
                         _mm256_set1_epi8(static_cast<char>(0x80)));
}
MIRE_AVX2 inline __m128i Continuations(__m128i bytes) {
    return _mm_cmpeq_epi8(_mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(0xC0))),
                          _mm_set1_epi8(static_cast<char>(0x80)));
}

// The value of a two-byte form from its lead bytes (16-bit lanes) and the low six bits of
// the bytes after them.
MIRE_AVX2 inline __m256i TwoByteValue(__m256i lead, __m256i next6, __m256i low5) {
    return _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(lead, low5), 6), next6);
}

// The constants of the UTF-8 blocks, made once before the loop and hidden from the compiler,
// which would otherwise make each again from an integer register at every use.
struct UnitConstants {
    __m256i low5, low3, low10, highBase, lowBase, above2, above3, above4, ascii;
    __m256i top2, continuation, lead3, lead4;
};
MIRE_AVX2 inline __m256i Hidden(__m256i v) {
    __asm__("" : "+x"(v));
    return v;
}
MIRE_AVX2 inline UnitConstants MakeUnitConstants() {
    UnitConstants k;
    k.low5 = Hidden(_mm256_set1_epi16(0x1F));
    k.low3 = Hidden(_mm256_set1_epi16(7));
    k.low10 = Hidden(_mm256_set1_epi16(0x3FF));
    k.highBase = Hidden(_mm256_set1_epi16(static_cast<short>(0xD7C0)));
    k.lowBase = Hidden(_mm256_set1_epi16(static_cast<short>(0xDC00)));
    k.above2 = Hidden(_mm256_set1_epi16(0xBF));
    k.above3 = Hidden(_mm256_set1_epi16(0xDF));
    k.above4 = Hidden(_mm256_set1_epi16(0xEF));
    k.ascii = Hidden(_mm256_set1_epi16(0x80));
    k.top2 = Hidden(_mm256_set1_epi8(static_cast<char>(0xC0)));
    k.continuation = Hidden(_mm256_set1_epi8(static_cast<char>(0x80)));
    k.lead3 = Hidden(_mm256_set1_epi8(static_cast<char>(0xE0)));
    k.lead4 = Hidden(_mm256_set1_epi8(static_cast<char>(0xF0)));
    return k;
}

// The unit each place of a block gives, in 16-bit lanes: from its byte `b0` and the low six
// bits of the next two, `c1` and `c2`. A lead byte gives its character's unit (a four-byte
// form its high surrogate), the first continuation byte of a four-byte form its low
// surrogate; other continuation bytes give nothing of use.
MIRE_AVX2 inline __m256i Utf16Units(__m256i b0, __m256i c1, __m256i c2, bool fourByteForms,
                                    const UnitConstants& k) {
    const __m256i two = TwoByteValue(b0, c1, k.low5);
    const __m256i tail = _mm256_or_si256(_mm256_slli_epi16(c1, 6), c2);
    const __m256i three = _mm256_or_si256(_mm256_slli_epi16(b0, 12), tail);
    __m256i unit = two;
    if (fourByteForms) {
        const __m256i highUnit = _mm256_add_epi16(
            k.highBase,
            _mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(b0, k.low3), 8),
                            _mm256_or_si256(_mm256_slli_epi16(c1, 2), _mm256_srli_epi16(c2, 4))));
        // From the form's third and fourth bytes, the next two at its first continuation byte.
        const __m256i lowUnit = _mm256_or_si256(k.lowBase, _mm256_and_si256(tail, k.low10));
        unit = _mm256_blendv_epi8(lowUnit, two, _mm256_cmpgt_epi16(b0, k.above2));
        unit = _mm256_blendv_epi8(unit, three, _mm256_cmpgt_epi16(b0, k.above3));
        unit = _mm256_blendv_epi8(unit, highUnit, _mm256_cmpgt_epi16(b0, k.above4));
    } else {
        unit = _mm256_blendv_epi8(unit, three, _mm256_cmpgt_epi16(b0, k.above3));
    }
    return _mm256_blendv_epi8(unit, b0, _mm256_cmpgt_epi16(k.ascii, b0));
}

// Stores the lanes of `units` whose bits are set in the 16-bit `keep`, packed together at *o,
// and advances *o past them. Stores 16 units in all, the last 8 from the place where the
// first half's kept lanes end.
MIRE_AVX2 inline void StoreKept(MireWChar** o, __m256i units, uint32_t keep) {
    const __m256i control =
        _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kPack16.control[keep & 0xFF])),
                                Load128(kPack16.control[(keep >> 8) & 0xFF]), 1);
    const __m256i packed = _mm256_shuffle_epi8(units, control);
    Store128(*o, _mm256_castsi256_si128(packed));
    *o += __builtin_popcount(keep & 0xFF);
    Store128(*o, _mm256_extracti128_si256(packed, 1));
    *o += __builtin_popcount((keep >> 8) & 0xFF);
}

// Converts blocks of eight units in 32-bit lanes, which takes surrogate pairs too, while the
// blocks hold a surrogate and sixteen-unit blocks do not fit. Always converts
// at least one block; the caller has checked the room and input for it.
MIRE_AVX2 void SurrogateBlocks(const MireWChar** cursor, const MireWChar* stop, char** out,
                               const char* outEnd) {
    const MireWChar* p = *cursor;
    char* o = *out;
    do {
        const __m128i eight = Load128(p);
        const __m256i units = _mm256_cvtepu16_epi32(eight);
        const __m256i next = _mm256_cvtepu16_epi32(Load128(p + 1));
        const __m256i kind = _mm256_and_si256(units, _mm256_set1_epi32(0xFC00));
        const __m256i high = _mm256_cmpeq_epi32(kind, _mm256_set1_epi32(0xD800));
        const __m256i low = _mm256_cmpeq_epi32(kind, _mm256_set1_epi32(0xDC00));
        const __m256i pairValue = _mm256_add_epi32(
            _mm256_or_si256(
                _mm256_slli_epi32(_mm256_and_si256(units, _mm256_set1_epi32(0x3FF)), 10),
                _mm256_and_si256(next, _mm256_set1_epi32(0x3FF))),
            _mm256_set1_epi32(0x10000));
        const __m256i value = _mm256_blendv_epi8(units, pairValue, high);
        const __m256i low6 = _mm256_set1_epi32(0x3F);
        // The four-byte form with its lead bits left out, first byte lowest.
        const __m256i full = _mm256_or_si256(
            _mm256_or_si256(_mm256_set1_epi32(static_cast<int>(0x80808080u)),
                            _mm256_srli_epi32(value, 18)),
            _mm256_or_si256(
                _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(value, 12), low6), 8),
                _mm256_or_si256(
                    _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(value, 6), low6), 16),
                    _mm256_slli_epi32(_mm256_and_si256(value, low6), 24))));
        // Bytes per lane: 1 to 4, and 0 for a low surrogate (its pair's lane has them).
        __m256i length = _mm256_sub_epi32(
            _mm256_set1_epi32(1),
            _mm256_add_epi32(
                _mm256_cmpgt_epi32(value, _mm256_set1_epi32(0x7F)),
                _mm256_add_epi32(_mm256_cmpgt_epi32(value, _mm256_set1_epi32(0x7FF)),
                                 _mm256_cmpgt_epi32(value, _mm256_set1_epi32(0xFFFF)))));
        length = _mm256_andnot_si256(low, length);
        const __m256i missing = _mm256_sub_epi32(_mm256_set1_epi32(4), length);
        // The last `length` bytes of the full form, with the lead bits of that length.
        const __m256i lead = _mm256_and_si256(_mm256_sllv_epi32(_mm256_set1_epi32(0xF0), missing),
                                              _mm256_set1_epi32(0x70));
        __m256i encoded =
            _mm256_or_si256(_mm256_srlv_epi32(full, _mm256_slli_epi32(missing, 3)), lead);
        encoded =
            _mm256_blendv_epi8(encoded, value, _mm256_cmpgt_epi32(_mm256_set1_epi32(0x80), value));
        // The lengths as bytes, four per half, to index the tables and advance the output.
        const __m256i lengths16 = _mm256_packus_epi32(length, length);
        const __m256i lengths8 = _mm256_packus_epi16(lengths16, lengths16);
        const uint32_t first =
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(lengths8)));
        const uint32_t second =
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(lengths8, 1)));
        const __m256i control = _mm256_inserti128_si256(
            _mm256_castsi128_si256(Load128(kPack32.control[((first * 0x190501u) >> 16) & 0xFF])),
            Load128(kPack32.control[((second * 0x190501u) >> 16) & 0xFF]), 1);
        const __m256i packed = _mm256_shuffle_epi8(encoded, control);
        Store128(o, _mm256_castsi256_si128(packed));
        o += (first * 0x01010101u) >> 24;
        Store128(o, _mm256_extracti128_si256(packed, 1));
        o += (second * 0x01010101u) >> 24;
        // A high surrogate in the last lane took the unit after the block.
        p += 8 + (static_cast<uint32_t>(_mm256_movemask_epi8(high)) >> 31);
    } while (
        stop - p >= 9 && outEnd - o >= 32 &&
        !_mm_testz_si128(
            _mm_cmpeq_epi16(_mm_and_si128(Load128(p), _mm_set1_epi16(static_cast<short>(0xF800))),
                            _mm_set1_epi16(static_cast<short>(0xD800))),
            _mm_set1_epi16(-1)));
    *cursor = p;
    *out = o;
}

// Converts sixteen units of one to three bytes each, or with `kPairs` also surrogate pairs,
// at *o, and advances *p and *o past them. Each unit's first two bytes are made in one 16-bit
// lane, its third in another. A pair takes two bytes in each of its lanes: those of its
// high surrogate come from that unit alone, the third byte of the four-byte form takes the
// high surrogate's two lowest bits to the low surrogate's lane. A high surrogate in the last
// lane is left for the next block (its bytes are stored but not counted), so that a block
// always starts at a character. Stores 64 bytes at most.
template <bool kPairs>
MIRE_AVX2 inline void WideBlock(const MireWChar** p, char** o, __m256i units) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low6 = _mm256_set1_epi16(0x3F);
    const __m256i one = _mm256_cmpeq_epi16(
        _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))), zero);
    const __m256i below800 = _mm256_cmpeq_epi16(
        _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))), zero);
    __m256i three = _mm256_xor_si256(below800, _mm256_set1_epi16(-1));
    const __m256i last = _mm256_or_si256(_mm256_set1_epi16(0x80), _mm256_and_si256(units, low6));
    const __m256i middle = _mm256_or_si256(_mm256_set1_epi16(0x80),
                                           _mm256_and_si256(_mm256_srli_epi16(units, 6), low6));
    __m256i first = _mm256_blendv_epi8(
        _mm256_or_si256(_mm256_set1_epi16(0xC0), _mm256_srli_epi16(units, 6)),
        _mm256_or_si256(_mm256_set1_epi16(0xE0), _mm256_srli_epi16(units, 12)), three);
    __m256i second = _mm256_blendv_epi8(last, middle, three);
    uint32_t heldBack = 0;
    if constexpr (kPairs) {
        const __m256i kind = _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFC00)));
        const __m256i high =
            _mm256_cmpeq_epi16(kind, _mm256_set1_epi16(static_cast<short>(0xD800)));
        const __m256i low = _mm256_cmpeq_epi16(kind, _mm256_set1_epi16(static_cast<short>(0xDC00)));
        three = _mm256_andnot_si256(_mm256_or_si256(high, low), three);
        // The code point's bits from 10 up are the high surrogate's ten bits plus 0x40; the
        // surrogate's own 0xD800 leaves the bits kept here unchanged.
        const __m256i shifted = _mm256_add_epi16(units, _mm256_set1_epi16(0x40));
        const __m256i highFirst =
            _mm256_or_si256(_mm256_set1_epi16(0xF0),
                            _mm256_and_si256(_mm256_srli_epi16(shifted, 8), _mm256_set1_epi16(7)));
        const __m256i highSecond = _mm256_or_si256(
            _mm256_set1_epi16(0x80), _mm256_and_si256(_mm256_srli_epi16(shifted, 2), low6));
        // Each lane's unit before it (the first lane's is never a high surrogate).
        const __m256i before =
            _mm256_alignr_epi8(units, _mm256_permute2x128_si256(units, units, 0x08), 14);
        const __m256i lowFirst = _mm256_or_si256(
            _mm256_or_si256(_mm256_set1_epi16(0x80),
                            _mm256_slli_epi16(_mm256_and_si256(before, _mm256_set1_epi16(3)), 4)),
            _mm256_and_si256(_mm256_srli_epi16(units, 6), _mm256_set1_epi16(0xF)));
        first = _mm256_blendv_epi8(first, highFirst, high);
        first = _mm256_blendv_epi8(first, lowFirst, low);
        second = _mm256_blendv_epi8(second, highSecond, high);
        // A low surrogate's second byte is made as a three-byte form's last.
        second = _mm256_blendv_epi8(second, last, low);
        heldBack = static_cast<uint32_t>(_mm256_movemask_epi8(high)) >> 31;
    }
    first = _mm256_blendv_epi8(first, units, one);
    const __m256i pairs = _mm256_or_si256(_mm256_and_si256(first, _mm256_set1_epi16(0xFF)),
                                          _mm256_slli_epi16(second, 8));
    const __m256i thirds = _mm256_packus_epi16(last, last);
    const __m256i groupA = _mm256_unpacklo_epi64(pairs, thirds);
    const __m256i groupB = _mm256_unpackhi_epi64(pairs, _mm256_slli_si256(thirds, 4));
    // Per group of four units, a byte of the mask: bits 0-3 two or more bytes, bits 4-7 three
    // (the packed flags' second and third groups of four trade places).
    const uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_shuffle_epi32(
        _mm256_packs_epi16(_mm256_xor_si256(one, _mm256_set1_epi16(-1)), three), 0xD8)));
    const uint32_t i0 = mask & 0xFF;
    const uint32_t i1 = (mask >> 8) & 0xFF;
    const uint32_t i2 = (mask >> 16) & 0xFF;
    const uint32_t i3 = mask >> 24;
    const __m256i packedA = _mm256_shuffle_epi8(
        groupA, _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kPack3.control[i0])),
                                        Load128(kPack3.control[i2]), 1));
    const __m256i packedB = _mm256_shuffle_epi8(
        groupB, _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kPack3.control[i1])),
                                        Load128(kPack3.control[i3]), 1));
    char* out = *o;
    Store128(out, _mm256_castsi256_si128(packedA));
    out += 4 + __builtin_popcount(i0);
    Store128(out, _mm256_castsi256_si128(packedB));
    out += 4 + __builtin_popcount(i1);
    Store128(out, _mm256_extracti128_si256(packedA, 1));
    out += 4 + __builtin_popcount(i2);
    Store128(out, _mm256_extracti128_si256(packedB, 1));
    // A held-back high surrogate took two bytes, the last of its group.
    *o = out + 4 + __builtin_popcount(i3) - 2 * heldBack;
    *p += 16 - heldBack;
}

// The sum of sixteen 16-bit lanes that each hold minus a count, as a positive number.
MIRE_AVX2 inline uint64_t DeficitSum(__m256i deficit) {
    const __m256i sums = _mm256_madd_epi16(deficit, _mm256_set1_epi16(1));
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
    uint64_t total = 0;
    for (int32_t lane : lanes)
        total += static_cast<uint64_t>(-static_cast<int64_t>(lane));
    return total;
}

// Per lane, the bytes short of three in the unit's UTF-8 form, as minus one for a unit below
// 0x800 and minus one more below 0x80.
MIRE_AVX2 inline __m256i ExtraBytes(__m256i units) {
    const __m256i zero = _mm256_setzero_si256();
    return _mm256_add_epi16(
        _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))),
                           zero),
        _mm256_cmpeq_epi16(_mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                           zero));
}

}  // namespace

MIRE_AVX2 const MireWChar* Avx2CountUtf16Plain(const MireWChar* p, const MireWChar* limit,
                                               uint64_t* bytes) {
    // Each unit adds three bytes, less one below 0x800 and one more below 0x80; the lanes
    // take at most 4 per round and are summed before they can overflow.
    uint64_t total = 0;
    __m256i deficit = _mm256_setzero_si256();
    uint32_t rounds = 0;
    while (limit - p >= 32) {
        deficit = _mm256_add_epi16(
            deficit, _mm256_add_epi16(ExtraBytes(Load256(p)), ExtraBytes(Load256(p + 16))));
        total += 96;
        p += 32;
        if (++rounds == 4096) {
            total -= DeficitSum(deficit);
            deficit = _mm256_setzero_si256();
            rounds = 0;
        }
    }
    total -= DeficitSum(deficit);
    *bytes += total;
    return p;
}

namespace {

// The smallest page of the x86 processors: a text that reaches a byte can be read to the end
// of that byte's page.
constexpr uintptr_t kPage = 4096;

// Whether the 32 bytes at `s`, a byte of a zero-terminated text before its terminator, lie in
// pages the text reaches: they do when they lie in the page of `s`, or when no zero byte comes
// before that page's end.
MIRE_AVX2 inline bool Reachable(const uint8_t* s) {
    const uintptr_t offset = reinterpret_cast<uintptr_t>(s) & (kPage - 1);
    if (offset <= kPage - 32) return true;
    for (const uint8_t* q = s; q != s + (kPage - offset); ++q) {
        if (*q == 0) return false;
    }
    return true;
}

// Checks and counts UTF-8 in blocks from a character boundary `s`: within [s, limit), or, for
// `kTerminated`, while the blocks hold no zero byte, reading only pages the text reaches.
template <bool kTerminated>
MIRE_AVX2 __attribute__((always_inline)) inline const uint8_t* CheckBlocks(const uint8_t* s,
                                                                           const uint8_t* limit,
                                                                           uint64_t* units) {
    uint64_t total = 0;
    // The block before `s` ends a character: it expects no continuation bytes.
    __m256i previous = _mm256_setzero_si256();
    bool previousAscii = true;
    const __m256i zero = _mm256_setzero_si256();
    // The bounds of the four-byte forms, made once (see UnitConstants).
    const __m256i above4 = Hidden(_mm256_set1_epi8(static_cast<char>(0xF5)));
    const __m256i leadF4 = Hidden(_mm256_set1_epi8(static_cast<char>(0xF4)));
    const __m256i leadF0 = Hidden(_mm256_set1_epi8(static_cast<char>(0xF0)));
    const __m256i second90 = Hidden(_mm256_set1_epi8(static_cast<char>(0x90)));
    while (kTerminated || limit - s >= 32) {
        if (previousAscii &&
            (kTerminated ? (reinterpret_cast<uintptr_t>(s) & (kPage - 1)) <= kPage - 128
                         : limit - s >= 128)) {
            const __m256i b0 = Load256(s), b1 = Load256(s + 32);
            const __m256i b2 = Load256(s + 64), b3 = Load256(s + 96);
            __m256i any = _mm256_or_si256(_mm256_or_si256(b0, b1), _mm256_or_si256(b2, b3));
            if (kTerminated) {
                const __m256i least =
                    _mm256_min_epu8(_mm256_min_epu8(b0, b1), _mm256_min_epu8(b2, b3));
                any = _mm256_or_si256(any, _mm256_cmpeq_epi8(least, zero));
            }
            if (_mm256_movemask_epi8(any) == 0) {
                total += 128;
                s += 128;
                continue;
            }
        }
        if (kTerminated && !Reachable(s)) break;
        const __m256i bytes = Load256(s);
        if (kTerminated && _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, zero)) != 0) break;
        const int high = _mm256_movemask_epi8(bytes);
        if (high == 0 && previousAscii) {
            total += 32;
            s += 32;
            continue;
        }
        // The bytes one, two and three places before each byte.
        const __m256i joined = _mm256_permute2x128_si256(previous, bytes, 0x21);
        const __m256i before1 = _mm256_alignr_epi8(bytes, joined, 15);
        const __m256i before2 = _mm256_alignr_epi8(bytes, joined, 14);
        const __m256i before3 = _mm256_alignr_epi8(bytes, joined, 13);
        const __m256i continuation = Continuations(bytes);
        const __m256i expected =
            _mm256_or_si256(AtLeast(before1, 0xC0),
                            _mm256_or_si256(AtLeast(before2, 0xE0), AtLeast(before3, 0xF0)));
        __m256i bad = _mm256_xor_si256(continuation, expected);
        // Leads of five- and six-byte forms and of values above 0x10FFFF, and four-byte forms
        // of values below 0x10000 (one unit, not two), go to the portable code.
        const uint32_t fourByteLeads =
            static_cast<uint32_t>(_mm256_movemask_epi8(AtLeast(bytes, 0xF0)));
        if (fourByteLeads != 0 || _mm256_movemask_epi8(AtLeast(before1, 0xF0)) != 0) {
            bad = _mm256_or_si256(bad, AtLeast(bytes, above4));
            const __m256i afterF4 = _mm256_cmpeq_epi8(before1, leadF4);
            const __m256i afterF0 = _mm256_cmpeq_epi8(before1, leadF0);
            const __m256i from90 = AtLeast(bytes, second90);
            bad = _mm256_or_si256(bad, _mm256_and_si256(afterF4, from90));
            bad = _mm256_or_si256(bad, _mm256_andnot_si256(from90, afterF0));
        }
        if (!_mm256_testz_si256(bad, bad)) break;
        if (units != nullptr) {
            const uint32_t continuations =
                static_cast<uint32_t>(_mm256_movemask_epi8(continuation));
            total += 32 - __builtin_popcount(continuations) + __builtin_popcount(fourByteLeads);
        }
        previous = bytes;
        previousAscii = high == 0;
        s += 32;
    }
    if (units != nullptr) *units += total;
    return s;
}

}  // namespace

MIRE_AVX2 const uint8_t* Avx2CheckUtf8(const uint8_t* s, const uint8_t* limit, uint64_t* units) {
    return CheckBlocks<false>(s, limit, units);
}

__attribute__((no_sanitize_address)) MIRE_AVX2 const uint8_t* Avx2CountUtf8(const uint8_t* s,
                                                                            uint64_t* units) {
    return CheckBlocks<true>(s, nullptr, units);
}

MIRE_AVX2 void Avx2ConvertUtf8(const uint8_t** cursor, const uint8_t* stop, MireWChar** out,
                               const MireWChar* outEnd) {
    const uint8_t* s = *cursor;
    const uint8_t* const start = s;
    MireWChar* o = *out;
    const __m256i low6 = Hidden(_mm256_set1_epi16(0x3F));
    const UnitConstants k = MakeUnitConstants();
    // Blocks of 32 bytes, one after another whatever they hold, so that where a block starts
    // never waits on the one before. Each gives the units of the characters that start in it,
    // reading the three bytes after it for the last ones. A four-byte form that starts at a
    // block's last byte leaves its low surrogate to the next block's first byte (`carry`).
    uint32_t carry = 0;
    while (stop - s >= 35 && outEnd - o >= 32) {
        const __m256i bytes = Load256(s);
        if (_mm256_movemask_epi8(bytes) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                                _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + 16),
                                _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
            s += 32;
            o += 32;
            continue;
        }
        const uint32_t leads = ~static_cast<uint32_t>(
            _mm256_movemask_epi8(Continuations(bytes, k.top2, k.continuation)));
        if (carry == 0 && _mm256_movemask_epi8(AtLeast(bytes, k.lead3)) == 0) {
            // One- and two-byte forms only (most Latin, Greek and Cyrillic text): each lead
            // byte with the byte after it gives a unit.
            for (int half = 0; half < 2; ++half) {
                const __m256i b0 = _mm256_cvtepu8_epi16(Load128(s + 16 * half));
                const __m256i b1 = _mm256_cvtepu8_epi16(Load128(s + 16 * half + 1));
                const __m256i two = TwoByteValue(b0, _mm256_and_si256(b1, low6), k.low5);
                const __m256i unit = _mm256_blendv_epi8(two, b0, _mm256_cmpgt_epi16(k.ascii, b0));
                StoreKept(&o, unit, leads >> (16 * half));
            }
            s += 32;
            continue;
        }
        if (carry == 0) {
            // Eight three-byte forms in a row after the bytes that end the character before
            // (most CJK text): their bytes go to their units by fixed shuffles, four forms
            // in each half.
            const uint32_t skip = static_cast<uint32_t>(__builtin_ctz(leads));
            if (((~leads >> skip) & 0x1FFFFFF) == 0xDB6DB6) {
                const uint8_t* const p = s + skip;
                const __m256i forms =
                    _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(p)), Load128(p + 12), 1);
                const __m256i leadAndNext = _mm256_shuffle_epi8(
                    forms,
                    _mm256_setr_epi8(1, 0, 4, 3, 7, 6, 10, 9, -1, -1, -1, -1, -1, -1, -1, -1, 1, 0,
                                     4, 3, 7, 6, 10, 9, -1, -1, -1, -1, -1, -1, -1, -1));
                const __m256i last = _mm256_shuffle_epi8(
                    forms,
                    _mm256_setr_epi8(2, -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2,
                                     -1, 5, -1, 8, -1, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1));
                const __m256i units = _mm256_or_si256(
                    _mm256_or_si256(
                        _mm256_slli_epi16(_mm256_and_si256(leadAndNext, _mm256_set1_epi16(0x0F00)),
                                          4),
                        _mm256_slli_epi16(_mm256_and_si256(leadAndNext, low6), 6)),
                    _mm256_and_si256(last, low6));
                Store128(o, _mm256_castsi256_si128(_mm256_permute4x64_epi64(units, 0x08)));
                o += 8;
                s = p + 24;
                continue;
            }
        }
        // Any forms: each lead byte with the three bytes after it gives a unit, and a
        // four-byte form its low surrogate at the place of its first continuation byte.
        const uint32_t fourByteLeads =
            static_cast<uint32_t>(_mm256_movemask_epi8(AtLeast(bytes, k.lead4)));
        const uint32_t keep = leads | (fourByteLeads << 1) | carry;
        for (int half = 0; half < 2; ++half) {
            const __m256i b0 = _mm256_cvtepu8_epi16(Load128(s + 16 * half));
            const __m256i c1 =
                _mm256_and_si256(_mm256_cvtepu8_epi16(Load128(s + 16 * half + 1)), low6);
            const __m256i c2 =
                _mm256_and_si256(_mm256_cvtepu8_epi16(Load128(s + 16 * half + 2)), low6);
            StoreKept(&o, Utf16Units(b0, c1, c2, (fourByteLeads | carry) != 0, k),
                      keep >> (16 * half));
        }
        carry = fourByteLeads >> 31;
        s += 32;
    }
    if (carry != 0) {
        // Back to the four-byte form whose low surrogate is missing; its high one goes again.
        --s;
        --o;
    } else if (s != start) {
        // The continuation bytes after the last block end a character it gave.
        while ((*s & 0xC0) == 0x80)
            ++s;
    }
    for (;;) {
        // A block reads 16 bytes and the three after them, and stores 16 units.
        if (stop - s < 19 || outEnd - o < 16) break;
        const __m128i v0 = Load128(s);
        const __m128i v3 = Load128(s + 3);
        const __m128i continuation = Continuations(v0);
        const uint32_t fourByteLeads = static_cast<uint32_t>(_mm_movemask_epi8(AtLeast(v0, 0xF0)));
        uint32_t keep =
            (~static_cast<uint32_t>(_mm_movemask_epi8(continuation)) | (fourByteLeads << 1)) &
            0xFFFF;
        size_t take = 16;
        if (fourByteLeads & 0x8000) {
            // Its low surrogate would fall after the block: the next block takes it.
            keep &= 0x7FFF;
            take = 15;
        } else {
            // The continuation bytes after the block belong to its last character.
            const __m128i next = Continuations(v3);
            const uint32_t trailing = static_cast<uint32_t>(_mm_movemask_epi8(next)) >> 13;
            take += static_cast<size_t>(__builtin_ctz((~trailing & 7) | 8));
        }
        const __m256i b0 = _mm256_cvtepu8_epi16(v0);
        const __m256i b1 = _mm256_cvtepu8_epi16(Load128(s + 1));
        if (_mm_movemask_epi8(AtLeast(v0, 0xE0)) == 0) {
            // One- and two-byte forms only (most Latin, Greek and Cyrillic text).
            const __m256i two = TwoByteValue(b0, _mm256_and_si256(b1, low6), k.low5);
            const __m256i unit =
                _mm256_blendv_epi8(two, b0, _mm256_cmpgt_epi16(_mm256_set1_epi16(0x80), b0));
            StoreKept(&o, unit, keep);
            s += take;
            continue;
        }
        const __m256i c1 = _mm256_and_si256(b1, low6);
        const __m256i c2 = _mm256_and_si256(_mm256_cvtepu8_epi16(Load128(s + 2)), low6);
        StoreKept(&o, Utf16Units(b0, c1, c2, fourByteLeads != 0, k), keep);
        s += take;
    }
    *cursor = s;
    *out = o;
}

MIRE_AVX2 const MireWChar* Avx2CheckUtf16(const MireWChar* p, const MireWChar* limit,
                                          uint64_t* bytes) {
    if (p < limit && (*p & 0xFC00) == 0xDC00) return p;
    uint64_t total = 0;
    // Per lane, minus one for each of: below 0x80, below 0x800, a surrogate (a pair makes
    // four bytes, not six); each lane then adds three. Flushed before it can overflow.
    __m256i deficit = _mm256_setzero_si256();
    uint32_t blocks = 0;
    const __m256i surrogateBits = _mm256_set1_epi16(static_cast<short>(0xFC00));
    while (limit - p >= 16) {
        const __m256i units = Load256(p);
        // ASCII, and not followed by a low surrogate, which would stand alone.
        if (_mm256_testz_si256(units, _mm256_set1_epi16(static_cast<short>(0xFF80))) &&
            (p[16] & 0xFC00) != 0xDC00) {
            total += 16;
            p += 16;
            continue;
        }
        const __m256i next = Load256(p + 1);
        const __m256i high = _mm256_cmpeq_epi16(_mm256_and_si256(units, surrogateBits),
                                                _mm256_set1_epi16(static_cast<short>(0xD800)));
        const __m256i lowNext = _mm256_cmpeq_epi16(_mm256_and_si256(next, surrogateBits),
                                                   _mm256_set1_epi16(static_cast<short>(0xDC00)));
        // Each high surrogate is followed by a low one, each low one preceded by a high one
        // (the one at a block's start was checked with the block before).
        const __m256i bad = _mm256_xor_si256(high, lowNext);
        if (!_mm256_testz_si256(bad, bad)) break;
        const __m256i surrogate = _mm256_cmpeq_epi16(
            _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
            _mm256_set1_epi16(static_cast<short>(0xD800)));
        deficit = _mm256_add_epi16(deficit, _mm256_add_epi16(ExtraBytes(units), surrogate));
        total += 48;
        p += 16;
        if (++blocks == 8192) {
            total -= DeficitSum(deficit);
            deficit = _mm256_setzero_si256();
            blocks = 0;
        }
    }
    total -= DeficitSum(deficit);
    *bytes += total;
    return p;
}

MIRE_AVX2 void Avx2ConvertUtf16(const MireWChar** cursor, const MireWChar* stop, char** out,
                                const char* outEnd) {
    const MireWChar* p = *cursor;
    char* o = *out;
    const __m256i ff80 = _mm256_set1_epi16(static_cast<short>(0xFF80));
    for (;;) {
        if (stop - p >= 32 && outEnd - o >= 32) {
            const __m256i a = Load256(p);
            const __m256i b = Load256(p + 16);
            if (_mm256_testz_si256(_mm256_or_si256(a, b), ff80)) {
                const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), packed);
                p += 32;
                o += 32;
                continue;
            }
        }
        // A block reads eight units and the one after them, and stores up to 32 bytes.
        if (stop - p < 9 || outEnd - o < 32) break;
        if (stop - p >= 16) {
            const __m256i sixteen = Load256(p);
            if (_mm256_testz_si256(sixteen, _mm256_set1_epi16(static_cast<short>(0xF800)))) {
                // One or two bytes each, as below, sixteen units at once.
                const __m256i ascii =
                    _mm256_cmpeq_epi16(_mm256_and_si256(sixteen, ff80), _mm256_setzero_si256());
                const __m256i pair = _mm256_or_si256(
                    _mm256_or_si256(_mm256_set1_epi16(static_cast<short>(0x80C0)),
                                    _mm256_srli_epi16(sixteen, 6)),
                    _mm256_slli_epi16(_mm256_and_si256(sixteen, _mm256_set1_epi16(0x3F)), 8));
                const __m256i encoded = _mm256_blendv_epi8(pair, sixteen, ascii);
                // One bit per unit that takes two bytes.
                const uint32_t wide = static_cast<uint32_t>(_mm256_movemask_epi8(
                                          _mm256_packs_epi16(ascii, _mm256_setzero_si256()))) ^
                                      0x00FF00FFu;
                const uint32_t first = wide & 0xFF, second = (wide >> 16) & 0xFF;
                const __m256i control =
                    _mm256_inserti128_si256(_mm256_castsi128_si256(Load128(kPack2.control[first])),
                                            Load128(kPack2.control[second]), 1);
                const __m256i packed = _mm256_shuffle_epi8(encoded, control);
                Store128(o, _mm256_castsi256_si128(packed));
                o += 8 + __builtin_popcount(first);
                Store128(o, _mm256_extracti128_si256(packed, 1));
                o += 8 + __builtin_popcount(second);
                p += 16;
                continue;
            }
        }
        if (stop - p >= 16 && outEnd - o >= 64) {
            __m256i units = Load256(p);
            const __m256i surrogate = _mm256_cmpeq_epi16(
                _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                _mm256_set1_epi16(static_cast<short>(0xD800)));
            if (_mm256_testz_si256(surrogate, surrogate)) {
                WideBlock<false>(&p, &o, units);
                continue;
            }
            // Text with characters above 0xFFFF throughout stays here while its blocks hold
            // a surrogate.
            for (;;) {
                WideBlock<true>(&p, &o, units);
                if (stop - p < 16 || outEnd - o < 64) break;
                units = Load256(p);
                const __m256i next = _mm256_cmpeq_epi16(
                    _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                    _mm256_set1_epi16(static_cast<short>(0xD800)));
                if (_mm256_testz_si256(next, next)) break;
            }
            continue;
        }
        const __m128i eight = Load128(p);
        if (_mm_testz_si128(eight, _mm_set1_epi16(static_cast<short>(0xF800)))) {
            // One or two bytes each: the two-byte form of every unit, then the second byte
            // dropped where the unit is ASCII.
            const __m128i ascii =
                _mm_cmpeq_epi16(_mm_and_si128(eight, _mm_set1_epi16(static_cast<short>(0xFF80))),
                                _mm_setzero_si128());
            const __m128i pair = _mm_or_si128(
                _mm_or_si128(_mm_set1_epi16(static_cast<short>(0x80C0)), _mm_srli_epi16(eight, 6)),
                _mm_slli_epi16(_mm_and_si128(eight, _mm_set1_epi16(0x3F)), 8));
            const __m128i encoded = _mm_blendv_epi8(pair, eight, ascii);
            const uint32_t wide = static_cast<uint32_t>(_mm_movemask_epi8(
                                      _mm_packs_epi16(ascii, _mm_setzero_si128()))) ^
                                  0xFF;
            Store128(o, _mm_shuffle_epi8(encoded, Load128(kPack2.control[wide & 0xFF])));
            o += 8 + __builtin_popcount(wide & 0xFF);
            p += 8;
            continue;
        }
        // Blocks with surrogates, as long as they come.
        SurrogateBlocks(&p, stop, &o, outEnd);
    }
    *cursor = p;
    *out = o;
}

__attribute__((no_sanitize_address)) MIRE_AVX2 size_t Avx2WideLength(const MireWChar* text,
                                                                     size_t limit,
                                                                     bool* surrogates) {
    const MireWChar* p = text;
    const MireWChar* const stop = text + limit;
    bool found = false;
    while ((reinterpret_cast<uintptr_t>(p) & 31) != 0) {
        if (p == stop || *p == 0) {
            *surrogates = found;
            return static_cast<size_t>(p - text);
        }
        found |= (*p & 0xF800) == 0xD800;
        ++p;
    }
    const __m256i zero = _mm256_setzero_si256();
    __m256i any = zero;
    size_t length = SIZE_MAX;
    while (stop - p >= 16) {
        const __m256i units = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
        // Surrogates in the block that holds the terminator may lie after it: then the
        // answer errs on the side of "some".
        any = _mm256_or_si256(
            any, _mm256_cmpeq_epi16(
                     _mm256_and_si256(units, _mm256_set1_epi16(static_cast<short>(0xF800))),
                     _mm256_set1_epi16(static_cast<short>(0xD800))));
        const int mask = _mm256_movemask_epi8(_mm256_cmpeq_epi16(units, zero));
        if (mask != 0) {
            length =
                static_cast<size_t>(p - text) + (__builtin_ctz(static_cast<uint32_t>(mask)) >> 1);
            break;
        }
        p += 16;
    }
    found |= !_mm256_testz_si256(any, any);
    if (length == SIZE_MAX) {
        while (p != stop && *p != 0) {
            found |= (*p & 0xF800) == 0xD800;
            ++p;
        }
        length = static_cast<size_t>(p - text);
    }
    *surrogates = found;
    return length;
}

__attribute__((no_sanitize_address)) MIRE_AVX2 void Avx2AsciiRun(const MireWChar** cursor,
                                                                 char** out, const char* outEnd,
                                                                 uint64_t* bytes) {
    const MireWChar* p = *cursor;
    if ((reinterpret_cast<uintptr_t>(p) & 1) != 0) return;
    // Up to the first aligned block, one unit at a time.
    while ((reinterpret_cast<uintptr_t>(p) & 31) != 0) {
        if (*p == 0 || *p >= 0x80) return;
        if (out != nullptr) {
            if (*out == outEnd) return;
            *(*out)++ = static_cast<char>(*p);
        }
        ++*bytes;
        *cursor = ++p;
    }
    const __m256i ff80 = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i zero = _mm256_setzero_si256();
    char* o = out != nullptr ? *out : nullptr;
    uint64_t total = 0;
    for (;;) {
        if (o != nullptr && outEnd - o < 32) break;
        // The second block lies in the same page as the first: both are aligned to 32 bytes.
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
        if (!_mm256_testz_si256(a, ff80) ||
            !_mm256_testz_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(a, zero)))
            break;
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16));
        if (!_mm256_testz_si256(b, ff80) ||
            !_mm256_testz_si256(_mm256_cmpeq_epi16(b, zero), _mm256_cmpeq_epi16(b, zero)))
            break;
        if (o != nullptr) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o),
                                _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
            o += 32;
        }
        total += 32;
        p += 32;
    }
    if (out != nullptr) *out = o;
    *bytes += total;
    *cursor = p;
}

__attribute__((no_sanitize_address)) MIRE_AVX2 void Avx2CountPlainRun(const MireWChar** cursor,
                                                                      uint64_t* bytes) {
    const MireWChar* p = *cursor;
    if ((reinterpret_cast<uintptr_t>(p) & 1) != 0) return;
    uint64_t total = 0;
    // Up to the first aligned pair of blocks, one unit at a time.
    while ((reinterpret_cast<uintptr_t>(p) & 63) != 0) {
        const uint32_t unit = *p;
        if (unit == 0 || (unit & 0xF800) == 0xD800) {
            *bytes += total;
            *cursor = p;
            return;
        }
        total += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        ++p;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_set1_epi16(static_cast<short>(0xF800));
    const __m256i surrogates = _mm256_set1_epi16(static_cast<short>(0xD800));
    const __m256i high = _mm256_set1_epi16(static_cast<short>(0xFF80));
    // Each unit adds three bytes, less one below 0x800 and one more below 0x80; the lanes
    // take at most 4 per round and are summed before they can overflow.
    __m256i deficit = zero;
    uint32_t rounds = 0;
    for (;;) {
        // Both blocks lie in one 64-byte line, so in a page the text reaches.
        const __m256i a = _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 16));
        const __m256i topA = _mm256_and_si256(a, top);
        const __m256i topB = _mm256_and_si256(b, top);
        const __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi16(_mm256_min_epu16(a, b), zero),
                                             _mm256_or_si256(_mm256_cmpeq_epi16(topA, surrogates),
                                                             _mm256_cmpeq_epi16(topB, surrogates)));
        if (!_mm256_testz_si256(stop, stop)) break;
        const __m256i below800 =
            _mm256_add_epi16(_mm256_cmpeq_epi16(topA, zero), _mm256_cmpeq_epi16(topB, zero));
        const __m256i below80 =
            _mm256_add_epi16(_mm256_cmpeq_epi16(_mm256_and_si256(a, high), zero),
                             _mm256_cmpeq_epi16(_mm256_and_si256(b, high), zero));
        deficit = _mm256_add_epi16(deficit, _mm256_add_epi16(below800, below80));
        total += 96;
        p += 32;
        if (++rounds == 4096) {
            total -= DeficitSum(deficit);
            deficit = zero;
            rounds = 0;
        }
    }
    total -= DeficitSum(deficit);
    *bytes += total;
    *cursor = p;
}

}  // namespace transcode

#endif
