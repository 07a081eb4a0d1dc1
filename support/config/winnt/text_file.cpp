// Files through the Win32 file calls, by their ANSI names. The share mode allows reading
// only: the open fails while another program has the file open for writing, and nobody can
// open it for writing while it is open here.
#include <windows.h>

#include "config_platform.h"

namespace mire::platform {

void* OpenTextFile(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

int32_t ReadTextFile(void* file, char* buffer, uint32_t size) {
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(file), buffer, size, &got, nullptr)) return -1;
    return static_cast<int32_t>(got);
}

void CloseTextFile(void* file) {
    CloseHandle(static_cast<HANDLE>(file));
}

}  // namespace mire::platform
