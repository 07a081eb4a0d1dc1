// The format engine on every platform: the grammar, every conversion, the field, the
// bounded output and its truncation flag, "n", "S" and its failures, the floating styles
// and huge precisions.
//
// Every row of the tables is checked the same way: the bytes and the result with ample
// room; the same result when only measuring; the count that a trailing "n" reports equals
// the length (so the produced count agrees with the output); and, for short outputs, every
// capacity from 1 up, each giving a prefix, the stored count and the truncation flag.
#include <fenv.h>
#include <float.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "dtoa_testing.h"
#include "mire_format.h"
#include "test_support.h"

namespace {

int32_t Format(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = MireFormatTextList(buffer, capacity, truncated, format, arguments);
    va_end(arguments);
    return result;
}

struct Output {
    std::string text;
    int32_t result = 0;
    uint32_t truncated = 0;
};

// One row: the expected bytes of a format over its arguments.
struct Row {
    std::string expected;
    std::string format;
    // Formats with the row's arguments and, when `count` is given, a trailing "%n" for it.
    std::function<int32_t(char*, uint32_t, uint32_t*, int32_t*)> run;

    Output At(uint32_t capacity, int32_t* count = nullptr) const {
        std::vector<char> buffer(capacity + 1, '#');
        Output out;
        out.truncated = 77;
        out.result = run(buffer.data(), capacity, &out.truncated, count);
        out.text.assign(buffer.data(), out.result >= 0 ? static_cast<size_t>(out.result) : 0);
        EXPECT_EQ(buffer[out.text.size()], '\0') << format << " capacity " << capacity;
        EXPECT_EQ(buffer[capacity], '#') << format << " wrote past capacity " << capacity;
        return out;
    }
};

template <typename... Args>
Row R(std::string expected, const char* format, Args... args) {
    Row row{std::move(expected), format, {}};
    const std::string plain = format;
    const std::string counted = plain + "%n";
    row.run = [=](char* buffer, uint32_t capacity, uint32_t* truncated, int32_t* count) {
        if (count == nullptr) return Format(buffer, capacity, truncated, plain.c_str(), args...);
        return Format(buffer, capacity, truncated, counted.c_str(), args..., count);
    };
    return row;
}

void Check(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        const uint32_t length = static_cast<uint32_t>(row.expected.size());
        const uint32_t ample = length + 64;
        const Output out = row.At(ample);
        EXPECT_EQ(out.text, row.expected);
        EXPECT_EQ(out.result, static_cast<int32_t>(length));
        EXPECT_EQ(out.truncated, 0u);
        EXPECT_EQ(row.run(nullptr, ample, nullptr, nullptr), static_cast<int32_t>(length));

        int32_t count = -1;
        row.At(ample, &count);
        EXPECT_EQ(count, static_cast<int32_t>(length)) << "the produced count disagrees";

        if (length > 64) continue;
        for (uint32_t capacity = 1; capacity <= length + 1; ++capacity) {
            const Output cut = row.At(capacity);
            const uint32_t kept = capacity - 1 < length ? capacity - 1 : length;
            EXPECT_EQ(cut.text, row.expected.substr(0, kept)) << "capacity " << capacity;
            EXPECT_EQ(cut.truncated, kept < length ? 1u : 0u) << "capacity " << capacity;
            EXPECT_EQ(row.run(nullptr, capacity, nullptr, nullptr), static_cast<int32_t>(kept));
            // The produced count still counts the bytes that were cut.
            row.At(capacity, &count);
            EXPECT_EQ(count, static_cast<int32_t>(length)) << "capacity " << capacity;
        }
    }
}

const char* const kNullText = nullptr;
const MireWChar* const kNullWide = nullptr;
const char kUnterminated[2] = {'x', 'y'};

