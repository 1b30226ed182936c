// Update brackets, deferred and timed notifications, the state set, the dispatchers' defaults,
// ranges and geometry.

#include "TreeTestSupport.h"

// The two nested brackets log four steps, usBegin, usUpdate, usUpdate and usEnd, and tsUpdating
// holds from the first begin until the last end.
TEST(Updates, BracketsNestAndReportTheirSteps) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    LogEvents(Tree, Log);
    Tree.BeginUpdate();
    Tree.BeginUpdate();
    EXPECT_TRUE(Tree.TreeStates().Contains(tsUpdating));
    Tree.EndUpdate();
    Tree.EndUpdate();
    EXPECT_EQ(Log.Text(), "usBegin usUpdate usUpdate usEnd");
    EXPECT_FALSE(Tree.TreeStates().Contains(tsUpdating));
    Log.Clear();
    // An end with no bracket open leaves the unsigned count at zero rather than wrapping below it,
    // yet still reports usEnd.
    Tree.EndUpdate();
    EXPECT_EQ(Tree.UpdateCount(), 0u);
    EXPECT_EQ(Log.Text(), "usEnd");
}

TEST(Updates, TheEndDeliversStructureThenSelectionChanges) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    LogEvents(Tree, Log);
    Tree.BeginUpdate();
    PLeanNode A = Tree.AddChild(nullptr);
    Log.Names[A] = "a";
    Tree.SetNodeSelected(A, true);
    PLeanNode B = Tree.AddChild(A);
    Log.Names[B] = "b";
    // Inside the bracket the selection's Add is heard at once, while both child additions wait for
    // the end.
    EXPECT_EQ(Log.Text(), "usBegin Add(a)");
    Tree.EndUpdate();
    // At the end the two additions arrive as one accumulated structure change, then the
    // selection's Change, then usEnd, and neither pending state is left set.
    EXPECT_EQ(Log.Text(), "usBegin Add(a) Structure(a,crAccumulated) Change(a) usEnd");
    EXPECT_FALSE(Tree.TreeStates().Contains(tsStructureChangePending));
    EXPECT_FALSE(Tree.TreeStates().Contains(tsChangePending));
}

TEST(Updates, OutsideAnUpdateEveryAdditionIsReported) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    LogEvents(Tree, Log);
    PLeanNode A = Tree.AddChild(nullptr);
    Log.Names[A] = "a";
    PLeanNode B = Tree.AddChild(A);
    Log.Names[B] = "b";
    PLeanNode C = Tree.InsertNode(B, amInsertBefore);
    Log.Names[C] = "c";
    // The root-level addition reports nil as its parent, and the deletion of b is reported against
    // its parent a as crChildDeleted.
    Tree.DeleteNode(B);
    // The inserted node is reported before the test could name it.
    EXPECT_EQ(Log.Text(), "Structure(nil,crChildAdded) Structure(a,crChildAdded) Structure(?,crNodeAdded) "
                          "Structure(a,crChildDeleted)");
}

