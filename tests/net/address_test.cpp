// Address text: the dotted IPv4 reader and its normalisation, the address-text forms of both
// families in both directions, the scope tests, and the statuses of the argument and size
// rules. The tables run through the public operations (the system's own calls on Windows,
// the portable grammar on linux) and through the portable grammar itself, so on win32 they
// also prove that the grammar is the system's.
#include <string>
#include <vector>

#include "address_grammar.h"
#include "mire_net.h"
#include "net_test_support.h"
#include "test_support.h"

namespace nettest {

const std::vector<DottedCase> kDottedCases = {
    {"1.2.3.4", Ipv4(1, 2, 3, 4)},
    {"1.2.3", Ipv4(1, 2, 0, 3)},
    {"1.2", Ipv4(1, 0, 0, 2)},
    {"1", Ipv4(0, 0, 0, 1)},
    {"0", 0},
    {"010.1.1.1", Ipv4(8, 1, 1, 1)},
    {"0x10.1.1.1", Ipv4(16, 1, 1, 1)},
    {"0X10.1.1.1", Ipv4(16, 1, 1, 1)},
    {"017777777777", Ipv4(127, 255, 255, 255)},
    {"1.2.65535", Ipv4(1, 2, 255, 255)},
    {"1.0xffffff", Ipv4(1, 255, 255, 255)},
    // White space ends the address; what follows it is not read.
    {"1.2.3.4 ", Ipv4(1, 2, 3, 4)},
    {"1.2.3.4 x", Ipv4(1, 2, 3, 4)},
    {"1.2.3.4\t", Ipv4(1, 2, 3, 4)},
    {"1.2.3.4\n", Ipv4(1, 2, 3, 4)},
    {"09.1.1.1", UINT32_MAX},
    {"1.2.3.4x", UINT32_MAX},
    {" 1.2.3.4", UINT32_MAX},
    {"1.2.3.256", UINT32_MAX},
    {"1.2.65536", UINT32_MAX},
    {"1.0x1000000", UINT32_MAX},
    {"", UINT32_MAX},
    {"1.2.3.4.", UINT32_MAX},
    {"1.2.3.4.5", UINT32_MAX},
    {"1..2", UINT32_MAX},
    {"a.1.1.1", UINT32_MAX},
    {"X10.1.1.1", UINT32_MAX},
    {"0x", UINT32_MAX},
    {"0x.1.1.1", UINT32_MAX},
    {"1.2.3.0x", UINT32_MAX},
    {"4294967296", UINT32_MAX},
    {"1.2.3.-1", UINT32_MAX},
    {"+1.2.3.4", UINT32_MAX},
};

}  // namespace nettest

