// The string tree under the mouse: presses, releases, double clicks and moves delivered as
// window messages change expansion, checks, focus, selection and the hot node.

#include "ScreenTestSupport.h"

#include "platform/gui/Menus.h"
#include "support/TestDriver.h"

#include <map>
#include <string>

namespace {

// A 200 x 150 string tree of named nodes ("a", "a/b": b under a), every node expanded.
struct TMouse : TNamedNodes {
    // Form is declared before Tree, so it is constructed first and already exists when the
    // constructor passes its address as the tree's owner.
    TForm Form{nullptr};
    TScreenTree* Tree;

    // The steps run in order: bounds, parent, options, text handler, nodes, check type, expansion,
    // and last the window handle. The handle has to exist before any test delivers mouse messages
    // to the tree.
    TMouse() : Tree(new TScreenTree(&Form)) {
        Form.SetBounds(0, 0, 300, 250);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 150);
        auto* Options = Tree->TreeOptions();
        // Turning off automatic sorting keeps the rows in insertion order: a, a/b, a/c, d, e, f.
        // Expected selections such as "a/c d e" from a Shift click depend on that order.
        Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
        // With check support on, only "d" actually shows a box, because only it is given
        // ctCheckBox below.
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toCheckSupport});
        // Each node's label is its name from the fixture's Names map, copied character by
        // character into the toolkit's String.
        Tree->OnGetText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            const std::string& Name = Names[Node];
            Text = String(Name.begin(), Name.end());
        };
        AddPaths(*Tree, std::vector<std::string>{"a", "a/b", "a/c", "d", "e", "f"});
        Nodes["d"]->CheckType = ctCheckBox;
        // Every row is made visible, so row positions stay fixed. The click tests read whether "a"
        // is still expanded as their toggle result.
        Tree->FullExpand();
        Tree->HandleNeeded();
    }
    // The tests expect "nil" here when no node has the focus.
    std::string Focused() const { return NameOf(Tree->FocusedNode()); }
    // The tests compare this against names joined by single spaces in row order, and against ""
    // for no selection.
    std::string Selected() const { return SelectedIn(*Tree); }
    // Points inside a row: its label, its expand button, its check box, and below every row.
    TPoint Label(const std::string& Name) const {
        // Passing true asks for the text's rectangle, so the point lies 3 pixels into the label
        // and halfway down the row. A row from 36 to 54 gives Y 45.
        const TRect R = Tree->GetDisplayRect(Nodes.at(Name), ColumnNone, true);
        return {R.Left + 3, (R.Top + R.Bottom) / 2};
    }
    TPoint Button(const std::string& Name) const {
        const TRect R = Tree->GetDisplayRect(Nodes.at(Name), ColumnNone, false);
        // The indentation ends at Indent times (level + 1). The button point lies 5 pixels left of
        // that end. With an Indent of 18 and a level of 1, that is 36 - 5 = 31.
        const int Indent = static_cast<int>(Tree->Indent() * (Tree->GetNodeLevel(Nodes.at(Name)) + 1));
        return {Indent - 5, (R.Top + R.Bottom) / 2};
    }
    TPoint Box(const std::string& Name) const {
        const TRect R = Tree->GetDisplayRect(Nodes.at(Name), ColumnNone, false);
        const int Indent = static_cast<int>(Tree->Indent() * (Tree->GetNodeLevel(Nodes.at(Name)) + 1));
        // The box point lies past the indentation, the tree's margin and 3 more pixels. With
        // Indent 18, level 1 and margin 4, that is 36 + 4 + 3 = 43.
        return {Indent + Tree->Margin() + 3, (R.Top + R.Bottom) / 2};
    }
};

// Each case pairs a point built by the fixture helpers with the hit position and node expected
// there; the test checks that the position is among the flags rather than equal to them, because
// one hit can carry several flags.
TEST(TreeMouse, HitPositionsAcrossARow) {
    SCREEN_TEST();
    TMouse M;
    struct TCase {
        TPoint P;
        THitPosition Position;
        const char* Node;
    };
    const TCase Cases[] = {
        {M.Button("a"), hiOnItemButtonExact, "a"},
        {M.Button("a/b"), hiOnItemIndent, "a/b"}, // a leaf has no button
        {M.Box("d"), hiOnItemCheckbox, "d"},
        {M.Label("e"), hiOnItemLabel, "e"},
        {TPoint{190, M.Label("e").Y}, hiOnItemRight, "e"},
        {TPoint{20, 140}, hiNowhere, nullptr},
    };
    for (const TCase& Case : Cases) {
        THitInfo Hit;
        // The point is in the tree's client coordinates, the same space the helper points come
        // from.
        M.Tree->GetHitTestInfoAt(Case.P.X, Case.P.Y, true, Hit);
        EXPECT_TRUE(Hit.HitPositions.Contains(Case.Position)) << Case.P.X << "," << Case.P.Y;
        // A hit below every row, at (20, 140), has no node. Every other case names the node of its
        // row.
        EXPECT_EQ(Hit.HitNode, Case.Node ? M[Case.Node] : nullptr) << Case.P.X << "," << Case.P.Y;
    }
}

