// What the hand-off tests share: the two kinds that hand a release to a waiter (a mutex's
// release, a semaphore's post of 1) behind one pair of calls, a board of counters in named
// shared memory on which waiter processes report, and the waiter role itself.
#ifndef MIRE_IPC_HANDOFF_SUPPORT_H
#define MIRE_IPC_HANDOFF_SUPPORT_H

#include <stdint.h>

#include <atomic>
#include <string>

#include "mire_ipc.h"

namespace handoff {

constexpr uint32_t kLong = 20000;
// Time for a waiter that said it is about to wait to be blocked in the wait.
constexpr int kSettleMs = 200;

enum class Kind { kMutex, kSemaphore };

const char* KindName(Kind kind);

// Creates the object of the kind (a semaphore with count 0), opens it, and closes it.
MireObject* Create(Kind kind, const std::string& name);
MireObject* Open(Kind kind, const std::string& name);
void Close(Kind kind, MireObject* object);

// A mutex's lock or a semaphore's wait, and a mutex's unlock or a post of 1.
MireStatus Take(Kind kind, MireObject* object, uint32_t timeout);
MireStatus Give(Kind kind, MireObject* object);

constexpr int kMaxWaiters = 256;

// Counters in shared memory, zero-filled when made.
struct Board {
    uint32_t taken;  // takes reported so far
    uint32_t round;  // the releasing process's current round
    uint32_t stop;
    uint32_t counter;                // what workers count under a mutex
    uint32_t inside;                 // workers inside the mutex at once, beyond one
    uint32_t order[kMaxWaiters];     // waiter index by order of taking
    uint32_t takenAt[kMaxWaiters];   // each waiter's: the round when it took
    uint32_t afterOwn[kMaxWaiters];  // each mutex waiter's: its own 0-wait after its release
    uint32_t commits[kMaxWaiters];   // each worker's: takes it counted
};

inline std::atomic_ref<uint32_t> Shared(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word);
}

// A board under a name: made by the test, opened by its children.
class BoardHolder {
  public:
    explicit BoardHolder(const std::string& name, bool create);
    ~BoardHolder();
    BoardHolder(const BoardHolder&) = delete;
    BoardHolder& operator=(const BoardHolder&) = delete;

    Board* get() const { return board_; }

  private:
    MireObject* block_;
    Board* board_;
};

// Records a take by waiter `index` on the board: its place in the order and the round.
void RecordTake(Board* board, int index);

}  // namespace handoff

#endif
