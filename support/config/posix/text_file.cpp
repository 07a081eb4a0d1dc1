// Files through POSIX descriptors. POSIX has no mandatory sharing modes: advisory locks
// bind only programs that take them, so a file another program is writing is still read.
// The open does not block (a FIFO without a writer would hold it for ever) and takes no
// controlling terminal; what it opened is kept only when it is a regular file.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config_platform.h"

namespace mire::platform {

namespace {

// The descriptor travels in the handle as descriptor + 1, so that descriptor 0 is not null.
int Descriptor(void* file) {
    return static_cast<int>(reinterpret_cast<intptr_t>(file) - 1);
}

}  // namespace

void* OpenTextFile(const char* path, uint64_t* bytes) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return nullptr;
    }
    *bytes = static_cast<uint64_t>(status.st_size);
    return reinterpret_cast<void*>(static_cast<intptr_t>(fd) + 1);
}

int32_t ReadTextFile(void* file, char* buffer, uint32_t size) {
    ssize_t got;
    do {
        got = read(Descriptor(file), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got < 0 ? -1 : static_cast<int32_t>(got);
}

void CloseTextFile(void* file) {
    close(Descriptor(file));
}

}  // namespace mire::platform
