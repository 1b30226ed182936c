// The spin edit, with an edit field of its own (text, caret, selection) drawn on its canvas.
#include "platform/gui/PressEnd.h"
#include "platform/gui/Spin.h"

#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Forms.h"

#include <algorithm>

namespace {

// The buttons' width at 96 DPI; they grow with the screen like the system's bars.
constexpr int ButtonWidth = 15;
// Left of the text inside the field.
constexpr int TextIndent = 2;
// Dispatch tells this timer from others by its identifier in WParam.
constexpr UINT_PTR RepeatTimer = 1;
// The first repeat of a held button waits longer than the following ones.
constexpr UINT FirstRepeat = 400;
// After the first tick Dispatch sets the timer again with this interval, so a held button steps
// after 400 ms and then every 100 ms.
constexpr UINT NextRepeat = 100;

// If measuring raises an exception, each character counts as 7 pixels, so "123" is 21 pixels wide.
int TextWidth(const TFont* Font, const String& Text) {
    try {
        return FontTextSize(Font, Text).cx;
    } catch (const Exception&) {
        return int(Text.size()) * 7;
    }
}

// The height of the font's line comes from measuring an empty string, or 13 pixels if measuring
// fails.
int TextHeight(const TFont* Font) {
    try {
        return FontTextSize(Font, String()).cy;
    } catch (const Exception&) {
        return 13;
    }
}

} // namespace

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    SetBounds(0, 0, 121, 22);
    SetTabStop(true);
    SetColor(clWindow);
    // Starts with the text "0", so Value starts at 0.
    SetText(u"0");
}

void TSpinEdit::Published(TPublisher<TSpinEdit>& P) {
    P.Property(u"Caption", &TSpinEdit::Caption, &TSpinEdit::SetCaption).Stored(false); // Value holds it
    P.Property(u"TabStop", &TSpinEdit::TabStop, &TSpinEdit::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"AutoSelect", &TSpinEdit::AutoSelect, &TSpinEdit::SetAutoSelect).Default(true);
    P.Property(u"EditorEnabled", &TSpinEdit::EditorEnabled, &TSpinEdit::SetEditorEnabled).Default(true);
    P.Property(u"Increment", &TSpinEdit::Increment, &TSpinEdit::SetIncrement).Default(1);
    P.Property(u"MaxLength", &TSpinEdit::MaxLength, &TSpinEdit::SetMaxLength).Default(0);
    P.Property(u"MaxValue", &TSpinEdit::MaxValue, &TSpinEdit::SetMaxValue).Default(0);
    P.Property(u"MinValue", &TSpinEdit::MinValue, &TSpinEdit::SetMinValue).Default(0);
    P.Property(u"ReadOnly", &TSpinEdit::ReadOnly, &TSpinEdit::SetReadOnly).Default(false);
    P.Property(u"Value", &TSpinEdit::Value, &TSpinEdit::SetValue).Default(0);
    P.Property(u"OnChange", &TSpinEdit::OnChange);
}

TSpinEdit::~TSpinEdit() {
    // A button held while the control is destroyed still has its repeat timer running.
    if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
}

void TSpinEdit::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// -- Value --

int TSpinEdit::CheckValue(int NewValue) const {
    // Equal limits (both 0 by default) mean no limit. Otherwise the value is clamped: with limits
    // 1 and 10, a value of 15 becomes 10.
    if (FMaxValue != FMinValue) return std::clamp(NewValue, std::min(FMinValue, FMaxValue), FMaxValue);
    return NewValue;
}

int TSpinEdit::Value() const {
    int V = 0;
    // The trimmed text is read, so " 12 " gives 12. Text that is no number (empty, "-") gives
    // MinValue; the result is not clamped here.
    if (!TryStrToInt(Trim(Text()), V)) V = FMinValue;
    return V;
}

void TSpinEdit::SetValue(int NewValue) {
    // SetText sets off CMTextChanged, which puts the caret at the start and raises OnChange.
    SetText(IntToStr(CheckValue(NewValue)));
}