TEST(FormatGrammar, FlagsWidthPrecisionAndModifiers) {
    Check({
        R("   42", "%5d", 42),
        R("42   ", "%-5d", 42),
        R("-0042", "%05d", -42),
        R("007", "%.3d", 7),
        R("     007", "%08.3d", 7),
        R("+5", "%+d", 5),
        R(" 5", "% d", 5),
        R("+5", "%+ d", 5),
        R("+5", "% +d", 5),
        R("   +5", "%+ +5d", 5),
        R("42   ", "%-05d", 42),
        R("1    |", "%0-5d|", 1),
        R("42       ", "%1-9d", 42),  // a later width replaces an earlier one
        R("0007", "%.1.4d", 7),       // and so does a later precision
        R("", "%.d", 0),              // "." without digits is 0
        R("5", "%.d", 5),
        R("   42", "%*d", 5, 42),
        R("42   |", "%*d|", -5, 42),
        R("42|", "%*d|", INT32_MIN, 42),  // no magnitude: no padding
        R("007", "%.*d", 3, 7),
        R("7", "%.*d", -3, 7),
        R("  007", "%*.*d", 5, 3, 7),
        R("5", "%.2147483648d", 5),  // overflowed to a negative number: none
        R("", "%.4294967296d", 0),   // wrapped to 0
        R("65535", "%hld", 65535),   // "l" wins over "h"
        R("65535", "%lhd", 65535),
        R("-1", "%hhd", 65535),
        R("5|7", "%lld|%d", 5, 7),  // "ll" is "l": one 32-bit integer
        R("5", "%Ld", 5),
        R("1.500000", "%Lf", 1.5),  // a double whatever "L" says
    });
}

TEST(FormatGrammar, OtherBytesAndTheEndOfTheFormat) {
    Check({
        R("%", "%%"),
        R("    %", "%5%"),
        R("%  |", "%-3%|"),
        R("0000%", "%05%"),
        R("y", "%y"),
        R("    y", "%5y"),
        R("y", "%+y"),
        R("I64d", "%I64d"),
        R("qd|jd|zd|td", "%qd|%jd|%zd|%td"),
        R("plain text", "plain text"),
        R("", ""),
    });
    // A format that ends inside a directive ends the output there.
    char buffer[16];
    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "ab%"), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "ab%-5"), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "ab%.*", 3), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST(FormatConversions, Integers) {
    Check({
        R("-2147483648", "%d", INT32_MIN),
        R("2147483647", "%i", INT32_MAX),
        R("-3", "%i", -3),
        R("0", "%d", 0),
        R("-07", "%.3d", -7),  // the precision counts the sign
        R("+07", "%+.3d", 7),
        R("  -07", "%5.3d", -7),
        R("-1", "%hd", 65535),
        R("-32768", "%hd", 32768),
        R("-5", "%D", -5),
        R("65535", "%hD", 65535),  // "D" is "ld"
        R("4294967295", "%u", UINT32_MAX),
        R("5", "%+u", 5),
        R("5", "%hu", 65541),
        R("4294967295", "%U", UINT32_MAX),
        R("65541", "%hU", 65541),
        R("37777777777", "%o", UINT32_MAX),
        R("037777777777", "%#o", UINT32_MAX),
        R("010", "%#o", 8),
        R("0", "%#o", 0),
        R("00010", "%#.5o", 8),
        R("", "%#.0o", 0),
        R("10", "%ho", 0x10008),
        R("10", "%O", 8),
        R("200010", "%hO", 0x10008),
        R("ffffffff", "%x", UINT32_MAX),
        R("ff", "%+x", 255),
        R("ff", "% x", 255),
        R("2345", "%hx", 0x12345),
        R("0XFF", "%#X", 255),
        R("0x0000ff", "%#.8x", 255),  // and the prefix
        R("0x000000ff", "%#010x", 255),
        R("  0xff", "%#6x", 255),
        R("0xff  |", "%#-6x|", 255),
        R("0", "%#x", 0),
        R("", "%.0x", 0),
        R("", "%#.0x", 0),
        R("0x0", "%p", nullptr),
        R("0x1234", "%p", reinterpret_cast<void*>(0x1234)),
        R("    0x1234", "%10p", reinterpret_cast<void*>(0x1234)),
        R("0x1234  |", "%-8p|", reinterpret_cast<void*>(0x1234)),
        R("0x00001234", "%010p", reinterpret_cast<void*>(0x1234)),
        R("0x1234", "%.6p", reinterpret_cast<void*>(0x1234)),
        R("0x001234", "%.8p", reinterpret_cast<void*>(0x1234)),
        R("0x1234", "%+p", reinterpret_cast<void*>(0x1234)),
    });
}

