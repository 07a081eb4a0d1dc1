#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "mire_config.h"
#include "test_support.h"

namespace {

// The lookup's four identifiers in argument order. They are 32 bits wide so that cases can set
// bits above the low 16: 0x71A2B must match the record 1A2B.
struct Ids {
    uint32_t vendor, device, subVendor, subDevice;
};

struct Result {
    MireStatus status;
    std::string vendor;
    std::string device;
    // Compares status and both names, which lets one EXPECT_EQ check a whole lookup.
    bool operator==(const Result&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Result& r) {
    return os << "{" << r.status << ", \"" << r.vendor << "\", \"" << r.device << "\"}";
}

// One lookup with buffers of the given capacity; checks that each reported length is that of
// the text in its buffer.
Result Lookup(const std::string& path, Ids ids, uint32_t capacity = 64) {
    // One byte more than the function is told about: it keeps its '#' unless the capacity is
    // overrun, and it makes index 0 and data() valid even for a capacity of 0.
    std::vector<char> vendor(capacity + 1, '#');
    std::vector<char> device(capacity + 1, '#');
    // The sizes go in as capacities and come back as text lengths without the terminator.
    uint32_t vendorSize = capacity;
    uint32_t deviceSize = capacity;
    const MireStatus status =
        MireLookupDeviceNames(ids.vendor, ids.device, ids.subVendor, ids.subDevice, path.c_str(),
                              vendor.data(), &vendorSize, device.data(), &deviceSize);
    // Nothing is written past the capacity.
    EXPECT_EQ(vendor[capacity], '#');
    EXPECT_EQ(device[capacity], '#');
    // With no room for even a terminator the buffers are not C strings, so this case must return
    // before the strlen calls below.
    if (capacity == 0) {
        EXPECT_EQ(vendor[0], '#');
        EXPECT_EQ(vendorSize, 0u);
        EXPECT_EQ(deviceSize, 0u);
        return {status, "", ""};
    }
    EXPECT_EQ(vendorSize, strlen(vendor.data()));
    EXPECT_EQ(deviceSize, strlen(device.data()));
    return {status, vendor.data(), device.data()};
}

constexpr MireStatus kOk = MIRE_OK;
constexpr MireStatus kNotFound = MIRE_E_NOT_FOUND;

// Each line is a record letter, a hexadecimal identifier and a name. D belongs to the V above it,
// O to the D and S to the O. A deeper match replaces the device's name: kAll matches all four
// lines and ends with Delta, a different subDevice stops at Gamma, a different subVendor at Beta.
const std::string kBase = "V\t1A2B\tAlpha\nD\t3C4D\tBeta\nO\t1A2B\tGamma\nS\t0001\tDelta\n";
constexpr Ids kAll{0x1A2B, 0x3C4D, 0x1A2B, 0x0001};

struct Case {
    const char* what;
    std::string database;
    Ids ids;
    // MIRE_OK needs both vendor and device to match. When just the vendor does, the status is
    // MIRE_E_NOT_FOUND but the vendor's name is still filled in.
    Result expected;
};

const std::string kFull(8450, 'X');  // one full piece of the line buffer

// Some rows rest on counting or on order. 8443 X's and the 7 characters of "V\t1A2B\t" fill one
// piece, so "Alpha" starts the next, no vendor record is seen and the device line has nothing to
// belong to. A second line for the matching vendor ends the search, so a device listed after it is
// not found; a second line for the matching device ends it too, but with the first name already
// kept.
const Case kCases[] = {
    {"subsystem", kBase, kAll, {kOk, "Alpha", "Delta"}},
    {"subsystem vendor", kBase, {0x1A2B, 0x3C4D, 0x1A2B, 0x0002}, {kOk, "Alpha", "Gamma"}},
    {"device", kBase, {0x1A2B, 0x3C4D, 0x5E6F, 0x0001}, {kOk, "Alpha", "Beta"}},
    {"vendor without the device", kBase, {0x1A2B, 0x9999, 0, 0}, {kNotFound, "Alpha", ""}},
    {"no such vendor", kBase, {0x4444, 0x3C4D, 0, 0}, {kNotFound, "", ""}},
    {"identifiers on their low 16 bits",
     kBase,
     {0x71A2B, 0x13C4D, 0xF1A2B, 0x10001},
     {kOk, "Alpha", "Delta"}},
    {"lower case",
     "v\t1a2b\talpha\nd\t3c4d\tbeta\no\t1A2b\tgamma\ns\t0001\tdelta\n",
     kAll,
     {kOk, "alpha", "delta"}},
    {"comment cut before the split",
     "V\t1A2B\tAlpha; the vendor\nD\t3C4D\tBeta;\tx\tx\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"CR LF lines", "V\t1A2B\tAlpha\r\nD\t3C4D\tBeta\r\n", kAll, {kOk, "Alpha", "Beta"}},
    {"lone CR cuts the line", "V\t1A2B\tAl\rpha\nD\t3C4D\tBeta\n", kAll, {kOk, "Al", "Beta"}},
    {"runs of tabs and extra tokens",
     "\tV\t\t1A2B\t\tAlpha\tx\ty\n\t\tD\t3C4D\t\tBeta\t\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"many tokens",
     "V\t1A2B\tAlpha" + std::string(40, '\t') + "z\tz\tz\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"fewer than three tokens ignored",
     "V\t1A2B\nV\t1A2B\t;Al\nV\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"other record letters ignored",
     "X\t1A2B\tNo\nVD\t1A2B\tNo\nV\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"blanks do not make a letter",
     " V\t1A2B\tNo\nV\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"second vendor line stops",
     "V\t1A2B\tAlpha\nV\t1A2B\tAgain\nD\t3C4D\tBeta\n",
     kAll,
     {kNotFound, "Alpha", ""}},
    {"second device line stops",
     "V\t1A2B\tAlpha\nD\t3C4D\tBeta\nD\t3C4D\tAgain\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"devices of other vendors",
     "V\t0001\tOne\nD\t3C4D\tWrong\nV\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"subsystems of other devices",
     "V\t1A2B\tAlpha\nD\t1111\tOne\nO\t1A2B\tWrong\nS\t0001\tWrong\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"subsystem of another subsystem vendor",
     "V\t1A2B\tAlpha\nD\t3C4D\tBeta\nO\t9999\tBeta\nS\t0001\tWrong\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    // Each subsystem comes as an O line and an S line: a later O line of the same subsystem
    // vendor must not replace the subsystem's name found before it.
    {"first of several subsystems",
     "V\t1A2B\tAlpha\nD\t3C4D\tBeta\nO\t1A2B\tBeta\nS\t0001\tFirst\nO\t1A2B\tBeta\nS\t0002\tSecond"
     "\n",
     kAll,
     {kOk, "Alpha", "First"}},
    {"last of several subsystems",
     "V\t1A2B\tAlpha\nD\t3C4D\tBeta\nO\t1A2B\tBeta\nS\t0001\tFirst\nO\t1A2B\tBeta\nS\t0002\tSecond"
     "\n",
     {0x1A2B, 0x3C4D, 0x1A2B, 0x0002},
     {kOk, "Alpha", "Second"}},
    // Identifiers: up to four hexadecimal digits are read; a token that starts with none
    // is no identifier, and the records nested in such a line match nothing either.
    {"digits beyond the fourth not read",
     "V\t1A2B5\tAlpha\nD\t3C4Dzz\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"spaces before the digits",
     "V\t  1a2b\tAlpha\nD\t 3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"short identifiers", "V\t0\tZero\nD\tF\tFifteen\n", {0, 0xF, 0, 0}, {kOk, "Zero", "Fifteen"}},
    {"vendor not hexadecimal", "V\tZZZZ\tBad\nD\t0000\tZero\n", {0, 0, 0, 0}, {kNotFound, "", ""}},
    {"device not hexadecimal",
     "V\t0000\tZero\nD\t-1\tBad\nO\t0000\tBad\n",
     {0, 0, 0, 0},
     {kNotFound, "Zero", ""}},
    {"devices below a bad vendor line",
     "V\t1A2B\tAlpha\nV\tnone\tBad\nD\t3C4D\tBeta\n",
     {0x1A2B, 0x3C4D, 0, 0},
     {kNotFound, "Alpha", ""}},
    // A record before any line it could belong to belongs to nothing, not to vendor FFFF
    // or device 0.
    {"device before any vendor",
     "D\t0000\tOrphan\nV\tFFFF\tIllegal\n",
     {0xFFFF, 0, 0, 0},
     {kNotFound, "Illegal", ""}},
    {"subsystem vendor before any device",
     "V\t1A2B\tAlpha\nO\t1A2B\tOrphan\nD\t3C4D\tBeta\n",
     {0x1A2B, 0, 0x1A2B, 0},
     {kNotFound, "Alpha", ""}},
    // The line buffer's pieces: a line of more than 8450 characters is read in pieces.
    {"line after a full piece",
     kFull + "V\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kOk, "Alpha", "Beta"}},
    {"piece boundary in a record",
     kFull.substr(7) + "V\t1A2B\tAlpha\nD\t3C4D\tBeta\n",
     kAll,
     {kNotFound, "", ""}},
    {"empty file", "", kAll, {kNotFound, "", ""}},
    {"only comments", "; V\t1A2B\tAlpha\n;D\t3C4D\tBeta\n", kAll, {kNotFound, "", ""}},
};

TEST(DeviceNames, Cases) {
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string path =
            testsupport::WriteTempFile("ids" + std::to_string(n++) + ".db", c.database);
        EXPECT_EQ(Lookup(path, c.ids), c.expected);
    }
}

// A name longer than its buffer is cut to capacity - 1 bytes and terminated; the lookup's
// status does not change. A capacity of 0 leaves the buffer untouched.
TEST(DeviceNames, NamesCutToTheirBuffers) {
    const std::string path = testsupport::WriteTempFile("cut.db", kBase);
    EXPECT_EQ(Lookup(path, kAll, 6), (Result{kOk, "Alpha", "Delta"}));
    EXPECT_EQ(Lookup(path, kAll, 5), (Result{kOk, "Alph", "Delt"}));
    EXPECT_EQ(Lookup(path, kAll, 1), (Result{kOk, "", ""}));
    EXPECT_STATUS(Lookup(path, kAll, 0).status, kOk);

    // The longest name a line can hold: the piece's 8450 characters less the letter, the
    // identifier and two tabs.
    const std::string longName(9000, 'n');
    const std::string longPath =
        testsupport::WriteTempFile("long.db", "V\t1A2B\t" + longName + "\nD\t3C4D\tBeta\n");
    const Result r = Lookup(longPath, kAll, 10000);
    EXPECT_STATUS(r.status, kOk);
    EXPECT_EQ(r.vendor, longName.substr(0, 8450 - 7));
    EXPECT_EQ(r.device, "Beta");
}

TEST(DeviceNames, MissingFileAndBadArguments) {
    char vendor[16] = "junk";
    char device[16] = "junk";
    uint32_t vendorSize = sizeof vendor;
    uint32_t deviceSize = sizeof device;
    const std::string missing = testsupport::TempDirectory() + "missing.db";
    EXPECT_STATUS(MireLookupDeviceNames(1, 2, 3, 4, missing.c_str(), vendor, &vendorSize, device,
                                        &deviceSize),
                  MIRE_E_NOT_FOUND);
    EXPECT_STREQ(vendor, "");  // emptied first
    EXPECT_STREQ(device, "");
    EXPECT_EQ(vendorSize, 0u);
    EXPECT_EQ(deviceSize, 0u);

    // Bad arguments touch neither buffer; each size that is given reports 0.
    const std::string path = testsupport::WriteTempFile("args.db", kBase);
    struct Args {
        const char* fileName;
        bool vendorBuffer, vendorSizeGiven, deviceBuffer, deviceSizeGiven;
    };
    const Args bad[] = {
        {nullptr, true, true, true, true},       {"", true, true, true, true},
        {path.c_str(), false, true, true, true}, {path.c_str(), true, false, true, true},
        {path.c_str(), true, true, false, true}, {path.c_str(), true, true, true, false},
        {nullptr, false, false, false, false},
    };
    for (const Args& a : bad) {
        strcpy(vendor, "junk");
        strcpy(device, "junk");
        vendorSize = deviceSize = 16;
        EXPECT_STATUS(MireLookupDeviceNames(0x1A2B, 0x3C4D, 0, 0, a.fileName,
                                            a.vendorBuffer ? vendor : nullptr,
                                            a.vendorSizeGiven ? &vendorSize : nullptr,
                                            a.deviceBuffer ? device : nullptr,
                                            a.deviceSizeGiven ? &deviceSize : nullptr),
                      MIRE_E_BAD_PARAMETER);
        EXPECT_STREQ(vendor, "junk");
        EXPECT_STREQ(device, "junk");
        EXPECT_EQ(vendorSize, a.vendorSizeGiven ? 0u : 16u);
        EXPECT_EQ(deviceSize, a.deviceSizeGiven ? 0u : 16u);
    }
}

// Lookups share no state: threads splitting different lines at the same time each get
// their own answers (a tokeniser that keeps its position in a global would mix them up).
TEST(DeviceNames, ConcurrentLookups) {
    const std::string one = testsupport::WriteTempFile("one.db", kBase);
    std::string other;
    // The numbers are decimal digits read as hexadecimal, 0x1000 to 0x1199, so none equals 0x5E6F
    // and a lookup must get past all 200 lines before it reaches Omega.
    for (int i = 0; i < 200; ++i)
        other += "V\t" + std::to_string(1000 + i) + "\tvendor\tx\tx\n";
    other += "V\t5E6F\tOmega\t\t\tx\nD\t7A8B\tPsi\tx\n";
    const std::string two = testsupport::WriteTempFile("two.db", other);
    std::vector<std::thread> threads;
    // One counter per thread, sized before the threads start, so they write to separate elements
    // and need no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it; what is captured by reference outlives the
        // threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Threads 0 and 2 begin with one.db, 1 and 3 with two.db, and each then
                // alternates, so both files tend to be in use at once.
                const bool first = (t + i) % 2 == 0;
                const Result expected =
                    first ? Result{kOk, "Alpha", "Delta"} : Result{kOk, "Omega", "Psi"};
                const Ids ids = first ? kAll : Ids{0x5E6F, 0x7A8B, 0, 0};
                char vendor[16];
                char device[16];
                uint32_t vendorSize = sizeof vendor;
                uint32_t deviceSize = sizeof device;
                // No assertions on these threads: only the count of wrong answers.
                const MireStatus status = MireLookupDeviceNames(
                    ids.vendor, ids.device, ids.subVendor, ids.subDevice,
                    (first ? one : two).c_str(), vendor, &vendorSize, device, &deviceSize);
                wrong[t] +=
                    !(Result{status, vendor, device} == expected &&
                      vendorSize == expected.vendor.size() && deviceSize == expected.device.size());
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(DeviceNames, AllocationFailureReleasesEverything) {
    const std::string path = testsupport::WriteTempFile("alloc.db", kBase);
    const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
        char vendor[16] = "junk";
        char device[16] = "junk";
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        const MireStatus status =
            MireLookupDeviceNames(kAll.vendor, kAll.device, kAll.subVendor, kAll.subDevice,
                                  path.c_str(), vendor, &vendorSize, device, &deviceSize);
        if (mire::heap_testing::FailureFired()) {
            EXPECT_STATUS(status, MIRE_E_NO_MEMORY);
            EXPECT_STREQ(vendor, "");
            EXPECT_STREQ(device, "");
            EXPECT_EQ(vendorSize + deviceSize, 0u);
        } else {
            EXPECT_STATUS(status, MIRE_OK);
            EXPECT_STREQ(device, "Delta");
        }
    });
    EXPECT_EQ(allocations, 1u);
}

}  // namespace
