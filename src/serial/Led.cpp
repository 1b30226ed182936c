/*
 * Draws a small lamp indicator. Paint first fills the control with its parent panel's colour, or
 * the button face elsewhere, and may draw a grey frame with a white edge. It then draws one of
 * four shapes: a grey shadow, a body filled with the lamp's colour when active and greyed when
 * not, then a white highlight when on or an off mark when off. Each setter stores its value and
 * calls Invalidate only when the value changes, so an unchanged assignment never repaints.
 */
#include "serial/Led.h"

#include "platform/gui/ExtCtrls.h"

namespace {

// Used for the frame, for the shadow under each shape and for the body of an inactive shape.
constexpr TColor Grey = TColor(0x808080);

} // namespace

TLed::TLed(TComponent* AOwner) : TCustomControl(AOwner) {
    // The shapes are drawn at fixed offsets (the circle's highlight sits at 5..7) and suit about
    // this size.
    SetBounds(0, 0, 16, 16);
}

void TLed::SetActive(bool Value) {
    if (Value == FActive) return;
    FActive = Value;
    Invalidate();
}

void TLed::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Invalidate();
}

void TLed::SetStyle(tLedStyle Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Invalidate();
}

void TLed::SetShape(tLedShape Value) {
    if (Value == FShape) return;
    FShape = Value;
    Invalidate();
}

void TLed::Paint() {
    TCanvas* C = Canvas();
    const int W = Width(), H = Height();
    const TColor Face = clBtnFace;
    // On a panel the lamp's corners take the panel's colour and so blend into it.
    const bool OnPanel = Parent() && Parent()->InheritsFrom(TCustomPanel::StaticClass());
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(OnPanel ? Parent()->Color() : Face);
    C->FillRect(Rect(0, 0, W, H));

    // lsClear draws no frame; raised lights the left and top edges white, sunken the bottom and
    // right ones.
    if (FStyle != lsClear) {
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(Grey);
        C->Rectangle(0, 0, W, H);
        C->Pen()->SetColor(clWhite);
        if (FStyle == lsRaised) {
            C->MoveTo(0, H - 1);
            C->LineTo(0, 0);
            C->LineTo(W - 1, 0);
        } else if (FStyle == lsSunken) {
            C->MoveTo(0, H - 1);
            C->LineTo(W - 1, H - 1);
            C->LineTo(W - 1, 0);
        }
        C->Brush()->SetStyle(bsSolid);
    }

    // Brush and pen are set together, since every shape below outlines and fills in one call.
    auto Fill = [C](TColor Brush, TColor Pen) {
        C->Brush()->SetColor(Brush);
        C->Pen()->SetColor(Pen);
    };
    // The off mark of the rectangles and triangles: a small box outlined in the lamp's colour
    // and filled red.
    auto OffMark = [&](int L, int T, int R, int B) {
        Fill(clRed, FColor);
        C->Rectangle(L, T, R, B);
    };
    switch (FShape) {
    case shCircle:
        // The shadow reaches one pixel further right and down than the body drawn over it.
        Fill(Grey, Grey);
        C->Ellipse(4, 4, W - 2, H - 2);
        Fill(FActive ? FColor : Grey, FActive ? clBlack : Grey);
        if (FActive) C->Pen()->SetColor(clBlack);
        C->Ellipse(3, 3, W - 3, H - 3);
        if (FActive) {
            Fill(clWhite, clWhite);
            C->Ellipse(5, 5, 7, 7);
        } else {
            Fill(Face, Face);
            C->Ellipse(5, 5, 7, 7);
            C->Pen()->SetColor(FColor);
            // When off, an arc in the lamp's colour runs from the bottom middle toward the right
            // edge; at 16×16 its box is 5,5..12,12.
            C->Arc(5, 5, W - 4, H - 4, W / 2, H, W, H / 2 - 1);
        }
        break;
    case shRectangle:
    case shRoundRect: {
        // Round corners use a 4-pixel ellipse; otherwise the same boxes are square.
        const bool Round = FShape == shRoundRect;
        auto Box = [&](int L, int T, int R, int B) {
            if (Round)
                C->RoundRect(L, T, R, B, 4, 4);
            else
                C->Rectangle(L, T, R, B);
        };
        Fill(Grey, Grey);
        Box(4, 4, W - 2, H - 2);
        Fill(FActive ? FColor : Grey, clBlack);
        Box(4, 4, W - 1, H - 1);
        if (FActive) {
            Fill(clWhite, clWhite);
            // The highlight is a one-pixel strip from x 5 to the middle, 5..8 at a width of 16.
            C->Rectangle(5, 5, W / 2, 6);
        } else {
            Fill(Face, Face);
            C->Rectangle(5, 5, W - 2, 6);
            OffMark(6, H - 3, W - 3, H - 2);
        }
        break;
    }
    case shTriangle:
        Fill(Grey, Grey);
        // The apex at W/2+3 leans right of centre, above the body's apex at W/2+2, so the shadow
        // shows beside it.
        C->Polygon({TPoint{5, H}, TPoint{W / 2 + 3, 4}, TPoint{W, H}});
        if (FActive)
            Fill(FColor, clBlack);
        else
            Fill(Face, Grey);
        C->Polygon({TPoint{5, H - 2}, TPoint{W / 2 + 2, 3}, TPoint{W - 2, H - 2}});
        if (FActive) {
            Fill(clWhite, clWhite);
            // At 16×16 this white mark is the square 8,9..10,11 just above the base.
            C->Rectangle(W / 2, H - 7, W / 2 + 2, H - 5);
        } else {
            OffMark(W / 2 + 1, H - 4, W / 2 + 3, H - 2);
        }
        break;
    case shTriangleRight:
        Fill(Grey, Grey);
        C->Polygon({TPoint{5, H}, TPoint{W, 4}, TPoint{W, H}});
        if (FActive)
            Fill(FColor, clBlack);
        else
            Fill(Face, Grey);
        C->Polygon({TPoint{5, H - 2}, TPoint{W - 2, 3}, TPoint{W - 2, H - 2}});
        if (FActive) {
            Fill(clWhite, clWhite);
            // The mark sits in the lower-right third; at 16×16 it is 11,11..13,13.
            C->Rectangle(W - W / 3, H - H / 3, W - 3, H - 3);
        } else {
            OffMark(W - W / 3, H - H / 3, W - 3, H - 3);
        }
        break;
    }
}

void TLed::Published(TPublisher<TLed>& P) {
    // Registers the four properties by getter and setter, each with the default value given here.
    P.Property(u"Active", &TLed::Active, &TLed::SetActive).Default(false);
    P.Property(u"Color", &TLed::Color, &TLed::SetColor).Default(clRed);
    P.Property(u"Style", &TLed::Style, &TLed::SetStyle).Default(lsClear);
    P.Property(u"Shape", &TLed::Shape, &TLed::SetShape).Default(shCircle);
}
