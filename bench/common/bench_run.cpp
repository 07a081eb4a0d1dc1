/*
 * Keeps one process-wide list of pairs, filled by static initialisers and read from main: before
 * the run for the context, after it for the ratios. The list has no lock of its own. The parked
 * thread is independent of it and sleeps on a condition variable until its destructor runs.
 */
#include "bench_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "bench_ratio.h"

namespace benchratio {
namespace {

struct Pair {
    std::string ours, peer, peerWords;
};

// A function-local static is built on first use, so registrations from other source files work
// whatever order their static initialisers run in.
std::vector<Pair>& Pairs() {
    static std::vector<Pair> pairs;
    return pairs;
}

}  // namespace

bool AddRatio(const char* ours, const char* peer, const char* peerWords) {
    Pairs().push_back({ours, peer, peerWords != nullptr ? peerWords : ""});
    return true;
}

void AddPairsToContext() {
    const auto& pairs = Pairs();
    for (size_t i = 0; i < pairs.size(); ++i) {
        benchmark::AddCustomContext(
            kContextPrefix + std::to_string(i),
            pairs[i].ours + "\t" + pairs[i].peer + "\t" + pairs[i].peerWords);
    }
}

void PrintRatios(const std::map<std::string, double>& times) {
    for (const Pair& pair : Pairs()) {
        auto o = times.find(pair.ours);
        auto p = times.find(pair.peer);
        // A pair is skipped when either benchmark has no time, as when the filter left it out; the
        // zero checks protect both divisions.
        if (o == times.end() || p == times.end() || p->second <= 0 || o->second <= 0) continue;
        // Both times must be in the same unit. Ours 50 against peer 100 prints time 0.500 and
        // speed 2.000.
        printf("ratio %-40s vs %-40s time %.3f  speed %.3f\n", pair.ours.c_str(), pair.peer.c_str(),
               o->second / p->second, p->second / o->second);
    }
}

bool ThreadedRunAsked() {
    const char* threaded = getenv("MIRE_BENCH_THREADED");
    return threaded != nullptr && strcmp(threaded, "1") == 0;
}

// The thread uses the mutex, condition variable and flag at once, so thread_ must stay the last
// member declared.
ParkedThread::ParkedThread()
    : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
      }) {}

ParkedThread::~ParkedThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so the change cannot fall between the waiter's check and its sleep,
        // which would lose the wake-up and hang the join.
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace benchratio
