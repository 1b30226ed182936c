/*
 * A numeric, date or time edit with a spin control docked inside it, plus the spin control and its
 * two timer-driven halves. A press on a half clicks it, and holding it repeats the click. The
 * click goes to TdaSpinButton::DispatchClick, then to the edit's UpClick or DownClick, then to
 * Step, which reads Value from the text and writes it back through SetValue. The edit's
 * ButtonEffects (flat or transparent) decide whether the edit clips the spin control and whether
 * the area under the button is repainted. While that repaint runs, the shared SkipUpdate flag
 * makes the halves and the spin control skip their own painting.
 */
#include "dataaware/edits/daDBSpinEdit.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "platform/base/DateTime.h"
#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PressEnd.h"

#include <cmath>

// ---- TdaTimerSpeedButton ---------------------------------------------------------------------------

TdaTimerSpeedButton::TdaTimerSpeedButton(TComponent* AOwner) : TdaSpinControlButton(AOwner) {
    SetControlStyle(ControlStyle().Include(csReplicatable));
}

TdaTimerSpeedButton::~TdaTimerSpeedButton() {
    // The timer has no owner, so the button frees it here. It is null when the half was never
    // pressed with the timer allowed.
    delete FRepeatTimer;
}

TdaDBSpinEdit* TdaTimerSpeedButton::SpinEdit() const {
    // The half's parent is the spin control, whose parent is the edit. This is null when
    // unparented or when that grandparent is not a spin edit; Paint then draws as a plain spin
    // button.
    return Parent() ? dynamic_cast<TdaDBSpinEdit*>(Parent()->Parent()) : nullptr;
}

void TdaTimerSpeedButton::Paint() {
    TdaDBSpinEdit* Edit = SpinEdit();
    if (!Edit) {
        TdaSpinControlButton::Paint();
        return;
    }
    // SkipUpdate is raised while the spin control makes the edit's parent repaint beneath it, and
    // the half paints nothing during that.
    if (Edit->SkipUpdate) return;
    if (ControlState().Contains(csPaintCopy) && !ComponentState().Contains(csDesigning) &&
        daParentIsGrid(Edit))
        return;
    if (daThemesActive(Edit)) {
        TdaSpinControlButton::Paint();
        return;
    }
    UpdateStateForPaint();
    // Inside a TdaDBGrid the half is drawn framed and edged as if hot.
    const bool GridParent = daIsKindOf(HostGridOf(Edit), u"TdaDBGrid");
    const TdaButtonEffects* Effects = Edit->ButtonEffects();
    const bool Pressed = FState == bsDown || FState == bsExclusive;
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // The push frame is drawn when the half is hot, the edit is focused or a grid hosts it.
    // Otherwise the face is filled, and a transparent button gets neither, leaving what lies under
    // it.
    if ((MouseInControl || Edit->HasFocus() || GridParent) && !Effects->Transparent())
        DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed ? DFCS_PUSHED : 0));
    else if (!Effects->Transparent()) {
        C->Brush()->SetColor(clBtnFace);
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
    }
    // The arrow: the glyph when one is set, else a small triangle.
    if (!Glyph()->Empty()) {
        TRect G = R;
        FGlyph->Draw(C, G, Pressed ? TPoint{1, 1} : TPoint{0, 0}, Caption(), Layout(), Margin(), Spacing(),
                     FState, true, 0);
    } else {
        // The width is odd so the tip is one pixel, between 3 and 7. For a 15-wide half:
        // min(9,7)|1 = 7, so H = 4; for an 8-wide half: min(2,7)|1 = 3, so W = 3 and H = 2.
        const int W = std::max(3, std::min(R.Width() - 6, 7) | 1), H = (W + 1) / 2;
        const int Shift = Pressed ? 1 : 0;
        const int X = R.Left + (R.Width() - W) / 2 + Shift, Y = R.Top + (R.Height() - H) / 2 + Shift;
        const TColor Ink = FState == bsDisabled ? clGrayText : clBtnText;
        for (int Row = 0; Row < H; ++Row) {
            // Row 0 is the widest (K from 0 to W-1) and each row narrows by one on both sides. For
            // the up arrow, row 0 goes to the bottom line, so the tip points up.
            const int Line = ScrollDirection() == dasdUp ? H - 1 - Row : Row;
            for (int K = Row; K < W - Row; ++K)
                C->SetPixels(X + K, Y + Line, Ink);
        }
    }
    // The raised or sunken edge is left out only for a flat half that is not hot, not focused and
    // not in a grid.
    if (MouseInControl || !Effects->Flat() || Edit->HasFocus() || GridParent) {
        TRect E = ClientRect();
        DrawEdge(C, E, Pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
}

void TdaTimerSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaSpinControlButton::MouseDown(Button, Shift, X, Y);
    RefreshUnderSpin();
    // The base press handling and the repaint under the spin control run for any button; only an
    // enabled left press starts repeating.
    if (Button != mbLeft || !Enabled()) return;
    if (TimeBtnState.Contains(tbAllowTimer)) {
        // The timer is made once and reused. Each press restarts it at the 400 ms first delay, and
        // TimerExpired shortens it.
        if (!FRepeatTimer) FRepeatTimer = new TTimer(nullptr);
        FRepeatTimer->OnTimer = [this](TObject* Sender) { TimerExpired(Sender); };
        FRepeatTimer->SetInterval(400);
        FRepeatTimer->SetEnabled(true);
        // Ended otherwise than by its release, the held half repeats no more.
        ArmPressEnd(this, [this] {
            if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
        });
    }
}

