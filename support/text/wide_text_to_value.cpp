// Numbers read from UTF-16 text without a status, and UTF-16 text escaped to 7-bit text.
#include <stdint.h>
#include <string.h>

#include "mire_runtime.h"
#include "mire_text.h"
#include "text_internal.h"

namespace {

// The builder the escaped text is collected in starts with this many bytes.
constexpr uint32_t kEscapeStart = 6144;

// The text as UTF-8 in a work block of (units + 1) bytes, so only 7-bit text converts.
class NarrowCopy {
  public:
    explicit NarrowCopy(const MireWChar* text) {
        if (text == nullptr) return;
        const uint32_t units = MireWideLength(text);
        if (units == UINT32_MAX) return;
        uint32_t size = units + 1;
        text_ = static_cast<char*>(MireAlloc(size));
        if (text_ != nullptr && MireUtf16ToUtf8(text_, &size, text) != MIRE_OK) {
            MireFree(text_);
            text_ = nullptr;
        }
    }
    ~NarrowCopy() { MireFree(text_); }
    NarrowCopy(const NarrowCopy&) = delete;
    NarrowCopy& operator=(const NarrowCopy&) = delete;
    const char* get() const { return text_; }

  private:
    char* text_ = nullptr;
};

// One unit's escaped form into out (at most 6 bytes); returns its length.
uint32_t Escape(MireWChar unit, char* out) {
    switch (unit) {
        case u'\t':
            memcpy(out, "\\t", 2);
            return 2;
        case u'\n':
            memcpy(out, "\\n", 2);
            return 2;
        case u'\r':
            memcpy(out, "\\r", 2);
            return 2;
        case u'\\':
            memcpy(out, "\\\\", 2);
            return 2;
        default:
            break;
    }
    if (unit >= 32 && unit <= 127) {
        out[0] = static_cast<char>(unit);
        return 1;
    }
    static constexpr char kLowerHexDigits[] = "0123456789abcdef";
    out[0] = '\\';
    out[1] = 'u';
    for (int i = 0; i < 4; ++i)
        out[2 + i] = kLowerHexDigits[(unit >> (12 - 4 * i)) & 15];
    return 6;
}

}  // namespace

extern "C" {

int32_t MireWideTextToInt32(const MireWChar* text) {
    NarrowCopy narrow(text);
    if (narrow.get() == nullptr) return 0;
    return mire::text::ClampInt32(mire::text::ReadMagnitude(narrow.get(), 10));
}

uint32_t MireWideTextToUInt32(const MireWChar* text) {
    NarrowCopy narrow(text);
    if (narrow.get() == nullptr) return 0;
    return mire::text::ClampUInt32(mire::text::ReadMagnitude(narrow.get(), 10));
}

int64_t MireWideTextToInt64(const MireWChar* text) {
    NarrowCopy narrow(text);
    return narrow.get() == nullptr ? 0 : mire::text::DecimalToInt64(narrow.get());
}

uint64_t MireWideTextToUInt64(const MireWChar* text) {
    NarrowCopy narrow(text);
    return narrow.get() == nullptr ? 0 : mire::text::DecimalToUInt64(narrow.get());
}

double MireWideTextToDouble(const MireWChar* text) {
    NarrowCopy narrow(text);
    return narrow.get() == nullptr ? 0.0 : mire::text::ScanDoubleText(narrow.get());
}

MireStatus MireEscapeWideText(char* output, uint32_t* size, const MireWChar* input) {
    if (input == nullptr) return MIRE_E_NOT_SUPPORTED;
    // Without a size the output's room is unknown, so it cannot be written safely.
    if (output != nullptr && size == nullptr) return MIRE_E_BAD_PARAMETER;
    MireTextBuilder escaped;
    if (MireTextBuilderInit(&escaped, kEscapeStart) == nullptr) return MIRE_E_SYSTEM;
    MireStatus status = MIRE_OK;
    for (const MireWChar* unit = input; *unit != 0; ++unit) {
        char piece[6];
        const uint32_t n = Escape(*unit, piece);
        const uint32_t before = escaped.length;
        // A builder that cannot grow keeps its length: the escape would come back short.
        if (MireTextBuilderAppend(&escaped, piece, n) == nullptr || escaped.length != before + n) {
            status = MIRE_E_SYSTEM;
            break;
        }
    }
    if (status == MIRE_OK && size != nullptr) {
        const uint32_t capacity = *size;
        *size = escaped.length + 1;
        if (capacity < *size) status = MIRE_E_BUFFER_TOO_SMALL;
    }
    if (status == MIRE_OK && output != nullptr)
        memcpy(output, escaped.buffer, static_cast<size_t>(escaped.length) + 1);
    MireTextBuilderFree(&escaped);
    return status;
}

}  // extern "C"
