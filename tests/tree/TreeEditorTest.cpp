// Editing a string tree's cells in place: the editor over the cell, its keys, focus loss, the
// editing events, and the calls that start and end an edit. Keys come as window messages to the
// editor; one test types with real toolkit keys.

#include "ScreenTestSupport.h"

#include "platform/base/Exceptions.h"
#include "support/TestDriver.h"
#include "tree/LeanTreeEditor.h"

#include <string>
#include <vector>

namespace {

// A shown form with an editable 200 x 120 string tree of named nodes ("a", "a/b": b under a,
// all expanded), whose texts the test keeps, and a second control to move the focus to.
struct TEditing : TNamedNodes {
    // The clock, texts and log outlive the form, whose tree still uses them as it goes.
    TLTManualTimers Clock;
    std::map<PLeanNode, String> Texts;
    std::vector<std::string> Log;
    TForm Form{nullptr};
    TScreenTree* Tree;
    TEdit* Other;

    explicit TEditing(const std::vector<std::string>& Paths = {"a", "a/b", "c", "d"})
        : Tree(new TScreenTree(&Form)), Other(new TEdit(&Form)) {
        Form.SetBounds(0, 0, 300, 200);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 120);
        Tree->Font()->SetName(u"Arial");
        Tree->Font()->SetSize(9);
        Tree->SetTimerService(&Clock);
        Other->SetParent(&Form);
        Other->SetBounds(210, 0, 80, 24);
        auto* Options = Tree->TreeOptions();
        Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toEditable});
        AddPaths(*Tree, Paths);
        for (const auto& [Name, Node] : Nodes) {
            const auto Slash = Name.rfind('/');
            const std::string Leaf = Slash == std::string::npos ? Name : Name.substr(Slash + 1);
            Texts[Node] = String(Leaf.begin(), Leaf.end());
        }
        Tree->OnGetText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType Type,
                                 String& Text) {
            if (Type == ttNormal) Text = Texts[Node];
        };
        Tree->OnNewText = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex, const String& Text) {
            Texts[Node] = Text;
            Log.push_back("new " + NameOf(Node) + "=" + Narrow(Text));
        };
        Tree->OnEdited = [this](TBaseLeanTree*, PLeanNode Node, TColumnIndex) {
            Log.push_back("edited " + NameOf(Node));
        };
        Tree->OnEditCancelled = [this](TBaseLeanTree*, TColumnIndex) { Log.push_back("cancelled"); };
        Tree->FullExpand();
        Form.Show();
        Tree->SetFocus();
    }
    static std::string Narrow(const String& S) { return std::string(S.begin(), S.end()); }
    std::shared_ptr<TStringEditLink> Link() const {
        return std::dynamic_pointer_cast<TStringEditLink>(Tree->EditLink());
    }
    TLTEdit* Editor() const { return Link() ? Link()->Edit() : nullptr; }
    std::string EditorText() const { return Editor() ? Narrow(Editor()->Text()) : "-"; }
    void Focus(const std::string& Name) {
        Tree->SetFocusedNode(Nodes.at(Name));
        Tree->ClearSelection();
        Tree->SetNodeSelected(Nodes.at(Name), true);
    }
    void StartEdit(const std::string& Name) {
        Focus(Name);
        KeyMessages(Tree, VK_F2);
        ASSERT_TRUE(Tree->IsEditing());
        ASSERT_NE(Editor(), nullptr);
    }
};

// One step of a test: a key at the editor, or text typed into it.
struct TStep {
    Word Key = 0;
    TShiftState Shift;
    const char16_t* Text = nullptr;
};
TStep Key(Word K, TShiftState S = {}) {
    return {K, S, nullptr};
}
TStep Type(const char16_t* T) {
    return {0, {}, T};
}

