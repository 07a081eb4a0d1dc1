// Address text of both families to and from bytes, and the IPv6 scope tests.
#include <string.h>

#include "mire_net.h"
#include "mire_text.h"
#include "net_internal.h"
#include "net_platform.h"

using mire::platform::AddressText;

namespace mire::net {

// MireFormatAddress once its session is open; also writes the texts of the address list.
MireStatus FormatAddress(uint32_t family, const void* address, uint32_t length, char* text,
                         uint32_t* size) {
    bool ipv6 = false;
    // The length must match the family exactly, so an IPv4 address given with length 16 is refused
    // before the system is asked.
    if (family == MIRE_ADDR_IPV4 && length == 4) {
        ipv6 = false;
    } else if (family == MIRE_ADDR_IPV6 && length == 16) {
        ipv6 = true;
    } else {
        return MIRE_E_BAD_PARAMETER;
    }
    uint32_t written = *size;
    switch (
        mire::platform::AddressToText(ipv6, static_cast<const uint8_t*>(address), text, &written)) {
        case AddressText::kOk:
            *size = written;
            return MIRE_OK;
        case AddressText::kFault:
            // The system stores the length it needs only when the buffer was too small.
            return written != *size ? MIRE_E_BUFFER_TOO_SMALL : MIRE_E_BAD_PARAMETER;
        case AddressText::kInvalid:
            return MIRE_E_BAD_PARAMETER;
        case AddressText::kFailed:
            break;
    }
    return MIRE_E_SYSTEM;
}

}  // namespace mire::net

namespace {

MireStatus ParseAddress(uint32_t family, const char* text, void* address, uint32_t* size) {
    if (family != MIRE_ADDR_IPV4 && family != MIRE_ADDR_IPV6) return MIRE_E_BAD_PARAMETER;
    const bool ipv6 = family == MIRE_ADDR_IPV6;
    const uint32_t length = ipv6 ? 16 : 4;
    // The text is read into a local block large enough for either family, so a failure leaves the
    // caller's address and size untouched.
    uint8_t bytes[16] = {};
    switch (mire::platform::TextToAddress(ipv6, text, bytes)) {
        case AddressText::kOk:
            break;
        case AddressText::kFault:
            return MIRE_E_BUFFER_TOO_SMALL;
        case AddressText::kInvalid: {
            // Systems whose reader refuses the all-ones address still give it for its text.
            static const char kAllOnes[] = "255.255.255.255";
            // The exception covers only IPv4 and only this decimal spelling; an IPv6 text that was
            // refused stays a bad parameter.
            if (ipv6 || MireCompareTextNoCase(text, kAllOnes, sizeof kAllOnes) != 0)
                return MIRE_E_BAD_PARAMETER;
            memset(bytes, 0xFF, 4);
            break;
        }
        case AddressText::kFailed:
            return MIRE_E_SYSTEM;
    }
    // The capacity is checked after the reading, so an invalid text is reported as such even when
    // the buffer is also too small.
    if (*size < length) return MIRE_E_BUFFER_TOO_SMALL;
    memcpy(address, bytes, length);
    *size = length;
    return MIRE_OK;
}

}  // namespace

extern "C" {

MireStatus MireParseAddress(uint32_t family, const char* text, void* address, uint32_t* size) {
    if (text == nullptr || address == nullptr || size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    // The session holds the sockets library open until the return, and ParseAddress must run
    // within that span. The started flag alone opens nothing.
    mire::net::SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();
    return ParseAddress(family, text, address, size);
}

MireStatus MireFormatAddress(uint32_t family, const void* address, uint32_t length, char* text,
                             uint32_t* size) {
    // A null text is refused here, so this call cannot be used to ask for the needed size.
    if (address == nullptr || text == nullptr || size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    mire::net::SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();
    return mire::net::FormatAddress(family, address, length, text, size);
}

// Tests the ten-bit prefix fe80::/10 on bytes in network order. For FE 9A, 0x9A & 0xC0 is 0x80, so
// it matches. Neither the started flag nor a session is needed, and null gives 0.
int32_t MireIsIpv6LinkLocal(const uint8_t* address) {
    return address != nullptr && address[0] == 0xFE && (address[1] & 0xC0) == 0x80 ? 1 : 0;
}

// The same test for fec0::/10: the second byte may be 0xC0 to 0xFF, so no address satisfies both
// functions.
int32_t MireIsIpv6SiteLocal(const uint8_t* address) {
    return address != nullptr && address[0] == 0xFE && (address[1] & 0xC0) == 0xC0 ? 1 : 0;
}

}  // extern "C"
