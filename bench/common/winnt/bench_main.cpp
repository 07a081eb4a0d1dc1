// The main of every benchmark program on Windows: runs the benchmarks through the harness of
// benchmark/benchmark.h, with the registered pairs in the run's context, then prints the ratio
// of each pair (bench_run.h).
#include <stdio.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench_run.h"
#include "benchmark/benchmark.h"

int main(int argc, char** argv) {
    std::optional<benchratio::ParkedThread> parked;
    if (benchratio::ThreadedRunAsked()) parked.emplace();
    benchratio::AddPairsToContext();
    std::vector<std::pair<std::string, double>> medians;
    if (!benchmark::RunBenchmarks(argc, argv, &medians)) return 1;
    benchratio::PrintRatios(std::map<std::string, double>(medians.begin(), medians.end()));
    fflush(stdout);
    return 0;
}
