// Typed values and hex text: the layer's readers and hex writers against what a C++ caller
// would use instead. The hex writer and the hex dump render 4096 bytes into a new text (ours
// from the layer's heap, the peer a table loop writing the same text into a std::string); the
// readers take 1000 decimal integers or decimal fractions, checked for trailing garbage as
// ours checks them.
#include <stdlib.h>

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_text.h"

namespace {

std::vector<uint8_t> Block() {
    std::vector<uint8_t> bytes(4096);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + 7);
    return bytes;
}

std::vector<std::string> Texts(bool fractions) {
    std::vector<std::string> texts;
    uint32_t x = 12345;
    for (int i = 0; i < 1000; ++i) {
        x = x * 1103515245u + 12345u;
        std::string text = std::to_string(static_cast<int32_t>(x) / (1 + i % 1000));
        if (fractions) text += "." + std::to_string(x % 100000) + "e-" + std::to_string(i % 20);
        texts.push_back(text);
    }
    return texts;
}

void OursHex(benchmark::State& state) {
    const auto bytes = Block();
    for (auto _ : state) {
        uint32_t count = static_cast<uint32_t>(bytes.size());
        char* text = MireBytesToHex(bytes.data(), &count);
        benchmark::DoNotOptimize(text);
        MireFree(text);
    }
}

void PeerHex(benchmark::State& state) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto bytes = Block();
    for (auto _ : state) {
        std::string text(2 * bytes.size(), '\0');
        for (size_t i = 0; i < bytes.size(); ++i) {
            text[2 * i] = kDigits[bytes[i] >> 4];
            text[2 * i + 1] = kDigits[bytes[i] & 15];
        }
        benchmark::DoNotOptimize(text.data());
    }
}

void OursDump(benchmark::State& state) {
    const auto bytes = Block();
    for (auto _ : state) {
        uint32_t count = static_cast<uint32_t>(bytes.size());
        char* text = MireHexDumpToText(bytes.data(), &count, 0x1000);
        benchmark::DoNotOptimize(text);
        MireFree(text);
    }
}

// The dump's lines (address, sixteen digit pairs with their separators, the characters),
// written by a plain table loop.
void PeerDump(benchmark::State& state) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    constexpr size_t kLine = 81;
    const auto bytes = Block();
    for (auto _ : state) {
        const size_t lines = (bytes.size() + 15) / 16;
        std::string text(lines * kLine, ' ');
        for (size_t line = 0; line < lines; ++line) {
            char* out = text.data() + line * kLine;
            const uint32_t address = 0x1000 + static_cast<uint32_t>(line * 16);
            out[0] = '0';
            out[1] = 'x';
            for (int i = 0; i < 8; ++i)
                out[2 + i] = kDigits[(address >> (28 - 4 * i)) & 15];
            out[10] = ':';
            const size_t n = bytes.size() - line * 16 < 16 ? bytes.size() - line * 16 : 16;
            for (size_t i = 0; i < n; ++i) {
                const uint8_t b = bytes[line * 16 + i];
                out[12 + 3 * i] = kDigits[b >> 4];
                out[13 + 3 * i] = kDigits[b & 15];
                if (i % 4 == 3 && i < 15 && i + 1 < n) out[14 + 3 * i] = ':';
                out[62 + i] = b >= 32 && b <= 122 ? static_cast<char>(b) : '.';
            }
            out[79] = '\r';
            out[80] = '\n';
        }
        benchmark::DoNotOptimize(text.data());
    }
}

// Reads every text as a value of type T with the word's type, summed as a Sum.
template <typename T, typename Sum, uint32_t Word, bool Fractions>
void OursRead(benchmark::State& state) {
    const auto texts = Texts(Fractions);
    for (auto _ : state) {
        Sum sum = 0;
        for (const auto& text : texts) {
            T value = 0;
            uint32_t size = sizeof value;
            MireTextToValue(text.c_str(), &value, &size, Word);
            sum += value;
        }
        benchmark::DoNotOptimize(sum);
    }
}

void PeerInt32(benchmark::State& state) {
    const auto texts = Texts(false);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& text : texts) {
            char* end = nullptr;
            const long value = strtol(text.c_str(), &end, 10);
            if (*end == '\0') sum += static_cast<int32_t>(value);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void PeerDouble(benchmark::State& state) {
    const auto texts = Texts(true);
    for (auto _ : state) {
        double sum = 0;
        for (const auto& text : texts)
            sum += strtod(text.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(OursHex)->Name("ours/bytes_to_hex_4096");
BENCHMARK(PeerHex)->Name("peer/table_loop_std_string_4096");
BENCHMARK(OursDump)->Name("ours/hex_dump_4096");
BENCHMARK(PeerDump)->Name("peer/dump_table_loop_std_string_4096");
BENCHMARK(OursRead<int32_t, int64_t, MIRE_TYPE_INT32, false>)->Name("ours/text_to_int32_1000");
BENCHMARK(PeerInt32)->Name("peer/strtol_1000");
BENCHMARK(OursRead<double, double, MIRE_TYPE_DOUBLE, true>)->Name("ours/text_to_double_1000");
BENCHMARK(PeerDouble)->Name("peer/strtod_1000");

MIRE_BENCH_RATIO("ours/bytes_to_hex_4096", "peer/table_loop_std_string_4096",
                 "a table loop into a std::string");
MIRE_BENCH_RATIO("ours/hex_dump_4096", "peer/dump_table_loop_std_string_4096",
                 "a table loop writing the same dump into a std::string");
MIRE_BENCH_RATIO("ours/text_to_int32_1000", "peer/strtol_1000", "strtol");
MIRE_BENCH_RATIO("ours/text_to_double_1000", "peer/strtod_1000", "strtod");

}  // namespace
