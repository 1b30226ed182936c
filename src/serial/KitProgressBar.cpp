/*
 * A graphic progress bar with Min, Max and Position. Its setters keep Min <= Max and Position
 * within them. A changed value fires OnChange and repaints, while colour, block and orientation
 * setters only repaint. Paint turns the position into a pixel extent and hands it to the virtual
 * DrawBar. The base DrawBar draws a solid bar or separate blocks. The gradient bar fills a colour
 * gradient instead, then draws separator lines spaced by BlockSize. Published registers the
 * gradient bar's properties with their defaults.
 */
#include "serial/KitProgressBar.h"

#include "platform/base/Math.h"
#include "platform/gui/Messages.h"
#include "settings/UtilConvert.h"

#include <cmath>

// ---- TKitBaseProgressBar -----------------------------------------------------------------------

TKitBaseProgressBar::TKitBaseProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Opaque is declared because each DrawBar fills the whole client area before drawing the bar.
    FControlStyle.Include(csOpaque);
    SetBounds(0, 0, 150, MulDiv(GetSystemMetrics(SM_CYVSCROLL), LengthsPixelsPerInch(), ScreenPixelsPerInch));
}

void TKitBaseProgressBar::SetBlockSize(int Value) {
    // Sizes below 1 become 1.
    Value = std::max(1, Value);
    if (Value == FBlockSize) return;
    FBlockSize = Value;
    Invalidate();
}

void TKitBaseProgressBar::SetSmooth(bool Value) {
    if (Value == FSmooth) return;
    FSmooth = Value;
    Invalidate();
}

void TKitBaseProgressBar::SetPosition(int Value) {
    // The upper bound max(FMin, FMax) keeps the clamp's bounds in order even if Max were below
    // Min.
    Value = std::clamp(Value, FMin, std::max(FMin, FMax));
    if (Value == FPosition) return;
    FPosition = Value;
    Change();
    Invalidate();
}

void TKitBaseProgressBar::SetMin(int Value) {
    Value = std::min(Value, FMax);
    if (Value == FMin) return;
    FMin = Value;
    // Raising Min pulls the position up with it. OnChange fires even when the position did not
    // move.
    if (FPosition < FMin) FPosition = FMin;
    Change();
    Invalidate();
}

void TKitBaseProgressBar::SetMax(int Value) {
    Value = std::max(Value, FMin);
    if (Value == FMax) return;
    FMax = Value;
    if (FPosition > FMax) FPosition = FMax;
    Change();
    Invalidate();
}

void TKitBaseProgressBar::SetOrientation(TKitProgressBarOrientation Value) {
    if (Value == FOrientation) return;
    FOrientation = Value;
    // Re-applies the current bounds with the new orientation set; this is skipped while the
    // control is loading.
    if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Width(), Height());
    Invalidate();
}

void TKitBaseProgressBar::SetBarColor(TColor Value) {
    if (Value == FBarColor) return;
    FBarColor = Value;
    Invalidate();
}

void TKitBaseProgressBar::StepIt() {
    StepBy(FSteps);
}

void TKitBaseProgressBar::StepBy(int Delta) {
    // The sum is taken in 64 bits, so a large Delta cannot overflow before the clamp. For example,
    // Position 2147483640 plus 100 clamps to Max.
    const Int64 P = Int64(FPosition) + Delta;
    SetPosition(static_cast<int>(std::clamp<Int64>(P, FMin, FMax)));
}

void TKitBaseProgressBar::Change() {
    if (OnChange) OnChange(this);
}

int TKitBaseProgressBar::GetMaxBarSize() const {
    return FOrientation == pbHorizontal ? Width() : Height();
}

void TKitBaseProgressBar::Paint() {
    if (FMax - FMin < 1 || Width() <= 0 || Height() <= 0) return;
    // Worked out on the bar's length at 96 DPI and grown with the screen: a larger screen shows
    // what 96 DPI shows, not a sliver for a value that rounds to nothing there. The extent counts
    // from the outer edge, so what is filled inside it is the part that grows.
    const int Dpi = ScreenPixelsPerInch;
    const int DesignLength = MulDiv(GetMaxBarSize(), 96, Dpi);
    // The proportion rounded as the system's MulDiv rounds (halves up), in 64 bits; the position
    // is never below Min.
    const Int64 Range = Int64(FMax) - FMin;
    // For example, at 192 DPI a bar 300 pixels long has DesignLength 150. With Min 0, Max 100 and
    // Position 1, this gives (150 + 50) / 100 = 2, and the extent drawn is 1 + MulDiv(1, 192, 96)
    // = 3. Position 0 gives extent 0.
    const int DesignExtent =
        static_cast<int>((Int64(DesignLength) * (Int64(FPosition) - FMin) + Range / 2) / Range);
    DrawBar(Canvas(), DesignExtent <= 0 ? 0 : 1 + MulDiv(DesignExtent - 1, Dpi, 96));
}

