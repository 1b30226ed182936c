/*
 * A frame object is tied to its owning windowed control. It holds separate border sets and edge
 * styles for the focused and unfocused states, computes text positions and auto-size heights from
 * them, and paints the edges in the non-client area. TdaEditFrame::Get and TdaButtonEffects::Get
 * find these objects on any control through a published class property. Frame setters act on the
 * control only when it is a one-line or rich edit: they invalidate it, refresh its parents or
 * recreate its window. For a transparent frame, repainting goes up the parent chain through
 * daInvalidateInParents, which stops at the first parent that is not transparent. TdaButtonEffects
 * copies its Flat and Transparent values onto the button's own properties by name.
 */
#include "dataaware/foundation/daEditFrame.h"

#include "dataaware/foundation/daByName.h"
#include "platform/gui/Forms.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/StdCtrls.h"

#include <algorithm>

namespace {

// An empty set gives 0, and DrawStateEdges then draws nothing.
Cardinal BorderFlags(const TdaEditFrameEnabledSet& Borders) {
    Cardinal Flags = 0;
    if (Borders.Contains(efLeftBorder)) Flags |= BF_LEFT;
    if (Borders.Contains(efTopBorder)) Flags |= BF_TOP;
    if (Borders.Contains(efRightBorder)) Flags |= BF_RIGHT;
    if (Borders.Contains(efBottomBorder)) Flags |= BF_BOTTOM;
    return Flags;
}

bool IsDesigning(const TComponent* C) {
    return C && C->ComponentState().Contains(csDesigning);
}

// The rectangle of the edges of a state: the whole area, two pixels narrower when a
// transparent frame has no right border there.
TRect EdgeRect(TRect R, const TdaEditFrame* Frame, const TdaEditFrameEnabledSet& Borders) {
    if (Frame->Transparent() && !Borders.Contains(efRightBorder)) R.Right -= 2;
    return R;
}

void DrawStateEdges(TCanvas* Canvas, TRect R, TdaEditFrameEnabledSet Borders, TdaEditFocusStyle Style) {
    const Cardinal Sides = BorderFlags(Borders);
    if (!Sides) return;
    Cardinal Edge = 0, Flags = 0;
    // The style supplies the edge kind and any extra flags. The enabled sides are then added to
    // those flags.
    TdaEditFrame::StyleEdge(Style, Edge, Flags);
    DrawEdge(Canvas, R, Edge, Flags | Sides);
}

} // namespace

// ---- TdaEditFrame ----------------------------------------------------------------------------

TdaEditFrame::TdaEditFrame(TComponent* AOwner) : FControl(dynamic_cast<TWinControl*>(AOwner)) {}

// Defaults: all four borders when focused and only the bottom one when not, with the box style for
// both states. The text offsets and colours have no setter, so writing them never repaints the
// control.
void TdaEditFrame::Published(TPublisher<TdaEditFrame>& P) {
    P.Property(u"Enabled", &TdaEditFrame::Enabled, &TdaEditFrame::SetEnabled).Default(false);
    P.Property(u"Transparent", &TdaEditFrame::Transparent, &TdaEditFrame::SetTransparent).Default(false);
    P.Property(u"AutoSizeHeightAdjust", &TdaEditFrame::AutoSizeHeightAdjust,
               &TdaEditFrame::SetAutoSizeHeightAdjust)
        .Default(0);
    P.Property(u"FocusBorders", &TdaEditFrame::FocusBorders, &TdaEditFrame::SetFocusBorders)
        .Default(TdaEditFrameEnabledSet{efLeftBorder, efTopBorder, efRightBorder, efBottomBorder});
    P.Property(u"NonFocusBorders", &TdaEditFrame::NonFocusBorders, &TdaEditFrame::SetNonFocusBorders)
        .Default(TdaEditFrameEnabledSet{efBottomBorder});
    P.Property(u"FocusStyle", &TdaEditFrame::FocusStyle, &TdaEditFrame::SetFocusStyle).Default(efsFrameBox);
    P.Property(u"NonFocusStyle", &TdaEditFrame::NonFocusStyle, &TdaEditFrame::SetNonFocusStyle)
        .Default(efsFrameBox);
    P.Property(u"NonFocusTextOffsetX", &TdaEditFrame::NonFocusTextOffsetX).Default(0);
    P.Property(u"NonFocusTextOffsetY", &TdaEditFrame::NonFocusTextOffsetY).Default(0);
    P.Property(u"NonFocusTransparentFontColor", &TdaEditFrame::NonFocusTransparentFontColor)
        .As(ColorTypeInfo());
    P.Property(u"NonFocusColor", &TdaEditFrame::NonFocusColor).As(ColorTypeInfo());
    P.Property(u"NonFocusFontColor", &TdaEditFrame::NonFocusFontColor).As(ColorTypeInfo());
    P.Property(u"MouseEnterSameAsFocus", &TdaEditFrame::MouseEnterSameAsFocus).Default(false);
}