TEST(TreeMouse, ClicksFocusSelectAndToggle) {
    SCREEN_TEST();
    // A step's name ending in "!" aims at that node's expand button instead of its label (see the
    // Steps field).
    enum TAction { Click, CtrlClick, ShiftClick, DoubleClick };
    struct TCase {
        bool MultiSelect;
        bool ToggleOnDblClick;
        std::vector<std::pair<TAction, std::string>> Steps; // "x!" aims at x's button
        const char* Focused;
        const char* Selected;
        bool AExpanded;
    };
    // Row order explains the multi-select cases. Shift from a/c to e takes the rows between (a/c d
    // e). A Ctrl click on the already selected "a" focuses it but drops it from the selection. A
    // click on a's button collapses "a" but leaves the focus on "e". Double clicking the label
    // collapses "a" only when toToggleOnDblClick is set.
    const TCase Cases[] = {
        {false, false, {{Click, "d"}}, "d", "d", true},
        {false, false, {{Click, "a"}, {Click, "e"}}, "e", "e", true},
        {true, false, {{Click, "a"}, {CtrlClick, "e"}}, "e", "a e", true},
        {true, false, {{Click, "a"}, {CtrlClick, "e"}, {CtrlClick, "a"}}, "a", "e", true},
        {true, false, {{Click, "a/c"}, {ShiftClick, "e"}}, "e", "a/c d e", true},
        {false, false, {{Click, "e"}, {Click, "a!"}}, "e", "e", false},
        {false, false, {{DoubleClick, "a!"}}, "nil", "", true},
        {false, true, {{DoubleClick, "a"}}, "a", "a", false},
        {false, false, {{DoubleClick, "a"}}, "a", "a", true},
    };
    for (const TCase& Case : Cases) {
        // Each case builds a fresh tree, so focus, selection and expansion cannot leak from one
        // case into the next.
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        if (Case.MultiSelect)
            Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
        // The option is cleared unless the case asks for it, so the result does not depend on
        // whatever the tree starts with.
        if (!Case.ToggleOnDblClick)
            Options->SetMiscOptions(Options->MiscOptions() - TLTMiscOptions{toToggleOnDblClick});
        for (const auto& [Action, Target] : Case.Steps) {
            const bool OnButton = Target.back() == '!';
            const std::string Name = OnButton ? Target.substr(0, Target.size() - 1) : Target;
            const TPoint P = OnButton ? M.Button(Name) : M.Label(Name);
            switch (Action) {
            case Click:
                ClickMessages(M.Tree, P);
                break;
            case CtrlClick:
                ClickMessages(M.Tree, P, mbLeft, {ssCtrl});
                break;
            case ShiftClick:
                ClickMessages(M.Tree, P, mbLeft, {ssShift});
                break;
            case DoubleClick:
                DoubleClickMessages(M.Tree, P);
                break;
            }
        }
        // The failure label names the last step's target, the number of steps, and whether
        // toggling on double click was on.
        const std::string What = Case.Steps.back().second + " step " + std::to_string(Case.Steps.size()) +
                                 (Case.ToggleOnDblClick ? " toggling" : "");
        EXPECT_EQ(M.Focused(), Case.Focused) << What;
        EXPECT_EQ(M.Selected(), Case.Selected) << What;
        EXPECT_EQ(M.Tree->Expanded(M["a"]), Case.AExpanded) << What;
    }
}

TEST(TreeMouse, SelectionOfAClickedSelectedNodeShrinksOnRelease) {
    SCREEN_TEST();
    TMouse M;
    auto* Options = M.Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
    // Only a drag could take the whole selection, so only with dragging does it wait.
    M.Tree->SetDragMode(dmAutomatic);
    ClickMessages(M.Tree, M.Label("a"));
    // The Shift click from "a" to "e" covers all five rows between them, including a's children.
    ClickMessages(M.Tree, M.Label("e"), mbLeft, {ssShift});
    EXPECT_EQ(M.Selected(), "a a/b a/c d e");
    // Pressing on a node that is already selected leaves the five-row selection whole while the
    // button is down. Only the release cuts it to the clicked node.
    MouseDownMessage(M.Tree, M.Label("d"));
    EXPECT_EQ(M.Selected(), "a a/b a/c d e");
    MouseUpMessage(M.Tree, M.Label("d"));
    EXPECT_EQ(M.Selected(), "d");
}

TEST(TreeMouse, CheckBoxChangesOnReleaseOverItsRow) {
    SCREEN_TEST();
    TMouse M;
    int Checked = 0;
    M.Tree->OnChecked = [&](TBaseLeanTree*, PLeanNode) { ++Checked; };
    // The press only puts the box into its pressed look. The state changes on release, and the
    // change is counted through OnChecked.
    MouseDownMessage(M.Tree, M.Box("d"));
    EXPECT_EQ(M["d"]->CheckState, csUncheckedPressed);
    // The release lands on d's label, which is the same row as the box, and that is enough to
    // check it.
    MouseUpMessage(M.Tree, M.Label("d"));
    EXPECT_EQ(M["d"]->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, 1);
    // Released over another row: the box comes back up unchanged.
    MouseDownMessage(M.Tree, M.Box("d"));
    MouseUpMessage(M.Tree, M.Label("e"));
    EXPECT_EQ(M["d"]->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, 1);
    // The whole path once with real toolkit input.
    SynthClick(M.Tree, M.Box("d"));
    EXPECT_TRUE(WaitUntil([&] { return M["d"]->CheckState == csUncheckedNormal; }));
    EXPECT_EQ(Checked, 2);
}

