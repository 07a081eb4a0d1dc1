// Registry values in the real registry's 32-bit view, where the library reads them in both
// builds, environment variables through the system's calls, and file times through
// SetFileTime.
#include <windows.h>

#include "install_fixture.h"

namespace installtest {

namespace {

// Sets up registry values, environment variables, directories and file times for the tests through
// Win32 calls. StoreRegistry first empties the tree under kRoot through ClearRegistry, so a test
// starts from its own values alone. No state is held in variables here; it lives in the registry,
// the environment and the file system.
constexpr wchar_t kRoot[] = L"SOFTWARE\\Corvane Computer Corporation";

std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

}  // namespace

void ClearRegistryView(uint32_t view) {
    HKEY root = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_ALL_ACCESS | view, &root) != ERROR_SUCCESS)
        return;
    RegDeleteTreeW(root, nullptr);
    RegCloseKey(root);
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRoot, view, 0);
}

void StoreRegistryView(const std::vector<RegistryValue>& values, uint32_t view) {
    ClearRegistryView(view);
    for (const auto& value : values) {
        const std::wstring path = std::wstring(kRoot) + L"\\" + Widen(value.key);
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            continue;
        RegSetValueExW(key, Widen(value.name).c_str(), 0, value.type,
                       reinterpret_cast<const BYTE*>(value.data.data()),
                       static_cast<DWORD>(value.data.size()));
        RegCloseKey(key);
    }
}

void ClearRegistry() {
    ClearRegistryView(KEY_WOW64_32KEY);
}

void StoreRegistry(const std::vector<RegistryValue>& values) {
    StoreRegistryView(values, KEY_WOW64_32KEY);
}

// A null value removes the variable.
void SetVariable(const char* name, const char* value) {
    SetEnvironmentVariableA(name, value);
}

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != FALSE;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return RemoveDirectoryA(path.c_str()) != FALSE;
}

bool SetModifiedTime(const std::string& path, int64_t seconds) {
    // Backup semantics are what allow a directory to be opened as well as a file.
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    // File times count 100 ns steps from 1601, which is 11644473600 seconds before 1970; zero
    // seconds become 116444736000000000.
    const uint64_t intervals = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(intervals);
    time.dwHighDateTime = static_cast<DWORD>(intervals >> 32);
    const BOOL done = SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return done != FALSE;
}

}  // namespace installtest
