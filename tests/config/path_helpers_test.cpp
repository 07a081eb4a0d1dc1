// Path composition and file helpers over real directories and files: localised files, string
// lists, file watches, elapsed times and the printed local time.
#include <string.h>
#include <time.h>

#include <string>

#include "install_fixture.h"
#include "mire_config.h"
#include "test_support.h"

namespace {

using installtest::kSep;

// A separator goes in only once the path has text, so {"a", "b"} becomes a, separator, b with none
// in front.
std::string Join(std::initializer_list<std::string> parts) {
    std::string path;
    for (const auto& part : parts) {
        if (!path.empty()) path += kSep;
        path += part;
    }
    return path;
}

// Creates the directories of a path below an existing base, and the file at its end.
void CreateFile(const std::string& base, std::initializer_list<std::string> parts) {
    // The parts are walked cumulatively, so each directory exists before the one nested in it.
    std::string path = base;
    size_t left = parts.size();
    for (const auto& part : parts) {
        path += kSep + part;
        // The countdown reaches 0 at the last part, which is the file name and must not become a
        // directory. The result of MakeDirectory is not checked here, because repeated calls on
        // one base name the same directories again, as "prod" in the tests below.
        if (--left != 0) {
            installtest::MakeDirectory(path);
        }
    }
    // WriteTempFile takes a name relative to the temporary directory, so that prefix is cut off
    // again. The base must therefore lie below TempDirectory().
    testsupport::WriteTempFile(path.substr(testsupport::TempDirectory().size()), "x");
}

// Takes ownership of the path: the text is copied before the block is freed. A null result becomes
// "(nothing)", so that found and missing files can be compared in the same way.
std::string Found(char* path) {
    std::string text = path != nullptr ? path : "(nothing)";
    MireFree(path);
    return text;
}

class LocalizedFiles : public testing::Test {
  protected:
    void SetUp() override {
        // The counter lives across tests, so each gets a directory of its own (loc1, loc2) and the
        // files of one test are no candidates in another.
        static int round = 0;
        base_ = testsupport::TempDirectory() + "loc" + std::to_string(++round);
        ASSERT_TRUE(installtest::MakeDirectory(base_));
    }
    std::string base_;
};

// The files are created from the last candidate to the first, and earlier ones stay in place. Each
// lookup thus shows that the new file wins over those already there: for pt_BR the order is pt/BR,
// then pt, then no language directory.
TEST_F(LocalizedFiles, CandidatesInOrder) {
    CreateFile(base_, {"prod", "sub", "f.txt"});
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "pt_BR", "sub", "f.txt")),
              Join({base_, "prod", "sub", "f.txt"}));
    CreateFile(base_, {"prod", "pt", "sub", "f.txt"});
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "pt_BR", "sub", "f.txt")),
              Join({base_, "prod", "pt", "sub", "f.txt"}));
    CreateFile(base_, {"prod", "pt", "BR", "sub", "f.txt"});
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "pt_BR", "sub", "f.txt")),
              Join({base_, "prod", "pt", "BR", "sub", "f.txt"}));
    // Without "_" the language directory is tried once, then the plain path.
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "pt", "sub", "f.txt")),
              Join({base_, "prod", "pt", "sub", "f.txt"}));
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "de", "sub", "f.txt")),
              Join({base_, "prod", "sub", "f.txt"}));
    // No directory holds g.txt, so even the plain path gives nothing.
    EXPECT_EQ(Found(MireFindLocalizedFile(base_.c_str(), "prod", "de", "sub", "g.txt")),
              "(nothing)");
}