TEST(FormatConversions, PointersAreWholeAndIntegersAre32BitSlots) {
    if (sizeof(void*) == 8) {
        const auto* pointer =
            reinterpret_cast<void*>(static_cast<uintptr_t>(0x123456789abcdef0ull));
        Check({R("0x123456789abcdef0|5", "%p|%d", pointer, 5),
               // Each 32-bit argument sits in a slot of its own between the pointers.
               R("-1|0x123456789abcdef0|x|ab|7", "%d|%p|%c|%s|%ld", -1, pointer, 'x', "ab", 7)});
    }
    // A 64-bit integer passed for "%lld" is one 32-bit slot: on 32-bit Windows its high half
    // is the next argument, on the 64-bit targets (linux and Windows) the whole slot is
    // skipped.
    char buffer[16];
    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "%lld|%d", 0x100000005ll, 7), 3);
    EXPECT_STREQ(buffer, sizeof(void*) == 4 ? "5|1" : "5|7");
}

TEST(FormatConversions, CharactersAndText) {
    Check({
        R(std::string("a\0b", 3), "a%cb", 0),
        R("A", "%c", 0x141),
        R("  x", "%3c", 'x'),
        R("x  |", "%-3c|", 'x'),
        R("00x", "%03c", 'x'),
        R("x", "%+c", 'x'),
        R("(null)", "%s", kNullText),
        R("(n", "%.2s", kNullText),
        R("ab", "%.2s", "abc"),
        R("xy", "%.2s", kUnterminated),
        R("abc", "%.5s", "abc"),
        R("", "%.0s", "abc"),
        R("000ab", "%05s", "ab"),
        R("ab   |", "%-5s|", "ab"),
        R("    a", "%5.1s", "abc"),
        R("ab", "%+s", "ab"),
        R("", "%s", ""),
        R("(null)", "%S", kNullWide),
        R("(nu", "%.3S", kNullWide),
        R("h\xc3\xa9llo", "%S", u"h\u00e9llo"),
        R("h\xc3", "%.2S", u"h\u00e9llo"),
        R("  h\xc3\xa9llo", "%8S", u"h\u00e9llo"),
        R("\xf0\x9f\x98\x80!", "%S!", u"\U0001F600"),
        R("", "%S", u""),
    });
}

TEST(FormatConversions, FixedStyle) {
    Check({
        R("1.000", "%.3f", 1.0),
        R("2.000", "%.3f", 2.0),
        R("0.000000", "%f", 0.0),
        R("0.000000", "%f", -0.0),
        R("0", "%.0f", 0.0),
        R("0.", "%#.0f", 0.0),
        R("5.", "%#.0f", 5.0),
        R("0", "%.0f", 0.5),  // ties to even
        R("2", "%.0f", 1.5),
        R("2", "%.0f", 2.5),
        R("0.2", "%.1f", 0.25),
        R("0.3", "%.1f", 0.35),  // the double lies below 0.35
        R("1.00", "%.2f", 1.005),
        R("0.10000000000000000555", "%.20f", 0.1),
        R("0.00", "%.2f", 0.001),
        R("0.01", "%.2f", 0.006),
        R("1.000", "%.3f", 0.9996),
        R("0", "%.0f", 0.3),
        R("0.", "%#.0f", 0.3),
        R("-0.00", "%.2f", -0.001),
        R("0.000000", "%f", 1e-7),
        R("0.0000001000", "%.10f", 1e-7),
        R("0.001000", "%f", 0.001),
        R("100000000000000000000.000000", "%f", 1e20),
        R("100000000000000000000", "%.0f", 1e20),
        R("-0001.50", "%08.2f", -1.5),
        R("+2.2", "%+.1f", 2.25),
        R(" 2.2", "% .1f", 2.25),
        R("2.2     |", "%-8.1f|", 2.25),
        R("  3.14", "%6.2f", 3.14159),
        R("123456.789000", "%f", 123456.789),
    });
}

