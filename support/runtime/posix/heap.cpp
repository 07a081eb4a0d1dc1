/*
 * Forwards the raw heap calls to the C allocator.
 */
#include <stdlib.h>

#include "runtime_platform.h"

namespace mire::platform {

void* HeapAllocate(size_t size) {
    return malloc(size);
}
// Success may move the block, which invalidates old pointers.
void* HeapReallocate(void* block, size_t size) {
    return realloc(block, size);
}
void HeapRelease(void* block) {
    free(block);
}

}  // namespace mire::platform
