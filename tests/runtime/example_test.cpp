// The example host runs as a user would run it: two processes of worker threads meet on a
// named mutex and a shared counter, and the result reaches the event log (read back on
// linux from the test's own logger).
#include <string>

#include "log_receiver.h"
#include "test_support.h"

namespace {

#if defined(_WIN32)
constexpr const char kProgram[] = "example_host.exe";
#else
constexpr const char kProgram[] = "example_host";
#endif

TEST(ExampleHost, CountsInTwoProcessesAndReports) {
    std::string why;
    const bool receiving = logtest::StartReceiver(&why);
    std::string output;
    const int status =
        testsupport::RunProgram(testsupport::ProgramDirectory() + kProgram, {}, &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("counter 16000 of 16000, 8 workers in two processes, peer status 0"),
              std::string::npos)
        << output;
    if (!receiving) {
        EXPECT_NE(output.find("event log: status 0"), std::string::npos) << output;
        GTEST_SKIP() << "the entry itself is not read back: " << why;
    }
    EXPECT_NE(output.find("event log: status 0"), std::string::npos) << output;
    std::string entry;
    ASSERT_TRUE(logtest::NextEntry(&entry, 2000));
    EXPECT_EQ(entry.substr(0, 4), "<14>") << entry;
    EXPECT_NE(entry.find(" example_host["), std::string::npos) << entry;
    EXPECT_NE(entry.find("]: counter 16000 of 16000"), std::string::npos) << entry;
    EXPECT_NE(entry.find(" [data 4 bytes: 803E0000]"), std::string::npos) << entry;
}

}  // namespace
