// The install-path cache over real registry values, real environment variables and real
// directories: loading, queries, the reload on a miss, the token, the product keys, the lock
// wrappers, install file paths, and queries racing reloads.
#include <string.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "install_fixture.h"
#include "mire_config.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

using installtest::kSep;
using installtest::RegistryValue;
using installtest::StringValue;

// Each entry serves twice: Variable() builds the environment names from it, and BothDirections
// expects MireGetProductKey to return exactly this spelling. Letter case therefore matters here,
// although the lookup by key ignores it. The loop in that test runs over seven rows, so a new key
// needs its bound changed too.
constexpr const char* kRowKeys[] = {"veru", "tabo",    "TLBrindlecore", "zuna",
                                    "yefl", "mirelib", "Gaugework"};
// These are single bits, and each is accepted for a loaded product. QueriesRaceReloads indexes the
// first four by thread number, so the array must not shrink below four entries.
constexpr MirePathKind kKinds[] = {2, 4, 8, 16, 32, 64};

// The suffix is added before the case is changed, so the whole name comes out in one case:
// "TLBrindlecore" gives "tlbrindlecoreinstallpath" or "TLBRINDLECOREINSTALLPATH".
std::string Variable(const char* key, bool upper) {
    std::string name = std::string(key) + "installpath";
    for (char& c : name)
        c = upper ? static_cast<char>(toupper(c)) : static_cast<char>(tolower(c));
    return name;
}

// A failed query yields an empty string, so callers that must tell failure from a wrong path also
// look at the status.
std::string Query(MireProductId product, MirePathKind kind, MireStatus* status) {
    char buffer[256];
    // The size goes in as the capacity and comes back as the bytes used, terminator included.
    uint32_t size = sizeof buffer;
    *status = MireGetInstallPath(product, kind, buffer, &size);
    if (*status != MIRE_OK) return "";
    // An ASSERT macro would not compile here, because it returns from the function without a
    // value.
    EXPECT_EQ(size, strlen(buffer) + 1);
    return buffer;
}

// A family of product directories that exist, each recorded in the registry, and an
// environment without any of the products' variables.
class InstallCache : public testing::Test {
  protected:
    // The cache is deliberately not loaded here. Each test first arranges its registry and
    // environment and then starts the cache itself, since a load takes in what it finds at that
    // moment.
    void SetUp() override {
        // The test framework builds a new fixture object for each test, so the counter must be
        // static to give every test its own directory: cache1, cache2 and so on.
        static int round = 0;
        root_ = testsupport::TempDirectory() + "cache" + std::to_string(++round);
        fam_ = root_ + kSep + "fam";
        // The order matters, because MakeDirectory needs an existing parent: first the root, then
        // the family directory, then the product directories.
        ASSERT_TRUE(installtest::MakeDirectory(root_));
        ASSERT_TRUE(installtest::MakeDirectory(fam_));
        // "shared" gets no registry value: product 45 is found as the sibling of the Brindlecore
        // directory. The directories must really exist, because a query for a path whose directory
        // is gone fails.
        for (const char* dir : {"brindle", "kivr", "tabo", "zuna", "yefl", "shared"})
            ASSERT_TRUE(installtest::MakeDirectory(Dir(dir)));
        // A variable inherited from the user's environment would override the registry, so both
        // spellings are removed before anything is loaded.
        for (const char* key : kRowKeys) {
            installtest::SetVariable(Variable(key, false).c_str(), nullptr);
            installtest::SetVariable(Variable(key, true).c_str(), nullptr);
        }
        // No value names the family directory itself. It follows from the parent of the KIVR
        // directory, so ".../fam/kivr" gives ".../fam" for product -1.
        registry_ = {Install("Tessaline\\Brindlecore", Dir("brindle")),
                     Install("Corvane KIVR", Dir("kivr")), Install("Tessaline\\TABO", Dir("tabo")),
                     Install("CorvaneZUNA", Dir("zuna")), Install("Tessaline\\YEFL", Dir("yefl"))};
        installtest::StoreRegistry(registry_);
    }
    // The variables are removed again because the process environment outlives the fixture and
    // would reach the next test.
    void TearDown() override {
        // Some tests have already ended the cache when they get here, so ending it twice must do
        // no harm.
        MireTermInstallPaths();
        installtest::ClearRegistry();
        for (const char* key : kRowKeys) {
            installtest::SetVariable(Variable(key, false).c_str(), nullptr);
            installtest::SetVariable(Variable(key, true).c_str(), nullptr);
        }
    }

