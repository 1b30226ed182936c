#pragma once
// The hint that shows where a scroll thumb is being dragged to: one window for every control of
// the process, near the dragging control's top-right corner.

#include "platform/base/Types.h"
#include "platform/gui/Graphics.h"

class TControl;
class THintWindow;

// Created hidden on first use; the application owns it.
THintWindow* ScrollHintWindow();
// Shows Text on Color, at most 200 pixels wide, its right edge 4 pixels inside Control's client
// area and its top Y pixels below the client area's top.
void ActivateScrollHint(TControl* Control, const String& Text, TColor Color, int Y);
void HideScrollHint();
