// The configuration subsystem's seam to the operating system. The portable code decides
// every rule of the contract; a backend (winnt/ or posix/) only translates these calls.
#ifndef MIRE_CONFIG_PLATFORM_H
#define MIRE_CONFIG_PLATFORM_H

#include <stdint.h>

#include "mire_base.h"

namespace mire::platform {

// ---- Files read as text (configuration files, the device identifier database) ----
//
// OpenTextFile opens an existing file for reading, by a non-empty, zero-terminated narrow
// name handed to the system as it stands (ANSI code page on Windows), and returns the
// system's handle or null. The file is read as raw bytes: every text-mode translation is
// done by the portable reader. Where the system has sharing modes the open allows others
// to read the file while it is open and nobody to write it, so it fails while another
// program holds the file open for writing; where it has none, nothing more is asked.
// ReadTextFile reads up to `size` bytes (size > 0) into `buffer` and returns how many it
// read, 0 at the end of the file, or -1 when the read failed; an interrupted read is
// retried. CloseTextFile closes a handle from OpenTextFile.
void* OpenTextFile(const char* path);
int32_t ReadTextFile(void* file, char* buffer, uint32_t size);
void CloseTextFile(void* file);

// ---- Operating-system detection ----
//
// QueryWindowsVersion stores what GetVersion reports: whether the system is of the Windows
// 9x family (the result's high bit) and its major version (the low byte); it returns false
// on systems that are no Windows at all. ReadProductSuite reads the REG_MULTI_SZ value
// "ProductSuite" of HKEY_LOCAL_MACHINE\<keyPath> into a new block from the layer's heap,
// two zero bytes longer than the data, and stores the data's size in bytes; null (nothing
// allocated) when the key or value is missing, empty, of another type or unreadable, or
// memory runs out. VersionApiReportsSuite asks VerifyVersionInfoA, looked up at run time
// with VerSetConditionMask, whether the Terminal suite (VER_SUITE_TERMINAL) is present;
// false when either function is missing. RemoteSessionMetric returns the system's
// remote-session metric, 0 where there is none.
bool QueryWindowsVersion(bool* legacyFamily, uint32_t* majorVersion);
char* ReadProductSuite(const char* keyPath, uint32_t* size);
bool VersionApiReportsSuite();
int32_t RemoteSessionMetric();

}  // namespace mire::platform

#endif
