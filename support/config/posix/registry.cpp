// The registry of the install paths, read from a registry-export text file.
//
// The file is "/etc/mire/registry.reg", or the one the variable MIRE_REGISTRY_FILE names when
// it is set and not empty. It is read afresh whenever a key is opened, as the registry is
// asked afresh, and decoded into UTF-16: UTF-16LE after a byte-order mark FF FE (as the
// registry editor writes its exports), else UTF-8 with or without its byte-order mark. The
// accepted form (docs/config.md has an example):
//   - the first line that is not blank is "Windows Registry Editor Version 5.00";
//   - blank lines and lines starting with ";" are ignored, leading blanks too;
//   - "[HKEY_LOCAL_MACHINE\path]" starts a key; keys of other roots and "[-...]" deletions
//     start a section whose values are ignored;
//   - "name"=value or @=value sets a value, where value is "text" (REG_SZ; \\ and \" are
//     the only escapes), dword:8 hex digits, hex:bytes (REG_BINARY), hex(t):bytes (type t
//     in hex, e.g. hex(2): for REG_EXPAND_SZ), or - (the value is removed); bytes are two hex
//     digits each, separated by commas, and a line ending in "\" after a comma continues on
//     the next line;
//   - key paths and value names compare without regard to ASCII case; a later setting of a
//     value wins.
// A file that is missing, unreadable, larger than 16 MiB or not in this form holds no keys.
//
// %NAME% references are expanded from the process environment, names compared without regard
// to ASCII case (names with other characters never match); a reference to a variable that is
// not set stays as written, closing "%" included, and the scan goes on after it, as on
// Windows; a "%" without a closing one is copied.
#include <stdlib.h>
#include <string.h>

#include <bit>

#include "config_platform.h"
#include "mire_text.h"

extern char** environ;