    std::string Dir(const char* name) const { return fam_ + kSep + name; }
    // Each char is widened on its own, which is right only for ASCII paths. The temporary
    // directory must therefore have an ASCII name.
    static RegistryValue Install(const char* key, const std::string& path) {
        return StringValue(key, "InstallPath", std::u16string(path.begin(), path.end()));
    }
    // Builds a filtered copy and leaves registry_ complete, so a test can put the value back later
    // by storing registry_. The comparison is exact, so the key must be spelled as in SetUp.
    void StoreWithout(const char* key) {
        std::vector<RegistryValue> values;
        for (const auto& value : registry_)
            if (value.key != key) values.push_back(value);
        installtest::StoreRegistry(values);
    }

    // Parent of the test's directories. It also serves as an existing directory for variables to
    // point at.
    std::string root_;
    std::string fam_;
    // The full set of values, kept as the source for StoreWithout and for restoring the registry.
    std::vector<RegistryValue> registry_;
};

// Without variables, the kinds make no difference: seven products times six kinds give 42 queries,
// and each product has one path for all its kinds.
TEST_F(InstallCache, EveryProductAndKind) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    const struct {
        MireProductId product;
        std::string path;
    } expected[] = {
        {-1, fam_},        {33, Dir("tabo")},   {34, Dir("brindle")}, {44, Dir("zuna")},
        {88, Dir("yefl")}, {45, Dir("shared")}, {35, Dir("kivr")},  // row "Gaugework" reads the
                                                                    // KIVR key
    };
    for (const auto& e : expected) {
        for (MirePathKind kind : kKinds) {
            MireStatus status;
            EXPECT_EQ(Query(e.product, kind, &status), e.path) << e.product << " kind " << kind;
            EXPECT_STATUS(status, MIRE_OK);
        }
    }
}

// For product -1 both sources exist: the variable decides kinds 2 and 32, while 4, 8, 16 and 64
// keep the registry's directory. Product 33 has only the variable, and then kinds 4 and 64 give
// its directory as well.
TEST_F(InstallCache, EnvironmentOverridesTheFirstSlot) {
    const std::string envFam = root_ + kSep + "envfam";
    const std::string envTabo = root_ + kSep + "envtabo";
    // The override directories have to exist, or the queries would fail on the missing directory
    // instead of showing which source won.
    ASSERT_TRUE(installtest::MakeDirectory(envFam));
    ASSERT_TRUE(installtest::MakeDirectory(envTabo));
    StoreWithout("Tessaline\\TABO");
    installtest::SetVariable("veruinstallpath", envFam.c_str());
    // Only the upper-case spelling is set, which shows that it is consulted when the lower-case
    // one is absent.
    installtest::SetVariable("TABOINSTALLPATH", envTabo.c_str());
    // Set but empty, and too long: the registry decides.
    installtest::SetVariable("zunainstallpath", "");
    installtest::SetVariable("yeflinstallpath", (root_ + std::string(300, 'y')).c_str());
    ASSERT_EQ(MireInitInstallPaths(), 1);
    const struct {
        MireProductId product;
        MirePathKind kind;
        std::string path;
    } cases[] = {
        {-1, 2, envFam},   {-1, 32, envFam},     {-1, 4, fam_},        {-1, 8, fam_},
        {-1, 16, fam_},    {-1, 64, fam_},       {33, 2, envTabo},     {33, 4, envTabo},
        {33, 64, envTabo}, {44, 2, Dir("zuna")}, {88, 2, Dir("yefl")},
    };
    for (const auto& c : cases) {
        MireStatus status;
        EXPECT_EQ(Query(c.product, c.kind, &status), c.path) << c.product << " kind " << c.kind;
        EXPECT_STATUS(status, MIRE_OK);
    }
}

// A lower-case variable that is set but empty ends the search for a variable. The upper-case one
// is not tried, and the path comes from the registry.
TEST_F(InstallCache, EmptyLowerCaseVariableHidesTheUpperCaseOne) {
#ifdef _WIN32
    GTEST_SKIP() << "environment names ignore case here: both spellings are one variable";
#endif
    installtest::SetVariable("taboinstallpath", "");
    // This directory is never created, so choosing it could not produce the expected path.
    installtest::SetVariable("TABOINSTALLPATH", (root_ + kSep + "upper").c_str());
    ASSERT_EQ(MireInitInstallPaths(), 1);
    MireStatus status;
    EXPECT_EQ(Query(33, 2, &status), Dir("tabo"));
}