// Accepts digits, signs and control characters other than Enter. Without the editor, printable
// keys and Backspace are refused, while the other control characters still pass.
bool TSpinEdit::IsValidChar(Char Key) {
    const bool Valid =
        (Key >= u'0' && Key <= u'9') || Key == u'+' || Key == u'-' || (Key < 32 && Key != VK_RETURN);
    if (Valid && !FEditorEnabled && (Key >= 32 || Key == VK_BACK)) return false;
    return Valid;
}

void TSpinEdit::Change() {
    if (OnChange) OnChange(this);
}

void TSpinEdit::UpClick() {
    if (FReadOnly) return;
    // Steps from the number the text holds now. With "7", an increment of 5 and a maximum of 10
    // the result is "10", and all of it is then selected.
    SetValue(Value() + FIncrement);
    SelectAll();
}

void TSpinEdit::DownClick() {
    if (FReadOnly) return;
    SetValue(Value() - FIncrement);
    SelectAll();
}

// Only the sign of Direction counts; 0 does nothing.
void TSpinEdit::Spin(int Direction) {
    if (Direction > 0)
        UpClick();
    else if (Direction < 0)
        DownClick();
}

// -- Selection and editing --

void TSpinEdit::SetSelStart(int Value) {
    // Collapses the selection to one clamped position.
    MoveCaret(std::clamp(Value, 0, int(Text().size())), false);
}

void TSpinEdit::SetSelLength(int Value) {
    const int Start = SelStart();
    // The anchor stays at the present start and the caret moves Value characters from it; both
    // ends are clamped to the text.
    FAnchor = Start;
    MoveCaret(std::clamp(Start + Value, 0, int(Text().size())), true);
}

String TSpinEdit::SelText() const {
    return Text().substr(std::size_t(SelStart()), std::size_t(SelLength()));
}

void TSpinEdit::SelectAll() {
    FAnchor = 0;
    MoveCaret(int(Text().size()), true);
}

// When Extend is true the anchor stays, so the selection spans from the anchor to the new caret.
void TSpinEdit::MoveCaret(int Index, bool Extend) {
    FCaret = std::clamp(Index, 0, int(Text().size()));
    if (!Extend) FAnchor = FCaret;
    UpdateCaret();
    Invalidate();
}

// Replaces the text as the user edits it, leaving the caret at NewCaret.
void TSpinEdit::EditText(const String& NewText, int NewCaret) {
    {
        // FEditing is held while SetText runs, so CMTextChanged keeps the caret where the edit
        // puts it instead of sending it to the start.
        TFlagScope Editing(FEditing);
        SetText(NewText);
    }
    FAnchor = FCaret = std::clamp(NewCaret, 0, int(Text().size()));
    UpdateCaret();
    Invalidate();
}

void TSpinEdit::ReplaceSelection(const String& Inserted) {
    if (FReadOnly) return;
    const String Old = Text();
    const int Start = SelStart(), Length = SelLength();
    String Add = Inserted;
    if (FMaxLength > 0) {
        // Room is MaxLength less the text that stays after the selection goes. With a MaxLength of
        // 5 and "1234" with one character selected, Room is 2, so pasting "789" inserts "78".
        const int Room = FMaxLength - (int(Old.size()) - Length);
        // With no room a non-empty insertion changes nothing, and the selection is not even
        // deleted. Deleting (an empty insertion) always goes through.
        if (Room <= 0 && !Add.empty()) return;
        if (int(Add.size()) > Room) Add.resize(std::size_t(std::max(Room, 0)));
    }
    String New = Old;
    New.replace(std::size_t(Start), std::size_t(Length), Add);
    // The caret ends after the inserted text.
    EditText(New, Start + int(Add.size()));
}

void TSpinEdit::CopyToClipboard() {
    if (SelLength() > 0) Clipboard()->SetAsText(SelText());
}

void TSpinEdit::Paste() {
    if (FReadOnly || !FEditorEnabled) return;
    // Control characters are dropped along with the characters IsValidChar refuses, so "-12\r\n"
    // pastes as "-12".
    String S = Clipboard()->AsText();
    // Only what the field takes.
    std::erase_if(S, [this](Char C) { return C < 32 || !IsValidChar(C); });
    ReplaceSelection(S);
}

