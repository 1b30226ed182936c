/*
 * A data-aware grid: TdaGridDataLink relays the dataset's events to TdaCustomDBGrid, which maps
 * grid columns to dataset fields and then lays them out, scrolls, edits and paints. Columns come
 * from the dataset's visible fields when UseTFields is set. Otherwise they come from the Selected
 * string list, one TAB-separated line per field: name, width in characters, title, read-only
 * "T"/"F", and group name. TdaColumn reads and writes those lines through daReadSelectedEntry and
 * daEditSelectedEntry. LayoutChanged rebuilds the field map, the column and row counts and the
 * widths; the FUpdateLock and FUpdatingColWidths counters keep it and ColWidthsChanged from
 * feeding each other. The published TdaDBGrid keeps a Patch array of Variants that several methods
 * use as flags or as remembered cell positions.
 */
#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridTitleMenu.h"

#include "dataaware/edits/daDateTimePicker.h"
#include "dataaware/edits/daEditsShared.h"
#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/foundation/daStrUtils.h"

#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Questions.h"
#include "platform/gui/ScrollBars.h"
#include "platform/os/ShellOpen.h"

#include <algorithm>
#include <cmath>
#include <utility>

// ---- The Selected list ---------------------------------------------------------------------------

std::vector<String> daSplitTabs(const String& Line) {
    // Always returns at least one part: "" gives [""] and "a\t" gives ["a", ""]. That is why
    // callers may read Parts[0] without a check.
    std::vector<String> Parts;
    size_t Start = 0;
    for (;;) {
        const size_t Tab = Line.find(u'\t', Start);
        Parts.push_back(Line.substr(Start, Tab == String::npos ? String::npos : Tab - Start));
        if (Tab == String::npos) break;
        Start = Tab + 1;
    }
    return Parts;
}

namespace {

// Finds the first line whose first TAB part matches the name, ignoring case, or -1 if none does.
// Every call splits each line it passes, so the cost grows with the list.
int SelectedLineOf(TStrings* List, const String& FieldName) {
    for (int I = 0; I < List->Count(); ++I)
        if (daSameText(daSplitTabs(List->Strings(I))[0], FieldName)) return I;
    return -1;
}

// The inverse of daSplitTabs: the parts are joined with single TABs and no TAB is added at the
// end.
String JoinTabs(const std::vector<String>& Parts) {
    String S;
    for (size_t I = 0; I < Parts.size(); ++I) {
        if (I) S += u'\t';
        S += Parts[I];
    }
    return S;
}

} // namespace

// Part 0 is the name, 1 the width, 2 the title, 3 read-only and 4 the group. A missing part 3
// reads as "F" and any other missing part reads as empty. The result is true whenever the field
// has a line, even if the part is missing.
bool daReadSelectedEntry(TStrings* List, const String& FieldName, int Part, String& Text) {
    const int I = SelectedLineOf(List, FieldName);
    if (I < 0) return false;
    const std::vector<String> Parts = daSplitTabs(List->Strings(I));
    Text = Part < int(Parts.size()) ? Parts[size_t(Part)] : Part == 3 ? String(u"F") : String();
    return true;
}

// Attributes 1 to 4 write that part, 5 moves the line to position Value, and 6 shows ("T") or
// hides ("F") the field by adding or deleting its line. An Index below 0 means the line is looked
// up by name.
void daEditSelectedEntry(TdaCustomDBGrid* Grid, TStrings* List, const String& FieldName, int Index,
                         int Attribute, const String& Value) {
    if (Index < 0) Index = SelectedLineOf(List, FieldName);
    // Attribute 6 needs a grid. Hiding a field with no line, or showing one that already has a
    // line, changes nothing. A shown field is appended, so it comes back as the last column.
    if (Attribute == 6 && Grid) {
        if (Index >= 0 && Value == u"F") {
            List->Delete(Index);
        } else if (Index < 0 && Value == u"T") {
            // ColumnByName never returns null. An unknown name gets the dummy column, whose width
            // is 0 and whose title is empty.
            TdaColumn* C = Grid->ColumnByName(FieldName);
            List->Add(FieldName + u"\t" + IntToStr(C->DisplayWidth()) + u"\t" + C->DisplayLabel() + u"\t" +
                      (C->ReadOnly() ? u"T" : u"F"));
        }
        return;
    }
    if (Index < 0 || Index >= List->Count()) return;
    if (Attribute == 5) {
        // StrToInt throws on a Value that is not a number.
        List->Move(Index, StrToInt(Value));
        return;
    }
    if (Attribute < 1 || Attribute > 4) return;
    std::vector<String> Parts = daSplitTabs(List->Strings(Index));
    // The line is padded to five parts so that any attribute can be written, and an empty
    // read-only part becomes "F". Four parts are always written back and the fifth only when it is
    // not empty. Example: "A\t10" with attribute 2 = "Total" becomes "A\t10\tTotal\tF".
    Parts.resize(std::max<size_t>(Parts.size(), 5));
    if (Parts[3].empty()) Parts[3] = u"F";
    Parts[size_t(Attribute)] = Value;
    std::vector<String> Out(Parts.begin(), Parts.begin() + 4);
    if (!Parts[4].empty()) Out.push_back(Parts[4]);
    List->SetString(Index, JoinTabs(Out));
}

// ---- The data link -------------------------------------------------------------------------------

TdaGridDataLink::TdaGridDataLink(TdaCustomDBGrid* AGrid) : FGrid(AGrid) {}

TdaGridDataLink::~TdaGridDataLink() {
    // Empties the field map and gives back its memory.
    ClearMapping();
}

// Stores the field's index in the dataset rather than the field, so Fields looks it up again on
// each call. Returns false without a dataset or for an unknown name, and throws once MaxMapSize
// entries exist. The reserved size grows 8, 16, 32 and so on, capped at MaxMapSize.
bool TdaGridDataLink::AddMapping(const String& FieldName) {
    if (FFieldCount >= MaxMapSize) throw EInvalidGridOperation(daGridTexts::TooManyColumns);
    TDataSet* DS = DataSet();
    TField* Field = DS ? DS->FindField(FieldName) : nullptr;
    if (!Field) return false;
    if (FFieldCount == FFieldMapSize) {
        FFieldMapSize = FFieldMapSize == 0 ? 8 : std::min(FFieldMapSize * 2, MaxMapSize);
        FFieldMap.reserve(size_t(FFieldMapSize));
    }
    FFieldMap.push_back(Field->Index());
    ++FFieldCount;
    return true;
}

void TdaGridDataLink::ClearMapping() {
    FFieldMap.clear();
    FFieldMap.shrink_to_fit();
    FFieldCount = 0;
    FFieldMapSize = 0;
}

TField* TdaGridDataLink::Fields(int I) const {
    TDataSet* DS = DataSet();
    if (!DS || I < 0 || I >= FFieldCount) return nullptr;
    const int Index = FFieldMap[size_t(I)];
    return Index < DS->FieldCount() ? DS->Fields()[Index] : nullptr;
}

bool TdaGridDataLink::GetDefaultFields() const {
    const TDataSet* DS = DataSet();
    // Without a dataset the fields count as default ones.
    return !DS || DS->DefaultFields();
}

void TdaGridDataLink::ActiveChanged() {
    if (FGrid) FGrid->LinkActive(Active());
}

// Once the grid has taken in the dataset's change, nothing typed into the grid counts as pending
// any more.
void TdaGridDataLink::DataSetChanged() {
    if (!FGrid) return;
    FGrid->DataChanged();
    FModified = false;
}

void TdaGridDataLink::DataSetScrolled(int Distance) {
    if (FGrid) FGrid->Scroll(Distance);
}

void TdaGridDataLink::LayoutChanged() {
    if (FGrid) FGrid->LayoutChanged();
}

void TdaGridDataLink::EditingChanged() {
    if (!FGrid) return;
    // Repaints the indicator cell of the selected row, where the edit state shows. Entering edit
    // or insert asks for one footer update.
    if (FGrid->Options().Contains(dgIndicator)) FGrid->InvalidateCell(0, FGrid->FSelRow);
    TDataSet* DS = DataSet();
    if (DS && (DS->State() == dsEdit || DS->State() == dsInsert)) FGrid->ShouldUpdateFooter = true;
}

void TdaGridDataLink::RecordChanged(TField* Field) {
    if (!FGrid) return;
    // While UpdateData writes a field (FInUpdateData), that field's change neither repaints the
    // cell nor clears FModified. A change with no field, meaning the whole record, always goes
    // through.
    if (!(Field && FInUpdateData)) {
        FGrid->RecordChanged(Field);
        FModified = false;
    }
    TDataSet* DS = DataSet();
    if (Field && DS && (DS->State() == dsEdit || DS->State() == dsInsert)) {
        FGrid->DoFieldChanged(Field);
        // Tells a write under way that the event has fired already.
        if (auto* Published = dynamic_cast<TdaDBGrid*>(FGrid)) Published->Patch[0] = Variant(true);
    }
}

// Selects the first column showing the field. Setting *Field to null tells the caller that the
// grid took the focus and shows the field.
void TdaGridDataLink::FocusControl(TField** Field) {
    if (!FGrid || !Field || !*Field) return;
    for (int I = 0; I < FFieldCount; ++I)
        if (Fields(I) == *Field) {
            FGrid->SelectColumn(I);
            if (FGrid->SelectedField() == *Field && FGrid->AcquireFocusForScroll()) *Field = nullptr;
            return;
        }
}

// FInUpdateData is raised for the whole call, which RecordChanged reads above. The editor's text
// is posted only when the grid has modified it, and FModified is cleared either way.
void TdaGridDataLink::UpdateData() {
    if (!FGrid) return;
    TFlagScope Updating(FInUpdateData);
    if (FModified) {
        FGrid->PostEditText();
        FGrid->DataUpdated();
    }
    FModified = false;
}

// With typed changes pending, Reset only repaints the row from the record and keeps the dataset as
// it is. Otherwise it cancels the dataset, asking the user first when the record is being edited
// or inserted and is modified.
void TdaGridDataLink::Reset() {
    if (FGrid && FModified) {
        FGrid->RecordChanged(nullptr);
        FModified = false;
        return;
    }
    TDataSet* DS = DataSet();
    if (!DS) return;
    if ((DS->State() == dsEdit || DS->State() == dsInsert) && DS->Modified()) {
        const String& Question = daGlobalIntl->UserMessages()->daDBGridDiscardChanges;
        if (MessageDlg(Question, mtConfirmation, mbYesNo, 0) == mrYes) DS->Cancel();
    } else {
        DS->Cancel();
    }
}

// Numeric field types are right-justified; every other type, and a null field, is left-justified.
TAlignment FieldAlignment(const TField* Field) {
    if (!Field) return taLeftJustify;
    switch (Field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return taRightJustify;
    default:
        return taLeftJustify;
    }
}

// ---- Columns --------------------------------------------------------------------------------------

TdaColumn::TdaColumn(TdaCustomDBGrid* AOwner, const String& AFieldName)
    : FFieldName(AFieldName), FGrid(AOwner) {}

TdaColumn::~TdaColumn() = default;

bool TdaColumn::IsDummy() const {
    // The dummy column is what name lookups return for unknown fields. Its setters do nothing and
    // its getters give empty values, so callers never test for null.
    return FGrid && this == FGrid->FDummyColumn.get();
}

TField* TdaColumn::FindField() const {
    // Null when there is no grid, data source or dataset, or when the column has no field name.
    TDataSet* DS = FGrid && FGrid->DataSource() ? FGrid->DataSource()->DataSet() : nullptr;
    return DS && !FFieldName.empty() ? DS->FindField(FFieldName) : nullptr;
}

// A column is read-only only when its Selected line has "T" in part 3. A field with no line is
// never read-only here.
bool TdaColumn::ReadOnly() const {
    String S;
    return !IsDummy() && daReadSelectedEntry(FGrid->Selected(), FFieldName, 3, S) && S == u"T";
}

void TdaColumn::SetReadOnly(bool Value) {
    if (IsDummy()) return;
    daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 3, Value ? u"T" : u"F");
}

// The title is chosen in this order: the field's label under UseTFields, then the Selected line's
// title, then the title remembered while the column was hidden, then the field's own label.
String TdaColumn::DisplayLabel() const {
    if (IsDummy()) return String();
    TField* F = FindField();
    if (FGrid->UseTFields() && F) return F->DisplayLabel();
    String S;
    if (daReadSelectedEntry(FGrid->Selected(), FFieldName, 2, S)) return S;
    if (!FDisplayLabel.empty()) return FDisplayLabel;
    return F ? F->DisplayLabel() : String();
}

void TdaColumn::SetDisplayLabel(const String& Value) {
    if (IsDummy()) return;
    // The lock makes LayoutChanged and ColWidthsChanged return at once while the line is
    // rewritten. SetColumnAttributes is then called directly, and the guard releases the lock even
    // on a throw.
    ++FGrid->FUpdateLock;
    TScopeExit Unlock([&] { --FGrid->FUpdateLock; });
    daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 2, Value);
    if (FGrid->UseTFields())
        if (TField* F = FindField()) F->SetDisplayLabel(Value);
    FGrid->SetColumnAttributes();
    FGrid->Invalidate();
    FDisplayLabel = Value;
}

// The same order as DisplayLabel, in characters. A width part that is not a number reads as 0.
int TdaColumn::DisplayWidth() const {
    if (IsDummy()) return 0;
    TField* F = FindField();
    if (FGrid->UseTFields() && F) return F->DisplayWidth();
    String S;
    if (daReadSelectedEntry(FGrid->Selected(), FFieldName, 1, S)) return StrToIntDef(S, 0);
    if (FDisplayWidth != 0) return FDisplayWidth;
    return F ? F->DisplayWidth() : 0;
}

// Value is in characters. It is also kept in FDisplayWidth, which DisplayWidth falls back on once
// the field's line is gone.
void TdaColumn::SetDisplayWidth(int Value) {
    if (IsDummy()) return;
    ++FGrid->FUpdateLock;
    TScopeExit Unlock([&] { --FGrid->FUpdateLock; });
    daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 1, IntToStr(Value));
    if (FGrid->UseTFields())
        if (TField* F = FindField()) F->SetDisplayWidth(Value);
    FGrid->SetColumnAttributes();
    FDisplayWidth = Value;
}

void TdaColumn::SetFooterValue(const String& Value) {
    // Only a real change repaints, and then only the footer strip.
    if (IsDummy() || Value == FFooterValue) return;
    FFooterValue = Value;
    FGrid->InvalidateFooter();
}

String TdaColumn::GroupName() const {
    String S;
    // Part 4 of the line. Neighbouring columns with the same name share a band in the title row
    // (see GroupNameCellRect).
    if (IsDummy() || !daReadSelectedEntry(FGrid->Selected(), FFieldName, 4, S)) return String();
    return S;
}

void TdaColumn::SetGroupName(const String& Value) {
    if (IsDummy()) return;
    ++FGrid->FUpdateLock;
    TScopeExit Unlock([&] { --FGrid->FUpdateLock; });
    daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 4, Value);
    FGrid->Invalidate();
}

void TdaColumn::SetSearchValue(const String& Value) {
    if (IsDummy()) return;
    FSearchValue = Value;
}

int TdaColumn::Index() const {
    if (IsDummy()) return -1;
    // The position of the field's line in Selected, not the grid column. It is -1 for a field with
    // no line, even when a TFields grid shows it.
    return SelectedLineOf(FGrid->Selected(), FFieldName);
}

