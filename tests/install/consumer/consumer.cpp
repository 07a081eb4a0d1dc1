// A program built against the installed package.
#include <mire.h>

int main() {
    uint32_t size = 0;
    return MireUtf8ToUtf16(nullptr, &size, "abc") == MIRE_OK && size == 8 &&
                   MireGetVersionMajor() == 5
               ? 0
               : 1;
}
