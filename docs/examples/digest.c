/* MD5 of a message taken in pieces, and the digest text that object names come from. */
#include <stdio.h>

#include "mire_digest.h"

int main(void) {
    MireMd5Context context;
    MireMd5Init(&context);
    MireMd5Update(&context, "The quick brown fox ", 20);
    MireMd5Update(&context, "jumps over the lazy dog", 23);
    MireMd5Final(&context);
    for (int i = 0; i < 16; ++i)
        printf("%02x", context.digest[i]);
    printf("\n");
    MireMd5Clear(&context); /* nothing of the message lingers on the stack */

    char hex[33];
    uint32_t size = sizeof hex;
    if (MireDigestStringHex("example", hex, &size) != MIRE_OK) return 1;
    printf("%s, the digest of \"example\" and its zero byte\n", hex);
    return 0;
}
