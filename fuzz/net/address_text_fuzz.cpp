// Any text through the address readers: no crash and no read past the terminator, and every
// address read is written as text that reads back as the same bytes.
#include <stddef.h>
#include <string.h>

#include <string>

#include "address_grammar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, strlen(text.c_str()));
    mire::net::ReadInetAddress(text.c_str());
    for (bool ipv6 : {false, true}) {
        uint8_t bytes[16] = {};
        if (!mire::net::ReadAddressText(ipv6, text.c_str(), bytes)) continue;
        char written[mire::net::kAddressTextBytes];
        mire::net::WriteAddressText(ipv6, bytes, written);
        uint8_t again[16] = {};
        if (!mire::net::ReadAddressText(ipv6, written, again) ||
            memcmp(bytes, again, ipv6 ? 16 : 4) != 0)
            __builtin_trap();
    }
    return 0;
}
