/*
 * Each show recolours and resizes the single hint window to fit its text. Hiding releases only its
 * window handle and keeps the object for the next show.
 */
#include "editor/ScrollHint.h"

#include "platform/gui/Forms.h"

THintWindow* ScrollHintWindow() {
    static THintWindow* Hint = nullptr;
    if (!Hint) Hint = new THintWindow(Application);
    return Hint;
}

void ActivateScrollHint(TControl* Control, const String& Text, TColor Color, int Y) {
    THintWindow* Hint = ScrollHintWindow();
    Hint->SetColor(Color);
    const TRect R = Hint->CalcHintRect(200, Text, nullptr);
    const int W = R.Width();
    const int H = R.Height();
    const TPoint At = Control->ClientToScreen({Control->ClientWidth() - W - 4, Y});
    Hint->ActivateHint(TRect{At.X, At.Y, At.X + W, At.Y + H}, Text);
}

void HideScrollHint() {
    ScrollHintWindow()->ReleaseHandle();
}
