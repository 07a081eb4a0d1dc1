#include <string.h>

#include <string>

#include "ipc_internal.h"
#include "mire_digest.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

// A record with kind-specific fields behind the header, as the object operations use.
struct SampleRecord {
    MireObject header;
    uint64_t fields[3];
};
constexpr uint32_t kRecordSize = sizeof(SampleRecord);
constexpr uint32_t kWideBytes = 512;

std::string DigestOf(const std::string& name) {
    char hex[33];
    uint32_t size = sizeof hex;
    EXPECT_STATUS(MireDigestStringHex(name.c_str(), hex, &size), MIRE_OK);
    return hex;
}

// Keeps the low byte of each unit, which loses nothing for the ASCII names compared here. The
// input must be zero-terminated, so call it only after a build that succeeded.
std::string Narrow(const MireWChar* wide) {
    std::string out;
    for (; *wide != 0; ++wide)
        out += static_cast<char>(*wide);
    return out;
}

// Sets the global-namespace flag for one scope.
class NamespaceFlag {
  public:
    // The old flag is saved in the initializer list, before the body overwrites it. The destructor
    // puts it back even when a failed ASSERT returns early from the test.
    explicit NamespaceFlag(uint16_t flag) : saved_(mire::ipc::GlobalNamespaceFlag()) {
        mire::ipc::SetGlobalNamespaceFlag(flag);
    }
    ~NamespaceFlag() { mire::ipc::SetGlobalNamespaceFlag(saved_); }

  private:
    uint16_t saved_;
};

TEST(ObjectNames, PrefixPerKindAndOneDigestPerName) {
    NamespaceFlag flag(0);
    const char* const prefixes[] = {"ovmirmtx", "ovmirsmp", "ovmirshm", "ovmirevt", "ovmirrwl"};
    // The name's zero byte is part of the digest; letters are upper case.
    const std::string digest = "147A664A2CA9410911E61986D3F0D52A";
    for (uint32_t kind = 1; kind <= 5; ++kind) {
        MireWChar wide[kWideBytes / 2];
        // Kinds run from 1 to 5, so kind - 1 indexes the prefixes. The buffer size is passed in
        // bytes, 512 for these 256 units.
        MireObject* record = MireBuildObjectName("abc", wide, sizeof wide, kRecordSize, kind);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->kind, kind);
        // The name sits in the same block, right behind the fixed part.
        EXPECT_EQ(record->name, reinterpret_cast<char*>(record) + kRecordSize);
        EXPECT_EQ(std::string(record->name), prefixes[kind - 1] + digest);
        EXPECT_EQ(Narrow(wide), record->name);
        // One free is enough for both record and name, as they share a block; record->name must
        // not be read afterwards.
        MireFree(record);
    }
}

TEST(ObjectNames, GlobalPrefixOnlyForFlagOne) {
    struct Case {
        uint16_t flag;
        const char* prefix;
    };
    // The value 2 rules out a test for non-zero and 0xFFFF a test of the lowest bit: the flag has
    // to equal 1 exactly.
    const Case cases[] = {{0, ""}, {1, "Global\\"}, {2, ""}, {0xFFFF, ""}};
    const std::string name = "a name with spaces / and \\ and \xC3\xA9";
    for (const auto& c : cases) {
        NamespaceFlag flag(c.flag);
        MireWChar wide[kWideBytes / 2];
        MireObject* record =
            MireBuildObjectName(name.c_str(), wide, sizeof wide, kRecordSize, MIRE_OBJECT_MUTEX);
        ASSERT_NE(record, nullptr);
        const std::string expected = std::string(c.prefix) + "ovmirmtx" + DigestOf(name);
        EXPECT_EQ(record->name, expected) << "flag " << c.flag;
        EXPECT_EQ(Narrow(wide), expected);
        MireFree(record);
    }
}

// The derived name has a fixed length whatever the caller's name, and any bytes serve.
TEST(ObjectNames, AnyNameLengthAndBytes) {
    NamespaceFlag flag(0);
    for (const std::string& name :
         {std::string("x"), std::string(100000, 'n'), std::string("\xFF\xFE\x80 not UTF-8")}) {
        // A null buffer of size 0 asks for the record alone, without a UTF-16 copy.
        MireObject* record =
            MireBuildObjectName(name.c_str(), nullptr, 0, kRecordSize, MIRE_OBJECT_EVENT);
        ASSERT_NE(record, nullptr);
        // Eight prefix characters and 32 digest digits make 40, for one input byte as for 100000.
        EXPECT_EQ(strlen(record->name), 40u);
        EXPECT_EQ(std::string(record->name), "ovmirevt" + DigestOf(name));
        MireFree(record);
    }
}

// The UTF-16 name needs 41 units (82 bytes), or 48 units (96 bytes) in the global namespace.
TEST(ObjectNames, WideBufferSize) {
    struct Case {
        uint16_t flag;
        uint32_t size;
        bool fits;
    };
    // Each limit is paired with a size one byte short of it. 82 bytes fit without the prefix but
    // not with it, because "Global\" adds 7 units, or 14 bytes. Two bytes would hold just a
    // terminator, which is not enough for a named record.
    const Case cases[] = {{0, 82, true}, {0, 81, false}, {0, 2, false},
                          {1, 96, true}, {1, 95, false}, {1, 82, false}};
    for (const auto& c : cases) {
        NamespaceFlag flag(c.flag);
        MireWChar wide[kWideBytes / 2];
        const int64_t before = mire::heap_testing::LiveBlocks();
        MireObject* record =
            MireBuildObjectName("sized", wide, c.size, kRecordSize, MIRE_OBJECT_SEMAPHORE);
        EXPECT_EQ(record != nullptr, c.fits) << "flag " << c.flag << ", " << c.size << " bytes";
        if (record != nullptr) {
            EXPECT_EQ(Narrow(wide), record->name);
        }
        // Also reached with a null record when the build was refused, so the count below covers
        // both outcomes.
        MireFree(record);
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
    }
}

