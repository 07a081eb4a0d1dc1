// Named shared memory as file mappings backed by the system paging file.
#include <windows.h>

#include "ipc_platform.h"

namespace mire::platform {
namespace {

// FILE_MAP_ALL_ACCESS, for opening the mapping and for its view.
constexpr DWORD kMapAllAccess = 0xF001F;

void* MapWhole(HANDLE mapping, void** view) {
    *view = MapViewOfFile(mapping, kMapAllAccess, 0, 0, 0);
    if (*view == nullptr) {
        CloseHandle(mapping);
        return nullptr;
    }
    return mapping;
}

}  // namespace

// An existing mapping of the name is opened with its own size; the system then ignores the
// size asked for.
void* CreateSharedMemoryBlock(const char*, const MireWChar* wideName, uint32_t size,
                              const MireSecurityAttributes* attributes, void** view) {
    auto* security =
        reinterpret_cast<SECURITY_ATTRIBUTES*>(const_cast<MireSecurityAttributes*>(attributes));
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, security, PAGE_READWRITE, 0, size,
                                        reinterpret_cast<const wchar_t*>(wideName));
    if (mapping == nullptr) return nullptr;
    return MapWhole(mapping, view);
}

void* OpenSharedMemoryBlock(const char*, const MireWChar* wideName, void** view) {
    HANDLE mapping =
        OpenFileMappingW(kMapAllAccess, FALSE, reinterpret_cast<const wchar_t*>(wideName));
    if (mapping == nullptr) return nullptr;
    return MapWhole(mapping, view);
}

void CloseSharedMemoryBlock(void* mapping, void* view) {
    UnmapViewOfFile(view);
    CloseHandle(static_cast<HANDLE>(mapping));
}

}  // namespace mire::platform
