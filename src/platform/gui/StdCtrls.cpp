// Labels, buttons, check boxes, radio buttons, group boxes and radio groups.
#include "platform/gui/PressEnd.h"
#include "platform/gui/StdCtrls.h"

#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MessagesPrivate.h"

#include <algorithm>
#include <vector>

// Returns one shared 1x1 bitmap canvas with a copy of Font, or null when no GUI application
// exists. The bitmap is static and reused, so each call changes the font of the same canvas, and a
// caller must measure before anyone calls this again.
TCanvas* MeasureCanvas(const TFont* Font) {
    if (!GuiApplicationExists()) return nullptr;
    static std::unique_ptr<TBitmap> Bitmap;
    // The bitmap is made on first use, which comes only after the check above has found a GUI
    // application.
    if (!Bitmap) Bitmap = std::make_unique<TBitmap>(1, 1);
    // The font is measured as it is: its pixels, not its points at the DPI the bitmap was made at.
    Bitmap->Canvas()->Font()->SetPixelsPerInch(Font->PixelsPerInch());
    // Assign takes a non-const pointer, hence the cast; the pixels per inch are set just before
    // it.
    Bitmap->Canvas()->Font()->Assign(const_cast<TFont*>(Font));
    return Bitmap->Canvas();
}

// Gives the font's line height in pixels from the text metrics (tmHeight). It gives Fallback when
// no canvas can be had or GetTextMetrics fails, for example 13 for a group box caption.
int FontLineHeight(const TFont* Font, int Fallback) {
    TCanvas* C = MeasureCanvas(Font);
    if (!C) return Fallback;
    TTextMetric M;
    return C->GetTextMetrics(M) ? M.tmHeight : Fallback;
}

// Finds the accelerator of Caption: the character after the first single '&'. A doubled "&&" is a
// literal ampersand and is stepped over. Only the first single '&' counts, because the loop
// returns there. A '&' in the last position is never examined, so it names nothing. For "Save &&
// E&xit", the '&' at index 5 pairs with index 6 and is skipped, and "&x" then matches Key 'x' or
// 'X'.
bool IsAccel(Word Key, const String& Caption) {
    for (std::size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != u'&') continue;
        if (Caption[I + 1] == u'&') {
            ++I;
            continue;
        }
        // Key is narrowed to one Char and compared with AnsiSameText, so the match ignores case.
        return AnsiSameText(String(1, Caption[I + 1]), String(1, static_cast<Char>(Key)));
    }
    return false;
}

namespace {

// Where the accelerator of C would take the focus for Key: the label's control, or the button,
// check box or radio button itself; null when C takes no such letter.
TWinControl* AccelTarget(TControl* C, Word Key) {
    // A label gives its FocusControl only when that control exists, the label is enabled and shows
    // accelerator characters, the caption matches, and the target can take the focus.
    if (auto* L = dynamic_cast<TCustomLabel*>(C)) {
        TWinControl* F = L->FocusControl();
        return F && L->Enabled() && L->ShowAccelChar() && IsAccel(Key, L->Caption()) && F->CanFocus()
                   ? F
                   : nullptr;
    }
    // These are windowed button controls, so the static cast to TWinControl holds. They target
    // themselves.
    if (dynamic_cast<TButton*>(C) || dynamic_cast<TCustomCheckBox*>(C) || dynamic_cast<TRadioButton*>(C)) {
        auto* W = static_cast<TWinControl*>(C);
        return IsAccel(Key, W->Caption()) && W->CanFocus() ? W : nullptr;
    }
    return nullptr;
}

// The targets in the order a dialog character goes round (TWinControl::Broadcast).
void CollectAccelTargets(TWinControl* Parent, Word Key, std::vector<TWinControl*>& Out) {
    // At each level there are two passes: graphic controls first, then windowed ones, and each
    // windowed child is searched right after it is visited. For a label "&Name" that names an
    // edit, beside a button "&New", the edit comes first and the button second.
    for (const bool Windowed : {false, true})
        for (int I = 0; I < Parent->ControlCount(); ++I) {
            TControl* C = Parent->Controls(I);
            auto* W = dynamic_cast<TWinControl*>(C);
            if ((W != nullptr) != Windowed) continue;
            // A target is added once only. A label whose FocusControl is a button with the same
            // letter would otherwise list that button twice.
            if (TWinControl* T = AccelTarget(C, Key); T && std::find(Out.begin(), Out.end(), T) == Out.end())
                Out.push_back(T);
            if (W) CollectAccelTargets(W, Key, Out);
        }
}

} // namespace

// When two or more controls share Key, the focus moves to the one after the focused target and
// wraps round. With no focused target, the focus goes to the first. With fewer than two targets
// the function returns false and does nothing, so ordinary dialog-character handling can go on.
bool FocusNextSharingAccel(TWinControl* Form, Word Key) {
    std::vector<TWinControl*> Targets;
    CollectAccelTargets(Form, Key, Targets);
    if (Targets.size() < 2) return false;
    TWinControl* Focus = FindControl(GetFocus());
    std::size_t Next = 0;
    for (std::size_t I = 0; I < Targets.size(); ++I)
        if (Focus && (Targets[I] == Focus || Targets[I]->ContainsControl(Focus))) {
            // With three targets and the focus on index 2, Next is (2 + 1) % 3 = 0.
            Next = (I + 1) % Targets.size();
            break;
        }
    Targets[Next]->SetFocus();
    return true;
}

// ---- TCustomLabel ---------------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    // This default size holds until AdjustBounds can measure the caption.
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
    SetAutoSize(true);
}

