// Files through the Win32 file calls, by their ANSI names. The share mode allows reading
// only: the open fails while another program has the file open for writing, and nobody can
// open it for writing while it is open here. A pipe, a console or another device opens as
// well as a file does, so the handle is kept only when it is a file on disk, not a
// directory (which CreateFileA refuses without backup semantics anyway).
#include <windows.h>

#include "config_platform.h"

namespace mire::platform {

void* OpenTextFile(const char* path, uint64_t* bytes) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return nullptr;
    }
    *bytes = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return file;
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
