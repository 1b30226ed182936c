/*
 * Captures a key combination as the user types it and shows it as text, such as Ctrl+Shift+A.
 * SetHotKey, KeyDown and the InvalidKeys and Modifiers setters all pass the shift state through
 * Checked. When a combination is listed as invalid, Checked replaces it with the modifiers named
 * in Modifiers before the shortcut is stored and shown. ShowText repaints only on a change and
 * moves the caret, which exists only while the control has focus, to the end of the text. Pressing
 * a modifier alone clears the hot key, and releasing it or leaving the control then shows (None).
 */
#include "editor/HotKey.h"

#include "platform/gui/Keyboard.h"
#include "platform/gui/Messages.h"

namespace {

// Only these three modifiers take part, so Checked drops any other flag a shift state carries.
const TShiftState ModifierKeys{ssShift, ssCtrl, ssAlt};

// Tests from all three modifiers down to none, so a subset never shadows a fuller set; e.g. Shift
// with Alt gives hcShiftAlt, not hcAlt.
THKInvalidKey CombinationOf(TShiftState Shift) {
    const bool S = Shift.Contains(ssShift), C = Shift.Contains(ssCtrl), A = Shift.Contains(ssAlt);
    if (S && C && A) return hcShiftCtrlAlt;
    if (C && A) return hcCtrlAlt;
    if (S && A) return hcShiftAlt;
    if (S && C) return hcShiftCtrl;
    if (A) return hcAlt;
    if (C) return hcCtrl;
    if (S) return hcShift;
    return hcNone;
}

} // namespace

// Modifiers are always written in the order Ctrl, Shift, Alt, then the key's name; e.g. 'A' with
// Shift and Ctrl gives Ctrl+Shift+A. A key of 0 adds no name, so modifiers alone give e.g. Ctrl+,
// and nothing at all gives (None).
String HotKeyText(Word Key, TShiftState Shift) {
    String Result;
    if (Shift.Contains(ssCtrl)) Result += u"Ctrl+";
    if (Shift.Contains(ssShift)) Result += u"Shift+";
    if (Shift.Contains(ssAlt)) Result += u"Alt+";
    if (Key != 0) Result += KeyName(Key);
    return Result.empty() ? String(u"(None)") : Result;
}

TCodeHotKey::TCodeHotKey(TComponent* AOwner) : TCustomControl(AOwner) {
    // The position is kept and only the size set. The starting hot key goes through SetHotKey so
    // that the invalid-key rule applies to it too.
    SetBounds(Left(), Top(), 121, 25);
    SetColor(clWindow);
    SetTabStop(true);
    SetHotKey(ShortCut(Word('A'), {}));
}

void TCodeHotKey::Published(TPublisher<TCodeHotKey>& P) {
    P.Property(u"BorderStyle", &TCodeHotKey::BorderStyle, &TCodeHotKey::SetBorderStyle)
        .Default(Controls::bsSingle);
    P.Property(u"HotKey", &TCodeHotKey::HotKey, &TCodeHotKey::SetHotKey);
    P.Property(u"InvalidKeys", &TCodeHotKey::InvalidKeys, &TCodeHotKey::SetInvalidKeys)
        .Default(THKInvalidKeys{hcNone, hcShift});
    P.Property(u"Modifiers", &TCodeHotKey::Modifiers, &TCodeHotKey::SetModifiers)
        .Default(THKModifiers{hkAlt});
    // A hot key control is a tab stop, and its caption is the hot key's text, never stored.
    P.Property(u"TabStop", &TCodeHotKey::TabStop, &TCodeHotKey::SetTabStop).Default(true);
    P.Property(u"Caption", &TCodeHotKey::Caption, &TCodeHotKey::SetCaption).Stored(false);
}

// An invalid combination is replaced by the set Modifiers describes, not merged with it; e.g. with
// hcShift invalid and Modifiers {hkAlt}, a lone Shift becomes Alt.
TShiftState TCodeHotKey::Checked(TShiftState Shift) const {
    Shift = Shift * ModifierKeys;
    if (!FInvalidKeys.Contains(CombinationOf(Shift))) return Shift;
    TShiftState Result;
    if (FModifiers.Contains(hkShift)) Result.Include(ssShift);
    if (FModifiers.Contains(hkCtrl)) Result.Include(ssCtrl);
    if (FModifiers.Contains(hkAlt)) Result.Include(ssAlt);
    return Result;
}

