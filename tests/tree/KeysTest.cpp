// The string tree at the keyboard: keys delivered as window messages move the focus and the
// selection, scroll, expand and collapse, work check boxes, and search by typed text. Pauses
// come from a clock the test advances.

#include "ScreenTestSupport.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/Menus.h"
#include "support/TestDriver.h"

#include <cctype>
#include <map>
#include <string>

namespace {

class TKeyTree : public TLeanStringTree {
public:
    using TLeanStringTree::QueryNodeContentWidth;
    using TLeanStringTree::TLeanStringTree;
    // Goes up by one on each DoBeep call. The search table compares it with the number of failed
    // matches it expects.
    int Beeps = 0;
    void DoBeep() override { ++Beeps; }
    // When set, the tree's own answer whether a cell may be edited.
    std::function<bool()> EditDecision;
    // A set EditDecision replaces the base answer outright, whatever the options say. An empty one
    // falls back to the base class, which is how the read-only row of the F2 table is judged.
    bool CanEdit(PLeanNode Node, TColumnIndex Column) override {
        return EditDecision ? EditDecision() : TLeanStringTree::CanEdit(Node, Column);
    }
};

// A 200 x 100 string tree of named nodes ("a", "a/b": b under a), every node expanded.
struct TKeys : TNamedNodes {
    // Members are destroyed in reverse order of declaration, so declaring the clock above the form
    // is what keeps it alive until the form is gone. Moving it below the form would break that.
    TLTManualTimers Clock; // outlives the form, whose tree forgets its timers when it goes
    TForm Form{nullptr};
    // A raw pointer: the tree gets the form in its constructor, and no code here deletes it.
    TKeyTree* Tree;

    // The tree gets its timer service before any key can start a timer. Auto-sort is switched off
    // so siblings keep the order of Paths, which the expected names in every table rely on.
    // HandleNeeded creates the window, so the tree can receive key messages.
    explicit TKeys(const std::vector<std::string>& Paths) : Tree(new TKeyTree(&Form)) {
        Form.SetBounds(0, 0, 300, 200);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 100);
        Tree->SetTimerService(&Clock);
        auto* Options = Tree->TreeOptions();
        Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
        // Shows only the part after the last slash, so "a/b" reads "b" and "bl/blob" reads "blob".
        // The typed search matches these leaf texts.
        Tree->OnGetText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            const std::string& Name = Names[Node];
            const auto Slash = Name.rfind('/');
            const std::string Leaf = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
            Text = String(Leaf.begin(), Leaf.end());
        };
        AddPaths(*Tree, Paths);
        // Every node is expanded, so all of them are visible rows for the arrow keys and the
        // search.
        Tree->FullExpand();
        Tree->HandleNeeded();
    }
    // The tests expect "nil" here when no node has the focus, as after Clear or with an empty
    // Start.
    std::string Focused() const { return NameOf(Tree->FocusedNode()); }
    std::string Selected() const { return SelectedIn(*Tree); }
    // Besides moving the focus, the named node becomes the only selected one, so each case starts
    // from a single selection.
    void Focus(const std::string& Name) {
        Tree->SetFocusedNode(Nodes.at(Name));
        Tree->ClearSelection();
        Tree->SetNodeSelected(Nodes.at(Name), true);
    }
    // Each character as its key: letters by their key code, capitals with Shift, '\b' Backspace.
    void Type(const std::string& Text) {
        // Letter key codes equal the upper-case character, so "Ba" sends B with Shift and then A
        // without. The cast to unsigned char keeps toupper and isupper defined for any char.
        for (char Ch : Text) {
            if (Ch == '\b')
                KeyMessages(Tree, VK_BACK);
            else
                KeyMessages(Tree, static_cast<Word>(std::toupper(static_cast<unsigned char>(Ch))),
                            std::isupper(static_cast<unsigned char>(Ch)) ? TShiftState{ssShift}
                                                                         : TShiftState{});
        }
    }
};

// Once expanded, the visible order is a, b, c, d, e, f, g. Node a has two children, e has one, and
// d and g have none.
const std::vector<std::string> Shape = {"a", "a/b", "a/c", "d", "e", "e/f", "g"};

