// Drawing calls on a bitmap's canvas put the expected colours at the expected pixels, also random
// sequences of them against a plain model.
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/PictureCompare.h"

#include "platform/gui/qt/GraphicsQt.h"

#include <QPixmap>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

namespace {

struct TDrawCase {
    const char* Name;
    std::function<void(TCanvas*)> Draw;
    std::vector<TPixelCheck> Checks;
};

} // namespace

TEST(Canvas, DrawingCallsPaintTheirPixels) {
    // clang-format off
    const TDrawCase Cases[] = {
        {"FillRect leaves right and bottom edges",
         [](TCanvas* C) {
             C->Brush()->SetColor(clRed);
             C->FillRect(Rect(2, 3, 6, 5));
         },
         {{2, 3, clRed}, {5, 4, clRed}, {6, 4, clWhite}, {5, 5, clWhite}, {1, 3, clWhite}, {2, 2, clWhite}}},
        {"LineTo leaves the end point",
         [](TCanvas* C) {
             C->MoveTo(2, 2);
             C->LineTo(8, 2);
         },
         {{2, 2, clBlack}, {7, 2, clBlack}, {8, 2, clWhite}, {1, 2, clWhite}}},
        {"diagonal LineTo",
         [](TCanvas* C) {
             C->MoveTo(0, 0);
             C->LineTo(5, 5);
         },
         {{0, 0, clBlack}, {4, 4, clBlack}, {5, 5, clWhite}, {1, 0, clWhite}}},
        {"Polyline leaves only the last point",
         [](TCanvas* C) { C->Polyline({{1, 1}, {5, 1}, {5, 5}}); },
         {{1, 1, clBlack}, {5, 1, clBlack}, {5, 4, clBlack}, {5, 5, clWhite}}},
        {"FrameRect",
         [](TCanvas* C) {
             C->Brush()->SetColor(clBlue);
             C->FrameRect(Rect(2, 2, 8, 6));
         },
         {{2, 2, clBlue}, {7, 2, clBlue}, {7, 5, clBlue}, {2, 5, clBlue}, {4, 3, clWhite}, {8, 5, clWhite},
          {7, 6, clWhite}}},
        {"Rectangle: pen frame, brush inside",
         [](TCanvas* C) {
             C->Brush()->SetColor(clRed);
             C->Rectangle(2, 2, 8, 6);
         },
         {{2, 2, clBlack}, {7, 5, clBlack}, {7, 2, clBlack}, {3, 3, clRed}, {6, 4, clRed}, {8, 6, clWhite},
          {8, 3, clWhite}}},
        {"Rectangle without pen is one pixel smaller",
         [](TCanvas* C) {
             C->Brush()->SetColor(clRed);
             C->Pen()->SetStyle(psClear);
             C->Rectangle(2, 2, 8, 6);
         },
         {{2, 2, clRed}, {6, 4, clRed}, {7, 4, clWhite}, {6, 5, clWhite}}},
        {"Ellipse",
         [](TCanvas* C) {
             C->Brush()->SetColor(clLime);
             C->Ellipse(0, 0, 21, 21);
         },
         {{10, 10, clLime}, {0, 0, clWhite}, {20, 20, clWhite}, {10, 0, clBlack}, {0, 10, clBlack}, {20, 10, clBlack},
          {21, 10, clWhite}}},
        {"Polygon",
         [](TCanvas* C) {
             C->Brush()->SetColor(clYellow);
             C->Polygon({{0, 0}, {20, 0}, {0, 20}});
         },
         {{0, 0, clBlack}, {3, 3, clYellow}, {15, 15, clWhite}, {10, 0, clBlack}}},
        {"Pixels",
         [](TCanvas* C) { C->SetPixels(3, 4, clFuchsia); },
         {{3, 4, clFuchsia}, {4, 4, clWhite}}},
        {"xor pen inverts against white",
         [](TCanvas* C) {
             C->Brush()->SetColor(clRed);
             C->FillRect(Rect(0, 0, 10, 1));
             C->Pen()->SetColor(clWhite);
             C->Pen()->SetMode(pmXor);
             C->MoveTo(0, 0);
             C->LineTo(4, 0);
         },
         {{0, 0, clAqua}, {3, 0, clAqua}, {4, 0, clRed}}},
        {"not pen ignores its colour",
         [](TCanvas* C) {
             C->Pen()->SetColor(clRed);
             C->Pen()->SetMode(pmNot);
             C->MoveTo(0, 0);
             C->LineTo(3, 0);
         },
         {{0, 0, clBlack}, {2, 0, clBlack}, {3, 0, clWhite}}},
        {"dotted pen: three on, three off; gaps in a solid brush's colour",
         [](TCanvas* C) {
             C->Pen()->SetStyle(psDot);
             C->Brush()->SetColor(clYellow);
             C->MoveTo(0, 0);
             C->LineTo(12, 0);
         },
         {{0, 0, clBlack}, {2, 0, clBlack}, {3, 0, clYellow}, {5, 0, clYellow}, {6, 0, clBlack}, {12, 0, clWhite}}},
        {"dotted pen with a clear brush leaves the gaps",
         [](TCanvas* C) {
             C->Pen()->SetStyle(psDot);
             C->Brush()->SetStyle(bsClear);
             C->MoveTo(0, 0);
             C->LineTo(12, 0);
         },
         {{0, 0, clBlack}, {3, 0, clWhite}, {6, 0, clBlack}}},
        {"wide pen covers both sides of the line",
         [](TCanvas* C) {
             C->Pen()->SetWidth(5);
             C->MoveTo(2, 10);
             C->LineTo(20, 10);
         },
         {{10, 8, clBlack}, {10, 12, clBlack}, {10, 14, clWhite}, {10, 6, clWhite}}},
        {"clear brush fills nothing",
         [](TCanvas* C) {
             C->Brush()->SetStyle(bsClear);
             C->FillRect(Rect(0, 0, 16, 16));
             C->Rectangle(2, 2, 8, 8);
         },
         {{0, 0, clWhite}, {4, 4, clWhite}, {2, 2, clBlack}}},
        {"Pie fills its slice",
         [](TCanvas* C) {
             C->Brush()->SetColor(clRed);
             C->Pie(0, 0, 21, 21, 20, 10, 10, 0); // the upper right quarter
         },
         {{14, 6, clRed}, {6, 14, clWhite}, {6, 6, clWhite}}},
    };
    // clang-format on
    for (const TDrawCase& Case : Cases) {
        auto B = NewCanvasBitmap(24, 24);
        TCanvas* C = B->Canvas();
        C->Brush()->SetColor(clWhite);
        Case.Draw(C);
        for (const TPixelCheck& P : Case.Checks)
            EXPECT_EQ(ColorText(C->Pixels(P.X, P.Y)), ColorText(ColorToRGB(P.Color)))
                << Case.Name << " at (" << P.X << ", " << P.Y << ")";
    }
}

