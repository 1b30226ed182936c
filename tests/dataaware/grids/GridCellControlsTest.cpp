// Cells edited in place by a control of the form: a combo box and a lookup combo named in the
// grid's ControlType list sit over the current cell, take what is typed on the cell and write
// the field; rich-text cells show their blob's plain text. Over datasets in memory and in SQLite.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/inspector/daInspector.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/SynthInput.h"
#include "support/GraphicsTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class GridCellControls : public ::testing::TestWithParam<TDataSetKind> {};

struct TControlForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TDataSet* DS;
    TDataSource* Source = new TDataSource(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);

    explicit TControlForm(TDataSetKind Kind) : DS(MakeEditDataSet(&Form, Kind)) {
        Form.SetBounds(0, 0, 520, 260);
        Source->SetDataSet(DS);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 500, 200);
        // ID, NAME, COUNT show.
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField* F = DS->Fields().Fields(I);
            F->SetVisible(F->FieldName() == u"ID" || F->FieldName() == u"NAME" || F->FieldName() == u"COUNT");
        }
    }
    void Show(const String& FieldName) {
        Grid->SetDataSource(Source);
        Form.Show();
        Grid->SetFocus();
        Grid->SetActiveField(FieldName);
        Grid->Invalidate();
        ProcessMessages();
    }
};

// A lookup combo picking a person's ID by the last name typed, its match shown as it is typed.
TdaDBLookupCombo* NewLastNameLookup(TComponent* Owner, TDataSet* People) {
    auto* Lookup = new TdaDBLookupCombo(Owner);
    Lookup->SetLookupTable(People);
    Lookup->SetLookupField(u"ID");
    TStringList S;
    S.Add(u"LAST\t20\tLast");
    Lookup->SetSelected(&S);
    Lookup->SetShowMatchText(true);
    return Lookup;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridCellControls, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridCellControls, SetControlTypeWritesAndRemovesTheFieldsLine) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->SetControlType(u"NAME", fctComboBox, u"NameCombo");
    F.Grid->SetControlType(u"COUNT", fctLookupCombo, u"Missing");
    EXPECT_EQ(F.Grid->ControlType()->Text(), u"NAME;CustomEdit;NameCombo\r\nCOUNT;CustomEdit;Missing\r\n");
    F.Grid->SetControlType(u"COUNT", fctNone, u"");
    F.Grid->SetControlType(u"BORN", fctField, u"");
    EXPECT_EQ(F.Grid->ControlType()->Text(), u"NAME;CustomEdit;NameCombo\r\n");
    F.Show(u"COUNT");
    // A line naming no component leaves a text cell; the named control is the grid's, bound.
    EXPECT_EQ(Combo->Parent(), F.Grid);
    EXPECT_EQ(Combo->DataSource(), F.Source);
    EXPECT_EQ(Combo->DataField(), u"NAME");
    EXPECT_FALSE(Combo->Visible()) << "the control shows only on its own cell";
}

// A grid read from a form file takes up the controls its ControlType names once it is loaded,
// though its dataset was open while it loaded.
TEST_P(GridCellControls, ALoadedGridTakesUpItsCellControls) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->SetComponentState(F.Grid->ComponentState() + TComponentState{csLoading});
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Grid->SetDataSource(F.Source);
    ASSERT_EQ(Combo->DataSource(), nullptr) << "nothing is taken up while loading";
    static_cast<TComponent*>(F.Grid)->Loaded();
    EXPECT_EQ(Combo->DataSource(), F.Source);
    EXPECT_EQ(Combo->DataField(), u"NAME");
}

// The focus leaving the grid for another control of the form, from the in-place editor or from
// the grid with a cell control showing, leaves neither showing.
TEST_P(GridCellControls, LeavingTheGridHidesTheEditorAndTheCellControl) {
    for (bool CellControl : {false, true}) {
        SCOPED_TRACE(CellControl ? "cell control" : "in-place editor");
        TControlForm F(GetParam());
        auto* Other = new TEdit(&F.Form);
        Other->SetParent(&F.Form);
        Other->SetBounds(0, 210, 80, 20);
        TWinControl* Shown = nullptr;
        if (CellControl) {
            auto* Edit = new TdaDBEdit(&F.Form);
            Edit->SetName(u"NameEdit");
            F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
            F.Show(u"NAME");
            ASSERT_EQ(F.Grid->CurrentCustomEdit(), Edit);
            Shown = Edit;
        } else {
            F.Show(u"NAME");
            KeyMessages(F.Grid, VK_F2);
            ProcessMessages();
            ASSERT_TRUE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Focused());
            Shown = F.Grid->InplaceEditor();
        }
        ASSERT_TRUE(Shown->Visible());
        Other->SetFocus();
        ProcessMessages();
        EXPECT_TRUE(Other->Focused());
        EXPECT_FALSE(Shown->Visible());
    }
}

TEST_P(GridCellControls, TypingOnAComboCellEditsTheFieldInTheCombo) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    Combo->Items()->Add(u"Blink");
    Combo->Items()->Add(u"Fade");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    EXPECT_TRUE(Combo->Visible());
    EXPECT_EQ(Combo->Parent(), F.Grid);
    EXPECT_EQ(Combo->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()));
    EXPECT_EQ(Combo->Text(), u"one");
    EXPECT_FALSE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible())
        << "no in-place editor under it";
    Keep(*GrabControl(&F.Form), "grid-combo-cell");

    // The first letter typed on the cell moves into the combo and arrives there.
    KeyMessages(F.Grid, Word('F'), TShiftState{ssShift});
    ProcessMessages();
    EXPECT_TRUE(Combo->Focused());
    KeyMessages(Combo, Word('A'));
    KeyMessages(Combo, Word('D'));
    KeyMessages(Combo, Word('E'));
    EXPECT_EQ(Combo->Text(), u"Fade");

    // Back on the grid the field holds the text; the next column hides the combo.
    F.Grid->SetFocus();
    ProcessMessages();
    F.Grid->SetActiveField(u"COUNT");
    ProcessMessages();
    EXPECT_FALSE(Combo->Visible());
    F.DS->CheckBrowseMode();
    EXPECT_EQ(F.DS->FieldByName(u"NAME")->AsString(), u"Fade");
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(SqliteCell(F.DS, "SELECT NAME FROM t WHERE ID = 1;"), "Fade");
    }
}

// The current cell's in-cell control shows the cell's text: no hint covers it; another row's cell
// whose text does not fit shows one.
TEST_P(GridCellControls, NoHintOverTheCurrentCellsControl) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    TdaDBGridOptions O = F.Grid->Options();
    O.Include(dgShowCellHint);
    F.Grid->SetOptions(O);
    F.DS->Edit();
    F.DS->FieldByName(u"NAME")->SetAsString(u"A name far too long");
    F.DS->Post();
    F.DS->FieldByName(u"NAME")->SetDisplayWidth(3);
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    ASSERT_TRUE(Combo->Visible());
    const int NameCol = F.Grid->Col(), Row = F.Grid->Row();
    const TRect R = F.Grid->CellRect(NameCol, Row);
    const TPoint Center{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    MouseMessage(F.Grid, WM_MOUSEMOVE, Center);
    EXPECT_EQ(F.Grid->HintWindow(), nullptr);
    // Once another column is current, the cell shows its hint.
    F.Grid->SetActiveField(u"COUNT");
    ProcessMessages();
    ASSERT_FALSE(Combo->Visible());
    MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{0, 0});
    MouseMessage(F.Grid, WM_MOUSEMOVE, Center);
    ASSERT_NE(F.Grid->HintWindow(), nullptr);
    EXPECT_EQ(F.Grid->HintWindow()->HintText, u"A name far too long");
}

