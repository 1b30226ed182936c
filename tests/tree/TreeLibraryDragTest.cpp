// The library's own drag and drop (DragType dtVCL) with the toolkit's mouse events: between a
// list box and a tree and between two trees, each way. A tree that is the target sees the drag in
// its OnDragOver with the drag states and drop modes, and the drop in OnDragDrop without a data
// object; a tree that is the source ends its drag with the button's release.

#include "ScreenTestSupport.h"

#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"

#include <string>
#include <vector>

namespace {

const char* ModeName(TDropMode Mode) {
    static const char* Names[] = {"nowhere", "above", "on", "below"};
    return Names[Mode];
}

// A form with a list box at the left and two trees beside it, each of top-level nodes named by
// its texts; both trees drag with the library's own drag.
struct TLibraryDrag {
    TForm Form{nullptr};
    TListBox* List;
    TTextTable TableA, TableB;
    TScreenTree* A;
    TScreenTree* B;
    std::vector<std::string> Log;

    TLibraryDrag() : List(new TListBox(&Form)), A(new TScreenTree(&Form)), B(new TScreenTree(&Form)) {
        Form.SetBounds(0, 0, 560, 260);
        List->SetParent(&Form);
        List->SetBounds(0, 0, 120, 200);
        List->Items()->Add(u"one");
        List->Items()->Add(u"two");
        List->SetDragMode(dmAutomatic);
        int Left = 140;
        for (auto [Tree, Table] : {std::pair{A, &TableA}, std::pair{B, &TableB}}) {
            Tree->SetParent(&Form);
            Tree->SetBounds(Left, 0, 200, 200);
            Left += 210;
            Tree->SetBorderStyle(Controls::bsNone);
            Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() -
                                                TLTAutoOptions{toAutoSort});
            Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() +
                                                 TLTPaintOptions{toShowDropmark});
            Tree->SetDragType(dtVCL);
            Tree->SetDragMode(dmAutomatic);
            Table->Bind(*Tree);
            for (const char16_t* Text : {u"a", u"b", u"c"})
                Table->Add(*Tree, nullptr, {Tree == A ? String(Text) : u"x" + String(Text)});
            Tree->OnDragOver = [this](TBaseLeanTree* Sender, TObject* Source, TShiftState Shift,
                                      TDragState State, TPoint, TDropMode Mode, int& Effect, bool& Accept) {
                Log.push_back(Name(Sender) + " over " + std::to_string(State) + " from " + Name(Source) +
                              " " + ModeName(Mode) + (Shift.Contains(ssShift) ? " shift" : "") + " effect " +
                              std::to_string(Effect));
                Accept = true;
            };
            Tree->OnDragDrop = [this](TBaseLeanTree* Sender, TObject* Source, IDataObject* Data,
                                      const std::vector<TClipboardFormat>& Formats, TShiftState, TPoint,
                                      int& Effect, TDropMode Mode) {
                Log.push_back(Name(Sender) + " drop from " + Name(Source) + " on " +
                              Text(static_cast<TScreenTree*>(Sender), Sender->DropTargetNode()) + " " +
                              ModeName(Mode) + " effect " + std::to_string(Effect) +
                              (Data || !Formats.empty() ? " with data" : ""));
            };
            Tree->OnEndDrag = [this, Tree](TObject*, TObject* Target, int, int) {
                Log.push_back(Name(Tree) + " ended on " + Name(Target));
            };
        }
        List->OnDragOver = [this](TObject*, TObject* Source, int, int, TDragState State, bool& Accept) {
            Log.push_back("list over " + std::to_string(State) + " from " + Name(Source));
            Accept = true;
        };
        List->OnDragDrop = [this](TObject*, TObject* Source, int, int) {
            auto* Tree = dynamic_cast<TScreenTree*>(Source);
            Log.push_back("list drop from " + Name(Source) + " " +
                          (Tree ? Text(Tree, Tree->FocusedNode()) : ""));
        };
        Form.Show();
    }
    std::string Name(TObject* O) const {
        return O == A ? "A" : O == B ? "B" : O == List ? "list" : O ? "?" : "none";
    }
    std::string Text(TScreenTree* Tree, PLeanNode Node) {
        if (!Node) return "nothing";
        const String& S = (Tree == A ? TableA : TableB).Texts[Node].at(0);
        return std::string(S.begin(), S.end());
    }
    // The middle of a node's label, and points in its row above and below the label's middle.
    TPoint Label(TScreenTree* Tree, int Index) {
        PLeanNode Node = Tree->GetFirst();
        for (int I = 0; I < Index; ++I)
            Node = Tree->GetNextSibling(Node);
        const TRect R = Tree->GetDisplayRect(Node, ColumnNone, true);
        return {R.Left + 3, (R.Top + R.Bottom) / 2};
    }
    TPoint Edge(TScreenTree* Tree, int Index, bool Upper) {
        PLeanNode Node = Tree->GetFirst();
        for (int I = 0; I < Index; ++I)
            Node = Tree->GetNextSibling(Node);
        const TRect R = Tree->GetDisplayRect(Node, ColumnNone, false);
        return {R.Right - 4, Upper ? R.Top + 2 : R.Bottom - 2};
    }
};

} // namespace

