/*
 * Checks how text turns into typed values, and how wide text is read as numbers or escaped to
 * 7-bit text. Tables of cases give a text, a type and form word, a capacity and the outcome, and
 * many go through Check, which also looks for writes outside the stored bytes. Other tests compare
 * with the C library, with the rendering direction, or with the state left after a failed
 * allocation. Some change the rounding mode, the numeric locale or the network service; they put
 * it back, because other tests expect the usual state.
 */
#include <fenv.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <limits>
#include <string>
#include <vector>

#include "mire_net.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "test_support.h"

namespace {

// Gives the bytes of the value as they lie in memory, so that one string comparison serves every
// type. On a little-endian machine Of<uint16_t>(1) is the bytes 01 00.
template <typename T>
std::string Of(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// One table row, filled by position, so the fields must keep their order. The text is a bare
// pointer: a row built from a std::string, such as farAbove in Doubles, needs that string to
// outlive the Check call.
struct Reading {
    const char* text;
    // The type code joined by OR with a form such as MIRE_FMT_HEX; a bare type code asks for the
    // default form.
    uint32_t word;
    uint32_t capacity;
    MireStatus status;
    std::string stored;  // on success
    // For an output that is too small this is the size needed: "true" with a capacity of 1 expects
    // 2. Other failures follow different rules, so each row states its own.
    uint32_t size;       // size after the call
};

// Reads into an output at an odd address, one byte larger than the capacity and filled
// with "x", and checks that only the stored bytes are written, and nothing on failure.
void Check(const Reading& r) {
    // Capacity 4 gives six bytes: one skipped in front, four for the output and one guard behind.
    // The vector's storage starts at an even address, so the output starts at an odd one.
    std::vector<char> block(r.capacity + 2, 'x');
    char* out = block.data() + 1;
    uint32_t size = r.capacity;
    const MireStatus status = MireTextToValue(r.text, out, &size, r.word);
    const std::string label = std::string("\"") + r.text + "\" word " + std::to_string(r.word);
    EXPECT_STATUS(status, r.status) << label;
    EXPECT_EQ(size, r.size) << label;
    // A failed call must leave the output alone, so nothing counts as written and the last check
    // then spans the whole output and the guard byte.
    const size_t written = status == MIRE_OK ? r.stored.size() : 0;
    if (status == MIRE_OK) {
        EXPECT_EQ(std::string(out, written), r.stored) << label;
    }
    // With capacity 4 and 2 bytes stored, 6 - 1 - 2 = 3 bytes must still be "x": the unused half
    // of the output and the guard.
    EXPECT_EQ(std::string(block.data() + 1 + written, block.size() - 1 - written),
              std::string(block.size() - 1 - written, 'x'))
        << label;
}

// Short names keep a table row on one line.
constexpr MireStatus kBad = MIRE_E_BAD_PARAMETER;
constexpr MireStatus kAbove = MIRE_E_ABOVE_RANGE;
constexpr MireStatus kBelow = MIRE_E_BELOW_RANGE;
constexpr MireStatus kForm = MIRE_E_FORM_NOT_SUPPORTED;
constexpr MireStatus kTooSmall = MIRE_E_BUFFER_TOO_SMALL;

// The 8-bit and 16-bit types refuse a number outside their range, where the 32-bit types in
// WideIntegers clamp it. Hex and octal texts count as plain numbers, so "0x80" is 128 and above an
// int8_t, not the bit pattern of -128. A negative number for an unsigned type is reported as above
// the range, not below it, while "-0" is accepted as 0.
TEST(TextToValue, SmallIntegersAndTruth) {
    // Truth words match without regard to letter case but must match whole: "tru" and "true " are
    // refused. A capacity larger than the type is accepted, and the size comes back as the type's
    // own, as in the int16_t row with capacity 4.
    const Reading cases[] = {
        {"TRUE", MIRE_TYPE_BOOL | MIRE_FMT_OCT, 2, MIRE_OK, Of<uint16_t>(1), 2},
        {"fAlSe", MIRE_TYPE_BOOL, 2, MIRE_OK, Of<uint16_t>(0), 2},
        {"yes", MIRE_TYPE_BOOL, 2, kBad, "", 2},
        {"true ", MIRE_TYPE_BOOL, 2, kBad, "", 2},
        {"tru", MIRE_TYPE_BOOL, 2, kBad, "", 2},
        {"true", MIRE_TYPE_BOOL, 1, kTooSmall, "", 2},

        {"127", MIRE_TYPE_INT8, 1, MIRE_OK, Of<int8_t>(127), 1},
        {"-128", MIRE_TYPE_INT8 | MIRE_FMT_DEC, 1, MIRE_OK, Of<int8_t>(-128), 1},
        {"128", MIRE_TYPE_INT8, 1, kAbove, "", 1},
        {"-129", MIRE_TYPE_INT8, 1, kBelow, "", 1},
        {"7f", MIRE_TYPE_INT8 | MIRE_FMT_HEX, 1, MIRE_OK, Of<int8_t>(127), 1},
        {"0x80", MIRE_TYPE_INT8 | MIRE_FMT_HEX, 1, kAbove, "", 1},
        {"177", MIRE_TYPE_INT8 | MIRE_FMT_OCT, 1, MIRE_OK, Of<int8_t>(127), 1},
        {"1", MIRE_TYPE_INT8 | MIRE_FMT_BIN, 1, kBad, "", 1},
        {"1", MIRE_TYPE_INT8, 0, kTooSmall, "", 1},
        {"32767", MIRE_TYPE_INT16, 2, MIRE_OK, Of<int16_t>(32767), 2},
        {"-32768", MIRE_TYPE_INT16, 4, MIRE_OK, Of<int16_t>(-32768), 2},
        {"32768", MIRE_TYPE_INT16, 2, kAbove, "", 2},
        {"-32769", MIRE_TYPE_INT16, 2, kBelow, "", 2},
        {"100000", MIRE_TYPE_INT16 | MIRE_FMT_OCT, 2, kAbove, "", 2},
        {"255", MIRE_TYPE_UINT8, 1, MIRE_OK, Of<uint8_t>(255), 1},
        {"256", MIRE_TYPE_UINT8, 1, kAbove, "", 1},
        {"-1", MIRE_TYPE_UINT8, 1, kAbove, "", 1},
        {"-0", MIRE_TYPE_UINT8, 1, MIRE_OK, Of<uint8_t>(0), 1},
        {"0XfF", MIRE_TYPE_UINT8 | MIRE_FMT_HEX, 1, MIRE_OK, Of<uint8_t>(255), 1},
        {"65535", MIRE_TYPE_UINT16, 2, MIRE_OK, Of<uint16_t>(65535), 2},
        {"65536", MIRE_TYPE_UINT16, 2, kAbove, "", 2},
        {"1", MIRE_TYPE_UINT16 | 0x0500, 2, kBad, "", 2},
    };
    for (const auto& r : cases)
        Check(r);
}

// Several overflow rules meet here. The 32-bit types clamp and still report MIRE_OK, so
// "2147483648" stores INT32_MAX. Signed 64-bit numbers wrap: "18446744073709551617" is 2^64 + 1
// and stores 1. An unsigned 32-bit number with a minus sign is negated modulo 2^32 while its
// digits fit, so "-4294967295" stores 1, but the digits of "-4294967296" do not fit and it stores
// UINT32_MAX. For unsigned 64 bits "-5" stores 0.
TEST(TextToValue, WideIntegers) {
    // Hex text may have as many digits as the type holds, the prefix not counted: eight for 32
    // bits, so "123456789" is refused and "0x12345678" is not. A sign alone reads as 0, yet an
    // empty text, a second sign or a space on either side is refused.
    const Reading cases[] = {
        {"99999999999", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(INT32_MAX), 4},
        {"-99999999999", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(INT32_MIN), 4},
        {"2147483648", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(INT32_MAX), 4},
        {"-2147483648", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(INT32_MIN), 4},
        {"-2147483649", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(INT32_MIN), 4},
        {"FFFFFFFF", MIRE_TYPE_INT32 | MIRE_FMT_HEX, 4, MIRE_OK, Of<int32_t>(INT32_MAX), 4},
        {"37777777777", MIRE_TYPE_INT32 | MIRE_FMT_OCT, 4, MIRE_OK, Of<int32_t>(INT32_MAX), 4},
        {"-", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(0), 4},
        {"+", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(0), 4},
        {"+12", MIRE_TYPE_INT32, 4, MIRE_OK, Of<int32_t>(12), 4},
        {"12 ", MIRE_TYPE_INT32, 4, kBad, "", 4},
        {" 12", MIRE_TYPE_INT32, 4, kBad, "", 4},
        {"", MIRE_TYPE_INT32, 4, kBad, "", 4},
        {"--1", MIRE_TYPE_INT32, 4, kBad, "", 4},
        {"0x10", MIRE_TYPE_INT32, 4, kBad, "", 4},
        {"123456789", MIRE_TYPE_INT32 | MIRE_FMT_HEX, 4, kBad, "", 4},
        {"0x12345678", MIRE_TYPE_INT32 | MIRE_FMT_HEX, 4, MIRE_OK, Of<int32_t>(0x12345678), 4},
        {"0x", MIRE_TYPE_INT32 | MIRE_FMT_HEX, 4, kBad, "", 4},
        {"-1", MIRE_TYPE_INT32 | MIRE_FMT_HEX, 4, kBad, "", 4},
        {"8", MIRE_TYPE_INT32 | MIRE_FMT_OCT, 4, kBad, "", 4},
        {"-1", MIRE_TYPE_INT32 | MIRE_FMT_OCT, 4, kBad, "", 4},
        {"-1", MIRE_TYPE_UINT32, 4, MIRE_OK, Of<uint32_t>(UINT32_MAX), 4},
        {"-4294967295", MIRE_TYPE_UINT32, 4, MIRE_OK, Of<uint32_t>(1), 4},
        {"-4294967296", MIRE_TYPE_UINT32, 4, MIRE_OK, Of<uint32_t>(UINT32_MAX), 4},
        {"4294967296", MIRE_TYPE_UINT32, 4, MIRE_OK, Of<uint32_t>(UINT32_MAX), 4},
        {"0XFFFFFFFF", MIRE_TYPE_UINT32 | MIRE_FMT_HEX, 4, MIRE_OK, Of<uint32_t>(UINT32_MAX), 4},
        {"1", MIRE_TYPE_UINT32, 3, kTooSmall, "", 4},

        {"9223372036854775808", MIRE_TYPE_INT64, 8, MIRE_OK, Of<int64_t>(INT64_MIN), 8},
        {"-9223372036854775808", MIRE_TYPE_INT64, 8, MIRE_OK, Of<int64_t>(INT64_MIN), 8},
        {"18446744073709551617", MIRE_TYPE_INT64, 8, MIRE_OK, Of<int64_t>(1), 8},
        {"-1", MIRE_TYPE_INT64 | MIRE_FMT_DEC, 8, MIRE_OK, Of<int64_t>(-1), 8},
        {"17", MIRE_TYPE_INT64 | MIRE_FMT_OCT, 8, kForm, "", 8},
        {"17", MIRE_TYPE_INT64 | MIRE_FMT_HEX, 8, kForm, "", 8},
        {"17", MIRE_TYPE_INT64 | MIRE_FMT_BIN, 8, kBad, "", 8},
        {"1.5", MIRE_TYPE_INT64, 8, kBad, "", 8},
        {"18446744073709551615", MIRE_TYPE_UINT64, 8, MIRE_OK, Of<uint64_t>(UINT64_MAX), 8},
        {"-5", MIRE_TYPE_UINT64, 8, MIRE_OK, Of<uint64_t>(0), 8},
        {"+5", MIRE_TYPE_UINT64, 8, MIRE_OK, Of<uint64_t>(5), 8},
        {"5", MIRE_TYPE_UINT64 | MIRE_FMT_OCT, 8, kForm, "", 8},
        {"0x123456789", MIRE_TYPE_UINT64 | MIRE_FMT_HEX, 8, MIRE_OK, Of<uint64_t>(4886718345u), 8},
        {"FFFFFFFFFFFFFFFF", MIRE_TYPE_UINT64 | MIRE_FMT_HEX, 8, MIRE_OK, Of<uint64_t>(UINT64_MAX),
         8},
        {"0x8000000000000001", MIRE_TYPE_UINT64 | MIRE_FMT_HEX, 8, MIRE_OK,
         Of<uint64_t>(0x8000000000000001u), 8},
        {"10000000000000000", MIRE_TYPE_UINT64 | MIRE_FMT_HEX, 8, kBad, "", 8},
        {"5", MIRE_TYPE_UINT64 | MIRE_FMT_BIN, 8, kBad, "", 8},
        {"5", MIRE_TYPE_UINT64, 7, kTooSmall, "", 8},
    };
    for (const auto& r : cases)
        Check(r);
    // Every integer type refuses the base-2 form.
    for (uint32_t type = MIRE_TYPE_INT8; type <= MIRE_TYPE_UINT64; ++type) {
        // The capacity of 8 is enough for each of these types, so the refusal comes from the form.
        // The loop steps through the numeric codes, so a type code added between the two ends
        // would be checked here too, with an expected size of 2.
        Check({"1", type | MIRE_FMT_BIN, 8, kBad, "",
               type == MIRE_TYPE_INT64 || type == MIRE_TYPE_UINT64   ? 8u
               : type == MIRE_TYPE_INT8 || type == MIRE_TYPE_UINT8   ? 1u
               : type == MIRE_TYPE_INT32 || type == MIRE_TYPE_UINT32 ? 4u
                                                                     : 2u});
    }
}

// 1 + 2^-53, exactly halfway between 1 and the next double.
const char kHalfway[] = "1.00000000000000011102230246251565404236316680908203125";

// A double is read from the longest start of the text that forms a number, and the rest is
// ignored: "1e+" and "1,5" both give 1.0. A text without a number gives 0.0 and still MIRE_OK. The
// stored bytes are compared, so a zero of the other sign would fail.
TEST(TextToValue, Doubles) {
    // The tie followed by 900 zeros and a 1 lies just above halfway, so it must round up to 1 +
    // 2^-52, written 1.0000000000000002 below. A reader that dropped the late digit would see a
    // tie and give 1.0.
    const std::string farAbove = std::string(kHalfway) + std::string(900, '0') + "1";
    const Reading cases[] = {
        {"42", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(42.0), 8},
        {"4.2e1", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(42.0), 8},
        {"x", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.0), 8},
        {"0x10", MIRE_TYPE_DOUBLE | MIRE_FMT_HEX, 8, MIRE_OK, Of(0.0), 8},
        {"inf", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.0), 8},
        {"nan", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.0), 8},
        {"-0.125", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(-0.125), 8},
        {".5", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.5), 8},
        {"5.", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(5.0), 8},
        {"1e", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(1.0), 8},
        {"1e+", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(1.0), 8},
        {"2E-3x", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.002), 8},
        {"1,5", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(1.0), 8},
        {" +7.25", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(7.25), 8},
        {"0.1", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.1), 8},
        {"1e400", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(HUGE_VAL), 8},
        {"1e-400", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(0.0), 8},
        {"1e99999999999999999999", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(HUGE_VAL), 8},
        {"4.9406564584124654e-324", MIRE_TYPE_DOUBLE, 8, MIRE_OK,
         Of(std::numeric_limits<double>::denorm_min()), 8},
        // Integers beyond the signed 64-bit range are read as numbers, not wrapped.
        {"9223372036854775808", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(9223372036854775808.0), 8},
        {"18446744073709551616", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(18446744073709551616.0), 8},
        {"-9223372036854775808", MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(-9223372036854775808.0), 8},
        // Ties go to even, and a digit far beyond the kept ones still breaks a tie.
        {kHalfway, MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(1.0), 8},
        {farAbove.c_str(), MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(1.0000000000000002), 8},
        {"1", MIRE_TYPE_DOUBLE, 7, kTooSmall, "", 8},
    };
    for (const auto& r : cases)
        Check(r);
    // Leading zeros and a long fraction do not count against the kept digits.
    const std::string small = "0." + std::string(1000, '0') + "125e1003";
    // The zeros and the exponent cancel out: 0.125 * 10^-1000 * 10^1003 is 0.125 * 1000 = 125.
    Check({small.c_str(), MIRE_TYPE_DOUBLE, 8, MIRE_OK, Of(125.0), 8});
    // Negative zero compares equal to 0.0, so this line cannot tell the sign; the signbit check
    // after it does.
    EXPECT_EQ(MireWideTextToDouble(u"-0"), 0.0);
    EXPECT_TRUE(signbit(MireWideTextToDouble(u"-0")));
}