// Held down: the click repeats, every 100 ms after the first 400. A click that fails stops it.
void TdaTimerSpeedButton::TimerExpired(TObject*) {
    // A tick clicks only while the half is still down and still holds the capture; otherwise it
    // returns without clicking.
    FRepeatTimer->SetInterval(100);
    if (FState != bsDown || !MouseCapture()) return;
    bool Done = false;
    // If Click throws, Done stays false, the timer is disabled and the exception goes on.
    TScopeExit StopOnFailure([&] {
        if (!Done) FRepeatTimer->SetEnabled(false);
    });
    Click();
    Done = true;
}

// The half is hot while the pointer is over it and no other control holds the mouse: the layer's
// tracking tells it both ways, a press held on it or not.
void TdaTimerSpeedButton::CMMouseEnter(TMessage& Message) {
    TdaSpinControlButton::CMMouseEnter(Message);
    // Nothing changes when the half is already hot or when another control holds the mouse.
    if (MouseInControl || (GetCaptureControl() && GetCaptureControl() != this)) return;
    MouseInControl = true;
    Invalidate();
}

void TdaTimerSpeedButton::CMMouseLeave(TMessage& Message) {
    TdaSpinControlButton::CMMouseLeave(Message);
    if (MouseInControl) Left();
}

// Shared by the leave handling. A flat half inside an unfocused edit also invalidates the edit, so
// the frame drawn while hot goes away.
void TdaTimerSpeedButton::Left() {
    MouseInControl = false;
    if (Flat())
        if (TdaDBSpinEdit* Edit = SpinEdit(); Edit && !Edit->HasFocus()) Edit->Invalidate();
    Invalidate();
}

// The button's own release handling clicks when the release is inside.
void TdaTimerSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaSpinControlButton::MouseUp(Button, Shift, X, Y);
    // Any release stops the repeat, whichever mouse button it was.
    if (FRepeatTimer) FRepeatTimer->SetEnabled(false);
    RefreshUnderSpin();
}

// A flat or transparent spin button lets the edit's parent show: that part is painted first.
void TdaTimerSpeedButton::RefreshUnderSpin() {
    TdaDBSpinEdit* Edit = SpinEdit();
    if (!Edit || !Parent()) return;
    const TdaButtonEffects* Effects = Edit->ButtonEffects();
    // Only a flat or transparent button shows the parent through it, and the parent needs a window
    // to repaint.
    if (!(Effects->Flat() || Effects->Transparent()) || !Edit->Parent() || !Edit->Parent()->HandleAllocated())
        return;
    // The spin control's bounds are in the edit's coordinates; offsetting by the edit's position
    // gives the parent's. A spin control at (80,2) in an edit at (10,20) gives (90,22).
    TRect R = Parent()->BoundsRect();
    OffsetRect(R, Edit->Left(), Edit->Top());
    InvalidateRect(Edit->Parent()->WindowHandle(), &R, false);
    // Update repaints at once, so the parent's pixels are in place before the half draws over
    // them.
    Edit->Parent()->Update();
}

// ---- TdaSpinButton -------------------------------------------------------------------------------

