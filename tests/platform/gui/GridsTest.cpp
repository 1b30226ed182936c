// The grid base: geometry, scrolling by the scroll messages and the keyboard, sizing and
// moving with the mouse, the in-place editor and its hooks, and what a grid looks like.
#include "CommonControlsTestSupport.h"
#include "support/TestDriver.h"

#include "platform/base/Format.h"
#include "platform/gui/Grids.h"

namespace {

// A string grid on a shown form, 5 columns by 100 rows, default 64 x 24 cells with 1-pixel
// lines, a client area of 300 x 200 without scroll bars unless asked.
struct GridFixture : ::testing::Test {
    TForm* Form = nullptr;
    TStringGrid* Grid = nullptr;
    void Make(TScrollStyle Bars = StdCtrls::ssNone) {
        Form = new TForm(nullptr);
        Form->SetBounds(10, 10, 420, 320);
        Grid = new TStringGrid(Form);
        Grid->SetParent(Form);
        Grid->SetScrollBars(Bars);
        Grid->SetColCount(5);
        Grid->SetRowCount(100);
        Grid->SetBounds(0, 0, 304, 204); // 2-pixel client edge each side
        for (int R = 0; R < 100; ++R)
            for (int C = 0; C < 5; ++C)
                Grid->SetCells(C, R, Format(u"%d:%d", {C, R}));
        Form->Show();
    }
    void TearDown() override { delete Form; }
};

} // namespace

TEST_F(GridFixture, CellRectanglesAndCellsUnderPoints) {
    Make();
    ASSERT_EQ(Grid->ClientWidth(), 300);
    ASSERT_EQ(Grid->ClientHeight(), 200);
    Grid->SetColWidths(2, 30);
    Grid->SetRowHeights(3, 40);
    struct {
        int Col, Row;
        TRect Rect;
    } const Rects[] = {
        {0, 0, {0, 0, 64, 24}},
        {1, 1, {65, 25, 129, 49}},
        {2, 1, {130, 25, 160, 49}},
        {3, 3, {161, 75, 225, 115}},
        {4, 4, {226, 116, 290, 140}},
        {4, 7, {226, 191, 290, 215}}, // cut by the client
        {1, 8, {}},
        {5, 1, {}},
        {-1, 0, {}},
    };
    for (const auto& C : Rects)
        EXPECT_EQ(Grid->CellRect(C.Col, C.Row), C.Rect) << C.Col << "," << C.Row;
    struct {
        int X, Y, Col, Row;
    } const Points[] = {{0, 0, 0, 0},     {64, 24, 0, 0},    {65, 25, 1, 1}, {159, 74, 2, 2},
                        {161, 100, 3, 3}, {295, 10, -1, -1}, {10, 199, 0, 7}};
    for (const auto& P : Points) {
        const TGridCoord C = Grid->MouseCoord(P.X, P.Y);
        EXPECT_EQ(C.X, P.Col) << P.X << "," << P.Y;
        EXPECT_EQ(C.Y, P.Row) << P.X << "," << P.Y;
    }
    TGridDrawInfo D;
    Grid->CalcDrawInfo(D);
    EXPECT_EQ(D.Horz.FixedBoundary, 65);
    EXPECT_EQ(D.Vert.FixedBoundary, 25);
    EXPECT_EQ(D.Horz.LastFullVisibleCell, 4);
    EXPECT_EQ(D.Vert.LastFullVisibleCell, 6);
    EXPECT_EQ(Grid->VisibleRowCount(), 6);
    EXPECT_EQ(Grid->VisibleColCount(), 4);
    // Fixed counts must leave a scrolled cell.
    EXPECT_THROW(Grid->SetFixedCols(5), EInvalidGridOperation);
    EXPECT_THROW(Grid->SetRowCount(1), EInvalidGridOperation);
    EXPECT_EQ(Grid->FixedCols(), 1);
    EXPECT_THROW(Grid->SetColWidths(9, 10), EListError);
}

