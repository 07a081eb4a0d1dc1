/*
 * Checks the conversions between UTF-16 and the ANSI and OEM code pages, first how they report and
 * accept buffer sizes, then which characters survive. Both protocol tests walk one table of
 * function pairs, so each expectation in their loops holds for both code pages. The content tests
 * go through two helpers that ask for the size, convert into a buffer of just that size and strip
 * the terminator. The OEM expectations are tied to code page 437, while the ANSI ones run only if
 * a Latin code page can be set up.
 */
#include <string.h>

#include <algorithm>
#include <string>

#include "ansi_code_page.h"
#include "mire_text.h"
#include "test_support.h"

namespace {

// Fill values that occur in no text converted here, so a position still holding one was not
// written.
constexpr MireWChar kUntouchedUnit = 0xAAAA;
constexpr char kUntouchedByte = '#';

using ToWide = MireStatus (*)(MireWChar*, uint32_t*, const char*);
using ToNarrow = MireStatus (*)(char*, uint32_t*, const MireWChar*);

struct Direction {
    const char* name;
    ToWide toWide;
    ToNarrow toNarrow;
};
const Direction kPages[] = {
    {"ANSI", MireAnsiToWide, MireWideToAnsi},
    {"OEM", MireOemToWide, MireWideToOem},
};

// Converts to UTF-16 with a size query first; "failed" on any error.
std::u16string Widen(ToWide convert, const std::string& text) {
    uint32_t size = 0;
    if (convert(nullptr, &size, text.c_str()) != MIRE_OK || size < 2) return u"failed";
    // The size is in bytes and includes the terminator: "abc" reports 8, which makes 4 units, the
    // last one for the 0.
    std::u16string out(size / 2, kUntouchedUnit);
    // A separate copy goes in, so the size reported by the real conversion can be compared with
    // the one the query promised.
    uint32_t written = size;
    if (convert(out.data(), &written, text.c_str()) != MIRE_OK || written != size ||
        out.back() != 0)
        return u"failed";
    out.pop_back();
    return out;
}

// Works as Widen does, but here a unit is one byte, so the smallest valid size is 1, the
// terminator alone.
std::string Narrow(ToNarrow convert, const std::u16string& text) {
    uint32_t size = 0;
    if (convert(nullptr, &size, text.c_str()) != MIRE_OK || size < 1) return "failed";
    std::string out(size, kUntouchedByte);
    uint32_t written = size;
    if (convert(out.data(), &written, text.c_str()) != MIRE_OK || written != size ||
        out.back() != '\0')
        return "failed";
    out.pop_back();
    return out;
}

TEST(CodePage, SizeProtocolToWide) {
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.name);
        // Eight units are 16 bytes; the sizes passed below count bytes, not units.
        MireWChar out[8];
        std::fill(out, out + 8, kUntouchedUnit);
        uint32_t size = 99;
        ASSERT_STATUS(page.toWide(out, &size, ""), MIRE_OK);
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(out[0], 0);

        // A size of 0 only asks, even with an output.
        std::fill(out, out + 8, kUntouchedUnit);
        size = 0;
        ASSERT_STATUS(page.toWide(out, &size, "abc"), MIRE_OK);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(out[0], kUntouchedUnit);
        size = 0;
        ASSERT_STATUS(page.toWide(out, &size, ""), MIRE_OK);
        EXPECT_EQ(size, 2u);
        EXPECT_EQ(out[0], kUntouchedUnit);
        size = 0;
        ASSERT_STATUS(page.toWide(nullptr, &size, "abc"), MIRE_OK);
        EXPECT_EQ(size, 8u);

        // Too small: failure, the size left as it was. A single byte holds no unit at all.
        for (uint32_t small : {1u, 6u, 7u}) {
            size = small;
            EXPECT_STATUS(page.toWide(out, &size, "abc"), MIRE_E_SYSTEM) << small;
            EXPECT_EQ(size, small);
        }
        // The loop above does not check what its failed calls leave in the buffer, so the marker
        // is set again before the check below.
        std::fill(out, out + 8, kUntouchedUnit);
        size = 1;
        EXPECT_STATUS(page.toWide(out, &size, ""), MIRE_E_SYSTEM);
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(out[0], kUntouchedUnit);

        size = 8;
        ASSERT_STATUS(page.toWide(out, &size, "abc"), MIRE_OK);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(std::u16string(out), u"abc");

        size = 8;
        EXPECT_STATUS(page.toWide(out, &size, nullptr), MIRE_E_SYSTEM);
        EXPECT_EQ(size, 8u);
        EXPECT_STATUS(page.toWide(out, nullptr, "abc"), MIRE_E_NOT_SUPPORTED);
    }
}

