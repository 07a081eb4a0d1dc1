#include <string.h>

#include <memory>
#include <string>

#include "mire_text.h"
#include "test_support.h"

namespace {

std::string Content(const MireTextBuilder& b) {
    return std::string(b.buffer, b.length);
}

std::u16string Content(const MireWideBuilder& b) {
    return std::u16string(b.buffer, b.length);
}

// The invariant of a builder that has a buffer: terminated, and the text with its
// terminator fits the capacity.
template <typename Builder>
void ExpectWellFormed(const Builder& b, size_t unit) {
    if (b.buffer == nullptr) {
        EXPECT_EQ(b.capacity, 0u);
        EXPECT_EQ(b.length, 0u);
        return;
    }
    EXPECT_LE((static_cast<uint64_t>(b.length) + 1) * unit, b.capacity);
    EXPECT_EQ(b.buffer[b.length], 0);
}

// A copy of the text in a heap block of exactly n bytes, so that a read past them is caught by
// the address sanitizer.
std::unique_ptr<char[]> Exactly(const char* bytes, size_t n) {
    std::unique_ptr<char[]> block(new char[n]);
    memcpy(block.get(), bytes, n);
    return block;
}

std::unique_ptr<char16_t[]> Exactly(const char16_t* units, size_t n) {
    std::unique_ptr<char16_t[]> block(new char16_t[n]);
    memcpy(block.get(), units, n * sizeof(char16_t));
    return block;
}

TEST(TextBuilder, StartAndRelease) {
    MireTextBuilder text;
    memset(&text, 0x5A, sizeof text);
    EXPECT_EQ(MireTextBuilderInit(&text, 0), nullptr);
    EXPECT_EQ(text.buffer, nullptr);
    ExpectWellFormed(text, 1);
    // Without a buffer every append does nothing and returns the absent buffer.
    EXPECT_EQ(MireTextBuilderAppend(&text, "abc", 0), nullptr);
    EXPECT_EQ(MireTextBuilderAppendWide(&text, u"abc", 0), nullptr);
    MireTextBuilderFree(&text);
    ExpectWellFormed(text, 1);

    char* buffer = MireTextBuilderInit(&text, 4);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(text.buffer, buffer);
    EXPECT_EQ(text.capacity, 4u);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(buffer[0], '\0');
    MireTextBuilderFree(&text);
    EXPECT_EQ(text.buffer, nullptr);
    EXPECT_EQ(text.capacity, 0u);
    EXPECT_EQ(text.length, 0u);

    // A wide builder asked for 1 byte still holds its 2-byte terminator.
    MireWideBuilder wide;
    ASSERT_NE(MireWideBuilderInit(&wide, 1), nullptr);
    EXPECT_EQ(wide.capacity, 2u);
    ExpectWellFormed(wide, 2);
    EXPECT_EQ(MireWideBuilderAppend(&wide, u"a", 0), wide.buffer);
    EXPECT_EQ(Content(wide), u"a");
    MireWideBuilderFree(&wide);
    EXPECT_EQ(MireWideBuilderInit(&wide, 0), nullptr);
    EXPECT_EQ(MireWideBuilderAppend(&wide, u"a", 0), nullptr);
    EXPECT_EQ(MireWideBuilderAppendUtf8(&wide, "a", 0), nullptr);
    MireTextBuilder source;
    ASSERT_NE(MireTextBuilderInit(&source, 8), nullptr);
    EXPECT_EQ(MireWideBuilderAppendText(&wide, &source), nullptr);
    MireTextBuilderFree(&source);
    MireWideBuilderFree(&wide);
    MireWideBuilderFree(nullptr);
    MireTextBuilderFree(nullptr);
    EXPECT_EQ(MireTextBuilderInit(nullptr, 8), nullptr);
    EXPECT_EQ(MireTextBuilderAppend(nullptr, "a", 0), nullptr);
}

TEST(TextBuilder, GrowthRule) {
    struct Case {
        uint32_t start;
        uint32_t filled;  // bytes appended before the measured append
        uint32_t added;
        uint32_t capacity;
    };
    const Case cases[] = {
        {4, 0, 6, 8},                             // needs 7: doubles
        {4, 0, 20, 21},                           // needs 21: more than double
        {4, 3, 0, 4},                             // fits exactly: no growth
        {0xFFFFF, 0xFFFFE, 1, 0x1FFFFE},          // just below 1 MiB: doubles
        {0x100000, 0xFFFFF, 1, 0x140000},         // at 1 MiB: grows by a quarter
        {2097152, 2097151, 1, 2621440},           // 2 MiB needing one byte more
        {0x100000, 0xFFFFF, 0x100000, 0x200000},  // a quarter is not enough
        {0x100003, 0x100002, 1, 0x140003},        // capacity × 125 ÷ 100, rounded down
    };
    for (const auto& c : cases) {
        const std::string fill(c.filled, 'f');
        const std::string added(c.added, 'a');
        MireTextBuilder b;
        ASSERT_NE(MireTextBuilderInit(&b, c.start), nullptr);
        if (c.filled != 0) MireTextBuilderAppend(&b, fill.data(), c.filled);
        ASSERT_EQ(b.capacity, c.start);
        if (c.added != 0) MireTextBuilderAppend(&b, added.data(), c.added);
        EXPECT_EQ(b.capacity, c.capacity) << c.start << " + " << c.filled << " + " << c.added;
        EXPECT_EQ(b.length, c.filled + c.added);
        EXPECT_EQ(Content(b), fill + added);
        ExpectWellFormed(b, 1);
        MireTextBuilderFree(&b);
    }

    // A wide builder of 4 bytes appended with three units needs 8 bytes.
    MireWideBuilder wide;
    ASSERT_NE(MireWideBuilderInit(&wide, 4), nullptr);
    MireWideBuilderAppend(&wide, u"xyz", 0);
    EXPECT_EQ(wide.capacity, 8u);
    EXPECT_EQ(Content(wide), u"xyz");
    MireWideBuilderAppend(&wide, u"0123456789", 0);
    EXPECT_EQ(wide.capacity, 28u);
    EXPECT_EQ(Content(wide), u"xyz0123456789");
    MireWideBuilderFree(&wide);
}

TEST(TextBuilder, CountedAppendsTakeExactlyN) {
    MireTextBuilder b;
    ASSERT_NE(MireTextBuilderInit(&b, 2), nullptr);
    EXPECT_EQ(MireTextBuilderAppend(&b, "abc", 2), b.buffer);
    EXPECT_EQ(Content(b), "ab");
    // Zeros within the n bytes are taken too.
    MireTextBuilderAppend(&b, "c\0d", 3);
    EXPECT_EQ(Content(b), std::string("abc\0d", 5));
    EXPECT_EQ(b.length, 5u);
    ExpectWellFormed(b, 1);
    // An absent source changes nothing.
    char* before = b.buffer;
    EXPECT_EQ(MireTextBuilderAppend(&b, nullptr, 3), before);
    EXPECT_EQ(b.length, 5u);
    MireTextBuilderFree(&b);

    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 2), nullptr);
    MireWideBuilderAppend(&w, u"abc", 2);
    MireWideBuilderAppend(&w, u"\0x", 2);
    EXPECT_EQ(Content(w), std::u16string(u"ab\0x", 4));
    ExpectWellFormed(w, 2);
    MireWideBuilderFree(&w);
}

