/*
 * Draws the stock pictures for the bitmap button's kinds and implements two buttons. TBitBtn is a
 * push button that places one picture of its glyph strip and its caption according to Layout,
 * Margin and Spacing. TSpeedButton is a windowless button that tracks the left press itself and
 * keeps one button down in each group of siblings. Setting a kind other than bkCustom fills the
 * glyph through GetBitBtnGlyph, which paints with DrawKind. Kind() later falls back to bkCustom
 * once Default, Cancel, ModalResult or the glyph stop matching. Both buttons cut their glyph into
 * an image list only when needed, and drop that list whenever the glyph or NumGlyphs changes.
 */
#include "platform/gui/Buttons.h"

#include "platform/base/Math.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>
#include <array>

namespace {

// The glyphs are designed 18 pixels square at 96 DPI and drawn at the screen's size.
constexpr int GlyphDesign = 18;
// The colour around the glyph's picture; the bottom-left pixel makes it transparent.
constexpr TColor GlyphBack = clOlive;

// The caption and modal result that SetKind gives a button of one kind.
struct TKindInfo {
    const char16_t* Caption;
    TModalResult Result;
};

// Indexed by the TBitBtnKind value, so the 11 rows must follow the enum's order from bkCustom to
// bkAll; bkHelp and bkClose carry mrNone.
constexpr std::array<TKindInfo, 11> Kinds{{{u"", mrNone},
                                           {u"OK", mrOk},
                                           {u"Cancel", mrCancel},
                                           {u"&Help", mrNone},
                                           {u"&Yes", mrYes},
                                           {u"&No", mrNo},
                                           {u"&Close", mrNone},
                                           {u"Abort", mrAbort},
                                           {u"&Retry", mrRetry},
                                           {u"&Ignore", mrIgnore},
                                           {u"&All", mrAll}}};

// Draws the picture of a kind with its top-left at (X, Y); Mono draws every part in one colour
// (the disabled look).
void DrawKind(TCanvas* C, TBitBtnKind Kind, int X, int Y, int Size, bool Mono, TColor MonoColor) {
    // Design pixels to the drawn size.
    auto S = [Size](int V) { return MulDiv(V, Size, GlyphDesign); };
    // In Mono every part takes MonoColor, so the same shape code draws the coloured picture and
    // the one-colour layers of the disabled look.
    auto Col = [&](TColor Own) { return Mono ? MonoColor : Own; };
    // The width is scaled like the coordinates but never drops below one pixel, so thin strokes
    // survive small sizes.
    auto Pen = [&](TColor Own, int Width) {
        C->Pen()->SetColor(Col(Own));
        C->Pen()->SetWidth(std::max(1, S(Width)));
        C->Pen()->SetStyle(psSolid);
    };
    auto Fill = [&](TColor Own) {
        C->Brush()->SetColor(Col(Own));
        C->Brush()->SetStyle(bsSolid);
    };
    // Maps design coordinates into the target square; with X = 18 (the second picture) and Size
    // 18, P(9, 0) is (27, 0).
    auto P = [&](int PX, int PY) { return TPoint{X + S(PX), Y + S(PY)}; };
    // The tick is one filled polygon shifted by (DX, DY) design pixels; bkAll draws it twice,
    // offset by three.
    auto Check = [&](int DX, int DY) {
        Pen(clGreen, 1);
        Fill(clLime);
        C->Polygon({P(DX + 2, DY + 9), P(DX + 5, DY + 12), P(DX + 13, DY + 4), P(DX + 15, DY + 6),
                    P(DX + 5, DY + 15), P(DX + 1, DY + 11)});
    };
    // Two diagonals; drawn alone in red for Cancel, and in white over a red disc for Abort.
    auto Cross = [&](TColor Color, int Width) {
        Pen(Color, Width);
        C->MoveTo(X + S(4), Y + S(4));
        C->LineTo(X + S(14), Y + S(14));
        C->MoveTo(X + S(13), Y + S(4));
        C->LineTo(X + S(3), Y + S(14));
    };
    // A kind without a case, such as bkCustom, draws nothing and leaves the background as it was.
    switch (Kind) {
    case bkOK:
    case bkYes:
        Check(0, 0);
        break;
    case bkAll:
        Check(-1, -1);
        Check(2, 2);
        break;
    case bkCancel:
        Cross(clRed, 3);
        break;
    case bkAbort:
        Pen(clMaroon, 1);
        Fill(clRed);
        C->Ellipse(X + S(1), Y + S(1), X + S(17), Y + S(17));
        Cross(clWhite, 2);
        break;
    case bkNo:
        Pen(clRed, 2);
        // A clear brush makes Ellipse draw only the ring, so the slash and the circle form the
        // "no" sign.
        C->Brush()->SetStyle(bsClear);
        C->Ellipse(X + S(2), Y + S(2), X + S(16), Y + S(16));
        C->MoveTo(X + S(5), Y + S(13));
        C->LineTo(X + S(13), Y + S(5));
        break;
    case bkHelp:
        Pen(clNavy, 2);
        C->Brush()->SetStyle(bsClear);
        // The first four values bound the ellipse; the last four give the start and end of the
        // question mark's curve, and the stem follows below it.
        C->Arc(X + S(5), Y + S(2), X + S(13), Y + S(10), X + S(5), Y + S(6), X + S(10), Y + S(10));
        C->MoveTo(X + S(9), Y + S(10));
        C->LineTo(X + S(9), Y + S(12));
        Fill(clNavy);
        // The dot is a filled square with a one-pixel outline, so a scaled pen does not swell it.
        C->Pen()->SetWidth(1);
        C->Rectangle(X + S(8), Y + S(14), X + S(11), Y + S(17));
        break;
    case bkClose:
        Pen(clBlack, 1);
        Fill(TColor(0x2060A0));
        C->Rectangle(X + S(4), Y + S(1), X + S(14), Y + S(17));
        Fill(clYellow);
        C->Rectangle(X + S(10), Y + S(8), X + S(12), Y + S(10));
        break;
    case bkRetry:
        Pen(clGreen, 2);
        C->Brush()->SetStyle(bsClear);
        // An open arc of the circle; the filled triangle drawn next forms the arrowhead at its
        // top.
        C->Arc(X + S(3), Y + S(3), X + S(15), Y + S(15), X + S(15), Y + S(9), X + S(9), Y + S(3));
        Pen(clGreen, 1);
        Fill(clGreen);
        C->Polygon({P(9, 0), P(13, 3), P(9, 6)});
        break;
    case bkIgnore:
        Pen(clNavy, 1);
        Fill(clBlue);
        C->Polygon({P(2, 7), P(10, 7), P(10, 3), P(16, 9), P(10, 15), P(10, 11), P(2, 11)});
        break;
    default:
        break;
    }
    // Leaves the pen at one pixel, so later drawing on this canvas does not inherit a scaled
    // width.
    C->Pen()->SetWidth(1);
}

} // namespace

