// The tree answers the standard tree view's queries by message (next item, item record, item
// rectangle), the worker's state message, and the focus messages that repaint it.

#include "ScreenTestSupport.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestDriver.h"
#include "support/ToolkitProbes.h"
#include "tree/LeanTreeMessages.h"

#include <cstring>
#include <string>

namespace {

// Fixture for the message tests: a tree on a form, built from paths with AddPaths, whose texts
// come from the fixture's Names through OnGetText. A test that changes Names therefore changes
// what the tree reports.
struct TMessages : TNamedNodes {
    TForm Form{nullptr};
    TScreenTree* Tree;

    TMessages() : Tree(new TScreenTree(&Form)) {
        Form.SetBounds(0, 0, 300, 250);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 150);
        auto* Options = Tree->TreeOptions();
        // Auto sort is taken out so the row order is the order the paths were added in: a (with
        // a/b, a/c), then d and e.
        Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
        Tree->OnGetText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            const std::string& Name = Names[Node];
            Text = String(Name.begin(), Name.end());
        };
        AddPaths(*Tree, {"a", "a/b", "a/c", "d", "e"});
        // Every test sends messages to Tree->Handle(), and most never show the form, so the window
        // is created here.
        Tree->HandleNeeded();
    }
    // The node goes in lParam and the code in wParam; the answer is read back as a node and named,
    // and no node reads as "nil" in the cases below.
    std::string Next(WPARAM Code, PLeanNode Node) {
        return NameOf(reinterpret_cast<PLeanNode>(
            SendMessage(Tree->Handle(), TVM_GETNEXTITEM, Code, reinterpret_cast<LPARAM>(Node))));
    }
};

TEST(TreeMessages, NextItemQueriesWalkTheTree) {
    SCREEN_TEST();
    TMessages M;
    // With a expanded, a/b and a/c become rows, so the next visible row after a is a/b and the
    // previous visible row before d is a/c.
    M.Tree->SetExpanded(M["a"], true);
    // The focused node is what TVGN_CARET answers.
    M.Tree->SetFocusedNode(M["d"]);
    struct TCase {
        WPARAM Code;
        const char* From;
        const char* Answer;
    };
    const TCase Cases[] = {
        {TVGN_ROOT, nullptr, "a"},
        {TVGN_NEXT, "a", "d"},
        {TVGN_PREVIOUS, "d", "a"},
        {TVGN_PARENT, "a/c", "a"},
        {TVGN_PARENT, "a", "nil"},
        {TVGN_CHILD, "a", "a/b"},
        {TVGN_FIRSTVISIBLE, nullptr, "a"},
        {TVGN_NEXTVISIBLE, "a", "a/b"},
        {TVGN_PREVIOUSVISIBLE, "d", "a/c"},
        {TVGN_DROPHILITE, nullptr, "nil"},
        {TVGN_CARET, nullptr, "d"},
        {TVGN_LASTVISIBLE, nullptr, "e"},
        {11, "a", "nil"},
        {TVGN_NEXT, nullptr, "nil"},
        {TVGN_PARENT, nullptr, "nil"},
        {TVGN_CHILD, nullptr, "nil"},
    };
    // On a failure the message names the code and the starting node.
    for (const TCase& Case : Cases)
        EXPECT_EQ(M.Next(Case.Code, Case.From ? M[Case.From] : nullptr), Case.Answer)
            << Case.Code << " " << (Case.From ? Case.From : "nil");
}

TEST(TreeMessages, ItemQueryFillsWhatTheMaskAsksFor) {
    SCREEN_TEST();
    TMessages M;
    // Only node a gets images: state 2, normal 5, overlay 0; every other kind, including the
    // selected image, is left alone.
    M.Tree->OnGetImageIndex = [&](TBaseLeanTree*, PLeanNode Node, TLTImageKind Kind, TColumnIndex, bool&,
                                  int& Index) {
        if (Node != M["a"]) return;
        if (Kind == ikState) Index = 2;
        if (Kind == ikNormal) Index = 5;
        if (Kind == ikOverlay) Index = 0;
    };
    M.Tree->SetExpanded(M["a"], true);
    M.Tree->SetFocusedNode(M["a"]);
    M.Tree->SetNodeSelected(M["a"], true);

    TTVItemW Item;
    Item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    Item.hItem = M["a"];
    EXPECT_EQ(SendMessage(M.Tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&Item)), 1);
    // a has two children, a/b and a/c.
    EXPECT_EQ(Item.cChildren, 2);
    EXPECT_EQ(Item.iImage, 5);
    // The handler set no selected image for a, so the answer is -1.
    EXPECT_EQ(Item.iSelectedImage, -1);
    EXPECT_EQ(Item.stateMask, 0xFF2Fu);
    // Focused, selected, expanded; state image 2 as 3 in bits 12..15, overlay 0 as 1 in bits 8..11.
    EXPECT_EQ(Item.state, TVIS_FOCUSED | TVIS_SELECTED | TVIS_EXPANDED | (3u << 12) | (1u << 8));

    // Without TVIF_HANDLE or a node nothing is answered.
    TTVItemW NoHandle;
    // The mask lacks TVIF_HANDLE, so the query answers 0 and cChildren stays at 0, though hItem
    // names a node.
    NoHandle.mask = TVIF_CHILDREN;
    NoHandle.hItem = M["a"];
    EXPECT_EQ(SendMessage(M.Tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&NoHandle)), 0);
    EXPECT_EQ(NoHandle.cChildren, 0);
}

