// The list box: its items, layout in rows or columns, painting (owner-drawn too), selection by
// mouse and keys, and its window scroll bar.
#include "platform/gui/PressEnd.h"
#include "platform/gui/StdCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Binding.h"
#include "platform/gui/Forms.h"

#include <algorithm>
#include <numeric>

namespace {

// Every index check in this file ends here, so an out-of-range index always surfaces as an
// EListError that carries the offending number, and the caller goes no further.
[[noreturn]] void IndexError(int Index) {
    throw EListError(u"List index out of bounds (" + IntToStr(Index) + u")");
}

// Typed letters within this time search on from what was typed before.
constexpr Cardinal SearchPause = 500;

// Where a scroll bar's request takes a position, down or sideways alike (the codes for left and
// right are those for up and down): a line is Unit, a page Page, the thumb where it is dragged.
int ScrolledTo(int Code, int Position, int Unit, int Page, int Last, const std::function<int()>& Track) {
    // The result may fall outside the valid range: at position 0, a line up gives -1. Each caller
    // clamps it through SetTopIndex or SetScrollLeft. Codes not listed here keep the position, so
    // the setter sees no change and does nothing.
    switch (Code) {
    case SB_LINEUP:
        return Position - Unit;
    case SB_LINEDOWN:
        return Position + Unit;
    case SB_PAGEUP:
        return Position - Page;
    case SB_PAGEDOWN:
        return Position + Page;
    // Track is called only for thumb codes, so the scroll bar is asked for its live position only
    // while the thumb moves.
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        return Track();
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return Last;
    default:
        return Position;
    }
}

} // namespace

// ---- TListBoxStrings ------------------------------------------------------------------------------

int TListBoxStrings::Add(const String& S) {
    // Add goes through AddObject, so the sorted placement below applies to both.
    return AddObject(S, nullptr);
}

int TListBoxStrings::AddObject(const String& S, TObject* AObject) {
    // Unsorted, the line goes at the end. Sorted, upper_bound finds the place after every line
    // that compares equal ignoring case, so equal texts keep their order of adding: "b" added to
    // ["a","B","c"] lands at 2, after "B". This relies on FLines already being in order, which
    // SetSorted brings about when sorting is turned on.
    int Index = Count();
    if (FListBox->FSorted) {
        const auto& L = FListBox->FLines;
        Index = static_cast<int>(std::upper_bound(L.begin(), L.end(), S,
                                                  [](const String& V, const TCustomListBox::TLine& E) {
                                                      return AnsiCompareText(V, E.Text) < 0;
                                                  }) -
                                 L.begin());
    }
    // InsertLine shifts the item index and the anchor, so they keep pointing at the same lines.
    FListBox->InsertLine(Index, S, AObject);
    return Index;
}

void TListBoxStrings::Insert(int Index, const String& S) {
    InsertObject(Index, S, nullptr);
}

// Index may equal Count() to append. The line goes exactly at Index even when Sorted is set.
void TListBoxStrings::InsertObject(int Index, const String& S, TObject* AObject) {
    if (Index < 0 || Index > Count()) IndexError(Index);
    FListBox->InsertLine(Index, S, AObject);
}

// The fields are reset directly rather than through their setters, so nothing repaints per field;
// ItemsChanged then makes the one update. FScrollLeft is left as it is.
void TListBoxStrings::Clear() {
    TCustomListBox* L = FListBox;
    L->FLines.clear();
    L->FItemIndex = -1;
    L->FAnchor = -1;
    L->FTopIndex = 0;
    L->ItemsChanged();
}

// CheckIndex runs first because DeleteLine does no checking of its own.
void TListBoxStrings::Delete(int Index) {
    FListBox->CheckIndex(Index);
    FListBox->DeleteLine(Index);
}

String TListBoxStrings::Get(int Index) const {
    FListBox->CheckIndex(Index);
    return FListBox->FLines[static_cast<std::size_t>(Index)].Text;
}

// A new text drops the cached height (-1), so a variable-height list measures the line again. Only
// that line's rectangle is repainted, and the line is not moved to keep a sorted order.
void TListBoxStrings::Put(int Index, const String& S) {
    FListBox->CheckIndex(Index);
    auto& Line = FListBox->FLines[static_cast<std::size_t>(Index)];
    Line.Text = S;
    Line.Height = -1;
    FListBox->InvalidateItem(Index);
}

TObject* TListBoxStrings::GetObject(int Index) const {
    FListBox->CheckIndex(Index);
    return FListBox->FLines[static_cast<std::size_t>(Index)].Object;
}

// Changing the object neither repaints nor re-sorts.
void TListBoxStrings::PutObject(int Index, TObject* AObject) {
    FListBox->CheckIndex(Index);
    FListBox->FLines[static_cast<std::size_t>(Index)].Object = AObject;
}

// The strings hold no lines of their own: the count is the list box's, so the two always agree.
int TListBoxStrings::GetCount() const {
    return FListBox->Count();
}

// FUpdating counts nested update states. While it is above zero, ItemsChanged and UpdateScrollBar
// return at once. Each end of an update calls ItemsChanged, which acts only once the count is back
// to zero, so a whole batch of changes costs one repaint.
void TListBoxStrings::SetUpdateState(bool Updating) {
    TStrings::SetUpdateState(Updating);
    FListBox->FUpdating += Updating ? 1 : -1;
    if (!Updating) FListBox->ItemsChanged();
}

// ---- TCustomListBox -------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TCustomControl(AOwner), FItems(std::make_unique<TListBoxStrings>(this)) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    // OnClick comes with the selection (LBN_SELCHANGE), OnDblClick with LBN_DBLCLK.
    FControlStyle.Exclude(csClickEvents);
}