void TCustomLabel::Published(TPublisher<TCustomLabel>& P) {
    P.Property(u"Alignment", &TCustomLabel::Alignment, &TCustomLabel::SetAlignment).Default(taLeftJustify);
    P.Property(u"AutoSize", &TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize).Default(true);
    P.Property(u"EllipsisPosition", &TCustomLabel::EllipsisPosition, &TCustomLabel::SetEllipsisPosition)
        .Default(epNone);
    P.Property(u"FocusControl", &TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl);
    P.Property(u"Layout", &TCustomLabel::Layout, &TCustomLabel::SetLayout).Default(tlTop);
    P.Property(u"ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar).Default(true);
    P.Property(u"Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent).Default(false);
    P.Property(u"WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap).Default(false);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    // csOpaque tells the framework that the label fills its whole rectangle. A transparent label
    // drops it so the parent is painted behind the text.
    if (Value)
        FControlStyle.Exclude(csOpaque);
    else
        FControlStyle.Include(csOpaque);
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetEllipsisPosition(TEllipsisPosition Value) {
    if (FEllipsisPosition == Value) return;
    FEllipsisPosition = Value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* Value) {
    if (FFocusControl == Value) return;
    // The old control stops notifying this label before the new one starts. When the named control
    // is destroyed, Notification then clears FFocusControl.
    if (FFocusControl) FFocusControl->RemoveFreeNotification(this);
    FFocusControl = Value;
    if (Value) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

void TCustomLabel::SetAutoSize(bool Value) {
    TGraphicControl::SetAutoSize(Value);
    AdjustBounds();
}

void TCustomLabel::AdjustSize() {
    AdjustBounds();
}

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

// Builds the DrawText flags that Paint and AdjustBounds share. DT_NOPREFIX makes '&' draw
// literally when accelerators are hidden. Ellipsis flags are added only without word wrap.
Cardinal TCustomLabel::TextFlags() const {
    Cardinal F = DT_EXPANDTABS;
    if (FWordWrap) F |= DT_WORDBREAK;
    if (FAlignment == taRightJustify) F |= DT_RIGHT;
    if (FAlignment == taCenter) F |= DT_CENTER;
    if (!FShowAccelChar) F |= DT_NOPREFIX;
    if (!FWordWrap) {
        if (FEllipsisPosition == epEndEllipsis) F |= DT_END_ELLIPSIS;
        if (FEllipsisPosition == epPathEllipsis) F |= DT_PATH_ELLIPSIS;
        if (FEllipsisPosition == epWordEllipsis) F |= DT_WORD_ELLIPSIS;
    }
    return F;
}

// Nothing is measured while the label is loading; Loaded calls this again afterwards. With
// DT_CALCRECT, DrawText only measures into R, and SetBounds takes that size.
void TCustomLabel::AdjustBounds() {
    if (!AutoSize() || ComponentState().Contains(csLoading)) return;
    TCanvas* C = MeasureCanvas(Font());
    if (!C) return;
    String Text = Caption();
    // An empty caption keeps the height of a line.
    if (Text.empty() || (FShowAccelChar && Text == u"&")) Text += u' ';
    // A wrapping label measures within its current width, and DrawText makes R taller. Otherwise
    // the width starts at 0 and DrawText widens R to one line of text.
    TRect R = Rect(0, 0, FWordWrap ? Width() : 0, 0);
    DrawText(C, Text, R,
             (TextFlags() & ~(DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) | DT_CALCRECT);
    int X = Left();
    // A right-justified label keeps its right edge. With Left 10, Width 100 and text 60 wide, X
    // becomes 50, and the right edge stays at 110.
    if (FAlignment == taRightJustify) X += Width() - R.Right;
    SetBounds(X, Top(), R.Right, R.Bottom);
}

void TCustomLabel::Paint() {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    if (!FTransparent) {
        C->Brush()->SetColor(Color());
        C->Brush()->SetStyle(bsSolid);
        C->FillRect(Client);
    }
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(Font());
    TRect R = Client;
    const Cardinal Flags = TextFlags();
    // For a centred or bottom layout, the text is measured first and R is shifted down. With a
    // client height of 30 and text 14 high, the offset is 16 at the bottom or 8 in the centre.
    if (FLayout != tlTop) {
        TRect Calc = Client;
        DrawText(C, Caption(), Calc, Flags | DT_CALCRECT);
        const int Offset =
            FLayout == tlBottom ? Client.Height() - Calc.Height() : (Client.Height() - Calc.Height()) / 2;
        OffsetRect(R, 0, Offset);
    }
    // A disabled label is drawn embossed: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it.
    if (!Enabled()) {
        TRect Shadow = R;
        OffsetRect(Shadow, 1, 1);
        C->Font()->SetColor(clBtnHighlight);
        DrawText(C, Caption(), Shadow, Flags);
        C->Font()->SetColor(clBtnShadow);
    }
    DrawText(C, Caption(), R, Flags);
}

void TCustomLabel::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        // The mnemonic focuses the control the label names.
        if (FFocusControl && Enabled() && FShowAccelChar &&
            IsAccel(static_cast<Word>(Message.WParam), Caption()) && FFocusControl->CanFocus()) {
            FFocusControl->SetFocus();
            Message.Result = 1;
        }
        return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
        TGraphicControl::Dispatch(Message);
        // This runs after the base class has taken the new text or font, so the size is measured
        // from the new values.
        AdjustBounds();
        Invalidate();
        return;
    default:
        TGraphicControl::Dispatch(Message);
    }
}

// ---- Action links of button controls --------------------------------------------------------------

class TButtonActionLink : public TControlActionLink {
    DECLARE_CLASS(TButtonActionLink, TControlActionLink)
public:
    // FButton holds the client as a TButtonControl, so the link can read GetChecked and raise
    // FClicksDisabled.
    explicit TButtonActionLink(TButtonControl* AClient = nullptr)
        : TControlActionLink(AClient), FButton(AClient) {}

    // Checked counts as linked only while the button's checked state already equals the action's
    // Checked.
    bool IsCheckedLinked() const override {
        return TActionLink::IsCheckedLinked() && FButton->GetChecked() == Custom()->Checked();
    }
    void SetChecked(bool Value) override {
        if (!IsCheckedLinked()) return;
        // While FClicksDisabled is above 0, a checked change made for the action fires no Click.
        // The scope guard lowers the count again even if SetChecked throws.
        ++FButton->FClicksDisabled;
        TScopeExit ClicksBack([&] { --FButton->FClicksDisabled; });
        FButton->SetChecked(Value);
    }

private:
    TButtonControl* FButton;
};

// ---- TButtonControl -------------------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
    // Clicks come from the press and release (BN_CLICKED); a quick second press is a press.
    FControlStyle.Exclude(csClickEvents);
    FControlStyle.Exclude(csDoubleClicks);
}

TButtonControl::~TButtonControl() = default;

void TButtonControl::Published(TPublisher<TButtonControl>& P) {
    P.Property(u"Action", &TButtonControl::Action, &TButtonControl::SetAction);
    P.Property(u"WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap).Default(false);
}

TBasicAction* TButtonControl::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TButtonControl::SetAction(TBasicAction* Value) {
    // The callback runs ActionChange with CheckDefaults true only while the component is loading.
    LinkClientToAction(this, FActionLink, Value,
                       [this](TBasicAction* A) { ActionChange(A, ComponentState().Contains(csLoading)); });
}

// Actions that are not TCustomAction are ignored. The checked state is copied from the action
// unless CheckDefaults is set and the button is already checked. Clicks are disabled while it is
// copied, so taking the action's state does not execute the action.
void TButtonControl::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    ControlActionChange(this, A, CheckDefaults);
    if (!CheckDefaults || !GetChecked()) {
        ++FClicksDisabled;
        TScopeExit ClicksBack([&] { --FClicksDisabled; });
        SetChecked(A->Checked());
    }
}

void TButtonControl::Loaded() {
    TCustomControl::Loaded();
    // Once loading ends, the linked action is applied again with CheckDefaults true.
    if (TBasicAction* A = Action()) ActionChange(A, true);
}

void TButtonControl::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // When the linked action is destroyed, the link is dropped, so Action() never returns a
    // destroyed object.
    if (Operation == opRemove && AComponent == Action()) SetAction(nullptr);
}

void TButtonControl::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    Invalidate();
}

// An OnClick handler takes precedence. The linked action is executed only when there is no
// handler.
void TButtonControl::Click() {
    if (OnClick) {
        OnClick(this);
        return;
    }
    if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
}

void TButtonControl::CMHintShow(TCMHintShow& Message) {
    // Result 1 is set when the action link's DoShowHint returns false. Without a link the message
    // is left as it is.
    if (FActionLink && !FActionLink->DoShowHint(Message.HintInfo()->HintStr)) Message.Result = 1;
}

// The BM_ messages give this drawn control the interface of a system button. BM_GETCHECK reports
// the three states of a check box. BM_SETCHECK sets the state with clicks disabled. BM_CLICK goes
// through the same CN_COMMAND path as a real press.
void TButtonControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        return Crack(Message, this, &TButtonControl::CNCommand);
    case WM_SETFOCUS:
        TCustomControl::Dispatch(Message);
        // Repainting on focus lets Paint draw the focus rectangle.
        Invalidate();
        return;
    case BM_GETCHECK:
        if (auto* C = dynamic_cast<TCustomCheckBox*>(this))
            Message.Result = C->State() == cbGrayed    ? BST_INDETERMINATE
                             : C->State() == cbChecked ? BST_CHECKED
                                                       : BST_UNCHECKED;
        else
            Message.Result = GetChecked() ? BST_CHECKED : BST_UNCHECKED;
        return;
    case BM_SETCHECK:
        ++FClicksDisabled;
        {
            TScopeExit ClicksBack([&] { --FClicksDisabled; });
            if (auto* C = dynamic_cast<TCustomCheckBox*>(this))
                C->SetState(Message.WParam == BST_INDETERMINATE ? cbGrayed
                            : Message.WParam == BST_CHECKED     ? cbChecked
                                                                : cbUnchecked);
            else
                SetChecked(Message.WParam == BST_CHECKED);
        }
        Message.Result = 0;
        return;
    case BM_CLICK:
        // A disabled button ignores BM_CLICK.
        if (Enabled()) Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), static_cast<LPARAM>(WindowHandle()));
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

