// Vendor and device names from the tab-separated identifier database.
#include <string.h>

#include "mire_config.h"
#include "text_file.h"

namespace mire::config {

namespace {

// Tokens of a record line that are looked at; the name is the third, later ones are ignored.
constexpr uint32_t kMaxTokens = 16;
constexpr uint32_t kMinTokens = 3;

// The current record of a nesting level when there is none, or when its identifier was not
// hexadecimal: it equals no 16-bit identifier, so nothing nested in it matches.
constexpr uint32_t kNoRecord = 0x10000;

struct Token {
    const char* text;
    uint32_t length;
};

// Cuts a line (whose text ends after its line feed or at a zero byte) at its first ';',
// carriage return or line feed and splits the rest at tabs, skipping empty tokens. Returns the
// number of tokens stored, at most max.
uint32_t SplitRecord(const char* line, Token* tokens, uint32_t max) {
    const char* at = line;
    const char* end = line + strcspn(line, ";\r\n");
    uint32_t count = 0;
    while (count < max) {
        while (at < end && *at == '\t')
            ++at;
        if (at == end) break;
        const char* start = at;
        const auto* tab = static_cast<const char*>(memchr(at, '\t', end - at));
        at = tab == nullptr ? end : tab;
        tokens[count++] = Token{start, static_cast<uint32_t>(at - start)};
    }
    return count;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads up to four hexadecimal digits after optional spaces, as a "%4X" scan does, without
// its sign or "0x" prefix. kNoRecord when the token does not start with a digit.
uint32_t ParseIdentifier(const Token& token) {
    uint32_t at = 0;
    while (at < token.length && token.text[at] == ' ')
        ++at;
    uint32_t value = 0;
    uint32_t digits = 0;
    for (; at < token.length && digits < 4; ++at, ++digits) {
        const int digit = HexDigit(token.text[at]);
        if (digit < 0) break;
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return digits == 0 ? kNoRecord : value;
}

// The record letter in upper case, or 0 when the token is not a single letter.
char RecordLetter(const Token& token) {
    if (token.length != 1) return 0;
    const char c = token.text[0];
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Copies a name cut to the buffer's capacity, terminated; stores the length copied.
void CopyName(const Token& name, char* buffer, uint32_t capacity, uint32_t* length) {
    if (capacity == 0) {
        *length = 0;
        return;
    }
    const uint32_t n = name.length < capacity - 1 ? name.length : capacity - 1;
    memcpy(buffer, name.text, n);
    buffer[n] = '\0';
    *length = n;
}

// How specific the name in the device buffer is; a line replaces it only with a name at
// least as specific.
enum class Specificity { kNone, kDevice, kSubVendor, kSubsystem };

struct Wanted {
    uint32_t vendor;
    uint32_t device;
    uint32_t subVendor;
    uint32_t subDevice;
};

struct Output {
    char* vendorName;
    uint32_t vendorCapacity;
    uint32_t vendorLength;
    char* deviceName;
    uint32_t deviceCapacity;
    uint32_t deviceLength;
};

// Scans the database and returns the lookup's status; the names go to `out`.
MireStatus Scan(TextFile& file, char* buffer, const Wanted& wanted, Output& out) {
    uint32_t vendor = kNoRecord;
    uint32_t device = kNoRecord;
    uint32_t subVendor = kNoRecord;
    bool vendorFound = false;
    bool deviceFound = false;
    Specificity specificity = Specificity::kNone;

    Token tokens[kMaxTokens];
    bool reading = true;
    const char* line;
    while (reading && file.NextLine(buffer, kLineBufferSize, &line) != 0) {
        // Outside the wanted vendor's records only vendor lines can change the outcome, so
        // other lines are passed over without being split.
        if (vendor != wanted.vendor) {
            const char* first = line;
            while (*first == '\t')
                ++first;
            if (*first != 'V' && *first != 'v') continue;
        }
        if (SplitRecord(line, tokens, kMaxTokens) < kMinTokens) continue;
        const Token& name = tokens[2];
        switch (RecordLetter(tokens[0])) {
            case 'V':
                if (vendorFound) {
                    reading = false;
                    break;
                }
                vendor = ParseIdentifier(tokens[1]);
                device = kNoRecord;
                subVendor = kNoRecord;
                if (vendor == wanted.vendor) {
                    CopyName(name, out.vendorName, out.vendorCapacity, &out.vendorLength);
                    vendorFound = true;
                }
                break;
            case 'D':
                if (deviceFound) {
                    reading = false;
                    break;
                }
                device = ParseIdentifier(tokens[1]);
                subVendor = kNoRecord;
                if (vendor == wanted.vendor && device == wanted.device) {
                    CopyName(name, out.deviceName, out.deviceCapacity, &out.deviceLength);
                    deviceFound = true;
                    specificity = Specificity::kDevice;
                }
                break;
            case 'O':
                subVendor = ParseIdentifier(tokens[1]);
                // A subsystem's name found before stays: a later line of the same subsystem
                // vendor is less specific.
                if (vendor == wanted.vendor && device == wanted.device &&
                    subVendor == wanted.subVendor && specificity <= Specificity::kSubVendor) {
                    CopyName(name, out.deviceName, out.deviceCapacity, &out.deviceLength);
                    specificity = Specificity::kSubVendor;
                }
                break;
            case 'S':
                if (vendor == wanted.vendor && device == wanted.device &&
                    subVendor == wanted.subVendor &&
                    ParseIdentifier(tokens[1]) == wanted.subDevice) {
                    CopyName(name, out.deviceName, out.deviceCapacity, &out.deviceLength);
                    specificity = Specificity::kSubsystem;
                }
                break;
            default:
                break;
        }
    }
    return vendorFound && deviceFound ? MIRE_OK : MIRE_E_NOT_FOUND;
}

}  // namespace

}  // namespace mire::config

extern "C" {

MireStatus MireLookupDeviceNames(uint32_t vendorId, uint32_t deviceId, uint32_t subVendorId,
                                 uint32_t subDeviceId, const char* fileName, char* vendorName,
                                 uint32_t* vendorNameSize, char* deviceName,
                                 uint32_t* deviceNameSize) {
    using namespace mire::config;
    if (fileName == nullptr || fileName[0] == '\0' || vendorName == nullptr ||
        vendorNameSize == nullptr || deviceName == nullptr || deviceNameSize == nullptr) {
        // The lengths are stored on every return, but only through the sizes given.
        if (vendorNameSize != nullptr) *vendorNameSize = 0;
        if (deviceNameSize != nullptr) *deviceNameSize = 0;
        return MIRE_E_BAD_PARAMETER;
    }

    Output out{vendorName, *vendorNameSize, 0, deviceName, *deviceNameSize, 0};
    if (out.vendorCapacity != 0) vendorName[0] = '\0';
    if (out.deviceCapacity != 0) deviceName[0] = '\0';

    MireStatus status = MIRE_E_NO_MEMORY;
    auto* block = static_cast<char*>(MireAlloc(kReaderBlockSize));
    if (block != nullptr) {
        TextFile file(block + kLineBufferSize, kReadChunkSize);
        const Wanted wanted{vendorId & 0xFFFF, deviceId & 0xFFFF, subVendorId & 0xFFFF,
                            subDeviceId & 0xFFFF};
        status = file.Open(fileName) ? Scan(file, block, wanted, out) : MIRE_E_NOT_FOUND;
    }
    MireFree(block);
    *vendorNameSize = out.vendorLength;
    *deviceNameSize = out.deviceLength;
    return status;
}

}  // extern "C"
