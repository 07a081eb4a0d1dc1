// The install-path cache: seven products with five paths each, filled once from the
// environment and the registry and served under a process-private mutex; the path token,
// the product keys and the lock wrappers.
//
// The entry array is allocated zeroed, so a failed load can free every path of every row
// (the one being filled included) without counting them. The array is tested under the lock,
// so a query never walks an array that a reload on another thread is freeing.
#include <stdio.h>
#include <string.h>

#include "config_platform.h"
#include "mire_config.h"
#include "mire_ipc.h"
#include "mire_text.h"

namespace mire::config {

namespace {

constexpr uint32_t kRowCount = 7;
constexpr uint32_t kSlotCount = 5;
constexpr uint32_t kWorkBytes = 256;

struct ProductRow {
    const char* key;
    MireProductId product;
};

constexpr ProductRow kRows[kRowCount] = {
    {"veru", -1}, {"tabo", 33},    {"TLBrindlecore", 34}, {"zuna", 44},
    {"yefl", 88}, {"mirelib", 45}, {"Gaugework", 35},
};

// The kinds read from the registry for slots 1 to 4, in slot order.
constexpr MirePathKind kRegistryKinds[] = {64, 4, 8, 16};

struct InstallPathEntry {
    char* paths[kSlotCount];
    uint32_t sizes[kSlotCount];
    MireProductId product;
};

// The cache state. Loading, freeing and walking happen under `lock` once it exists.
InstallPathEntry* entries = nullptr;
uint32_t entryCount = 0;
MireObject* lock = nullptr;

int32_t SlotOfKind(MirePathKind kind) {
    switch (kind) {
        case 2:
        case 32:
            return 0;
        case 64:
            return 1;
        case 4:
            return 2;
        case 8:
            return 3;
        case 16:
            return 4;
        default:
            return -1;
    }
}

void FreeEntries(InstallPathEntry* array) {
    for (uint32_t row = 0; row < kRowCount; ++row)
        for (uint32_t slot = 0; slot < kSlotCount; ++slot)
            MireFree(array[row].paths[slot]);
    MireFree(array);
}

void FreeInstallPathCache() {
    InstallPathEntry* array = entries;
    entries = nullptr;
    entryCount = 0;
    if (array != nullptr) FreeEntries(array);
}

// The environment's directory for a row: the lower-case name first, then the upper-case
// one. True with a non-empty value; false (the registry decides) otherwise, at once when the
// lower-case variable is set but empty.
bool EnvironmentDirectory(const char* key, char* value) {
    char name[kWorkBytes];
    const int formed = snprintf(name, sizeof name, "%sinstallpath", key);
    if (formed < 0 || static_cast<uint32_t>(formed) >= sizeof name) return false;
    for (char* c = name; *c != '\0'; ++c)
        if (*c >= 'A' && *c <= 'Z') *c = static_cast<char>(*c - 'A' + 'a');
    int32_t length = platform::ReadEnvironmentValue(name, value, kWorkBytes);
    if (length < 0) {
        for (char* c = name; *c != '\0'; ++c)
            if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
        length = platform::ReadEnvironmentValue(name, value, kWorkBytes);
    }
    return length > 0;
}

bool FillEntry(InstallPathEntry* entry, const ProductRow& row) {
    entry->product = row.product;
    char work[kWorkBytes];
    bool haveDirectory = EnvironmentDirectory(row.key, work);
    if (!haveDirectory) {
        work[0] = '\0';
        uint32_t size = sizeof work;
        haveDirectory = MireReadProductInstallPath(row.product, 2, work, &size) == MIRE_OK;
    }
    if (haveDirectory) {
        entry->paths[0] = MireDuplicateTextEx(work, &entry->sizes[0]);
        if (entry->paths[0] == nullptr) return false;
    }
    for (uint32_t slot = 1; slot < kSlotCount; ++slot) {
        work[0] = '\0';
        uint32_t size = sizeof work;
        if (MireReadProductInstallPath(row.product, kRegistryKinds[slot - 1], work, &size) ==
            MIRE_OK) {
            entry->paths[slot] = MireDuplicateTextEx(work, &entry->sizes[slot]);
            if (entry->paths[slot] == nullptr) return false;
        } else {
            // A failed copy of slot 0 leaves this slot empty without failing the load.
            entry->paths[slot] = MireDuplicateTextEx(entry->paths[0], &entry->sizes[slot]);
        }
    }
    return true;
}

MireBool16 LoadInstallPathCache() {
    if (entries != nullptr) return 0;
    entryCount = 0;
    auto* array = static_cast<InstallPathEntry*>(MireAlloc(sizeof(InstallPathEntry) * kRowCount));
    if (array == nullptr) return 0;
    memset(array, 0, sizeof(InstallPathEntry) * kRowCount);
    for (uint32_t row = 0; row < kRowCount; ++row) {
        if (!FillEntry(&array[row], kRows[row])) {
            FreeEntries(array);
            entryCount = 0;
            return 0;
        }
        ++entryCount;
    }
    entries = array;
    return 1;
}

// Holds the cache lock for a scope. Before initialisation there is no lock and nothing is
// held.
class CacheLock {
  public:
    CacheLock() : held_(lock != nullptr && MireLockMutex(lock, MIRE_WAIT_FOREVER) == MIRE_OK) {}
    ~CacheLock() {
        if (held_) MireUnlockMutex(lock);
    }
    CacheLock(const CacheLock&) = delete;
    CacheLock& operator=(const CacheLock&) = delete;

