/*
 * Runs DoubleToDecimal over tables of inputs with known digits and decimal positions, and checks
 * how its result behaves in memory, under heap failure and under changed floating-point settings.
 * Most tables go through ExpectCases, which calls Convert for the checks common to all results and
 * then compares digits and position. WithSiblings first widens a table to the modes that must
 * agree with modes 2 and 3. A returned text lasts only until the next conversion, so the helpers
 * copy it into a std::string at once. Tests that arm a heap failure or change the rounding or
 * flush mode put the setting back before they end, because later tests share it.
 */
#include <fenv.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "dtoa.h"
#include "dtoa_testing.h"
#include "test_support.h"

namespace {

// The value is 0.digits times 10 to the power of position: 100.0 gives "1" at position 3, and
// 0.006 rounded to two places gives "1" at position -1. Infinity and NaN carry the marker position
// 9999. The digits are a copy, so a Result stays valid after further conversions.
struct Result {
    std::string digits;
    int32_t position = 0;
    int32_t negative = 0;
};

// Builds a double from its exact bit pattern, which also reaches NaNs, subnormals and neighbours
// that are awkward to write as literals. For example, 0x3fefffffffffffff is the double just below
// 1. Copying the bytes avoids the undefined behaviour of a pointer cast.
double FromBits(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// One conversion, checked for the properties every result has.
Result Convert(double value, int32_t mode, int32_t digits) {
    Result r;
    char* end = nullptr;
    const char* text = DoubleToDecimal(value, mode, digits, &r.position, &r.negative, &end);
    EXPECT_NE(text, nullptr);
    // EXPECT_NE records the failure but carries on, and a std::string must not be built from a
    // null pointer.
    if (text == nullptr) return r;
    r.digits = text;
    // The end pointer has to stand on the terminating zero, so that end minus text is the length.
    EXPECT_EQ(end, text + r.digits.size());
    EXPECT_FALSE(r.digits.empty());
    // Trailing zeros are forbidden, except that a zero result is the single digit "0"; hence the
    // check starts at two digits.
    if (r.digits.size() > 1 && r.position != 9999) {
        EXPECT_NE(r.digits.back(), '0') << r.digits;
    }
    return r;
}

// One row of a table. `want` is a bare pointer, so its text must outlive the vector: literals and
// kLargestDigits do, and a local string must be declared before the table that uses it.
struct Case {
    double value;
    int32_t mode;
    int32_t digits;
    const char* want;
    int32_t position;
};

// Uses EXPECT, not ASSERT, so one bad row does not hide the rows after it; the streamed value,
// mode and digits identify the row. The sign is not compared here.
void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Result r = Convert(c.value, c.mode, c.digits);
        EXPECT_EQ(r.digits, c.want) << c.value << " mode " << c.mode << " digits " << c.digits;
        EXPECT_EQ(r.position, c.position)
            << c.value << " mode " << c.mode << " digits " << c.digits;
    }
}

// Modes 2 and 3 are the same in 4 to 9 (4 and 5 by their own generation, 6 to 9 without the
// floating-point estimate): every case of mode 2 or 3 is checked in its three siblings too.
std::vector<Case> WithSiblings(const std::vector<Case>& cases) {
    std::vector<Case> all;
    for (const Case& c : cases) {
        all.push_back(c);
        if (c.mode == 2 || c.mode == 3) {
            // The offsets are even, so a sibling keeps its meaning: mode 2 becomes 4, 6 and 8
            // (significant digits), and mode 3 becomes 5, 7 and 9 (places after the point). Rows
            // in other modes are passed on once, unchanged.
            for (int32_t offset : {2, 4, 6}) {
                Case sibling = c;
                sibling.mode = c.mode + offset;
                all.push_back(sibling);
            }
        }
    }
    return all;
}

const double kSmallest = FromBits(1);                     // 2^-1074
const double kLargest = FromBits(0x7FEFFFFFFFFFFFFFull);  // (2 - 2^-52) * 2^1023
// kLargest is a whole number of 309 digits, so its exact expansion has position 309 and nothing
// after the point.
const char kLargestDigits[] =
    "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
    "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
    "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
    "168738177180919299881250404026184124858368";

