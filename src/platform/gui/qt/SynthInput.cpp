/*
 * Synthesizes keystrokes, mouse, wheel, touch, file drops and input-method text for a control by
 * building toolkit events and delivering them to the control's window widget, so they go through
 * the same translation into messages as real input. WidgetFor creates the window first and throws
 * when there is none. Virtual keys become toolkit keys through a table built from the layer's own
 * reverse translation (VirtualKeyOf). KeyText gives the character a key types, and VkKeyScan
 * searches it backwards. Mouse input is either sent straight to the widget or passed through the
 * toolkit's window-system entry, which adds its own double-click detection. Afterwards each event
 * restores or releases the Shift, Ctrl and Alt state that delivering it may have changed.
 */
#include "platform/gui/SynthInput.h"

#include "platform/base/Exceptions.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Keyboard.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/QuestionsQt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <QtGui/qtestsupport_gui.h>

#include <array>

// The toolkit's own entry for mouse input from the window system, which its test library uses;
// the GUI library exports it.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* Window, const QPointF& Local, const QPointF& Global,
                                      Qt::MouseButtons State, Qt::MouseButton Button, QEvent::Type Type,
                                      Qt::KeyboardModifiers Modifiers, int Timestamp);

namespace {

// The toolkit names pad digits and operators with the same keys as the main keyboard, so the
// keypad modifier is what tells them apart.
bool IsKeypadKey(Word Key) {
    return (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) || Key == VK_MULTIPLY || Key == VK_ADD ||
           Key == VK_SUBTRACT || Key == VK_DECIMAL || Key == VK_DIVIDE;
}

// The toolkit's key for a virtual key: the first key that the layer's own translation turns
// into it, so that the two directions cannot disagree.
int QtKeyOf(Word Key) {
    // Built once. Each toolkit key in the ranges below goes through VirtualKeyOf, and Note keeps
    // only the first key that yields a given virtual key, skipping 0 and codes past 255. The order
    // of the loops therefore sets priority: self-mapping letters and digits first, then printable
    // ASCII, then three ranges of special toolkit keys, and keypad variants last. A pad key is
    // noted only for a virtual key that no unmodified key gave.
    static const std::array<int, 256> Table = [] {
        std::array<int, 256> T{};
        auto Note = [&T](int QtKey, Qt::KeyboardModifiers Modifiers) {
            const Word VK = VirtualKeyOf(QtKey, Modifiers);
            if (VK && VK < T.size() && !T[VK]) T[VK] = QtKey;
        };
        // Only keys that VirtualKeyOf maps to the same number: Qt::Key_A (65) gives 'A' (65).
        for (int K = Qt::Key_Space; K <= Qt::Key_Z; ++K) // letters and digits stand for themselves
            if (VirtualKeyOf(K, Qt::NoModifier) == K) Note(K, Qt::NoModifier);
        for (int K = Qt::Key_Space; K <= Qt::Key_AsciiTilde; ++K)
            Note(K, Qt::NoModifier);
        for (int Base : {0x01000000, 0x01010000, 0x01020000})
            for (int K = Base; K < Base + 0x100; ++K)
                Note(K, Qt::NoModifier);
        for (int K = Qt::Key_Space; K <= Qt::Key_AsciiTilde; ++K)
            Note(K, Qt::KeypadModifier);
        return T;
    }();
    // The table covers codes 0 to 255. Anything else gives 0, which SendKeyEvent rejects with an
    // exception.
    return Key < Table.size() ? Table[Key] : 0;
}

// Only Shift, Ctrl and Alt carry over; other members of the shift state are not passed on.
Qt::KeyboardModifiers ModifiersOf(TShiftState Shift) {
    Qt::KeyboardModifiers M;
    if (Shift.Contains(ssShift)) M |= Qt::ShiftModifier;
    if (Shift.Contains(ssCtrl)) M |= Qt::ControlModifier;
    if (Shift.Contains(ssAlt)) M |= Qt::AltModifier;
    return M;
}

// Any button that is neither right nor middle becomes the left button.
Qt::MouseButton QtButtonOf(TMouseButton Button) {
    return Button == mbRight ? Qt::RightButton : Button == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

// The buttons that the key state holds down now.
Qt::MouseButtons ButtonsDown() {
    // GetKeyState is negative, with its high bit set, while the key or button is down.
    Qt::MouseButtons B;
    if (GetKeyState(VK_LBUTTON) < 0) B |= Qt::LeftButton;
    if (GetKeyState(VK_RBUTTON) < 0) B |= Qt::RightButton;
    if (GetKeyState(VK_MBUTTON) < 0) B |= Qt::MiddleButton;
    return B;
}

// HandleNeeded creates the window when the control has none yet, so input can reach a control that
// was never shown.
QWidget* WidgetFor(TWinControl* Control) {
    Control->HandleNeeded();
    QWidget* W = WindowOf(Control);
    if (!W) throw EInvalidOperation(u"The control has no window for input");
    return W;
}

// The modifiers as they were before an event that sets them for itself.
class TModifierState {
public:
    // Takes the state at construction. Each caller makes one just before sending and calls Restore
    // just after, undoing whatever the event's modifiers did to the key state.
    TModifierState()
        : FShift(GetKeyState(VK_SHIFT) < 0), FCtrl(GetKeyState(VK_CONTROL) < 0),
          FAlt(GetKeyState(VK_MENU) < 0) {}
    void Restore() const {
        SetKeyDown(VK_SHIFT, FShift);
        SetKeyDown(VK_CONTROL, FCtrl);
        SetKeyDown(VK_MENU, FAlt);
    }

private:
    bool FShift, FCtrl, FAlt;
};

// The press carries the text KeyText gives, so the widget receives the typed character; the
// release carries none. A virtual key with no toolkit key throws before anything is sent.
void SendKeyEvent(TWinControl* Control, QEvent::Type Type, Word Key, TShiftState Shift) {
    const int QtKey = QtKeyOf(Key);
    if (!QtKey) throw EInvalidOperation(u"No key event for virtual key " + IntToStr(Key));
    QWidget* W = WidgetFor(Control);
    Qt::KeyboardModifiers Modifiers = ModifiersOf(Shift);
    if (IsKeypadKey(Key)) Modifiers |= Qt::KeypadModifier;
    const String Text = Type == QEvent::KeyPress ? KeyText(Key, Shift) : String();
    QKeyEvent E(Type, QtKey, Modifiers, ToQt(Text));
    QApplication::sendEvent(W, &E);
}

} // namespace

// With Ctrl, what the one table of Ctrl's characters says (CtrlChar).
String KeyText(Word Key, TShiftState Shift) {
    // Ctrl with Alt types nothing, and Ctrl alone defers to CtrlChar. Without Ctrl, a letter is
    // lower case unless Shift is held: 'A' unshifted gives 'a'.
    const bool Upper = Shift.Contains(ssShift);
    if (Shift.Contains(ssCtrl)) {
        if (Shift.Contains(ssAlt)) return String();
        const std::optional<Char> Typed = CtrlChar(Key, Shift);
        return Typed ? String(1, *Typed) : String();
    }
    if (Key >= 'A' && Key <= 'Z') return String(1, Char(Upper ? Key : Key - 'A' + 'a'));
    // Shifted digits index the string by digit: '2' with Shift gives '@'.
    if (Key >= '0' && Key <= '9') return String(1, Upper ? u")!@#$%^&*("[Key - '0'] : Char(Key));
    // Pad digits type '0' to '9' whether or not Shift is held.
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return String(1, Char('0' + Key - VK_NUMPAD0));
    struct TKeyChars {
        Word Key;
        Char Plain, Shifted;
    };
    // Any key not listed here, and not handled above, types nothing and gives an empty string.
    static constexpr TKeyChars Chars[] = {
        {VK_SPACE, u' ', u' '},      {VK_RETURN, u'\r', u'\r'},  {VK_TAB, u'\t', u'\t'},
        {VK_BACK, u'\b', u'\b'},     {VK_ESCAPE, 0x1B, 0x1B},    {VK_OEM_1, u';', u':'},
        {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
        {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},     {VK_OEM_3, u'`', u'~'},
        {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},    {VK_OEM_6, u']', u'}'},
        {VK_OEM_7, u'\'', u'"'},     {VK_MULTIPLY, u'*', u'*'},  {VK_ADD, u'+', u'+'},
        {VK_SUBTRACT, u'-', u'-'},   {VK_DECIMAL, u'.', u'.'},   {VK_DIVIDE, u'/', u'/'},
    };
    for (const TKeyChars& C : Chars)
        if (C.Key == Key) return String(1, Upper ? C.Shifted : C.Plain);
    return String();
}

// The inverse of KeyText. Main keys are searched before pad keys, and within each the order is no
// modifier, Shift, then Ctrl. The first key whose text is exactly C wins, with Shift as 0x100 and
// Ctrl as 0x200 in the high byte, as in Windows. For example, '@' is found as '2' (0x32) with
// Shift, giving 0x132. The result is -1 when no key types C.
std::int16_t VkKeyScan(Char C) {
    // The main keys before the number pad's, a plain key before a shifted one, Ctrl last.
    static const TShiftState States[] = {TShiftState{}, TShiftState{ssShift}, TShiftState{ssCtrl}};
    for (bool Pad : {false, true})
        for (int S = 0; S < 3; ++S)
            for (Word Key = 1; Key < 256; ++Key) {
                // Codes VK_NUMPAD0 to VK_DIVIDE are skipped in the first pass, so '5' comes back
                // as the main key and not the pad's.
                if ((Key >= VK_NUMPAD0 && Key <= VK_DIVIDE) != Pad) continue;
                const String Text = KeyText(Key, States[S]);
                if (Text.size() == 1 && Text[0] == C)
                    return std::int16_t(Key | (S == 1 ? 0x100 : S == 2 ? 0x200 : 0));
            }
    return -1;
}

// Only changes what GetKeyState reports; no event is sent.
void SetKeyState(Word Key, bool Down) {
    SetKeyDown(Key, Down);
}

void SynthKeyDown(TWinControl* Control, Word Key, TShiftState Shift) {
    SendKeyEvent(Control, QEvent::KeyPress, Key, Shift);
}

// The modifiers are released after the key, so a later keystroke with fewer modifiers does not
// find them still held.
void SynthKeyUp(TWinControl* Control, Word Key, TShiftState Shift) {
    SendKeyEvent(Control, QEvent::KeyRelease, Key, Shift);
    // The modifiers held for the key are let go with it.
    if (Shift.Contains(ssShift)) SetKeyDown(VK_SHIFT, false);
    if (Shift.Contains(ssCtrl)) SetKeyDown(VK_CONTROL, false);
    if (Shift.Contains(ssAlt)) SetKeyDown(VK_MENU, false);
}

void SynthKey(TWinControl* Control, Word Key, TShiftState Shift) {
    SynthKeyDown(Control, Key, Shift);
    SynthKeyUp(Control, Key, Shift);
}

// Used for characters that have no virtual key. The key code is the upper-case character, and the
// text is C unchanged. Modifiers are released afterwards, as in SynthKeyUp.
void SynthLetterKey(TWinControl* Control, Char C, TShiftState Shift) {
    QWidget* W = WidgetFor(Control);
    const int QtKey = QChar(C).toUpper().unicode();
    const Qt::KeyboardModifiers Modifiers = ModifiersOf(Shift);
    QKeyEvent Press(QEvent::KeyPress, QtKey, Modifiers, QString(QChar(C)));
    QApplication::sendEvent(W, &Press);
    QKeyEvent Release(QEvent::KeyRelease, QtKey, Modifiers, QString(QChar(C)));
    QApplication::sendEvent(W, &Release);
    if (Shift.Contains(ssShift)) SetKeyDown(VK_SHIFT, false);
    if (Shift.Contains(ssCtrl)) SetKeyDown(VK_CONTROL, false);
    if (Shift.Contains(ssAlt)) SetKeyDown(VK_MENU, false);
}

// The client point is offset by the client area's top-left within the widget. Held starts from the
// key state, gains the button on a press and loses it on a release. For example, a right press
// while left is already down reports Changed = right and Held = left | right.
void SynthMouse(TWinControl* Control, TSynthMouseAction Action, const TPoint& Client, TMouseButton Button,
                TShiftState Shift) {
    QWidget* W = WidgetFor(Control);
    const QPoint Local = Control->WindowPrivate()->ClientArea().topLeft() + QPoint(Client.X, Client.Y);
    const QPointF Global(W->mapToGlobal(Local));
    const Qt::MouseButton B = QtButtonOf(Button);
    Qt::MouseButtons Held = ButtonsDown();
    QEvent::Type Type = QEvent::MouseMove;
    Qt::MouseButton Changed = Qt::NoButton;
    switch (Action) {
    case smMove:
        break;
    case smDown:
    case smDoubleClick:
        Type = Action == smDown ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick;
        Changed = B;
        Held |= B;
        break;
    case smUp:
        Type = QEvent::MouseButtonRelease;
        Changed = B;
        Held &= ~Qt::MouseButtons(B);
        break;
    }
    const TModifierState Before;
    QMouseEvent E(Type, QPointF(Local), Global, Changed, Held, ModifiersOf(Shift));
    QApplication::sendEvent(W, &E);
    Before.Restore();
}

// Goes through the window-system entry on the top-level window. winId forces a native window so
// that windowHandle is not null, and the point is mapped into the top-level window's coordinates.
void SynthSystemMouse(TWinControl* Control, TSynthMouseAction Action, const TPoint& Client,
                      TMouseButton Button, TShiftState Shift) {
    QWidget* W = WidgetFor(Control);
    QWidget* Top = W->window();
    Top->winId();
    QWindow* Window = Top->windowHandle();
    if (!Window) throw EInvalidOperation(u"The control has no top-level window for input");
    const QPoint Local = Control->WindowPrivate()->ClientArea().topLeft() + QPoint(Client.X, Client.Y);
    const Qt::MouseButton B = QtButtonOf(Button);
    Qt::MouseButtons Held = ButtonsDown();
    QEvent::Type Type = QEvent::MouseMove;
    Qt::MouseButton Changed = Qt::NoButton;
    if (Action != smMove) {
        Changed = B;
        Type = Action == smUp ? QEvent::MouseButtonRelease : QEvent::MouseButtonPress;
        if (Action == smUp)
            Held &= ~Qt::MouseButtons(B);
        else
            Held |= B;
    }
    // The toolkit makes a double click of two presses close in time: a press that is not the
    // second of a double click comes long after the one before.
    static int Stamp = 0;
    // Moves and presses advance the timestamp by 10000 ms, releases and double-click presses by 1.
    // SynthDoubleClick's press, release and second press therefore come 1 ms apart, and the
    // toolkit pairs the two presses; a plain press comes long after anything before it.
    Stamp += Action == smMove || Action == smDown ? 10000 : 1;
    const TModifierState Before;
    qt_handleMouseEvent(Window, QPointF(W->mapTo(Top, Local)), QPointF(W->mapToGlobal(Local)), Held, Changed,
                        Type, ModifiersOf(Shift), Stamp);
    Before.Restore();
}

// A press and release through the system path; the press lies 10000 ms after the previous event,
// so it never pairs into a double click.
void SynthSystemClick(TWinControl* Control, const TPoint& Client, TMouseButton Button, TShiftState Shift) {
    SynthSystemMouse(Control, smDown, Client, Button, Shift);
    SynthSystemMouse(Control, smUp, Client, Button, Shift);
}

void SynthClick(TWinControl* Control, const TPoint& Client, TMouseButton Button, TShiftState Shift) {
    SynthMouse(Control, smDown, Client, Button, Shift);
    SynthMouse(Control, smUp, Client, Button, Shift);
}

// The Windows order: down, up, double-click down, up.
void SynthDoubleClick(TWinControl* Control, const TPoint& Client, TMouseButton Button, TShiftState Shift) {
    SynthClick(Control, Client, Button, Shift);
    SynthMouse(Control, smDoubleClick, Client, Button, Shift);
    SynthMouse(Control, smUp, Client, Button, Shift);
}

// Delta is the toolkit's angle delta in eighths of a degree, so 120 is one ordinary wheel notch.
// It goes on the x axis for a horizontal wheel. No pixel delta is given.
void SynthWheel(TWinControl* Control, const TPoint& Client, int Delta, TShiftState Shift, bool Horizontal) {
    QWidget* W = WidgetFor(Control);
    const QPoint Local = Control->WindowPrivate()->ClientArea().topLeft() + QPoint(Client.X, Client.Y);
    const QPoint Angle = Horizontal ? QPoint(Delta, 0) : QPoint(0, Delta);
    const TModifierState Before;
    QWheelEvent E(QPointF(Local), QPointF(W->mapToGlobal(Local)), QPoint(), Angle, ButtonsDown(),
                  ModifiersOf(Shift), Qt::NoScrollPhase, false);
    QApplication::sendEvent(W, &E);
    Before.Restore();
}

// Each element of Steps is one touch event, and a finger's index in it is its point id. The first
// step presses, the last releases and the ones between move. A single step only presses, and an
// empty list sends nothing.
void SynthTouch(TWinControl* Control, const std::vector<std::vector<TPoint>>& Steps) {
    QWidget* W = WidgetFor(Control);
    QWidget* Top = W->window();
    Top->winId();
    QWindow* Window = Top->windowHandle();
    if (!Window) throw EInvalidOperation(u"The control has no top-level window for input");
    // One touch screen for the program's whole life, as the window system has it.
    static QPointingDevice* const Screen = QTest::createTouchDevice();
    const QPoint Origin = Control->WindowPrivate()->ClientArea().topLeft();
    for (size_t Step = 0; Step < Steps.size(); ++Step) {
        const QEventPoint::State State = Step == 0                  ? QEventPoint::State::Pressed
                                         : Step + 1 == Steps.size() ? QEventPoint::State::Released
                                                                    : QEventPoint::State::Updated;
        QList<QEventPoint> Points;
        for (size_t Finger = 0; Finger < Steps[Step].size(); ++Finger) {
            const QPoint Local = Origin + QPoint(Steps[Step][Finger].X, Steps[Step][Finger].Y);
            Points.append(QEventPoint(static_cast<int>(Finger), State, QPointF(W->mapTo(Top, Local)),
                                      QPointF(W->mapToGlobal(Local))));
        }
        qt_handleTouchEvent(Window, Screen, Points);
    }
}

// The enter event goes first. If it is refused, for example when no local file is among the URLs,
// no drop is sent and the result is false. Data lives on the stack, which is enough because both
// sends are synchronous.
bool SynthDropFiles(TWinControl* Control, const TPoint& Client, const std::vector<String>& Files) {
    QWidget* W = WidgetFor(Control);
    const QPoint Local = Control->WindowPrivate()->ClientArea().topLeft() + QPoint(Client.X, Client.Y);
    QMimeData Data;
    QList<QUrl> Urls;
    for (const String& F : Files)
        Urls.append(QUrl::fromLocalFile(Services::ToQString(F)));
    Data.setUrls(Urls);
    QDragEnterEvent Enter(Local, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Enter);
    if (!Enter.isAccepted()) return false;
    QDropEvent Drop(QPointF(Local), Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Drop);
    return Drop.isAccepted();
}

void SynthInputMethod(TWinControl* Control, const String& Composition, const String& Result) {
    QWidget* W = WidgetFor(Control);
    // A control that embeds a toolkit editor composes in it.
    QWidget* Focus = QApplication::focusWidget();
    // The focused widget receives the text when it lies inside the control's window; otherwise the
    // window widget itself does.
    QWidget* Target = Focus && W->isAncestorOf(Focus) ? Focus : W;
    // Composition becomes the preedit text with no attributes, and Result is committed.
    QInputMethodEvent Event(ToQt(Composition), {});
    Event.setCommitString(ToQt(Result));
    QApplication::sendEvent(Target, &Event);
}

TRect QueryInputMethodCursor(TWinControl* Control) {
    QWidget* W = WidgetFor(Control);
    QInputMethodQueryEvent Query(Qt::ImCursorRectangle);
    QApplication::sendEvent(W, &Query);
    const QRect R = Query.value(Qt::ImCursorRectangle).toRect();
    // The toolkit answers in widget coordinates; subtracting the client area's top-left turns them
    // into client coordinates.
    return FromQt(R.translated(-Control->WindowPrivate()->ClientArea().topLeft()));
}
