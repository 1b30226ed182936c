// Sizing columns with the mouse: fixed data columns only with dgFixedResizable (a dotted line
// follows the mouse, the width comes with the release), no sizing from a group band or at the
// right end of proportional widths, a double click at a title's edge fitting the column with
// dgDblClickColSizing; editable fixed columns (dgFixedEditable) with their keys and clicks;
// proportional widths that keep the fixed columns (dgFixedProportionalResize); and Tab in the
// search row. Over datasets in memory and in SQLite.
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "dataaware/grids/daGridTitleMenu.h"
#include "platform/gui/SynthInput.h"

namespace {

class GridSizing : public ::testing::TestWithParam<TDataSetKind> {};

// A drag with the left button from one client point to another.
void Drag(TWinControl* C, TPoint From, TPoint To) {
    MouseDownMessage(C, From);
    MouseMessage(C, WM_MOUSEMOVE, TPoint{(From.X + To.X) / 2, To.Y});
    MouseMessage(C, WM_MOUSEMOVE, To);
    MouseUpMessage(C, To);
}

// Columns from a Selected list (UseTFields off): name, width in characters, title, read-only
// flag, group.
void UseSelected(TdaDBGrid* Grid, std::initializer_list<const char16_t*> Lines) {
    TStringList L;
    for (const char16_t* Line : Lines)
        L.Add(Line);
    Grid->SetUseTFields(false);
    Grid->SetSelected(&L);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridSizing, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridSizing, AFixedDataColumnIsSizedOnlyWithItsOptionAndByALineUntilTheRelease) {
    for (bool Resizable : {false, true}) {
        TFlagsForm F(GetParam());
        F.Grid->SetFixedCols(1);
        if (Resizable) F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgFixedResizable});
        F.Bind();
        ASSERT_EQ(F.Grid->GetColCount() > 2, true);
        const int Before = F.Grid->ColWidths(1);
        const int Border = F.Grid->CellRect(1, 0).Right; // the ID column's right edge in the title row
        int Changed = -1;
        F.Grid->OnColWidthChanged = [&](TObject*, int Column) { Changed = Column; };
        MouseDownMessage(F.Grid, TPoint{Border + 1, 5});
        MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{Border + 20, 5});
        MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{Border + 40, 5});
        EXPECT_EQ(F.Grid->ColWidths(1), Before) << "nothing changes while the line moves";
        MouseUpMessage(F.Grid, TPoint{Border + 40, 5});
        if (Resizable) {
            EXPECT_GT(F.Grid->ColWidths(1), Before + 30);
            EXPECT_EQ(Changed, 1);
            EXPECT_GT(F.DS->FieldByName(u"ID")->DisplayWidth(), 10) << "the width is kept in the field";
        } else {
            EXPECT_EQ(F.Grid->ColWidths(1), Before) << "without dgFixedResizable";
            EXPECT_EQ(Changed, -1);
        }
        // Below the titles a fixed border is no sizing border (no dgRowResize), nor is the
        // indicator's.
        const int Width = F.Grid->ColWidths(1);
        const int Border2 = F.Grid->CellRect(1, 0).Right;
        Drag(F.Grid, TPoint{Border2 + 1, F.Center(1, 2).Y}, TPoint{Border2 + 30, F.Center(1, 2).Y});
        EXPECT_EQ(F.Grid->ColWidths(1), Width);
        Drag(F.Grid, TPoint{F.Grid->CellRect(0, 0).Right + 1, 5},
             TPoint{F.Grid->CellRect(0, 0).Right + 30, 5});
        EXPECT_EQ(F.Grid->ColWidths(0), F.Grid->IndicatorWidth());
    }
}

