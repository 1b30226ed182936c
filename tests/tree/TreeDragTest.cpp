// The tree's data object, its drop target, auto-scrolling during a drag over it, and the picture
// of the dragged nodes.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "platform/base/Streams.h"
#include "platform/gui/DragDrop.h"
#include "platform/gui/ExtCtrls.h"
#include "support/TestDriver.h"

#include <unistd.h>

namespace {

// A plain tree that registers one more clipboard format name and stores each node's key in the
// stream data. It makes the protected RenderOLEData and RunNodeDrag callable from tests, and puts
// DragLoop in place of the system's drag loop.
struct TDragTree : TPlainTree {
    TDragTree() {
        ClipboardFormats()->Add(u"Lean Tree Data");
        // The save and load handlers must move the same 8 bytes starting at the node's key; if
        // they differ, the nodes rebuilt from a stream read out of step with what was written.
        OnSaveNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            Stream->WriteBuffer(&Key(Node), 8);
        };
        OnLoadNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            Stream->ReadBuffer(&Key(Node), 8);
        };
    }
    using TBaseLeanTree::RenderOLEData;
    using TBaseLeanTree::RunNodeDrag;
    // Stands for the system's drag loop: it gets the data object and the allowed effects and
    // answers what the target did.
    std::function<int(const TDataObjectRef& Data, int OKEffects)> DragLoop;

protected:
    // With no DragLoop set, the drag ends as if dropped nowhere, so RunNodeDrag can be called
    // safely in tests that do not care about the target.
    void RunOLEDragLoop(const TDataObjectRef& Data, int OKEffects, int& Effect) override {
        Effect = DragLoop ? DragLoop(Data, OKEffects) : DROPEFFECT_NONE;
    }
};

// Above a row inserts before it, below a row inserts after it, and any other mode adds a last
// child. Example: a drop on the lower half of row 0 (node 10) gives amInsertAfter, so the moved
// node 2 lands between 10 and 11.
TLTNodeAttachMode AttachModeOf(TDropMode Mode) {
    return Mode == dmAbove ? amInsertBefore : Mode == dmBelow ? amInsertAfter : amAddChildLast;
}

// Two trees side by side on a form, each 200 by 120 pixels, rows 18 pixels high.
struct TTwoTrees {
    TForm Form{nullptr};
    TDragTree Source, Target;
    TTwoTrees() {
        // The trees sit at x 0 and x 220, each 200 wide, so a 20 pixel gap separates them and a
        // point over one is never over the other.
        Form.SetBounds(0, 0, 460, 180);
        for (TDragTree* T : {&Source, &Target}) {
            T->SetParent(&Form);
            T->SetBorderStyle(Controls::bsNone);
            T->SetBounds(T == &Source ? 0 : 220, 0, 200, 120);
            // Only toAcceptOLEDrop is set, so the tree registers its drag manager as the window's
            // drop target, which the move test checks against WindowHandle.
            T->SetMisc({toAcceptOLEDrop});
            // The handle is made before the form is shown, so WindowHandle and ClientToScreen give
            // real values as soon as the constructor returns.
            T->HandleNeeded();
        }
        Form.Show();
    }
    ~TTwoTrees() { Form.Hide(); }
    // The screen point over a row of Tree (row 0 at the top).
    TPoint RowPoint(TDragTree& Tree, int Row, int X = 30) { return Tree.ClientToScreen({X, Row * 18 + 9}); }
};

} // namespace

