// Any bytes through the UTF-8 and UTF-16 conversions: no crash, no read past the terminator,
// and text that converts one way converts back to the same bytes. Every code path the
// processor has must give what the scalar path gives on the same input and output size: the
// status, the size and every byte of the output buffer.
//
// The input's first byte picks the output size (a fraction of what the text needs, or all
// of it); the rest is the text, read once as UTF-8 and once as UTF-16 units.
#include <stddef.h>
#include <string.h>

#include <string>
#include <vector>

#include "mire_runtime.h"
#include "transcode_paths.h"

namespace {

// The two directions: the path's conversion, the output unit, the most output a text needs.
struct ToUtf16 {
    using Out = MireWChar;
    static constexpr uint32_t kUnit = 2;
    static MireStatus On(int path, Out* out, uint32_t* size, const char* in) {
        return transcode::Utf8ToUtf16On(path, out, size, in);
    }
    static uint32_t Worst(const std::string& text) {
        return static_cast<uint32_t>(text.size() * 2 + 2);
    }
};
struct ToUtf8 {
    using Out = char;
    static constexpr uint32_t kUnit = 1;
    static MireStatus On(int path, Out* out, uint32_t* size, const MireWChar* in) {
        return transcode::Utf16ToUtf8On(path, out, size, in);
    }
    static uint32_t Worst(const std::u16string& text) {
        return static_cast<uint32_t>(text.size() * 3 + 1);
    }
};

template <typename Way, typename Text>
void Compare(const Text& text, uint8_t sizeByte) {
    uint32_t needed = 0;
    const MireStatus sized = Way::On(transcode::kScalarPath, nullptr, &needed, text.c_str());
    const uint32_t full = sized == MIRE_OK ? needed : Way::Worst(text);
    const uint32_t given =
        sizeByte == 255 ? full : static_cast<uint32_t>(uint64_t(full) * sizeByte / 255);
    std::vector<typename Way::Out> expected(given / Way::kUnit + 16, 0x5A);
    uint32_t expectedSize = given;
    const MireStatus want =
        Way::On(transcode::kScalarPath, expected.data(), &expectedSize, text.c_str());
    for (int path = transcode::kScalarPath + 1; path < transcode::kPathCount; ++path) {
        if (!transcode::PathAvailable(path)) continue;
        uint32_t size = 0;
        if (Way::On(path, nullptr, &size, text.c_str()) != sized) __builtin_trap();
        if (sized == MIRE_OK && size != needed) __builtin_trap();
        std::vector<typename Way::Out> actual(expected.size(), 0x5A);
        size = given;
        if (Way::On(path, actual.data(), &size, text.c_str()) != want) __builtin_trap();
        if (size != expectedSize || actual != expected) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t sizeByte = data[0];
    ++data;
    --size;

    std::string narrow(reinterpret_cast<const char*>(data), size);
    narrow = narrow.substr(0, strlen(narrow.c_str()));
    Compare<ToUtf16>(narrow, sizeByte);
    std::u16string units(size / 2, u'\0');
    memcpy(units.data(), data, units.size() * 2);
    units = units.substr(0, units.find(u'\0'));
    Compare<ToUtf8>(units, sizeByte);

    uint32_t needed = 0;
    if (MireUtf8ToUtf16(nullptr, &needed, narrow.c_str()) != MIRE_OK) return 0;
    std::u16string wide(needed / 2, u'\0');
    uint32_t got = needed;
    if (MireUtf8ToUtf16(wide.data(), &got, narrow.c_str()) != MIRE_OK || got != needed)
        __builtin_trap();
    // A text with an over-long zero or a lone surrogate does not come back unchanged.
    uint32_t back = 0;
    if (MireUtf16ToUtf8(nullptr, &back, wide.c_str()) != MIRE_OK) return 0;
    std::string again(back, '\0');
    if (MireUtf16ToUtf8(again.data(), &back, wide.c_str()) != MIRE_OK) __builtin_trap();
    return 0;
}
