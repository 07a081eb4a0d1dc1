// The format engine against glibc's snprintf (linux), over generated directives: every
// combination of the flags, a set of widths (given and "*") and precisions (given and ".*"),
// for the conversions where the two grammars agree.
//
// The engine's integers are 32-bit whatever "l" and "ll" say, while to glibc "l" is 64 bits:
// the arguments are int-sized and glibc's format has "l" and "ll" removed. Left out are the
// engine's own rules: an integer precision counting the sign and the prefix, "%#.0o" of 0,
// "%.0g", "e" without "#" (significant digits only), zero padding of text, "%.2s" of a null
// pointer, negative zero, infinities and NaNs. Each case also runs cut to about half its
// length, where the stored bytes must be glibc's prefix and the flag must be set.
#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "mire_format.h"
#include "test_support.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

constexpr const char* kFlagSets[] = {"-", "+", " ", "#", "0"};
constexpr int kFlagCount = 5;

struct Star {
    bool width = false;
    bool precision = false;
    int32_t widthValue = 0;
    int32_t precisionValue = 0;
};

struct Tally {
    long cases = 0;
    int failures = 0;
};

// Formats one case with both engines (the argument list walked twice, so it is copied) and
// compares the bytes, the results and the truncation flag, with ample room and cut.
void CompareList(Tally& tally, const char* ours, const char* theirs, va_list arguments) {
    ++tally.cases;
    char expected[1024];
    va_list copy;
    va_copy(copy, arguments);
    const int full = vsnprintf(expected, sizeof expected, theirs, copy);
    va_end(copy);
    if (full < 0 || full >= static_cast<int>(sizeof expected)) {
        ADD_FAILURE() << "glibc could not format " << theirs;
        return;
    }
    for (const uint32_t capacity :
         {static_cast<uint32_t>(sizeof expected), static_cast<uint32_t>(full / 2 + 1)}) {
        char actual[1024];
        uint32_t truncated = 77;
        va_copy(copy, arguments);
        const int32_t result = MireFormatTextList(actual, capacity, &truncated, ours, copy);
        va_end(copy);
        const int32_t kept = full < static_cast<int>(capacity) ? full : capacity - 1;
        const bool same = result == kept &&
                          memcmp(actual, expected, static_cast<size_t>(kept)) == 0 &&
                          actual[kept] == '\0' && truncated == (kept < full ? 1u : 0u);
        if (!same && ++tally.failures <= 20) {
            ADD_FAILURE() << "\"" << ours << "\" (glibc \"" << theirs << "\"), capacity "
                          << capacity << ": ours \""
                          << std::string(actual, result > 0 ? static_cast<size_t>(result) : 0)
                          << "\" flag " << truncated << ", glibc \""
                          << std::string(expected, static_cast<size_t>(kept)) << "\"";
        }
    }
}

void Compare(Tally& tally, const char* ours, const char* theirs, ...) {
    va_list arguments;
    va_start(arguments, theirs);
    CompareList(tally, ours, theirs, arguments);
    va_end(arguments);
}

// One value after the "*" arguments the directive asks for.
template <typename T>
void CompareValue(Tally& tally, const std::string& ours, const std::string& theirs,
                  const Star& star, T value) {
    if (star.width && star.precision)
        Compare(tally, ours.c_str(), theirs.c_str(), star.widthValue, star.precisionValue, value);
    else if (star.width)
        Compare(tally, ours.c_str(), theirs.c_str(), star.widthValue, value);
    else if (star.precision)
        Compare(tally, ours.c_str(), theirs.c_str(), star.precisionValue, value);
    else
        Compare(tally, ours.c_str(), theirs.c_str(), value);
}

struct Shape {
    std::string flags;
    std::string width;      // digits, "*" or empty
    std::string precision;  // ".digits", ".", ".*" or empty
    Star star;

    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
    // The precision in effect: -1 for none.
    int32_t Precision() const {
        if (precision.empty()) return -1;
        if (star.precision) return star.precisionValue < 0 ? -1 : star.precisionValue;
        return precision.size() == 1 ? 0 : std::stoi(precision.substr(1));
    }
    std::string Directive() const { return "%" + flags + width + precision; }
};

// Every flag set, each width and each precision, with the "*" values that go with them.
std::vector<Shape> Shapes() {
    const std::vector<std::pair<std::string, int32_t>> widths = {{"", 0},   {"1", 0}, {"7", 0},
                                                                 {"12", 0}, {"*", 9}, {"*", -8}};
    const std::vector<std::pair<std::string, int32_t>> precisions = {
        {"", 0}, {".", 0}, {".0", 0}, {".1", 0}, {".4", 0}, {".12", 0}, {".*", 3}, {".*", -2}};
    std::vector<Shape> shapes;
    for (int mask = 0; mask < (1 << kFlagCount); ++mask) {
        std::string flags;
        for (int i = 0; i < kFlagCount; ++i)
            if (mask & (1 << i)) flags += kFlagSets[i];
        for (const auto& [width, widthValue] : widths) {
            for (const auto& [precision, precisionValue] : precisions) {
                Shape shape{flags, width, precision, {}};
                shape.star = {width == "*", precision == ".*", widthValue, precisionValue};
                shapes.push_back(shape);
            }
        }
    }
    return shapes;
}

