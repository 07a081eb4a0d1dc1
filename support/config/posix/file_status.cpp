// The environment, file existence, file times and local time of the install paths and the
// file helpers.
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "config_platform.h"

namespace mire::platform {

int32_t ReadEnvironmentValue(const char* name, char* value, uint32_t size) {
    const char* found = getenv(name);
    if (found == nullptr) return -1;
    const size_t length = strlen(found);
    if (length >= size) return -1;
    memcpy(value, found, length + 1);
    return static_cast<int32_t>(length);
}

// lstat, so that a symbolic link whose target is gone still exists, as the Windows attribute
// query reports the link itself.
bool PathExists(const char* path) {
    struct stat status;
    return lstat(path, &status) == 0;
}

bool FileModifiedTime(const char* path, int64_t* seconds) {
    struct stat status;
    if (stat(path, &status) != 0) return false;
    *seconds = static_cast<int64_t>(status.st_mtime);
    return true;
}

bool LocalTime(int64_t seconds, LocalTimeParts* parts) {
    const auto value = static_cast<time_t>(seconds);
    if (static_cast<int64_t>(value) != seconds) return false;
    struct tm local;
    if (localtime_r(&value, &local) == nullptr) return false;
    parts->year = local.tm_year + 1900;
    parts->month = local.tm_mon;
    parts->day = local.tm_mday;
    parts->weekday = local.tm_wday;
    parts->hour = local.tm_hour;
    parts->minute = local.tm_min;
    parts->second = local.tm_sec;
    return true;
}

}  // namespace mire::platform
