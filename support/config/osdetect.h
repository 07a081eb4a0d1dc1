// Internal parts of the operating-system detection, named here so tests can reach them.
#ifndef MIRE_CONFIG_OSDETECT_H
#define MIRE_CONFIG_OSDETECT_H

#include <stdint.h>

namespace mire::config {

// The key below HKEY_LOCAL_MACHINE that holds the "ProductSuite" list.
inline constexpr const char kProductOptionsKey[] =
    "System\\CurrentControlSet\\Control\\ProductOptions";

// 1 when the string list of `size` bytes at `list` holds `suiteName`, else 0. The list is a
// run of zero-terminated strings ended by an empty one; the walk never reads past `size`
// bytes, even when the data lacks its terminators, and a string cut off by the end of the
// data counts only up to there.
int32_t SuiteListHolds(const char* list, uint32_t size, const char* suiteName);

// 1 when the "ProductSuite" list under HKEY_LOCAL_MACHINE\<keyPath> names `suiteName`.
int32_t HasProductSuiteAt(const char* keyPath, const char* suiteName);

// 1 when the system's "ProductSuite" list names `suiteName`.
int32_t HasProductSuite(const char* suiteName);

}  // namespace mire::config

#endif
