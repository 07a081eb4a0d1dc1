// The started flag, host names, resolution and the listing of the machine's own addresses on
// the real system. Only names the machine answers itself are resolved here (this host, the
// loopback name, dotted text); names that need the resolver's network run in the network
// namespace of the linux tests.
#include <set>
#include <string>
#include <vector>

#include "mire_net.h"
#include "mire_runtime.h"
#include "net_test_support.h"
#include "test_support.h"

namespace {

using nettest::Ipv4;

// Host names, the domain, resolution and address listing are checked against the machine the tests
// run on, so few results can be written down in advance. The tests compare calls with each other
// instead: a size or count query with the full call, one encoding with the other, an absent name
// with the host's own. Resolve and List pass the public calls one entry more than they announce
// and check that it stays unwritten. The first test starts and stops the service itself, and the
// rest use fixtures that do so around each test.
class HostNames : public nettest::Started {};
class LocalAddresses : public nettest::Started {};

// Required arguments are checked first, then the started flag.
TEST(NetStartup, OperationsWaitForTheStart) {
    MireNetShutdown();
    char text[64];
    uint32_t size = sizeof text;
    uint32_t count = 0;
    uint32_t address = 0;
    MireWChar wide[64];
    uint8_t bytes[16] = {};
    MireIpv4Text slots[2];
    MireAddressEntry entries[2];
    const auto all = [&] {
        return std::vector<MireStatus>{
            MireGetHostName(text, &size),
            MireGetHostNameUtf16(wide, &size),
            MireGetDomainName(text, &size),
            MireResolveHostIpv4("localhost", &count, slots),
            MireParseIpv4("1.2.3.4", &address),
            MireFormatIpv4(0, text, &size),
            MireParseAddress(MIRE_ADDR_IPV4, "1.2.3.4", bytes, &size),
            MireFormatAddress(MIRE_ADDR_IPV4, bytes, 4, text, &size),
            MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries),
        };
    };
    for (MireStatus status : all())
        EXPECT_STATUS(status, MIRE_E_NOT_STARTED);

    const std::vector<MireStatus> absent = {
        MireGetHostName(nullptr, &size),
        MireGetHostName(text, nullptr),
        MireGetHostNameUtf16(wide, nullptr),
        MireGetDomainName(text, nullptr),
        MireResolveHostIpv4("localhost", nullptr, slots),
        MireParseIpv4(nullptr, &address),
        MireParseIpv4("1.2.3.4", nullptr),
        MireFormatIpv4(0, nullptr, &size),
        MireFormatIpv4(0, text, nullptr),
        MireParseAddress(MIRE_ADDR_IPV4, nullptr, bytes, &size),
        MireParseAddress(MIRE_ADDR_IPV4, "1.2.3.4", nullptr, &size),
        MireParseAddress(MIRE_ADDR_IPV4, "1.2.3.4", bytes, nullptr),
        MireFormatAddress(MIRE_ADDR_IPV4, nullptr, 4, text, &size),
        MireFormatAddress(MIRE_ADDR_IPV4, bytes, 4, nullptr, &size),
        MireFormatAddress(MIRE_ADDR_IPV4, bytes, 4, text, nullptr),
        MireGetLocalAddresses(MIRE_LIST_ALL, nullptr, entries),
    };
    for (MireStatus status : absent)
        EXPECT_STATUS(status, MIRE_E_NOT_SUPPORTED);
    EXPECT_STATUS(MireGetLocalAddresses(3, &count, entries), MIRE_E_BAD_PARAMETER);

    // Starting holds nothing, however often: one shut-down ends it.
    EXPECT_EQ(testsupport::ForEachAllocationFailure([](uint32_t) {
                  EXPECT_EQ(MireNetStartup(), MIRE_TRUE);
                  EXPECT_EQ(MireNetStartup(), MIRE_TRUE);
                  MireNetShutdown();
              }),
              0u);
    EXPECT_EQ(MireNetStartup(), MIRE_TRUE);
    EXPECT_EQ(MireNetStartup(), MIRE_TRUE);
    size = sizeof text;
    EXPECT_STATUS(MireGetHostName(text, &size), MIRE_OK);
    MireNetShutdown();
    MireNetShutdown();
    size = sizeof text;
    for (MireStatus status : all())
        EXPECT_STATUS(status, MIRE_E_NOT_STARTED);
}

