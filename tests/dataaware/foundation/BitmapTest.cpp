// The library's bitmap: row layout, loading and sleeping, change links, drawing, and the pixel
// filters checked pixel by pixel on small images; and the grid paint options built on it.
#include "dataaware/foundation/daBitmap.h"
#include "dataaware/foundation/daGridPaintOptions.h"

#include "platform/gui/Grids.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// A W x H image whose pixel (x, y) is RGB(10 x + 1, 20 y + 2, 3 x + 5 y).
std::unique_ptr<TdaBitmap> Pattern(int W, int H) {
    // LoadBlank sizes the image before any SetPixelColor call. Each channel is cast to Byte, so
    // wider or taller patterns wrap instead of clamping: X = 26 gives a red of 261, stored as 5.
    // The tests here stay below that.
    auto B = std::make_unique<TdaBitmap>();
    B->LoadBlank(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B->SetPixelColor(X, Y, RGB(Byte(10 * X + 1), Byte(20 * Y + 2), Byte(3 * X + 5 * Y)));
    return B;
}

// Pixels are collected row by row, so index Y * Width + X names pixel (X, Y). In a 3 x 3 image,
// Before[3] is (0, 1) and Before[8] is (2, 2).
std::vector<TColor> PixelsOf(const TdaBitmap& B) {
    std::vector<TColor> P;
    for (int Y = 0; Y < B.Height(); ++Y)
        for (int X = 0; X < B.Width(); ++X)
            P.push_back(B.PixelColor(X, Y));
    return P;
}

} // namespace

// Five pixels of 3 bytes make 15 bytes, padded to 16 (RowInc), which leaves a Gap of 1. Two rows
// then give a Size of 32.
TEST(Bitmap, RowsArePaddedToFourBytes) {
    TdaBitmap B;
    EXPECT_TRUE(B.Empty());
    B.LoadBlank(5, 2);
    EXPECT_EQ(B.RowInc(), 16);
    EXPECT_EQ(B.Gap(), 1);
    EXPECT_EQ(B.Size(), 32);
    EXPECT_EQ(B.Row(1) - B.Row(0), 16);
    // A blank image starts white, including the last pixel of the padded second row.
    EXPECT_EQ(B.PixelColor(4, 1), clWhite);
    B.SetPixelColor(1, 0, RGB(1, 2, 3));
    // Pixel 1 starts at byte 3 because each pixel takes three bytes. They are stored blue, green,
    // red, so RGB(1, 2, 3) reads back 3, 2, 1.
    const Byte* P = B.Row(0) + 3;
    EXPECT_EQ(P[0], 3);
    EXPECT_EQ(P[1], 2);
    EXPECT_EQ(P[2], 1);
}

// Each LoadBlank sends one change to every registered link, with the bitmap as sender.
// IgnoreChange suppresses the call.
TEST(Bitmap, ChangeLinksSleepAndAssign) {
    auto B = Pattern(3, 3);
    int Changes = 0;
    TObject* Sender = nullptr;
    TdaChangeLink Link;
    Link.FOnChange = [&](TObject* S) {
        ++Changes;
        Sender = S;
    };
    B->RegisterChanges(&Link);
    B->LoadBlank(2, 2);
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(Sender, B.get());
    B->IgnoreChange = true;
    B->LoadBlank(3, 3);
    EXPECT_EQ(Changes, 1);
    B->IgnoreChange = false;
    B->UnRegisterChanges(&Link);
    // Replacing B destroys the bitmap the local link was registered with; the link was
    // unregistered just before.
    B = Pattern(3, 3);
    const auto Before = PixelsOf(*B);
    // Sleeping leaves the image Empty, and Wake brings back the same pixels. Assign from another
    // TdaBitmap or from a plain TBitmap, via AssignTo, copies them exactly. Assign(nullptr)
    // empties the image.
    B->Sleep();
    EXPECT_TRUE(B->Sleeping());
    EXPECT_TRUE(B->Empty());
    B->Wake();
    EXPECT_FALSE(B->Sleeping());
    EXPECT_EQ(PixelsOf(*B), Before);
    TdaBitmap Copy;
    Copy.Assign(B.get());
    EXPECT_EQ(PixelsOf(Copy), Before);
    TBitmap Plain;
    B->AssignTo(&Plain);
    EXPECT_EQ(RgbOf(Plain, 2, 1), B->PixelColor(2, 1));
    TdaBitmap Back;
    Back.Assign(&Plain);
    EXPECT_EQ(PixelsOf(Back), Before);
    Back.Assign(nullptr);
    EXPECT_TRUE(Back.Empty());
}

