#pragma once
// The record view dialog: a component that shows the current record of a dataset in a form it
// builds on every Execute, one label and one data-aware control per field, as a vertical list
// or as rows, with a navigator above and OK and Cancel below.

#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDBNavigator.h"
#include "dataaware/foundation/daCustomDialog.h"
#include "dataaware/foundation/daEditFrame.h"
#include "dataaware/foundation/daFormPosition.h"
#include "dataaware/richtext/daMemoDlg.h"
#include "platform/base/Set.h"
#include "platform/base/Variant.h"
#include "platform/data/DB.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/ScrollBox.h"
#include "platform/gui/StdCtrls.h"

#include <memory>
#include <vector>

class TdaRecordViewDialog;

DECLARE_ENUM(TdaRecordViewStyle, Byte, rvsVertical, rvsHorizontal)
DECLARE_ENUM(TdaRecordViewOption, Byte, rvoHideReadOnly, rvoHideCalculated, rvoHideNavigator,
             rvoUseCustomControls, rvoShortenEditBox, rvoModalForm, rvoStayOnTopForm, rvoConsistentEditWidth,
             rvoEnterToTab, rvoConfirmCancel, rvoCloseIsCancel, rvoMaximizeMemoWidth, rvoSetControlMinWidth,
             rvoUseDateTimePicker, rvoLabelsBeneathControl)
using TdaRecordViewOptions = TSet<TdaRecordViewOption>;
DECLARE_ENUM(TdaRecordViewControlOption, Byte, rvcTransparentLabels, rvcTransparentButtons, rvcFlatButtons)
using TdaRecordViewControlOptions = TSet<TdaRecordViewControlOption>;
DECLARE_ENUM(TdaRecordViewOKCancelOption, Byte, rvokShowOKCancel, rvokAutoPostRec, rvokAutoCancelRec)
using TdaRecordViewOKCancelOptions = TSet<TdaRecordViewOKCancelOption>;
DECLARE_ENUM(TdaRecordViewCloseAction, Byte, rvcOK, rvcCancel, rvcControlMenuClose)

// The pixel gaps of the two layouts and the margins inside the scroll box, in pixels.
class TdaVerticalSpacing : public TPersistent {
    DECLARE_CLASS(TdaVerticalSpacing, TPersistent)
public:
    int BetweenLabelEdit = 5, BetweenRow = 2;
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaVerticalSpacing>& P);
};
class TdaHorizontalSpacing : public TPersistent {
    DECLARE_CLASS(TdaHorizontalSpacing, TPersistent)
public:
    int BetweenLabelEdit = 1, BetweenEditsInRow = 5, BetweenRow = 2, LabelIndent = 1;
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaHorizontalSpacing>& P);
};
class TdaEditSpacing : public TPersistent {
    DECLARE_CLASS(TdaEditSpacing, TPersistent)
public:
    TdaVerticalSpacing VerticalView;
    TdaHorizontalSpacing HorizontalView;
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaEditSpacing>& P);
};
class TdaMargin : public TPersistent {
    DECLARE_CLASS(TdaMargin, TPersistent)
public:
    int LeftOffset = 5, RightOffset = 5, TopOffset = 5, BottomOffset = 5;
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaMargin>& P);
};

// A label that frames itself with a dotted line while its control has the focus.
class TdaLabel : public TLabel {
    DECLARE_CLASS(TdaLabel, TLabel)
public:
    using TLabel::TLabel;

protected:
    void Paint() override;
};

// A check box on a field: checked when the field holds ValueChecked (any case).
class TdaDBCheckBox : public TCheckBox {
    DECLARE_CLASS(TdaDBCheckBox, TCheckBox)
public:
    explicit TdaDBCheckBox(TComponent* AOwner);
    ~TdaDBCheckBox() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value) { FDataLink->SetDataSource(Value); }
    String DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const String& Value) { FDataLink->SetFieldName(Value); }
    TField* Field() const { return FDataLink->Field(); }
    TFieldDataLink* DataLink() const { return FDataLink.get(); }
    String ValueChecked = u"True", ValueUnchecked = u"False";
    TdaLabel* LabelControl = nullptr;
    // The user changed the box since the record was shown.
    bool Modified() const { return FDataLink->IsModified(); }

protected:
    void Toggle() override;
    void CMEnter(TMessage& Message) override;
    void CMExit(TMessage& Message) override;

private:
    std::unique_ptr<TFieldDataLink> FDataLink;
    bool FLoading = false;
    void DataChange();
    void UpdateData();
};