TdaSpinButton::TdaSpinButton(TComponent* AOwner) : TWinControl(AOwner) {
    SetControlStyle(ControlStyle().Exclude(csAcceptsControls));
    SetControlStyle(ControlStyle().Exclude(csSetCaption));
    SetControlStyle(ControlStyle().Include(csFramed));
    SetControlStyle(ControlStyle().Include(csOpaque));
    FUpButton = new TdaTimerSpeedButton(this);
    FDownButton = new TdaTimerSpeedButton(this);
    for (TdaTimerSpeedButton* B : {FUpButton, FDownButton}) {
        B->SetParent(this);
        B->OnClick = [this](TObject* Sender) { DispatchClick(Sender); };
        // Both halves repeat while held.
        B->TimeBtnState = TTimeBtnState{tbAllowTimer};
    }
    FUpButton->SetScrollDirection(dasdUp);
    FDownButton->SetScrollDirection(dasdDown);
    // With AdjustButtons this makes the up half 20x12 at y 0 and the down half 20x14 at y 11, so
    // they share one line.
    SetBounds(0, 0, 20, 25);
}

void TdaSpinButton::Published(TPublisher<TdaSpinButton>& P) {
    P.Property(u"Flat", &TdaSpinButton::Flat, &TdaSpinButton::SetFlat).Default(false);
}

void TdaSpinButton::SetFlat(bool Value) {
    FUpButton->SetFlat(Value);
    FDownButton->SetFlat(Value);
}

void TdaSpinButton::SetUpGlyph(TBitmap* Value) {
    // A null glyph becomes an empty bitmap, and the half then draws its own triangle in Paint.
    if (Value)
        FUpButton->SetGlyph(Value);
    else {
        TBitmap None;
        FUpButton->SetGlyph(&None);
    }
    FUpButton->SetNumGlyphs(1);
    FUpButton->Invalidate();
}

void TdaSpinButton::SetDownGlyph(TBitmap* Value) {
    if (Value)
        FDownButton->SetGlyph(Value);
    else {
        TBitmap None;
        FDownButton->SetGlyph(&None);
    }
    FDownButton->SetNumGlyphs(1);
    FDownButton->Invalidate();
}

void TdaSpinButton::AdjustButtons(int& W, int& H) {
    // Skipped while loading; Loaded runs it once the stored size is known.
    if (!FUpButton || !FDownButton || ComponentState().Contains(csLoading)) return;
    // The width never drops below 15, and SetBounds and WMSize apply the raised width to the spin
    // control itself.
    if (W < 15) W = 15;
    FUpButton->SetBounds(0, 0, W, H / 2);
    const int UpHeight = FUpButton->Height();
    // The down half starts one pixel above the up half's bottom and reaches the full height. For H
    // = 25: up 0–12, down 11–25.
    FDownButton->SetBounds(0, UpHeight - 1, W, H - UpHeight + 1);
}

void TdaSpinButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    int W = AWidth, H = AHeight;
    AdjustButtons(W, H);
    TWinControl::SetBounds(ALeft, ATop, W, H);
}

void TdaSpinButton::CMMouseEnter(TMessage& Message) {
    TWinControl::CMMouseEnter(Message);
    if (Flat()) Invalidate();
}

// The owner is the spin edit that made it. A flat, unfocused, effectively transparent edit has the
// area under the button repainted.
void TdaSpinButton::CMMouseLeave(TMessage&) {
    auto* Edit = dynamic_cast<TdaDBSpinEdit*>(Owner());
    if (Edit && Edit->ButtonEffects()->Flat() && !Edit->HasFocus() && Edit->isTransparentEffective())
        daInvalidateUnderEditButton(this, Edit, Edit->BorderStyle() != Controls::bsNone);
    Invalidate();
}

void TdaSpinButton::WMSize(TWMSize& Message) {
    TWinControl::WMSize(Message);
    int W = Width(), H = Height();
    AdjustButtons(W, H);
    // The base SetBounds is called directly because the sizes are already adjusted; a size that
    // came without SetBounds, as from alignment, is corrected here.
    if (W != Width() || H != Height()) TWinControl::SetBounds(Left(), Top(), W, H);
}

void TdaSpinButton::Loaded() {
    TWinControl::Loaded();
    int W = Width(), H = Height();
    AdjustButtons(W, H);
    if (W != Width() || H != Height()) TWinControl::SetBounds(Left(), Top(), W, H);
}