// Returning on an unchanged text spares a repaint and a caret move on every repeated key.
void TCodeHotKey::ShowText(const String& Value) {
    if (Text() == Value) return;
    SetText(Value);
    Invalidate();
    if (Focused()) PlaceCaret();
}

// The caret sits just after the text, at the same inset Paint draws the text with.
void TCodeHotKey::PlaceCaret() {
    SetCaretPos(Canvas()->TextWidth(Text()) + BorderWidth() + 1, BorderWidth() + 1);
}

// The stored shortcut is rebuilt from the checked modifiers, so it can differ from Value.
void TCodeHotKey::SetHotKey(TShortCut Value) {
    Word Key;
    TShiftState Shift;
    ShortCutToKey(Value, Key, Shift);
    Shift = Checked(Shift);
    FHotKey = ShortCut(Key, Shift);
    ShowText(HotKeyText(Key, Shift));
}

// Re-applying the current hot key makes the new rule take effect on it at once.
void TCodeHotKey::SetInvalidKeys(const THKInvalidKeys& Value) {
    FInvalidKeys = Value;
    SetHotKey(FHotKey);
}

// The current hot key is re-applied so that the new replacement modifiers reach it at once.
void TCodeHotKey::SetModifiers(const THKModifiers& Value) {
    FModifiers = Value;
    SetHotKey(FHotKey);
}

void TCodeHotKey::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // An existing window is recreated to take the new border; without one, painting alone shows
    // it.
    if (HandleAllocated()) RecreateWnd();
    Invalidate();
}

void TCodeHotKey::KeyDown(Word& Key, TShiftState Shift) {
    // True only when the key pressed is itself a modifier that is held, e.g. Ctrl alone. Until a
    // real key comes, the hot key is then cleared and only the modifiers are shown.
    FPressedOnlyModifiers = (Key == VK_SHIFT && Shift.Contains(ssShift)) ||
                            (Key == VK_CONTROL && Shift.Contains(ssCtrl)) ||
                            (Key == VK_MENU && Shift.Contains(ssAlt));
    Shift = Checked(Shift);
    if (FPressedOnlyModifiers) {
        FHotKey = 0;
        ShowText(HotKeyText(0, Shift));
    } else {
        FHotKey = ShortCut(Key, Shift);
        ShowText(HotKeyText(Key, Shift));
    }
    // The base handler receives the checked shift state, not the one the key came with.
    TCustomControl::KeyDown(Key, Shift);
}

void TCodeHotKey::KeyUp(Word& Key, TShiftState Shift) {
    // A combination that ended with only modifiers is shown as none once the key is released.
    if (FPressedOnlyModifiers) ShowText(u"(None)");
    TCustomControl::KeyUp(Key, Shift);
}

void TCodeHotKey::DoExit() {
    // Leaving the control while only modifiers were pressed also shows none.
    if (FPressedOnlyModifiers) ShowText(u"(None)");
    TCustomControl::DoExit();
}

void TCodeHotKey::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Clicking takes focus when it is allowed, so the next keys typed are captured.
    if (CanFocus()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCodeHotKey::Paint() {
    TRect R = ClientRect();
    // BF_ADJUST shrinks R to the inside of the edge, so the fill below leaves the border intact.
    if (FBorderStyle == Controls::bsSingle) DrawEdge(Canvas(), R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(R);
    Canvas()->Font()->Assign(Font());
    Canvas()->TextOut(BorderWidth() + 1, BorderWidth() + 1, Text());
}

void TCodeHotKey::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Claiming arrows and Tab keeps the dialog from using them to move focus, so they can be
        // captured as hot keys.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB;
        return;
    case WM_SETFOCUS:
        TCustomControl::WndProc(Message);
        // The caret is one pixel wide and a little taller than a line of text. It is made after
        // the base handler takes focus and destroyed before the base handler gives focus up.
        CreateCaret(Handle(), 1, Canvas()->TextHeight(u"Ag") + 2);
        PlaceCaret();
        ShowCaret(Handle());
        return;
    case WM_KILLFOCUS:
        DestroyCaret();
        TCustomControl::WndProc(Message);
        return;
    default:
        TCustomControl::WndProc(Message);
    }
}
