// The adapter query: GetAdaptersAddresses, looked up at run time in its library so that the
// layer loads on systems that lack it.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include "net_platform.h"

namespace {

using GetAdaptersAddressesFn = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);

// Skip anycast, multicast and DNS-server addresses and friendly names; include prefixes.
constexpr ULONG kQueryFlags = 0x3E;

constexpr DWORD kEthernet = 6;   // IF_TYPE_ETHERNET_CSMACD
constexpr DWORD kWireless = 71;  // IF_TYPE_IEEE80211

// Gives null when the library has no such export. The lookup is repeated for each query, so the
// library handle is the only state to keep between calls.
GetAdaptersAddressesFn FindQuery(HMODULE library) {
    return reinterpret_cast<GetAdaptersAddressesFn>(
        reinterpret_cast<void*>(GetProcAddress(library, "GetAdaptersAddresses")));
}

}  // namespace

namespace mire::platform {

// On kOpen, *query receives the library handle itself, which the caller owns until
// CloseAdapterQuery. On the two failures *query is left untouched.
AdapterQueryOpen OpenAdapterQuery(const char* name, void** query) {
    HMODULE library = LoadLibraryA(name);
    if (library == nullptr) return AdapterQueryOpen::kNoLibrary;
    if (FindQuery(library) == nullptr) {
        // Drops the reference just taken, so a failed open leaves nothing to close.
        FreeLibrary(library);
        return AdapterQueryOpen::kNoQuery;
    }
    *query = library;
    return AdapterQueryOpen::kOpen;
}

void CloseAdapterQuery(void* query) {
    FreeLibrary(static_cast<HMODULE>(query));
}

AdapterQueryResult RunAdapterQuery(void* query, void* buffer, uint32_t* size) {
    ULONG room = *size;
    // The found pointer is called unchecked: query must come from a successful OpenAdapterQuery,
    // which has already found the export. AF_INET6 limits the answer to IPv6 addresses.
    const ULONG result = FindQuery(static_cast<HMODULE>(query))(
        AF_INET6, kQueryFlags, nullptr, static_cast<PIP_ADAPTER_ADDRESSES>(buffer), &room);
    switch (result) {
        case NO_ERROR:
            return AdapterQueryResult::kOk;
        // Only this case changes *size, to the bytes needed, so the caller can retry with a larger
        // buffer.
        case ERROR_BUFFER_OVERFLOW:
            *size = room;
            return AdapterQueryResult::kOverflow;
        case ERROR_NO_DATA:
            return AdapterQueryResult::kNoData;
        default:
            return AdapterQueryResult::kFailed;
    }
}

// Expects a buffer filled by a kOk query; null visits nothing. The list's links point into that
// same buffer, so it must not be moved or freed during the walk.
void ForEachAdapterAddress(const void* buffer, AdapterAddressVisitor visit, void* context) {
    for (auto* adapter = static_cast<const IP_ADAPTER_ADDRESSES*>(buffer); adapter != nullptr;
         adapter = adapter->Next) {
        const AdapterKind kind = adapter->IfType == kEthernet   ? AdapterKind::kEthernet
                                 : adapter->IfType == kWireless ? AdapterKind::kWireless
                                                                : AdapterKind::kOther;
        // Addresses of adapters that are not up are still visited; the flag leaves the choice to
        // the visitor.
        const bool up = adapter->OperStatus == IfOperStatusUp;
        for (auto* unicast = adapter->FirstUnicastAddress; unicast != nullptr;
             unicast = unicast->Next) {
            const SOCKADDR* address = unicast->Address.lpSockaddr;
            // The length check comes before the cast, so sin6_addr is never read from a shorter
            // record.
            if (address == nullptr || address->sa_family != AF_INET6 ||
                unicast->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6)))
                continue;
            // The visitor gets a pointer to 16 bytes in network order inside the buffer, valid
            // only as long as the buffer is.
            visit(context, kind, up,
                  reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr.s6_addr);
        }
    }
}

}  // namespace mire::platform
