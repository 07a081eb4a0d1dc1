// The main of every benchmark program on linux: runs the benchmarks through Google Benchmark,
// then prints the ratio of each registered pair (bench_run.h).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_run.h"

namespace {

// Plain console output (no colours), so the ratio lines printed after it read cleanly.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                std::string name = run.benchmark_name();
                if (run.run_type == Run::RT_Aggregate) name = name.substr(0, name.rfind('_'));
                times_[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return times_; }

  private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::optional<benchratio::ParkedThread> parked;
    if (benchratio::ThreadedRunAsked()) parked.emplace();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchratio::PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