TEST(Updates, TimedNotificationsCoalesce) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TLTManualTimers Clock;
    TPlainTree Tree;
    Tree.SetTimerService(&Clock);
    // BuildTree runs before LogEvents, so the building itself is not logged; the Log only lends
    // the nodes their names.
    auto Nodes = BuildTree(Tree, {"a", "b"}, &Log);
    LogEvents(Tree, Log);
    Tree.SetChangeDelay(100);
    Tree.SetNodeSelected(Nodes["a"], true);
    // Worked timing: a, selected at 0, would fire at 100, but b, selected at 50, restarts the
    // delay, so nothing fires by 149 and one Change(b) fires at 150.
    Clock.Advance(50);
    Tree.SetNodeSelected(Nodes["b"], true);
    EXPECT_EQ(Log.Count("Change("), 0);
    Clock.Advance(99);
    EXPECT_EQ(Log.Count("Change("), 0) << "the second change started the delay again";
    Clock.Advance(1);
    EXPECT_EQ(Log.Count("Change("), 1);
    EXPECT_EQ(Log.Lines.back(), "Change(b)");
    EXPECT_FALSE(Clock.IsRunning(&Tree, ChangeTimer));
    // Structure changes add up.
    Log.Clear();
    PLeanNode C = Tree.InsertNode(Nodes["a"], amInsertAfter);
    Log.Names[C] = "c";
    // Deleting the selected b reports Remove and Change at once, while the insertion of c and the
    // deletion add up into one structure change that waits the full 100.
    Tree.DeleteNode(Nodes["b"]);
    EXPECT_EQ(Log.Text(), "Remove(b) Change(b)") << "a selected node leaves the selection at once";
    Clock.Advance(100);
    EXPECT_EQ(Log.Lines.back(), "Structure(nil,crAccumulated)");
    // Synch mode delivers at once and stops the timers.
    Log.Clear();
    Tree.SetNodeSelected(C, true);
    EXPECT_TRUE(Clock.IsRunning(&Tree, ChangeTimer));
    // Entering synch mode stops the change timer and delivers the pending Change(c) at once, after
    // usBeginSynch.
    Tree.BeginSynch();
    EXPECT_FALSE(Clock.IsRunning(&Tree, ChangeTimer));
    EXPECT_EQ(Log.Text(), "Add(c) usBeginSynch Change(c)");
    // In synch mode a deselection is delivered with no delay.
    Tree.SetNodeSelected(C, false);
    EXPECT_EQ(Log.Lines.back(), "Change(c)");
    // A nested begin and the inner end each log usSynch; only the outermost end logs usEndSynch
    // and clears tsSynchMode.
    Tree.BeginSynch();
    Tree.EndSynch();
    Tree.EndSynch();
    EXPECT_FALSE(Tree.TreeStates().Contains(tsSynchMode));
    EXPECT_EQ(Log.Text(), "Add(c) usBeginSynch Change(c) Remove(c) Change(c) usSynch usSynch usEndSynch");
}

TEST(Updates, WithoutAWindowDelayedWorkHappensAtOnce) {
    TEventLog Log;   // outlives the tree, whose last events it hears
    // With no timer service set, the 100 ms change delay is not waited for, and the Change follows
    // the Add at once.
    TPlainTree Tree; // window timers, but no window
    auto Nodes = BuildTree(Tree, {"a"}, &Log);
    LogEvents(Tree, Log);
    Tree.SetChangeDelay(100);
    Tree.SetNodeSelected(Nodes["a"], true);
    EXPECT_EQ(Log.Text(), "Add(a) Change(a)");
}

TEST(Events, StateChangesAreAnnouncedOnlyWhenTheyChangeSomething) {
    TPlainTree Tree;
    int Announced = 0;
    TLeanTreeStates SeenEnter, SeenLeave;
    Tree.OnStateChange = [&](TBaseLeanTree*, TLeanTreeStates Enter, TLeanTreeStates Leave) {
        ++Announced;
        SeenEnter = Enter;
        SeenLeave = Leave;
    };
    // A state in both sets ends up cleared, and since tsEditing was clear before, nothing is
    // announced.
    Tree.DoStateChange({tsEditing}, {tsEditing});
    EXPECT_EQ(Announced, 0) << "not set before: nothing changes";
    EXPECT_FALSE(Tree.TreeStates().Contains(tsEditing));
    Tree.DoStateChange({tsEditing});
    EXPECT_EQ(Announced, 1);
    // Entering a state that is already held changes nothing, so no announcement is made.
    Tree.DoStateChange({tsEditing});
    EXPECT_EQ(Announced, 1);
    // Here tsEditing both enters and leaves while tsHint enters; the handler is given the sets as
    // passed, not the net change.
    Tree.DoStateChange({tsEditing, tsHint}, {tsEditing});
    EXPECT_EQ(Announced, 2);
    EXPECT_EQ(SeenEnter, (TLeanTreeStates{tsEditing, tsHint})) << "the sets as they were given";
    EXPECT_EQ(SeenLeave, TLeanTreeStates{tsEditing});
    EXPECT_FALSE(Tree.TreeStates().Contains(tsEditing));
    EXPECT_TRUE(Tree.TreeStates().Contains(tsHint));
}

