/*
 * Implements a data-aware lookup: a grid (TdaDBLookupList) that shows a lookup table's records
 * through a data source it owns and binds one data field through a separate field link, and a
 * combo edit (TdaDBCustomLookupCombo) that hosts such a grid, as TdaPopupGrid, inside a hint
 * window it shows as its drop-down list. The chosen record is held in the grid as up to three key
 * texts (FValue, FValue2, FValue3) and a display text (FDisplayValue). The combo loads them from
 * the data field in HandleDataChange and changes them by typing, through a timer-driven
 * TimerSearch that calls LocateValue, or by keys, wheel and clicks in the list; it writes them
 * back in CloseUp and HandleUpdateData. The SkipDataChange flag keeps the combo's own SetText
 * calls from reloading the field, and OldDisplayValue/OldLookupValue hold what Escape and a
 * refused text restore. One process-wide mouse hook, installed by DropDown and removed by CloseUp,
 * closes the open list on presses elsewhere.
 */
#include "dataaware/grids/daDBLookupCombo.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daPictureValidator.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Messages.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>

namespace {

// While the combo moves the lookup table itself, the navigator link does not answer those moves
// (it would take the record passed on the way as the value).
class TNavigatorPause {
public:
    // Takes the navigator link's data-change handler away for this object's lifetime, so the
    // lookup table's cursor can move without NavigatorDataChange rewriting the combo's text.
    // Without a navigator link (Navigator off) nothing is held.
    explicit TNavigatorPause(TdaDBLookupList* AGrid) : FGrid(AGrid) {
        if (TFieldDataLink* L = FGrid->NavigatorLink()) FHandler = std::exchange(L->OnDataChange, nullptr);
    }
    ~TNavigatorPause() {
        // The held handler goes back only while the link still exists; if SetNavigator dropped the
        // link meanwhile, the handler is discarded with this object.
        if (TFieldDataLink* L = FGrid->NavigatorLink(); L && FHandler) L->OnDataChange = FHandler;
    }
    // Not copyable: a copy would hold the same handler and put it back a second time.
    TNavigatorPause(const TNavigatorPause&) = delete;
    TNavigatorPause& operator=(const TNavigatorPause&) = delete;

private:
    TdaDBLookupList* FGrid;
    std::function<void()> FHandler;
};

// Splits a ';' list of field names, trimming each and dropping empty entries: " ID ; Code;;" gives
// {"ID", "Code"}. Used for LookupField, KeyFields, LookupKeyFields and the stored lookup links.
std::vector<String> SplitNames(const String& Text) {
    TStringList L;
    daSplitToList(Text, u';', &L);
    std::vector<String> V;
    for (int I = 0; I < L.Count(); ++I)
        if (!Trim(L.Strings(I)).empty()) V.push_back(Trim(L.Strings(I)));
    return V;
}

// Returns one tab-separated part of a Selected entry, which is built as field name, width and
// title (see AddDefaultSelected); a missing part is empty, so part 2 of "Name\t20" gives "".
String SelectedPart(const String& Line, int Part) {
    TStringList L;
    daSplitToList(Line, u'\t', &L);
    return Part < L.Count() ? L.Strings(Part) : String();
}

// One mouse hook serves all lookup combos: only the active control's list can be open.
HHOOK GLookupMouseHook = 0;

// A press outside the open list and its combo cancels the list; the press itself goes on.
LRESULT LookupMouseHook(int Code, WPARAM Msg, LPARAM Data) {
    // The hook handle is read on entry and handed to CallNextHookEx at the end.
    const HHOOK Self = GLookupMouseHook;
    // Only left presses, in a client or a non-client area, are looked at; without a Screen object
    // there is no active control to ask.
    if (Code == HC_ACTION && (Msg == WM_LBUTTONDOWN || Msg == WM_NCLBUTTONDOWN) && Screen) {
        const auto* Info = reinterpret_cast<const MOUSEHOOKSTRUCT*>(Data);
        // The combo is found as the active control, so a list belonging to any other control is
        // not seen here.
        auto* C = dynamic_cast<TdaDBCustomLookupCombo*>(Screen->ActiveControl());
        if (C && C->ReadDroppedDown() && C->HandleAllocated()) {
            TRect List, Combo;
            GetWindowRect(C->ListWindow()->Handle(), List);
            GetWindowRect(C->Handle(), Combo);
            // Presses inside the list or the combo belong to the combo (toggling, dragging into
            // the list). Any other press posts CM_CANCELMODE with LParam 0, which WndProc takes as
            // coming from no part of the combo and so closes the list with its highlighted record;
            // posting lets the press itself finish first.
            if (!PtInRect(List, Info->pt) && !PtInRect(Combo, Info->pt))
                PostMessage(C->Handle(), CM_CANCELMODE, 0, 0);
        }
    }
    // The press is passed on in every case, so the window under it still receives it.
    return CallNextHookEx(Self, Code, Msg, Data);
}

} // namespace

// ---- TdaDropDownGridOptions ----------------------------------------------------------------------

void TdaDropDownGridOptions::Assign(TPersistent* Source) {
    // Copies TitleLines, Color and TitleAlignment from another options object; any other source
    // goes to the base class's Assign.
    if (auto* S = dynamic_cast<TdaDropDownGridOptions*>(Source)) {
        TitleLines = S->TitleLines;
        Color = S->Color;
        TitleAlignment = S->TitleAlignment;
        return;
    }
    TPersistent::Assign(Source);
}

// ---- TdaDBLookupList -----------------------------------------------------------------------------

TdaDBLookupList::TdaDBLookupList(TComponent* AOwner)
    : TdaCustomDBGrid(AOwner), FFieldLink(std::make_unique<TFieldDataLink>()) {
    // This link carries the bound field of a list used on its own; a popup grid's combo has its
    // own data link, and FieldDataChange ignores this one when FCombo is set.
    FFieldLink->OnDataChange = [this] { FieldDataChange(); };
    FFieldLink->OnUpdateData = [this] { FieldUpdateData(); };
    // Reacts only when both links are active, because SetValue does nothing while the lookup
    // table's link is inactive; LinkActive covers a lookup table that opens later.
    FFieldLink->OnActiveChange = [this] {
        if (FFieldLink->Active() && DataLink()->Active()) FieldDataChange();
    };
    // An empty option set leaves row selection and dgRowLinesDisableFixed only, no titles, a title
    // offset of 0 and a grid line width of 0.
    SetListOptions({});
    SetBounds(0, 0, 121, 97);
    // The list owns this data source and makes it the grid's own, so the rows shown are the lookup
    // table's; the bound field's source is the separate one passed to SetDataSource.
    FLookupSource = new TDataSource(this);
    // The base setter is called by name because this class's SetDataSource binds the field link
    // instead and refuses FLookupSource.
    TdaCustomDBGrid::SetDataSource(FLookupSource);
}

// The handlers are cleared before the field link is detached, so detaching calls back into no part
// of the list being destroyed.
TdaDBLookupList::~TdaDBLookupList() {
    FFieldLink->OnDataChange = nullptr;
    FFieldLink->OnUpdateData = nullptr;
    FFieldLink->OnActiveChange = nullptr;
    FFieldLink->SetDataSource(nullptr);
}

// The field's source may be neither the list's own lookup source nor any source over the lookup
// table: one data set cannot serve as both.
void TdaDBLookupList::SetDataSource(TDataSource* Value) {
    if (Value && (Value == FLookupSource || (Value->DataSet() && Value->DataSet() == LookupTable())))
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    // Free notification moves from the old source to the new one, so Notification can clear the
    // field link when a source is freed.
    if (FFieldLink->DataSource()) FFieldLink->DataSource()->RemoveFreeNotification(this);
    FFieldLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
}

void TdaDBLookupList::Notification(TComponent* AComponent, TOperation Operation) {
    TdaCustomDBGrid::Notification(AComponent, Operation);
    if (Operation == opRemove && FFieldLink && AComponent == FFieldLink->DataSource())
        FFieldLink->SetDataSource(nullptr);
    // The list owns its LookupSource, but code may free it: the list then has none.
    if (Operation == opRemove && AComponent == FLookupSource) FLookupSource = nullptr;
}

void TdaDBLookupList::Loaded() {
    TdaCustomDBGrid::Loaded();
    FieldDataChange();
}

// The bound field moved or changed: the list shows the record of its key.
void TdaDBLookupList::FieldDataChange() {
    // A popup grid takes its value from the combo (HandleDataChange); during loading, Loaded calls
    // this once the properties are all set.
    if (FCombo || ComponentState().Contains(csLoading)) return;
    // The field's text is the key; without a field the key becomes empty.
    SetValue(FFieldLink->Field() ? FFieldLink->Field()->Text() : String());
}

void TdaDBLookupList::FieldUpdateData() {
    // The key (FValue), not the display text, is written into the field.
    if (TField* F = FFieldLink->Field()) F->SetText(FValue);
}

// A lookup table that is the combo's data set or the list's field data set is refused, with the
// same error as in SetDataSource.
void TdaDBLookupList::SetLookupTable(TDataSet* Value) {
    if (Value && FCombo && FCombo->DataSource() && FCombo->DataSource()->DataSet() == Value)
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    if (Value && FFieldLink->DataSource() && FFieldLink->DataSource()->DataSet() == Value)
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    // FLookupSource is null once it was freed (see Notification); the table then cannot be set and
    // only a message is shown.
    if (!FLookupSource) {
        MessageDlg(daLookupTexts::SourceNotCreated, mtInformation, TMsgDlgButtons{mbOK}, 0);
        return;
    }
    // Setting the same table again keeps the resolved fields and stored values.
    if (LookupTable() == Value) return;
    FLookupSource->SetDataSet(Value);
    ResetLookupFields();
}

void TdaDBLookupList::SetLookupField(const String& Value) {
    if (FLookupField == Value) return;
    FLookupField = Value;
    ResetLookupFields();
}

// Maps list options to grid options; FTitleOffset turns a data row into a grid row. Example:
// {loTitles, loRowLines} gives dgRowSelect, dgRowLinesDisableFixed, dgRowLines and dgTitles,
// FTitleOffset 1 and a line width of 1.
void TdaDBLookupList::SetListOptions(TdaDBLookupListOptions Value) {
    FOptions = Value;
    TdaDBGridOptions O{dgRowSelect, dgRowLinesDisableFixed};
    FTitleOffset = 0;
    if (Value.Contains(loColLines)) O.Include(dgColLines);
    if (Value.Contains(loRowLines)) O.Include(dgRowLines);
    if (Value.Contains(loTitles)) {
        O.Include(dgTitles);
        FTitleOffset = 1;
    }
    SetOptions(O);
    // Rows and columns without lines sit edge to edge.
    SetGridLineWidth(Value.Contains(loRowLines) || Value.Contains(loColLines) ? 1 : 0);
}

// Resolves the key and display fields again, raising when the first key field is missing, and
// drops the stored values because they belong to the previous key fields.
void TdaDBLookupList::ResetLookupFields() {
    BuildValueFields(true);
    LayoutChanged();
    FValue.clear();
    FValue2.clear();
    FValue3.clear();
    // A list of its own looks its field's key up again by the new key fields.
    FieldDataChange();
}

// Resolves up to three key fields from the ';' list in FLookupField, ignoring further names, and
// the display field: the first Selected entry's field when the table has it, else a lookup
// TField's LookupResultField when Selected is empty, else the first key field. Example:
// LookupField "ID;Branch" and Selected "Name\t20\tName" give FValueFld ID, FValueFld2 Branch,
// FDisplayFld Name and lookupFieldCount 2.
void TdaDBLookupList::BuildValueFields(bool RaiseIfMissing) {
    // Everything is reset first, so every early return leaves no resolved field and a count of 0.
    FDisplayFld = FValueFld = FValueFld2 = FValueFld3 = nullptr;
    lookupFieldCount = 0;
    TDataSet* LT = LookupTable();
    // A closed table resolves nothing; LinkActive calls this again when it opens.
    if (!LT || !LT->Active() || FLookupField.empty()) return;
    const std::vector<String> Names = SplitNames(FLookupField);
    if (Names.empty()) return;
    FValueFld = LT->FindField(Names[0]);
    if (!FValueFld) {
        // The message names the whole LookupField text, not only its first name.
        if (RaiseIfMissing) throw EInvalidOperation(Format(daLookupTexts::FieldNotFound, {FLookupField}));
        return;
    }
    lookupFieldCount = 1;
    if (Names.size() > 1 && (FValueFld2 = LT->FindField(Names[1]))) lookupFieldCount = 2;
    if (Names.size() > 2 && (FValueFld3 = LT->FindField(Names[2]))) lookupFieldCount = 3;
    // A lookup field of the data set brings its own result field and key pairs.
    if (FCombo && FCombo->IsLookupTField()) {
        TField* F = FCombo->Field();
        if (Selected()->Count() == 0) FDisplayFld = LT->FindField(F->LookupResultField);
    }
    if (Selected()->Count() > 0) {
        // A Selected entry naming a field the table lacks leaves the result field or the first key
        // field as display field.
        if (TField* D = LT->FindField(SelectedPart(Selected()->Strings(0), 0))) FDisplayFld = D;
    }
    if (!FDisplayFld) FDisplayFld = FValueFld;
    // The navigator link follows the display field, so NavigatorDataChange reads the field the
    // combo shows.
    if (FNavigatorLink) FNavigatorLink->SetFieldName(FDisplayFld ? FDisplayFld->FieldName() : String());
}

// True when the lookup table's current record carries the stored keys; the second and third keys
// are compared only when those fields exist. IsCellHighlighted calls it with each shown row made
// current in turn.
bool TdaDBLookupList::IsKeyCurrent() const {
    if (!FValueFld) return false;
    if (FValueFld->Text() != FValue) return false;
    if (FValueFld2 && FValueFld2->Text() != FValue2) return false;
    if (FValueFld3 && FValueFld3->Text() != FValue3) return false;
    return true;
}

// The key search that every lookup of a stored value uses: one key field by the combo's locate,
// several by one Locate over all of them.
void TdaDBLookupList::FindCurrentValue() {
    // Cleared first so every early return reports not found.
    FFoundValue = false;
    TDataSet* LT = LookupTable();
    if (FLookupField.empty() || !FValueFld || !LT || !LT->Active()) return;
    // With a single key a combo searches through LocateValue (custom search, size trimming, its
    // case option, exact match, custom lookup allowed); a list of its own calls Locate with no
    // options.
    if (!FValueFld2) {
        FFoundValue = FCombo
                          ? FCombo->LocateValue(FValue, FValueFld->FieldName(), false,
                                                FCombo->SeqSearchOptions().Contains(ssoCaseSensitive), true)
                          : LT->Locate(FValueFld->FieldName(), Variant(FValue), 0);
        return;
    }
    // A compound key whose first value is empty is not searched at all.
    if (FValue.empty()) return;
    // Example: keys ID and Branch with values "7" and "3" call Locate("ID;Branch", ["7", "3"]); a
    // third key adds its name and value the same way.
    String Names = FValueFld->FieldName() + u";" + FValueFld2->FieldName();
    TVariantArray Values{Variant(FValue), Variant(FValue2)};
    if (FValueFld3) {
        Names += u";" + FValueFld3->FieldName();
        Values.push_back(Variant(FValue3));
    }
    FFoundValue = LT->Locate(Names, Variant(Values), 0);
}