// Brightness 0, Contrast 0, Saturation 256, Sponge 0 and a rotation by 0 each leave every pixel as
// it was. Saturation 0 gives the same pixels as Grayscale.
TEST(Bitmap, NeutralFiltersKeepThePixels) {
    auto B = Pattern(4, 3);
    const auto Before = PixelsOf(*B);
    B->Brightness(0);
    B->Contrast(0);
    B->Saturation(256);
    EXPECT_EQ(PixelsOf(*B), Before);
    B->Sponge(0);
    EXPECT_EQ(PixelsOf(*B), Before);
    B->Rotate(TPoint{-1, -1}, 0);
    EXPECT_EQ(PixelsOf(*B), Before);
    auto G = Pattern(4, 3);
    G->Grayscale();
    B->Saturation(0);
    EXPECT_EQ(PixelsOf(*B), PixelsOf(*G));
}

TEST(Bitmap, ChannelFiltersPixelByPixel) {
    auto B = std::make_unique<TdaBitmap>();
    B->LoadBlank(2, 1);
    B->SetPixelColor(0, 0, RGB(100, 200, 0));
    B->SetPixelColor(1, 0, RGB(255, 10, 128));
    B->Brightness(64); // v + 64 (255 - v) >> 8
    // Worked: red 100 + (9920 >> 8) = 138, green 200 + (3520 >> 8) = 213, blue 0 + (16320 >> 8) =
    // 63.
    EXPECT_EQ(B->PixelColor(0, 0), RGB(100 + (64 * 155 >> 8), 200 + (64 * 55 >> 8), 63));
    B->Invert();
    // After brightness, pixel 1 is (255, 71, 159): green 10 + 61, blue 128 + 31. Invert gives 255
    // minus each channel: (0, 184, 96).
    EXPECT_EQ(B->PixelColor(1, 0), RGB(0, 255 - (10 + (64 * 245 >> 8)), 255 - (128 + (64 * 127 >> 8))));
    B->LoadBlank(1, 1);
    B->SetPixelColor(0, 0, RGB(100, 200, 50));
    // Each amount is added to its channel and the sum clamped to 0..255: 300 becomes 255, -50
    // becomes 0, 60 stays.
    B->ColorTint(200, -250, 10);
    EXPECT_EQ(B->PixelColor(0, 0), RGB(255, 0, 60));
    B->SetPixelColor(0, 0, RGB(100, 100, 100));
    // For 100: |128 - 100| = 28, 28 * 128 div 256 = 14, and 100 - 14 = 86 in each channel.
    B->Contrast(128); // below 127: v - |128 - v| * 128 div 256
    EXPECT_EQ(B->PixelColor(0, 0), RGB(86, 86, 86));
    // Colorize leaves the transparent colour alone.
    B->LoadBlank(2, 1);
    B->SetPixelColor(0, 0, clRed);
    B->SetPixelColor(1, 0, RGB(100, 100, 100));
    B->TransparentColor = clRed;
    // On the gray pixel the expected values are 100 + 127 - 128 = 99 for red and 100 + 50 - 128 =
    // 22 for blue. Green would be 100 + 0 - 128 = -28, which comes out as 0.
    B->Colorize(255, 0, 100);
    EXPECT_EQ(B->PixelColor(0, 0), clRed);
    EXPECT_EQ(B->PixelColor(1, 0), RGB(100 + 127 - 128, 0, 100 + 50 - 128));
    // Pixels of the given colour become black and all others white. ChangeColor then swaps only
    // the exact white pixels.
    B->Mask(clRed);
    EXPECT_EQ(B->PixelColor(0, 0), clBlack);
    EXPECT_EQ(B->PixelColor(1, 0), clWhite);
    B->ChangeColor(clWhite, clBlue);
    EXPECT_EQ(B->PixelColor(1, 0), clBlue);
}

TEST(Bitmap, GeometryFilters) {
    auto B = Pattern(3, 3);
    const auto Before = PixelsOf(*B);
    // Flip(false) swaps rows: the middle row stays, and (2, 0) takes the old (2, 2). Flip(true)
    // then mirrors columns, so (0, 0) ends up with the original (2, 2).
    B->Flip(false);
    EXPECT_EQ(B->PixelColor(0, 1), Before[3]);
    EXPECT_EQ(B->PixelColor(2, 0), Before[8]);
    B->Flip(true);
    EXPECT_EQ(B->PixelColor(0, 0), Before[8]);
    // Rotated corners outside the source show the top left pixel's colour.
    auto R = Pattern(4, 2);
    const TColor TopLeft = R->PixelColor(0, 0);
    // The 4 x 2 image keeps its size. The corners (0, 0) and (3, 1) fall outside the rotated
    // source, so they take the top left colour read before rotating.
    R->Rotate(TPoint{-1, -1}, 90);
    EXPECT_EQ(R->PixelColor(0, 0), TopLeft);
    EXPECT_EQ(R->PixelColor(3, 1), TopLeft);
    // Blurs run at every distance down to one.
    auto A = Pattern(5, 5), G = Pattern(5, 5);
    // Three box blurs at distances 3, 2 and 1 must equal GaussianBlur(3) exactly.
    A->Blur(3);
    A->Blur(2);
    A->Blur(1);
    G->GaussianBlur(3);
    EXPECT_EQ(PixelsOf(*A), PixelsOf(*G));
    // The sponge takes each pixel from its neighbourhood.
    auto S = Pattern(4, 4);
    const auto Source = PixelsOf(*S);
    // Sponge(2) may move colours but never invents one. Every output pixel must match some source
    // pixel.
    S->Sponge(2);
    for (TColor C : PixelsOf(*S))
        EXPECT_NE(std::find(Source.begin(), Source.end(), C), Source.end());
}

