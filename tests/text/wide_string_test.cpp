/*
 * Checks wide-string operations on zero-terminated 16-bit text, from plain copying through bounded
 * writes, searching and tokenising to comparison. Tests that write into a fixed buffer use a
 * Destination, whose filler units show how far a write reached. The bounded operations are driven
 * by one table, run once at each stated capacity and once at capacity 0. Searches are checked by
 * the address they return, tokenising by both the tokens and the zeros left in the text.
 */
#include <functional>
#include <string>

#include "mire_text.h"
#include "test_support.h"

namespace {

// Not zero, so in a destination without a terminator Text() runs on through the filler instead of
// stopping at the end of the initial text.
constexpr MireWChar kUntouched = 0xAAAA;

// A destination of 16 units: the initial text, then untouched units, so a test sees both what
// an operation wrote and whether it wrote past its capacity.
struct Destination {
    // Nothing here checks the size: `initial` may hold at most 15 units, or 16 when `terminated`
    // is false.
    explicit Destination(const std::u16string& initial, bool terminated = true) {
        for (auto& unit : units)
            unit = kUntouched;
        // This copy adds no terminator, so without the next line the unit after the text would
        // still hold the filler.
        initial.copy(units, initial.size());
        if (terminated) units[initial.size()] = 0;
    }
    // The text up to its terminator, or all 16 units when there is none.
    std::u16string Text() const {
        uint32_t length = 0;
        // The bound is tested before the unit is read, so a full buffer without a zero is never
        // read at index 16.
        while (length < 16 && units[length] != 0)
            ++length;
        return std::u16string(units, length);
    }
    // True when no unit from `from` on was written.
    bool UntouchedFrom(uint32_t from) const {
        for (uint32_t i = from; i < 16; ++i) {
            if (units[i] != kUntouched) return false;
        }
        return true;
    }
    MireWChar units[16];
};

TEST(WideString, LengthCopyAndAppend) {
    EXPECT_EQ(MireWideLength(u""), 0u);
    EXPECT_EQ(MireWideLength(u"abc"), 3u);
    EXPECT_EQ(MireWideLength(nullptr), 0u);

    Destination d(u"zz");
    EXPECT_EQ(MireWideCopy(d.units, u"abc"), d.units);
    EXPECT_EQ(d.Text(), u"abc");
    EXPECT_EQ(MireWideAppend(d.units, u"de"), d.units);
    EXPECT_EQ(d.Text(), u"abcde");
    // Five units and their terminator take indexes 0 to 5, so 6 is the first that must still hold
    // the filler.
    EXPECT_TRUE(d.UntouchedFrom(6));

    // The source may be the destination itself, or a part of it.
    MireWideAppend(d.units, d.units);
    // The first unit appended overwrites the zero that also ends the source. Copying until that
    // zero is met would not stop here, so this result needs the source's end fixed before writing.
    EXPECT_EQ(d.Text(), u"abcdeabcde");
    // Index 7 is the second c of "abcdeabcde", so units 7 to 10, "cde" and its zero, go to units 0
    // to 3.
    MireWideCopy(d.units, d.units + 7);
    EXPECT_EQ(d.Text(), u"cde");
    EXPECT_EQ(MireWideCopy(nullptr, u"abc"), nullptr);
    EXPECT_EQ(MireWideAppend(d.units, nullptr), d.units);
    EXPECT_EQ(d.Text(), u"cde");
}

TEST(WideString, CountedCopyPadsAndAppendTerminates) {
    Destination shortSource(u"xxxxxx", false);
    MireWideCopyCount(shortSource.units, u"ab", 4);
    // Both strings are built with a length of 5, because the padding zeros would otherwise end the
    // comparison after "ab". The x at index 4 shows that padding stopped at the count.
    EXPECT_EQ(std::u16string(shortSource.units, 5), std::u16string(u"ab\0\0x", 5));

    // n units of text were copied: no terminator is added.
    Destination longSource(u"", false);
    MireWideCopyCount(longSource.units, u"abcdef", 3);
    EXPECT_EQ(std::u16string(longSource.units, 3), u"abc");
    EXPECT_TRUE(longSource.UntouchedFrom(3));

    Destination appended(u"ab");
    MireWideAppendCount(appended.units, u"cdef", 2);
    EXPECT_EQ(appended.Text(), u"abcd");
    EXPECT_TRUE(appended.UntouchedFrom(5));
    // The count is only an upper limit: the source ends after one unit, and the append ends with
    // it.
    MireWideAppendCount(appended.units, u"x", 5);
    EXPECT_EQ(appended.Text(), u"abcdx");
}

// Each bounded operation either fits and writes its result, or empties the destination; it
// never writes at or past its capacity.
TEST(WideString, BoundedOperationsNeverPassTheirCapacity) {
    using Op = std::function<MireWChar*(MireWChar*, uint32_t)>;
    // `op` takes only what all the operations share, a destination and a capacity; the lambdas
    // below bind the source, count or fill unit. An empty `expected` stands both for a failed
    // operation and for an empty result.
    struct Case {
        const char* what;
        std::u16string initial;
        bool terminated;
        uint32_t capacity;
        Op op;
        std::u16string expected;
    };
    // The inner lambda keeps only the pointer, which stays valid because the table passes string
    // literals.
    const auto copy = [](const char16_t* s) {
        return [s](MireWChar* d, uint32_t c) { return MireWideCopyBounded(d, c, s); };
    };
    const auto append = [](const char16_t* s) {
        return [s](MireWChar* d, uint32_t c) { return MireWideAppendBounded(d, c, s); };
    };
    const auto copyCount = [](const char16_t* s, uint32_t n) {
        return [s, n](MireWChar* d, uint32_t c) { return MireWideCopyCountBounded(d, c, s, n); };
    };
    const auto appendCount = [](const char16_t* s, uint32_t n) {
        return [s, n](MireWChar* d, uint32_t c) { return MireWideAppendCountBounded(d, c, s, n); };
    };
    const auto fill = [](MireWChar* d, uint32_t c) { return MireWideFillBounded(d, c, u'x'); };
    const auto fillCount = [](uint32_t n) {
        return [n](MireWChar* d, uint32_t c) { return MireWideFillCountBounded(d, c, u'x', n); };
    };
    // Capacities include the terminator: "abc" fits in 4 units and not in 3. The "unterminated"
    // rows have no zero within the capacity, even where one follows it: "abc" at capacity 3 has
    // its zero at index 3, so the fill empties the destination.
    const Case cases[] = {
        {"copy fits", u"zz", true, 4, copy(u"abc"), u"abc"},
        {"copy one short", u"zz", true, 3, copy(u"abc"), u""},
        {"copy empty source", u"zz", true, 1, copy(u""), u""},
        {"append fits", u"ab", true, 5, append(u"cd"), u"abcd"},
        {"append one short", u"ab", true, 4, append(u"cd"), u""},
        {"append to unterminated", u"abcd", false, 4, append(u""), u""},
        {"copy count fits", u"zz", true, 4, copyCount(u"abcdef", 3), u"abc"},
        {"copy count one short", u"zz", true, 3, copyCount(u"abcdef", 3), u""},
        {"copy count short source", u"zz", true, 3, copyCount(u"ab", 10), u"ab"},
        {"append count fits", u"ab", true, 5, appendCount(u"cdef", 2), u"abcd"},
        {"append count one short", u"ab", true, 4, appendCount(u"cdef", 2), u""},
        {"append count short source", u"ab", true, 4, appendCount(u"c", 9), u"abc"},
        {"fill fits", u"abc", true, 4, fill, u"xxx"},
        {"fill unterminated", u"abc", true, 3, fill, u""},
        {"fill count", u"abcd", true, 5, fillCount(2), u"xxcd"},
        {"fill count past end", u"abcd", true, 5, fillCount(10), u"xxxx"},
        {"fill count unterminated", u"abcd", true, 4, fillCount(1), u""},
    };
    for (const auto& c : cases) {
        Destination d(c.initial, c.terminated);
        // Built exactly like `d` but never passed to the operation, so it supplies the expected
        // value of each unit that must not change.
        const Destination before(c.initial, c.terminated);
        EXPECT_EQ(c.op(d.units, c.capacity), d.units) << c.what;
        EXPECT_EQ(d.Text(), c.expected) << c.what;
        // Nothing at or past the capacity is written, and a failed operation writes nothing
        // but the emptying zero.
        const uint32_t kept = c.expected.empty() ? 1 : c.capacity;
        // For "copy one short" the check starts at unit 1, so the second z must survive. For "copy
        // fits" it starts at unit 4, since units 0 to 3 were rightly written.
        for (uint32_t i = kept; i < 16; ++i)
            EXPECT_EQ(d.units[i], before.units[i]) << c.what << " unit " << i;
    }

    // A capacity of 0 receives nothing at all.
    for (const Case& c : cases) {
        Destination d(c.initial, c.terminated);
        c.op(d.units, 0);
        EXPECT_EQ(d.Text(), Destination(c.initial, c.terminated).Text()) << c.what;
    }
}

TEST(WideString, FindAndSpan) {
    const char16_t* text = u"hello world";
    EXPECT_EQ(MireWideFind(text, u"wor"), text + 6);
    EXPECT_EQ(MireWideFind(text, u""), text);
    EXPECT_EQ(MireWideFind(text, u"worlds"), nullptr);
    const char16_t* repeated = u"aaab";
    // The attempt at index 0 matches two units and fails on the third. The search must then resume
    // at index 1, not after the units already matched, or it would miss this.
    EXPECT_EQ(MireWideFind(repeated, u"aab"), repeated + 1);
    EXPECT_EQ(MireWideFind(nullptr, u"a"), nullptr);

    EXPECT_EQ(MireWideFindUnit(text, u'o'), text + 4);
    // Searching for 0 finds the terminator itself, at the text's length of 11.
    EXPECT_EQ(MireWideFindUnit(text, 0), text + 11);
    EXPECT_EQ(MireWideFindUnit(text, u'z'), nullptr);
    // Units compare unsigned: the top unit is found like any other.
    const char16_t top[] = {u'a', 0xFFFF, 0};
    EXPECT_EQ(MireWideFindUnit(top, 0xFFFF), top + 1);

    EXPECT_EQ(MireWideSpan(u"aabbc", u"ab"), 4u);
    EXPECT_EQ(MireWideSpan(u"aabbc", u""), 0u);
    EXPECT_EQ(MireWideSpanExcluding(u"xyz", u"z"), 2u);
    // With an empty set nothing stops the count, so it runs to the terminator; the plain span
    // above gives 0 for an empty set.
    EXPECT_EQ(MireWideSpanExcluding(u"xyz", u""), 3u);
    EXPECT_EQ(MireWideSpanExcluding(u"xyz", u"x"), 0u);
}

// Two tokenisations run at once, each with its own position holder.
TEST(WideString, TokensOfTwoTextsAtOnce) {
    // Held in a modifiable string because tokenising writes zeros into the text.
    std::u16string first = u"  a,b,,c ";
    std::u16string second = u"one;two";
    MireWChar* firstAt = nullptr;
    MireWChar* secondAt = nullptr;
    const char16_t* firstDelimiters = u" ,";
    const char16_t* secondDelimiters = u";";

    // The first call passes the text; later ones pass null and continue from the holder. Switching
    // between the two texts would mix up their tokens if the position were kept anywhere shared.
    MireWChar* token = MireWideToken(first.data(), firstDelimiters, &firstAt);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::u16string(token), u"a");
    token = MireWideToken(second.data(), secondDelimiters, &secondAt);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::u16string(token), u"one");
    token = MireWideToken(nullptr, firstDelimiters, &firstAt);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::u16string(token), u"b");
    token = MireWideToken(nullptr, secondDelimiters, &secondAt);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::u16string(token), u"two");
    EXPECT_EQ(MireWideToken(nullptr, secondDelimiters, &secondAt), nullptr);
    token = MireWideToken(nullptr, firstDelimiters, &firstAt);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::u16string(token), u"c");
    EXPECT_EQ(MireWideToken(nullptr, firstDelimiters, &firstAt), nullptr);
    // Asking again after the end must keep giving null.
    EXPECT_EQ(MireWideToken(nullptr, firstDelimiters, &firstAt), nullptr);

    // The delimiters that ended tokens are zero; the others are as they were.
    EXPECT_EQ(first, std::u16string(u"  a\0b\0,c\0", 9));

    std::u16string onlyDelimiters = u",,";
    MireWChar* at = nullptr;
    EXPECT_EQ(MireWideToken(onlyDelimiters.data(), u",", &at), nullptr);
    EXPECT_EQ(MireWideToken(nullptr, u",", nullptr), nullptr);
    MireWChar* never = nullptr;
    // A holder that is still null, with no text given, means there is nothing to continue.
    EXPECT_EQ(MireWideToken(nullptr, u",", &never), nullptr);
}