TEST_P(GridSizing, ScrolledColumnsSizeButNotFromAGroupBandNorAtTheEndOfProportionalWidths) {
    {
        TFlagsForm F(GetParam());
        UseSelected(F.Grid, {u"ID\t5\tId\tF\tKeys", u"NAME\t10\tName\tF\tKeys", u"YN\t5\tYes"});
        F.Bind();
        const TRect Id = F.Grid->CellRect(1, 0);
        TRect Own;
        F.Grid->TitleCellRect(1, 0, Own, false);
        ASSERT_GT(Own.Top, Id.Top) << "ID has a group band above its own title";
        const int Before = F.Grid->ColWidths(1);
        // In the band: nothing; in the column's own title: the border sizes.
        Drag(F.Grid, TPoint{Id.Right + 1, Id.Top + 2}, TPoint{Id.Right + 25, Id.Top + 2});
        EXPECT_EQ(F.Grid->ColWidths(1), Before);
        Drag(F.Grid, TPoint{Id.Right + 1, Own.Top + 3}, TPoint{Id.Right + 25, Own.Top + 3});
        EXPECT_GT(F.Grid->ColWidths(1), Before + 15);
    }
    {
        TFlagsForm F(GetParam());
        UseSelected(F.Grid, {u"ID\t5\tId", u"NAME\t10\tName", u"YN\t5\tYes"});
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
        F.Bind();
        const int Last = F.Grid->ColCount() - 1;
        const TRect L = F.Grid->CellRect(Last, 0);
        TGridDrawInfo D;
        F.Grid->CalcDrawInfo(D);
        // The proportional columns fill the grid; its right end is no border.
        MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{L.Right, 5});
        EXPECT_NE(F.Grid->Cursor(), crHSplit);
        MouseDownMessage(F.Grid, TPoint{L.Right, 5});
        EXPECT_NE(F.Grid->GridState(), gsColSizing);
        MouseUpMessage(F.Grid, TPoint{L.Right, 5});
        // A border between two columns still is.
        MouseMessage(F.Grid, WM_MOUSEMOVE, TPoint{F.Grid->CellRect(2, 0).Right, 5});
        EXPECT_EQ(F.Grid->Cursor(), crHSplit);
        (void)D;
    }
}

TEST_P(GridSizing, ADoubleClickAtATitlesRightEdgeFitsTheColumnWithItsOption) {
    for (bool Option : {false, true}) {
        TFlagsForm F(GetParam());
        F.DS->FieldByName(u"NAME")->SetDisplayWidth(2);
        if (Option) F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgDblClickColSizing});
        int DoubleClicks = 0;
        F.Grid->OnDblClick = [&](TObject*) { ++DoubleClicks; };
        F.Bind();
        const int Col = F.ColOf(u"NAME");
        const int Before = F.Grid->ColWidths(Col);
        const TRect Title = F.Grid->CellRect(Col, 0);
        DoubleClickMessages(F.Grid, TPoint{Title.Right - 2, Title.Top + 5});
        ProcessMessages();
        if (Option) {
            EXPECT_GT(F.Grid->ColWidths(Col), Before) << "fitted to \"name4\"";
            EXPECT_EQ(DoubleClicks, 0) << "the double click was the sizing's";
        } else {
            EXPECT_EQ(F.Grid->ColWidths(Col), Before);
            EXPECT_EQ(DoubleClicks, 1);
        }
    }
}

TEST(GridSizingAllowed, OnAllowColResizeRefusesAColumnSizingByTheMouse) {
    const struct {
        const char* Name;
        bool Fixed; // the fixed ID column (sized with a line), else NAME
        bool Accept;
    } Cases[] = {{"scrolled", false, true},
                 {"scrolled-refused", false, false},
                 {"fixed", true, true},
                 {"fixed-refused", true, false}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFlagsForm F(dkMemory, 4, false, 400);
        if (Case.Fixed) {
            F.Grid->SetFixedCols(1);
            F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgFixedResizable});
        }
        std::vector<int> Asked, Changed;
        F.Grid->OnAllowColResize = [&](TObject*, int Column, bool& Accept) {
            Asked.push_back(Column);
            Accept = Case.Accept;
        };
        F.Grid->OnColWidthChanged = [&](TObject*, int Column) { Changed.push_back(Column); };
        F.Bind();
        const int Col = Case.Fixed ? 1 : F.ColOf(u"NAME");
        const int Before = F.Grid->ColWidths(Col), Border = F.Grid->CellRect(Col, 0).Right;
        SynthMouse(F.Grid, smDown, TPoint{Border, 5});
        SynthMouse(F.Grid, smMove, TPoint{Border + 15, 5});
        SynthMouse(F.Grid, smMove, TPoint{Border + 30, 5});
        SynthMouse(F.Grid, smUp, TPoint{Border + 30, 5});
        ProcessMessages();
        EXPECT_EQ(Asked, std::vector<int>{Col}) << "asked once, for the column of the border";
        if (Case.Accept) {
            EXPECT_EQ(F.Grid->ColWidths(Col), Before + 30);
            EXPECT_EQ(Changed, std::vector<int>{Col});
        } else {
            EXPECT_EQ(F.Grid->ColWidths(Col), Before);
            EXPECT_TRUE(Changed.empty());
        }
    }
}