TCustomListBox::~TCustomListBox() = default;

void TCustomListBox::Published(TPublisher<TCustomListBox>& P) {
    P.Property(u"TabStop", &TCustomListBox::TabStop, &TCustomListBox::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"BorderStyle", &TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle)
        .Default(Controls::bsSingle);
    P.Property(u"Columns", &TCustomListBox::Columns, &TCustomListBox::SetColumns).Default(0);
    P.Property(u"ExtendedSelect", &TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect)
        .Default(true);
    P.Property(u"IntegralHeight", &TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight)
        .Default(false);
    // ItemHeight reads the font-measured height for the standard and virtual styles, so the value
    // read back need not be the value last written to FItemHeight.
    P.Property(u"ItemHeight", &TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight);
    P.Property(u"ItemIndex", &TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex).Default(-1);
    P.Property(u"Items", &TCustomListBox::Items, &TCustomListBox::SetItems);
    P.Property(u"ScrollWidth", &TCustomListBox::ScrollWidth, &TCustomListBox::SetScrollWidth).Default(0);
    P.Property(u"MultiSelect", &TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect).Default(false);
    P.Property(u"Sorted", &TCustomListBox::Sorted, &TCustomListBox::SetSorted).Default(false);
    P.Property(u"Style", &TCustomListBox::Style, &TCustomListBox::SetStyle).Default(lbStandard);
    P.Property(u"TopIndex", &TCustomListBox::TopIndex, &TCustomListBox::SetTopIndex).Stored(false);
    P.Property(u"OnDrawItem", &TCustomListBox::OnDrawItem);
    P.Property(u"OnMeasureItem", &TCustomListBox::OnMeasureItem);
}

// The valid range is 0 to Count()-1. Here -1 for "none" is an error, unlike in SetItemIndex.
void TCustomListBox::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) IndexError(Index);
}

// -- Items --

void TCustomListBox::InsertLine(int Index, const String& S, TObject* AObject) {
    // A new line starts unselected and unchecked, with Height -1 for "not measured yet".
    FLines.insert(FLines.begin() + Index, TLine{S, AObject, false, false, -1});
    // The test is >= so a selected line at the insertion point moves down with it: with ItemIndex
    // 3, inserting at 3 makes it 4, and the same line stays selected.
    if (FItemIndex >= Index) ++FItemIndex;
    if (FAnchor >= Index) ++FAnchor;
    ItemsChanged();
}

// Many lines are added with a single ItemsChanged. They go at Index regardless of Sorted, with no
// objects.
void TCustomListBox::InsertItems(int Index, const std::vector<String>& Texts) {
    if (Index < 0 || Index > Count()) IndexError(Index);
    // An empty batch returns without repainting, but only after the index check, so a bad index
    // still throws.
    if (Texts.empty()) return;
    std::vector<TLine> New;
    New.reserve(Texts.size());
    for (const String& S : Texts)
        New.push_back(TLine{S, nullptr, false, false, -1});
    FLines.insert(FLines.begin() + Index, std::make_move_iterator(New.begin()),
                  std::make_move_iterator(New.end()));
    const int N = static_cast<int>(Texts.size());
    if (FItemIndex >= Index) FItemIndex += N;
    if (FAnchor >= Index) FAnchor += N;
    ItemsChanged();
}

// No check here: callers validate Index first.
void TCustomListBox::DeleteLine(int Index) {
    FLines.erase(FLines.begin() + Index);
    // The selected item going leaves none selected.
    if (FItemIndex == Index)
        FItemIndex = -1;
    else if (FItemIndex > Index)
        --FItemIndex;
    // The anchor follows the same rule, so a Shift range never starts from a line that is gone.
    if (FAnchor == Index)
        FAnchor = -1;
    else if (FAnchor > Index)
        --FAnchor;
    ItemsChanged();
}

