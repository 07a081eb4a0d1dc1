/*
 * Checks MireReadConfigValue against files written to the temporary directory. A table pairs small
 * file contents with a key and the value expected, covering trimming, comments, line ends and the
 * 8450-character pieces in which long lines are read; a 20000-line file covers reading far beyond
 * the start. The remaining tests cover null or missing input and failing allocations. Results come
 * back as heap text the caller must free, so they pass through Take, except where a test looks at
 * the raw pointer.
 */
#include <string.h>

#include <optional>
#include <string>

#include "mire_config.h"
#include "test_support.h"

namespace {

using Text = std::optional<std::string>;

// Takes a result of MireReadConfigValue and frees it.
Text Take(char* value) {
    // Null becomes nullopt, which keeps a key that was not found apart from one found with an
    // empty value.
    if (value == nullptr) return std::nullopt;
    std::string copy = value;
    MireFree(value);
    return copy;
}

Text ReadValue(const std::string& path, const char* key, const char* defaultValue = nullptr) {
    return Take(MireReadConfigValue(path.c_str(), key, defaultValue));
}

struct Case {
    const char* what;
    // A std::string, since some contents hold a zero byte; those rows give the length themselves
    // (16 and 8), because construction from a plain literal would stop at the zero.
    std::string contents;
    const char* key;
    Text expected;  // nullopt: not found, so the default "dflt" comes back
};

const std::string kLong(8450, 'x');  // one full piece of the line buffer

// The boundary rows count characters. 8449 x's and the p of "port=7" fill the first piece, so the
// second is "ort=7": key "ort" is found and "port" is not. "k=" with 8447 x's and the line feed is
// exactly 8450, so the value is whole; with all 8450 x's after "k=", the first piece holds 8448 of
// them, which is kLong.substr(2).
const Case kCases[] = {
    {"indented comment", "  # port=1\n", "port", std::nullopt},
    {"semicolon comment", ";port=1\n", "port", std::nullopt},
    {"no inline comments", "port=1 ; note\n", "port", "1 ; note"},
    {"hash stays in the value", "port=1 # note\n", "port", "1 # note"},
    {"value trimmed", "port=  8080  \n", "port", "8080"},
    {"tabs trimmed, inner blanks kept", "\t port=\t 80 80\t \n", "port", "80 80"},
    {"empty value is found", "port=\n", "port", ""},
    {"blank value is found", "port= \t \n", "port", ""},
    {"last line without line feed", "a=1\nport=9", "port", "9"},
    {"case matters", "Port=1\n", "port", std::nullopt},
    {"blank before = belongs to the key", "port =1\n", "port", std::nullopt},
    {"key with its blank", "port =1\n", "port ", "1"},
    {"first match wins", "port=1\nport=2\n", "port", "1"},
    {"further = stay", "a=b=c\n", "a", "b=c"},
    {"quotes stay", "name=\"a b\"\n", "name", "\"a b\""},
    {"sections mean nothing", "[one]\nport=1\n[two]\nport=2\n", "port", "1"},
    {"line without = ignored", "port\nport=3\n", "port", "3"},
    {"key is a prefix", "portable=1\nport=2\n", "port", "2"},
    {"empty key", "=x\n", "", "x"},
    {"zero byte ends the line's text", std::string("port=1\0junk\nq=2\n", 16), "port", "1"},
    {"zero byte hides the =", std::string("port\0=1\n", 8), "port", std::nullopt},
    // Text reading: a carriage return before a line feed is dropped, any other one stays.
    {"CR LF lines", "a=1\r\nport=2\r\n", "port", "2"},
    {"CR CR LF keeps one CR", "port=2\r\r\n", "port", "2\r"},
    {"lone CR is not a line end", "port=2\rq=3\n", "port", "2\rq=3"},
    {"CR at the end of the file", "port=2\r", "port", "2\r"},
    {"Ctrl-Z ends the file", "a=1\x1A\nport=2\n", "port", std::nullopt},
    {"Ctrl-Z cuts the value",
     "port=2\x1A"
     "3\n",
     "port", "2"},
    // Lines of more than 8450 characters come in pieces, each parsed as a line.
    {"piece after a full one", kLong + "port=7\n", "port", "7"},
    {"piece boundary inside the key", kLong.substr(1) + "port=7\n", "ort", "7"},
    {"key cut at the boundary", kLong.substr(1) + "port=7\n", "port", std::nullopt},
    {"8450 with the line feed is one piece", "k=" + kLong.substr(3) + "\nport=1\n", "k",
     kLong.substr(3)},
    {"value cut at the boundary", "k=" + kLong + "\n", "k", kLong.substr(2)},
    {"comment's tail is a line", "#" + kLong.substr(1) + "port=5\n", "port", "5"},
    // The dropped carriage return does not count towards the line's length.
    {"CR LF at the piece boundary", "k=" + kLong.substr(3) + "\r\nport=1\r\n", "k",
     kLong.substr(3)},
};

TEST(ConfigFile, Cases) {
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            testsupport::WriteTempFile("case" + std::to_string(n++) + ".ini", c.contents);
        // Each case is read with and without a default, so a found empty value must come back as
        // "" in both, and a missing key as "dflt" here and as null below.
        EXPECT_EQ(ReadValue(path, c.key, "dflt"), c.expected.value_or("dflt"));
        EXPECT_EQ(ReadValue(path, c.key), c.expected);
    }
}