// Setters call this as a gate. For any other control the value is only stored.
bool TdaEditFrame::IsEditControl() const {
    // The rich edit is an edit too, though not one of the layer's one-line kind.
    return dynamic_cast<TCustomEdit*>(FControl) || dynamic_cast<TCustomRichEdit*>(FControl);
}

void TdaEditFrame::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    if (!IsEditControl()) return;
    // Enabling the frame removes the control's own border. Disabling it does not restore that
    // border.
    if (Value) daSetBorderStyle(FControl, false);
    // FitHeight adds the height adjustment only while the frame is enabled, so an auto-sized
    // control is fitted again after each change.
    if (daGetAutoSize(FControl)) AdjustHeight();
    FControl->Invalidate();
}

void TdaEditFrame::SetTransparent(bool Value) {
    if (FTransparent != Value) {
        // The window is recreated only when the control becomes transparent with an effective
        // frame, outside design mode, and the parent window clips its children.
        CreateTransparent = Value;
        FTransparent = Value;
        if (FTransparent && IsFrameEffective() && !IsDesigning(FControl) && FControl->HandleAllocated() &&
            FControl->Parent() && FControl->Parent()->HandleAllocated() &&
            (GetWindowLong(FControl->Parent()->WindowHandle(), GWL_STYLE) & WS_CLIPCHILDREN))
            FControl->Perform(CM_RECREATEWND);
    }
    // A rich edit with a handle is recreated on every call, even when the value has not changed.
    if (FControl && FControl->HandleAllocated() && daIsKindOf(FControl, u"TdaCustomRichEdit"))
        FControl->Perform(CM_RECREATEWND);
}

void TdaEditFrame::SetFocusBorders(const TdaEditFrameEnabledSet& Value) {
    FFocusBorders = Value;
    // There is no equality test, so every assignment repaints.
    if (IsEditControl()) FControl->Invalidate();
}

void TdaEditFrame::SetNonFocusBorders(const TdaEditFrameEnabledSet& Value) {
    FNonFocusBorders = Value;
    // The non-focus borders repaint through RefreshControl, so a transparent frame also refreshes
    // the parents that show through it.
    if (IsEditControl()) RefreshControl();
}

void TdaEditFrame::SetNonFocusStyle(TdaEditFocusStyle Value) {
    if (FNonFocusStyle == Value) return;
    FNonFocusStyle = Value;
    if (IsEditControl()) FControl->Invalidate();
}

bool TdaEditFrame::IsFrameEffective() const {
    // A control placed in a grid never gets the frame drawn, even when the frame is enabled.
    return FEnabled && FControl && !daParentIsGrid(FControl);
}

bool TdaEditFrame::IsSingleBorderStyle(TdaEditFocusStyle Style) {
    return Style == efsFrameBox || Style == efsFrameSingle;
}

void TdaEditFrame::StyleEdge(TdaEditFocusStyle Style, Cardinal& Edge, Cardinal& Flags) {
    // An unlisted style leaves Edge as the caller set it, with Flags 0.
    Flags = 0;
    switch (Style) {
    case efsFrameBox:
        Edge = EDGE_SUNKEN, Flags = BF_FLAT;
        break;
    case efsFrameSunken:
        Edge = EDGE_SUNKEN;
        break;
    case efsFrameRaised:
        Edge = EDGE_RAISED;
        break;
    case efsFrameEtched:
        Edge = EDGE_ETCHED;
        break;
    case efsFrameBump:
        Edge = EDGE_BUMP;
        break;
    case efsFrameSingle:
        Edge = BDR_SUNKENOUTER, Flags = BF_FLAT;
        break;
    }
}

