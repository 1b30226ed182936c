// A right-to-left grid is the left-to-right one mirrored: grabbed beside each other, the pictures
// match with one of them flipped, except that text reads as always in its mirrored place; the
// mouse, the arrow keys, the editor and column sizing act on the mirrored cells.
#include "dataaware/edits/daDBCombo.h"
#include "dataaware/grids/GridOptionsTestSupport.h"

#include "dataaware/grids/MirrorTestSupport.h"
#include "platform/gui/SynthInput.h"

namespace {

// A published grid over the flags table.
struct TDirectedGrid : TFlagsForm {
    explicit TDirectedGrid(bool RightToLeft) : TFlagsForm(dkMemory, 4) {
        Grid->ControlType()->Add(u"FLAG;CheckBox;True;False");
        if (RightToLeft) Grid->SetBiDiMode(bdRightToLeft);
        Grid->SetDataSource(Source);
        TdaDBGridOptions O = Grid->Options();
        O.Include(dgShowFooter);
        Grid->SetOptions(O);
        Grid->ColumnByName(u"NAME")->SetFooterValue(u"4 names");
        ProcessMessages();
    }
};

} // namespace

TEST(GridRightToLeft, ThePictureIsTheLeftToRightOneFlippedWithTextReadingAsAlways) {
    // With the indicator alone as fixed column, and with a fixed data column after it, with and
    // without column lines: the fixed columns' lines mirror as well.
    const struct {
        const char* Name;
        int FixedCols;
        bool ColLines;
    } Layouts[] = {{"indicator", 0, true}, {"fixed-column", 1, true}, {"fixed-column-no-lines", 1, false}};
    for (const auto& Layout : Layouts) {
        SCOPED_TRACE(Layout.Name);
        TDirectedGrid L(false), R(true);
        for (TDirectedGrid* G : {&L, &R}) {
            G->Grid->SetFixedCols(Layout.FixedCols);
            TdaDBGridOptions O = G->Grid->Options();
            if (!Layout.ColLines) O.Exclude(dgColLines);
            G->Grid->SetOptions(O);
            ProcessMessages();
        }
        ASSERT_TRUE(R.Grid->UseRightToLeftAlignment());
        // Each grabbed with the focus, as a user sees it.
        auto Focused = [](TDirectedGrid& G) {
            G.Grid->SetFocus();
            G.GoTo(2);
            return TClientShot(G.Grid);
        };
        const TClientShot A = Focused(L), B = Focused(R);
        Keep(*A.Pic, (std::string("grid-left-to-right-") + Layout.Name).c_str());
        Keep(*B.Pic, (std::string("grid-right-to-left-") + Layout.Name).c_str());
        ASSERT_EQ(A.Width, B.Width);
        ASSERT_EQ(A.Height, B.Height);
        const int W = A.Width;
        // The texts: titles, and the data cells of every column but the check boxes.
        struct TText {
            TRect Cell; // left to right, client coordinates, less the lines
            String Text;
            TFont* Font;
        };
        std::vector<TText> Texts;
        const int Flag = L.ColOf(u"FLAG");
        for (int C = L.Grid->IndicatorOffset(); C < L.Grid->ColCount(); ++C) {
            TField* F = L.Grid->Fields(C - L.Grid->IndicatorOffset());
            TRect Title = L.Grid->CellRect(C, 0);
            Texts.push_back({Title, F->FieldName(), L.Grid->TitleFont()});
            if (C == Flag) continue;
            for (int Row = 1; Row <= 4; ++Row) {
                L.GoTo(Row);
                Texts.push_back({L.Grid->CellRect(C, Row), F->DisplayText(), L.Grid->Font()});
            }
        }
        // The footer's text in the NAME column, inside the cell's sunken edges.
        const TRect Footer = L.Grid->GetFooterRect(), Name = L.Grid->CellRect(L.ColOf(u"NAME"), 0);
        Texts.push_back({TRect(Name.Left + 2, Footer.Top + 4, Name.Right - 1, Footer.Bottom - 4), u"4 names",
                         L.Grid->Font()});
        L.GoTo(2);
        // Text excepted, every pixel is its mirror's.
        std::vector<TRect> InkL, InkR;
        for (TText& T : Texts) {
            InflateRect(T.Cell, -1, -1);
            InkL.push_back(InkIn(A, T.Cell));
            InkR.push_back(InkIn(B, Mirrored(T.Cell, W)));
            ASSERT_FALSE(InkL.back().IsEmpty()) << StringToUtf8(T.Text);
        }
        EXPECT_TRUE(SameFlipped(A, B, InkL, InkR));
        // Each text lies in its cell's mirrored place (the run mirrored, its glyphs not).
        for (size_t I = 0; I < Texts.size(); ++I)
            ExpectTextMirrored(A, B, InkL[I], InkR[I], Texts[I].Text, Texts[I].Font);
        // The indicator stands at the right edge.
        const TRect Ind = Mirrored(L.Grid->CellRect(0, 2), W);
        EXPECT_GE(Ind.Right, W - 1);
        bool Arrow = false;
        for (int X = Ind.Left; X < Ind.Right; ++X)
            for (int Y = Ind.Top; Y < Ind.Bottom; ++Y)
                Arrow = Arrow || B.At(X, Y) == 0;
        EXPECT_TRUE(Arrow);
    }
}