// The strip is two squares of the screen's glyph size: the coloured picture on the left, the
// disabled one on the right.
void GetBitBtnGlyph(TBitBtnKind Kind, TBitmap* Bitmap) {
    if (Kind == bkCustom) {
        Bitmap->Assign(nullptr);
        return;
    }
    // At 96 DPI this is 18, which gives a 36 x 18 bitmap.
    const int Size = ScaleFromDesign(GlyphDesign);
    Bitmap->SetPixelFormat(pf24bit);
    Bitmap->SetSize(Size * 2, Size);
    TCanvas* C = Bitmap->Canvas();
    // The whole strip first takes the background colour, so every pixel that no picture covers
    // matches the bottom-left one and turns transparent.
    C->Brush()->SetColor(GlyphBack);
    C->Brush()->SetStyle(bsSolid);
    C->FillRect(Rect(0, 0, Size * 2, Size));
    // Mono is false here, so the colour passed last is unused.
    DrawKind(C, Kind, 0, 0, Size, false, clBlack);
    // The disabled picture: embossed in the button's highlight and shadow.
    DrawKind(C, Kind, Size + 1, 1, Size, true, clBtnHighlight);
    // The highlight copy goes first, one pixel right and down, and the shadow copy is drawn over
    // it in place. Only a highlight rim remains at the bottom right, which gives the embossed
    // look; in the other order the highlight would cover the shadow.
    DrawKind(C, Kind, Size, 0, Size, true, clBtnShadow);
}

// ---- TBitBtn --------------------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // Changes made directly to the bitmap returned by Glyph() also reach GlyphChanged, so the
    // cached pictures and NumGlyphs follow them.
    FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

