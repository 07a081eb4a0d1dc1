// UTF-8 <-> UTF-16 against ICU's converters (what a C or C++ program would call instead) and
// against our own scalar path (a plain loop, one character at a time), on five kinds of
// 1 MiB text and on short texts, all zero-terminated, every side writing into a buffer that
// is large enough. The size queries (no output) are set against the conversion of the same
// text. Every text is built before the first benchmark runs, so no side pays for building it.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include "bench_ratio.h"
#include "mire_runtime.h"
#include "transcode_paths.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;

// A text made of one piece repeated to about 1 MiB, ending on a whole piece.
std::string Repeat(const char* piece, size_t bytes) {
    std::string text;
    const std::string one(piece);
    while (text.size() + one.size() <= bytes)
        text += one;
    return text;
}

// 0 ASCII, 1 mixed (2-, 3- and 4-byte characters among ASCII), 2 Latin (mostly ASCII with
// accented letters), 3 CJK (3-byte characters with some ASCII), 4 Cyrillic (2-byte letters
// between ASCII spaces and signs).
const std::string& Text(int which) {
    static const std::vector<std::string> texts = {
        Repeat("The quick brown fox jumps over the lazy dog. 0123456789\n", kTextBytes),
        Repeat("a\xC3\xA9 \xD0\xB6\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80 z\xF0\x90\x8D\x88",
               kTextBytes),
        Repeat("Voil\xC3\xA0 l'\xC3\xA9t\xC3\xA9: o\xC3\xB9 \xC3\xAAtes-vous, gar\xC3\xA7on? "
               "\xC3\x9C"
               "ber die Stra\xC3\x9F"
               "e geht ein M\xC3\xA4"
               "dchen, gr\xC3\xB6\xC3\x9F"
               "er. ",
               kTextBytes),
        Repeat(
            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x81\xAF"
            "\xE3\x80\x81\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xA8\xE4\xBB\xAE\xE5\x90\x8D\xE3\x81\xA7"
            "\xE6\x9B\xB8\xE3\x81\x8B\xE3\x82\x8C\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82 2026 ",
            kTextBytes),
        Repeat("\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xD0\xB5\xD1\x89\xD1\x91 "
               "\xD1\x8D\xD1\x82\xD0\xB8\xD1\x85 \xD0\xBC\xD1\x8F\xD0\xB3\xD0\xBA\xD0\xB8\xD1\x85 "
               "\xD0\xB1\xD1\x83\xD0\xBB\xD0\xBE\xD0\xBA, \xD0\xB4\xD0\xB0 \xD0\xB2\xD1\x8B\xD0\xBF"
               "\xD0\xB5\xD0\xB9 \xD1\x87\xD0\xB0\xD1\x8E. ",
               kTextBytes),
    };
    return texts[which];
}

// Short texts of 8 to 64 bytes: Latin text cut at a character boundary.
const std::string& ShortText(int bytes) {
    static std::vector<std::string> texts(65);
    std::string& text = texts[bytes];
    if (text.empty()) {
        text = Text(2).substr(0, bytes);
        while ((static_cast<uint8_t>(text.back()) & 0xC0) == 0x80)
            text.pop_back();
        if (static_cast<uint8_t>(text.back()) >= 0xC0) text.pop_back();
    }
    return text;
}

std::u16string Wide(const std::string& narrow) {
    uint32_t size = 0;
    MireUtf8ToUtf16(nullptr, &size, narrow.c_str());
    std::u16string wide(size / 2, u'\0');
    MireUtf8ToUtf16(wide.data(), &size, narrow.c_str());
    wide.pop_back();
    return wide;
}

const std::u16string& WideText(int which) {
    static const std::vector<std::u16string> texts = {
        Wide(Text(0)), Wide(Text(1)), Wide(Text(2)), Wide(Text(3)), Wide(Text(4)),
    };
    return texts[which];
}

const std::u16string& WideShortText(int bytes) {
    static std::vector<std::u16string> texts(65);
    if (texts[bytes].empty()) texts[bytes] = Wide(ShortText(bytes));
    return texts[bytes];
}

enum Side { kOurs, kIcu, kScalar };