// Each row gives a start node, whether multi-select is on, a key sequence, and the expected focus
// and selection. Left and Backspace on a child go to its parent. Right on d, which has no
// children, stays put. Shift without multi-select selects only the new node, and Ctrl+Down scrolls
// without moving anything.
TEST(TreeKeys, NavigationKeysMoveFocusAndSelection) {
    SCREEN_TEST();
    struct TCase {
        const char* Start;
        bool MultiSelect;
        std::vector<std::pair<Word, TShiftState>> Keys;
        const char* Focused;
        const char* Selected;
    };
    const TCase Cases[] = {
        {"a", false, {{VK_DOWN, {}}}, "a/b", "a/b"},
        {"a/c", false, {{VK_UP, {}}, {VK_UP, {}}}, "a", "a"},
        {"a/b", false, {{VK_END, {}}}, "g", "g"},
        {"g", false, {{VK_HOME, {}}}, "a", "a"},
        {"a/c", false, {{VK_LEFT, {}}}, "a", "a"},
        {"a/c", false, {{VK_BACK, {}}}, "a", "a"},
        {"d", false, {{VK_RIGHT, {}}}, "d", "d"},
        {"a", true, {{VK_DOWN, {ssShift}}, {VK_DOWN, {ssShift}}, {VK_DOWN, {ssShift}}}, "d", "a a/b a/c d"},
        {"a", true, {{VK_DOWN, {ssShift}}, {VK_DOWN, {ssShift}}, {VK_UP, {ssShift}}}, "a/b", "a a/b"},
        {"a", false, {{VK_DOWN, {ssShift}}}, "a/b", "a/b"},
        {"a/b", true, {{VK_END, {ssShift}}}, "g", "a/b a/c d e e/f g"},
        {"a", false, {{VK_DOWN, {ssCtrl}}}, "a", "a"},
    };
    // A fresh tree per row, so no focus, selection anchor or option carries over into the next
    // case.
    for (const TCase& Case : Cases) {
        TKeys K(Shape);
        if (Case.MultiSelect) {
            auto* Options = K.Tree->TreeOptions();
            Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
        }
        K.Focus(Case.Start);
        for (const auto& [Key, Shift] : Case.Keys)
            KeyMessages(K.Tree, Key, Shift);
        // The start node and the key count in the message identify which row failed.
        EXPECT_EQ(K.Focused(), Case.Focused) << Case.Start << " " << Case.Keys.size();
        EXPECT_EQ(K.Selected(), Case.Selected) << Case.Start << " " << Case.Keys.size();
    }
}

TEST(TreeKeys, KeysExpandCollapseAndScroll) {
    SCREEN_TEST();
    TKeys K(Shape);
    TKeyTree& T = *K.Tree;
    K.Focus("a");
    KeyMessages(&T, VK_LEFT); // an expanded node collapses first
    EXPECT_FALSE(T.Expanded(K["a"]));
    // The number-pad plus expands the node that Left just collapsed.
    KeyMessages(&T, VK_ADD);
    EXPECT_TRUE(T.Expanded(K["a"]));
    KeyMessages(&T, VK_SUBTRACT);
    EXPECT_FALSE(T.Expanded(K["a"]));
    KeyMessages(&T, VK_OEM_PLUS, {ssShift}); // "+" on the main keyboard
    EXPECT_TRUE(T.Expanded(K["a"]));
    // The "/" key collapses the node again.
    KeyMessages(&T, VK_OEM_2); // "/"
    EXPECT_FALSE(T.Expanded(K["a"]));
    // With Ctrl+Shift, minus collapses every node and plus expands every node, so both a and e end
    // up expanded.
    KeyMessages(&T, VK_SUBTRACT, {ssCtrl, ssShift});
    KeyMessages(&T, VK_ADD, {ssCtrl, ssShift});
    EXPECT_TRUE(T.Expanded(K["a"]) && T.Expanded(K["e"]));

    // Ctrl scrolls and leaves the focus where it is.
    KeyMessages(&T, VK_DOWN, {ssCtrl});
    // One Ctrl+Down scrolls by exactly one row. The cast comes before the negation, so the
    // expected offset is a signed negative row height.
    EXPECT_EQ(T.OffsetY(), -static_cast<int>(T.DefaultNodeHeight()));
    KeyMessages(&T, VK_UP, {ssCtrl});
    EXPECT_EQ(T.OffsetY(), 0);
    EXPECT_EQ(K.Focused(), "a");

    // A key action handler that refuses keeps the tree still.
    T.OnKeyAction = [](TBaseLeanTree*, Word&, TShiftState&, bool& DoDefault) { DoDefault = false; };
    KeyMessages(&T, VK_DOWN);
    EXPECT_EQ(K.Focused(), "a");
    // The handler is removed so the keys after it act normally.
    T.OnKeyAction = nullptr;
    // Without nodes the arrow keys do nothing.
    T.Clear();
    KeyMessages(&T, VK_DOWN);
    // Clear removes the focused node as well, so nothing is focused and Down has nothing to start
    // from.
    EXPECT_EQ(K.Focused(), "nil");
}