constexpr int32_t kIntegers[] = {0,     1,         -1,        7,      42,        -42,
                                 255,   65535,     65541,     -65536, 123456789, -987654321,
                                 32768, INT32_MIN, INT32_MAX, 0x7FFF, 0x10008,   1000000};

TEST(FormatAgainstGlibc, Integers) {
    Tally tally;
    size_t next = 0;
    for (const Shape& shape : Shapes()) {
        for (const char letter : {'d', 'i', 'u', 'o', 'x', 'X'}) {
            for (const char* modifier : {"", "h", "l", "ll"}) {
                // A rotating choice of values keeps the run short and still meets each one.
                for (int k = 0; k < 3; ++k) {
                    const int32_t value = kIntegers[next++ % std::size(kIntegers)];
                    const bool isShort = strcmp(modifier, "h") == 0;
                    const int32_t seen = isShort ? static_cast<int16_t>(value) : value;
                    const uint32_t unseen =
                        isShort ? static_cast<uint16_t>(value) : static_cast<uint32_t>(value);
                    const bool isSigned = letter == 'd' || letter == 'i';
                    const bool signShown =
                        isSigned && (seen < 0 || shape.Has('+') || shape.Has(' '));
                    const bool prefixShown =
                        (letter == 'x' || letter == 'X') && shape.Has('#') && unseen != 0;
                    const int32_t precision = shape.Precision();
                    if (precision >= 0 && (signShown || prefixShown)) continue;
                    if (letter == 'o' && shape.Has('#') && precision == 0 && unseen == 0) continue;
                    const std::string ours = shape.Directive() + modifier + letter;
                    const std::string theirs = shape.Directive() + (isShort ? "h" : "") + letter;
                    CompareValue(tally, "<" + ours + ">", "<" + theirs + ">", shape.star, value);
                }
            }
        }
    }
    EXPECT_GT(tally.cases, 10000);
    EXPECT_EQ(tally.failures, 0) << "of " << tally.cases << " cases";
}

TEST(FormatAgainstGlibc, CharactersTextAndPointers) {
    Tally tally;
    const char* const texts[] = {"", "a", "hello world", "tab\there", nullptr};
    int pointerTarget = 0;
    void* const pointers[] = {&pointerTarget, reinterpret_cast<void*>(0x1234),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(-1))};
    for (const Shape& shape : Shapes()) {
        if (shape.Has('0')) continue;
        const int32_t precision = shape.Precision();
        for (const char* text : texts) {
            if (text == nullptr && precision >= 0 && precision < 6) continue;
            CompareValue(tally, "[" + shape.Directive() + "s]", "[" + shape.Directive() + "s]",
                         shape.star, text);
        }
        if (!shape.precision.empty()) continue;
        for (const int32_t c : {0x41, 0x7A, 0x20, 0, 0x141})
            CompareValue(tally, "[" + shape.Directive() + "c]", "[" + shape.Directive() + "c]",
                         shape.star, c);
        if (shape.flags != "" && shape.flags != "-") continue;
        for (void* pointer : pointers)
            CompareValue(tally, "[" + shape.Directive() + "p]", "[" + shape.Directive() + "p]",
                         shape.star, pointer);
    }
    EXPECT_GT(tally.cases, 3000);
    EXPECT_EQ(tally.failures, 0) << "of " << tally.cases << " cases";
}

std::vector<double> FloatingValues() {
    std::vector<double> values = {0.0,     0.5,     1.5,    2.5,   0.125,      1.0,      9.9999999,
                                  1e-7,    0.001,   0.0006, 1.005, 123456.789, 1e15,     1e22,
                                  1e100,   DBL_MAX, 5e-324, -0.25, -1234.5678, 99.5,     0.1,
                                  1.0 / 3, 2.0 / 3, 1e-5,   1e-4,  123456.0,   1234567.0};
    std::mt19937_64 rng(3);
    while (values.size() < 60) {
        // Random decimals of every size within what a fixed style prints in the buffer.
        const double mantissa = std::uniform_real_distribution<double>(-10, 10)(rng);
        const int exponent = static_cast<int>(rng() % 60) - 30;
        values.push_back(mantissa * pow(10.0, exponent));
    }
    return values;
}

TEST(FormatAgainstGlibc, FloatingStyles) {
    Tally tally;
    const std::vector<double> values = FloatingValues();
    size_t next = 0;
    for (const Shape& shape : Shapes()) {
        const int32_t precision = shape.Precision();
        for (const char letter : {'f', 'g', 'G', 'e', 'E'}) {
            if ((letter == 'g' || letter == 'G') && precision == 0) continue;
            if ((letter == 'e' || letter == 'E') && !shape.Has('#')) continue;
            for (int k = 0; k < 4; ++k) {
                const double value = values[next++ % values.size()];
                const std::string directive = shape.Directive() + letter;
                CompareValue(tally, "(" + directive + ")", "(" + directive + ")", shape.star,
                             value);
            }
        }
    }
    // Values far out in fixed style, every precision from 0 to 25.
    for (const double value : values) {
        for (int32_t precision = 0; precision <= 25; ++precision)
            Compare(tally, "%.*f", "%.*f", precision, value);
    }
    EXPECT_GT(tally.cases, 10000);
    EXPECT_EQ(tally.failures, 0) << "of " << tally.cases << " cases";
}

}  // namespace
