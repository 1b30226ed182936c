// The published grid: its life cycle, the column model applied again after each activation,
// data columns fixed at the left, moves of the current row, dataset ordering, and the selection
// of records kept as bookmarks (with a per-row cache that painting asks instead of the list).

#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridExport.h"
#include "dataaware/grids/daGridIniAttributes.h"
#include "dataaware/grids/daTreeView.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>
#include <cstdlib>

TdaDBGrid::TdaDBGrid(TComponent* AOwner)
    : TdaCustomDBGrid(AOwner), OrigSelected(std::make_unique<TStringList>()),
      FBookmarks(std::make_unique<TdaBookmarkList>(this)),
      FSelectedRecordList(std::make_unique<TStringList>()) {
    FIniAttributes = std::make_unique<TdaIniAttributes>(this);
    FExportOptions = std::make_unique<TdaExportOptions>(this);
    Patch = {Variant(false), Variant(false), Variant(0),     Variant(false), Variant(false), Variant(false),
             Variant(0),     Variant(0),     Variant(false), Variant(true),  Variant(false), Variant(false)};
}

TdaDBGrid::~TdaDBGrid() {
    FDestroying = true;
    if (FIniAttributes->Enabled()) {
        FIniAttributes->SaveToIniFile(true);
        FIniAttributes->SetEnabled(false);
    }
    FBookmarks->Clear();
    if (ShiftSelectMode) {
        ShiftSelectMode = false;
        ShiftSelectBookmark = TBookmark();
    }
    // Dependents hear of the grid's going through their free notification.
    FDependentComponents.clear();
}

