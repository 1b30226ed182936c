// A chain of nodes nested a million levels deep, as a stream or a drop from another program may
// carry one: every walk of the tree goes down such a chain without recursion (which would end the
// program with an overflowed stack) and without climbing to the root from every node.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "support/PictureCompare.h"
#include "support/TestDriver.h"
#include "support/ToolkitProbes.h"

#include "platform/base/Streams.h"
#include "tree/LeanStringTree.h"

namespace {

constexpr int Depth = 1000000;

// A string tree with its default options (sorted as nodes arrive); its nodes say whether they
// are the chain's leaf.
struct TDeepTree : TLeanStringTree {
    TDeepTree() : TLeanStringTree(nullptr) {
        OnGetText = [](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            Text = Node->FirstChild ? u"node" : u"leaf";
        };
    }
    using TLeanStringTree::IncrementalSearchStep;
    using TLeanStringTree::RenderOLEData;

    void Load(int Levels) {
        const std::string Deep = DeepChainStream(Levels);
        TBytesStream S(TBytes(Deep.begin(), Deep.end()));
        LoadFromStream(&S);
    }
    // The deepest node of the first top-level node that has children.
    PLeanNode Deepest() {
        PLeanNode Run = GetFirst();
        while (Run && !Run->FirstChild && Run->NextSibling)
            Run = Run->NextSibling;
        while (Run && Run->FirstChild)
            Run = Run->FirstChild;
        return Run;
    }
};

// "Lean Tree Data" as another program offers it: a byte count, then the chain's node chunks.
struct TForeignTreeData : TDataObject {
    TForeignTreeData() : TDataObject({RegisterClipboardFormat(u"Lean Tree Data")}) {}
    TBytes RenderFormat(TClipboardFormat) override {
        const std::string Chunks = DeepChainStream(Depth).substr(StreamHeader(2).size() + 4);
        const std::string Block = Le(Chunks.size(), 4) + Chunks;
        return TBytes(Block.begin(), Block.end());
    }
};

// A deep tree on a form of its own, with its window made.
TDeepTree* ShownDeepTree(TForm& Form) {
    auto* Tree = new TDeepTree();
    Form.InsertComponent(Tree);
    Form.SetBounds(0, 0, 340, 240);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 320, 200);
    Tree->SetColor(clWhite);
    Tree->HandleNeeded();
    return Tree;
}

// A shown deep tree as a person checks boxes in: a header column, tri-state boxes that follow
// their children, on every node of the chain; the node at level Fork has a second child, an
// unchecked leaf after the chain's rest. Answers that leaf.
PLeanNode MakeCheckedChain(TDeepTree* Tree, int Levels, int Fork) {
    Tree->Header()->Columns()->Add()->SetWidth(300);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible});
    auto* Options = Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toCheckSupport});
    Options->SetAutoOptions(Options->AutoOptions() + TLTAutoOptions{toAutoTristateTracking} -
                            TLTAutoOptions{toAutoSort});
    Tree->Load(Levels);
    PLeanNode ForkNode = nullptr;
    int Level = 0;
    for (PLeanNode Run = Tree->GetFirst(); Run; Run = Run->FirstChild, ++Level) {
        Run->CheckType = ctTriStateCheckBox;
        if (Level == Fork) ForkNode = Run;
    }
    PLeanNode Extra = Tree->AddChild(ForkNode);
    Tree->ValidateNode(Extra, false);
    Extra->CheckType = ctTriStateCheckBox;
    return Extra;
}

// The chain's node at each level, top first (without the fork's second child).
std::vector<PLeanNode> ChainLevels(TDeepTree* Tree) {
    std::vector<PLeanNode> Levels;
    for (PLeanNode Run = Tree->GetFirst(); Run; Run = Run->FirstChild)
        Levels.push_back(Run);
    return Levels;
}

} // namespace

