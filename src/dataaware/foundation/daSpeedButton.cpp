/*
 * Two painted controls and a colour pair. TdaCustomTransparentPanel can become see-through outside
 * design time: it sets WS_EX_TRANSPARENT, skips its background, draws only its frames, and sends
 * invalidation to the parent's area beneath it, so the parent repaints what shows through.
 * TdaSpeedButton is a graphic button that draws a themed or classic frame, then an image from its
 * image list chosen by state, then optionally its caption, taking the colours for disabled text
 * from TdaDisabledTextColors. It links to an action through TdaSpeedButtonActionLink, which passes
 * the action's image index on only when the action and the button use the same image list.
 */
#include "dataaware/foundation/daSpeedButton.h"

#include "platform/gui/Themes.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Messages.h"

// ---- TdaCustomTransparentPanel ---------------------------------------------------------------

TdaCustomTransparentPanel::TdaCustomTransparentPanel(TComponent* AOwner) : TCustomPanel(AOwner) {
    TControlStyle S = ControlStyle();
    // Excluding csSetCaption keeps the panel from taking its name as its caption.
    S.Exclude(csSetCaption);
    SetControlStyle(S);
    SetBevelOuter(bvRaised);
}

bool TdaCustomTransparentPanel::IsTransparent() const {
    // At design time the panel is always treated as opaque.
    return FTransparent && !ComponentState().Contains(csDesigning);
}

void TdaCustomTransparentPanel::WriteTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    daSetTransparentStyle(this, Value);
    // CreateParams applies the style only when a window is created, so an existing window has its
    // extended style changed here.
    if (HandleAllocated()) {
        const HWND Wnd = WindowHandle();
        const LONG_PTR Ex = GetWindowLong(Wnd, GWL_EXSTYLE);
        SetWindowLong(Wnd, GWL_EXSTYLE,
                      IsTransparent() ? Ex | WS_EX_TRANSPARENT : Ex & ~LONG_PTR(WS_EX_TRANSPARENT));
    }
    if (!ComponentState().Contains(csLoading) && HandleAllocated()) Invalidate();
}

void TdaCustomTransparentPanel::CreateParams(TCreateParams& Params) {
    TCustomPanel::CreateParams(Params);
    if (IsTransparent()) Params.ExStyle |= WS_EX_TRANSPARENT;
}

void TdaCustomTransparentPanel::AlignControls(TControl* AControl, TRect& Rect) {
    TCustomPanel::AlignControls(AControl, Rect);
    // Aligning can move the children, which are drawn over the parent, so the see-through area is
    // repainted.
    if (IsTransparent()) Invalidate();
}

void TdaCustomTransparentPanel::Invalidate() {
    if (IsTransparent() && Parent() && Parent()->HandleAllocated()) {
        const TRect R = BoundsRect();
        // The parent's area under the panel is invalidated with erasing, so the parent repaints
        // what shows through; the children are invalidated too, as they paint over it.
        InvalidateRect(Parent()->WindowHandle(), &R, true);
        for (int I = 0; I < ControlCount(); ++I)
            Controls(I)->Invalidate();
        TCustomPanel::Invalidate();
        return;
    }
    TCustomPanel::Invalidate();
}

void TdaCustomTransparentPanel::Paint() {
    if (!IsTransparent()) {
        TCustomPanel::Paint();
        return;
    }
    // Only the bevels: the window is see-through, the parent shows everywhere else.
    TRect R = ClientRect();
    auto Bevel = [&](TPanelBevel B) {
        if (B == bvNone) return;
        const TColor Top = B == bvLowered ? clBtnShadow : clBtnHighlight;
        const TColor Bottom = B == bvLowered ? clBtnHighlight : clBtnShadow;
        Frame3D(Canvas(), R, Top, Bottom, BevelWidth());
    };
    // The frames are drawn on the same rectangle R: outer bevel, then border in the panel's
    // colour, then inner bevel.
    Bevel(BevelOuter());
    Frame3D(Canvas(), R, Color(), Color(), BorderWidth());
    Bevel(BevelInner());
}

void TdaCustomTransparentPanel::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    if (IsTransparent()) {
        // Reporting the background as erased keeps the panel from filling over what the parent
        // drew.
        Message.Result = 1;
        return;
    }
    TCustomPanel::WMEraseBkgnd(Message);
}

void TdaCustomTransparentPanel::WMMove(TWMMove& Message) {
    TCustomPanel::WMMove(Message);
    // After a move, the parent's area now under the panel must show through.
    if (IsTransparent()) Invalidate();
}

