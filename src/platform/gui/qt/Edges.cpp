// Classic 3-D edges and frame controls (buttons, check boxes, radio buttons, scroll arrows,
// caption buttons, menu glyphs), drawn pixel by pixel in the fixed system colours.
#include "platform/gui/qt/GraphicsQt.h"

#include <cmath>

namespace {

class TPixels {
public:
    // SourceOver with antialiasing off makes every fill and point land on whole pixels in exactly
    // the given colour, which the pixel patterns below rely on.
    explicit TPixels(QPainter& APainter) : P(APainter) {
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        P.setRenderHint(QPainter::Antialiasing, false);
    }
    void Fill(int X, int Y, int W, int H, TColor C) {
        // Empty or negative sizes are dropped here, so callers may pass widths that have shrunk to
        // zero or below without checking.
        if (W > 0 && H > 0) P.fillRect(QRect(X, Y, W, H), QtColor(C));
    }
    void Fill(const TRect& R, TColor C) { Fill(R.Left, R.Top, R.Width(), R.Height(), C); }
    void Dot(int X, int Y, TColor C) { Fill(X, Y, 1, 1, C); }
    // Each point is drawn with a one-pixel pen in one call; an empty list returns before the pen
    // is even changed.
    void Points(const std::vector<QPoint>& Pts, TColor C) {
        if (Pts.empty()) return;
        P.setPen(QPen(QtColor(C), 1));
        DrawPixelPoints(P, Pts.data(), int(Pts.size()));
    }
    // A 50 % dither of two colours (the checked look of buttons).
    void Dither(const TRect& R, TColor A, TColor B) {
        // A covers the whole rectangle, then B goes on every pixel where X + Y is even: with
        // R.Left 0, row 0 gets X = 0, 2, 4 and row 1 gets X = 1, 3, so the pattern stays fixed to
        // the canvas rather than to R.
        Fill(R, A);
        std::vector<QPoint> Pts;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left + ((Y + R.Left) & 1); X < R.Right; X += 2)
                Pts.push_back(QPoint(X, Y));
        Points(Pts, B);
    }

private:
    QPainter& P;
};

// One ring of an edge: the left and top sides in LT, then the right and bottom ones in RB, so
// that the top-right and bottom-left corners take RB.
void Ring(TPixels& Px, TRect& R, Cardinal Sides, TColor LT, TColor RB) {
    if (R.IsEmpty()) return;
    // The right and bottom sides are filled after the left and top, so they overwrite the shared
    // corner pixels, including the bottom-right one.
    if (Sides & BF_LEFT) Px.Fill(R.Left, R.Top, 1, R.Height(), LT);
    if (Sides & BF_TOP) Px.Fill(R.Left, R.Top, R.Width(), 1, LT);
    if (Sides & BF_RIGHT) Px.Fill(R.Right - 1, R.Top, 1, R.Height(), RB);
    if (Sides & BF_BOTTOM) Px.Fill(R.Left, R.Bottom - 1, R.Width(), 1, RB);
    // Only drawn sides shrink R, so the next ring and the middle fill sit inside exactly what was
    // painted.
    if (Sides & BF_LEFT) ++R.Left;
    if (Sides & BF_TOP) ++R.Top;
    if (Sides & BF_RIGHT) --R.Right;
    if (Sides & BF_BOTTOM) --R.Bottom;
}

