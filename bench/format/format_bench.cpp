// The format engine against the peers a user would pick instead: glibc's snprintf and fmt's
// format_to_n, each into a 512-byte buffer and terminated, over the same 4096 inputs per case.
// Ours runs with the formatter lock started, as a program formatting from several threads
// would; "Unlocked" is the same engine without the lock and guard calls, so the pair
// Unlocked/Ours gives the lock's share of a call. LockPair is the lock and release alone.
//
// Cases: "%d" of integers of every size; "%5d|%-5d|%05d"; "%#lx" (a 32-bit value);
// "%s" of texts of 1 to 32 bytes; "%.3f", "%e" and "%g" of short decimals (such as 12.5 or
// 0.0375) and of random doubles of every exponent; "%.17g" and "%.16e" of random doubles,
// also against std::to_chars with the same precision (the fastest exact digits a C++ program
// has, though it formats no field); "%.20f" of short decimals; a mixed line. Our "%e" shows
// only significant digits, the peers' six places: each prints what its own "%e" means.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench_ratio.h"
#include "format_internal.h"
#include "format_testing.h"
#include "mire_format.h"
#include "mire_ipc.h"

namespace {

constexpr size_t kInputs = 4096;
constexpr size_t kBufferSize = 512;

struct Inputs {
    std::vector<int32_t> integers;
    std::vector<uint32_t> words;
    std::vector<std::string> texts;
    std::vector<double> randomDoubles;
    std::vector<double> shortDoubles;
};

const Inputs& TheInputs() {
    static const Inputs inputs = [] {
        Inputs in;
        std::mt19937_64 rng(1);
        while (in.integers.size() < kInputs) {
            // Every number of digits about equally often.
            const uint32_t bits = static_cast<uint32_t>(rng());
            in.integers.push_back(static_cast<int32_t>(bits) >> (rng() % 32));
            in.words.push_back(bits >> (rng() % 32));
            std::string text;
            const size_t length = 1 + rng() % 32;
            for (size_t i = 0; i < length; ++i)
                text += static_cast<char>('a' + rng() % 26);
            in.texts.push_back(text);
            uint64_t raw;
            double value;
            do {
                raw = rng() & 0x7FFFFFFFFFFFFFFFull;
                memcpy(&value, &raw, sizeof value);
            } while (value == 0 || !std::isfinite(value));
            if (rng() & 1) value = -value;
            in.randomDoubles.push_back(value);
            const int digits = 1 + static_cast<int>(rng() % 5);
            std::string decimal = std::to_string(1 + rng() % 9);
            for (int i = 1; i < digits; ++i)
                decimal += static_cast<char>('0' + rng() % 10);
            decimal += "e" + std::to_string(static_cast<int>(rng() % 13) - 6 - digits + 1);
            in.shortDoubles.push_back(strtod(decimal.c_str(), nullptr));
        }
        return in;
    }();
    return inputs;
}

bool StartFormatter() {
    static const bool started = MireFormatStartup() == MIRE_TRUE;
    return started;
}

int32_t Unlocked(char* buffer, uint32_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = mire::format::FormatCore(buffer, capacity, nullptr, format, arguments);
    va_end(arguments);
    return result;
}

template <typename... Args>
size_t Fmt(char* buffer, fmt::format_string<Args...> format, Args&&... args) {
    const auto result =
        fmt::format_to_n(buffer, kBufferSize - 1, format, std::forward<Args>(args)...);
    *result.out = '\0';
    return result.size;
}

enum class Peer { kOurs, kUnlocked, kSnprintf, kFmt, kToChars };

// Formats the inputs in turn by one peer. Each case gets the peer as a template argument, so
// the dispatch costs nothing inside the timed loop.
template <Peer P, typename Case>
void Loop(benchmark::State& state, Case& formatOne) {
    char buffer[kBufferSize];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatOne.template operator()<P>(buffer, i++ % kInputs));
        benchmark::ClobberMemory();
    }
}