TEST(TreeMessages, ItemTextIsCutToTheBufferAndNeverWrittenIntoNone) {
    SCREEN_TEST();
    TMessages M;
    // OnGetText reads Names, so d's text becomes "delta" (5 characters) for the cases below.
    M.Names[M["d"]] = "delta";
    struct TCase {
        int Size;
        const char16_t* Text; // what the buffer holds afterwards
    };
    // The size counts the terminator: 10 and 6 take all of "delta" plus its 0, 3 takes "de" plus
    // 0, and 1 leaves room for the 0 alone; 0 and -4 leave the buffer as filled. The call answers
    // 1 in every case.
    const TCase Cases[] = {{10, u"delta"}, {6, u"delta"},     {3, u"de"},
                           {1, u""},       {0, u"#########"}, {-4, u"#########"}};
    for (const TCase& Case : Cases) {
        Char Buffer[10];
        std::fill(std::begin(Buffer), std::end(Buffer), u'#');
        // Index 9 stays 0 so an untouched buffer reads as nine '#'.
        Buffer[9] = 0;
        TTVItemW Item;
        Item.mask = TVIF_HANDLE | TVIF_TEXT;
        Item.hItem = M["d"];
        Item.pszText = Buffer;
        Item.cchTextMax = Case.Size;
        EXPECT_EQ(SendMessage(M.Tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&Item)), 1);
        EXPECT_EQ(String(Buffer), String(Case.Text)) << Case.Size;
    }
}

TEST(TreeMessages, ItemRectangleOfVisibleNodesOnly) {
    SCREEN_TEST();
    TMessages M;
    // The node goes into the first bytes of the rectangle, which the message reads as its input;
    // the rest is zeroed first. wParam picks the label's rectangle (true) or the whole row's
    // (false).
    auto Query = [&](PLeanNode Node, bool TextOnly, TRect& R) {
        R = TRect{};
        std::memcpy(static_cast<void*>(&R), &Node, sizeof Node);
        return SendMessage(M.Tree->Handle(), TVM_GETITEMRECT, TextOnly, reinterpret_cast<LPARAM>(&R));
    };
    TRect R;
    EXPECT_EQ(Query(M["d"], false, R), 1);
    EXPECT_EQ(R, M.Tree->GetDisplayRect(M["d"], ColumnNone, false));
    EXPECT_EQ(Query(M["d"], true, R), 1);
    EXPECT_EQ(R, M.Tree->GetDisplayRect(M["d"], ColumnNone, true));
    // A hidden node has no rectangle, so the query answers 0.
    M.Tree->SetNodeVisible(M["e"], false);
    EXPECT_EQ(Query(M["e"], false, R), 0);
}

TEST(TreeMessages, WorkerStateMessageEntersAndLeavesCacheStates) {
    SCREEN_TEST();
    std::vector<std::pair<TLeanTreeStates, TLeanTreeStates>> Seen; // outlives the tree's last change
    TMessages M;
    // Each call records the states entered and the states left.
    M.Tree->OnStateChange = [&](TBaseLeanTree*, TLeanTreeStates Enter, TLeanTreeStates Leave) {
        Seen.emplace_back(Enter, Leave);
    };
    // wParam carries the states to enter and lParam the states to leave; the last call seen must
    // map them to tsUseCache and tsValidating, and to tsStopValidation.
    SendMessage(M.Tree->Handle(), WM_TREESTATECHANGE, TreeStateUseCache | TreeStateValidating,
                TreeStateStopValidation);
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back().first, (TLeanTreeStates{tsUseCache, tsValidating}));
    EXPECT_EQ(Seen.back().second, (TLeanTreeStates{tsStopValidation}));
    EXPECT_TRUE(M.Tree->TreeStates().Contains(tsUseCache));
}

