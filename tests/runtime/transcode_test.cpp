/*
 * Pins exact results of the public text conversions with literal expected units and bytes: first
 * the operations on one code point, then those on zero-terminated strings. Code-point calls count
 * units or bytes of one character, while string calls give their size in bytes and include the
 * terminator. ToUtf16 and ToUtf8 query the size, then convert, and the round-trip tests feed the
 * output of one to the other. The remaining tests call the operations directly to fix what a
 * failure leaves behind: the status, the size and the part of the output already written. The
 * tests share no state.
 */
#include <string.h>

#include <string>
#include <vector>

#include "mire_runtime.h"
#include "test_support.h"

namespace {

// One value and the UTF-16 units it must encode to; the length of the vector is also the expected
// count.
struct Utf16Case {
    uint32_t codePoint;
    std::vector<MireWChar> units;
};

TEST(CodePointToUtf16, EncodesAndDecodesBack) {
    // The decimal rows are the two ends of the pair range. 65536 is 0x10000, which leaves 0 after
    // subtracting 0x10000 and so gives 0xD800, 0xDC00. 1114111 is 0x10FFFF, which leaves 0xFFFFF
    // and gives 0xDBFF, 0xDFFF.
    const Utf16Case cases[] = {
        {0x41, {0x41}},     {0xD800, {0xD800}},  // surrogate values are encoded, not refused
        {0xFFFF, {0xFFFF}}, {65536, {55296, 56320}}, {1114111, {56319, 57343}},
    };
    for (const auto& c : cases) {
        MireWChar out[2] = {0xAAAA, 0xAAAA};
        // With a null output the count is only a result, so starting from 0 must not be taken as
        // having no room.
        uint32_t count = 0;
        ASSERT_STATUS(MireCodePointToUtf16(nullptr, &count, c.codePoint), MIRE_OK);
        EXPECT_EQ(count, c.units.size());
        count = 2;
        ASSERT_STATUS(MireCodePointToUtf16(out, &count, c.codePoint), MIRE_OK);
        ASSERT_EQ(count, c.units.size());
        EXPECT_EQ(std::vector<MireWChar>(out, out + count), c.units) << c.codePoint;
        // Encoding accepts a surrogate value but decoding refuses a lone one, so 0xD800 cannot
        // make the trip back.
        if (c.codePoint < 0xD800 || c.codePoint > 0xDFFF) {
            // After a one-unit result out[1] still holds the 0xAAAA filler, so a zero takes its
            // place before decoding.
            MireWChar terminated[3] = {out[0], count == 2 ? out[1] : MireWChar(0), 0};
            uint32_t back = 0;
            EXPECT_STATUS(MireUtf16ToCodePoint(&back, terminated), MIRE_OK);
            EXPECT_EQ(back, c.codePoint);
        }
    }
}

TEST(CodePointToUtf16, RefusesOutOfRangeAndShortOutput) {
    MireWChar out[2] = {7, 7};
    uint32_t count = 2;
    // 1114112 is 0x110000, one past the last code point. The room is sufficient, so the value
    // alone causes the refusal, and the output keeps its 7.
    EXPECT_STATUS(MireCodePointToUtf16(out, &count, 1114112), MIRE_E_INVALID_STATE);
    EXPECT_EQ(out[0], 7);
    for (uint32_t cp : {0u, 0x41u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
        count = 0;
        EXPECT_STATUS(MireCodePointToUtf16(out, &count, cp), MIRE_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(count, 0u);
    }
    // Room for one unit of a pair: the high half must not be written alone, and count keeps the
    // room given instead of reporting the two units needed.
    count = 1;
    EXPECT_STATUS(MireCodePointToUtf16(out, &count, 0x10000), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(out[0], 7);
}

TEST(Utf16ToCodePoint, LoneSurrogatesFail) {
    struct Case {
        std::vector<MireWChar> units;
        MireStatus status;
        uint32_t codePoint;
    };
    const Case cases[] = {
        {{0, 0}, MIRE_OK, 0},
        {{0xDC00, 0x41}, MIRE_E_INVALID_STATE, 0xDC00},  // low surrogate first
        {{0xD800, 0}, MIRE_E_INVALID_STATE, 0xD800},     // high surrogate at the end
        {{0xD800, 0x41}, MIRE_E_INVALID_STATE, 0xD800},
        {{0xD800, 0xD800}, MIRE_E_INVALID_STATE, 0xD800},
        {{0xDBFF, 0xDFFF}, MIRE_OK, 0x10FFFF},
    };
    for (const auto& c : cases) {
        // A starting value that no case expects shows that the result is written on failure too: a
        // refused surrogate comes back as the first unit itself, as 0xD800 does for 0xD800, 0x41.
        uint32_t cp = 12345;
        EXPECT_STATUS(MireUtf16ToCodePoint(&cp, c.units.data()), c.status);
        EXPECT_EQ(cp, c.codePoint);
    }
}

TEST(CodePointToUtf8, EveryFormLength) {
    struct Case {
        uint32_t value;
        std::string bytes;
    };
    // Most values sit at the edge of a form length: 0x7F is the last of one byte and 0x80 the
    // first of two, and so on up to 0x7FFFFFFF, the last of six. This operation therefore goes
    // past 0x10FFFF, unlike the string conversion to UTF-16.
    const Case cases[] = {
        {0, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {66376, "\xF0\x90\x8D\x88"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
        {0x200000, "\xF8\x88\x80\x80\x80"},
        {0x3FFFFFF, "\xFB\xBF\xBF\xBF\xBF"},
        {0x4000000, "\xFC\x84\x80\x80\x80\x80"},
        {0x7FFFFFFF, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const auto& c : cases) {
        char out[8];
        uint32_t count = 0;
        ASSERT_STATUS(MireCodePointToUtf8(nullptr, &count, c.value), MIRE_OK);
        EXPECT_EQ(count, c.bytes.size());
        // One byte less than the form needs, which is 0 for the one-byte forms.
        count = static_cast<uint32_t>(c.bytes.size()) - 1;
        EXPECT_STATUS(MireCodePointToUtf8(out, &count, c.value), MIRE_E_BUFFER_TOO_SMALL);
        count = sizeof out;
        ASSERT_STATUS(MireCodePointToUtf8(out, &count, c.value), MIRE_OK);
        EXPECT_EQ(std::string(out, count), c.bytes) << c.value;

        // Starts at 1 so that decoding the value 0 is seen to write its result.
        uint32_t back = 1, used = 0;
        std::string terminated = c.bytes + std::string(1, '\0');
        ASSERT_STATUS(MireUtf8ToCodePoint(&back, terminated.c_str(), &used), MIRE_OK);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(used, c.value == 0 ? 1u : c.bytes.size());
    }
    uint32_t count = 8;
    char out[8];
    EXPECT_STATUS(MireCodePointToUtf8(out, &count, 0x80000000u), MIRE_E_INVALID_STATE);
}

TEST(Utf8ToCodePoint, MalformedForms) {
    struct Case {
        std::string bytes;
        MireStatus status;
        uint32_t value;
    };
    // Over-long and unchecked forms yield whatever their payload bits add up to. For C2 41 the
    // lead gives 2, shifted left by 6 to 0x80, and the low six bits of 0x41 add 1, making 0x81.
    const Case cases[] = {
        {"\xC0\x80", MIRE_OK, 0},  // over-long forms are accepted
        {"\xC1\x81", MIRE_OK, 0x41},
        {"\xC2\x41", MIRE_OK, 0x81},        // following bytes are not checked
        {"\x80", MIRE_E_INVALID_STATE, 0},  // no form starts with a following byte
        {"\xBF\x80", MIRE_E_INVALID_STATE, 0},
        {"\xFE\x80\x80\x80\x80\x80\x80", MIRE_E_INVALID_STATE, 0},
        {"\xFF", MIRE_E_INVALID_STATE, 0},
        {"\xC2", MIRE_E_INVALID_STATE, 0},  // cut short by the terminator
        {"\xE2\x82", MIRE_E_INVALID_STATE, 0},
        {"\xFC\x80\x80\x80\x80", MIRE_E_INVALID_STATE, 0},
    };
    for (const auto& c : cases) {
        // The failing cases expect 0, not 99, so a refused form must clear the value.
        uint32_t value = 99, used = 0;
        EXPECT_STATUS(MireUtf8ToCodePoint(&value, c.bytes.c_str(), &used), c.status) << c.bytes;
        EXPECT_EQ(value, c.value);
    }
}

// Converts with the two-call protocol: ask for the size, then convert into exactly that.
std::u16string ToUtf16(const std::string& text, MireStatus* status) {
    uint32_t size = 0;
    *status = MireUtf8ToUtf16(nullptr, &size, text.c_str());
    // A failed query returns an empty string, so callers have to look at the status to tell this
    // from an empty text.
    if (*status != MIRE_OK) return {};
    // The size is in bytes, hence the halving. The filler is not zero, so the check of the last
    // unit proves that the terminator was written.
    std::u16string out(size / 2, u'\xAAAA');
    *status = MireUtf8ToUtf16(out.data(), &size, text.c_str());
    EXPECT_EQ(size, out.size() * 2);
    EXPECT_EQ(out.back(), 0);
    // The terminator was counted in the size, so it is dropped here to let the result compare
    // equal to a plain string.
    out.pop_back();
    return out;
}

std::string ToUtf8(const std::u16string& text, MireStatus* status) {
    uint32_t size = 0;
    *status = MireUtf16ToUtf8(nullptr, &size, text.c_str());
    if (*status != MIRE_OK) return {};
    // Here the size already equals the number of chars, so nothing is halved.
    std::string out(size, '\x55');
    *status = MireUtf16ToUtf8(out.data(), &size, text.c_str());
    EXPECT_EQ(size, out.size());
    EXPECT_EQ(out.back(), 0);
    out.pop_back();
    return out;
}

TEST(StringConversion, RoundTrips) {
    const std::string texts[] = {
        "",
        "A",
        "plain ASCII text that is longer than one block of eight",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x90\x8D\x88 \xF4\x8F\xBF\xBF end",
        std::string(1000, 'x') + "\xE6\x97\xA5" + std::string(13, 'y'),
    };
    for (const auto& text : texts) {
        MireStatus status;
        std::u16string wide = ToUtf16(text, &status);
        ASSERT_STATUS(status, MIRE_OK) << text;
        EXPECT_EQ(ToUtf8(wide, &status), text);
        EXPECT_STATUS(status, MIRE_OK);
    }
    MireStatus status;
    // The bytes decode to 0x10348. Less 0x10000 that is 0x348, whose upper ten bits are 0 and
    // lower ten 0x348, giving 0xD800 and 0xDC00 + 0x348 = 0xDF48.
    EXPECT_EQ(ToUtf16("\xF0\x90\x8D\x88", &status), (std::u16string{0xD800, 0xDF48}));
    uint32_t size = 0;
    std::u16string pair{0xD800, 0xDF48};
    ASSERT_STATUS(MireUtf16ToUtf8(nullptr, &size, pair.c_str()), MIRE_OK);
    // Four bytes for the pair and one for the terminator.
    EXPECT_EQ(size, 5u);
}

TEST(StringConversion, SizeProtocol) {
    uint32_t size = 0;
    ASSERT_STATUS(MireUtf8ToUtf16(nullptr, &size, ""), MIRE_OK);
    EXPECT_EQ(size, 2u);
    ASSERT_STATUS(MireUtf8ToUtf16(nullptr, &size, "A"), MIRE_OK);
    EXPECT_EQ(size, 4u);

    // Three bytes hold the unit for "A" but not the terminator.
    MireWChar out[4] = {9, 9, 9, 9};
    size = 3;
    EXPECT_STATUS(MireUtf8ToUtf16(out, &size, "A"), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[0], u'A');
    EXPECT_EQ(out[1], 9);

    // A pair needs two units of room at once; none of it is written into one.
    size = 4;
    EXPECT_STATUS(MireUtf8ToUtf16(out, &size, "A\xF0\x90\x8D\x88"), MIRE_E_BUFFER_TOO_SMALL);
    // The 9 is left from the initial fill: neither half of the pair nor a terminator went into the
    // free unit.
    EXPECT_EQ(out[1], 9);

    size = 0;
    ASSERT_STATUS(MireUtf16ToUtf8(nullptr, &size, u""), MIRE_OK);
    EXPECT_EQ(size, 1u);
    char narrow[8];
    memset(narrow, '#', sizeof narrow);
    size = 1;
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, &size, u"\u00E9"), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(narrow[0], '#');
    // The character fits, its terminator does not: the character stays in the output.
    size = 2;
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, &size, u"\u00E9"), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(narrow[0], '\xC3');
    // The terminator must not land beyond the two bytes given, even though the array has room for
    // it.
    EXPECT_EQ(narrow[2], '#');
    size = 3;
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, &size, u"\u00E9"), MIRE_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_STREQ(narrow, "\xC3\xA9");
}

TEST(StringConversion, FailuresKeepWhatWasConverted) {
    MireWChar out[8];
    uint32_t size = sizeof out;
    EXPECT_STATUS(MireUtf8ToUtf16(out, &size, "ab\xE2\x82"), MIRE_E_INVALID_STATE);
    // A failure leaves the size as it was passed, which is why the next call can use it without a
    // reset.
    EXPECT_EQ(size, sizeof out);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], u'b');
    EXPECT_STATUS(MireUtf8ToUtf16(out, &size, "\xF4\x90\x80\x80"),
                  MIRE_E_INVALID_STATE);  // > 0x10FFFF
    // The form decodes to 0x200000, which UTF-16 cannot hold; the size query refuses it just as a
    // real conversion does.
    EXPECT_STATUS(MireUtf8ToUtf16(nullptr, &size, "\xF8\x88\x80\x80\x80"), MIRE_E_INVALID_STATE);
    EXPECT_STATUS(MireUtf8ToUtf16(out, nullptr, "a"), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireUtf8ToUtf16(out, &size, nullptr), MIRE_E_BAD_PARAMETER);

    // An over-long form of 0 puts a zero unit inside the output.
    size = sizeof out;
    ASSERT_STATUS(MireUtf8ToUtf16(out, &size, "a\xC0\x80z"), MIRE_OK);
    // Four units of two bytes: a, the embedded zero, z and the terminator. The size is thus the
    // only way to find the real end of such an output.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], u'z');

    char narrow[8];
    size = sizeof narrow;
    // The high surrogate is followed directly by the terminator, so the check for its partner
    // meets the zero.
    const MireWChar endsHigh[] = {u'x', 0xD800, 0};
    const MireWChar startsLow[] = {0xDC00, u'x', 0};
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, &size, endsHigh), MIRE_E_INVALID_STATE);
    EXPECT_EQ(narrow[0], 'x');
    EXPECT_STATUS(MireUtf16ToUtf8(nullptr, &size, startsLow), MIRE_E_INVALID_STATE);
    EXPECT_EQ(size, sizeof narrow);
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, nullptr, u"a"), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireUtf16ToUtf8(narrow, &size, nullptr), MIRE_E_BAD_PARAMETER);
}

}  // namespace

