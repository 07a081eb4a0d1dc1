#include "handoff_support.h"

#include "ipc_test_support.h"
#include "test_support.h"

namespace handoff {

const char* KindName(Kind kind) {
    return kind == Kind::kMutex ? "mutex" : "semaphore";
}

MireObject* Create(Kind kind, const std::string& name) {
    return kind == Kind::kMutex ? MireCreateMutex(name.c_str())
                                : MireCreateSemaphore(name.c_str(), 0);
}

MireObject* Open(Kind kind, const std::string& name) {
    return kind == Kind::kMutex ? MireOpenMutex(name.c_str()) : MireOpenSemaphore(name.c_str());
}

void Close(Kind kind, MireObject* object) {
    if (kind == Kind::kMutex)
        MireCloseMutex(object);
    else
        MireCloseSemaphore(object);
}

MireStatus Take(Kind kind, MireObject* object, uint32_t timeout) {
    return kind == Kind::kMutex ? MireLockMutex(object, timeout)
                                : MireWaitSemaphore(object, timeout);
}

MireStatus Give(Kind kind, MireObject* object) {
    return kind == Kind::kMutex ? MireUnlockMutex(object) : MirePostSemaphore(object, 1, nullptr);
}

BoardHolder::BoardHolder(const std::string& name, bool create)
    : block_(create ? MireCreateSharedMemory(name.c_str(), sizeof(Board))
                    : MireOpenSharedMemory(name.c_str())),
      board_(static_cast<Board*>(MireGetSharedMemoryAddress(block_))) {}

BoardHolder::~BoardHolder() {
    MireCloseSharedMemory(block_);
}

void RecordTake(Board* board, int index) {
    const uint32_t place = Shared(board->taken).fetch_add(1);
    if (place < kMaxWaiters) Shared(board->order[place]).store(static_cast<uint32_t>(index));
    Shared(board->takenAt[index]).store(Shared(board->round).load());
}

// Waits once on the object of the kind, saying on `ready` that it is about to, and reports on
// the board and on `done` when it took it. A mutex waiter then releases it and tries it again
// at once (the board keeps that status). Arguments: kind, object, ready, done and board names,
// the waiter's index. The result: 0 when taken, 3 on a time-out, 2 when something could not be
// opened.
MIRE_CHILD_ROLE(handoff_waiter) {
    const Kind kind = args.at(0) == "mutex" ? Kind::kMutex : Kind::kSemaphore;
    MireObject* object = Open(kind, args.at(1));
    MireObject* ready = MireOpenSemaphore(args.at(2).c_str());
    MireObject* done = MireOpenSemaphore(args.at(3).c_str());
    BoardHolder board(args.at(4), false);
    const int index = ipctest::Number(args.at(5));
    int result = 2;
    if (object != nullptr && ready != nullptr && done != nullptr && board.get() != nullptr) {
        MirePostSemaphore(ready, 1, nullptr);
        result = 3;
        if (Take(kind, object, kLong) == MIRE_OK) {
            result = 0;
            RecordTake(board.get(), index);
            if (kind == Kind::kMutex) {
                MireUnlockMutex(object);
                const MireStatus again = MireLockMutex(object, 0);
                Shared(board.get()->afterOwn[index]).store(static_cast<uint32_t>(again));
                if (again == MIRE_OK) MireUnlockMutex(object);
            }
            MirePostSemaphore(done, 1, nullptr);
        }
    }
    MireCloseSemaphore(done);
    MireCloseSemaphore(ready);
    Close(kind, object);
    return result;
}

}  // namespace handoff