// Here BN_CLICKED has no effect; TButton, TCustomCheckBox and TRadioButton act on it.
void TButtonControl::CNCommand(TWMCommand&) {}

void TButtonControl::WMLButtonDown(TWMMouse& Message) {
    // The press takes the focus first, so the focus rectangle and the pressed look appear
    // together.
    if (CanFocus() && !Focused()) SetFocus();
    FMouseDown = true;
    FMouseInside = true;
    Invalidate();
    // Ended otherwise than by its release, the button is up again and clicks nothing.
    ArmPressEnd(this, [this] {
        if (!FMouseDown) return;
        FMouseDown = false;
        Invalidate();
    });
    TCustomControl::WMLButtonDown(Message);
}

void TButtonControl::WMMouseMove(TWMMouse& Message) {
    if (FMouseDown) {
        // While the button is held, the pushed look follows whether the pointer is over the
        // control.
        const bool Inside = PtInRect(ClientRect(), Message.Pos());
        if (Inside != FMouseInside) {
            FMouseInside = Inside;
            Invalidate();
        }
    }
    TCustomControl::WMMouseMove(Message);
}

void TButtonControl::WMLButtonUp(TWMMouse& Message) {
    // A click needs a press that began on this control and a release inside its client area.
    // Dragging out and releasing clicks nothing.
    const bool Clicked = FMouseDown && PtInRect(ClientRect(), Message.Pos());
    FMouseDown = false;
    Invalidate();
    // The handle is saved before the click, because the click handler may destroy the window.
    // IsWindow then skips the base handling of a button that no longer exists.
    const HWND Wnd = WindowHandle();
    // The click comes before OnMouseUp, as the system's buttons tell it.
    if (Clicked) Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), static_cast<LPARAM>(Wnd));
    if (IsWindow(Wnd)) TCustomControl::WMLButtonUp(Message);
}

