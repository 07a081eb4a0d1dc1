// The stand-in's view of a POSIX host: the environment and the kernel's DMI table.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "standin.h"

namespace standin {

bool ProfilePath(Bytes* path) {
    const char* value = getenv(kProfileVariable);
    if (value == nullptr || value[0] == '\0') return false;
    return path->Assign(value, strlen(value) + 1);
}

bool ReadWholeFile(const char* path, Bytes* contents) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    char chunk[4096];
    size_t got;
    bool ok = true;
    while (ok && (got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        ok = contents->Append(chunk, got);
        if (contents->size() > (1u << 20)) break;
    }
    ok = ok && ferror(file) == 0;
    fclose(file);
    return ok;
}

// The structure table as the kernel exports it (readable by root only on most systems).
bool ReadFirmwareTable(Bytes* table) {
    return ReadWholeFile("/sys/firmware/dmi/tables/DMI", table);
}

}  // namespace standin
