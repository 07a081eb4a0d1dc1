// UTF-8 and UTF-16 transcoding: single code points and whole zero-terminated strings, with
// the layer's size protocol. Pure functions; nothing allocates.
//
// The string conversions follow the code-point rules exactly (the same statuses, the same
// partial output on failure) but take text several characters at a time where they can:
// each path of transcode_paths.h gives the same result.
#include <atomic>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "mire_runtime.h"
#include "sanitizers.h"
#include "transcode_paths.h"

namespace {

constexpr uint32_t kMaxUnicode = 0x10FFFF;
constexpr uint32_t kMaxUtf8Value = 0x7FFFFFFF;
constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kLowSurrogateFirst = 0xDC00;
constexpr uint32_t kSurrogateLast = 0xDFFF;

inline bool IsSurrogate(uint32_t unit) {
    return unit >= kSurrogateFirst && unit <= kSurrogateLast;
}
inline bool IsLowSurrogate(uint32_t unit) {
    return unit >= kLowSurrogateFirst && unit <= kSurrogateLast;
}

inline uint32_t Utf16Length(uint32_t codePoint) {
    return codePoint < 0x10000 ? 1 : 2;
}

inline uint32_t Utf8Length(uint32_t value) {
    if (value < 0x80) return 1;
    if (value < 0x800) return 2;
    if (value < 0x10000) return 3;
    if (value < 0x200000) return 4;
    if (value < 0x4000000) return 5;
    return 6;
}

// Writes the UTF-16 form of a code point not above 0x10FFFF; returns the units written.
inline uint32_t PutUtf16(MireWChar* out, uint32_t codePoint) {
    if (codePoint < 0x10000) {
        out[0] = static_cast<MireWChar>(codePoint);
        return 1;
    }
    uint32_t rest = codePoint - 0x10000;
    out[0] = static_cast<MireWChar>(kSurrogateFirst + (rest >> 10));
    out[1] = static_cast<MireWChar>(kLowSurrogateFirst + (rest & 0x3FF));
    return 2;
}

// Writes the UTF-8 form of a value not above 0x7FFFFFFF in `length` bytes.
inline void PutUtf8(char* out, uint32_t value, uint32_t length) {
    static constexpr uint8_t kLead[7] = {0, 0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    switch (length) {
        case 1:
            out[0] = static_cast<char>(value);
            return;
        case 2:
            out[0] = static_cast<char>(0xC0 | (value >> 6));
            out[1] = static_cast<char>(0x80 | (value & 0x3F));
            return;
        case 3:
            out[0] = static_cast<char>(0xE0 | (value >> 12));
            out[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3F));
            out[2] = static_cast<char>(0x80 | (value & 0x3F));
            return;
    }
    for (uint32_t i = length - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
    }
    out[0] = static_cast<char>(kLead[length] | value);
}

// Decodes the form at `in` whose first byte is 0x80 or above. Returns the bytes taken, or 0
// for a first byte that starts no form or a zero byte inside the form. Bytes after a zero
// byte are never read.
inline uint32_t DecodeMultiByte(const uint8_t* in, uint32_t* value) {
    uint32_t lead = in[0];
    // The forms of real text, decoded straight.
    if (lead >= 0xC0 && lead < 0xE0) {
        uint32_t b1 = in[1];
        if (b1 == 0) return 0;
        *value = ((lead & 0x1F) << 6) | (b1 & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        uint32_t b1 = in[1];
        if (b1 == 0) return 0;
        uint32_t b2 = in[2];
        if (b2 == 0) return 0;
        *value = ((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead < 0xF8) {
        uint32_t b1 = in[1];
        if (b1 == 0) return 0;
        uint32_t b2 = in[2];
        if (b2 == 0) return 0;
        uint32_t b3 = in[3];
        if (b3 == 0) return 0;
        *value = ((lead & 0x07) << 18) | ((b1 & 0x3F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
        return 4;
    }
    if (lead < 0xC0 || lead >= 0xFE) {
        return 0;
    }
    uint32_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
    uint32_t v = lead & (0x7Fu >> length);
    for (uint32_t i = 1; i < length; ++i) {
        uint32_t next = in[i];
        if (next == 0) {
            return 0;
        }
        v = (v << 6) | (next & 0x3F);
    }
    *value = v;
    return length;
}

// How a path walks its text. The scalar path uses no vector instructions; the SSE2 path
// takes runs of ASCII sixteen bytes at a time; the AVX2 path adds the block kernels, which
// take all strictly well-formed text and leave the rest to the character-at-a-time code.
struct ScalarOps {
    static constexpr bool kSse2 = false;
    static constexpr bool kBlocks = false;
    static constexpr bool kAvx512 = false;
};
#if defined(__SSE2__)
struct Sse2Ops {
    static constexpr bool kSse2 = true;
    static constexpr bool kBlocks = false;
    static constexpr bool kAvx512 = false;
};
#else
using Sse2Ops = ScalarOps;
#endif
#if defined(__SSE2__) && (defined(__i386__) || defined(__x86_64__))
struct Avx2Ops {
    static constexpr bool kSse2 = true;
    static constexpr bool kBlocks = true;
    static constexpr bool kAvx512 = false;
};
// The AVX2 path with the AVX-512 kernels in place of some of its own.
struct Avx512Ops {
    static constexpr bool kSse2 = true;
    static constexpr bool kBlocks = true;
    static constexpr bool kAvx512 = true;
};
constexpr bool kHaveAvx2 = true;
#else
using Avx2Ops = Sse2Ops;
using Avx512Ops = Sse2Ops;
constexpr bool kHaveAvx2 = false;
#endif

// Under ThreadSanitizer every scan stops at the terminator: a block read past it could touch
// bytes another thread writes, which the sanitizer would report as a race.
#if defined(MIRE_THREAD_SANITIZER)
#define MIRE_EXACT_SCANS 1
#endif

// The number of units before the terminator of a UTF-16 string, or `limit` when there are at
// least that many. The vector form reads whole aligned 16-byte blocks, which never cross a
// page, so inside the block that holds the terminator it may look at bytes past it, as the C
// library's strlen does; AddressSanitizer is told so, and under ThreadSanitizer the exact
// scan is used instead.
template <typename Ops>
__attribute__((no_sanitize_address)) size_t WideLength(const MireWChar* text, size_t limit) {
    const MireWChar* p = text;
    const MireWChar* const stop = limit < SIZE_MAX / 4 ? text + limit : nullptr;
#if defined(__SSE2__) && !defined(MIRE_EXACT_SCANS)
    if constexpr (Ops::kSse2) {
        if ((reinterpret_cast<uintptr_t>(p) & 1) == 0) {
            while ((reinterpret_cast<uintptr_t>(p) & 15) != 0) {
                if (*p == 0 || p == stop) return static_cast<size_t>(p - text);
                ++p;
            }
            const __m128i zero = _mm_setzero_si128();
            for (;; p += 8) {
                if (stop != nullptr && stop - p < 8) break;
                __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
                int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(block, zero));
                if (mask != 0) return static_cast<size_t>(p - text) + (__builtin_ctz(mask) >> 1);
            }
        }
    }
#endif
    while (p != stop && *p != 0)
        ++p;
    return static_cast<size_t>(p - text);
}

// The number of ASCII bytes at the start of [p, end).
template <typename Ops>
inline size_t AsciiPrefix(const uint8_t* p, const uint8_t* end) {
    const uint8_t* q = p;
#if defined(__SSE2__)
    if constexpr (Ops::kSse2) {
        while (end - q >= 16) {
            int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
            if (mask != 0) return static_cast<size_t>(q - p) + __builtin_ctz(mask);
            q += 16;
        }
    }
#endif
    while (q < end && *q < 0x80)
        ++q;
    return static_cast<size_t>(q - p);
}

// The number of ASCII units at the start of [p, end).
template <typename Ops>
inline size_t AsciiPrefix(const MireWChar* p, const MireWChar* end) {
    const MireWChar* q = p;
#if defined(__SSE2__)
    if constexpr (Ops::kSse2) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (end - q >= 8) {
            __m128i units =
                _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), high);
            int mask = ~_mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128())) & 0xFFFF;
            if (mask != 0) return static_cast<size_t>(q - p) + (__builtin_ctz(mask) >> 1);
            q += 8;
        }
    }
#endif
    while (q < end && *q < 0x80)
        ++q;
    return static_cast<size_t>(q - p);
}

