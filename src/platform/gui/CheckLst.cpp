/*
 * Draws and handles the tick boxes of a check list box. Each item is painted with a scaled tick
 * box in a strip at its left, and the rest is left to the inherited item drawing. A left click
 * inside that strip, or the space bar, toggles the item through ToggleClickCheck, which fires
 * OnClickCheck.
 */
#include "platform/gui/CheckLst.h"

#include "platform/gui/Graphics.h"

void TCheckListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    TCanvas* C = Canvas();
    // The caller's brush colour is restored before the text is drawn, so the inherited drawing
    // sees the colour it was given while the box strip uses the control's colour.
    const TColor Brush = C->Brush()->Color();
    C->Brush()->SetColor(Color());
    const int Room = ItemBoxWidth();
    TRect Box(Rect.Left, Rect.Top, Rect.Left + Room, Rect.Bottom);
    C->FillRect(Box);
    // The box is 13 design pixels, never taller than the row.
    const int Side = std::min(ScaleFromDesign(13), Rect.Height());
    TRect Mark(Rect.Left + 1, Rect.Top + (Rect.Height() - Side) / 2, Rect.Left + 1 + Side,
               Rect.Top + (Rect.Height() - Side) / 2 + Side);
    Cardinal Flags = DFCS_BUTTONCHECK;
    if (Index >= 0 && Index < Count() && Checked(Index)) Flags |= DFCS_CHECKED;
    if (!Enabled()) Flags |= DFCS_INACTIVE;
    DrawFrameControl(C, Mark, DFC_BUTTON, Flags);
    C->Brush()->SetColor(Brush);
    TRect Text = Rect;
    Text.Left += Room;
    TCustomListBox::DrawItem(Index, Text, State);
}

void TCheckListBox::WMLButtonDown(TWMMouse& Message) {
    const int I = ItemAtPos(Message.Pos(), true);
    // The item is found before the inherited handler runs; that handler selects the item before
    // any toggle.
    TCustomListBox::WMLButtonDown(Message);
    if (I >= 0 && Message.Pos().X < ItemRect(I).Left + ItemBoxWidth()) ToggleClickCheck(I);
}

void TCheckListBox::WMChar(TWMChar& Message) {
    // Space toggles only in single selection with an item selected; a true result from DoKeyPress
    // skips the toggle.
    if (static_cast<Char>(Message.CharCode()) == u' ' && ItemIndex() >= 0 && !MultiSelect()) {
        if (DoKeyPress(Message)) return;
        ToggleClickCheck(ItemIndex());
        return;
    }
    TCustomListBox::WMChar(Message);
}

void TCheckListBox::ToggleClickCheck(int Index) {
    // A disabled list ignores toggles.
    if (!Enabled()) return;
    SetChecked(Index, !Checked(Index));
    ClickCheck();
}

void TCheckListBox::ClickCheck() {
    if (OnClickCheck) OnClickCheck(this);
}

void RegisterCheckLstClasses() {
    RegisterClass(TCheckListBox::StaticClass());
}