TEST(CodePage, SizeProtocolToNarrow) {
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.name);
        char out[8];
        memset(out, kUntouchedByte, sizeof out);
        uint32_t size = 99;
        ASSERT_STATUS(page.toNarrow(out, &size, u""), MIRE_OK);
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(out[0], '\0');
        size = 0;
        // The call before wrote a terminator here; without the marker back in place, the query
        // could not be seen to leave the buffer alone.
        out[0] = kUntouchedByte;
        ASSERT_STATUS(page.toNarrow(out, &size, u""), MIRE_OK);
        EXPECT_EQ(size, 1u);
        EXPECT_EQ(out[0], kUntouchedByte);
        // For an empty text both pages answer a null output even with a nonzero size; the end of
        // this test shows them differ for "abc".
        size = 7;
        ASSERT_STATUS(page.toNarrow(nullptr, &size, u""), MIRE_OK);
        EXPECT_EQ(size, 1u);

        size = 0;
        ASSERT_STATUS(page.toNarrow(out, &size, u"abc"), MIRE_OK);
        EXPECT_EQ(size, 4u);
        EXPECT_EQ(out[0], kUntouchedByte);
        // Three bytes hold the letters but not the terminator, so this is one short of enough.
        size = 3;
        EXPECT_STATUS(page.toNarrow(out, &size, u"abc"), MIRE_E_SYSTEM);
        EXPECT_EQ(size, 3u);
        size = 4;
        ASSERT_STATUS(page.toNarrow(out, &size, u"abc"), MIRE_OK);
        EXPECT_EQ(size, 4u);
        EXPECT_STREQ(out, "abc");

        size = 4;
        EXPECT_STATUS(page.toNarrow(out, &size, nullptr), MIRE_E_SYSTEM);
        EXPECT_EQ(size, 4u);
        EXPECT_STATUS(page.toNarrow(out, nullptr, u"abc"), MIRE_E_NOT_SUPPORTED);
    }

    // Without an output the OEM form asks for the size whatever the size says; the ANSI form
    // asks only with a size of 0 and otherwise fails.
    uint32_t size = 5;
    EXPECT_STATUS(MireWideToOem(nullptr, &size, u"abc"), MIRE_OK);
    EXPECT_EQ(size, 4u);
    size = 5;
    EXPECT_STATUS(MireWideToAnsi(nullptr, &size, u"abc"), MIRE_E_SYSTEM);
    EXPECT_EQ(size, 5u);
}

// Code page 437 both ways, with a character outside it.
TEST(CodePage, Oem437RoundTrip) {
    const std::u16string wide = u"Caf\u00E9 \u2591\u00C7\u00DF\u03C0 \u2500";
    const std::string oem = "Caf\x82 \xB0\x80\xE1\xE3 \xC4";
    EXPECT_EQ(Narrow(MireWideToOem, wide), oem);
    EXPECT_EQ(Widen(MireOemToWide, oem), wide);

    EXPECT_EQ(Narrow(MireWideToOem, u"a\u4E2Db"), "a?b");
    // A character beyond U+FFFF, and a lone surrogate, become one "?" for each unit.
    const char16_t lone[] = {u'x', 0xDC00, u'y', 0};
    EXPECT_EQ(Narrow(MireWideToOem, u"a\U0001F600b"), "a??b");
    EXPECT_EQ(Narrow(MireWideToOem, lone), "x?y");
    EXPECT_EQ(Widen(MireOemToWide, "a?b"), u"a?b");
    // Every byte of the code page has a character.
    std::string all;
    // Starts at 1 because a zero byte would end the text, which leaves 255 characters.
    for (int byte = 1; byte < 256; ++byte)
        all += static_cast<char>(byte);
    const std::u16string every = Widen(MireOemToWide, all);
    ASSERT_EQ(every.size(), 255u);
    // Getting the same bytes back also shows that no two bytes share a character, since a shared
    // one could return as only one of them.
    EXPECT_EQ(Narrow(MireWideToOem, every), all);
}

TEST(CodePage, AnsiRoundTripInALatinCodePage) {
    std::string why;
    if (!texttest::UseLatinAnsiCodePage(&why))
        GTEST_SKIP() << "needs a Latin ANSI code page: " << why;
    const std::u16string wide = u"na\u00EFve caf\u00E9 \u00FF";
    const std::string ansi = "na\xEFve caf\xE9 \xFF";
    EXPECT_EQ(Narrow(MireWideToAnsi, wide), ansi);
    EXPECT_EQ(Widen(MireAnsiToWide, ansi), wide);

    // The loss is one way: the character outside the page becomes "?", and that byte widens to a
    // plain question mark.
    EXPECT_EQ(Narrow(MireWideToAnsi, u"\u4E2D\u00E9"), "?\xE9");
    EXPECT_EQ(Widen(MireAnsiToWide, "?\xE9"), u"?\u00E9");
}

}  // namespace