TEST_P(GridCellControls, ALookupComboCellPicksTheKeyOfAnotherTable) {
    TControlForm F(GetParam());
    TDataSet* People = MakePeopleDataSet(&F.Form, GetParam(), NumberedPeople(5));
    auto* PeopleSource = new TDataSource(&F.Form);
    PeopleSource->SetDataSet(People);
    TdaDBLookupCombo* Lookup = NewLastNameLookup(&F.Form, People);
    Lookup->SetName(u"PersonLookup");
    F.Grid->SetControlType(u"COUNT", fctLookupCombo, u"PersonLookup");
    F.Show(u"COUNT");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Lookup);
    EXPECT_TRUE(Lookup->Visible());
    EXPECT_EQ(Lookup->DataField(), u"COUNT");
    EXPECT_EQ(Lookup->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()));

    // F2 gives the combo the focus; typing a last name picks that person's key.
    People->Locate(u"ID", Variant(3), {});
    const String Last = People->FieldByName(u"LAST")->AsString();
    KeyMessages(F.Grid, VK_F2);
    ProcessMessages();
    ASSERT_TRUE(Lookup->Focused());
    Lookup->SelectAll();
    for (Char C : Last)
        KeyMessages(Lookup, Word(std::towupper(C)));
    EXPECT_EQ(Lookup->LookupValue(), u"3");
    F.Grid->SetFocus();
    ProcessMessages();
    F.DS->CheckBrowseMode();
    EXPECT_EQ(F.DS->FieldByName(u"COUNT")->AsInteger(), 3);
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(SqliteCell(F.DS, "SELECT COUNT FROM t WHERE ID = 1;"), "3");
    }
}

TEST_P(GridCellControls, ADateColumnIsEditedByTheGridsDateTimePicker) {
    TControlForm F(GetParam());
    F.DS->FieldByName(u"BORN")->SetVisible(true);
    int Created = 0;
    F.Grid->OnCreateDateTimePicker = [&](TObject* Sender, TdaDBCustomDateTimePicker* Picker) {
        ++Created;
        EXPECT_EQ(Sender, F.Grid);
        EXPECT_NE(Picker, nullptr);
    };
    F.Show(u"NAME");
    EXPECT_EQ(F.Grid->DateTimePicker(), nullptr) << "made on first need";
    F.Grid->SetActiveField(u"BORN");
    ProcessMessages();
    TdaDBCustomDateTimePicker* P = F.Grid->DateTimePicker();
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(Created, 1);
    EXPECT_EQ(P->Owner(), F.Grid);
    EXPECT_EQ(P->Parent(), F.Grid);
    EXPECT_EQ(P->DataSource(), F.Source);
    EXPECT_EQ(P->DataField(), u"BORN");
    EXPECT_FALSE(P->ReadOnly());
    EXPECT_TRUE(P->Visible());
    EXPECT_EQ(P->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()));
    EXPECT_FALSE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible())
        << "no in-place editor under it";

    // A date put in the picker reaches the field when the grid writes its changes.
    F.DS->Edit();
    P->SetDateTime(EncodeDate(2024, 2, 29));
    P->SetModified(true);
    F.Grid->FlushChanges();
    EXPECT_EQ(F.DS->FieldByName(u"BORN")->AsDateTime(), EncodeDate(2024, 2, 29));
    F.DS->Post();

    // Another column hides it; back on the date column the same picker shows again, read-only
    // when the field is.
    F.Grid->SetActiveField(u"NAME");
    ProcessMessages();
    EXPECT_FALSE(P->Visible());
    F.DS->FieldByName(u"BORN")->SetReadOnly(true);
    F.Grid->SetActiveField(u"BORN");
    ProcessMessages();
    EXPECT_EQ(F.Grid->DateTimePicker(), P);
    EXPECT_EQ(Created, 1);
    EXPECT_TRUE(P->ReadOnly());
    EXPECT_TRUE(P->Visible());
}

// A date column made current by a new layout, not by entering it, has its picker at once: a
// key typed there goes to the picker, not to the in-place editor.
TEST_P(GridCellControls, ADateColumnMadeCurrentByTheLayoutHasItsPicker) {
    TControlForm F(GetParam());
    F.DS->FieldByName(u"ID")->SetVisible(false);
    F.DS->FieldByName(u"COUNT")->SetVisible(false);
    F.DS->FieldByName(u"BORN")->SetVisible(true);
    int Created = 0;
    F.Grid->OnCreateDateTimePicker = [&](TObject*, TdaDBCustomDateTimePicker*) { ++Created; };
    F.Show(u"NAME");
    ASSERT_EQ(Created, 0);
    F.DS->FieldByName(u"BORN")->SetReadOnly(true);
    F.DS->FieldByName(u"NAME")->SetVisible(false);
    ProcessMessages();
    ASSERT_EQ(F.Grid->SelectedField(), F.DS->FieldByName(u"BORN"));
    EXPECT_EQ(Created, 1);
    ASSERT_TRUE(F.Grid->DateTimePicker());
    EXPECT_EQ(F.Grid->DateTimePicker()->DataField(), u"BORN");
    EXPECT_TRUE(F.Grid->DateTimePicker()->ReadOnly());
    CharMessages(F.Grid, u"7");
    ProcessMessages();
    EXPECT_FALSE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible());
}

// Every character typed into the grid's picker goes to the grid's key press first, a digit as
// much as a control character.
TEST_P(GridCellControls, ThePickerHandsEveryCharacterToTheGridFirst) {
    TControlForm F(GetParam());
    F.DS->FieldByName(u"BORN")->SetVisible(true);
    String Seen;
    F.Grid->OnKeyPress = [&](TObject*, Char& K) { Seen += K; };
    F.Show(u"BORN");
    TdaDBCustomDateTimePicker* P = F.Grid->DateTimePicker();
    ASSERT_NE(P, nullptr);
    P->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    SynthKey(P, '5');
    EXPECT_EQ(Seen, u"5");
    SynthKey(P, VK_BACK);
    EXPECT_EQ(Seen, u"5\b");
}