void TdaDBGrid::Published(TPublisher<TdaDBGrid>& P) {
    using T = TdaDBGrid;
    // What the published grid adds ...
    P.Property(u"DisableThemes", &T::DisableThemes, &T::SetDisableThemes).Default(false);
    P.Property(u"MemoAttributes", &T::MemoAttributes, &T::SetMemoAttributes)
        .Default(TdaMemoAttributes{mSizeable, mWordWrap});
    P.Property(u"IniAttributes", &T::IniAttributes, &T::SetIniAttributes);
    P.Property(u"TitleColor", &T::TitleColor, &T::SetTitleColor);
    P.Property(u"FixedCols", &T::FixedCols, &T::SetFixedCols);
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"LoadAllRTF", &T::LoadAllRTF, &T::SetLoadAllRTF).Default(false);
    P.Property(u"ExportOptions", &T::ExportOptions, &T::SetExportOptions);
    P.Property(u"OnMemoOpen", &T::OnMemoOpen);
    P.Property(u"OnMemoClose", &T::OnMemoClose);
    P.Property(u"OnMultiSelectRecord", &T::OnMultiSelectRecord);
    P.Property(u"OnMultiSelectAllRecords", &T::OnMultiSelectAllRecords);
    P.Property(u"OnCreateDateTimePicker", &T::OnCreateDateTimePicker);
    P.Property(u"OnExportField", &T::OnExportField);
    P.Property(u"OnExportSYLKFormat", &T::OnExportSYLKFormat);
    // ... and what it publishes of the engine and the control (those the control classes
    // publish already keep their places).
    P.Property(u"DittoAttributes", &T::DittoAttributes, &T::SetDittoAttributes);
    P.Property(u"DisableThemesInTitle", &T::DisableThemesInTitle, &T::SetDisableThemesInTitle).Default(false);
    P.Property(u"LineStyle", &T::LineStyle, &T::SetLineStyle).Default(glsDynamic);
    P.Property(u"ControlInfoInDataset", &T::ControlInfoInDataset, &T::SetControlInfoInDataset).Default(true);
    P.Property(u"ControlType", &T::ControlType,
               static_cast<void (TdaCustomDBGrid::*)(TStrings*)>(&TdaCustomDBGrid::SetControlType));
    P.Property(u"PictureMaskFromDataSet", &T::PictureMaskFromDataSet, &T::SetPictureMaskFromDataSet)
        .Default(true);
    P.Property(u"PictureMasks", &T::PictureMasks, &T::SetPictureMasks);
    P.Property(u"RegexMasks", &T::RegexMasks, &T::SetRegexMasks);
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    P.Property(u"OnLeftColChanged", &T::OnLeftColChanged);
    P.Property(u"OnRowChanged", &T::OnRowChanged);
    P.Property(u"OnCellChanged", &T::OnCellChanged);
    P.Property(u"ShowHorzScrollBar", &T::ShowHorzScrollBar, &T::SetShowHorzScrollBar);
    P.Property(u"ShowVertScrollBar", &T::ShowVertScrollBar, &T::SetShowVertScrollBar).Default(true);
    P.Property(u"EditControlOptions", &T::EditControlOptions, &T::SetEditControlOptions)
        .Default(TdaEditControlOptions{ecoSearchOwnerForm});
    P.Property(u"IndicatorButton", &T::IndicatorButton, &T::SetIndicatorButton).Stored(false);
    P.Property(u"BiDiMode", &T::BiDiMode, &T::SetBiDiMode).Stored([](T* Self) {
        return !Self->ParentBiDiMode();
    });
    P.Property(u"ParentBiDiMode", &T::ParentBiDiMode, &T::SetParentBiDiMode).Default(true);
    P.Property(u"BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(Controls::bsSingle);
    P.Property(u"DefaultDrawing", &T::DefaultDrawing, &T::SetDefaultDrawing).Default(true);
    P.Property(u"EditCalculated", &T::EditCalculated, &T::SetEditCalculated).Default(false);
    P.Property(u"KeyOptions", &T::KeyOptions, &T::SetKeyOptions)
        .Default(TdaDBGridKeyOptions{dgAllowDelete, dgAllowInsert});
    P.Property(u"MultiSelectOptions", &T::MultiSelectOptions, &T::SetMultiSelectOptions)
        .Default(TdaMultiSelectOptions{});
    P.Property(u"Options", &T::Options, &T::SetOptions)
        .Default(TdaDBGridOptions{dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
                                  dgTabs, dgConfirmDelete, dgCancelOnExit, dgWordWrap});
    P.Property(u"PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    P.Property(u"RowHeightPercent", &T::RowHeightPercent, &T::SetRowHeightPercent).Default(100);
    // A tab stop from the constructor on, so that a form keeps a cleared one.
    P.Property(u"TabStop", &T::TabStop, &T::SetTabStop).Default(true);
    P.Property(u"TitleAlignment", &T::TitleAlignment, &T::SetTitleAlignment);
    P.Property(u"TitleFont", &T::TitleFont, &T::SetTitleFont);
    P.Property(u"TitleLines", &T::TitleLines, &T::SetTitleLines);
    P.Property(u"TitleButtons", &T::TitleButtons, &T::SetTitleButtons);
    P.Property(u"UseTFields", &T::UseTFields, &T::SetUseTFields).Default(true);
    P.Property(u"LineColors", &T::LineColors);
    P.Property(u"TitleMenuAttributes", &T::TitleMenuAttributes, &T::SetTitleMenuAttributes);
    P.Property(u"OnCalcCellColors", &T::OnCalcCellColors);
    P.Property(u"OnCalcTitleAttributes", &T::OnCalcTitleAttributes);
    P.Property(u"OnColWidthChanged", &T::OnColWidthChanged);
    P.Property(u"OnDrawGroupHeaderCell", &T::OnDrawGroupHeaderCell);
    P.Property(u"OnTitleButtonClick", &T::OnTitleButtonClick);
    P.Property(u"OnColEnter", &T::OnColEnter);
    P.Property(u"OnColExit", &T::OnColExit);
    P.Property(u"OnDrawDataCell", &T::OnDrawDataCell);
    P.Property(u"OnCreateHintWindow", &T::OnCreateHintWindow);
    P.Property(u"OnBeforeMenuSort", &T::OnBeforeMenuSort);
    P.Property(u"OnAfterMenuSort", &T::OnAfterMenuSort);
    P.Property(u"OnBeforeMenuGroup", &T::OnBeforeMenuGroup);
    P.Property(u"OnBeforeMenuClearGroup", &T::OnBeforeMenuClearGroup);
    P.Property(u"OnBeforeMenuColumnRemove", &T::OnBeforeMenuColumnRemove);
    P.Property(u"OnBeforeMenuColumnAdd", &T::OnBeforeMenuColumnAdd);
    P.Property(u"OnAddSelectColumn", &T::OnAddSelectColumn);
    P.Property(u"OnCanSort", &T::OnCanSort);
    P.Property(u"OnCanFilter", &T::OnCanFilter);
    P.Property(u"OnCanGroup", &T::OnCanGroup);
    P.Property(u"OnQuerySortField", &T::OnQuerySortField);
    P.Property(u"OnCanShowTitleDropDown", &T::OnCanShowTitleDropDown);
    P.Property(u"OnPopupTitleDropDown", &T::OnPopupTitleDropDown);
    P.Property(u"OnInitSelectColumnsDialog", &T::OnInitSelectColumnsDialog);
    P.Property(u"OnGesture", &TControl::OnGesture);
    P.Property(u"IndicatorColor", &T::IndicatorColor, &T::SetIndicatorColor).Stored(false);
    P.Property(u"IndicatorIconColor", &T::IndicatorIconColor, &T::SetIndicatorIconColor).Default(0);
    P.Property(u"OnCheckValue", &T::OnCheckValue);
    P.Property(u"OnColumnMoved", &T::OnColumnMoved);
    P.Property(u"OnTopRowChanged", &T::OnTopRowChanged);
    P.Property(u"OnCalcTitleImage", &T::OnCalcTitleImage);
    P.Property(u"OnDrawFooterCell", &T::OnDrawFooterCell);
    P.Property(u"OnDrawTitleCell", &T::OnDrawTitleCell);
    P.Property(u"OnFieldChanged", &T::OnFieldChanged);
    P.Property(u"OnUpdateFooter", &T::OnUpdateFooter);
    P.Property(u"OnBeforePaint", &T::OnBeforePaint);
    P.Property(u"ImageList", &T::ImageList, &T::SetImageList);
    P.Property(u"TitleImageList", &T::TitleImageList, &T::SetTitleImageList);
    P.Property(u"FooterColor", &T::FooterColor, &T::SetFooterColor).Default(clBtnFace);
    P.Property(u"FooterCellColor", &T::FooterCellColor, &T::SetFooterCellColor).Default(clBtnFace);
    P.Property(u"FooterHeight", &T::FooterHeight, &T::SetFooterHeight).Default(0);
    P.Property(u"DragVertOffset", &T::DragVertOffset, &T::SetDragVertOffset).Default(15);
    P.Property(u"PadColumnStyle", &T::PadColumnStyle, &T::SetPadColumnStyle).Default(pcsPadHeaderAndData);
    P.Property(u"OnURLOpen", &T::OnURLOpen);
    P.Property(u"HideAllLines", &T::HideAllLines, &T::SetHideAllLines).Default(false);
    P.Property(u"GroupFieldName", &T::GroupFieldName, &T::SetGroupFieldName);
    P.Property(u"PaintOptions", &T::PaintOptions, &T::SetPaintOptions);
    P.Property(u"OnBeforeDrawCell", &T::OnBeforeDrawCell);
    P.Property(u"OnAfterDrawCell", &T::OnAfterDrawCell);
    P.Property(u"OnDitto", &T::OnDitto);
    P.Property(u"Touch", &TControl::Touch, &TControl::SetTouch);
}

void TdaDBGrid::SetMemoAttributes(TdaMemoAttributes Value) {
    FMemoAttributes = Value;
    RedrawGrid();
}

void TdaDBGrid::Loaded() {
    if (TCustomForm* F = GetParentForm(this)) FIniAttributes->SetFormName(F->Name());
    TdaCustomDBGrid::Loaded();
    GridIsLoaded = true;
    // Controls named while loading could not be taken up then.
    if (!doneInitControls) RefreshDisplay();
}

// ---- The column model ----------------------------------------------------------------------------

void TdaDBGrid::RedrawGrid() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (redrawingGrid || !DS) return;
    // The column model is applied anew: widths recorded for proportional sizing are taken again.
    ResetProportionalWidths();
    if (Options().Contains(dgProportionalColResize)) LayoutChanged();
    InitCellControls();
    DS->DisableControls();
    TScopeExit Done([&] {
        DS->EnableControls();
        redrawingGrid = false;
        initialized = true;
    });
    SetCurrentCustomEdit(nullptr);
    // The dataset's own lists forget the fields it no longer has.
    if (ControlInfoInDataset())
        daRemoveStaleFieldEntries(DS, daGetLookupFields(DS), daGetLookupLinks(DS), daGetControlType(DS));
    redrawingGrid = true;
    if (Selected()->Count() > 0) {
        bool Calculated = false;
        for (int I = 0; I < DS->Fields().Count(); ++I)
            Calculated = Calculated || DS->Fields()[I]->Calculated();
        // A dataset with calculated fields keeps its own field setup.
        if (ComponentState().Contains(csDesigning) || !Calculated) ApplySelected();
    }
}

