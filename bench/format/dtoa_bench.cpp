// The decimal conversion against the peers a user would pick instead: mode 0 against
// std::to_chars (shortest), mode 2 with 6 and 17 digits against snprintf "%.5e" and "%.16e"
// and against std::to_chars with the same precision, mode 3 with 3 digits against snprintf
// "%.3f". Each runs over the same 4096 inputs, either
// random finite doubles of every exponent or short decimals such as 12.5 or 0.0375.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "dtoa.h"

namespace {

constexpr size_t kInputs = 4096;

// Built on the first call and then shared. The fixed seed gives ours and the peers the same
// values, in the same order, on every run.
const std::vector<double>& RandomInputs() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        std::mt19937_64 rng(1);
        while (v.size() < kInputs) {
            // Random bits taken as a double spread the values evenly over the exponents, not over
            // the number line. The mask clears the sign bit, so no input is negative.
            const uint64_t bits = rng() & 0x7FFFFFFFFFFFFFFFull;
            double d;
            memcpy(&d, &bits, sizeof d);
            // An exponent field of all ones is an infinity or a NaN, so such draws are dropped and
            // the loop draws again until the table is full.
            if (d != 0 && isfinite(d)) v.push_back(d);
        }
        return v;
    }();
    return values;
}

const std::vector<double>& ShortInputs() {
    static const std::vector<double> values = [] {
        std::vector<double> v;
        std::mt19937_64 rng(2);
        while (v.size() < kInputs) {
            // One to five significant digits, a decimal exponent from -6 to 6.
            const int digits = 1 + static_cast<int>(rng() % 5);
            // The first digit is 1 to 9, so the value is never zero and has no leading zeros;
            // later digits may be 0.
            std::string text = std::to_string(1 + rng() % 9);
            for (int i = 1; i < digits; ++i)
                text += static_cast<char>('0' + rng() % 10);
            // The draw sets the exponent of the first digit, and subtracting digits - 1 allows for
            // the text being a whole number. With "125" and a draw of 7, 7 - 6 - 3 + 1 = -1 gives
            // "125e-1", which is 12.5.
            text += "e" + std::to_string(static_cast<int>(rng() % 13) - 6 - digits + 1);
            v.push_back(strtod(text.c_str(), nullptr));
        }
        return v;
    }();
    return values;
}

void Ours(benchmark::State& state, const std::vector<double>* inputs, int32_t mode,
          int32_t digits) {
    size_t i = 0;
    for (auto _ : state) {
        int32_t position;
        int32_t negative;
        char* end;
        char* text =
            DoubleToDecimal((*inputs)[i++ % kInputs], mode, digits, &position, &negative, &end);
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(position);
    }
}

void ToChars(benchmark::State& state, const std::vector<double>* inputs) {
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, at most 24 characters. It adds no terminator; result.ptr marks the end.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, (*inputs)[i++ % kInputs]);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::DoNotOptimize(buffer);
    }
}

// std::to_chars in scientific style with a precision (digits after the point).
void ToCharsScientific(benchmark::State& state, const std::vector<double>* inputs, int precision) {
    size_t i = 0;
    char buffer[64];
    for (auto _ : state) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, (*inputs)[i++ % kInputs],
                                    std::chars_format::scientific, precision);
        benchmark::DoNotOptimize(result.ptr);
        benchmark::DoNotOptimize(buffer);
    }
}

// The %e precision counts digits after the point, so kE5 prints 6 significant digits and kE16
// prints 17, matching mode 2 with 6 and 17.
enum class Format { kE5, kE16, kF3 };

int Print(char* buffer, size_t size, Format format, double value) {
    switch (format) {
        case Format::kE5:
            return snprintf(buffer, size, "%.5e", value);
        case Format::kE16:
            return snprintf(buffer, size, "%.16e", value);
        case Format::kF3:
        default:
            return snprintf(buffer, size, "%.3f", value);
    }
}

