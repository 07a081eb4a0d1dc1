/*
 * Checks how typed values become text, both narrow and UTF-16. Tables of values go through Check,
 * or through Wide for the UTF-16 functions, which asks for the size first and then renders into
 * that much room; both keep a guard after the output to catch a write too far. Sizes are in bytes
 * and count the terminator, so a UTF-16 text takes two for each unit. Local times are rendered in
 * a child process, because the time zone comes from its environment, and the parent compares what
 * the child printed.
 */
#include <stdio.h>
#ifdef _WIN32
#include <windows.h>
#endif
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "mire_net.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "test_support.h"

namespace {

// The bytes of a value in memory.
template <typename T>
std::string Of(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// One table row, filled by position. The value is held as raw bytes, and its length is what Check
// passes as the value's size, so a row can also give a text without a terminator or an empty
// block.
struct Rendering {
    std::string value;
    uint32_t word;
    // The capacity told to the call. For many types it is compared with a fixed worst case and not
    // with the text itself, so a row may fail although its text would fit.
    uint32_t capacity;
    MireStatus status;
    std::string text;  // on success
    uint32_t size;     // size after the call
};

// Renders into a buffer one byte larger than the capacity, filled with "x", and checks that
// nothing is written past the terminator, nor anything at all on failure.
void Check(const Rendering& r) {
    std::vector<char> out(r.capacity + 1, 'x');
    uint32_t size = r.capacity;
    // The value lies at an odd address: it need not be aligned (UTF-16 text excepted, whose
    // units are read as such).
    const size_t shift = (r.word & 0xFF) == MIRE_TYPE_WSTRING ? 2 : 1;
    // Padding in front moves the value off the string's start: one byte makes the address odd, two
    // keep UTF-16 units on an even one. The size passed below leaves the padding out.
    std::string value = std::string(shift, ' ') + r.value;
    const MireStatus status = MireValueToText(
        value.data() + shift, static_cast<uint32_t>(r.value.size()), out.data(), &size, r.word);
    const std::string label = "word " + std::to_string(r.word) + " text " + r.text;
    EXPECT_STATUS(status, r.status) << label;
    EXPECT_EQ(size, r.size) << label;
    if (status == MIRE_OK) {
        EXPECT_EQ(std::string(out.data()), r.text) << label;
        // The size must be the text's length and its terminator, "true" giving 5, even where a
        // larger capacity was demanded.
        EXPECT_EQ(r.text.size() + 1, size) << label;
        // Starts right after the terminator and runs through the guard byte, so leftovers of a
        // longer draft in the buffer would fail too.
        EXPECT_EQ(std::string(out.data() + size, out.size() - size),
                  std::string(out.size() - size, 'x'))
            << label;
    } else {
        // The terminator counts as a write as well: a refused call may not even empty the text.
        EXPECT_EQ(std::string(out.data(), out.size()), std::string(out.size(), 'x')) << label;
    }
}

constexpr uint32_t kTooSmall = MIRE_E_BUFFER_TOO_SMALL;

// The capacity demanded depends on type and form, not on the value: a uint32_t of 255 needs 16
// bytes in decimal although its text takes 4, and 33 in binary, for 32 digits and the terminator.
// Small signed values are widened to 32 bits first, so an int8_t of -1 gives 32 ones. The 64-bit
// types ignore the form and stay decimal, and an unknown form such as 0x0700 falls back to
// decimal. For a truth value 1 alone is "true"; 2 gives "false".
TEST(ValueToText, Integers) {
    const std::string ones(32, '1');
    const Rendering cases[] = {
        {Of<uint16_t>(1), MIRE_TYPE_BOOL, 5, MIRE_OK, "true", 5},
        {Of<uint16_t>(0), MIRE_TYPE_BOOL, 5, kTooSmall, "", 6},
        {Of<uint16_t>(2), MIRE_TYPE_BOOL, 6, MIRE_OK, "false", 6},
        {Of<uint16_t>(1), MIRE_TYPE_BOOL | MIRE_FMT_HEX, 4, kTooSmall, "", 5},

        {Of<int8_t>(-128), MIRE_TYPE_INT8, 17, MIRE_OK, "-128", 5},
        {Of<int8_t>(-128), MIRE_TYPE_INT8, 16, kTooSmall, "", 17},
        {Of<int8_t>(-1), MIRE_TYPE_INT8 | MIRE_FMT_BIN, 33, MIRE_OK, ones, 33},
        {Of<int8_t>(-1), MIRE_TYPE_INT8 | MIRE_FMT_OCT, 17, MIRE_OK, "37777777777", 12},
        {Of<int8_t>(-1), MIRE_TYPE_INT8 | MIRE_FMT_HEX, 17, MIRE_OK, "0xffffffff", 11},
        {Of<int8_t>(127), MIRE_TYPE_INT8 | MIRE_FMT_DEC, 17, MIRE_OK, "127", 4},
        {Of<int16_t>(-300), MIRE_TYPE_INT16 | 0x0700, 17, MIRE_OK, "-300", 5},
        {Of<int16_t>(-2), MIRE_TYPE_INT16 | MIRE_FMT_BIN, 32, kTooSmall, "", 33},
        {Of<int32_t>(INT32_MIN), MIRE_TYPE_INT32, 17, MIRE_OK, "-2147483648", 12},
        {Of<int32_t>(INT32_MIN), MIRE_TYPE_INT32 | MIRE_FMT_BIN, 33, MIRE_OK,
         "1" + std::string(31, '0'), 33},
        {Of<int32_t>(INT32_MAX), MIRE_TYPE_INT32 | MIRE_FMT_HEX, 17, MIRE_OK, "0x7fffffff", 11},

        {Of<uint32_t>(255), MIRE_TYPE_UINT32 | MIRE_FMT_DEC, 16, MIRE_OK, "255", 4},
        {Of<uint32_t>(255), MIRE_TYPE_UINT32 | MIRE_FMT_OCT, 16, MIRE_OK, "377", 4},
        {Of<uint32_t>(255), MIRE_TYPE_UINT32 | MIRE_FMT_HEX, 16, MIRE_OK, "0xff", 5},
        {Of<uint32_t>(255), MIRE_TYPE_UINT32 | MIRE_FMT_BIN, 33, MIRE_OK, "11111111", 9},
        {Of<uint32_t>(255), MIRE_TYPE_UINT32 | MIRE_FMT_BIN, 32, kTooSmall, "", 33},
        {Of<uint32_t>(255), MIRE_TYPE_UINT32, 15, kTooSmall, "", 16},
        {Of<uint32_t>(UINT32_MAX), MIRE_TYPE_UINT32, 16, MIRE_OK, "4294967295", 11},
        {Of<uint16_t>(65535), MIRE_TYPE_UINT16, 16, MIRE_OK, "65535", 6},
        {Of<uint8_t>(0), MIRE_TYPE_UINT8 | MIRE_FMT_BIN, 33, MIRE_OK, "0", 2},
        {Of<uint8_t>(200), MIRE_TYPE_UINT8 | MIRE_FMT_HEX | 0x10000, 16, MIRE_OK, "0xc8", 5},

        {Of<int64_t>(INT64_MIN), MIRE_TYPE_INT64 | MIRE_FMT_HEX, 33, MIRE_OK,
         "-9223372036854775808", 21},
        {Of<int64_t>(INT64_MAX), MIRE_TYPE_INT64, 33, MIRE_OK, "9223372036854775807", 20},
        {Of<int64_t>(-1), MIRE_TYPE_INT64 | MIRE_FMT_BIN, 33, MIRE_OK, "-1", 3},
        {Of<int64_t>(0), MIRE_TYPE_INT64, 33, MIRE_OK, "0", 2},
        {Of<int64_t>(0), MIRE_TYPE_INT64, 32, kTooSmall, "", 33},
        {Of<uint64_t>(UINT64_MAX), MIRE_TYPE_UINT64 | MIRE_FMT_OCT, 32, MIRE_OK,
         "18446744073709551615", 21},
        {Of<uint64_t>(10000000000ull), MIRE_TYPE_UINT64, 32, MIRE_OK, "10000000000", 12},
        {Of<uint64_t>(0), MIRE_TYPE_UINT64, 31, kTooSmall, "", 32},
    };
    for (const auto& r : cases)
        Check(r);
}

TEST(ValueToText, DoublesLanguagesAndTexts) {
    // The exact value of the double nearest 1e40, which is not a power of ten. It has 41 digits,
    // and the point and three decimals make 45 characters, so 46 bytes are needed.
    const std::string big = "10000000000000000303786028427003666890752.000";
    // Bytes 0 to 99. The first is zero, so a rendering that took the block for a terminated text
    // would come out empty.
    std::string hundred;
    for (int i = 0; i < 100; ++i)
        hundred += static_cast<char>(i);
    // The digits of the first 63 bytes. The 100-byte row expects a text of just these 126
    // characters, 127 with the terminator, and not a failure.
    std::string digits;
    for (int i = 0; i < 63; ++i) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02X", i);
        digits += pair;
    }
    // An empty block fails in the plain and comma-separated forms but gives an empty text in the
    // dump form. The dump row adds up to 82: 17 characters of offset and bytes, blanks up to
    // column 62, "AB", blanks up to 79, CR LF and the terminator. A narrow text needs room for the
    // whole value, so "ab" in a value of 8 bytes is refused at 7, yet its size comes back as 3.
    const Rendering cases[] = {
        {Of(2.0), MIRE_TYPE_DOUBLE, 32, MIRE_OK, "2.000", 6},
        {Of(-1.5), MIRE_TYPE_DOUBLE, 32, MIRE_OK, "-1.500", 7},
        {Of(0.0005), MIRE_TYPE_DOUBLE, 32, MIRE_OK, "0.001", 6},  // just above the tie
        {Of(2.0), MIRE_TYPE_DOUBLE, 31, kTooSmall, "", 32},
        // A text longer than the capacity is not cut into another number.
        {Of(1e40), MIRE_TYPE_DOUBLE, 32, kTooSmall, "", static_cast<uint32_t>(big.size() + 1)},
        {Of(1e40), MIRE_TYPE_DOUBLE, 46, MIRE_OK, big, 46},

        {Of<uint32_t>(1031), MIRE_TYPE_LANGUAGE, 16, MIRE_OK, "de", 3},
        {Of<uint32_t>(9999), MIRE_TYPE_LANGUAGE, 16, MIRE_OK, "en_US", 6},
        {Of<uint32_t>(1033), MIRE_TYPE_LANGUAGE, 15, kTooSmall, "", 16},

        {"\x01\xAB", MIRE_TYPE_BINARY, 5, MIRE_OK, "01AB", 5},
        {"\x01\xAB", MIRE_TYPE_BINARY, 4, kTooSmall, "", 5},
        {"\x01\xAB", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 10, MIRE_OK, "0x01,0xAB", 10},
        {"\x01\xAB", MIRE_TYPE_BINARY | MIRE_FMT_OCT, 10, MIRE_E_NOT_SUPPORTED, "", 10},
        {"\x01\xAB", MIRE_TYPE_BINARY | MIRE_FMT_DEC, 10, MIRE_E_NOT_SUPPORTED, "", 10},
        {"", MIRE_TYPE_BINARY, 10, MIRE_E_SYSTEM, "", 10},
        {"", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 10, MIRE_E_SYSTEM, "", 10},
        {"", MIRE_TYPE_BINARY | MIRE_FMT_BIN, 10, MIRE_OK, "", 1},
        {"AB", MIRE_TYPE_BINARY | MIRE_FMT_BIN, 81, kTooSmall, "", 82},
        {"AB", MIRE_TYPE_BINARY | MIRE_FMT_BIN, 82, MIRE_OK,
         "0x00000000: 41 42" + std::string(62 - 17, ' ') + "AB" + std::string(79 - 64, ' ') +
             "\r\n",
         82},

        {std::string("abc\0", 4), MIRE_TYPE_STRING | MIRE_FMT_HEX, 4, MIRE_OK, "abc", 4},
        {std::string("abc\0", 4), MIRE_TYPE_STRING, 3, kTooSmall, "", 4},
        {std::string("ab\0zzzzz", 8), MIRE_TYPE_STRING, 7, kTooSmall, "", 8},
        {std::string("ab\0zzzzz", 8), MIRE_TYPE_STRING, 8, MIRE_OK, "ab", 3},
        // No terminator within the value: one is added, and nothing past it is read.
        {"abc", MIRE_TYPE_STRING, 3, kTooSmall, "", 4},
        {"abc", MIRE_TYPE_STRING, 4, MIRE_OK, "abc", 4},
        {"", MIRE_TYPE_STRING, 1, MIRE_OK, "", 1},

        {"\x01\xAB", MIRE_TYPE_HEXSTRING | MIRE_FMT_BIN, 5, MIRE_OK, "01AB", 5},
        {"\x01\xAB", MIRE_TYPE_HEXSTRING, 4, kTooSmall, "", 5},
        {hundred, MIRE_TYPE_HEXSTRING, 200, MIRE_OK, digits, 127},
        {"", MIRE_TYPE_HEXSTRING, 1, MIRE_OK, "", 1},

        {Of<uint32_t>(0), 17, 64, MIRE_E_NOT_SUPPORTED, "", 64},
        {Of<uint32_t>(0), 0x04FF, 64, MIRE_E_NOT_SUPPORTED, "", 64},
    };
    for (const auto& r : cases)
        Check(r);
}

TEST(ValueToText, WideStrings) {
    // In UTF-8 the characters take 1, 2 and 4 bytes, so with the terminator 8 bytes are needed and
    // 7 are refused.
    const char16_t text[] = u"h\u00e9\U0001F600";
    const Rendering cases[] = {
        {std::string(reinterpret_cast<const char*>(text), sizeof text), MIRE_TYPE_WSTRING, 8,
         MIRE_OK, "h\xC3\xA9\xF0\x9F\x98\x80", 8},
        // Too small a buffer learns the size it needs, and nothing is written.
        {std::string(reinterpret_cast<const char*>(text), sizeof text), MIRE_TYPE_WSTRING, 7,
         kTooSmall, "", 8},
        {std::string(2, '\0'), MIRE_TYPE_WSTRING, 1, MIRE_OK, "", 1},
    };
    for (const auto& r : cases)
        Check(r);
    // A lone surrogate fails as MireUtf16ToUtf8 fails, with nothing written.
    const char16_t lone[] = {u'a', 0xD800, 0};
    uint32_t needed = 0;
    // The status is taken from MireUtf16ToUtf8 itself, so the two functions must agree whatever
    // that status is.
    const MireStatus expected = MireUtf16ToUtf8(nullptr, &needed, lone);
    ASSERT_NE(expected, MIRE_OK);
    Check({std::string(reinterpret_cast<const char*>(lone), sizeof lone), MIRE_TYPE_WSTRING, 16,
           expected, "", 16});
}

// The order matters: the first check needs the service off, and MireNetShutdown leaves it off
// again for other tests.
TEST(ValueToText, Ipv4NeedsTheNetworkService) {
    const uint32_t loopback = 0x0100007F;  // 127.0.0.1 in network order on this machine
    Check({Of(loopback), MIRE_TYPE_IPV4, 16, MIRE_E_NOT_STARTED, "", 16});
    ASSERT_EQ(MireNetStartup(), MIRE_TRUE);
    Check({Of(loopback), MIRE_TYPE_IPV4 | MIRE_FMT_HEX, 10, MIRE_OK, "127.0.0.1", 10});
    Check({Of(loopback), MIRE_TYPE_IPV4, 9, kTooSmall, "", 10});
    Check({Of(UINT32_MAX), MIRE_TYPE_IPV4, 16, MIRE_OK, "255.255.255.255", 16});
    uint32_t size = 100;
    // A null output reports too small a buffer even with 100 bytes stated, and the size needed
    // replaces the 100.
    EXPECT_EQ(MireValueToText(&loopback, 4, nullptr, &size, MIRE_TYPE_IPV4), kTooSmall);
    EXPECT_EQ(size, 10u);
    MireNetShutdown();
}

TEST(ValueToText, SizeQueries) {
    const char16_t wide[] = u"h\u00e9";
    // The sizes here are what a caller must provide, which may exceed what a rendering then uses:
    // a language name asks for 16 bytes although "en_US" takes 6. For the double 1e40 the usual 32
    // is not enough and the real length, 46, is told.
    const struct {
        std::string value;
        uint32_t word;
        uint32_t size;
    } queries[] = {
        {Of<uint16_t>(1), MIRE_TYPE_BOOL, 5},
        {Of<uint16_t>(7), MIRE_TYPE_BOOL, 6},
        {Of<int8_t>(1), MIRE_TYPE_INT8, 17},
        {Of<int8_t>(1), MIRE_TYPE_INT8 | MIRE_FMT_BIN, 33},
        {Of<uint8_t>(1), MIRE_TYPE_UINT8, 16},
        {Of<int64_t>(1), MIRE_TYPE_INT64, 33},
        {Of<uint64_t>(1), MIRE_TYPE_UINT64, 32},
        {Of(2.0), MIRE_TYPE_DOUBLE, 32},
        {Of(1e40), MIRE_TYPE_DOUBLE, 46},
        {Of<uint32_t>(1033), MIRE_TYPE_LANGUAGE, 16},
        {Of<int64_t>(0), MIRE_TYPE_TIME, 64},
        {"\x01\xAB", MIRE_TYPE_BINARY, 5},
        {"\x01\xAB", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 10},
        {"\x01\xAB", MIRE_TYPE_BINARY | MIRE_FMT_BIN, 82},
        {std::string("abc\0", 4), MIRE_TYPE_STRING, 4},
        {std::string(reinterpret_cast<const char*>(wide), sizeof wide), MIRE_TYPE_WSTRING, 4},
        {"\x01\xAB", MIRE_TYPE_HEXSTRING, 5},
    };
    for (const auto& q : queries) {
        // Both a size of 0 and an ample one must give the same answer, since the null output alone
        // makes the call a query. The size is set anew each time because the call overwrites it.
        for (uint32_t capacity : {0u, 1000u}) {
            uint32_t size = capacity;
            EXPECT_EQ(MireValueToText(q.value.data(), static_cast<uint32_t>(q.value.size()),
                                      nullptr, &size, q.word),
                      kTooSmall)
                << q.word;
            EXPECT_EQ(size, q.size) << q.word;
        }
    }
}

TEST(ValueToText, RefusedArguments) {
    const uint32_t value = 1;
    // Known content, so that the last check can show the refused calls wrote nothing.
    char out[64] = "keep";
    uint32_t size = 64;
    EXPECT_STATUS(MireValueToText(nullptr, 4, out, &size, MIRE_TYPE_UINT32), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireValueToText(&value, 4, out, nullptr, MIRE_TYPE_UINT32), MIRE_E_BAD_PARAMETER);
    EXPECT_EQ(size, 64u);
    EXPECT_STREQ(out, "keep");
}

TEST(ValueToText, ByteBlocksReleaseOnEveryPath) {
    // The 200 byte values take 1000 bytes in the comma-separated form, five for each, so the
    // buffer of 4096 is no cause of failure there.
    std::string block;
    for (int i = 0; i < 200; ++i)
        block += static_cast<char>(i);
    for (uint32_t form : {MIRE_FMT_DEFAULT, MIRE_FMT_BIN, MIRE_FMT_HEX}) {
        testsupport::ForEachAllocationFailure([&](uint32_t) {
            std::vector<char> out(4096);
            uint32_t size = static_cast<uint32_t>(out.size());
            const MireStatus status =
                MireValueToText(block.data(), static_cast<uint32_t>(block.size()), out.data(),
                                &size, MIRE_TYPE_BINARY | form);
            // With the buffer large enough, a failure here stems from a lost allocation; it must
            // be reported as MIRE_E_SYSTEM with the size untouched.
            if (status != MIRE_OK) {
                EXPECT_STATUS(status, MIRE_E_SYSTEM);
                EXPECT_EQ(size, out.size());
            } else {
                EXPECT_EQ(size, strlen(out.data()) + 1);
            }
        });
    }
}

// Narrows unit by unit, so it fits 7-bit text only: a larger unit would lose its upper bits.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Renders through a UTF-16 companion and gives the text as 7-bit narrow text, or the status.
template <typename Render>
std::string Wide(Render render, uint32_t* sizeOut = nullptr) {
    // A null output with a size of 0 must succeed as a query here, where MireValueToText answers
    // MIRE_E_BUFFER_TOO_SMALL.
    uint32_t size = 0;
    if (render(nullptr, &size) != MIRE_OK) return "(size query failed)";
    // The size is in bytes, so size / 2 units hold the text and its terminator, and the unit after
    // them is the guard.
    std::vector<char16_t> out(size / 2 + 1, u'x');
    const uint32_t needed = size;
    const MireStatus status = render(out.data(), &size);
    if (status != MIRE_OK) return "status " + std::to_string(status);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(out[size / 2], u'x');
    // Reached on success only, so after a failure the caller's variable keeps its old value.
    if (sizeOut != nullptr) *sizeOut = size;
    return Narrow(out.data());
}

// Three decimals by the layer's own engine, correctly rounded, cut to the capacity; with no
// output the length it would store.
TEST(FormatDouble, ThreeDecimals) {
    // The capacity counts the terminator, and a text that does not fit is cut instead of refused:
    // 123.456 in 4 bytes gives "123", and in 1 byte the empty text. Negative zero loses its sign.
    // 0.0625 is exact in binary, so it is a true tie between 0.062 and 0.063.
    const struct {
        double value;
        uint32_t capacity;
        const char* text;
    } cases[] = {
        {1.5, 16, "1.500"},
        {0.0625, 16, "0.062"},  // a tie goes to the even digit
        {0.0635, 16, "0.064"},  // just above the tie in binary
        {-0.0, 16, "0.000"},
        {-2.25, 16, "-2.250"},
        {1e20, 32, "100000000000000000000.000"},
        {std::numeric_limits<double>::infinity(), 16, "Inf"},
        {std::numeric_limits<double>::quiet_NaN(), 16, "NaN"},
        {123.456, 4, "123"},
        {123.456, 1, ""},
    };
    for (const auto& c : cases) {
        // Must stay larger than the largest capacity in the table, 32, because the byte at that
        // index is read as a guard.
        char out[40];
        memset(out, 'x', sizeof out);
        const int32_t length = MireFormatDouble(out, c.capacity, c.value);
        EXPECT_EQ(std::string(out), c.text) << c.value;
        EXPECT_EQ(length, static_cast<int32_t>(strlen(c.text))) << c.value;
        EXPECT_EQ(out[c.capacity], 'x') << c.value;
        // Without an output the length is still that of the text cut to the capacity, so 123.456
        // with 4 gives 3.
        EXPECT_EQ(MireFormatDouble(nullptr, c.capacity, c.value), length) << c.value;
    }
}

TEST(WideText, Integers) {
    // In base 10 a negative number keeps its sign; in base 16 its 32-bit pattern is shown, so -10
    // gives fffffff6.
    const struct {
        int64_t value;  // signed when it fits 32 bits signed
        uint32_t radix;
        const char* text;
    } cases[] = {
        {-10, 16, "fffffff6"},
        {-10, 10, "-10"},
        {INT32_MIN, 10, "-2147483648"},
        {5, 2, "101"},
        {35, 36, "z"},
        {0, 7, "0"},
        {INT32_MAX, 8, "17777777777"},
        {UINT32_MAX, 36, "1z141z3"},
        {UINT32_MAX, 10, "4294967295"},
        {0x80000000u, 16, "80000000"},
    };
    for (const auto& c : cases) {
        // The value decides which functions a row tests: -10 goes to the signed one, UINT32_MAX to
        // the unsigned one, and a value such as 35, which fits both, to each in turn.
        if (c.value <= INT32_MAX) {
            EXPECT_EQ(Wide([&](MireWChar* out, uint32_t* size) {
                          return MireInt32ToWideText(static_cast<int32_t>(c.value), c.radix, out,
                                                     size);
                      }),
                      c.text);
        }
        if (c.value >= 0) {
            EXPECT_EQ(Wide([&](MireWChar* out, uint32_t* size) {
                          return MireUInt32ToWideText(static_cast<uint32_t>(c.value), c.radix, out,
                                                      size);
                      }),
                      c.text);
        }
    }
    uint32_t size = 0;
    EXPECT_EQ(Wide([](MireWChar* out, uint32_t* s) { return MireInt32ToWideText(-10, 16, out, s); },
                   &size),
              "fffffff6");
    // Eight digits and the terminator are nine units of two bytes, 18 in all; "-10" below takes
    // four units, 8 bytes.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(Wide([](MireWChar* out, uint32_t* s) { return MireInt32ToWideText(-10, 10, out, s); },
                   &size),
              "-10");
    EXPECT_EQ(size, 8u);

    // Every failure is MIRE_E_SYSTEM, the size unchanged.
    char16_t out[16];
    // The radixes just outside the range 2 to 36, and zero.
    for (uint32_t radix : {0u, 1u, 37u}) {
        size = sizeof out;
        EXPECT_STATUS(MireInt32ToWideText(1, radix, out, &size), MIRE_E_SYSTEM);
        EXPECT_STATUS(MireUInt32ToWideText(1, radix, out, &size), MIRE_E_SYSTEM);
        EXPECT_EQ(size, sizeof out);
    }
    // Six bytes hold three units, room for the characters but not for the terminator.
    size = 6;  // "-10" needs 8
    EXPECT_STATUS(MireInt32ToWideText(-10, 10, out, &size), MIRE_E_SYSTEM);
    EXPECT_EQ(size, 6u);
    EXPECT_STATUS(MireUInt32ToWideText(1, 10, out, nullptr), MIRE_E_SYSTEM);
}