TEST_F(GridFixture, CellsFollowOneAnotherWhateverTheirOwnSizesAndTheTopRow) {
    Make();
    // None, a few, and many rows of their own height; the view scrolled down.
    for (int Own : {0, 3, 40}) {
        SCOPED_TRACE(Own);
        for (int R = 1; R <= Own; ++R)
            Grid->SetRowHeights(R * 2, 10 + R % 7);
        Grid->SetTopRow(Own ? 30 : 1);
        int Top = Grid->RowHeights(0) + 1;
        int Shown = 0;
        for (int R = Grid->TopRow(); R < Grid->RowCount(); ++R) {
            const TRect Cell = Grid->CellRect(1, R);
            if (Top >= Grid->ClientHeight()) {
                EXPECT_TRUE(Cell.IsEmpty()) << R;
                break;
            }
            EXPECT_EQ(Cell.Top, Top) << R;
            EXPECT_EQ(Cell.Height(), Grid->RowHeights(R)) << R;
            Top += Grid->RowHeights(R) + 1;
            ++Shown;
        }
        EXPECT_GT(Shown, 5);
        // A row scrolled away above has no rectangle.
        if (Grid->TopRow() > 1) {
            EXPECT_TRUE(Grid->CellRect(1, Grid->TopRow() - 1).IsEmpty());
        }
    }
}

TEST_F(GridFixture, ScrollMessagesAndKeysMoveTheTopRow) {
    Make(StdCtrls::ssBoth);
    const HWND Wnd = Grid->Handle();
    const int Page = Grid->VisibleRowCount();
    ASSERT_GT(Page, 2);
    struct {
        int Code;
        int TopRow;
    } const Steps[] = {{SB_LINEDOWN, 2},          {SB_LINEDOWN, 3}, {SB_PAGEDOWN, 3 + Page},
                       {SB_LINEUP, 2 + Page},     {SB_PAGEUP, 2},   {SB_BOTTOM, 100 - Page},
                       {SB_LINEDOWN, 100 - Page}, {SB_TOP, 1}};
    for (const auto& S : Steps) {
        SendMessage(Wnd, WM_VSCROLL, S.Code, 0);
        EXPECT_EQ(Grid->TopRow(), S.TopRow) << S.Code;
        EXPECT_EQ(GetScrollPos(Wnd, SB_VERT), S.TopRow - 1);
    }
    // The thumb moves the rows only while tracking is on, and always when it is let go.
    SetScrollPos(Wnd, SB_VERT, 40, false);
    SendMessage(Wnd, WM_VSCROLL, SB_THUMBTRACK, 0);
    EXPECT_EQ(Grid->TopRow(), 1);
    SendMessage(Wnd, WM_VSCROLL, SB_THUMBPOSITION, 0);
    EXPECT_EQ(Grid->TopRow(), 41);

    int TopChanges = 0;
    Grid->OnTopLeftChanged = [&](TObject*) { ++TopChanges; };
    Grid->SetTopRow(1);
    Grid->SetFocus();
    // The current cell follows the keys and the rows scroll to show it.
    KeyMessages(Grid, VK_END, {ssCtrl});
    EXPECT_EQ(Grid->Row(), 99);
    EXPECT_EQ(Grid->TopRow(), 100 - Page);
    KeyMessages(Grid, VK_HOME, {ssCtrl});
    EXPECT_EQ(Grid->Row(), 1);
    EXPECT_EQ(Grid->TopRow(), 1);
    KeyMessages(Grid, VK_NEXT);
    EXPECT_EQ(Grid->Row(), 1 + Page);
    KeyMessages(Grid, VK_RIGHT);
    KeyMessages(Grid, VK_RIGHT);
    KeyMessages(Grid, VK_RIGHT);
    KeyMessages(Grid, VK_RIGHT); // past the last column: stays
    EXPECT_EQ(Grid->Col(), 4);
    EXPECT_EQ(Grid->LeftCol(), 2);
    EXPECT_EQ(TopChanges, 5); // SetTopRow, Ctrl+End, Ctrl+Home, Page Down, the columns
    // Shift extends the selection from the anchor.
    KeyMessages(Grid, VK_DOWN, {ssShift});
    KeyMessages(Grid, VK_LEFT, {ssShift});
    EXPECT_EQ(Grid->Selection(), (TGridRect{3, 1 + Page, 4, 2 + Page}));
    // A cell the descendant refuses is not entered.
    Grid->OnSelectCell = [](TObject*, int ACol, int, bool& Can) { Can = ACol != 2; };
    KeyMessages(Grid, VK_LEFT);
    EXPECT_EQ(Grid->Col(), 3);
}

