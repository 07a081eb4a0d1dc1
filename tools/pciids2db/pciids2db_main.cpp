// pciids2db: writes the device identifier database for a pci.ids file.
//   pciids2db [pci.ids [database]]   (defaults: /usr/share/misc/pci.ids, standard output)
#include <stdio.h>

#include <string>

#include "pciids2db.h"

int main(int argc, char** argv) {
    if (argc > 3) {
        fprintf(stderr, "usage: pciids2db [pci.ids [database]]\n");
        return 2;
    }
    const std::string input = argc > 1 ? argv[1] : "/usr/share/misc/pci.ids";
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
    } else if (fwrite(database.data(), 1, database.size(), stdout) != database.size()) {
        return 1;
    }
    return 0;
}