TEST(Canvas, HatchedBrushesDrawTheirLinesOnly) {
    struct Row {
        TBrushStyle Style;
        int FullRows, FullColumns; // of 16 x 16 pixels: hatches repeat every 8
    };
    for (const Row& R : {Row{bsHorizontal, 2, 0}, Row{bsVertical, 0, 2}, Row{bsCross, 2, 2}}) {
        auto B = NewCanvasBitmap(16, 16);
        TCanvas* C = B->Canvas();
        C->Brush()->SetColor(clRed);
        C->Brush()->SetStyle(R.Style);
        C->FillRect(Rect(0, 0, 16, 16));
        int Rows = 0, Columns = 0, Red = 0;
        for (int I = 0; I < 16; ++I) {
            bool Row = true, Column = true;
            for (int J = 0; J < 16; ++J) {
                Row = Row && C->Pixels(J, I) == clRed;
                Column = Column && C->Pixels(I, J) == clRed;
                Red += C->Pixels(J, I) == clRed;
            }
            Rows += Row;
            Columns += Column;
        }
        EXPECT_EQ(Rows, R.FullRows) << int(R.Style);
        EXPECT_EQ(Columns, R.FullColumns) << int(R.Style);
        EXPECT_EQ(Red, 16 * (Rows + Columns) - Rows * Columns) << "nothing but the lines";
    }
}

TEST(Canvas, PenPosFollowsLinesAndText) {
    auto B = NewCanvasBitmap(40, 20);
    TCanvas* C = B->Canvas();
    C->MoveTo(3, 4);
    EXPECT_EQ(C->PenPos(), Point(3, 4));
    C->LineTo(10, 4);
    EXPECT_EQ(C->PenPos(), Point(10, 4));
    C->TextOut(1, 2, u"ab");
    EXPECT_EQ(C->PenPos(), Point(1 + C->TextWidth(u"ab"), 2));
}

TEST(Canvas, FocusRectanglesInvertAndASecondOneRestores) {
    auto B = NewCanvasBitmap(30, 20);
    TCanvas* C = B->Canvas();
    C->Brush()->SetColor(clTeal);
    C->FillRect(Rect(0, 0, 15, 20));
    auto Snapshot = [&] {
        std::vector<TColor> Px;
        for (int Y = 0; Y < 20; ++Y)
            for (int X = 0; X < 30; ++X)
                Px.push_back(C->Pixels(X, Y));
        return Px;
    };
    const auto Before = Snapshot();
    C->DrawFocusRect(Rect(5, 5, 25, 15));
    ExpectPixels(C, {{6, 5, clTeal}, {24, 6, clBlack}, {23, 6, clWhite}, {24, 7, clWhite}, {10, 10, clTeal}},
                 "one focus rectangle");
    EXPECT_EQ(C->Pixels(9, 5), TColor(ColorToRGB(clTeal) ^ 0xFFFFFF));
    C->DrawFocusRect(Rect(5, 5, 25, 15));
    EXPECT_EQ(Snapshot(), Before);
}

TEST(Canvas, ClippingKeepsThePixelsOutside) {
    auto B = NewCanvasBitmap(20, 20);
    TCanvas* C = B->Canvas();
    C->IntersectClipRect(Rect(5, 5, 10, 10));
    EXPECT_EQ(C->ClipRect(), Rect(5, 5, 10, 10));
    EXPECT_EQ(C->Pixels(1, 1), CLR_INVALID) << "no pixel outside the clip";
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(0, 0, 20, 20));
    C->Font()->SetColor(clBlue);
    C->TextOut(0, 12, u"WWWW");
    C->SetPixels(1, 1, clBlue);
    C->SelectClipRect(nullptr);
    EXPECT_EQ(C->ClipRect(), Rect(0, 0, 20, 20));
    ExpectPixels(C, {{5, 5, clRed}, {9, 9, clRed}, {4, 5, clWhite}, {10, 9, clWhite}, {1, 1, clWhite}},
                 "inside the clip");
    EXPECT_TRUE(InkBox(C, Rect(0, 10, 20, 20)).IsEmpty());

    C->ExcludeClipRect(Rect(6, 6, 8, 8));
    C->Brush()->SetColor(clBlue);
    C->FillRect(Rect(0, 0, 20, 20));
    C->SelectClipRect(nullptr);
    ExpectPixels(C, {{5, 5, clBlue}, {6, 6, clRed}, {7, 7, clRed}, {8, 8, clBlue}, {0, 0, clBlue}},
                 "excluded");
}

