// The filter dialog's "match anywhere, any case" over 1,000,000 SQLite rows, beside the same
// LIKE through SQLite's C interface on the same file; and the locate engine finding the last
// row, beside SQLite's own search for it. The dialog's SQL path rewrites the query's text and
// reopens it; its client path filters the table's records one by one. Three repetitions each;
// the summary prints the medians' ratios (ours / peer).

#include "BenchData.h"
#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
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
// "name99999" and "name999990" .. "name999999": 11 rows.
const char16_t* const Wanted = u"aME99999";
constexpr int WantedRows = 11;

const std::string& DatabaseFile() {
    static const std::string File = [] {
        const std::string Name = BenchTempDir() + "/morvane-filter-bench.sqlite";
        std::filesystem::remove(Name);
        WriteItemsTable(Name, "items", RowCount, false, 0.5);
        return Name;
    }();
    return File;
}

void SetCriterion(TdaFilterDialog& F) {
    TdaFilterDialog::FreeCriteria(F.FieldInfo.get());
    TdaFieldInfo* C = F.AddFieldInfo();
    C->FieldName = C->DisplayLabel = u"NAME";
    C->MatchType = fdMatchAny;
    C->FilterValue = Wanted;
}

void FilterOursSql(benchmark::State& State) {
    TComponent Owner(nullptr);
    auto* DS = new TSQLiteDataSet(&Owner);
    DS->SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS->SetSQL(u"SELECT * FROM items");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    F->SetFilterMethod(fdByQueryModify);
    F->FieldsFetchMethod = fmUseTFields;
    DS->Open();
    F->InitFields();
    for (auto _ : State) {
        SetCriterion(*F);
        F->ApplyFilter();
        if (DS->RecordCount() != WantedRows) State.SkipWithError("wrong rows");
        State.PauseTiming();
        F->ClearFilter(); // the query's own text back, reopened: not part of the measure
        State.ResumeTiming();
    }
}

void FilterOursClient(benchmark::State& State) {
    TComponent Owner(nullptr);
    auto* DS = new TSQLiteDataSet(&Owner);
    DS->SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS->SetTableName(u"items");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    DS->Open();
    for (auto _ : State) {
        SetCriterion(*F);
        F->ApplyFilter();
        if (DS->RecordCount() != WantedRows) State.SkipWithError("wrong rows");
        State.PauseTiming();
        DS->SetFiltered(false);
        State.ResumeTiming();
    }
}

void FilterSqlite(benchmark::State& State) {
    sqlite3* Db;
    sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    for (auto _ : State) {
        sqlite3_stmt* S;
        sqlite3_prepare_v2(Db, "SELECT * FROM items WHERE upper(NAME) LIKE '%AME99999%'", -1, &S, nullptr);
        int Rows = 0;
        double Sum = 0;
        while (sqlite3_step(S) == SQLITE_ROW) {
            ++Rows;
            Sum += sqlite3_column_int(S, 0) + sqlite3_column_double(S, 2) +
                   Utf8ToString(reinterpret_cast<const char*>(sqlite3_column_text(S, 1))).size();
        }
        sqlite3_finalize(S);
        if (Rows != WantedRows) State.SkipWithError("wrong rows");
        benchmark::DoNotOptimize(Sum);
    }
    sqlite3_close(Db);
}

void LocateOurs(benchmark::State& State) {
    TSQLiteDataSet DS(nullptr);
    DS.SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS.SetTableName(u"items");
    DS.Open();
    const String Key = u"NAME" + IntToStr(RowCount);
    for (auto _ : State) {
        DS.First();
        if (!daLocateFieldValue(true, &DS, u"NAME", false, false, mtExactMatch, Key)) State.SkipWithError("not found");
    }
}

void LocateSqlite(benchmark::State& State) {
    sqlite3* Db;
    sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr);
    const std::string Key = "NAME" + std::to_string(RowCount);
    for (auto _ : State) {
        sqlite3_stmt* S;
        sqlite3_prepare_v2(Db, "SELECT rowid FROM items WHERE upper(NAME) = ? LIMIT 1", -1, &S, nullptr);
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
    } const Runs[] = {{"Filter/ours-sql", FilterOursSql},
                      {"Filter/ours-client", FilterOursClient},
                      {"Filter/sqlite", FilterSqlite},
                      {"LocateLast/ours", LocateOurs},
                      {"LocateLast/sqlite", LocateSqlite}};
    for (const auto& R : Runs)
        benchmark::RegisterBenchmark(R.Name, R.Fn)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    std::printf("\nMedians of 3 repetitions over %d rows (ratio = ours / peer):\n", RowCount);
    PrintRatio(Reporter, "Filter/ours-sql", "Filter/sqlite");
    PrintRatio(Reporter, "Filter/ours-client", "Filter/sqlite");
    PrintRatio(Reporter, "LocateLast/ours", "LocateLast/sqlite");
    benchmark::Shutdown();
    std::filesystem::remove(DatabaseFile());
    return 0;
}