// A key typed on a control cell goes through the grid's own key handling, OnKeyDown first, before
// it moves to the cell's control: a key the handler takes leaves the focus on the grid.
TEST_P(GridCellControls, OnKeyDownSeesTheKeysTypedOnAControlCellFirst) {
    TControlForm F(GetParam());
    auto* Edit = new TdaDBEdit(&F.Form);
    Edit->SetName(u"NameEdit");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
    std::vector<Word> Seen;
    F.Grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back(Key);
        Key = 0;
    };
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Edit);
    for (Word K : {Word(VK_F2), Word(VK_DELETE)}) {
        SynthKey(F.Grid, K);
        ProcessMessages();
        EXPECT_TRUE(F.Grid->Focused()) << K;
    }
    EXPECT_EQ(Seen, (std::vector<Word>{VK_F2, VK_DELETE}));
    // Let through, F2 moves into the control.
    F.Grid->OnKeyDown = nullptr;
    SynthKey(F.Grid, VK_F2);
    EXPECT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
}

namespace {

// A data grid over two records in memory whose cells are edited by controls: the grid's picker
// (BORN), a bound edit (NAME), a bound rich edit (DOC) and a lookup combo (PERSON).
struct THandOverForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TMemDataSet* DS = new TMemDataSet(&Form);
    TdaDBEdit* Edit = new TdaDBEdit(&Form);
    TdaDBRichEdit* Rich = new TdaDBRichEdit(&Form);
    TdaDBLookupCombo* Lookup = new TdaDBLookupCombo(&Form);
    TdaDBGrid* Grid = new TdaDBGrid(&Form);
    TStringList Shown;

    THandOverForm() {
        Form.SetBounds(0, 0, 620, 260);
        DS->FieldDefs().Add(u"ID", ftInteger);
        DS->FieldDefs().Add(u"NAME", ftString, 20);
        DS->FieldDefs().Add(u"BORN", ftDate);
        DS->FieldDefs().Add(u"DOC", ftBlob);
        DS->FieldDefs().Add(u"PERSON", ftInteger);
        DS->Open();
        for (int I = 1; I <= 2; ++I) {
            const std::string Doc =
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Sans;}}\\f0 Note " + std::to_string(I) + "\\par}";
            DS->Append();
            DS->FieldByName(u"ID")->SetAsInteger(I);
            DS->FieldByName(u"NAME")->SetAsString(u"row" + IntToStr(I));
            DS->FieldByName(u"BORN")->SetAsDateTime(EncodeDate(2024, 3, I));
            static_cast<TBlobField*>(DS->FieldByName(u"DOC"))->SetAsBytes(TBytes(Doc.begin(), Doc.end()));
            DS->FieldByName(u"PERSON")->SetAsInteger(I);
            DS->Post();
        }
        DS->First();
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        Edit->SetName(u"NameEdit");
        Rich->SetName(u"DocEdit");
        Rich->SetWantReturns(false);
        Lookup->SetName(u"PersonLookup");
        Lookup->SetLookupTable(MakePeopleDataSet(&Form, dkMemory, NumberedPeople(3)));
        Lookup->SetLookupField(u"ID");
        Shown.Add(u"LAST\t20\tLast");
        Lookup->SetSelected(&Shown);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 600, 200);
        Grid->SetOptions(Grid->Options() + TdaDBGridOptions{dgTabs});
        Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
        Grid->ControlType()->Add(u"DOC;RichEdit;DocEdit");
        Grid->ControlType()->Add(u"PERSON;CustomEdit;PersonLookup");
        Grid->SetDataSource(Source);
        Form.Show();
    }
};

} // namespace