void TdaColumn::SetIndex(int Value) {
    // The lock's scope ends before LayoutChanged, which would return at once under a lock.
    // FUpdatingColWidths keeps ColWidthsChanged from writing the new widths back into the lines
    // during the layout.
    if (IsDummy()) return;
    {
        ++FGrid->FUpdateLock;
        TScopeExit Unlock([&] { --FGrid->FUpdateLock; });
        daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 5, IntToStr(Value));
        if (FGrid->UseTFields())
            if (TField* F = FindField()) F->SetIndex(Value);
    }
    // The recorded proportional widths are those of the old order: taken anew from the lines.
    FGrid->ResetProportionalWidths();
    ++FGrid->FUpdatingColWidths;
    TScopeExit Lower([&] { --FGrid->FUpdatingColWidths; });
    FGrid->LayoutChanged();
}

// Moves the column object between FColItems (shown) and FSavedColItems (hidden); both lists are
// owned by the grid. Nothing is laid out again here: SetVisible does that.
void TdaColumn::MakeVisible(bool Value) {
    if (IsDummy()) return;
    ++FGrid->FUpdateLock;
    TScopeExit Unlock([&] { --FGrid->FUpdateLock; });
    FVisible = Value;
    auto& Shown = FGrid->FColItems;
    auto& Hidden = FGrid->FSavedColItems;
    if (Value) {
        auto It = std::find(Hidden.begin(), Hidden.end(), this);
        if (It != Hidden.end()) {
            Hidden.erase(It);
            Shown.push_back(this);
        }
    } else {
        // Hiding deletes the Selected line, so the width and title are copied into the column
        // first, where DisplayWidth and DisplayLabel fall back on them.
        FDisplayWidth = DisplayWidth();
        FDisplayLabel = DisplayLabel();
        auto It = std::find(Shown.begin(), Shown.end(), this);
        if (It != Shown.end()) {
            Shown.erase(It);
            Hidden.push_back(this);
        }
    }
    daEditSelectedEntry(FGrid, FGrid->Selected(), FFieldName, -1, 6, Value ? u"T" : u"F");
    // With TFields the field map follows the fields' own visibility.
    if (FGrid->UseTFields() && FGrid->DataSource() && FGrid->DataSource()->DataSet())
        if (TField* F = FGrid->DataSource()->DataSet()->FindField(FFieldName)) F->SetVisible(Value);
}

void TdaColumn::SetVisible(bool Value) {
    MakeVisible(Value);
    // The columns are new ones: ApplySelected drops the proportional widths recorded for the old
    // ones first, else each column after a hidden one would take its left neighbour's width. A
    // grid of the dataset's fields without a Selected list has no list to apply: it lays out the
    // fields as they now show.
    if (FGrid->UseTFields() && FGrid->Selected()->Count() == 0)
        FGrid->LayoutChanged();
    else
        FGrid->ApplySelected();
}

// ---- Line colours ---------------------------------------------------------------------------------

void TdaGridLineColors::Changed() {
    // Any colour change repaints the whole grid.
    if (FGrid) FGrid->Invalidate();
}

void TdaGridLineColors::Published(TPublisher<TdaGridLineColors>& P) {
    using T = TdaGridLineColors;
    P.Property(u"DataColor", &T::DataColor, &T::SetDataColor).Default(clSilver);
    P.Property(u"HighlightColor", &T::HighlightColor, &T::SetHighlightColor).Default(clBtnHighlight);
    P.Property(u"ShadowColor", &T::ShadowColor, &T::SetShadowColor).Default(clBtnShadow);
    P.Property(u"FixedColor", &T::FixedColor, &T::SetFixedColor).Default(clBlack);
    P.Property(u"GroupingColor", &T::GroupingColor, &T::SetGroupingColor).Default(clBlack);
}
// Assigns and then repaints, even when the colour is unchanged.
void TdaGridLineColors::SetDataColor(TColor Value) {
    FDataColor = Value, Changed();
}
void TdaGridLineColors::SetHighlightColor(TColor Value) {
    FHighlightColor = Value, Changed();
}
void TdaGridLineColors::SetShadowColor(TColor Value) {
    FShadowColor = Value, Changed();
}
void TdaGridLineColors::SetFixedColor(TColor Value) {
    FFixedColor = Value, Changed();
}
void TdaGridLineColors::SetGroupingColor(TColor Value) {
    FGroupingColor = Value, Changed();
}

// ---- Creation -------------------------------------------------------------------------------------

namespace {
TdaDBGridOptions OptionsOfBits(unsigned Bits) {
    TdaDBGridOptions O;
    for (int I = 0; I <= int(dgDblClickColSizing); ++I)
        if (Bits & (1u << I)) O.Include(TdaDBGridOption(I));
    return O;
}
} // namespace

TdaCustomDBGrid::TdaCustomDBGrid(TComponent* AOwner) : TCustomGrid(AOwner) {
    // The grid draws its own cells. The base options are set directly here, not derived from
    // FOptions through WriteOptions.
    TCustomGrid::SetDefaultDrawing(false);
    FOptions = OptionsOfBits(DefaultGridOptionBits);
    SetScrollBars(StdCtrls::ssHorizontal);
    TCustomGrid::SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing,
                             goColMoving, goEditing, goTabs});
    SetRowCount(2);
    SetColCount(2);
    FDataLink = std::make_unique<TdaGridDataLink>(this);
    SetColor(clWindow);
    SetParentColor(false);
    FTitleFont = std::make_unique<TFont>();
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = [this](TObject* Sender) { TitleFontChanged(Sender); };
    FSelected = std::make_unique<TStringList>();
    FControlType = std::make_unique<TStringList>();
    FPictureMasks = std::make_unique<TStringList>();
    FRegexMasks = std::make_unique<TStringList>();
    // The dummy column starts hidden and stays out of both column lists.
    FDummyColumn = std::make_unique<TdaColumn>(this, String());
    FDummyColumn->FVisible = false;
    FLineColors = std::make_unique<TdaGridLineColors>(this);
    // A 1x1 bitmap as the buffered paint surface; Canvas returns it whenever the grid does not
    // paint directly.
    FPaintBitmap = std::make_unique<TBitmap>(1, 1);
    FPaintOptions = std::make_unique<TdaGridPaintOptions>(this, FPaintBitmap.get());
    OpenURL = [](const String& Link) { ShellOpen(Link); };
}

TdaCustomDBGrid::~TdaCustomDBGrid() {
    // The keyboard hook serves the grid that holds the focus. A grid freed while the focus is in
    // it gets no focus-exit to remove it, so it goes here; it stays while another grid keeps the
    // focus, which still needs it.
    if (KeyboardHookInstalled()) {
        // Walks up from the active control to the first grid among its parents, which is the grid
        // that holds the focus.
        TWinControl* Active = Screen ? Screen->ActiveControl() : nullptr;
        TdaCustomDBGrid* Holder = nullptr;
        for (TWinControl* C = Active; C && !Holder; C = C->Parent())
            Holder = dynamic_cast<TdaCustomDBGrid*>(C);
        if (!Holder || Holder == this || FFocused) RemoveKeyboardHook();
    }
    // Each member is set to null before its delete, so the removal notification sent during the
    // delete matches nothing in Notification.
    delete std::exchange(FFormGridFilterTypes, nullptr);
    delete std::exchange(FSearchEditor, nullptr);
    FreeHintWindow();
    delete std::exchange(FIndicatorButton, nullptr);
    // Letting go of the data source tells the link, which must not lay out a grid on its way out.
    FDataLink->FGrid = nullptr;
    FDataLink.reset();
    FreeColItems();
}

void TdaCustomDBGrid::FreeColItems() {
    // The grid owns every column in both lists.
    for (TdaColumn* C : FColItems)
        delete C;
    for (TdaColumn* C : FSavedColItems)
        delete C;
    FColItems.clear();
    FSavedColItems.clear();
}

void TdaCustomDBGrid::CreateWnd() {
    // LayoutChanged returns without a handle, so the layout is done again once the window exists.
    TCustomGrid::CreateWnd();
    LayoutChanged();
    UpdateScrollBar();
    CheckRowChanged();
}

void TdaCustomDBGrid::Loaded() {
    // LayoutChanged is skipped while loading, so the loaded settings are laid out here.
    TCustomGrid::Loaded();
    LayoutChanged();
}

void TdaCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGrid::Notification(AComponent, Operation);
    // Every component the grid points at but does not own is forgotten when it is freed, including
    // the controls cached per column.
    if (Operation != opRemove) return;
    if (FDataLink && AComponent == DataSource()) SetDataSource(nullptr);
    if (AComponent == FIndicatorButton) FIndicatorButton = nullptr;
    if (AComponent == FImageList) FImageList = nullptr;
    if (AComponent == FTitleImageList) FTitleImageList = nullptr;
    if (AComponent == static_cast<TComponent*>(FFormGridFilterTypes)) FFormGridFilterTypes = nullptr;
    if (AComponent == static_cast<TComponent*>(FSearchEditor)) FSearchEditor = nullptr;
    // An in-cell control freed before the grid is forgotten.
    if (AComponent == FCurrentCustomEdit) FCurrentCustomEdit = nullptr;
    if (AComponent == static_cast<TComponent*>(FDateTimePicker)) FDateTimePicker = nullptr;
    for (TdaCacheColInfoItem& Item : FCacheColInfo)
        if (Item.CustomControl == AComponent) Item.CustomControl = nullptr;
}

void TdaCustomDBGrid::SetDataSource(TDataSource* Value) {
    // The new source is asked for a free notification so Notification can drop it. LinkActive lays
    // out the grid for the link's new state.
    if (Value == DataSource()) return;
    if (DataSource()) DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value) Value->FreeNotification(this);
    LinkActive(FDataLink->Active());
}

// ---- Measuring ------------------------------------------------------------------------------------

int TdaCustomDBGrid::TextHeightW(TFont* AFont) const {
    // Measured on a throwaway bitmap, so it works before the grid has a window.
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(AFont);
    return B.Canvas()->TextHeight(u"W");
}

int TdaCustomDBGrid::CharWidth0() const {
    // The width of "0" in the grid's font: the unit of every width given in characters.
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font());
    return B.Canvas()->TextWidth(u"0");
}

TCanvas* TdaCustomDBGrid::GridCanvas() const {
    return Canvas();
}

bool TdaCustomDBGrid::PaintsDirectly() const {
    // Painting a copy always uses the buffer. Otherwise the grid paints directly when
    // AlternatePaintBuffering is set, when it is right to left, or when the global paint style
    // asks for a dynamic device context.
    if (ControlState().Contains(csPaintCopy)) return false;
    return AlternatePaintBuffering || UseRightToLeftAlignment() ||
           (daGlobalIntl && daGlobalIntl->GridPaintStyle() == gpsDynamicDeviceContext);
}

TCanvas* TdaCustomDBGrid::Canvas() const {
    // While the drag image is drawn, every drawing through Canvas lands in that image.
    if (FDrawingDragImage && FDragImage) return FDragImage->Canvas();
    return PaintsDirectly() ? TCustomGrid::Canvas() : FPaintBitmap->Canvas();
}

// ---- Options and simple properties ----------------------------------------------------------------

void TdaCustomDBGrid::SetOptions(TdaDBGridOptions Value) {
    WriteOptions(Value);
}

// The grid's own options are turned into the base grid's options. Row select turns off base
// editing, and the fixed horizontal line shows unless dgRowLinesDisableFixed is set.
void TdaCustomDBGrid::WriteOptions(TdaDBGridOptions Value) {
    if (Value == FOptions) return;
    TGridOptions B;
    if (Value.Contains(dgColLines)) B.Include(goFixedVertLine), B.Include(goVertLine);
    if (Value.Contains(dgRowLines)) B.Include(goHorzLine);
    if (!Value.Contains(dgRowLinesDisableFixed)) B.Include(goFixedHorzLine);
    if (Value.Contains(dgColumnResize)) B.Include(goColSizing), B.Include(goColMoving);
    if (Value.Contains(dgRowResize)) B.Include(goRowSizing);
    if (Value.Contains(dgTabs)) B.Include(goTabs);
    if (Value.Contains(dgRowSelect)) B.Include(goRowSelect);
    if (Value.Contains(dgEditing) && !Value.Contains(dgRowSelect)) B.Include(goEditing);
    if (Value.Contains(dgAlwaysShowEditor)) B.Include(goAlwaysShowEditor);
    TCustomGrid::SetOptions(B);
    const TdaDBGridOptions Old = FOptions;
    FOptions = Value;
    auto Changed = [&](TdaDBGridOption O) { return Old.Contains(O) != Value.Contains(O); };
    if (Changed(dgWordWrap)) {
        if (TdaInplaceEdit* E = Editor()) E->SetWordWrap(Value.Contains(dgWordWrap));
        Invalidate();
    }
    // The indicator shifts every data column by one, so the recorded proportional widths no longer
    // match their columns.
    if (Changed(dgIndicator)) OrigColWidths.clear();
    // Any change among these options lays the grid out once.
    for (TdaDBGridOption O :
         {dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColLines, dgRowLines, dgRowSelect,
          dgAlwaysShowSelection, dgPerfectRowFit, dgShowFooter, dgProportionalColResize})
        if (Changed(O)) {
            LayoutChanged();
            break;
        }
}

void TdaCustomDBGrid::SetTitleAlignment(TAlignment Value) {
    if (Value == FTitleAlignment) return;
    FTitleAlignment = Value;
    LayoutChanged();
}

void TdaCustomDBGrid::SetTitleLines(int Value) {
    // Values below 1 are ignored.
    if (Value < 1 || Value == FTitleLines) return;
    FTitleLines = Value;
    LayoutChanged();
}

void TdaCustomDBGrid::SetTitleButtons(bool Value) {
    if (Value == FTitleButtons) return;
    FTitleButtons = Value;
    Invalidate();
}

void TdaCustomDBGrid::SetTitleFont(TFont* Value) {
    FTitleFont->Assign(Value);
    LayoutChanged();
}

void TdaCustomDBGrid::TitleFontChanged(TObject*) {
    // A title font change made by the program turns ParentFont off. One made while loading, or by
    // CMParentFontChanged (FSelfChangingTitleFont), leaves it on.
    if (!FSelfChangingTitleFont && !ComponentState().Contains(csLoading)) SetParentFont(false);
    if (FOptions.Contains(dgTitles)) LayoutChanged();
}

void TdaCustomDBGrid::CMFontChanged(TMessage& Message) {
    TCustomGrid::CMFontChanged(Message);
    LayoutChanged();
}

void TdaCustomDBGrid::CMParentFontChanged(TMessage& Message) {
    TCustomGrid::CMParentFontChanged(Message);
    if (!ParentFont()) return;
    // The titles follow the parent's font too; that copy is no choice of the program's, so it
    // keeps ParentFont on.
    FSelfChangingTitleFont = true;
    TScopeExit Lower([&] { FSelfChangingTitleFont = false; });
    FTitleFont->Assign(Font());
    LayoutChanged();
}

void TdaCustomDBGrid::SetTitleColor(TColor Value) {
    if (Value == FTitleColor) return;
    FTitleColor = Value;
    Invalidate();
}

void TdaCustomDBGrid::SetRowHeightPercent(int Value) {
    // 0 or less means 100. The value also becomes MinRowHeightPercent, the floor that
    // ApplyDraggedRowHeight keeps dragged rows above.
    if (Value <= 0) Value = 100;
    MinRowHeightPercent = Value;
    if (Value == FRowHeightPercent) return;
    FRowHeightPercent = Value;
    LayoutChanged();
}

void TdaCustomDBGrid::RestoreRowHeights() {
    // Returns to the percent last set through SetRowHeightPercent.
    FRowHeightPercent = MinRowHeightPercent;
    LayoutChanged();
}

