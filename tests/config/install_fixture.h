// What the install-path tests need of the platform: registry values below the products' root
// key, environment variables as the system's own calls see them, and file times.
#ifndef MIRE_TESTS_INSTALL_FIXTURE_H
#define MIRE_TESTS_INSTALL_FIXTURE_H

#include <stdint.h>

#include <string>
#include <vector>

namespace installtest {

// The separator of native paths.
#ifdef _WIN32
inline constexpr char kSep = '\\';
#else
inline constexpr char kSep = '/';
#endif

// Registry value types.
inline constexpr uint32_t kString = 1;
inline constexpr uint32_t kExpandString = 2;
inline constexpr uint32_t kBinary = 3;

// One value: `key` below "SOFTWARE\Corvane Computer Corporation", raw data bytes as the
// registry stores them.
struct RegistryValue {
    std::string key;
    std::string name;
    uint32_t type;
    std::string data;
};

// The UTF-16LE bytes of a text, with its terminator unless told otherwise.
std::string Utf16(const std::u16string& text, bool terminated = true);

// A terminated string value of type REG_SZ (or another string type).
RegistryValue StringValue(const std::string& key, const std::string& name,
                          const std::u16string& text, uint32_t type = kString);

// Replaces everything below the products' root key by exactly these values.
void StoreRegistry(const std::vector<RegistryValue>& values);

// Removes the products' root key and everything below it.
void ClearRegistry();

#ifdef _WIN32
// The two above in one view of the registry (KEY_WOW64_32KEY or KEY_WOW64_64KEY); they use
// the 32-bit view, where the library reads the products' keys.
void StoreRegistryView(const std::vector<RegistryValue>& values, uint32_t view);
void ClearRegistryView(uint32_t view);
#endif

// Sets (or with nullptr removes) an environment variable where the library's own lookups
// see it: an empty value is set as empty, not removed.
void SetVariable(const char* name, const char* value);

// Creates a directory (its parent must exist), or removes an empty one.
bool MakeDirectory(const std::string& path);
bool RemoveEmptyDirectory(const std::string& path);

// Sets a file's modification time, in seconds since 1970.
bool SetModifiedTime(const std::string& path, int64_t seconds);

}  // namespace installtest

#endif