// Only the focused style and borders are used. Top and Left are set outright, Right is reduced in
// place, and Bottom is left unchanged. Example: efsFrameSunken with a left border gives Top 3,
// Left 3 and Right − 2.
void TdaEditFrame::GetEditRectForFrame(TRect& Loc) const {
    if (IsSingleBorderStyle(FFocusStyle)) {
        Loc.Top = 2;
        Loc.Left = 2;
        if (FFocusBorders.Contains(efRightBorder) && FFocusStyle == efsFrameBox) Loc.Right -= 1;
    } else {
        Loc.Top = 3;
        if (FFocusBorders.Contains(efLeftBorder))
            Loc.Left = FFocusStyle == efsFrameSunken || FFocusStyle == efsFrameBump ? 3 : 2;
        else
            Loc.Left = 1;
        Loc.Right -= 2;
    }
}

void TdaEditFrame::GetFrameTextPosition(int& Left, int& Indent, bool Focused) const {
    const TdaEditFrameEnabledSet Borders = Focused ? FFocusBorders : FNonFocusBorders;
    const TdaEditFocusStyle Style = Focused ? FFocusStyle : FNonFocusStyle;
    const bool Single = IsSingleBorderStyle(Style);
    // Example: unfocused with the default bottom-only box style gives Left 1 and Indent 2. Focused
    // with all box borders gives Left 2 and Indent 2. The NonFocus offsets are added in both
    // states.
    Left = Borders.Contains(efLeftBorder) ? (Single ? 2 : 3) : 1;
    Indent = Borders.Contains(efTopBorder) && !Single ? 3 : 2;
    Left += NonFocusTextOffsetX;
    Indent += NonFocusTextOffsetY;
}

void TdaEditFrame::AdjustHeight() {
    if (FControl) FControl->SetHeight(FitHeight());
}

int TdaEditFrame::FitHeight() const {
    if (!FControl) return 0;
    // The new-style system controls are the only kind this platform has.
    const int Height = EditHeightForFont(FControl->Font(), daHasBorder(FControl),
                                         daGetOrdPropByName(FControl, u"Ctl3D") != 0);
    // Example: a fitted height of 21 with an adjustment of −2 gives 19 when the frame is enabled
    // and 21 otherwise.
    return FEnabled ? Height + FAutoSizeHeightAdjust : Height;
}

int TdaEditFrame::AutoSizeHeight() const {
    // A borderless control inside a grid reports 0.
    if (!FControl || (!daHasBorder(FControl) && daParentIsGrid(FControl))) return 0;
    return FitHeight();
}

void TdaEditFrame::RefreshControl() {
    if (!FControl) return;
    if (FEnabled && FTransparent)
        daInvalidateInParents(FControl, 0, false);
    else
        FControl->Invalidate();
}

void TdaEditFrame::RefreshTransparentText(bool InvalidateBorders, bool UseEditRect, bool Exiting) {
    TWinControl* C = FControl;
    if (!C || !C->Parent()) return;
    // R is in the parent's coordinates. It is used only by the branch that invalidates the parent
    // under a graphic control.
    TRect R = C->BoundsRect();
    // The edit's formatting rectangle: where its text goes, short of a button beside it (a
    // control that keeps none answers nothing and leaves the client area).
    TRect E = C->ClientRect();
    // E keeps the client rectangle when the message leaves it unchanged.
    C->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&E));
    if (!InvalidateBorders) {
        const bool NoLeft = !FNonFocusBorders.Contains(efLeftBorder);
        if (!UseEditRect) {
            // Example: bounds (10,10,110,31) shrink to (12,12,108,29). With no left border, Left
            // goes back to 10 and Bottom becomes 31.
            InflateRect(R, -2, -2);
            if (NoLeft) R.Left -= 2;
            R.Bottom += 2;
        } else if (!daHasBorder(C)) {
            InflateRect(R, -2, -2);
            if (NoLeft) R.Left -= 2;
            // When there are button effects and more than 8 pixels lie right of the edit
            // rectangle, the strip is widened by 3 instead of 1.
            const bool WideButton = TdaButtonEffects::Get(C) && C->Width() - E.Right > 8;
            R.Right = R.Left + E.Right + (WideButton ? 3 : 1);
        }
    }
    // Exactly one of three routes runs: invalidate through the transparent parents, invalidate the
    // parent area over a graphic control, or paint the parent's colour directly.
    if (daIsParentTransparent(C)) {
        daInvalidateTransparentControl(C, Exiting);
        return;
    }
    // A non-windowed control at the edit's corner is painted by the parent, so the parent area is
    // invalidated rather than painted over.
    if (TControl* Under = C->Parent()->ControlAtPos(TPoint{C->Left(), C->Top()}, true, false);
        Under && !dynamic_cast<TWinControl*>(Under)) {
        if (C->Parent()->HandleAllocated())
            InvalidateRect(C->Parent()->WindowHandle(), &R, TransparentClearsBackground);
        return;
    }
    if (!C->HandleAllocated()) return;
    TControlCanvas Canvas;
    Canvas.SetControl(C);
    Canvas.Brush()->SetColor(C->Parent()->Color());
    Canvas.Brush()->SetStyle(bsSolid);
    if (InvalidateBorders) {
        Canvas.FillRect(C->ClientRect());
    } else {
        // The fill covers the edit rectangle grown by 1. It extends one more pixel left when there
        // is no left border, and 2 pixels down when more than 3 pixels lie below it.
        InflateRect(E, 1, 1);
        if (!FNonFocusBorders.Contains(efLeftBorder)) E.Left = std::max(0, E.Left - 1);
        if (C->ClientHeight() - E.Bottom > 3) E.Bottom += 2;
        Canvas.FillRect(E);
    }
}

