/*
 * Reports the runtime's version, 5.9.3, as three separate numbers.
 */
#include "mire_runtime.h"

extern "C" {

uint32_t MireGetVersionMajor(void) {
    return 5;
}
uint32_t MireGetVersionMinor(void) {
    return 9;
}
uint32_t MireGetVersionPatch(void) {
    return 3;
}
}