TEST_F(GridFixture, BordersAreDraggedAndColumnsMoved) {
    Make();
    Grid->SetOptions(Grid->Options() + TGridOptions{goColSizing, goRowSizing, goColMoving});
    // Column 1's right border lies at x 129 in the fixed row.
    MouseDownMessage(Grid, {129, 10});
    EXPECT_EQ(Grid->GridState(), gsColSizing);
    MouseMessage(Grid, WM_MOUSEMOVE, {150, 10});
    MouseUpMessage(Grid, {150, 10});
    EXPECT_EQ(Grid->ColWidths(1), 85);
    EXPECT_EQ(Grid->GridState(), gsNormal);
    // Row 2's lower border at y 74 in the fixed column.
    MouseDownMessage(Grid, {30, 74});
    EXPECT_EQ(Grid->GridState(), gsRowSizing);
    MouseMessage(Grid, WM_MOUSEMOVE, {30, 60});
    MouseUpMessage(Grid, {30, 60});
    EXPECT_EQ(Grid->RowHeights(2), 10);
    // A title dragged onto another column moves the column with its cells and width.
    int From = -1, To = -1;
    Grid->OnColumnMoved = [&](TObject*, int F, int T) { From = F, To = T; };
    MouseDownMessage(Grid, {100, 10});
    EXPECT_EQ(Grid->GridState(), gsColMoving);
    MouseUpMessage(Grid, {250, 10});
    EXPECT_EQ(From, 1);
    EXPECT_EQ(To, 3);
    EXPECT_EQ(Grid->Cells(3, 5), u"1:5");
    EXPECT_EQ(Grid->Cells(1, 5), u"2:5");
    EXPECT_EQ(Grid->ColWidths(3), 85);
    EXPECT_EQ(Grid->ColWidths(1), 64);
    // The fixed column's border is not the base grid's to size.
    MouseDownMessage(Grid, {64, 10});
    EXPECT_NE(Grid->GridState(), gsColSizing);
    MouseUpMessage(Grid, {64, 10});
    EXPECT_EQ(Grid->ColWidths(0), 64);
    // Sizing needs its option.
    Grid->SetOptions(Grid->Options() - TGridOptions{goColSizing});
    MouseDownMessage(Grid, {194, 10});
    EXPECT_NE(Grid->GridState(), gsColSizing);
    MouseUpMessage(Grid, {194, 10});
}

