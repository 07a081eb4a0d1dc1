// One VYRNGetSysType call through the shipped library against the bare work it stands for:
// load the base library, look up its two entry points, make its host call and its three
// SMBIOS commands, unload it, all with the platform loader directly.
#include <stdlib.h>
#include <string.h>

#include <benchmark/benchmark.h>

#include "basehw.h"
#include "bench_ratio.h"
#include "vyrncfg.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The platform loader, called directly.
#if defined(_WIN32)
constexpr char kConfigLibrary[] = "vyrncfg.dll";
void* Load(const char* name) {
    return LoadLibraryA(name);
}
void* Find(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void Unload(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}
#else
constexpr char kConfigLibrary[] = "libvyrncfg.so";
void* Load(const char* name) {
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}
void* Find(void* module, const char* name) {
    return dlsym(module, name);
}
void Unload(void* module) {
    dlclose(module);
}
#endif

using GetTypeFn = int32_t(VYRN_CALL*)(uint32_t*);

void SysTypeThroughLibrary(benchmark::State& state) {
    void* library = Load(kConfigLibrary);
    auto getSysType =
        library != nullptr ? reinterpret_cast<GetTypeFn>(Find(library, "VYRNGetSysType")) : nullptr;
    if (getSysType == nullptr) {
        state.SkipWithError("the config library was not found");
        return;
    }
    for (auto _ : state) {
        uint32_t type = 0;
        benchmark::DoNotOptimize(getSysType(&type));
    }
    Unload(library);
}

void BareLoaderCycle(benchmark::State& state) {
    for (auto _ : state) {
        void* module = Load(QWVBAS_MODULE_NAME);
        if (module == nullptr) {
            state.SkipWithError("qwvbas32.dll not found");
            return;
        }
        auto hostInfo = reinterpret_cast<QwvbasHostInfoExFn>(Find(module, QWVBAS_HOSTINFO_NAME));
        auto command = reinterpret_cast<QwvbasSmbiosCommandFn>(Find(module, QWVBAS_SMBIOS_NAME));
        if (hostInfo == nullptr || command == nullptr) {
            state.SkipWithError("qwvbas32.dll not found");
            return;
        }
        uint32_t a = 0, b = 0, c = 0;
        benchmark::DoNotOptimize(hostInfo(&a, &b, &c));
        uint8_t request[basehw::kRequestSize] = {};
        basehw::Put32(request, basehw::kCommand, basehw::kProbe);
        benchmark::DoNotOptimize(command(request));
        memset(request, 0, sizeof request);
        basehw::Put32(request, basehw::kCommand, basehw::kTableInfo);
        benchmark::DoNotOptimize(command(request));
        uint16_t length = basehw::Get16(request, basehw::kTableLength);
        void* buffer = malloc(length);
        basehw::Put32(request, basehw::kCommand, basehw::kStructure);
        basehw::Put8(request, basehw::kStructureType, basehw::kIpmiDeviceType);
        basehw::Put16(request, basehw::kStructureLength, length);
        basehw::PutAddress(request, basehw::kStructureBuffer, buffer);
        benchmark::DoNotOptimize(command(request));
        free(buffer);
        Unload(module);
    }
}

BENCHMARK(SysTypeThroughLibrary);
BENCHMARK(BareLoaderCycle);
MIRE_BENCH_RATIO("SysTypeThroughLibrary", "BareLoaderCycle",
                 "the same loads, lookups and calls through the loader directly");

}  // namespace
