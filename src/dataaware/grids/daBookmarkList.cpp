// The selected records of a grid, as bookmarks kept in the dataset's order so that a membership
// test is a binary search; painting asks for the same record again and again, so the last search
// is cached.

#include "dataaware/grids/daDBGrid.h"

#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>

// The grid is not owned; every dataset lookup goes through its data link.
TdaBookmarkList::TdaBookmarkList(TdaCustomDBGrid* AGrid) : FGrid(AGrid) {}

TdaBookmarkList::~TdaBookmarkList() {
    FList.clear();
}

const TBookmark& TdaBookmarkList::operator[](int Index) const {
    // Index is checked against Count, and an out-of-range index throws EListError rather than
    // reading past the vector.
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    return FList[size_t(Index)];
}

void TdaBookmarkList::InvalidateCache() {
    FCache = TBookmark();
    FCacheIndex = -1;
}

void TdaBookmarkList::Clear() {
    // The grid is repainted only when something was actually removed.
    if (FList.empty()) return;
    FList.clear();
    InvalidateCache();
    FGrid->Invalidate();
}

int TdaBookmarkList::Compare(const TBookmark& Item1, const TBookmark& Item2) const {
    TDataSet* DS = FGrid->DataLink()->DataSet();
    // Without a dataset every pair compares equal, so a search then stops at its first probe.
    return DS ? DS->CompareBookmarks(Item1, Item2) : 0;
}

// Binary search over the sorted list. On a miss, Index is the position where Item would keep the
// order. Example: for [b1, b3] and b2, Lo moves to 1 and stops, so InsertItem(1, b2) keeps the
// list sorted. The result is cached by bookmark; every insert and remove clears the cache.
bool TdaBookmarkList::Find(const TBookmark& Item, int& Index) {
    if (FCacheIndex >= 0 && Item == FCache) {
        Index = FCacheIndex;
        return FCacheFind;
    }
    int Lo = 0, Hi = Count() - 1;
    bool Found = false;
    while (Hi >= Lo) {
        const int Mid = (Lo + Hi) / 2;
        const int C = Compare(FList[size_t(Mid)], Item);
        if (C < 0) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            // A hit sets Lo to Mid while Hi is Mid - 1, which ends the loop with Index on the hit.
            if (C == 0) {
                Found = true;
                Lo = Mid;
            }
        }
    }
    Index = Lo;
    FCache = Item;
    FCacheIndex = Index;
    FCacheFind = Found;
    return Found;
}

int TdaBookmarkList::IndexOf(const TBookmark& Item) {
    int Index;
    return Find(Item, Index) ? Index : -1;
}

TBookmark TdaBookmarkList::CurrentBookmark() const {
    TDataSet* DS = FGrid->DataLink()->DataSet();
    // Throws EInvalidGridOperation while the link or the dataset is closed, so callers never see a
    // bookmark of a closed set.
    if (!FLinkActive || !DS || !DS->Active()) throw EInvalidGridOperation(daGridTexts::ClosedDataSet);
    // The record of the row the grid made active: painting asks row by row.
    return DS->ActiveBookmark();
}

bool TdaBookmarkList::CurrentRowSelected() {
    const TBookmark B = CurrentBookmark();
    int Index;
    return !B.IsEmpty() && Find(B, Index);
}

void TdaBookmarkList::SetCurrentRowSelected(bool Value) {
    const TBookmark B = CurrentBookmark();
    if (B.IsEmpty()) return;
    int Index;
    // Returns when the row is already in the wanted state, so a row is never listed twice. Find
    // has left Index on the hit or on the insertion point.
    if (Find(B, Index) == Value) return;
    if (Value)
        InsertItem(Index, B);
    else
        RemoveItem(Index);
    FGrid->InvalidateCurrentRow();
}

void TdaBookmarkList::InsertItem(int Index, const TBookmark& Item) {
    if (Index < 0 || Index > Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    FList.insert(FList.begin() + Index, Item);
    InvalidateCache();
}

void TdaBookmarkList::RemoveItem(int Index) {
    if (Index < 0 || Index >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {Index}));
    FList.erase(FList.begin() + Index);
    InvalidateCache();
}

void TdaBookmarkList::DeleteSelection(int Index) {
    RemoveItem(Index);
}

void TdaBookmarkList::Delete() {
    TDataSet* DS = FGrid->DataLink()->DataSet();
    if (!DS) return;
    DS->DisableControls();
    TScopeExit Enable([&] { DS->EnableControls(); });
    // Runs from last to first, so each RemoveItem(I) still points at the bookmark just deleted.
    // The scope guard re-enables the controls even when a delete throws.
    for (int I = Count() - 1; I >= 0; --I) {
        DS->GotoBookmark(FList[size_t(I)]);
        DS->Delete();
        RemoveItem(I);
    }
}

// Leaves any edit state first, then drops stale bookmarks. Returns true only when some were
// removed.
bool TdaBookmarkList::Refresh() {
    TDataSet* DS = FGrid->DataLink()->DataSet();
    if (!DS) return false;
    DS->CheckBrowseMode();
    const bool Removed = Prune();
    if (Removed) FGrid->Invalidate();
    return Removed;
}

// Drops the bookmarks the dataset no longer accepts, and sorts again if the dataset's order has
// changed, so Find's binary search stays valid. The cache is cleared whenever the list changed.
bool TdaBookmarkList::Prune() {
    TDataSet* DS = FGrid->DataLink()->DataSet();
    if (!DS || !DS->Active() || FList.empty()) return false;
    const size_t Before = FList.size();
    std::erase_if(FList, [&](const TBookmark& B) { return !DS->BookmarkValid(B); });
    auto Less = [&](const TBookmark& A, const TBookmark& B) { return DS->CompareBookmarks(A, B) < 0; };
    const bool Sorted = std::is_sorted(FList.begin(), FList.end(), Less);
    if (!Sorted) std::sort(FList.begin(), FList.end(), Less);
    if (FList.size() != Before || !Sorted) InvalidateCache();
    return FList.size() != Before;
}

void TdaBookmarkList::LinkActive(bool Value) {
    // Any change of the link's state empties the selection first.
    Clear();
    FLinkActive = Value;
}
