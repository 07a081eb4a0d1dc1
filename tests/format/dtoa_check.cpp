// Compares DoubleToDecimal in every mode against independent oracles on random doubles:
// glibc's printf (correctly rounded) for modes 2 to 9, std::to_chars for the shortest digits
// of mode 0, and for mode 1 a read-back check. Linux only (the oracle is glibc's).
//
//   dtoa_check [--count N] [--seed S]     N random values, each converted in all ten modes
//                                         (and now and then in modes -1 and 10); prints the
//                                         conversions and mismatches per mode, exits 1 on any
//                                         mismatch
//   dtoa_check --emit-cases N [--seed S]  prints a table of N cases for dtoa_cases.inc
//
// The values cover every bit pattern: random words, subnormals, integers, short decimals,
// dyadic fractions (whose decimal expansions end in 5, giving exact ties), powers of two and
// the neighbours of powers of ten. Digit counts are chosen now and then to land exactly on
// a tie.
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "dtoa.h"
#include "dtoa_oracle.h"

namespace {

struct Decimal {
    std::string digits;
    int32_t position = 0;
    bool operator==(const Decimal& other) const {
        return digits == other.digits && position == other.position;
    }
};

double FromBits(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t ToBits(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Digits without leading or trailing zeros and their position; "0" at position 1 when none
// is left. `integerDigits` of the digits lie before the decimal point.
Decimal Normalize(const std::string& allDigits, int32_t integerDigits) {
    size_t first = allDigits.find_first_not_of('0');
    if (first == std::string::npos) return {"0", 1};
    size_t last = allDigits.find_last_not_of('0');
    return {allDigits.substr(first, last - first + 1), integerDigits - static_cast<int32_t>(first)};
}

// "d.ddde+x" (printf or to_chars) as digits and position.
Decimal FromExponential(const char* text) {
    std::string digits;
    const char* p = text;
    for (; *p != 'e' && *p != '\0'; ++p) {
        if (*p >= '0' && *p <= '9') digits += *p;
    }
    const int32_t exponent = *p == 'e' ? atoi(p + 1) : 0;
    return Normalize(digits, exponent + 1);
}

std::vector<char> buffer(1 << 16);

// Mode 2: max(1, digits) significant digits.
Decimal OracleSignificant(double value, int32_t digits) {
    const int32_t n = digits < 1 ? 1 : digits;
    snprintf(buffer.data(), buffer.size(), "%.*e", n - 1, value);
    return FromExponential(buffer.data());
}

// The exact decimal expansion (no double has more than 767 significant digits).
Decimal Exact(double value) {
    snprintf(buffer.data(), buffer.size(), "%.800e", value);
    return FromExponential(buffer.data());
}

// Mode 3: up to `digits` places after the point; printf for digits >= 0, else the exact
// expansion rounded here to the nearest, ties to even.
Decimal OracleFixed(double value, int32_t digits) {
    if (digits >= 0) {
        snprintf(buffer.data(), buffer.size(), "%.*f", digits, value);
        std::string all;
        int32_t integerDigits = -1;
        for (const char* p = buffer.data(); *p != '\0'; ++p) {
            if (*p == '.') {
                integerDigits = static_cast<int32_t>(all.size());
            } else if (*p >= '0' && *p <= '9') {
                all += *p;
            }
        }
        if (integerDigits < 0) integerDigits = static_cast<int32_t>(all.size());
        return Normalize(all, integerDigits);
    }
    const Decimal exact = Exact(value);
    // Digits to keep: those at positions down to 10^-digits.
    const int32_t keep = exact.position + digits;
    if (keep < 0) return {"0", 1};
    std::string kept = exact.digits.substr(0, static_cast<size_t>(keep));
    const std::string rest = exact.digits.substr(kept.size());
    int cmp = 0;  // rest against one half
    if (!rest.empty()) {
        if (rest[0] > '5') {
            cmp = 1;
        } else if (rest[0] < '5') {
            cmp = -1;
        } else {
            cmp = rest.find_first_not_of('0', 1) == std::string::npos ? 0 : 1;
        }
    } else {
        cmp = -1;
    }
    const bool lastOdd = !kept.empty() && ((kept.back() - '0') & 1) != 0;
    int32_t position = exact.position;
    if (cmp > 0 || (cmp == 0 && lastOdd)) {
        int32_t i = static_cast<int32_t>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9')
            kept[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            kept.insert(kept.begin(), '1');
            ++position;
        } else {
            ++kept[static_cast<size_t>(i)];
        }
    }
    return Normalize(kept, position);
}

Decimal OracleShortest(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *result.ptr = '\0';
    return FromExponential(text);
}

double ReadBack(const Decimal& d) {
    std::string text = "0." + d.digits + "e" + std::to_string(d.position);
    return strtod(text.c_str(), nullptr);
}

struct Converted {
    Decimal decimal;
    int32_t negative = 0;
    bool wellFormed = false;
};

Converted Convert(double value, int32_t mode, int32_t digits) {
    Converted c;
    int32_t position = -12345;
    int32_t negative = -1;
    char* end = nullptr;
    const char* text = DoubleToDecimal(value, mode, digits, &position, &negative, &end);
    if (text == nullptr) return c;
    c.decimal.digits = text;
    c.decimal.position = position;
    c.negative = negative;
    const size_t length = c.decimal.digits.size();
    if (!isfinite(value)) {
        c.wellFormed = end == text + length;
        return c;
    }
    c.wellFormed = end == text + length && length > 0 &&
                   (length == 1 || c.decimal.digits.back() != '0') &&
                   c.decimal.digits.find_first_not_of("0123456789") == std::string::npos &&
                   (c.decimal.digits[0] != '0' || (length == 1 && position == 1));
    return c;
}

// ---- Values ----

std::mt19937_64 rng;

uint64_t Random(uint64_t bound) {
    return bound == 0 ? 0 : rng() % bound;
}

struct Sample {
    double value;
    int32_t tieDigitsAfterPoint;  // digits after the point that make mode 3 land on a tie, or -1
};

Sample NextValue() {
    const uint64_t kind = Random(100);
    const uint64_t sign = rng() & (uint64_t{1} << 63);
    if (kind < 30) {
        return {FromBits(rng()), -1};  // every pattern, specials included
    }
    if (kind < 40) {
        return {FromBits(sign | (rng() & ((uint64_t{1} << 52) - 1))), -1};  // subnormal
    }
    if (kind < 52) {
        const int bits = 1 + static_cast<int>(Random(64));
        const uint64_t m = rng() >> (64 - bits);
        return {static_cast<double>(m) * (sign ? -1.0 : 1.0), -1};  // integer
    }
    if (kind < 70) {
        // A short decimal, read correctly rounded.
        const int n = 1 + static_cast<int>(Random(17));
        std::string text = sign ? "-" : "";
        for (int i = 0; i < n; ++i) {
            text += static_cast<char>('0' + Random(10));
            if (i == 0) text += '.';
        }
        text += "e" + std::to_string(static_cast<int>(Random(650)) - 330);
        return {strtod(text.c_str(), nullptr), -1};
    }
    if (kind < 88) {
        // m / 2^j: exactly j digits after the point, the last one 5.
        const int bits = 1 + static_cast<int>(Random(53));
        const uint64_t m = (rng() >> (64 - bits)) | 1;
        const int j = 1 + static_cast<int>(Random(70));
        return {ldexp(static_cast<double>(m), -j) * (sign ? -1.0 : 1.0), j - 1};
    }
    if (kind < 94) {
        const int e = static_cast<int>(Random(2098)) - 1074;
        return {ldexp(1.0, e), -1};
    }
    // A neighbour of a power of ten.
    const int e = static_cast<int>(Random(630)) - 323;
    const double p = strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    const uint64_t step = Random(3);
    double v = p;
    for (uint64_t i = 0; i < step; ++i)
        v = nextafter(v, Random(2) ? INFINITY : 0.0);
    return {v, -1};
}

int32_t SignificantDigitsFor(const Sample& s) {
    const uint64_t r = Random(100);
    if (r < 10) return static_cast<int32_t>(Random(800));
    if (r < 40 && s.tieDigitsAfterPoint >= 0 && isfinite(s.value) && s.value != 0) {
        // The digit count at which the last kept digit is followed by exactly one 5.
        const Decimal exact = Exact(s.value);
        return static_cast<int32_t>(exact.digits.size()) - 1;
    }
    return static_cast<int32_t>(Random(22)) - 1;
}

int32_t FixedDigitsFor(const Sample& s) {
    const uint64_t r = Random(100);
    if (r < 10) return static_cast<int32_t>(Random(1100));
    if (r < 40 && s.tieDigitsAfterPoint >= 0) return s.tieDigitsAfterPoint;
    if (r < 55) return -static_cast<int32_t>(Random(330));
    return static_cast<int32_t>(Random(50)) - 25;
}

// ---- Checking ----

struct Tally {
    uint64_t conversions = 0;
    uint64_t mismatches = 0;
};
Tally tallies[12];  // modes 0 to 9, then -1 and 10 together
int reported = 0;

void Report(double value, int32_t mode, int32_t digits, const Converted& got, const Decimal& want,
            const char* what) {
    if (reported++ >= 20) return;
    printf("MISMATCH %s: bits 0x%016" PRIx64
           " (%.17g) mode %d digits %d: got \"%s\" %d, want "
           "\"%s\" %d\n",
           what, ToBits(value), value, mode, digits, got.decimal.digits.c_str(),
           got.decimal.position, want.digits.c_str(), want.position);
}

void Check(double value, int32_t mode, int32_t digits, const Decimal& shortest) {
    Tally& tally = tallies[mode >= 0 && mode <= 9 ? mode : 10];
    ++tally.conversions;
    const Converted got = Convert(value, mode, digits);
    const int32_t wantNegative = signbit(value) ? 1 : 0;
    if (!got.wellFormed || got.negative != wantNegative) {
        ++tally.mismatches;
        Report(value, mode, digits, got, {}, "malformed");
        return;
    }
    if (!isfinite(value)) {
        const Decimal want{isinf(value) ? "Infinity" : "NaN", 9999};
        if (!(got.decimal == want)) {
            ++tally.mismatches;
            Report(value, mode, digits, got, want, "special");
        }
        return;
    }
    const double magnitude = fabs(value);
    int32_t base = mode >= 0 && mode <= 9 ? mode : 0;
    if (base == 1) {
        // At least as long as the shortest, at most 17 digits, and reads back.
        const bool ok = got.decimal.digits.size() >= shortest.digits.size() &&
                        got.decimal.digits.size() <= 17 && ReadBack(got.decimal) == magnitude;
        if (!ok) {
            ++tally.mismatches;
            Report(value, mode, digits, got, shortest, "mode 1 read-back");
        }
        return;
    }
    Decimal want;
    if (base == 0) {
        want = shortest;
    } else if (base % 2 == 0) {
        want = OracleSignificant(magnitude, digits);
    } else {
        want = OracleFixed(magnitude, digits);
    }
    if (!(got.decimal == want)) {
        ++tally.mismatches;
        Report(value, mode, digits, got, want, "digits");
    }
}

void CheckValue(const Sample& s) {
    const double value = s.value;
    const Decimal shortest =
        isfinite(value) && value != 0 ? OracleShortest(fabs(value)) : Decimal{"0", 1};
    for (int32_t mode = 0; mode <= 9; ++mode) {
        int32_t digits = 0;
        if (mode >= 2) digits = mode % 2 == 0 ? SignificantDigitsFor(s) : FixedDigitsFor(s);
        Check(value, mode, digits, shortest);
    }
    if (Random(20) == 0) Check(value, Random(2) ? -1 : 10, 0, shortest);
}

// One row of the case table: bits, mode, digits, expected digits, expected position.
void EmitCase(double value, int32_t mode, int32_t digits) {
    const Converted got = Convert(value, mode, digits);
    printf("{0x%016" PRIx64 "ull, %d, %d, \"%s\", %d},\n", ToBits(value), mode, digits,
           got.decimal.digits.c_str(), got.decimal.position);
}

}  // namespace

bool CheckConversion(double value, int32_t mode, int32_t digits) {
    const Decimal shortest =
        isfinite(value) && value != 0 ? OracleShortest(fabs(value)) : Decimal{"0", 1};
    const uint64_t before = tallies[mode >= 0 && mode <= 9 ? mode : 10].mismatches;
    Check(value, mode, digits, shortest);
    return tallies[mode >= 0 && mode <= 9 ? mode : 10].mismatches == before;
}

#if !defined(DTOA_CHECK_WITHOUT_MAIN)
int main(int argc, char** argv) {
    uint64_t count = 100000;
    uint64_t seed = 1;
    uint64_t emit = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const uint64_t n = strtoull(argv[i + 1], nullptr, 10);
        if (strcmp(argv[i], "--count") == 0) {
            count = n;
        } else if (strcmp(argv[i], "--seed") == 0) {
            seed = n;
        } else if (strcmp(argv[i], "--emit-cases") == 0) {
            emit = n;
        } else {
            fprintf(stderr, "unknown option %s\n", argv[i]);
            return 2;
        }
    }
    rng.seed(seed);

    if (emit != 0) {
        // The table is checked by the unit test on both platforms; only values whose oracle
        // agrees go in, with digit counts kept short so the table stays small.
        printf("// Generated by: dtoa_check --emit-cases %" PRIu64 " --seed %" PRIu64 "\n", emit,
               seed);
        uint64_t rows = 0;
        while (rows < emit) {
            Sample s = NextValue();
            const int32_t mode = static_cast<int32_t>(Random(10));
            int32_t digits = 0;
            if (mode >= 2) {
                digits = mode % 2 == 0 ? SignificantDigitsFor(s) : FixedDigitsFor(s);
                if (digits > 40) digits = static_cast<int32_t>(Random(41));
            }
            const uint64_t before = tallies[mode].mismatches;
            const Decimal shortest =
                isfinite(s.value) && s.value != 0 ? OracleShortest(fabs(s.value)) : Decimal{"0", 1};
            Check(s.value, mode, digits, shortest);
            if (tallies[mode].mismatches != before) return 1;
            EmitCase(s.value, mode, digits);
            ++rows;
        }
        return 0;
    }

    for (uint64_t i = 0; i < count; ++i)
        CheckValue(NextValue());

    uint64_t total = 0;
    uint64_t bad = 0;
    for (int mode = 0; mode < 11; ++mode) {
        const Tally& t = tallies[mode];
        total += t.conversions;
        bad += t.mismatches;
        if (mode < 10) {
            printf("mode %d: %" PRIu64 " conversions, %" PRIu64 " mismatches\n", mode,
                   t.conversions, t.mismatches);
        } else {
            printf("modes -1 and 10: %" PRIu64 " conversions, %" PRIu64 " mismatches\n",
                   t.conversions, t.mismatches);
        }
    }
    printf("total: %" PRIu64 " conversions, %" PRIu64 " mismatches (seed %" PRIu64 ")\n", total,
           bad, seed);
    return bad == 0 ? 0 : 1;
}
#endif
