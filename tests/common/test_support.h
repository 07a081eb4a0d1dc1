// Helpers shared by the test programs: files and directories, child processes (the other side
// of a cross-process test is the same program re-run in a named role), module queries, and the
// allocation-failure loop.
#ifndef MIRE_TEST_SUPPORT_H
#define MIRE_TEST_SUPPORT_H

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "heap_testing.h"
#include "mire_base.h"

namespace testsupport {

// The running program's path, and its directory ending with a separator.
std::string SelfPath();
std::string ProgramDirectory();

// The process id, for names that parallel runs must not share.
uint32_t ProcessId();

// A directory of this process's own under the system's temporary directory, created on first
// use and removed with its files when the program ends.
std::string TempDirectory();
// Writes a file (binary) and returns its path; the name is relative to TempDirectory().
std::string WriteTempFile(const std::string& name, const std::string& contents);

// Sets (or with nullptr removes) a variable of the process environment, where both the C
// runtime and the system's own calls see it.
void SetEnvironment(const char* name, const char* value);

// Makes `dir` the process's current directory and returns the one it replaced (empty when
// the change failed).
std::string ChangeDirectory(const std::string& dir);

using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs a program with arguments and extra environment variables, waits for it and returns
// its exit status (-1 when it could not be started). Standard output and error are collected
// into *output when it is given, with line ends as "\n" on every platform.
int RunProgram(const std::string& program, const std::vector<std::string>& args,
               std::string* output = nullptr, const Environment& env = {});

// Re-runs this program in a role registered with MIRE_CHILD_ROLE.
int RunChild(const std::string& role, const std::vector<std::string>& args = {},
             std::string* output = nullptr, const Environment& env = {});

// A program started without waiting for it; its output goes to this process's own.
struct StartedProcess {
    uintptr_t handle = 0;  // the system's process handle (win32) or process id (linux)
    bool running = false;
};

// Starts a program, or this program in a role, and returns at once (running false when it
// could not be started).
StartedProcess StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const Environment& env = {});
StartedProcess StartChild(const std::string& role, const std::vector<std::string>& args = {},
                          const Environment& env = {});

// Waits for a started process and returns its exit status as RunProgram does (-1 when it was
// not running). The process is reaped; the record can be waited on only once.
int WaitProcess(StartedProcess& process);

// Ends a started process at once, as a crash would (no clean-up of its own runs), and reaps
// it. Nothing happens when it is not running.
void KillProcess(StartedProcess& process);

// True while a module of this file name is loaded in the process.
bool ModuleIsLoaded(const char* name);

// Child roles: a function run instead of the tests when the program is started with
// --mire-child=<name>; its result is the exit status.
using ChildRole = int (*)(const std::vector<std::string>& args);
struct ChildRoleRegistrar {
    ChildRoleRegistrar(const char* name, ChildRole role);
};
#define MIRE_CHILD_ROLE(name)                                                                    \
    static int ChildRole_##name(const std::vector<std::string>& args);                           \
    static ::testsupport::ChildRoleRegistrar childRoleRegistrar_##name(#name, ChildRole_##name); \
    static int ChildRole_##name(const std::vector<std::string>& args)

// Statuses named in failure messages. MireStatus is a plain int32_t, which EXPECT_EQ can only
// print as a number; EXPECT_STATUS(actual, expected) compares the same way and, when they
// differ, prints each side as "MIRE_E_TIMEOUT (3): timed out" (its name, its number and
// MireStatusText's meaning). Messages stream on as after EXPECT_EQ.
// The expressions are quoted here, before an argument that is a status macro is expanded.
#define EXPECT_STATUS(actual, expected) \
    EXPECT_PRED_FORMAT2(::testsupport::StatusComparison(#actual, #expected), actual, expected)
#define ASSERT_STATUS(actual, expected) \
    ASSERT_PRED_FORMAT2(::testsupport::StatusComparison(#actual, #expected), actual, expected)

// The name of a status of the layer ("MIRE_E_TIMEOUT"), or nullptr for any other value.
const char* StatusName(MireStatus status);
// A status as the failure messages show it: "MIRE_E_TIMEOUT (3): timed out", or the bare
// number.
std::string DescribeStatus(MireStatus status);

// The comparison behind EXPECT_STATUS and ASSERT_STATUS, holding the expressions as written.
struct StatusComparison {
    StatusComparison(const char* actual, const char* expected)
        : actualText(actual), expectedText(expected) {}
    testing::AssertionResult operator()(const char*, const char*, MireStatus actual,
                                        MireStatus expected) const;
    const char* actualText;
    const char* expectedText;
};

// Runs op(n) with the nth allocation failing, for n = 1, 2, ... until a run meets no
// planned failure, and checks after each run that no block was left behind. Inside op,
// mire::heap_testing::FailureFired() tells whether the planned failure was met. Returns the
// number of allocations the operation makes when nothing fails.
template <typename Op>
uint32_t ForEachAllocationFailure(Op op) {
    for (uint32_t n = 1;; ++n) {
        const int64_t before = mire::heap_testing::LiveBlocks();
        mire::heap_testing::FailAllocation(n);
        op(n);
        const bool fired = mire::heap_testing::FailureFired();
        mire::heap_testing::FailAllocation(0);
        EXPECT_EQ(mire::heap_testing::LiveBlocks(), before)
            << "blocks left behind with allocation " << n << " failing";
        if (!fired || n > 10000) return n - 1;
    }
}

}  // namespace testsupport

#endif
