// A title dragged with the toolkit's own mouse events: its image follows the mouse below the
// title row, and arrows at the top of the title row mark where the column will land.
#include "dataaware/grids/GridOptionsTestSupport.h"

#include "dataaware/grids/MirrorTestSupport.h"
#include "platform/gui/ImgList.h"
#include "support/PictureCompare.h"

namespace {

// Part of a grabbed client area.
std::unique_ptr<TBitmap> Cut(const TClientShot& S, const TRect& R) {
    auto B = NewCanvasBitmap(R.Width(), R.Height());
    for (int Y = 0; Y < R.Height(); ++Y)
        for (int X = 0; X < R.Width(); ++X)
            B->Canvas()->SetPixels(X, Y, S.At(R.Left + X, R.Top + Y));
    return B;
}

TRect Inset(const TRect& R, int By) {
    return TRect(R.Left + By, R.Top + By, R.Right - By, R.Bottom - By);
}

TRect Shifted(const TRect& R, int DX, int DY) {
    return TRect(R.Left + DX, R.Top + DY, R.Right + DX, R.Bottom + DY);
}

struct TDragGrid : TFlagsForm {
    TVisualStyles Plain{false};
    TDragGrid(bool Group, bool RightToLeft) : TFlagsForm(dkMemory, 6) {
        if (RightToLeft) Grid->SetBiDiMode(bdRightToLeft);
        if (Group) {
            Grid->SetUseTFields(false);
            Grid->Selected()->SetText(u"ID\t8\tID\tF\nNAME\t12\tNAME\tF\nFLAG\t8\tFLAG\tF\tMarks\n"
                                      u"YN\t8\tYN\tF\tMarks\n");
        }
        Bind();
        for (const char16_t* Name : {u"ID", u"FLAG", u"YN"})
            Grid->SetColWidths(ColOf(Name), 60);
        Grid->SetColWidths(ColOf(u"NAME"), 90);
        ProcessMessages();
    }
};

} // namespace

