// Registry values in a registry-export file of the test's own, written as the registry
// editor writes them (UTF-16LE with a byte-order mark, long hex lists continued over lines),
// environment variables through setenv, and file times through utimensat.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "install_fixture.h"
#include "test_support.h"

namespace installtest {

namespace {

// The form of a value: a quoted text for a plain terminated string, a hex list otherwise.
std::u16string Data(const RegistryValue& value) {
    const std::string& bytes = value.data;
    // A quoted string needs whole UTF-16 units and a zero unit at the end, so the bytes 61 00 00
    // 00 can become "a". Empty data, an odd length or a missing terminator goes to the hex list,
    // which keeps the bytes exactly.
    bool quoted = value.type == kString && bytes.size() >= 2 && bytes.size() % 2 == 0 &&
                  bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0;
    std::u16string text;
    // The bound leaves out the terminator: of six bytes, units are read at 0 and 2, and the one at
    // 4 is dropped.
    for (size_t i = 0; quoted && i + 2 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                    static_cast<unsigned char>(bytes[i + 1]) << 8);
        // These units cannot stand inside a one-line quoted string. Clearing the flag ends the
        // loop, and the text gathered so far is dropped for the hex list.
        if (unit == 0 || unit == u'\r' || unit == u'\n') quoted = false;
        if (unit == u'\\' || unit == u'"') text += u'\\';
        text += unit;
    }
    if (quoted) return u"\"" + text + u"\"";
    static const char16_t* digits = u"0123456789abcdef";
    std::u16string list = value.type == kBinary ? u"hex:" : u"hex(";
    // Type 2 gives "hex(2):". One hex digit is written, so the type has to lie between 0 and 15.
    if (value.type != kBinary) {
        list += digits[value.type & 0xF];
        list += u"):";
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        list += digits[byte >> 4];
        list += digits[byte & 0xF];
        // After every twentieth byte the line ends in a backslash and the list goes on, indented.
        // The last byte gets no comma, since a list ending in one counts as malformed.
        if (i + 1 < bytes.size()) list += (i % 20 == 19) ? u",\\\r\n  " : u",";
    }
    return list;
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

void WriteFile(const std::u16string& text) {
    // The initializer runs once, on the first write in the process. Later writes do not set the
    // variable again, so a test that changes it must put it back.
    static const std::string path = [] {
        std::string name = testsupport::TempDirectory() + "registry.reg";
        setenv("MIRE_REGISTRY_FILE", name.c_str(), 1);
        return name;
    }();
    std::string bytes = "\xFF\xFE";
    bytes += Utf16(text, false);
    testsupport::WriteTempFile("registry.reg", bytes);
}

}  // namespace

void StoreRegistry(const std::vector<RegistryValue>& values) {
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n";
    // Each value gets its own section line, even when the key repeats. An empty list leaves the
    // header alone, as ClearRegistry does.
    for (const auto& value : values) {
        text += u"\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane Computer Corporation\\" +
                Widen(value.key) + u"]\r\n";
        text += u"\"" + Widen(value.name) + u"\"=" + Data(value) + u"\r\n";
    }
    WriteFile(text);
}

void ClearRegistry() {
    WriteFile(u"Windows Registry Editor Version 5.00\r\n");
}

void SetVariable(const char* name, const char* value) {
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0700) == 0;
}

bool RemoveEmptyDirectory(const std::string& path) {
    return rmdir(path.c_str()) == 0;
}

bool SetModifiedTime(const std::string& path, int64_t seconds) {
    // The first entry is the access time and the second the modification time; both get the same
    // whole second.
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(seconds);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace installtest
