// The shutdown's decisions, driven through a recording fake of its system calls; the real
// shutdown calls are never reached from a test program.
#include <string>

#include "mire_runtime.h"
#include "runtime_platform.h"
#include "shutdown_testing.h"
#include "test_support.h"

namespace {

using mire::platform::ShutdownCalls;

// What the fake system answers, and the log of the calls it was given.
struct FakeSystem {
    // The flags are answers, not state: each is read when its call arrives, and a false one makes
    // that call return null or false. The defaults describe a system with no screen-saver desktop
    // where the other calls succeed.
    bool station = true;
    bool desktop = false;
    bool token = true;
    // Decides only the return value of the version query; major and minor are written either way.
    bool version = true;
    uint32_t major = 6, minor = 1;
    bool exitWindows = true;
    bool initiate = true;
    std::string log;
};

// The lambdas in kFakeCalls capture nothing, so they reach the current system through this
// pointer. It must be set before any of the logging ones runs, and it points at a test's local
// variable, so it is valid only during that test.
FakeSystem* fake;

// Handles the fake hands out, named in the log.
int processStation, threadDesktop, station, desktop, token;

// Handles are told apart by address alone; the ints' values are never used. Null or any foreign
// handle gives "?", so passing the wrong one shows up as a log mismatch.
std::string Name(void* handle) {
    if (handle == &processStation) return "P";
    if (handle == &threadDesktop) return "D";
    if (handle == &station) return "S";
    if (handle == &desktop) return "SD";
    if (handle == &token) return "T";
    return "?";
}

// Keeps one char per unit, which is enough for the ASCII names expected here. The text must be
// non-null and end in zero.
std::string Narrow(const MireWChar* text) {
    std::string out;
    while (*text != 0)
        out += static_cast<char>(*text++);
    return out;
}

// The inner parentheses matter: + binds tighter than ?:, so without them an empty log would get ""
// instead of its first entry and stay empty.
void Log(const std::string& entry) {
    fake->log += (fake->log.empty() ? "" : " ") + entry;
}

// Filled by position, so the order must match the members of ShutdownCalls; swapping neighbours of
// the same signature would still compile. The first two entries log nothing: they are visible only
// when P or D is handed back later.
const ShutdownCalls kFakeCalls = {
    [] { return static_cast<void*>(&processStation); },
    [] { return static_cast<void*>(&threadDesktop); },
    [](const MireWChar* name) {
        // Logged before the answer is chosen, so a refused attempt leaves its trace too.
        Log("openStation(" + Narrow(name) + ")");
        return fake->station ? static_cast<void*>(&station) : nullptr;
    },
    [](void* s) { Log("useStation(" + Name(s) + ")"); },
    [](const MireWChar* name) {
        Log("openDesktop(" + Narrow(name) + ")");
        return fake->desktop ? static_cast<void*>(&desktop) : nullptr;
    },
    [](void* d) { Log("useDesktop(" + Name(d) + ")"); },
    [](void* d) { Log("closeWindows(" + Name(d) + ")"); },
    [](void* d) { Log("closeDesktop(" + Name(d) + ")"); },
    [](void* s) { Log("closeStation(" + Name(s) + ")"); },
    [](uint32_t ms) { Log("sleep(" + std::to_string(ms) + ")"); },
    [] {
        Log("openToken");
        return fake->token ? static_cast<void*>(&token) : nullptr;
    },
    [](void* t) { Log("enable(" + Name(t) + ")"); },
    [](void* t) { Log("closeToken(" + Name(t) + ")"); },
    [](uint32_t* major, uint32_t* minor) {
        Log("version");
        *major = fake->major;
        *minor = fake->minor;
        // A failed query still delivers numbers, which lets a case check that they are ignored:
        // major 4 with version false must end in initiate, not exitWindows.
        return fake->version;
    },
    [](uint32_t flags, uint32_t reason) {
        // Flags appear in decimal: the expected 24 is 16 + 8 and the forced 12 is 8 + 4.
        Log("exitWindows(" + std::to_string(flags) + "," + std::to_string(reason) + ")");
        return fake->exitWindows;
    },
    [](int32_t force, int32_t reboot) {
        Log("initiate(" + std::to_string(force) + "," + std::to_string(reboot) + ")");
        return fake->initiate;
    },
};

// The screen-saver step when there is no screen-saver desktop, and the token step.
const std::string kNoSaver =
    "openStation(WinSta0) useStation(S) openDesktop(Screen-saver) useStation(P) "
    "closeStation(S) sleep(2000)";
// Applies only when the token opens; a refused one logs "openToken" alone, with nothing to enable
// or close.
const std::string kToken = "openToken enable(T) closeToken(T)";

// Runs each case against its own fake and compares both the result and the entire log, so an
// extra, missing or reordered call fails as well.
TEST(Shutdown, Decisions) {
    struct Case {
        const char* what;
        int16_t force, reboot;
        FakeSystem system;
        MireBool16 result;
        std::string log;
    };
    // Starts from the default answers and applies the change, so a case spells out only what
    // differs.
    const auto with = [](auto change) {
        FakeSystem s;
        change(s);
        return s;
    };
    // Reboot 1 skips the version query and goes straight to initiate; 0 and 2 ask first. On 5.0
    // exitWindows is tried, and initiate follows only if it fails. Without force a missing station
    // or token ends the run with 0; with force it goes on, and a missing station also drops the
    // sleep. In the screen-saver case D and P are restored before SD and S are closed.
    const Case cases[] = {
        {"reboot 1 on 4.0 restarts through the second call", 0, 1,
         with([](FakeSystem& s) { s.major = 4, s.minor = 0; }), 1,
         kNoSaver + " " + kToken + " initiate(0,1)"},
        {"power-off on 5.1 through the second call", 0, 0, FakeSystem{}, 1,
         kNoSaver + " " + kToken + " version initiate(0,0)"},
        {"power-off on 5.0, force-if-hung", 0, 0,
         with([](FakeSystem& s) { s.major = 5, s.minor = 0; }), 1,
         kNoSaver + " " + kToken + " version exitWindows(24,0)"},
        {"forced power-off on 4.0", 1, 0, with([](FakeSystem& s) { s.major = 4, s.minor = 0; }), 1,
         kNoSaver + " " + kToken + " version exitWindows(12,0)"},
        {"a failed first call falls back to the second", 0, 0,
         with([](FakeSystem& s) { s.major = 5, s.minor = 0, s.exitWindows = false; }), 1,
         kNoSaver + " " + kToken + " version exitWindows(24,0) initiate(0,0)"},
        {"a failed version query takes the second call", 0, 0,
         with([](FakeSystem& s) { s.major = 4, s.version = false; }), 1,
         kNoSaver + " " + kToken + " version initiate(0,0)"},
        {"reboot 2 chooses as a power-off", 0, 2,
         with([](FakeSystem& s) { s.major = 5, s.minor = 0; }), 1,
         kNoSaver + " " + kToken + " version exitWindows(24,0)"},
        {"reboot 2 is passed on unchanged", -1, 2, FakeSystem{}, 1,
         kNoSaver + " " + kToken + " version initiate(-1,2)"},
        {"a screen saver is asked to close", 0, 1, with([](FakeSystem& s) { s.desktop = true; }), 1,
         "openStation(WinSta0) useStation(S) openDesktop(Screen-saver) useDesktop(SD) "
         "closeWindows(SD) useDesktop(D) useStation(P) closeDesktop(SD) closeStation(S) "
         "sleep(2000) " +
             kToken + " initiate(0,1)"},
        {"no interactive station without force", 0, 1,
         with([](FakeSystem& s) { s.station = false; }), 0, "openStation(WinSta0)"},
        {"no interactive station with force goes on at once", 1, 1,
         with([](FakeSystem& s) { s.station = false; }), 1,
         "openStation(WinSta0) " + kToken + " initiate(1,1)"},
        {"no token without force", 0, 1, with([](FakeSystem& s) { s.token = false; }), 0,
         kNoSaver + " openToken"},
        {"no token with force goes on", 1, 0, with([](FakeSystem& s) { s.token = false; }), 1,
         kNoSaver + " openToken version initiate(1,0)"},
        {"the final call failing", 0, 1, with([](FakeSystem& s) { s.initiate = false; }), 0,
         kNoSaver + " " + kToken + " initiate(0,1)"},
    };
    for (const Case& c : cases) {
        // The cases are const and the fake appends to its log, so each run works on a copy that
        // starts empty.
        FakeSystem system = c.system;
        fake = &system;
        EXPECT_EQ(mire::shutdown_testing::ShutdownThrough(kFakeCalls, c.force, c.reboot), c.result)
            << c.what;
        EXPECT_EQ(system.log, c.log) << c.what;
    }
    // The last system died with its loop iteration, so the pointer must not outlive it.
    fake = nullptr;
}

// The system's own screen-saver, token and version steps, with the pause and both shutdown
// calls recorded instead: on linux (and under Wine) there is no screen-saver desktop, and a
// power-off goes to the second call with its arguments as given.
TEST(Shutdown, SystemStepsBeforeTheShutdownCalls) {
    // A copy of the table, so the replacements below stay within this test. All three must be in
    // place before ShutdownThrough runs, or the real pause or shutdown call would be used.
    ShutdownCalls calls = mire::shutdown_testing::SystemCalls();
    calls.sleep = kFakeCalls.sleep;
    calls.exitWindows = kFakeCalls.exitWindows;
    calls.initiateShutdown = kFakeCalls.initiateShutdown;
    FakeSystem system;
    fake = &system;
    // Force is 1, so a token that cannot be opened would not stop the run before the shutdown
    // call.
    EXPECT_EQ(mire::shutdown_testing::ShutdownThrough(calls, 1, 0), MIRE_TRUE);
    // Only the replaced entries log, so the system's own steps leave no trace here.
    EXPECT_EQ(system.log, "sleep(2000) initiate(1,0)");
    fake = nullptr;
}

TEST(Shutdown, TestProgramsNeverReachTheRealCalls) {
    EXPECT_TRUE(mire::shutdown_testing::RealShutdownRefused());
}

}  // namespace