TEST(Canvas, HugeCoordinatesCostWhatShows) {
    auto B = NewCanvasBitmap(20, 20);
    TCanvas* C = B->Canvas();
    // A line through the bitmap from far outside: only its visible pixels are walked.
    C->MoveTo(-1000000000, 10);
    C->LineTo(1000000000, 10);
    C->MoveTo(5, -2000000000);
    C->LineTo(5, 2000000000);
    ExpectPixels(C,
                 {{0, 10, clBlack}, {19, 10, clBlack}, {5, 0, clBlack}, {5, 19, clBlack}, {6, 11, clWhite}});
    // A long diagonal cut to the bitmap keeps its pixels on the diagonal.
    C->MoveTo(-100000, -100000);
    C->LineTo(100000, 100000);
    for (int I = 0; I < 20; ++I)
        EXPECT_EQ(C->Pixels(I, I), clBlack) << I;
    C->DrawFocusRect(Rect(-1000000000, 13, 1000000000, 18));
    EXPECT_NE(C->Pixels(1, 13), C->Pixels(2, 13)) << "every other pixel inverted";
    C->DrawFocusRect(Rect(-1000000000, 13, 1000000000, 18));
    ExpectPixels(C, {{1, 13, clWhite}, {2, 13, clWhite}, {1, 17, clWhite}, {2, 17, clWhite}},
                 "focus rectangle undone");

    TBitmap Big;
    EXPECT_THROW(Big.SetSize(1000000, 1000000), EInvalidGraphic);
    EXPECT_TRUE(Big.Empty());
}

TEST(Canvas, ACanvasWithoutDeviceDoesNotAllowDrawing) {
    TCanvas C;
    EXPECT_FALSE(C.HandleAllocated());
    try {
        C.FillRect(Rect(0, 0, 5, 5));
        FAIL() << "drew without a device";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(U8(E.Message()), "Canvas does not allow drawing");
    }
    EXPECT_THROW(C.LineTo(3, 3), EInvalidOperation);
    // Measuring needs no device.
    EXPECT_GT(C.TextWidth(u"abc"), 0);
}

TEST(Canvas, EveryDrawingCallFiresChangingAndChange) {
    auto B = NewCanvasBitmap(20, 20);
    TCanvas* C = B->Canvas();
    int Changing = 0, Changed = 0, BitmapChanged = 0;
    C->OnChanging = [&](TObject*) { ++Changing; };
    C->OnChange = [&](TObject* Sender) {
        EXPECT_EQ(Sender, C);
        EXPECT_EQ(Changing, Changed + 1);
        ++Changed;
    };
    B->OnChange = [&](TObject*) { ++BitmapChanged; };
    C->FillRect(Rect(0, 0, 5, 5));
    C->LineTo(4, 4);
    C->TextOut(0, 0, u"x");
    C->Ellipse(0, 0, 5, 5);
    EXPECT_EQ(Changing, 4);
    EXPECT_EQ(Changed, 4);
    EXPECT_EQ(BitmapChanged, 4);
    C->MoveTo(1, 1); // moves, draws nothing
    EXPECT_EQ(Changed, 4);
}

TEST(Canvas, CopyRectCopiesBetweenCanvasesAndWithinOne) {
    auto Src = NewCanvasBitmap(10, 10);
    Src->Canvas()->Brush()->SetColor(clRed);
    Src->Canvas()->FillRect(Rect(0, 0, 5, 5));
    auto Dst = NewCanvasBitmap(20, 20);
    Dst->Canvas()->CopyRect(Rect(10, 10, 20, 20), Src->Canvas(), Rect(0, 0, 10, 10));
    ExpectPixels(Dst->Canvas(), {{10, 10, clRed}, {14, 14, clRed}, {15, 15, clWhite}, {9, 9, clWhite}},
                 "copied");

    // Scrolling within one canvas: the source is read before it is overwritten.
    TCanvas* C = Dst->Canvas();
    C->CopyRect(Rect(8, 8, 18, 18), C, Rect(10, 10, 20, 20));
    ExpectPixels(C, {{8, 8, clRed}, {12, 12, clRed}, {13, 13, clWhite}}, "scrolled");

    // Inverting copy mode.
    C->SetCopyMode(cmDstInvert);
    C->CopyRect(Rect(0, 0, 2, 2), Src->Canvas(), Rect(0, 0, 2, 2));
    ExpectPixels(C, {{0, 0, clBlack}, {2, 2, clWhite}}, "inverted");
}

