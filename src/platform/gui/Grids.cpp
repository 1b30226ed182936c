/*
 * A spreadsheet-like grid control with its in-place editor and two concrete grids. TCustomGrid
 * keeps column and row counts, leading fixed cells, individual sizes over a default, a current
 * cell with a selection anchor, and the first scrolled cell (the top-left); CalcDrawInfo, CellRect
 * and MouseCoord turn these into pixels and back. Keys, mouse, scroll bars and a timer all end in
 * MoveColRow or MoveTopLeft, which clamp, repaint and call UpdateEdit to place the editor.
 * TInplaceEdit reads and writes the current cell through the grid's edit hooks, asking
 * CanEditModify before each change. TDrawGrid forwards those hooks to event handlers, and
 * TStringGrid keeps cell strings in a map that follows moved columns and rows.
 */
#include "platform/gui/Grids.h"

#include "platform/base/Math.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>

namespace {
// Example: a border at x = 100 starts sizing for any pointer x from 97 to 103, since
// CalcSizingState tests abs(P - Pos) <= SizingMargin.
constexpr int SizingMargin = 3; // pixels either side of a border that start sizing
}

// ---- TInplaceEdit ----------------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
    // FGrid stays null when the owner is not a grid, and each method below then falls back to
    // plain masked-edit behaviour.
    FGrid = dynamic_cast<TCustomGrid*>(AOwner);
    // The editor starts hidden and out of the tab order; the grid shows it through Move and passes
    // focus to it from UpdateEdit.
    SetBorderStyle(Controls::bsNone);
    SetVisible(false);
    SetTabStop(false);
}

// FUpdating is held for the whole body, so the Change fired by SetText is not sent back to the
// grid as an edit of the cell.
void TInplaceEdit::UpdateContents() {
    if (!FGrid) return;
    TFlagScope Updating(FUpdating);
    const int C = FGrid->Col(), R = FGrid->Row();
    SetEditMask(u""); // the text below is read under the cell's own mask
    SetEditMask(FGrid->GetEditMask(C, R));
    // The grid's length limit is applied only to a cell without a mask.
    if (!IsMasked()) SetMaxLength(FGrid->GetEditLimit());
    SetReadOnly(!FGrid->CanEditModify());
    SetText(FGrid->GetEditText(C, R));
    // Modified is cleared, so MoveColRow's ValidateEdit check, which runs only when Modified is
    // set, ignores freshly loaded text until the user types.
    SetModified(false);
    // With all text selected, the first typed character replaces the cell's text; the grid's
    // KeyPress also selects all before forwarding a character.
    SelectAll();
}

// Loc is in client coordinates already mirrored by the grid. FShown, not the visibility, is what
// Change and the grid's Shown checks read.
void TInplaceEdit::Move(const TRect& Loc) {
    SetBounds(Loc.Left, Loc.Top, Loc.Width(), Loc.Height());
    BoundsChanged();
    SetVisible(true);
    FShown = true;
}

void TInplaceEdit::Hide() {
    // Once FShown is cleared, no Change reaches SetEditText until Move shows the editor again.
    FShown = false;
    SetVisible(false);
}

// Sets the edit control's formatting rectangle with EM_SETRECTNP, which does not repaint: a
// 2-pixel left and top margin when borderless, none otherwise, and the right edge one pixel inside
// the client. Nothing happens before a window handle exists.
void TInplaceEdit::FitTextAreaToFont() {
    if (!HandleAllocated()) return;
    const int M = BorderStyle() == Controls::bsNone ? 2 : 0;
    const TRect Loc(M, M, ClientWidth() - 1, ClientHeight());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
}

// Tells whether a key pressed in the editor belongs to the grid, which moves the current cell,
// rather than to the text. Up, Down, Page Up and Page Down always go to the grid; Tab does only
// with goTabs.
bool TInplaceEdit::HostSeesKey(Word Key, TShiftState Shift) {
    if (!FGrid) return false;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        return true;
    case VK_RETURN:
        // Ctrl+Enter types its line feed into the editor (a line break where it wraps).
        return !Shift.Contains(ssCtrl);
    case VK_TAB:
        return FGrid->Options().Contains(goTabs);
    case VK_LEFT:
    case VK_RIGHT:
        // Across the text's edge only while the editor always shows: otherwise the arrows stay
        // in the text, and the grid moves the column once the editor is closed.
        if (!FGrid->Options().Contains(goAlwaysShowEditor) || SelLength() != 0) return false;
        // Example: text "abc", caret at 3 and nothing selected: Right returns true (3 >= 3) and
        // the grid moves a column; with the caret at 1 the arrow stays in the text.
        return Key == VK_LEFT ? SelStart() == 0 : SelStart() >= GetTextLen();
    default:
        return false;
    }
}

// Escape restores and may close the editor; Delete and Backspace are swallowed when the grid
// refuses modification, so a protected cell loses no characters. Every other key reaches the
// masked edit.
void TInplaceEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (FGrid) {
        switch (Key) {
        case VK_ESCAPE: {
            // The cell's text as it was, and the editor goes unless it always shows.
            {
                // The scope ends at the inner brace, so only the restoring SetText is kept from
                // SetEditText, and HideEditor runs after it.
                TFlagScope Updating(FUpdating);
                SetText(FGrid->GetEditText(FGrid->Col(), FGrid->Row()));
            }
            if (!FGrid->Options().Contains(goAlwaysShowEditor)) FGrid->HideEditor();
            // Zeroing the key keeps both the masked edit and the grid from acting on Escape again.
            Key = 0;
            return;
        }
        case VK_DELETE:
        case VK_BACK:
            // Deleting changes the cell: the grid is asked first, as for a typed key.
            if (!FGrid->CanEditModify()) {
                Key = 0;
                return;
            }
            break;
        default:
            break;
        }
    }
    TCustomMaskEdit::KeyDown(Key, Shift);
}

// Decides whether a character arriving at KeyPress may pass. Printable characters need the grid to
// accept that key and to allow modification. Any other control character, such as Enter, Tab,
// Escape or Ctrl+C (3), passes here; KeyPress then drops Enter, Tab and Escape itself.
bool TInplaceEdit::KeyMayEdit(Char Key) {
    if (!FGrid) return true;
    if (Key >= u' ') return FGrid->CanEditAcceptKey(Key) && FGrid->CanEditModify();
    // Backspace, Ctrl+V and Ctrl+X change the text as a typed character does, and so does a line
    // feed (Ctrl+Enter) in an editor of several lines.
    if (Key == u'\b' || Key == 22 || Key == 24) return FGrid->CanEditModify();
    // The multiline test reads the window style, so without a handle a line feed passes without
    // asking the grid.
    if (Key == 10 && HandleAllocated() && (GetWindowLong(Handle(), GWL_STYLE) & ES_MULTILINE))
        return FGrid->CanEditModify();
    return true;
}

void TInplaceEdit::KeyPress(Char& Key) {
    if (!KeyMayEdit(Key)) {
        Key = 0;
        return;
    }
    // The grid acts on Enter, Tab and Escape in KeyDown, so their characters must not reach the
    // text.
    if (Key == u'\r' || Key == u'\t' || Key == 27) {
        Key = 0;
        return;
    }
    TCustomMaskEdit::KeyPress(Key);
}

void TInplaceEdit::Dispatch(TMessage& Message) {
    const UINT Msg = Message.Msg;
    // Paste, cut and clear messages are dropped when the grid refuses modification; a read-only
    // editor skips this check and hands them to the masked edit.
    if (FGrid && (Msg == WM_PASTE || Msg == WM_CUT || Msg == WM_CLEAR) && !ReadOnly() &&
        !FGrid->CanEditModify())
        return;
    TCustomMaskEdit::Dispatch(Message);
}

void TInplaceEdit::Change() {
    TCustomMaskEdit::Change();
    // Each text change made while the editor is shown, except text loaded by UpdateContents or by
    // Escape, goes straight to the grid's current cell, so the cell data follows the typing.
    if (FGrid && !FUpdating && FShown) FGrid->SetEditText(FGrid->Col(), FGrid->Row(), Text());
}

