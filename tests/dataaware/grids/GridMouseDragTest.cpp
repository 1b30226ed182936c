// The grid under the toolkit's own mouse events: a dragged row border sets the height of every
// row, a held button outside the rows scrolls the records on a timer, and a click on another
// row's cell reaches that cell's control.
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "platform/gui/SynthInput.h"
#include "support/TestDriver.h"

namespace {

class GridMouseDrag : public ::testing::TestWithParam<TDataSetKind> {};

// A move with the left button held, as the toolkit reports it during a drag.
void HeldMove(TWinControl* C, TPoint To) {
    SetKeyState(VK_LBUTTON, true);
    SynthMouse(C, smMove, To);
}

void Drag(TWinControl* C, TPoint From, TPoint To) {
    SynthMouse(C, smDown, From);
    HeldMove(C, TPoint{From.X, (From.Y + To.Y) / 2});
    HeldMove(C, To);
    SynthMouse(C, smUp, To);
    ProcessMessages();
}

// A control for a cell that is no edit: it counts the presses it gets.
class TPressProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Presses = 0;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
        ++Presses;
        TCustomControl::MouseDown(Button, Shift, X, Y);
    }
};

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
        SynthMouse(F.Grid, smDown, Press);
        const TPoint Out = Case.Vertical ? TPoint{Press.X, Case.Forward ? F.Grid->ClientHeight() + 20 : -20}
                                         : TPoint{Case.Forward ? F.Grid->ClientWidth() + 20 : 2, Press.Y};
        HeldMove(F.Grid, Out);
        const bool Moved = WaitUntil(
            [&] {
                if (Case.Vertical) return F.DS->FieldByName(u"ID")->AsInteger() == (Case.Forward ? 40 : 1);
                return F.Grid->Col() == (Case.Forward ? F.Grid->ColCount() - 1 : FirstCol);
            },
            15000);
        SynthMouse(F.Grid, smUp, Out);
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
    // A release that never reached the grid: a bare pointer below the rows scrolls nothing.
    TFlagsForm F(GetParam(), 40, false, 150);
    F.Bind();
    SynthMouse(F.Grid, smDown, F.Center(F.Grid->Col(), F.Grid->Row()));
    SetKeyState(VK_LBUTTON, false);
    SynthMouse(F.Grid, smMove, TPoint{20, F.Grid->ClientHeight() + 20});
    ProcessMessagesFor(300);
    EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 1);
}

TEST_P(GridMouseDrag, AClickOnAnotherRowsCellReachesItsControlUnlessCtrlIsDown) {
    for (const bool Ctrl : {false, true}) {
        SCOPED_TRACE(Ctrl ? "with Ctrl" : "plain");
        TFlagsForm F(GetParam(), 6);
        auto* Probe = new TPressProbe(&F.Form);
        Probe->SetName(u"Probe");
        F.Grid->SetControlType(u"NAME", fctCustom, u"Probe");
        F.Bind();
        const int Name = F.ColOf(u"NAME");
        F.Grid->SetActiveField(u"NAME");
        ProcessMessages();
        ASSERT_EQ(F.Grid->Col(), Name);
        Probe->Presses = 0;
        SynthClick(F.Grid, F.Center(Name, 3), mbLeft, Ctrl ? TShiftState{ssCtrl} : TShiftState{});
        ProcessMessages();
        EXPECT_EQ(F.DS->FieldByName(u"ID")->AsInteger(), 3);
        if (Ctrl)
            EXPECT_EQ(Probe->Presses, 0);
        else
            EXPECT_EQ(Probe->Presses, 1) << "the first click acts on the control, not only on the grid";
    }
}