TEST(Canvas, BitmapsDrawOpaqueTransparentBlendedAndStretched) {
    // A white 4 x 4 bitmap with a red middle: its transparent colour is the bottom-left white.
    TBitmap Pic(4, 4);
    Pic.Canvas()->Brush()->SetColor(clRed);
    Pic.Canvas()->FillRect(Rect(1, 1, 3, 3));
    auto Target = NewCanvasBitmap(40, 10, clBlue);
    TCanvas* C = Target->Canvas();

    C->Draw(0, 0, &Pic);
    Pic.SetTransparent(true);
    EXPECT_EQ(Pic.TransparentColor(), clWhite);
    C->Draw(10, 0, &Pic);
    C->StretchDraw(Rect(20, 0, 28, 8), &Pic);
    Pic.SetTransparent(false);
    C->Draw(30, 0, &Pic, 128);
    // clang-format off
    ExpectPixels(C,
                 {{0, 0, clWhite}, {1, 1, clRed},     // opaque
                  {10, 0, clBlue}, {11, 1, clRed},    // transparent
                  {20, 0, clBlue}, {21, 1, clBlue}, {22, 2, clRed}, {25, 5, clRed}, {26, 6, clBlue}}, // stretched
                 "drawn");
    // clang-format on
    const TColorRef Half = ColorToRGB(C->Pixels(30, 0)); // white over blue at half opacity
    EXPECT_NEAR(GetRValue(Half), 128, 2);
    EXPECT_EQ(GetBValue(Half), 255);

    // Per-pixel alpha of a 32-bit bitmap.
    TBitmap Alpha(2, 1);
    Alpha.SetPixelFormat(pf32bit);
    Alpha.SetAlphaFormat(afDefined);
    auto* Row = static_cast<Byte*>(Alpha.ScanLine(0));
    const Byte Pixels[8] = {0, 0, 255, 255, 0, 0, 255, 0}; // opaque red, then fully transparent red
    std::copy(std::begin(Pixels), std::end(Pixels), Row);
    C->Draw(0, 9, &Alpha);
    ExpectPixels(C, {{0, 9, clRed}, {1, 9, clBlue}}, "alpha");
}

TEST(Canvas, ACanvasBoundAgainDrawsFromItsNewOrigin) {
    // A window origin moved and a fill written straight into the picture leave the painter
    // behind; the bitmap resized in between, the next drawing starts from the new binding.
    auto B = NewCanvasBitmap(10, 10);
    TCanvas* C = B->Canvas();
    C->SetWindowOrg(TPoint{3, 3});
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(3, 3, 4, 4));
    B->SetSize(12, 12);
    C->Pen()->SetColor(clBlue);
    C->Brush()->SetColor(clLime);
    C->Rectangle(Rect(1, 1, 5, 5));
    ExpectPixels(C, {{0, 0, clRed}, {1, 1, clBlue}, {2, 2, clLime}, {4, 4, clBlue}, {5, 5, clWhite}},
                 "drawn");
}

namespace {

// A canvas on a device whose painter begins as the canvas binds (on a picture of the layer's own it
// begins only when a call first needs it).
class TPixmapCanvas : public TCanvas {
public:
    QPixmap Device{12, 12};
    TPixmapCanvas() { Device.fill(Qt::white); }
    ~TPixmapCanvas() override { ReleaseCanvas(this); }

protected:
    void CreateHandle() override { BindCanvas(this, &Device); }
};

} // namespace

// The same where the painter begins at the bind: the origin its last painter lagged behind when
// the canvas was released is not handed to the next.
TEST(Canvas, ACanvasBoundAgainWhosePainterBeginsAtOnceDrawsFromItsNewOrigin) {
    TPixmapCanvas C;
    auto Expected = NewCanvasBitmap(12, 12);
    for (TCanvas* Canvas : {static_cast<TCanvas*>(&C), Expected->Canvas()}) {
        Canvas->Brush()->SetColor(clRed);
        Canvas->FillRect(Rect(0, 0, 2, 2));
    }
    C.SetWindowOrg(TPoint{3, 3}); // nothing drawn since: the painter lags behind
    ReleaseCanvas(&C);
    for (TCanvas* Canvas : {static_cast<TCanvas*>(&C), Expected->Canvas()}) {
        Canvas->Pen()->SetColor(clBlue);
        Canvas->Brush()->SetColor(clLime);
        Canvas->Rectangle(Rect(1, 1, 5, 5));
    }
    ReleaseCanvas(&C);
    EXPECT_TRUE(SamePicture(*AsBitmap(C.Device.toImage().convertToFormat(QImage::Format_RGB32)), *Expected));
}

// A call that draws cut to a rectangle of its own narrows the painter's clip for itself only: the
// drawing after it (through the painter, not written straight into the picture) keeps the canvas's
// clip, as drawn in the other order.
TEST(Canvas, TheClipACallNarrowedIsTheCanvasClipAgainAfterIt) {
    const struct {
        const char* Name;
        TBrushStyle Behind;
    } Cases[] = {{"text on what is there", bsClear}, {"text on its own background", bsSolid}};
    for (const auto& C : Cases) {
        const auto Text = [&](TCanvas* Canvas) {
            Canvas->Brush()->SetColor(clYellow);
            Canvas->Brush()->SetStyle(C.Behind);
            Canvas->TextRect(Rect(2, 2, 12, 12), 2, 0, u"Wg");
        };
        const auto Ellipse = [](TCanvas* Canvas) {
            Canvas->Pen()->SetColor(clBlue);
            Canvas->Brush()->SetStyle(bsSolid);
            Canvas->Brush()->SetColor(clRed);
            Canvas->Ellipse(20, 4, 56, 36);
        };
        auto Shown = NewCanvasBitmap(60, 40), Expected = NewCanvasBitmap(60, 40);
        for (TCanvas* Canvas : {Shown->Canvas(), Expected->Canvas()})
            Canvas->IntersectClipRect(Rect(1, 1, 58, 38));
        Text(Shown->Canvas());
        Ellipse(Shown->Canvas());
        Ellipse(Expected->Canvas());
        Text(Expected->Canvas());
        EXPECT_TRUE(SamePicture(*Shown, *Expected, C.Name)) << C.Name;
    }
}