TEST(WideText, Doubles) {
    // Rounding follows the exact binary value: 0.125 and 0.375 are true ties and go to the even
    // digit, giving 0.12 and 0.38.
    const struct {
        double value;
        uint32_t decimals;
        std::string text;
    } cases[] = {
        {2.5, 0, "2"},  // a tie goes to the even digit
        {3.5, 0, "4"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {1.005, 2, "1.00"},  // 1.005 is a little below in binary
        {-1234.5678, 3, "-1234.568"},
        {1.0, 125, "1." + std::string(125, '0')},  // 127 characters fill the work buffer
        {1e40, 0, "10000000000000000303786028427003666890752"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Wide([&](MireWChar* out, uint32_t* size) {
                      return MireDoubleToWideText(c.value, c.decimals, out, size);
                  }),
                  c.text)
            << c.value << " " << c.decimals;
    }
    // Longer texts are refused, and nothing is written outside the buffer.
    for (const auto& refused : {std::pair<double, uint32_t>{1.0, 126},
                                {1e300, 2},
                                {1.0, 128},
                                {1.0, UINT32_MAX},
                                {-1e127, 0}}) {
        // The buffer would hold the 128 characters of 1.0 with 126 decimals, so that refusal comes
        // from the function's own limit of 127 and not from the caller's size.
        char16_t out[200];
        uint32_t size = sizeof out;
        EXPECT_STATUS(MireDoubleToWideText(refused.first, refused.second, out, &size),
                      MIRE_E_SYSTEM)
            << refused.first << " " << refused.second;
        EXPECT_EQ(size, sizeof out);
    }
}

// The local-time renderings in a child whose time zone is set from outside.
MIRE_CHILD_ROLE(print_times) {
    (void)args;
    std::string lines;
    // The times are the epoch, midnight UTC on 29 February 2000, one second before the epoch, and
    // 08:00 UTC on 1 January 3001. The last two are expected to fail, and the child prints their
    // status instead of a text.
    for (int64_t seconds : {int64_t{0}, int64_t{951782400}, int64_t{-1}, int64_t{32535244800}}) {
        char out[64];
        uint32_t size = sizeof out;
        const MireStatus status = MireValueToText(&seconds, 8, out, &size, MIRE_TYPE_TIME);
        lines += status == MIRE_OK ? std::string(out) + " " + std::to_string(size)
                                   : "status " + std::to_string(status);
        lines += "\n";
    }
    const int64_t epoch = 0;
    lines +=
        Wide([&](MireWChar* out, uint32_t* size) { return MireTimeToWideText(&epoch, out, size); });
    lines += "\n";
    // Room for seven characters and the terminator, so the epoch text is cut to "Thu Jan".
    char cut[8];
    MireFormatTime(&epoch, cut, sizeof cut);
    lines += std::string(cut) + "\n";
    fputs(lines.c_str(), stdout);
    return 0;
}

// Runs the renderings in a child with TZ set to the zone, and compares.
void ExpectTimesInZone(const char* zone, const char* epoch, const char* leapDay) {
    std::string output;
    ASSERT_EQ(testsupport::RunChild("print_times", {}, &output, {{"TZ", zone}}), 0);
    // Follows the child's output line by line: two times with their size of 25, which is 24
    // characters and the terminator, the two refused times, the UTF-16 form and the cut one. A
    // change to the order in print_times must be made here too.
    const std::string expected = std::string(epoch) + " 25\n" + leapDay +
                                 " 25\nstatus -1\nstatus -1\n" + epoch + "\n" +
                                 std::string(epoch, 7) + "\n";
    EXPECT_EQ(output, expected) << zone;
}

TEST(TimeText, LocalTimeInUtc) {
#ifdef _WIN32
    // Wine takes a process's time zone from the host environment it was started in, which a
    // child started from here does not change: the host's zone must be UTC already.
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    // TIME_ZONE_ID_UNKNOWN means that the zone has no daylight saving time, so its daylight bias
    // is not looked at. In other zones a nonzero bias would shift summer times away from UTC.
    if (zone.Bias != 0 || (kind != TIME_ZONE_ID_UNKNOWN && zone.DaylightBias != 0))
        GTEST_SKIP() << "the time zone of a Windows child cannot be set, and this one is not UTC";
#endif
    ExpectTimesInZone("UTC", "Thu Jan 01 00:00:00 1970", "Tue Feb 29 00:00:00 2000");
}

TEST(TimeText, LocalTimeInAnotherZone) {
#ifdef _WIN32
    GTEST_SKIP() << "the time zone of a Windows child cannot be set under Wine";
#endif
    // Tokyo is nine hours ahead of UTC all year, so both midnights become 09:00 on the same day.
    ExpectTimesInZone("Asia/Tokyo", "Thu Jan 01 09:00:00 1970", "Tue Feb 29 09:00:00 2000");
}

TEST(TimeText, Refused) {
    int64_t epoch = 0;
    EXPECT_STATUS(MireFormatTime(nullptr, nullptr, 0), MIRE_E_SYSTEM);
    // A valid time with no output and no room is accepted, so the failure above it comes from the
    // missing time.
    EXPECT_STATUS(MireFormatTime(&epoch, nullptr, 0), MIRE_OK);
    epoch = -1;
    char16_t out[32];
    uint32_t size = sizeof out;
    EXPECT_STATUS(MireTimeToWideText(&epoch, out, &size), MIRE_E_SYSTEM);
    // The size keeps its 64 bytes, so a caller cannot take a refused time for an empty text.
    EXPECT_EQ(size, sizeof out);
}

}  // namespace
