// Test hooks of the heap, for showing that every failure path returns its status and
// releases what it took. Not part of the public interface.
#ifndef MIRE_HEAP_TESTING_H
#define MIRE_HEAP_TESTING_H

#include <stdint.h>

namespace mire::heap_testing {

// Makes the nth allocation from now fail (1 is the next one); 0 fails none. Every
// MireAlloc and MireRealloc counts as one allocation.
void FailAllocation(uint32_t nth);

// True once the planned failure has been handed out; cleared by FailAllocation.
bool FailureFired();

// Blocks handed out by MireAlloc or MireRealloc and not yet freed, counted in this module.
int64_t LiveBlocks();

}  // namespace mire::heap_testing

#endif