void TdaCustomDBGrid::SetFooterColor(TColor Value) {
    if (Value == FFooterColor) return;
    FFooterColor = Value;
    LayoutChanged();
}
void TdaCustomDBGrid::SetFooterCellColor(TColor Value) {
    if (Value == FFooterCellColor) return;
    FFooterCellColor = Value;
    LayoutChanged();
}
void TdaCustomDBGrid::SetFooterHeight(int Value) {
    // Negative values become 0, which means automatic: GetClientRect then uses the font's text
    // height plus 6.
    Value = std::max(Value, 0);
    if (Value == FFooterHeight) return;
    FFooterHeight = Value;
    LayoutChanged();
}

void TdaCustomDBGrid::SetShowSearchRow(bool Value) {
    // There is no equality check, so every call lays the grid out again.
    FShowSearchRow = Value;
    LayoutChanged();
}

void TdaCustomDBGrid::SetGroupFieldName(const String& Value) {
    if (Value == FGroupFieldName) return;
    FGroupFieldName = Value;
    // Clearing the group field also clears the first column's flags.
    if (Value.empty() && !FColItems.empty()) FColItems[0]->ColumnFlags.clear();
    Invalidate();
}

void TdaCustomDBGrid::SetShowVertScrollBar(bool Value) {
    FShowVertScrollBar = Value;
    // With a window, the system bar is shown or hidden at once and its range is set again.
    if (HandleAllocated()) {
        ShowScrollBar(WindowHandle(), SB_VERT, Value);
        UpdateScrollBar();
    }
    PlaceIndicatorButton();
    Invalidate();
}

void TdaCustomDBGrid::SetShowHorzScrollBar(bool Value) {
    FShowHorzScrollBar = Value;
    // Proportional widths always fill the width, so they never get a horizontal bar.
    SetScrollBars(Value && !ProportionalResizeActive() ? StdCtrls::ssHorizontal : StdCtrls::ssNone);
}

void TdaCustomDBGrid::SetIndicatorColor(TIndicatorColorType Value) {
    FIndicatorColor = Value;
    // icYellow gives a yellow indicator icon; every other value gives black.
    SetIndicatorIconColor(Value == icYellow ? clYellow : clBlack);
}

void TdaCustomDBGrid::SetIndicatorIconColor(TColor Value) {
    FIndicatorIconColor = Value;
    InvalidateCurrentRow();
}

void TdaCustomDBGrid::SetLineStyle(TdaGridLineStyle Value) {
    FLineStyle = Value;
    Invalidate();
}
void TdaCustomDBGrid::SetHideAllLines(bool Value) {
    FHideAllLines = Value;
    Invalidate();
}
void TdaCustomDBGrid::SetPadColumnStyle(TdaPadColumnStyle Value) {
    FPadColumnStyle = Value;
    Invalidate();
}

void TdaCustomDBGrid::SetRowOffset(int Value) {
    // Only a change of parity flips AlternatingEven, so each record keeps its stripe colour.
    // Example: 0 to 3 flips it; 0 to 2 does not.
    if ((Value & 1) != (FRowOffset & 1)) AlternatingEven = !AlternatingEven;
    FRowOffset = Value;
    Invalidate();
}

void TdaCustomDBGrid::SetUseTFields(bool Value) {
    // The columns change their source, so the proportional widths recorded for the old ones are
    // dropped.
    if (Value == FUseTFields) return;
    FUseTFields = Value;
    OrigColWidths.clear();
    LayoutChanged();
}

bool TdaCustomDBGrid::ProportionalResizeActive() const {
    // Proportional widths apply only to columns from the Selected list.
    return !FUseTFields && FOptions.Contains(dgProportionalColResize);
}

// ---- Columns and fields ---------------------------------------------------------------------------

TdaColumn* TdaCustomDBGrid::ColumnByName(const String& Name) const {
    // Shown columns are searched first, then hidden ones, ignoring case; the result is the dummy
    // column, never null.
    for (TdaColumn* C : FColItems)
        if (daSameText(C->FieldName(), Name)) return C;
    for (TdaColumn* C : FSavedColItems)
        if (daSameText(C->FieldName(), Name)) return C;
    return FDummyColumn.get();
}

TdaColumn* TdaCustomDBGrid::ColumnOfDataCol(int DataCol) const {
    // A data column is a grid column minus the indicator offset. It goes through the field map
    // when one exists, otherwise through the order of the Selected lines. Any out-of-range value
    // gives the dummy column.
    if (FDataLink->FieldCount() > 0) {
        TField* F = FDataLink->Fields(DataCol);
        return F ? ColumnByName(F->FieldName()) : FDummyColumn.get();
    }
    if (DataCol < 0 || DataCol >= FSelected->Count()) return FDummyColumn.get();
    return ColumnByName(daSplitTabs(FSelected->Strings(DataCol))[0]);
}

String TdaCustomDBGrid::FieldName(int ACol) const {
    // Takes a grid column, indicator included, unlike ColumnOfDataCol.
    const int DataCol = ACol - FIndicatorOffset;
    if (FDataLink->Active()) {
        TField* F = FDataLink->Fields(DataCol);
        return F ? F->FieldName() : String();
    }
    if (DataCol < 0 || DataCol >= FSelected->Count()) return String();
    return daSplitTabs(FSelected->Strings(DataCol))[0];
}

TField* TdaCustomDBGrid::SelectedField() const {
    return FDataLink->Fields(SelectedIndex());
}

void TdaCustomDBGrid::SetSelectedField(TField* Value) {
    // Every index is tried, so if a field is mapped twice the last match wins.
    for (int I = 0; I < FDataLink->FieldCount(); ++I)
        if (FDataLink->Fields(I) == Value) SetSelectedIndex(I);
}

void TdaCustomDBGrid::SetSelectedIndex(int Value) {
    const int Target = Value + FIndicatorOffset;
    // Only a data column lying in the fixed part takes the path below. Every other value goes to
    // SelectColumn, negative and out-of-range ones included.
    if (Value < 0 || Target >= FixedCols() || Value >= FDataLink->FieldCount()) {
        SelectColumn(Value);
        return;
    }
    // The program may make a fixed column current, though neither keys nor clicks reach it.
    if (FDataLink->Active()) FDataLink->UpdateRecord();
    HideControls();
    {
        TFlagScope Reach(FReachingFixedCol);
        SetCol(Target);
    }
    InvalidateEditor();
    ColEnter();
}

// Empty for a column with no mapped field.
String TdaCustomDBGrid::GetFieldValue(int DataCol) {
    TField* F = FDataLink->Fields(DataCol);
    return F ? F->DisplayText() : String();
}

// ---- Layout ---------------------------------------------------------------------------------------

void TdaCustomDBGrid::LayoutChanged() {
    // Skipped while loading, without a window, or under FUpdateLock. The lock is held for the
    // whole layout, so the setters it calls cannot start another one.
    if (ComponentState().Contains(csLoading) || !HandleAllocated() || FUpdateLock != 0) return;
    ++FUpdateLock;
    TScopeExit Unlock([&] { --FUpdateLock; });
    {
        ++FUpdatingColWidths;
        TScopeExit Lower([&] { --FUpdatingColWidths; });
        FTitleOffset = 0;
        // Proportional widths always fill the width: a horizontal bar set before they took over goes.
        if (FShowHorzScrollBar && ProportionalResizeActive() &&
            (ScrollBars() == StdCtrls::ssHorizontal || ScrollBars() == StdCtrls::ssBoth))
            SetShowHorzScrollBar(FShowHorzScrollBar);
        if (FOptions.Contains(dgTitles)) FTitleOffset = 1;
        UpdateRowHeights();
        FIndicatorOffset = FOptions.Contains(dgIndicator) ? 1 : 0;
        FDataLink->ClearMapping();
        if (FDataLink->Active()) DefineFieldMap();
        int N = FDataLink->FieldCount();
        // With no field map, the Selected lines still give the column count, so a closed dataset
        // still shows one column per line.
        if (!FUseTFields && N == 0) N = FSelected->Count();
        // Fewer fixed columns first: one data column without the indicator leaves room for none.
        if (FIndicatorOffset < ColCount()) SetFixedCols(FIndicatorOffset);
        // There is always at least one data column.
        SetColCount(std::max(N, 1) + FIndicatorOffset);
        SetFixedCols(FIndicatorOffset);
        if (FIndicatorOffset) SetColWidths(0, FIndicatorWidth);
        HideControls();
        UpdateRowCount();
        // SetColumnAttributes may change the widths, and with them the horizontal bar and the room
        // for rows; if the count of visible rows moved, the rows are counted again.
        const int Visible = VisibleRowCount();
        SetColumnAttributes();
        if (VisibleRowCount() != Visible) UpdateRowCount();
        UpdateFooterIfNeeded();
    }
    // Runs after FUpdatingColWidths is lowered again.
    UpdateActiveRecord();
    ClearURLPaint();
    if (AllowPerfectFit()) DoPerfectFit();
    Invalidate();
}

bool TdaCustomDBGrid::AllowPerfectFit() const {
    const TComponentState S = ComponentState();
    return S.Contains(csDesigning) && !S.Contains(csLoading) && Align() != alTop && Align() != alBottom &&
           Align() != alClient && FOptions.Contains(dgPerfectRowFit);
}

bool TdaCustomDBGrid::NeedsHorzScrollBar() const {
    // Example: widths 11, 64 and 64 with 1-pixel lines give 142, plus 1 without a vertical bar,
    // 143. At a Width of 140, a bar is needed if the scroll bars allow a horizontal one.
    int W = 0;
    const int Line = FOptions.Contains(dgColLines) ? GridLineWidth() : 0;
    for (int I = 0; I < ColCount(); ++I)
        W += ColWidths(I) + Line;
    const bool VertBar =
        HandleAllocated() &&
        (GetWindowLong(const_cast<TdaCustomDBGrid*>(this)->Handle(), GWL_STYLE) & WS_VSCROLL);
    W += VertBar ? GetSystemMetrics(SM_CXVSCROLL) + 1 : 1;
    return W > Width() && (ScrollBars() == StdCtrls::ssHorizontal || ScrollBars() == StdCtrls::ssBoth);
}

namespace {

// The top of the grid's last row, client coordinates, as if every row were shown.
int LastRowTop(const TCustomGrid& Grid, bool Lines) {
    // Sums the height and line of every row but the last.
    int Top = 0;
    for (int R = 0; R + 1 < Grid.RowCount(); ++R)
        Top += Grid.RowHeights(R) + (Lines ? Grid.GridLineWidth() : 0);
    return Top;
}

} // namespace

bool TdaCustomDBGrid::DoPerfectFit() {
    const bool Lines = FOptions.Contains(dgRowLines);
    const int Row = DefaultRowHeight();
    // Sum is the bottom of the last row when that row has the default height.
    const int Sum = LastRowTop(*this, Lines) + Row + 1;
    const bool Bar = NeedsHorzScrollBar();
    // The border allowance of a sunken (3-D) frame, the only frame the grids have here.
    const int B = 5 - (Bar ? 0 : 1);
    const int Old = Height();
    if (Bar) {
        const int BarH = GetSystemMetrics(SM_CYHSCROLL);
        // The same rule as below, with room for the bar.
        if (Height() < Sum + BarH + Row + B - 1) SetHeight(Sum + BarH + B - 1);
    } else if (Height() < Sum + Row + B) {
        SetHeight(Sum + B);
    }
    return Height() != Old;
}

bool TdaCustomDBGrid::DoShrinkToFit() {
    const bool Lines = FOptions.Contains(dgRowLines);
    // The last row with its line, inside the frame (above and below): a height that ends two
    // pixels below it would cut the row off inside a sunken frame and lose it.
    const int Frame = NonClientMargins().Top;
    // Only shrinks. The bottom of the last row with its line, the frame on both sides, the
    // horizontal bar if any, and the footer.
    int H = LastRowTop(*this, Lines) + RowHeights(RowCount() - 1) + (Lines ? GridLineWidth() : 0) + 2 * Frame;
    if (NeedsHorzScrollBar()) H += GetSystemMetrics(SM_CYHSCROLL);
    H += GetEffectiveFooterHeight();
    if (H >= Height()) return false;
    SetHeight(H);
    return true;
}

// ---- The indicator button --------------------------------------------------------------------------

void TdaIButton::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Keeps the button at the grid's top-left corner (left and top never above 0), or the mirrored
    // corner when right to left. A change of size outside loading makes the indicator column one
    // pixel narrower than the button and lays the grid out again.
    const int OldWidth = Width(), OldHeight = Height();
    auto* Grid = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this));
    // The corner of a right-to-left grid is its top right one.
    const int Left = Grid && Grid->UseRightToLeftAlignment()
                         ? Grid->ClientMirrored(Bounds(0, 0, AWidth, AHeight)).Left
                         : std::min(ALeft, 0);
    TSpeedButton::SetBounds(Left, std::min(ATop, 0), AWidth, AHeight);
    if ((Width() == OldWidth && Height() == OldHeight) || ComponentState().Contains(csLoading)) return;
    if (Grid) {
        Grid->FIndicatorWidth = Width() - 1;
        Grid->LayoutChanged();
    }
}

void TdaIButton::Loaded() {
    // SetBounds skips the grid while loading, so the grid is told here once the button is loaded.
    TSpeedButton::Loaded();
    if (auto* Grid = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this))) {
        Grid->SetIndicatorButton(this);
        Grid->FIndicatorWidth = Width() - 1;
    }
}

void TdaCustomDBGrid::PlaceIndicatorButton() {
    // Right to left the corner moves with the client's right edge.
    if (FIndicatorButton && UseRightToLeftAlignment())
        FIndicatorButton->SetBounds(0, 0, FIndicatorButton->Width(), FIndicatorButton->Height());
}

void TdaCustomDBGrid::SetIndicatorButton(TdaIButton* Value) {
    // The grid does not own the button; the free notification lets Notification forget it.
    if (Value == FIndicatorButton) return;
    FIndicatorButton = Value;
    if (Value) {
        Value->FreeNotification(this);
        FIndicatorWidth = Value->Width() - 1;
    }
    LayoutChanged();
}

int TdaCustomDBGrid::RowLineHeight() {
    // The height of "W" plus 2, plus 1 when a horizontal line is drawn: row lines are on, or the
    // fixed line is not turned off.
    const bool Lines = FOptions.Contains(dgRowLines) || !FOptions.Contains(dgRowLinesDisableFixed);
    return TextHeightW(Font()) + 2 + (Lines ? 1 : 0);
}

void TdaCustomDBGrid::ApplyDraggedRowHeight(int ARow) {
    const int Line = std::max(RowLineHeight(), 1);
    const int Room = ClientHeight() - (FOptions.Contains(dgTitles) ? RowHeights(0) : 0) - 1;
    const int H = std::max(std::min(RowHeights(ARow), Room), 1);
    const int P = std::max(int(std::lround(H * 100.0 / Line)), MinRowHeightPercent);
    SetRowHeights(ARow, P == FRowHeightPercent ? int(std::lround(Line * MinRowHeightPercent / 100.0)) : H);
    // Not through the setter: that would make the dragged size the new minimum.
    FRowHeightPercent = P;
    LayoutChanged();
}

