/*
 * Starts the GUI test runner after registering the classes it needs: the platform's GUI classes,
 * then each data-aware group, from foundation through edits, grids, lookups and rich text to the
 * dialogs under test.
 */
#include "dataaware/dialogs/daDialogs.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "dataaware/richtext/daRichText.h"
#include "platform/gui/Gui.h"
#include "support/GuiTestMain.h"

int main(int argc, char** argv) {
    return RunGuiTests(argc, argv, [] {
        RegisterPlatformGuiClasses();
        RegisterDataAwareFoundationClasses();
        RegisterDataAwareEditClasses();
        RegisterDataAwareGridClasses();
        RegisterDataAwareLookupClasses();
        RegisterDataAwareRichTextClasses();
        RegisterDataAwareDialogClasses();
    });
}
