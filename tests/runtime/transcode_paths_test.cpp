// Every code path of the string conversions against a plain conversion built from the
// code-point operations, on random well-formed and malformed texts, with every kind of output
// size: the statuses, the sizes and every byte of the output buffer must be the same. Then
// each path on texts that end just before an unreadable page.
#include <string.h>

#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "mire_runtime.h"
#include "test_support.h"
#include "transcode_paths.h"

namespace {

// The conversions as the code-point rules state them, one character at a time.
MireStatus PlainToUtf16(MireWChar* out, uint32_t* size, const char* in) {
    uint32_t written = 0;
    while (*in != 0) {
        uint32_t codePoint = 0, consumed = 0;
        MireStatus status = MireUtf8ToCodePoint(&codePoint, in, &consumed);
        if (status != MIRE_OK) return status;
        uint32_t count = written <= *size ? (*size - written) / 2 : 0;
        status =
            MireCodePointToUtf16(out == nullptr ? nullptr : out + written / 2, &count, codePoint);
        if (status != MIRE_OK) return status;
        written += count * 2;
        in += consumed;
    }
    written += 2;
    if (out != nullptr) {
        if (written > *size) return MIRE_E_BUFFER_TOO_SMALL;
        out[written / 2 - 1] = 0;
    }
    *size = written;
    return MIRE_OK;
}

MireStatus PlainToUtf8(char* out, uint32_t* size, const MireWChar* in) {
    uint32_t written = 0;
    while (*in != 0) {
        uint32_t codePoint = *in;
        uint32_t units = 1;
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            MireStatus status = MireUtf16ToCodePoint(&codePoint, in);
            if (status != MIRE_OK) return status;
            units = 2;
        }
        uint32_t count = written <= *size ? *size - written : 0;
        MireStatus status =
            MireCodePointToUtf8(out == nullptr ? nullptr : out + written, &count, codePoint);
        if (status != MIRE_OK) return status;
        written += count;
        in += units;
    }
    written += 1;
    if (out != nullptr) {
        if (written > *size) return MIRE_E_BUFFER_TOO_SMALL;
        out[written - 1] = 0;
    }
    *size = written;
    return MIRE_OK;
}

// Pieces of UTF-8 text: common characters, the lax forms the decoder accepts, and forms it
// refuses. Random texts are runs of them.
const char* const kNarrowPieces[] = {
    "a",
    "The quick brown fox ",
    "0123456789abcdef0123456789ABCDEF",
    "\xC3\xA9",
    "\xD0\xB6\xD0\xB8",
    "\xE2\x82\xAC",
    "\xE6\x97\xA5\xE6\x9C\xAC",
    "\xF0\x9F\x98\x80",
    "\xF4\x8F\xBF\xBF",
    "\xF0\x90\x8D\x88",
    // accepted: over-long forms (one of them a zero unit), surrogates, five and six bytes,
    // following bytes that are not continuation bytes
    "\xC0\x80",
    "\xC1\x81",
    "\xE0\x80\xAF",
    "\xF0\x80\x80\xAF",
    "\xED\xA0\x80",
    "\xF8\x80\x80\x80\xAF",
    "\xFC\x80\x80\x80\x80\xAF",
    "\xC2\x41",
    "\xE2\x41\x42",
    // refused: a value above 0x10FFFF, a lone continuation byte, invalid leads
    "\xF4\x90\x80\x80",
    "\xF7\xBF\xBF\xBF",
    "\x80",
    "\xBF",
    "\xFE",
    "\xFF",
    "\xF8\x88\x80\x80\x80",
};

std::string RandomNarrow(std::mt19937& random, size_t pieces, bool wellFormed) {
    const size_t good = 10;  // the first pieces are well formed
    const size_t count = sizeof kNarrowPieces / sizeof kNarrowPieces[0];
    std::string text;
    for (size_t i = 0; i < pieces; ++i) {
        // Mostly long well-formed runs, so the block code runs, with the odd lax piece.
        size_t which = random() % 8 != 0 || wellFormed ? random() % good : random() % count;
        text += kNarrowPieces[which];
    }
    // A form cut short by the terminator, now and then.
    if (!wellFormed && random() % 6 == 0) text += "\xE2\x82";
    return text;
}