void TButtonControl::WMKeyDown(TWMKeyDown& Message) {
    if (DoKeyDown(Message)) return;
    if (Message.CharCode() == VK_SPACE) {
        // Auto-repeated Space presses only repaint once. The click itself waits for the key's
        // release.
        if (!FSpaceDown) {
            FSpaceDown = true;
            Invalidate();
        }
        return;
    }
    DefaultHandler(Message);
}

void TButtonControl::WMKeyUp(TWMKeyUp& Message) {
    if (DoKeyUp(Message)) return;
    // A Space release clicks only after a Space press seen here. A key-up whose press went to
    // another control does nothing.
    if (Message.CharCode() == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        Invalidate();
        Perform(CN_COMMAND, MAKEWPARAM(0, BN_CLICKED), static_cast<LPARAM>(WindowHandle()));
        return;
    }
    DefaultHandler(Message);
}

void TButtonControl::WMKillFocus(TWMKillFocus& Message) {
    // Losing the focus while Space is held cancels the press without a click.
    FSpaceDown = false;
    TCustomControl::WMKillFocus(Message);
    Invalidate();
}

// With DT_CALCRECT, only the size is measured into Rect. Word wrap swaps DT_SINGLELINE for
// DT_WORDBREAK in both uses.
void TButtonControl::DrawCaption(TRect& Rect, Cardinal Flags) {
    TCanvas* C = Canvas();
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsClear);
    if (FWordWrap) Flags = (Flags & ~DT_SINGLELINE) | DT_WORDBREAK;
    if (Flags & DT_CALCRECT) {
        DrawText(C, Caption(), Rect, Flags);
        return;
    }
    TRect R = Rect;
    // DrawText centres vertically only single lines, so wrapped text is centred by hand. With a
    // Rect 40 high and text 26 high, R moves down by 7.
    if ((Flags & DT_WORDBREAK) && (Flags & DT_VCENTER)) {
        // Several lines: centred by measuring.
        TRect Calc = Rect;
        DrawText(C, Caption(), Calc, Flags | DT_CALCRECT);
        OffsetRect(R, 0, (Rect.Height() - Calc.Height()) / 2);
    }
    if (!Enabled()) {
        TRect Shadow = R;
        OffsetRect(Shadow, 1, 1);
        C->Font()->SetColor(clBtnHighlight);
        DrawText(C, Caption(), Shadow, Flags);
        C->Font()->SetColor(clBtnShadow);
    }
    DrawText(C, Caption(), R, Flags);
}