// Any change in count or heights may leave the top past the last full page. Deleting lines from
// the end of a scrolled list pulls the top back so the last page is full again. Nothing happens
// while an update batch is open.
void TCustomListBox::ItemsChanged() {
    if (FUpdating > 0) return;
    FTopIndex = std::clamp(FTopIndex, 0, MaxTopIndex());
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::Clear() {
    FItems->Clear();
}

void TCustomListBox::DeleteSelected() {
    if (FMultiSelect) {
        // The walk goes from the end, so removing a line never shifts the index of a line not yet
        // visited. Each Delete repaints unless an update batch is open.
        for (int I = Count() - 1; I >= 0; --I)
            if (FLines[static_cast<std::size_t>(I)].Selected) FItems->Delete(I);
    } else if (FItemIndex >= 0) {
        FItems->Delete(FItemIndex);
    }
}

// -- Properties --

void TCustomListBox::SetItemIndex(int Value) {
    // Out-of-range values mean none: 10 in a five-line list becomes -1. The anchor moves too, so a
    // later Shift-click extends from here. Only the old and new rectangles repaint.
    if (Value < -1 || Value >= Count()) Value = -1;
    if (Value == FItemIndex) return;
    const int Old = FItemIndex;
    FItemIndex = Value;
    FAnchor = Value;
    InvalidateItem(Old);
    InvalidateItem(Value);
    if (Value >= 0) MakeVisible(Value);
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    // Switching mode clears every per-line flag, because single mode judges selection by
    // FItemIndex alone. The item index itself is kept.
    for (TLine& L : FLines)
        L.Selected = false;
    Invalidate();
}

bool TCustomListBox::Selected(int Index) const {
    CheckIndex(Index);
    // In single mode the Selected flags are ignored; only the item index counts.
    return FMultiSelect ? FLines[static_cast<std::size_t>(Index)].Selected : Index == FItemIndex;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    CheckIndex(Index);
    // In single mode, deselecting a line that is not the current one changes nothing.
    if (!FMultiSelect) {
        if (Value)
            SetItemIndex(Index);
        else if (Index == FItemIndex)
            SetItemIndex(-1);
        return;
    }
    TLine& L = FLines[static_cast<std::size_t>(Index)];
    if (L.Selected == Value) return;
    L.Selected = Value;
    InvalidateItem(Index);
}

int TCustomListBox::SelCount() const {
    // Single mode gives -1, and LB_GETSELCOUNT passes that value on unchanged.
    if (!FMultiSelect) return -1;
    return static_cast<int>(
        std::count_if(FLines.begin(), FLines.end(), [](const TLine& L) { return L.Selected; }));
}

void TCustomListBox::SelectAll() {
    if (!FMultiSelect) return;
    for (TLine& L : FLines)
        L.Selected = true;
    Invalidate();
}

void TCustomListBox::ClearSelection() {
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (TLine& L : FLines)
        L.Selected = false;
    Invalidate();
}

// Turning sorting off keeps the present order. Turning it on sorts once, and AddObject keeps the
// order from then on.
void TCustomListBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    if (!Value) return;
    // Current points into FLines and is invalid once sorting moves the elements, so its text and
    // object are copied first and only the copies are used afterwards.
    TLine* Current = FItemIndex >= 0 ? &FLines[static_cast<std::size_t>(FItemIndex)] : nullptr;
    const TObject* CurrentObject = Current ? Current->Object : nullptr;
    const String CurrentText = Current ? Current->Text : String();
    // The sort is stable, so texts equal ignoring case keep their relative order, the same order
    // upper_bound in AddObject keeps.
    std::stable_sort(FLines.begin(), FLines.end(),
                     [](const TLine& A, const TLine& B) { return AnsiCompareText(A.Text, B.Text) < 0; });
    if (Current) {
        // The current line is found again by exact text and object. If two lines share both, the
        // first one after sorting becomes current.
        auto It = std::find_if(FLines.begin(), FLines.end(), [&](const TLine& L) {
            return L.Text == CurrentText && L.Object == CurrentObject;
        });
        FItemIndex = It == FLines.end() ? -1 : static_cast<int>(It - FLines.begin());
    }
    FAnchor = FItemIndex;
    ItemsChanged();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    // Only the variable style measures lines one by one, so any style change drops every cached
    // height.
    for (TLine& L : FLines)
        L.Height = -1;
    ItemsChanged();
}

int TCustomListBox::StandardItemHeight() const {
    // Asked for every line on every change of the items: measured once per font.
    if (FStandardItemHeight < 0) {
        const int H = FontLineHeight(Font(), -1);
        // The fallback is not cached, so measuring is tried again on the next call.
        if (H < 0) return 13; // nothing to measure with yet
        FStandardItemHeight = H;
    }
    return FStandardItemHeight;
}

int TCustomListBox::ItemHeight() const {
    // Standard and virtual styles take their height from the font; the owner-drawn styles take it
    // from FItemHeight.
    return FStyle == lbStandard || FStyle == lbVirtual ? StandardItemHeight() : FItemHeight;
}

void TCustomListBox::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    // Both sizes scale by M/D: with M 144 and D 96, a height of 20 becomes 30. SetItemHeight
    // ignores any result of zero or less.
    SetItemHeight(MulDiv(FItemHeight, M, D));
    SetScrollWidth(MulDiv(FScrollWidth, M, D));
}

void TCustomListBox::SetItemHeight(int Value) {
    // Zero and negative heights are ignored, so FItemHeight stays at least 1 once set.
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    for (TLine& L : FLines)
        L.Height = -1;
    ItemsChanged();
}

int TCustomListBox::LineHeight(int Index) const {
    // Other styles, and indices out of range, get the uniform height, floored at 1 so sums and
    // divisions over heights always move.
    if (FStyle != lbOwnerDrawVariable || Index < 0 || Index >= Count()) return std::max(1, ItemHeight());
    TLine& L = FLines[static_cast<std::size_t>(Index)];
    // A line is measured once and cached until its text, the style, the item height or the font
    // changes. MeasureItem starts from FItemHeight, so a handler that leaves the value alone
    // yields the fixed height.
    if (L.Height < 0) {
        int H = FItemHeight;
        const_cast<TCustomListBox*>(this)->MeasureItem(Index, H);
        L.Height = std::max(1, H);
    }
    return L.Height;
}

void TCustomListBox::SetColumns(int Value) {
    // Negative counts mean 0, a single column.
    Value = std::max(0, Value);
    if (FColumns == Value) return;
    // Between zero and non-zero columns the window changes scroll bar style (see CreateParams), so
    // an existing window is rebuilt; otherwise only the non-client area is recomputed. Both scroll
    // positions reset because their meaning changes.
    const bool StyleChanges = (FColumns == 0) != (Value == 0);
    FColumns = Value;
    FTopIndex = 0;
    FScrollLeft = 0;
    if (StyleChanges) {
        if (HandleAllocated())
            RecreateWnd();
        else
            NonClientChanged();
    }
    ItemsChanged();
}

void TCustomListBox::SetScrollWidth(int Value) {
    Value = std::max(0, Value);
    if (FScrollWidth == Value) return;
    FScrollWidth = Value;
    FScrollLeft = std::clamp(FScrollLeft, 0, MaxScrollLeft());
    ItemsChanged();
}

