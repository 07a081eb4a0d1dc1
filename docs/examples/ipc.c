/* A counter in shared memory under a named mutex. Every process that creates or opens the
 * same names meets on the same block and the same mutex; here a second record stands in for
 * a second process. */
#include <stdio.h>

#include "mire_ipc.h"
#include "mire_runtime.h"

int main(void) {
    MireWChar wide[48];
    MireObject* record =
        MireBuildObjectName("example", wide, sizeof wide, sizeof(MireObject), MIRE_OBJECT_MUTEX);
    if (record == NULL) return 1;
    printf("the mutex \"example\" is %s in the system\n", record->name);
    MireFree(record);

    char name[32]; /* one name per run, so that runs side by side do not meet */
    snprintf(name, sizeof name, "example-%u", (unsigned)MireGetThreadId());
    MireInitialize(); /* objects from now on carry the access list of their flags */
    MireObject* mutex = MireCreateMutex(name);
    MireObject* block = MireCreateSharedMemory(name, sizeof(uint32_t));
    MireObject* other = MireOpenSharedMemory(name);
    if (mutex == NULL || block == NULL || other == NULL) return 1;

    uint32_t* counter = MireGetSharedMemoryAddress(block);
    for (int i = 0; i < 3; ++i) {
        if (MireLockMutex(mutex, 1000) != MIRE_OK) return 1;
        ++*counter;
        MireUnlockMutex(mutex);
    }
    printf("counter %u, through the second record %u\n", (unsigned)*counter,
           (unsigned)*(uint32_t*)MireGetSharedMemoryAddress(other));

    MireCloseSharedMemory(other);
    MireCloseSharedMemory(block); /* the last close in the machine removes the name */
    MireCloseMutex(mutex);
    MireTerminate();
    return 0;
}
