// The Windows address-text forms in portable code.
//
// Sections: numbers and dotted IPv4 text; IPv6 text with scope and brackets; writing text.
#include "address_grammar.h"

#include <string.h>

namespace {

// ---- Numbers and dotted IPv4 text ----

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number in the C forms: "0x"/"0X" and one or more hex digits, "0" and octal digits, or
// decimal digits; at most 2^32 - 1. Advances `at` past it.
bool ReadNumber(const char*& at, uint32_t* value) {
    const char* p = at;
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
        if (HexValue(*p) < 0) return false;
    } else if (p[0] == '0') {
        base = 8;
    } else if (!IsDigit(*p)) {
        return false;
    }
    uint64_t result = 0;
    for (;; ++p) {
        const int digit = base == 16 ? HexValue(*p) : (IsDigit(*p) ? *p - '0' : -1);
        if (digit < 0) break;
        if (static_cast<uint32_t>(digit) >= base) return false;
        result = result * base + static_cast<uint32_t>(digit);
        if (result > UINT32_MAX) return false;
    }
    *value = static_cast<uint32_t>(result);
    at = p;
    return true;
}

// One to four parts separated by "."; the last fills the bytes that remain. Stores the
// address bytes in network order and advances `at` past the last part.
bool ReadDottedParts(const char*& at, uint8_t* bytes) {
    uint32_t parts[4];
    uint32_t count = 0;
    const char* p = at;
    for (;;) {
        if (count == 4 || !ReadNumber(p, &parts[count])) return false;
        ++count;
        if (*p != '.') break;
        ++p;
    }
    for (uint32_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 0xFF) return false;
    }
    const uint32_t lastBytes = 5 - count;
    const uint32_t last = parts[count - 1];
    if (lastBytes < 4 && last >> (8 * lastBytes) != 0) return false;
    for (uint32_t i = 0; i + 1 < count; ++i)
        bytes[i] = static_cast<uint8_t>(parts[i]);
    for (uint32_t i = 0; i < lastBytes; ++i)
        bytes[3 - i] = static_cast<uint8_t>(last >> (8 * i));
    at = p;
    return true;
}

// ":port" with a port from 1 to 65535 in the C number forms.
bool ReadPort(const char*& at) {
    if (*at != ':') return false;
    ++at;
    uint32_t port = 0;
    return ReadNumber(at, &port) && port != 0 && port <= 0xFFFF;
}

bool ReadIpv4Text(const char* p, uint8_t* bytes) {
    if (!ReadDottedParts(p, bytes)) return false;
    if (*p == ':' && !ReadPort(p)) return false;
    return *p == '\0';
}

// ---- IPv6 text ----

// An IPv4 address inside IPv6 text: four decimal parts of one to three digits, 0 to 255.
bool ReadEmbeddedIpv4(const char*& at, uint8_t* bytes) {
    const char* p = at;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *p++ != '.') return false;
        uint32_t value = 0;
        int digits = 0;
        for (; IsDigit(*p); ++p, ++digits) {
            if (digits == 3) return false;
            value = value * 10 + static_cast<uint32_t>(*p - '0');
        }
        if (digits == 0 || value > 0xFF) return false;
        bytes[part] = static_cast<uint8_t>(value);
    }
    at = p;
    return true;
}

// Decimal digits followed by ".": the start of an embedded IPv4 address.
bool StartsDotted(const char* p) {
    if (!IsDigit(*p)) return false;
    while (IsDigit(*p))
        ++p;
    return *p == '.';
}

bool ReadHexGroup(const char*& at, uint16_t* group) {
    uint32_t value = 0;
    int digits = 0;
    for (; HexValue(*at) >= 0; ++at, ++digits) {
        if (digits == 4) return false;
        value = value * 16 + static_cast<uint32_t>(HexValue(*at));
    }
    *group = static_cast<uint16_t>(value);
    return digits > 0;
}

bool EndsAddress(char c) {
    return c == '\0' || c == '%' || c == ']';
}