// Moves the lookup table to the record of the stored key and sets FFoundValue. A linked lookup
// TField is found from the data record's KeyFields matched to LookupKeyFields; every other case
// searches the stored key values. SetToDisplayIndex, passed as true by DropDown, also puts the
// table into display order and, on the second path, sets the combo's InList.
void TdaDBLookupList::DoLookup(bool SetToDisplayIndex) {
    FFoundValue = false;
    TDataSet* LT = LookupTable();
    if (!LT || !LT->Active()) return;
    if (FCombo && FCombo->IsLinkedLookupField()) {
        TField* F = FCombo->Field();
        TDataSet* DS = F->DataSet();
        const std::vector<String> DataKeys = SplitNames(F->KeyFields),
                                  LookupKeys = SplitNames(F->LookupKeyFields);
        // Key names pair by position, and only as many pairs as the shorter list holds count:
        // KeyFields "CustID;Branch" with LookupKeyFields "ID" search ID by CustID alone.
        const size_t N = std::min(DataKeys.size(), LookupKeys.size());
        if (N == 1) {
            TField* K = DS->FindField(DataKeys[0]);
            // One key: an exact search, without case sensitivity asked and without the custom
            // lookup.
            FFoundValue = K && FCombo->LocateValue(K->Text(), LookupKeys[0], false, false, false);
        } else if (N > 1) {
            TVariantArray Values;
            bool Complete = true;
            for (size_t I = 0; I < N; ++I) {
                TField* K = DS->FindField(DataKeys[I]);
                // A missing or null data key leaves the record unfound without searching.
                Complete = Complete && K && !K->IsNull();
                if (K)
                    Values.emplace_back(K->Text());
                else
                    Values.emplace_back();
            }
            FFoundValue = Complete && LT->Locate(F->LookupKeyFields, Variant(Values), 0);
        }
        // The display order is applied after the search, and only when asked.
        if (SetToDisplayIndex) FCombo->SetLookupTableOrder(true);
        // Found: the stored keys are read from the record. Not found: the table goes to its first
        // record and the keys empty, so the list opens at its top with no row highlighted.
        if (FFoundValue) {
            FValue = FValueFld ? FValueFld->Text() : String();
            FValue2 = FValueFld2 ? FValueFld2->Text() : String();
            FValue3 = FValueFld3 ? FValueFld3->Text() : String();
        } else {
            LT->First();
            FValue.clear();
            FValue2.clear();
            FValue3.clear();
            Invalidate();
        }
        return;
    }
    // The key fields order the table before they are searched.
    if (FCombo && !FLookupField.empty()) FCombo->SetLookupTableOrder(false);
    // A table in the key-setting state is not searched.
    if (LT->State() == dsSetKey) return;
    // A combo with no data set, whose display field is the key, takes its typed text as both key
    // and display.
    if (FCombo && !(FCombo->DataSource() && FCombo->DataSource()->DataSet()) && FDisplayFld == FValueFld)
        FValue = FDisplayValue = FCombo->Text();
    FindCurrentValue();
    if (SetToDisplayIndex && FCombo) {
        // InList is the search result, but an empty Value counts as in the list.
        FCombo->InList = FFoundValue;
        FCombo->TypedInText = FCombo->Text();
        if (FCombo->Value().empty()) FCombo->InList = true;
        FCombo->SetLookupTableOrder(true);
        // A miss opens the list at the first record.
        if (!FFoundValue) LT->First();
    }
}

void TdaDBLookupList::SetValue(const String& Value) {
    // The combo's own data set as lookup table is refused here too.
    if (FCombo && FCombo->DataSource() && FCombo->DataSource()->DataSet() &&
        FCombo->DataSource()->DataSet() == LookupTable())
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    // With the lookup table's link inactive or no key field, nothing changes, not even FValue.
    if (!DataLink()->Active() || !FValueFld) return;
    FValue = Value;
    // The highlighted row is no longer known; the next paint finds it again through
    // IsCellHighlighted.
    FHiliteRow = -1;
    // inDataChanged is above 0 inside the combo's HandleDataChange; a linked lookup TField already
    // holds its display text, so no search is made.
    if (FCombo && FCombo->IsLinkedLookupField() && inDataChanged > 0) {
        FDisplayValue = FCombo->Field()->Text();
    } else if (FValueFld == FDisplayFld) {
        // A key that is its own display text needs no search.
        FDisplayValue = Value;
    } else {
        // The table moves to the key's record; the display text is read from it, or is empty when
        // the key names no record.
        DoLookup(false);
        FDisplayValue = FFoundValue && FDisplayFld ? FDisplayFld->Text() : String();
    }
    Invalidate();
}

// Searches by the stored key FValue, not by the given text; the text is only kept. With display
// and key the same field, FValue becomes the text. With different fields, a found record gives
// FValue from the key field, and a miss empties both texts. Example: with FValue empty nothing is
// searched, Found stays false, and a separate display field leaves both texts empty.
void TdaDBLookupList::SetDisplayValue(const String& Value) {
    if (!DataLink()->Active() || !FDisplayFld) return;
    FHiliteRow = -1;
    TDataSet* LT = LookupTable();
    bool Found = false;
    if (!FValue.empty()) {
        if (FValueFld2) {
            FindCurrentValue();
            Found = FFoundValue;
        } else if (FCombo) {
            Found = FCombo->LocateValue(FValue, FLookupField, false,
                                        FCombo->SeqSearchOptions().Contains(ssoCaseSensitive), false);
        } else {
            Found = LT->Locate(FLookupField, Variant(FValue), 0);
        }
    }
    if (FCombo) {
        // An empty combo value counts as in the list.
        FCombo->InList = Found || FCombo->Value().empty();
        FCombo->TypedInText = FCombo->Text();
    }
    FDisplayValue = Value;
    if (FDisplayFld == FValueFld)
        FValue = FDisplayValue;
    else if (Found)
        FValue = FValueFld->Text();
    if (!Found && FDisplayFld != FValueFld) {
        FDisplayValue.clear();
        FValue.clear();
    }
}

// A list of its own changes its value only while its field can be edited (or it has none).
bool TdaDBLookupList::CanSelectValue() {
    // Without a field source anything may be chosen; with one, only while its link is editing.
    return !FFieldLink->DataSource() || FFieldLink->Editing();
}

void TdaDBLookupList::DoListClick() {
    // A list of its own with a writable field puts the field into edit before the check below, so
    // a click can choose.
    const bool OwnField = !FCombo && FFieldLink->Field() && !ReadOnly();
    if (OwnField) FFieldLink->Edit();
    if (CanSelectValue() && !(FCombo && FCombo->ReadOnly()) && FDisplayFld) {
        // The combo's link is marked modified so the choice is written when the record is posted.
        if (FCombo && FCombo->DataLink()->Editing()) FCombo->DataLink()->Modified();
        FDisplayValue = FDisplayFld->Text();
        // The keys are read from the lookup table's current record, the row clicked or moved to.
        FValue = FDisplayFld == FValueFld ? FDisplayValue : FValueFld->Text();
        if (FValueFld2) FValue2 = FValueFld2->Text();
        if (FValueFld3) FValue3 = FValueFld3->Text();
        // Once marked modified, the field link later calls FieldUpdateData, which writes FValue.
        if (OwnField && FFieldLink->Editing()) FFieldLink->Modified();
    }
    // The handler runs even when nothing was chosen; for a popup grid it is the combo's
    // HandleListClick.
    if (OnListClick) OnListClick(this);
}

// One column fills the width; several stretch the last when the others leave room for it.
void TdaDBLookupList::SetColumnAttributes() {
    TdaCustomDBGrid::SetColumnAttributes();
    // The indicator column, when present, is left out of the count and the widths.
    const int First = IndicatorOffset();
    const int Count = ColCount() - First;
    if (Count <= 0) return;
    // Sums every data column but the last. Example: client width 300, line width 1, columns of 100
    // and 80 without indicator: Used is 101, 101 < 285, so the last column gets 300 - 101 - 1 =
    // 198. A single column gets the client width less one line, at least 8.
    int Used = 0;
    for (int C = First; C < ColCount() - 1; ++C)
        Used += ColWidths(C) + GridLineWidth();
    if (Count == 1)
        SetColWidths(First, std::max(ClientWidth() - GridLineWidth(), 8));
    else if (Used < ClientWidth() - 15)
        // The last column takes what the others leave, narrowing when it was wider: the list
        // then needs no horizontal scrolling for it.
        SetColWidths(ColCount() - 1, ClientWidth() - Used - GridLineWidth());
}

// A resized list stretches its last column again. A hidden one waits until it is shown, unless
// it is being sized for showing.
void TdaDBLookupList::WMSize(TWMSize& Message) {
    TdaCustomDBGrid::WMSize(Message);
    // BeAccurate is set by DropDown while it sizes the still hidden list.
    if (ComponentState().Contains(csDestroying) || (!Showing() && !BeAccurate)) return;
    // Setting the widths shows or hides a scroll bar, which resizes the client again: that size
    // is the one being fitted already.
    if (FFittingColumns || !DataLink()->Active() || DataLink()->FieldCount() == 0) return;
    // The flag stays set for the scope, so the nested WM_SIZE from a scroll bar change returns
    // above.
    TFlagScope Fitting(FFittingColumns);
    SetColumnAttributes();
}

// While the user picks by mouse or key (FSelecting, FInCellSelect) and picking is allowed, the row
// under the cursor is highlighted. Otherwise each row is made the active record for the check and
// compared with the stored keys; an empty key highlights nothing. The row found is kept in
// FHiliteRow for Paint, Scroll and KeyDown.
bool TdaDBLookupList::IsCellHighlighted(int, int DataRow, TGridDrawState, const String&) {
    if (!DataLink()->Active() || !FValueFld) return false;
    bool Hilite;
    if (CanSelectValue() && (FSelecting || FInCellSelect)) {
        Hilite = DataRow == DataLink()->ActiveRecord();
    } else {
        TActiveRecordScope Scope(*DataLink(), DataRow);
        Hilite = IsKeyCurrent() && !FValue.empty();
    }
    if (Hilite) FHiliteRow = DataRow;
    return Hilite;
}

void TdaDBLookupList::DefineFieldMap() {
    // The grid maps its columns only once a key field is found; a missing one raises nothing here.
    BuildValueFields(false);
    if (!FValueFld) return;
    TdaCustomDBGrid::DefineFieldMap();
}

// Runs when the lookup table opens or closes.
void TdaDBLookupList::LinkActive(bool Value) {
    TdaCustomDBGrid::LinkActive(Value);
    // Opening with a combo resolves the fields, raising on a missing key field, and has the combo
    // load its value again; during a custom search the combo is left alone.
    if (Value && FCombo && !FCombo->InCustomSearch) {
        BuildValueFields(true);
        FValue.clear();
        FCombo->HandleDataChange();
    } else if (Value && !FCombo) {
        // A list of its own whose lookup table opens late looks up its field's key now.
        BuildValueFields(false);
        FValue.clear();
        FieldDataChange();
    } else if (!Value) {
        // Closing drops the field pointers, so nothing reads fields of the closed table.
        FDisplayFld = FValueFld = FValueFld2 = FValueFld3 = nullptr;
    }
}

// FHiliteRow counts data rows from the top, so scrolling shifts it: row 3 scrolled by 2 becomes
// row 1; scrolled by 5 it leaves the view and becomes -1.
void TdaDBLookupList::Scroll(int Distance) {
    if (Visible() && FHiliteRow >= 0) {
        FHiliteRow -= Distance;
        if (FHiliteRow < 0 || FHiliteRow >= VisibleRowCount()) FHiliteRow = -1;
    }
    TdaCustomDBGrid::Scroll(Distance);
}

void TdaDBLookupList::Dispatch(TMessage& Message) {
    // Only vertical scroll messages are handled here; the result is set to 0 before any early
    // return.
    if (Message.Msg != WM_VSCROLL) return TdaCustomDBGrid::Dispatch(Message);
    Message.Result = 0;
    TDataSet* DS = DataLink()->DataSet();
    if (!Visible() || !DataLink()->Active() || !DS) return;
    switch (LOWORD(Message.WParam)) {
    case SB_LINEUP:
        // Moves the cursor to one record above the top row, so the grid scrolls up a line:
        // ActiveRecord 2 gives MoveBy(-3).
        DS->MoveBy(-DataLink()->ActiveRecord() - 1);
        return;
    case SB_LINEDOWN:
        // Moves to one record past the last shown row: RecordCount 8 and ActiveRecord 2 give
        // MoveBy(6).
        DS->MoveBy(DataLink()->RecordCount() - DataLink()->ActiveRecord());
        return;
    case SB_THUMBPOSITION:
        // After the thumb moves, the highlighted row is found again by painting.
        FHiliteRow = -1;
        break;
    default:
        break;
    }
    TdaCustomDBGrid::Dispatch(Message);
}

void TdaDBLookupList::InvalidateHiliteRow() {
    // Grid rows count the title row as well, hence the offset.
    if (FHiliteRow >= 0 && HandleAllocated()) InvalidateRow(FHiliteRow + FTitleOffset);
}

void TdaDBLookupList::Paint() {
    TdaCustomDBGrid::Paint();
    // The focus frame is drawn only while the list or what it hosts has the focus and a row is
    // highlighted.
    if (!HasFocusWithHosted() || FHiliteRow < 0 || ColCount() <= 0) return;
    const int R = FHiliteRow + FTitleOffset;
    // The frame spans from the first data column to the last, over the whole highlighted row.
    TRect Frame = CellRect(IndicatorOffset(), R);
    const TRect Last = CellRect(ColCount() - 1, R);
    if (Frame.IsEmpty() || Last.IsEmpty()) return;
    Frame.Right = Last.Right;
    Canvas()->DrawFocusRect(Frame);
}

void TdaDBLookupList::CMEnter(TMessage& Message) {
    TdaCustomDBGrid::CMEnter(Message);
    // Repaints the highlighted row so its focus frame appears.
    InvalidateHiliteRow();
}

void TdaDBLookupList::CMExit(TMessage& Message) {
    try {
        // The field link writes the chosen key; if writing throws, the list takes the focus back
        // and the exception goes on, skipping the base exit handling.
        FFieldLink->UpdateRecord();
    } catch (...) {
        SetFocus();
        throw;
    }
    TdaCustomDBGrid::CMExit(Message);
    // Repaints the row so the focus frame goes away.
    InvalidateHiliteRow();
}

void TdaDBLookupList::KeyPress(Char& Key) {
    TdaCustomDBGrid::KeyPress(Key);
    // A combo's drop-down leaves its keys to the combo.
    if (FCombo) return;
    if (Key == 27) {
        // Escape takes the field back to its value in the record and is consumed.
        FFieldLink->Reset();
        Key = 0;
    } else if (daIsPrintableChar(Key)) {
        DataLink()->Edit();
    }
}