TBitBtn::~TBitBtn() {
    // The bitmap is destroyed after this body; clearing the handler keeps it from calling back
    // into the button while that happens.
    FGlyph->OnChange = nullptr;
}

// The defaults given here match the fields' initial values; Glyph has none.
void TBitBtn::Published(TPublisher<TBitBtn>& P) {
    P.Property(u"Glyph", &TBitBtn::Glyph, &TBitBtn::SetGlyph);
    P.Property(u"Kind", &TBitBtn::Kind, &TBitBtn::SetKind).Default(bkCustom);
    P.Property(u"Layout", &TBitBtn::Layout, &TBitBtn::SetLayout).Default(blGlyphLeft);
    P.Property(u"Margin", &TBitBtn::Margin, &TBitBtn::SetMargin).Default(-1);
    P.Property(u"NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs).Default(1);
    P.Property(u"Spacing", &TBitBtn::Spacing, &TBitBtn::SetSpacing).Default(4);
}

// After the copy, the shared steps run: the cache is dropped, the glyph counts as the user's, and
// NumGlyphs is worked out again.
void TBitBtn::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
    GlyphChanged(FGlyph.get());
}

// Marking the glyph as modified is what makes Kind() report bkCustom later.
void TBitBtn::GlyphChanged(TObject*) {
    FImages.reset();
    FModifiedGlyph = true;
    // A strip of square pictures tells how many it holds.
    if (!FGlyph->Empty() && FGlyph->Height() > 0 && FGlyph->Width() % FGlyph->Height() == 0) {
        const int N = FGlyph->Width() / FGlyph->Height();
        // For example, 72 x 18 gives 4, and 90 x 18 gives 5, which falls back to 1; a 40 x 18
        // strip fails the test above and leaves NumGlyphs as it was.
        FNumGlyphs = N >= 1 && N <= 4 ? N : 1;
    }
    Invalidate();
}

// The check is lazy: any property that no longer matches what the kind set turns FKind into
// bkCustom for good (FKind is mutable for this). For example, bkOK with Default switched off reads
// back as bkCustom.
TBitBtnKind TBitBtn::Kind() const {
    if (FKind != bkCustom) {
        const bool DefaultKind = FKind == bkOK || FKind == bkYes;
        const bool CancelKind = FKind == bkCancel || FKind == bkNo;
        if (DefaultKind != Default() || CancelKind != Cancel() || ModalResult() != Kinds[FKind].Result ||
            FModifiedGlyph)
            FKind = bkCustom;
    }
    return FKind;
}

// Choosing bkCustom only records it; the caption, glyph and other properties keep their values.
void TBitBtn::SetKind(TBitBtnKind Value) {
    if (Value == Kind()) return;
    if (Value != bkCustom) {
        SetDefault(Value == bkOK || Value == bkYes);
        SetCancel(Value == bkCancel || Value == bkNo);
        // While loading, a caption already read from the stream is kept; the kind's caption is
        // used only when there is none.
        if (!ComponentState().Contains(csLoading) || Caption().empty()) SetCaption(Kinds[Value].Caption);
        SetModalResult(Kinds[Value].Result);
        GetBitBtnGlyph(Value, FGlyph.get());
        FImages.reset();
        // These come after the glyph is filled, so they override whatever its change handler set:
        // the strip holds two pictures, and the glyph is the kind's own.
        FNumGlyphs = 2;
        FModifiedGlyph = false;
        Invalidate();
    }
    // Stored last, after the setters above, so that a later Kind() compares against the settings
    // just made.
    FKind = Value;
}

void TBitBtn::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

// Out-of-range values are clamped (0 becomes 1, 7 becomes 4). The cache is dropped because each
// picture's width depends on the count.
void TBitBtn::SetNumGlyphs(int Value) {
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    FImages.reset();
    Invalidate();
}

void TBitBtn::SetSpacing(int Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Invalidate();
}

void TBitBtn::SetMargin(int Value) {
    // -1 means centred; any value below -1 is ignored and the margin stays as it was.
    if (FMargin == Value || Value < -1) return;
    FMargin = Value;
    Invalidate();
}

// With a parent form, bkClose closes it and the inherited click is not run; without one, the
// inherited click runs.
void TBitBtn::Click() {
    if (Kind() == bkClose) {
        if (TCustomForm* Form = GetParentForm(this)) {
            Form->Close();
            return;
        }
    }
    TButton::Click();
}

