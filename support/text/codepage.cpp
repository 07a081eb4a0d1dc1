// Conversions between UTF-16 and the ANSI code page or code page 437. This file decides the
// size protocol and the statuses; the backend converts.
#include "mire_text.h"
#include "text_platform.h"

namespace {

using mire::platform::CodePage;

MireStatus NarrowToWide(CodePage page, MireWChar* out, uint32_t* size, const char* in) {
    if (size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (in == nullptr) return MIRE_E_SYSTEM;
    const bool convert = out != nullptr && *size != 0;
    // An output of one byte has no room for a single unit: it is too small, not a query.
    if (convert && *size < sizeof(MireWChar)) return MIRE_E_SYSTEM;
    if (in[0] == '\0') {
        if (convert) out[0] = 0;
        *size = sizeof(MireWChar);
        return MIRE_OK;
    }
    const uint32_t units =
        mire::platform::NarrowToWide(page, in, convert ? out : nullptr, convert ? *size / 2 : 0);
    if (units == 0 || units > UINT32_MAX / 2) return MIRE_E_SYSTEM;
    *size = units * 2;
    return MIRE_OK;
}

// `queryOnlyWithoutOutput` tells the OEM form, which also only asks for the size when the
// output is absent, from the ANSI form, which hands an absent output on and so fails.
MireStatus WideToNarrow(CodePage page, char* out, uint32_t* size, const MireWChar* in,
                        bool queryOnlyWithoutOutput) {
    if (size == nullptr) return MIRE_E_NOT_SUPPORTED;
    if (in == nullptr) return MIRE_E_SYSTEM;
    if (in[0] == 0) {
        if (out != nullptr && *size != 0) out[0] = '\0';
        *size = 1;
        return MIRE_OK;
    }
    const bool query = *size == 0 || (queryOnlyWithoutOutput && out == nullptr);
    const uint32_t bytes =
        mire::platform::WideToNarrow(page, in, query ? nullptr : out, query ? 0 : *size);
    if (bytes == 0) return MIRE_E_SYSTEM;
    *size = bytes;
    return MIRE_OK;
}

}  // namespace

extern "C" {

MireStatus MireAnsiToWide(MireWChar* out, uint32_t* size, const char* in) {
    return NarrowToWide(CodePage::Ansi, out, size, in);
}

MireStatus MireOemToWide(MireWChar* out, uint32_t* size, const char* in) {
    return NarrowToWide(CodePage::Oem, out, size, in);
}

MireStatus MireWideToAnsi(char* out, uint32_t* size, const MireWChar* in) {
    return WideToNarrow(CodePage::Ansi, out, size, in, false);
}

MireStatus MireWideToOem(char* out, uint32_t* size, const MireWChar* in) {
    return WideToNarrow(CodePage::Oem, out, size, in, true);
}

}  // extern "C"
