// The layer's heap: every block handed to a caller comes from here. It counts live blocks
// and can fail a chosen allocation, so tests can walk every failure path.
#include <atomic>

#include "guard_word.h"
#include "heap_testing.h"
#include "runtime_platform.h"

namespace {

std::atomic<uint32_t> failCountdown{0};
std::atomic<bool> failureFired{false};
std::atomic<int64_t> liveBlocks{0};

// True when this allocation is the one a test asked to fail.
bool PlannedFailure() {
    uint32_t left = failCountdown.load(std::memory_order_relaxed);
    while (left != 0) {
        if (failCountdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            if (left == 1) {
                failureFired.store(true, std::memory_order_relaxed);
                return true;
            }
            return false;
        }
    }
    return false;
}

// A request of 0 bytes still gets a real, minimal block.
size_t BlockSize(uint32_t size) {
    return size == 0 ? 1 : size;
}

}  // namespace

namespace mire::heap_testing {

void FailAllocation(uint32_t nth) {
    failureFired.store(false, std::memory_order_relaxed);
    failCountdown.store(nth, std::memory_order_relaxed);
}

bool FailureFired() {
    return failureFired.load(std::memory_order_relaxed);
}

int64_t LiveBlocks() {
    return liveBlocks.load(std::memory_order_relaxed);
}

}  // namespace mire::heap_testing

extern "C" {

void* MireAlloc(uint32_t size) {
    if (PlannedFailure()) {
        return nullptr;
    }
    void* block = mire::platform::HeapAllocate(BlockSize(size));
    if (block != nullptr) {
        liveBlocks.fetch_add(1, std::memory_order_relaxed);
    }
    return block;
}

void* MireRealloc(void* block, uint32_t size) {
    if (block == nullptr) {
        return MireAlloc(size);
    }
    if (PlannedFailure()) {
        return nullptr;
    }
    return mire::platform::HeapReallocate(block, BlockSize(size));
}

void MireFree(void* block) {
    if (block == nullptr) {
        return;
    }
    liveBlocks.fetch_sub(1, std::memory_order_relaxed);
    mire::platform::HeapRelease(block);
}

void MireInitGuard(uint32_t* guard) {
    mire::runtime::InitGuard(guard);
}

void MireEnterGuard(uint32_t* saved, uint32_t* guard) {
    mire::runtime::EnterGuard(saved, guard);
}

void MireLeaveGuard(uint32_t* saved) {
    mire::runtime::LeaveGuard(saved);
}

}  // extern "C"
