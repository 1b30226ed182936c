/*
 * Implements a data-aware combo edit with a button inside its edge, and a combo box that drops
 * down a list box inside an unowned hint window. The button and its holder window reach the owning
 * combo through Combo() and EditControl. Through it they pick the painting, repaint the parent
 * under flat or transparent buttons and toggle the drop-down. The combo box keeps Items (entries
 * split at a tab into display and value), the list box lines that ApplyList builds from Items and
 * the history, and FItemIndex. DirtyListBox asks ListBoxItemsNeeded for a rebuild. One global
 * mouse hook closes an open list when a press lands elsewhere.
 */
#include "dataaware/edits/daDBCombo.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Messages.h"

#include <algorithm>

// ---- TdaComboDlgButton -------------------------------------------------------------------------------

TdaDBCustomCombo* TdaComboDlgButton::Combo() const {
    // The owner is a combo only when TdaDBCustomCombo created the button; with any other owner the
    // methods below fall back to plain button behaviour.
    return dynamic_cast<TdaDBCustomCombo*>(Owner());
}

bool TdaComboDlgButton::OwnerThemed() {
    TdaDBCustomCombo* C = Combo();
    return C && C->IsThemedListLook();
}

bool TdaComboDlgButton::ArrowOnly() {
    TdaDBCustomCombo* C = Combo();
    // The arrow-only look needs themes active on a recent system and no themed list look. Even
    // then it applies only while the combo's frame is disabled or not transparent.
    if (!C || !daThemesActive(C) || !daIsVistaOrLater() || C->IsThemedListLook()) return false;
    TdaEditFrame* F = C->Frame();
    return !F->Enabled() || !F->Transparent();
}

bool TdaComboDlgButton::OwnerHot() {
    TdaDBCustomCombo* C = Combo();
    return C && C->MouseInControl();
}

bool TdaComboDlgButton::OwnerDroppedDown() {
    TdaDBCustomCombo* C = Combo();
    return C && C->ReadDroppedDown();
}

void TdaComboDlgButton::Paint() {
    TdaDBCustomCombo* C = Combo();
    if (!C) {
        TdaComboButton::Paint();
        return;
    }
    // Nothing is drawn while the combo's SkipUpdate flag is raised.
    if (C->SkipUpdate) return;
    // A copy painted for a grid cell at run time (csPaintCopy) gets no button at all.
    if (ControlState().Contains(csPaintCopy) && !ComponentState().Contains(csDesigning) && daParentIsGrid(C))
        return;
    UpdateStateForPaint();
    // The hover state is copied to the combo, where PaintButton reads it to decide whether a flat
    // ellipsis button loses its edge.
    C->FMouseInButtonControl = FMouseInControl;
    const bool Themed = daThemesActive(C);
    const bool GridParent = daIsKindOf(HostGridOf(C), u"TdaDBGrid");
    const TdaButtonEffects* Effects = C->ButtonEffects();
    // PaintButton clears UseDefault when it drew the button itself. For cbsCustom it leaves it
    // set, and the base painting below runs.
    bool UseDefault = true;
    // An open drop-down keeps its button pushed.
    const TButtonState Look = C->ReadDroppedDown() && FState == bsUp ? bsDown : FState;
    // The combo draws the button itself without themes when the glyph is empty, the mouse is over
    // it, the combo has focus or it sits in a TdaDBGrid. A transparent down-arrow button is left
    // out, because it keeps the glyph built by UpdateButtonGlyph.
    if (!Themed && (Glyph()->Empty() || FMouseInControl || C->HasFocus() || GridParent) &&
        !(Effects->Transparent() && C->ButtonStyle() == cbsDownArrow))
        C->PaintButton(Canvas(), ClientRect(), UseDefault, ControlState(), Look);
    if (UseDefault) {
        SetEllipsis(C->ButtonStyle() == cbsEllipsis);
        TdaComboButton::Paint();
    }
    // The edge follows Look, so an open drop-down shows a sunken edge even while the button's own
    // state is up.
    if (!Themed && (FMouseInControl || !Effects->Flat() || C->HasFocus() || GridParent)) {
        TRect R = ClientRect();
        DrawEdge(Canvas(), R, Look == bsDown ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
}

// With Patch[2] off the press itself opens and closes the drop-down.
void TdaComboDlgButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaDBCustomCombo* C = Combo();
    // With Patch[2] set, the press only does the base handling; ButtonClick then toggles on the
    // click.
    if (!C || C->Patch[2]) {
        TdaComboButton::MouseDown(Button, Shift, X, Y);
        if (C) C->RefreshUnderButton();
        return;
    }
    const bool WasOpen = C->ReadDroppedDown();
    // A press on an open list that lost the focus takes it back first; where it cannot, the press
    // is ignored. A press that opens the list leaves the focus where it is.
    if (WasOpen && !C->Focused()) {
        if (C->CanFocus()) C->SetFocus();
        if (!C->Focused()) return;
    }
    TdaComboButton::MouseDown(Button, Shift, X, Y);
    if (!daIsParentTransparent(this)) Repaint();
    // A list that the base press already opened stays open, because toggling here would close it
    // again at once.
    if (!WasOpen && C->ReadDroppedDown()) return;
    // Only the left button toggles; other buttons get just the press handling above.
    if (Button != mbLeft) return;
    if (C->ReadDroppedDown())
        C->CloseUpByButton();
    else
        C->DropDown();
}

void TdaComboDlgButton::MouseMove(TShiftState Shift, int X, int Y) {
    TdaComboButton::MouseMove(Shift, X, Y);
    // Only a drag that began on the button, and so holds the mouse capture, is passed on to the
    // combo.
    if (TdaDBCustomCombo* C = Combo(); C && MouseCapture()) C->ButtonMouseMove(Shift, X, Y);
}

void TdaComboDlgButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TdaComboButton::MouseUp(Button, Shift, X, Y);
    if (TdaDBCustomCombo* C = Combo()) C->RefreshUnderButton();
}

TBtnWinControl::TBtnWinControl(TComponent* AOwner) : TWinControl(AOwner) {
    // EditControl is null when the owner is not a combo; the handlers then act as a plain
    // TWinControl.
    EditControl = dynamic_cast<TdaDBCustomCombo*>(AOwner);
    SetControlStyle(ControlStyle().Include(csReplicatable));
}

void TBtnWinControl::WMEraseBkgnd(TWMEraseBkgnd& Message) {
    TdaDBCustomCombo* C = EditControl;
    if (!C) return TWinControl::WMEraseBkgnd(Message);
    // Result 1 reports the background as erased, so nothing is painted under the button in these
    // cases.
    if (C->IsThemedListLook() || C->SkipUpdate) {
        Message.Result = 1;
        return;
    }
    const bool GridCopy = daIsGridPaintCopy(C);
    // Only a transparent combo or a grid paint copy takes the path below; every other combo erases
    // normally.
    if (!GridCopy && !C->isTransparentEffective()) return TWinControl::WMEraseBkgnd(Message);
    const TdaButtonEffects* Effects = C->ButtonEffects();
    if (!GridCopy && (Effects->Flat() || Effects->Transparent()) &&
        C->Button()->ControlState().Contains(csLButtonDown) && C->Parent() &&
        C->Parent()->HandleAllocated()) {
        TRect R = BoundsRect();
        // The holder's bounds are relative to the combo, so they are shifted by the combo's
        // position into the parent's client coordinates.
        OffsetRect(R, C->Left(), C->Top());
        InvalidateRect(C->Parent()->WindowHandle(), &R, false);
        // The parent's painting must not paint the button and its holder again meanwhile.
        TFlagScope Skip(C->SkipUpdate);
        C->Parent()->Update();
    }
    Message.Result = 1;
}

void TBtnWinControl::CMMouseLeave(TMessage& Message) {
    TWinControl::CMMouseLeave(Message);
    TdaDBCustomCombo* C = EditControl;
    // A non-flat button, or a combo with focus, keeps its look when the mouse leaves, so nothing
    // is repainted.
    if (!C || !C->ButtonEffects()->Flat() || C->HasFocus()) return;
    if (C->isTransparentEffective())
        daInvalidateUnderEditButton(this, C, C->BorderStyle() != Controls::bsNone);
    Invalidate();
}

// ---- TdaDBCustomCombo --------------------------------------------------------------------------------

