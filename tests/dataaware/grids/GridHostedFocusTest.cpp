// The focus moving between the data grid and what it hosts (its cell editor, the control of a
// cell) stays inside the grid: a new record survives it, the grid's OnExit and OnEnter do not
// fire, and hiding the focused editor hands the focus to the grid before the editor goes. Real
// toolkit keys and clicks, over datasets in memory and in SQLite.
#include "dataaware/grids/daDBGrid.h"

#include "dataaware/edits/daDBEdit.h"
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class GridHostedFocus : public ::testing::TestWithParam<TDataSetKind> {};

INSTANTIATE_TEST_SUITE_P(Kinds, GridHostedFocus, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

// The grid over three records, its exits and entries counted.
struct THostForm : TFlagsForm {
    int Exits = 0, Enters = 0;
    explicit THostForm(TDataSetKind Kind) : TFlagsForm(Kind, 3) {
        Grid->OnExit = [this](TObject*) { ++Exits; };
        Grid->OnEnter = [this](TObject*) { ++Enters; };
        for (int I = 0; I < DS->FieldCount(); ++I) {
            TField* F = DS->Fields().Fields(I);
            F->SetVisible(F->FieldName() == u"ID" || F->FieldName() == u"NAME");
        }
    }
    // The record inserted before the first one, by the Insert key typed where the focus is.
    void Insert() {
        SynthKey(FocusedControl(), VK_INSERT);
        ProcessMessages();
        ASSERT_EQ(DS->State(), dsInsert);
    }
    TWinControl* FocusedControl() const { return FindControl(GetFocus()); }
    // The NAMEs of every record, in order of their text.
    std::vector<String> Names() {
        std::vector<String> Out;
        DS->First();
        for (; !DS->Eof(); DS->Next())
            Out.push_back(DS->FieldByName(u"NAME")->AsString());
        std::sort(Out.begin(), Out.end());
        return Out;
    }
};

enum TLeave { lvTab, lvRight, lvClick };

} // namespace

// With the editor always shown, leaving the new record's first cell for the next one by Tab, by
// Right at the end of the (empty) text or by a click keeps the record being inserted.
TEST_P(GridHostedFocus, LeavingTheEditorForTheNextCellKeepsTheNewRecord) {
    for (TLeave How : {lvTab, lvRight, lvClick}) {
        SCOPED_TRACE(static_cast<int>(How));
        THostForm F(GetParam());
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgEditing, dgAlwaysShowEditor});
        F.Bind();
        F.Grid->SetSelectedIndex(0);
        ProcessMessages();
        TdaInplaceEdit* E = F.Grid->Editor();
        ASSERT_TRUE(WaitUntil([&] { return E && E->Focused(); }));
        F.Insert();
        F.Exits = F.Enters = 0;
        if (How == lvTab) SynthKey(E, VK_TAB);
        if (How == lvRight) SynthKey(E, VK_RIGHT);
        if (How == lvClick) SynthClick(F.Grid, F.Center(F.ColOf(u"NAME"), F.Grid->Row()));
        ProcessMessages();
        EXPECT_EQ(F.DS->State(), dsInsert);
        EXPECT_EQ(F.Grid->SelectedIndex(), 1);
        EXPECT_EQ(F.Exits, 0);
        EXPECT_EQ(F.Enters, 0);
        EXPECT_TRUE(F.Grid->Focused() || (F.Grid->Editor() && F.Grid->Editor()->Focused()));
    }
}

// Tab typed in the open editor on the last cell of the last record appends a record, as the same
// Tab typed at the grid does.
TEST_P(GridHostedFocus, TabInTheEditorOnTheLastCellAppendsARecord) {
    THostForm F(GetParam());
    F.Bind();
    F.DS->Last();
    F.Grid->SetSelectedIndex(1);
    ProcessMessages();
    SynthKey(F.Grid, VK_F2);
    TdaInplaceEdit* E = F.Grid->Editor();
    ASSERT_TRUE(WaitUntil([&] { return E && E->Focused(); }));
    F.Exits = F.Enters = 0;
    SynthKey(E, VK_TAB);
    ProcessMessages();
    EXPECT_EQ(F.DS->State(), dsInsert);
    EXPECT_EQ(F.Exits, 0);
    EXPECT_EQ(F.Enters, 0);
}

