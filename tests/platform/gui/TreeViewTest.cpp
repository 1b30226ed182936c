// The tree view common control: items in a hierarchy, navigation, expansion by program and by
// the user, hit tests, scrolling, label editing, the custom-draw steps, the start of a drag with
// the item's picture, and the tooltip of a cut-off item.
#include "CommonControlsTestSupport.h"

#include "platform/gui/TreeView.h"
#include "support/TestDriver.h"

namespace {

// Records what the control tells its owner.
class TRecordingTree : public TCustomTreeView {
public:
    using TCustomTreeView::TCustomTreeView;
    std::vector<std::string> Log;
    bool AllowCollapse = true;
    std::vector<Cardinal> Stages;
    Cardinal PreAnswer = CDRF_DODEFAULT;

protected:
    static std::string Name(TCustomTreeView* T, HTREEITEM I) {
        return I ? StringToUtf8(T->GetItemText(I)) : "-";
    }
    bool ItemExpanding(HTREEITEM I, bool E) override {
        Log.push_back((E ? "expanding " : "collapsing ") + Name(this, I));
        return E || AllowCollapse;
    }
    void ItemExpanded(HTREEITEM I, bool E) override {
        Log.push_back((E ? "expanded " : "collapsed ") + Name(this, I));
    }
    void SelChanged(HTREEITEM Old, HTREEITEM New) override {
        Log.push_back("sel " + Name(this, Old) + ">" + Name(this, New));
    }
    void DeleteItemNotify(HTREEITEM I, LPARAM) override { Log.push_back("delete " + Name(this, I)); }
    bool EndLabelEdit(HTREEITEM I, const String* Text) override {
        Log.push_back("edited " + Name(this, I) + (Text ? "=" + StringToUtf8(*Text) : " cancelled"));
        return true;
    }
    Cardinal CustomDraw(TTVCustomDraw& CD) override {
        Stages.push_back(CD.DrawStage);
        return CD.DrawStage == CDDS_PREPAINT ? PreAnswer : CDRF_DODEFAULT;
    }
    void BeginDragNotify(HTREEITEM I) override { Log.push_back("begin drag " + Name(this, I)); }

public:
    String TipSuffix; // added to every tooltip text
protected:
    void NeedToolTipText(HTREEITEM, String& Text) override { Text += TipSuffix; }
};

struct TTreeViewFixture : TFormFixture {
    TRecordingTree* Tree = nullptr;
    HTREEITEM A = nullptr, A1 = nullptr, A2 = nullptr, B = nullptr;
    void SetUp() override {
        TFormFixture::SetUp();
        Tree = new TRecordingTree(Form);
        Tree->SetParent(Form);
        Tree->SetBounds(5, 5, 200, 150);
        A = Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Alpha", 1);
        B = Tree->InsertItem(TVI_ROOT, TVI_LAST, u"Beta", 2);
        A2 = Tree->InsertItem(A, TVI_LAST, u"A two", 4);
        A1 = Tree->InsertItem(A, TVI_FIRST, u"A one", 3);
        Form->Show();
        ProcessMessages();
    }
    TPoint Middle(HTREEITEM I, bool Text = true) {
        TRect R;
        EXPECT_TRUE(Tree->GetItemRect(I, R, Text));
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
};

} // namespace

TEST_F(TTreeViewFixture, ItemsFormAHierarchyThatNavigationWalks) {
    EXPECT_EQ(Tree->GetCount(), 4);
    EXPECT_EQ(Tree->GetRoot(), A);
    EXPECT_EQ(Tree->GetNextSibling(A), B);
    EXPECT_EQ(Tree->GetPrevSibling(B), A);
    EXPECT_EQ(Tree->GetChild(A), A1);
    EXPECT_EQ(Tree->GetNextSibling(A1), A2);
    EXPECT_EQ(Tree->GetParentItem(A2), A);
    EXPECT_EQ(Tree->GetParentItem(A), nullptr);
    EXPECT_EQ(Tree->ItemLevel(A2), 1);
    EXPECT_TRUE(Tree->ItemHasChildren(A));
    EXPECT_FALSE(Tree->ItemHasChildren(B));
    // Collapsed: the children have no row.
    TRect R;
    EXPECT_FALSE(Tree->GetItemRect(A1, R, false));
    EXPECT_EQ(Tree->GetNextItem(A, TVGN_NEXTVISIBLE), B);
    EXPECT_TRUE(Tree->Expand(A, TVE_EXPAND));
    EXPECT_EQ(Tree->GetNextItem(A, TVGN_NEXTVISIBLE), A1);
    EXPECT_EQ(Tree->GetNextItem(B, TVGN_PREVIOUSVISIBLE), A2);
    // Inserting after an item of another parent is refused.
    EXPECT_EQ(Tree->InsertItem(B, A1, u"x", 0), nullptr);
    // Program expansion tells nobody, as on Windows.
    EXPECT_TRUE(Tree->Log.empty());
    // Deleting tells of every item, its children first (the last first).
    Tree->DeleteItem(A);
    const std::vector<std::string> Want = {"delete A two", "delete A one", "delete Alpha"};
    EXPECT_EQ(Tree->Log, Want);
    EXPECT_EQ(Tree->GetCount(), 1);
}

TEST_F(TTreeViewFixture, ExpandingInsideACollapsedBranchShowsOnceTheBranchOpens) {
    HTREEITEM Deep = Tree->InsertItem(A1, TVI_LAST, u"deep", 5);
    // A1 is hidden: its expansion gives no rows yet.
    EXPECT_TRUE(Tree->Expand(A1, TVE_EXPAND));
    EXPECT_EQ(Tree->GetNextItem(A, TVGN_NEXTVISIBLE), B);
    TRect R;
    EXPECT_FALSE(Tree->GetItemRect(Deep, R, false));
    EXPECT_TRUE(Tree->Expand(A, TVE_EXPAND));
    std::vector<HTREEITEM> Shown;
    for (HTREEITEM I = Tree->GetFirstVisible(); I; I = Tree->GetNextItem(I, TVGN_NEXTVISIBLE))
        Shown.push_back(I);
    EXPECT_EQ(Shown, (std::vector<HTREEITEM>{A, A1, Deep, A2, B}));
    // Collapsing and expanding a shown item changes the rows at once.
    Tree->Expand(A1, TVE_COLLAPSE);
    EXPECT_EQ(Tree->GetNextItem(A1, TVGN_NEXTVISIBLE), A2);
    Tree->Expand(A1, TVE_EXPAND);
    EXPECT_EQ(Tree->GetNextItem(A1, TVGN_NEXTVISIBLE), Deep);
    EXPECT_TRUE(Tree->GetItemRect(Deep, R, false));
}

TEST_F(TTreeViewFixture, TheUserExpandsSelectsAndCollapsesWithMouseAndKeys) {
    UINT Flags = 0;
    TRect Text;
    ASSERT_TRUE(Tree->GetItemRect(A, Text, true));
    // The button left of the text.
    const TPoint Button{Text.Left - Tree->Indent() / 2, (Text.Top + Text.Bottom) / 2};
    EXPECT_EQ(Tree->HitTest(Button, Flags), A);
    EXPECT_EQ(Flags, UINT(TVHT_ONITEMBUTTON));
    EXPECT_EQ(Tree->HitTest(Middle(A), Flags), A);
    EXPECT_EQ(Flags, UINT(TVHT_ONITEMLABEL));
    EXPECT_EQ(Tree->HitTest({Text.Right + 5, Text.Top + 2}, Flags), A);
    EXPECT_EQ(Flags, UINT(TVHT_ONITEMRIGHT));
    EXPECT_EQ(Tree->HitTest({10, 140}, Flags), nullptr);
    EXPECT_EQ(Flags, UINT(TVHT_NOWHERE));
    EXPECT_EQ(Tree->HitTest({10, -3}, Flags), nullptr);
    EXPECT_EQ(Flags, UINT(TVHT_ABOVE));

    ClickMessages(Tree, Button);
    EXPECT_TRUE(Tree->GetItemState(A, TVIS_EXPANDED));
    ClickMessages(Tree, Middle(A2));
    EXPECT_EQ(Tree->GetSelection(), A2);
    KeyMessages(Tree, VK_UP);
    EXPECT_EQ(Tree->GetSelection(), A1);
    // A refused collapse keeps the branch open.
    Tree->AllowCollapse = false;
    KeyMessages(Tree, VK_LEFT); // to the parent
    KeyMessages(Tree, VK_LEFT); // collapse: refused
    EXPECT_TRUE(Tree->GetItemState(A, TVIS_EXPANDED));
    Tree->AllowCollapse = true;
    KeyMessages(Tree, VK_LEFT);
    EXPECT_FALSE(Tree->GetItemState(A, TVIS_EXPANDED));
    const std::vector<std::string> Want = {"expanding Alpha",  "expanded Alpha",  "sel ->A two",
                                           "sel A two>A one",  "sel A one>Alpha", "collapsing Alpha",
                                           "collapsing Alpha", "collapsed Alpha"};
    EXPECT_EQ(Tree->Log, Want);
    // A collapse that hides the selection selects the collapsed item.
    Tree->Expand(A, TVE_EXPAND);
    Tree->SelectItem(A2);
    Tree->Expand(A, TVE_COLLAPSE);
    EXPECT_EQ(Tree->GetSelection(), A);
    // Double click toggles.
    DoubleClickMessages(Tree, Middle(A));
    EXPECT_TRUE(Tree->GetItemState(A, TVIS_EXPANDED));
}

TEST_F(TTreeViewFixture, ScrollsToShowAnItemAndHitTestsFollow) {
    std::vector<HTREEITEM> Many;
    for (int I = 0; I < 100; ++I)
        Many.push_back(Tree->InsertItem(B, TVI_LAST, u"n" + IntToStr(I), 10 + I));
    EXPECT_TRUE(Tree->EnsureVisible(Many[60]));
    EXPECT_TRUE(Tree->GetItemState(B, TVIS_EXPANDED));
    TRect R;
    ASSERT_TRUE(Tree->GetItemRect(Many[60], R, false));
    EXPECT_GE(R.Top, 0);
    EXPECT_LE(R.Bottom, Tree->ClientHeight());
    EXPECT_GT(Tree->TopIndex(), 0);
    UINT Flags;
    EXPECT_EQ(Tree->HitTest({R.Left + 60, R.Top + 2}, Flags), Many[60]);
    // The wheel scrolls back up.
    const int Top = Tree->TopIndex();
    WheelMessage(Tree, {20, 20}, 120);
    EXPECT_LT(Tree->TopIndex(), Top);
    // Sorting the children in reverse by their parameters.
    Tree->SortChildrenCB(B, [](LPARAM X, LPARAM Y) { return int(Y - X); });
    EXPECT_EQ(Tree->GetChild(B), Many[99]);
}

TEST_F(TTreeViewFixture, LabelEditingKeepsOrCancelsTheText) {
    Tree->SetTreeStyleBits(TVS_EDITLABELS, true);
    Tree->SelectItem(B);
    Tree->SetFocus();
    KeyMessages(Tree, VK_F2);
    TCustomEdit* Edit = Tree->GetEditControl();
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->Text(), u"Beta");
    Edit->SetText(u"Gamma");
    KeyMessages(Edit, VK_RETURN);
    EXPECT_EQ(Tree->GetEditControl(), nullptr);
    EXPECT_EQ(Tree->GetItemText(B), u"Gamma");
    // A second click on the selected item's label edits it too; Escape cancels.
    ClickMessages(Tree, Middle(B));
    Edit = Tree->GetEditControl();
    ASSERT_NE(Edit, nullptr);
    Edit->SetText(u"Delta");
    KeyMessages(Edit, VK_ESCAPE);
    EXPECT_EQ(Tree->GetItemText(B), u"Gamma");
    const std::vector<std::string> Want = {"sel ->Beta", "edited Beta=Gamma", "edited Gamma cancelled"};
    EXPECT_EQ(Tree->Log, Want);
}