TEST(Canvas, ATransparentBitmapChangedAfterItWasDrawnDrawsAsItIsNow) {
    // White with a red right pixel; transparent, its transparent colour is the bottom-left white.
    TBitmap Pic(2, 1);
    Pic.Canvas()->SetPixels(1, 0, clRed);
    Pic.SetTransparent(true);
    auto Target = NewCanvasBitmap(2, 3, clBlue);
    TCanvas* C = Target->Canvas();
    C->Draw(0, 0, &Pic);
    Pic.Canvas()->SetPixels(1, 0, clGreen);
    C->Draw(0, 1, &Pic);
    Pic.SetTransparentColor(clGreen);
    C->Draw(0, 2, &Pic);
    ExpectPixels(
        C, {{0, 0, clBlue}, {1, 0, clRed}, {0, 1, clBlue}, {1, 1, clGreen}, {0, 2, clWhite}, {1, 2, clBlue}},
        "drawn after each change");
}

TEST(Canvas, EmptyBitmapsTakeDrawingAndShowNothing) {
    TBitmap Empty;
    EXPECT_TRUE(Empty.Empty());
    Empty.Canvas()->FillRect(Rect(0, 0, 10, 10));
    Empty.Canvas()->LineTo(5, 5);
    EXPECT_TRUE(Empty.Empty());
    auto Target = NewCanvasBitmap(5, 5);
    Target->Canvas()->Draw(0, 0, &Empty);
    ExpectPixels(Target->Canvas(), {{0, 0, clWhite}});
}

TEST(Canvas, WindowOriginMovesDrawingClipsAndReading) {
    auto B = NewCanvasBitmap(20, 20);
    TCanvas* C = B->Canvas();
    EXPECT_EQ(C->WindowOrg(), (TPoint{0, 0}));
    TRect Clip{0, 0, 10, 10};
    C->SelectClipRect(&Clip);
    C->SetWindowOrg(TPoint{100, 50});
    EXPECT_EQ(C->WindowOrg(), (TPoint{100, 50}));
    // (100, 50) is drawn at the device's corner; the clip keeps its pixels and moved along.
    EXPECT_EQ(C->ClipRect(), (TRect{100, 50, 110, 60}));
    C->Brush()->SetColor(clRed);
    C->FillRect(TRect{102, 52, 130, 54});
    EXPECT_EQ(C->Pixels(103, 53), TColor(ColorToRGB(clRed)));
    C->SelectClipRect(nullptr);
    C->SetPixels(115, 65, clBlue);
    C->CopyRect(TRect{100, 60, 102, 62}, C, TRect{115, 65, 117, 67});
    C->SetWindowOrg(TPoint{0, 0});
    ExpectPixels(C, {{2, 2, clRed},
                     {9, 3, clRed},
                     {10, 3, clWhite},
                     {2, 4, clWhite},
                     {15, 15, clBlue},
                     {0, 10, clBlue},
                     {1, 10, clWhite}});
    // A negative origin moves drawing right and down.
    C->SetWindowOrg(TPoint{-5, -5});
    C->Brush()->SetColor(clLime);
    C->FillRect(TRect{0, 0, 1, 1});
    C->SetWindowOrg(TPoint{0, 0});
    ExpectPixels(C, {{5, 5, clLime}, {0, 0, clWhite}});
}

// A run of pattern pixels sets exactly the pixels whose pattern bit is clear, inside the clip
// (a box or a region), through a moved window origin, on 32-bit and indexed bitmaps, and far
// outside the picture costs nothing.
namespace {

// A white 20 x 20 picture of Format, clipped to (1, 1, 16, 18) less (5, 5, 9, 9) when Hole,
// drawn on by Draw with the window origin at WindowOrg. Each pixel must be Painted's colour
// where it says (given canvas coordinates of the pixel while the origin was moved) and inside
// the clip, and white elsewhere.
void ExpectDrawnInsideTheClip(const char* Name, TPixelFormat Format, bool Hole, TPoint WindowOrg,
                              const std::function<void(TCanvas*)>& Draw,
                              const std::function<std::optional<TColor>(int, int)>& Painted) {
    const TRect Box{1, 1, 16, 18}, HoleRect{5, 5, 9, 9};
    auto B = NewCanvasBitmap(20, 20);
    B->SetPixelFormat(Format);
    TCanvas* Canvas = B->Canvas();
    Canvas->Brush()->SetColor(clWhite);
    Canvas->FillRect(Rect(0, 0, 20, 20));
    TRect Clip = Box;
    Canvas->SelectClipRect(&Clip);
    if (Hole) Canvas->ExcludeClipRect(HoleRect);
    Canvas->SetWindowOrg(WindowOrg);
    Draw(Canvas);
    Canvas->SetWindowOrg(TPoint{0, 0});
    Canvas->SelectClipRect(nullptr);
    auto Expected = NewCanvasBitmap(20, 20);
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X) {
            const bool InClip = PtInRect(Box, TPoint{X, Y}) && !(Hole && PtInRect(HoleRect, TPoint{X, Y}));
            const std::optional<TColor> Paint = Painted(X + WindowOrg.X, Y + WindowOrg.Y);
            Expected->Canvas()->SetPixels(X, Y, Paint && InClip ? *Paint : clWhite);
        }
    EXPECT_TRUE(SamePicture(*B, *Expected, Name)) << Name;
}

} // namespace