TEST_F(LocalizedFiles, RefusedArgumentsAndTheSystemTag) {
    CreateFile(base_, {"prod", "sub", "f.txt"});
    const char* b = base_.c_str();
    // Eight characters are the longest tag accepted: it has no directory and falls through to the
    // plain file. Nine characters refuse the whole call, although the same plain file is there.
    EXPECT_EQ(Found(MireFindLocalizedFile(b, "prod", "12345678", "sub", "f.txt")),
              Join({base_, "prod", "sub", "f.txt"}));
    EXPECT_EQ(Found(MireFindLocalizedFile(b, "prod", "123456789", "sub", "f.txt")), "(nothing)");
    EXPECT_EQ(Found(MireFindLocalizedFile(b, nullptr, "de", "sub", "f.txt")), "(nothing)");
    EXPECT_EQ(Found(MireFindLocalizedFile(b, "prod", "de", nullptr, "f.txt")), "(nothing)");
    EXPECT_EQ(Found(MireFindLocalizedFile(b, "prod", "de", "sub", nullptr)), "(nothing)");

    // No tag: the system language's, with its "_" a nested directory.
    std::string tag = Found(MireGetSystemLanguageTag());
    // For a tag without "_" the position is npos, and substr(0, npos) is the whole tag.
    const size_t underscore = tag.find('_');
    std::initializer_list<std::string> nested = {"prod", tag.substr(0, underscore), "sub", "f.txt"};
    CreateFile(base_, nested);
    if (underscore != std::string::npos) {
        CreateFile(base_,
                   {"prod", tag.substr(0, underscore), tag.substr(underscore + 1), "sub", "f.txt"});
        // Swapping "_" for the separator turns a tag such as en_US into the two nested
        // directories, which Join then takes as a single part.
        tag[underscore] = kSep;
    }
    EXPECT_EQ(Found(MireFindLocalizedFile(b, "prod", nullptr, "sub", "f.txt")),
              Join({base_, "prod", tag, "sub", "f.txt"}));

    // The plain file exists too, so a failed allocation has to show as null and not as a find.
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        char* found = MireFindLocalizedFile(b, "prod", nullptr, "sub", "f.txt");
        EXPECT_EQ(found == nullptr, mire::heap_testing::FailureFired());
        MireFree(found);
    });
}

// A candidate longer than 255 bytes is skipped, never used cut short.
TEST_F(LocalizedFiles, CandidateThatDoesNotFit) {
    const std::string plainTail = std::string(1, kSep) + "p" + kSep + "s" + kSep + "f";
    // Sizes the long directory so that the plain path is exactly 255 bytes. With a base_ of 20
    // bytes and the 6 of the tail, room is 228, the new base 249 and the plain path 255; the "de"
    // path needs 3 more, 258. base_ must be shorter than 248 bytes, or the unsigned subtraction
    // leaves no room or wraps.
    const size_t room = 255 - base_.size() - plainTail.size() - 1;
    const std::string longDir = std::string(room, 'L');
    const std::string base = base_ + kSep + longDir;
    ASSERT_TRUE(installtest::MakeDirectory(base));
    CreateFile(base, {"p", "s", "f"});
    // The preferred file does exist, so its length alone is the reason for passing over it.
    CreateFile(base, {"p", "de", "s", "f"});
    EXPECT_EQ(Found(MireFindLocalizedFile(base.c_str(), "p", "de", "s", "f")),
              Join({base, "p", "s", "f"}));
}

