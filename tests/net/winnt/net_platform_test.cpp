// Windows only: every operation closes Windows Sockets exactly as often as it opened it, on
// its failing paths too, and the portable dotted reader is the system's inet_addr.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "mire_net.h"
#include "net_test_support.h"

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
