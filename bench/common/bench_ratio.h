// Pairs of benchmarks whose ratio is printed after the run: ours against the peer a user
// would pick instead, measured in the same run.
#ifndef MIRE_BENCH_RATIO_H
#define MIRE_BENCH_RATIO_H

namespace benchratio {

// Registers a pair by the benchmarks' full names (as Google Benchmark prints them).
// Returns true so it can initialise a static.
bool AddRatio(const char* ours, const char* peer);

}  // namespace benchratio

#define MIRE_BENCH_RATIO_JOIN2(a, b) a##b
#define MIRE_BENCH_RATIO_JOIN(a, b) MIRE_BENCH_RATIO_JOIN2(a, b)
#define MIRE_BENCH_RATIO(ours, peer)                                                  \
    [[maybe_unused]] static const bool MIRE_BENCH_RATIO_JOIN(benchRatio_, __LINE__) = \
        ::benchratio::AddRatio(ours, peer)

#endif