// The keys that type "+", "-", "*" and "/" on the main keyboard of each layout act as the number
// pad's, by the character they type, whatever their Shift state.
struct TTypedKeypadKey {
    // Layout is the name passed to SetSynthKeyboardLayout, Place names the physical key that
    // SynthPlaceKey presses, Shift is held with it, and Typed is the character that layout
    // produces.
    const char* Layout;
    const char* Place;
    TShiftState Shift;
    char Typed;
};

// Not every layout has all four characters. The ru rows test only plus and minus, and tr has no
// separate "*" row with Shift.
const TTypedKeypadKey TypedKeypadKeys[] = {
    {"us", "AE12", {ssShift}, '+'}, {"us", "AE11", {}, '-'},        {"us", "AE08", {ssShift}, '*'},
    {"us", "AB10", {}, '/'},        {"de", "AD12", {}, '+'},        {"de", "AB10", {}, '-'},
    {"de", "AD12", {ssShift}, '*'}, {"de", "AE07", {ssShift}, '/'}, {"fr", "AE12", {ssShift}, '+'},
    {"fr", "AE06", {}, '-'},        {"fr", "BKSL", {}, '*'},        {"fr", "AB09", {ssShift}, '/'},
    {"ru", "AE12", {ssShift}, '+'}, {"ru", "AE11", {}, '-'},        {"tr", "AE04", {ssShift}, '+'},
    {"tr", "AE12", {}, '-'},        {"tr", "AE11", {}, '*'},        {"tr", "AE07", {ssShift}, '/'},
};

TEST(TreeKeys, TheCharactersPlusMinusTimesAndSlashOnEveryLayout) {
    SCREEN_TEST();
    // Puts the us layout back when the test leaves, even when an ASSERT inside the loop returns
    // early.
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    for (const TTypedKeypadKey& Row : TypedKeypadKeys) {
        SCOPED_TRACE(std::string(Row.Layout) + " " + Row.Place + " " + Row.Typed);
        // Stops the test if the layout cannot be set, because the key positions would then type
        // other characters.
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Row.Layout)));
        // Node a/b has a child of its own, so the test can tell a key that opens one node from one
        // that opens a whole branch.
        TKeys K({"a", "a/b", "a/b/x", "d"});
        TKeyTree& T = *K.Tree;
        // The form is shown and the tree focused because SynthPlaceKey sends a real key through
        // the toolkit rather than posting messages straight to the tree.
        K.Form.Show();
        T.SetFocus();
        K.Focus("a");
        // "+" and "*" expand, so those rows start fully collapsed, and "-" and "/" start fully
        // expanded.
        const bool Opens = Row.Typed == '+' || Row.Typed == '*';
        if (Opens)
            T.FullCollapse();
        else
            T.FullExpand();
        SynthPlaceKey(&T, Utf8ToString(Row.Place), Row.Shift);
        const bool Full = Row.Typed == '*' || Row.Typed == '/';
        EXPECT_EQ(T.Expanded(K["a"]), Opens);
        // "+" and "-" open or close the node alone, "*" and "/" its whole branch.
        EXPECT_EQ(T.Expanded(K["a/b"]), Full ? Opens : !Opens);
        // The typed character is used only as an expand or collapse key and must not also start a
        // typed search.
        EXPECT_FALSE(T.TreeStates().Contains(tsIncrementalSearching));
        // Hidden again, so the next row's form is the only one showing.
        K.Form.Hide();
    }
}