TEST(Canvas, APlainFillSetsTheRectangleInsideTheClipOnEveryKindOfPicture) {
    const struct {
        const char* Name;
        TPixelFormat Format;
        TRect Fill;
        TPoint WindowOrg;
        bool Region; // a clip with a hole, else a box
        TColor Color;
        TBrushStyle Style;
    } Cases[] = {
        {"32-bit", pf32bit, {2, 3, 18, 15}, {0, 0}, false, clRed, bsSolid},
        {"32-bit, moved origin", pf32bit, {-7, -3, 9, 6}, {-10, -10}, false, clRed, bsSolid},
        {"32-bit, clip with a hole", pf32bit, {0, 0, 20, 20}, {0, 0}, true, clRed, bsSolid},
        {"32-bit, system colour", pf32bit, {0, 0, 20, 20}, {0, 0}, false, clBtnFace, bsSolid},
        {"32-bit, no colour", pf32bit, {0, 0, 20, 20}, {0, 0}, false, clNone, bsSolid},
        {"32-bit, clear brush", pf32bit, {0, 0, 20, 20}, {0, 0}, false, clRed, bsClear},
        {"24-bit", pf24bit, {2, 3, 18, 15}, {0, 0}, false, clRed, bsSolid},
        {"indexed, moved origin", pf8bit, {-7, -3, 9, 6}, {-10, -10}, false, clRed, bsSolid},
        {"far outside", pf32bit, {-2000000000, 4, 2000000000, 5}, {0, 0}, false, clRed, bsSolid},
    };
    for (const auto& C : Cases) {
        const bool Paints = C.Style == bsSolid && C.Color != clNone;
        ExpectDrawnInsideTheClip(
            C.Name, C.Format, C.Region, C.WindowOrg,
            [&](TCanvas* Canvas) {
                Canvas->Brush()->SetColor(C.Color);
                Canvas->Brush()->SetStyle(C.Style);
                Canvas->FillRect(C.Fill);
            },
            [&](int X, int Y) -> std::optional<TColor> {
                if (Paints && PtInRect(C.Fill, TPoint{X, Y})) return C.Color;
                return std::nullopt;
            });
    }
}

TEST(Canvas, PatternPixelsSetTheClearBitsOfThePatternInsideTheClip) {
    const Byte Rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x0F, 0xF0, 0x00, 0xFF};
    const struct {
        const char* Name;
        TPixelFormat Format;
        TRect Run;
        TPoint Origin;
        TPoint WindowOrg;
        bool Region; // a clip with a hole, else a box
    } Cases[] = {
        {"32-bit, whole run", pf32bit, {2, 1, 18, 15}, {0, 0}, {0, 0}, false},
        {"32-bit, shifted pattern", pf32bit, {0, 0, 20, 20}, {3, -5}, {0, 0}, false},
        {"32-bit, moved origin", pf32bit, {-7, -3, 9, 6}, {0, 1}, {-10, -10}, false},
        {"32-bit, clip with a hole", pf32bit, {0, 0, 20, 20}, {1, 2}, {0, 0}, true},
        {"indexed", pf8bit, {1, 2, 17, 19}, {5, 6}, {0, 0}, false},
        {"indexed, clip with a hole", pf8bit, {0, 0, 20, 20}, {0, 0}, {0, 0}, true},
        {"far outside", pf32bit, {-2000000000, 4, 2000000000, 5}, {0, 0}, {0, 0}, false},
    };
    for (const auto& C : Cases)
        ExpectDrawnInsideTheClip(
            C.Name, C.Format, C.Region, C.WindowOrg,
            [&](TCanvas* Canvas) { Canvas->SetPatternPixels(C.Run, Rows, C.Origin, clRed); },
            [&](int X, int Y) -> std::optional<TColor> {
                const bool Clear = ((Rows[(Y + C.Origin.Y) & 7] >> (7 - ((X + C.Origin.X) & 7))) & 1) == 0;
                if (PtInRect(C.Run, TPoint{X, Y}) && Clear) return clRed;
                return std::nullopt;
            });
}

TEST(Canvas, APainterBegunLateDrawsWhereOneBegunAtOnceDoes) {
    // A picture's painter is begun when a call first needs it: after an origin and a clip set
    // and a fill written without it, a slanted line and an ellipse land where they land on a
    // canvas whose painter was begun first.
    auto Late = NewCanvasBitmap(40, 40), Early = NewCanvasBitmap(40, 40);
    Early->Canvas()->Brush()->SetStyle(bsClear);
    Early->Canvas()->Pen()->SetStyle(psClear);
    Early->Canvas()->Ellipse(0, 0, 4, 4); // draws nothing, through the painter
    Early->Canvas()->Brush()->SetStyle(bsSolid);
    Early->Canvas()->Pen()->SetStyle(psSolid);
    for (TBitmap* B : {Late.get(), Early.get()}) {
        TCanvas* C = B->Canvas();
        C->SetWindowOrg(Point(-6, -3));
        C->IntersectClipRect(Rect(0, 0, 25, 30));
        C->Brush()->SetColor(clYellow);
        C->FillRect(Rect(2, 2, 12, 12));
        C->Pen()->SetColor(clNavy);
        C->MoveTo(1, 1);
        C->LineTo(33, 20);
        C->Brush()->SetColor(clRed);
        C->Ellipse(8, 10, 20, 28);
        C->SetWindowOrg(Point(0, 0));
        C->SelectClipRect(nullptr);
    }
    int Navy = 0, Red = 0;
    for (int Y = 0; Y < 40; ++Y)
        for (int X = 0; X < 40; ++X) {
            ASSERT_EQ(Late->Canvas()->Pixels(X, Y), Early->Canvas()->Pixels(X, Y)) << X << "," << Y;
            Navy += Late->Canvas()->Pixels(X, Y) == clNavy;
            Red += Late->Canvas()->Pixels(X, Y) == clRed;
        }
    EXPECT_GT(Navy, 0);
    EXPECT_GT(Red, 0);
}