TEST(TreeDrag, DataObjectOffersTheTreeFormatsAndRendersOnlyWhenAsked) {
    TDragTree Tree;
    PLeanNode A = Tree.Add(nullptr, 1);
    Tree.Add(A, 2);
    const TClipboardFormat User = RegisterClipboardFormat(u"Drag Test Format");
    int Renders = 0;
    Tree.OnGetUserClipboardFormats = [&](TBaseLeanTree*, std::vector<TClipboardFormat>& Formats) {
        Formats.push_back(User);
    };
    Tree.OnRenderOLEData = [&](TBaseLeanTree*, TClipboardFormat Format, TBytes& Data, bool ForClipboard,
                               bool& Result) {
        ++Renders;
        EXPECT_FALSE(ForClipboard);
        // The rendered bytes are the format's low byte followed by 7, so the result shows which
        // format was rendered.
        Data = TBytes{Byte(Format & 0xFF), 7};
        Result = true;
    };
    const TDataObjectRef Data = Tree.CreateDataObject(false);
    EXPECT_EQ(Data->Formats(), (std::vector<TClipboardFormat>{DataFormat(), User}));
    // Creating the object renders nothing; the handler runs only when GetData asks for a format.
    EXPECT_EQ(Renders, 0);
    EXPECT_EQ(Data->GetData(User), (TBytes{Byte(User & 0xFF), 7}));
    EXPECT_EQ(Renders, 1);

    // Nothing selected: the tree's own format cannot be had; selected: its nodes.
    EXPECT_TRUE(Data->GetData(DataFormat()).empty());
    Tree.SetNodeSelected(A, true);
    const TBytes Nodes = Data->GetData(DataFormat());
    ASSERT_GT(Nodes.size(), 4u);
    // The first four bytes are a little-endian count of the bytes that follow. For example, a
    // 30-byte buffer starts with 26.
    EXPECT_EQ(Nodes[0] | Nodes[1] << 8 | Nodes[2] << 16 | Nodes[3] << 24, int(Nodes.size() - 4));

    // The reference names this process and tree, and nothing while the clipboard is flushed.
    EXPECT_EQ(Tree.SourceTreeOfDataObject(Data.get()), &Tree);
    // The flag is removed again at once, so that the reader and SetData checks below see the tree
    // in its normal state.
    Tree.SetTreeStates(Tree.TreeStates() + TLeanTreeStates{tsClipboardFlushing});
    EXPECT_EQ(Tree.SourceTreeOfDataObject(Data.get()), nullptr);
    Tree.SetTreeStates(Tree.TreeStates() - TLeanTreeStates{tsClipboardFlushing});

    // Data set by a reader is offered from then on and handed out in place of a rendering.
    auto* Own = dynamic_cast<TDataObject*>(Data.get());
    ASSERT_NE(Own, nullptr);
    const TClipboardFormat Extra = RegisterClipboardFormat(u"Drag Test Extra");
    Own->SetData(Extra, TBytes{1, 2, 3});
    // Data set here replaces the handler's rendering for User, which is why Renders is still 1
    // after the next GetData.
    Own->SetData(User, TBytes{9});
    EXPECT_EQ(Data->Formats().back(), Extra);
    EXPECT_EQ(Data->GetData(Extra), (TBytes{1, 2, 3}));
    EXPECT_EQ(Data->GetData(User), TBytes{9});
    EXPECT_EQ(Renders, 1);

    // OnCreateDataObject supplies the object in place of the tree's own.
    auto Supplied = std::make_shared<TDataObject>(std::vector<TClipboardFormat>{User});
    // Whatever the handler stores in Object is what CreateDataObject returns, here the object made
    // above.
    Tree.OnCreateDataObject = [&](TBaseLeanTree*, TDataObjectRef& Object) { Object = Supplied; };
    EXPECT_EQ(Tree.CreateDataObject(true), Supplied);
}

