// The version that the shared libraries' files carry, each as "major.minor.patch": on win32
// the file version of each DLL's version resource, on linux the real file name that the
// support library's soname link points to (libmire.so.5 -> libmire.so.5.9.3).
#ifndef MIRE_TEST_FILE_VERSION_H
#define MIRE_TEST_FILE_VERSION_H

#include <string>
#include <utility>
#include <vector>

namespace versiontest {

// (file, version) for each shared library in `directory` (ending with a separator) that
// carries a version; the version is empty when the file or its version cannot be read.
std::vector<std::pair<std::string, std::string>> SharedLibraryVersions(
    const std::string& directory);

}  // namespace versiontest

#endif
