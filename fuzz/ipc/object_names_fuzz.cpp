// Any name, kind, record size and wide buffer size through the derivation of object names:
// a record comes back exactly when the arguments are valid, its name is the kind's prefix and
// the hex digest of the name with its zero byte, it lies right behind the fixed part, and the
// wide form spells the same name.
// Input: 1 byte of kind, 1 of wide buffer size, 1 of record size, then the name (an input of
// exactly 3 bytes stands for no name).
#include <string.h>

#include <string>

#include "mire_digest.h"
#include "mire_ipc.h"

namespace {

const char* const kPrefixes[] = {"ovmirmtx", "ovmirsmp", "ovmirshm", "ovmirevt", "ovmirrwl"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint32_t kind = data[0] % 8;
    const uint32_t wideSize = data[1] % 128;
    const uint32_t recordSize = data[2] % 64;
    std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    text = text.substr(0, text.find('\0'));
    const char* name = size == 3 ? nullptr : text.c_str();

    MireWChar wide[64];
    memset(wide, 0xAB, sizeof wide);
    MireObject* record = MireBuildObjectName(name, wide, wideSize, recordSize, kind);
    const bool valid = kind >= 1 && kind <= 5 && recordSize >= sizeof(MireObject) &&
                       (name == nullptr || !text.empty());
    // A named record needs room for 40 units and the terminator; 96 bytes always suffice.
    if (!valid || (name != nullptr && wideSize < 82)) {
        if (record != nullptr) __builtin_trap();
        return 0;
    }
    if (record == nullptr) {
        if (name == nullptr || wideSize >= 96) __builtin_trap();
        return 0;
    }
    if (record->kind != kind) __builtin_trap();
    if (name == nullptr) {
        if (record->name != nullptr || (wideSize >= 2 && wide[0] != 0)) __builtin_trap();
    } else {
        char hex[33];
        uint32_t hexSize = sizeof hex;
        if (MireDigestStringHex(name, hex, &hexSize) != MIRE_OK) __builtin_trap();
        const std::string want = std::string(kPrefixes[kind - 1]) + hex;
        if (record->name != reinterpret_cast<char*>(record) + recordSize || want != record->name)
            __builtin_trap();
        for (size_t i = 0; i <= want.size(); ++i) {
            if (wide[i] != static_cast<MireWChar>(static_cast<unsigned char>(want.c_str()[i])))
                __builtin_trap();
        }
    }
    MireFree(record);
    return 0;
}