void TInplaceEdit::WMGetDlgCode(TWMGetDlgCode& Message) {
    // The second argument is true only for a grid with goTabs, in step with HostSeesKey's handling
    // of Tab.
    Message.Result = EditDialogCode(false, FGrid && FGrid->Options().Contains(goTabs));
}

// ---- TCustomGrid: geometry -------------------------------------------------------------------------

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
    // A new grid is 320 by 120 pixels with the window colour and takes part in tab focus.
    SetBounds(0, 0, 320, 120);
    SetColor(clWindow);
    SetTabStop(true);
}

TCustomGrid::~TCustomGrid() = default;

// For a windowed control, the grid is the one its KeyHost names; for any other control, its parent
// is tried. The result is null for a null control or when that host is not a grid.
TCustomGrid* HostGridOf(const TControl* Control) {
    if (!Control) return nullptr;
    if (auto* W = dynamic_cast<const TWinControl*>(Control)) return dynamic_cast<TCustomGrid*>(W->KeyHost());
    return dynamic_cast<TCustomGrid*>(Control->Parent());
}

TCustomGrid* FocusedHostGridOf(const TWinControl* Control) {
    TCustomGrid* Grid = HostGridOf(Control);
    // The grid is returned only while focus is inside the grid but not inside the control itself,
    // that is, when some other part of the grid holds it; otherwise the result is null.
    return Grid && Grid->HasFocusWithHosted() && !Control->HasFocusWithHosted() ? Grid : nullptr;
}

namespace {
// The window timer of the held-button scrolling; descendants keep low ids for their own.
constexpr UINT_PTR ScrollTimerId = 0x4753;
// Milliseconds between TimedScroll steps while the held pointer stays past the cells; each tick
// moves the current cell by at most one column and one row.
constexpr UINT ScrollTimerInterval = 60;
} // namespace

int TCustomGrid::ColWidths(int Index) const {
    // FColWidths holds only columns sized one by one; every other column has the default width.
    if (FColWidths.empty()) return FDefaultColWidth;
    auto It = FColWidths.find(Index);
    return It == FColWidths.end() ? FDefaultColWidth : It->second;
}

int TCustomGrid::RowHeights(int Index) const {
    // Rows without an entry in FRowHeights have the default height.
    if (FRowHeights.empty()) return FDefaultRowHeight;
    auto It = FRowHeights.find(Index);
    return It == FRowHeights.end() ? FDefaultRowHeight : It->second;
}

// Pixel length of cells From to To - 1 along one axis, each with its grid line; an empty or
// reversed span gives 0. With more than 16 individual sizes the cells are summed one by one,
// stopping once Limit is reached, so the result may fall short of the full span beyond Limit.
int TCustomGrid::SpanExtent(bool Vert, int From, int To, int Limit) const {
    if (To <= From) return 0;
    const std::unordered_map<int, int>& Sizes = Vert ? FRowHeights : FColWidths;
    const int Default = Vert ? FDefaultRowHeight : FDefaultColWidth;
    if (Sizes.size() > 16) {
        int P = 0;
        for (int I = From; I < To && P < Limit; ++I)
            P += (Vert ? RowHeights(I) : ColWidths(I)) + FGridLineWidth;
        return P;
    }
    // A few sizes of their own (a title row, say): the default span corrected by them.
    long long P = static_cast<long long>(To - From) * (Default + FGridLineWidth);
    for (const auto& [Index, Size] : Sizes)
        if (Index >= From && Index < To) P += Size - Default;
    // The 64-bit sum is clamped so a large count cannot wrap the int result.
    return static_cast<int>(std::clamp<long long>(P, INT_MIN, INT_MAX));
}

void TCustomGrid::SetColWidths(int Index, int Value) {
    // An index outside 0 to ColCount − 1 throws, and negative widths become 0. An unchanged width
    // returns early, with no change hook, scroll update or repaint.
    if (Index < 0 || Index >= FColCount) throw EListError(Format(u"Grid index out of range (%d)", {Index}));
    Value = std::max(Value, 0);
    if (ColWidths(Index) == Value) return;
    FColWidths[Index] = Value;
    // The hook comes first, then the scroll range that depends on the widths, then the editor
    // moves to its cell's new rectangle.
    ColWidthsChanged();
    UpdateScrollRange();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetRowHeights(int Index, int Value) {
    // Same rules and order as SetColWidths, for rows.
    if (Index < 0 || Index >= FRowCount) throw EListError(Format(u"Grid index out of range (%d)", {Index}));
    Value = std::max(Value, 0);
    if (RowHeights(Index) == Value) return;
    FRowHeights[Index] = Value;
    RowHeightsChanged();
    UpdateScrollRange();
    UpdateEdit();
    Invalidate();
}

// Example at M = 3, D = 2: a default width of 64 becomes 96 and a column of 100 becomes 150.
void TCustomGrid::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    // The defaults clear the lengths set one by one: those are set again, scaled.
    const auto Cols = FColWidths;
    const auto Rows = FRowHeights;
    SetDefaultColWidth(MulDiv(FDefaultColWidth, M, D));
    SetDefaultRowHeight(MulDiv(FDefaultRowHeight, M, D));
    // Each index is checked against the count because SetColWidths throws for any index at or past
    // it.
    for (const auto& [Index, Width] : Cols)
        if (Index < FColCount) SetColWidths(Index, MulDiv(Width, M, D));
    for (const auto& [Index, Height] : Rows)
        if (Index < FRowCount) SetRowHeights(Index, MulDiv(Height, M, D));
}

void TCustomGrid::SetDefaultColWidth(int Value) {
    // All individual widths are dropped, so every column takes the new default; a caller that
    // wants to keep them, as ChangeScale does, copies the map first.
    FDefaultColWidth = std::max(Value, 0);
    FColWidths.clear();
    ColWidthsChanged();
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int Value) {
    // All individual heights are dropped, so every row takes the new default.
    FDefaultRowHeight = std::max(Value, 0);
    FRowHeights.clear();
    RowHeightsChanged();
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetGridLineWidth(int Value) {
    // Every span, hit test and scroll range counts one line per cell, so a new width shifts all
    // cells after the first.
    FGridLineWidth = std::max(Value, 0);
    UpdateScrollRange();
    Invalidate();
}

// An unchanged set returns early. Turning editing off or row selection on hides the editor;
// always-show with editing opens it; row selection stretches the anchor to the last column of the
// current row.
void TCustomGrid::SetOptions(TGridOptions Value) {
    if (Value == FOptions) return;
    FOptions = Value;
    if (!FOptions.Contains(goEditing) || FOptions.Contains(goRowSelect)) HideEditor();
    if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) SetEditorMode(true);
    if (FOptions.Contains(goRowSelect)) FAnchor = {FColCount - 1, FCurrent.Y};
    Invalidate();
}

void TCustomGrid::SetFixedColor(TColor Value) {
    FFixedColor = Value;
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle Value) {
    // The bars are window styles set in CreateParams, so a change recreates an existing window;
    // without one, the next creation picks the change up.
    if (Value == FScrollBars) return;
    FScrollBars = Value;
    if (HandleAllocated()) RecreateWnd();
}

