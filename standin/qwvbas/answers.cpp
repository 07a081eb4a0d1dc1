// Where the stand-in's answers come from: a profile, the machine's structure table, or the
// built-in default identity.
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "standin.h"

namespace standin {
namespace {

constexpr size_t kMaxProfile = 64 * 1024;
constexpr uint8_t kIpmiDeviceType = 38;
constexpr uint8_t kEndOfTable = 127;

// A decimal or 0x-prefixed hexadecimal number no larger than `max`.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t* value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        v = v * base + digit;
        if (v > max) return false;
    }
    *value = v;
    return true;
}

// The part of `s` before `at` and the part after it (nothing when `at` is past the end).
std::string_view Before(std::string_view s, size_t at) {
    return std::string_view(s.data(), at < s.size() ? at : s.size());
}
std::string_view After(std::string_view s, size_t at) {
    return at < s.size() ? std::string_view(s.data() + at + 1, s.size() - at - 1)
                         : std::string_view();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

template <typename T>
bool Assign(std::string_view value, T* field) {
    uint64_t v;
    if (!ParseNumber(value, static_cast<T>(~T{0}), &v)) return false;
    *field = static_cast<T>(v);
    return true;
}

bool AssignFlag(std::string_view value, bool* field) {
    if (value == "yes" || value == "1") {
        *field = true;
    } else if (value == "no" || value == "0") {
        *field = false;
    } else {
        return false;
    }
    return true;
}

bool SetField(std::string_view key, std::string_view value, Answers* a) {
    if (key == "system_id") return Assign(value, &a->systemId);
    if (key == "system_id_ext") return Assign(value, &a->systemIdExt);
    if (key == "host_value3") return Assign(value, &a->hostValue3);
    if (key == "hostinfo_result") return Assign(value, &a->hostInfoResult);
    if (key == "probe_result") return Assign(value, &a->probeResult);
    if (key == "probe_status") return Assign(value, &a->probeStatus);
    if (key == "table_result") return Assign(value, &a->tableResult);
    if (key == "table_status") return Assign(value, &a->tableStatus);
    if (key == "table_version") return Assign(value, &a->tableVersion);
    if (key == "table_length") return Assign(value, &a->tableLength);
    if (key == "structure_result") return Assign(value, &a->structureResult);
    if (key == "structure_found") return AssignFlag(value, &a->structureFound);
    return false;
}

// A small type-38 structure: header, interface type, revision, slave address, NV storage,
// base address; no strings.
bool SyntheticStructure(Answers* a) {
    static constexpr uint8_t kBytes[] = {kIpmiDeviceType,
                                         16,
                                         0x26,
                                         0x00,
                                         0x01,
                                         0x20,
                                         0x20,
                                         0xFF,
                                         0xA3,
                                         0x0C,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0,
                                         0};
    return a->structure.Assign(kBytes, sizeof kBytes);
}

// A built-in table for machines whose own table cannot be read: one system structure and
// the end of the table.
constexpr uint8_t kDefaultTable[] = {
    1,   8, 0x01, 0x00, 1,   2,   0, 0, 'S',         't', 'a',  'n',  'd', '-', 'i',
    'n', 0, 'N',  'o',  'n', 'e', 0, 0, kEndOfTable, 4,   0x02, 0x00, 0,   0,
};

}  // namespace

Bytes::~Bytes() {
    free(data_);
}

bool Bytes::Resize(size_t count) {
    if (count <= size_) {
        size_ = count;
        return true;
    }
    const size_t old = size_;
    if (!Append(nullptr, count - old)) return false;
    memset(data_ + old, 0, count - old);
    return true;
}

bool Bytes::Append(const void* bytes, size_t count) {
    if (count > capacity_ - size_) {
        size_t capacity = capacity_ < 64 ? 64 : capacity_;
        while (capacity - size_ < count)
            capacity *= 2;
        void* grown = realloc(data_, capacity);
        if (grown == nullptr) return false;
        data_ = static_cast<uint8_t*>(grown);
        capacity_ = capacity;
    }
    if (bytes != nullptr && count > 0) memcpy(data_ + size_, bytes, count);
    size_ += count;
    return true;
}

bool ParseProfile(const char* text, size_t length, Answers* answers) {
    std::string_view rest(text, length);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = Trim(Before(rest, end));
        rest = After(rest, end);
        if (line.empty() || line.front() == '#') continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) return false;
        std::string_view key = Trim(Before(line, eq));
        if (!SetField(key, Trim(After(line, eq)), answers)) return false;
    }
    return !answers->structureFound || SyntheticStructure(answers);
}

void AnswersFromTable(const uint8_t* table, size_t length, Answers* answers) {
    answers->tableLength = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    answers->structureFound = false;
    size_t at = 0;
    while (at + 4 <= length) {
        uint8_t type = table[at];
        uint8_t formatted = table[at + 1];
        if (formatted < 4 || at + formatted > length) break;
        // The strings follow the formatted area and end with two zero bytes.
        size_t next = at + formatted;
        while (next + 1 < length && (table[next] != 0 || table[next + 1] != 0))
            ++next;
        next += 2;
        if (type == kIpmiDeviceType) {
            answers->structureFound = true;
            if (!answers->structure.Assign(table + at, (next < length ? next : length) - at))
                answers->structureFound = false;
            return;
        }
        if (type == kEndOfTable) return;
        at = next;
    }
}

bool LoadAnswers(Answers* answers) {
    Bytes path;
    if (ProfilePath(&path)) {
        Bytes text;
        if (!ReadWholeFile(reinterpret_cast<const char*>(path.data()), &text) ||
            text.size() > kMaxProfile)
            return false;
        if (!text.empty() && memchr(text.data(), 0, text.size()) != nullptr) return false;
        return ParseProfile(reinterpret_cast<const char*>(text.data()), text.size(), answers);
    }
    Bytes table;
    if (ReadFirmwareTable(&table) && !table.empty()) {
        AnswersFromTable(table.data(), table.size(), answers);
    } else {
        AnswersFromTable(kDefaultTable, sizeof kDefaultTable, answers);
    }
    return true;
}

}  // namespace standin