TEST(TreeEditor, KeysInTheEditorEndCancelOrMoveTheEdit) {
    SCREEN_TEST();
    struct TCase {
        const char* Name;
        bool Multiline;
        std::vector<TStep> Steps;
        std::vector<std::string> Log;
        const char* EditingNode; // "-" when no edit runs at the end
        const char* EditorText;
    };
    const TCase Cases[] = {
        {"typed text accepted by Enter",
         false,
         {Type(u"xyz"), Key(VK_RETURN)},
         {"new a=xyz", "edited a"},
         "-",
         "-"},
        {"no change, no new text", false, {Key(VK_RETURN)}, {"edited a"}, "-", "-"},
        {"Escape drops the typing", false, {Type(u"xyz"), Key(VK_ESCAPE)}, {"cancelled"}, "-", "-"},
        {"Tab goes on to the next visible node",
         false,
         {Type(u"x"), Key(VK_TAB)},
         {"new a=x", "edited a"},
         "a/b",
         "b"},
        {"Tab twice",
         false,
         {Key(VK_TAB), Type(u"y"), Key(VK_TAB)},
         {"edited a", "new a/b=y", "edited a/b"},
         "c",
         "c"},
        {"Up and Down move the caret in a single line",
         false,
         {Key(VK_HOME), Key(VK_DOWN), Type(u"-"), Key(VK_RETURN)},
         {"new a=a-", "edited a"},
         "-",
         "-"},
        {"Ctrl+A selects everything",
         false,
         {Key(VK_END), Key('A', {ssCtrl}), Type(u"q"), Key(VK_RETURN)},
         {"new a=q", "edited a"},
         "-",
         "-"},
        {"Enter breaks a multi-line text", true, {Type(u"x"), Key(VK_RETURN), Type(u"y")}, {}, "a", "x\r\ny"},
        {"Ctrl+Enter ends a multi-line edit",
         true,
         {Type(u"x"), Key(VK_RETURN), Type(u"y"), Key(VK_RETURN, {ssCtrl})},
         {"new a=x\r\ny", "edited a"},
         "-",
         "-"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEditing E;
        if (C.Multiline) {
            E.Tree->OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
                if (Node == E["a"]) States.Include(ivsMultiline);
            };
            E.Tree->ReinitNode(E["a"], false);
            ASSERT_TRUE(E["a"]->States.Contains(vsMultiline));
        }
        E.StartEdit("a");
        for (const TStep& S : C.Steps) {
            TLTEdit* Editor = E.Editor();
            ASSERT_NE(Editor, nullptr);
            if (S.Text)
                CharMessages(Editor, S.Text);
            else
                KeyMessages(Editor, S.Key, S.Shift);
        }
        EXPECT_EQ(E.Log, C.Log);
        EXPECT_EQ(E.Tree->IsEditing() ? E.NameOf(E.Tree->FocusedNode()) : "-", C.EditingNode);
        EXPECT_EQ(E.EditorText(), C.EditorText);
        if (!E.Tree->IsEditing()) {
            EXPECT_TRUE(E.Tree->Focused());
        }
        ProcessMessages(); // the ended editors free themselves
    }
}

TEST(TreeEditor, LosingTheFocusAcceptsOrCancelsAsTheOptionSays) {
    SCREEN_TEST();
    struct TCase {
        bool AutoAccept;
        std::vector<std::string> Log;
    };
    for (const TCase& C : {TCase{true, {"new c=typed", "edited c"}}, TCase{false, {"cancelled"}}}) {
        SCOPED_TRACE(C.AutoAccept);
        TEditing E;
        auto* Options = static_cast<TCustomStringTreeOptions*>(E.Tree->TreeOptions());
        Options->SetStringOptions(C.AutoAccept
                                      ? Options->StringOptions() + TLTStringOptions{toAutoAcceptEditChange}
                                      : Options->StringOptions() - TLTStringOptions{toAutoAcceptEditChange});
        E.StartEdit("c");
        CharMessages(E.Editor(), u"typed");
        E.Other->SetFocus();
        EXPECT_FALSE(E.Tree->IsEditing());
        EXPECT_EQ(E.Log, C.Log);
        EXPECT_EQ(E.Narrow(E.Texts[E["c"]]), C.AutoAccept ? "typed" : "c");
    }
}

