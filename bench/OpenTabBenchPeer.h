#pragma once
// What the tab opening benchmark asks of its peer, Qt's own plain text editor, whose Qt code
// stays in OpenTabBenchQt.cpp.

#include <string>

class TFont;

// Counts from now on the area of every paint event the toolkit delivers to any widget.
void StartCountingPaintedPixels();
long long PaintedPixels();
// The font the peer shows its text in from now on: the toolkit's form of Font, ours.
void PeerUseFont(const TFont* Font);
// Opens the UTF-8 file in a new plain text editor of the size given and shows it; the caller
// lets the toolkit paint it, as it does for ours.
void PeerOpenAndShow(const std::string& Path, int Width, int Height);
// The rows of text the open peer shows whole.
int PeerRowsShown();
// "family, N px" of the font given to the peer and of the one the open peer shows.
std::string GivenFont();
std::string PeerFont();
void PeerClose();