TEST(TreeMouse, HotNodeFollowsTheMouseOverLabels) {
    SCREEN_TEST();
    TMouse M;
    std::vector<std::string> Changes;
    // Each change is logged as "old>new", with "nil" standing for no hot node.
    M.Tree->OnHotChange = [&](TBaseLeanTree*, PLeanNode Old, PLeanNode New) {
        Changes.push_back((Old ? M.Names[Old] : "nil") + ">" + (New ? M.Names[New] : "nil"));
    };
    MouseMessage(M.Tree, WM_MOUSEMOVE, M.Label("d"));
    // A second move over the same label produces no notice. The move onto d's box keeps "d" hot
    // too. The log therefore holds only three changes: on to d, to e, and off past e's text at x
    // 190.
    MouseMessage(M.Tree, WM_MOUSEMOVE, M.Label("d"));
    MouseMessage(M.Tree, WM_MOUSEMOVE, M.Box("d"));
    MouseMessage(M.Tree, WM_MOUSEMOVE, M.Label("e"));
    MouseMessage(M.Tree, WM_MOUSEMOVE, TPoint{190, M.Label("e").Y});
    EXPECT_EQ(Changes, (std::vector<std::string>{"nil>d", "d>e", "e>nil"}));
    EXPECT_EQ(M.Tree->HotNode(), nullptr);
}

TEST(TreeMouse, RubberBandSelectsTheRowsItCrosses) {
    SCREEN_TEST();
    struct TCase {
        TShiftState Shift;
        // The drag starts at (150, 130), below every row. A press there puts the tree into
        // tsDrawSelPending rather than selecting anything.
        TPoint To;   // from below the last row at (150, 130)
        bool Escape; // Escape before the release
        const char* Selected;
    };
    // Without Ctrl, pressing in the empty area drops the earlier click on "a". A move up to Y 60
    // crosses d, e and f. A 2-pixel move stays under the drag distance and so leaves nothing
    // selected. With Ctrl and Y 5, the band crosses every row: "a" toggles off and the rest toggle
    // on.
    const TCase Cases[] = {
        {{}, {10, 60}, false, "d e f"},
        {{}, {148, 128}, false, ""},                 // less than the drag distance
        {{ssCtrl}, {10, 60}, false, "a d e f"},      // Ctrl adds to the selection
        {{ssCtrl}, {10, 5}, false, "a/b a/c d e f"}, // and toggles what it crosses
        {{}, {10, 60}, true, "d e f"},               // Escape ends the drawing
    };
    for (const TCase& Case : Cases) {
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
        // "a" is selected first, so each case shows whether the band kept it, dropped it or
        // toggled it.
        ClickMessages(M.Tree, M.Label("a"));
        MouseDownMessage(M.Tree, {150, 130}, mbLeft, Case.Shift);
        EXPECT_TRUE(M.Tree->TreeStates().Contains(tsDrawSelPending));
        MouseMessage(M.Tree, WM_MOUSEMOVE, Case.To, Case.Shift);
        if (Case.Escape) {
            KeyMessages(M.Tree, VK_ESCAPE);
            EXPECT_FALSE(M.Tree->TreeStates().Contains(tsDrawSelecting));
            // After Escape, this move up to the top row would have taken in every row if drawing
            // were still going on. The expected "d e f" shows that it did not.
            MouseMessage(M.Tree, WM_MOUSEMOVE, {10, 5});
        }
        MouseUpMessage(M.Tree, Case.To, mbLeft, Case.Shift);
        EXPECT_EQ(M.Selected(), Case.Selected) << Case.To.X << "," << Case.To.Y;
        // Whatever the case, both drawing states are clear after the release.
        EXPECT_FALSE(M.Tree->TreeStates().Contains(tsDrawSelecting));
        EXPECT_FALSE(M.Tree->TreeStates().Contains(tsDrawSelPending));
    }
}

