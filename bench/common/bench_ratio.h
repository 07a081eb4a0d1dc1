// Pairs of benchmarks whose ratio is printed after the run: ours against the peer a user
// would pick instead, measured in the same run. The pairs also go into the run's JSON output
// (its context, as "mire_ratio_N": ours, peer and the peer's words, tab-separated), from which
// scripts/bench.sh makes its summary table and chart.
#ifndef MIRE_BENCH_RATIO_H
#define MIRE_BENCH_RATIO_H

namespace benchratio {

// Registers a pair by the benchmarks' full names (as Google Benchmark prints them), with the
// peer named in words for the summary ("ICU's u_strFromUTF8"); without words the summary
// shows the peer's benchmark name. Returns true so it can initialise a static.
bool AddRatio(const char* ours, const char* peer, const char* peerWords = nullptr);

}  // namespace benchratio

// The C library's snprintf, a peer of the decimal conversion and the format engine: glibc's on
// linux, mingw-w64's own on Windows (its C++ programs use it in place of the system's).
#if defined(_WIN32)
#define MIRE_BENCH_SNPRINTF "mingw-w64 snprintf"
#else
#define MIRE_BENCH_SNPRINTF "glibc snprintf"
#endif

#define MIRE_BENCH_RATIO_JOIN2(a, b) a##b
#define MIRE_BENCH_RATIO_JOIN(a, b) MIRE_BENCH_RATIO_JOIN2(a, b)
// MIRE_BENCH_RATIO(ours, peer) or MIRE_BENCH_RATIO(ours, peer, peerWords).
#define MIRE_BENCH_RATIO(ours, ...)                                                   \
    [[maybe_unused]] static const bool MIRE_BENCH_RATIO_JOIN(benchRatio_, __LINE__) = \
        ::benchratio::AddRatio(ours, __VA_ARGS__)

#endif
