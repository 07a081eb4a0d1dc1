// Helpers of the interprocess object tests: names of this process's own, a monotonic clock,
// and the check at the end of each program that nothing of its objects is left in the system.
#ifndef MIRE_IPC_TEST_SUPPORT_H
#define MIRE_IPC_TEST_SUPPORT_H

#include <stdint.h>

#include <string>
#include <vector>

namespace ipctest {

// A user name for test objects: unique to this process and the tag, and remembered so that
// the program's end checks that no object of that name is left, of any kind.
std::string ObjectName(const std::string& tag);

// Milliseconds on a monotonic clock.
int64_t NowMs();

void SleepMs(int milliseconds);

// True when no object of any kind can be opened under the name.
bool NothingLeft(const std::string& name);

// Derived names (as MireBuildObjectName makes them) whose backing objects still exist in the
// system beyond what opening them shows (linux: files in the shared-memory file system).
std::vector<std::string> LeftoverBackingObjects(const std::vector<std::string>& derivedNames);

// The derived names of a user name for the four object kinds.
std::vector<std::string> DerivedNames(const std::string& name);

// Parses a child role's numeric argument.
int Number(const std::string& text);

}  // namespace ipctest

#endif
