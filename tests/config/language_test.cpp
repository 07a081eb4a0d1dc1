// Language identifiers to tags and back, and the system's language as a tag.
#include <string>

#include "mire_config.h"
#include "test_support.h"

namespace {

// The tag alone does not tell whether an identifier was known: 1033 has en_US as its own tag,
// while 3079 or 0 get the same text as a fallback.
TEST(Language, TagFromId) {
    const struct {
        uint32_t id;
        const char* tag;
    } cases[] = {
        {1033, "en_US"},
        {1031, "de"},
        {1036, "fr"},
        {1034, "es"},
        {1041, "ja"},
        {2052, "zh"},
        {1028, "zh_TW"},
        {2066, "ko"},
        {1046, "pt_BR"},
        {2057, "en_GB"},
        // Other variants of the same languages have no tag of their own.
        {3079, "en_US"},
        {1042, "en_US"},
        {2070, "en_US"},
        {3082, "en_US"},
        {0, "en_US"},
        {0xFFFFFFFF, "en_US"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MireLanguageTagFromId(c.id), c.tag) << c.id;
}

TEST(Language, IdFromTag) {
    const struct {
        const char* tag;
        uint32_t id;
        int32_t status;
    } cases[] = {
        {"en_US", 1033, 0},  {"zh", 2052, 0},    {"zh_TW", 1028, 0}, {"ko", 2066, 0},
        {"es", 1034, 0},     {"en_GB", 2057, 0}, {"pt_BR", 1046, 0}, {"en", 1033, -1},
        {"EN_US", 1033, -1}, {"de ", 1033, -1},  {"", 1033, -1},     {"zh_T", 1033, -1},
        {nullptr, 1033, -1},
    };
    for (const auto& c : cases) {
        int32_t status = 99;
        EXPECT_EQ(MireLanguageIdFromTag(c.tag, &status), c.id) << (c.tag ? c.tag : "(absent)");
        EXPECT_STATUS(status, c.status) << (c.tag ? c.tag : "(absent)");
    }
    EXPECT_EQ(MireLanguageIdFromTag(nullptr, nullptr), 1033u);
    EXPECT_EQ(MireLanguageIdFromTag("de", nullptr), 1031u);
}

TEST(Language, SystemTag) {
    char* tag = MireGetSystemLanguageTag();
    ASSERT_NE(tag, nullptr);
    EXPECT_STREQ(tag, MireLanguageTagFromId(MireGetSystemLanguageId()));
    MireFree(tag);
    // The copy must be null exactly when the allocation failure fired: a failure may neither go
    // unnoticed nor be reported without cause.
    testsupport::ForEachAllocationFailure([](uint32_t) {
        char* copy = MireGetSystemLanguageTag();
        EXPECT_EQ(copy == nullptr, mire::heap_testing::FailureFired());
        MireFree(copy);
    });
}

}  // namespace
