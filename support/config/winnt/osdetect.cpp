// Version, registry and system-metric queries of the operating-system detection.
#include <windows.h>

#include "config_platform.h"

namespace {

// The version functions are looked up at run time, so the layer loads on systems that lack
// them; they use the system's calling convention, which the pointer types must match.
using VerSetConditionMaskFn = ULONGLONG(WINAPI*)(ULONGLONG, DWORD, BYTE);
using VerifyVersionInfoAFn = BOOL(WINAPI*)(LPOSVERSIONINFOEXA, DWORD, DWORDLONG);

template <typename Fn>
Fn FindFunction(const char* module, const char* name) {
    HMODULE handle = GetModuleHandleA(module);
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the version record has its documented size");

}  // namespace

namespace mire::platform {

bool QueryWindowsVersion(bool* legacyFamily, uint32_t* majorVersion) {
    const DWORD version = GetVersion();
    *legacyFamily = (version & 0x80000000u) != 0;
    *majorVersion = version & 0xFF;
    return true;
}

// The block is two zero bytes longer than the data, so even a list stored without its
// terminators ends inside it.
char* ReadProductSuite(const char* keyPath, uint32_t* size) {
    HKEY key = nullptr;
    if (RegOpenKeyA(HKEY_LOCAL_MACHINE, keyPath, &key) != ERROR_SUCCESS) return nullptr;
    char* block = nullptr;
    DWORD type = 0;
    DWORD length = 0;
    if (RegQueryValueExA(key, "ProductSuite", nullptr, &type, nullptr, &length) == ERROR_SUCCESS &&
        length != 0 && length <= UINT32_MAX - 2) {
        block = static_cast<char*>(MireAlloc(length + 2));
        if (block != nullptr) {
            ZeroMemory(block, length + 2);
            if (RegQueryValueExA(key, "ProductSuite", nullptr, &type,
                                 reinterpret_cast<BYTE*>(block), &length) != ERROR_SUCCESS ||
                type != REG_MULTI_SZ) {
                MireFree(block);
                block = nullptr;
            }
        }
    }
    RegCloseKey(key);
    if (block != nullptr) *size = length;
    return block;
}

bool VersionApiReportsSuite() {
    auto setConditionMask = FindFunction<VerSetConditionMaskFn>("ntdll.dll", "VerSetConditionMask");
    if (setConditionMask == nullptr) return false;
    const ULONGLONG mask = setConditionMask(0, VER_SUITENAME, VER_AND);
    auto verifyVersionInfo =
        FindFunction<VerifyVersionInfoAFn>("KERNEL32.DLL", "VerifyVersionInfoA");
    if (verifyVersionInfo == nullptr) return false;
    OSVERSIONINFOEXA info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    info.wSuiteMask = VER_SUITE_TERMINAL;
    return verifyVersionInfo(&info, VER_SUITENAME, mask) != FALSE;
}

int32_t RemoteSessionMetric() {
    return GetSystemMetrics(SM_REMOTESESSION);
}

}  // namespace mire::platform
