// Compares the reading of decimal text as a double (MireTextToValue with MIRE_TYPE_DOUBLE)
// against glibc's strtod, correctly rounded, on random texts of every form the reader
// accepts. Linux only (the oracle is glibc's).
//
//   text_double_check [--count N] [--seed S]   N random texts; prints the texts and the
//                                              differences per form, exits 1 on any
//
// Forms: integers (also beyond 64 bits, and "-0"), fractions, exponents of every size, leading
// white space and signs, leading and trailing zeros, up to 40 and now and then 900
// significant digits, a trailing character the reader stops at, the shortest and the 17-digit
// texts of random doubles, and texts at and next to the exact midpoint of two neighbouring
// doubles, where only correct rounding gives the right double. The value must have the bits
// strtod gives, except that an integer text reads through the integer path, where "-0" is 0.
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>

#include "mire_text.h"

namespace {

enum Form {
    kInteger,
    kFraction,
    kExponent,
    kLong,
    kShortest,
    kSeventeen,
    kMidpoint,
    kForms,
};
const char* const kFormNames[kForms] = {"integer",  "fraction",  "exponent", "long digits",
                                        "shortest", "17 digits", "midpoint"};

uint64_t ToBits(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

struct Maker {
    std::mt19937_64 rng;

    uint64_t Below(uint64_t n) { return rng() % n; }

    std::string Digits(size_t count, bool leadingZeros) {
        std::string text;
        for (size_t i = 0; i < count; ++i) {
            const bool zero = leadingZeros ? Below(4) == 0 : (i == 0 ? false : Below(8) == 0);
            text += static_cast<char>(
                zero ? '0' : '0' + (i == 0 && !leadingZeros ? 1 + Below(9) : Below(10)));
        }
        return text;
    }

    std::string Prefix() {
        static const char kSpaces[] = " \t\n\v\f\r";
        std::string text;
        if (Below(8) == 0) {
            for (uint64_t i = 1 + Below(3); i > 0; --i)
                text += kSpaces[Below(6)];
        }
        const uint64_t sign = Below(4);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        return text;
    }

    std::string Suffix() {
        static const char* const kTails[] = {"x", " ", "e", "e+", "E-", ".", "-", "ee1", "z9"};
        return Below(8) == 0 ? kTails[Below(9)] : "";
    }

    std::string Exponent(int range) {
        std::string text = Below(2) ? "e" : "E";
        const uint64_t sign = Below(3);
        if (sign == 1) text += '-';
        if (sign == 2) text += '+';
        const int value = static_cast<int>(Below(static_cast<uint64_t>(range) + 1));
        if (Below(6) == 0) text += '0';
        return text + std::to_string(value);
    }

    double RandomDouble() {
        double value;
        do {
            value = FromBits(rng());
        } while (!isfinite(value));
        return value;
    }

    // The exact decimal of the midpoint of a random positive double and the next one up,
    // now and then moved by one unit of its last digit.
    std::string Midpoint() {
        double low;
        do {
            low = fabs(RandomDouble());
        } while (low == 0 || !isfinite(nextafter(low, INFINITY)) || low < 0x1p-1000);
        const long double mid =
            (static_cast<long double>(low) + static_cast<long double>(nextafter(low, INFINITY))) /
            2;
        char text[1200];
        snprintf(text, sizeof text, "%.800Le", mid);
        std::string s = text;
        const size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        const std::string exponent = s.substr(e);
        while (mantissa.size() > 3 && mantissa.back() == '0')
            mantissa.pop_back();
        const uint64_t nudge = Below(3);
        if (nudge != 0) {
            // Raise or lower the last digit (a lowered 0 borrows: append 9s instead).
            char& last = mantissa.back();
            if (nudge == 1 && last != '9') ++last;
            if (nudge == 1 && last == '9') mantissa += '1';
            if (nudge == 2 && last != '0') --last;
        }
        return mantissa + exponent;
    }

    std::string Make(Form form) {
        switch (form) {
            case kInteger:
                return Prefix() + Digits(1 + Below(Below(4) == 0 ? 30 : 19), Below(6) == 0) +
                       Suffix();
            case kFraction:
                return Prefix() + Digits(Below(12), Below(4) == 0) + "." +
                       Digits(1 + Below(20), Below(3) == 0) + Suffix();
            case kExponent:
                return Prefix() + Digits(1 + Below(18), Below(6) == 0) +
                       (Below(2) ? "." + Digits(Below(18), false) : "") + Exponent(360) + Suffix();
            case kLong:
                return Prefix() + Digits(20 + Below(Below(50) == 0 ? 900 : 20), Below(4) == 0) +
                       (Below(2) ? "." + Digits(Below(30), false) : "") +
                       (Below(2) ? Exponent(340) : "") + Suffix();
            case kShortest: {
                char text[64];
                const auto result = std::to_chars(text, text + sizeof text, fabs(RandomDouble()));
                return Prefix() + std::string(text, result.ptr);
            }
            case kSeventeen: {
                char text[64];
                snprintf(text, sizeof text, Below(2) ? "%.17g" : "%.16e", fabs(RandomDouble()));
                return Prefix() + text;
            }
            case kMidpoint:
            default:
                return Prefix() + Midpoint();
        }
    }
};

// True when the text is an optional sign and decimal digits only: the integer path reads it.
bool IsIntegerText(const std::string& text) {
    size_t at = text[0] == '+' || text[0] == '-' ? 1 : 0;
    if (at == text.size()) return false;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t count = 1000000;
    uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--count") == 0) count = strtoull(argv[i + 1], nullptr, 10);
        if (strcmp(argv[i], "--seed") == 0) seed = strtoull(argv[i + 1], nullptr, 10);
    }
    Maker maker{std::mt19937_64(seed)};
    uint64_t texts[kForms] = {};
    uint64_t differences[kForms] = {};
    for (uint64_t i = 0; i < count; ++i) {
        const Form form = static_cast<Form>(i % kForms);
        const std::string text = maker.Make(form);
        double ours = 0;
        uint32_t size = sizeof ours;
        const MireStatus status = MireTextToValue(text.c_str(), &ours, &size, MIRE_TYPE_DOUBLE);
        const double peer = strtod(text.c_str(), nullptr);
        ++texts[form];
        const bool same = status == MIRE_OK && size == sizeof ours &&
                          (ToBits(ours) == ToBits(peer) || (IsIntegerText(text) && ours == peer));
        if (!same) {
            if (differences[form] < 20)
                printf("DIFFERENCE %s: \"%s\": ours %.17g (status %d), strtod %.17g\n",
                       kFormNames[form], text.c_str(), ours, status, peer);
            ++differences[form];
        }
    }
    uint64_t total = 0;
    uint64_t bad = 0;
    for (int form = 0; form < kForms; ++form) {
        printf("%s: %" PRIu64 " texts, %" PRIu64 " differences\n", kFormNames[form], texts[form],
               differences[form]);
        total += texts[form];
        bad += differences[form];
    }
    printf("total: %" PRIu64 " texts, %" PRIu64 " differences (seed %" PRIu64 ")\n", total, bad,
           seed);
    return bad == 0 ? 0 : 1;
}
