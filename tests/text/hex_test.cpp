#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "mire_text.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes a returned heap block: its first `size` bytes, then releases it.
template <typename T>
std::string Take(T* block, size_t size) {
    std::string content(reinterpret_cast<const char*>(block), size);
    MireFree(block);
    return content;
}

std::string AsString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A copy of the text in a heap block of exactly its length + 1 bytes, so that a read past
// the terminator is caught by the address sanitizer.
std::unique_ptr<char[]> Exactly(const std::string& text) {
    std::unique_ptr<char[]> block(new char[text.size() + 1]);
    memcpy(block.get(), text.c_str(), text.size() + 1);
    return block;
}

TEST(HexRender, DigitPairsAndLists) {
    const struct {
        Bytes bytes;
        const char* pairs;
        const char* list;
    } cases[] = {
        {{0, 15, 255}, "000FFF", "0x00,0x0F,0xFF"},
        {{10}, "0A", "0x0A"},
        {{0, 255}, "00FF", "0x00,0xFF"},
        {{1, 171, 0x7F, 0x80}, "01AB7F80", "0x01,0xAB,0x7F,0x80"},
    };
    for (const auto& c : cases) {
        uint32_t count = static_cast<uint32_t>(c.bytes.size());
        char* pairs = MireBytesToHex(c.bytes.data(), &count);
        ASSERT_NE(pairs, nullptr);
        EXPECT_EQ(count, strlen(c.pairs) + 1);
        EXPECT_EQ(Take(pairs, count), std::string(c.pairs, count));

        count = static_cast<uint32_t>(c.bytes.size());
        char* list = MireBytesToHexList(c.bytes.data(), &count);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(count, strlen(c.list) + 1);
        EXPECT_EQ(Take(list, count), std::string(c.list, count));
    }
}

TEST(HexRender, RefusedBlocksLeaveTheCount) {
    const uint8_t byte = 1;
    // The sizes of the last two would pass 32 bits (2n + 1 and 5n + 1); the bytes are not
    // read, so one byte stands for the block.
    const struct {
        const uint8_t* bytes;
        bool withCount;
        uint32_t count;
        bool list;
    } refused[] = {
        {nullptr, true, 1, false},         {&byte, false, 1, false},
        {&byte, true, 0, false},           {nullptr, true, 1, true},
        {&byte, false, 1, true},           {&byte, true, 0, true},
        {&byte, true, 0x80000000u, false}, {&byte, true, 0x33333333u, true},
    };
    for (const auto& r : refused) {
        uint32_t count = r.count;
        uint32_t* at = r.withCount ? &count : nullptr;
        EXPECT_EQ(r.list ? MireBytesToHexList(r.bytes, at) : MireBytesToHex(r.bytes, at), nullptr)
            << r.count;
        EXPECT_EQ(count, r.count);
    }
}

struct DecodeCase {
    const char* text;
    uint32_t count;  // in
    bool decoded;
    Bytes bytes;
    uint32_t countOut;  // on failure
};

// Decodes each text from a block of exactly its size and checks the bytes, or the count on
// failure, and that the text is left as it was.
template <size_t N>
void ExpectDecoded(uint8_t* (*decode)(const char*, uint32_t*), const DecodeCase (&cases)[N]) {
    for (const auto& c : cases) {
        auto text = Exactly(c.text);
        uint32_t count = c.count;
        uint8_t* block = decode(text.get(), &count);
        if (!c.decoded) {
            EXPECT_EQ(block, nullptr) << c.text;
            EXPECT_EQ(count, c.countOut) << c.text;
            continue;
        }
        ASSERT_NE(block, nullptr) << c.text;
        EXPECT_EQ(Take(block, count), AsString(c.bytes)) << c.text;
        EXPECT_STREQ(text.get(), c.text) << "the text is not changed";
    }
}

TEST(HexDecode, DigitPairs) {
    const DecodeCase cases[] = {
        {"01ab", 5, true, {1, 171}, 0},
        {"ABC", 4, true, {171, 12}, 0},  // a lone last digit by itself
        {"1G", 3, true, {1}, 0},         // a pair whose second character is no digit
        {"zz", 3, true, {}, 0},          // no number: an empty block
        {"01G1", 5, true, {1}, 0},       // a pair that starts with no digit ends the decoding
        {"", 1, true, {}, 0},
        {"01ab", 3, true, {1}, 0},  // only count - 1 characters are read
        {"01ab", 0, true, {}, 0},
        {" 5+6", 5, true, {5, 6}, 0},  // white space and a sign, as a base-16 scan reads them
        {"0x", 3, true, {0}, 0},
        {"FF-1", 5, false, {}, 0},  // -1 reads as 2^32 - 1
        {"-0", 3, true, {0}, 0},
    };
    ExpectDecoded(MireHexToBytes, cases);
    // A count beyond the text: reading stops after the pair that holds the terminator.
    auto text = Exactly("ABC");
    uint32_t count = 1000;
    uint8_t* block = MireHexToBytes(text.get(), &count);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Take(block, count), AsString({171, 12}));

    count = 5;
    EXPECT_EQ(MireHexToBytes(nullptr, &count), nullptr);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(MireHexToBytes("01", nullptr), nullptr);
}