TEST(TreeMessages, AWindowThatGoesTakesItsWaitingChangeNoticeAlong) {
    SCREEN_TEST();
    // Manual timers run only when the test advances them, so the delayed change notice can be
    // watched.
    TLTManualTimers Clock;
    int Changes = 0;
    TMessages M;
    M.Tree->SetTimerService(&Clock);
    // With a delay of 50, a selection starts ChangeTimer instead of firing OnChange at once.
    M.Tree->SetChangeDelay(50);
    M.Tree->OnChange = [&](TBaseLeanTree*, PLeanNode) { ++Changes; };
    M.Tree->SetNodeSelected(M["d"], true);
    ASSERT_TRUE(Clock.IsRunning(M.Tree, ChangeTimer));
    // The window is made again (as a theme change does): the waiting notice goes with the old one.
    M.Tree->Perform(CM_RECREATEWND, 0, 0);
    // The tree must have a window again for the rest of the test.
    ASSERT_TRUE(M.Tree->HandleAllocated());
    EXPECT_FALSE(Clock.IsRunning(M.Tree, ChangeTimer));
    // 200 is well past the delay of 50, so a notice still waiting would have fired here.
    Clock.Advance(200);
    EXPECT_EQ(Changes, 0);
    // The new window's changes are told as usual.
    M.Tree->SetNodeSelected(M["e"], true);
    Clock.Advance(200);
    EXPECT_EQ(Changes, 1);
}

TEST(TreeMessages, LosingTheFocusEndsPressesAndRepaints) {
    SCREEN_TEST();
    TMessages M;
    // The states are set directly, with no real press, to see that losing the focus clears them.
    M.Tree->SetTreeStates(M.Tree->TreeStates() +
                          TLeanTreeStates{tsLeftButtonDown, tsEditPending, tsOLEDragPending});
    M.Tree->SetFocusedNode(M["d"]);
    SendMessage(M.Tree->Handle(), WM_KILLFOCUS, 0, 0);
    const TLeanTreeStates States = M.Tree->TreeStates();
    EXPECT_FALSE(States.Contains(tsLeftButtonDown));
    EXPECT_FALSE(States.Contains(tsEditPending));
    EXPECT_FALSE(States.Contains(tsOLEDragPending));
}

} // namespace

// The check image sets and utility images are shared, so the test spoils them and must leave them
// as it found them.
TEST(TreeMessages, NewSystemColoursDrawTheColouredImageSetsAgain) {
    SCREEN_TEST();
    TMessages M;
    // Spoil the shared sets: those drawn in the system's colours come back whole; the others are
    // not drawn again.
    const TCheckImageKind Mapped[] = {ckLightCheck, ckDarkCheck, ckLightTick, ckDarkTick, ckFlat};
    for (TCheckImageKind Kind : Mapped)
        CheckImageSet(Kind)->Clear();
    UtilityImages()->Clear();
    // The XP set gets one extra image; still having it afterwards (26) shows this set was not
    // built again.
    TCustomImageList* XP = CheckImageSet(ckXP);
    TBitmap Extra(16, 16);
    XP->AddMasked(&Extra, clFuchsia);
    // Removes the extra image at scope exit, so the shared set is back to its own images for later
    // tests.
    TScopeExit Back([&] { XP->Delete(XP->Count() - 1); });

    // The message goes to the form; the tree gets it as the form's child.
    M.Form.Perform(WM_SYSCOLORCHANGE, 0, 0);
    for (TCheckImageKind Kind : Mapped)
        EXPECT_EQ(CheckImageSet(Kind)->Count(), 25) << int(Kind);
    EXPECT_EQ(UtilityImages()->Count(), 6);
    EXPECT_EQ(XP->Count(), 26);
}