// ---- TdaDisabledTextColors -------------------------------------------------------------------

void TdaDisabledTextColors::Published(TPublisher<TdaDisabledTextColors>& P) {
    P.Property(u"ShadeColor", &TdaDisabledTextColors::ShadeColor).As(ColorTypeInfo());
    P.Property(u"HighlightColor", &TdaDisabledTextColors::HighlightColor).As(ColorTypeInfo());
}

void TdaDisabledTextColors::Assign(TPersistent* Source) {
    // Only another TdaDisabledTextColors is copied field by field; any other source goes to the
    // base Assign.
    if (auto* S = dynamic_cast<TdaDisabledTextColors*>(Source)) {
        ShadeColor = S->ShadeColor;
        HighlightColor = S->HighlightColor;
    } else {
        TPersistent::Assign(Source);
    }
}

// ---- TdaSpeedButton --------------------------------------------------------------------------

// The image index comes from the action only when the action's list draws from the button's
// image list.
class TdaSpeedButtonActionLink : public TControlActionLink {
    DECLARE_CLASS(TdaSpeedButtonActionLink, TControlActionLink)
public:
    explicit TdaSpeedButtonActionLink(TdaSpeedButton* AClient = nullptr)
        : TControlActionLink(AClient), FButton(AClient) {}

    static bool SharesImages(const TdaSpeedButton* Button, const TCustomAction* A) {
        // The action's list and the button must use the same image list, and the index must lie
        // inside it: index 5 with a list of 5 images is refused.
        return Button->ImageList() && A->ActionList() && A->ActionList()->Images() == Button->ImageList() &&
               A->ImageIndex() >= 0 && A->ImageIndex() < Button->ImageList()->Count();
    }
    bool IsImageIndexLinked() const override {
        // The link holds only while the button still shows the action's index, so an index set on
        // the button itself breaks it.
        return TActionLink::IsImageIndexLinked() && FButton->ImageIndex() == Custom()->ImageIndex();
    }
    void SetImageIndex(int Value) override {
        if (IsImageIndexLinked() || SharesImages(FButton, Custom())) FButton->SetImageIndex(Value);
    }

private:
    TdaSpeedButton* FButton;
};

TdaSpeedButton::TdaSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FDisabledTextColors(std::make_unique<TdaDisabledTextColors>()) {
    // The default size is 25 by 25. Without csDoubleClicks a quick second click arrives as a
    // click; csCaptureMouse keeps mouse messages coming to the button while it is held.
    SetBounds(0, 0, 25, 25);
    TControlStyle S = ControlStyle();
    S.Exclude(csDoubleClicks);
    S.Include(csCaptureMouse);
    SetControlStyle(S);
}

TdaSpeedButton::~TdaSpeedButton() = default;

HRESULT TdaSpeedButton::QueryInterface(const TGUID& IID, void*& Obj) {
    Obj = IID == IID_IInterface ? this : nullptr;
    return Obj ? S_OK : E_NOINTERFACE;
}

void TdaSpeedButton::Published(TPublisher<TdaSpeedButton>& P) {
    P.Property(u"Action", &TdaSpeedButton::Action, &TdaSpeedButton::SetAction);
    P.Property(u"ImageIndex", &TdaSpeedButton::ImageIndex, &TdaSpeedButton::SetImageIndex).Default(-1);
    // Margin -1 centres the image and caption, as Paint shows.
    P.Property(u"Margin", &TdaSpeedButton::Margin, &TdaSpeedButton::SetMargin).Default(-1);
    P.Property(u"NumGlyphs", &TdaSpeedButton::NumGlyphs, &TdaSpeedButton::SetNumGlyphs).Default(1);
    P.Property(u"ShowText", &TdaSpeedButton::ShowText, &TdaSpeedButton::SetShowText).Default(false);
    P.Property(u"Spacing", &TdaSpeedButton::Spacing, &TdaSpeedButton::SetSpacing).Default(4);
    P.Property(u"Transparent", &TdaSpeedButton::Transparent, &TdaSpeedButton::SetTransparent).Default(true);
    P.Property(u"DisabledTextColors", &TdaSpeedButton::DisabledTextColors,
               &TdaSpeedButton::SetDisabledTextColors);
    P.Property(u"Flat", &TdaSpeedButton::Flat, &TdaSpeedButton::SetFlat).Default(false);
}

