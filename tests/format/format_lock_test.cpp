// The formatter lock on every platform: start-up and shut-down, a creation that fails, calls
// that really wait for the lock, and many threads formatting doubles at once.
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "format_testing.h"
#include "mire_format.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using mire::format_testing::FormatterLock;

// Puts one value through five conversions in one call, so it is passed five times. The longest
// finite result, for a value near -DBL_MAX, is about 420 bytes, mostly the 309 integer digits of
// "%.3f", so 512 holds it uncut. A negative result becomes an empty string.
std::string FormatDouble(double value) {
    char buffer[512];
    const int32_t result = MireFormatText(buffer, sizeof buffer, "%.17g|%e|%.3f|%#g|%.40e", value,
                                          value, value, value, value);
    return std::string(buffer, result > 0 ? static_cast<size_t>(result) : 0);
}

TEST(FormatLock, StartupAndShutdown) {
    // Without a start-up there is no lock and formatting goes on unserialised.
    EXPECT_EQ(FormatterLock(), nullptr);
    EXPECT_EQ(FormatDouble(0.5), "0.5|5e-01|0.500|0.500000|5e-01");

    ASSERT_EQ(MireFormatStartup(), MIRE_TRUE);
    MireObject* lock = FormatterLock();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(MireFormatStartup(), MIRE_TRUE);  // started already: the same lock
    EXPECT_EQ(FormatterLock(), lock);
    EXPECT_EQ(FormatDouble(0.5), "0.5|5e-01|0.500|0.500000|5e-01");

    MireFormatShutdown();
    EXPECT_EQ(FormatterLock(), nullptr);
    MireFormatShutdown();  // not started: nothing happens
    EXPECT_EQ(FormatDouble(0.5), "0.5|5e-01|0.500|0.500000|5e-01");
}

TEST(FormatLock, FailedCreationIsNotRetriedUntilShutdown) {
    testsupport::ForEachAllocationFailure([](uint32_t) {
        const MireBool16 ready = MireFormatStartup();
        if (mire::heap_testing::FailureFired()) {
            EXPECT_EQ(ready, MIRE_FALSE);
            EXPECT_EQ(FormatterLock(), nullptr);
            // The heap would serve now, but a started formatter does not try again.
            EXPECT_EQ(MireFormatStartup(), MIRE_FALSE);
            char buffer[8];
            EXPECT_EQ(MireFormatText(buffer, sizeof buffer, "%d", 42), 2);
        } else {
            EXPECT_EQ(ready, MIRE_TRUE);
            EXPECT_EQ(MireFormatStartup(), MIRE_TRUE);  // a second start makes nothing more
        }
        MireFormatShutdown();
    });
    EXPECT_EQ(MireFormatStartup(), MIRE_TRUE);
    MireFormatShutdown();
}

int32_t FormatList(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int32_t result = MireFormatTextList(buffer, capacity, truncated, format, arguments);
    va_end(arguments);
    return result;
}

// An absent format is the empty format, started or not: the empty text where there is room,
// nothing where there is none, a result of 0 and never a read through it.
TEST(FormatLock, AbsentFormatGivesTheEmptyText) {
    for (const bool startup : {false, true}) {
        SCOPED_TRACE(startup ? "lock started" : "no lock");
        if (startup) {
            ASSERT_EQ(MireFormatStartup(), MIRE_TRUE);
        }
        char buffer[8];
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MireFormatText(buffer, sizeof buffer, nullptr, 42), 0);
        EXPECT_STREQ(buffer, "");
        memset(buffer, 'x', sizeof buffer);
        uint32_t truncated = 7;
        EXPECT_EQ(FormatList(buffer, sizeof buffer, &truncated, nullptr, 42), 0);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(truncated, 0u);
        EXPECT_EQ(MireFormatText(nullptr, 0, nullptr), 0);  // measuring
        EXPECT_EQ(FormatList(nullptr, 100, nullptr, nullptr), 0);
        memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MireFormatText(buffer, 0, nullptr), 0);  // no room: nothing stored
        EXPECT_EQ(buffer[0], 'x');
        if (startup) MireFormatShutdown();
    }
}

