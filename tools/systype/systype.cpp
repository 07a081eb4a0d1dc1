// systype: prints what kind of server this is, through the hardware configuration library,
// loaded by file name as systems-management software loads it.
#include <stdio.h>
#include <string.h>

#include "mire_runtime.h"
#include "vyrncfg.h"

namespace {

#if defined(_WIN32)
// A bare file name, so the system's own library search decides which copy is loaded.
constexpr const char* kLibraryName = "vyrncfg.dll";
#else
constexpr const char* kLibraryName = "libvyrncfg.so";
#endif

using GetSystemInfoFn = int32_t(VYRN_CALL*)(uint32_t*, uint32_t*, uint32_t*, uint16_t*);
using GetTypeFn = int32_t(VYRN_CALL*)(uint32_t*);

// Exit statuses: one per failure status of the library.
enum Exit { kOk = 0, kUsage = 1, kNoLibrary = 2, kSystem = 3, kNoTable = 4, kNoMemory = 5 };

// The caller picks the stream: standard output when help was asked for, standard error for a wrong
// call.
void Usage(FILE* to) {
    fprintf(to,
            "usage: systype [--help]\n"
            "Prints the system identifiers, the probe flag, the hardware type and the supported\n"
            "type of this machine, as the hardware configuration library (%s) reports them.\n"
            "Exit status: 0 success, 2 the library could not be loaded, 3 the base hardware\n"
            "library failed (-1), 4 no SMBIOS structure table (256), 5 out of memory (272).\n",
            kLibraryName);
}

// One line for a failed call, and the exit status that goes with it.
int Failure(const char* operation, int32_t status) {
    switch (status) {
        case MIRE_E_SYSTEM:
            fprintf(stderr,
                    "systype: %s failed (-1): the base hardware library qwvbas32.dll is missing, "
                    "incomplete or refused a request\n",
                    operation);
            return kSystem;
        case MIRE_E_FAILED:
            fprintf(stderr,
                    "systype: %s failed (256): the base hardware library has no usable SMBIOS "
                    "structure table\n",
                    operation);
            return kNoTable;
        case MIRE_E_NO_MEMORY:
            fprintf(stderr, "systype: %s failed (272): out of memory for the SMBIOS structure\n",
                    operation);
            return kNoMemory;
        default:
            // An unlisted status also exits with 3, so only the number printed here tells it from
            // a real -1.
            fprintf(stderr, "systype: %s failed with status %d\n", operation,
                    static_cast<int>(status));
            return kSystem;
    }
}

// The function pointers are valid only while the library is loaded, so they stay local and the
// caller unloads it after this returns.
int Run(ModuleHandle* library) {
    // The cast is not checked against the library: the signature declared above must match the
    // exported function, calling convention included.
    auto getSystemInfo =
        reinterpret_cast<GetSystemInfoFn>(MireGetSymbol(library, "VYRNGetSystemInfo"));
    auto getSysType = reinterpret_cast<GetTypeFn>(MireGetSymbol(library, "VYRNGetSysType"));
    auto getSupported =
        reinterpret_cast<GetTypeFn>(MireGetSymbol(library, "VYRNGetSupportedSysType"));
    // All three are looked up before any is called, so an incomplete library is turned away with
    // the same exit status as one that cannot be loaded.
    if (getSystemInfo == nullptr || getSysType == nullptr || getSupported == nullptr) {
        fprintf(stderr, "systype: %s lacks one of its three operations\n", kLibraryName);
        return kNoLibrary;
    }

    uint32_t systemId = 0, systemIdExt = 0, hostValue3 = 0;
    uint16_t probeOk = 0;
    // The results are gathered first and printed only after all three calls succeed, so a failed
    // run leaves standard output empty.
    int32_t status = getSystemInfo(&systemId, &systemIdExt, &hostValue3, &probeOk);
    if (status != MIRE_OK)
        return Failure("VYRNGetSystemInfo", status);
    uint32_t type = 0;
    status = getSysType(&type);
    if (status != MIRE_OK)
        return Failure("VYRNGetSysType", status);
    uint32_t supported = 0;
    status = getSupported(&supported);
    if (status != MIRE_OK)
        return Failure("VYRNGetSupportedSysType", status);

    // Only the low 8 bits are shown here and the low 16 of the extended identifier below: 0x1234
    // would print as 52, and 0x12345 there as 9029. Higher bits are dropped without notice.
    printf("system identifier:   %u\n", static_cast<unsigned>(systemId & 0xFF));
    printf("extended identifier: %u\n", static_cast<unsigned>(systemIdExt & 0xFFFF));
    printf("host value 3:        0x%08X\n", static_cast<unsigned>(hostValue3));
    printf("probe flag:          %u\n", static_cast<unsigned>(probeOk));
    printf("hardware type:       %u\n", static_cast<unsigned>(type));
    printf("supported type:      %u\n", static_cast<unsigned>(supported));
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Any argument ends the program here, before the library is loaded.
    if (argc > 1) {
        bool help = strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0;
        Usage(help ? stdout : stderr);
        // Help counts as success only when it is the sole argument: "systype --help x" prints the
        // text to standard output but exits with 1.
        return help && argc == 2 ? kOk : kUsage;
    }
    ModuleHandle* library = MireLoadModule(kLibraryName);
    if (library == nullptr) {
        fprintf(stderr, "systype: cannot load %s\n", kLibraryName);
        return kNoLibrary;
    }
    int result = Run(library);
    // Reached however Run ends, since it returns its failures instead of exiting; `result` is a
    // plain number that needs nothing from the library.
    MireUnloadModule(library);
    return result;
}