int TCustomListBox::MaxScrollLeft() const {
    // Panning exists only in a single column: a ScrollWidth of 300 with a client 200 wide allows
    // up to 100.
    return FColumns > 0 ? 0 : std::max(0, FScrollWidth - ClientWidth());
}

void TCustomListBox::SetScrollLeft(int Value) {
    Value = std::clamp(Value, 0, MaxScrollLeft());
    if (Value == FScrollLeft) return;
    FScrollLeft = Value;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    NonClientChanged();
}

// -- Geometry --

int TCustomListBox::RowsPerColumn() const {
    // At least one row even when the client is shorter than an item, so dividing by this never
    // divides by zero.
    return std::max(1, ClientHeight() / std::max(1, ItemHeight()));
}

// With columns, every cell of the visible grid counts. In a single column, only lines shown whole
// from the top count; a line cut off at the bottom does not.
int TCustomListBox::VisibleCount() const {
    if (FColumns > 0) return RowsPerColumn() * FColumns;
    const int Height = ClientHeight();
    int Y = 0, N = 0;
    for (int I = FTopIndex; I < Count(); ++I) {
        Y += LineHeight(I);
        if (Y > Height) break;
        ++N;
    }
    // Past the end there are no lines to sum, so the count is estimated from the uniform height.
    // The result is always at least 1.
    if (N == 0 && FTopIndex >= Count()) N = Height / std::max(1, ItemHeight());
    return std::max(1, N);
}

int TCustomListBox::MaxTopIndex() const {
    if (Count() == 0) return 0;
    // Columns hold Rows items each. With 10 items, 4 rows and 2 columns there are 3 columns, and
    // the top can reach (3-2)*4 = 4, the first item of the second column.
    if (FColumns > 0) {
        const int Rows = RowsPerColumn();
        const int Cols = (Count() + Rows - 1) / Rows;
        return std::max(0, Cols - FColumns) * Rows;
    }
    // The first item from which the rest fits.
    const int Height = ClientHeight();
    int Y = 0, I = Count();
    while (I > 0 && Y + LineHeight(I - 1) <= Height) {
        Y += LineHeight(I - 1);
        --I;
    }
    return std::min(I, Count() - 1);
}

TRect TCustomListBox::ItemRect(int Index) const {
    // Items run down a column, then across. Rel counts from the top item. Negative Rel rounds
    // toward minus infinity, so with 4 rows the item just before the top sits in column -1, row 3.
    if (FColumns > 0) {
        const int Rows = RowsPerColumn(), H = std::max(1, ItemHeight());
        const int Width = std::max(1, ClientWidth() / FColumns);
        const int Rel = Index - FTopIndex;
        const int Col = Rel >= 0 ? Rel / Rows : -((-Rel + Rows - 1) / Rows);
        const int Row = Rel - Col * Rows;
        return Bounds(Col * Width, Row * H, Width, H);
    }
    int Y = 0;
    // Heights are summed from the top down to the item, or subtracted for items above the top, so
    // rectangles above the top have negative Y.
    if (FStyle == lbOwnerDrawVariable) {
        if (Index >= FTopIndex)
            for (int I = FTopIndex; I < Index; ++I)
                Y += LineHeight(I);
        else
            for (int I = Index; I < FTopIndex; ++I)
                Y -= LineHeight(I);
    } else {
        Y = (Index - FTopIndex) * std::max(1, ItemHeight());
    }
    // Scrolled sideways, an item still reaches the client's right edge.
    return Bounds(-FScrollLeft, Y, std::max(ClientWidth(), FScrollWidth), LineHeight(Index));
}

// Points outside the client never hit.
int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) const {
    if (!PtInRect(ClientRect(), Pos)) return -1;
    // With columns, the scan runs one column past the visible grid to cover a column cut off at
    // the right.
    const int Last = FColumns > 0 ? std::min(Count(), FTopIndex + VisibleCount() + RowsPerColumn()) : Count();
    for (int I = FTopIndex; I < Last; ++I) {
        const TRect R = ItemRect(I);
        if (PtInRect(R, Pos)) return I;
        // In a single column the scan stops at the first item starting below the client.
        if (FColumns == 0 && R.Top >= ClientHeight()) break;
    }
    // With Existing false, a point below every line gives Count(), the position after the last
    // line.
    return Existing ? -1 : Count();
}

// ItemRect gives the same rectangle Paint draws in. The erase flag is false because Paint fills
// every background itself.
void TCustomListBox::InvalidateItem(int Index) {
    if (Index < 0 || Index >= Count() || !HandleAllocated()) return;
    const TRect R = ItemRect(Index);
    InvalidateRect(WindowHandle(), &R, false);
}

void TCustomListBox::SetTopIndex(int Value) {
    // With columns the top snaps to a column start: with 4 rows, 7 becomes 4.
    if (FColumns > 0) Value = Value / RowsPerColumn() * RowsPerColumn();
    Value = std::clamp(Value, 0, MaxTopIndex());
    if (Value == FTopIndex) return;
    FTopIndex = Value;
    UpdateScrollBar();
    Invalidate();
}