// Drawn at its own size, the smooth stretch copies every pixel unchanged. Both rows of the
// one-column source are equal, so only horizontal sampling is tested.
TEST(Bitmap, SmoothStretchOfAOnePixelWideSourceAndOwnSize) {
    auto B = Pattern(3, 2);
    B->SmoothStretching = true;
    TBitmap Same(3, 2);
    B->DrawOn(Same.Canvas(), TRect(0, 0, 3, 2));
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(RgbOf(Same, X, Y), B->PixelColor(X, Y));
    // One column widened: every output column is that column, no byte read past the row.
    TdaBitmap Column;
    Column.LoadBlank(1, 2);
    Column.SetPixelColor(0, 0, RGB(200, 100, 50));
    Column.SetPixelColor(0, 1, RGB(200, 100, 50));
    Column.SmoothStretching = true;
    TBitmap Wide(6, 2);
    Column.DrawOn(Wide.Canvas(), TRect(0, 0, 6, 2));
    for (int X = 0; X < 6; ++X)
        EXPECT_EQ(RgbOf(Wide, X, 0), RGB(200, 100, 50)) << X;
}

TEST(Bitmap, AlphaBlendSizesAndStretchCoversTheWholeImage) {
    TdaBitmap Base, Small;
    Base.LoadBlank(4, 4);
    Small.LoadBlank(2, 2);
    Small.Fill(clBlack);
    // A size mismatch throws EInvalidOperation when the stretch flag is false, and the failed call
    // leaves Base white. With the flag set, Small covers all 16 pixels, and weight 256 replaces
    // them entirely.
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { Base.AlphaBlend(&Small, 256, false); }),
              u"In Alpha Blend, Blend Bitmap must be same dimensions as Current Bitmap");
    EXPECT_EQ(Base.PixelColor(0, 0), clWhite);
    Base.AlphaBlend(&Small, 256, true);
    for (TColor C : PixelsOf(Base))
        EXPECT_EQ(C, clBlack);
    // Half way, and the blend image's key colour left out when it is transparent.
    TdaBitmap Half, Other;
    Half.LoadBlank(2, 1);
    Other.LoadBlank(2, 1);
    Other.SetPixelColor(1, 0, clBlack);
    Other.SetTransparent(true);
    Half.Fill(clBlack);
    // Other is white except pixel 1. With Other transparent, its white pixel 0 is skipped, so Half
    // stays black there.
    Half.AlphaBlend(&Other, 128, false);
    EXPECT_EQ(Half.PixelColor(0, 0), clBlack);
    EXPECT_EQ(Half.PixelColor(1, 0), clBlack);
    Other.SetTransparent(false);
    // Opaque now: black plus 255 * 128 >> 8 = 127 gives the gray (127, 127, 127).
    Half.AlphaBlend(&Other, 128, false);
    EXPECT_EQ(Half.PixelColor(0, 0), RGB(127, 127, 127));
}

TEST(Bitmap, TransparentAndTiledDrawing) {
    TdaBitmap B;
    B.LoadBlank(2, 2);
    B.Fill(clFuchsia);
    B.SetPixelColor(1, 1, clBlue);
    // Fuchsia is the key colour, so the lime target shows through at (0, 0). TileDraw with
    // transparency off repeats the 2 x 2 image: (3, 3) maps to (1, 1), which is blue, and (2, 2)
    // maps to (0, 0), which is fuchsia. The mask marks key pixels black and others white.
    B.SetTransparent(true);
    TBitmap Target(4, 4);
    Target.Canvas()->Brush()->SetColor(clLime);
    Target.Canvas()->FillRect(TRect(0, 0, 4, 4));
    B.DrawOn(Target.Canvas(), TRect(0, 0, 2, 2));
    EXPECT_EQ(RgbOf(Target, 0, 0), clLime);
    EXPECT_EQ(RgbOf(Target, 1, 1), clBlue);
    B.SetTransparent(false);
    B.TileDraw(Target.Canvas(), TRect(0, 0, 4, 4));
    EXPECT_EQ(RgbOf(Target, 3, 3), clBlue);
    EXPECT_EQ(RgbOf(Target, 2, 2), clFuchsia);
    TBitmap* Mask = B.MaskBitmap();
    ASSERT_NE(Mask, nullptr);
    EXPECT_EQ(RgbOf(*Mask, 0, 0), clBlack);
    EXPECT_EQ(RgbOf(*Mask, 1, 1), clWhite);
}

