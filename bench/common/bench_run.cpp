#include "bench_run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include "bench_ratio.h"

namespace benchratio {
namespace {

std::vector<std::pair<std::string, std::string>>& Pairs() {
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

}  // namespace

bool AddRatio(const char* ours, const char* peer) {
    Pairs().emplace_back(ours, peer);
    return true;
}

void PrintRatios(const std::map<std::string, double>& times) {
    for (const auto& [ours, peer] : Pairs()) {
        auto o = times.find(ours);
        auto p = times.find(peer);
        if (o == times.end() || p == times.end() || p->second <= 0 || o->second <= 0) continue;
        printf("ratio %-40s vs %-40s time %.3f  speed %.3f\n", ours.c_str(), peer.c_str(),
               o->second / p->second, p->second / o->second);
    }
}

bool ThreadedRunAsked() {
    const char* threaded = getenv("MIRE_BENCH_THREADED");
    return threaded != nullptr && strcmp(threaded, "1") == 0;
}

ParkedThread::ParkedThread()
    : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          wake_.wait(lock, [this] { return done_; });
      }) {}

ParkedThread::~ParkedThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

}  // namespace benchratio