TEST_F(HostNames, NameInBothEncodings) {
    char name[256];
    uint32_t size = sizeof name;
    ASSERT_STATUS(MireGetHostName(name, &size), MIRE_OK);
    ASSERT_GT(strlen(name), 0u);
    EXPECT_EQ(size, strlen(name) + 1);

    uint32_t wideSize = 0;
    ASSERT_STATUS(MireGetHostNameUtf16(nullptr, &wideSize), MIRE_OK);
    EXPECT_EQ(wideSize, 2 * (strlen(name) + 1));
    std::vector<MireWChar> wide(wideSize / 2);
    ASSERT_STATUS(MireGetHostNameUtf16(wide.data(), &wideSize), MIRE_OK);
    for (size_t i = 0; i <= strlen(name); ++i)
        EXPECT_EQ(wide[i], static_cast<MireWChar>(name[i])) << i;
    uint32_t small = 2;
    EXPECT_STATUS(MireGetHostNameUtf16(wide.data(), &small), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(small, 2u);
}

// A name that does not fit falls back to the computer name, which does not fit either: its
// size is reported.
TEST_F(HostNames, NameLargerThanTheBuffer) {
    char name[2] = {'?', '?'};
    uint32_t size = 1;
    EXPECT_STATUS(MireGetHostName(name, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_GT(size, 1u);
    EXPECT_EQ(name[0], '\0');
    EXPECT_EQ(name[1], '?');
    std::vector<char> room(size);
    ASSERT_STATUS(MireGetHostName(room.data(), &size), MIRE_OK);
    EXPECT_EQ(size, strlen(room.data()) + 1);
    size = 0;
    EXPECT_STATUS(MireGetHostName(name, &size), MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(name[1], '?');
}

TEST_F(HostNames, DomainSizeQueryAndRoom) {
    uint32_t size = 0;
    ASSERT_STATUS(MireGetDomainName(nullptr, &size), MIRE_OK);
    ASSERT_GE(size, 1u);
    std::vector<char> domain(size, '?');
    uint32_t exact = size;
    ASSERT_STATUS(MireGetDomainName(domain.data(), &exact), MIRE_OK);
    EXPECT_EQ(exact, size);
    EXPECT_EQ(strlen(domain.data()) + 1, size);
    if (size > 1) {
        uint32_t small = size - 1;
        EXPECT_STATUS(MireGetDomainName(domain.data(), &small), MIRE_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(small, size);
    }
}

std::vector<std::string> Resolve(const char* name, uint32_t slots, MireStatus* status,
                                 uint32_t* count) {
    // The extra last entry is the guard, and it also keeps the list pointer non-null when slots is
    // 0. That matters because a null list asks for a count, while an empty one is too small.
    std::vector<MireIpv4Text> list(slots + 1);
    for (auto& slot : list)
        memcpy(slot.text, "untouched", 10);
    *count = slots;
    *status = MireResolveHostIpv4(name, count, list.data());
    std::vector<std::string> texts;
    // On return count may exceed slots, since addresses that did not fit are counted too, so both
    // limits are needed to read only real entries.
    for (uint32_t i = 0; i < slots && i < *count; ++i)
        texts.emplace_back(list[i].text);
    EXPECT_STREQ(list[slots].text, "untouched") << "a slot past the list was written";
    return texts;
}

// Dotted text resolves to itself; the loopback name to the loopback address. Addresses that
// do not fit are counted; without a list they are only counted.
TEST_F(HostNames, ResolveCountsAddressesThatDoNotFit) {
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    EXPECT_EQ(Resolve("10.1.2.3", 4, &status, &count), std::vector<std::string>{"10.1.2.3"});
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, 1u);

    const std::vector<std::string> loopback = Resolve("localhost", 4, &status, &count);
    ASSERT_STATUS(status, MIRE_OK);
    ASSERT_GE(count, 1u);
    EXPECT_EQ(loopback[0], "127.0.0.1");

    const uint32_t found = count;
    EXPECT_TRUE(Resolve("localhost", 0, &status, &count).empty());
    EXPECT_STATUS(status, MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, found);
    count = 0;
    EXPECT_STATUS(MireResolveHostIpv4("localhost", &count, nullptr), MIRE_OK);
    EXPECT_EQ(count, found);
}

// An absent or empty name is this host, the same as its own name.
TEST_F(HostNames, AbsentNameIsThisHost) {
    char name[256];
    uint32_t size = sizeof name;
    ASSERT_STATUS(MireGetHostName(name, &size), MIRE_OK);
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    const std::vector<std::string> own = Resolve(name, 16, &status, &count);
    ASSERT_STATUS(status, MIRE_OK);
    ASSERT_GE(count, 1u);
    for (const char* absent : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(Resolve(absent, 16, &status, &count), own);
        EXPECT_STATUS(status, MIRE_OK);
    }
}

TEST_F(HostNames, ResolveAndDomainRelease) {
    testsupport::ForEachAllocationFailure([](uint32_t) {
        MireIpv4Text slots[4];
        uint32_t count = 4;
        const MireStatus status = MireResolveHostIpv4("localhost", &count, slots);
        EXPECT_STATUS(status, mire::heap_testing::FailureFired() ? MIRE_E_NO_MEMORY : MIRE_OK);
    });
    testsupport::ForEachAllocationFailure([](uint32_t) {
        uint32_t size = 0;
        const MireStatus status = MireGetDomainName(nullptr, &size);
        EXPECT_STATUS(status, mire::heap_testing::FailureFired() ? MIRE_E_NO_MEMORY : MIRE_OK);
    });
}

std::vector<MireAddressEntry> List(uint32_t mode, uint32_t capacity, MireStatus* status,
                                   uint32_t* count) {
    // One entry past the capacity serves as the guard. The odd value in reserved also lets the
    // listing test prove that the call sets that field to 0.
    std::vector<MireAddressEntry> entries(capacity + 1);
    for (auto& entry : entries) {
        entry.family = 0xEEEE;
        entry.reserved = 0xEEEE;
        memcpy(entry.text, "untouched", 10);
    }
    *count = capacity;
    *status = MireGetLocalAddresses(mode, count, entries.data());
    EXPECT_EQ(entries[capacity].family, 0xEEEE) << "an entry past the list was written";
    // Drops the guard and the unfilled entries. When more addresses were counted than fit, the
    // capacity is the limit.
    entries.resize(capacity < *count ? capacity : *count);
    return entries;
}

// Whatever the machine has: the IPv4 addresses of its name first, then IPv6 ones global,
// site-local, link-local; each text reads back as an address of its family; a query
// without a list counts the same.
TEST_F(LocalAddresses, ListingIsOrderedAndReadsBack) {
    uint32_t counted = 0;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_ALL, &counted, nullptr), MIRE_OK);
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    const std::vector<MireAddressEntry> entries = List(MIRE_LIST_ALL, 64, &status, &count);
    ASSERT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, counted);
    int lastRank = -1;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.reserved, 0);
        uint8_t bytes[16];
        uint32_t size = sizeof bytes;
        ASSERT_STATUS(MireParseAddress(entry.family, entry.text, bytes, &size), MIRE_OK)
            << entry.text;
        const int rank = entry.family == MIRE_ADDR_IPV4 ? 0
                         : MireIsIpv6LinkLocal(bytes)   ? 3
                         : MireIsIpv6SiteLocal(bytes)   ? 2
                                                        : 1;
        EXPECT_GE(rank, lastRank) << entry.text << " is out of order";
        lastRank = rank;
    }

    uint32_t ipv4 = 0;
    uint32_t ipv6 = 0;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV4, &ipv4, nullptr), MIRE_OK);
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV6, &ipv6, nullptr), MIRE_OK);
    EXPECT_EQ(ipv4 + ipv6, counted);
    EXPECT_GE(ipv4, 1u);
}

// With fewer entries than IPv4 addresses no entry is written and all are counted.
TEST_F(LocalAddresses, TooFewEntriesWriteNoIpv4Entry) {
    uint32_t counted = 0;
    ASSERT_STATUS(MireGetLocalAddresses(MIRE_LIST_ALL, &counted, nullptr), MIRE_OK);
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    List(MIRE_LIST_ALL, 0, &status, &count);
    EXPECT_STATUS(status, MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, counted);
}

TEST_F(LocalAddresses, ListingReleasesEverything) {
    testsupport::ForEachAllocationFailure([](uint32_t) {
        MireAddressEntry entries[16];
        uint32_t count = 16;
        const MireStatus status = MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries);
        // A node that cannot be allocated only leaves its address out.
        if (mire::heap_testing::FailureFired() && status != MIRE_OK) {
            EXPECT_STATUS(status, MIRE_E_NO_MEMORY);
        } else {
            EXPECT_STATUS(status, MIRE_OK);
        }
    });
}

}  // namespace
