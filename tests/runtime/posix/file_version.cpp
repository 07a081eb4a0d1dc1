#include <limits.h>
#include <stdlib.h>

#include "file_version.h"
#include "mire_version.h"

namespace versiontest {

// The soname link is named after the major version; the file it points to after the whole
// version. libvyrncfg.so is loaded by that one name and carries none.
std::vector<std::pair<std::string, std::string>> SharedLibraryVersions(
    const std::string& directory) {
    const std::string stem = "libmire.so.";
    const std::string link = directory + stem + std::to_string(MIRE_VERSION_MAJOR);
    std::string version;
    char real[PATH_MAX];
    if (realpath(link.c_str(), real) != nullptr) {
        const std::string path = real;
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.compare(0, stem.size(), stem) == 0) version = name.substr(stem.size());
    }
    return {{link, version}};
}

}  // namespace versiontest