// The keys of a cell's control's table go to the grid once, after the form's preview and instead
// of the control's own handling: the grid takes the focus and then the key, and the key's release
// reaches the grid too. A key the form's preview clears goes no further. A key the control keeps
// (its list open, Alt held, the caret inside the text, a key outside its table) is its own, down
// and up, though the picker, the edit and the lookup combo tell the grid's OnKeyDown of it first;
// a key-up goes where its key-down went though the key moved the caret to the text's edge. One
// table over the picker, the bound edit, the bound rich edit and the lookup combo, with real key
// events and without the grids' keyboard hook.
TEST(GridCellHandOver, TheKeysOfEachCellControlsTableReachTheGridOnceAfterTheFormsPreview) {
    THandOverForm F;
    TForm& Form = F.Form;
    TMemDataSet* DS = F.DS;
    TdaDBGrid* Grid = F.Grid;
    TdaDBLookupCombo* Lookup = F.Lookup;
    std::vector<std::string> Seen, Ups;
    Word FormTakes = 0;
    Form.SetKeyPreview(true);
    Form.OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("form " + std::to_string(Key));
        if (Key == FormTakes) Key = 0;
    };
    Grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("grid " + std::to_string(Key));
    };
    Grid->OnKeyUp = [&](TObject*, Word& Key, TShiftState) {
        Ups.push_back("grid up " + std::to_string(Key));
    };
    const TdaDBGridOptions Plain = Grid->Options();
    // The control over the current cell of the field, focused.
    auto Over = [&](const String& Field) -> TWinControl* {
        Grid->SetFocus();
        Grid->SetActiveField(Field);
        Grid->Invalidate();
        ProcessMessages();
        if (Field == u"ID") Grid->SetEditorMode(true);
        TWinControl* C = Field == u"BORN"   ? static_cast<TWinControl*>(Grid->DateTimePicker())
                         : Field == u"NAME" ? static_cast<TWinControl*>(F.Edit)
                         : Field == u"DOC"  ? static_cast<TWinControl*>(F.Rich)
                         : Field == u"ID"   ? static_cast<TWinControl*>(Grid->InplaceEditor())
                                            : static_cast<TWinControl*>(Lookup);
        if (!C || !WaitUntil([&] { return C->Visible() && C->Parent() == Grid; })) return nullptr;
        // The grids' keyboard hook forwards the plain navigation keys typed over a grid before
        // they reach a control; without it they take the road through the control's table.
        TdaCustomDBGrid::RemoveKeyboardHook();
        C->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
            Seen.push_back("own " + std::to_string(Key));
        };
        C->OnKeyUp = [&](TObject*, Word& Key, TShiftState) {
            Ups.push_back("own up " + std::to_string(Key));
        };
        C->SetFocus();
        return WaitUntil([&] { return C->Focused(); }) ? C : nullptr;
    };
    const auto Open = [&](TWinControl* C) {
        if (C == Lookup) return Lookup->ReadDroppedDown();
        auto* P = dynamic_cast<TdaDBCustomDateTimePicker*>(C);
        return P && P->DroppedDown();
    };
    using TSeen = std::vector<std::string>;
    // Where the focus is after the key-down: the grid, the control, or a control over the
    // grid's new current cell (the grid always shows its editor).
    enum TFocus { fcGrid, fcOwn, fcCell };
    // Where the selection stands before the key: as the focus left it, over the whole text, at
    // the end, one character before the end, over the first character.
    enum TSel { slAsIs, slWhole, slEnd, slBeforeEnd, slFirst };
    struct TCase {
        const char16_t* Field;
        Word Key;
        TShiftState Shift;
        TSeen Expected;
        TFocus Focus;
        const char* Up; // the key-up's receiver: "grid" or "own"
        TSel Sel = slAsIs;
        bool Always = false; // the grid always shows its editor
        bool Dropped = false;
        Word FormTakes = 0;
    };
    const TShiftState None, Alt{ssAlt}, Ctrl{ssCtrl};
    const TSeen Handed34{"form 34", "grid 34"}, Handed40{"form 40", "grid 40"};
    const TSeen Kept34{"form 34", "grid 34", "own 34"}, Kept40{"form 40", "grid 40", "own 40"};
    const TCase Cases[] = {
        // Enter and Tab, which the grid moves on with; Enter taken by the form's preview.
        {u"BORN", VK_RETURN, None, {"form 13", "grid 13"}, fcGrid, "grid"},
        {u"NAME", VK_RETURN, None, {"form 13", "grid 13"}, fcGrid, "grid"},
        {u"DOC", VK_RETURN, None, {"form 13", "grid 13"}, fcGrid, "grid"},
        {u"BORN", VK_TAB, None, {"form 9", "grid 9"}, fcGrid, "grid"},
        {u"NAME", VK_TAB, None, {"form 9", "grid 9"}, fcGrid, "grid"},
        {u"DOC", VK_TAB, None, {"form 9", "grid 9"}, fcGrid, "grid"},
        {u"BORN", VK_RETURN, None, {"form 13"}, fcOwn, "own", slAsIs, false, false, VK_RETURN},
        {u"NAME", VK_RETURN, None, {"form 13"}, fcOwn, "own", slAsIs, false, false, VK_RETURN},
        {u"DOC", VK_RETURN, None, {"form 13"}, fcOwn, "own", slAsIs, false, false, VK_RETURN},
        // The navigation keys of each table.
        {u"BORN", VK_ESCAPE, None, {"form 27", "grid 27"}, fcGrid, "grid"},
        {u"NAME", VK_ESCAPE, None, {"form 27", "grid 27"}, fcGrid, "grid"},
        {u"DOC", VK_ESCAPE, None, {"form 27", "grid 27"}, fcGrid, "grid"},
        {u"PERSON", VK_ESCAPE, None, {"form 27", "grid 27"}, fcGrid, "grid"},
        {u"BORN", VK_NEXT, None, Handed34, fcGrid, "grid"},
        {u"NAME", VK_NEXT, None, Handed34, fcGrid, "grid"},
        {u"DOC", VK_NEXT, None, Handed34, fcGrid, "grid"},
        {u"PERSON", VK_NEXT, None, Handed34, fcGrid, "grid"},
        {u"BORN", VK_DOWN, None, Handed40, fcGrid, "grid", slWhole},
        {u"NAME", VK_DOWN, None, Handed40, fcGrid, "grid"},
        {u"DOC", VK_DOWN, None, Handed40, fcGrid, "grid"},
        {u"PERSON", VK_DOWN, None, Handed40, fcGrid, "grid"},
        {u"BORN", VK_HOME, Ctrl, {"form 36", "grid 36"}, fcCell, "grid", slAsIs, true},
        {u"NAME", VK_HOME, Ctrl, {"form 36", "grid 36"}, fcCell, "grid", slAsIs, true},
        {u"DOC", VK_HOME, Ctrl, {"form 36", "grid 36"}, fcGrid, "grid"},
        {u"PERSON", VK_HOME, Ctrl, {"form 36", "grid 36"}, fcCell, "grid", slAsIs, true},
        {u"BORN", VK_RIGHT, None, {"form 39", "grid 39"}, fcCell, "grid", slEnd, true},
        {u"NAME", VK_RIGHT, None, {"form 39", "grid 39"}, fcCell, "grid", slEnd, true},
        {u"PERSON", VK_RIGHT, None, {"form 39", "grid 39"}, fcCell, "grid", slEnd, true},
        {u"BORN", VK_INSERT, None, {"form 45", "grid 45"}, fcGrid, "grid"},
        {u"NAME", VK_INSERT, None, {"form 45", "grid 45"}, fcGrid, "grid"},
        {u"PERSON", VK_INSERT, None, {"form 45", "grid 45"}, fcGrid, "grid"},
        {u"BORN", VK_DELETE, Ctrl, {"form 46", "grid 46"}, fcGrid, "grid"},
        {u"NAME", VK_DELETE, Ctrl, {"form 46", "grid 46"}, fcGrid, "grid"},
        {u"PERSON", VK_DELETE, Ctrl, {"form 46", "grid 46"}, fcGrid, "grid"},
        // Kept: keys outside the table, Alt held, an open list, the caret inside the text.
        {u"BORN", '5', None, {"form 53", "grid 53", "own 53"}, fcOwn, "own"},
        {u"NAME", 'A', None, {"form 65", "grid 65", "own 65"}, fcOwn, "own"},
        {u"DOC", VK_INSERT, None, {"form 45", "own 45"}, fcOwn, "own"},
        {u"DOC", 'A', None, {"form 65", "own 65"}, fcOwn, "own"},
        {u"DOC", VK_HOME, None, {"form 36", "own 36"}, fcOwn, "own"},
        {u"BORN", VK_NEXT, Alt, Kept34, fcOwn, "own"},
        {u"NAME", VK_NEXT, Alt, Kept34, fcOwn, "own"},
        {u"DOC", VK_NEXT, Alt, {"form 34", "own 34"}, fcOwn, "own"},
        {u"PERSON", VK_NEXT, Alt, Kept34, fcOwn, "own"},
        {u"BORN", VK_DOWN, Alt, {"form 40"}, fcOwn, "own", slWhole},
        {u"NAME", VK_DOWN, Alt, Kept40, fcOwn, "own"},
        {u"DOC", VK_DOWN, Alt, {"form 40", "own 40"}, fcOwn, "own"},
        {u"PERSON", VK_DOWN, Alt, Kept40, fcOwn, "own"},
        {u"BORN", VK_DOWN, None, Kept40, fcOwn, "own", slWhole, false, true},
        // The open calendar closes with Escape before any other handling.
        {u"BORN", VK_ESCAPE, None, {}, fcOwn, "own", slWhole, false, true},
        {u"PERSON", VK_DOWN, None, {"form 40", "own 40"}, fcOwn, "own", slAsIs, false, true},
        {u"BORN", VK_DOWN, None, Kept40, fcOwn, "own", slFirst},
        {u"BORN", VK_RIGHT, None, {"form 39", "grid 39", "own 39"}, fcOwn, "own", slFirst, true},
        {u"NAME", VK_RIGHT, None, {"form 39", "grid 39", "own 39"}, fcOwn, "own", slBeforeEnd, true},
        {u"PERSON", VK_RIGHT, None, {"form 39", "grid 39", "own 39"}, fcOwn, "own", slBeforeEnd, true},
        {u"NAME", VK_HOME, Ctrl, {"form 36", "grid 36", "own 36"}, fcOwn, "own"},
        // The grid's own editor (ID): its table, handed as the grid's keys (Enter, Escape, Ctrl+Delete
        // its own); what it keeps, the grid's OnKeyDown does not hear of.
        {u"ID", VK_RETURN, None, {"form 13", "grid 13"}, fcOwn, "grid"},
        {u"ID", VK_TAB, None, {"form 9", "grid 9"}, fcGrid, "grid"},
        {u"ID", VK_ESCAPE, None, {"form 27", "grid 27"}, fcGrid, "grid"},
        {u"ID", VK_NEXT, None, Handed34, fcGrid, "grid"},
        {u"ID", VK_DOWN, None, Handed40, fcGrid, "grid"},
        {u"ID", VK_RIGHT, None, {"form 39", "grid 39"}, fcCell, "grid", slEnd, true},
        {u"ID", VK_DELETE, Ctrl, {"form 46", "grid 46"}, fcGrid, "grid"},
        {u"ID", 'A', None, {"form 65", "own 65"}, fcOwn, "own"},
        {u"ID", VK_DELETE, None, {"form 46", "own 46"}, fcOwn, "own"},
        {u"ID", VK_RIGHT, None, {"form 39", "own 39"}, fcOwn, "own", slBeforeEnd, true},
    };
    // Ctrl+Delete at the grid asks before it deletes the record: it stays.
    TQuestionScript Questions;
    Questions.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = mrCancel; });
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << U8(C.Field) << " key " << C.Key << (C.Shift.Contains(ssAlt) ? " Alt" : "")
                     << (C.Shift.Contains(ssCtrl) ? " Ctrl" : "") << " selection " << C.Sel
                     << (C.Always ? " always" : "") << (C.Dropped ? " dropped" : "")
                     << (C.FormTakes ? " taken" : ""));
        DS->First();
        Grid->SetOptions(C.Always ? Plain + TdaDBGridOptions{dgAlwaysShowEditor} : Plain);
        TWinControl* Control = Over(C.Field);
        ASSERT_NE(Control, nullptr);
        if (C.Dropped) {
            SynthKey(Control, VK_F4);
            ASSERT_TRUE(WaitUntil([&] { return Open(Control); }));
        }
        if (auto* E = dynamic_cast<TCustomEdit*>(Control)) {
            const int Len = E->GetTextLen();
            if (C.Sel == slWhole) E->SelectAll();
            if (C.Sel == slEnd || C.Sel == slBeforeEnd) {
                E->SetSelStart(C.Sel == slEnd ? Len : Len - 1);
                E->SetSelLength(0);
            }
            if (C.Sel == slFirst) {
                E->SetSelStart(0);
                E->SetSelLength(1);
            }
        }
        FormTakes = C.FormTakes;
        Seen.clear();
        Ups.clear();
        SynthKeyDown(Control, C.Key, C.Shift);
        ProcessMessages();
        EXPECT_EQ(Seen, C.Expected);
        TWinControl* const Focused = Screen->ActiveControl();
        const TWinControl* const Expected = C.Focus == fcGrid ? Grid : C.Focus == fcOwn ? Control : nullptr;
        if (Expected) {
            EXPECT_EQ(Focused, Expected);
        } else {
            EXPECT_TRUE(Focused && Focused != Grid && Focused->Parent() == Grid);
        }
        SynthKeyUp(Control, C.Key, C.Shift);
        ProcessMessages();
        EXPECT_EQ(Ups, TSeen{std::string(C.Up) + " up " + std::to_string(C.Key)});
        if (Open(Control)) {
            if (Control == Lookup)
                Lookup->CloseUp(false);
            else
                static_cast<TdaDBCustomDateTimePicker*>(Control)->CloseUp(false);
        }
        Control->OnKeyDown = nullptr;
        Control->OnKeyUp = nullptr;
        // What a row typed or inserted goes, with the record's edit.
        Grid->SetFocus();
        ProcessMessages();
        if (DS->State() != dsBrowse) DS->Cancel();
    }
}

