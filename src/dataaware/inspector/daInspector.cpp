// The inspector's grid model and layout, and its editing: rows from the item tree, columns,
// the choice of the editor for a row, moving between cells, and how a typed value reaches the
// item or its field.
#include "dataaware/inspector/daInspector.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daDateUtils.h"
#include "dataaware/edits/daEditsShared.h"
#include "dataaware/grids/daDBLookupCombo.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <cmath>

namespace {
// Default message raised by DoValidationError when a picture-masked value fails its check; the
// OnValidationErrorUsingMask handler may replace the text or suppress the exception altogether.
constexpr const char16_t* InvalidInputText = u"Invalid input value.  Use escape key to abandon changes";
} // namespace

// ---- Indicator row and button options ----------------------------------------------------------

void TdaInspectorIndicatorRow::SetTextAlignment(TAlignment Value) {
    // Cell (0,0) is repainted only while the indicator row is enabled, because otherwise row 0 is
    // an ordinary data row and the alignment is not drawn.
    FTextAlignment = Value;
    if (FEnabled && Inspector) Inspector->InvalidateCell(0, 0);
}

void TdaInspectorIndicatorRow::SetColor(TColor Value) {
    // The colour is kept even without an inspector, so a row assigned before its owner is set
    // still carries it.
    FColor = Value;
    if (!Inspector) return;
    // The paint options hold their own copy of the row colour, and the blend bitmaps are marked
    // for rebuilding so the next paint blends with the new colour.
    Inspector->PaintOptions()->Row1Color = Value;
    Inspector->PaintOptions()->InitBlendBitmapsFlag = true;
    Inspector->InvalidateRow(0);
}

void TdaInspectorIndicatorRow::SetEnabled(bool Value) {
    // Returning on an unchanged value spares a full ApplySettings, which recounts rows and fixed
    // rows and re-sizes every row.
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (Inspector) Inspector->ApplySettings();
}

void TdaInspectorIndicatorRow::SetCaption(const String& Value) {
    FCaption = Value;
    if (FEnabled && Inspector) Inspector->InvalidateCell(0, 0);
}

void TdaInspectorIndicatorRow::SetHeight(int Value) {
    // A height of zero means the grid's default row height; row 0 is sized only when the grid has
    // at least one row.
    FHeight = Value;
    if (FEnabled && Inspector && Inspector->RowCount() > 0)
        Inspector->SetRowHeights(0, Value ? Value : Inspector->TCustomGrid::DefaultRowHeight());
}

// Both glyph bitmaps are owned here; the setters copy a given bitmap with Assign, so the caller
// keeps its own.
TdaInspectorButtonOptions::TdaInspectorButtonOptions(TdaDataInspector* AOwner)
    : FOwner(AOwner), FExpandGlyph(std::make_unique<TBitmap>()), FCollapseGlyph(std::make_unique<TBitmap>()) {
}

void TdaInspectorButtonOptions::SetExpandGlyph(TBitmap* Value) {
    // Copying the image into the owned bitmap and repainting the whole inspector makes every
    // expandable row pick up the new glyph.
    FExpandGlyph->Assign(Value);
    FOwner->Invalidate();
}

void TdaInspectorButtonOptions::SetCollapseGlyph(TBitmap* Value) {
    FCollapseGlyph->Assign(Value);
    FOwner->Invalidate();
}

// ---- Construction ----------------------------------------------------------------------------------

namespace {
// Counts the live inspectors across the process; the destructor uses it to drop the shared
// keyboard hook when the last one goes.
int GInspectorCount = 0;
} // namespace

TdaDataInspector::TdaDataInspector(TComponent* AOwner) : TCustomGrid(AOwner) {
    // Counted before anything else, so the destructor's decrement always pairs with it.
    ++GInspectorCount;
    FPaintBitmap = std::make_unique<TBitmap>();
    SetColor(clBtnFace);
    TCustomGrid::SetScrollBars(StdCtrls::ssVertical);
    SetTabStop(true);
    SetGridLineWidth(0);
    FDataLink = std::make_unique<TdaDataInspectorDataLink>(this);
    // The item collection is created before any layout call, since ApplySettings and the iteration
    // helpers read it.
    FItems = std::make_unique<TdaInspectorCollection>(this, nullptr);
    FCaptionFont = std::make_unique<TFont>();
    FCaptionFont->OnChange = [this](TObject*) { Invalidate(); };
    FButtonOptions = std::make_unique<TdaInspectorButtonOptions>(this);
    // The indicator row exists before the paint options, which read its colour for Row1Color.
    FIndicatorRow = std::make_unique<TdaInspectorIndicatorRow>();
    FIndicatorRow->Inspector = this;
    SetFixedCols(0);
    SetFixedRows(0);
    SetColCount(2);
    SetRowCount(1);
    SetDefaultDrawing(false);
    // Created after the other parts: RowHeightsChanged and CMFontChanged test this pointer to skip
    // their work while construction is still running.
    FPaintOptions = std::make_unique<TdaGridPaintOptions>(this, FPaintBitmap.get());
    FPaintOptions->Row1Color = FIndicatorRow->Color();
    FPaintOptions->Column1Color = CaptionColor();
    // SetOptions maps these flags onto grid options and calls SetCaptionWidth, so the caption
    // width is set only afterwards, when the option set is known.
    SetOptions({ovColumnResize, ovRowResize, ovEnterToTab, ovHighlightActiveRow, ovCenterCaptionVert});
    SetCaptionWidth(100);
    // Column 0 is the caption column and SelectCell refuses it, so the current cell starts in the
    // first data column.
    TCustomGrid::SetCol(1);
}

TdaDataInspector::~TdaDataInspector() {
    // Set first so that Notification, ApplySettings and DataLinkActiveChanged return early while
    // the parts are torn down.
    FDestroying = true;
    --GInspectorCount;
    RemoveKeyboardHook();
    // The last inspector takes the shared hook with it, whoever installed it.
    if (GInspectorCount == 0) DropSharedHook();
    HideCellHint();
    // The items go before the data link, so that nothing reaching the link during teardown finds
    // items that were already freed.
    FItems.reset();
    FDataLink.reset();
}

