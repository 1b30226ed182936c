// Scrolling a data grid over the SQLite dataset page by page, 1,000,000 records, beside Qt's own
// QTableView over a QSqlTableModel of the same table (QSQLITE driver) in the same run. One
// iteration moves one page down (back to the top after the last one) and lets the event loop
// run: both grids are painted by the toolkit's own paint path, and the area of the paint events
// is counted ("px" per page). The two take turns page by page in one run. The database lives in
// the benchmark's own temporary folder. The ratio printed at the end is ours / peer, per page,
// of the medians.
//   build/bench/bench_dbgrid

#include "BenchData.h"
#include "DBGridBenchPeer.h"

#include "dataaware/grids/daDBGrid.h"
#include "platform/base/Strings.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"

#include <QApplication>
#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "BenchInterleave.h"
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int RecordCount = 1000000;

const std::string& Folder() {
    static const std::string F = BenchMakeFolder("dbgrid-bench");
    return F;
}

const std::string& DatabaseFile() {
    static const std::string File = [] {
        const std::string Name = Folder() + "/items.sqlite";
        WriteItemsTable(Name, "items", RecordCount, true, 0.25);
        return Name;
    }();
    return File;
}

void BM_GridPage(benchmark::State& State) {
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Utf8ToString(DatabaseFile()));
    DS->SetTableName(u"items");
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaCustomDBGrid(&Form);
    Form.SetBounds(0, 0, GridBenchWidth + 20, GridBenchHeight + 20);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, GridBenchWidth, GridBenchHeight);
    Form.Show();
    Grid->HandleNeeded();
    Grid->SetDataSource(Source);
    DS->Open();
    Application->ProcessMessages();
    PeerOpen(DatabaseFile());
    const int Page = Grid->VisibleRowCount();
    RunInterleaved(
        State, "page down", "QTableView",
        [&] {
            if (DS->Eof() || DS->RecNo() + Page > RecordCount)
                DS->First();
            else
                DS->MoveBy(Page);
            Application->ProcessMessages();
        },
        [] { PeerPageDownAndPaint(); }, [] { return TPaintCounter::Pixels(); });
    // The table's ratio too is the medians' (see the headline in main).
    State.counters["ratio"] = State.counters["median_ratio"];
    State.counters["rows_per_page"] = Page;
    State.counters["buffered"] = DS->BufferCount();
    State.counters["top_row"] = PeerTopRow();
    PeerClose();
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TBitmap Picture(GridBenchWidth, GridBenchHeight);
        Grid->PaintTo(Picture.Canvas(), 0, 0);
        TPicture P;
        P.SetGraphic(&Picture);
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/dbgrid-bench.png"));
    }
}

BENCHMARK(BM_GridPage)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    TPaintCounter Counter;
    RegisterPlatformGuiClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nOver %d records, per page:\n", RecordCount);
    PrintInterleaved();
    // The headline is the medians' ratio: the peer fetches its rows in batches, so a few of its
    // pages pay for many and its mean is not what a page costs.
    for (const TInterleavedResult& R : InterleavedResults())
        std::printf("\nHeadline (medians per page): ours %.3f ms, %s %.3f ms, ratio %.2f\n",
                    R.OursMedian * 1e3, R.Peer.c_str(), R.PeerMedian * 1e3,
                    R.PeerMedian > 0 ? R.OursMedian / R.PeerMedian : 0.0);
    benchmark::Shutdown();
    std::filesystem::remove_all(Folder());
    return 0;
}
