// The three exports against the real stand-in module, driven by profiles.
#include <string.h>

#include <string>

#include "identity.h"
#include "test_support.h"
#include "vyrncfg.h"

namespace {

constexpr const char* kModule = "qwvbas32.dll";

// The base library finds its profile through an environment variable, which outlives a single
// test, so TearDown resets it and the next test does not inherit the last profile.
class Exports : public testing::Test {
  protected:
    void TearDown() override { testsupport::SetEnvironment("QWVBAS_PROFILE", nullptr); }

    // Points the stand-in at a profile of these lines.
    void UseProfile(const std::string& lines) {
        // The counter gives each profile of a test its own file name: profile-1, then profile-2.
        // gtest builds a fresh fixture for every test, so the numbering starts over with each one.
        std::string path =
            testsupport::WriteTempFile("profile-" + std::to_string(++profiles_), lines);
        testsupport::SetEnvironment("QWVBAS_PROFILE", path.c_str());
    }

    // Statuses and outputs of one round of the three exports, kept together so that a test can
    // compare what was returned with what was written.
    struct Result {
        int32_t infoStatus, typeStatus, supportedStatus;
        uint32_t systemId, systemIdExt, hostValue3;
        uint16_t probeOk;
        uint32_t type, supported;
    };

    // Calls all three exports, checking after each that the base library is gone again.
    Result CallAll() {
        Result r{};
        // The sentinels tell an output that was never touched from one that was written. The probe
        // flag is expected to be 0 or 1 when written, so 0xBEEF still there means the export left
        // it alone.
        r.probeOk = 0xBEEF;
        r.type = r.supported = 0xDEAD;
        r.infoStatus = VYRNGetSystemInfo(&r.systemId, &r.systemIdExt, &r.hostValue3, &r.probeOk);
        EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
        r.typeStatus = VYRNGetSysType(&r.type);
        EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
        r.supportedStatus = VYRNGetSupportedSysType(&r.supported);
        EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule));
        return r;
    }

  private:
    int profiles_ = 0;
};

TEST_F(Exports, ClassifiesThroughTheBaseLibrary) {
    struct Case {
        const char* profile;
        uint32_t type, supported;
    };
    // Third and fourth rows: 254 defers to the extended value 309, whose type follows the probe.
    // Status 0 gives type 4 and status 7 gives type 1, while the supported type stays 5 for both.
    // In the last row 0xFE is 254 and 0x165 is 357, so it also shows that hexadecimal, comments,
    // blank lines, spaces and a carriage return are accepted.
    const Case cases[] = {
        {"system_id=124\n", 2, 2},
        {"system_id=254\nsystem_id_ext=124\n", 2, 2},
        {"system_id=254\nsystem_id_ext=309\nprobe_status=0\n", 4, 5},
        {"system_id=254\nsystem_id_ext=309\nprobe_status=7\n", 1, 5},
        {"system_id=142\nprobe_status=1\n", 1, 1},
        {"system_id=254\nsystem_id_ext=371\nstructure_found=yes\n", 0, 0},
        {"system_id=100\nstructure_found=yes\n", 4, 4},
        {"system_id=100\nstructure_found=no\n", 0, 0},
        {"# comment\n\n system_id = 0xFE \r\nsystem_id_ext=0x165\n", 4, 5},
    };
    for (const auto& c : cases) {
        UseProfile(c.profile);
        Result r = CallAll();
        EXPECT_EQ(r.infoStatus, 0) << c.profile;
        EXPECT_EQ(r.typeStatus, 0) << c.profile;
        EXPECT_EQ(r.supportedStatus, 0) << c.profile;
        EXPECT_EQ(r.type, c.type) << c.profile;
        EXPECT_EQ(r.supported, c.supported) << c.profile;
    }
}

TEST_F(Exports, HandsBackTheRawIdentity) {
    // Classification looks at the low byte of the first value and the low half of the second, here
    // 0xFE and 0x1234. The identity export must hand back all the bits instead. A probe status of
    // 5 is no failure of the call: it only turns the flag to 0.
    UseProfile(
        "system_id=0x1FE\nsystem_id_ext=0xABCD1234\nhost_value3=0xCAFEF00D\nprobe_status=5\n");
    Result r = CallAll();
    ASSERT_EQ(r.infoStatus, 0);
    EXPECT_EQ(r.systemId, 0x1FEu);
    EXPECT_EQ(r.systemIdExt, 0xABCD1234u);
    EXPECT_EQ(r.hostValue3, 0xCAFEF00Du);
    EXPECT_EQ(r.probeOk, 0);
}