// As a user meets it: in a data grid with a date column and a text column, Down in the date's
// picker over its whole text moves to the next record; Alt+Down opens the calendar, where Down
// moves a week on and the record stays; Escape closes it. Up in the text's edit moves back.
TEST(GridCellHandOver, DownInThePickerMovesTheRecordAndInItsOpenCalendarTheDay) {
    THandOverForm F;
    TdaDBGrid* Grid = F.Grid;
    TMemDataSet* DS = F.DS;
    TdaDBEdit* Edit = F.Edit;
    Grid->SetFocus();
    Grid->SetActiveField(u"BORN");
    ProcessMessages();
    TdaDBCustomDateTimePicker* P = Grid->DateTimePicker();
    ASSERT_NE(P, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return P->Visible(); }));
    P->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    P->SelectAll();
    ASSERT_EQ(P->Text(), u"3/1/2024");

    SynthKey(P, VK_DOWN);
    EXPECT_TRUE(WaitUntil([&] { return DS->RecNo() == 2; }));
    EXPECT_EQ(DS->State(), dsBrowse);
    ProcessMessages();
    EXPECT_EQ(P->Text(), u"3/2/2024");

    P->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return P->Focused(); }));
    SynthKey(P, VK_DOWN, TShiftState{ssAlt});
    ASSERT_TRUE(WaitUntil([&] { return P->DroppedDown(); }));
    EXPECT_EQ(P->Calendar()->Date(), EncodeDate(2024, 3, 2));
    SynthKey(P, VK_DOWN);
    ProcessMessages();
    EXPECT_TRUE(P->DroppedDown());
    EXPECT_TRUE(P->Focused());
    EXPECT_EQ(P->Calendar()->Date(), EncodeDate(2024, 3, 9));
    EXPECT_EQ(DS->RecNo(), 2);
    SynthKey(P, VK_ESCAPE);
    ASSERT_TRUE(WaitUntil([&] { return !P->DroppedDown(); }));
    EXPECT_EQ(DS->RecNo(), 2);

    Grid->SetFocus();
    Grid->SetActiveField(u"NAME");
    ProcessMessages();
    ASSERT_TRUE(WaitUntil([&] { return Edit->Visible(); }));
    Edit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
    EXPECT_EQ(Edit->Text(), u"row2");
    SynthKey(Edit, VK_UP);
    EXPECT_TRUE(WaitUntil([&] { return DS->RecNo() == 1; }));
    EXPECT_TRUE(Grid->Focused());
}

// Escape in a cell's edit with a change takes the change back and gives the focus back to the
// grid, whether or not the field has an edit mask (the mask's own step takes the text back at the
// key-down, and the edit's key press reads the character still). Real keys.
TEST(GridCellHandOver, EscapeInAChangedCellEditTakesTheChangeBackAndReturnsToTheGrid) {
    for (const char16_t* Mask : {u"", u"cccccccccc;0; "}) {
        SCOPED_TRACE(U8(Mask));
        THandOverForm F;
        F.DS->FieldByName(u"NAME")->SetEditMask(Mask);
        F.Grid->SetFocus();
        F.Grid->SetActiveField(u"NAME");
        ProcessMessages();
        ASSERT_TRUE(WaitUntil([&] { return F.Edit->Visible(); }));
        F.Edit->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return F.Edit->Focused(); }));
        ASSERT_EQ(F.Edit->EditMask(), Mask);
        F.Edit->SetSelStart(0);
        F.Edit->SetSelLength(1);
        SynthKey(F.Edit, 'X');
        ProcessMessages();
        ASSERT_EQ(Trim(F.Edit->Text()), u"xow1");
        ASSERT_TRUE(F.Edit->Modified());
        SynthKey(F.Edit, VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return F.Grid->Focused(); }));
        EXPECT_EQ(Trim(F.Edit->Text()), u"row1");
        EXPECT_EQ(F.DS->FieldByName(u"NAME")->AsString(), u"row1");
    }
}