TEST(GridTitleDrag, TheDraggedTitleFollowsTheMouseAndArrowsMarkWhereItLands) {
    const struct {
        const char* Name;
        const char16_t* From;
        const char16_t* To;
        bool Band; // the group band of FLAG and YN is dragged
        bool RightToLeft;
    } Cases[] = {{"to-the-right", u"ID", u"FLAG", false, false},
                 {"to-the-left", u"YN", u"NAME", false, false},
                 {"a-group-band", u"FLAG", u"ID", true, false},
                 {"right-to-left-on", u"ID", u"FLAG", false, true},
                 {"right-to-left-back", u"YN", u"NAME", false, true}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TDragGrid G(Case.Band, Case.RightToLeft);
        const int From = G.ColOf(Case.From), To = G.ColOf(Case.To);
        const TClientShot Before(G.Grid);
        // Where the grid shows a cell laid out at R.
        const int Client = G.Grid->ClientWidth();
        auto Shown = [&](const TRect& R) { return Case.RightToLeft ? Mirrored(R, Client) : R; };
        const TRect Title = Shown(G.Grid->CellRect(From, 0));
        // A band is pressed in the title's upper half, a plain title anywhere.
        const TPoint Press{(Title.Left + Title.Right) / 2, Title.Top + 3};
        const TRect Target = G.Grid->CellRect(To, 0);
        const TRect TargetShown = Shown(Target);
        const TPoint Over{(TargetShown.Left + TargetShown.Right) / 2, Press.Y};
        SynthMouse(G.Grid, smDown, Press);
        SynthMouse(G.Grid, smMove, TPoint{Press.X + (Over.X > Press.X ? 10 : -10), Press.Y});
        SynthMouse(G.Grid, smMove, Over);
        ProcessMessages();
        ASSERT_TRUE(G.Grid->TitleDragging());
        const TClientShot During(G.Grid);
        Keep(*During.Pic, (std::string("grid-title-drag-") + Case.Name).c_str());

        // The image: the title as the grid shows it, moved with the mouse and 15 pixels down.
        const int DX = Over.X - Press.X, DY = G.Grid->DragVertOffset();
        if (!Case.Band) {
            const TRect Own = Inset(Title, 1);
            EXPECT_TRUE(SamePicture(*Cut(During, Shifted(Own, DX, DY)), *Cut(Before, Own), "image"));
        } else {
            // The band on top, each member's title below it.
            TRect Band;
            int E, S;
            G.Grid->GroupNameCellRect(From, 0, Band, false, E, S);
            ASSERT_EQ(E - S, 1);
            Band = Shown(Band);
            EXPECT_TRUE(SamePicture(*Cut(During, Shifted(Inset(Band, 2), DX, DY)),
                                    *Cut(Before, Inset(Band, 2)), "band"));
            for (int C = S; C <= E; ++C) {
                TRect Member;
                G.Grid->TitleCellRect(C, 0, Member, false);
                Member = Inset(Shown(Member), 2);
                EXPECT_TRUE(SamePicture(*Cut(During, Shifted(Member, DX, DY)), *Cut(Before, Member),
                                        "member " + std::to_string(C)));
            }
        }

        // The arrows: the title row as before but for the pair around the landing edge, on the
        // target's left edge coming from the right and on its right edge coming from the left
        // (as the columns are laid out; mirrored on the screen).
        TCustomImageList* Arrows = daGridArrowGlyphs();
        const int W = Arrows->Width();
        const TRect Strip(0, 0, G.Grid->ClientWidth(), Arrows->Height());
        auto Expected = Cut(Before, Strip);
        const int Laid = To < From ? Target.Left : Target.Right;
        const int Edge = Case.RightToLeft ? Client - Laid : Laid;
        // None over the indicator.
        const bool OverIndicator = To < From && Laid - W < G.Grid->CellRect(0, 0).Right;
        if (!OverIndicator || Case.RightToLeft) Arrows->Draw(Expected->Canvas(), Edge - W, 0, daArrowRight);
        if (!OverIndicator || !Case.RightToLeft) Arrows->Draw(Expected->Canvas(), Edge, 0, daArrowLeft);
        EXPECT_TRUE(SamePicture(*Cut(During, Strip), *Expected, "arrows"));

        SynthMouse(G.Grid, smUp, Over);
        ProcessMessages();
        EXPECT_FALSE(G.Grid->TitleDragging());
        EXPECT_TRUE(SameAsAFullRepaint(G.Grid, "after")) << "nothing of the drag is left on the window";
        EXPECT_EQ(G.Grid->Fields(To - G.Grid->IndicatorOffset())->FieldName(), Case.From);
    }
}

TEST(GridTitleDrag, AWideTitlesImageStopsShortOfTheGridsEdge) {
    TDragGrid G(false, false);
    // The first column, so that the image's end lies inside the grid.
    const int Name = G.ColOf(u"ID");
    G.Grid->SetColWidths(Name, 2 * G.Grid->Width());
    ProcessMessages();
    const TClientShot Before(G.Grid);
    const TRect Title = G.Grid->CellRect(Name, 0);
    const TPoint Press{Title.Left + 20, Title.Top + 5};
    SynthMouse(G.Grid, smDown, Press);
    SynthMouse(G.Grid, smMove, TPoint{Press.X - 12, Press.Y});
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    const TClientShot During(G.Grid);
    Keep(*During.Pic, "grid-title-drag-wide");
    // The grid's width less 10, the vertical bar and the indicator with 2 more.
    const int Room = G.Grid->Width() - 10 - GetSystemMetrics(SM_CXVSCROLL) - (G.Grid->ColWidths(0) + 2);
    const int Left = Title.Left - 12, Y = Title.Top + G.Grid->DragVertOffset() + Title.Height() / 2;
    const TColor Face = ColorToRGB(G.Grid->TitleColor());
    EXPECT_EQ(ColorToRGB(During.At(Left + Room - 1, Y)), Face) << "the image's last column";
    EXPECT_EQ(During.At(Left + Room + 1, Y), Before.At(Left + Room + 1, Y)) << "past the image";
    EXPECT_NE(ColorToRGB(Before.At(Left + Room - 1, Y)), Face) << "a data cell lay under the image";
    SynthMouse(G.Grid, smUp, TPoint{Press.X - 12, Press.Y});
    ProcessMessages();
}

