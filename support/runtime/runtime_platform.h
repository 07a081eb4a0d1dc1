// The runtime subsystem's seam to the operating system. The portable code decides every
// rule of the contract; a backend (winnt/ or posix/) only translates these calls.
#ifndef MIRE_RUNTIME_PLATFORM_H
#define MIRE_RUNTIME_PLATFORM_H

#include <stddef.h>

#include "mire_base.h"

namespace mire::platform {

// Raw heap. HeapAllocate returns a block of `size` bytes (size is never 0) or null.
// HeapReallocate resizes a non-null block (size never 0), returning null and leaving the
// block untouched on failure. HeapRelease frees a non-null block.
void* HeapAllocate(size_t size);
void* HeapReallocate(void* block, size_t size);
void HeapRelease(void* block);

// Loads a module by a zero-terminated UTF-16 name that is non-empty and holds no zero unit
// before its end, with the system's search rules; every import must resolve at load time.
// Returns the system's module handle or null.
void* LoadModule(const MireWChar* name);

// Unloads a module handle obtained from LoadModule; true when the system reports success.
bool UnloadModule(void* module);

// The address of an exported entry point, or null.
void* FindSymbol(void* module, const char* name);

}  // namespace mire::platform

#endif
