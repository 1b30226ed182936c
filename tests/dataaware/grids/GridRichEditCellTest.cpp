// A rich-text cell edited by a rich edit of the form: the first click of a double-click lands on
// the grid, which puts the control over the cell; the second lands on the control, which takes
// the pair for its double-click. Driven by the toolkit's own mouse events.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/richtext/daRichEdit.h"
#include "platform/data/MemDataSet.h"
#include "platform/gui/Questions.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct RichCellForm {
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TdaDBRichEdit* Rich = new TdaDBRichEdit(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    // The double-click reached the control: its double-click event fired, or the editor window
    // it opens was asked for (and cancelled).
    TQuestionScript Editor;
    int DoubleClicks = 0;

    RichCellForm() {
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"DOC", ftBlob);
        DS->Open();
        for (int I = 1; I <= 2; ++I) {
            const std::string Doc = "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0 Blink \\b " +
                                    std::to_string(I) + "\\b0  times\\par}";
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(I);
            static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Doc.begin(), Doc.end()));
            DS->Post();
        }
        DS->First();
        Source->SetDataSet(DS);
        Form.SetBounds(0, 0, 520, 260);
        Rich->SetName(u"DocEdit");
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 500, 200);
        Grid->ControlType()->Add(u"DOC;RichEdit;DocEdit");
        Grid->SetDataSource(Source);
        Form.Show();
        Grid->SetFocus();
        Grid->SetActiveField(u"ID");
        ProcessMessages();
        Rich->OnDblClick = [this](TObject*) { ++DoubleClicks; };
        Editor.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = mrCancel; });
    }
    bool Reached() const { return DoubleClicks > 0 || !Editor.Asked().empty(); }
    // The middle of the DOC cell of the first record.
    TPoint DocCell() {
        const TRect R = Grid->CellRect(Grid->IndicatorOffset() + 1, Grid->TitleOffset());
        return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    }
    // A click on the grid's DOC cell; true once the rich edit lies over that cell.
    bool ClickDocCell() {
        SynthSystemClick(Grid, DocCell());
        return WaitUntil([&] {
            return Rich->Visible() && Rich->Parent() == Grid && Rich->BoundsRect().Contains(DocCell());
        });
    }
};

} // namespace

TEST(GridRichEditCell, AClickThenAQuickSecondPressOnTheCellIsTheRichEditsDoubleClick) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    EXPECT_FALSE(F.Reached());
    // The second press comes to the control itself, as a press of its own.
    SynthSystemMouse(F.Grid, smDown, F.DocCell());
    SynthSystemMouse(F.Grid, smUp, F.DocCell());
    ProcessMessages();
    EXPECT_TRUE(F.Reached());
}

// Over the current cell of the focused grid the control marks the cell as the grid marks its
// current cell: a frame in the highlight colour round its client area.
TEST(GridRichEditCell, OverTheFocusedGridsCurrentCellTheControlShowsTheHighlightFrame) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    F.Grid->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Grid->Focused());
    ASSERT_TRUE(F.Rich->Visible());
    F.Rich->Invalidate();
    ProcessMessages();
    auto Pic = GrabControl(F.Rich);
    // The client area's corner in the grab (inside any border).
    const TPoint C = F.Rich->ClientToScreen(TPoint{0, 0}),
                 Corner = F.Grid->ClientToScreen(TPoint{F.Rich->Left(), F.Rich->Top()});
    const TPoint W{C.X - Corner.X, C.Y - Corner.Y};
    const int Right = W.X + F.Rich->ClientWidth() - 1, Bottom = W.Y + F.Rich->ClientHeight() - 1;
    // The frame in the highlight colour, every other pixel of it inverted by the focus rectangle.
    const TColor H = ColorToRGB(clHighlight), Dotted = H ^ 0xFFFFFF;
    const TPoint Edges[] = {{W.X, W.Y + F.Rich->ClientHeight() / 2},
                            {Right, W.Y + F.Rich->ClientHeight() / 2},
                            {W.X + F.Rich->ClientWidth() / 2, Bottom}};
    for (const TPoint& P : Edges) {
        const TColor C = ColorToRGB(PixelOf(*Pic, P.X, P.Y));
        EXPECT_TRUE(C == H || C == Dotted) << P.X << "," << P.Y << ": " << std::hex << C;
    }
}

TEST(GridRichEditCell, APressLongAfterTheClickIsAPlainPress) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    ProcessMessagesFor(static_cast<int>(GetDoubleClickTime()) + 300);
    SynthSystemMouse(F.Grid, smDown, F.DocCell());
    SynthSystemMouse(F.Grid, smUp, F.DocCell());
    ProcessMessages();
    EXPECT_FALSE(F.Reached());
}