TEST(GridTitleDrag, WithTitleButtonsTheDraggedTitleAloneLosesItsRaisedEdge) {
    TDragGrid G(false, false);
    G.Grid->SetTitleButtons(true);
    ProcessMessages();
    const int Id = G.ColOf(u"ID"), Name = G.ColOf(u"NAME");
    const TRect Title = G.Grid->CellRect(Id, 0), Next = G.Grid->CellRect(Name, 0);
    const int Y = (Title.Top + Title.Bottom) / 2;
    const TClientShot Before(G.Grid);
    const TPoint Press{Title.Left + 10, Title.Top + 3};
    SynthMouse(G.Grid, smDown, Press);
    SynthMouse(G.Grid, smMove, TPoint{Press.X + 10, Press.Y});
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    const TClientShot During(G.Grid);
    const TColor Shadow = ColorToRGB(G.Grid->LineColors()->ShadowColor());
    EXPECT_EQ(ColorToRGB(Before.At(Title.Right - 1, Y)), Shadow);
    EXPECT_NE(ColorToRGB(During.At(Title.Right - 1, Y)), Shadow) << "the dragged title";
    EXPECT_EQ(ColorToRGB(During.At(Next.Right - 1, Y)), Shadow) << "its neighbour";
    SynthMouse(G.Grid, smUp, TPoint{Press.X + 10, Press.Y});
    ProcessMessages();
}

// Title buttons are raised where a title shows whole; one cut off by the grid's right edge keeps
// no right shadow edge there.
TEST(GridTitleDrag, ATitleCutOffByTheGridsEdgeShowsNoRightShadow) {
    TDragGrid G(false, false);
    G.Grid->SetTitleButtons(true);
    const int Name = G.ColOf(u"NAME");
    // NAME ends just at the client's edge: its line lies beyond it, so it is not whole.
    G.Grid->SetColWidths(Name, G.Grid->ClientWidth() - G.Grid->CellRect(Name, 0).Left);
    G.Grid->SetWidth(G.Grid->Width() - (G.Grid->ClientWidth() - G.Grid->CellRect(Name, 0).Right));
    ProcessMessages();
    const TRect Id = G.Grid->CellRect(G.ColOf(u"ID"), 0), Cut = G.Grid->CellRect(Name, 0);
    ASSERT_EQ(Cut.Right, G.Grid->ClientWidth());
    const int Y = (Id.Top + Id.Bottom) / 2;
    const TClientShot Shot(G.Grid);
    const TColor Shadow = ColorToRGB(G.Grid->LineColors()->ShadowColor());
    EXPECT_EQ(ColorToRGB(Shot.At(Id.Right - 1, Y)), Shadow) << "a whole title";
    EXPECT_NE(ColorToRGB(Shot.At(Cut.Right - 1, Y)), Shadow) << "the title cut off";
}

TEST(GridTitleDrag, ABandRunningUnderTheFixedColumnsIsDraggedWhole) {
    // FLAG scrolled out of view: the band of FLAG and YN starts under the indicator, its name
    // centred over both columns, near the indicator's edge.
    TDragGrid G(true, false);
    for (const char16_t* Name : {u"ID", u"NAME", u"FLAG", u"YN"})
        G.Grid->SetColWidths(G.ColOf(Name), 150);
    G.Grid->SetWidth(200);
    G.GoTo(3);
    G.Grid->SetLeftCol(G.ColOf(u"YN"));
    ProcessMessages();
    ASSERT_EQ(G.Grid->LeftCol(), G.ColOf(u"YN"));
    const TRect Title = G.Grid->CellRect(G.ColOf(u"YN"), 0);
    const TPoint Press{Title.Left + 40, Title.Top + 2};
    SynthMouse(G.Grid, smDown, Press);
    SynthMouse(G.Grid, smMove, TPoint{Press.X + 5, Press.Y});
    SynthMouse(G.Grid, smMove, Press);
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    const TClientShot During(G.Grid);
    Keep(*During.Pic, "grid-title-drag-band-under-fixed");
    // The band's image row over the indicator holds part of the group's name.
    const int Top = Title.Top + G.Grid->DragVertOffset(), Bottom = Top + Title.Height() / 2;
    int Dark = 0;
    for (int Y = Top; Y < Bottom; ++Y)
        for (int X = 0; X < Title.Left - 1; ++X)
            if ((ColorToRGB(During.At(X, Y)) & 0xFF) < 100) ++Dark;
    EXPECT_GT(Dark, 0);
    SynthMouse(G.Grid, smUp, Press);
    ProcessMessages();
}

