// The selection: its array, batch insertion, deferred removal, ranges, clicks, the rubber band
// and the marks of a cut or copy.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include <algorithm>
#include <functional>

namespace {

// Test tree with automatic sorting off, eight bytes of node data and multi-select on. Its two
// helpers turn the tree's own walks into vectors, so a test can compare them with a list of
// expected nodes.
struct TSelectTree : TTestTree {
    TSelectTree() {
        // With sorting off, nodes stay in the order they were added, and the expected vectors in
        // the tests (Top[0], Top[1], …) rely on that order.
        SetAuto({}, {toAutoSort});
        SetNodeDataSize(sizeof(std::int64_t));
        SetSelection({toMultiSelect});
    }
    // Walks the root's children by NextSibling. An empty tree gives an empty vector.
    std::vector<PLeanNode> TopLevel() {
        std::vector<PLeanNode> Result;
        for (PLeanNode Run = RootNode()->FirstChild; Run; Run = Run->NextSibling)
            Result.push_back(Run);
        return Result;
    }
    // Follows GetFirstSelected and GetNextSelected, so the vector has the order in which the tree
    // hands out its selection.
    std::vector<PLeanNode> Selected() {
        std::vector<PLeanNode> Result;
        for (PLeanNode Run = GetFirstSelected(); Run; Run = GetNextSelected(Run))
            Result.push_back(Run);
        return Result;
    }
};

} // namespace

TEST(Selection, ASecondNodeReplacesTheFirstWithoutMultiSelect) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TSelectTree Tree;
    // The second set takes options away, so multi-select is off here and each new selection must
    // first drop the old one.
    Tree.SetSelection({}, {toMultiSelect});
    auto Nodes = BuildTree(Tree, {"a", "b"}, &Log);
    LogEvents(Tree, Log);
    Tree.SetNodeSelected(Nodes["a"], true);
    // Only the switch from "a" to "b" is logged. The log must show the removal and its change to
    // nil before the addition.
    Log.Clear();
    Tree.SetNodeSelected(Nodes["b"], true);
    EXPECT_EQ(Log.Count("Remove("), 1);
    EXPECT_EQ(Log.Count("Add("), 1);
    EXPECT_EQ(Log.Text(), "Remove(a) Change(nil) Add(b) Change(b)");
    EXPECT_EQ(Tree.Selected(), std::vector<PLeanNode>{Nodes["b"]});
    EXPECT_INVARIANTS(Tree);
}

// After SetSelectionLocked(true), each call below leaves the selection unchanged: select,
// unselect, clear, select all and invert. Top[0] stays the only selected node.
TEST(Selection, LockedSelectionStaysAsItIs) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(3);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[0], true);
    Tree.SetSelectionLocked(true);
    Tree.SetNodeSelected(Top[1], true);
    Tree.SetNodeSelected(Top[0], false);
    Tree.ClearSelection();
    Tree.SelectAll(false);
    Tree.InvertSelection(false);
    EXPECT_EQ(Tree.Selected(), std::vector<PLeanNode>{Top[0]});
}

// With 1 and 3 selected out of 0–4, inverting gives 0, 2, 4. Selecting all and then inverting
// empties the selection again.
TEST(Selection, InvertTurnsTheSelectionAround) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(5);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[1], true);
    Tree.SetNodeSelected(Top[3], true);
    Tree.InvertSelection(false);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[0], Top[2], Top[4]}));
    EXPECT_INVARIANTS(Tree);
    Tree.SelectAll(false);
    EXPECT_EQ(Tree.SelectedCount(), 5);
    Tree.InvertSelection(false);
    EXPECT_EQ(Tree.SelectedCount(), 0);
    EXPECT_INVARIANTS(Tree);
}

// The tree is built with "a" collapsed, so "a/b" is no row. SelectAll(true) takes "a" and "c" (2),
// while SelectAll(false) takes all 3.
TEST(Selection, SelectAllVisibleTakesOnlyRows) {
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c"});
    Tree.SelectAll(true);
    EXPECT_EQ(Tree.SelectedCount(), 2);
    Tree.SelectAll(false);
    EXPECT_EQ(Tree.SelectedCount(), 3);
    EXPECT_INVARIANTS(Tree);
}

