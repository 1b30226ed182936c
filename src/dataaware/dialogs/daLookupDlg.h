#pragma once
// The lookup form (a dataset in a grid under an incremental-search edit, with an optional
// search-by index chooser, a record-position bar, user buttons and OK/Cancel) and the two
// components that open it: the search dialog and the lookup combo whose button opens the form.

#include "dataaware/edits/daIncSearch.h"
#include "dataaware/edits/daKeyCombo.h"
#include "dataaware/foundation/daCustomDialog.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "platform/base/Set.h"
#include "platform/data/DB.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"

#include <memory>

DECLARE_ENUM(TdaDBLookupDlgOption, Byte, opShowOKCancel, opShowSearchBy, opGroupControls, opFixFirstColumn,
             opShowStatusBar, opDisableReorderColumns)
using TdaDBLookupDlgOptions = TSet<TdaDBLookupDlgOption>;

class TdaLookupDlg;

using TdaUserButtonEvent = std::function<void(TObject* Sender, TDataSet* LookupTable)>;
using TdaOnInitDialogEvent = std::function<void(TdaLookupDlg* Dialog)>;
using TdaSyncDataSetsEvent =
    std::function<void(TObject* Sender, TDataSet* MoveDataSet, TDataSet* BaseDataSet)>;

// The search-by chooser of the lookup form.
class TdaTempKeyCombo : public TdaKeyCombo {
    DECLARE_CLASS(TdaTempKeyCombo, TdaKeyCombo)
public:
    using TdaKeyCombo::TdaKeyCombo;
};

// The settings that both components hand to the form.
struct TdaLookupDlgSettings {
    TdaDBLookupDlgOptions Options{opShowOKCancel, opShowSearchBy};
    TdaDBGridOptions GridOptions{dgTitles,        dgIndicator,    dgColumnResize, dgColLines,
                                 dgRowLines,      dgTabs,         dgRowSelect,    dgAlwaysShowSelection,
                                 dgConfirmDelete, dgPerfectRowFit};
    TColor GridColor = clWhite;
    TAlignment GridTitleAlignment = taLeftJustify;
    String Caption;
    int MaxWidth = 0, MaxHeight = 209;
    String UserButton1Caption, UserButton2Caption;
    TdaUserButtonEvent OnUserButton1Click, OnUserButton2Click;
    TdaOnInitDialogEvent OnInitDialog, OnCloseDialog;
    TNotifyEvent OnSortChange;
    bool PictureMaskFromField = false;
    TEditCharCase CharCase = StdCtrls::ecNormal;
    bool UseTFields = true;
    // The component's own lists (it owns them); the dataset's own lists take their place when
    // the flags below allow and it keeps them.
    TStrings* ControlType = nullptr;
    TStrings* PictureMasks = nullptr;
    bool ControlInfoInDataset = true;
    bool PictureMaskFromDataset = true;
};

// The settings both components publish, in their published order; ACaption is the caption a new
// one holds.
template <class T> void daPublishLookupDlgSettings(TPublisher<T>& P, const char16_t* ACaption) {
#define DA_SETTING(Name, Member)                                                                             \
    P.Property(                                                                                              \
        u"" #Name, [](T* Self) { return Self->Settings.Member; },                                            \
        [](T* Self, std::remove_cvref_t<decltype(Self->Settings.Member)> Value) {                            \
            Self->Settings.Member = Value;                                                                   \
        })
    DA_SETTING(Options, Options).Default(TdaDBLookupDlgOptions{opShowOKCancel, opShowSearchBy});
    DA_SETTING(GridOptions, GridOptions)
        .Default(TdaDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                  dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgPerfectRowFit});
    DA_SETTING(GridColor, GridColor).As(ColorTypeInfo()).Default(clWhite);
    DA_SETTING(GridTitleAlignment, GridTitleAlignment).Default(taLeftJustify);
    DA_SETTING(Caption, Caption).Default(String(ACaption));
    DA_SETTING(MaxWidth, MaxWidth).Default(0);
    DA_SETTING(MaxHeight, MaxHeight).Default(209);
    DA_SETTING(UserButton1Caption, UserButton1Caption);
    DA_SETTING(UserButton2Caption, UserButton2Caption);
    DA_SETTING(OnUserButton1Click, OnUserButton1Click);
    DA_SETTING(OnUserButton2Click, OnUserButton2Click);
    DA_SETTING(OnInitDialog, OnInitDialog);
    DA_SETTING(OnCloseDialog, OnCloseDialog);
    DA_SETTING(OnSortChange, OnSortChange);
    DA_SETTING(PictureMaskFromField, PictureMaskFromField).Default(false);
    P.Property(
        u"ControlType", [](T* Self) { return Self->Settings.ControlType; },
        [](T* Self, TStrings* Value) { Self->Settings.ControlType->Assign(Value); });
    P.Property(
        u"PictureMasks", [](T* Self) { return Self->Settings.PictureMasks; },
        [](T* Self, TStrings* Value) { Self->Settings.PictureMasks->Assign(Value); });
    DA_SETTING(ControlInfoInDataset, ControlInfoInDataset).Default(true);
    DA_SETTING(PictureMaskFromDataset, PictureMaskFromDataset).Default(true);
