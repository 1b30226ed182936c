// The tree's looks beyond plain rows: background pictures, blended selections and images,
// overlays and the band lines, grabbed from the offscreen window and probed.

#include "ScreenTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// An 8 x 8 picture of four 4 x 4 quarters: red, lime (top), blue, yellow (bottom).
std::unique_ptr<TPicture> Quarters() {
    TBitmap B(8, 8);
    const TColor Colors[4] = {clRed, clLime, clBlue, clYellow};
    for (int I = 0; I < 4; ++I) {
        B.Canvas()->Brush()->SetColor(Colors[I]);
        B.Canvas()->FillRect(Bounds(I % 2 * 4, I / 2 * 4, 4, 4));
    }
    auto P = std::make_unique<TPicture>();
    P->SetBitmap(&B);
    return P;
}

TColor Mix(TColor A, TColor B, int Factor) {
    const TColorRef X = ColorToRGB(A), Y = ColorToRGB(B);
    auto One = [&](int U, int V) { return (U * (255 - Factor) + V * Factor + 127) / 255; };
    return TColor(RGB(One(GetRValue(X), GetRValue(Y)), One(GetGValue(X), GetGValue(Y)),
                      One(GetBValue(X), GetBValue(Y))));
}

// Each channel within Tolerance of the expected colour.
void ExpectNear(TCanvas* C, int X, int Y, TColor Want, int Tolerance, const std::string& What) {
    const TColorRef Got = ColorToRGB(C->Pixels(X, Y)), W = ColorToRGB(Want);
    EXPECT_NEAR(GetRValue(Got), GetRValue(W), Tolerance) << What << " red at " << X << "," << Y;
    EXPECT_NEAR(GetGValue(Got), GetGValue(W), Tolerance) << What << " green at " << X << "," << Y;
    EXPECT_NEAR(GetBValue(Got), GetBValue(W), Tolerance) << What << " blue at " << X << "," << Y;
}

TEST(TreeLooks, BlendRectangleMixesChannelByChannel) {
    SCREEN_TEST();
    // One pixel of each bitmap: source B,G,R,A = 200,100,0,128; destination 40,80,120,255.
    auto Pixel = [](Byte B, Byte G, Byte R, Byte A) {
        auto Bitmap = std::make_unique<TBitmap>(3, 2);
        Bitmap->SetPixelFormat(pf32bit);
        for (int Y = 0; Y < 2; ++Y) {
            auto* Row = static_cast<Byte*>(Bitmap->ScanLine(Y));
            for (int X = 0; X < 3; ++X) {
                Row[4 * X] = B;
                Row[4 * X + 1] = G;
                Row[4 * X + 2] = R;
                Row[4 * X + 3] = A;
            }
        }
        return Bitmap;
    };
    struct TCase {
        int Mode, Alpha, Bias;
        std::array<int, 4> Result; // B, G, R, A of the destination pixel at (2, 1)
    };
    const TCase Cases[] = {
        {0, 0, 0, {40, 80, 120, 255}},  // nothing of the source
        {0, 255, 0, {199, 99, 0, 128}}, // S + (D - S) / 256, not exactly S
        {0, 128, 0, {120, 90, 60, 191}},
        {0, 128, 100, {220, 190, 160, 255}}, // the bias lifts and is clamped
        {0, 128, -100, {20, 0, 0, 91}},
        {1, 0, 0, {120, 90, 60, 191}},                     // the source's own alpha, 128
        {2, 128, 0, {80, 85, 90, 223}},                    // 128 * 128 / 256 = 64
        {3, 128, int(RGB(10, 20, 30)), {35, 50, 65, 127}}, // the colour in Bias over the destination alone
    };
    for (const TCase& C : Cases) {
        auto Source = Pixel(200, 100, 0, 128);
        auto Destination = Pixel(40, 80, 120, 255);
        // Mode 3 works on the destination at R itself.
        const TRect R = C.Mode == 3 ? TRect{2, 1, 3, 2} : TRect{0, 0, 1, 1};
        BlendRectangle(Source.get(), Destination.get(), R, TPoint{2, 1}, C.Mode, C.Alpha, C.Bias);
        const Byte* D = static_cast<const Byte*>(Destination->ScanLine(1)) + 8;
        EXPECT_EQ((std::array<int, 4>{D[0], D[1], D[2], D[3]}), C.Result)
            << C.Mode << " " << C.Alpha << " " << C.Bias;
        // Only the one pixel changed.
        const Byte* First = static_cast<const Byte*>(Destination->ScanLine(0));
        EXPECT_EQ((std::array<int, 4>{First[8], First[9], First[10], First[11]}),
                  (std::array<int, 4>{40, 80, 120, 255}));
    }
    auto Source = Pixel(1, 2, 3, 4);
    auto Narrow = Pixel(1, 2, 3, 4);
    Narrow->SetPixelFormat(pf24bit);
    EXPECT_THROW(BlendRectangle(Source.get(), Narrow.get(), TRect{0, 0, 1, 1}, TPoint{}, 0, 9, 0),
                 EAssertionFailed);
    EXPECT_THROW(BlendRectangle(nullptr, Source.get(), TRect{0, 0, 1, 1}, TPoint{}, 0, 9, 0),
                 EAssertionFailed);
}

} // namespace