// The nodes are selected in scrambled order, but the sorted selection comes back in tree order.
// With true, "a/b" and "c/d" drop out because their parents are selected too.
TEST(Selection, SortedSelectionFollowsTreeOrder) {
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c", "c/d"});
    for (const char* Name : {"c/d", "a/b", "a", "c"})
        Tree.SetNodeSelected(Nodes[Name], true);
    EXPECT_EQ(Tree.GetSortedSelection(false),
              (TNodeArray{Nodes["a"], Nodes["a/b"], Nodes["c"], Nodes["c/d"]}));
    EXPECT_EQ(Tree.GetSortedSelection(true), (TNodeArray{Nodes["a"], Nodes["c"]}));
}

// Removing a/1 and a/2 leaves "a" with 2 of 4 children. Removing b/0 leaves "b" with 2 of 3, and
// removing "c" leaves 2 roots.
TEST(Selection, DeletingTheSelectionLeavesEveryListNumbered) {
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/0", "a/1", "a/2", "a/3", "b", "b/0", "b/1", "b/2", "c"});
    for (const char* Name : {"a/1", "a/2", "b/0", "c"})
        Tree.SetNodeSelected(Nodes[Name], true);
    Tree.DeleteSelectedNodes();
    EXPECT_EQ(Tree.SelectedCount(), 0);
    EXPECT_EQ(Nodes["a"]->ChildCount, 2u);
    EXPECT_EQ(Nodes["b"]->ChildCount, 2u);
    EXPECT_EQ(Tree.RootNodeCount(), 2u);
    EXPECT_INVARIANTS(Tree);
}

// Entries with the low bit set are dropped, and the rest are packed to the front; the return value
// is how many remain. Here all 3 are marked, so the result is 0, and a count of 0 gives -1. In the
// mixed array, 0x21 goes, 0x30 moves into slot 1, and the result is 2.
TEST(Selection, CompactingAnArray) {
    TNodeArray Array(3);
    for (auto& Entry : Array)
        Entry = reinterpret_cast<PLeanNode>(std::uintptr_t(0x1000) | 1);
    EXPECT_EQ(TTestTree::CompactSelection(Array, 3), 0);
    EXPECT_EQ(TTestTree::CompactSelection(Array, 0), -1) << "nothing to pack";
    TNodeArray Mixed{reinterpret_cast<PLeanNode>(0x10), reinterpret_cast<PLeanNode>(0x21),
                     reinterpret_cast<PLeanNode>(0x30)};
    EXPECT_EQ(TTestTree::CompactSelection(Mixed, 3), 2);
    EXPECT_EQ(Mixed[1], reinterpret_cast<PLeanNode>(0x30));
}

TEST(Selection, EmptySelectionStaysEmptyWhenPacked) {
    // A deferred removal of the only entry, packed at the end of the update.
    TSelectTree Tree;
    Tree.SetRootNodeCount(2);
    PLeanNode Node = Tree.RootNode()->FirstChild;
    Tree.SetNodeSelected(Node, true);
    // Unselecting inside an update only marks the entry for removal. EndUpdate packs the array,
    // and here that leaves it empty.
    Tree.BeginUpdate();
    Tree.UnselectCore(Node);
    Tree.EndUpdate();
    EXPECT_EQ(Tree.SelectedCount(), 0);
    EXPECT_INVARIANTS(Tree);
    // This update has nothing to pack. The count must stay 0 rather than take the -1 that
    // CompactSelection returns for an empty array.
    Tree.BeginUpdate();
    Tree.EndUpdate();
    EXPECT_EQ(Tree.SelectedCount(), 0) << "an empty array is not packed to -1";
}

