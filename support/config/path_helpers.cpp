// Path composition and file helpers: localised files, install file paths, string lists,
// file watches, elapsed times and the printed local time.
#include <stdint.h>
#include <string.h>

#include "config_platform.h"
#include "mire_config.h"
#include "mire_text.h"

namespace mire::config {

namespace {

using platform::kPathSeparator;

// Counts the terminator, so the longest path that can be tried has 255 characters.
constexpr uint32_t kCandidateBytes = 256;
constexpr size_t kMaxTagLength = 8;

// Composes the parts joined by separators into the 256-byte candidate and tells whether the
// path exists; a path that does not fit is not a candidate.
bool TryCandidate(char* candidate, const char* const* parts, uint32_t count) {
    size_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t length = strlen(parts[i]);
        // The separator and the terminator are allowed for before anything is written. With `used`
        // at 250, a further part of five characters gives 256 and is refused, while one of four
        // gives 255 and fits.
        if (used + length + (i != 0 ? 1 : 0) >= kCandidateBytes) return false;
        if (i != 0) candidate[used++] = kPathSeparator;
        memcpy(candidate + used, parts[i], length);
        used += length;
    }
    candidate[used] = '\0';
    return platform::PathExists(candidate);
}

// Goes from the most specific place to the least. For the tag en_US it tries the directory en with
// US below it, then en alone, then the product directory without a language. The tag is edited in
// place, so it must be writable. The caller owns the returned block; null means that nothing was
// found or that memory ran out.
char* FindCandidate(const char* base, const char* productDir, char* tag, const char* subDir,
                    const char* fileName) {
    auto* candidate = static_cast<char*>(MireAlloc(kCandidateBytes));
    if (candidate == nullptr) return nullptr;
    char* underscore = strchr(tag, '_');
    if (underscore != nullptr) *underscore = kPathSeparator;
    // The array holds pointers, so cutting `tag` at the underscore below changes the second
    // attempt without rebuilding the array.
    const char* nested[] = {base, productDir, tag, subDir, fileName};
    if (TryCandidate(candidate, nested, 5)) return candidate;
    if (underscore != nullptr) {
        *underscore = '\0';
        if (TryCandidate(candidate, nested, 5)) return candidate;
    }
    const char* plain[] = {base, productDir, subDir, fileName};
    if (TryCandidate(candidate, plain, 4)) return candidate;
    MireFree(candidate);
    return nullptr;
}

bool IsItemSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Either pointer may be null when the caller does not want that number.
void StoreCounts(uint32_t* count, uint32_t countValue, uint32_t* length, uint32_t lengthValue) {
    if (count != nullptr) *count = countValue;
    if (length != nullptr) *length = lengthValue;
}

// 32535244800 is 3001-01-01 00:00:00 UTC, the first time refused.
constexpr int64_t kFirstRefusedTime = 32535244800;
constexpr uint32_t kTimeTextBytes = 26;
constexpr int32_t kInvalidArgument = 22;
constexpr int32_t kOutOfRange = 34;

// Fills exactly `digits` places from the right, with leading zeros and no terminator: 7 in two
// digits becomes 07. The value must not be negative, and digits beyond the width are dropped.
void PutNumber(char* out, int32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// Every field fits its place in the text.
bool Plausible(const platform::LocalTimeParts& parts) {
    return parts.year >= 0 && parts.year <= 9999 && parts.month >= 0 && parts.month <= 11 &&
           parts.day >= 1 && parts.day <= 31 && parts.weekday >= 0 && parts.weekday <= 6 &&
           parts.hour >= 0 && parts.hour <= 23 && parts.minute >= 0 && parts.minute <= 59 &&
           parts.second >= 0 && parts.second <= 60;
}

}  // namespace

}  // namespace mire::config

