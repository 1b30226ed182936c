// The ruler of the rich text editor.
#include "dataaware/richtext/daRichRuler.h"

#include "dataaware/richtext/daRichEdit.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns pixels per inch into pixels per centimetre: at 96 pixels per inch a centimetre is about
// 37.8 pixels.
constexpr double CmPerInch = 2.537;
// Each marker is centred on the position it shows, so half its width, 4 pixels, is subtracted
// wherever a position becomes a left edge.
constexpr int MarkerWidth = 9, MarkerHeight = 8;
constexpr int Spacing = 48; // pixels kept between the right marker and the others

// Pixels to twips (1440 per inch), truncating: at 96 pixels per inch, 48 px give 720 twips, half
// an inch.
int PxToTwips(int Px) {
    return Px * 1440 / ScreenPixelsPerInch;
}

// The reverse, also truncating: 720 twips at 120 pixels per inch give 60 px.
int TwipsToPx(int Twips) {
    return Twips * ScreenPixelsPerInch / 1440;
}

} // namespace

// ---- Marker -----------------------------------------------------------------------------------

TdaTrackIcon::TdaTrackIcon(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, MarkerWidth, MarkerHeight);
}

void TdaTrackIcon::SetPointsUp(bool Value) {
    FUp = Value;
    Invalidate();
}

void TdaTrackIcon::Paint() {
    TCanvas* C = Canvas();
    const int W = Width(), H = Height();
    C->Brush()->SetColor(clBtnFace);
    C->Pen()->SetColor(clBlack);
    // Up is a pentagon with its point at the top centre and straight sides below the middle. Down
    // mirrors it with the point at the bottom, the shape given to the first-line marker.
    const std::vector<TPoint> Up{{W / 2, 0}, {W - 1, H / 2}, {W - 1, H - 1}, {0, H - 1}, {0, H / 2}};
    const std::vector<TPoint> Down{{0, 0}, {W - 1, 0}, {W - 1, H / 2}, {W / 2, H - 1}, {0, H / 2}};
    C->Polygon(FUp ? Up : Down);
}

void TdaTrackIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The drag begins before the press's event, so that a question it asks ends it.
    if (Button == mbLeft) {
        FDragging = true;
        FMoved = false;
        // The pointer's offset inside the marker. Because the marker moves with the pointer, later
        // X values are relative to its new left edge, so X - FDownX is how far the pointer has
        // gone since the last move.
        FDownX = X;
        // Ended otherwise than by its release, the icon follows the pointer no more and stays
        // where it was moved.
        ArmPressEnd(this, [this] { FDragging = false; });
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TdaTrackIcon::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging || X == FDownX) return;
    // Example: Left 20, grabbed at 4, pointer now at 10 gives 26; with MaxValue 24 the marker
    // stops at 24.
    int L = Left() + X - FDownX;
    if (MinValue != 0) L = std::max(L, MinValue);
    if (MaxValue != 0) L = std::min(L, MaxValue);
    // FMoved is set only when the position really changes, so a press that never moves the marker
    // fires no OnEndDrag.
    if (L == Left()) return;
    SetLeft(L);
    FMoved = true;
}

void TdaTrackIcon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The base handler runs first. OnEndDrag fires only for a left-button drag that changed the
    // position, and only after the drag state is cleared.
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FDragging) return;
    FDragging = false;
    if (FMoved && OnEndDrag) OnEndDrag(this);
}

// ---- Ruler ------------------------------------------------------------------------------------

TdaRulerPanel::TdaRulerPanel(TComponent* AOwner) : TPanel(AOwner) {
    SetBevelOuter(bvNone);
    SetCaption(u"");
    SetHeight(ScreenPixelsPerInch > 96 ? 27 : 25);
}

double TdaRulerPanel::PixelsPerUnit() const {
    const double PerInch = ScreenPixelsPerInch;
    // Pixels per inch, or per centimetre when the control measures in centimetres; without a
    // control the ruler counts in inches.
    return RichEdit && RichEdit->MeasurementUnits() == muCentimeters ? PerInch / CmPerInch : PerInch;
}

void TdaRulerPanel::PlaceStrip() {
    // The strip is inset 6 px left and right and 4 px top and bottom, and the max calls keep Right
    // and Bottom from falling before Left and Top on a tiny panel. Each marker's limits let its
    // centre travel from the strip's left end to its right end: a 9-px marker on a 400-px panel
    // gets 2 to 390.
    RulerRect = TRect(6, 4, std::max(6, Width() - 6), std::max(4, Height() - 4));
    for (TdaTrackIcon* M : {LeftDragButton, RightDragButton, FirstLineDragButton})
        if (M) {
            M->MinValue = RulerRect.Left - M->Width() / 2;
            M->MaxValue = RulerRect.Right - M->Width() / 2;
        }
}