TEST(TreeKeys, SpaceChecksOnRelease) {
    SCREEN_TEST();
    TKeys K(Shape);
    TKeyTree& T = *K.Tree;
    auto* Options = T.TreeOptions();
    // Check support is on, d gets a check box and g a push button, and the other nodes keep no
    // check type.
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toCheckSupport});
    K["d"]->CheckType = ctCheckBox;
    K["g"]->CheckType = ctButton;
    int Checking = 0, Checked = 0;
    T.OnChecking = [&](TBaseLeanTree*, PLeanNode, TCheckState&, bool&) { ++Checking; };
    T.OnChecked = [&](TBaseLeanTree*, PLeanNode) { ++Checked; };
    K.Focus("d");

    // The whole path once, as a real key of the toolkit.
    SynthKey(&T, VK_SPACE);
    // SynthKey goes through the toolkit's own input queue, so the test waits for the state instead
    // of reading it at once.
    EXPECT_TRUE(WaitUntil([&] { return K["d"]->CheckState == csCheckedNormal; }));
    EXPECT_EQ(Checking, 1);
    EXPECT_EQ(Checked, 1);

    // Another key before the release brings the box back up unchanged.
    SendKeyRoad(&T, WM_KEYDOWN, VK_SPACE, 1);
    // While Space is held down, the box shows as pressed but is not yet toggled.
    EXPECT_EQ(K["d"]->CheckState, csCheckedPressed);
    KeyMessages(&T, VK_RIGHT);
    SendKeyRoad(&T, WM_KEYUP, VK_SPACE, 1);
    // After Right interrupted it, the release leaves the box checked as before, and OnChecked is
    // not called a second time.
    EXPECT_EQ(K["d"]->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, 1);

    // A push button fires and stays up.
    K.Focus("g");
    KeyMessages(&T, VK_SPACE);
    // The button's state does not change, but OnChecked still fires, taking the count to 2.
    EXPECT_EQ(K["g"]->CheckState, csUncheckedNormal);
    EXPECT_EQ(Checked, 2);

    // Read-only: nothing changes.
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toReadOnly});
    K.Focus("d");
    KeyMessages(&T, VK_SPACE);
    EXPECT_EQ(K["d"]->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, 2);
}

// The editing handler always refuses, so no editor opens and the test only counts how often F2
// asks.
TEST(TreeKeys, F2EditsOnlyWithoutModifiers) {
    SCREEN_TEST();
    TKeys K(Shape);
    TKeyTree& T = *K.Tree;
    auto* Options = T.TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toEditable});
    int Asked = 0;
    T.OnEditing = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, bool& Allowed) {
        ++Asked;
        Allowed = false;
    };
    K.Focus("d");
    // Shift+F2 must not ask at all.
    KeyMessages(&T, VK_F2, {ssShift});
    EXPECT_EQ(Asked, 0);
    KeyMessages(&T, VK_F2);
    EXPECT_EQ(Asked, 1);
}

// Each row sets toEditable and toReadOnly and gives the tree's own decision, then expects whether
// F2 opens an editor.
TEST(TreeKeys, F2TakesTheTreesEditDecision) {
    SCREEN_TEST();
    struct TCase {
        bool Editable, ReadOnly, Decision, Edits;
    } Cases[] = {
        // The tree's own answer, whatever the options say.
        {false, false, true, true},
        {true, false, false, false},
        // Without one: editable and not read-only.
        {true, true, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Editable << C.ReadOnly << C.Decision);
        TKeys K(Shape);
        TKeyTree& T = *K.Tree;
        K.Form.Show();
        K.Focus("d");
        auto* Options = T.TreeOptions();
        TLTMiscOptions Misc = Options->MiscOptions();
        if (C.Editable) Misc.Include(toEditable);
        // EditDecision is set only when the row is not read-only. The read-only row therefore
        // falls back to the base CanEdit, which refuses even though toEditable is on.
        if (C.ReadOnly)
            Misc.Include(toReadOnly);
        else
            T.EditDecision = [&] { return C.Decision; };
        Options->SetMiscOptions(Misc);
        KeyMessages(&T, VK_F2);
        EXPECT_EQ(T.IsEditing(), C.Edits);
        // Closes any editor that F2 opened before the tree of this iteration is destroyed.
        T.CancelEditNode();
    }
}