bool TdaEditFrame::NCPaint(bool Focused, bool AlwaysTransparent, TCanvas* Canvas) {
    // Returns true without painting when the frame is not in effect, and false after painting.
    if (!IsFrameEffective()) return true;
    std::unique_ptr<TWindowCanvas> Own;
    if (!Canvas) {
        // The fallback canvas is freed when the method returns.
        Own = std::make_unique<TWindowCanvas>();
        Own->SetControl(FControl);
        Canvas = Own.get();
    }
    const TRect Whole(0, 0, FControl->Width(), FControl->Height());
    const bool CheckOrRadio = daIsKindOf(FControl, u"TdaCheckBox") || daIsKindOf(FControl, u"TdaRadioButton");
    // The two outer pixel rings are covered in the control's colour, except for check boxes and
    // radio buttons. A transparent frame also skips this unless it is focused and
    // AlwaysTransparent is false.
    if (!CheckOrRadio && (!FTransparent || (Focused && !AlwaysTransparent))) {
        Canvas->Brush()->SetColor(FControl->Color());
        Canvas->Brush()->SetStyle(bsSolid);
        TRect R = Whole;
        Canvas->FrameRect(R);
        InflateRect(R, -1, -1);
        Canvas->FrameRect(R);
    }
    const TdaEditFrameEnabledSet Borders = Focused ? FFocusBorders : FNonFocusBorders;
    DrawStateEdges(Canvas, EdgeRect(Whole, this, Borders), Borders, Focused ? FFocusStyle : FNonFocusStyle);
    return false;
}

void TdaEditFrame::Assign(TPersistent* Source) {
    if (dynamic_cast<TdaEditFrame*>(Source))
        AssignAll(Source, false);
    else
        TPersistent::Assign(Source);
}

void TdaEditFrame::AssignAll(TPersistent* Source, bool SkipOptimize) {
    auto* S = dynamic_cast<TdaEditFrame*>(Source);
    if (!S) return;
    SetEnabled(S->Enabled());
    SetTransparent(S->Transparent());
    // Enabled and Transparent are always copied. The remaining values are copied only when the
    // frame is enabled or SkipOptimize is set.
    if (!SkipOptimize && !FEnabled) return;
    TransparentClearsBackground = S->TransparentClearsBackground;
    MouseEnterSameAsFocus = S->MouseEnterSameAsFocus;
    FAutoSizeHeightAdjust = S->FAutoSizeHeightAdjust;
    SetFocusBorders(S->FocusBorders());
    SetNonFocusBorders(S->NonFocusBorders());
    // The focus style is stored directly, without the repaint its setter would cause.
    FFocusStyle = S->FocusStyle();
    SetNonFocusStyle(S->NonFocusStyle());
    NonFocusTextOffsetX = S->NonFocusTextOffsetX;
    NonFocusTextOffsetY = S->NonFocusTextOffsetY;
    NonFocusTransparentFontColor = S->NonFocusTransparentFontColor;
    NonFocusColor = S->NonFocusColor;
    NonFocusFontColor = S->NonFocusFontColor;
}

TdaEditFrame* TdaEditFrame::Get(TObject* Control) {
    if (!Control) return nullptr;
    // "Frame" is tried before "EditFrame". A property counts only if it is a readable class
    // property that holds a TdaEditFrame.
    for (const char16_t* Name : {u"Frame", u"EditFrame"}) {
        const TPropInfo* P = GetPropInfo(Control, Name);
        if (P && P->PropType->Kind == tkClass && P->Reader)
            if (auto* F = dynamic_cast<TdaEditFrame*>(GetObjectProp(Control, P))) return F;
    }
    return nullptr;
}