TdaDBCustomCombo::TdaDBCustomCombo(TComponent* AOwner) : TdaDBCustomEdit(AOwner) {
    // The holder is parented to the combo and the button to the holder, so the button moves and
    // clips with the holder.
    FBtnControl = new TBtnWinControl(this);
    FBtnControl->SetParent(this);
    // The starting holder width is the scroll bar width plus 4, at least 17; a 17-pixel scroll bar
    // gives 21. PositionButton sets the final bounds.
    FBtnControl->SetBounds(0, 0, std::max(GetSystemMetrics(SM_CXVSCROLL) + 4, 17), 17);
    FButton = new TdaComboDlgButton(this);
    FButton->SetControlStyle(FButton->ControlStyle().Include(csReplicatable));
    FButton->SetParent(FBtnControl);
    FButton->SetBounds(0, 0, FBtnControl->Width(), FBtnControl->Height());
    // The button then narrows to the default width, which PositionButton copies onto the holder.
    FButton->SetWidth(DefaultButtonWidth());
    FButton->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    // The effects object knows both the combo and the button. Its refresh rebuilds the arrow glyph
    // whenever the flat or transparent settings change.
    FButtonEffects = std::make_unique<TdaComboButtonEffects>(this, FButton);
    FButtonEffects->OnRefresh = [this] { UpdateButtonGlyph(); };
    // A combo made in code at the edit's own default size is never resized: its button goes to
    // the right now, not only on a resize or when loaded.
    PositionButton();
}

TdaDBCustomCombo::~TdaDBCustomCombo() = default;

int TdaDBCustomCombo::DefaultButtonWidth() const {
    // The system scroll bar width, but never less than 15 pixels.
    return std::max(GetSystemMetrics(SM_CXVSCROLL), 15);
}

void TdaDBCustomCombo::SetButtonStyle(TdaComboButtonStyle Value) {
    if (FButtonStyle == Value) return;
    FButtonStyle = Value;
    UpdateButtonGlyph();
    FButton->Invalidate();
}

void TdaDBCustomCombo::SetLimitEditRect(bool Value) {
    if (FLimitEditRect == Value) return;
    FLimitEditRect = Value;
    // ES_MULTILINE is a creation style, so the window is rebuilt for CreateParams to apply it.
    RecreateWnd();
}

void TdaDBCustomCombo::CreateParams(TCreateParams& Params) {
    TdaDBCustomEdit::CreateParams(Params);
    // WS_CLIPCHILDREN keeps the edit's own painting off the button holder. A Windows edit control
    // honours EM_SETRECTNP only when it is multiline, so LimitEditRect adds ES_MULTILINE.
    Params.Style &= ~Cardinal(ES_AUTOVSCROLL | ES_WANTRETURN);
    Params.Style |= WS_CLIPCHILDREN;
    if (FLimitEditRect) Params.Style |= ES_MULTILINE;
}

void TdaDBCustomCombo::SetButtonGlyph(TBitmap* Value) {
    FButton->SetGlyph(Value);
    FButton->Invalidate();
}

void TdaDBCustomCombo::UpdateButtonGlyph() {
    // cbsCustom keeps the glyph given through SetButtonGlyph, and any other style that is neither
    // flat nor transparent keeps whatever glyph it has.
    if (FButtonStyle == cbsCustom) return;
    if ((FButtonEffects->Flat() || FButtonEffects->Transparent()) && FButtonStyle == cbsDownArrow) {
        // A small black arrow on the glyph's transparent colour.
        TBitmap Arrow;
        // In a 7x4 bitmap each row is one pixel narrower on each side: row 0 spans x 0 to 6, row 1
        // spans 1 to 5, and row 3 only x 3. The result is a down-pointing triangle.
        Arrow.SetSize(7, 4);
        Arrow.Canvas()->Brush()->SetColor(clOlive);
        Arrow.Canvas()->FillRect(TRect(0, 0, 7, 4));
        for (int Row = 0; Row < 4; ++Row)
            for (int X = Row; X < 7 - Row; ++X)
                Arrow.Canvas()->SetPixels(X, Row, clBlack);
        FButton->SetGlyph(&Arrow);
    }
}

bool TdaDBCustomCombo::IsThemedListLook() const {
    return TdaDBCustomEdit::IsThemedListLook() && !FButtonEffects->Flat();
}

void TdaDBCustomCombo::PaintButton(TCanvas* Canvas, const TRect& Rect, bool& UseDefault,
                                   TControlState ControlState, TButtonState ButtonState) {
    // cbsCustom leaves UseDefault set, so the button paints its own glyph.
    if (FButtonStyle == cbsCustom) return;
    UseDefault = false;
    if (FButtonStyle == cbsDownArrow) {
        daDrawComboButton(Canvas, Rect, ButtonState, ControlState, Enabled());
        return;
    }
    // A flat ellipsis button drops its edge unless the mouse is over it or the combo has focus.
    const bool NoEdge = FButton->Flat() && !FMouseInButtonControl && !HasFocus();
    daDrawEllipsisButton(Canvas, Rect, ButtonState, ControlState, FButtonEffects->Transparent(), NoEdge);
}

void TdaDBCustomCombo::RefreshUnderButton() {
    // Only a flat or transparent button shows the parent through it, so only then is the parent
    // area under the holder invalidated. The button itself repaints in every case.
    if ((FButtonEffects->Flat() || FButtonEffects->Transparent()) && Parent() &&
        Parent()->HandleAllocated()) {
        TRect R = FBtnControl->BoundsRect();
        OffsetRect(R, Left(), Top());
        InvalidateRect(Parent()->WindowHandle(), &R, false);
        // A transparent parent is only invalidated, not forced to paint at once.
        if (!daIsParentTransparent(FBtnControl)) Parent()->Update();
    }
    FButton->Repaint();
}

void TdaDBCustomCombo::SetButtonWidth(int Value) {
    if (FButtonWidth == Value) return;
    FButtonWidth = Value;
    // A width of 0 stands for the default; FButtonWidth keeps the 0, so Loaded applies the default
    // again.
    FButton->SetWidth(Value ? Value : DefaultButtonWidth());
    PositionButton();
}

bool TdaDBCustomCombo::ReadShowButton() const {
    return FBtnControl->Visible();
}

void TdaDBCustomCombo::WriteShowButton(bool Value) {
    if (FBtnControl->Visible() == Value) return;
    FBtnControl->SetVisible(Value);
    // While the owner is loading, the text rectangle is left alone; Loaded sets it later through
    // PositionButton.
    if (!Owner() || !Owner()->ComponentState().Contains(csLoading)) SetEditRect();
    Invalidate();
}

bool TdaDBCustomCombo::IsTextEditable() const {
    // A drop-down list takes typing only while its drop-down is open.
    return FStyle != daDBCombo::csDropDownList || ReadDroppedDown();
}

int TdaDBCustomCombo::ReadButtonAreaWidth() const {
    return FBtnControl->Width();
}

int TdaDBCustomCombo::ReadTextRightEdge() const {
    // As the text is laid out: a mirrored edit paints on a mirrored canvas.
    return ClientMirrored(FBtnControl->BoundsRect()).Left - 1;
}

// The holder stands inside the right edge (the left one right to left): inside the 3-D border,
// or inside the frame the edit draws in its client area.
void TdaDBCustomCombo::PositionButton() {
    const int W = FButton->Width();
    const bool Framed = Frame()->IsFrameEffective();
    const bool ThreeD = BorderStyle() != Controls::bsNone && Ctl3D();
    const int CH = ClientHeight();
    int X, H;
    if (UseRightToLeftAlignment()) {
        // Right to left, the holder sits at x 0 inside a 3-D border, or at x 1 otherwise.
        X = ThreeD ? 0 : 1;
        H = CH - (Framed ? (ThreeD ? 2 : 4) : 0);
    } else {
        // A one-pixel border without 3-D counts from the client area's edge, so that the border
        // does not cut off the button's right edge.
        X = ThreeD ? Width() - W - 4 : ClientWidth() - W - (Framed ? 2 : 0);
        H = CH - (Framed ? (ThreeD ? 2 : 4) : 0);
    }
    FBtnControl->SetBounds(X, Framed ? 2 : 0, W, H);
    // Without a border the button reaches one pixel above the holder, to the edit's top edge.
    if (BorderStyle() == Controls::bsNone)
        FButton->SetBounds(0, -1, W, FBtnControl->Height() + 1);
    else
        FButton->SetBounds(0, 0, W, FBtnControl->Height());
    // The text rectangle depends on the holder's new bounds, so it is computed after them.
    SetEditRect();
}

