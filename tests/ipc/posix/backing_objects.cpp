// Named objects live as files in the shared-memory file system; the namespace prefix's
// backslash is a dot there.
#include <sys/stat.h>

#include "ipc_test_support.h"

namespace ipctest {

std::string BackingPath(const std::string& derivedName) {
    std::string path = "/dev/shm/" + derivedName;
    for (char& c : path) {
        if (c == '\\') c = '.';
    }
    return path;
}

std::vector<std::string> LeftoverBackingObjects(const std::vector<std::string>& derivedNames) {
    std::vector<std::string> left;
    struct stat info;
    for (const std::string& name : derivedNames) {
        if (stat(BackingPath(name).c_str(), &info) == 0) left.push_back(BackingPath(name));
    }
    return left;
}

}  // namespace ipctest