// In a rounding mode other than to nearest a double reads as the C library's reading gives it
// in that mode, the texts that the layer takes without it included. (An integer text reads as
// a 64-bit integer, converted as the compiler converts one.)
TEST(TextToValue, DoublesInAnotherRoundingMode) {
    // Each text has a fraction or an exponent, so none is read as an integer. 2.5e-310 lies below
    // the smallest normal double, about 2.2e-308, and so covers the rounding of subnormal results.
    const char* const texts[] = {"0.1", "1.5e300", "7e-10", "12345678901234567.5", "2.5e-310"};
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const char* text : texts) {
            // The mode is set before both readings, so that strtod and the layer round alike and
            // strtod can serve as the expected value.
            ASSERT_EQ(fesetround(mode), 0);
            const double peer = strtod(text, nullptr);
            double value = 0;
            uint32_t size = sizeof value;
            const MireStatus status = MireTextToValue(text, &value, &size, MIRE_TYPE_DOUBLE);
            // The rounding mode would outlive the test, so it returns to nearest before the checks
            // run.
            fesetround(FE_TONEAREST);
            EXPECT_STATUS(status, MIRE_OK);
            // Comparing bytes also tells 0.0 from -0.0, which == would not.
            EXPECT_EQ(memcmp(&value, &peer, sizeof value), 0) << text << " in mode " << mode;
        }
    }
}

