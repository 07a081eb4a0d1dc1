// The system's default language from the locale the environment names for messages.
//
// The first set and non-empty of LC_ALL, LC_MESSAGES and LANG names the locale, as
// setlocale(LC_MESSAGES, "") would read it. Its character set (".UTF-8") and modifier
// ("@euro") are dropped; "C", "POSIX" and no locale at all are English (United States).
// "language_TERRITORY" gives the Windows identifier of that language in that territory, a
// territory missing from the table gives the language's default identifier, and a language
// missing from the table gives English (United States). Letters compare without regard to
// case.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "config_platform.h"

namespace mire::platform {

namespace {

constexpr uint32_t kEnglishUs = 0x0409;

struct LocaleRow {
    const char* name;
    uint32_t id;
};

// A language's default identifier.
constexpr LocaleRow kLanguages[] = {
    {"af", 0x0436},
    {"ar", 0x0401},
    {"be", 0x0423},
    {"bg", 0x0402},
    {"ca", 0x0403},
    {"cs", 0x0405},
    {"da", 0x0406},
    {"de", 0x0407},
    {"el", 0x0408},
    {"en", 0x0409},
    // Spain's identifier of the traditional sort, the one the language table knows.
    {"es", 0x040A},
    {"et", 0x0425},
    {"eu", 0x042D},
    {"fa", 0x0429},
    {"fi", 0x040B},
    {"fr", 0x040C},
    {"gl", 0x0456},
    {"he", 0x040D},
    {"hi", 0x0439},
    {"hr", 0x041A},
    {"hu", 0x040E},
    {"hy", 0x042B},
    {"id", 0x0421},
    {"is", 0x040F},
    {"it", 0x0410},
    {"ja", 0x0411},
    {"ka", 0x0437},
    {"kk", 0x043F},
    {"ko", 0x0412},
    {"lt", 0x0427},
    {"lv", 0x0426},
    {"mk", 0x042F},
    {"ms", 0x043E},
    {"nb", 0x0414},
    {"nl", 0x0413},
    {"nn", 0x0814},
    {"no", 0x0414},
    {"pl", 0x0415},
    {"pt", 0x0416},
    {"ro", 0x0418},
    {"ru", 0x0419},
    {"sk", 0x041B},
    {"sl", 0x0424},
    {"sq", 0x041C},
    {"sv", 0x041D},
    {"sw", 0x0441},
    {"th", 0x041E},
    {"tr", 0x041F},
    {"uk", 0x0422},
    {"ur", 0x0420},
    {"vi", 0x042A},
    {"zh", 0x0804},
};

// Languages in territories whose identifier is not the language's default.
constexpr LocaleRow kTerritories[] = {
    {"de_CH", 0x0807}, {"de_AT", 0x0C07}, {"de_LU", 0x1007}, {"de_LI", 0x1407}, {"en_GB", 0x0809},
    {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809}, {"en_ZA", 0x1C09},
    {"en_JM", 0x2009}, {"en_BZ", 0x2809}, {"en_TT", 0x2C09}, {"en_ZW", 0x3009}, {"en_PH", 0x3409},
    {"en_IN", 0x4009}, {"en_MY", 0x4409}, {"en_SG", 0x4809}, {"es_MX", 0x080A}, {"es_GT", 0x100A},
    {"es_CR", 0x140A}, {"es_PA", 0x180A}, {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A},
    {"es_PE", 0x280A}, {"es_AR", 0x2C0A}, {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A},
    {"es_PY", 0x3C0A}, {"es_BO", 0x400A}, {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A},
    {"es_PR", 0x500A}, {"es_US", 0x540A}, {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C},
    {"fr_LU", 0x140C}, {"fr_MC", 0x180C}, {"it_CH", 0x0810}, {"nl_BE", 0x0813}, {"pt_PT", 0x0816},
    {"sv_FI", 0x081D}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_SG", 0x1004}, {"zh_MO", 0x1404},
    {"ar_EG", 0x0C01},
};

bool SameName(const char* a, const char* b, size_t length) {
    if (strlen(a) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const char* MessagesLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(variable);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "";
}

}  // namespace

uint32_t SystemLanguageId() {
    const char* locale = MessagesLocale();
    const size_t length = strcspn(locale, ".@");
    if (length == 0 || SameName("C", locale, length) || SameName("POSIX", locale, length))
        return kEnglishUs;
    for (const auto& row : kTerritories)
        if (SameName(row.name, locale, length)) return row.id;
    const size_t language = strcspn(locale, "_.@");
    for (const auto& row : kLanguages)
        if (SameName(row.name, locale, language)) return row.id;
    return kEnglishUs;
}

}  // namespace mire::platform