TEST(TreeLooks, BackgroundPictureTiledOrPlacedUnderRowsAndBelowThem) {
    SCREEN_TEST();
    struct TCase {
        const char* Name;
        bool Static;
        int OffsetX, OffsetY;
        std::vector<TPixelCheck> Probes;
    };
    // Rows of 18 pixels; three rows end at 54, the empty area below continues the tiles.
    const std::vector<TCase> Cases = {
        {"tiled",
         false,
         0,
         0,
         {{150, 1, clLime},
          {150, 5, clYellow},
          {153, 20, clBlue},
          {161, 60, clBlue},
          {166, 58, clLime},
          {185, 42, clRed}}},
        {"tiled, moved", false, 2, 1, {{150, 0, clRed}, {150, 3, clBlue}, {148, 3, clYellow}}},
        {"static",
         true,
         100,
         20,
         {{101, 21, clRed}, {105, 25, clYellow}, {99, 21, clWhite}, {101, 29, clWhite}, {150, 1, clWhite}}},
        {"static below the rows", true, 150, 60, {{151, 61, clRed}, {155, 65, clYellow}, {149, 61, clWhite}}},
    };
    TTempFolder Folder;
    for (const TCase& C : Cases) {
        TTreeScreen S(200, 80);
        TScreenTree& T = *S.Tree;
        TLTPaintOptions Paint{toShowBackground};
        if (C.Static) Paint.Include(toStaticBackground);
        T.TreeOptions()->SetPaintOptions(Paint);
        T.SetBackground(Quarters().get());
        T.SetBackgroundOffsetX(C.OffsetX);
        T.SetBackgroundOffsetY(C.OffsetY);
        for (const char16_t* Text : {u"Blink", u"Fade", u"Serial"})
            S.Add(nullptr, {Text});
        auto B = S.Grab();
        GrabToPng(B.get(), Folder, std::string("background-") + (C.Static ? "static" : "tiled") + ".png");
        for (const TPixelCheck& P : C.Probes)
            ExpectPixels(B->Canvas(), {P}, C.Name);
    }
    // Without toShowBackground the picture is not drawn.
    TTreeScreen S(200, 80);
    S.Tree->TreeOptions()->SetPaintOptions({});
    S.Tree->SetBackground(Quarters().get());
    S.Add(nullptr, {u"Blink"});
    auto B = S.Grab();
    ExpectPixels(B->Canvas(), {{150, 1, clWhite}, {150, 60, clWhite}}, "no background option");
}

TEST(TreeLooks, BlendedSelectionMixesTheSelectionColourByTheFactor) {
    SCREEN_TEST();
    for (int Factor : {0, 128, 255}) {
        TTreeScreen S(200, 60);
        TScreenTree& T = *S.Tree;
        T.TreeOptions()->SetSelectionOptions({toFullRowSelect});
        T.TreeOptions()->SetPaintOptions({toPopupMode, toUseBlendedSelection});
        T.SetSelectionBlendFactor(static_cast<Byte>(Factor));
        S.Add(nullptr, {u"Blink"});
        T.SetNodeSelected(S.Add(nullptr, {u"Fade"}), true);
        auto B = S.Grab();
        const std::string What = "factor " + std::to_string(Factor);
        ExpectNear(B->Canvas(), 150, 18 + 9, Mix(clWhite, clHighlight, Factor), 2, What);
        ExpectNear(B->Canvas(), 0, 18, Mix(clWhite, clHighlight, Factor), 2, What + ", square corner");
        ExpectPixels(B->Canvas(), {{150, 9, clWhite}}, What + ", unselected row");
    }
}