TEST(DoubleToDecimal, SpecialValues) {
    // The range runs one past each end on purpose: modes -1 and 10 must treat the special values
    // like the others.
    for (int32_t mode = -1; mode <= 10; ++mode) {
        Result r = Convert(0.0, mode, 5);
        EXPECT_EQ(r.digits, "0");
        EXPECT_EQ(r.position, 1);
        EXPECT_EQ(r.negative, 0);
        // Negative zero has the same text as zero, so the sign flag is all that tells them apart.
        r = Convert(-0.0, mode, 5);
        EXPECT_EQ(r.digits, "0");
        EXPECT_EQ(r.position, 1);
        EXPECT_EQ(r.negative, 1);
        r = Convert(INFINITY, mode, 5);
        EXPECT_EQ(r.digits, "Infinity");
        EXPECT_EQ(r.position, 9999);
        EXPECT_EQ(r.negative, 0);
        r = Convert(-INFINITY, mode, 5);
        EXPECT_EQ(r.digits, "Infinity");
        EXPECT_EQ(r.negative, 1);
        // A quiet NaN with the sign clear; the pattern further down has the sign set and the quiet
        // bit clear. Both must read "NaN", with the sign taken from the top bit.
        r = Convert(FromBits(0x7FF8000000000001ull), mode, 5);
        EXPECT_EQ(r.digits, "NaN");
        EXPECT_EQ(r.position, 9999);
        EXPECT_EQ(r.negative, 0);
        r = Convert(FromBits(0xFFF0000000000001ull), mode, 5);
        EXPECT_EQ(r.digits, "NaN");
        EXPECT_EQ(r.negative, 1);
    }
    // The end pointer is optional.
    int32_t position = 0;
    int32_t negative = 0;
    // The sign is never part of the text: -2.5 comes back as "25" at position 1, meaning 0.25
    // times 10, with the negative flag set.
    EXPECT_STREQ(DoubleToDecimal(-2.5, 0, 0, &position, &negative, nullptr), "25");
    EXPECT_EQ(position, 1);
    EXPECT_EQ(negative, 1);
}

TEST(DoubleToDecimal, DocumentedCases) {
    ExpectCases(WithSiblings({
        {100.0, 2, 6, "1", 3},
        {123.0, 2, 0, "1", 3},  // digits 0 counts as 1
        {123.0, 2, -7, "1", 3},
        {0.5, 3, 0, "0", 1},
        {1.5, 3, 0, "2", 1},
        {2.5, 3, 0, "2", 1},
        {0.001, 3, 2, "0", 1},  // nothing left: "0", never an empty string
        {0.006, 3, 2, "1", -1},
        {0.005, 3, 2, "1", -1},  // the double lies above 0.005
        {9.99, 2, 2, "1", 2},
        {0.1, 2, 20, "10000000000000000555", 0},
        {0.1, 3, 20, "10000000000000000555", 0},
    }));
    // These rows are for mode 0 or 1, or fall back to mode 0, so they have no siblings. 1e23 lies
    // exactly halfway between two doubles and is read as the lower one, 99999999999999991611392.
    // Mode 0 may use that halfway point and gives "1" at position 24, while mode 1 stays inside it
    // and gives sixteen nines at position 23.
    ExpectCases({
        {1.5, -1, 7, "15", 1},  // modes outside 0 to 9 are mode 0
        {1.5, 10, 7, "15", 1},
        {0.3, INT32_MIN, 0, "3", 0},
        {0.3, INT32_MAX, 0, "3", 0},
        {kSmallest, 0, 0, "5", -323},
        {1e23, 0, 0, "1", 24},
        {1e23, 1, 0, "9999999999999999", 23},
        {0.1, 0, 0, "1", 0},
        {0.1, 1, 0, "1", 0},
        {1.0 / 3, 0, 0, "3333333333333333", 0},
        {123456789012345680.0, 0, 0, "12345678901234568", 18},
        {5e-310, 0, 0, "5", -309},
    });
}