void TCustomGrid::SetColCount(int Value) {
    // A count below 1 becomes 1, and a count not above the fixed count throws before anything
    // changes.
    if (Value < 1) Value = 1;
    if (Value == FColCount) return;
    if (Value <= FFixedCols)
        throw EInvalidGridOperation(u"Fixed column count must be less than column count");
    const int Old = FColCount;
    FColCount = Value;
    std::erase_if(FColWidths, [&](const auto& P) { return P.first >= Value; });
    // The top-left is clamped against the new count and written directly, so TopLeftChanged is not
    // called here.
    int L = FTopLeft.X, T = FTopLeft.Y;
    ClampTopLeft(L, T);
    FTopLeft = {L, T};
    // The current cell is pulled onto the new last column, and the anchor is cut the same way,
    // before SizeChanged is given the old counts.
    if (FCurrent.X >= Value) FocusCell(Value - 1, FCurrent.Y, true);
    FAnchor.X = std::min(FAnchor.X, Value - 1);
    SizeChanged(Old, FRowCount);
    UpdateScrollRange();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetRowCount(int Value) {
    // Same steps as SetColCount, for rows.
    if (Value < 1) Value = 1;
    if (Value == FRowCount) return;
    if (Value <= FFixedRows) throw EInvalidGridOperation(u"Fixed row count must be less than row count");
    const int Old = FRowCount;
    FRowCount = Value;
    std::erase_if(FRowHeights, [&](const auto& P) { return P.first >= Value; });
    int L = FTopLeft.X, T = FTopLeft.Y;
    ClampTopLeft(L, T);
    FTopLeft = {L, T};
    if (FCurrent.Y >= Value) FocusCell(FCurrent.X, Value - 1, true);
    FAnchor.Y = std::min(FAnchor.Y, Value - 1);
    SizeChanged(FColCount, Old);
    UpdateScrollRange();
    UpdateEdit();
    Invalidate();
}

void TCustomGrid::SetFixedCols(int Value) {
    // The value must be from 0 to ColCount − 1. The top-left and the current cell are then pushed
    // past the fixed columns so neither sits on a fixed cell.
    if (Value < 0 || Value >= FColCount)
        throw EInvalidGridOperation(u"Fixed column count must be less than column count");
    FFixedCols = Value;
    FTopLeft.X = std::max(FTopLeft.X, Value);
    if (FCurrent.X < Value) FocusCell(Value, FCurrent.Y, true);
    UpdateScrollRange();
    Invalidate();
}

void TCustomGrid::SetFixedRows(int Value) {
    // Same as SetFixedCols, for rows.
    if (Value < 0 || Value >= FRowCount)
        throw EInvalidGridOperation(u"Fixed row count must be less than row count");
    FFixedRows = Value;
    FTopLeft.Y = std::max(FTopLeft.Y, Value);
    if (FCurrent.Y < Value) FocusCell(FCurrent.X, Value, true);
    UpdateScrollRange();
    Invalidate();
}

// For each axis: FixedBoundary is the pixel end of the fixed cells; the scrolled cells are then
// walked from First while room remains, keeping FullVisBoundary and LastFullVisibleCell for the
// last cell whose line ends inside the client; GridBoundary is where the last drawn, perhaps
// partial, cell ends, capped at the client.
void TCustomGrid::CalcDrawInfo(TGridDrawInfo& DrawInfo) const {
    const TRect Client = ClientRect();
    auto Axis = [&](TGridAxisDrawInfo& A, int Extent, int Fixed, int Count, int First, bool Vert) {
        A.EffectiveLineWidth = FGridLineWidth;
        A.GridExtent = Extent;
        A.FixedCellCount = Fixed;
        A.FirstGridCell = First;
        A.GridCellCount = Count;
        A.GetExtent = [this, Vert](int I) { return Vert ? RowHeights(I) : ColWidths(I); };
        int P = 0;
        for (int I = 0; I < Fixed; ++I)
            P += A.GetExtent(I) + A.EffectiveLineWidth;
        A.FixedBoundary = P;
        A.FullVisBoundary = P;
        // Starting at First − 1 means a client too small for even one whole scrolled cell gives a
        // visible count of 0.
        A.LastFullVisibleCell = First - 1;
        int I = First;
        // Example: client width 200, one fixed column of 64, lines of 1, scrolled columns of 64: P
        // goes 65, 130, 195, then 260; FullVisBoundary is 195, LastFullVisibleCell First + 1, and
        // GridBoundary 200.
        while (I < Count && P < Extent) {
            P += A.GetExtent(I) + A.EffectiveLineWidth;
            if (P <= Extent) {
                A.FullVisBoundary = P;
                A.LastFullVisibleCell = I;
            }
            ++I;
        }
        A.GridBoundary = std::min(P, Extent);
    };
    Axis(DrawInfo.Horz, Client.Width(), FFixedCols, FColCount, FTopLeft.X, false);
    Axis(DrawInfo.Vert, Client.Height(), FFixedRows, FRowCount, FTopLeft.Y, true);
}

int TCustomGrid::VisibleColCount() const {
    TGridDrawInfo D;
    CalcDrawInfo(D);
    // Only whole scrolled columns count, so the example under CalcDrawInfo gives 2; a partly shown
    // last column is left out.
    return std::max(D.Horz.LastFullVisibleCell - FTopLeft.X + 1, 0);
}

int TCustomGrid::VisibleRowCount() const {
    TGridDrawInfo D;
    CalcDrawInfo(D);
    return std::max(D.Vert.LastFullVisibleCell - FTopLeft.Y + 1, 0);
}

// Returns an empty rectangle for an index out of range, for a scrolled cell before the top-left,
// or for one starting at or past the client edge. A cell that starts inside but runs past the edge
// comes back whole, without its grid line and unmirrored; callers mirror it.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount) return TRect();
    const TRect Client = ClientRect();
    // The start of a cell along one axis, -1 when it is scrolled away or past the client.
    auto Start = [&](int Index, int Fixed, int First, int Extent, bool Vert, int& Size) {
        Size = Vert ? RowHeights(Index) : ColWidths(Index);
        // A fixed cell sits after the cells before it, whatever the scrolling.
        if (Index < Fixed) return SpanExtent(Vert, 0, Index);
        if (Index < First) return -1;
        // Sizes are never negative: once past the client, a cell stays past it.
        const int F = SpanExtent(Vert, 0, Fixed);
        // Limiting the span to the room after the fixed cells lets SpanExtent stop early. Example:
        // fixed 65, client 200, cells of 65: the third scrolled cell starts at 195 and is
        // returned; the fourth would start at 260 and gives −1.
        const long long P = static_cast<long long>(F) + SpanExtent(Vert, First, Index, Extent - F);
        return P < Extent ? static_cast<int>(P) : -1;
    };
    int W, H;
    const int X = Start(ACol, FFixedCols, FTopLeft.X, Client.Width(), false, W);
    const int Y = Start(ARow, FFixedRows, FTopLeft.Y, Client.Height(), true, H);
    if (X < 0 || Y < 0) return TRect();
    return TRect(X, Y, X + W, Y + H);
}

// Hit test that walks the cells as drawing does: fixed cells first, then scrolled ones from
// FirstGridCell. A point on a cell's grid line belongs to that cell.
TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
    TGridDrawInfo D;
    CalcDrawInfo(D);
    auto Find = [](const TGridAxisDrawInfo& A, int P) {
        if (P < 0 || P >= A.GridBoundary) return -1;
        int Pos = 0;
        for (int I = 0; I < A.FixedCellCount; ++I) {
            Pos += A.GetExtent(I) + A.EffectiveLineWidth;
            if (P < Pos) return I;
        }
        for (int I = A.FirstGridCell; I < A.GridCellCount; ++I) {
            Pos += A.GetExtent(I) + A.EffectiveLineWidth;
            if (P < Pos) return I;
        }
        return -1;
    };
    // A mirrored grid counts its columns from the right edge.
    TGridCoord C{Find(D.Horz, ClientMirroredX(X)), Find(D.Vert, Y)};
    // A miss on either axis clears both, so callers such as MouseDown test only X.
    if (C.X < 0 || C.Y < 0) C = {-1, -1};
    return C;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
    const TGridCoord C = MouseCoord(X, Y);
    ACol = C.X;
    ARow = C.Y;
}

// Normalises the rectangle between the current cell and the anchor. Example: current (5, 2) and
// anchor (3, 4) give Left 3, Top 2, Right 5, Bottom 4.
TGridRect TCustomGrid::Selection() const {
    return {std::min(FCurrent.X, FAnchor.X), std::min(FCurrent.Y, FAnchor.Y), std::max(FCurrent.X, FAnchor.X),
            std::max(FCurrent.Y, FAnchor.Y)};
}

void TCustomGrid::SetSelection(const TGridRect& Value) {
    // The anchor takes the bottom-right corner and the current cell the top-left. Without
    // goRangeSelect, MoveColRow resets the anchor, leaving a one-cell selection; the top-left cell
    // is also scrolled into view.
    FAnchor = {Value.Right, Value.Bottom};
    FocusCell(Value.Left, Value.Top, false);
    Invalidate();
}

