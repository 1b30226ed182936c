// The paint options read wherever the grid paints, checked on grabbed pixels: the active record's
// colour, alternating rows and the background picture under text and check-box cells, the
// first-row and first-column pictures under titles and the indicator, the areas right of the
// last column and below the last record, the check-box styles with their read-only look, and
// themed titles that light up under the mouse and when pressed. Over datasets in memory and in
// SQLite.
#include "dataaware/foundation/daIntl.h"
#include "dataaware/grids/GridOptionsTestSupport.h"
#include "support/PictureCompare.h"

#include <functional>

namespace {

class GridPaintOptions : public ::testing::TestWithParam<TDataSetKind> {};

constexpr TColor Green = static_cast<TColor>(0x00C000);

// A grab of the grid read in its client coordinates.
struct TGridPicture {
    std::unique_ptr<TBitmap> B;
    TPoint Ofs;
    explicit TGridPicture(TdaDBGrid* Grid) : B(GrabControl(Grid)) {
        const TPoint Screen = Grid->Parent()->ClientToScreen(TPoint{Grid->Left(), Grid->Top()});
        Ofs = TPoint{Grid->ClientOrigin().X - Screen.X, Grid->ClientOrigin().Y - Screen.Y};
    }
    TColorRef At(int X, int Y) const { return RgbOf(*B, X + Ofs.X, Y + Ofs.Y); }
    // A point near the top-left corner of a cell: clear of its text and its box.
    TColorRef Corner(TdaDBGrid* Grid, int Col, int Row) const {
        const TRect R = Grid->CellRect(Col, Row);
        return At(R.Left + 2, R.Top + 3);
    }
};

TColorRef Rgb(TColor C) {
    return ColorToRGB(C);
}

void CheckBoxes(TdaDBGrid* Grid) {
    Grid->ControlType()->Add(u"FLAG;CheckBox;True;False");
    Grid->ControlType()->Add(u"YN;CheckBox;Y;N");
}

// A picture of one colour for the background.
void SetPicture(TdaDBGrid* Grid, TColor Color, TdaBackgroundOptions Options) {
    TBitmap Tile(8, 8);
    Tile.Canvas()->Brush()->SetColor(Color);
    Tile.Canvas()->FillRect(TRect(0, 0, 8, 8));
    TPicture P;
    P.SetGraphic(&Tile);
    Grid->PaintOptions()->SetBackgroundBitmap(&P);
    Grid->PaintOptions()->SetBackgroundOptions(Options);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, GridPaintOptions, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(GridPaintOptions, EachRowColourReachesTextAndCheckBoxCells) {
    // Record 1 is current, its NAME cell the current cell; record 2 an alternating row.
    enum TOption { ActiveRecord, Alternating, Picture };
    struct Case {
        TOption Option;
        const char* What;
        int Row;
        TColor Expected;
    };
    const Case Cases[] = {
        {ActiveRecord, "the active record's colour on the current row", 1, clYellow},
        {ActiveRecord, "not on another row", 2, clWhite},
        {Alternating, "the alternating colour on the second row", 2, clAqua},
        {Alternating, "not on the first", 3, clWhite},
        {Picture, "the background picture under every row", 3, Green},
    };
    for (const Case& C : Cases) {
        TFlagsForm F(GetParam());
        CheckBoxes(F.Grid);
        if (C.Option == ActiveRecord) F.Grid->PaintOptions()->SetActiveRecordColor(clYellow);
        if (C.Option == Alternating) {
            F.Grid->PaintOptions()->SetAlternatingRowColor(clAqua);
            F.Grid->PaintOptions()->SetAlternatingRowRegions({arrDataColumns});
        }
        if (C.Option == Picture) SetPicture(F.Grid, Green, {coFillDataCells});
        F.Bind();
        F.Grid->SetActiveField(u"NAME");
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        for (const char16_t* Field : {u"ID", u"FLAG", u"YN"})
            EXPECT_EQ(P.Corner(F.Grid, F.ColOf(Field), C.Row), Rgb(C.Expected))
                << C.What << " in " << U8(Field);
        if (C.Option == ActiveRecord) {
            EXPECT_EQ(P.Corner(F.Grid, F.ColOf(u"NAME"), 1), Rgb(clHighlight))
                << "the current cell stays highlighted";
            Keep(*P.B, "grid-active-record-colour");
        }
        if (C.Option == Alternating) Keep(*P.B, "grid-alternating-checkboxes");
    }
}

TEST_P(GridPaintOptions, ThePictureShowsRightOfTheColumnsAndBelowTheRecords) {
    struct Case {
        TdaPadColumnStyle Style;
        TColor Right, Below;
        const char* What;
    };
    const Case Cases[] = {
        {pcsPlain, Green, Green, "plain: the picture everywhere"},
        {pcsPadHeader, Green, Green, "header pad: the picture under the padded title"},
        {pcsPadHeaderAndData, clBtnFace, clBtnFace, "header and data pad: the fixed colour"},
    };
    for (const Case& C : Cases) {
        TFlagsForm F(GetParam(), 3, false, 520);
        SetPicture(F.Grid, Green, {coFillDataCells});
        F.Grid->SetPadColumnStyle(C.Style);
        F.Bind();
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        const TRect Last = F.Grid->CellRect(F.Grid->ColCount() - 1, 2);
        ASSERT_LT(Last.Right + 20, F.Grid->ClientWidth()) << "room right of the columns";
        EXPECT_EQ(P.At(Last.Right + 10, Last.Top + 4), Rgb(C.Right)) << C.What;
        const TRect Below = F.Grid->CellRect(2, 3);
        EXPECT_EQ(P.At(Below.Left + 5, Below.Bottom + 20), Rgb(C.Below)) << C.What;
        if (C.Style == pcsPadHeader) {
            EXPECT_EQ(P.At(Last.Right + 10, 4), Rgb(clBtnFace)) << "the title strip is padded";
        }
        if (C.Style == pcsPlain) Keep(*P.B, "grid-background-pad");
    }
}

// The pad area's title strip is raised as the titles are: a light line along its top where the
// pad is painted (a pad style or the background picture), and with the header pad alone a dark
// line under it.
TEST_P(GridPaintOptions, ThePadAreasTitleStripHasALightTopAndWithTheHeaderPadADarkBottom) {
    struct Case {
        TdaPadColumnStyle Style;
        bool Picture, LightTop, DarkBottom;
        const char* What;
    };
    const Case Cases[] = {
        {pcsPadHeaderAndData, false, true, false, "header and data pad"},
        {pcsPadHeader, false, true, true, "header pad"},
        {pcsPlain, true, true, false, "plain over the picture"},
        {pcsPlain, false, false, false, "plain"},
    };
    for (const Case& C : Cases) {
        TFlagsForm F(GetParam(), 3, false, 520);
        F.Grid->SetColor(clYellow);
        if (C.Picture) SetPicture(F.Grid, Green, {coFillDataCells});
        F.Grid->SetPadColumnStyle(C.Style);
        F.Bind();
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        const TRect Last = F.Grid->CellRect(F.Grid->ColCount() - 1, 0);
        ASSERT_LT(Last.Right + 20, F.Grid->ClientWidth()) << "room right of the columns";
        // The strip's lines in the grab, clear of the pad's left edge.
        const auto Line = [&](int Y) {
            return TRect(Last.Right + 2 + P.Ofs.X, Y + P.Ofs.Y, F.Grid->ClientWidth() + P.Ofs.X,
                         Y + 1 + P.Ofs.Y);
        };
        const TRect Top = Line(Last.Top), Bottom = Line(Last.Bottom);
        auto Light = NewCanvasBitmap(Top.Width(), 1, F.Grid->LineColors()->HighlightColor());
        auto Dark = NewCanvasBitmap(Bottom.Width(), 1, F.Grid->LineColors()->FixedColor());
        const TRect Whole(0, 0, Top.Width(), 1);
        auto ShownTop = PartOfPicture(*P.B, Top), ShownBottom = PartOfPicture(*P.B, Bottom);
        if (C.LightTop)
            EXPECT_TRUE(SamePicture(*ShownTop, *Light, std::string(C.What) + "-top"));
        else
            EXPECT_TRUE(
                DifferentPictures(*ShownTop, *Light, Whole, Top.Width(), std::string(C.What) + "-top"));
        if (C.DarkBottom)
            EXPECT_TRUE(SamePicture(*ShownBottom, *Dark, std::string(C.What) + "-bottom"));
        else
            EXPECT_TRUE(DifferentPictures(*ShownBottom, *Dark, Whole, Bottom.Width(),
                                          std::string(C.What) + "-bottom"));
        if (C.Style == pcsPadHeader) Keep(*P.B, "grid-pad-header-strip");
    }
}

// Without column lines the last column still ends in a raised edge: a dark line from the top down
// the titles and, with a pad, down the records too, with a light one right of it; a plain grid
// closes its titles only.
TEST_P(GridPaintOptions, TheLastColumnEndsInARaisedEdgeWithoutColumnLines) {
    struct Case {
        TdaPadColumnStyle Style;
        bool DarkDownTheRecords;
        const char* What;
    };
    const Case Cases[] = {
        {pcsPadHeaderAndData, true, "header and data pad"},
        {pcsPlain, false, "plain"},
    };
    for (const Case& C : Cases) {
        TFlagsForm F(GetParam(), 3, false, 520);
        F.Grid->SetColor(clYellow);
        F.Grid->SetPadColumnStyle(C.Style);
        TdaDBGridOptions O = F.Grid->Options();
        O.Exclude(dgColLines);
        F.Grid->SetOptions(O);
        F.Bind();
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        const TRect Title = F.Grid->CellRect(F.Grid->ColCount() - 1, 0);
        const TRect LastRecord = F.Grid->CellRect(F.Grid->ColCount() - 1, 3);
        ASSERT_LT(Title.Right + 20, F.Grid->ClientWidth()) << "room right of the columns";
        // A one-pixel column of the grab, in client coordinates.
        const auto Strip = [&](int X, int Top, int Bottom) {
            return PartOfPicture(*P.B, TRect(X + P.Ofs.X, Top + P.Ofs.Y, X + 1 + P.Ofs.X, Bottom + P.Ofs.Y));
        };
        const auto Plain = [](int H, TColor Color) { return NewCanvasBitmap(1, H, Color); };
        const TColor Dark = F.Grid->LineColors()->FixedColor(),
                     Light = F.Grid->LineColors()->HighlightColor();
        const int X = Title.Right, Records = LastRecord.Bottom - Title.Bottom - 1;
        EXPECT_TRUE(SamePicture(*Strip(X, 0, Title.Bottom), *Plain(Title.Bottom, Dark),
                                std::string(C.What) + "-titles"));
        auto Down = Strip(X, Title.Bottom + 1, LastRecord.Bottom);
        if (C.DarkDownTheRecords) {
            EXPECT_TRUE(SamePicture(*Down, *Plain(Records, Dark), std::string(C.What) + "-records"));
            EXPECT_TRUE(SamePicture(*Strip(X + 1, 0, LastRecord.Bottom), *Plain(LastRecord.Bottom, Light),
                                    std::string(C.What) + "-light"));
            Keep(*P.B, "grid-last-column-edge");
        } else {
            EXPECT_TRUE(DifferentPictures(*Down, *Plain(Records, Dark), TRect(0, 0, 1, Records), Records / 2,
                                          std::string(C.What) + "-records"));
        }
    }
}

// The grid fills only what its cells leave: every pixel of the client area is painted anew all the
// same, whatever the window showed before, in each look and with the records short of the rows.
TEST_P(GridPaintOptions, APaintCoversEveryPixelOfTheClientArea) {
    const struct {
        const char* Name;
        int Records;
        std::function<void(TFlagsForm&)> Set;
    } Cases[] = {
        {"plain, rows below the records", 4, [](TFlagsForm&) {}},
        {"more records than rows", 30, [](TFlagsForm&) {}},
        {"alternating rows and the active record's colour", 30,
         [](TFlagsForm& F) {
             F.Grid->PaintOptions()->SetAlternatingRowColor(clAqua);
             F.Grid->PaintOptions()->SetAlternatingRowRegions({arrDataColumns, arrFixedColumns});
             F.Grid->PaintOptions()->SetActiveRecordColor(clYellow);
         }},
        {"check boxes", 6, [](TFlagsForm& F) { CheckBoxes(F.Grid); }},
        {"no lines, no indicator, row select", 30,
         [](TFlagsForm& F) {
             F.Grid->SetOptions(F.Grid->Options() - TdaDBGridOptions{dgColLines, dgRowLines, dgIndicator} +
                                TdaDBGridOptions{dgRowSelect});
         }},
        {"the editor shown", 6,
         [](TFlagsForm& F) {
             F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgEditing, dgAlwaysShowEditor});
         }},
        {"a wide grid", 6, [](TFlagsForm& F) { F.Grid->SetWidth(640); }},
        {"scrolled right", 6,
         [](TFlagsForm& F) {
             F.Grid->SetWidth(120);
             F.Grid->SetLeftCol(F.Grid->LeftCol() + 1);
         }},
    };
    for (const auto& C : Cases) {
        TFlagsForm F(GetParam(), C.Records);
        F.Bind();
        C.Set(F);
        ProcessMessages();
        // The picture drawn over, outside a paint, with a colour the grid never shows.
        TCanvas* Canvas = F.Grid->Canvas();
        Canvas->Brush()->SetColor(clFuchsia);
        Canvas->FillRect(F.Grid->ClientRect());
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        int Left = 0;
        for (int Y = 0; Y < F.Grid->ClientHeight(); ++Y)
            for (int X = 0; X < F.Grid->ClientWidth(); ++X)
                Left += P.At(X, Y) == Rgb(clFuchsia);
        EXPECT_EQ(Left, 0) << C.Name;
    }
}