TEST(Events, DefaultsWithoutHandlers) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    // Refusable events allow, image events answer no image, the compare answers equal.
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_TRUE(Tree.Expanded(Nodes["a"]));
    Tree.SetFocusedNode(Nodes["a/b"]);
    EXPECT_EQ(Tree.FocusedNode(), Nodes["a/b"]);
    TCheckState State = csCheckedNormal;
    bool Ghosted = true;
    int Index = 5;
    // TOpen lifts the protected dispatchers into public view so that the test can call each one
    // directly.
    struct TOpen : TPlainTree {
        using TBaseLeanTree::DoChecking;
        using TBaseLeanTree::DoCompareNodes;
        using TBaseLeanTree::DoDragAllowed;
        using TBaseLeanTree::DoGetCellIsEmpty;
        using TBaseLeanTree::DoGetHintKind;
        using TBaseLeanTree::DoGetImageIndex;
        using TBaseLeanTree::DoGetPopupMenu;
        using TBaseLeanTree::DoKeyAction;
        using TBaseLeanTree::DoNodeCopying;
        using TBaseLeanTree::DoNodeMoving;
        using TBaseLeanTree::DoPaintBackground;
        using TBaseLeanTree::QueryNodeHint;
    } Open;
    PLeanNode N = Open.AddChild(nullptr);
    EXPECT_TRUE(Open.DoChecking(N, State));
    EXPECT_EQ(Open.DoCompareNodes(N, N, 0), 0);
    // Ghosted and Index start as true and 5, so the defaults are seen to overwrite them with false
    // and -1.
    EXPECT_EQ(Open.DoGetImageIndex(N, ikNormal, ColumnNone, Ghosted, Index), nullptr);
    EXPECT_EQ(Index, -1);
    EXPECT_FALSE(Ghosted);
    EXPECT_TRUE(Open.DoGetCellIsEmpty(N, 0));
    EXPECT_FALSE(Open.DoDragAllowed(N, 0));
    EXPECT_EQ(Open.DoGetHintKind(N, 0), vhkText);
    EXPECT_EQ(Open.DoGetPopupMenu(N, 0, {}), nullptr);
    // Key 13 goes through DoKeyAction's default, which allows the action.
    Word Key = 13;
    TShiftState Shift;
    EXPECT_TRUE(Open.DoKeyAction(Key, Shift));
    EXPECT_TRUE(Open.DoNodeCopying(N, nullptr));
    EXPECT_TRUE(Open.DoNodeMoving(N, nullptr));
    EXPECT_FALSE(Open.DoPaintBackground(nullptr, {}));
    // With no handler, QueryNodeHint answers the tree's own hint and resets the line break style
    // from hlbForceMultiLine to hlbDefault.
    Open.SetHint(u"tree hint");
    TLTTooltipLineBreakStyle Style = hlbForceMultiLine;
    EXPECT_EQ(Open.QueryNodeHint(N, 0, Style), u"tree hint");
    EXPECT_EQ(Style, hlbDefault);
    // Read-only trees refuse check changes without asking.
    bool Asked = false;
    Open.OnChecking = [&](TBaseLeanTree*, PLeanNode, TCheckState&, bool&) { Asked = true; };
    // toReadOnly makes DoChecking refuse before OnChecking is called, so Asked stays false.
    Open.SetMisc({toReadOnly});
    EXPECT_FALSE(Open.DoChecking(N, State));
    EXPECT_FALSE(Asked);
    // With both image events only the extended one is asked.
    int Plain = 0, Extended = 0;
    Open.OnGetImageIndex = [&](TBaseLeanTree*, PLeanNode, TLTImageKind, TColumnIndex, bool&, int&) {
        ++Plain;
    };
    Open.OnGetImageIndexEx = [&](TBaseLeanTree*, PLeanNode, TLTImageKind, TColumnIndex, bool&, int& I,
                                 TCustomImageList*&) {
        ++Extended;
        I = 3;
    };
    // When both handlers are set only OnGetImageIndexEx runs, and its index of 3 is what the
    // caller gets back.
    Open.DoGetImageIndex(N, ikNormal, ColumnNone, Ghosted, Index);
    EXPECT_EQ(Plain, 0);
    EXPECT_EQ(Extended, 1);
    EXPECT_EQ(Index, 3);
}

