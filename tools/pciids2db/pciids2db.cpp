#include "pciids2db.h"

#include <stdio.h>

namespace pciids {

namespace {

bool ReadHex(const std::string& line, size_t at, size_t digits, uint16_t* value) {
    if (line.size() < at + digits) return false;
    uint32_t v = 0;
    for (size_t i = at; i < at + digits; ++i) {
        const char c = line[i];
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            return false;
        }
        v = v * 16 + d;
    }
    *value = static_cast<uint16_t>(v);
    return true;
}

// The name after an identifier that ends at `at`: blanks separate it from the identifier.
bool ReadName(const std::string& line, size_t at, std::string* name) {
    if (at >= line.size() || (line[at] != ' ' && line[at] != '\t')) return false;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    *name = line.substr(at);
    return !name->empty();
}

}  // namespace

bool Parse(const std::string& text, List* list, std::string* error) {
    list->clear();
    size_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.pop_back();
        const size_t first = line.find_first_not_of('\t');
        if (first == std::string::npos || line[first] == '#') continue;
        // The class section ("C xx  name" and its indented lines) follows the vendors.
        if (line.compare(0, 2, "C ") == 0) break;

        size_t tabs = 0;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        bool ok = false;
        if (tabs == 0) {
            Vendor vendor;
            ok = ReadHex(line, 0, 4, &vendor.id) && ReadName(line, 4, &vendor.name);
            if (ok) list->push_back(std::move(vendor));
        } else if (tabs == 1 && !list->empty()) {
            Device device;
            ok = ReadHex(line, 1, 4, &device.id) && ReadName(line, 5, &device.name);
            if (ok) list->back().devices.push_back(std::move(device));
        } else if (tabs == 2 && !list->empty() && !list->back().devices.empty()) {
            Subsystem sub;
            ok = ReadHex(line, 2, 4, &sub.subVendor) && line.size() > 6 && line[6] == ' ' &&
                 ReadHex(line, 7, 4, &sub.subDevice) && ReadName(line, 11, &sub.name);
            if (ok) list->back().devices.back().subsystems.push_back(std::move(sub));
        }
        if (!ok) {
            *error = "line " + std::to_string(number) + ": not a vendor, device or subsystem";
            return false;
        }
    }
    return true;
}

std::string DatabaseName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == ';')
            c = ',';
        else if (c == '\t')
            c = ' ';
    }
    return out;
}

std::string ToDatabase(const List& list) {
    std::string out = "; Device identifier database converted from pci.ids\n";
    char id[8];
    auto record = [&](char letter, uint16_t value, const std::string& name) {
        snprintf(id, sizeof id, "%04x", value);
        out += letter;
        out += '\t';
        out += id;
        out += '\t';
        out += DatabaseName(name);
        out += '\n';
    };
    for (const Vendor& vendor : list) {
        record('V', vendor.id, vendor.name);
        for (const Device& device : vendor.devices) {
            record('D', device.id, device.name);
            for (const Subsystem& sub : device.subsystems) {
                record('O', sub.subVendor, device.name);
                record('S', sub.subDevice, sub.name);
            }
        }
    }
    return out;
}

bool ReadWholeFile(const std::string& path, std::string* contents) {
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    contents->clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, f)) > 0)
        contents->append(chunk, got);
    const bool ok = ferror(f) == 0;
    fclose(f);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = fwrite(contents.data(), 1, contents.size(), f) == contents.size();
    return fclose(f) == 0 && written;
}

}  // namespace pciids
