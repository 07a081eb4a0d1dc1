// Joinable and detached threads, yielding, the thread id and critical sections.
//
// A joinable thread's record points to a lock block with the record's mutex (an unnamed
// system mutex) and a guard word. The worker takes the mutex, then raises `started`, runs
// the routine and releases the mutex: a joiner learns that the routine is over by taking the
// mutex. A join that comes before the worker has taken the mutex sees `started` still low and
// waits on the thread, in slices of 10 ms, until it is raised (or the thread has ended), so it
// never takes the mutex ahead of the worker. Creation does not wait for the worker.
//
// Where ending a thread kills it (win32), the kill must miss the system's start-up and exit of
// the thread. A terminate waits for `started` before it kills; and the worker and the
// terminator each claim the exit word once: the worker as its routine returns, the
// terminator before it kills. A terminator that loses has a thread whose routine is over: it
// waits for that thread to end instead of killing it on its way out. A worker that loses parks
// where a kill is safe and is killed there.
//
// The record and its lock block are shared by the caller and the worker, each holding one
// reference; whichever lets go last closes the mutex and frees both. The worker lets go as
// its very last access, after releasing the mutex, so a join that gave up waiting for the
// thread's end, or a terminate that only asked the thread to end (linux), never frees memory
// the thread still reads.
#include <atomic>

#include "mire_runtime.h"
#include "object_records.h"
#include "runtime_platform.h"

namespace {

using mire::platform::WaitResult;

// Windows commits this much stack for each thread; linux gives more (runtime_platform.h).
constexpr uint32_t kStackBytes = 131072;
// The join's last wait: this many slices of this many milliseconds for the thread to end.
constexpr uint32_t kEndWaits = 10;
constexpr uint32_t kSliceMilliseconds = 10;

// Who has claimed the thread's exit (where ending a thread kills it).
enum ExitClaim : uint32_t { kExitOpen = 0, kExitByWorker = 1, kExitByTerminator = 2 };

struct LockBlock {
    mire::platform::MutexSlot mutex;
    uint32_t guard;
    uint32_t started;     // raised by the worker once it holds the mutex
    uint32_t references;  // the caller's and the worker's
    uint32_t exitClaim;   // an ExitClaim
};

std::atomic_ref<uint32_t> Word(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word);
}

}  // namespace

struct MireThread {
    MireThreadRoutine routine;
    void* argument;
    mire::platform::ThreadSlot thread;
    uint32_t threadId;  // set by the worker when it starts
    LockBlock* lockBlock;
};