TEST(TextToValue, NamesTextsAndBlocks) {
    // Two units and the terminator, 6 bytes in all; sizeof counts the terminator, which the stored
    // text must contain as well.
    const char16_t wide[] = u"h\u00e9";
    // The size after a refusal depends on the type: text types tell the size they need, while the
    // unsupported types give 0. A byte block without any hex digit, "zz", is a success that stores
    // nothing. The narrow text type accepts the hex form and copies the text unchanged.
    const Reading cases[] = {
        {"en_US", MIRE_TYPE_LANGUAGE, 4, MIRE_OK, Of<uint32_t>(1033), 4},
        {"de", MIRE_TYPE_LANGUAGE | MIRE_FMT_HEX, 4, MIRE_OK, Of<uint32_t>(1031), 4},
        {"EN_US", MIRE_TYPE_LANGUAGE, 4, MIRE_E_SYSTEM, "", 4},
        {"de", MIRE_TYPE_LANGUAGE, 3, kTooSmall, "", 4},
        {"0", MIRE_TYPE_TIME, 8, MIRE_E_NOT_SUPPORTED, "", 0},
        {"0", 17, 8, MIRE_E_NOT_SUPPORTED, "", 0},
        {"0", 0x04FF, 8, MIRE_E_NOT_SUPPORTED, "", 0},

        {"abc", MIRE_TYPE_STRING | MIRE_FMT_HEX, 4, MIRE_OK, std::string("abc\0", 4), 4},
        {"abc", MIRE_TYPE_STRING, 3, kTooSmall, "", 4},
        {"", MIRE_TYPE_STRING, 1, MIRE_OK, std::string(1, '\0'), 1},
        {"h\xC3\xA9", MIRE_TYPE_WSTRING, 6, MIRE_OK,
         std::string(reinterpret_cast<const char*>(wide), sizeof wide), 6},
        // Too small, or text that does not convert: nothing written, the size needed told.
        {"h\xC3\xA9", MIRE_TYPE_WSTRING, 5, kTooSmall, "", 6},

        {"01ab", MIRE_TYPE_BINARY, 2, MIRE_OK, "\x01\xAB", 2},
        {"01ab", MIRE_TYPE_BINARY, 1, kTooSmall, "", 2},
        {"0x01,0xAB", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 2, MIRE_OK, "\x01\xAB", 2},
        {"01ab", MIRE_TYPE_BINARY | MIRE_FMT_OCT, 2, MIRE_E_NOT_SUPPORTED, "", 5},
        {"0x100", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 8, MIRE_E_SYSTEM, "", 6},
        {"0x100,0x1", MIRE_TYPE_BINARY | MIRE_FMT_HEX, 8, MIRE_E_SYSTEM, "", 0},
        {"zz", MIRE_TYPE_BINARY, 8, MIRE_OK, "", 0},
        {"-1", MIRE_TYPE_BINARY, 8, MIRE_E_SYSTEM, "", 0},
        {"01ab", MIRE_TYPE_HEXSTRING | MIRE_FMT_HEX, 2, MIRE_OK, "\x01\xAB", 2},
        // Read as pairs: "0x" is 0, "01" is 1, and ",0" holds no number.
        {"0x01,0xAB", MIRE_TYPE_HEXSTRING | MIRE_FMT_HEX, 2, MIRE_OK, std::string("\0\x01", 2), 2},
    };
    for (const auto& r : cases)
        Check(r);
    // MireUtf8ToUtf16 is asked first which status it gives for the malformed byte, so this test
    // follows that function instead of naming a status of its own.
    uint32_t needed = 0;
    const MireStatus malformed = MireUtf8ToUtf16(nullptr, &needed, "a\xFF");
    ASSERT_NE(malformed, MIRE_OK);
    // The expected size equals the capacity, 16: a failed conversion leaves it as it was.
    Check({"a\xFF", MIRE_TYPE_WSTRING, 16, malformed, "", 16});
}