TEST(Selection, MergingKeepsTheArraySorted) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(40);
    auto Top = Tree.TopLevel();
    // The array is tested in address order, so nodes are chosen by address. The batch then falls
    // between entries already selected.
    std::vector<PLeanNode> ByAddress = Top;
    std::sort(ByAddress.begin(), ByAddress.end());
    // Every fourth node by address is selected: indices 0, 4, …, 36, which makes 10. Adding 9, 2
    // and 21 brings the count to 13.
    for (int I = 0; I < 40; I += 4)
        Tree.SetNodeSelected(ByAddress[I], true);
    TNodeArray Batch{ByAddress[9], ByAddress[2], ByAddress[21]};
    EXPECT_TRUE(Tree.AddToSelection(Batch, 3, false));
    EXPECT_EQ(Tree.SelectedCount(), 13);
    EXPECT_INVARIANTS(Tree);
    TEventLog Log; // outlives the tree, whose last events it hears
    LogEvents(Tree, Log);
    TNodeArray Again{ByAddress[9], ByAddress[0]};
    // Both 9 and 0 are selected already, so the call returns false and fires no events.
    EXPECT_FALSE(Tree.AddToSelection(Again, 2, false)) << "all selected already";
    EXPECT_EQ(Log.Text(), "");
    // Log is declared after the tree and is destroyed first. The handlers set by LogEvents are
    // cleared so that the tree's last events find no log to call.
    Tree.OnChange = nullptr;
    Tree.OnAddToSelection = nullptr;
    Tree.OnRemoveFromSelection = nullptr;
    Tree.OnUpdating = nullptr;
    Tree.OnFreeNode = nullptr;
    Tree.OnStructureChange = nullptr;
    Tree.OnExpanding = nullptr;
    Tree.OnExpanded = nullptr;
    Tree.OnCollapsing = nullptr;
    Tree.OnCollapsed = nullptr;
    Tree.OnFocusChanged = nullptr;
}

// In an empty selection the node is not found. Index is set to 0, the only place it could go.
TEST(Selection, LocatingInAnEmptySelection) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(1);
    int Index = -1;
    EXPECT_FALSE(Tree.LocateInSelection(Tree.RootNode()->FirstChild, Index, -1, -1));
    EXPECT_EQ(Index, 0);
}

// Expanding "a" makes its children rows, so the range a..d covers a, a/b, a/c and d. The
// constraint keeps only level 0, which leaves "a" and "d", and the last selection level is 0.
TEST(Selection, LevelConstraintHoldsARangeToOneLevel) {
    TSelectTree Tree;
    Tree.SetSelection({toLevelSelectConstraint});
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"});
    Tree.ToggleNode(Nodes["a"]);
    Tree.SelectRange(Nodes["a"], Nodes["d"]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["a"], Nodes["d"]}));
    EXPECT_EQ(Tree.LastSelectionLevel(), 0);
    EXPECT_INVARIANTS(Tree);
}

// The first selection, "a/b", fixes the parent. "d", a root, is refused, while "a/c", a sibling of
// "a/b", is taken.
TEST(Selection, SiblingConstraintHoldsToTheAnchorsParent) {
    TSelectTree Tree;
    Tree.SetSelection({toSiblingSelectConstraint});
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"});
    Tree.ToggleNode(Nodes["a"]);
    Tree.SetNodeSelected(Nodes["a/b"], true);
    Tree.SetNodeSelected(Nodes["d"], true);
    Tree.SetNodeSelected(Nodes["a/c"], true);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["a/b"], Nodes["a/c"]}));
}

// Toggling the range 1..4 from the anchor 1 keeps 1 selected, turns 2 on, 3 off and 4 on, which
// gives 1, 2, 4.
TEST(Selection, ToggleRangeKeepsTheAnchor) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(6);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[1], true);
    Tree.SetNodeSelected(Top[3], true);
    Tree.SetRangeAnchor(Top[1]);
    Tree.ToggleRangeSelection(Top[1], Top[4]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[2], Top[4]}));
    EXPECT_INVARIANTS(Tree);
    Tree.ToggleRangeSelection(Top[4], Top[4]);
    EXPECT_EQ(Tree.SelectedCount(), 3) << "a range of one node from itself changes nothing";
}