// ---- TdaButtonEffects ------------------------------------------------------------------------

TdaButtonEffects::TdaButtonEffects(TComponent* AOwner, TControl* AButton)
    : Control(AOwner), Button(AButton) {}

void TdaButtonEffects::Published(TPublisher<TdaButtonEffects>& P) {
    P.Property(u"Transparent", &TdaButtonEffects::Transparent, &TdaButtonEffects::SetTransparent)
        .Default(false);
    P.Property(u"Flat", &TdaButtonEffects::Flat, &TdaButtonEffects::SetFlat).Default(false);
}

void TdaButtonEffects::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    if (Button) {
        // Both button properties follow Flat or Transparent, so a transparent button is always
        // flat too.
        daSetBoolProperty(Button, u"Transparent", FFlat || FTransparent);
        daSetBoolProperty(Button, u"Flat", FFlat || FTransparent);
    }
    RefreshButton();
    if (Button) Button->Invalidate();
}

void TdaButtonEffects::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    // Only Flat is written here, and it stays true while Transparent is set.
    if (Button) daSetBoolProperty(Button, u"Flat", FFlat || FTransparent);
    RefreshButton();
    if (Button) Button->Invalidate();
}

void TdaButtonEffects::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TdaButtonEffects*>(Source)) {
        // Flat is copied before Transparent.
        SetFlat(S->Flat());
        SetTransparent(S->Transparent());
    } else {
        TPersistent::Assign(Source);
    }
}

TdaButtonEffects* TdaButtonEffects::Get(TObject* Control) {
    if (!Control) return nullptr;
    const TPropInfo* P = GetPropInfo(Control, u"ButtonEffects");
    // Only a readable class property named "ButtonEffects" is used.
    if (!P || P->PropType->Kind != tkClass || !P->Reader) return nullptr;
    return dynamic_cast<TdaButtonEffects*>(GetObjectProp(Control, P));
}

// ---- Free routines ---------------------------------------------------------------------------

void daDrawEditFrameEdges(TWinControl* Edit, TdaEditFrame* Frame, TCanvas* Canvas, bool Focused) {
    if (!Canvas || !Edit || !Frame) return;
    const TdaEditFrameEnabledSet Borders = Focused ? Frame->FocusBorders() : Frame->NonFocusBorders();
    // These edges use the control's client rectangle, while NCPaint uses the whole window.
    DrawStateEdges(Canvas, EdgeRect(Edit->ClientRect(), Frame, Borders), Borders,
                   Focused ? Frame->FocusStyle() : Frame->NonFocusStyle());
}

bool daIsParentTransparent(TControl* Control) {
    if (!Control || !Control->Parent() || !Control->Parent()->HandleAllocated()) return false;
    // False when there is no parent or the parent has no window handle.
    return GetWindowLong(Control->Parent()->WindowHandle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT;
}

void daInvalidateInParents(TControl* Control, int, bool Erase) {
    TControl* Level = Control;
    TRect R = Control ? Control->BoundsRect() : TRect();
    // The walk invalidates in each parent. It goes one level higher only while the parent just
    // invalidated is itself transparent, moving R into the next parent's coordinates.
    while (Level && Level->Parent()) {
        TWinControl* Parent = Level->Parent();
        // A control partly left of or above its parent is invalidated from the parent's corner.
        TRect Area = R;
        // Example: a control at (−3,5,40,25) invalidates (0,5,40,25) in its parent.
        if (Area.Left < 0) Area.Left = 0;
        if (Area.Top < 0) Area.Top = 0;
        if (Parent->HandleAllocated()) InvalidateRect(Parent->WindowHandle(), &Area, Erase);
        if (!daIsParentTransparent(Level)) break;
        OffsetRect(R, Parent->Left(), Parent->Top());
        Level = Parent;
    }
}

void daInvalidateTransparentControl(TControl* Control, bool) {
    TdaEditFrame* Frame = TdaEditFrame::Get(Control);
    // Without a frame the background is not erased.
    daInvalidateInParents(Control, 0, Frame ? Frame->TransparentClearsBackground : false);
}

bool daGetAutoSize(TObject* Control) {
    // A control without an "AutoSize" property reads as not auto-sized.
    return daGetOrdPropByName(Control, u"AutoSize") != 0;
}

void daSetBoolProperty(TObject* Control, const String& Name, bool Value) {
    daSetOrdPropByName(Control, Name, Value ? 1 : 0);
}
