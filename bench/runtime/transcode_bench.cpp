// UTF-8 <-> UTF-16 against ICU's converters on linux and the system's own on Windows
// (MultiByteToWideChar and WideCharToMultiByte: what a C or C++ program would call instead)
// and against our own scalar path (a plain loop, one character at a time), on five kinds of
// 1 MiB text and on short texts, all zero-terminated, every side writing into a buffer that
// is large enough. The size queries (no output) are set against the conversion of the same
// text. ASCII text of 1 MiB and 64 MiB is also set against memcpy of the output's bytes, the
// memory's own speed. Every text is built before the first benchmark runs, so no side pays
// for building it.
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_runtime.h"
#include "transcode_paths.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unicode/ustring.h>
#endif

namespace {

// The peer's conversions of a zero-terminated text into an ample buffer, its name in the
// benchmarks' names and its calls in words (to UTF-16, to UTF-8).
#if defined(_WIN32)
#define MIRE_PEER "system"
constexpr const char* kPeerWords[] = {"the system's MultiByteToWideChar",
                                      "the system's WideCharToMultiByte"};
int32_t PeerToUtf16(std::u16string& out, const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), -1,
                               reinterpret_cast<wchar_t*>(out.data()),
                               static_cast<int>(out.size()));
}
int32_t PeerToUtf8(std::string& out, const std::u16string& text) {
    return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS,
                               reinterpret_cast<const wchar_t*>(text.c_str()), -1, out.data(),
                               static_cast<int>(out.size()), nullptr, nullptr);
}
#else
#define MIRE_PEER "icu"
constexpr const char* kPeerWords[] = {"ICU's u_strFromUTF8", "ICU's u_strToUTF8"};
int32_t PeerToUtf16(std::u16string& out, const std::string& text) {
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.c_str(), -1, &error);
    return length;
}
int32_t PeerToUtf8(std::string& out, const std::u16string& text) {
    int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &length, text.c_str(), -1, &error);
    return length;
}
#endif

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

// ASCII text of 1 MiB (the first text) or 64 MiB.
const std::string& AsciiText(int mebibytes) {
    static const std::string large =
        Repeat("The quick brown fox jumps over the lazy dog. 0123456789\n", kTextBytes * 64);
    return mebibytes == 64 ? large : Text(0);
}

// The kinds of short text, and their names in the benchmarks' names.
enum Short { kLatin, kAscii };
constexpr const char* kShortNames[] = {"latin", "ascii"};
constexpr int kShortBytes[] = {8, 16, 32, 64};