extern "C" {

char* MireFindLocalizedFile(const char* baseDir, const char* productDir, const char* languageTag,
                            const char* subDir, const char* fileName) {
    using namespace mire::config;
    if (productDir == nullptr || fileName == nullptr || subDir == nullptr) return nullptr;
    char* tag = nullptr;
    if (languageTag != nullptr) {
        if (strlen(languageTag) > kMaxTagLength) return nullptr;
        // FindCandidate writes into the tag, so it gets a copy and the caller's text stays as it
        // was.
        tag = MireDuplicateText(languageTag);
    } else {
        tag = MireGetSystemLanguageTag();
    }
    if (tag == nullptr) return nullptr;
    char* found =
        FindCandidate(baseDir != nullptr ? baseDir : ".", productDir, tag, subDir, fileName);
    MireFree(tag);
    return found;
}

char* MireBuildInstallFilePath(MireProductId product, MirePathKind kind, const char* subDir,
                               const char* fileName) {
    if (fileName == nullptr) return nullptr;
    uint32_t size = 0;
    // Asking without a buffer has to end in this code, which leaves the needed size in `size`; on
    // any other result there is no directory to build on.
    if (MireGetInstallPath(product, kind, nullptr, &size) != MIRE_E_BUFFER_TOO_SMALL)
        return nullptr;
    const bool withSubDir = subDir != nullptr && subDir[0] != '\0';
    const size_t subLength = withSubDir ? strlen(subDir) : 0;
    const size_t fileLength = strlen(fileName);
    // `size` already counts the directory's terminator. For the directory /opt (size 5), bin and
    // a.txt this gives 5 + 4 + 5 + 2 = 16, and the finished text takes 15 of them.
    const size_t total = size + (withSubDir ? subLength + 1 : 0) + fileLength + 2;
    if (total > UINT32_MAX) return nullptr;
    auto* path = static_cast<char*>(MireAlloc(static_cast<uint32_t>(total)));
    if (path == nullptr) return nullptr;
    // The directory may have changed since the size was asked; its size is checked again.
    uint32_t pathSize = size;
    if (MireGetInstallPath(product, kind, path, &pathSize) != MIRE_OK) {
        MireFree(path);
        return nullptr;
    }
    // The position of the directory's terminator, which the next separator overwrites. It comes
    // from the second call because the directory may have become shorter.
    size_t used = pathSize - 1;
    if (withSubDir) {
        path[used++] = mire::platform::kPathSeparator;
        memcpy(path + used, subDir, subLength);
        used += subLength;
    }
    path[used++] = mire::platform::kPathSeparator;
    memcpy(path + used, fileName, fileLength + 1);
    return path;
}

// The list is a run of zero-terminated strings closed by an empty one. For a and bc with the
// separator ";" the scan gives a total of 5, the result is a;bc, `count` gets 1 and `length` gets
// 5, terminator included. A null or empty list gives null and zero counts.
char* MireJoinStringList(const char* list, char separator, uint32_t* count, uint32_t* length) {
    using namespace mire::config;
    StoreCounts(count, 0, length, 0);
    if (list == nullptr || list[0] == '\0') return nullptr;
    size_t total = 0;
    uint32_t strings = 0;
    while (list[total] != '\0') {
        total += strlen(list + total) + 1;
        ++strings;
    }
    if (total + 1 > UINT32_MAX) return nullptr;
    auto* joined = static_cast<char*>(MireAlloc(static_cast<uint32_t>(total + 1)));
    if (joined == nullptr) return nullptr;
    memcpy(joined, list, total + 1);
    for (size_t i = 0; i < total; ++i)
        if (joined[i] == '\0') joined[i] = separator;
    // The loop has also turned the last string's terminator into a separator; this makes it the
    // end of the text again.
    joined[total - 1] = '\0';
    StoreCounts(count, strings - 1, length, static_cast<uint32_t>(total));
    return joined;
}

// Blanks around an item are trimmed, blanks inside it stay, and empty items are dropped. Each kept
// item is followed by outSeparator, even the last: "a b, ,c" split at "," and written with ";"
// becomes "a b;c;", with a count of 2 and a length of 7.
char* MireConvertStringList(const char* text, char inSeparator, char outSeparator, uint32_t* count,
                            uint32_t* length) {
    using namespace mire::config;
    StoreCounts(count, 0, length, 0);
    if (text == nullptr) return nullptr;
    if (inSeparator == '\0') return MireJoinStringList(text, outSeparator, count, length);
    const size_t textLength = strlen(text);
    if (textLength + 2 > UINT32_MAX) return nullptr;
    // Two spare bytes are enough: only the last item can lack a separator in the input and so grow
    // by one, and the terminator takes the other.
    auto* result = static_cast<char*>(MireAlloc(static_cast<uint32_t>(textLength + 2)));
    if (result == nullptr) return nullptr;
    memset(result, 0, textLength + 2);
    size_t used = 0;
    uint32_t items = 0;
    const char* at = text;
    while (*at != '\0') {
        const char* end = strchr(at, inSeparator);
        if (end == nullptr) end = at + strlen(at);
        const char* first = at;
        const char* last = end;
        while (first < last && IsItemSpace(*first))
            ++first;
        while (last > first && IsItemSpace(last[-1]))
            --last;
        if (last > first) {
            memcpy(result + used, first, static_cast<size_t>(last - first));
            used += static_cast<size_t>(last - first);
            result[used++] = outSeparator;
            ++items;
        }
        // Steps over a separator but stays on the terminator, so the loop never reads beyond the
        // text.
        at = *end != '\0' ? end + 1 : end;
    }
    result[used++] = '\0';
    StoreCounts(count, items, length, static_cast<uint32_t>(used));
    return result;
}

MireFileWatch* MireWatchFile(const char* path) {
    if (path == nullptr) return nullptr;
    int64_t modified = 0;
    // Asked before anything is allocated, so a failure here has nothing to release.
    if (!mire::platform::FileModifiedTime(path, &modified)) return nullptr;
    auto* watch = static_cast<MireFileWatch*>(MireAlloc(sizeof(MireFileWatch)));
    if (watch == nullptr) return nullptr;
    watch->path = MireDuplicateText(path);
    if (watch->path == nullptr) {
        MireFree(watch);
        return nullptr;
    }
    watch->modified = modified;
    return watch;
}

MireBool16 MireFileChanged(MireFileWatch* watch) {
    if (watch == nullptr) return 0;
    int64_t modified = 0;
    // A file whose time cannot be read counts as unchanged and the stored time stays, so a later
    // call still compares with the last time seen.
    if (!mire::platform::FileModifiedTime(watch->path, &modified)) return 0;
    // Any difference counts, so a file replaced by an older one is reported too. Storing the new
    // time makes the next call start from it.
    if (modified == watch->modified) return 0;
    watch->modified = modified;
    return 1;
}

void MireUnwatchFile(MireFileWatch* watch) {
    if (watch == nullptr) return;
    MireFree(watch->path);
    MireFree(watch);
}

MireBool16 MireIsTimeSet(int64_t time) {
    return time == -1 ? 0 : 1;
}

int64_t MireElapsedTime(int64_t start, int64_t end) {
    if (end <= start) return 0;
    int64_t elapsed = 0;
    // With `end` above `start` the difference can only overflow upwards, as from INT64_MIN to 0,
    // so it is held at the largest value.
    if (__builtin_sub_overflow(end, start, &elapsed)) return INT64_MAX;
    return elapsed;
}

// From 100 to 160 the span is 60: a limit of 59 sets both flags, a limit of 60 sets neither. A
// limit of -1 means none, and then any span above zero is passed but not exceeded. If either time
// is -1 the outputs are left untouched.
MireBool16 MireCheckElapsed(int64_t start, int64_t end, int64_t limit, int64_t* elapsed,
                            MireBool16* passed, MireBool16* exceeded) {
    if (start == -1 || end == -1) return 0;
    const int64_t span = MireElapsedTime(start, end);
    MireBool16 isPassed = 0;
    MireBool16 isExceeded = 0;
    if (limit != -1) {
        isPassed = isExceeded = span > limit ? 1 : 0;
    } else {
        isPassed = span > 0 ? 1 : 0;
    }
    if (elapsed != nullptr) *elapsed = span;
    if (passed != nullptr) *passed = isPassed;
    if (exceeded != nullptr) *exceeded = isExceeded;
    return 1;
}

// Writes text such as "Sun Mar 05 07:08:09 2023" with a newline and a terminator, 26 bytes in all,
// and returns 0.
int32_t MireFormatLocalTime(const int64_t* time, char* buffer, uint32_t capacity) {
    using namespace mire::config;
    if (buffer == nullptr || capacity == 0) return kInvalidArgument;
    // Done ahead of the remaining checks, so their failures leave an empty text.
    buffer[0] = '\0';
    if (capacity < kTimeTextBytes) return kOutOfRange;
    if (time == nullptr || *time < 0 || *time >= kFirstRefusedTime) return kInvalidArgument;
    mire::platform::LocalTimeParts parts;
    // The range check keeps the offsets into the name tables and the digit counts below valid; it
    // runs only once `parts` has been filled.
    if (!mire::platform::LocalTime(*time, &parts) || !Plausible(parts)) return kInvalidArgument;
    static constexpr char kDays[] = "SunMonTueWedThuFriSat";
    static constexpr char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char* out = buffer;
    // Names are three letters each, so weekday 2 starts at offset 6, which is Tue.
    memcpy(out, kDays + parts.weekday * 3, 3);
    out[3] = ' ';
    memcpy(out + 4, kMonths + parts.month * 3, 3);
    out[7] = ' ';
    PutNumber(out + 8, parts.day, 2);
    out[10] = ' ';
    PutNumber(out + 11, parts.hour, 2);
    out[13] = ':';
    PutNumber(out + 14, parts.minute, 2);
    out[16] = ':';
    PutNumber(out + 17, parts.second, 2);
    out[19] = ' ';
    PutNumber(out + 20, parts.year, 4);
    out[24] = '\n';
    out[25] = '\0';
    return 0;
}

}  // extern "C"