// A chain of 200,000 levels in a shown tree, as another program may drop one: checking its leaf
// goes up through every level (each an event of its own), and collapsing all and expanding all
// toggle every level, with the counters and heights right at the end of each.
TEST(TreeDeep, AShownChainChecksItsLeafCollapsesAndExpandsEveryLevel) {
    SCREEN_TEST();
    constexpr int Levels = 200000, Fork = Levels / 2;
    TForm Form{nullptr};
    TDeepTree* Tree = ShownDeepTree(Form);
    PLeanNode Extra = MakeCheckedChain(Tree, Levels, Fork);
    const std::vector<PLeanNode> Chain = ChainLevels(Tree);
    ASSERT_EQ(Chain.size(), std::size_t(Levels));
    Form.Show();
    ProcessMessages();
    Tree->ScrollIntoView(Chain.back(), false, false);
    ProcessMessages();
    int Checked = 0, Collapsed = 0, Expanding = 0, Expanded = 0;
    std::vector<PLeanNode> CollapseOrder;
    Tree->OnChecked = [&](TBaseLeanTree*, PLeanNode) { ++Checked; };
    Tree->OnCollapsed = [&](TBaseLeanTree*, PLeanNode Node) {
        ++Collapsed;
        CollapseOrder.push_back(Node);
    };
    Tree->OnExpanding = [&](TBaseLeanTree*, PLeanNode, bool&) { ++Expanding; };
    Tree->OnExpanded = [&](TBaseLeanTree*, PLeanNode) { ++Expanded; };

    // Checked at the leaf: the levels below the fork are checked, the fork and every level
    // above it mixed (one child checked, one not).
    Tree->SetCheckState(Chain.back(), csCheckedNormal);
    EXPECT_EQ(Checked, Levels);
    int Wrong = 0;
    for (int Level = 0; Level < Levels; ++Level)
        Wrong += Chain[Level]->CheckState != (Level > Fork ? csCheckedNormal : csMixedNormal);
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Extra->CheckState, csUncheckedNormal);
    EXPECT_FALSE(Tree->TreeStates().Contains(tsCheckPropagation));
    ProcessMessages();

    // Collapsed from the deepest parent up to the top: one row, 18 pixels.
    Tree->FullCollapse();
    EXPECT_EQ(Collapsed, Levels - 1);
    ASSERT_FALSE(CollapseOrder.empty());
    EXPECT_EQ(CollapseOrder.front(), Chain[Levels - 2]);
    EXPECT_EQ(CollapseOrder.back(), Chain.front());
    EXPECT_EQ(Tree->VisibleCount(), 1u);
    EXPECT_EQ(Tree->RangeY(), 18u);
    EXPECT_EQ(Tree->RootNode()->TotalHeight, Tree->RootNode()->NodeHeight + 18);
    Wrong = 0;
    for (PLeanNode Node : Chain)
        Wrong += Tree->Expanded(Node) || Node->TotalHeight != 18;
    EXPECT_EQ(Wrong, 0);
    ProcessMessages();

    // Expanded again from the top down: every row, each level as high as the rows it holds.
    Tree->FullExpand();
    EXPECT_EQ(Expanding, Levels + 1); // the two leaves too, which only ask
    EXPECT_EQ(Expanded, Levels - 1);
    EXPECT_EQ(Tree->VisibleCount(), Cardinal(Levels + 1));
    EXPECT_EQ(Tree->RangeY(), 18u * (Levels + 1));
    Wrong = 0;
    for (int Level = 0; Level < Levels; ++Level)
        Wrong += !(Level == Levels - 1 || Tree->Expanded(Chain[Level])) ||
                 Chain[Level]->TotalHeight != 18u * (Levels - Level + (Level <= Fork ? 1 : 0));
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Tree->GetLastVisible(), Extra);
    Tree->Clear();
}

