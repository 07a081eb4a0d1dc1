// The stand-in's view of a POSIX host: the environment and the kernel's DMI table.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "standin.h"

namespace standin {

bool ProfilePath(std::vector<char>* path) {
    const char* value = getenv(kProfileVariable);
    if (value == nullptr || value[0] == '\0')
        return false;
    path->assign(value, value + strlen(value) + 1);
    return true;
}

bool ReadWholeFile(const char* path, std::vector<char>* contents) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return false;
    contents->clear();
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        contents->insert(contents->end(), chunk, chunk + got);
        if (contents->size() > (1u << 20))
            break;
    }
    bool ok = ferror(file) == 0;
    fclose(file);
    return ok;
}

// The structure table as the kernel exports it (readable by root only on most systems).
bool ReadFirmwareTable(std::vector<uint8_t>* table) {
    std::vector<char> raw;
    if (!ReadWholeFile("/sys/firmware/dmi/tables/DMI", &raw))
        return false;
    table->assign(raw.begin(), raw.end());
    return true;
}

}  // namespace standin
