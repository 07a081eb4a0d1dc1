#include <stdio.h>
#include <string.h>

#include <string>

#include "mire_runtime.h"
#include "test_support.h"

namespace {

// The stand-in base hardware library sits beside every test program: a real module with
// two known entry points.
constexpr const char* kModule = "qwvbas32.dll";

std::string ReadFile(const std::string& path) {
    std::string data;
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return data;
    char chunk[8192];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, got);
    fclose(f);
    return data;
}

TEST(ModuleLoader, LoadsResolvesAndUnloads) {
    ASSERT_FALSE(testsupport::ModuleIsLoaded(kModule));
    ModuleHandle* first = MireLoadModule(kModule);
    ASSERT_NE(first, nullptr);
    ModuleHandle* second = MireLoadModule(kModule);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(testsupport::ModuleIsLoaded(kModule));

    EXPECT_NE(MireGetSymbol(first, "QWVBASHostInfoEx"), nullptr);
    EXPECT_EQ(MireGetSymbol(first, "QWVBASNoSuchEntry"), nullptr);
    EXPECT_EQ(MireGetSymbol(first, nullptr), nullptr);
    EXPECT_EQ(MireGetSymbol(nullptr, "QWVBASHostInfoEx"), nullptr);

    // A release only checks its arguments: resolved or not, a named one is accepted.
    EXPECT_STATUS(MireReleaseSymbol(first, "QWVBASHostInfoEx"), MIRE_OK);
    EXPECT_STATUS(MireReleaseSymbol(first, "NeverResolved"), MIRE_OK);
    EXPECT_STATUS(MireReleaseSymbol(first, nullptr), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireReleaseSymbol(nullptr, "QWVBASHostInfoEx"), MIRE_E_BAD_PARAMETER);

    // Two records over one reference-counted module: the first unload leaves it loaded.
    EXPECT_STATUS(MireUnloadModule(first), MIRE_OK);
    EXPECT_TRUE(testsupport::ModuleIsLoaded(kModule));
    EXPECT_STATUS(MireUnloadModule(second), MIRE_OK);
    EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
    EXPECT_STATUS(MireUnloadModule(nullptr), MIRE_E_BAD_PARAMETER);
}

TEST(ModuleLoader, RefusesNamesThatWouldLoadSomethingElse) {
    EXPECT_EQ(MireLoadModule(nullptr), nullptr);
    // An empty name would stand for the program itself.
    EXPECT_EQ(MireLoadModule(""), nullptr);
    EXPECT_EQ(MireLoadModule("no-such-module.dll"), nullptr);
    // A malformed name, and one whose over-long zero would cut it short before the system
    // sees it.
    EXPECT_EQ(MireLoadModule("qwvbas32\xFF.dll"), nullptr);
    const std::string path = testsupport::ProgramDirectory() + kModule;
    ModuleHandle* real = MireLoadModule(path.c_str());
    ASSERT_NE(real, nullptr);
    EXPECT_STATUS(MireUnloadModule(real), MIRE_OK);
    EXPECT_EQ(MireLoadModule((path + "\xC0\x80" + "junk").c_str()), nullptr);
    EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
}

// The UTF-16 name with its terminator must fit 512 bytes: 255 units load, 256 do not, even
// when a file of that name exists.
TEST(ModuleLoader, NameLimit) {
    const std::string image = ReadFile(testsupport::ProgramDirectory() + kModule);
    ASSERT_FALSE(image.empty());
    const std::string dir = testsupport::TempDirectory();
    ASSERT_LT(dir.size() + 10, 255u) << "temporary directory path too long for this test";
    for (size_t length : {255u, 256u}) {
        std::string name = std::string(length - dir.size() - 4, 'm') + ".dll";
        std::string path = testsupport::WriteTempFile(name, image);
        ASSERT_EQ(path.size(), length);
        ModuleHandle* module = MireLoadModule(path.c_str());
        if (length == 255) {
            ASSERT_NE(module, nullptr);
            EXPECT_STATUS(MireUnloadModule(module), MIRE_OK);
        } else {
            EXPECT_EQ(module, nullptr);
        }
    }
}

TEST(ModuleLoader, AllocationFailureReleasesEverything) {
    uint32_t allocations = testsupport::ForEachAllocationFailure([](uint32_t) {
        ModuleHandle* module = MireLoadModule(kModule);
        if (mire::heap_testing::FailureFired()) {
            EXPECT_EQ(module, nullptr);
            EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
        } else {
            ASSERT_NE(module, nullptr);
            EXPECT_STATUS(MireUnloadModule(module), MIRE_OK);
        }
    });
    EXPECT_EQ(allocations, 1u);
}

TEST(Heap, BlocksAndGuard) {
    void* empty = MireAlloc(0);
    ASSERT_NE(empty, nullptr);
    auto* block = static_cast<char*>(MireRealloc(nullptr, 4));
    ASSERT_NE(block, nullptr);
    memcpy(block, "abc", 4);
    block = static_cast<char*>(MireRealloc(block, 1 << 20));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "abc");
    mire::heap_testing::FailAllocation(1);
    EXPECT_EQ(MireRealloc(block, 1 << 21), nullptr);  // the old block stays valid
    EXPECT_STREQ(block, "abc");
    MireFree(block);
    MireFree(empty);
    MireFree(nullptr);

    uint32_t guard = 77, saved = 5;
    MireInitGuard(&guard);
    EXPECT_EQ(guard, 0u);
    MireEnterGuard(&saved, &guard);
    MireLeaveGuard(&saved);
    EXPECT_EQ(guard, 0u);
    EXPECT_EQ(MireGetVersionMajor() * 10000 + MireGetVersionMinor() * 100 + MireGetVersionPatch(),
              50903u);
}

}  // namespace