void TdaDBLookupList::KeyDown(Word& Key, TShiftState Shift) {
    // Insert is swallowed: the list adds no records.
    if (Key == VK_INSERT) {
        Key = 0;
        return;
    }
    // Moving picks a value: the list's own field is put in edit first.
    if (Key >= VK_PRIOR && Key <= VK_DOWN && !FCombo && FFieldLink->Field() && !ReadOnly())
        FFieldLink->Edit();
    // These keys move the cursor and so pick a value.
    const bool Moving = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                        Key == VK_HOME || Key == VK_END;
    // When no value may be chosen, moving keys are dropped without moving the list.
    if (Moving && !CanSelectValue()) return;
    TDataSet* LT = LookupTable();
    // With no row highlighted, nothing found and the table off the key, the first moving key only
    // picks the first record.
    if (Moving && LT && LT->Active() && FHiliteRow < 0 && !FFoundValue && !IsKeyCurrent()) {
        // Nothing chosen yet: the first key picks the first record. The handler learns of a key
        // that moved nothing of the grid's.
        LT->First();
        if (OnKeyDown) {
            // OnKeyDown is called with key 0 instead of the key pressed.
            Word None = 0;
            OnKeyDown(this, None, Shift);
        }
        Invalidate();
        DoListClick();
        return;
    }
    // The row shown as the value is where a key moves on from, wherever the table's cursor is.
    if (Moving && LT && LT->Active() && FHiliteRow >= 0 && FHiliteRow != DataLink()->ActiveRecord())
        LT->MoveBy(FHiliteRow - DataLink()->ActiveRecord());
    {
        // Before this, a highlighted row 4 with the cursor on row 1 moved the table by 3.
        // FInCellSelect makes IsCellHighlighted follow the cursor while the grid handles the key.
        TFlagScope Select(FInCellSelect);
        TdaCustomDBGrid::KeyDown(Key, Shift);
    }
    // After the move the new current record becomes the value.
    if (Moving && CanSelectValue()) {
        Invalidate();
        DoListClick();
    }
}

void TdaDBLookupList::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Only left presses on data rows below the titles start picking, and only with a display
    // field.
    if (Button == mbLeft && FDisplayFld && MouseCoord(X, Y).Y >= FTitleOffset) {
        FSelecting = true;
        // Ended otherwise than by its release, the record follows the pointer no more, and no
        // value is chosen.
        ArmPressEnd(this, [this] { FSelecting = false; });
    }
    TdaCustomDBGrid::MouseDown(Button, Shift, X, Y);
    Invalidate();
}

void TdaDBLookupList::MouseMove(TShiftState Shift, int X, int Y) {
    TdaCustomDBGrid::MouseMove(Shift, X, Y);
    // While the button is held, the cursor follows the pointer: the pointer on grid row 5 with
    // Row() at 2 moves the table by 3.
    if (FSelecting && Shift.Contains(ssLeft)) {
        const TGridCoord C = MouseCoord(X, Y);
        if (C.Y >= FTitleOffset && C.Y != Row() && DataLink()->Active()) {
            DataLink()->DataSet()->MoveBy(C.Y - Row());
            Invalidate();
        }
    }
}

void TdaDBLookupList::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Read before it is cleared: only a press that began picking, and was not ended otherwise,
    // chooses on release.
    const bool WasSelecting = FSelecting;
    FSelecting = false;
    TdaCustomDBGrid::MouseUp(Button, Shift, X, Y);
    if (WasSelecting) DoListClick();
}

// ---- TdaPopupGrid --------------------------------------------------------------------------------

TdaPopupGrid::TdaPopupGrid(TComponent* AOwner, TdaDBCustomLookupCombo* ACombo) : TdaDBLookupList(AOwner) {
    // The combo pointer is set before anything can call CanSelectValue or DoLookup.
    FCombo = ACombo;
    SetControlStyle(ControlStyle().Include(csNoDesignVisible));
    SetControlStyle(ControlStyle().Include(csReplicatable));
    // Not a tab stop and takes no focus, which stays in the combo.
    SetTabStop(false);
    SetAcquireFocus(false);
}

bool TdaPopupGrid::CanSelectValue() {
    TdaDBCustomLookupCombo* C = FCombo;
    // An unbound combo, or one whose link is editing, may choose.
    if (!C->DataSource() || C->DataLink()->Editing()) return true;
    // Otherwise only a linked lookup TField may, when its data set is editing, inserting or can
    // start editing by itself.
    if (!C->IsLinkedLookupField()) return false;
    const TDataSetState S = C->DataSource()->State();
    return S == dsEdit || S == dsInsert || C->DataSource()->AutoEdit;
}

void TdaPopupGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The data record is put into edit before the press, so CanSelectValue already sees the
    // editing state.
    FCombo->BeginFieldEdit();
    TdaDBLookupList::MouseDown(Button, Shift, X, Y);
}

// A release in the list picks the row under it and closes the list.
void TdaPopupGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // Releases the capture that ForwardDragToGrid or the press set, so later mouse messages reach
    // their own windows.
    if (Button == mbLeft && MouseCapture()) SetMouseCapture(false);
    TdaDBLookupList::MouseUp(Button, Shift, X, Y);
    // The release has chosen through DoListClick above; closing then writes the choice.
    if (Button == mbLeft && FCombo->ReadDroppedDown()) FCombo->CloseUp(true);
}

// The wheel goes to the window under the pointer; over the open list it walks the list through
// the combo's own step (the highlight moves one row a notch), as over the combo.
void TdaPopupGrid::WndProc(TMessage& Message) {
    if (Message.Msg == WM_MOUSEWHEEL && FCombo && FCombo->ReadDroppedDown()) {
        // The combo's WM_MOUSEWHEEL handling moves the list, and its result is this message's
        // result.
        Message.Result = FCombo->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        return;
    }
    TdaDBLookupList::WndProc(Message);
}

// ---- TdaDBCustomLookupCombo ----------------------------------------------------------------------

TdaDBCustomLookupCombo::TdaDBCustomLookupCombo(TComponent* AOwner)
    : TdaDBCustomCombo(AOwner), FDropDownGridOptions(std::make_unique<TdaDropDownGridOptions>()) {
    SetButtonStyle(cbsDownArrow);
    // A press on the button opens and closes the list (so that it can be dragged into the list).
    Patch[2] = false;
    // The picture masks of typed text are checked by the library's validator.
    daInstallPictureValidator();
    SetControlStyle(ControlStyle().Include(csReplicatable));
    // The pop-up has no owner and is deleted by the destructor; the grid is owned by the combo but
    // placed on the pop-up, filling it.
    FPopup = new THintWindow(nullptr);
    FPopup->SetColor(clWindow);
    FGrid = new TdaPopupGrid(this, this);
    FGrid->SetParent(FPopup);
    FGrid->SetAlign(alClient);
    FGrid->SetPadColumnStyle(pcsPlain);
    FGrid->SetUseTFields(true);
    // Clicks and keys in the list reach the combo through HandleListClick.
    FGrid->OnListClick = [this](TObject* Sender) { HandleListClick(Sender); };
    SetHeight(25);
    // The timer delays the search after typing; it starts disabled with 200 ms, and LookupKeyPress
    // replaces the interval with SearchDelay when that is above 0.
    FTimer = new TTimer(this);
    FTimer->SetEnabled(false);
    FTimer->SetInterval(200);
    FTimer->OnTimer = [this](TObject*) { TimerSearch(); };
    DataLink()->OnActiveChange = [this] { HandleActiveChange(); };
}

TdaDBCustomLookupCombo::~TdaDBCustomLookupCombo() {
    // The hook watches this combo's open list; a list of another combo keeps it.
    if (ReadDroppedDown()) RemoveMouseHook();
    // The handlers are cleared first so nothing the teardown triggers calls back into this combo.
    FTimer->OnTimer = nullptr;
    DataLink()->OnActiveChange = nullptr;
    FGrid->OnListClick = nullptr;
    // The navigator link is released while its data source still exists.
    FGrid->FNavigatorLink.reset();
    // The grid goes with the pop-up and tells this combo on its way out, when it is no longer a
    // grid: nothing may ask it then.
    FGrid = nullptr;
    // Deleting the pop-up destroys the grid with it; the grid's removal notice then meets a null
    // FGrid in Notification.
    delete FPopup;
}

void TdaDBCustomLookupCombo::Notification(TComponent* AComponent, TOperation Operation) {
    TdaDBCustomCombo::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImageList) FImageList = nullptr;
    // Past this point only removals matter, and none is acted on once the grid is gone.
    if (Operation != opRemove || !FGrid) return;
    // A freed grid is forgotten; a freed lookup table is taken out of the grid.
    if (AComponent == static_cast<TComponent*>(FGrid))
        FGrid = nullptr;
    else if (AComponent == LookupTable())
        FGrid->SetLookupTable(nullptr);
}

// Refuses a lookup table that is the combo's own data set, and any table while the combo's data
// source is the grid's lookup source.
void TdaDBCustomLookupCombo::SetLookupTable(TDataSet* Value) {
    if (Value && DataSource() && (DataSource()->DataSet() == Value || DataSource() == FGrid->LookupSource()))
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    // Free notification lets Notification clear the table when it is freed.
    if (Value) Value->FreeNotification(this);
    FGrid->SetLookupTable(Value);
    // The shown text is recomputed from the field against the new table.
    HandleDataChange();
}

void TdaDBCustomLookupCombo::SetLookupField(const String& Value) {
    FGrid->SetLookupField(Value);
    HandleDataChange();
}

void TdaDBCustomLookupCombo::SetSelected(TStrings* Value) {
    FGrid->SetSelected(Value);
    // A new first Selected entry can change the display field, so fields are resolved again
    // without raising, and FValue is emptied so the SetValue reached from HandleDataChange
    // searches again.
    FGrid->BuildValueFields(false);
    FGrid->FValue.clear();
    HandleDataChange();
}

void TdaDBCustomLookupCombo::SetImageList(TCustomImageList* Value) {
    if (FImageList == Value) return;
    if (FImageList) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (Value) Value->FreeNotification(this);
}

TStrings* TdaDBCustomLookupCombo::ControlType() const {
    return FGrid->ControlType();
}

void TdaDBCustomLookupCombo::SetControlType(TStrings* Value) {
    FGrid->SetControlType(Value);
}

void TdaDBCustomLookupCombo::SetDataSource(TDataSource* Value) {
    // Same rule as the list's SetDataSource: the grid's lookup source, or any source over the
    // lookup table, is refused.
    if (Value && (Value == FGrid->LookupSource() || (Value->DataSet() && Value->DataSet() == LookupTable())))
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    TdaDBCustomEdit::SetDataSource(Value);
}

void TdaDBCustomLookupCombo::SetDataField(const String& Value) {
    TdaDBCustomEdit::SetDataField(Value);
    // The key fields may follow from the new field; the text is then reloaded.
    LookupFieldFromDataField();
    HandleDataChange();
}

// A lookup field of the data set names its own key fields in the lookup table; so do the lookup
// links kept for a field (data field and lookup field names in pairs).
void TdaDBCustomLookupCombo::LookupFieldFromDataField() {
    TField* F = Field();
    if (!F) return;
    String Keys;
    // A lookup TField names its keys in LookupKeyFields.
    if (IsLookupTField()) {
        Keys = F->LookupKeyFields;
    } else {
        String Links;
        // Otherwise the stored links come as a ';' list of data field and lookup field names in
        // pairs, and every second name is a lookup key: "CustID;ID;Branch;BranchID" gives Keys
        // "ID;BranchID".
        daGetLookupLinkOfField(F->DataSet(), F->FieldName(), Links);
        const std::vector<String> Pairs = SplitNames(Links);
        for (size_t I = 1; I < Pairs.size(); I += 2)
            Keys += (Keys.empty() ? u"" : u";") + Pairs[I];
    }
    // Without keys, a LookupField set by hand stays as it is.
    if (Keys.empty()) return;
    FGrid->SetLookupField(Keys);
    // Resolving raises when the first key is missing from an open lookup table.
    FGrid->BuildValueFields(true);
}

// The data set opened or closed. Bound before it opened, the combo learns its key fields only now.
void TdaDBCustomLookupCombo::HandleActiveChange() {
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    // In the designer, a DataField that the opened data set does not have is cleared.
    if (ComponentState().Contains(csDesigning) && DataLink()->Active() && DS && !DataField().empty() &&
        !daDataSetHasField(DS, DataField()))
        SetDataField(String());
    if (!DataLink()->Active()) return;
    LookupFieldFromDataField();
    // With the lookup table open and no custom search running, FValue is emptied so the SetValue
    // reached from HandleDataChange searches again.
    if (FGrid->DataLink()->Active() && !InCustomSearch) {
        FGrid->FValue.clear();
        HandleDataChange();
    }
}

void TdaDBCustomLookupCombo::SetUseTFields(bool Value) {
    FUseTFields = Value;
    FGrid->SetUseTFields(Value);
}

void TdaDBCustomLookupCombo::SetNavigator(bool Value) {
    if (FNavigator == Value) return;
    FNavigator = Value;
    // Turning it off destroys the link, which stops NavigatorDataChange.
    if (!Value) {
        FGrid->FNavigatorLink.reset();
        return;
    }
    // The link watches the grid's lookup source on the display field, so any move of the lookup
    // table's cursor calls NavigatorDataChange; searches that move the table pause it
    // (TNavigatorPause).
    FGrid->FNavigatorLink = std::make_unique<TFieldDataLink>();
    FGrid->FNavigatorLink->SetFieldName(FGrid->FDisplayFld ? FGrid->FDisplayFld->FieldName() : String());
    FGrid->FNavigatorLink->SetDataSource(FGrid->LookupSource());
    FGrid->FNavigatorLink->OnDataChange = [this] { NavigatorDataChange(); };
}

// The lookup table's cursor moved: the combo shows the record it is on now.
void TdaDBCustomLookupCombo::NavigatorDataChange() {
    // During loading, and once the grid is gone, the cursor is not followed.
    if (ComponentState().Contains(csLoading) || !FGrid) return;
    TDataSet* LT = LookupTable();
    TField* D = FGrid->FDisplayFld;
    // A closed or empty table, or no display field, leaves the combo as it is.
    if (!LT || !LT->Active() || !D || LT->IsEmpty()) return;
    FGrid->FDisplayValue = D->DisplayText();
    // Without a key field the display text is used as the key.
    FGrid->FValue = FGrid->FValueFld ? FGrid->FValueFld->Text() : FGrid->FDisplayValue;
    {
        // SkipDataChange keeps the text change from marking the data link modified and from
        // reloading the field.
        TFlagScope Skip(SkipDataChange);
        SetText(FGrid->FDisplayValue);
    }
    if (AcceptsTyping()) SelectAll();
}

HHOOK TdaDBCustomLookupCombo::MouseHookHandle() {
    return GLookupMouseHook;
}

void TdaDBCustomLookupCombo::InstallMouseHook() {
    // One hook for the whole process; installing while one is set does nothing.
    if (!GLookupMouseHook) GLookupMouseHook = SetWindowsHookEx(WH_MOUSE, LookupMouseHook);
}

void TdaDBCustomLookupCombo::RemoveMouseHook() {
    // Resetting the handle to 0 lets the next DropDown install a new hook.
    if (!GLookupMouseHook) return;
    UnhookWindowsHookEx(GLookupMouseHook);
    GLookupMouseHook = 0;
}

