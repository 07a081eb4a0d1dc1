// Start and stop of the network service, the sockets session of one operation, host names
// and domain, host resolution to IPv4 texts, and dotted IPv4 text.
#include <atomic>

#include <string.h>

#include "mire_net.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "net_internal.h"
#include "net_platform.h"

namespace {

// The started flag. Start and stop are called before and after other threads use the
// service; the word is atomic only so that a reader on another thread is well defined.
std::atomic<bool> started{false};

constexpr uint32_t kAllOnes = UINT32_MAX;

// Texts for which the all-ones address is a result and not a failure.
bool IsAllOnesText(const char* text) {
    static const char kDecimal[] = "255.255.255.255";
    static const char kHex[] = "0xff.0xff.0xff.0xff";
    return MireCompareTextNoCase(text, kDecimal, sizeof kDecimal) == 0 ||
           MireCompareTextNoCase(text, kHex, sizeof kHex) == 0;
}

// Drops leading zeros of each part in place, so that no part reaches the dotted reader as
// octal, keeping one "0" for a part of zeros only. A lower-case "x" is dropped only right
// after the dropped zeros of a part ("0x" prefix); anywhere else it stays, and the text
// then does not read.
void NormaliseDotted(char* text) {
    bool partStart = true;
    bool afterZero = false;
    char* out = text;
    for (const char* in = text; *in != '\0'; ++in) {
        const char c = *in;
        if (c == '.') {
            *out++ = c;
            partStart = true;
            afterZero = false;
        } else if (partStart && c == '0') {
            if (in[1] != '.' && in[1] != '\0') {
                afterZero = true;
            } else {
                *out++ = c;
            }
        } else if (c == 'x' && partStart && afterZero) {
            afterZero = false;
        } else {
            *out++ = c;
            partStart = false;
            afterZero = false;
        }
    }
    *out = '\0';
}

// The list of MireResolveHostIpv4 as the addresses arrive.
struct Ipv4List {
    MireIpv4Text* slots;
    uint32_t available;
    uint32_t found;
    MireStatus status;  // of the last address
};

// Writes an address into the next slot, or only counts it when there is no list or no
// slot left (then MIRE_E_BUFFER_TOO_SMALL).
void AddIpv4Text(Ipv4List& list, uint32_t address) {
    if (list.slots == nullptr) {
        list.status = MIRE_OK;
    } else if (list.found >= list.available) {
        list.status = MIRE_E_BUFFER_TOO_SMALL;
    } else {
        char* slot = list.slots[list.found].text;
        if (!mire::platform::DottedText(address, slot)) slot[0] = '\0';
        slot[sizeof(MireIpv4Text) - 1] = '\0';
        list.status = MIRE_OK;
    }
    ++list.found;
}

// The resolution of MireResolveHostIpv4 once the session is open; a null name is this host.
MireStatus ResolveHostIpv4(const char* name, uint32_t* count, MireIpv4Text* slots) {
    Ipv4List list{slots, *count, 0, MIRE_OK};
    const mire::platform::HostVisitor visitor{
        [](void*, const char*) {},
        [](void* context, uint32_t address) {
            AddIpv4Text(*static_cast<Ipv4List*>(context), address);
        },
        &list,
    };
    const MireStatus looked = mire::platform::LookupHost(name, visitor);
    if (looked == MIRE_E_NO_MEMORY) return looked;
    if (looked != MIRE_OK) {
        const uint32_t address = mire::platform::ReadDottedAddress(name != nullptr ? name : "");
        if (address == kAllOnes) return MIRE_E_SYSTEM;
        AddIpv4Text(list, address);
    }
    *count = list.found;
    return list.status;
}

// The domain of the official name as it arrives: copied when the caller's buffer holds it.
struct DomainResult {
    char* buffer;
    uint32_t capacity;
    uint32_t needed;
};

void TakeDomain(void* context, const char* officialName) {
    auto& result = *static_cast<DomainResult*>(context);
    const char* dot = strchr(officialName, '.');
    const char* domain = dot != nullptr ? dot + 1 : "";
    const size_t bytes = strlen(domain) + 1;
    if (bytes > UINT32_MAX) return;
    result.needed = static_cast<uint32_t>(bytes);
    if (result.buffer != nullptr && bytes <= result.capacity) memcpy(result.buffer, domain, bytes);
}

}  // namespace

namespace mire::net {

MireStatus HostName(char* name) {
    uint32_t size = kHostNameBytes;
    return MireGetHostName(name, &size);
}

bool Started() {
    return started.load(std::memory_order_relaxed);
}

SocketsSession::SocketsSession() : status_(MIRE_E_SYSTEM) {
    uint8_t major = 0;
    uint8_t minor = 0;
    if (!mire::platform::OpenSockets(&major, &minor)) return;
    if (major > 2 || (major == 2 && minor >= 2)) {
        status_ = MIRE_OK;
    } else {
        mire::platform::CloseSockets();
    }
}

SocketsSession::~SocketsSession() {
    if (status_ == MIRE_OK) mire::platform::CloseSockets();
}

}  // namespace mire::net