std::u16string RandomWide(std::mt19937& random, size_t units, bool wellFormed) {
    static const char16_t kUnits[] = {u'a',  u' ',  u'z',   0xE9,   0x436,
                                      0x7FF, 0x800, 0x20AC, 0x65E5, 0xFFFF};
    std::u16string text;
    while (text.size() < units) {
        const uint32_t kind = random() % 16;
        if (kind < 6) {
            text.append(1 + random() % 40, static_cast<char16_t>('a' + random() % 26));
        } else if (kind < 13) {
            text += kUnits[random() % (sizeof kUnits / sizeof kUnits[0])];
        } else if (kind < 15 || wellFormed) {
            const uint32_t codePoint = 0x10000 + random() % 0x100000;
            text += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            text += static_cast<char16_t>(0xD800 + random() % 0x800);  // a lone surrogate
        }
    }
    return text;
}

// `units` units of UTF-16 text without surrogates: runs of ASCII among units of every UTF-8
// length.
std::u16string WideWithoutSurrogates(std::mt19937& random, size_t units) {
    static const char16_t kUnits[] = {0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x65E5, 0xD7FF, 0xE000};
    std::u16string text;
    while (text.size() < units) {
        if (random() % 4 == 0)
            text.append(1 + random() % 40, u'x');
        else
            text += kUnits[random() % (sizeof kUnits / sizeof kUnits[0])];
    }
    text.resize(units);
    return text;
}

// The output sizes to try for a text whose conversion needs `needed` bytes.
std::vector<uint32_t> Sizes(std::mt19937& random, uint32_t needed, uint32_t unit) {
    std::vector<uint32_t> sizes{0, 1, 2, 3, needed, needed + unit, needed + 64};
    for (uint32_t less = 1; less <= 8 && less <= needed; ++less)
        sizes.push_back(needed - less);
    for (int i = 0; i < 3; ++i)
        sizes.push_back(static_cast<uint32_t>(random() % (needed + 1)));
    return sizes;
}

// The two directions, for the checks below: the plain conversion, the path's, the output
// unit and the most output a text can need.
template <typename Text>
struct Direction;
template <>
struct Direction<std::string> {
    using Out = MireWChar;
    static constexpr uint32_t kUnit = 2;
    static constexpr Out kFill = 0x5A5A;
    static MireStatus Plain(Out* out, uint32_t* size, const char* in) {
        return PlainToUtf16(out, size, in);
    }
    static MireStatus On(int path, Out* out, uint32_t* size, const char* in) {
        return transcode::Utf8ToUtf16On(path, out, size, in);
    }
    static uint32_t Worst(const std::string& text) {
        return static_cast<uint32_t>(text.size() * 2 + 2);
    }
};
template <>
struct Direction<std::u16string> {
    using Out = char;
    static constexpr uint32_t kUnit = 1;
    static constexpr Out kFill = 0x5A;
    static MireStatus Plain(Out* out, uint32_t* size, const MireWChar* in) {
        return PlainToUtf8(out, size, in);
    }
    static MireStatus On(int path, Out* out, uint32_t* size, const MireWChar* in) {
        return transcode::Utf16ToUtf8On(path, out, size, in);
    }
    static uint32_t Worst(const std::u16string& text) {
        return static_cast<uint32_t>(text.size() * 3 + 1);
    }
};

