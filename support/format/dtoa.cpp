// DoubleToDecimal: correctly rounded binary-to-decimal conversion of doubles.
//
// The value is split into an integer significand and a power of two, the decimal exponent k
// is estimated, and the digits come from one of three paths, cheapest first:
//  - whole numbers below 10^15: exact arithmetic on 64-bit integers;
//  - modes 2 to 5 with at most 18 digits: the significand times the 128 leading bits of
//    10^s, a 192-bit product that falls short of the exact one by less than one unit of its
//    lowest word; when that unit could change the rounding the exact path takes over;
//  - otherwise the exact path: the ratio value / 10^k as two big numbers; a fixed count of
//    digits comes up to eight per quotient but for the last, which decides the rounding; the
//    shortest modes take one digit per quotient with Steele and White's stopping rule.
//
// No path depends on the processor's rounding mode or on flush-to-zero: the digits come from
// integer arithmetic only, and the one floating-point estimate (of k) allows for a full unit
// of error in every operation.
//
// Sections: constants and state; the value taken apart; digit strings and the result
// block; the small-integer path; the table path; the exact path; the entry.
#include "dtoa.h"

#include <bit>
#include <string.h>

#include "big_number.h"
#include "decimal_powers.h"
#include "dtoa_testing.h"
#include "format_directive.h"

using mire::format::BigHolder;
using mire::format::BigNumber;