void TdaDBCustomCombo::SetEditRect() {
    // EM_SETRECTNP needs a window. Until one exists nothing is set, and PositionButton calls this
    // again from Resize and Loaded.
    if (!HandleAllocated()) return;
    // The text stops one pixel left of ReadTextRightEdge. A holder at x 100 therefore ends the
    // text at 98; without a button the text ends at the client width minus 2.
    TRect Loc(0, 0, ReadShowButton() ? ReadTextRightEdge() - 1 : ClientWidth() - 2, ClientHeight() + 1);
    if (Frame()->IsFrameEffective()) {
        Frame()->GetEditRectForFrame(Loc);
    } else if (BorderStyle() == Controls::bsNone) {
        // A borderless combo gets a 2-pixel inset, or 1 inside the inspector.
        Loc.Left = Loc.Top = daParentIsInspector(this) ? 1 : 2;
    }
    // Right to left the text keeps clear of the button at the left edge.
    Loc = ClientMirrored(Loc);
    // The NP form sets the formatting rectangle without redrawing; the next paint shows the
    // change.
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

void TdaDBCustomCombo::Resize() {
    TdaDBCustomEdit::Resize();
    PositionButton();
}

void TdaDBCustomCombo::Loaded() {
    // A stored width of 0 means the default, which depends on the system scroll bar width, so it
    // is applied after loading.
    if (FButtonWidth == 0) FButton->SetWidth(DefaultButtonWidth());
    PositionButton();
    TdaDBCustomEdit::Loaded();
}

// The custom dialog of an ellipsis button; descendants drop down their own lists instead.
void TdaDBCustomCombo::DropDown() {
    // Without a dialog handler nothing opens, and ReadDroppedDown stays false.
    if (!OnCustomDlg) return;
    FDroppedDown = true;
    Invalidate();
    FButton->Invalidate();
    // The scope guard resets FDroppedDown and repaints even when the handler throws.
    TScopeExit Done([this] {
        FDroppedDown = false;
        // The focus came back while the dialog had it open for typing: a list style shows
        // no caret again.
        UpdateTextWidget();
        Invalidate();
        FButton->Invalidate();
    });
    // With FAutoEnableEdit and a dataset present, editing starts before the dialog, so the
    // dialog's choice can be written to the field.
    if (FAutoEnableEdit && DataSource() && DataSource()->DataSet()) StartEditing();
    OnCustomDlg(this);
}

void TdaDBCustomCombo::CloseUp(bool Accept) {
    // The base close only marks the text modified on accept; the combo box overrides this.
    if (Accept) WriteModified(true);
}

void TdaDBCustomCombo::ButtonClick(TObject*) {
    // Only with Patch[2] set does the click toggle; otherwise the button's MouseDown does it.
    if (!Patch[2]) return;
    if (ReadDroppedDown()) {
        CloseUp(true);
        return;
    }
    // The focus is taken first unless the themed list look is on.
    if (CanFocus() && !IsThemedListLook() && !Focused()) SetFocus();
    // An MDI child that is not the active one gets the focus only later: being its active
    // control is enough there.
    auto* Form = dynamic_cast<TCustomForm*>(GetParentForm(this, false));
    if (Focused() || IsThemedListLook() ||
        (Form && Form->FormStyle() == fsMDIChild && Form->ActiveControl() == this))
        DropDown();
}

bool TdaDBCustomCombo::HandleDropDownKeys(Word& Key, TShiftState Shift) {
    const bool Alt = Shift.Contains(ssAlt);
    // F4 without Alt, or Alt with Up or Down, toggles the drop-down. Setting Key to 0 keeps the
    // edit's own handling from acting on the key.
    if ((Key == VK_F4 && !Alt) || (Alt && (Key == VK_UP || Key == VK_DOWN))) {
        if (ReadDroppedDown())
            CloseUp(true);
        else
            DropDown();
        Key = 0;
        return true;
    }
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && ReadDroppedDown() && !Alt) {
        // Return closes and accepts, Escape closes without accepting.
        CloseUp(Key == VK_RETURN);
        // The key press reads the character still (Escape's takes the text back).
        LeaveKeyCharacters(Key);
        return true;
    }
    return false;
}

void TdaDBCustomCombo::KeyDown(Word& Key, TShiftState Shift) {
    // A physically held Alt is added even when the shift state passed in lacks it.
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    HandleDropDownKeys(Key, Shift);
    TdaDBCustomEdit::KeyDown(Key, Shift);
    // An editing key does not edit a text that takes no typing; its character still comes, for
    // the key press to pick a line by.
    if (Key != 0 && !IsTextEditable() &&
        (Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE || (Key >= 48 && Key <= 111) || Key > 145))
        LeaveKeyCharacters(Key);
}

void TdaDBCustomCombo::KeyPress(Char& Key) {
    // A Tab in a masked combo never reaches the edit's key press.
    if (Key == u'\t' && IsMasked()) return;
    TdaDBCustomEdit::KeyPress(Key);
}

void TdaDBCustomCombo::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A list-style edit opens and closes with a click anywhere on its text.
        if (!IsTextClickable()) {
            // The press is handled here and never reaches the edit, so the edit's caret and
            // selection logic does not see it.
            ToggleByMousePress(Message);
            return;
        }
        break;
    case WM_LBUTTONUP:
        // A text that takes no clicks drops any mouse capture when the button is released.
        if (!IsTextClickable() && MouseCapture()) SetMouseCapture(false);
        break;
    case CM_ENABLEDCHANGED:
        TdaDBCustomEdit::WndProc(Message);
        // The button's enabled state follows the combo's after the base has applied the change.
        FButton->SetEnabled(Enabled());
        return;
    case CM_ENTER:
    case CM_EXIT:
        // A flat button draws its edge only while the combo has the focus.
        TdaDBCustomEdit::WndProc(Message);
        if (ButtonEffects()->Flat()) {
            // On entry the button is placed again; on entry and exit alike it repaints, because
            // its edge depends on the focus.
            if (Message.Msg == CM_ENTER) PositionButton();
            FButton->Invalidate();
        }
        return;
    case WM_PAINT:
        // The button is drawn over what the edit painted; in the inspector it waits its turn.
        TdaDBCustomEdit::WndProc(Message);
        FButton->Invalidate();
        if (!daParentIsInspector(this)) FButton->Update();
        return;
    case CM_BIDIMODECHANGED:
        // A direction that comes after the bounds (set here, or from a right-to-left parent)
        // moves the button to the other edge, and the text with it.
        TdaDBCustomEdit::WndProc(Message);
        PositionButton();
        return;
    default:
        break;
    }
    TdaDBCustomEdit::WndProc(Message);
}

// The press opens or closes the drop-down in place of the edit's own handling, and still does
// what that handling tells others: the click on release and the mouse-down event. In a grid, and
// with the themed list look, the press does not take the focus first.
void TdaDBCustomCombo::ToggleByMousePress(TMessage& Message) {
    const TWMMouse M(Message);
    // The host check looks for a TdaCustomDBGrid, which skips the focus step below.
    const bool InGrid = daIsKindOf(HostGridOf(this), u"TdaCustomDBGrid");
    bool Toggle = true;
    if (!InGrid && !IsThemedListLook()) {
        if (CanFocus() && !Focused()) SetFocus();
        // Outside a grid, the press toggles only when the list is already open or the focus was
        // obtained; a press that cannot focus the combo changes nothing.
        Toggle = ReadDroppedDown() || Focused();
    }
    if (Toggle) {
        if (ReadDroppedDown())
            CloseUp(true);
        else
            DropDown();
        // PendClick stands in for the click the edit would have sent on release.
        if (ControlStyle().Contains(csClickEvents)) PendClick();
    }
    if (ControlStyle().Contains(csNoStdEvents)) return;
    TShiftState Shift = KeysToShiftState(M.Keys());
    if (Message.Msg == WM_LBUTTONDBLCLK) Shift.Include(ssDouble);
    // The mouse-down event gets the message's client coordinates, with ssDouble added for a double
    // click.
    MouseDown(mbLeft, Shift, M.XPos(), M.YPos());
}

// ---- TdaComboStringList / TdaPopupListbox ----------------------------------------------------------------

void TdaComboStringList::Changed() {
    TStringList::Changed();
    // Any change to Items marks the lines stale, so ListBoxItemsNeeded rebuilds them the next time
    // they are needed.
    if (Combo) Combo->DirtyListBox = true;
}

TdaPopupListbox::TdaPopupListbox(TComponent* AOwner) : TCustomListBox(AOwner) {
    SetControlStyle(ControlStyle().Include(csReplicatable));
    SetControlStyle(ControlStyle().Include(csNoDesignVisible));
}

