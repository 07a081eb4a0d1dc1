// A query of the install-path cache against what a user would write instead: the directory
// kept in a string under a std::mutex, checked with lstat and copied out. Both check the same
// existing directory, so the ratio shows the cost of our lock, walk and copy over the
// system's existence check, which both pay.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"
#include "mire_config.h"

namespace {

// The directory of product 33 through the environment override, loaded once.
const std::string& Directory() {
    static const std::string directory = [] {
        const char* tmp = getenv("TMPDIR");
        std::string dir = tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
        setenv("MIRE_REGISTRY_FILE", "/nonexistent/registry.reg", 1);
        setenv("taboinstallpath", dir.c_str(), 1);
        MireInitInstallPaths();
        return dir;
    }();
    return directory;
}

void Ours(benchmark::State& state) {
    Directory();
    char buffer[256];
    for (auto _ : state) {
        uint32_t size = sizeof buffer;
        if (MireGetInstallPath(33, 2, buffer, &size) != MIRE_OK) {
            state.SkipWithError("query failed");
            break;
        }
        benchmark::DoNotOptimize(buffer);
    }
}

void Peer(benchmark::State& state) {
    const std::string& directory = Directory();
    std::mutex lock;
    char buffer[256];
    for (auto _ : state) {
        std::lock_guard<std::mutex> held(lock);
        struct stat status;
        if (lstat(directory.c_str(), &status) != 0) {
            state.SkipWithError("lstat failed");
            break;
        }
        memcpy(buffer, directory.c_str(), directory.size() + 1);
        benchmark::DoNotOptimize(buffer);
    }
}

BENCHMARK(Ours)->Name("install_path_query/ours");
BENCHMARK(Peer)->Name("install_path_query/mutex_string_lstat");
MIRE_BENCH_RATIO("install_path_query/ours", "install_path_query/mutex_string_lstat",
                 "a std::string under a std::mutex, checked with lstat");

}  // namespace
