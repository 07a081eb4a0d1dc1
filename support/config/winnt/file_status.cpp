// The environment, file existence, file times and local time of the install paths and the
// file helpers.
#include <windows.h>

#include "config_platform.h"

namespace {

// FILETIME counts 100-nanosecond intervals from 1601-01-01; 1970-01-01 is 11644473600
// seconds later.
constexpr int64_t kIntervalsPerSecond = 10000000;
constexpr int64_t kEpochSeconds = 11644473600;

}  // namespace

namespace mire::platform {

// GetEnvironmentVariableA returns 0 for a variable that is set but empty as well as for a
// missing one; only the last error tells them apart.
int32_t ReadEnvironmentValue(const char* name, char* value, uint32_t size) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetEnvironmentVariableA(name, value, size);
    if (length == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return -1;
        value[0] = '\0';
        return 0;
    }
    if (length >= size) return -1;
    return static_cast<int32_t>(length);
}

bool PathExists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

bool FileModifiedTime(const char* path, int64_t* seconds) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return false;
    const int64_t intervals =
        static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime);
    *seconds = intervals / kIntervalsPerSecond - kEpochSeconds;
    return true;
}

bool LocalTime(int64_t seconds, LocalTimeParts* parts) {
    const uint64_t intervals = static_cast<uint64_t>(seconds + kEpochSeconds) * kIntervalsPerSecond;
    FILETIME utcFile;
    utcFile.dwLowDateTime = static_cast<DWORD>(intervals);
    utcFile.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
    SYSTEMTIME utc;
    SYSTEMTIME local;
    if (!FileTimeToSystemTime(&utcFile, &utc) ||
        !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return false;
    parts->year = local.wYear;
    parts->month = local.wMonth - 1;
    parts->day = local.wDay;
    parts->weekday = local.wDayOfWeek;
    parts->hour = local.wHour;
    parts->minute = local.wMinute;
    parts->second = local.wSecond;
    return true;
}

}  // namespace mire::platform
