// The module loader: a UTF-8 name, a small record standing for the loaded module, and the
// layer's statuses over the system's module calls.
#include <string.h>

#include "mire_runtime.h"
#include "runtime_platform.h"

// One heap block per loaded module: the record, then the copy of the caller's name.
struct ModuleHandle {
    uint32_t state;  // 0 for a usable record
    char* name;      // the caller's UTF-8 name, stored right behind the record
    void* module;    // the system's module handle
};

namespace {

// The UTF-16 name with its terminator must fit this many bytes (255 units and the zero).
constexpr uint32_t kNameBytes = 512;

bool Usable(const ModuleHandle* record) {
    return record->state == 0 && record->module != nullptr;
}

}  // namespace

extern "C" {

ModuleHandle* MireLoadModule(const char* name) {
    // An empty name would hand out the host program itself, so it is refused like an
    // absent one.
    if (name == nullptr || name[0] == '\0') return nullptr;

    MireWChar wide[kNameBytes / sizeof(MireWChar)];
    uint32_t size = kNameBytes;
    if (MireUtf8ToUtf16(wide, &size, name) != MIRE_OK) return nullptr;
    // An over-long form of 0 puts a zero unit inside the name; the system would load a
    // module of the shorter name, so the name is refused.
    const uint32_t units = size / sizeof(MireWChar) - 1;
    for (uint32_t i = 0; i < units; ++i) {
        if (wide[i] == 0) return nullptr;
    }

    const size_t nameLength = strlen(name) + 1;
    auto* record = static_cast<ModuleHandle*>(
        MireAlloc(static_cast<uint32_t>(sizeof(ModuleHandle) + nameLength)));
    if (record == nullptr) return nullptr;
    record->state = 0;
    record->name = reinterpret_cast<char*>(record + 1);
    memcpy(record->name, name, nameLength);

    record->module = mire::platform::LoadModule(wide);
    if (record->module == nullptr) {
        MireFree(record);
        return nullptr;
    }
    return record;
}

MireStatus MireUnloadModule(ModuleHandle* module) {
    if (module == nullptr) return MIRE_E_BAD_PARAMETER;
    if (!Usable(module)) return MIRE_E_INVALID_STATE;
    if (!mire::platform::UnloadModule(module->module)) return MIRE_E_SYSTEM;
    module->name = nullptr;
    MireFree(module);
    return MIRE_OK;
}

void* MireGetSymbol(ModuleHandle* module, const char* name) {
    if (module == nullptr || name == nullptr || !Usable(module)) return nullptr;
    return mire::platform::FindSymbol(module->module, name);
}

MireStatus MireReleaseSymbol(ModuleHandle* module, const char* name) {
    if (module == nullptr) return MIRE_E_BAD_PARAMETER;
    if (!Usable(module)) return MIRE_E_INVALID_STATE;
    if (name == nullptr) return MIRE_E_BAD_PARAMETER;
    return MIRE_OK;
}

}  // extern "C"
