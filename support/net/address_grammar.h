// The text forms of addresses that the Windows Sockets calls read and write, reproduced in
// portable code: the contract of the layer on every platform. On Windows the system's own
// calls do the work and these functions only serve the tests; on linux the backend uses
// them in place of calls the system lacks (its own readers accept other forms).
#ifndef MIRE_NET_ADDRESS_GRAMMAR_H
#define MIRE_NET_ADDRESS_GRAMMAR_H

#include <stdint.h>

namespace mire::net {

// Room for the longest address text of either family with its terminator.
constexpr uint32_t kAddressTextBytes = 64;

// The forms of inet_addr: one to four parts separated by ".", each decimal, octal (leading
// "0") or hex ("0x"/"0X" and at least one digit), every part but the last at most 255 and
// the last filling the bytes that remain. The text may go on after white space, which ends
// the address. Returns the address in network order, or all ones when the text does not
// read (so the all-ones address itself cannot be told from a failure).
uint32_t ReadInetAddress(const char* text);

// The forms of WSAStringToAddressA (see MireParseAddress in mire_net.h): IPv4 with an
// optional ":port", IPv6 with an optional "%scope", in brackets with an optional ":port".
// Stores 4 or 16 bytes; false when the text is not an address of the family.
bool ReadAddressText(bool ipv6, const char* text, uint8_t* bytes);

// The text WSAAddressToStringA writes for an address with port and scope 0. Returns the
// length before the terminator.
uint32_t WriteAddressText(bool ipv6, const uint8_t* bytes, char* text);

}  // namespace mire::net

#endif