TEST(GridRichEditCell, TheToolkitsOwnDoubleClickComesOnceAndUsesUpTheHandedOnClick) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    // Made a double-click by the toolkit: it reaches the control once.
    SynthSystemMouse(F.Grid, smDoubleClick, F.DocCell());
    SynthSystemMouse(F.Grid, smUp, F.DocCell());
    ProcessMessages();
    ASSERT_TRUE(F.Reached());
    F.DoubleClicks = 0;
    const std::size_t Editors = F.Editor.Asked().size();
    // A third press at once is a press, not another double-click.
    SynthSystemMouse(F.Grid, smDown, F.DocCell());
    SynthSystemMouse(F.Grid, smUp, F.DocCell());
    ProcessMessages();
    EXPECT_EQ(F.DoubleClicks, 0);
    EXPECT_EQ(F.Editor.Asked().size(), Editors);
}

// Tab (when the grid takes tabs) and Enter (unless the control wants returns and Ctrl is not
// held) typed in the cell's control go to the grid, which takes the focus; real key events.
TEST(GridRichEditCell, TabAndEnterInTheCellsControlGoToTheGrid) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    auto InControl = [&] {
        F.Rich->SetFocus();
        ProcessMessages();
        return F.Rich->Focused();
    };
    const String Text = F.Rich->Text();
    struct TCase {
        const char* Name;
        Word Key;
        TShiftState Shift;
        bool Tabs, WantReturns;
        bool ToGrid;
    };
    for (const TCase& C :
         std::vector<TCase>{{"Tab", VK_TAB, {}, true, true, true},
                            {"Enter without returns", VK_RETURN, {}, true, false, true},
                            {"Ctrl+Enter with returns", VK_RETURN, {ssCtrl}, true, true, true},
                            {"Enter with returns", VK_RETURN, {}, true, true, false}}) {
        SCOPED_TRACE(C.Name);
        TdaDBGridOptions O = F.Grid->Options();
        if (C.Tabs)
            O.Include(dgTabs);
        else
            O.Exclude(dgTabs);
        F.Grid->SetOptions(O);
        F.Rich->SetWantReturns(C.WantReturns);
        // The grid hides the control when it moves on: it is put over the cell again.
        ProcessMessagesFor(static_cast<int>(GetDoubleClickTime()) + 100);
        ASSERT_TRUE(F.ClickDocCell());
        ASSERT_TRUE(InControl());
        F.Rich->SetSelStart(0);
        SynthKey(F.Rich, C.Key, C.Shift);
        ProcessMessages();
        EXPECT_EQ(F.Grid->Focused(), C.ToGrid);
        if (C.ToGrid) {
            EXPECT_EQ(F.Rich->Text(), Text) << "the control typed nothing";
        }
    }
    // The Enter that stayed made a new paragraph at the start.
    EXPECT_EQ(U8(F.Rich->Lines()->Strings(0)), "");
    // Inside a grid a tab character is never typed, even by a control that wants tabs.
    F.Grid->SetOptions(F.Grid->Options() - TdaDBGridOptions{dgTabs});
    F.Rich->SetWantTabs(true);
    ProcessMessagesFor(static_cast<int>(GetDoubleClickTime()) + 100);
    ASSERT_TRUE(F.ClickDocCell());
    ASSERT_TRUE(InControl());
    const String Before = F.Rich->Text();
    CharMessages(F.Rich, u"\t");
    EXPECT_EQ(F.Rich->Text(), Before);
}

// Over a grid the rich edit is an edit control: Left, Right and Home move its caret and stay with
// it; of the navigation keys only its own list goes to the grid, Ctrl+Home with the focus first.
TEST(GridRichEditCell, TheCellsControlKeepsItsCaretKeysAndHandsCtrlHomeToTheGrid) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    F.Rich->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return F.Rich->Focused(); }));
    EXPECT_NE(F.Rich->Perform(WM_GETDLGCODE) & DLGC_HASSETSEL, 0) << "an edit control";
    const int Column = F.Grid->SelectedIndex();
    struct TCase {
        Word Key;
        int Caret;
    };
    for (const TCase& C : {TCase{VK_LEFT, 4}, TCase{VK_RIGHT, 6}, TCase{VK_HOME, 0}}) {
        F.Rich->SetSelStart(5);
        SynthKey(F.Rich, C.Key);
        ProcessMessages();
        EXPECT_TRUE(F.Rich->Focused()) << C.Key;
        EXPECT_EQ(F.Rich->SelStart(), C.Caret) << C.Key;
        EXPECT_EQ(F.Grid->SelectedIndex(), Column) << C.Key;
        EXPECT_EQ(F.DS->RecNo(), 1) << C.Key;
    }
    SynthKey(F.Rich, VK_HOME, TShiftState{ssCtrl});
    EXPECT_TRUE(WaitUntil([&] { return F.Grid->Focused(); }));
}