TEST(FormatConversions, ExponentialStyle) {
    Check({
        R("1e+00", "%e", 1.0),
        R("1.5e+00", "%e", 1.5),
        R("1.5E+00", "%E", 1.5),
        R("0e+00", "%e", 0.0),
        R("0e+00", "%e", -0.0),
        R("1.234568e+04", "%e", 12345.678),
        R("1.000000e+00", "%#e", 1.0),
        R("0.000000e+00", "%#e", 0.0),
        R("1e+100", "%e", 1e100),
        R("1e-300", "%e", 1e-300),
        R("4.940656e-324", "%e", 5e-324),
        R("1.797693e+308", "%e", DBL_MAX),
        R("5e+00", "%.0e", 5.0),
        R("5.e+00", "%#.0e", 5.0),
        R("1e+01", "%.3e", 9.9996),
        R("1.000e+01", "%#.3e", 9.9996),
        R("-2.5e-05", "%e", -2.5e-5),
        R("+2.5e+05", "%+e", 2.5e5),
        R("  2.5e+05", "%9e", 2.5e5),
        R("002.5e+05", "%09e", 2.5e5),
    });
}

TEST(FormatConversions, GeneralStyle) {
    Check({
        R("100000", "%g", 100000.0),
        R("1e+06", "%g", 1000000.0),
        R("0.0001", "%g", 0.0001),
        R("1e-05", "%g", 0.00001),
        R("1E-05", "%G", 0.00001),
        R("0", "%g", 0.0),
        R("0.00000", "%#g", 0.0),
        R("0.", "%#.1g", 0.0),
        R("0.e+00", "%#.0g", 0.0),  // a zero keeps its one digit
        R("5.e+00", "%#.0g", 5.0),  // "#" never drops a produced digit
        R("5e+00", "%.0g", 5.0),
        R("0.5", "%.0g", 0.5),
        R("0.5", "%#.0g", 0.5),
        R("1.5", "%g", 1.5),
        R("1.50000", "%#g", 1.5),
        R("123456", "%g", 123456.0),
        R("123456.", "%#g", 123456.0),
        R("1.23457e+06", "%g", 1234567.0),
        R("1.00000e-05", "%#g", 1e-5),
        R("0.0001234", "%g", 0.0001234),
        R("1.23e+03", "%.3g", 1234.5),
        R("1e+02", "%.2g", 99.5),
        R("0.3333333333", "%.10g", 1.0 / 3),
        R("0.10000000000000001", "%.17g", 0.1),
        R("0.33333333333333331", "%.17g", 1.0 / 3),
        R("1e+15", "%g", 1e15),
        R("-1.5", "%g", -1.5),
        R("  1.5", "%5g", 1.5),
    });
}

TEST(FormatConversions, InfinityAndNaN) {
    const double inf = INFINITY;
    const double nan = NAN;
    Check({
        R("-Inf", "%f", -inf),
        R("+Inf", "%+f", inf),
        R(" Inf", "% e", inf),
        R("Inf", "%.2g", inf),
        R("Inf", "%E", inf),
        R("00Inf", "%05f", inf),
        R("-0Inf", "%+05f", -inf),
        R("Inf  |", "%-5f|", inf),
        R("NaN", "%f", nan),
        R("NaN", "%g", -nan),  // a NaN takes only the sign of the flags
        R("+NaN", "%+f", nan),
        R(" NaN", "% G", nan),
        R("00NaN", "%05e", nan),
    });
}

TEST(FormatConversions, TheRoundingModePlaysNoPart) {
    const double values[] = {0.1, 2.5, 1.0 / 3, 123456.789, 1e300, 5e-324, -0.0375, 1e22};
    auto formatAll = [&] {
        std::string all;
        for (const double value : values) {
            char buffer[512];
            const int32_t result =
                MireFormatText(buffer, sizeof buffer, "%.3f|%e|%g|%.17g|%.20f|%.0f|%#.3e\n", value,
                               value, value, value, value, value, value);
            all.append(buffer, static_cast<size_t>(result));
        }
        return all;
    };
    const std::string nearest = formatAll();
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    for (const int mode : modes) {
        ASSERT_EQ(fesetround(mode), 0);
        const std::string text = formatAll();
        fesetround(FE_TONEAREST);
        EXPECT_EQ(text, nearest) << "rounding mode " << mode;
    }
}

// The bytes of a huge-precision result: `head`, then zeros up to `length`, then `tail`.
void ExpectLong(const std::string& text, const std::string& head, size_t length,
                const std::string& tail = "") {
    ASSERT_EQ(text.size(), length);
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(length - tail.size()), tail);
    const size_t digit = text.find_first_not_of('0', head.size());
    EXPECT_EQ(digit == std::string::npos ? length : digit, length - tail.size());
}