using mire::net::SocketsSession;

extern "C" {

// Starting asks nothing of the system (the sockets library is opened by each operation),
// so it always succeeds; the flag is set only once the start has succeeded.
MireBool16 MireNetStartup(void) {
    started.store(true, std::memory_order_relaxed);
    return MIRE_TRUE;
}

void MireNetShutdown(void) {
    started.store(false, std::memory_order_relaxed);
}

MireStatus MireGetHostName(char* buffer, uint32_t* size) {
    if (buffer == nullptr || size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();

    const uint32_t capacity = *size;
    if (capacity > 0) buffer[0] = '\0';
    if (!mire::platform::ReadHostName(buffer, capacity)) {
        uint32_t needed = capacity;
        switch (mire::platform::ReadComputerName(buffer, &needed)) {
            case mire::platform::ComputerName::kOk:
                break;
            case mire::platform::ComputerName::kOverflow:
                // The refused calls may have left part of a name behind.
                if (capacity > 0) buffer[0] = '\0';
                *size = needed;
                return MIRE_E_BUFFER_TOO_SMALL;
            case mire::platform::ComputerName::kFailed:
                if (capacity > 0) buffer[0] = '\0';
                return MIRE_E_SYSTEM;
        }
    }
    if (capacity == 0) return MIRE_E_BUFFER_TOO_SMALL;
    // A name that filled the buffer without its terminator is cut to fit.
    const void* end = memchr(buffer, '\0', capacity);
    const uint32_t length = end != nullptr
                                ? static_cast<uint32_t>(static_cast<const char*>(end) - buffer)
                                : capacity - 1;
    buffer[length] = '\0';
    *size = length + 1;
    return MIRE_OK;
}

MireStatus MireGetHostNameUtf16(MireWChar* buffer, uint32_t* size) {
    if (size == nullptr) return MIRE_E_NOT_SUPPORTED;
    char name[mire::net::kHostNameBytes];
    const MireStatus status = mire::net::HostName(name);
    if (status != MIRE_OK) return status;
    return MireUtf8ToUtf16(buffer, size, name);
}

MireStatus MireGetDomainName(char* buffer, uint32_t* size) {
    if (size == nullptr) return MIRE_E_NOT_SUPPORTED;
    char host[mire::net::kHostNameBytes];
    const MireStatus status = mire::net::HostName(host);
    if (status != MIRE_OK) return status;
    SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();

    DomainResult result{buffer, *size, 1};
    const mire::platform::HostVisitor visitor{TakeDomain, [](void*, uint32_t) {}, &result};
    const MireStatus looked = mire::platform::LookupHost(host, visitor);
    if (looked != MIRE_OK) return looked == MIRE_E_NO_MEMORY ? looked : MIRE_E_SYSTEM;
    const uint32_t capacity = *size;
    *size = result.needed;
    if (buffer == nullptr) return MIRE_OK;
    if (result.needed > capacity) return MIRE_E_BUFFER_TOO_SMALL;
    if (result.needed == 1) buffer[0] = '\0';
    return MIRE_OK;
}

MireStatus MireResolveHostIpv4(const char* name, uint32_t* count, MireIpv4Text* list) {
    if (count == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();
    // An empty name is this host, as an absent one.
    return ResolveHostIpv4(name != nullptr && name[0] != '\0' ? name : nullptr, count, list);
}

MireStatus MireParseIpv4(const char* text, uint32_t* address) {
    if (text == nullptr || address == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();

    char* copy = MireDuplicateText(text);
    if (copy == nullptr) return MIRE_E_NO_MEMORY;
    NormaliseDotted(copy);
    const uint32_t parsed = mire::platform::ReadDottedAddress(copy);
    MireFree(copy);
    if (parsed == kAllOnes && !IsAllOnesText(text)) return MIRE_E_SYSTEM;
    *address = parsed;
    return MIRE_OK;
}

MireStatus MireFormatIpv4(uint32_t address, char* text, uint32_t* size) {
    if (text == nullptr || size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();

    char dotted[sizeof(MireIpv4Text)];
    if (!mire::platform::DottedText(address, dotted)) return MIRE_E_SYSTEM;
    dotted[sizeof dotted - 1] = '\0';
    const uint32_t needed = static_cast<uint32_t>(strlen(dotted)) + 1;
    if (needed > *size) {
        *size = needed;
        return MIRE_E_BUFFER_TOO_SMALL;
    }
    memcpy(text, dotted, needed);
    *size = needed;
    return MIRE_OK;
}

}  // extern "C"
