#pragma once
// Internal to the GUI layer: the few calls of the toolkit binding (qt/) that the layer's abstract
// files make, in the layer's own types.

#include "platform/gui/Controls.h"
#include "platform/gui/Graphics.h"

#include <functional>

// Covers every other pixel of R, a checkerboard on the device's pixels, with Colour (a 50 % dither
// over what is there).
void FillCheckered(TCanvas* Canvas, const TRect& R, TColor Colour);

// The width of a text in a font and the height of its lines, as the font's engine measures them;
// raises EInvalidOperation without the GUI application (no fonts then).
TSize FontTextSize(const TFont* Font, const String& Text);

// The metrics of a font engine's font; the sum of the advances of a text in it (a surrogate pair
// as one character).
const TTextMetric& FontEngineMetric(const TFontEngine* Engine);
int FontEngineTextWidth(TFontEngine* Engine, const Char* Text, int Count);

// A canvas for measuring text in Font without a window (null without the GUI application).
TCanvas* MeasureCanvas(const TFont* Font);
// The height of a line of text in Font (Fallback without the GUI application).
int FontLineHeight(const TFont* Font, int Fallback);

// ---- Windows of controls (ControlsQt.cpp) ----------------------------------------------------------

// Whether the toolkit's application exists; whether it is one with fonts (a GUI application); one
// with widgets (windows can be made).
bool ApplicationExists();
bool GuiApplicationExists();
bool WidgetApplicationExists();
// Runs Call when the toolkit's event loop next comes round; false, queueing nothing, without the
// application.
bool QueueToolkitCall(std::function<void()> Call);
// The window's widget goes to the top (TopMost) or the bottom of its siblings.
void RestackWindow(TWindowPrivate* Window, bool TopMost);
// The window's widget takes input or not; its input method is on or off.
void EnableWindowWidget(TWindowPrivate* Window, bool Enabled);
void EnableWindowInputMethod(TWindowPrivate* Window, bool Enabled);
// The thickness of the window's non-client frame (Left, Top, Right, Bottom) as the window keeps it.
const TRect& WindowMargins(const TWindowPrivate* Window);
void SetWindowMargins(TWindowPrivate* Window, const TRect& Margins);
// WM_SETREDRAW: while Off the window is not painted (what is invalidated is kept); On paints it again.
void SetWindowRedraw(TWindowPrivate* Window, bool On);
// The whole window waits to be painted again (erased first with Erase).
void InvalidateWindow(TWindowPrivate* Window, bool Erase);
// A top-level window's title; a child window has none.
void SetWindowTitle(TWindowPrivate* Window, const String& Title);
// Paints the window's frame as the styles of Params draw it (border, client edge) into its
// picture: false, painting nothing, when the window holds no picture or no part of the frame is
// being painted.
bool PaintWindowFrame(TWinControl* Control, const TCreateParams& Params);
// Draws on the window's whole picture (window coordinates, frame included) through a canvas bound
// to it for the call; nothing when the window holds no picture.
void DrawOnWindowPicture(TWinControl* Control, const std::function<void(TCanvas* Canvas)>& Draw);
// The window takes the gestures the control's Touch asks for, and then the touch points too.
void UpdateWindowGestures(TWinControl* Control);

// ---- What the binding calls of the controls (Controls.cpp) -----------------------------------------

// Drag and drop inside the program: the event translation feeds the drag in progress.
bool DragInProgress();
void DragMouseMove(const TPoint& Screen);
void DragMouseUp();
void DragCancel();
// The pointer moved over Control (null: over none of ours): CM_MOUSELEAVE / CM_MOUSEENTER.
void SetMouseControl(TControl* Control);

// ---- Standard controls (ComboBox.cpp) --------------------------------------------------------------

// Registers the inner classes of combo boxes (their list and drop-down window).
void RegisterComboBoxParts();

// ---- Extra controls (ExtCtrls.cpp) -------------------------------------------------------------------

// The line a splitter shows while it is dragged: a window of its own above the children of the
// control it lies on (drawing on its picture would disappear under them), dark or a dither.
struct TOverlayLine;
// Shows Line over Rect of Control's client, raised above its children, and answers it: made first
// when null or gone with its host (Dither taken then); nothing when Control has no window.
TOverlayLine* ShowOverlayLine(TOverlayLine* Line, TWinControl* Control, const TRect& Rect, bool Dither);
// Takes the line away; null is none.
void FreeOverlayLine(TOverlayLine* Line);
