// UTF-16 string operations. Units are compared and counted as unsigned 16-bit numbers; no
// wide-character function of the C library is used, since its wchar_t is 32 bits wide on
// some platforms.
//
// Sections: helpers; length, copies and appends; search and tokens; fills, reversal and
// comparison.
#include <string.h>

#include "mire_text.h"

namespace {

uint32_t Length(const MireWChar* text) {
    const MireWChar* end = text;
    while (*end != 0)
        ++end;
    return static_cast<uint32_t>(end - text);
}

// The length of a text that must end within `capacity` units, or false when it does not.
bool BoundedLength(const MireWChar* text, uint32_t capacity, uint32_t* length) {
    // The terminator must be among the first `capacity` units, so a length that is returned is at
    // most capacity - 1. A capacity of 0 fails without reading the text.
    for (uint32_t i = 0; i < capacity; ++i) {
        if (text[i] == 0) {
            *length = i;
            return true;
        }
    }
    return false;
}

uint32_t Smaller(uint32_t a, uint32_t b) {
    return a < b ? a : b;
}

// Copies units with their terminator to dest + offset; memmove, as the source may overlap.
void Put(MireWChar* dest, uint32_t offset, const MireWChar* source, uint32_t units) {
    memmove(dest + offset, source, static_cast<size_t>(units) * sizeof(MireWChar));
    // The terminator is written here instead of being copied, so `units` may stop short of the
    // source's own end, as MireWideAppendCount needs.
    dest[offset + units] = 0;
}

// The failure rule of the bounded operations: an empty destination, when there is room for
// even the terminator.
MireWChar* Empty(MireWChar* dest, uint32_t capacity) {
    if (capacity != 0) dest[0] = 0;
    return dest;
}

bool InSet(MireWChar unit, const MireWChar* set) {
    for (; *set != 0; ++set) {
        if (*set == unit) return true;
    }
    return false;
}

// Counts the leading units that are in the set, or with inSet false those that are not. For an
// empty set the first form gives 0 and the second the whole length.
uint32_t SpanOf(const MireWChar* text, const MireWChar* set, bool inSet) {
    uint32_t count = 0;
    while (text[count] != 0 && InSet(text[count], set) == inSet)
        ++count;
    return count;
}

// A text shorter than the pattern fails at its own terminator, which differs from the pattern's
// nonzero unit, so nothing beyond the text's end is read.
bool StartsWith(const MireWChar* text, const MireWChar* pattern) {
    for (; *pattern != 0; ++text, ++pattern) {
        if (*text != *pattern) return false;
    }
    return true;
}

}  // namespace

extern "C" {

// ---- Length, copies and appends ----

uint32_t MireWideLength(const MireWChar* text) {
    return text == nullptr ? 0 : Length(text);
}

MireWChar* MireWideCopy(MireWChar* dest, const MireWChar* source) {
    if (dest != nullptr && source != nullptr) Put(dest, 0, source, Length(source));
    return dest;
}

MireWChar* MireWideCopyBounded(MireWChar* dest, uint32_t capacity, const MireWChar* source) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t length = 0;
    if (!BoundedLength(source, capacity, &length)) return Empty(dest, capacity);
    Put(dest, 0, source, length);
    return dest;
}

MireWChar* MireWideAppend(MireWChar* dest, const MireWChar* source) {
    if (dest != nullptr && source != nullptr) {
        // Both lengths are taken before anything is written, because the copy may overwrite the
        // source's terminator. Appending "ab" to itself measures 2 and 2, then moves two units to
        // offset 2 and gives "abab".
        const uint32_t length = Length(source);
        Put(dest, Length(dest), source, length);
    }
    return dest;
}

MireWChar* MireWideAppendBounded(MireWChar* dest, uint32_t capacity, const MireWChar* source) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t used = 0;
    uint32_t length = 0;
    // The order matters: the first check guarantees used < capacity, so the subtraction leaves at
    // least 1. With capacity 8 and 5 units used, the source has to end within 3 units, so at most
    // 2 are appended. On failure the text already in dest is dropped as well.
    if (!BoundedLength(dest, capacity, &used) || !BoundedLength(source, capacity - used, &length))
        return Empty(dest, capacity);
    Put(dest, used, source, length);
    return dest;
}

// Writes exactly n units: a shorter source is padded with zeros, while one of n units or more
// leaves no terminator. With n = 4, "ab" gives a, b, 0, 0 and "abcd" gives four letters and no
// zero.
MireWChar* MireWideCopyCount(MireWChar* dest, const MireWChar* source, uint32_t n) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t copied = 0;
    while (copied < n && source[copied] != 0)
        ++copied;
    // The move precedes the padding, which could otherwise overwrite source units not yet copied
    // when the two overlap.
    memmove(dest, source, static_cast<size_t>(copied) * sizeof(MireWChar));
    for (uint32_t i = copied; i < n; ++i)
        dest[i] = 0;
    return dest;
}

MireWChar* MireWideCopyCountBounded(MireWChar* dest, uint32_t capacity, const MireWChar* source,
                                    uint32_t n) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t copied = 0;
    while (copied < n && source[copied] != 0)
        ++copied;
    // The terminator needs a unit of its own, so equality already fails. Unlike MireWideCopyCount,
    // this ends the text with a single zero and does not pad to n.
    if (copied >= capacity) return Empty(dest, capacity);
    Put(dest, 0, source, copied);
    return dest;
}