// The readings that decode aside (byte blocks, and UTF-16 text for an odd output address)
// store nothing and leave no block behind when memory runs out.
TEST(TextToValue, AllocationFailure) {
    const struct {
        const char* text;
        uint32_t word;
        // The status depends on the path: byte blocks report MIRE_E_SYSTEM, UTF-16 text
        // MIRE_E_NO_MEMORY.
        MireStatus failed;
        // What a run without a failed allocation must store. The last row spells out "h", e acute
        // and the terminator as little-endian UTF-16: 68 00 E9 00 00 00.
        std::string stored;
    } cases[] = {
        {"01ab", MIRE_TYPE_BINARY, MIRE_E_SYSTEM, "\x01\xAB"},
        {"0x01,0xAB", MIRE_TYPE_BINARY | MIRE_FMT_HEX, MIRE_E_SYSTEM, "\x01\xAB"},
        {"01ab", MIRE_TYPE_HEXSTRING, MIRE_E_SYSTEM, "\x01\xAB"},
        {"h\xC3\xA9", MIRE_TYPE_WSTRING, MIRE_E_NO_MEMORY, std::string("h\0\xE9\0\0\0", 6)},
    };
    for (const auto& c : cases) {
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
            // Sixteen bytes of output with a guard byte on each side. After a failed allocation
            // the block is compared whole, the byte in front included.
            std::vector<char> block(18, 'x');
            char* out = block.data() + 1;  // odd: the UTF-16 form is made aside
            uint32_t size = 16;
            const MireStatus status = MireTextToValue(c.text, out, &size, c.word);
            // Tells whether this run lost an allocation; a run that lost none must succeed in
            // full.
            if (mire::heap_testing::FailureFired()) {
                EXPECT_STATUS(status, c.failed) << c.text;
                EXPECT_EQ(std::string(block.data(), block.size()), std::string(18, 'x')) << c.text;
            } else {
                EXPECT_STATUS(status, MIRE_OK) << c.text;
                EXPECT_EQ(std::string(out, size), c.stored) << c.text;
            }
        });
        // If the reading allocated nothing, the failure branch would never run and the test would
        // prove nothing.
        EXPECT_GT(allocations, 0u) << c.text;
    }
}

