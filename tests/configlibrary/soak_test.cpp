// A host that runs for good: every export called many times in one process, and every module
// built here loaded and unloaded many times, with nothing of the process growing meanwhile.
#include <string>

#include "library_platform.h"
#include "mire_runtime.h"
#include "test_support.h"
#include "vyrncfg.h"

namespace {

constexpr const char* kBaseLibrary = "qwvbas32.dll";

// Runs `step` `count` times and checks that the process's usage after the whole run equals
// what it was after the first tenth (the warm-up fills caches of the loader and the heaps
// once). The heap may drift by less than a byte per step: a leaked block per step is at
// least eight.
template <typename Step>
void ExpectFlat(const char* what, uint32_t count, Step step) {
    const uint32_t warmUp = count / 10;
    for (uint32_t i = 0; i < warmUp; ++i)
        if (!step(i)) return;
    const ProcessUsage before = MeasureProcess();
    for (uint32_t i = warmUp; i < count; ++i)
        if (!step(i)) return;
    const ProcessUsage after = MeasureProcess();
    EXPECT_EQ(after.handles, before.handles) << what;
    EXPECT_EQ(after.freeTlsIndex, before.freeTlsIndex) << what;
    EXPECT_LE(after.mappings - before.mappings, kMappingSlack) << what;
    EXPECT_GE(after.mappings - before.mappings, -kMappingSlack) << what;
    EXPECT_LT(after.heapBytes - before.heapBytes, static_cast<int64_t>(count - warmUp)) << what;
}

class Soak : public testing::Test {
  protected:
    void SetUp() override {
        const std::string profile = testsupport::WriteTempFile(
            "soak-profile", "system_id=254\nsystem_id_ext=321\nstructure_found=yes\n");
        testsupport::SetEnvironment("QWVBAS_PROFILE", profile.c_str());
    }
    void TearDown() override { testsupport::SetEnvironment("QWVBAS_PROFILE", nullptr); }
};

TEST_F(Soak, EveryExportCalledAgainAndAgain) {
    const std::string path = testsupport::ProgramDirectory() + kConfigLibraryFile;
    ModuleHandle* library = MireLoadModule(path.c_str());
    ASSERT_NE(library, nullptr) << path;
    auto getInfo =
        reinterpret_cast<decltype(&VYRNGetSystemInfo)>(MireGetSymbol(library, "VYRNGetSystemInfo"));
    auto getType =
        reinterpret_cast<decltype(&VYRNGetSysType)>(MireGetSymbol(library, "VYRNGetSysType"));
    auto getSupported = reinterpret_cast<decltype(&VYRNGetSupportedSysType)>(
        MireGetSymbol(library, "VYRNGetSupportedSysType"));
    ASSERT_TRUE(getInfo != nullptr && getType != nullptr && getSupported != nullptr);

    // Each call must load the base library afresh and leave it unloaded.
    auto unloaded = [](const char* what, uint32_t i) {
        if (!testsupport::ModuleIsLoaded(kBaseLibrary)) return true;
        ADD_FAILURE() << what << ": the base library stayed loaded after call " << i;
        return false;
    };
    ExpectFlat("VYRNGetSystemInfo", kSoakCalls, [&](uint32_t i) {
        uint32_t id = 0, ext = 0, third = 0;
        uint16_t probe = 0;
        int32_t status = getInfo(&id, &ext, &third, &probe);
        if (status != 0 || id != 254 || ext != 321 || probe != 1) {
            ADD_FAILURE() << "call " << i << ": status " << status << ", identity " << id << "/"
                          << ext << ", probe " << probe;
            return false;
        }
        return unloaded("VYRNGetSystemInfo", i);
    });
    struct TypeExport {
        const char* name;
        int32_t (*call)(uint32_t*);
        uint32_t type;
    };
    for (const TypeExport& e : {TypeExport{"VYRNGetSysType", getType, 4},
                                TypeExport{"VYRNGetSupportedSysType", getSupported, 5}}) {
        ExpectFlat(e.name, kSoakCalls, [&](uint32_t i) {
            uint32_t type = 0;
            int32_t status = e.call(&type);
            if (status != 0 || type != e.type) {
                ADD_FAILURE() << e.name << " call " << i << ": status " << status << ", type "
                              << type;
                return false;
            }
            return unloaded(e.name, i);
        });
    }
    EXPECT_STATUS(MireUnloadModule(library), MIRE_OK);
}

TEST_F(Soak, EveryModuleLoadedAgainAndAgain) {
    for (const char* file : {kBaseLibrary, kConfigLibraryFile, kSupportLibraryFile}) {
        const std::string path = testsupport::ProgramDirectory() + file;
        ExpectFlat(file, kSoakLoads, [&](uint32_t i) {
            ModuleHandle* module = MireLoadModule(path.c_str());
            if (module == nullptr) {
                ADD_FAILURE() << path << " not loaded at cycle " << i;
                return false;
            }
            EXPECT_STATUS(MireUnloadModule(module), MIRE_OK);
            if (!testsupport::ModuleIsLoaded(file)) return true;
            ADD_FAILURE() << file << " stayed loaded at cycle " << i;
            return false;
        });
    }
}

}  // namespace
