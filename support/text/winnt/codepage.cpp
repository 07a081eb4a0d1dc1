// Code pages through the system's own converters. No flags and no default character are
// passed, so the system applies its usual replacements: "?" (the code page's default
// character) for a character the code page lacks, U+FFFD for an invalid byte sequence.
#include <limits.h>
#include <windows.h>

#include "text_platform.h"

namespace mire::platform {

namespace {

UINT SystemCodePage(CodePage page) {
    return page == CodePage::Ansi ? GetACP() : 437;
}

// The system takes an int count; a larger buffer is simply used up to that many units.
int SystemRoom(uint32_t room) {
    return room > INT_MAX ? INT_MAX : static_cast<int>(room);
}

uint32_t Count(int result) {
    return result > 0 ? static_cast<uint32_t>(result) : 0;
}

}  // namespace

uint32_t NarrowToWide(CodePage page, const char* in, MireWChar* out, uint32_t room) {
    return Count(MultiByteToWideChar(SystemCodePage(page), 0, in, -1,
                                     reinterpret_cast<wchar_t*>(out), SystemRoom(room)));
}

uint32_t WideToNarrow(CodePage page, const MireWChar* in, char* out, uint32_t room) {
    return Count(WideCharToMultiByte(SystemCodePage(page), 0, reinterpret_cast<const wchar_t*>(in),
                                     -1, out, SystemRoom(room), nullptr, nullptr));
}

}  // namespace mire::platform
