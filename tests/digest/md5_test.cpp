#include <string.h>

#include <string>
#include <vector>

#include "mire_digest.h"
#include "test_support.h"

namespace {

// The high half of each byte comes first, so 0xd4 becomes "d4".
std::string Hex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string Md5(const std::string& message) {
    MireMd5Context context;
    MireMd5Init(&context);
    // Update takes a 32-bit length, so a message passed here must stay below 4 GiB.
    MireMd5Update(&context, message.data(), static_cast<uint32_t>(message.size()));
    MireMd5Final(&context);
    return Hex(context.digest, sizeof context.digest);
}

// A message that is not a run of one byte, so misplaced bytes change the digest.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 0x12345678;
    for (size_t i = 0; i < n; ++i) {
        // A linear congruential generator with a fixed seed, so every run gets the same bytes; the
        // unsigned product wraps modulo 2^32 by design. The top byte is taken because the low bits
        // of such a generator repeat after very short periods.
        x = x * 1103515245u + 12345u;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

struct Vector {
    std::string message;
    const char* digest;
};

// The test suite of RFC 1321's appendix, and messages around the padding's block boundary.
TEST(Md5, KnownDigests) {
    // Padding needs one marker byte and an eight-byte length, and 55 + 1 + 8 is exactly 64.
    // Lengths 119 and 120 repeat that boundary after one full block. The million bytes are exactly
    // 15625 blocks, so their padding forms a block of its own.
    const std::vector<Vector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {Repeat("1234567890", 8), "57edf4a22be3c955ac49da2e2107b67a"},
        // 55 bytes modulo 64 still end in one block with their padding; 56 need a second.
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {std::string(57, 'a'), "652b906d60af96844ebd21b674f35e93"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
        {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& v : vectors)
        EXPECT_EQ(Md5(v.message), v.digest) << "message of " << v.message.size() << " bytes";
}

TEST(Md5, PiecesGiveTheDigestOfOneUpdate) {
    const std::string message = Pattern(1000);
    const std::string whole = Md5(message);
    // Pieces of 64 never leave anything buffered, while 63 and 65 shift the block boundary by one
    // byte with each update.
    for (size_t piece : {1u, 63u, 64u, 65u, 7u}) {
        MireMd5Context context;
        MireMd5Init(&context);
        for (size_t at = 0; at < message.size(); at += piece) {
            // The last piece may be shorter: with 65, fifteen pieces cover 975 bytes and 25
            // remain.
            const size_t n = std::min(piece, message.size() - at);
            MireMd5Update(&context, message.data() + at, static_cast<uint32_t>(n));
            // Full blocks must be consumed at once, leaving only the remainder. With pieces of 65
            // that is 1 byte after the first update and 2 after the second.
            EXPECT_EQ(context.buffered, (at + n) % 64);
        }
        EXPECT_EQ(context.bitCount, 8u * message.size());
        MireMd5Final(&context);
        EXPECT_EQ(Hex(context.digest, 16), whole) << "pieces of " << piece;
    }
    // Mixed pieces that cross block boundaries in every way, with empty updates between.
    MireMd5Context context;
    MireMd5Init(&context);
    size_t at = 0;
    // The buffer holds 3 bytes, still 3 after the empty update, then 61 more complete a block. The
    // 64 passes as a whole block, 1 stays behind, and 128, 65 and 200 each start from a partly
    // filled buffer, leaving 1, 2 and 10 bytes.
    for (size_t piece : {3u, 0u, 61u, 64u, 1u, 128u, 0u, 65u, 200u}) {
        MireMd5Update(&context, message.data() + at, static_cast<uint32_t>(piece));
        at += piece;
    }
    MireMd5Update(&context, message.data() + at, static_cast<uint32_t>(message.size() - at));
    MireMd5Final(&context);
    EXPECT_EQ(Hex(context.digest, 16), whole);
}

TEST(Md5, InitFinalAndClear) {
    MireMd5Context context;
    // Garbage first, so that a field Init forgets to set shows up below.
    memset(&context, 0xA5, sizeof context);
    MireMd5Init(&context);
    EXPECT_EQ(context.bitCount, 0u);
    EXPECT_EQ(context.state[0], 0x67452301u);
    EXPECT_EQ(context.state[1], 0xEFCDAB89u);
    EXPECT_EQ(context.state[2], 0x98BADCFEu);
    EXPECT_EQ(context.state[3], 0x10325476u);
    EXPECT_EQ(context.buffered, 0u);
    EXPECT_EQ(Hex(context.digest, 16), std::string(32, '0'));

    MireMd5Update(&context, "abc", 3);
    MireMd5Update(&context, nullptr, 5);  // ignored
    MireMd5Final(&context);
    EXPECT_EQ(Hex(context.digest, 16), "900150983cd24fb0d6963f7d28e17f72");
    // Final leaves the context in place; Clear wipes every byte of it.
    EXPECT_EQ(context.bitCount, 24u);
    MireMd5Clear(&context);
    const std::string zeros(sizeof context, '\0');
    EXPECT_EQ(memcmp(&context, zeros.data(), sizeof context), 0);

    // Nothing to compare here: the calls pass by returning without touching a null context.
    MireMd5Init(nullptr);
    MireMd5Update(nullptr, "x", 1);
    MireMd5Final(nullptr);
    MireMd5Clear(nullptr);
}

TEST(DigestStringHex, RendersTheTextWithItsTerminator) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"", "93B885ADFE0DA089CDF634904FD59F71"},
        {"abc", "147A664A2CA9410911E61986D3F0D52A"},
    };
    for (const auto& c : cases) {
        char out[40];
        uint32_t size = sizeof out;
        ASSERT_STATUS(MireDigestStringHex(c.text, out, &size), MIRE_OK);
        EXPECT_STREQ(out, c.hex);
        EXPECT_EQ(size, 33u);
    }
    // The same as the primitives over the text and its zero byte, for a long text.
    const std::string text(5000, 'z');
    char out[33];
    uint32_t size = sizeof out;
    ASSERT_STATUS(MireDigestStringHex(text.c_str(), out, &size), MIRE_OK);
    std::string expected = Md5(std::string(text.c_str(), text.size() + 1));
    for (char& ch : expected)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(out, expected);
}

TEST(DigestStringHex, SizeRulesAndAbsentArguments) {
    char out[100];
    for (uint32_t given : {0u, 1u, 32u}) {
        memset(out, '#', sizeof out);
        uint32_t size = given;
        EXPECT_STATUS(MireDigestStringHex("abc", out, &size), MIRE_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(size, 33u);
        EXPECT_EQ(out[0], '#');
    }
    for (uint32_t given : {33u, 100u}) {
        uint32_t size = given;
        EXPECT_STATUS(MireDigestStringHex("abc", out, &size), MIRE_OK);
        EXPECT_EQ(size, 33u);
        EXPECT_EQ(strlen(out), 32u);
    }
    uint32_t size = 50;
    EXPECT_STATUS(MireDigestStringHex(nullptr, out, &size), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireDigestStringHex("abc", nullptr, &size), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireDigestStringHex("abc", out, nullptr), MIRE_E_BAD_PARAMETER);
    EXPECT_EQ(size, 50u);
}

}  // namespace