TEST(Selection, RangesSelectAndDeselectRows) {
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c", "d", "e"});
    // The ends are given in reverse, and the result is the same. "a/b" is hidden under the
    // collapsed "a", so only a, c and d are selected.
    Tree.SelectRange(Nodes["d"], Nodes["a"]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["a"], Nodes["c"], Nodes["d"]}))
        << "the collapsed child is no row";
    // With true the range is added to the selection: a, c, d plus e makes 4.
    Tree.SelectRange(Nodes["e"], Nodes["e"], true);
    EXPECT_EQ(Tree.SelectedCount(), 4);
    // Without the flag the range replaces the selection.
    Tree.SelectRange(Nodes["e"], Nodes["d"]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["d"], Nodes["e"]}));
    Tree.SelectAll(true);
    // SelectAll(true) takes the four rows a, c, d and e. Removing c..d leaves a and e.
    Tree.DeselectRange(Nodes["c"], Nodes["d"]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["a"], Nodes["e"]}));
    // A start node that is no row starts from the row before it.
    Tree.SelectRange(Nodes["a/b"], Nodes["c"]);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Nodes["a"], Nodes["c"]}));
    // A null end is refused with an assertion exception.
    EXPECT_THROW(Tree.SelectRange(Nodes["a"], nullptr), EAssertionFailed);
    EXPECT_INVARIANTS(Tree);
}

// Each click goes from the previous node to the clicked one. A plain click selects Top[1] and
// makes it the anchor, and Shift then extends from that anchor to Top[3].
TEST(Selection, ClicksSelect) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(5);
    auto Top = Tree.TopLevel();
    Tree.ApplyClickSelection(nullptr, Top[1], {}, false);
    EXPECT_EQ(Tree.Selected(), std::vector<PLeanNode>{Top[1]});
    EXPECT_EQ(Tree.RangeAnchor(), Top[1]);
    Tree.ApplyClickSelection(Top[1], Top[3], {ssShift}, false);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[2], Top[3]}));
    // Ctrl toggles Top[2] off and leaves the rest alone.
    Tree.ApplyClickSelection(Top[3], Top[2], {ssCtrl}, false);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[3]}));
    // Ctrl+Shift adds a range ending at Top[4] to the current selection, bringing Top[2] back.
    Tree.ApplyClickSelection(Top[2], Top[4], {ssCtrl, ssShift}, false);
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[2], Top[3], Top[4]}));
    // With the last argument true, the Ctrl toggle is only recorded as a tree state and is not
    // applied yet.
    Tree.ApplyClickSelection(Top[4], Top[0], {ssCtrl}, true);
    EXPECT_TRUE(Tree.TreeStates().Contains(tsToggleFocusedSelection)) << "the toggle waits for mouse-up";
    EXPECT_INVARIANTS(Tree);
}

// The first rectangle is the band's last position and the second its new one. Moving the band
// drops the rows it leaves and takes the rows it enters, so the selection shifts from 1–3 to 2–4.
TEST(Selection, RubberBandSelectsWholeRows) {
    TSelectTree Tree;
    Tree.SetSelection({toFullRowSelect});
    Tree.SetRootNodeCount(10);
    auto Top = Tree.TopLevel();
    EXPECT_TRUE(Tree.HandleDrawSelection({0, 0, 0, 0}, {10, 20, 50, 60}, false));
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[2], Top[3]}));
    EXPECT_TRUE(Tree.HandleDrawSelection({10, 20, 50, 60}, {10, 50, 50, 80}, false));
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[2], Top[3], Top[4]}));
    // With Ctrl, the rows under the band are toggled instead: 1 goes on and 2 goes off, so 2, 3, 4
    // becomes 1, 3, 4.
    EXPECT_TRUE(Tree.HandleDrawSelection({0, 0, 0, 0}, {10, 30, 50, 50}, true));
    EXPECT_EQ(Tree.Selected(), (std::vector<PLeanNode>{Top[1], Top[3], Top[4]})) << "Ctrl toggles";
    // An unchanged rectangle changes nothing and returns false.
    EXPECT_FALSE(Tree.HandleDrawSelection({10, 30, 50, 50}, {10, 30, 50, 50}, true));
    EXPECT_INVARIANTS(Tree);
}