TEST(TreeLooks, ImagesBlendWhenSelectedAndCarryTheirOverlays) {
    SCREEN_TEST();
    struct TCase {
        const char* Name;
        int Overlay; // asked of OnGetImageIndex for ikOverlay
        int Slot;    // list overlay set to the mark, -1 none
        bool Selected;
        bool BlendedImages;
        bool MarkShown;
        bool Blended;
        int OtherSlot; // the overlay answered with another list, its overlay set to the mark; -2 not
    };
    const std::vector<TCase> Cases = {
        {"plain", -1, -1, false, false, false, false, -2},
        {"list overlay", 2, 2, false, false, true, false, -2},
        {"overlay not set in the list", 2, -1, false, false, false, false, -2},
        {"image number beyond the overlays", 16, -1, false, false, true, false, -2},
        {"selected, blended", -1, -1, true, true, false, true, -2},
        {"selected, not blended", -1, -1, true, false, false, false, -2},
        {"selected, blended with overlay", 2, 2, true, true, true, true, -2},
        // Overlays 0 to 14 are merged by the image's own list, whichever list answered them.
        {"list overlay answered with another list", 2, 2, false, false, true, false, -1},
        {"overlay set only in the other list", 2, -1, false, false, false, false, 2},
    };
    std::map<std::string, std::unique_ptr<TBitmap>> Shown;
    for (const TCase& C : Cases) {
        TTreeScreen S(200, 40);
        TScreenTree& T = *S.Tree;
        // Fillers up to 15, then at 16 a yellow 4 x 4 mark in the image's top-left corner.
        for (int I = S.Images->Count(); I < 16; ++I) {
            TBitmap Empty(16, 16);
            Empty.Canvas()->Brush()->SetColor(clFuchsia);
            Empty.Canvas()->FillRect(Rect(0, 0, 16, 16));
            S.Images->AddMasked(&Empty, clFuchsia);
        }
        TBitmap Mark(16, 16);
        Mark.Canvas()->Brush()->SetColor(clFuchsia);
        Mark.Canvas()->FillRect(Rect(0, 0, 16, 16));
        Mark.Canvas()->Brush()->SetColor(clYellow);
        Mark.Canvas()->FillRect(Rect(0, 0, 4, 4));
        ASSERT_EQ(S.Images->AddMasked(&Mark, clFuchsia), 16);
        if (C.Slot >= 0) S.Images->Overlay(16, C.Slot);
        T.SetImages(S.Images.get());
        TLTPaintOptions Paint{toGhostedIfUnfocused};
        if (C.BlendedImages) Paint.Include(toUseBlendedImages);
        T.TreeOptions()->SetPaintOptions(Paint);
        PLeanNode Node = S.Add(nullptr, {u"Blink"});
        S.ImageOf[Node] = 0;
        const int Overlay = C.Overlay;
        T.OnGetImageIndex = [&S, Overlay](TBaseLeanTree*, PLeanNode N, TLTImageKind Kind, TColumnIndex, bool&,
                                          int& Index) {
            if (Kind == ikOverlay)
                Index = Overlay;
            else if (S.ImageOf.count(N))
                Index = S.ImageOf[N];
        };
        // Another list holding the same mark at 16, answered for the overlay only.
        TCustomImageList Other(16, 16);
        if (C.OtherSlot > -2) {
            TBitmap Empty(16, 16);
            Empty.Canvas()->Brush()->SetColor(clFuchsia);
            Empty.Canvas()->FillRect(Rect(0, 0, 16, 16));
            for (int I = 0; I < 16; ++I)
                Other.AddMasked(&Empty, clFuchsia);
            ASSERT_EQ(Other.AddMasked(&Mark, clFuchsia), 16);
            if (C.OtherSlot >= 0) Other.Overlay(16, C.OtherSlot);
            T.OnGetImageIndexEx = [&S, &Other, Overlay](TBaseLeanTree*, PLeanNode N, TLTImageKind Kind,
                                                        TColumnIndex, bool&, int& Index,
                                                        TCustomImageList*& List) {
                if (Kind == ikOverlay) {
                    Index = Overlay;
                    List = &Other;
                } else if (S.ImageOf.count(N)) {
                    Index = S.ImageOf[N];
                }
            };
        }
        if (C.Selected) T.SetNodeSelected(Node, true);
        auto B = S.Grab();
        TCanvas* Cv = B->Canvas();
        // Without lines and buttons the image sits a margin from the left, centred in the row.
        const int X = 4, Y = 1;
        const TColor Corner = !C.MarkShown ? clWhite : C.Blended ? Mix(clYellow, clHighlight, 128) : clYellow;
        ExpectNear(Cv, X + 1, Y + 1, Corner, 2, C.Name);
        const TColor Centre = C.Blended ? Mix(clRed, clHighlight, 128) : clRed;
        ExpectNear(Cv, X + 8, Y + 8, Centre, 2, C.Name);
        Shown[C.Name] = std::move(B);
    }
    // Whichever list answered the overlay number, the row looks as when the image's own list did.
    EXPECT_TRUE(SamePicture(*Shown["list overlay answered with another list"], *Shown["list overlay"],
                            "overlay-from-another-list"));
    EXPECT_TRUE(SamePicture(*Shown["overlay set only in the other list"],
                            *Shown["overlay not set in the list"], "overlay-only-in-another-list"));
}