// Each call publishes a streamed property with its getter, setter and default. The indicator row,
// paint options and button options use Assign lambdas, so streaming copies into the owned objects
// instead of replacing them.
void TdaDataInspector::Published(TPublisher<TdaDataInspector>& P) {
    using C = TdaDataInspector;
    P.Property(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(Controls::bsSingle);
    P.Property(u"ScrollBars", &C::ScrollBars, &C::SetScrollBars).Default(StdCtrls::ssVertical);
    P.Property(u"TabStop", &C::TabStop, &C::SetTabStop).Default(true);
    P.Property(u"DisableThemes", &C::DisableThemes);
    P.Property(u"CaptionColor", &C::CaptionColor, &C::SetCaptionColor).As(ColorTypeInfo()).Default(clBtnFace);
    P.Property(u"TreeLineColor", &C::TreeLineColor).As(ColorTypeInfo()).Default(clWhite);
    P.Property(u"DataColumns", &C::DataColumns, &C::SetDataColumns).Default(1);
    P.Property(u"IndicatorRow", &C::IndicatorRow,
               [](C* Self, TdaInspectorIndicatorRow* Value) { Self->IndicatorRow()->Assign(Value); });
    P.Property(u"PictureMaskFromDataSet", &C::PictureMaskFromDataSet).Default(false);
    P.Property(u"DataSource", &C::DataSource, &C::SetDataSource);
    P.Property(u"Items", &C::Items, &C::SetItems);
    P.Property(u"DefaultRowHeight", &C::DefaultRowHeight, &C::SetDefaultRowHeight).Default(0);
    P.Property(u"CaptionWidth", &C::CaptionWidth, &C::SetCaptionWidth);
    P.Property(u"Options", &C::Options, &C::SetOptions);
    P.Property(u"PaintOptions", &C::PaintOptions,
               [](C* Self, TdaGridPaintOptions* Value) { Self->PaintOptions()->Assign(Value); });
    P.Property(u"CaptionFont", &C::CaptionFont, &C::SetCaptionFont);
    P.Property(u"LineStyleCaption", &C::LineStyleCaption, &C::SetLineStyleCaption).Default(ovDark3DLine);
    P.Property(u"LineStyleData", &C::LineStyleData, &C::SetLineStyleData).Default(ovDark3DLine);
    P.Property(u"DottedLineColor", &C::DottedLineColor, &C::SetDottedLineColor)
        .As(ColorTypeInfo())
        .Default(clBtnShadow);
    P.Property(u"ButtonOptions", &C::ButtonOptions,
               [](C* Self, TdaInspectorButtonOptions* Value) { Self->ButtonOptions()->Assign(Value); });
    P.Property(u"ReadOnly", &C::ReadOnly).Default(false);
    P.Property(u"CaptionIndent", &C::CaptionIndent, &C::SetCaptionIndent).Default(12);
    P.Property(u"SetFocusTabStyle", &C::SetFocusTabStyle).Default(itsPreserveActiveItem);
    P.Property(u"OnDrawDataCell", &C::OnDrawDataCell);
    P.Property(u"OnDrawCaptionCell", &C::OnDrawCaptionCell);
    P.Property(u"OnDrawIndicatorCell", &C::OnDrawIndicatorCell);
    P.Property(u"OnCalcDataPaintText", &C::OnCalcDataPaintText);
    P.Property(u"OnBeforePaint", &C::OnBeforePaint);
    P.Property(u"OnCalcCustomEdit", &C::OnCalcCustomEdit);
    P.Property(u"OnCreateDateTimePicker", &C::OnCreateDateTimePicker);
    P.Property(u"OnCreateDefaultCombo", &C::OnCreateDefaultCombo);
    P.Property(u"OnItemChanged", &C::OnItemChanged);
    P.Property(u"OnValidationErrorUsingMask", &C::OnValidationErrorUsingMask);
    P.Property(u"OnBeforeSelectCell", &C::OnBeforeSelectCell);
    P.Property(u"OnAfterSelectCell", &C::OnAfterSelectCell);
    P.Property(u"OnCanExpand", &C::OnCanExpand);
    P.Property(u"OnCanCollapse", &C::OnCanCollapse);
    P.Property(u"OnExpanded", &C::OnExpanded);
    P.Property(u"OnCollapsed", &C::OnCollapsed);
    P.Property(u"OnCreateHintWindow", &C::OnCreateHintWindow);
    P.Property(u"OnTopLeftChanged", &C::OnTopLeftChanged);
}

void TdaInspectorIndicatorRow::Published(TPublisher<TdaInspectorIndicatorRow>& P) {
    using C = TdaInspectorIndicatorRow;
    P.Property(u"TextAlignment", &C::TextAlignment, &C::SetTextAlignment).Default(taLeftJustify);
    P.Property(u"Color", &C::Color, &C::SetColor).As(ColorTypeInfo()).Default(clBtnFace);
    P.Property(u"Enabled", &C::Enabled, &C::SetEnabled).Default(false);
    P.Property(u"Caption", &C::Caption, &C::SetCaption);
    P.Property(u"Height", &C::Height, &C::SetHeight).Default(0);
}

void TdaInspectorButtonOptions::Published(TPublisher<TdaInspectorButtonOptions>& P) {
    using C = TdaInspectorButtonOptions;
    P.Property(u"ExpandGlyph", &C::ExpandGlyph, &C::SetExpandGlyph);
    P.Property(u"CollapseGlyph", &C::CollapseGlyph, &C::SetCollapseGlyph);
    P.Property(u"TransparentGlyphs", &C::TransparentGlyphs).Default(false);
}

void TdaDataInspector::Loaded() {
    // ApplySettings returns at once while csLoading is set, so the layout waits until every
    // streamed property is in and is applied here in one pass.
    TCustomGrid::Loaded();
    ApplySettings();
    // The blend bitmaps are rebuilt on the next paint, with the colours that were just streamed
    // in.
    FPaintOptions->InitBlendBitmapsFlag = true;
}

void TdaDataInspector::ChangeScale(int M, int D) {
    // MulDiv scales with rounding; for example, going from 96 to 144 DPI (M=144, D=96) turns a
    // caption width of 100 into 150 and an indent of 12 into 18.
    const auto S = [M, D](int Value) { return MulDiv(Value, M, D); };
    // Read before the base class scales the column widths, so the scaled value is taken from the
    // requested width, not from the column as it stood.
    const int Width = S(FCaptionWidth);
    TCustomGrid::ChangeScale(M, D);
    FCaptionFont->SetHeight(S(FCaptionFont->Height()));
    FCaptionFont->SetPixelsPerInch(ScreenPixelsPerInch);
    FCaptionIndent = S(FCaptionIndent);
    // A default row height of zero means "measure from the font" and must stay zero, so only a
    // fixed value is scaled.
    if (FDefaultRowHeight) FDefaultRowHeight = S(FDefaultRowHeight);
    FIndicatorRow->SetHeight(S(FIndicatorRow->Height()));
    // Each item's explicit cell height is scaled as well; zero stays zero and keeps meaning the
    // default height.
    IterateItems(false, nullptr,
                 [&](TdaInspectorItem* It, void*, bool&) { It->SetCellHeight(S(It->CellHeight())); });
    // The grid scaled the column as it stood; the width asked for scales as well.
    FCaptionWidth = 0;
    SetCaptionWidth(Width);
    // The automatic row height is measured again in the rescaled font, and all row heights are
    // reapplied.
    ApplySettings();
}

void TdaDataInspector::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGrid::Notification(AComponent, Operation);
    // Only removals matter. They are ignored during teardown, or before the collection exists,
    // when the item loop below could not run.
    if (Operation != opRemove || FDestroying || !FItems) return;
    // Forgetting the removed control here keeps later focus, placement and commit code from
    // touching a freed window.
    if (AComponent == FCustomEdit) {
        FCustomEdit = nullptr;
        FCustomEditCell = {-1, -1};
    }
    if (AComponent == FDefaultCombo) FDefaultCombo = nullptr;
    if (AComponent == FDefaultPicker) FDefaultPicker = nullptr;
    // An item's hosted control can be freed on its own, so every item's reference is cleared when
    // that control is the one going.
    IterateItems(false, nullptr, [&](TdaInspectorItem* It, void*, bool&) {
        if (It->FCustomControl == AComponent) It->FCustomControl = nullptr;
    });
}

// ---- Update brackets -------------------------------------------------------------------------------

void TdaDataInspector::BeginUpdate() {
    // Counted whatever the visibility, so that a bracket opened while hidden closes in pairs.
    ++FUpdateCount;
}

void TdaDataInspector::EndUpdate(bool Repaint) {
    // A repaint request sticks until the outermost bracket closes: for example, BeginUpdate twice,
    // then EndUpdate(true) and EndUpdate(false), repaints once, on the second call.
    if (Repaint) FInvalidateOnEndUpdate = true;
    // The count never drops below zero, so an extra EndUpdate only triggers the pending repaint.
    if (FUpdateCount > 0) --FUpdateCount;
    if (FUpdateCount == 0 && FInvalidateOnEndUpdate) {
        FInvalidateOnEndUpdate = false;
        Invalidate();
    }
}

// ---- Layout ------------------------------------------------------------------------------------------

int TdaDataInspector::ActiveRows() const {
    // The indicator row counts as one row, and each item counts only when GetRowByItem places it,
    // that is, when it and all its ancestors are visible and expanded.
    int N = FIndicatorRow->Enabled() ? 1 : 0;
    IterateItems(true, nullptr, [&](TdaInspectorItem* It, void*, bool&) {
        if (It->Visible() && GetRowByItem(It) >= 0) ++N;
    });
    return N;
}

int TdaDataInspector::GetRowByItem(TdaInspectorItem* Item) const {
    // Returns -1 for a null or hidden item, and for any item below a hidden or collapsed ancestor,
    // since no row shows it.
    if (!Item || !Item->Visible()) return -1;
    for (auto* P = Item->ParentItem(); P; P = P->ParentItem())
        if (!P->Visible() || !P->Expanded()) return -1;
    // Rows are numbered in the order of the shown-items walk, offset by FirstDataRow, so the
    // indicator row, when present, does not shift the count by hand.
    int Row = FirstDataRow();
    for (TdaInspectorItem* It = GetFirstChild(true); It; It = It->GetNext(true, true)) {
        if (It == Item) return Row;
        ++Row;
    }
    return -1;
}

// The inverse of GetRowByItem. It walks the same traversal and counts down from the row's offset
// past FirstDataRow; for example, FirstDataRow()+2 gives the third shown item.
TdaInspectorItem* TdaDataInspector::GetItemByRow(int ARow, bool) const {
    // With no current row the grid has no rows to map, so every lookup yields no item.
    if (Row() < 0) return nullptr;
    ARow -= FirstDataRow();
    if (ARow < 0) return nullptr;
    for (TdaInspectorItem* It = GetFirstChild(true); It; It = It->GetNext(true, true))
        if (ARow-- == 0) return It;
    return nullptr;
}

TRect TdaDataInspector::LevelRect(TdaInspectorItem* Item) const {
    const int R = GetRowByItem(Item);
    // The caption cell of the item's row, or an empty rect when the item is not shown.
    return R < 0 ? TRect() : CellRect(0, R);
}

TdaInspectorItem* TdaDataInspector::MouseToItem(int X, int Y) const {
    int C, R;
    MouseToCell(X, Y, C, R);
    // Gives no item for a point outside any row, instead of passing a negative row to
    // GetItemByRow.
    return R < 0 ? nullptr : GetItemByRow(R, false);
}