TEST(Canvas, AStraightLineLeavesThePixelsOfAChainThroughThePainter) {
    // A line along a row or a column is written straight into the picture; a chain ending in a
    // repeated point goes through the painter: both leave the same pixels, clipped or not.
    const TPoint Ends[][2] = {{{3, 5}, {17, 5}}, {{17, 6}, {3, 6}},    {{8, 1}, {8, 18}},
                              {{9, 18}, {9, 1}}, {{-4, 12}, {30, 12}}, {{12, 30}, {12, -4}}};
    for (bool Clipped : {false, true})
        for (const auto& E : Ends) {
            auto Straight = NewCanvasBitmap(20, 20), Chain = NewCanvasBitmap(20, 20);
            for (TBitmap* B : {Straight.get(), Chain.get()}) {
                if (Clipped) B->Canvas()->IntersectClipRect(Rect(5, 4, 15, 14));
                B->Canvas()->Pen()->SetColor(clNavy);
            }
            Straight->Canvas()->MoveTo(E[0].X, E[0].Y);
            Straight->Canvas()->LineTo(E[1].X, E[1].Y);
            Chain->Canvas()->Polyline({E[0], E[1], E[1]});
            int Navy = 0;
            for (TBitmap* B : {Straight.get(), Chain.get()})
                B->Canvas()->SelectClipRect(nullptr);
            for (int Y = 0; Y < 20; ++Y)
                for (int X = 0; X < 20; ++X) {
                    ASSERT_EQ(Straight->Canvas()->Pixels(X, Y), Chain->Canvas()->Pixels(X, Y))
                        << X << "," << Y << " clipped " << Clipped;
                    Navy += Straight->Canvas()->Pixels(X, Y) == clNavy;
                }
            EXPECT_GT(Navy, 0);
        }
}

