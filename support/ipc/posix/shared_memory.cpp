// Named blocks in the shared-memory file system (/dev/shm) and, over them, named shared
// memory. Sections: the block's header and file name; joining an existing block; making a
// new one; releasing; the shared-memory calls of the seam.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ipc_platform.h"
#include "named_block.h"
#include "object_security.h"

namespace mire::ipc {
namespace {

constexpr char kDirectory[] = "/dev/shm";
constexpr uint32_t kMagic = 0x6F766D69;
// Openers that keep losing races with closers give up after this many rounds.
constexpr int kAttempts = 1000;

struct BlockHeader {
    uint32_t magic;
    uint32_t kind;
    uint64_t dataSize;
};
static_assert(sizeof(BlockHeader) <= kBlockStateOffset);

// The file of a derived name. The namespace prefix's backslash becomes a dot, so every
// object is a plain file of the directory.
bool ComposePath(const char* name, char* path, size_t size) {
    const int written = snprintf(path, size, "%s/%s", kDirectory, name);
    if (written < 0 || static_cast<size_t>(written) >= size) return false;
    for (char* p = path + sizeof kDirectory; *p != '\0'; ++p) {
        if (*p == '\\')
            *p = '.';
        else if (*p == '/')
            return false;
    }
    return true;
}

int LockFile(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

enum class Outcome { kDone, kRetry, kFailed };

// Removes the name of the file behind `fd`, which this process holds exclusively, while the
// name still stands for that file.
void RemoveName(int fd, const char* path) {
    struct stat mine;
    struct stat named;
    if (fstat(fd, &mine) == 0 && mine.st_nlink > 0 && stat(path, &named) == 0 &&
        named.st_ino == mine.st_ino && named.st_dev == mine.st_dev) {
        unlink(path);
    }
}

// Joins the block behind an opened file: waits for any last closer to finish with it, then
// checks that the name still stands for it and that it is a finished block of the kind. A
// file that no process holds is left over from processes that ended without closing: the
// object is gone, so its name is removed and the caller starts again.
Outcome JoinBlock(int fd, uint32_t kind, uint64_t* dataSize, NamedBlock* block) {
    if (LockFile(fd, LOCK_EX | LOCK_NB) == 0) {
        RemoveName(fd, block->path);
        return Outcome::kRetry;
    }
    struct stat info;
    if (LockFile(fd, LOCK_SH) != 0 || fstat(fd, &info) != 0) return Outcome::kFailed;
    if (info.st_nlink == 0) return Outcome::kRetry;
    const auto length = static_cast<size_t>(info.st_size);
    if (info.st_size < static_cast<off_t>(kBlockDataOffset)) return Outcome::kFailed;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base == MAP_FAILED) return Outcome::kFailed;
    const auto* header = static_cast<const BlockHeader*>(base);
    if (header->magic != kMagic || header->kind != kind ||
        header->dataSize > length - kBlockDataOffset) {
        munmap(base, length);
        return Outcome::kFailed;
    }
    if (dataSize != nullptr) *dataSize = header->dataSize;
    block->base = base;
    block->length = length;
    block->fd = fd;
    return Outcome::kDone;
}

// Makes a complete block in an unnamed file and links it under the name. kRetry when another
// creator linked first.
Outcome CreateBlock(uint32_t kind, size_t length, uint64_t dataSize,
                    const MireSecurityAttributes* attributes, BlockInitializer initialize,
                    const void* context, NamedBlock* block) {
    const int fd = open(kDirectory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return Outcome::kFailed;
    Outcome outcome = Outcome::kFailed;
    void* base = MAP_FAILED;
    if (ApplySecurityAttributes(fd, attributes) && ftruncate(fd, static_cast<off_t>(length)) == 0)
        base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (base != MAP_FAILED) {
        auto* header = static_cast<BlockHeader*>(base);
        header->magic = kMagic;
        header->kind = kind;
        header->dataSize = dataSize;
        char self[64];
        snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        if ((initialize == nullptr ||
             initialize(static_cast<char*>(base) + kBlockStateOffset, context)) &&
            LockFile(fd, LOCK_SH) == 0) {
            if (linkat(AT_FDCWD, self, AT_FDCWD, block->path, AT_SYMLINK_FOLLOW) == 0)
                outcome = Outcome::kDone;
            else if (errno == EEXIST)
                outcome = Outcome::kRetry;
        }
    }
    if (outcome == Outcome::kDone) {
        block->base = base;
        block->length = length;
        block->fd = fd;
        return outcome;
    }
    if (base != MAP_FAILED) munmap(base, length);
    close(fd);
    return outcome;
}

}  // namespace

bool AcquireNamedBlock(const char* name, uint32_t kind, bool create, size_t length,
                       uint64_t* dataSize, const MireSecurityAttributes* attributes,
                       BlockInitializer initialize, const void* context, NamedBlock* block) {
    if (!ComposePath(name, block->path, sizeof block->path)) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int fd = open(block->path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        Outcome outcome;
        if (fd >= 0) {
            outcome = JoinBlock(fd, kind, dataSize, block);
            if (outcome != Outcome::kDone) close(fd);
        } else if (errno == ENOENT && create) {
            outcome = CreateBlock(kind, length, dataSize != nullptr ? *dataSize : 0, attributes,
                                  initialize, context, block);
        } else {
            return false;
        }
        if (outcome != Outcome::kRetry) return outcome == Outcome::kDone;
    }
    return false;
}

void ReleaseNamedBlock(NamedBlock* block, bool keepMapped) {
    if (!keepMapped) munmap(block->base, block->length);
    // The exclusive lock is granted only when no other record anywhere holds the file.
    if (LockFile(block->fd, LOCK_EX | LOCK_NB) == 0) RemoveName(block->fd, block->path);
    close(block->fd);
}

}  // namespace mire::ipc

namespace mire::platform {

using mire::ipc::NamedBlock;

namespace {

void* MapSharedMemory(const char* name, bool create, uint32_t size,
                      const MireSecurityAttributes* attributes, void** view) {
    auto* block = static_cast<NamedBlock*>(MireAlloc(sizeof(NamedBlock)));
    if (block == nullptr) return nullptr;
    uint64_t dataSize = size;
    if (!mire::ipc::AcquireNamedBlock(name, MIRE_OBJECT_SHARED_MEMORY, create,
                                      mire::ipc::kBlockDataOffset + size, &dataSize, attributes,
                                      nullptr, nullptr, block)) {
        MireFree(block);
        return nullptr;
    }
    *view = static_cast<char*>(block->base) + mire::ipc::kBlockDataOffset;
    return block;
}

}  // namespace

void* CreateSharedMemoryBlock(const char* name, const MireWChar*, uint32_t size,
                              const MireSecurityAttributes* attributes, void** view) {
    return MapSharedMemory(name, true, size, attributes, view);
}

void* OpenSharedMemoryBlock(const char* name, const MireWChar*, void** view) {
    return MapSharedMemory(name, false, 0, nullptr, view);
}

void CloseSharedMemoryBlock(void* mapping, void*) {
    auto* block = static_cast<NamedBlock*>(mapping);
    mire::ipc::ReleaseNamedBlock(block, false);
    MireFree(block);
}

}  // namespace mire::platform
