// A tree read from the right: its columns, narrower than the window, end at the window's right
// edge in the reverse order, and show what the same tree read from the left shows, mirrored; the
// mouse finds each column and each row's parts where they are drawn.

#include "ScreenTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include "platform/gui/SynthInput.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A tree of three narrow coloured columns (60, 50 and 70 pixels in a window of 300) with a
// visible header sorted by the first, and three rows whose first cells show a square image.
struct TThreeColumns : TTreeScreen {
    std::vector<PLeanNode> Rows;
    std::vector<std::string> Log;

    explicit TThreeColumns(TBiDiMode Mode) : TTreeScreen(300, 120) {
        TScreenTree& T = *Tree;
        T.SetImages(Images.get());
        T.TreeOptions()->SetAutoOptions(T.TreeOptions()->AutoOptions() +
                                        TLTAutoOptions{toAutoBidiColumnOrdering});
        T.TreeOptions()->SetPaintOptions({toShowRoot, toHideFocusRect});
        // A click focuses the cell it lands on and selects its row.
        T.TreeOptions()->SetSelectionOptions({toExtendedFocus, toFullRowSelect});
        TLTHeader* H = T.Header();
        const struct {
            const char16_t* Caption;
            int Width;
            TColor Color;
        } Columns[] = {{u"Sketch", 60, clYellow}, {u"Size", 50, clAqua}, {u"Board", 70, clLime}};
        for (const auto& C : Columns) {
            TLeanTreeColumn* Column = H->Columns()->Add();
            Column->SetText(C.Caption);
            Column->SetWidth(C.Width);
            Column->SetColor(C.Color);
        }
        H->SetOptions(H->Options() + TLTHeaderOptions{hoVisible, hoShowSortGlyphs});
        H->SetSortColumn(0);
        // Given after the columns, as a form that turns to the right does.
        T.SetBiDiMode(Mode);
        for (int I = 0; I < 3; ++I) {
            Rows.push_back(Add(nullptr, {u"", u"", u""}));
            ImageOf[Rows.back()] = I;
        }
        T.OnHeaderClick = [this](TLTHeader*, const TLTHeaderHitInfo& Hit) {
            Log.push_back("header " + std::to_string(Hit.Column));
        };
    }

    // The rows' part of the window, below the header.
    std::unique_ptr<TBitmap> RowsPicture() {
        auto Whole = Grab();
        const int Top = Tree->Header()->Height();
        auto Part = std::make_unique<TBitmap>(Whole->Width(), Whole->Height() - Top);
        Part->Canvas()->CopyRect(Rect(0, 0, Part->Width(), Part->Height()), Whole->Canvas(),
                                 Rect(0, Top, Whole->Width(), Whole->Height()));
        return Part;
    }
    // The middle of a row's cell in a column, in client coordinates.
    TPoint CellMiddle(PLeanNode Node, TColumnIndex Column) {
        const TRect R = Tree->GetDisplayRect(Node, Column, false);
        return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
};

std::unique_ptr<TBitmap> Mirrored(TBitmap& Picture) {
    auto M = std::make_unique<TBitmap>(Picture.Width(), Picture.Height());
    for (int Y = 0; Y < Picture.Height(); ++Y)
        for (int X = 0; X < Picture.Width(); ++X)
            M->Canvas()->SetPixels(Picture.Width() - 1 - X, Y, Picture.Canvas()->Pixels(X, Y));
    return M;
}

} // namespace

