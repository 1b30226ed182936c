#pragma once
// What the tab opening benchmark asks of its peer, Qt's own plain text editor, whose Qt code
// stays in OpenTabBenchQt.cpp.

#include <string>

// Counts from now on the area of every paint event the toolkit delivers to any widget.
void StartCountingPaintedPixels();
long long PaintedPixels();
// Opens the UTF-8 file in a new plain text editor of the size given, shows it and lets the
// toolkit paint it.
void PeerOpenAndShow(const std::string& Path, int Width, int Height);
void PeerClose();