TEST(Events, PopupMenuIsAskedOfEveryAncestorButTheRoot) {
    struct TOpen : TPlainTree {
        using TBaseLeanTree::DoGetPopupMenu;
    } Tree;
    TEventLog Log;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/b/c"}, &Log);
    Tree.OnGetPopupMenu = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TPoint, bool&, TPopupMenu*&) {
        Log.Add(Log.Name(Node));
    };
    // The handler sets no menu; the calls go from c up through b to a and stop short of the root.
    Tree.DoGetPopupMenu(Nodes["a/b/c"], 0, {});
    EXPECT_EQ(Log.Text(), "a/b/c a/b a");
    Log.Clear();
    // A nil node is asked exactly once, as nil.
    Tree.DoGetPopupMenu(nullptr, ColumnNone, {});
    EXPECT_EQ(Log.Text(), "nil");
}

TEST(Events, FocusChangesCanBeRefused) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "b"}, &Log);
    LogEvents(Tree, Log);
    Tree.SetFocusedNode(Nodes["a"]);
    EXPECT_EQ(Log.Text(), "Focus(a)");
    // The refusing handler keeps the focus on a, and no further Focus event is logged.
    Tree.OnFocusChanging = [](TBaseLeanTree*, PLeanNode, PLeanNode, TColumnIndex, TColumnIndex,
                              bool& Allowed) { Allowed = false; };
    Tree.SetFocusedNode(Nodes["b"]);
    EXPECT_EQ(Tree.FocusedNode(), Nodes["a"]);
    EXPECT_EQ(Log.Text(), "Focus(a)");
    // Deleting the focused node moves the focus to nothing without asking.
    Tree.DeleteNode(Nodes["a"]);
    EXPECT_EQ(Tree.FocusedNode(), nullptr);
    // The refusing handler is still installed here, yet the deletion moves the focus to nil and
    // logs Focus(nil) once.
    EXPECT_EQ(Log.Count("Focus(nil)"), 1);
}

TEST(Events, OperationsNestAndEndingWithoutOneAsserts) {
    TPlainTree Tree;
    std::vector<std::string> Seen;
    Tree.OnStartOperation = [&](TBaseLeanTree*, TLTOperationKind K) {
        Seen.push_back("start" + std::to_string(K));
    };
    Tree.OnEndOperation = [&](TBaseLeanTree*, TLTOperationKind K) {
        Seen.push_back("end" + std::to_string(K));
    };
    // Cancelling the outer sort marks the operation cancelled; the nested start keeps the mark,
    // and it is gone once both have ended.
    Tree.StartOperation(okSortTree);
    Tree.CancelOperation();
    EXPECT_TRUE(Tree.OperationCanceled());
    Tree.StartOperation(okSortNode);
    EXPECT_TRUE(Tree.OperationCanceled()) << "only the outermost start resets the flag";
    Tree.EndOperation(okSortNode);
    Tree.EndOperation(okSortTree);
    EXPECT_FALSE(Tree.OperationCanceled());
    // std::to_string prints each kind's enum value, so the log lists okSortTree as 3 and
    // okSortNode as 2, with the starts in order and the ends in reverse.
    EXPECT_EQ(Seen, (std::vector<std::string>{"start3", "start2", "end2", "end3"}));
    // A third end, with no operation open, throws EAssertionFailed.
    EXPECT_THROW(Tree.EndOperation(okSortTree), EAssertionFailed);
}