// Ties go to the even digit whichever path produces the digits: the small-integer path
// (whole numbers below 10^15), the floating-point estimate (which must hand every tie to the
// exact path), and the exact path (modes 6 to 9, and long or huge values).
TEST(DoubleToDecimal, TiesToEvenInEveryPath) {
    // 125 to two digits lies midway between 120 and 130 and goes to the even 12, while 135 goes up
    // to 14. To the nearest hundred, 50 goes to 0, and both 150 and 250 go to 200. For
    // 999999999999995 the 14 kept nines end in an odd digit, so it rounds up and carries to "1" at
    // position 16.
    ExpectCases(WithSiblings({
        // Whole numbers.
        {125.0, 2, 2, "12", 3},
        {135.0, 2, 2, "14", 3},
        {25.0, 2, 1, "2", 2},
        {35.0, 2, 1, "4", 2},
        {125.0, 3, -1, "12", 3},
        {50.0, 3, -2, "0", 1},
        {150.0, 3, -2, "2", 3},
        {250.0, 3, -2, "2", 3},
        {999999999999995.0, 2, 14, "1", 16},
        {999999999999985.0, 2, 14, "99999999999998", 15},
        // Fractions with short expansions.
        {0.125, 2, 2, "12", 0},
        {0.375, 2, 2, "38", 0},
        {0.125, 3, 2, "12", 0},
        {0.375, 3, 2, "38", 0},
        {2.5e-5, 3, 5, "3", -4},  // 2.5e-5 is not a tie: the double lies above it
        {ldexp(1.0, -30), 2, 20, "93132257461547851562", -9},
        {ldexp(3.0, -30), 2, 20, "27939677238464355469", -8},
        {ldexp(1.0, -30), 3, 29, "93132257461547851562", -9},
        // Large whole numbers beyond the small-integer path.
        {ldexp(1.0, 60), 2, 18, "115292150460684698", 19},  // 1152921504606846976
        {ldexp(1.0, 60), 3, -1, "115292150460684698", 19},
        {ldexp(5.0, 60), 2, 17, "57646075230342349", 19},  // 5764607523034234880
    }));
}

// When rounding up runs through nothing but nines, the zeros it leaves are dropped and the
// position grows by one. 99.99 to one place has position 2 and becomes 100.0, that is "1" at
// position 3. 999999.5 to six digits is a tie whose last kept digit is odd, so it becomes "1" at
// position 7.
TEST(DoubleToDecimal, CarryAddsALeadingDigit) {
    ExpectCases(WithSiblings({
        {9.5, 2, 1, "1", 2},
        {0.96, 3, 1, "1", 1},
        {99.99, 3, 1, "1", 3},
        {0.99961, 2, 3, "1", 1},
        {999999.5, 2, 6, "1", 7},
        {9.999999999999999e22, 2, 15, "1", 24},
        {9.999999999999999e-300, 2, 15, "1", -298},
        {995.0, 3, -1, "1", 4},
    }));
    // The shortest digits of the double below 1e23 carry into a new leading digit too.
    ExpectCases({{9.999999999999999e22, 0, 0, "1", 24}});
}