// Checking the leaf of a shown chain changes every level: the window painted only where the
// propagation asked for repaints shows what a whole repaint shows, with the rows' places worked
// out by the walk and by the worker's cache.
TEST(TreeDeep, ACheckUpAShownChainRepaintsEveryRowItChanges) {
    SCREEN_TEST();
    constexpr int Levels = 3000, Fork = Levels - 6;
    TForm Form{nullptr};
    TDeepTree* Tree = ShownDeepTree(Form);
    // Every row's box at the same place, in view.
    Tree->TreeOptions()->SetPaintOptions(Tree->TreeOptions()->PaintOptions() +
                                         TLTPaintOptions{toFixedIndent});
    PLeanNode Extra = MakeCheckedChain(Tree, Levels, Fork);
    PLeanNode Leaf = ChainLevels(Tree).back();
    Form.Show();
    ProcessMessages();
    // The last rows: the chain's deepest levels, above and below the fork, and its second child.
    Tree->ScrollIntoView(Extra, false, false);
    ProcessMessages();
    for (const bool Cached : {false, true}) {
        SCOPED_TRACE(Cached ? "with the cache" : "walking");
        if (Cached)
            ASSERT_TRUE(WaitUntil([&] { return Tree->TreeStates().Contains(tsUseCache); }, 120000));
        else
            Tree->ToggleNode(Leaf); // a leaf only asks, and the cache is out of use until it is validated
        const auto Before = GrabShown(Tree);
        ASSERT_EQ(Tree->TreeStates().Contains(tsUseCache), Cached);
        // The rows in the client area and their states before.
        std::vector<std::pair<PLeanNode, TCheckState>> Rows;
        for (PLeanNode Run = Tree->TopNode();
             Run && Tree->GetDisplayRect(Run, ColumnNone, false).Top < Tree->ClientHeight();
             Run = Tree->GetNextVisible(Run))
            Rows.emplace_back(Run, Run->CheckState);
        ASSERT_GT(Rows.size(), 5u);
        ASSERT_TRUE(AwaitsNoRepaint(Tree));
        Tree->SetCheckState(Leaf, Cached ? csUncheckedNormal : csCheckedNormal);
        EXPECT_EQ(Tree->RootNode()->FirstChild->CheckState, Cached ? csUncheckedNormal : csMixedNormal);
        // Every row whose box changed waits for its repaint, whole.
        int Changed = 0;
        for (const auto& [Node, State] : Rows) {
            if (Node->CheckState == State) continue;
            ++Changed;
            const TRect R = Tree->GetDisplayRect(Node, ColumnNone, false);
            EXPECT_TRUE(AwaitsRepaint(Tree, R)) << "row at " << R.Top;
        }
        EXPECT_EQ(Changed, static_cast<int>(Rows.size()) - 1); // all but the fork's second child
        const auto Painted = GrabShown(Tree);
        Tree->Invalidate();
        const auto Whole = GrabShown(Tree);
        EXPECT_TRUE(DifferentPictures(*Painted, *Before, Rect(0, 0, Painted->Width(), Painted->Height()), 1));
        EXPECT_TRUE(SamePicture(*Painted, *Whole));
    }
    Tree->Clear();
}

