/* The library loaded by its file name at run time, as systems-management software loads it,
 * through mire's module loader. */
#include <stdio.h>

#include "mire_runtime.h"
#include "vyrncfg.h"

#if defined(_WIN32)
#define LIBRARY "vyrncfg.dll"
#else
#define LIBRARY "libvyrncfg.so"
#endif

typedef int32_t(VYRN_CALL* GetTypeFunction)(uint32_t* type);

int main(void) {
    ModuleHandle* library = MireLoadModule(LIBRARY);
    if (library == NULL) {
        fprintf(stderr, "%s cannot be loaded\n", LIBRARY);
        return 1;
    }
    GetTypeFunction getSysType = (GetTypeFunction)MireGetSymbol(library, "VYRNGetSysType");
    uint32_t type = 99;
    int32_t status = getSysType != NULL ? getSysType(&type) : -1;
    printf("VYRNGetSysType: status %d, hardware type %u\n", (int)status, (unsigned)type);
    MireReleaseSymbol(library, "VYRNGetSysType");
    return MireUnloadModule(library) == MIRE_OK && status == 0 ? 0 : 1;
}
