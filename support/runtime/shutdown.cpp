// System shutdown: the screen saver is closed first, then the shutdown privilege enabled and
// one of the two shutdown calls chosen by the system's version. Every decision is made here,
// over a table of calls, so that tests can drive each one through a recording fake. The
// system's own table is the backend's calls, of which the three that act outside the process
// refuse to act for a test program (see shutdown_testing.h).
#include <atomic>

#include "mire_runtime.h"
#include "runtime_platform.h"
#include "shutdown_testing.h"

namespace {

using mire::platform::ShutdownCalls;

constexpr uint32_t kScreenSaverPause = 2000;
// ExitWindowsEx flags: power off, plus force or force-if-hung.
constexpr uint32_t kPowerOff = 0x8;
constexpr uint32_t kForce = 0x4;
constexpr uint32_t kForceIfHung = 0x10;

constexpr MireWChar kInteractiveStation[] = u"WinSta0";
constexpr MireWChar kScreenSaverDesktop[] = u"Screen-saver";

std::atomic<bool> realShutdownRefused{false};

// Asks every window of the screen-saver desktop to close. False when the interactive window
// station could not be opened; true otherwise, also when there is no screen saver.
bool CloseScreenSaver(const ShutdownCalls& calls) {
    void* previousStation = calls.processStation();
    void* previousDesktop = calls.threadDesktop();
    void* station = calls.openStation(kInteractiveStation);
    if (station == nullptr) return false;
    calls.useStation(station);
    void* desktop = calls.openDesktop(kScreenSaverDesktop);
    if (desktop == nullptr) {
        calls.useStation(previousStation);
        calls.closeStation(station);
        return true;
    }
    calls.useDesktop(desktop);
    calls.closeWindows(desktop);
    calls.useDesktop(previousDesktop);
    calls.useStation(previousStation);
    calls.closeDesktop(desktop);
    calls.closeStation(station);
    return true;
}

bool Refused() {
    return realShutdownRefused.load();
}

// The three calls that act outside the process: once a test program has refused the real
// shutdown they fail (or do nothing) without reaching the system.
void CloseWindowsUnlessRefused(void* desktop) {
    if (!Refused()) mire::platform::CloseDesktopWindows(desktop);
}

bool ExitUnlessRefused(uint32_t flags, uint32_t reason) {
    return !Refused() && mire::platform::ExitSystem(flags, reason);
}

bool RequestUnlessRefused(int32_t force, int32_t reboot) {
    return !Refused() && mire::platform::RequestShutdown(force, reboot);
}

constexpr ShutdownCalls kSystemCalls = {
    .processStation = mire::platform::CurrentStation,
    .threadDesktop = mire::platform::CurrentDesktop,
    .openStation = mire::platform::OpenStationByName,
    .useStation = mire::platform::UseStation,
    .openDesktop = mire::platform::OpenDesktopByName,
    .useDesktop = mire::platform::UseDesktop,
    .closeWindows = CloseWindowsUnlessRefused,
    .closeDesktop = mire::platform::ReleaseDesktop,
    .closeStation = mire::platform::ReleaseStation,
    .sleep = mire::platform::SleepMilliseconds,
    .openToken = mire::platform::OpenShutdownToken,
    .enableShutdownPrivilege = mire::platform::EnableShutdownPrivilege,
    .closeToken = mire::platform::CloseShutdownToken,
    .queryVersion = mire::platform::QuerySystemVersion,
    .exitWindows = ExitUnlessRefused,
    .initiateShutdown = RequestUnlessRefused,
};

}  // namespace

namespace mire::shutdown_testing {

const ShutdownCalls& SystemCalls() {
    return kSystemCalls;
}

MireBool16 ShutdownThrough(const ShutdownCalls& calls, int16_t force, int16_t reboot) {
    if (CloseScreenSaver(calls)) {
        calls.sleep(kScreenSaverPause);
    } else if (force == 0) {
        return MIRE_FALSE;
    }

    if (void* token = calls.openToken(); token != nullptr) {
        calls.enableShutdownPrivilege(token);
        calls.closeToken(token);
    } else if (force == 0) {
        return MIRE_FALSE;
    }

    if (reboot != 1) {
        uint32_t major = 0;
        uint32_t minor = 0;
        if (calls.queryVersion(&major, &minor) && (major < 5 || (major == 5 && minor == 0))) {
            const uint32_t flags = kPowerOff | (force != 0 ? kForce : kForceIfHung);
            if (calls.exitWindows(flags, 0)) return MIRE_TRUE;
        }
    }
    // Widened with their sign, as the system takes them: a reboot of 2 asks for a restart.
    return calls.initiateShutdown(force, reboot) ? MIRE_TRUE : MIRE_FALSE;
}

void RefuseRealShutdown() {
    realShutdownRefused.store(true);
}

bool RealShutdownRefused() {
    return Refused();
}

}  // namespace mire::shutdown_testing

extern "C" {

MireBool16 MireShutdownSystem(int16_t force, int16_t reboot) {
    return mire::shutdown_testing::ShutdownThrough(kSystemCalls, force, reboot);
}

}  // extern "C"
