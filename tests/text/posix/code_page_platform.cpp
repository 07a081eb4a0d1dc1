// The ANSI code page here is the character set the locale environment names; these tests
// set the environment and check which character set the conversions use.
#include <stdlib.h>

#include <optional>
#include <string>

#include "ansi_code_page.h"
#include "mire_text.h"
#include "test_support.h"

namespace texttest {

// The locale need not be installed: its name alone gives the character set.
bool UseLatinAnsiCodePage(std::string*) {
    testsupport::SetEnvironment("LC_ALL", "de_DE.ISO-8859-1");
    return true;
}

}  // namespace texttest

namespace {

const char* const kLocaleVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// Sets the three locale variables for one test and puts the old values back afterwards.
class LocaleEnvironment {
  public:
    LocaleEnvironment() {
        for (int i = 0; i < 3; ++i) {
            const char* value = getenv(kLocaleVariables[i]);
            if (value != nullptr) saved_[i] = value;
        }
    }
    ~LocaleEnvironment() {
        for (int i = 0; i < 3; ++i)
            testsupport::SetEnvironment(kLocaleVariables[i],
                                        saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // nullptr removes a variable.
    void Set(const char* all, const char* ctype, const char* lang) {
        const char* values[] = {all, ctype, lang};
        for (int i = 0; i < 3; ++i)
            testsupport::SetEnvironment(kLocaleVariables[i], values[i]);
    }

  private:
    std::optional<std::string> saved_[3];
};

// What e acute becomes in the ANSI code page, or "failed".
std::string AnsiFormOfEAcute() {
    char out[8] = {};
    uint32_t size = sizeof out;
    if (MireWideToAnsi(out, &size, u"\u00E9") != MIRE_OK) return "failed";
    return std::string(out, size - 1);
}

TEST(AnsiCodePage, CharacterSetOfTheLocaleEnvironment) {
    struct Case {
        const char* all;
        const char* ctype;
        const char* lang;
        std::string form;
    };
    const Case cases[] = {
        {"C.UTF-8", "de_DE.ISO-8859-1", "de_DE.ISO-8859-1", "\xC3\xA9"},
        {nullptr, "de_DE.ISO-8859-1", "C.UTF-8", "\xE9"},
        // An empty variable counts as unset.
        {"", "", "de_DE.ISO-8859-1", "\xE9"},
        {nullptr, nullptr, "sr_RS.UTF-8@latin", "\xC3\xA9"},
        {nullptr, nullptr, "en_US.utf8", "\xC3\xA9"},
        // The C locale, named or by default, is ASCII.
        {nullptr, nullptr, nullptr, "?"},
        {"POSIX", nullptr, "C.UTF-8", "?"},
        {"C", nullptr, nullptr, "?"},
        // A locale without a character set that is not installed is the C locale too.
        {"xx_NOWHERE", nullptr, nullptr, "?"},
        // A character set that iconv does not know fails the conversion.
        {"de_DE.NO-SUCH-CHARSET", nullptr, nullptr, "failed"},
        // iconv's options are not taken from the environment.
        {"en_US.ANSI_X3.4-1968//TRANSLIT", nullptr, nullptr, "failed"},
    };
    LocaleEnvironment environment;
    for (const auto& c : cases) {
        environment.Set(c.all, c.ctype, c.lang);
        EXPECT_EQ(AnsiFormOfEAcute(), c.form)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

// Bytes that are invalid in the locale's character set become U+FFFD, one for each byte.
TEST(AnsiCodePage, InvalidBytesBecomeReplacementCharacters) {
    LocaleEnvironment environment;
    environment.Set("C.UTF-8", nullptr, nullptr);
    MireWChar out[8] = {};
    uint32_t size = sizeof out;
    ASSERT_STATUS(MireAnsiToWide(out, &size, "a\xFF\xC3z"), MIRE_OK);
    EXPECT_EQ(std::u16string(out, size / 2 - 1), u"a\uFFFD\uFFFDz");
    // The size asked for beforehand is the size written.
    uint32_t needed = 0;
    ASSERT_STATUS(MireAnsiToWide(nullptr, &needed, "a\xFF\xC3z"), MIRE_OK);
    EXPECT_EQ(needed, size);
}

}  // namespace