// Runs for every change of the text: changes made by the user go through EditText, and any other
// change counts as set from outside.
void TSpinEdit::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    const int Length = int(Text().size());
    if (!FEditing) {
        // A text set from outside puts the caret at its start.
        FAnchor = FCaret = 0;
        FScroll = 0;
    }
    // The anchor and caret are cut to the new length, so the caret never points past a shorter
    // text before EditText places it.
    FAnchor = std::min(FAnchor, Length);
    FCaret = std::min(FCaret, Length);
    UpdateCaret();
    Invalidate();
    // OnChange fires for edits made by typing and for values set by code alike.
    Change();
}

void TSpinEdit::CMExit(TMessage& Message) {
    TCustomControl::CMExit(Message);
    const int V = Value();
    // Leaving the field writes the value back in its plain form. " 007" becomes "7", an
    // out-of-range number is clamped, and text that is no number becomes MinValue.
    if (CheckValue(V) != V || Trim(Text()) != IntToStr(V)) SetValue(V);
}

void TSpinEdit::CMEnabledChanged(TMessage& Message) {
    TCustomControl::CMEnabledChanged(Message);
    Invalidate();
}

void TSpinEdit::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // A new font changes the width of the text, so the caret and the scroll are worked out again.
    UpdateCaret();
    Invalidate();
}

// -- Geometry --

TRect TSpinEdit::EditRect() const {
    const TRect C = ClientRect();
    // The text field is the client less the button column, whose width grows with the screen's
    // scaling; the width never goes below 0.
    return Rect(0, 0, std::max(C.Right - ScaleFromDesign(ButtonWidth), 0), C.Bottom);
}

TRect TSpinEdit::ButtonRect(bool Up) const {
    const TRect C = ClientRect();
    const int Left = std::max(C.Right - ScaleFromDesign(ButtonWidth), 0);
    // With an odd height the lower button gets the extra pixel: a height of 21 gives the up button
    // 0..10 and the down button 10..21.
    const int Half = C.Bottom / 2;
    return Up ? Rect(Left, 0, C.Right, Half) : Rect(Left, Half, C.Right, C.Bottom);
}

int TSpinEdit::TextX(int Index) {
    // The x of the boundary before character Index, found by measuring the text before it and
    // moving it by the scroll.
    return TextIndent - FScroll + TextWidth(Font(), Text().substr(0, std::size_t(std::max(Index, 0))));
}

// Checks every boundary and keeps the one nearest to X; on a tie the earlier one wins, because the
// test is strict.
int TSpinEdit::IndexAt(int X) {
    const int Length = int(Text().size());
    int Best = 0, BestDistance = INT32_MAX;
    for (int I = 0; I <= Length; ++I) {
        const int D = std::abs(TextX(I) - X);
        if (D < BestDistance) {
            BestDistance = D;
            Best = I;
        }
    }
    return Best;
}

void TSpinEdit::UpdateCaret() {
    // Keep the caret inside the field, scrolling the text when it would leave it.
    const TRect E = EditRect();
    const int X = TextX(FCaret);
    // Scrolls just far enough to bring the caret back. With the field's right edge at 104 and the
    // caret at 120, FScroll grows by 18. The scroll never goes below 0.
    if (X < TextIndent)
        FScroll -= TextIndent - X;
    else if (X > E.Right - 2)
        FScroll += X - (E.Right - 2);
    FScroll = std::max(FScroll, 0);
    // The scroll is updated even without focus, because Paint uses it; the system caret moves only
    // while the control has the focus.
    if (!HandleAllocated() || !Focused()) return;
    const int H = TextHeight(Font());
    SetCaretPos(TextX(FCaret), std::max((E.Height() - H) / 2, 0));
}

// -- Painting --

