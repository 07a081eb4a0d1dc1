// Any text through the typed-value readers and the hex decoders: no crash and no read past
// the terminator; every integer read is written as text that reads back as the same bytes,
// and every decoded byte block reads back from its own digit pairs.
#include <stddef.h>
#include <string.h>

#include <string>

#include "mire_text.h"

namespace {

void CheckIntegerRoundTrip(const char* text, uint32_t word) {
    uint8_t value[8];
    uint32_t size = sizeof value;
    if (MireTextToValue(text, value, &size, word) != MIRE_OK) return;
    char written[64];
    uint32_t length = sizeof written;
    if (MireValueToText(value, size, written, &length, word) != MIRE_OK) __builtin_trap();
    uint8_t again[8];
    uint32_t againSize = sizeof again;
    if (MireTextToValue(written, again, &againSize, word) != MIRE_OK || againSize != size ||
        memcmp(value, again, size) != 0)
        __builtin_trap();
}

void CheckBlockRoundTrip(const char* text, uint8_t* (*decode)(const char*, uint32_t*)) {
    uint32_t count = static_cast<uint32_t>(strlen(text)) + 1;
    uint8_t* block = decode(text, &count);
    if (block == nullptr) return;
    uint32_t textCount = count;
    char* pairs = MireBytesToHex(block, &textCount);
    if (pairs != nullptr) {
        uint8_t* again = MireHexToBytes(pairs, &textCount);
        if (again == nullptr || textCount != count || memcmp(block, again, count) != 0)
            __builtin_trap();
        MireFree(again);
        MireFree(pairs);
    }
    MireFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, strlen(text.c_str()));
    const uint32_t forms[] = {MIRE_FMT_DEFAULT, MIRE_FMT_BIN, MIRE_FMT_OCT, MIRE_FMT_DEC,
                              MIRE_FMT_HEX};
    for (uint32_t type = MIRE_TYPE_BOOL; type <= MIRE_TYPE_HEXSTRING; ++type) {
        for (uint32_t form : forms) {
            uint8_t out[512];
            uint32_t capacity = sizeof out;
            MireTextToValue(text.c_str(), out, &capacity, type | form);
        }
    }
    for (uint32_t type : {MIRE_TYPE_INT8, MIRE_TYPE_INT16, MIRE_TYPE_INT32, MIRE_TYPE_UINT8,
                          MIRE_TYPE_UINT16, MIRE_TYPE_UINT32, MIRE_TYPE_INT64, MIRE_TYPE_UINT64})
        CheckIntegerRoundTrip(text.c_str(), type | MIRE_FMT_DEC);
    CheckBlockRoundTrip(text.c_str(), MireHexToBytes);
    CheckBlockRoundTrip(text.c_str(), MireHexListToBytes);
    return 0;
}
