// A canvas on a picture writes plain fills itself and gives the painter its origin and clip
// only when a call draws through the painter: the pixels must be those of a canvas whose every
// call goes through a painter brought up to date at once.
#include "support/PictureCompare.h"
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"

#include <QPixmap>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

constexpr int Width = 160, Height = 120;

// Rows the way a list paints them (origin and clip moved, filled, dotted, written on), with
// calls between them that draw through the painter, under box clips and a clip of two pieces.
// After each step Step runs (the reference brings its painter up to date there).
void Script(TCanvas* C, const std::function<void()>& Step) {
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, Width, Height));
    Step();
    C->Font()->SetName(u"Tahoma");
    C->Font()->SetHeight(-11);
    const Byte Dots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    for (int Row = 0; Row < 6; ++Row) {
        C->SetWindowOrg(TPoint{-3, -Row * 17});
        Step();
        const TRect Clip{0, 0, 120 - Row * 7, 17};
        C->SelectClipRect(&Clip);
        Step();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Row % 2 ? clSilver : clInfoBk);
        C->FillRect(Rect(-10, 0, 200, 17)); // wider than the clip
        Step();
        C->SetPatternPixels(Rect(2, 8, 60, 9), Dots, TPoint{0, 0}, clNavy);
        Step();
        if (Row % 2 == 0) {
            // Through the painter right after the origin and clip moved.
            C->Pen()->SetColor(clRed);
            C->MoveTo(0, 0);
            C->LineTo(140, 16);
            Step();
        }
        C->Brush()->SetStyle(Row == 3 ? bsSolid : bsClear);
        C->Brush()->SetColor(clYellow);
        C->TextOut(20, 2, u"Row " + IntToStr(Row));
        Step();
    }
    C->SetWindowOrg(TPoint{0, 0});
    C->SelectClipRect(nullptr);
    Step();
    C->ExcludeClipRect(Rect(40, 40, 80, 80)); // a clip of several rectangles
    Step();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clLime);
    C->FillRect(Rect(30, 30, 90, 90));
    Step();
    C->SetPatternPixels(Rect(30, 95, 100, 97), Dots, TPoint{1, 0}, clPurple);
    Step();
    C->SelectClipRect(nullptr);
    C->Brush()->SetColor(clFuchsia);
    C->Ellipse(100, 60, 150, 110);
    Step();
    C->Brush()->SetStyle(bsDiagCross);
    C->Brush()->SetColor(clBlue);
    C->FillRect(Rect(5, 100, 60, 118));
    Step();
}

} // namespace

TEST(CanvasState, WrittenFillsAndALazyPainterDrawWhatAPainterDrawsAtOnce) {
    QImage Picture(Width, Height, QImage::Format_RGB32);
    Picture.fill(Qt::black);
    TCanvas OnPicture;
    BindCanvas(&OnPicture, &Picture);
    Script(&OnPicture, [] {});
    ReleaseCanvas(&OnPicture);

    // A pixmap has no pixels the canvas could write: everything goes through the painter,
    // which is asked for (and so brought up to date) after every call.
    QPixmap Pixmap(Width, Height);
    Pixmap.fill(Qt::black);
    TCanvas OnPixmap;
    BindCanvas(&OnPixmap, &Pixmap);
    Script(&OnPixmap, [&] { CanvasPainter(&OnPixmap); });
    ReleaseCanvas(&OnPixmap);
    const QImage Reference = Pixmap.toImage().convertToFormat(QImage::Format_RGB32);

    std::set<QRgb> Seen;
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Seen.insert(Picture.pixel(X, Y));
    EXPECT_TRUE(SamePicture(*AsBitmap(Picture), *AsBitmap(Reference)));
    EXPECT_GT(Seen.size(), 10u); // the script drew
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR"))
        Picture.save(QString::fromUtf8(Dir) + "/canvas-state.png");
}
