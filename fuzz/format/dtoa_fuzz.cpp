// Any double in any mode with any digit count through the decimal conversion, compared with
// the oracles of the long verification run (glibc's printf, std::to_chars, read-back).
// Input: 8 bytes of the double's bits, 1 byte of mode, 2 bytes of digit count.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dtoa_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    double value;
    memcpy(&value, data, sizeof value);
    // Modes -1 to 10: outside 0 to 9 counts as 0.
    const int32_t mode = static_cast<int32_t>(data[8] % 12) - 1;
    // Digit counts from -400 to 1199: beyond the widest exact expansion on both sides.
    const int32_t digits = static_cast<int32_t>((data[9] | data[10] << 8) % 1600) - 400;
    if (!CheckConversion(value, mode, digits)) __builtin_trap();
    return 0;
}
