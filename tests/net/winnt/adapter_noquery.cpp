// A stand-in adapter library without the adapter query, as on systems older than the query.
#include <windows.h>

extern "C" __declspec(dllexport) DWORD WINAPI GetNumberOfInterfaces(PDWORD count) {
    *count = 0;
    return NO_ERROR;
}
