// Tool bars and tool buttons.
#include "platform/gui/ComCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>

namespace {

// The arrow part of a drop-down button.
constexpr int DropDownWidth = 14;

// Leaves the canvas untouched when R is empty. For example, a rectangle 0 pixels wide returns
// before the brush is changed, so callers may pass rectangles they have shrunk or clipped to
// nothing.
void Fill(TCanvas* C, const TRect& R, TColor Colour) {
    if (R.Width() <= 0 || R.Height() <= 0) return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Colour);
    C->FillRect(R);
}

// The checked look of a button: a 50 % dither of the face and the highlight.
void Dither(TCanvas* C, const TRect& R) {
    // The face goes down first so that the cells FillCheckered leaves keep the face colour.
    // Reversing the order would cover the highlight with a solid face.
    Fill(C, R, clBtnFace);
    FillCheckered(C, R, clBtnHighlight);
}

// A small black triangle pointing down, centred in R.
void DownArrow(TCanvas* C, const TRect& R, TColor Colour) {
    const int X = R.Left + (R.Width() - 5) / 2, Y = R.Top + (R.Height() - 3) / 2;
    for (int I = 0; I < 3; ++I)
        Fill(C, Rect(X + I, Y + I, X + 5 - I, Y + I + 1), Colour);
}

} // namespace

// ---- The tool button's action link ---------------------------------------------------------------

class TToolButtonActionLink : public TActionLink {
public:
    // Keeps the button as a typed pointer, so the overrides can read and set tool-button
    // properties directly without casting the base's client.
    explicit TToolButtonActionLink(TToolButton* AClient) : TActionLink(AClient), FButton(AClient) {}

    // Null when the linked action is not a TCustomAction. The Is...Linked overrides dereference it
    // only after the base check has passed.
    TCustomAction* Custom() const { return dynamic_cast<TCustomAction*>(FAction); }

    // A property stays linked only while the button still shows the action's value. A caption
    // changed by hand on the button breaks the link, so later action updates no longer overwrite
    // it.
    bool IsCaptionLinked() const override {
        return TActionLink::IsCaptionLinked() && FButton->Caption() == Custom()->Caption();
    }
    // Here the button's Down state stands in for the action's Checked.
    bool IsCheckedLinked() const override {
        return TActionLink::IsCheckedLinked() && FButton->Down() == Custom()->Checked();
    }
    bool IsEnabledLinked() const override {
        return TActionLink::IsEnabledLinked() && FButton->Enabled() == Custom()->Enabled();
    }
    bool IsHintLinked() const override {
        return TActionLink::IsHintLinked() && FButton->Hint() == Custom()->Hint();
    }
    bool IsImageIndexLinked() const override {
        return TActionLink::IsImageIndexLinked() && FButton->ImageIndex() == Custom()->ImageIndex();
    }
    bool IsVisibleLinked() const override {
        return TActionLink::IsVisibleLinked() && FButton->Visible() == Custom()->Visible();
    }

    // Each setter pushes the action's new value only while that property is linked, and it uses
    // the button's own setter so the repaint and relayout rules still apply.
    void SetCaption(const String& Value) override {
        if (IsCaptionLinked()) FButton->SetCaption(Value);
    }
    void SetChecked(bool Value) override {
        if (IsCheckedLinked()) FButton->SetDown(Value);
    }
    void SetEnabled(bool Value) override {
        if (IsEnabledLinked()) FButton->SetEnabled(Value);
    }
    void SetHint(const String& Value) override {
        if (IsHintLinked()) FButton->SetHint(Value);
    }
    void SetImageIndex(int Value) override {
        if (IsImageIndexLinked()) FButton->SetImageIndex(Value);
    }
    void SetVisible(bool Value) override {
        if (IsVisibleLinked()) FButton->SetVisible(Value);
    }

private:
    TToolButton* FButton;
};

// ---- TToolButton --------------------------------------------------------------------------------------

TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    // Mouse capture, click and double-click events, and a caption taken from the name.
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // 23×22 matches the bar's default ButtonWidth and ButtonHeight. A bar resizes its buttons
    // anyway when it lays them out.
    SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
    // Action() reads through FActionLink, so the free notification is withdrawn before the link is
    // dropped. The action must not notify a destroyed button.
    if (TBasicAction* A = Action()) A->RemoveFreeNotification(this);
    FActionLink.reset();
}