// Lines far from the start and carriage returns that meet the ends of the system's reads.
TEST(ConfigFile, LargeCrLfFile) {
    std::string contents;
    // The varying blanks and tabs shift where each CR LF falls. Key 4999 gets 2 blanks after the =
    // (one fixed, 4999 % 7 = 1 more) and 4999 % 3 = 1 tab at its end, and both are trimmed.
    for (int i = 0; i < 20000; ++i)
        contents += "key" + std::to_string(i) + " = " + std::string(i % 7, ' ') + "v" +
                    std::to_string(i) + std::string(i % 3, '\t') + "\r\n";
    const std::string path = testsupport::WriteTempFile("large.ini", contents);
    for (int i : {0, 1, 4999, 12345, 19999}) {
        const std::string key = "key" + std::to_string(i) + " ";
        EXPECT_EQ(ReadValue(path, key.c_str()), "v" + std::to_string(i));
    }
}

TEST(ConfigFile, MissingFileAndArguments) {
    const std::string missing = testsupport::TempDirectory() + "no-such-file.ini";
    const char* defaultValue = "fallback";
    char* copy = MireReadConfigValue(missing.c_str(), "port", defaultValue);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, defaultValue);  // a fresh copy, the caller's to free
    EXPECT_STREQ(copy, "fallback");
    MireFree(copy);
    EXPECT_EQ(ReadValue(missing, "port"), std::nullopt);
    EXPECT_EQ(ReadValue(missing, "port", ""), "");

    // A directory is not a readable file.
    EXPECT_EQ(ReadValue(testsupport::TempDirectory(), "port", "d"), "d");
    EXPECT_EQ(ReadValue("", "port", "d"), "d");
    EXPECT_EQ(Take(MireReadConfigValue(nullptr, "port", "d")), "d");

    const std::string path = testsupport::WriteTempFile("args.ini", "port=1\n");
    // A null key gives null even with a default, unlike a null path, which falls back to the
    // default.
    EXPECT_EQ(Take(MireReadConfigValue(path.c_str(), nullptr, "d")), std::nullopt);
    const std::string empty = testsupport::WriteTempFile("empty.ini", "");
    EXPECT_EQ(ReadValue(empty, "port", "d"), "d");
}

TEST(ConfigFile, AllocationFailureReleasesEverything) {
    const std::string path = testsupport::WriteTempFile("alloc.ini", "a=1\nport=8080\n");
    const std::string missing = testsupport::TempDirectory() + "alloc-missing.ini";
    struct Run {
        const std::string* path;
        const char* key;
        const char* defaultValue;
        const char* expected;
        uint32_t allocations;
    };
    const Run runs[] = {
        {&path, "port", "d", "8080", 2},  // the line buffer, then the value's copy
        {&path, "none", "d", "d", 2},     // the line buffer, then the default's copy
        {&missing, "port", "d", "d", 2},
        {&path, "none", nullptr, nullptr, 1},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.key);
        // With 2 allocations the loop runs three times: n = 1 and n = 2 fail, n = 3 meets no
        // failure, and n - 1 = 2 is returned.
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
            char* value = MireReadConfigValue(run.path->c_str(), run.key, run.defaultValue);
            // Out of memory gives nothing, default or not.
            if (mire::heap_testing::FailureFired() || run.expected == nullptr) {
                EXPECT_EQ(value, nullptr);
            } else {
                ASSERT_NE(value, nullptr);
                EXPECT_STREQ(value, run.expected);
            }
            // Must happen inside the operation, as the live blocks are compared right after it
            // returns.
            MireFree(value);
        });
        EXPECT_EQ(allocations, run.allocations);
    }
}

}  // namespace
