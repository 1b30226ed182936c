// Finding the node at the bottom of a 1,000,000-node tree: our tree walking every visible node,
// our tree with its position cache filled by the worker thread, and Qt's QTreeView::indexAt,
// with the ratios printed at the end.

#include "BenchScreen.h"
#include "BenchTimes.h"

#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "tree/BaseLeanTree.h"
#include "tree/Tree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The tree has 1000 parents of 999 children each, so 1000 × (999 + 1) = 1,000,000 nodes; the Qt
// model derives its row count from the same two constants.
constexpr int Parents = 1000;
constexpr int ChildrenEach = 999;

// Qt's rows: 1,000,000 of them in one level (a view lays out a flat model fastest).
class TRowsModel : public QAbstractItemModel {
public:
    // Rows exist only at the top level: any valid parent yields an invalid index, which keeps the
    // model flat.
    QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override {
        return Parent.isValid() ? QModelIndex() : createIndex(Row, Column);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& Parent) const override {
        // At the root this is 1000 × 1000 = 1,000,000 rows; under any row it is 0, so nothing
        // nests.
        return Parent.isValid() ? 0 : Parents * (ChildrenEach + 1);
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& Index, int Role) const override {
        return Role == Qt::DisplayRole ? QVariant(QString::number(Index.row())) : QVariant();
    }
};

// Builds our 400×400 tree on a form, fills it with every node, expands it all and scrolls to the
// end, so that each benchmark queries the same bottom row.
struct TOurs {
    TForm Form{nullptr};
    TBaseLeanTree* Tree = new TBaseLeanTree(&Form);
    TOurs() {
        Form.SetBounds(0, 0, 420, 420);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 400, 400);
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
        Tree->HandleNeeded();
        // Brackets the million AddChild calls in one update.
        Tree->BeginUpdate();
        for (int P = 0; P < Parents; ++P) {
            PLeanNode Parent = Tree->AddChild(nullptr);
            for (int C = 0; C < ChildrenEach; ++C)
                Tree->AddChild(Parent);
        }
        Tree->EndUpdate();
        // Expands before scrolling so that RangeY counts every child row; the offset is minus that
        // whole range.
        Tree->FullExpand();
        Tree->SetOffsetY(-static_cast<int>(Tree->RangeY()));
    }
    // The last pixel row of the client area: a ClientHeight of 400 gives 399.
    int Bottom() const { return Tree->ClientHeight() - 1; }
};

void BM_GetNodeAtWalk(benchmark::State& State) {
    TOurs Ours;
    // No message has been handled: the worker's states have not reached the tree yet.
    if (Ours.Tree->TreeStates().Contains(tsUseCache)) State.SkipWithError("the cache is in use");
    for (auto _ : State)
        benchmark::DoNotOptimize(Ours.Tree->GetNodeAt(0, Ours.Bottom()));
}

void BM_GetNodeAtCache(benchmark::State& State) {
    TOurs Ours;
    // Handles messages until the tree states include tsUseCache, so the timed calls below use the
    // cache.
    while (!Ours.Tree->TreeStates().Contains(tsUseCache))
        Application->ProcessMessages();
    for (auto _ : State)
        benchmark::DoNotOptimize(Ours.Tree->GetNodeAt(0, Ours.Bottom()));
}

void BM_QTreeViewIndexAt(benchmark::State& State) {
    TRowsModel Model;
    QTreeView View;
    // With uniform heights, the view can locate a row from a y position without measuring each
    // row.
    View.setUniformRowHeights(true);
    View.setModel(&Model);
    View.resize(400, 400);
    View.show();
    // Lets the view lay out first, so that the scroll bar's maximum is known before it is set.
    QApplication::processEvents();
    View.verticalScrollBar()->setValue(View.verticalScrollBar()->maximum());
    QApplication::processEvents();
    // x = 5 falls inside the only column, and y is the viewport's last pixel row.
    const QPoint Bottom(5, View.viewport()->height() - 1);
    for (auto _ : State)
        benchmark::DoNotOptimize(View.indexAt(Bottom));
}

BENCHMARK(BM_GetNodeAtWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetNodeAtCache)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTreeViewIndexAt)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen screen before QApplication is constructed.
    UseOffscreenScreen();
    QApplication App(argc, argv);
    RegisterTreeClasses();
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto *Walk = Reporter.Find("BM_GetNodeAtWalk"), *Cache = Reporter.Find("BM_GetNodeAtCache"),
               *Qt = Reporter.Find("BM_QTreeViewIndexAt");
    // A ratio is printed only when both results are found, for example when a filter has not
    // skipped either benchmark.
    if (Walk && Cache)
        std::printf("GetNodeAt at the bottom of 1,000,000 nodes: with the cache / walking = %.4f\n",
                    Cache->Real / Walk->Real);
    if (Cache && Qt)
        std::printf("GetNodeAt with the cache / QTreeView::indexAt = %.3f\n", Cache->Real / Qt->Real);
    benchmark::Shutdown();
    return 0;
}