// ---- Scrolling -------------------------------------------------------------------------------------

TGridCoord TCustomGrid::MaxTopLeft() const {
    // Example: 10 columns of 65 with room 135 after the fixed ones: column 9 uses 65, adding 8
    // gives 130, adding 7 would give 195, so the largest left column is 8. The result is never
    // below the fixed count.
    const TRect Client = ClientRect();
    // The first cell from which the last one still shows whole.
    auto Last = [&](int Count, int Fixed, int Extent, bool Vert) {
        int Room = Extent;
        for (int I = 0; I < Fixed; ++I)
            Room -= (Vert ? RowHeights(I) : ColWidths(I)) + FGridLineWidth;
        int I = Count - 1;
        int Used = (Vert ? RowHeights(I) : ColWidths(I)) + FGridLineWidth;
        while (I > Fixed) {
            const int Next = (Vert ? RowHeights(I - 1) : ColWidths(I - 1)) + FGridLineWidth;
            if (Used + Next > Room) break;
            Used += Next;
            --I;
        }
        return std::max(I, Fixed);
    };
    return {Last(FColCount, FFixedCols, Client.Width(), false),
            Last(FRowCount, FFixedRows, Client.Height(), true)};
}

void TCustomGrid::ClampTopLeft(int& ALeft, int& ATop) const {
    const TGridCoord Max = MaxTopLeft();
    // Keeps the top-left between the first scrolled cell and MaxTopLeft.
    ALeft = std::clamp(ALeft, FFixedCols, std::max(Max.X, FFixedCols));
    ATop = std::clamp(ATop, FFixedRows, std::max(Max.Y, FFixedRows));
}

// Every change of the top-left through scrolling passes here. When nothing moves it returns
// without effect; otherwise TopLeftChanged runs last, so its handler sees the updated scroll bars,
// editor and state.
void TCustomGrid::MoveTopLeft(int ALeft, int ATop) {
    ClampTopLeft(ALeft, ATop);
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y) return;
    FTopLeft = {ALeft, ATop};
    UpdateScrollRange();
    UpdateEdit();
    Invalidate();
    TopLeftChanged();
}

void TCustomGrid::SetTopRow(int Value) {
    MoveTopLeft(FTopLeft.X, Value);
}
void TCustomGrid::SetLeftCol(int Value) {
    MoveTopLeft(Value, FTopLeft.Y);
}

// A cell before the top-left becomes the new top-left. Forward finds the smallest first cell at or
// after the current one that still shows the cell whole, so the view only moves as far as needed.
// An axis on a fixed cell is left alone.
void TCustomGrid::ShowCell(int ACol, int ARow) {
    int L = FTopLeft.X, T = FTopLeft.Y;
    if (ACol >= FFixedCols && ACol < L) L = ACol;
    if (ARow >= FFixedRows && ARow < T) T = ARow;
    TGridDrawInfo D;
    CalcDrawInfo(D);
    // Scroll forward until the cell shows whole.
    auto Forward = [&](int Index, int First, const TGridAxisDrawInfo& A, bool Vert) {
        if (Index < First) return First;
        int Room = A.GridExtent - A.FixedBoundary;
        int Used = (Vert ? RowHeights(Index) : ColWidths(Index)) + FGridLineWidth;
        int F = Index;
        // Example: room 135, cells of 65, First 2, showing column 6: 65, then adding column 5
        // gives 130, and column 4 would give 195, so F is 5. A cell that already fits walks back
        // to First and nothing moves.
        while (F > First) {
            const int Prev = (Vert ? RowHeights(F - 1) : ColWidths(F - 1)) + FGridLineWidth;
            if (Used + Prev > Room) break;
            Used += Prev;
            --F;
        }
        return F;
    };
    if (ACol >= FFixedCols) L = Forward(ACol, L, D.Horz, false);
    if (ARow >= FFixedRows) T = Forward(ARow, T, D.Vert, true);
    MoveTopLeft(L, T);
}

// Scroll positions count from the first scrolled cell, so position 0 means the top-left is the
// first non-fixed cell. Without a handle nothing is set; CreateWnd sets it later.
void TCustomGrid::UpdateScrollRange() {
    if (!HandleAllocated()) return;
    const TGridCoord Max = MaxTopLeft();
    auto Set = [&](int Bar, int Fixed, int Last, int First, int Visible) {
        TScrollInfo I;
        I.fMask = SIF_ALL;
        I.nMin = 0;
        // Example: one fixed row, Max.Y 8, 3 rows visible, top row 4: nMax is 8 − 1 + 3 − 1 = 9,
        // page 3, position 3, so the thumb travels 0 to 7.
        I.nMax = Last - Fixed + Visible - 1; // positions 0 .. Last - Fixed, a page of Visible
        I.nPage = static_cast<UINT>(std::max(Visible, 1));
        I.nPos = First - Fixed;
        // When nothing can scroll, a range of 0 with a page of 1 leaves the bar no travel.
        if (Last <= Fixed) I.nMax = 0, I.nPage = 1;
        SetScrollInfo(WindowHandle(), Bar, I, true);
    };
    using enum StdCtrls::TScrollStyle;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth)
        Set(SB_VERT, FFixedRows, Max.Y, FTopLeft.Y, VisibleRowCount());
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
        Set(SB_HORZ, FFixedCols, Max.X, FTopLeft.X, VisibleColCount());
}

// Builds a new top-left from the scroll-bar code and hands it to MoveTopLeft, which clamps it.
// Line and page steps past either end, and SB_BOTTOM aimed at the count, therefore stop at the
// last valid position. Other codes, such as SB_ENDSCROLL, return without moving.
void TCustomGrid::ScrollMessage(bool Vert, int Code) {
    int L = FTopLeft.X, T = FTopLeft.Y;
    int& P = Vert ? T : L;
    const int Fixed = Vert ? FFixedRows : FFixedCols;
    const int Page = std::max(Vert ? VisibleRowCount() : VisibleColCount(), 1);
    switch (Code) {
    case SB_LINEUP:
        --P;
        break;
    case SB_LINEDOWN:
        ++P;
        break;
    case SB_PAGEUP:
        P -= Page;
        break;
    case SB_PAGEDOWN:
        P += Page;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // Dragging the thumb scrolls live only with goThumbTracking; otherwise the grid waits for
        // SB_THUMBPOSITION on release.
        if (Code == SB_THUMBTRACK && !FOptions.Contains(goThumbTracking)) return;
        TScrollInfo I;
        I.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), Vert ? SB_VERT : SB_HORZ, I);
        // The track position counts from the first scrolled cell, as set by UpdateScrollRange, so
        // the fixed count is added back.
        P = I.nTrackPos + Fixed;
        break;
    }
    case SB_TOP:
        P = Fixed;
        break;
    case SB_BOTTOM:
        P = Vert ? FRowCount : FColCount;
        break;
    default:
        return;
    }
    MoveTopLeft(L, T);
}

// ---- Current cell ----------------------------------------------------------------------------------

void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
    // Moves the current cell and scrolls it into view; MoveAnchor decides whether the selection
    // collapses to it.
    MoveColRow(ACol, ARow, MoveAnchor, true);
}

