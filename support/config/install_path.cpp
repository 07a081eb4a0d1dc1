// The installation directory of one product, read from the registry afresh at every call.
//
// Every key's text is read, trimmed, cut and composed as UTF-16 and converted into the ANSI
// code page only at the end: in double-byte code pages the byte of a separator can also be
// the second byte of a character, so a narrow text cannot be cut safely.
#include <string.h>

#include "config_platform.h"
#include "mire_config.h"
#include "mire_text.h"

namespace mire::config {

namespace {

using platform::kPathSeparator;

constexpr uint32_t kValueBytes = 512;
constexpr uint32_t kTextUnits = 256;
// Room for a directory of 255 units, a separator, "shared" and the terminator.
constexpr uint32_t kComposedUnits = kTextUnits + 8;

constexpr MireWChar kInstallPath[] = u"InstallPath";
constexpr MireWChar kTlInstallPath[] = u"TlInstallPath";
constexpr MireWChar kSharedKey[] = u"SOFTWARE\\Corvane Computer Corporation\\Tessaline\\Shared";
constexpr MireWChar kKivrKey[] = u"SOFTWARE\\Corvane Computer Corporation\\Corvane KIVR";
constexpr MireWChar kBrindlecoreKey[] =
    u"SOFTWARE\\Corvane Computer Corporation\\Tessaline\\Brindlecore";
constexpr MireWChar kTaboKey[] = u"SOFTWARE\\Corvane Computer Corporation\\Tessaline\\TABO";
constexpr MireWChar kZunaKey[] = u"SOFTWARE\\Corvane Computer Corporation\\CorvaneZUNA";
constexpr MireWChar kYeflKey[] = u"SOFTWARE\\Corvane Computer Corporation\\Tessaline\\YEFL";

bool IsStringType(uint32_t type) {
    return type == platform::kRegistryString || type == platform::kRegistryExpandString;
}

// Queries one value into the zeroed value buffer; a value of another type than the two
// string types cannot be read.
bool QueryString(void* key, const MireWChar* name, MireWChar* value, uint32_t* type,
                 uint32_t* bytes) {
    memset(value, 0, kValueBytes + sizeof(MireWChar));
    *bytes = kValueBytes;
    return platform::QueryInstallValue(key, name, type, value, bytes) && IsStringType(*type);
}

void TrimWide(MireWChar* text) {
    const uint32_t length = MireWideLength(text);
    if (length != 0 && text[length - 1] == static_cast<MireWChar>(kPathSeparator))
        text[length - 1] = 0;
}

// Cuts the text at its last separator. A separator in the first place is the root on linux,
// which stays ("/opt" is cut to "/"); on Windows it follows nothing that names a drive, so
// nothing is cut there.
void CutWide(MireWChar* text) {
    uint32_t last = 0;
    bool found = false;
    for (uint32_t i = 0; text[i] != 0; ++i) {
        if (text[i] == static_cast<MireWChar>(kPathSeparator)) {
            last = i;
            found = true;
        }
    }
    if (!found) return;
    if (last != 0) {
        text[last] = 0;
    } else if (platform::kRootIsSeparator) {
        text[1] = 0;
    }
}

// True when a directory text names no directory: it is empty, or empty once its trailing
// separator is removed.
bool NamesNoDirectory(const MireWChar* text) {
    return text[0] == 0 || (text[0] == static_cast<MireWChar>(kPathSeparator) && text[1] == 0);
}

// Reads the directory of one key below HKEY_LOCAL_MACHINE: its value "InstallPath", else
// "TlInstallPath", of one of the two string types, read into 512 bytes and ended at the byte
// count read; an expandable string is expanded. `text` receives the UTF-16 result (256
// units, terminator included). MIRE_OK, or MIRE_E_SYSTEM when the key is missing, neither
// value can be read (*reported then holds the byte count the registry reported for
// "TlInstallPath"), the text does not fit 256 units or it names no directory (empty, or only
// a separator); *reported is 0 otherwise.
MireStatus ReadInstallPathValue(const MireWChar* keyPath, MireWChar* text, uint32_t* reported) {
    *reported = 0;
    void* key = platform::OpenInstallKey(keyPath);
    if (key == nullptr) return MIRE_E_SYSTEM;

    // One unit beyond the 512 bytes stays zero, so a value stored without a terminator
    // still ends inside the buffer.
    MireWChar value[kValueBytes / sizeof(MireWChar) + 1];
    uint32_t type = 0;
    uint32_t bytes = 0;
    bool read = QueryString(key, kInstallPath, value, &type, &bytes);
    if (!read) read = QueryString(key, kTlInstallPath, value, &type, &bytes);
    platform::CloseInstallKey(key);
    if (!read) {
        *reported = bytes;
        return MIRE_E_SYSTEM;
    }
    // The text ends at the byte count the registry returned, whatever lies behind it.
    value[(bytes < kValueBytes ? bytes : kValueBytes) / sizeof(MireWChar)] = 0;

    if (type == platform::kRegistryExpandString) {
        const uint32_t needed = platform::ExpandEnvironmentText(value, text, kTextUnits);
        if (needed == 0 || needed > kTextUnits) return MIRE_E_SYSTEM;
    } else {
        // A text that does not fit 256 units with its terminator is refused rather than cut,
        // since a cut path names another directory.
        const uint32_t length = MireWideLength(value);
        if (length >= kTextUnits) return MIRE_E_SYSTEM;
        memcpy(text, value, (length + 1) * sizeof(MireWChar));
    }
    // Nothing may be composed from an empty directory: it would name a path at the root.
    return NamesNoDirectory(text) ? MIRE_E_SYSTEM : MIRE_OK;
}

}  // namespace

}  // namespace mire::config