TEST(TreeDeep, AMillionLevelChainIsSortedSearchedCountedCheckedExportedAndFreed) {
    TDeepTree Tree;
    ASSERT_TRUE(Tree.TreeOptions()->AutoOptions().Contains(toAutoSort));
    Tree.Load(Depth);
    ASSERT_EQ(Tree.TotalCount(), Cardinal(Depth));
    PLeanNode Top = Tree.GetFirst();
    PLeanNode Leaf = Tree.Deepest();
    EXPECT_EQ(Tree.GetNodeLevel(Leaf), Cardinal(Depth - 1));

    // Sorted, validated, initialised anew, counted.
    Tree.SortTree(ColumnNone, sdDescending, true);
    Tree.ValidateNode(nullptr, true);
    Tree.ReinitNode(Top, true);
    EXPECT_EQ(Tree.TotalCount(), Cardinal(Depth));
    EXPECT_EQ(Tree.VisibleCount(), Cardinal(Depth));
    EXPECT_EQ(Tree.Deepest(), Leaf);

    // Searched: the one leaf is a million steps from the top.
    const PLeanNode Found = Tree.IterateSubtree(
        nullptr,
        [](TBaseLeanTree* Sender, PLeanNode Node, void*, bool& Abort) {
            Abort = static_cast<TDeepTree*>(Sender)->NodeText(Node) == u"leaf";
        },
        nullptr);
    EXPECT_EQ(Found, Leaf);
    EXPECT_EQ(Tree.GetLast(), Leaf);
    EXPECT_EQ(Tree.GetPrevious(Leaf), Leaf->Parent);

    // A check at the bottom goes up through every level, and one at the top down through them.
    Tree.TreeOptions()->SetMiscOptions(Tree.TreeOptions()->MiscOptions() + TLTMiscOptions{toCheckSupport});
    Tree.TreeOptions()->SetAutoOptions(Tree.TreeOptions()->AutoOptions() +
                                       TLTAutoOptions{toAutoTristateTracking});
    for (PLeanNode Run = Top; Run; Run = Run->FirstChild)
        Run->CheckType = ctTriStateCheckBox;
    int Checked = 0;
    Tree.OnChecked = [&](TBaseLeanTree*, PLeanNode) { ++Checked; };
    Tree.SetCheckState(Leaf, csCheckedNormal);
    EXPECT_EQ(Top->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, Depth);
    Checked = 0;
    Tree.SetCheckState(Top, csUncheckedNormal);
    EXPECT_EQ(Leaf->CheckState, csUncheckedNormal);
    EXPECT_EQ(Checked, Depth);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCheckPropagation));

    // Exported: the renderings of the deepest nodes, and the tree's own format of the whole chain.
    Tree.TreeOptions()->SetSelectionOptions(Tree.TreeOptions()->SelectionOptions() +
                                            TLTSelectionOptions{toMultiSelect});
    Tree.SetNodeSelected(Leaf->Parent, true);
    Tree.SetNodeSelected(Leaf, true);
    // A node is indented by at most 32 levels: the deepest two are written as deep as that.
    const AnsiString Deepest = AnsiString(32, '\t') + "node\r\n" + AnsiString(32, '\t') + "leaf\r\n";
    EXPECT_EQ(Tree.ContentToText(tstSelected, "\t"), Deepest);
    EXPECT_EQ(Tree.ContentToUnicode(tstSelected, u"\t").size(), Deepest.size());
    EXPECT_NE(Tree.ContentToHTML(tstSelected).find("leaf</td>"), AnsiString::npos);
    EXPECT_NE(Tree.ContentToRTF(tstSelected).find("\\u108\\'3f"), AnsiString::npos);
    // The whole chain as text: every node on its line, in a length that grows with the depth.
    const AnsiString All = Tree.ContentToText(tstAll, "\t");
    std::size_t Lines = 0, Tabs = 0;
    for (char C : All) {
        Lines += C == '\n';
        Tabs += C == '\t';
    }
    EXPECT_EQ(Lines, std::size_t(Depth));
    EXPECT_EQ(Tabs, 32u * (Depth - 32) + 31u * 32 / 2);
    EXPECT_EQ(All.substr(0, 15), "node\r\n\tnode\r\n\t\t");
    EXPECT_EQ(All.substr(All.size() - Deepest.size() / 2), Deepest.substr(Deepest.size() / 2));
    Tree.ClearSelection();
    Tree.SetNodeSelected(Top, true);
    TBytes Data;
    ASSERT_TRUE(Tree.RenderOLEData(RegisterClipboardFormat(u"Lean Tree Data"), Data, false));
    // A count, then a chunk of at least 33 bytes for each node of the chain.
    EXPECT_GE(Data.size(), 4u + 33u * Depth);

    Tree.Clear();
    EXPECT_EQ(Tree.TotalCount(), 0u);
}

TEST(TreeDeep, AMillionLevelChainDroppedAfterANodeByAnotherProgramIsTakenIn) {
    TDeepTree Tree;
    PLeanNode First = Tree.AddChild(nullptr);
    Tree.AddChild(nullptr);
    TForeignTreeData Data;
    int Effect = DROPEFFECT_COPY;
    EXPECT_TRUE(Tree.ProcessDrop(&Data, First, Effect, amInsertAfter));
    EXPECT_EQ(Tree.TotalCount(), Cardinal(Depth + 2));
    EXPECT_EQ(Tree.GetNodeLevel(Tree.Deepest()), Cardinal(Depth - 1));
}

