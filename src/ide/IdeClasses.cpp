/*
 * Registers the platform GUI classes, the serial classes and tDirIterator, in that order.
 */
#include "ide/IdeClasses.h"

#include "ide/DirIter.h"

#include "platform/gui/Gui.h"
#include "serial/SerComPort.h"

void RegisterIdeClasses() {
    RegisterPlatformGuiClasses();
    RegisterSerialClasses();
    RegisterClass(tDirIterator::StaticClass());
}