// The eight groups, "::" for one run of at least one zero group, and the last two groups
// optionally as dotted IPv4.
bool ReadIpv6Groups(const char*& at, uint8_t* bytes) {
    uint16_t groups[8] = {};
    int count = 0;
    int gap = -1;  // the group index where "::" stands
    const char* p = at;
    if (p[0] == ':' && p[1] == ':') {
        gap = 0;
        p += 2;
    }
    for (;;) {
        if (gap == count && EndsAddress(*p)) break;
        if (count <= 6 && StartsDotted(p)) {
            uint8_t v4[4];
            if (!ReadEmbeddedIpv4(p, v4)) return false;
            groups[count++] = static_cast<uint16_t>(v4[0] << 8 | v4[1]);
            groups[count++] = static_cast<uint16_t>(v4[2] << 8 | v4[3]);
            break;
        }
        if (count == 8 || !ReadHexGroup(p, &groups[count])) return false;
        ++count;
        if (*p != ':') break;
        if (p[1] == ':') {
            if (gap >= 0) return false;
            gap = count;
            p += 2;
        } else {
            ++p;
        }
    }
    if (gap < 0 ? count != 8 : count > 7) return false;
    uint16_t full[8] = {};
    if (gap < 0) {
        memcpy(full, groups, sizeof full);
    } else {
        const int tail = count - gap;
        for (int i = 0; i < gap; ++i)
            full[i] = groups[i];
        for (int i = 0; i < tail; ++i)
            full[8 - tail + i] = groups[gap + i];
    }
    for (int i = 0; i < 8; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(full[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(full[i]);
    }
    at = p;
    return true;
}

// "%scope": a decimal number below 2^32 without leading zeros.
bool ReadScope(const char*& at) {
    const char* p = at + 1;
    if (!IsDigit(*p) || (p[0] == '0' && IsDigit(p[1]))) return false;
    uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<uint32_t>(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    at = p;
    return true;
}

bool ReadIpv6Text(const char* p, uint8_t* bytes) {
    const bool bracketed = *p == '[';
    if (bracketed) ++p;
    if (!ReadIpv6Groups(p, bytes)) return false;
    if (*p == '%' && !ReadScope(p)) return false;
    if (bracketed) {
        if (*p++ != ']') return false;
        if (*p == ':' && !ReadPort(p)) return false;
    }
    return *p == '\0';
}

// ---- Writing text ----

char* WriteDecimal(char* out, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

char* WriteDotted(char* out, const uint8_t* bytes) {
    for (int i = 0; i < 4; ++i) {
        if (i > 0) *out++ = '.';
        out = WriteDecimal(out, bytes[i]);
    }
    return out;
}

char* WriteHexGroup(char* out, uint16_t group) {
    static const char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const uint32_t digit = (group >> shift) & 0xF;
        if (digit != 0 || started || shift == 0) {
            *out++ = kDigits[digit];
            started = true;
        }
    }
    return out;
}

// `count` groups separated by ":", the first longest run of two or more zero groups
// written "::".
char* WriteGroups(char* out, const uint16_t* groups, int count) {
    int bestStart = -1;
    int bestLength = 1;
    for (int i = 0; i < count;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < count && groups[j] == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    for (int i = 0; i < count; ++i) {
        if (i == bestStart) {
            *out++ = ':';
            *out++ = ':';
            i += bestLength - 1;
            continue;
        }
        if (i > 0 && i != bestStart + bestLength) *out++ = ':';
        out = WriteHexGroup(out, groups[i]);
    }
    return out;
}

char* WriteIpv6(char* out, const uint8_t* bytes) {
    uint16_t g[8];
    for (int i = 0; i < 8; ++i)
        g[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    const bool zeroTo3 = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0;
    const uint8_t* v4 = bytes + 12;
    if (zeroTo3 && g[6] != 0) {
        if (g[4] == 0 && g[5] == 0) {  // compatible
            memcpy(out, "::", 2);
            return WriteDotted(out + 2, v4);
        }
        if (g[4] == 0 && g[5] == 0xFFFF) {  // mapped
            memcpy(out, "::ffff:", 7);
            return WriteDotted(out + 7, v4);
        }
        if (g[4] == 0xFFFF && g[5] == 0) {  // translated
            memcpy(out, "::ffff:0:", 9);
            return WriteDotted(out + 9, v4);
        }
    }
    if ((g[4] == 0 || g[4] == 0x200) && g[5] == 0x5EFE) {  // ISATAP interface identifier
        out = WriteGroups(out, g, 6);
        *out++ = ':';
        return WriteDotted(out, v4);
    }
    return WriteGroups(out, g, 8);
}

}  // namespace

namespace mire::net {

uint32_t ReadInetAddress(const char* text) {
    uint8_t bytes[4];
    const char* p = text;
    if (!ReadDottedParts(p, bytes) || (*p != '\0' && !IsSpace(*p))) return UINT32_MAX;
    uint32_t address = 0;
    memcpy(&address, bytes, sizeof address);
    return address;
}

bool ReadAddressText(bool ipv6, const char* text, uint8_t* bytes) {
    return ipv6 ? ReadIpv6Text(text, bytes) : ReadIpv4Text(text, bytes);
}

uint32_t WriteAddressText(bool ipv6, const uint8_t* bytes, char* text) {
    char* end = ipv6 ? WriteIpv6(text, bytes) : WriteDotted(text, bytes);
    *end = '\0';
    return static_cast<uint32_t>(end - text);
}

}  // namespace mire::net
