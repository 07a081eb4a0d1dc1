// What the thread tests do to a thread that only the system can: leave it early, hold up its
// end, keep it from running, and sleep in a way that linux can cancel.
#ifndef MIRE_TESTS_THREAD_PLATFORM_H
#define MIRE_TESTS_THREAD_PLATFORM_H

#include <stdint.h>

namespace threadtest {

// Leaves the calling thread at once (linux: pthread_exit; win32: ExitThread).
[[noreturn]] void ExitThisThread();

// Makes the calling thread take `milliseconds` to end after its routine returned (a clean-up
// that the system runs as the thread ends).
void DelayEndOfThisThread(uint32_t milliseconds);

// Keeps this process (win32) or this thread and the threads it creates (linux) on one
// processor while it lives, so that a new thread does not run before its creator sleeps.
class OneProcessor {
  public:
    OneProcessor();
    ~OneProcessor();
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

  private:
    unsigned char saved_[128];
    bool fifo_ = false;  // linux: the creator runs first-in first-out meanwhile
};

// A sleep of the system's own (a cancellation point on linux).
void SystemSleep(uint32_t milliseconds);

}  // namespace threadtest

#endif