// With "bl/blob" under "bl", the visible order is apple, apricot, banana, Berry, blue, bl, blob,
// cherry, and the search matches the leaf "blob". A single letter typed again and again steps on
// through the matching nodes and wraps around: from apple, "bbbbb" ends back at banana. A
// Backspace drops the last letter, so "bl\b" stays on banana.
TEST(TreeKeys, IncrementalSearch) {
    SCREEN_TEST();
    const std::vector<std::string> Names = {"apple", "apricot", "banana",  "Berry",
                                            "blue",  "bl",      "bl/blob", "cherry"};
    struct TCase {
        const char* Start; // focused node before typing ("" for none)
        TLTIncrementalSearch Mode;
        TLTSearchStart From;
        std::vector<std::string> Steps; // texts typed, "|" is a pause past the timeout
        const char* Focused;
        int Beeps;
        // Defaults to forward, so only the backward rows set it.
        TLTSearchDirection Direction = sdForward;
    };
    const TCase Cases[] = {
        {"apple", isAll, ssFocusedNode, {"ap"}, "apricot", 0},
        {"apple", isAll, ssFocusedNode, {"b", "l"}, "blue", 0},
        {"apple", isAll, ssFocusedNode, {"b", "|", "a"}, "apple", 0},
        {"apple", isAll, ssFocusedNode, {"bbb"}, "bl", 0},
        {"apple", isAll, ssFocusedNode, {"bbbb"}, "bl/blob", 0},
        {"apple", isAll, ssFocusedNode, {"bbbbb"}, "banana", 0},
        {"banana", isAll, ssFocusedNode, {"bl\b"}, "banana", 0},
        {"cherry", isAll, ssFocusedNode, {"a"}, "apple", 0},
        {"apple", isAll, ssFocusedNode, {"B"}, "Berry", 0},
        {"apple", isAll, ssFocusedNode, {"x"}, "apple", 1},
        {"", isAll, ssFocusedNode, {"x"}, "nil", 1},
        {"apple", isAll, ssAlwaysStartOver, {"q"}, "apple", 1},
        {"apple", isAll, ssAlwaysStartOver, {"c"}, "cherry", 0},
        {"apple", isNone, ssFocusedNode, {"b"}, "apple", 0},
        {"bl", isVisibleOnly, ssFocusedNode, {"blo"}, "blue", 1},
        {"cherry", isAll, ssFocusedNode, {"b"}, "bl/blob", 0, sdBackward},
        {"banana", isAll, ssFocusedNode, {"b"}, "bl/blob", 0, sdBackward}, // wraps past the first node
        {"banana", isAll, ssFocusedNode, {"bb"}, "bl", 0, sdBackward},
        {"apple", isAll, ssFocusedNode, {"c"}, "cherry", 0, sdBackward},
        {"", isAll, ssFocusedNode, {"a"}, "apricot", 0, sdBackward}, // from the last node
        {"apple", isAll, ssAlwaysStartOver, {"x"}, "apple", 1, sdBackward},
    };
    for (const TCase& Case : Cases) {
        TKeys K(Names);
        TKeyTree& T = *K.Tree;
        T.SetIncrementalSearch(Case.Mode);
        T.SetIncrementalSearchStart(Case.From);
        T.SetIncrementalSearchDirection(Case.Direction);
        // Collapsed, "blob" is hidden, so "blo" typed from bl finds nothing visible, beeps once
        // and leaves the focus on blue.
        if (Case.Mode == isVisibleOnly) T.FullCollapse();
        // An empty Start leaves the tree with no focused node.
        if (*Case.Start) K.Focus(Case.Start);
        for (const auto& Step : Case.Steps) {
            if (Step == "|")
                K.Clock.Advance(T.IncrementalSearchTimeout() + 1);
            else
                K.Type(Step);
        }
        const std::string What = std::string(Case.Start) + " " + Case.Steps[0];
        EXPECT_EQ(K.Focused(), Case.Focused) << What;
        EXPECT_EQ(T.Beeps, Case.Beeps) << What;
        // The selection is checked only when a search found a node. A failed search beeps, and
        // isNone moves nothing.
        if (std::string(Case.Focused) != "nil" && Case.Beeps == 0 && Case.Mode != isNone) {
            EXPECT_EQ(K.Selected(), Case.Focused) << What;
        }
    }
    // The buffer lasts until the pause.
    TKeys K(Names);
    K.Tree->SetIncrementalSearch(isAll);
    K.Focus("apple");
    K.Type("ba");
    EXPECT_EQ(K.Tree->SearchBuffer(), u"ba");
    EXPECT_TRUE(K.Tree->TreeStates().Contains(tsIncrementalSearching));
    // Advancing 999 still keeps the buffer. The further 2 pass the timeout, which empties the
    // buffer and clears the searching state.
    K.Clock.Advance(999);
    EXPECT_EQ(K.Tree->SearchBuffer(), u"ba");
    K.Clock.Advance(2);
    EXPECT_EQ(K.Tree->SearchBuffer(), u"");
    EXPECT_FALSE(K.Tree->TreeStates().Contains(tsIncrementalSearching));
}

