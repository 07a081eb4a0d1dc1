// The system language from the locale variables, and the local time in a fixed time zone.
#include <stdlib.h>
#include <time.h>

#include <string>

#include "install_fixture.h"
#include "mire_config.h"
#include "test_support.h"

namespace {

// Restores the locale variables when a test ends.
class LocaleVariables : public testing::Test {
  protected:
    // The order is also the order of precedence that the table below expects, and the index ties
    // each name to its entries in set_ and saved_.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const char* value = getenv(kNames[i]);
            // An unset variable and an empty one both save as "", so this flag is what tells
            // TearDown whether to remove the variable or set it.
            set_[i] = value != nullptr;
            saved_[i] = value != nullptr ? value : "";
        }
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i)
            installtest::SetVariable(kNames[i], set_[i] ? saved_[i].c_str() : nullptr);
    }
    bool set_[3] = {};
    std::string saved_[3];
};

TEST_F(LocaleVariables, MappedOntoLanguageIdentifiers) {
    // The first variable that is not empty decides: with LC_ALL empty and LC_MESSAGES
    // "ja_JP.eucJP", the answer is 1041 although LANG is German. "C" and "POSIX" count as a choice
    // and give 1033. Encoding and modifier do not change the answer, an unknown territory falls
    // back to the language (de_XX gives 1031), and an unknown language to 1033.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        uint32_t id;
    } cases[] = {
        {nullptr, nullptr, nullptr, 1033},
        {nullptr, nullptr, "de_DE.UTF-8", 1031},
        {"fr_FR.UTF-8", "de_DE", "ja_JP", 1036},
        {"", "ja_JP.eucJP", "de_DE", 1041},
        {"", "", "zh_TW.Big5", 1028},
        {"C", "de_DE", "de_DE", 1033},
        {"POSIX", nullptr, nullptr, 1033},
        {"C.UTF-8", nullptr, nullptr, 1033},
        {nullptr, nullptr, "ko_KR.UTF-8", 1042},
        {nullptr, nullptr, "pt_PT.ISO-8859-1", 2070},
        {nullptr, nullptr, "pt_BR", 1046},
        {nullptr, nullptr, "de_AT@euro", 3079},
        {nullptr, nullptr, "de_AT.UTF-8@euro", 3079},
        {nullptr, nullptr, "en_GB.UTF-8", 2057},
        {nullptr, nullptr, "zh_CN.GB18030", 2052},
        {nullptr, nullptr, "es_ES.UTF-8", 1034},
        {nullptr, nullptr, "es_MX", 2058},
        {nullptr, nullptr, "de", 1031},
        {nullptr, nullptr, "de_XX", 1031},
        {nullptr, nullptr, "xx_YY", 1033},
        {nullptr, nullptr, "sr_RS@latin", 1033},
    };
    for (const auto& c : cases) {
        // All three are set or removed for each row, so nothing from the row before or from the
        // caller's environment takes part.
        installtest::SetVariable("LC_ALL", c.all);
        installtest::SetVariable("LC_MESSAGES", c.messages);
        installtest::SetVariable("LANG", c.lang);
        EXPECT_EQ(MireGetSystemLanguageId(), c.id)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    // Korean's Windows identifier has no tag of its own: like Windows, English.
    installtest::SetVariable("LC_ALL", "ko_KR.UTF-8");
    char* tag = MireGetSystemLanguageTag();
    EXPECT_STREQ(tag, "en_US");
    MireFree(tag);
}

TEST(LocalTimeFixedZone, ZeroPaddedDay) {
    const char* zone = getenv("TZ");
    // Copied at once, because setenv may invalidate the text that getenv returned.
    const std::string saved = zone != nullptr ? zone : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 315532800 is the start of 1980 in UTC; the remaining 93835 seconds are one day, 2 h, 3 min
    // and 55 s. The single-digit day shows the zero padding, where asctime would put a space.
    const int64_t seconds = 315626635;
    // Exactly enough: 24 characters, the line feed and the terminator.
    char buffer[26];
    EXPECT_EQ(MireFormatLocalTime(&seconds, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Wed Jan 02 02:03:55 1980\n");
    // POSIX zone strings count westwards, so "-1" lies one hour east of UTC. The rules put summer
    // time between the last Sundays of March and October.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // 2000-07-01 12:00:00 UTC is 14:00 in central European summer time.
    const int64_t summer = 962452800;
    EXPECT_EQ(MireFormatLocalTime(&summer, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "Sat Jul 01 14:00:00 2000\n");
    // The checks above are EXPECTs, so a failed one still gets here and the zone is put back.
    if (zone != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

}  // namespace