// The first check expects the service to be off, so it must stay ahead of MireNetStartup, and it
// relies on earlier tests having shut the service down.
TEST(TextToValue, Ipv4NeedsTheNetworkService) {
    Check({"127.0.0.1", MIRE_TYPE_IPV4, 4, MIRE_E_NOT_STARTED, "", 4});
    ASSERT_EQ(MireNetStartup(), MIRE_TRUE);
    // The address is stored as the bytes 7F 00 00 01, which a little-endian uint32_t reads as
    // 0x0100007F.
    Check({"127.0.0.1", MIRE_TYPE_IPV4, 4, MIRE_OK, Of<uint32_t>(0x0100007F), 4});
    Check({"1.2.3", MIRE_TYPE_IPV4 | MIRE_FMT_BIN, 4, MIRE_OK, Of<uint32_t>(0x03000201), 4});
    Check({"nonsense", MIRE_TYPE_IPV4, 4, MIRE_E_SYSTEM, "", 4});
    Check({"127.0.0.1", MIRE_TYPE_IPV4, 3, kTooSmall, "", 4});
    MireNetShutdown();
}

TEST(TextToValue, SizeQueriesAndArguments) {
    // With a null output and a size of 0 the size needed comes back, but the status varies: "abc"
    // as UTF-16 reports MIRE_OK with 8 bytes, terminator included, and as narrow text
    // MIRE_E_BUFFER_TOO_SMALL with 4. "zz" holds no bytes, so a size of 0 is enough and the call
    // succeeds.
    const struct {
        const char* text;
        uint32_t word;
        MireStatus status;
        uint32_t size;
    } queries[] = {
        {"abc", MIRE_TYPE_STRING, kTooSmall, 4},  {"abc", MIRE_TYPE_WSTRING, MIRE_OK, 8},
        {"1", MIRE_TYPE_UINT8, kTooSmall, 1},     {"x", MIRE_TYPE_DOUBLE, kTooSmall, 8},
        {"01ab", MIRE_TYPE_BINARY, kTooSmall, 2}, {"zz", MIRE_TYPE_BINARY, MIRE_OK, 0},
    };
    for (const auto& q : queries) {
        uint32_t size = 0;
        EXPECT_STATUS(MireTextToValue(q.text, nullptr, &size, q.word), q.status) << q.text;
        EXPECT_EQ(size, q.size) << q.text;
    }
    uint32_t size = 4;
    char out[8];
    EXPECT_STATUS(MireTextToValue(nullptr, out, &size, MIRE_TYPE_INT32), kBad);
    EXPECT_STATUS(MireTextToValue("1", out, nullptr, MIRE_TYPE_INT32), kBad);
    // For an integer a null output is a size query when the size is 0; with a size of 4 it is
    // refused.
    EXPECT_STATUS(MireTextToValue("1", nullptr, &size, MIRE_TYPE_INT32), kBad);
    EXPECT_EQ(size, 4u);
}