// The typing search: the combo's text with the key applied as an edit applies it, or (owner
// drawn) the keys typed within 1.5 seconds of each other.
void TdaPopupListbox::KeyPress(Char& Key) {
    auto* Combo = dynamic_cast<TdaDBCustomComboBox*>(Owner());
    // For a non-combo owner, and for control characters other than Backspace, the list box's own
    // handling runs. Escape also clears the typed search.
    if (!Combo || !(Key == u'\b' || Key >= 32)) {
        if (Key == 27) FSearchText.clear();
        TCustomListBox::KeyPress(Key);
        return;
    }
    if (Combo->IsOwnerDrawn()) {
        const Cardinal Now = GetTickCount();
        // Cardinal subtraction keeps the 1500-millisecond test right across a tick-count wrap; a
        // longer pause starts a new search.
        if (Now - FSearchTickCount > 1500) FSearchText.clear();
        FSearchTickCount = Now;
        FSearchText += Key;
    } else {
        const String T = Combo->Text();
        const int S = Combo->SelStart(), N = Combo->SelLength();
        if (Key == u'\b') {
            // With a selection, Backspace removes the selected text; otherwise it removes the
            // character before the caret, and at position 0 the text stays. For example, "abcd"
            // with the caret at 2 becomes "acd".
            if (N > 0)
                FSearchText = T.substr(0, S) + T.substr(S + N);
            else if (S > 0)
                FSearchText = T.substr(0, S - 1) + T.substr(S);
            else
                FSearchText = T;
        } else {
            // The key replaces the selection. For example, "abc" with the caret at 1 and no
            // selection, typing x, gives "axbc".
            FSearchText = T.substr(0, S) + String(1, Key) + T.substr(std::min<size_t>(T.size(), S + N));
        }
    }
    // At most 255 characters of the search are used.
    const String Search = FSearchText.substr(0, 255);
    const int Previous = ItemIndex();
    int Found = -1;
    const int Count = Items()->Count();
    // The search starts after the recent lines at the top and wraps around, so a line from Items
    // wins over its history copy. With 3 recent lines and 10 lines in all, it tries 3 to 9, then 0
    // to 2.
    const int First = std::max(0, Combo->EffectiveMRUCount());
    // An empty search finds nothing and leaves Found at -1.
    for (int K = 0; K < Count && !Search.empty(); ++K) {
        const int Line = (First + K) % Count;
        if (StartsText(Search, Items()->Strings(Line))) {
            Found = Line;
            break;
        }
    }
    if (Found >= 0) SetItemIndex(Found);
    const bool Back = Key == u'\b';
    const bool ListStyle = Combo->Style() == csDropDownList;
    // An owner-drawn combo is not typed into: the search only moves the highlight.
    const bool Typed = !ListStyle && !Combo->IsOwnerDrawn();
    // Backspace in a list-style combo moves the start of the selection back, to the end.
    auto StepBack = [&] {
        // For example, text "Paris" with SelStart 3 becomes start 2 and length 3, selecting "ris".
        const int Start = std::max(0, Combo->SelStart() - 1);
        Combo->SetSelStart(Start);
        Combo->SetSelLength(static_cast<int>(Combo->Text().size()) - Start);
    };
    if (Found < 0) {
        if (Back && ListStyle) {
            if (FSearchText.empty() && Combo->ShowMatchText()) StepBack();
        } else if (Back && Typed) {
            // The caret stays where the deleted text was.
            const int Caret = Combo->SelLength() > 0 ? Combo->SelStart() : std::max(0, Combo->SelStart() - 1);
            SetItemIndex(-1);
            Combo->SetText(FSearchText);
            Combo->SetSelStart(Caret);
        } else if (!ListStyle && Combo->DroppedDown()) {
            SetItemIndex(-1);
        }
    } else if (Back) {
        const String Line = Items()->Strings(Found);
        if (ListStyle) {
            // When the text equals the found line, only the selection steps back. When the text
            // begins with the line, the shorter line is shown with the caret at its end. Otherwise
            // the highlight returns to where it was and the selection steps back.
            if (daSameText(Combo->Text(), Line)) {
                StepBack();
            } else if (StartsText(Line, Combo->Text())) {
                Combo->SetText(Line);
                Combo->SetSelStart(static_cast<int>(Line.size()));
            } else {
                SetItemIndex(Previous);
                StepBack();
            }
        } else if (Typed) {
            Combo->SetText(FSearchText);
            Combo->SetSelStart(static_cast<int>(FSearchText.size()));
            // The highlight stays only when the remaining text is exactly its line.
            if (Combo->DroppedDown() && !daSameText(FSearchText, Line)) SetItemIndex(-1);
        }
    }
    // Key is always zeroed, so the caller sees the key as handled by the search.
    Key = 0;
}

// ---- TdaDBCustomComboBox -----------------------------------------------------------------------------

TdaDBCustomComboBox::TdaDBCustomComboBox(TComponent* AOwner)
    : TdaDBCustomCombo(AOwner), FItems(std::make_unique<TdaComboStringList>()),
      FHistoryList(std::make_unique<TdaHistoryList>()) {
    // Both helpers get a back pointer to this combo; the string list uses it to set DirtyListBox.
    FItems->Combo = this;
    FHistoryList->Owner = this;
    SetButtonStyle(cbsDownArrow);
    // Without Patch[2] the button toggles on the press, so its click handler is removed.
    if (!Patch[2]) Button()->OnClick = nullptr;
}

namespace {

// One mouse hook serves all combos: only the active control's list can be open. It stays after
// the list closes; the next destruction of a combo removes it.
HHOOK GComboMouseHook = 0;

// A press outside the open list and its combo closes the list; the press goes on.
LRESULT ComboMouseHookProc(int Code, WPARAM Msg, LPARAM Data) {
    // The chain is called first, and its result is returned whatever the check below does.
    const LRESULT Result = CallNextHookEx(GComboMouseHook, Code, Msg, Data);
    if (Code == HC_ACTION && (Msg == WM_LBUTTONDOWN || Msg == WM_NCLBUTTONDOWN) && Screen) {
        const auto* Info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(Data);
        auto* C = dynamic_cast<TdaDBCustomComboBox*>(Screen->ActiveControl());
        if (C && C->DroppedDown() && C->HandleAllocated()) {
            TRect List, Combo;
            // Both rectangles are in screen coordinates, like the hook's point.
            GetWindowRect(C->ListWindow()->Handle(), List);
            GetWindowRect(C->Handle(), Combo);
            if (!PtInRect(List, Info->pt) && !PtInRect(Combo, Info->pt))
                PostMessage(C->Handle(), CM_CANCELMODE, 0, 0);
        }
    }
    return Result;
}

} // namespace

TdaDBCustomComboBox::~TdaDBCustomComboBox() {
    // DropDown installs the hook again when it next finds none.
    if (GComboMouseHook) {
        UnhookWindowsHookEx(GComboMouseHook);
        GComboMouseHook = 0;
    }
    delete FPopup;
}

void TdaDBCustomComboBox::Parts(const String& Entry, String& Display, String& Value) {
    // The text before the first tab becomes Display. Value is read only while Pos is still
    // positive after the first token, and is empty otherwise.
    int Pos = 1;
    daNextToken(Entry, u"\t", Pos, Display);
    Value.clear();
    if (Pos > 0) daNextToken(Entry, u"\t", Pos, Value);
}

void TdaDBCustomComboBox::SetItems(TStrings* Value) {
    FItems->Assign(Value);
    LoadFieldText();
}

void TdaDBCustomComboBox::SetStyle(TComboBoxStyle Value) {
    // csSimple hides the button, and leaving csSimple shows it again; changes between other styles
    // leave its visibility alone.
    if (Value == csSimple)
        SetShowButton(false);
    else if (FComboStyle == csSimple)
        SetShowButton(true);
    FComboStyle = Value;
}

bool TdaDBCustomComboBox::IsOwnerDrawn() const {
    return FComboStyle == csOwnerDrawFixed || FComboStyle == csOwnerDrawVariable;
}

bool TdaDBCustomComboBox::IsTextEditable() const {
    // A drop-down list is editable only while ShowMatchText completes typing in it; owner-drawn
    // styles never are.
    return !IsOwnerDrawn() && !(FComboStyle == csDropDownList && !FShowMatchText);
}

bool TdaDBCustomComboBox::IsTextClickable() const {
    return !IsOwnerDrawn() && FComboStyle != csDropDownList;
}

// Display texts and stored values.
String TdaDBCustomComboBox::GetComboDisplay(const String& Value) const {
    // Without MapList or TwoColumnDisplay, text and value are the same.
    if (!FMapList && !FTwoColumnDisplay) return Value;
    for (int K = 0; K < FItems->Count(); ++K) {
        String D, V;
        Parts(FItems->Strings(K), D, V);
        // Values are compared exactly and the first match wins; when nothing matches, the display
        // is empty.
        if (V == Value) return D;
    }
    return {};
}

String TdaDBCustomComboBox::GetComboValue(const String& DisplayText) const {
    if (!FMapList && !FTwoColumnDisplay) return DisplayText;
    for (int K = 0; K < FItems->Count(); ++K) {
        String D, V;
        Parts(FItems->Strings(K), D, V);
        // The display is compared with daSameText. With no match, TwoColumnDisplay keeps the text
        // itself, while MapList alone gives an empty value.
        if (daSameText(D, DisplayText)) return V;
    }
    return FTwoColumnDisplay ? DisplayText : String();
}

bool TdaDBCustomComboBox::GetFieldMapText(const String& StoredValue, String& DisplayText) {
    // Only MapList maps a stored value to a display text; false leaves the caller with the field's
    // own text.
    if (!FMapList) return false;
    DisplayText = GetComboDisplay(StoredValue);
    return true;
}

void TdaDBCustomComboBox::ReadStoredText(String& Result) const {
    const String T = Text();
    // An empty drop-down text stores empty rather than being looked up.
    if (FComboStyle == csDropDown && T.empty())
        Result.clear();
    else
        Result = GetComboValue(T);
}

String TdaDBCustomComboBox::Value() const {
    String V;
    ReadStoredText(V);
    return V;
}