// A builder's own buffer, or a part of it, appended to itself while it has to move.
TEST(TextBuilder, AppendsItsOwnBuffer) {
    MireTextBuilder b;
    ASSERT_NE(MireTextBuilderInit(&b, 5), nullptr);
    MireTextBuilderAppend(&b, "abcd", 0);
    MireTextBuilderAppend(&b, b.buffer, 0);
    EXPECT_EQ(Content(b), "abcdabcd");
    MireTextBuilderAppend(&b, b.buffer + 6, 2);
    EXPECT_EQ(Content(b), "abcdabcdcd");
    // Without growth as well.
    while (b.capacity < 64)
        MireTextBuilderAppend(&b, "-", 1);
    const std::string now = Content(b);
    MireTextBuilderAppend(&b, b.buffer + 1, 3);
    EXPECT_EQ(Content(b), now + now.substr(1, 3));
    // A piece that takes the terminator too overlaps the place it is copied to.
    const std::string then = Content(b);
    MireTextBuilderAppend(&b, b.buffer + b.length - 2, 3);
    EXPECT_EQ(Content(b), then + then.substr(then.size() - 2) + std::string(1, '\0'));
    MireTextBuilderFree(&b);

    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 4), nullptr);
    MireWideBuilderAppend(&w, u"x", 0);
    for (int i = 0; i < 5; ++i)
        MireWideBuilderAppend(&w, w.buffer, 0);
    EXPECT_EQ(Content(w), std::u16string(32, u'x'));
    MireWideBuilderAppend(&w, w.buffer + 30, 2);
    EXPECT_EQ(w.length, 34u);
    ExpectWellFormed(w, 2);
    MireWideBuilderFree(&w);
}