TEST(TreeKeys, SynchronousModeStartsANewSearch) {
    SCREEN_TEST();
    TKeys K({"apple", "banana", "Berry"});
    K.Tree->SetIncrementalSearch(isAll);
    K.Focus("apple");
    K.Type("ba");
    ASSERT_EQ(K.Tree->SearchBuffer(), u"ba");
    // BeginSynch alone drops the buffer and the searching state, and EndSynch closes the pair
    // before the tree goes.
    K.Tree->BeginSynch();
    EXPECT_EQ(K.Tree->SearchBuffer(), u"");
    EXPECT_FALSE(K.Tree->TreeStates().Contains(tsIncrementalSearching));
    K.Tree->EndSynch();
}

// The tree of three rows under six 60-pixel columns, the focus moving between cells.
struct TCellKeys : TKeys {
    // Six 60-pixel columns make 360 pixels in a 200-pixel tree, so moving between cells can scroll
    // sideways.
    TCellKeys() : TKeys({"a", "b", "c"}) {
        for (int I = 0; I < 6; ++I)
            Tree->Header()->Columns()->Add()->SetWidth(60);
        Tree->Header()->SetMainColumn(0);
        // Wanting tabs makes Tab reach the tree as a key instead of moving the focus to the next
        // control.
        Tree->SetWantTabs(true);
        auto* Options = Tree->TreeOptions();
        // Extended focus lets the focus sit in columns other than the main one.
        Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toExtendedFocus});
    }
    void FocusCell(const std::string& Name, TColumnIndex Column) {
        Focus(Name);
        Tree->SetFocusedColumn(Column);
    }
    // For example, "b:3" means node b with column 3 focused.
    std::string Cell() const { return Focused() + ":" + std::to_string(Tree->FocusedColumn()); }
};

// Shift+Alt with PageDown or PageUp moves by as many 60-pixel columns as fit in the client: from
// column 0 to 3, and from 5 back to 2. Without grid extensions, Home moves only the row.
TEST(TreeKeys, KeysMoveBetweenCells) {
    SCREEN_TEST();
    struct TCase {
        const char* Start;
        TColumnIndex Column;
        bool Grid;
        Word Key;
        TShiftState Shift;
        const char* Cell;
    };
    const TCase Cases[] = {
        {"b", 0, false, VK_TAB, {}, "b:1"},
        {"b", 5, false, VK_TAB, {}, "c:0"},                // past the row's last cell: the next row
        {"b", 0, false, VK_TAB, {ssShift}, "a:5"},         // before its first: the previous row's last
        {"c", 5, false, VK_TAB, {}, "c:5"},                // nowhere further
        {"b", 0, false, VK_NEXT, {ssShift, ssAlt}, "b:3"}, // a client width of columns
        {"b", 5, false, VK_PRIOR, {ssShift, ssAlt}, "b:2"},
        {"b", 2, true, VK_HOME, {}, "b:0"}, // grid: the row stays, the column goes
        {"b", 2, true, VK_END, {}, "b:5"},
        {"b", 2, true, VK_HOME, {ssCtrl}, "a:0"},
        {"b", 2, true, VK_RIGHT, {}, "b:3"},
        {"b", 2, true, VK_LEFT, {}, "b:1"},
        {"b", 2, false, VK_HOME, {}, "a:2"}, // without the grid: rows only
    };
    for (const TCase& Case : Cases) {
        TCellKeys K;
        if (Case.Grid) {
            auto* Options = K.Tree->TreeOptions();
            Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toGridExtensions});
        }
        K.FocusCell(Case.Start, Case.Column);
        KeyMessages(K.Tree, Case.Key, Case.Shift);
        // The start, the column and the key code identify the failing row.
        EXPECT_EQ(K.Cell(), Case.Cell) << Case.Start << ":" << Case.Column << " key " << Case.Key;
    }
}