// Each value rendered in a form and read back in the same form gives the same bytes.
TEST(TextToValue, RoundTrips) {
    // Negative integers appear in decimal only. In hex they are rendered as a 32-bit pattern, and
    // a signed type reads such a pattern as a large positive number, which it clamps or refuses,
    // so the value would not come back.
    const struct {
        std::string value;
        uint32_t word;
    } values[] = {
        {Of<uint16_t>(1), MIRE_TYPE_BOOL},
        {Of<uint16_t>(0), MIRE_TYPE_BOOL},
        {Of<int8_t>(-128), MIRE_TYPE_INT8},
        {Of<int8_t>(100), MIRE_TYPE_INT8 | MIRE_FMT_HEX},
        {Of<int16_t>(-32768), MIRE_TYPE_INT16 | MIRE_FMT_DEC},
        {Of<int16_t>(32767), MIRE_TYPE_INT16 | MIRE_FMT_OCT},
        {Of<int32_t>(INT32_MIN), MIRE_TYPE_INT32},
        {Of<int32_t>(INT32_MAX), MIRE_TYPE_INT32 | MIRE_FMT_HEX},
        {Of<uint8_t>(255), MIRE_TYPE_UINT8 | MIRE_FMT_OCT},
        {Of<uint16_t>(65535), MIRE_TYPE_UINT16 | MIRE_FMT_HEX},
        {Of<uint32_t>(UINT32_MAX), MIRE_TYPE_UINT32 | MIRE_FMT_HEX},
        {Of<uint32_t>(UINT32_MAX), MIRE_TYPE_UINT32 | MIRE_FMT_OCT},
        {Of<uint32_t>(0), MIRE_TYPE_UINT32},
        {Of<int64_t>(INT64_MIN), MIRE_TYPE_INT64},
        {Of<int64_t>(INT64_MAX), MIRE_TYPE_INT64 | MIRE_FMT_DEC},
        {Of<uint64_t>(UINT64_MAX), MIRE_TYPE_UINT64},
        {Of(-2.25), MIRE_TYPE_DOUBLE},
        {Of(1e20), MIRE_TYPE_DOUBLE},
        {Of<uint32_t>(2052), MIRE_TYPE_LANGUAGE},
        {std::string("\x00\x7F\x80\xFF", 4), MIRE_TYPE_BINARY},
        {std::string("\x00\x7F\x80\xFF", 4), MIRE_TYPE_BINARY | MIRE_FMT_HEX},
        {"\x10\x20\x30", MIRE_TYPE_HEXSTRING},
        {std::string("text\0", 5), MIRE_TYPE_STRING},
    };
    for (const auto& v : values) {
        char text[256];
        uint32_t size = sizeof text;
        ASSERT_STATUS(MireValueToText(v.value.data(), static_cast<uint32_t>(v.value.size()), text,
                                      &size, v.word),
                      MIRE_OK)
            << v.word;
        char back[64];
        // The rendering left the length of its text here, so the size is set again to the capacity
        // of back.
        size = sizeof back;
        EXPECT_STATUS(MireTextToValue(text, back, &size, v.word), MIRE_OK) << text;
        EXPECT_EQ(std::string(back, size), v.value) << text;
    }
    // The last character takes two UTF-16 units, so the text is four units and a terminator: 10
    // bytes, within the 16 of back.
    const char16_t wide[] = u"a\u00e9\U0001F600";
    char text[32];
    uint32_t size = sizeof text;
    // The value's size is given as 0 and the text still comes back whole: for UTF-16 text the
    // terminator marks the end.
    ASSERT_STATUS(MireValueToText(wide, 0, text, &size, MIRE_TYPE_WSTRING), MIRE_OK);
    char16_t back[8];
    size = sizeof back;
    ASSERT_STATUS(MireTextToValue(text, back, &size, MIRE_TYPE_WSTRING), MIRE_OK);
    EXPECT_EQ(std::u16string(back), std::u16string(wide));
}