TEST(FormatLock, CallsWaitForTheLock) {
    ASSERT_EQ(MireFormatStartup(), MIRE_TRUE);
    MireObject* lock = FormatterLock();
    ASSERT_STATUS(MireLockMutex(lock, MIRE_WAIT_FOREVER), MIRE_OK);

    std::atomic<bool> done{false};
    char buffer[16] = {};
    std::thread formatter([&] {
        MireFormatText(buffer, sizeof buffer, "%d", 42);
        done.store(true);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(done.load()) << "a call formatted while another thread held the lock";
    EXPECT_STATUS(MireUnlockMutex(lock), MIRE_OK);
    formatter.join();
    EXPECT_TRUE(done.load());
    EXPECT_STREQ(buffer, "42");
    MireFormatShutdown();
}

TEST(FormatLock, ThreadsFormattingDoublesGiveTheBytesOfOneThread) {
    std::vector<double> values;
    std::mt19937_64 rng(5);
    while (values.size() < 400) {
        const uint64_t bits = rng();
        double value;
        // Random bits reach the whole exponent range, subnormals and infinities included; the
        // fixed seed repeats the same values.
        memcpy(&value, &bits, sizeof value);
        // Only a NaN differs from itself, so NaNs are dropped and the loop draws on until 400
        // values are kept.
        if (value == value) values.push_back(value);
    }
    // Computed by this thread alone before the start-up, then only read by the threads.
    std::vector<std::string> expected;
    for (double value : values)
        expected.push_back(FormatDouble(value));

    ASSERT_EQ(MireFormatStartup(), MIRE_TRUE);
    constexpr int kThreads = 6;
    constexpr int kRounds = 5;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t i = 0; i < values.size(); ++i) {
                    // 7 shares no factor with 400, so each round visits every value once. The
                    // offset keeps threads on different values: i = 3 in thread 2 gives 21 + 122 =
                    // 143.
                    const size_t k = (i * 7 + static_cast<size_t>(t) * 61) % values.size();
                    if (FormatDouble(values[k]) != expected[k]) mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only after the joins, so no call can still be using the lock.
    MireFormatShutdown();
    EXPECT_EQ(mismatches.load(), 0);
}

// Every conversion at once, "S" (which takes from the heap on each call) and "n" among them,
// on threads formatting into buffers of many sizes: each call gives the bytes, the length and
// the count one thread alone gives.
struct MixedCall {
    int32_t length;
    // What "%n" stored, which includes bytes that were cut and so can exceed the length.
    int32_t count;
    std::string bytes;
};

// The capacity must not exceed the 160-byte buffer, and n must not be negative or "%c" leaves the
// letters. With n = 0 and capacity 1 the length is 0 but the count is 25: 7 + 2 + 2 + 4 bytes for
// the first four fields and 10 of UTF-8 for the wide text.
MixedCall FormatMixed(uint32_t capacity, int32_t n, double value) {
    static const char16_t wide[] = u"\u00e9t\u00e9 \U0001f600";
    char buffer[160];
    int32_t count = -1;
    const int32_t length =
        MireFormatText(buffer, capacity, "%-6d|%#x|%c|%.3s|%S%n|%+.4e|%*.2f|%G|%%", n,
                       static_cast<uint32_t>(n) * 2654435761u, 'a' + n % 26, "abcdef", wide, &count,
                       value, n % 20, value, value * 1e-9);
    return {length, count, std::string(buffer, static_cast<size_t>(length))};
}

TEST(FormatLock, ThreadsFormattingEveryConversionGiveTheBytesOfOneThread) {
    std::vector<MixedCall> expected;
    // Capacities run from 1 to 160 and wrap: i = 159 gives 160, i = 160 gives 1. The values change
    // sign between i = 72 (-0.5) and i = 73 (0.875).
    for (int32_t i = 0; i < 300; ++i)
        expected.push_back(FormatMixed(1 + static_cast<uint32_t>(i) % 160, i, i * 1.375 - 99.5));

    ASSERT_EQ(MireFormatStartup(), MIRE_TRUE);
    // Read after the start-up, so that blocks belonging to the lock are not taken for a leak.
    const int64_t blocksBefore = mire::heap_testing::LiveBlocks();
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round) {
                for (size_t i = 0; i < expected.size(); ++i) {
                    // 11 shares no factor with 300, so a round meets every case once; i = 30 in
                    // thread 1 gives 367 % 300 = 67.
                    const int32_t k = static_cast<int32_t>((i * 11 + static_cast<size_t>(t) * 37) %
                                                           expected.size());
                    // These arguments must follow the same formulas as the expected table, since k
                    // alone identifies the case.
                    const MixedCall call =
                        FormatMixed(1 + static_cast<uint32_t>(k) % 160, k, k * 1.375 - 99.5);
                    const MixedCall& want = expected[static_cast<size_t>(k)];
                    if (call.length != want.length || call.count != want.count ||
                        call.bytes != want.bytes)
                        mismatches.fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Compared before the shutdown, while the lock still exists as it did at the first reading.
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), blocksBefore);
    MireFormatShutdown();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
