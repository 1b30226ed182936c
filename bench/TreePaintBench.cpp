// One paint of a string tree window scrolled to the middle of its rows, header included: ours
// beside Qt's own tree view over a model of the same rows, as tall as ours, in a viewport as tall as
// ours, so that both show the same rows and the same scroll bars (printed after the table). Both are painted
// by the toolkit's own paint path: each view is told to repaint (ours its window but the scroll bars, which
// paint themselves when they change; the peer its viewport and header, not its bar) and the event loop runs;
// the area of the paint events is counted ("px" per pass). The two take turns in one run. At 100 and at
// 1,000,000 nodes: a pass paints the rows in the window only, so its cost must not grow with the node count.
//   build/bench/bench_tree_paint

#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "tree/LeanStringTree.h"
#include "tree/Tree.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QTreeView>
#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "BenchInterleave.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// What each side showed, printed after the table.
std::vector<std::string>& RowLines() {
    static std::vector<std::string> Lines;
    return Lines;
}

constexpr int ViewWidth = 400, ViewHeight = 600;

// Parents and children for a node count: 10 x 9 children gives 100, 1000 x 999 a million.
std::pair<int, int> Shape(int Nodes) {
    return Nodes <= 100 ? std::pair{10, 9} : std::pair{1000, 999};
}

// The same rows for the peer, "Node <n>" in display order. Qt's view gets them as one list:
// expanding 1000 parents of 999 children each in QTreeView (expandAll) did not finish within
// minutes here, so the peer shows the same rows without the nesting.
class TRowsModel : public QAbstractItemModel {
public:
    explicit TRowsModel(int ARows) : Rows(ARows) {}
    QModelIndex index(int Row, int Column, const QModelIndex& Parent) const override {
        return Column == 0 && !Parent.isValid() ? createIndex(Row, 0) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : Rows; }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& Index, int Role) const override {
        if (Role == Qt::SizeHintRole) return QSize(-1, RowHeight);
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Node %1").arg(Index.row())) : QVariant();
    }
    int RowHeight = 18; // ours, so that both show the same rows
    QVariant headerData(int, Qt::Orientation, int Role) const override {
        return Role == Qt::DisplayRole ? QVariant(QStringLiteral("Name")) : QVariant();
    }

private:
    int Rows;
};

struct TOurs {
    TForm Form{nullptr};
    TLeanStringTree* Tree = new TLeanStringTree(&Form);
    bool Bars[2] = {}; // horizontal, vertical: as the window shows them

    explicit TOurs(int Nodes) {
        Form.SetBounds(0, 0, ViewWidth + 20, ViewHeight + 20);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, ViewWidth, ViewHeight);
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
        Tree->SetNodeDataSize(sizeof(int));
        TLeanTreeColumn* Column = Tree->Header()->Columns()->Add();
        Column->SetText(u"Name");
        Column->SetWidth(ViewWidth);
        // The column fills the client area as the peer's last section does: no sideways bar.
        Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible, hoAutoResize});
        Tree->OnShowScrollbar = [this](TBaseLeanTree*, int Bar, bool Show) { Bars[Bar] = Show; };
        Tree->OnGetText = [](TBaseLeanTree* Sender, PLeanNode Node, TColumnIndex, TVSTTextType,
                             String& Text) {
            Text = u"Node " + IntToStr(*static_cast<int*>(Sender->GetNodeData(Node)));
        };
        Tree->HandleNeeded();
        const auto [Parents, Children] = Shape(Nodes);
        int N = 0;
        Tree->BeginUpdate();
        for (int P = 0; P < Parents; ++P) {
            PLeanNode Parent = Tree->AddChild(nullptr);
            *static_cast<int*>(Tree->GetNodeData(Parent)) = N++;
            for (int C = 0; C < Children; ++C)
                *static_cast<int*>(Tree->GetNodeData(Tree->AddChild(Parent))) = N++;
        }
        Tree->EndUpdate();
        Tree->FullExpand();
        // The middle, at a row's top as the peer scrolls.
        const int Row = static_cast<int>(Tree->DefaultNodeHeight());
        Tree->SetOffsetY(-static_cast<int>(Tree->RangeY() / 2 / Row * Row));
        Form.Show();
        Application->ProcessMessages();
    }
    void Paint() {
        Tree->Invalidate();
        Application->ProcessMessages();
    }
    // The rows the window shows, whole or in part.
    int Rows() {
        int N = 0;
        for (int Y = 0; Y < Tree->ClientHeight();) {
            int Top = 0;
            if (!Tree->GetNodeAt(0, Y, true, Top)) break;
            ++N;
            Y = Top + static_cast<int>(Tree->DefaultNodeHeight());
        }
        return N;
    }
};