// Returns null for an empty glyph. Each picture is the strip's width divided by NumGlyphs: 36 x 18
// with 2 gives 18 x 18 pictures.
TImageList* TBitBtn::Images() {
    if (FGlyph->Empty()) return nullptr;
    if (!FImages) {
        const int W = std::max(1, FGlyph->Width() / FNumGlyphs);
        FImages = std::make_unique<TImageList>(W, FGlyph->Height());
        FImages->AddMasked(FGlyph.get(), clDefault);
    }
    return FImages.get();
}

// Measures the glyph and caption, works out margin and spacing along the layout's axis, centres
// both on the other axis, then draws the picture for the current state, the caption and the focus
// frame.
void TBitBtn::Paint() {
    const TRect Client = DrawButtonFace();
    TImageList* List = Images();
    const int GW = List ? List->Width() : 0, GH = List ? List->Height() : 0;
    TRect Text = Rect(0, 0, 0, 0);
    // With DT_CALCRECT, DrawCaption only measures the caption into Text.
    if (!Caption().empty()) DrawCaption(Text, DT_SINGLELINE | DT_CALCRECT);
    const int TW = Text.Width(), TH = Text.Height();
    const bool Horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    const int Avail = Horizontal ? Client.Width() : Client.Height();
    const int G = Horizontal ? GW : GH, T = Horizontal ? TW : TH;
    // Spacing applies only when both a glyph and a caption take room along the axis, so the -1
    // cases below never see a lone glyph or caption.
    int Spacing = (G > 0 && T > 0) ? FSpacing : 0;
    int Margin = FMargin;
    // Margin -1 centres glyph and caption together. With Avail 75, G 16, Spacing 4 and T 30,
    // Margin is (75 - 50) / 2 = 12. If Spacing is -1 too, the three gaps are equal: (75 - 46) / 3
    // = 9.
    if (Margin == -1) {
        if (Spacing == -1) {
            Spacing = Margin = (Avail - G - T) / 3;
        } else {
            Margin = (Avail - (G + Spacing + T)) / 2;
        }
    } else if (Spacing == -1) {
        // With a fixed margin, -1 spacing takes half of what is left: Margin 4 gives (75 - 4 - 16
        // - 30) / 2 = 12.
        Spacing = (Avail - Margin - G - T) / 2;
    }
    TPoint GlyphPos, TextPos;
    switch (FLayout) {
    case blGlyphLeft:
        GlyphPos = {Client.Left + Margin, Client.Top + (Client.Height() - GH) / 2};
        TextPos = {GlyphPos.X + GW + Spacing, Client.Top + (Client.Height() - TH) / 2};
        break;
    case blGlyphRight:
        GlyphPos = {Client.Right - Margin - GW, Client.Top + (Client.Height() - GH) / 2};
        TextPos = {GlyphPos.X - Spacing - TW, Client.Top + (Client.Height() - TH) / 2};
        break;
    case blGlyphTop:
        GlyphPos = {Client.Left + (Client.Width() - GW) / 2, Client.Top + Margin};
        TextPos = {Client.Left + (Client.Width() - TW) / 2, GlyphPos.Y + GH + Spacing};
        break;
    // Covers blGlyphBottom.
    default:
        GlyphPos = {Client.Left + (Client.Width() - GW) / 2, Client.Bottom - Margin - GH};
        TextPos = {Client.Left + (Client.Width() - TW) / 2, GlyphPos.Y - Spacing - TH};
        break;
    }
    if (List) {
        // A disabled button uses picture 1 when the strip has one; otherwise picture 0 is drawn in
        // the image list's disabled look. A pushed button uses picture 2 when there are at least
        // three.
        int Index = 0;
        bool DrawEnabled = true;
        if (!Enabled()) {
            if (FNumGlyphs >= 2)
                Index = 1;
            else
                DrawEnabled = false;
        } else if (Pushed() && FNumGlyphs >= 3) {
            Index = 2;
        }
        List->Draw(Canvas(), GlyphPos.X, GlyphPos.Y, Index, DrawEnabled);
    }
    // T is the caption's size along the layout's axis, so an empty caption draws nothing.
    if (T > 0) {
        TRect R = Bounds(TextPos.X, TextPos.Y, TW, TH);
        DrawCaption(R, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
    // The focus frame is inset 4 pixels when Active() is true and 3 otherwise.
    if (Focused()) {
        TRect F = ClientRect();
        InflateRect(F, Active() ? -4 : -3, Active() ? -4 : -3);
        Canvas()->DrawFocusRect(F);
    }
}

// ---- TSpeedButton ---------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()) {
    // The default size is 23 x 22.
    SetBounds(0, 0, 23, 22);
    // The button clicks itself on the release (no click events of the control).
    SetControlStyle(TControlStyle{csCaptureMouse, csDoubleClicks});
    // Changes made directly to the bitmap returned by Glyph() drop the cached pictures.
    FGlyph->OnChange = [this](TObject* Sender) { GlyphChanged(Sender); };
}

// The bitmap is destroyed after this body; clearing the handler keeps it from calling back into
// the button.
TSpeedButton::~TSpeedButton() {
    FGlyph->OnChange = nullptr;
}

void TSpeedButton::Published(TPublisher<TSpeedButton>& P) {
    P.Property(u"AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp).Default(false);
    P.Property(u"GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex).Default(0);
    P.Property(u"Down", &TSpeedButton::Down, &TSpeedButton::SetDown).Default(false);
    P.Property(u"Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat).Default(false);
    P.Property(u"Glyph", &TSpeedButton::Glyph, &TSpeedButton::SetGlyph);
    P.Property(u"NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs).Default(1);
}

void TSpeedButton::SetGlyph(TBitmap* Value) {
    FGlyph->Assign(Value);
    GlyphChanged(FGlyph.get());
}

// The cache is rebuilt at the next paint, which also covers a NumGlyphs change.
void TSpeedButton::GlyphChanged(TObject*) {
    FImages.reset();
    Invalidate();
}

void TSpeedButton::SetNumGlyphs(int Value) {
    Value = std::clamp(Value, 1, 4);
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    GlyphChanged(nullptr);
}

void TSpeedButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

// Outside a group the button is never down. A down button refuses to go up unless AllowAllUp is
// set: with it off, SetDown(false) on a down button returns at the second check. Going down raises
// the other buttons of the group.
void TSpeedButton::SetDown(bool Value) {
    if (FGroupIndex == 0) Value = false;
    if (Value == FDown) return;
    if (FDown && !Value && !FAllowAllUp) return;
    FDown = Value;
    FState = Value ? bsExclusive : bsUp;
    if (Value) UpdateExclusive();
    Invalidate();
}

// Leaving every group (0) raises the button. Joining a group while down raises the buttons of the
// new group that are down.
void TSpeedButton::SetGroupIndex(int Value) {
    if (Value == FGroupIndex) return;
    FGroupIndex = Value;
    if (FGroupIndex == 0 && FDown) {
        FDown = false;
        FState = bsUp;
        Invalidate();
    }
    UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
    FAllowAllUp = Value;
    // The group shares the choice.
    if (!Parent() || FGroupIndex == 0) return;
    // Only siblings under the same parent with the same group number are changed.
    for (int I = 0; I < Parent()->ControlCount(); ++I)
        if (auto* B = dynamic_cast<TSpeedButton*>(Parent()->Controls(I));
            B && B != this && B->FGroupIndex == FGroupIndex)
            B->FAllowAllUp = Value;
}

// Other buttons are raised by setting their fields directly rather than through SetDown, so their
// AllowAllUp cannot refuse and no further exclusivity pass runs.
void TSpeedButton::UpdateExclusive() {
    if (!Parent() || FGroupIndex == 0 || !FDown) return;
    for (int I = 0; I < Parent()->ControlCount(); ++I)
        if (auto* B = dynamic_cast<TSpeedButton*>(Parent()->Controls(I));
            B && B != this && B->FGroupIndex == FGroupIndex && B->FDown) {
            B->FDown = false;
            B->FState = bsUp;
            B->Invalidate();
        }
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The tracking begins before the press's event, so that a question it asks ends it.
    if (Button == mbLeft && Enabled()) BeginButtonTracking(*this, FDragging, FState, FDown);
    // The inherited handler fires the press's event after tracking has begun.
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (!FDragging) return;
    const bool Inside = PtInRect(ClientRect(), TPoint{X, Y});
    // While the press is tracked, a button that is already down stays bsExclusive wherever the
    // pointer is; an up one shows bsDown only while the pointer is inside.
    const TButtonState New = !Inside ? (FDown ? bsExclusive : bsUp) : (FDown ? bsExclusive : bsDown);
    if (New != FState) {
        FState = New;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    // Only a left release that ends a tracked press goes on.
    if (Button != mbLeft || !FDragging) return;
    // Cleared first; once FDragging is false, the armed EndButtonTracking returns without doing
    // anything.
    FDragging = false;
    const bool Inside = PtInRect(ClientRect(), TPoint{X, Y});
    // An ungrouped button just springs back up.
    if (FGroupIndex == 0) {
        FState = bsUp;
        Invalidate();
    } else if (Inside) {
        SetDown(!FDown);
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    } else {
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
    }
    // Any button, grouped or not, clicks only when released inside.
    if (Inside) Click();
}

// The end handler captures references to the button's own fields and reads Down when it runs, not
// at the press; this is why Down is passed by const reference.
void BeginButtonTracking(TControl& Button, bool& Tracking, TButtonState& State, const bool& Down) {
    if (!Down) {
        State = bsDown;
        Button.Invalidate();
    }
    Tracking = true;
    // Ended otherwise than by its release, the button rests as it was and clicks nothing.
    ArmPressEnd(&Button,
                [&Button, &Tracking, &State, &Down] { EndButtonTracking(Button, Tracking, State, Down); });
}

// Does nothing when tracking has already ended, so a normal release and an armed end never both
// apply.
void EndButtonTracking(TControl& Button, bool& Tracking, TButtonState& State, bool Down) {
    if (!Tracking) return;
    Tracking = false;
    State = Down ? bsExclusive : bsUp;
    Button.Invalidate();
}

// Only a flat button looks different under the mouse, so only a flat, enabled one repaints.
void TSpeedButton::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    FMouseInControl = true;
    if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    FMouseInControl = false;
    if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clBtnFace);
    C->FillRect(R);
    if (!FFlat) {
        TRect E = R;
        DrawEdge(C, E, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    } else if (Pressed || (FMouseInControl && Enabled())) {
        TRect E = R;
        DrawEdge(C, E, Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }
    // The content moves one pixel right and down while the button is pressed.
    const int Shift = Pressed ? 1 : 0;
    int GW = 0, GH = 0;
    if (!FGlyph->Empty()) {
        // The pictures are cut from the strip on first paint after a change, like TBitBtn::Images.
        if (!FImages) {
            FImages =
                std::make_unique<TImageList>(std::max(1, FGlyph->Width() / FNumGlyphs), FGlyph->Height());
            FImages->AddMasked(FGlyph.get(), clDefault);
        }
        GW = FImages->Width();
        GH = FImages->Height();
    }
    C->Font()->Assign(Font());
    const String Text = Caption();
    const int TW = Text.empty() ? 0 : C->TextWidth(Text), TH = Text.empty() ? 0 : C->TextHeight(Text);
    // The 4-pixel gap appears only when both a glyph and a caption are present.
    const int Gap = GW > 0 && TW > 0 ? 4 : 0;
    // Glyph and caption are centred together: width 23, a 16-pixel glyph and no caption give (23 -
    // 16) / 2 = 3, or 4 when pressed.
    int X = (R.Width() - GW - Gap - TW) / 2 + Shift;
    if (GW > 0) {
        int Index = 0;
        bool DrawEnabled = true;
        if (!Enabled()) {
            if (FNumGlyphs >= 2)
                Index = 1;
            else
                DrawEnabled = false;
        } else if (FState == bsDown && FNumGlyphs >= 3) {
            Index = 2;
        } else if (FState == bsExclusive && FNumGlyphs >= 4) {
            Index = 3;
        }
        FImages->Draw(C, X, (R.Height() - GH) / 2 + Shift, Index, DrawEnabled);
        X += GW + Gap;
    }
    if (TW > 0) {
        C->Brush()->SetStyle(bsClear);
        // Changing the canvas font's colour lasts only until the next paint, which assigns the
        // control's font again.
        if (!Enabled()) C->Font()->SetColor(clGrayText);
        C->TextOut(X, (R.Height() - TH) / 2 + Shift, Text);
    }
}

// Makes both classes known to the class registry.
void RegisterButtonsClasses() {
    RegisterClass(TBitBtn::StaticClass());
    RegisterClass(TSpeedButton::StaticClass());
}