void TCustomListBox::MakeVisible(int Index) {
    if (Index < 0 || Index >= Count()) return;
    // With columns, the list scrolls by whole columns only, just far enough to bring the item's
    // column into view.
    if (FColumns > 0) {
        const int Rows = RowsPerColumn();
        const int Col = Index / Rows, TopCol = FTopIndex / Rows;
        if (Col < TopCol)
            SetTopIndex(Col * Rows);
        else if (Col >= TopCol + FColumns)
            SetTopIndex((Col - FColumns + 1) * Rows);
        return;
    }
    if (Index < FTopIndex) {
        SetTopIndex(Index);
        return;
    }
    // An item already shown whole needs no scrolling.
    if (ItemRect(Index).Bottom <= ClientHeight()) return;
    // The item becomes the last one shown whole.
    int Top = Index, Y = LineHeight(Index);
    while (Top > 0 && Y + LineHeight(Top - 1) <= ClientHeight()) {
        --Top;
        Y += LineHeight(Top);
    }
    SetTopIndex(Top);
}

void TCustomListBox::UpdateScrollBar() {
    // Setting a bar can show or hide it, which resizes the client and brings WMSize back here.
    // FScrollBarDepth stops that chain after a few levels, and TScopeExit lowers it again even if
    // a call throws.
    if (!HandleAllocated() || FUpdating > 0 || FScrollBarDepth > 2) return;
    ++FScrollBarDepth;
    TScopeExit Depth([&] { --FScrollBarDepth; });
    TScrollInfo Info;
    Info.fMask = SIF_ALL;
    // With columns, the bar counts whole columns: 10 items in 4 rows give nMax 2, a page of
    // FColumns and a position of top divided by rows.
    if (FColumns > 0) {
        const int Rows = RowsPerColumn();
        Info.nMax = std::max(0, (Count() + Rows - 1) / Rows - 1);
        Info.nPage = static_cast<UINT>(FColumns);
        Info.nPos = FTopIndex / Rows;
        SetScrollInfo(WindowHandle(), SB_HORZ, Info, true);
    } else {
        // Sideways first: that bar takes from the height the rows fit in.
        Info.nMax = std::max(0, FScrollWidth - 1);
        Info.nPage = static_cast<UINT>(std::max(1, ClientWidth()));
        Info.nPos = FScrollLeft;
        SetScrollInfo(WindowHandle(), SB_HORZ, Info, true);
        // The vertical bar counts lines, and its page is the number of lines shown whole.
        Info.nMax = std::max(0, Count() - 1);
        Info.nPage = static_cast<UINT>(VisibleCount());
        Info.nPos = FTopIndex;
        SetScrollInfo(WindowHandle(), SB_VERT, Info, true);
    }
}

void TCustomListBox::Scroll(int Code) {
    // With columns, a line is one column of items and a page is all visible columns. The thumb
    // reports columns, so it is multiplied back to an item index: with 4 rows, thumb 2 gives top
    // 8. In a single column a line is one item.
    const int Unit = FColumns > 0 ? RowsPerColumn() : 1;
    const int Page = FColumns > 0 ? FColumns * Unit : std::max(1, VisibleCount());
    const int Bar = FColumns > 0 ? SB_HORZ : SB_VERT;
    SetTopIndex(
        ScrolledTo(Code, FTopIndex, Unit, Page, MaxTopIndex(), [&] { return TrackPosition(Bar) * Unit; }));
}

void TCustomListBox::ScrollSideways(int Code) {
    // A step about a character wide, a page the client's width.
    const int Step = std::max(1, ItemHeight() / 2), Page = std::max(1, ClientWidth());
    SetScrollLeft(
        ScrolledTo(Code, FScrollLeft, Step, Page, MaxScrollLeft(), [&] { return TrackPosition(SB_HORZ); }));
}

// SIF_TRACKPOS gives the thumb position while it is being dragged, not the committed position.
int TCustomListBox::TrackPosition(int Bar) const {
    TScrollInfo Info;
    Info.fMask = SIF_TRACKPOS;
    GetScrollInfo(WindowHandle(), Bar, Info);
    return Info.nTrackPos;
}

// -- Window --

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // Columns scroll sideways, a single column scrolls vertically.
    Params.Style |= FColumns > 0 ? WS_HSCROLL : WS_VSCROLL;
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // UpdateScrollBar does nothing without a handle, so the ranges are set once the window exists.
    UpdateScrollBar();
}

// A new size changes how much fits, so both positions are clamped again before the bars are
// updated.
void TCustomListBox::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    FTopIndex = std::clamp(FTopIndex, 0, MaxTopIndex());
    FScrollLeft = std::clamp(FScrollLeft, 0, MaxScrollLeft());
    UpdateScrollBar();
    Invalidate();
}

// -- Painting --

