/*
 * Entry point that passes the command line and RegisterPlatformGuiClasses to RunGuiTests, whose
 * result becomes the exit status.
 */
#include "platform/gui/Gui.h"
#include "support/GuiTestMain.h"

int main(int argc, char** argv) {
    return RunGuiTests(argc, argv, RegisterPlatformGuiClasses);
}
