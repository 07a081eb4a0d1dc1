// Narrow text to typed values: MireTextToValue with its strict syntax checks, and the number
// readers it shares with the UTF-16 companions.
//
// Sections: syntax checks; number conversions; the decimal-to-double reader; the typed
// values. Every number is read by code of our own, so the same text gives the same value on
// both platforms and in every locale: the 32-bit conversions saturate at the 32-bit limits
// whatever the width of the C library's long, and the one call into the C library (strtod,
// for correct rounding) sees a text without a decimal point, which no locale reads apart.
#include <fenv.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <bit>

#include "decimal_powers.h"
#include "mire_config.h"
#include "mire_net.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "text_internal.h"

namespace mire::text {

// ---- Syntax checks: MIRE_OK or MIRE_E_BAD_PARAMETER ----

MireStatus CheckDecimalText(const char* text, bool signAllowed) {
    if (text == nullptr || *text == '\0') return MIRE_E_BAD_PARAMETER;
    if (signAllowed && (*text == '+' || *text == '-')) ++text;
    for (; *text != '\0'; ++text) {
        if (!IsDecimalDigit(*text)) return MIRE_E_BAD_PARAMETER;
    }
    return MIRE_OK;
}

bool HasHexPrefix(const char* text) {
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

MireStatus CheckHexText(const char* text, uint32_t maxDigits) {
    if (text == nullptr || *text == '\0') return MIRE_E_BAD_PARAMETER;
    if (HasHexPrefix(text)) text += 2;
    if (*text == '\0') return MIRE_E_BAD_PARAMETER;
    uint32_t digits = 0;
    for (; *text != '\0'; ++text, ++digits) {
        if (HexDigitValue(*text) < 0 || digits == maxDigits) return MIRE_E_BAD_PARAMETER;
    }
    return MIRE_OK;
}

MireStatus CheckOctalText(const char* text) {
    if (text == nullptr || *text == '\0') return MIRE_E_BAD_PARAMETER;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '7') return MIRE_E_BAD_PARAMETER;
    }
    return MIRE_OK;
}

// ---- Number conversions ----

// A magnitude above this has passed every 32-bit limit; accumulation stops growing there.
constexpr uint64_t kPastLimit = uint64_t{1} << 33;

Magnitude ReadMagnitude(const char* text, uint32_t base) {
    Magnitude m;
    while (IsSpace(*text))
        ++text;
    if (*text == '+' || *text == '-') m.negative = *text++ == '-';
    if (base == 16 && HasHexPrefix(text) && HexDigitValue(text[2]) >= 0) text += 2;
    for (int digit; (digit = HexDigitValue(*text)) >= 0 && static_cast<uint32_t>(digit) < base;
         ++text) {
        m.value = m.value * base + static_cast<uint32_t>(digit);
        if (m.value > kPastLimit) m.value = kPastLimit;
    }
    return m;
}

int32_t ClampInt32(const Magnitude& m) {
    if (m.negative) return m.value >= 0x80000000u ? INT32_MIN : -static_cast<int32_t>(m.value);
    return m.value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(m.value);
}

// A magnitude beyond 32 bits saturates, sign or not, as the C library's unsigned conversion
// does.
uint32_t ClampUInt32(const Magnitude& m) {
    if (m.value > UINT32_MAX) return UINT32_MAX;
    const uint32_t value = static_cast<uint32_t>(m.value);
    return m.negative ? 0 - value : value;
}

// Decimal digits after white space and a sign, wrapping silently in 64 bits.
uint64_t AccumulateDecimal(const char* text, bool signAllowed, bool* negative) {
    while (IsSpace(*text))
        ++text;
    *negative = false;
    if (*text == '+' || (signAllowed && *text == '-')) *negative = *text++ == '-';
    uint64_t value = 0;
    for (; IsDecimalDigit(*text); ++text)
        value = value * 10 + static_cast<uint64_t>(*text - '0');
    return value;
}

int64_t DecimalToInt64(const char* text) {
    bool negative = false;
    const uint64_t value = AccumulateDecimal(text, true, &negative);
    return static_cast<int64_t>(negative ? 0 - value : value);
}

uint64_t DecimalToUInt64(const char* text) {
    bool negative = false;
    return AccumulateDecimal(text, false, &negative);
}