TEST(TreeEditor, TheEditorLiesOverTheCellTextAndGrowsWithIt) {
    SCREEN_TEST();
    TEditing E;
    E.StartEdit("d");
    TLTEdit* Editor = E.Editor();
    const TRect Text = E.Tree->GetDisplayRect(E["d"], ColumnNone, true, true);
    EXPECT_EQ(Editor->Parent(), E.Tree);
    EXPECT_TRUE(Editor->Visible());
    EXPECT_TRUE(Editor->Focused());
    EXPECT_EQ(Editor->Left(), Text.Left);
    EXPECT_EQ(Editor->Top(), Text.Top);
    EXPECT_GE(Editor->Width(), 30);
    EXPECT_EQ(E.EditorText(), "d");

    // Typing widens it; deleting narrows it again.
    const int Start = Editor->Width();
    CharMessages(Editor, u"a longer text");
    const int Wide = Editor->Width();
    EXPECT_GT(Wide, Start);
    EXPECT_EQ(Editor->Left(), Text.Left);
    for (int I = 0; I < 8; ++I)
        KeyMessages(Editor, VK_BACK);
    EXPECT_LT(Editor->Width(), Wide);
    // Never past the tree's client area.
    CharMessages(Editor, u"a text much too long for the two hundred pixels of this tree");
    EXPECT_EQ(Editor->BoundsRect().Right, E.Tree->ClientWidth());
}

TEST(TreeEditor, TheEditorFollowsItsCellWhenAColumnBeforeItIsResized) {
    SCREEN_TEST();
    TEditing E;
    TLTHeader* H = E.Tree->Header();
    H->Columns()->Add()->SetWidth(60);
    H->Columns()->Add()->SetWidth(100);
    H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible});
    E.Focus("d");
    E.Tree->SetFocusedColumn(1);
    KeyMessages(E.Tree, VK_F2);
    ASSERT_TRUE(E.Tree->IsEditing());
    TLTEdit* Editor = E.Editor();
    const int Before = Editor->Left();
    H->Columns()->Items(0)->SetWidth(90);
    EXPECT_EQ(Editor->Left(), Before + 30);
    EXPECT_EQ(Editor->Left(), E.Tree->GetDisplayRect(E["d"], 1, true, true).Left);
}

// The editor stays over its row whatever moves the row: a row above it growing (set directly or
// measured again), and the view scrolling with no background picture (the window's pixels move,
// and its child windows with them).
TEST(TreeEditor, TheEditorFollowsItsRowWhenTheRowMoves) {
    SCREEN_TEST();
    const std::vector<std::string> Many = {"a", "a/b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    struct TMove {
        const char* Name;
        std::function<void(TEditing&)> Move;
    };
    int Measured = 0;
    const TMove Moves[] = {
        {"a row above grows", [](TEditing& E) { E.Tree->SetNodeHeight(E["a"], 40); }},
        {"a row above is measured again",
         [&](TEditing& E) {
             E.Tree->TreeOptions()->SetMiscOptions(E.Tree->TreeOptions()->MiscOptions() +
                                                   TLTMiscOptions{toVariableNodeHeight});
             E.Tree->OnMeasureItem = [&](TBaseLeanTree*, TCanvas*, PLeanNode Node, int& Height) {
                 if (Node == E["c"]) Height = Measured;
             };
             Measured = 44;
             E.Tree->ReinitNode(E["c"], false);
         }},
        {"the view scrolls down",
         [](TEditing& E) {
             E.Tree->SetOffsetY(E.Tree->OffsetY() - 2 * static_cast<int>(E.Tree->DefaultNodeHeight()));
         }},
    };
    for (const TMove& M : Moves) {
        SCOPED_TRACE(M.Name);
        TEditing E(Many);
        E.StartEdit("d");
        const int Before = E.Editor()->Top();
        M.Move(E);
        ProcessMessages();
        ASSERT_TRUE(E.Tree->IsEditing());
        EXPECT_NE(E.Editor()->Top(), Before);
        EXPECT_EQ(E.Editor()->Top(), E.Tree->GetDisplayRect(E["d"], ColumnNone, true, true).Top);
    }
}

