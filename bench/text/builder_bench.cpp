// Building a text from many short pieces: the layer's builders against the standard strings a
// C++ caller would use instead. Each run starts from an empty text with 16 bytes of room,
// appends the same 10000 pieces of 1 to 40 units (words, numbers, separators, the odd longer
// phrase) with their lengths given, and releases the text.
//
// Both sides grow by doubling, so both reallocate the same few times. The heap is set up
// before any run to keep freed memory and to serve large blocks from its own arena: without
// that, the block released at the end of a run sits at the top of the heap and is handed
// back to the system and fetched again on every run, and what is measured is those system
// calls (and whichever side the heap happens to favour), not the appends.
#include <malloc.h>
#include <string.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_text.h"

namespace {

constexpr int kPieces = 10000;

[[maybe_unused]] const bool kHeapReady = [] {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    return true;
}();

// 256 pieces of a length drawn from a fixed sequence: mostly short, some up to 40 units.
template <typename Char>
const std::vector<std::basic_string<Char>>& Pieces() {
    static const std::vector<std::basic_string<Char>> pieces = [] {
        std::vector<std::basic_string<Char>> made;
        uint32_t x = 7;
        for (int i = 0; i < 256; ++i) {
            x = x * 1664525u + 1013904223u;
            const uint32_t r = x >> 24;
            const int length = r < 160   ? 1 + static_cast<int>(r % 8)
                               : r < 240 ? 8 + static_cast<int>(r % 9)
                                         : 17 + static_cast<int>(r % 24);
            std::basic_string<Char> piece;
            for (int j = 0; j < length; ++j)
                piece.push_back(static_cast<Char>('a' + (i + j) % 26));
            made.push_back(piece);
        }
        return made;
    }();
    return pieces;
}

void OursText(benchmark::State& state) {
    const auto& pieces = Pieces<char>();
    for (auto _ : state) {
        MireTextBuilder b;
        MireTextBuilderInit(&b, 16);
        for (int i = 0; i < kPieces; ++i) {
            const std::string& piece = pieces[i & 255];
            MireTextBuilderAppend(&b, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        benchmark::DoNotOptimize(b.buffer);
        MireTextBuilderFree(&b);
    }
}

void PeerText(benchmark::State& state) {
    const auto& pieces = Pieces<char>();
    for (auto _ : state) {
        std::string s;
        s.reserve(15);  // 16 bytes with the terminator
        for (int i = 0; i < kPieces; ++i) {
            const std::string& piece = pieces[i & 255];
            s.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(s.data());
    }
}

void OursWide(benchmark::State& state) {
    const auto& pieces = Pieces<char16_t>();
    for (auto _ : state) {
        MireWideBuilder b;
        MireWideBuilderInit(&b, 16);
        for (int i = 0; i < kPieces; ++i) {
            const std::u16string& piece = pieces[i & 255];
            MireWideBuilderAppend(&b, piece.data(), static_cast<uint32_t>(piece.size()));
        }
        benchmark::DoNotOptimize(b.buffer);
        MireWideBuilderFree(&b);
    }
}

void PeerWide(benchmark::State& state) {
    const auto& pieces = Pieces<char16_t>();
    for (auto _ : state) {
        std::u16string s;
        s.reserve(7);  // 16 bytes with the terminator
        for (int i = 0; i < kPieces; ++i) {
            const std::u16string& piece = pieces[i & 255];
            s.append(piece.data(), piece.size());
        }
        benchmark::DoNotOptimize(s.data());
    }
}

BENCHMARK(OursText)->Name("ours/text_builder_append");
BENCHMARK(PeerText)->Name("peer/std_string_append");
BENCHMARK(OursWide)->Name("ours/wide_builder_append");
BENCHMARK(PeerWide)->Name("peer/std_u16string_append");

MIRE_BENCH_RATIO("ours/text_builder_append", "peer/std_string_append", "std::string::append");
MIRE_BENCH_RATIO("ours/wide_builder_append", "peer/std_u16string_append", "std::u16string::append");

}  // namespace
