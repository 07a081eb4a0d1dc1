// A program built against an installed package: the headers' version is the running library's,
// a status has its text and a string converts; built with CONSUMER_CALLS_VYRNCFG it asks the
// config library for the hardware type too. Given a device database and a vendor and device
// (hex), it prints their names from it, a tab between them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mire.h>
#include <vyrncfg.h>

namespace {

int Fail(const char* what) {
    fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (MireGetVersionMajor() != MIRE_VERSION_MAJOR ||
        MireGetVersionMinor() != MIRE_VERSION_MINOR || MireGetVersionPatch() != MIRE_VERSION_PATCH)
        return Fail("the library's version is not the headers' " MIRE_VERSION_STRING);
    uint32_t size = 0;
    if (MireUtf8ToUtf16(nullptr, &size, "abc") != MIRE_OK || size != 8)
        return Fail("MireUtf8ToUtf16 measured wrongly");
    if (strcmp(MireStatusText(MIRE_E_TIMEOUT), "timed out") != 0)
        return Fail("MireStatusText gave another text");
#if defined(CONSUMER_CALLS_VYRNCFG)
    uint32_t type = 99;
    const int32_t status = VYRNGetSysType(&type);
    if (status != 0) {
        fprintf(stderr, "consumer: VYRNGetSysType: %d (%s)\n", static_cast<int>(status),
                MireStatusText(status));
        return 1;
    }
#endif
    if (argc == 4) {
        char vendor[256];
        char device[256];
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        const MireStatus found =
            MireLookupDeviceNames(static_cast<uint32_t>(strtoul(argv[2], nullptr, 16)),
                                  static_cast<uint32_t>(strtoul(argv[3], nullptr, 16)), 0, 0,
                                  argv[1], vendor, &vendorSize, device, &deviceSize);
        if (found != MIRE_OK) {
            fprintf(stderr, "consumer: MireLookupDeviceNames: %s\n", MireStatusText(found));
            return 1;
        }
        printf("%s\t%s\n", vendor, device);
    }
    return 0;
}