TEST(TreeMouse, RightClickAsksForAMenuUpTheAncestors) {
    SCREEN_TEST();
    struct TCase {
        bool RightClickSelect;
        const char* MenuFor; // the node whose handler call answers the menu (empty: none)
        const char* Asked;
        int Shown;
        const char* Focused;
    };
    // Without an answer, the handler is asked for a/b and then for its parent "a". The trailing
    // "a" in the expected string shows that search upward. With toRightClickSelect, both press and
    // release ask about a/b, the menu is shown once, and a/b takes the focus.
    const TCase Cases[] = {
        {false, "", "a/b a", 0, "nil"},
        {false, "a", "a/b a", 1, "nil"},
        {true, "a/b", "a/b a/b", 1, "a/b"}, // the press asks too: a menu keeps the selection
    };
    for (const TCase& Case : Cases) {
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        if (Case.RightClickSelect)
            Options->SetSelectionOptions(Options->SelectionOptions() +
                                         TLTSelectionOptions{toRightClickSelect});
        TPopupMenu Menu(nullptr);
        int Shown = 0;
        // Shown counts how often the menu actually pops up, through its OnPopup handler.
        Menu.OnPopup = [&](TObject*) { ++Shown; };
        std::string Asked;
        M.Tree->OnGetPopupMenu = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TPoint, bool&,
                                     TPopupMenu*& Result) {
            Asked += (Asked.empty() ? "" : " ") + M.NameOf(Node);
            // The handler hands over the menu only for the case's chosen node. For every other
            // node it leaves Result alone.
            if (M.NameOf(Node) == Case.MenuFor) Result = &Menu;
        };
        ClickMessages(M.Tree, M.Label("a/b"), mbRight);
        EXPECT_EQ(Asked, Case.Asked) << Case.MenuFor;
        EXPECT_EQ(Shown, Case.Shown) << Case.MenuFor;
        EXPECT_EQ(M.Focused(), Case.Focused) << Case.MenuFor;
        if (Shown) {
            EXPECT_EQ(Menu.PopupComponent(), M.Tree);
            // The popup point is the click point converted to screen coordinates.
            EXPECT_EQ(Menu.PopupPoint(), M.Tree->ClientToScreen(M.Label("a/b")));
        }
    }
}

TEST(TreeMouse, MiddleClickSelectsOnlyWhenAsked) {
    SCREEN_TEST();
    for (bool MiddleSelect : {false, true}) {
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        if (MiddleSelect)
            Options->SetSelectionOptions(Options->SelectionOptions() +
                                         TLTSelectionOptions{toMiddleClickSelect});
        ClickMessages(M.Tree, M.Label("e"), mbMiddle);
        // Without toMiddleClickSelect, a middle click leaves the focus unset. Either way, the
        // button-down state is gone after the release.
        EXPECT_EQ(M.Focused(), MiddleSelect ? "e" : "nil");
        EXPECT_FALSE(M.Tree->TreeStates().Contains(tsMiddleButtonDown));
    }
}

// The tree with one fixed column, whose rows' lower edges drag their heights.
struct TColumnMouse : TMouse {
    TColumnMouse() {
        // Column 0 is 120 pixels wide and fixed, and column 1 is 80, so together they fill the
        // 200-pixel tree. Column 0 is the main column that carries the tree's lines.
        auto* C = Tree->Header()->Columns()->Add();
        C->SetWidth(120);
        C->SetOptions(C->Options() + TLTColumnOptions{coFixed});
        Tree->Header()->Columns()->Add()->SetWidth(80);
        Tree->Header()->SetMainColumn(0);
        auto* Options = Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() +
                                TLTMiscOptions{toNodeHeightResize, toNodeHeightDblClickResize});
    }
    int Bottom(const std::string& Name) const {
        // This is the lower edge of the node's cell in column 0. One pixel above it, a press lands
        // on the height-drag edge.
        return Tree->GetDisplayRect(Nodes.at(Name), 0, false).Bottom;
    }
};

TEST(TreeMouse, LowerEdgeOfARowTracksItsHeight) {
    SCREEN_TEST();
    TColumnMouse M;
    // The row is assumed to start 18 pixels above its lower edge. 18 is the height the double
    // click below restores.
    const int Top = M.Bottom("d") - 18;
    MouseDownMessage(M.Tree, {50, M.Bottom("d") - 1});
    EXPECT_TRUE(M.Tree->TreeStates().Contains(tsNodeHeightTrackPending));
    MouseMessage(M.Tree, WM_MOUSEMOVE, {50, Top + 30});
    // The new height is the distance from the row's top to the mouse: Top + 30 gives 30.
    EXPECT_EQ(M.Tree->NodeHeight(M["d"]), 30);
    MouseUpMessage(M.Tree, {50, Top + 30});
    // A double click on the edge gives the row its default height back.
    MouseMessage(M.Tree, WM_LBUTTONDBLCLK, {50, M.Bottom("d") - 1});
    EXPECT_EQ(M.Tree->NodeHeight(M["d"]), 18);

    MouseDownMessage(M.Tree, {50, M.Bottom("d") - 1});
    MouseMessage(M.Tree, WM_MOUSEMOVE, {50, Top - 40});
    // Moving 40 pixels above the row's top would give a negative height, but the expected value is
    // 1.
    EXPECT_EQ(M.Tree->NodeHeight(M["d"]), 1); // never below one pixel
    MouseUpMessage(M.Tree, {50, Top - 40});
    EXPECT_FALSE(M.Tree->TreeStates().Contains(tsNodeHeightTracking));
    MouseMessage(M.Tree, WM_MOUSEMOVE, {50, Top + 30});
    // After the release, moves no longer track, so the height stays 1 even when the mouse goes
    // back to Top + 30.
    EXPECT_EQ(M.Tree->NodeHeight(M["d"]), 1);
    // The edge in the scrolling column resizes nothing.
    MouseDownMessage(M.Tree, {150, M.Bottom("e") - 1});
    EXPECT_FALSE(M.Tree->TreeStates().Contains(tsNodeHeightTrackPending));
    MouseUpMessage(M.Tree, {150, M.Bottom("e") - 1});
}

