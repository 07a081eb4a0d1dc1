// The machine's own addresses: the IPv4 addresses of its name, then the IPv6 addresses of
// its wired and wireless adapters that are up, global ones first, then site-local, then
// link-local.
//
// Sections: the entry list; IPv6 address nodes; the adapter query; the listing.
#include <atomic>

#include <string.h>

#include "mire_net.h"
#include "net_internal.h"
#include "net_platform.h"
#include "net_sockets.h"
#include "net_testing.h"

namespace {

// ---- The entry list ----

struct EntryList {
    MireAddressEntry* entries;
    uint32_t capacity;
    uint32_t found;
};

// The next entry to fill, or null when the address is only counted: no list (MIRE_OK) or no
// room left (MIRE_E_BUFFER_TOO_SMALL in *status).
MireAddressEntry* NextEntry(EntryList& list, uint16_t family, MireStatus* status) {
    MireAddressEntry* entry = nullptr;
    *status = MIRE_OK;
    if (list.entries != nullptr) {
        if (list.found >= list.capacity) {
            *status = MIRE_E_BUFFER_TOO_SMALL;
        } else {
            entry = &list.entries[list.found];
            entry->family = family;
            entry->reserved = 0;
            entry->text[0] = '\0';
        }
    }
    ++list.found;
    return entry;
}

MireStatus AddAddressEntryText(uint16_t family, const char* text, EntryList& list) {
    MireStatus status = MIRE_OK;
    MireAddressEntry* entry = NextEntry(list, family, &status);
    if (entry != nullptr) {
        const size_t length = strnlen(text, sizeof entry->text - 1);
        memcpy(entry->text, text, length);
        entry->text[length] = '\0';
    }
    return status;
}

// An address whose text cannot be made keeps the empty text.
MireStatus AddAddressEntry(uint16_t family, const uint8_t* address, uint32_t length,
                           EntryList& list) {
    MireStatus status = MIRE_OK;
    MireAddressEntry* entry = NextEntry(list, family, &status);
    if (entry != nullptr) {
        uint32_t size = sizeof entry->text;
        if (mire::net::FormatAddress(family, address, length, entry->text, &size) != MIRE_OK)
            entry->text[0] = '\0';
    }
    return status;
}

// ---- IPv6 address nodes ----
//
// One heap block per address: a system address record followed by its socket address,
// chained through the record's next pointer. The nodes are built here, so they are freed
// with MireFree one by one, never with the system's own release call.
struct Ipv6AddressNode {
    addrinfo info;
    sockaddr_in6 address;
};

addrinfo* NewIpv6AddressNode(const uint8_t* bytes) {
    auto* node = static_cast<Ipv6AddressNode*>(MireAlloc(sizeof(Ipv6AddressNode)));
    if (node == nullptr) return nullptr;
    memset(node, 0, sizeof *node);
    node->address.sin6_family = AF_INET6;
    memcpy(&node->address.sin6_addr, bytes, 16);
    node->info.ai_family = AF_INET6;
    node->info.ai_addrlen = sizeof node->address;
    node->info.ai_addr = reinterpret_cast<sockaddr*>(&node->address);
    return &node->info;
}

void FreeAddressNodes(addrinfo* nodes) {
    while (nodes != nullptr) {
        addrinfo* next = nodes->ai_next;
        MireFree(nodes);
        nodes = next;
    }
}

const uint8_t* NodeBytes(const addrinfo* node) {
    return reinterpret_cast<const uint8_t*>(
        &reinterpret_cast<const sockaddr_in6*>(node->ai_addr)->sin6_addr);
}

// ---- The adapter query ----

// The size the query's buffer starts with, raised whenever the system asks for more and
// never lowered. Threads may race on it: the overflow retry corrects any start.
std::atomic<uint32_t> rememberedQuerySize{4096};

constexpr const char* kAdapterLibrary = "iphlpapi.dll";
std::atomic<const char*> adapterLibrary{kAdapterLibrary};

// The adapter list can grow between the call that asks for more room and the next one, so
// an overflow is retried a few times before the query counts as failed.
constexpr int kQueryAttempts = 4;

void RememberQuerySize(uint32_t size) {
    uint32_t known = rememberedQuerySize.load(std::memory_order_relaxed);
    while (size > known &&
           !rememberedQuerySize.compare_exchange_weak(known, size, std::memory_order_relaxed)) {
    }
}

struct NodeChain {
    addrinfo* head = nullptr;
    addrinfo** tail = &head;
};

// Wired and wireless adapters that are up give their addresses; a node that cannot be
// allocated skips its address.
void TakeAdapterAddress(void* context, mire::platform::AdapterKind kind, bool up,
                        const uint8_t* address) {
    using mire::platform::AdapterKind;
    if (!up || (kind != AdapterKind::kEthernet && kind != AdapterKind::kWireless)) return;
    addrinfo* node = NewIpv6AddressNode(address);
    if (node == nullptr) return;
    auto& chain = *static_cast<NodeChain*>(context);
    *chain.tail = node;
    chain.tail = &node->ai_next;
}

class AdapterQuery {
  public:
    explicit AdapterQuery(void* query) : query_(query) {}
    ~AdapterQuery() { mire::platform::CloseAdapterQuery(query_); }
    AdapterQuery(const AdapterQuery&) = delete;
    AdapterQuery& operator=(const AdapterQuery&) = delete;
    void* get() const { return query_; }

