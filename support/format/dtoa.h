// Correctly rounded conversion of doubles to decimal digits, after David M. Gay's
// binary-to-decimal algorithm (exact big-number arithmetic, with a 128-bit scaling by a table
// of powers of ten tried first where its error bound decides every rounding). Internal to the support layer: the format engine calls it
// under its lock.
#ifndef MIRE_FORMAT_DTOA_H
#define MIRE_FORMAT_DTOA_H

#include <stdint.h>

// The most digits one result may need room for: the largest block (class 15) holds
// 131,092 bytes, the digits and their terminator.
constexpr int32_t kDecimalDigitsMax = 131091;

// Converts `value` to a string of decimal digits d1 d2 d3 ... with value = 0.d1d2d3... x
// 10^*decimalPosition.
//
// mode (any value outside 0 to 9 counts as 0):
//   0  the shortest digits that read back to the same double (a decimal exactly halfway
//      to a neighbour counts when reading would round it to this value);
//   1  the same, but a decimal halfway to a neighbour never counts (1e23 gives
//      9999999999999999 with position 23, where mode 0 gives 1 with position 24);
//   2  max(1, digits) significant digits, correctly rounded, ties to even;
//   3  the digits up to `digits` places after the decimal point (digits may be negative),
//      correctly rounded, ties to even;
//   4, 5  the results of 2 and 3;
//   6 to 9  the results of 2 to 5, computed without the table of powers of ten.
// digits: as the mode says; modes 0 and 1 ignore it.
// *negative: 1 when the sign bit of value is set (-0.0 and negative NaNs included), else 0.
// *end (when end is given): the terminating NUL of the result.
//
// The result has no trailing zeros and is never empty: a value that rounds to nothing in
// modes 3 and 5 gives "0" with position 1. Infinity gives "Infinity" and NaN "NaN", both with
// position 9999; zero gives "0" with position 1. Those three are constant texts; every other
// result lies in a block that has room for n + 1 bytes, where n is 18 in modes 0 and 1,
// max(1, digits) in modes 2 and 4, and max(1, digits + k + 1) in modes 3 and 5 with k the
// estimated decimal exponent (never below floor(log10 |value|), at most one above), so the
// caller may extend the digits with zeros in place within that room. n is capped at
// kDecimalDigitsMax: a larger request still gets every digit of its exact result (no double
// has more than 767 significant digits), but no more room than the largest block.
//
// The result belongs to the conversion and stays valid until the next call, which frees it.
// The digits never depend on the processor's rounding mode or its flush-to-zero and
// denormals-are-zero settings.
//
// Null (with *decimalPosition 0 and *end null) when the heap could not supply a block;
// nothing is held then. After warm-up a conversion takes nothing from the heap.
//
// Not thread-safe: the block pool, the cache of powers of five and the last result are
// process-wide, so calls must not overlap.
char* DoubleToDecimal(double value, int32_t mode, int32_t digits, int32_t* decimalPosition,
                      int32_t* negative, char** end);

#endif
