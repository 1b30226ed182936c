#include "ide/IdeClasses.h"
#include "support/GuiTestMain.h"

int main(int argc, char** argv) {
    // The screen of a user's desk, on which the main window as designed fits at 96 DPI.
    return RunGuiTests(argc, argv, RegisterIdeClasses, TTestScreen{1280, 1024});
}