void Edge(TPixels& Px, TRect& Rect, Cardinal Edge, Cardinal Flags) {
    // The rings work on a copy; the caller's rectangle changes only with BF_ADJUST. For example, a
    // two-ring edge such as EDGE_SUNKEN on all sides of (0,0,10,10) leaves R as (2,2,8,8).
    TRect R = Rect;
    const Cardinal Sides = Flags & BF_RECT;
    const bool Outer = Edge & BDR_OUTER, Inner = Edge & BDR_INNER;
    const bool RaisedOuter = Edge & BDR_RAISEDOUTER, RaisedInner = Edge & BDR_RAISEDINNER;
    const bool Soft = Flags & BF_SOFT;
    TColor Middle = clBtnFace;
    // Mono and flat take precedence over the raised or sunken bits: their rings use one colour on
    // all sides, and only mono changes the middle colour.
    if (Flags & BF_MONO) {
        if (Outer) Ring(Px, R, Sides, clWindowFrame, clWindowFrame);
        if (Inner) Ring(Px, R, Sides, clWindow, clWindow);
        Middle = clWindow;
    } else if (Flags & BF_FLAT) {
        if (Outer) Ring(Px, R, Sides, clBtnShadow, clBtnShadow);
        if (Inner) Ring(Px, R, Sides, clBtnFace, clBtnFace);
    } else {
        // The outer ring is drawn first and the inner one inside it; BF_SOFT only swaps which
        // light or dark colour each ring's top-left takes.
        if (Outer) {
            if (RaisedOuter)
                Ring(Px, R, Sides, Soft ? clBtnHighlight : cl3DLight, cl3DDkShadow);
            else
                Ring(Px, R, Sides, Soft ? cl3DDkShadow : clBtnShadow, clBtnHighlight);
        }
        if (Inner) {
            if (RaisedInner)
                Ring(Px, R, Sides, Soft ? cl3DLight : clBtnHighlight, clBtnShadow);
            else
                Ring(Px, R, Sides, Soft ? clBtnShadow : cl3DDkShadow, cl3DLight);
        }
    }
    if (Flags & BF_MIDDLE) Px.Fill(R, Middle);
    if (Flags & BF_ADJUST) Rect = R;
}

// The classic tick: seven columns, three pixels high each.
// The check mark, Size pixels square (7 in the classic 13-pixel box): down to the third column,
// then up, three pixels thick at that size.
void Tick(TPixels& Px, int X, int Y, int Size, TColor C) {
    // Thick grows with Size: 7 gives 3 and 14 gives (42 + 3) / 7 = 6.
    Size = std::max(Size, 7);
    const int Thick = std::max(3, (Size * 3 + 3) / 7);
    std::vector<QPoint> Pts;
    for (int I = 0; I < Size; ++I) {
        // The column's place on the classic 0..6 pattern, and its top there (2, 3, 4, 3, 2, 1, 0).
        const double U = Size == 1 ? 0 : I * 6.0 / (Size - 1);
        const double Top = U <= 2 ? U + 2 : 6 - U;
        // Tops are scaled so that the lowest top plus Thick reaches the last row; at Size 7 the
        // factor is (7 - 3) / 4 = 1, so rows 4 to 6 are the deepest.
        const int T = static_cast<int>(std::lround(Top * (Size - Thick) / 4.0));
        for (int J = 0; J < Thick; ++J)
            Pts.push_back(QPoint(X + I, Y + T + J));
    }
    Px.Points(Pts, C);
}

// A filled triangle pointing in Dir (0 up, 1 down, 2 left, 3 right), centred at (CX, CY).
void Arrow(TPixels& Px, int CX, int CY, int Height, int Dir, TColor C) {
    std::vector<QPoint> Pts;
    for (int I = 0; I < Height; ++I) {
        const int Row = Dir == 0 || Dir == 2 ? I : Height - 1 - I; // distance from the base side
        for (int K = -I; K <= I; ++K) {
            // Subtracting Height / 2 centres the triangle along its axis: with Height 3 pointing
            // up, the rows of 1, 3 and 5 pixels land at CY - 1, CY and CY + 1.
            const int Along = Row - Height / 2;
            if (Dir <= 1)
                Pts.push_back(QPoint(CX + K, CY + Along));
            else
                Pts.push_back(QPoint(CX + Along, CY + K));
        }
    }
    Px.Points(Pts, C);
}

