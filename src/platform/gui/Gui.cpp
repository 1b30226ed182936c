/*
 * Gathers the class registration of the platform's GUI modules into one function that calls each
 * module's own registration function in turn.
 */
#include "platform/gui/Gui.h"

#include "platform/base/Component.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/FindDialogs.h"
#include "platform/gui/RichEdit.h"
#include "platform/gui/ServiceHooks.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"

// Registers the base classes first, then graphics, controls and forms, then the individual control
// modules; each call runs every module's registration again.
void RegisterPlatformGuiClasses() {
    RegisterPlatformBaseClasses();
    RegisterGraphicsClasses();
    RegisterControlsClasses();
    RegisterFormsClasses();
    RegisterServiceClasses();
    RegisterStdCtrlsClasses();
    RegisterRichEditClasses();
    RegisterFindDialogClasses();
    RegisterCheckLstClasses();
    RegisterButtonsClasses();
    RegisterExtCtrlsClasses();
    RegisterSpinClasses();
    RegisterCommonControlsClasses();
}
