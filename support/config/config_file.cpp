// The configuration file reader: one value from a file of key=value lines.
#include <string.h>

#include "mire_config.h"
#include "text_file.h"

namespace mire::config {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A value cut out of the line buffer.
struct Piece {
    const char* text;
    uint32_t length;
};

// Parses one line (a zero-terminated piece) and, when it is an entry for `key`, stores its
// trimmed value and returns true.
bool MatchEntry(const char* line, const char* key, size_t keyLength, Piece* value) {
    while (IsBlank(*line))
        ++line;
    if (*line == ';' || *line == '#') return false;
    const char* equals = strchr(line, '=');
    if (equals == nullptr) return false;
    if (static_cast<size_t>(equals - line) != keyLength || memcmp(line, key, keyLength) != 0)
        return false;

    const char* begin = equals + 1;
    while (IsBlank(*begin))
        ++begin;
    const char* end = begin + strlen(begin);
    if (end > begin && end[-1] == '\n') --end;
    while (end > begin && IsBlank(end[-1]))
        --end;
    value->text = begin;
    value->length = static_cast<uint32_t>(end - begin);
    return true;
}

char* CopyText(const char* text, uint32_t length) {
    auto* copy = static_cast<char*>(MireAlloc(length + 1));
    if (copy == nullptr) return nullptr;
    memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace

}  // namespace mire::config

extern "C" {

char* MireReadConfigValue(const char* path, const char* key, const char* defaultValue) {
    using namespace mire::config;
    if (key == nullptr) return nullptr;
    auto* block = static_cast<char*>(MireAlloc(kReaderBlockSize));
    if (block == nullptr) return nullptr;
    char* line = block;

    char* result = nullptr;
    bool found = false;
    {
        TextFile file(block + kLineBufferSize, kReadChunkSize);
        if (file.Open(path)) {
            const size_t keyLength = strlen(key);
            Piece value;
            while (file.ReadLine(line, kLineBufferSize) != 0) {
                if (MatchEntry(line, key, keyLength, &value)) {
                    // The value still lives in the line buffer, so it is copied before the
                    // buffer goes.
                    result = CopyText(value.text, value.length);
                    found = true;
                    break;
                }
            }
        }
    }
    if (!found && defaultValue != nullptr) {
        // The heap's sizes are 32-bit: a longer default cannot be copied.
        const size_t length = strlen(defaultValue);
        if (length < UINT32_MAX) result = CopyText(defaultValue, static_cast<uint32_t>(length));
    }
    MireFree(block);
    return result;
}

}  // extern "C"
