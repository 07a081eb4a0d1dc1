/* Address text read and written in the same forms on every platform; nothing here sends
 * traffic. */
#include <stdio.h>

#include "mire_net.h"

int main(void) {
    uint32_t address = 0;
    printf("before the start: %s\n", MireStatusText(MireParseIpv4("10.1.2.3", &address)));
    if (!MireNetStartup()) return 1;

    char text[64];
    uint32_t size = sizeof text;
    if (MireParseIpv4("010.1.2", &address) != MIRE_OK ||
        MireFormatIpv4(address, text, &size) != MIRE_OK)
        return 1;
    printf("010.1.2 is %s\n", text); /* no part is octal; the last fills two bytes */

    uint8_t bytes[16];
    uint32_t length = sizeof bytes;
    size = sizeof text;
    if (MireParseAddress(MIRE_ADDR_IPV6, "[FE80:0:0:0:0:5EFE:102:304%7]:80", bytes, &length) !=
            MIRE_OK ||
        MireFormatAddress(MIRE_ADDR_IPV6, bytes, length, text, &size) != MIRE_OK)
        return 1;
    printf("%s, link-local: %d\n", text, (int)MireIsIpv6LinkLocal(bytes));
    MireNetShutdown();
    return 0;
}
