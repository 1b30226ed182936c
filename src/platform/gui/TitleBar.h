// How wide a window must be for a window manager's title bar to show its caption whole.
#pragma once

#include "platform/base/Strings.h"

// The client width at which a window manager's title bar shows Caption whole, measured as the
// bar draws it: in the desktop's title type, beside the bar's icon, buttons and margins (many
// managers draw an icon and three buttons whatever the border icons say, and cut the caption
// short). The one measure of every window that widens to its caption: forms (their
// CaptionFitWidth) and the question service's boxes.
int CaptionFitClientWidth(const String& Caption);