// The canvas's shortcuts (fills, pixels, pattern runs, straight lines and one-pixel frames
// written straight into the picture and cut to the clip's box, two rectangles met without a
// region, a clip not given to the painter again, the painter lagging behind origin and clip)
// against a plain model of the pixels and the clip: random calls with random origins and clips,
// on a 32-bit picture (where the shortcuts run) and a 24-bit one (where they do not), the whole
// picture compared after every call.
TEST(Canvas, RandomCallsPaintWhatAPlainModelOfPixelsAndClipPaints) {
    constexpr int W = 36, H = 28;
    const TColor Colors[] = {clRed, clBlue, clLime, clYellow, clNavy, clBlack};
    const Byte Rows[8] = {0x55, 0xAA, 0x0F, 0xF0, 0x00, 0xFF, 0x81, 0x3C};
    for (const TPixelFormat Format : {pf32bit, pf24bit})
        for (unsigned Seed = 1; Seed <= 40; ++Seed) {
            std::mt19937 Random(Seed);
            auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
            auto B = NewCanvasBitmap(W, H);
            B->SetPixelFormat(Format);
            TCanvas* C = B->Canvas();
            std::vector<TColor> Model(size_t(W * H), TColor(ColorToRGB(clWhite)));
            // The clip in the picture's pixels; the origin the calls' coordinates start from.
            std::vector<bool> Clip(size_t(W * H), true);
            TPoint Org{0, 0};
            auto Index = [&](int X, int Y) { return size_t(Y * W + X); };
            auto In = [&](int X, int Y) { return X >= 0 && Y >= 0 && X < W && Y < H; };
            // A pixel given in the calls' coordinates.
            auto Put = [&](int X, int Y, TColor Color) {
                X -= Org.X;
                Y -= Org.Y;
                if (In(X, Y) && Clip[Index(X, Y)]) Model[Index(X, Y)] = TColor(ColorToRGB(Color));
            };
            auto RandomRect = [&] {
                const int L = Org.X + Pick(W + 10) - 5, T = Org.Y + Pick(H + 10) - 5;
                return TRect{L, T, L + Pick(W), T + Pick(H)};
            };
            auto Fill = [&](const TRect& R, TColor Color) {
                for (int Y = R.Top; Y < R.Bottom; ++Y)
                    for (int X = R.Left; X < R.Right; ++X)
                        Put(X, Y, Color);
            };
            auto Frame = [&](const TRect& R, TColor Color) {
                if (R.Right <= R.Left || R.Bottom <= R.Top) return;
                for (int X = R.Left; X < R.Right; ++X) {
                    Put(X, R.Top, Color);
                    Put(X, R.Bottom - 1, Color);
                }
                for (int Y = R.Top; Y < R.Bottom; ++Y) {
                    Put(R.Left, Y, Color);
                    Put(R.Right - 1, Y, Color);
                }
            };
            auto ClipBy = [&](const TRect& R, bool Keep) {
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X) {
                        const bool Inside = PtInRect(R, TPoint{X + Org.X, Y + Org.Y});
                        if (Inside != Keep) Clip[Index(X, Y)] = false;
                    }
            };
            for (int Step = 0; Step < 50; ++Step) {
                const TColor Color = Colors[Pick(6)];
                std::string What;
                switch (Pick(11)) {
                case 0:
                    What = "origin";
                    Org = TPoint{Pick(31) - 15, Pick(31) - 15};
                    C->SetWindowOrg(Org);
                    break;
                case 1: {
                    const TRect R = RandomRect();
                    What = "intersect clip " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                           std::to_string(R.Right) + "," + std::to_string(R.Bottom);
                    C->IntersectClipRect(R);
                    ClipBy(R, true);
                    break;
                }
                case 2: {
                    const TRect R = RandomRect();
                    What = "exclude clip";
                    C->ExcludeClipRect(R);
                    ClipBy(R, false);
                    break;
                }
                case 3:
                    What = "select clip";
                    if (Pick(3) == 0) {
                        C->SelectClipRect(nullptr);
                        std::fill(Clip.begin(), Clip.end(), true);
                    } else {
                        const TRect R = RandomRect();
                        What += " " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                                std::to_string(R.Right) + "," + std::to_string(R.Bottom);
                        C->SelectClipRect(&R);
                        std::fill(Clip.begin(), Clip.end(), true);
                        ClipBy(R, true);
                    }
                    break;
                case 4:
                case 5: {
                    const TRect R = RandomRect();
                    What = "fill";
                    C->Brush()->SetStyle(bsSolid);
                    C->Brush()->SetColor(Color);
                    C->FillRect(R);
                    Fill(R, Color);
                    break;
                }
                case 6: {
                    What = "pixels";
                    for (int K = 0; K < 5; ++K) {
                        const int X = Org.X + Pick(W + 2) - 1, Y = Org.Y + Pick(H + 2) - 1;
                        C->SetPixels(X, Y, Color);
                        Put(X, Y, Color);
                    }
                    const int X = Org.X + Pick(W), Y = Org.Y + Pick(H);
                    ASSERT_EQ(C->Pixels(X, Y), Clip[Index(X - Org.X, Y - Org.Y)]
                                                   ? Model[Index(X - Org.X, Y - Org.Y)]
                                                   : TColor(CLR_INVALID))
                        << "format " << int(Format) << ", seed " << Seed << ", step " << Step;
                    break;
                }
                case 7: {
                    const TRect R = RandomRect();
                    const TPoint Shift{Pick(16) - 8, Pick(16) - 8};
                    What = "pattern";
                    C->SetPatternPixels(R, Rows, Shift, Color);
                    for (int Y = R.Top; Y < R.Bottom; ++Y)
                        for (int X = R.Left; X < R.Right; ++X)
                            if (((Rows[(Y + Shift.Y) & 7] >> (7 - ((X + Shift.X) & 7))) & 1) == 0)
                                Put(X, Y, Color);
                    break;
                }
                case 8: {
                    // Chains along rows and columns: each segment without its end, the last
                    // point left out.
                    What = "lines";
                    C->Pen()->SetStyle(psSolid);
                    C->Pen()->SetWidth(1);
                    C->Pen()->SetMode(pmCopy);
                    C->Pen()->SetColor(Color);
                    TPoint P{Org.X + Pick(W + 6) - 3, Org.Y + Pick(H + 6) - 3};
                    std::vector<TPoint> Chain{P};
                    for (int K = 1 + Pick(3); K > 0; --K) {
                        TPoint Q = P;
                        (Pick(2) ? Q.X : Q.Y) += Pick(41) - 20;
                        for (TPoint A = P; A != Q;
                             A = TPoint{A.X + (Q.X > A.X) - (Q.X < A.X), A.Y + (Q.Y > A.Y) - (Q.Y < A.Y)})
                            Put(A.X, A.Y, Color);
                        Chain.push_back(P = Q);
                    }
                    if (Chain.size() == 2 && Pick(2)) {
                        C->MoveTo(Chain[0].X, Chain[0].Y);
                        C->LineTo(Chain[1].X, Chain[1].Y);
                    } else {
                        C->Polyline(Chain);
                    }
                    break;
                }
                case 9: {
                    const TRect R = RandomRect();
                    What = "rectangle " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                           std::to_string(R.Right) + "," + std::to_string(R.Bottom);
                    C->Pen()->SetStyle(psSolid);
                    C->Pen()->SetWidth(1);
                    C->Pen()->SetMode(pmCopy);
                    C->Pen()->SetColor(Color);
                    const bool Filled = Pick(2);
                    const TColor Inside = Colors[Pick(6)];
                    // A colour given makes a clear brush solid: the style comes after it.
                    C->Brush()->SetColor(Inside);
                    C->Brush()->SetStyle(Filled ? bsSolid : bsClear);
                    What += Filled ? " filled" : " clear";
                    C->Rectangle(R);
                    // Filled inside the frame; a rectangle one pixel wide or high is a line.
                    if (Filled) Fill(TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, Inside);
                    Frame(R, Color);
                    break;
                }
                default: {
                    const TRect R = RandomRect();
                    What = "frame " + std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                           std::to_string(R.Right) + "," + std::to_string(R.Bottom);
                    C->Brush()->SetStyle(bsSolid);
                    C->Brush()->SetColor(Color);
                    C->FrameRect(R);
                    Frame(R, Color);
                    break;
                }
                }
                // Read through the canvas, which keeps its clip and origin (a copy of the picture
                // would release it and drop them): inside the clip the model's colour, outside
                // none.
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X)
                        ASSERT_EQ(ColorText(C->Pixels(X + Org.X, Y + Org.Y)),
                                  ColorText(Clip[Index(X, Y)] ? Model[Index(X, Y)] : TColor(CLR_INVALID)))
                            << "format " << int(Format) << ", seed " << Seed << ", step " << Step << ": "
                            << What << ", pixel " << X << "," << Y;
            }
            // The whole picture, clip and origin dropped, holds the model's pixels.
            TBitmap Shown;
            Shown.Assign(B.get());
            auto Expected = NewCanvasBitmap(W, H);
            for (int Y = 0; Y < H; ++Y)
                for (int X = 0; X < W; ++X)
                    Expected->Canvas()->SetPixels(X, Y, Model[Index(X, Y)]);
            EXPECT_TRUE(SamePicture(Shown, *Expected, "end"))
                << "format " << int(Format) << ", seed " << Seed;
        }
}