  private:
    bool held_;
};

MireStatus LookupInstallPath(MireProductId product, MirePathKind kind, char* buffer,
                             uint32_t* size) {
    if (buffer != nullptr && *size != 0) buffer[0] = '\0';
    CacheLock held;
    if (entries == nullptr) {
        *size = 0;
        return MIRE_E_FAILED;
    }
    for (uint32_t row = 0; row < entryCount; ++row) {
        const InstallPathEntry& entry = entries[row];
        if (entry.product != product) continue;
        const int32_t slot = SlotOfKind(kind);
        if (slot < 0) return MIRE_E_BAD_PARAMETER;
        const uint32_t needed = entry.sizes[slot];
        if (needed == 0) {
            *size = 0;
            return MIRE_E_FAILED;
        }
        if (!platform::PathExists(entry.paths[slot])) {
            *size = 0;
            return MIRE_E_INVALID_STATE;
        }
        if (*size < needed) {
            *size = needed;
            return MIRE_E_BUFFER_TOO_SMALL;
        }
        if (buffer != nullptr) memcpy(buffer, entry.paths[slot], needed);
        *size = needed;
        return MIRE_OK;
    }
    return MIRE_E_FAILED;
}

}  // namespace

}  // namespace mire::config

extern "C" {

MireBool16 MireInitInstallPaths(void) {
    using namespace mire::config;
    // A second start keeps the first one's lock and loads the cache afresh.
    if (lock == nullptr) lock = MireCreateMutexEx(nullptr, 0);
    if (lock == nullptr) return 0;
    if (MireReloadInstallPaths() == 1) return 1;
    // A failed start leaves nothing behind, as if there had been none.
    MireTermInstallPaths();
    return 0;
}

void MireTermInstallPaths(void) {
    using namespace mire::config;
    MireObject* record = lock;
    lock = nullptr;
    FreeInstallPathCache();
    MireCloseMutex(record);
}

MireBool16 MireReloadInstallPaths(void) {
    using namespace mire::config;
    CacheLock held;
    FreeInstallPathCache();
    return LoadInstallPathCache();
}

MireStatus MireGetInstallPath(MireProductId product, MirePathKind kind, char* buffer,
                              uint32_t* size) {
    using namespace mire::config;
    // Without a size the buffer's capacity is unknown: refused rather than guessed.
    if (size == nullptr) return MIRE_E_BAD_PARAMETER;
    const uint32_t capacity = *size;
    MireStatus status = LookupInstallPath(product, kind, buffer, size);
    if (status != MIRE_E_FAILED) return status;
    MireReloadInstallPaths();
    *size = capacity;
    return LookupInstallPath(product, kind, buffer, size);
}

MireStatus MireExpandInstallPathToken(const char* text, char* buffer, uint32_t* size) {
    constexpr uint32_t kTokenLength = 15;
    if (text == nullptr || size == nullptr) {
        if (size != nullptr) *size = 0;
        return MIRE_E_BAD_PARAMETER;
    }
    const size_t n = strlen(text) + 1;
    if (n >= 256) {
        *size = 0;
        return MIRE_E_SYSTEM;
    }
    const char* token = MireFindTextNoCase(text, "@tlinstallpath@");
    if (token == nullptr) {
        if (n > *size) {
            *size = static_cast<uint32_t>(n);
            return MIRE_E_BUFFER_TOO_SMALL;
        }
        if (buffer == nullptr) {
            *size = 0;
            return MIRE_E_BAD_PARAMETER;
        }
        memcpy(buffer, text, n);
        *size = static_cast<uint32_t>(n);
        return MIRE_OK;
    }
    char directory[256];
    uint32_t directorySize = sizeof directory;
    const MireStatus status = MireGetInstallPath(-1, 2, directory, &directorySize);
    if (status != MIRE_OK) {
        *size = 0;
        return status;
    }
    const size_t before = static_cast<size_t>(token - text);
    const size_t length = directorySize - 1;
    const size_t needed = length + n - kTokenLength;
    if (needed > *size) {
        *size = static_cast<uint32_t>(needed);
        return MIRE_E_BUFFER_TOO_SMALL;
    }
    if (buffer == nullptr) {
        *size = 0;
        return MIRE_E_BAD_PARAMETER;
    }
    memcpy(buffer, text, before);
    memcpy(buffer + before, directory, length);
    memcpy(buffer + before + length, token + kTokenLength, n - before - kTokenLength);
    *size = static_cast<uint32_t>(needed);
    return MIRE_OK;
}

MireProductId MireGetProductIdByKey(const char* key) {
    if (key == nullptr) return 0;
    for (const auto& row : mire::config::kRows) {
        if (strlen(row.key) == strlen(key) && MireCompareTextNoCase(row.key, key, 0xFFFFFFFFu) == 0)
            return row.product;
    }
    return 0;
}

char* MireGetProductKey(MireProductId product) {
    for (const auto& row : mire::config::kRows)
        if (row.product == product) return MireDuplicateText(row.key);
    return nullptr;
}

MireObject* MireCreateLock(const char* name) {
    if (name == nullptr) return nullptr;
    return MireCreateMutexEx(name, 0);
}

MireStatus MireAcquireLock(MireObject* lock, uint32_t reserved, MireBool16 wait) {
    (void)reserved;
    if (lock == nullptr) return MIRE_E_BAD_PARAMETER;
    return MireLockMutex(lock, wait == 1 ? MIRE_WAIT_FOREVER : 0);
}

MireStatus MireReleaseLock(MireObject* lock) {
    if (lock == nullptr) return MIRE_OK;
    return MireUnlockMutex(lock);
}

void MireCloseLock(MireObject* lock) {
    if (lock != nullptr) MireCloseMutex(lock);
}

}  // extern "C"
