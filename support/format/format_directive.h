// One conversion directive of the format engine, and the steps that fill its body:
// integer digits (inline here, they are on every integer's path) and the floating digits,
// exponent and body (format_float.cpp). Internal to the format subsystem.
#ifndef MIRE_FORMAT_DIRECTIVE_H
#define MIRE_FORMAT_DIRECTIVE_H

#include <stdint.h>
#include <string.h>

#include "format_output.h"

namespace mire::format {

// Flags of a directive, as a bit set. FMT_HEX_PREFIX and FMT_FLOAT are set by the engine.
inline constexpr uint32_t FMT_ALTERNATE = 0x01;    // "#"
inline constexpr uint32_t FMT_LEFT_ADJUST = 0x02;  // "-"
inline constexpr uint32_t FMT_ZERO_PAD = 0x04;     // "0"
inline constexpr uint32_t FMT_SHORT = 0x08;        // "h"
inline constexpr uint32_t FMT_LONG = 0x10;         // "l"
inline constexpr uint32_t FMT_LONG_DOUBLE = 0x20;  // "L", which no conversion reads
inline constexpr uint32_t FMT_HEX_PREFIX = 0x40;   // emit "0x" or "0X"
inline constexpr uint32_t FMT_FLOAT = 0x80;        // the body is assembled from floating digits

inline constexpr char kLowerDigits[] = "0123456789abcdef";
inline constexpr char kUpperDigits[] = "0123456789ABCDEF";

// "00" to "99": decimal digits come two per division.
struct DigitPairs {
    char text[200];
    constexpr DigitPairs() : text() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr DigitPairs kDigitPairs;

enum class FloatStyle : uint8_t { kExponential, kFixed, kFixedGeneral };

// The digits of a finite double as FormatFloatDigits leaves them, and how they are laid out.
struct FloatDigits {
    char* digits;      // the conversion's digit string, extended with zeros in place
    int32_t count;     // digits to lay out (for a zero value, as many as the style shows)
    int32_t position;  // value = 0.d1d2d3... x 10^position
    bool negative;     // value < 0, so negative zero counts as not negative
    bool zero;
    FloatStyle style;  // set by LayOutFloat
    char exponent[8];  // letter, sign and two or three digits
    int32_t exponentLength;
};

struct FormatDirective {
    uint32_t flags;
    int32_t width;
    int32_t precision;  // -1: none
    char sign;          // 0, "+", " " or "-"
    char letter;        // the conversion letter, "e" or "E" once general style switched
    int32_t minimum;    // minimum digits of an integer conversion
    const char* body;   // the converted text of every body but a floating one
    int32_t size;       // the body's length
    FloatDigits floating;
};

// Writes the digits of `value` in `base` (8, 10 or 16) right to left, ending just before
// `end`, and returns where they begin. Decimal values are 32-bit, cut two digits per
// division (the digits of repeated division by 10, fewer divisions); octal and hex take a
// pointer-sized value, so that "p" shows a whole 64-bit pointer. With `alternate` an octal
// value gets a leading "0" unless its first digit already is 0.
inline char* FormatUnsignedDigits(uintptr_t value, uint32_t base, const char* digitTable,
                                  bool alternate, char* end) {
    char* p = end;
    if (base == 10) {
        uint32_t v = static_cast<uint32_t>(value);
        while (v >= 100) {
            const uint32_t pair = v % 100;
            v /= 100;
            p -= 2;
            memcpy(p, kDigitPairs.text + 2 * pair, 2);
        }
        if (v < 10) {
            *--p = static_cast<char>('0' + v);
        } else {
            p -= 2;
            memcpy(p, kDigitPairs.text + 2 * v, 2);
        }
        return p;
    }
    const uint32_t shift = base == 8 ? 3 : 4;
    const uintptr_t mask = base - 1;
    do {
        *--p = digitTable[value & mask];
        value >>= shift;
    } while (value != 0);
    if (base == 8 && alternate && *p != '0') *--p = '0';
    return p;
}

// The precision that a floating conversion works with: the row's default for an absent
// precision (6), plus one for "e" and "E" (it then counts significant digits), bounded by
// what the conversion can hold (131,091 digits; for "f" the integer part of a double, up to
// 309 digits and an estimate one too high, comes on top of the precision).
int32_t FloatPrecision(char letter, int32_t precision);

// Obtains the digits of the finite double `value` for `letter` ("e", "E", "f", "g" or "G")
// and the precision as the letter's row adjusted it (for "e" and "E" the significant digits
// wanted), extending them with zeros in place when `flags` hold FMT_ALTERNATE. False when
// the conversion could not get a block for the digits.
bool FormatFloatDigits(double value, char letter, int32_t precision, uint32_t flags,
                       FloatDigits* out);

// Writes the exponent text of `exponent` (letter "e" or "E", sign, at least two digits) into
// `text` (room for 8) and returns its length.
int32_t FormatExponent(int32_t exponent, char letter, char* text);

// Chooses the style of a floating conversion that FormatFloatDigits prepared, builds its
// exponent text and sets the body's size and the sign of a negative value.
void LayOutFloat(FormatDirective* directive);

// Appends the floating body that LayOutFloat sized.
void AppendFloatBody(FormatOutput* output, const FormatDirective& directive);

}  // namespace mire::format

#endif