void Printf(benchmark::State& state, const std::vector<double>* inputs, Format format) {
    size_t i = 0;
    // "%.3f" of the largest doubles needs 309 digits, the point and 3 decimals, 313 characters in
    // all, so the buffer must be far larger than the one in ToChars.
    char buffer[512];
    for (auto _ : state) {
        const int length = Print(buffer, sizeof buffer, format, (*inputs)[i++ % kInputs]);
        benchmark::DoNotOptimize(length);
        benchmark::DoNotOptimize(buffer);
    }
}

BENCHMARK_CAPTURE(Ours, mode0_random, &RandomInputs(), 0, 0);
BENCHMARK_CAPTURE(ToChars, shortest_random, &RandomInputs());
BENCHMARK_CAPTURE(Ours, mode0_short, &ShortInputs(), 0, 0);
BENCHMARK_CAPTURE(ToChars, shortest_short, &ShortInputs());
BENCHMARK_CAPTURE(Ours, mode2_6_random, &RandomInputs(), 2, 6);
BENCHMARK_CAPTURE(Printf, e5_random, &RandomInputs(), Format::kE5);
BENCHMARK_CAPTURE(Ours, mode2_6_short, &ShortInputs(), 2, 6);
BENCHMARK_CAPTURE(Printf, e5_short, &ShortInputs(), Format::kE5);
BENCHMARK_CAPTURE(Ours, mode2_17_random, &RandomInputs(), 2, 17);
BENCHMARK_CAPTURE(Printf, e16_random, &RandomInputs(), Format::kE16);
BENCHMARK_CAPTURE(Ours, mode2_17_short, &ShortInputs(), 2, 17);
BENCHMARK_CAPTURE(Printf, e16_short, &ShortInputs(), Format::kE16);
BENCHMARK_CAPTURE(ToCharsScientific, e5_random, &RandomInputs(), 5);
BENCHMARK_CAPTURE(ToCharsScientific, e16_random, &RandomInputs(), 16);
BENCHMARK_CAPTURE(ToCharsScientific, e16_short, &ShortInputs(), 16);
BENCHMARK_CAPTURE(Ours, mode3_3_random, &RandomInputs(), 3, 3);
BENCHMARK_CAPTURE(Printf, f3_random, &RandomInputs(), Format::kF3);
BENCHMARK_CAPTURE(Ours, mode3_3_short, &ShortInputs(), 3, 3);
BENCHMARK_CAPTURE(Printf, f3_short, &ShortInputs(), Format::kF3);

MIRE_BENCH_RATIO("Ours/mode0_random", "ToChars/shortest_random", "std::to_chars, shortest");
MIRE_BENCH_RATIO("Ours/mode0_short", "ToChars/shortest_short", "std::to_chars, shortest");
MIRE_BENCH_RATIO("Ours/mode2_6_random", "Printf/e5_random", MIRE_BENCH_SNPRINTF " %.5e");
MIRE_BENCH_RATIO("Ours/mode2_6_short", "Printf/e5_short", MIRE_BENCH_SNPRINTF " %.5e");
MIRE_BENCH_RATIO("Ours/mode2_17_random", "Printf/e16_random", MIRE_BENCH_SNPRINTF " %.16e");
MIRE_BENCH_RATIO("Ours/mode2_17_short", "Printf/e16_short", MIRE_BENCH_SNPRINTF " %.16e");
MIRE_BENCH_RATIO("Ours/mode2_6_random", "ToCharsScientific/e5_random",
                 "std::to_chars, scientific, 5 places");
MIRE_BENCH_RATIO("Ours/mode2_17_random", "ToCharsScientific/e16_random",
                 "std::to_chars, scientific, 16 places");
MIRE_BENCH_RATIO("Ours/mode2_17_short", "ToCharsScientific/e16_short",
                 "std::to_chars, scientific, 16 places");
MIRE_BENCH_RATIO("Ours/mode3_3_random", "Printf/f3_random", MIRE_BENCH_SNPRINTF " %.3f");
MIRE_BENCH_RATIO("Ours/mode3_3_short", "Printf/f3_short", MIRE_BENCH_SNPRINTF " %.3f");

}  // namespace
