#pragma once
// The paragraph and tab dialogs of the rich text control: indents, alignment and spacing of the
// current paragraph, and its tab stops, shown and typed in the control's measurement unit.

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TdaCustomRichEdit;
class TdaDBComboBox;

// Positions accepted by both dialogs, in twips (22 inches either way).
constexpr int daRichMaxPosition = 31680;

class TdaRichParagraphDialog : public TForm {
    DECLARE_CLASS(TdaRichParagraphDialog, TForm)
public:
    explicit TdaRichParagraphDialog(TComponent* AOwner);

    TdaDBComboBox* AlignmentCombo;
    TEdit* LeftEdit;
    TEdit* RightEdit;
    TEdit* FirstLineEdit;
    TEdit* BeforeParagraphEdit;
    TEdit* AfterParagraphEdit;
    TEdit* WithinParagraphEdit;
    TComboBox* LineSpacingComboBox;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TGroupBox* GroupBox1;
    TGroupBox* SpacingGroup;
    TLabel* BeforeParagraphLabel;
    TLabel* AfterParagraphLabel;
    TLabel* WithinParagraphLabel;
    TLabel* WithinParagraphAt;
    TBevel* Bevel1;
    TBevel* Bevel2;
    TButton* OKBtn;
    TButton* CancelBtn;

    TdaCustomRichEdit* RichEdit = nullptr;

    void OKClick(TObject* Sender);
    void LineSpacingComboBoxClick(TObject* Sender);
    void LineSpacingComboBoxChange(TObject* Sender);
    void WithinParagraphEditKeyPress(TObject* Sender, Char& Key);
};

class TdaRichTabDialog : public TForm {
    DECLARE_CLASS(TdaRichTabDialog, TForm)
public:
    explicit TdaRichTabDialog(TComponent* AOwner);

    TGroupBox* GroupBox1;
    TEdit* Edit1;
    TListBox* ListBox1;
    TButton* Button1; // Set
    TButton* Button2; // Clear
    TButton* OKButton;
    TButton* Button3; // Cancel
    TButton* Button4; // Clear All

    TdaCustomRichEdit* richedit = nullptr;

    void SetButtonClick(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Edit1Enter(TObject* Sender);
    void Edit1Exit(TObject* Sender);
    void Edit1KeyPress(TObject* Sender, Char& Key);
    void OKButtonClick(TObject* Sender);
};

// Fill the dialog from the control's current paragraph, show it, and write the result back with
// the control's SetParaFormat. True when closed with OK.
bool daRichParagraphDialogExecute(TdaCustomRichEdit* RichEdit);
bool daRichTabDialogExecute(TdaCustomRichEdit* RichEdit);
