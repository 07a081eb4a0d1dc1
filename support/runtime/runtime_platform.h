// The runtime subsystem's seam to the operating system. The portable code decides every
// rule of the contract; a backend (winnt/ or posix/) only translates these calls.
#ifndef MIRE_RUNTIME_PLATFORM_H
#define MIRE_RUNTIME_PLATFORM_H

#include <stddef.h>

#include <stdint.h>

#include "mire_base.h"
#include "mire_ipc.h"
#include "mire_runtime.h"

namespace mire::platform {

// Raw heap. HeapAllocate returns a block of `size` bytes (size is never 0) or null.
// HeapReallocate resizes a non-null block (size never 0), returning null and leaving the
// block untouched on failure. HeapRelease frees a non-null block.
void* HeapAllocate(size_t size);
void* HeapReallocate(void* block, size_t size);
void HeapRelease(void* block);

// Loads a module by a zero-terminated UTF-16 name that is non-empty and holds no zero unit
// before its end, with the system's search rules; every import must resolve at load time.
// Returns the system's module handle or null.
void* LoadModule(const MireWChar* name);

// Unloads a module handle obtained from LoadModule; true when the system reports success.
bool UnloadModule(void* module);

// The address of an exported entry point, or null.
void* FindSymbol(void* module, const char* name);

// ---- Threads ----

// A thread as the system knows it: the handle on win32, the pthread_t on linux, where a wait
// that saw the thread end has also reaped it.
struct ThreadSlot {
    uintptr_t handle;
    bool reaped;  // linux
};

// Security attributes may be null (the system's default) and are only read. `stackBytes` is
// the stack Windows commits (131072); the linux backend gives at least the 1 MiB Windows
// reserves by default, more under the sanitizers.

// Creates a joinable thread running start(argument) at once; false when it was not made.
bool CreateSystemThread(MireSystemThreadRoutine start, void* argument,
                        const MireSecurityAttributes* attributes, uint32_t stackBytes,
                        ThreadSlot* thread);
// Creates a detached thread (nothing of it stays with the caller); false when it was not
// made, with nothing left behind.
bool StartDetachedThread(MireSystemThreadRoutine start, void* argument,
                         const MireSecurityAttributes* attributes, uint32_t stackBytes);
// True once the thread has ended, waiting at most `timeout` milliseconds (0 only looks).
bool WaitSystemThread(ThreadSlot* thread, uint32_t timeout);
// Lets go of the thread: closes the handle (win32); reaps or detaches it (linux).
void ReleaseSystemThread(ThreadSlot* thread);
// Ends the thread with exit code 0. True when it has ended on return (win32: killed at once);
// false when it is only asked to end and may run on for a while (linux: cancelled). The slot
// is released either way.
bool EndSystemThread(ThreadSlot* thread);
// Whether ending a thread kills it where it stands (win32), so that it may be ended only
// outside the system's own start-up and exit of a thread: a thread killed there leaves the
// loader lock or the C runtime's per-thread clean-up held, and the process hangs. Such a
// thread is ended only once it has got under way and while its routine runs (see the exit
// claim in threads.cpp). Elsewhere (linux) ending only asks the thread to end.
#if defined(_WIN32)
inline constexpr bool kEndKillsThreads = true;
#else
inline constexpr bool kEndKillsThreads = false;
#endif
// Waits for ever, at a point where the thread may be killed safely: it holds no lock of the
// system's or the layer's. Used only where kEndKillsThreads holds.
[[noreturn]] void ParkThread();
// Runs routine(argument) and then finish(context), also when the routine leaves its thread
// early (linux: pthread_exit or cancellation, cancellation being enabled only around the
// routine and acted on before it starts).
void RunThreadRoutine(MireThreadRoutine routine, void* argument, void (*finish)(void*),
                      void* context);
// Gives up the rest of the time slice.
void YieldThread();

// ---- Critical sections ----

// A recursive, process-private lock in a block of CriticalSectionBytes() from the caller.
size_t CriticalSectionBytes();
bool InitSection(void* section);
void EnterSection(void* section);
void LeaveSection(void* section);
void DeleteSection(void* section);

// ---- Console and clock ----

// True when a keystroke waits in the console input (linux: input ready on a terminal).
bool KeystrokeWaiting();
// Milliseconds since the runtime started, modulo 2^32.
uint32_t ClockMilliseconds();

// ---- Event log ----

// Registers an event source by its UTF-16 name (at most 1023 units, terminated); null when
// the system log cannot be reached. The registration belongs to the calling operation.
void* RegisterLogSource(const MireWChar* source);
// Writes one entry: the system event type (0, 1, 2, 4, 8 or 16), category, event id, the
// UTF-16 message (at most 1023 units) as its one text, and `dataSize` bytes of `data` (null
// exactly when dataSize is 0). True when the log took it.
bool ReportLogEntry(void* source, uint16_t type, uint16_t category, uint32_t eventId,
                    const MireWChar* message, const void* data, uint32_t dataSize);
// Ends a registration; true when the system reports success.
bool DeregisterLogSource(void* source);

// ---- Shutdown ----
//
// The calls the shutdown's decisions are made over, as a table so that tests can put a
// recording fake in its place. Handles are opaque; null means "not obtained".
struct ShutdownCalls {
    void* (*processStation)();                    // the process's window station
    void* (*threadDesktop)();                     // the calling thread's desktop
    void* (*openStation)(const MireWChar* name);  // maximum allowed access
    void (*useStation)(void* station);            // becomes the process's station
    void* (*openDesktop)(const MireWChar* name);  // no flags, not inheritable, maximum access
    void (*useDesktop)(void* desktop);            // becomes the thread's desktop
    void (*closeWindows)(void* desktop);          // posts the close message to each window
    void (*closeDesktop)(void* desktop);
    void (*closeStation)(void* station);
    void (*sleep)(uint32_t milliseconds);
    void* (*openToken)();                          // adjust privileges and query
    void (*enableShutdownPrivilege)(void* token);  // results not checked
    void (*closeToken)(void* token);
    bool (*queryVersion)(uint32_t* major, uint32_t* minor);
    bool (*exitWindows)(uint32_t flags, uint32_t reason);
    bool (*initiateShutdown)(int32_t force, int32_t reboot);  // local, no message, timeout 0
};

// The backend's calls, one for each entry of the table above and under the same contract;
// the portable code makes the system's own table of them (shutdown_testing::SystemCalls).
// linux has no window stations, desktops or privileges: those calls stand in with a handle
// that means nothing, and no screen-saver desktop is ever found.
void* CurrentStation();
void* CurrentDesktop();
void* OpenStationByName(const MireWChar* name);
void UseStation(void* station);
void* OpenDesktopByName(const MireWChar* name);
void UseDesktop(void* desktop);
void CloseDesktopWindows(void* desktop);
void ReleaseDesktop(void* desktop);
void ReleaseStation(void* station);
void SleepMilliseconds(uint32_t milliseconds);
void* OpenShutdownToken();
void EnableShutdownPrivilege(void* token);
void CloseShutdownToken(void* token);
bool QuerySystemVersion(uint32_t* major, uint32_t* minor);
bool ExitSystem(uint32_t flags, uint32_t reason);
bool RequestShutdown(int32_t force, int32_t reboot);

}  // namespace mire::platform

#endif