namespace {

// With every buffer smaller than needed, a conversion fails with 16, keeps the size, and has
// written exactly the whole characters that fit, nothing beyond them.
TEST(StringConversion, EveryShortBufferKeepsWholeCharacters) {
    std::string text;
    for (int i = 0; i < 6; ++i)
        text += "ab\xC3\xA9 \xE2\x82\xAC\xF0\x9F\x98\x80xyz0123456789ABCDEFGHIJ";
    MireStatus status;
    const std::u16string wide = ToUtf16(text, &status);
    ASSERT_STATUS(status, MIRE_OK);

    // Character boundaries in both encodings.
    std::vector<uint32_t> narrowEnds{0}, wideEnds{0};
    // Walks the text by character, with i in bytes and w in units. The first ends are 0, 1, 2, 4,
    // 5, 8, 12 in bytes and 0, 1, 2, 3, 4, 5, 7 in units.
    for (size_t i = 0, w = 0; i < text.size();) {
        uint32_t cp, used;
        ASSERT_STATUS(MireUtf8ToCodePoint(&cp, text.c_str() + i, &used), MIRE_OK);
        i += used;
        w += cp >= 0x10000 ? 2 : 1;
        narrowEnds.push_back(static_cast<uint32_t>(i));
        wideEnds.push_back(static_cast<uint32_t>(w));
    }
    // The ends ascend, so the last one not above the room wins: with 11 bytes of room the answer
    // is 8, because the four-byte character would end at 12.
    auto fitting = [](const std::vector<uint32_t>& ends, uint32_t room) {
        uint32_t best = 0;
        for (uint32_t e : ends) {
            if (e <= room) best = e;
        }
        return best;
    };

    // The last size tried equals the text length: all characters fit and only the terminator does
    // not.
    for (uint32_t given = 0; given < text.size() + 1; ++given) {
        // Eight extra chars of filler make a write past the given size visible.
        std::string out(given + 8, '#');
        uint32_t size = given;
        ASSERT_STATUS(MireUtf16ToUtf8(out.data(), &size, wide.c_str()), MIRE_E_BUFFER_TOO_SMALL);
        ASSERT_EQ(size, given);
        uint32_t kept = fitting(narrowEnds, given);
        ASSERT_EQ(out.substr(0, kept), text.substr(0, kept)) << given;
        ASSERT_EQ(out.substr(kept), std::string(out.size() - kept, '#')) << given;
    }
    for (uint32_t given = 0; given < wide.size() * 2 + 2; ++given) {
        std::u16string out(given / 2 + 8, u'#');
        uint32_t size = given;
        ASSERT_STATUS(MireUtf8ToUtf16(out.data(), &size, text.c_str()), MIRE_E_BUFFER_TOO_SMALL);
        ASSERT_EQ(size, given);
        // An odd size loses its last byte: 7 bytes are room for 3 units.
        uint32_t kept = fitting(wideEnds, given / 2);
        ASSERT_EQ(out.substr(0, kept), wide.substr(0, kept)) << given;
        ASSERT_EQ(out.substr(kept), std::u16string(out.size() - kept, u'#')) << given;
    }
}

// A malformed character far into a long text is found whatever the buffer size.
TEST(StringConversion, LateFailuresInLongTexts) {
    std::string text(300, 'a');
    text += "\xE2\x82";
    std::u16string wide(300, u'b');
    wide += u'\xDC00';
    // Whichever problem comes first in text order sets the status. The 300 good characters need
    // 600 bytes as UTF-16, so 601 reaches the malformed form and reports it, while 100 runs out of
    // room earlier.
    for (uint32_t given : {0u, 1u, 100u, 601u, 602u, 604u, 4096u}) {
        std::u16string out(given / 2 + 1, u'\0');
        uint32_t size = given;
        EXPECT_STATUS(MireUtf8ToUtf16(out.data(), &size, text.c_str()),
                      given / 2 >= 300 ? MIRE_E_INVALID_STATE : MIRE_E_BUFFER_TOO_SMALL)
            << given;
        std::string narrow(given + 1, '\0');
        size = given;
        EXPECT_STATUS(MireUtf16ToUtf8(narrow.data(), &size, wide.c_str()),
                      given >= 300 ? MIRE_E_INVALID_STATE : MIRE_E_BUFFER_TOO_SMALL)
            << given;
    }
}

}  // namespace

