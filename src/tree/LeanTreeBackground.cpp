// The background picture under the rows and the blended drawing of selections.

#include "tree/BaseLeanTree.h"

#include <algorithm>

// Works on 32-bit bitmaps. Mode 3 tints Destination's own rectangle R toward the colour in Bias at
// ConstantAlpha/256 and never reads Source. The other modes blend Source's R onto Destination at
// Target: mode 0 uses ConstantAlpha, mode 1 each pixel's own alpha, and mode 2 their product
// divided by 256. These modes then add Bias to every byte and clamp the result to 0..255.
void BlendRectangle(TBitmap* Source, TBitmap* Destination, const TRect& R, TPoint Target, int Mode,
                    int ConstantAlpha, int Bias) {
    ASSERT_MSG(Destination && (Mode == 3 || Source), u"Alpha blending DC error: no bitmap available.");
    ASSERT_MSG(Destination->PixelFormat() == pf32bit && (Mode == 3 || Source->PixelFormat() == pf32bit),
               u"Alpha blending error: bitmap must use 32 bpp.");
    if (R.IsEmpty()) return;
    const int Width = R.Right - R.Left;
    // The channels of the colour in Bias, in the bitmaps' byte order.
    const int Colour[4] = {GetBValue(TColorRef(Bias)), GetGValue(TColorRef(Bias)), GetRValue(TColorRef(Bias)),
                           0};
    for (int Y = 0; Y < R.Bottom - R.Top; ++Y) {
        if (Mode == 3) {
            auto* D = static_cast<Byte*>(Destination->ScanLine(R.Top + Y)) + 4 * R.Left;
            // Each byte moves toward its colour channel; the fourth byte moves toward 0. With
            // ConstantAlpha 64, a byte of 200 toward 0 gives (64*0 + 192*200) >> 8 = 150.
            for (int X = 0; X < 4 * Width; ++X)
                D[X] = static_cast<Byte>((ConstantAlpha * Colour[X % 4] + (256 - ConstantAlpha) * D[X]) >> 8);
            continue;
        }
        const auto* S = static_cast<const Byte*>(Source->ScanLine(R.Top + Y)) + 4 * R.Left;
        auto* D = static_cast<Byte*>(Destination->ScanLine(Target.Y + Y)) + 4 * Target.X;
        for (int X = 0; X < 4 * Width; ++X) {
            // A pixel's alpha is the fourth byte of its four-byte group, so X - X % 4 + 3 finds it
            // for every byte of that pixel, the alpha byte included.
            const int PixelAlpha = S[X - X % 4 + 3];
            const int Alpha = Mode == 0   ? ConstantAlpha
                              : Mode == 1 ? PixelAlpha
                                          : (PixelAlpha * ConstantAlpha) >> 8;
            // With D 100, S 200, Alpha 128 and Bias 0, this gives (25600 + 128*100) >> 8 = 150.
            const int Value = ((256 * D[X] + Alpha * (S[X] - D[X])) >> 8) + Bias;
            D[X] = static_cast<Byte>(std::clamp(Value, 0, 255));
        }
    }
}

void AlphaBlendRect(TCanvas* Canvas, const TRect& R, TColor Color, Byte Factor) {
    // Nothing is drawn without a canvas, with an empty rectangle or with a zero factor. Otherwise
    // a bitmap filled with Color is drawn over R at opacity Factor.
    if (!Canvas || R.IsEmpty() || Factor == 0) return;
    TBitmap Fill(R.Width(), R.Height());
    Fill.Canvas()->Brush()->SetStyle(bsSolid);
    Fill.Canvas()->Brush()->SetColor(Color);
    Fill.Canvas()->FillRect(TRect{0, 0, R.Width(), R.Height()});
    Canvas->Draw(R.Left, R.Top, &Fill, Factor);
}

void TBaseLeanTree::SetBackground(TPicture* Value) {
    FBackground->Assign(Value);
    Invalidate();
}

void TBaseLeanTree::SetBackgroundOffsetX(int Value) {
    // An unchanged offset causes no repaint.
    if (FBackgroundOffsetX == Value) return;
    FBackgroundOffsetX = Value;
    Invalidate();
}

void TBaseLeanTree::SetBackgroundOffsetY(int Value) {
    if (FBackgroundOffsetY == Value) return;
    FBackgroundOffsetY = Value;
    Invalidate();
}

TBitmap* TBaseLeanTree::BackgroundBitmap() const {
    auto* Bitmap = dynamic_cast<TBitmap*>(FBackground->Graphic());
    // Only a non-empty bitmap with a positive size counts; any other graphic gives nullptr, and
    // then no background is painted.
    return Bitmap && !Bitmap->Empty() && Bitmap->Width() > 0 && Bitmap->Height() > 0 ? Bitmap : nullptr;
}

namespace {

// For a positive B the result is always in 0..B-1: Modulo(-3, 5) is 2, where % gives -3.
int Modulo(int A, int B) {
    const int M = A % B;
    return M < 0 ? M + B : M;
}

} // namespace

void TBaseLeanTree::PaintBackgroundPicture(TCanvas* Canvas, const TRect& R, TPoint Offset) {
    TBitmap* Picture = BackgroundBitmap();
    if (!Picture || R.IsEmpty()) return;
    const int W = Picture->Width(), H = Picture->Height();
    // A static picture is drawn once over the tree colour, at the background offset moved against
    // the scroll offset, so it stays put while the rows scroll. Only its part inside R is drawn.
    if (TreeOptions()->PaintOptions().Contains(toStaticBackground)) {
        Canvas->Brush()->SetStyle(bsSolid);
        Canvas->Brush()->SetColor(Color());
        Canvas->FillRect(R);
        const TRect Placed = Bounds(FBackgroundOffsetX - Offset.X, FBackgroundOffsetY - Offset.Y, W, H);
        TRect Part;
        if (!IntersectRect(Part, Placed, R)) return;
        // A transparent picture is drawn whole under a clip to Part; an opaque one copies only the
        // overlapping part.
        if (Picture->Transparent()) {
            Canvas->SelectClipRect(&Part);
            Canvas->Draw(Placed.Left, Placed.Top, Picture);
            Canvas->SelectClipRect(nullptr);
        } else {
            TRect Source = Part;
            OffsetRect(Source, -Placed.Left, -Placed.Top);
            Canvas->CopyRect(Part, Picture->Canvas(), Source);
        }
        return;
    }
    // Tiles start where the picture's phase puts them, so that rows drawn one at a time join.
    const int StartX = R.Left - Modulo(R.Left + Offset.X + FBackgroundOffsetX, W);
    const int StartY = R.Top - Modulo(R.Top + Offset.Y + FBackgroundOffsetY, H);
    for (int Y = StartY; Y < R.Bottom; Y += H)
        for (int X = StartX; X < R.Right; X += W) {
            TRect Tile;
            if (!IntersectRect(Tile, Bounds(X, Y, W, H), R)) continue;
            TRect Source = Tile;
            OffsetRect(Source, -X, -Y);
            Canvas->CopyRect(Tile, Picture->Canvas(), Source);
        }
}