TEST(TreeMouse, AClickReducingTheSelectionTellsTheProgramOnce) {
    SCREEN_TEST();
    struct TCase {
        std::vector<std::string> Selected;
        std::vector<std::string> Changes; // the selection at each change notice
    };
    const TCase Cases[] = {
        {{"d", "e", "f"}, {"e"}}, // down to the clicked one, in one notice
        {{"e"}, {}},              // already the only one: nothing changes
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Selected.size());
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
        M.Tree->SetFocusedNode(M["d"]);
        for (const std::string& Name : C.Selected)
            M.Tree->SetNodeSelected(M[Name], true);
        std::vector<std::string> Changes;
        // The handler is set after the selection is built, so only changes caused by the click are
        // recorded.
        M.Tree->OnChange = [&](TBaseLeanTree*, PLeanNode) { Changes.push_back(M.Selected()); };
        ClickMessages(M.Tree, M.Label("e"));
        EXPECT_EQ(M.Selected(), "e");
        EXPECT_EQ(Changes, C.Changes);
    }
}

TEST(TreeMouse, TheProgramDecidesWhetherAnyColumnsEdgeTracksTheHeight) {
    SCREEN_TEST();
    struct TCase {
        int X;         // in the fixed column 0 or the scrolling column 1
        bool Proposal; // what the handler is offered
    };
    // X 50 lies in fixed column 0 and X 150 in column 1. The handler is offered true only for the
    // fixed column, and it always answers true. That is why tracking goes pending in both cases.
    for (const TCase& C : {TCase{50, true}, TCase{150, false}}) {
        SCOPED_TRACE(C.X);
        TColumnMouse M;
        std::vector<bool> Offered;
        M.Tree->OnCanSplitterResizeNode = [&](TBaseLeanTree*, TPoint, PLeanNode, TColumnIndex,
                                              bool& Allowed) {
            Offered.push_back(Allowed);
            Allowed = true;
        };
        MouseDownMessage(M.Tree, {C.X, M.Bottom("d") - 1});
        // Exactly one offer comes per press.
        EXPECT_EQ(Offered, std::vector<bool>{C.Proposal});
        EXPECT_TRUE(M.Tree->TreeStates().Contains(tsNodeHeightTrackPending));
        MouseUpMessage(M.Tree, {C.X, M.Bottom("d") - 1});
    }
}

TEST(TreeMouse, ColumnClicksAndDoubleClicks) {
    SCREEN_TEST();
    TColumnMouse M;
    auto* Options = M.Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toFullRowSelect});
    std::vector<std::string> Log;
    M.Tree->OnColumnClick = [&](TBaseLeanTree*, TColumnIndex C, TShiftState) {
        Log.push_back("click " + std::to_string(C));
    };
    M.Tree->OnColumnDblClick = [&](TBaseLeanTree*, TColumnIndex C, TShiftState) {
        Log.push_back("dbl " + std::to_string(C));
    };
    // Column 1 spans 120 to 200 and column 0 spans 0 to 120. So clicks at 150 and 60 report
    // columns 1 and 0.
    ClickMessages(M.Tree, {150, M.Label("e").Y});
    ClickMessages(M.Tree, {60, M.Label("e").Y});
    MouseDownMessage(M.Tree, {150, M.Label("e").Y});
    // The press in column 1 is released over column 0, and no click is logged for it. Only the
    // double-click message follows, and it logs "dbl 1".
    MouseUpMessage(M.Tree, {60, M.Label("e").Y}); // released over another column: no click
    MouseMessage(M.Tree, WM_LBUTTONDBLCLK, {150, M.Label("f").Y});
    EXPECT_EQ(Log, (std::vector<std::string>{"click 1", "click 0", "dbl 1"}));
}

TEST(TreeMouse, DragStartsOnceTheMouseMovesFarEnough) {
    SCREEN_TEST();
    TMouse M;
    auto* Options = M.Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
    M.Tree->SetDragMode(dmAutomatic);
    int Started = 0, Ended = 0;
    M.Tree->OnStartDrag = [&](TObject*, TDragObject*&) { ++Started; };
    M.Tree->OnEndDrag = [&](TObject*, TObject*, int, int) { ++Ended; };
    ClickMessages(M.Tree, M.Label("d"));
    // This selects d, e and f, so the press on "e" lands inside a selection and arms a drag rather
    // than narrowing it.
    ClickMessages(M.Tree, M.Label("f"), mbLeft, {ssShift});
    const TPoint P = M.Label("e");
    MouseDownMessage(M.Tree, P);
    EXPECT_TRUE(M.Tree->TreeStates().Contains(tsOLEDragPending));
    // A 1-pixel move is under the drag distance and starts nothing. An 8-pixel move starts the
    // drag, and it has ended by the time the move message returns.
    MouseMessage(M.Tree, WM_MOUSEMOVE, {P.X + 1, P.Y});
    EXPECT_EQ(Started, 0);
    MouseMessage(M.Tree, WM_MOUSEMOVE, {P.X + 8, P.Y});
    EXPECT_EQ(Started, 1);
    EXPECT_EQ(Ended, 1);
    MouseUpMessage(M.Tree, {P.X + 8, P.Y});
    // The drag took the whole selection, which stays.
    EXPECT_EQ(M.Selected(), "d e f");
    EXPECT_FALSE(M.Tree->TreeStates().Contains(tsOLEDragPending));
}