struct TPeer {
    TRowsModel Model;
    QTreeView View;

    // Rows as tall as ours (RowHeight) in a viewport as tall as our rows' area (Height).
    TPeer(int Nodes, int RowHeight, int Height) : Model(Shape(Nodes).first * (Shape(Nodes).second + 1)) {
        Model.RowHeight = RowHeight;
        View.setUniformRowHeights(true);
        View.setModel(&Model);
        View.resize(ViewWidth, ViewHeight);
        View.show();
        QApplication::processEvents();
        View.resize(ViewWidth, ViewHeight + Height - View.viewport()->height());
        QApplication::processEvents();
        View.verticalScrollBar()->setValue(View.verticalScrollBar()->maximum() / 2);
        QApplication::processEvents();
    }
    int Rows() const { return RowsShown(View); }
    bool Bar(Qt::Orientation Which) const {
        return (Which == Qt::Vertical ? View.verticalScrollBar() : View.horizontalScrollBar())->isVisible();
    }
    void Paint() {
        View.viewport()->update();
        View.header()->viewport()->update();
        QApplication::processEvents();
    }
};

void BM_TreePaint(benchmark::State& State) {
    const int Nodes = static_cast<int>(State.range(0));
    TOurs Ours(Nodes);
    TPeer Peer(Nodes, static_cast<int>(Ours.Tree->DefaultNodeHeight()), Ours.Tree->ClientHeight());
    Ours.Paint();
    Peer.Paint();
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) {
        TBitmap Picture(ViewWidth, ViewHeight);
        Ours.Tree->PaintTo(Picture.Canvas(), 0, 0);
        TPicture P;
        P.SetGraphic(&Picture);
        P.SaveToFile(Utf8ToString(std::string(Dir) + "/tree-paint-" + std::to_string(Nodes) + ".png"));
        Peer.View.grab().save(
            QString::fromStdString(std::string(Dir) + "/qt-paint-" + std::to_string(Nodes) + ".png"));
    }
    RunInterleaved(
        State, "paint pass at " + std::to_string(Nodes) + " nodes", "QTreeView", [&] { Ours.Paint(); },
        [&] { Peer.Paint(); }, [] { return TPaintCounter::Pixels(); });
    const int OurRows = Ours.Rows(), PeerRows = Peer.Rows();
    State.counters["ours_rows"] = OurRows;
    State.counters["peer_rows"] = PeerRows;
    auto BarsText = [](bool Horizontal, bool Vertical) {
        return Horizontal && Vertical ? "both bars"
               : Vertical             ? "a vertical bar"
               : Horizontal           ? "a horizontal bar"
                                      : "no bar";
    };
    char Line[300];
    std::snprintf(
        Line, sizeof Line,
        "at %d nodes: ours %d rows of %u px in %dx%d with %s, QTreeView %d rows of %d px in %dx%d with %s",
        Nodes, OurRows, Ours.Tree->DefaultNodeHeight(), Ours.Tree->ClientWidth(), Ours.Tree->ClientHeight(),
        BarsText(Ours.Bars[TBaseLeanTree::ScrollBarHorz], Ours.Bars[TBaseLeanTree::ScrollBarVert]), PeerRows,
        Peer.View.visualRect(Peer.View.indexAt(QPoint(1, 1))).height(), Peer.View.viewport()->width(),
        Peer.View.viewport()->height(), BarsText(Peer.Bar(Qt::Horizontal), Peer.Bar(Qt::Vertical)));
    const std::string Key = "at " + std::to_string(Nodes) + " nodes:";
    std::erase_if(RowLines(), [&](const std::string& L) { return L.starts_with(Key); });
    RowLines().push_back(Line);
}

BENCHMARK(BM_TreePaint)->Arg(100)->Arg(1000000)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    TPaintCounter Counter;
    RegisterTreeClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintInterleaved();
    std::printf("Rows shown:\n");
    for (const std::string& L : RowLines())
        std::printf("%s\n", L.c_str());
    const auto& Results = InterleavedResults();
    if (Results.size() == 2 && Results[0].OursSeconds > 0)
        std::printf("ours at 1,000,000 nodes / ours at 100 nodes = %.2f\n",
                    Results[1].OursSeconds / Results[0].OursSeconds);
    benchmark::Shutdown();
    return 0;
}
