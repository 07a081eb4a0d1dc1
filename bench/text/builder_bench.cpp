// Building a text from many short pieces: the layer's builders against the standard strings a
// C++ caller would use instead. Each run starts from an empty text of 16 bytes' room and
// appends 10000 pieces of 1 to 15 units with their lengths given.
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_text.h"

namespace {

constexpr int kPieces = 10000;

template <typename Char>
std::vector<std::basic_string<Char>> Pieces() {
    std::vector<std::basic_string<Char>> pieces;
    for (int i = 0; i < 64; ++i) {
        std::basic_string<Char> piece;
        for (int j = 0; j < 1 + i % 15; ++j)
            piece.push_back(static_cast<Char>('a' + (i + j) % 26));
        pieces.push_back(piece);
    }
    return pieces;
}

void OursText(benchmark::State& state) {
    const auto pieces = Pieces<char>();
    for (auto _ : state) {
        MireTextBuilder b;
        MireTextBuilderInit(&b, 16);
        for (int i = 0; i < kPieces; ++i) {
            const std::string& piece = pieces[i & 63];
            MireTextBuilderAppend(&b, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        benchmark::DoNotOptimize(b.buffer);
        MireTextBuilderFree(&b);
    }
}

void PeerText(benchmark::State& state) {
    const auto pieces = Pieces<char>();
    for (auto _ : state) {
        std::string s;
        s.reserve(15);
        for (int i = 0; i < kPieces; ++i) {
            const std::string& piece = pieces[i & 63];
            s.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(s.data());
    }
}

void OursWide(benchmark::State& state) {
    const auto pieces = Pieces<char16_t>();
    for (auto _ : state) {
        MireWideBuilder b;
        MireWideBuilderInit(&b, 16);
        for (int i = 0; i < kPieces; ++i) {
            const std::u16string& piece = pieces[i & 63];
            MireWideBuilderAppend(&b, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        benchmark::DoNotOptimize(b.buffer);
        MireWideBuilderFree(&b);
    }
}

void PeerWide(benchmark::State& state) {
    const auto pieces = Pieces<char16_t>();
    for (auto _ : state) {
        std::u16string s;
        s.reserve(7);
        for (int i = 0; i < kPieces; ++i) {
            const std::u16string& piece = pieces[i & 63];
            s.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(s.data());
    }
}

BENCHMARK(OursText)->Name("ours/text_builder_append");
BENCHMARK(PeerText)->Name("peer/std_string_append");
BENCHMARK(OursWide)->Name("ours/wide_builder_append");
BENCHMARK(PeerWide)->Name("peer/std_u16string_append");

MIRE_BENCH_RATIO("ours/text_builder_append", "peer/std_string_append");
MIRE_BENCH_RATIO("ours/wide_builder_append", "peer/std_u16string_append");

}  // namespace