TEST(RightToLeft, NarrowColumnsShowTheLeftToRightPictureMirrored) {
    SCREEN_TEST();
    TThreeColumns Left(bdLeftToRight), Right(bdRightToLeft);
    EXPECT_EQ(Right.Tree->Header()->Columns()->ColumnFromPosition(TColumnPosition(2)), 0)
        << "the first column is the last from the left";
    auto Shown = Right.RowsPicture();
    auto LeftShown = Left.RowsPicture();
    auto Expected = Mirrored(*LeftShown);
    EXPECT_TRUE(SamePicture(*Shown, *Expected, "right-to-left-rows"));

    // The first column's cells lie at the window's right edge, its colour to the last pixel.
    const int W = Right.Tree->ClientWidth();
    EXPECT_EQ(PixelOf(*Shown, W - 1, 1), TColor(ColorToRGB(clYellow)));
    EXPECT_EQ(PixelOf(*Shown, W - 61, 1), TColor(ColorToRGB(clAqua)));
    EXPECT_EQ(PixelOf(*Shown, W - 181, 1), TColor(ColorToRGB(clWhite)));

    // The header's captions lie over their columns, read from the right: each starts at its
    // column's right margin, and the sort glyph comes before the caption, left of it.
    auto Header = Right.Grab();
    const int HeaderHeight = Right.Tree->Header()->Height();
    const TRect First{W - 60, 0, W, HeaderHeight};
    const TRect Caption =
        ColorBox(Header->Canvas(), First, clBlack, TRect{W - 58, 2, W - 2, HeaderHeight - 2});
    const TRect Glyph =
        ColorBox(Header->Canvas(), First, clBtnShadow, TRect{W - 58, 2, W - 2, HeaderHeight - 2});
    ASSERT_FALSE(Caption.IsEmpty());
    ASSERT_FALSE(Glyph.IsEmpty());
    EXPECT_LT(Glyph.Right, Caption.Left);
    EXPECT_GE(Caption.Right, W - 2 - Right.Tree->Header()->Columns()->Items(0)->Margin() - 3);
    // From the left, the same caption starts at its left margin and the glyph follows it.
    auto LeftHeader = Left.Grab();
    const TRect LeftCaption = ColorBox(LeftHeader->Canvas(), TRect{0, 0, 60, HeaderHeight}, clBlack,
                                       TRect{2, 2, 58, HeaderHeight - 2});
    const TRect LeftGlyph = ColorBox(LeftHeader->Canvas(), TRect{0, 0, 60, HeaderHeight}, clBtnShadow,
                                     TRect{2, 2, 58, HeaderHeight - 2});
    EXPECT_LT(LeftCaption.Right, LeftGlyph.Left);
    // The other captions lie over their own columns too.
    for (const auto& [Left_, Right_] : {std::pair{W - 110, W - 60}, std::pair{W - 180, W - 110}})
        EXPECT_FALSE(ColorBox(Header->Canvas(), TRect{Left_, 0, Right_, HeaderHeight}, clBlack,
                              TRect{Left_ + 2, 2, Right_ - 2, HeaderHeight - 2})
                         .IsEmpty())
            << Left_;
    EXPECT_TRUE(ColorBox(Header->Canvas(), TRect{0, 0, W - 180, HeaderHeight}, clBlack,
                         TRect{0, 0, W - 180, HeaderHeight})
                    .IsEmpty())
        << "nothing is written left of the columns";
}

TEST(RightToLeft, AColumnAtAPointOfTheTreeIsTheOneDrawnThere) {
    SCREEN_TEST();
    struct TCase {
        TBiDiMode Mode;
        int X;
        TColumnIndex Column;
    };
    // From the right the columns (70, 50, 60 pixels: 2, 1, 0) end at the window's right edge, 300.
    const TCase Cases[] = {
        {bdRightToLeft, 130, 2}, {bdRightToLeft, 250, 0}, {bdRightToLeft, 100, ColumnNotFound},
        {bdLeftToRight, 130, 2}, {bdLeftToRight, 30, 0},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Mode) + " at " + std::to_string(C.X));
        TThreeColumns T(C.Mode);
        TLeanTreeColumns* Columns = T.Tree->Header()->Columns();
        // Unscrolled, a point of the tree is a point of the window.
        EXPECT_EQ(Columns->ColumnFromPosition(TPoint{C.X, 5}, false), C.Column);
        EXPECT_EQ(Columns->ColumnFromPosition(TPoint{C.X, 5}, true), C.Column);
    }
}