void TdaDBCustomComboBox::CreateListbox() {
    // The list is made once, on first need. The popup hint window has no owner, and the destructor
    // deletes it.
    if (FListbox) return;
    FPopup = new THintWindow(nullptr);
    FPopup->SetColor(clWindow);
    FListbox = new TdaPopupListbox(this);
    FListbox->SetParent(FPopup);
    FListbox->SetAlign(alClient);
    FListbox->SetIntegralHeight(true);
    // The height of 11 only holds until DropDown sets the real line height.
    FListbox->SetItemHeight(11);
    FListbox->SetParentShowHint(false);
    FListbox->SetShowHint(false);
    FListbox->OnMouseUp = [this](TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        ListMouseUp(Sender, Button, Shift, X, Y);
    };
    FListbox->OnClick = [this](TObject*) { ListSelChange(); };
    FListbox->OnDrawItem = [this](TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
        DrawListItem(Control, Index, Rect, State);
    };
}

// Owner-drawn lines: the user's drawing, or two columns (the line and its other part), and a
// double rule under the recent entries of the history.
void TdaDBCustomComboBox::DrawListItem(TWinControl*, int Index, TRect Rect, TOwnerDrawState State) {
    TCanvas* C = FListbox->Canvas();
    TStrings* Lines = FListbox->Items();
    const bool Valid = Index >= 0 && Index < Lines->Count();
    bool Ended = false;
    // The user's handler draws only for owner-drawn styles. Unselected lines are first filled with
    // the list's colours, so the handler draws on a clean line.
    if (OnDrawItem && IsOwnerDrawn()) {
        if (!State.Contains(odSelected)) {
            C->Brush()->SetColor(FListbox->Color());
            C->FillRect(Rect);
            C->Font()->SetColor(FListbox->Font()->Color());
        }
        try {
            OnDrawItem(this, Index, Rect, State);
        } catch (...) {
            // A failing handler leaves the line as far as it drew it.
            Ended = true;
        }
    }
    const int ListWidth = FListbox->ClientWidth();
    // Column 1 defaults to half the list width; a 200-pixel list gives 100.
    const int Col1 = FColumn1Width ? FColumn1Width : ListWidth / 2;
    if (FTwoColumnDisplay) {
        if (!Ended && Valid) {
            const String Line = Lines->Strings(Index);
            C->FillRect(Rect);
            C->TextRect(TRect(Rect.Left, Rect.Top, Rect.Left + Col1, Rect.Bottom), Rect.Left + 1,
                        Rect.Top + 1, Line);
            // Under MapList the lines are display parts, so the second column shows the value;
            // otherwise the lines are values, and it shows their display.
            const String Second = FMapList ? GetComboValue(Line) : GetComboDisplay(Line);
            C->TextRect(TRect(Rect.Left + Col1, Rect.Top, Rect.Right, Rect.Bottom), Rect.Left + Col1 + 1,
                        Rect.Top + 1, Second);
        }
    } else if (!OnDrawItem && Valid) {
        C->FillRect(Rect);
        C->TextOut(Rect.Left + 2, Rect.Top + 1, Lines->Strings(Index));
    }
    const int Recent = EffectiveMRUCount();
    if (Recent > 0 && (Index == Recent - 1 || Index == Recent)) {
        const int Y = Index == Recent - 1 ? Rect.Bottom - 1 : Rect.Top + 1;
        C->Pen()->SetColor(clBtnShadow);
        C->MoveTo(Rect.Left, Y);
        C->LineTo(Rect.Left + ListWidth, Y);
    }
}

TCanvas* TdaDBCustomComboBox::Canvas() const {
    // FCanvas is set only while DrawDisplayText runs, so a draw handler reaching Canvas() paints
    // the edit area rather than the list.
    if (FCanvas) return FCanvas;
    return FListbox ? FListbox->Canvas() : nullptr;
}

void TdaDBCustomComboBox::DrawDisplayText(TCanvas* ACanvas, const TRect& Rect, int X, int Y,
                                          const String& Text, bool NoFill) {
    // The scope puts the previous canvas back on every return.
    TValueScope<TCanvas*> Drawing(FCanvas, ACanvas);
    if (!OnDrawItem || !IsOwnerDrawn())
        return TdaDBCustomCombo::DrawDisplayText(ACanvas, Rect, X, Y, Text, NoFill);
    if (FListVisible) {
        ACanvas->Brush()->SetColor(Color());
        ACanvas->Font()->SetColor(Font()->Color());
    }
    ACanvas->FillRect(Rect);
    try {
        // The edit area draws FItemIndex with the focused state only.
        OnDrawItem(this, FItemIndex, Rect, TOwnerDrawState{odFocused});
    } catch (...) {
        // A failing handler leaves the edit area as far as it drew it.
    }
}

void TdaDBCustomComboBox::ListBoxItemsNeeded() {
    CreateListbox();
    // Lines are rebuilt when there are none or DirtyListBox is set, and the mark is cleared
    // afterwards.
    if (FListbox->Items()->Count() == 0 || DirtyListBox) ApplyList();
    DirtyListBox = false;
}

// The lines: display parts under MapList, else the stored values; the history's entries the
// lines lack; with MRU the newest entries on top.
void TdaDBCustomComboBox::ApplyList() {
    CreateListbox();
    TStrings* Lines = FListbox->Items();
    Lines->BeginUpdate();
    TScopeExit EndUpdate([&] { Lines->EndUpdate(); });
    Lines->Clear();
    // Sorting is switched off first when Items is unsorted, so the lines keep Items' order as they
    // are added.
    if (FListbox->Sorted() && !FItems->Sorted()) FListbox->SetSorted(false);
    for (int K = 0; K < FItems->Count(); ++K) {
        String D, V;
        Parts(FItems->Strings(K), D, V);
        // Without MapList a line shows the value part, or the display part when the entry has no
        // value.
        Lines->Add(FMapList ? D : (V.empty() ? D : V));
    }
    if (FHistoryList->Enabled()) FHistoryList->Load(Lines);
    if (FHistoryList->Enabled() && FHistoryList->MRUEnabled()) {
        TStringList Copy;
        Copy.Assign(Lines);
        // The list box stops sorting so the recent entries can sit on top; sorting the copy keeps
        // the rest in order.
        if (FItems->Sorted()) Copy.Sort();
        FListbox->SetSorted(false);
        Lines->Assign(&Copy);
        TStrings* History = FHistoryList->List();
        const int N = EffectiveMRUCount();
        for (int K = History->Count() - N; K < History->Count(); ++K)
            Lines->Insert(0, History->Strings(K));
    }
    DirtyListBox = false;
}

int TdaDBCustomComboBox::FindItemIndex(const String& AText, int StartIndex) {
    // Before any lines exist, the index in Items is returned.
    if (!FListbox || FListbox->Items()->Count() == 0) return FItems->IndexOf(AText);
    TStrings* Lines = FListbox->Items();
    const int Count = Lines->Count();
    // A start of 0 searches in order; any other start wraps around from that line.
    if (StartIndex == 0) {
        for (int K = 0; K < Count; ++K)
            if (daSameText(Lines->Strings(K), AText)) return K;
        return -1;
    }
    for (int K = 0; K < Count; ++K) {
        const int Line = (StartIndex + K) % Count;
        if (daSameText(Lines->Strings(Line), AText)) return Line;
    }
    return -1;
}

int TdaDBCustomComboBox::DefaultItemHeight() {
    TBitmap Probe;
    Probe.Canvas()->Font()->Assign(Font());
    // The height is the combo font's height of "A" plus 2, so a 13-pixel text gives 15.
    return Probe.Canvas()->TextHeight(u"A") + 2;
}

int TdaDBCustomComboBox::IndexOfText() {
    const String T = Text();
    // An empty text has no index unless MapList is on.
    if (T.empty() && !FMapList) return -1;
    for (int K = 0; K < FItems->Count(); ++K) {
        String D, V;
        Parts(FItems->Strings(K), D, V);
        // Display parts are compared exactly, and the index returned is the line's position in the
        // list box, not in Items.
        if (D == T) return FindItemIndex(D, 0);
    }
    return -1;
}

int TdaDBCustomComboBox::ItemIndex() const {
    // While the list is open, its highlight is the index.
    if (FListVisible) return FListbox->ItemIndex();
    auto* Self = const_cast<TdaDBCustomComboBox*>(this);
    // With Patch[5] set, the index is recomputed from the text; Reset raises the flag while it
    // runs.
    if (Patch[5]) Self->FItemIndex = Self->IndexOfText();
    return FItemIndex;
}

void TdaDBCustomComboBox::WriteItemIndex(int Value) {
    FItemIndex = Value;
    ListBoxItemsNeeded();
    // An out-of-range value clears the highlight. The text changes only for a valid index or -1,
    // so any other value keeps the text while FItemIndex holds the bad value.
    FListbox->SetItemIndex(Value >= 0 && Value < FListbox->Items()->Count() ? Value : -1);
    if (Value >= 0 && Value < FListbox->Items()->Count())
        SetText(FListbox->Items()->Strings(Value));
    else if (Value == -1)
        SetText(u"");
}