TEST_F(Exports, FailuresOfTheBaseLibrary) {
    struct Case {
        const char* profile;
        int32_t info, type;  // the two type operations share their status
        bool probeWritten;
    };
    // The rows follow the order of the queries. A failed host info or probe stops all three
    // exports with -1. The table and structure queries concern only the type operations, so the
    // identity call still returns 0 there. A table result of 2 is a failure, unlike a probe result
    // of 2, and of the table versions tried both 0 and 2 are refused. A table length of 0 is not
    // an error.
    const Case cases[] = {
        {"hostinfo_result=0\n", -1, -1, false},
        {"probe_result=0\n", -1, -1, false},
        {"probe_result=2\nprobe_status=0\n", 0, 0, true},  // any non-zero probe result is success
        {"table_result=0\n", 0, 256, true},
        {"table_result=2\n", 0, 256, true},
        {"table_status=1\n", 0, 256, true},
        {"table_version=2\n", 0, 256, true},
        {"table_version=0\n", 0, 256, true},
        {"structure_result=0\n", 0, -1, true},
        {"structure_result=2\n", 0, -1, true},
        {"table_length=0\nstructure_found=yes\n", 0, 0, true},
        {"system_id=oops\n", -1, -1, false},  // a malformed profile fails every call
        {"unknown_key=1\n", -1, -1, false},
        {"system_id\n", -1, -1, false},
    };
    for (const auto& c : cases) {
        UseProfile(c.profile);
        Result r = CallAll();
        EXPECT_EQ(r.infoStatus, c.info) << c.profile;
        EXPECT_EQ(r.typeStatus, c.type) << c.profile;
        EXPECT_EQ(r.supportedStatus, c.type) << c.profile;
        // The flag must keep its sentinel when the identity call fails, so a caller never sees a
        // half-filled answer in it.
        EXPECT_EQ(r.probeOk != 0xBEEF, c.probeWritten) << c.profile;
        // CallAll preset both values to 0xDEAD, so a zero here proves that the failing export
        // cleared its output itself.
        if (c.type != 0) {
            EXPECT_EQ(r.type, 0u) << c.profile;
            EXPECT_EQ(r.supported, 0u) << c.profile;
        }
    }
    // A profile that is named but does not exist must fail the call, not fall back to default
    // answers.
    testsupport::SetEnvironment("QWVBAS_PROFILE",
                                (testsupport::TempDirectory() + "missing-profile").c_str());
    EXPECT_EQ(CallAll().infoStatus, -1);
}

// One pointer is null at a time while the others are valid, so each parameter's own check has to
// produce the -1.
TEST_F(Exports, AbsentPointersLoadNothing) {
    uint32_t a = 0, b = 0, c = 0;
    uint16_t probe = 0;
    EXPECT_EQ(VYRNGetSysType(nullptr), -1);
    EXPECT_EQ(VYRNGetSupportedSysType(nullptr), -1);
    EXPECT_EQ(VYRNGetSystemInfo(nullptr, &b, &c, &probe), -1);
    EXPECT_EQ(VYRNGetSystemInfo(&a, nullptr, &c, &probe), -1);
    EXPECT_EQ(VYRNGetSystemInfo(&a, &b, nullptr, &probe), -1);
    EXPECT_EQ(VYRNGetSystemInfo(&a, &b, &c, nullptr), -1);
}

