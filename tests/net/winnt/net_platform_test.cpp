// Windows only: every operation closes Windows Sockets exactly as often as it opened it, on
// its failing paths too; the portable dotted reader is the system's inet_addr; and the
// adapter listing over stand-in adapter libraries of known contents.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "mire_net.h"
#include "net_test_support.h"
#include "net_testing.h"
#include "test_support.h"

namespace {

class SocketsBalance : public nettest::Started {};

// The test holds one open of its own around the operations: an operation that closed once
// too often would close it, one that forgot to close would leave a second open behind.
TEST_F(SocketsBalance, EveryPathClosesWhatItOpened) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    char text[256];
    uint32_t size = 0;
    uint32_t count = 0;
    uint32_t address = 0;
    MireWChar wide[256];
    uint8_t bytes[16] = {};
    MireIpv4Text slots[2];
    MireAddressEntry entries[4];
    const auto reset = [&] { size = sizeof text; };
    reset();
    MireGetHostName(text, &size);
    size = 1;
    MireGetHostName(text, &size);
    reset();
    MireGetHostNameUtf16(wide, &size);
    size = 0;
    MireGetDomainName(nullptr, &size);
    size = 0;
    MireGetDomainName(text, &size);
    count = 2;
    MireResolveHostIpv4("localhost", &count, slots);
    count = 0;
    MireResolveHostIpv4("localhost", &count, slots);
    MireResolveHostIpv4("1.2.3.4", &count, nullptr);
    MireParseIpv4("1.2.3.4", &address);
    MireParseIpv4("1.2.3.4x", &address);
    reset();
    MireFormatIpv4(0, text, &size);
    size = 1;
    MireFormatIpv4(0, text, &size);
    reset();
    MireParseAddress(MIRE_ADDR_IPV6, "::1", bytes, &size);
    reset();
    MireParseAddress(MIRE_ADDR_IPV6, "::1::", bytes, &size);
    reset();
    MireParseAddress(7, "::1", bytes, &size);
    size = 2;
    MireParseAddress(MIRE_ADDR_IPV4, "1.2.3.4", bytes, &size);
    reset();
    MireFormatAddress(MIRE_ADDR_IPV6, bytes, 16, text, &size);
    size = 1;
    MireFormatAddress(MIRE_ADDR_IPV6, bytes, 16, text, &size);
    reset();
    MireFormatAddress(MIRE_ADDR_IPV6, bytes, 4, text, &size);
    count = 4;
    MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries);
    count = 0;
    MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries);
    MireGetLocalAddresses(MIRE_LIST_IPV6, &count, nullptr);

    EXPECT_EQ(WSACleanup(), 0) << "an operation closed Windows Sockets once too often";
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR) << "an operation left Windows Sockets open";
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(DottedReader, IsTheSystemsInetAddr) {
    for (const auto& c : nettest::kDottedCases)
        EXPECT_EQ(inet_addr(c.text), c.address) << "\"" << c.text << "\"";
}

}  // namespace

namespace {

// The listing against the stand-in adapter libraries beside this program.
class AdapterStandIn : public nettest::Started {
  protected:
    void SetUp() override {
        nettest::Started::SetUp();
        mire::net_testing::SetAdapterLibrary(kStandIn);
    }
    void TearDown() override {
        mire::net_testing::SetAdapterLibrary(nullptr);
        testsupport::SetEnvironment("MIRE_ADAPTER_STANDIN", nullptr);
        testsupport::SetEnvironment("MIRE_ADAPTER_STANDIN_CALLS", nullptr);
        nettest::Started::TearDown();
    }

    // Lists in `mode` with the stand-in behaving as `behaviour`; the texts written, and the
    // buffer sizes the query was called with in *calls.
    static std::vector<std::string> List(const char* behaviour, uint32_t mode, uint32_t capacity,
                                         MireStatus* status, uint32_t* count,
                                         std::vector<uint32_t>* calls = nullptr) {
        testsupport::SetEnvironment("MIRE_ADAPTER_STANDIN", behaviour);
        testsupport::SetEnvironment("MIRE_ADAPTER_STANDIN_CALLS", "");
        std::vector<MireAddressEntry> entries(capacity);
        *count = capacity;
        *status = MireGetLocalAddresses(mode, count, entries.data());
        EXPECT_FALSE(testsupport::ModuleIsLoaded(kStandIn)) << "the adapter library stays loaded";
        std::vector<std::string> texts;
        const bool listed = *status == MIRE_OK || *status == MIRE_E_BUFFER_TOO_SMALL;
        for (uint32_t i = 0; listed && i < capacity && i < *count; ++i)
            texts.emplace_back(entries[i].text);
        if (calls != nullptr) {
            calls->clear();
            char text[512] = "";
            GetEnvironmentVariableA("MIRE_ADAPTER_STANDIN_CALLS", text, sizeof text);
            for (const char* p = text; *p != '\0';) {
                char* end = nullptr;
                calls->push_back(static_cast<uint32_t>(strtoul(p, &end, 10)));
                p = *end == ',' ? end + 1 : end;
            }
        }
        return texts;
    }