TAlignment TdaDBCustomLookupCombo::PaintAlignment() const {
    // The display field's alignment applies, except inside an inspector.
    if (FGrid && FGrid->FDisplayFld && !daParentIsInspector(this)) return FieldAlignment(FGrid->FDisplayFld);
    return TdaDBCustomCombo::PaintAlignment();
}

int TdaDBCustomLookupCombo::PaintTextTop(bool InGrid, bool InDBGrid) const {
    // Picks the text's top offset: 1 outside a grid or in an inspector; in a focused data grid 3
    // with a single border, else 2; otherwise 2 only when the host data grid draws row lines.
    if (daParentIsInspector(this) || !InGrid) return 1;
    if (ParentIsFocusedDBGrid()) return BorderStyle() == Controls::bsSingle ? 3 : 2;
    const auto* G = dynamic_cast<const TdaCustomDBGrid*>(HostGridOf(this));
    return InDBGrid && G && G->Options().Contains(dgRowLines) ? 2 : 1;
}

void TdaDBCustomLookupCombo::CloseUpByButton() {
    // The highlighted record is taken only when the text matches a record.
    if (InList) HandleListClick(this);
    CloseUp(true);
}

void TdaDBCustomLookupCombo::ToggleDropDownByClick() {
    // A click first focuses the combo; one that cannot take the focus opens nothing.
    if (CanFocus() && !Focused()) SetFocus();
    if (!Focused()) return;
    if (ReadDroppedDown())
        CloseUp(true);
    else
        DropDown();
    // The release then clicks, as it would after the edit's own press handling.
    if (ControlStyle().Contains(csClickEvents)) PendClick();
    // The press goes on as a drag that may end in the list.
    SetMouseCapture(true);
}

// Hands a drag that started on the combo or its button over to the open list. The point moves from
// the control's client coordinates to the grid's: a combo at screen (100, 200) and a list at (100,
// 225) turn (10, 30) into (10, 5). A point outside the list changes nothing.
void TdaDBCustomLookupCombo::ForwardDragToGrid(TControl* Control, TdaPopupGrid* AGrid, int X, int Y) {
    if (!AGrid || !ReadDroppedDown() || !AGrid->HandleAllocated()) return;
    const TPoint P = AGrid->ScreenToClient(Control->ClientToScreen(TPoint(X, Y)));
    if (!PtInRect(AGrid->ClientRect(), P)) return;
    // The control's own press is ended first; that release may close the list, hence the check
    // after it.
    Control->Perform(WM_LBUTTONUP, 0, PointToLParam(TPoint(X, Y)));
    if (!ReadDroppedDown()) return;
    // A press sent to the grid starts its picking: MouseDown begins the field edit and sets
    // FSelecting.
    SendMessage(AGrid->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(P));
    // The rest of the drag and its release belong to the list.
    if (ReadDroppedDown() && !AGrid->MouseCapture()) AGrid->SetMouseCapture(true);
}

void TdaDBCustomLookupCombo::ButtonMouseMove(TShiftState Shift, int X, int Y) {
    // Only a drag with the left button held over an open list is forwarded.
    if (Shift.Contains(ssLeft) && ReadDroppedDown()) ForwardDragToGrid(Button(), FGrid, X, Y);
}

bool TdaDBCustomLookupCombo::ReadDroppedDown() const {
    // The list counts as open exactly while the pop-up is visible.
    return FPopup && FPopup->Visible();
}

bool TdaDBCustomLookupCombo::AcceptsTyping() const {
    // A drop-down-list combo takes typing only while open or with AutoDropDown, which opens the
    // list from typing.
    return ReadDroppedDown() || Style() != daDBCombo::csDropDownList || FAutoDropDown;
}

bool TdaDBCustomLookupCombo::IsEditStyle() const {
    // Unlike AcceptsTyping, AutoDropDown does not count here: a closed drop-down-list combo is
    // clicked as a button (see WndProc).
    return ReadDroppedDown() || Style() != daDBCombo::csDropDownList;
}

bool TdaDBCustomLookupCombo::IsLookupTField() const {
    return Field() && Field()->Lookup();
}

bool TdaDBCustomLookupCombo::IsLinkedLookupField() const {
    // A lookup TField with a data set and a DataField has its keys written through the data set's
    // KeyFields (ApplyLookupLinks), not through the field itself.
    return DataSource() && DataSource()->DataSet() && !DataField().empty() && IsLookupTField();
}

bool TdaDBCustomLookupCombo::DisplayIsKey() const {
    // When the display field is the first key field, the shown text is the key.
    return FGrid->FDisplayFld == FGrid->FValueFld;
}

bool TdaDBCustomLookupCombo::CanEditValue() const {
    // Unbound: editable. Bound without DataField, or editing while typing is accepted: editable. A
    // linked lookup TField: when its data set edits, inserts or auto-edits. Any other bound case:
    // not. A closed drop-down-list combo also needs AutoDropDown, and ReadOnly refuses every case.
    // Example: bound, DataField set, link browsing, closed drop-down-list style with AutoDropDown
    // off gives false.
    bool R = true;
    if (DataSource()) {
        if (DataField().empty() || (DataLink()->Editing() && AcceptsTyping())) {
            R = true;
        } else if (IsLinkedLookupField()) {
            const TDataSetState S = DataSource()->State();
            R = S == dsEdit || S == dsInsert || DataSource()->AutoEdit;
        } else {
            R = false;
        }
    }
    if (!ReadDroppedDown() && Style() == daDBCombo::csDropDownList) R = R && FAutoDropDown;
    return R && !ReadOnly();
}

void TdaDBCustomLookupCombo::BeginFieldEdit() {
    if (!DataSource()) return;
    // SkipDataChange keeps the data change raised by Edit from reloading the combo's text.
    TFlagScope Skip(SkipDataChange);
    // The data grid around the combo keeps its controls shown while its record starts editing.
    auto* Grid = dynamic_cast<TdaDBGrid*>(HostGridOf(this));
    // TFlagScope needs a flag to set; without a host data grid a local one takes it.
    bool Unused = false;
    TFlagScope KeepControls(Grid ? Grid->SkipHideControls : Unused);
    DataLink()->Edit();
}

void TdaDBCustomLookupCombo::EditingChange() {
    // The edit is read-only whenever the value cannot change, recomputed as the link's editing
    // state changes.
    TCustomEdit::SetReadOnly(!CanEditValue());
}

bool TdaDBCustomLookupCombo::IsValueCurrent() const {
    // True when the table's current record carries LookupValue as its first key, or FValue as its
    // second or third key text.
    TField* K = FGrid->FValueFld;
    if (!K) return false;
    if (K->Text() == LookupValue()) return true;
    return (FGrid->FValueFld2 && FGrid->FValueFld2->Text() == FGrid->FValue) ||
           (FGrid->FValueFld3 && FGrid->FValueFld3->Text() == FGrid->FValue);
}

String TdaDBCustomLookupCombo::Value() const {
    // While typing is accepted the text is the value; otherwise the stored key.
    return AcceptsTyping() ? Text() : FGrid->FValue;
}

// The data field sharing key field Index's name, while the data set is open: with keys "ID;Branch"
// and a data field Branch, DataFieldLikeKey(1) is Branch and receives FValue2.
TField* TdaDBCustomLookupCombo::DataFieldLikeKey(int Index) const {
    TField* K = FGrid->ValueFld(Index);
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    return K && DS && DS->Active() ? DS->FindField(K->FieldName()) : nullptr;
}

bool TdaDBCustomLookupCombo::GetFieldMapText(const String& StoredValue, String& DisplayText) {
    // The text is never the stored value: it is the lookup record's display field.
    DisplayText = StoredValue == FGrid->FValue ? FGrid->FDisplayValue : String();
    return true;
}

void TdaDBCustomLookupCombo::SetValue(const String& Value) {
    if (DataSource() && DataSource()->DataSet() && DataSource()->DataSet() == LookupTable())
        throw EInvalidOperation(daLookupTexts::DuplicateSource);
    // Returns unless the key changes, the text is empty while the value is not, or the text shows
    // the key and differs from it. Example: FValue "5", Value "5" and text "Bolt" with a separate
    // display field: nothing is done.
    if (!(FGrid->FValue != Value || (Text().empty() && !Value.empty()) ||
          (DisplayIsKey() && Text() != Value)))
        return;
    // The text changes below neither reload the field nor mark the link modified.
    TFlagScope Skip(SkipDataChange);
    if (FGrid->DataLink()->Active()) {
        // A value set while ApplyLookupLinks writes the keys is not searched again in the grid.
        if (!ChangingFromLink) FGrid->SetValue(Value);
        if (FGrid->FValueFld && DisplayIsKey()) {
            SetText(Value);
            // With a navigator, SetDisplayValue also moves the table to the key's record so the
            // navigator shows it.
            if (FNavigator)
                FGrid->SetDisplayValue(Value);
            else
                FGrid->FDisplayValue = Value;
        } else {
            SetText(FGrid->FDisplayValue);
        }
    } else if (LookupField().empty() && !LookupTable()) {
        SetText(Value);
    } else if (OnPerformCustomSearch) {
        bool Found = false;
        // InCustomSearch stops LocateValue, LinkActive and HandleActiveChange from acting while
        // the handler searches; a found record gives the display text, which is not put into the
        // edit here.
        TFlagScope Custom(InCustomSearch);
        DoPerformCustomSearch(LookupField(), Value, true, Found);
        if (Found && FGrid->FDisplayFld) FGrid->FDisplayValue = FGrid->FDisplayFld->Text();
    } else {
        SetText(Value);
    }
}

void TdaDBCustomLookupCombo::SetDisplayValue(const String& Value) {
    // Nothing to do for an unchanged text or while the lookup table's link is inactive.
    if (Value == FGrid->FDisplayValue || !FGrid->DataLink()->Active()) return;
    FGrid->SetDisplayValue(Value);
    TFlagScope Skip(SkipDataChange);
    // The text shown is what the grid kept: empty when the key named no record and the display
    // field differs from the key.
    SetText(FGrid->FDisplayValue);
}

void TdaDBCustomLookupCombo::RefreshDisplay() {
    // The key is kept across the lookup, because DoLookup empties FValue for a linked lookup
    // TField that finds no record.
    const String Remembered = LookupValue();
    FGrid->FValue.clear();
    FGrid->FValue = Remembered;
    FGrid->DoLookup(false);
    TFlagScope Skip(SkipDataChange);
    if (FGrid->FFoundValue && FGrid->FDisplayFld) {
        FGrid->FDisplayValue = FGrid->FDisplayFld->Text();
        SetText(FGrid->FDisplayValue);
    } else {
        FGrid->FDisplayValue.clear();
        SetText(u"");
    }
    FGrid->FValue = Remembered;
}

// ---- Data link -----------------------------------------------------------------------------------

void TdaDBCustomLookupCombo::HandleDataChange() {
    // SkipDataChange is set while the combo writes its own text or field, so those changes do not
    // come back here.
    if (SkipDataChange || !FGrid) return;
    TField* F = Field();
    const bool Loading = ComponentState().Contains(csLoading);
    if (!F || Loading) {
        // Without a field, or while loading, the text is emptied unless a custom search handler
        // exists; a combo with no data source keeps its text outside loading.
        if (!OnPerformCustomSearch && (Loading || DataSource())) {
            TFlagScope Skip(SkipDataChange);
            SetText(u"");
        }
        return;
    }
    // inDataChanged tells the grid's SetValue that the call comes from a data change; the scope
    // exit lowers it again even when an exception leaves.
    ++FGrid->inDataChanged;
    TScopeExit Done([this] { --FGrid->inDataChanged; });
    // A linked lookup TField: the table moves to the record its KeyFields name, and the field's
    // own text is shown.
    if (IsLinkedLookupField()) {
        FGrid->DoLookup(false);
        FGrid->FDisplayValue = F->Text();
        FGrid->FHiliteRow = -1;
        TFlagScope Skip(SkipDataChange);
        SetText(F->Text());
    } else {
        // The second and third keys come from data fields named like the key fields.
        FGrid->FValue2 = DataFieldLikeKey(1) ? DataFieldLikeKey(1)->Text() : String();
        FGrid->FValue3 = DataFieldLikeKey(2) ? DataFieldLikeKey(2)->Text() : String();
        // The same key may now stand for another text (a null, another record): look it up anew.
        FGrid->FValue = F->Text() + u"\x01";
        SetValue(F->Text());
        // The plain key is put back: when the grid's link is inactive, the grid's SetValue
        // returned before setting FValue and the suffix would remain.
        FGrid->FValue = F->Text();
        // Without an active lookup link or a key field, the field's text is shown as it is.
        if (!FGrid->DataLink()->Active() || !FGrid->FValueFld) {
            TFlagScope Skip(SkipDataChange);
            SetText(F->Text());
        }
    }
    // In browse state the shown values are the record's, kept for Escape and for a refused text
    // (RestoreOldValues).
    if (DataSource()->State() == dsBrowse) {
        OldDisplayValue = Text();
        OldLookupValue = LookupValue();
    }
    // The loaded value is a record's, so it counts as in the list and unmodified.
    InList = true;
    if (FFocused && AcceptsTyping()) SelectAll();
    SetModified(false);
}

// Writes the combo's value into the record before it is posted.
void TdaDBCustomLookupCombo::HandleUpdateData() {
    TField* F = Field();
    if (!F) return;
    // A closed combo with text first runs CloseUp's not-in-list check, unless that check is
    // already running.
    if (!ProcessingNotInList && !Text().empty() && !ReadDroppedDown()) CloseUp(true);
    if (IsLinkedLookupField()) {
        // A linked lookup TField writes its keys only while a row of the list is highlighted.
        if (FGrid->FHiliteRow >= 0) {
            bool M = false;
            ApplyLookupLinks(LookupTable(), M);
        }
        return;
    }
    // Without a key field the text is the field's value.
    if (!FGrid->FValueFld) {
        if (F->Text() != Text()) F->SetText(Text());
        return;
    }
    // A key shown as text is written as it stands and kept as FValue, except while an automatic
    // drop-down is under way.
    if (DisplayIsKey()) {
        if (F->Text() != Text()) F->SetText(Text());
        if (FGrid->FValue != Text() && !InAutoDropDown) FGrid->FValue = Text();
    } else if (F->Text() != FGrid->FValue) {
        F->SetText(FGrid->FValue);
    }
    // Extra keys go into data fields named like them while a row is highlighted, or whenever
    // AlwaysCopyExtraKeys asks for it.
    if (FGrid->FHiliteRow >= 0 || AlwaysCopyExtraKeys()) {
        for (int I = 1; I <= 2; ++I)
            if (TField* D = DataFieldLikeKey(I)) D->SetText(I == 1 ? FGrid->FValue2 : FGrid->FValue3);
    }
}

