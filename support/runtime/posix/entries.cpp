// The console keystroke and the clock on linux.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "runtime_platform.h"

namespace mire::platform {
namespace {

uint64_t MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// Taken when the layer is loaded, before any other initialiser could read the clock: it
// counts from the runtime's start, as the C runtime's clock() does on Windows (linux's
// clock() counts processor time instead).
uint64_t runtimeStart = 0;

__attribute__((constructor(101))) void StampRuntimeStart() {
    runtimeStart = MonotonicMilliseconds();
}

}  // namespace

// Only a terminal has keystrokes: a poll on a file or /dev/null would report input ready for
// ever. The terminal's mode is left as it is.
bool KeystrokeWaiting() {
    if (isatty(STDIN_FILENO) != 1) return false;
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0;
}

uint32_t ClockMilliseconds() {
    return static_cast<uint32_t>(MonotonicMilliseconds() - runtimeStart);
}

}  // namespace mire::platform
