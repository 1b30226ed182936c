#pragma once
// Internal to the GUI layer: the handle table, message delivery on the GUI thread, and the
// global window state (capture, focus, activation, timers, caret) that Messages.cpp keeps.

#include "platform/gui/Barrier.h"
#include "platform/gui/Messages.h"

#include <exception>
#include <functional>
#include <memory>

class TObject;

HWND RegisterControlWindow(TWinControl* Control);
void UnregisterWindow(HWND Wnd);
// Hands a message to a window's procedure on the calling (GUI) thread; 0 for an unknown handle.
LRESULT DeliverMessage(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

// A new turn of the program's message loop begins: a wake for posted messages or calls from
// other threads runs once in a turn, and one that comes again waits for the toolkit's next pass.
void BeginMessageTurn();
// The turn of the program's message loop that runs now (counted from the program's start).
UInt64 MessageTurn();
// Posted messages: delivers those queued so far; true when there were any.
bool DeliverPostedMessages();
bool HasPostedMessages();
// Runs the calls other threads queued for the GUI thread (TThread::Synchronize and Queue, sends).
void RunMainThreadCalls();
// Makes queued main-thread calls wake the Qt event loop.
void InstallMainThreadWaker();

// MK_* flags of the mouse buttons and modifier keys now.
int MouseKeysNow();
void NoteCursorPos(const TPoint& Screen);
// A modal run (a modal form, a question, a pop-up menu, a drag's own loop) begins: the window that
// holds the mouse hears WM_CANCELMODE and loses the capture, and the hint goes. The run takes the
// mouse, so the holder would never see its button's release. Nothing on other threads.
void EndModesForModalRun();
// The rule of a press's hold on the mouse: the presses being handled lose their hold (a modal run
// takes the mouse), and whether the press handled now has lost it, or its button is up. A capture
// or a drag waiting for its threshold asked for then is refused.
void EndPressHolds();
bool PressHoldEnded();
// The armed ends of the presses' own states (ArmPressEnd): Control's, and those of the controls
// without a window of their own inside it (null: every one) run now; a control that goes is
// forgotten without its end. On a focus loss the layer's own (ArmLayerPressEnd) are left to the
// release.
void EndArmedPresses(TControl* Control = nullptr, bool FocusLoss = false);
// ArmPressEnd for the state every control's press has (TControl::BeginLeftPress, PendClick),
// which no TPressEndRecord counts as a control's own, and which outlives a focus loss: a press
// whose handler moves the focus elsewhere still clicks on its release, as it always did.
void ArmLayerPressEnd(TControl* Control, std::function<void()> End);
void ForgetArmedPresses(TControl* Control);
// A dialog character several of the form's controls take (a label's and a check box's letter):
// the focus goes to the next of them after the one that has it, in the order the character goes
// round (the first when none has it), and nothing is clicked or toggled. False, and nothing done,
// for a letter that one control or none takes.
bool FocusNextSharingAccel(TWinControl* Form, Word Key);
// A window goes: it loses capture, focus, activation, timers and caret.
void ForgetWindow(HWND Wnd);
// Whether a focus change (the outermost SetFocus) runs now. While it runs, a request for the
// focus is recorded (the last one wins) and carried out once after the change, unless the
// change was refused; the toolkit's focus follows once, at its end.
bool FocusChangeRunning();
void RecordFocusRequest(HWND Wnd);
// The window the request recorded during the running change names; false without one.
bool RecordedFocusRequest(HWND& Wnd);
// Refuses the running change: the focus goes back to the window that had it, and Error (when
// set) is raised to whoever started the change. False when no change runs.
bool RefuseFocusChange(std::exception_ptr Error);
// A modal run inside a focus change (a dialog that an exit shows) moves the focus in changes of
// its own; the suspended change goes on when the run has ended.
class TFocusChangeSuspension {
public:
    TFocusChangeSuspension();
    ~TFocusChangeSuspension();
    TFocusChangeSuspension(const TFocusChangeSuspension&) = delete;
    TFocusChangeSuspension& operator=(const TFocusChangeSuspension&) = delete;

private:
    std::shared_ptr<void> FSaved;
};
// WM_ACTIVATE to the top-level window that stops and the one that starts being active.
void SetActiveWindowHandle(HWND Wnd);
void KillWindowTimers(HWND Wnd);
// Whether a window timer is due now (cheap enough to ask between messages).
bool TimersDue();
// WM_TIMER for each timer due now, once each; true when there was any.
bool DeliverDueTimers();
HWND CaretOwner();
// The caret's rectangle in Wnd's client coordinates while it is drawn (shown, blink phase on).
bool CaretRect(HWND Wnd, TRect& Rect);
// The caret's place and size in Wnd's client coordinates while Wnd owns it, shown or not.
bool CaretBounds(HWND Wnd, TRect& Rect);
// HideCaret (Show false) or ShowCaret on a window whose control edits in a text widget of the
// toolkit, which draws its own caret; false when the window has none or no focus.
bool TextWidgetCaret(HWND Wnd, bool Show);

// The default handling of a finished composition: WM_IME_CHAR for each UTF-16 unit of its text.
void SendInputMethodResultAsCharacters(HWND Wnd);
// Where the input method of a window shows the text being composed, in client coordinates:
// its composition form, or the caret's place by default; false when the window has neither.
bool InputMethodCursorRect(HWND Wnd, TRect& Rect);
// The composition font the window set (ImmSetCompositionFont); null when it set none.
const class TFont* InputMethodFont(HWND Wnd);
// The input method's place in Wnd moved: the toolkit is told when Wnd has its focus.
void InputMethodCursorMoved(HWND Wnd);
// A window goes: its composition form goes with it.
void ForgetInputMethod(HWND Wnd);
