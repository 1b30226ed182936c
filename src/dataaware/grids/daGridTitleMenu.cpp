// The grid's title glyphs, the title drop-down menu's form and menu item, and the search row.
#include "dataaware/grids/daGridTitleMenu.h"

#include "dataaware/foundation/daDataSetUtils.h"
#include "dataaware/foundation/daStrUtils.h"
#include "platform/base/Strings.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Themes.h"

#include <utility>

// ---- TdaMenuItem ------------------------------------------------------------------------------

void TdaMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State,
                                   bool TopLevel) {
    // The owner-draw path applies only when the parent menu is owner-drawn or has images and a
    // draw handler is assigned. In that case DrawItem paints first, then OnAdvancedDrawItem, and
    // the library look is skipped.
    const TMenu* Menu = GetParentMenu();
    if (Menu && (Menu->OwnerDraw() || Menu->Images()) && (OnDrawItem || OnAdvancedDrawItem)) {
        DrawItem(ACanvas, ARect, State.Contains(odSelected));
        if (OnAdvancedDrawItem) OnAdvancedDrawItem(this, ACanvas, ARect, State);
        return;
    }
    // Starts from the default look and changes it only under visual styles. The classic look is
    // passed on unchanged.
    TMenuItemLook Look = DefaultMenuItemLook(this);
    if (Look.Themed) {
        // Themed, only a right-to-left menu turns the item round; an item of no menu reads
        // from the left (the classic look takes such an item as right to left).
        Look.RightToLeft = Menu && Menu->IsRightToLeft();
        Look.FlatTopLevel = true;
        Look.TightTopLevelCaption = true;
        Look.CheckedImageColor = daCheckedImageColor;
    }
    DrawMenuItem(this, ACanvas, ARect, State, TopLevel, Look);
}

// ---- Title glyphs -----------------------------------------------------------------------------

namespace {

// The shared title glyphs, 16 x 16 on fuchsia: a drop-down arrow, sort arrows up and down, a
// funnel, and the funnel beside each sort arrow.
TCustomImageList* SharedTitleGlyphs() {
    // Built on the first call and shared by every grid for the rest of the program. Later calls
    // return the same list.
    static std::unique_ptr<TCustomImageList> List;
    if (List) return List.get();
    List = std::make_unique<TCustomImageList>(16, 16);
    List->SetBkColor(clFuchsia);
    List->SetBlendColor(clFuchsia);
    List->SetDrawingStyle(dsTransparent);
    const TColor Ink = static_cast<TColor>(0x404040);
    // Each call adds one 16 x 16 image, so the order of the six calls below sets the indices: 0
    // drop-down, 1 ascending, 2 descending, 3 funnel, 4 funnel with ascending, 5 funnel with
    // descending.
    auto Make = [&](bool DropDown, int Sort, bool Filter) {
        TBitmap B;
        B.SetSize(16, 16);
        TCanvas* C = B.Canvas();
        C->Brush()->SetColor(clFuchsia);
        C->FillRect(TRect(0, 0, 16, 16));
        C->Brush()->SetColor(Ink);
        if (DropDown) // a downward triangle in a small raised box
            for (int I = 0; I < 4; ++I)
                C->FillRect(TRect(4 + I, 6 + I, 11 - I, 7 + I));
        if (Filter) { // a funnel at the left
            for (int I = 0; I < 3; ++I)
                C->FillRect(TRect(1 + I, 3 + I, 8 - I, 4 + I));
            C->FillRect(TRect(4, 6, 5, 12));
        }
        if (Sort != 0) { // an arrow at the right: up for ascending, down for descending
            // The arrow moves right from x 6 to x 9 when a funnel is drawn, so the two do not
            // overlap.
            const int L = Filter ? 9 : 6;
            C->FillRect(TRect(L + 2, 3, L + 3, 13));
            for (int I = 0; I < 3; ++I) {
                // Ascending draws the head rows at y 4, 5, 6, so the 1-pixel tip is on top.
                // Descending draws them at y 11, 10, 9, so the tip is at the bottom.
                const int Y = Sort > 0 ? 4 + I : 11 - I;
                C->FillRect(TRect(L + 2 - I, Y, L + 3 + I, Y + 1));
            }
        }
        List->AddMasked(&B, clFuchsia);
    };
    Make(true, 0, false);
    Make(false, 1, false);
    Make(false, -1, false);
    Make(false, 0, true);
    Make(false, 1, true);
    Make(false, -1, true);
    return List.get();
}

} // namespace

// A free notification is registered on the new list and removed from the old one, so the grid is
// told when a list it points at is destroyed. The titles are repainted for the change.
void TdaCustomDBGrid::SetTitleImageList(TCustomImageList* Value) {
    if (FTitleImageList == Value) return;
    if (FTitleImageList) FTitleImageList->RemoveFreeNotification(this);
    FTitleImageList = Value;
    if (FTitleImageList) FTitleImageList->FreeNotification(this);
    InvalidateTitles();
}

