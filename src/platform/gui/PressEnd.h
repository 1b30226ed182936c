#pragma once
// The end of a press's own state, which the layer runs however the press ends.

#include <functional>

class TControl;

// A press's own state (a pushed look, a pending check or toggle, a sizing line, a pressed column)
// belongs to the press: the control arms its end where its press begins, and the layer runs End
// once when the press ends, whichever way: after the release's handling (the release acted
// first), and, without the release's action, on a cancel (WM_CANCELMODE to the control), the
// control's focus loss, a modal run, and the end of the handling of a press whose hold ended (its
// button went up, or a question took the mouse). End clears the state and does nothing a release
// does. Presses on the frame (a header) count as the client area's do.
void ArmPressEnd(TControl* Control, std::function<void()> End);