extern "C" {

MireStatus MireReadProductInstallPath(MireProductId product, MirePathKind kind, char* buffer,
                                      uint32_t* size) {
    using namespace mire::config;
    (void)kind;  // every kind of a product names the same directory
    const MireWChar* key = nullptr;
    switch (product) {
        case -1:
            key = kSharedKey;
            break;
        case 33:
            key = kTaboKey;
            break;
        case 34:
            key = kBrindlecoreKey;
            break;
        case 35:
            key = kKivrKey;
            break;
        case 44:
            key = kZunaKey;
            break;
        case 45:
            key = kBrindlecoreKey;
            break;
        case 88:
            key = kYeflKey;
            break;
        default:
            return MIRE_E_BAD_PARAMETER;
    }
    if (size == nullptr) return MIRE_E_SYSTEM;
    if (buffer == nullptr || *size == 0) {
        *size = 0;
        return MIRE_E_SYSTEM;
    }
    const uint32_t capacity = *size;
    buffer[0] = '\0';

    MireWChar text[kComposedUnits];
    uint32_t reported = 0;
    MireStatus status = ReadInstallPathValue(key, text, &reported);
    if (product == -1) {
        if (status == MIRE_OK) {
            // The shared directory is the family directory itself.
            TrimWide(text);
        } else {
            status = ReadInstallPathValue(kKivrKey, text, &reported);
            if (status != MIRE_OK) status = ReadInstallPathValue(kBrindlecoreKey, text, &reported);
            if (status == MIRE_OK) {
                // A product's directory lies one level below the family directory.
                TrimWide(text);
                CutWide(text);
            }
        }
    } else if (product == 45) {
        if (status == MIRE_OK) {
            CutWide(text);
            // The parent may be the root, which ends in its separator already.
            uint32_t length = MireWideLength(text);
            if (text[length - 1] != static_cast<MireWChar>(mire::platform::kPathSeparator))
                text[length++] = static_cast<MireWChar>(mire::platform::kPathSeparator);
            memcpy(text + length, u"shared", sizeof u"shared");
            TrimWide(text);
        }
    } else if (status == MIRE_OK) {
        TrimWide(text);
    }
    if (status != MIRE_OK) {
        *size = reported;
        return status;
    }

    const uint32_t written = mire::platform::WideToAnsiExact(text, buffer, capacity);
    if (written == 0) {
        buffer[0] = '\0';
        *size = 0;
        return MIRE_E_SYSTEM;
    }
    *size = written;
    return MIRE_OK;
}

void MireTrimTrailingSeparator(char* text, uint32_t* size) {
    if (text == nullptr) return;
    const size_t length = strlen(text);
    if (length == 0 || text[length - 1] != mire::platform::kPathSeparator) return;
    text[length - 1] = '\0';
    if (size != nullptr) *size = static_cast<uint32_t>(length);
}

void MireCutLastPathComponent(char* text, uint32_t* size) {
    if (text == nullptr) return;
    char* last = strrchr(text, mire::platform::kPathSeparator);
    if (last == nullptr) return;
    if (last == text) {
        // The root's separator stays where the root is one (see CutWide).
        if (!mire::platform::kRootIsSeparator || text[1] == '\0') return;
        ++last;
    }
    *last = '\0';
    if (size != nullptr) *size = static_cast<uint32_t>(last - text) + 1;
}

}  // extern "C"
