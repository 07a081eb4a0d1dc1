// Typed values to narrow text: MireValueToText over the 17 value types, and the decimal,
// time and double renderings it is built from.
//
// Every size is checked before a byte is written, and with no output buffer every type
// answers the size query without writing: MIRE_E_BUFFER_TOO_SMALL and the size the call
// would need. Values are read with memcpy, so they need not be aligned.
#include <stdint.h>
#include <string.h>

#include "mire_config.h"
#include "mire_format.h"
#include "mire_net.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "text_internal.h"

namespace mire::text {

void FormatUInt64Decimal(char* out, uint64_t value) {
    char* end = out;
    do {
        *end++ = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    *end = '\0';
    for (char* front = out; front < --end; ++front) {
        const char swap = *front;
        *front = *end;
        *end = swap;
    }
}

void FormatInt64Decimal(char* out, int64_t value) {
    // The magnitude is negated in unsigned arithmetic, so the most negative value has one.
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0 - magnitude;
    }
    FormatUInt64Decimal(out, magnitude);
}

uint32_t FormatRadix(char* out, uint32_t value, uint32_t radix) {
    char digits[32];
    uint32_t n = 0;
    do {
        const uint32_t digit = value % radix;
        digits[n++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        value /= radix;
    } while (value != 0);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    out[n] = '\0';
    return n;
}

}  // namespace mire::text

namespace {

using mire::text::FormatInt64Decimal;
using mire::text::FormatUInt64Decimal;

// The length of a formatted text without a bound on its size.
constexpr uint32_t kUnbounded = 0x80000000u;

template <typename T>
T Read(const void* value) {
    T result;
    memcpy(&result, value, sizeof result);
    return result;
}

// The capacity a fixed-size type asks for before it renders; 0 for the types whose size
// follows from the text itself.
uint32_t RequiredSize(const void* value, uint32_t type, uint32_t form) {
    const bool binary = form == MIRE_FMT_BIN;
    switch (type) {
        case MIRE_TYPE_BOOL:
            return Read<uint16_t>(value) == 1 ? 5 : 6;
        case MIRE_TYPE_INT8:
        case MIRE_TYPE_INT16:
        case MIRE_TYPE_INT32:
            return binary ? 33 : 17;
        case MIRE_TYPE_UINT8:
        case MIRE_TYPE_UINT16:
        case MIRE_TYPE_UINT32:
            return binary ? 33 : 16;
        case MIRE_TYPE_INT64:
            return 33;
        case MIRE_TYPE_UINT64:
            return 32;
        case MIRE_TYPE_DOUBLE: {
            // A text cut to the capacity would be another number: a longer one asks for all
            // of its size.
            const uint32_t needed =
                static_cast<uint32_t>(MireFormatDouble(nullptr, kUnbounded, Read<double>(value))) +
                1;
            return needed > 32 ? needed : 32;
        }
        case MIRE_TYPE_LANGUAGE:
            return 16;
        case MIRE_TYPE_TIME:
            return 64;
        default:
            return 0;
    }
}

// A 32-bit integer of codes 1 to 3 (signed) or 5 to 7 in its form. The capacity is at
// least 16, which every form's text fits.
void FormatInteger(char* out, uint32_t capacity, uint32_t bits, bool isSigned, uint32_t form) {
    switch (form) {
        case MIRE_FMT_BIN:
            mire::text::FormatRadix(out, bits, 2);
            return;
        case MIRE_FMT_OCT:
            MireFormatText(out, capacity, "%lo", bits);
            return;
        case MIRE_FMT_HEX:
            MireFormatText(out, capacity, "%#lx", bits);
            return;
        default:
            if (isSigned) {
                MireFormatText(out, capacity, "%ld", static_cast<int32_t>(bits));
            } else {
                MireFormatText(out, capacity, "%lu", bits);
            }
            return;
    }
}

uint32_t WidenedInteger(const void* value, uint32_t type) {
    switch (type) {
        case MIRE_TYPE_INT8:
            return static_cast<uint32_t>(static_cast<int32_t>(Read<int8_t>(value)));
        case MIRE_TYPE_INT16:
            return static_cast<uint32_t>(static_cast<int32_t>(Read<int16_t>(value)));
        case MIRE_TYPE_UINT8:
            return Read<uint8_t>(value);
        case MIRE_TYPE_UINT16:
            return Read<uint16_t>(value);
        default:
            return Read<uint32_t>(value);
    }
}

// Sets the size for a text that needs `needed` bytes: MIRE_OK when it fits the capacity of
// a present output, else MIRE_E_BUFFER_TOO_SMALL.
MireStatus Fits(const char* output, uint32_t* size, uint64_t needed) {
    if (output != nullptr && needed <= *size) return MIRE_OK;
    *size = needed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(needed);
    return MIRE_E_BUFFER_TOO_SMALL;
}

// Copies a text of `length` bytes and its terminator when it fits, and sets the size.
MireStatus PutText(const char* text, uint32_t length, char* output, uint32_t* size) {
    const MireStatus status = Fits(output, size, static_cast<uint64_t>(length) + 1);
    if (status != MIRE_OK) return status;
    memcpy(output, text, length);
    output[length] = '\0';
    *size = length + 1;
    return MIRE_OK;
}

MireStatus ByteBlockText(const void* value, uint32_t valueSize, uint32_t form, char* output,
                         uint32_t* size) {
    const auto* bytes = static_cast<const uint8_t*>(value);
    uint32_t count = valueSize;
    char* text = nullptr;
    switch (form) {
        case MIRE_FMT_DEFAULT:
            text = MireBytesToHex(bytes, &count);
            break;
        case MIRE_FMT_BIN:
            text = MireHexDumpToText(bytes, &count, 0);
            break;
        case MIRE_FMT_HEX:
            text = MireBytesToHexList(bytes, &count);
            break;
        default:
            return MIRE_E_NOT_SUPPORTED;
    }
    if (text == nullptr) return MIRE_E_SYSTEM;
    const MireStatus status = PutText(text, count - 1, output, size);
    MireFree(text);
    return status;
}

// Upper-case digit pairs of at most the first 63 bytes.
MireStatus HexStringText(const void* value, uint32_t valueSize, char* output, uint32_t* size) {
    constexpr uint32_t kMostBytes = 63;
    const uint32_t n = valueSize < kMostBytes ? valueSize : kMostBytes;
    char text[2 * kMostBytes + 1];
    for (uint32_t i = 0; i < n; ++i)
        mire::text::PutHexByte(text + 2 * i, static_cast<const uint8_t*>(value)[i]);
    return PutText(text, 2 * n, output, size);
}

MireStatus WideStringText(const MireWChar* value, char* output, uint32_t* size) {
    // Measured first, so that a too small buffer learns the size it needs.
    uint32_t needed = 0;
    const MireStatus measured = MireUtf16ToUtf8(nullptr, &needed, value);
    if (measured != MIRE_OK) return measured;
    const MireStatus fits = Fits(output, size, needed);
    if (fits != MIRE_OK) return fits;
    const MireStatus status = MireUtf16ToUtf8(output, &needed, value);
    if (status == MIRE_OK) *size = needed;
    return status;
}

MireStatus Ipv4Text(uint32_t address, char* output, uint32_t* size) {
    MireIpv4Text text;
    uint32_t length = sizeof text;
    const MireStatus status = MireFormatIpv4(address, text.text, &length);
    if (status != MIRE_OK) return status;
    return PutText(text.text, length - 1, output, size);
}

MireStatus RenderFixed(const void* value, uint32_t type, uint32_t form, char* output,
                       uint32_t* size) {
    switch (type) {
        case MIRE_TYPE_BOOL:
            MireFormatText(output, *size, "%s", Read<uint16_t>(value) == 1 ? "true" : "false");
            return MIRE_OK;
        case MIRE_TYPE_INT64:
            FormatInt64Decimal(output, Read<int64_t>(value));
            return MIRE_OK;
        case MIRE_TYPE_UINT64:
            FormatUInt64Decimal(output, Read<uint64_t>(value));
            return MIRE_OK;
        case MIRE_TYPE_DOUBLE:
            MireFormatDouble(output, *size, Read<double>(value));
            return MIRE_OK;
        case MIRE_TYPE_LANGUAGE:
            MireFormatText(output, *size, "%s", MireLanguageTagFromId(Read<uint32_t>(value)));
            return MIRE_OK;
        case MIRE_TYPE_TIME: {
            const int64_t time = Read<int64_t>(value);
            return MireFormatTime(&time, output, *size) == 0 ? MIRE_OK : MIRE_E_SYSTEM;
        }
        default:
            FormatInteger(output, *size, WidenedInteger(value, type), type <= MIRE_TYPE_INT32,
                          form);
            return MIRE_OK;
    }
}

}  // namespace

extern "C" {

int32_t MireFormatDouble(char* output, uint32_t capacity, double value) {
    return MireFormatText(output, capacity, "%.3f", value);
}

MireStatus MireFormatTime(const int64_t* time, char* output, uint32_t capacity) {
    char text[32];
    if (MireFormatLocalTime(time, text, sizeof text) != 0) return MIRE_E_SYSTEM;
    if (output == nullptr || capacity == 0) return MIRE_OK;
    // The text without its line end, cut to the capacity.
    constexpr uint32_t kLength = 24;
    const uint32_t n = capacity - 1 < kLength ? capacity - 1 : kLength;
    memcpy(output, text, n);
    output[n] = '\0';
    return MIRE_OK;
}

MireStatus MireValueToText(const void* value, uint32_t valueSize, char* output, uint32_t* size,
                           uint32_t typeAndForm) {
    if (value == nullptr || size == nullptr) return MIRE_E_BAD_PARAMETER;
    const uint32_t type = typeAndForm & 0xFF;
    const uint32_t form = typeAndForm & 0xFF00;
    if (type > MIRE_TYPE_HEXSTRING) return MIRE_E_NOT_SUPPORTED;
    switch (type) {
        case MIRE_TYPE_BINARY:
            return ByteBlockText(value, valueSize, form, output, size);
        case MIRE_TYPE_STRING: {
            // The text ends at its first zero byte within the value; one without any gets a
            // terminator of its own, and nothing past the value is read.
            const char* text = static_cast<const char*>(value);
            const uint32_t length = static_cast<uint32_t>(strnlen(text, valueSize));
            const uint64_t needed = static_cast<uint64_t>(length) + 1;
            if (Fits(output, size, needed > valueSize ? needed : valueSize) != MIRE_OK)
                return MIRE_E_BUFFER_TOO_SMALL;
            return PutText(text, length, output, size);
        }
        case MIRE_TYPE_WSTRING:
            return WideStringText(static_cast<const MireWChar*>(value), output, size);
        case MIRE_TYPE_IPV4:
            return Ipv4Text(Read<uint32_t>(value), output, size);
        case MIRE_TYPE_HEXSTRING:
            return HexStringText(value, valueSize, output, size);
        default:
            break;
    }
    const uint32_t required = RequiredSize(value, type, form);
    if (Fits(output, size, required) != MIRE_OK) return MIRE_E_BUFFER_TOO_SMALL;
    const MireStatus status = RenderFixed(value, type, form, output, size);
    if (status == MIRE_OK) *size = static_cast<uint32_t>(strlen(output)) + 1;
    return status;
}

}  // extern "C"