TEST_P(GridCellControls, WithoutThePickerADateColumnKeepsTheInplaceEditor) {
    TControlForm F(GetParam());
    F.DS->FieldByName(u"BORN")->SetVisible(true);
    F.Grid->SetEditControlOptions(F.Grid->EditControlOptions() +
                                  TdaEditControlOptions{ecoDisableDateTimePicker});
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgAlwaysShowEditor});
    F.Show(u"NAME");
    F.Grid->SetActiveField(u"BORN");
    ProcessMessages();
    EXPECT_EQ(F.Grid->DateTimePicker(), nullptr);
    EXPECT_EQ(F.Grid->CurrentCustomEdit(), nullptr);
    EXPECT_TRUE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible());
}

// The grid's date-time picker lets go of its field when the grid takes up another dataset, one
// without that field.
TEST_P(GridCellControls, ThePickerLetsGoOfItsFieldWhenTheDatasetChanges) {
    TControlForm F(GetParam());
    F.DS->FieldByName(u"BORN")->SetVisible(true);
    F.Show(u"BORN");
    ASSERT_TRUE(F.Grid->DateTimePicker());
    TDataSet* People = MakePeopleDataSet(&F.Form, GetParam(), NumberedPeople(3));
    auto* Other = new TDataSource(&F.Form);
    Other->SetDataSet(People);
    TReportedErrors Errors;
    F.Grid->SetDataSource(Other);
    F.Grid->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(Errors.Messages.empty());
    EXPECT_EQ(F.Grid->DateTimePicker()->DataField(), u"");
}

// With an editor that always shows, moving from a combo cell to a text cell puts the editor in
// the new cell and takes the combo away.
TEST_P(GridCellControls, WithTheEditorAlwaysShownTheComboGivesWayToTheEditor) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgAlwaysShowEditor});
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    ASSERT_TRUE(Combo->Visible());
    F.Grid->SelectColumn(F.Grid->SelectedIndex() + 1);
    ASSERT_EQ(F.Grid->SelectedField()->FieldName(), u"COUNT");
    EXPECT_FALSE(Combo->Visible());
    EXPECT_TRUE(F.Grid->InplaceEditor() && F.Grid->InplaceEditor()->Visible());
}

TEST_P(GridCellControls, AComboGoesWhenItsCellScrollsAwayOrItsFieldStopsShowing) {
    TControlForm F(GetParam());
    for (const char16_t* Name : {u"BORN", u"STAMP", u"PRICE"})
        F.DS->FieldByName(Name)->SetVisible(true);
    F.Grid->SetBounds(0, 0, 260, 200); // narrower than its columns
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    ASSERT_TRUE(Combo->Visible());

    // Scrolled sideways until the cell is out of the grid: the combo does not stay behind (it
    // is hidden, or kept out of sight right of the grid).
    const auto OutOfSight = [&] { return !Combo->Visible() || Combo->Left() >= F.Grid->ClientWidth(); };
    F.Grid->SetLeftCol(F.Grid->ColCount() - 1);
    ProcessMessages();
    ASSERT_TRUE(F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()).IsEmpty());
    EXPECT_TRUE(OutOfSight());
    F.Grid->SetLeftCol(F.Grid->FixedCols());
    F.Grid->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(Combo->Visible());
    EXPECT_EQ(Combo->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()));

    // Its field hidden, the combo goes with its column.
    F.DS->FieldByName(u"NAME")->SetVisible(false);
    F.Grid->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(OutOfSight());
}

// A key or a scroll bar code that changes the row takes the cell's control out of sight at once
// (10 pixels beyond the client area); the paint of the new current cell brings it back there,
// never over the old row.
TEST_P(GridCellControls, ARowKeyOrScrollTakesTheCellsControlOutOfSightUntilTheNewCellIsPainted) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    for (int Id : {2, 3}) {
        F.DS->Append();
        F.DS->FieldByName(u"ID")->SetAsInteger(Id);
        F.DS->FieldByName(u"NAME")->SetAsString(u"more");
        F.DS->Post();
    }
    F.DS->First();
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    ASSERT_TRUE(Combo->Visible());
    // The row keys, then the scroll bar's line and page codes.
    const struct {
        UINT Msg;
        WPARAM Code;
    } Moves[] = {{WM_KEYDOWN, VK_DOWN},     {WM_KEYDOWN, VK_UP},       {WM_KEYDOWN, VK_NEXT},
                 {WM_KEYDOWN, VK_PRIOR},    {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_LINEUP},
                 {WM_VSCROLL, SB_PAGEDOWN}, {WM_VSCROLL, SB_PAGEUP}};
    for (const auto& M : Moves) {
        SCOPED_TRACE(testing::Message() << M.Msg << " " << M.Code);
        const int RowBefore = F.Grid->Row();
        ASSERT_EQ(Combo->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), RowBefore));
        F.Grid->Perform(M.Msg, M.Code, 0);
        EXPECT_EQ(Combo->Left(), F.Grid->ClientWidth() + 10);
        EXPECT_NE(F.Grid->Row(), RowBefore);
        F.Grid->Invalidate();
        ProcessMessages();
        EXPECT_EQ(Combo->BoundsRect(), F.Grid->CellRect(F.Grid->Col(), F.Grid->Row()));
    }
}

TEST(GridRichTextCells, ARichTextBlobShowsItsPlainText) {
    TTempFolder Temp;
    const std::string File = Temp.Sys("notes.sqlite");
    const TChildRun Run = RunProgram(
        {"sqlite3", File,
         "CREATE TABLE notes (ID INTEGER, DOC BLOB);"
         "INSERT INTO notes VALUES (1, CAST('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Sans;}}\\f0 Blink the "
         "\\b LED\\b0  twice\\par}' AS BLOB));"
         "INSERT INTO notes VALUES (2, CAST('plain words' AS BLOB));"});
    ASSERT_TRUE(Run.Succeeded) << Run.Output;
    TForm Form(nullptr);
    auto* DS = new TSQLiteDataSet(&Form);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"notes");
    DS->Open();
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Grid = new TdaDBGrid(&Form);
    Form.SetBounds(0, 0, 400, 200);
    Grid->SetParent(&Form);
    Grid->SetBounds(0, 0, 380, 180);
    Grid->ControlType()->Add(u"DOC;RichEdit;");
    Grid->SetDataSource(Source);
    Form.Show();
    ProcessMessages();
    ASSERT_TRUE(DS->FieldByName(u"DOC")->IsBlob());
    EXPECT_EQ(TrimRight(Grid->GetFieldValue(1)), u"Blink the LED twice");
    ASSERT_NE(Grid->TempRichEdit(), nullptr);
    EXPECT_FALSE(Grid->TempRichEdit()->Visible());
    DS->Next();
    EXPECT_EQ(TrimRight(Grid->GetFieldValue(1)), u"plain words");
    Grid->SetLoadAllRTF(true);
    DS->First();
    EXPECT_EQ(TrimRight(Grid->GetFieldValue(1)), u"Blink the LED twice");
}

