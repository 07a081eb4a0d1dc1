// The console keystroke and the clock through the C runtime.
#include <conio.h>
#include <time.h>

#include "runtime_platform.h"

namespace mire::platform {

bool KeystrokeWaiting() {
    return _kbhit() != 0;
}

// The C runtime's clock() counts milliseconds of wall time since the process started.
uint32_t ClockMilliseconds() {
    return static_cast<uint32_t>(clock());
}

}  // namespace mire::platform