// These readers return a bare number, so a text they cannot read gives 0, just as "0" does. They
// skip leading blanks and stop at the first character that does not fit, where MireTextToValue
// refuses " 12" and "12 " for an int32_t.
TEST(WideTextToNumber, WithoutChecks) {
    EXPECT_EQ(MireWideTextToInt32(u" 42abc"), 42);
    EXPECT_EQ(MireWideTextToInt32(u"\u00e9"), 0);
    EXPECT_EQ(MireWideTextToInt32(u"4\u00e9"), 0);  // not 7-bit: nothing is read
    EXPECT_EQ(MireWideTextToInt32(nullptr), 0);
    EXPECT_EQ(MireWideTextToInt32(u"\t+7"), 7);
    EXPECT_EQ(MireWideTextToInt32(u"99999999999"), INT32_MAX);
    EXPECT_EQ(MireWideTextToInt32(u"-99999999999"), INT32_MIN);
    EXPECT_EQ(MireWideTextToInt32(u"0x10"), 0);
    EXPECT_EQ(MireWideTextToUInt32(u"-1"), UINT32_MAX);
    EXPECT_EQ(MireWideTextToUInt32(u"4294967296"), UINT32_MAX);
    EXPECT_EQ(MireWideTextToUInt32(u"12 34"), 12u);
    // Signed 64 bits wrap where 32 bits clamp: 2^63 becomes INT64_MIN.
    EXPECT_EQ(MireWideTextToInt64(u"9223372036854775808"), INT64_MIN);
    EXPECT_EQ(MireWideTextToInt64(u"  -12x"), -12);
    EXPECT_EQ(MireWideTextToUInt64(u"-5"), 0u);
    EXPECT_EQ(MireWideTextToUInt64(u"18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(MireWideTextToDouble(u" -2.5e1z"), -25.0);
    EXPECT_EQ(MireWideTextToDouble(u"0x10"), 0.0);
    EXPECT_EQ(MireWideTextToDouble(u"INF"), 0.0);
    EXPECT_EQ(MireWideTextToDouble(u"1,5"), 1.0);
    EXPECT_EQ(MireWideTextToDouble(nullptr), 0.0);

    testsupport::ForEachAllocationFailure([](uint32_t) {
        const int32_t value = MireWideTextToInt32(u"123");
        // A result of 0 is accepted only in a run that lost an allocation.
        EXPECT_TRUE(value == 123 || (value == 0 && mire::heap_testing::FailureFired()));
    });
    // Each reader makes a narrow copy: without memory it reads 0.
    const struct {
        const char* what;
        double (*read)(const MireWChar*);
    } readers[] = {
        {"uint32", [](const MireWChar* t) { return static_cast<double>(MireWideTextToUInt32(t)); }},
        {"int64", [](const MireWChar* t) { return static_cast<double>(MireWideTextToInt64(t)); }},
        {"uint64", [](const MireWChar* t) { return static_cast<double>(MireWideTextToUInt64(t)); }},
        {"double", [](const MireWChar* t) { return MireWideTextToDouble(t); }},
    };
    for (const auto& reader : readers) {
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
            const double value = reader.read(u"123");
            EXPECT_EQ(value, mire::heap_testing::FailureFired() ? 0.0 : 123.0) << reader.what;
        });
        // Exactly one allocation is expected, the narrow copy; a second one would fail here even
        // if the values were right.
        EXPECT_EQ(allocations, 1u) << reader.what;
    }
}