TEST_P(GridCellControls, AMappedComboCellShowsItsWordFromTheLeft) {
    TControlForm F(GetParam());
    F.DS->Edit();
    F.DS->FieldByName(u"COUNT")->SetAsInteger(2);
    F.DS->Post();
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"CountCombo");
    Combo->SetMapList(true);
    Combo->Items()->Add(u"Few\t1");
    Combo->Items()->Add(u"Many\t2");
    F.Grid->ControlType()->Add(u"COUNT;CustomEdit;CountCombo");
    F.Show(u"NAME");
    F.Grid->Invalidate();
    ProcessMessages();
    auto B = GrabControl(F.Grid);
    Keep(*B, "grid-mapped-combo-cell");
    const int Row = F.Grid->TitleOffset();
    auto ColOf = [&](const String& Field) {
        int Col = -1;
        for (int C = F.Grid->IndicatorOffset(); C < F.Grid->ColCount(); ++C)
            if (F.Grid->Fields(C - F.Grid->IndicatorOffset())->FieldName() == Field) Col = C;
        return Col;
    };
    auto CountCol = [&] { return ColOf(u"COUNT"); };
    auto Ink = [&](const String& Field) {
        const int Col = ColOf(Field);
        const TRect R = F.Grid->CellRect(Col, Row);
        return std::pair{R, InkBox(B->Canvas(), TRect(R.Left + 1, R.Top + 2, R.Right - 3, R.Bottom - 2))};
    };
    // The stored number would stand at the right; its word starts at the left margin.
    const auto [CountCell, Word] = Ink(u"COUNT");
    ASSERT_FALSE(Word.IsEmpty());
    EXPECT_LE(Word.Left - CountCell.Left, 5);
    EXPECT_GT(CountCell.Right - Word.Right, CountCell.Width() / 2);
    // An unmapped number keeps its field's right alignment.
    const auto [IdCell, Number] = Ink(u"ID");
    ASSERT_FALSE(Number.IsEmpty());
    EXPECT_LE(IdCell.Right - Number.Right, 6);
    // A word too long for its cell shows in a hint, from the left too.
    Combo->Items()->Add(u"A great many more than that\t3");
    F.DS->Edit();
    F.DS->FieldByName(u"COUNT")->SetAsInteger(3);
    F.DS->Post();
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgShowCellHint});
    ProcessMessages();
    const TRect Narrow = F.Grid->CellRect(CountCol(), Row);
    MouseMessage(F.Grid, WM_MOUSEMOVE,
                 TPoint{(Narrow.Left + Narrow.Right) / 2, (Narrow.Top + Narrow.Bottom) / 2});
    ASSERT_NE(F.Grid->HintWindow(), nullptr);
    EXPECT_EQ(F.Grid->HintWindow()->HintText, u"A great many more than that");
    EXPECT_EQ(F.Grid->HintWindow()->Alignment, taLeftJustify);
}

// An edit placed in a data grid: entered, it selects its whole text when the grid always shows
// its editor; scrolled while another control has the focus, it takes the focus first.
TEST_P(GridCellControls, AnEditInADataGridSelectsAllOnEnteringAndTakesTheFocusToScroll) {
    TControlForm F(GetParam());
    F.Show(u"NAME");
    auto* Other = new TEdit(&F.Form);
    Other->SetParent(&F.Form);
    Other->SetBounds(10, 220, 100, 21);
    auto* E = new TdaDBEdit(&F.Form);
    E->SetParent(F.Grid);
    E->SetBounds(30, 30, 120, 20);
    E->SetDataSource(F.Source);
    E->SetDataField(u"NAME");
    E->SetAutoSelect(false);
    for (const bool Always : {false, true}) {
        TdaDBGridOptions O = F.Grid->Options();
        if (Always)
            O.Include(dgAlwaysShowEditor);
        else
            O.Exclude(dgAlwaysShowEditor);
        F.Grid->SetOptions(O);
        Other->SetFocus();
        E->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(E->Focused());
        EXPECT_EQ(E->SelLength(), Always ? int(E->Text().size()) : 0) << Always;
    }
    Other->SetFocus();
    ProcessMessages();
    E->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(E->Focused());
}

// A spin edit placed in a data grid steps with Up and Down only while part of its text is
// selected or Alt is held; with its whole text selected the keys move the grid.
TEST_P(GridCellControls, ASpinEditInADataGridLeavesUpAndDownToTheGridWhileItsTextIsWhollySelected) {
    TControlForm F(GetParam());
    F.Show(u"NAME");
    auto* Spin = new TdaDBSpinEdit(&F.Form);
    Spin->SetParent(F.Grid);
    Spin->SetBounds(30, 30, 120, 20);
    Spin->Loaded();
    std::vector<Word> GridKeys;
    F.Grid->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { GridKeys.push_back(Key); };
    struct TCase {
        bool Whole, Alt;
        double After; // from 5, after Up
    };
    for (const TCase& C : {TCase{true, false, 5}, TCase{false, false, 6}, TCase{true, true, 6}}) {
        SCOPED_TRACE(std::string(C.Whole ? "whole" : "part") + (C.Alt ? " with Alt" : ""));
        Spin->SetValue(5);
        Spin->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(Spin->Focused());
        if (C.Whole)
            Spin->SelectAll();
        else
            Spin->SetSelLength(0);
        GridKeys.clear();
        SynthKey(Spin, VK_UP, C.Alt ? TShiftState{ssAlt} : TShiftState{});
        ProcessMessages();
        EXPECT_EQ(Spin->Value(), C.After);
        EXPECT_EQ(GridKeys.size(), C.After == 5 ? 1u : 0u);
    }
}

// Alt+Down on a cell whose control shows opens that control's list, as Alt+Down typed in the
// control does; the grid neither moves nor adds a record for it.
TEST_P(GridCellControls, AltDownOnAComboCellOpensTheCombosList) {
    TControlForm F(GetParam());
    auto* Combo = new TdaDBComboBox(&F.Form);
    Combo->SetName(u"NameCombo");
    Combo->Items()->Add(u"Blink");
    Combo->Items()->Add(u"Fade");
    F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
    F.Show(u"NAME");
    ASSERT_EQ(F.Grid->CurrentCustomEdit(), Combo);
    const int Record = F.DS->RecNo();
    KeyMessages(F.Grid, VK_DOWN, TShiftState{ssAlt});
    EXPECT_TRUE(WaitUntil([&] { return Combo->DroppedDown(); }));
    EXPECT_TRUE(Combo->Focused());
    EXPECT_EQ(F.DS->State(), dsBrowse);
    EXPECT_EQ(F.DS->RecNo(), Record);
    Combo->SetDroppedDown(false);
}