void TdaCustomDBGrid::UpdateRowHeights() {
    const int Line = RowLineHeight();
    // The default row height is the line height times the percent, truncated. Example: 18 * 150 /
    // 100 = 27.
    const int H = Line * FRowHeightPercent / 100;
    if (H != DefaultRowHeight()) SetDefaultRowHeight(H);
    if (FOptions.Contains(dgTitles)) {
        // Inside a host grid, each title line is one body line with a pixel between lines.
        // Otherwise each is the title font's height, plus 4 in all.
        int T = dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this))
                    ? Line * FTitleLines + FTitleLines - 1
                    : TextHeightW(FTitleFont.get()) * FTitleLines + 4;
        if (FShowSearchRow) T += SearchRowHeight();
        if (!FOptions.Contains(dgRowLines)) T += 1;
        // The title row holds the corner button.
        if (FOptions.Contains(dgIndicator) && FIndicatorButton) {
            T = std::max(T, FIndicatorButton->Height());
            T += FOptions.Contains(dgRowLines) ? -1 : 1;
        }
        SetRowHeights(0, T);
    }
}

void TdaCustomDBGrid::DefineFieldMap() {
    // Under UseTFields each visible field is mapped in dataset order. Otherwise the Selected lines
    // are mapped in order, and lines naming a field the dataset lacks are deleted.
    TDataSet* DS = FDataLink->DataSet();
    if (!DS) return;
    if (FUseTFields) {
        for (int I = 0; I < DS->FieldCount(); ++I)
            if (DS->Fields()[I]->Visible()) FDataLink->AddMapping(DS->Fields()[I]->FieldName());
    } else {
        int I = 0;
        while (I < FSelected->Count()) {
            const String Name = daSplitTabs(FSelected->Strings(I))[0];
            if (FDataLink->Active() && !DS->FindField(Name)) {
                FSelected->Delete(I);
                continue;
            }
            FDataLink->AddMapping(Name);
            ++I;
        }
    }
    // The column objects are built again. Each copies its remembered state from the old column of
    // the same name; a new name copies the dummy's empty values.
    std::vector<TdaColumn*> Shown, Hidden;
    for (int I = 0; I < FDataLink->FieldCount(); ++I) {
        const String Name = FDataLink->Fields(I)->FieldName();
        TdaColumn* Old = ColumnByName(Name);
        auto* C = new TdaColumn(this, Name);
        C->FFooterValue = Old->FFooterValue;
        C->DisableSizing = Old->DisableSizing;
        C->FSearchValue = Old->FSearchValue;
        C->FDisplayWidth = Old->FDisplayWidth;
        C->FDisplayLabel = Old->FDisplayLabel;
        (C->Visible() ? Shown : Hidden).push_back(C);
    }
    // Columns hidden by the program keep their remembered title and width.
    for (TdaColumn* C : FSavedColItems)
        if (!C->Visible() && std::none_of(Shown.begin(), Shown.end(), [&](TdaColumn* S) {
                return daSameText(S->FieldName(), C->FieldName());
            })) {
            auto* Keep = new TdaColumn(this, C->FieldName());
            Keep->FVisible = false;
            Keep->FDisplayWidth = C->FDisplayWidth;
            Keep->FDisplayLabel = C->FDisplayLabel;
            Keep->FFooterValue = C->FFooterValue;
            Hidden.push_back(Keep);
        }
    // The old objects are freed only now: ColumnByName above still read them.
    FreeColItems();
    FColItems = std::move(Shown);
    FSavedColItems = std::move(Hidden);
}

void TdaCustomDBGrid::SetColumnAttributes() {
    // Computes each column's width in pixels. Under UseTFields it is the width of "0" times
    // DisplayWidth, plus 4, or 64 without a field. Otherwise it is the line's width part times the
    // width of "0", plus 4. Example: width "10" with a "0" of 7 pixels gives 74.
    TDataSet* DS = FDataLink->DataSet();
    if (!DS) return;
    const int N = FUseTFields ? FDataLink->FieldCount() : FSelected->Count();
    BuildColumnInfoCache();
    const bool Proportional = ProportionalResizeActive();
    // The first proportional pass, with nothing recorded, records the computed widths as the base
    // proportions. Later passes record the widths the columns have now.
    const bool Recording = Proportional && OrigColWidths.empty();
    if (Proportional && !Recording) {
        OrigColWidths.assign(size_t(N + 1), 0);
        for (int I = 0; I < N && I + FIndicatorOffset < ColCount(); ++I)
            OrigColWidths[size_t(I)] = ColWidths(I + FIndicatorOffset);
    } else if (Recording) {
        OrigColWidths.assign(size_t(N + 1), 0);
    }
    TBitmap Measure(1, 1);
    TCanvas* MC = Measure.Canvas();
    MC->Font()->Assign(Font());
    const int W0 = MC->TextWidth(u"0");
    std::vector<bool> TabStops(size_t(ColCount()), false);
    ++FUpdatingColWidths;
    TScopeExit Lower([&] { --FUpdatingColWidths; });
    for (int I = 0; I < N && I + FIndicatorOffset < ColCount(); ++I) {
        TField* F = nullptr;
        std::vector<String> Parts;
        if (FUseTFields) {
            F = FDataLink->Fields(I);
        } else {
            Parts = daSplitTabs(FSelected->Strings(I));
            F = DS->FindField(Parts[0]);
        }
        int W;
        if (FUseTFields)
            W = F ? W0 * F->DisplayWidth() + 4 : 64;
        else {
            // A line with no width part throws EListError.
            if (Parts.size() < 2) throw EListError(Format(u"List index out of bounds (%d)", {1}));
            W = StrToInt(Parts[1]) * W0 + 4;
        }
        // The width grows to fit the widest title line, where "~" breaks a title into lines:
        // "Unit~Price" is measured as "Unit" and as "Price".
        if (!Proportional && FOptions.Contains(dgTitles) && !FOptions.Contains(dgNoLimitColSize)) {
            String Title = FUseTFields        ? (F ? F->DisplayLabel() : String())
                           : Parts.size() > 2 ? Parts[2]
                           : F                ? F->DisplayLabel()
                                              : String();
            MC->Font()->Assign(FTitleFont.get());
            for (const String& Line : daSplitTabs(StringReplace(Title, u"~", u"\t", {rfReplaceAll})))
                W = std::max(W, MC->TextWidth(Line) + 4);
            MC->Font()->Assign(Font());
        }
        if (Recording)
            OrigColWidths[size_t(I)] = W;
        else if (!Proportional)
            SetColWidths(I + FIndicatorOffset, W);
        // A column is a tab stop when its field is writable, the column is not read-only, and the
        // field is not calculated unless FEditCalculated is set.
        if (F)
            TabStops[size_t(I + FIndicatorOffset)] = !F->ReadOnly() &&
                                                     !ColumnByName(F->FieldName())->ReadOnly() &&
                                                     (FEditCalculated || !F->Calculated());
    }
    FTabStops = std::move(TabStops);
    if (Proportional && N > 0) ApplyProportionalWidths();
}

void TdaCustomDBGrid::ApplyProportionalWidths() {
    // Shares the room among the columns after the one being sized (all of them when none is), in
    // proportion to OrigColWidths. The last column takes what is left, so the row fills the width
    // exactly. Each width is written back into its Selected line in characters.
    const int N = FSelected->Count();
    if (FUseTFields || N == 0 || int(OrigColWidths.size()) < N) return;
    ++FUpdatingColWidths;
    TScopeExit Lower([&] { --FUpdatingColWidths; });
    const int W0 = CharWidth0();
    const int LineW = FOptions.Contains(dgColLines) ? 1 : 0;
    const int MinW = 2 * W0 + 4;
    // While a column is sized, the columns after it share the room right of it.
    const int Sized = FSizingIndex >= FIndicatorOffset && FSizingIndex - FIndicatorOffset < N - 1
                          ? FSizingIndex - FIndicatorOffset
                          : -1;
    if (Sized >= 0) RescaleSizedGroup(Sized, MinW, W0);
    // T starts at -1 and adds each column's width and line. Example: originals 100 and 50 with
    // 1-pixel lines give T = 151.
    int T = -1;
    for (int I = Sized + 1; I < N; ++I)
        T += OrigColWidths[size_t(I)] + LineW;
    int A = ClientWidth() - 2 - (FOptions.Contains(dgIndicator) ? FIndicatorWidth + 1 : 0);
    if (Sized >= 0) {
        A = ClientWidth() - 2;
        for (int C = 0; C <= FSizingIndex; ++C)
            A -= ColWidths(C) + GridLineWidth();
    }
    // A vertical bar that shows but is not yet taken from the client width takes its room here.
    if (HandleAllocated() && (GetWindowLong(Handle(), GWL_STYLE) & WS_VSCROLL) &&
        Width() - ClientWidth() <= 9)
        A -= GetSystemMetrics(SM_CXVSCROLL) + 1;
    for (int I = Sized + 1; I < N && I + FIndicatorOffset < ColCount(); ++I) {
        int W;
        if (I == N - 1) {
            W = std::max(A, 0);
        } else {
            // Example, continued: with A = 300, the first column gets 101 * 300 / 151 = 200, and
            // W0 = 7 snaps it to 28 * 7 + 4 = 200. A drops to 99, which the last column takes. No
            // width falls below two characters.
            W = T > 0 ? (OrigColWidths[size_t(I)] + 1) * A / T : MinW;
            W = (W - 4) / W0 * W0 + 4;
            W = std::max(W, MinW);
        }
        SetColWidths(I + FIndicatorOffset, W);
        daEditSelectedEntry(this, FSelected.get(), String(), I, 1, IntToStr((W - 4) / W0));
        A -= W + LineW;
        T -= OrigColWidths[size_t(I)] + LineW;
    }
}

void TdaCustomDBGrid::RescaleSizedGroup(int Sized, int MinW, int W0) {
    // A drag of a grouped column's border resizes the whole run of neighbours sharing its group
    // name. The sized column takes the whole change; each other member scales by (Total + Change)
    // / Total.
    const int N = FSelected->Count();
    const String Group = ColumnOfDataCol(Sized)->GroupName();
    // Only a drag of the column's border changes its group; a resize of the grid does not.
    if (Group.empty() || GridState() != gsColSizing) return;
    // A published grid keeps the group as it is while it sizes from its last fixed column.
    if (PatchFlag(8)) return;
    const int Now = ColWidths(Sized + FIndicatorOffset);
    const int Change = Now - FPriorSizingWidth;
    if (FPriorSizingWidth <= 0 || Change == 0) return;
    int First = Sized, Last = Sized;
    while (First > 0 && ColumnOfDataCol(First - 1)->GroupName() == Group)
        --First;
    while (Last + 1 < N && ColumnOfDataCol(Last + 1)->GroupName() == Group)
        ++Last;
    // The group grows or shrinks with its sized member: each other member in proportion to its
    // width, the rounding left over carried on to the next.
    long long Total = 0;
    for (int I = First; I <= Last; ++I)
        Total += I == Sized ? FPriorSizingWidth : OrigColWidths[size_t(I)];
    if (Total <= 0) return;
    long long Carry = 0;
    // Example: prior width 100 with another member of 50 and a change of +30 gives Total 150. The
    // other member becomes 50 * 180 / 150 = 60, the sized one 130. Each remainder carries to the
    // next member so the rounding does not pile up.
    for (int I = First; I <= Last; ++I) {
        int W;
        if (I == Sized) {
            W = std::max(MinW, FPriorSizingWidth + Change);
        } else {
            const long long Scaled = OrigColWidths[size_t(I)] * (Total + Change) + Carry;
            W = int(Scaled / Total);
            Carry = Scaled - W * Total;
            W = std::max(MinW, W);
        }
        OrigColWidths[size_t(I)] = W;
        SetColWidths(I + FIndicatorOffset, W);
        daEditSelectedEntry(this, FSelected.get(), String(), I, 1, IntToStr((W - 4) / W0));
    }
    // The next step of the same drag changes from here.
    FPriorSizingWidth = ColWidths(Sized + FIndicatorOffset);
}

void TdaCustomDBGrid::LinkActive(bool Value) {
    // Closing hides the editor; opening forgets the shift-selection anchor. The remembered
    // bookmarks are cleared either way, so the next CheckRowChanged counts a row change.
    if (!Value) HideEditor();
    LayoutChanged();
    UpdateScrollBar();
    if (Value) {
        ShiftSelectMode = false;
        ShiftSelectBookmark = TBookmark();
    }
    ClearLastBookmarks();
    // With a window, ColEnter fires when the column differs from the one last seen. Without one,
    // it waits in CallColEnter for CheckRowChanged.
    if (Value && HandleAllocated()) {
        if (Col() != TempLastCol) ColEnter();
        TempLastCol = Col();
    } else if (Value) {
        CallColEnter = true;
    }
    if (Value) ShouldUpdateFooter = true;
    if (!Value) TempLastCol = -1;
}

void TdaCustomDBGrid::ClearLastBookmarks() {
    // With nothing remembered, the next check counts the current row as new.
    LastBookmark = TBookmark();
    LastMasterBookmark = TBookmark();
    HaveLastBookmark = false;
}

void TdaCustomDBGrid::BuildColumnInfoCache() {
    // One entry per grid column, the indicator included, which stays empty.
    FCacheColInfo.assign(size_t(ColCount()), TdaCacheColInfoItem());
    for (int I = 0; I < ColCount(); ++I) {
        TField* F = FDataLink->Fields(I - FIndicatorOffset);
        if (!F) continue;
        String Type, Params;
        GetControlInfo(F->FieldName(), Type, Params);
        TdaCacheColInfoItem& Item = FCacheColInfo[size_t(I)];
        if (daIsEmbeddedEditType(Type)) {
            // The parameters: the control's name, then "T" when it paints in every row.
            const std::vector<String> Parts = daSplitTabs(StringReplace(Params, u";", u"\t", {rfReplaceAll}));
            Item.AlwaysPaints = Parts.size() > 1 && Parts[1] == u"T";
            TWinControl* Control = nullptr;
            // The date picker is shared by every date column, so no column keeps it as its own
            // control.
            if (IsCustomEditCell(I, 1, Control) && Control != static_cast<TWinControl*>(FDateTimePicker)) {
                Item.CustomControl = Control;
                Control->FreeNotification(this);
            } else {
                // Without its own control, the column neither paints one always nor keeps its
                // type, except RichEdit.
                Item.AlwaysPaints = false;
                if (Type != u"RichEdit") Type.clear();
            }
        }
        Item.ControlType = Type;
        Item.ControlData = Params;
    }
}

bool TdaCustomDBGrid::IsCustomEditCell(int ACol, int ARow, TWinControl*& CustomEdit) {
    // Lines are "field;type;name;...". Title rows, fields not mapped, and closed data never have a
    // control.
    CustomEdit = nullptr;
    if (FEditControlOptions.Contains(ecoDisableCustomControls)) return false;
    TDataSet* DS = FDataLink->DataSet();
    TField* F = ACol >= FIndicatorOffset ? FDataLink->Fields(ACol - FIndicatorOffset) : nullptr;
    if (!F || ARow < FTitleOffset || !FDataLink->Active() || !DS || !DS->Active()) return false;
    TStrings* List = FControlType.get();
    if (daGetControlInfoInDataSet(this))
        if (TStrings* Own = daGetControlType(DS)) List = Own;
    for (int I = 0; I < List->Count(); ++I) {
        const String L = List->Strings(I);
        const int P1 = Pos(u";", L);
        if (P1 == 0 || Copy(L, 1, P1 - 1) != F->FieldName()) continue;
        const String Rest = Copy(L, P1 + 1, Length(L));
        const int P2 = Pos(u";", Rest);
        const String Type = P2 ? Copy(Rest, 1, P2 - 1) : Rest;
        if (!daIsEmbeddedEditType(Type)) continue;
        String Name = P2 ? Copy(Rest, P2 + 1, Length(Rest)) : String();
        if (const int P3 = Pos(u";", Name)) Name = Copy(Name, 1, P3 - 1);
        if (TWinControl* C = Name.empty() ? nullptr : GetComponent(Name)) {
            TCustomForm* Form = GetParentForm(C);
            if (!Form || Form->ClassName() != u"TdaRecordViewForm") {
                CustomEdit = C;
                return true;
            }
        }
        // Only the first line naming the field with an embedded type counts, even when its control
        // is not found.
        break;
    }
    // Date and time fields fall back on the grid's date picker unless ecoDisableDateTimePicker is
    // set.
    if (FDateTimePicker && !FEditControlOptions.Contains(ecoDisableDateTimePicker)) {
        const TFieldType T = F->DataType();
        if (T == ftDate || T == ftTime || T == ftDateTime || T == ftTimeStamp) {
            CustomEdit = static_cast<TWinControl*>(FDateTimePicker);
            return true;
        }
    }
    return false;
}