TEST(Geometry, VerticalRangeFollowsTheRows) {
    TPlainTree Tree;
    Tree.SetDefaultNodeHeight(20);
    Tree.SetRootNodeCount(5);
    Tree.SetBottomSpace(20);
    // Worked: five rows of 20 plus 20 of bottom space give 120, and Clear removes the rows but
    // keeps the bottom space, leaving 20.
    EXPECT_EQ(Tree.RangeY(), 120u);
    Tree.Clear();
    EXPECT_EQ(Tree.RangeY(), 20u);
}

TEST(Geometry, DisplayRectangles) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c"});
    EXPECT_EQ(Tree.GetDisplayRect(Nodes["a/b"], ColumnNone, false), TRect{}) << "inside a collapsed parent";
    Tree.ToggleNode(Nodes["a"]);
    // With a expanded, the rows a, a/b and c take 0 to 18, 18 to 36 and 36 to 54, each spanning
    // the full client width.
    EXPECT_EQ(Tree.GetDisplayRect(Nodes["c"], ColumnNone, false), (TRect{0, 36, Tree.ClientWidth(), 54}));
    // Text only: margin, the indent of its level and of the root level.
    const TRect Text = Tree.GetDisplayRect(Nodes["a/b"], ColumnNone, true);
    // Worked: 4 of margin, 18 for the root level and 18 for level one give 40.
    EXPECT_EQ(Text.Left, 4 + 18 + 18);
    EXPECT_EQ(Text.Top, 18);
    Tree.SetNodeVisible(Nodes["c"], false);
    EXPECT_EQ(Tree.GetDisplayRect(Nodes["c"], ColumnNone, false), TRect{});
    // A nil node and the root node are both refused by an assertion.
    EXPECT_THROW(Tree.GetDisplayRect(nullptr, ColumnNone, false), EAssertionFailed);
    EXPECT_THROW(Tree.GetDisplayRect(Tree.RootNode(), ColumnNone, false), EAssertionFailed);
}

// A tree whose every text is 28 pixels wide.
struct TWideTextTree : TPlainTree {
    // Node, column and canvas are ignored, so every text rectangle below can be worked out by
    // hand.
    int QueryNodeContentWidth(PLeanNode, TColumnIndex, TCanvas*) override { return 28; }
};

TEST(Geometry, TextRectangleFollowsAlignmentAndDirection) {
    struct Case {
        TAlignment Alignment;
        TBiDiMode BiDi;
        bool Unclipped;
        int Left, Right;
    };
    // A 300-pixel cell; the text starts 22 pixels in (margin and root indent) from the edge its
    // direction reads from.
    const Case Cases[] = {
        {taLeftJustify, bdLeftToRight, false, 22, 50}, {taRightJustify, bdLeftToRight, false, 271, 299},
        {taCenter, bdLeftToRight, false, 146, 174},    {taLeftJustify, bdRightToLeft, false, 249, 277},
        {taRightJustify, bdRightToLeft, false, 0, 28}, {taCenter, bdRightToLeft, false, 124, 152},
        {taLeftJustify, bdLeftToRight, true, 22, 49},  {taRightJustify, bdLeftToRight, true, 271, 299},
        {taCenter, bdLeftToRight, true, 146, 174},     {taLeftJustify, bdRightToLeft, true, 249, 277},
    };
    for (const Case& C : Cases) {
        TWideTextTree Tree;
        TLeanTreeColumn* Column = Tree.Header()->Columns()->Add();
        Column->SetWidth(300);
        Column->SetAlignment(C.Alignment);
        Column->SetBiDiMode(C.BiDi);
        PLeanNode Node = Tree.AddChild(nullptr);
        // Worked: left to right and left-justified, the text starts 22 in and is 28 wide, so its
        // clipped Right is 50 and its unclipped Right 49; right-justified in the same direction,
        // it ends at the cell's last pixel, 299, and starts 28 before that, at 271.
        const TRect R = Tree.GetDisplayRect(Node, 0, true, C.Unclipped);
        EXPECT_EQ(R.Left, C.Left) << C.Alignment << " " << C.BiDi << " " << C.Unclipped;
        EXPECT_EQ(R.Right, C.Right) << C.Alignment << " " << C.BiDi << " " << C.Unclipped;
    }
    // Without columns the tree's own alignment counts.
    TWideTextTree Tree;
    Tree.SetAlignment(taRightJustify);
    PLeanNode Node = Tree.AddChild(nullptr);
    // Without columns and right-justified, the text's right edge matches the right edge of the
    // whole row.
    EXPECT_EQ(Tree.GetDisplayRect(Node, ColumnNone, true).Right,
              Tree.GetDisplayRect(Node, ColumnNone, false).Right);
    // A text wider than its cell runs on from the edge it reads from.
    TWideTextTree Narrow;
    TLeanTreeColumn* Column = Narrow.Header()->Columns()->Add();
    Column->SetWidth(40);
    Column->SetAlignment(taRightJustify);
    // Worked: 40 less the 22-pixel inset leaves 18, which is narrower than the 28-pixel text, so
    // the text starts at 22 as if left-justified and ends at 49.
    const TRect R = Narrow.GetDisplayRect(Narrow.AddChild(nullptr), 0, true, true);
    EXPECT_EQ(R.Left, 22);
    EXPECT_EQ(R.Right, 22 + 28 - 1);
}