TRect Square(const TRect& R) {
    // The largest square centred in R: 20 by 13 gives a 13-pixel square starting 3 pixels in from
    // the left.
    const int S = std::min(R.Width(), R.Height());
    const int X = R.Left + (R.Width() - S) / 2, Y = R.Top + (R.Height() - S) / 2;
    return Bounds(X, Y, S, S);
}

void CheckBox(TPixels& Px, const TRect& Rect, Cardinal State) {
    TRect R = Square(Rect);
    // The size before the edge is taken, so the tick scales with the whole box rather than its
    // inside.
    const int Outer = R.Width();
    if (State & (DFCS_FLAT | DFCS_MONO))
        Edge(Px, R, BDR_OUTER, BF_RECT | BF_ADJUST | ((State & DFCS_MONO) ? BF_MONO : BF_FLAT));
    else
        Edge(Px, R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const bool Grey = State & (DFCS_PUSHED | DFCS_INACTIVE);
    // A three-state box that is also checked counts as mixed: a dithered inside and a
    // shadow-coloured tick.
    const bool Mixed = (State & DFCS_BUTTON3STATE) && (State & DFCS_CHECKED);
    if (Mixed)
        Px.Dither(R, clBtnFace, clBtnHighlight);
    else
        Px.Fill(R, Grey ? clBtnFace : clWindow);
    if (State & DFCS_CHECKED) {
        // 7 pixels in the classic 13-pixel box, in proportion in a larger one.
        const int Size = std::max(7, (Outer * 7 + 6) / 13);
        Tick(Px, R.Left + (R.Width() - Size) / 2, R.Top + (R.Height() - Size) / 2, Size,
             (Mixed || (State & DFCS_INACTIVE)) ? clBtnShadow : clWindowText);
    }
}

void RadioButton(TPixels& Px, const TRect& Rect, Cardinal State) {
    const TRect R = Square(Rect);
    const int S = R.Width();
    if (S <= 0) return;
    const double C = S / 2.0, Rad = S / 2.0;
    std::vector<QPoint> OuterLT, OuterRB, InnerLT, InnerRB, Inside, DotPts;
    const bool Mask = (State & 0xFF) == DFCS_BUTTONRADIOMASK;
    // Each pixel is sorted by the distance of its centre from the circle's centre. The outermost
    // pixel-wide band forms the outer ring and the next band the inner ring, split into top-left
    // and bottom-right halves along the anti-diagonal. In a 13-pixel square, the dot takes pixels
    // within 2.6 of the centre.
    for (int Y = 0; Y < S; ++Y)
        for (int X = 0; X < S; ++X) {
            const double DX = X + 0.5 - C, DY = Y + 0.5 - C;
            const double D = std::sqrt(DX * DX + DY * DY);
            const QPoint Pt(R.Left + X, R.Top + Y);
            const bool UpperLeft = DX + DY < 0;
            if (D > Rad) continue;
            if (Mask)
                Inside.push_back(Pt);
            else if (D > Rad - 1)
                (UpperLeft ? OuterLT : OuterRB).push_back(Pt);
            else if (D > Rad - 2)
                (UpperLeft ? InnerLT : InnerRB).push_back(Pt);
            else if ((State & DFCS_CHECKED) && D <= S * 0.2)
                DotPts.push_back(Pt);
            else
                Inside.push_back(Pt);
        }
    // The mask kind is a white square with a black disc and no rings.
    if (Mask) {
        Px.Fill(R, clWhite);
        Px.Points(Inside, clBlack);
        return;
    }
    const bool Flat = State & (DFCS_FLAT | DFCS_MONO);
    Px.Points(OuterLT, Flat ? clBtnShadow : clBtnShadow);
    Px.Points(OuterRB, Flat ? clBtnShadow : clBtnHighlight);
    Px.Points(InnerLT, Flat ? clWindow : cl3DDkShadow);
    Px.Points(InnerRB, Flat ? clWindow : cl3DLight);
    // The inside is drawn before the dot; their point sets never overlap, since each pixel falls
    // into exactly one list.
    Px.Points(Inside, (State & (DFCS_PUSHED | DFCS_INACTIVE)) ? clBtnFace : clWindow);
    Px.Points(DotPts, (State & DFCS_INACTIVE) ? clBtnShadow : clWindowText);
}

// The raised or pushed body of a button; answers the inside.
TRect ButtonBody(TPixels& Px, TRect R, Cardinal State, bool ScrollStyle) {
    const bool Pushed = State & DFCS_PUSHED;
    const Cardinal Middle = (State & DFCS_TRANSPARENT) ? 0 : BF_MIDDLE;
    // The first matching case wins: mono, then flat (or a pushed scroll button), then sunken for
    // pushed or checked, else soft raised. R is a copy, so only the returned inside reports the
    // adjustment.
    if (State & DFCS_MONO)
        Edge(Px, R, BDR_OUTER, BF_RECT | BF_MONO | BF_ADJUST | Middle);
    else if ((State & DFCS_FLAT) || (Pushed && ScrollStyle))
        Edge(Px, R, BDR_OUTER, BF_RECT | BF_FLAT | BF_ADJUST | Middle);
    else if (Pushed || (State & DFCS_CHECKED))
        Edge(Px, R, EDGE_SUNKEN, BF_RECT | BF_ADJUST | Middle);
    else
        Edge(Px, R, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | Middle);
    // A checked button that is not pushed gets the dithered inside over its middle fill.
    if ((State & DFCS_CHECKED) && !Pushed && !(State & DFCS_TRANSPARENT))
        Px.Dither(R, clBtnFace, clBtnHighlight);
    return R;
}

// Draws a glyph in the button text colour, or embossed when inactive.
template <class F> void Glyph(Cardinal State, int DX, int DY, F Draw) {
    // A pushed glyph moves one pixel right and down, as if pressed.
    if (State & DFCS_PUSHED) {
        ++DX;
        ++DY;
    }
    // The highlight copy is drawn one pixel down-right first, then the shadow copy on top, leaving
    // a light edge below and to the right.
    if (State & DFCS_INACTIVE) {
        Draw(DX + 1, DY + 1, clBtnHighlight);
        Draw(DX, DY, clBtnShadow);
    } else {
        Draw(DX, DY, clBtnText);
    }
}

void ScrollButton(TPixels& Px, const TRect& Rect, Cardinal State) {
    const Cardinal Kind = State & 0xFF;
    if (Kind == DFCS_SCROLLSIZEGRIP || Kind == DFCS_SCROLLSIZEGRIPRIGHT) {
        if (!(State & DFCS_TRANSPARENT)) Px.Fill(Rect, clBtnFace);
        std::vector<QPoint> Light, Dark;
        const int N = std::min(Rect.Width(), Rect.Height());
        // Diagonals start every 4 pixels from the bottom-right corner at offsets 3, 7, 11 and so
        // on, each a light line followed by two dark lines just to its right, stopping once an
        // offset exceeds the shorter side.
        for (int O = 3; O <= N; O += 4)
            for (int K = 0; K < O; ++K) {
                Light.push_back(QPoint(Rect.Right - O + K, Rect.Bottom - 1 - K));
                if (O - 1 > 0 && K < O - 1)
                    Dark.push_back(QPoint(Rect.Right - O + 1 + K, Rect.Bottom - 1 - K));
                if (O - 2 > 0 && K < O - 2)
                    Dark.push_back(QPoint(Rect.Right - O + 2 + K, Rect.Bottom - 1 - K));
            }
        Px.Points(Light, clBtnHighlight);
        Px.Points(Dark, clBtnShadow);
        return;
    }
    const TRect Inside = ButtonBody(Px, Rect, State, true);
    const int S = std::min(Rect.Width(), Rect.Height());
    // The arrow height follows the button size: a 16-pixel button gives (16 - 4) / 4 + 1 = 4 rows.
    const int H = std::max(1, (S - 4) / 4 + 1);
    int Dir = 1;
    if (Kind == DFCS_SCROLLUP) Dir = 0;
    if (Kind == DFCS_SCROLLLEFT) Dir = 2;
    if (Kind == DFCS_SCROLLRIGHT) Dir = 3;
    const int CX = (Rect.Left + Rect.Right - 1) / 2, CY = (Rect.Top + Rect.Bottom - 1) / 2;
    (void)Inside;
    Glyph(State, 0, 0, [&](int DX, int DY, TColor C) { Arrow(Px, CX + DX, CY + DY, H, Dir, C); });
}

void CaptionButton(TPixels& Px, const TRect& Rect, Cardinal State) {
    const TRect Inside = ButtonBody(Px, Rect, State, false);
    // About 70 % of the inside height, rounded: an inside 10 pixels high gives a 7-pixel-high,
    // 8-pixel-wide glyph area.
    const int GH = std::max(3, (Inside.Height() * 7 + 5) / 10);
    const int GW = GH + 1;
    const int X0 = Inside.Left + (Inside.Width() - GW) / 2, Y0 = Inside.Top + (Inside.Height() - GH) / 2;
    const Cardinal Kind = State & 0xFF;
    Glyph(State, 0, 0, [&](int DX, int DY, TColor C) {
        const int X = X0 + DX, Y = Y0 + DY;
        std::vector<QPoint> Pts;
        switch (Kind) {
        case DFCS_CAPTIONCLOSE:
            // Each row carries two two-pixel-wide diagonal strokes, which is why the area is one
            // pixel wider than high.
            for (int I = 0; I < GH; ++I) {
                Pts.push_back(QPoint(X + I, Y + I));
                Pts.push_back(QPoint(X + I + 1, Y + I));
                Pts.push_back(QPoint(X + GH - 1 - I, Y + I));
                Pts.push_back(QPoint(X + GH - I, Y + I));
            }
            Px.Points(Pts, C);
            break;
        case DFCS_CAPTIONMIN:
            Px.Fill(X, Y + GH - 2, GW - 2, 2, C);
            break;
        case DFCS_CAPTIONMAX:
            Px.Fill(X, Y, GW, 2, C);
            Px.Fill(X, Y + GH - 1, GW, 1, C);
            Px.Fill(X, Y, 1, GH, C);
            Px.Fill(X + GW - 1, Y, 1, GH, C);
            break;
        // The back box goes top-right; the front box's area is cleared to button face first, so
        // the back box's lines do not show through it.
        case DFCS_CAPTIONRESTORE: {
            const int BW = GW * 2 / 3, BH = GH * 2 / 3;
            auto Box = [&](int BX, int BY) {
                Px.Fill(BX, BY, BW, 2, C);
                Px.Fill(BX, BY + BH - 1, BW, 1, C);
                Px.Fill(BX, BY, 1, BH, C);
                Px.Fill(BX + BW - 1, BY, 1, BH, C);
            };
            Box(X + GW - BW, Y);
            Px.Fill(X, Y + GH - BH, BW, BH, clBtnFace);
            Box(X, Y + GH - BH);
            break;
        }
        default: { // help
            // The 6 by 7 pattern is centred in the glyph area; when GH is under 7 the offset turns
            // negative and the pattern starts above Y0.
            static const char* Mark[] = {".XXXX.", "XX..XX", "....XX", "...XX.",
                                         "..XX..", "......", "..XX.."};
            for (int R = 0; R < 7; ++R)
                for (int K = 0; K < 6; ++K)
                    if (Mark[R][K] == 'X') Pts.push_back(QPoint(X + K + (GW - 6) / 2, Y + R + (GH - 7) / 2));
            Px.Points(Pts, C);
        }
        }
    });
}

void MenuGlyph(TPixels& Px, const TRect& Rect, Cardinal State) {
    // Menu glyphs are drawn in black on white unless transparent, regardless of the system colours
    // used elsewhere.
    if (!(State & DFCS_TRANSPARENT)) Px.Fill(Rect, clWhite);
    const int CX = (Rect.Left + Rect.Right - 1) / 2, CY = (Rect.Top + Rect.Bottom - 1) / 2;
    const int S = std::min(Rect.Width(), Rect.Height());
    switch (State & 0xFF) {
    case DFCS_MENUCHECK: {
        const int Size = ScaleFromDesign(7);
        Tick(Px, CX - Size / 2, CY - Size / 2, Size, clBlack);
        break;
    }
    case DFCS_MENUBULLET: {
        std::vector<QPoint> Pts;
        // Pixels are tested at their centres offset by half a pixel, so the disc is centred on the
        // top-left corner of pixel (CX, CY); the loop bounds reach one pixel past the radius on
        // each side.
        const double R = std::max(1.5, S / 6.0);
        for (int Y = int(-R) - 1; Y <= int(R) + 1; ++Y)
            for (int X = int(-R) - 1; X <= int(R) + 1; ++X)
                if ((X + 0.5) * (X + 0.5) + (Y + 0.5) * (Y + 0.5) <= R * R)
                    Pts.push_back(QPoint(CX + X, CY + Y));
        Px.Points(Pts, clBlack);
        break;
    }
    case DFCS_MENUARROWRIGHT:
        Arrow(Px, CX, CY, std::max(1, S / 4), 2, clBlack);
        break;
    default:
        Arrow(Px, CX, CY, std::max(1, S / 4), 3, clBlack);
        break;
    }
}

} // namespace

