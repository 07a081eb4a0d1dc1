// Times, 32-bit integers in any radix and doubles as UTF-16 text. Each is written as narrow
// text into a work buffer of 128 bytes and converted into the caller's buffer with
// MireUtf8ToUtf16's size protocol; every failure is MIRE_E_SYSTEM.
#include <stdarg.h>
#include <stdint.h>

#include "mire_format.h"
#include "mire_runtime.h"
#include "mire_text.h"
#include "text_internal.h"

namespace {

constexpr uint32_t kWorkBytes = 128;

MireStatus ToWide(const char* text, MireWChar* output, uint32_t* size) {
    if (MireUtf8ToUtf16(output, size, text) != MIRE_OK || *size < 2) return MIRE_E_SYSTEM;
    return MIRE_OK;
}

// Formats into the buffer; false when the text had to be cut.
bool FormatWhole(char* buffer, uint32_t capacity, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    uint32_t truncated = 0;
    MireFormatTextList(buffer, capacity, &truncated, format, arguments);
    va_end(arguments);
    return truncated == 0;
}

bool ValidRadix(uint32_t radix) {
    return radix >= 2 && radix <= 36;
}

}  // namespace

extern "C" {

MireStatus MireTimeToWideText(const int64_t* time, MireWChar* output, uint32_t* size) {
    char text[kWorkBytes];
    if (MireFormatTime(time, text, sizeof text) != MIRE_OK) return MIRE_E_SYSTEM;
    return ToWide(text, output, size);
}

MireStatus MireInt32ToWideText(int32_t value, uint32_t radix, MireWChar* output, uint32_t* size) {
    if (!ValidRadix(radix)) return MIRE_E_SYSTEM;
    char text[kWorkBytes];
    char* digits = text;
    uint32_t bits = static_cast<uint32_t>(value);
    // Only decimal text carries a sign; other radixes show the 32-bit pattern.
    if (radix == 10 && value < 0) {
        *digits++ = '-';
        bits = 0 - bits;
    }
    mire::text::FormatRadix(digits, bits, radix);
    return ToWide(text, output, size);
}

MireStatus MireUInt32ToWideText(uint32_t value, uint32_t radix, MireWChar* output, uint32_t* size) {
    if (!ValidRadix(radix)) return MIRE_E_SYSTEM;
    char text[kWorkBytes];
    mire::text::FormatRadix(text, value, radix);
    return ToWide(text, output, size);
}

MireStatus MireDoubleToWideText(double value, uint32_t decimals, MireWChar* output,
                                uint32_t* size) {
    // The layer's own engine rounds correctly on both platforms. A text longer than the
    // work buffer is refused rather than cut into another number.
    if (decimals >= kWorkBytes) return MIRE_E_SYSTEM;
    char text[kWorkBytes];
    if (!FormatWhole(text, sizeof text, "%.*f", static_cast<int32_t>(decimals), value))
        return MIRE_E_SYSTEM;
    return ToWide(text, output, size);
}

}  // extern "C"
