// What every object operation shares: the kind check, absent records, names, and the release
// of everything on every failing path.
#include <functional>
#include <string>

#include "ipc_test_support.h"
#include "mire_ipc.h"
#include "test_support.h"

namespace {

// One call reduced to a common shape: the kind of record it accepts and a wrapper taking only the
// record. The wrappers fill in the other arguments so that no call can block: waits and locks use
// a timeout of 0, and the post adds 1 without asking for the previous count.
struct Operation {
    const char* name;
    uint32_t kind;
    std::function<MireStatus(MireObject*)> call;
};

// Built once, on the first call. It lists the calls that answer with a status; the close functions
// return nothing, so the test below covers them separately. A new operation gets its null and kind
// checks by adding a row here.
const std::vector<Operation>& Operations() {
    static const std::vector<Operation> operations = {
        {"MireLockMutex", MIRE_OBJECT_MUTEX, [](MireObject* o) { return MireLockMutex(o, 0); }},
        {"MireUnlockMutex", MIRE_OBJECT_MUTEX, MireUnlockMutex},
        {"MireWaitSemaphore", MIRE_OBJECT_SEMAPHORE,
         [](MireObject* o) { return MireWaitSemaphore(o, 0); }},
        {"MirePostSemaphore", MIRE_OBJECT_SEMAPHORE,
         [](MireObject* o) { return MirePostSemaphore(o, 1, nullptr); }},
        {"MireWaitEvent", MIRE_OBJECT_EVENT, [](MireObject* o) { return MireWaitEvent(o, 0); }},
        {"MireSetEvent", MIRE_OBJECT_EVENT, MireSetEvent},
        {"MireResetEvent", MIRE_OBJECT_EVENT, MireResetEvent},
        {"MirePulseEvent", MIRE_OBJECT_EVENT, MirePulseEvent},
    };
    return operations;
}

// Makes one record through each of five constructors, all under the same name, and runs the whole
// table against null and against each record of another kind. Then it tries the close functions on
// the wrong records before releasing them properly.
TEST(Records, OperationsCheckTheKindFirst) {
    const std::string name = ipctest::ObjectName("kinds");
    // The order matters: the releases at the end pick records by index. A record handed to the
    // wrong close function there would be ignored and stay allocated.
    MireObject* records[] = {
        MireCreateMutex(name.c_str()),
        MireCreateSemaphore(name.c_str(), 1),
        MireCreateSharedMemory(name.c_str(), 64),
        MireCreateEvent(name.c_str(), 1, 0),
        MireAllocRwLockRecord(name.c_str(), sizeof(MireObject) + 16),
    };
    // Stops the test on a failed creation, since the loops below read the kind of every record
    // without checking for null.
    for (MireObject* record : records)
        ASSERT_NE(record, nullptr);
    for (const Operation& op : Operations()) {
        // Null and a wrong kind give different answers: a bad parameter for the first, an invalid
        // state for the second.
        EXPECT_STATUS(op.call(nullptr), MIRE_E_BAD_PARAMETER) << op.name;
        for (MireObject* record : records) {
            // An operation is not tried on its own kind, because it would get past the check and
            // act on the object, so its status would say nothing about the check.
            if (record->kind != op.kind) {
                EXPECT_STATUS(op.call(record), MIRE_E_INVALID_STATE)
                    << op.name << " " << record->kind;
            }
        }
    }
    // Close operations ignore records of other kinds and absent ones.
    for (MireObject* record : records) {
        // These calls must leave the record alone. If one of them released it, the next line would
        // read the kind from freed memory and the matching close below would release it twice.
        if (record->kind != MIRE_OBJECT_MUTEX) MireCloseMutex(record);
        if (record->kind != MIRE_OBJECT_SEMAPHORE) MireCloseSemaphore(record);
        if (record->kind != MIRE_OBJECT_SHARED_MEMORY) MireCloseSharedMemory(record);
        if (record->kind != MIRE_OBJECT_EVENT) MireCloseEvent(record);
    }
    MireCloseMutex(nullptr);
    MireCloseSemaphore(nullptr);
    MireCloseSharedMemory(nullptr);
    MireCloseEvent(nullptr);
    MireCloseMutex(records[0]);
    MireCloseSemaphore(records[1]);
    MireCloseSharedMemory(records[2]);
    MireCloseEvent(records[3]);
    MireFreeRwLockRecord(records[4]);
}

TEST(Records, EqualNamesOfDifferentKindsAreDifferentObjects) {
    const std::string name = ipctest::ObjectName("alike");
    MireObject* mutex = MireCreateMutex(name.c_str());
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(MireOpenEvent(name.c_str()), nullptr);
    EXPECT_EQ(MireOpenSemaphore(name.c_str()), nullptr);
    EXPECT_EQ(MireOpenSharedMemory(name.c_str()), nullptr);
    // If the kinds shared one set of names, this would run into the mutex. Instead it must make a
    // fresh event, not yet set, so the wait of 0 below times out.
    MireObject* event = MireCreateEvent(name.c_str(), 0, 0);
    ASSERT_NE(event, nullptr);
    EXPECT_STATUS(MireWaitEvent(event, 0), MIRE_E_TIMEOUT);
    MireCloseEvent(event);
    MireCloseMutex(mutex);
}

TEST(Records, EveryCreateAndOpenReleasesAllOnFailure) {
    // With the access groups set up, every creation builds security attributes too.
    const MireBool16 initialized = MireInitialize();
    // Shared by all the named cases, so each must close what it made. An object left over would be
    // opened by a later create of the same kind, which would then no longer test creation.
    const std::string name = ipctest::ObjectName("failures");
    using Create = std::function<MireObject*()>;
    using Close = void (*)(MireObject*);
    // An empty `open` skips the second half of a case, as for unnamed objects, which have no name
    // to open. `close` has to match the kind made, as any other ignores the record, and it has to
    // accept null, which a failed create returns.
    struct Case {
        const char* what;
        Create create;
        Create open;
        Close close;
    };
    const Case cases[] = {
        {"mutex", [&] { return MireCreateMutex(name.c_str()); },
         [&] { return MireOpenMutex(name.c_str()); }, MireCloseMutex},
        {"unnamed mutex", [] { return MireCreateMutex(nullptr); }, nullptr, MireCloseMutex},
        {"semaphore", [&] { return MireCreateSemaphore(name.c_str(), 1); },
         [&] { return MireOpenSemaphore(name.c_str()); }, MireCloseSemaphore},
        {"unnamed semaphore", [] { return MireCreateSemaphore(nullptr, 1); }, nullptr,
         MireCloseSemaphore},
        {"shared memory", [&] { return MireCreateSharedMemory(name.c_str(), 100); },
         [&] { return MireOpenSharedMemory(name.c_str()); }, MireCloseSharedMemory},
        {"event", [&] { return MireCreateEvent(name.c_str(), 1, 0); },
         [&] { return MireOpenEvent(name.c_str()); }, MireCloseEvent},
        {"unnamed event", [] { return MireCreateEvent(nullptr, 0, 0); }, nullptr, MireCloseEvent},
        // Caller-chosen flags: the current user first, and each group with rights of its own.
        {"mutex, flags", [&] { return MireCreateMutexEx(name.c_str(), 0x0F040202); },
         [&] { return MireOpenMutex(name.c_str()); }, MireCloseMutex},
        {"mutex, flags 0", [&] { return MireCreateMutexEx(name.c_str(), 0); }, nullptr,
         MireCloseMutex},
        {"semaphore, flags", [&] { return MireCreateSemaphoreEx(name.c_str(), 1, 0x01000802); },
         [&] { return MireOpenSemaphore(name.c_str()); }, MireCloseSemaphore},
        {"shared memory, flags",
         [&] { return MireCreateSharedMemoryEx(name.c_str(), 100, 0x02040002); },
         [&] { return MireOpenSharedMemory(name.c_str()); }, MireCloseSharedMemory},
        {"shared memory, flags without the user",
         [&] { return MireCreateSharedMemoryEx(name.c_str(), 100, 0x02040000); }, nullptr,
         MireCloseSharedMemory},
        {"event, flags", [&] { return MireCreateEventEx(name.c_str(), 1, 0, 0x00000102); },
         [&] { return MireOpenEvent(name.c_str()); }, MireCloseEvent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed allocation of the security attributes still gives an object, with default
        // security; any other leaves nothing.
        const uint32_t allocations =
            testsupport::ForEachAllocationFailure([&](uint32_t) { c.close(c.create()); });
        // A count of 0 would mean that no failure was ever injected, and the case would pass
        // without testing anything.
        EXPECT_GT(allocations, 0u);
        if (c.open) {
            // Made outside the failure loop, so that the object exists throughout and only the
            // allocations of the open can fail.
            MireObject* kept = c.create();
            ASSERT_NE(kept, nullptr);
            testsupport::ForEachAllocationFailure([&](uint32_t) {
                MireObject* opened = c.open();
                // Opening has no fallback as creation does: it returns null exactly when an
                // allocation failed, and a record in a run without failure.
                EXPECT_EQ(opened == nullptr, mire::heap_testing::FailureFired());
                c.close(opened);
            });
            c.close(kept);
        }
    }
    // The lock's token costs no allocation on either platform.
    MireObject* mutex = MireCreateMutex(nullptr);
    ASSERT_NE(mutex, nullptr);
    // Lock and unlock are paired inside the callback, so the mutex is free again whenever it runs.
    EXPECT_EQ(testsupport::ForEachAllocationFailure([&](uint32_t) {
                  EXPECT_STATUS(MireLockMutex(mutex, 0), MIRE_OK);
                  EXPECT_STATUS(MireUnlockMutex(mutex), MIRE_OK);
              }),
              0u);
    MireCloseMutex(mutex);
    // The start is not asserted, and the cases run either way; only a successful one is ended
    // here.
    if (initialized) MireTerminate();
}

}  // namespace