// The exact path takes all digits but the last in chunks of up to four.
// Expected digits checked against glibc's printf.
TEST(DoubleToDecimal, DigitsInChunks) {
    // A result may be shorter than requested because trailing zeros go: 165732020254796000261 cut
    // to 17 digits ends in 00 and leaves 15. The pattern 0x3eb0000000000000 is 2^-20, or
    // 9.5367431640625e-7: 13 digits are a tie that stays at the even 2. In the last group, 20
    // places of a value just below 1e-5 keep 15 digits, all nines, and round up to "1". Counting
    // from an exponent one too high would keep a sixteenth nine and not carry.
    ExpectCases({
        // Chunks whose quotient estimate from the top words falls one short.
        {FromBits(0x2105875f378c74dc), 6, 17, "13153820747201239", -148},
        {FromBits(0x2105875f378c74dc), 6, 21, "131538207472012389014", -148},
        {FromBits(0x2105875f378c74dc), 2, 17, "13153820747201239", -148},
        {FromBits(0x3db238f1103ef3c2), 6, 17, "165732020254796", -10},
        {FromBits(0x3db238f1103ef3c2), 6, 21, "165732020254796000261", -10},
        {FromBits(0x3db238f1103ef3c2), 2, 17, "165732020254796", -10},
        {FromBits(0x2b7f04fbde26c45b), 6, 17, "35454861033809109", -98},
        {FromBits(0x2b7f04fbde26c45b), 6, 21, "354548610338091088997", -98},
        {FromBits(0x2b7f04fbde26c45b), 2, 17, "35454861033809109", -98},
        {FromBits(0x5a2b0c11cb91ce37), 6, 17, "22885987397700485", 127},
        {FromBits(0x5a2b0c11cb91ce37), 6, 21, "228859873977004852932", 127},
        {FromBits(0x5a2b0c11cb91ce37), 2, 17, "22885987397700485", 127},
        {FromBits(0x7f4f300105da8467), 6, 17, "17109858002122576", 306},
        {FromBits(0x7f4f300105da8467), 6, 21, "17109858002122575863", 306},
        {FromBits(0x7f4f300105da8467), 2, 17, "17109858002122576", 306},
        {FromBits(0x4dc254cbef901b93), 6, 17, "38610091158431697", 67},
        {FromBits(0x4dc254cbef901b93), 6, 21, "3861009115843169663", 67},
        {FromBits(0x4dc254cbef901b93), 2, 17, "38610091158431697", 67},
        // Digit counts just below, at and above one and two chunks of four.
        {FromBits(0x400921fb54442d18), 6, 3, "314", 1},
        {FromBits(0x400921fb54442d18), 6, 4, "3142", 1},
        {FromBits(0x400921fb54442d18), 6, 5, "31416", 1},
        {FromBits(0x400921fb54442d18), 6, 6, "314159", 1},
        {FromBits(0x400921fb54442d18), 6, 7, "3141593", 1},
        {FromBits(0x400921fb54442d18), 6, 9, "314159265", 1},
        {FromBits(0x400921fb54442d18), 6, 10, "3141592654", 1},
        {FromBits(0x400921fb54442d18), 6, 11, "31415926536", 1},
        {FromBits(0x3fd5555555555555), 6, 3, "333", 0},
        {FromBits(0x3fd5555555555555), 6, 4, "3333", 0},
        {FromBits(0x3fd5555555555555), 6, 5, "33333", 0},
        {FromBits(0x3fd5555555555555), 6, 6, "333333", 0},
        {FromBits(0x3fd5555555555555), 6, 7, "3333333", 0},
        {FromBits(0x3fd5555555555555), 6, 9, "333333333", 0},
        {FromBits(0x3fd5555555555555), 6, 10, "3333333333", 0},
        {FromBits(0x3fd5555555555555), 6, 11, "33333333333", 0},
        {FromBits(0x696bdecbca748322), 6, 3, "667", 200},
        {FromBits(0x696bdecbca748322), 6, 4, "6667", 200},
        {FromBits(0x696bdecbca748322), 6, 5, "66667", 200},
        {FromBits(0x696bdecbca748322), 6, 6, "666667", 200},
        {FromBits(0x696bdecbca748322), 6, 7, "6666667", 200},
        {FromBits(0x696bdecbca748322), 6, 9, "666666667", 200},
        {FromBits(0x696bdecbca748322), 6, 10, "6666666667", 200},
        {FromBits(0x696bdecbca748322), 6, 11, "66666666667", 200},
        {FromBits(0x018c92d503f699cc), 6, 3, "333", -300},
        {FromBits(0x018c92d503f699cc), 6, 4, "3333", -300},
        {FromBits(0x018c92d503f699cc), 6, 5, "33333", -300},
        {FromBits(0x018c92d503f699cc), 6, 6, "333333", -300},
        {FromBits(0x018c92d503f699cc), 6, 7, "3333333", -300},
        {FromBits(0x018c92d503f699cc), 6, 9, "333333333", -300},
        {FromBits(0x018c92d503f699cc), 6, 10, "3333333333", -300},
        {FromBits(0x018c92d503f699cc), 6, 11, "33333333333", -300},
        // A carry through every chunk into a new leading digit, and one that stops short.
        {FromBits(0x3fefffffffffffff), 6, 6, "1", 1},
        {FromBits(0x3fefffffffffffff), 6, 10, "1", 1},
        {FromBits(0x3fefffffffffffff), 6, 15, "1", 1},
        {FromBits(0x3fefffffffffffff), 6, 16, "9999999999999999", 0},
        {FromBits(0x3fefffffffffffff), 6, 17, "99999999999999989", 0},
        {FromBits(0x3fefffffffffffff), 7, 15, "1", 1},
        {FromBits(0x3fefffffffffffff), 7, 16, "9999999999999999", 0},
        // A remainder of zero inside a chunk; ties to even after the chunks.
        {FromBits(0x3eb0000000000000), 6, 10, "9536743164", -6},
        {FromBits(0x3eb0000000000000), 6, 12, "953674316406", -6},
        {FromBits(0x3eb0000000000000), 6, 13, "9536743164062", -6},
        {FromBits(0x3eb0000000000000), 6, 20, "95367431640625", -6},
        {FromBits(0x3f50000000000000), 6, 5, "97656", -3},
        {FromBits(0x3f50000000000000), 6, 6, "976562", -3},
        {FromBits(0x3eb0000000000000), 7, 19, "9536743164062", -6},
        {FromBits(0x3eb0000000000000), 7, 18, "953674316406", -6},
        // The estimated exponent one too high, with the digit count taken from it.
        {FromBits(0x44b52d02c7e14af5), 7, 3, "99999999999999974834176", 23},
        {FromBits(0x44b52d02c7e14af5), 9, 3, "99999999999999974834176", 23},
        {FromBits(0x3ee4f8b588e368f0), 7, 20, "1", -4},
        {FromBits(0x3ee4f8b588e368f0), 8, 20, "9999999999999999124", -5},
    });
}