// Joining puts the separator between strings, converting puts it after each item: "a", "b", "c"
// join to "a,b,c", while "a;b" converts to "a,b,". Converting also trims blanks around items and
// drops empty ones. An empty list joins to null, but converts to an empty string.
TEST(StringLists, JoinAndConvert) {
    using namespace std::string_literals;
    const struct {
        // Held as std::string with the s suffix, because the texts contain zero bytes at which a
        // plain C string would end.
        std::string text;
        char in;
        char out;
        std::string expected;  // "(nothing)" for no result
        // Separators written, not items: three joined strings give 2, two converted items also
        // give 2.
        uint32_t count;
        // Counts the terminating zero: "a,b,c" is 6. A convert to zero separators gives "a", 0,
        // "b", 0 and the terminator, 5 in all.
        uint32_t length;
    } cases[] = {
        {"a\0b\0c\0\0"s, 0, ',', "a,b,c\0"s, 2, 6}, {"abc\0\0"s, 0, ';', "abc\0"s, 0, 4},
        {"\0\0"s, 0, ',', "(nothing)", 0, 0},       {" a ;; b "s, ';', 0, "a\0b\0\0"s, 2, 5},
        {"a;b"s, ';', ',', "a,b,\0"s, 2, 5},        {"\t x \r\n,, ,y,"s, ',', '|', "x|y|\0"s, 2, 5},
        {" ; ;"s, ';', ',', "\0"s, 0, 1},           {""s, ';', ',', "\0"s, 0, 1},
    };
    for (const auto& c : cases) {
        uint32_t count = 99;
        uint32_t length = 99;
        // An input separator of 0 marks the rows for the join; the others are split at it.
        char* result = c.in == 0
                           ? MireJoinStringList(c.text.c_str(), c.out, &count, &length)
                           : MireConvertStringList(c.text.c_str(), c.in, c.out, &count, &length);
        // A convert with no input separator joins too.
        if (c.in == 0) {
            uint32_t count2 = 0;
            uint32_t length2 = 0;
            char* again = MireConvertStringList(c.text.c_str(), 0, c.out, &count2, &length2);
            EXPECT_EQ(count2, count);
            EXPECT_EQ(length2, length);
            MireFree(again);
        }
        // Built with an explicit length so that separators of zero and the terminator are compared
        // too; without it the text would stop at the first zero.
        const std::string got =
            result != nullptr ? std::string(result, c.length) : std::string("(nothing)");
        EXPECT_EQ(got, c.expected) << c.text;
        EXPECT_EQ(count, c.count) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        MireFree(result);
    }
    // A null list must still reset the count, here from 5 to 0, and the length pointer may be
    // absent.
    uint32_t count = 5;
    EXPECT_EQ(MireJoinStringList(nullptr, ',', &count, nullptr), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(MireConvertStringList(nullptr, ';', ',', nullptr, nullptr), nullptr);
    testsupport::ForEachAllocationFailure([](uint32_t) {
        // The literal's own terminator supplies the second zero that ends the list.
        char* joined = MireJoinStringList("a\0b\0", ',', nullptr, nullptr);
        char* split = MireConvertStringList("a;b", ';', 0, nullptr, nullptr);
        // Both calls run in every round, so a failure may hit either one; the other result is
        // still freed.
        EXPECT_EQ(joined == nullptr || split == nullptr, mire::heap_testing::FailureFired());
        MireFree(joined);
        MireFree(split);
    });
}

TEST(FileWatch, EachModificationReportedOnce) {
    const std::string path = testsupport::WriteTempFile("watched.txt", "one");
    // The time is set by hand because two writes in quick succession could carry the same time in
    // seconds and hide the change.
    ASSERT_TRUE(installtest::SetModifiedTime(path, 1000000000));
    MireFileWatch* watch = MireWatchFile(path.c_str());
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(watch->modified, 1000000000);
    EXPECT_EQ(MireFileChanged(watch), 0);
    testsupport::WriteTempFile("watched.txt", "two");
    ASSERT_TRUE(installtest::SetModifiedTime(path, 1000000100));
    EXPECT_EQ(MireFileChanged(watch), 1);
    // Reporting a change also takes over the new time, so the next call has nothing to report.
    EXPECT_EQ(MireFileChanged(watch), 0);
    // An earlier time is a change too.
    ASSERT_TRUE(installtest::SetModifiedTime(path, 999999999));
    EXPECT_EQ(MireFileChanged(watch), 1);
    EXPECT_EQ(watch->modified, 999999999);
    MireUnwatchFile(watch);

    EXPECT_EQ(MireWatchFile(nullptr), nullptr);
    // A watch needs a time to start from, so a file that does not exist yields none.
    EXPECT_EQ(MireWatchFile((path + ".missing").c_str()), nullptr);
    EXPECT_EQ(MireFileChanged(nullptr), 0);
    MireUnwatchFile(nullptr);
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        MireFileWatch* w = MireWatchFile(path.c_str());
        EXPECT_EQ(w == nullptr, mire::heap_testing::FailureFired());
        MireUnwatchFile(w);
    });
}

TEST(FileWatch, VanishedFileIsNoChange) {
    const std::string path = testsupport::WriteTempFile("vanishing.txt", "x");
    MireFileWatch* watch = MireWatchFile(path.c_str());
    ASSERT_NE(watch, nullptr);
    // The file must be removable while the watch is alive, and the watch remains valid to query
    // and release afterwards.
    ASSERT_EQ(remove(path.c_str()), 0);
    EXPECT_EQ(MireFileChanged(watch), 0);
    MireUnwatchFile(watch);
}