TEST(TreeEditor, WrappedRowsAreMeasuredAgainWhenAColumnIsResized) {
    SCREEN_TEST();
    TEditing E;
    TLTHeader* H = E.Tree->Header();
    H->Columns()->Add()->SetWidth(100);
    H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible});
    auto* Options = E.Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toVariableNodeHeight});
    E["c"]->States.Include(vsMultiline);
    for (const char* Name : {"c", "d"})
        E[Name]->States.Exclude(vsHeightMeasured);
    std::map<PLeanNode, int> Measured;
    E.Tree->OnMeasureItem = [&](TBaseLeanTree*, TCanvas*, PLeanNode Node, int&) { ++Measured[Node]; };
    E.Tree->NodeHeight(E["c"]);
    E.Tree->NodeHeight(E["d"]);
    ASSERT_EQ(Measured[E["c"]], 1);
    ASSERT_EQ(Measured[E["d"]], 1);
    H->Columns()->Items(0)->SetWidth(60);
    E.Tree->NodeHeight(E["c"]);
    E.Tree->NodeHeight(E["d"]);
    // Only the wrapped row's height depends on the width.
    EXPECT_EQ(Measured[E["c"]], 2);
    EXPECT_EQ(Measured[E["d"]], 1);
}

TEST(TreeEditor, BoundsKeepAMinimumWidthInsideTheTree) {
    SCREEN_TEST();
    struct TCase {
        TAlignment Alignment;
        TRect Asked;
        TRect Given;
    };
    const TCase Cases[] = {
        {taLeftJustify, Rect(5, 2, 15, 20), Rect(5, 2, 35, 20)},
        {taRightJustify, Rect(50, 2, 60, 20), Rect(30, 2, 60, 20)},
        {taLeftJustify, Rect(-8, 2, 60, 20), Rect(0, 2, 60, 20)},
        {taLeftJustify, Rect(150, 2, 400, 20), Rect(150, 2, 196, 20)},
    };
    for (const TCase& C : Cases) {
        TEditing E;
        E.Tree->SetAlignment(C.Alignment);
        E.StartEdit("a");
        const int ClientWidth = E.Tree->ClientWidth();
        E.Link()->SetBounds(C.Asked);
        TRect Given = C.Given;
        if (Given.Right == 196) Given.Right = ClientWidth;
        EXPECT_EQ(E.Editor()->BoundsRect(), Given) << C.Asked.Left << "," << C.Asked.Right;
    }
}

TEST(TreeEditor, ALinkServesOneEdit) {
    SCREEN_TEST();
    TEditing E;
    E.StartEdit("a");
    auto Link = E.Link();
    CharMessages(E.Editor(), u"z");
    EXPECT_TRUE(E.Tree->EndEditNode());
    EXPECT_EQ(E.Log, (std::vector<std::string>{"new a=z", "edited a"}));
    // A second end, a cancel, a new start or new bounds change nothing.
    EXPECT_FALSE(Link->EndEdit());
    EXPECT_FALSE(Link->CancelEdit());
    EXPECT_FALSE(Link->BeginEdit());
    Link->SetBounds(Rect(0, 0, 100, 100));
    EXPECT_EQ(E.Log.size(), 2u);
    EXPECT_EQ(Link->Edit() ? Link->Edit()->Visible() : false, false);
}

