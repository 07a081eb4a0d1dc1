// The adapter query on linux: the interfaces' IPv6 addresses from getifaddrs, copied into
// the caller's buffer as compact records, so that the portable buffer size and overflow
// retry serve both platforms.
//
// Every Ethernet-framed interface counts as Ethernet: wireless interfaces report the same
// hardware type, so they are listed alike. Interfaces of any other hardware type (loopback,
// tunnels, which have no link-layer address at all) are of another kind. "Up" means up and
// running, that is with carrier, as an adapter whose medium is disconnected is not up on
// Windows.
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <netpacket/packet.h>

#include <string.h>

#include "net_platform.h"

namespace {

using mire::platform::AdapterKind;

// The buffer: a 32-bit count, then one record per address.
struct AddressRecord {
    uint8_t kind;  // an AdapterKind
    uint8_t up;
    uint8_t address[16];
};

constexpr uint32_t kHeaderBytes = sizeof(uint32_t);

AdapterKind KindOf(const ifaddrs* list, const char* name) {
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_PACKET ||
            strcmp(at->ifa_name, name) != 0)
            continue;
        const auto* link = reinterpret_cast<const sockaddr_ll*>(at->ifa_addr);
        return link->sll_hatype == ARPHRD_ETHER ? AdapterKind::kEthernet : AdapterKind::kOther;
    }
    return AdapterKind::kOther;
}

}  // namespace

namespace mire::platform {

AdapterQueryOpen OpenAdapterQuery(const char*, void** query) {
    *query = nullptr;
    return AdapterQueryOpen::kOpen;
}

void CloseAdapterQuery(void*) {}

AdapterQueryResult RunAdapterQuery(void*, void* buffer, uint32_t* size) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return AdapterQueryResult::kFailed;
    uint32_t count = 0;
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr != nullptr && at->ifa_addr->sa_family == AF_INET6) ++count;
    }
    const uint64_t needed = kHeaderBytes + uint64_t{count} * sizeof(AddressRecord);
    if (needed > UINT32_MAX) {
        freeifaddrs(list);
        return AdapterQueryResult::kFailed;
    }
    if (needed > *size) {
        freeifaddrs(list);
        *size = static_cast<uint32_t>(needed);
        return AdapterQueryResult::kOverflow;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    memcpy(bytes, &count, sizeof count);
    uint8_t* out = bytes + kHeaderBytes;
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET6) continue;
        AddressRecord record;
        record.kind = static_cast<uint8_t>(KindOf(list, at->ifa_name));
        record.up = (at->ifa_flags & IFF_UP) != 0 && (at->ifa_flags & IFF_RUNNING) != 0;
        memcpy(record.address, &reinterpret_cast<const sockaddr_in6*>(at->ifa_addr)->sin6_addr,
               sizeof record.address);
        memcpy(out, &record, sizeof record);
        out += sizeof record;
    }
    freeifaddrs(list);
    return AdapterQueryResult::kOk;
}

void ForEachAdapterAddress(const void* buffer, AdapterAddressVisitor visit, void* context) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t count = 0;
    memcpy(&count, bytes, sizeof count);
    const uint8_t* at = bytes + kHeaderBytes;
    for (uint32_t i = 0; i < count; ++i, at += sizeof(AddressRecord)) {
        AddressRecord record;
        memcpy(&record, at, sizeof record);
        visit(context, static_cast<AdapterKind>(record.kind), record.up != 0, record.address);
    }
}

}  // namespace mire::platform