TEST(DoubleToDecimal, NegativeDigitsInModeThree) {
    // Negative digits round to the left of the point: -2 turns 123456 into 123500, "1235" at
    // position 6. At -6 the rounding place lies just above the first digit, so nothing is kept and
    // the whole value is compared with half a million: 123456 gives "0", 623456 gives "1" at
    // position 7.
    ExpectCases(WithSiblings({
        {123456.0, 3, -2, "1235", 6},
        {123456.0, 3, -6, "0", 1},
        {623456.0, 3, -6, "1", 7},
        {1e300, 3, -299, "1", 301},
        {1e300, 3, -301, "0", 1},
        {6e300, 3, -301, "1", 302},
        {1.5e-5, 3, -3, "0", 1},
    }));
}

TEST(DoubleToDecimal, ExtremesInEveryMode) {
    // Rows below hold pointers into this string, so it has to live until ExpectCases returns.
    const std::string largest = kLargestDigits;
    // kSmallest is about 4.94e-324. At 323 places it is under half a unit and vanishes, at 324 it
    // rounds to 5, and at 330 seven digits remain. A request for 800 digits returns just the 751
    // that exist, without padding. kLargest to -309 places is 0.18 of a unit and gives "0", while
    // -308 gives "2".
    ExpectCases(WithSiblings({
        {kSmallest, 2, 1, "5", -323},
        {kSmallest, 2, 3, "494", -323},
        {kSmallest, 2, 17, "49406564584124654", -323},
        {kSmallest, 2, 800,
         "49406564584124654417656879286822137236505980261432476442558568250067550727020875186529983"
         "63616359923797965646954457177309266567103559397963987747960107818781263007131903114045278"
         "45817167848982103688718636056998730723050006387409153564984387312473397273169615140031715"
         "38539807412623856559117102665855668676818703956031062493194527159149245532930545654440112"
         "74801297099995419319894090804165633245247571478690147267801593552386115501348035264934720"
         "19379026810710749170333222684475333572083243193609238289345836806010601150616980975307834"
         "22773183292479049825247307763759272478746560847782037344696995336470179726777175851256605"
         "51199131504891101451037862738167250955837389733598993664809941164205702637090279242767544"
         "565229087538682506419718265533447265625",
         -323},
        {kSmallest, 3, 323, "0", 1},
        {kSmallest, 3, 324, "5", -323},
        {kSmallest, 3, 330, "4940656", -323},
        {kLargest, 2, 1, "2", 309},
        {kLargest, 2, 17, "17976931348623157", 309},
        {kLargest, 2, 20, "17976931348623157081", 309},
        {kLargest, 2, 400, largest.c_str(), 309},
        {kLargest, 3, 0, largest.c_str(), 309},
        {kLargest, 3, 40, largest.c_str(), 309},
        {kLargest, 3, -300, "179769313", 309},
        {kLargest, 3, -309, "0", 1},
        {kLargest, 3, -308, "2", 309},
    }));
    // The largest subnormal and the smallest normal double are neighbours. At 2^-1022 the gap to
    // the next double is the same on both sides, unlike at higher powers of two, where the lower
    // gap is half as wide.
    ExpectCases({
        {kSmallest, 1, 0, "5", -323},
        {kLargest, 0, 0, "17976931348623157", 309},
        {kLargest, 1, 0, "17976931348623157", 309},
        {FromBits(0x000FFFFFFFFFFFFFull), 0, 0, "2225073858507201", -307},
        {FromBits(0x0010000000000000ull), 0, 0, "22250738585072014", -307},
        {FromBits(0x0010000000000000ull), 2, 3, "223", -307},
    });
}

// The next call frees the result: the block goes back to the pool and is handed out again.
TEST(DoubleToDecimal, NextCallFreesTheResult) {
    int32_t position = 0;
    int32_t negative = 0;
    char* first = DoubleToDecimal(1.5, 0, 0, &position, &negative, nullptr);
    ASSERT_STREQ(first, "15");
    // Reading `first` after this call is valid only if the same block was handed out again, which
    // is why the pointers are compared before the text.
    char* second = DoubleToDecimal(2.75, 0, 0, &position, &negative, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first, "275");
    // Constant texts hold no block: the one before them is free all the same.
    EXPECT_STREQ(DoubleToDecimal(0.0, 0, 0, &position, &negative, nullptr), "0");
    EXPECT_EQ(DoubleToDecimal(3.25, 0, 0, &position, &negative, nullptr), first);
}

