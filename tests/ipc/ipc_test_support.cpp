/*
 * Hands out object names, remembers them, and checks after the last test that nothing is left
 * under them. ObjectName adds each name to a shared list; at the end the test environment tries to
 * open every listed name as each kind, then looks up the derived names among the backing objects.
 * Tests must therefore close their records before the program ends.
 */
#include "ipc_test_support.h"

#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "mire_ipc.h"
#include "test_support.h"

namespace ipctest {
namespace {

// Built on first use, so it does not depend on the order in which static objects are initialised.
// ObjectName holds namesLock while adding to it.
std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
}

std::mutex namesLock;

// At the end of the tests (not in child roles, which use the parent's names) every name used
// must be gone, for every kind.
class NothingLeftBehind : public testing::Environment {
  public:
    // Uses non-fatal checks, so one leftover does not hide the others. A name listed twice is just
    // checked twice.
    void TearDown() override {
        std::vector<std::string> derived;
        for (const std::string& name : Names()) {
            EXPECT_TRUE(NothingLeft(name)) << "an object is left under " << name;
            for (const std::string& d : DerivedNames(name))
                derived.push_back(d);
        }
        for (const std::string& left : LeftoverBackingObjects(derived))
            ADD_FAILURE() << "backing object left in the system: " << left;
    }
};

// The variable exists only so that its initialiser registers the environment before the tests run.
// GoogleTest owns the object and deletes it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new NothingLeftBehind);

}  // namespace

// In process 4711 the tag "auto" gives "mire-ipc-test-4711-auto". The same tag gives the same name
// again within a process but another one in a child, so children receive names as arguments.
std::string ObjectName(const std::string& tag) {
    std::string name = "mire-ipc-test-" + std::to_string(testsupport::ProcessId()) + "-" + tag;
    std::lock_guard<std::mutex> hold(namesLock);
    Names().push_back(name);
    return name;
}

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SleepMs(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Tries all four kinds, as one name can hold an object of each. Whatever opens is closed again, or
// the check itself would keep the object alive.
bool NothingLeft(const std::string& name) {
    bool nothing = true;
    if (MireObject* m = MireOpenMutex(name.c_str())) {
        nothing = false;
        MireCloseMutex(m);
    }
    if (MireObject* s = MireOpenSemaphore(name.c_str())) {
        nothing = false;
        MireCloseSemaphore(s);
    }
    if (MireObject* e = MireOpenEvent(name.c_str())) {
        nothing = false;
        MireCloseEvent(e);
    }
    if (MireObject* b = MireOpenSharedMemory(name.c_str())) {
        nothing = false;
        MireCloseSharedMemory(b);
    }
    return nothing;
}

std::vector<std::string> DerivedNames(const std::string& name) {
    std::vector<std::string> names;
    for (uint32_t kind :
         {MIRE_OBJECT_MUTEX, MIRE_OBJECT_SEMAPHORE, MIRE_OBJECT_SHARED_MEMORY, MIRE_OBJECT_EVENT}) {
        MireObject* record =
            MireBuildObjectName(name.c_str(), nullptr, 0, sizeof(MireObject), kind);
        // A kind for which no record could be built is skipped, so the result can be shorter than
        // four. The name is copied into the list before its record is freed.
        if (record != nullptr) {
            names.push_back(record->name);
            MireFree(record);
        }
    }
    return names;
}

// Text that does not start with a number gives 0.
int Number(const std::string& text) {
    return atoi(text.c_str());
}

}  // namespace ipctest