TEST_F(TTreeViewFixture, CustomDrawIsAskedForTheStagesItWants) {
    Tree->Stages.clear();
    Tree->Repaint();
    ProcessMessages();
    ASSERT_FALSE(Tree->Stages.empty());
    EXPECT_EQ(Tree->Stages, std::vector<Cardinal>{CDDS_PREPAINT});
    Tree->PreAnswer = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
    Tree->Stages.clear();
    Tree->Repaint();
    ProcessMessages();
    const std::vector<Cardinal> Want = {CDDS_PREPAINT, CDDS_ITEMPREPAINT, CDDS_ITEMPREPAINT, CDDS_POSTPAINT};
    EXPECT_EQ(Tree->Stages, Want);
    // The default painting shows the texts: dark pixels in the first row's text.
    auto Grab = GrabControl(Tree);
    TRect R;
    Tree->GetItemRect(A, R, true);
    int Dark = 0;
    for (int Y = R.Top; Y < R.Bottom; ++Y)
        for (int X = R.Left; X < R.Right; ++X)
            if (GetRValue(RgbOf(*Grab, X, Y)) < 100) ++Dark;
    EXPECT_GT(Dark, 10);
}

TEST_F(TTreeViewFixture, PressingAndMovingAnItemReportsTheStartOfADragOnce) {
    Tree->SetTreeStyleBits(TVS_EDITLABELS, true);
    Tree->SelectItem(B);
    Tree->Log.clear();
    const TPoint P = Middle(B);
    MouseDownMessage(Tree, P);
    MouseMessage(Tree, WM_MOUSEMOVE, {P.X + 1, P.Y}); // a wobble is no drag
    EXPECT_TRUE(Tree->Log.empty());
    MouseMessage(Tree, WM_MOUSEMOVE, {P.X + 12, P.Y + 3});
    MouseMessage(Tree, WM_MOUSEMOVE, {P.X + 20, P.Y + 6});
    MouseUpMessage(Tree, {P.X + 20, P.Y + 6});
    // A press on the selected item's label edits it at the release; after a drag it does not.
    EXPECT_EQ(Tree->Log, std::vector<std::string>{"begin drag Beta"});
    EXPECT_EQ(Tree->EditingItem(), nullptr);
    ClickMessages(Tree, P);
    EXPECT_EQ(Tree->EditingItem(), B);
    Tree->EndEditLabelNow(true);
    Tree->Log.clear();

    // Not with the style that turns native dragging off, nor from a press beside the items.
    Tree->SetTreeStyleBits(TVS_DISABLEDRAGDROP, true);
    Tree->Log.clear();
    MouseDownMessage(Tree, Middle(A));
    MouseMessage(Tree, WM_MOUSEMOVE, {Middle(A).X + 20, Middle(A).Y});
    MouseUpMessage(Tree, {Middle(A).X + 20, Middle(A).Y});
    Tree->SetTreeStyleBits(TVS_DISABLEDRAGDROP, false);
    const TPoint Empty{20, Tree->ClientHeight() - 5};
    MouseDownMessage(Tree, Empty);
    MouseMessage(Tree, WM_MOUSEMOVE, {Empty.X + 30, Empty.Y - 30});
    MouseUpMessage(Tree, {Empty.X + 30, Empty.Y - 30});
    EXPECT_EQ(Tree->Log, std::vector<std::string>{"sel Beta>Alpha"});
}

