// The status texts, for every status the shared header lists: the header is read as text,
// so a status added there without a text of its own fails here.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

#include "mire_base.h"
#include "test_support.h"

namespace {

struct Listed {
    std::string name;
    long value;
};

// Every "#define MIRE_... ((MireStatus)N)" line of the header, N also in parentheses.
std::vector<Listed> StatusesOfTheHeader() {
    std::vector<Listed> statuses;
    FILE* header = fopen(MIRE_BASE_HEADER, "r");
    if (header == nullptr) return statuses;
    char line[256];
    const char cast[] = "((MireStatus)";
    while (fgets(line, sizeof line, header) != nullptr) {
        char name[64];
        if (sscanf(line, "#define %63s", name) != 1 || strncmp(name, "MIRE_", 5) != 0) continue;
        const char* at = strstr(line, cast);
        if (at == nullptr) continue;
        at += strlen(cast);
        if (*at == '(') ++at;
        char* end = nullptr;
        const long value = strtol(at, &end, 10);
        if (end != at) statuses.push_back({name, value});
    }
    fclose(header);
    return statuses;
}

TEST(StatusText, EveryListedStatusHasATextOfItsOwn) {
    const std::vector<Listed> statuses = StatusesOfTheHeader();
    ASSERT_FALSE(statuses.empty()) << "no statuses read from " << MIRE_BASE_HEADER;
    const std::string unknown = MireStatusText(INT32_MIN);
    std::set<std::string> texts;
    bool sawOk = false, sawSystem = false;
    for (const Listed& s : statuses) {
        const char* text = MireStatusText(static_cast<MireStatus>(s.value));
        ASSERT_NE(text, nullptr) << s.name;
        EXPECT_NE(text, unknown) << s.name << " has no text";
        EXPECT_TRUE(texts.insert(text).second) << s.name << " shares its text: " << text;
        sawOk |= s.name == "MIRE_OK" && s.value == MIRE_OK;
        sawSystem |= s.name == "MIRE_E_SYSTEM" && s.value == MIRE_E_SYSTEM;
    }
    // The reading found the first status and the one written with a negative number.
    EXPECT_TRUE(sawOk && sawSystem);
    EXPECT_STREQ(MireStatusText(MIRE_OK), "success");
    EXPECT_STREQ(MireStatusText(MIRE_E_NO_MEMORY), "out of memory or system resources");
}

TEST(StatusText, AnyOtherValueGetsTheGenericText) {
    for (MireStatus other : {4, 5, 8, 255, 258, 289, 292, -2, INT32_MIN, INT32_MAX})
        EXPECT_STREQ(MireStatusText(other), "unknown status") << other;
}

// The texts are static: the same storage on every call.
TEST(StatusText, TextsAreStatic) {
    const char* first = MireStatusText(MIRE_E_TIMEOUT);
    EXPECT_EQ(MireStatusText(MIRE_E_TIMEOUT), first);
    EXPECT_EQ(MireStatusText(12345), MireStatusText(-12345));
}

}  // namespace
