/* The format engine: fields, correctly rounded doubles, UTF-16 text, and output cut to the
 * buffer with the cut reported. */
#include <stdarg.h>
#include <stdio.h>

#include "mire_format.h"

/* A front end of one's own, as vsnprintf is to snprintf. */
static int32_t Format(char* buffer, uint32_t capacity, uint32_t* truncated, const char* format,
                      ...) {
    va_list arguments;
    va_start(arguments, format);
    int32_t stored = MireFormatTextList(buffer, capacity, truncated, format, arguments);
    va_end(arguments);
    return stored;
}

int main(void) {
    if (!MireFormatStartup()) return 1; /* from now on any thread may format */
    static const MireWChar kWide[] = {'w', 'i', 'd', 'e', 0x00E9, 0};
    char line[64];
    uint32_t truncated = 0;
    MireFormatText(line, sizeof line, "[%-6s|%5.1f%%|%#x|%S]", "disk", 93.25, 255u, kWide);
    puts(line);
    MireFormatText(line, sizeof line, "%.17g %e %.3d", 0.1, 1.0, -7);
    puts(line);
    int32_t stored = Format(line, 8, &truncated, "%s", "a longer text");
    printf("%d bytes stored: \"%s\", cut: %u\n", (int)stored, line, (unsigned)truncated);
    MireFormatShutdown();
    return 0;
}