TEST_P(GridPaintOptions, TitlesAndTheIndicatorTakeTheirPicturesAndTheFixedFill) {
    TFlagsForm F(GetParam());
    SetPicture(F.Grid, Green, {coFillDataCells, coBlendFixedRow, coBlendFixedColumn});
    F.Bind();
    F.Grid->SetActiveField(u"NAME");
    F.Grid->Invalidate();
    ProcessMessages();
    TdaGridPaintOptions* O = F.Grid->PaintOptions();
    ASSERT_TRUE(O->Row1Bitmap && O->Column1Bitmap);
    TGridPicture P(F.Grid);
    const TRect Title = F.Grid->CellRect(F.ColOf(u"YN"), 0);
    const TColorRef TitlePicture = ColorToRGB(O->Row1Bitmap->PixelColor(Title.Left + 4, Title.Top + 4));
    EXPECT_NE(TitlePicture, Rgb(clBtnFace)) << "the tinted picture differs from the plain title colour";
    EXPECT_EQ(P.At(Title.Left + 4, Title.Top + 4), TitlePicture);
    const TRect Indicator = F.Grid->CellRect(0, 3);
    EXPECT_EQ(P.At(Indicator.Left + 2, Indicator.Top + 3),
              ColorToRGB(O->Column1Bitmap->PixelColor(Indicator.Left + 2, Indicator.Top + 3)));
    Keep(*P.B, "grid-fixed-pictures");
}