TEST(TreeMouse, EnteringLeavingAndTheCursor) {
    SCREEN_TEST();
    TColumnMouse M;
    auto* Options = M.Tree->TreeOptions();
    Options->SetPaintOptions(Options->PaintOptions() + TLTPaintOptions{toHotTrack});
    M.Tree->SetHotCursor(crHandPoint);
    std::vector<std::string> Log;
    M.Tree->OnMouseEnter = [&](TObject*) { Log.push_back("enter"); };
    M.Tree->OnMouseLeave = [&](TObject*) { Log.push_back("leave"); };
    // CursorAt moves the real cursor and sends the move and set-cursor messages. It then sets the
    // arrow and returns whatever cursor was current before, which is the one the tree picked.
    // Because it resets to the arrow, each call starts fresh.
    auto CursorAt = [&](TPoint P) {
        const TPoint S = M.Tree->ClientToScreen(P);
        SetCursorPos(S.X, S.Y);
        MouseMessage(M.Tree, WM_MOUSEMOVE, P);
        SendMessage(M.Tree->Handle(), WM_SETCURSOR, M.Tree->Handle(), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return static_cast<TCursor>(SetCursor(crArrow));
    };
    EXPECT_EQ(CursorAt(M.Label("e")), crHandPoint);
    EXPECT_EQ(M.Tree->HotNode(), M["e"]);
    // One pixel above d's lower edge in the fixed column, the tree shows the row-height cursor.
    EXPECT_EQ(CursorAt({50, M.Bottom("d") - 1}), crLeanVertSplit);
    // Below the rows, no node is hot, so the arrow stays.
    EXPECT_EQ(CursorAt({10, 140}), crArrow);
    // From here on, OnGetCursor overrides the hot cursor with the cross.
    M.Tree->OnGetCursor = [](TBaseLeanTree*, TCursor& C) { C = crCross; };
    EXPECT_EQ(CursorAt(M.Label("e")), crCross);
    // The leave message clears the hot node and fires OnMouseLeave. The log's single "enter" comes
    // from the first move.
    M.Tree->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(M.Tree));
    EXPECT_EQ(M.Tree->HotNode(), nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"enter", "leave"}));
}

TEST(TreeMouse, FocusCellAsksAndRestoresTheColumnWhenRefused) {
    SCREEN_TEST();
    TColumnMouse M;
    bool Allow = true;
    M.Tree->OnFocusChanging = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TColumnIndex, TColumnIndex,
                                  bool& Allowed) { Allowed = Allow; };
    // The handler allows the change, so node and column both move.
    M.Tree->FocusCell(M["e"], 1);
    EXPECT_EQ(M.Focused(), "e");
    EXPECT_EQ(M.Tree->FocusedColumn(), 1);
    Allow = false;
    // The handler refuses, so neither "f" nor column 0 takes effect, and the focus stays on "e" in
    // column 1.
    M.Tree->FocusCell(M["f"], 0);
    EXPECT_EQ(M.Focused(), "e");
    EXPECT_EQ(M.Tree->FocusedColumn(), 1);
}

TEST(TreeMouse, RightToLeftHitPositionsMirrorTheRow) {
    SCREEN_TEST();
    TMouse M;
    const int Right = 200;
    struct TCase {
        const char* Node;
        int Offset; // from the row's left edge, left to right
    };
    const TCase Cases[] = {
        {"a", M.Button("a").X}, {"d", M.Box("d").X}, {"e", M.Label("e").X}, {"e", 190}, {"a/b", 3}};
    for (const TCase& Case : Cases) {
        THitInfo Forward, Mirrored;
        Forward.HitNode = Mirrored.HitNode = M[Case.Node];
        Forward.HitPositions = Mirrored.HitPositions = {hiOnItem};
        M.Tree->HitPositionsLeftToRight(Forward, Case.Offset, Right, taLeftJustify);
        // The mirrored offset is counted from the right edge: Right - 1 - Offset. An offset of 190
        // becomes 200 - 1 - 190 = 9.
        M.Tree->HitPositionsRightToLeft(Mirrored, Right - 1 - Case.Offset, Right, taLeftJustify);
        THitPositions Expected = Forward.HitPositions;
        // Mirroring swaps the empty area right of the text for the area left of it. Every other
        // flag must come out the same.
        if (Expected.Contains(hiOnItemRight)) {
            Expected.Exclude(hiOnItemRight);
            Expected.Include(hiOnItemLeft);
        }
        EXPECT_EQ(Mirrored.HitPositions, Expected) << Case.Node << " at " << Case.Offset;
    }
}

