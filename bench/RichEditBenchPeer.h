#pragma once
// What the rich edit benchmark asks of its peer, Qt's rich text editor, whose Qt code stays in
// RichEditBenchQt.cpp.

#include <string>

// The window size both editors show.
constexpr int RichViewWidth = 800, RichViewHeight = 600;

// Puts the UTF-8 HTML into a new rich text editor, shows it and runs the event loop until its
// first screen is painted.
void PeerRichLoadAndShow(const std::string& Html);
void PeerRichFree();

// The area of every paint event the toolkit delivered to any widget since the last reset.
long long RichPaintedPixels();
void ResetRichPaintedPixels();

int RunRichEditBench(int argc, char** argv);