// Changes the current cell. After clamping, ValidateEdit and SelectCell run only when the target
// differs; a refusal leaves everything as it was. Then current and anchor are set, the cell is
// optionally scrolled in, just the two cells are repainted when the selection rectangle is
// unchanged or else the whole grid, and the editor follows a moved cell.
void TCustomGrid::MoveColRow(int ACol, int ARow, bool MoveAnchor, bool Show) {
    // The lower column bound admits a FirstSelectableCol below the fixed count, putting the
    // current cell on a fixed column.
    ACol = std::clamp(ACol, std::min(FirstSelectableCol(), FFixedCols), FColCount - 1);
    ARow = std::clamp(ARow, FFixedRows, FRowCount - 1);
    if (TGridCoord{ACol, ARow} != FCurrent) {
        // Text that does not fill the cell's mask keeps the editor on its cell.
        if (FInplaceEdit && FInplaceEdit->Shown() && FInplaceEdit->Modified()) FInplaceEdit->ValidateEdit();
        if (!SelectCell(ACol, ARow)) return;
    }
    const TGridRect OldSel = Selection();
    const TGridCoord Old = FCurrent;
    FCurrent = {ACol, ARow};
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) FAnchor = FCurrent;
    // Example: one fixed column and 5 columns: a click on (3, 2) gives current (1, 2) and anchor
    // (4, 2), so the selection spans the row.
    if (FOptions.Contains(goRowSelect)) FAnchor = {FColCount - 1, ARow}, FCurrent.X = FFixedCols;
    if (Show) ShowCell(FCurrent.X, FCurrent.Y);
    if (Old != FCurrent || OldSel != Selection()) {
        if (Selection() == OldSel) {
            InvalidateCell(Old.X, Old.Y);
            InvalidateCell(FCurrent.X, FCurrent.Y);
        } else {
            Invalidate();
        }
    }
    // Compares against the cell after the row-select adjustment, so a click within the same
    // selected row does not move the editor.
    if (Old != FCurrent) UpdateEdit();
}

void TCustomGrid::SetCol(int Value) {
    MoveColRow(Value, FCurrent.Y, true, true);
}
void TCustomGrid::SetRow(int Value) {
    MoveColRow(FCurrent.X, Value, true, true);
}

// ---- Editor ----------------------------------------------------------------------------------------

TInplaceEdit* TCustomGrid::CreateEditor() {
    // ShowEditor calls this on the first show and then sets the editor's grid and parent.
    return new TInplaceEdit(this);
}

bool TCustomGrid::CanEditShow() const {
    // Each condition must hold: editing on, no row selection, editor mode, a window handle, and a
    // current cell that is not fixed, with the same lower column bound as MoveColRow.
    return FOptions.Contains(goEditing) && !FOptions.Contains(goRowSelect) && FEditorMode &&
           HandleAllocated() && FCurrent.X >= std::min(FirstSelectableCol(), FFixedCols) &&
           FCurrent.Y >= FFixedRows;
}