TEST_F(Exports, AllocationFailures) {
    UseProfile("system_id=254\nsystem_id_ext=309\nstructure_found=yes\n");
    // Each export's call with its answer in *value: the identity operation writes the probe
    // flag only on success.
    struct Case {
        const char* what;
        // The two type exports already have this signature. The identity export takes four
        // pointers, so a lambda adapts it; the lambda must capture nothing, or it would not
        // convert to a function pointer.
        int32_t (*call)(uint32_t* value);
        uint32_t value;
        uint32_t allocations;  // the module record, then (type operations) the structure buffer
    };
    const Case cases[] = {
        {"VYRNGetSystemInfo",
         [](uint32_t* value) {
             uint32_t ext = 0, third = 0;
             uint16_t probe = 0xBEEF;
             const int32_t status = VYRNGetSystemInfo(value, &ext, &third, &probe);
             EXPECT_EQ(probe, status == 0 ? 1 : 0xBEEF);
             return status;
         },
         254, 1},
        {"VYRNGetSysType", VYRNGetSysType, 4, 2},
        {"VYRNGetSupportedSysType", VYRNGetSupportedSysType, 5, 2},
    };
    for (const Case& c : cases) {
        // The callback also has to cope with a run in which no failure fired, where the export
        // must succeed. Otherwise n names the allocation that failed: for a type operation, n = 1
        // is the module record and gives -1, n = 2 is the structure buffer and gives 272. In
        // either case the base library must be unloaded again.
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t n) {
            uint32_t value = 0xDEAD;
            const int32_t status = c.call(&value);
            EXPECT_FALSE(testsupport::ModuleIsLoaded(kModule)) << c.what;
            const int32_t expected = !mire::heap_testing::FailureFired() ? 0 : n == 1 ? -1 : 272;
            EXPECT_EQ(status, expected) << c.what << ", allocation " << n;
            if (status == 0) {
                EXPECT_EQ(value, c.value) << c.what;
            } else if (c.allocations > 1) {
                EXPECT_EQ(value, 0u) << c.what;  // the type operations clear it first
            }
        });
        // Pins the number of allocations as well, so an export that gains one fails here until its
        // error path has been considered.
        EXPECT_EQ(allocations, c.allocations) << c.what;
    }
}

// The request block as the base library sees it, checked by a second stand-in written here:
// the probe's fields, and the structure query's reuse of the command-1 block.
uint8_t seenProbe[basehw::kRequestSize];
uint8_t seenStructure[basehw::kRequestSize];
// ProbeCommand and ProbeSmbiosStructure take a plain function, which can carry no state, so the
// requests are left in file-scope arrays. Each request is copied before the answer is written into
// the same block; copying later would record the answer's status in place of what the caller sent.
uint16_t QWVBAS_CALL RecordingCommand(uint8_t* request) {
    switch (basehw::Get32(request, basehw::kCommand)) {
        case basehw::kProbe:
            memcpy(seenProbe, request, sizeof seenProbe);
            basehw::Put32(request, basehw::kStatus, 0);
            return 1;
        case basehw::kTableInfo:
            basehw::Put32(request, basehw::kStatus, 0);
            basehw::Put16(request, basehw::kTableVersion, 1);
            // An arbitrary length that is easy to recognise when it turns up again in the
            // structure request.
            basehw::Put16(request, basehw::kTableLength, 0x1234);
            request[200] = 0x5A;  // must still be there for command 2
            return 1;
        case basehw::kStructure:
            memcpy(seenStructure, request, sizeof seenStructure);
            basehw::Put32(request, basehw::kStatus, 0);
            return 1;
    }
    return 0;
}

TEST(RequestBlock, LayoutOfTheCommands) {
    uint16_t probeOk = 0;
    ASSERT_TRUE(ProbeCommand(RecordingCommand, &probeOk));
    EXPECT_EQ(probeOk, 1);
    // Spelled out byte by byte instead of through the basehw accessors, so that a wrong offset in
    // those accessors cannot hide itself by being used on both sides.
    const uint8_t expectedProbe[16] = {41, 0, 0, 0, 0, 0, 0, 0, 0x28, 0x10, 12, 0, 0, 0, 5, 0};
    EXPECT_EQ(memcmp(seenProbe, expectedProbe, sizeof expectedProbe), 0);
    // The rest of the block must be zero, not leftover memory.
    for (size_t i = 16; i < sizeof seenProbe; ++i)
        ASSERT_EQ(seenProbe[i], 0) << i;

    uint16_t structureOk = 0;
    ASSERT_EQ(ProbeSmbiosStructure(RecordingCommand, &structureOk), 0);
    EXPECT_EQ(structureOk, 1);
    EXPECT_EQ(basehw::Get8(seenStructure, 8), 38);
    EXPECT_EQ(basehw::Get16(seenStructure, 9), 0);
    // The length answered by the table query has to appear at both offsets, 11 and 22, of the
    // structure request.
    EXPECT_EQ(basehw::Get16(seenStructure, 11), 0x1234);
    EXPECT_EQ(basehw::Get16(seenStructure, 22), 0x1234);
    EXPECT_EQ(seenStructure[200], 0x5A);
    // The address differs from run to run, so only its presence can be checked.
    EXPECT_NE(basehw::GetAddress(seenStructure, 13), nullptr);
}

}  // namespace