TEST(TextBuilder, FailedGrowthLeavesTheBuilderAsItWas) {
    MireTextBuilder b;
    ASSERT_NE(MireTextBuilderInit(&b, 4), nullptr);
    MireTextBuilderAppend(&b, "abc", 0);
    const MireTextBuilder before = b;
    mire::heap_testing::FailAllocation(1);
    EXPECT_EQ(MireTextBuilderAppend(&b, "defgh", 0), before.buffer);
    EXPECT_TRUE(mire::heap_testing::FailureFired());
    mire::heap_testing::FailAllocation(0);
    EXPECT_EQ(b.buffer, before.buffer);
    EXPECT_EQ(b.capacity, 4u);
    EXPECT_EQ(b.length, 3u);
    EXPECT_STREQ(b.buffer, "abc");
    // The next append that may allocate succeeds.
    MireTextBuilderAppend(&b, "defgh", 0);
    EXPECT_EQ(Content(b), "abcdefgh");
    MireTextBuilderFree(&b);

    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 4), nullptr);
    MireWideBuilderAppend(&w, u"a", 0);
    mire::heap_testing::FailAllocation(1);
    EXPECT_EQ(MireWideBuilderAppend(&w, u"bcd", 0), w.buffer);
    mire::heap_testing::FailAllocation(0);
    EXPECT_EQ(w.capacity, 4u);
    EXPECT_EQ(Content(w), u"a");
    ExpectWellFormed(w, 2);
    MireWideBuilderFree(&w);
}

// A builder's own text appended to it when the buffer must grow for it: with each allocation
// failing in turn the builder keeps its text, and nothing leaks.
TEST(TextBuilder, SelfAppendThatGrowsUnderAllocationFailure) {
    const uint32_t allocations = testsupport::ForEachAllocationFailure([](uint32_t) {
        MireTextBuilder b;
        MireTextBuilderInit(&b, 4);
        MireTextBuilderAppend(&b, "abc", 0);
        const bool started = !mire::heap_testing::FailureFired();
        MireTextBuilderAppend(&b, b.buffer, 0);
        MireTextBuilderAppend(&b, b.buffer + 1, 2);
        ExpectWellFormed(b, 1);
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(Content(b), "abcabcbc");
        } else if (started) {
            const std::string text = Content(b);
            EXPECT_TRUE(text == "abc" || text == "abcabc" || text == "abcbc") << text;
        }
        MireTextBuilderFree(&b);

        MireWideBuilder w;
        MireWideBuilderInit(&w, 4);
        MireWideBuilderAppend(&w, u"x", 0);
        MireWideBuilderAppend(&w, w.buffer, 0);
        MireWideBuilderAppend(&w, w.buffer, 2);
        ExpectWellFormed(w, 2);
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(Content(w), u"xxxx");
        }
        MireWideBuilderFree(&w);
    });
    EXPECT_GE(allocations, 4u);
}

