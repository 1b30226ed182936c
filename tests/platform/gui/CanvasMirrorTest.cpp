// A mirrored canvas (right-to-left layout) draws what an unmirrored one draws, flipped across its
// width, clips included; text reads as always, in its mirrored place.
#include "support/PictureCompare.h"
#include "support/GraphicsTestSupport.h"

#include <functional>

namespace {

constexpr int W = 40, H = 24;

// Shapes of every kind of drawing call, inside a clip that leaves the right part out.
void DrawScene(TCanvas* C) {
    TRect Clip{0, 0, 30, H};
    C->IntersectClipRect(Clip);
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(2, 3, 9, 8));
    C->FillRect(Rect(26, 10, 38, 12)); // cut by the clip
    C->Brush()->SetColor(clBlue);
    C->FrameRect(Rect(11, 2, 19, 9));
    C->Pen()->SetColor(clGreen);
    C->MoveTo(1, 12);
    C->LineTo(9, 20);
    C->MoveTo(12, 14);
    C->LineTo(24, 14);
    C->Brush()->SetColor(clYellow);
    C->Rectangle(20, 2, 27, 9);
    C->DrawFocusRect(Rect(13, 16, 22, 22));
    C->SetPixels(3, 22, clFuchsia);
    const Byte Dots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    C->SetPatternPixels(Rect(24, 16, 29, 22), Dots, TPoint{0, 0}, clNavy);
    TRect Edge{1, 9, 8, 11};
    DrawEdge(C, Edge, EDGE_RAISED, BF_RECT);
    // Edges at 45 degrees pass through pixel centres.
    C->Brush()->SetColor(clLime);
    C->Polygon({TPoint{20, 12}, TPoint{24, 16}, TPoint{20, 20}});
    C->Pen()->SetStyle(psClear);
    C->Polygon({TPoint{2, 14}, TPoint{8, 20}, TPoint{2, 23}});
    C->Pen()->SetStyle(psSolid);
    C->SelectClipRect(nullptr);
}

} // namespace

TEST(CanvasMirror, DrawingIsFlippedAcrossTheMirrorWidthClipsIncluded) {
    auto Plain = NewCanvasBitmap(W, H), Mirrored = NewCanvasBitmap(W, H);
    DrawScene(Plain->Canvas());
    TCanvas* C = Mirrored->Canvas();
    C->SetMirrorWidth(W);
    EXPECT_TRUE(C->Mirrored());
    EXPECT_EQ(C->ClipRect(), (TRect{0, 0, W, H}));
    DrawScene(C);
    // Reading goes through the mirror as well.
    EXPECT_EQ(C->Pixels(2, 3), TColor(ColorToRGB(clRed)));
    C->SetMirrorWidth(0);
    EXPECT_FALSE(C->Mirrored());
    EXPECT_EQ(C->Pixels(W - 1 - 2, 3), TColor(ColorToRGB(clRed)));
    EXPECT_TRUE(SamePicture(*Mirrored, *FlippedPicture(*Plain)));
}

TEST(CanvasMirror, AClipSetBeforeTheMirrorKeepsItsPixelsAndTheMirrorEndsCleanly) {
    auto B = NewCanvasBitmap(W, H);
    TCanvas* C = B->Canvas();
    TRect Clip{0, 0, 10, H};
    C->SelectClipRect(&Clip);
    C->SetMirrorWidth(W);
    // The left ten pixels on the device are the right ten of the mirrored canvas.
    EXPECT_EQ(C->ClipRect(), (TRect{W - 10, 0, W, H}));
    C->Brush()->SetColor(clRed);
    C->FillRect(Rect(0, 0, W, H));
    C->SetMirrorWidth(0);
    EXPECT_EQ(C->ClipRect(), (TRect{0, 0, 10, H}));
    C->SelectClipRect(nullptr);
    C->Brush()->SetColor(clBlue);
    C->FillRect(Rect(0, 0, 1, 1));
    ExpectPixels(C, {{0, 0, clBlue}, {1, 0, clRed}, {9, 5, clRed}, {10, 5, clWhite}, {W - 1, 5, clWhite}});
}

