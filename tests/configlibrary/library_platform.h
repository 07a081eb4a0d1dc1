// What the config library must look like on each platform.
#ifndef VYRN_LIBRARY_PLATFORM_H
#define VYRN_LIBRARY_PLATFORM_H

#include <string>

extern const char* const kConfigLibraryFile;

// Checks the platform's own properties of the built library in `directory`.
void CheckPlatformProperties(const std::string& directory);

#endif
