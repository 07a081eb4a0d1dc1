// Named blocks of shared memory on linux, the one backing of every named object: a file in the
// shared-memory file system whose first bytes are a header, then the kind's own state (the
// robust mutex, the semaphore's count, the event's state) or, for shared memory, the caller's
// bytes.
//
// Lifetime: every open block holds a shared advisory lock (flock) on its file, which the
// kernel drops when the holding process ends however it ends. Whoever releases a block and
// can then take the lock exclusively is the last user and removes the name. A new block is
// made complete (size, header, state, permissions) in an unnamed file and only then linked
// under its name, so no process ever sees it unfinished, and two creators race on the link
// alone: one wins, the other opens the winner's block. An opener that finds the file already
// unlinked by a last closer (its link count is 0 once it holds its lock) starts again, so
// every process that opens a name meets the block that the name stands for. A file that no
// process holds at all (its users were killed) is an object already gone: the next opener
// removes the name and starts again.
#ifndef MIRE_IPC_POSIX_NAMED_BLOCK_H
#define MIRE_IPC_POSIX_NAMED_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#include "mire_ipc.h"

namespace mire::ipc {

// Where the kind's state starts in a block, and where shared memory's bytes start.
constexpr size_t kBlockStateOffset = 64;
constexpr size_t kBlockDataOffset = 4096;

struct NamedBlock {
    void* base;     // the whole file, mapped shared for reading and writing
    size_t length;  // bytes mapped
    int fd;         // holds the shared lock
    char path[80];  // the file, for removing its name
};

// Makes the kind's state in a new block (zero-filled) before anyone can see it; false fails
// the creation.
using BlockInitializer = bool (*)(void* state, const void* context);

// Opens the block of `name` (a derived object name) made for `kind`, or with `create` makes
// one of `length` bytes when none exists, applying `attributes` to its file and running
// `initialize` (may be null) on its state. `dataSize` is stored in a new block's header and
// read back from an existing one. False on failure, with nothing left behind.
bool AcquireNamedBlock(const char* name, uint32_t kind, bool create, size_t length,
                       uint64_t* dataSize, const MireSecurityAttributes* attributes,
                       BlockInitializer initialize, const void* context, NamedBlock* block);

// Gives up the block and removes its name when this was its last user anywhere.
// `keepMapped` leaves the memory mapped for good (it may still be referred to by the system).
void ReleaseNamedBlock(NamedBlock* block, bool keepMapped);

}  // namespace mire::ipc

#endif
