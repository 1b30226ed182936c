#pragma once
// The data dialogs' classes, registered by name so that navigator buttons can make them.

void RegisterDataAwareDialogClasses();