namespace {

static_assert(std::endian::native == std::endian::little,
              "the double is read as two 32-bit words, the low-order word first");

// Exact as doubles.
constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int32_t kLargestExactTen = 22;
// The powers of ten that 64 bits hold.
constexpr uint64_t kWholeTens[] = {1ull,
                                   10ull,
                                   100ull,
                                   1000ull,
                                   10000ull,
                                   100000ull,
                                   1000000ull,
                                   10000000ull,
                                   100000000ull,
                                   1000000000ull,
                                   10000000000ull,
                                   100000000000ull,
                                   1000000000000ull,
                                   10000000000000ull,
                                   100000000000000ull,
                                   1000000000000000ull,
                                   10000000000000000ull,
                                   100000000000000000ull,
                                   1000000000000000000ull,
                                   10000000000000000000ull};

// The table path's digits fit in 63 bits with one to spare for the carry of the rounding.
constexpr int32_t kTableMaxDigits = 18;
constexpr int32_t kSmallIntegerMaxExponent = 14;
constexpr int32_t kShortestDigits = 18;
// The exact path's digits of a fixed count come this many at a time, as a quotient below
// kChunkScale (which keeps the quotient estimated from the top words at most one short).
constexpr int32_t kChunkDigits = 8;
constexpr uint32_t kChunkScale = 100000000;
constexpr int32_t kSpecialPosition = 9999;

// Added to the estimate of log10 so that no rounding of its evaluation can make it fall
// short: the published formula is at most about 1e-13 below log10 in exact arithmetic, and
// its four operations on values below 330 add less than 1e-12 in any rounding direction.
// The estimate stays at most one too high, which every path corrects.
constexpr double kEstimateMargin = 1e-10;

// The block of the last result and its size class (the digits overwrite its header).
char* lastResult = nullptr;
int32_t lastResultClass = 0;

enum class Style {
    kShortest,        // mode 0
    kShortestStrict,  // mode 1: a decimal halfway to a neighbour never counts
    kSignificant,     // modes 2, 4, 6, 8
    kFixed,           // modes 3, 5, 7, 9
};

struct Request {
    Style style;
    int32_t limit;  // digits to produce (for kFixed, from the estimated k)
    bool tryTable;
};

double FromWords(uint32_t low, uint32_t high) {
    const uint32_t words[2] = {low, high};
    double value;
    memcpy(&value, words, sizeof value);
    return value;
}

int32_t BitLength32(uint32_t x) {
    return static_cast<int32_t>(std::bit_width(x));
}

// ---- The value taken apart ----

struct Parts {
    uint32_t low, high;   // the significand, trailing zero bits removed
    int32_t exponent;     // value = significand * 2^exponent
    int32_t ulpExponent;  // the gap to the next double above is 2^ulpExponent
    int32_t bits;         // significant bits of the significand
    bool subnormal;
    bool evenSignificand;  // the stored significand is even
    bool narrowBelow;      // the gap to the next double below is half the gap above
    double normalized;     // the significand scaled into [1, 2)
};

// From the two words of a finite, non-zero magnitude; bit operations only.
Parts TakeApart(uint32_t low, uint32_t high) {
    Parts parts{};
    const uint32_t biased = high >> 20;
    uint32_t significandHigh = high & 0xFFFFF;
    uint32_t significandLow = low;
    parts.subnormal = biased == 0;
    parts.evenSignificand = (low & 1) == 0;
    parts.narrowBelow = significandHigh == 0 && significandLow == 0 && biased > 1;
    if (!parts.subnormal) significandHigh |= 0x100000;
    parts.ulpExponent = parts.subnormal ? -1074 : static_cast<int32_t>(biased) - 1075;

    int32_t zeros = 0;
    if (significandLow == 0) {
        significandLow = significandHigh;
        significandHigh = 0;
        zeros = 32;
    }
    const int32_t trailing = std::countr_zero(significandLow);
    if (trailing != 0) {
        significandLow = (significandLow >> trailing) | (significandHigh << (32 - trailing));
        significandHigh >>= trailing;
    }
    zeros += trailing;
    parts.low = significandLow;
    parts.high = significandHigh;
    parts.exponent = parts.ulpExponent + zeros;
    parts.bits =
        significandHigh != 0 ? 32 + BitLength32(significandHigh) : BitLength32(significandLow);

    // Shift the significand up to 53 bits and give it the exponent of 1.
    const int32_t up = 53 - parts.bits;
    uint32_t normalHigh = significandHigh;
    uint32_t normalLow = significandLow;
    if (up >= 32) {
        normalHigh = normalLow << (up - 32);
        normalLow = 0;
    } else if (up > 0) {
        normalHigh = (normalHigh << up) | (normalLow >> (32 - up));
        normalLow <<= up;
    }
    parts.normalized = FromWords(normalLow, (normalHigh & 0xFFFFF) | 0x3FF00000);
    return parts;
}

// floor(log10 value) or one more, from the tangent of log10 at 1.5.
int32_t EstimateExponent(const Parts& parts) {
    const int32_t binaryExponent = parts.exponent + parts.bits - 1;
    const double estimate = (parts.normalized - 1.5) * 0.289529654602168 + 0.1760912590558 +
                            binaryExponent * 0.301029995663981 + kEstimateMargin;
    int32_t k = static_cast<int32_t>(estimate);
    if (estimate < 0 && estimate != k) --k;
    return k;
}

// ---- Digit strings and the result block ----

struct Digits {
    char* text;
    int32_t length;
    int32_t k;  // decimal exponent of the first digit
};

// Adds one unit in the last place, dropping the nines that carry (and so every trailing
// zero). A carry out of the first digit leaves "1" and raises k.
void RoundUp(Digits& out) {
    while (out.length > 0 && out.text[out.length - 1] == '9')
        --out.length;
    if (out.length == 0) {
        out.text[0] = '1';
        out.length = 1;
        ++out.k;
        return;
    }
    ++out.text[out.length - 1];
}

void StripZeros(Digits& out) {
    while (out.length > 1 && out.text[out.length - 1] == '0')
        --out.length;
}

// The `count` digits of the non-zero whole number n, without its trailing zeros, as the text.
void WholeDigits(uint64_t n, int32_t count, Digits& out) {
    while (n % 10 == 0) {
        n /= 10;
        --count;
    }
    char* p = out.text + count;
    while (n >= 100) {
        const uint32_t pair = static_cast<uint32_t>(n % 100);
        n /= 100;
        p -= 2;
        memcpy(p, mire::format::kDigitPairs.text + 2 * pair, 2);
    }
    if (n >= 10) {
        p -= 2;
        memcpy(p, mire::format::kDigitPairs.text + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    out.length = count;
}

// The value rounds to one unit of the position above its first digit.
void OneDigit(Digits& out) {
    out.text[0] = '1';
    out.length = 1;
    ++out.k;
}

// Nothing left after rounding: "0" with position 1.
void NoDigits(Digits& out) {
    out.text[0] = '0';
    out.length = 1;
    out.k = 0;
}

// The smallest class whose block holds more bytes than n.
int32_t ResultClass(int32_t n) {
    int32_t sizeClass = 0;
    while (mire::format::NominalBlockBytes(sizeClass) <= static_cast<uint32_t>(n))
        ++sizeClass;
    return sizeClass;
}

// Returns a result block to the pool, first restoring the header fields the digits wrote
// over.
void ReturnResultBlock(char* text, int32_t sizeClass) {
    auto* block = reinterpret_cast<BigNumber*>(text);
    block->sizeClass = sizeClass;
    block->capacity = int32_t{1} << sizeClass;
    mire::format::ReleaseBlock(block);
}

void ReleaseLastResult() {
    if (lastResult == nullptr) return;
    ReturnResultBlock(lastResult, lastResultClass);
    lastResult = nullptr;
}

char* ConstantResult(const char* text, size_t length, char** end) {
    char* result = const_cast<char*>(text);
    if (end != nullptr) *end = result + length;
    return result;
}

// ---- The small-integer path ----

// A whole number below 10^15 (so out.k is exact and at most 14), held exactly by a 64-bit
// integer: its digits, or those above the limit rounded by the rest, ties to even.
void SmallIntegerDigits(double value, const Request& request, Digits& out) {
    const int32_t limit = request.style == Style::kSignificant || request.style == Style::kFixed
                              ? request.limit
                              : kShortestDigits;
    if (limit == 0) {
        if (value > 5 * kTens[out.k]) {
            OneDigit(out);
        } else {
            NoDigits(out);
        }
        return;
    }
    uint64_t n = static_cast<uint64_t>(value);
    int32_t count = out.k + 1;
    if (limit < count) {
        const uint64_t unit = static_cast<uint64_t>(kTens[count - limit]);
        const uint64_t rest = n % unit;
        n /= unit;
        if (2 * rest > unit || (2 * rest == unit && (n & 1) != 0)) ++n;
        if (n == static_cast<uint64_t>(kTens[limit])) {
            OneDigit(out);
            return;
        }
        count = limit;
    }
    WholeDigits(n, count, out);
}

// ---- The table path ----

// The value times 10^s as a whole number, rounded down (`whole`) and to nearest with ties to
// even (`whole` plus `up`), from the 192-bit product of the significand and the 128 leading
// bits of 10^s (RoundProduct). False when the product's error could decide either, or when
// the whole number would not fit in 63 bits.
bool ScaledWhole(uint64_t significand, int32_t exponent, int32_t s, uint64_t* whole, bool* up) {
    using namespace mire::format;
    if (s < kDecimalPowerMin || s > kDecimalPowerMax) return false;
    const int32_t zeros = std::countl_zero(significand);
    const Wide192 product = MultiplyWide(significand << zeros, DecimalPower(s));
    // value * 10^s = product * 2^-shift; the units lie `below` bits into the top word.
    const int32_t shift = zeros - exponent - DecimalPowerExponent(s);
    const int32_t below = shift - 128;
    if (below < 1 || below > 63) return false;
    const ProductRounding rounding =
        RoundProduct(product, below, s >= 0 && s <= kDecimalPowerExactMax, true);
    if (rounding == ProductRounding::kUndecided) return false;
    *up = rounding == ProductRounding::kUp;
    *whole = product.high >> below;
    return true;
}

// Up to kTableMaxDigits digits of a count (modes 2 and 4) or up to a place (modes 3 and 5)
// by the table of powers of ten. Gives up (false) where ScaledWhole does, or when the estimate
// of k was one too high and the digits would no longer fit; out is then untouched but for its
// text.
bool TableDigits(const Parts& parts, const Request& request, bool checkExponent, Digits& out) {
    const uint64_t significand = (static_cast<uint64_t>(parts.high) << 32) | parts.low;
    int32_t k = out.k;
    uint64_t n;
    bool up;
    // value * 10^s has limit digits left of the point for the right k: for a count, s makes
    // that count; for a place, s is the number of places (limit = places + k + 1).
    const int32_t s = request.limit - 1 - k;
    if (!ScaledWhole(significand, parts.exponent, s, &n, &up)) return false;
    if (request.style == Style::kFixed) {
        n += up ? 1 : 0;
        if (n == 0) {
            NoDigits(out);
            return true;
        }
        int32_t count = 1;
        while (count < 19 && n >= kWholeTens[count])
            ++count;
        out.k = count - 1 - s;
        WholeDigits(n, count, out);
        return true;
    }
    const int32_t limit = request.limit;
    if (n < kWholeTens[limit - 1]) {
        // The estimate was one too high (or the product falls just short of 10^(limit-1),
        // which the next power decides as well).
        if (!checkExponent) return false;
        --k;
        if (!ScaledWhole(significand, parts.exponent, s + 1, &n, &up) || n < kWholeTens[limit - 1])
            return false;
    }
    if (n >= kWholeTens[limit]) return false;
    n += up ? 1 : 0;
    out.k = k;
    if (n == kWholeTens[limit]) {
        // Every digit carried: one unit of the position above the first.
        OneDigit(out);
        return true;
    }
    WholeDigits(n, limit, out);
    return true;
}

// ---- The exact path ----

// value / 10^k = B / S, and for the shortest modes the half-gaps to the neighbouring doubles
// as low / S (below) and high / S (above). Returns false when the heap failed.
bool ExactDigits(const Parts& parts, const Request& request, bool checkExponent, Digits& out) {
    using namespace mire::format;
    int32_t k = out.k;
    int32_t limit = request.limit;
    const bool shortest =
        request.style == Style::kShortest || request.style == Style::kShortestStrict;
    const int32_t fivesB = k < 0 ? -k : 0;
    const int32_t fivesS = k > 0 ? k : 0;

    // Powers of two of B, S and the lower half-gap, each at least 0.
    int32_t twosS;
    int32_t twosLow = 0;
    if (shortest) {
        const int32_t below = parts.narrowBelow ? 2 : 1;
        twosS = k - parts.ulpExponent + below;
        if (twosS < 0) twosS = 0;
        twosLow = parts.ulpExponent - below + twosS - k;
    } else {
        twosS = k - parts.exponent;
        if (twosS < 0) twosS = 0;
    }
    int32_t twosB = parts.exponent + twosS - k;
    int32_t common = twosB < twosS ? twosB : twosS;
    if (shortest && twosLow < common) common = twosLow;
    twosB -= common;
    twosS -= common;
    twosLow -= common;

    BigHolder S;
    if (!SetValue(S, 1, 0) || !MultiplyPowerOfFive(S, fivesS)) return false;
    // Give the top word of S its highest bit at bit 27, as QuotientDigit needs.
    const int32_t shift = (28 - ((BitLength(S.get()) + twosS) & 31)) & 31;
    twosS += shift;
    twosB += shift;
    twosLow += shift;
    if (!ShiftLeft(S, twosS)) return false;

    BigHolder B;
    BigHolder low;
    BigHolder high;
    if (!SetValue(B, parts.low, parts.high)) return false;
    if (fivesB > 0 && !shortest) {
        // The power of five itself is not needed: the significand takes it directly.
        if (!MultiplyPowerOfFive(B, fivesB)) return false;
    } else if (fivesB > 0) {
        BigHolder five;
        BigHolder product;
        if (!SetValue(five, 1, 0) || !MultiplyPowerOfFive(five, fivesB) ||
            !Multiply(product, five.get(), B.get())) {
            return false;
        }
        B.Swap(product);
        if (shortest) low.Swap(five);
    } else if (shortest && !SetValue(low, 1, 0)) {
        return false;
    }
    if (!ShiftLeft(B, twosB)) return false;
    const bool separateHigh = shortest && parts.narrowBelow;
    if (shortest) {
        if (!ShiftLeft(low, twosLow)) return false;
        if (separateHigh && (!Copy(high, low.get()) || !ShiftLeft(high, 1))) return false;
    }

    if (checkExponent && Compare(B.get(), S.get()) < 0) {
        // The estimate was one too high.
        --k;
        if (!MultiplyAdd(B, 10, 0)) return false;
        if (shortest && !MultiplyAdd(low, 10, 0)) return false;
        if (separateHigh && !MultiplyAdd(high, 10, 0)) return false;
        if (request.style == Style::kFixed) --limit;
    }
    Digits digits{out.text, 0, k};

    if (request.style == Style::kFixed && limit <= 0) {
        // Rounding to a unit of the position above the first digit: 1 when the value lies
        // above half of it, else nothing (a tie goes to the even 0).
        if (limit == 0) {
            if (!MultiplyAdd(S, 5, 0)) return false;
            if (Compare(B.get(), S.get()) > 0) {
                OneDigit(digits);
                out = digits;
                return true;
            }
        }
        NoDigits(digits);
        out = digits;
        return true;
    }

    if (shortest) {
        // Stop at the first digit where the digits so far, or the same with the last one
        // raised, lie within half a gap of the value; take the nearer when both do.
        const bool inclusive = request.style == Style::kShortest && parts.evenSignificand;
        // The tests are made on ten times the remainder against ten times S and the gaps, so
        // that the quotient and the multiplication by ten share one pass.
        BigHolder tenS;
        if (!Copy(tenS, S.get()) || !MultiplyAdd(tenS, 10, 0)) return false;
        BigHolder sum;
        for (;;) {
            bool scaled = false;
            uint32_t digit = QuotientDigitTimesTen(B.get(), S.get(), &scaled);
            if (!scaled && !MultiplyAdd(B, 10, 0)) return false;
            if (!MultiplyAdd(low, 10, 0)) return false;
            if (separateHigh && !MultiplyAdd(high, 10, 0)) return false;
            const BigNumber* upper = separateHigh ? high.get() : low.get();
            const int below = Compare(B.get(), low.get());
            int above = -1;
            if (!SumSurelyBelow(B.get(), upper, tenS.get())) {
                if (!Add(sum, B.get(), upper)) return false;
                above = Compare(sum.get(), tenS.get());
            }
            const bool downOk = below < 0 || (inclusive && below == 0);
            const bool upOk = above > 0 || (inclusive && above == 0);
            if (downOk || upOk) {
                if (downOk && upOk) {
                    if (!ShiftLeft(B, 1)) return false;
                    const int half = Compare(B.get(), tenS.get());
                    if (half > 0 || (half == 0 && (digit & 1) != 0)) ++digit;
                } else if (upOk) {
                    ++digit;
                }
                if (digit == 10) {
                    digits.text[digits.length++] = '9';
                    RoundUp(digits);
                } else {
                    digits.text[digits.length++] = static_cast<char>('0' + digit);
                }
                break;
            }
            digits.text[digits.length++] = static_cast<char>('0' + digit);
        }
        StripZeros(digits);
        out = digits;
        return true;
    }

    // All digits but the last come in chunks of up to eight, each the quotient of 10^size
    // times the remainder (the first chunk, of the odd size, from 10^(size - 1) times B); the
    // last digit and the rounding take the one-digit step.
    const int32_t lead = limit - 1;
    int32_t first = 1;
    if (lead >= 3) {
        static constexpr uint32_t kScales[kChunkDigits] = {1,     10,     100,     1000,
                                                           10000, 100000, 1000000, 10000000};
        int32_t size = lead % kChunkDigits != 0 ? lead % kChunkDigits : kChunkDigits;
        if (size > 1 && !MultiplyAdd(B, kScales[size - 1], 0)) return false;
        for (int32_t left = lead; left > 0 && !IsZero(B.get()); size = kChunkDigits) {
            left -= size;
            // Each chunk leaves its remainder scaled for the next step.
            const uint32_t scale = left > 0 ? kChunkScale : 10;
            bool scaled = false;
            uint32_t q = QuotientChunk(B.get(), S.get(), scale, &scaled);
            char* place = digits.text + digits.length + size;
            for (int32_t j = 0; j < size; ++j) {
                *--place = static_cast<char>('0' + q % 10);
                q /= 10;
            }
            digits.length += size;
            if (!scaled && !MultiplyAdd(B, scale, 0)) return false;
        }
        if (IsZero(B.get())) {
            StripZeros(digits);
            out = digits;
            return true;
        }
        first = digits.length + 1;
    }
    uint32_t digit = 0;
    for (int32_t i = first;; ++i) {
        // Ten times the remainder is wanted for every digit but the last.
        bool scaled = false;
        digit = i < limit ? QuotientDigitTimesTen(B.get(), S.get(), &scaled)
                          : QuotientDigit(B.get(), S.get());
        digits.text[digits.length++] = static_cast<char>('0' + digit);
        if (IsZero(B.get())) {
            StripZeros(digits);
            out = digits;
            return true;
        }
        if (i == limit) break;
        if (!scaled && !MultiplyAdd(B, 10, 0)) return false;
    }
    // Round by the remainder: above half a unit up, exactly half to the even digit.
    const int half = CompareDoubled(B.get(), S.get());
    if (half > 0 || (half == 0 && (digit & 1) != 0)) {
        RoundUp(digits);
    } else {
        StripZeros(digits);
    }
    out = digits;
    return true;
}

}  // namespace

// ---- The entry ----

char* DoubleToDecimal(double value, int32_t mode, int32_t digits, int32_t* decimalPosition,
                      int32_t* negative, char** end) {
    ReleaseLastResult();

    uint32_t words[2];
    memcpy(words, &value, sizeof words);
    const uint32_t low = words[0];
    uint32_t high = words[1];
    *negative = static_cast<int32_t>(high >> 31);
    high &= 0x7FFFFFFF;

    if ((high & 0x7FF00000) == 0x7FF00000) {
        *decimalPosition = kSpecialPosition;
        if ((high & 0xFFFFF) == 0 && low == 0) return ConstantResult("Infinity", 8, end);
        return ConstantResult("NaN", 3, end);
    }
    if (high == 0 && low == 0) {
        *decimalPosition = 1;
        return ConstantResult("0", 1, end);
    }

    if (mode < 0 || mode > 9) mode = 0;
    // Modes 4 and 5 give exactly the digits of 2 and 3: they never stop early at a shorter
    // string that would merely read back to the same double. Modes 6 to 9 are 2 to 5 without
    // the table path.
    Request request;
    request.tryTable = mode >= 2 && mode <= 5;
    if (mode == 0) {
        request.style = Style::kShortest;
    } else if (mode == 1) {
        request.style = Style::kShortestStrict;
    } else if (mode % 2 == 0) {
        request.style = Style::kSignificant;
    } else {
        request.style = Style::kFixed;
    }

    const Parts parts = TakeApart(low, high);
    const double magnitude = FromWords(low, high);
    int32_t k = EstimateExponent(parts);
    bool checkExponent = true;
    if (k >= 0 && k <= kLargestExactTen) {
        if (magnitude < kTens[k]) --k;
        checkExponent = false;
    }

    // The most digits this request may produce, which sizes the result block.
    int32_t n;
    switch (request.style) {
        case Style::kShortest:
        case Style::kShortestStrict:
            request.limit = kShortestDigits;
            n = kShortestDigits;
            break;
        case Style::kSignificant:
            request.limit =
                digits < 1 ? 1 : (digits > kDecimalDigitsMax ? kDecimalDigitsMax : digits);
            n = request.limit;
            break;
        case Style::kFixed:
        default: {
            // Clamped first so the sum cannot overflow; any clamped request still covers
            // every digit a double has.
            const int32_t places = digits < -kDecimalDigitsMax  ? -kDecimalDigitsMax
                                   : digits > kDecimalDigitsMax ? kDecimalDigitsMax
                                                                : digits;
            const int32_t wanted = places + k + 1;
            request.limit = wanted > kDecimalDigitsMax ? kDecimalDigitsMax : wanted;
            n = request.limit < 1 ? 1 : request.limit;
            break;
        }
    }
    const int32_t resultClass = ResultClass(n);
    BigNumber* block = mire::format::AllocateBlock(resultClass);
    if (block == nullptr) {
        *decimalPosition = 0;
        if (end != nullptr) *end = nullptr;
        return nullptr;
    }

    Digits out{reinterpret_cast<char*>(block), 0, k};
    bool done = true;
    if (request.style == Style::kFixed && request.limit < 0) {
        NoDigits(out);
    } else if (parts.exponent >= 0 && k <= kSmallIntegerMaxExponent) {
        SmallIntegerDigits(magnitude, request, out);
    } else {
        done = request.tryTable && request.limit <= kTableMaxDigits &&
               TableDigits(parts, request, checkExponent, out);
        if (!done) {
            out.length = 0;
            out.k = k;
            done = ExactDigits(parts, request, checkExponent, out);
        }
    }
    if (!done) {
        ReturnResultBlock(out.text, resultClass);
        *decimalPosition = 0;
        if (end != nullptr) *end = nullptr;
        return nullptr;
    }

    out.text[out.length] = '\0';
    *decimalPosition = out.k + 1;
    if (end != nullptr) *end = out.text + out.length;
    lastResult = out.text;
    lastResultClass = resultClass;
    return out.text;
}

namespace mire::dtoa_testing {

void ReleaseConversionState() {
    ReleaseLastResult();
    mire::format::ReleasePoolAndCache();
}

}  // namespace mire::dtoa_testing