TEST(TreeLibraryDrag, FromAListBoxOntoATreeAndBack) {
    SCREEN_TEST();
    TLibraryDrag D;
    // List box to tree: enter, moves (the drop mode follows the pointer), the drop with Shift.
    SynthMouse(D.List, smDown, {10, 5});
    SynthMouse(D.List, smMove, {30, 5});
    SynthMouse(D.A, smMove, D.Label(D.A, 1));
    SynthMouse(D.A, smMove, D.Edge(D.A, 2, true));
    SynthMouse(D.A, smMove, D.Edge(D.A, 2, false), mbLeft, {ssShift});
    SynthMouse(D.A, smUp, D.Edge(D.A, 2, false), mbLeft, {ssShift});
    // The list box takes its own drag until the pointer leaves it: the drag starts on the press
    // (the mouse object's immediate start), so it moves over the list once before it leaves.
    EXPECT_EQ(D.Log, (std::vector<std::string>{
                         "list over 0 from list",
                         "list over 2 from list",
                         "list over 1 from list",
                         "A over 0 from list on effect 1",
                         "A over 2 from list above effect 1",
                         "A over 2 from list below shift effect 2",
                         "A drop from list on c below effect 2",
                     }));
    EXPECT_EQ(D.A->DropTargetNode(), nullptr);
    EXPECT_FALSE(D.A->TreeStates().Contains(tsVCLDragging));

    // Tree to list box: the node under the press is what the list box gets.
    D.Log.clear();
    SynthMouse(D.A, smDown, D.Label(D.A, 2));
    EXPECT_TRUE(D.A->TreeStates().Contains(tsVCLDragPending));
    EXPECT_TRUE(D.A->Dragging());
    SynthMouse(D.A, smMove, {D.Label(D.A, 2).X + 20, D.Label(D.A, 2).Y});
    EXPECT_TRUE(D.A->TreeStates().Contains(tsVCLDragging));
    EXPECT_FALSE(D.A->TreeStates().Contains(tsVCLDragPending));
    SynthMouse(D.List, smMove, {20, 20});
    SynthMouse(D.List, smUp, {20, 20});
    ASSERT_GE(D.Log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(D.Log.end() - 4, D.Log.end()),
              (std::vector<std::string>{"A over 1 from A nowhere effect 2", "list over 0 from A",
                                        "list drop from A c", "A ended on list"}));
    EXPECT_FALSE(D.A->Dragging());
    EXPECT_TRUE((D.A->TreeStates() *
                 TLeanTreeStates{tsVCLDragging, tsVCLDragPending, tsVCLDragFinished, tsLeftButtonDown})
                    .Empty());
}

TEST(TreeLibraryDrag, BetweenTwoTreesEachWayAndAClickThatNeverBecameADrag) {
    SCREEN_TEST();
    TLibraryDrag D;
    // A's node onto B's node, then B's node onto A's node.
    for (auto [From, To] : {std::pair{D.A, D.B}, std::pair{D.B, D.A}}) {
        D.Log.clear();
        SynthMouse(From, smDown, D.Label(From, 0));
        SynthMouse(From, smMove, {D.Label(From, 0).X + 10, D.Label(From, 0).Y});
        SynthMouse(To, smMove, D.Label(To, 1));
        SynthMouse(To, smMove, D.Label(To, 1), mbLeft, {ssCtrl});
        SynthMouse(To, smUp, D.Label(To, 1), mbLeft, {ssCtrl});
        const std::string F = D.Name(From), T = D.Name(To);
        const std::string Target = To == D.B ? "xb" : "b";
        EXPECT_EQ(std::vector<std::string>(D.Log.end() - 4, D.Log.end()),
                  (std::vector<std::string>{
                      T + " over 0 from " + F + " on effect 1", T + " over 2 from " + F + " on effect 1",
                      T + " drop from " + F + " on " + Target + " on effect 1", F + " ended on " + T}))
            << F << " to " << T;
        EXPECT_FALSE(From->Dragging());
    }

    // Let go before the mouse moved far enough: a click, which selects the node.
    D.Log.clear();
    SynthMouse(D.B, smDown, D.Label(D.B, 2));
    SynthMouse(D.B, smUp, D.Label(D.B, 2));
    EXPECT_TRUE(D.Log.empty());
    EXPECT_FALSE(D.B->Dragging());
    EXPECT_EQ(D.Text(D.B, D.B->FocusedNode()), "xc");
    EXPECT_TRUE(D.B->NodeSelected(D.B->FocusedNode()));
    EXPECT_FALSE(D.B->TreeStates().Contains(tsLeftButtonDown));
}