void TdaDBCustomComboBox::WriteValue(const String& Value) {
    // Editing starts before the text changes, so the change reaches the record.
    StartEditing();
    ListBoxItemsNeeded();
    if (FMapList) {
        // Under MapList the stored value is looked up among the value parts, and its display part
        // is shown and highlighted.
        FItemIndex = -1;
        for (int K = 0; K < FItems->Count(); ++K) {
            String D, V;
            Parts(FItems->Strings(K), D, V);
            if (V != Value) continue;
            FItemIndex = FindItemIndex(D, 0);
            FListbox->SetItemIndex(FItemIndex);
            SetText(D);
            return;
        }
        // An unknown value clears the text and leaves the index at -1.
        SetText(u"");
        return;
    }
    FItemIndex = FindItemIndex(Value, 0);
    SetText(Value);
}

void TdaDBCustomComboBox::ShowStoredValue(const String& Value) {
    String Stored;
    ReadStoredText(Stored);
    // An unchanged value returns early, except an empty one under MapList, which still goes
    // through the lookup.
    if (Value == Stored && !(Value.empty() && FMapList)) return;
    // A drop-down without MapList shows the value as text even when no line matches it.
    if (FComboStyle == csDropDown && !FMapList) {
        SetText(Value);
        FItemIndex = FindItemIndex(Value, 0);
        return;
    }
    int Index = -1;
    if (FMapList) {
        for (int K = 0; K < FItems->Count(); ++K) {
            String D, V;
            Parts(FItems->Strings(K), D, V);
            if (V != Value) continue;
            Index = FindItemIndex(D, 0);
            SetText(D);
            break;
        }
    } else if (!Value.empty()) {
        Index = FindItemIndex(Value, 0);
    }
    // Without a list box only the index is kept; with one, the highlight and text follow it.
    if (!FListbox)
        FItemIndex = Index;
    else
        WriteItemIndex(Index);
    // When neither the lookup nor the current index finds a line, the text is cleared.
    if (Index < 0 && ItemIndex() < 0) SetText(u"");
}

void TdaDBCustomComboBox::LoadFieldText() {
    // CloseUp raises Patch[1] while it writes the chosen text, so the resulting data change does
    // not load the field text back over it.
    if (Patch[1] || ComponentState().Contains(csDestroying)) return;
    if (FMapList || FHistoryList->Enabled()) ListBoxItemsNeeded();
    if (FMapList) {
        if (Field())
            ShowStoredValue(Field()->AsString());
        else
            ShowStoredValue(ComponentState().Contains(csDesigning) ? Name() : String());
        return;
    }
    if (Field()) {
        // Without MapList the field's display text is shown. Owner-drawn combos also index by the
        // stored string and repaint, since they draw the line rather than the text.
        ShowStoredValue(Field()->DisplayText());
        if (IsOwnerDrawn()) {
            FItemIndex = FindItemIndex(Field()->AsString(), 0);
            Invalidate();
        }
    }
    TdaDBCustomCombo::LoadFieldText();
}

void TdaDBCustomComboBox::Reset() {
    {
        TValueScope<bool> Lookup(Patch[5], true);
        TdaDBCustomCombo::Reset();
    }
    // An unbound combo takes its index from the text after the reset.
    if (!Field()) FItemIndex = IndexOfText();
}

void TdaDBCustomComboBox::SetDroppedDown(bool Value) {
    if (Value && !FListVisible)
        DropDown();
    else if (!Value && FListVisible)
        CloseUp(true);
}

void TdaDBCustomComboBox::DropDown() {
    // An open list and the simple style never drop down.
    if (FListVisible || FComboStyle == csSimple) return;
    Invalidate();
    // The lines are built before OnDropDown so the handler can see them, and again after it in
    // case it changed Items.
    ApplyList();
    FListbox->SetColor(Color());
    FListbox->Font()->Assign(Font());
    if (OnDropDown) {
        OnDropDown(this);
        // With DisableDropDownList the handler still runs, but no list is shown.
        if (FDisableDropDownList) return;
        ApplyList();
    } else if (FDisableDropDownList) {
        return;
    }
    // An image combo draws its pictures into lines of one height, whatever its style.
    if (FComboStyle == csOwnerDrawFixed || daClassInheritsFrom(ClassType(), u"TdaImageCombo"))
        FListbox->SetStyle(lbOwnerDrawFixed);
    else if (FComboStyle == csOwnerDrawVariable)
        FListbox->SetStyle(lbOwnerDrawVariable);
    else if ((FHistoryList->Enabled() && FHistoryList->MRUEnabled()) || FTwoColumnDisplay)
        FListbox->SetStyle(lbOwnerDrawFixed);
    // The recent lines must stay on top, so MRU turns sorting off.
    FListbox->SetSorted(FHistoryList->Enabled() && FHistoryList->MRUEnabled() ? false : FItems->Sorted());
    const int LineHeight = FItemHeight ? FItemHeight : DefaultItemHeight();
    FListbox->SetItemHeight(LineHeight);
    // The height fits up to DropDownCount lines plus 4 pixels. For example, 20 lines of 15 pixels
    // with a count of 8 gives 124.
    const int Lines = std::min(FListbox->Items()->Count(), FDropDownCount);
    const int ListHeight = Lines * LineHeight + 4;
    int ListWidth = FDropDownWidth;
    // The width is DropDownWidth if set, else 1.5 times column 1, else the combo's own width. A
    // column 1 of 80 gives 120.
    if (ListWidth == 0) ListWidth = FColumn1Width ? FColumn1Width * 3 / 2 : Width();
    const String T = Text();
    // An empty text highlights nothing, except in a bound owner-drawn combo.
    const int Highlight = (IsOwnerDrawn() && Field()) || !T.empty() ? FindItemIndex(T, 0) : -1;
    FListbox->SetItemIndex(Highlight);
    // Below the combo's outer corner, or above it when the screen ends first; its right edge stays
    // on screen.
    const TPoint Origin =
        Parent() ? Parent()->ClientToScreen(TPoint(Left(), Top())) : ClientToScreen(TPoint(0, 0));
    // The list's top overlaps the combo's bottom border by one pixel.
    int Top = Origin.Y + Height() - (BorderStyle() == Controls::bsNone ? 0 : 1);
    if (Screen && Top + ListHeight > Screen->WorkAreaRect().Bottom) Top = Origin.Y - ListHeight;
    int Left = Origin.X;
    // A list that would reach the screen's right edge is aligned to the combo's right edge
    // instead. For example, a 120-wide list under a 100-wide combo at x 900 on a 1000-wide screen
    // starts at 879.
    if (Screen && Left + ListWidth >= Screen->Width()) Left = Origin.X + Width() - 1 - ListWidth;
    FPopup->SetBounds(Left, Top, ListWidth, ListHeight);
    FPopup->SetVisible(true);
    if (Highlight >= 0) FListbox->MakeVisible(Highlight);
    FListVisible = true;
    FNoKeysEnteredYet = true;
    Button()->Invalidate();
    // The focus is taken so keys go to the combo while the list is open.
    if (CanFocus() && !Focused()) SetFocus();
    // A drop-down started by typing keeps the current selection instead of selecting all.
    if (!InAutoDropDown && IsTextEditable()) SelectAll();
    // Hints are switched off while the list is open; CloseUp puts the saved setting back.
    LastShowHint = ShowHint();
    SetShowHint(false);
    Invalidate();
    if (!GComboMouseHook) GComboMouseHook = SetWindowsHookEx(WH_MOUSE, ComboMouseHookProc);
    // CloseUp compares with this text, so a choice that changes nothing writes nothing.
    PreDropDownText = Text();
}

void TdaDBCustomComboBox::CloseUp(bool Accept) {
    if (!FListVisible) {
        // Already closed: an accepted empty text without MapList still clears the index.
        if (Accept && !FMapList && Text().empty()) FItemIndex = -1;
        return;
    }
    // A press still held in the list ends with it.
    if (HWND Captured = GetCapture()) SendMessage(Captured, WM_CANCELMODE, 0, 0);
    const int Highlight = FListbox->ItemIndex();
    String Chosen;
    // The chosen text is the highlighted line when the close is accepted and the combo is
    // writable. Otherwise it is the typed text of a drop-down, or of a list with no highlight, and
    // empty in all other cases.
    if (Accept && !ReadOnly() && Highlight >= 0 && FListbox->Items()->Count() > 0)
        Chosen = FListbox->Items()->Strings(Highlight);
    else if (FComboStyle == csDropDown || (FComboStyle == csDropDownList && Highlight < 0))
        Chosen = Text();
    FPopup->SetVisible(false);
    FListVisible = false;
    Button()->Invalidate();
    if (Accept && (Field() || !ReadOnly())) {
        TValueScope<bool> SkipDataChange(Patch[1], true);
        // Nothing is written when the chosen text equals the text before opening or the field
        // cannot change.
        if (Chosen != PreDropDownText && EditCanModify()) {
            FItemIndex = Highlight;
            if (!Chosen.empty())
                SetText(Chosen);
            else if (FComboStyle == csDropDownList || FMapList)
                SetText(u"");
            // FItemIndex is set again after SetText, so the index stays the highlight whatever the
            // text change did to it.
            FItemIndex = Highlight;
            WriteModified(true);
            // A modified choice goes to the history, which is saved at once.
            if (FHistoryList->Enabled() && Modified()) {
                AddItem(Text(), true);
                FHistoryList->Save();
            }
        }
    }
    if (IsTextEditable()) SelectAll();
    Invalidate();
    // OnCloseUp fires only for TdaDBComboBox instances.
    if (OnCloseUp && dynamic_cast<TdaDBComboBox*>(this)) OnCloseUp(this, Accept);
    SetShowHint(LastShowHint);
}