void TdaDBGrid::ApplySelected() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS) return;
    // The list's widths and order are the new ones: none recorded for proportional sizing stays.
    ResetProportionalWidths();
    if (UseTFields()) {
        if (Selected()->Count() == 0 || !DS->Active()) return;
        daApplySelectedToFields(DS, Selected());
        LayoutChanged();
    } else {
        LayoutChanged();
    }
    if (HandleAllocated()) UpdateDateTimePicker();
}

void TdaDBGrid::RestoreDesignSelected() {
    SetSelected(OrigSelected.get());
    ApplySelected();
}

void TdaDBGrid::SetColumnAttributes() {
    ApplyFixedCols();
    TdaCustomDBGrid::SetColumnAttributes();
    if (DataLink()->Active()) {
        // A calculated field is no tab stop, unless its cell is worked through a control of its
        // own: an embedded control, the selection check box, a picture or an image.
        for (int I = 0; I < DataLink()->FieldCount(); ++I) {
            TField* F = DataLink()->Fields(I);
            const int C = I + IndicatorOffset();
            if (!F || !F->Calculated() || C >= int(FTabStops.size())) continue;
            TWinControl* Control = nullptr;
            String Type, Params;
            GetControlInfo(F->FieldName(), Type, Params);
            if (IsCustomEditCell(C, 1, Control) || IsSelectedCheckBoxColumn(C) || Type == u"Bitmap" ||
                Type == u"ImageIndex")
                FTabStops[size_t(C)] = true;
        }
    }
    // The current cell's picker is there before the column is entered, so its keys reach it.
    if (HandleAllocated()) UpdateDateTimePicker();
}

void TdaDBGrid::SetFixedCols(int Value) {
    if (ComponentState().Contains(csDesigning)) {
        TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
        if (Value < 0 || (DS && DS->Active() && IndicatorOffset() + Value >= ColCount())) {
            MessageDlg(daGridTexts::InvalidFixedCols, mtWarning, TMsgDlgButtons{mbOK}, 0);
            return;
        }
    }
    FFixedCols = Value;
    LayoutChanged();
}

