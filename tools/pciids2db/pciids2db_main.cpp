// pciids2db: writes the device identifier database that MireLookupDeviceNames reads, made
// from a PCI ID list (pci.ids).
#include <stdio.h>
#include <string.h>

#include <string>

#include "pciids2db.h"

namespace {

constexpr const char* kDefaultList = "/usr/share/misc/pci.ids";

void Usage(FILE* to) {
    fprintf(to,
            "usage: pciids2db [--help] [PCI-IDS [DATABASE]]\n"
            "Converts the vendors and devices of a PCI ID list (default %s)\n"
            "into the device identifier database that MireLookupDeviceNames reads, written to\n"
            "DATABASE or to standard output. Exit status: 0 success, 1 the list could not be\n"
            "read or parsed or the database not written, 2 wrong usage.\n",
            kDefaultList);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        Usage(stdout);
        return 0;
    }
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        Usage(stderr);
        return 2;
    }
    const std::string input = argc > 1 ? argv[1] : kDefaultList;
    std::string text;
    if (!pciids::ReadWholeFile(input, &text)) {
        fprintf(stderr, "pciids2db: cannot read %s\n", input.c_str());
        return 1;
    }
    pciids::List list;
    std::string error;
    if (!pciids::Parse(text, &list, &error)) {
        fprintf(stderr, "pciids2db: %s: %s\n", input.c_str(), error.c_str());
        return 1;
    }
    const std::string database = pciids::ToDatabase(list);
    if (argc > 2) {
        if (!pciids::WriteWholeFile(argv[2], database)) {
            fprintf(stderr, "pciids2db: cannot write %s\n", argv[2]);
            return 1;
        }
    } else if (fwrite(database.data(), 1, database.size(), stdout) != database.size() ||
               fflush(stdout) != 0) {
        fprintf(stderr, "pciids2db: cannot write to standard output\n");
        return 1;
    }
    return 0;
}