void TdaSpinButton::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    auto* Edit = dynamic_cast<TdaDBSpinEdit*>(Owner());
    if (!Edit) return TWinControl::WMEraseBkgnd(Message);
    // Result 1 reports the background as erased, so nothing is painted while the parent repaints
    // under the button.
    if (Edit->SkipUpdate) {
        Message.Result = 1;
        return;
    }
    const bool GridCopy = daIsGridPaintCopy(Edit);
    // Only a grid paint copy or an effectively transparent edit takes the path below; others erase
    // as usual.
    if (!GridCopy && !Edit->isTransparentEffective()) return TWinControl::WMEraseBkgnd(Message);
    const TdaButtonEffects* Effects = Edit->ButtonEffects();
    const bool Held = FUpButton->ControlState().Contains(csLButtonDown) ||
                      FDownButton->ControlState().Contains(csLButtonDown);
    // While a half is held, the edit's parent repaints the area under the spin control with
    // SkipUpdate raised, so the edit's button parts stay unpainted during it.
    if (!GridCopy && (Effects->Flat() || Effects->Transparent()) && Held && Edit->Parent() &&
        Edit->Parent()->HandleAllocated()) {
        TRect R = BoundsRect();
        OffsetRect(R, Edit->Left(), Edit->Top());
        InvalidateRect(Edit->Parent()->WindowHandle(), &R, false);
        TFlagScope Skip(Edit->SkipUpdate);
        Edit->Parent()->Update();
    }
    Message.Result = 1;
}

void TdaSpinButton::WMGetDlgCode(TWMGetDlgCode& Message) {
    // The arrow keys are left to the control instead of moving focus.
    Message.Result = DLGC_WANTARROWS;
}

void TdaSpinButton::DispatchClick(TObject* Sender) {
    // Any sender other than the up half counts as the down half.
    if (Sender == FUpButton) {
        if (OnUpClick) OnUpClick(this);
    } else if (OnDownClick) {
        OnDownClick(this);
    }
}

// ---- TdaDBSpinEdit ---------------------------------------------------------------------------------

TdaDBSpinEdit::TdaDBSpinEdit(TComponent* AOwner) : TdaDBCustomEdit(AOwner) {
    // The edit owns and parents the spin control. Its 15 width equals AdjustButtons' minimum.
    FButton = new TdaSpinButton(this);
    FButton->SetParent(this);
    FButton->SetBounds(0, 0, 15, 17);
    FButton->OnUpClick = [this](TObject* Sender) { UpClick(Sender); };
    FButton->OnDownClick = [this](TObject* Sender) { DownClick(Sender); };
    FButton->SetControlStyle(FButton->ControlStyle().Exclude(csFramed));
    FButton->SetControlStyle(FButton->ControlStyle().Include(csReplicatable));
    FButton->UpButton()->SetControlStyle(FButton->UpButton()->ControlStyle().Include(csReplicatable));
    FButton->DownButton()->SetControlStyle(FButton->DownButton()->ControlStyle().Include(csReplicatable));
    FButtonEffects = std::make_unique<TdaComboButtonEffects>(this, FButton);
    FButtonEffects->OnRefresh = [this] {
        // A flat or see-through button lets the edit paint under it: the window stops clipping it.
        SetClipChildren(!(FButtonEffects->Flat() || FButtonEffects->Transparent()));
        Invalidate();
        FButton->Invalidate();
    };
    // The text starts as "0" and unmodified; Loaded clears it for an unbound edit with a data
    // type.
    SetText(u"0");
    SetModified(false);
    SetControlStyle(ControlStyle().Exclude(csSetCaption));
}