TEST(GridSizingEditor, TheEditorKeepsClearOfAFixedColumnsLineAndItsTextOfTheEdges) {
    const struct {
        const char* Name;
        TdaDBGridOptions Add, Remove;
        bool Fixed;      // the fixed ID column is edited, else NAME
        int Shift, Less; // against the cell: how far right the editor lies, how much narrower
        int TextTop;     // the top of the text area
    } Cases[] = {
        {"fixed", {}, {}, true, 1, 1, 2},
        {"fixed-no-column-lines", {}, {dgColLines}, true, 1, 2, 2},
        {"fixed-lines-disabled", {dgColLinesDisableFixed}, {}, true, 0, 0, 2},
        {"scrolled", {}, {}, false, 0, 0, 2},
        {"row-lines-disabled", {dgRowLinesDisableFixed}, {}, false, 0, 0, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFlagsForm F(dkMemory, 4, false, 300);
        F.Grid->SetFixedCols(1);
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgFixedEditable} + Case.Add - Case.Remove);
        F.Bind();
        F.Grid->SetSelectedIndex(Case.Fixed ? 0 : 1);
        KeyMessages(F.Grid, VK_F2);
        TInplaceEdit* E = F.Grid->InplaceEditor();
        ASSERT_TRUE(E && E->Visible());
        const TRect Cell = F.Grid->CellRect(F.Grid->Col(), F.Grid->Row());
        EXPECT_EQ(E->BoundsRect(),
                  TRect(Cell.Left + Case.Shift, Cell.Top, Cell.Right - Case.Less + Case.Shift, Cell.Bottom));
        TRect Text;
        E->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Text));
        EXPECT_EQ(Text, TRect(1, Case.TextTop, E->Width() - 2, E->Height()));
        // A new font: the text area keeps two pixels from the top and left and one from the right.
        E->Font()->SetSize(E->Font()->Size() + 3);
        E->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Text));
        EXPECT_EQ(Text, TRect(2, 2, E->ClientWidth() - 1, E->ClientHeight()));
    }
}

TEST(GridSizingEditor, WithWordWrapTheEditorWrapsALongTextInATallRow) {
    for (const bool Wrap : {true, false}) {
        SCOPED_TRACE(Wrap ? "dgWordWrap" : "without");
        TFlagsForm F(dkMemory, 4, false, 300);
        TdaDBGridOptions O = F.Grid->Options();
        if (Wrap)
            O.Include(dgWordWrap);
        else
            O.Exclude(dgWordWrap);
        F.Grid->SetOptions(O);
        F.Grid->SetRowHeightPercent(300);
        F.DS->Edit();
        F.DS->FieldByName(u"NAME")->SetAsString(u"aaaa bbbb cccc dddd");
        F.DS->Post();
        F.Bind();
        const int Name = F.ColOf(u"NAME");
        F.Grid->SetColWidths(Name, 60);
        F.Grid->SetSelectedIndex(Name - F.Grid->IndicatorOffset());
        KeyMessages(F.Grid, VK_F2);
        TInplaceEdit* E = F.Grid->InplaceEditor();
        ASSERT_TRUE(E && E->Visible());
        EXPECT_EQ(E->Text(), u"aaaa bbbb cccc dddd");
        E->SetSelStart(0);
        ProcessMessages();
        ExpectTextOnOneLine(E, !Wrap);
    }
}