void TdaDBCustomComboBox::ListMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
    // Only a left release inside the list's client area accepts the line.
    if (Button == mbLeft && FListbox && PtInRect(FListbox->ClientRect(), TPoint(X, Y))) CloseUp(true);
}

void TdaDBCustomComboBox::ListSelChange() {
    // The text follows the highlight only while DoSelChange is raised, as the arrow and page keys
    // in WndProc raise it.
    if (!FListVisible || !DoSelChange || FListbox->ItemIndex() < 0) return;
    // A bound combo whose link is not editing keeps its text.
    if (DataSource() && !DataLink()->Editing()) return;
    if (Field() || !ReadOnly()) SetText(FListbox->Items()->Strings(FListbox->ItemIndex()));
    if (IsTextEditable()) SelectAll();
}

bool TdaDBCustomComboBox::EnterEditMode() {
    // An unbound combo can always change.
    if (!DataSource()) return true;
    DataLink()->Edit();
    if (DataLink()->Editing()) return true;
    // When the link cannot edit a calculated field, the field's dataset is put into editing
    // directly.
    if (Field() && Field()->Calculated() && EditCanModify() && Field()->DataSet()) {
        Field()->DataSet()->Edit();
        return true;
    }
    return false;
}

void TdaDBCustomComboBox::SelectItemByKey(int Index) {
    ListBoxItemsNeeded();
    if (Index < 0 || Index >= FListbox->Items()->Count()) return;
    if (!EnterEditMode()) return;
    WriteItemIndex(Index);
    WriteModified(true);
    if (IsTextEditable()) SelectAll();
}

void TdaDBCustomComboBox::SelectMatchedItem(int Index) {
    // This needs existing lines, unlike SelectItemByKey, which builds them first.
    if (!FListbox || Index < 0 || Index >= FListbox->Items()->Count()) return;
    if (!EnterEditMode()) return;
    WriteItemIndex(Index);
    WriteModified(true);
}

void TdaDBCustomComboBox::ClearValue() {
    // An empty text is cleared even when editing cannot start.
    if (!Text().empty() && DataSource() && !EnterEditMode()) return;
    WriteItemIndex(-1);
    WriteModified(true);
}

void TdaDBCustomComboBox::KeyDown(Word& Key, TShiftState Shift) {
    // Return adds the text to the history without saving it.
    if (Key == VK_RETURN && FHistoryList->Enabled()) AddItem(Text(), true);
    // A character key on a closed list with AutoDropDown opens it. InAutoDropDown is raised
    // meanwhile, so DropDown keeps the selection.
    if (!FListVisible && FAutoDropDown && Key != VK_BACK && Key != VK_DELETE && !Shift.Contains(ssAlt) &&
        (Key == VK_SPACE || (Key >= 48 && Key <= 111) || Key > 145)) {
        TFlagScope Auto(InAutoDropDown);
        DropDown();
    }
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    if (FShowMatchText && FComboStyle == csDropDownList &&
        (Key == VK_DELETE || Key == VK_BACK || (Key == 'X' && Shift.Contains(ssCtrl)))) {
        // Clearing needs the whole text selected.
        if (FAllowClearKey && SelText() == Text() && (Field() || !ReadOnly())) ClearValue();
        // The key edits nothing; the list's search reads its character still (Backspace steps
        // the completed part back).
        LeaveKeyCharacters(Key);
    } else if (!FListVisible && !HostGridOf(this) && (Key == VK_DOWN || Key == VK_UP) &&
               !Shift.Contains(ssAlt)) {
        if (Field() || !ReadOnly()) SelectItemByKey(FItemIndex + (Key == VK_DOWN ? 1 : -1));
        if (OnKeyDown) OnKeyDown(this, Key, Shift);
        Key = 0;
        return;
    } else if (FListVisible && (FComboStyle != csDropDown || FAutoDropDown) && FNoKeysEnteredYet &&
               (Key == VK_SPACE || Key == VK_BACK || Key == VK_DELETE || (Key >= 48 && Key <= 111) ||
                Key > 145)) {
        // The first character key after opening starts editing; later keys skip this step.
        StartEditing();
        FNoKeysEnteredYet = false;
    }
    TdaDBCustomCombo::KeyDown(Key, Shift);
}

bool TdaDBCustomComboBox::HostSeesKey(Word Key, TShiftState Shift) {
    // Delete stays with the combo in a completing list style, so KeyDown can clear the value.
    if (FShowMatchText && FComboStyle == csDropDownList && Key == VK_DELETE) return false;
    return TdaDBCustomCombo::HostSeesKey(Key, Shift);
}

// Typing completes the text from the lines (ShowMatchText) or steps to the next line that begins
// with the letter (a list that cannot be typed into).
void TdaDBCustomComboBox::KeyPress(Char& Key) {
    ListBoxItemsNeeded();
    const String T = Text();
    const int S = SelStart(), N = SelLength();
    String Prospective;
    // Prospective is the text as the key would leave it; for Backspace it stays empty.
    if (Key != u'\b')
        Prospective = T.substr(0, S) + String(1, Key) + T.substr(std::min<size_t>(T.size(), S + N));
    // The open list searches its lines for what is typed (its highlight follows); the key goes
    // on to the edit.
    if (FListVisible && Key >= 32) {
        // A copy goes to the search, so the list's zeroing does not consume the key for the edit.
        Char ListKey = Key;
        FListbox->KeyPress(ListKey);
    }
    // Backspace and character 24 go to the list search. They are consumed when the list is open; a
    // closed list style rebuilds the lines first and passes Key itself, which the search zeroes.
    if (Key == u'\b' || Key == 24) {
        if (FListVisible) {
            FListbox->KeyPress(Key);
            Key = 0;
        } else if (FComboStyle == csDropDownList) {
            ApplyList();
            FListbox->KeyPress(Key);
        }
    }
    // FListbox exists here, because ListBoxItemsNeeded made it.
    TStrings* Lines = FListbox->Items();
    const int Count = Lines->Count();
    if (Key != 0 && FShowMatchText && daIsPrintableChar(Key) && Prospective != T) {
        bool Completed = false;
        // Completion happens only when typing at the end of the text. For example, "Par" with the
        // caret at 3, typing i, gives "Pari", and 3 >= 3 passes.
        if (S >= static_cast<int>(Prospective.size()) - 1) {
            const int First = std::max(0, EffectiveMRUCount());
            for (int K = 0; K < Count; ++K) {
                const int Line = (First + K) % Count;
                if (!StartsText(Prospective, Lines->Strings(Line))) continue;
                SelectMatchedItem(Line);
                if (!DataSource() || DataLink()->Editing()) {
                    SetSelStart(static_cast<int>(Prospective.size()));
                    // The completed tail is selected, so the next key replaces it: typing "Pari"
                    // onto the line "Paris" selects "s".
                    SetSelLength(static_cast<int>(Text().size()) - static_cast<int>(Prospective.size()));
                }
                Key = 0;
                Completed = true;
                break;
            }
        }
        // A list style rejects a character that matches no line.
        if (!Completed && FComboStyle == csDropDownList) Key = 0;
    } else if (Key != 0 && !IsTextEditable() && daIsPrintableChar(Key)) {
        const String Letter(1, Key);
        for (int K = 0; K < Count; ++K) {
            // The search starts at the line after the current index and wraps. With index 4 of 10
            // lines it tries 5 to 9, then 0 to 4.
            const int Line = (FItemIndex + 1 + K) % Count;
            if (StartsText(Letter, Lines->Strings(Line))) {
                SelectMatchedItem(Line);
                break;
            }
        }
        if (FComboStyle == csDropDownList) Key = 0;
    }
    if (Key != 0) {
        const bool OldFillDate = AutoFillDate();
        // MapList turns AutoFillDate off for this key, and the guard restores it.
        if (FMapList) SetAutoFillDate(false);
        TScopeExit RestoreFillDate([&] { SetAutoFillDate(OldFillDate); });
        // Starting to edit a field whose shown text is not its stored one loads the text anew and
        // puts the caret at its start: the key goes where it was typed.
        const bool Reloads = !FMapList && Field() && Field()->DataSet() &&
                             Field()->DataSet()->State() == dsBrowse &&
                             Field()->AsString() != Field()->DisplayText();
        const int OldStart = SelStart(), OldLength = SelLength();
        TdaDBCustomCombo::KeyPress(Key);
        if (Reloads && SelStart() == 0) {
            SetSelStart(OldStart);
            SetSelLength(OldLength);
        }
    }
    // A carriage return never reaches the caller.
    if (Key == u'\r') Key = 0;
}