void TdaDBSpinEdit::Published(TPublisher<TdaDBSpinEdit>& P) {
    using T = TdaDBSpinEdit;
    daPublishEditSettings(P, {u"AutoSize", u"BiDiMode", u"ParentBiDiMode", u"PopupMenu", u"TabStop", u"Touch",
                              u"OnGesture", u"Controller", u"DisableThemes", u"AutoFillDate", u"DataField",
                              u"DataSource", u"EditAlignment", u"Frame", u"Picture", u"ReadOnly",
                              u"UnboundDataType", u"UsePictureMask", u"OnCheckValue"});
    // Value holds what the edit shows.
    P.Property(u"Caption", &T::Caption, &T::SetCaption).Stored(false);
    // Like Caption, Text is not stored: the form keeps Value instead.
    P.Property(u"Text", &T::Text, &T::SetText).Stored(false);
    P.Property(u"MinValue", &T::MinValue, &T::SetMinValue);
    P.Property(u"MaxValue", &T::MaxValue, &T::SetMaxValue);
    P.Property(u"Increment", &T::Increment, &T::SetIncrement).Default(1.0);
    // A bound edit shows its field's value: only an unbound one keeps its own.
    P.Property(u"Value", &T::Value, &T::SetValue).Stored([](T* Self) { return Self->DataField().empty(); });
    P.Property(u"EditorEnabled", &T::EditorEnabled, &T::SetEditorEnabled).Default(true);
    P.Property(u"ButtonEffects", &T::ButtonEffects, &T::SetButtonEffects);
    P.Property(u"LimitEditRect", &T::LimitEditRect, &T::SetLimitEditRect).Default(false);
    P.Property(u"BeforeUpClick", &T::BeforeUpClick);
    P.Property(u"BeforeDownClick", &T::BeforeDownClick);
    P.Property(u"AfterUpClick", &T::AfterUpClick);
    P.Property(u"AfterDownClick", &T::AfterDownClick);
}

void TdaDBSpinEdit::SetLimitEditRect(bool Value) {
    if (FLimitEditRect == Value) return;
    FLimitEditRect = Value;
    // The window is recreated because CreateParams reads this flag to choose ES_MULTILINE.
    RecreateWnd();
}

void TdaDBSpinEdit::CreateParams(TCreateParams& Params) {
    TdaDBCustomEdit::CreateParams(Params);
    // With these styles removed, a multi-line window neither takes Enter nor scrolls vertically.
    // ES_MULTILINE is set only so that EM_SETRECTNP is honoured.
    Params.Style &= ~Cardinal(ES_AUTOVSCROLL | ES_WANTRETURN);
    Params.Style |= WS_CLIPCHILDREN;
    // Right to left needs no multi-line window: the edit rectangle holds in a one-line one, and
    // the text keeps the height it has left to right.
    if (FLimitEditRect || EditAlignment() == eaRightAlignEditing) Params.Style |= ES_MULTILINE;
    // Clipping is turned off here too, matching what the effects' refresh and CMExit do once a
    // window exists.
    if (FButtonEffects->Flat() || FButtonEffects->Transparent()) Params.Style &= ~Cardinal(WS_CLIPCHILDREN);
}

// Window creation runs this too, so a direction that arrives after placement (it recreates the
// window) moves the button to its side.
void TdaDBSpinEdit::PlaceButton() {
    // Right to left the button stands at the left edge, where the painted text keeps clear of it.
    const int W = FButton->Width();
    // Inside a TdaCustomDBGrid the button touches the edges; elsewhere a one-pixel gap is kept.
    const int G = daIsKindOf(HostGridOf(this), u"TdaCustomDBGrid") ? 0 : 1;
    int X, Y, H;
    if (BorderStyle() != Controls::bsNone && Ctl3D()) {
        // This is measured from the window width past the 3-D border. For Width 100 and W 15, X =
        // 81.
        X = Width() - W - 4;
        Y = 0;
        H = Height() - 3;
    } else if (Frame()->IsFrameEffective()) {
        // From the client area's edge: a one-pixel border without 3-D would cut the button off.
        X = ClientWidth() - W - G - 1;
        Y = 1;
        H = ClientHeight() - 3;
    } else {
        X = ClientWidth() - W - G;
        Y = G;
        H = ClientHeight() - 2 * G;
    }
    // The height is clamped at zero for a very short edit. Mirroring puts the button at the left
    // edge right to left.
    FButton->SetBoundsRect(ClientMirrored(TRect(X, Y, X + W, Y + std::max(H, 0))));
}

void TdaDBSpinEdit::SetEditRect() {
    // The button is placed even without a window, so its bounds are right before text layout.
    PlaceButton();
    const int W = FButton->Width();
    if (!HandleAllocated()) return;
    TRect Loc;
    Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Loc));
    Loc.Bottom = ClientHeight();
    // The text stops 2 pixels short of the button, or 3 with a frame. For ClientWidth 96 and W 15,
    // Right = 79.
    Loc.Right = ClientWidth() - W - 2 - (Frame()->IsFrameEffective() ? 1 : 0);
    Loc.Left = Loc.Top = BorderStyle() == Controls::bsNone ? 2 : 0;
    Loc = ClientMirrored(Loc);
    // The NP variant sets the rectangle without repainting.
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

