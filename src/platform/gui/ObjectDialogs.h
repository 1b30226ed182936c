#pragma once
// The object-properties dialog: an embedded object's type, size and location, and whether it
// is shown as its icon.

#include "platform/gui/EmbeddedObjects.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TObjectPropertiesDialog : public TForm {
    DECLARE_CLASS(TObjectPropertiesDialog, TForm)
public:
    // Size -1: unknown. Location: where the object lives, as the container names it.
    TObjectPropertiesDialog(TComponent* AOwner, const TEmbeddedObject& Object, Int64 Size, const String& Location);
    explicit TObjectPropertiesDialog(TComponent* AOwner = nullptr) : TForm(AOwner) {}

    TLabel* TypeLabel = nullptr;
    TLabel* SizeLabel = nullptr;
    TLabel* LocationLabel = nullptr;
    TCheckBox* IconCheck = nullptr;
    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
};