namespace {

// Closes the mutex and frees the record. `workerDied`: the worker was ended from outside and
// may have died holding the mutex; otherwise nobody holds it any more.
void FreeRecord(MireThread* record, bool workerDied) {
    LockBlock* block = record->lockBlock;
    mire::platform::CloseSystemMutex(&block->mutex, workerDied);
    MireFree(block);
    MireFree(record);
}

// One side lets go of the record; the last one frees it.
void LetGo(MireThread* record, bool workerDied = false) {
    if (Word(record->lockBlock->references).fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeRecord(record, workerDied);
}

// Once the thread is known to have ended, a worker that never let go (it was killed, or left
// its thread in a way that ran no clean-up) never will: its reference is dropped for it.
// True when that was needed.
bool CollectEndedWorker(MireThread* record) {
    uint32_t both = 2;
    return Word(record->lockBlock->references)
        .compare_exchange_strong(both, 1, std::memory_order_acq_rel);
}

// True when `claim` is the first claim of the thread's exit.
bool ClaimExit(LockBlock* block, ExitClaim claim) {
    uint32_t open = kExitOpen;
    return Word(block->exitClaim).compare_exchange_strong(open, claim, std::memory_order_acq_rel);
}

// Runs after the routine, on the worker, also when the routine left the thread early.
void FinishRoutine(void* context) {
    auto* record = static_cast<MireThread*>(context);
    LockBlock* block = record->lockBlock;
    // A terminator that claimed the exit first is about to kill this thread: it must not
    // reach the system's exit of the thread before that.
    if (mire::platform::kEndKillsThreads && !ClaimExit(block, kExitByWorker))
        mire::platform::ParkThread();
    mire::platform::ReleaseSystemMutex(&block->mutex, mire::platform::CurrentThreadId());
    LetGo(record);
}

uint32_t MIRE_CALLBACK ThreadStart(void* argument) {
    auto* record = static_cast<MireThread*>(argument);
    if (record == nullptr) return 0;
    LockBlock* block = record->lockBlock;
    const uint32_t self = mire::platform::CurrentThreadId();
    record->threadId = self;
    mire::platform::WaitSystemMutex(&block->mutex, MIRE_WAIT_FOREVER, self);
    Word(block->started).store(1, std::memory_order_release);
    mire::platform::RunThreadRoutine(record->routine, record->argument, FinishRoutine, record);
    return 0;
}

// Waits until the worker holds the record's mutex; false when the thread ended without ever
// getting that far (killed from outside).
bool AwaitStart(MireThread* record) {
    while (Word(record->lockBlock->started).load(std::memory_order_acquire) == 0) {
        if (mire::platform::WaitSystemThread(&record->thread, kSliceMilliseconds)) return false;
    }
    return true;
}

// Waits until the routine is over, as the record's mutex tells.
void AwaitRoutine(MireThread* record) {
    LockBlock* block = record->lockBlock;
    if (!AwaitStart(record)) return;
    const uint32_t self = mire::platform::CurrentThreadId();
    const WaitResult waited =
        mire::platform::WaitSystemMutex(&block->mutex, MIRE_WAIT_FOREVER, self);
    // Unlocked again at once: the mutex is closed later, by whichever side lets go last, and
    // must not be held then. An abandoned hold (the worker ended inside the routine) counts as
    // the routine's end too.
    if (waited == WaitResult::kAcquired || waited == WaitResult::kAbandoned)
        mire::platform::ReleaseSystemMutex(&block->mutex, self);
}

MireStatus CheckThread(const MireThread* record) {
    if (record == nullptr) return MIRE_E_BAD_PARAMETER;
    return record->thread.handle != 0 ? MIRE_OK : MIRE_E_INVALID_STATE;
}

}  // namespace

extern "C" {

MireThread* MireCreateThread(MireThreadRoutine routine, void* argument) {
    if (routine == nullptr) return nullptr;
    auto* record = static_cast<MireThread*>(MireAlloc(sizeof(MireThread)));
    if (record == nullptr) return nullptr;
    auto* block = static_cast<LockBlock*>(MireAlloc(sizeof(LockBlock)));
    if (block == nullptr) {
        MireFree(record);
        return nullptr;
    }
    mire::ipc::AttributesHolder attributes(0);
    if (!mire::platform::CreateSystemMutex(nullptr, nullptr, attributes.get(), &block->mutex)) {
        MireFree(block);
        MireFree(record);
        return nullptr;
    }
    record->routine = routine;
    record->argument = argument;
    record->thread = {};
    record->threadId = 0;
    record->lockBlock = block;
    MireInitGuard(&block->guard);
    block->started = 0;
    block->references = 2;
    block->exitClaim = kExitOpen;
    if (!mire::platform::CreateSystemThread(ThreadStart, record, attributes.get(), kStackBytes,
                                            &record->thread)) {
        FreeRecord(record, false);
        return nullptr;
    }
    return record;
}

MireStatus MireJoinThread(MireThread* thread) {
    if (MireStatus status = CheckThread(thread); status != MIRE_OK) return status;
    bool ended = mire::platform::WaitSystemThread(&thread->thread, 0);
    if (!ended) {
        AwaitRoutine(thread);
        for (uint32_t i = 0; i < kEndWaits && !ended; ++i)
            ended = mire::platform::WaitSystemThread(&thread->thread, kSliceMilliseconds);
    }
    const bool workerDied = ended && CollectEndedWorker(thread);
    mire::platform::ReleaseSystemThread(&thread->thread);
    LetGo(thread, workerDied);
    return MIRE_OK;
}

MireStatus MireTerminateThread(MireThread* thread) {
    if (MireStatus status = CheckThread(thread); status != MIRE_OK) return status;
    if (mire::platform::kEndKillsThreads) {
        AwaitStart(thread);
        if (!ClaimExit(thread->lockBlock, kExitByTerminator)) {
            // The routine is over and the thread on its way out: it ends by itself.
            mire::platform::WaitSystemThread(&thread->thread, MIRE_WAIT_FOREVER);
            mire::platform::ReleaseSystemThread(&thread->thread);
            LetGo(thread);
            return MIRE_OK;
        }
    }
    const bool workerDied =
        mire::platform::EndSystemThread(&thread->thread) && CollectEndedWorker(thread);
    LetGo(thread, workerDied);
    return MIRE_OK;
}

MireStatus MireStartThread(MireSystemThreadRoutine routine, void* argument) {
    if (routine == nullptr) return MIRE_E_BAD_PARAMETER;
    mire::ipc::AttributesHolder attributes(0);
    return mire::platform::StartDetachedThread(routine, argument, attributes.get(), kStackBytes)
               ? MIRE_OK
               : MIRE_E_SYSTEM;
}

void MireYield(void) {
    mire::platform::YieldThread();
}

uint32_t MireGetThreadId(void) {
    return mire::platform::CurrentThreadId();
}

MireCriticalSection* MireCreateCriticalSection(void) {
    void* section = MireAlloc(static_cast<uint32_t>(mire::platform::CriticalSectionBytes()));
    if (section == nullptr) return nullptr;
    if (!mire::platform::InitSection(section)) {
        MireFree(section);
        return nullptr;
    }
    return static_cast<MireCriticalSection*>(section);
}

void MireEnterCriticalSection(MireCriticalSection* section) {
    if (section != nullptr) mire::platform::EnterSection(section);
}

void MireLeaveCriticalSection(MireCriticalSection* section) {
    if (section != nullptr) mire::platform::LeaveSection(section);
}

void MireDeleteCriticalSection(MireCriticalSection* section) {
    if (section == nullptr) return;
    mire::platform::DeleteSection(section);
    MireFree(section);
}

}  // extern "C"