void TdaDataInspector::ApplySettings() {
    // Nothing is laid out while streaming, since Loaded calls this again, or during teardown.
    if (ComponentState().Contains(csLoading) || FDestroying) return;
    // The flag stops RowHeightsChanged from calling back in while this method sets row heights
    // itself.
    TFlagScope Applying(FInApplySettings);
    BeginUpdate();
    // Closes the update bracket even when an exception leaves early; on the normal path it is
    // released and EndUpdate is called by hand before the editor is handled.
    TScopeExit Done([&] { EndUpdate(true); });
    FPaintBitmap->Canvas()->Font()->Assign(Font());
    // The automatic row height is the text height of a digit in the inspector's font plus 3; for
    // example, a 13-pixel digit gives rows of 16.
    const int Auto = FPaintBitmap->Canvas()->TextHeight(u"0") + 3;
    FMinRowHeight = Auto;
    if (FDefaultRowHeight == 0 && TCustomGrid::DefaultRowHeight() != Auto)
        TCustomGrid::SetDefaultRowHeight(Auto);
    // Remembered so that RowHeightsChanged can tell a default-height change made elsewhere from
    // the one just made here.
    FLastGridDefaultRowHeight = TCustomGrid::DefaultRowHeight();
    // With no items defined and an active link, one item is created per dataset field, taking the
    // field's display label, read-only flag and name.
    if (FItems->Count() == 0 && DataSource() && DataSource()->DataSet() && FDataLink->Active()) {
        TDataSet* DS = DataSource()->DataSet();
        for (int K = 0; K < DS->FieldCount(); ++K) {
            TField* F = DS->Fields()[K];
            TdaInspectorItem* It = FItems->Add();
            It->SetCaption(F->DisplayLabel());
            It->ReadOnly = F->ReadOnly();
            It->SetDataField(F->FieldName());
        }
    }
    const int Rows = ActiveRows();
    // The row count is changed only for a positive count, so the grid keeps at least one row.
    if (Rows > 0 && Rows != RowCount()) {
        // Fixed rows are dropped to zero first when the new count would not exceed them, since the
        // grid needs fewer fixed rows than rows.
        if (FixedRows() >= Rows) SetFixedRows(0);
        SetRowCount(Rows);
    }
    const int DefH = TCustomGrid::DefaultRowHeight();
    int Row = FirstDataRow();
    IterateItems(true, nullptr, [&](TdaInspectorItem* It, void*, bool&) {
        if (TWinControl* C = It->CustomControl()) {
            if (C->HandleAllocated()) C->SetEnabled(It->Enabled);
            C->SetControlStyle(C->ControlStyle().Include(csNoDesignVisible));
        }
        if (It->Visible() && GetRowByItem(It) >= 0) {
            // Rows are sized in the order of the shown-items walk; an item with no height of its
            // own (below 1) gets the grid default.
            if (Row < RowCount()) SetRowHeights(Row, It->CellHeight() < 1 ? DefH : It->CellHeight());
            ++Row;
        }
    });
    // The indicator row becomes one extra fixed row above the fixed data rows, but only while at
    // least one other row remains.
    if (FIndicatorRow->Enabled() && RowCount() > 1) {
        SetFixedRows(FFixedDataRows + 1);
        SetRowHeights(0, FIndicatorRow->Height() ? FIndicatorRow->Height() : DefH);
    } else if (FFixedDataRows < RowCount()) {
        SetFixedRows(FFixedDataRows);
    }
    LayoutDataColumns();
    // One caption column plus one column for each data column, each of which shows a record
    // buffer.
    if (ColCount() != FDataColumns + 1) SetColCount(FDataColumns + 1);
    FDataLink->SetBufferCount(FDataColumns);
    // Column 0 is the caption column, so the current cell is moved off it.
    if (Col() == 0 && ColCount() > 1) TCustomGrid::SetCol(1);
    Done.Release();
    EndUpdate(true);
    // When the active row uses a hosted control, the inplace editor is left alone.
    if (!UsesDefaultEditor()) return;
    if (InplaceEditor() && InplaceEditor()->Shown()) {
        InvalidateEditor();
    } else if (EditorMode() && HandleAllocated() && Focused()) {
        // Focused while its row had no editor (no rows yet, say): the row that now uses one shows
        // it, as the focus would have.
        ShowEditor();
        if (InplaceEditor()) InplaceEditor()->SelectAll();
    }
}

void TdaDataInspector::CMFontChanged(TMessage& Message) {
    TCustomGrid::CMFontChanged(Message);
    // The automatic row height is measured in this font: the rows follow a later change.
    if (FPaintOptions) ApplySettings();
}

void TdaDataInspector::RowHeightsChanged() {
    // Only the grid's default row height is watched here; per-row heights set by ApplySettings do
    // not cause another pass.
    TCustomGrid::RowHeightsChanged();
    // Not while the inspector is still being made (its parts are not all there yet).
    if (!FPaintOptions || FInApplySettings) return;
    // A default height changed by some other path, which differs from the remembered value, leads
    // to a full reapply so every row follows it.
    if (TCustomGrid::DefaultRowHeight() != FLastGridDefaultRowHeight) ApplySettings();
}

void TdaDataInspector::RefreshItem(TdaInspectorItem* Item) {
    // Skipped while loading or while the collection is in an update, since ApplySettings sizes
    // every row afterwards.
    if (ComponentState().Contains(csLoading) || FItems->UpdateCount() > 0) return;
    const int R = GetRowByItem(Item);
    if (R >= 0 && R < RowCount())
        SetRowHeights(R, Item->CellHeight() ? Item->CellHeight() : TCustomGrid::DefaultRowHeight());
}

void TdaDataInspector::LayoutDataColumns() {
    // The caption column takes no width when hidden.
    const int Caption = FOptions.Contains(ovHideCaptionColumn) ? 0 : ColWidths(0);
    const int W = ClientWidth() - Caption;
    if (FDataColumns <= 1) {
        // A single data column takes all the client width the caption column leaves, never less
        // than zero.
        SetColWidths(1, std::max(W, 0));
    } else {
        // Several data columns share the width equally, and the caption column absorbs the
        // rounding: with a client width of 400, a caption of 100 and 3 data columns, each gets 100
        // and the caption 100; with 401 the caption gets 101.
        const int Each = std::max(W / FDataColumns, 0);
        for (int C = 1; C <= FDataColumns; ++C)
            SetColWidths(C, Each);
        SetColWidths(0, ClientWidth() - FDataColumns * Each);
    }
    // The visible hosted editor follows its cell's new width.
    if (FCustomEdit && FCustomEdit->Visible()) PlaceCustomEdit();
}

void TdaDataInspector::SetCaptionWidth(int V) {
    // Clamped to at least 10 and to 20 short of the client width; the lower bound is applied last
    // and wins, so with a client width of 25 the result is 10.
    V = std::min(V, ClientWidth() - 20);
    V = std::max(V, 10);
    // Returns only when both the stored width and the actual column match, so a column resized by
    // the grid is set back.
    if (V == FCaptionWidth &&
        ColWidths(0) == (FOptions.Contains(ovHideCaptionColumn) && FDataColumns == 1 ? 0 : V))
        return;
    if (FOptions.Contains(ovHideCaptionColumn) && FDataColumns == 1) {
        // With a hidden caption and one data column the column is collapsed, but FCaptionWidth is
        // kept, so clearing the option restores the old width.
        SetColWidths(0, 0);
    } else {
        SetColWidths(0, V);
        // Read back from the grid, which may adjust the width it was given.
        FCaptionWidth = ColWidths(0);
    }
    Invalidate();
}

void TdaDataInspector::SetDataColumns(int V) {
    // Fewer than one data column would leave no value column at all.
    V = std::max(V, 1);
    if (V == FDataColumns) return;
    const bool HadBar = FDataColumns > 1;
    // Stored before the column count changes, because ColCount and LayoutDataColumns read it.
    FDataColumns = V;
    SetColCount(V + 1);
    if (Col() == 0) TCustomGrid::SetCol(1);
    // The link buffers as many records as there are data columns, one record per column.
    FDataLink->SetBufferCount(V);
    LayoutDataColumns();
    // The record bar comes and goes with the second data column.
    if (HadBar != (V > 1) && HandleAllocated() &&
        (FScrollBars == StdCtrls::ssHorizontal || FScrollBars == StdCtrls::ssBoth))
        RecreateWnd();
    else
        UpdateRecordScrollBar();
}

void TdaDataInspector::SetFixedDataRows(int V) {
    // The row count is raised first, so that the new fixed count, plus the indicator row if
    // enabled, fits below it.
    SetRowCount(std::max(FIndicatorRow->Enabled() ? V + 1 : V, RowCount()));
    FFixedDataRows = V;
    // The fixed count is applied only when it is below the row count; ApplySettings adds the
    // indicator row on top of it later.
    if (V < RowCount()) SetFixedRows(V);
}

void TdaDataInspector::SetOptions(TdaDataInspectorOptions Value) {
    const TdaDataInspectorOptions Old = FOptions;
    FOptions = Value;
    // Editing, an always-shown editor and thumb tracking are always on; the other grid options
    // follow the inspector's own flags.
    TGridOptions G{goEditing, goAlwaysShowEditor, goThumbTracking};
    if (Value.Contains(ovRowResize)) G.Include(goRowSizing);
    if (Value.Contains(ovColumnResize)) G.Include(goColSizing), G.Include(goColMoving);
    // Without ovTabExits the grid keeps Tab for moving between cells, and focus does not leave the
    // control.
    if (!Value.Contains(ovTabExits)) G.Include(goTabs);
    TCustomGrid::SetOptions(G);
    // Reapplied because ovHideCaptionColumn decides whether column 0 has its width or none.
    SetCaptionWidth(FCaptionWidth);
    if (HandleAllocated()) LayoutDataColumns();
    // A full repaint is needed only when one of the options that affect painting actually changes.
    for (auto O : {ovHighlightActiveRow, ovCenterCaptionVert, ovShowTreeLines, ovHideCaptionColumn})
        if (Old.Contains(O) != Value.Contains(O)) {
            Invalidate();
            break;
        }
}

