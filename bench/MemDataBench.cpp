// Appending records one by one (Append, set the fields, Post) to the in-memory dataset, open
// and unfiltered, at 10,000 and 100,000 rows, without an index and with a unique one. Appending grows in
// proportion to the rows: the summary prints how many times the larger run costs the smaller (at most 12 is
// the mark).
//   build/bench/bench_memdata

#include "platform/base/Strings.h"
#include "platform/data/MemDataSet.h"

#include "BenchTimes.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

void Append(benchmark::State& State, int Rows, bool Keyed) {
    for (auto _ : State) {
        // Only the appends are timed: making the dataset and freeing its records are not.
        State.PauseTiming();
        auto DS = std::make_unique<TMemDataSet>(nullptr);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 30);
        DS->FieldDefs().Add(u"PRICE", ftFloat);
        if (Keyed) DS->IndexDefs().Add(u"PrimaryKey", u"ID", ixPrimary | ixUnique);
        DS->Open();
        TField *Id = DS->FieldByName(u"ID"), *Name = DS->FieldByName(u"NAME"),
               *Price = DS->FieldByName(u"PRICE");
        State.ResumeTiming();
        for (int I = 0; I < Rows; ++I) {
            DS->Append();
            Id->SetAsInteger(I);
            Name->SetAsString(u"part " + IntToStr(I));
            Price->SetAsFloat(I * 0.25);
            DS->Post();
        }
        benchmark::DoNotOptimize(DS->RecordCount());
        State.PauseTiming();
        DS.reset();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * Rows);
}

} // namespace

int main(int argc, char** argv) {
    for (const char* Kind : {"Append", "AppendKeyed"})
        for (const int Rows : {10000, 100000})
            benchmark::RegisterBenchmark((std::string(Kind) + "/" + std::to_string(Rows)).c_str(), Append,
                                         Rows, std::string(Kind) == "AppendKeyed")
                ->Iterations(1)
                ->Repetitions(5)
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    // The processor time is the cost; on a shared machine the wall-clock time also counts the
    // time others ran.
    std::printf(
        "\nMedians of 5 repetitions, 100,000 rows against 10,000 (10 is linear, 12 the mark for Append;\n"
        "a unique index adds a logarithm: its keys are kept sorted):\n");
    for (const std::string Kind : {"Append", "AppendKeyed"}) {
        const auto *Large = Reporter.Find(Kind + "/100000"), *Small = Reporter.Find(Kind + "/10000");
        if (!Large || !Small) continue;
        std::printf(
            "%-12s processor time %8.2f ms / %6.2f ms   ratio %5.2f   wall clock %8.2f ms / %6.2f ms   "
            "ratio %5.2f\n",
            Kind.c_str(), Large->Cpu * 1e3, Small->Cpu * 1e3, Large->Cpu / Small->Cpu, Large->Real * 1e3,
            Small->Real * 1e3, Large->Real / Small->Real);
    }
    benchmark::Shutdown();
    return 0;
}
