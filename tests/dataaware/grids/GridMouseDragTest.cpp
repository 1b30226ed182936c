// The grid under the toolkit's own mouse events: a dragged row border sets the height of every
// row, and a held button outside the rows scrolls the records on a timer.
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "support/GuiTestSupport.h"

namespace {

class GridMouseDrag : public ::testing::TestWithParam<TDataSetKind> {};

void Drag(TWinControl* C, TPoint From, TPoint To) {
    SendMouse(C, QEvent::MouseButtonPress, From);
    SendMouse(C, QEvent::MouseMove, TPoint{From.X, (From.Y + To.Y) / 2});
    SendMouse(C, QEvent::MouseMove, To);
    SendMouse(C, QEvent::MouseButtonRelease, To);
    ProcessMessages();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridMouseDrag, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridMouseDrag, ADraggedRowBorderSetsThePercentageEveryRowTakes) {
    struct TCase {
        const char* Name;
        int Rows;   // how far the border moves, in rows of the start height (negative: up)
        bool Grows; // whether the rows end taller than at the start
    } const Cases[] = {{"taller", 1, true}, {"below the minimum", -1, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFlagsForm F(GetParam(), 6);
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgRowResize});
        F.Bind();
        ASSERT_EQ(F.Grid->RowHeightPercent(), 100);
        const int Line = F.Grid->RowHeights(1);
        const int Border = F.Grid->CellRect(0, 1).Bottom;
        Drag(F.Grid, TPoint{4, Border}, TPoint{4, Border + Case.Rows * Line});
        if (Case.Grows) {
            EXPECT_GT(F.Grid->RowHeightPercent(), 150);
            EXPECT_LE(F.Grid->RowHeightPercent(), 250);
            EXPECT_GT(F.Grid->RowHeights(1), Line + Line / 2);
        } else {
            EXPECT_EQ(F.Grid->RowHeightPercent(), F.Grid->MinRowHeightPercent) << "never below the minimum";
            EXPECT_EQ(F.Grid->RowHeights(1), Line);
        }
        // Every row follows the dragged one, not just the one whose border moved.
        for (int R = 2; R < F.Grid->RowCount(); ++R)
            EXPECT_EQ(F.Grid->RowHeights(R), F.Grid->RowHeights(1)) << "row " << R;
    }
}

TEST_P(GridMouseDrag, AButtonHeldBeyondTheRowsOrColumnsScrollsThemOnATimer) {
    struct TCase {
        const char* Name;
        bool Vertical; // rows (records) or columns
        bool Forward;  // down / right
    } const Cases[] = {
        {"below", true, true}, {"above", true, false}, {"right", false, true}, {"left", false, false}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFlagsForm F(GetParam(), 40, false, 150);
        F.Bind();
        if (!Case.Forward) F.GoTo(40);
        const int FirstCol = F.Grid->IndicatorOffset();
        if (!Case.Forward && !Case.Vertical) {
            F.Grid->SetCol(F.Grid->ColCount() - 1);
            ProcessMessages();
        }
        const int StartCol = F.Grid->Col();
        const int StartId = F.DS->FieldByName(u"ID")->AsInteger();
        const TPoint Press = F.Center(F.Grid->Col(), F.Grid->Row());
        SendMouse(F.Grid, QEvent::MouseButtonPress, Press);
        const TPoint Out = Case.Vertical ? TPoint{Press.X, Case.Forward ? F.Grid->ClientHeight() + 20 : -20}
                                         : TPoint{Case.Forward ? F.Grid->ClientWidth() + 20 : 2, Press.Y};
        SendMouse(F.Grid, QEvent::MouseMove, Out);
        const bool Moved = WaitUntil(
            [&] {
                if (Case.Vertical) return F.DS->FieldByName(u"ID")->AsInteger() == (Case.Forward ? 40 : 1);
                return F.Grid->Col() == (Case.Forward ? F.Grid->ColCount() - 1 : FirstCol);
            },
            15000);
        SendMouse(F.Grid, QEvent::MouseButtonRelease, Out);
        ProcessMessages();
        EXPECT_TRUE(Moved) << "from record " << StartId << ", column " << StartCol << " to record "
                           << F.DS->FieldByName(u"ID")->AsInteger() << ", column " << F.Grid->Col();
        // With the button up, nothing scrolls any more.
        const int Id = F.DS->FieldByName(u"ID")->AsInteger();
        F.GoTo(20);
        const int Col = F.Grid->Col();
        ProcessMessagesFor(300);
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 20) << "was at " << Id;
        EXPECT_EQ(F.Grid->Col(), Col);
    }
}