TEST(TreeKeys, HomeAndEndInAGridFocusTheColumnThroughItsSetter) {
    SCREEN_TEST();
    for (Word Key : {Word(VK_END), Word(VK_RIGHT)}) {
        SCOPED_TRACE(Key);
        TKeys K({"a", "b"});
        TKeyTree& T = *K.Tree;
        // Without a border, the client is 200 pixels wide, the same as each column, which the
        // display-rect check relies on.
        T.SetBorderStyle(Controls::bsNone);
        for (int I = 0; I < 3; ++I)
            T.Header()->Columns()->Add()->SetWidth(200);
        T.Header()->SetMainColumn(0);
        auto* Options = T.TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toGridExtensions});
        Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toExtendedFocus});
        K.Focus("a");
        // Column 1 is set before the handler is attached, so only the change made by the key is
        // recorded.
        T.SetFocusedColumn(1);
        std::vector<TColumnIndex> Told;
        T.OnFocusChanged = [&](TBaseLeanTree*, PLeanNode, TColumnIndex Column) { Told.push_back(Column); };
        KeyMessages(&T, Key);
        EXPECT_EQ(T.FocusedColumn(), 2);
        // The setter reports the change exactly once, with the new column.
        EXPECT_EQ(Told, std::vector<TColumnIndex>{2});
        // The column, as wide as the client, comes into view at its left edge.
        EXPECT_EQ(T.GetDisplayRect(K["a"], 2, false).Left, 0);
    }
}

TEST(TreeKeys, CtrlArrowsScrollByTheAlignmentNotTheReadingOrder) {
    SCREEN_TEST();
    struct TCase {
        TBiDiMode Mode;
        // Three 200-pixel columns in a 200-pixel client leave 400 pixels to scroll. From -200, one
        // Ctrl+arrow moves by 200 to either end.
        int AfterLeft;  // Ctrl+Left from -200
        int AfterRight; // Ctrl+Right from -200
    };
    // Read from the right but aligned from the left, the arrows scroll as from the left.
    for (const TCase& C : {TCase{bdLeftToRight, 0, -400}, TCase{bdRightToLeftReadingOnly, 0, -400}}) {
        for (bool Left : {true, false}) {
            // Multiplying the mode by ten and adding Left gives each combination its own trace
            // number.
            SCOPED_TRACE(int(C.Mode) * 10 + Left);
            TKeys K({"a"});
            TKeyTree& T = *K.Tree;
            T.SetBorderStyle(Controls::bsNone);
            T.SetBiDiMode(C.Mode);
            for (int I = 0; I < 3; ++I)
                T.Header()->Columns()->Add()->SetWidth(200);
            // The scroll bars are updated first, so the horizontal range exists and -200 is
            // accepted, as the ASSERT confirms.
            T.UpdateScrollBars(false);
            T.SetOffsetX(-200);
            ASSERT_EQ(T.OffsetX(), -200);
            KeyMessages(&T, Left ? Word(VK_LEFT) : Word(VK_RIGHT), {ssCtrl});
            EXPECT_EQ(T.OffsetX(), Left ? C.AfterLeft : C.AfterRight);
        }
    }
}

TEST(TreeKeys, TabSkipsCellsThatRefuseTheFocus) {
    SCREEN_TEST();
    TCellKeys K;
    auto* C = K.Tree->Header()->Columns()->Items(1);
    // Column 1 refuses the focus through its options and column 2 through the handler. Tab from
    // a:0 skips both and lands on a:3.
    C->SetOptions(C->Options() - TLTColumnOptions{coAllowFocus});
    K.Tree->OnFocusChanging = [](TBaseLeanTree*, PLeanNode, PLeanNode, TColumnIndex, TColumnIndex New,
                                 bool& Allowed) { Allowed = New != 2; };
    K.FocusCell("a", 0);
    KeyMessages(K.Tree, VK_TAB);
    EXPECT_EQ(K.Cell(), "a:3");
}

TEST(TreeKeys, CtrlPlusFitsAndCtrlMinusRestoresColumns) {
    SCREEN_TEST();
    TCellKeys K;
    auto* C = K.Tree->Header()->Columns()->Items(0);
    // Ctrl with the number-pad plus fits column 0 to its one-letter texts, which are narrower than
    // 60. Ctrl with minus then restores the 60 it had.
    KeyMessages(K.Tree, VK_ADD, {ssCtrl});
    const int Fitted = C->Width();
    EXPECT_LT(Fitted, 60); // one-letter texts
    KeyMessages(K.Tree, VK_SUBTRACT, {ssCtrl});
    EXPECT_EQ(C->Width(), 60);
}

