#pragma once
// The end of a press's own state, which the layer runs however the press ends.

#include "platform/base/Object.h"

#include <functional>
#include <vector>

class TControl;

// A press's own state (a pushed look, a pending check or toggle, a sizing line, a pressed column)
// belongs to the press: the control arms its end where its press begins, and the layer runs End
// once when the press ends, whichever way: after the release's handling (the release acted
// first), and, without the release's action, on a cancel (WM_CANCELMODE to the control), the
// control's focus loss, a modal run, and the end of the handling of a press whose hold ended (its
// button went up, or a question took the mouse). End clears the state and does nothing a release
// does. Presses on the frame (a header) count as the client area's do.
void ArmPressEnd(TControl* Control, std::function<void()> End);

// The classes of the controls that armed a press end while it lives (on this thread), each once
// in the order they first armed one: which controls' presses keep a state of their own, beyond
// what every control's press has (csLButtonDown and the pending click, which the layer arms).
class TPressEndRecord {
public:
    TPressEndRecord();
    ~TPressEndRecord();
    TPressEndRecord(const TPressEndRecord&) = delete;
    TPressEndRecord& operator=(const TPressEndRecord&) = delete;
    const std::vector<TClass>& Classes() const { return FClasses; }

private:
    friend void ArmPressEnd(TControl*, std::function<void()>);
    std::vector<TClass> FClasses;
    TPressEndRecord* FOuter;
};
