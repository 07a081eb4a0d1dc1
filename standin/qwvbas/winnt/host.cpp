// The stand-in's view of a Windows host: the process environment and the firmware-table
// interface's raw SMBIOS data.
#include <windows.h>

#include "standin.h"

namespace standin {

// The process environment, not the C runtime's copy, so a host that sets the variable with
// SetEnvironmentVariable is heard.
bool ProfilePath(Bytes* path) {
    DWORD needed = GetEnvironmentVariableA(kProfileVariable, nullptr, 0);
    if (needed <= 1 || !path->Resize(needed)) return false;
    DWORD got =
        GetEnvironmentVariableA(kProfileVariable, reinterpret_cast<char*>(path->data()), needed);
    return got > 0 && got < needed;
}

bool ReadWholeFile(const char* path, Bytes* contents) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char chunk[4096];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0) && got > 0) {
        if (!(ok = contents->Append(chunk, got)) || contents->size() > (1u << 20)) break;
    }
    CloseHandle(file);
    return ok;
}

// GetSystemFirmwareTable('RSMB') returns an 8-byte header (calling method, versions, table
// length) followed by the structure table.
bool ReadFirmwareTable(Bytes* table) {
    constexpr DWORD kRawSmbios = ('R' << 24) | ('S' << 16) | ('M' << 8) | 'B';
    UINT size = GetSystemFirmwareTable(kRawSmbios, 0, nullptr, 0);
    if (size <= 8) return false;
    uint8_t* raw = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, size));
    if (raw == nullptr) return false;
    bool ok = GetSystemFirmwareTable(kRawSmbios, 0, raw, size) == size;
    if (ok) {
        uint32_t length =
            raw[4] | (raw[5] << 8) | (raw[6] << 16) | (static_cast<uint32_t>(raw[7]) << 24);
        if (length > size - 8) length = size - 8;
        ok = table->Assign(raw + 8, length);
    }
    HeapFree(GetProcessHeap(), 0, raw);
    return ok;
}

}  // namespace standin