TEST(TreeLooks, BandLinesFollowTheGridInsteadOfTreeLines) {
    SCREEN_TEST();
    TTempFolder Folder;
    for (TLTLineMode Mode : {lmNormal, lmBands}) {
        TTreeScreen S(200, 80);
        TScreenTree& T = *S.Tree;
        T.TreeOptions()->SetPaintOptions({toShowRoot, toShowTreeLines, toShowHorzGridLines});
        T.SetLineMode(Mode);
        T.Colors()->SetColor(ciGridLineColor, clRed);
        T.Colors()->SetColor(ciTreeLineColor, clBlue);
        PLeanNode Parent = S.Add(nullptr, {u"Sketches"});
        S.Add(Parent, {u"Blink"});
        T.SetExpanded(Parent, true);
        auto B = S.Grab();
        GrabToPng(B.get(), Folder, Mode == lmBands ? "bands.png" : "lines.png");
        TCanvas* C = B->Canvas();
        const std::string What = Mode == lmBands ? "bands" : "lines";
        if (Mode == lmBands) {
            // Bands: the expanded parent's step and the child's two steps have their leading
            // edge ruled; the child's steps close with a line along the row's bottom.
            EXPECT_GE(CountColor(C, TRect{0, 0, 1, 17}, clRed), 7) << What;
            EXPECT_GE(CountColor(C, TRect{18, 18, 19, 35}, clRed), 7) << What;
            EXPECT_GE(CountColor(C, TRect{0, 34, 36, 35}, clRed), 14) << What;
            EXPECT_EQ(CountColor(C, TRect{0, 0, 200, 36}, clBlue), 0) << "no tree lines";
            // The grid line of the child's row starts after its indentation.
            EXPECT_EQ(CountColor(C, TRect{0, 35, 36, 36}, clRed), 0) << What;
            EXPECT_GE(CountColor(C, TRect{40, 35, 200, 36}, clRed), 60) << What;
        } else {
            EXPECT_EQ(CountColor(C, TRect{0, 0, 1, 36}, clRed), 0) << What;
            EXPECT_GE(CountColor(C, TRect{0, 0, 36, 36}, clBlue), 8) << What;
            EXPECT_GE(CountColor(C, TRect{0, 17, 200, 18}, clRed), 80) << What;
        }
    }
}

TEST(TreeLooks, BandLinesLeaveTheIndentationFreeOnItsOwnSide) {
    SCREEN_TEST();
    for (TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(Mode));
        TTreeScreen S(200, 80);
        TScreenTree& T = *S.Tree;
        T.SetBiDiMode(Mode);
        T.TreeOptions()->SetPaintOptions({toShowRoot, toShowHorzGridLines});
        T.SetLineMode(lmBands);
        T.Colors()->SetColor(ciGridLineColor, clRed);
        S.Add(nullptr, {u""});
        auto B = S.Grab();
        TCanvas* C = B->Canvas();
        // The row's last pixel row: its one level of indentation lies at the reading start.
        const TRect Lead = Mode == bdLeftToRight ? TRect{1, 17, 16, 18} : TRect{184, 17, 199, 18};
        const TRect Trail = Mode == bdLeftToRight ? TRect{184, 17, 199, 18} : TRect{1, 17, 16, 18};
        EXPECT_EQ(CountColor(C, Lead, clRed), 0);
        EXPECT_GE(CountColor(C, Trail, clRed), 7);
    }
}