void TdaDataInspector::SetDefaultRowHeight(int Value) {
    // A non-zero value fixes the grid's default height; zero hands it back to the font measurement
    // in ApplySettings.
    FDefaultRowHeight = Value;
    if (Value)
        TCustomGrid::SetDefaultRowHeight(Value);
    else
        ApplySettings();
    // Recorded before the second ApplySettings, so RowHeightsChanged does not see this change as
    // coming from outside.
    FLastGridDefaultRowHeight = TCustomGrid::DefaultRowHeight();
    if (Value) ApplySettings();
}

void TdaDataInspector::SetCaptionColor(TColor Value) {
    // The caption column is drawn as the grid's fixed colour, and the paint options carry the same
    // colour for blending.
    SetFixedColor(Value);
    FPaintOptions->Column1Color = Value;
    FPaintOptions->InitBlendBitmapsFlag = true;
    Invalidate();
}

void TdaDataInspector::SetCaptionFont(TFont* Value) {
    // Copied into the owned font, whose OnChange repaints for later edits as well.
    FCaptionFont->Assign(Value);
    Invalidate();
}

void TdaDataInspector::SetLineStyleCaption(TdaDataInspectorLineStyle Value) {
    FLineStyleCaption = Value;
    Invalidate();
}

void TdaDataInspector::SetLineStyleData(TdaDataInspectorLineStyle Value) {
    FLineStyleData = Value;
    Invalidate();
}

void TdaDataInspector::SetDottedLineColor(TColor Value) {
    FDottedLineColor = Value;
    Invalidate();
}

void TdaDataInspector::SetCaptionIndent(int Value) {
    FCaptionIndent = Value;
    Invalidate();
}

void TdaDataInspector::SetDataSource(TDataSource* Value) {
    // The link reports the activation through ActiveChanged, which rebuilds the layout.
    FDataLink->SetDataSource(Value);
}

void TdaDataInspector::SetActiveItem(TdaInspectorItem* Value) {
    // The ancestors are gathered innermost first and expanded outermost first, so each level opens
    // under a parent that is already shown.
    if (!Value) return;
    bool Opened = false;
    std::vector<TdaInspectorItem*> Collapsed;
    for (auto* P = Value->ParentItem(); P; P = P->ParentItem())
        if (!P->Expanded()) Collapsed.push_back(P);
    for (auto It = Collapsed.rbegin(); It != Collapsed.rend(); ++It) {
        if (!Opened) {
            // The bracket is opened only when something expands, and EndUpdate(false) forces no
            // repaint of its own.
            BeginUpdate();
            Opened = true;
        }
        (*It)->SetExpanded(true);
    }
    if (Opened) EndUpdate(false);
    const int R = GetRowByItem(Value);
    // The item's row is selected while the current data column is kept, never the caption column.
    if (R >= 0) MoveToCell(std::max(Col(), 1), R);
}

bool TdaDataInspector::ExecuteAction(TBasicAction* Action) {
    // Actions the grid does not handle go to the dataset through the link, for example navigation
    // or edit commands.
    return TCustomGrid::ExecuteAction(Action) || daDataLinkExecuteAction(*FDataLink, Action);
}

bool TdaDataInspector::UpdateAction(TBasicAction* Action) {
    return TCustomGrid::UpdateAction(Action) || daDataLinkUpdateAction(*FDataLink, Action);
}

void TdaDataInspector::InvalidateRow(int ARow) {
    InvalidateRowCol(ARow, -1);
}

void TdaDataInspector::InvalidateRowCol(int ARow, int ACol) {
    if (!HandleAllocated()) return;
    // A negative column means the whole row; its rect starts from the caption cell.
    TRect R = CellRect(ACol < 0 ? 0 : ACol, ARow);
    // A hidden caption column has an empty cell, so the first data cell locates the row instead.
    if (R.IsEmpty() && ACol < 0) R = CellRect(1, ARow);
    if (R.IsEmpty()) return;
    if (ACol < 0) R.Left = 0, R.Right = ClientWidth();
    // Grown by two pixels above, one below and one to the left, to cover the lines painted around
    // the cell.
    R.Top -= 2;
    R.Bottom += 1;
    R.Left -= 1;
    // Mirrored for a right-to-left inspector before it reaches the window.
    R = ClientMirrored(R);
    InvalidateRect(WindowHandle(), &R, false);
}

void TdaDataInspector::CreateParams(TCreateParams& Params) {
    TCustomGrid::CreateParams(Params);
    // The horizontal bar moves through the records; with one data column there is none.
    Params.Style &= ~Cardinal(WS_HSCROLL);
    if (FDataColumns > 1 && (FScrollBars == StdCtrls::ssHorizontal || FScrollBars == StdCtrls::ssBoth))
        Params.Style |= WS_HSCROLL;
}

void TdaDataInspector::CreateWnd() {
    TCustomGrid::CreateWnd();
    LayoutDataColumns();
    // The cached bar values are reset, so that UpdateRecordScrollBar writes the bar of the new
    // window instead of skipping it as unchanged.
    FBarMax = FBarPage = FBarPos = -1;
    UpdateRecordScrollBar();
}

void TdaDataInspector::SetScrollBars(TScrollStyle Value) {
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    // The grid itself keeps only a vertical bar; the horizontal part is handled by CreateParams
    // and UpdateRecordScrollBar.
    const bool Vert = Value == StdCtrls::ssVertical || Value == StdCtrls::ssBoth;
    const TScrollStyle Own = Vert ? StdCtrls::ssVertical : StdCtrls::ssNone;
    // When only the horizontal part changed, the grid's setting stays the same, so the window is
    // recreated by hand for CreateParams to run.
    if (Own != TCustomGrid::ScrollBars())
        TCustomGrid::SetScrollBars(Own); // recreates the window
    else if (HandleAllocated())
        RecreateWnd();
}

void TdaDataInspector::Resize() {
    TCustomGrid::Resize();
    // The data columns are recomputed because their widths follow the client width.
    LayoutDataColumns();
    // Marked so the blend bitmaps are rebuilt at the new size on the next paint.
    FPaintOptions->InitBlendBitmapsFlag = true;
}

// ---- Editor choice -----------------------------------------------------------------------------------

bool TdaDataInspector::ItemIsDatePicker(TdaInspectorItem* Item) const {
    TField* F = Item ? Item->Field() : nullptr;
    // A date picker is chosen only for a bound date, time or date-time field, when the item has no
    // control of its own and asks for one.
    return F && !Item->CustomControl() && Item->Options.Contains(iioAutoDateTimePicker) &&
           (F->DataType() == ftDate || F->DataType() == ftTime || F->DataType() == ftDateTime);
}

bool TdaDataInspector::ItemIsLookup(TdaInspectorItem* Item) const {
    TField* F = Item ? Item->Field() : nullptr;
    // A lookup field gets the automatic lookup combo only when the item's options ask for it.
    return F && F->Lookup() && Item->Options.Contains(iioAutoLookupCombo);
}

bool TdaDataInspector::UsesDefaultEditor() const {
    TdaInspectorItem* It = ActiveItem();
    // The plain inplace editor serves only rows with no hosted control, date picker, pick list,
    // edit button or lookup combo, and only when it is not disabled on the item.
    return It && !It->DisableDefaultEditor && !It->CustomControl() && !ItemIsDatePicker(It) &&
           It->PickList()->Items()->Count() == 0 && !It->HasEditButton() && !ItemIsLookup(It);
}

bool TdaDataInspector::IsCheckBoxRow(int ARow) const {
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    // A pick list shown as a checkbox toggles in place; any hosted control or date picker takes
    // precedence.
    return It && !It->CustomControl() && !ItemIsDatePicker(It) && It->PickList()->Items()->Count() > 0 &&
           It->PickList()->DisplayAsCheckbox;
}

bool TdaDataInspector::RowUsesEditor(int ARow) const {
    return ARow == Row() && UsesDefaultEditor();
}

bool TdaDataInspector::CanEditShow() const {
    // The grid shows its inplace editor only for a row that uses the default editor and an enabled
    // active item.
    return TCustomGrid::CanEditShow() && UsesDefaultEditor() && ActiveItem() && ActiveItem()->Enabled;
}

TWinControl* TdaDataInspector::ActiveEdit() const {
    // A hosted control, when present, is the active editor whatever the row's kind.
    if (FCustomEdit) return FCustomEdit;
    TdaInspectorItem* It = ActiveItem();
    if (IsCheckBoxRow(Row()) || !It || !It->Enabled || It->DisableDefaultEditor) return nullptr;
    return InplaceEditor();
}

// The editor sits inside the cell, one pixel in on each side, and its height comes from the row
// height, minus one, not from the cell rect.
TRect TdaDataInspector::EditorRect(int ACol, int ARow) const {
    TRect R = CellRect(ACol, ARow);
    if (R.IsEmpty()) return R;
    R.Left += 1;
    R.Right -= 1;
    R.Bottom = R.Top + RowHeights(ARow) - 1;
    return R;
}