void TdaRulerPanel::Setup(TdaCustomRichEdit* ARichEdit) {
    RichEdit = ARichEdit;
    // Each marker is owned and parented by the panel and reports its finished drags to
    // UpdateRulerProp.
    const auto Make = [this](bool Up) {
        auto* M = new TdaTrackIcon(this);
        M->SetParent(this);
        M->SetPointsUp(Up);
        M->OnEndDrag = [this](TObject* S) { UpdateRulerProp(S); };
        return M;
    };
    LeftDragButton = Make(true);
    RightDragButton = Make(true);
    FirstLineDragButton = Make(false);
    // Limits are placed before UpdateSize, which returns early without printer width, so they
    // exist either way.
    PlaceStrip();
    UpdateSize(ARichEdit);
    // Starting places: the left and right markers sit on the panel's bottom edge under the strip,
    // and the first-line marker sits 2 px above the strip's top. UpdateDragIcons then slides them
    // to the paragraph at the caret.
    LeftDragButton->SetLeft(LeftDragButton->MinValue);
    LeftDragButton->SetTop(RulerRect.Bottom + 4 - LeftDragButton->Height());
    RightDragButton->SetLeft(RightDragButton->MaxValue);
    RightDragButton->SetTop(RulerRect.Bottom + 4 - RightDragButton->Height());
    FirstLineDragButton->SetLeft(FirstLineDragButton->MinValue);
    FirstLineDragButton->SetTop(RulerRect.Top - 2);
    UpdateDragIcons();
}

void TdaRulerPanel::UpdateSize(TdaCustomRichEdit* ARichEdit) {
    if (!ARichEdit || !ARichEdit->EffectiveEditWidth()) return;
    // The 12 px are the strip's two 6-px margins: 6.5 printed inches at 96 pixels per inch give
    // 624 + 12 = 636. A negative line length counts as 0.
    SetWidth(static_cast<int>(ScreenPixelsPerInch * std::max(0.0, ARichEdit->PrintLineInches())) + 12);
    PlaceStrip();
}

void TdaRulerPanel::Resize() {
    // A new width moves the strip's right end and the markers' limits, so both are placed again
    // before the markers follow the paragraph.
    TPanel::Resize();
    PlaceStrip();
    if (RichEdit) UpdateDragIcons();
}

void TdaRulerPanel::UpdateDragIcons() {
    if (!RichEdit || !LeftDragButton) return;
    int Left, Right, First;
    // Indents come in twips. The left marker shows where the lines after the first start, which is
    // the first-line indent plus the left value. The right marker is measured back from the
    // strip's right end. At 96 pixels per inch, First 720 and Left 360 put the first-line centre
    // 48 px and the left centre 72 px into the strip.
    RichEdit->GetParaIndent(Left, Right, First);
    LeftDragButton->SetLeft(TwipsToPx(Left) + TwipsToPx(First) + RulerRect.Left -
                            LeftDragButton->Width() / 2);
    RightDragButton->SetLeft(RulerRect.Right - TwipsToPx(Right) - RightDragButton->Width() / 2);
    FirstLineDragButton->SetLeft(TwipsToPx(First) + RulerRect.Left - FirstLineDragButton->Width() / 2);
}