namespace {

// What a cell shows a field with: the grid's date picker, a data-aware edit, combo box or spin
// edit, a lookup combo, an inspector.
enum TCellKind { kPicker, kEdit, kCombo, kSpin, kLookup, kInspector };

// The edit, combo box or spin edit of a cell (Kind), made on Form; Field becomes the field it
// shows where that is not a text (the spin edit's count).
TWinControl* NewTextCellControl(TCellKind Kind, TForm& Form, String& Field) {
    switch (Kind) {
    case kEdit:
        return new TdaDBEdit(&Form);
    case kCombo:
        return new TdaDBComboBox(&Form);
    case kSpin:
        Field = u"COUNT";
        return new TdaDBSpinEdit(&Form);
    default:
        return nullptr;
    }
}

} // namespace

// The first keys typed at the grid on a cell with a control reach the control as if typed at it,
// key-down and character: the picker, which reads a digit at its key-down, as much as the edits
// that take the character. Each kind of control the grid places, on US, German and French layouts
// (where a digit needs Shift); the form's key preview sees each key-down and each character once.
TEST(GridCellControlFirstKey, TheKeysTypedAtTheGridAreWhatTheCellsControlHolds) {
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    const std::pair<TCellKind, const char*> Kinds[] = {{kPicker, "picker"},       {kEdit, "edit"},
                                                       {kCombo, "combo box"},     {kSpin, "spin edit"},
                                                       {kLookup, "lookup combo"}, {kInspector, "inspector"}};
    for (const char* Layout : {"us", "de", "fr"}) {
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Layout)));
        for (const auto& [Kind, Name] : Kinds) {
            SCOPED_TRACE(std::string(Layout) + ", " + Name);
            TControlForm F(dkMemory);
            F.DS->FieldByName(u"BORN")->SetVisible(true);
            F.DS->Edit();
            F.DS->FieldByName(u"BORN")->SetAsDateTime(EncodeDate(2020, 1, 5));
            F.DS->Post();
            TWinControl* C = nullptr;
            String Field = u"NAME", Params;
            TdaDataInspector* Insp = nullptr;
            switch (Kind) {
            case kPicker:
                Field = u"BORN";
                break;
            case kEdit:
            case kCombo:
            case kSpin:
                C = NewTextCellControl(Kind, F.Form, Field);
                break;
            case kLookup: {
                // The people z1, z2, z3 by their key: typing a last name picks its person.
                TDataSet* People = MakePeopleDataSet(&F.Form, dkMemory,
                                                     {{u"z1", u"X", 1}, {u"z2", u"X", 2}, {u"z3", u"X", 3}});
                C = NewLastNameLookup(&F.Form, People);
                Field = u"COUNT";
                break;
            }
            case kInspector:
                Insp = new TdaDataInspector(&F.Form);
                Insp->Items()->Add()->SetCaption(u"Name");
                static_cast<TdaInspectorItem*>(Insp->Items()->Items(0))->SetDataField(u"NAME");
                Insp->SetVisible(false);
                Insp->SetParent(F.Grid);
                C = Insp;
                Params = u";T";
                break;
            }
            if (C) {
                C->SetName(u"CellControl");
                F.Grid->ControlType()->Add(Field + u";CustomEdit;CellControl" + Params);
            }
            int PreviewDowns = 0, PreviewChars = 0;
            F.Form.SetKeyPreview(true);
            F.Form.OnKeyDown = [&](TObject*, Word&, TShiftState) { ++PreviewDowns; };
            F.Form.OnKeyPress = [&](TObject*, Char&) { ++PreviewChars; };
            F.Show(Field);
            if (Kind == kPicker) C = F.Grid->DateTimePicker();
            ASSERT_TRUE(C && WaitUntil([&] { return C->Visible(); }));
            ASSERT_TRUE(F.Grid->Focused());
            const String Typed = Kind == kPicker || Kind == kSpin ? u"12" : u"z2";
            for (Char Ch : Typed) {
                const std::int16_t Scan = VkKeyScan(Ch);
                ASSERT_NE(Scan, -1);
                SynthKey(FindControl(GetFocus()), Word(Scan & 0xFF),
                         Scan & 0x100 ? TShiftState{ssShift} : TShiftState{});
                ProcessMessages();
            }
            ASSERT_TRUE(C->HostsFocusOf(GetFocus()));
            EXPECT_EQ(PreviewDowns, int(Typed.size()));
            // The picker reads its digits at their key-down and consumes their characters after.
            EXPECT_EQ(PreviewChars, int(Typed.size()));
            if (Kind == kPicker)
                EXPECT_EQ(static_cast<TdaDBCustomDateTimePicker*>(C)->DateTime(), EncodeDate(2020, 12, 5));
            else if (Kind == kInspector)
                EXPECT_EQ(Insp->InplaceEditor() ? Insp->InplaceEditor()->Text() : String(), Typed);
            else
                EXPECT_EQ(C->Text(), Typed);
            if (Kind == kLookup) {
                auto* Lookup = static_cast<TdaDBLookupCombo*>(C);
                EXPECT_TRUE(WaitUntil([&] { return Lookup->LookupValue() == u"2"; }));
            }
        }
    }
}

// The grid's key press sees every character typed on a cell with a control, the first one (typed
// at the grid, handed on) as much as those typed into the control after it: what the grid's
// OnKeyPress makes of each is what the control holds.
TEST(GridCellControlFirstKey, TheGridsKeyPressSeesTheFirstCharacterAsEveryLaterOne) {
    const std::pair<TCellKind, const char*> Kinds[] = {
        {kEdit, "edit"}, {kCombo, "combo box"}, {kSpin, "spin edit"}};
    for (const auto& [Kind, Name] : Kinds) {
        SCOPED_TRACE(Name);
        TControlForm F(dkMemory);
        String Field = u"NAME";
        TWinControl* C = NewTextCellControl(Kind, F.Form, Field);
        C->SetName(u"CellControl");
        F.Grid->ControlType()->Add(Field + u";CustomEdit;CellControl");
        String Seen;
        // Letters upper-cased, the digit 1 made a 3.
        F.Grid->OnKeyPress = [&](TObject*, Char& Key) {
            Seen += Key;
            if (Key >= u'a' && Key <= u'z') Key = Char(Key - u'a' + u'A');
            if (Key == u'1') Key = u'3';
        };
        F.Show(Field);
        ASSERT_TRUE(WaitUntil([&] { return C->Visible(); }));
        ASSERT_TRUE(F.Grid->Focused());
        const String Typed = Kind == kSpin ? u"12" : u"ab";
        for (Char Ch : Typed) {
            const std::int16_t Scan = VkKeyScan(Ch);
            ASSERT_NE(Scan, -1);
            SynthKey(FindControl(GetFocus()), Word(Scan & 0xFF));
            ProcessMessages();
        }
        ASSERT_TRUE(C->HostsFocusOf(GetFocus()));
        EXPECT_EQ(Seen, Typed);
        EXPECT_EQ(C->Text(), Kind == kSpin ? u"32" : u"AB");
    }
}