void TdaDBGrid::ApplyFixedCols() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    const int Fixed = IndicatorOffset() + FFixedCols;
    if (Fixed == TCustomGrid::FixedCols() || !DS || !DS->Active() || Fixed >= ColCount() || FFixedCols < 0)
        return;
    TCustomGrid::SetFixedCols(Fixed);
    if (Options().Contains(dgFixedEditable) && LeftCol() == Fixed) SetSelectedIndex(0);
}

TColor TdaDBGrid::CellBackColor(int ACol) {
    return ACol <= FFixedCols ? TitleColor() : Color();
}

void TdaDBGrid::DataChanged() {
    // The records may have been read anew (a refresh, a filter, another writer): a selected
    // record that is gone leaves the selection, which no other record takes over.
    FBookmarks->Prune();
    TdaCustomDBGrid::DataChanged();
}

void TdaDBGrid::LinkActive(bool Value) {
    TFlagScope Guard(inLinkActive);
    FBookmarks->LinkActive(Value);
    if (!Value && FDestroying && FIniAttributes->Enabled()) FIniAttributes->SaveToIniFile(true);
    FSelectedRecordList->Clear();
    // The picker is bound again when a date cell is entered; the field it had may be gone.
    if (FDateTimePicker) FDateTimePicker->SetDataField(String());
    TdaCustomDBGrid::LinkActive(Value);
    if (Value) RedrawGrid();
}

void TdaDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomDBGrid::Notification(AComponent, Operation);
    if (Operation == opRemove) RemoveDependent(AComponent);
}

void TdaDBGrid::AddDependent(TComponent* Value) {
    if (!Value || std::find(FDependentComponents.begin(), FDependentComponents.end(), Value) !=
                      FDependentComponents.end())
        return;
    FDependentComponents.push_back(Value);
    Value->FreeNotification(this);
}

void TdaDBGrid::RemoveDependent(TComponent* Value) {
    std::erase(FDependentComponents, Value);
}

// ---- Rows and fields -----------------------------------------------------------------------------

int TdaDBGrid::GetActiveRow() const {
    return DataLink()->Active() ? DataLink()->ActiveRecord() : 0;
}

void TdaDBGrid::SetActiveRow(int Value) {
    const int R = Value + (Options().Contains(dgTitles) ? 1 : 0);
    if (R != Row() && R >= 0 && R < RowCount()) FocusCell(Col(), R, true);
    if (DataLink()->Active()) DataLink()->SetActiveRecord(Value + RowOffset());
    Invalidate();
}

TField* TdaDBGrid::GetActiveField() const {
    return Col() >= IndicatorOffset() ? Fields(Col() - IndicatorOffset()) : nullptr;
}

void TdaDBGrid::SetActiveField(const String& AFieldName) {
    if (!DataLink()->Active()) return;
    for (int C = IndicatorOffset(); C < ColCount(); ++C)
        if (TField* F = Fields(C - IndicatorOffset()); F && daSameText(F->FieldName(), AFieldName)) {
            SetSelectedIndex(C - IndicatorOffset());
            return;
        }
}

// Brings the current record to a screen row: the dataset moves so far that its window scrolls
// with the record at that row, then back onto the record. A move the dataset could not make in
// full is undone the same way. Only the cursor is moved, never the link's active slot alone, so
// the fields go on reading the current record (the grid's row follows the data when the controls
// are enabled again).
void TdaDBGrid::ScrollCurrentToTop(int CurrentRow) {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS || !DS->Active()) return;
    DS->DisableControls();
    TScopeExit Enable([&] { DS->EnableControls(); });
    const int R = GetActiveRow();
    const int D = CurrentRow > R ? -CurrentRow : VisibleRowCount() - 1 - CurrentRow;
    if (D == 0) return;
    DS->MoveBy(-DS->MoveBy(D));
    Invalidate();
}

void TdaDBGrid::SetOrder(const String& AFieldName, bool AClientCursor) {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!DS) return;
    // A cursor on the client sorts on any field through its index field names.
    const bool ClientCursor =
        daGetCursorLocation(DS) == 1 && (daIsKindOf(DS, u"TADOTable") || daIsKindOf(DS, u"TADODataSet"));
    if (daIsKindOf(DS, u"TClientDataSet") || AClientCursor || ClientCursor) {
        if (GetPropInfo(DS, u"IndexFieldNames")) SetStrProp(DS, u"IndexFieldNames", AFieldName);
        return;
    }
    daSetIndexForFields(DS, AFieldName);
}

void TdaDBGrid::TopLeftChanged() {
    if (inTopLeftChanged) return;
    if (Options().Contains(dgRowSelect)) {
        const int Top = Options().Contains(dgTitles) ? 1 : 0;
        if (TopRow() != Top) {
            TFlagScope Guard(inTopLeftChanged);
            SetTopRow(Top);
        }
    }
    TdaCustomDBGrid::TopLeftChanged();
    HideControlOutOfView();
}

