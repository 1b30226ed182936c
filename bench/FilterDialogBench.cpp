// The filter dialog's "match anywhere, any case" over 1,000,000 SQLite rows, beside the same
// LIKE through SQLite's C interface on the same file; and the locate engine finding the last
// row, beside SQLite's own search for it. The dialog's SQL path rewrites the query's text and
// reopens it; its client path filters the table's records one by one. On the SQL path a round
// is the filter and its clearing (the query's own text back, all the rows read again), on both
// sides. Ours and the peer take turns in one run, five rounds each; the summary prints the
// medians' ratios (ours / peer).

#include "BenchData.h"
#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "platform/base/Strings.h"
#include "platform/data/SQLiteDataSet.h"

#include "BenchInterleave.h"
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

// Opens the filter dialog's data set over the table (SQL path: over a query of it).
struct TOursFilter {
    TComponent Owner{nullptr};
    TSQLiteDataSet* DS = new TSQLiteDataSet(&Owner);
    TdaFilterDialog* F = new TdaFilterDialog(&Owner);
    explicit TOursFilter(bool Sql) {
        DS->SetDatabaseName(Utf8ToString(DatabaseFile()));
        if (Sql)
            DS->SetSQL(u"SELECT * FROM items");
        else
            DS->SetTableName(u"items");
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        F->SetDataSource(Source);
        if (Sql) {
            F->SetFilterMethod(fdByQueryModify);
            F->FieldsFetchMethod = fmUseTFields;
        }
        DS->Open();
        if (Sql) F->InitFields();
    }
    void Apply(benchmark::State& State) {
        SetCriterion(*F);
        F->ApplyFilter();
        if (DS->RecordCount() != WantedRows) State.SkipWithError("wrong rows");
    }
};

struct TPeerSqlite {
    sqlite3* Db = nullptr;
    TPeerSqlite() { sqlite3_open_v2(DatabaseFile().c_str(), &Db, SQLITE_OPEN_READWRITE, nullptr); }
    ~TPeerSqlite() { sqlite3_close(Db); }
    void Filter(benchmark::State& State) {
        if (Rows("SELECT * FROM items WHERE upper(NAME) LIKE '%AME99999%'") != WantedRows)
            State.SkipWithError("wrong rows");
    }
    // What clearing the filter does: the table's rows read again, each value taken.
    void ReadAll(benchmark::State& State) {
        if (Rows("SELECT * FROM items") != RowCount) State.SkipWithError("wrong rows");
    }
    // The rows of Sql, each row's values taken as a data set takes them.
    int Rows(const char* Sql) {
        sqlite3_stmt* S;
        sqlite3_prepare_v2(Db, Sql, -1, &S, nullptr);
        int Rows = 0;
        double Sum = 0;
        while (sqlite3_step(S) == SQLITE_ROW) {
            ++Rows;
            Sum += sqlite3_column_int(S, 0) + sqlite3_column_double(S, 2) +
                   Utf8ToString(reinterpret_cast<const char*>(sqlite3_column_text(S, 1))).size();
        }
        sqlite3_finalize(S);
        benchmark::DoNotOptimize(Sum);
        return Rows;
    }
};

// Ours and SQLite take turns round by round, so that both meet the same load of the machine.
void FilterSql(benchmark::State& State) {
    TOursFilter Ours(true);
    TPeerSqlite Peer;
    RunInterleaved(
        State, "Filter/ours-sql",
        [&] {
            Ours.Apply(State);
            Ours.F->ClearFilter();
            Ours.DS->Open(); // clearing leaves the query closed
            if (Ours.DS->RecordCount() != RowCount) State.SkipWithError("wrong rows after clearing");
        },
        [&] {
            Peer.Filter(State);
            Peer.ReadAll(State);
        });
}

void FilterClient(benchmark::State& State) {
    TOursFilter Ours(false);
    TPeerSqlite Peer;
    RunInterleaved(
        State, "Filter/ours-client", [&] { Ours.Apply(State); }, [&] { Peer.Filter(State); },
        [&] { Ours.DS->SetFiltered(false); }, [] {});
}

void LocateLast(benchmark::State& State) {
    TSQLiteDataSet DS(nullptr);
    DS.SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS.SetTableName(u"items");
    DS.Open();
    TPeerSqlite Peer;
    const String Key = u"NAME" + IntToStr(RowCount);
    const std::string PeerKey = "NAME" + std::to_string(RowCount);
    RunInterleaved(
        State, "LocateLast/ours",
        [&] {
            DS.First();
            if (!daLocateFieldValue(true, &DS, u"NAME", false, false, mtExactMatch, Key))
                State.SkipWithError("not found");
        },
        [&] {
            sqlite3_stmt* S;
            sqlite3_prepare_v2(Peer.Db, "SELECT rowid FROM items WHERE upper(NAME) = ? LIMIT 1", -1, &S,
                               nullptr);
            sqlite3_bind_text(S, 1, PeerKey.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(S) != SQLITE_ROW) State.SkipWithError("not found");
            sqlite3_finalize(S);
        });
}

} // namespace

int main(int argc, char** argv) {
    for (auto* Run : {benchmark::RegisterBenchmark("Filter/ours-sql", FilterSql),
                      benchmark::RegisterBenchmark("Filter/ours-client", FilterClient),
                      benchmark::RegisterBenchmark("LocateLast/ours", LocateLast)})
        Run->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nOver %d rows, against SQLite's C interface:\n", RowCount);
    PrintInterleaved();
    benchmark::Shutdown();
    std::filesystem::remove(DatabaseFile());
    return 0;
}