TEST_F(GridFixture, AButtonHeldBeyondTheCellsStepsTheCurrentCellOnATimerUntilItIsReleased) {
    Make();
    Grid->SetRowCount(20); // fewer steps to wait for
    // Moves as the toolkit reports them while the left button is down.
    auto HeldMove = [&](TPoint To) {
        QWidget* W = WindowOf(Grid);
        const QPoint Local = WidgetPoint(Grid, To);
        QMouseEvent E(QEvent::MouseMove, QPointF(Local), QPointF(W->mapToGlobal(Local)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    };
    struct {
        TPoint Out;
        int Col, Row; // where the current cell ends
    } const Cases[] = {{{97, 230}, 1, 19}, {{97, -10}, 1, 1}, {{320, 37}, 4, 1}, {{10, 37}, 1, 1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(StringToUtf8(Format(u"%d,%d", {Case.Out.X, Case.Out.Y})));
        const TRect Cell = Grid->CellRect(Grid->Col(), Grid->Row());
        const TPoint Press{(Cell.Left + Cell.Right) / 2, (Cell.Top + Cell.Bottom) / 2};
        SendMouse(Grid, QEvent::MouseButtonPress, Press);
        HeldMove(Case.Out);
        EXPECT_TRUE(WaitUntil([&] { return Grid->Col() == Case.Col && Grid->Row() == Case.Row; }, 15000))
            << Grid->Col() << "," << Grid->Row();
        SendMouse(Grid, QEvent::MouseButtonRelease, Case.Out);
        ProcessMessages();
    }
    // Once released, nothing steps any more.
    Grid->SetRow(10);
    ProcessMessagesFor(300);
    EXPECT_EQ(Grid->Row(), 10);
}

TEST_F(GridFixture, TheEditorCoversTheCellAndWritesThroughTheHooks) {
    Make();
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    Grid->SetFocus();
    Grid->SetRow(2);
    Grid->SetCol(2);
    KeyMessages(Grid, VK_F2);
    TInplaceEdit* Ed = Grid->InplaceEditor();
    ASSERT_NE(Ed, nullptr);
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_TRUE(Ed->Visible());
    EXPECT_EQ(Ed->BoundsRect(), Grid->CellRect(2, 2));
    EXPECT_EQ(Ed->Text(), u"2:2");
    EXPECT_TRUE(Ed->Focused());
    CharMessages(Ed, u"new");
    EXPECT_EQ(Grid->Cells(2, 2), u"new");
    // Escape puts the cell's text back into the editor and closes it.
    KeyMessages(Ed, VK_ESCAPE);
    EXPECT_FALSE(Ed->Visible());
    EXPECT_TRUE(Grid->Focused());
    // Typing over a cell opens the editor with what was typed.
    CharMessages(Grid, u"x");
    EXPECT_TRUE(Ed->Visible());
    EXPECT_EQ(Grid->Cells(2, 2), u"x");
    // Down goes to the grid, its release too, and the editor follows the current cell; Left
    // inside the text is the editor's own, down and up.
    std::vector<std::string> Ups;
    Grid->OnKeyUp = [&](TObject*, Word& Key, TShiftState) { Ups.push_back("grid " + std::to_string(Key)); };
    Ed->OnKeyUp = [&](TObject*, Word& Key, TShiftState) { Ups.push_back("own " + std::to_string(Key)); };
    KeyMessages(Ed, VK_DOWN);
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_EQ(Ed->BoundsRect(), Grid->CellRect(2, 3));
    EXPECT_EQ(Ed->Text(), u"2:3");
    Ed->SetSelStart(2);
    Ed->SetSelLength(0);
    KeyMessages(Ed, VK_LEFT);
    EXPECT_EQ(Ed->SelStart(), 1);
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_EQ(Ups, (std::vector<std::string>{"grid 40", "own 37"}));
    Grid->OnKeyUp = nullptr;
    Ed->OnKeyUp = nullptr;
    KeyMessages(Ed, VK_RETURN);
    EXPECT_FALSE(Grid->EditorMode());
}

// The grid's key press sees every character typed into its editor, once, and one it takes is
// not typed; a character typed at the grid itself opens the editor and is seen once too.
TEST_F(GridFixture, TheGridSeesTheCharactersTypedIntoItsEditor) {
    Make();
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    Grid->SetFocus();
    Grid->SetCol(1);
    Grid->SetRow(1);
    String Seen;
    Grid->OnKeyPress = [&](TObject*, Char& K) {
        Seen += K;
        if (K == u'q') K = 0;
    };
    SynthKey(Grid, 'X');
    TInplaceEdit* Ed = Grid->InplaceEditor();
    ASSERT_TRUE(Ed && Ed->Focused());
    SynthKey(Ed, 'Y');
    SynthKey(Ed, 'Q');
    SynthKey(Ed, 'Z');
    EXPECT_EQ(Seen, u"xyqz");
    EXPECT_EQ(Grid->Cells(1, 1), u"xyz");
}

TEST_F(GridFixture, ARightToLeftGridCountsDrawsAndEditsItsColumnsFromTheRight) {
    Make();
    Grid->SetBiDiMode(bdRightToLeft);
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    Grid->SetFocus();
    ProcessMessages();
    // Column 0 (0..63 and its line at 64) shows at 235..299, column 1 (65..129) at 170..234.
    struct {
        int X, Col;
    } const Points[] = {{299, 0}, {236, 0}, {235, 0}, {234, 1}, {170, 1}, {169, 2}, {5, 4}};
    for (const auto& P : Points)
        EXPECT_EQ(Grid->MouseCoord(P.X, 30).X, P.Col) << P.X;
    QImage Shot = Grab(Grid);
    SaveGrab(Shot, "morvane-grid-right-to-left.png");
    EXPECT_EQ(PixelAt(Shot, 2 + 270, 2 + 40), ColorToRGB(clBtnFace)) << "the fixed column at the right";
    EXPECT_EQ(PixelAt(Shot, 2 + 235, 2 + 12), ColorToRGB(clBlack)) << "its line left of it";
    EXPECT_EQ(PixelAt(Shot, 2 + 30, 2 + 40), ColorToRGB(clWindow));
    // The editor covers the mirrored cell.
    Grid->SetRow(2);
    Grid->SetCol(2);
    KeyMessages(Grid, VK_F2);
    const TRect Cell = Grid->CellRect(2, 2);
    EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(),
              TRect(300 - Cell.Right, Cell.Top, 300 - Cell.Left, Cell.Bottom));
    EXPECT_EQ(Grid->ClientMirrored(Cell), Grid->InplaceEditor()->BoundsRect());
    EXPECT_EQ(Grid->ClientMirroredX(0), 299);
}

TEST_F(GridFixture, AMaskedCellKeepsTheEditorUntilItIsFilled) {
    Make();
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing, goAlwaysShowEditor});
    Grid->OnGetEditMask = [](TObject*, int ACol, int, String& Mask) {
        if (ACol == 1) Mask = u"00:00;1;_";
        if (ACol == 3) Mask = u"00\\"; // malformed
    };
    Grid->SetCells(1, 1, u"");
    Grid->SetFocus();
    Grid->SetCol(1);
    Grid->SetRow(1);
    TInplaceEdit* Ed = Grid->InplaceEditor();
    ASSERT_NE(Ed, nullptr);
    EXPECT_EQ(Ed->EditText(), u"__:__");
    CharMessages(Ed, u"12");
    EXPECT_EQ(Grid->Cells(1, 1), u"12:  ");
    // Leaving a half-filled cell is refused with the mask's error, and nothing moves.
    EXPECT_THROW(Grid->SetRow(2), EDBEditError);
    EXPECT_EQ(Grid->Row(), 1);
    CharMessages(Ed, u"34");
    EXPECT_EQ(Grid->Cells(1, 1), u"12:34");
    Grid->SetRow(2);
    EXPECT_EQ(Grid->Row(), 2);
    // A malformed mask of a cell is an error with the mask in its text.
    try {
        Grid->SetCol(3);
        ADD_FAILURE() << "no error";
    } catch (const EDBEditError& E) {
        EXPECT_NE(E.Message().find(u"00\\"), String::npos);
    }
}