TEST(Selection, RubberBandFindsATextWhereItsColumnPutsIt) {
    // Texts 40 wide in a main column 200 wide, beside a second column 100 wide; rows start at the
    // column's edge (no margin, no root indent).
    struct TBandTree : TSelectTree {
        bool SecondEmpty = false;
        // Every text measures 40, so each case can place its text exactly.
        int QueryNodeContentWidth(PLeanNode, TColumnIndex, TCanvas* = nullptr) override { return 40; }
        // The second column reads as empty only in the span case. With automatic spanning on, the
        // main cell then reaches over it.
        bool DoGetCellIsEmpty(PLeanNode, TColumnIndex Column) override { return Column == 1 && SecondEmpty; }
    };
    struct TCase {
        TAlignment Alignment;
        TBiDiMode Mode;
        bool Span;
        int Inside, Outside; // x of a text pixel, and of a pixel of the row beside the text
    };
    // Texts 40 wide land as follows. Left-justified text sits at 0–40 (30 inside, 60 beside),
    // right-justified at 160–200 (170 and 150), and centred at 80–120 (100 and 70). A
    // right-justified text spanning 300 sits at 260–300 (290 and 190). Right to left mirrors
    // these: left-justified at 160–200, right-justified at 0–40.
    const TCase Cases[] = {
        {taLeftJustify, bdLeftToRight, false, 30, 60},  {taRightJustify, bdLeftToRight, false, 170, 150},
        {taCenter, bdLeftToRight, false, 100, 70},      {taRightJustify, bdLeftToRight, true, 290, 190},
        {taLeftJustify, bdRightToLeft, false, 170, 30}, {taRightJustify, bdRightToLeft, false, 30, 170},
    };
    for (const TCase& C : Cases) {
        for (const bool OnText : {true, false}) {
            TBandTree Tree;
            Tree.SetPaint({}, {toShowRoot});
            Tree.SetMargin(0);
            Tree.SetAuto({toAutoSpanColumns});
            Tree.SecondEmpty = C.Span;
            TLeanTreeColumns* Columns = Tree.Header()->Columns();
            Columns->Add()->SetWidth(200);
            Columns->Add()->SetWidth(100);
            Columns->Items(0)->SetAlignment(C.Alignment);
            Columns->Items(0)->SetBiDiMode(C.Mode);
            Tree.SetRootNodeCount(2);
            const int X = OnText ? C.Inside : C.Outside;
            // A one-pixel band at y 2 lies in the first row. It must select that row only when it
            // touches the text.
            Tree.HandleDrawSelection({0, 0, 0, 0}, {X, 2, X + 1, 3}, false);
            EXPECT_EQ(Tree.SelectedCount(), OnText ? 1 : 0)
                << "alignment " << int(C.Alignment) << " mode " << int(C.Mode) << " span " << C.Span << " x "
                << X;
        }
    }
}

// Inside an update, selections fire no change. EndUpdate fires one change, naming the last node
// selected, as the next-to-last logged line.
TEST(Selection, OneChangeForAnUpdate) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "b", "c"}, &Log);
    LogEvents(Tree, Log);
    Tree.BeginUpdate();
    for (const char* Name : {"a", "b", "c"})
        Tree.SetNodeSelected(Nodes[Name], true);
    EXPECT_EQ(Log.Count("Change("), 0);
    Tree.EndUpdate();
    EXPECT_EQ(Log.Count("Change("), 1);
    EXPECT_EQ(Log.Lines[Log.Lines.size() - 2], "Change(c)") << Log.Text();
}

TEST(Selection, OneChangeForAnInversionOrASelectAll) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "b", "c"}, &Log);
    LogEvents(Tree, Log);
    struct TStep {
        const char* Name;
        std::function<void()> Run;
    };
    const TStep Steps[] = {
        {"removing one, adding two", [&] { Tree.InvertSelection(false); }},
        {"removing all", [&] { Tree.InvertSelection(false); }},
        {"adding all", [&] { Tree.SelectAll(false); }},
    };
    // "b" is selected first, so the first inversion both removes one node and adds two.
    Tree.SetNodeSelected(Nodes["b"], true);
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Name);
        // The log is emptied so that each step's changes are counted on their own.
        Log.Lines.clear();
        S.Run();
        EXPECT_EQ(Log.Count("Change("), 1) << Log.Text();
    }
}