// The result has room for n + 1 bytes, so the caller may pad it with zeros in place (the
// address sanitiser catches a block that is too short).
TEST(DoubleToDecimal, RoomForPaddingInPlace) {
    // n is the largest digit count the request can produce, and at least 1. In modes 2, 4, 6 and 8
    // it is max(1, digits). In modes 3, 5, 7 and 9 it is position plus digits: 99.99 to one place
    // gives 2 + 1 = 3 and room for 4 bytes, while 0.001 to two places gives 0, raised to 1, and
    // room for 2.
    struct Room {
        double value;
        int32_t mode;
        int32_t digits;
        int32_t room;  // n + 1
    };
    const std::vector<Room> rooms = {
        {0.1, 0, 0, 19},          {1e23, 1, 0, 19},   {0.1, 2, 0, 2},       {0.1, 2, 23, 24},
        {0.1, 2, 24, 25},         {0.5, 4, 27, 28},   {0.1, 2, 28, 29},     {0.1, 6, 100, 101},
        {1.0, 2, 131091, 131092}, {0.001, 3, 2, 2},   {0.006, 3, 2, 2},     {99.99, 3, 1, 4},
        {0.25, 3, 23, 24},        {123.5, 5, 20, 24}, {0.03125, 7, 40, 40}, {1e300, 9, 0, 302},
        {1.0, 3, 131089, 131091},
    };
    for (const Room& r : rooms) {
        int32_t position = 0;
        int32_t negative = 0;
        char* end = nullptr;
        char* text = DoubleToDecimal(r.value, r.mode, r.digits, &position, &negative, &end);
        ASSERT_NE(text, nullptr);
        // Padding starts on the terminating zero and fills the last byte too, so the text is no
        // longer terminated and must not be read as a string afterwards.
        for (char* p = end; p < text + r.room; ++p)
            *p = '0';
    }
}

// Requests beyond the largest block get the largest block and still every digit of the
// exact result; sums with the decimal exponent cannot overflow.
TEST(DoubleToDecimal, RequestsBeyondTheLargestBlock) {
    const Result atLimit = Convert(0.1, 2, kDecimalDigitsMax);
    EXPECT_EQ(atLimit.digits.size(), 55u);  // the exact value of the double 0.1
    // The limit plus one, a middling size and the largest int32_t must all give the same digits as
    // the limit itself. In modes 3 and 5 the count is combined with a decimal exponent, so
    // INT32_MAX would overflow a plain 32-bit sum for kLargest.
    for (int32_t digits : {kDecimalDigitsMax + 1, 200000, INT32_MAX}) {
        const Result r = Convert(0.1, 2, digits);
        EXPECT_EQ(r.digits, atLimit.digits);
        EXPECT_EQ(r.position, 0);
        const Result fixed = Convert(kLargest, 3, digits);
        EXPECT_EQ(fixed.digits, kLargestDigits);
        const Result tiny = Convert(kSmallest, 5, digits);
        EXPECT_EQ(tiny.digits.size(), 751u);
        EXPECT_EQ(tiny.position, -323);
    }
    // Rounding this far left of the first digit leaves nothing of even the largest double.
    // INT32_MIN is included because its negation does not fit in an int32_t.
    for (int32_t digits : {-kDecimalDigitsMax - 1, INT32_MIN}) {
        const Result r = Convert(kLargest, 3, digits);
        EXPECT_EQ(r.digits, "0");
        EXPECT_EQ(r.position, 1);
    }
}

const std::vector<Case>& WarmUpCases() {
    // A function-local static is built on the first call and then reused. The rows mix extremes,
    // shortest digits, exact digits and small values, so that one pass exercises conversions of
    // very different sizes.
    static const std::vector<Case> cases = {
        {kSmallest, 0, 0, "5", -323},
        {kLargest, 3, 0, kLargestDigits, 309},
        {kSmallest, 6, 30, "494065645841246544176568792868", -323},
        {1e23, 1, 0, "9999999999999999", 23},
        {0.1, 2, 5, "1", 0},
        {123.0, 3, 2, "123", 3},
        {ldexp(1.0, -1022), 0, 0, "22250738585072014", -307},
    };
    return cases;
}