template <typename Case>
void Run(benchmark::State& state, Peer peer, Case formatOne) {
    if (!StartFormatter()) {
        state.SkipWithError("the formatter lock could not be created");
        return;
    }
    switch (peer) {
        case Peer::kOurs:
            return Loop<Peer::kOurs>(state, formatOne);
        case Peer::kUnlocked:
            return Loop<Peer::kUnlocked>(state, formatOne);
        case Peer::kSnprintf:
            return Loop<Peer::kSnprintf>(state, formatOne);
        case Peer::kFmt:
            return Loop<Peer::kFmt>(state, formatOne);
        case Peer::kToChars:
            return Loop<Peer::kToChars>(state, formatOne);
    }
}

// The engine's format for ours and snprintf, fmt's own for fmt, over one argument list.
#define MIRE_FORMAT_CASE(ours, printf, braces, ...)                                             \
    []<Peer P>(char* buffer, size_t i) -> size_t {                                              \
        [[maybe_unused]] const Inputs& in = TheInputs();                                        \
        if constexpr (P == Peer::kOurs)                                                         \
            return static_cast<size_t>(MireFormatText(buffer, kBufferSize, ours, __VA_ARGS__)); \
        else if constexpr (P == Peer::kUnlocked)                                                \
            return static_cast<size_t>(Unlocked(buffer, kBufferSize, ours, __VA_ARGS__));       \
        else if constexpr (P == Peer::kSnprintf)                                                \
            return static_cast<size_t>(snprintf(buffer, kBufferSize, printf, __VA_ARGS__));     \
        else                                                                                    \
            return Fmt(buffer, braces, __VA_ARGS__);                                            \
    }

// std::to_chars of one double with a style and a precision, terminated.
size_t ToChars(char* buffer, double value, std::chars_format style, int precision) {
    const auto result = std::to_chars(buffer, buffer + kBufferSize - 1, value, style, precision);
    *result.ptr = '\0';
    return static_cast<size_t>(result.ptr - buffer);
}

// A case of one double, also with a to_chars peer.
#define MIRE_DOUBLE_CASE(ours, braces, style, precision, value)                           \
    []<Peer P>(char* buffer, size_t i) -> size_t {                                        \
        [[maybe_unused]] const Inputs& in = TheInputs();                                  \
        if constexpr (P == Peer::kOurs)                                                   \
            return static_cast<size_t>(MireFormatText(buffer, kBufferSize, ours, value)); \
        else if constexpr (P == Peer::kUnlocked)                                          \
            return static_cast<size_t>(Unlocked(buffer, kBufferSize, ours, value));       \
        else if constexpr (P == Peer::kSnprintf)                                          \
            return static_cast<size_t>(snprintf(buffer, kBufferSize, ours, value));       \
        else if constexpr (P == Peer::kFmt)                                               \
            return Fmt(buffer, braces, value);                                            \
        else                                                                              \
            return ToChars(buffer, value, style, precision);                              \
    }

const auto kInt = MIRE_FORMAT_CASE("%d", "%d", "{}", in.integers[i]);
const auto kWidths = MIRE_FORMAT_CASE("%5d|%-5d|%05d", "%5d|%-5d|%05d", "{:5}|{:<5}|{:05}",
                                      in.integers[i], in.integers[i], in.integers[i]);
const auto kHex = MIRE_FORMAT_CASE("%#lx", "%#x", "{:#x}", in.words[i]);
const auto kText = MIRE_FORMAT_CASE("%s", "%s", "{}", in.texts[i].c_str());
const auto kFixed3Short = MIRE_FORMAT_CASE("%.3f", "%.3f", "{:.3f}", in.shortDoubles[i]);
const auto kFixed3Random = MIRE_FORMAT_CASE("%.3f", "%.3f", "{:.3f}", in.randomDoubles[i]);
const auto kExpShort = MIRE_FORMAT_CASE("%e", "%e", "{:e}", in.shortDoubles[i]);
const auto kExpRandom = MIRE_FORMAT_CASE("%e", "%e", "{:e}", in.randomDoubles[i]);
const auto kGeneralShort = MIRE_FORMAT_CASE("%g", "%g", "{:g}", in.shortDoubles[i]);
const auto kGeneralRandom = MIRE_FORMAT_CASE("%g", "%g", "{:g}", in.randomDoubles[i]);
const auto kGeneral17 =
    MIRE_DOUBLE_CASE("%.17g", "{:.17g}", std::chars_format::general, 17, in.randomDoubles[i]);