void TdaRulerPanel::UpdateRulerProp(TObject* Sender) {
    if (!RichEdit) return;
    const double PPU = PixelsPerUnit();
    const int Step = RichEdit->MeasurementUnits() == muCentimeters ? 4 : 8;
    // Snap each marker to a quarter centimetre or an eighth of an inch.
    for (TdaTrackIcon* M : {LeftDragButton, RightDragButton, FirstLineDragButton}) {
        // The offset from the left limit in units is cut to three decimals, then floored to the
        // step; the small tolerance lets a value a hair below a step count as that step. Example
        // in inches at 96 px: 30 px is 0.3125 in, or 2.5 eighths, floored to 2, so the marker goes
        // back to 24 px. All three markers are snapped, not only the dragged one, and none passes
        // its right limit.
        const double Units = std::trunc((M->Left() - M->MinValue) / PPU * 1000) / 1000;
        const double Snapped = std::floor(Units * Step + 1e-9) / Step;
        M->SetLeft(std::min(M->MinValue + static_cast<int>(std::lround(PPU * Snapped)), M->MaxValue));
    }
    // The right marker keeps its distance from the others.
    const int R = RightDragButton->Left();
    // A dragged left or first-line marker stays at least 48 px left of the right marker. A dragged
    // right marker is pushed to at least 48 px past the further of the other two.
    if (Sender == LeftDragButton) LeftDragButton->SetLeft(std::min(LeftDragButton->Left(), R - Spacing));
    if (Sender == FirstLineDragButton)
        FirstLineDragButton->SetLeft(std::min(FirstLineDragButton->Left(), R - Spacing));
    if (Sender == RightDragButton)
        RightDragButton->SetLeft(
            std::max(R, std::max(LeftDragButton->Left(), FirstLineDragButton->Left()) + Spacing));
    // Left and first-line indents are the markers' offsets past their left limits, in twips.
    const int Left = PxToTwips(LeftDragButton->Left() - LeftDragButton->MinValue);
    const int First = PxToTwips(FirstLineDragButton->Left() - FirstLineDragButton->MinValue);
    // A right drag changes only the right indent. At 96 pixels per inch, a marker 48 px short of
    // its right limit gives 720 twips. Any other sender sets the left and first-line indents
    // together: Left 720 with First 360 gives 720 + min(-360, 720) = 360.
    if (Sender == RightDragButton) {
        const int Right = PxToTwips(RightDragButton->MaxValue - RightDragButton->Left());
        RichEdit->SetParaFormat(TdaRichEditParaOptions{rpoRightIndent}, u"", false, 0, Right, 0, 0, nullptr,
                                0, 0, 0, 0);
    } else {
        // The lines after the first are set by their offset from the first line.
        RichEdit->SetParaFormat(TdaRichEditParaOptions{rpoLeftIndent, rpoFirstLineIndent}, u"", false,
                                Left + std::min(-First, Left), 0, First, 0, nullptr, 0, 0, 0, 0);
    }
    Invalidate();
}

void TdaRulerPanel::Paint() {
    TPanel::Paint();
    TCanvas* C = Canvas();
    C->Brush()->SetColor(clWhite);
    // The strip is filled white before its edge and scale are drawn: shadow on top and left,
    // highlight on right and bottom.
    C->FillRect(RulerRect);
    // A sunken edge.
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(RulerRect.Left, RulerRect.Bottom - 1);
    C->LineTo(RulerRect.Left, RulerRect.Top);
    C->LineTo(RulerRect.Right, RulerRect.Top);
    C->Pen()->SetColor(clBtnHighlight);
    C->MoveTo(RulerRect.Right - 1, RulerRect.Top);
    C->LineTo(RulerRect.Right - 1, RulerRect.Bottom - 1);
    C->LineTo(RulerRect.Left, RulerRect.Bottom - 1);
    // Length is counted in units. 6.5 printed inches shown in centimetres gives 6.5 × 2.537 ≈
    // 16.49. Without printer width the length comes from the strip itself: 624 px at 96 pixels per
    // inch is 6.5 inches.
    const double PPU = PixelsPerUnit();
    const bool Cm = RichEdit && RichEdit->MeasurementUnits() == muCentimeters;
    const int N = Cm ? 4 : 8;
    // At the printer's width the units run to the printed line's end.
    const double Length = RichEdit && RichEdit->EffectiveEditWidth()
                              ? std::max(0.0, RichEdit->PrintLineInches()) * (Cm ? CmPerInch : 1.0)
                              : (Width() - 12) / PPU;
    C->Font()->SetName(u"Arial");
    C->Font()->SetHeight(-9);
    C->Font()->SetColor(clBlack);
    // A clear brush keeps the labels from painting boxes over the ticks; the solid style is put
    // back at the end.
    C->Brush()->SetStyle(bsClear);
    C->Pen()->SetColor(clBlack);
    // Each whole unit S gets its number centred on its position (none at 0), then N - 1 ticks up
    // to the next unit: quarters for centimetres, eighths for inches, with the halfway tick
    // longer. Ticks stop at Length, so with 6.5 inches the last label is 6 and the last tick is at
    // 6 3/8.
    for (int S = 0; S < Length; ++S) {
        if (S > 0) {
            const String T = IntToStr(S);
            C->TextOut(RulerRect.Left + static_cast<int>(S * PPU) - C->TextWidth(T) / 2, RulerRect.Top + 3,
                       T);
        }
        for (int I = 1; I < N; ++I) {
            if (double(I) / N + S >= Length) break;
            const int X = RulerRect.Left + static_cast<int>((double(I) / N + S) * PPU);
            const bool Middle = I == N / 2;
            C->MoveTo(X, RulerRect.Top + (Middle ? 7 : 8));
            C->LineTo(X, RulerRect.Bottom - (Middle ? 5 : 7));
        }
    }
    C->Brush()->SetStyle(bsSolid);
}