// After warm-up nothing comes from the heap: the pool and the cache hold all it needs.
TEST(DoubleToDecimal, NoHeapAfterWarmUp) {
    // The first pass fills the pool and the cache; the second repeats the same rows with a failure
    // armed, so an allocation during it would fire the failure.
    ExpectCases(WarmUpCases());
    mire::heap_testing::FailAllocation(1);
    ExpectCases(WarmUpCases());
    // Convert copies up to 309 digits into a std::string during that pass, so this check relies on
    // the hook not counting the C++ library's own allocations.
    EXPECT_FALSE(mire::heap_testing::FailureFired());
    mire::heap_testing::FailAllocation(0);
}

// A heap that fails gives a null result and leaves no block behind, and the conversion works
// again once the heap recovers.
TEST(DoubleToDecimal, HeapFailureAtEveryAllocation) {
    for (const Case& c : WarmUpCases()) {
        // State kept from earlier tests would satisfy the conversion without the heap, leaving no
        // allocation to fail.
        mire::dtoa_testing::ReleaseConversionState();
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
            int32_t position = -1;
            int32_t negative = -1;
            // The outputs start with values that a failed call must overwrite: -1 has to become 0,
            // and a non-null end has to become null. Starting with null would not show that the
            // call wrote it.
            char sentinel = 0;
            char* end = &sentinel;
            char* text = DoubleToDecimal(c.value, c.mode, c.digits, &position, &negative, &end);
            if (mire::heap_testing::FailureFired()) {
                EXPECT_EQ(text, nullptr);
                EXPECT_EQ(position, 0);
                EXPECT_EQ(end, nullptr);
            } else {
                ASSERT_NE(text, nullptr);
                EXPECT_STREQ(text, c.want);
                EXPECT_EQ(position, c.position);
            }
            // Dropping the state again makes each run start from nothing and need the same
            // allocations as the one before. It must come after the text has been compared, since
            // the text lives in that state.
            mire::dtoa_testing::ReleaseConversionState();
        });
        // Without this, a conversion that never touched the heap would pass having tested nothing.
        EXPECT_GT(allocations, 0u);
    }
}

// ---- The processor's floating-point settings ----

// Values that go through every path: whole numbers, short decimals (floating-point path),
// subnormals, huge and tiny exponents and ties.
std::vector<double> SettingsSample() {
    std::vector<double> values = {0.1,      0.3,         2.5,     1.5,          125.0,   0.125,
                                  1e23,     9.5,         99.99,   1e-300,       1e300,   kSmallest,
                                  kLargest, 5e-310,      1.0 / 3, 2.0 / 3,      0.99961, 123456.0,
                                  4.35,     0.000123456, 7.0e-10, 6.02214076e23};
    // A fixed seed and wrapping 64-bit arithmetic give the same values on each run, so a reported
    // index can be reproduced.
    uint64_t state = 12345;
    for (int i = 0; i < 400; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The mask clears the sign and the lowest exponent bit. The exponent can then never be all
        // ones, so the value is finite and not negative.
        double v = FromBits(state & 0x7FEFFFFFFFFFFFFFull);
        values.push_back(v);
        // Shifting by 0 to 63 bits gives whole numbers of widely varying length, on both sides of
        // the small-integer limit.
        values.push_back(static_cast<double>(state >> (state % 64)));
        values.push_back(FromBits(state >> 12));  // subnormal
        values.push_back(static_cast<double>(state % 100000) / 1000.0);
    }
    return values;
}

struct Conversion {
    std::string digits;
    int32_t position;
};

// Each value yields 50 conversions: one each for modes 0 and 1, and six digit counts for each of
// the eight other modes. The order is fixed, so two runs can be compared index by index.
std::vector<Conversion> ConvertSample(const std::vector<double>& values) {
    std::vector<Conversion> out;
    for (double v : values) {
        for (int32_t mode = 0; mode <= 9; ++mode) {
            for (int32_t digits : {1, 6, 14, 17, -2, 25}) {
                if (mode < 2 && digits != 1) continue;
                int32_t position = 0;
                int32_t negative = 0;
                const char* text = DoubleToDecimal(v, mode, digits, &position, &negative, nullptr);
                // A null result is stored as a visible text, which keeps later entries at the same
                // index and shows up as a difference.
                out.push_back({text != nullptr ? text : "(null)", position});
            }
        }
    }
    return out;
}