TEST(Geometry, HitTests) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "b"});
    THitInfo Hit;
    // An x of -5 lies to the left of the client area, so no node is hit.
    Tree.GetHitTestInfoAt(-5, 10, true, Hit);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiToLeft));
    EXPECT_EQ(Hit.HitNode, nullptr);
    // A y of 20 falls in the second 18-pixel row, b, and with no columns no column is hit.
    Tree.GetHitTestInfoAt(10, 20, true, Hit);
    EXPECT_EQ(Hit.HitNode, Nodes["b"]);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiOnItem));
    EXPECT_EQ(Hit.HitColumn, ColumnNone);
    // A y of 80 lies below the 36 pixels taken by the two rows.
    Tree.GetHitTestInfoAt(10, 80, true, Hit);
    EXPECT_EQ(Hit.HitNode, nullptr);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiNowhere));
    // toNodeHeightResize adds splitter zones: y 34 lies near b's lower edge at 36, and y 19 near
    // its upper edge at 18.
    Tree.SetMisc({toNodeHeightResize});
    Tree.GetHitTestInfoAt(10, 34, true, Hit);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiLowerSplitter));
    Tree.GetHitTestInfoAt(10, 19, true, Hit);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiUpperSplitter));
}

TEST(Geometry, MaximumColumnWidth) {
    struct TWideTree : TPlainTree {
        int QueryNodeContentWidth(PLeanNode Node, TColumnIndex, TCanvas*) override {
            // The width follows the node's index among its siblings: a and a/b are 10 wide, a/c
            // and d 20, so with indents a/c's 60 beats d's 4 + 18 + 20 = 42.
            return 10 * static_cast<int>(Node->Index + 1);
        }
    } Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"});
    Tree.ToggleNode(Nodes["a"]);
    // The widest: a/c, level 1 (+ root level): 4 + 2 * 18 + 20.
    EXPECT_EQ(Tree.GetMaxColumnWidth(ColumnNone), 4 + 36 + 20);
    int Before = 0, After = 0;
    Tree.OnBeforeGetMaxColumnWidth = [&](TLTHeader*, TColumnIndex, bool&) { ++Before; };
    Tree.OnAfterGetMaxColumnWidth = [&](TLTHeader*, TColumnIndex, int& Width) {
        ++After;
        Width += 1;
    };
    // Each handler runs once per call, and the after handler's +1 turns 60 into 61.
    EXPECT_EQ(Tree.GetMaxColumnWidth(ColumnNone), 61);
    EXPECT_EQ(Before + After, 2);
    // A cancelled operation answers the column's width as it is.
    Tree.StartOperation(okAutoFitColumns);
    Tree.CancelOperation();
    // Under the cancelled fit-columns operation nothing is measured, and the answer here is 0.
    EXPECT_EQ(Tree.GetMaxColumnWidth(ColumnNone), 0);
    Tree.EndOperation(okAutoFitColumns);
}