// Copies the stored keys into the data set's KeyFields by position. Example: KeyFields
// "CustID;Branch", FValue "7", FValue2 "2": CustID becomes "7" and Branch "2" where they differ.
// Modified tells the caller whether any key differed.
void TdaDBCustomLookupCombo::ApplyLookupLinks(TDataSet*, bool& Modified) {
    // ChangingFromLink blocks re-entry from the changes these writes cause, and SetValue skips its
    // grid search while it is set.
    if (ChangingFromLink) return;
    TFlagScope Guard(ChangingFromLink);
    TField* F = Field();
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (!F || !DS) return;
    const std::vector<String> Names = SplitNames(F->KeyFields);
    const String Values[3] = {FGrid->FValue, FGrid->FValue2, FGrid->FValue3};
    Modified = Names.empty();
    // At most three names are used; the first key is compared whenever its data field exists, the
    // second and third only when the grid has those key fields.
    for (size_t I = 0; I < Names.size() && I < 3; ++I) {
        TField* D = DS->FindField(Names[I]);
        if (D && (I == 0 || FGrid->ValueFld(int(I))) && D->Text() != Values[I]) Modified = true;
    }
    if (!Modified) return;
    TFlagScope Skip(SkipDataChange);
    // Edit starts only when the data set allows it and the combo is not read-only; the writes
    // below happen only in edit or insert state.
    if (DS->CanModify() && !ReadOnly()) DataSource()->Edit();
    if (DS->State() == dsEdit || DS->State() == dsInsert)
        for (size_t I = 0; I < Names.size() && I < 3; ++I)
            if (TField* D = DS->FindField(Names[I]); D && D->Text() != Values[I]) D->SetText(Values[I]);
    Invalidate();
}

// ---- Searching -----------------------------------------------------------------------------------

bool TdaDBCustomLookupCombo::IsSearchKey(Word Key) {
    // The keys that count as typing for a search and for an automatic drop-down: Backspace, Space,
    // Delete and the listed code ranges.
    return Key == VK_BACK || Key == VK_SPACE || Key == VK_DELETE || (Key >= 48 && Key <= 111) || Key > 145;
}

void TdaDBCustomLookupCombo::DoPerformCustomSearch(const String& SearchField, const String& SearchValue,
                                                   bool PerformLookup, bool& Found) {
    // The handler gets the lookup table and reports through Found.
    if (OnPerformCustomSearch)
        OnPerformCustomSearch(this, LookupTable(), SearchField, SearchValue, PerformLookup, Found);
}

bool TdaDBCustomLookupCombo::LocateValue(const String& SearchValue, const String& SearchField,
                                         bool PartialMatch, bool CaseSensitive, bool PerformLookup) {
    // While a custom search runs, the handler does the searching, so nested searches report not
    // found.
    if (InCustomSearch) return false;
    TDataSet* LT = LookupTable();
    if (!LT) return false;
    // A ';' list names several fields; no field is resolved, so only a custom search handler can
    // find such a value.
    TField* F = SearchField.find(u';') == String::npos ? LT->FindField(SearchField) : nullptr;
    // A current record already holding exactly the value is found without moving.
    if (F && LT->Active() && !LT->IsEmpty() && F->Text() == SearchValue && !SearchValue.empty()) {
        FGrid->Invalidate();
        return true;
    }
    String V = SearchValue;
    // When both the text and the value exceed a sized string field, the value is cut to the size:
    // size 10 with 12 characters searches the first 10.
    if (F && (F->DataType() == ftString || F->DataType() == ftWideString) && F->Size() > 0 &&
        int(Text().size()) > F->Size() && int(V.size()) > F->Size())
        V = V.substr(0, size_t(F->Size()));
    bool Found = false;
    // A custom search handler replaces every built-in search; an empty value is not passed to it.
    if (OnPerformCustomSearch) {
        if (!V.empty()) {
            TFlagScope Skip(SkipDataChange), Custom(InCustomSearch);
            DoPerformCustomSearch(SearchField, V, PerformLookup, Found);
        }
        FGrid->Invalidate();
        return Found;
    }
    // Only a value the field can hold (daIsValidFieldValue) is searched.
    if (F && LT->Active() && !V.empty() && daIsValidFieldValue(F, V)) {
        // The global option leaves the dataset's own Locate aside in favour of
        // daLocateUnlessCurrent.
        if (!daGlobalIntl->UseLocateMethodForSearch) {
            Found = daLocateUnlessCurrent(LT, V, SearchField, CaseSensitive, PartialMatch);
        } else if (F->Calculated() || F->Lookup()) {
            // The dataset's own locate does not search fields it computes.
            Found = daLocateUnlessCurrent(LT, V, SearchField, false, PartialMatch);
        } else {
            // The hourglass shows during the search; the scope exit puts the previous cursor back
            // even when Locate throws.
            const TCursor OldCursor = Screen ? Screen->Cursor() : crDefault;
            if (Screen) Screen->SetCursor(crHourGlass);
            TScopeExit Restore([&] {
                if (Screen) Screen->SetCursor(OldCursor);
            });
            const TLocateOptions Partial = PartialMatch ? loPartialKey : TLocateOptions(0);
            Variant Live;
            // Live stays clear for tables that are not TdaQuery or when the variable cannot be
            // read.
            if (daIsKindOf(LT, u"TdaQuery")) daGetVariable(LT, u"IsLiveQuery", Live);
            if (!Live.IsClear() && Live.AsBoolean()) {
                // A live query locates quickly only along one of its indexes; a detail query is
                // left to the locate engine.
                const auto Engine = [&] {
                    return daLocateUnlessCurrent(LT, V, SearchField, CaseSensitive, PartialMatch);
                };
                if (daGetDataSource(LT)) {
                    Found = Engine();
                } else {
                    try {
                        // An index valid for case-insensitive search is tried first, then one
                        // valid for case-sensitive search; a failing call falls back to the locate
                        // engine.
                        if (daCallIsValidIndexField(LT, SearchField, true))
                            Found = LT->Locate(SearchField, Variant(V), loCaseInsensitive | Partial);
                        else if (daCallIsValidIndexField(LT, SearchField, false))
                            Found = LT->Locate(SearchField, Variant(V), Partial);
                        else
                            Found = Engine();
                    } catch (const Exception&) {
                        Found = Engine();
                    }
                }
            } else if (daIsKindOf(LT, u"TdaQuery")) {
                // A query that is not live searches partially and case-insensitively for a partial
                // match, and with no options otherwise; CaseSensitive is not used here.
                Found =
                    LT->Locate(SearchField, Variant(V), PartialMatch ? loCaseInsensitive | loPartialKey : 0);
            } else {
                // Any other table honours both the partial and the case options.
                TLocateOptions Options = Partial;
                if (!CaseSensitive) Options |= loCaseInsensitive;
                Found = LT->Locate(SearchField, Variant(V), Options);
            }
        }
    }
    FGrid->Invalidate();
    // A partial match must really hold the typed text.
    if (Found && F && !V.empty()) Found = ContainsText(F->Text(), V);
    return Found;
}

bool TdaDBCustomLookupCombo::FindIndexedValue(const String& Value, const String& FieldName,
                                              bool PartialMatch) {
    TDataSet* LT = LookupTable();
    TField* F = LT ? LT->FindField(FieldName) : nullptr;
    // An exact search on a record that already carries the value, compared by SameText, does not
    // move the table.
    if (!PartialMatch && F && SameText(F->Text(), Value)) return true;
    return LocateValue(Value, FieldName, PartialMatch, FSeqSearchOptions.Contains(ssoCaseSensitive), false);
}

void TdaDBCustomLookupCombo::SetPreciseEditRegion(bool Value) {
    if (FPreciseEditRegion == Value) return;
    FPreciseEditRegion = Value;
    // The multi-line style is chosen when the window is created, so the window is made again.
    RecreateWnd();
}

void TdaDBCustomLookupCombo::CreateParams(TCreateParams& Params) {
    TdaDBCustomCombo::CreateParams(Params);
    // A one-line edit centres its line in the edit rectangle; the multi-line one keeps the text to
    // the rectangle's top and sides exactly.
    if (FPreciseEditRegion) Params.Style |= ES_MULTILINE;
}

namespace {
// The fields the dataset is ordered by: its field names, else those of its named index.
String OrderFields(TDataSet* DS) {
    // Explicit field names win over a named index; with neither, the result is empty.
    if (!DS->IndexFieldNames().empty()) return DS->IndexFieldNames();
    const TIndexDef* D = DS->IndexDefs().Find(DS->IndexName());
    return D ? D->Fields : String();
}
} // namespace

// Orders the lookup table by the display field (the first Selected entry) when ForDisplay, else by
// the key fields, so searches and the open list follow that order.
void TdaDBCustomLookupCombo::SetLookupTableOrder(bool ForDisplay) {
    TDataSet* LT = LookupTable();
    // A query keeps the order its statement gives.
    if (!LT || daIsQueryTable(LT)) return;
    // OrderByDisplay off leaves the display order alone.
    if (ForDisplay && !FOrderByDisplay) return;
    // A display field is put into Selected first, so there is one to read.
    if (ForDisplay) AddDefaultSelected();
    const String Fields = ForDisplay
                              ? (Selected()->Count() ? SelectedPart(Selected()->Strings(0), 0) : String())
                              : LookupField();
    if (Fields.empty()) return;
    // Only stored fields can order the records; a computed display field leaves the order alone.
    for (const String& Name : SplitNames(Fields)) {
        TField* F = LT->FindField(Name);
        // Any named field that is missing, computed or a blob stops the whole reorder.
        if (!F || F->FieldKind() != fkData || F->IsBlob()) return;
    }
    // Already ordered by these fields, compared without case: nothing changes.
    if (daSameText(OrderFields(LT), Fields)) return;
    // An index defined over the fields is taken first; without one the table sorts by the names.
    daSetIndexForFields(LT, Fields);
    // When no index definition matched, IndexFieldNames sorts by the names.
    if (!daSameText(OrderFields(LT), Fields)) daSetIndexFieldNames(LT, Fields);
}

void TdaDBCustomLookupCombo::PerformSearch() {
    // Emptying the last key makes TimerSearch search even when the text has not changed.
    FLastSearchKey.clear();
    TimerSearch();
}

void TdaDBCustomLookupCombo::TimerSearch() {
    // The timer fires once per pause in typing: it is stopped on entry.
    FTimer->SetEnabled(false);
    // The search moves the lookup table itself: the navigator must not answer those moves.
    TNavigatorPause Pause(FGrid);
    TDataSet* LT = LookupTable();
    // Searches only a text it has not searched yet, with an active table or a custom search
    // handler.
    if (Text() == FLastSearchKey || !LT || !(LT->Active() || OnPerformCustomSearch)) return;
    const bool Open = ReadDroppedDown();
    // Whether this search should open the list is decided before any search.
    const bool AutoOpen = !Open && !Text().empty() && FAutoDropDown;
    // The list this search may open, or the text it completes, follows the display order.
    if (!Open && !Text().empty() &&
        ((FShowMatchText && !FAutoDropDown && Style() == daDBCombo::csDropDown) || FAutoDropDown))
        SetLookupTableOrder(true);
    // Opens the list only when the search came from typing under AutoDropDown, and ends that
    // state.
    auto OpenIfAsked = [&] {
        if (AutoOpen && InAutoDropDown) {
            DropDown();
            InAutoDropDown = false;
        }
    };
    TField* D = FGrid->FDisplayFld;
    // With sequential search disabled and no handler, or no display field, the search only opens
    // the list.
    if (!(FSeqSearchOptions.Contains(ssoEnabled) || OnPerformCustomSearch) || !D) {
        OpenIfAsked();
        return;
    }
    const bool Case = FSeqSearchOptions.Contains(ssoCaseSensitive);
    const String Typed = Text();
    // Open, auto-dropping or completing text: a partial match on the display field; otherwise an
    // exact one.
    if (Open || InAutoDropDown || (CanEditValue() && FShowMatchText)) {
        InList = LocateValue(Typed, D->FieldName(), true, Case, false);
        // A miss when the text is the key: the key empties and the typed text stays as typed.
        if (!InList && DisplayIsKey()) {
            FGrid->FValue.clear();
            FLastSearchKey = Text();
            OpenIfAsked();
            return;
        }
    } else {
        InList = LocateValue(Typed, D->FieldName(), false, Case, false);
    }
    TypedInText = Typed;
    // Only a record that matched gives its keys: a miss keeps the value the combo had.
    if (InList) {
        FGrid->FDisplayValue = D->Text();
        // Typed text longer than the found display text does not count as in the list.
        if (Typed.size() > FGrid->FDisplayValue.size()) InList = false;
    }
    if (InList) {
        // Only a matched record changes the keys; a miss keeps the previous ones.
        FGrid->FValue = FGrid->FValueFld ? FGrid->FValueFld->Text() : String();
        FGrid->FValue2 = FGrid->FValueFld2 ? FGrid->FValueFld2->Text() : String();
        FGrid->FValue3 = FGrid->FValueFld3 ? FGrid->FValueFld3->Text() : String();
    }
    // A closed list has no highlighted row unless the completion below marks one.
    if (!Open) FGrid->FHiliteRow = -1;
    // FLastSearchKey holds this marker after Backspace or Delete in an open list (see KeyDown), so
    // the text just shortened is not completed again.
    if (FShowMatchText && InList && FLastSearchKey != u"~~~~") {
        const int Caret = SelStart();
        // The text before the caret is what the user typed; the rest is completed.
        const String TypedPart = Caret == 0 ? Typed : Typed.substr(0, size_t(Caret));
        {
            TFlagScope Skip(SkipDataChange);
            SetText(D->Text());
        }
        SetModified(true);
        // The completion stays selected so more typing replaces it: "bo" completed to "Bolt"
        // selects from 2 for 2 characters.
        SetSelStart(int(TypedPart.size()));
        SetSelLength(int(Text().size() - TypedPart.size()));
        // A closed combo marks row 0 as highlighted, which HandleUpdateData and CloseUp take as a
        // picked record.
        if (!Open) FGrid->FHiliteRow = 0;
    }
    // The completed text counts as searched, so the same text is not searched again.
    FLastSearchKey = Text();
    if (Open) FGrid->Invalidate();
    OpenIfAsked();
}

// ---- Drop-down and close-up ----------------------------------------------------------------------

void TdaDBCustomLookupCombo::AddDefaultSelected() {
    // Adds one Selected entry when there is none, for a linked lookup TField's display field or
    // else the first key field, as name, width and label separated by tabs, such as
    // "Name\t20\tName".
    if (Selected()->Count() > 0) return;
    TDataSet* LT = LookupTable();
    const std::vector<String> Names = SplitNames(LookupField());
    TField* F = IsLinkedLookupField() ? FGrid->FDisplayFld
                                      : (LT && !Names.empty() ? LT->FindField(Names[0]) : nullptr);
    if (!F) return;
    Selected()->Add(F->FieldName() + u"\t" + IntToStr(F->DisplayWidth()) + u"\t" + F->DisplayLabel());
}

int TdaDBCustomLookupCombo::WorkAreaHeight() const {
    // Without a Screen object the work area's bottom is taken as 768.
    return Screen ? Screen->WorkAreaRect().Bottom : 768;
}