class PathTest : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        if (!transcode::PathAvailable(GetParam()))
            GTEST_SKIP() << "this processor lacks the " << transcode::PathName(GetParam())
                         << " path";
    }

    // The path against the plain conversion: the size query, then each size.
    template <typename Text>
    void Check(const Text& text, std::mt19937& random) {
        using Way = Direction<Text>;
        const int path = GetParam();
        uint32_t plainSize = 7, size = 7;
        const MireStatus plain = Way::Plain(nullptr, &plainSize, text.c_str());
        ASSERT_STATUS(Way::On(path, nullptr, &size, text.c_str()), plain);
        ASSERT_EQ(size, plainSize);
        const uint32_t needed = plain == MIRE_OK ? plainSize : Way::Worst(text);
        for (uint32_t given : Sizes(random, needed, Way::kUnit)) {
            std::vector<typename Way::Out> expected(given / Way::kUnit + 40, Way::kFill);
            std::vector<typename Way::Out> actual(expected);
            uint32_t expectedSize = given, actualSize = given;
            const MireStatus want = Way::Plain(expected.data(), &expectedSize, text.c_str());
            ASSERT_STATUS(Way::On(path, actual.data(), &actualSize, text.c_str()), want) << given;
            ASSERT_EQ(actualSize, expectedSize) << given;
            ASSERT_TRUE(actual == expected) << "output differs with size " << given;
        }
    }
    void CheckNarrow(const std::string& text, std::mt19937& random) { Check(text, random); }
    void CheckWide(const std::u16string& text, std::mt19937& random) { Check(text, random); }
};

TEST_P(PathTest, RandomTextsMatchThePlainConversion) {
    std::mt19937 random(1234 + GetParam());
    for (int round = 0; round < 300; ++round) {
        const size_t length = round < 250 ? random() % 120 : 1000 + random() % 3000;
        const bool wellFormed = round % 3 != 0;
        CheckNarrow(RandomNarrow(random, length, wellFormed), random);
        CheckWide(RandomWide(random, length * 4, wellFormed), random);
        if (HasFatalFailure()) return;
    }
}

// Texts longer than the pieces the conversions read at a time, with a fault placed anywhere
// near the end of a piece.
TEST_P(PathTest, LongTextsWithOneFault) {
    std::mt19937 random(99);
    for (size_t at : {4000u, 4095u, 4096u, 4097u, 8190u, 8191u, 8192u, 8193u, 12000u}) {
        std::string narrow;
        while (narrow.size() < at)
            narrow += kNarrowPieces[random() % 10];
        narrow.resize(at);
        // Cut back to a character boundary.
        while (!narrow.empty() && (static_cast<uint8_t>(narrow.back()) & 0xC0) == 0x80)
            narrow.pop_back();
        if (!narrow.empty() && static_cast<uint8_t>(narrow.back()) >= 0xC0) narrow.pop_back();
        for (const char* fault : {"\x80", "\xF4\x90\x80\x80", "\xC2", "\xF8\x80\x80\x80\xAF"}) {
            CheckNarrow(narrow + fault + "tail text that follows", random);
        }
        std::u16string wide = RandomWide(random, at, true);
        wide.resize(at);
        if (!wide.empty() && wide.back() >= 0xD800 && wide.back() < 0xDC00) wide.pop_back();
        for (char16_t fault : {char16_t(0xD800), char16_t(0xDC00), char16_t(0xDBFF)}) {
            CheckWide(wide + fault + u"tail text that follows", random);
        }
        if (HasFatalFailure()) return;
    }
}

// UTF-16 texts without surrogates, which are counted without checks, across the sizes the
// conversions read at a time; then each with one surrogate (a pair, a lone high or low one)
// in the middle or near the end, where a count that took the text as surrogate-free would go wrong.
TEST_P(PathTest, LongTextsWithoutSurrogates) {
    std::mt19937 random(31);
    for (size_t length : {65u, 100u, 8191u, 8192u, 8193u, 8230u, 20000u}) {
        const std::u16string wide = WideWithoutSurrogates(random, length);
        CheckWide(wide, random);
        for (size_t at : {length / 2, length - 40, length - 17, length - 2, length - 1}) {
            for (const char16_t* surrogate : {u"\xD83D\xDE00", u"\xD800", u"\xDC00"}) {
                std::u16string faulty = wide;
                faulty.insert(at, surrogate);
                CheckWide(faulty, random);
            }
        }
        if (HasFatalFailure()) return;
    }
}

