// The helpers that the linux mutexes, semaphores and events share. Sections: thread ids and
// robust lists; deadlines and futexes; object handles; robust mutexes.
#include "sync_handles.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mire::platform {

// ---- Thread ids and robust lists ----

// The kernel's id of the calling thread, asked once per thread. A child made by fork starts
// with its parent's cached values, so the fork handler forgets them.
__attribute__((tls_model("initial-exec"))) constinit thread_local uint32_t cachedThreadId = 0;

namespace sync {

__attribute__((tls_model("initial-exec"))) constinit thread_local RobustHead* robustHead = nullptr;

namespace {

// The head registered for a thread that the C library started without one: the link before
// it stands where the C library keeps its own, for the first node's link back.
struct OwnHead {
    void* previous;
    RobustHead head;
};
__attribute__((tls_model("initial-exec"))) constinit thread_local OwnHead ownHead{};

void ForgetThreadId() {
    cachedThreadId = 0;
    robustHead = nullptr;
    namedExtraTakes = 0;
}

pthread_once_t forkHandlerOnce = PTHREAD_ONCE_INIT;

void RegisterForkHandler() {
    pthread_atfork(nullptr, nullptr, ForgetThreadId);
}

void WatchForks() {
    pthread_once(&forkHandlerOnce, RegisterForkHandler);
}

}  // namespace

}  // namespace sync

uint32_t FetchThreadId() {
    sync::WatchForks();
    const auto id = static_cast<uint32_t>(gettid());
    cachedThreadId = id;
    return id;
}

namespace sync {

RobustHead* FetchRobustHead() {
    WatchForks();
    RobustHead* head = nullptr;
    size_t length = 0;
    if (syscall(SYS_get_robust_list, 0, &head, &length) != 0) head = nullptr;
    if (head == nullptr) {
        ownHead.head = {&ownHead.head.list, -kNodeOffset, nullptr};
        if (syscall(SYS_set_robust_list, &ownHead.head, sizeof ownHead.head) != 0) return nullptr;
        head = &ownHead.head;
    }
    if (head->futexOffset != -kNodeOffset) return nullptr;
    robustHead = head;
    return head;
}

// ---- Deadlines and futexes ----

bool Deadline::Expired() {
    if (timeout_ == MIRE_WAIT_FOREVER) return false;
    if (timeout_ == 0) return true;
    const timespec* at = Absolute();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > at->tv_sec || (now.tv_sec == at->tv_sec && now.tv_nsec >= at->tv_nsec);
}

const timespec* Deadline::Absolute() {
    if (timeout_ == MIRE_WAIT_FOREVER) return nullptr;
    if (!started_) {
        clock_gettime(CLOCK_MONOTONIC, &at_);
        at_.tv_sec += timeout_ / 1000;
        at_.tv_nsec += static_cast<long>(timeout_ % 1000) * 1000000;
        if (at_.tv_nsec >= 1000000000) {
            at_.tv_sec += 1;
            at_.tv_nsec -= 1000000000;
        }
        started_ = true;
    }
    return &at_;
}

namespace {

int Scope(bool shared) {
    return shared ? 0 : FUTEX_PRIVATE_FLAG;
}

// How long one sleep on the second word lasts where futex_waitv is missing.
constexpr uint32_t kWaitEitherSliceMs = 10;

}  // namespace

void FutexWait(uint32_t* word, uint32_t expected, Deadline& deadline, bool shared) {
    syscall(SYS_futex, word, FUTEX_WAIT_BITSET | Scope(shared), expected, deadline.Absolute(),
            nullptr, FUTEX_BITSET_MATCH_ANY);
}

void FutexWaitEither(uint32_t* first, uint32_t firstExpected, uint32_t* second,
                     uint32_t secondExpected, Deadline& deadline, bool shared) {
    static std::atomic<bool> unsupported{false};
    if (!unsupported.load(std::memory_order_relaxed)) {
        const uint32_t flags = FUTEX_32 | (shared ? 0 : FUTEX_PRIVATE_FLAG);
        futex_waitv waiters[2] = {
            {firstExpected, reinterpret_cast<uintptr_t>(first), flags, 0},
            {secondExpected, reinterpret_cast<uintptr_t>(second), flags, 0},
        };
        if (syscall(SYS_futex_waitv, waiters, 2, 0, deadline.Absolute(), CLOCK_MONOTONIC) >= 0 ||
            errno != ENOSYS)
            return;
        unsupported.store(true, std::memory_order_relaxed);
    }
    if (Atomic(*first).load(std::memory_order_relaxed) != firstExpected) return;
    Deadline slice(kWaitEitherSliceMs);
    FutexWait(second, secondExpected, slice, shared);
}

void FutexWakeOne(uint32_t* word, bool shared) {
    syscall(SYS_futex, word, FUTEX_WAKE | Scope(shared), 1, nullptr, nullptr, 0);
}

void FutexWakeAll(uint32_t* word, bool shared) {
    syscall(SYS_futex, word, FUTEX_WAKE | Scope(shared), INT_MAX, nullptr, nullptr, 0);
}

// ---- Object handles ----

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kLine = 64;

}  // namespace