TEST(HexDecode, Lists) {
    const DecodeCase cases[] = {
        {"0x00,0xFF", 10, true, {0, 255}, 0},
        {"0x00,0xFF", 9, false, {}, 9},   // no multiple of 5
        {"0x100,0x1", 10, false, {}, 0},  // above 255
        {"0x01,zz", 8, false, {}, 8},     // the length rule first
        {"0x01,zzzz", 10, true, {1}, 0},  // an item without a number ends the list
        {"", 0, true, {}, 0},
        {"zzzz", 5, true, {}, 0},
        {"0x01,,0xAB", 10, true, {1, 10}, 0},  // empty items skipped; 9 characters read
        {" 1,0XaB", 5, false, {}, 0},          // two items, room for one
        {"1,2,3,4,5", 10, false, {}, 0},       // five short items, room for two
        {"0xFFFFFFFF01,1", 15, false, {}, 0},  // checked while it accumulates
        {"7,-1,", 5, false, {}, 0},
        {"0x7,0x8,0x9", 15, true, {7, 8, 9}, 0},
    };
    ExpectDecoded(MireHexListToBytes, cases);
    uint32_t count = 5;
    EXPECT_EQ(MireHexListToBytes(nullptr, &count), nullptr);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(MireHexListToBytes("0x01", nullptr), nullptr);
}

TEST(HexDecode, RoundTrips) {
    Bytes all(256);
    for (size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<uint8_t>(i * 37 + 11);
    uint32_t count = 256;
    char* pairs = MireBytesToHex(all.data(), &count);
    ASSERT_NE(pairs, nullptr);
    uint8_t* back = MireHexToBytes(pairs, &count);
    MireFree(pairs);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Take(back, count), AsString(all));

    count = 256;
    char* list = MireBytesToHexList(all.data(), &count);
    ASSERT_NE(list, nullptr);
    back = MireHexListToBytes(list, &count);
    MireFree(list);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Take(back, count), AsString(all));
}

std::string Dump(const Bytes& bytes, uint32_t base) {
    uint32_t count = static_cast<uint32_t>(bytes.size());
    char* text = MireHexDumpToText(bytes.data(), &count, base);
    if (text == nullptr) return "(none)";
    EXPECT_EQ(count, strlen(text) + 1);
    return Take(text, count - 1);
}

Bytes Range(int first, int n) {
    Bytes bytes;
    for (int i = 0; i < n; ++i)
        bytes.push_back(static_cast<uint8_t>(first + i));
    return bytes;
}