TCustomImageList* TdaCustomDBGrid::EffectiveTitleImageList() {
    // Without a list of the user's own, the shared glyphs are used.
    return FTitleImageList ? FTitleImageList : SharedTitleGlyphs();
}

TRect TdaCustomDBGrid::GetTitleImageRect(int ACol) {
    TRect Title;
    TitleCellRect(ACol, 0, Title, false);
    TCustomImageList* L = EffectiveTitleImageList();
    // The glyph sits 3 pixels inside the title's right edge and is centred vertically. For a title
    // of (0,0,100,20) and 16 x 16 images, the result is (81,2,97,18).
    const int Left = Title.Right - L->Width() - 3, Top = (Title.Top + Title.Bottom - L->Height()) / 2;
    return TRect(Left, Top, Left + L->Width(), Top + L->Height());
}

bool TdaCustomDBGrid::TitleDropDownAllowed(TField* Field) {
    if (!Field) return false;
    const TdaSortFilterOptions O = FTitleMenuAttributes->Options();
    // A drop-down is offered if at least one of the five menu options is on.
    bool Can = O.Contains(sfoSortAscending) || O.Contains(sfoSortDescending) || O.Contains(sfoFilter) ||
               O.Contains(sfoGrouping) || O.Contains(sfoSelectColumns);
    // For a blob field with filtering on, a non-text blob keeps the drop-down only when its
    // control type is RichEdit. This result replaces Can even when sorting is also enabled.
    if (Can && Field->IsBlob() && O.Contains(sfoFilter)) {
        const TFieldType T = Field->DataType();
        if (T != ftString && T != ftMemo && T != ftWideString && T != ftWideMemo) {
            String Type, Params;
            GetControlInfo(Field->FieldName(), Type, Params);
            Can = SameText(Type, u"RichEdit");
        }
    }
    // The handler sees the computed answer and may turn it either way.
    if (OnCanShowTitleDropDown) OnCanShowTitleDropDown(this, Field->FieldName(), Can);
    return Can;
}

int TdaCustomDBGrid::TitleSortFilterGlyph(TField* Field) {
    TDataSet* DS = FDataLink->DataSet();
    // The result is an index into the title glyphs. 0 is the drop-down arrow, shown when the field
    // is neither sorted nor filtered.
    if (!Field || !DS) return 0;
    String SortField;
    daGetFirstIndexField(DS, SortField);
    bool Descending = daIsIndexDescending(DS);
    // The handler may replace both the sort field and its direction.
    if (OnQuerySortField) OnQuerySortField(this, SortField, Descending);
    // Filter state is known only once the menu form exists. Before that, no field counts as
    // filtered.
    const bool Filtered = FFormGridFilterTypes && FFormGridFilterTypes->IsFieldFiltered(Field->FieldName());
    // For example, a descending sort on this field with a filter on it gives 5, and a filter alone
    // gives 3.
    if (!daSameText(SortField, Field->FieldName())) return Filtered ? 3 : 0;
    if (Descending) return Filtered ? 5 : 2;
    return Filtered ? 4 : 1;
}

void TdaCustomDBGrid::DoCalcTitleImage(TField* Field, TdaTitleImageAttributes& Attributes) {
    if (OnCalcTitleImage) OnCalcTitleImage(this, Field, Attributes);
}

TdaGridTitleMenuForm* TdaCustomDBGrid::FormGridFilterTypesNeeded() {
    if (FFormGridFilterTypes) return FFormGridFilterTypes;
    // The form is made by its registered class name. If that class is not registered, or it is not
    // a title-menu form, the result is null and nothing is cached.
    const TClass C = GetClass(u"TdaFormGridFilterTypes");
    if (!C) return nullptr;
    // The grid owns the form, and later calls return the cached one.
    auto* Form = dynamic_cast<TdaGridTitleMenuForm*>(C->Create(this));
    if (!Form) return nullptr;
    Form->Grid = this;
    FFormGridFilterTypes = Form;
    return Form;
}

// ---- The search row ---------------------------------------------------------------------------

TdaGridSearchEditor::TdaGridSearchEditor(TComponent* AOwner) : TdaDBEdit(AOwner) {}

namespace {

TdaCustomDBGrid* GridOf(const TControl* Editor) {
    return dynamic_cast<TdaCustomDBGrid*>(HostGridOf(Editor));
}

} // namespace

