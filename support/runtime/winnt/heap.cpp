#include <windows.h>

#include "runtime_platform.h"

// Blocks come from the process heap, so any module of the process may free them.
namespace mire::platform {

void* HeapAllocate(size_t size) {
    return HeapAlloc(GetProcessHeap(), 0, size);
}
void* HeapReallocate(void* block, size_t size) {
    return HeapReAlloc(GetProcessHeap(), 0, block, size);
}
void HeapRelease(void* block) {
    HeapFree(GetProcessHeap(), 0, block);
}

}  // namespace mire::platform
