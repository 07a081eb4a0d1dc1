// The main of every benchmark program: runs the benchmarks, then prints for each registered
// pair the time ratio (ours / peer; below 1 is faster) and the speed ratio (peer / ours).
//
// With MIRE_BENCH_THREADED=1 in the environment a second thread stays parked for the whole
// run. The C library and the layer skip locked instructions while a process has one thread, so
// locks cost what they cost in a threaded host only this way.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

namespace benchratio {
namespace {

struct Pair {
    std::string ours, peer, peerWords;
};

std::vector<Pair>& Pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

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
            if (line.rfind("mire_ratio_", 0) != 0) err << line << '\n';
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

// A thread that waits until the run is over.
class ParkedThread {
  public:
    ParkedThread()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              wake_.wait(lock, [this] { return done_; });
          }) {}
    ~ParkedThread() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace

bool AddRatio(const char* ours, const char* peer, const char* peerWords) {
    Pairs().push_back({ours, peer, peerWords != nullptr ? peerWords : ""});
    return true;
}

}  // namespace benchratio

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char* threaded = getenv("MIRE_BENCH_THREADED");
    std::optional<benchratio::ParkedThread> parked;
    if (threaded != nullptr && strcmp(threaded, "1") == 0) parked.emplace();
    const auto& pairs = benchratio::Pairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
        benchmark::AddCustomContext(
            "mire_ratio_" + std::to_string(i),
            pairs[i].ours + "\t" + pairs[i].peer + "\t" + pairs[i].peerWords);
    }
    benchratio::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& times = reporter.times();
    for (const auto& pair : pairs) {
        auto o = times.find(pair.ours);
        auto p = times.find(pair.peer);
        if (o == times.end() || p == times.end() || p->second <= 0 || o->second <= 0) continue;
        printf("ratio %-40s vs %-40s time %.3f  speed %.3f\n", pair.ours.c_str(), pair.peer.c_str(),
               o->second / p->second, p->second / o->second);
    }
    benchmark::Shutdown();
    return 0;
}
