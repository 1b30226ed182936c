// Morvane: starts the application, creates its forms in their order and runs until the main
// window closes.
#include "ide/Main.h"

#include "ide/Options.h"

#include "platform/base/Pages.h"

int main() {
    // The start fills a few MiB of new heap (the forms, the sketch tree): in large pages, a fault
    // for each 2 MiB.
    BackStartHeapWithLargePages(std::size_t(8) << 20);
    RunMorvane();
    DoneApplication();
    return 0;
}
