#pragma once
// Drives windows in tests above the GUI layer, with no Qt header: waits with a deadline while
// the application handles its messages, keys and mouse as window messages (the way the message
// loop hands them to a control) or as real toolkit events (SynthInput.h, end to end), and a
// control grabbed into a bitmap whose pixels a test probes.

#include "platform/base/Math.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ScrollBox.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/SynthInput.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// The screen's DPI for one test: what is built meanwhile sees it; 96, the tests' own, after.
// Called with a size designed at 96 DPI, it answers that size on this screen.
class TScreenDpi {
public:
    explicit TScreenDpi(int ADpi) : Dpi(ADpi) { SetScreenPixelsPerInch(ADpi); }
    ~TScreenDpi() { SetScreenPixelsPerInch(96); }
    TScreenDpi(const TScreenDpi&) = delete;
    TScreenDpi& operator=(const TScreenDpi&) = delete;
    int operator()(int Designed) const { return MulDiv(Designed, Dpi, 96); }

private:
    int Dpi;
};

// The text of a caption as drawn: "&&" shows one ampersand, a single one marks the accelerator.
inline String ShownCaption(const String& Caption) {
    String S;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == u'&' && I + 1 < Caption.size()) ++I;
        S += Caption[I];
    }
    return S;
}

inline constexpr int EdgeGap = 4; // designed pixels between a text and its parent's edge

// The texts of the visible controls under Control (labels, buttons, check and radio boxes, status
// panels) that their controls cut off, each as "Form.Name "text" needs N of M". The room a control
// keeps for its edges and boxes is designed at 96 DPI and scales with the screen; so does the gap
// a text keeps to its parent's edge when its control runs up to it. A control that lies wholly
// past its parent's edge is reported too.
inline void CollectClipped(TControl* Control, const std::string& Form, std::vector<std::string>& Out) {
    if (!Control->Visible()) return;
    const std::string Where = Form + "." + StringToUtf8(Control->Name());
    // A control its parent does not show at all (laid out past the parent's edge, say on a tool
    // bar's wrapped row that the bar's height hides) is cut off whatever its text.
    TWinControl* Parent = Control->Parent();
    const bool Scrolls = dynamic_cast<TScrollBox*>(Parent) != nullptr;
    if (Parent && !Scrolls &&
        (Control->Left() >= Parent->ClientWidth() || Control->Top() >= Parent->ClientHeight()))
        Out.push_back(Where + " lies past its parent's edge: at " + std::to_string(Control->Left()) + "," +
                      std::to_string(Control->Top()) + " of " + std::to_string(Parent->ClientWidth()) + "x" +
                      std::to_string(Parent->ClientHeight()));
    // A text that runs up to the parent's edge keeps a gap to it, as at the design's size.
    const bool AtEdge = Parent && !Scrolls && Control->Left() + Control->Width() >= Parent->ClientWidth();
    auto Check = [&](const String& Text, int Room, bool Gap) {
        if (Text.empty()) return;
        TBitmap Probe(1, 1);
        Probe.Canvas()->Font()->Assign(Control->Font());
        const int Need = Probe.Canvas()->TextWidth(Text) + (Gap ? ScaleFromDesign(EdgeGap) : 0);
        if (Need > Room)
            Out.push_back(Where + " \"" + StringToUtf8(Text) + "\" needs " + std::to_string(Need) + " of " +
                          std::to_string(Room));
    };
    if (auto* L = dynamic_cast<TCustomLabel*>(Control)) {
        if (!L->WordWrap()) Check(ShownCaption(L->Caption()), L->Width(), AtEdge);
    } else if (auto* B = dynamic_cast<TButton*>(Control)) {
        Check(ShownCaption(B->Caption()), B->Width() - ScaleFromDesign(4), AtEdge);
    } else if (dynamic_cast<TCustomCheckBox*>(Control) || dynamic_cast<TRadioButton*>(Control)) {
        Check(ShownCaption(Control->Caption()), Control->Width() - ScaleFromDesign(13 + 4),
              AtEdge); // the box, its gap
    } else if (auto* S = dynamic_cast<TStatusBar*>(Control)) {
        for (int I = 0; I + 1 < S->Panels()->Count(); ++I) // the last one runs to the end
            Check(S->Panels()->Items(I)->Text(), S->Panels()->Items(I)->Width() - ScaleFromDesign(2 + 4),
                  false);
    }
    if (auto* W = dynamic_cast<TWinControl*>(Control))
        for (int I = 0; I < W->ControlCount(); ++I)
            CollectClipped(W->Controls(I), Form, Out);
}

// The texts a shown form cuts off, all on one line (empty when none is).
inline std::string ClippedTexts(TWinControl* Form) {
    std::vector<std::string> Out;
    CollectClipped(Form, StringToUtf8(Form->ClassName()), Out);
    std::string All;
    for (const std::string& C : Out)
        All += C + "\n";
    return All;
}