TEST(TreeLooks, AnEmptyCellReadFromTheRightHasNoVerticalGridLine) {
    SCREEN_TEST();
    for (TBiDiMode Mode : {bdLeftToRight, bdRightToLeft}) {
        SCOPED_TRACE(int(Mode));
        TTreeScreen S(200, 80);
        TScreenTree& T = *S.Tree;
        T.SetBiDiMode(Mode);
        for (int I = 0; I < 2; ++I)
            T.Header()->Columns()->Add()->SetWidth(100);
        T.TreeOptions()->SetPaintOptions({toShowVertGridLines});
        T.Colors()->SetColor(ciGridLineColor, clRed);
        // Column 1's text is empty, and the program calls the cell empty.
        S.Add(nullptr, {u"Blink", u""});
        T.OnGetCellIsEmpty = [](TBaseLeanTree*, PLeanNode, TColumnIndex Column, bool& IsEmpty) {
            IsEmpty = Column == 1;
        };
        T.Invalidate();
        auto B = S.Grab();
        TCanvas* C = B->Canvas();
        // The columns fill the window, in their own order: each line along its last pixel column.
        const int Line0 = 99;
        const int Line1 = 199;
        EXPECT_GE(CountColor(C, TRect{Line0, 0, Line0 + 1, 18}, clRed), 8);
        const int Drawn1 = CountColor(C, TRect{Line1, 0, Line1 + 1, 18}, clRed);
        if (Mode == bdLeftToRight)
            EXPECT_GE(Drawn1, 8);
        else
            EXPECT_EQ(Drawn1, 0);
    }
}

TEST(TreeLooks, EveryRowPlacesItsImageByTheMainColumn) {
    SCREEN_TEST();
    TTreeScreen S(200, 120);
    TScreenTree& T = *S.Tree;
    T.SetDefaultNodeHeight(32);
    T.SetImages(S.Images.get());
    for (int I = 0; I < 2; ++I)
        T.Header()->Columns()->Add()->SetWidth(100);
    T.Header()->SetMainColumn(0);
    // The image is the main column's only: column -1 and 1 show none.
    T.OnGetImageIndex = [](TBaseLeanTree*, PLeanNode, TLTImageKind Kind, TColumnIndex Column, bool&,
                           int& Index) {
        if (Column == 0 && (Kind == ikNormal || Kind == ikSelected)) Index = 0;
    };
    for (int I = 0; I < 3; ++I)
        S.Add(nullptr, {u"", u"x"})->Align = 0;
    auto B = S.Grab();
    // Aligned from the row's top, each row's image stands whole at its top: the red square
    // inside its two-pixel ring at 2..13.
    for (int Row = 0; Row < 3; ++Row) {
        const TRect Box =
            ColorBox(B->Canvas(), TRect{0, Row * 32, 100, Row * 32 + 32}, clRed, TRect{0, 0, 100, 120});
        EXPECT_EQ(Box.Top - Row * 32, 2) << Row;
        EXPECT_EQ(Box.Height(), 12) << Row;
    }
}