// Edit actions ask the focused control whether it handles them; the tree answers by what is
// selected, its clipboard formats, toReadOnly and toMultiSelect.
TEST(TreeMessages, TheFocusedTreeAnswersTheStandardEditActions) {
    SCREEN_TEST(); // cut and copy go to the system clipboard
    TMessages M;
    // The actions belong to a list on the form so that Update and Execute reach the focused tree.
    TActionList Actions(&M.Form);
    auto Make = [&](TEditAction* A) {
        A->SetActionList(&Actions);
        return A;
    };
    TEditAction* Cut = Make(new TEditCut(&M.Form));
    TEditAction* Copy = Make(new TEditCopy(&M.Form));
    TEditAction* Paste = Make(new TEditPaste(&M.Form));
    TEditAction* SelectAll = Make(new TEditSelectAll(&M.Form));
    TEditAction* Delete = Make(new TEditDelete(&M.Form));
    auto* Options = M.Tree->TreeOptions();
    Options->SetSelectionOptions(Options->SelectionOptions() + TLTSelectionOptions{toMultiSelect});
    M.Form.Show();
    // Focus arrives through the window system, so the test waits for it before asking the actions.
    M.Tree->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return M.Tree->Focused(); }));

    // Nothing selected: only paste and select all are offered.
    for (TEditAction* A : {Cut, Copy, Paste, SelectAll, Delete})
        A->Update();
    EXPECT_FALSE(Cut->Enabled());
    EXPECT_FALSE(Copy->Enabled());
    EXPECT_FALSE(Delete->Enabled());
    EXPECT_TRUE(Paste->Enabled());
    EXPECT_TRUE(SelectAll->Enabled());

    EXPECT_TRUE(SelectAll->Execute());
    // a is collapsed, so a/b and a/c are hidden, yet all five nodes are selected.
    EXPECT_EQ(M.Tree->SelectedCount(), 5) << "every node, shown or not";
    // Cut and copy need a clipboard format of the tree's.
    for (TEditAction* A : {Cut, Copy, Delete})
        A->Update();
    EXPECT_FALSE(Cut->Enabled());
    EXPECT_FALSE(Copy->Enabled());
    EXPECT_TRUE(Delete->Enabled());
    // One tree clipboard format is enough to enable cut and copy.
    M.Tree->ClipboardFormats()->Add(u"CSV");
    for (TEditAction* A : {Cut, Copy}) {
        A->Update();
        EXPECT_TRUE(A->Enabled());
    }
    // Copy leaves the tree with tsCopyPending; CancelCutOrCopy ends it so the read-only part
    // starts without it.
    EXPECT_TRUE(Copy->Execute());
    EXPECT_TRUE(M.Tree->TreeStates().Contains(tsCopyPending));
    M.Tree->CancelCutOrCopy();

    // A read-only tree copies but neither cuts nor deletes.
    for (const char* Name : {"a/b", "a/c", "d", "e"})
        M.Tree->SetNodeSelected(M[Name], false);
    // Only a is still selected, so each enabled state below comes from a alone.
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toReadOnly});
    for (TEditAction* A : {Cut, Copy, Paste, SelectAll, Delete})
        A->Update();
    EXPECT_FALSE(Cut->Enabled());
    EXPECT_FALSE(Paste->Enabled());
    EXPECT_FALSE(Delete->Enabled());
    EXPECT_TRUE(Copy->Enabled());
    EXPECT_TRUE(SelectAll->Enabled());
    EXPECT_FALSE(Delete->Execute());
    EXPECT_FALSE(Cut->Execute());
    EXPECT_FALSE(M.Tree->TreeStates().Contains(tsCutPending));
    // a, d and e are all still there after the refused delete and cut.
    EXPECT_EQ(M.Tree->RootNodeCount(), 3u);
    Options->SetMiscOptions(Options->MiscOptions() - TLTMiscOptions{toReadOnly});
    Paste->Update();
    EXPECT_TRUE(Paste->Enabled());
    // Deleting a takes its two children along: 5 nodes become d and e.
    EXPECT_TRUE(Delete->Execute());
    EXPECT_EQ(M.Tree->RootNodeCount(), 2u);
    EXPECT_EQ(M.Tree->TotalCount(), 2u) << "a went with its children";

    // Without multi-selection there is nothing to select all of; unfocused, the tree answers none.
    Options->SetSelectionOptions(Options->SelectionOptions() - TLTSelectionOptions{toMultiSelect});
    // With one node at most selectable, select all is refused.
    SelectAll->Update();
    EXPECT_FALSE(SelectAll->Enabled());
    TEdit* Other = new TEdit(&M.Form);
    Other->SetParent(&M.Form);
    Other->SetBounds(0, 200, 100, 20);
    // Focus moves to the edit, so the tree no longer answers the actions.
    Other->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return !M.Tree->Focused(); }));
    Paste->Update();
    EXPECT_FALSE(Paste->Enabled()) << "no one answers it";
}