void TdaDBGrid::ColExit() {
    // Patch[4]: the column-exit event before the cell control goes.
    if (PatchFlag(4)) {
        TdaCustomDBGrid::ColExit();
        HideControls();
        return;
    }
    HideControls();
    TdaCustomDBGrid::ColExit();
}

void TdaDBGrid::Paint() {
    // The current cell's painting says again whether its control shows.
    MakeCustomControlVisible = false;
    HideControlOfGoneField();
    RefreshSelectedRows();
    TdaCustomDBGrid::Paint();
}

// ---- Record multi-selection ----------------------------------------------------------------------

bool TdaDBGrid::IsBefore(const TBookmark& X, const TBookmark& Y) const {
    const int C = DataLink()->DataSet()->CompareBookmarks(X, Y);
    return CompareBookmarksAltMethod ? C < 0 : C == -1;
}

bool TdaDBGrid::IsAtOrAfter(const TBookmark& X, const TBookmark& Y) const {
    const int C = FBookmarks->Compare(X, Y);
    return CompareBookmarksAltMethod ? C >= 0 : (C == 0 || C == 1 || C == 2);
}

bool TdaDBGrid::IsSelectedRecord() {
    TDataSet* DS = DataLink()->DataSet();
    if (!DataLink()->Active() || !DS || DS->State() == dsEdit || DS->State() == dsInsert) return false;
    return FBookmarks->CurrentRowSelected();
}

bool TdaDBGrid::IsSelected() {
    const int Row = DataLink()->Active() ? DataLink()->ActiveRecord() : -1;
    return IsBufferRecordSelected(Row);
}

bool TdaDBGrid::IsBufferRecordSelected(int Row) {
    return Row >= 0 && Row < FSelectedRecordList->Count() && FSelectedRecordList->Strings(Row) == u"T";
}

void TdaDBGrid::RefreshSelectedRows() {
    FSelectedRecordList->Clear();
    if (!DataLink()->Active() || FBookmarks->Count() == 0) {
        for (int I = 0; I < VisibleRowCount(); ++I)
            FSelectedRecordList->Add(u"F");
        return;
    }
    const int Rows = std::min(VisibleRowCount() + RowOffset(), DataLink()->RecordCount());
    try {
        TActiveRecordScope Scope(*DataLink(), DataLink()->ActiveRecord());
        for (int I = 0; I < Rows; ++I) {
            DataLink()->SetActiveRecord(I);
            FSelectedRecordList->Add(IsSelectedRecord() ? u"T" : u"F");
        }
    } catch (const Exception&) {
        // The cache stays as far as it got; the active record is back.
    }
}

void TdaDBGrid::SelectRecord() {
    TDataSet* DS = DataLink()->DataSet();
    if (!DataLink()->Active() || !DS) return;
    if (ShiftSelectMode) {
        DS->CheckBrowseMode();
        ShiftSelectBookmark = DS->GetBookmark();
    }
    DS->CheckBrowseMode();
    RefreshSelectedRows();
    if (IsSelected()) return;
    bool Accept = true;
    if (OnMultiSelectRecord) OnMultiSelectRecord(this, true, Accept);
    if (!Accept) return;
    FBookmarks->SetCurrentRowSelected(true);
    RefreshSelectedRows();
    InvalidateCurrentRow();
}

void TdaDBGrid::UnselectRecord() {
    RefreshSelectedRows();
    if (!IsSelected()) return;
    bool Accept = true;
    if (OnMultiSelectRecord) OnMultiSelectRecord(this, false, Accept);
    if (!Accept) return;
    FBookmarks->SetCurrentRowSelected(false);
    RefreshSelectedRows();
    InvalidateCurrentRow();
}

void TdaDBGrid::SelectAll() {
    TDataSet* DS = DataLink()->DataSet();
    if (OnMultiSelectAllRecords) {
        bool Accept = true;
        OnMultiSelectAllRecords(this, true, Accept);
        if (!Accept) return;
    }
    FBookmarks->Clear();
    if (!DataLink()->Active() || !DS) return;
    DS->CheckBrowseMode();
    const TBookmark Saved = DS->GetBookmark();
    DS->DisableControls();
    TScopeExit Back([&] {
        if (!Saved.IsEmpty() && DS->BookmarkValid(Saved)) DS->GotoBookmark(Saved);
        DS->EnableControls();
    });
    DS->First();
    while (!DS->Eof()) {
        FBookmarks->SetCurrentRowSelected(true);
        DS->Next();
    }
    Back.Release();
    if (!Saved.IsEmpty() && DS->BookmarkValid(Saved)) DS->GotoBookmark(Saved);
    DS->EnableControls();
    RefreshSelectedRows();
    Invalidate();
}

void TdaDBGrid::UnselectAll() {
    if (OnMultiSelectAllRecords) {
        bool Accept = true;
        OnMultiSelectAllRecords(this, false, Accept);
        if (!Accept) return;
    }
    FBookmarks->Clear();
    Invalidate();
    FSelectedRecordList->Clear();
    for (int I = 0; I < VisibleRowCount(); ++I)
        FSelectedRecordList->Add(u"F");
}