TEST_F(GridFixture, PicturesOfFixedCellsSelectionAndEditor) {
    Make(StdCtrls::ssBoth);
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing, goRangeSelect});
    Grid->SetFocus();
    Grid->SetSelection({1, 2, 2, 3});
    ProcessMessages();
    QImage Shot = Grab(Grid);
    SaveGrab(Shot, "morvane-grid-selection.png");
    // Fixed cells in the button face, selected cells highlighted, others the window colour,
    // lines between them.
    EXPECT_EQ(PixelAt(Shot, 2 + 30, 2 + 12), ColorToRGB(clBtnFace));
    EXPECT_EQ(PixelAt(Shot, 2 + 140, 2 + 80), ColorToRGB(clHighlight));
    EXPECT_EQ(PixelAt(Shot, 2 + 250, 2 + 150), ColorToRGB(clWindow));
    EXPECT_EQ(PixelAt(Shot, 2 + 64, 2 + 12), ColorToRGB(clBlack));
    EXPECT_EQ(PixelAt(Shot, 2 + 200, 2 + 49), ColorToRGB(clSilver));

    // Scrolled to row 50 with the editor open over a cell.
    Grid->SetTopRow(50);
    Grid->SetRow(52);
    Grid->SetCol(2);
    KeyMessages(Grid, VK_F2);
    ProcessMessages();
    Shot = Grab(Grid);
    SaveGrab(Shot, "morvane-grid-editor.png");
    const TRect Cell = Grid->CellRect(2, 52);
    EXPECT_EQ(Cell.Top, 25 + 2 * 25);
    EXPECT_EQ(PixelAt(Shot, 2 + Cell.Left + Cell.Width() - 3, 2 + Cell.Top + 3), ColorToRGB(clWindow));
}

namespace {
// A grid whose fixed columns may hold the current cell.
class TFixedEditGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    int FirstSelectable = 2;

protected:
    int FirstSelectableCol() const override { return FirstSelectable; }
};
} // namespace

