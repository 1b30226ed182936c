#pragma once
// The filter dialog's form: the field list on the left, the selected field's criterion (by
// value or by range) on the right, OK and Cancel; and the summary view of the criteria.

#include "dataaware/dialogs/daFilterDlg.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

class TdaDBEdit;
class TdaDBComboBox;
class TdaDBDateTimePicker;
class TStringGrid;

class TdaFilterDlg : public TForm {
    DECLARE_CLASS(TdaFilterDlg, TForm)
public:
    // CreateDlg: copies the dialog's criteria and builds its field list.
    TdaFilterDlg(TComponent* AOwner, TdaFilterDialog* ADlgComponent);
    ~TdaFilterDlg() override;

    TPanel* FieldListPanel;
    TPanel* FieldsLabelPanel;
    TLabel* FieldsLbl;
    TPageControl* FieldTabSet; // "All" and "Searched": the list moves to the shown one
    TTabSheet* AllFieldsTab;
    TTabSheet* SearchedFieldsTab;
    TListBox* FieldsListBox;
    TPanel* FieldOrderPanel;
    TRadioGroup* FieldOrder;
    TPanel* FieldCriteriaPanel;
    TPanel* CriteriaLabelPanel;
    TLabel* FieldCriteria;
    TPageControl* SelectNotebook;
    TTabSheet* TabSheet1;
    TLabel* FieldValueLbl;
    TdaDBEdit* FilterValueEdit;
    TdaDBComboBox* FilterValueCombo;
    TButton* FilterValueClearButton;
    TRadioGroup* MatchTypeGroup;
    TPanel* Panel1;
    TCheckBox* CaseSensitive;
    TCheckBox* Nonmatching;
    TTabSheet* TabSheet2;
    TLabel* StartingRangeLbl;
    TLabel* EndingRangeLbl;
    TdaDBEdit* MinValueEdit;
    TdaDBEdit* MaxValueEdit;
    TdaDBDateTimePicker* MinDateEdit;
    TdaDBDateTimePicker* MaxDateEdit;
    TButton* MinValueClearButton;
    TButton* MaxValueClearButton;
    TPanel* ButtonPanel;
    TButton* ViewButton;
    TButton* ClearSearchButton;
    TPanel* OKCancelPanel;
    TButton* OKBtn;
    TButton* CancelBtn;

    int LastItemIndex = -1;
    bool FormActivated = false;
    TdaFilterDialog* DlgComponent;
    TDataSet* DlgDataSet;
    std::unique_ptr<TList> FieldInfo; // the form's own criteria (TdaFieldInfo, owned)
    TWinControl* MinValueEditControl;
    TWinControl* MaxValueEditControl;
    TWinControl* FilterValueEditControl;
    bool FilterChanged = false;

    void CopyList(TList* FromList, TList* ToList);
    void RefreshFieldList(bool ShowAll);
    bool GetFilterField(const String& ADisplayLabel, TdaFieldInfo*& FldInfo);
    void SetFilterfield(const String& Label, TdaFilterMatchType MatchType, const String& Value,
                        const String& Min, const String& Max, bool Case, bool NonMatch);
    bool SelectField(bool FieldChanged);
    void SelectPage();
    void SelectFocus();
    void FitCriteriaPages();
    void AdjustFieldTabSet(int NewTab);

    void FormShow(TObject* Sender);
    void FieldsListBoxClick(TObject* Sender);
    void FieldOrderClick(TObject* Sender);
    void FieldTabSetChange(TObject* Sender);
    void MatchTypeGroupClick(TObject* Sender);
    void ValueChange(TObject* Sender);
    void ClearSearchButtonClick(TObject* Sender);
    void ViewButtonClick(TObject* Sender);
    void FormCloseQuery(TObject* Sender, bool& CanClose);
    void FormKeyDown(TObject* Sender, Word& Key, TShiftState Shift);

    // The type of a listed label's field (dataset field, else field list, else unknown).
    TFieldType FieldTypeOfLabel(const String& Label);
    String FieldNameOfLabel(const String& Label);

private:
    String ControlText(TWinControl* C) const;
    void SetControlText(TWinControl* C, const String& Text);
    bool ValidFor(TFieldType T, const String& Text, bool Words) const;
    void ChooseValueControl();
};

// The read-only table of the criteria (the form's summary button).
class TdaFilterDialogView : public TForm {
    DECLARE_CLASS(TdaFilterDialogView, TForm)
public:
    explicit TdaFilterDialogView(TComponent* AOwner);
    TStringGrid* StringGrid1;
    TButton* CancelBtn;
    TButton* OKBtn;
};

// Shows the summary of Criteria (a list of TdaFieldInfo) modally.
void daShowFilterSummary(TdaFilterDialog* Dialog, TList* Criteria);