// The window paints its rows straight into its picture, each change only what it marked: after
// every kind of change the picture is the one a whole new paint gives.
TEST(TreeLooks, EveryKindOfChangeLeavesThePictureOfAFullRepaint) {
    SCREEN_TEST();
    TTreeScreen S(200, 130);
    TScreenTree& T = *S.Tree;
    T.SetImages(S.Images.get());
    T.TreeOptions()->SetPaintOptions(
        {toShowRoot, toShowTreeLines, toShowButtons, toShowHorzGridLines, toShowVertGridLines, toHotTrack});
    T.TreeOptions()->SetSelectionOptions({toFullRowSelect, toMultiSelect});
    T.Header()->SetOptions(T.Header()->Options() + TLTHeaderOptions{hoVisible});
    TLeanTreeColumn* Name = T.Header()->Columns()->Add();
    Name->SetText(u"Name");
    Name->SetWidth(130);
    TLeanTreeColumn* Size = T.Header()->Columns()->Add();
    Size->SetText(u"Size");
    Size->SetWidth(90);
    Size->SetColor(clYellow);
    std::vector<PLeanNode> Tops;
    for (int I = 0; I < 12; ++I) {
        PLeanNode Top = S.Add(nullptr, {u"Sketch " + IntToStr(I), IntToStr(I * 7)});
        S.ImageOf[Top] = I % 3;
        for (int J = 0; J < 3; ++J)
            S.Add(Top, {u"File " + IntToStr(J), IntToStr(J)});
        Tops.push_back(Top);
    }
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"select", [&] { T.SetNodeSelected(Tops[1], true); }},
        {"select another", [&] { T.SetNodeSelected(Tops[3], true); }},
        {"focus", [&] { T.SetFocusedNode(Tops[2]); }},
        {"expand", [&] { T.SetExpanded(Tops[0], true); }},
        {"text changed",
         [&] {
             S.Table.Texts[Tops[2]][0] = u"Renamed";
             T.InvalidateNode(Tops[2]);
         }},
        {"scroll down", [&] { T.SetOffsetY(-40); }},
        {"scroll right", [&] { T.SetOffsetX(-30); }},
        {"collapse", [&] { T.SetExpanded(Tops[0], false); }},
        {"delete", [&] { T.DeleteNode(Tops[4]); }},
        {"column narrower", [&] { Name->SetWidth(100); }},
        {"scroll back",
         [&] {
             T.SetOffsetXY({0, 0});
         }},
    };
    for (const auto& C : Cases) {
        C.Change();
        EXPECT_TRUE(SameAsAFullRepaint(&T, C.Name)) << C.Name;
    }
}

TEST(TreeLooks, UnbufferedPaintingDrawsWhatTheRowBufferDraws) {
    SCREEN_TEST();
    TTreeScreen S(200, 120);
    TScreenTree& T = *S.Tree;
    T.SetImages(S.Images.get());
    T.TreeOptions()->SetPaintOptions(
        {toShowRoot, toShowTreeLines, toShowButtons, toShowHorzGridLines, toShowVertGridLines, toPopupMode});
    TLeanTreeColumn* Name = T.Header()->Columns()->Add();
    Name->SetWidth(110);
    TLeanTreeColumn* Size = T.Header()->Columns()->Add();
    Size->SetWidth(60);
    Size->SetColor(clYellow);
    PLeanNode Sketches = S.Add(nullptr, {u"Sketches", u"3"});
    PLeanNode Blink = S.Add(Sketches, {u"Blink", u"12"});
    S.Add(Sketches, {u"Fade", u"7"});
    S.Add(nullptr, {u"Libraries", u"9"});
    T.SetExpanded(Sketches, true);
    S.ImageOf = {{Sketches, 0}, {Blink, 1}};
    T.SetNodeSelected(Blink, true);

    // From the middle of the first row to below the last, onto (10, 5) of the target.
    const TRect Window{0, 9, 190, 100};
    const TPoint Target{10, 5};
    const TLTInternalPaintOptions Options{poBackground, poColumnColor, poDrawFocusRect, poDrawSelection,
                                          poGridLines};
    auto Buffered = NewCanvasBitmap(230, 130, clBlack);
    auto Direct = NewCanvasBitmap(230, 130, clBlack);
    T.PaintTree(Buffered->Canvas(), Window, Target, Options);
    T.PaintTree(Direct->Canvas(), Window, Target, Options + TLTInternalPaintOptions{poUnbuffered});
    TTempFolder Folder;
    GrabToPng(Direct.get(), Folder, "unbuffered.png");
    EXPECT_TRUE(SamePicture(*Direct, *Buffered));
    // The window lands at the target: the second column's colour, nothing right of or below it.
    TCanvas* C = Direct->Canvas();
    ExpectPixels(
        C, {{10 + 150, 5 + 30, clYellow}, {10 + 190, 50, clBlack}, {100, 5 + 91, clBlack}, {5, 50, clBlack}});
    EXPECT_EQ(C->WindowOrg(), (TPoint{0, 0})) << "the target's origin is given back";
    EXPECT_GT(CountColor(C, TRect{10, 5, 200, 96}, clHighlight), 20) << "the selected row";
}