TEST_F(GridFixture, ADescendantMayLetTheCurrentCellIntoTheFixedColumns) {
    Form = new TForm(nullptr);
    Form->SetBounds(10, 10, 420, 320);
    auto* G = new TFixedEditGrid(Form);
    G->SetParent(Form);
    G->SetColCount(5);
    G->SetRowCount(10);
    G->SetFixedCols(2);
    G->SetBounds(0, 0, 304, 204);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    Form->Show();
    // By default the first scrolled column is as far left as it goes.
    G->SetCol(0);
    EXPECT_EQ(G->Col(), 2);
    G->FirstSelectable = 1;
    G->SetCol(0);
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->LeftCol(), 2) << "a fixed column needs no scrolling";
    // The editor opens there too.
    G->SetFocus();
    KeyMessages(G, VK_F2);
    ASSERT_NE(G->InplaceEditor(), nullptr);
    EXPECT_TRUE(G->InplaceEditor()->Visible());
    EXPECT_EQ(G->InplaceEditor()->BoundsRect(), G->CellRect(1, 1));
}

TEST_F(GridFixture, WithoutABorderTheCellsTakeTheWholeControl) {
    Make();
    EXPECT_EQ(Grid->BorderStyle(), Controls::bsSingle);
    EXPECT_EQ(Grid->ClientWidth(), 300) << "inside the client edge";
    Grid->SetBorderStyle(Controls::bsNone);
    EXPECT_EQ(Grid->ClientWidth(), 304);
    EXPECT_EQ(Grid->ClientHeight(), 204);
    Grid->SetBorderStyle(Controls::bsSingle);
    EXPECT_EQ(Grid->ClientWidth(), 300);
}

// Left at the start of the editor's text and Right at its end (Ctrl held or not, mirrored or
// not) leave the editor for the next column only while the editor always shows; otherwise they
// stay in the text and the column stays.
TEST_F(GridFixture, LeftAndRightAtTheEditorsEdgeMoveTheColumnOnlyWhileTheEditorAlwaysShows) {
    Make();
    for (const bool Always : {false, true})
        for (const bool Mirrored : {false, true})
            for (const Word Key : {Word(VK_LEFT), Word(VK_RIGHT)})
                for (const bool Ctrl : {false, true}) {
                    SCOPED_TRACE(std::string(Always ? "always shows" : "shown by F2") +
                                 (Mirrored ? ", right to left" : "") +
                                 (Key == VK_LEFT ? ", Left" : ", Right") + (Ctrl ? " with Ctrl" : ""));
                    Grid->SetBiDiMode(Mirrored ? bdRightToLeft : bdLeftToRight);
                    TGridOptions O = Grid->Options() + TGridOptions{goEditing};
                    if (Always)
                        O.Include(goAlwaysShowEditor);
                    else
                        O.Exclude(goAlwaysShowEditor);
                    Grid->SetOptions(O);
                    Grid->SetFocus();
                    Grid->SetRow(2);
                    Grid->SetCol(2);
                    Grid->SetEditorMode(true);
                    TInplaceEdit* Ed = Grid->InplaceEditor();
                    ASSERT_TRUE(Ed && Ed->Visible());
                    Ed->SetFocus();
                    ASSERT_TRUE(Ed->Focused());
                    ASSERT_EQ(Ed->Text(), u"2:2");
                    Ed->SetSelStart(Key == VK_LEFT ? 0 : 3);
                    Ed->SetSelLength(0);
                    SynthKey(Ed, Key, Ctrl ? TShiftState{ssCtrl} : TShiftState{});
                    ProcessMessages();
                    if (Always) {
                        EXPECT_NE(Grid->Col(), 2);
                    } else {
                        EXPECT_EQ(Grid->Col(), 2);
                        EXPECT_TRUE(Ed->Focused());
                        EXPECT_EQ(Ed->SelStart(), Key == VK_LEFT ? 0 : 3);
                    }
                }
}

// Ctrl+Enter in the editor is the editor's own (it types a line break where the editor wraps its
// text); a plain Enter still goes to the grid, which ends the edit.
TEST_F(GridFixture, CtrlEnterInTheEditorIsTheEditorsOwn) {
    Make();
    Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
    Grid->SetFocus();
    Grid->SetRow(1);
    Grid->SetCol(1);
    KeyMessages(Grid, VK_F2);
    TInplaceEdit* Ed = Grid->InplaceEditor();
    ASSERT_TRUE(Ed && Ed->Focused());
    SynthKey(Ed, VK_RETURN, TShiftState{ssCtrl});
    ProcessMessages();
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_TRUE(Ed->Focused());
    SynthKey(Ed, VK_RETURN);
    ProcessMessages();
    EXPECT_FALSE(Grid->EditorMode());
}