void TSpinEdit::Paint() {
    TCanvas* C = Canvas();
    const TRect E = EditRect();
    C->Brush()->SetStyle(bsSolid);
    // A disabled field is painted in the button face colour.
    C->Brush()->SetColor(Enabled() ? Color() : clBtnFace);
    C->FillRect(E);
    // The text is clipped to the field so that it does not run under the buttons;
    // SelectClipRect(nullptr) lifts this before the buttons are drawn.
    C->IntersectClipRect(E);
    C->Font()->Assign(Font());
    if (!Enabled()) C->Font()->SetColor(clGrayText);
    const String S = Text();
    const int Y = std::max((E.Height() - TextHeight(Font())) / 2, 0);
    const int Start = SelStart(), End = Start + SelLength();
    C->Brush()->SetStyle(bsClear);
    C->TextOut(TextX(0), Y, S);
    // The selection shows only while the control has the focus.
    if (End > Start && Focused()) {
        // The selection in the highlight colours over the plain text.
        const String Sel = S.substr(std::size_t(Start), std::size_t(End - Start));
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clHighlight);
        C->Font()->SetColor(clHighlightText);
        C->TextOut(TextX(Start), Y, Sel);
    }
    C->SelectClipRect(nullptr);
    TRect Up = ButtonRect(true), Down = ButtonRect(false);
    const Cardinal Off = Enabled() ? 0 : DFCS_INACTIVE;
    DrawFrameControl(C, Up, DFC_SCROLL, DFCS_SCROLLUP | Off | (FButtonDown > 0 ? DFCS_PUSHED : 0));
    DrawFrameControl(C, Down, DFC_SCROLL, DFCS_SCROLLDOWN | Off | (FButtonDown < 0 ? DFCS_PUSHED : 0));
}

// -- Keys --

void TSpinEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Asks for arrow keys and characters, so a dialog does not use the arrows to move the focus.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TSpinEdit::WMKeyDown(TWMKeyDown& Message) {
    // A key that DoKeyDown reports as handled goes no further.
    if (DoKeyDown(Message)) return;
    const bool Shift = GetKeyState(VK_SHIFT) < 0;
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0;
    const int Length = int(Text().size());
    switch (Message.CharCode()) {
    case VK_UP:
        UpClick();
        break;
    case VK_DOWN:
        DownClick();
        break;
    case VK_LEFT:
        // Without Shift, a selection collapses to its left end instead of the caret moving one
        // place.
        MoveCaret(!Shift && SelLength() > 0 ? SelStart() : FCaret - 1, Shift);
        break;
    case VK_RIGHT:
        MoveCaret(!Shift && SelLength() > 0 ? SelStart() + SelLength() : FCaret + 1, Shift);
        break;
    case VK_HOME:
        MoveCaret(0, Shift);
        break;
    case VK_END:
        MoveCaret(Length, Shift);
        break;
    case VK_DELETE:
        if (FReadOnly || !FEditorEnabled) break;
        if (Shift && !Ctrl) { // Shift+Del cuts
            CopyToClipboard();
            ReplaceSelection(String());
        } else if (SelLength() > 0) {
            ReplaceSelection(String());
        } else if (FCaret < Length) {
            // With nothing selected, the anchor goes one character past the caret, so
            // ReplaceSelection deletes the character after it.
            FAnchor = FCaret + 1;
            ReplaceSelection(String());
        }
        break;
    case VK_INSERT:
        if (Ctrl && !Shift)
            CopyToClipboard();
        else if (Shift && !Ctrl)
            Paste();
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

// The Ctrl shortcuts are handled before IsValidChar. Ctrl+C copies even when the field is
// read-only, and Paste makes its own checks.
void TSpinEdit::WMChar(TWMChar& Message) {
    if (DoKeyPress(Message)) return;
    const Char Key = static_cast<Char>(Message.CharCode());
    switch (Key) {
    case 1: // Ctrl+A
        SelectAll();
        return;
    case 3: // Ctrl+C
        CopyToClipboard();
        return;
    case 22: // Ctrl+V
        Paste();
        return;
    case 24: // Ctrl+X
        if (FReadOnly || !FEditorEnabled) return;
        CopyToClipboard();
        ReplaceSelection(String());
        return;
    default:
        break;
    }
    if (!IsValidChar(Key) || FReadOnly) return;
    if (Key == VK_BACK) {
        // With nothing selected, the character before the caret is selected so that it gets
        // deleted.
        if (SelLength() == 0 && FCaret > 0) FAnchor = FCaret - 1;
        ReplaceSelection(String());
        return;
    }
    // Other control characters insert nothing.
    if (Key < 32) return;
    ReplaceSelection(String(1, Key));
}

// -- Focus --

void TSpinEdit::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // The caret is 1 pixel wide and as high as the font's line.
    CreateCaret(WindowHandle(), 1, TextHeight(Font()));
    // FSelecting is set before WMLButtonDown calls SetFocus, so a click into the text keeps its
    // caret, while Tab or a click on a button selects all.
    if (FAutoSelect && !FSelecting) SelectAll();
    UpdateCaret();
    ShowCaret(WindowHandle());
    Invalidate();
}

void TSpinEdit::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    DestroyCaret();
    Invalidate();
}

