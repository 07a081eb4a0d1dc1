// The hex rendering of a text's MD5 digest: the form that object names are built from.
#include <string.h>

#include "md5_internal.h"

namespace {

// 32 digits and the terminator.
constexpr uint32_t kHexSize = 33;

}  // namespace

extern "C" {

// Each digest byte becomes two upper-case digits, exactly what "%02X" writes.
MireStatus MireDigestStringHex(const char* text, char* out, uint32_t* size) {
    if (text == nullptr || out == nullptr || size == nullptr) return MIRE_E_BAD_PARAMETER;
    if (*size < kHexSize) {
        *size = kHexSize;
        return MIRE_E_BUFFER_TOO_SMALL;
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    MireMd5Context context;
    MireMd5Init(&context);
    mire::digest::Md5Update(&context, reinterpret_cast<const uint8_t*>(text), strlen(text) + 1);
    MireMd5Final(&context);
    for (uint32_t i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[context.digest[i] >> 4];
        out[2 * i + 1] = kDigits[context.digest[i] & 0x0F];
    }
    out[32] = '\0';
    MireMd5Clear(&context);
    *size = kHexSize;
    return MIRE_OK;
}

}  // extern "C"
