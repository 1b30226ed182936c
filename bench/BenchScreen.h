#pragma once
// The screen the window benchmarks draw on: Qt's offscreen platform at a fixed 96 DPI, so that
// every run lays out the same pixels. Called before the application object is made.

#include <cstdlib>

inline void UseOffscreenScreen() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_FONT_DPI", "96", 1);
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
}
