// The shutdown's calls on Windows: window stations and desktops, the process token and the
// two shutdown calls.
#include <windows.h>

#include "runtime_platform.h"
#include "shutdown_testing.h"

namespace mire::platform {
namespace {

using mire::shutdown_testing::RealShutdownRefused;

const wchar_t* Wide(const MireWChar* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// The handle is borrowed from the process and must not be passed to CloseStation; only handles
// from OpenStation are the caller's to close.
void* ProcessStation() {
    return GetProcessWindowStation();
}

void* ThreadDesktop() {
    return GetThreadDesktop(GetCurrentThreadId());
}

// MAXIMUM_ALLOWED asks for whatever access the caller can be granted instead of naming rights that
// might be denied. FALSE keeps child processes from inheriting the handle.
void* OpenStation(const MireWChar* name) {
    return OpenWindowStationW(Wide(name), FALSE, MAXIMUM_ALLOWED);
}

void UseStation(void* station) {
    SetProcessWindowStation(static_cast<HWINSTA>(station));
}

void* OpenScreenDesktop(const MireWChar* name) {
    return OpenDesktopW(Wide(name), 0, FALSE, MAXIMUM_ALLOWED);
}

// The system refuses the switch while the calling thread has windows or hooks on its current
// desktop.
void UseDesktop(void* desktop) {
    SetThreadDesktop(static_cast<HDESK>(desktop));
}

// Posts the close message to one window and goes on with the next.
BOOL CALLBACK PostClose(HWND window, LPARAM) {
    // Posting does not wait for the window to answer, so a hung program cannot stall the
    // enumeration.
    PostMessageW(window, WM_CLOSE, 0, 0);
    // FALSE would end the enumeration here and leave the remaining windows without the message.
    return TRUE;
}

void CloseWindows(void* desktop) {
    // The check comes before the enumeration, so a refused shutdown sends no window a close
    // message.
    if (RealShutdownRefused()) return;
    EnumDesktopWindows(static_cast<HDESK>(desktop), PostClose, 0);
}

void CloseScreenDesktop(void* desktop) {
    CloseDesktop(static_cast<HDESK>(desktop));
}

void CloseStation(void* station) {
    CloseWindowStation(static_cast<HWINSTA>(station));
}

void Pause(uint32_t milliseconds) {
    Sleep(milliseconds);
}

void* OpenToken() {
    HANDLE token;
    // Adjusting is the right EnableShutdownPrivilege needs on this token. The caller releases it
    // with CloseToken.
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return nullptr;
    return token;
}

void EnableShutdownPrivilege(void* token) {
    TOKEN_PRIVILEGES privileges = {};
    // The number that identifies a privilege is local to the running system, so it is looked up by
    // name instead of being a constant.
    LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(static_cast<HANDLE>(token), FALSE, &privileges, 0, nullptr, nullptr);
}

void CloseToken(void* token) {
    CloseHandle(static_cast<HANDLE>(token));
}

bool QueryVersion(uint32_t* major, uint32_t* minor) {
    OSVERSIONINFOEXW version = {};
    // The system reads this size to tell the extended structure from the shorter one the cast
    // below names, so it must be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return false;
    *major = version.dwMajorVersion;
    *minor = version.dwMinorVersion;
    return true;
}

// False stands both for a refusal here and for a failed call. True means only that the shutdown
// has started, since ExitWindowsEx returns before it completes.
bool ExitSystem(uint32_t flags, uint32_t reason) {
    if (RealShutdownRefused()) return false;
    return ExitWindowsEx(flags, reason) != 0;
}

// The nulls mean the local machine and no message. The zero timeout starts the shutdown without a
// countdown.
bool InitiateShutdown(int32_t force, int32_t reboot) {
    if (RealShutdownRefused()) return false;
    return InitiateSystemShutdownW(nullptr, nullptr, 0, force, reboot) != 0;
}

// Designated initializers must follow the order in which ShutdownCalls declares its fields.
constexpr ShutdownCalls kSystemCalls = {
    .processStation = ProcessStation,
    .threadDesktop = ThreadDesktop,
    .openStation = OpenStation,
    .useStation = UseStation,
    .openDesktop = OpenScreenDesktop,
    .useDesktop = UseDesktop,
    .closeWindows = CloseWindows,
    .closeDesktop = CloseScreenDesktop,
    .closeStation = CloseStation,
    .sleep = Pause,
    .openToken = OpenToken,
    .enableShutdownPrivilege = EnableShutdownPrivilege,
    .closeToken = CloseToken,
    .queryVersion = QueryVersion,
    .exitWindows = ExitSystem,
    .initiateShutdown = InitiateShutdown,
};

}  // namespace

const ShutdownCalls& SystemShutdownCalls() {
    return kSystemCalls;
}

}  // namespace mire::platform