// Widens a run of ASCII bytes from [*s, end) into at most `room` units and stops at the first
// byte that is not ASCII. Returns the units written.
template <typename Ops>
inline uint32_t WidenAscii(const uint8_t** s, const uint8_t* end, MireWChar* out, uint32_t room) {
    const uint8_t* p = *s;
    uint32_t written = 0;
#if defined(__SSE2__)
    if constexpr (Ops::kSse2) {
        const __m128i zero = _mm_setzero_si128();
        while (end - p >= 16 && room - written >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(bytes) != 0) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written),
                             _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written + 8),
                             _mm_unpackhi_epi8(bytes, zero));
            p += 16;
            written += 16;
        }
    }
#endif
    while (p < end && written < room && *p < 0x80)
        out[written++] = *p++;
    *s = p;
    return written;
}

// Narrows a run of ASCII units from [*p, end) into at most `room` bytes and stops at the first
// unit that is not ASCII. Returns the bytes written.
template <typename Ops>
inline uint32_t NarrowAscii(const MireWChar** p, const MireWChar* end, char* out, uint32_t room) {
    const MireWChar* q = *p;
    uint32_t written = 0;
#if defined(__SSE2__)
    if constexpr (Ops::kSse2) {
        const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (end - q >= 16 && room - written >= 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 8));
            __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), _mm_packus_epi16(a, b));
            q += 16;
            written += 16;
        }
    }