TEST_P(GridPaintOptions, CheckBoxStylesWithAndWithoutVisualStylesAndTheReadOnlyLook) {
    struct Case {
        TdaCheckBoxInGridStyle Style;
        bool Themed;
    };
    const Case Cases[] = {{cbStyleCheckmark, false}, {cbStyleCheckmarkFlat, false}, {cbStyleXmark, false},
                          {cbStyleAuto, false},      {cbStyleCheckmark, true},      {cbStyleXmark, true}};
    const TdaCheckBoxInGridStyle Old = daGlobalIntl->CheckBoxInGridStyle();
    for (const Case& C : Cases) {
        TVisualStyles Styles(C.Themed);
        daGlobalIntl->SetCheckBoxInGridStyle(C.Style);
        TFlagsForm F(GetParam());
        CheckBoxes(F.Grid);
        F.DS->FieldByName(u"YN")->SetReadOnly(true);
        F.Bind();
        F.Grid->SetActiveField(u"NAME");
        F.Grid->Invalidate();
        ProcessMessages();
        TGridPicture P(F.Grid);
        const std::string What = "style " + std::to_string(int(C.Style)) + (C.Themed ? " themed" : "");
        // FLAG is ticked on row 3 (record 3), clear on row 2; YN is read-only.
        for (int Row : {2, 3})
            for (const char16_t* Field : {u"FLAG", u"YN"}) {
                const TRect R = F.Grid->CellRect(F.ColOf(Field), Row);
                const int L = (R.Left + R.Right - 10) / 2, T = (R.Top + R.Bottom - 10) / 2;
                const bool Checked = Row == 3, ReadOnly = Field == String(u"YN");
                const std::string Where = What + " " + U8(Field) + " row " + std::to_string(Row);
                auto Dark = [&](int X, int Y) {
                    const TColorRef Px = P.At(X, Y);
                    return GetRValue(Px) + GetGValue(Px) + GetBValue(Px) < 3 * 0xB0;
                };
                int Marks = 0;
                for (int Y = T + 2; Y < T + 8; ++Y)
                    for (int X = L + 2; X < L + 8; ++X)
                        Marks += Dark(X, Y) ? 1 : 0;
                EXPECT_EQ(Marks > 0, Checked) << Where;
                if (C.Themed && C.Style == cbStyleCheckmark) {
                    // The themed box: its frame one pixel outside, greyed when read-only.
                    EXPECT_EQ(P.At(L - 1, T - 1), ReadOnly ? TColorRef(0xBCBCBC) : TColorRef(0x707070))
                        << Where;
                    if (!Checked) {
                        EXPECT_EQ(P.At(L + 4, T + 4), ReadOnly ? TColorRef(0xF4F4F4) : TColorRef(0xFFFFFF))
                            << Where;
                    }
                    continue;
                }
                // The classic box: a sunken edge (raised lower right) or a flat one; an inactive
                // face when read-only.
                const bool Flat = C.Style == cbStyleCheckmarkFlat;
                EXPECT_EQ(P.At(L + 9, T + 9) == Rgb(clBtnHighlight), !Flat) << Where;
                if (!Checked) {
                    EXPECT_EQ(P.At(L + 4, T + 4), Rgb(ReadOnly ? clBtnFace : clWindow)) << Where;
                }
                // The X mark reaches both upper corners of the face; a tick does not.
                const bool X = Dark(L + 3, T + 3) && Dark(L + 6, T + 3);
                EXPECT_EQ(X, Checked && C.Style == cbStyleXmark) << Where;
            }
        Keep(*P.B,
             ("grid-checkbox-style-" + std::to_string(int(C.Style)) + (C.Themed ? "-themed" : "")).c_str());
    }
    daGlobalIntl->SetCheckBoxInGridStyle(Old);
}