TWinControl* TdaCustomDBGrid::GetComponent(const String& Name) {
    // The root is the owner form or frame when ecoSearchOwnerForm is set, else the parent form.
    // "A.B" is control B inside frame A, or else B among the components of the dataset's owner.
    // Only window controls are returned.
    TComponent* Root = FEditControlOptions.Contains(ecoSearchOwnerForm)
                           ? daGetOwnerFormOrFrame(this)
                           : static_cast<TComponent*>(GetParentForm(this));
    if (!Root) return nullptr;
    const int Dot = Pos(u".", Name);
    TComponent* Found = nullptr;
    if (Dot == 0) {
        Found = Root->FindComponent(Name);
    } else {
        const String A = Copy(Name, 1, Dot - 1), B = Copy(Name, Dot + 1, Length(Name));
        if (B.empty()) return nullptr;
        TComponent* First = Root->FindComponent(A);
        if (First && daIsKindOf(First, u"TCustomFrame"))
            Found = First->FindComponent(B);
        else if (TDataSet* DS = FDataLink->DataSet(); DS && DS->Owner())
            Found = DS->Owner()->FindComponent(B);
    }
    return dynamic_cast<TWinControl*>(Found);
}

bool TdaCustomDBGrid::ShouldShowCustomControls() {
    if (FEditControlOptions.Contains(ecoDisableCustomControls)) return false;
    if (ComponentState().Contains(csDesigning) || FOptions.Contains(dgRowSelect)) return false;
    // A grid that cannot be edited shows the current column's control only if it paints in every
    // row, unless AlwaysShowControls is set.
    if (!CanEditGrid() && !AlwaysShowControls)
        return Col() < int(FCacheColInfo.size()) && FCacheColInfo[size_t(Col())].AlwaysPaints;
    return true;
}

void TdaCustomDBGrid::SetCurrentCustomEdit(TWinControl* Value) {
    if (FCurrentCustomEdit == Value) return;
    FCurrentCustomEdit = Value;
    if (Value) Value->FreeNotification(this);
}

void TdaCustomDBGrid::UpdateCustomEdit() {
    TWinControl* C = nullptr;
    if (!IsCustomEditCell(Col(), Row(), C)) return;
    // An expand button shows even where other controls do not.
    if (!ShouldShowCustomControls() && C->ClassName() != u"TdaExpandButton") return;
    SetCurrentCustomEdit(C);
    // Only a control parented to the grid is placed over the cell, and none at design time.
    if (ComponentState().Contains(csDesigning) || C->Parent() != this) return;
    const TRect Cell = CellRect(Col(), Row());
    TRect R = Cell;
    const TRect Shown = ClientMirrored(Cell);
    if (C->Top() == Shown.Top && C->Left() == Shown.Left && C->Left() + C->Width() == Shown.Right) return;
    // A DisableSizing column keeps its control at its own size. When that would overrun the
    // parent's bottom, the control moves up so that it ends at the cell's bottom.
    if (TdaColumn* Column = ColumnOfDataCol(Col() - FIndicatorOffset); Column && Column->DisableSizing) {
        if (R.Width() < C->Width()) R.Right = R.Left + C->Width();
        if (R.Height() < C->Height()) R.Bottom = R.Top + C->Height();
        if (Parent() && Top() + R.Bottom > Parent()->ClientHeight()) {
            const int H = R.Height();
            R.Bottom = Cell.Bottom;
            R.Top = R.Bottom - H;
        }
    }
    C->SetBoundsRect(ClientMirrored(R));
}

TStrings* TdaCustomDBGrid::EffectiveControlType() const {
    // The dataset's own list when the grid takes its control types from there.
    TDataSet* DS = DataSource() ? DataSource()->DataSet() : nullptr;
    if (DS && FControlInfoInDataset)
        if (TStrings* Own = daGetControlType(DS)) return Own;
    return FControlType.get();
}

void TdaCustomDBGrid::GetControlInfo(const String& AFieldName, String& AControlType,
                                     String& AParameters) const {
    AControlType.clear();
    AParameters.clear();
    TStrings* List = EffectiveControlType();
    // The last line naming the field counts.
    for (int I = 0; I < List->Count(); ++I) {
        const String L = List->Strings(I);
        const int P1 = Pos(u";", L);
        if (P1 == 0 || Copy(L, 1, P1 - 1) != AFieldName) continue;
        const String Rest = Copy(L, P1 + 1, Length(L));
        const int P2 = Pos(u";", Rest);
        AControlType = P2 ? Copy(Rest, 1, P2 - 1) : Rest;
        AParameters = P2 ? Copy(Rest, P2 + 1, 255) : String();
    }
}

bool TdaCustomDBGrid::IsCheckBox(int ACol, int ARow, String& CheckBoxOn, String& CheckBoxOff) const {
    // Lines are "field;CheckBox;on;off", and the last matching line wins. Title rows are never
    // check boxes.
    TField* F = FDataLink->Fields(ACol - FIndicatorOffset);
    if (!DataSource() || !DataSource()->DataSet() || !F || ARow - FTitleOffset < 0) return false;
    bool Found = false;
    TStrings* List = EffectiveControlType();
    for (int I = 0; I < List->Count(); ++I) {
        const std::vector<String> Parts =
            daSplitTabs(StringReplace(List->Strings(I), u";", u"\t", {rfReplaceAll}));
        if (Parts.size() >= 4 && Parts[0] == F->FieldName() && Parts[1] == u"CheckBox") {
            CheckBoxOn = Parts[2];
            CheckBoxOff = Parts[3];
            Found = true;
        }
    }
    return Found;
}

bool TdaCustomDBGrid::IsSelectedCheckBoxColumn(int ACol) const {
    String On, Off;
    TField* F = FDataLink->Fields(ACol - FIndicatorOffset);
    // A calculated field named "selected", in any case, that is shown as a check box.
    return F && F->Calculated() && SameText(F->FieldName(), u"selected") &&
           IsCheckBox(ACol, FTitleOffset, On, Off);
}

bool TdaCustomDBGrid::IsMemoField(int ACol, int ARow) const {
    if (ARow < FTitleOffset) return false;
    TField* F = FDataLink->Fields(ACol - FIndicatorOffset);
    // Title rows, and columns with no field, are never memo cells.
    if (!F) return false;
    // A blob its dataset marks as rich text is edited as a memo too, never as one line of text.
    return F->IsBlob() && (daIsMemoTextField(F) || daIsRichTextField(F, false));
}

// ---- Masks kept by the grid -----------------------------------------------------------------------

namespace {
// Writes part Index (1 mask, 2 auto-fill, 3 in use) of a field's TAB line; a new line gets the
// flags "T".
void SetMaskPart(TStrings* List, const String& FieldName, int Index, const String& Value) {
    // Example: SetPictureMask("ZIP", m) on a field with no line adds "ZIP\t\tT\tT", then writes m
    // into part 1.
    int Line = SelectedLineOf(List, FieldName);
    if (Line < 0) Line = List->Add(FieldName + u"\t\tT\tT");
    std::vector<String> Parts = daSplitTabs(List->Strings(Line));
    Parts.resize(std::max<size_t>(Parts.size(), 4));
    Parts[size_t(Index)] = Value;
    List->SetString(Line, JoinTabs(Parts));
}
} // namespace

TObject* TdaCustomDBGrid::PictureMaskSource() const {
    TDataSet* DS = FDataLink->DataSet();
    // The dataset's own mask list is used when the grid takes its masks from the dataset and the
    // dataset has one; otherwise the grid's list.
    if (FPictureMaskFromDataSet && DS && daGetPictureMasks(DS)) return DS;
    return const_cast<TdaCustomDBGrid*>(this);
}

TStrings* TdaCustomDBGrid::PictureMaskSourceList() const {
    TObject* Source = PictureMaskSource();
    return Source == this ? FPictureMasks.get() : daGetPictureMasks(Source);
}

// Into the list the editor reads them from. A flag set before its mask keeps a line of its own,
// so it is not lost.
void TdaCustomDBGrid::SetPictureMask(const String& FieldName, const String& Mask) {
    if (DataSource()) SetMaskPart(PictureMaskSourceList(), FieldName, 1, Mask);
}

void TdaCustomDBGrid::SetPictureAutoFill(const String& FieldName, bool AutoFill) {
    if (DataSource()) SetMaskPart(PictureMaskSourceList(), FieldName, 2, AutoFill ? u"T" : u"F");
}

void TdaCustomDBGrid::SetRegex(const String& FieldName, const String& Mask, const String& ErrorMsg,
                               bool CaseSensitive) {
    // Lines are "field\tmask\tT|F\terror", and a field's existing line is replaced as a whole.
    int Line = SelectedLineOf(FRegexMasks.get(), FieldName);
    const String Text = FieldName + u"\t" + Mask + u"\t" + (CaseSensitive ? u"T" : u"F") + u"\t" + ErrorMsg;
    if (Line < 0)
        FRegexMasks->Add(Text);
    else
        FRegexMasks->SetString(Line, Text);
}

// ---- Record tracking ------------------------------------------------------------------------------

void TdaCustomDBGrid::UpdateRowCount() {
    // Guarded against re-entry by InUpdateRowCount.
    if (InUpdateRowCount) return;
    TFlagScope Guard(InUpdateRowCount);
    // The scrolled part keeps its place while a row-select grid, or an editable fixed part
    // showing the first scrolled column, counts its rows again.
    const bool KeepLeft =
        !ComponentState().Contains(csDesigning) &&
        (FOptions.Contains(dgRowSelect) || (FOptions.Contains(dgFixedEditable) && FixedCols() >= LeftCol()));
    const int OldLeft = LeftCol();
    if (KeepLeft) BeginUpdate();
    // There is always a row below the fixed ones before the fixed rows are set.
    if (RowCount() <= FTitleOffset) SetRowCount(FTitleOffset + 1);
    SetFixedRows(FTitleOffset);
    TDataSet* DS = FDataLink->DataSet();
    if (FDataLink->Active() && DS && DS->Active() && FDataLink->RecordCount() > 0) {
        // 1000 rows first, so VisibleRowCount gives the rows that fit in the client area, not the
        // rows that exist. The link's buffer then holds that many records, and the real count is
        // the records plus the titles.
        SetRowCount(1000);
        const int Visible = std::max(VisibleRowCount(), 1);
        if (Visible < FDataLink->BufferCount() && Row() - FTitleOffset >= Visible) {
            Invalidate();
            DoTopRowChanged();
        }
        FDataLink->SetBufferCount(Visible);
        SetRowCount(FDataLink->RecordCount() + FTitleOffset);
        UpdateActiveRecord();
    } else {
        // Without records, a single empty data row.
        SetRowCount(FTitleOffset + 1);
    }
    if (KeepLeft) {
        if (OldLeft < ColCount()) SetLeftCol(OldLeft);
        EndUpdate();
        Invalidate();
    }
}

void TdaCustomDBGrid::UpdateActiveRecord() {
    if (!FDataLink->Active()) return;
    // Example: active buffer record 2, one title row and a row offset of 0 give Row 3.
    const int NewRow = FDataLink->ActiveRecord() + FTitleOffset + FRowOffset;
    if (NewRow != Row()) {
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        int Target = NewRow;
        if (Target >= RowCount()) {
            UpdateRowCount();
            Target = RowCount() - 1;
        }
        if (Target >= FTitleOffset && Target < RowCount()) MoveColRow(Col(), Target, true, false);
    }
    TField* F = SelectedField();
    // The editor is refreshed when the field's text has left the text the editor was given.
    if (F && F->Text() != FEditText) InvalidateEditor();
}

void TdaCustomDBGrid::UpdateScrollBar() {
    // Nothing happens unless the bar is shown and the link and dataset are open.
    TDataSet* DS = FDataLink->DataSet();
    if (!FShowVertScrollBar || !FDataLink->Active() || !DS || !DS->Active() || !HandleAllocated()) return;
    TScrollInfo Old;
    Old.fMask = SIF_ALL;
    GetScrollInfo(WindowHandle(), SB_VERT, Old);
    TScrollInfo I = Old;
    I.fMask = SIF_ALL;
    // Example: 50 records with 10 visible give range 1..59 and page 10. The position follows RecNo
    // only in the inactive, browse and edit states.
    if (DS->IsSequenced()) {
        I.nMin = 1;
        I.nPage = UINT(std::max(VisibleRowCount(), 1));
        I.nMax = int(DS->RecordCount() + int(I.nPage) - 1);
        if (DS->State() == dsInactive || DS->State() == dsBrowse || DS->State() == dsEdit)
            I.nPos = DS->RecNo();
    } else {
        // Without sequence numbers the bar has five positions: 0 at the start, 4 at the end, 2
        // between. WMVScroll turns the thumb back into moves.
        I.nMin = 0;
        I.nMax = 4;
        I.nPage = 0;
        I.nPos = DS->Bof() ? 0 : DS->Eof() ? 4 : 2;
    }
    // An unchanged bar is not set again.
    if (I.nMin == Old.nMin && I.nMax == Old.nMax && I.nPage == Old.nPage && I.nPos == Old.nPos) return;
    // A range of one step or less becomes 1..1001 with a page of 1000, so the thumb fills the bar.
    if (I.nMax - I.nMin <= 1) {
        I.nMin = 1;
        I.nMax = 1001;
        I.nPage = 1000;
    }
    SetScrollInfo(WindowHandle(), SB_VERT, I, true);
}

void TdaCustomDBGrid::DataChanged() {
    // SkipDataChange holds the whole update back.
    if (!HandleAllocated() || SkipDataChange) return;
    UpdateFooterIfNeeded();
    TDataSet* DS = FDataLink->DataSet();
    // Cell controls are hidden while browsing, and while inserting into a dataset that is not
    // empty.
    if (!SkipHideControls && DS &&
        ((DS->State() == dsInsert && !(DS->Bof() && DS->Eof())) || DS->State() == dsBrowse))
        HideControls();
    UpdateRowCount();
    UpdateScrollBar();
    UpdateActiveRecord();
    InvalidateEditor();
    Invalidate();
    CheckRowChanged();
}

