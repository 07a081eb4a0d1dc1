// Test hooks of the shutdown: the decisions over any table of calls, and the guard that keeps
// a test program away from the system's real shutdown. Not part of the public interface.
#ifndef MIRE_SHUTDOWN_TESTING_H
#define MIRE_SHUTDOWN_TESTING_H

#include <stdint.h>

#include "runtime_platform.h"

namespace mire::shutdown_testing {

// MireShutdownSystem's steps over `calls` in place of the system's own.
MireBool16 ShutdownThrough(const mire::platform::ShutdownCalls& calls, int16_t force,
                           int16_t reboot);

// The system's own table, the one MireShutdownSystem runs over.
const mire::platform::ShutdownCalls& SystemCalls();

// From this call on, for the rest of the process, the system's own table refuses everything
// that would act outside the process: the close messages to a screen saver and both shutdown
// calls fail without reaching the system. Every test program calls it before its tests.
void RefuseRealShutdown();
bool RealShutdownRefused();

}  // namespace mire::shutdown_testing

#endif
