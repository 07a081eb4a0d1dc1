#include <dlfcn.h>

#include "library_platform.h"
#include "test_support.h"

const char* const kConfigLibraryFile = "libvyrncfg.so";

// Loading and unloading the library runs its attach and detach bookkeeping; a library that
// could not be unloaded again would keep its count for good.
void CheckPlatformProperties(const std::string& directory) {
    const std::string path = directory + kConfigLibraryFile;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    dlclose(handle);
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "library stayed loaded";
}