void TCustomGrid::SetEditorMode(bool Value) {
    if (Value)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor() {
    // Editor mode is set before the check, so it stays on when the editor cannot show yet; once
    // the editor exists, a later UpdateEdit shows it when the conditions allow.
    FEditorMode = true;
    if (!CanEditShow()) return;
    if (!FInplaceEdit) {
        FInplaceEdit = CreateEditor();
        FInplaceEdit->FGrid = this;
        FInplaceEdit->SetParent(this);
    }
    UpdateEdit();
}

void TCustomGrid::HideEditor() {
    // Leaves editor mode but keeps the editor object for reuse; the cell it covered is repainted.
    FEditorMode = false;
    if (!FInplaceEdit || !FInplaceEdit->Shown()) return;
    FInplaceEdit->Hide();
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

// Called after moves, resizes, scrolls and size changes. It keeps a shown editor over the current
// cell. When the cell cannot be edited or has scrolled out, it hides the editor but leaves editor
// mode on, so the editor comes back when the cell scrolls back.
void TCustomGrid::UpdateEdit() {
    if (!FInplaceEdit || !FEditorMode) return;
    if (!CanEditShow()) {
        FInplaceEdit->Hide();
        return;
    }
    const TRect R = CellRect(FCurrent.X, FCurrent.Y);
    if (R.IsEmpty()) {
        FInplaceEdit->Hide();
        return;
    }
    const bool WasShown = FInplaceEdit->Shown();
    // The grid's own window: a control the grid hosts keeps the focus it has.
    const bool GridFocused = Focused();
    FInplaceEdit->Move(ClientMirrored(R));
    // The text is read again only for another cell: moving or scrolling keeps what is typed.
    if (!WasShown || FEditCell != FCurrent) FInplaceEdit->UpdateContents();
    FEditCell = FCurrent;
    // Focus moves to the editor only when the grid's own window had it.
    if (GridFocused && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

// Reloads the shown editor from the current cell even though the cell has not changed, as after
// moving columns or setting its string from code. FEditCell is synced so the next UpdateEdit does
// not reload again.
void TCustomGrid::InvalidateEditor() {
    if (FInplaceEdit && FInplaceEdit->Shown()) FInplaceEdit->UpdateContents();
    FEditCell = FCurrent;
}

// ---- Moving columns and rows -----------------------------------------------------------------------

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
    // Equal or out-of-range indexes do nothing.
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FColCount ||
        ToIndex >= FColCount)
        return;
    std::vector<int> W;
    const int Lo = std::min(FromIndex, ToIndex), Hi = std::max(FromIndex, ToIndex);
    for (int I = Lo; I <= Hi; ++I)
        W.push_back(ColWidths(I));
    // Widths are rotated as the cells move, so each column keeps its width. Example: moving 1 to 3
    // with widths a, b, c for columns 1 to 3 gives b, c, a.
    if (FromIndex < ToIndex)
        std::rotate(W.begin(), W.begin() + 1, W.end());
    else
        std::rotate(W.rbegin(), W.rbegin() + 1, W.rend());
    // A width equal to the default is stored as no entry, so the map keeps only columns sized one
    // by one.
    for (int I = Lo; I <= Hi; ++I)
        if (W[I - Lo] == FDefaultColWidth)
            FColWidths.erase(I);
        else
            FColWidths[I] = W[I - Lo];
    // The hook runs after the widths moved; TStringGrid moves its cells there.
    ColumnMoved(FromIndex, ToIndex);
    // Only a current cell on the moved column follows it.
    if (FCurrent.X == FromIndex) FCurrent.X = ToIndex;
    InvalidateEditor();
    Invalidate();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
    // Same as MoveColumn, for rows and their heights.
    if (FromIndex == ToIndex || FromIndex < 0 || ToIndex < 0 || FromIndex >= FRowCount ||
        ToIndex >= FRowCount)
        return;
    std::vector<int> H;
    const int Lo = std::min(FromIndex, ToIndex), Hi = std::max(FromIndex, ToIndex);
    for (int I = Lo; I <= Hi; ++I)
        H.push_back(RowHeights(I));
    if (FromIndex < ToIndex)
        std::rotate(H.begin(), H.begin() + 1, H.end());
    else
        std::rotate(H.rbegin(), H.rbegin() + 1, H.rend());
    for (int I = Lo; I <= Hi; ++I)
        if (H[I - Lo] == FDefaultRowHeight)
            FRowHeights.erase(I);
        else
            FRowHeights[I] = H[I - Lo];
    RowMoved(FromIndex, ToIndex);
    if (FCurrent.Y == FromIndex) FCurrent.Y = ToIndex;
    InvalidateEditor();
    Invalidate();
}

// ---- Invalidation ----------------------------------------------------------------------------------

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
    if (!HandleAllocated()) return;
    TRect R = CellRect(ACol, ARow);
    if (R.IsEmpty()) return;
    R.Right += FGridLineWidth;
    R.Bottom += FGridLineWidth;
    R = ClientMirrored(R);
    InvalidateRect(WindowHandle(), &R, false);
}

void TCustomGrid::InvalidateRow(int ARow) {
    if (!HandleAllocated()) return;
    TRect R = CellRect(0, ARow);
    // Column 0's rectangle gives the row's position; when it is scrolled out (no fixed columns),
    // the top-left column is used instead. The area is then widened to the full client width.
    if (R.IsEmpty()) R = CellRect(FTopLeft.X, ARow);
    if (R.IsEmpty()) return;
    R.Left = 0;
    R.Right = ClientWidth();
    R.Bottom += FGridLineWidth;
    R = ClientMirrored(R);
    InvalidateRect(WindowHandle(), &R, false);
}

void TCustomGrid::InvalidateCol(int ACol) {
    if (!HandleAllocated()) return;
    TRect R = CellRect(ACol, 0);
    // Same as InvalidateRow, for a column over the full client height.
    if (R.IsEmpty()) R = CellRect(ACol, FTopLeft.Y);
    if (R.IsEmpty()) return;
    R.Top = 0;
    R.Bottom = ClientHeight();
    R.Right += FGridLineWidth;
    R = ClientMirrored(R);
    InvalidateRect(WindowHandle(), &R, false);
}

// ---- Painting --------------------------------------------------------------------------------------

void TCustomGrid::Paint() {
    TCanvas* C = Canvas();
    // A right-to-left grid is drawn as a left-to-right one on a canvas mirrored across it.
    const bool Mirror = UseRightToLeftAlignment();
    if (Mirror) C->SetMirrorWidth(ClientWidth());
    TScopeExit Unmirror([C, Mirror] {
        if (Mirror) C->SetMirrorWidth(0);
    });
    TGridDrawInfo D;
    CalcDrawInfo(D);
    const TGridRect Sel = Selection();
    const bool HasFocus = HasFocusWithHosted();
    std::vector<int> Cols, Rows;
    for (int I = 0; I < FFixedCols; ++I)
        Cols.push_back(I);
    // The + 1 adds the one partly shown cell, so drawing reaches the client's edge.
    for (int I = FTopLeft.X; I < FColCount && I <= D.Horz.LastFullVisibleCell + 1; ++I)
        Cols.push_back(I);
    for (int I = 0; I < FFixedRows; ++I)
        Rows.push_back(I);
    for (int I = FTopLeft.Y; I < FRowCount && I <= D.Vert.LastFullVisibleCell + 1; ++I)
        Rows.push_back(I);
    int Y = 0;
    for (int R : Rows) {
        const int H = RowHeights(R);
        int X = 0;
        for (int Cl : Cols) {
            const int W = ColWidths(Cl);
            const TRect Cell(X, Y, X + W, Y + H);
            const bool Fixed = Cl < FFixedCols || R < FFixedRows;
            TGridDrawState State;
            if (Fixed) State.Include(gdFixed);
            const bool Current = Cl == FCurrent.X && R == FCurrent.Y;
            if (Current && HasFocus) State.Include(gdFocused);
            // The current cell is drawn as selected only with goDrawFocusSelected or goRowSelect,
            // or while the grid lacks focus; otherwise it stays plain, with a focus rectangle.
            if (!Fixed && Cl >= Sel.Left && Cl <= Sel.Right && R >= Sel.Top && R <= Sel.Bottom &&
                (!Current || FOptions.Contains(goDrawFocusSelected) || FOptions.Contains(goRowSelect) ||
                 !HasFocus))
                State.Include(gdSelected);
            if (FDefaultDrawing) {
                C->Brush()->SetColor(Fixed                        ? FFixedColor
                                     : State.Contains(gdSelected) ? clHighlight
                                                                  : Color());
                C->Font()->Assign(Font());
                if (State.Contains(gdSelected)) C->Font()->SetColor(clHighlightText);
                C->FillRect(Cell);
            }
            DrawCell(Cl, R, Cell, State);
            // No focus rectangle is drawn while the editor is shown, since it covers the cell.
            if (FDefaultDrawing && Current && HasFocus && !Fixed && !FOptions.Contains(goRowSelect) &&
                !(FInplaceEdit && FInplaceEdit->Shown())) {
                C->Brush()->SetColor(Color());
                C->DrawFocusRect(Cell);
            }
            // The lines right of and below the cell.
            const bool VertLine = Fixed ? FOptions.Contains(goFixedVertLine) : FOptions.Contains(goVertLine);
            const bool HorzLine = Fixed ? FOptions.Contains(goFixedHorzLine) : FOptions.Contains(goHorzLine);
            // Lines around fixed cells are black and all others silver, tied to no property.
            C->Brush()->SetColor(Fixed ? clBlack : clSilver);
            if (FGridLineWidth > 0 && VertLine)
                C->FillRect(
                    TRect(Cell.Right, Cell.Top, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
            if (FGridLineWidth > 0 && HorzLine)
                C->FillRect(
                    TRect(Cell.Left, Cell.Bottom, Cell.Right + FGridLineWidth, Cell.Bottom + FGridLineWidth));
            X += W + FGridLineWidth;
            // Stops the row once it reaches the client's right edge, since cells past it cannot be
            // seen.
            if (X >= D.Horz.GridExtent) break;
        }
        Y += H + FGridLineWidth;
        if (Y >= D.Vert.GridExtent) break;
    }
    // The area past the last cells.
    C->Brush()->SetColor(Color());
    // The background colour fills the space right of the last column and below the last row.
    if (D.Horz.GridBoundary < D.Horz.GridExtent)
        C->FillRect(TRect(D.Horz.GridBoundary, 0, D.Horz.GridExtent, D.Vert.GridExtent));
    if (D.Vert.GridBoundary < D.Vert.GridExtent)
        C->FillRect(TRect(0, D.Vert.GridBoundary, D.Horz.GridExtent, D.Vert.GridExtent));
}

// ---- Input -----------------------------------------------------------------------------------------

void TCustomGrid::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    using enum StdCtrls::TScrollStyle;
    // The bars and border become window styles only here, which is why SetScrollBars recreates the
    // window.
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
    // The cells are painted mirrored (Paint); the horizontal bar runs with them.
    if (UseRightToLeftAlignment()) Params.ExStyle |= WS_EX_LAYOUTRTL;
}

void TCustomGrid::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    NonClientChanged();
}

void TCustomGrid::CreateWnd() {
    TCustomControl::CreateWnd();
    // UpdateScrollRange does nothing without a handle, so it runs as soon as the window exists; an
    // always-shown editor opens now because CanEditShow needs a handle.
    UpdateScrollRange();
    if (FOptions.Contains(goAlwaysShowEditor) && FOptions.Contains(goEditing)) ShowEditor();
}

void TCustomGrid::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) {
        // Both bars go to ScrollMessage, with the code in the low word of WParam.
        ScrollMessage(Message.Msg == WM_VSCROLL, LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    }
    if (Message.Msg == WM_TIMER && Message.WParam == ScrollTimerId) {
        // The timer stops itself once selecting has ended or no direction remains, even for a
        // release the grid never saw.
        if (FGridState == gsSelecting && !FScrollDirections.Empty())
            TimedScroll(FScrollDirections);
        else
            StopTimedScroll();
        Message.Result = 0;
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TCustomGrid::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // The current cell is repainted because its look depends on focus: the focused state, its
    // focus rectangle and its selected colour.
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    InvalidateCell(FCurrent.X, FCurrent.Y);
}

void TCustomGrid::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Arrows and characters always reach the grid; Tab does only with goTabs, otherwise it is left
    // to the dialog.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (FOptions.Contains(goTabs) ? DLGC_WANTTAB : 0);
}

void TCustomGrid::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    // A larger client lowers MaxTopLeft, so the top-left is pulled back to show as many trailing
    // cells as fit; it is written directly, so TopLeftChanged is not called.
    int L = FTopLeft.X, T = FTopLeft.Y;
    ClampTopLeft(L, T);
    FTopLeft = {L, T};
    UpdateScrollRange();
    UpdateEdit();
}