// Text drawing keeps what it learns of each font, and lines and buttons keep their pictures:
// the first paint of a tree, when nothing is known yet, and the next one, which draws from what
// was kept, give the same picture. Each case uses fonts no earlier case drew with.
TEST(TreeLooks, FirstAndLaterPaintsGiveTheSamePicture) {
    SCREEN_TEST();
    TTempFolder Folder;
    const TColor LineInk = clTeal;
    const struct {
        const char* Name;
        const char16_t* Font;
        int Height;
        const char16_t* OtherFont;
        TLTLineStyle Lines;
        TLTButtonStyle Buttons;
        TBiDiMode Bidi;
    } Cases[] = {
        {"dotted", u"Arial", -12, u"Courier New", lsDotted, bsRectangle, bdLeftToRight},
        {"solid", u"Courier New", -14, u"Tahoma", lsSolid, bsTriangle, bdLeftToRight},
        {"crisp", u"Tahoma", -11, u"Comic Sans MS", lsDotted, bsRectangle, bdLeftToRight},
        {"right to left", u"Comic Sans MS", -15, u"Arial", lsDotted, bsRectangle, bdRightToLeft},
    };
    for (const auto& C : Cases) {
        TTreeScreen S(240, 200);
        TScreenTree& T = *S.Tree;
        T.Font()->SetName(C.Font);
        T.Font()->SetHeight(C.Height);
        T.SetImages(S.Images.get());
        T.SetLineStyle(C.Lines);
        T.SetButtonStyle(C.Buttons);
        T.SetBiDiMode(C.Bidi);
        T.Colors()->SetColor(ciTreeLineColor, LineInk);
        T.TreeOptions()->SetPaintOptions(
            {toShowRoot, toShowTreeLines, toShowButtons, toShowHorzGridLines, toHotTrack, toPopupMode});
        T.TreeOptions()->SetMiscOptions(T.TreeOptions()->MiscOptions() + TLTMiscOptions{toCheckSupport});
        T.TreeOptions()->SetSelectionOptions({toMultiSelect});
        TLeanTreeColumn* Name = T.Header()->Columns()->Add();
        Name->SetWidth(170);
        Name->SetBiDiMode(C.Bidi);
        TLeanTreeColumn* Size = T.Header()->Columns()->Add();
        Size->SetWidth(45); // too narrow for its texts: they are shortened
        // Every third node bold, every third in the other font, one underlined by hot tracking.
        std::map<PLeanNode, int> Order;
        T.OnPaintText = [&](TBaseLeanTree*, TCanvas* Canvas, PLeanNode Node, TColumnIndex, TVSTTextType) {
            const int N = Order[Node];
            if (N % 3 == 1) Canvas->Font()->SetStyle(Canvas->Font()->Style() + TFontStyles{fsBold});
            if (N % 3 == 2) Canvas->Font()->SetName(C.OtherFont);
        };
        std::vector<PLeanNode> Tops;
        for (int I = 0; I < 3; ++I) {
            PLeanNode Top =
                S.Add(nullptr, {u"Sketch " + IntToStr(I) + u" Wq", u"Length " + IntToStr(I * 1000)});
            Order[Top] = static_cast<int>(Order.size());
            S.ImageOf[Top] = I;
            Top->CheckType = I == 1 ? ctRadioButton : ctCheckBox;
            for (int J = 0; J < 3; ++J) {
                PLeanNode Child = S.Add(Top, {u"file_" + IntToStr(J) + u".ino", u"12345678"});
                Order[Child] = static_cast<int>(Order.size());
                Child->CheckType = ctTriStateCheckBox;
            }
            Tops.push_back(Top);
        }
        T.SetCheckState(Tops[0], csCheckedNormal);
        T.SetCheckState(Tops[2]->FirstChild, csMixedNormal);
        T.SetExpanded(Tops[0], true);
        T.SetExpanded(Tops[2], true);
        T.SetNodeSelected(Tops[0]->FirstChild, true);
        T.SetNodeSelected(Tops[2], true);
        T.SetFocusedNode(Tops[2]);
        T.FCurrentHotNode = Tops[0]->LastChild;

        auto First = S.Grab();
        GrabToPng(First.get(), Folder, std::string("first-paint-") + C.Name + ".png");
        auto Later = S.Grab();
        EXPECT_TRUE(SamePicture(*Later, *First, Rect(0, 0, T.Width(), T.Height()), C.Name)) << C.Name;

        // Something of each kind was drawn: lines, text, images, the selection.
        TCanvas* P = Later->Canvas();
        const TRect All{0, 0, T.Width(), T.Height()};
        EXPECT_GT(CountColor(P, All, LineInk), 20) << C.Name;
        EXPECT_GT(CountColor(P, All, clBlack), 30) << C.Name << ": text";
        EXPECT_GT(CountColor(P, All, clLime), 50) << C.Name << ": images";
        EXPECT_GT(CountColor(P, All, clHighlight), 50) << C.Name << ": selection";

        // The outermost line runs down beside the first sketch's files; dotted, its dots lie
        // on the tree's checkerboard, so that they join from row to row.
        const TRect Files = T.GetDisplayRect(Tops[0]->FirstChild, ColumnNone, false);
        const int FilesBottom = T.GetDisplayRect(Tops[0]->LastChild, ColumnNone, false).Top;
        const int Indent = static_cast<int>(T.Indent());
        // Read from the right, the narrow columns end at the window's right edge.
        const int NameRight = T.ClientWidth() - 45;
        const TRect Strip = C.Bidi == bdLeftToRight
                                ? TRect{0, Files.Top, Indent, FilesBottom}
                                : TRect{NameRight - Indent, Files.Top, NameRight, FilesBottom};
        const TRect Line = ColorBox(P, All, LineInk, Strip);
        ASSERT_EQ(Line.Width(), 1) << C.Name;
        ASSERT_EQ(Line.Height(), Strip.Height() - (C.Lines == lsDotted)) << C.Name;
        for (int Y = Strip.Top; Y < Strip.Bottom; ++Y) {
            const bool Ink = P->Pixels(Line.Left, Y) == TColor(ColorToRGB(LineInk));
            // The checkerboard moves with the content, as scrolled pixels do.
            const int TreeX = C.Bidi == bdLeftToRight ? Line.Left : Line.Left - (NameRight - 170);
            EXPECT_EQ(Ink, C.Lines == lsSolid || (TreeX + Y) % 2 == 0) << C.Name << " at " << Y;
        }
    }
}