TEST(Selection, DeletingSelectedNodesInsideAnUpdateDefersTheArray) {
    TSelectTree Tree;
    Tree.SetRootNodeCount(6);
    auto Top = Tree.TopLevel();
    for (PLeanNode N : Top)
        Tree.SetNodeSelected(N, true);
    // Two deleted selected nodes and one newly selected node inside the update leave 6 - 2 + 1 = 5
    // once the array is settled.
    Tree.BeginUpdate();
    Tree.DeleteNode(Top[2]);
    Tree.DeleteNode(Top[4]);
    PLeanNode Fresh = Tree.AddChild(nullptr);
    Tree.SetNodeSelected(Fresh, true);
    Tree.EndUpdate();
    EXPECT_EQ(Tree.SelectedCount(), 5);
    EXPECT_INVARIANTS(Tree);
    Tree.ClearSelection();
    EXPECT_EQ(Tree.SelectedCount(), 0);
}

TEST(CutCopy, MarksAndStates) {
    SCREEN_TEST(); // a copy needs the system clipboard
    TSelectTree Tree;
    Tree.SetRootNodeCount(4);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[0], true);
    Tree.SetNodeSelected(Top[2], true);
    // Top[2] is selected but disabled, so the copy marks only Top[0].
    Top[2]->States.Include(vsDisabled);
    Tree.CopyToClipBoard();
    EXPECT_TRUE(Tree.TreeStates().Contains(tsCopyPending));
    EXPECT_EQ(Tree.CutCopyCount(), 1) << "disabled nodes are not marked";
    // Finishing a copy deletes nothing, and cancelling then clears the marks and the count.
    Tree.FinishCutOrCopy();
    EXPECT_EQ(Tree.RootNodeCount(), 4u) << "a copy deletes nothing";
    Tree.CancelCutOrCopy();
    EXPECT_EQ(Tree.CutCopyCount(), 0);
    EXPECT_FALSE(Top[0]->States.Contains(vsCutOrCopy));

    // A read-only tree refuses to cut, so no cut becomes pending.
    Tree.SetMisc({toReadOnly});
    Tree.CutToClipBoard();
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCutPending));
    Tree.SetMisc({}, {toReadOnly});
    // The selection is still Top[0] and the disabled Top[2], so only Top[0] is cut. Finishing
    // deletes it, leaving 3 roots.
    Tree.CutToClipBoard();
    EXPECT_TRUE(Tree.TreeStates().Contains(tsCutPending));
    EXPECT_EQ(Tree.GetSortedCutCopySet(false), TNodeArray{Top[0]});
    Tree.FinishCutOrCopy();
    EXPECT_EQ(Tree.RootNodeCount(), 3u);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCutPending));
    EXPECT_INVARIANTS(Tree);

    Tree.SetNodeSelected(Top[1], true);
    Tree.CopyToClipBoard();
    // Flushing the clipboard ends the pending copy and clears its marks.
    Tree.FlushClipboard();
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCopyPending));
    EXPECT_EQ(Tree.CutCopyCount(), 0);
}

// A new copy or cut clears the marks of the one before, so that finishing a cut deletes only the
// nodes it cut, never nodes that were only copied.
TEST(CutCopy, ANewCutOrCopyClearsTheMarksOfTheOneBefore) {
    SCREEN_TEST(); // the system clipboard
    TSelectTree Tree;
    Tree.SetRootNodeCount(4);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[0], true);
    // Top[0] is copied first, then Top[2] is cut. Only Top[2] may be deleted when the cut
    // finishes.
    Tree.CopyToClipBoard();
    Tree.ClearSelection();
    Tree.SetNodeSelected(Top[2], true);
    Tree.CutToClipBoard();
    EXPECT_EQ(Tree.GetSortedCutCopySet(false), TNodeArray{Top[2]});
    EXPECT_FALSE(Top[0]->States.Contains(vsCutOrCopy));
    Tree.FinishCutOrCopy();
    EXPECT_EQ(Tree.TopLevel(), (std::vector<PLeanNode>{Top[0], Top[1], Top[3]}));
    EXPECT_INVARIANTS(Tree);
}

