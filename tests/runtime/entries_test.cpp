// The layer's flat set of entries: every one exported from the shared library, and the
// entries that are nothing but an entry.
#include <chrono>
#include <thread>

#include "mire.h"
#include "test_support.h"

namespace {

#if defined(_WIN32)
constexpr const char kSharedLibrary[] = "mire.dll";
#else
constexpr const char kSharedLibrary[] = "libmire.so";
#endif

// The entries, in the order the layer declares them, and the further operations it offers.
constexpr const char* kEntries[] = {
    "MireAlloc",
    "MireRealloc",
    "MireFree",
    "MireInitGuard",
    "MireEnterGuard",
    "MireLeaveGuard",
    "MireKeyPressed",
    "MireCreateThread",
    "MireJoinThread",
    "MireTerminateThread",
    "MireStartThread",
    "MireYield",
    "MireGetThreadId",
    "MireLoadModule",
    "MireUnloadModule",
    "MireGetSymbol",
    "MireReleaseSymbol",
    "MireCreateMutex",
    "MireCreateMutexEx",
    "MireOpenMutex",
    "MireLockMutex",
    "MireUnlockMutex",
    "MireCloseMutex",
    "MireCreateSemaphore",
    "MireCreateSemaphoreEx",
    "MireOpenSemaphore",
    "MireWaitSemaphore",
    "MirePostSemaphore",
    "MireCloseSemaphore",
    "MireCreateSharedMemory",
    "MireCreateSharedMemoryEx",
    "MireOpenSharedMemory",
    "MireGetSharedMemoryAddress",
    "MireCloseSharedMemory",
    "MireCreateEvent",
    "MireCreateEventEx",
    "MireOpenEvent",
    "MireWaitEvent",
    "MireSetEvent",
    "MireResetEvent",
    "MirePulseEvent",
    "MireCloseEvent",
    "MireReserved1",
    "MireReserved2",
    "MireShutdownSystem",
    "MireReportEvent",
    "MireGetClock",
    "MireReserved3",
    "MireTerminate",
    // Further operations without an entry of their own.
    "MireInitialize",
    "MireCreateCriticalSection",
    "MireEnterCriticalSection",
    "MireLeaveCriticalSection",
    "MireDeleteCriticalSection",
    "MireCodePointToUtf16",
    "MireUtf16ToCodePoint",
    "MireCodePointToUtf8",
    "MireUtf8ToCodePoint",
    "MireUtf16ToUtf8",
    "MireUtf8ToUtf16",
    "MireGetVersionMajor",
    "MireGetVersionMinor",
    "MireGetVersionPatch",
    "MireStatusText",
};

// Each name is looked up in the shared library's own exports (by its plain name, as other
// modules find it), and the few that need no arguments answer through it.
TEST(Entries, EveryEntryIsExportedByTheSharedLibrary) {
    ModuleHandle* library = MireLoadModule(kSharedLibrary);
    ASSERT_NE(library, nullptr) << kSharedLibrary;
    for (const char* name : kEntries)
        EXPECT_NE(MireGetSymbol(library, name), nullptr) << name;

    using Number = uint32_t (*)(void);
    using Reserved = int32_t (*)(void);
    struct Answer {
        const char* name;
        int64_t value;
    };
    const Answer numbers[] = {
        {"MireGetVersionMajor", 5}, {"MireGetVersionMinor", 9}, {"MireGetVersionPatch", 3}};
    for (const Answer& a : numbers) {
        auto entry = reinterpret_cast<Number>(MireGetSymbol(library, a.name));
        ASSERT_NE(entry, nullptr) << a.name;
        EXPECT_EQ(entry(), a.value) << a.name;
    }
    const Answer reserved[] = {{"MireReserved1", 0}, {"MireReserved2", 0}, {"MireReserved3", 1}};
    for (const Answer& a : reserved) {
        auto entry = reinterpret_cast<Reserved>(MireGetSymbol(library, a.name));
        ASSERT_NE(entry, nullptr) << a.name;
        EXPECT_EQ(entry(), a.value) << a.name;
    }
    EXPECT_STATUS(MireUnloadModule(library), MIRE_OK);
}

// Wall time since the runtime started: a young test program reads a small count, and a sleep
// (which uses no processor time) advances it.
TEST(Entries, ClockCountsMillisecondsSinceTheStart) {
    const int64_t first = MireGetClock();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 10 * 60 * 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int64_t elapsed = static_cast<uint32_t>(MireGetClock() - first);
    EXPECT_GE(elapsed, 190);
    EXPECT_LT(elapsed, 5000);
}

TEST(Entries, ReservedEntries) {
    EXPECT_EQ(MireReserved1(), 0);
    EXPECT_EQ(MireReserved2(), 0);
    EXPECT_EQ(MireReserved3(), 1);
}

// The test runner's input is no console with keys waiting.
TEST(Entries, NoKeystrokeWithoutAConsole) {
    EXPECT_EQ(MireKeyPressed(), 0);
}

}  // namespace
