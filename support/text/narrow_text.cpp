// Narrow-text helpers: white-space trimming, heap copies, and search and comparison with
// the ASCII letters folded to lower case. The folding is our own, never the locale's, so
// that a byte means the same in every process.
#include <string.h>

#include "mire_text.h"

namespace {

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

uint8_t Fold(char c) {
    const uint8_t byte = static_cast<uint8_t>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte + ('a' - 'A')) : byte;
}

bool EqualNoCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" {

char* MireTrimLeading(char* text) {
    if (text == nullptr) return text;
    char* at = text;
    while (IsTrimmed(*at))
        *at++ = '\0';
    return at;
}

char* MireTrimTrailing(char* text) {
    if (text == nullptr) return text;
    for (size_t length = strlen(text); length > 0 && IsTrimmed(text[length - 1]); --length)
        text[length - 1] = '\0';
    return text;
}

char* MireDuplicateTextEx(const char* text, uint32_t* size) {
    char* copy = nullptr;
    uint32_t copied = 0;
    if (text != nullptr) {
        const size_t bytes = strlen(text) + 1;
        if (bytes <= UINT32_MAX) {
            copy = static_cast<char*>(MireAlloc(static_cast<uint32_t>(bytes)));
            if (copy != nullptr) {
                memcpy(copy, text, bytes);
                copied = static_cast<uint32_t>(bytes);
            }
        }
    }
    if (size != nullptr) *size = copied;
    return copy;
}

char* MireDuplicateText(const char* text) {
    return MireDuplicateTextEx(text, nullptr);
}

char* MireFindTextNoCase(const char* text, const char* pattern) {
    if (text == nullptr || pattern == nullptr) return nullptr;
    const size_t patternLength = strlen(pattern);
    if (patternLength == 0) return const_cast<char*>(text);
    const size_t textLength = strlen(text);
    for (size_t at = 0; at + patternLength <= textLength; ++at) {
        if (EqualNoCase(text + at, pattern, patternLength)) return const_cast<char*>(text + at);
    }
    return nullptr;
}

int32_t MireCompareTextNoCase(const char* a, const char* b, uint32_t n) {
    const char* x = a != nullptr ? a : "";
    const char* y = b != nullptr ? b : "";
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t fx = Fold(x[i]);
        const uint8_t fy = Fold(y[i]);
        // A difference also stops at the end of b, so neither text is read past its end.
        if (fx != fy || x[i] == '\0') return static_cast<int32_t>(fx) - static_cast<int32_t>(fy);
    }
    return 0;
}

}  // extern "C"