// Hiding the focused editor gives the focus to the grid before the editor goes: the focus never
// leaves the grid, and the new record stays.
TEST_P(GridHostedFocus, HidingTheFocusedEditorHandsTheFocusToTheGridFirst) {
    THostForm F(GetParam());
    F.Bind();
    F.Grid->SetSelectedIndex(1);
    F.Insert();
    SynthKey(F.Grid, VK_F2);
    TdaInplaceEdit* E = F.Grid->Editor();
    ASSERT_TRUE(WaitUntil([&] { return E && E->Focused(); }));
    F.Exits = F.Enters = 0;
    E->SetVisible(false);
    EXPECT_TRUE(F.Grid->Focused());
    EXPECT_EQ(F.DS->State(), dsInsert);
    EXPECT_EQ(F.Exits, 0);
    EXPECT_EQ(F.Enters, 0);
}

// A cell edited through a data-aware edit: the focus moving into the edit over the new record's
// cell (F2, or a character typed on the cell) is no exit from the grid, so the record stays and
// the character goes into it, not into the record the insert was made before.
TEST_P(GridHostedFocus, MovingIntoTheCellsControlKeepsTheNewRecord) {
    for (bool ByTyping : {false, true}) {
        SCOPED_TRACE(ByTyping);
        THostForm F(GetParam());
        auto* Edit = new TdaDBEdit(&F.Form);
        Edit->SetName(u"NameEdit");
        F.Grid->ControlType()->Add(u"NAME;CustomEdit;NameEdit");
        F.Bind();
        F.Grid->SetSelectedIndex(1);
        ProcessMessages();
        ASSERT_EQ(F.Grid->CurrentCustomEdit(), Edit);
        F.Insert();
        F.Exits = F.Enters = 0;
        if (ByTyping)
            SynthKey(F.Grid, 'X');
        else
            SynthKey(F.Grid, VK_F2);
        ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
        EXPECT_EQ(F.DS->State(), dsInsert);
        EXPECT_EQ(F.Exits, 0);
        EXPECT_EQ(F.Enters, 0);
        if (!ByTyping) continue;
        F.DS->FieldByName(u"ID")->SetAsInteger(9);
        F.DS->Post();
        EXPECT_EQ(F.Names(), (std::vector<String>{u"name1", u"name2", u"name3", u"x"}));
    }
}

// dgTabExitsOnLastCol: Tab on the last column and Shift+Tab on the first, typed in the open
// editor, step from the grid to the form's next or previous control, as typed at the grid.
TEST_P(GridHostedFocus, TabOutOfTheEditorStepsFromTheGrid) {
    for (bool Forward : {true, false}) {
        SCOPED_TRACE(Forward);
        THostForm F(GetParam());
        // After the grid in the tab order: Shift+Tab from the grid comes round to the last one.
        TEdit* Edits[2];
        for (int I = 0; I < 2; ++I) {
            Edits[I] = new TEdit(&F.Form);
            Edits[I]->SetParent(&F.Form);
            Edits[I]->SetBounds(10 + 100 * I, 265, 90, 21);
        }
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgEditing, dgTabExitsOnLastCol});
        F.Bind();
        F.Grid->SetSelectedIndex(Forward ? 1 : 0);
        ProcessMessages();
        SynthKey(F.Grid, VK_F2);
        TdaInplaceEdit* E = F.Grid->Editor();
        ASSERT_TRUE(WaitUntil([&] { return E && E->Focused(); }));
        SynthKey(E, VK_TAB, Forward ? TShiftState{} : TShiftState{ssShift});
        // Shift stays held until the grid has acted, as a user's finger holds it.
        SetKeyState(VK_SHIFT, !Forward);
        TScopeExit Release([] { SetKeyState(VK_SHIFT, false); });
        EXPECT_TRUE(WaitUntil([&] { return Edits[Forward ? 0 : 1]->Focused(); }));
        EXPECT_EQ(F.DS->RecNo(), 1);
    }
}
