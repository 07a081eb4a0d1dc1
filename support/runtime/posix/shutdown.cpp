// The shutdown's calls on linux. There are no window stations: the interactive station
// "opens" as a stand-in handle, and no screen-saver desktop is ever found, so the step asks
// nothing to close and the caller's pause still follows. The token is the right to shut the
// system down (CAP_SYS_BOOT in the effective set). The version is a fixed one after 5.0, so
// the request always goes to the init system: shutdown(8) powers off or restarts with every
// service stopped in order, never a bare reboot system call.
#include <errno.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "runtime_platform.h"

extern char** environ;

namespace mire::platform {
namespace {

// Stands for a station, a desktop or the token where linux has nothing of the kind.
int standIn;

}  // namespace

void* CurrentStation() {
    return &standIn;
}

void* CurrentDesktop() {
    return &standIn;
}

void* OpenStationByName(const MireWChar*) {
    return &standIn;
}

void UseStation(void*) {}

void* OpenDesktopByName(const MireWChar*) {
    return nullptr;
}

void UseDesktop(void*) {}
void CloseDesktopWindows(void*) {}
void ReleaseDesktop(void*) {}
void ReleaseStation(void*) {}

void SleepMilliseconds(uint32_t milliseconds) {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void* OpenShutdownToken() {
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, data) != 0) return nullptr;
    const bool mayBoot =
        (data[CAP_TO_INDEX(CAP_SYS_BOOT)].effective & CAP_TO_MASK(CAP_SYS_BOOT)) != 0;
    return mayBoot ? &standIn : nullptr;
}

void EnableShutdownPrivilege(void*) {}
void CloseShutdownToken(void*) {}

bool QuerySystemVersion(uint32_t* major, uint32_t* minor) {
    *major = 6;
    *minor = 1;
    return true;
}

bool ExitSystem(uint32_t, uint32_t) {
    return false;
}

// Runs shutdown(8) and reports whether it accepted the request. Any non-zero reboot restarts,
// as InitiateSystemShutdownW does.
bool RequestShutdown(int32_t, int32_t reboot) {
    char name[] = "shutdown";
    char mode[] = "-P";
    char when[] = "now";
    if (reboot != 0) mode[1] = 'r';
    char* const args[] = {name, mode, when, nullptr};
    constexpr const char* kPrograms[] = {"/usr/sbin/shutdown", "/sbin/shutdown"};
    for (const char* program : kPrograms) {
        if (access(program, X_OK) != 0) continue;
        pid_t child;
        if (posix_spawn(&child, program, nullptr, nullptr, args, environ) != 0) return false;
        int status;
        while (waitpid(child, &status, 0) < 0) {
            if (errno != EINTR) return false;
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return false;
}

}  // namespace mire::platform
