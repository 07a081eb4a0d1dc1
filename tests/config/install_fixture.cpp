// The platform-neutral part of the install-path test fixture.
#include "install_fixture.h"

namespace installtest {

// Turns text into registry data, low byte first: u"AB" becomes 41 00 42 00, then two zero bytes if
// terminated. StringValue wraps such terminated bytes in a value for StoreRegistry.
std::string Utf16(const std::u16string& text, bool terminated) {
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    if (terminated) bytes += std::string(2, '\0');
    return bytes;
}

RegistryValue StringValue(const std::string& key, const std::string& name,
                          const std::u16string& text, uint32_t type) {
    return RegistryValue{key, name, type, Utf16(text)};
}

}  // namespace installtest