TEST_F(TTreeViewFixture, TheDragImageOfAnItemIsItsImageAndTextUnselected) {
    TImageList Images(nullptr);
    auto Red = std::make_unique<TBitmap>(16, 16);
    Red->Canvas()->Brush()->SetColor(clRed);
    Red->Canvas()->FillRect(TRect(0, 0, 16, 16));
    Images.Add(Red.get(), nullptr);
    Tree->SetImageList(&Images);
    Tree->SetItemImage(B, 0, 0);
    Tree->SelectItem(B);
    TDragImageList Drag(16, 16);
    EXPECT_FALSE(Tree->CreateDragImage(nullptr, &Drag));
    ASSERT_TRUE(Tree->CreateDragImage(B, &Drag));
    ASSERT_EQ(Drag.Count(), 1);
    TRect Text;
    Tree->GetItemRect(B, Text, true);
    EXPECT_EQ(Drag.Width(), 16 + 1 + Text.Width());
    EXPECT_EQ(Drag.Height(), Tree->ItemHeight());
    TBitmap Picture;
    ASSERT_TRUE(Drag.GetBitmap(0, &Picture));
    // The image on the left, then dark letters on the tree's colour: no selection colour.
    EXPECT_EQ(ColorToRGB(Picture.Canvas()->Pixels(8, Drag.Height() / 2)), ColorToRGB(clRed));
    int Dark = 0, Highlight = 0;
    for (int Y = 0; Y < Drag.Height(); ++Y)
        for (int X = 17; X < Drag.Width(); ++X) {
            const TColorRef C = ColorToRGB(Picture.Canvas()->Pixels(X, Y));
            if (GetRValue(C) < 100 && GetBValue(C) < 100) ++Dark;
            if (C == ColorToRGB(clHighlight)) ++Highlight;
        }
    EXPECT_GT(Dark, 10);
    EXPECT_EQ(Highlight, 0);
    Tree->SetImageList(nullptr);
}

