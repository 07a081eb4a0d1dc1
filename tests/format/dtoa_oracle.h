// The oracle check of dtoa_check.cpp for one conversion, for other drivers (the fuzzer).
#ifndef MIRE_TESTS_DTOA_ORACLE_H
#define MIRE_TESTS_DTOA_ORACLE_H

#include <stdint.h>

// Converts `value` in `mode` with `digits` and compares the result with the oracles (glibc's
// printf, std::to_chars, the read-back of mode 1); false on a mismatch, which is printed.
bool CheckConversion(double value, int32_t mode, int32_t digits);

#endif