TEST(TreeDrag, DropTargetMarksThePlaceAndMovesTheNodesOfAnotherTree) {
    SCREEN_TEST();
    TTwoTrees T;
    for (int K : {1, 2, 3})
        T.Source.Add(nullptr, K);
    PLeanNode Ten = T.Target.Add(nullptr, 10);
    T.Target.Add(nullptr, 11);
    ILTDragManager* Manager = T.Target.DragManager();
    // The drag manager must be the window's registered drop target, or drags arriving from the
    // system would never reach it.
    ASSERT_EQ(RegisteredDropTarget(T.Target.WindowHandle()).get(), Manager);
    std::vector<std::string> Events;
    T.Target.OnDragOver = [&](TBaseLeanTree*, TObject* Source, TShiftState, TDragState State, TPoint,
                              TDropMode Mode, int&, bool& Accept) {
        // Each event records the drag state, the drop mode, and "s" when the source is the other
        // tree, so one string shows the whole sequence.
        Events.push_back(std::to_string(int(State)) + ":" + std::to_string(int(Mode)) +
                         (Source == &T.Source ? "s" : ""));
        Accept = true;
    };
    T.Target.OnDragDrop = [&](TBaseLeanTree* Sender, TObject*, IDataObject* Data,
                              const std::vector<TClipboardFormat>& Formats, TShiftState, TPoint, int& Effect,
                              TDropMode Mode) {
        EXPECT_EQ(Formats, std::vector<TClipboardFormat>{DataFormat()});
        Sender->ProcessDrop(Data, Sender->DropTargetNode(), Effect, AttachModeOf(Mode));
    };

    // Over the upper and the lower half of a row, then below the rows, then away.
    const TPoint Upper = T.Target.ClientToScreen({30, 4}), Lower = T.Target.ClientToScreen({30, 14});
    auto Data = T.Source.CreateDataObject(false);
    int Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Manager->DragEnter(Data, MK_LBUTTON | MK_SHIFT, Upper, Effect), S_OK);
    EXPECT_EQ(Effect, DROPEFFECT_MOVE);
    EXPECT_TRUE(Manager->IsDropTarget());
    EXPECT_EQ(Manager->SourceTree(), &T.Source);
    // Upper lies at y 4, inside row 0 (0..17), so the drop target node is 10.
    EXPECT_EQ(T.Target.DropTargetNode(), Ten);
    Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(Manager->DragOver(MK_LBUTTON, Lower, Effect), S_OK);
    EXPECT_EQ(Effect, DROPEFFECT_COPY);
    Effect = DROPEFFECT_MOVE;
    // Row 5 lies at y 99, below the two rows, so no node is marked, and the drop mode is the one
    // recorded in the third event.
    Manager->DragOver(MK_LBUTTON, T.RowPoint(T.Target, 5), Effect);
    EXPECT_EQ(T.Target.DropTargetNode(), nullptr);
    Manager->DragLeave();
    EXPECT_FALSE(Manager->IsDropTarget());
    // The leave event carries no source, since the manager has already let it go.
    EXPECT_EQ(Events, (std::vector<std::string>{"0:2s", "2:3s", "2:0s", "1:0"}));

    // A drag of the source's selection with the mouse: the very node moves below 10, and the
    // source, told that the target did the move, deletes nothing.
    T.Source.SetNodeSelected(T.Source.GetFirst()->NextSibling, true);
    // The move is reported back to the source as DROPEFFECT_NONE because the target already took
    // the node. Auto-delete therefore removes nothing, and the source still shows "1,3".
    T.Source.SetAuto({toAutoDeleteMovedNodes});
    int Offered = 0;
    // The loop imitates the system's loop: it enters, drags over and drops on the target at the
    // lower half of row 0, and then returns the target's final effect.
    T.Source.DragLoop = [&](const TDataObjectRef& D, int OKEffects) {
        Offered = OKEffects;
        int E = OKEffects;
        Manager->DragEnter(D, MK_LBUTTON | MK_SHIFT, Lower, E);
        E = OKEffects;
        Manager->DragOver(MK_LBUTTON | MK_SHIFT, Lower, E);
        EXPECT_EQ(E, DROPEFFECT_MOVE);
        EXPECT_EQ(Manager->Drop(D, MK_LBUTTON | MK_SHIFT, Lower, E), S_OK);
        return E;
    };
    // The point (30,27) is in row 1 (18..35), which holds the selected node 2.
    T.Source.RunNodeDrag({30, 27});
    EXPECT_EQ(Offered, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    EXPECT_EQ(T.Source.LastDragEffect(), DROPEFFECT_NONE);
    EXPECT_FALSE(T.Source.TreeStates().Contains(tsOLEDragging));
    // The same node, not a copy, is now in the target, inserted after 10.
    EXPECT_EQ(T.Target.Shape(), "10,2,11");
    EXPECT_EQ(T.Source.Shape(), "1,3");
    EXPECT_EQ(T.Target.DropTargetNode(), nullptr);
    EXPECT_INVARIANTS(T.Source);
    EXPECT_INVARIANTS(T.Target);

    // Data of another program is rebuilt: a copy lands where the drop says.
    auto Foreign = std::make_shared<TDataObject>(std::vector<TClipboardFormat>{DataFormat()});
    T.Source.ClearSelection();
    T.Source.SetNodeSelected(T.Source.GetFirst(), true);
    // Foreign holds only the serialized bytes. Because of that, the manager finds no source tree,
    // and the drop rebuilds the nodes as copies.
    Foreign->SetData(DataFormat(), T.Source.CreateDataObject(false)->GetData(DataFormat()));
    Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // y 40 is in the upper half of row 2 (36..53), which is node 11. The copy of 1 is therefore
    // inserted before 11.
    const TPoint Third = T.Target.ClientToScreen({30, 2 * 18 + 4});
    Manager->DragEnter(Foreign, MK_LBUTTON, Third, Effect);
    EXPECT_EQ(Manager->SourceTree(), nullptr);
    Manager->Drop(Foreign, MK_LBUTTON, Third, Effect);
    EXPECT_EQ(T.Target.Shape(), "10,2,1,11");
    EXPECT_EQ(T.Source.Shape(), "1,3");
}