// The directory is checked at each query, not only at load time. A cached path whose directory has
// vanished gives MIRE_E_INVALID_STATE, a different status from a product with no path, and it does
// not trigger a reload.
TEST_F(InstallCache, RemovedDirectoryIsReportedWithoutReload) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    ASSERT_TRUE(installtest::RemoveEmptyDirectory(Dir("tabo")));
    // A reload would now find the other directory.
    ASSERT_TRUE(installtest::MakeDirectory(Dir("tabo2")));
    StoreWithout("Tessaline\\TABO");
    registry_.push_back(Install("Tessaline\\TABO", Dir("tabo2")));
    installtest::StoreRegistry(registry_);
    // The preset text shows that the failing query writes an empty string and does not just leave
    // the buffer alone.
    char buffer[256] = "x";
    uint32_t size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(33, 2, buffer, &size), MIRE_E_INVALID_STATE);
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(buffer, "");
    // Once the directory is back, the same query succeeds with the old path, so the failure did
    // not drop the cached entry.
    ASSERT_TRUE(installtest::MakeDirectory(Dir("tabo")));
    MireStatus status;
    EXPECT_EQ(Query(33, 2, &status), Dir("tabo"));
}

// A miss makes the query reload the cache and look once more. A value added after the start is
// thus found without an explicit reload.
TEST_F(InstallCache, MissesReloadOnce) {
    // Before initialisation there is no lock and no cache: the query loads it.
    MireStatus status;
    EXPECT_EQ(Query(34, 2, &status), Dir("brindle"));
    MireTermInstallPaths();

    StoreWithout("Tessaline\\TABO");
    // A product without a registry value is no load error: the start still returns 1 and the gap
    // shows only when that product is queried.
    ASSERT_EQ(MireInitInstallPaths(), 1);
    char buffer[256];
    uint32_t size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(33, 2, buffer, &size), MIRE_E_FAILED);
    EXPECT_EQ(size, 0u);
    // The value returns while the cache still lacks it, so the next query can succeed only by
    // reloading.
    installtest::StoreRegistry(registry_);
    EXPECT_EQ(Query(33, 2, &status), Dir("tabo"));
    EXPECT_STATUS(status, MIRE_OK);
    // The size was overwritten by the calls before, so the capacity has to be set again.
    size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(7, 2, buffer, &size), MIRE_E_FAILED);
    // A kind is looked at only for a product that is loaded.
    EXPECT_STATUS(MireGetInstallPath(7, 5, buffer, &size), MIRE_E_FAILED);
}

