/* A text built piece by piece, typed values to text and back, and a block as hex. */
#include <stdio.h>

#include "mire_text.h"

int main(void) {
    MireTextBuilder builder;
    if (MireTextBuilderInit(&builder, 8) == NULL) return 1; /* it grows as pieces come */
    MireTextBuilderAppend(&builder, "value ", 0);

    int32_t value = -42;
    char text[33];
    uint32_t size = sizeof text;
    if (MireValueToText(&value, sizeof value, text, &size, MIRE_TYPE_INT32 | MIRE_FMT_HEX) !=
        MIRE_OK)
        return 1;
    MireTextBuilderAppend(&builder, text, 0);

    int16_t small = 0;
    size = sizeof small;
    MireStatus status = MireTextToValue("40000", &small, &size, MIRE_TYPE_INT16);
    printf("%s; \"40000\" as a 16-bit integer: %s\n", builder.buffer, MireStatusText(status));
    MireTextBuilderFree(&builder);

    const uint8_t bytes[] = {0xDE, 0xAD, 0xBE, 0xEF};
    uint32_t count = sizeof bytes;
    char* list = MireBytesToHexList(bytes, &count);
    if (list == NULL) return 1;
    printf("%s (%u bytes of text)\n", list, (unsigned)count);
    MireFree(list);
    return 0;
}