namespace {

// The tree's object for the tools: named by the tree's accessible name, read as a tree.
struct TTreeObject : IAccessible {
    // The tree the object speaks for; its name is read from the tree on each call, not copied.
    TBaseLeanTree* Tree;
    explicit TTreeObject(TBaseLeanTree* ATree) : Tree(ATree) {}
    // The prefix tells this object's name apart from what the window gives without a provider.
    String Name() override { return u"Outline of " + Tree->AccessibleName(); }
    // The tools read the outline role as "tree".
    int Role() override { return ROLE_SYSTEM_OUTLINE; }
};

// Provider that counts how many objects it was asked for; each call makes a new TTreeObject.
struct TTreeObjects : ILTAccessibleProvider {
    int Made = 0;
    std::shared_ptr<IAccessible> CreateIAccessible(TBaseLeanTree* ATree) override {
        ++Made;
        return std::make_shared<TTreeObject>(ATree);
    }
};

} // namespace

TEST(TreeMessages, ToolsAskTheTreesWindowThroughTheToolkitAndHearItsChanges) {
    SCREEN_TEST();
    TForm Form(nullptr);
    auto* Tree = new TLeanStringTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 200, 100);
    Tree->SetAccessibleName(u"sketches");
    // Top gets a child so it can be expanded and collapsed; Second is a node to move the focus to.
    PLeanNode Top = Tree->AddChild(nullptr);
    Tree->AddChild(Top);
    PLeanNode Second = Tree->AddChild(nullptr);
    Form.Show();
    // Without a provider the tree's window is a plain client area.
    TTreeObjects Provider;
    EXPECT_NE(AccessibleNameOfWindow(Tree), u"Outline of sketches");
    // Provider is a local, so it is unregistered at scope exit before it is destroyed.
    AccessibilityFactory().RegisterAccessibleProvider(&Provider);
    TScopeExit Unregister([&] { AccessibilityFactory().UnRegisterAccessibleProvider(&Provider); });
    EXPECT_EQ(AccessibleNameOfWindow(Tree), u"Outline of sketches");
    EXPECT_EQ(AccessibleRoleOfWindow(Tree), "tree");
    // The tree's object and its item object were made once, and are kept.
    EXPECT_EQ(Provider.Made, 2);
    ASSERT_NE(Tree->Accessible(), nullptr);
    ASSERT_NE(Tree->AccessibleItem(), nullptr);
    Tree->SetAccessibleName(u"libraries");
    EXPECT_EQ(AccessibleNameOfWindow(Tree), u"Outline of libraries");
    // The new name shows without a new object, since Name asks the tree each time.
    EXPECT_EQ(Provider.Made, 2);

    // What the tools hear of the tree's client object.
    std::vector<std::string> Heard;
    // Only events for the tree window's own client object count; events for items or other windows
    // are dropped.
    const HWINEVENTHOOK Hook = SetWinEventHook([&](DWORD Event, HWND Wnd, LPARAM Object, int Child) {
        if (Wnd != Tree->Handle() || Object != OBJID_CLIENT || Child != CHILDID_SELF) return;
        Heard.push_back(Event == EVENT_OBJECT_STATECHANGE      ? "state"
                        : Event == EVENT_OBJECT_LOCATIONCHANGE ? "location"
                        : Event == EVENT_OBJECT_NAMECHANGE     ? "name"
                        : Event == EVENT_OBJECT_VALUECHANGE    ? "value"
                        : Event == EVENT_OBJECT_SELECTION      ? "selection"
                        : Event == EVENT_OBJECT_FOCUS          ? "focus"
                                                               : "other");
    });
    TScopeExit Unhook([&] { UnhookWinEvent(Hook); });
    // Expanding and collapsing each raise a single state event.
    Tree->SetExpanded(Top, true);
    EXPECT_EQ(Heard, (std::vector<std::string>{"state"}));
    Heard.clear();
    Tree->SetExpanded(Top, false);
    EXPECT_EQ(Heard, (std::vector<std::string>{"state"}));
    Heard.clear();
    // Top needs a check box before its check state can change; the change then raises one state
    // event.
    Top->CheckType = ctCheckBox;
    Tree->SetCheckState(Top, csCheckedNormal);
    EXPECT_EQ(Heard, (std::vector<std::string>{"state"}));
    Heard.clear();
    Tree->SetFocusedNode(Second);
    // Moving the focus to another node raises six events, in this order.
    EXPECT_EQ(Heard, (std::vector<std::string>{"location", "name", "value", "state", "selection", "focus"}));
}