// Sizes that would pass 4 GiB are a failed growth, not a wrapped-around small one.
TEST(TextBuilder, SizesBeyondFourGibibytesAreRefused) {
    MireTextBuilder b;
    ASSERT_NE(MireTextBuilderInit(&b, 32), nullptr);
    char* buffer = b.buffer;
    b.length = 0xFFFFFFF0u;
    EXPECT_EQ(MireTextBuilderAppend(&b, "0123456789abcdefghij", 0x14), buffer);
    EXPECT_EQ(b.buffer, buffer);
    EXPECT_EQ(b.capacity, 32u);
    EXPECT_EQ(b.length, 0xFFFFFFF0u);
    b.length = 0;
    MireTextBuilderFree(&b);

    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 32), nullptr);
    MireWChar* units = w.buffer;
    w.length = 0x7FFFFFF0u;
    EXPECT_EQ(MireWideBuilderAppend(&w, u"0123456789abcdefghij", 0x14), units);
    EXPECT_EQ(w.capacity, 32u);
    EXPECT_EQ(w.length, 0x7FFFFFF0u);
    w.length = 0;
    MireWideBuilderFree(&w);
}

TEST(ConvertingAppends, Utf8ToWideBuilder) {
    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 2), nullptr);
    EXPECT_EQ(MireWideBuilderAppendUtf8(&w, "\xC3\xA9", 0), w.buffer);
    EXPECT_EQ(w.length, 1u);
    EXPECT_EQ(Content(w), u"\u00E9");
    MireWideBuilderAppendUtf8(&w, "x\xF0\x90\x8D\x88", 0);
    EXPECT_EQ(Content(w), u"\u00E9x\U00010348");

    // With n given only n bytes are read, and the text must end within them.
    auto terminated = Exactly("\xC3\xA9\xC3\xA9\0", 5);
    MireWideBuilderAppendUtf8(&w, terminated.get(), 5);
    EXPECT_EQ(Content(w), u"\u00E9x\U00010348\u00E9\u00E9");
    auto unterminated = Exactly("\xC3\xA9\xC3\xA9", 4);
    MireWideBuilderAppendUtf8(&w, unterminated.get(), 2);
    MireWideBuilderAppendUtf8(&w, unterminated.get(), 4);
    auto ascii = Exactly("abc", 3);
    MireWideBuilderAppendUtf8(&w, ascii.get(), 3);
    EXPECT_EQ(Content(w), u"\u00E9x\U00010348\u00E9\u00E9");

    // Malformed text appends nothing.
    MireWideBuilderAppendUtf8(&w, "ok\xC3", 0);
    MireWideBuilderAppendUtf8(&w, "\xFF", 0);
    EXPECT_EQ(w.length, 6u);
    EXPECT_EQ(MireWideBuilderAppendUtf8(&w, nullptr, 0), w.buffer);
    ExpectWellFormed(w, 2);
    MireWideBuilderFree(&w);
}

TEST(ConvertingAppends, TextBuilderToWideBuilder) {
    MireTextBuilder text;
    ASSERT_NE(MireTextBuilderInit(&text, 4), nullptr);
    MireTextBuilderAppend(&text, "h\xC3\xA9llo \xE2\x82\xAC", 0);
    MireWideBuilder w;
    ASSERT_NE(MireWideBuilderInit(&w, 4), nullptr);
    MireWideBuilderAppend(&w, u">", 0);
    EXPECT_EQ(MireWideBuilderAppendText(&w, &text), w.buffer);
    EXPECT_EQ(Content(w), u">h\u00E9llo \u20AC");
    EXPECT_EQ(MireWideBuilderAppendText(&w, nullptr), w.buffer);

    MireTextBuilder bad;
    ASSERT_NE(MireTextBuilderInit(&bad, 4), nullptr);
    MireTextBuilderAppend(&bad, "\xE2\x82", 0);
    EXPECT_EQ(MireWideBuilderAppendText(&w, &bad), w.buffer);
    EXPECT_EQ(Content(w), u">h\u00E9llo \u20AC");
    MireTextBuilderFree(&bad);
    // A text builder without a buffer has nothing to give.
    EXPECT_EQ(MireWideBuilderAppendText(&w, &bad), w.buffer);
    EXPECT_EQ(w.length, 8u);
    ExpectWellFormed(w, 2);
    MireWideBuilderFree(&w);
    MireTextBuilderFree(&text);
}

