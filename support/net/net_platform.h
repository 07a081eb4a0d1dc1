// The network subsystem's seam to the operating system. The portable code decides every
// rule of the contract (the started flag, argument and size rules, the error mapping, the
// dotted-text normalisation, the adapter filter and order); a backend (winnt/ or posix/)
// only translates these calls. Where a system has no call of its own (the address-text
// conversions on linux), the backend uses the portable grammar of address_grammar.h, which
// reproduces the Windows forms.
#ifndef MIRE_NET_PLATFORM_H
#define MIRE_NET_PLATFORM_H

#include <stdint.h>

#include "mire_base.h"

namespace mire::platform {

// ---- The sockets library, opened for one operation ----
//
// OpenSockets asks for version 2.2 and stores the version granted; false when the library
// cannot be opened at all (then CloseSockets is not called). Every successful OpenSockets
// is paired with exactly one CloseSockets. Opens nest.
bool OpenSockets(uint8_t* major, uint8_t* minor);
void CloseSockets();

// ---- Host names ----
//
// ReadHostName writes the host's name, terminated, into `buffer` of `capacity` bytes; false
// when the name does not fit or the call fails. ReadComputerName is the fall-back: on
// kOverflow *size holds the bytes the name needs (terminator included); on kOk the name is
// terminated within *size bytes.
bool ReadHostName(char* buffer, uint32_t capacity);
enum class ComputerName { kOk, kOverflow, kFailed };
ComputerName ReadComputerName(char* buffer, uint32_t* size);

// ---- Host lookup ----
//
// LookupHost resolves a host name and reports its official name once, then each IPv4
// address (network order) in the resolver's order, before it returns; the texts are valid
// only during the calls. A null name means this host: the addresses are those the system
// lists for its own name (on linux the IPv4 addresses of the interfaces that are up and
// running, loopback excluded; the resolver's answer, or the loopback address, only when
// there are none). MIRE_OK, MIRE_E_SYSTEM when the name does not resolve, MIRE_E_NO_MEMORY
// when the heap fails.
struct HostVisitor {
    void (*officialName)(void* context, const char* name);
    void (*address)(void* context, uint32_t address);
    void* context;
};
MireStatus LookupHost(const char* name, const HostVisitor& visitor);

// The system's dotted-address reader (inet_addr): the address, or all ones when the text
// does not read. DottedText writes an address as "a.b.c.d" into 16 bytes; false on failure.
uint32_t ReadDottedAddress(const char* text);
bool DottedText(uint32_t address, char text[16]);

// ---- Address text of both families ----
//
// The outcome of a conversion, as the system's address-string calls report it.
enum class AddressText {
    kOk,
    kInvalid,  // the text or address is not of the family (WSAEINVAL)
    kFault,    // a buffer or length too small (WSAEFAULT)
    kFailed,   // any other failure
};

// Text to the 4 or 16 address bytes of the family (ipv6 false: IPv4).
AddressText TextToAddress(bool ipv6, const char* text, uint8_t* bytes);

// Address bytes to text. *length is the capacity of `text`; on kOk it becomes the length
// written plus one; on kFault the system may store the length it needs.
AddressText AddressToText(bool ipv6, const uint8_t* bytes, char* text, uint32_t* length);

// ---- Adapter query ----
//
// OpenAdapterQuery makes the query ready (on Windows: the library, "iphlpapi.dll", loaded
// and "GetAdaptersAddresses" looked up in it; linux needs no library). kNoLibrary and
// kNoQuery leave nothing open; kOpen is paired with CloseAdapterQuery.
enum class AdapterQueryOpen { kOpen, kNoQuery, kNoLibrary };
AdapterQueryOpen OpenAdapterQuery(const char* library, void** query);
void CloseAdapterQuery(void* query);

// Runs the query for the IPv6 unicast addresses of every adapter into `buffer` of *size
// bytes. On kOverflow *size becomes the size the system asks for.
enum class AdapterQueryResult { kOk, kOverflow, kNoData, kFailed };
AdapterQueryResult RunAdapterQuery(void* query, void* buffer, uint32_t* size);

// The kinds of adapter the listing tells apart.
enum class AdapterKind { kEthernet, kWireless, kOther };

// Calls `visit` for every IPv6 unicast address in a buffer filled by a successful
// RunAdapterQuery, in the system's adapter order, with the adapter's kind and whether it is
// up (on linux: up and running, that is with carrier).
using AdapterAddressVisitor = void (*)(void* context, AdapterKind kind, bool up,
                                       const uint8_t* address);
void ForEachAdapterAddress(const void* buffer, AdapterAddressVisitor visit, void* context);

}  // namespace mire::platform

#endif