    static uint32_t Ipv4Count() {
        uint32_t count = 0;
        EXPECT_STATUS(MireGetLocalAddresses(MIRE_LIST_IPV4, &count, nullptr), MIRE_OK);
        return count;
    }

    static constexpr const char* kStandIn = "net_adapter_standin.dll";
    static inline const std::vector<std::string> kListed = {
        "2001:db8:1::1", "2001:db8:2::2", "fec0:1::1", "fec0:2::2", "fe80::1:1", "fe80::2:2"};
};

// Wired and wireless adapters that are up, by scope, each pass in adapter order; nothing
// from loopback, tunnel, or adapters down, with the lower layer down or dormant.
TEST_F(AdapterStandIn, FilterAndOrder) {
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    EXPECT_EQ(List("list", MIRE_LIST_IPV6, 16, &status, &count), kListed);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, 6u);
    const uint32_t ipv4 = Ipv4Count();
    const std::vector<std::string> all = List("list", MIRE_LIST_ALL, 32, &status, &count);
    EXPECT_STATUS(status, MIRE_OK);
    ASSERT_EQ(count, ipv4 + 6);
    EXPECT_EQ(std::vector<std::string>(all.begin() + ipv4, all.end()), kListed);
    EXPECT_TRUE(List("list", MIRE_LIST_IPV6, 4, &status, &count) ==
                std::vector<std::string>(kListed.begin(), kListed.begin() + 4));
    EXPECT_STATUS(status, MIRE_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(count, 6u);
}

// A list that grows between the calls is asked for again until it fits, a few times; the
// size it needed is where the next listing starts.
TEST_F(AdapterStandIn, GrowingListIsRetried) {
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    std::vector<uint32_t> calls;
    EXPECT_EQ(List("growing", MIRE_LIST_IPV6, 16, &status, &count, &calls), kListed);
    EXPECT_STATUS(status, MIRE_OK);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1], 6000u);
    EXPECT_EQ(calls[2], 6500u);
    EXPECT_EQ(calls[3], 7000u);
    List("list", MIRE_LIST_IPV6, 16, &status, &count, &calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_GE(calls[0], 7000u);

    EXPECT_TRUE(List("endless", MIRE_LIST_IPV6, 16, &status, &count, &calls).empty());
    EXPECT_STATUS(status, MIRE_E_SYSTEM);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(calls.size(), 4u);
}

TEST_F(AdapterStandIn, NoDataFailureAndMissingQuery) {
    MireStatus status = MIRE_OK;
    uint32_t count = 0;
    const uint32_t ipv4 = Ipv4Count();
    List("nodata", MIRE_LIST_IPV6, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, 0u);
    List("nodata", MIRE_LIST_ALL, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, ipv4);

    List("fail", MIRE_LIST_ALL, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_E_SYSTEM);
    EXPECT_EQ(count, 16u);

    // Without the query only IPv4 addresses are listed; without the library the listing
    // of IPv6 addresses fails.
    mire::net_testing::SetAdapterLibrary("net_adapter_noquery.dll");
    List("list", MIRE_LIST_ALL, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, ipv4);
    EXPECT_FALSE(testsupport::ModuleIsLoaded("net_adapter_noquery.dll"));
    mire::net_testing::SetAdapterLibrary("mire-no-such-library.dll");
    List("list", MIRE_LIST_IPV6, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_E_SYSTEM);
    List("list", MIRE_LIST_IPV4, 16, &status, &count);
    EXPECT_STATUS(status, MIRE_OK);
    EXPECT_EQ(count, ipv4);
}

TEST_F(AdapterStandIn, ListingReleasesEverything) {
    testsupport::SetEnvironment("MIRE_ADAPTER_STANDIN", "growing");
    const uint32_t ipv4 = Ipv4Count();
    testsupport::ForEachAllocationFailure([ipv4](uint32_t) {
        MireAddressEntry entries[32];
        uint32_t count = 32;
        const MireStatus status = MireGetLocalAddresses(MIRE_LIST_ALL, &count, entries);
        if (!mire::heap_testing::FailureFired()) {
            EXPECT_STATUS(status, MIRE_OK);
            EXPECT_EQ(count, ipv4 + 6);
        } else if (status == MIRE_OK) {
            EXPECT_EQ(count, ipv4 + 5);  // a node not allocated leaves its address out
        } else {
            EXPECT_STATUS(status, MIRE_E_NO_MEMORY);
        }
        EXPECT_FALSE(testsupport::ModuleIsLoaded(kStandIn));
    });
}

}  // namespace