std::string FormatLong(const char* format, double value) {
    std::vector<char> buffer(140000);
    const int32_t result =
        MireFormatText(buffer.data(), static_cast<uint32_t>(buffer.size()), format, value);
    EXPECT_GT(result, 0) << format;
    return std::string(buffer.data(), result > 0 ? static_cast<size_t>(result) : 0);
}

// The digits of the doubles exactly.
constexpr char k1e308[] =
    "10000000000000000109790636294404554174049230967731184633681068290315758540491149153716332"
    "89784946888990612496697211725156115902837431400883283070091981460460312716645029330271856"
    "97489699588559043338384466165001178426897626212945177628091195786707458122783970171784415"
    "105291802893207873272974885715430223118336";
constexpr char kMax[] =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";
constexpr char kTenth[] = "1000000000000000055511151231257827021181583404541015625";

TEST(FormatConversions, HugePrecisionsUpToTheLimitAndBeyond) {
    ASSERT_EQ(strlen(k1e308), 309u);
    ASSERT_EQ(strlen(kMax), 309u);
    // "f": 130,781 places hold with the largest integer part.
    ExpectLong(FormatLong("%.130781f", 1e308), std::string(k1e308) + ".", 309 + 1 + 130781);
    ExpectLong(FormatLong("%.130781f", DBL_MAX), std::string(kMax) + ".", 309 + 1 + 130781);
    ExpectLong(FormatLong("%.130781f", 0.1), std::string("0.") + kTenth, 2 + 130781);
    // Beyond the limit the precision counts as the largest one.
    EXPECT_EQ(FormatLong("%.200000f", 1e308), FormatLong("%.130781f", 1e308));
    EXPECT_EQ(FormatLong("%.2147483647f", 0.5), FormatLong("%.130781f", 0.5));

    // "e": 131,090 places after the first digit; without "#" only the significant ones.
    EXPECT_EQ(FormatLong("%.131090e", 0.1), std::string("1.") + (kTenth + 1) + "e-01");
    ExpectLong(FormatLong("%#.131090e", 0.1), std::string("1.") + (kTenth + 1), 2 + 131090 + 4,
               "e-01");
    EXPECT_EQ(FormatLong("%#.131091e", 0.1), FormatLong("%#.131090e", 0.1));
    EXPECT_EQ(FormatLong("%#.2147483647e", 0.1), FormatLong("%#.131090e", 0.1));

    // "g": 131,091 significant digits.
    ExpectLong(FormatLong("%#.131091g", 0.1), std::string("0.") + kTenth, 2 + 131091);
    ExpectLong(FormatLong("%#.131091g", DBL_MAX), std::string(kMax) + ".", 131091 + 1);
    EXPECT_EQ(FormatLong("%#.131092g", DBL_MAX), FormatLong("%#.131091g", DBL_MAX));
    EXPECT_EQ(FormatLong("%.131091g", 0.1), std::string("0.") + kTenth);

    // The zero of a huge precision writes no digits but shows them all.
    ExpectLong(FormatLong("%#.131091g", 0.0), "0.", 131091 + 1);
    ExpectLong(FormatLong("%.130781f", 0.0), "0.", 130781 + 2);
}

TEST(FormatOutput, CapacityAndTheTruncationFlag) {
    char buffer[16];
    uint32_t truncated = 77;

    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 4, &truncated, "abcdef"), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(truncated, 1u);

    EXPECT_EQ(Format(buffer, 4, &truncated, "abc"), 3);  // an exact fill is no cut
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(truncated, 0u);

    EXPECT_EQ(Format(nullptr, 100, &truncated, "abcdef"), 6);
    EXPECT_EQ(truncated, 0u);

    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 1, &truncated, "a"), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(truncated, 1u);
    EXPECT_EQ(Format(buffer, 1, &truncated, ""), 0);
    EXPECT_EQ(truncated, 0u);

    // No room at all: a capacity of 0 stores nothing, not even the terminator; one above
    // 2^31 appends nothing; neither reports a cut.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(Format(buffer, 0, &truncated, "abc"), 0);
    EXPECT_EQ(buffer[0], '#');
    EXPECT_EQ(truncated, 0u);
    EXPECT_EQ(Format(buffer, 0x80000001u, &truncated, "abc%d", 5), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(truncated, 0u);
    EXPECT_EQ(Format(nullptr, 0xFFFFFFFFu, &truncated, "abc"), 0);

    // A field far wider than the room is cut at once, and still counted whole.
    int32_t count = 0;
    EXPECT_EQ(Format(buffer, sizeof buffer, &truncated, "%2000000000d%n", 1, &count), 15);
    EXPECT_EQ(std::string(buffer), std::string(15, ' '));
    EXPECT_EQ(truncated, 1u);
    EXPECT_EQ(count, 2000000000);

    EXPECT_EQ(MireFormatText(buffer, sizeof buffer, "%d-%s", 12, "ab"), 5);
    EXPECT_STREQ(buffer, "12-ab");
}

