// A large settings file opened by the settings store, as the IDE opens its ".sto" at the start:
// the time to read it and the growth of the process's resident memory at its peak, for files of
// many keys in one section, many small sections and one long value, at 4, 26, 52 and 105 MB (the
// size of a ".sto" that once kept the IDE from showing its window; the last three double, so that
// time that grows faster than the size shows). The value is looked for, not read: what is measured
// is what the store holds, not the caller's copy of a value.
//
//   build/bench/bench_large_settings

#include "settings/KitAppIniStorage.h"

#include "platform/base/Files.h"
#include "platform/base/Strings.h"

#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Shape(int Kind, std::size_t Size) {
    std::string Bytes;
    Bytes.reserve(Size + 64);
    if (Kind == 0) {
        Bytes = "[Main]\r\n";
        for (int I = 0; Bytes.size() < Size; ++I)
            Bytes += "Key" + std::to_string(I) + "=value " + std::to_string(I) + "\r\n";
    } else if (Kind == 1) {
        for (int I = 0; Bytes.size() < Size; ++I)
            Bytes += "[Section" + std::to_string(I) + "]\r\nKey=value\r\n";
    } else {
        Bytes = "[Main]\r\nKey=" + std::string(Size, 'x') + "\r\n";
    }
    return Bytes;
}

void Open(benchmark::State& State, int Kind) {
    const std::size_t Size = std::size_t(State.range(0)) << 20;
    char Pattern[] = "/tmp/morvane-bench-XXXXXX";
    const std::string Folder = mkdtemp(Pattern);
    const std::string File = Folder + "/Morvane.sto";
    std::ofstream(File, std::ios::binary) << Shape(Kind, Size);
    long Peak = 0;
    for (auto _ : State) {
        // What earlier runs freed goes back first, so that the growth is this run's.
        HeapInUse();
        { std::ofstream("/proc/self/clear_refs") << "5"; }
        const long Before = ResidentKiB();
        TKitAppIniFileStorage Store(nullptr);
        Store.SetLocation(flCustom);
        Store.SetReadOnly(true);
        Store.SetFileName(Utf8ToString(File));
        benchmark::DoNotOptimize(Store.ValueStored(u"Main\\Key"));
        Peak = std::max(Peak, ProcessStatusKiB("VmHWM:") - Before);
    }
    State.counters["peak_growth_per_file_byte"] = double(Peak) * 1024 / double(Size);
    std::remove(File.c_str());
    std::remove(Folder.c_str());
}

void Sizes(benchmark::internal::Benchmark* B) {
    B->Arg(4)
        ->Arg(16)
        ->Arg(26)
        ->Arg(32)
        ->Arg(34)
        ->Arg(52)
        ->Arg(64)
        ->Arg(105)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
}

} // namespace

// The three shapes, each at 4, 16, 26, 32, 34, 52, 64 and 105 MB.
BENCHMARK_CAPTURE(Open, ManyKeys, 0)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, ManySections, 1)->Apply(Sizes);
BENCHMARK_CAPTURE(Open, OneLongValue, 2)->Apply(Sizes);

BENCHMARK_MAIN();
