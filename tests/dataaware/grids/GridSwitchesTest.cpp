// Switches of the published grid that an application reads or sets: Patch[0] (the field's text was
// the typed one, or the field reported its change, during a write), Patch[1] (no re-alignment for a
// grid shown without room), Patch[2] (the column whose border the mouse sized), Patch[3] (no second
// auto-fill try), Patch[5] (a failed write on leaving propagates), Patch[11] (hints for fitting
// texts), and ShowHorzScrollBar giving way to proportional widths. Over datasets in memory and in
// SQLite.
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "support/CountingPanel.h"

#include <map>

namespace {

class GridSwitches : public ::testing::TestWithParam<TDataSetKind> {};

// Reads true only when the variant holds a boolean that is true, so an unset or non-boolean Patch
// entry counts as false.
bool Flag(const Variant& V) {
    return V.VarType() == varBoolean && V.AsBoolean();
}

} // namespace

// Names each instance after its dataset kind, so a failure shows whether memory or SQLite broke.
INSTANTIATE_TEST_SUITE_P(Kinds, GridSwitches, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridSwitches, AWriteFromACellReportsTheFieldOnceAndPatchZeroTellsWhetherItChanged) {
    TFlagsForm F(GetParam());
    F.Bind();
    std::vector<String> Changed;
    F.Grid->OnFieldChanged = [&](TObject*, TField* Field) { Changed.push_back(Field->FieldName()); };
    // SetSelectedIndex takes a field index, so the indicator's offset is taken off the grid column
    // of NAME.
    F.Grid->SetSelectedIndex(F.ColOf(u"NAME") - F.Grid->IndicatorOffset());
    // Typed into the cell, written by Enter: (typed text, events, Patch[0] afterwards, stored text).
    struct TCase {
        const char16_t* Typed;
        size_t Events;
        bool Same;
        const char16_t* Stored;
    };
    // Both cases run in order on the same record. The first types Zed over name1: one report and
    // Patch[0] false. The second types Zed over the stored Zed: no report and Patch[0] true.
    for (const TCase& C : {TCase{u"Zed", 1, false, u"Zed"}, TCase{u"Zed", 0, true, u"Zed"}}) {
        // Built before typing, so the message names the text about to be overwritten.
        const std::string What = "typing " + StringToUtf8(C.Typed) + " over " +
                                 StringToUtf8(F.DS->FieldByName(u"NAME")->AsString());
        Changed.clear();
        KeyMessages(F.Grid, VK_F2);
        ASSERT_NE(F.Grid->InplaceEditor(), nullptr);
        // Selecting everything makes the typed characters replace the cell's text instead of being
        // inserted into it.
        F.Grid->InplaceEditor()->SelectAll();
        CharMessages(F.Grid->InplaceEditor(), C.Typed);
        KeyMessages(F.Grid, VK_RETURN);
        EXPECT_EQ(Changed.size(), C.Events) << What;
        if (!Changed.empty()) {
            EXPECT_EQ(Changed[0], u"NAME") << What;
        }
        EXPECT_EQ(Flag(F.Grid->Patch[0]), C.Same) << What;
        EXPECT_EQ(F.DS->FieldByName(u"NAME")->AsString(), C.Stored) << What;
    }
    // Posts the pending record so that the SQLite file can be read back.
    F.DS->CheckBrowseMode();
    if (GetParam() == dkSQLite) {
        EXPECT_EQ(SqliteCell(F.DS, "SELECT NAME FROM flags WHERE ID = 1;"), "Zed");
    }
    // A change made by the program while the record is edited is reported and sets the flag.
    F.Grid->Patch[0] = Variant(false);
    Changed.clear();
    F.DS->Edit();
    F.DS->FieldByName(u"YN")->SetAsString(u"N");
    ASSERT_EQ(Changed.size(), 1u);
    EXPECT_EQ(Changed[0], u"YN");
    EXPECT_TRUE(Flag(F.Grid->Patch[0]));
}

