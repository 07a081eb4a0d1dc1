/*
 * Reads the version resource of two DLLs in a given directory and returns each file name with its
 * version as "major.minor.patch" text.
 */
#include <windows.h>

#include <vector>

#include "file_version.h"

namespace versiontest {
namespace {

// The fixed part of the version resource: four 16-bit numbers, the last one unused here.
std::string FileVersion(const std::string& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return "";
    std::vector<char> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // The query sets info to point into data, so the fields are read before data goes out of
    // scope.
    if (!GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &length) ||
        length < sizeof *info)
        return "";
    // Each DWORD packs two numbers, high word first: 0x00050009 and 0x00030000 give "5.9.3".
    return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(info->dwFileVersionLS));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SharedLibraryVersions(
    const std::string& directory) {
    std::vector<std::pair<std::string, std::string>> versions;
    // The names are joined with no separator, so directory must end in one. An unreadable file
    // still gets an entry, with an empty version.
    for (const char* file : {"mire.dll", "vyrncfg.dll"})
        versions.emplace_back(file, FileVersion(directory + file));
    return versions;
}

}  // namespace versiontest