TEST(TreeLooks, ExpandButtonsGrowWithTheScreen) {
    SCREEN_TEST();
    // 9 pixels at 96 DPI, kept odd so the plus has a middle: 15 at 144, 19 at 192.
    const struct { int Dpi, Box, Stroke; } Cases[] = {{96, 9, 1}, {144, 15, 1}, {192, 19, 2}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Dpi);
        const TScreenDpi S(C.Dpi);
        TTreeScreen Screen(240, 200);
        TScreenTree& T = *Screen.Tree;
        // As a form scaled to the screen makes them.
        T.SetIndent(S(18));
        T.SetDefaultNodeHeight(S(18));
        T.Colors()->SetColor(ciTreeLineColor, clTeal);
        T.Font()->SetColor(clBlack);
        T.TreeOptions()->SetPaintOptions({toShowRoot, toShowButtons});
        PLeanNode Top = Screen.Add(nullptr, {u"Sketch"});
        Screen.Add(Top, {u"child"});
        auto Picture = Screen.Grab();
        const TRect Button =
            ColorBox(Picture->Canvas(), Rect(0, 0, S(18), S(18)), clTeal, Rect(0, 0, 240, 200));
        EXPECT_EQ(Button.Width(), C.Box);
        EXPECT_EQ(Button.Height(), C.Box);
        // The plus inside it: its arms as long as the box less its margins, as thick as the stroke.
        const TRect Inside = Rect(Button.Left + 1, Button.Top + 1, Button.Right - 1, Button.Bottom - 1);
        const TRect Plus = ColorBox(Picture->Canvas(), Inside, clBlack, Inside);
        EXPECT_EQ(Plus.Width(), C.Box - 2 * S(2));
        EXPECT_EQ(Plus.Height(), C.Box - 2 * S(2));
        EXPECT_EQ(CountColor(Picture->Canvas(), Inside, clBlack), C.Stroke * (2 * Plus.Width() - C.Stroke));
    }
}