// Fixes what the caller gets back for each capacity. When the buffer is too small, size receives
// the full need, so a caller can ask first and allocate afterwards.
TEST_F(InstallCache, SizesAndKinds) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    const std::string path = Dir("brindle");
    // The need counts the terminator: a path of 20 characters needs 21 bytes.
    const auto need = static_cast<uint32_t>(path.size() + 1);
    uint32_t size = 0;
    EXPECT_STATUS(MireGetInstallPath(34, 2, nullptr, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, need);

    char buffer[256];
    // The fill byte makes visible how far each call writes.
    memset(buffer, 'x', sizeof buffer);
    // One byte short, the call writes just a terminator at the front. The second byte keeps its
    // fill, so no cut path is left behind.
    size = need - 1;
    EXPECT_STATUS(MireGetInstallPath(34, 2, buffer, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(size, need);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    memset(buffer, 'x', sizeof buffer);
    // An exact fit succeeds, and buffer[need], the first byte past the capacity, must keep its
    // fill.
    size = need;
    EXPECT_STATUS(MireGetInstallPath(34, 2, buffer, &size), MIRE_OK);
    EXPECT_EQ(std::string(buffer), path);
    EXPECT_EQ(buffer[need], 'x');

    // A capacity of 0 receives nothing.
    buffer[0] = 'k';
    size = 0;
    EXPECT_STATUS(MireGetInstallPath(34, 2, buffer, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(buffer[0], 'k');

    // None of these is a single bit from 2 to 64: 3 is 2 + 1 and 33 is 32 + 1, so combinations are
    // refused as well. Product 34 is loaded, so the kind really is examined.
    for (MirePathKind kind : {0u, 1u, 3u, 33u, 128u}) {
        size = 77;
        EXPECT_STATUS(MireGetInstallPath(34, kind, buffer, &size), MIRE_E_BAD_PARAMETER) << kind;
        // A bad kind leaves the size as it was, whereas a product without a path sets it to 0.
        EXPECT_EQ(size, 77u);
    }
    EXPECT_STATUS(MireGetInstallPath(34, 2, buffer, nullptr), MIRE_E_BAD_PARAMETER);
}

// Kind 4 is valid, so the failure comes from the missing path alone. The reload finds the same
// registry without the value and cannot help.
TEST_F(InstallCache, EmptySlotFailsAfterTheReload) {
    StoreWithout("Tessaline\\YEFL");
    ASSERT_EQ(MireInitInstallPaths(), 1);
    char buffer[64];
    uint32_t size = sizeof buffer;
    EXPECT_STATUS(MireGetInstallPath(88, 4, buffer, &size), MIRE_E_FAILED);
    EXPECT_EQ(size, 0u);
}

TEST_F(InstallCache, Token) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    const std::string s(1, kSep);
    // The token matches in any letter case, but only its first occurrence is replaced, so the
    // second one in "x=...;..." stays. Without the closing @ it is plain text. The last two rows
    // mark the length limit: 254 characters pass and 255 fail.
    const struct {
        std::string text;
        MireStatus status;
        std::string expected;
    } cases[] = {
        {"@TlInstallPath@" + s + "bin", MIRE_OK, fam_ + s + "bin"},
        {"x=@tlinstallpath@;@TLINSTALLPATH@", MIRE_OK, "x=" + fam_ + ";@TLINSTALLPATH@"},
        {"Plain Text", MIRE_OK, "Plain Text"},
        {"@tlinstallpath", MIRE_OK, "@tlinstallpath"},
        {"", MIRE_OK, ""},
        {std::string(254, 'a'), MIRE_OK, std::string(254, 'a')},
        {std::string(255, 'a'), MIRE_E_SYSTEM, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // At 512 bytes the buffer exceeds what the rows need, so the 255-character row fails on
        // the text's own length and not on the capacity.
        char buffer[512];
        uint32_t size = sizeof buffer;
        EXPECT_STATUS(MireExpandInstallPathToken(c.text.c_str(), buffer, &size), c.status);
        if (c.status == MIRE_OK) {
            EXPECT_EQ(std::string(buffer), c.expected);
            EXPECT_EQ(size, c.expected.size() + 1);
        } else {
            EXPECT_EQ(size, 0u);
        }
        // Too small by one: the need is reported, nothing written.
        if (c.status == MIRE_OK) {
            memset(buffer, 'x', sizeof buffer);
            // This capacity leaves no room for the terminator; for the empty text it is 0. Unlike
            // MireGetInstallPath, the expansion does not even write an empty string when the
            // buffer is too small.
            size = static_cast<uint32_t>(c.expected.size());
            EXPECT_STATUS(MireExpandInstallPathToken(c.text.c_str(), buffer, &size),
                          MIRE_E_BUFFER_TOO_SMALL);
            EXPECT_EQ(size, c.expected.size() + 1);
            EXPECT_EQ(buffer[0], 'x');
        }
    }
    // Missing arguments still set the size to 0, unlike a bad kind in MireGetInstallPath.
    uint32_t size = 50;
    EXPECT_STATUS(MireExpandInstallPathToken(nullptr, nullptr, &size), MIRE_E_BAD_PARAMETER);
    EXPECT_EQ(size, 0u);
    size = 50;
    EXPECT_STATUS(MireExpandInstallPathToken("@tlinstallpath@", nullptr, &size),
                  MIRE_E_BAD_PARAMETER);
    EXPECT_EQ(size, 0u);

    // Without a family directory the query's status is returned.
    MireTermInstallPaths();
    // Ending the cache is not enough, because the expansion's query would load it again. The
    // registry must be empty too for that reload to fail.
    installtest::ClearRegistry();
    char buffer[64];
    size = sizeof buffer;
    EXPECT_STATUS(MireExpandInstallPathToken("@tlinstallpath@", buffer, &size), MIRE_E_FAILED);
    EXPECT_EQ(size, 0u);
}

// Keys match whole and in any letter case: "tab" and "taboo" both give 0, the answer for no
// product. A caller must compare with 0 and not test for a negative number, since -1 is a real
// product.
TEST(InstallProductKeys, BothDirections) {
    const struct {
        const char* key;
        MireProductId product;
    } cases[] = {{"veru", -1}, {"TABO", 33},    {"tlbrindlecore", 34}, {"Zuna", 44},
                 {"yefl", 88}, {"MIRELIB", 45}, {"gaugework", 35},     {"tab", 0},
                 {"taboo", 0}, {"", 0},         {nullptr, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MireGetProductIdByKey(c.key), c.product) << (c.key ? c.key : "(absent)");
    // Going from key to product and back must return the table's own spelling. The returned string
    // belongs to the caller, who frees it with MireFree.
    for (int row = 0; row < 7; ++row) {
        const MireProductId product = MireGetProductIdByKey(kRowKeys[row]);
        char* key = MireGetProductKey(product);
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key, kRowKeys[row]);
        MireFree(key);
    }
    EXPECT_EQ(MireGetProductKey(0), nullptr);
    EXPECT_EQ(MireGetProductKey(7), nullptr);
    testsupport::ForEachAllocationFailure([](uint32_t) {
        char* key = MireGetProductKey(-1);
        // Comparing the two conditions checks both directions: null when an allocation failed, and
        // a string when none did.
        EXPECT_EQ(key == nullptr, mire::heap_testing::FailureFired());
        MireFree(key);
    });
}

// Null handling differs by call: acquiring a null lock is an error, while releasing or closing one
// is accepted.
TEST(InstallLocks, Wrappers) {
    EXPECT_EQ(MireCreateLock(nullptr), nullptr);
    EXPECT_STATUS(MireAcquireLock(nullptr, 0, 1), MIRE_E_BAD_PARAMETER);
    EXPECT_STATUS(MireReleaseLock(nullptr), MIRE_OK);
    MireCloseLock(nullptr);

    // The process id keeps test runs at the same time from meeting in one named lock.
    const std::string name = "mire-lock-test-" + std::to_string(testsupport::ProcessId());
    MireObject* lock = MireCreateLock(name.c_str());
    ASSERT_NE(lock, nullptr);
    EXPECT_STATUS(MireAcquireLock(lock, 12345, 1), MIRE_OK);
    std::atomic<MireStatus> tried{-99};
    // The attempts come from a second thread because the test is about keeping other threads out
    // while this one holds the lock.
    std::thread other([&] {
        // Any wait other than 1 only tries.
        MireStatus status = MireAcquireLock(lock, 0, 0);
        // The second attempt runs only if the first timed out, so a final MIRE_E_TIMEOUT stands
        // for both wait values, 0 and 2.
        if (status == MIRE_E_TIMEOUT) status = MireAcquireLock(lock, 0, 2);
        tried = status;
    });
    // Joining before the release ensures that the lock is held during both attempts.
    other.join();
    EXPECT_STATUS(tried.load(), MIRE_E_TIMEOUT);
    EXPECT_STATUS(MireReleaseLock(lock), MIRE_OK);
    // The first release gave the lock up, so another one without an acquire in between fails.
    EXPECT_STATUS(MireReleaseLock(lock), MIRE_E_SYSTEM);
    MireCloseLock(lock);
}

// A null or empty subdirectory is left out together with its separator, so no doubled separator
// appears. A missing file name or an unknown product gives no path.
TEST_F(InstallCache, BuildInstallFilePath) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    const std::string base = Dir("brindle");
    const struct {
        const char* subDir;
        const char* fileName;
        MireProductId product;
        std::string expected;  // empty: nothing
    } cases[] = {
        {"bin", "x.dll", 34, base + kSep + "bin" + kSep + "x.dll"},
        {"", "x.dll", 34, base + kSep + "x.dll"},
        {nullptr, "x.dll", 34, base + kSep + "x.dll"},
        {"bin", nullptr, 34, ""},
        {"bin", "x.dll", 7, ""},
    };
    for (const auto& c : cases) {
        // The path is allocated for the caller. MireFree also takes the null result of the failing
        // rows.
        char* path = MireBuildInstallFilePath(c.product, 2, c.subDir, c.fileName);
        EXPECT_EQ(path != nullptr ? std::string(path) : "", c.expected);
        MireFree(path);
    }
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        char* path = MireBuildInstallFilePath(34, 4, "bin", "x.dll");
        EXPECT_EQ(path == nullptr, mire::heap_testing::FailureFired());
        MireFree(path);
    });
}

// Each round ends in one of three ways: no failure fired and the load must succeed; the load
// failed and a query must recover; or the load returned 1 despite the failure, which is accepted.
TEST_F(InstallCache, LoadReleasesEverythingWhenMemoryRunsOut) {
    // With this variable set, the load also has an environment path to handle while allocations
    // fail.
    installtest::SetVariable("veruinstallpath", root_.c_str());
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        const MireBool16 loaded = MireInitInstallPaths();
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(loaded, 1);
        } else if (loaded == 0) {
            // A failed load leaves the cache empty: the next query loads it again.
            MireStatus status;
            EXPECT_EQ(Query(34, 2, &status), Dir("brindle"));
        }
        // Ending the cache here gives the next round an empty start.
        MireTermInstallPaths();
    });
}

