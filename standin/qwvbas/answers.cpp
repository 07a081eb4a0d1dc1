// Where the stand-in's answers come from: a profile, the machine's structure table, or the
// built-in default identity.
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
    if (text.empty())
        return false;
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
        if (v > max)
            return false;
    }
    *value = v;
    return true;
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
    if (!ParseNumber(value, static_cast<T>(~T{0}), &v))
        return false;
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
    if (key == "system_id")
        return Assign(value, &a->systemId);
    if (key == "system_id_ext")
        return Assign(value, &a->systemIdExt);
    if (key == "host_value3")
        return Assign(value, &a->hostValue3);
    if (key == "hostinfo_result")
        return Assign(value, &a->hostInfoResult);
    if (key == "probe_result")
        return Assign(value, &a->probeResult);
    if (key == "probe_status")
        return Assign(value, &a->probeStatus);
    if (key == "table_result")
        return Assign(value, &a->tableResult);
    if (key == "table_status")
        return Assign(value, &a->tableStatus);
    if (key == "table_version")
        return Assign(value, &a->tableVersion);
    if (key == "table_length")
        return Assign(value, &a->tableLength);
    if (key == "structure_result")
        return Assign(value, &a->structureResult);
    if (key == "structure_found")
        return AssignFlag(value, &a->structureFound);
    return false;
}

// A small type-38 structure: header, interface type, revision, slave address, NV storage,
// base address; no strings.
void SyntheticStructure(Answers* a) {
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
    a->structure.assign(kBytes, kBytes + sizeof kBytes);
}

// A built-in table for machines whose own table cannot be read: one system structure and
// the end of the table.
constexpr uint8_t kDefaultTable[] = {
    1,   8, 0x01, 0x00, 1,   2,   0, 0, 'S',         't', 'a',  'n',  'd', '-', 'i',
    'n', 0, 'N',  'o',  'n', 'e', 0, 0, kEndOfTable, 4,   0x02, 0x00, 0,   0,
};

}  // namespace

bool ParseProfile(const char* text, size_t length, Answers* answers) {
    std::string_view rest(text, length);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == '#')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return false;
        std::string_view key = Trim(line.substr(0, eq));
        if (!SetField(key, Trim(line.substr(eq + 1)), answers))
            return false;
    }
    if (answers->structureFound)
        SyntheticStructure(answers);
    return true;
}

void AnswersFromTable(const uint8_t* table, size_t length, Answers* answers) {
    answers->tableLength = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
    answers->structureFound = false;
    size_t at = 0;
    while (at + 4 <= length) {
        uint8_t type = table[at];
        uint8_t formatted = table[at + 1];
        if (formatted < 4 || at + formatted > length)
            break;
        // The strings follow the formatted area and end with two zero bytes.
        size_t next = at + formatted;
        while (next + 1 < length && (table[next] != 0 || table[next + 1] != 0))
            ++next;
        next += 2;
        if (type == kIpmiDeviceType) {
            answers->structureFound = true;
            answers->structure.assign(table + at, table + (next < length ? next : length));
            return;
        }
        if (type == kEndOfTable)
            return;
        at = next;
    }
}

bool LoadAnswers(Answers* answers) {
    *answers = Answers();
    std::vector<char> path;
    if (ProfilePath(&path)) {
        std::vector<char> text;
        if (!ReadWholeFile(path.data(), &text) || text.size() > kMaxProfile)
            return false;
        if (memchr(text.data(), 0, text.size()) != nullptr)
            return false;
        return ParseProfile(text.data(), text.size(), answers);
    }
    std::vector<uint8_t> table;
    if (ReadFirmwareTable(&table) && !table.empty()) {
        AnswersFromTable(table.data(), table.size(), answers);
    } else {
        AnswersFromTable(kDefaultTable, sizeof kDefaultTable, answers);
    }
    return true;
}

}  // namespace standin