TEST_P(GridSizing, EditableFixedColumnsTakeTheCurrentCellByClicksAndKeys) {
    for (bool Editable : {false, true}) {
        const std::string What = Editable ? "with dgFixedEditable" : "without";
        TFlagsForm F(GetParam(), 4, false, 200);
        F.Grid->SetFixedCols(1);
        if (Editable) F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgFixedEditable});
        F.Bind();
        // A click on the fixed ID cell of the second row.
        ClickMessages(F.Grid, F.Center(1, 2));
        EXPECT_EQ(F.Grid->Row(), 2) << What;
        EXPECT_EQ(F.Grid->Col(), Editable ? 1 : 2) << What;
        // Left from the first scrolled column goes into the fixed part only when editable.
        F.Grid->SetSelectedIndex(1);
        KeyMessages(F.Grid, VK_LEFT);
        EXPECT_EQ(F.Grid->SelectedIndex(), Editable ? 0 : 1) << What;
        // The program reaches the fixed part either way.
        F.Grid->SetSelectedIndex(0);
        EXPECT_EQ(F.Grid->SelectedIndex(), 0) << What;
        if (!Editable) continue;
        // Right from the last fixed column lands on the first scrolled column as it shows.
        F.Grid->SetLeftCol(3);
        F.Grid->SetSelectedIndex(0);
        ASSERT_EQ(F.Grid->Col(), 1);
        KeyMessages(F.Grid, VK_RIGHT);
        EXPECT_EQ(F.Grid->Col(), 3) << "the first scrolled column in view";
        // Tab past the last column wraps to the fixed column of the next record; the scrolled
        // part goes back to its start.
        F.Grid->SetSelectedIndex(F.Grid->FieldCount() - 1);
        const int Id = F.DS->FieldByName(u"ID")->AsInteger();
        KeyMessages(F.Grid, VK_TAB);
        EXPECT_EQ(F.Grid->Col(), 1);
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), Id + 1);
        EXPECT_EQ(F.Grid->LeftCol(), 2);
        // The fixed cell is edited in place and written.
        KeyMessages(F.Grid, VK_F2);
        ASSERT_NE(F.Grid->InplaceEditor(), nullptr);
        EXPECT_TRUE(F.Grid->InplaceEditor()->Visible());
        EXPECT_EQ(F.Grid->InplaceEditor()->BoundsRect().Left, F.Grid->CellRect(1, F.Grid->Row()).Left + 1)
            << "clear of the fixed column's line";
        F.Grid->InplaceEditor()->SelectAll();
        CharMessages(F.Grid->InplaceEditor(), u"77");
        KeyMessages(F.Grid, VK_RETURN);
        F.DS->CheckBrowseMode();
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 77);
        if (GetParam() == dkSQLite) {
            EXPECT_EQ(SqliteCell(F.DS, "SELECT COUNT(*) FROM flags WHERE ID = 77;"), "1");
        }
        // A resize keeps the scrolled part where it is.
        F.Grid->SetLeftCol(2);
        F.Grid->SetBounds(0, 0, 200, 150);
        ProcessMessages();
        EXPECT_EQ(F.Grid->LeftCol(), 2);
        EXPECT_EQ(F.Grid->Col(), 1);
    }
}

TEST_P(GridSizing, ProportionalWidthsKeepTheFixedColumnsWithTheirOption) {
    for (bool KeepFixed : {false, true}) {
        TFlagsForm F(GetParam());
        UseSelected(F.Grid, {u"ID\t5\tId", u"NAME\t10\tName", u"YN\t5\tYes"});
        F.Grid->SetFixedCols(1);
        TdaDBGridOptions O = F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize};
        if (KeepFixed) O.Include(dgFixedProportionalResize);
        F.Grid->SetOptions(O);
        F.Bind();
        const int Fixed = F.Grid->ColWidths(1);
        F.Grid->SetBounds(0, 0, 640, 200);
        ProcessMessages();
        if (KeepFixed)
            EXPECT_EQ(F.Grid->ColWidths(1), Fixed) << "the fixed column keeps its width";
        else
            EXPECT_GT(F.Grid->ColWidths(1), Fixed) << "every column grows";
        // The scrolled columns share the rest of the width.
        int Sum = 0;
        for (int C = 0; C < F.Grid->ColCount(); ++C)
            Sum += F.Grid->ColWidths(C) + F.Grid->GridLineWidth();
        EXPECT_GE(Sum, F.Grid->ClientWidth() - 12);
        EXPECT_LE(Sum, F.Grid->ClientWidth());
    }
}