void TdaCustomDBGrid::Scroll(int Distance) {
    // Distance is the number of records the link scrolled.
    if (!HandleAllocated()) return;
    TRect OldRect = CellRect(0, Row());
    UpdateScrollBar();
    UpdateActiveRecord();
    InvalidateRow(Row());
    if (!OldRect.IsEmpty()) {
        OldRect.Left = 0;
        OldRect.Right = ClientWidth();
        // A grouped row-select grid marks its current row on the line above it as well.
        if (!FGroupFieldName.empty() && FOptions.Contains(dgRowSelect)) OldRect.Top -= 1;
        InvalidateRect(WindowHandle(), &OldRect, false);
    }
    if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    TScopeExit EditorStep([&] {
        if (FOptions.Contains(dgAlwaysShowEditor) && !HasControlInCell(Col(), Row()) &&
            !IsMemoField(Col(), Row()))
            ShowEditorIfAllowed();
    });
    if (Distance != 0) HideControls();
    // A scroll of more than a page repaints everything.
    if (std::abs(Distance) > VisibleRowCount()) {
        DoTopRowChanged();
        CheckRowChanged();
        Invalidate();
        return;
    }
    // An odd distance flips the stripe parity.
    if (Distance & 1) AlternatingEven = !AlternatingEven;
    if (Distance != 0) {
        // The rows below the titles show other records now.
        TRect R = ClientRect();
        R.Top = FTitleOffset ? RowHeights(0) + GridLineWidth() : 0;
        // The rows that stay in view move as pixels; only what they uncover is painted again,
        // with the indicator's old and new rows. A background picture under the cells stays
        // where it is, so over one the rows are painted again instead.
        if (FPaintOptions->FastRecordScrolling && !FPaintOptions->HaveBackgroundForDataCells()) {
            // Example: row height 18 with row lines gives Step 19, so a Distance of 2 moves the
            // pixels 38 up.
            const int Step = DefaultRowHeight() + (FOptions.Contains(dgRowLines) ? 1 : 0);
            // Only whole rows move: below them part of a row shows no record, and it stays.
            R.Bottom = std::min(R.Bottom, R.Top + VisibleRowCount() * Step);
            ScrollWindowEx(WindowHandle(), 0, -Step * Distance, &R, &R, SW_INVALIDATE);
            if (FOptions.Contains(dgIndicator)) {
                InvalidateCell(0, FSelRow);
                InvalidateCell(0, Row());
            }
            // The last whole row meets the part of a row below it, which does not move, on a
            // line that the last row's cells draw: that row is drawn again where it stands now,
            // and so is the one that was last before the rows moved up.
            const int Last = FTitleOffset + VisibleRowCount() - 1;
            InvalidateRow(Last);
            if (Distance > 0 && Last - Distance >= FTitleOffset) InvalidateRow(Last - Distance);
        } else {
            InvalidateRect(WindowHandle(), &R, false);
        }
        DoTopRowChanged();
    }
    CheckRowChanged();
}

void TdaCustomDBGrid::CheckRowChanged() {
    TDataSet* DS = FDataLink->DataSet();
    // The flag is restored on exit.
    const bool Saved = DisableCellChangedEvent;
    TScopeExit Restore([&] { DisableCellChangedEvent = Saved; });
    // The published grid also checks when its remembered row (flag 7) is not the current one.
    auto* Published = dynamic_cast<TdaDBGrid*>(this);
    const bool RowMoved =
        Published && Published->Patch[7].VarType() == varInt64 && Published->Patch[7].AsInteger() != Row();
    // The bookmark is compared only when something listens: a row, cell or footer event, grouping,
    // or a remembered row that differs.
    if (DS && DS->Active() &&
        (OnRowChanged || OnCellChanged || OnUpdateFooter || !FGroupFieldName.empty() || RowMoved)) {
        const TBookmark Current = DS->GetBookmark();
        bool Changed = !HaveLastBookmark;
        if (!Changed) {
            const int C = DS->CompareBookmarks(Current, LastBookmark);
            // A comparison result of 2 does not count unless CompareBookmarksAltMethod is set. An
            // empty bookmark while inserting always counts.
            Changed = C != 0 && (CompareBookmarksAltMethod || C != 2);
            if (Current.IsEmpty() && DS->State() == dsInsert) Changed = true;
        }
        if (Changed) {
            DoRowChanged();
            // DoRowChanged has fired the cell event already, so later cell events in this call are
            // held back.
            DisableCellChangedEvent = true;
        }
        LastBookmark = Current;
        HaveLastBookmark = true;
    }
    // The ColEnter that LinkActive deferred because there was no window runs here.
    if (CallColEnter) {
        CallColEnter = false;
        ColEnter();
        DoUpdateFooter();
    }
    FreeHintWindow();
}

void TdaCustomDBGrid::UpdateFooterIfNeeded() {
    TDataSet* DS = FDataLink->DataSet();
    // Needs an OnUpdateFooter handler, a window, and a data source in browse state.
    if (!OnUpdateFooter || !HandleAllocated() || !DataSource() || DataSource()->State() != dsBrowse || !DS)
        return;
    if (!ShouldUpdateFooter) {
        // A detail's footer follows its master: a master now on another record owes one.
        auto* Master = dynamic_cast<TDataSource*>(daGetDataSource(DS));
        if (!Master) Master = dynamic_cast<TDataSource*>(daGetMasterSource(DS));
        TDataSet* MasterSet = Master ? Master->DataSet() : nullptr;
        if (MasterSet && MasterSet->Active()) {
            const TBookmark Current = MasterSet->GetBookmark();
            bool Moved = LastMasterBookmark.IsEmpty() != Current.IsEmpty();
            if (!Moved && !Current.IsEmpty()) {
                const int C = MasterSet->CompareBookmarks(Current, LastMasterBookmark);
                Moved = C != 0 && (CompareBookmarksAltMethod || C != 2);
            }
            if (Moved) {
                ShouldUpdateFooter = true;
                LastMasterBookmark = Current;
            }
        }
    }
    // An empty dataset, or a remembered record the dataset no longer accepts, also calls for an
    // update. The flag is cleared after the event.
    if (!ShouldUpdateFooter) {
        if (HaveLastBookmark && DS->Bof() && DS->Eof())
            ShouldUpdateFooter = true;
        else if (HaveLastBookmark && !LastBookmark.IsEmpty() && !DS->BookmarkValid(LastBookmark))
            ShouldUpdateFooter = true;
    }
    if (ShouldUpdateFooter) {
        DoUpdateFooter();
        ShouldUpdateFooter = false;
    }
}

void TdaCustomDBGrid::RecordChanged(TField* Field) {
    if (!HandleAllocated()) return;
    // With no field the whole row is repainted; otherwise only the cells showing that field.
    if (!Field) {
        InvalidateRow(Row());
    } else {
        for (int I = 0; I < FDataLink->FieldCount(); ++I)
            if (FDataLink->Fields(I) == Field) InvalidateCell(I + FIndicatorOffset, Row());
    }
    TField* F = SelectedField();
    if ((!Field || Field == F) && F && F->Text() != FEditText) {
        InvalidateEditor();
        if (InplaceEditor()) InplaceEditor()->SetSelLength(0);
    }
}

bool TdaCustomDBGrid::AcquireFocusForScroll() {
    // When the grid need not take the focus, scrolling may always go on. Otherwise it may only
    // once the focus is in the grid or a control it hosts.
    if (!FAcquireFocus || !CanFocus() || ComponentState().Contains(csDesigning)) return true;
    if (!Focused() && !(InplaceEditor() && InplaceEditor()->Focused())) SetFocus();
    return HasFocusWithHosted();
}

bool TdaCustomDBGrid::CanEditModify() const {
    TDataSet* DS = FDataLink->DataSet();
    if (!DS) return false;
    // An empty dataset in browse state takes no typing unless dgAllowInsert is set.
    if (DS->Bof() && DS->Eof() && DS->State() == dsBrowse && !FKeyOptions.Contains(dgAllowInsert))
        return false;
    if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly() || FDataLink->FieldCount() == 0)
        return false;
    TField* F = SelectedField();
    if (!F) return false;
    const bool Modifiable = !F->ReadOnly() && F->FieldKind() == fkData && DS->CanModify();
    // Calculated and lookup fields are writable only with FEditCalculated, and only when not
    // read-only.
    if (!Modifiable && !(FEditCalculated && (F->Calculated() || F->Lookup()) && !F->ReadOnly())) return false;
    if (ColumnByName(F->FieldName())->ReadOnly()) return false;
    auto* Link = const_cast<TdaGridDataLink*>(FDataLink.get());
    // The dataset is put into edit through the link; if it does not enter edit, nothing is typed.
    Link->Edit();
    if (!Link->Editing()) return false;
    Link->Modified();
    return true;
}

bool TdaCustomDBGrid::ExecuteAction(TBasicAction* Action) {
    return TCustomGrid::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaCustomDBGrid::UpdateAction(TBasicAction* Action) {
    return TCustomGrid::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}

void TdaCustomDBGrid::ShowValidationError(TField* Field, const String& Message) {
    daEditValidationError(this, Field, Message);
}

void TdaCustomDBGrid::PostEditText() {
    TdaInplaceEdit* E = Editor();
    TField* F = SelectedField();
    if (E && FDataLink->IsModified()) {
        const String Text = E->Text();
        // The regex is matched through TdaMaskServices; with no matcher installed, the text counts
        // as not matching.
        if (!E->RegexMask().Mask.empty()) {
            auto& Match = TdaMaskServices::Instance().RegexMatch;
            const bool OK = Match && Match(E->RegexMask().Mask, !E->RegexMask().CaseSensitive, Text);
            if (!OK) ShowValidationError(F, E->RegexMask().ErrorMessage);
        } else if (E->HavePictureMask() && !E->IsValidPictureValue(Text) &&
                   !E->Picture().AllowInvalidExit()) {
            E->DoRefreshValidationDisplay(false);
            if (!daCallOnInvalidValue(F)) ShowValidationError(F, String());
            return;
        } else if (E->HavePictureMask() && E->IsValidPictureValue(Text)) {
            E->DoRefreshValidationDisplay(true);
        }
    }
    if (!F) return;
    const bool Same = F->Text() == FEditText;
    // Patch[0] is True once the text was the field's already or the field reported its change, so
    // the field-changed event fires once per write; an application may read it.
    auto* Published = dynamic_cast<TdaDBGrid*>(this);
    if (Published) Published->Patch[0] = Variant(Same);
    // The field event fires only while Patch[0] is still false, that is, while RecordChanged has
    // not reported the change during the write.
    const auto Written = [&] {
        if (Published && Published->Patch[0].VarType() == varBoolean && !Published->Patch[0].AsBoolean())
            DoFieldChanged(F);
    };
    const TFieldType T = F->DataType();
    // Dates are read as the data-aware edits read them, so a two-digit year means the same
    // century in a cell as in an edit.
    if ((dynamic_cast<TDateTimeField*>(F) || T == ftDate || T == ftTime || T == ftDateTime ||
         T == ftTimeStamp) &&
        daIsValidDate(FEditText)) {
        TDateTime V;
        if (!Same && daTypedDateValue(FEditText, 1950, V)) {
            F->SetAsDateTime(V);
            Written();
        }
        return;
    }
    // Example: "3e9" in an integer field reads fine but does not fit INT32, so it goes to SetText
    // below. "12.6" in an integer field is stored as 13.
    if ((T == ftInteger || T == ftSmallint || T == ftLargeint || T == ftFloat || T == ftCurrency) &&
        !FEditText.empty() && !F->DisplayFormat().empty()) {
        double V;
        // Read as the edits read a display text, exponent included; a text this reader refuses
        // goes to the field's own conversion below, which reports it rather than store it changed.
        // A whole number beyond the field's range goes there too, rather than be stored cut short.
        const bool Read = daStrToFloatDisplay(FEditText, V, F->DisplayFormat());
        const double Rounded = Read ? std::round(V) : 0;
        const bool Fits =
            T == ftFloat || T == ftCurrency ||
            (T == ftLargeint ? std::fabs(Rounded) < 9.2e18 : Rounded >= INT32_MIN && Rounded <= INT32_MAX);
        if (Read && Fits) {
            if (T == ftFloat || T == ftCurrency)
                F->SetAsFloat(V);
            else if (T == ftLargeint)
                F->SetValue(Variant(Int64(Rounded)));
            else
                F->SetAsInteger(int(Rounded));
            if (Published)
                Written();
            else if (!Same)
                DoFieldChanged(F);
            return;
        }
    }
    if (!Same) {
        F->SetText(FEditText);
        Written();
    }
}

// ---- Hooks and small operations --------------------------------------------------------------------

void TdaCustomDBGrid::ColEnter() {
    // OnColEnter fires first, then the cell event.
    if (OnColEnter) OnColEnter(this);
    DoCellChanged();
}

void TdaCustomDBGrid::ColExit() {
    if (OnColExit) OnColExit(this);
}

void TdaCustomDBGrid::DoCellChanged() {
    // Held back while CheckRowChanged has just fired the row event.
    if (DisableCellChangedEvent) return;
    if (auto* Published = dynamic_cast<TdaDBGrid*>(this)) {
        RepaintGroupedCells();
        // The published grid remembers the new cell after repainting the old one.
        Published->Patch[6] = Variant(Col());
        Published->Patch[7] = Variant(Row());
    }
    if (OnCellChanged) OnCellChanged(this);
}

void TdaCustomDBGrid::RepaintGroupedCells() {
    auto* Published = dynamic_cast<TdaDBGrid*>(this);
    // Only the published grid with a group field repaints; each cell leaves out its bottom pixel,
    // and right-to-left cells are mirrored.
    if (!Published || FGroupFieldName.empty() || !HandleAllocated()) return;
    auto Repaint = [&](int ACol, int ARow) {
        TRect R = CellRect(ACol, ARow);
        if (R.IsEmpty()) return;
        R.Bottom -= 1;
        R = ClientMirrored(R);
        InvalidateRect(WindowHandle(), &R, false);
    };
    const Variant &RememberedCol = Published->Patch[6], &RememberedRow = Published->Patch[7];
    if (RememberedCol.VarType() == varInt64 && RememberedRow.VarType() == varInt64)
        Repaint(RememberedCol.AsInteger(), RememberedRow.AsInteger());
    Repaint(Col(), Row());
}

void TdaCustomDBGrid::DoRowChanged() {
    if (OnRowChanged) OnRowChanged(this);
    DoCellChanged();
}

void TdaCustomDBGrid::DoTopRowChanged() {
    if (OnTopRowChanged) OnTopRowChanged(this);
    if (!FGroupFieldName.empty()) Invalidate();
}

void TdaCustomDBGrid::DoFieldChanged(TField* Field) {
    if (OnFieldChanged) OnFieldChanged(this, Field);
}

void TdaCustomDBGrid::DoUpdateFooter() {
    if (OnUpdateFooter) OnUpdateFooter(this);
}

void TdaCustomDBGrid::DoTitleButtonClick(const String& FieldName) {
    if (OnTitleButtonClick) OnTitleButtonClick(this, FieldName);
    // With the title menu on, a title click sorts by its column: ascending, and descending when
    // the column is the ascending order already.
    if (!FTitleMenuAttributes->MenuEnabled() ||
        !FTitleMenuAttributes->Options().Contains(sfoAutoTitleButtonSort))
        return;
    // Blob and calculated or lookup fields never sort. The order comes from the first index field,
    // which OnQuerySortField may replace.
    TDataSet* DS = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    TField* Field = DS ? DS->FindField(FieldName) : nullptr;
    if (!Field || Field->IsBlob() || Field->FieldKind() != fkData) return;
    String SortField;
    daGetFirstIndexField(DS, SortField);
    bool Descending = daIsIndexDescending(DS);
    if (OnQuerySortField) OnQuerySortField(this, SortField, Descending);
    // Example: an ascending index on NAME and a click on NAME sort descending; a click on AGE
    // sorts ascending. OnCanSort may refuse.
    Descending = daSameText(SortField, FieldName) && !Descending;
    bool CanSort = true;
    if (OnCanSort) OnCanSort(this, FieldName, Descending, CanSort);
    if (CanSort) Sort(FieldName, Descending);
}

void TdaCustomDBGrid::DoURLOpen(String& URLLink, TField* Field, bool& UseDefault) {
    if (OnURLOpen) OnURLOpen(this, URLLink, Field, UseDefault);
}

void TdaCustomDBGrid::DoDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
    if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

void TdaCustomDBGrid::DoCreateHintWindow(TdaGridHintWindow* Hint, TField* AField, const TRect& R,
                                         bool& WordWrap, int& MaxWidth, int& MaxHeight, bool& DoDefault) {
    if (OnCreateHintWindow)
        OnCreateHintWindow(this, Hint, AField, R, WordWrap, MaxWidth, MaxHeight, DoDefault);
}

void TdaCustomDBGrid::FlushChanges() {
    FDataLink->UpdateRecord();
}

bool TdaCustomDBGrid::CanEditGrid() const {
    return FOptions.Contains(dgEditing) && !FReadOnly;
}

void TdaCustomDBGrid::ShowEditorIfAllowed() {
    // With ecoDisableEditorIfReadOnly set, a read-only column shows no editor.
    TField* F = SelectedField();
    if (FEditControlOptions.Contains(ecoDisableEditorIfReadOnly) && F &&
        ColumnByName(F->FieldName())->ReadOnly())
        return;
    ShowEditor();
}

// ---- Editor hooks ---------------------------------------------------------------------------------

TInplaceEdit* TdaCustomDBGrid::CreateEditor() {
    return new TdaInplaceEdit(this);
}

bool TdaCustomDBGrid::CanEditShow() const {
    return TCustomGrid::CanEditShow() && FDataLink->Active() && SelectedField() && !FReadOnly;
}

bool TdaCustomDBGrid::CanEditAcceptKey(Char Key) const {
    TField* F = SelectedField();
    if (!FDataLink->Active() || FDataLink->FieldCount() == 0 || !F) return false;
    const TFieldType T = F->DataType();
    // Integer types take digits and signs. Floating and BCD types also take 'e', 'E' and the
    // decimal separator of the current format settings. Any other type takes every key.
    switch (T) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc:
        return (Key >= u'0' && Key <= u'9') || Key == u'-' || Key == u'+';
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return (Key >= u'0' && Key <= u'9') || Key == u'-' || Key == u'+' || Key == u'e' || Key == u'E' ||
               Key == FormatSettings.DecimalSeparator;
    default:
        return true;
    }
}

