// Any file and key through the configuration reader, compared with a plain model of its
// rules: the text-mode translation, the 8450-character pieces, comments, the first '=' and
// the trimming of the value.
// Input: 1 byte of key length (0 to 15), the key, then the file's bytes.
#include <string.h>

#include <string>

#include "fuzz_file.h"
#include "mire_config.h"

namespace {

constexpr size_t kPieceMax = 8450;
constexpr const char* kDefault = "\x01 default";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The value the rules give, or nothing (false) when no entry matches.
bool ModelValue(const std::string& raw, const std::string& key, std::string* value) {
    std::string text;
    const size_t stop = raw.find('\x1a');
    const std::string kept = raw.substr(0, stop);
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n') continue;
        text += kept[i];
    }
    for (size_t at = 0; at < text.size();) {
        size_t length = 0;
        while (at + length < text.size() && length < kPieceMax) {
            if (text[at + length++] == '\n') break;
        }
        std::string line = text.substr(at, length);
        at += length;
        line = line.substr(0, line.find('\0'));
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first]))
            ++first;
        if (first < line.size() && (line[first] == ';' || line[first] == '#')) continue;
        const size_t equals = line.find('=', first);
        if (equals == std::string::npos || line.compare(first, equals - first, key) != 0 ||
            equals - first != key.size())
            continue;
        size_t begin = equals + 1;
        while (begin < line.size() && IsBlank(line[begin]))
            ++begin;
        size_t end = line.size();
        if (end > begin && line[end - 1] == '\n') --end;
        while (end > begin && IsBlank(line[end - 1]))
            --end;
        *value = line.substr(begin, end - begin);
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keyLength = data[0] % 16;
    if (size < 1 + keyLength) return 0;
    std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    key = key.substr(0, key.find('\0'));
    const std::string raw(reinterpret_cast<const char*>(data + 1 + keyLength),
                          size - 1 - keyLength);
    const char* path = FuzzFile(raw.data(), raw.size());

    std::string want;
    const bool found = ModelValue(raw, key, &want);
    if (!found) want = kDefault;
    char* got = MireReadConfigValue(path, key.c_str(), kDefault);
    if (got == nullptr || want != got) __builtin_trap();
    MireFree(got);
    // Without a default a missing entry gives nothing.
    got = MireReadConfigValue(path, key.c_str(), nullptr);
    if ((got != nullptr) != found || (got != nullptr && want != got)) __builtin_trap();
    MireFree(got);
    return 0;
}
