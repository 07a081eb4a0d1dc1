// What the benchmark mains of both platforms share: the registered pairs, their ratio lines and
// their place in the run's JSON, and the second thread that MIRE_BENCH_THREADED=1 keeps parked
// for the whole run.
#ifndef MIRE_BENCH_RUN_H
#define MIRE_BENCH_RUN_H

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace benchratio {

// Puts every registered pair into the run's context as "mire_ratio_N" (ours, peer and the
// peer's words, tab-separated), so that the JSON output carries them to the summary.
void AddPairsToContext();

// The prefix of those context keys; the console leaves them out.
constexpr const char* kContextPrefix = "mire_ratio_";

// Prints, for each registered pair whose times are both known, the time ratio (ours / peer;
// below 1 is faster) and the speed ratio (peer / ours).
void PrintRatios(const std::map<std::string, double>& times);

// True when the environment asks for a parked second thread. The C library and the layer
// skip locked instructions while a process has one thread, so locks cost what they cost in a
// threaded host only this way.
bool ThreadedRunAsked();

// A thread that waits until it is destroyed.
class ParkedThread {
  public:
    ParkedThread();
    ~ParkedThread();
    ParkedThread(const ParkedThread&) = delete;
    ParkedThread& operator=(const ParkedThread&) = delete;

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace benchratio

#endif