// Estimates the list's width in pixels, leaving out the last Skip columns. Each column takes its
// character count times the width of "0" plus a grid line, widened to its title's width plus 4
// when titles show. Example: "0" 7 pixels wide, 10 characters, line width 1: 71. The sum starts at
// the scroll thumb width plus 1.
int TdaDBCustomLookupCombo::SumColumnWidths(int Skip) {
    TCanvas* C = FGrid->Canvas();
    C->Font()->Assign(FGrid->Font());
    const int Zero = std::max(1, C->TextWidth(u"0"));
    struct TCol {
        int Chars;
        String Title;
    };
    std::vector<TCol> Cols;
    TDataSet* LT = LookupTable();
    // With UseTFields every visible field of the table is a column; otherwise each Selected entry
    // is one, its width part defaulting to 10 characters.
    if (FUseTFields && LT) {
        for (int I = 0; I < LT->Fields().Count(); ++I)
            if (TField* F = LT->Fields()[I]; F->Visible())
                Cols.push_back({F->DisplayWidth(), F->DisplayLabel()});
    } else {
        for (int I = 0; I < Selected()->Count(); ++I) {
            const String L = Selected()->Strings(I);
            Cols.push_back({StrToIntDef(Trim(SelectedPart(L, 1)), 10), SelectedPart(L, 2)});
        }
    }
    int Sum = GetSystemMetrics(SM_CXHTHUMB) + 1;
    const int N = int(Cols.size()) - Skip;
    for (int I = 0; I < N; ++I) {
        int W = Zero * Cols[size_t(I)].Chars + FGrid->GridLineWidth();
        if (FGrid->ListOptions().Contains(loTitles)) {
            // Titles are measured in the title font, after which the canvas gets the list's font
            // back.
            C->Font()->Assign(FGrid->TitleFont());
            W = std::max(W, C->TextWidth(Cols[size_t(I)].Title) + 4);
            C->Font()->Assign(FGrid->Font());
        }
        Sum += W;
    }
    return Sum;
}

void TdaDBCustomLookupCombo::SetDropDownHeight() {
    const int RowLine = FGrid->ListOptions().Contains(loRowLines) ? 1 : 0;
    const int Titles = FGrid->TitleRows();
    // The list's frame: what its window takes around the client area.
    const int Frame = std::max(2, FGrid->Height() - FGrid->ClientHeight());
    // Example: 1 title row of 1 line, 8 items, row height 16 with row lines, ExtraHeight 0 and a
    // frame of 2: (1 + 8) × 17 + 3 + 0 + 2 = 158.
    const int H = (Titles * FGrid->TitleLines() + FItemCount) * (FGrid->DefaultRowHeight() + RowLine) +
                  3 * Titles + ExtraHeight + Frame;
    FPopup->SetHeight(H);
}

void TdaDBCustomLookupCombo::PositionDropDown() {
    // A combo 20 pixels wide or less gets no list placement.
    if (Width() <= 20) return;
    const TPoint Origin = ClientToScreen(TPoint(0, 0));
    // The list starts on the combo's lower border, one pixel up unless the combo has no border.
    const int Below = Origin.Y + Height() - (BorderStyle() == Controls::bsNone ? 0 : 1);
    int H = FPopup->Height();
    int Y = Below;
    // A list that would pass the work area's bottom opens above the combo; if that leaves the
    // screen's top, it stays below.
    if (Y + H > WorkAreaHeight()) {
        Y = Origin.Y - H + 1;
        if (Y < 0) Y = Below;
    }
    const int LineW = FGrid->GridLineWidth();
    const int Cols = FGrid->ColCount();
    int W = FDropDownWidth;
    // DropDownWidth 0 means the width the columns need, plus a line per column and the button
    // area.
    if (W == 0) W = SumColumnWidths(0) + Cols * LineW + ReadButtonAreaWidth();
    const int Desktop = Screen ? Screen->DesktopWidth() : 1024;
    int CX, X;
    // A right-to-left combo opens its list mirrored: a left-aligned list keeps to its right edge.
    if (UseRightToLeftAlignmentFor(FDropDownAlignment) == taRightJustify) {
        CX = std::max(std::min(Origin.X + Width() - 2, W), Width() - 4);
        X = Origin.X + Width() - CX + 1;
    } else {
        // The width is kept inside the desktop and at least the combo's width less 4: at X 900 on
        // a 1024-wide desktop, a 300-pixel list for a 120-pixel combo gets min(122, 300) = 122.
        CX = std::max(std::min(Desktop - Origin.X - 2, W), Width() - 4);
        X = Origin.X;
    }
    // Room for a horizontal scroll bar when the columns do not fit.
    if (CX <= SumColumnWidths(1) + Cols * LineW + ReadButtonAreaWidth() + 1 && FItemCount > 0 &&
        Cols > 1 + FGrid->IndicatorOffset()) {
        // The height is recomputed to fit a horizontal scroll bar below the rows.
        const int RowLine = FGrid->ListOptions().Contains(loRowLines) ? 1 : 0;
        H = GetSystemMetrics(SM_CYHSCROLL) +
            (FGrid->DefaultRowHeight() + RowLine) * (FGrid->TitleRows() + FItemCount) + 5 + ExtraHeight -
            2 * RowLine;
    }
    FPopup->SetBounds(X, Y, CX, H);
}

void TdaDBCustomLookupCombo::DropDown() {
    // A DropDown reached from its own events does nothing.
    if (InDropDownEvent) return;
    TFlagScope InEvent(InDropDownEvent);
    const bool FromTyping = InAutoDropDown;
    // A key typed as the shown text is written into the record before the list looks it up.
    if (DisplayIsKey() && !FromTyping) DataLink()->UpdateRecord();
    if (OnPerformCustomSearch) {
        // A custom search reads the key written into the record, and the values for Escape are
        // taken now.
        DataLink()->UpdateRecord();
        OldDisplayValue = Text();
        OldLookupValue = LookupValue();
    }
    if (OnBeforeDropDown) OnBeforeDropDown(this);
    TDataSet* LT = LookupTable();
    // Without a lookup table only a warning is shown.
    if (!LT) {
        MessageDlg(daLookupTexts::NoLookupTable, mtWarning, TMsgDlgButtons{mbOK}, 0);
        RefreshButton();
        return;
    }
    FGrid->SetImageList(FImageList);
    // The list reads and lays out as its combo does.
    FGrid->SetBiDiMode(BiDiMode());
    FGrid->SetColor(FDropDownGridOptions->Color);
    FGrid->SetTitleLines(FDropDownGridOptions->TitleLines);
    FGrid->SetTitleAlignment(FDropDownGridOptions->TitleAlignment);
    // The look settings above apply even to a list already open; opening stops here.
    if (ReadDroppedDown() || Width() <= 20) return;
    FGrid->FHiliteRow = -1;
    AddDefaultSelected();
    if (!FGrid->FDisplayFld) FGrid->BuildValueFields(false);
    // A list opened by typing keeps the record its search found; otherwise the stored key is
    // looked up and the table put into display order.
    if (!FromTyping) FGrid->DoLookup(true);
    // With UseTFields the Selected entries are applied to the table's fields before the list lays
    // out.
    if (FUseTFields && LT->Active()) daApplySelectedToFields(LT, Selected());
    FGrid->HandleNeeded();
    FGrid->LayoutChanged();
    if (OnDropDown) OnDropDown(this);

    FGrid->HandleNeeded();
    // DropDownCount 0 or less shows one row.
    FItemCount = FDropDownCount > 0 ? FDropDownCount : 1;
    // BeAccurate lets the still hidden list fit its columns while it is sized.
    FGrid->BeAccurate = true;
    SetDropDownHeight();
    // Hints are off while the list is open; CloseUp restores the remembered setting.
    OldShowHint = Application ? Application->ShowHint() : false;
    if (Application) Application->SetShowHint(false);
    PositionDropDown();
    FGrid->UpdateRowCount();
    FGrid->BeAccurate = false;
    // A short table gives a short list without a vertical scroll bar.
    const int Records = LT->Active() ? LT->RecordCount() : 0;
    // Example: 3 records with 8 rows asked: the list shrinks to 3 rows without a vertical scroll
    // bar. loFixedDropDownHeight keeps the full height.
    if (!FGrid->ListOptions().Contains(loFixedDropDownHeight) && Records < FItemCount) {
        FItemCount = Records;
        SetDropDownHeight();
        FGrid->SetShowVertScrollBar(false);
        PositionDropDown();
    } else {
        FGrid->SetShowVertScrollBar(true);
    }
    // Without key fields the list shows the combo's text.
    if (LookupField().empty()) FGrid->FDisplayValue = Text();
    FPopup->SetVisible(true);
    FGrid->SetColumnAttributes();
    FGrid->UpdateRowCount();
    FGrid->Invalidate();
    Button()->Invalidate();
    // The text already looked up is not searched again by the first TimerSearch.
    FLastSearchKey = FGrid->FDisplayValue;
    if (CanFocus() && !Focused()) SetFocus();
    // The edit's read-only state follows the now open list.
    TCustomEdit::SetReadOnly(!CanEditValue());
    if (!FromTyping && AcceptsTyping()) {
        // A completed text with its tail selected keeps that selection.
        if (!(FShowMatchText && SelLength() > 0 && SelStart() != 0)) SelectAll();
    }
    Invalidate();
    // The hook closes the list on a press outside it.
    InstallMouseHook();
}

void TdaDBCustomLookupCombo::HandleListClick(TObject*) {
    InList = true;
    // The list's record is written only when unbound, editing or after typing; otherwise only
    // InList changes.
    if (!DataSource() || DataLink()->Editing() || Modified()) {
        if (DataSource()) DataLink()->Edit();
        if ((!DataSource() || DataLink()->Editing() || IsLinkedLookupField()) && !ReadOnly()) {
            if (DataLink()->Editing()) DataLink()->Modified();
            {
                TFlagScope Skip(SkipDataChange);
                // SetModifiedInChangeEvent makes Change mark the edit modified for this text.
                TValueScope<bool> Mod(SetModifiedInChangeEvent, true);
                SetText(FGrid->FDisplayValue);
            }
            if (AcceptsTyping()) SelectAll();
            // The new text counts as searched, so no search repeats it.
            FLastSearchKey = Text();
        }
    }
}

void TdaDBCustomLookupCombo::UpdateLookupValues() {
    // A search still waiting runs now instead: the typed text, not the highlighted row, decides.
    if (FTimer->Enabled()) {
        FTimer->SetEnabled(false);
        TimerSearch();
        return;
    }
    TField* D = FGrid->FDisplayFld;
    if (!D || !FGrid->DataLink()->Active()) return;
    // An open list with no highlight, on a record that does not carry the key, changes nothing.
    if (ReadDroppedDown() && FGrid->FHiliteRow < 0 && !FGrid->IsKeyCurrent()) return;
    FGrid->FDisplayValue = D->Text();
    // The lookup table's current record becomes the value.
    FGrid->FValue = DisplayIsKey() ? FGrid->FDisplayValue : FGrid->FValueFld->Text();
    if (FGrid->FValueFld2) FGrid->FValue2 = FGrid->FValueFld2->Text();
    if (FGrid->FValueFld3) FGrid->FValue3 = FGrid->FValueFld3->Text();
}

void TdaDBCustomLookupCombo::RestoreOldValues() {
    FGrid->FDisplayValue = OldDisplayValue;
    // A linked lookup TField keeps its keys in the data set's KeyFields, so its FValue is not
    // restored.
    if (!IsLinkedLookupField()) FGrid->FValue = OldLookupValue;
    TFlagScope Skip(SkipDataChange);
    // Written under SkipDataChange, so the restore neither marks the link modified nor reloads the
    // field.
    if (Text() != OldDisplayValue) SetText(OldDisplayValue);
    InList = true;
}

