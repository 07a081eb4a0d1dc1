// Windows Sockets 2: the library opened per operation, host names, host lookup and the
// address-string calls.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <string.h>

#include "net_platform.h"

namespace {

using mire::platform::AddressText;

// For the two address-string calls, WSAEINVAL means the input could not be read as an address and
// WSAEFAULT that the output buffer is too small.
AddressText MapSocketError(int error) {
    switch (error) {
        case WSAEINVAL:
            return AddressText::kInvalid;
        case WSAEFAULT:
            return AddressText::kFault;
        default:
            return AddressText::kFailed;
    }
}

// A zeroed socket address of the family; its length in *length.
sockaddr* SocketAddress(sockaddr_storage* storage, bool ipv6, int* length) {
    // Zeroing also clears the port and the IPv6 scope id, which WSAAddressToStringA would
    // otherwise append to the text.
    memset(storage, 0, sizeof *storage);
    storage->ss_family = ipv6 ? AF_INET6 : AF_INET;
    *length = ipv6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    return reinterpret_cast<sockaddr*>(storage);
}

// Points into storage at the address field: 16 bytes for IPv6, 4 for IPv4, in network order.
uint8_t* AddressBytes(sockaddr_storage* storage, bool ipv6) {
    if (ipv6) return reinterpret_cast<sockaddr_in6*>(storage)->sin6_addr.s6_addr;
    return reinterpret_cast<uint8_t*>(&reinterpret_cast<sockaddr_in*>(storage)->sin_addr);
}

}  // namespace

namespace mire::platform {

// Each success must be paired with one CloseSockets, as Winsock counts its startups. The outputs
// are set only on success; a wVersion of 0x0202 gives 2 and 2.
bool OpenSockets(uint8_t* major, uint8_t* minor) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    *major = LOBYTE(data.wVersion);
    *minor = HIBYTE(data.wVersion);
    return true;
}

void CloseSockets() {
    WSACleanup();
}

bool ReadHostName(char* buffer, uint32_t capacity) {
    // gethostname takes an int, so a larger capacity is clamped rather than turning negative.
    const int room = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    return gethostname(buffer, room) == 0;
}

// *size changes only on overflow, when it becomes the size needed with the terminator. On success
// the length left in room is dropped.
ComputerName ReadComputerName(char* buffer, uint32_t* size) {
    DWORD room = *size;
    if (GetComputerNameA(buffer, &room)) return ComputerName::kOk;
    if (GetLastError() != ERROR_BUFFER_OVERFLOW) return ComputerName::kFailed;
    *size = room;
    return ComputerName::kOverflow;
}

// gethostbyname gives this thread's own storage, read here before anything else runs on the
// thread.
MireStatus LookupHost(const char* name, const HostVisitor& visitor) {
    // Winsock answers a null name with this host's own entry, so that case needs no branch here.
    const hostent* host = gethostbyname(name);
    if (host == nullptr) return MIRE_E_SYSTEM;
    visitor.officialName(visitor.context, host->h_name != nullptr ? host->h_name : "");
    // The name has already been reported, so a host without IPv4 addresses still succeeds, with no
    // address visited.
    if (host->h_addrtype != AF_INET || host->h_length != 4) return MIRE_OK;
    for (char** at = host->h_addr_list; *at != nullptr; ++at) {
        uint32_t address = 0;
        memcpy(&address, *at, sizeof address);
        visitor.address(visitor.context, address);
    }
    return MIRE_OK;
}

// Unreadable text gives INADDR_NONE (0xFFFFFFFF), the same value as 255.255.255.255.
uint32_t ReadDottedAddress(const char* text) {
    return inet_addr(text);
}

bool DottedText(uint32_t address, char text[16]) {
    in_addr value;
    value.s_addr = address;
    const char* dotted = inet_ntoa(value);
    if (dotted == nullptr) return false;
    const size_t length = strnlen(dotted, 15);
    memcpy(text, dotted, length);
    text[length] = '\0';
    return true;
}

AddressText TextToAddress(bool ipv6, const char* text, uint8_t* bytes) {
    sockaddr_storage storage;
    int length = 0;
    sockaddr* address = SocketAddress(&storage, ipv6, &length);
    // The call takes the text as writable but does not change it.
    if (WSAStringToAddressA(const_cast<char*>(text), storage.ss_family, nullptr, address,
                            &length) != 0)
        return MapSocketError(WSAGetLastError());
    // Reached only on success, so bytes is untouched on failure. It must hold 16 bytes for IPv6
    // and 4 for IPv4.
    memcpy(bytes, AddressBytes(&storage, ipv6), ipv6 ? 16 : 4);
    return AddressText::kOk;
}

AddressText AddressToText(bool ipv6, const uint8_t* bytes, char* text, uint32_t* length) {
    sockaddr_storage storage;
    int addressLength = 0;
    sockaddr* address = SocketAddress(&storage, ipv6, &addressLength);
    // Must follow SocketAddress, which clears the whole storage.
    memcpy(AddressBytes(&storage, ipv6), bytes, ipv6 ? 16 : 4);
    DWORD room = *length;
    const int result =
        WSAAddressToStringA(address, static_cast<DWORD>(addressLength), nullptr, text, &room);
    *length = room;
    // *length has been updated on either outcome: to the characters written, terminator included,
    // or with kFault to the number needed.
    return result == 0 ? AddressText::kOk : MapSocketError(WSAGetLastError());
}

}  // namespace mire::platform