void* MakeObject(const char* name, uint32_t kind, bool create, size_t stateSize,
                 const MireSecurityAttributes* attributes, StateInitializer initialize,
                 const void* context) {
    const bool named = name != nullptr;
    auto* object = static_cast<SyncObject*>(
        MireAlloc(sizeof(SyncObject) + (named ? 0 : stateSize + kLine - alignof(SyncObject))));
    if (object == nullptr) return nullptr;
    object->named = named;
    if (!named) {
        // On a cache line of its own from its start: a lock's word shares its line with
        // nothing but the lock.
        const auto after = reinterpret_cast<uintptr_t>(object + 1);
        object->state = reinterpret_cast<void*>((after + kLine - 1) & ~(uintptr_t{kLine} - 1));
        memset(object->state, 0, stateSize);
        if (!initialize(object->state, context)) {
            MireFree(object);
            return nullptr;
        }
        return object;
    }
    // The state sits between the block's header and the place where shared memory's bytes
    // would start, or, when larger, takes whole pages from there.
    const size_t end = mire::ipc::kBlockStateOffset + stateSize;
    const size_t length = end <= mire::ipc::kBlockDataOffset ? mire::ipc::kBlockDataOffset
                                                             : (end + kPage - 1) / kPage * kPage;
    if (!mire::ipc::AcquireNamedBlock(name, kind, create, length, nullptr, attributes, initialize,
                                      context, &object->block)) {
        MireFree(object);
        return nullptr;
    }
    // A block of the kind too short for its state (made by another build) is not touched.
    if (object->block.length < end) {
        mire::ipc::ReleaseNamedBlock(&object->block, false);
        MireFree(object);
        return nullptr;
    }
    object->state = static_cast<char*>(object->block.base) + mire::ipc::kBlockStateOffset;
    return object;
}

void CloseObject(void* handle, bool keepMapped) {
    auto* object = static_cast<SyncObject*>(handle);
    if (object->named) {
        mire::ipc::ReleaseNamedBlock(&object->block, keepMapped);
    } else if (keepMapped) {
        // The state may still be on a thread's list of held mutexes: it must stay.
        return;
    }
    MireFree(object);
}

// ---- Robust mutexes ----

bool InitRobustMutex(pthread_mutex_t* mutex, bool shared) {
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0) return false;
    const int scope = shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE;
    bool made = pthread_mutexattr_setpshared(&attributes, scope) == 0 &&
                pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return made;
}

WaitResult LockRobust(pthread_mutex_t* mutex) {
    const int rc = pthread_mutex_lock(mutex);
    if (rc == 0) return WaitResult::kAcquired;
    if (rc == EOWNERDEAD && pthread_mutex_consistent(mutex) == 0) return WaitResult::kAbandoned;
    return WaitResult::kFailed;
}

}  // namespace sync

}  // namespace mire::platform