void TdaDataInspector::PlaceCustomEdit() {
    if (!FCustomEdit) return;
    // Where a right-to-left inspector shows the cell.
    const TRect R = ClientMirrored(EditorRect(Col(), Row()));
    // An empty rect means the cell is scrolled out of view, and the control keeps its old bounds.
    if (R.IsEmpty()) return;
    FCustomEdit->SetBounds(R.Left, R.Top, R.Width(), R.Height());
}

TdaDBDateTimePicker* TdaDataInspector::DefaultDateTimePicker() {
    // Made once and shared by every date row; the inspector owns it as a component, and the
    // creation event lets the application adjust it once.
    if (!FDefaultPicker) {
        FDefaultPicker = CreateDateTimePicker();
        FDefaultPicker->SetVisible(false);
        FDefaultPicker->SetParent(this);
        // Takes the inspector's font when made; later changes to the font do not reach it here.
        FDefaultPicker->Font()->Assign(Font());
        FDefaultPicker->SetTabStop(false);
        DoCreateDateTimePicker(FDefaultPicker);
    }
    return FDefaultPicker;
}

TdaDBDateTimePicker* TdaDataInspector::CreateDateTimePicker() {
    return new TdaDBDateTimePicker(this);
}

void TdaDataInspector::DoCreateDateTimePicker(TWinControl* ADateTimePicker) {
    if (OnCreateDateTimePicker) OnCreateDateTimePicker(this, ADateTimePicker);
}

TdaInspectorComboBox* TdaDataInspector::CreateDefaultCombo() {
    return new TdaInspectorComboBox(this);
}

void TdaDataInspector::DoCreateDefaultCombo(TWinControl* Combo) {
    if (OnCreateDefaultCombo) OnCreateDefaultCombo(this, Combo);
}

void TdaDataInspector::DoCalcCustomEdit(TdaInspectorItem* Item, TWinControl* CustomEdit,
                                        bool& AllowCustomEdit) {
    if (OnCalcCustomEdit) OnCalcCustomEdit(this, Item, CustomEdit, AllowCustomEdit);
}

void TdaDataInspector::PrepareCustomEdit() {
    TdaInspectorItem* It = ActiveItem();
    // Hosted controls are used only at run time and only while the focus is in the inspector or
    // one of its hosted controls.
    if (!It || ComponentState().Contains(csDesigning) || !HasFocusWithHosted()) return;
    // Chosen in order of priority: the item's own control, the shared combo for a row with an edit
    // button, a lookup combo made for the row, then the shared date picker.
    TWinControl* Chosen = nullptr;
    if (It->CustomControl()) {
        Chosen = It->CustomControl();
    } else if (It->HasEditButton()) {
        if (!FDefaultCombo) {
            FDefaultCombo = CreateDefaultCombo();
            FDefaultCombo->Inspector = this;
            FDefaultCombo->SetParent(this);
            FDefaultCombo->Font()->Assign(Font());
            FDefaultCombo->SetVisible(false);
            FDefaultCombo->ClickTime = GetTickCount();
            DoCreateDefaultCombo(FDefaultCombo);
        }
        // The shared combo is refilled from the active item's pick list each time, because every
        // edit-button row uses the same instance.
        TdaInspectorPickList* P = It->PickList();
        FDefaultCombo->SetItems(P->Items());
        FDefaultCombo->SetMapList(P->MapList);
        FDefaultCombo->SetShowMatchText(P->ShowMatchText);
        FDefaultCombo->SetStyle(P->Style);
        FDefaultCombo->SetButtonStyle(P->ButtonStyle);
        FDefaultCombo->SetAllowClearKey(P->AllowClearKey);
        // The combo is shared by the rows: a glyph of an earlier row must not stay.
        TBitmap NoGlyph;
        FDefaultCombo->SetButtonGlyph(&NoGlyph);
        FDefaultCombo->SetButtonGlyph(P->ButtonGlyph());
        FDefaultCombo->SetButtonWidth(P->ButtonWidth);
        FDefaultCombo->ApplyList();
        // An unbound item seeds the combo from its own text; a bound one is filled through the
        // field binding.
        if (!It->Field() || It->DataField().empty()) FDefaultCombo->WriteValue(It->EditText());
        Chosen = FDefaultCombo;
    } else if (ItemIsLookup(It)) {
        // The row's own lookup combo, made once: it becomes the item's control.
        TField* F = It->Field();
        // Unlike the shared editors, this combo is kept by the item as its custom control, so the
        // next visit takes the first branch.
        auto* L = new TdaDBLookupCombo(this);
        L->Font()->Assign(Font());
        L->SetVisible(false);
        L->SetParent(this);
        L->SetLookupTable(F->LookupDataSet());
        TStringList Sel;
        // One display column: the lookup result field, its display width and its label, separated
        // by tabs.
        Sel.Add(F->LookupResultField + u"\t" + IntToStr(F->DisplayWidth()) + u"\t" + F->DisplayLabel());
        L->SetSelected(&Sel);
        L->SetShowMatchText(true);
        // The key fields of the lookup table: the data set's own key fields may be named otherwise.
        L->SetLookupField(F->LookupKeyFields.empty() ? F->KeyFields : F->LookupKeyFields);
        L->SetTabStop(false);
        It->SetCustomControl(L);
        Chosen = L;
    } else if (ItemIsDatePicker(It)) {
        TdaDBDateTimePicker* P = DefaultDateTimePicker();
        // A pure time field has no drop-down button, since there is no calendar to open.
        P->SetShowButton(It->Field()->DataType() != ftTime);
        Chosen = P;
    }
    // The handler can veto a chosen control by clearing the flag; with nothing chosen the flag
    // starts false, and no control can be forced in.
    bool Allow = Chosen != nullptr;
    DoCalcCustomEdit(It, Chosen, Allow);
    if (Chosen && Allow) {
        const bool New = FCustomEdit != Chosen;
        // The previous control is hidden only when another one takes its place, so reselecting the
        // same cell keeps it on screen.
        if (FCustomEdit && New) HideCustomEdit();
        FCustomEdit = Chosen;
        // Placed both before and after binding, since binding sets its parent, border and font,
        // which can change its bounds.
        PlaceCustomEdit();
        BindEditControl(Chosen, It);
        PlaceCustomEdit();
        // The control is read-only when either the item or the whole inspector is.
        daSetReadOnly(Chosen, It->ReadOnly || ReadOnly);
        // A newly shown control for an unbound item gets the item's display text; the shared combo
        // already got it through WriteValue.
        if (New && (!It->CustomControlAlwaysPaints || It->HasEditButton()) && !It->Field() &&
            Chosen != FDefaultCombo)
            Chosen->SetText(It->DisplayText());
        // Remembered so that moving to any other cell hides this control.
        FCustomEditCell = {Col(), Row()};
    }
    // Runs even when nothing new was chosen, so a control kept from before follows the item's
    // enabled state.
    if (FCustomEdit) FCustomEdit->SetEnabled(It->Enabled);
}

void TdaDataInspector::BindEditControl(TWinControl* Control, TdaInspectorItem* Item) {
    Control->SetParent(this);
    // A handle is made first, because EM_SETSEL is posted to it below.
    Control->HandleNeeded();
    // By property name: any control that has a data field is bound, whatever its class.
    TDataSource* S = Item->DataSource();
    const String F = Item->DataField();
    String Bound;
    daGetDataField(Control, Bound);
    // Rebound only when the field or source differs; the field is cleared first so the control is
    // never tied to the new source under the old field name.
    if (Bound != F || daGetDataSource(Control) != S) {
        daSetDataField(Control, u"");
        // An item with no source or no field name leaves the control unbound.
        if (S && !F.empty()) {
            daSetDataSource(Control, S);
            daSetDataField(Control, F);
        }
    }
    // Selected once the control has shown and taken the focus, which would otherwise place the
    // caret over the selection; a memo keeps its caret.
    if (Control->Enabled() && !dynamic_cast<TCustomMemo*>(Control))
        PostMessage(Control->Handle(), EM_SETSEL, 0, -1);
    // Flat in the cell, in the inspector's font unless it has its own; taken as a parent's font,
    // so that it goes on following the inspector's.
    Control->SetCtl3D(false);
    // A control that uses its parent's font gets the parent-font notification again, so it takes
    // the inspector's current font.
    if (Control->ParentFont()) Control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    Control->SetTabStop(false);
    daSetBorderStyle(Control, false);
    // A library edit takes the item's picture mask, and the mask is not read from the dataset, so
    // the item's own mask is the one that applies.
    if (auto* E = dynamic_cast<TdaDBCustomEdit*>(Control)) {
        E->Picture()->Assign(Item->Picture());
        E->Picture()->SetPictureMaskFromDataSet(false);
    }
}

void TdaDataInspector::HideCustomEdit() {
    if (!FCustomEdit) return;
    // The pointer is cleared before the focus moves, so focus and exit handlers that run meanwhile
    // find no hosted editor.
    TWinControl* E = FCustomEdit;
    FCustomEdit = nullptr;
    FCustomEditCell = {-1, -1};
    // The focus comes back to the grid before the control hides, so it is never left in an
    // invisible window.
    if (E->Focused() && CanFocus()) SetFocus();
    E->SetVisible(false);
}

void TdaDataInspector::FocusCustomEdit() {
    if (FCustomEdit && FCustomEdit->Enabled() && FCustomEdit->CanFocus()) FCustomEdit->SetFocus();
}

