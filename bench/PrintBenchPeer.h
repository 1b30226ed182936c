#pragma once
// What the printing benchmark asks of its peer, Qt's own text document printing, whose Qt code
// stays in PrintBenchQt.cpp.

#include <string>

// Prints the lines (one string, '\n' between them) in Liberation Mono 10 points into a PDF file,
// A4 at 300 dots per inch, as a text document.
void PeerPrintToPdf(const std::string& Text, const std::string& Pdf);