// The editor's window going while the edit runs leaves the control linked (it is not freed from
// inside that destruction); ending the edit then takes the text and frees the link and control.
TEST(TreeEditor, TheEditorKeepsItsLinkWhileItsWindowIsDestroyed) {
    SCREEN_TEST();
    TEditing E;
    E.StartEdit("a");
    TLTEdit* Editor = E.Editor();
    std::weak_ptr<TStringEditLink> Link = E.Link();
    CharMessages(Editor, u"z");
    Editor->RecreateWnd();
    EXPECT_TRUE(E.Tree->IsEditing());
    ASSERT_EQ(E.Editor(), Editor);
    EXPECT_EQ(Editor->Link(), Link.lock().get());
    EXPECT_TRUE(E.Tree->EndEditNode());
    EXPECT_EQ(E.Log, (std::vector<std::string>{"new a=z", "edited a"}));
    EXPECT_TRUE(WaitUntil([&] { return Link.expired(); }));
}

TEST(TreeEditor, ARefusedTextKeepsTheEditRunning) {
    SCREEN_TEST();
    TEditing E;
    E.Tree->OnNewText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, const String& Text) {
        if (Text.empty()) throw Exception(u"A name is needed.");
    };
    E.StartEdit("a");
    KeyMessages(E.Editor(), VK_DELETE);
    EXPECT_THROW(E.Tree->EndEditNode(), Exception);
    EXPECT_TRUE(E.Tree->IsEditing());
    CharMessages(E.Editor(), u"b");
    EXPECT_TRUE(E.Tree->EndEditNode());
    EXPECT_FALSE(E.Tree->IsEditing());
}

TEST(TreeEditor, EditingCallsFollowTheOptionsAndOnEditing) {
    SCREEN_TEST();
    TEditing E;
    EXPECT_THROW(E.Tree->EditNode(E["a"], -2), EAssertionFailed);
    EXPECT_THROW(E.Tree->EditNode(nullptr, ColumnNone), EAssertionFailed);
    EXPECT_TRUE(E.Tree->EndEditNode());
    EXPECT_TRUE(E.Tree->CancelEditNode());

    // OnEditing may refuse a node.
    E.Tree->OnEditing = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, bool& Allowed) {
        Allowed = Node != E["c"];
    };
    EXPECT_FALSE(E.Tree->EditNode(E["c"], ColumnNone));
    EXPECT_EQ(E.Tree->FocusedNode(), E["c"]);
    EXPECT_TRUE(E.Tree->EditNode(E["d"], ColumnNone));
    EXPECT_TRUE(E.Tree->IsEditing());
    // While an edit runs, another start answers that an edit runs.
    EXPECT_TRUE(E.Tree->EditNode(E["a"], ColumnNone));
    EXPECT_EQ(E.Tree->FocusedNode(), E["d"]);
    EXPECT_TRUE(E.Tree->CancelEditNode());
    EXPECT_EQ(E.Log, (std::vector<std::string>{"cancelled"}));

    // Tab stops where the next node may not be edited.
    E.Log.clear();
    E.Tree->OnEditing = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, bool& Allowed) {
        Allowed = Node != E["d"];
    };
    E.StartEdit("c");
    KeyMessages(E.Editor(), VK_TAB);
    EXPECT_FALSE(E.Tree->IsEditing());
    EXPECT_EQ(E.Tree->FocusedNode(), E["d"]);

    // Without toEditable nothing is edited (unless OnEditing insists).
    E.Tree->OnEditing = nullptr;
    auto* Options = E.Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() - TLTMiscOptions{toEditable});
    EXPECT_FALSE(E.Tree->EditNode(E["a"], ColumnNone));
    EXPECT_FALSE(E.Tree->IsEditing());
}

TEST(TreeEditor, RealKeysEditACell) {
    SCREEN_TEST();
    TEditing E;
    E.Focus("c");
    SynthKey(E.Tree, VK_F2);
    ASSERT_TRUE(WaitUntil([&] { return E.Editor() && E.Editor()->Focused(); }));
    for (Word K : {'N', 'E', 'W'})
        SynthKey(E.Editor(), K);
    ASSERT_TRUE(WaitUntil([&] { return E.EditorText() == "new"; }));
    SynthKey(E.Editor(), VK_RETURN);
    ASSERT_TRUE(WaitUntil([&] { return !E.Tree->IsEditing(); }));
    EXPECT_EQ(E.Log, (std::vector<std::string>{"new c=new", "edited c"}));
    EXPECT_TRUE(WaitUntil([&] { return E.Tree->Focused(); }));
}

} // namespace