TBasicAction* TdaSpeedButton::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TdaSpeedButton::SetAction(TBasicAction* Value) {
    LinkClientToAction(this, FActionLink, Value,
                       [this](TBasicAction* A) { ActionChange(A, ComponentState().Contains(csLoading)); });
}

void TdaSpeedButton::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    ControlActionChange(this, A, CheckDefaults);
    // The image index is taken only when the action's list is the button's list.
    if (TdaSpeedButtonActionLink::SharesImages(this, A)) SetImageIndex(A->ImageIndex());
}

void TdaSpeedButton::Click() {
    // Without a handler of its own the button runs its action.
    if (OnClick || !Action()) return TGraphicControl::Click();
    FActionLink->Execute(this);
}

void TdaSpeedButton::Loaded() {
    TGraphicControl::Loaded();
    // The action is applied once more after loading, changing only properties still at their
    // defaults.
    if (TBasicAction* A = Action()) ActionChange(A, true);
}

void TdaSpeedButton::SetFlat(bool Value) {
    if (Value == FFlat) return;
    FFlat = Value;
    Invalidate();
}

void TdaSpeedButton::WriteImageIndex(int Value) {
    if (Value == FImageIndex) return;
    FImageIndex = Value;
    Invalidate();
}

void TdaSpeedButton::SetImageList(TCustomImageList* Value) {
    if (Value == FImageList) return;
    // The free notification moves to the new list, so Notification clears FImageList when that
    // list is removed.
    if (FImageList) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (FImageList) FImageList->FreeNotification(this);
    Invalidate();
}

void TdaSpeedButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImageList) FImageList = nullptr;
    // Removing the action unlinks it through SetAction, so the link no longer refers to it.
    if (Operation == opRemove && AComponent == Action()) SetAction(nullptr);
}

void TdaSpeedButton::SetMargin(int Value) {
    if (Value == FMargin) return;
    FMargin = Value;
    Invalidate();
}

void TdaSpeedButton::SetNumGlyphs(int Value) {
    if (Value == FNumGlyphs) return;
    FNumGlyphs = Value;
    Invalidate();
}

void TdaSpeedButton::SetShowText(bool Value) {
    if (Value == FShowText) return;
    FShowText = Value;
    Invalidate();
}

void TdaSpeedButton::SetSpacing(int Value) {
    if (Value == FSpacing) return;
    FSpacing = Value;
    Invalidate();
}

void TdaSpeedButton::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    daSetTransparentStyle(this, Value);
    Invalidate();
}

void TdaSpeedButton::CMMouseEnter(TMessage& Message) {
    TGraphicControl::CMMouseEnter(Message);
    // FMouseInControl drives the hot look, the hot glyph and Pressed.
    FMouseInControl = true;
    Invalidate();
}

void TdaSpeedButton::CMMouseLeave(TMessage& Message) {
    TGraphicControl::CMMouseLeave(Message);
    FMouseInControl = false;
    Invalidate();
}

void TdaSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    // The repaint shows the pressed state, which Pressed reads from the left-button state.
    Invalidate();
}

void TdaSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    Invalidate();
}

bool TdaSpeedButton::Pressed() const {
    // Dragging off the button while holding it shows the button released, since the mouse must
    // still be inside.
    return ControlState().Contains(csLButtonDown) && FMouseInControl;
}

int TdaSpeedButton::ShownImageIndex() const {
    // The stored index: a descendant may report another one (its own "none") to its users.
    int Index = FImageIndex;
    // Glyphs lie side by side from FImageIndex: +1 disabled, +2 pressed, +3 hot, each used only
    // when NumGlyphs covers it, checked disabled first, then pressed, then hot. With ImageIndex 4
    // and NumGlyphs 3, a hot button shows 4 and a pressed one 6.
    if (!Enabled() && FNumGlyphs > 1)
        Index += 1;
    else if (Pressed() && FNumGlyphs > 2)
        Index += 2;
    else if (FMouseInControl && FNumGlyphs > 3)
        Index += 3;
    return Index;
}