TEST(TreeDrag, ADraggedFocusedNodeJoinsTheSelectionQuietly) {
    SCREEN_TEST();
    // The loop runs once for an unselected focused node and once for an already selected one.
    // Either way, the node must be selected inside the drag loop without firing OnChange.
    for (bool Selected : {false, true}) {
        SCOPED_TRACE(Selected);
        TTwoTrees T;
        PLeanNode Node = T.Source.Add(nullptr, 1);
        T.Source.Add(nullptr, 2);
        T.Source.SetFocusedNode(Node);
        if (Selected) T.Source.SetNodeSelected(Node, true);
        ASSERT_EQ(T.Source.NodeSelected(Node), Selected);
        int Changes = 0;
        T.Source.OnChange = [&](TBaseLeanTree*, PLeanNode) { ++Changes; };
        bool SelectedInLoop = false;
        T.Source.DragLoop = [&](const TDataObjectRef&, int) {
            SelectedInLoop = T.Source.NodeSelected(Node);
            return DROPEFFECT_NONE;
        };
        // (30,9) is the middle of row 0, the focused node.
        T.Source.RunNodeDrag({30, 9});
        EXPECT_TRUE(SelectedInLoop);
        EXPECT_EQ(Changes, 0);
    }
}

TEST(TreeDrag, DragOverTheLowerEdgeScrollsUntilTheEnd) {
    SCREEN_TEST();
    TTwoTrees T;
    // 40 rows of 18 pixels give a 720 pixel range, far beyond the 120 pixel client height, so
    // there is room for many scroll steps.
    for (int K = 0; K < 40; ++K)
        T.Target.Add(nullptr, K);
    T.Target.SetAuto({toAutoScroll});
    // A delay of 0 lets every DragOver call scroll at once, without waiting on a timer.
    T.Target.SetAutoScrollDelay(0);
    T.Target.OnDragOver = [](TBaseLeanTree*, TObject*, TShiftState, TDragState, TPoint, TDropMode, int&,
                             bool& Accept) { Accept = true; };
    ILTDragManager* Manager = T.Target.DragManager();
    const TPoint Edge = T.Target.ClientToScreen({30, T.Target.ClientHeight() - 3});
    auto Data = std::make_shared<TDataObject>(std::vector<TClipboardFormat>{DataFormat()});
    int Effect = DROPEFFECT_COPY;
    Manager->DragEnter(Data, MK_LBUTTON, Edge, Effect);
    int Steps = 0, Scrolls = 0;
    // The cap of 100 steps keeps a tree that never stops reporting DROPEFFECT_SCROLL from hanging
    // the test.
    while (Steps < 100) {
        Effect = DROPEFFECT_COPY;
        Manager->DragOver(MK_LBUTTON, Edge, Effect);
        ++Steps;
        if (!(Effect & DROPEFFECT_SCROLL)) break;
        ++Scrolls;
        EXPECT_EQ(Effect & ~DROPEFFECT_SCROLL, DROPEFFECT_COPY);
    }
    EXPECT_GT(Scrolls, 5);
    // When scrolling stops, the view is at the end. With a 720 range and 120 client height,
    // OffsetY is -600.
    EXPECT_EQ(T.Target.ClientHeight() - T.Target.OffsetY(), int(T.Target.RangeY()));
    // The row under the pointer is the last one, marked as the drop place.
    EXPECT_EQ(T.Target.DropTargetNode(), T.Target.GetLast());
    Manager->DragLeave();
}

