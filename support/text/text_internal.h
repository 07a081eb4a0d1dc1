// Helpers shared by the hex forms and the typed-value conversions: hex digits, the C
// locale's white space, and one reader of hexadecimal numbers, so that every text the layer
// reads means the same on both platforms whatever the process locale.
#ifndef MIRE_TEXT_INTERNAL_H
#define MIRE_TEXT_INTERNAL_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace mire::text {

inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a hexadecimal digit of either case, or -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two upper-case hex digits of a byte at out[0] and out[1].
// "00" to "FF": the two digits of a byte come with one load.
struct HexPairs {
    char text[512];
    constexpr HexPairs() : text() {
        for (int i = 0; i < 256; ++i) {
            text[2 * i] = kUpperHexDigits[i >> 4];
            text[2 * i + 1] = kUpperHexDigits[i & 15];
        }
    }
};
inline constexpr HexPairs kHexPairs;

inline void PutHexByte(char* out, uint8_t byte) {
    memcpy(out, kHexPairs.text + 2 * byte, 2);
}

enum class ByteScan {
    Ok,        // a number of at most 255
    NoNumber,  // no number at the start of the text
    TooLarge,  // a number above 255 (a negative one included)
};

// Reads one hexadecimal number from the first `limit` characters of `text` (fewer when a
// zero byte comes first), as a base-16 string-to-unsigned conversion reads it: leading
// white space, one optional sign, an optional "0x" or "0X" before a digit. The value is
// checked against 255 while the digits accumulate, so no digit string can wrap around.
ByteScan ScanHexByte(const char* text, size_t limit, uint8_t* value);

// Decimal text of a 64-bit value and its terminator into at most 21 bytes; the whole
// signed range renders exactly, the most negative value included.
void FormatInt64Decimal(char* out, int64_t value);
void FormatUInt64Decimal(char* out, uint64_t value);

// The digits of a value in a radix of 2 to 36 (lower-case letters above 9) and a
// terminator, into at most 33 bytes; returns the number of digits.
uint32_t FormatRadix(char* out, uint32_t value, uint32_t radix);

// A sign and digits as a base-8, 10 or 16 string-to-long conversion reads them (leading
// white space, one sign, "0x" before a base-16 digit), the magnitude saturating past every
// 32-bit limit; then clamped to the signed 32-bit limits, or to the unsigned one with a
// magnitude within 32 bits negated modulo 2^32 after a "-".
struct Magnitude {
    uint64_t value = 0;
    bool negative = false;
};
Magnitude ReadMagnitude(const char* text, uint32_t base);
int32_t ClampInt32(const Magnitude& m);
uint32_t ClampUInt32(const Magnitude& m);

// After white space and one sign ("+" only for the unsigned one; a "-" is then no digit and
// gives 0), decimal digits until the first non-digit, wrapping silently in 64 bits.
int64_t DecimalToInt64(const char* text);
uint64_t DecimalToUInt64(const char* text);

// A decimal number after white space: a sign, digits with an optional "." and digits, an
// optional exponent; reading stops at the first character that does not fit, and no digits
// give 0. Nothing else is read ("0x10" gives 0, "inf" gives 0), the decimal point is "."
// in every locale, and the value is correctly rounded.
double ScanDoubleText(const char* text);

}  // namespace mire::text

#endif