MireWChar* MireWideAppendCount(MireWChar* dest, const MireWChar* source, uint32_t n) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t taken = 0;
    while (taken < n && source[taken] != 0)
        ++taken;
    Put(dest, Length(dest), source, taken);
    return dest;
}

MireWChar* MireWideAppendCountBounded(MireWChar* dest, uint32_t capacity, const MireWChar* source,
                                      uint32_t n) {
    if (dest == nullptr || source == nullptr) return dest;
    uint32_t used = 0;
    if (!BoundedLength(dest, capacity, &used)) return Empty(dest, capacity);
    uint32_t taken = 0;
    while (taken < n && source[taken] != 0)
        ++taken;
    if (taken >= capacity - used) return Empty(dest, capacity);
    Put(dest, used, source, taken);
    return dest;
}

// ---- Search and tokens ----

MireWChar* MireWideFind(const MireWChar* text, const MireWChar* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    if (pattern[0] == 0) return const_cast<MireWChar*>(text);
    for (const MireWChar* at = text; *at != 0; ++at) {
        if (*at == pattern[0] && StartsWith(at, pattern)) return const_cast<MireWChar*>(at);
    }
    return nullptr;
}

MireWChar* MireWideFindUnit(const MireWChar* text, MireWChar unit) {
    if (text == nullptr) return nullptr;
    for (const MireWChar* at = text;; ++at) {
        // The match is tested before the end, so searching for unit 0 returns the address of the
        // terminator instead of null.
        if (*at == unit) return const_cast<MireWChar*>(at);
        if (*at == 0) return nullptr;
    }
}

uint32_t MireWideSpan(const MireWChar* text, const MireWChar* set) {
    if (text == nullptr || set == nullptr) return 0;
    return SpanOf(text, set, true);
}

uint32_t MireWideSpanExcluding(const MireWChar* text, const MireWChar* set) {
    if (text == nullptr) return 0;
    if (set == nullptr) return Length(text);
    return SpanOf(text, set, false);
}

// Splits the text in place, one token per call. The first call passes the text, later ones pass
// null and resume from *position. Runs of delimiters count as one: ",a,,b" with "," gives "a",
// then "b", then null.
MireWChar* MireWideToken(MireWChar* text, const MireWChar* delimiters, MireWChar** position) {
    if (position == nullptr || delimiters == nullptr) return nullptr;
    MireWChar* at = text != nullptr ? text : *position;
    if (at == nullptr) return nullptr;
    at += SpanOf(at, delimiters, true);
    if (*at == 0) {
        *position = at;
        return nullptr;
    }
    MireWChar* token = at;
    at += SpanOf(at, delimiters, false);
    // The delimiter after the token becomes its terminator, and the position moves past it. At the
    // text's end it stays on the terminator, so the next call finds nothing.
    if (*at != 0) *at++ = 0;
    *position = at;
    return token;
}

// ---- Fills, reversal and comparison ----

MireWChar* MireWideFill(MireWChar* text, MireWChar unit) {
    if (text != nullptr) {
        for (MireWChar* at = text; *at != 0; ++at)
            *at = unit;
    }
    return text;
}

MireWChar* MireWideFillBounded(MireWChar* text, uint32_t capacity, MireWChar unit) {
    if (text == nullptr) return text;
    uint32_t length = 0;
    if (!BoundedLength(text, capacity, &length)) return Empty(text, capacity);
    for (uint32_t i = 0; i < length; ++i)
        text[i] = unit;
    return text;
}

MireWChar* MireWideFillCount(MireWChar* text, MireWChar unit, uint32_t n) {
    if (text != nullptr) {
        for (uint32_t i = 0; i < n && text[i] != 0; ++i)
            text[i] = unit;
    }
    return text;
}

MireWChar* MireWideFillCountBounded(MireWChar* text, uint32_t capacity, MireWChar unit,
                                    uint32_t n) {
    if (text == nullptr) return text;
    uint32_t length = 0;
    if (!BoundedLength(text, capacity, &length)) return Empty(text, capacity);
    // A count beyond the length is cut to it, which keeps the terminator in place.
    const uint32_t count = Smaller(length, n);
    for (uint32_t i = 0; i < count; ++i)
        text[i] = unit;
    return text;
}

MireWChar* MireWideReverse(MireWChar* text) {
    if (text == nullptr) return text;
    uint32_t length = Length(text);
    for (uint32_t i = 0; i < length / 2; ++i) {
        MireWChar unit = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = unit;
    }
    return text;
}

int32_t MireWideCompare(const MireWChar* a, const MireWChar* b) {
    // Null compares as an empty text, so the two are equal.
    static const MireWChar empty[1] = {0};
    const MireWChar* x = a != nullptr ? a : empty;
    const MireWChar* y = b != nullptr ? b : empty;
    // Stops at the first difference or at a common end. If one text is a prefix of the other, its
    // 0 meets a nonzero unit and ranks it lower: "ab" against "abc" gives -1.
    for (; *x != 0 && *x == *y; ++x, ++y) {
    }
    if (*x == *y) return 0;
    return *x < *y ? -1 : 1;
}

}  // extern "C"
