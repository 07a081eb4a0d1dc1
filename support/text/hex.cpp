// Byte blocks as hex text and back: digit pairs, comma-separated "0x" lists and 81-column
// hex dumps appended to narrow or UTF-16 builders.
//
// Sizes are computed in 64 bits: a text or block that would not fit a 32-bit size is
// refused rather than wrapped. The readers never read past the count they are given nor past
// the text's terminator, and never write into the caller's text.
#include <stdint.h>
#include <string.h>

#include "mire_text.h"
#include "text_internal.h"

namespace mire::text {

ByteScan ScanHexByte(const char* text, size_t limit, uint8_t* value) {
    size_t at = 0;
    auto peek = [&](size_t i) { return i < limit ? text[i] : '\0'; };
    while (IsSpace(peek(at)))
        ++at;
    bool negative = false;
    if (peek(at) == '+' || peek(at) == '-') {
        negative = peek(at) == '-';
        ++at;
    }
    if (peek(at) == '0' && (peek(at + 1) == 'x' || peek(at + 1) == 'X') &&
        HexDigitValue(peek(at + 2)) >= 0)
        at += 2;
    if (HexDigitValue(peek(at)) < 0) return ByteScan::NoNumber;
    uint32_t number = 0;
    for (int digit; (digit = HexDigitValue(peek(at))) >= 0; ++at) {
        number = number * 16 + static_cast<uint32_t>(digit);
        if (number > 255) return ByteScan::TooLarge;
    }
    // A negated magnitude is a value modulo 2^32, above 255 unless it is 0.
    if (negative && number != 0) return ByteScan::TooLarge;
    *value = static_cast<uint8_t>(number);
    return ByteScan::Ok;
}

}  // namespace mire::text

namespace {

using mire::text::ByteScan;
using mire::text::PutHexByte;
using mire::text::ScanHexByte;

constexpr uint32_t kBytesPerLine = 16;
constexpr uint32_t kLineLength = 81;
// The text builder a dump for a UTF-16 builder is collected in starts with this many bytes.
constexpr uint32_t kDumpStart = 2048;

char* AllocText(uint64_t size) {
    if (size > UINT32_MAX) return nullptr;
    return static_cast<char*>(MireAlloc(static_cast<uint32_t>(size)));
}

// One dump line of up to 16 bytes at `address` with its line end, 81 characters, no
// terminator.
void WriteLine(char* line, const uint8_t* bytes, uint32_t n, uint32_t address) {
    line[0] = '0';
    line[1] = 'x';
    for (int i = 0; i < 4; ++i)
        PutHexByte(line + 2 + 2 * i, static_cast<uint8_t>(address >> (24 - 8 * i)));
    line[10] = ':';
    memset(line + 11, ' ', 79 - 11);
    line[79] = '\r';
    line[80] = '\n';
    for (uint32_t i = 0; i < n; ++i) {
        PutHexByte(line + 12 + 3 * i, bytes[i]);
        line[62 + i] = bytes[i] >= 32 && bytes[i] <= 122 ? static_cast<char>(bytes[i]) : '.';
    }
    // The group separators before bytes 4, 8 and 12, where those bytes exist.
    for (uint32_t i = 4; i < n; i += 4)
        line[11 + 3 * i] = ':';
}

// The dump of `count` bytes (at least one), whole lines only, into `text`.
void WriteDump(char* text, const uint8_t* bytes, uint32_t count, uint32_t baseAddress) {
    for (uint32_t offset = 0;; offset += kBytesPerLine, text += kLineLength) {
        const uint32_t n = count - offset < kBytesPerLine ? count - offset : kBytesPerLine;
        WriteLine(text, bytes + offset, n, baseAddress + offset);
        if (count - offset <= kBytesPerLine) return;
    }
}

uint64_t DumpLength(uint32_t count) {
    return (static_cast<uint64_t>(count) + kBytesPerLine - 1) / kBytesPerLine * kLineLength;
}

// Decodes pairs of characters from the first count - 1 characters of text, stopping at its
// terminator. False when a pair reads as a number above 255.
bool DecodePairs(const char* text, uint32_t limit, uint8_t* out, uint32_t* stored) {
    *stored = 0;
    for (uint32_t at = 0; at < limit && text[at] != '\0'; at += 2) {
        const bool last = at + 1 >= limit || text[at + 1] == '\0';
        uint8_t value = 0;
        const ByteScan scan = ScanHexByte(text + at, last ? 1 : 2, &value);
        if (scan == ByteScan::TooLarge) return false;
        if (scan == ByteScan::NoNumber) return true;
        out[(*stored)++] = value;
        if (last) return true;
    }
    return true;
}

enum class ListResult { Ok, Failed };

// Decodes the comma-separated items of the first `limit` characters of text into at most
// `room` bytes. Empty items between commas are skipped, an item that holds no number ends
// the list, and an item above 255 or more items than `room` fail it.
ListResult DecodeList(const char* text, uint32_t limit, uint8_t* out, uint32_t room,
                      uint32_t* stored) {
    *stored = 0;
    uint32_t at = 0;
    for (;;) {
        while (at < limit && text[at] == ',')
            ++at;
        if (at >= limit || text[at] == '\0') return ListResult::Ok;
        uint32_t end = at;
        while (end < limit && text[end] != '\0' && text[end] != ',')
            ++end;
        uint8_t value = 0;
        const ByteScan scan = ScanHexByte(text + at, end - at, &value);
        if (scan == ByteScan::NoNumber) return ListResult::Ok;
        if (scan == ByteScan::TooLarge || *stored == room) return ListResult::Failed;
        out[(*stored)++] = value;
        at = end;
    }
}

// The characters a decoder may read: count - 1, the count being the text's length + 1.
uint32_t ReadLimit(uint32_t count) {
    return count == 0 ? 0 : count - 1;
}

}  // namespace