TEST(TreeKeys, AutoFitAsksBeforeEachColumnAndReportsAfter) {
    SCREEN_TEST();
    TCellKeys K;
    std::string Log;
    // The log reads "[" before fitting, " ?n" for each column asked, with "s" when the type is
    // smaAllColumns, " !n" after each column that was fitted, and " ]" at the end.
    K.Tree->OnBeforeAutoFitColumns = [&](TLTHeader*, TSmartAutoFitType& Type) {
        Log += "[";
        Type = smaAllColumns;
    };
    K.Tree->OnBeforeAutoFitColumn = [&](TLTHeader*, TColumnIndex Column, TSmartAutoFitType& Type,
                                        bool& Allowed) {
        Log += " ?" + std::to_string(Column) + (Type == smaAllColumns ? "s" : "");
        // Column 2 is refused, so the log has no "!2" and its width stays 60.
        Allowed = Column != 2;
    };
    K.Tree->OnAfterAutoFitColumn = [&](TLTHeader*, TColumnIndex Column) {
        Log += " !" + std::to_string(Column);
    };
    K.Tree->OnAfterAutoFitColumns = [&](TLTHeader*) { Log += " ]"; };
    TLeanTreeColumns* Columns = K.Tree->Header()->Columns();
    K.Tree->Header()->AutoFitColumns(false, smaNoColumn, 1, 3);
    EXPECT_EQ(Log, "[ ?1s !1 ?2s ?3s !3 ]");
    EXPECT_LT(Columns->Items(1)->Width(), 60);
    EXPECT_EQ(Columns->Items(2)->Width(), 60); // refused
    EXPECT_LT(Columns->Items(3)->Width(), 60);
    EXPECT_EQ(Columns->Items(4)->Width(), 60); // outside the range
    Log.clear();
    // A start after the end is an empty range, which produces no events at all, not even the
    // brackets.
    K.Tree->Header()->AutoFitColumns(false, smaNoColumn, 5, 2); // an empty range
    EXPECT_EQ(Log, "");
}

TEST(TreeKeys, MenuKeyAndF1) {
    SCREEN_TEST();
    TKeys K(Shape);
    TPopupMenu Menu(nullptr);
    std::string AskedFor;
    K.Tree->OnGetPopupMenu = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TPoint, bool&,
                                 TPopupMenu*& Result) {
        AskedFor = K.NameOf(Node);
        Result = &Menu;
    };
    KeyMessages(K.Tree, VK_APPS);
    // With no focused node, the menu key does not show the menu.
    EXPECT_EQ(Menu.PopupComponent(), nullptr); // nothing focused: no menu
    K.Focus("a/c");
    KeyMessages(K.Tree, VK_APPS);
    EXPECT_EQ(AskedFor, "a/c");
    EXPECT_EQ(Menu.PopupComponent(), K.Tree);
    const TRect R = K.Tree->GetDisplayRect(K["a/c"], ColumnNone, true);
    const int Width = K.Tree->QueryNodeContentWidth(K["a/c"], ColumnNone);
    // The menu opens at the middle of the focused node's content. For example, its x is the left
    // edge plus half the content width, its y is midway between top and bottom, and the point is
    // converted to screen coordinates.
    EXPECT_EQ(Menu.PopupPoint(), K.Tree->ClientToScreen({R.Left + Width / 2, (R.Top + R.Bottom) / 2}));

    // F1: the first node up the path that has a context, else the tree's own.
    std::vector<std::intptr_t> Shown;
    // Records the help data it is given and claims the request, so the test never tries to show
    // real help.
    Application->OnHelp = [&](Word, std::intptr_t Data, bool&) {
        Shown.push_back(Data);
        return true;
    };
    K.Tree->OnGetHelpContext = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, int& Context) {
        // Only a gives a context. From a/c, which is still focused, F1 climbs to a and shows 77.
        // Node d and its path give none, so the tree's own 5 is used.
        if (K.NameOf(Node) == "a") Context = 77;
    };
    K.Tree->SetHelpContext(5);
    KeyMessages(K.Tree, VK_F1);
    K.Focus("d");
    KeyMessages(K.Tree, VK_F1);
    // The global handler is cleared before the test ends, so it cannot reach the Shown vector
    // after that vector is destroyed.
    Application->OnHelp = nullptr;
    EXPECT_EQ(Shown, (std::vector<std::intptr_t>{77, 5}));
}

} // namespace
