// UTF-8 <-> UTF-16 of 1 MiB texts against ICU's converters, both writing into a buffer that
// is large enough, from zero-terminated input.
#include <string>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include "bench_ratio.h"
#include "mire_runtime.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

std::string AsciiText() {
    std::string text;
    while (text.size() < kTextBytes) text += "The quick brown fox jumps over the lazy dog. 0123456789\n";
    text.resize(kTextBytes);
    return text;
}

// 2-, 3- and 4-byte characters with some ASCII between them.
std::string MixedText() {
    std::string text;
    const char* piece = "a\xC3\xA9 \xD0\xB6\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80 z\xF0\x90\x8D\x88";
    while (text.size() + 32 < kTextBytes) text += piece;
    return text;
}

const std::string& Text(int which) {
    static const std::string ascii = AsciiText();
    static const std::string mixed = MixedText();
    return which == 0 ? ascii : mixed;
}

std::u16string Wide(int which) {
    const std::string& narrow = Text(which);
    uint32_t size = 0;
    MireUtf8ToUtf16(nullptr, &size, narrow.c_str());
    std::u16string wide(size / 2, u'\0');
    MireUtf8ToUtf16(wide.data(), &size, narrow.c_str());
    wide.pop_back();
    return wide;
}

void Utf8ToUtf16Ours(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    std::u16string out(text.size() + 1, u'\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size() * 2);
        benchmark::DoNotOptimize(MireUtf8ToUtf16(out.data(), &size, text.c_str()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void Utf8ToUtf16Icu(benchmark::State& state) {
    const std::string& text = Text(static_cast<int>(state.range(0)));
    std::u16string out(text.size() + 1, u'\0');
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        benchmark::DoNotOptimize(u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()),
                                               &length, text.c_str(), -1, &error));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void Utf16ToUtf8Ours(benchmark::State& state) {
    const std::u16string wide = Wide(static_cast<int>(state.range(0)));
    std::string out(wide.size() * 3 + 1, '\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size());
        benchmark::DoNotOptimize(MireUtf16ToUtf8(out.data(), &size, wide.c_str()));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * wide.size() * 2);
}

void Utf16ToUtf8Icu(benchmark::State& state) {
    const std::u16string wide = Wide(static_cast<int>(state.range(0)));
    std::string out(wide.size() * 3 + 1, '\0');
    for (auto _ : state) {
        int32_t length = 0;
        UErrorCode error = U_ZERO_ERROR;
        benchmark::DoNotOptimize(u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length,
                                             wide.c_str(), -1, &error));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * wide.size() * 2);
}

// Argument 0 is the ASCII text, 1 the mixed one.
BENCHMARK(Utf8ToUtf16Ours)->Arg(0)->Arg(1);
BENCHMARK(Utf8ToUtf16Icu)->Arg(0)->Arg(1);
BENCHMARK(Utf16ToUtf8Ours)->Arg(0)->Arg(1);
BENCHMARK(Utf16ToUtf8Icu)->Arg(0)->Arg(1);

MIRE_BENCH_RATIO("Utf8ToUtf16Ours/0", "Utf8ToUtf16Icu/0");
MIRE_BENCH_RATIO("Utf8ToUtf16Ours/1", "Utf8ToUtf16Icu/1");
MIRE_BENCH_RATIO("Utf16ToUtf8Ours/0", "Utf16ToUtf8Icu/0");
MIRE_BENCH_RATIO("Utf16ToUtf8Ours/1", "Utf16ToUtf8Icu/1");

}  // namespace
