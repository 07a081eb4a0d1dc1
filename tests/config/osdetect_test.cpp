#include <string>
#include <vector>

#include "mire_config.h"
#include "osdetect.h"
#include "test_support.h"

namespace {

// The walk over a product-suite list, on data stored with and without its terminators. Each
// list is copied into a block of exactly its size, so a read past the end is a fault that
// the sanitizer build reports.
TEST(ProductSuiteList, WalkStaysInsideTheData) {
    using namespace std::string_literals;
    struct Case {
        std::string data;
        const char* suite;
        int32_t found;
    };
    const Case cases[] = {
        {"Small Business\0Terminal Server\0Enterprise\0\0"s, "Terminal Server", 1},
        {"Terminal Server\0\0"s, "Terminal Server", 1},
        // No terminators at all: the last string ends with the data.
        {"Small Business\0Terminal Server"s, "Terminal Server", 1},
        {"Terminal Server"s, "Terminal Server", 1},
        {"Terminal Serverx\0\0"s, "Terminal Server", 0},
        {"Terminal\0Server\0\0"s, "Terminal Server", 0},
        {"erminal Server\0\0"s, "Terminal Server", 0},
        // A string cut short by the data's end is compared as far as it goes.
        {"Terminal"s, "Terminal Server", 0},
        {"Terminal"s, "Terminal", 1},
        // An empty string ends the list: what follows is not looked at.
        {"Small Business\0\0Terminal Server\0\0"s, "Terminal Server", 0},
        {"\0"s, "Terminal Server", 0},
        {""s, "Terminal Server", 0},
    };
    for (const auto& c : cases) {
        std::vector<char> block(c.data.begin(), c.data.end());
        EXPECT_EQ(mire::config::SuiteListHolds(block.data(), static_cast<uint32_t>(block.size()),
                                               c.suite),
                  c.found)
            << "list of " << c.data.size() << " bytes, looking for " << c.suite;
    }
}

TEST(ProductSuiteList, MissingKeyAnswersNo) {
    const int64_t before = mire::heap_testing::LiveBlocks();
    EXPECT_EQ(mire::config::HasProductSuiteAt("Software\\mire-no-such-key\\ProductOptions",
                                              "Terminal Server"),
              0);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

// The real system's answers are truth values and leave nothing behind.
TEST(OsDetection, AnswersWithoutLeaks) {
    const int64_t before = mire::heap_testing::LiveBlocks();
    const int32_t terminal = MireIsTerminalServer();
    EXPECT_EQ(MireIsTerminalServer(), terminal);
    mire::config::HasProductSuite("Terminal Server");
    MireIsRemoteSession();
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

}  // namespace