// The data object of the tree's earlier copy goes when the new one takes the clipboard: its going
// leaves the marks that the new copy or cut just set.
TEST(CutCopy, TheClipboardObjectThatGoesLeavesTheNewMarks) {
    SCREEN_TEST(); // the system clipboard
    TSelectTree Tree;
    Tree.SetRootNodeCount(3);
    auto Top = Tree.TopLevel();
    Tree.SetNodeSelected(Top[0], true);
    // The second copy takes the clipboard from the first. Afterwards only Top[1], the node it
    // marked, may carry the mark.
    Tree.CopyToClipBoard();
    ASSERT_TRUE(Tree.TreeStates().Contains(tsCopyPending));
    Tree.ClearSelection();
    Tree.SetNodeSelected(Top[1], true);
    Tree.CopyToClipBoard();
    EXPECT_TRUE(Tree.TreeStates().Contains(tsCopyPending));
    EXPECT_EQ(Tree.GetSortedCutCopySet(false), TNodeArray{Top[1]});
    // A cut of the same selection turns the pending copy into a pending cut with the same set.
    Tree.CutToClipBoard();
    EXPECT_TRUE(Tree.TreeStates().Contains(tsCutPending));
    EXPECT_EQ(Tree.GetSortedCutCopySet(false), TNodeArray{Top[1]});
}

TEST(CutCopy, ClearingTheTreeEmptiesTheClipboardOnlyOfItsOwnData) {
    SCREEN_TEST(); // the system clipboard
    // Counts the formats on the system clipboard, whoever put them there.
    auto Offered = [] { return OleGetClipboard()->Formats().size(); };
    TSelectTree Tree;
    // The added format gives the copy something to offer, so the clipboard is not empty before
    // Clear.
    Tree.ClipboardFormats()->Add(u"Lean Tree Data");
    Tree.SetRootNodeCount(3);
    Tree.SetNodeSelected(Tree.TopLevel()[1], true);
    Tree.CopyToClipBoard();
    ASSERT_TRUE(Tree.TreeStates().Contains(tsCopyPending));
    ASSERT_GT(Offered(), 0u);
    // Clearing a tree whose copy is pending ends the copy and empties the clipboard of its data.
    Tree.Clear();
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCopyPending));
    EXPECT_EQ(Offered(), 0u) << "the copied nodes are gone";

    // What another put on the clipboard since stays there.
    Tree.SetRootNodeCount(3);
    Tree.SetNodeSelected(Tree.TopLevel()[0], true);
    Tree.CutToClipBoard();
    ASSERT_TRUE(Tree.TreeStates().Contains(tsCutPending));
    // Another data object with plain text takes the clipboard after the cut. Clear must end the
    // cut and leave that text in place.
    auto Other = std::make_shared<TDataObject>();
    const std::string Text = "kept";
    Other->SetData(CF_TEXT, TBytes(Text.begin(), Text.end()));
    OleSetClipboard(Other);
    Tree.Clear();
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCutPending));
    EXPECT_GT(Offered(), 0u);
}

TEST(Selection, DeletingSelectedDescendantsIsReportedAtOnce) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TSelectTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"}, &Log);
    // "a" is expanded so that its children can be selected. Deleting "a" takes both with it: two
    // removals, one change, and no change left pending.
    Tree.ToggleNode(Nodes["a"]);
    Tree.SetNodeSelected(Nodes["a/b"], true);
    Tree.SetNodeSelected(Nodes["a/c"], true);
    LogEvents(Tree, Log);
    Tree.DeleteNode(Nodes["a"]);
    EXPECT_EQ(Log.Count("Remove("), 2);
    EXPECT_EQ(Log.Count("Change("), 1);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsChangePending));
    EXPECT_INVARIANTS(Tree);
}