TEST(TreeMouse, ADescendantsHitPositionsAreGivenTheCellsAlignment) {
    SCREEN_TEST();
    // A tree that takes a hit on its left-aligned cells' empty part for a hit on the label.
    class TWideLabelTree : public TScreenTree {
    public:
        using TScreenTree::TScreenTree;
        std::vector<TAlignment> Given;

    protected:
        void HitPositionsLeftToRight(THitInfo& HitInfo, int Offset, int Right,
                                     TAlignment Alignment) override {
            Given.push_back(Alignment);
            TScreenTree::HitPositionsLeftToRight(HitInfo, Offset, Right, Alignment);
            // Only in a left-aligned cell does the empty part right of the text become a label
            // hit.
            if (Alignment == taLeftJustify && HitInfo.HitPositions.Contains(hiOnItemRight)) {
                HitInfo.HitPositions.Exclude(hiOnItemRight);
                HitInfo.HitPositions.Include(hiOnItemLabel);
            }
        }
    };
    TForm Form(nullptr);
    auto* Tree = new TWideLabelTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 300, 150);
    Tree->SetAlignment(taCenter);
    auto* Columns = Tree->Header()->Columns();
    Columns->Add()->SetWidth(150);
    Columns->Add()->SetWidth(150);
    // Column 0 spans 0 to 150 and column 1 spans 150 to 300. Only column 1 is right aligned. The
    // tree's own alignment is centered.
    Columns->Items(1)->SetAlignment(taRightJustify);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible});
    Tree->OnGetText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, TVSTTextType, String& Text) {
        Text = u"ab";
    };
    Tree->AddChild(nullptr);
    Tree->HandleNeeded();
    struct TCase {
        int X;
        TAlignment Given;
        THitPosition Position;
    };
    // At X 140, in column 0, the point lies right of "ab", and the override turns that into a
    // label hit. At X 160, in right-aligned column 1, the point lies left of the text.
    for (const TCase& C :
         {TCase{140, taLeftJustify, hiOnItemLabel}, TCase{160, taRightJustify, hiOnItemLeft}}) {
        Tree->Given.clear();
        THitInfo Hit;
        Tree->GetHitTestInfoAt(C.X, 5, true, Hit);
        EXPECT_EQ(Tree->Given, std::vector<TAlignment>{C.Given}) << C.X;
        EXPECT_TRUE(Hit.HitPositions.Contains(C.Position)) << C.X;
    }
    // Without columns the cell takes the tree's alignment.
    Columns->Clear();
    Tree->Given.clear();
    THitInfo Hit;
    // With no columns left, the single call receives the tree's centered alignment.
    Tree->GetHitTestInfoAt(250, 5, true, Hit);
    EXPECT_EQ(Tree->Given, std::vector<TAlignment>{taCenter});
}

TEST(TreeMouse, RealMouseDrawsARubberBand) {
    SCREEN_TEST();
    TMouse M;
    auto* Options = M.Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
    M.Form.Show();
    // Real input only reaches a window that is showing, so the test waits for that first.
    ASSERT_TRUE(WaitUntil([&] { return M.Tree->Showing(); }));
    SynthMouse(M.Tree, smDown, {150, 130});
    SynthMouse(M.Tree, smMove, {100, 100});
    SynthMouse(M.Tree, smMove, {10, 60});
    SynthMouse(M.Tree, smUp, {10, 60});
    // The events are queued input, so both the selection and the end of drawing are polled for.
    EXPECT_TRUE(WaitUntil([&] { return M.Selected() == "d e f"; })) << M.Selected();
    EXPECT_TRUE(WaitUntil([&] { return !M.Tree->TreeStates().Contains(tsDrawSelecting); }));
}