TEST(ConvertingAppends, WideToTextBuilder) {
    MireTextBuilder b;
    ASSERT_NE(MireTextBuilderInit(&b, 2), nullptr);
    EXPECT_EQ(MireTextBuilderAppendWide(&b, u"abc", 0), b.buffer);
    EXPECT_EQ(Content(b), "abc");
    // The UTF-8 form must fit n + 1 bytes: with n = 0 a lone e acute (two bytes) does not.
    MireTextBuilderAppendWide(&b, u"\u00E9", 0);
    EXPECT_EQ(Content(b), "abc");
    auto roomy = Exactly(u"\u00E9\0\0\0", 4);
    MireTextBuilderAppendWide(&b, roomy.get(), 4);
    EXPECT_EQ(Content(b), "abc\xC3\xA9");
    // The text must end within the n units read.
    auto unterminated = Exactly(u"abcd", 4);
    MireTextBuilderAppendWide(&b, unterminated.get(), 4);
    auto terminated = Exactly(u"ab\0\0", 4);
    MireTextBuilderAppendWide(&b, terminated.get(), 4);
    EXPECT_EQ(Content(b),
              "abc\xC3\xA9"
              "ab");
    // A lone surrogate appends nothing.
    const char16_t lone[] = {u'x', 0xD800, 0};
    MireTextBuilderAppendWide(&b, lone, 0);
    EXPECT_EQ(Content(b),
              "abc\xC3\xA9"
              "ab");
    ExpectWellFormed(b, 1);
    MireTextBuilderFree(&b);
}

// Every allocation of the builders fails once in turn: nothing leaks, and whatever failed the
// builders stay well formed.
TEST(ConvertingAppends, AllocationFailure) {
    const uint32_t allocations = testsupport::ForEachAllocationFailure([](uint32_t) {
        MireTextBuilder text;
        MireWideBuilder wide;
        MireTextBuilderInit(&text, 2);
        MireWideBuilderInit(&wide, 2);
        MireTextBuilderAppend(&text, "h\xC3\xA9llo", 0);
        MireWideBuilderAppendUtf8(&wide, "w\xC3\xB6rld", 0);
        MireWideBuilderAppendText(&wide, &text);
        MireTextBuilderAppendWide(&text, u"abcdefgh", 0);
        MireWideBuilderAppend(&wide, u"0123456789", 0);
        ExpectWellFormed(text, 1);
        ExpectWellFormed(wide, 2);
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(Content(text), "h\xC3\xA9lloabcdefgh");
            EXPECT_EQ(Content(wide), u"w\u00F6rldh\u00E9llo0123456789");
        }
        MireTextBuilderFree(&text);
        MireWideBuilderFree(&wide);
    });
    EXPECT_GT(allocations, 5u);
}

}  // namespace

namespace {

// Pieces of every short length, some overlapping the place they are copied to (the text's
// tail with the bytes after it), come out as a copy of what was there before.
TEST(TextBuilder, ShortPiecesOfEveryLength) {
    for (uint32_t n = 1; n <= 20; ++n) {
        for (uint32_t back = 0; back <= n + 2; ++back) {
            MireTextBuilder b;
            ASSERT_NE(MireTextBuilderInit(&b, 128), nullptr);
            MireTextBuilderAppend(&b, "0123456789abcdefghijklmnopqrstuvwxyz", 0);
            memset(b.buffer + b.length + 1, '#', b.capacity - b.length - 1);
            const std::string before(b.buffer, b.capacity);
            const uint32_t from = b.length - back;
            MireTextBuilderAppend(&b, b.buffer + from, n);
            EXPECT_EQ(Content(b), before.substr(0, 36) + before.substr(from, n))
                << n << " " << back;
            MireTextBuilderFree(&b);

            MireWideBuilder w;
            ASSERT_NE(MireWideBuilderInit(&w, 256), nullptr);
            MireWideBuilderAppend(&w, u"0123456789abcdefghijklmnopqrstuvwxyz", 0);
            for (uint32_t i = w.length + 1; i < w.capacity / 2; ++i)
                w.buffer[i] = u'#';
            const std::u16string wideBefore(w.buffer, w.capacity / 2);
            MireWideBuilderAppend(&w, w.buffer + (w.length - back), n);
            EXPECT_EQ(Content(w), wideBefore.substr(0, 36) + wideBefore.substr(36 - back, n)) << n;
            MireWideBuilderFree(&w);
        }
    }
}

}  // namespace
