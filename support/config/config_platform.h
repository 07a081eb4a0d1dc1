// The configuration subsystem's seam to the operating system. The portable code decides
// every rule of the contract; a backend (winnt/ or posix/) only translates these calls.
#ifndef MIRE_CONFIG_PLATFORM_H
#define MIRE_CONFIG_PLATFORM_H

#include <stdint.h>

#include "mire_base.h"

namespace mire::platform {

// ---- Files read on a caller's behalf (configuration files, the device database, the
// registry-export file) ----
//
// OpenTextFile opens an existing file for reading, by a non-empty, zero-terminated narrow
// name handed to the system as it stands (ANSI code page on Windows), and returns the
// system's handle or null. Only an ordinary file on disk is opened: the open never waits
// (for a writer of a FIFO, a pipe's server, a device), and a directory, FIFO, pipe, socket,
// character or block device is refused (null) at once. *bytes receives the file's size
// when it was opened; the readers read no further than that, so a file that grows while it
// is read still ends. Where the system has sharing modes the open allows others to read
// the file while it is open and nobody to write it, so it fails while another program
// holds the file open for writing; where it has none, nothing more is asked. ReadTextFile
// reads up to `size` bytes (size > 0) into `buffer` and returns how many it read, 0 at the
// end of the file, or -1 when the read failed; an interrupted read is retried.
// CloseTextFile closes a handle from OpenTextFile.
void* OpenTextFile(const char* path, uint64_t* bytes);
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

// ---- Install paths: the registry, the environment, the file system ----
//
// kPathSeparator is the separator of the paths the install-path and path operations compose
// and take apart: the backslash on Windows, "/" elsewhere, so that stored paths are native.
// kRootIsSeparator: a separator in a path's first place is the root directory, which a cut
// keeps ("/opt" has the parent "/"). On Windows a path's root is its drive ("D:\\"), so a
// leading backslash alone is never cut off.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
inline constexpr bool kRootIsSeparator = false;
#else
inline constexpr char kPathSeparator = '/';
inline constexpr bool kRootIsSeparator = true;
#endif

// Types of registry values as the registry numbers them; only the two string types name a
// directory.
inline constexpr uint32_t kRegistryString = 1;        // REG_SZ
inline constexpr uint32_t kRegistryExpandString = 2;  // REG_EXPAND_SZ

// OpenInstallKey opens HKEY_LOCAL_MACHINE\<keyPath> (UTF-16, backslash-separated) for
// querying values only and returns a handle, or null when the key is missing or cannot be
// opened. Off Windows the registry is a registry-export text file (see docs/config.md); a
// missing or malformed file has no keys. QueryInstallValue reads the value `name` of an
// open key: in, *bytes is the capacity of `data`; on success the value's type and data are
// stored, *bytes becomes the data's byte count and true is returned. Data is stored as the
// registry holds it (a string need not carry a terminator), string units in host order. On
// failure false is returned and *bytes holds what the registry reported: the size needed
// when the value is larger than the capacity, else 0 or the system's own figure. The data
// buffer may have been written. CloseInstallKey closes a handle from OpenInstallKey.
void* OpenInstallKey(const MireWChar* keyPath);
bool QueryInstallValue(void* key, const MireWChar* name, uint32_t* type, void* data,
                       uint32_t* bytes);
void CloseInstallKey(void* key);

// ExpandEnvironmentText replaces the %NAME% references of `text` by the values of the
// process environment variables of those names (compared without regard to case); a
// reference to a variable that is not defined stays as written. It returns the units the
// result needs, terminator included, and writes the result into `out` only when it fits
// `room` units; 0 when the expansion fails.
uint32_t ExpandEnvironmentText(const MireWChar* text, MireWChar* out, uint32_t room);

// WideToAnsiExact converts zero-terminated UTF-16 into the ANSI code page (the locale's
// character set off Windows) with its terminator and returns the bytes written, terminator
// included. It returns 0 when the output does not fit `room` bytes and when any character
// has no exact form in the code page (no best-fit or default character is ever
// substituted), so that a converted path never names another file. `out` may then have been
// written.
uint32_t WideToAnsiExact(const MireWChar* text, char* out, uint32_t room);

// ReadEnvironmentValue looks the variable `name` up in the process environment and copies
// its value with a terminator into `value` (`size` bytes, at least 1). It returns the
// value's length (0 for a variable that is set but empty), or -1 when the variable is not
// set, the lookup fails, or the value does not fit. Windows compares the name without
// regard to case; elsewhere the name is exact.
int32_t ReadEnvironmentValue(const char* name, char* value, uint32_t size);

// PathExists is true when the file system holds a file or directory under `path`; a
// symbolic link counts as existing whether or not its target exists.
bool PathExists(const char* path);

// FileModifiedTime stores the last modification time of the file or directory `path` in
// whole seconds since 1970-01-01 UTC (rounded down); false when its status cannot be read.
bool FileModifiedTime(const char* path, int64_t* seconds);

// The parts of a local time: year (e.g. 1980), month 0-11, day 1-31, weekday 0-6 from
// Sunday, hour, minute, second.
struct LocalTimeParts {
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t weekday;
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// LocalTime converts seconds since 1970-01-01 UTC (0 or more) into the local time of the
// system's time zone, daylight saving time of that date included; false when the system
// cannot convert it.
bool LocalTime(int64_t seconds, LocalTimeParts* parts);

// ---- Language ----
//
// SystemLanguageId returns the system's default language as a Windows language identifier:
// GetSystemDefaultLangID on Windows; elsewhere mapped from the locale the environment names
// for messages (see docs/config.md).
uint32_t SystemLanguageId();

}  // namespace mire::platform

#endif
