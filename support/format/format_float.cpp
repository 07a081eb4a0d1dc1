// The floating conversions of the format engine ("e", "E", "f", "g", "G" of a finite double):
// the digits from the decimal conversion, the alternate form's zeros written in place behind
// them, the choice of style, the body's size and the body itself.
//
// The size and the body must agree, since the produced count that "n" reports adds the size
// while the output gets the body. Two rules keep them together where a zero value or a
// precision of 0 meets "#": a zero value shows at least its one digit ("%#.0g" of 0 gives
// "0.e+00"), and the alternate form only ever adds zeros, it never drops a digit the
// conversion produced ("%#.0g" of 5 gives "5.e+00"); "%#.0f" of 0 gives "0.", like "%#.0f"
// of 5 gives "5.".
#include <string.h>

#include "dtoa.h"
#include "format_directive.h"

namespace mire::format {

namespace {

constexpr int32_t kDefaultPrecision = 6;
// Digits of the integer part of a double's fixed style beyond the precision: up to 309, and
// the conversion's estimate of the exponent may be one too high.
constexpr int32_t kFixedIntegerDigits = 310;

constexpr int32_t kFixedConversion = 3;        // digits up to a count of places
constexpr int32_t kSignificantConversion = 2;  // a count of significant digits

}  // namespace

int32_t FloatPrecision(char letter, int32_t precision) {
    if (precision < 0) precision = kDefaultPrecision;
    switch (letter) {
        case 'e':
        case 'E':
            return (precision < kDecimalDigitsMax ? precision : kDecimalDigitsMax - 1) + 1;
        case 'f':
            return precision < kDecimalDigitsMax - kFixedIntegerDigits
                       ? precision
                       : kDecimalDigitsMax - kFixedIntegerDigits;
        default:
            return precision < kDecimalDigitsMax ? precision : kDecimalDigitsMax;
    }
}

bool FormatFloatDigits(double value, char letter, int32_t precision, uint32_t flags,
                       FloatDigits* out) {
    out->negative = value < 0;
    out->zero = value == 0;
    const bool fixed = letter == 'f';
    int32_t position;
    int32_t signBit;
    char* end;
    char* digits = DoubleToDecimal(out->negative ? -value : value,
                                   fixed ? kFixedConversion : kSignificantConversion, precision,
                                   &position, &signBit, &end);
    if (digits == nullptr) return false;
    int32_t count = static_cast<int32_t>(end - digits);
    if (flags & FMT_ALTERNATE) {
        // The digits the style shows: the precision, for "f" counted from the decimal point.
        int32_t target = precision;
        if (fixed) {
            // Nothing produced for a value too small for the places asked for: the one "0"
            // then stands in the last place.
            if (digits[0] == '0' && !out->zero) position = 1 - precision;
            target += position;
        }
        if (out->zero) {
            // The zero's digits are never read, so none are written.
            count = target > 1 ? target : 1;
        } else if (target > count) {
            // The conversion sized its block for these zeros.
            memset(digits + count, '0', static_cast<size_t>(target - count));
            count = target;
        }
    }
    out->digits = digits;
    out->count = count;
    out->position = position;
    return true;
}

int32_t FormatExponent(int32_t exponent, char letter, char* text) {
    char* p = text;
    *p++ = letter;
    *p++ = exponent < 0 ? '-' : '+';
    uint32_t magnitude = exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : exponent;
    if (magnitude >= 100) {
        *p++ = static_cast<char>('0' + magnitude / 100);
        magnitude %= 100;
    }
    *p++ = static_cast<char>('0' + magnitude / 10);
    *p++ = static_cast<char>('0' + magnitude % 10);
    return static_cast<int32_t>(p - text);
}

void LayOutFloat(FormatDirective* directive) {
    FloatDigits& f = directive->floating;
    const bool alternate = (directive->flags & FMT_ALTERNATE) != 0;
    if (directive->letter == 'f') {
        f.style = FloatStyle::kFixed;
    } else if (directive->letter == 'e' || directive->letter == 'E') {
        f.style = FloatStyle::kExponential;
    } else if (f.position < -3 || f.position > directive->precision) {
        f.style = FloatStyle::kExponential;
        directive->letter = directive->letter == 'g' ? 'e' : 'E';
    } else {
        f.style = FloatStyle::kFixedGeneral;
    }

    switch (f.style) {
        case FloatStyle::kExponential:
            f.exponentLength = FormatExponent(f.position - 1, directive->letter, f.exponent);
            directive->size = f.exponentLength + f.count + (f.count > 1 || alternate ? 1 : 0);
            break;
        case FloatStyle::kFixed:
            if (f.position > 0)
                directive->size =
                    f.position +
                    (directive->precision != 0 || alternate ? directive->precision + 1 : 0);
            else
                directive->size = directive->precision + 2;
            break;
        case FloatStyle::kFixedGeneral:
            if (f.position < f.count)
                directive->size = f.position > 0 ? f.count + 1 : f.count + 2 - f.position;
            else
                directive->size = f.position + (alternate ? 1 : 0);
            break;
    }
    if (f.negative) directive->sign = '-';
}

void AppendFloatBody(FormatOutput* output, const FormatDirective& directive) {
    const FloatDigits& f = directive.floating;
    const bool alternate = (directive.flags & FMT_ALTERNATE) != 0;
    if (f.style == FloatStyle::kExponential) {
        output->FormatAppend(f.digits, 1);
        if (f.count > 1 || alternate) {
            output->FormatAppend(".", 1);
            if (f.zero)
                output->Pad(kZeroRow, f.count - 1);
            else
                output->FormatAppend(f.digits + 1, f.count - 1);
        }
        output->FormatAppend(f.exponent, f.exponentLength);
        return;
    }
    // Fixed and fixed general.
    if (f.zero) {
        if (!alternate) {
            output->FormatAppend("0", 1);
        } else {
            output->FormatAppend("0.", 2);
            output->Pad(kZeroRow, f.count - 1);
        }
    } else if (f.position <= 0) {
        output->FormatAppend("0.", 2);
        output->Pad(kZeroRow, -static_cast<int64_t>(f.position));
        output->FormatAppend(f.digits, f.count);
    } else if (f.position >= f.count) {
        output->FormatAppend(f.digits, f.count);
        output->Pad(kZeroRow, f.position - f.count);
        if (alternate) output->FormatAppend(".", 1);
    } else {
        output->FormatAppend(f.digits, f.position);
        output->FormatAppend(".", 1);
        output->FormatAppend(f.digits + f.position, f.count - f.position);
    }
}

}  // namespace mire::format