// ---- TButton --------------------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
    // This is the default size of a new button.
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TButton::Published(TPublisher<TButton>& P) {
    P.Property(u"TabStop", &TButton::TabStop, &TButton::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    P.Property(u"Default", &TButton::Default, &TButton::SetDefault).Default(false);
    P.Property(u"ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(mrNone);
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    // FActive says whether Enter belongs to this button. While a button is the form's active
    // control, only that button is active; otherwise the default button is.
    TCustomForm* Form = GetParentForm(this);
    auto* Focus = Form ? dynamic_cast<TButton*>(Form->ActiveControl()) : nullptr;
    FActive = Focus ? Focus == this : FDefault;
    Invalidate();
}

void TButton::Click() {
    // The parent form's ModalResult is set before OnClick or the action runs.
    if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
    TButtonControl::Click();
}

void TButton::CNCommand(TWMCommand& Message) {
    if (Message.NotifyCode() == BN_CLICKED) Click();
}

void TButton::WMGetDlgCode(TWMGetDlgCode& Message) {
    // The active button reports itself as the default push button to dialog-key handling.
    Message.Result = DLGC_BUTTON | (FActive ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

void TButton::CMDialogKey(TCMDialogKey& Message) {
    const Word Key = Message.CharCode();
    // Enter clicks the active button and Escape clicks a Cancel button, each only with no Shift,
    // Ctrl or Alt and only when the button can take the focus.
    if (((Key == VK_RETURN && FActive) || (Key == VK_ESCAPE && FCancel)) &&
        KeyDataToShiftState(Message.KeyData()).Empty() && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogKey(Message);
}

void TButton::CMDialogChar(TCMDialogChar& Message) {
    // The accelerator clicks the button at once, without moving the focus to it.
    if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

void TButton::CMFocusChanged(TCMFocusChanged& Message) {
    // Enter belongs to the focused button, or to the default one while no button has the focus.
    auto* Focus = dynamic_cast<TButton*>(Message.Sender());
    // For example, focusing an edit leaves Sender not a TButton, so a default button becomes
    // active again.
    const bool Active = Focus ? Focus == this : FDefault;
    if (Active != FActive) {
        FActive = Active;
        Invalidate();
    }
    TButtonControl::CMFocusChanged(Message);
}

// Draws the face and returns the area for the caption: 4 pixels in from the client edge, shifted
// by 1,1 while pushed. An active, enabled button gets an extra outer frame in the window-frame
// colour.
TRect TButton::DrawButtonFace() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    const bool Frame = FActive && Enabled();
    if (Frame) {
        C->Brush()->SetColor(clWindowFrame);
        C->FrameRect(R);
        InflateRect(R, -1, -1);
    }
    TRect Body = R;
    if (Pushed() && Frame) {
        // A default button held down: flat, in its shadow.
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(Body);
        InflateRect(Body, -1, -1);
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(Body);
    } else {
        DrawFrameControl(C, Body, DFC_BUTTON, DFCS_BUTTONPUSH | (Pushed() ? DFCS_PUSHED : 0));
    }
    TRect Inside = R;
    InflateRect(Inside, -4, -4);
    if (Pushed()) OffsetRect(Inside, 1, 1);
    return Inside;
}

void TButton::Paint() {
    TRect R = DrawButtonFace();
    DrawCaption(R, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (Focused()) {
        TRect F = ClientRect();
        // The focus rectangle sits one pixel further in when the outer frame of an active button
        // is present.
        InflateRect(F, FActive ? -4 : -3, FActive ? -4 : -3);
        Canvas()->DrawFocusRect(F);
    }
}

// ---- TCustomCheckBox ------------------------------------------------------------------------------

namespace {

// The box and its gap to the caption, at 96 DPI.
constexpr int DesignCheckSize = 13, DesignCheckGap = 4;

// The box and caption rectangles of a check box or radio button, the box as large as the system's
// at the screen's DPI.
void CheckLayout(const TRect& Client, TAlignment Alignment, TRect& Box, TRect& Text) {
    // The box and gap are scaled from their 96-DPI sizes, and Top centres the box vertically.
    // taRightJustify puts the box on the left and the caption to its right. At 96 DPI in a 97x17
    // client, Box is at (0,2) with size 13, and Text starts at x 17.
    const int CheckSize = ScaleFromDesign(DesignCheckSize), Gap = ScaleFromDesign(DesignCheckGap);
    const int Top = (Client.Height() - CheckSize) / 2;
    if (Alignment == taRightJustify) {
        Box = Bounds(0, Top, CheckSize, CheckSize);
        Text = Rect(CheckSize + Gap, 0, Client.Right, Client.Bottom);
    } else {
        Box = Bounds(Client.Right - CheckSize, Top, CheckSize, CheckSize);
        Text = Rect(0, 0, Client.Right - CheckSize - Gap, Client.Bottom);
    }
}

} // namespace

// A check box's or radio button's look: the box in the given frame-control state beside the
// caption, and the focus rectangle around the caption.
void TButtonControl::PaintBoxAndCaption(Cardinal State, TAlignment Alignment) {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    C->Brush()->SetColor(Color());
    C->FillRect(Client);
    TRect Box, Text;
    CheckLayout(Client, Alignment, Box, Text);
    // The pushed and disabled looks are added here for both kinds of control, so callers pass only
    // the checked state.
    if (Pushed()) State |= DFCS_PUSHED;
    if (!Enabled()) State |= DFCS_INACTIVE;
    DrawFrameControl(C, Box, DFC_BUTTON, State);
    const Cardinal Flags = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    DrawCaption(Text, Flags);
    if (Focused() && !Caption().empty()) {
        TRect M = Text;
        DrawCaption(M, Flags | DT_CALCRECT);
        // The measured caption is centred as DT_VCENTER centres it. The focus rectangle is one
        // pixel larger on each side.
        const int Top = Text.Top + (Text.Height() - M.Height()) / 2;
        C->DrawFocusRect(Rect(Text.Left - 1, Top - 1, Text.Left + M.Width() + 1, Top + M.Height() + 1));
    }
}

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
    // This is the default size of a new check box.
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
    SetParentColor(true);
}

void TCustomCheckBox::Published(TPublisher<TCustomCheckBox>& P) {
    P.Property(u"TabStop", &TCustomCheckBox::TabStop, &TCustomCheckBox::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"Alignment", &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment)
        .Default(taRightJustify);
    P.Property(u"AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed)
        .Default(false);
    P.Property(u"Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked).Default(false);
    P.Property(u"State", &TCustomCheckBox::State, &TCustomCheckBox::SetState).Default(cbUnchecked);
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    Invalidate();
    // Every change of state fires Click, unless clicks are disabled or the control is loading.
    // This is how OnClick hears of changes made by code.
    if (FClicksDisabled == 0 && !ComponentState().Contains(csLoading)) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

// With AllowGrayed, the state cycles from unchecked to grayed to checked to unchecked. Without it,
// the state moves between unchecked and checked.
void TCustomCheckBox::Toggle() {
    switch (FState) {
    case cbUnchecked:
        SetState(FAllowGrayed ? cbGrayed : cbChecked);
        break;
    case cbChecked:
        SetState(cbUnchecked);
        break;
    default:
        SetState(cbChecked);
        break;
    }
}

void TCustomCheckBox::CNCommand(TWMCommand& Message) {
    if (Message.NotifyCode() == BN_CLICKED) Toggle();
}

void TCustomCheckBox::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = DLGC_BUTTON;
}

void TCustomCheckBox::CMDialogChar(TCMDialogChar& Message) {
    if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
        SetFocus();
        // The state toggles only when SetFocus actually brought the focus here. The character
        // counts as taken either way.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

void TCustomCheckBox::Paint() {
    Cardinal State = DFCS_BUTTONCHECK;
    // A grayed box is drawn checked, with the three-state look added.
    if (FState != cbUnchecked) State |= DFCS_CHECKED;
    if (FState == cbGrayed) State |= DFCS_BUTTON3STATE;
    PaintBoxAndCaption(State, FAlignment);
}

// ---- TRadioButton ---------------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
    SetBounds(0, 0, 113, 17);
    SetParentColor(true);
}

void TRadioButton::Published(TPublisher<TRadioButton>& P) {
    P.Property(u"Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment).Default(taRightJustify);
    P.Property(u"Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
}

void TRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    // TabStop follows Checked, so Tab stops only on the checked button of a group.
    SetTabStop(Value);
    Invalidate();
    // Unchecking ends here, so the sibling calls below never fire Click.
    if (!Value) return;
    // One checked radio button per parent.
    if (TWinControl* P = Parent()) {
        // Only radio buttons with the same parent exclude one another. Buttons in different
        // containers are independent.
        for (int I = 0; I < P->ControlCount(); ++I)
            if (auto* R = dynamic_cast<TRadioButton*>(P->Controls(I)); R && R != this) R->SetChecked(false);
    }
    // Click fires only when the button becomes checked, and not while clicks are disabled or the
    // control is loading.
    if (FClicksDisabled == 0 && !ComponentState().Contains(csLoading)) Click();
}

void TRadioButton::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TRadioButton::CNCommand(TWMCommand& Message) {
    if (Message.NotifyCode() == BN_CLICKED) SetChecked(true);
}

void TRadioButton::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON;
}

void TRadioButton::CMEnter(TMessage& Message) {
    // Moved onto by the arrow keys: checked, as the dialog keys of the system do.
    if (!FChecked && (GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0 || GetKeyState(VK_LEFT) < 0 ||
                      GetKeyState(VK_RIGHT) < 0))
        SetChecked(true);
    TButtonControl::CMEnter(Message);
}

void TRadioButton::CMDialogChar(TCMDialogChar& Message) {
    if (IsAccel(Message.CharCode(), Caption()) && CanFocus()) {
        SetFocus();
        // As with the check box, the button is checked only once the focus has really arrived.
        if (Focused()) SetChecked(true);
        Message.Result = 1;
        return;
    }
    TButtonControl::CMDialogChar(Message);
}

void TRadioButton::Paint() {
    PaintBoxAndCaption(FChecked ? DFCS_BUTTONRADIO | DFCS_CHECKED : DFCS_BUTTONRADIO, FAlignment);
}

// ---- TCustomGroupBox ------------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 185, 105);
    SetParentColor(true);
}

int TCustomGroupBox::CaptionHeight() const {
    // When no font metrics can be had, 13 pixels is used as the caption height.
    return FontLineHeight(Font(), 13);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    // Children are laid out below the caption line and 2 pixels inside the frame.
    Rect.Top += CaptionHeight();
    InflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    C->Brush()->SetColor(Color());
    C->FillRect(Client);
    const int H = CaptionHeight();
    // The etched frame starts at half the caption height, so its top line runs through the
    // caption. With H 13, the frame top is 6.
    TRect Frame = Rect(0, H / 2, Client.Right, Client.Bottom);
    DrawEdge(C, Frame, EDGE_ETCHED, BF_RECT);
    if (Caption().empty()) return;
    C->Font()->Assign(Font());
    TRect M = Rect(0, 0, 0, 0);
    DrawText(C, Caption(), M, DT_SINGLELINE | DT_CALCRECT);
    // The caption box starts at x 8 and is 4 pixels wider than the text. It is filled with the
    // background to break the frame line, then narrowed by 2 on each side for the text.
    TRect T = Bounds(8, 0, M.Width() + 4, H);
    C->Brush()->SetColor(Color());
    C->FillRect(T);
    InflateRect(T, -2, 0);
    C->Brush()->SetStyle(bsClear);
    if (!Enabled()) {
        TRect Shadow = T;
        OffsetRect(Shadow, 1, 1);
        C->Font()->SetColor(clBtnHighlight);
        DrawText(C, Caption(), Shadow, DT_SINGLELINE | DT_LEFT);
        C->Font()->SetColor(clBtnShadow);
    }
    DrawText(C, Caption(), T, DT_SINGLELINE | DT_LEFT);
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGCHAR:
        if (IsAccel(static_cast<Word>(Message.WParam), Caption()) && CanFocus()) {
            // An accelerator in the group's caption moves the focus to the group's first child
            // control.
            SelectFirst();
            Message.Result = 1;
            return;
        }
        TCustomControl::Dispatch(Message);
        return;
    case CM_FONTCHANGED:
        TCustomControl::Dispatch(Message);
        // The client area depends on the caption height, so a font change realigns the children.
        Realign();
        Invalidate();
        return;
    case CM_TEXTCHANGED:
        TCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

// ---- TCustomRadioGroup ----------------------------------------------------------------------------

// The radio buttons a radio group makes for its items.
class TGroupButton : public TRadioButton {
    DECLARE_CLASS(TGroupButton, TRadioButton)
public:
    explicit TGroupButton(TComponent* AOwner) : TRadioButton(AOwner) {}

protected:
    void Click() override {
        // After the normal click, the group is told which of its buttons was clicked.
        TRadioButton::Click();
        if (auto* G = dynamic_cast<TCustomRadioGroup*>(Parent())) G->ButtonClick(this);
    }
};

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner)
    : TCustomGroupBox(AOwner), FItems(std::make_unique<TStringList>()) {
    // Every change to the item list rebuilds the buttons through ItemsChange.
    FItems->OnChange = [this](TObject* Sender) { ItemsChange(Sender); };
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // The handler is cleared first, so no change to the list during teardown reaches the group's
    // ItemsChange.
    FItems->OnChange = nullptr;
}

void TCustomRadioGroup::Published(TPublisher<TCustomRadioGroup>& P) {
    P.Property(u"Columns", &TCustomRadioGroup::Columns, &TCustomRadioGroup::SetColumns).Default(1);
    P.Property(u"ItemIndex", &TCustomRadioGroup::ItemIndex, &TCustomRadioGroup::SetItemIndex).Default(-1);
    P.Property(u"Items", &TCustomRadioGroup::Items, &TCustomRadioGroup::SetItems);
}

TStrings* TCustomRadioGroup::Items() const {
    return FItems.get();
}

void TCustomRadioGroup::SetItems(TStrings* Value) {
    // The strings are copied into the group's own list; Value is not kept.
    FItems->Assign(Value);
}

TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
    // Out-of-range indexes throw EListError naming the index.
    if (Index < 0 || Index >= static_cast<int>(FButtons.size()))
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FButtons[static_cast<std::size_t>(Index)];
}

void TCustomRadioGroup::SetColumns(int Value) {
    // Columns are kept within 1..16; for example, 0 becomes 1 and 20 becomes 16.
    Value = std::clamp(Value, 1, 16);
    if (FColumns == Value) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::SetItemIndex(int Value) {
    // While loading, the value is stored unchecked, because the items may not exist yet. Loaded
    // clamps and applies it.
    if (ComponentState().Contains(csLoading)) {
        FItemIndex = Value;
        return;
    }
    // The index is clamped to the buttons that exist. With 5 buttons, 9 becomes 4 and -3 becomes
    // -1. The previous button is unchecked before the new index is stored.
    Value = std::clamp(Value, -1, static_cast<int>(FButtons.size()) - 1);
    if (FItemIndex == Value) return;
    if (FItemIndex >= 0) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(false);
    FItemIndex = Value;
    // Checking the button tells ButtonClick, which fires OnClick.
    if (FItemIndex >= 0) FButtons[static_cast<std::size_t>(FItemIndex)]->SetChecked(true);
}

void TCustomRadioGroup::ButtonClick(TRadioButton* Button) {
    // While UpdateButtons runs, button clicks neither move ItemIndex nor fire the group's OnClick.
    if (FUpdating) return;
    const auto It = std::find(FButtons.begin(), FButtons.end(), Button);
    if (It == FButtons.end()) return;
    // Otherwise, the index of the clicked button becomes ItemIndex, and the group's Click follows.
    FItemIndex = static_cast<int>(It - FButtons.begin());
    Click();
}

void TCustomRadioGroup::ItemsChange(TObject*) {
    if (ComponentState().Contains(csLoading)) return;
    // The index is pulled back into the shorter list. Index 4 with 3 items becomes 2, and an empty
    // list gives -1.
    if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
    UpdateButtons();
}

void TCustomRadioGroup::UpdateButtons() {
    {
        // FUpdating stays set until this block ends. Creating, deleting and checking buttons
        // therefore reach ButtonClick only as ignored calls.
        TFlagScope Updating(FUpdating);
        while (static_cast<int>(FButtons.size()) < FItems->Count()) {
            // The buttons have no owner. The group keeps them in FButtons and deletes them itself
            // from the end.
            auto* B = new TGroupButton(nullptr);
            B->SetParent(this);
            FButtons.push_back(B);
        }
        while (static_cast<int>(FButtons.size()) > FItems->Count()) {
            delete FButtons.back();
            FButtons.pop_back();
        }
        for (std::size_t I = 0; I < FButtons.size(); ++I) {
            TRadioButton* B = FButtons[I];
            B->SetCaption(FItems->Strings(static_cast<int>(I)));
            B->SetEnabled(Enabled());
            // Checking the button at FItemIndex also unchecks its siblings through
            // TRadioButton::SetChecked.
            B->SetChecked(static_cast<int>(I) == FItemIndex);
        }
    }
    // Arranging comes after the flag scope, once the button count is final.
    ArrangeButtons();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (FButtons.empty()) return;
    const int Count = static_cast<int>(FButtons.size());
    // Buttons fill columns top to bottom, then left to right. With 5 buttons in 2 columns,
    // PerColumn is 3, and button 3 is placed at the top of column 1.
    const int PerColumn = (Count + FColumns - 1) / FColumns;
    const int TopMargin = CaptionHeight() + 1;
    const int ButtonWidth = std::max(0, (Width() - 10) / FColumns);
    // For a 185x105 group with a caption 13 high, TopMargin is 14. Each button is then 87 wide and
    // 28 high, and column 1 starts at x 95.
    const int ButtonHeight = std::max(0, (Height() - TopMargin - 5) / PerColumn);
    for (int I = 0; I < Count; ++I)
        FButtons[static_cast<std::size_t>(I)]->SetBounds((I / PerColumn) * ButtonWidth + 8,
                                                         (I % PerColumn) * ButtonHeight + TopMargin,
                                                         ButtonWidth, ButtonHeight);
}

void TCustomRadioGroup::Loaded() {
    TCustomGroupBox::Loaded();
    const int Index = FItemIndex;
    // The index stored while loading is clamped to the loaded items before the buttons are built.
    FItemIndex = std::clamp(Index, -1, FItems->Count() - 1);
    UpdateButtons();
}

void TCustomRadioGroup::WMSize(TWMSize& Message) {
    TCustomGroupBox::WMSize(Message);
    // The button sizes are computed from the group's size, so every resize lays them out again.
    ArrangeButtons();
}

void TCustomRadioGroup::CMEnabledChanged(TMessage& Message) {
    TCustomGroupBox::CMEnabledChanged(Message);
    for (TRadioButton* B : FButtons)
        B->SetEnabled(Enabled());
}

void TCustomRadioGroup::CMFontChanged(TMessage& Message) {
    TCustomGroupBox::CMFontChanged(Message);
    // The caption height, and with it the top margin of the buttons, depends on the font.
    ArrangeButtons();
}

// ---- TCustomStaticText ----------------------------------------------------------------------------

TCustomStaticText::TCustomStaticText(TComponent* AOwner) : TCustomControl(AOwner) {
    SetBounds(0, 0, 65, 17);
    // csOpaque holds because Paint always fills the whole client area.
    FControlStyle.Include(csOpaque);
    SetAutoSize(true);
}

void TCustomStaticText::Published(TPublisher<TCustomStaticText>& P) {
    using C = TCustomStaticText;
    P.Property(u"Alignment", &C::Alignment, &C::SetAlignment).Default(taLeftJustify);
    P.Property(u"AutoSize", &C::AutoSize, &C::SetAutoSize).Default(true);
    P.Property(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(sbsNone);
    P.Property(u"ShowAccelChar", &C::ShowAccelChar, &C::SetShowAccelChar).Default(true);
}

void TCustomStaticText::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The single border comes from the window style set in CreateParams, and the measured size
    // includes the frame.
    NonClientChanged();
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetAutoSize(bool Value) {
    TCustomControl::SetAutoSize(Value);
    AdjustBounds();
}

void TCustomStaticText::AdjustSize() {
    AdjustBounds();
}

void TCustomStaticText::Loaded() {
    TCustomControl::Loaded();
    AdjustBounds();
}

void TCustomStaticText::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == sbsSingle) Params.Style |= WS_BORDER;
}

void TCustomStaticText::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    AdjustBounds();
    Invalidate();
}

Cardinal TCustomStaticText::TextFlags() const {
    Cardinal F = DT_EXPANDTABS | DT_WORDBREAK;
    if (FAlignment == taRightJustify) F |= DT_RIGHT;
    if (FAlignment == taCenter) F |= DT_CENTER;
    if (!FShowAccelChar) F |= DT_NOPREFIX;
    return F;
}

void TCustomStaticText::AdjustBounds() {
    // The text is measured without word break, so each line takes its natural width. Nothing is
    // measured while loading; Loaded calls this again.
    if (!AutoSize() || ComponentState().Contains(csLoading)) return;
    TCanvas* C = MeasureCanvas(Font());
    if (!C) return;
    String Text = Caption();
    if (Text.empty()) Text = u" ";
    TRect R = Rect(0, 0, 0, 0);
    DrawText(C, Text, R, (TextFlags() & ~DT_WORDBREAK) | DT_CALCRECT);
    // The frame or the sunken edge comes around the text.
    const int Frame = FBorderStyle == sbsNone ? 0 : 1;
    // One pixel of frame is added on each side. Text measured at 40x13 with a border gives a
    // control of 42x15.
    SetBounds(Left(), Top(), R.Right + 2 * Frame, R.Bottom + 2 * Frame);
}

void TCustomStaticText::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(R);
    // BF_ADJUST shrinks R by the edge, so the text is drawn inside it.
    if (FBorderStyle == sbsSunken) DrawEdge(C, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    C->Brush()->SetStyle(bsClear);
    C->Font()->Assign(Font());
    // Disabled text is drawn in the grey-text colour, not embossed as the label is.
    if (!Enabled()) C->Font()->SetColor(clGrayText);
    DrawText(C, Caption(), R, TextFlags());
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterStdCtrlsClasses() {
    // Besides the public classes, the list includes TGroupButton and TButtonActionLink, which are
    // defined only in this unit.
    for (TClass C : {TCustomLabel::StaticClass(),
                     TLabel::StaticClass(),
                     TCustomEdit::StaticClass(),
                     TEdit::StaticClass(),
                     TMemoStrings::StaticClass(),
                     TCustomMemo::StaticClass(),
                     TMemo::StaticClass(),
                     TButtonControl::StaticClass(),
                     TButton::StaticClass(),
                     TCustomCheckBox::StaticClass(),
                     TCheckBox::StaticClass(),
                     TRadioButton::StaticClass(),
                     TCustomGroupBox::StaticClass(),
                     TGroupBox::StaticClass(),
                     TCustomRadioGroup::StaticClass(),
                     TRadioGroup::StaticClass(),
                     TGroupButton::StaticClass(),
                     TListBoxStrings::StaticClass(),
                     TCustomListBox::StaticClass(),
                     TListBox::StaticClass(),
                     TCustomComboBox::StaticClass(),
                     TComboBox::StaticClass(),
                     TScrollBar::StaticClass(),
                     TButtonActionLink::StaticClass(),
                     TCustomStaticText::StaticClass(),
                     TStaticText::StaticClass()})
        RegisterClass(C);
    // The combo box's part classes are registered by their own function, after the classes above.
    RegisterComboBoxParts();
}