void TdaDataInspector::ShowCustomEditAfterChoice() {
    if (!FCustomEdit) return;
    FCustomEdit->SetVisible(true);
    FCustomEdit->Invalidate();
    // The control takes the focus only when the inspector itself holds it, so a move caused by the
    // dataset does not pull the focus in.
    if (FFocused) FocusCustomEdit();
}

bool TdaDataInspector::FocusInspector() {
    if (!Focused() && CanFocus()) SetFocus();
    TdaInspectorItem* It = ActiveItem();
    // False while the item's own control holds the focus; FocusControl then leaves the field
    // request unanswered.
    if (It && It->CustomControl() && It->CustomControl()->Focused()) return false;
    return Focused() || (InplaceEditor() && InplaceEditor()->Focused());
}

// ---- Grid hooks --------------------------------------------------------------------------------------

String TdaDataInspector::GetEditText(int, int ARow) {
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    String T;
    if (It) {
        // A bound row shows its field's text only while the dataset is open, and empty text
        // otherwise.
        if (TField* F = It->Field()) {
            if (F->DataSet() && F->DataSet()->Active()) T = F->Text();
        } else if (It->DataField().empty() || !It->DataSource()) {
            T = It->EditText();
        }
    }
    // Cached for PostEditText, which posts this text rather than reading the editor again.
    FEditText = T;
    return T;
}

void TdaDataInspector::SetEditText(int, int ARow, const String& Value) {
    // Suppressed while the editor is being hidden, so hiding does not write its text back into the
    // item.
    if (FNoEditTextWrite) return;
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    if (!It) return;
    // A bound row also marks the link; the value is posted when the row is left.
    if (It->Field() && Value != It->Field()->Text() && CanEditModify()) FDataLink->Modified = true;
    It->SetEditText(Value);
    FEditText = Value;
}

String TdaDataInspector::GetEditMask(int ACol, int ARow) {
    String M;
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    // The field's mask is used only while the link is active, and the handler may override it
    // either way.
    if (It && FDataLink->Active())
        if (TField* F = It->Field()) M = F->EditMask();
    if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, M);
    return M;
}

int TdaDataInspector::GetEditLimit() {
    TdaInspectorItem* It = ActiveItem();
    TField* F = It ? It->Field() : nullptr;
    // String fields limit the length to their size, for example 20 characters for a string field
    // of size 20; zero leaves the length open.
    return F && (F->DataType() == ftString || F->DataType() == ftWideString) ? F->Size() : 0;
}

bool TdaDataInspector::CanEditAcceptKey(Char Key) const {
    TdaInspectorItem* It = ActiveItem();
    TField* F = It ? It->Field() : nullptr;
    // An unbound row takes any key; a bound one accepts only keys its field finds valid, and none
    // while the link is inactive.
    return !F || (FDataLink->Active() && F->IsValidChar(Key));
}

bool TdaDataInspector::CanEditModify() const {
    return CanModifyItem(ActiveItem());
}

bool TdaDataInspector::CanModifyItem(TdaInspectorItem* It) const {
    TDataSet* DS = FDataLink->DataSet();
    // With no dataset anywhere, the flags alone decide: neither the inspector nor the item
    // read-only, and at least one row.
    if (!DS && !(It && It->DataLink()->DataSet()))
        return !ReadOnly && !(It && It->ReadOnly) && RowCount() > 0;
    if (!DS) DS = It->DataLink()->DataSet();
    // An open but empty dataset in browse state refuses edits unless ovAllowInsert is set, since
    // there is no record to change.
    if (DS->Active() && DS->Bof() && DS->Eof() && DS->State() == dsBrowse &&
        !FOptions.Contains(ovAllowInsert))
        return false;
    if (ReadOnly || RowCount() == 0 || !It || It->ReadOnly) return false;
    TField* F = It->Field();
    if (!F) return false;
    if (F->ReadOnly()) return false;
    // An item with its own data source edits through its own link; otherwise the inspector's link
    // is used.
    TDataLink* L = It->DataLink()->DataSource() ? static_cast<TDataLink*>(It->DataLink()) : FDataLink.get();
    if (!L->Active() || L->ReadOnly()) return false;
    // Filling the editor only asks; the dataset goes into edit state when the user changes the value.
    if (FProbeOnly) return L->DataSet()->CanModify();
    // Puts the dataset into edit state; the result is whether that succeeded.
    L->Edit();
    const bool Editing = L->Editing();
    // Only the current row's text is posted by the link; another row's value is written at once.
    if (Editing && It == ActiveItem()) {
        // Both links are marked, so the value is posted by the one that owns the field and noticed
        // by the inspector's.
        if (L != FDataLink.get()) It->DataLink()->Modified();
        FDataLink->Modified = true;
    }
    return Editing;
}

TInplaceEdit* TdaDataInspector::CreateEditor() {
    auto* E = new TdaDataInspectorEdit(this);
    // The editor keeps a pointer to this inspector.
    E->ParentGrid = this;
    return E;
}

// ---- Moving between cells ------------------------------------------------------------------------------

void TdaDataInspector::CommitCurrentRow(bool CheckPicture, bool& Cancelled) {
    // Cancelled is set only when a picture-mask check on the inplace editor rejects the text; the
    // hosted-control path never cancels.
    Cancelled = false;
    TdaInspectorItem* It = ActiveItem();
    if (!It) return;
    if (FCustomEdit) {
        String V;
        // The value is read per control type: a combo's stored value, a lookup combo's text once
        // any highlighted record is taken, or else the plain text.
        if (auto* C = dynamic_cast<TdaDBCustomComboBox*>(FCustomEdit)) {
            V = C->Value();
        } else if (auto* L = dynamic_cast<TdaDBCustomLookupCombo*>(FCustomEdit)) {
            // A list-style combo without a field takes its highlighted record first.
            if (!L->Field() && L->Style() == daDBCombo::csDropDownList) L->CloseUp(true);
            V = L->Text();
        } else {
            V = FCustomEdit->Text();
        }
        const bool Modified = [&] {
            if (auto* E = dynamic_cast<TCustomEdit*>(FCustomEdit)) return E->Modified();
            return false;
        }();
        const String Old = It->EditText();
        It->SetEditText(V);
        // ItemChanged runs when the edit reports a change, or for an unbound item whose text
        // differs from before.
        if (Modified || (!It->Field() && Old != V)) It->ItemChanged();
        // The modified flag is reset, so the next commit does not fire ItemChanged again for the
        // same text.
        if (auto* E = dynamic_cast<TCustomEdit*>(FCustomEdit)) E->SetModified(false);
        return;
    }
    auto* E = static_cast<TdaDataInspectorEdit*>(InplaceEditor());
    // An unchanged inplace editor leaves the item alone.
    if (!E || !E->Modified()) return;
    // This check applies only without an active link; a linked row is checked in PostEditText when
    // the link posts.
    if (CheckPicture && !FDataLink->Active() && E->HavePictureMask() && !E->Picture()->AllowInvalidExit() &&
        !E->IsValidPictureValue(E->Text())) {
        MessageBeep();
        Cancelled = true;
        return;
    }
    if (It->EditText() != E->Text()) It->SetEditText(E->Text());
    It->ItemChanged();
    E->SetModified(false);
}

void TdaDataInspector::MoveToCell(int ACol, int ARow) {
    // Reselecting the current cell re-evaluates its editor, for a row whose kind may have changed,
    // without moving.
    if (ACol == Col() && ARow == Row()) {
        if (FCustomEdit) {
            if (HasFocusWithHosted() && !Focused() && CanFocus()) SetFocus();
            HideCustomEdit();
        }
        // The row may have changed its kind meanwhile (a pick list given to a text row).
        if (!UsesDefaultEditor() && InplaceEditor() && InplaceEditor()->Shown()) {
            const bool HadFocus = GetFocus() == InplaceEditor()->WindowHandle();
            TFlagScope NoWrite(FNoEditTextWrite);
            InplaceEditor()->Hide();
            if (HadFocus && CanFocus()) ::SetFocus(Handle());
        }
        PrepareCustomEdit();
        ShowCustomEditAfterChoice();
        return;
    }
    // The indicator row is never a target; a move to it keeps the current row.
    if (FIndicatorRow->Enabled() && ARow < 1) ARow = Row();
    if (ACol != Col() || ARow != Row()) {
        CustomControlKeyMode = false;
        // Leaving the cell first posts the pending text through the link's UpdateData.
        if (FDataLink->Active()) FDataLink->DoUpdateData();
    }
    bool Cancelled;
    CommitCurrentRow(true, Cancelled);
    // A rejected picture value keeps the cell where it is, with the editor's text intact.
    if (Cancelled) return;
    const int OldRow = Row(), OldTop = TopRow();
    const bool EditorHadFocus = InplaceEditor() && InplaceEditor()->HandleAllocated() &&
                                GetFocus() == InplaceEditor()->WindowHandle();
    // The grid calls SelectCell, which hides the custom editor of the old cell.
    MoveColRow(ACol, ARow, true, true);
    // The grid did not reach a valid target row, meaning SelectCell or its handler refused, so the
    // editors are left as they are.
    if (Row() != ARow && ARow >= FixedRows() && ARow < RowCount()) return; // refused
    // A hosted control of another cell is hidden; the one for this cell is chosen again below.
    if (FCustomEdit && (FCustomEditCell.X != Col() || FCustomEditCell.Y != Row())) HideCustomEdit();
    if (UsesDefaultEditor() && Focused()) {
        ShowEditor();
    } else if (UsesDefaultEditor()) {
        ShowEditor();
    } else if (InplaceEditor()) {
        TFlagScope NoWrite(FNoEditTextWrite);
        // The focus comes back to the grid when the editor goes, so it does not stay in a
        // hidden window.
        InplaceEditor()->Hide();
        if (EditorHadFocus && CanFocus())
            ::SetFocus(Handle()); // the form may still count the grid as its active control
    }
    // Without scrolling, only the old and new rows need repainting; otherwise the whole grid does.
    if (OldTop == TopRow()) {
        InvalidateRow(OldRow);
        InvalidateRow(Row());
    } else {
        Invalidate();
    }
    // The editor for the new cell is chosen and shown last, after the grid has settled its
    // position.
    PrepareCustomEdit();
    ShowCustomEditAfterChoice();
}