TEST(TreeEditor, ARightToLeftCellsEditorReadsRightToLeftFromTheRight) {
    SCREEN_TEST();
    TEditing E;
    TLeanTreeColumn* Column = E.Tree->Header()->Columns()->Add();
    Column->SetWidth(190);
    Column->SetBiDiMode(bdRightToLeft);
    E.Tree->Header()->SetMainColumn(0);
    E.Texts[E.Nodes.at("d")] = u"dd";
    E.StartEdit("d");
    TLTEdit* Editor = E.Editor();
    EXPECT_EQ(Editor->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(E.Link()->Alignment(), taRightJustify);
    // The editor lies where the cell shows the text, at the cell's right.
    const TRect Text = E.Tree->GetDisplayRect(E.Nodes.at("d"), 0, true);
    EXPECT_EQ(Editor->BoundsRect().Right, Text.Right);
    EXPECT_GT(Editor->Left(), 95);
    // A left-to-right column keeps its alignment and direction.
    TEditing F;
    F.Tree->Header()->Columns()->Add()->SetWidth(190);
    F.StartEdit("d");
    EXPECT_EQ(F.Editor()->BiDiMode(), bdLeftToRight);
    EXPECT_EQ(F.Link()->Alignment(), taLeftJustify);
}

TEST(TreeEditor, AGridEditorRunsOnByItsColumnsDirection) {
    SCREEN_TEST();
    for (TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(Mode));
        TEditing E;
        auto* Options = E.Tree->TreeOptions();
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toGridExtensions});
        TLeanTreeColumn* Column = E.Tree->Header()->Columns()->Add();
        Column->SetWidth(190);
        Column->SetBiDiMode(Mode); // left-aligned; the tree reads from the left
        E.Tree->Header()->SetMainColumn(0);
        E.StartEdit("d");
        const TRect Text = E.Tree->GetDisplayRect(E.Nodes.at("d"), 0, true);
        const TRect Bounds = E.Editor()->BoundsRect();
        if (Mode == bdLeftToRight) {
            // From the text's start on to the column's right edge.
            EXPECT_EQ(Bounds.Left, Text.Left);
            EXPECT_EQ(Bounds.Right, 190);
        } else {
            // Mirrored: from the column's left edge to the text's end.
            EXPECT_EQ(Bounds.Left, 0);
            EXPECT_EQ(Bounds.Right, Text.Right);
        }
    }
}

TEST(TreeEditor, TheTextSitsInsideTheCellsMarginAndTheThemeGivesASunkenEdge) {
    SCREEN_TEST();
    for (const bool Themed : {false, true}) {
        TEditing E;
        if (Themed)
            E.Tree->DoStateChange({tsUseThemes});
        else
            E.Tree->DoStateChange({}, {tsUseThemes});
        E.StartEdit("a");
        TLTEdit* Editor = E.Editor();
        E.Link()->SetBounds(Rect(20, 0, 150, 18));
        TRect Format;
        Editor->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Format));
        // Single line: 2 pixels of the margin go to the frame, 3 under the theme.
        const int D = Themed ? 3 : 2;
        EXPECT_EQ(Format.Left, E.Tree->TextMargin() - D) << Themed;
        EXPECT_EQ(Format.Right, Editor->ClientWidth() - (E.Tree->TextMargin() - D)) << Themed;
        // A sunken client edge (2 pixels) under the theme, else a single border.
        EXPECT_EQ(Editor->Width() - Editor->ClientWidth(), Themed ? 4 : 2) << Themed;
    }
}

