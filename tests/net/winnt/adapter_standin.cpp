// A stand-in adapter library for the listing's tests on Windows: GetAdaptersAddresses over
// a fixed set of adapters of every kind and state, or a list that grows, refuses or fails.
// The environment variable MIRE_ADAPTER_STANDIN names the behaviour; the buffer size each
// call is given is appended to MIRE_ADAPTER_STANDIN_CALLS, so the test can follow the calls
// without holding the library itself (and so can see that the listing unloads it).
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

namespace {

struct Adapter {
    DWORD type;
    IF_OPER_STATUS status;
    const char* addresses[4];  // IPv6 as 32 hex digits; "v4" stands for an IPv4 address
};

// Loopback, tunnel and adapters that are not up give nothing; an IPv4 address among the
// unicast ones is skipped by its family.
const Adapter kAdapters[] = {
    {131, IfOperStatusUp, {"20010db8007700000000000000000001"}},
    {24, IfOperStatusUp, {"00000000000000000000000000000001", "20010db800ff00000000000000000001"}},
    {6,
     IfOperStatusUp,
     {"fe800000000000000000000000010001", "v4", "fec00001000000000000000000000001",
      "20010db8000100000000000000000001"}},
    {6, IfOperStatusDown, {"20010db8dead00000000000000000001"}},
    {71,
     IfOperStatusUp,
     {"fe800000000000000000000000020002", "20010db8000200000000000000000002",
      "fec00002000000000000000000000002"}},
    {6, IfOperStatusLowerLayerDown, {"20010db8dead00000000000000000002"}},
    {71, IfOperStatusDormant, {"20010db8dead00000000000000000003"}},
};

size_t Align(size_t n) {
    return (n + 7) & ~size_t{7};
}

// Lays the adapters out in `buffer` (or only measures them with null); returns the size.
size_t Build(unsigned char* buffer) {
    size_t at = 0;
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (const Adapter& adapter : kAdapters) {
        auto* record = buffer ? reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer + at) : nullptr;
        at += Align(sizeof(IP_ADAPTER_ADDRESSES));
        if (record != nullptr) {
            memset(record, 0, sizeof *record);
            record->Length = sizeof *record;
            record->IfType = adapter.type;
            record->OperStatus = adapter.status;
            if (previous != nullptr) previous->Next = record;
            previous = record;
        }
        IP_ADAPTER_UNICAST_ADDRESS* last = nullptr;
        for (const char* text : adapter.addresses) {
            if (text == nullptr) break;
            auto* unicast =
                buffer ? reinterpret_cast<IP_ADAPTER_UNICAST_ADDRESS*>(buffer + at) : nullptr;
            at += Align(sizeof(IP_ADAPTER_UNICAST_ADDRESS));
            const bool ipv4 = strcmp(text, "v4") == 0;
            const size_t addressSize = ipv4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
            unsigned char* address = buffer ? buffer + at : nullptr;
            at += Align(addressSize);
            if (unicast == nullptr) continue;
            memset(unicast, 0, sizeof *unicast);
            memset(address, 0, addressSize);
            unicast->Length = sizeof *unicast;
            unicast->Address.lpSockaddr = reinterpret_cast<SOCKADDR*>(address);
            unicast->Address.iSockaddrLength = static_cast<INT>(addressSize);
            if (ipv4) {
                auto* in = reinterpret_cast<sockaddr_in*>(address);
                in->sin_family = AF_INET;
                in->sin_addr.s_addr = htonl(0xC0000201);
            } else {
                auto* in6 = reinterpret_cast<sockaddr_in6*>(address);
                in6->sin6_family = AF_INET6;
                for (int i = 0; i < 16; ++i) {
                    unsigned value = 0;
                    sscanf(text + 2 * i, "%2x", &value);
                    in6->sin6_addr.s6_addr[i] = static_cast<unsigned char>(value);
                }
            }
            if (last != nullptr) {
                last->Next = unicast;
            } else {
                record->FirstUnicastAddress = unicast;
            }
            last = unicast;
        }
    }
    return at;
}

void RecordCall(ULONG size) {
    char calls[512] = "";
    GetEnvironmentVariableA("MIRE_ADAPTER_STANDIN_CALLS", calls, sizeof calls);
    const size_t used = strlen(calls);
    snprintf(calls + used, sizeof calls - used, "%lu,", static_cast<unsigned long>(size));
    SetEnvironmentVariableA("MIRE_ADAPTER_STANDIN_CALLS", calls);
}

// The number of calls recorded so far.
int CallsSoFar() {
    char calls[512] = "";
    GetEnvironmentVariableA("MIRE_ADAPTER_STANDIN_CALLS", calls, sizeof calls);
    int count = 0;
    for (const char* p = calls; *p != '\0'; ++p)
        count += *p == ',';
    return count;
}

}  // namespace

extern "C" __declspec(dllexport) ULONG WINAPI
    GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES buffer,
                         PULONG size) {
    if (family != AF_INET6 || flags != 0x3E || reserved != nullptr || size == nullptr)
        return ERROR_INVALID_PARAMETER;
    char mode[32] = "";
    GetEnvironmentVariableA("MIRE_ADAPTER_STANDIN", mode, sizeof mode);
    RecordCall(*size);
    const int call = CallsSoFar();
    ULONG needed = static_cast<ULONG>(Build(nullptr));
    if (strcmp(mode, "nodata") == 0) return ERROR_NO_DATA;
    if (strcmp(mode, "fail") == 0) return ERROR_NOT_SUPPORTED;
    if (strcmp(mode, "endless") == 0) {
        *size += 1024;
        return ERROR_BUFFER_OVERFLOW;
    }
    // The list grows twice while the caller makes room for it.
    if (strcmp(mode, "growing") == 0) needed = 6000 + 500 * (call < 3 ? call - 1 : 2);
    if (*size < needed) {
        *size = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    Build(reinterpret_cast<unsigned char*>(buffer));
    return NO_ERROR;
}