TEST(GridRightToLeft, MouseKeysEditorAndSizingActOnTheMirroredCells) {
    TDirectedGrid L(false), R(true);
    R.Grid->SetFocus();
    ProcessMessages();
    const int W = R.Grid->ClientWidth();
    // A click on the first data column from the right selects the first data column.
    const TRect First = Mirrored(R.Grid->CellRect(R.Grid->IndicatorOffset(), 3), W);
    SynthClick(R.Grid, TPoint{(First.Left + First.Right) / 2, (First.Top + First.Bottom) / 2});
    ProcessMessages();
    EXPECT_EQ(R.Grid->SelectedIndex(), 0);
    EXPECT_EQ(R.DS->RecNo(), 3);
    EXPECT_EQ(R.Grid->MouseCoord(First.Right - 2, First.Top + 2).X, R.Grid->IndicatorOffset());
    // Left goes on to the next column, shown further left; Right comes back.
    SynthKey(R.Grid, VK_LEFT);
    ProcessMessages();
    EXPECT_EQ(R.Grid->SelectedIndex(), 1);
    SynthKey(R.Grid, VK_RIGHT);
    ProcessMessages();
    EXPECT_EQ(R.Grid->SelectedIndex(), 0);
    // The editor covers the mirrored cell.
    for (TDirectedGrid* G : {&L, &R}) {
        G->Grid->SetFocus();
        G->GoTo(2);
        G->Grid->SetSelectedIndex(1);
        G->Grid->ShowEditor();
        ProcessMessages();
        ASSERT_TRUE(G->Grid->InplaceEditor() && G->Grid->InplaceEditor()->Visible());
    }
    EXPECT_EQ(R.Grid->InplaceEditor()->BoundsRect(), Mirrored(L.Grid->InplaceEditor()->BoundsRect(), W));
    Keep(*GrabControl(R.Grid), "grid-right-to-left-editor");
    // With the editor always shown, Left at the text's left edge goes to the grid: the next column.
    TdaDBGridOptions O = R.Grid->Options();
    O.Include(dgAlwaysShowEditor);
    R.Grid->SetOptions(O);
    R.Grid->ShowEditor();
    ProcessMessages();
    TInplaceEdit* E = R.Grid->InplaceEditor();
    ASSERT_TRUE(E && E->Visible());
    E->SetFocus();
    E->SetSelStart(0);
    E->SetSelLength(0);
    SynthKey(E, VK_LEFT);
    ProcessMessages();
    EXPECT_EQ(R.Grid->SelectedIndex(), 2);
    // A title border dragged: the right-to-left one outwards (to the left) grows the column as
    // much as the left-to-right one dragged to the right.
    std::vector<int> Grown;
    for (TDirectedGrid* G : {&L, &R}) {
        TdaDBGrid* Grid = G->Grid;
        const bool Rtl = Grid->UseRightToLeftAlignment();
        const int Col = Grid->IndicatorOffset() + 1, Before = Grid->ColWidths(Col);
        const TRect Title = Grid->CellRect(Col, 0);
        const int Border = Rtl ? W - Title.Right : Title.Right, Step = Rtl ? -20 : 20;
        SynthMouse(Grid, smMove, TPoint{Border, Title.Top + 4});
        SynthMouse(Grid, smDown, TPoint{Border, Title.Top + 4});
        SynthMouse(Grid, smMove, TPoint{Border + Step, Title.Top + 4});
        SynthMouse(Grid, smUp, TPoint{Border + Step, Title.Top + 4});
        ProcessMessages();
        Grown.push_back(Grid->ColWidths(Col) - Before);
    }
    EXPECT_GE(Grown[0], 15);
    EXPECT_EQ(Grown[1], Grown[0]);
}