TEST(RightToLeft, AClickLandsOnTheColumnWhereItIsDrawn) {
    SCREEN_TEST();
    TThreeColumns Left(bdLeftToRight), Right(bdRightToLeft);
    const int W = Right.Tree->ClientWidth();
    // The first column from the right, on the second row.
    const int RowY = Right.CellMiddle(Right.Rows[1], 0).Y;
    SynthClick(Right.Tree, {W - 30, RowY});
    EXPECT_EQ(Right.Tree->FocusedNode(), Right.Rows[1]);
    EXPECT_EQ(Right.Tree->FocusedColumn(), 0);
    SynthClick(Right.Tree, {W - 150, RowY});
    EXPECT_EQ(Right.Tree->FocusedColumn(), 2);
    SynthClick(Right.Tree, {W - 30, RowY});
    // The same click from the left, on the first column from the left, gives the same picture
    // mirrored: the selected row's first cell at the right edge.
    SynthClick(Left.Tree, {30, RowY});
    EXPECT_EQ(Left.Tree->FocusedColumn(), 0);
    auto Shown = Right.RowsPicture();
    auto LeftShown = Left.RowsPicture();
    auto Expected = Mirrored(*LeftShown);
    EXPECT_TRUE(SamePicture(*Shown, *Expected, "right-to-left-clicked"));

    // Left of the columns there is no cell.
    SynthClick(Right.Tree, {20, RowY});
    THitInfo Hit;
    Right.Tree->GetHitTestInfoAt(20, RowY, true, Hit);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiNowhere));
    // The image of a row is hit where it is drawn, at its cell's leading edge.
    const TRect Image =
        ColorBox(Shown->Canvas(), TRect{W - 60, 0, W, Shown->Height()}, clRed,
                 TRect{W - 60, 0, W, Right.Tree->GetDisplayRect(Right.Rows[0], 0, false).Bottom});
    ASSERT_FALSE(Image.IsEmpty());
    Right.Tree->GetHitTestInfoAt((Image.Left + Image.Right) / 2, (Image.Top + Image.Bottom) / 2, true, Hit);
    EXPECT_EQ(Hit.HitNode, Right.Rows[0]);
    EXPECT_TRUE(Hit.HitPositions.Contains(hiOnNormalIcon));

    // A click on the header's first column from the right reaches it.
    SynthClick(Right.Tree, {W - 20, -Right.Tree->Header()->Height() / 2});
    SynthClick(Right.Tree, {W - 150, -Right.Tree->Header()->Height() / 2});
    ASSERT_EQ(Right.Log.size(), 2u);
    EXPECT_EQ(Right.Log[0], "header 0");
    EXPECT_EQ(Right.Log[1], "header 2");
}

// Wherever the columns lie, scrolled or not, fixed or not, from the left or from the right, the
// hit test finds at each point of a row the column whose colour is drawn there.
TEST(RightToLeft, TheHitTestFindsTheColumnDrawnAtEachPoint) {
    SCREEN_TEST();
    const struct {
        const char* Name;
        TBiDiMode Mode;
        std::vector<int> Widths;
        bool FirstFixed;
        int Scroll; // pixels scrolled from the start
    } Cases[] = {
        {"narrow from the left", bdLeftToRight, {60, 50, 70}, false, 0},
        {"narrow from the right", bdRightToLeft, {60, 50, 70}, false, 0},
        {"wide, scrolled from the left", bdLeftToRight, {200, 200, 200}, false, 150},
        {"wide, scrolled from the right", bdRightToLeft, {200, 200, 200}, false, 150},
        {"wide with a fixed column", bdLeftToRight, {80, 200, 200}, true, 150},
        {"narrow from the right with a fixed column", bdRightToLeft, {60, 50, 70}, true, 0},
    };
    const TColor Colors[] = {clYellow, clAqua, clLime};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreeScreen S(300, 80);
        TScreenTree& T = *S.Tree;
        T.TreeOptions()->SetAutoOptions(T.TreeOptions()->AutoOptions() +
                                        TLTAutoOptions{toAutoBidiColumnOrdering});
        T.TreeOptions()->SetPaintOptions({});
        for (std::size_t I = 0; I < C.Widths.size(); ++I) {
            TLeanTreeColumn* Column = T.Header()->Columns()->Add();
            Column->SetWidth(C.Widths[I]);
            Column->SetColor(Colors[I]);
            if (I == 0 && C.FirstFixed) Column->SetOptions(Column->Options() + TLTColumnOptions{coFixed});
        }
        T.Header()->SetOptions(T.Header()->Options() + TLTHeaderOptions{hoVisible});
        T.SetBiDiMode(C.Mode);
        PLeanNode Row = S.Add(nullptr, {u"", u"", u""});
        // Scrolled towards the far end by Scroll pixels.
        T.SetOffsetX(C.Mode == bdLeftToRight ? -C.Scroll
                                             : -(static_cast<int>(T.RangeX()) - T.ClientWidth() - C.Scroll));
        auto Picture = S.Grab();
        const int Top = T.Header()->Height();
        const TRect Cell = T.GetDisplayRect(Row, ColumnNone, false);
        const int Y = (Cell.Top + Cell.Bottom) / 2;
        int Found = 0;
        for (int X = 0; X < T.ClientWidth(); X += 5) {
            TColumnIndex Drawn = ColumnNotFound;
            for (int I = 0; I < 3; ++I)
                if (PixelOf(*Picture, X, Top + Y) == TColor(ColorToRGB(Colors[I]))) Drawn = I;
            THitInfo Hit;
            T.GetHitTestInfoAt(X, Y, true, Hit);
            EXPECT_EQ(Hit.HitColumn, Drawn) << "at " << X;
            Found += Drawn >= 0;
        }
        EXPECT_GT(Found, 20);
    }
}