// A reader that followed the numeric locale would stop at the point and give 1.0 for "1.5" while a
// decimal comma is in force.
TEST(WideTextToNumber, DecimalPointInEveryLocale) {
    const char* found = nullptr;
    // Locale names differ between platforms and need not be installed, so the first one that
    // setlocale accepts is used.
    for (const char* name : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8", "German", "French"}) {
        if (setlocale(LC_NUMERIC, name) != nullptr) {
            found = name;
            break;
        }
    }
    if (found == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Noted while the locale is in force and checked once it is restored. A locale that used a
    // point after all would let the test pass without testing anything.
    const bool comma = strcmp(localeconv()->decimal_point, ",") == 0;
    double wide = MireWideTextToDouble(u"1.5");
    uint32_t size = 8;
    double narrow = 0;
    const MireStatus status = MireTextToValue("2.25", &narrow, &size, MIRE_TYPE_DOUBLE);
    // setlocale acts on the whole process, so the C locale returns before the ASSERT below, which
    // can leave the function early.
    setlocale(LC_NUMERIC, "C");
    ASSERT_TRUE(comma) << found;
    EXPECT_EQ(wide, 1.5);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(narrow, 2.25);
}

// Escapes in two calls, a size query and then a run into a buffer of that size. A failure comes
// back as a note in brackets, so the caller's comparison shows which call failed.
std::string Escaped(const std::u16string& text) {
    uint32_t size = 0;
    // An empty text still needs a byte for its terminator, so a size of 0 is too small for it as
    // well.
    if (MireEscapeWideText(nullptr, &size, text.c_str()) != MIRE_E_BUFFER_TOO_SMALL)
        return "(no size)";
    // One byte more than the call is told of, checked below to see that the terminator is the last
    // byte written.
    std::vector<char> out(size + 1, 'x');
    const uint32_t needed = size;
    if (MireEscapeWideText(out.data(), &size, text.c_str()) != MIRE_OK) return "(failed)";
    EXPECT_EQ(size, needed);
    EXPECT_EQ(out[size], 'x');
    return out.data();
}

TEST(EscapeWideText, SevenBitText) {
    const struct {
        std::u16string text;
        const char* escaped;
    } cases[] = {
        {u"\tA\\\u00e9\u0001", "\\tA\\\\\\u00e9\\u0001"},
        {u"\r\n\"\u007f ~", "\\r\\n\"\x7f ~"},
        {u"\U0001F600", "\\ud83d\\ude00"},
        {u"\u001f\u0080\uFFFF", "\\u001f\\u0080\\uffff"},
        {u"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Escaped(c.text), c.escaped);

    const char16_t text[] = u"\tA\\\u00e9\u0001";
    // With a null output a size that is large enough gives MIRE_OK, and the size needed replaces
    // it: 2 + 1 + 2 + 6 + 6 characters and the terminator make 18.
    uint32_t size = 100;
    EXPECT_STATUS(MireEscapeWideText(nullptr, &size, text), MIRE_OK);
    EXPECT_EQ(size, 18u);
    char out[18];
    memset(out, 'x', sizeof out);
    // One byte short, room for the characters but not for the terminator. The text must be refused
    // whole, not cut.
    size = 17;
    EXPECT_STATUS(MireEscapeWideText(out, &size, text), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, 'x'));
    // A missing size is refused when there is an output to fill, but accepted when both are null.
    EXPECT_STATUS(MireEscapeWideText(out, nullptr, text), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireEscapeWideText(nullptr, nullptr, text), MIRE_OK);
    EXPECT_STATUS(MireEscapeWideText(out, &size, nullptr), MIRE_E_NOT_SUPPORTED);
}

TEST(EscapeWideText, LongTextAndNoMemory) {
    // Beyond the builder's first 6144 bytes, so that it grows.
    const std::u16string text(2000, u'\u00e9');
    // Six characters for each unit make 12000, about twice the builder's first block.
    std::string expected;
    for (int i = 0; i < 2000; ++i)
        expected += "\\u00e9";
    EXPECT_EQ(Escaped(text), expected);
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        std::vector<char> out(expected.size() + 1);
        uint32_t size = static_cast<uint32_t>(out.size());
        const MireStatus status = MireEscapeWideText(out.data(), &size, text.c_str());
        if (status == MIRE_OK) {
            EXPECT_EQ(std::string(out.data()), expected);
        } else {
            EXPECT_STATUS(status, MIRE_E_SYSTEM);
            // A failed call must leave the size as the caller set it.
            EXPECT_EQ(size, out.size());
        }
    });
}

}  // namespace