// Always clears the client area to Color and draws the sunken edge, so an extent of 0 shows an
// empty frame.
void TKitBaseProgressBar::DrawBar(TCanvas* C, int Extent) {
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    TRect Edge = R;
    DrawEdge(C, Edge, BDR_SUNKENOUTER, BF_RECT);
    if (Extent <= 0) return;
    C->Brush()->SetColor(FBarColor);
    const int W = R.Width();
    if (FOrientation == pbHorizontal) {
        if (FSmooth) {
            TRect Bar = Rect(R.Left + 1, R.Top + 1, std::min(R.Left + Extent - 1, W - 2), R.Bottom - 1);
            if (Bar.Right > Bar.Left) C->FillRect(Bar);
            return;
        }
        // The blocks are FSteps pixels wide with 2-pixel gaps, starting at x = 2. For example,
        // FSteps 10 and Extent 30 fill 2-12, 14-24 and 26-32, and never reach W - 3.
        for (int X = R.Left + 2; X < R.Left + 2 + Extent && X < W - 3; X += FSteps + 2) {
            const int Right = std::min({X + FSteps, R.Left + 2 + Extent, W - 3});
            C->FillRect(Rect(X, R.Top + 2, Right, R.Bottom - 2));
        }
    } else {
        if (FSmooth) {
            TRect Bar = Rect(R.Left + 1, std::max(2, R.Bottom - 1 - Extent), R.Right - 1, R.Bottom - 1);
            if (Bar.Bottom > Bar.Top) C->FillRect(Bar);
            return;
        }
        // This mirrors the horizontal blocks upward from the bottom, stopping at the extent or at
        // y = 3.
        for (int Y = R.Bottom - 2; Y > R.Bottom - 2 - Extent && Y > 3; Y -= FSteps + 2) {
            const int Top = std::max({Y - FSteps, R.Bottom - 2 - Extent, 3});
            C->FillRect(Rect(R.Left + 2, Top, R.Right - 2, Y));
        }
    }
}

// ---- Gradient bars ------------------------------------------------------------------------------

void TKitBaseGradientProgressBar::SetBarColorFrom(TColor Value) {
    if (Value == FBarColorFrom) return;
    FBarColorFrom = Value;
    Invalidate();
}

void TKitBaseGradientProgressBar::SetBarColorTo(TColor Value) {
    if (Value == FBarColorTo) return;
    FBarColorTo = Value;
    Invalidate();
}

TKitCustomGradientProgressBar::TKitCustomGradientProgressBar(TComponent* AOwner)
    : TKitBaseGradientProgressBar(AOwner) {
    // These defaults match the values that Published registers for the gradient bar.
    FBarColorFrom = clWhite;
    FBarColorTo = clBlack;
    FBlockSize = 6;
}

void TKitCustomGradientProgressBar::DrawBar(TCanvas* C, int Extent) {
    TRect Client = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(Client);
    TRect Edge = Client;
    DrawEdge(C, Edge, BDR_SUNKENOUTER, BF_RECT);
    TRect R = Client;
    InflateRect(R, -1, -1);
    const bool Horizontal = FOrientation == pbHorizontal;
    if (Horizontal) {
        // The extent counts from the client's left edge, and the fill is clipped 2 pixels short of
        // the right edge.
        R.Right = std::min(Extent, Client.Width() - 2);
        if (R.Right <= R.Left) return;
        FillGradientBands(C, R, FBarColorFrom, FBarColorTo, gbLeftToRight, 255);
    } else {
        R.Top = std::max(R.Bottom - Extent, 2);
        if (R.Bottom <= R.Top) return;
        FillGradientBands(C, R, FBarColorFrom, FBarColorTo, gbBottomToTop, 255);
    }
    if (FSmooth || FPosition <= 0) return;
    // A step of nothing (a bar too short for its block size) would draw the same line for ever.
    const double Step = (double(GetMaxBarSize()) * FBlockSize - 4) / 100;
    if (Step <= 0) return;
    TRect Inner = Client;
    InflateRect(Inner, -2, -2);
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(Color());
    if (Horizontal) {
        for (int K = 0;; ++K) {
            // Lines are drawn in the background colour, at the rounded multiples of Step, until
            // they reach the filled end or the inner edge.
            const int X = Inner.Left + static_cast<int>(Round(K * Step));
            if (X >= R.Right || X >= Inner.Right) break;
            C->MoveTo(X, Inner.Top);
            C->LineTo(X, Inner.Bottom);
        }
    } else {
        for (int K = 0;; ++K) {
            const int Y = Inner.Bottom - 1 - static_cast<int>(Round(K * Step));
            if (Y < R.Top || Y < Inner.Top) break;
            C->MoveTo(Inner.Left, Y);
            C->LineTo(Inner.Right, Y);
        }
    }
}

// Registers each property's name, getter, setter and default; OnChange is registered without a
// default.
void TKitGradientProgressBar::Published(TPublisher<TKitGradientProgressBar>& P) {
    using C = TKitGradientProgressBar;
    P.Property(u"BarColorFrom", &C::BarColorFrom, &C::SetBarColorFrom).Default(clWhite);
    P.Property(u"BarColorTo", &C::BarColorTo, &C::SetBarColorTo).Default(clBlack);
    P.Property(u"Max", &C::Max, &C::SetMax).Default(100);
    P.Property(u"Min", &C::Min, &C::SetMin).Default(0);
    P.Property(u"Orientation", &C::Orientation, &C::SetOrientation).Default(pbHorizontal);
    P.Property(u"Position", &C::Position, &C::SetPosition).Default(0);
    P.Property(u"Smooth", &C::Smooth, &C::SetSmooth).Default(false);
    P.Property(u"BarColor", &C::BarColor, &C::SetBarColor).Default(clHighlight);
    // A gradient bar starts with blocks of 6.
    P.Property(u"BlockSize", &C::BlockSize, &C::SetBlockSize).Default(6);
    P.Property(u"Steps", &C::Steps, &C::SetSteps).Default(10);
    P.Property(u"OnChange", &C::OnChange);
}
