// Helpers shared by the hex forms and the typed-value conversions: hex digits, the C
// locale's white space, and one reader of hexadecimal numbers, so that every text the layer
// reads means the same on both platforms whatever the process locale.
#ifndef MIRE_TEXT_INTERNAL_H
#define MIRE_TEXT_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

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
inline void PutHexByte(char* out, uint8_t byte) {
    out[0] = kUpperHexDigits[byte >> 4];
    out[1] = kUpperHexDigits[byte & 15];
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

}  // namespace mire::text

#endif