#undef DA_SETTING
}

class TdaLookupDlg : public TForm {
    DECLARE_CLASS(TdaLookupDlg, TForm)
public:
    explicit TdaLookupDlg(TComponent* AOwner);
    ~TdaLookupDlg() override;

    TLabel* SearchCharacterLabel;
    TLabel* SortByLabel;
    TdaIncrementalSearch* daIncrementalSearch1;
    TdaDBGrid* daDBGrid1;
    TStatusBar* StatusHeader;
    TPanel* UserButtonPanel;
    TButton* UserButton1;
    TButton* UserButton2;
    TDataSource* DataSource1;
    TButton* OKBtn;
    TButton* CancelBtn;
    TdaTempKeyCombo* daKeyCombo1;

    TDataSet* ThisDataSet = nullptr;
    TComponent* CallingComponent = nullptr;
    TdaDBLookupDlgOptions Options;
    int MaxWidth = 0, MaxHeight = 360;
    int OrigLeft = 0;
    bool PictureMaskFromField = false;
    String SearchText;
    TdaUserButtonEvent OnUserButton1Click, OnUserButton2Click;
    TdaOnInitDialogEvent OnInitDialog, OnCloseDialog;
    TNotifyEvent OnSortChange;

    // Chooses the search field from the sort order (and moves its column to the front).
    void ArrangeIndexFields();
    // Sizes and places the controls; Full=false only widens the last column to the minimum.
    void LayoutForm(bool Full);
    void UpdateStatus();
    // The smallest width the buttons and labels need.
    int MinimumWidth();

    // Refused while the search-by list is open; closing completes a pending timed search.
    bool CloseQuery() override;

protected:
    void DoShow() override;

private:
    bool FInitialized = false, FActivated = false, FInShow = false, FClickedMemoField = false;
    int FFrameHeight = 0;

    void FormActivate();
    void FormKeyDown(Word& Key, TShiftState Shift);
    void FormKeyUp(Word& Key, TShiftState Shift);
    void FormClose();
    void SortChanged();
    void ClampMax();
    bool UsesIndexes();
};

// The lines of every visible field (name, TAB, width, TAB, title, TAB, "F"); an inactive
// dataset is named in a message and gives none.
void daDefaultLookupSelected(TStrings* Strings, TDataSet* DataSet);

// Builds and runs the lookup form over DataSet; true when it closed with OK.
bool daExecuteLookupDlg(TComponent* CallingComponent, TStrings* Selected,
                        const TdaLookupDlgSettings& Settings, const String& SearchText, TDataSet* DataSet);

class TdaCustomLookupDialog : public TdaCustomDialog {
    DECLARE_CLASS(TdaCustomLookupDialog, TdaCustomDialog)
public:
    explicit TdaCustomLookupDialog(TComponent* AOwner);
    ~TdaCustomLookupDialog() override;

    bool Execute() override;
    TDataSet* GetPrimaryDataSet() override;
    virtual void DoSyncDataSets(TDataSet* MoveDataSet, TDataSet* BaseDataSet);

    TStrings* Selected() const { return FSelected.get(); }
    void SetSelected(TStrings* Value) { FSelected->Assign(Value); }
    TdaLookupDlgSettings Settings;
    TdaSyncDataSetsEvent OnSyncDataSets;
    TdaPerformSearchEvent OnPerformCustomSearch;

    TDataSet* SearchTable() const { return FSearchTable; }
    void SetSearchTable(TDataSet* Value);
    TDataSet* ShadowSearchTable() const { return FShadowSearchTable; }
    void SetShadowSearchTable(TDataSet* Value);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Moves MoveDataSet to the record BaseDataSet stands on.
    void SyncDataSets(TDataSet* MoveDataSet, TDataSet* BaseDataSet);

    std::unique_ptr<TStringList> FSelected, FControlType, FPictureMasks;
    TDataSet* FSearchTable = nullptr;
    TDataSet* FShadowSearchTable = nullptr;
};

class TdaSearchDialog : public TdaCustomLookupDialog {
    DECLARE_CLASS(TdaSearchDialog, TdaCustomLookupDialog)
public:
    explicit TdaSearchDialog(TComponent* AOwner);
    TDataSet* GetPrimaryDataSet() override { return SearchTable(); }

private:
    static void Published(TPublisher<TdaSearchDialog>& P);
};

// A lookup combo whose ellipsis button opens the lookup form over its lookup table; OK stores
// the chosen record's key in the bound field.
class TdaDBLookupComboDlg : public TdaDBCustomLookupCombo {
    DECLARE_CLASS(TdaDBLookupComboDlg, TdaDBCustomLookupCombo)
public:
    explicit TdaDBLookupComboDlg(TComponent* AOwner);

    void DropDown() override;
    bool AlwaysCopyExtraKeys() override { return true; }

    TdaLookupDlgSettings Settings;

private:
    std::unique_ptr<TStringList> FControlType, FPictureMasks;
    static void Published(TPublisher<TdaDBLookupComboDlg>& P);
};