TEST(GridPaintOptions, RenderedBackgroundAndTints) {
    TDrawGrid Grid(nullptr);
    Grid.SetBounds(0, 0, 40, 30);
    TBitmap Paint;
    TdaGridPaintOptions Options(&Grid, &Paint);
    // With no background picture, InitBlendBitmaps clears its flag and builds no alternating
    // bitmap despite the colour. It still sizes Paint to the grid's 40 pixel width.
    EXPECT_EQ(Options.BackgroundDrawStyle(), bdsTile);
    EXPECT_TRUE(Options.FastRecordScrolling);
    Options.SetAlternatingRowColor(clRed);
    Options.InitBlendBitmaps(false);
    EXPECT_FALSE(Options.InitBlendBitmapsFlag);
    EXPECT_FALSE(Options.HaveBackgroundForDataCells());
    EXPECT_EQ(Options.AlternatingColorBitmap, nullptr);
    EXPECT_EQ(Paint.Width(), 40);

    TBitmap Picture(16, 10);
    Picture.Canvas()->Brush()->SetColor(clGray);
    Picture.Canvas()->FillRect(TRect(0, 0, 16, 10));
    TPicture P;
    P.SetBitmap(&Picture);
    Options.SetBackgroundBitmap(&P);
    Options.SetBackgroundDrawStyle(bdsCenter);
    Options.SetBackgroundOptions({coFillDataCells, coBlendAlternatingRow, coBlendActiveRecord});
    Options.SetAlternatingRowRegions({});
    // Each of the four setters marks the blend bitmaps for rebuilding.
    EXPECT_TRUE(Options.InitBlendBitmapsFlag);
    Options.InitBlendBitmaps(false);
    EXPECT_TRUE(Options.HaveBackgroundForDataCells());
    // Centred: left (40 - 16) / 2 = 12, top (30 - 10) / 2 = 10. So (12, 10) is gray and (11, 10)
    // is still white.
    EXPECT_EQ(RgbOf(Paint, 12, 10), ColorToRGB(clGray));
    EXPECT_EQ(RgbOf(Paint, 11, 10), clWhite);
    // No regions: no alternating copy; no active colour: none either.
    EXPECT_EQ(Options.AlternatingColorBitmap, nullptr);
    EXPECT_EQ(Options.ActiveRecordBitmap, nullptr);
    Options.SetAlternatingRowRegions({arrDataColumns});
    Options.SetActiveRecordColor(clBlue);
    // With a region and an active colour, both tinted copies are built. The active one differs
    // from the plain gray at the picture's corner.
    Options.InitBlendBitmaps(true);
    ASSERT_NE(Options.AlternatingColorBitmap, nullptr);
    ASSERT_NE(Options.ActiveRecordBitmap, nullptr);
    EXPECT_NE(Options.ActiveRecordBitmap->PixelColor(12, 10), ColorToRGB(clGray));
    // On a 256-colour screen only the plain background is rendered.
    TdaGridPaintOptions Low(&Grid, &Paint);
    // At 8 bits per pixel OrigBitmap is left null even with a picture set.
    Low.ScreenBitsPerPixel = 8;
    Low.SetBackgroundBitmap(&P);
    Low.InitBlendBitmaps(true);
    EXPECT_EQ(Low.OrigBitmap, nullptr);
    // A picture larger than the grid is centred at a negative position.
    TBitmap Big(60, 50);
    Big.Canvas()->Brush()->SetColor(clGray);
    Big.Canvas()->FillRect(TRect(0, 0, 60, 50));
    Big.Canvas()->SetPixels(10, 10, clRed);
    P.SetBitmap(&Big);
    Options.SetBackgroundBitmap(&P);
    Options.InitBlendBitmaps(false);
    // Left (40 - 60) / 2 = -10 and top (30 - 50) / 2 = -10, so picture pixel (10, 10), the red
    // one, lands at (0, 0).
    EXPECT_EQ(RgbOf(Paint, 0, 0), ColorToRGB(clRed));
}