TEST(FormatOutput, CountConversion) {
    char buffer[16];
    int32_t count = -1;
    EXPECT_EQ(Format(buffer, 4, nullptr, "abcdef%n", &count), 3);
    EXPECT_EQ(count, 6);  // counted past the cut

    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "ab%ncd", &count), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(count, 2);

    // "h" alone stores 16 bits and leaves the rest of the variable alone.
    int32_t wide = 0x7F7F7F7F;
    EXPECT_EQ(Format(nullptr, 1, nullptr, "%70000d%hn", 1, &wide), 0);
    int16_t low;
    memcpy(&low, &wide, sizeof low);
    EXPECT_EQ(low, static_cast<int16_t>(70000));
    EXPECT_EQ(static_cast<uint32_t>(wide) >> 16, 0x7F7Fu);
    EXPECT_EQ(Format(nullptr, 1, nullptr, "%70000d%hln", 1, &wide), 0);
    EXPECT_EQ(wide, 70000);
    EXPECT_EQ(Format(nullptr, 1, nullptr, "%70000d%ln", 1, &wide), 0);
    EXPECT_EQ(wide, 70000);

    // A null target is skipped.
    EXPECT_EQ(Format(buffer, sizeof buffer, nullptr, "a%nb", static_cast<int32_t*>(nullptr)), 2);
    EXPECT_STREQ(buffer, "ab");
}

TEST(FormatOutput, WideTextFailuresEndTheOutput) {
    const MireWChar unpaired[] = {0xD800, u'x', 0};
    char buffer[32];
    uint32_t truncated = 77;
    EXPECT_EQ(Format(buffer, sizeof buffer, &truncated, "ab%Scd", unpaired), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(truncated, 0u);
    EXPECT_EQ(Format(buffer, sizeof buffer, &truncated, "<%S|%S>", u"ok", unpaired), 4);
    EXPECT_STREQ(buffer, "<ok|");

    // Each allocation failing in turn ends the output just before its conversion, and every
    // buffer is released on every path.
    const std::string full = "<h\xc3\xa9|\xf0\x9f\x98\x80>";
    const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t n) {
        const int32_t result =
            Format(buffer, sizeof buffer, nullptr, "<%S|%S>", u"h\u00e9", u"\U0001F600");
        const std::string text(buffer, static_cast<size_t>(result));
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(text, full);
        } else {
            EXPECT_EQ(text, n == 1 ? "<" : "<h\xc3\xa9|");
        }
    });
    EXPECT_EQ(allocations, 2u);
}

TEST(FormatOutput, FloatingDigitsWithoutMemoryEndTheOutput) {
    // The conversion's blocks come from the heap until its pool is warm: each failing in
    // turn ends the output before the conversion, and nothing is left allocated.
    char buffer[64];
    for (uint32_t n = 1;; ++n) {
        mire::dtoa_testing::ReleaseConversionState();
        const int64_t before = mire::heap_testing::LiveBlocks();
        mire::heap_testing::FailAllocation(n);
        const int32_t result = Format(buffer, sizeof buffer, nullptr, "x%.17gy", 0.1);
        const bool fired = mire::heap_testing::FailureFired();
        mire::heap_testing::FailAllocation(0);
        EXPECT_STREQ(buffer, fired ? "x" : "x0.10000000000000001y") << "allocation " << n;
        EXPECT_EQ(result, static_cast<int32_t>(strlen(buffer)));
        mire::dtoa_testing::ReleaseConversionState();
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
        if (!fired) {
            EXPECT_GT(n, 1u);
            break;
        }
        ASSERT_LT(n, 100u);
    }
}

}  // namespace