TEST(GridTitleDrag, ADragWhoseMouseGoesToAnotherWindowEndsAndMovesNothing) {
    TDragGrid G(false, false);
    auto* Other = new TPanel(&G.Form);
    Other->SetParent(&G.Form);
    Other->SetBounds(0, 220, 100, 40);
    ProcessMessages();
    const TRect Id = G.Grid->CellRect(G.ColOf(u"ID"), 0), Flag = G.Grid->CellRect(G.ColOf(u"FLAG"), 0);
    const TPoint Press{Id.Left + 10, Id.Top + 5}, Over{(Flag.Left + Flag.Right) / 2, Id.Top + 5};
    SynthMouse(G.Grid, smDown, Press);
    SynthMouse(G.Grid, smMove, Over);
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    SetCaptureControl(Other); // as a menu or a dialog takes the mouse
    ProcessMessages();
    EXPECT_FALSE(G.Grid->TitleDragging());
    EXPECT_TRUE(SameAsAFullRepaint(G.Grid)) << "no image or arrows left behind";
    SetCaptureControl(nullptr);
    SynthMouse(G.Grid, smUp, Over);
    ProcessMessages();
    EXPECT_EQ(G.Grid->Fields(0)->FieldName(), u"ID") << "nothing moved";
}

namespace {

// A grid that lays its titles out its own way: each group band stands over its own column alone
// and reaches Extra pixels further down, and a plain title is dragged as its left half only.
class TOwnTitlesGrid : public TdaDBGrid {
public:
    using TdaDBGrid::TdaDBGrid;
    static constexpr int Extra = 4;
    void TitleCellRect(int ACol, int ARow, TRect& Rect, bool EntireTitle) const override {
        TdaDBGrid::TitleCellRect(ACol, ARow, Rect, EntireTitle);
        TRect Whole;
        TdaDBGrid::TitleCellRect(ACol, ARow, Whole, true);
        if (Rect.Top > Whole.Top) Rect.Top += Extra;
    }
    void GroupNameCellRect(int ACol, int ARow, TRect& Rect, bool VisibleOnly, int& EndCol,
                           int& StartCol) const override {
        TdaDBGrid::GroupNameCellRect(ACol, ARow, Rect, VisibleOnly, EndCol, StartCol);
        const TRect Cell = CellRect(ACol, 0);
        if (Rect.Bottom >= Cell.Bottom) return;
        StartCol = EndCol = ACol;
        Rect.Left = Cell.Left;
        Rect.Right = Cell.Right;
        Rect.Bottom += Extra;
    }
    void DragTitleCellRect(int ACol, TRect& Rect, int Y) const override {
        TdaDBGrid::DragTitleCellRect(ACol, Rect, Y);
        Rect.Right = Rect.Left + Rect.Width() / 2;
    }
};

struct TOwnTitlesForm : TFlagsForm {
    TVisualStyles Plain{false};
    TOwnTitlesGrid* Own;
    TOwnTitlesForm() : TFlagsForm(dkMemory, 6) {
        delete Grid;
        Grid = Own = new TOwnTitlesGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(0, 0, 440, 200);
        Grid->HandleNeeded();
        Grid->SetUseTFields(false);
        Grid->Selected()->SetText(u"ID\t8\tID\tF\nNAME\t12\tNAME\tF\nFLAG\t8\tFLAG\tF\tMarks\n"
                                  u"YN\t8\tYN\tF\tMarks\n");
        Grid->SetTitleButtons(true);
        Bind();
        for (const char16_t* Name : {u"ID", u"FLAG", u"YN"})
            Grid->SetColWidths(ColOf(Name), 60);
        Grid->SetColWidths(ColOf(u"NAME"), 90);
        ProcessMessages();
    }
    std::vector<String> Order() const {
        std::vector<String> Names;
        for (int C = Grid->IndicatorOffset(); C < Grid->ColCount(); ++C)
            Names.push_back(Grid->Fields(C - Grid->IndicatorOffset())->FieldName());
        return Names;
    }
};

} // namespace

