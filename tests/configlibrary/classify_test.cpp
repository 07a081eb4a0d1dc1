#include "identity.h"
#include "test_support.h"

namespace {

constexpr uint32_t kRuleTwo[] = {124, 127, 129, 131, 132, 154, 155, 156, 162, 166, 203,
                                 205, 208, 209, 217, 225, 226, 234, 236, 238, 239};
constexpr uint32_t kRuleThree[] = {142, 202, 206, 218, 222, 223, 224, 237, 267,
                                   284, 292, 308, 309, 321, 323, 357, 358, 359};

bool In(const uint32_t* table, size_t n, uint32_t id) {
    for (size_t i = 0; i < n; ++i) {
        if (table[i] == id) return true;
    }
    return false;
}

// Reaches an identifier the way the base library would report it: directly when it fits a
// byte, else through the extended field.
uint32_t Classify(uint32_t id, uint16_t probeOk, uint16_t structureOk) {
    return id < 256 && id != 254 ? ClassifySystem(id, 0, 0, probeOk, structureOk)
                                 : ClassifySystem(254, id, 0, probeOk, structureOk);
}

TEST(Classification, EveryIdentifierFindsItsRule) {
    for (uint32_t id = 0; id <= 1024; ++id) {
        for (uint16_t probe : {0, 1}) {
            for (uint16_t structure : {0, 1}) {
                uint32_t expected;
                if (id == 371 || id == 384 || id == 430) {
                    expected = 0;
                } else if (In(kRuleTwo, std::size(kRuleTwo), id)) {
                    expected = 2;
                } else if (In(kRuleThree, std::size(kRuleThree), id)) {
                    expected = probe ? 4 : 1;
                } else {
                    expected = structure ? 4 : 0;
                }
                ASSERT_EQ(Classify(id, probe, structure), expected)
                    << "id " << id << " probe " << probe << " structure " << structure;
            }
        }
    }
}

TEST(Classification, SlotsAndFlagsAreReadAtTheirWidths) {
    // Only the low byte of the first slot and the low half of the second count.
    EXPECT_EQ(ClassifySystem(124, 0, 0, 0, 0), 2u);
    EXPECT_EQ(ClassifySystem(254, 124, 0, 0, 0), 2u);
    EXPECT_EQ(ClassifySystem(0x100 | 124, 0, 0, 0, 0), 2u);
    EXPECT_EQ(ClassifySystem(0xFFFFFF00 | 254, 0x10000 | 124, 0, 0, 0), 2u);
    // 254 through the extended field does not defer again.
    EXPECT_EQ(ClassifySystem(254, 254, 0, 0, 1), 4u);
    EXPECT_EQ(ClassifySystem(254, 254, 0, 0, 0), 0u);
    // Any non-zero probe flag counts; the structure flag must be exactly 1.
    EXPECT_EQ(ClassifySystem(142, 0, 0, 0x100, 0), 4u);
    EXPECT_EQ(ClassifySystem(254, 309, 0, 2, 0), 4u);
    EXPECT_EQ(ClassifySystem(100, 0, 0, 0, 2), 0u);
    EXPECT_EQ(ClassifySystem(100, 0, 0, 0, 0x101), 0u);
    // The third value plays no part.
    EXPECT_EQ(ClassifySystem(100, 0, 0xFFFFFFFF, 0, 1), 4u);
    EXPECT_EQ(ClassifySystem(254, 371, 0, 1, 1), 0u);
    EXPECT_EQ(ClassifySystem(371, 0, 0, 1, 1), 4u);  // 371 does not fit the byte: 115
}

TEST(Classification, SupportedTypes) {
    for (uint32_t ext : {309u, 321u, 323u, 357u, 358u, 359u}) {
        for (uint32_t hardware : {1u, 4u}) {
            EXPECT_EQ(SupportedSystemType(254, ext, hardware), 5u) << ext;
        }
    }
    // Neighbours, and identifiers that do not come through the extended field.
    for (uint32_t ext : {308u, 310u, 322u, 356u, 360u, 124u}) {
        EXPECT_EQ(SupportedSystemType(254, ext, 2), 2u) << ext;
    }
    EXPECT_EQ(SupportedSystemType(0x100 | 254, 0x10000 | 309, 4), 5u);
    EXPECT_EQ(SupportedSystemType(253, 309, 4), 4u);
    EXPECT_EQ(SupportedSystemType(124, 0, 2), 2u);
    EXPECT_EQ(SupportedSystemType(100, 0, 0), 0u);
}

TEST(ProcessNotifications, CountAttachAndDetach) {
    // A detach with no attach before it changes nothing.
    EXPECT_EQ(IsLibraryDetached(), 0u);
    EXPECT_EQ(HandleProcessNotification(0), 0);
    EXPECT_EQ(IsLibraryDetached(), 0u);

    EXPECT_EQ(HandleProcessNotification(1), 1);
    EXPECT_EQ(HandleProcessNotification(1), 1);
    EXPECT_EQ(HandleProcessNotification(2), 1);  // thread attach and detach do nothing
    EXPECT_EQ(HandleProcessNotification(3), 1);
    EXPECT_EQ(HandleProcessNotification(0), 1);
    EXPECT_EQ(IsLibraryDetached(), 0u);
    EXPECT_EQ(HandleProcessNotification(0), 1);
    EXPECT_EQ(IsLibraryDetached(), 1u);
    EXPECT_EQ(HandleProcessNotification(0), 0);
    EXPECT_EQ(IsLibraryDetached(), 1u);
    // A new attach after the full detach clears the flag again.
    EXPECT_EQ(HandleProcessNotification(1), 1);
    EXPECT_EQ(IsLibraryDetached(), 0u);
    EXPECT_EQ(HandleProcessNotification(0), 1);
    EXPECT_EQ(IsLibraryDetached(), 1u);
}

}  // namespace