TEST(CanvasMirror, TextKeepsItsReadingDirectionInItsMirroredPlace) {
    // Text at X on the mirrored canvas is the same picture as the text at W - X - width unmirrored,
    // through every way text is drawn.
    const String Text = u"Rtl 42";
    const std::function<void(TCanvas*, int)> Ways[] = {
        [&](TCanvas* C, int X) { C->TextOut(X, 4, Text); },
        [&](TCanvas* C, int X) {
            C->Brush()->SetColor(clAqua);
            C->TextOut(X, 4, Text);
        },
        [&](TCanvas* C, int X) {
            TRect R{X, 2, X + C->TextWidth(Text), 20};
            DrawText(C, Text, R, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        },
    };
    for (size_t I = 0; I < std::size(Ways); ++I) {
        SCOPED_TRACE(I);
        auto Plain = NewCanvasBitmap(W * 2, H), Mirrored = NewCanvasBitmap(W * 2, H);
        const int Width = Plain->Canvas()->TextWidth(Text);
        Ways[I](Plain->Canvas(), W * 2 - 5 - Width);
        Mirrored->Canvas()->SetMirrorWidth(W * 2);
        Ways[I](Mirrored->Canvas(), 5);
        Mirrored->Canvas()->SetMirrorWidth(0);
        EXPECT_TRUE(SamePicture(*Mirrored, *Plain, "way" + std::to_string(I)));
        EXPECT_NE(InkBox(Plain->Canvas(), Rect(0, 0, W * 2, H)), TRect());
    }
}

TEST(CanvasMirror, PicturesKeptUprightLandInTheirMirroredPlaceUnflipped) {
    // A picture at X on a mirrored canvas that keeps pictures upright is the same picture as at
    // W - X - width unmirrored, through every way a picture is drawn; without the mode it flips.
    auto Arrow = NewCanvasBitmap(12, 10);
    Arrow->Canvas()->Brush()->SetColor(clRed);
    Arrow->Canvas()->FillRect(Rect(0, 0, 4, 10));
    Arrow->Canvas()->Brush()->SetColor(clBlue);
    Arrow->Canvas()->FillRect(Rect(4, 3, 12, 6));
    TImageList List(nullptr);
    List.SetWidth(12);
    List.SetHeight(10);
    List.Add(Arrow.get(), nullptr);
    const int PW = 12;
    const std::function<void(TCanvas*, int)> Ways[] = {
        [&](TCanvas* C, int X) { C->Draw(X, 4, Arrow.get()); },
        [&](TCanvas* C, int X) { C->StretchDraw(Rect(X, 4, X + PW, 14), Arrow.get()); },
        [&](TCanvas* C, int X) { List.Draw(C, X, 4, 0); },
        [&](TCanvas* C, int X) { List.Draw(C, X, 4, 0, false); },
        [&](TCanvas* C, int X) {
            TRect R{X, 2, X + PW, 18};
            DrawEdge(C, R, EDGE_SUNKEN, BF_RECT);
        },
        [&](TCanvas* C, int X) {
            TRect R{X, 4, X + PW, 16};
            DrawFrameControl(C, R, DFC_MENU, DFCS_MENUCHECK | DFCS_TRANSPARENT);
        },
    };
    for (size_t I = 0; I < std::size(Ways); ++I) {
        SCOPED_TRACE(I);
        auto Plain = NewCanvasBitmap(W, H), Upright = NewCanvasBitmap(W, H);
        Ways[I](Plain->Canvas(), W - 5 - PW);
        Upright->Canvas()->SetMirrorWidth(W);
        Upright->Canvas()->SetPicturesUpright(true);
        Ways[I](Upright->Canvas(), 5);
        Upright->Canvas()->SetMirrorWidth(0);
        EXPECT_TRUE(SamePicture(*Upright, *Plain, "upright" + std::to_string(I)));
        // Without the mode (and after a release, which ends it) the picture flips with the rest.
        auto AtFive = NewCanvasBitmap(W, H), Flipped = NewCanvasBitmap(W, H);
        Ways[I](AtFive->Canvas(), 5);
        Flipped->Canvas()->SetMirrorWidth(W);
        Ways[I](Flipped->Canvas(), 5);
        Flipped->Canvas()->SetMirrorWidth(0);
        EXPECT_TRUE(SamePicture(*Flipped, *FlippedPicture(*AtFive), "flipped" + std::to_string(I)));
    }
}