void TdaSpeedButton::Paint() {
    TCanvas* C = Canvas();
    const bool Down = Pressed();
    const bool Hot = FMouseInControl;
    const bool Designing = ComponentState().Contains(csDesigning);
    // Themed drawing needs a themed parent that is not itself transparent.
    const bool Themed = Parent() && daThemesActive(Parent()) && !daIsTransparent(Parent());
    TRect R = ClientRect();
    int PressOffset;
    if (Themed) {
        // The parent's background first: a flat button shows it until the mouse comes.
        C->Brush()->SetColor(Parent()->Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(R);
        if (FFlat) {
            // The state is chosen in the order disabled, pressed, hot, normal.
            const int State = !Enabled() ? TS_DISABLED : Down ? TS_PRESSED : Hot ? TS_HOT : TS_NORMAL;
            if (const HTHEME Theme = OpenThemeData(0, u"TOOLBAR")) {
                DrawThemeBackground(Theme, C, TP_BUTTON, State, R);
                CloseThemeData(Theme);
            }
        } else {
            // A raised themed button is drawn 3 pixels inside the client area; the content area
            // then shrinks by 2 on each side.
            daDrawThemedButton(Down, Hot && Enabled(),
                               TRect(R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3), C);
        }
        InflateRect(R, -2, -2);
    }
    if (FFlat) {
        // Without themes, a flat button shows an edge only when hot and enabled, or at design
        // time.
        if (((Hot && Enabled()) || Designing) && !Themed) {
            TRect E = R;
            DrawEdge(C, E, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        PressOffset = 1;
    } else {
        if (!Themed) {
            Cardinal Flags = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
            if (Down) Flags |= DFCS_PUSHED;
            // DFCS_ADJUSTRECT shrinks R to the face inside the frame.
            DrawFrameControl(C, R, DFC_BUTTON, Flags);
        }
        PressOffset = 2;
    }
    C->Brush()->SetStyle(bsClear);
    if (FMargin != -1) OffsetRect(R, FMargin, FMargin);
    // The content shifts by 1 on a flat button and by 2 on a raised one while pressed.
    if (Down) OffsetRect(R, PressOffset, PressOffset);

    TRect ImageRect = R;
    if (FMargin == -1 && FImageList) {
        // With Margin -1 the image is centred: a 21-pixel-wide area and a 16-pixel image give DX =
        // 2 and an image rectangle 17 wide.
        const int DX = (R.Width() - FImageList->Width()) / 2, DY = (R.Height() - FImageList->Height()) / 2;
        ImageRect = TRect(R.Left + DX, R.Top + DY, R.Right - DX, R.Bottom - DY);
    }
    // An odd width moves the image 1 pixel right, and every image moves 1 down; in the 17-wide
    // example the image starts 3 pixels in.
    if (ImageRect.Width() % 2) OffsetRect(ImageRect, 1, 0);
    OffsetRect(ImageRect, 0, 1);

    const String Text = Caption();
    const bool ShowCaption = FShowText && !Text.empty();
    int TextHeight = 0;
    if (ShowCaption) {
        C->Font()->Assign(Font());
        TextHeight = C->TextHeight(Text);
        // The image and the caption share the space. The image moves up by half the text height
        // plus half the spacing, and the caption moves down by the same amount when there is an
        // image: text 13 high with Spacing 4 moves each by 8.
        OffsetRect(ImageRect, 0, -(TextHeight / 2 + FSpacing / 2));
    }
    // The stored index decides whether an image is drawn; ShownImageIndex picks the glyph for the
    // current state.
    const bool HasImage = FImageList && FImageIndex != -1;
    if (HasImage) FImageList->Draw(C, ImageRect.Left, ImageRect.Top, ShownImageIndex(), true);
    if (!ShowCaption) return;
    TRect TextRect = R;
    if (FMargin == -1) {
        const TSize Size = C->TextExtent(Text);
        const int DX = (R.Width() - Size.cx) / 2, DY = (R.Height() - Size.cy) / 2;
        TextRect = TRect(R.Left + DX, R.Top + DY, R.Left + DX + Size.cx, R.Top + DY + Size.cy);
    }
    if (HasImage) OffsetRect(TextRect, 0, TextHeight / 2 + FSpacing / 2);
    const Cardinal Flags = DT_CENTER | DT_SINGLELINE | DT_VCENTER;
    if (Enabled()) {
        DrawText(C, Text, TextRect, Flags);
    } else {
        // Disabled text is drawn twice: the highlight copy one pixel down and right, then the
        // shade copy in place on top, for an embossed look.
        TRect Shifted = TextRect;
        OffsetRect(Shifted, 1, 1);
        C->Font()->SetColor(FDisabledTextColors->HighlightColor);
        DrawText(C, Text, Shifted, Flags);
        C->Font()->SetColor(FDisabledTextColors->ShadeColor);
        DrawText(C, Text, TextRect, Flags);
    }
}
