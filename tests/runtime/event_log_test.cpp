// Event-log reporting: the statuses on both platforms, and on linux every entry read back
// from a logger socket of the test's own.
#include <string>

#include "log_receiver.h"
#include "mire_runtime.h"
#include "test_support.h"

namespace {

// Suite set-up starts one receiver for all the tests, and receiving_ then decides whether a report
// is judged by its entry as well or by its status alone. Every successful report is paired with a
// read of its entry, because one left unread could be taken for the next case's.
class EventLog : public testing::Test {
  protected:
    static void SetUpTestSuite() { receiving_ = logtest::StartReceiver(&why_); }

    // The entry a successful report left, or "" where entries cannot be read back.
    static std::string Entry() {
        std::string entry;
        if (receiving_) {
            EXPECT_TRUE(logtest::NextEntry(&entry, 2000)) << "no entry arrived";
        }
        return entry;
    }
    // No entry may follow a failed report.
    static void ExpectNoEntry(const std::string& what) {
        // The wait is far shorter than the one in Entry(), because silence is the expected outcome
        // here and a long limit would slow down each failing case.
        std::string entry;
        if (receiving_) {
            EXPECT_FALSE(logtest::NextEntry(&entry, 50)) << what << ": " << entry;
        }
    }
    // The part of an entry after "tag[pid]: ", checking the tag and the process id.
    static std::string TextOf(const std::string& entry, const std::string& tag) {
        // For tag "mire" and process 42 the marker is " mire[42]: ". The leading space keeps a
        // longer tag that merely ends in "mire" from matching.
        const std::string marker =
            " " + tag + "[" + std::to_string(testsupport::ProcessId()) + "]: ";
        const size_t at = entry.find(marker);
        EXPECT_NE(at, std::string::npos) << entry;
        // Without the check for npos, adding the marker's size would wrap around to a small offset
        // and return an unrelated tail of the entry.
        return at == std::string::npos ? "" : entry.substr(at + marker.size());
    }
    static bool receiving_;
    static std::string why_;
};

bool EventLog::receiving_ = false;
std::string EventLog::why_;

// The tests that read entries back.
class EventLogEntries : public EventLog {
  protected:
    // Skipping in SetUp keeps the test body from running, while the tests on EventLog itself still
    // check statuses without a receiver.
    void SetUp() override {
        if (!receiving_) GTEST_SKIP() << why_;
    }
};

// An ASCII letter is one byte in UTF-8 and one unit in UTF-16, so `count` is the length in either
// measure.
std::string Units(size_t count) {
    return std::string(count, 'm');
}

// Each argument that cannot be converted has its status, and only a complete report writes
// an entry.
TEST_F(EventLog, Statuses) {
    const std::string longest = Units(1023);
    const std::string tooLong = Units(1024);
    struct Case {
        const char* what;
        const char* source;
        const char* message;
        MireStatus status;
    };
    const Case cases[] = {
        {"absent source", nullptr, "text", MIRE_E_BAD_PARAMETER},
        {"source of 1024 units", tooLong.c_str(), "text", MIRE_E_BUFFER_TOO_SMALL},
        {"malformed source", "\xFF", "text", MIRE_E_INVALID_STATE},
        {"absent message after registration", "mire-test", nullptr, MIRE_E_BAD_PARAMETER},
        {"message of 1024 units", "mire-test", tooLong.c_str(), MIRE_E_BUFFER_TOO_SMALL},
        {"malformed message", "mire-test", "ab\xC3", MIRE_E_INVALID_STATE},
        {"message of 1023 units", "mire-test", longest.c_str(), MIRE_OK},
        {"source of 1023 units", longest.c_str(), "text", MIRE_OK},
        {"empty message", "mire-test", "", MIRE_OK},
    };
    for (const Case& c : cases) {
        const int64_t before = mire::heap_testing::LiveBlocks();
        EXPECT_STATUS(
            MireReportEvent(MIRE_EVENT_INFORMATION, 0, 1, c.source, c.message, nullptr, 0),
            c.status)
            << c.what;
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), before) << c.what;
        if (c.status != MIRE_OK) {
            ExpectNoEntry(c.what);
        } else if (receiving_) {
            const std::string text = Entry();
            if (c.message == longest.c_str()) {
                EXPECT_EQ(TextOf(text, "mire-test"), longest);
            }
        }
    }
}