// ---- The decimal-to-double reader ----

// Significant digits that a 64-bit integer always holds.
constexpr uint32_t kWholeDigits = 19;
// The doubles 10^0 to 10^22, all exact.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// w * 10^q (w not 0) rounded to the nearest double, ties to even, when that is a normal
// double and the 192-bit product of w and the 128 leading bits of 10^q decides it; false
// otherwise, and the caller asks the exact reader.
bool ScaleDecimal(uint64_t w, int64_t q, double* value) {
    using namespace mire::format;
    if (w <= (uint64_t{1} << 53) && q >= -22 && q <= 22) {
        // Both exact as doubles: one rounded operation.
        const double whole = static_cast<double>(w);
        *value = q < 0 ? whole / kExactTens[-q] : whole * kExactTens[q];
        return true;
    }
    if (q < kDecimalPowerMin || q > kDecimalPowerMax) return false;
    const int32_t power = static_cast<int32_t>(q);
    const int32_t zeros = std::countl_zero(w);
    const Wide192 product = MultiplyWide(w << zeros, DecimalPower(power));
    // The product's top bit is bit 62 or 63 of its top word; 53 bits from there are the
    // significand, the rest decide the rounding.
    const int32_t top = 63 - std::countl_zero(product.high);
    const int32_t binaryExponent = 128 + top + DecimalPowerExponent(power) - zeros;
    if (binaryExponent < -1022 || binaryExponent > 1023) return false;
    const int32_t below = top - 52;
    uint64_t significand = product.high >> below;
    const ProductRounding rounding =
        RoundProduct(product, below, power >= 0 && power <= kDecimalPowerExactMax, false);
    if (rounding == ProductRounding::kUndecided) return false;
    const bool up = rounding == ProductRounding::kUp;
    int32_t exponent = binaryExponent;
    significand += up ? 1 : 0;
    if (significand >> 53 != 0) {
        significand >>= 1;
        ++exponent;
        if (exponent > 1023) return false;
    }
    const uint64_t bits =
        (static_cast<uint64_t>(exponent + 1023) << 52) | (significand & ((uint64_t{1} << 52) - 1));
    memcpy(value, &bits, sizeof *value);
    return true;
}

// Significant digits kept: no boundary between two doubles needs more than 767, so a digit
// string cut after these, with a 1 standing for any non-zero digit dropped, rounds as the
// whole one does.
constexpr uint32_t kKeptDigits = 800;
// Exponents are clamped far beyond the range of a double.
constexpr int64_t kExponentLimit = 100000;

double ScanDoubleText(const char* text) {
    while (IsSpace(*text))
        ++text;
    char digits[kKeptDigits + 40];
    uint32_t n = 0;
    if (*text == '+' || *text == '-') {
        if (*text == '-') digits[n++] = '-';
        ++text;
    }
    const uint32_t first = n;
    int64_t exponent = 0;
    bool sticky = false;
    bool any = false;
    // The first kWholeDigits significant digits as a whole number.
    uint64_t whole = 0;
    auto take = [&](char digit, bool fraction) {
        any = true;
        if (n == first && digit == '0') {
            if (fraction) --exponent;
            return;
        }
        if (n - first < kWholeDigits) whole = whole * 10 + static_cast<uint64_t>(digit - '0');
        if (n - first < kKeptDigits) {
            digits[n++] = digit;
            if (fraction) --exponent;
        } else {
            sticky = sticky || digit != '0';
            if (!fraction) ++exponent;
        }
    };
    for (; IsDecimalDigit(*text); ++text)
        take(*text, false);
    if (*text == '.') {
        for (++text; IsDecimalDigit(*text); ++text)
            take(*text, true);
    }
    if (!any) return 0.0;
    if ((*text == 'e' || *text == 'E') &&
        (IsDecimalDigit(text[1]) ||
         ((text[1] == '+' || text[1] == '-') && IsDecimalDigit(text[2])))) {
        ++text;
        const bool negative = *text == '-';
        if (*text == '+' || *text == '-') ++text;
        int64_t value = 0;
        for (; IsDecimalDigit(*text); ++text) {
            if (value < kExponentLimit) value = value * 10 + (*text - '0');
        }
        exponent += negative ? -value : value;
    }
    if (n == first) return first == 0 ? 0.0 : -0.0;
    // The fast reading rounds to nearest, as strtod does in the default rounding mode, which
    // the C library's reading follows in any other.
    double value;
    if (n - first <= kWholeDigits && fegetround() == FE_TONEAREST &&
        ScaleDecimal(whole, exponent, &value))
        return first == 0 ? value : -value;
    if (sticky) {
        digits[n++] = '1';
        --exponent;
    }
    if (exponent > kExponentLimit) exponent = kExponentLimit;
    if (exponent < -kExponentLimit) exponent = -kExponentLimit;
    digits[n++] = 'e';
    char* end = digits + n;
    if (exponent < 0) {
        *end++ = '-';
        exponent = -exponent;
    }
    FormatUInt64Decimal(end, static_cast<uint64_t>(exponent));
    return strtod(digits, nullptr);
}

}  // namespace mire::text