void TCustomListBox::Paint() {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    const bool HasFocus = Focused();
    int Bottom = 0, Right = 0;
    // Items are painted from the top until one starts past the bottom (single column) or the right
    // edge (columns). The furthest bottom and right edges reached mark where the leftover fill
    // begins.
    for (int I = FTopIndex; I < Count(); ++I) {
        const TRect R = ItemRect(I);
        if (FColumns == 0 && R.Top >= Client.Bottom) break;
        if (FColumns > 0 && R.Left >= Client.Right) break;
        Bottom = std::max(Bottom, R.Bottom);
        Right = std::max(Right, R.Right);
        TOwnerDrawState State;
        if (Selected(I)) State.Include(odSelected);
        // Only the current item is drawn focused, and only while the control has the focus.
        if (HasFocus && I == FItemIndex) State.Include(odFocused);
        if (!Enabled()) State.Include(odDisabled);
        // Font and brush are reset for every item, so an OnDrawItem handler that changes them does
        // not carry its changes to the next item.
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsSolid);
        if (State.Contains(odSelected)) {
            C->Brush()->SetColor(clHighlight);
            C->Font()->SetColor(clHighlightText);
        } else {
            C->Brush()->SetColor(Color());
        }
        // Disabled overrides the highlight text colour.
        if (!Enabled()) C->Font()->SetColor(clGrayText);
        DrawItem(I, R, State);
        // The focus rectangle is drawn after the item, so the item's own drawing cannot cover it.
        if (State.Contains(odFocused)) Canvas()->DrawFocusRect(R);
    }
    // What no item covers.
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Brush()->SetStyle(bsSolid);
    // Fills below the last line, or right of the last column.
    if (FColumns == 0)
        Canvas()->FillRect(Rect(0, Bottom, Client.Right, Client.Bottom));
    else
        Canvas()->FillRect(Rect(Right, 0, Client.Right, Client.Bottom));
    // An empty list with the focus shows a one-item focus rectangle at the top, so the focus can
    // still be seen.
    if (HasFocus && Count() == 0) Canvas()->DrawFocusRect(Rect(0, 0, Client.Right, ItemHeight()));
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    // An owner-drawn style with a handler leaves all drawing, background included, to the handler.
    // Any other case, including an owner-drawn style with no handler, fills with the brush Paint
    // chose and writes the text 2 pixels in.
    if ((FStyle == lbOwnerDrawFixed || FStyle == lbOwnerDrawVariable || FStyle == lbVirtualOwnerDraw) &&
        OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    Canvas()->FillRect(Rect);
    if (Index >= 0 && Index < Count())
        Canvas()->TextOut(Rect.Left + 2, Rect.Top, FLines[static_cast<std::size_t>(Index)].Text);
}

bool TCustomListBox::LineChecked(int Index) const {
    CheckIndex(Index);
    return FLines[static_cast<std::size_t>(Index)].Checked;
}