// Short texts of 8 to 64 bytes cut at a character boundary: Latin text (kind 2) or ASCII
// (kind 0).
const std::string& ShortText(Short kind, int bytes) {
    static std::vector<std::string> texts(2 * 65);
    std::string& text = texts[kind * 65 + bytes];
    if (text.empty()) {
        text = Text(kind == kAscii ? 0 : 2).substr(0, bytes);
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

const std::u16string& WideAsciiText(int mebibytes) {
    static const std::u16string large = Wide(AsciiText(64));
    return mebibytes == 64 ? large : WideText(0);
}

const std::u16string& WideShortText(Short kind, int bytes) {
    static std::vector<std::u16string> texts(2 * 65);
    std::u16string& text = texts[kind * 65 + bytes];
    if (text.empty()) text = Wide(ShortText(kind, bytes));
    return text;
}

enum Side { kOurs, kPeer, kScalar, kMemcpy };

// memcpy of the bytes the conversion writes, from a block of the same size.
void CopyOutput(benchmark::State& state, size_t bytes, size_t processed) {
    const std::string source(bytes, 'x');
    std::string out(bytes, '\0');
    for (auto _ : state) {
        memcpy(out.data(), source.data(), bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * processed));
}

template <Side side>
void ToUtf16(benchmark::State& state, const std::string& text) {
    if constexpr (side == kMemcpy) return CopyOutput(state, (text.size() + 1) * 2, text.size());
    std::u16string out(text.size() + 1, u'\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size() * 2);
        if constexpr (side == kOurs) {
            benchmark::DoNotOptimize(MireUtf8ToUtf16(out.data(), &size, text.c_str()));
        } else if constexpr (side == kScalar) {
            benchmark::DoNotOptimize(
                transcode::Utf8ToUtf16On(transcode::kScalarPath, out.data(), &size, text.c_str()));
        } else {
            benchmark::DoNotOptimize(PeerToUtf16(out, text));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

template <Side side>
void ToUtf8(benchmark::State& state, const std::u16string& text) {
    if constexpr (side == kMemcpy) return CopyOutput(state, text.size() + 1, text.size() * 2);
    std::string out(text.size() * 3 + 1, '\0');
    for (auto _ : state) {
        uint32_t size = static_cast<uint32_t>(out.size());
        if constexpr (side == kOurs) {
            benchmark::DoNotOptimize(MireUtf16ToUtf8(out.data(), &size, text.c_str()));
        } else if constexpr (side == kScalar) {
            benchmark::DoNotOptimize(
                transcode::Utf16ToUtf8On(transcode::kScalarPath, out.data(), &size, text.c_str()));
        } else {
            benchmark::DoNotOptimize(PeerToUtf8(out, text));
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
void AsciiToUtf16(benchmark::State& state) {
    ToUtf16<side>(state, AsciiText(static_cast<int>(state.range(0))));
}
template <Side side>
void AsciiToUtf8(benchmark::State& state) {
    ToUtf8<side>(state, WideAsciiText(static_cast<int>(state.range(0))));
}
template <Side side>
void ShortToUtf16(benchmark::State& state, Short kind) {
    ToUtf16<side>(state, ShortText(kind, static_cast<int>(state.range(0))));
}
template <Side side>
void ShortToUtf8(benchmark::State& state, Short kind) {
    ToUtf8<side>(state, WideShortText(kind, static_cast<int>(state.range(0))));
}

// Builds every text before the first benchmark runs.
[[maybe_unused]] const bool kTextsReady = [] {
    for (int i = 0; i < 5; ++i)
        WideText(i);
    for (Short kind : {kLatin, kAscii})
        for (int bytes : kShortBytes)
            WideShortText(kind, bytes);
    WideAsciiText(64);
    return true;
}();

// The long texts by name (Text's order), each 1 MiB: "Utf8ToUtf16/ours/cjk_1MiB".
constexpr const char* kTextNames[] = {"ascii", "mixed", "latin", "cjk", "cyrillic"};

std::string LongName(const std::string& sideName, int which) {
    return sideName + "/" + kTextNames[which] + "_1MiB";
}

// The short texts by kind, their length an argument: "ShortUtf8ToUtf16/ours/ascii/bytes:8".
std::string ShortName(const std::string& sideName, Short kind) {
    return sideName + "/" + kShortNames[kind];
}

// Registered per text, in the order the texts are numbered, then ASCII against memcpy (its
// size an argument: "AsciiUtf8ToUtf16/ours/MiB:64"), then the short texts.
[[maybe_unused]] const bool kRegistered = [] {
    const auto addLong = [](const std::string& d, auto ours, auto peer, auto scalar, auto size) {
        for (int which = 0; which < 5; ++which) {
            benchmark::RegisterBenchmark(LongName(d + "/ours", which).c_str(), ours, which);
            benchmark::RegisterBenchmark(LongName(d + "/" MIRE_PEER, which).c_str(), peer, which);
            benchmark::RegisterBenchmark(LongName(d + "/scalar", which).c_str(), scalar, which);
            benchmark::RegisterBenchmark(LongName(d + "/size", which).c_str(), size, which);
        }
    };
    addLong("Utf8ToUtf16", LongToUtf16<kOurs>, LongToUtf16<kPeer>, LongToUtf16<kScalar>, SizeUtf16);
    addLong("Utf16ToUtf8", LongToUtf8<kOurs>, LongToUtf8<kPeer>, LongToUtf8<kScalar>, SizeUtf8);

    const auto addAscii = [](const std::string& name, void (*run)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name.c_str(), run)->ArgName("MiB")->Arg(1)->Arg(64);
    };
    addAscii("AsciiUtf8ToUtf16/ours", AsciiToUtf16<kOurs>);
    addAscii("AsciiUtf8ToUtf16/memcpy", AsciiToUtf16<kMemcpy>);
    addAscii("AsciiUtf16ToUtf8/ours", AsciiToUtf8<kOurs>);
    addAscii("AsciiUtf16ToUtf8/memcpy", AsciiToUtf8<kMemcpy>);

    const auto addShort = [](const std::string& d, auto ours, auto scalar, auto peer) {
        for (Short kind : {kLatin, kAscii}) {
            for (const auto& [sideName, run] :
                 {std::pair{"/ours", ours}, std::pair{"/scalar", scalar},
                  std::pair{"/" MIRE_PEER, peer}}) {
                auto* benchmark =
                    benchmark::RegisterBenchmark(ShortName(d + sideName, kind).c_str(), run, kind);
                benchmark->ArgName("bytes");
                for (int bytes : kShortBytes)
                    benchmark->Arg(bytes);
            }
        }
    };
    addShort("ShortUtf8ToUtf16", ShortToUtf16<kOurs>, ShortToUtf16<kScalar>, ShortToUtf16<kPeer>);
    addShort("ShortUtf16ToUtf8", ShortToUtf8<kOurs>, ShortToUtf8<kScalar>, ShortToUtf8<kPeer>);
    return true;
}();

// Ours against the peer and the scalar loop, and each size query against the conversion of the
// same text, then ASCII against memcpy, then the short texts.
[[maybe_unused]] const bool kRatios = [] {
    static std::vector<std::string> names;
    names.reserve(200);
    auto add = [](const std::string& ours, const std::string& peer, const char* words) {
        names.push_back(ours);
        names.push_back(peer);
        benchratio::AddRatio(names[names.size() - 2].c_str(), names.back().c_str(), words);
    };
    constexpr const char* kScalarWords = "our scalar path, a character at a time";
    constexpr const char* kConversionWords = "the conversion of the same text";
    constexpr const char* kMemcpyWords = "memcpy of the output's bytes";
    const char* const directions[] = {"Utf8ToUtf16/", "Utf16ToUtf8/"};
    for (int to8 = 0; to8 < 2; ++to8) {
        const std::string d = directions[to8];
        for (int text = 0; text < 5; ++text) {
            add(LongName(d + "ours", text), LongName(d + MIRE_PEER, text), kPeerWords[to8]);
            add(LongName(d + "ours", text), LongName(d + "scalar", text), kScalarWords);
            add(LongName(d + "size", text), LongName(d + "ours", text), kConversionWords);
        }
    }
    for (const char* direction : {"AsciiUtf8ToUtf16/", "AsciiUtf16ToUtf8/"}) {
        for (int mebibytes : {1, 64}) {
            const std::string d = direction, n = "/MiB:" + std::to_string(mebibytes);
            add(d + "ours" + n, d + "memcpy" + n, kMemcpyWords);
        }
    }
    for (int to8 = 0; to8 < 2; ++to8) {
        const std::string d = std::string("Short") + directions[to8];
        for (Short kind : {kLatin, kAscii}) {
            for (int bytes : kShortBytes) {
                const std::string n = "/bytes:" + std::to_string(bytes);
                add(ShortName(d + "ours", kind) + n, ShortName(d + "scalar", kind) + n,
                    kScalarWords);
                add(ShortName(d + "ours", kind) + n, ShortName(d + MIRE_PEER, kind) + n,
                    kPeerWords[to8]);
            }
        }
    }
    return true;
}();

}  // namespace
