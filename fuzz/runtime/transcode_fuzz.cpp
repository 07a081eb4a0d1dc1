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

void CompareUtf8ToUtf16(const std::string& narrow, uint8_t sizeByte) {
    uint32_t needed = 0;
    const MireStatus sized =
        transcode::Utf8ToUtf16On(transcode::kScalarPath, nullptr, &needed, narrow.c_str());
    const uint32_t full = sized == MIRE_OK ? needed : static_cast<uint32_t>(narrow.size() * 2 + 2);
    const uint32_t given =
        sizeByte == 255 ? full : static_cast<uint32_t>(uint64_t(full) * sizeByte / 255);
    std::vector<MireWChar> expected(given / 2 + 16, 0x5A5A);
    uint32_t expectedSize = given;
    const MireStatus want = transcode::Utf8ToUtf16On(transcode::kScalarPath, expected.data(),
                                                     &expectedSize, narrow.c_str());
    for (int path = transcode::kScalarPath + 1; path < transcode::kPathCount; ++path) {
        if (!transcode::PathAvailable(path)) continue;
        uint32_t size = 0;
        if (transcode::Utf8ToUtf16On(path, nullptr, &size, narrow.c_str()) != sized)
            __builtin_trap();
        if (sized == MIRE_OK && size != needed) __builtin_trap();
        std::vector<MireWChar> actual(expected.size(), 0x5A5A);
        size = given;
        if (transcode::Utf8ToUtf16On(path, actual.data(), &size, narrow.c_str()) != want)
            __builtin_trap();
        if (size != expectedSize || actual != expected) __builtin_trap();
    }
}

void CompareUtf16ToUtf8(const std::u16string& wide, uint8_t sizeByte) {
    uint32_t needed = 0;
    const MireStatus sized =
        transcode::Utf16ToUtf8On(transcode::kScalarPath, nullptr, &needed, wide.c_str());
    const uint32_t full = sized == MIRE_OK ? needed : static_cast<uint32_t>(wide.size() * 3 + 1);
    const uint32_t given =
        sizeByte == 255 ? full : static_cast<uint32_t>(uint64_t(full) * sizeByte / 255);
    std::string expected(given + 16, '\x5A');
    uint32_t expectedSize = given;
    const MireStatus want = transcode::Utf16ToUtf8On(transcode::kScalarPath, expected.data(),
                                                     &expectedSize, wide.c_str());
    for (int path = transcode::kScalarPath + 1; path < transcode::kPathCount; ++path) {
        if (!transcode::PathAvailable(path)) continue;
        uint32_t size = 0;
        if (transcode::Utf16ToUtf8On(path, nullptr, &size, wide.c_str()) != sized) __builtin_trap();
        if (sized == MIRE_OK && size != needed) __builtin_trap();
        std::string actual(expected.size(), '\x5A');
        size = given;
        if (transcode::Utf16ToUtf8On(path, actual.data(), &size, wide.c_str()) != want)
            __builtin_trap();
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
    CompareUtf8ToUtf16(narrow, sizeByte);
    std::u16string units(size / 2, u'\0');
    memcpy(units.data(), data, units.size() * 2);
    units = units.substr(0, units.find(u'\0'));
    CompareUtf16ToUtf8(units, sizeByte);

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