bool TdaDBSpinEdit::ReadShowButton() const {
    return FButton->Visible();
}

int TdaDBSpinEdit::ReadButtonAreaWidth() const {
    return FButton->Width();
}

int TdaDBSpinEdit::ReadTextRightEdge() const {
    // As the text is laid out: a mirrored edit paints on a mirrored canvas.
    return ClientMirrored(FButton->BoundsRect()).Left - 1;
}

void TdaDBSpinEdit::Resize() {
    TdaDBCustomEdit::Resize();
    SetEditRect();
}

void TdaDBSpinEdit::Loaded() {
    TdaDBCustomEdit::Loaded();
    // Only an unbound edit with a data type that still shows the constructor's "0" is emptied.
    if (!Field() && UnboundDataType() != daDefault && Text() == u"0") SetText(u"");
}

double TdaDBSpinEdit::CheckValue(double Value) const {
    // Both limits at 0 mean no limits; any other pair clamps. With Min 1 and Max 10, 0 becomes 1
    // and 12 becomes 10.
    if (FMinValue == 0 && FMaxValue == 0) return Value;
    if (Value < FMinValue) return FMinValue;
    if (Value > FMaxValue) return FMaxValue;
    return Value;
}

void TdaDBSpinEdit::WriteDisplayFormat(const String& Value) {
    TdaDBCustomEdit::WriteDisplayFormat(Value);
    // The value is written again so the text takes the new format.
    SetValue(CheckValue(this->Value()));
}

bool TdaDBSpinEdit::IsNumberEdit() const {
    return !IsDateTimeEdit() && !IsDateEdit() && !IsTimeEdit();
}

// A large integer takes the integer's road: written as a float it would lose its last digits to an
// exponent that the field then refuses.
static bool IsIntegerField(const TField* F) {
    return dynamic_cast<const TIntegerField*>(F) || dynamic_cast<const TLargeintField*>(F);
}

double TdaDBSpinEdit::Value() const {
    const String T = Text();
    const String Format = ReadDisplayFormat();
    TField* F = Field();
    if (dynamic_cast<TFloatField*>(F) || IsIntegerField(F) || !Format.empty()) {
        double V;
        // Empty or unparsable text reads as MinValue, as in the other branches below.
        if (T.empty() || !daStrToFloatDisplay(T, V, Format)) return FMinValue;
        return V;
    }
    if (IsDateEdit()) return !T.empty() && daIsValidDate(T) ? StrToDate(T) : FMinValue;
    if (IsTimeEdit()) return daIsValidTime(T) ? StrToTime(T) : FMinValue;
    if (IsDateTimeEdit()) {
        if (T.empty()) return FMinValue;
        // Text that is a valid date but not a full date and time reads as the date alone.
        if (daIsValidDate(T) && !daIsValidDateTime(T)) return StrToDate(T);
        if (daIsValidDateTime(T)) return daStrToDateTimeDef(T);
        TDateTime D;
        return daStrToDate(T, D) ? D : FMinValue;
    }
    if (T.empty()) return FMinValue;
    double V;
    return daIsValidFloat(T) && TryStrToFloat(T, V) ? V : FMinValue;
}

void TdaDBSpinEdit::SetValue(double X) {
    const double V = CheckValue(X);
    const String Format = ReadDisplayFormat();
    TField* F = Field();
    const bool FloatField = dynamic_cast<TFloatField*>(F) != nullptr;
    const bool IntField = IsIntegerField(F);
    // A numeric field with a format is formatted and, with a window, selected whole.
    if ((FloatField || IntField) && !Format.empty()) {
        SetText(FormatFloat(Format, V));
        if (HandleAllocated()) SelectAll();
    } else if (FloatField) {
        SetText(FloatToStr(V));
    } else if (IntField) {
        // An integer field gets the rounded value, so 2.5 steps of an Increment still write a
        // whole number.
        SetText(IntToStr(Round(V)));
    } else if (IsDateEdit()) {
        SetText(DateToStr(V));
    } else if (IsTimeEdit()) {
        SetText(TimeToStr(V));
    } else if (IsDateTimeEdit()) {
        // An unbound date-time with no time part is shown as the date followed by the midnight
        // time text.
        if (!F && V == std::floor(V))
            SetText(DateToStr(V) + u" " + TimeToStr(0));
        else
            SetText(DateTimeToStr(V));
    } else {
        SetText(Format.empty() ? FloatToStr(V) : FormatFloat(Format, V));
    }
    // Loading and design time set the text without marking the edit modified.
    if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning)) WriteModified(true);
}