// The edit of memo fields: several lines, word wrap, returns; F2 opens the memo dialog.
class TdaDBEditMemo : public TdaDBEdit {
    DECLARE_CLASS(TdaDBEditMemo, TdaDBEdit)
public:
    explicit TdaDBEditMemo(TComponent* AOwner);
    void KeyDown(Word& Key, TShiftState Shift) override;
};

// The memo dialog opened from a memo edit: its window starts at the edit's caret, in the edit's
// font, captioned with the field's display label.
class TdaMemoDialogPopup : public TdaMemoDialog {
    DECLARE_CLASS(TdaMemoDialogPopup, TdaMemoDialog)
public:
    explicit TdaMemoDialogPopup(TComponent* AOwner) : TdaMemoDialog(AOwner) {}
    void DoInitDialog() override;
};

class TdaRecordViewForm : public TForm {
    DECLARE_CLASS(TdaRecordViewForm, TForm)
public:
    explicit TdaRecordViewForm(TComponent* AOwner);

    TdaRecordViewDialog* DlgComponent = nullptr;
    TPanel* NavigatorPanel = nullptr;
    TdaDBNavigator* Navigator = nullptr;
    TPanel* RecordPanel;
    TScrollBox* ScrollBox;
    TPanel* ButtonPanel = nullptr;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;
};

using TdaRecordViewFormEvent = std::function<void(TdaRecordViewForm* Form)>;
using TdaRecordViewBeforeCreateEvent =
    std::function<void(TdaRecordViewForm* Form, TField* curField, bool& Accept)>;
using TdaRecordViewAfterCreateEvent =
    std::function<void(TdaRecordViewForm* Form, TField* curField, TControl* Control)>;
using TdaRecordViewEffectsEvent =
    std::function<void(TdaRecordViewForm* Form, TField* curField, TControl* Control, TdaEditFrame* Frame,
                       TdaButtonEffects* ButtonEffects)>;
using TdaRecordViewCancelWarningEvent = std::function<void(TForm* Form, bool& CanClose)>;

class TdaRecordViewDialog : public TdaCustomDialog {
    DECLARE_CLASS(TdaRecordViewDialog, TdaCustomDialog)
public:
    explicit TdaRecordViewDialog(TComponent* AOwner);
    ~TdaRecordViewDialog() override;

    // Modal: true when the form closed with OK. Not modal: true once the form shows; false
    // when a form is open already (it comes to the front).
    bool Execute() override;
    TDataSet* GetPrimaryDataSet() override;

    virtual bool IsSingleLineEdit(TControl* Control);
    virtual void DoBeforeCreateControl(TField* Field, bool& Accept);
    virtual void DoAfterCreateControl(TField* Field, TControl* Control);
    virtual void DoSetControlEffects(TField* Field, TControl* Control);
    virtual void DoInitDialog();
    virtual void DoCloseDialog();
    virtual void DoCancelWarning(bool& CanClose);
    virtual void OKBtnClick(TObject* Sender);
    virtual void CancelBtnClick(TObject* Sender);
    virtual TdaDBEdit* CreateEditControl(TComponent* AOwner);

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    TdaDBNavigator* Navigator() const { return FNavigator; }
    void SetNavigator(TdaDBNavigator* Value);
    TStrings* Selected() const { return FSelected.get(); }
    void SetSelected(TStrings* Value) { FSelected->Assign(Value); }
    TStrings* ControlType() const { return FControlType.get(); }
    void SetControlType(TStrings* Value) { FControlType->Assign(Value); }
    TStrings* PictureMasks() const { return FPictureMasks.get(); }
    void SetPictureMasks(TStrings* Value) { FPictureMasks->Assign(Value); }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    TFont* LabelFont() const { return FLabelFont.get(); }
    void SetLabelFont(TFont* Value) { FLabelFont->Assign(Value); }
    TdaEditFrame* EditFrame() const { return FEditFrame.get(); }
    void SetEditFrame(TdaEditFrame* Value) { FEditFrame->Assign(Value); }
    // Given to the form when it has items; taken back when the form closes.
    TMainMenu* Menu() const { return FMenu; }
    void SetMenu(TMainMenu* Value);
    // Registers the dialog with the controller and takes its frame as EditFrame.
    TComponent* Controller() const { return FController; }
    void SetController(TComponent* Value);
    // Accepted and ignored: the generated navigator takes NavigatorButtons.
    void SetNavigatorVisibleButtons(TdaNavButtonNavStylesEx) {}