TEST_P(GridSwitches, SizingAColumnRecordsTheColumnLeftOfThePressInPatchTwoAndReportsIt) {
    TFlagsForm F(GetParam());
    F.Bind();
    const int Col = F.ColOf(u"NAME");
    int Reported = -1;
    F.Grid->OnColWidthChanged = [&](TObject*, int Column) { Reported = Column; };
    // Nothing has been sized yet, so Patch[2] still holds 0.
    EXPECT_EQ(F.Grid->Patch[2].AsInteger(), 0);
    const int Border = F.Grid->CellRect(Col, 0).Right;
    const int Before = F.Grid->ColWidths(Col);
    // One pixel right of NAME's right border, which the grid takes as a press on the border of the
    // column to its left.
    MouseDownMessage(F.Grid, TPoint{Border + 1, 5});
    EXPECT_EQ(F.Grid->Patch[2].AsInteger(), Col) << "recorded when the sizing starts";
    MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{Border + 15, 5});
    MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{Border + 30, 5});
    MouseUpMessage(F.Grid, TPoint{Border + 30, 5});
    // The drag covers 30 pixels; asking for more than 20 leaves room for how the grid rounds the
    // width.
    EXPECT_GT(F.Grid->ColWidths(Col), Before + 20);
    EXPECT_EQ(Reported, Col);
    // The event reports what Patch[2] holds, so an application may set it on the way.
    Reported = -1;
    // Read again, because the first drag moved the border.
    const int Border2 = F.Grid->CellRect(Col, 0).Right;
    MouseDownMessage(F.Grid, TPoint{Border2, 5});
    EXPECT_EQ(F.Grid->Patch[2].AsInteger(), Col);
    // Changed while the button is down; the release then reports 7, not the sized column.
    F.Grid->Patch[2] = Variant(7);
    MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{Border2 - 10, 5});
    MouseUpMessage(F.Grid, TPoint{Border2 - 10, 5});
    EXPECT_EQ(Reported, 7);
}

TEST_P(GridSwitches, ProportionalWidthsTurnedOnLaterTakeTheHorizontalBarAway) {
    // Proportional widths switched on after the columns, or the columns after the option.
    for (bool OptionFirst : {false, true}) {
        TFlagsForm F(GetParam(), 4, false, 200);
        ASSERT_TRUE(F.Grid->ShowHorzScrollBar());
        F.Bind();
        // Before the option is on, the columns are wider than the grid, so the horizontal bar
        // shows.
        ASSERT_EQ(F.Grid->ScrollBars(), StdCtrls::ssHorizontal);
        TStringList L;
        // Each line gives field, width and title, separated by tabs.
        for (const char16_t* Line : {u"ID\t30\tId", u"NAME\t40\tName", u"YN\t30\tYes"})
            L.Add(Line);
        if (OptionFirst) F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
        F.Grid->SetSelected(&L);
        // Makes the grid lay out its columns from the Selected list instead of the dataset's
        // fields.
        F.Grid->SetUseTFields(false);
        if (!OptionFirst) F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
        ProcessMessages();
        EXPECT_EQ(F.Grid->ScrollBars(), StdCtrls::ssNone) << (OptionFirst ? "option first" : "columns first");
        // Checks the window style as well, so the bar is gone from the window and not just from
        // the property.
        EXPECT_FALSE(GetWindowLong(F.Grid->Handle(), GWL_STYLE) & WS_HSCROLL);
        EXPECT_TRUE(F.Grid->ShowHorzScrollBar()) << "the setting itself is kept";
    }
}

TEST_P(GridSwitches, AFailedWriteOnFocusExitKeepsTheFocusAndPropagatesOnlyWithPatchFive) {
    for (const bool Propagate : {false, true}) {
        SCOPED_TRACE(Propagate ? "Patch[5] True" : "Patch[5] False");
        TFlagsForm F(GetParam());
        auto* Other = new TEdit(&F.Form);
        Other->SetParent(&F.Form);
        Other->SetBounds(10, 220, 100, 21);
        F.Bind();
        F.Grid->Patch[5] = Variant(Propagate);
        // Every write to NAME throws, so the write made when the focus leaves fails.
        F.DS->FieldByName(u"NAME")->OnValidate = [](TField*) { throw Exception(u"name refused"); };
        F.Grid->SetSelectedIndex(F.ColOf(u"NAME") - F.Grid->IndicatorOffset());
        KeyMessages(F.Grid, VK_F2);
        ASSERT_NE(F.Grid->InplaceEditor(), nullptr);
        F.Grid->InplaceEditor()->SelectAll();
        CharMessages(F.Grid->InplaceEditor(), u"Zed");
        TReportedErrors Errors;
        // Moving the focus away starts the write that fails.
        Other->SetFocus();
        // Lets the grid's focus handling and any error reporting run before the checks.
        ProcessMessages();
        EXPECT_EQ(Errors.Messages, Propagate ? std::vector<String>{u"name refused"} : std::vector<String>{})
            << "the application's handler sees the failure";
        EXPECT_FALSE(Other->Focused()) << "the grid took the focus back";
        EXPECT_TRUE(F.Grid->Focused() || F.Grid->InplaceEditor()->Focused());
        EXPECT_EQ(F.DS->FieldByName(u"NAME")->AsString(), u"name1") << "nothing written";
        // Removed here, so nothing that writes NAME after the checks meets the refusing handler.
        F.DS->FieldByName(u"NAME")->OnValidate = nullptr;
    }
}

