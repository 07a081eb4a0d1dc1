// The system language as Wine derives it from the locale it is started in. CTest starts this
// program a second time under a German locale built for the test (see CMakeLists.txt), with
// the identifier to expect in MIRE_EXPECT_LANGUAGE_ID.
#include <stdlib.h>
#include <windows.h>

#include <string>

#include "mire_config.h"
#include "test_support.h"

namespace {

TEST(SystemLanguage, FollowsTheLocaleWineStartsIn) {
    const char* expected = getenv("MIRE_EXPECT_LANGUAGE_ID");
    if (expected == nullptr || expected[0] == '\0')
        GTEST_SKIP() << "started without a chosen locale; the config_paths_test_de_locale run "
                        "starts Wine under one";
    const char* locales = getenv("MIRE_TEST_LOCALE_FILES");
    if (locales == nullptr || GetFileAttributesA(locales) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "the test locale could not be built (localedef or its sources missing)";
    EXPECT_EQ(MireGetSystemLanguageId(), static_cast<uint32_t>(strtoul(expected, nullptr, 10)));
    EXPECT_EQ(MireGetSystemLanguageId(), GetSystemDefaultLangID());
    char* tag = MireGetSystemLanguageTag();
    EXPECT_STREQ(tag, "de");
    MireFree(tag);
}

}  // namespace
