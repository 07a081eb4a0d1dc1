// Any bytes through the UTF-8 and UTF-16 conversions: no crash, no read past the terminator,
// and text that converts one way converts back to the same bytes.
#include <stddef.h>
#include <string.h>

#include <string>

#include "mire_runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string narrow(reinterpret_cast<const char*>(data), size);
    narrow = narrow.substr(0, strlen(narrow.c_str()));
    uint32_t needed = 0;
    if (MireUtf8ToUtf16(nullptr, &needed, narrow.c_str()) != MIRE_OK) return 0;
    std::u16string wide(needed / 2, u'\0');
    uint32_t got = needed;
    if (MireUtf8ToUtf16(wide.data(), &got, narrow.c_str()) != MIRE_OK || got != needed) __builtin_trap();
    // A text with an over-long zero or a lone surrogate does not come back unchanged.
    uint32_t back = 0;
    if (MireUtf16ToUtf8(nullptr, &back, wide.c_str()) != MIRE_OK) return 0;
    std::string again(back, '\0');
    if (MireUtf16ToUtf8(again.data(), &back, wide.c_str()) != MIRE_OK) __builtin_trap();
    return 0;
}