// The keys of the cell control's table reach the grid once, handed over as a hosted control's
// keys are (the form's preview sees each key once, before); the keys and characters the control
// keeps never reach the grid's key events, and a key the grid clears goes no further.
TEST(GridRichEditCell, OnlyTheKeysOfTheCellsControlsTableReachTheGridAndEachOnce) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    std::vector<std::string> Seen;
    Word GridTakes = 0;
    F.Form.SetKeyPreview(true);
    F.Form.OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("form down " + std::to_string(Key));
    };
    F.Grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("grid down " + std::to_string(Key));
        if (Key == GridTakes) Key = 0;
    };
    F.Grid->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back("grid char " + std::to_string(Key)); };
    auto InControl = [&] {
        F.Rich->SetFocus();
        return WaitUntil([&] { return F.Rich->Focused(); });
    };
    auto Type = [&](Word Key, TShiftState Shift = {}) {
        Seen.clear();
        SynthKey(F.Rich, Key, Shift);
        ProcessMessages();
        return Seen;
    };
    using TSeen = std::vector<std::string>;
    ASSERT_TRUE(InControl());
    EXPECT_EQ(Type(VK_LEFT), TSeen{"form down 37"});
    // Enter makes a new paragraph of a control that wants returns: neither its key nor its
    // character is the grid's.
    const int Paragraphs = F.Rich->Lines()->Count();
    EXPECT_EQ(Type(VK_RETURN), TSeen{"form down 13"});
    EXPECT_EQ(F.Rich->Lines()->Count(), Paragraphs + 1);
    EXPECT_TRUE(F.Rich->Focused());
    // Ctrl+End is the grid's: it takes the focus first, then the key, which it may clear.
    GridTakes = VK_END;
    EXPECT_EQ(Type(VK_END, {ssCtrl}), (TSeen{"form down 35", "grid down 35"}));
    EXPECT_TRUE(F.Grid->Focused());
    EXPECT_EQ(F.DS->RecNo(), 1);
    GridTakes = 0;
    ASSERT_TRUE(InControl());
    EXPECT_EQ(Type(VK_END, {ssCtrl}), (TSeen{"form down 35", "grid down 35"}));
    EXPECT_TRUE(F.Grid->Focused());
    EXPECT_EQ(F.DS->RecNo(), 2);
}

// With the whole text of several paragraphs selected, the cell's control lets the caret keys go
// to the grid as an edit with all its text selected does.
TEST(GridRichEditCell, WithAllItsParagraphsSelectedTheCellsControlLetsTheCaretKeysGo) {
    RichCellForm F;
    const std::string Doc = "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0 First\\par Second\\par Third}";
    F.DS->Edit();
    static_cast<TBlobField*>(F.DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Doc.begin(), Doc.end()));
    F.DS->Post();
    F.Rich->SetWantNavigationKeys(true); // Up and Down stay the control's unless the hook hands them
    auto AllSelectedOverDoc = [&] {
        F.Grid->SetFocus();
        F.Grid->SetActiveField(u"DOC");
        if (!WaitUntil([&] { return F.Rich->Visible() && F.Rich->Parent() == F.Grid; })) return false;
        F.Rich->SetFocus();
        if (!WaitUntil([&] { return F.Rich->Focused(); })) return false;
        F.Rich->SelectAll();
        return F.Rich->Lines()->Count() >= 3;
    };
    const int DocColumn = 1;
    struct TCase {
        Word Key;
        int Column, RecNo;
    };
    for (const TCase& C : {TCase{VK_LEFT, 0, 1}, TCase{VK_HOME, 0, 1}, TCase{VK_DOWN, DocColumn, 2}}) {
        SCOPED_TRACE(C.Key);
        F.DS->First();
        ASSERT_TRUE(AllSelectedOverDoc());
        ASSERT_EQ(F.Grid->SelectedIndex(), DocColumn);
        SynthKey(F.Rich, C.Key);
        EXPECT_TRUE(WaitUntil([&] {
            return F.Grid->SelectedIndex() == C.Column && F.DS->RecNo() == C.RecNo;
        })) << F.Grid->SelectedIndex()
            << " " << F.DS->RecNo();
    }
}

// A program's Cancel while the cell's control holds typed text: the grid hides the control, and
// its exit finds the record cancelled. Nothing is written, nothing is raised, and the control
// shows the record's text again, on the cell and when it is put over the cell again.
TEST(GridRichEditCell, AProgramsCancelDropsTheTypedTextWithoutAnError) {
    RichCellForm F;
    ASSERT_TRUE(F.ClickDocCell());
    F.Rich->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return F.Rich->Focused(); }));
    const String Stored = F.Rich->Text();
    F.Rich->SetSelStart(0);
    SynthKey(F.Rich, 'X');
    ASSERT_TRUE(WaitUntil([&] { return F.Rich->Modified(); }));
    ASSERT_EQ(F.DS->State(), dsEdit);
    ASSERT_NE(F.Rich->Text(), Stored);
    EXPECT_NO_THROW(F.DS->Cancel());
    ProcessMessages();
    EXPECT_EQ(F.DS->State(), dsBrowse);
    EXPECT_FALSE(F.Rich->Modified());
    const TBytes Doc = static_cast<TBlobField*>(F.DS->FieldByName(u"DOC"))->AsBytes();
    EXPECT_EQ(std::string(Doc.begin(), Doc.end()).find("XBlink"), std::string::npos);
    // Put over the cell again, it shows the record.
    ProcessMessagesFor(static_cast<int>(GetDoubleClickTime()) + 100);
    ASSERT_TRUE(F.ClickDocCell());
    EXPECT_EQ(F.Rich->Text(), Stored);
}