// The walks over the rows shown (which the search, the scrolling and the painting take) go
// from row to row without climbing to the root: a million rows nested in each other are searched,
// scrolled to and painted at their deepest row.
TEST(TreeDeep, AMillionLevelChainIsSearchedAndPaintedAtItsDeepestNode) {
    SCREEN_TEST();
    TForm Form{nullptr};
    TDeepTree* Tree = ShownDeepTree(Form);
    Tree->Load(Depth);
    PLeanNode Top = Tree->GetFirst();
    PLeanNode Leaf = Tree->Deepest();
    Tree->SetIncrementalSearch(isVisibleOnly);
    Tree->SetFocusedNode(Top);
    Tree->IncrementalSearchStep('l');
    ASSERT_EQ(Tree->FocusedNode(), Leaf);
    EXPECT_TRUE(Tree->NodeSelected(Leaf));
    Tree->ScrollIntoView(Leaf, false, true);
    EXPECT_LT(Tree->OffsetY(), 0);
    // The rows of the deepest levels paint: their labels lie far to the right of the client, which
    // shows the background there, and the row of the leaf is at the bottom of it.
    const TRect Row = Tree->GetDisplayRect(Leaf, ColumnNone, false);
    EXPECT_GT(Row.Top, 0);
    EXPECT_LE(Row.Bottom, Tree->ClientHeight());
    const std::unique_ptr<TBitmap> Picture = GrabTree(Tree);
    ASSERT_EQ(Picture->Height(), Tree->Height());
    const int Middle = (Row.Top + Row.Bottom) / 2;
    EXPECT_EQ(ColorToRGB(Picture->Canvas()->Pixels(10, Middle)), ColorToRGB(clWhite));
    // The width reaches the deepest labels, 18 pixels a level: scrolled to its end, the view shows
    // the leaf's label.
    Tree->UpdateScrollBars(true);
    EXPECT_GT(Tree->RangeX(), 18u * (Depth - 1));
    const TRect Label = Tree->GetDisplayRect(Leaf, ColumnNone, true);
    const int Before = Tree->OffsetX();
    Tree->SetOffsetX(Tree->ClientWidth() - static_cast<int>(Tree->RangeX()));
    const TRect Shown = Tree->GetDisplayRect(Leaf, ColumnNone, true);
    EXPECT_EQ(Shown.Left - Label.Left, Tree->OffsetX() - Before);
    ASSERT_GE(Shown.Left, 0);
    ASSERT_LE(Shown.Right, Tree->ClientWidth());
    const std::unique_ptr<TBitmap> End = GrabTree(Tree);
    TTempFolder Folder;
    GrabToPng(End.get(), Folder, "tree-deepest-rows-at-the-far-end.png");
    bool Ink = false;
    for (int X = Shown.Left; X < Shown.Right && !Ink; ++X)
        for (int Y = Shown.Top; Y < Shown.Bottom && !Ink; ++Y)
            Ink = ColorToRGB(End->Canvas()->Pixels(X, Y)) != ColorToRGB(clWhite);
    EXPECT_TRUE(Ink);

    // Row by row back to the top; collapsed at the top, the chain below is hidden at once, and
    // its rows come back when it opens again.
    int Rows = 1;
    for (PLeanNode Run = Leaf; (Run = Tree->GetPreviousVisibleNoInit(Run, true)) != nullptr;)
        ++Rows;
    EXPECT_EQ(Rows, Depth);
    // The rows below a node, as an enumeration, end with its subtree.
    Rows = 0;
    for (PLeanNode Run : Tree->VisibleNoInitNodes(Top->FirstChild)) {
        EXPECT_NE(Run, Top->FirstChild);
        ++Rows;
    }
    EXPECT_EQ(Rows, Depth - 2);
    Tree->ToggleNode(Top);
    EXPECT_EQ(Tree->VisibleCount(), 1u);
    EXPECT_FALSE(Tree->FullyVisible(Leaf));
    EXPECT_EQ(Tree->GetVisibleParent(Leaf), Top);
    EXPECT_EQ(Tree->GetNextVisible(Leaf), nullptr);
    EXPECT_EQ(Tree->GetLastVisible(), Top);
    Tree->ToggleNode(Top);
    EXPECT_EQ(Tree->VisibleCount(), Cardinal(Depth));
    EXPECT_TRUE(Tree->FullyVisible(Leaf));
    EXPECT_EQ(Tree->GetLastVisible(), Leaf);
    Tree->Clear();
}