namespace {

using namespace mire::text;

enum class Rule { Int32, UInt32 };

bool IsDecimalForm(uint32_t form) {
    return form == MIRE_FMT_DEFAULT || form == MIRE_FMT_DEC;
}

// The decimal check and reading in one pass: one sign and digits only ("-" alone is 0).
MireStatus ReadCheckedDecimal(const char* text, Magnitude* m) {
    if (*text == '\0') return MIRE_E_BAD_PARAMETER;
    if (*text == '+' || *text == '-') m->negative = *text++ == '-';
    for (; *text != '\0'; ++text) {
        if (!IsDecimalDigit(*text)) return MIRE_E_BAD_PARAMETER;
        m->value = m->value * 10 + static_cast<uint32_t>(*text - '0');
        if (m->value > kPastLimit) m->value = kPastLimit;
    }
    return MIRE_OK;
}

// The checked 32-bit conversions of the forms; the status is that of the check.
MireStatus Parse32(const char* text, uint32_t form, Rule rule, uint32_t* bits) {
    MireStatus status = MIRE_E_BAD_PARAMETER;
    Magnitude m;
    if (IsDecimalForm(form)) {
        status = ReadCheckedDecimal(text, &m);
    } else if (form == MIRE_FMT_OCT) {
        status = CheckOctalText(text);
        if (status == MIRE_OK) m = ReadMagnitude(text, 8);
    } else if (form == MIRE_FMT_HEX) {
        status = CheckHexText(text, 8);
        if (status == MIRE_OK) m = ReadMagnitude(text, 16);
    }
    if (status != MIRE_OK) return status;
    *bits = rule == Rule::Int32 ? static_cast<uint32_t>(ClampInt32(m)) : ClampUInt32(m);
    return MIRE_OK;
}

MireStatus ParseInt64(const char* text, uint32_t form, int64_t* value) {
    if (form == MIRE_FMT_OCT || form == MIRE_FMT_HEX) return MIRE_E_FORM_NOT_SUPPORTED;
    if (!IsDecimalForm(form)) return MIRE_E_BAD_PARAMETER;
    const MireStatus status = CheckDecimalText(text, true);
    if (status == MIRE_OK) *value = DecimalToInt64(text);
    return status;
}

MireStatus ParseUInt64(const char* text, uint32_t form, uint64_t* value) {
    if (form == MIRE_FMT_OCT) return MIRE_E_FORM_NOT_SUPPORTED;
    if (form == MIRE_FMT_HEX) {
        const MireStatus status = CheckHexText(text, 16);
        if (status != MIRE_OK) return status;
        // At most 16 digits after the prefix: the value is exact in 64 bits.
        uint64_t result = 0;
        for (const char* at = HasHexPrefix(text) ? text + 2 : text; *at != '\0'; ++at)
            result = result * 16 + static_cast<uint64_t>(HexDigitValue(*at));
        *value = result;
        return MIRE_OK;
    }
    if (!IsDecimalForm(form)) return MIRE_E_BAD_PARAMETER;
    const MireStatus status = CheckDecimalText(text, true);
    if (status == MIRE_OK) *value = DecimalToUInt64(text);
    return status;
}

// Whether a checked decimal text (a sign and digits) lies within the signed 64-bit range.
bool FitsInt64(const char* text) {
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    const uint64_t limit = negative ? uint64_t{1} << 63 : INT64_MAX;
    uint64_t value = 0;
    for (; *text != '\0'; ++text) {
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        if (value > (limit - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// The integer reading when the text is a decimal integer within the signed 64-bit range,
// else the decimal-to-double reader: an integer beyond the range is not wrapped into
// another number.
double ParseDouble(const char* text, uint32_t form) {
    int64_t integer = 0;
    if (ParseInt64(text, form, &integer) == MIRE_OK && FitsInt64(text))
        return static_cast<double>(integer);
    return ScanDoubleText(text);
}

bool EqualsNoCase(const char* text, const char* word) {
    return MireCompareTextNoCase(text, word, static_cast<uint32_t>(strlen(word)) + 1) == 0;
}

MireStatus ParseBool(const char* text, uint16_t* value) {
    if (EqualsNoCase(text, "true")) {
        *value = 1;
    } else if (EqualsNoCase(text, "false")) {
        *value = 0;
    } else {
        return MIRE_E_BAD_PARAMETER;
    }
    return MIRE_OK;
}

uint32_t StoredSize(uint32_t type) {
    switch (type) {
        case MIRE_TYPE_BOOL:
        case MIRE_TYPE_INT16:
        case MIRE_TYPE_UINT16:
            return 2;
        case MIRE_TYPE_INT8:
        case MIRE_TYPE_UINT8:
            return 1;
        case MIRE_TYPE_INT64:
        case MIRE_TYPE_UINT64:
        case MIRE_TYPE_DOUBLE:
            return 8;
        default:
            return 4;
    }
}

// Parses a fixed-size type into `stored` (StoredSize bytes); nothing reaches the caller's
// output unless this succeeds.
MireStatus ParseFixed(const char* text, uint32_t type, uint32_t form, void* stored) {
    MireStatus status = MIRE_OK;
    switch (type) {
        case MIRE_TYPE_BOOL: {
            uint16_t value = 0;
            status = ParseBool(text, &value);
            memcpy(stored, &value, sizeof value);
            return status;
        }
        case MIRE_TYPE_INT64: {
            int64_t value = 0;
            status = ParseInt64(text, form, &value);
            memcpy(stored, &value, sizeof value);
            return status;
        }
        case MIRE_TYPE_UINT64: {
            uint64_t value = 0;
            status = ParseUInt64(text, form, &value);
            memcpy(stored, &value, sizeof value);
            return status;
        }
        case MIRE_TYPE_DOUBLE: {
            const double value = ParseDouble(text, form);
            memcpy(stored, &value, sizeof value);
            return MIRE_OK;
        }
        case MIRE_TYPE_LANGUAGE: {
            int32_t found = 0;
            const uint32_t value = MireLanguageIdFromTag(text, &found);
            memcpy(stored, &value, sizeof value);
            return found == 0 ? MIRE_OK : MIRE_E_SYSTEM;
        }
        case MIRE_TYPE_IPV4: {
            uint32_t address = 0;
            status = MireParseIpv4(text, &address);
            memcpy(stored, &address, sizeof address);
            return status;
        }
        default:
            break;
    }
    // The integers of 8 to 32 bits, range-checked for the small ones.
    const bool isSigned = type <= MIRE_TYPE_INT32;
    uint32_t bits = 0;
    status = Parse32(text, form, isSigned ? Rule::Int32 : Rule::UInt32, &bits);
    if (status != MIRE_OK) return status;
    if (isSigned) {
        const int32_t value = static_cast<int32_t>(bits);
        const int32_t high = type == MIRE_TYPE_INT8 ? 127 : type == MIRE_TYPE_INT16 ? 32767 : 0;
        if (high != 0 && value > high) return MIRE_E_ABOVE_RANGE;
        if (high != 0 && value < -high - 1) return MIRE_E_BELOW_RANGE;
    } else {
        const uint32_t high = type == MIRE_TYPE_UINT8 ? 255 : type == MIRE_TYPE_UINT16 ? 65535 : 0;
        if (high != 0 && bits > high) return MIRE_E_ABOVE_RANGE;
    }
    // Within its range a value's low bytes are the whole two's-complement value.
    const uint8_t low8 = static_cast<uint8_t>(bits);
    const uint16_t low16 = static_cast<uint16_t>(bits);
    const uint32_t width = StoredSize(type);
    memcpy(stored,
           width == 1   ? static_cast<const void*>(&low8)
           : width == 2 ? static_cast<const void*>(&low16)
                        : static_cast<const void*>(&bits),
           width);
    return MIRE_OK;
}

uint32_t TextSize(const char* text) {
    const size_t length = strlen(text);
    return length >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length) + 1;
}

MireStatus ByteBlockValue(const char* text, uint32_t type, uint32_t form, void* output,
                          uint32_t* size) {
    uint32_t count = TextSize(text);
    uint8_t* block = nullptr;
    if (type == MIRE_TYPE_HEXSTRING || form == MIRE_FMT_DEFAULT) {
        block = MireHexToBytes(text, &count);
    } else if (form == MIRE_FMT_HEX) {
        block = MireHexListToBytes(text, &count);
    } else {
        *size = count;
        return MIRE_E_NOT_SUPPORTED;
    }
    if (block == nullptr) {
        *size = count;
        return MIRE_E_SYSTEM;
    }
    MireStatus status = MIRE_OK;
    if (count > *size) {
        status = MIRE_E_BUFFER_TOO_SMALL;
    } else if (output != nullptr) {
        memcpy(output, block, count);
    }
    MireFree(block);
    *size = count;
    return status;
}

MireStatus WideStringValue(const char* text, void* output, uint32_t* size) {
    // Measured first, so that a text that fails to convert or does not fit writes nothing.
    uint32_t needed = 0;
    const MireStatus measured = MireUtf8ToUtf16(nullptr, &needed, text);
    if (measured != MIRE_OK || output == nullptr) {
        if (measured == MIRE_OK) *size = needed;
        return measured;
    }
    if (needed > *size) {
        *size = needed;
        return MIRE_E_BUFFER_TOO_SMALL;
    }
    // The output need not be aligned: the units are converted aside and copied.
    if ((reinterpret_cast<uintptr_t>(output) & 1) == 0) {
        const MireStatus status = MireUtf8ToUtf16(static_cast<MireWChar*>(output), &needed, text);
        if (status == MIRE_OK) *size = needed;
        return status;
    }
    auto* units = static_cast<MireWChar*>(MireAlloc(needed));
    if (units == nullptr) return MIRE_E_NO_MEMORY;
    const MireStatus status = MireUtf8ToUtf16(units, &needed, text);
    if (status == MIRE_OK) {
        memcpy(output, units, needed);
        *size = needed;
    }
    MireFree(units);
    return status;
}

}  // namespace

extern "C" {

MireStatus MireTextToValue(const char* text, void* output, uint32_t* size, uint32_t typeAndForm) {
    if (text == nullptr || size == nullptr) return MIRE_E_BAD_PARAMETER;
    if (output == nullptr && *size != 0) return MIRE_E_BAD_PARAMETER;
    const uint32_t type = typeAndForm & 0xFF;
    const uint32_t form = typeAndForm & 0xFF00;
    if (type > MIRE_TYPE_HEXSTRING || type == MIRE_TYPE_TIME) {
        *size = 0;
        return MIRE_E_NOT_SUPPORTED;
    }
    switch (type) {
        case MIRE_TYPE_STRING: {
            const uint32_t needed = TextSize(text);
            const uint32_t capacity = *size;
            *size = needed;
            if (capacity < needed) return MIRE_E_BUFFER_TOO_SMALL;
            memcpy(output, text, needed);
            return MIRE_OK;
        }
        case MIRE_TYPE_WSTRING:
            return WideStringValue(text, output, size);
        case MIRE_TYPE_BINARY:
        case MIRE_TYPE_HEXSTRING:
            return ByteBlockValue(text, type, form, output, size);
        default:
            break;
    }
    const uint32_t stored = StoredSize(type);
    const uint32_t capacity = *size;
    *size = stored;
    if (capacity < stored) return MIRE_E_BUFFER_TOO_SMALL;
    uint8_t value[8];
    const MireStatus status = ParseFixed(text, type, form, value);
    if (status == MIRE_OK) memcpy(output, value, stored);
    return status;
}

}  // extern "C"
