// Object records and their derived system names: the kind's prefix and the MD5 digest of the
// caller's name in hex, optionally in the system-wide namespace.
#include <string.h>

#include "ipc_internal.h"
#include "mire_digest.h"
#include "mire_runtime.h"

namespace {

constexpr char kGlobalPrefix[] = "Global\\";

// Prefixes of kinds 1 to 5; every one is 8 characters.
constexpr const char* kKindPrefixes[] = {"ovmirmtx", "ovmirsmp", "ovmirshm", "ovmirevt",
                                         "ovmirrwl"};
constexpr uint32_t kPrefixLength = 8;

// The digest's 32 digits and terminator, and the name's space: the digest's length plus 16
// holds the global prefix (7), the kind's prefix (8) and the terminator.
constexpr uint32_t kDigestSize = 33;
constexpr uint32_t kNameSpace = kDigestSize - 1 + 16;

bool ValidKind(uint32_t kind) {
    return kind >= MIRE_OBJECT_MUTEX && kind <= MIRE_OBJECT_RWLOCK;
}

// Writes the derived name into `out` (kNameSpace bytes).
void ComposeName(char* out, uint32_t kind, const char* digest) {
    char* p = out;
    if (mire::ipc::GlobalNamespaceFlag() == 1) {
        memcpy(p, kGlobalPrefix, sizeof kGlobalPrefix - 1);
        p += sizeof kGlobalPrefix - 1;
    }
    memcpy(p, kKindPrefixes[kind - 1], kPrefixLength);
    p += kPrefixLength;
    memcpy(p, digest, kDigestSize);
}

}  // namespace

extern "C" {

// The digest lives on the stack, so no failing path has anything to release but the record.
MireObject* MireBuildObjectName(const char* name, MireWChar* wideBuffer, uint32_t wideSize,
                                uint32_t recordSize, uint32_t kind) {
    if (!ValidKind(kind) || recordSize < sizeof(MireObject)) return nullptr;
    char digest[kDigestSize];
    uint32_t nameSpace = 0;
    if (name != nullptr) {
        if (name[0] == '\0') return nullptr;
        uint32_t digestSize = sizeof digest;
        if (MireDigestStringHex(name, digest, &digestSize) != MIRE_OK || digest[0] == '\0')
            return nullptr;
        nameSpace = kNameSpace;
    }
    if (recordSize > UINT32_MAX - nameSpace) return nullptr;

    auto* record = static_cast<MireObject*>(MireAlloc(recordSize + nameSpace));
    if (record == nullptr) return nullptr;
    record->kind = kind;
    if (name == nullptr) {
        record->name = nullptr;
        // A zero unit needs two bytes; a smaller buffer is left alone.
        if (wideBuffer != nullptr && wideSize >= sizeof(MireWChar)) wideBuffer[0] = 0;
        return record;
    }

    record->name = reinterpret_cast<char*>(record) + recordSize;
    ComposeName(record->name, kind, digest);
    // Without a wide buffer the conversion only measures, which cannot fail for this name.
    uint32_t size = wideSize;
    if (MireUtf8ToUtf16(wideBuffer, &size, record->name) != MIRE_OK) {
        MireFree(record);
        return nullptr;
    }
    return record;
}

MireObject* MireAllocRwLockRecord(const char* name, uint32_t recordSize) {
    return MireBuildObjectName(name, nullptr, 0, recordSize, MIRE_OBJECT_RWLOCK);
}

void MireFreeRwLockRecord(MireObject* record) {
    if (record == nullptr || record->kind != MIRE_OBJECT_RWLOCK) return;
    MireFree(record);
}

}  // extern "C"
