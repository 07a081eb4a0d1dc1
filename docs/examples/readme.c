/* What kind of server is this? The three exports of vyrncfg, the answer put into words by
 * mire's format engine. */
#include <stdio.h>

#include "mire_format.h"
#include "vyrncfg.h"

int main(void) {
    uint32_t systemId = 0, extended = 0, value3 = 0, type = 0, supported = 0;
    uint16_t probe = 0;
    int32_t status = VYRNGetSystemInfo(&systemId, &extended, &value3, &probe);
    if (status == 0) status = VYRNGetSysType(&type);
    if (status == 0) status = VYRNGetSupportedSysType(&supported);
    if (status != 0) {
        fprintf(stderr, "no answer from the base hardware library: status %d\n", (int)status);
        return 1;
    }
    char line[80];
    MireFormatText(line, sizeof line, "system %u/%u: hardware type %u, supported as type %u",
                   systemId, extended, type, supported);
    puts(line);
    return 0;
}