int TdaCustomDBGrid::GetEditLimit() {
    TField* F = SelectedField();
    // String fields limit the text to their size; 0 means no limit.
    return F && (F->DataType() == ftString || F->DataType() == ftWideString) ? F->Size() : 0;
}

String TdaCustomDBGrid::GetEditMask(int ACol, int) {
    TField* F = FDataLink->Fields(ACol - FIndicatorOffset);
    return F ? F->EditMask() : String();
}

String TdaCustomDBGrid::GetEditText(int ACol, int) {
    TField* F = FDataLink->Fields(ACol - FIndicatorOffset);
    // The field's text is kept in FEditText, which PostEditText compares against to see a change.
    FEditText = F ? F->Text() : String();
    return FEditText;
}

void TdaCustomDBGrid::SetEditText(int, int, const String& Value) {
    // The typed text is only stored; PostEditText writes it to the field.
    FEditText = Value;
}

// ---- Focus, size and scroll messages --------------------------------------------------------------

void TdaCustomDBGrid::WMSetFocus(TWMSetFocus& Message) {
    TCustomGrid::WMSetFocus(Message);
    FFocused = true;
    // The keyboard hook serves the grid that holds the focus; WMKillFocus and the destructor
    // remove it.
    InstallKeyboardHook();
    // A selected row shows as a whole: the base repaints only the current cell.
    if ((FPaintOptions->ActiveRecordColor() != clNone || FOptions.Contains(dgRowSelect)) &&
        !FOptions.Contains(dgAlwaysShowSelection))
        InvalidateCurrentRow();
}

void TdaCustomDBGrid::WMKillFocus(TWMKillFocus& Message) {
    // The focus going to the grid's editor or to the control of a cell is no exit from the grid.
    if (!HostsFocusOf(Message.FocusedWnd()) && !FocusExit()) return;
    // The hook stays while the focus is on a control inside the grid: that is what it is for.
    TWinControl* To = Message.FocusedWnd() ? FindControl(Message.FocusedWnd()) : nullptr;
    bool Inside = false;
    for (TWinControl* P = To; P && !Inside; P = P->Parent())
        Inside = P == this;
    // A grid hosted in another grid keeps the hook for its host.
    if (!Inside && !dynamic_cast<TdaCustomDBGrid*>(HostGridOf(this))) RemoveKeyboardHook();
    TCustomGrid::WMKillFocus(Message);
}

bool TdaCustomDBGrid::FocusExit() {
    if (FDataLink->Active()) {
        try {
            TDataSet* DS = FDataLink->DataSet();
            // With dgCancelOnExit, an inserted record nobody has touched is cancelled when
            // CancelInsertOnExit agrees; every other case posts.
            if (FOptions.Contains(dgCancelOnExit) && DS->State() == dsInsert && !DS->Modified() &&
                !FDataLink->IsModified()) {
                if (CancelInsertOnExit())
                    DS->Cancel();
                else
                    FDataLink->UpdateRecord();
            } else {
                FDataLink->UpdateRecord();
            }
            if (!FOptions.Contains(dgAlwaysShowSelection)) InvalidateCurrentRow();
        } catch (const Exception&) {
            // A value the field refuses keeps the focus here; the published grid's flag 5 lets the
            // application see the failure instead.
            if (CanFocus()) SetFocus();
            if (PatchFlag(5)) throw;
            return false;
        }
    }
    FFocused = false;
    RepaintGroupedCells();
    return true;
}

void TdaCustomDBGrid::CMShowingChanged(TMessage& Message) {
    TCustomGrid::CMShowingChanged(Message);
    // An aligned published grid shown without room gets its share from the parent's alignment;
    // flag 1 leaves the parent alone.
    if (daShownWithoutRoom(this, this) && Parent() && dynamic_cast<TdaDBGrid*>(this) && !PatchFlag(1))
        Parent()->Realign();
}

bool TdaCustomDBGrid::PatchFlag(int Index) const {
    // True only for a published grid whose entry is a boolean true; any other type reads as false.
    auto* Published = dynamic_cast<const TdaDBGrid*>(this);
    if (!Published) return false;
    const Variant& Flag = Published->Patch[Index];
    return Flag.VarType() == varBoolean && Flag.AsBoolean();
}

void TdaCustomDBGrid::WMSize(TWMSize& Message) {
    // The background is rendered for the grid's size.
    FPaintOptions->InitBlendBitmapsFlag = true;
    if (ProportionalResizeActive() && FDataLink->FieldCount() > 0) {
        // The fixed columns keep their widths: sizing starts after the last fixed column, and
        // Patch[8] holds RescaleSizedGroup back. Both are restored on exit.
        if (FOptions.Contains(dgFixedProportionalResize) && FixedCols() > 1) {
            // The fixed columns keep their widths; the scrolled ones share what is left.
            FSizingIndex = FixedCols() - 1;
            auto* Published = dynamic_cast<TdaDBGrid*>(this);
            const Variant OldFlag = Published ? Published->Patch[8] : Variant();
            if (Published) Published->Patch[8] = Variant(true);
            TScopeExit Restore([&] {
                FSizingIndex = -1;
                if (Published) Published->Patch[8] = OldFlag;
            });
            ApplyProportionalWidths();
        } else {
            ApplyProportionalWidths();
        }
    }
    TCustomGrid::WMSize(Message);
    PlaceIndicatorButton();
    // Under FUpdateLock the size change is left for the layout already under way.
    if (FUpdateLock == 0 && HandleAllocated()) {
        HideControls();
        HideEditor();
        UpdateRowCount();
        if (AllowPerfectFit()) DoPerfectFit();
        TDataSet* DS = FDataLink->DataSet();
        if (DS && DS->Active() && DS->Bof() && DS->Eof()) Invalidate();
    }
}

void TdaCustomDBGrid::WMVScroll(int Code) {
    TDataSet* DS = FDataLink->DataSet();
    if (!FDataLink->Active() || !DS) return;
    MoveCellControlOutOfSight();
    if (!AcquireFocusForScroll()) return;
    // An appended record nobody has touched.
    auto Untouched = [&] { return DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified(); };
    switch (Code) {
    case SB_LINEUP:
        // Line-up on such a record at the end cancels it instead of moving.
        if (Untouched() && DS->Eof())
            DS->Cancel();
        else
            PriorRow();
        break;
    case SB_LINEDOWN:
        // The scroll bar only moves: unlike the Down key it never appends a record at the end.
        // A record a new order put below the current one is reached by Next (see NextRow).
        if (Untouched()) {
            if (!DS->Eof()) DS->Cancel();
        } else {
            DS->Next();
        }
        break;
    case SB_PAGEUP:
        DS->MoveBy(-VisibleRowCount());
        break;
    case SB_PAGEDOWN:
        DS->MoveBy(VisibleRowCount());
        break;
    case SB_THUMBPOSITION: {
        TScrollInfo I;
        I.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), SB_VERT, I);
        const int P = I.nTrackPos;
        // With sequence numbers, 1 or less goes to the first record and RecordCount or more to the
        // last.
        if (DS->IsSequenced()) {
            DS->CheckBrowseMode();
            const int Old = DS->RecNo();
            if (P <= 1)
                DS->First();
            else if (P < DS->RecordCount())
                DS->SetRecNo(P);
            else
                DS->Last();
            if (DS->RecNo() != Old) DoTopRowChanged();
        } else {
            // Without them, the five positions of UpdateScrollBar: 0 first, 1 a page up, 3 a page
            // down, 4 last, 2 nowhere.
            switch (P) {
            case 0:
                DS->First();
                break;
            case 1:
                DS->MoveBy(-VisibleRowCount());
                break;
            case 3:
                DS->MoveBy(VisibleRowCount());
                break;
            case 4:
                DS->Last();
                break;
            default:
                break;
            }
        }
        break;
    }
    case SB_TOP:
        DS->First();
        break;
    case SB_BOTTOM:
        DS->Last();
        break;
    default:
        break;
    }
}

void TdaCustomDBGrid::WMHScroll(TMessage& Message) {
    Message.Result = 0;
    ForgetCellControl();
    if (!AcquireFocusForScroll()) return;
    {
        // Redrawing is held while the base grid scrolls, then the whole grid repaints once.
        BeginUpdate();
        TScopeExit End([&] { EndUpdate(false); });
        TCustomGrid::Dispatch(Message);
        // An editor left on a column scrolled out of view waits out of sight.
        TInplaceEdit* E = InplaceEditor();
        if (E && E->Visible() && CellRect(Col(), Row()).IsEmpty()) E->SetLeft(Width() + 10);
    }
    Invalidate();
}

TRect TdaCustomDBGrid::GetClientRect() const {
    TRect R = TCustomGrid::GetClientRect();
    // The footer strip is taken from the bottom; the client rect never gets a negative height.
    if (FOptions.Contains(dgShowFooter)) {
        int H = FFooterHeight;
        if (H == 0) H = TextHeightW(Font()) + 6;
        if (FOptions.Contains(dgFooter3DCells)) H += 2;
        R.Bottom = std::max(R.Top, R.Bottom - H);
    }
    return R;
}

TRect TdaCustomDBGrid::GetFooterRect() const {
    TRect R;
    R.Left = 0;
    R.Right = ClientWidth();
    // Without a footer the strip starts below the client area. An explicit height gives Top +
    // FFooterHeight - 1.
    R.Top = FOptions.Contains(dgShowFooter) ? GetClientRect().Bottom : ClientHeight() + 3;
    R.Bottom = FFooterHeight ? R.Top + FFooterHeight - 1 : R.Top + TextHeightW(Font()) + 6;
    if (FOptions.Contains(dgFooter3DCells)) R.Bottom += 2;
    return R;
}

int TdaCustomDBGrid::GetEffectiveFooterHeight() const {
    if (!FOptions.Contains(dgShowFooter)) return 0;
    // The footer's full height, which DoShrinkToFit adds: an explicit height plus 1, or the text
    // height plus 8.
    int H = FFooterHeight ? FFooterHeight + 1 : TextHeightW(Font()) + 8;
    if (FOptions.Contains(dgFooter3DCells)) H += 2;
    return H;
}

void TdaCustomDBGrid::InvalidateFooter() {
    if (!HandleAllocated()) return;
    const TRect R = ClientMirrored(GetFooterRect());
    InvalidateRect(WindowHandle(), &R, false);
}

void TdaCustomDBGrid::InvalidateTitles() {
    if (!HandleAllocated() || !FOptions.Contains(dgTitles)) return;
    for (int C = FIndicatorOffset; C < ColCount(); ++C)
        InvalidateCell(C, 0);
}

void TdaCustomDBGrid::InvalidateCurrentRow() {
    if (HandleAllocated()) InvalidateRow(Row());
}

void TdaCustomDBGrid::BeginUpdate() {
    if (!HandleAllocated() || !Showing()) return;
    // Counted: redrawing stops on the first call and resumes when EndUpdate brings the count back
    // to 0.
    if (FUpdateCount++ == 0) Perform(WM_SETREDRAW, 0, 0);
}

void TdaCustomDBGrid::EndUpdate(bool Repaint) {
    if (!HandleAllocated() || !Showing()) return;
    if (FUpdateCount > 0) --FUpdateCount;
    // Redrawing resumes only at zero, and Repaint decides whether the whole grid is then painted.
    if (FUpdateCount == 0) {
        Perform(WM_SETREDRAW, 1, 0);
        if (Repaint) Invalidate();
    }
}

// ---- Geometry --------------------------------------------------------------------------------------

TRect TdaCustomDBGrid::CellRect(int ACol, int ARow) const {
    TRect R = TCustomGrid::CellRect(ACol, ARow);
    if (!R.IsEmpty()) {
        R.Right = R.Left + ColWidths(ACol);
        // Data rows are measured at the default row height, and every cell at its column's width.
        if (ARow >= FTitleOffset) R.Bottom = R.Top + DefaultRowHeight();
    }
    return R;
}

int TdaCustomDBGrid::SearchRowHeight() const {
    // One line of the title font plus 2.
    return TextHeightW(FTitleFont.get()) + 2;
}

void TdaCustomDBGrid::TitleCellRect(int ACol, int ARow, TRect& Rect, bool EntireTitle) const {
    Rect = CellRect(ACol, ARow);
    if (Rect.IsEmpty()) return;
    if (FShowSearchRow) Rect.Bottom -= SearchRowHeight();
    Rect.Right = Rect.Left + ColWidths(ACol);
    // A grouped column's own title is the lower half of its title cell; the upper half is the
    // group band.
    if (ACol >= FIndicatorOffset && !EntireTitle &&
        !ColumnOfDataCol(ACol - FIndicatorOffset)->GroupName().empty())
        Rect.Top += Rect.Height() / 2;
}

void TdaCustomDBGrid::SearchCellRect(int ACol, int ARow, TRect& Rect) const {
    TitleCellRect(ACol, ARow, Rect, true);
    if (FShowSearchRow) {
        const TRect Cell = CellRect(ACol, ARow);
        // The search strip runs from the bottom of the title to the bottom of the cell.
        Rect.Top = Rect.Bottom;
        Rect.Bottom = Cell.Bottom;
    }
}