TEST(GridRightToLeft, RaisedColumnLinesKeepTheirShadowLeftOfTheirLight) {
    TDirectedGrid L(false), R(true);
    for (TDirectedGrid* G : {&L, &R}) {
        G->Grid->SetColor(clBtnFace);
        ProcessMessages();
    }
    const TClientShot A(L.Grid), B(R.Grid);
    const int W = A.Width, X = L.Grid->CellRect(L.Grid->IndicatorOffset(), 2).Right,
              Y = L.Grid->CellRect(L.Grid->IndicatorOffset(), 2).Top + 5;
    EXPECT_EQ(ColorToRGB(A.At(X, Y)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(A.At(X + 1, Y)), ColorToRGB(clBtnHighlight));
    // Mirrored, the line pair stands at W - 2 - X and W - 1 - X, the shadow still on the left.
    EXPECT_EQ(ColorToRGB(B.At(W - 2 - X, Y)), ColorToRGB(clBtnShadow));
    EXPECT_EQ(ColorToRGB(B.At(W - 1 - X, Y)), ColorToRGB(clBtnHighlight));
}

TEST(GridRightToLeft, AFixedColumnIsSizedAtItsMirroredBorder) {
    std::vector<int> Grown;
    for (bool Rtl : {false, true}) {
        TDirectedGrid G(Rtl);
        G.Grid->SetFixedCols(1);
        G.Grid->SetOptions(G.Grid->Options() + TdaDBGridOptions{dgFixedResizable});
        ProcessMessages();
        const int W = G.Grid->ClientWidth(), Before = G.Grid->ColWidths(1);
        // Just right of the ID column's border in the title row, and 40 pixels outwards.
        const int Border = G.Grid->CellRect(1, 0).Right + 1;
        const int From = Rtl ? W - 1 - Border : Border, To = Rtl ? From - 40 : From + 40;
        MouseDownMessage(G.Grid, TPoint{From, 5});
        MouseMessage(G.Grid, WM_MOUSEMOVE, TPoint{(From + To) / 2, 5});
        MouseMessage(G.Grid, WM_MOUSEMOVE, TPoint{To, 5});
        MouseUpMessage(G.Grid, TPoint{To, 5});
        Grown.push_back(G.Grid->ColWidths(1) - Before);
    }
    EXPECT_GT(Grown[0], 30);
    EXPECT_EQ(Grown[1], Grown[0]);
}

TEST(GridRightToLeft, TheIndicatorButtonSitsInTheTopRightCornerAndFollowsTheWidth) {
    TDirectedGrid G(true);
    auto* B = new TdaIButton(&G.Form);
    B->SetParent(G.Grid);
    B->SetBounds(5, 5, 21, 30);
    G.Grid->SetIndicatorButton(B);
    EXPECT_EQ(B->Left(), G.Grid->ClientWidth() - 21);
    EXPECT_EQ(B->Top(), 0);
    int Clicks = 0;
    B->OnClick = [&](TObject*) { ++Clicks; };
    ClickMessages(G.Grid, TPoint{G.Grid->ClientWidth() - 5, 4});
    EXPECT_EQ(Clicks, 1);
    G.Grid->SetWidth(G.Grid->Width() - 40);
    ProcessMessages();
    EXPECT_EQ(B->Left(), G.Grid->ClientWidth() - 21);
}

namespace {

// A right-to-left grid too narrow for its columns, a combo on its NAME cells, and an edit
// beside it that holds the focus.
struct TNarrowGrid : TDirectedGrid {
    TEdit* Other = new TEdit(&Form);
    TdaDBComboBox* Combo = new TdaDBComboBox(&Form);
    TNarrowGrid() : TDirectedGrid(true) {
        Grid->SetWidth(230);
        Combo->SetName(u"NameCombo");
        Grid->ControlType()->Add(u"NAME;CustomEdit;NameCombo");
        Other->SetParent(&Form);
        Other->SetBounds(200, 220, 100, 21);
        ProcessMessages();
    }
    // A point of the horizontal scroll bar's arrow at the given client X, in client coordinates.
    TPoint BarAt(int X) const {
        const TPoint Window{Grid->Parent()->ClientOrigin().X + Grid->Left(),
                            Grid->Parent()->ClientOrigin().Y + Grid->Top()};
        return TPoint{X, Window.Y + Grid->Height() - 10 - Grid->ClientOrigin().Y};
    }
};

} // namespace

TEST(GridRightToLeft, TheScrollBarsArrowsTakeTheFocusAndMoveTheColumnsWithTheCombo) {
    TNarrowGrid G;
    G.Grid->SetFocus();
    G.Grid->SetSelectedIndex(1);
    ProcessMessages();
    ASSERT_EQ(G.Grid->CurrentCustomEdit(), G.Combo);
    G.Other->SetFocus();
    ProcessMessages();
    ASSERT_FALSE(G.Grid->Focused());
    const int Left = G.Grid->LeftCol();
    // The bar runs mirrored: the arrow at its left end moves one column on, out of the ID
    // column; the grid takes the focus, and the combo on NAME goes with its cell to the cell's
    // mirrored place.
    SynthClick(G.Grid, G.BarAt(5));
    ProcessMessages();
    EXPECT_TRUE(G.Grid->Focused());
    ASSERT_EQ(G.Grid->LeftCol(), Left + 1);
    const auto Placed = [&] {
        const TRect Cell = G.Grid->CellRect(G.Grid->Col(), G.Grid->Row());
        return !Cell.IsEmpty() && G.Combo->Visible() &&
               G.Combo->BoundsRect() == Mirrored(Cell, G.Grid->ClientWidth());
    };
    EXPECT_TRUE(Placed());
    // The arrow at the right end brings the ID column back, and the combo along.
    SynthClick(G.Grid, G.BarAt(G.Grid->ClientWidth() - 5));
    ProcessMessages();
    EXPECT_EQ(G.Grid->LeftCol(), Left);
    EXPECT_TRUE(Placed());
}

TEST(GridRightToLeft, ATitleDraggedToTheLeftEndScrollsOnAndDropsOnTheMirroredColumn) {
    TNarrowGrid G;
    G.Grid->SetFocus();
    ProcessMessages();
    const int W = G.Grid->ClientWidth(), Name = G.ColOf(u"NAME");
    const TRect Title = Mirrored(G.Grid->CellRect(Name, 0), W);
    const TPoint From{(Title.Left + Title.Right) / 2, Title.Top + 5};
    SynthMouse(G.Grid, smDown, From);
    SynthMouse(G.Grid, smMove, TPoint{From.X - 10, From.Y});
    ASSERT_TRUE(G.Grid->TitleDragging());
    const int Start = G.Grid->LeftCol();
    // Held at the left end, where the columns go on, the grid scrolls on.
    SynthMouse(G.Grid, smMove, TPoint{3, From.Y});
    EXPECT_TRUE(WaitUntil([&] {
        ProcessMessages();
        return G.Grid->LeftCol() > Start;
    }));
    // Held at the right end, by the first columns, it scrolls back.
    const TRect First = Mirrored(G.Grid->CellRect(G.Grid->LeftCol(), 0), W);
    SynthMouse(G.Grid, smMove, TPoint{First.Right - 3, From.Y});
    EXPECT_TRUE(WaitUntil([&] {
        ProcessMessages();
        return G.Grid->LeftCol() == Start;
    }));
    // Dropped on the first column from the right, NAME becomes the first column.
    const TRect Id = Mirrored(G.Grid->CellRect(G.Grid->IndicatorOffset(), 0), W);
    SynthMouse(G.Grid, smMove, TPoint{Id.Right - 8, From.Y});
    SynthMouse(G.Grid, smUp, TPoint{Id.Right - 8, From.Y});
    ProcessMessages();
    EXPECT_FALSE(G.Grid->TitleDragging());
    EXPECT_EQ(G.Grid->Fields(0)->FieldName(), u"NAME");
}

TEST(GridRightToLeft, TheScrollBarsAreTheLeftToRightOnesFlippedWithTheThumbAtTheRight) {
    TDirectedGrid L(false), R(true);
    for (TDirectedGrid* G : {&L, &R}) {
        G->Grid->SetWidth(230);
        ProcessMessages();
    }
    ASSERT_EQ(R.Grid->LeftCol(), L.Grid->LeftCol());
    const auto A = GrabControl(L.Grid), B = GrabControl(R.Grid);
    Keep(*A, "grid-left-to-right-scroll-bar");
    Keep(*B, "grid-right-to-left-scroll-bar");
    const TClientShot S(R.Grid);
    // The vertical bar at the left edge, the client area right of it.
    EXPECT_EQ(S.Origin.X, 2 + GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(TClientShot(L.Grid).Origin.X, 2);
    // The bar lies inside the sunken edge, below the footer.
    const int W = R.Grid->Width(), Bar = GetSystemMetrics(SM_CYHSCROLL), Top = R.Grid->Height() - 2 - Bar;
    int Wrong = 0;
    for (int Y = Top; Y < Top + Bar; ++Y)
        for (int X = S.Origin.X; X < S.Origin.X + S.Width; ++X)
            if (TrackAlike(B->Canvas()->Pixels(X, Y)) != TrackAlike(A->Canvas()->Pixels(W - 1 - X, Y)) &&
                ++Wrong <= 5)
                ADD_FAILURE() << "pixel " << X << "," << Y;
    EXPECT_EQ(Wrong, 0);
    // For the first columns the thumb (plain face) lies next to the right arrow, the
    // checkerboard next to the left one.
    const int Mid = Top + Bar / 2, Right = S.Origin.X + S.Width - Bar - 4, Left = S.Origin.X + Bar + 4;
    EXPECT_EQ(B->Canvas()->Pixels(Right, Mid), B->Canvas()->Pixels(Right - 1, Mid));
    EXPECT_NE(B->Canvas()->Pixels(Left, Mid), B->Canvas()->Pixels(Left + 1, Mid));
}
