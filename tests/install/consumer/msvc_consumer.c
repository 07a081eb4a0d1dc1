/*
 * A program made by an MSVC-compatible toolchain (clang for the msvc target, lld-link) against
 * the import libraries for MSVC's linker, without a C runtime: it asks the support layer and
 * the config library and exits with 0 when every answer is right, else with a bit per wrong
 * one.
 */
#include <mire.h>
#include <vyrncfg.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

static int Same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

void start(void) {
    unsigned int wrong = 0;
    uint32_t size = 0;
    uint32_t type = 99;
    if (MireGetVersionMajor() != MIRE_VERSION_MAJOR ||
        MireGetVersionMinor() != MIRE_VERSION_MINOR || MireGetVersionPatch() != MIRE_VERSION_PATCH)
        wrong |= 1;
    if (MireUtf8ToUtf16(0, &size, "abc") != MIRE_OK || size != 8) wrong |= 2;
    if (!Same(MireStatusText(MIRE_E_TIMEOUT), "timed out")) wrong |= 4;
    if (VYRNGetSysType(&type) != 0) wrong |= 8;
    ExitProcess(wrong);
}