// Rows nested deeper than coordinates reach: the width stops at the extent's end instead of
// overflowing, and the view paints and scrolls there.
TEST(TreeDeep, TheWidthOfRowsIndentedBeyondAnyCoordinateStopsAtTheEnd) {
    SCREEN_TEST();
    constexpr int Levels = 3000;
    TForm Form{nullptr};
    TDeepTree* Tree = ShownDeepTree(Form);
    Tree->Load(Levels);
    // 3000 levels of a million pixels each are more than any coordinate holds.
    Tree->SetIndent(1000000);
    PLeanNode Leaf = Tree->Deepest();
    Tree->ScrollIntoView(Leaf, false, false);
    Tree->UpdateScrollBars(true);
    EXPECT_EQ(Tree->RangeX(), Cardinal(TBaseLeanTree::MaxExtent));
    const TRect Label = Tree->GetDisplayRect(Leaf, ColumnNone, true);
    EXPECT_GT(Label.Left, 0);
    EXPECT_LE(Label.Left, TBaseLeanTree::MaxExtent + Tree->Margin());
    Tree->SetOffsetX(Tree->ClientWidth() - static_cast<int>(Tree->RangeX()));
    EXPECT_EQ(Tree->OffsetX(), Tree->ClientWidth() - TBaseLeanTree::MaxExtent);
    const std::unique_ptr<TBitmap> Picture = GrabTree(Tree);
    const TRect Row = Tree->GetDisplayRect(Leaf, ColumnNone, false);
    EXPECT_EQ(ColorToRGB(Picture->Canvas()->Pixels(10, (Row.Top + Row.Bottom) / 2)), ColorToRGB(clWhite));
    Tree->Clear();
}

// Every rendering of a deep chain writes each node with a bounded indentation: the HTML table
// spans at most 33 cells and the RTF rows indent by at most 32 tabs.
TEST(TreeDeep, ExportsOfADeepChainIndentEachNodeBoundedly) {
    constexpr int Levels = 5000;
    TDeepTree Tree;
    Tree.Load(Levels);
    const AnsiString Html = Tree.ContentToHTML(tstAll);
    EXPECT_LT(Html.size(), 1000u * Levels);
    EXPECT_NE(Html.find("colspan=\"33\""), AnsiString::npos);
    EXPECT_EQ(Html.find("colspan=\"34\""), AnsiString::npos);
    const std::size_t LastRow = Html.rfind("<tr");
    ASSERT_NE(LastRow, AnsiString::npos);
    std::size_t Cells = 0;
    for (std::size_t At = Html.find("<td", LastRow); At != AnsiString::npos; At = Html.find("<td", At + 1))
        ++Cells;
    EXPECT_EQ(Cells, 33u);
    EXPECT_NE(Html.find("leaf</td>", LastRow), AnsiString::npos);
    const AnsiString Rtf = Tree.ContentToRTF(tstAll);
    EXPECT_LT(Rtf.size(), 1000u * Levels);
    std::string Deepest;
    for (int I = 0; I < 32; ++I)
        Deepest += "\\tab";
    EXPECT_NE(Rtf.find(Deepest + " "), AnsiString::npos);
    EXPECT_EQ(Rtf.find(Deepest + "\\tab"), AnsiString::npos);
}
