// The 128 leading bits of the powers of ten from 10^-343 to 10^343, and the wide products
// that scale a 64-bit number by them. With these, a decimal conversion in either direction
// gets the value times a power of ten as a 192-bit product whose error is below one unit of
// its lowest 64 bits, so it can tell when that product decides a rounding and when only exact
// arithmetic can. Internal to the support layer: the decimal conversion of doubles uses them,
// and so does the reading of decimal text as a double.
#ifndef MIRE_FORMAT_DECIMAL_POWERS_H
#define MIRE_FORMAT_DECIMAL_POWERS_H

#include <stdint.h>

namespace mire::format {

struct Wide128 {
    uint64_t high;
    uint64_t low;
};

struct Wide192 {
    uint64_t high;
    uint64_t middle;
    uint64_t low;
};

inline constexpr int32_t kDecimalPowerMin = -343;
inline constexpr int32_t kDecimalPowerMax = 343;
// 10^q for q from 0 to this is held exactly by its 128 leading bits (5^55 < 2^128).
inline constexpr int32_t kDecimalPowerExactMax = 55;

// 10^q = M * 2^E + r with 2^127 <= M < 2^128 and 0 <= r < 2^E, for q in
// [kDecimalPowerMin, kDecimalPowerMax]: M is kDecimalPowers[q - kDecimalPowerMin] and E is
// DecimalPowerExponent(q).
extern const Wide128 kDecimalPowers[kDecimalPowerMax - kDecimalPowerMin + 1];

// floor(log2 10^q), exact for |q| <= 1233; the table's q lie well within.
constexpr int32_t FloorLog2OfTen(int32_t q) {
    return (q * 217706) >> 16;
}

inline const Wide128& DecimalPower(int32_t q) {
    return kDecimalPowers[q - kDecimalPowerMin];
}

constexpr int32_t DecimalPowerExponent(int32_t q) {
    return FloorLog2OfTen(q) - 127;
}

#if defined(__SIZEOF_INT128__)
inline Wide128 Multiply64(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return {static_cast<uint64_t>(product >> 64), static_cast<uint64_t>(product)};
}
#else
// Targets without a 128-bit integer (i686): four products of 32-bit halves.
inline Wide128 Multiply64(uint64_t a, uint64_t b) {
    const uint64_t aLow = static_cast<uint32_t>(a), aHigh = a >> 32;
    const uint64_t bLow = static_cast<uint32_t>(b), bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highHigh = aHigh * bHigh;
    const uint64_t cross =
        (lowLow >> 32) + static_cast<uint32_t>(highLow) + static_cast<uint32_t>(lowHigh);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (cross >> 32),
            (cross << 32) | static_cast<uint32_t>(lowLow)};
}
#endif

// a * m exactly, for a 64-bit a and a 128-bit m.
inline Wide192 MultiplyWide(uint64_t a, const Wide128& m) {
    const Wide128 low = Multiply64(a, m.low);
    const Wide128 high = Multiply64(a, m.high);
    const uint64_t middle = high.low + low.high;
    return {high.high + (middle < low.high ? 1 : 0), middle, low.low};
}

// How the exact value x * 10^q rounds to a whole number of units of 2^below in the top word
// of `product`, the 192-bit product of x and the 128 leading bits of 10^q (below from 1 to 63;
// the units are product.high >> below). The exact value lies at or above the product by less
// than one unit of its lowest word, and equals it when 10^q is held exactly (`exact`), where
// a tie goes to the even unit. kUndecided when that error could decide it, or when
// `floorToo` and it could carry into the units, which the caller then cannot take as the
// value rounded down.
enum class ProductRounding { kDown, kUp, kUndecided };

inline ProductRounding RoundProduct(const Wide192& product, int32_t below, bool exact,
                                    bool floorToo) {
    const uint64_t units = product.high >> below;
    const uint64_t fraction = product.high & ((uint64_t{1} << below) - 1);
    const uint64_t half = uint64_t{1} << (below - 1);
    if (exact) {
        const bool rest = product.middle != 0 || product.low != 0;
        return fraction > half || (fraction == half && (rest || (units & 1) != 0))
                   ? ProductRounding::kUp
                   : ProductRounding::kDown;
    }
    if (fraction >= half) {
        // At or above the product, so past the half; a carry into the units rounds to the
        // same unit.
        if (floorToo && fraction == (half << 1) - 1 && product.middle == UINT64_MAX)
            return ProductRounding::kUndecided;
        return ProductRounding::kUp;
    }
    // At least one unit of the lowest word below the half, the error included.
    if (fraction < half - 1 || product.middle != UINT64_MAX) return ProductRounding::kDown;
    return ProductRounding::kUndecided;
}

}  // namespace mire::format

#endif