TEST_F(TTreeViewFixture, ACutOffItemShowsItsWholeTextInPlaceWhileThePointerRestsOnIt) {
    const String Long = u"A long text that the narrow tree cuts off at its right edge";
    HTREEITEM L = Tree->InsertItem(TVI_ROOT, TVI_LAST, Long, 9);
    ProcessMessages();
    TRect T;
    ASSERT_TRUE(Tree->GetItemRect(L, T, true));
    ASSERT_GT(T.Right, Tree->ClientWidth());
    SynthMouse(Tree, smMove, Middle(B));
    EXPECT_EQ(Tree->GetToolTips(), nullptr) << "a text that fits has no tooltip";
    SynthMouse(Tree, smMove, {T.Left + 10, Middle(L).Y});
    THintWindow* Tip = Tree->GetToolTips();
    ASSERT_NE(Tip, nullptr);
    EXPECT_TRUE(Tip->Visible());
    EXPECT_EQ(Tip->Caption(), Long);
    // Over the item's own text, and wide enough for all of it.
    EXPECT_EQ(Tip->Left(), Tree->ClientToScreen({T.Left, 0}).X);
    EXPECT_GE(Tip->Width(), T.Width());
    const int TipTop = Tip->Top(), RowTop = Tree->ClientToScreen({0, T.Top}).Y;
    EXPECT_TRUE(TipTop >= RowTop - 4 && TipTop <= RowTop + 4) << TipTop << " " << RowTop;
    // Moving along the item keeps it; another item, a press or leaving the tree hides it.
    SynthMouse(Tree, smMove, {T.Left + 30, Middle(L).Y});
    EXPECT_EQ(Tree->GetToolTips(), Tip);
    SynthMouse(Tree, smMove, Middle(A));
    EXPECT_EQ(Tree->GetToolTips(), nullptr);
    SynthMouse(Tree, smMove, {T.Left + 10, Middle(L).Y});
    ASSERT_NE(Tree->GetToolTips(), nullptr);
    Tree->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(Tree->GetToolTips(), nullptr);

    // The owner may change the text; the style without tooltips shows none.
    Tree->TipSuffix = u" (more)";
    SynthMouse(Tree, smMove, {T.Left + 12, Middle(L).Y});
    ASSERT_NE(Tree->GetToolTips(), nullptr);
    EXPECT_EQ(Tree->GetToolTips()->Caption(), Long + u" (more)");
    Tree->SetTreeStyleBits(TVS_NOTOOLTIPS, true);
    SynthMouse(Tree, smMove, Middle(A));
    SynthMouse(Tree, smMove, {T.Left + 10, Middle(L).Y});
    EXPECT_EQ(Tree->GetToolTips(), nullptr);
}