// Closes the list, or for a closed combo checks the typed text. With modified set, an open list
// writes its choice into the record; modified false only hides the list. OnCloseUp learns the
// final modified state.
void TdaDBCustomLookupCombo::CloseUp(bool modified) {
    if (InCloseUpEvent) return;
    TDataSet* LT = LookupTable();
    if (!ReadDroppedDown()) {
        // The user leaves after typing: a text that names no record is offered or taken back.
        if (!FGrid->FDisplayFld || ProcessingNotInList || Text() == OldDisplayValue) return;
        // OnNotInList is offered only for texts of a stored display field, or of a linked lookup
        // TField.
        if (OnNotInList && (IsLinkedLookupField() || !FGrid->FDisplayFld->Calculated())) {
            SetLookupTableOrder(true);
            // A non-empty text is searched to set InList; an empty one names no record.
            if (!Text().empty())
                TimerSearch();
            else
                InList = false;
            if (!InList) {
                bool Accepted = true;
                // An emptied text names no record to offer: it is taken as it is.
                if (!Text().empty()) {
                    TFlagScope Processing(ProcessingNotInList);
                    OnNotInList(this, LT, Text(), Accepted);
                    // A dialog the event showed may have kept a pressed control from its release.
                    daPostLButtonUp();
                }
                // A refused text is taken back.
                if (!Accepted) {
                    RestoreOldValues();
                    if (FFocused) SelectAll();
                }
                // The text that stays becomes the base for the next check.
                OldDisplayValue = Text();
            }
        } else if (Style() == daDBCombo::csDropDown && !DisplayIsKey() && !InList) {
            // A drop-down-style combo whose display field is not the key keeps no free text: it
            // goes back.
            RestoreOldValues();
            if (FFocused) SelectAll();
        }
        return;
    }

    // Guards against CloseUp being entered again from within itself.
    TFlagScope InEvent(InCloseUpEvent);
    auto HideList = [this] {
        FPopup->SetVisible(false);
        Button()->Invalidate();
        Invalidate();
    };
    // Runs at every exit, normal or by an exception: the list hides, the hook is removed and the
    // hint setting returns.
    TScopeExit Always([&] {
        HideList();
        RemoveMouseHook();
        if (Application) Application->SetShowHint(OldShowHint);
    });
    // Released at both normal exits, so it clears the two flags only when an exception leaves.
    TScopeExit OnFailure([&] {
        ProcessingNotInList = false;
        ChangingFromLink = false;
    });
    // InList is saved before this step changes it.
    const bool WasInList = InList;
    bool Accepted = false;
    const bool Bound = DataSource() && DataSource()->DataSet();
    // A linked lookup TField counts as editing, since its keys are written through
    // ApplyLookupLinks.
    const bool Editing = DataLink()->Editing() || IsLinkedLookupField();
    bool SkipToEnd = false;
    // The text names no record.
    if (modified && !InList) {
        // A bound combo not in edit, or a read-only one, writes nothing.
        if (!Editing && (Bound || ReadOnly())) {
            SkipToEnd = true;
        } else {
            HideList();
            InList = true;
            // Free text is accepted by a drop-down-style combo whose text is the key, or through
            // OnNotInList, which may refuse it.
            if ((Style() == daDBCombo::csDropDown && DisplayIsKey()) || OnNotInList) {
                Accepted = true;
                if (OnNotInList && !Text().empty()) {
                    TFlagScope Processing(ProcessingNotInList);
                    OnNotInList(this, LT, Text(), Accepted);
                    daPostLButtonUp();
                    // An accepted text becomes the base for later checks.
                    if (Accepted) OldDisplayValue = Text();
                }
                if (!Accepted) {
                    RestoreOldValues();
                    // A refused text restores the old values and the field's value in the record.
                    if (Bound) DataLink()->Reset();
                    OnFailure.Release();
                    return;
                }
                if (DisplayIsKey()) {
                    // A key typed as text becomes the value and is written into the field.
                    FGrid->FValue = FGrid->FDisplayValue = Text();
                    if (Field() && Field()->Text() != Text()) {
                        DataLink()->Edit();
                        Field()->SetText(Text());
                    }
                } else if (!IsLinkedLookupField()) {
                    // Otherwise the key of the table's current record is taken; an unbound combo
                    // shows the typed text again.
                    if (FGrid->FValueFld) FGrid->FValue = FGrid->FValueFld->Text();
                    if (!Bound) {
                        TFlagScope Skip(SkipDataChange);
                        SetText(TypedInText);
                    }
                }
            } else if (Style() == daDBCombo::csDropDown && !DisplayIsKey() && Text() != OldDisplayValue) {
                // A refused free text in a drop-down-style combo goes back.
                RestoreOldValues();
            }
        }
    }
    if (modified && !SkipToEnd) {
        // A bound combo not in edit, or a read-only one, reports no change.
        if (!Editing && (Bound || ReadOnly())) {
            modified = false;
        } else if (!Bound) {
            // Unbound: a text in the list shows the display value (or the key when that is shown)
            // and is taken as the choice.
            if (WasInList && !Accepted) {
                TFlagScope Skip(SkipDataChange);
                if (FGrid->FDisplayFld && !DisplayIsKey())
                    SetText(FGrid->FDisplayValue);
                else
                    SetText(LookupValue());
                HandleListClick(this);
            } else if ((!Accepted && Style() == daDBCombo::csDropDownList) || !DisplayIsKey()) {
                if (FAllowClearKey && !Accepted) {
                    TFlagScope Skip(SkipDataChange);
                    SetText(u"");
                    FGrid->FValue.clear();
                    FGrid->FDisplayValue.clear();
                } else if (!Accepted) {
                    RestoreOldValues();
                }
            }
        } else if (IsLinkedLookupField()) {
            // The list hides before the data set changes; ApplyLookupLinks sets modified by
            // whether any key differed, and the field's recomputed text is shown.
            HideList();
            ApplyLookupLinks(LT, modified);
            TFlagScope Skip(SkipDataChange);
            SetText(Field()->Text());
            SelectAll();
        } else {
            // A plain bound field: modified becomes true only when something is written.
            modified = false;
            TField* F = Field();
            for (int I = 1; I <= 2; ++I) {
                TField* D = DataFieldLikeKey(I);
                const String& V = I == 1 ? FGrid->FValue2 : FGrid->FValue3;
                // Extra keys are written only while a row is highlighted.
                if (D && FGrid->FHiliteRow >= 0 && D->Text() != V) {
                    modified = true;
                    D->SetText(V);
                }
            }
            if (F && F->Text() != FGrid->FValue) modified = true;
            if (modified && F) {
                TFlagScope Changing(ChangingFromLink);
                // A drop-down-list combo whose text matched nothing shows the kept display value
                // before the field is written.
                if (Style() == daDBCombo::csDropDownList && !WasInList && !DisplayIsKey()) {
                    TFlagScope Skip(SkipDataChange);
                    SetText(FGrid->FDisplayValue);
                }
                // If writing the field throws, the old values return unless the combo still has
                // the focus; a successful write releases this.
                TScopeExit Restore([&] {
                    if (!FFocused) RestoreOldValues();
                });
                {
                    TFlagScope Skip(SkipDataChange);
                    F->SetText(FGrid->FValue);
                }
                Restore.Release();
            } else if (!modified && Style() == daDBCombo::csDropDownList && !WasInList) {
                // Nothing changed and nothing matched: the old text comes back.
                RestoreOldValues();
            }
        }
    } else {
        modified = false;
    }
    HideList();
    // A combo that takes no typing hides its caret again.
    if (!AcceptsTyping() && Focused() && HandleAllocated()) HideCaret(Handle());
    if (modified) {
        // The lookup table's buffers follow the record the choice left it on.
        if (LT && LT->Active() && LT->State() == dsBrowse) LT->Resync();
        // The written values become the base for Escape and later checks.
        OldDisplayValue = Text();
        OldLookupValue = LookupValue();
    }
    SetModified(modified);
    // The handler gets the lookup table and, only when bound, the data set.
    if (OnCloseUp) OnCloseUp(this, LT, Bound ? DataSource()->DataSet() : nullptr, modified);
    // Reaching the end counts as success.
    OnFailure.Release();
}

// ---- Keys ----------------------------------------------------------------------------------------

void TdaDBCustomLookupCombo::CNKeyDown(TWMKeyDown& Message) {
    // The designer gets the inherited handling.
    if (ComponentState().Contains(csDesigning)) return TdaDBCustomCombo::CNKeyDown(Message);
    const Word Key = Message.CharCode();
    const bool Open = ReadDroppedDown();
    auto* DBGrid = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this));
    // Left to the combo: the key goes on to its key-down and key-press steps.
    const auto LeaveToCombo = [&] { Message.Result = 0; };
    // Escape outside a grid: an open list leaves it to KeyDown, which closes the list; a modified
    // combo takes back its old values and the record's field value.
    if (Key == VK_ESCAPE && !DBGrid) {
        if (Open) return LeaveToCombo();
        if (Modified()) {
            RestoreOldValues();
            SetModified(Field() != nullptr);
            TFlagScope Skip(SkipDataChange);
            DataLink()->Reset();
            return LeaveToCombo();
        }
    }
    // Keys while the list opens from typing go on to the combo.
    if (InAutoDropDown) return LeaveToCombo();
    if (Open && (Key == VK_TAB || Key == VK_RETURN)) {
        // Tab closes the open list with its record; Enter does so here only in a data grid where
        // Enter acts as Tab, and otherwise reaches KeyPress, which closes it too.
        if (Key == VK_TAB || (DBGrid && DBGrid->KeyOptions().Contains(dgEnterToTab))) {
            UpdateLookupValues();
            if (InList) HandleListClick(this);
            CloseUp(true);
            SelectAll();
        }
        return LeaveToCombo();
    }
    // Closed inside a grid, Tab (when the grid takes Tabs) and Enter give the grid the focus; the
    // grid moves on only for an inspector's Tab and a data grid's Enter that acts as Tab.
    if (auto* Grid = HostGridOf(this);
        Grid && !Open && (Key == VK_RETURN || (Key == VK_TAB && Grid->Options().Contains(goTabs)))) {
        // Tab moves on only in an inspector, Enter only in a data grid with dgEnterToTab.
        const bool Moves = (Key == VK_TAB && daParentIsInspector(this)) ||
                           (Key == VK_RETURN && DBGrid && DBGrid->KeyOptions().Contains(dgEnterToTab));
        // The grid takes a moving key as its host, with the focus.
        Word Handed = Key;
        // A moving key goes to the grid when it is this combo's key host; otherwise the grid just
        // takes the focus.
        if (Moves && KeyHost() == Grid)
            HandKeyDownToHost(Handed, KeyDataToShiftState(Message.KeyData()));
        else if (Grid->CanFocus())
            Grid->SetFocus();
        return LeaveToCombo();
    }
    TdaDBCustomCombo::CNKeyDown(Message);
}

bool TdaDBCustomLookupCombo::HostSeesKey(Word Key, TShiftState Shift) {
    // Enter and Tab do not reach the host grid through this check; CNKeyDown decides them.
    return Key != VK_RETURN && Key != VK_TAB && HostGridOf(this) && TdaDBCustomCombo::HostSeesKey(Key, Shift);
}

bool TdaDBCustomLookupCombo::HandKeyDownToHost(Word& Key, TShiftState Shift) {
    // Keys other than Escape go on unchanged.
    if (Key != VK_ESCAPE) return TdaDBCustomCombo::HandKeyDownToHost(Key, Shift);
    // Escape leaves for the grid without offering the typed text as a new record.
    TFlagScope Processing(ProcessingNotInList);
    return TdaDBCustomCombo::HandKeyDownToHost(Key, Shift);
}

void TdaDBCustomLookupCombo::KeyDown(Word& Key, TShiftState Shift) {
    // Alt may be down without being in Shift; GetKeyState adds it.
    if (GetKeyState(VK_MENU) < 0) Shift.Include(ssAlt);
    const bool Open = ReadDroppedDown();
    const bool ListStyle = Style() == daDBCombo::csDropDownList;
    const Word Pressed = Key;
    // A grid around the closed combo hears of the keys it keeps (its table took its navigation
    // keys before); Escape offers no typed text as a new record meanwhile.
    if (!Open && HostGridOf(this)) {
        // TellGridOfKey reports whether the grid ended the key's handling; a key it set to 0 also
        // stops here.
        bool Ends = false;
        if (Key == VK_ESCAPE) {
            TFlagScope Processing(ProcessingNotInList);
            Ends = TellGridOfKey(Key, Shift);
        } else {
            Ends = TellGridOfKey(Key, Shift);
        }
        if (Ends || Key == 0) return;
    }
    // A closed drop-down-list combo cannot be cleared by Backspace or Delete unless AllowClearKey
    // is set.
    if ((Key == VK_BACK || Key == VK_DELETE) && ListStyle && !Open && !FAllowClearKey) {
        Key = 0;
        return;
    }
    // A typing key on a closed AutoDropDown combo starts an automatic drop-down, which KeyUp and
    // TimerSearch complete.
    if (IsSearchKey(Key) && FAutoDropDown && !Open) InAutoDropDown = true;
    // Shift+Insert pastes and is refused under the RefusesPaste rule.
    if (Key == VK_INSERT && Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && RefusesPaste()) {
        // OnKeyDown still sees the paste key, which then does nothing.
        TdaCustomMaskEdit::KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    // OnKeyDown sees the key before the combo acts on it.
    EditKeyDown(Key, Shift);
    if (Key == 0) return;
    // Editing keys start the field's edit; when the value still cannot change they are dropped.
    if (Key == VK_BACK || Key == VK_INSERT || Key == VK_DELETE) {
        if (AcceptsTyping()) BeginFieldEdit();
        if (!CanEditValue()) {
            Key = 0;
            return;
        }
    }
    // Caret keys mean nothing in a combo that takes no typing, except for a linked lookup TField.
    if ((Key == VK_HOME || Key == VK_END || Key == VK_LEFT || Key == VK_RIGHT) && !AcceptsTyping() &&
        !IsLinkedLookupField()) {
        Key = 0;
        return;
    }
    if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN || Key == VK_F4) {
        if (Open) {
            // F4, or Alt with Up or Down, closes an open list with its highlighted record.
            if (Key == VK_F4 || (Shift.Contains(ssAlt) && (Key == VK_UP || Key == VK_DOWN))) {
                UpdateLookupValues();
                if (InList) HandleListClick(this);
                CloseUp(true);
            } else {
                // Other moving keys go to the list's own KeyDown, which moves and picks; the
                // picked record's text is shown at once.
                BeginFieldEdit();
                if ((!DataSource() || DataLink()->Editing() || IsLinkedLookupField()) && !ReadOnly()) {
                    Word K = Key;
                    FGrid->KeyDown(K, TShiftState{});
                    // The record under the bar is the choice.
                    InList = true;
                    FLastSearchKey = FGrid->FDisplayValue;
                    TFlagScope Skip(SkipDataChange);
                    SetText(FGrid->FDisplayValue);
                    if (AcceptsTyping()) SelectAll();
                }
            }
            Key = 0;
        } else if ((Shift.Contains(ssAlt) && Key != VK_F4) || (Key == VK_F4 && !Shift.Contains(ssAlt))) {
            DropDown();
            Key = 0;
        }
    }
    // Escape closes the open list as a character (KeyPress), knowing the list was open.
    if (Key == VK_ESCAPE && Open) LeaveKeyCharacters(Key);
    // After Backspace or Delete with match text, an open list gets the marker that stops
    // TimerSearch completing again; any other key clears the last key so the next search runs.
    if ((Pressed == VK_BACK || Pressed == VK_DELETE) && FShowMatchText) {
        if (Open) FLastSearchKey = u"~~~~";
    } else {
        FLastSearchKey.clear();
    }
}

void TdaDBCustomLookupCombo::KeyPress(Char& Key) {
    // The combo's rules take Enter, Escape, Tab and more for themselves: the event sees the key
    // before them, and the inherited handling does not fire it a second time.
    TWinControl::KeyPress(Key);
    if (Key == 0) return;
    // The handler is taken away for LookupKeyPress and put back by the scope exit, even when an
    // exception leaves.
    const TKeyPressEvent Event = std::exchange(OnKeyPress, TKeyPressEvent());
    const TScopeExit Restore([&] { OnKeyPress = Event; });
    LookupKeyPress(Key);
}

void TdaDBCustomLookupCombo::LookupKeyPress(Char& Key) {
    const bool Open = ReadDroppedDown();
    const bool ListStyle = Style() == daDBCombo::csDropDownList;
    // A closed drop-down-list AutoDropDown combo cannot be cleared by these keys unless
    // AllowClearKey is set.
    if (FAutoDropDown && ListStyle && !Open && !FAllowClearKey && (Key == u'\b' || Key == 24)) {
        Key = 0;
        return;
    }
    // The text the key leaves.
    String After;
    {
        const String T = Text();
        const int S = SelStart(), N = SelLength();
        // Example: "Bolt" with the caret at 2 and nothing selected: Backspace leaves "Bt", a typed
        // x leaves "Boxlt".
        if (Key == u'\b') {
            if (N > 0)
                After = T.substr(0, size_t(S)) + T.substr(size_t(S + N));
            else if (S > 0)
                After = T.substr(0, size_t(S - 1)) + T.substr(size_t(S));
            else
                After = T;
        } else {
            After = T.substr(0, size_t(S)) + String(1, Key) + T.substr(std::min(T.size(), size_t(S + N)));
        }
    }
    const bool Printable = Key >= 32;
    // A printable key that changes the text (or follows a one-character search), or Backspace with
    // loSearchOnBackspace, starts the delayed search when the list is open or match text can
    // complete; a running timer is not restarted.
    if ((((After != FLastSearchKey || FLastSearchKey.size() == 1) && Printable) ||
         (Key == u'\b' && Options().Contains(loSearchOnBackspace))) &&
        (Open || (FShowMatchText && CanEditValue()))) {
        if (!FTimer->Enabled()) {
            if (FSearchDelay > 0) FTimer->SetInterval(Cardinal(FSearchDelay));
            FTimer->SetEnabled(true);
        }
    }
    // Enter closes an open list with its record and is consumed in either state.
    if (Key == u'\r') {
        if (Open) {
            UpdateLookupValues();
            if (InList) HandleListClick(this);
            CloseUp(true);
            SelectAll();
            if (HandleAllocated()) ShowCaret(Handle());
        }
        Key = 0;
        return;
    }
    if (Key == 27) {
        if (Open) CloseUp(false);
        // A bound combo takes back its old values and the record's value.
        if (Field()) {
            RestoreOldValues();
            SetModified(false);
            {
                TFlagScope Skip(SkipDataChange);
                DataLink()->Reset();
            }
            SelectAll();
            // Escape again leaves a combo that takes no typing, or a closed one in a data grid,
            // for the control around it.
            auto* DBGrid = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this));
            TCustomForm* Form = GetParentForm(this);
            // A right-to-left data grid only repaints its row; otherwise the focus goes to the
            // parent when the combo takes no typing or sits closed in a data grid.
            if (DBGrid && Open && DBGrid->UseRightToLeftAlignment())
                DBGrid->InvalidateCurrentRow();
            else if ((!AcceptsTyping() || (!Open && DBGrid)) && Form && Form->Visible() &&
                     Parent()->CanFocus())
                Parent()->SetFocus();
        } else {
            // Unbound: the saved texts return with the navigator paused, and a navigator then
            // moves the table to the key's record.
            TNavigatorPause Pause(FGrid);
            SetDisplayValue(OldDisplayValue);
            SetValue(OldLookupValue);
            if (FNavigator) FGrid->DoLookup(false);
            SelectAll();
        }
        Key = 0;
        return;
    }
    // Tab is consumed.
    if (Key == u'\t') {
        Key = 0;
        return;
    }
    // A character the field cannot hold is refused with a beep when the typed text is the key.
    if (!Open && Printable && Field() && AcceptsTyping() && !FAutoDropDown && !FShowMatchText &&
        DisplayIsKey() && !Field()->IsValidChar(Key)) {
        MessageBeep();
        Key = 0;
        return;
    }
    if (Key == 22 && RefusesPaste()) {
        Key = 0;
        return;
    }
    // Characters that change the text start the field's edit and are dropped when the value cannot
    // change.
    if (Key == 8 || Key == 22 || Key == 24 || Key >= 32) {
        if (AcceptsTyping()) BeginFieldEdit();
        if (!CanEditValue()) {
            Key = 0;
            return;
        }
    }
    // Typing through a picture mask: the mask shapes the text, and the search follows at once.
    if (!Picture()->PictureMask().empty() && daIsPrintableChar(Key)) {
        const String Before = Text();
        // When the mask took the key, the search runs at once rather than by the timer.
        if (daPictureMaskKeyPress(this, Picture()->PictureMask(), Picture()->AutoFill(), Key)) {
            if (Text() != Before) {
                if (DataLink()->Editing()) DataLink()->Modified();
                SetSelStart(int(Text().size()));
                if (ReadDroppedDown() || FShowMatchText) {
                    FTimer->SetEnabled(false);
                    TFlagScope Auto(InAutoDropDown);
                    TimerSearch();
                }
            }
            return;
        }
    }
    // Other keys go to the inherited handling, which no longer fires OnKeyPress.
    TdaDBCustomCombo::KeyPress(Key);
}