// Works out the target cell from the key and moves there with one MoveColRow, which clamps, so Up
// on the first scrolled row stays put. Shift extends only with range selection and no row
// selection. Handled keys are zeroed.
void TCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0) return;
    const bool Ctrl = Shift.Contains(ssCtrl);
    const bool Extend =
        Shift.Contains(ssShift) && FOptions.Contains(goRangeSelect) && !FOptions.Contains(goRowSelect);
    int C = FCurrent.X, R = FCurrent.Y;
    // A page is the whole visible rows, at least 1, and the page keys also scroll the view by that
    // much.
    const int Page = std::max(VisibleRowCount(), 1);
    switch (Key) {
    case VK_UP:
        --R;
        break;
    case VK_DOWN:
        ++R;
        break;
    case VK_LEFT:
        --C;
        break;
    case VK_RIGHT:
        ++C;
        break;
    case VK_PRIOR:
        R -= Page;
        MoveTopLeft(FTopLeft.X, FTopLeft.Y - Page);
        break;
    case VK_NEXT:
        R += Page;
        MoveTopLeft(FTopLeft.X, FTopLeft.Y + Page);
        break;
    case VK_HOME:
        if (Ctrl)
            R = FFixedRows;
        else
            C = FFixedCols;
        break;
    case VK_END:
        if (Ctrl)
            R = FRowCount - 1;
        else
            C = FColCount - 1;
        break;
    case VK_TAB:
        if (!FOptions.Contains(goTabs)) return;
        if (Shift.Contains(ssShift)) {
            // Shift+Tab before the first scrolled column wraps to the last column of the row
            // above; Tab past the last column wraps to the next row. At the grid's first or last
            // cell the key is left unzeroed for others to act on.
            if (--C < FFixedCols) C = FColCount - 1, --R;
        } else if (++C >= FColCount) {
            C = FFixedCols, ++R;
        }
        if (R < FFixedRows || R >= FRowCount) return;
        break;
    case VK_F2:
        if (FOptions.Contains(goEditing)) ShowEditor();
        Key = 0;
        return;
    case VK_RETURN:
        // Enter toggles the editor, or only shows it with always-show; Enter and F2 are zeroed
        // even without editing.
        if (FOptions.Contains(goEditing)) {
            if (FEditorMode && !FOptions.Contains(goAlwaysShowEditor))
                HideEditor();
            else
                ShowEditor();
        }
        Key = 0;
        return;
    default:
        return;
    }
    MoveColRow(C, R, !Extend, true);
    Key = 0;
}

bool TCustomGrid::MovesWithHostedKey(const TWinControl* Control, Word Key) const {
    // Enter always, and Tab only with goTabs, are taken over from a cell's hosted control; never
    // from the grid's own editor, a null control or one at design time.
    if (!Control || Control == FInplaceEdit || Control->ComponentState().Contains(csDesigning)) return false;
    return Key == VK_RETURN || (Key == VK_TAB && FOptions.Contains(goTabs));
}

void TCustomGrid::HostedKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) {
    // A key that the control of a cell hands over takes the focus to the grid with it: the grid
    // acts on its current cell, which that control then leaves. Its own editor keeps the focus.
    if (Control != FInplaceEdit) {
        if (!Focused() && CanFocus()) SetFocus();
        // A grid that cannot take the focus drops the key altogether.
        if (!Focused()) {
            Key = 0;
            return;
        }
    }
    // Its control does not act on a key the grid heard; the grid's key press hears the
    // characters of a key its key-down left (Enter's posts the record).
    KeyDown(Key, Shift);
    LeaveKeyCharacters(Key);
}

void TCustomGrid::HostedKeyUp(TWinControl* /*Control*/, Word& Key, TShiftState Shift) {
    // The hosted control never sees the release of a key the grid heard.
    KeyUp(Key, Shift);
    Key = 0;
}

void TCustomGrid::HostedKeyPress(TWinControl* /*Control*/, Char& Key) {
    // FHostedChar is raised only for this call and restored by the scope, so KeyPress does not
    // open the editor for a character typed into a hosted control.
    TValueScope<bool> Hosted(FHostedChar, true);
    KeyPress(Key);
}

void TCustomGrid::KeyPress(Char& Key) {
    TCustomControl::KeyPress(Key);
    // Typing over a cell starts its editor with the typed character; a character typed into a
    // control the grid hosts stays with that control.
    if (FHostedChar || !Focused() || Key < u' ' || !FOptions.Contains(goEditing) || !CanEditAcceptKey(Key))
        return;
    // The editor's text is all selected so the character replaces it, and the character is sent as
    // WM_CHAR so it passes the editor's own checks in KeyMayEdit. The key is zeroed only when the
    // editor really showed.
    ShowEditor();
    if (FInplaceEdit && FInplaceEdit->Shown()) {
        FInplaceEdit->SelectAll();
        SendKeyTo(FInplaceEdit, WM_CHAR, Key);
        Key = 0;
    }
}

// Column sizing needs the pointer in the fixed rows, row sizing in the fixed columns. The border
// tested is a cell's right or bottom edge before its line. Index stays −1 when no border is near.
void TCustomGrid::CalcSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos,
                                  int& SizingOfs) const {
    State = gsNormal;
    Index = -1;
    TGridDrawInfo D;
    CalcDrawInfo(D);
    X = ClientMirroredX(X);
    // Only the scrolled cells are sized: the fixed ones keep their size unless a descendant
    // sizes them itself.
    auto Near = [&](const TGridAxisDrawInfo& A, int P) {
        int Pos = A.FixedBoundary;
        for (int I = A.FirstGridCell; I < A.GridCellCount && Pos < A.GridExtent; ++I) {
            Pos += A.GetExtent(I);
            if (std::abs(P - Pos) <= SizingMargin) {
                Index = I;
                SizingPos = Pos;
                // The offset lets dragging start without the edge jumping to the pointer. Example:
                // edge 130, pointer 128 give an offset of 2; dragging to 150 then makes the width
                // 152 minus the cell's left.
                SizingOfs = Pos - P;
                return true;
            }
            Pos += A.EffectiveLineWidth;
        }
        return false;
    };
    if (FOptions.Contains(goColSizing) && Y < D.Vert.FixedBoundary && Near(D.Horz, X))
        State = gsColSizing;
    else if (FOptions.Contains(goRowSizing) && X < D.Horz.FixedBoundary && Near(D.Vert, Y))
        State = gsRowSizing;
}

// Only the left button acts. A border in the header is checked first, so sizing wins over moving.
// Header cells start column moving and fixed-column cells row moving; other fixed cells do
// nothing; a scrolled cell becomes current and starts selecting.
void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // Ended otherwise than by its release, no sizing, moving or selecting follows the pointer,
    // and a column or row being moved stays where it was.
    ArmPressEnd(this, [this] {
        FGridState = gsNormal;
        FMoveIndex = -1;
        StopTimedScroll();
    });
    // A click never takes the focus away from the grid's own editor.
    if (CanFocus() && !Focused() && !(FInplaceEdit && FInplaceEdit->Focused())) SetFocus();
    TGridState State;
    CalcSizingState(X, Y, State, FSizingIndex, FSizingPos, FSizingOfs);
    if (State != gsNormal) {
        FGridState = State;
        return;
    }
    const TGridCoord Cell = MouseCoord(X, Y);
    if (Cell.X < 0) return;
    if (Cell.Y < FFixedRows && Cell.X >= FFixedCols && FOptions.Contains(goColMoving)) {
        FGridState = gsColMoving;
        FMoveIndex = Cell.X;
        return;
    }
    if (Cell.X < FFixedCols && Cell.Y >= FFixedRows && FOptions.Contains(goRowMoving)) {
        FGridState = gsRowMoving;
        FMoveIndex = Cell.Y;
        return;
    }
    if (Cell.X < FFixedCols || Cell.Y < FFixedRows) return;
    const bool WasCurrent = Cell == FCurrent;
    MoveColRow(Cell.X, Cell.Y, !Shift.Contains(ssShift), true);
    FGridState = gsSelecting;
    // A second click on the already current cell opens the editor; a Shift-click only extends.
    if (WasCurrent && FOptions.Contains(goEditing) && !Shift.Contains(ssShift)) ShowEditor();
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    switch (FGridState) {
    case gsColSizing: {
        const TRect R = CellRect(FSizingIndex, 0);
        // Example: cell left 65, pointer 150, offset 2 give a width of 87; the width never falls
        // below 1.
        if (!R.IsEmpty()) SetColWidths(FSizingIndex, std::max(ClientMirroredX(X) + FSizingOfs - R.Left, 1));
        break;
    }
    case gsRowSizing: {
        const TRect R = CellRect(0, FSizingIndex);
        if (!R.IsEmpty()) SetRowHeights(FSizingIndex, std::max(Y + FSizingOfs - R.Top, 1));
        break;
    }
    case gsSelecting: {
        const TGridCoord Cell = MouseCoord(X, Y);
        if (Cell.X >= FFixedCols && Cell.Y >= FFixedRows && FOptions.Contains(goRangeSelect))
            MoveColRow(Cell.X, Cell.Y, false, true);
        // Only while the button is really held: a release that went elsewhere (a dialog opened
        // by the press) must not leave the grid scrolling under a bare pointer.
        if (Shift.Contains(ssLeft))
            UpdateTimedScroll(X, Y);
        else
            StopTimedScroll();
        break;
    }
    default: {
        TGridState State;
        int I, P, O;
        CalcSizingState(X, Y, State, I, P, O);
        SetCursor(State == gsColSizing ? crHSplit : State == gsRowSizing ? crVSplit : crDefault);
        break;
    }
    }
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The state is cleared and the timer stopped before anything else, so a move below runs with
    // no gesture active.
    const TGridState State = FGridState;
    FGridState = gsNormal;
    StopTimedScroll();
    if (State == gsColMoving || State == gsRowMoving) {
        const TGridCoord Cell = MouseCoord(X, Y);
        // A column or row is dropped only on a scrolled cell; a release over a fixed cell or past
        // the cells (−1) cancels the move.
        if (State == gsColMoving && Cell.X >= FFixedCols) MoveColumn(FMoveIndex, Cell.X);
        if (State == gsRowMoving && Cell.Y >= FFixedRows) MoveRow(FMoveIndex, Cell.Y);
    }
    FMoveIndex = -1;
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The pointer over the fixed area, or past the last whole cell, picks a direction on each axis.
// With no fixed cells FixedBoundary is 0, so left and up need negative coordinates. The timer
// starts only when the first direction appears; later calls just change the directions it reads.
void TCustomGrid::UpdateTimedScroll(int X, int Y) {
    TGridDrawInfo D;
    CalcDrawInfo(D);
    X = ClientMirroredX(X);
    using enum Grids::TGridScrollDirection;
    TGridScrollDirections Dirs;
    if (X < D.Horz.FixedBoundary)
        Dirs.Include(sdLeft);
    else if (X >= D.Horz.FullVisBoundary)
        Dirs.Include(sdRight);
    if (Y < D.Vert.FixedBoundary)
        Dirs.Include(sdUp);
    else if (Y >= D.Vert.FullVisBoundary)
        Dirs.Include(sdDown);
    if (Dirs.Empty()) return StopTimedScroll();
    if (FScrollDirections.Empty() && HandleAllocated())
        SetTimer(WindowHandle(), ScrollTimerId, ScrollTimerInterval);
    FScrollDirections = Dirs;
}

