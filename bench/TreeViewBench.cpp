// The library's tree view with 100,000 nodes (1,000 parents of 99 children), collapsed: expanding
// them all and painting the window into a picture, beside Qt's QTreeWidget with the same items
// doing the same; and one paint of the expanded tree scrolled to its middle. The ratios are
// printed at the end.
//   build/bench/bench_tree_view

#include "BenchScreen.h"
#include "BenchTimes.h"

#include "dataaware/grids/daTreeView.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Parents = 1000, ChildrenEach = 99; // 100,000 nodes
constexpr int ViewWidth = 400, ViewHeight = 600;

void KeepPicture(TBitmap* B, const char* Name) {
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TPicture P;
        P.SetGraphic(B);
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/" + Name));
    }
}

struct TOurs {
    TForm Form{nullptr};
    TdaTreeView* Tree = new TdaTreeView(&Form);
    std::unique_ptr<TBitmap> Picture = std::make_unique<TBitmap>(ViewWidth, ViewHeight);

    TOurs() {
        Form.SetBounds(0, 0, ViewWidth + 20, ViewHeight + 20);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, ViewWidth, ViewHeight);
        Tree->HandleNeeded();
        TdaTreeNodes* Items = Tree->Items();
        Items->BeginUpdate();
        int N = 0;
        for (int P = 0; P < Parents; ++P) {
            TdaTreeNode* Parent = Items->Add(nullptr, u"Node " + IntToStr(N++));
            for (int C = 0; C < ChildrenEach; ++C)
                Items->AddChild(Parent, u"Node " + IntToStr(N++));
        }
        Items->EndUpdate();
    }
    void Paint() {
        Tree->Invalidate();
        Tree->PaintTo(Picture->Canvas(), 0, 0);
    }
};

struct TPeer {
    QTreeWidget View;
    QImage Picture{ViewWidth, ViewHeight, QImage::Format_RGB32};

    TPeer() {
        View.setUniformRowHeights(true);
        View.setHeaderHidden(true);
        QList<QTreeWidgetItem*> Tops;
        int N = 0;
        for (int P = 0; P < Parents; ++P) {
            auto* Parent = new QTreeWidgetItem(QStringList(QStringLiteral("Node %1").arg(N++)));
            for (int C = 0; C < ChildrenEach; ++C)
                new QTreeWidgetItem(Parent, QStringList(QStringLiteral("Node %1").arg(N++)));
            Tops.append(Parent);
        }
        View.addTopLevelItems(Tops);
        View.resize(ViewWidth, ViewHeight);
        View.show();
        QApplication::processEvents();
    }
    void Paint() { View.render(&Picture); }
};

void BM_OurExpandAndPaint(benchmark::State& State) {
    TOurs Ours;
    for (auto _ : State) {
        State.PauseTiming();
        Ours.Tree->FullCollapse();
        Ours.Paint();
        State.ResumeTiming();
        Ours.Tree->FullExpand();
        Ours.Paint();
    }
    if (Ours.Tree->Items()->GetFirstNode()->GetNextVisible() != Ours.Tree->Items()->GetFirstNode()->GetFirstChild())
        State.SkipWithError("the tree did not expand");
    KeepPicture(Ours.Picture.get(), "tree-view-expanded.png");
}

void BM_QtExpandAndPaint(benchmark::State& State) {
    TPeer Peer;
    for (auto _ : State) {
        State.PauseTiming();
        Peer.View.collapseAll();
        Peer.Paint();
        State.ResumeTiming();
        Peer.View.expandAll();
        Peer.Paint();
    }
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        Peer.Picture.save(QString::fromStdString(std::string(Dir) + "/qt-tree-widget-expanded.png"));
}

void BM_OurPaintMiddle(benchmark::State& State) {
    TOurs Ours;
    Ours.Tree->FullExpand();
    Ours.Tree->SetTopItem(Ours.Tree->Items()->Item(Parents * (ChildrenEach + 1) / 2));
    Ours.Paint();
    KeepPicture(Ours.Picture.get(), "tree-view-middle.png");
    for (auto _ : State)
        Ours.Paint();
}

void BM_QtPaintMiddle(benchmark::State& State) {
    TPeer Peer;
    Peer.View.expandAll();
    QApplication::processEvents();
    Peer.View.verticalScrollBar()->setValue(Peer.View.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    for (auto _ : State)
        Peer.Paint();
}

BENCHMARK(BM_OurExpandAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtExpandAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OurPaintMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QtPaintMiddle)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintRatio(Reporter, "BM_OurExpandAndPaint", "BM_QtExpandAndPaint");
    PrintRatio(Reporter, "BM_OurPaintMiddle", "BM_QtPaintMiddle");
    benchmark::Shutdown();
    return 0;
}