TEST_P(GridSizing, TabAndShiftTabMoveTheSearchEditorAlongTheSearchRow) {
    TFlagsForm F(GetParam());
    F.Grid->SetShowSearchRow(true);
    F.Bind();
    F.Grid->ShowSearchEditor(1);
    ProcessMessages();
    TdaGridSearchEditor* Editor = F.Grid->SearchEditor();
    ASSERT_NE(Editor, nullptr);
    CharMessages(Editor, u"name3");
    ProcessMessages();
    KeyMessages(Editor, VK_TAB);
    ProcessMessages();
    EXPECT_TRUE(F.Grid->SearchMode);
    EXPECT_TRUE(Editor->Visible());
    EXPECT_TRUE(Editor->Focused());
    EXPECT_EQ(Editor->Column, 2);
    EXPECT_EQ(U8(Editor->FieldName), "FLAG");
    TRect Cell;
    F.Grid->SearchCellRect(2 + F.Grid->IndicatorOffset(), 0, Cell);
    EXPECT_EQ(Editor->Left(), Cell.Left + 1) << "over the next column's search cell";
    EXPECT_EQ(U8(F.Grid->ColumnByName(u"NAME")->SearchValue()), "name3") << "the text stays with its column";
    // Shift stays down until the grid has taken the Tab that the editor passed on.
    auto ShiftTab = [&] {
        SetKeyState(VK_SHIFT, true);
        KeyMessages(Editor, VK_TAB);
        ProcessMessages();
        SetKeyState(VK_SHIFT, false);
    };
    ShiftTab();
    ShiftTab();
    EXPECT_EQ(Editor->Column, 0);
    ShiftTab();
    EXPECT_EQ(Editor->Column, 0) << "not before the first column";
    EXPECT_TRUE(Editor->Visible());
    for (int I = 0; I < 6; ++I)
        KeyMessages(Editor, VK_TAB);
    ProcessMessages();
    EXPECT_EQ(Editor->Column, F.Grid->FieldCount() - 1) << "nor beyond the last";
    EXPECT_TRUE(F.Grid->SearchMode);
}

TEST_P(GridSizing, WithTheTitleMenuOnATitleClickSortsAndASecondOneReverses) {
    for (bool Menu : {false, true}) {
        TFlagsForm F(GetParam());
        F.Grid->SetTitleButtons(true);
        F.Grid->TitleMenuAttributes()->SetMenuEnabled(Menu);
        std::vector<String> Clicked;
        F.Grid->OnTitleButtonClick = [&](TObject*, const String& Name) { Clicked.push_back(Name); };
        F.Bind();
        const TRect Id = F.Grid->CellRect(F.ColOf(u"ID"), 0);
        const TPoint Left{Id.Left + 4, (Id.Top + Id.Bottom) / 2}; // clear of the drop-down glyph
        ClickMessages(F.Grid, Left);
        ProcessMessages();
        F.DS->First();
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 1);
        ClickMessages(F.Grid, Left);
        ProcessMessages();
        F.DS->First();
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), Menu ? 4 : 1)
            << (Menu ? "descending now" : "no sorting");
        EXPECT_EQ(Clicked.size(), 2u);
    }
}

// The title menu makes the titles buttons of their own: TitleButtons need not be set for a title
// click to reach OnTitleButtonClick and sort.
TEST_P(GridSizing, WithTheTitleMenuOnATitleClickSortsWithoutTitleButtons) {
    TFlagsForm F(GetParam());
    ASSERT_FALSE(F.Grid->TitleButtons());
    F.Grid->TitleMenuAttributes()->SetMenuEnabled(true);
    std::vector<String> Clicked;
    F.Grid->OnTitleButtonClick = [&](TObject*, const String& Name) { Clicked.push_back(Name); };
    F.Bind();
    const TRect Id = F.Grid->CellRect(F.ColOf(u"ID"), 0);
    const TPoint Left{Id.Left + 4, (Id.Top + Id.Bottom) / 2}; // clear of the drop-down glyph
    ClickMessages(F.Grid, Left);
    ProcessMessages();
    ClickMessages(F.Grid, Left);
    ProcessMessages();
    EXPECT_EQ(Clicked, (std::vector<String>{u"ID", u"ID"}));
    F.DS->First();
    EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 4) << "ascending, then descending";
}