bool DrawEdge(TCanvas* Canvas, TRect& Rect, Cardinal EdgeKind, Cardinal Flags) {
    if (!Canvas) return false;
    QPainter& P = BeginCanvasDrawing(Canvas);
    {
        const TUnmirroredInside Upright(P, KeepsPicturesUpright(Canvas), Rect.Left, Rect.Width());
        TPixels Px(P);
        if (!(Flags & BF_DIAGONAL)) Edge(Px, Rect, EdgeKind, Flags);
    }
    EndCanvasDrawing(Canvas);
    return true;
}

bool DrawFrameControl(TCanvas* Canvas, TRect& Rect, Cardinal Type, Cardinal State) {
    if (!Canvas) return false;
    QPainter& P = BeginCanvasDrawing(Canvas);
    // Unknown types draw nothing and answer false, and their rectangle is not adjusted.
    bool Done = true;
    {
        const TUnmirroredInside Upright(P, KeepsPicturesUpright(Canvas), Rect.Left, Rect.Width());
        TPixels Px(P);
        switch (Type) {
        case DFC_BUTTON: {
            const Cardinal Kind = State & 0xFF;
            // Push buttons are checked first by bit, then the radio kinds; anything else is drawn
            // as a check box.
            if (Kind & DFCS_BUTTONPUSH) {
                const TRect Inside = ButtonBody(Px, Rect, State, false);
                if (State & DFCS_ADJUSTRECT) Rect = Inside;
            } else if (Kind & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK)) {
                RadioButton(Px, Rect, State);
            } else {
                CheckBox(Px, Rect, State);
            }
            break;
        }
        case DFC_SCROLL:
            ScrollButton(Px, Rect, State);
            break;
        case DFC_CAPTION:
            CaptionButton(Px, Rect, State);
            break;
        case DFC_MENU:
        case DFC_POPUPMENU:
            MenuGlyph(Px, Rect, State);
            break;
        default:
            Done = false;
        }
    }
    // Push buttons have already taken the inside of their body; other types that ask for it shrink
    // by 2 pixels on each side after drawing.
    if (Done && (State & DFCS_ADJUSTRECT) && Type != DFC_BUTTON) InflateRect(Rect, -2, -2);
    EndCanvasDrawing(Canvas);
    return Done;
}