TEST_P(GridSwitches, AutoFillRetriesARefusedKeyAfterABlankUnlessPatchThreeIsSet) {
    // Typed into a cell over a whole selected text: (Patch[3], text afterwards).
    for (const auto& [NoRetry, Expected] : {std::pair{false, u"1-A"}, std::pair{true, u"1"}}) {
        SCOPED_TRACE(NoRetry ? "Patch[3] True" : "Patch[3] False");
        TFlagsForm F(GetParam());
        F.Bind();
        F.Grid->Patch[3] = Variant(NoRetry);
        // The mask line gives field, picture and two flags, separated by tabs.
        F.Grid->PictureMasks()->Add(u"NAME\t#[#]-&\tT\tT");
        F.Grid->SetSelectedIndex(F.ColOf(u"NAME") - F.Grid->IndicatorOffset());
        KeyMessages(F.Grid, VK_F2);
        ASSERT_NE(F.Grid->InplaceEditor(), nullptr);
        F.Grid->InplaceEditor()->SelectAll();
        CharMessages(F.Grid->InplaceEditor(), u"1a");
        EXPECT_EQ(F.Grid->InplaceEditor()->Text(), Expected);
    }
}

TEST_P(GridSwitches, AFittingTextShowsACellHintOnlyWithPatchEleven) {
    TFlagsForm F(GetParam());
    F.Bind();
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgShowCellHint});
    const int Col = F.ColOf(u"NAME");
    // A point in the ID cell of the same row. Moving there first makes the next move enter NAME
    // afresh, so its hint is decided again.
    const TPoint Other = F.Center(F.ColOf(u"ID"), 2);
    for (const bool Always : {false, true}) {
        SCOPED_TRACE(Always ? "Patch[11] True" : "Patch[11] False");
        F.Grid->Patch[11] = Variant(Always);
        MouseMessage(F.Grid, WM_MOUSEMOVE, Other);
        MouseMessage(F.Grid, WM_MOUSEMOVE, F.Center(Col, 2));
        if (!Always) {
            EXPECT_EQ(F.Grid->HintWindow(), nullptr) << "name2 fits its cell";
        } else {
            ASSERT_NE(F.Grid->HintWindow(), nullptr);
            EXPECT_EQ(F.Grid->HintWindow()->HintText, u"name2");
        }
    }
}

TEST_P(GridSwitches, AnAlignedGridShownWithoutHeightRealignsItsParentUnlessPatchOneIsSet) {
    // The alignment passes of the parent when the grid is shown: (Patch[1], passes).
    std::map<bool, int> Passes;
    for (const bool Leave : {false, true}) {
        TFlagsForm F(GetParam());
        // The panel counts its alignment passes; the grid is aligned inside it.
        auto* Panel = new TCountingPanel(&F.Form);
        Panel->SetParent(&F.Form);
        Panel->SetBounds(0, 0, 300, 250);
        // Kept hidden while it is set up, so that only showing it adds passes.
        F.Grid->SetVisible(false);
        F.Grid->SetParent(Panel);
        F.Grid->SetAlign(alTop);
        // Aligned to the top with no height: the grid is shown without room.
        F.Grid->SetHeight(0);
        F.Grid->SetDataSource(F.Source);
        F.Grid->Patch[1] = Variant(Leave);
        // Lets the passes caused by the setup run before the count is reset.
        ProcessMessages();
        Panel->Passes = 0;
        F.Grid->SetVisible(true);
        ProcessMessages();
        EXPECT_TRUE(F.Grid->Showing());
        EXPECT_EQ(F.Grid->Height(), 0);
        Passes[Leave] = Panel->Passes;
    }
    // Compares the two runs: without Patch[1] the grid asks its parent for exactly one more pass.
    EXPECT_EQ(Passes[false], Passes[true] + 1) << "one more pass asked by the grid";
}

TEST_P(GridSwitches, PatchSixAndSevenFollowTheCurrentCellAsKeysMoveIt) {
    TFlagsForm F(GetParam());
    // Set before Bind, so the grid is grouped when it first lays out.
    F.Grid->SetGroupFieldName(u"YN");
    F.Bind();
    const auto Remembered = [&] {
        return std::pair{F.Grid->Patch[6].AsInteger(), F.Grid->Patch[7].AsInteger()};
    };
    // After each key, Patch[6] and Patch[7] hold the grid's current column and row.
    for (const Word Key : {VK_DOWN, VK_TAB, VK_DOWN, VK_UP}) {
        KeyMessages(F.Grid, Key);
        ProcessMessages();
        EXPECT_EQ(Remembered(), (std::pair{F.Grid->Col(), F.Grid->Row()})) << "after key " << Key;
    }
    // Two Downs and one Up from the first record leave the record whose ID is 2.
    EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 2);
}