TEST_P(GridSizing, SizingAGroupedProportionalColumnScalesItsWholeGroup) {
    struct Case {
        const char* What;
        bool Grouped, Flag8, IdScales;
    };
    const Case Cases[] = {{"grouped", true, false, true},
                          {"grouped, sized from the last fixed column (flag 8)", true, true, false},
                          {"not grouped", false, false, false}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        TFlagsForm F(GetParam());
        if (C.Grouped)
            UseSelected(F.Grid, {u"ID\t5\tId\tF\tKeys", u"NAME\t10\tName\tF\tKeys", u"YN\t5\tYes"});
        else
            UseSelected(F.Grid, {u"ID\t5\tId", u"NAME\t10\tName", u"YN\t5\tYes"});
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
        F.Grid->Patch[8] = Variant(C.Flag8);
        F.Bind();
        const int Id = F.Grid->ColWidths(1), Name = F.Grid->ColWidths(2);
        TRect Own;
        F.Grid->TitleCellRect(2, 0, Own, false);
        const int Border = F.Grid->CellRect(2, 0).Right;
        Drag(F.Grid, TPoint{Border + 1, Own.Top + 3}, TPoint{Border + 41, Own.Top + 3});
        ProcessMessages();
        const int Change = F.Grid->ColWidths(2) - Name;
        ASSERT_GT(Change, 30) << "the sized column took the drag";
        if (C.IdScales) {
            // The group grew by the change over its whole width, the other member in proportion.
            EXPECT_NEAR(F.Grid->ColWidths(1), Id * (Id + Name + Change) / double(Id + Name), 2.0);
            const int Chars = StrToInt(daSplitTabs(F.Grid->Selected()->Strings(0))[1]);
            EXPECT_EQ(Chars, (F.Grid->ColWidths(1) - 4) / F.Grid->Canvas()->TextWidth(u"0"))
                << "the member's width is written to its line";
        } else {
            EXPECT_EQ(F.Grid->ColWidths(1), Id);
        }
        // The columns after the sized one share what is left of the grid's width.
        int Sum = 0;
        for (int Col = 0; Col < F.Grid->ColCount(); ++Col)
            Sum += F.Grid->ColWidths(Col) + F.Grid->GridLineWidth();
        EXPECT_LE(Sum, F.Grid->ClientWidth());
        EXPECT_GE(Sum, F.Grid->ClientWidth() - 12);
    }
}

TEST_P(GridSizing, ProportionalWidthsFillTheRoomLeftOfAVerticalBar) {
    TFlagsForm F(GetParam(), 40);
    UseSelected(F.Grid, {u"ID\t5\tId", u"NAME\t10\tName", u"YN\t5\tYes"});
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
    F.Bind();
    ASSERT_TRUE(GetWindowLong(F.Grid->Handle(), GWL_STYLE) & WS_VSCROLL) << "forty records need the bar";
    int Sum = 0;
    for (int Col = 0; Col < F.Grid->ColCount(); ++Col)
        Sum += F.Grid->ColWidths(Col) + F.Grid->GridLineWidth();
    EXPECT_LE(Sum, F.Grid->ClientWidth());
    EXPECT_GE(Sum, F.Grid->ClientWidth() - 12) << "the bar's room is taken once, not twice";
}

// A Selected list applied anew to a proportional grid sizes its columns by the new list's widths,
// in the new list's order, whatever widths were in force before.
TEST_P(GridSizing, ApplyingANewSelectedListTakesItsWidthsUnderProportionalSizing) {
    TFlagsForm F(GetParam());
    UseSelected(F.Grid, {u"ID\t5\tId", u"NAME\t10\tName"});
    F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
    F.Bind();
    const int First = F.Grid->IndicatorOffset();
    ASSERT_LT(F.Grid->ColWidths(F.ColOf(u"ID")), F.Grid->ColWidths(F.ColOf(u"NAME")));
    // New widths: ID now the wider one.
    F.Grid->Selected()->SetText(u"ID\t20\tId\nNAME\t5\tName\n");
    F.Grid->ApplySelected();
    EXPECT_GT(F.Grid->ColWidths(F.ColOf(u"ID")), 2 * F.Grid->ColWidths(F.ColOf(u"NAME")));
    // A reordered list: each column keeps its own width in its new place.
    F.Grid->Selected()->SetText(u"NAME\t5\tName\nID\t20\tId\n");
    F.Grid->ApplySelected();
    EXPECT_EQ(F.ColOf(u"NAME"), First);
    EXPECT_GT(F.Grid->ColWidths(F.ColOf(u"ID")), 2 * F.Grid->ColWidths(F.ColOf(u"NAME")));
}
