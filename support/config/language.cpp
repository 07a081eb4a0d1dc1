// Language mapping: Windows language identifiers to the ten tags of the product family's
// localised directories, and back.
#include <string.h>

#include "config_platform.h"
#include "mire_config.h"
#include "mire_text.h"

namespace {

struct LanguageRow {
    uint32_t id;
    const char* tag;
};

// In the order in which a tag is looked up.
constexpr LanguageRow kLanguages[] = {
    {1034, "es"}, {1031, "de"}, {1033, "en_US"}, {2057, "en_GB"}, {1036, "fr"},
    {1041, "ja"}, {2066, "ko"}, {1046, "pt_BR"}, {2052, "zh"},    {1028, "zh_TW"},
};

constexpr uint32_t kEnglishUs = 1033;

}  // namespace

extern "C" {

uint32_t MireGetSystemLanguageId(void) {
    return mire::platform::SystemLanguageId();
}

const char* MireLanguageTagFromId(uint32_t languageId) {
    for (const auto& row : kLanguages)
        if (row.id == languageId) return row.tag;
    return "en_US";
}

uint32_t MireLanguageIdFromTag(const char* tag, int32_t* status) {
    if (tag != nullptr) {
        for (const auto& row : kLanguages) {
            if (strcmp(row.tag, tag) == 0) {
                if (status != nullptr) *status = 0;
                return row.id;
            }
        }
    }
    if (status != nullptr) *status = -1;
    return kEnglishUs;
}

char* MireGetSystemLanguageTag(void) {
    return MireDuplicateText(MireLanguageTagFromId(MireGetSystemLanguageId()));
}

}  // extern "C"
