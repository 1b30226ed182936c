// Morvane: starts the application, creates its forms in their order and runs until the main
// window closes.
#include "ide/Main.h"

#include "ide/IdeClasses.h"
#include "ide/Options.h"

int main() {
    RegisterIdeClasses();
    RunMorvane();
    DoneApplication();
    return 0;
}
