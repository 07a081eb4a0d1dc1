// The Windows builds' benchmark runner (benchmark/benchmark.h). Each instance (a benchmark
// with one argument set) first finds an iteration count that keeps its loop busy for the
// minimum time, growing it as Google Benchmark does, then runs that many iterations once per
// repetition; with random interleaving the repetitions of all instances run in one shuffled
// order, so that every instance sees the same load. The median of an instance's repetitions is
// its result; with --benchmark_out the results and the context go to a file in the JSON form
// that Google Benchmark writes (the fields that scripts/bench_summary.py reads).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <regex>

#include "benchmark/benchmark.h"

namespace benchmark {
namespace {

std::vector<std::unique_ptr<Benchmark>>& Registry() {
    static std::vector<std::unique_ptr<Benchmark>> registry;
    return registry;
}

std::map<std::string, std::string>& Context() {
    static std::map<std::string, std::string> context;
    return context;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Options {
    std::string filter = ".";
    double minSeconds = 0.5;
    int repetitions = 1;
    bool interleave = false;
    std::string out;  // the JSON file, or none
};

// The value of `--name=value` in `arg`, or null when it is another option.
const char* OptionValue(const char* arg, const char* name) {
    const size_t length = strlen(name);
    if (strncmp(arg, name, length) != 0 || arg[length] != '=') return nullptr;
    return arg + length + 1;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* filter = OptionValue(arg, "--benchmark_filter");
        const char* minTime = OptionValue(arg, "--benchmark_min_time");
        const char* repetitions = OptionValue(arg, "--benchmark_repetitions");
        const char* interleave = OptionValue(arg, "--benchmark_enable_random_interleaving");
        const char* out = OptionValue(arg, "--benchmark_out");
        const char* outFormat = OptionValue(arg, "--benchmark_out_format");
        if (filter != nullptr) {
            options->filter = filter;
        } else if (minTime != nullptr) {
            options->minSeconds = atof(minTime);  // a trailing "s" is allowed and ignored
        } else if (repetitions != nullptr) {
            options->repetitions = std::max(1, atoi(repetitions));
        } else if (interleave != nullptr) {
            options->interleave = strcmp(interleave, "true") == 0 || strcmp(interleave, "1") == 0;
        } else if (out != nullptr) {
            options->out = out;
        } else if (outFormat != nullptr) {
            if (strcmp(outFormat, "json") != 0) {
                fprintf(stderr, "only the json output format is offered, not %s\n", outFormat);
                return false;
            }
        } else if (OptionValue(arg, "--benchmark_report_aggregates_only") == nullptr) {
            fprintf(stderr, "unrecognized option: %s\n", arg);
            return false;
        }
    }
    return true;
}

struct Instance {
    const Benchmark* benchmark;
    std::string name;
    std::vector<int64_t> ranges;
    int64_t iterations = 0;  // found by the first run
    std::vector<double> perIteration;
    int64_t bytes = 0;
    std::string error;
};

// One run of `iterations`; false when the benchmark reported an error.
bool RunOnce(Instance& instance, int64_t iterations, double* seconds) {
    State state(iterations, instance.ranges);
    instance.benchmark->Run(state);
    if (!state.error().empty()) {
        instance.error = state.error();
        return false;
    }
    *seconds = state.seconds();
    instance.bytes = state.bytes();
    return true;
}

// Grows the iteration count until one run lasts the minimum time: by the factor that would
// reach 1.4 times the minimum, at most tenfold while a run is under a tenth of it.
bool Calibrate(Instance& instance, double minSeconds) {
    constexpr int64_t kMaxIterations = 1000000000;
    int64_t iterations = 1;
    for (;;) {
        double seconds = 0;
        if (!RunOnce(instance, iterations, &seconds)) return false;
        if (seconds >= minSeconds || iterations >= kMaxIterations) break;
        double factor = minSeconds * 1.4 / std::max(seconds, 1e-9);
        if (seconds / minSeconds <= 0.1) factor = std::min(factor, 10.0);
        iterations =
            std::min(kMaxIterations,
                     std::max(iterations + 1,
                              static_cast<int64_t>(static_cast<double>(iterations) * factor)));
    }
    instance.iterations = iterations;
    return true;
}

void Repeat(Instance& instance, double minSeconds) {
    if (!instance.error.empty()) return;
    if (instance.iterations == 0 && !Calibrate(instance, minSeconds)) return;
    double seconds = 0;
    if (RunOnce(instance, instance.iterations, &seconds))
        instance.perIteration.push_back(seconds / static_cast<double>(instance.iterations));
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const char* const kUnits[] = {"ns", "us", "ms"};
const double kScales[] = {1e9, 1e6, 1e3};

void Report(const Instance& instance) {
    if (!instance.error.empty()) {
        printf("%-48s ERROR: %s\n", instance.name.c_str(), instance.error.c_str());
        return;
    }
    const double seconds = Median(instance.perIteration);
    const int unit = instance.benchmark->unit();
    printf("%-48s %12.1f %s %12lld iterations", instance.name.c_str(), seconds * kScales[unit],
           kUnits[unit], static_cast<long long>(instance.iterations));
    if (instance.bytes > 0 && seconds > 0) {
        const double perSecond = static_cast<double>(instance.bytes) /
                                 static_cast<double>(instance.iterations) / seconds;
        printf(" %10.2f MiB/s", perSecond / (1024.0 * 1024.0));
    }
    printf("  (median of %zu)\n", instance.perIteration.size());
}

// A JSON string of `text`.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The run as Google Benchmark's JSON: the context, then one entry per instance, its median
// as an aggregate when there were repetitions, else its one run.
bool WriteJson(const std::string& path, const char* executable, int repetitions,
               const std::vector<Instance>& instances) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    std::map<std::string, std::string> context = Context();
    char date[32];
    const time_t now = time(nullptr);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", localtime(&now));
    const char* host = getenv("COMPUTERNAME");
    context["date"] = date;
    context["host_name"] = host != nullptr ? host : "";
    context["executable"] = executable;
    fprintf(file, "{\n  \"context\": {");
    const char* separator = "\n";
    for (const auto& [key, value] : context) {
        fprintf(file, "%s    %s: %s", separator, Quoted(key).c_str(), Quoted(value).c_str());
        separator = ",\n";
    }
    fprintf(file, "\n  },\n  \"benchmarks\": [");
    separator = "\n";
    for (const Instance& instance : instances) {
        const bool median = repetitions > 1;
        const std::string name = median ? instance.name + "_median" : instance.name;
        fprintf(file, "%s    {\"name\": %s, \"run_name\": %s, \"run_type\": \"%s\",", separator,
                Quoted(name).c_str(), Quoted(instance.name).c_str(),
                median ? "aggregate" : "iteration");
        if (median) fprintf(file, " \"aggregate_name\": \"median\",");
        fprintf(file, " \"repetitions\": %d, \"iterations\": %lld,", repetitions,
                static_cast<long long>(instance.iterations));
        const int unit = instance.benchmark->unit();
        if (!instance.error.empty() || instance.perIteration.empty()) {
            fprintf(file, " \"error_occurred\": true, \"error_message\": %s}",
                    Quoted(instance.error).c_str());
        } else {
            const double time = Median(instance.perIteration) * kScales[unit];
            fprintf(file, " \"real_time\": %.6g, \"cpu_time\": %.6g, \"time_unit\": \"%s\"}", time,
                    time, kUnits[unit]);
        }
        separator = ",\n";
    }
    fprintf(file, "\n  ]\n}\n");
    return fclose(file) == 0;
}

}  // namespace

void AddCustomContext(const std::string& key, const std::string& value) {
    Context()[key] = value;
}

void State::Start() {
    started_ = NowNs();
}

void State::Stop() {
    seconds_ = static_cast<double>(NowNs() - started_) / 1e9;
}

Benchmark* RegisterBenchmark(const char* name, std::function<void(State&)> run) {
    Registry().push_back(std::make_unique<Benchmark>(name, std::move(run)));
    return Registry().back().get();
}

bool RunBenchmarks(int argc, char** argv, std::vector<std::pair<std::string, double>>* medians) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return false;
    const std::regex filter(options.filter);
    std::vector<Instance> instances;
    for (const auto& benchmark : Registry()) {
        std::vector<std::vector<int64_t>> sets = benchmark->args();
        if (sets.empty()) sets.push_back({});
        for (const auto& set : sets) {
            Instance instance{benchmark.get(), benchmark->name(), set};
            const auto& argNames = benchmark->argNames();
            for (size_t i = 0; i < set.size(); ++i) {
                instance.name += "/";
                if (i < argNames.size() && !argNames[i].empty()) instance.name += argNames[i] + ":";
                instance.name += std::to_string(set[i]);
            }
            if (std::regex_search(instance.name, filter)) instances.push_back(std::move(instance));
        }
    }

    // Every repetition of every instance, in order or shuffled (with a fixed seed, so a run
    // can be repeated as it was).
    std::vector<size_t> order;
    for (int r = 0; r < options.repetitions; ++r)
        for (size_t i = 0; i < instances.size(); ++i)
            order.push_back(i);
    if (options.interleave) {
        std::mt19937 rng(1);
        std::shuffle(order.begin(), order.end(), rng);
    } else {
        std::stable_sort(order.begin(), order.end());
    }
    for (size_t i : order)
        Repeat(instances[i], options.minSeconds);

    for (const Instance& instance : instances) {
        Report(instance);
        if (instance.error.empty() && !instance.perIteration.empty())
            medians->emplace_back(instance.name, Median(instance.perIteration));
    }
    return options.out.empty() || WriteJson(options.out, argv[0], options.repetitions, instances);
}

}  // namespace benchmark
