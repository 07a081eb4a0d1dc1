#include <windows.h>

#include "identity.h"

// The library's entry point, called by the runtime start-up on attach and detach.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    return HandleProcessNotification(reason);
}
