// The library's tree view with 100,000 nodes (1,000 parents of 99 children), collapsed: expanding
// them all and painting the window, beside Qt's QTreeWidget with the same items doing the same;
// and one paint of the expanded tree scrolled to its middle. Both go through the toolkit's own
// paint path (each view told to repaint, ours its window but its scroll bars, which paint
// themselves when they change, the peer its viewport; then the event loop), and the area of the
// paint events is counted ("px" per iteration). The peer's rows are as tall as ours and its viewport as
// tall as ours, so that both show the same rows (printed at the end). The two take turns in one
// run; the ratios are printed at the end.
//   build/bench/bench_tree_view

#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "BenchInterleave.h"

#include "dataaware/grids/daTreeView.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Parents = 1000, ChildrenEach = 99; // 100,000 nodes
constexpr int ViewWidth = 400, ViewHeight = 600;

void KeepPicture(TWinControl* Control, const char* Name) {
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TBitmap B(ViewWidth, ViewHeight);
        Control->PaintTo(B.Canvas(), 0, 0);
        TPicture P;
        P.SetGraphic(&B);
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/" + Name));
    }
}

struct TOurs {
    TForm Form{nullptr};
    TdaTreeView* Tree = new TdaTreeView(&Form);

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
        Form.Show();
        Application->ProcessMessages();
    }
    void Paint() {
        Tree->Invalidate();
        Application->ProcessMessages();
    }
    int RowHeight() const { return Tree->Items()->GetFirstNode()->DisplayRect(false).Height(); }
    // The rows the window shows, whole or in part.
    int Rows() const {
        int N = 0;
        const TdaTreeNode* Last = nullptr;
        for (int Y = 0; Y < Tree->ClientHeight(); ++Y) {
            const TdaTreeNode* Node = Tree->GetNodeAt(1, Y);
            if (Node && Node != Last) ++N;
            Last = Node;
        }
        return N;
    }
};

// Rows of a given height, whatever the style would make them.
class TRowHeight : public QStyledItemDelegate {
public:
    int Height = 0;
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), Height);
    }
};

struct TPeer {
    TRowHeight RowShape;
    QTreeWidget View;

    // Rows as tall as ours (RowHeight) in a viewport as tall as ours (Height).
    TPeer(int RowHeight, int Height) {
        View.setUniformRowHeights(true);
        View.setHeaderHidden(true);
        QList<QTreeWidgetItem*> Tops;
        int N = 0;
        RowShape.Height = RowHeight;
        View.setItemDelegate(&RowShape);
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
        View.resize(ViewWidth, ViewHeight + Height - View.viewport()->height());
        QApplication::processEvents();
    }
    void Paint() {
        View.viewport()->update();
        QApplication::processEvents();
    }
    int Rows() const { return RowsShown(View); }
};

// What each side showed, printed after the table.
std::vector<std::string>& RowLines() {
    static std::vector<std::string> Lines;
    return Lines;
}

void NoteRows(const std::string& Name, TOurs& Ours, TPeer& Peer) {
    const int OurRows = Ours.Rows(), PeerRows = Peer.Rows();
    char Line[200];
    std::snprintf(Line, sizeof Line,
                  "%s: ours %d rows of %d px in %dx%d, QTreeWidget %d rows of %d px in %dx%d", Name.c_str(),
                  OurRows, Ours.RowHeight(), Ours.Tree->ClientWidth(), Ours.Tree->ClientHeight(), PeerRows,
                  Peer.View.visualRect(Peer.View.indexAt(QPoint(1, 1))).height(),
                  Peer.View.viewport()->width(), Peer.View.viewport()->height());
    std::erase_if(RowLines(), [&](const std::string& L) { return L.starts_with(Name + ":"); });
    RowLines().push_back(Line);
}

// Expanding all 1,000 parents and painting, each side's collapse (and its paint) outside the time.
void BM_ExpandAndPaint(benchmark::State& State) {
    TOurs Ours;
    TPeer Peer(Ours.RowHeight(), Ours.Tree->ClientHeight());
    RunInterleaved(
        State, "expand all and paint", "QTreeWidget",
        [&] {
            Ours.Tree->FullExpand();
            Ours.Paint();
        },
        [&] {
            Peer.View.expandAll();
            Peer.Paint();
        },
        [] { return TPaintCounter::Pixels(); },
        [&] {
            Ours.Tree->FullCollapse();
            Ours.Paint();
            Peer.View.collapseAll();
            Peer.Paint();
        });
    if (Ours.Tree->Items()->GetFirstNode()->GetNextVisible() !=
        Ours.Tree->Items()->GetFirstNode()->GetFirstChild())
        State.SkipWithError("the tree did not expand");
    NoteRows("expand all and paint", Ours, Peer);
    KeepPicture(Ours.Tree, "tree-view-expanded.png");
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        Peer.View.grab().save(QString::fromStdString(std::string(Dir) + "/qt-tree-widget-expanded.png"));
}

void BM_PaintMiddle(benchmark::State& State) {
    TOurs Ours;
    Ours.Tree->FullExpand();
    Ours.Tree->SetTopItem(Ours.Tree->Items()->Item(Parents * (ChildrenEach + 1) / 2));
    Ours.Paint();
    KeepPicture(Ours.Tree, "tree-view-middle.png");
    TPeer Peer(Ours.RowHeight(), Ours.Tree->ClientHeight());
    Peer.View.expandAll();
    QApplication::processEvents();
    Peer.View.verticalScrollBar()->setValue(Peer.View.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    RunInterleaved(
        State, "paint of the middle", "QTreeWidget", [&] { Ours.Paint(); }, [&] { Peer.Paint(); },
        [] { return TPaintCounter::Pixels(); });
    NoteRows("paint of the middle", Ours, Peer);
}

BENCHMARK(BM_ExpandAndPaint)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PaintMiddle)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    TPaintCounter Counter;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintInterleaved();
    std::printf("Rows shown:\n");
    for (const std::string& L : RowLines())
        std::printf("%s\n", L.c_str());
    benchmark::Shutdown();
    return 0;
}