void TdaDBGrid::MarkCurrent() {
    bool Accept = true;
    if (OnMultiSelectRecord) OnMultiSelectRecord(this, true, Accept);
    if (Accept) FBookmarks->SetCurrentRowSelected(true);
}

void TdaDBGrid::ReturnCurrentToRow(int ARow) {
    TDataSet* DS = DataLink()->DataSet();
    if (!DataLink()->Active() || !DS || DS->State() != dsBrowse) return;
    // The buffered rows follow the current record: a move away and back, first down past the
    // last row and then up past the first, leaves it on the row asked for where the data allow.
    DS->DisableControls();
    TScopeExit Enable([&] { DS->EnableControls(); });
    const int Below = DataLink()->BufferCount() - 1 - ARow;
    if (Below > 0) DS->MoveBy(-DS->MoveBy(Below));
    if (ARow > 0) DS->MoveBy(-DS->MoveBy(-ARow));
}

void TdaDBGrid::UnselectRange(const TBookmark& A, const TBookmark& B) {
    int I = 0;
    while (I < FBookmarks->Count()) {
        const TBookmark S = (*FBookmarks)[I];
        if (IsAtOrAfter(B, S) && IsAtOrAfter(S, A)) {
            bool Accept = true;
            if (OnMultiSelectRecord) OnMultiSelectRecord(this, false, Accept);
            if (Accept) {
                FBookmarks->DeleteSelection(I);
                continue;
            }
        }
        ++I;
    }
    Invalidate();
}

// Selects the records from A to B, both included, whichever comes first; the records that were
// selected in between are offered for deselection first, so that a refusal keeps them.
void TdaDBGrid::SelectRange(const TBookmark& A, const TBookmark& B) {
    TDataSet* DS = DataLink()->DataSet();
    if (A.IsEmpty() || B.IsEmpty() || !DS || !DS->BookmarkValid(A) || !DS->BookmarkValid(B)) return;
    // The clicked record stays on the row it was clicked in, however far the walk scrolled.
    const int RowBefore = GetActiveRow();
    DS->DisableControls();
    {
        TScopeExit Enable([&] { DS->EnableControls(); });
        if (IsBefore(A, B)) {
            UnselectRange(A, B);
            DS->GotoBookmark(A);
            MarkCurrent();
            while (IsBefore(DS->GetBookmark(), B)) {
                DS->Next();
                if (DS->Eof()) break;
                MarkCurrent();
            }
            DS->GotoBookmark(A);
        } else {
            try {
                DS->GotoBookmark(B);
                UnselectRange(B, A);
                MarkCurrent();
                while (IsBefore(DS->GetBookmark(), A)) {
                    DS->Next();
                    if (DS->Eof()) break;
                    MarkCurrent();
                }
                DS->GotoBookmark(A);
            } catch (const Exception&) {
                // The walk ends where it failed; the controls and the row come back below.
            }
        }
    }
    ReturnCurrentToRow(RowBefore);
    RefreshSelectedRows();
    Invalidate();
}

void TdaDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    // Alt+Down opens a visible cell control's drop-down.
    TWinControl* Control = nullptr;
    if (Key == VK_DOWN && Shift.Contains(ssAlt) && IsCustomEditCell(Col(), Row(), Control) &&
        Control->Visible()) {
        Control->SetFocus();
        daPostKeyWithModifier(Control->Handle(), VK_DOWN, VK_MENU);
        Key = 0;
        return;
    }
    // The grid's own key handling (OnKeyDown first) comes before the cell's: a key it takes
    // reaches no check box, cell control or memo dialog.
    TdaCustomDBGrid::KeyDown(Key, Shift);
    if (Key == 0 || !DataLink()->Active()) return;
    if (Key == VK_SPACE && Options().Contains(dgRowSelect) && Options().Contains(dgMultiSelect)) {
        RefreshSelectedRows();
        if (IsSelected())
            UnselectRecord();
        else
            SelectRecord();
        Key = 0;
        return;
    }
    // Space ticks the current check box: in an editable grid, or in the selection column of any.
    if (Key == VK_SPACE && Shift.Empty() && Row() >= TitleOffset() &&
        (CanEditGrid() || IsSelectedCheckBoxColumn(Col()))) {
        String On, Off;
        if (IsCheckBox(Col(), Row(), On, Off)) {
            ToggleCheckBox(Col(), Row());
            Key = 0;
            return;
        }
    }
    if (ForwardKeyToControl(Key, Shift)) return;
    // F2 on a memo cell opens the memo dialog instead of the in-place editor.
    if (Key == VK_F2 && Shift.Empty() && IsMemoField(Col(), Row())) {
        OpenMemoDialog();
        Key = 0;
        return;
    }
    // Delete on a text cell clears it: the editor opens over the cell, all its text selected, and
    // takes the key.
    if (Key == VK_DELETE && Shift.Empty() && DataLink()->Active() && CanEditGrid() &&
        !Options().Contains(dgRowSelect) && Row() >= TitleOffset() && !IsMemoField(Col(), Row()) &&
        !HasControlInCell(Col(), Row())) {
        ShowEditorIfAllowed();
        if (InplaceEditor() && InplaceEditor()->Visible()) {
            SendKeyTo(InplaceEditor(), WM_KEYDOWN, VK_DELETE);
            Key = 0;
        }
    }
}

