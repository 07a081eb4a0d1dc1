/* A thread that converts UTF-8 to UTF-16 with the size protocol (ask, allocate, convert),
 * and the thread that made it joining it. */
#include <stdio.h>

#include "mire_runtime.h"

struct Work {
    const char* text;
    uint32_t units;
    MireStatus status;
};

static void MIRE_CALLBACK Convert(void* argument) {
    struct Work* work = argument;
    uint32_t size = 0;
    work->status = MireUtf8ToUtf16(NULL, &size, work->text); /* the size, terminator included */
    if (work->status != MIRE_OK) return;
    MireWChar* wide = MireAlloc(size);
    if (wide == NULL) {
        work->status = MIRE_E_NO_MEMORY;
        return;
    }
    work->status = MireUtf8ToUtf16(wide, &size, work->text);
    work->units = size / sizeof(MireWChar) - 1;
    MireFree(wide);
}

int main(void) {
    struct Work work = {"Grüße, 🌍!", 0, MIRE_OK};
    MireThread* thread = MireCreateThread(Convert, &work);
    if (thread == NULL || MireJoinThread(thread) != MIRE_OK) return 1;
    printf("%u UTF-16 units: %s\n", (unsigned)work.units, MireStatusText(work.status));

    struct Work broken = {"a\x80", 0, MIRE_OK}; /* a continuation byte that starts nothing */
    Convert(&broken);
    printf("malformed text: %s\n", MireStatusText(broken.status));
    return 0;
}