// Lets the application handle everything that is waiting.
inline void ProcessMessages() {
    Application->ProcessMessages();
}

// Handles messages until Condition holds or the deadline passes; answers whether it holds.
template <class F> bool WaitUntil(F Condition, int Milliseconds = 5000) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    for (;;) {
        Application->ProcessMessages();
        if (Condition()) return true;
        if (std::chrono::steady_clock::now() >= Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Handles messages for a while, for a test that something does not come (again).
inline void ProcessMessagesFor(int Milliseconds) {
    WaitUntil([] { return false; }, Milliseconds);
}

// Handles messages until the program's standard input ends: a peer program that a test runs
// serves until the test closes its input.
inline void ServeUntilInputEnds() {
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    WaitUntil(
        [] {
            char C;
            return read(0, &C, 1) == 0;
        },
        60000);
}

// The next line of the program's input while the application runs on; empty at its end: a peer
// program that a test runs takes its orders so.
inline std::string PeerInput() {
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    std::string Line;
    bool Ended = false;
    WaitUntil(
        [&] {
            char C;
            for (ssize_t N; (N = read(0, &C, 1)) != 0;) {
                if (N < 0) return false;
                if (C == '\n') return true;
                Line += C;
            }
            Ended = true;
            return true;
        },
        60000);
    return Ended ? std::string() : Line;
}

// ---- Keys as messages ------------------------------------------------------------------------

namespace TestDriverDetail {

// The modifiers of Shift held down for the length of a scope.
class THeldModifiers {
public:
    explicit THeldModifiers(TShiftState Shift) : FShift(Shift) { Set(true); }
    ~THeldModifiers() { Set(false); }
    THeldModifiers(const THeldModifiers&) = delete;
    THeldModifiers& operator=(const THeldModifiers&) = delete;

private:
    void Set(bool Down) {
        if (FShift.Contains(ssShift)) SetKeyState(VK_SHIFT, Down);
        if (FShift.Contains(ssCtrl)) SetKeyState(VK_CONTROL, Down);
        if (FShift.Contains(ssAlt)) SetKeyState(VK_MENU, Down);
    }
    TShiftState FShift;
};

} // namespace TestDriverDetail

// A key typed at the control: WM_KEYDOWN, a WM_CHAR for each character it types (KeyText),
// WM_KEYUP, with the modifiers of Shift held (Alt alone makes them the WM_SYS… messages).
inline void KeyMessages(TWinControl* Control, Word Key, TShiftState Shift = {}) {
    using namespace TestDriverDetail;
    THeldModifiers Held(Shift);
    const bool Alt = Shift.Contains(ssAlt);
    const bool Sys = (Alt && !Shift.Contains(ssCtrl)) || Key == VK_F10;
    const int Data = 1 | (Alt ? KF_ALTDOWN_BIT : 0);
    Control->HandleNeeded();
    SetKeyState(Key, true);
    // The toolkit's key road: a press that a hook swallowed or a key-down took types nothing.
    SendPressRoad(Control, Key, Data, Sys, KeyText(Key, Shift));
    SetKeyState(Key, false);
    SendKeyRoad(Control, Sys ? WM_SYSKEYUP : WM_KEYUP, Key,
                Data | static_cast<int>(KF_UP_BIT | KF_REPEAT_BIT));
}

// Characters typed at the control, one WM_CHAR each.
inline void CharMessages(TWinControl* Control, const String& Text) {
    Control->HandleNeeded();
    SendCharsRoad(Control, Text, 1, false);
}

// ---- Mouse as messages -----------------------------------------------------------------------

// A mouse message at a client point of the control: the MK_ flags of Shift and of the buttons
// down, as a real mouse message carries them.
inline void MouseMessage(TWinControl* Control, UINT Msg, const TPoint& Client, TShiftState Shift = {}) {
    TestDriverDetail::THeldModifiers Held(Shift);
    int Keys = 0;
    if (Shift.Contains(ssShift)) Keys |= MK_SHIFT;
    if (Shift.Contains(ssCtrl)) Keys |= MK_CONTROL;
    if (GetKeyState(VK_LBUTTON) < 0) Keys |= MK_LBUTTON;
    if (GetKeyState(VK_RBUTTON) < 0) Keys |= MK_RBUTTON;
    if (GetKeyState(VK_MBUTTON) < 0) Keys |= MK_MBUTTON;
    // The thread's mouse hooks see the message first, as in the message loop.
    const HWND Wnd = Control->Handle();
    if (CallMouseHooks(Msg, MOUSEHOOKSTRUCT{Control->ClientToScreen(Client), Wnd, HTCLIENT, 0}) ||
        !IsWindow(Wnd))
        return;
    SendMessage(Wnd, Msg, static_cast<WPARAM>(Keys), PointToLParam(Client));
}

namespace TestDriverDetail {

struct TButtonMessages {
    Word Key;
    UINT Down, Up, Double;
};

inline TButtonMessages ButtonMessages(TMouseButton Button) {
    switch (Button) {
    case mbRight:
        return {VK_RBUTTON, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
    case mbMiddle:
        return {VK_MBUTTON, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    default:
        return {VK_LBUTTON, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    }
}

} // namespace TestDriverDetail

// A button pressed (and, with Up, released) at a client point: the button counts as down
// from its press to its release, as GetKeyState and the MK_ flags tell.
inline void MouseDownMessage(TWinControl* Control, const TPoint& Client, TMouseButton Button = mbLeft,
                             TShiftState Shift = {}) {
    const auto B = TestDriverDetail::ButtonMessages(Button);
    SetKeyState(B.Key, true);
    MouseMessage(Control, B.Down, Client, Shift);
}
inline void MouseUpMessage(TWinControl* Control, const TPoint& Client, TMouseButton Button = mbLeft,
                           TShiftState Shift = {}) {
    const auto B = TestDriverDetail::ButtonMessages(Button);
    SetKeyState(B.Key, false);
    MouseMessage(Control, B.Up, Client, Shift);
}
inline void ClickMessages(TWinControl* Control, const TPoint& Client, TMouseButton Button = mbLeft,
                          TShiftState Shift = {}) {
    MouseDownMessage(Control, Client, Button, Shift);
    MouseUpMessage(Control, Client, Button, Shift);
}
// Down, up, then the second press and its up: a double-click message for a control that takes
// double clicks (csDoubleClicks), else a plain press.
inline void DoubleClickMessages(TWinControl* Control, const TPoint& Client, TMouseButton Button = mbLeft,
                                TShiftState Shift = {}) {
    const auto B = TestDriverDetail::ButtonMessages(Button);
    ClickMessages(Control, Client, Button, Shift);
    SetKeyState(B.Key, true);
    MouseMessage(Control, Control->ControlStyle().Contains(csDoubleClicks) ? B.Double : B.Down, Client,
                 Shift);
    MouseUpMessage(Control, Client, Button, Shift);
}

// A wheel turn over a client point: Delta in 120ths of a notch, positive away from the user.
// The message carries the point in screen coordinates, as the real one does.
inline void WheelMessage(TWinControl* Control, const TPoint& Client, int Delta, TShiftState Shift = {}) {
    TestDriverDetail::THeldModifiers Held(Shift);
    int Keys = 0;
    if (Shift.Contains(ssShift)) Keys |= MK_SHIFT;
    if (Shift.Contains(ssCtrl)) Keys |= MK_CONTROL;
    const HWND Wnd = Control->Handle();
    const TPoint Screen = Control->ClientToScreen(Client);
    if (CallMouseHooks(WM_MOUSEWHEEL, MOUSEHOOKSTRUCT{Screen, Wnd, HTCLIENT, 0}) || !IsWindow(Wnd)) return;
    SendMessage(Wnd, WM_MOUSEWHEEL, MAKEWPARAM(Keys, Delta), PointToLParam(Screen));
}

// ---- Pictures ----------------------------------------------------------------------------------

// The control as it is shown now, its children included, in a bitmap of its size.
inline std::unique_ptr<TBitmap> GrabControl(TWinControl* Control) {
    auto Bitmap = std::make_unique<TBitmap>(Control->Width(), Control->Height());
    Control->PaintTo(Bitmap->Canvas(), 0, 0);
    return Bitmap;
}

inline TColor PixelOf(TBitmap& Bitmap, int X, int Y) {
    return Bitmap.Canvas()->Pixels(X, Y);
}

// The lowest row that a control's drawing reaches in the picture of its parent (a parent without
// a border of its own), down the control's middle: the last row unlike the parent's background a
// few rows below the control; -1 when none is.
inline int DrawnBottom(TControl* Control, int Below = 6) {
    auto B = GrabControl(Control->Parent());
    const int X = Control->Left() + Control->Width() / 2;
    const int Last = std::min(Control->Top() + Control->Height() + Below, B->Height()) - 1;
    const TColor Back = PixelOf(*B, X, Last);
    for (int Y = Last; Y >= Control->Top(); --Y)
        if (PixelOf(*B, X, Y) != Back) return Y;
    return -1;
}

// The pixel as red, green and blue, to compare with ColorToRGB of a colour that may be a system one.
inline TColorRef RgbOf(TBitmap& Bitmap, int X, int Y) {
    return ColorToRGB(Bitmap.Canvas()->Pixels(X, Y));
}

// A real press, or a double click, at At whose handler runs a question: the question's run takes
// the last press's release, so the left button is let go here after it; then the messages run.
inline void PressIntoQuestion(TWinControl* Control, const TPoint& At, bool Double = true) {
    struct TLetGo {
        ~TLetGo() { SetKeyState(VK_LBUTTON, false); }
    } LetGo;
    SynthMouse(Control, smDown, At);
    if (Double) {
        SynthMouse(Control, smUp, At);
        SynthMouse(Control, smDoubleClick, At);
    }
    SetKeyState(VK_LBUTTON, false);
    ProcessMessages();
}