    TdaRecordViewStyle Style = rvsVertical;
    TdaRecordViewOptions Options{rvoUseCustomControls, rvoShortenEditBox, rvoModalForm,
                                 rvoConfirmCancel,     rvoCloseIsCancel,  rvoMaximizeMemoWidth,
                                 rvoUseDateTimePicker};
    TdaRecordViewControlOptions ControlOptions;
    TdaRecordViewOKCancelOptions OKCancelOptions{rvokShowOKCancel, rvokAutoPostRec, rvokAutoCancelRec};
    String Caption = u"Record View";
    TColor ReadOnlyColor = clInactiveCaptionText;
    TFormBorderStyle BorderStyle = Forms::bsSizeable;
    TdaFormPosition FormPosition;
    TdaEditSpacing EditSpacing;
    TdaMargin Margin;
    int LinesPerMemoControl = 2;
    TdaNavButtonNavStylesEx NavigatorButtons;
    bool NavigatorFlat = true;
    bool ControlInfoInDataset = true;
    bool PictureMaskFromDataSet = true;

    TdaRecordViewBeforeCreateEvent OnBeforeCreateControl;
    TdaRecordViewAfterCreateEvent OnAfterCreateControl;
    TdaRecordViewEffectsEvent OnSetControlEffects;
    TdaRecordViewFormEvent OnInitDialog, OnCloseDialog, OnResizeDialog;
    TdaRecordViewCancelWarningEvent OnCancelWarning;

    TButton* OKBtn = nullptr;
    TButton* CancelBtn = nullptr;
    TdaRecordViewForm* RecordViewForm = nullptr;
    std::vector<Variant> Patch;

    // The controls made for the fields of the shown form, and their labels.
    const std::vector<TControl*>& FieldControls() const { return FControls; }
    const std::vector<TLabel*>& FieldLabels() const { return FLabels; }
    TdaRecordViewCloseAction CloseAction() const { return FCloseAction; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Margin and EditSpacing at the screen's DPI, taken when the view is laid out.
    TdaMargin FLaidMargin;
    TdaEditSpacing FLaidSpacing;
    friend class TdaRecordViewForm;
    std::unique_ptr<TDataLink> FDataLink;
    std::unique_ptr<TStringList> FSelected, FControlType, FPictureMasks;
    std::unique_ptr<TFont> FFont, FLabelFont;
    std::unique_ptr<TdaEditFrame> FEditFrame;
    TdaDBNavigator* FNavigator = nullptr;
    TMainMenu* FMenu = nullptr;
    TComponent* FController = nullptr;
    // A control of the owner's form shown in the dialog for a field, and where it came from.
    struct TBorrowed {
        TWinControl* Control;
        TWinControl* Parent;
        int Left, Top, Width, Height;
        bool Visible, Flat, Transparent;
    };
    std::vector<TBorrowed> FBorrowed;
    TWinControl* FNavigatorParent = nullptr;
    std::vector<TControl*> FControls;
    std::vector<TLabel*> FLabels;
    TLabel* FCurrentLabel = nullptr;
    int EditStartOffset = 0, FFormWidth = 0, FFormHeight = 0, FFixedWidth = 20;
    TdaRecordViewCloseAction FCloseAction = rvcControlMenuClose;
    bool FClosed = false;

    struct TShownField {
        TField* Field;
        int DisplayWidth;
        String Label;
        bool ReadOnly;
        bool NewRow; // a Selected line without field
    };
    std::vector<TShownField> ShownFields(TDataSet* DS);
    TControl* CreateFieldControl(TdaRecordViewForm* F, const TShownField& S, int& Width, int& Height);
    void FieldControlType(TField* F, String& Type, String& Params);
    TWinControl* BorrowCustomControl(TdaRecordViewForm* F, const TShownField& S, const String& Type,
                                     const String& Params, int Room, int& Width, int& Height);
    void ReturnBorrowedControls();
    bool IsBorrowed(TControl* C) const;
    int CharWidth(TFont* Font, const String& Text);
    void LayoutVertical(TdaRecordViewForm* F, TDataSet* DS);
    void LayoutHorizontal(TdaRecordViewForm* F, TDataSet* DS);
    // Widest: the widest control estimate of the vertical layout; -1 for rows of controls.
    void FinishLayout(TdaRecordViewForm* F, int Y, int NeededWidth, int LastHeight, int BetweenRow,
                      int Widest = -1);
    void PlaceButtons(TdaRecordViewForm* F);
    bool AnyControlModified();
    void FormCloseQuery(bool& CanClose);
    void FormClose();
    void FormResize();
    void GiveNavigatorBack();
    static void Published(TPublisher<TdaRecordViewDialog>& P);
};
