/*
 * Win32 helpers that end a thread, lengthen its exit through a fiber-local slot's callback, and
 * hold the process on one processor for an object's lifetime.
 */
#include <windows.h>

#include "thread_platform.h"

namespace threadtest {
namespace {

DWORD delaySlot = FLS_OUT_OF_INDEXES;
INIT_ONCE delayOnce = INIT_ONCE_STATIC_INIT;

// Windows calls this as a thread exits, with the slot's value: the delay itself, not an address.
void WINAPI SleepAtEnd(void* milliseconds) {
    if (milliseconds != nullptr)
        Sleep(static_cast<DWORD>(reinterpret_cast<uintptr_t>(milliseconds)));
}

BOOL CALLBACK MakeDelaySlot(INIT_ONCE*, void*, void**) {
    delaySlot = FlsAlloc(SleepAtEnd);
    return TRUE;
}

}  // namespace

void ExitThisThread() {
    ExitThread(0);
}

void DelayEndOfThisThread(uint32_t milliseconds) {
    InitOnceExecuteOnce(&delayOnce, MakeDelaySlot, nullptr, nullptr);
    FlsSetValue(delaySlot, reinterpret_cast<void*>(uintptr_t{milliseconds}));
}

OneProcessor::OneProcessor() {
    DWORD_PTR process, system;
    GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
    *reinterpret_cast<DWORD_PTR*>(saved_) = process;
    // Keeps only the lowest allowed processor: 0b1100 & 0b0100 gives 0b0100.
    SetProcessAffinityMask(GetCurrentProcess(), process & (~process + 1));
}

OneProcessor::~OneProcessor() {
    SetProcessAffinityMask(GetCurrentProcess(), *reinterpret_cast<DWORD_PTR*>(saved_));
}

void SystemSleep(uint32_t milliseconds) {
    Sleep(milliseconds);
}

}  // namespace threadtest
