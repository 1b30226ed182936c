#include "platform/gui/ObjectDialogs.h"

#include "platform/base/Format.h"
#include "platform/gui/Placing.h"

TObjectPropertiesDialog::TObjectPropertiesDialog(TComponent* AOwner, const TEmbeddedObject& Object, Int64 Size,
                                                 const String& Location)
    : TForm(AOwner) {
    SetName(u"ObjectPropertiesDialog");
    SetCaption(Object.FullUserType() + u" Properties");
    SetBorderStyle(Forms::bsDialog);
    SetPosition(poScreenCenter);
    Font()->SetName(u"Tahoma");
    Font()->SetHeight(-11);
    SetClientWidth(340);
    SetClientHeight(150);
    TypeLabel = MakeControl<TLabel>(this, this, u"TypeLabel", 12, 12, 316, 16);
    TypeLabel->SetCaption(u"Type: " + Object.FullUserType());
    SizeLabel = MakeControl<TLabel>(this, this, u"SizeLabel", 12, 34, 316, 16);
    SizeLabel->SetCaption(Size < 0 ? String(u"Size: Unknown") : u"Size: " + IntToStr(Size) + u" bytes");
    LocationLabel = MakeControl<TLabel>(this, this, u"LocationLabel", 12, 56, 316, 16);
    LocationLabel->SetCaption(u"Location: " + Location);
    IconCheck = MakeControl<TCheckBox>(this, this, u"IconCheck", 12, 80, 316, 20);
    IconCheck->SetCaption(u"&Display as icon");
    IconCheck->SetChecked(Object.Aspect() == DVASPECT_ICON);
    OKBtn = MakeControl<TButton>(this, this, u"OKBtn", 172, 114, 75, 25);
    OKBtn->SetCaption(u"OK");
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = MakeControl<TButton>(this, this, u"CancelBtn", 255, 114, 75, 25);
    CancelBtn->SetCaption(u"Cancel");
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
}
