// Exporting 100,000 records of a data grid to each format, beside Python's csv writer writing the
// same rows, run from this benchmark in the same run (its own clock times the writing alone, the
// rows made beforehand). The ratios printed at the end are ours / Python's csv, per export.
//   build/bench/bench_grid_export

#include "BenchData.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "platform/base/DateTime.h"
#include "platform/base/Strings.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"

#include "BenchScreen.h"
#include "BenchTimes.h"
#include <QApplication>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int RecordCount = 100000;

const std::string& Folder() {
    static const std::string F = BenchMakeFolder("export-bench");
    return F;
}

// The rows, in an SQLite file made once (the in-memory dataset rebuilds its view on each post).
std::string DatabaseFile() {
    const std::string Name = Folder() + "/rows.sqlite";
    WriteItemsTable(Name, "t", RecordCount, true, 0.25);
    return Name;
}

struct TExportGrid {
    TForm Form{nullptr};
    TSQLiteDataSet* DS = new TSQLiteDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    TExportGrid() {
        DS->SetDatabaseName(Utf8ToString(DatabaseFile()));
        DS->SetTableName(u"t");
        DS->Open();
        Source->SetDataSet(DS);
        Form.SetBounds(0, 0, 600, 300);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 580, 260);
        Form.Show();
        Grid->SetDataSource(Source);
        Application->ProcessMessages();
    }
};

TExportGrid& Grid() {
    static TExportGrid* G = new TExportGrid; // lives to the end: the application goes first
    return *G;
}

void BM_Export(benchmark::State& State, TdaGridExportType Type, TdaGridExportEnocodingType Encoding) {
    TExportGrid& G = Grid();
    TdaExportOptions* E = G.Grid->ExportOptions();
    E->SetExportType(Type);
    E->SetEncoding(Encoding);
    E->SetFileName(Utf8ToString(Folder() + "/export.out"));
    for (auto _ : State)
        E->Save();
    State.counters["bytes"] = double(std::filesystem::file_size(Folder() + "/export.out"));
}

// Python makes the rows, then times its csv writer over them; the benchmark takes that time.
void BM_PythonCsv(benchmark::State& State) {
    const std::string Script =
        "import csv, sys, time\n"
        "rows = [(i, 'name%d' % i, 'Oslo' if i % 2 else 'Bergen', repr(i * 0.25)) for i in range(1, " +
        std::to_string(RecordCount) +
        " + 1)]\n"
        "t = time.perf_counter()\n"
        "with open(sys.argv[1], 'w', newline='', encoding='utf-16') as f:\n"
        "    w = csv.writer(f, quoting=csv.QUOTE_ALL)\n"
        "    w.writerow(['ID', 'NAME', 'CITY', 'PRICE'])\n"
        "    w.writerows(rows)\n"
        "print(time.perf_counter() - t)\n";
    const std::string ScriptFile = Folder() + "/peer.py";
    if (FILE* F = std::fopen(ScriptFile.c_str(), "w")) {
        std::fputs(Script.c_str(), F);
        std::fclose(F);
    }
    const std::string Command = "python3 '" + ScriptFile + "' '" + Folder() + "/peer.csv'";
    for (auto _ : State) {
        FILE* P = popen(Command.c_str(), "r");
        double Seconds = 0;
        if (!P || std::fscanf(P, "%lf", &Seconds) != 1) State.SkipWithError("python3 failed");
        if (P) pclose(P);
        State.SetIterationTime(Seconds);
    }
}

BENCHMARK_CAPTURE(BM_Export, text_utf16, dagetTxt, daetUnicode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Export, text_utf8, dagetTxt, daetUTF8)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Export, html, dagetHTML, daetUTF8)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Export, xml, dagetXML, daetUTF8)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Export, sylk, dagetSYLK, daetDefault)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PythonCsv)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    RegisterPlatformGuiClasses();
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto* Peer = Reporter.Find("BM_PythonCsv/iterations:5/manual_time");
    std::printf("\nExporting %d records, ours / Python's csv writer:\n", RecordCount);
    for (const char* Name : {"text_utf16", "text_utf8", "html", "xml", "sylk"}) {
        const auto* Ours = Reporter.Find(std::string("BM_Export/") + Name + "/iterations:5");
        if (Ours && Peer)
            std::printf("  %-10s ours %.1f ms, csv %.1f ms, ratio %.2f\n", Name, Ours->Real * 1e3,
                        Peer->Real * 1e3, Ours->Real / Peer->Real);
    }
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