// The index leads back to the input: 123 is the third value (123 / 50 = 2, rest 23), and after the
// two entries for modes 0 and 1, 21 = 3 * 6 + 3 means mode 5 with the fourth digit count, 17.
void ExpectSameConversions(const std::vector<Conversion>& got, const std::vector<Conversion>& want,
                           const char* setting) {
    // Must stop on unequal sizes, because the loop indexes both vectors by the length of the
    // first.
    ASSERT_EQ(got.size(), want.size());
    size_t differences = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].digits != want[i].digits || got[i].position != want[i].position) {
            // Prints the first five differences but counts them all, so a broken path does not
            // flood the log.
            if (differences++ < 5) {
                ADD_FAILURE() << setting << ": conversion " << i << " gave " << got[i].digits << " "
                              << got[i].position << ", not " << want[i].digits << " "
                              << want[i].position;
            }
        }
    }
    EXPECT_EQ(differences, 0u) << setting;
}

TEST(DoubleToDecimal, SameDigitsInEveryRoundingMode) {
    // The inputs and the reference run are made before the mode changes, as building the inputs
    // involves divisions and integer conversions that round too.
    const std::vector<double> values = SettingsSample();
    const std::vector<Conversion> nearest = ConvertSample(values);
    struct Mode {
        int mode;
        const char* name;
    };
    for (const Mode m : {Mode{FE_UPWARD, "upward"}, Mode{FE_DOWNWARD, "downward"},
                         Mode{FE_TOWARDZERO, "toward zero"}}) {
        ASSERT_EQ(fesetround(m.mode), 0) << m.name;
        // The mode really governs double arithmetic here.
        volatile double one = 1.0;
        volatile double tiny = 1e-30;
        // 1e-30 is far below half the gap above 1.0, so the sum exceeds 1.0 only when rounding
        // upward. The volatile operands keep the compiler from working this out in advance under
        // its own rounding.
        const bool upward = one + tiny > 1.0;
        const std::vector<Conversion> got = ConvertSample(values);
        // Rounding goes back to nearest before the first expectation, so a failure message or an
        // early exit cannot run in, or leave behind, the changed mode.
        fesetround(FE_TONEAREST);
        EXPECT_EQ(upward, m.mode == FE_UPWARD) << m.name;
        ExpectSameConversions(got, nearest, m.name);
    }
}

TEST(DoubleToDecimal, SameDigitsWithFlushToZero) {
#if defined(__SSE2__)
    const std::vector<double> values = SettingsSample();
    const std::vector<Conversion> normal = ConvertSample(values);
    // The whole control register is saved, so restoring it also brings back the rounding and
    // exception bits.
    const unsigned int saved = _mm_getcsr();
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    _mm_setcsr(saved | 0x8040);
    volatile double subnormal = kSmallest;
    volatile double two = 2.0;
    // Normally 2^-1074 times 2 is 2^-1073, not zero. A zero here proves the setting is active;
    // otherwise the comparison below would be between two ordinary runs.
    const bool flushing = subnormal * two == 0.0;
    const std::vector<Conversion> got = ConvertSample(values);
    _mm_setcsr(saved);
    EXPECT_TRUE(flushing);
    ExpectSameConversions(got, normal, "flush to zero");
#else
    GTEST_SKIP() << "flush-to-zero is set through the SSE control register, which this "
                    "processor does not have";
#endif
}

// ---- Cases checked against the oracle on linux, kept in the tree for every platform ----

struct TableCase {
    // The input is kept as bits so that it reaches each platform exactly, without depending on how
    // a decimal literal is read. The field order has to match the rows printed by EmitCase in
    // dtoa_check.cpp: bits, mode, digits, expected digits, position.
    uint64_t bits;
    int32_t mode;
    int32_t digits;
    const char* want;
    int32_t position;
};

const TableCase kTable[] = {
#include "dtoa_cases.inc"
};

TEST(DoubleToDecimal, OracleCaseTable) {
    size_t failures = 0;
    for (const TableCase& c : kTable) {
        int32_t position = 0;
        int32_t negative = 0;
        const char* text =
            DoubleToDecimal(FromBits(c.bits), c.mode, c.digits, &position, &negative, nullptr);
        // strcmp needs a real string, so a null result ends the test here.
        ASSERT_NE(text, nullptr);
        if (strcmp(text, c.want) != 0 || position != c.position) {
            if (failures++ < 10) {
                ADD_FAILURE() << std::hex << c.bits << std::dec << " mode " << c.mode << " digits "
                              << c.digits << ": got " << text << " " << position << ", want "
                              << c.want << " " << c.position;
            }
        }
    }
    EXPECT_EQ(failures, 0u);
    // Guards against an empty or truncated table, which would pass the loop above without checking
    // much.
    EXPECT_GT(sizeof kTable / sizeof kTable[0], 1000u);
}

}  // namespace
