// The shipped config library as a host sees it: loaded by file name, it offers exactly the
// three operations and nothing of the support layer inside it.
#include <string>

#include "library_platform.h"
#include "mire_runtime.h"
#include "test_support.h"

namespace {

TEST(ConfigLibrary, ExportsOnlyTheThreeOperations) {
    const std::string path = testsupport::ProgramDirectory() + kConfigLibraryFile;
    ModuleHandle* library = MireLoadModule(path.c_str());
    ASSERT_NE(library, nullptr) << path;
    for (const char* name : {"VYRNGetSystemInfo", "VYRNGetSysType", "VYRNGetSupportedSysType"}) {
        EXPECT_NE(MireGetSymbol(library, name), nullptr) << name;
    }
    for (const char* name : {"MireAlloc", "MireLoadModule", "ReadHostIdentity", "ClassifySystem",
                             "IsLibraryDetached", "OnProcessAttach"}) {
        EXPECT_EQ(MireGetSymbol(library, name), nullptr) << name;
    }
    EXPECT_STATUS(MireUnloadModule(library), MIRE_OK);
}

TEST(ConfigLibrary, PlatformProperties) {
    CheckPlatformProperties(testsupport::ProgramDirectory());
}

}  // namespace