TEST(TreeDrag, DragPictureShowsTheSelectedNodesFadingFromItsCentre) {
    SCREEN_TEST();
    TTwoTrees T;
    T.Source.SetColor(clWhite);
    T.Source.SetSelection({toFullRowSelect});
    PLeanNode A = T.Source.Add(nullptr, 1);
    T.Source.Add(nullptr, 2);
    T.Source.SetNodeSelected(A, true);
    T.Source.SetFocusedNode(A);
    T.Source.SetDragWidth(120);
    T.Source.SetDragHeight(80);
    const TDataObjectRef Data = T.Source.CreateDataObject(false);
    T.Source.PrepareDragImage({60, 9}, Data);
    TLTDragImage* Image = T.Source.DragImage();
    ASSERT_NE(Image->SystemPicture(), nullptr);
    TBitmap* Picture = Image->SystemPicture();
    EXPECT_EQ(Picture->Width(), 120);
    EXPECT_EQ(Picture->Height(), 80);
    EXPECT_TRUE(Image->States().Contains(disSystemSupport));
    // In a 32 bit row each pixel takes 4 bytes, and byte 3 is its alpha.
    auto AlphaAt = [&](int X, int Y) { return static_cast<const Byte*>(Picture->ScanLine(Y))[4 * X + 3]; };
    // The selected row at the centre shows at the tree's transparency; the white around it not at all.
    EXPECT_EQ(AlphaAt(60, 40), 200);
    EXPECT_EQ(AlphaAt(2, 2), 0);
    // Picture row 78 is client y 47, which lies in row 2 (36..53). That row is not selected, so it
    // stays out of the picture.
    EXPECT_EQ(AlphaAt(60, 78), 0) << "the unselected row below is not in the picture";
    EXPECT_GT(AlphaAt(40, 40), AlphaAt(20, 40)) << "it fades towards the edges";
    EXPECT_EQ(Image->ImagePosition(), T.Source.ClientToScreen({0, -31}));
    // EndDrag frees the system picture and clears both the visible and the in-drag states.
    Image->EndDrag();
    EXPECT_EQ(Image->SystemPicture(), nullptr);
    EXPECT_FALSE(Image->Visible());
    EXPECT_FALSE(Image->States().Contains(disInDrag));
}

TEST(TreeDrag, DragRectanglesAndMovesOfThePicture) {
    struct TCase {
        int DX, DY;
        TRect RestoreV, RestoreH, CaptureV, CaptureH;
    };
    // A move of the picture by (DX,DY) inside a 100 by 50 clip uncovers the strip on the trailing
    // side, which is restored, and covers one on the leading side, which is captured. In the
    // diagonal case the horizontal strips are 95 wide, so the corner already in the vertical strip
    // is not counted twice.
    const TCase Cases[] = {
        {5, 0, Bounds(95, 0, 5, 50), TRect(), Bounds(0, 0, 5, 50), TRect()},
        {-5, 0, Bounds(0, 0, 5, 50), TRect(), Bounds(95, 0, 5, 50), TRect()},
        {0, 4, TRect(), Bounds(0, 46, 100, 4), TRect(), Bounds(0, 0, 100, 4)},
        {0, -4, TRect(), Bounds(0, 0, 100, 4), TRect(), Bounds(0, 46, 100, 4)},
        {5, 4, Bounds(95, 0, 5, 50), Bounds(0, 46, 95, 4), Bounds(0, 0, 5, 50), Bounds(5, 0, 95, 4)},
    };
    for (const TCase& C : Cases) {
        const TDragRectangles R = ComputeDragRectangles(100, 50, C.DX, C.DY);
        SCOPED_TRACE(std::to_string(C.DX) + "," + std::to_string(C.DY));
        EXPECT_EQ(R.Clip, Rect(0, 0, 100, 50));
        EXPECT_EQ(R.RestoreVertical, C.RestoreV);
        EXPECT_EQ(R.RestoreHorizontal, C.RestoreH);
        EXPECT_EQ(R.CaptureVertical, C.CaptureV);
        EXPECT_EQ(R.CaptureHorizontal, C.CaptureH);
    }

    TLTDragImage Image(nullptr);
    TBitmap Picture;
    Picture.SetPixelFormat(pf32bit);
    Picture.SetSize(40, 20);
    Image.SetMoveRestriction(dmrVerticalOnly);
    // The picture is put at (100,100) with the hotspot at (120,110). Later hotspot moves shift the
    // picture by the same amount.
    Image.PrepareDrag(&Picture, {100, 100}, {120, 110}, nullptr);
    EXPECT_FALSE(Image.States().Contains(disSystemSupport));
    Image.ShowDragImage();
    EXPECT_TRUE(Image.Visible());
    // Under dmrVerticalOnly, a purely horizontal move to (150,110) moves nothing.
    EXPECT_FALSE(Image.WillMove({150, 110}));
    EXPECT_FALSE(Image.DragTo({150, 110}, false));
    // A move of 20 down places the picture at y 120. x stays at 100 despite the 30 pixel
    // horizontal move.
    EXPECT_TRUE(Image.DragTo({150, 130}, false));
    EXPECT_EQ(Image.GetDragImageRect(), Bounds(100, 120, 40, 20));
    Image.HideDragImage();
    // A hidden image reports an empty rectangle.
    EXPECT_EQ(Image.GetDragImageRect(), TRect());
}

