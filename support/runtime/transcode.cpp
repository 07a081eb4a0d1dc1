// UTF-8 and UTF-16 transcoding: single code points and whole zero-terminated strings, with
// the layer's size protocol. Pure functions; nothing allocates.
//
// The string conversions follow the code-point rules exactly (the same statuses, the same
// partial output on failure) but walk runs of ASCII several characters at a time.
#include <string.h>

#include "mire_runtime.h"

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
    if (value < 0x80)
        return 1;
    if (value < 0x800)
        return 2;
    if (value < 0x10000)
        return 3;
    if (value < 0x200000)
        return 4;
    if (value < 0x4000000)
        return 5;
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
    if (length == 1) {
        out[0] = static_cast<char>(value);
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

inline uint64_t Load64(const void* p) {
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

constexpr uint64_t kHighBits8 = 0x8080808080808080ull;

// Copies ASCII bytes from [*s, end) as UTF-16 units while at most `room` units are free;
// stops at the first byte that is not ASCII. Returns the units written.
inline uint32_t WidenAscii(const uint8_t** s, const uint8_t* end, MireWChar* out, uint32_t room) {
    const uint8_t* p = *s;
    uint32_t written = 0;
    while (end - p >= 8 && room - written >= 8) {
        if ((Load64(p) & kHighBits8) != 0)
            break;
        for (int i = 0; i < 8; ++i)
            out[written + i] = p[i];
        p += 8;
        written += 8;
    }
    while (p < end && written < room && *p < 0x80) {
        out[written++] = *p++;
    }
    *s = p;
    return written;
}

}  // namespace

extern "C" {

MireStatus MireCodePointToUtf16(MireWChar* out, uint32_t* count, uint32_t codePoint) {
    if (count == nullptr)
        return MIRE_E_BAD_PARAMETER;
    if (codePoint > kMaxUnicode)
        return MIRE_E_INVALID_STATE;
    uint32_t needed = Utf16Length(codePoint);
    if (out == nullptr) {
        *count = needed;
        return MIRE_OK;
    }
    if (*count < needed)
        return MIRE_E_BUFFER_TOO_SMALL;
    *count = PutUtf16(out, codePoint);
    return MIRE_OK;
}

MireStatus MireUtf16ToCodePoint(uint32_t* codePoint, const MireWChar* in) {
    if (codePoint == nullptr || in == nullptr)
        return MIRE_E_BAD_PARAMETER;
    uint32_t first = in[0];
    *codePoint = first;
    if (!IsSurrogate(first))
        return MIRE_OK;
    if (IsLowSurrogate(first))
        return MIRE_E_INVALID_STATE;
    uint32_t second = in[1];
    if (!IsLowSurrogate(second))
        return MIRE_E_INVALID_STATE;
    *codePoint = (((first & 0x3FF) << 10) | (second & 0x3FF)) + 0x10000;
    return MIRE_OK;
}

MireStatus MireCodePointToUtf8(char* out, uint32_t* count, uint32_t codePoint) {
    if (count == nullptr)
        return MIRE_E_BAD_PARAMETER;
    if (codePoint > kMaxUtf8Value)
        return MIRE_E_INVALID_STATE;
    uint32_t needed = Utf8Length(codePoint);
    if (out == nullptr) {
        *count = needed;
        return MIRE_OK;
    }
    if (*count < needed)
        return MIRE_E_BUFFER_TOO_SMALL;
    PutUtf8(out, codePoint, needed);
    *count = needed;
    return MIRE_OK;
}

MireStatus MireUtf8ToCodePoint(uint32_t* codePoint, const char* in, uint32_t* consumed) {
    if (codePoint == nullptr || in == nullptr || consumed == nullptr)
        return MIRE_E_BAD_PARAMETER;
    *codePoint = 0;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(in);
    if (s[0] < 0x80) {
        *codePoint = s[0];
        *consumed = 1;
        return MIRE_OK;
    }
    uint32_t value = 0;
    uint32_t length = DecodeMultiByte(s, &value);
    if (length == 0)
        return MIRE_E_INVALID_STATE;
    *codePoint = value;
    *consumed = length;
    return MIRE_OK;
}

MireStatus MireUtf8ToUtf16(MireWChar* out, uint32_t* size, const char* in) {
    if (in == nullptr || size == nullptr)
        return MIRE_E_BAD_PARAMETER;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(in);
    const uint8_t* end = s + strlen(in);

    if (out == nullptr) {
        uint64_t units = 0;
        while (s < end) {
            if (*s < 0x80) {
                ++units;
                ++s;
                continue;
            }
            uint32_t value = 0;
            uint32_t length = DecodeMultiByte(s, &value);
            if (length == 0 || value > kMaxUnicode)
                return MIRE_E_INVALID_STATE;
            units += Utf16Length(value);
            s += length;
        }
        uint64_t bytes = units * 2 + 2;
        if (bytes > UINT32_MAX)
            return MIRE_E_INVALID_STATE;
        *size = static_cast<uint32_t>(bytes);
        return MIRE_OK;
    }

    // The space left for each character is (given - written) / 2 units, that is the
    // buffer's whole units minus those written.
    const uint32_t room = *size / 2;
    uint32_t written = 0;
    while (s < end) {
        written += WidenAscii(&s, end, out + written, room - written);
        if (s == end)
            break;
        if (*s < 0x80)
            return MIRE_E_BUFFER_TOO_SMALL;
        uint32_t value = 0;
        uint32_t length = DecodeMultiByte(s, &value);
        if (length == 0 || value > kMaxUnicode)
            return MIRE_E_INVALID_STATE;
        if (room - written < Utf16Length(value))
            return MIRE_E_BUFFER_TOO_SMALL;
        written += PutUtf16(out + written, value);
        s += length;
    }
    if (written == room)
        return MIRE_E_BUFFER_TOO_SMALL;
    out[written] = 0;
    *size = written * 2 + 2;
    return MIRE_OK;
}

MireStatus MireUtf16ToUtf8(char* out, uint32_t* size, const MireWChar* in) {
    if (in == nullptr || size == nullptr)
        return MIRE_E_BAD_PARAMETER;
    const MireWChar* p = in;

    if (out == nullptr) {
        uint64_t bytes = 0;
        for (uint32_t unit; (unit = *p) != 0;) {
            if (unit < 0x80) {
                ++bytes;
                ++p;
                continue;
            }
            uint32_t codePoint = unit;
            if (IsSurrogate(unit)) {
                MireStatus status = MireUtf16ToCodePoint(&codePoint, p);
                if (status != MIRE_OK)
                    return status;
                ++p;
            }
            ++p;
            bytes += Utf8Length(codePoint);
        }
        bytes += 1;
        if (bytes > UINT32_MAX)
            return MIRE_E_INVALID_STATE;
        *size = static_cast<uint32_t>(bytes);
        return MIRE_OK;
    }

    const uint32_t given = *size;
    uint32_t written = 0;
    for (uint32_t unit; (unit = *p) != 0;) {
        if (unit < 0x80) {
            if (written == given)
                return MIRE_E_BUFFER_TOO_SMALL;
            out[written++] = static_cast<char>(unit);
            ++p;
            continue;
        }
        uint32_t codePoint = unit;
        if (IsSurrogate(unit)) {
            MireStatus status = MireUtf16ToCodePoint(&codePoint, p);
            if (status != MIRE_OK)
                return status;
            ++p;
        }
        ++p;
        uint32_t length = Utf8Length(codePoint);
        if (given - written < length)
            return MIRE_E_BUFFER_TOO_SMALL;
        PutUtf8(out + written, codePoint, length);
        written += length;
    }
    if (written == given)
        return MIRE_E_BUFFER_TOO_SMALL;
    out[written] = 0;
    *size = written + 1;
    return MIRE_OK;
}

}  // extern "C"