void TCustomGrid::StopTimedScroll() {
    // No direction means no timer is running, so it is killed only when one may exist.
    if (FScrollDirections.Empty()) return;
    FScrollDirections = {};
    if (HandleAllocated()) KillTimer(WindowHandle(), ScrollTimerId);
}

// Each tick moves at most one cell per direction within the selectable range; with range selection
// the anchor stays, extending the selection, and ShowCell in MoveColRow scrolls.
void TCustomGrid::TimedScroll(TGridScrollDirections Direction) {
    using enum Grids::TGridScrollDirection;
    int C = FCurrent.X, R = FCurrent.Y;
    if (Direction.Contains(sdLeft) && C > FirstSelectableCol()) --C;
    if (Direction.Contains(sdRight) && C < FColCount - 1) ++C;
    if (Direction.Contains(sdUp) && R > FFixedRows) --R;
    if (Direction.Contains(sdDown) && R < FRowCount - 1) ++R;
    if (C != FCurrent.X || R != FCurrent.Y) MoveColRow(C, R, !FOptions.Contains(goRangeSelect), true);
}

bool TCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    // When no handler took the wheel, each notch scrolls one row without moving the current cell,
    // and the wheel is always reported handled.
    if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
    MoveTopLeft(FTopLeft.X, FTopLeft.Y + 1);
    return true;
}

bool TCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
    MoveTopLeft(FTopLeft.X, FTopLeft.Y - 1);
    return true;
}

// ---- TDrawGrid -------------------------------------------------------------------------------------

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    // All drawing is left to the handler; without one, only the default fill shows.
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

bool TDrawGrid::SelectCell(int ACol, int ARow) {
    // Selection is allowed by default; a handler that clears Can makes MoveColRow leave the
    // current cell where it is.
    bool Can = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, Can);
    return Can;
}

void TDrawGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

String TDrawGrid::GetEditText(int ACol, int ARow) {
    // Without a handler the editor gets empty text, since this grid stores no cell text.
    String S;
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
    return S;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const String& Value) {
    // Runs on every change of the editor's text, from TInplaceEdit::Change.
    if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

String TDrawGrid::GetEditMask(int ACol, int ARow) {
    // Without a handler the mask is empty, so UpdateContents applies the grid's length limit.
    String S;
    if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, S);
    return S;
}

void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
    if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
    if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// ---- TStringGrid -----------------------------------------------------------------------------------

String TStringGrid::Cells(int ACol, int ARow) const {
    // A missing entry reads as an empty string, so empty cells need no storage.
    auto It = FCells.find(Key(ACol, ARow));
    return It == FCells.end() ? String() : It->second;
}

void TStringGrid::SetCells(int ACol, int ARow, const String& Value) {
    // Range-checked, unlike SetEditText, and an empty value erases the entry.
    if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount())
        throw EListError(Format(u"Grid index out of range (%d, %d)", {ACol, ARow}));
    if (Value.empty())
        FCells.erase(Key(ACol, ARow));
    else
        FCells[Key(ACol, ARow)] = Value;
    InvalidateCell(ACol, ARow);
    // The editor reloads only when it shows this cell with different text, so storing the text it
    // already holds does not reset its selection.
    if (ACol == Col() && ARow == Row() && InplaceEditor() && InplaceEditor()->Shown() &&
        InplaceEditor()->Text() != Value)
        InvalidateEditor();
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    // The text is set 2 pixels in and clipped to the cell; the handler then draws over it.
    if (DefaultDrawing()) Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

String TStringGrid::GetEditText(int ACol, int ARow) {
    // The handler sees the stored string and may replace it.
    String S = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, S);
    return S;
}

void TStringGrid::SetEditText(int ACol, int ARow, const String& Value) {
    // The string is stored before the handler runs, so the handler reads the new text through
    // Cells; there is no range check or repaint here.
    if (Value.empty())
        FCells.erase(Key(ACol, ARow));
    else
        FCells[Key(ACol, ARow)] = Value;
    TDrawGrid::SetEditText(ACol, ARow, Value);
}

// The map is rebuilt with the column in a key's low 32 bits and the row in its high 32 bits.
// Example: moving 1 to 3 sends column 1 to 3, 2 to 1 and 3 to 2, leaving other columns alone.
// Values are moved out of the old map, which is then replaced.
void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
    // The cells move with their column.
    std::unordered_map<long long, String> Moved;
    const int Lo = std::min(FromIndex, ToIndex), Hi = std::max(FromIndex, ToIndex);
    for (auto& [K, V] : FCells) {
        const int C = static_cast<int>(K & 0xFFFFFFFF), R = static_cast<int>(K >> 32);
        int N = C;
        if (C == FromIndex)
            N = ToIndex;
        else if (C >= Lo && C <= Hi)
            N = FromIndex < ToIndex ? C - 1 : C + 1;
        Moved[Key(N, R)] = std::move(V);
    }
    FCells = std::move(Moved);
    TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

// Same as ColumnMoved, shifting rows instead of columns.
void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
    std::unordered_map<long long, String> Moved;
    const int Lo = std::min(FromIndex, ToIndex), Hi = std::max(FromIndex, ToIndex);
    for (auto& [K, V] : FCells) {
        const int C = static_cast<int>(K & 0xFFFFFFFF), R = static_cast<int>(K >> 32);
        int N = R;
        if (R == FromIndex)
            N = ToIndex;
        else if (R >= Lo && R <= Hi)
            N = FromIndex < ToIndex ? R - 1 : R + 1;
        Moved[Key(C, N)] = std::move(V);
    }
    FCells = std::move(Moved);
    TDrawGrid::RowMoved(FromIndex, ToIndex);
}