void TdaDBSpinEdit::UpClick(TObject*) {
    Step(true);
}

void TdaDBSpinEdit::DownClick(TObject*) {
    Step(false);
}

// Numbers by Increment; dates and times by one unit of the part under the caret, wrapping
// within the day, month or hour as a clock does.
void TdaDBSpinEdit::Step(bool Up) {
    if (!Visible()) return;
    if (CanFocus() && !Focused()) SetFocus();
    // The Before event runs before the read-only check, so it fires even when the step is refused.
    if (const TNotifyEvent& Before = Up ? BeforeUpClick : BeforeDownClick) Before(this);
    if (!EditCanModify() || DataLink()->ReadOnly() || (Field() && Field()->ReadOnly())) {
        MessageBeep();
        return;
    }
    if (IsDateEdit() || IsDateTimeEdit() || IsTimeEdit()) {
        const bool TimeOnly = IsTimeEdit();
        const double V = Value();
        Word Year, Month, Day, Hour, Min, Sec, MSec;
        DecodeDate(V, Year, Month, Day);
        DecodeTime(V, Hour, Min, Sec, MSec);
        const double D = std::floor(V);
        const double T = TimeOnly ? V : V - D;
        // The caret's position selects the date or time part to step.
        const int P = daGetDateTimePartAt(SelStart(), Text(), TimeOnly);
        int Y = Year, M = Month, Dy = Day, H = Hour, N = Min, S = Sec;
        switch (P) {
        case dtpDay:
            Dy = Up ? daNextDayInMonth(Y, M, Dy) : daPriorDayInMonth(Y, M, Dy);
            break;
        case dtpMonth:
            // The month wraps: 12 up gives 12%12+1 = 1, and 1 down gives (1+10)%12+1 = 12.
            M = Up ? M % 12 + 1 : (M + 10) % 12 + 1;
            break;
        case dtpYear:
            Y += Up ? 1 : -1;
            break;
        case dtpHour:
            H = Up ? (H + 1) % 24 : (H + 23) % 24;
            break;
        case dtpMinute:
            N = Up ? (N + 1) % 60 : (N + 59) % 60;
            break;
        case dtpSecond:
            S = Up ? (S + 1) % 60 : (S + 59) % 60;
            break;
        case dtpAmPm:
            // AM/PM moves the hour by 12: 9 becomes 21, 21 becomes 9.
            H = H < 12 ? H + 12 : H - 12;
            break;
        default:
            break;
        }
        // Time parts replace only the time and keep the date D unless the edit is time-only.
        if (P >= dtpHour) {
            TDateTime NewTime;
            if (daEncodeTime(H, N, S, MSec, NewTime)) SetValue(TimeOnly ? NewTime : D + NewTime);
        } else {
            // The 31st plus a month is the last day of the shorter month.
            for (;;) {
                TDateTime NewDate;
                if (daEncodeDate(Y, M, Dy, NewDate)) {
                    SetValue(NewDate + T);
                    break;
                }
                // 31 January up a month tries February 31, 30 and 29, then 28, and stops there. If
                // even day 28 fails, the value is left unchanged.
                if (--Dy <= 27) break;
            }
        }
        // The stepped part is selected again, so a repeat steps the same part.
        daSelectDateTimePart(P, this, TimeOnly);
    } else {
        // SetValue clamps the sum: with Max 10, 9.5 plus an Increment of 1 gives 10.
        SetValue(Value() + (Up ? FIncrement : -FIncrement));
    }
    WriteModified(true);
    // The After event runs only for a step that was not refused.
    if (const TNotifyEvent& After = Up ? AfterUpClick : AfterDownClick) After(this);
}

bool TdaDBSpinEdit::IsValidChar(Char Key) {
    bool Valid = true;
    if (IsNumberEdit())
        Valid = Key < 32 || String(u"0123456789+-").find(Key) != String::npos ||
                Key == FormatSettings.DecimalSeparator;
    // With the editor disabled, only control characters other than 8 (Backspace) pass, so typing
    // cannot change the text.
    if (Valid && !FEditorEnabled) Valid = Key <= 7 || (Key >= 9 && Key <= 31);
    return Valid;
}