#endif
    while (q < end && written < room && *q < 0x80)
        out[written++] = static_cast<char>(*q++);
    *p = q;
    return written;
}

inline uint64_t Load64(const void* p) {
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

// The bits that are set in four UTF-16 units when any of them is not ASCII.
constexpr uint64_t kHighBits16 = 0xFF80FF80FF80FF80ull;

// UTF-16 text is scanned for its terminator this many units at a time.
constexpr size_t kWideChunk = 8192;
// UTF-8 text is checked this many bytes ahead of its conversion.
constexpr size_t kNarrowChunk = 4096;
// Texts of up to this many bytes or units go character by character on every path.
constexpr size_t kShortText = 64;
// After a spot the block kernels do not take, this much goes character by character.
constexpr ptrdiff_t kRecheck = 32;
// The block kernels stop this far before the end of the checked input. What they store
// past their output (up to 8 units, up to 16 bytes) is then overwritten by the characters
// that follow, which are well formed and give at least that much.
constexpr ptrdiff_t kNarrowMargin = 48;
constexpr ptrdiff_t kWideMargin = 32;
// The same for the AVX-512 kernels, which store up to 64 bytes past their output.
constexpr ptrdiff_t kWideMargin512 = 80;

inline const uint8_t* Ahead(const uint8_t* s, const uint8_t* end, ptrdiff_t distance) {
    return end - s > distance ? s + distance : end;
}
inline const MireWChar* Ahead(const MireWChar* p, const MireWChar* end, ptrdiff_t distance) {
    return end - p > distance ? p + distance : end;
}

// The checked UTF-8 bytes before `checked` may end inside a character: moves back to its
// first byte and takes its units off the count.
const uint8_t* BackToCharacter(const uint8_t* start, const uint8_t* checked, uint64_t* units) {
    for (ptrdiff_t k = 1; k <= 3 && checked - k >= start; ++k) {
        const uint32_t lead = checked[-k];
        if ((lead & 0xC0) == 0x80) continue;
        const ptrdiff_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (length > k) {
            *units -= length == 4 ? 2 : 1;
            return checked - k;
        }
        break;
    }
    return checked;
}

// The UTF-16 units of the UTF-8 text [s, end).
template <typename Ops>
MireStatus CountUtf16(const uint8_t* s, const uint8_t* end, uint64_t* count) {
    uint64_t units = 0;
    const uint8_t* scalarUntil =
        Ops::kBlocks && static_cast<size_t>(end - s) > kShortText ? s : end;
    while (s < end) {
        if constexpr (Ops::kBlocks) {
            if (s >= scalarUntil) {
                s = BackToCharacter(s, transcode::Avx2CheckUtf8(s, end, &units), &units);
                scalarUntil = Ahead(s, end, kRecheck);
            }
        }
        while (s < scalarUntil) {
            if (*s < 0x80) {
                const size_t ascii = AsciiPrefix<Ops>(s, scalarUntil);
                units += ascii;
                s += ascii;
                continue;
            }
            uint32_t value = 0;
            const uint32_t length = DecodeMultiByte(s, &value);
            if (length == 0 || value > kMaxUnicode) return MIRE_E_INVALID_STATE;
            units += Utf16Length(value);
            s += length;
        }
    }
    *count = units;
    return MIRE_OK;
}

// Converts the UTF-8 text [s, end) into `room` units at `out`, without the terminator.
template <typename Ops>
MireStatus ConvertToUtf16(const uint8_t* s, const uint8_t* end, MireWChar* out, uint32_t room,
                          uint32_t* writtenSoFar) {
    uint32_t written = 0;
    const uint8_t* scalarUntil =
        Ops::kBlocks && static_cast<size_t>(end - s) > kShortText ? s : end;
    while (s < end) {
        if constexpr (Ops::kBlocks) {
            if (s >= scalarUntil) {
                const uint8_t* limit = Ahead(s, end, kNarrowChunk);
                const uint8_t* checked = transcode::Avx2CheckUtf8(s, limit, nullptr);
                const uint8_t* from = s;
                // What is stored stays two units short of the room, so that a conversion
                // that runs out of room ends past it (see WriteUtf8 for the bytes).
                if (checked - s > kNarrowMargin && room - written >= 32) {
                    MireWChar* o = out + written;
                    transcode::Avx2ConvertUtf8(&s, checked - kNarrowMargin, &o, out + room - 2);
                    written = static_cast<uint32_t>(o - out);
                }
                // A whole chunk went well: check the next one at once.
                scalarUntil = checked == limit && limit != end && s != from
                                  ? s
                                  : Ahead(checked, end, kRecheck);
            }
        }
        // No byte gives more than one unit, and no form more units than it has bytes, so a
        // stretch of input shorter than the room left needs no room checks.
        const size_t stretch = room - written > 1 ? room - written - 1 : 0;
        if (stretch > 0) {
            const uint8_t* stop = Ahead(s, scalarUntil, static_cast<ptrdiff_t>(stretch));
            MireWChar* o = out + written;
            while (s < stop) {
                const uint32_t lead = *s;
                if (lead < 0x80) {
                    *o++ = static_cast<MireWChar>(lead);
                    ++s;
                    if (s < stop && *s < 0x80) {
                        o += WidenAscii<Ops>(&s, stop, o, static_cast<uint32_t>(stop - s));
                    }
                    continue;
                }
                uint32_t value = 0;
                const uint32_t length = DecodeMultiByte(s, &value);
                if (length == 0 || value > kMaxUnicode) return MIRE_E_INVALID_STATE;
                o += PutUtf16(o, value);
                s += length;
            }
            written = static_cast<uint32_t>(o - out);
            continue;
        }
        // The last unit of room: one character at a time.
        uint32_t value = *s;
        uint32_t length = 1;
        if (value >= 0x80) {
            length = DecodeMultiByte(s, &value);
            if (length == 0 || value > kMaxUnicode) return MIRE_E_INVALID_STATE;
        }
        if (room - written < Utf16Length(value)) return MIRE_E_BUFFER_TOO_SMALL;
        written += PutUtf16(out + written, value);
        s += length;
    }
    *writtenSoFar = written;
    return MIRE_OK;
}

// Adds the UTF-8 length of the units in [*p, end) to *bytes. The unit after `end` is readable
// (the terminator, or the text's next unit), so a pair may end past `end`.
// `surrogates` is false when none of the units is a surrogate.
template <typename Ops>
MireStatus CountUtf8(const MireWChar** cursor, const MireWChar* end, uint64_t* bytes,
                     bool surrogates) {
    const MireWChar* p = *cursor;
    uint64_t total = *bytes;
    const MireWChar* scalarUntil =
        Ops::kBlocks && static_cast<size_t>(end - p) > kShortText ? p : end;
    if constexpr (Ops::kBlocks) {
        // Without surrogates every unit is a character: a pure count, no checks.
        if (!surrogates && scalarUntil == p) {
            p = transcode::Avx2CountUtf16Plain(p, end, &total);
            scalarUntil = end;
        }
    }
    while (p < end) {
        if constexpr (Ops::kBlocks) {
            if (p >= scalarUntil) {
                const MireWChar* checked = Ops::kAvx512
                                               ? transcode::Avx512CheckUtf16(p, end, &total)
                                               : transcode::Avx2CheckUtf16(p, end, &total);
                // A pair across the spot: its high surrogate was counted (two bytes) with the
                // checked units; the pair is counted again from there.
                if (checked > p && IsLowSurrogate(*checked)) {
                    --checked;
                    total -= 2;
                }
                p = checked;
                scalarUntil = Ahead(p, end, kRecheck);
            }
        }
        while (p < scalarUntil) {
            const uint32_t unit = *p;
            if (unit < 0x80) {
                const size_t ascii = AsciiPrefix<Ops>(p, scalarUntil);
                total += ascii;
                p += ascii;
            } else if (unit < 0x800) {
                total += 2;
                ++p;
            } else if (!IsSurrogate(unit)) {
                total += 3;
                ++p;
            } else {
                if (IsLowSurrogate(unit) || !IsLowSurrogate(p[1])) return MIRE_E_INVALID_STATE;
                total += 4;
                p += 2;
            }
        }
    }
    *cursor = p;
    *bytes = total;
    return MIRE_OK;
}

// Writes the UTF-8 form of the units in [*p, end) at out + *written, within `given` bytes.
// The unit after `end` is readable, as for CountUtf8.
template <typename Ops>
MireStatus WriteUtf8(const MireWChar** cursor, const MireWChar* end, char* out, uint32_t given,
                     uint32_t* writtenSoFar, bool surrogates) {
    const MireWChar* p = *cursor;
    uint32_t written = *writtenSoFar;
    MireStatus status = MIRE_OK;
    const MireWChar* scalarUntil =
        Ops::kBlocks && static_cast<size_t>(end - p) > kShortText ? p : end;
    while (p < end) {
        if constexpr (Ops::kBlocks) {
            if (p >= scalarUntil) {
                // Text without surrogates is well formed as it stands.
                uint64_t ignored = 0;
                const MireWChar* checked = !surrogates ? end
                                           : Ops::kAvx512
                                               ? transcode::Avx512CheckUtf16(p, end, &ignored)
                                               : transcode::Avx2CheckUtf16(p, end, &ignored);
                // What is stored stays four bytes short of the room: a conversion that runs
                // out of room stops within the last three bytes, past all of it.
                if (checked - p > kWideMargin && given - written >= 64) {
                    char* o = out + written;
                    if constexpr (Ops::kAvx512) {
                        if (checked - p > kWideMargin512)
                            transcode::Avx512ConvertUtf16(&p, checked - kWideMargin512, &o,
                                                          out + given - 4);
                    }
                    transcode::Avx2ConvertUtf16(&p, checked - kWideMargin, &o, out + given - 4);
                    written = static_cast<uint32_t>(o - out);
                }
                scalarUntil = Ahead(checked, end, kRecheck);
            }
        }
        // While four bytes of room stand for every unit of a stretch, the stretch needs no
        // room checks: no unit takes more than three bytes, no pair more than four.
        const size_t stretch = (given - written) / 4;
        if (stretch > 0) {
            const MireWChar* stop = Ahead(p, scalarUntil, static_cast<ptrdiff_t>(stretch));
            char* o = out + written;
            while (p < stop) {
                const uint32_t unit = *p;
                if (unit < 0x80) {
                    // Four ASCII units in a row start a run worth the vector path.
                    if (Ops::kSse2 && stop - p >= 4 && (Load64(p) & kHighBits16) == 0) {
                        o += NarrowAscii<Ops>(&p, stop, o, static_cast<uint32_t>(stop - p));
                    } else {
                        *o++ = static_cast<char>(unit);
                        ++p;
                    }
                } else if (unit < 0x800) {
                    o[0] = static_cast<char>(0xC0 | (unit >> 6));
                    o[1] = static_cast<char>(0x80 | (unit & 0x3F));
                    o += 2;
                    ++p;
                } else if (!IsSurrogate(unit)) {
                    o[0] = static_cast<char>(0xE0 | (unit >> 12));
                    o[1] = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
                    o[2] = static_cast<char>(0x80 | (unit & 0x3F));
                    o += 3;
                    ++p;
                } else {
                    const uint32_t next = p[1];
                    if (IsLowSurrogate(unit) || !IsLowSurrogate(next)) {
                        status = MIRE_E_INVALID_STATE;
                        break;
                    }
                    const uint32_t codePoint = (((unit & 0x3FF) << 10) | (next & 0x3FF)) + 0x10000;
                    o[0] = static_cast<char>(0xF0 | (codePoint >> 18));
                    o[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
                    o[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
                    o[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
                    o += 4;
                    p += 2;
                }
            }
            written = static_cast<uint32_t>(o - out);
            if (status != MIRE_OK) break;
            continue;
        }
        // The last few bytes of room: one character at a time.
        uint32_t codePoint = *p;
        uint32_t units = 1;
        if (IsSurrogate(codePoint)) {
            const uint32_t next = p[1];
            if (IsLowSurrogate(codePoint) || !IsLowSurrogate(next)) {
                status = MIRE_E_INVALID_STATE;
                break;
            }
            codePoint = (((codePoint & 0x3FF) << 10) | (next & 0x3FF)) + 0x10000;
            units = 2;
        }
        const uint32_t length = Utf8Length(codePoint);
        if (given - written < length) {
            status = MIRE_E_BUFFER_TOO_SMALL;
            break;
        }
        PutUtf8(out + written, codePoint, length);
        written += length;
        p += units;
    }
    *cursor = p;
    *writtenSoFar = written;
    return status;
}

// The size in bytes of `units` UTF-16 units and the terminator.
inline MireStatus PutUtf16Size(uint64_t units, uint32_t* size) {
    const uint64_t bytes = units * 2 + 2;
    if (bytes > UINT32_MAX) return MIRE_E_INVALID_STATE;
    *size = static_cast<uint32_t>(bytes);
    return MIRE_OK;
}

template <typename Ops>
__attribute__((always_inline)) inline MireStatus Utf8ToUtf16Body(const uint8_t* s,
                                                                 const uint8_t* end, MireWChar* out,
                                                                 uint32_t* size) {
    if (out == nullptr) {
        uint64_t units = 0;
        const MireStatus status = CountUtf16<Ops>(s, end, &units);
        if (status != MIRE_OK) return status;
        return PutUtf16Size(units, size);
    }
    // The space left for each character is (given - written) / 2 units, that is the
    // buffer's whole units minus those written.
    const uint32_t room = *size / 2;
    uint32_t written = 0;
    const MireStatus status = ConvertToUtf16<Ops>(s, end, out, room, &written);
    if (status != MIRE_OK) return status;
    if (written == room) return MIRE_E_BUFFER_TOO_SMALL;
    out[written] = 0;
    *size = written * 2 + 2;
    return MIRE_OK;
}

template <typename Ops>
MireStatus Utf8ToUtf16With(MireWChar* out, uint32_t* size, const char* in) {
    if (in == nullptr || size == nullptr) return MIRE_E_BAD_PARAMETER;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(in);
#if !defined(MIRE_EXACT_SCANS)
    if constexpr (Ops::kBlocks) {
        // A size query counts the well-formed text in the pass that looks for the terminator;
        // what follows the first block it does not take is counted as below.
        if (out == nullptr) {
            uint64_t units = 0;
            const uint8_t* from = BackToCharacter(s, transcode::Avx2CountUtf8(s, &units), &units);
            const uint8_t* end = from + strlen(reinterpret_cast<const char*>(from));
            uint64_t rest = 0;
            const MireStatus status = static_cast<size_t>(end - from) <= kShortText
                                          ? CountUtf16<ScalarOps>(from, end, &rest)
                                          : CountUtf16<Ops>(from, end, &rest);
            if (status != MIRE_OK) return status;
            return PutUtf16Size(units + rest, size);
        }
    }
#endif
#if !defined(MIRE_EXACT_SCANS)
    if constexpr (Ops::kAvx512) {
        // ASCII at the start goes in the pass that looks for the terminator; the rest as
        // below, into the room left.
        if (out != nullptr && *size / 2 > 64) {
            MireWChar* o = out;
            transcode::Avx512WidenAsciiRun(&s, &o, out + *size / 2 - 1);
            if (o != out) {
                const uint32_t taken = static_cast<uint32_t>(o - out);
                uint32_t rest = *size - 2 * taken;
                const MireStatus status =
                    Utf8ToUtf16Body<Ops>(s, s + strlen(reinterpret_cast<const char*>(s)), o, &rest);
                if (status == MIRE_OK) *size = rest + 2 * taken;
                return status;
            }
        }
    }
#endif
    const uint8_t* end = s + strlen(in);
    // Short texts go faster without the set-up of the vector code.
    if (static_cast<size_t>(end - s) <= kShortText)
        return Utf8ToUtf16Body<ScalarOps>(s, end, out, size);
    return Utf8ToUtf16Body<Ops>(s, end, out, size);
}

// `units` is the length of the text when known to be below one chunk, or SIZE_MAX.
template <typename Ops>
__attribute__((always_inline)) inline MireStatus Utf16ToUtf8Body(const MireWChar* in, size_t units,
                                                                 char* out, uint32_t* size) {
    const MireWChar* p = in;
    uint64_t counted = 0;
    uint32_t written = 0;
    // The text goes by chunks: each is scanned for the terminator and converted while it is
    // still in the cache. A pair may straddle two chunks.
    for (;;) {
        bool surrogates = true;
#if !defined(MIRE_EXACT_SCANS)
        if constexpr (Ops::kBlocks) {
            // A run of ASCII goes in one pass, without a scan for the terminator first.
            if (units == SIZE_MAX) {
                if (out == nullptr) {
                    // Then text without surrogates, counted in the same pass that looks for
                    // the terminator.
                    if constexpr (Ops::kAvx512)
                        transcode::Avx512AsciiRun(&p, nullptr, nullptr, &counted);
                    else
                        transcode::Avx2AsciiRun(&p, nullptr, nullptr, &counted);
                    transcode::Avx2CountPlainRun(&p, &counted);
                } else {
                    char* o = out + written;
                    uint64_t ignored = 0;
                    if constexpr (Ops::kAvx512)
                        transcode::Avx512AsciiRun(&p, &o, out + *size, &ignored);
                    else
                        transcode::Avx2AsciiRun(&p, &o, out + *size, &ignored);
                    written = static_cast<uint32_t>(o - out);
                }
            }
        }
#endif
        if (units == SIZE_MAX) {
#if !defined(MIRE_EXACT_SCANS)
            if constexpr (Ops::kBlocks) {
                if constexpr (Ops::kAvx512)
                    units = transcode::Avx512WideLength(p, kWideChunk, &surrogates);
                else if ((reinterpret_cast<uintptr_t>(p) & 1) == 0)
                    units = transcode::Avx2WideLength(p, kWideChunk, &surrogates);
            }
#endif
            if (units == SIZE_MAX) units = WideLength<Ops>(p, kWideChunk);
        }
        const MireWChar* end = p + units;
        const MireStatus status = out == nullptr
                                      ? CountUtf8<Ops>(&p, end, &counted, surrogates)
                                      : WriteUtf8<Ops>(&p, end, out, *size, &written, surrogates);
        if (status != MIRE_OK) return status;
        if (units < kWideChunk) break;
        units = SIZE_MAX;
    }
    if (out == nullptr) {
        if (counted + 1 > UINT32_MAX) return MIRE_E_INVALID_STATE;
        *size = static_cast<uint32_t>(counted + 1);
        return MIRE_OK;
    }
    if (written == *size) return MIRE_E_BUFFER_TOO_SMALL;
    out[written] = 0;
    *size = written + 1;
    return MIRE_OK;
}

template <typename Ops>
MireStatus Utf16ToUtf8With(char* out, uint32_t* size, const MireWChar* in) {
    if (in == nullptr || size == nullptr) return MIRE_E_BAD_PARAMETER;
#if !defined(MIRE_EXACT_SCANS)
    if constexpr (Ops::kAvx512) {
        const int status = transcode::Avx512ShortUtf16ToUtf8(in, out, size);
        if (status >= 0) return status;
    }
#endif
    // Short texts go faster without the set-up of the vector code.
    const size_t units = WideLength<ScalarOps>(in, kShortText + 1);
    if (units <= kShortText) return Utf16ToUtf8Body<ScalarOps>(in, units, out, size);
    return Utf16ToUtf8Body<Ops>(in, SIZE_MAX, out, size);
}

using Utf8ToUtf16Fn = MireStatus (*)(MireWChar*, uint32_t*, const char*);
using Utf16ToUtf8Fn = MireStatus (*)(char*, uint32_t*, const MireWChar*);

struct PathEntry {
    const char* name;
    Utf8ToUtf16Fn toUtf16;
    Utf16ToUtf8Fn toUtf8;
};

constexpr PathEntry kPaths[transcode::kPathCount] = {
    {"scalar", Utf8ToUtf16With<ScalarOps>, Utf16ToUtf8With<ScalarOps>},
    {"sse2", Utf8ToUtf16With<Sse2Ops>, Utf16ToUtf8With<Sse2Ops>},
    {"avx2", Utf8ToUtf16With<Avx2Ops>, Utf16ToUtf8With<Avx2Ops>},
    {"avx512", Utf8ToUtf16With<Avx512Ops>, Utf16ToUtf8With<Avx512Ops>},
};

bool ProcessorHas(int path) {
    switch (path) {
        case transcode::kScalarPath:
            return true;
        case transcode::kSse2Path:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case transcode::kAvx2Path:
#if defined(__SSE2__) && (defined(__i386__) || defined(__x86_64__))
            __builtin_cpu_init();
            return kHaveAvx2 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
            return false;
#endif
        case transcode::kAvx512Path:
#if defined(__SSE2__) && (defined(__i386__) || defined(__x86_64__))
            __builtin_cpu_init();
            return kHaveAvx2 && __builtin_cpu_supports("avx2") &&
                   __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2") &&
                   __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2");
#else
            return false;
#endif
    }
    return false;
}

// The path of the public operations, chosen on the first call. Threads that race on the
// first call all choose the same path, so a plain atomic word does without the guarded
// static's lock, which would pull the threads runtime (and its thread-local slot) into the
// Windows DLLs.
std::atomic<const PathEntry*> chosenPath{nullptr};

const PathEntry& Chosen() {
    const PathEntry* entry = chosenPath.load(std::memory_order_relaxed);
    if (entry == nullptr) {
        entry = &kPaths[transcode::BestPath()];
        chosenPath.store(entry, std::memory_order_relaxed);
    }
    return *entry;
}

}  // namespace

extern "C" {

MireStatus MireCodePointToUtf16(MireWChar* out, uint32_t* count, uint32_t codePoint) {
    if (count == nullptr) return MIRE_E_BAD_PARAMETER;
    if (codePoint > kMaxUnicode) return MIRE_E_INVALID_STATE;
    uint32_t needed = Utf16Length(codePoint);
    if (out == nullptr) {
        *count = needed;
        return MIRE_OK;
    }
    if (*count < needed) return MIRE_E_BUFFER_TOO_SMALL;
    *count = PutUtf16(out, codePoint);
    return MIRE_OK;
}

MireStatus MireUtf16ToCodePoint(uint32_t* codePoint, const MireWChar* in) {
    if (codePoint == nullptr || in == nullptr) return MIRE_E_BAD_PARAMETER;
    uint32_t first = in[0];
    *codePoint = first;
    if (!IsSurrogate(first)) return MIRE_OK;
    if (IsLowSurrogate(first)) return MIRE_E_INVALID_STATE;
    uint32_t second = in[1];
    if (!IsLowSurrogate(second)) return MIRE_E_INVALID_STATE;
    *codePoint = (((first & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000;
    return MIRE_OK;
}

MireStatus MireCodePointToUtf8(char* out, uint32_t* count, uint32_t codePoint) {
    if (count == nullptr) return MIRE_E_BAD_PARAMETER;
    if (codePoint > kMaxUtf8Value) return MIRE_E_INVALID_STATE;
    uint32_t needed = Utf8Length(codePoint);
    if (out == nullptr) {
        *count = needed;
        return MIRE_OK;
    }
    if (*count < needed) return MIRE_E_BUFFER_TOO_SMALL;
    PutUtf8(out, codePoint, needed);
    *count = needed;
    return MIRE_OK;
}

MireStatus MireUtf8ToCodePoint(uint32_t* codePoint, const char* in, uint32_t* consumed) {
    if (codePoint == nullptr || in == nullptr || consumed == nullptr) return MIRE_E_BAD_PARAMETER;
    *codePoint = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(in);
    if (s[0] < 0x80) {
        *codePoint = s[0];
        *consumed = 1;
        return MIRE_OK;
    }
    uint32_t value = 0;
    uint32_t length = DecodeMultiByte(s, &value);
    if (length == 0) return MIRE_E_INVALID_STATE;
    *codePoint = value;
    *consumed = length;
    return MIRE_OK;
}

MireStatus MireUtf8ToUtf16(MireWChar* out, uint32_t* size, const char* in) {
    return Chosen().toUtf16(out, size, in);
}

MireStatus MireUtf16ToUtf8(char* out, uint32_t* size, const MireWChar* in) {
    return Chosen().toUtf8(out, size, in);
}

}  // extern "C"

namespace transcode {

bool PathAvailable(int path) {
    return path >= 0 && path < kPathCount && ProcessorHas(path);
}

const char* PathName(int path) {
    return path >= 0 && path < kPathCount ? kPaths[path].name : "";
}

int BestPath() {
    int best = kScalarPath;
    for (int path = 0; path < kPathCount; ++path) {
        if (ProcessorHas(path)) best = path;
    }
    return best;
}

MireStatus Utf8ToUtf16On(int path, MireWChar* out, uint32_t* size, const char* in) {
    if (!PathAvailable(path)) return MIRE_E_NOT_SUPPORTED;
    return kPaths[path].toUtf16(out, size, in);
}

MireStatus Utf16ToUtf8On(int path, char* out, uint32_t* size, const MireWChar* in) {
    if (!PathAvailable(path)) return MIRE_E_NOT_SUPPORTED;
    return kPaths[path].toUtf8(out, size, in);
}

}  // namespace transcode
