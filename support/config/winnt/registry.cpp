// Registry values, environment expansion and the exact conversion to the ANSI code page.
#include <windows.h>

#include "config_platform.h"

namespace {

const wchar_t* Wide(const MireWChar* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace

namespace mire::platform {

// The products' keys are read in the registry's 32-bit view, where a 32-bit process finds
// them: on 64-bit Windows a 64-bit process would otherwise see the other view, so the 32-bit
// and 64-bit builds would answer differently on one machine. 32-bit Windows has only the one
// view and ignores the flag.
void* OpenInstallKey(const MireWChar* keyPath) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(keyPath), 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool QueryInstallValue(void* key, const MireWChar* name, uint32_t* type, void* data,
                       uint32_t* bytes) {
    DWORD valueType = 0;
    DWORD count = *bytes;
    const LONG result = RegQueryValueExW(static_cast<HKEY>(key), Wide(name), nullptr, &valueType,
                                         static_cast<BYTE*>(data), &count);
    *bytes = count;
    if (result != ERROR_SUCCESS) return false;
    *type = valueType;
    return true;
}

void CloseInstallKey(void* key) {
    RegCloseKey(static_cast<HKEY>(key));
}

uint32_t ExpandEnvironmentText(const MireWChar* text, MireWChar* out, uint32_t room) {
    return ExpandEnvironmentStringsW(Wide(text), reinterpret_cast<wchar_t*>(out), room);
}

// UTF-8 as the ANSI code page takes neither the best-fit flag nor the default-character
// report; there every valid character has its exact form and a lone surrogate is refused.
uint32_t WideToAnsiExact(const MireWChar* text, char* out, uint32_t room) {
    if (room == 0 || room > INT32_MAX) return 0;
    if (GetACP() == CP_UTF8) {
        return static_cast<uint32_t>(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, Wide(text),
                                                         -1, out, static_cast<int>(room), nullptr,
                                                         nullptr));
    }
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Wide(text), -1, out,
                                            static_cast<int>(room), nullptr, &usedDefault);
    return usedDefault ? 0 : static_cast<uint32_t>(written);
}

}  // namespace mire::platform