bool TdaDataInspector::SelectCell(int ACol, int ARow) {
    HideCellHint();
    bool Can = true;
    // The handler sees the target row's item and may refuse the move.
    if (OnBeforeSelectCell) OnBeforeSelectCell(this, GetItemByRow(ARow, false), Can);
    // Column 0 is the caption column and is never selected.
    if (!Can || ACol == 0) return false;
    if (FCustomEdit && (FCustomEditCell.X != ACol || FCustomEditCell.Y != ARow)) {
        TWinControl* E = FCustomEdit;
        // Pulling the focus back runs the control's exit code, which may clear FCustomEdit or keep
        // the focus; either way the move is refused.
        if (E->Visible() && E->Focused() && CanFocus()) SetFocus();
        if (!FCustomEdit) return false;
        if (E->Focused()) return false;
        HideCustomEdit();
    }
    // The target item's text is reloaded from its field or its own value before the editor shows
    // it.
    if (TdaInspectorItem* It = GetItemByRow(ARow, false)) It->SetEditText(GetEditText(1, ARow));
    InvalidateRow(Row());
    InvalidateRow(ARow);
    return true;
}

void TdaDataInspector::TopLeftChanged() {
    HideCellHint();
    if (OnTopLeftChanged) OnTopLeftChanged(this);
    if (FCustomEdit) {
        // The hosted control follows scrolling; an empty rect means its cell left the view, so it
        // hides and gives the focus back first.
        const TRect R = EditorRect(Col(), Row());
        if (R.IsEmpty()) {
            if (FCustomEdit->Focused() && CanFocus()) SetFocus();
            FCustomEdit->SetVisible(false);
        } else {
            PlaceCustomEdit();
            FCustomEdit->SetVisible(true);
            if (FFocused) FocusCustomEdit();
        }
    }
    Invalidate();
}

void TdaDataInspector::FlushContents() {
    bool Cancelled;
    CommitCurrentRow(true, Cancelled);
    // EAbort is raised as a silent exception, so the caller stops without a message when a picture
    // check rejects the text.
    if (Cancelled) throw EAbort(u"");
    // Any text still marked as modified on the link is posted.
    if (FDataLink->Active()) FDataLink->DoUpdateData();
}

void TdaDataInspector::ToggleCheckBox() {
    TdaInspectorItem* It = ActiveItem();
    if (!It || !It->Enabled) return;
    TStrings* L = It->PickList()->Items();
    if (L->Count() == 0) return;
    // The first two pick list entries are the two states: a value equal to the first becomes the
    // second, anything else becomes the first. For example, with "Yes","No", "Yes" becomes "No"
    // and "No" becomes "Yes"; with one entry the other state is empty.
    const String L0 = L->Strings(0), L1 = L->Count() > 1 ? L->Strings(1) : String();
    if (TField* F = It->Field()) {
        // A bound row goes through CanEditModify, which also puts the dataset into edit state.
        if (!CanEditModify()) return;
        F->SetText(F->Text() == L0 ? L1 : L0);
        It->SetEditText(F->Text());
    } else {
        if (ReadOnly || It->ReadOnly) return;
        It->SetEditText(It->EditText() == L0 ? L1 : L0);
    }
    It->ItemChanged();
    InvalidateRowCol(Row(), Col());
}

// ---- Posting to fields -----------------------------------------------------------------------------------

void TdaDataInspector::PostEditText() {
    // Checkbox rows write to the field directly in ToggleCheckBox and are skipped here.
    if (IsCheckBoxRow(Row())) return;
    TdaInspectorItem* It = ActiveItem();
    auto* E = static_cast<TdaDataInspectorEdit*>(InplaceEditor());
    if (E && E->Shown() && E->HavePictureMask() && FDataLink->Modified && !E->Picture()->AllowInvalidExit() &&
        !E->IsValidPictureValue(E->Text())) {
        // DoValidationError normally throws, and UpdateData's scope guard still clears the link's
        // flags.
        DoValidationError(It);
        return;
    }
    TField* F = It ? It->Field() : nullptr;
    if (!F || !F->DataSet()) return;
    const TDataSetState S = F->DataSet()->State();
    // Only a dataset in edit or insert state takes the value; in any other state the text is
    // dropped.
    if (S != dsEdit && S != dsInsert) return;
    // The cached text from the last read or write of the editor is what gets posted.
    const String Text = FEditText;
    const String Old = F->Text();
    // Set so that others can tell an unchanged post from a real one.
    FTextIsSame = Old == Text;
    const TFieldType T = F->DataType();
    TDateTime Date;
    double Number;
    // Conversions are tried in order: memo text as a string, then dates, then formatted numbers,
    // and finally the field's own text parsing.
    if (daIsMemoTextField(F)) {
        F->SetAsString(Text);
    } else if ((T == ftDate || T == ftDateTime || T == ftTime || T == ftTimeStamp) && daIsValidDate(Text) &&
               daTypedDateValue(Text, 1950, Date)) {
        // Read as the library's edits and grid read a date: a month by its name, a two-digit year
        // in the century window.
        F->SetAsDateTime(Date);
    } else if ((T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint ||
                T == ftFloat || T == ftCurrency) &&
               !Text.empty() && !F->DisplayFormat().empty() &&
               daStrToFloatDisplay(Text, Number, F->DisplayFormat()) &&
               (T != ftLargeint || std::fabs(Number) < 9007199254740992.0)) {
        // A number as its display format shows it: separators, currency, parentheses for negatives.
        // A large integer beyond what the reader holds exactly goes in as its text instead.
        if (T == ftFloat || T == ftCurrency)
            F->SetAsFloat(Number);
        else if (T == ftLargeint)
            F->SetValue(Variant(static_cast<Int64>(std::llround(Number))));
        else
            F->SetAsInteger(int(std::lround(Number)));
    } else {
        F->SetText(Text);
    }
    // Only a real change notifies, and every row bound to the same field is repainted, since
    // several items can show one field.
    if (Old != F->Text()) {
        DoFieldChanged(F);
        IterateItems(true, nullptr, [&](TdaInspectorItem* I, void*, bool&) {
            if (I->Field() == F) InvalidateRow(GetRowByItem(I));
        });
    }
}

void TdaDataInspector::DoValidationError(TdaInspectorItem* Item) {
    String Msg = InvalidInputText;
    // The handler may change the message, or clear DoDefault to accept the value silently.
    bool DoDefault = true;
    if (OnValidationErrorUsingMask) OnValidationErrorUsingMask(this, Item, Msg, DoDefault);
    if (DoDefault) {
        MessageBeep();
        // The exception stops the post, so the dataset keeps its old value.
        throw EInvalidOperation(Msg);
    }
}

void TdaDataInspector::DoItemChanged(TdaInspectorItem* Item, const String& NewValue) {
    if (OnItemChanged) OnItemChanged(this, Item, NewValue);
}

void TdaDataInspector::DoFieldChanged(TField* Field) {
    if (OnFieldChanged) OnFieldChanged(this, Field);
}

void TdaDataInspector::RefreshEditor(TField* Field) {
    InvalidateRowCol(Row(), Col());
    TdaInspectorItem* It = ActiveItem();
    if (!It) return;
    // A change to another field leaves the editor alone; a null field refreshes it for any change.
    if (Field && It->Field() != Field) return;
    if (InplaceEditor() && InplaceEditor()->Shown() && UsesDefaultEditor()) InvalidateEditor();
    // The pending text is dropped, since the editor now shows the field's value again.
    FDataLink->Modified = false;
}

void TdaDataInspector::DataChanged() {
    if (!HandleAllocated()) return;
    // The column count is reset only when it matches neither the buffered records nor the
    // configured data columns.
    if (FDataLink->Active() && FDataLink->RecordCount() > 0 && ColCount() != FDataLink->RecordCount() + 1 &&
        ColCount() != FDataColumns + 1) {
        SetColCount(FDataColumns + 1);
        LayoutDataColumns();
    }
    if (FDataLink->Active() && HasFocusWithHosted())
        MoveToCell(FDataLink->ActiveRecord() + 1, FMouseRow >= 0 ? FMouseRow : Row());
    UpdateRecordScrollBar();
    SyncActiveRecordColumn();
    RefreshEditor(nullptr);
    Invalidate();
}