// A second start keeps what the first one made and loads afresh; a start that fails leaves
// nothing behind, without an end.
TEST_F(InstallCache, StartingAgainAndFailedStarts) {
    installtest::SetVariable("veruinstallpath", root_.c_str());
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        const MireBool16 first = MireInitInstallPaths();
        // Changing the environment between the two starts makes the loads distinguishable: the
        // first sees the brindle directory for product 34, the second sees root_.
        installtest::SetVariable("tlbrindlecoreinstallpath", root_.c_str());
        const MireBool16 second = MireInitInstallPaths();
        // The failure can strike either start, so the results are compared only in a round where
        // it did not fire.
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(first, 1);
            EXPECT_EQ(second, 1);
            MireStatus status;
            EXPECT_EQ(Query(34, 2, &status), root_);  // the second load's directory
        }
        // Left in place, the variable would also be seen by the first start of the next round.
        installtest::SetVariable("tlbrindlecoreinstallpath", nullptr);
        MireTermInstallPaths();
    });
    // Here the cache is ended only after a successful start, so a failed one has to release its
    // memory by itself.
    testsupport::ForEachAllocationFailure([](uint32_t) {
        if (MireInitInstallPaths() == 1) MireTermInstallPaths();
    });
}

// A reload that runs out of memory releases what it built and leaves no part of a cache: the
// next query loads it again and finds the path.
TEST_F(InstallCache, ReloadReleasesEverythingWhenMemoryRunsOut) {
    installtest::SetVariable("veruinstallpath", root_.c_str());
    testsupport::ForEachAllocationFailure([&](uint32_t) {
        // The result is ignored because the failure may strike this first load. The query below
        // has to work in either case.
        MireInitInstallPaths();
        const MireBool16 reloaded = MireReloadInstallPaths();
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_EQ(reloaded, 1);
        }
        MireStatus status;
        // Checked in every round, whether the failure hit the first load, the reload or nothing.
        EXPECT_EQ(Query(34, 2, &status), Dir("brindle"));
        MireTermInstallPaths();
    });
}

// Queries on several threads while another reloads: every query sees a whole cache.
TEST_F(InstallCache, QueriesRaceReloads) {
    ASSERT_EQ(MireInitInstallPaths(), 1);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    // Even threads query product 34 and odd ones product -1, each with its own kind: 2, 4, 8 and
    // 16.
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the threads
        // run. The rest is captured by reference and stays alive until the joins below.
        readers.emplace_back([&, t] {
            const MireProductId product = t % 2 == 0 ? 34 : -1;
            const std::string expected = product == 34 ? Dir("brindle") : fam_;
            while (!stop.load()) {
                char buffer[256];
                uint32_t size = sizeof buffer;
                // The status must come first: the buffer is uninitialised and may be compared only
                // after MIRE_OK.
                if (MireGetInstallPath(product, kKinds[t], buffer, &size) != MIRE_OK ||
                    expected != buffer || size != expected.size() + 1)
                    ++wrong;
            }
        });
    }
    // Registry and directories stay the same throughout, so each reload builds equal paths and any
    // other answer means that a reader saw a cache in between.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(MireReloadInstallPaths(), 1);
    // The flag must be set before the joins, or the readers would loop forever.
    stop = true;
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
