// The Windows builds' benchmark harness: the part of Google Benchmark's interface that the
// programs under bench/ use, over a timing loop of our own, since Debian ships that library
// for linux only. A benchmark is a function of a State whose loop `for (auto _ : state)` is
// timed; BENCHMARK, BENCHMARK_CAPTURE and RegisterBenchmark register it, with the names and
// arguments the library gives (`Name`, `Arg`, `ArgName`, `ArgNames`, `DenseRange`, `Unit`).
// The runner (bench/common/winnt/harness.cpp) takes --benchmark_filter, --benchmark_min_time,
// --benchmark_repetitions, --benchmark_enable_random_interleaving and --benchmark_out (with
// --benchmark_out_format=json), reports the median time per iteration of each, and writes
// the library's JSON form of the run with the context that AddCustomContext added.
#ifndef MIRE_BENCH_WINNT_BENCHMARK_H
#define MIRE_BENCH_WINNT_BENCHMARK_H

#include <stdint.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond };

// Keeps the compiler from dropping a computation whose result nothing reads.
template <typename T>
inline void DoNotOptimize(T&& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// Makes every store before it count as done.
inline void ClobberMemory() {
    asm volatile("" : : : "memory");
}

class State {
  public:
    State(int64_t iterations, std::vector<int64_t> ranges)
        : iterations_(iterations), ranges_(std::move(ranges)) {}

    // The loop's iterator: each comparison with the end counts one iteration; the last one
    // stops the clock.
    struct Iterator {
        State* state;
        int64_t left;
        // The loop variable; user-provided, so that an unread one draws no warning.
        struct Value {
            ~Value() {}
        };
        Value operator*() const { return {}; }
        Iterator& operator++() {
            --left;
            return *this;
        }
        bool operator!=(const Iterator&) const {
            if (left > 0) return true;
            state->Stop();
            return false;
        }
    };
    Iterator begin() {
        Start();
        return Iterator{this, iterations_};
    }
    Iterator end() { return Iterator{this, 0}; }

    int64_t range(size_t index = 0) const { return ranges_.at(index); }
    int64_t iterations() const { return iterations_; }
    void SkipWithError(const char* message) { error_ = message; }
    void SetBytesProcessed(int64_t bytes) { bytes_ = bytes; }

    // What the run measured: seconds inside the loop, the error, the bytes processed.
    double seconds() const { return seconds_; }
    const std::string& error() const { return error_; }
    int64_t bytes() const { return bytes_; }

  private:
    void Start();
    void Stop();

    int64_t iterations_;
    std::vector<int64_t> ranges_;
    int64_t started_ = 0;
    double seconds_ = 0;
    std::string error_;
    int64_t bytes_ = 0;
};

// One registered benchmark and its argument sets; each set is run as an instance of its own,
// named by the base name and "/argument".
class Benchmark {
  public:
    Benchmark(std::string name, std::function<void(State&)> run)
        : name_(std::move(name)), run_(std::move(run)) {}

    Benchmark* Name(const std::string& name) {
        name_ = name;
        return this;
    }
    Benchmark* Arg(int64_t value) {
        args_.push_back({value});
        return this;
    }
    // Names the arguments in the instance names: "name/bytes:64" in place of "name/64".
    Benchmark* ArgName(const std::string& name) {
        argNames_ = {name};
        return this;
    }
    Benchmark* ArgNames(const std::vector<std::string>& names) {
        argNames_ = names;
        return this;
    }
    Benchmark* DenseRange(int64_t first, int64_t last) {
        for (int64_t value = first; value <= last; ++value)
            Arg(value);
        return this;
    }
    Benchmark* Unit(TimeUnit unit) {
        unit_ = unit;
        return this;
    }

    const std::string& name() const { return name_; }
    const std::vector<std::vector<int64_t>>& args() const { return args_; }
    const std::vector<std::string>& argNames() const { return argNames_; }
    TimeUnit unit() const { return unit_; }
    void Run(State& state) const { run_(state); }

  private:
    std::string name_;
    std::function<void(State&)> run_;
    std::vector<std::vector<int64_t>> args_;
    std::vector<std::string> argNames_;
    TimeUnit unit_ = kNanosecond;
};

Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> run);

// Registers a function of a State and further arguments, called with those arguments.
template <typename Function, typename... Args>
requires(sizeof...(Args) > 0) Benchmark* RegisterBenchmark(const char* name, Function function,
                                                           Args... args) {
    return RegisterBenchmark(
        name, std::function<void(State&)>([=](State& state) { function(state, args...); }));
}

// Adds a key and value to the context of the run, as the JSON output reports it.
void AddCustomContext(const std::string& key, const std::string& value);

// Runs the registered benchmarks as the options ask and returns the median seconds per
// iteration of each instance by name (instances that failed are left out). False with a
// message on standard error for an unknown option.
bool RunBenchmarks(int argc, char** argv, std::vector<std::pair<std::string, double>>* medians);

}  // namespace benchmark

#define MIRE_BENCHMARK_JOIN2(a, b) a##b
#define MIRE_BENCHMARK_JOIN(a, b) MIRE_BENCHMARK_JOIN2(a, b)
#define BENCHMARK(...)                                                                             \
    [[maybe_unused]] static ::benchmark::Benchmark* MIRE_BENCHMARK_JOIN(benchmark_, __COUNTER__) = \
        ::benchmark::RegisterBenchmark(#__VA_ARGS__, __VA_ARGS__)
#define BENCHMARK_CAPTURE(function, name, ...)                                                     \
    [[maybe_unused]] static ::benchmark::Benchmark* MIRE_BENCHMARK_JOIN(benchmark_, __COUNTER__) = \
        ::benchmark::RegisterBenchmark(                                                            \
            #function "/" #name, [](::benchmark::State& state) { function(state, __VA_ARGS__); })

#endif