TEST(TreeMouse, RubberBandIsDrawnWhileTheButtonHoldsIt) {
    SCREEN_TEST();
    struct TCase {
        TLTDrawSelectionMode Mode;
        bool Themed;  // toThemeAware
        bool Blended; // the band drawn
    };
    // A tree drawn in the desktop's theme blends its band whatever the mode asks.
    for (const TCase Case : {TCase{smBlendedRectangle, false, true}, TCase{smDottedRectangle, false, false},
                             TCase{smDottedRectangle, true, true}}) {
        const TLTDrawSelectionMode Mode = Case.Blended ? smBlendedRectangle : smDottedRectangle;
        TMouse M;
        auto* Options = M.Tree->TreeOptions();
        Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
        if (Case.Themed)
            Options->SetPaintOptions(Options->PaintOptions() + TLTPaintOptions{toThemeAware});
        else
            Options->SetPaintOptions(Options->PaintOptions() - TLTPaintOptions{toThemeAware});
        M.Tree->SetColor(clWhite);
        M.Tree->Colors()->SetColor(ciSelectionRectangleBorderColor, clRed);
        M.Tree->Colors()->SetColor(ciSelectionRectangleBlendColor, clBlue);
        M.Tree->SetSelectionBlendFactor(128);
        M.Tree->SetDrawSelectionMode(Case.Mode);
        M.Form.Show();
        ASSERT_TRUE(WaitUntil([&] { return M.Tree->Showing(); }));
        // Half the difference between outer and client size is the border on each side. A width of
        // 200 with a client width of 196 gives 2. At maps client coordinates to pixels of the
        // grabbed image through these offsets.
        const int FrameX = (M.Tree->Width() - M.Tree->ClientWidth()) / 2;
        const int FrameY = (M.Tree->Height() - M.Tree->ClientHeight()) / 2;
        // From below the rows up across two of them: the band covers rows and the empty area.
        SynthMouse(M.Tree, smDown, {150, 135});
        SynthMouse(M.Tree, smMove, {120, 110});
        SynthMouse(M.Tree, smMove, {100, 60});
        ASSERT_TRUE(WaitUntil([&] { return M.Tree->TreeStates().Contains(tsDrawSelecting); }));
        auto B = GrabTree(M.Tree);
        TCanvas* C = B->Canvas();
        auto At = [&](int X, int Y) { return C->Pixels(FrameX + X, FrameY + Y); };
        const TColor White = TColor(ColorToRGB(clWhite));
        const std::string What = Mode == smBlendedRectangle ? "blended" : "dotted";
        // The left and right edges of the band, in a row and below the rows.
        int LeftInk = 0, RightInk = 0;
        // Rows 62 through 133 are 72 pixels. A solid edge inks every one of them, and a dotted
        // edge inks about half.
        for (int Y = 62; Y < 134; ++Y) {
            LeftInk += At(100, Y) != White;
            RightInk += At(149, Y) != White;
        }
        if (Mode == smBlendedRectangle) {
            EXPECT_EQ(At(100, 70), TColor(ColorToRGB(clRed))) << What;
            EXPECT_EQ(At(149, 125), TColor(ColorToRGB(clRed))) << What;
            EXPECT_EQ(At(125, 60), TColor(ColorToRGB(clRed))) << What;
            // Inside: white under half the blue.
            const TColor Inside = At(130, 125);
            EXPECT_NE(Inside, White) << What;
            EXPECT_NE(Inside, TColor(ColorToRGB(clBlue))) << What;
            // White blended with half blue keeps a high blue channel. The inside must be neither
            // white nor pure blue.
            EXPECT_GT(GetBValue(Inside), 200) << What;
            EXPECT_EQ(LeftInk, 72) << What;
        } else {
            // A dotted line: every other pixel of the edge is inked.
            EXPECT_GE(LeftInk, 30) << What;
            EXPECT_LE(LeftInk, 42) << What;
            EXPECT_GE(RightInk, 30) << What;
            EXPECT_EQ(At(130, 125), White) << What;
        }
        // Outside the band nothing changes.
        EXPECT_EQ(At(170, 125), White) << What;
        SynthMouse(M.Tree, smUp, {100, 60});
        ASSERT_TRUE(WaitUntil([&] { return !M.Tree->TreeStates().Contains(tsDrawSelecting); }));
        auto After = GrabTree(M.Tree);
        // After the release, the band is wiped from both inside the band and its left edge.
        EXPECT_EQ(After->Canvas()->Pixels(FrameX + 130, FrameY + 125), White) << What;
        EXPECT_EQ(After->Canvas()->Pixels(FrameX + 100, FrameY + 125), White) << What;
    }
}

} // namespace

// A text that runs on over the empty cells right of it is hit there as its own cell's label.
TEST(TreeMouse, ATextRunningOnIntoEmptyCellsIsHitThere) {
    SCREEN_TEST();
    TTreeScreen S(300, 80);
    TScreenTree& T = *S.Tree;
    for (int I = 0; I < 3; ++I)
        T.Header()->Columns()->Add()->SetWidth(60);
    T.Header()->SetOptions(T.Header()->Options() + TLTHeaderOptions{hoVisible});
    // Columns 0, 1 and 2 are 60 pixels each. The long text sits in column 0 with columns 1 and 2
    // empty. The second row has text in columns 0 and 1.
    PLeanNode Long = S.Add(nullptr, {u"A text much wider than its cell", u"", u""});
    PLeanNode Full = S.Add(nullptr, {u"Short", u"Two", u""});
    const int LongY = (T.GetDisplayRect(Long, 0, false).Top + T.GetDisplayRect(Long, 0, false).Bottom) / 2;
    const int FullY = (T.GetDisplayRect(Full, 0, false).Top + T.GetDisplayRect(Full, 0, false).Bottom) / 2;
    struct TCase {
        bool Span;
        int X, Y;
        TColumnIndex Column;
        bool Label;
    };
    // With spanning on, X 100 in empty column 1 counts as column 0's label. With spanning off, it
    // stays an ordinary hit in column 1. In the full row, X 70 hits column 1's own text "Two".
    for (const TCase& C : {TCase{true, 100, LongY, 0, true}, TCase{false, 100, LongY, 1, false},
                           TCase{true, 70, FullY, 1, true}}) {
        // The whole auto option set is replaced on each pass, so only the span option differs
        // between cases.
        T.TreeOptions()->SetAutoOptions(C.Span ? TLTAutoOptions{toAutoSpanColumns} : TLTAutoOptions{});
        THitInfo Hit;
        T.GetHitTestInfoAt(C.X, C.Y, true, Hit);
        EXPECT_EQ(Hit.HitColumn, C.Column) << C.Span << " " << C.Y;
        EXPECT_EQ(Hit.HitPositions.Contains(hiOnItemLabel), C.Label) << C.Span << " " << C.Y;
    }
}
