// The main of every benchmark program on linux: runs the benchmarks through Google Benchmark,
// with the registered pairs in the run's context, then prints the ratio of each pair
// (bench_run.h).
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_run.h"

namespace {

// Plain console output (no colours), so the ratio lines printed after it read cleanly.
class CollectingReporter : public benchmark::ConsoleReporter {
  public:
    CollectingReporter() : ConsoleReporter(OO_Tabular) {}

    // The pairs are context for the JSON output; the console shows the rest of the context.
    bool ReportContext(const Context& context) override {
        std::ostream& err = GetErrorStream();
        std::ostringstream captured;
        SetErrorStream(&captured);
        const bool ok = ConsoleReporter::ReportContext(context);
        SetErrorStream(&err);
        std::istringstream lines(captured.str());
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(benchratio::kContextPrefix, 0) != 0) err << line << '\n';
        }
        return ok;
    }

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
    benchratio::AddPairsToContext();
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchratio::PrintRatios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
