// A file of this process's own for the fuzz targets that read files: rewritten for every
// input, removed when the process ends.
#ifndef MIRE_FUZZ_FILE_H
#define MIRE_FUZZ_FILE_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

inline const char* FuzzFile(const void* data, size_t size) {
    static const std::string path = [] {
        std::string p = "/tmp/mire-fuzz-" + std::to_string(getpid());
        atexit([] { remove(("/tmp/mire-fuzz-" + std::to_string(getpid())).c_str()); });
        return p;
    }();
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) abort();
    if (size > 0 && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    return path.c_str();
}

#endif
