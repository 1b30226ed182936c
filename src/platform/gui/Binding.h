#pragma once
// Internal to the GUI layer: the few calls of the toolkit binding (qt/) that the layer's abstract
// files make, in the layer's own types.

#include "platform/gui/Graphics.h"

// The width of a text in a font and the height of its lines, as the font's engine measures them;
// raises EInvalidOperation without the GUI application (no fonts then).
TSize FontTextSize(const TFont* Font, const String& Text);

// A canvas for measuring text in Font without a window (null without the GUI application).
TCanvas* MeasureCanvas(const TFont* Font);
// The height of a line of text in Font (Fallback without the GUI application).
int FontLineHeight(const TFont* Font, int Fallback);