// Runs of one kind of character after every count of ASCII bytes, so that the forms fall at
// every place of the blocks the conversions take at a time (a four-byte form at a block's
// last byte, a run of three-byte forms that starts after a block's first bytes), and the
// text ends at every place too.
TEST_P(PathTest, RunsAtEveryPlaceOfABlock) {
    std::mt19937 random(57);
    const char* const runs[] = {"\xF0\x9F\x98\x80", "\xE6\x97\xA5", "\xD0\xB6",
                                "\xE6\x97\xA5\xF0\x90\x8D\x88", "\xE6\x97\xA5\xD0\xB6",
                                // A four-byte form, then a block's worth of others.
                                "\xF0\x9F\x98\x80\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"
                                "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5"
                                "\xE6\x97\xA5\xD0\xB6\xD0\xB6"};
    for (const char* piece : runs) {
        for (size_t ascii = 0; ascii < 36; ++ascii) {
            std::string text(ascii, 'a');
            while (text.size() < 160 + ascii)
                text += piece;
            CheckNarrow(text, random);
            CheckNarrow(text + "end", random);
        }
        if (HasFatalFailure()) return;
    }
}

// UTF-16 text dense with pairs, so that the blocks the conversions take hold several: a pair
// starts at every place of a block, one ends it, one crosses into the next. Then each with a
// lone high or low surrogate at every place of the first blocks.
TEST_P(PathTest, TextsDenseWithPairs) {
    std::mt19937 random(57);
    static const char16_t kUnits[] = {u'a', 0xE9, 0x7FF, 0x800, 0x65E5, 0xFFFF};
    for (size_t gap = 0; gap < 18; ++gap) {
        std::u16string wide;
        for (size_t i = 0; wide.size() < 200; ++i) {
            for (size_t k = 0; k < (gap + i) % 18; ++k)
                wide += kUnits[random() % (sizeof kUnits / sizeof kUnits[0])];
            const uint32_t codePoint = 0x10000 + random() % 0x100000;
            wide += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        }
        CheckWide(wide, random);
        for (size_t at = 0; at < 40; ++at) {
            for (char16_t lone : {char16_t(0xD83D), char16_t(0xDE00)}) {
                std::u16string faulty = wide;
                faulty.insert(at, 1, lone);
                CheckWide(faulty, random);
            }
        }
        if (HasFatalFailure()) return;
    }
}