// Only -1 means a time that is not set; -2 and 0 are ordinary times.
TEST(ElapsedTime, Checks) {
    EXPECT_EQ(MireIsTimeSet(-1), 0);
    EXPECT_EQ(MireIsTimeSet(0), 1);
    EXPECT_EQ(MireIsTimeSet(-2), 1);
    const struct {
        // A limit of -1 stands for no limit.
        int64_t start, end, limit;
        MireBool16 result;
        int64_t elapsed;
        // With a limit, both flags ask whether the elapsed time is greater: 5 against 5 gives 0
        // and 0, 5 against 4 gives 1 and 1. Without a limit, passed is set by any time above 0 and
        // exceeded stays 0. An end before the start counts as 0 elapsed, so neither is set.
        MireBool16 passed, exceeded;
    } cases[] = {
        {10, 15, -1, 1, 5, 1, 0},
        {10, 15, 5, 1, 5, 0, 0},
        {10, 15, 4, 1, 5, 1, 1},
        {15, 10, -1, 1, 0, 0, 0},
        {15, 10, 0, 1, 0, 0, 0},
        {10, 10, -1, 1, 0, 0, 0},
        {-1, 10, 4, 0, 77, 7, 7},
        {10, -1, 4, 0, 77, 7, 7},
        // The difference beyond the 64-bit range saturates.
        {INT64_MIN, INT64_MAX, INT64_MAX - 1, 1, INT64_MAX, 1, 1},
        {-5, INT64_MAX, -1, 1, INT64_MAX, 1, 0},
    };
    for (const auto& c : cases) {
        // These starting values appear in no successful row. When start or end is -1 the call
        // returns 0 and must leave all three as they are, which is why those rows expect 77, 7 and
        // 7.
        int64_t elapsed = 77;
        MireBool16 passed = 7;
        MireBool16 exceeded = 7;
        EXPECT_EQ(MireCheckElapsed(c.start, c.end, c.limit, &elapsed, &passed, &exceeded), c.result)
            << c.start << " " << c.end;
        EXPECT_EQ(elapsed, c.elapsed) << c.start << " " << c.end;
        EXPECT_EQ(passed, c.passed) << c.start << " " << c.end << " " << c.limit;
        EXPECT_EQ(exceeded, c.exceeded) << c.start << " " << c.end << " " << c.limit;
    }
    // Each output may be absent without changing the result.
    EXPECT_EQ(MireCheckElapsed(1, 2, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(MireElapsedTime(INT64_MIN, INT64_MAX), INT64_MAX);
    EXPECT_EQ(MireElapsedTime(-3, 4), 7);
}

// The local time against the C library's own conversion of the same value.
std::string Reference(int64_t seconds) {
#ifdef _WIN32
    // The explicit 64-bit type keeps the conversion independent of the width chosen for time_t.
    const __time64_t value = seconds;
    const struct tm* local = _localtime64(&value);
#else
    const time_t value = static_cast<time_t>(seconds);
    const struct tm* local = localtime(&value);
#endif
    if (local == nullptr) return "(none)";
    char text[64];
    // Gives the fixed layout with a two-digit day and a closing line feed, 25 characters for a
    // four-digit year.
    strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", local);
    return text;
}

TEST(LocalTime, Printed) {
    // 4102444800 does not fit a signed 32-bit number, so a conversion that narrows the time would
    // differ from the reference.
    for (int64_t seconds : {int64_t{0}, int64_t{315626635}, int64_t{951782400}, int64_t{1700000000},
                            int64_t{4102444800}}) {
        char buffer[32];
        // The fill makes an overrun visible: 25 characters and the terminator use bytes 0 to 25,
        // so byte 26 must still be 'x'.
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MireFormatLocalTime(&seconds, buffer, 26), 0) << seconds;
        EXPECT_EQ(std::string(buffer), Reference(seconds)) << seconds;
        EXPECT_EQ(buffer[26], 'x');
    }
    // The largest time accepted; one second more is refused in the table below.
    const int64_t last = 32535244799;
    char buffer[32];
    EXPECT_EQ(MireFormatLocalTime(&last, buffer, sizeof buffer), 0);
    EXPECT_EQ(strlen(buffer), 25u);

    // A missing time or buffer, a capacity of 0 and a time out of range all give 22. A buffer that
    // is merely too small gives 34: 25 bytes hold the text but not its terminator.
    const struct {
        int64_t seconds;
        bool withTime;
        bool withBuffer;
        uint32_t capacity;
        int32_t result;
    } refused[] = {
        {0, true, false, 26, 22},        {0, true, true, 0, 22},
        {0, true, true, 25, 34},         {0, false, true, 26, 22},
        {-1, true, true, 26, 22},        {32535244800, true, true, 26, 22},
        {INT64_MAX, true, true, 26, 22},
    };
    for (const auto& r : refused) {
        char out[32] = "keep";
        EXPECT_EQ(MireFormatLocalTime(r.withTime ? &r.seconds : nullptr,
                                      r.withBuffer ? out : nullptr, r.capacity),
                  r.result)
            << r.seconds << " capacity " << r.capacity;
        // A refusal empties the buffer, so no stale text is left to be taken for a time. With a
        // capacity of 0 not even the terminator may be written, and "keep" stays.
        EXPECT_STREQ(out, r.capacity == 0 || !r.withBuffer ? "keep" : "");
    }
}

}  // namespace