TEST(TreeDrag, ThePictureDrawnHereIsBlendedOverTheBackgroundAsItsBiasesFadeAndKeySay) {
    // A red square over a white background (where no screen can be read, the background stays
    // white). Mixed at a constant alpha, or with each pixel's fade alpha, scaled by the
    // transparency; the pre-blend bias shifts the nodes, the post-blend bias the result.
    struct TCase {
        const char* Name;
        bool Fade;
        int Pre, Post;
        TColor Key;
        TColor Centre, Corner;
    };
    // In the pre bias case, lowering the nodes' colour changes only red, because the square's
    // green and blue are already zero. The colour key case makes every red pixel clear, so white
    // shows through everywhere.
    const TCase Cases[] = {
        {"constant", false, 0, 0, clNone, RGB(255, 127, 127), RGB(255, 127, 127)},
        {"post bias", false, 0, 20, clNone, RGB(255, 147, 147), RGB(255, 147, 147)},
        {"pre bias", false, -50, 0, clNone, RGB(229, 127, 127), RGB(229, 127, 127)},
        {"fade", true, 0, 0, clNone, RGB(255, 128, 128), RGB(255, 255, 255)},
        {"colour key", false, 0, 0, clRed, RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    TBitmap Red;
    Red.SetPixelFormat(pf32bit);
    // An odd size of 41 gives an exact centre pixel at (20,20), and (0,0) is the corner where a
    // fade is strongest.
    Red.SetSize(41, 41);
    Red.Canvas()->Brush()->SetColor(clRed);
    Red.Canvas()->FillRect(Rect(0, 0, 41, 41));
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLTDragImage Image(nullptr);
        Image.SetTransparency(128);
        Image.SetFade(C.Fade);
        Image.SetPreBlendBias(C.Pre);
        Image.SetPostBlendBias(C.Post);
        Image.SetColorKey(C.Key);
        // Image at (10,10) and hotspot (30,30). DragTo (35,32) shifts it by (5,2), to (15,12).
        Image.PrepareDrag(&Red, {10, 10}, {30, 30}, nullptr);
        EXPECT_EQ(Image.ComposedPicture()->Width(), 41);
        Image.ShowDragImage();
        ASSERT_TRUE(Image.Visible());
        TBitmap* Picture = Image.ComposedPicture();
        EXPECT_EQ(ColorToRGB(Picture->Canvas()->Pixels(20, 20)), ColorToRGB(C.Centre));
        EXPECT_EQ(ColorToRGB(Picture->Canvas()->Pixels(0, 0)), ColorToRGB(C.Corner));
        // Moved, it shows the same picture at its new place.
        EXPECT_TRUE(Image.DragTo({35, 32}, false));
        EXPECT_EQ(Image.GetDragImageRect(), Bounds(15, 12, 41, 41));
        EXPECT_EQ(ColorToRGB(Image.ComposedPicture()->Canvas()->Pixels(20, 20)), ColorToRGB(C.Centre));
        Image.EndDrag();
        // EndDrag releases the composed picture.
        EXPECT_EQ(Image.ComposedPicture(), nullptr);
    }
}

TEST(TreeDrag, DragSourceGoesOnWhileOneButtonIsHeld) {
    TLTDragManager Manager(nullptr);
    EXPECT_EQ(Manager.QueryContinueDrag(false, MK_LBUTTON), S_OK);
    EXPECT_EQ(Manager.QueryContinueDrag(false, MK_RBUTTON | MK_SHIFT), S_OK);
    EXPECT_EQ(Manager.QueryContinueDrag(false, 0), DRAGDROP_S_DROP);
    EXPECT_EQ(Manager.QueryContinueDrag(true, MK_LBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(Manager.QueryContinueDrag(false, MK_LBUTTON | MK_RBUTTON), DRAGDROP_S_CANCEL);
    EXPECT_EQ(Manager.GiveFeedback(DROPEFFECT_MOVE), DRAGDROP_S_USEDEFAULTCURSORS);
}

// A drag of the library's near the tree's lower edge scrolls it; a dock drag, of a control over
// the tree or of the tree itself, never does.
TEST(TreeDrag, ADockDragOverTheTreeOrOfTheTreeDoesNotScrollIt) {
    SCREEN_TEST();
    TTwoTrees T;
    for (int K = 0; K < 40; ++K)
        T.Target.Add(nullptr, K);
    T.Target.SetAuto({toAutoScroll});
    T.Target.SetAutoScrollDelay(0);
    auto* Panel = new TPanel(&T.Form);
    Panel->SetParent(&T.Form);
    Panel->SetBounds(0, 130, 60, 40);
    // dmAutomatic makes the press and move below start a library drag of the panel, without code
    // on the panel.
    Panel->SetDragMode(dmAutomatic);
    const TPoint Edge = T.Target.ClientToScreen({30, T.Target.ClientHeight() - 3});
    auto DragPanelToEdge = [&] {
        SynthSystemMouse(Panel, smDown, {10, 10});
        SynthSystemMouse(Panel, smMove, {20, 10});
        // The move ends 3 pixels above the tree's lower client edge, inside the auto-scroll zone.
        SynthSystemMouse(Panel, smMove, Panel->ScreenToClient(Edge));
    };

    DragPanelToEdge();
    // This drag must scroll, or the zero offsets checked below would prove nothing.
    EXPECT_TRUE(WaitUntil([&] { return T.Target.OffsetY() < 0; })) << "an ordinary drag scrolls";
    SynthSystemMouse(Panel, smUp, Panel->ScreenToClient(Edge));
    // The offset is reset and pending messages are handled so the dock case starts from the top.
    T.Target.SetOffsetY(0);
    ProcessMessages();

    // A panel docking into the tree.
    Panel->SetDragKind(dkDock);
    T.Target.SetDockSite(true);
    DragPanelToEdge();
    // The 200 ms wait gives auto-scroll time to act if it wrongly would.
    ProcessMessagesFor(200);
    EXPECT_EQ(T.Target.OffsetY(), 0);
    SynthSystemMouse(Panel, smUp, Panel->ScreenToClient(Edge));
    EXPECT_TRUE(WaitUntil([&] { return Panel->Parent() == &T.Target; })) << "it docks in the tree";
    delete Panel;

    // The tree dragged by a node near its lower edge.
    T.Target.SetDockSite(false);
    // The tree itself becomes dock-draggable, and the press lands on a node near its lower edge.
    T.Target.SetDragKind(dkDock);
    T.Target.SetDragMode(dmAutomatic);
    PLeanNode Focused = T.Target.FocusedNode();
    const TPoint Near = {30, T.Target.ClientHeight() - 10};
    SynthSystemMouse(&T.Target, smDown, Near);
    SynthSystemMouse(&T.Target, smMove, {30, T.Target.ClientHeight() - 3});
    ProcessMessagesFor(200);
    EXPECT_EQ(T.Target.OffsetY(), 0);
    // The focused node is unchanged because the press started the dock drag and was not taken as a
    // node click.
    EXPECT_EQ(T.Target.FocusedNode(), Focused) << "the press was the dock drag's";
    SynthSystemMouse(&T.Target, smMove, {30, 400});
    SynthSystemMouse(&T.Target, smUp, {30, 400});
    // y 400 lies below the 180 pixel high form, so releasing there leaves the tree floating.
    ASSERT_TRUE(WaitUntil([&] { return T.Target.Floating(); }));
    EXPECT_EQ(T.Target.OffsetY(), 0);
    // Docking back onto the form restores the layout before the form is destroyed.
    ASSERT_TRUE(T.Target.ManualDock(&T.Form));
    EXPECT_EQ(T.Target.Parent(), &T.Form);
}