TEST(TreeEditor, AnEditorWindowMadeBeforeTheEditIsMadeAgainForIt) {
    SCREEN_TEST();
    TEditing E;
    E.Tree->DoStateChange({tsUseThemes});
    // The application hands over a link whose editor already has a window on the tree, made
    // while it belonged to no edit (a plain border).
    auto Early = std::make_shared<TStringEditLink>();
    Early->Edit()->SetParent(E.Tree);
    Early->Edit()->HandleNeeded();
    Early->Edit()->SetText(u"early");
    Early->Edit()->SetModified(true);
    ASSERT_EQ(GetWindowLong(Early->Edit()->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    E.Tree->OnCreateEditor = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, TLTEditLinkRef& Link) {
        Link = Early;
    };
    E.StartEdit("a");
    ASSERT_EQ(E.Editor(), Early->Edit());
    // The edit's window has the themed tree's sunken edge, as a window made for it would.
    EXPECT_NE(GetWindowLong(E.Editor()->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_EQ(E.Editor()->Width() - E.Editor()->ClientWidth(), 4);
    // What the early window held reached no cell; the editor holds the cell's text.
    EXPECT_EQ(E.EditorText(), "a");
    EXPECT_TRUE(E.Log.empty());
}

TEST(TreeEditor, AnEditorPlacedOnTheFormEarlyGivesNoCellItsText) {
    SCREEN_TEST();
    for (bool OnTree : {false, true}) {
        SCOPED_TRACE(OnTree);
        TEditing E;
        // The program put the link's edit on its form (or on the tree) and typed into it there.
        auto Early = std::make_shared<TStringEditLink>();
        Early->Edit()->SetParent(OnTree ? static_cast<TWinControl*>(E.Tree) : &E.Form);
        Early->Edit()->HandleNeeded();
        Early->Edit()->SetText(u"early");
        Early->Edit()->SetModified(true);
        E.Tree->OnCreateEditor = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, TLTEditLinkRef& Link) {
            Link = Early;
        };
        E.StartEdit("a");
        EXPECT_EQ(E.EditorText(), "a");
        EXPECT_TRUE(E.Log.empty());
        EXPECT_EQ(E.Texts[E.Nodes.at("a")], u"a");
    }
}

// A click or a double click on the focused node arms the edit only when the tree's own
// CanEdit agrees: a descendant that refuses a cell keeps it from being edited by the mouse too.
TEST(TreeEditor, TheMouseStartsAnEditOnlyWhereCanEditAgrees) {
    SCREEN_TEST();
    const struct {
        const char* Name;
        TLTMiscOption Option;
        bool Double;
        bool Refused;
    } Cases[] = {
        {"click", toEditOnClick, false, false},
        {"click on a refused cell", toEditOnClick, false, true},
        {"double click", toEditOnDblClick, true, false},
        {"double click on a refused cell", toEditOnDblClick, true, true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEditing E;
        auto* Options = E.Tree->TreeOptions();
        // A double click on the label toggles the node instead with toToggleOnDblClick.
        Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{C.Option} -
                                TLTMiscOptions{toToggleOnDblClick});
        std::vector<std::string> Asked;
        E.Tree->OwnCanEdit = [&](PLeanNode Node, TColumnIndex) {
            Asked.push_back(E.NameOf(Node));
            return !(C.Refused && Node == E["c"]);
        };
        E.Focus("c");
        const TRect Text = E.Tree->GetDisplayRect(E["c"], ColumnNone, true);
        const TPoint P{(Text.Left + Text.Right) / 2, (Text.Top + Text.Bottom) / 2};
        if (C.Double)
            SynthDoubleClick(E.Tree, P);
        else
            SynthClick(E.Tree, P);
        E.Clock.Advance(E.Tree->EditDelay() + 100);
        EXPECT_FALSE(Asked.empty()) << "the tree asks its own CanEdit";
        EXPECT_EQ(E.Tree->IsEditing(), !C.Refused);
        E.Tree->CancelEditNode();
    }
}