// The checked flag is stored per line and only triggers a repaint; the default DrawItem does not
// draw it.
void TCustomListBox::SetLineChecked(int Index, bool Value) {
    CheckIndex(Index);
    TLine& L = FLines[static_cast<std::size_t>(Index)];
    if (L.Checked == Value) return;
    L.Checked = Value;
    InvalidateItem(Index);
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    // Height arrives holding FItemHeight and stays unchanged when no handler is set. LineHeight
    // floors the result at 1.
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

// -- Selection --

void TCustomListBox::UserSelect(int Index, TShiftState Shift, bool Toggle, bool FromMouse) {
    // Mouse and keyboard selection both pass through here. The Before snapshot lets only the lines
    // whose flags changed repaint, and it decides whether to notify.
    if (Count() == 0) return;
    // The clamp makes key targets beyond either end select the first or last line.
    Index = std::clamp(Index, 0, Count() - 1);
    std::vector<bool> Before;
    Before.reserve(FLines.size());
    for (const TLine& L : FLines)
        Before.push_back(L.Selected);
    const int OldIndex = FItemIndex;
    // SelectOnly clears every line outside From..To and selects the lines inside it.
    auto SelectOnly = [&](int From, int To) {
        if (From > To) std::swap(From, To);
        for (int I = 0; I < Count(); ++I)
            FLines[static_cast<std::size_t>(I)].Selected = I >= From && I <= To;
    };
    if (!FMultiSelect) {
        FItemIndex = Index;
        FAnchor = Index;
    } else if (FExtendedSelect) {
        // Extended mode: Shift with an anchor selects anchor..Index in place of the rest, and
        // Ctrl+Shift adds that range. The anchor stays put, so with anchor 2, Shift-click on 5 and
        // then on 3 leaves 2..3 selected.
        if (Shift.Contains(ssShift) && FAnchor >= 0) {
            if (Shift.Contains(ssCtrl)) {
                for (int I = std::min(FAnchor, Index); I <= std::max(FAnchor, Index); ++I)
                    FLines[static_cast<std::size_t>(I)].Selected = true;
            } else {
                SelectOnly(FAnchor, Index);
            }
        } else if (Toggle) {
            TLine& L = FLines[static_cast<std::size_t>(Index)];
            L.Selected = !L.Selected;
            FAnchor = Index;
        } else if (!Shift.Contains(ssCtrl)) {
            SelectOnly(Index, Index);
            FAnchor = Index;
        }
        FItemIndex = Index;
    } else {
        // Simple multi-select changes flags only on a toggle; moving just moves the current item.
        if (Toggle) {
            TLine& L = FLines[static_cast<std::size_t>(Index)];
            L.Selected = !L.Selected;
        }
        FItemIndex = Index;
        FAnchor = Index;
    }
    // In single mode a change means a new item index; in multi-select only changed flags count.
    bool Changed = FItemIndex != OldIndex && !FMultiSelect;
    for (std::size_t I = 0; I < FLines.size(); ++I)
        if (FLines[I].Selected != Before[I]) {
            Changed = true;
            InvalidateItem(static_cast<int>(I));
        }
    InvalidateItem(OldIndex);
    InvalidateItem(FItemIndex);
    MakeVisible(FItemIndex);
    // Mouse presses always notify, even on the same item, so each click raises OnClick. The notice
    // goes through Perform as LBN_SELCHANGE and reaches CNCommand in the same way a native list
    // box notification would.
    if (Changed || FromMouse)
        Perform(CN_COMMAND, MAKEWPARAM(0, LBN_SELCHANGE), static_cast<LPARAM>(WindowHandle()));
}

void TCustomListBox::SelectionChanged() {
    // A selection change is reported as OnClick; the constructor removes csClickEvents, so plain
    // clicks do not raise it a second time.
    Click();
}

void TCustomListBox::CNCommand(TWMCommand& Message) {
    switch (Message.NotifyCode()) {
    case LBN_SELCHANGE:
        SelectionChanged();
        break;
    case LBN_DBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

// -- Messages --

void TCustomListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        return Crack(Message, this, &TCustomListBox::CNCommand);
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The bar that moves items (vertical in a single column, horizontal with columns) goes to
        // Scroll. The horizontal bar of a single column pans sideways, and a vertical bar message
        // in column mode is ignored. Either way the message counts as handled.
        if ((Message.Msg == WM_HSCROLL) == (FColumns > 0))
            Scroll(LOWORD(Message.WParam));
        else if (Message.Msg == WM_HSCROLL)
            ScrollSideways(LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}

void TCustomListBox::DefaultHandler(TMessage& Message) {
    // The standard list box queries are answered from this control's own state. W is wParam read
    // as a signed int, so an index of -1 comes through as -1.
    const int W = static_cast<int>(static_cast<LPARAM>(Message.WParam));
    switch (Message.Msg) {
    case LB_GETCOUNT:
        Message.Result = Count();
        return;
    case LB_GETCURSEL:
        Message.Result = FItemIndex;
        return;
    // The reply is the index after the change, -1 when the value was out of range.
    case LB_SETCURSEL:
        SetItemIndex(W);
        Message.Result = FItemIndex;
        return;
    case LB_GETSEL:
        Message.Result = W >= 0 && W < Count() ? (Selected(W) ? 1 : 0) : -1;
        return;
    case LB_SETSEL: {
        const int Index = static_cast<int>(Message.LParam);
        // An lParam of -1 applies to every line, in multi-select only; other out-of-range indices
        // are ignored.
        if (Index == -1 && FMultiSelect) {
            for (int I = 0; I < Count(); ++I)
                SetSelected(I, Message.WParam != 0);
        } else if (Index >= 0 && Index < Count()) {
            SetSelected(Index, Message.WParam != 0);
        }
        Message.Result = 0;
        return;
    }
    case LB_GETSELCOUNT:
        Message.Result = SelCount();
        return;
    case LB_GETTOPINDEX:
        Message.Result = FTopIndex;
        return;
    case LB_SETTOPINDEX:
        SetTopIndex(W);
        Message.Result = 0;
        return;
    case LB_GETITEMRECT:
        if (W < 0 || W > Count()) {
            Message.Result = -1;
            return;
        }
        if (auto* R = reinterpret_cast<TRect*>(Message.LParam)) *R = ItemRect(W);
        Message.Result = 1;
        return;
    case LB_GETITEMHEIGHT:
        // Outside the variable style, or out of range, the reply is the uniform height.
        Message.Result = LineHeight(W);
        return;
    case LB_SETITEMHEIGHT:
        SetItemHeight(static_cast<int>(Message.LParam));
        Message.Result = 0;
        return;
    case LB_ITEMFROMPOINT: {
        const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        const int I = ItemAtPos(P, true);
        // The low word is the line; a high word of 1 means the point hit no line, and the low word
        // then holds the last line.
        Message.Result = I >= 0 ? MAKELPARAM(I, 0) : MAKELPARAM(std::max(0, Count() - 1), 1);
        return;
    }
    default:
        TCustomControl::DefaultHandler(Message);
    }
}

void TCustomListBox::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Arrows and characters are asked to reach this control, so the handlers below see them and
    // dialog navigation does not take them.
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

void TCustomListBox::WMKeyDown(TWMKeyDown& Message) {
    // An OnKeyDown handler can take the key first.
    if (DoKeyDown(Message)) return;
    const Word Key = Message.CharCode();
    const TShiftState Shift = KeyDataToShiftState(Message.KeyData());
    if (Count() == 0) return DefaultHandler(Message);
    // With no current item, the movement keys pick the first line.
    const int Cur = std::max(FItemIndex, 0);
    const int Unit = FColumns > 0 ? RowsPerColumn() : 1;
    // A page is one line less than what is shown, so one line of the old page stays in view: with
    // 10 lines visible, PageDown from 3 goes to 12. With columns, Left and Right jump a whole
    // column.
    const int Page = std::max(1, (FColumns > 0 ? RowsPerColumn() : VisibleCount()) - 1);
    int Target;
    switch (Key) {
    case VK_UP:
        Target = FItemIndex < 0 ? 0 : Cur - 1;
        break;
    case VK_DOWN:
        Target = FItemIndex < 0 ? 0 : Cur + 1;
        break;
    case VK_LEFT:
        Target = FItemIndex < 0 ? 0 : Cur - Unit;
        break;
    case VK_RIGHT:
        Target = FItemIndex < 0 ? 0 : Cur + Unit;
        break;
    case VK_HOME:
        Target = 0;
        break;
    case VK_END:
        Target = Count() - 1;
        break;
    case VK_PRIOR:
        Target = Cur - Page;
        break;
    case VK_NEXT:
        Target = Cur + Page;
        break;
    case VK_SPACE:
        // Space toggles the current line in multi-select. Shift is taken off so the key toggles
        // rather than extending a range.
        if (FMultiSelect) {
            UserSelect(Cur, Shift - TShiftState{ssShift}, true);
            return;
        }
        return DefaultHandler(Message);
    default:
        return DefaultHandler(Message);
    }
    // Targets past either end are clamped, so Down on the last line stays there.
    UserSelect(std::clamp(Target, 0, Count() - 1), Shift, false);
}

void TCustomListBox::WMChar(TWMChar& Message) {
    if (DoKeyPress(Message)) return;
    const Char Ch = static_cast<Char>(Message.CharCode());
    // Control characters, an empty list, and Space in multi-select (handled in WMKeyDown) are not
    // searched.
    if (Ch < 32 || Count() == 0 || (FMultiSelect && Ch == u' ')) return DefaultHandler(Message);
    // Typed letters choose the next item that starts with them.
    const Cardinal Now = GetTickCount();
    // The unsigned subtraction still gives the elapsed time when the tick count wraps. A gap over
    // SearchPause starts a new search.
    if (Now - FSearchTime > SearchPause) FSearch.clear();
    FSearchTime = Now;
    FSearch += Ch;
    // The same letter typed twice, as in "aa", searches for that one letter again, so repeated
    // presses cycle through the lines that start with it.
    const bool Repeat = FSearch.size() == 2 && FSearch[0] == FSearch[1];
    if (Repeat) FSearch.resize(1);
    // A single letter starts after the current line, so each press steps on. A longer prefix
    // includes the current line, so typing more letters keeps it while it still matches. The
    // modulo wraps the search around the end.
    const int Start = FItemIndex < 0 ? 0 : (FSearch.size() == 1 ? FItemIndex + 1 : FItemIndex);
    for (int K = 0; K < Count(); ++K) {
        const int I = (Start + K) % Count();
        if (StartsText(FSearch, FLines[static_cast<std::size_t>(I)].Text)) {
            UserSelect(I, {}, false);
            return;
        }
    }
}

void TCustomListBox::WMLButtonDown(TWMMouse& Message) {
    // Focus comes before the selection, so the current item is drawn focused straight away.
    if (FFocusOnClick && CanFocus() && !Focused()) SetFocus();
    const int I = ItemAtPos(Message.Pos(), true);
    if (I >= 0) {
        const TShiftState Shift = KeysToShiftState(Message.Keys());
        // In simple multi-select every click toggles; in extended mode only Ctrl-clicks toggle.
        // FMouseSelecting makes WMMouseMove follow the pointer until the button is released.
        const bool Toggle = FMultiSelect && (!FExtendedSelect || Shift.Contains(ssCtrl));
        FMouseSelecting = true;
        // Ended otherwise than by its release, the choice follows the pointer no more.
        ArmPressEnd(this, [this] { FMouseSelecting = false; });
        UserSelect(I, Shift, Toggle, true);
    }
    TCustomControl::WMLButtonDown(Message);
}

void TCustomListBox::WMLButtonDblClk(TWMMouse& Message) {
    const int I = ItemAtPos(Message.Pos(), true);
    if (I >= 0) {
        const TShiftState Shift = KeysToShiftState(Message.Keys());
        // Only single mode selects again on a double click; multi-select keeps the selection the
        // press left. DblClick then comes through LBN_DBLCLK in CNCommand.
        if (!FMultiSelect) UserSelect(I, Shift, false);
        Perform(CN_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), static_cast<LPARAM>(WindowHandle()));
    }
    TCustomControl::WMLButtonDblClk(Message);
}

void TCustomListBox::WMMouseMove(TWMMouse& Message) {
    if (FMouseSelecting && (Message.Keys() & MK_LBUTTON) && Count() > 0) {
        // Dragging chooses the item under the pointer; beyond the edges the list scrolls.
        TPoint P = Message.Pos();
        int I;
        // Above or below the client, the line just outside the visible ones is chosen, and
        // MakeVisible in UserSelect scrolls it in, one line per mouse move. X is clamped so a
        // pointer beside the list still hits a line.
        if (P.Y < 0 && FColumns == 0)
            I = FTopIndex - 1;
        else if (P.Y >= ClientHeight() && FColumns == 0)
            I = FTopIndex + VisibleCount();
        else
            I = ItemAtPos({std::clamp(P.X, 0, std::max(0, ClientWidth() - 1)), P.Y}, true);
        if (I >= 0 && I < Count() && I != FItemIndex) {
            // Single mode moves the choice. Extended mode extends from the anchor as a Shift press
            // would. Simple multi-select does nothing while dragging.
            if (!FMultiSelect)
                UserSelect(I, {}, false);
            else if (FExtendedSelect)
                UserSelect(I, {ssShift}, false);
        }
    } else if (FHotTrack) {
        // Hot tracking without a drag sets the item index directly, without a selection notice.
        const int I = ItemAtPos(Message.Pos(), true);
        if (I >= 0 && I != FItemIndex) SetItemIndex(I);
    }
    TCustomControl::WMMouseMove(Message);
}

void TCustomListBox::WMLButtonUp(TWMMouse& Message) {
    FMouseSelecting = false;
    TCustomControl::WMLButtonUp(Message);
}

void TCustomListBox::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // Only the current item shows focus, but an empty list draws its focus rectangle at the top,
    // so the whole control repaints.
    InvalidateItem(FItemIndex);
    if (Count() == 0) Invalidate();
}

void TCustomListBox::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    InvalidateItem(FItemIndex);
    if (Count() == 0) Invalidate();
}

void TCustomListBox::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    // A new font drops the standard height and every line's cached height, so all of them are
    // measured again.
    FStandardItemHeight = -1;
    for (TLine& L : FLines)
        L.Height = -1;
    ItemsChanged();
}

bool TCustomListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // The base handler, such as OnMouseWheel, gets the first chance.
    if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
    // Integer division drops partial notches: a delta of 60 gives 0 steps. Each step moves 3
    // lines, or one column with columns, and a positive delta moves toward the top.
    const int Steps = WheelDelta / WHEEL_DELTA;
    if (Steps == 0 || Count() == 0) return Count() > 0;
    const int Unit = FColumns > 0 ? RowsPerColumn() : 3;
    const int Before = FTopIndex;
    SetTopIndex(FTopIndex - Steps * Unit);
    // With any items the wheel counts as handled, even when the list is already at an end.
    return FTopIndex != Before || Count() > 0;
}
