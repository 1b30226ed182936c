// The SQLite dataset against SQLite's own C interface over the same file of 1,000,000 rows:
// a scan reading every row's fields, and a Locate of the last row by a text column (no index,
// so both read every row). Three repetitions each; the summary prints the medians' ratios
// (ours / peer), the layer's overhead.

#include "BenchData.h"
#include "platform/base/Strings.h"
#include "platform/data/SQLiteDataSet.h"

#include "BenchTimes.h"
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int RowCount = 1000000;

const std::string& DatabaseFile() {
    // The lambda runs once, on the first call, so all four benchmarks share one file; any file of
    // that name already there is removed first and written anew.
    static const std::string File = [] {
        const std::string Name = BenchTempDir() + "/morvane-data-bench.sqlite";
        std::filesystem::remove(Name);
        WriteItemsTable(Name, "items", RowCount, false, 0.5);
        return Name;
    }();
    return File;
}

void ScanOurs(benchmark::State& State) {
    TSQLiteDataSet DS(nullptr);
    DS.SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS.SetTableName(u"items");
    // Opening, field lookup and closing sit inside the timed loop, just as the SQLite side
    // prepares and finalizes its statement in each round.
    for (auto _ : State) {
        DS.Open();
        TField *Id = DS.FieldByName(u"ID"), *Name = DS.FieldByName(u"NAME"),
               *Price = DS.FieldByName(u"PRICE");
        double Sum = 0;
        // The three fields are summed so that no read can be dropped; the name counts by its
        // length.
        for (DS.First(); !DS.Eof(); DS.Next())
            Sum += Id->AsInteger() + Price->AsFloat() + Name->AsString().size();
        benchmark::DoNotOptimize(Sum);
        DS.Close();
    }
}

void ScanSqlite(benchmark::State& State) {
    sqlite3* Db;
    sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : State) {
        sqlite3_stmt* S;
        sqlite3_prepare_v2(Db, "SELECT ID, NAME, PRICE FROM items ORDER BY rowid", -1, &S, nullptr);
        double Sum = 0;
        // The name is turned into a String here as well, so that both sides pay for the same
        // conversion of the text.
        while (sqlite3_step(S) == SQLITE_ROW)
            Sum += sqlite3_column_int(S, 0) + sqlite3_column_double(S, 2) +
                   Utf8ToString(reinterpret_cast<const char*>(sqlite3_column_text(S, 1))).size();
        sqlite3_finalize(S);
        benchmark::DoNotOptimize(Sum);
    }
    sqlite3_close(Db);
}

void LocateOurs(benchmark::State& State) {
    TSQLiteDataSet DS(nullptr);
    DS.SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS.SetTableName(u"items");
    DS.Open();
    const String Key = u"name" + IntToStr(RowCount);
    for (auto _ : State) {
        // Each round starts from the first row, so that every Locate passes over the rows from the
        // top.
        DS.First();
        if (!DS.Locate(u"NAME", Key, 0)) State.SkipWithError("not found");
    }
}

void LocateSqlite(benchmark::State& State) {
    sqlite3* Db;
    sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string Key = "name" + std::to_string(RowCount);
    for (auto _ : State) {
        sqlite3_stmt* S;
        // The statement is prepared and bound in every round, and LIMIT 1 stops it at the first
        // match found.
        sqlite3_prepare_v2(Db, "SELECT rowid FROM items WHERE NAME = ? LIMIT 1", -1, &S, nullptr);
        sqlite3_bind_text(S, 1, Key.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(S) != SQLITE_ROW) State.SkipWithError("not found");
        sqlite3_finalize(S);
    }
    sqlite3_close(Db);
}

} // namespace

int main(int argc, char** argv) {
    struct {
        const char* Name;
        void (*Fn)(benchmark::State&);
    } const Runs[] = {{"Scan/ours", ScanOurs},
                      {"Scan/sqlite", ScanSqlite},
                      {"Locate/ours", LocateOurs},
                      {"Locate/sqlite", LocateSqlite}};
    // One iteration in each of three repetitions: a run is one whole pass, and the summary takes
    // the median of the three.
    for (const auto& R : Runs)
        benchmark::RegisterBenchmark(R.Name, R.Fn)
            ->Iterations(1)
            ->Repetitions(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // This reporter keeps each run's time under its name, which PrintRatio then pairs up by those
    // names.
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nMedians of 3 repetitions over %d rows (ratio = ours / peer):\n", RowCount);
    PrintRatio(Reporter, "Scan/ours", "Scan/sqlite");
    PrintRatio(Reporter, "Locate/ours", "Locate/sqlite");
    benchmark::Shutdown();
    // If no benchmark ran, this call first writes the file and then removes it.
    std::filesystem::remove(DatabaseFile());
    return 0;
}