template <Side side>
void ToUtf16(benchmark::State& state, const std::string& text) {
    std::u16string out(text.size() + 1, u'\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size() * 2);
        if constexpr (side == kOurs) {
            benchmark::DoNotOptimize(MireUtf8ToUtf16(out.data(), &size, text.c_str()));
        } else if constexpr (side == kScalar) {
            benchmark::DoNotOptimize(
                transcode::Utf8ToUtf16On(transcode::kScalarPath, out.data(), &size, text.c_str()));
        } else {
            int32_t length = 0;
            UErrorCode error = U_ZERO_ERROR;
            benchmark::DoNotOptimize(u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()),
                                                   &length, text.c_str(), -1, &error));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

template <Side side>
void ToUtf8(benchmark::State& state, const std::u16string& text) {
    std::string out(text.size() * 3 + 1, '\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size());
        if constexpr (side == kOurs) {
            benchmark::DoNotOptimize(MireUtf16ToUtf8(out.data(), &size, text.c_str()));
        } else if constexpr (side == kScalar) {
            benchmark::DoNotOptimize(
                transcode::Utf16ToUtf8On(transcode::kScalarPath, out.data(), &size, text.c_str()));
        } else {
            int32_t length = 0;
            UErrorCode error = U_ZERO_ERROR;
            benchmark::DoNotOptimize(u_strToUTF8(out.data(), static_cast<int32_t>(out.size()),
                                                 &length, text.c_str(), -1, &error));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

void SizeUtf16(benchmark::State& state, int which) {
    const std::string& text = Text(which);
    for (auto _ : state) {
        uint32_t size = 0;
        benchmark::DoNotOptimize(MireUtf8ToUtf16(nullptr, &size, text.c_str()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void SizeUtf8(benchmark::State& state, int which) {
    const std::u16string& text = WideText(which);
    for (auto _ : state) {
        uint32_t size = 0;
        benchmark::DoNotOptimize(MireUtf16ToUtf8(nullptr, &size, text.c_str()));
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}

template <Side side>
void LongToUtf16(benchmark::State& state, int which) {
    ToUtf16<side>(state, Text(which));
}
template <Side side>
void LongToUtf8(benchmark::State& state, int which) {
    ToUtf8<side>(state, WideText(which));
}
template <Side side>
void ShortToUtf16(benchmark::State& state) {
    ToUtf16<side>(state, ShortText(static_cast<int>(state.range(0))));
}
template <Side side>
void ShortToUtf8(benchmark::State& state) {
    ToUtf8<side>(state, WideShortText(static_cast<int>(state.range(0))));
}

// Builds every text before the first benchmark runs.
[[maybe_unused]] const bool kTextsReady = [] {
    for (int i = 0; i < 5; ++i)
        WideText(i);
    for (int bytes : {8, 16, 32, 64})
        WideShortText(bytes);
    return true;
}();

// The long texts by name (Text's order), each 1 MiB: "Utf8ToUtf16/ours/cjk_1MiB".
constexpr const char* kTextNames[] = {"ascii", "mixed", "latin", "cjk", "cyrillic"};

std::string LongName(const char* side, int which) {
    return std::string(side) + "/" + kTextNames[which] + "_1MiB";
}

// Registered per text, in the order the texts are numbered, before the short ones.
[[maybe_unused]] const bool kLongRegistered = [] {
    const auto add = [](const char* direction, auto ours, auto icu, auto scalar, auto size) {
        const std::string d = direction;
        for (int which = 0; which < 5; ++which) {
            benchmark::RegisterBenchmark(LongName((d + "/ours").c_str(), which).c_str(), ours,
                                         which);
            benchmark::RegisterBenchmark(LongName((d + "/icu").c_str(), which).c_str(), icu, which);
            benchmark::RegisterBenchmark(LongName((d + "/scalar").c_str(), which).c_str(), scalar,
                                         which);
            benchmark::RegisterBenchmark(LongName((d + "/size").c_str(), which).c_str(), size,
                                         which);
        }
    };
    add("Utf8ToUtf16", LongToUtf16<kOurs>, LongToUtf16<kIcu>, LongToUtf16<kScalar>, SizeUtf16);
    add("Utf16ToUtf8", LongToUtf8<kOurs>, LongToUtf8<kIcu>, LongToUtf8<kScalar>, SizeUtf8);
    return true;
}();

#define MIRE_SHORT ->ArgName("bytes")->Arg(8)->Arg(16)->Arg(32)->Arg(64)

BENCHMARK(ShortToUtf16<kOurs>)->Name("ShortUtf8ToUtf16/ours") MIRE_SHORT;
BENCHMARK(ShortToUtf16<kScalar>)->Name("ShortUtf8ToUtf16/scalar") MIRE_SHORT;
BENCHMARK(ShortToUtf16<kIcu>)->Name("ShortUtf8ToUtf16/icu") MIRE_SHORT;
BENCHMARK(ShortToUtf8<kOurs>)->Name("ShortUtf16ToUtf8/ours") MIRE_SHORT;
BENCHMARK(ShortToUtf8<kScalar>)->Name("ShortUtf16ToUtf8/scalar") MIRE_SHORT;
BENCHMARK(ShortToUtf8<kIcu>)->Name("ShortUtf16ToUtf8/icu") MIRE_SHORT;

// Ours against ICU and the scalar loop, and each size query against the conversion of the
// same text (texts 0 ASCII, 1 mixed, 2 Latin, 3 CJK, 4 Cyrillic), then the short texts.
[[maybe_unused]] const bool kRatios = [] {
    static std::vector<std::string> names;
    names.reserve(200);
    auto add = [](const std::string& ours, const std::string& peer, const char* words) {
        names.push_back(ours);
        names.push_back(peer);
        benchratio::AddRatio(names[names.size() - 2].c_str(), names.back().c_str(), words);
    };
    constexpr const char* kIcuWords[] = {"ICU's u_strFromUTF8", "ICU's u_strToUTF8"};
    constexpr const char* kScalar = "our scalar path, a character at a time";
    constexpr const char* kConversion = "the conversion of the same text";
    int icu = 0;
    for (const char* direction : {"Utf8ToUtf16/", "Utf16ToUtf8/"}) {
        const std::string d = direction;
        for (int text = 0; text < 5; ++text) {
            add(LongName((d + "ours").c_str(), text), LongName((d + "icu").c_str(), text),
                kIcuWords[icu]);
            add(LongName((d + "ours").c_str(), text), LongName((d + "scalar").c_str(), text),
                kScalar);
            add(LongName((d + "size").c_str(), text), LongName((d + "ours").c_str(), text),
                kConversion);
        }
        ++icu;
    }
    icu = 0;
    for (const char* direction : {"ShortUtf8ToUtf16/", "ShortUtf16ToUtf8/"}) {
        for (int bytes : {8, 16, 32, 64}) {
            const std::string d = direction, n = "/bytes:" + std::to_string(bytes);
            add(d + "ours" + n, d + "scalar" + n, kScalar);
            add(d + "ours" + n, d + "icu" + n, kIcuWords[icu]);
        }
        ++icu;
    }
    return true;
}();

}  // namespace
