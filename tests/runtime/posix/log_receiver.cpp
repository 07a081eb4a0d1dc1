// The private logger: a mount namespace whose /dev is a tmpfs of its own, holding links to the
// real device entries (moved to /dev/real) and the test's datagram socket at /dev/log.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "log_receiver.h"

namespace logtest {
namespace {

int receiver = -1;

bool WriteFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A mount namespace of our own; without the right to make one, inside a user namespace where
// we are root.
bool EnterNamespace(std::string* why) {
    if (unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        *why = std::string("no private mount namespace: ") + strerror(errno);
        return false;
    }
    WriteFile("/proc/self/setgroups", "deny");
    if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        *why = "cannot map the user namespace";
        return false;
    }
    return true;
}

bool Bind(const std::string& path) {
    receiver = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    unlink(path.c_str());
    return receiver >= 0 &&
           bind(receiver, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

bool StartReceiver(std::string* why) {
    if (receiver >= 0) return true;
    if (!EnterNamespace(why)) return false;
    const auto fail = [&](const char* step) {
        *why = std::string(step) + ": " + strerror(errno);
        return false;
    };
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return fail("making the mounts private");
    // The new /dev is built at a temporary place and moved over /dev when complete; the
    // directory is empty again (and removed) once it has moved.
    char staging[] = "/tmp/mire-dev-XXXXXX";
    if (mkdtemp(staging) == nullptr) return fail("mkdtemp");
    const std::string root = staging;
    bool built = mount("tmpfs", staging, "tmpfs", 0, "mode=755") == 0;
    built = built && mkdir((root + "/real").c_str(), 0755) == 0 &&
            mount("/dev", (root + "/real").c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    if (built) {
        DIR* dir = opendir((root + "/real").c_str());
        while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || name == "log") continue;
            symlink(("/dev/real/" + name).c_str(), (root + "/" + name).c_str());
        }
        if (dir != nullptr) closedir(dir);
        built = Bind(root + "/log") && mount(staging, "/dev", nullptr, MS_MOVE, nullptr) == 0;
    }
    const int error = errno;
    rmdir(staging);
    errno = error;
    if (!built) return fail("building the private /dev");
    return true;
}

bool NextEntry(std::string* entry, int timeoutMs) {
    pollfd ready = {receiver, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) != 1) return false;
    char datagram[16384];
    const ssize_t n = recv(receiver, datagram, sizeof datagram, 0);
    if (n < 0) return false;
    entry->assign(datagram, static_cast<size_t>(n));
    return true;
}

void StopListening() {
    close(receiver);
    unlink("/dev/log");
    receiver = -1;
}

void ListenAgain() {
    Bind("/dev/log");
}

}  // namespace logtest
