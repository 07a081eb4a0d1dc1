/*
 * Checks the helpers for narrow text: trimming in place, duplicating on the heap, and searching
 * and comparing without regard to ASCII case. Trimming works inside the caller's buffer, so those
 * tests look at the bytes left behind as well as at the returned pointer. The duplicating
 * functions return blocks that the tests release with MireFree, and they are run again with
 * allocations made to fail. Search and comparison are driven by tables of cases.
 */
#include <string.h>

#include <string>

#include "mire_text.h"
#include "test_support.h"

namespace {

TEST(Trim, LeadingZeroesWhatItSkips) {
    // Offsets 0 and 1 are blanks, 2 is the letter and 3 the trailing blank. The returned start
    // points into this same array, and the later call on it overwrites offset 3.
    char text[] = "  x ";
    char* start = MireTrimLeading(text);
    EXPECT_EQ(start, text + 2);
    EXPECT_STREQ(start, "x ");
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], '\0');
    EXPECT_EQ(MireTrimTrailing(start), start);
    EXPECT_STREQ(start, "x");
    EXPECT_EQ(text[3], '\0');

    char mixed[] = "\t\r\n x\t";
    // The four leading characters are skipped, so the letter is at offset 4, where the next call
    // begins.
    EXPECT_STREQ(MireTrimLeading(mixed), "x\t");
    EXPECT_STREQ(MireTrimTrailing(mixed + 4), "x");

    // Vertical tab and form feed are not white space here.
    char formFeed[] = "\fx\v";
    EXPECT_EQ(MireTrimLeading(formFeed), formFeed);
    EXPECT_STREQ(MireTrimTrailing(formFeed), "\fx\v");

    char blank[] = " \t ";
    char* end = MireTrimLeading(blank);
    EXPECT_EQ(end, blank + 3);
    // Compares 4 bytes: the three zeroed blanks and the original terminator, which is where the
    // returned pointer stands.
    EXPECT_EQ(memcmp(blank, "\0\0\0", 4), 0);
    char blankToo[] = " \t ";
    EXPECT_STREQ(MireTrimTrailing(blankToo), "");

    char empty[] = "";
    EXPECT_EQ(MireTrimLeading(empty), empty);
    EXPECT_EQ(MireTrimTrailing(empty), empty);
    EXPECT_EQ(MireTrimLeading(nullptr), nullptr);
    EXPECT_EQ(MireTrimTrailing(nullptr), nullptr);
}

TEST(DuplicateText, CopiesWithSize) {
    // A value that the call has to replace: 4 for "abc" with its terminator, and 0 when there is
    // no text.
    uint32_t size = 99;
    char* copy = MireDuplicateTextEx("abc", &size);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    EXPECT_EQ(size, 4u);
    MireFree(copy);

    size = 99;
    EXPECT_EQ(MireDuplicateTextEx(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    char* plain = MireDuplicateText("");
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain, "");
    MireFree(plain);
}

TEST(DuplicateText, AllocationFailure) {
    // The body runs repeatedly with an allocation made to fail, and FailureFired tells which
    // outcome to expect in the current run. The returned count, checked below, pins one allocation
    // for each copy.
    const uint32_t allocations = testsupport::ForEachAllocationFailure([](uint32_t) {
        uint32_t size = 99;
        char* copy = MireDuplicateTextEx("abc", &size);
        if (mire::heap_testing::FailureFired()) {
            EXPECT_EQ(copy, nullptr);
            EXPECT_EQ(size, 0u);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(size, 4u);
        }
        // In a run whose allocation failed this passes null.
        MireFree(copy);
    });
    EXPECT_EQ(allocations, 1u);
    const uint32_t plain = testsupport::ForEachAllocationFailure([](uint32_t) {
        char* copy = MireDuplicateText("abc");
        if (mire::heap_testing::FailureFired()) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, "abc");
        }
        MireFree(copy);
    });
    EXPECT_EQ(plain, 1u);
}

TEST(FindTextNoCase, FoldsAsciiLettersOnly) {
    struct Case {
        const char* text;
        const char* pattern;
        int offset;  // -1 for no match
    };
    // The offset is that of the first match: "cab" is found at 2 in "abcABC", across the change of
    // case. An empty pattern matches at the start, even in empty text.
    const Case cases[] = {
        {"Hello World", "WORLD", 6},
        {"ab", "abc", -1},
        {"abc", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"xAbAB", "abab", 1},
        {"abcABC", "cab", 2},
        {"end", "END", 0},
        // Bytes beyond ASCII are compared as they are: Latin-1 capital and small e acute.
        {"\xC9", "\xE9", -1},
        // "[" and "{" differ by the case bit, but are not letters.
        {"[", "{", -1},
    };
    for (const auto& c : cases) {
        const char* found = MireFindTextNoCase(c.text, c.pattern);
        if (c.offset < 0)
            EXPECT_EQ(found, nullptr) << c.text << " / " << c.pattern;
        else
            EXPECT_EQ(found, c.text + c.offset) << c.text << " / " << c.pattern;
    }
    EXPECT_EQ(MireFindTextNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(MireFindTextNoCase("a", nullptr), nullptr);
}

// The exact difference is pinned, not just its sign. Letters are folded to lower case before
// subtracting, so "abc" against "abd" gives 99 - 100 = -1.
TEST(CompareTextNoCase, FoldedByteDifferenceOfTheLastPair) {
    struct Case {
        const char* a;
        const char* b;
        uint32_t n;
        int32_t result;
    };
    // A text that ends early contributes its zero byte: "ab" against "abc" gives 0 - 99. The limit
    // n stops the walk first when it is smaller, so "abc" and "ABD" are equal over 2 characters.
    const Case cases[] = {
        {"ABC", "abc", 3, 0},
        {"abc", "abd", 3, 'c' - 'd'},
        {"abc", "ABD", 2, 0},
        {"abc", "xyz", 0, 0},
        {"ab", "abc", 5, -'c'},
        {"abc", "ab", 5, 'c'},
        {"Zebra", "zEBRA", 100, 0},
        // Unsigned bytes: 233 is above every ASCII letter.
        {"\xE9", "a", 1, 0xE9 - 'a'},
        {"a", "\xE9", 1, 'a' - 0xE9},
        // Only A to Z fold: "[" stays 91 while "{" is 123.
        {"[", "{", 1, '[' - '{'},
        {"@", "`", 1, '@' - '`'},
        // The walk ends at a zero byte in a, whatever follows.
        {"a\0x", "a\0y", 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MireCompareTextNoCase(c.a, c.b, c.n), c.result) << c.a << " / " << c.b;
    // A null text compares like an empty one: against "a" the result is 0 - 97.
    EXPECT_EQ(MireCompareTextNoCase(nullptr, nullptr, 4), 0);
    EXPECT_EQ(MireCompareTextNoCase(nullptr, "a", 4), -'a');
}

}  // namespace