// Readable pages (one, or enough for `bytes`), then an unreadable one: a text placed to end
// on the last readable byte or unit shows any read past its terminator as a crash.
class GuardedPages {
  public:
    explicit GuardedPages(size_t bytes = 1) {
#if defined(_WIN32)
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        readable_ = (bytes + page_ - 1) / page_ * page_;
        base_ = static_cast<char*>(
            VirtualAlloc(nullptr, readable_ + page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ != nullptr) VirtualProtect(base_ + readable_, page_, PAGE_NOACCESS, &old);
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        readable_ = (bytes + page_ - 1) / page_ * page_;
        void* block = mmap(nullptr, readable_ + page_, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = block == MAP_FAILED ? nullptr : static_cast<char*>(block);
        if (base_ != nullptr) mprotect(base_ + readable_, page_, PROT_NONE);
#endif
    }
    ~GuardedPages() {
#if defined(_WIN32)
        if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
#else
        if (base_ != nullptr) munmap(base_, readable_ + page_);
#endif
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    // The end of the readable pages.
    char* end() const {
        return base_ + readable_;
    }
    size_t page() const {
        return page_;
    }
    bool ok() const {
        return base_ != nullptr;
    }

  private:
    char* base_ = nullptr;
    size_t page_ = 0;
    size_t readable_ = 0;
};

TEST_P(PathTest, TerminatorJustBeforeAnUnreadablePage) {
    GuardedPages pages;
    ASSERT_TRUE(pages.ok());
    const int path = GetParam();
    std::mt19937 random(5);
    std::vector<MireWChar> wideOut(pages.page() + 8);
    std::string narrowOut(pages.page() * 3 + 8, '\0');
    for (size_t length : {0u, 1u, 7u, 15u, 16u, 17u, 31u, 33u, 63u, 64u, 65u, 200u, 1000u, 2000u}) {
        // UTF-8: the terminator is the page's last byte.
        const std::string text = RandomNarrow(random, length, length % 2 == 0).substr(0, length);
        char* narrow = pages.end() - text.size() - 1;
        memcpy(narrow, text.c_str(), text.size() + 1);
        uint32_t size = 0;
        const MireStatus sized = transcode::Utf8ToUtf16On(path, nullptr, &size, narrow);
        size = static_cast<uint32_t>(wideOut.size() * 2);
        EXPECT_STATUS(transcode::Utf8ToUtf16On(path, wideOut.data(), &size, narrow), sized)
            << length;

        // UTF-16, with surrogates and without: the terminator is the page's last unit.
        for (const std::u16string& wideText :
             {RandomWide(random, length, length % 2 == 0).substr(0, length),
              WideWithoutSurrogates(random, length)}) {
            auto* wide = reinterpret_cast<MireWChar*>(pages.end()) - wideText.size() - 1;
            memcpy(wide, wideText.c_str(), (wideText.size() + 1) * sizeof(MireWChar));
            size = 0;
            const MireStatus wideSized = transcode::Utf16ToUtf8On(path, nullptr, &size, wide);
            size = static_cast<uint32_t>(narrowOut.size());
            EXPECT_STATUS(transcode::Utf16ToUtf8On(path, narrowOut.data(), &size, wide), wideSized)
                << length;
        }
    }
}

// The path against the scalar one on a text in place (in guarded pages): the size query, then
// the output sizes of Sizes() (for a long text: the size needed, one less, and half of it),
// each into a buffer that is checked whole.
template <typename In, typename Out>
void CheckInPlace(int path, const In* text, std::mt19937& random,
                  MireStatus (*on)(int, Out*, uint32_t*, const In*), bool longText = false) {
    uint32_t scalarSize = 7, size = 7;
    const MireStatus sized = on(transcode::kScalarPath, nullptr, &scalarSize, text);
    ASSERT_STATUS(on(path, nullptr, &size, text), sized);
    ASSERT_EQ(size, scalarSize);
    size_t units = 0;
    while (text[units] != 0)
        ++units;
    const uint32_t needed =
        sized == MIRE_OK ? scalarSize : static_cast<uint32_t>(units * 3 + 2) * sizeof(Out);
    const std::vector<uint32_t> sizes = longText
                                            ? std::vector<uint32_t>{needed, needed - 1, needed / 2}
                                            : Sizes(random, needed, sizeof(Out));
    for (uint32_t given : sizes) {
        std::vector<Out> expected(given / sizeof(Out) + 40, static_cast<Out>(0x5A));
        std::vector<Out> actual(expected);
        uint32_t expectedSize = given, actualSize = given;
        const MireStatus want = on(transcode::kScalarPath, expected.data(), &expectedSize, text);
        ASSERT_STATUS(on(path, actual.data(), &actualSize, text), want) << given;
        ASSERT_EQ(actualSize, expectedSize) << given;
        ASSERT_TRUE(actual == expected) << "output differs with size " << given;
    }
}

// Texts of every length up to past 64 units, of each kind of character, so that a text fills
// the blocks of the short conversions exactly, one unit short and one unit over.
TEST_P(PathTest, ShortTextsOfEveryLength) {
    std::mt19937 random(79);
    const std::u16string kinds[] = {
        u"a", {0xE9, u'a'}, {0xE9}, {0x65E5, u'a'}, {0xD83D, 0xDE00, u'a'}};
    for (const std::u16string& kind : kinds) {
        for (size_t length = 0; length <= 70; ++length) {
            std::u16string wide;
            while (wide.size() < length)
                wide += kind;
            wide.resize(length);
            if (!wide.empty() && wide.back() >= 0xD800 && wide.back() < 0xDC00) wide.back() = u'z';
            CheckWide(wide, random);
            std::string narrow(length, 'a');
            if (kind.size() > 1) narrow.replace(length / 2, 0, "\xC3\xA9");
            CheckNarrow(narrow, random);
            if (HasFatalFailure()) return;
        }
    }
}

// Short texts that cross from one page into the next, starting at every place of the last
// units of the first page: no read may leave the pages, the results are the scalar path's.
TEST_P(PathTest, ShortTextsAcrossAPage) {
    std::mt19937 random(77);
    GuardedPages pages(2 * 4096);
    ASSERT_TRUE(pages.ok());
    char* const second = pages.end() - pages.page();
    for (size_t before = 1; before <= 40; ++before) {
        for (size_t length :
             {before, before + 1, before + 7, before + 31, size_t{64}, size_t{70}}) {
            const std::u16string wide = (before % 2 ? RandomWide(random, length, true)
                                                    : WideWithoutSurrogates(random, length))
                                            .substr(0, length);
            auto* at = reinterpret_cast<MireWChar*>(second) - before;
            memcpy(at, wide.c_str(), (wide.size() + 1) * sizeof(MireWChar));
            CheckInPlace<MireWChar, char>(GetParam(), at, random, transcode::Utf16ToUtf8On);
            const std::string narrow = RandomNarrow(random, length, true).substr(0, length);
            char* from = second - before;
            memcpy(from, narrow.c_str(), narrow.size() + 1);
            CheckInPlace<char, MireWChar>(GetParam(), from, random, transcode::Utf8ToUtf16On);
            if (HasFatalFailure()) return;
        }
    }
}

// ASCII runs long enough for the conversions to stream their output, at two alignments,
// ending before an unreadable page: all ASCII, with another character past the point where
// streaming starts, or with a fault near the end.
TEST_P(PathTest, LongAsciiRuns) {
    std::mt19937 random(78);
    constexpr size_t kUnits = (size_t{9} << 20) + 3000;
    GuardedPages pages((kUnits + 8) * sizeof(MireWChar));
    ASSERT_TRUE(pages.ok());
    for (size_t shift : {0u, 1u}) {
        const size_t length = kUnits - shift;
        for (size_t place : {size_t{0}, (size_t{8} << 20) + 1 + shift, kUnits - 70}) {
            const bool fault = place == kUnits - 70;
            auto* wide = reinterpret_cast<MireWChar*>(pages.end()) - length - 1;
            for (size_t i = 0; i < length; ++i)
                wide[i] = static_cast<MireWChar>('a' + i % 26);
            wide[length] = 0;
            if (place != 0) wide[place] = fault ? 0xD800 : 0xE9;
            CheckInPlace<MireWChar, char>(GetParam(), wide, random, transcode::Utf16ToUtf8On, true);
            char* narrow = pages.end() - length - 1;
            for (size_t i = 0; i < length; ++i)
                narrow[i] = static_cast<char>('a' + i % 26);
            narrow[length] = 0;
            if (place != 0) memcpy(narrow + place, fault ? "\x80" : "\xC3\xA9", fault ? 1 : 2);
            CheckInPlace<char, MireWChar>(GetParam(), narrow, random, transcode::Utf8ToUtf16On,
                                          true);
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, PathTest,
                         ::testing::Range(0, static_cast<int>(transcode::kPathCount)),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(transcode::PathName(param.param));
                         });

// The public operations use the fastest path this processor has. The paths that this
// processor runs (and so the tests above that ran rather than skipped) are listed.
TEST(TranscodePaths, PublicOperationsUseTheBestPath) {
    std::string available;
    for (int path = 0; path < transcode::kPathCount; ++path) {
        if (transcode::PathAvailable(path))
            available += std::string(" ") + transcode::PathName(path);
    }
    printf("transcoding paths this processor runs:%s\n", available.c_str());
    RecordProperty("paths", available);
    const int best = transcode::BestPath();
    EXPECT_TRUE(transcode::PathAvailable(best));
    for (int path = best + 1; path < transcode::kPathCount; ++path)
        EXPECT_FALSE(transcode::PathAvailable(path));
    EXPECT_TRUE(transcode::PathAvailable(transcode::kScalarPath));
    EXPECT_STATUS(transcode::Utf8ToUtf16On(transcode::kPathCount, nullptr, nullptr, ""),
                  MIRE_E_NOT_SUPPORTED);
}

}  // namespace