const auto kExp16 =
    MIRE_DOUBLE_CASE("%.16e", "{:.16e}", std::chars_format::scientific, 16, in.randomDoubles[i]);
const auto kFixed20 = MIRE_FORMAT_CASE("%.20f", "%.20f", "{:.20f}", in.shortDoubles[i]);
const auto kMixed =
    MIRE_FORMAT_CASE("%s: %d items, %5.1f%% done, id %#x", "%s: %d items, %5.1f%% done, id %#x",
                     "{}: {} items, {:5.1f}% done, id {:#x}", in.texts[i].c_str(), in.integers[i],
                     in.shortDoubles[i], in.words[i]);

#define MIRE_FORMAT_BENCH(name, formatCase)                                                    \
    BENCHMARK_CAPTURE(Run, Ours_##name, Peer::kOurs, formatCase);                              \
    BENCHMARK_CAPTURE(Run, Unlocked_##name, Peer::kUnlocked, formatCase);                      \
    BENCHMARK_CAPTURE(Run, Snprintf_##name, Peer::kSnprintf, formatCase);                      \
    BENCHMARK_CAPTURE(Run, Fmt_##name, Peer::kFmt, formatCase);                                \
    [[maybe_unused]] const bool ratios_##name =                                                \
        benchratio::AddRatio("Run/Ours_" #name, "Run/Snprintf_" #name, MIRE_BENCH_SNPRINTF) && \
        benchratio::AddRatio("Run/Ours_" #name, "Run/Fmt_" #name, "fmt's format_to_n") &&      \
        benchratio::AddRatio("Run/Unlocked_" #name, "Run/Ours_" #name,                         \
                             "the same engine with the formatter lock")

MIRE_FORMAT_BENCH(int, kInt);
MIRE_FORMAT_BENCH(widths, kWidths);
MIRE_FORMAT_BENCH(hex, kHex);
MIRE_FORMAT_BENCH(text, kText);
MIRE_FORMAT_BENCH(f3_short, kFixed3Short);
MIRE_FORMAT_BENCH(f3_random, kFixed3Random);
MIRE_FORMAT_BENCH(e_short, kExpShort);
MIRE_FORMAT_BENCH(e_random, kExpRandom);
MIRE_FORMAT_BENCH(g_short, kGeneralShort);
MIRE_FORMAT_BENCH(g_random, kGeneralRandom);
MIRE_FORMAT_BENCH(g17_random, kGeneral17);
MIRE_FORMAT_BENCH(e16_random, kExp16);
MIRE_FORMAT_BENCH(f20_short, kFixed20);
MIRE_FORMAT_BENCH(mixed, kMixed);

#define MIRE_TO_CHARS_BENCH(name, formatCase)                             \
    BENCHMARK_CAPTURE(Run, ToChars_##name, Peer::kToChars, formatCase);   \
    [[maybe_unused]] const bool toCharsRatio_##name =                     \
        benchratio::AddRatio("Run/Ours_" #name, "Run/ToChars_" #name,     \
                             "std::to_chars, same precision") &&          \
        benchratio::AddRatio("Run/Unlocked_" #name, "Run/ToChars_" #name, \
                             "std::to_chars, same precision")

MIRE_TO_CHARS_BENCH(g17_random, kGeneral17);
MIRE_TO_CHARS_BENCH(e16_random, kExp16);

// The formatter lock's uncontended lock and release alone.
void LockPair(benchmark::State& state) {
    if (!StartFormatter()) {
        state.SkipWithError("the formatter lock could not be created");
        return;
    }
    MireObject* lock = mire::format_testing::FormatterLock();
    for (auto _ : state) {
        MireLockMutex(lock, MIRE_WAIT_FOREVER);
        MireUnlockMutex(lock);
    }
}
BENCHMARK(LockPair);

}  // namespace
