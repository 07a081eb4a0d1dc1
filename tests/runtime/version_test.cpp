// The version three ways: the macros the headers give at compile time, what the library
// answers at run time, and what the shared libraries' files carry.
#include <stdio.h>

#include "file_version.h"
#include "mire.h"
#include "test_support.h"

namespace {

// The one number orders versions as their parts do only while minor and patch stay below
// 1000.
static_assert(MIRE_VERSION_MINOR < 1000 && MIRE_VERSION_PATCH < 1000);
#if MIRE_VERSION_NUMBER != \
    MIRE_VERSION_MAJOR * 1000000 + MIRE_VERSION_MINOR * 1000 + MIRE_VERSION_PATCH
#error "MIRE_VERSION_NUMBER must be usable in #if"
#endif

std::string Triple(uint32_t major, uint32_t minor, uint32_t patch) {
    char text[48];
    snprintf(text, sizeof text, "%u.%u.%u", static_cast<unsigned>(major),
             static_cast<unsigned>(minor), static_cast<unsigned>(patch));
    return text;
}

TEST(Version, TheMacrosStateThisRelease) {
    EXPECT_EQ(Triple(MIRE_VERSION_MAJOR, MIRE_VERSION_MINOR, MIRE_VERSION_PATCH), "5.9.3");
    EXPECT_STREQ(MIRE_VERSION_STRING, "5.9.3");
    EXPECT_EQ(MIRE_VERSION_NUMBER, 5009003);
}

TEST(Version, TheLibraryAnswersTheHeadersVersion) {
    EXPECT_EQ(MireGetVersionMajor(), uint32_t{MIRE_VERSION_MAJOR});
    EXPECT_EQ(MireGetVersionMinor(), uint32_t{MIRE_VERSION_MINOR});
    EXPECT_EQ(MireGetVersionPatch(), uint32_t{MIRE_VERSION_PATCH});
}

TEST(Version, TheSharedLibraryFilesCarryIt) {
    const auto versions = versiontest::SharedLibraryVersions(testsupport::ProgramDirectory());
    ASSERT_FALSE(versions.empty());
    for (const auto& [file, version] : versions)
        EXPECT_EQ(version, MIRE_VERSION_STRING) << file;
}

}  // namespace