void TdaGridSearchEditor::Change() {
    TdaDBEdit::Change();
    TdaCustomDBGrid* Grid = GridOf(this);
    // SearchMode is false while ShowSearchEditor restores the old text, so that text does not move
    // the dataset.
    if (!Grid || !Grid->SearchMode || !Visible()) return;
    TDataSet* DS = Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
    if (!DS || !DS->Active() || Text().empty() || !DS->FindField(FieldName)) return;
    // Each change moves to the first record whose field starts with the text, ignoring case.
    DS->Locate(FieldName, Variant(Text()), TLocateOptions(loCaseInsensitive | loPartialKey));
}

void TdaGridSearchEditor::DoExit() {
    TdaDBEdit::DoExit();
    // Leaving the editor in any way ends the search, which saves its text into the column.
    if (TdaCustomDBGrid* Grid = GridOf(this)) Grid->EndSearch();
}

void TdaGridSearchEditor::KeyDown(Word& Key, TShiftState Shift) {
    TdaCustomDBGrid* Grid = GridOf(this);
    if (Grid && (Key == VK_RETURN || Key == VK_ESCAPE) && Shift.Empty()) {
        // A plain Enter or Escape is swallowed. Focus moves to the grid, and the editor's exit
        // then ends the search.
        Key = 0;
        Grid->SetFocus();
        return;
    }
    TdaDBEdit::KeyDown(Key, Shift);
}

TdaGridSearchEditor* TdaCustomDBGrid::CreateSearchEditor() {
    return new TdaGridSearchEditor(this);
}

void TdaCustomDBGrid::EndSearch() {
    if (!SearchMode || !FSearchEditor) return;
    // SearchMode is cleared before the editor is hidden, so no further change runs a Locate.
    SearchMode = false;
    // The column keeps the text, which ShowSearchEditor puts back the next time this column is
    // searched.
    if (TdaColumn* C = ColumnByName(FSearchEditor->FieldName)) C->SetSearchValue(FSearchEditor->Text());
    FSearchEditor->SetVisible(false);
    InvalidateTitles();
}

void TdaCustomDBGrid::ShowSearchEditor(int DataCol) {
    // A search already running in another column is ended, and its text saved, before the editor
    // moves.
    EndSearch();
    SelectColumn(DataCol);
    // The editor is made once and reused. It stays hidden until it has been placed.
    if (!FSearchEditor) {
        FSearchEditor = CreateSearchEditor();
        FSearchEditor->SetVisible(false);
        FSearchEditor->SetParent(this);
        FSearchEditor->SetBorderStyle(Controls::bsNone);
    }
    TField* F = Fields(DataCol);
    FSearchEditor->FieldName = F ? F->FieldName() : String();
    FSearchEditor->Column = DataCol;
    TRect R;
    // The search cell is addressed by grid column, so the indicator offset is added to the data
    // column.
    SearchCellRect(DataCol + FIndicatorOffset, 0, R);
    FSearchEditor->SetBounds(R.Left + 1, R.Top + 1, R.Width() - 2, R.Height() - 1);
    // The search starts when the user types, not when the old value is shown again.
    SearchMode = false;
    TdaColumn* Column = ColumnOfDataCol(DataCol);
    FSearchEditor->SetText(Column ? Column->SearchValue() : String());
    FSearchEditor->SetVisible(true);
    // Turned on only after the old text is in place, so only the user's typing searches.
    SearchMode = true;
    FSearchEditor->SetFocus();
    // Selecting everything lets the first keystroke replace the restored text.
    FSearchEditor->SelectAll();
}

bool TdaCustomDBGrid::PopupTitleMenu(int X, int Y, int ACol) {
    // True is returned only when the menu was shown. Clicks in design mode, on an inactive link,
    // or in the indicator column fall through.
    if (ComponentState().Contains(csDesigning) || !FTitleMenuAttributes->TitleMenuEnabled() ||
        !FDataLink->Active() || ACol < FIndicatorOffset)
        return false;
    TField* Field = Fields(ACol - FIndicatorOffset);
    if (!Field || !TitleDropDownAllowed(Field)) return false;
    const TRect Glyph = GetTitleImageRect(ACol);
    // The click must land inside the glyph's rectangle, with its right and bottom edges excluded.
    if (X < Glyph.Left || X >= Glyph.Right || Y < Glyph.Top || Y >= Glyph.Bottom) return false;
    TdaGridTitleMenuForm* Form = FormGridFilterTypesNeeded();
    if (!Form) return false;
    Form->Column = ColumnOfDataCol(ACol - FIndicatorOffset);
    TRect Title;
    TitleCellRect(ACol, 0, Title, false);
    // The menu drops from the glyph's left edge at the title's bottom row, converted to screen
    // coordinates.
    const TPoint At = ClientToScreen(TPoint{Glyph.Left, Title.Bottom - 1});
    Form->TitleMenu()->Popup(At.X, At.Y);
    return true;
}