TEST(ObjectNames, UnnamedRecords) {
    // The non-zero fill makes the zero found in wide[0] proof that the call wrote a terminator
    // there.
    MireWChar wide[4] = {0x55, 0x55, 0x55, 0x55};
    MireObject* record =
        MireBuildObjectName(nullptr, wide, sizeof wide, kRecordSize, MIRE_OBJECT_MUTEX);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name, nullptr);
    EXPECT_EQ(record->kind, MIRE_OBJECT_MUTEX);
    EXPECT_EQ(wide[0], 0);
    MireFree(record);

    // A buffer of one byte cannot hold a zero unit and is left alone.
    uint8_t oneByte[2] = {0x77, 0x77};
    record = MireBuildObjectName(nullptr, reinterpret_cast<MireWChar*>(oneByte), 1, kRecordSize,
                                 MIRE_OBJECT_MUTEX);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(oneByte[0], 0x77);
    // The second byte lies outside the stated size and would show a whole unit written despite the
    // limit.
    EXPECT_EQ(oneByte[1], 0x77);
    MireFree(record);

    // A record of exactly the header's size is the smallest accepted; one byte less is refused in
    // RefusedWithNothingLeft.
    record = MireBuildObjectName(nullptr, nullptr, 0, sizeof(MireObject), MIRE_OBJECT_EVENT);
    ASSERT_NE(record, nullptr);
    MireFree(record);
}

TEST(ObjectNames, RefusedWithNothingLeft) {
    const int64_t before = mire::heap_testing::LiveBlocks();
    MireWChar wide[kWideBytes / 2];
    struct Case {
        const char* name;
        uint32_t recordSize;
        uint32_t kind;
    };
    // In the last case, 0xFFFFFFF0 plus the 41 bytes of an unprefixed name and its zero would wrap
    // to 25 in 32 bits, giving a block far too small for the record.
    const Case cases[] = {
        {"", kRecordSize, MIRE_OBJECT_MUTEX},  // empty name
        {"ok", kRecordSize, 0},                // bad kinds, named and unnamed
        {"ok", kRecordSize, 6},
        {nullptr, kRecordSize, 0},
        {nullptr, kRecordSize, 0xFFFFFFFF},
        {"ok", sizeof(MireObject) - 1, MIRE_OBJECT_MUTEX},  // no room for the header
        {"ok", 0xFFFFFFF0u, MIRE_OBJECT_MUTEX},             // size overflows with the name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MireBuildObjectName(c.name, wide, sizeof wide, c.recordSize, c.kind), nullptr)
            << (c.name ? c.name : "(absent)") << ", size " << c.recordSize << ", kind " << c.kind;
    }
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

TEST(ObjectNames, AllocationFailureLeavesNothing) {
    // The cast gives both list elements the same type, which the braced list needs for deduction.
    for (const char* name : {"failing", static_cast<const char*>(nullptr)}) {
        const uint32_t allocations = testsupport::ForEachAllocationFailure([&](uint32_t) {
            MireWChar wide[kWideBytes / 2];
            MireObject* record =
                MireBuildObjectName(name, wide, sizeof wide, kRecordSize, MIRE_OBJECT_MUTEX);
            // Checked in both directions: a null record only when the injected failure fired, and
            // no record when it did.
            EXPECT_EQ(record == nullptr, mire::heap_testing::FailureFired());
            MireFree(record);
        });
        // Named and unnamed records both cost a single allocation, so there is no half-built state
        // to undo.
        EXPECT_EQ(allocations, 1u);
    }
    testsupport::ForEachAllocationFailure([](uint32_t) {
        MireObject* record = MireAllocRwLockRecord("rw", kRecordSize);
        EXPECT_EQ(record == nullptr, mire::heap_testing::FailureFired());
        MireFreeRwLockRecord(record);
    });
}

TEST(RwLockRecords, BuiltAndFreedByKind) {
    NamespaceFlag flag(0);
    const int64_t before = mire::heap_testing::LiveBlocks();
    MireObject* record = MireAllocRwLockRecord("lock", kRecordSize);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, MIRE_OBJECT_RWLOCK);
    EXPECT_EQ(std::string(record->name), "ovmirrwl" + DigestOf("lock"));
    MireFreeRwLockRecord(record);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);

    MireObject* unnamed = MireAllocRwLockRecord(nullptr, kRecordSize);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->name, nullptr);
    MireFreeRwLockRecord(unnamed);
    // An empty name is an error, unlike a null one, which gives an unnamed record.
    EXPECT_EQ(MireAllocRwLockRecord("", kRecordSize), nullptr);

    // Records of other kinds are not this operation's to free.
    MireObject* mutex = MireBuildObjectName("m", nullptr, 0, kRecordSize, MIRE_OBJECT_MUTEX);
    ASSERT_NE(mutex, nullptr);
    MireFreeRwLockRecord(mutex);
    // The mutex record is still live after the call above, hence one block more than at the start
    // and the MireFree that follows.
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before + 1);
    MireFree(mutex);
    MireFreeRwLockRecord(nullptr);
    EXPECT_EQ(mire::heap_testing::LiveBlocks(), before);
}

}  // namespace