TEST_F(EventLog, AllocationFailures) {
    testsupport::ForEachAllocationFailure([this](uint32_t) {
        const MireStatus status =
            MireReportEvent(MIRE_EVENT_WARNING, 2, 3, "mire-test", "sweep", "ab", 2);
        if (mire::heap_testing::FailureFired()) {
            EXPECT_STATUS(status, MIRE_E_SYSTEM);
            ExpectNoEntry("failed allocation");
        } else {
            EXPECT_STATUS(status, MIRE_OK);
            Entry();
        }
    });
}

// The system logger's priority of each type, within the user facility (8).
TEST_F(EventLogEntries, TypesBecomePriorities) {
    struct Case {
        uint16_t type;
        const char* priority;
    };
    const Case cases[] = {
        {MIRE_EVENT_SUCCESS, "<14>"},       {MIRE_EVENT_ERROR, "<11>"},
        {MIRE_EVENT_WARNING, "<12>"},       {3, "<14>"},
        {MIRE_EVENT_INFORMATION, "<14>"},   {MIRE_EVENT_AUDIT_SUCCESS, "<13>"},
        {MIRE_EVENT_AUDIT_FAILURE, "<12>"}, {99, "<14>"},
    };
    for (const Case& c : cases) {
        ASSERT_STATUS(MireReportEvent(c.type, 0, 0, "mire-test", "typed", nullptr, 0), MIRE_OK);
        const std::string entry = Entry();
        EXPECT_EQ(entry.substr(0, entry.find('>') + 1), c.priority) << "type " << c.type;
        // "<pri>Mmm dd hh:mm:ss tag[pid]: text"
        EXPECT_EQ(entry.find(' ', entry.find('>')) - entry.find('>'), 4u) << entry;
        EXPECT_EQ(TextOf(entry, "mire-test"), "typed");
    }
}

TEST_F(EventLogEntries, SourcesBecomeTags) {
    struct Case {
        const char* source;
        std::string tag;
    };
    const Case cases[] = {
        {"Plain.source_1-2", "Plain.source_1-2"},
        {"my source: [x]", "my_source___x_"},
        {"Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr__e"},
        {"", "mire"},
        {"a\nb", "a_b"},
        {"0123456789012345678901234567890123456789", "01234567890123456789012345678901"},
    };
    for (const Case& c : cases) {
        ASSERT_STATUS(MireReportEvent(0, 0, 0, c.source, "tagged", nullptr, 0), MIRE_OK) << c.tag;
        EXPECT_EQ(TextOf(Entry(), c.tag), "tagged") << c.tag;
    }
}

TEST_F(EventLogEntries, TextAndData) {
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += static_cast<char>(i);
    std::string shown;
    for (int i = 0; i < 256; ++i) {
        const char* hex = "0123456789ABCDEF";
        shown += hex[(i >> 4) & 0xF];
        shown += hex[i & 0xF];
    }
    struct Case {
        const char* what;
        const char* message;
        const void* data;
        uint32_t size;
        std::string text;
    };
    const Case cases[] = {
        {"control characters and backslashes", "a\nb\\c\x7F\td", nullptr, 0,
         "a\\012b\\\\c\\177\\011d"},
        {"non-ASCII text",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         nullptr, 0,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"data", "with data", "\x0A\xFF\x00", 3, "with data [data 3 bytes: 0AFF00]"},
        {"data beyond the cap", "capped", many.data(), 300,
         "capped [data 300 bytes: " + shown + "...]"},
        {"absent data with a size", "no data", nullptr, 5, "no data"},
    };
    for (const Case& c : cases) {
        ASSERT_STATUS(MireReportEvent(4, 0, 0, "mire-test", c.message, c.data, c.size), MIRE_OK)
            << c.what;
        EXPECT_EQ(TextOf(Entry(), "mire-test"), c.text) << c.what;
    }
}

TEST_F(EventLogEntries, NoLoggerListening) {
    logtest::StopListening();
    const int64_t before = mire::heap_testing::LiveBlocks();
    EXPECT_STATUS(MireReportEvent(4, 0, 0, "mire-test", "lost", nullptr, 0), MIRE_E_SYSTEM);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
    // A failure of the message still reports its own status.
    EXPECT_STATUS(MireReportEvent(4, 0, 0, nullptr, "lost", nullptr, 0), MIRE_E_BAD_PARAMETER);
    logtest::ListenAgain();
    EXPECT_STATUS(MireReportEvent(4, 0, 0, "mire-test", "back", nullptr, 0), MIRE_OK);
    EXPECT_EQ(TextOf(Entry(), "mire-test"), "back");
}

}  // namespace
