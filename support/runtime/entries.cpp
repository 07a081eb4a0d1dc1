// The entries that are nothing but an entry: the console keystroke, the clock and the
// reserved ones.
#include "mire_runtime.h"
#include "runtime_platform.h"

extern "C" {

int32_t MireKeyPressed(void) {
    return mire::platform::KeystrokeWaiting() ? 1 : 0;
}

// The count is kept as a signed 32-bit value, as the original clock's, and widened with its
// sign: after 24.8 days it turns negative.
int64_t MireGetClock(void) {
    return static_cast<int64_t>(static_cast<int32_t>(mire::platform::ClockMilliseconds()));
}

int32_t MireReserved1(void) {
    return 0;
}

int32_t MireReserved2(void) {
    return 0;
}

int32_t MireReserved3(void) {
    return 1;
}

}  // extern "C"
