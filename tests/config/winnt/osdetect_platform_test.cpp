// The product-suite list read from real registry values, in a key of this test's own under
// HKEY_LOCAL_MACHINE, and the system's answers against its own version and metric calls.
#include <windows.h>

#include <string>

#include "mire_config.h"
#include "osdetect.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

// Gives each test a fresh key with no ProductSuite value. Store fills that value through the open
// handle, while HasProductSuiteAt finds the same key by path_.
class ProductSuiteKey : public testing::Test {
  protected:
    void SetUp() override {
        // The process identifier keeps test programs running at the same time out of each other's
        // keys.
        root_ = "Software\\mire-osdetect-test-" + std::to_string(testsupport::ProcessId());
        path_ = root_ + "\\ProductOptions";
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_);
        // Deletes from root_, not path_, so that the parent level created along with
        // ProductOptions goes too.
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, root_.c_str());
    }
    // Replaces the value stored before, so the rows of a table can follow one another in one key.
    // The size leaves out the string's own hidden terminator: only zeros written in the data reach
    // the registry.
    void Store(DWORD type, const std::string& data) {
        ASSERT_EQ(RegSetValueExA(key_, "ProductSuite", 0, type,
                                 reinterpret_cast<const BYTE*>(data.data()),
                                 static_cast<DWORD>(data.size())),
                  ERROR_SUCCESS);
    }

    std::string root_;
    std::string path_;
    HKEY key_ = nullptr;
};

TEST_F(ProductSuiteKey, ListsAndOtherTypes) {
    struct Case {
        DWORD type;
        std::string data;
        int32_t found;
    };
    // The s suffix keeps the embedded zeros; from a plain literal, "Small Business\0Terminal
    // Server" would be cut to its first entry.
    const Case cases[] = {
        {REG_MULTI_SZ, "Small Business\0Terminal Server\0\0"s, 1},
        // Stored without its terminators: the read block ends inside the allocation.
        {REG_MULTI_SZ, "Small Business\0Terminal Server"s, 1},
        {REG_MULTI_SZ, "Small Business\0Enterprise\0\0"s, 0},
        {REG_MULTI_SZ, "\0"s, 0},
        // A single string rather than a string list.
        {REG_SZ, "Terminal Server\0"s, 0},
        {REG_BINARY, "Terminal Server\0\0"s, 0},
    };
    for (const auto& c : cases) {
        Store(c.type, c.data);
        // Counted after Store, so the comparison covers HasProductSuiteAt alone and shows that it
        // frees its block for every type.
        const int64_t before = mire::heap_testing::LiveBlocks();
        EXPECT_EQ(mire::config::HasProductSuiteAt(path_.c_str(), "Terminal Server"), c.found)
            << "type " << c.type << ", " << c.data.size() << " bytes";
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
    }
}

TEST_F(ProductSuiteKey, MissingValueAndFailedAllocation) {
    // The key exists but nothing has been stored yet: a missing value answers 0, not an error.
    EXPECT_EQ(mire::config::HasProductSuiteAt(path_.c_str(), "Terminal Server"), 0);
    Store(REG_MULTI_SZ, "Terminal Server\0\0"s);
    const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
        const int32_t found = mire::config::HasProductSuiteAt(path_.c_str(), "Terminal Server");
        // A failed allocation reads as "not found"; the run without one must find the suite.
        EXPECT_EQ(found, mire::heap_testing::FailureFired() ? 0 : 1);
    });
    // Pins the query to a single allocation, so a change in how it reads the value shows up here.
    EXPECT_EQ(allocations, 1u);
}

// The layer's answers against the system's own calls, linked directly.
TEST(OsDetectionWindows, AgreesWithTheSystem) {
    // Only the size and the suite mask are filled in, because VER_SUITENAME is the one field
    // compared. VER_AND asks that every suite bit in the mask be present.
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.wSuiteMask = VER_SUITE_TERMINAL;
    const bool terminal =
        VerifyVersionInfoW(&info, VER_SUITENAME, VerSetConditionMask(0, VER_SUITENAME, VER_AND));
    const DWORD version = GetVersion();
    // The low byte is the major version, so the comparison is made from version 5 on.
    if ((version & 0xFF) > 4) {
        EXPECT_EQ(MireIsTerminalServer() != 0, terminal);
    }
    EXPECT_EQ(MireIsRemoteSession(), GetSystemMetrics(SM_REMOTESESSION));
}

}  // namespace
