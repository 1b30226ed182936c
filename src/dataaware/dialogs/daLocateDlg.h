#pragma once
// The locate engine (the next record whose field matches a value: exactly, at the beginning or
// anywhere, with or without case) and the locate dialog component with its small form.

#include "dataaware/foundation/daCustomDialog.h"
#include "platform/base/Set.h"
#include "platform/data/DB.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <memory>

DECLARE_ENUM(TdaLocateMatchType, Byte, mtExactMatch, mtPartialMatchStart, mtPartialMatchAny)
DECLARE_ENUM(TdaFieldSortType, Byte, fsSortByFieldNo, fsSortByFieldName)
DECLARE_ENUM(TdaDefaultButtonType, Byte, dbFindFirst, dbFindNext)
DECLARE_ENUM(TdaFieldSelection, Byte, fsAllFields, fsVisibleFields)
DECLARE_ENUM(TdaLocateDlgOption, Byte, ldoCaseSensitiveBelow, ldoCloseOnMatch, ldoPreserveSearchText)
using TdaLocateDlgOptions = TSet<TdaLocateDlgOption>;

class TdaLocateDialog;

// Finds, from the first record or from the one after the current one, a record whose field
// matches Value; leaves the dataset on it and returns true. Nothing found: the dataset goes
// back to its record and the result is false. An unknown field is named in a warning.
bool daLocateFieldValue(bool FromFirst, TDataSet* DataSet, const String& FieldName, bool UseLocateMethod,
                        bool CaseSensitive, TdaLocateMatchType MatchType, const String& Value);

// Whether Text matches Value (already folded by FoldedText when not case-sensitive) by MatchType.
bool daLocateTextMatches(StringView Text, const String& Value, bool CaseSensitive,
                         TdaLocateMatchType MatchType);

// How a text is compared with a wanted one: the whole text, its start, anywhere in it, its end.
enum TdaTextMatch { tmWhole, tmStart, tmAnywhere, tmEnd };
// Whether Text, folded when Fold (as FoldedText folds it), matches Wanted (given folded when
// Fold) by How. Text of ASCII letters is compared as it lies, without a folded copy: a scan
// of a table compares every record's text.
bool daFoldedTextMatches(StringView Text, const String& Wanted, bool Fold, TdaTextMatch How);

class TdaLocateDlg : public TForm {
    DECLARE_CLASS(TdaLocateDlg, TForm)
public:
    explicit TdaLocateDlg(TComponent* AOwner);

    TGroupBox* FieldValueGroup;
    TEdit* SearchValue;
    TGroupBox* SearchTypeGroup;
    TCheckBox* CaseSensitiveCheckBox;
    TPanel* Panel1;
    TRadioButton* ExactMatchBtn;
    TRadioButton* PartialMatchStartBtn;
    TRadioButton* PartialMatchAnyBtn;
    TGroupBox* FieldsGroup;
    TComboBox* FieldNameComboBox;
    TButton* FirstButton;
    TButton* NextButton;
    TButton* CancelBtn;

    TDataSet* DataSet = nullptr;
    TdaLocateDialog* DlgComponent = nullptr;

    // Runs the engine with the form's choices; true on a match.
    bool FindMatch(bool FromBeginning);
    TdaLocateMatchType MatchType() const;
    // The field of the label chosen in the list (empty when none).
    String SelectedFieldName() const;

    void FormShow(TObject* Sender);
    void FirstButtonClick(TObject* Sender);
    void NextButtonClick(TObject* Sender);
    void FieldNameComboBoxChange(TObject* Sender);

private:
    bool FNextWasDefault = false;
    bool FEnterInList = false; // Enter closes the dropped-down field list
};

class TdaLocateDialog : public TdaCustomDialog {
    DECLARE_CLASS(TdaLocateDialog, TdaCustomDialog)
public:
    explicit TdaLocateDialog(TComponent* AOwner);
    ~TdaLocateDialog() override;

    bool Execute() override;
    TDataSet* GetPrimaryDataSet() override;
    bool FindFirst();
    bool FindNext();
    bool FindPrior() { return false; }

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const String& Caption() const { return FCaption; }
    void SetCaption(const String& Value) { FCaption = Value; }
    const String& SearchField() const { return FSearchField; }
    void SetSearchField(const String& Value) { FSearchField = Value; }
    const String& FieldValue() const { return FFieldValue; }
    void SetFieldValue(const String& Value) { FFieldValue = Value; }

    TdaLocateMatchType MatchType = mtPartialMatchStart;
    bool CaseSensitive = false;
    TdaFieldSortType SortFields = fsSortByFieldName;
    TdaDefaultButtonType DefaultButton = dbFindNext;
    TdaFieldSelection FieldSelection = fsAllFields;
    bool ShowMessages = true;
    bool UseLocateMethod = false;
    TdaLocateDlgOptions Options{ldoCloseOnMatch};
    std::function<void(TdaLocateDlg* Dialog)> OnInitDialog;
    std::function<void(TdaLocateDlg* Dialog, const String& SearchField)> OnSelectField;

    TdaLocateDlg* Form = nullptr;

    virtual void DoInitDialog();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    std::unique_ptr<TDataLink> FDataLink;
    String FCaption = u"Locate Field Value", FSearchField, FFieldValue;
    static void Published(TPublisher<TdaLocateDialog>& P);
};

// The field that a label of the locate form's list stands for ("~" read as a blank): data
// fields first, then calculated and lookup ones; empty when none.
String daLocateFieldOfLabel(TDataSet* DataSet, const String& Label);