TEST(WideString, FillAndReverse) {
    Destination d(u"abcd");
    MireWideFillCount(d.units, u'x', 2);
    EXPECT_EQ(d.Text(), u"xxcd");
    // The count of 9 exceeds the text, so filling stops at the terminator: unit 4 stays zero and
    // unit 5 keeps the filler.
    MireWideFillCount(d.units, u'y', 9);
    EXPECT_EQ(d.Text(), u"yyyy");
    EXPECT_TRUE(d.UntouchedFrom(5));
    MireWideFill(d.units, u'z');
    EXPECT_EQ(d.Text(), u"zzzz");
    EXPECT_TRUE(d.UntouchedFrom(5));

    for (auto [text, reversed] : {std::pair<std::u16string, std::u16string>{u"", u""},
                                  {u"a", u"a"},
                                  {u"abc", u"cba"},
                                  {u"abcd", u"dcba"}}) {
        // Reversal works in place, so it gets its own copy. The lengths 0, 1, 3 and 4 cover empty
        // text, a lone unit, and a middle with and without a unit of its own.
        std::u16string copy = text;
        EXPECT_EQ(MireWideReverse(copy.data()), copy.data());
        EXPECT_EQ(copy, reversed);
    }
    EXPECT_EQ(MireWideReverse(nullptr), nullptr);
}

TEST(WideString, CompareAsUnsignedUnits) {
    // Read as signed 16-bit values, 0xFFFF and 0x8000 would be negative and sort before "A" and
    // the unit 1, which reverses the expected results.
    const char16_t top[] = {0xFFFF, 0};
    const char16_t high[] = {0x8000, 0};
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int32_t result;
    };
    // Results must be exactly -1, 0 or 1, not just the right sign. A prefix sorts before the
    // longer text, and null compares as empty text.
    const Case cases[] = {
        {u"ab", u"abc", -1}, {u"abc", u"ab", 1},  {u"abc", u"abc", 0},  {u"", u"", 0},
        {top, u"A", 1},      {u"A", top, -1},     {high, u"\x0001", 1}, {u"abd", u"abc", 1},
        {nullptr, u"", 0},   {nullptr, u"a", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MireWideCompare(c.a, c.b), c.result);
}

}  // namespace