namespace {

using nettest::Bytes;
using nettest::Ipv4;

// Adds nothing to its base; it only gives a suite name to the tests that parse or format through
// the Mire calls. The tests of the reader, the grammar and the scope predicates use plain TEST and
// run without this fixture.
class AddressText : public nettest::Started {};

TEST(DottedReader, ReadsTheOneToFourPartForms) {
    for (const auto& c : nettest::kDottedCases)
        EXPECT_EQ(mire::net::ReadInetAddress(c.text), c.address) << "\"" << c.text << "\"";
}

// Leading zeros never reach the reader as octal, and "x" is dropped only in a part-leading
// "0x"; the all-ones address is given only for its two texts.
TEST_F(AddressText, ParseIpv4NormalisesLeadingZeros) {
    // One text with the status it must give. The address counts only in rows that expect MIRE_OK;
    // the 0 in the failing rows is a filler that is never compared.
    struct Case {
        const char* text;
        MireStatus status;
        uint32_t address;
    };
    const Case cases[] = {
        {"0.0.0.0", MIRE_OK, 0},
        {"010.1.1.1", MIRE_OK, Ipv4(10, 1, 1, 1)},
        {"192.168.010.001", MIRE_OK, Ipv4(192, 168, 10, 1)},
        {"000.00.0.0000", MIRE_OK, 0},
        {"09.1.1.1", MIRE_OK, Ipv4(9, 1, 1, 1)},
        {"1.2.3", MIRE_OK, Ipv4(1, 2, 0, 3)},
        {"1.2.3.4 tail", MIRE_OK, Ipv4(1, 2, 3, 4)},
        // The hex prefix goes and the digits after it are read as decimal.
        {"0x10.1.1.1", MIRE_OK, Ipv4(10, 1, 1, 1)},
        {"00x12.1.1.1", MIRE_OK, Ipv4(12, 1, 1, 1)},
        {"0x0a.1.1.1", MIRE_E_SYSTEM, 0},
        {"255.255.255.255", MIRE_OK, UINT32_MAX},
        {"0xff.0xff.0xff.0xff", MIRE_OK, UINT32_MAX},
        {"0XFF.0XFF.0XFF.0XFF", MIRE_OK, UINT32_MAX},
        {"0xFF.0Xff.0xff.0XFF", MIRE_OK, UINT32_MAX},
        {"4294967295", MIRE_E_SYSTEM, 0},
        {"255.255.255.255 ", MIRE_E_SYSTEM, 0},
        // An "x" that is not part of a leading "0x" stays, and the text does not read.
        {"192.168.1.1x5", MIRE_E_SYSTEM, 0},
        {"1x2.1.1.1", MIRE_E_SYSTEM, 0},
        {"0xx1.1.1.1", MIRE_E_SYSTEM, 0},
        {"256.1.1.1", MIRE_E_SYSTEM, 0},
        {"1.2.3.4.5", MIRE_E_SYSTEM, 0},
        {"", MIRE_E_SYSTEM, 0},
        {"host.example", MIRE_E_SYSTEM, 0},
    };
    for (const auto& c : cases) {
        // A recognisable filler that no successful row expects, so the check below can tell an
        // output left alone from one overwritten with 0 or all ones.
        uint32_t address = 0x5A5A5A5A;
        EXPECT_STATUS(MireParseIpv4(c.text, &address), c.status) << "\"" << c.text << "\"";
        // On failure the caller's variable must keep its earlier value, so callers may preset a
        // default.
        EXPECT_EQ(address, c.status == MIRE_OK ? c.address : 0x5A5A5A5A) << "\"" << c.text << "\"";
    }
}

// The text has leading zeros in its last two parts, so the normalising step has real work to do
// while allocations are made to fail.
TEST_F(AddressText, ParseIpv4ReleasesItsCopy) {
    testsupport::ForEachAllocationFailure([](uint32_t) {
        uint32_t address = 0;
        const MireStatus status = MireParseIpv4("192.168.010.001", &address);
        // The outcome must follow the injected failure: if one fired, the call has to report it
        // and may not return MIRE_OK regardless; if none fired, the call has to succeed with the
        // full result.
        if (mire::heap_testing::FailureFired()) {
            EXPECT_STATUS(status, MIRE_E_NO_MEMORY);
        } else {
            EXPECT_STATUS(status, MIRE_OK);
            EXPECT_EQ(address, Ipv4(192, 168, 10, 1));
        }
    });
}

TEST_F(AddressText, FormatIpv4ReportsTheSizeItNeeds) {
    char text[16];
    uint32_t size = sizeof text;
    ASSERT_STATUS(MireFormatIpv4(Ipv4(255, 255, 255, 255), text, &size), MIRE_OK);
    EXPECT_STREQ(text, "255.255.255.255");
    EXPECT_EQ(size, 16u);
    size = 7;
    EXPECT_STATUS(MireFormatIpv4(Ipv4(10, 0, 0, 1), text, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 9u);
    // The reported size, passed back as the room, must be exactly enough. This is the usual retry
    // after a first call that was too small.
    size = 9;
    ASSERT_STATUS(MireFormatIpv4(Ipv4(10, 0, 0, 1), text, &size), MIRE_OK);
    EXPECT_STREQ(text, "10.0.0.1");
}

// Address text as Windows Sockets reads it; nullptr for a text that is not an address.
struct ParseCase {
    uint32_t family;
    const char* text;
    // Lower-case digits, two per byte in address order, because the result is compared as a string
    // with what Hex returns.
    const char* hex;
};

// Numbers keep their C-style base: port 0177777 is octal for 65535 and passes, 0200000 is 65536
// and fails, and 0080 fails because 8 is no octal digit. Port 4294967376 is 2^32 + 80, which
// catches a reader that wraps to 80. An IPv6 port needs brackets; in "::1:80" the 80 is a hex
// group, giving 0001 0080 at the end. "::" must stand for at least one group, so it may follow
// seven groups but not eight. A dotted tail in IPv6 is plain decimal of at most three digits a
// part: 004 is 4, while 0255 and 0x1 fail.
const ParseCase kParseCases[] = {
    {MIRE_ADDR_IPV4, "1.2.3.4", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3", "01020003"},
    {MIRE_ADDR_IPV4, "1", "00000001"},
    {MIRE_ADDR_IPV4, "0", "00000000"},
    {MIRE_ADDR_IPV4, "0x7f.1", "7f000001"},
    {MIRE_ADDR_IPV4, "010.1.1.1", "08010101"},
    {MIRE_ADDR_IPV4, "0X1A.1.1.1", "1a010101"},
    {MIRE_ADDR_IPV4, "01.02.03.04", "01020304"},
    {MIRE_ADDR_IPV4, "0x0000000001.1.1.1", "01010101"},
    {MIRE_ADDR_IPV4, "255.255.255.255", "ffffffff"},
    {MIRE_ADDR_IPV4, "0xff.0xff.0xff.0xff", "ffffffff"},
    {MIRE_ADDR_IPV4, "4294967295", "ffffffff"},
    {MIRE_ADDR_IPV4, "017777777777", "7fffffff"},
    {MIRE_ADDR_IPV4, "1.2.65535", "0102ffff"},
    // A port is read in the same number forms, from 1 to 65535, and ignored.
    {MIRE_ADDR_IPV4, "1.2.3.4:80", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3.4:0x50", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3.4:010", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3.4:65535", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3.4:0177777", "01020304"},
    {MIRE_ADDR_IPV4, "1.2.3.4:0", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:65536", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:0x10000", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:0200000", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:0080", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:0x", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:80x", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:+80", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4::80", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4:4294967376", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4 ", nullptr},
    {MIRE_ADDR_IPV4, " 1.2.3.4", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4%1", nullptr},
    {MIRE_ADDR_IPV4, "[1.2.3.4]:80", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.256", nullptr},
    {MIRE_ADDR_IPV4, "1.2.65536", nullptr},
    {MIRE_ADDR_IPV4, "0x100.1.1.1", nullptr},
    {MIRE_ADDR_IPV4, "09.1.1.1", nullptr},
    {MIRE_ADDR_IPV4, "040000000000", nullptr},
    {MIRE_ADDR_IPV4, "1..2.3", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.", nullptr},
    {MIRE_ADDR_IPV4, "1.2.3.4.5", nullptr},
    {MIRE_ADDR_IPV4, "0x.1.1.1", nullptr},
    {MIRE_ADDR_IPV4, "", nullptr},
    {MIRE_ADDR_IPV4, "::1", nullptr},
    {MIRE_ADDR_IPV4, "abc", nullptr},
    {MIRE_ADDR_IPV6, "::1", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "::", "00000000000000000000000000000000"},
    {MIRE_ADDR_IPV6, "1::", "00010000000000000000000000000000"},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
    {MIRE_ADDR_IPV6, "::2:3:4:5:6:7:8", "00000002000300040005000600070008"},
    {MIRE_ADDR_IPV6, "1:2:3::4:5:6:7", "00010002000300000004000500060007"},
    {MIRE_ADDR_IPV6, "FE80::ABCD", "fe80000000000000000000000000abcd"},
    {MIRE_ADDR_IPV6, "0001:0002::", "00010002000000000000000000000000"},
    {MIRE_ADDR_IPV6, "::1:80", "00000000000000000000000000010080"},
    {MIRE_ADDR_IPV6, "::ffff:1.2.3.4", "00000000000000000000ffff01020304"},
    {MIRE_ADDR_IPV6, "::1.2.3.4", "00000000000000000000000001020304"},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:1.2.3.4", "00010002000300040005000601020304"},
    {MIRE_ADDR_IPV6, "1:2:3:4:5::1.2.3.4", "00010002000300040005000001020304"},
    {MIRE_ADDR_IPV6, "::ffff:01.2.3.004", "00000000000000000000ffff01020304"},
    // Scope and port are read and ignored.
    {MIRE_ADDR_IPV6, "fe80::1%4", "fe800000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "fe80::1%0", "fe800000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "::1%4294967295", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "::ffff:1.2.3.4%5", "00000000000000000000ffff01020304"},
    {MIRE_ADDR_IPV6, "::%1", "00000000000000000000000000000000"},
    {MIRE_ADDR_IPV6, "[::1]", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[::1]:80", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[::1]:0x50", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[::1]:010", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[::1%3]", "00000000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[fe80::1%2]:443", "fe800000000000000000000000000001"},
    {MIRE_ADDR_IPV6, "[::ffff:1.2.3.4]:80", "00000000000000000000ffff01020304"},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:7:8:9", nullptr},
    {MIRE_ADDR_IPV6, "1:2:3::4:5:6:7:8", nullptr},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:7:8::", nullptr},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6::1.2.3.4", nullptr},
    {MIRE_ADDR_IPV6, "1:2:3:4:5:6:7:1.2.3.4", nullptr},
    {MIRE_ADDR_IPV6, "1::2::3", nullptr},
    {MIRE_ADDR_IPV6, "12345::", nullptr},
    {MIRE_ADDR_IPV6, "00001::", nullptr},
    {MIRE_ADDR_IPV6, ":1::", nullptr},
    {MIRE_ADDR_IPV6, ":::", nullptr},
    {MIRE_ADDR_IPV6, "1:::2", nullptr},
    {MIRE_ADDR_IPV6, "1:", nullptr},
    {MIRE_ADDR_IPV6, "1::2:", nullptr},
    {MIRE_ADDR_IPV6, "g::", nullptr},
    {MIRE_ADDR_IPV6, "::1.2.3", nullptr},
    {MIRE_ADDR_IPV6, "::1.2.3.256", nullptr},
    {MIRE_ADDR_IPV6, "::1.2.3.0255", nullptr},
    {MIRE_ADDR_IPV6, "::ffff:0x1.2.3.4", nullptr},
    {MIRE_ADDR_IPV6, "::ffff:1.2.3.4.", nullptr},
    {MIRE_ADDR_IPV6, "::1.2.3.4:5", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%x", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%04", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%0x4", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%+4", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%4294967296", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%4%5", nullptr},
    {MIRE_ADDR_IPV6, "fe80::1%4 ", nullptr},
    {MIRE_ADDR_IPV6, "::1%1:80", nullptr},
    {MIRE_ADDR_IPV6, "[::1]:", nullptr},
    {MIRE_ADDR_IPV6, "[::1]:0", nullptr},
    {MIRE_ADDR_IPV6, "[::1]:65536", nullptr},
    {MIRE_ADDR_IPV6, "[::1]:-1", nullptr},
    {MIRE_ADDR_IPV6, "[::1]x", nullptr},
    {MIRE_ADDR_IPV6, "[::1]%3", nullptr},
    {MIRE_ADDR_IPV6, "[::1]:80%3", nullptr},
    {MIRE_ADDR_IPV6, "[::1%]", nullptr},
    {MIRE_ADDR_IPV6, "[fe80::1]%2", nullptr},
    {MIRE_ADDR_IPV6, "[::1", nullptr},
    {MIRE_ADDR_IPV6, "::1]", nullptr},
    {MIRE_ADDR_IPV6, "[[::1]]", nullptr},
    {MIRE_ADDR_IPV6, "[]", nullptr},
    {MIRE_ADDR_IPV6, "::1/128", nullptr},
    {MIRE_ADDR_IPV6, " ::1", nullptr},
    {MIRE_ADDR_IPV6, "::1 ", nullptr},
    {MIRE_ADDR_IPV6, "1.2.3.4", nullptr},
    {MIRE_ADDR_IPV6, "", nullptr},
};

// Writes the high half of each byte first, so 0xFE becomes "fe", and never drops a leading zero.
// The result therefore has exactly 2n characters and can be compared directly with the tables; n
// of 0 gives an empty string.
std::string Hex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < n; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 0xF];
    }
    return hex;
}

// The grammar takes no size, so the buffer passed must hold the longer family's sixteen bytes. It
// reports success as a bool and leaves statuses to the public call tested below.
TEST(AddressGrammar, ReadsTheWindowsForms) {
    for (const auto& c : kParseCases) {
        uint8_t bytes[16] = {};
        const bool ipv6 = c.family == MIRE_ADDR_IPV6;
        const bool read = mire::net::ReadAddressText(ipv6, c.text, bytes);
        EXPECT_EQ(read, c.hex != nullptr) << "\"" << c.text << "\"";
        // Both conditions are needed. A text wrongly accepted has a null expected string, which
        // must not reach the string comparison; the mismatch has already been reported above.
        if (read && c.hex != nullptr) {
            // An IPv4 read is judged on the first four bytes only.
            EXPECT_EQ(Hex(bytes, ipv6 ? 16 : 4), c.hex) << c.text;
        }
    }
}

// Unreadable text is MIRE_E_BAD_PARAMETER here, where MireParseIpv4 answers MIRE_E_SYSTEM.
TEST_F(AddressText, ParseAddressReadsTheWindowsForms) {
    for (const auto& c : kParseCases) {
        uint8_t bytes[16] = {};
        uint32_t size = sizeof bytes;
        const MireStatus status = MireParseAddress(c.family, c.text, bytes, &size);
        if (c.hex == nullptr) {
            EXPECT_STATUS(status, MIRE_E_BAD_PARAMETER) << "\"" << c.text << "\"";
            // A refused text leaves the size at the sixteen passed in, so the caller can try
            // another text without resetting it.
            EXPECT_EQ(size, sizeof bytes) << c.text;
        } else {
            // This stops the test instead of going on, because the size and bytes read next mean
            // something only after success.
            ASSERT_STATUS(status, MIRE_OK) << "\"" << c.text << "\"";
            // On success the size changes from the room offered to the bytes written, so it has to
            // be set again before the variable is reused.
            EXPECT_EQ(size, c.family == MIRE_ADDR_IPV6 ? 16u : 4u) << c.text;
            EXPECT_EQ(Hex(bytes, size), c.hex) << c.text;
        }
    }
}

// The room is tested one byte short for each family, 3 and 15. The size keeps the caller's value
// then, so it does not say how much was needed; that follows from the family.
TEST_F(AddressText, ParseAddressChecksFamilyAndRoom) {
    uint8_t bytes[16];
    uint32_t size = 3;
    EXPECT_STATUS(MireParseAddress(MIRE_ADDR_IPV4, "1.2.3.4", bytes, &size),
                  MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 3u);
    size = 15;
    EXPECT_STATUS(MireParseAddress(MIRE_ADDR_IPV6, "::1", bytes, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 15u);
    // Exactly four bytes is enough. The all-ones address also shows that this call has no reserved
    // result value.
    size = 4;
    ASSERT_STATUS(MireParseAddress(MIRE_ADDR_IPV4, "255.255.255.255", bytes, &size), MIRE_OK);
    EXPECT_EQ(Hex(bytes, 4), "ffffffff");
    // The text is valid IPv4 and there is plenty of room, so only the family can cause the
    // refusal.
    for (uint32_t family : {0u, 3u, 23u}) {
        // Set on every pass so that each family is tried with the full room, whatever the calls
        // before left in the variable.
        size = sizeof bytes;
        EXPECT_STATUS(MireParseAddress(family, "1.2.3.4", bytes, &size), MIRE_E_BAD_PARAMETER)
            << family;
    }
}

// Address bytes to the text Windows Sockets writes.
struct FormatCase {
    // Its length also chooses the family: 8 digits give four bytes and IPv4, 32 digits give
    // sixteen bytes and IPv6. There is no separate family field.
    const char* hex;
    const char* text;
};

const FormatCase kFormatCases[] = {
    {"01020304", "1.2.3.4"},
    {"00000000", "0.0.0.0"},
    {"ffffffff", "255.255.255.255"},
    {"00000000000000000000000000000001", "::1"},
    {"00000000000000000000000000000000", "::"},
    {"fe800000000000000000000000000001", "fe80::1"},
    {"00010002000300040005000600070008", "1:2:3:4:5:6:7:8"},
    {"00010002000300040005000600070000", "1:2:3:4:5:6:7:0"},
    {"00000001000200030004000500060007", "0:1:2:3:4:5:6:7"},
    {"00010000000200000000000000000003", "1:0:2::3"},
    {"20010db8000000010000000000000001", "2001:db8:0:1::1"},
    // Of two longest zero runs the first is shortened.
    {"20010db8000000000001000000000001", "2001:db8::1:0:0:1"},
    {"20010db8000100000000000100000000", "2001:db8:1::1:0:0"},
    {"20010db8000000010000000100000000", "2001:db8:0:1:0:1::"},
    {"00010000000000000000000000000000", "1::"},
    {"abcdef00000000000000000000000000", "abcd:ef00::"},
    {"0064ff9b000000000000000001020304", "64:ff9b::102:304"},
    // Compatible, mapped and translated addresses end in dotted text when their seventh
    // group is not zero.
    {"00000000000000000000000001020304", "::1.2.3.4"},
    {"00000000000000000000000000010000", "::0.1.0.0"},
    {"0000000000000000000000005efe0102", "::94.254.1.2"},
    {"00000000000000000000000000000100", "::100"},
    {"0000000000000000000000000000ffff", "::ffff"},
    {"00000000000000000000ffff01020304", "::ffff:1.2.3.4"},
    {"00000000000000000000ffff00000001", "::ffff:0:1"},
    {"00000000000000000000ffff00000000", "::ffff:0:0"},
    {"0000000000000000ffff000001020304", "::ffff:0:1.2.3.4"},
    {"0000000000000000ffff000000000000", "::ffff:0:0:0"},
    {"00010000000000000000ffff01020304", "1::ffff:102:304"},
    {"00000000000000000000fffe01020304", "::fffe:102:304"},
    // ISATAP interface identifiers end in dotted text whatever their last groups hold.
    {"fe8000000000000000005efe01020304", "fe80::5efe:1.2.3.4"},
    {"fe8000000000000002005efe01020304", "fe80::200:5efe:1.2.3.4"},
    {"fe8000000000000000005efe00000001", "fe80::5efe:0.0.0.1"},
    {"000000000000000000005efe00000000", "::5efe:0.0.0.0"},
    {"000100020003000400005efe01020304", "1:2:3:4:0:5efe:1.2.3.4"},
    {"000000000000000003005efe01020304", "::300:5efe:102:304"},
    {"0001000200030004000000005efe0102", "1:2:3:4::5efe:102"},
};

TEST(AddressGrammar, WritesTheWindowsForms) {
    for (const auto& c : kFormatCases) {
        const std::vector<uint8_t> bytes = Bytes(c.hex);
        // Must have kAddressTextBytes of room, since the writer is given no size to check against.
        char text[mire::net::kAddressTextBytes];
        const uint32_t length = mire::net::WriteAddressText(bytes.size() == 16, bytes.data(), text);
        EXPECT_STREQ(text, c.text) << c.hex;
        // The length returned leaves out the terminator, whereas the size from MireFormatAddress
        // counts it.
        EXPECT_EQ(length, strlen(c.text)) << c.hex;
    }
}

TEST_F(AddressText, FormatAddressWritesTheWindowsForms) {
    for (const auto& c : kFormatCases) {
        const std::vector<uint8_t> bytes = Bytes(c.hex);
        const uint32_t family = bytes.size() == 16 ? MIRE_ADDR_IPV6 : MIRE_ADDR_IPV4;
        char text[256];
        uint32_t size = sizeof text;
        // A failure ends the test here, because the exact and too-small sizes tried below are
        // derived from the size this call reports.
        ASSERT_STATUS(MireFormatAddress(family, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                        text, &size),
                      MIRE_OK)
            << c.hex;
        EXPECT_STREQ(text, c.text) << c.hex;
        EXPECT_EQ(size, strlen(c.text) + 1) << c.hex;
        // Exactly the room needed is enough; one byte less is too small, the size unchanged.
        uint32_t exact = size;
        EXPECT_STATUS(MireFormatAddress(family, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                        text, &exact),
                      MIRE_OK);
        // For "::1" the size reported is 4, so this offers 3: the characters would fit but the
        // terminator would not.
        uint32_t small = size - 1;
        EXPECT_STATUS(MireFormatAddress(family, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                        text, &small),
                      MIRE_E_BUFFER_TOO_SMALL)
            << c.hex;
        EXPECT_EQ(small, size - 1);
    }
}

// Family and byte count must agree. The cases give each known family the other's length, one a
// length of 0, and two unknown families a length that would suit a known one, so neither value is
// accepted on the strength of the other.
TEST_F(AddressText, FormatAddressChecksFamilyAndLength) {
    const uint8_t bytes[16] = {1, 2, 3, 4};
    char text[64];
    struct Case {
        uint32_t family;
        uint32_t length;
    };
    for (const Case c : {Case{MIRE_ADDR_IPV6, 4}, Case{MIRE_ADDR_IPV4, 16}, Case{MIRE_ADDR_IPV4, 0},
                         Case{0, 4}, Case{3, 16}}) {
        uint32_t size = sizeof text;
        EXPECT_STATUS(MireFormatAddress(c.family, bytes, c.length, text, &size),
                      MIRE_E_BAD_PARAMETER)
            << c.family << "/" << c.length;
        // A rejected argument leaves the size alone, so it still holds the room of the buffer.
        EXPECT_EQ(size, sizeof text);
    }
    // With valid arguments, no room at all is a too-small buffer, not a bad parameter, and the
    // size stays 0. A caller cannot learn the size needed by asking with 0, as the Ipv4 call would
    // allow.
    uint32_t size = 0;
    EXPECT_STATUS(MireFormatAddress(MIRE_ADDR_IPV4, bytes, 4, text, &size),
                  MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, 0u);
}

// Text written for an address reads back as the same bytes.
TEST_F(AddressText, FormattedTextReadsBack) {
    for (const auto& c : kFormatCases) {
        const std::vector<uint8_t> bytes = Bytes(c.hex);
        const uint32_t family = bytes.size() == 16 ? MIRE_ADDR_IPV6 : MIRE_ADDR_IPV4;
        uint8_t back[16] = {};
        uint32_t size = sizeof back;
        ASSERT_STATUS(MireParseAddress(family, c.text, back, &size), MIRE_OK) << c.text;
        EXPECT_EQ(Hex(back, size), c.hex) << c.text;
    }
}

// Both prefixes are ten bits long, so the first byte must be 0xfe and the top two bits of the
// second decide: 10 is link-local, 11 is site-local.
TEST(AddressScope, LinkAndSiteLocalPrefixes) {
    struct Case {
        const char* hex;
        int32_t linkLocal;
        int32_t siteLocal;
    };
    // The rows sit on the edges of the two ranges: 0xbf still has top bits 10 and is link-local,
    // 0xc0 and 0xff have 11 and are site-local, and 0x40 has 01 and is neither. ff02 is multicast
    // with link scope and does not count as a link-local address here.
    const Case cases[] = {
        {"fe800000000000000000000000000001", 1, 0}, {"febf0000000000000000000000000001", 1, 0},
        {"fec00000000000000000000000000001", 0, 1}, {"feff0000000000000000000000000001", 0, 1},
        {"fe400000000000000000000000000001", 0, 0}, {"ff020000000000000000000000000001", 0, 0},
        {"20010db8000000000000000000000001", 0, 0}, {"00000000000000000000000000000001", 0, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c.hex);
        // The predicates are compared with exactly 1 or 0, so returning some other non-zero value,
        // such as a masked byte, would fail.
        EXPECT_EQ(MireIsIpv6LinkLocal(bytes.data()), c.linkLocal) << c.hex;
        EXPECT_EQ(MireIsIpv6SiteLocal(bytes.data()), c.siteLocal) << c.hex;
    }
    // A null address is in neither scope; the predicates must answer 0 without reading it.
    EXPECT_EQ(MireIsIpv6LinkLocal(nullptr), 0);
    EXPECT_EQ(MireIsIpv6SiteLocal(nullptr), 0);
}

}  // namespace