bool TdaDBSpinEdit::ArrowsGoToGrid(TShiftState Shift) const {
    const bool InGrid = daIsKindOf(HostGridOf(this), u"TdaCustomDBGrid");
    const bool Whole = SelStart() == 0 && SelLength() == GetTextLen();
    // In a data grid with the whole text selected and Alt up, Up and Down go to the grid to move
    // rows instead of stepping.
    return InGrid && Whole && !Shift.Contains(ssAlt);
}

bool TdaDBSpinEdit::HostSeesKey(Word Key, TShiftState Shift) {
    // Otherwise the host never sees the arrows, and KeyDown uses them to step.
    if ((Key == VK_UP || Key == VK_DOWN) && !ArrowsGoToGrid(Shift)) return false;
    return TdaDBCustomEdit::HostSeesKey(Key, Shift);
}

void TdaDBSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
    const bool ToGrid = ArrowsGoToGrid(Shift);
    if (!ToGrid && Key == VK_UP) {
        UpClick(this);
        // A zeroed key is consumed, so the base handling does not move the caret.
        Key = 0;
    } else if (!ToGrid && Key == VK_DOWN) {
        DownClick(this);
        Key = 0;
    }
    TdaDBCustomEdit::KeyDown(Key, Shift);
    // With the editor disabled, Delete is cancelled with a beep.
    if (Key == VK_DELETE && !FEditorEnabled) {
        Key = 0;
        MessageBeep();
    }
}

void TdaDBSpinEdit::KeyPress(Char& Key) {
    if (!IsValidChar(Key)) {
        Key = 0;
        MessageBeep();
        return;
    }
    TdaDBCustomEdit::KeyPress(Key);
}

void TdaDBSpinEdit::WndProc(TMessage& Message) {
    // Cut and paste are ignored when the editor is disabled or read-only.
    if ((Message.Msg == WM_PASTE || Message.Msg == WM_CUT) && (!FEditorEnabled || ReadOnly())) return;
    TdaDBCustomEdit::WndProc(Message);
}

void TdaDBSpinEdit::CMEnter(TMessage& Message) {
    TdaDBCustomEdit::CMEnter(Message);
    if (FButtonEffects->Flat()) FButton->Invalidate();
}

void TdaDBSpinEdit::CMExit(TMessage& Message) {
    const double V = Value();
    // A typed value out of range is clamped on leaving, and the edit is marked modified only if
    // the text changed.
    if (V != CheckValue(V)) {
        const String Old = Text();
        SetValue(CheckValue(V));
        if (Text() != Old) WriteModified(true);
    }
    TdaDBCustomEdit::CMExit(Message);
    for (TdaTimerSpeedButton* B : {FButton->UpButton(), FButton->DownButton()}) {
        // Each half is cycled through disabled and back and loses its hot flag, so none is left
        // drawn hot after focus leaves.
        B->SetEnabled(false);
        B->SetEnabled(true);
        B->MouseInControl = false;
    }
    // Unfocused, a flat or see-through button shows what lies under it again: the halves take
    // the see-through look the effects give, and the edit paints under them.
    if (FButtonEffects->Flat() || FButtonEffects->Transparent()) {
        for (TdaTimerSpeedButton* B : {FButton->UpButton(), FButton->DownButton()})
            B->SetTransparent(true);
        SetClipChildren(false);
        Invalidate();
    }
    if (FButtonEffects->Flat()) {
        FButton->Invalidate();
        // The spin control's leave handling now sees an unfocused edit and can repaint what lies
        // under the button.
        FButton->Perform(CM_MOUSELEAVE, 0, 0);
    }
}

void TdaDBSpinEdit::SetClipChildren(bool Clip) {
    // Without a window nothing is done; CreateParams sets the style when the window is made.
    if (!HandleAllocated()) return;
    const LONG_PTR Style = GetWindowLong(WindowHandle(), GWL_STYLE);
    const LONG_PTR Wanted = Clip ? Style | WS_CLIPCHILDREN : Style & ~LONG_PTR(WS_CLIPCHILDREN);
    // The style is written only when it differs.
    if (Wanted != Style) SetWindowLong(WindowHandle(), GWL_STYLE, Wanted);
}