// The grid asks a derived grid's title, group band and drag rectangles wherever it uses them: the
// title click, the band it drags and where the band's columns land, and the dragged image.
TEST(GridTitleDrag, ADerivedGridsTitleBandAndDragRectanglesRuleClicksAndDrags) {
    TOwnTitlesForm G;
    const int Flag = G.ColOf(u"FLAG");
    const TRect Title = G.Grid->CellRect(Flag, 0);
    const int Half = Title.Top + Title.Height() / 2, X = (Title.Left + Title.Right) / 2;

    // A title click in the band's longer part is the band's; below it, the column's.
    std::vector<String> Clicked;
    G.Grid->OnTitleButtonClick = [&](TObject*, const String& Name) { Clicked.push_back(Name); };
    for (const int Y : {Half + TOwnTitlesGrid::Extra / 2, Half + TOwnTitlesGrid::Extra + 2}) {
        SynthMouse(G.Grid, smDown, TPoint{X, Y});
        SynthMouse(G.Grid, smUp, TPoint{X, Y});
        ProcessMessages();
    }
    EXPECT_EQ(Clicked, (std::vector<String>{u"Marks", u"FLAG"}));

    // A plain title's image is the drag rectangle's: half the title, the rest shows what lay there.
    const int Id = G.ColOf(u"ID");
    const TRect IdTitle = G.Grid->CellRect(Id, 0);
    const TClientShot Before(G.Grid);
    const TPoint Press{IdTitle.Left + 10, IdTitle.Top + 3};
    SynthMouse(G.Grid, smDown, Press);
    SynthMouse(G.Grid, smMove, TPoint{Press.X + 4, Press.Y});
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    const TClientShot During(G.Grid);
    const int DX = 4, ImageY = IdTitle.Bottom + G.Grid->DragVertOffset() - 3;
    const TColor Face = ColorToRGB(G.Grid->TitleColor());
    EXPECT_EQ(ColorToRGB(During.At(IdTitle.Left + DX + IdTitle.Width() / 2 - 3, ImageY)), Face)
        << "the image's right end";
    const int Past = IdTitle.Left + DX + IdTitle.Width() / 2 + 4;
    EXPECT_EQ(During.At(Past, ImageY), Before.At(Past, ImageY)) << "past the image";
    SynthMouse(G.Grid, smUp, TPoint{Press.X + 4, Press.Y});
    ProcessMessages();
    EXPECT_EQ(G.Order(), (std::vector<String>{u"ID", u"NAME", u"FLAG", u"YN"})) << "dropped where it began";

    // FLAG's band, dragged onto ID, takes only the columns the derived grid puts under it.
    const TPoint BandPress{X, Title.Top + 3};
    const TPoint Over{(IdTitle.Left + IdTitle.Right) / 2, BandPress.Y};
    SynthMouse(G.Grid, smDown, BandPress);
    SynthMouse(G.Grid, smMove, TPoint{BandPress.X - 10, BandPress.Y});
    SynthMouse(G.Grid, smMove, Over);
    ProcessMessages();
    ASSERT_TRUE(G.Grid->TitleDragging());
    SynthMouse(G.Grid, smUp, Over);
    ProcessMessages();
    EXPECT_EQ(G.Order(), (std::vector<String>{u"FLAG", u"ID", u"NAME", u"YN"}));
}

// With the search row under the titles, the line between a group band and its columns' titles lies
// where the band ends and the titles begin.
TEST(GridTitleDrag, WithTheSearchRowTheBandsLowerEdgeIsDrawnWhereTheTitlesBegin) {
    TDragGrid G(true, false);
    G.Grid->SetShowSearchRow(true);
    ProcessMessages();
    const TClientShot Shot(G.Grid);
    for (const char16_t* Name : {u"FLAG", u"YN"}) {
        SCOPED_TRACE(StringToUtf8(Name));
        const int Col = G.ColOf(Name);
        TRect Own, Band;
        int E, S;
        G.Grid->TitleCellRect(Col, 0, Own, false);
        G.Grid->GroupNameCellRect(Col, 0, Band, false, E, S);
        ASSERT_EQ(Band.Bottom, Own.Top);
        const int X = Own.Left + 5;
        EXPECT_EQ(ColorToRGB(Shot.At(X, Own.Top - 1)), ColorToRGB(G.Grid->LineColors()->FixedColor()));
        EXPECT_EQ(ColorToRGB(Shot.At(X, Own.Top)), ColorToRGB(G.Grid->LineColors()->HighlightColor()));
    }
}
