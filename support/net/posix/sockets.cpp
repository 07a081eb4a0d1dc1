// The name services on linux: the host's name, the re-entrant resolver and this host's own
// IPv4 addresses from its interfaces. There is no sockets library to open, and the
// address-text forms come from the portable grammar, since the system's readers accept
// other forms than the Windows ones that are the layer's contract.
#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string.h>

#include "address_grammar.h"
#include "mire_text.h"
#include "net_internal.h"
#include "net_platform.h"

namespace {

using mire::platform::AddressText;
using mire::platform::HostVisitor;

// The resolver's work area grows from here up to the largest size tried.
constexpr uint32_t kFirstResolverBytes = 1024;
constexpr uint32_t kLastResolverBytes = 1u << 20;

// One answer of gethostbyname_r, in a work area from the layer's heap (glibc's
// gethostbyname shares one static answer between all threads).
class HostAnswer {
  public:
    HostAnswer() = default;
    ~HostAnswer() { MireFree(buffer_); }
    HostAnswer(const HostAnswer&) = delete;
    HostAnswer& operator=(const HostAnswer&) = delete;

    // MIRE_OK with host() set, MIRE_E_SYSTEM when the name does not resolve,
    // MIRE_E_NO_MEMORY when the work area cannot be had.
    MireStatus Resolve(const char* name) {
        for (uint32_t size = kFirstResolverBytes; size <= kLastResolverBytes; size *= 2) {
            MireFree(buffer_);
            buffer_ = static_cast<char*>(MireAlloc(size));
            if (buffer_ == nullptr) return MIRE_E_NO_MEMORY;
            hostent* result = nullptr;
            int error = 0;
            const int rc = gethostbyname_r(name, &entry_, buffer_, size, &result, &error);
            if (rc == ERANGE) continue;
            if (rc != 0 || result == nullptr) return MIRE_E_SYSTEM;
            return MIRE_OK;
        }
        return MIRE_E_SYSTEM;
    }

    const hostent& host() const { return entry_; }

  private:
    hostent entry_{};
    char* buffer_ = nullptr;
};

void VisitAddresses(const hostent& host, const HostVisitor& visitor) {
    if (host.h_addrtype != AF_INET || host.h_length != 4) return;
    for (char** at = host.h_addr_list; *at != nullptr; ++at) {
        uint32_t address = 0;
        memcpy(&address, *at, sizeof address);
        visitor.address(visitor.context, address);
    }
}

// The IPv4 addresses of the interfaces that are up and running, loopback excluded, in the
// system's interface order; returns how many there were.
uint32_t VisitInterfaceAddresses(const HostVisitor& visitor) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return 0;
    uint32_t count = 0;
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET) continue;
        if ((at->ifa_flags & IFF_LOOPBACK) != 0 || (at->ifa_flags & IFF_UP) == 0 ||
            (at->ifa_flags & IFF_RUNNING) == 0)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
        visitor.address(visitor.context, address->sin_addr.s_addr);
        ++count;
    }
    freeifaddrs(list);
    return count;
}

// This host, as Windows Sockets gives it for its own name: the official name from the
// resolver (the host name itself when that does not know it), the addresses of the
// interfaces; only without them the resolver's addresses, or the loopback address.
MireStatus LookupThisHost(const char* hostName, const HostVisitor& visitor) {
    HostAnswer answer;
    const MireStatus resolved = answer.Resolve(hostName);
    if (resolved == MIRE_E_NO_MEMORY) return resolved;
    const bool known = resolved == MIRE_OK && answer.host().h_name != nullptr;
    visitor.officialName(visitor.context, known ? answer.host().h_name : hostName);
    if (VisitInterfaceAddresses(visitor) != 0) return MIRE_OK;
    if (resolved == MIRE_OK) {
        VisitAddresses(answer.host(), visitor);
    } else {
        visitor.address(visitor.context, htonl(INADDR_LOOPBACK));
    }
    return MIRE_OK;
}

}  // namespace

namespace mire::platform {

bool OpenSockets(uint8_t* major, uint8_t* minor) {
    *major = 2;
    *minor = 2;
    return true;
}

void CloseSockets() {}

// gethostname fails with ENAMETOOLONG when the name does not fit.
bool ReadHostName(char* buffer, uint32_t capacity) {
    return capacity > 0 && gethostname(buffer, capacity) == 0 &&
           memchr(buffer, '\0', capacity) != nullptr;
}

ComputerName ReadComputerName(char* buffer, uint32_t* size) {
    utsname names;
    if (uname(&names) != 0) return ComputerName::kFailed;
    const size_t needed = strlen(names.nodename) + 1;
    if (needed > *size) {
        *size = static_cast<uint32_t>(needed);
        return ComputerName::kOverflow;
    }
    memcpy(buffer, names.nodename, needed);
    return ComputerName::kOk;
}

MireStatus LookupHost(const char* name, const HostVisitor& visitor) {
    char hostName[mire::net::kHostNameBytes];
    const bool haveHostName = ReadHostName(hostName, sizeof hostName);
    if (name == nullptr) {
        if (!haveHostName) return MIRE_E_SYSTEM;
        return LookupThisHost(hostName, visitor);
    }
    if (haveHostName && MireCompareTextNoCase(name, hostName, sizeof hostName) == 0)
        return LookupThisHost(name, visitor);

    HostAnswer answer;
    const MireStatus resolved = answer.Resolve(name);
    if (resolved != MIRE_OK) return resolved;
    visitor.officialName(visitor.context,
                         answer.host().h_name != nullptr ? answer.host().h_name : name);
    VisitAddresses(answer.host(), visitor);
    return MIRE_OK;
}

uint32_t ReadDottedAddress(const char* text) {
    return mire::net::ReadInetAddress(text);
}

bool DottedText(uint32_t address, char text[16]) {
    in_addr value;
    value.s_addr = address;
    return inet_ntop(AF_INET, &value, text, 16) != nullptr;
}

AddressText TextToAddress(bool ipv6, const char* text, uint8_t* bytes) {
    return mire::net::ReadAddressText(ipv6, text, bytes) ? AddressText::kOk : AddressText::kInvalid;
}

// As WSAAddressToStringA: too small a buffer stores the length needed.
AddressText AddressToText(bool ipv6, const uint8_t* bytes, char* text, uint32_t* length) {
    char written[mire::net::kAddressTextBytes];
    const uint32_t needed = mire::net::WriteAddressText(ipv6, bytes, written) + 1;
    if (needed > *length) {
        *length = needed;
        return AddressText::kFault;
    }
    memcpy(text, written, needed);
    *length = needed;
    return AddressText::kOk;
}

}  // namespace mire::platform