void TdaDBCustomComboBox::KeyUp(Word& Key, TShiftState Shift) {
    // Clearing keys act on release. An open list with empty text clears the highlight; a closed
    // list without ShowMatchText clears the text and index and marks the value modified.
    if (FAllowClearKey && (Key == VK_DELETE || Key == VK_BACK)) {
        if (FListVisible && Text().empty()) {
            WriteItemIndex(-1);
        } else if (!FListVisible && FComboStyle == csDropDownList && !FShowMatchText) {
            StartEditing();
            SetText(u"");
            WriteItemIndex(-1);
            WriteModified(true);
        }
    }
    TdaDBCustomCombo::KeyUp(Key, Shift);
}

void TdaDBCustomComboBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const Word Key = static_cast<Word>(Message.WParam);
        // The open list moves its highlight with the arrow and page keys; the text follows.
        if (FListVisible && !(GetKeyState(VK_SHIFT) < 0) &&
            (Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT)) {
            const int Count = FListbox->Items()->Count();
            if (Count > 0) {
                // A page is one less than DropDownCount, but at least 1; a count of 8 moves 7
                // lines.
                const int Page = std::max(1, FDropDownCount - 1);
                int I = FListbox->ItemIndex();
                if (Key == VK_UP)
                    I = std::max(0, I - 1);
                else if (Key == VK_DOWN)
                    I = std::min(Count - 1, I + 1);
                else if (Key == VK_PRIOR)
                    I = std::max(0, I - Page);
                else
                    I = std::min(Count - 1, I + Page);
                // DoSelChange is raised so that ListSelChange copies the highlighted line into the
                // text.
                TFlagScope Selecting(DoSelChange);
                FListbox->SetItemIndex(I);
                FListbox->MakeVisible(I);
                ListSelChange();
            }
            Message.Result = 0;
            return;
        }
        break;
    }
    case CN_KEYDOWN: {
        const Word Key = static_cast<Word>(Message.WParam);
        // Tab accepts and closes the list. While the list is open, Return and Escape skip the base
        // handling here.
        if (Key == VK_TAB && FListVisible)
            CloseUp(true);
        else if ((Key == VK_RETURN || Key == VK_ESCAPE) && FListVisible)
            return;
        break;
    }
    case WM_CUT:
    case WM_CLEAR:
        // Cut and clear are refused in a completing list style unless AllowClearKey is on; paste
        // is always refused in a list style.
        if (FComboStyle == csDropDownList && FShowMatchText && !FAllowClearKey) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_PASTE:
        if (FComboStyle == csDropDownList) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_KILLFOCUS:
        TdaDBCustomCombo::WndProc(Message);
        // Losing the focus accepts the open list, and a modified text is saved to the history.
        CloseUp(true);
        if (FHistoryList->Enabled() && Modified()) {
            AddItem(Text(), true);
            FHistoryList->Save();
        }
        return;
    case CM_CANCELMODE: {
        // The combo's own parts cancel nothing.
        auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
        // LParam names the control that cancels. The hook posts 0 there, so a press outside always
        // closes the list.
        if (!Sender || (Sender != this && Sender != FListbox && Sender != FPopup && Sender != Button() &&
                        Sender != Button()->Parent()))
            CloseUp(true);
        return;
    }
    default:
        break;
    }
    TdaDBCustomCombo::WndProc(Message);
}

void TdaDBCustomComboBox::CMEnter(TMessage& Message) {
    TdaDBCustomCombo::CMEnter(Message);
    // On entry the lines are rebuilt so the current history shows.
    if (FHistoryList->Enabled()) ApplyList();
}

// ---- History -------------------------------------------------------------------------------------

void TdaDBCustomComboBox::AddItem(const String& AValue, bool AddToHistory) {
    String Value = AValue;
    // Trailing spaces and tabs are dropped, and an empty value is ignored.
    daTrimTrailingChars(Value, u" \t");
    if (Value.empty()) return;
    TStrings* History = FHistoryList->List();
    // The handler is asked only about values new to the history, and it can refuse them.
    if (History->IndexOf(Value) < 0 && OnAddHistoryItem) {
        bool Accept = true;
        OnAddHistoryItem(this, Value, Accept);
        if (!Accept) return;
    }
    if (AddToHistory) {
        const int Old = History->IndexOf(Value);
        // An existing entry moves to the end, where ApplyList takes the newest entries from.
        if (Old >= 0) History->Delete(Old);
        History->Add(Value);
    }
    // An existing list box gets the value as a line when it lacks it.
    if (FListbox && FListbox->Items()->IndexOf(Value) < 0) FListbox->Items()->Add(Value);
}

// The value leaves the history; the lines are built again from Items and what history is left,
// so that lines and Items stay consistent.
void TdaDBCustomComboBox::DeleteItem(const String& Value, bool DeleteFromHistory) {
    if (DeleteFromHistory) {
        const int K = FHistoryList->List()->IndexOf(Value);
        if (K >= 0) FHistoryList->List()->Delete(K);
    }
    if (FListbox) ApplyList();
}

void TdaDBCustomComboBox::ClearHistory() {
    FHistoryList->List()->Clear();
    // The emptied history is saved at once.
    FHistoryList->Save();
}

bool TdaDBCustomComboBox::Sorted() const {
    // Items is a TStringList, whose own Sorted setting is read and written here.
    return static_cast<const TStringList*>(FItems.get())->Sorted();
}

void TdaDBCustomComboBox::SetSorted(bool Value) {
    static_cast<TStringList*>(FItems.get())->SetSorted(Value);
}

void TdaDBComboBox::Published(TPublisher<TdaDBComboBox>& P) {
    using T = TdaDBComboBox;
    // The shared combo settings named in the list are published first; the combo box's own
    // properties follow.
    daPublishComboSettings(P, {u"AutoSize",
                               u"BiDiMode",
                               u"ParentBiDiMode",
                               u"PopupMenu",
                               u"TabStop",
                               u"Touch",
                               u"OnGesture",
                               u"Controller",
                               u"DisableThemes",
                               u"AutoFillDate",
                               u"DataField",
                               u"DataSource",
                               u"Frame",
                               u"Picture",
                               u"RegexMask",
                               u"ReadOnly",
                               u"MaskStoreLiteralTemplate",
                               u"ShowVertScrollBar",
                               u"UnboundDataType",
                               u"UnboundAlignment",
                               u"UsePictureMask",
                               u"WantReturns",
                               u"WordWrap",
                               u"OnMouseEnter",
                               u"OnMouseLeave",
                               u"OnCheckValue",
                               u"ButtonStyle",
                               u"ButtonWidth",
                               u"ShowButton",
                               u"ButtonGlyph",
                               u"ButtonEffects",
                               u"LimitEditRect"});
    P.Property(u"Style", &T::Style, &T::SetStyle).Default(csDropDown);
    // Always kept in the form, whatever their value.
    P.Property(u"MapList", &T::MapList, &T::SetMapList);
    P.Property(u"AllowClearKey", &T::AllowClearKey, &T::SetAllowClearKey);
    P.Property(u"AutoDropDown", &T::AutoDropDown, &T::SetAutoDropDown).Default(false);
    P.Property(u"ShowMatchText", &T::ShowMatchText, &T::SetShowMatchText).Default(false);
    P.Property(u"DropDownCount", &T::DropDownCount, &T::SetDropDownCount);
    P.Property(u"DropDownWidth", &T::DropDownWidth, &T::SetDropDownWidth).Default(0);
    P.Property(u"DisableDropDownList", &T::DisableDropDownList, &T::SetDisableDropDownList).Default(false);
    P.Property(u"TwoColumnDisplay", &T::TwoColumnDisplay, &T::SetTwoColumnDisplay).Default(false);
    P.Property(u"Column1Width", &T::Column1Width, &T::SetColumn1Width).Default(0);
    P.Property(u"HistoryList", &T::HistoryList);
    P.Property(u"ItemHeight", &T::ItemHeight, &T::SetItemHeight);
    P.Property(u"Items", &T::Items, &T::SetItems);
    P.Property(u"ItemIndex", &T::ItemIndex, &T::SetItemIndex).Default(-1);
    P.Property(u"Sorted", &T::Sorted, &T::SetSorted);
    P.Property(u"OnDropDown", &T::OnDropDown);
    P.Property(u"OnCloseUp", &T::OnCloseUp);
    P.Property(u"OnDrawItem", &T::OnDrawItem);
    P.Property(u"OnMeasureItem", &T::OnMeasureItem);
    P.Property(u"OnAddHistoryItem", &T::OnAddHistoryItem);
}
