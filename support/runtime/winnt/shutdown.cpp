// The shutdown's calls on Windows: window stations and desktops, the process token and the
// two shutdown calls.
#include <windows.h>

#include "runtime_platform.h"

namespace mire::platform {
namespace {

const wchar_t* Wide(const MireWChar* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// Posts the close message to one window and goes on with the next.
BOOL CALLBACK PostClose(HWND window, LPARAM) {
    // Posting does not wait for the window to answer, so a hung program cannot stall the
    // enumeration.
    PostMessageW(window, WM_CLOSE, 0, 0);
    // FALSE would end the enumeration here and leave the remaining windows without the message.
    return TRUE;
}

}  // namespace

void* CurrentStation() {
    return GetProcessWindowStation();
}

void* CurrentDesktop() {
    return GetThreadDesktop(GetCurrentThreadId());
}

void* OpenStationByName(const MireWChar* name) {
    return OpenWindowStationW(Wide(name), FALSE, MAXIMUM_ALLOWED);
}

void UseStation(void* station) {
    SetProcessWindowStation(static_cast<HWINSTA>(station));
}

void* OpenDesktopByName(const MireWChar* name) {
    return OpenDesktopW(Wide(name), 0, FALSE, MAXIMUM_ALLOWED);
}

// The system refuses the switch while the calling thread has windows or hooks on its current
// desktop.
void UseDesktop(void* desktop) {
    SetThreadDesktop(static_cast<HDESK>(desktop));
}

void CloseDesktopWindows(void* desktop) {
    EnumDesktopWindows(static_cast<HDESK>(desktop), PostClose, 0);
}

void ReleaseDesktop(void* desktop) {
    CloseDesktop(static_cast<HDESK>(desktop));
}

void ReleaseStation(void* station) {
    CloseWindowStation(static_cast<HWINSTA>(station));
}

void SleepMilliseconds(uint32_t milliseconds) {
    Sleep(milliseconds);
}

void* OpenShutdownToken() {
    HANDLE token;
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

void CloseShutdownToken(void* token) {
    CloseHandle(static_cast<HANDLE>(token));
}

bool QuerySystemVersion(uint32_t* major, uint32_t* minor) {
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version))) return false;
    *major = version.dwMajorVersion;
    *minor = version.dwMinorVersion;
    return true;
}

bool ExitSystem(uint32_t flags, uint32_t reason) {
    return ExitWindowsEx(flags, reason) != 0;
}

bool RequestShutdown(int32_t force, int32_t reboot) {
    return InitiateSystemShutdownW(nullptr, nullptr, 0, force, reboot) != 0;
}

}  // namespace mire::platform
