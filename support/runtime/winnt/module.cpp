/*
 * Hands module loading, unloading and symbol lookup to the system loader; the handle from
 * LoadModule is what FindSymbol and UnloadModule take.
 */
#include <windows.h>

#include "runtime_platform.h"

namespace mire::platform {

void* LoadModule(const MireWChar* name) {
    return LoadLibraryW(reinterpret_cast<const wchar_t*>(name));
}

// FreeLibrary reports success with a non-zero result.
bool UnloadModule(void* module) {
    return FreeLibrary(static_cast<HMODULE>(module)) != 0;
}

void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace mire::platform