void TdaCustomDBGrid::GroupNameCellRect(int ACol, int, TRect& Rect, bool VisibleOnly, int& EndCol,
                                        int& StartCol) const {
    // Spreads over the neighbouring columns with the same group name. With VisibleOnly set, only
    // the columns in view are searched.
    Rect = CellRect(ACol, 0);
    if (FShowSearchRow) Rect.Bottom -= SearchRowHeight();
    StartCol = EndCol = ACol;
    if (ACol < FIndicatorOffset) return;
    const String G = ColumnOfDataCol(ACol - FIndicatorOffset)->GroupName();
    if (G.empty()) return;
    const int Lo = VisibleOnly ? LeftCol() : FIndicatorOffset;
    const int Hi = VisibleOnly ? std::min(ColCount() - 1, LeftCol() + VisibleColCount()) : ColCount() - 1;
    auto Group = [&](int C) { return ColumnOfDataCol(C - FIndicatorOffset)->GroupName(); };
    while (StartCol - 1 >= Lo && Group(StartCol - 1) == G)
        --StartCol;
    while (EndCol + 1 <= Hi && Group(EndCol + 1) == G)
        ++EndCol;
    const int W = FOptions.Contains(dgColLines) ? 1 : 0;
    // A group that starts in scrolled-out columns gets its left edge counted back from the first
    // column in view, so the rect may start left of it.
    if (StartCol < LeftCol() && StartCol >= FixedCols()) {
        const TRect First = CellRect(LeftCol(), 0);
        int L = First.Left;
        for (int C = StartCol; C < LeftCol(); ++C)
            L -= ColWidths(C) + W;
        Rect.Left = L;
        int R = First.Left;
        for (int C = LeftCol(); C <= EndCol; ++C)
            R += ColWidths(C) + W;
        Rect.Right = R - W;
    } else {
        const TRect S = CellRect(StartCol, 0);
        if (!S.IsEmpty()) Rect.Left = S.Left;
        int R = Rect.Left;
        for (int C = StartCol; C <= EndCol; ++C)
            R += ColWidths(C) + W;
        Rect.Right = R - W;
    }
    // The band is the upper half of the title.
    Rect.Bottom = Rect.Top + Rect.Height() / 2;
}

void TdaCustomDBGrid::DragTitleCellRect(int ACol, TRect& Rect, int Y) const {
    if (!FOptions.Contains(dgTitles)) {
        Rect = TRect();
        return;
    }
    TitleCellRect(ACol, 0, Rect, true);
    if (ACol < FIndicatorOffset || ColumnOfDataCol(ACol - FIndicatorOffset)->GroupName().empty()) return;
    const int Half = Rect.Top + Rect.Height() / 2;
    // The upper half of a grouped title drags the whole band down to the cell's bottom; the lower
    // half drags the column alone.
    if (Y < Half) {
        int E, S;
        const TRect Cell = Rect;
        GroupNameCellRect(ACol, 0, Rect, false, E, S);
        Rect.Bottom = Cell.Bottom;
    } else {
        Rect.Top = Half;
    }
}

TGridCoord TdaCustomDBGrid::MouseCoord(int X, int Y) const {
    return TCustomGrid::MouseCoord(X, Y);
}

bool TdaCustomDBGrid::RowIsValid(int ARow) const {
    // Example: one title row and 5 records with a row offset of 0 make rows 1 to 5 valid.
    return ARow >= FTitleOffset && ARow - FTitleOffset < FDataLink->RecordCount() - FRowOffset;
}

void TdaCustomDBGrid::TopLeftChanged() {
    FreeHintWindow();
    TCustomGrid::TopLeftChanged();
    if (OnLeftColChanged) OnLeftColChanged(this, LeftCol());
    if (!HandleAllocated()) return;
    Invalidate();
}

void TdaCustomDBGrid::ColumnMoved(int FromIndex, int ToIndex) {
    const int From = FromIndex - FIndicatorOffset, To = ToIndex - FIndicatorOffset;
    if (!FUseTFields) {
        // Under the Selected list the line moves and the grid is laid out again. Under UseTFields
        // the field takes the target field's index in the dataset.
        if (From >= 0 && To >= 0 && From < FSelected->Count() && To < FSelected->Count())
            FSelected->Move(From, To);
        LayoutChanged();
    } else if (FDataLink->Active()) {
        TField* F = FDataLink->Fields(From);
        TField* Target = FDataLink->Fields(To);
        if (F && Target) F->SetIndex(Target->Index());
    }
    InvalidateFooter();
    // The event gets data-column indexes, without the indicator.
    if (OnColumnMoved) OnColumnMoved(this, From, To);
}

void TdaCustomDBGrid::ColWidthsChanged() {
    TCustomGrid::ColWidthsChanged();
    // Skipped while the grid sets widths itself, and without FUpdateFields.
    if (FUpdatingColWidths || !FUpdateFields || !FDataLink->Active() || !HandleAllocated() || FUpdateLock)
        return;
    {
        ++FUpdateLock;
        TScopeExit Unlock([&] { --FUpdateLock; });
        const int C0 = CharWidth0();
        // Example: with a "0" of 7 pixels, 74 pixels give (74 + 0 - 4) / 7 = 10 characters; with
        // 10 pixels, 104 give (104 + 2 - 4) / 10 = 10.
        auto Chars = [&](int W) { return (W + std::max(0, C0 / 2 - 3) - 4) / C0; };
        if (FUseTFields) {
            for (int I = 0; I < FDataLink->FieldCount(); ++I)
                if (TField* F = FDataLink->Fields(I))
                    F->SetDisplayWidth(Chars(ColWidths(I + FIndicatorOffset)));
        } else {
            for (int I = 0; I < FSelected->Count() && I + FIndicatorOffset < ColCount(); ++I) {
                std::vector<String> Parts = daSplitTabs(FSelected->Strings(I));
                // Only the width changes; the title, read-only and group parts are kept.
                std::vector<String> Out{Parts[0], IntToStr(Chars(ColWidths(I + FIndicatorOffset))),
                                        Parts.size() > 2 ? Parts[2] : String()};
                if (Parts.size() > 3) Out.push_back(Parts[3]);
                if (Parts.size() > 4) Out.push_back(Parts[4]);
                FSelected->SetString(I, JoinTabs(Out));
            }
        }
    }
    LayoutChanged();
}

void TdaCustomDBGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos,
                                      int& SizingOfs) const {
    State = gsNormal;
    Index = -1;
    // The border of the column under the point: 5 pixels towards the column's start.
    const TGridCoord Cell = TCustomGrid::MouseCoord(X + (UseRightToLeftAlignment() ? 5 : -5), Y);
    if (FOptions.Contains(dgTitles) && Cell.Y == 0) {
        // The band of a group is no border of the column below it.
        if (Cell.X >= FIndicatorOffset && !ColumnOfDataCol(Cell.X - FIndicatorOffset)->GroupName().empty()) {
            TRect Own;
            TitleCellRect(Cell.X, 0, Own, false);
            if (Y < Own.Top) return;
        }
    }
    // Proportional widths fill the grid: its right end is no border to drag.
    if (ProportionalResizeActive() && Y < (FOptions.Contains(dgTitles) ? RowHeights(0) : 0) &&
        (Cell.X < 0 || Cell.X == ColCount() - 1))
        return;
    TCustomGrid::CalcSizingState(X, Y, State, Index, SizingPos, SizingOfs);
}

bool TdaCustomDBGrid::GetPriorRecordText(const String& FieldName, String& Text) {
    TDataSet* DS = FDataLink->DataSet();
    // There is no prior record at the top of the buffer. The scope moves the buffer's active
    // record and puts it back.
    if (!DS || !DS->Active() || !DS->FindField(FieldName) || FDataLink->ActiveRecord() <= 0) return false;
    TActiveRecordScope Scope(*FDataLink, FDataLink->ActiveRecord() - 1);
    Text = DS->FindField(FieldName)->AsString();
    return true;
}

bool TdaCustomDBGrid::GetNextRecordText(const String& FieldName, String& Text) {
    TDataSet* DS = FDataLink->DataSet();
    if (!DS || !DS->Active() || !DS->FindField(FieldName) ||
        FDataLink->ActiveRecord() >= FDataLink->RecordCount() - 1)
        return false;
    TActiveRecordScope Scope(*FDataLink, FDataLink->ActiveRecord() + 1);
    Text = DS->FindField(FieldName)->AsString();
    return true;
}

void TdaCustomDBGrid::GetURLLink(const String& Value, String& DisplayString, String& URL) const {
    // Example: "A#B#C" shows "A" and opens "B". With no '#' the text is both; an empty URL part
    // opens the shown text.
    const size_t Hash = Value.find(u'#');
    if (Hash == String::npos) {
        DisplayString = Value;
        URL = Value;
        return;
    }
    DisplayString = Value.substr(0, Hash);
    const size_t Next = Value.find(u'#', Hash + 1);
    URL = Value.substr(Hash + 1, Next == String::npos ? String::npos : Next - Hash - 1);
    if (URL.empty()) URL = DisplayString;
}

// ---- Title menu settings ----------------------------------------------------------------------

void TdaTitleMenuAttributes::SetOptions(TdaSortFilterOptions Value) {
    if (FOptions == Value) return;
    FOptions = Value;
    if (FGrid) FGrid->Invalidate();
}

void TdaTitleMenuAttributes::SetMenuEnabled(bool Value) {
    FMenuEnabled = Value;
    if (FGrid) FGrid->Invalidate();
}

void TdaTitleMenuAttributes::Published(TPublisher<TdaTitleMenuAttributes>& P) {
    using T = TdaTitleMenuAttributes;
    P.Property(u"Options", &T::Options, &T::SetOptions)
        .Default(TdaSortFilterOptions{sfoSortAscending, sfoFilter, sfoCreateIndexes, sfoAutoTitleButtonSort});
    P.Property(u"MenuEnabled", &T::MenuEnabled, &T::SetMenuEnabled).Default(false);
}

bool TdaTitleMenuAttributes::TitleMenuEnabled() const {
    // Needs the menu enabled and at least one of the sort, filter, grouping and column-select
    // options.
    return FMenuEnabled && (FOptions.Contains(sfoSortAscending) || FOptions.Contains(sfoSortDescending) ||
                            FOptions.Contains(sfoFilter) || FOptions.Contains(sfoGrouping) ||
                            FOptions.Contains(sfoSelectColumns));
}

void TdaTitleMenuAttributes::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaTitleMenuAttributes*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    // Through the setters, so the grid repaints.
    SetOptions(Other->FOptions);
    SetMenuEnabled(Other->FMenuEnabled);
}

// ---- Columns shown, their widths, and the order of the records --------------------------------

void TdaCustomDBGrid::AddField(const String& AFieldName, int Position, bool Redraw) {
    TDataSet* DS = FDataLink->DataSet();
    if (FUseTFields) {
        if (TField* F = DS ? DS->FindField(AFieldName) : nullptr) F->SetVisible(true);
        return;
    }
    // A field already listed is left where it is.
    if (SelectedLineOf(FSelected.get(), AFieldName) >= 0) return;
    String Line;
    // The line takes the remembered column's width and title, else the field's, else width 10 with
    // the name as title. A Position out of range appends the line.
    if (TdaColumn* C = ColumnByName(AFieldName); C && !C->IsDummy())
        Line = AFieldName + u"\t" + IntToStr(C->DisplayWidth()) + u"\t" + C->DisplayLabel();
    else if (TField* F = DS ? DS->FindField(AFieldName) : nullptr)
        Line = AFieldName + u"\t" + IntToStr(F->DisplayWidth()) + u"\t" + F->DisplayLabel();
    else
        Line = AFieldName + u"\t10\t" + AFieldName;
    if (Position < 0 || Position >= FSelected->Count())
        FSelected->Add(Line);
    else
        FSelected->Insert(Position, Line);
    if (Redraw) ApplySelected();
}

void TdaCustomDBGrid::RemoveField(const String& AFieldName, bool Redraw) {
    // Under UseTFields the field is only hidden; otherwise its line is deleted.
    if (FUseTFields) {
        TDataSet* DS = FDataLink->DataSet();
        if (TField* F = DS ? DS->FindField(AFieldName) : nullptr) F->SetVisible(false);
        return;
    }
    const int I = SelectedLineOf(FSelected.get(), AFieldName);
    if (I < 0) return;
    FSelected->Delete(I);
    if (Redraw) ApplySelected();
}

void TdaCustomDBGrid::Sort(const String& AFieldName, bool Descending) {
    // With an OnBeforeMenuSort handler, sorting goes on only when the handler sets DoDefault.
    if (OnBeforeMenuSort) {
        bool DoDefault = false;
        OnBeforeMenuSort(this, AFieldName, Descending, DoDefault);
        if (!DoDefault) return;
    }
    TDataSet* DS = FDataLink->DataSet();
    if (!DataSource() || !DS) return;
    daSortByField(DS, AFieldName, Descending, FTitleMenuAttributes->Options().Contains(sfoCreateIndexes));
    if (OnAfterMenuSort) OnAfterMenuSort(this, AFieldName, Descending);
}

void TdaCustomDBGrid::DoOnAddSelectColumn(TField* Field, String& NodeGroups, bool& CanAdd) {
    CanAdd = true;
    NodeGroups.clear();
    if (OnAddSelectColumn) OnAddSelectColumn(this, Field, NodeGroups, CanAdd);
}

void TdaCustomDBGrid::AutoSizeColumn(int ACol) {
    TdaColumn* Column = ColumnOfDataCol(ACol - FIndicatorOffset);
    TField* Field = Fields(ACol - FIndicatorOffset);
    if (!Column || !Field || !FDataLink->Active()) return;
    Canvas()->Font()->Assign(Font());
    // Only the records in the link's buffer are measured, not the whole dataset.
    int Widest = 0;
    {
        TActiveRecordScope Scope(*FDataLink, FDataLink->ActiveRecord());
        for (int R = 0; R < FDataLink->RecordCount(); ++R) {
            FDataLink->SetActiveRecord(R);
            Widest = std::max(Widest, Canvas()->TextWidth(Field->DisplayText()));
        }
    }
    const int Needed = Widest + 4;
    const int Width = ColWidths(ACol);
    // A narrow column grows only within half the grid (its whole width); a wide one shrinks to
    // its text.
    const int Half = this->Width() / 2;
    // Shrinking always happens. Growing happens only when both the width and the need fit in half
    // the grid. Example: in a grid 300 wide, 80 needing 120 grows; 80 needing 200 stays.
    if (Width < Needed && !(Width <= Half && Needed <= Half)) return;
    const int Zero = std::max(1, Canvas()->TextWidth(u"0"));
    Column->SetDisplayWidth(Needed / Zero);
}

void TdaCustomDBGrid::SizeLastColumn() {
    if (ComponentState().Contains(csLoading) || !HandleAllocated()) return;
    {
        ++FUpdatingColWidths;
        TScopeExit Done([&] { --FUpdatingColWidths; });
        SetColumnAttributes();
    }
    const int Line = GridLineWidth();
    // The vertical bar's thumb width plus 5, then the indicator and the columns from LeftCol up to
    // the last.
    int W = FShowVertScrollBar ? GetSystemMetrics(SM_CXHTHUMB) + 5 : 0;
    if (FOptions.Contains(dgIndicator)) W += FIndicatorWidth + Line;
    const int Last = ColCount() - 1;
    for (int C = LeftCol(); C < Last; ++C)
        W += ColWidths(C) + Line;
    // When the columns before the last already overrun the grid, nothing changes.
    if (Last < FIndicatorOffset || Width() < W) return;
    W += ColWidths(Last) + Line;
    // Only grows: the last column takes the slack left at the right.
    if (Width() > W) {
        ++FUpdatingColWidths;
        TScopeExit Done([&] { --FUpdatingColWidths; });
        SetColWidths(Last, ColWidths(Last) + Width() - W);
    }
}