TEST_P(GridPaintOptions, ThemedTitlesLightUpUnderTheMouseAndWhenPressed) {
    TVisualStyles Styles(true);
    TFlagsForm F(GetParam());
    F.Grid->SetTitleButtons(true);
    int Clicks = 0;
    F.Grid->OnTitleButtonClick = [&](TObject*, const String&) { ++Clicks; };
    F.Bind();
    const int Name = F.ColOf(u"NAME"), Yn = F.ColOf(u"YN");
    auto Face = [&](int Col) { return TGridPicture(F.Grid).Corner(F.Grid, Col, 0); };
    // The header item's faces (as colours: blue in the high byte).
    const TColorRef Normal = 0xFAFAFA, Hot = 0xFFF3E5, Pressed = 0xF7E4CC;
    ProcessMessages();
    EXPECT_EQ(Face(Name), Normal);
    EXPECT_EQ(TGridPicture(F.Grid).Corner(F.Grid, 0, 2), Normal) << "the indicator is a header item too";
    MouseMessage(F.Grid, WM_MOUSEMOVE, F.Center(Name, 0));
    ProcessMessages();
    EXPECT_EQ(Face(Name), Hot);
    EXPECT_EQ(Face(Yn), Normal);
    Keep(*TGridPicture(F.Grid).B, "grid-themed-title-hot");
    MouseDownMessage(F.Grid, F.Center(Name, 0));
    ProcessMessages();
    EXPECT_EQ(Face(Name), Pressed);
    Keep(*TGridPicture(F.Grid).B, "grid-themed-title-pressed");
    MouseUpMessage(F.Grid, F.Center(Name, 0));
    ProcessMessages();
    EXPECT_EQ(Clicks, 1);
    MouseMessage(F.Grid, WM_MOUSEMOVE, F.Center(Yn, 0));
    ProcessMessages();
    EXPECT_EQ(Face(Name), Normal);
    EXPECT_EQ(Face(Yn), Hot);
    F.Grid->Perform(CM_MOUSELEAVE, 0, 0);
    ProcessMessages();
    EXPECT_EQ(Face(Yn), Normal);
    // Without themes in the titles they are the plain raised cells again.
    F.Grid->SetDisableThemesInTitle(true);
    ProcessMessages();
    EXPECT_EQ(Face(Name), Rgb(clBtnFace));
}