namespace mire::platform {

namespace {

static_assert(std::endian::native == std::endian::little,
              "registry data is little-endian, as the registry stores it");

constexpr char kDefaultRegistryFile[] = "/etc/mire/registry.reg";
constexpr char kRegistryFileVariable[] = "MIRE_REGISTRY_FILE";
constexpr uint32_t kMaxFileBytes = 16u << 20;
constexpr uint32_t kRegistryDword = 4;
constexpr uint32_t kRegistryBinary = 3;

constexpr MireWChar kHeader[] = u"Windows Registry Editor Version 5.00";
constexpr MireWChar kRoot[] = u"HKEY_LOCAL_MACHINE\\";

MireWChar Fold(MireWChar unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<MireWChar>(unit - u'A' + u'a') : unit;
}

int HexDigit(MireWChar unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

// Receives the bytes of a value's data: stores what fits and counts all.
struct ByteSink {
    uint8_t* out = nullptr;
    uint32_t capacity = 0;
    uint64_t count = 0;

    void Put(uint8_t byte) {
        if (out != nullptr && count < capacity) out[count] = byte;
        ++count;
    }
    void PutUnit(MireWChar unit) {
        Put(static_cast<uint8_t>(unit & 0xFF));
        Put(static_cast<uint8_t>(unit >> 8));
    }
};

// Compares the units of a value name with a wanted one without regard to ASCII case.
struct NameMatcher {
    const MireWChar* wanted;
    uint32_t at = 0;
    bool equal = true;

    void Put(MireWChar unit) {
        if (!equal) return;
        if (wanted == nullptr || wanted[at] == 0 || Fold(wanted[at]) != Fold(unit)) {
            equal = false;
            return;
        }
        ++at;
    }
    bool Matched() const { return equal && wanted != nullptr && wanted[at] == 0; }
};

// What one scan of the file looks for and finds.
struct Search {
    const MireWChar* key;    // below HKEY_LOCAL_MACHINE
    const MireWChar* value;  // null: only whether the key exists
    ByteSink data;
    bool keyFound = false;
    bool valueFound = false;
    uint32_t type = 0;
    uint64_t size = 0;
};

class Parser {
  public:
    Parser(const MireWChar* text, uint32_t length) : p_(text), end_(text + length) {}

    // Walks the whole file; false when it is not in the accepted form.
    bool Scan(Search* search) {
        bool header = false;
        while (p_ < end_) {
            SkipBlanks();
            if (AtLineEnd()) {
                NextLine();
                continue;
            }
            bool ok = false;
            if (!header) {
                ok = header = Header();
            } else if (*p_ == u';') {
                while (!AtLineEnd())
                    ++p_;
                ok = true;
            } else if (*p_ == u'[') {
                ok = Section(search);
            } else if (*p_ == u'"' || *p_ == u'@') {
                ok = Value(search);
            }
            if (!ok) return false;
            NextLine();
        }
        return header;
    }

  private:
    bool AtLineEnd() const {
        return p_ == end_ || *p_ == u'\n' || (*p_ == u'\r' && (p_ + 1 == end_ || p_[1] == u'\n'));
    }
    void NextLine() {
        while (p_ < end_ && *p_ != u'\n')
            ++p_;
        if (p_ < end_) ++p_;
    }
    void SkipBlanks() {
        while (p_ < end_ && (*p_ == u' ' || *p_ == u'\t'))
            ++p_;
    }
    bool Literal(const MireWChar* text) {
        const uint32_t length = MireWideLength(text);
        if (static_cast<uint32_t>(end_ - p_) < length) return false;
        for (uint32_t i = 0; i < length; ++i)
            if (Fold(p_[i]) != Fold(text[i])) return false;
        p_ += length;
        return true;
    }
    bool RestIsBlank() {
        SkipBlanks();
        return AtLineEnd();
    }

    bool Header() { return Literal(kHeader) && RestIsBlank(); }

    // "[path]": the line's last "]" closes it.
    bool Section(Search* search) {
        const MireWChar* open = ++p_;
        const MireWChar* close = nullptr;
        while (!AtLineEnd()) {
            if (*p_ == u']') close = p_;
            ++p_;
        }
        if (close == nullptr) return false;
        for (const MireWChar* after = close + 1; after < p_; ++after)
            if (*after != u' ' && *after != u'\t' && *after != u'\r') return false;
        inKey_ = false;
        p_ = open;
        if (*p_ == u'-' || !Literal(kRoot)) {
            p_ = close + 1;
            return true;
        }
        inKey_ = true;
        // The key exists when a section names it or a key below it.
        uint32_t at = 0;
        const MireWChar* name = p_;
        while (name < close && search->key[at] != 0 && Fold(*name) == Fold(search->key[at])) {
            ++name;
            ++at;
        }
        matchesKey_ = search->key[at] == 0 && name == close;
        if (search->key[at] == 0 && (name == close || *name == u'\\')) search->keyFound = true;
        p_ = close + 1;
        return true;
    }

    // A quoted text after its opening quote, up to and including the closing one.
    template <typename Sink>
    bool Quoted(Sink* sink) {
        while (!AtLineEnd()) {
            MireWChar unit = *p_++;
            if (unit == u'"') return true;
            if (unit == u'\\') {
                if (AtLineEnd() || (*p_ != u'\\' && *p_ != u'"')) return false;
                unit = *p_++;
            }
            sink->Put(unit);
        }
        return false;
    }

    // Two hex digits per byte, comma-separated; "\" at the end of a line continues the list.
    bool HexList(ByteSink* sink) {
        bool byteDue = false;
        for (;;) {
            SkipBlanks();
            if (p_ < end_ && *p_ == u'\\') {
                ++p_;
                if (!RestIsBlank()) return false;
                NextLine();
                continue;
            }
            if (AtLineEnd()) return !byteDue;
            if (end_ - p_ < 2 || HexDigit(p_[0]) < 0 || HexDigit(p_[1]) < 0) return false;
            sink->Put(static_cast<uint8_t>(HexDigit(p_[0]) * 16 + HexDigit(p_[1])));
            p_ += 2;
            SkipBlanks();
            if (p_ < end_ && *p_ == u',') {
                ++p_;
                byteDue = true;
            } else {
                return RestIsBlank();
            }
        }
    }

    bool Value(Search* search) {
        NameMatcher name{search->value};
        if (*p_ == u'@') {
            ++p_;
            name.equal = false;
        } else {
            ++p_;
            if (!Quoted(&name)) return false;
        }
        SkipBlanks();
        if (p_ == end_ || *p_ != u'=') return false;
        ++p_;
        SkipBlanks();
        const bool wanted = inKey_ && matchesKey_ && name.Matched();
        ByteSink ignored;
        ByteSink* sink = &ignored;
        if (wanted) {
            search->data.count = 0;
            sink = &search->data;
        }
        uint32_t type = 0;
        bool removed = false;
        bool ok = false;
        if (p_ < end_ && *p_ == u'"') {
            ++p_;
            type = kRegistryString;
            struct UnitSink {
                ByteSink* bytes;
                void Put(MireWChar unit) { bytes->PutUnit(unit); }
            } units{sink};
            ok = Quoted(&units) && RestIsBlank();
            sink->PutUnit(0);
        } else if (p_ < end_ && *p_ == u'-') {
            ++p_;
            removed = true;
            ok = RestIsBlank();
        } else if (Literal(u"dword:")) {
            type = kRegistryDword;
            uint32_t number = 0;
            ok = end_ - p_ >= 8;
            for (int i = 0; ok && i < 8; ++i) {
                const int digit = HexDigit(*p_++);
                ok = digit >= 0;
                number = number * 16 + static_cast<uint32_t>(digit);
            }
            for (int i = 0; i < 4; ++i)
                sink->Put(static_cast<uint8_t>(number >> (8 * i)));
            ok = ok && RestIsBlank();
        } else if (Literal(u"hex:")) {
            type = kRegistryBinary;
            ok = HexList(sink);
        } else if (Literal(u"hex(")) {
            int digits = 0;
            while (p_ < end_ && HexDigit(*p_) >= 0 && digits < 8) {
                type = type * 16 + static_cast<uint32_t>(HexDigit(*p_++));
                ++digits;
            }
            ok = digits != 0 && Literal(u"):") && HexList(sink);
        }
        if (ok && wanted) {
            search->valueFound = !removed;
            search->type = type;
            search->size = search->data.count;
        }
        return ok;
    }

    const MireWChar* p_;
    const MireWChar* end_;
    bool inKey_ = false;
    bool matchesKey_ = false;
};

// An open key: the decoded file and the key's path, in one heap block.
struct KeyRecord {
    MireWChar* text;
    uint32_t length;
    MireWChar* key;
};

const char* RegistryFileName() {
    const char* name = getenv(kRegistryFileVariable);
    return name != nullptr && name[0] != '\0' ? name : kDefaultRegistryFile;
}

// Reads the whole file into a new block; null when it cannot be read, is no regular file or
// is too large. It is opened as every file read for a caller is (OpenTextFile): without
// waiting on a FIFO or device, and read no further than its size at the open.
uint8_t* ReadFile(uint32_t* size) {
    uint64_t length = 0;
    void* file = OpenTextFile(RegistryFileName(), &length);
    if (file == nullptr) return nullptr;
    uint8_t* bytes = nullptr;
    if (length <= kMaxFileBytes) {
        bytes = static_cast<uint8_t*>(MireAlloc(static_cast<uint32_t>(length) + 1));
        uint32_t done = 0;
        while (bytes != nullptr && done < length) {
            const int32_t got = ReadTextFile(file, reinterpret_cast<char*>(bytes) + done,
                                             static_cast<uint32_t>(length) - done);
            if (got <= 0) break;
            done += static_cast<uint32_t>(got);
        }
        *size = done;
    }
    CloseTextFile(file);
    return bytes;
}

// Strict UTF-8 to UTF-16: over-long forms, surrogates, values above U+10FFFF and zero bytes
// make the file malformed. `out` has room for `length` units.
bool DecodeUtf8(const uint8_t* in, uint32_t length, MireWChar* out, uint32_t* units) {
    uint32_t at = 0;
    uint32_t written = 0;
    while (at < length) {
        const uint8_t lead = in[at];
        uint32_t code = 0;
        uint32_t extra = 0;
        if (lead == 0) return false;
        if (lead < 0x80) {
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (length - at <= extra) return false;
        for (uint32_t i = 1; i <= extra; ++i) {
            if ((in[at + i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (in[at + i] & 0x3F);
        }
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += extra + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            out[written++] = static_cast<MireWChar>(0xD800 + (code >> 10));
            out[written++] = static_cast<MireWChar>(0xDC00 + (code & 0x3FF));
        } else {
            out[written++] = static_cast<MireWChar>(code);
        }
    }
    *units = written;
    return true;
}

// Decodes the file into the record's text; false when it is not valid text.
bool Decode(const uint8_t* bytes, uint32_t size, KeyRecord* record) {
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        if (size % 2 != 0) return false;
        record->length = (size - 2) / 2;
        for (uint32_t i = 0; i < record->length; ++i)
            record->text[i] = static_cast<MireWChar>(bytes[2 + 2 * i] | bytes[3 + 2 * i] << 8);
        return true;
    }
    uint32_t skip = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    return DecodeUtf8(bytes + skip, size - skip, record->text, &record->length);
}

// Finds a variable by name without regard to ASCII case; null when none is set.
const char* FindVariable(const MireWChar* name, uint32_t length) {
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const char* text = *entry;
        uint32_t i = 0;
        while (i < length && text[i] != '\0' && text[i] != '=' &&
               Fold(static_cast<MireWChar>(static_cast<unsigned char>(text[i]))) == Fold(name[i]))
            ++i;
        if (i == length && text[i] == '=') return text + i + 1;
    }
    return nullptr;
}

// Collects expanded units: stores what fits and counts all.
struct WideSink {
    MireWChar* out;
    uint32_t room;
    uint64_t count = 0;
    void Put(MireWChar unit) {
        if (count < room) out[count] = unit;
        ++count;
    }
};

// Appends a variable's value, converted from the locale's character set; false when it does
// not convert.
bool PutValue(WideSink* sink, const char* value) {
    uint32_t bytes = 0;
    if (MireAnsiToWide(nullptr, &bytes, value) != MIRE_OK || bytes < 2) return false;
    const uint32_t units = bytes / 2 - 1;
    if (sink->count + units > sink->room) {
        sink->count += units;
        return true;
    }
    MireWChar converted[257];
    if (bytes > sizeof converted) {
        sink->count += units;
        return true;
    }
    if (MireAnsiToWide(converted, &bytes, value) != MIRE_OK) return false;
    for (uint32_t i = 0; i < units; ++i)
        sink->Put(converted[i]);
    return true;
}

}  // namespace

void* OpenInstallKey(const MireWChar* keyPath) {
    uint32_t size = 0;
    uint8_t* bytes = ReadFile(&size);
    if (bytes == nullptr) return nullptr;
    const uint32_t keyUnits = MireWideLength(keyPath) + 1;
    // A byte of UTF-8 or two of UTF-16 give at most one unit.
    const uint64_t blockSize = sizeof(KeyRecord) + uint64_t{keyUnits} * 2 + uint64_t{size} * 2;
    auto* record = static_cast<KeyRecord*>(
        blockSize <= UINT32_MAX ? MireAlloc(static_cast<uint32_t>(blockSize)) : nullptr);
    bool open = false;
    if (record != nullptr) {
        record->key = reinterpret_cast<MireWChar*>(record + 1);
        memcpy(record->key, keyPath, keyUnits * 2);
        record->text = record->key + keyUnits;
        if (Decode(bytes, size, record)) {
            Search search{keyPath, nullptr, {}};
            open = Parser(record->text, record->length).Scan(&search) && search.keyFound;
        }
    }
    MireFree(bytes);
    if (!open) {
        MireFree(record);
        return nullptr;
    }
    return record;
}

bool QueryInstallValue(void* key, const MireWChar* name, uint32_t* type, void* data,
                       uint32_t* bytes) {
    auto* record = static_cast<KeyRecord*>(key);
    Search search{record->key, name, {static_cast<uint8_t*>(data), *bytes, 0}};
    const bool parsed = Parser(record->text, record->length).Scan(&search);
    if (!parsed || !search.valueFound) {
        *bytes = 0;
        return false;
    }
    const uint32_t capacity = *bytes;
    *bytes = search.size <= UINT32_MAX ? static_cast<uint32_t>(search.size) : UINT32_MAX;
    if (search.size > capacity) return false;
    *type = search.type;
    return true;
}

void CloseInstallKey(void* key) {
    MireFree(key);
}

uint32_t ExpandEnvironmentText(const MireWChar* text, MireWChar* out, uint32_t room) {
    WideSink sink{out, room};
    for (uint32_t at = 0; text[at] != 0;) {
        if (text[at] == u'%') {
            uint32_t close = at + 1;
            while (text[close] != 0 && text[close] != u'%')
                ++close;
            if (text[close] == u'%') {
                const char* value = FindVariable(text + at + 1, close - at - 1);
                if (value != nullptr) {
                    if (!PutValue(&sink, value)) return 0;
                } else {
                    while (at <= close)
                        sink.Put(text[at++]);
                }
                at = close + 1;
                continue;
            }
        }
        sink.Put(text[at++]);
    }
    sink.Put(0);
    if (sink.count > room && room != 0) out[0] = 0;
    return sink.count <= UINT32_MAX ? static_cast<uint32_t>(sink.count) : 0;
}

// The layer's conversion puts "?" for every character the character set lacks (and for lone
// surrogates) and never produces that byte otherwise in the locales' character sets, so a
// result with more "?" than the input has been substituted.
uint32_t WideToAnsiExact(const MireWChar* text, char* out, uint32_t room) {
    uint32_t size = room;
    if (room == 0 || MireWideToAnsi(out, &size, text) != MIRE_OK) return 0;
    uint32_t questionsIn = 0;
    for (const MireWChar* unit = text; *unit != 0; ++unit)
        if (*unit == u'?') ++questionsIn;
    uint32_t questionsOut = 0;
    for (uint32_t i = 0; i < size; ++i)
        if (out[i] == '?') ++questionsOut;
    return questionsOut == questionsIn ? size : 0;
}

}  // namespace mire::platform