void TdaDBCustomLookupCombo::KeyUp(Word& Key, TShiftState Shift) {
    const bool Open = ReadDroppedDown();
    const bool ListStyle = Style() == daDBCombo::csDropDownList;
    const bool Clearing = Key == VK_DELETE || Key == VK_BACK;
    const TDataSetState S = DataSource() ? DataSource()->State() : dsInactive;
    // Clearing is allowed unless the combo is bound to a field whose data set is neither editing,
    // inserting nor auto-editing.
    const bool MayClear =
        !(DataSource() && !DataField().empty() && S != dsEdit && S != dsInsert && !DataSource()->AutoEdit);
    if (FAllowClearKey && MayClear && Clearing) {
        // Open and emptied: the value is cleared in the grid, the link marked modified and no row
        // highlighted.
        if (Open && !IsLinkedLookupField() && Text().empty()) {
            BeginFieldEdit();
            if (Field()) DataLink()->Modified();
            FGrid->FValue.clear();
            FGrid->FDisplayValue.clear();
            FGrid->FHiliteRow = -1;
            Key = 0;
            return;
        }
        // Closed and empty, or a drop-down-list combo: text and key are cleared; a linked lookup
        // TField writes empty keys into the data set.
        if (!Open && (Text().empty() || ListStyle)) {
            {
                TFlagScope Skip(SkipDataChange);
                SetText(u"");
            }
            if (IsLinkedLookupField()) {
                FGrid->FValue.clear();
                FGrid->FValue2.clear();
                FGrid->FValue3.clear();
                bool M = false;
                ApplyLookupLinks(LookupTable(), M);
            } else if (Field()) {
                BeginFieldEdit();
                DataLink()->Modified();
                FGrid->FValue.clear();
                FGrid->FDisplayValue.clear();
                SetModified(true);
            } else {
                SetValue(u"");
            }
            InList = true;
            Key = 0;
            return;
        }
    }
    TdaDBCustomCombo::KeyUp(Key, Shift);
    // After the inherited handling, a typing key that changed the text may search.
    if ((Text() != FLastSearchKey || FLastSearchKey.size() == 1) && IsSearchKey(Key)) {
        const bool Narrowing = Clearing && FShowMatchText;
        // A closed drop-down-list combo without AllowClearKey ignores clearing keys.
        if (Clearing && !Open && ListStyle && !FAllowClearKey) {
            Key = 0;
            InAutoDropDown = false;
            return;
        }
        // A closed combo with text searches at once, not by the timer, under AutoDropDown or match
        // text; Backspace or Delete with match text does not complete.
        if (!Open && !Text().empty() &&
            ((FShowMatchText && !FAutoDropDown && !ListStyle && !Narrowing) || FAutoDropDown)) {
            InAutoDropDown = true;
            TimerSearch();
        }
    }
    // The automatic drop-down state ends with the key.
    InAutoDropDown = false;
    if (IsSearchKey(Key) && !Open && DataLink()->Editing()) DataLink()->Modified();
}

void TdaDBCustomLookupCombo::Change() {
    // Text set under SkipDataChange does not mark the link modified.
    if (!SkipDataChange && DataLink()->Editing()) DataLink()->Modified();
    // HandleListClick sets this so a chosen text marks the edit modified.
    if (SetModifiedInChangeEvent) SetModified(true);
    TdaCustomMaskEdit::Change();
}

void TdaDBCustomLookupCombo::DoEnter() {
    // The shown text is taken as the display value on entry.
    FGrid->FDisplayValue = Text();
    if (dynamic_cast<TdaDBGrid*>(HostGridOf(this))) SelectAll();
    TdaCustomMaskEdit::DoEnter();
    // Re-entry while OnNotInList runs keeps the saved values and the modified state.
    if (!ReadDroppedDown() && !ProcessingNotInList) {
        OldDisplayValue = Text();
        OldLookupValue = LookupValue();
    }
    if (!ProcessingNotInList) SetModified(false);
}

void TdaDBCustomLookupCombo::CMExit(TMessage& Message) {
    // While OnNotInList runs, leaving the combo is ignored.
    if (ProcessingNotInList) return;
    TdaDBCustomCombo::CMExit(Message);
}

void TdaDBCustomLookupCombo::Loaded() {
    TdaDBCustomCombo::Loaded();
    // The field's value is shown once loading is done.
    HandleDataChange();
}

void TdaDBCustomLookupCombo::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_SETFOCUS:
        // A combo that takes no typing shows no caret.
        TdaDBCustomCombo::WndProc(Message);
        if (!AcceptsTyping() && HandleAllocated()) HideCaret(Handle());
        return;
    case WM_KILLFOCUS:
        // Leaving with the list open takes the record under its bar.
        if (ReadDroppedDown()) {
            UpdateLookupValues();
            if (InList) HandleListClick(this);
            CloseUp(true);
        }
        break;
    case CM_CANCELMODE: {
        // A typed text that names no record still marks the record modified.
        if (Modified() && !InList) {
            BeginFieldEdit();
            if (DataLink()->Editing()) DataLink()->Modified();
        }
        // The combo's own parts cancel nothing.
        auto* Sender = reinterpret_cast<TControl*>(Message.LParam);
        // The hook posts with LParam 0, which names no part of the combo, so its cancel closes the
        // list.
        const bool Own = Sender && (Sender == this || Sender == Button() || Sender == Button()->Parent() ||
                                    Sender == static_cast<TControl*>(FGrid));
        if (!Own && ReadDroppedDown()) {
            UpdateLookupValues();
            if (InList) HandleListClick(this);
            CloseUp(true);
        }
        break;
    }
    case WM_MOUSEWHEEL:
        // The wheel walks the open list; a closed list leaves it to others.
        if (ReadDroppedDown()) {
            BeginFieldEdit();
            TDataSet* LT = LookupTable();
            if (LT && LT->Active()) {
                // A wheel turned toward the user moves down a row, away from the user up a row.
                Word K = TWMMouseWheel(Message).WheelDelta() < 0 ? VK_DOWN : VK_UP;
                FGrid->KeyDown(K, TShiftState{});
                InList = true;
                FLastSearchKey = FGrid->FDisplayValue;
            }
            // Result 1 reports the wheel as handled.
            Message.Result = 1;
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A combo not in edit style works as a button: a press toggles the list and OnMouseDown is
        // raised directly, without the edit's own press handling.
        if (!IsEditStyle()) {
            ToggleDropDownByClick();
            const TWMMouse M(Message);
            MouseDown(mbLeft, KeysToShiftState(M.Keys()), M.XPos(), M.YPos());
            return;
        }
        break;
    case WM_LBUTTONUP:
        if (MouseCapture()) SetMouseCapture(false);
        break;
    case WM_MOUSEMOVE:
        // In list style, a drag from the combo while the list is open is forwarded to the list.
        if (Style() == daDBCombo::csDropDownList && MouseCapture() && (Message.WParam & MK_LBUTTON) &&
            ReadDroppedDown()) {
            const TWMMouse M(Message);
            ForwardDragToGrid(this, FGrid, M.XPos(), M.YPos());
            return;
        }
        break;
    case WM_PAINT:
        // The list follows the combo wherever it is painted.
        if (ReadDroppedDown()) PositionDropDown();
        break;
    case WM_PASTE:
        if (RefusesPaste()) return;
        [[fallthrough]];
    case WM_CUT:
        // Cut and paste change the value: the field's edit starts first, and both are dropped when
        // the value cannot change.
        if (AcceptsTyping()) BeginFieldEdit();
        if (!CanEditValue()) return;
        TdaDBCustomCombo::WndProc(Message);
        if (Message.Msg == WM_PASTE) {
            if (DataLink()->Editing()) DataLink()->Modified();
            // A paste into an open list searches at once.
            if (ReadDroppedDown()) TimerSearch();
        }
        return;
    default:
        break;
    }
    TdaDBCustomCombo::WndProc(Message);
}

bool TdaDBCustomLookupCombo::RefusesPaste() const {
    // Pasting is refused only in a closed drop-down-list combo.
    return !ReadDroppedDown() && Style() == daDBCombo::csDropDownList;
}

// Registers the two concrete classes by name so forms can create them when loaded.
void RegisterDataAwareLookupClasses() {
    RegisterClass(TdaDBLookupCombo::StaticClass());
    RegisterClass(TdaDBLookupList::StaticClass());
}

// A Default marks the value that is not stored; properties without one are stored whatever their
// value.
void TdaDBLookupList::Published(TPublisher<TdaDBLookupList>& P) {
    using T = TdaDBLookupList;
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    P.Property(u"LookupTable", &T::LookupTable, &T::SetLookupTable);
    P.Property(u"DataField", &T::DataField, &T::SetDataField);
    P.Property(u"DataSource", &T::DataSource, &T::SetDataSource);
    P.Property(u"LookupField", &T::LookupField, &T::SetLookupField);
    P.Property(u"Options", &T::ListOptions, &T::SetListOptions).Default(TdaDBLookupListOptions{});
    P.Property(u"OnClick", &T::OnListClick);
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    P.Property(u"BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(Controls::bsSingle);
    P.Property(u"PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    P.Property(u"TabStop", &T::TabStop, &T::SetTabStop).Default(true);
}

void TdaPopupGrid::Published(TPublisher<TdaPopupGrid>& P) {
    // The base class's setter is cast to pick the overload taking TStrings.
    P.Property(u"ControlType", &TdaPopupGrid::ControlType,
               static_cast<void (TdaCustomDBGrid::*)(TStrings*)>(&TdaCustomDBGrid::SetControlType));
}

void TdaDBLookupCombo::Published(TPublisher<TdaDBLookupCombo>& P) {
    using T = TdaDBLookupCombo;
    // Settings shared with the other combos are published by name through daPublishComboSettings.
    daPublishComboSettings(P, {u"AutoSize", u"BiDiMode", u"ParentBiDiMode", u"PopupMenu", u"TabStop",
                               u"DataSource", u"DataField"});
    P.Property(u"LookupTable", &T::LookupTable, &T::SetLookupTable);
    P.Property(u"LookupField", &T::LookupField, &T::SetLookupField);
    P.Property(u"Selected", &T::Selected, &T::SetSelected);
    P.Property(u"Options", &T::Options, &T::SetOptions).Default(TdaDBLookupListOptions{});
    P.Property(u"Style", &TdaDBCustomCombo::Style, &TdaDBCustomCombo::SetStyle)
        .Default(daDBCombo::csDropDown);
    P.Property(u"DropDownCount", &T::DropDownCount, &T::SetDropDownCount).Default(8);
    P.Property(u"DropDownWidth", &T::DropDownWidth, &T::SetDropDownWidth).Default(0);
    P.Property(u"DropDownAlignment", &T::DropDownAlignment, &T::SetDropDownAlignment).Default(taLeftJustify);
    daPublishComboSettings(
        P, {u"ButtonStyle", u"ButtonWidth", u"ButtonGlyph", u"ButtonEffects", u"Frame", u"Controller"});
    P.Property(u"ImageList", &T::ImageList, &T::SetImageList);
    P.Property(u"ControlType", &T::ControlType, &T::SetControlType);
    daPublishComboSettings(P, {u"Picture", u"ShowButton"});
    // Always kept in the form, whatever their value.
    P.Property(u"AutoDropDown", &T::AutoDropDown, &T::SetAutoDropDown);
    P.Property(u"ShowMatchText", &T::ShowMatchText, &T::SetShowMatchText).Default(false);
    P.Property(u"SeqSearchOptions", &T::SeqSearchOptions, &T::SetSeqSearchOptions)
        .Default(TdaSeqSearchOptions{ssoEnabled});
    P.Property(u"OrderByDisplay", &T::OrderByDisplay, &T::SetOrderByDisplay).Default(true);
    P.Property(u"SearchDelay", &T::SearchDelay, &T::SetSearchDelay).Default(0);
    P.Property(u"UseTFields", &T::UseTFields, &T::SetUseTFields).Default(true);
    P.Property(u"PreciseEditRegion", &T::PreciseEditRegion, &T::SetPreciseEditRegion);
    P.Property(u"AllowClearKey", &T::AllowClearKey, &T::SetAllowClearKey);
    P.Property(u"Navigator", &T::Navigator, &T::SetNavigator).Default(false);
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    P.Property(u"DisableThemes", &T::DisableThemes, &T::SetDisableThemes).Default(false);
    P.Property(u"ControlInfoInDataset", &T::ControlInfoInDataset, &T::SetControlInfoInDataset).Default(true);
    P.Property(u"OnBeforeDropDown", &T::OnBeforeDropDown);
    P.Property(u"OnDropDown", &T::OnDropDown);
    P.Property(u"OnMouseEnter", &T::OnMouseEnter);
    P.Property(u"OnMouseLeave", &T::OnMouseLeave);
    P.Property(u"OnCloseUp", &T::OnCloseUp);
    P.Property(u"OnNotInList", &T::OnNotInList);
    P.Property(u"OnPerformCustomSearch", &T::OnPerformCustomSearch);
    P.Property(u"OnGesture", &T::OnGesture);
}
