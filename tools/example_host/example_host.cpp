// A small host of the support layer: it starts the layer and the formatter, runs worker
// threads in two processes that meet on one named mutex and one shared-memory counter,
// reports the result to the system's event log and stops the layer.
//
//   example_host            creates the objects, starts its peer, runs its workers, checks
//                           the count and reports it; exits 0 when the count is right
//   example_host --peer N   the second process: opens the objects named N and runs workers
#include <stdio.h>
#include <string.h>

#include "mire.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

constexpr uint32_t kWorkers = 4;
constexpr uint32_t kRounds = 2000;

// What the workers of one process share.
struct Shared {
    MireObject* mutex;           // named: both processes take it
    uint32_t* counter;           // in the shared memory
    MireCriticalSection* tally;  // this process's own count of rounds done
    uint32_t rounds;
};

void MIRE_CALLBACK Worker(void* argument) {
    auto* shared = static_cast<Shared*>(argument);
    for (uint32_t i = 0; i < kRounds; ++i) {
        if (MireLockMutex(shared->mutex, MIRE_WAIT_FOREVER) != MIRE_OK) return;
        *shared->counter += 1;
        MireUnlockMutex(shared->mutex);
        MireEnterCriticalSection(shared->tally);
        shared->rounds += 1;
        MireLeaveCriticalSection(shared->tally);
        if (i % 64 == 0) MireYield();
    }
}

// Runs this process's workers to their end; false when one could not be started.
bool RunWorkers(Shared* shared) {
    MireThread* threads[kWorkers];
    bool started = true;
    for (MireThread*& thread : threads) {
        thread = MireCreateThread(Worker, shared);
        started = started && thread != nullptr;
    }
    for (MireThread* thread : threads) {
        if (thread != nullptr) MireJoinThread(thread);
    }
    return started;
}

// Starts this program as the peer of the objects named `name`; returns its exit status, or
// -1 when it could not be run.
int RunPeer(const char* name) {
#if defined(_WIN32)
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return -1;
    wchar_t commandLine[2 * MAX_PATH];
    _snwprintf(commandLine, 2 * MAX_PATH, L"\"%ls\" --peer %hs", self, name);
    commandLine[2 * MAX_PATH - 1] = L'\0';
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(self, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
#else
    char self[] = "/proc/self/exe";
    char peer[] = "--peer";
    char* const args[] = {self, peer, const_cast<char*>(name), nullptr};
    pid_t child;
    if (posix_spawn(&child, self, nullptr, nullptr, args, environ) != 0) return -1;
    int status;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
#endif
}

int Peer(const char* name) {
    Shared shared = {MireOpenMutex(name), nullptr, MireCreateCriticalSection(), 0};
    MireObject* memory = MireOpenSharedMemory(name);
    if (shared.mutex == nullptr || memory == nullptr || shared.tally == nullptr) return 2;
    shared.counter = static_cast<uint32_t*>(MireGetSharedMemoryAddress(memory));
    const bool ran = RunWorkers(&shared);
    MireDeleteCriticalSection(shared.tally);
    MireCloseSharedMemory(memory);
    MireCloseMutex(shared.mutex);
    return ran && shared.rounds == kWorkers * kRounds ? 0 : 3;
}

int Host() {
    const int64_t start = MireGetClock();
    char name[64];
    snprintf(name, sizeof name, "example-host-%u", MireGetThreadId());
    Shared shared = {MireCreateMutex(name), nullptr, MireCreateCriticalSection(), 0};
    MireObject* memory = MireCreateSharedMemory(name, 4096);
    if (shared.mutex == nullptr || memory == nullptr || shared.tally == nullptr) {
        fprintf(stderr, "example_host: the shared objects could not be made\n");
        return 2;
    }
    shared.counter = static_cast<uint32_t*>(MireGetSharedMemoryAddress(memory));

    // The peer runs its workers while this process runs its own; it is waited for on a
    // thread of its own.
    struct PeerRun {
        const char* name;
        int status;
    } peer = {name, -1};
    MireThread* waiter = MireCreateThread(
        [](void* argument) MIRE_CALLBACK {
            auto* run = static_cast<PeerRun*>(argument);
            run->status = RunPeer(run->name);
        },
        &peer);
    const bool ran = RunWorkers(&shared);
    if (waiter != nullptr) MireJoinThread(waiter);

    const uint32_t expected = 2 * kWorkers * kRounds;
    const uint32_t counted = *shared.counter;
    char message[160];
    MireFormatText(message, sizeof message,
                   "counter %u of %u, %u workers in two processes, peer status %d, %u ms", counted,
                   expected, 2 * kWorkers, peer.status,
                   static_cast<uint32_t>(MireGetClock() - start));
    printf("%s\n", message);
    const MireStatus reported =
        MireReportEvent(counted == expected ? MIRE_EVENT_INFORMATION : MIRE_EVENT_ERROR, 0, 1,
                        "example_host", message, &counted, sizeof counted);
    printf("event log: status %d\n", reported);

    MireDeleteCriticalSection(shared.tally);
    MireCloseSharedMemory(memory);
    MireCloseMutex(shared.mutex);
    return ran && peer.status == 0 && counted == expected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!MireInitialize()) {
        fprintf(stderr, "example_host: the layer could not be initialised\n");
        return 2;
    }
    // Any thread may format once the formatter lock exists.
    if (!MireFormatStartup()) {
        fprintf(stderr, "example_host: the formatter could not be started\n");
        MireTerminate();
        return 2;
    }
    const bool isPeer = argc == 3 && strcmp(argv[1], "--peer") == 0;
    const int status = isPeer ? Peer(argv[2]) : Host();
    MireFormatShutdown();
    MireTerminate();
    return status;
}
