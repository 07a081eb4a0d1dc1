// Device names from the database converted from Debian's pci.ids, against libpci's
// pci_lookup_name over the same pci.ids: cold (a fresh access, which parses the whole list
// before its first answer) and warm (the list already in libpci's hash table). Ours reads
// the file afresh on every call, so a vendor near the start, in the middle and near the end
// of the file are measured. Each lookup asks for the vendor's and the device's names.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include <benchmark/benchmark.h>
// libpci's header declares C functions without saying so.
extern "C" {
#include <pci/pci.h>
}

#include "bench_ratio.h"
#include "mire_config.h"
#include "pciids2db.h"

namespace {

constexpr const char* kPciIds = "/usr/share/misc/pci.ids";
constexpr int kFlags = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

struct Target {
    uint32_t vendor, device;
};

struct Data {
    std::string database;
    Target targets[3];  // near the start, in the middle, near the end
};

// The last device of the vendor at `index`, or of the first vendor after it with devices.
Target DeviceAt(const pciids::List& list, size_t index) {
    while (index + 1 < list.size() && list[index].devices.empty())
        ++index;
    while (list[index].devices.empty())
        --index;
    return {list[index].id, list[index].devices.back().id};
}

// Built once and never destroyed, so the removal of the file at exit can still name it.
const Data& TheData() {
    static const Data& data = *[] {
        auto* made = new Data;
        Data& d = *made;
        std::string text;
        pciids::List list;
        std::string error;
        if (!pciids::ReadWholeFile(kPciIds, &text) || !pciids::Parse(text, &list, &error)) {
            fprintf(stderr, "cannot read %s %s (scripts/setup.sh installs it)\n", kPciIds,
                    error.c_str());
            exit(1);
        }
        const char* tmp = getenv("TMPDIR");
        d.database = std::string(tmp != nullptr ? tmp : "/tmp") + "/mire-bench-pci-" +
                     std::to_string(getpid()) + ".db";
        if (!pciids::WriteWholeFile(d.database, pciids::ToDatabase(list))) {
            fprintf(stderr, "cannot write %s\n", d.database.c_str());
            exit(1);
        }
        atexit([] { remove(TheData().database.c_str()); });
        d.targets[0] = DeviceAt(list, list.size() / 100);
        d.targets[1] = DeviceAt(list, list.size() / 2);
        d.targets[2] = DeviceAt(list, list.size() - 1);
        return made;
    }();
    return data;
}

void Ours(benchmark::State& state, int where) {
    const Data& data = TheData();
    const Target t = data.targets[where];
    char vendor[256];
    char device[256];
    for (auto _ : state) {
        uint32_t vendorSize = sizeof vendor;
        uint32_t deviceSize = sizeof device;
        const MireStatus status =
            MireLookupDeviceNames(t.vendor, t.device, 0, 0, data.database.c_str(), vendor,
                                  &vendorSize, device, &deviceSize);
        if (status != MIRE_OK) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(vendor);
        benchmark::DoNotOptimize(device);
    }
}

pci_access* NewAccess() {
    pci_access* access = pci_alloc();
    pci_set_name_list_path(access, const_cast<char*>(kPciIds), 0);
    return access;
}

bool LibpciLookup(pci_access* access, const Target& t, char* vendor, char* device) {
    return pci_lookup_name(access, vendor, 256, PCI_LOOKUP_VENDOR | kFlags,
                           static_cast<int>(t.vendor)) != nullptr &&
           pci_lookup_name(access, device, 256, PCI_LOOKUP_DEVICE | kFlags,
                           static_cast<int>(t.vendor), static_cast<int>(t.device)) != nullptr;
}

// A fresh access per lookup: the list is parsed before the first answer. libpci builds the
// same table whichever identifier is asked for, so one target stands for all.
void LibpciCold(benchmark::State& state) {
    const Target t = TheData().targets[2];
    char vendor[256];
    char device[256];
    for (auto _ : state) {
        pci_access* access = NewAccess();
        const bool found = LibpciLookup(access, t, vendor, device);
        pci_cleanup(access);
        if (!found) {
            state.SkipWithError("libpci lookup failed");
            break;
        }
        benchmark::DoNotOptimize(vendor);
    }
}

void LibpciWarm(benchmark::State& state, int where) {
    const Target t = TheData().targets[where];
    char vendor[256];
    char device[256];
    pci_access* access = NewAccess();
    LibpciLookup(access, t, vendor, device);
    for (auto _ : state) {
        if (!LibpciLookup(access, t, vendor, device)) {
            state.SkipWithError("libpci lookup failed");
            break;
        }
        benchmark::DoNotOptimize(vendor);
    }
    pci_cleanup(access);
}

// A vendor near the start of the file, in the middle, near the end.
BENCHMARK_CAPTURE(Ours, start, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, middle, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Ours, end, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(LibpciCold)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LibpciWarm, start, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LibpciWarm, middle, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LibpciWarm, end, 2)->Unit(benchmark::kMicrosecond);

#define MIRE_LIBPCI_COLD "libpci's pci_lookup_name, a fresh access (parses pci.ids first)"
#define MIRE_LIBPCI_WARM "libpci's pci_lookup_name, the list already parsed"
MIRE_BENCH_RATIO("Ours/start", "LibpciCold", MIRE_LIBPCI_COLD);
MIRE_BENCH_RATIO("Ours/middle", "LibpciCold", MIRE_LIBPCI_COLD);
MIRE_BENCH_RATIO("Ours/end", "LibpciCold", MIRE_LIBPCI_COLD);
MIRE_BENCH_RATIO("Ours/start", "LibpciWarm/start", MIRE_LIBPCI_WARM);
MIRE_BENCH_RATIO("Ours/middle", "LibpciWarm/middle", MIRE_LIBPCI_WARM);
MIRE_BENCH_RATIO("Ours/end", "LibpciWarm/end", MIRE_LIBPCI_WARM);

}  // namespace