TEST(HexDump, LineLayout) {
    const std::string first =
        "0x00001000: 41 42 43 44:45 46 47 48:49 4A 4B 4C:4D 4E 4F 50   ABCDEFGHIJKLMNOP \r\n";
    const std::string second = "0x00001010: 51 52 53 54" + std::string(62 - 23, ' ') + "QRST" +
                               std::string(79 - 66, ' ') + "\r\n";
    ASSERT_EQ(first.size(), 81u);
    ASSERT_EQ(second.size(), 81u);
    EXPECT_EQ(Dump(Range(65, 20), 4096), first + second);

    // Exactly 16 bytes make one line; a 17th starts a second one.
    EXPECT_EQ(Dump(Range(65, 16), 4096), first);
    const std::string seventeen = Dump(Range(65, 17), 4096);
    ASSERT_EQ(seventeen.size(), 162u);
    EXPECT_EQ(seventeen.substr(81, 15), "0x00001010: 51 ");
    EXPECT_EQ(seventeen.substr(96, 62 - 15), std::string(62 - 15, ' '));

    // Group colons only before bytes that exist; the character column keeps 32 to 122.
    const std::string five = Dump({0, 31, 32, 122, 123}, 0);
    EXPECT_EQ(five.substr(0, 27), "0x00000000: 00 1F 20 7A:7B ");
    EXPECT_EQ(five.substr(62, 6), ".. z. ");
    EXPECT_EQ(Dump({127, 255, 1, 2}, 0).substr(12, 12), "7F FF 01 02 ");
    EXPECT_EQ(Dump({127, 255, 1, 2}, 0).substr(62, 4), "....");

    // The address column wraps modulo 2^32.
    const std::string wrapped = Dump(Range(0, 32), 0xFFFFFFFAu);
    EXPECT_EQ(wrapped.substr(0, 12), "0xFFFFFFFA: ");
    EXPECT_EQ(wrapped.substr(81, 12), "0x0000000A: ");

    uint32_t count = 3;
    char* text = MireHexDumpToText(Range(1, 3).data(), &count, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(count, 82u);
    EXPECT_EQ(strlen(text), 81u);
    MireFree(text);

    EXPECT_EQ(Dump({}, 0), "");
    count = 5;
    text = MireHexDumpToText(nullptr, &count, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Take(text, 1), std::string(1, '\0'));
    EXPECT_EQ(MireHexDumpToText(Range(1, 3).data(), nullptr, 0), nullptr);
}

TEST(HexDump, IntoBuilders) {
    MireTextBuilder text;
    ASSERT_NE(MireTextBuilderInit(&text, 8), nullptr);
    MireTextBuilderAppend(&text, "head:", 0);
    ASSERT_STATUS(MireHexDump(&text, Range(65, 40).data(), 40, 16), MIRE_OK);
    EXPECT_EQ(std::string(text.buffer, text.length), "head:" + Dump(Range(65, 40), 16));
    EXPECT_STATUS(MireHexDump(&text, nullptr, 5, 0), MIRE_OK);
    EXPECT_STATUS(MireHexDump(&text, Range(1, 1).data(), 0, 0), MIRE_OK);
    EXPECT_EQ(text.length, 5u + 3 * 81);
    MireTextBuilderFree(&text);
    // No builder, or one without a buffer, cannot take a line.
    EXPECT_STATUS(MireHexDump(nullptr, Range(1, 1).data(), 1, 0), MIRE_E_SYSTEM);
    EXPECT_STATUS(MireHexDump(&text, Range(1, 1).data(), 1, 0), MIRE_E_SYSTEM);
    // A dump that would pass a 32-bit size is refused before a byte is read.
    ASSERT_NE(MireTextBuilderInit(&text, 8), nullptr);
    EXPECT_STATUS(MireHexDump(&text, Range(1, 1).data(), UINT32_MAX, 0), MIRE_E_SYSTEM);
    EXPECT_EQ(text.length, 0u);
    MireTextBuilderFree(&text);
    uint32_t count = UINT32_MAX;
    EXPECT_EQ(MireHexDumpToText(Range(1, 1).data(), &count, 0), nullptr);
    EXPECT_EQ(count, UINT32_MAX);

    MireWideBuilder wide;
    ASSERT_NE(MireWideBuilderInit(&wide, 4), nullptr);
    MireWideBuilderAppend(&wide, u"\u00e9", 0);
    ASSERT_STATUS(MireHexDumpToWide(&wide, Range(60, 20).data(), 20, 7), MIRE_OK);
    const std::string narrow = Dump(Range(60, 20), 7);
    EXPECT_EQ(std::u16string(wide.buffer, wide.length),
              u"\u00e9" + std::u16string(narrow.begin(), narrow.end()));
    EXPECT_STATUS(MireHexDumpToWide(&wide, nullptr, 0, 0), MIRE_OK);
    EXPECT_EQ(wide.length, 1u + 2 * 81);
    MireWideBuilderFree(&wide);
    EXPECT_STATUS(MireHexDumpToWide(&wide, Range(1, 1).data(), 1, 0), MIRE_E_SYSTEM);
    EXPECT_STATUS(MireHexDumpToWide(nullptr, Range(1, 1).data(), 1, 0), MIRE_E_SYSTEM);
}

TEST(HexForms, AllocationFailures) {
    const Bytes bytes = Range(0, 200);  // a dump of 13 lines outgrows the first 2048 bytes
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const std::string dump = Dump(bytes, 0);
    // Each renderer and decoder makes one allocation: on failure NULL with the count kept.
    uint32_t size = n;
    const std::string pairs = Take(MireBytesToHex(bytes.data(), &size), 2 * n);
    size = n;
    const std::string list = Take(MireBytesToHexList(bytes.data(), &size), 5 * n - 1);
    const struct {
        char* (*render)(const uint8_t*, uint32_t*);
        uint8_t* (*decode)(const char*, uint32_t*);
        const std::string& text;
    } forms[] = {{MireBytesToHex, MireHexToBytes, pairs},
                 {MireBytesToHexList, MireHexListToBytes, list}};
    for (const auto& form : forms) {
        testsupport::ForEachAllocationFailure([&](uint32_t) {
            size = n;
            char* text = form.render(bytes.data(), &size);
            if (text == nullptr) {
                EXPECT_EQ(size, n);
            } else {
                EXPECT_EQ(Take(text, size - 1), form.text);
            }
            size = static_cast<uint32_t>(form.text.size() + 1);
            uint8_t* block = form.decode(form.text.c_str(), &size);
            if (block == nullptr) {
                EXPECT_EQ(size, form.text.size() + 1);
            } else {
                EXPECT_EQ(Take(block, size), AsString(bytes));
            }
        });
    }
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        uint32_t count = n;
        char* text = MireHexDumpToText(bytes.data(), &count, 0);
        if (text == nullptr) {
            EXPECT_EQ(count, n);
            return;
        }
        EXPECT_EQ(Take(text, count - 1), dump);
    });
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        MireWideBuilder wide;
        if (MireWideBuilderInit(&wide, 16) == nullptr) return;
        const MireStatus status = MireHexDumpToWide(&wide, bytes.data(), n, 0);
        if (status == MIRE_OK) {
            EXPECT_EQ(std::u16string(wide.buffer, wide.length),
                      std::u16string(dump.begin(), dump.end()));
        } else {
            EXPECT_TRUE(status == MIRE_E_SYSTEM || status == MIRE_E_NO_MEMORY) << status;
            EXPECT_EQ(wide.length, 0u);
        }
        MireWideBuilderFree(&wide);
    });
}

}  // namespace