void TdaDBGrid::ToggleCheckBox(int ACol, int ARow) {
    String On, Off;
    if (!IsCheckBox(ACol, ARow, On, Off)) return;
    const int DataCol = ACol - IndicatorOffset();
    TField* Field = Fields(DataCol);
    TdaColumn* Column = ColumnOfDataCol(DataCol);
    if (!Field || Field->ReadOnly() || (Column && Column->ReadOnly())) return;
    if (Field->Calculated() && SameText(Field->FieldName(), u"selected")) {
        RefreshSelectedRows();
        if (IsSelected())
            UnselectRecord();
        else
            SelectRecord();
        InvalidateCell(ACol, ARow);
        return;
    }
    TDataSource* Source = DataSource();
    TDataSet* DS = DataLink()->DataSet();
    if (!Source || !(Source->AutoEdit || Source->State() == dsEdit || Source->State() == dsInsert)) return;
    if (DS && !DS->CanModify()) return;
    if (DS && !KeyOptions().Contains(dgAllowInsert) && DS->Bof() && DS->Eof() && DS->State() == dsBrowse)
        return;
    if (!DataLink()->Edit()) return;
    Field->SetText(daSameText(GetFieldValueWide(DataCol), On) ? Off : On);
    if (!UseRightToLeftAlignment()) InvalidateCell(ACol, ARow);
}

void TdaDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A press on a fixed data column's border in the title row starts sizing it with a line.
    if (Button == mbLeft && !IsDoubleClick(Button, Shift) && Options().Contains(dgColumnResize) &&
        (Options().Contains(dgFixedResizable) || Options().Contains(dgFixedEditable))) {
        TGridState State;
        int Index, Pos, Ofs;
        CalcSizingState(X, Y, State, Index, Pos, Ofs);
        if (State == gsColSizing && Index >= 0 && Index - IndicatorOffset() < FFixedCols) {
            // Refused, the press is taken without sizing.
            if (AllowColResize(Index)) {
                if (DataLink()->Active()) DataLink()->UpdateRecord();
                FSizingIndex = Index;
                FSizingPos = Pos;
                FSizingOfs = Ofs;
                SetCaptureControl(this);
                DrawSizingLine();
                // Ended otherwise than by its release, the sizing leaves the width as it was.
                ArmPressEnd(this, [this] {
                    if (FSizingIndex < 0) return;
                    DrawSizingLine();
                    FSizingIndex = -1;
                    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
                });
            }
            if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
            return;
        }
    }
    const bool WasShiftMode = ShiftSelectMode;
    const TBookmark PriorAnchor = ShiftSelectBookmark;
    Patch[10] = Variant(true);
    {
        TScopeExit Clear([&] { Patch[10] = Variant(false); });
        TdaCustomDBGrid::MouseDown(Button, Shift, X, Y);
    }
    TDataSet* DS = DataLink()->DataSet();
    const TGridCoord Cell = MouseCoord(X, Y);
    // A check box ticks on a double click, or on a single one with ecoCheckboxSingleClick.
    if (Button == mbLeft && DS && DataLink()->Active() && Cell.X >= IndicatorOffset() &&
        Cell.Y >= TitleOffset() && Cell.X == Col() && Cell.Y == Row() &&
        (CanEditGrid() || IsSelectedCheckBoxColumn(Cell.X)) &&
        IsDoubleClick(Button, Shift) != EditControlOptions().Contains(ecoCheckboxSingleClick)) {
        ToggleCheckBox(Cell.X, Cell.Y);
        InvalidateCell(Cell.X, Cell.Y);
    }
    if (Button == mbLeft && Shift.Contains(ssShift) && Options().Contains(dgMultiSelect) && WasShiftMode &&
        DS && DataLink()->Active() && Cell.Y >= TitleOffset() && !PriorAnchor.IsEmpty() &&
        DS->BookmarkValid(PriorAnchor)) {
        const TBookmark Clicked = DS->GetBookmark();
        SelectRange(Clicked, PriorAnchor);
    }
}

void TdaDBGrid::MouseMove(TShiftState Shift, int X, int Y) {
    if (FSizingIndex >= 0) {
        DrawSizingLine();
        FSizingPos = X + FSizingOfs;
        DrawSizingLine();
        return;
    }
    TdaCustomDBGrid::MouseMove(Shift, X, Y);
}

void TdaDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FSizingIndex < 0) return TdaCustomDBGrid::MouseUp(Button, Shift, X, Y);
    const int Index = std::exchange(FSizingIndex, -1);
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
    // The line stands at the edge between two columns: the layout's edge is where the mirrored
    // layout shows it.
    const int Pos = ClientMirrored(TRect(FSizingPos, 0, FSizingPos, 0)).Left;
    int Left = 0;
    for (int C = 0; C < Index; ++C)
        Left += ColWidths(C) + GridLineWidth();
    const int Width = Pos - Left;
    // The line goes in any case; the width only when something of the column stays.
    FSizingIndex = Index;
    DrawSizingLine();
    FSizingIndex = -1;
    if (Width > 1) {
        SetColWidths(Index, Width);
        daNotifyDesignerModified(this);
        if (OnColWidthChanged) OnColWidthChanged(this, Index);
    }
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TdaDBGrid::ColWidthsChanged() {
    if (FSizingIndex >= 0 && FSizingIndex < TCustomGrid::FixedCols()) FSizingIndex = -1;
    TdaCustomDBGrid::ColWidthsChanged();
}

void TdaDBGrid::DrawSizingLine() {
    if (FSizingIndex < 0 || !HandleAllocated()) return;
    TCanvas* C = Canvas();
    const TPenStyle OldStyle = C->Pen()->Style();
    const TPenMode OldMode = C->Pen()->Mode();
    const TColor OldColor = C->Pen()->Color();
    const int OldWidth = C->Pen()->Width();
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetColor(clWhite);
    C->Pen()->SetWidth(1);
    C->MoveTo(FSizingPos, 0);
    C->LineTo(FSizingPos, ClientHeight());
    C->Pen()->SetStyle(OldStyle);
    C->Pen()->SetMode(OldMode);
    C->Pen()->SetColor(OldColor);
    C->Pen()->SetWidth(OldWidth);
}

bool TdaDBGrid::FindFixedColumnBorder(int X, const TGridDrawInfo& D, TGridState& State, int& Index,
                                      int& SizingPos, int& SizingOfs) const {
    if (!UseRightToLeftAlignment())
        return FindFixedColumnBorderFrom(X, D, State, Index, SizingPos, SizingOfs);
    // The borders are found as the mirrored canvas lays them out; the sizing line is drawn, and
    // follows the mouse, where the border shows.
    if (!FindFixedColumnBorderFrom(ClientMirroredX(X), D, State, Index, SizingPos, SizingOfs)) return false;
    SizingPos = ClientMirrored(TRect(SizingPos, 0, SizingPos, 0)).Left;
    SizingOfs = SizingPos - X;
    return true;
}

bool TdaDBGrid::FindFixedColumnBorderFrom(int X, const TGridDrawInfo& D, TGridState& State, int& Index,
                                          int& SizingPos, int& SizingOfs) const {
    const int Line = D.Horz.EffectiveLineWidth;
    const int Tolerance = Line <= 6 ? (7 - Line) / 2 : 0;
    const int Range = std::max(Line, 7);
    int E = 0;
    for (int C = 0; C < ColCount(); ++C) {
        E += ColWidths(C);
        if (E > D.Horz.GridBoundary) break;
        if (C >= IndicatorOffset() && X >= E - Tolerance && X <= E + Range - Tolerance) {
            State = gsColSizing;
            Index = C;
            SizingPos = E;
            SizingOfs = E - X;
            return true;
        }
        E += Line;
    }
    // The fixed part filling the whole width: its right end.
    if (D.Horz.GridBoundary == D.Horz.GridExtent && X >= D.Horz.GridExtent - Tolerance &&
        X <= D.Horz.GridExtent) {
        State = gsColSizing;
        SizingPos = D.Horz.GridExtent;
        SizingOfs = D.Horz.GridExtent - X;
        Index = X >= D.Horz.FixedBoundary ? D.Horz.LastFullVisibleCell : D.Horz.LastFullVisibleCell - 1;
        return true;
    }
    return false;
}

void TdaDBGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos,
                                int& SizingOfs) const {
    State = gsNormal;
    Index = -1;
    if (Options().Contains(dgColumnResize) && Options().Contains(dgFixedResizable)) {
        TGridDrawInfo D;
        CalcDrawInfo(D);
        // Mirrored, the fixed part (and the 3 pixels past its border) lies at the right edge.
        const bool InFixed = ClientMirroredX(X) <= D.Horz.FixedBoundary + 3;
        if (InFixed) {
            if (Y < D.Vert.FixedBoundary) {
                if (FindFixedColumnBorder(X, D, State, Index, SizingPos, SizingOfs)) return;
            } else if (!Options().Contains(dgRowResize)) {
                return;
            }
        }
    }
    TdaCustomDBGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs);
}

void RegisterDataAwareGridClasses() {
    RegisterClass(TdaDBGrid::StaticClass());
    RegisterClass(TdaTreeView::StaticClass());
    // The grid's settings objects, named by the type information.
    for (TClass C : {TdaGridLineColors::StaticClass(), TdaTitleMenuAttributes::StaticClass(),
                     TdaDittoAttributes::StaticClass(), TdaIniAttributes::StaticClass(),
                     TdaExportOptions::StaticClass()})
        RegisterClass(C);
}
