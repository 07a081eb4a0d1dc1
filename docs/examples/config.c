/* A configuration file read key by key, a list of names made tidy, and the language
 * mapping. The file is written in the current directory and removed again. */
#include <stdio.h>

#include "mire_config.h"

int main(void) {
    FILE* file = fopen("example.cfg", "w");
    if (file == NULL) return 1;
    fputs("; the example's settings\n  port = 8080\nname=kivr  host\n", file);
    fclose(file);

    char* port = MireReadConfigValue("example.cfg", "port ", "80"); /* blanks before '=' count */
    char* name = MireReadConfigValue("example.cfg", "name", NULL);
    char* timeout = MireReadConfigValue("example.cfg", "timeout", "30");
    if (port == NULL || name == NULL || timeout == NULL) return 1;
    printf("port %s, name \"%s\", timeout %s (the default)\n", port, name, timeout);
    MireFree(port);
    MireFree(name);
    MireFree(timeout);
    remove("example.cfg");

    uint32_t count = 0, length = 0;
    char* list = MireConvertStringList(" disk, net ,,cpu\n", ',', ';', &count, &length);
    if (list == NULL) return 1;
    printf("%u items: %s\n", (unsigned)count, list);
    MireFree(list);

    int32_t status = 0;
    uint32_t id = MireLanguageIdFromTag("pt_BR", &status);
    printf("pt_BR is %u; 1031 is %s; 3079 has no tag of its own: %s\n", (unsigned)id,
           MireLanguageTagFromId(1031), MireLanguageTagFromId(3079));
    return 0;
}