TEST(RightToLeft, AColumnFollowsTheTreesReadingOrderAndColour) {
    TLeanStringTree Tree(nullptr);
    Tree.SetBiDiMode(bdRightToLeft);
    TLeanTreeColumn* Column = Tree.Header()->Columns()->Add();
    EXPECT_EQ(Column->BiDiMode(), bdRightToLeft) << "a new column reads as its tree does";
    Tree.SetBiDiMode(bdLeftToRight);
    EXPECT_EQ(Column->BiDiMode(), bdLeftToRight);
    Tree.SetColor(clAqua);
    EXPECT_EQ(Column->Color(), clAqua);
    Column->SetColor(clYellow); // a colour of its own
    Tree.SetColor(clLime);
    EXPECT_EQ(Column->Color(), clYellow);
}

// A direction that comes from the form, also after the tree was placed, turns the tree as one set
// on it does.
TEST(RightToLeft, ATreeTakesItsFormsDirection) {
    SCREEN_TEST();
    TThreeColumns Set(bdRightToLeft), FromForm(bdLeftToRight);
    FromForm.Tree->SetParentBiDiMode(true);
    FromForm.Form.SetBiDiMode(bdRightToLeft);
    EXPECT_EQ(FromForm.Tree->BiDiMode(), bdRightToLeft);
    EXPECT_EQ(FromForm.Tree->Header()->Columns()->Items(1)->BiDiMode(), bdRightToLeft);
    auto Shown = FromForm.RowsPicture();
    auto Expected = Set.RowsPicture();
    EXPECT_TRUE(SamePicture(*Shown, *Expected, "direction-from-the-form"));
}