  private:
    void* query_;
};

class Block {
  public:
    Block() = default;
    ~Block() { MireFree(block_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    void* Allocate(uint32_t size) {
        MireFree(block_);
        block_ = MireAlloc(size);
        return block_;
    }
    void* get() const { return block_; }

  private:
    void* block_ = nullptr;
};

MireStatus ListAdapterIpv6Addresses(addrinfo** nodes) {
    using mire::platform::AdapterQueryResult;
    *nodes = nullptr;
    void* handle = nullptr;
    switch (mire::platform::OpenAdapterQuery(adapterLibrary.load(), &handle)) {
        case mire::platform::AdapterQueryOpen::kOpen:
            break;
        case mire::platform::AdapterQueryOpen::kNoQuery:
            return MIRE_OK;  // the system has no IPv6 adapter query
        case mire::platform::AdapterQueryOpen::kNoLibrary:
            return MIRE_E_SYSTEM;
    }
    AdapterQuery query(handle);
    Block buffer;
    uint32_t size = rememberedQuerySize.load(std::memory_order_relaxed);
    AdapterQueryResult result = AdapterQueryResult::kOverflow;
    for (int attempt = 0; attempt < kQueryAttempts && result == AdapterQueryResult::kOverflow;
         ++attempt) {
        if (buffer.Allocate(size) == nullptr) return MIRE_E_NO_MEMORY;
        uint32_t asked = size;
        result = mire::platform::RunAdapterQuery(query.get(), buffer.get(), &asked);
        if (result == AdapterQueryResult::kOverflow) {
            // A system that asks for no more than it had is given twice as much.
            const uint32_t next = asked > size ? asked : (size <= UINT32_MAX / 2 ? size * 2 : 0);
            if (next == 0) return MIRE_E_NO_MEMORY;
            RememberQuerySize(next);
            size = next;
        }
    }
    switch (result) {
        case AdapterQueryResult::kOk:
            break;
        case AdapterQueryResult::kNoData:
            return MIRE_OK;
        case AdapterQueryResult::kOverflow:
        case AdapterQueryResult::kFailed:
            return MIRE_E_SYSTEM;
    }
    NodeChain chain;
    mire::platform::ForEachAdapterAddress(buffer.get(), TakeAdapterAddress, &chain);
    *nodes = chain.head;
    return MIRE_OK;
}

// ---- The listing ----

MireStatus CollectIpv4Entries(EntryList& list) {
    char host[mire::net::kHostNameBytes];
    MireStatus status = mire::net::HostName(host);
    if (status != MIRE_OK) return status;

    Block slots;
    if (list.entries != nullptr) {
        if (list.capacity > UINT32_MAX / sizeof(MireIpv4Text)) return MIRE_E_NO_MEMORY;
        if (slots.Allocate(list.capacity * static_cast<uint32_t>(sizeof(MireIpv4Text))) == nullptr)
            return MIRE_E_NO_MEMORY;
    }
    auto* texts = static_cast<MireIpv4Text*>(slots.get());
    uint32_t count = list.capacity;
    status = MireResolveHostIpv4(host, &count, texts);
    if (status == MIRE_OK && texts != nullptr) {
        for (uint32_t i = 0; i < count; ++i)
            status = AddAddressEntryText(MIRE_ADDR_IPV4, texts[i].text, list);
    } else if (status == MIRE_OK || status == MIRE_E_BUFFER_TOO_SMALL) {
        // Addresses that did not all fit are counted and none is written.
        list.found += count;
    }
    return status;
}

enum class Scope { kGlobal, kSiteLocal, kLinkLocal };

Scope ScopeOf(const uint8_t* address) {
    if (MireIsIpv6LinkLocal(address)) return Scope::kLinkLocal;
    if (MireIsIpv6SiteLocal(address)) return Scope::kSiteLocal;
    return Scope::kGlobal;
}

MireStatus CollectIpv6Entries(EntryList& list) {
    addrinfo* nodes = nullptr;
    MireStatus status = ListAdapterIpv6Addresses(&nodes);
    if (status != MIRE_OK) return status;
    for (Scope pass : {Scope::kGlobal, Scope::kSiteLocal, Scope::kLinkLocal}) {
        for (const addrinfo* node = nodes; node != nullptr; node = node->ai_next) {
            if (ScopeOf(NodeBytes(node)) == pass)
                status = AddAddressEntry(MIRE_ADDR_IPV6, NodeBytes(node), 16, list);
        }
    }
    FreeAddressNodes(nodes);
    return status;
}

}  // namespace

namespace mire::net_testing {

void SetAdapterLibrary(const char* name) {
    adapterLibrary.store(name != nullptr ? name : kAdapterLibrary);
}

}  // namespace mire::net_testing

extern "C" {

MireStatus MireGetLocalAddresses(uint32_t mode, uint32_t* count, MireAddressEntry* list) {
    if (count == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (mode != MIRE_LIST_ALL && mode != MIRE_LIST_IPV4 && mode != MIRE_LIST_IPV6)
        return MIRE_E_BAD_PARAMETER;
    if (!mire::net::Started()) return MIRE_E_NOT_STARTED;
    mire::net::SocketsSession session;
    if (session.status() != MIRE_OK) return session.status();

    EntryList entries{list, *count, 0};
    bool outOfRoom = false;
    if (mode != MIRE_LIST_IPV6) {
        const MireStatus status = CollectIpv4Entries(entries);
        if (status != MIRE_OK && status != MIRE_E_BUFFER_TOO_SMALL) return status;
        outOfRoom = status == MIRE_E_BUFFER_TOO_SMALL;
    }
    if (mode != MIRE_LIST_IPV4) {
        const MireStatus status = CollectIpv6Entries(entries);
        if (status != MIRE_OK && status != MIRE_E_BUFFER_TOO_SMALL) return status;
        outOfRoom = outOfRoom || status == MIRE_E_BUFFER_TOO_SMALL;
    }
    *count = entries.found;
    return outOfRoom ? MIRE_E_BUFFER_TOO_SMALL : MIRE_OK;
}

}  // extern "C"