namespace {

// Long UTF-16 texts are read in pieces; a pair that straddles two of them is still one
// character, and a lone surrogate at the seam still fails.
TEST(StringConversion, PairsAcrossLongTexts) {
    // With 8191 units before it, the pair has its high half as unit 8192 and its low half as the
    // first of the next 8192; 16383 does the same one stretch later. 8190 and 8192 put the whole
    // pair just before and just after that seam.
    for (size_t before : {8190u, 8191u, 8192u, 16383u}) {
        std::u16string wide(before, u'a');
        wide += u"\U0001F600";
        wide += std::u16string(5, u'z');
        MireStatus status;
        std::string narrow = ToUtf8(wide, &status);
        ASSERT_STATUS(status, MIRE_OK) << before;
        EXPECT_EQ(narrow, std::string(before, 'a') + "\xF0\x9F\x98\x80" + "zzzzz");
        EXPECT_EQ(ToUtf16(narrow, &status), wide);

        std::u16string broken(before, u'a');
        broken += u'\xD83D';
        broken += u'b';
        uint32_t size = 0;
        EXPECT_STATUS(MireUtf16ToUtf8(nullptr, &size, broken.c_str()), MIRE_E_INVALID_STATE);
        // Larger than the conversion can use, so a lack of room cannot hide the surrogate failure.
        std::string out(before + 8, '\0');
        size = static_cast<uint32_t>(out.size());
        EXPECT_STATUS(MireUtf16ToUtf8(out.data(), &size, broken.c_str()), MIRE_E_INVALID_STATE);
        // Without the b the high surrogate is the last unit, so the unit after it is the
        // terminator instead of an ordinary character.
        broken.pop_back();
        size = static_cast<uint32_t>(out.size());
        EXPECT_STATUS(MireUtf16ToUtf8(out.data(), &size, broken.c_str()), MIRE_E_INVALID_STATE);
    }
}

}  // namespace