// An ImageIndex of -1 means no image: Paint draws an image only for an index from 0 to below the
// list's count.
void TToolButton::Published(TPublisher<TToolButton>& P) {
    P.Property(u"Action", &TToolButton::Action, &TToolButton::SetAction);
    P.Property(u"AllowAllUp", &TToolButton::AllowAllUp, &TToolButton::SetAllowAllUp).Default(false);
    P.Property(u"Down", &TToolButton::Down, &TToolButton::SetDown).Default(false);
    P.Property(u"DropdownMenu", &TToolButton::DropdownMenu, &TToolButton::SetDropdownMenu);
    P.Property(u"Grouped", &TToolButton::Grouped, &TToolButton::SetGrouped).Default(false);
    P.Property(u"ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex).Default(-1);
    P.Property(u"Indeterminate", &TToolButton::Indeterminate, &TToolButton::SetIndeterminate).Default(false);
    P.Property(u"Marked", &TToolButton::Marked, &TToolButton::SetMarked).Default(false);
    P.Property(u"Style", &TToolButton::Style, &TToolButton::SetStyle).Default(tbsButton);
    P.Property(u"Wrap", &TToolButton::Wrap, &TToolButton::SetWrap).Default(false);
    P.Property(u"AutoSize", &TToolButton::AutoSize, &TToolButton::SetAutoSize).Default(false);
}

// Relayout is needed because AlignControls gives an auto-sized button the width of its own caption
// rather than the bar's common width.
void TToolButton::SetAutoSize(bool Value) {
    if (Value == AutoSize()) return;
    TGraphicControl::SetAutoSize(Value);
    ButtonChanged(true);
}

// Null when the parent is not a TToolBar. Callers below check for this, and then skip relayout and
// grouping.
TToolBar* TToolButton::ToolBar() const {
    return dynamic_cast<TToolBar*>(Parent());
}

// The position among the bar's tool buttons only, not among all its items. It is -1 without a bar
// or when the button is not listed.
int TToolButton::Index() const {
    TToolBar* B = ToolBar();
    if (!B) return -1;
    auto It = std::find(B->FButtons.begin(), B->FButtons.end(), this);
    return It == B->FButtons.end() ? -1 : int(It - B->FButtons.begin());
}

void TToolButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Remembers a separator's length only when the bounds come from outside. AlignControls sets
    // FPlacing while it places buttons, so its own sizes, such as the button width it gives a
    // separator on a vertical bar, do not overwrite the chosen length. On a vertical bar the
    // height is the length.
    if (IsSeparator() && !FPlacing) {
        TToolBar* B = ToolBar();
        FSeparatorSize = B && B->Vertical() ? AHeight : AWidth;
    }
    TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Relayout is asked for only for changes that can alter a button's size or its row. Every change
// repaints.
void TToolButton::ButtonChanged(bool Relayout) {
    if (Relayout && ToolBar()) ToolBar()->Realign();
    Invalidate();
}

void TToolButton::SetStyle(TToolButtonStyle Value) {
    if (FStyle == Value) return;
    const bool WasSeparator = IsSeparator();
    FStyle = Value;
    // Only a change from a button to a separator resets the length to 8. Moving between two
    // separator styles keeps the stored size.
    if (IsSeparator() && !WasSeparator) FSeparatorSize = 8;
    ButtonChanged(true);
}

void TToolButton::SetImageIndex(int Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    // An image change never alters the layout, so it only repaints.
    ButtonChanged(false);
}

void TToolButton::SetDown(bool Value) {
    if (FDown == Value) return;
    FDown = Value;
    // Going down in a group raises the group's other buttons. Going up touches only this button.
    if (FDown && FGrouped) UpdateGroup();
    Invalidate();
}

void TToolButton::SetGrouped(bool Value) {
    if (FGrouped == Value) return;
    FGrouped = Value;
    // Joining a group while already down raises the neighbours. The button's own look does not
    // change, so nothing is repainted.
    if (FDown && FGrouped) UpdateGroup();
}

void TToolButton::SetAllowAllUp(bool Value) {
    // Only Click reads this, so no repaint follows.
    FAllowAllUp = Value;
}

void TToolButton::SetWrap(bool Value) {
    if (FWrap == Value) return;
    FWrap = Value;
    // AlignControls starts a new row after a button with Wrap set.
    ButtonChanged(true);
}

void TToolButton::SetIndeterminate(bool Value) {
    if (FIndeterminate == Value) return;
    FIndeterminate = Value;
    Invalidate();
}

void TToolButton::SetMarked(bool Value) {
    if (FMarked == Value) return;
    FMarked = Value;
    Invalidate();
}

void TToolButton::SetDropdownMenu(TPopupMenu* Value) {
    if (FDropdownMenu == Value) return;
    // Moves the free notification to the new menu, so that Notification can clear FDropdownMenu
    // when the menu is freed.
    if (FDropdownMenu) FDropdownMenu->RemoveFreeNotification(this);
    FDropdownMenu = Value;
    if (FDropdownMenu) FDropdownMenu->FreeNotification(this);
}

TBasicAction* TToolButton::Action() const {
    return FActionLink ? FActionLink->Action() : nullptr;
}

void TToolButton::SetAction(TBasicAction* Value) {
    // The callback copies the action's properties through ActionChange. While the component is
    // loading it passes CheckDefaults as true, so values already read from the stream are kept.
    LinkClientToAction(this, FActionLink, Value,
                       [this](TBasicAction* A) { ActionChange(A, ComponentState().Contains(csLoading)); });
}

// With CheckDefaults, each property is copied only while the button still has its default: an
// empty caption, up, enabled, an empty hint, an image index of -1, visible. For example, a
// streamed ImageIndex of 3 is kept, but an index of -1 takes the action's index.
void TToolButton::ActionChange(TObject* Sender, bool CheckDefaults) {
    auto* A = dynamic_cast<TCustomAction*>(Sender);
    if (!A) return;
    if (!CheckDefaults || Caption().empty()) SetCaption(A->Caption());
    if (!CheckDefaults || !FDown) SetDown(A->Checked());
    if (!CheckDefaults || Enabled()) SetEnabled(A->Enabled());
    if (!CheckDefaults || Hint().empty()) SetHint(A->Hint());
    if (!CheckDefaults || FImageIndex == -1) SetImageIndex(A->ImageIndex());
    if (!CheckDefaults || Visible()) SetVisible(A->Visible());
}

void TToolButton::InitiateAction() {
    if (FActionLink) FActionLink->Update();
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // Clears pointers to a component being freed, either the drop-down menu or the linked action
    // (by dropping the whole link), so none is used afterwards.
    if (Operation != opRemove) return;
    if (AComponent == FDropdownMenu) FDropdownMenu = nullptr;
    if (FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

// The grouped check buttons next to each other form a group: one of them is down at a time.
void TToolButton::UpdateGroup() {
    // Walks outward from this button in both directions, stopping at the first neighbour that is
    // not a grouped check button. So a group is a run of adjacent grouped check buttons. With
    // grouped check buttons at 0, 1, 3 and 4 and a plain button at 2, pressing 4 raises only 3.
    // Neighbours are raised through FDown rather than SetDown, so UpdateGroup does not recurse.
    TToolBar* B = ToolBar();
    if (!B) return;
    auto& List = B->FButtons;
    const int Me = Index();
    auto InGroup = [](TToolButton* T) { return T->FGrouped && T->FStyle == tbsCheck; };
    for (int Step : {-1, 1}) {
        for (int I = Me + Step; I >= 0 && I < int(List.size()) && InGroup(List[std::size_t(I)]); I += Step) {
            TToolButton* T = List[std::size_t(I)];
            if (T->FDown) {
                T->FDown = false;
                T->Invalidate();
            }
        }
    }
}

void TToolButton::Click() {
    // Clicks on disabled buttons and separators are ignored altogether, both the toggle and the
    // handler.
    if (!Enabled() || IsSeparator()) return;
    if (FStyle == tbsCheck) {
        auto* A = FActionLink ? FActionLink->Custom() : nullptr;
        // An auto-checked action checks the button itself, through the link.
        const bool ActionChecks = A && A->AutoCheck() && FActionLink->IsCheckedLinked();
        // A down button comes up again only outside a group or with AllowAllUp. Without
        // AllowAllUp, clicking a group's down button leaves it down, so one button of the group
        // stays down.
        if (!ActionChecks) {
            if (!FDown)
                SetDown(true);
            else if (!FGrouped || FAllowAllUp)
                SetDown(false);
        }
    }
    // An OnClick handler takes precedence. Only without one is the action executed.
    if (OnClick)
        TGraphicControl::Click();
    else if (FActionLink)
        FActionLink->Execute(this);
}

TRect TToolButton::ArrowRect() const {
    // An empty rectangle for any style other than a drop-down. Otherwise it is the right-hand 14
    // pixels; for a button 37 wide, that spans x from 23 to 37.
    if (FStyle != tbsDropDown) return {};
    return Rect(Width() - DropDownWidth, 0, Width(), Height());
}

void TToolButton::WMLButtonDown(TWMMouse& Message) {
    if (Enabled() && !IsSeparator()) {
        // A press on the arrow opens the menu at the button's bottom-left corner, in screen
        // coordinates. Repaint, rather than Invalidate, draws the sunken arrow before Popup. The
        // base handler is skipped, so the button neither captures the mouse nor gets clicked; only
        // MouseDown is raised.
        if (FStyle == tbsDropDown && FDropdownMenu && PtInRect(ArrowRect(), Message.Pos())) {
            // The arrow shows the menu below the button; the button itself is not clicked.
            FArrowPressed = true;
            Repaint();
            const TPoint P = ClientToScreen({0, Height()});
            FDropdownMenu->SetPopupComponent(this);
            FDropdownMenu->Popup(P.X, P.Y);
            FArrowPressed = false;
            Invalidate();
            MouseDown(mbLeft, KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
            return;
        }
        // The button is marked pressed and inside. Paint shows it sunken only while both hold.
        FPressed = true;
        FMouseInside = true;
        Invalidate();
        // Ended otherwise than by its release, the button is up again.
        ArmPressEnd(this, [this] { EndPress(); });
    }
    // The base handler does the capture and the click handling for ordinary presses.
    TGraphicControl::WMLButtonDown(Message);
}

void TToolButton::WMLButtonDblClk(TWMMouse& Message) {
    // A quick second click is a click of its own.
    WMLButtonDown(Message);
}

void TToolButton::WMMouseMove(TWMMouse& Message) {
    // Inside is tested against the client rectangle, so while the button holds the capture,
    // dragging out clears FMouseInside and the face comes up again without the press ending.
    const bool Inside = PtInRect(ClientRect(), Message.Pos());
    if (Inside != FMouseInside) {
        FMouseInside = Inside;
        Invalidate();
    }
    TGraphicControl::WMMouseMove(Message);
}

void TToolButton::WMLButtonUp(TWMMouse& Message) {
    // A release always ends the press, whether or not a press was recorded.
    EndPress();
    TGraphicControl::WMLButtonUp(Message);
}

void TToolButton::EndPress() {
    // Idempotent: both the release and the ArmPressEnd callback may call it, and only the first
    // call repaints.
    if (FPressed) {
        FPressed = false;
        Invalidate();
    }
}

void TToolButton::CMMouseEnter(TMessage& Message) {
    // The message is acted on only when its LParam names this control, and it repaints only when
    // the inside state really changes.
    if (Message.LParam == reinterpret_cast<LPARAM>(this) && !FMouseInside) {
        FMouseInside = true;
        Invalidate();
    }
    TGraphicControl::CMMouseEnter(Message);
}

void TToolButton::CMMouseLeave(TMessage& Message) {
    if (Message.LParam == reinterpret_cast<LPARAM>(this) && FMouseInside) {
        FMouseInside = false;
        Invalidate();
    }
    TGraphicControl::CMMouseLeave(Message);
}

void TToolButton::CMHintShow(TCMHintShow& Message) {
    // Without a link the message is left as the base would see it. With one, Result becomes 1 when
    // the link's DoShowHint returns false.
    if (FActionLink && !FActionLink->DoShowHint(Message.HintInfo()->HintStr)) Message.Result = 1;
}

void TToolButton::CMTextChanged(TMessage& Message) {
    // A caption changes the button's size only when the bar shows captions, so relayout is asked
    // for only then.
    TGraphicControl::CMTextChanged(Message);
    TToolBar* B = ToolBar();
    ButtonChanged(B && B->ShowCaptions());
}

void TToolButton::Paint() {
    TCanvas* C = Canvas();
    TToolBar* B = ToolBar();
    const bool Flat = B && B->Flat();
    const TRect All = ClientRect();
    if (IsSeparator()) {
        // A divider always draws an etched line across its middle. A plain separator draws one
        // only on a flat bar, and is otherwise just a gap. For a width of 8, X = 3 and the line
        // spans 3 to 5.
        if (FStyle == tbsDivider || Flat) {
            if (B && B->Vertical()) {
                const int Y = Height() / 2 - 1;
                TRect R = Rect(0, Y, Width(), Y + 2);
                DrawEdge(C, R, EDGE_ETCHED, BF_TOP);
            } else {
                const int X = Width() / 2 - 1;
                TRect R = Rect(X, 0, X + 2, Height());
                DrawEdge(C, R, EDGE_ETCHED, BF_LEFT);
            }
        }
        return;
    }
    // A press shows only while the mouse is inside. Hot means the mouse is over an enabled button;
    // while some control holds the capture, only the button being pressed counts as hot.
    const bool Pressed = FPressed && FMouseInside;
    const bool Hot = FMouseInside && Enabled() && (!GetCaptureControl() || FPressed);
    const bool Sunken = Pressed || FDown;
    TRect Main = All;
    // On a drop-down button the face and content stop short of the 14-pixel arrow part.
    if (FStyle == tbsDropDown) Main.Right -= DropDownWidth;

    // The face and the edges.
    if ((FDown && !Pressed) || FIndeterminate) {
        // A down or indeterminate face is dithered. While the mouse presses it, the face stays
        // plain, and the inset of 1 pixel leaves room for the frame.
        TRect Inside = Main;
        InflateRect(Inside, -1, -1);
        Dither(C, Inside);
    }
    if (FMarked) {
        TRect Inside = Main;
        InflateRect(Inside, -1, -1);
        Fill(C, Inside, clHighlight);
    }
    // On a flat bar, an edge is drawn only when the part is sunken or hot. On other bars every
    // part always has a raised or sunken edge.
    auto Frame = [&](TRect R, bool In, bool Lit) {
        if (Flat) {
            if (In)
                DrawEdge(C, R, BDR_SUNKENOUTER, BF_RECT);
            else if (Lit)
                DrawEdge(C, R, BDR_RAISEDINNER, BF_RECT);
        } else {
            DrawEdge(C, R, In ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
    };
    Frame(Main, Sunken, Hot);
    if (FStyle == tbsDropDown) {
        TRect Arrow = ArrowRect();
        // The arrow part sinks only while its menu shows. Its glyph then moves by one pixel, like
        // pressed content, and turns grey when the button is disabled.
        Frame(Arrow, FArrowPressed, Hot);
        if (FArrowPressed) OffsetRect(Arrow, 1, 1);
        DownArrow(C, Arrow, Enabled() ? clBtnText : clGrayText);
    }

    // The image and the caption.
    TRect Content = Main;
    // The content is inset 2 pixels inside the frame. It moves by one pixel while sunken, so the
    // image and text move with the face.
    InflateRect(Content, -2, -2);
    if (Sunken) OffsetRect(Content, 1, 1);
    TCustomImageList* Images = B ? B->Images() : nullptr;
    bool DisabledLook = !Enabled();
    if (B) {
        // Disabled images replace the drawn disabled look: they are drawn as normal images. Hot
        // images apply only to a hot button, which is always enabled.
        if (!Enabled() && B->DisabledImages()) {
            Images = B->DisabledImages();
            DisabledLook = false;
        } else if (Hot && B->HotImages()) {
            Images = B->HotImages();
        }
    }
    // An index outside the list, including -1, draws no image. Only then are the image sizes 0.
    const bool HasImage = Images && FImageIndex >= 0 && FImageIndex < Images->Count();
    const bool ShowCaption = B && B->ShowCaptions() && !Caption().empty();
    const int ImgW = HasImage ? Images->Width() : 0, ImgH = HasImage ? Images->Height() : 0;
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsClear);
    // The local Caption shadows the member, hence this->Caption(). Disabled text is embossed: a
    // highlight copy offset by (1,1), then the text in the shadow colour over it.
    auto Caption = [&](TRect R, Cardinal Align) {
        const Cardinal Flags = DT_SINGLELINE | DT_VCENTER | Align;
        if (!Enabled()) {
            TRect Lit = R;
            OffsetRect(Lit, 1, 1);
            C->Font()->SetColor(clBtnHighlight);
            DrawText(C, this->Caption(), Lit, Flags);
            C->Font()->SetColor(clBtnShadow);
        }
        DrawText(C, this->Caption(), R, Flags);
    };
    // There are three layouts: the image alone, centred; a list layout, with the image at the left
    // and the text 4 pixels after it; otherwise, the image centred at the top and the caption
    // centred beneath it.
    if (!ShowCaption) {
        if (HasImage)
            Images->Draw(C, Content.Left + (Content.Width() - ImgW) / 2,
                         Content.Top + (Content.Height() - ImgH) / 2, FImageIndex, !DisabledLook);
    } else if (B->List()) {
        // For example, with Content.Left at 2 and a 16-pixel image, the image is drawn at 4 and
        // the text starts at 24.
        int X = Content.Left + 2;
        if (HasImage) {
            Images->Draw(C, X, Content.Top + (Content.Height() - ImgH) / 2, FImageIndex, !DisabledLook);
            X += ImgW + 4;
        }
        Caption(Rect(X, Content.Top, Content.Right, Content.Bottom), DT_LEFT);
    } else {
        int Y = Content.Top + 1;
        if (HasImage) {
            Images->Draw(C, Content.Left + (Content.Width() - ImgW) / 2, Y, FImageIndex, !DisabledLook);
            Y += ImgH + 1;
        }
        Caption(Rect(Content.Left, Y, Content.Right, Content.Bottom), DT_CENTER);
    }
}

// ---- TToolBar -----------------------------------------------------------------------------------------

TToolBar::TToolBar(TComponent* AOwner)
    : TCustomControl(AOwner), FImageChangeLink(std::make_unique<TChangeLink>()),
      FDisabledImageChangeLink(std::make_unique<TChangeLink>()),
      FHotImageChangeLink(std::make_unique<TChangeLink>()) {
    // A change in any of the three image lists relayouts the bar, since image sizes feed into
    // button sizes.
    for (TChangeLink* L : {FImageChangeLink.get(), FDisabledImageChangeLink.get(), FHotImageChangeLink.get()})
        L->OnChange = [this](TObject*) { ButtonsChanged(true); };
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents,
                     csDoubleClicks,    csMenuEvents,   csSetCaption};
    // The defaults are a 150×29 bar aligned to the top, in the button-face colour.
    SetBounds(0, 0, 150, 29);
    SetAlign(alTop);
    SetColor(clBtnFace);
}

TToolBar::~TToolBar() {
    // Each change link is unregistered before the unique_ptr members free it, so no list keeps a
    // pointer to a freed link.
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    if (FDisabledImages) FDisabledImages->UnRegisterChanges(FDisabledImageChangeLink.get());
    if (FHotImages) FHotImages->UnRegisterChanges(FHotImageChangeLink.get());
    FItems.clear();
    FButtons.clear();
}

void TToolBar::Published(TPublisher<TToolBar>& P) {
    P.Property(u"Align", &TToolBar::Align, &TToolBar::SetAlign).Default(alTop);
    P.Property(u"AutoSize", &TToolBar::AutoSize, &TToolBar::SetAutoSize).Default(false);
    P.Property(u"ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight).Default(22);
    P.Property(u"ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth).Default(23);
    P.Property(u"DisabledImages", &TToolBar::DisabledImages, &TToolBar::SetDisabledImages);
    P.Property(u"EdgeBorders", &TToolBar::EdgeBorders, &TToolBar::SetEdgeBorders)
        .Default(TEdgeBorders{ebTop});
    P.Property(u"EdgeInner", &TToolBar::EdgeInner, &TToolBar::SetEdgeInner).Default(esRaised);
    P.Property(u"EdgeOuter", &TToolBar::EdgeOuter, &TToolBar::SetEdgeOuter).Default(esLowered);
    P.Property(u"Flat", &TToolBar::Flat, &TToolBar::SetFlat).Default(false);
    P.Property(u"HotImages", &TToolBar::HotImages, &TToolBar::SetHotImages);
    P.Property(u"Images", &TToolBar::Images, &TToolBar::SetImages);
    P.Property(u"Indent", &TToolBar::Indent, &TToolBar::SetIndent).Default(0);
    P.Property(u"List", &TToolBar::List, &TToolBar::SetList).Default(false);
    P.Property(u"ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions).Default(false);
    P.Property(u"Wrapable", &TToolBar::Wrapable, &TToolBar::SetWrapable).Default(true);
}

// Out-of-range indices, negative ones included, throw EListError instead of reading past the list.
TToolButton* TToolBar::Buttons(int Index) const {
    if (Index < 0 || Index >= ButtonCount())
        throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
    return FButtons[std::size_t(Index)];
}

void TToolBar::ButtonsChanged(bool Relayout) {
    if (Relayout) Realign();
    Invalidate();
}

// The button size scales with the control, by M/D through MulDiv. For example, M=3 and D=2 turn a
// height of 22 into 33. The setters then relayout.
void TToolBar::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    SetButtonWidth(MulDiv(FButtonWidth, M, D));
    SetButtonHeight(MulDiv(FButtonHeight, M, D));
}

void TToolBar::SetButtonWidth(int Value) {
    // Sizes are held at 1 or more, so a scale or a setting of 0 still leaves a visible button.
    Value = std::max(Value, 1);
    if (FButtonWidth == Value) return;
    FButtonWidth = Value;
    ButtonsChanged(true);
}

void TToolBar::SetButtonHeight(int Value) {
    Value = std::max(Value, 1);
    if (FButtonHeight == Value) return;
    FButtonHeight = Value;
    ButtonsChanged(true);
}

// Shared by the three image-list slots, each with its own change link. Field is reassigned before
// the check, so the old list keeps its free notification while any slot still holds it. For
// example, when the same list serves Images and HotImages, clearing HotImages leaves the
// notification in place for Images.
void TToolBar::SetImageList(TCustomImageList*& Field, TCustomImageList* Value, TChangeLink* Link) {
    if (Field == Value) return;
    if (Field) Field->UnRegisterChanges(Link);
    TCustomImageList* Old = Field;
    Field = Value;
    if (Old && Old != FImages && Old != FDisabledImages && Old != FHotImages)
        Old->RemoveFreeNotification(this);
    if (Field) {
        Field->RegisterChanges(Link);
        Field->FreeNotification(this);
    }
    ButtonsChanged(true);
}

void TToolBar::SetImages(TCustomImageList* Value) {
    SetImageList(FImages, Value, FImageChangeLink.get());
}

void TToolBar::SetDisabledImages(TCustomImageList* Value) {
    SetImageList(FDisabledImages, Value, FDisabledImageChangeLink.get());
}

void TToolBar::SetHotImages(TCustomImageList* Value) {
    SetImageList(FHotImages, Value, FHotImageChangeLink.get());
}

// One list may fill several slots, so each slot is checked and cleared separately.
void TToolBar::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FImages) FImages = nullptr;
    if (AComponent == FDisabledImages) FDisabledImages = nullptr;
    if (AComponent == FHotImages) FHotImages = nullptr;
}

void TToolBar::SetShowCaptions(bool Value) {
    if (FShowCaptions == Value) return;
    FShowCaptions = Value;
    ButtonsChanged(true);
}

void TToolBar::SetList(bool Value) {
    if (FList == Value) return;
    FList = Value;
    ButtonsChanged(true);
}

void TToolBar::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    ButtonsChanged(false);
}

void TToolBar::SetWrapable(bool Value) {
    if (FWrapable == Value) return;
    FWrapable = Value;
    ButtonsChanged(true);
}

// A negative indent counts as 0. The indent is where every row starts along the bar.
void TToolBar::SetIndent(int Value) {
    Value = std::max(Value, 0);
    if (FIndent == Value) return;
    FIndent = Value;
    ButtonsChanged(true);
}

// Edge settings affect only the non-client frame, so the buttons are not laid out again here.
void TToolBar::SetEdgeBorders(const TEdgeBorders& Value) {
    if (FEdgeBorders == Value) return;
    FEdgeBorders = Value;
    NonClientChanged();
}

void TToolBar::SetEdgeInner(TEdgeStyle Value) {
    if (FEdgeInner == Value) return;
    FEdgeInner = Value;
    NonClientChanged();
}

void TToolBar::SetEdgeOuter(TEdgeStyle Value) {
    if (FEdgeOuter == Value) return;
    FEdgeOuter = Value;
    NonClientChanged();
}

// Each side named in EdgeBorders gains one pixel for each edge that is not esNone. For example,
// ebTop with a raised inner edge and a lowered outer edge gives a top margin of 2.
TRect TToolBar::NonClientMargins() const {
    TRect M = TCustomControl::NonClientMargins();
    const int Edge = (FEdgeInner != esNone ? 1 : 0) + (FEdgeOuter != esNone ? 1 : 0);
    if (FEdgeBorders.Contains(ebLeft)) M.Left += Edge;
    if (FEdgeBorders.Contains(ebTop)) M.Top += Edge;
    if (FEdgeBorders.Contains(ebRight)) M.Right += Edge;
    if (FEdgeBorders.Contains(ebBottom)) M.Bottom += Edge;
    return M;
}

void TToolBar::WMNCPaint(TMessage& Message) {
    TCustomControl::WMNCPaint(Message);
    Cardinal Edge = 0;
    if (FEdgeOuter == esRaised) Edge |= BDR_RAISEDOUTER;
    if (FEdgeOuter == esLowered) Edge |= BDR_SUNKENOUTER;
    if (FEdgeInner == esRaised) Edge |= BDR_RAISEDINNER;
    if (FEdgeInner == esLowered) Edge |= BDR_SUNKENINNER;
    Cardinal Sides = 0;
    if (FEdgeBorders.Contains(ebLeft)) Sides |= BF_LEFT;
    if (FEdgeBorders.Contains(ebTop)) Sides |= BF_TOP;
    if (FEdgeBorders.Contains(ebRight)) Sides |= BF_RIGHT;
    if (FEdgeBorders.Contains(ebBottom)) Sides |= BF_BOTTOM;
    // Nothing is drawn without an edge style or without a side.
    if (!Edge || !Sides) return;
    DrawOnWindowPicture(this, [&](TCanvas* C) {
        // The edge is drawn over the whole window, non-client area included, not just the client
        // rectangle.
        TRect R = Bounds(0, 0, Width(), Height());
        DrawEdge(C, R, Edge, Sides);
    });
}

void TToolBar::Paint() {
    Fill(Canvas(), ClientRect(), Color());
}

// A duplicate insertion is ignored. FItems keeps the order of insertion, and that order drives the
// layout; FButtons holds only the tool buttons, in the same order.
void TToolBar::InsertItem(TControl* Control) {
    if (std::find(FItems.begin(), FItems.end(), Control) != FItems.end()) return;
    FItems.push_back(Control);
    if (auto* B = dynamic_cast<TToolButton*>(Control)) FButtons.push_back(B);
}

void TToolBar::RemoveItem(TControl* Control) {
    std::erase(FItems, Control);
    // For a control that is not a tool button, the cast yields null, which FButtons never holds,
    // so only FItems changes.
    std::erase(FButtons, static_cast<TToolButton*>(dynamic_cast<TToolButton*>(Control)));
}

// Keeps both lists in step with the children as they are added and removed.
void TToolBar::CMControlChange(TCMControlChange& Message) {
    TCustomControl::CMControlChange(Message);
    if (Message.Inserting())
        InsertItem(Message.Control());
    else
        RemoveItem(Message.Control());
}

void TToolBar::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // Fonts affect button sizes only through the captions, so relayout happens only while captions
    // are shown.
    if (FShowCaptions) ButtonsChanged(true);
}

// FLastAlign remembers the previous alignment, so relayout happens only when the bar turns between
// horizontal and vertical.
void TToolBar::RequestAlign() {
    TCustomControl::RequestAlign();
    // Turning between a horizontal and a vertical bar lays the buttons out again.
    const bool WasVertical = FLastAlign == alLeft || FLastAlign == alRight;
    FLastAlign = Align();
    if (WasVertical != Vertical()) Realign();
}

// The measure ignores the hotkey marker. When measuring throws, each character counts 7 pixels and
// the height is 13; "Save" gives 28.
int TToolBar::CaptionWidth(const String& Caption, int* Height) {
    const String Text = StripHotkey(Caption);
    TSize Size;
    try {
        Size = FontTextSize(Font(), Text);
    } catch (const Exception&) {
        // No fonts without the GUI application: a fixed cell.
        if (Height) *Height = 13;
        return int(Text.size()) * 7;
    }
    if (Height) *Height = Size.cy;
    return Size.cx;
}

// List layout: image, then a 4-pixel gap, then the text, plus 8. Otherwise: the wider of image and
// text, plus 8. Never narrower than ButtonWidth. For ImgW 16 and TextW 30, this gives 58 in list
// layout and 38 otherwise.
int TToolBar::ButtonWidthFor(int TextW) const {
    const int ImgW = FImages ? FImages->Width() : 0;
    if (FList) return std::max(FButtonWidth, ImgW + (ImgW ? 4 : 0) + TextW + 8);
    return std::max(FButtonWidth, std::max(ImgW, TextW) + 8);
}

// Without shown captions, or with no button that has one, the size is the bar's ButtonWidth by
// ButtonHeight. Otherwise the widest caption sets the width. TextH is the height of the last
// caption measured. With ImgH 16, TextH 13 and a height of 22, list layout keeps 22 and the other
// layout gives 37.
TSize TToolBar::ButtonSize() {
    TSize S{FButtonWidth, FButtonHeight};
    if (!FShowCaptions) return S;
    int TextW = 0, TextH = 0;
    bool Any = false;
    for (TToolButton* B : FButtons) {
        if (B->IsSeparator() || B->Caption().empty()) continue;
        Any = true;
        TextW = std::max(TextW, CaptionWidth(B->Caption(), &TextH));
    }
    if (!Any) return S;
    const int ImgH = FImages ? FImages->Height() : 0;
    S.cx = ButtonWidthFor(TextW);
    S.cy = FList ? std::max(S.cy, std::max(ImgH, TextH) + 6) : std::max(S.cy, ImgH + TextH + 8);
    return S;
}

// Places the visible items in FItems order, in rows along the bar (columns on a vertical bar).
// FRowCount and FExtent are recorded for auto-sizing. The rectangle the framework passes in is not
// used.
void TToolBar::AlignControls(TControl*, TRect& Rect) {
    const TSize Button = ButtonSize();
    const TRect Client = ClientRect();
    const bool Down = Vertical();
    // Along: the direction the buttons follow each other; Across: the rows (columns).
    const int Room = Down ? Client.Height() : Client.Width();
    int Along = FIndent, Across = 0, Rows = 1;
    const int RowSize = Down ? Button.cx : Button.cy;
    int MaxAlong = 0;
    bool RowEmpty = true;
    auto NewRow = [&] {
        Along = FIndent;
        Across += RowSize;
        ++Rows;
        RowEmpty = true;
    };
    for (TControl* C : FItems) {
        if (!C->Visible()) continue;
        auto* B = dynamic_cast<TToolButton*>(C);
        int W = C->Width(), H = C->Height();
        if (B) {
            if (B->IsSeparator()) {
                W = Down ? Button.cx : B->FSeparatorSize;
                H = Down ? B->FSeparatorSize : Button.cy;
            } else {
                // An auto-sized button is as wide as its own caption needs, the others as the
                // widest caption.
                const bool Own = B->AutoSize() && FShowCaptions && !B->Caption().empty() && !Down;
                W = (Own ? ButtonWidthFor(CaptionWidth(B->Caption(), nullptr)) : Button.cx) +
                    (B->Style() == tbsDropDown ? DropDownWidth : 0);
                H = Button.cy;
            }
        }
        const int Length = Down ? H : W;
        // A new row starts only when wrapping is on and the row already holds something, so an
        // item longer than the room is still placed. With a room of 100 and 23-pixel buttons, the
        // fifth button reaches 92 + 23 > 100 and starts row two.
        if (FWrapable && !RowEmpty && Along + Length > Room) NewRow();
        int X, Y;
        if (Down) {
            // Other controls keep their own size and are centred across the row. Buttons fill the
            // row's full depth.
            X = Across + (B ? 0 : std::max((Button.cx - W) / 2, 0));
            Y = Along;
        } else {
            X = Along;
            Y = Across + (B ? 0 : std::max((Button.cy - H) / 2, 0));
        }
        // The scope guard clears FPlacing even if SetBounds throws, so later outside SetBounds
        // calls still record a separator's length.
        if (B) B->FPlacing = true;
        {
            TScopeExit Placed([&] {
                if (B) B->FPlacing = false;
            });
            C->SetBounds(X, Y, W, H);
        }
        Along += Length;
        MaxAlong = std::max(MaxAlong, Along);
        RowEmpty = false;
        // A Wrap button ends its row whether or not room is left.
        if (B && B->Wrap()) NewRow();
    }
    // A wrap after the last item starts no row of its own, so it is not counted.
    if (RowEmpty && Rows > 1) --Rows; // a wrap after the last button starts no row
    FRowCount = Rows;
    // FExtent is the area the rows take up. CanAutoSize reads it when AdjustSize runs.
    FExtent = Down ? TSize{Rows * RowSize, MaxAlong} : TSize{MaxAlong, Rows * RowSize};
    (void)Rect;
    if (AutoSize()) AdjustSize();
}

// Only the across size changes: the height of a horizontal bar, the width of a vertical one. The
// frame's size is added to the extent. For example, Height 31 with a client height of 29 and an
// extent height of 44 becomes 46.
bool TToolBar::CanAutoSize(int& NewWidth, int& NewHeight) {
    const TRect Client = ClientRect();
    if (Vertical())
        NewWidth = Width() - Client.Width() + FExtent.cx;
    else
        NewHeight = Height() - Client.Height() + FExtent.cy;
    return true;
}