TEST(RightToLeft, AColumnScrolledIntoViewShowsWholeBesideTheFixedOnes) {
    SCREEN_TEST();
    const struct {
        const char* Name;
        TBiDiMode Mode;
        bool FirstFixed;
    } Cases[] = {
        {"from the left", bdLeftToRight, false},
        {"from the left with a fixed column", bdLeftToRight, true},
        {"from the right", bdRightToLeft, false},
        // Read from the right but laid out from the left: the offset counts from the side the
        // columns are laid out from, as the painting and the scroll bar count it, not from the
        // reading side, which would scroll the wrong way.
        {"read from the right, laid out from the left", bdRightToLeftReadingOnly, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreeScreen S(300, 80);
        TScreenTree& T = *S.Tree;
        for (int Width : {80, 200, 200, 200}) {
            TLeanTreeColumn* Column = T.Header()->Columns()->Add();
            Column->SetWidth(Width);
            if (C.FirstFixed && T.Header()->Columns()->Count() == 1)
                Column->SetOptions(Column->Options() + TLTColumnOptions{coFixed});
        }
        T.Header()->SetOptions(T.Header()->Options() + TLTHeaderOptions{hoVisible});
        T.SetBiDiMode(C.Mode);
        PLeanNode Row = S.Add(nullptr, {u"", u"", u"", u""});
        // The part of the window that the scrolled columns show in.
        const int Start = C.FirstFixed ? 80 : 0;
        for (TColumnIndex Column : {3, 1, 2, 0, 3}) {
            SCOPED_TRACE(Column);
            EXPECT_TRUE(T.ScrollIntoView(Column, false));
            const TRect Cell = T.GetDisplayRect(Row, Column, false);
            if (C.FirstFixed && Column == 0) {
                EXPECT_EQ(Cell.Left, 0);
                continue;
            }
            EXPECT_GE(Cell.Left, Start);
            EXPECT_LE(Cell.Right, T.ClientWidth());
        }
        EXPECT_TRUE(T.ScrollIntoView(2, true));
        const TRect Cell = T.GetDisplayRect(Row, 2, false);
        EXPECT_NEAR((Cell.Left + Cell.Right) / 2, (Start + T.ClientWidth()) / 2, 1);
    }
}

// A column may read the other way from its tree: a point on its row hits the image and the text
// where that column draws them, from the column's own leading edge.
TEST(RightToLeft, ARowIsHitAsItsColumnReadsWhateverTheTreeReads) {
    SCREEN_TEST();
    const struct {
        const char* Name;
        TBiDiMode Tree, Column;
    } Cases[] = {
        {"tree from the left, column from the right", bdLeftToRight, bdRightToLeft},
        {"tree from the right, column from the left", bdRightToLeft, bdLeftToRight},
        {"both from the right", bdRightToLeft, bdRightToLeft},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTreeScreen S(300, 80);
        TScreenTree& T = *S.Tree;
        T.TreeOptions()->SetPaintOptions({toShowRoot});
        T.SetImages(S.Images.get());
        T.Header()->Columns()->Add()->SetWidth(300);
        T.Header()->SetOptions(T.Header()->Options() + TLTHeaderOptions{hoVisible});
        T.SetBiDiMode(C.Tree);
        T.Header()->Columns()->Items(0)->SetBiDiMode(C.Column);
        ASSERT_EQ(T.Header()->Columns()->Items(0)->BiDiMode(), C.Column);
        PLeanNode Row = S.Add(nullptr, {u"Blink"});
        S.ImageOf[Row] = 0;

        auto Picture = S.Grab();
        const int Top = T.Header()->Height();
        const TRect Cell = T.GetDisplayRect(Row, 0, false);
        const TRect Image = ColorBox(Picture->Canvas(), TRect{0, Top, 300, Picture->Height()}, clRed,
                                     TRect{0, Top + Cell.Top, 300, Top + Cell.Bottom});
        ASSERT_FALSE(Image.IsEmpty());
        // The image sits at the column's leading edge.
        EXPECT_EQ(Image.Left > 150, C.Column == bdRightToLeft);
        THitInfo Hit;
        T.GetHitTestInfoAt((Image.Left + Image.Right) / 2, (Image.Top + Image.Bottom) / 2 - Top, true, Hit);
        EXPECT_EQ(Hit.HitNode, Row);
        EXPECT_TRUE(Hit.HitPositions.Contains(hiOnNormalIcon));

        const TRect Text = T.GetDisplayRect(Row, 0, true);
        T.GetHitTestInfoAt((Text.Left + Text.Right) / 2, (Text.Top + Text.Bottom) / 2, true, Hit);
        EXPECT_TRUE(Hit.HitPositions.Contains(hiOnItemLabel));
        // Past the text's trailing end lies the row's far side, left of the text when read from
        // the right.
        const int Beyond = C.Column == bdRightToLeft ? Text.Left - 20 : Text.Right + 20;
        T.GetHitTestInfoAt(Beyond, (Text.Top + Text.Bottom) / 2, true, Hit);
        EXPECT_TRUE(Hit.HitPositions.Contains(C.Column == bdRightToLeft ? hiOnItemLeft : hiOnItemRight));
    }
}