// -- Mouse --

void TSpinEdit::WMLButtonDown(TWMMouse& Message) {
    const TPoint P = Message.Pos();
    // 1 for the up button, -1 for the down button, 0 for the text field.
    const int Button = PtInRect(ButtonRect(true), P) ? 1 : PtInRect(ButtonRect(false), P) ? -1 : 0;
    FSelecting = Button == 0;
    if (CanFocus() && !Focused() && GetParentForm(this) && GetParentForm(this)->Visible()) SetFocus();
    if (Button != 0) {
        FSelecting = false;
        FButtonDown = Button;
        Invalidate();
        // A press steps once at once; the timer repeats the step while the button is held.
        Spin(Button);
        if (HandleAllocated()) SetTimer(WindowHandle(), RepeatTimer, FirstRepeat);
    } else {
        MoveCaret(IndexAt(P.X), GetKeyState(VK_SHIFT) < 0);
    }
    // Ended otherwise than by its release, the held arrow stops repeating.
    ArmPressEnd(this, [this] { EndPress(); });
    TCustomControl::WMLButtonDown(Message);
}

void TSpinEdit::WMLButtonDblClk(TWMMouse& Message) {
    // A double click on a button counts as another press, so quick clicks keep stepping.
    if (PtInRect(EditRect(), Message.Pos())) {
        SelectAll();
        TCustomControl::WMLButtonDblClk(Message);
        return;
    }
    WMLButtonDown(Message);
}

void TSpinEdit::WMMouseMove(TWMMouse& Message) {
    // Drag-selecting goes on only for a press that started in the text, and only while the mouse
    // is captured.
    if (FSelecting && MouseCapture()) MoveCaret(IndexAt(Message.XPos()), true);
    TCustomControl::WMMouseMove(Message);
}

// Called both for a release and, through ArmPressEnd, for a press that ends some other way.
void TSpinEdit::EndPress() {
    FSelecting = false;
    if (FButtonDown != 0) {
        FButtonDown = 0;
        if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
        Invalidate();
    }
}

void TSpinEdit::WMLButtonUp(TWMMouse& Message) {
    EndPress();
    TCustomControl::WMLButtonUp(Message);
}

void TSpinEdit::Dispatch(TMessage& Message) {
    // Each tick sets the interval to NextRepeat; a tick that comes after the button is up stops
    // the timer.
    if (Message.Msg == WM_TIMER && Message.WParam == RepeatTimer) {
        if (FButtonDown == 0) {
            KillTimer(WindowHandle(), RepeatTimer);
            return;
        }
        SetTimer(WindowHandle(), RepeatTimer, NextRepeat);
        Spin(FButtonDown);
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TSpinEdit::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    // A new size moves the field's right edge, so the scroll is checked again.
    UpdateCaret();
}

void TSpinEdit::WMSetCursor(TWMSetCursor& Message) {
    // Shows the I-beam over the text and the arrow over the buttons, but only while no cursor of
    // its own is set.
    if (Message.HitTest() == HTCLIENT && Cursor() == crDefault) {
        TPoint P;
        GetCursorPos(P);
        ::SetCursor(PtInRect(EditRect(), ScreenToClient(P)) ? crIBeam : crArrow);
        Message.Result = 1;
        return;
    }
    TCustomControl::WMSetCursor(Message);
}

void RegisterSpinClasses() {
    // Puts TSpinEdit into the class registry.
    RegisterClass(TSpinEdit::StaticClass());
}