extern "C" {

char* MireBytesToHex(const uint8_t* bytes, uint32_t* count) {
    if (bytes == nullptr || count == nullptr || *count == 0) return nullptr;
    const uint64_t size = 2 * static_cast<uint64_t>(*count) + 1;
    char* text = AllocText(size);
    if (text == nullptr) return nullptr;
    for (uint32_t i = 0; i < *count; ++i)
        PutHexByte(text + 2 * i, bytes[i]);
    text[size - 1] = '\0';
    *count = static_cast<uint32_t>(size);
    return text;
}

char* MireBytesToHexList(const uint8_t* bytes, uint32_t* count) {
    if (bytes == nullptr || count == nullptr || *count == 0) return nullptr;
    const uint64_t size = 5 * static_cast<uint64_t>(*count) + 1;
    char* text = AllocText(size);
    if (text == nullptr) return nullptr;
    for (uint32_t i = 0; i < *count; ++i) {
        char* item = text + 5 * static_cast<size_t>(i);
        item[0] = '0';
        item[1] = 'x';
        PutHexByte(item + 2, bytes[i]);
        item[4] = ',';
    }
    // The final comma becomes the terminator.
    text[size - 2] = '\0';
    *count = static_cast<uint32_t>(size - 1);
    return text;
}

uint8_t* MireHexToBytes(const char* text, uint32_t* count) {
    if (text == nullptr || count == nullptr) return nullptr;
    auto* block = static_cast<uint8_t*>(MireAlloc(*count / 2 + 1));
    if (block == nullptr) return nullptr;
    uint32_t stored = 0;
    if (!DecodePairs(text, ReadLimit(*count), block, &stored)) {
        MireFree(block);
        *count = 0;
        return nullptr;
    }
    *count = stored;
    return block;
}

uint8_t* MireHexListToBytes(const char* text, uint32_t* count) {
    if (text == nullptr || count == nullptr || *count % 5 != 0) return nullptr;
    const uint32_t room = *count / 5;
    auto* block = static_cast<uint8_t*>(MireAlloc(room));
    if (block == nullptr) return nullptr;
    uint32_t stored = 0;
    if (DecodeList(text, ReadLimit(*count), block, room, &stored) != ListResult::Ok) {
        MireFree(block);
        *count = 0;
        return nullptr;
    }
    *count = stored;
    return block;
}

MireStatus MireHexDump(MireTextBuilder* builder, const uint8_t* bytes, uint32_t count,
                       uint32_t baseAddress) {
    if (bytes == nullptr || count == 0) return MIRE_OK;
    const uint32_t length = builder != nullptr ? builder->length : 0;
    if (length + DumpLength(count) + 1 > UINT32_MAX) return MIRE_E_SYSTEM;
    char line[kLineLength];
    for (uint32_t offset = 0; offset < count; offset += kBytesPerLine) {
        const uint32_t n = count - offset < kBytesPerLine ? count - offset : kBytesPerLine;
        WriteLine(line, bytes + offset, n, baseAddress + offset);
        const uint32_t before = builder != nullptr ? builder->length : 0;
        // A builder that could not grow keeps its length: the line is lost, so the dump
        // fails rather than come back short.
        if (MireTextBuilderAppend(builder, line, kLineLength) == nullptr ||
            builder->length != before + kLineLength)
            return MIRE_E_SYSTEM;
        if (count - offset <= kBytesPerLine) break;
    }
    return MIRE_OK;
}

// The same text as a builder would collect from MireHexDump, written straight into a block of
// its final size.
char* MireHexDumpToText(const uint8_t* bytes, uint32_t* count, uint32_t baseAddress) {
    if (count == nullptr) return nullptr;
    const uint32_t n = bytes != nullptr ? *count : 0;
    const uint64_t size = DumpLength(n) + 1;
    char* text = AllocText(size);
    if (text == nullptr) return nullptr;
    if (n != 0) WriteDump(text, bytes, n, baseAddress);
    text[size - 1] = '\0';
    *count = static_cast<uint32_t>(size);
    return text;
}

MireStatus MireHexDumpToWide(MireWideBuilder* builder, const uint8_t* bytes, uint32_t count,
                             uint32_t baseAddress) {
    MireTextBuilder text;
    if (MireTextBuilderInit(&text, kDumpStart) == nullptr) return MIRE_E_NO_MEMORY;
    MireStatus status = MireHexDump(&text, bytes, count, baseAddress);
    if (status == MIRE_OK) {
        const uint32_t before = builder != nullptr ? builder->length : 0;
        // The dump is 7-bit text, so it appends one unit per byte; fewer means the append
        // was lost for want of memory.
        if (MireWideBuilderAppendText(builder, &text) == nullptr ||
            builder->length != before + text.length)
            status = MIRE_E_SYSTEM;
    }
    MireTextBuilderFree(&text);
    return status;
}

}  // extern "C"
