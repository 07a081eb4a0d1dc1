/*
 * Returns through C linkage the version numbers this runtime was compiled with, whatever header
 * the caller used.
 */
#include "mire_runtime.h"

extern "C" {

uint32_t MireGetVersionMajor(void) {
    return MIRE_VERSION_MAJOR;
}
uint32_t MireGetVersionMinor(void) {
    return MIRE_VERSION_MINOR;
}
uint32_t MireGetVersionPatch(void) {
    return MIRE_VERSION_PATCH;
}
}