bool TdaDataInspector::DataSetActive() const {
    return FDataLink->Active() && FDataLink->DataSet() && FDataLink->DataSet()->Active();
}

void TdaDataInspector::SyncActiveRecordColumn() {
    if (!DataSetActive()) return;
    // A single data column should fill the width with the caption column; a gap left by a resize
    // is closed.
    if (FDataColumns == 1 && ColWidths(0) + ColWidths(1) != ClientWidth()) LayoutDataColumns();
    // Record buffers are numbered from zero and data columns from one: active record 2 maps to
    // column 3.
    const int C = FDataLink->ActiveRecord() + 1;
    if (C < ColCount() && C != Col()) {
        const int Old = Col();
        TCustomGrid::SetCol(C);
        InvalidateCol(Old);
        InvalidateCol(C);
    }
}

void TdaDataInspector::RecordScrolled(int Distance) {
    if (!HandleAllocated()) return;
    const int Old = Col();
    if (FDataLink->Active() && HasFocusWithHosted())
        MoveToCell(FDataLink->ActiveRecord() + 1, FMouseRow >= 0 ? FMouseRow : Row());
    UpdateRecordScrollBar();
    SyncActiveRecordColumn();
    // With several columns, a scroll moves every column to another record, so all of them repaint;
    // otherwise only the old and new columns do.
    if (Distance != 0 && FDataColumns > 1) {
        // The records moved sideways under the columns: every data column shows another one.
        Invalidate();
    } else {
        InvalidateCol(Old);
        InvalidateCol(Col());
    }
    RefreshEditor(nullptr);
}

void TdaDataInspector::UpdateRecordScrollBar() {
    if (!HandleAllocated() || !DataSetActive() || FDataColumns <= 1) return;
    if (FScrollBars != StdCtrls::ssHorizontal && FScrollBars != StdCtrls::ssBoth) return;
    TDataSet* DS = FDataLink->DataSet();
    // A page is the data columns: the records shown at once.
    int Min, Max, Page = FDataColumns, Pos;
    if (DS->IsSequenced()) {
        Min = 1;
        // The range ends at RecordCount + Page - 1, so the thumb's last position is the last
        // record: 10 records in 3 columns give 1 to 12 with a page of 3, and positions 1 to 10.
        Max = DS->RecordCount() + Page - 1;
        // A record being inserted has no settled number, so the bar keeps its last position.
        Pos = DS->State() == dsInsert ? FBarPos : DS->RecNo();
    } else {
        Min = 0;
        Max = 4;
        // A dataset without record numbers gets a five-step bar showing only start, middle or end.
        Pos = DS->Bof() ? 0 : DS->Eof() ? 4 : 2;
    }
    if (Max - Min <= 1) {
        // Nothing to scroll: a range without a usable thumb.
        Min = 1;
        Max = 1001;
        Page = 1000;
        Pos = 1;
    }
    // Nothing is sent when the values match the cached ones; CreateWnd and DataLinkActiveChanged
    // reset the cache to force a write.
    if (Min == FBarMin && Max == FBarMax && Page == FBarPage && Pos == FBarPos) return;
    FBarMin = Min, FBarMax = Max, FBarPage = Page, FBarPos = Pos;
    TScrollInfo I;
    I.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    I.nMin = Min;
    I.nMax = Max;
    I.nPage = static_cast<UINT>(Page);
    I.nPos = Pos;
    SetScrollInfo(WindowHandle(), SB_HORZ, I, true);
}

void TdaDataInspector::DataLinkActiveChanged(bool Active) {
    // The shared editors hold no field of the dataset that came or went; a row binds them again.
    if (FDefaultPicker) daSetDataField(FDefaultPicker, u"");
    if (FDefaultCombo) daSetDataField(FDefaultCombo, u"");
    // The inplace editor is hidden when the link goes inactive, and the focus it had is given back
    // to the grid.
    if (!Active && InplaceEditor()) {
        const bool EditorHadFocus =
            InplaceEditor()->HandleAllocated() && GetFocus() == InplaceEditor()->WindowHandle();
        InplaceEditor()->Hide();
        if (EditorHadFocus && CanFocus())
            ::SetFocus(Handle()); // the form may still count the grid as its active control
    }
    // During teardown the items are going away, so the loop and the layout are skipped.
    if (FDestroying) return;
    IterateItems(false, nullptr, [&](TdaInspectorItem* It, void*, bool&) {
        if (TWinControl* C = It->CustomControl()) {
            // Let go before it hides: a control losing the focus writes to its field, which a
            // closing dataset may already have dropped.
            daSetDataField(C, u"");
            daSetDataSource(C, nullptr);
            C->SetVisible(false);
        }
    });
    // The hosted controls were hidden and unbound above, so none remains the active editor.
    FCustomEdit = nullptr;
    FCustomEditCell = {-1, -1};
    // Rows are rebuilt for the new dataset, which may also create one item per field when none
    // exist.
    ApplySettings();
    if (InplaceEditor() && InplaceEditor()->Shown()) InvalidateEditor();
    SyncActiveRecordColumn();
    // The bar cache is reset because the new dataset's range has not been written yet.
    FBarMax = FBarPage = FBarPos = -1;
    UpdateRecordScrollBar();
}

// ---- Data link -------------------------------------------------------------------------------------------

void TdaDataInspectorDataLink::ActiveChanged() {
    // The link only forwards its events to the inspector, which does all the work.
    ObjectView->DataLinkActiveChanged(Active());
}

void TdaDataInspectorDataLink::DataSetChanged() {
    ObjectView->DataChanged();
    // Cleared after the refresh: a changed dataset discards any text still pending from the
    // editor.
    Modified = false;
}

void TdaDataInspectorDataLink::DataSetScrolled(int Distance) {
    ObjectView->RecordScrolled(Distance);
}

void TdaDataInspectorDataLink::EditingChanged() {
    // The indicator cell of the current column shows the editing state, so only that cell
    // repaints.
    if (ObjectView->IndicatorRow()->Enabled()) ObjectView->InvalidateCell(ObjectView->Col(), 0);
}

void TdaDataInspectorDataLink::LayoutChanged() {
    ObjectView->RefreshEditor(nullptr);
    ObjectView->Invalidate();
}

void TdaDataInspectorDataLink::RecordChanged(TField* Field) {
    // Changes caused by the inspector's own post through UpdateData do not reload the editor.
    if (InUpdateData) return;
    // The record going into edit reloads the editor under the user's hands: the key or paste
    // that began the edit acts where the caret stood, not on a freshly selected whole text.
    TInplaceEdit* E = ObjectView->InplaceEditor();
    const bool Keep = E && E->Shown() && E->HandleAllocated();
    const int Start = Keep ? E->SelStart() : 0, Length = Keep ? E->SelLength() : 0;
    // A fully selected text is left to the refresh; a caret or partial selection is restored.
    const bool All = Keep && Start == 0 && Length == E->GetTextLen();
    ObjectView->RefreshEditor(Field);
    if (Keep && E->Shown() && !All) {
        const int Total = E->GetTextLen();
        // Restored within the new text: with the caret at 3 and the text now 2 characters long,
        // start becomes 2 and length 0.
        E->SetSelStart(std::min(Start, Total));
        E->SetSelLength(std::min(Length, Total - std::min(Start, Total)));
    }
    TDataSet* DS = DataSet();
    // A field change in edit or insert state is reported, and the text is marked as unchanged,
    // because it came from the dataset, not the user.
    if (Field && DS && (DS->State() == dsEdit || DS->State() == dsInsert)) {
        ObjectView->DoFieldChanged(Field);
        ObjectView->FTextIsSame = true;
    }
}

void TdaDataInspectorDataLink::UpdateData() {
    InUpdateData = true;
    // Runs even when PostEditText throws on a validation error, so the link does not stay in
    // update mode or keep the rejected text pending.
    TScopeExit Clear([&] {
        InUpdateData = false;
        Modified = false;
    });
    if (Modified) ObjectView->PostEditText();
}

void TdaDataInspectorDataLink::Reset() {
    // The pending text is thrown away, and the editor reloads the field's value.
    if (Modified) {
        Modified = false;
        ObjectView->RefreshEditor(nullptr);
        if (ObjectView->InplaceEditor()) ObjectView->InvalidateEditor();
    }
}

void TdaDataInspectorDataLink::FocusControl(TField** Field) {
    if (!Field || !*Field) return;
    TdaInspectorItem* It = ObjectView->GetItemByFieldName((*Field)->FieldName());
    if (!It) return;
    // The field's item is expanded into view and selected.
    ObjectView->SetActiveItem(It);
    // Clearing the field tells the caller that the request was handled; it is kept when the focus
    // ended in a hosted control.
    if (ObjectView->FocusInspector()) *Field = nullptr;
}

void RegisterInspectorClasses() {
    // Registered so streamed forms can create these classes by name.
    for (TClass C : {TdaDataInspector::StaticClass(), TdaInspectorItem::StaticClass(),
                     TdaInspectorCollection::StaticClass(), TdaCollectionStreamComponent::StaticClass()})
        RegisterClass(C);
}
