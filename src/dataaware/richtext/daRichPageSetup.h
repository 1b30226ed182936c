#pragma once
// The page setup of the rich text control: paper, orientation and the four print margins in the
// control's measurement unit; confirmed, they go to the control and the printer.

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TdaCustomRichEdit;

// The papers offered: the system's paper size codes and their names.
struct TdaPaperSize {
    int Code;
    const char16_t* Name;
};
extern const TdaPaperSize daPaperSizes[6];

class TdaPageSetupForm : public TForm {
    DECLARE_CLASS(TdaPageSetupForm, TForm)
public:
    explicit TdaPageSetupForm(TComponent* AOwner);
    TComboBox* PaperCombo;
    TRadioButton* PortraitRadio;
    TRadioButton* LandscapeRadio;
    TEdit* LeftEdit;
    TEdit* RightEdit;
    TEdit* TopEdit;
    TEdit* BottomEdit;
    TButton* OKBtn;
    TButton* CancelBtn;
};

class TdaPageSetupDialog : public TComponent {
    DECLARE_CLASS(TdaPageSetupDialog, TComponent)
public:
    using TComponent::TComponent;
    // True when the user confirmed: the control's margins and paper size and the printer's
    // paper and orientation then hold the choice. A margin that is not a number keeps its value.
    bool Execute();
    TdaCustomRichEdit* RichEdit1 = nullptr;
};
