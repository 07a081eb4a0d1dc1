// Modules through the dynamic loader. A name is handed to dlopen as it stands: a name with a
// slash is a path, a bare name is searched for by the loader's rules (the calling object's
// RUNPATH, LD_LIBRARY_PATH, the system's library directories).
#include <dlfcn.h>

#include "mire_runtime.h"
#include "runtime_platform.h"

namespace mire::platform {

void* LoadModule(const MireWChar* name) {
    // 255 UTF-16 units take at most 765 bytes of UTF-8.
    char narrow[1024];
    uint32_t size = sizeof narrow;
    if (MireUtf16ToUtf8(narrow, &size, name) != MIRE_OK) return nullptr;
    // Every import resolves at load time and nothing leaks into the global scope, as with
    // the Windows loader. dlmopen in the base namespace is dlopen, but it is not wrapped by
    // interposers such as the sanitizers, whose wrapper would make itself the caller whose
    // RUNPATH is searched.
    return dlmopen(LM_ID_BASE, narrow, RTLD_NOW | RTLD_LOCAL);
}

// dlclose reports success with 0.
bool UnloadModule(void* module) {
    return dlclose(module) == 0;
}

void* FindSymbol(void* module, const char* name) {
    return dlsym(module, name);
}

}  // namespace mire::platform
