// The selection: a flag in every selected node and a sorted array of the selected nodes, kept in
// step; batch insertion, deferred removal, ranges, click and rubber-band selection, and the
// marks of a pending cut or copy.

#include "tree/BaseLeanTree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>
#include <cstdint>

namespace {

using TAddress = std::uintptr_t;

// The selection array is kept sorted by this integer value of each node pointer.
TAddress Address(PLeanNode Node) {
    return reinterpret_cast<TAddress>(Node);
}

// A node's address has its lowest bit clear, so a set bit can only be a removal mark. A marked
// entry reads one above its node, so it still sorts between its neighbours and a search for the
// node no longer finds it.
bool IsMarked(PLeanNode Entry) {
    return (Address(Entry) & 1) != 0;
}

// The result is only a mark and must not be used as a node; CompactSelection removes such entries.
PLeanNode Marked(PLeanNode Entry) {
    return reinterpret_cast<PLeanNode>(Address(Entry) | 1);
}

} // namespace

// ---- The selection array ------------------------------------------------------------------------

int TBaseLeanTree::CompactSelection(TNodeArray& Array, int Count) {
    // Returns -1 for an empty count, so callers keep their count unchanged. Otherwise unmarked
    // entries slide down in their order and the number kept is returned; the array keeps its size.
    // For example, [A, B marked, C] becomes [A, C, C] and the result is 2.
    if (Count <= 0) return -1;
    int Kept = 0;
    for (int I = 0; I < Count; ++I)
        if (!IsMarked(Array[I])) Array[Kept++] = Array[I];
    return Kept;
}

void TBaseLeanTree::PackSelection() {
    // Applies the deferred removals of UnselectCore and trims the array to the count.
    const int Count = CompactSelection(FSelection, FSelectionCount);
    if (Count >= 0) {
        FSelectionCount = Count;
        FSelection.resize(static_cast<std::size_t>(Count));
    }
}

// Binary search over FSelection between LowBound and HighBound, where -1 means the array's own
// bound. On a match it keeps moving left, so Index ends at the leftmost equal entry. Without a
// match Index is the insertion point: searching for 25 in [10, 20, 30] gives Index 2 and returns
// false.
bool TBaseLeanTree::LocateInSelection(PLeanNode Node, int& Index, int LowBound, int HighBound) {
    int L = LowBound < 0 ? 0 : LowBound;
    int H = HighBound < 0 ? FSelectionCount - 1 : HighBound;
    bool Result = false;
    const TAddress Wanted = Address(Node);
    while (L <= H) {
        const int Middle = (L + H) >> 1;
        const TAddress Entry = Address(FSelection[Middle]);
        if (Entry < Wanted) {
            L = Middle + 1;
        } else {
            H = Middle - 1;
            if (Entry == Wanted) {
                L = Middle;
                Result = true;
            }
        }
    }
    Index = L;
    return Result;
}

// Merges NewItems into the sorted selection and returns false when nothing was added. NewItems is
// changed in place: rejected entries are marked and compacted away, and the rest are sorted. With
// ForceInsert every item is flagged and reported with no checks.
bool TBaseLeanTree::MergeIntoSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert) {
    if (NewLength <= 0) return false;
    const auto& Selection = TreeOptions()->SelectionOptions();
    if (ForceInsert) {
        for (int I = 0; I < NewLength; ++I) {
            NewItems[I]->States.Include(vsSelected);
            DoAddToSelection(NewItems[I]);
        }
    } else {
        const bool LevelConstraint = Selection.Contains(toLevelSelectConstraint);
        const bool SiblingConstraint = Selection.Contains(toSiblingSelectConstraint);
        // A level of -1 means none is fixed yet, so the first new item sets it; in the same way it
        // becomes the sibling anchor when none exists.
        if (LevelConstraint && FLastSelectionLevel == -1)
            FLastSelectionLevel = static_cast<int>(GetNodeLevel(NewItems[0]));
        if (SiblingConstraint && !FRangeAnchor) FRangeAnchor = NewItems[0];
        for (int I = 0; I < NewLength; ++I) {
            PLeanNode Item = NewItems[I];
            // Already selected, disabled, wrong-level or wrong-parent items are marked rather than
            // removed, so the loop's indices stay valid.
            if (Item->States.Contains(vsSelected) || Item->States.Contains(vsDisabled) ||
                (LevelConstraint && static_cast<int>(GetNodeLevel(Item)) != FLastSelectionLevel) ||
                (SiblingConstraint && Item->Parent != FRangeAnchor->Parent)) {
                NewItems[I] = Marked(Item);
            } else {
                Item->States.Include(vsSelected);
                DoAddToSelection(Item);
            }
        }
    }
    const int Packed = CompactSelection(NewItems, NewLength);
    if (Packed >= 0) NewLength = Packed;
    if (NewLength <= 0) return false;
    if (NewLength > 1)
        std::sort(NewItems.begin(), NewItems.begin() + NewLength,
                  [](PLeanNode A, PLeanNode B) { return Address(A) < Address(B); });
    // The array grows to hold the old entries and the new ones together.
    if (static_cast<std::size_t>(FSelectionCount + NewLength) >= FSelection.size())
        FSelection.resize(static_cast<std::size_t>(FSelectionCount + NewLength));

    // Merge from the top, so that every old entry moves at most once.
    int J = NewLength - 1;
    int E = FSelectionCount - 1;
    while (J >= 0) {
        // Once no old entries are left, the remaining new items fill the front slots as they are.
        if (E < 0) {
            std::copy(NewItems.begin(), NewItems.begin() + J + 1, FSelection.begin());
            break;
        }
        while (J >= 0 && Address(NewItems[J]) > Address(FSelection[E])) {
            FSelection[E + J + 1] = NewItems[J];
            --J;
        }
        if (J < 0) break;
        int I = 0;
        LocateInSelection(NewItems[J], I, 0, E);
        --I;
        for (int K = E; K > I; --K)
            FSelection[K + J + 1] = FSelection[K];
        E = I;
    }
    FSelectionCount += NewLength;
    return true;
}

// The single-node overloads reuse FSingletonNodeArray, because the merge changes the array it is
// given.
bool TBaseLeanTree::MergeIntoSelection(PLeanNode Node, bool ForceInsert) {
    ASSERT_MSG(Node, u"Node must not be nil!");
    FSingletonNodeArray.assign(1, Node);
    return MergeIntoSelection(FSingletonNodeArray, 1, ForceInsert);
}

// Respects the selection lock, and repaints and reports only when the node was actually added.
bool TBaseLeanTree::AddToSelection(PLeanNode Node) {
    if (FSelectionLocked) return false;
    ASSERT_MSG(Node, u"Node must not be nil!");
    FSingletonNodeArray.assign(1, Node);
    const bool Added = MergeIntoSelection(FSingletonNodeArray, 1, false);
    if (Added) {
        InvalidateNode(Node);
        Change(Node);
    }
    return Added;
}

bool TBaseLeanTree::AddToSelection(TNodeArray& NewItems, int NewLength, bool ForceInsert) {
    const bool Added = MergeIntoSelection(NewItems, NewLength, ForceInsert);
    if (Added) {
        // A single new node repaints just its row; several repaint the whole control and report a
        // change with no node.
        if (NewLength == 1) {
            InvalidateNode(NewItems[0]);
            Change(NewItems[0]);
        } else {
            Invalidate();
            Change(nullptr);
        }
    }
    return Added;
}

// Removes the entry at once rather than marking it, and shrinks the array to the count, so the
// array holds no spare slots afterwards. The removal is reported even when the node's flag was set
// without an entry in the array.
void TBaseLeanTree::RemoveFromSelection(PLeanNode Node) {
    if (FSelectionLocked) return;
    ASSERT_MSG(Node, u"Node must not be nil!");
    if (!Node->States.Contains(vsSelected)) return;
    Node->States.Exclude(vsSelected);
    int Index = 0;
    if (LocateInSelection(Node, Index, -1, -1)) {
        FSelection.erase(FSelection.begin() + Index);
        FSelectionCount = std::max(FSelectionCount - 1, 0);
        FSelection.resize(static_cast<std::size_t>(FSelectionCount));
    }
    if (FSelectionCount == 0) ResetSelectionAnchor();
    DoRemoveFromSelection(Node);
    Change(Node);
}

// Deferred removal: the flag is cleared and the entry is marked in place, so the array stays
// sorted and indices stay valid while a batch runs. The caller packs afterwards. A node missing
// from the array is left untouched.
void TBaseLeanTree::UnselectCore(PLeanNode Node) {
    int Index = 0;
    if (!LocateInSelection(Node, Index, -1, -1)) return;
    Node->States.Exclude(vsSelected);
    FSelection[Index] = Marked(Node);
    DoRemoveFromSelection(Node);
    NoteChangeOrDefer(false, Node, crIgnore);
}

void TBaseLeanTree::ClearSelectionCore() {
    // Entries removed before are packed away first: their nodes may be gone.
    PackSelection();
    // Each node is unflagged and reported from the top down. The array is then swapped with an
    // empty one, which frees its memory; the anchor falls back to the focused node and
    // tsClearPending is cleared.
    for (int I = FSelectionCount - 1; I >= 0; --I) {
        PLeanNode Node = FSelection[I];
        Node->States.Exclude(vsSelected);
        --FSelectionCount;
        DoRemoveFromSelection(Node);
    }
    FSelectionCount = 0;
    ResetSelectionAnchor();
    TNodeArray().swap(FSelection);
    DoStateChange({}, {tsClearPending});
}

void TBaseLeanTree::ResetSelectionAnchor() {
    // A level of -1 means the next selection fixes the level again.
    FRangeAnchor = FFocusedNode;
    FLastSelectionLevel = -1;
}

// FTempNodeCount counts the used slots, and callers pass it as the length, because the vector's
// size includes spare slots. The capacity grows to 100 first and then by a tenth each time: 100,
// 110, 121.
void TBaseLeanTree::AppendToNodeCache(PLeanNode Node) {
    if (FTempNodeCount == FTempNodeCache.size()) {
        const std::size_t Capacity = FTempNodeCache.size();
        FTempNodeCache.resize(Capacity < 100 ? 100 : Capacity + Capacity / 10);
    }
    FTempNodeCache[FTempNodeCount++] = Node;
}

void TBaseLeanTree::ClearNodeCache() {
    // Swapping with an empty array frees the memory, not just the contents.
    TNodeArray().swap(FTempNodeCache);
    FTempNodeCount = 0;
}

// ---- Public selection -----------------------------------------------------------------------------

void TBaseLeanTree::UpdateFocusedColumnForSelection() {
    // When no visible column has focus, focus moves to the main column if it is visible and
    // focusable, and otherwise to the first visible focusable column. Nothing changes when there
    // is no main column.
    const TColumnIndex Main = Header()->MainColumn();
    if ((FFocusedColumn < 0 || !Header()->ColumnVisible(FFocusedColumn)) && Main >= 0) {
        if (Header()->ColumnVisible(Main) && Header()->AllowFocus(Main))
            FFocusedColumn = Main;
        else
            FFocusedColumn = Header()->FirstVisibleFocusableColumn();
    }
}

void TBaseLeanTree::WriteNodeSelected(PLeanNode Node, bool Value) {
    // Nothing happens under the lock, for null or the root, or when the flag already has the
    // wanted value.
    if (FSelectionLocked || !Node || Node == FRoot || Node->States.Contains(vsSelected) == Value) return;
    if (Value) {
        // The first node selected becomes the anchor. Without multi-select, every other node is
        // cleared first.
        if (FSelectionCount == 0)
            FRangeAnchor = Node;
        else if (!TreeOptions()->SelectionOptions().Contains(toMultiSelect))
            ClearSelection();
        AddToSelection(Node);
        UpdateFocusedColumnForSelection();
        if (!FRangeAnchor) FRangeAnchor = Node;
    } else {
        RemoveFromSelection(Node);
        if (FSelectionCount == 0) ResetSelectionAnchor();
    }
    // Only a row that is shown and not filtered out is repainted.
    if (FullyVisible(Node) && !IsEffectivelyFiltered(Node)) InvalidateNode(Node);
}

void TBaseLeanTree::ClearSelection() {
    if (FSelectionLocked || FSelectionCount == 0 || IsDestroying()) return;
    // Rows are found by their selected flag, which ClearSelectionCore clears, so they are
    // repainted first. The walk starts at the row at the top of the view and stops below the
    // client area. It is skipped during updates or when there is no handle.
    if (FUpdateCount == 0 && HandleAllocated() && FVisibleCount > 0) {
        // Repaint the selected rows in view.
        int NodeTop = 0;
        PLeanNode Run = GetNodeAt(0, 0, true, NodeTop);
        const int Bottom = ClientHeight();
        while (Run && NodeTop < Bottom) {
            if (Run->States.Contains(vsSelected)) {
                const TRect R{0, NodeTop, ClientWidth(), NodeTop + Run->NodeHeight};
                InvalidateRect(WindowHandle(), &R, false);
            }
            NodeTop += Run->NodeHeight;
            Run = GetNextVisibleNoInit(Run, true);
        }
    }
    ClearSelectionCore();
    Change(nullptr);
}

// Collects the unselected nodes and adds them in one batch, so a single change is reported.
// Constraints still apply, so disabled nodes and nodes that break the level or sibling rule stay
// unselected.
void TBaseLeanTree::SelectAll(bool VisibleOnly) {
    if (FSelectionLocked || !TreeOptions()->SelectionOptions().Contains(toMultiSelect)) return;
    ClearNodeCache();
    PLeanNode Run = VisibleOnly ? GetFirstVisible(nullptr, true) : GetFirst();
    while (Run) {
        if (!Run->States.Contains(vsSelected)) AppendToNodeCache(Run);
        Run = VisibleOnly ? GetNextVisible(Run, true) : GetNext(Run);
    }
    if (FTempNodeCount > 0) AddToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearNodeCache();
    Invalidate();
}

void TBaseLeanTree::InvertSelection(bool VisibleOnly) {
    if (FSelectionLocked || !TreeOptions()->SelectionOptions().Contains(toMultiSelect)) return;
    ClearNodeCache();
    PLeanNode Run = FRoot->FirstChild;
    while (Run) {
        // Selected nodes are marked in place and the others are queued; a single pack and a single
        // merge follow.
        if (Run->States.Contains(vsSelected))
            UnselectCore(Run);
        else
            AppendToNodeCache(Run);
        Run = VisibleOnly ? GetNextVisibleNoInit(Run, true) : GetNextNoInit(Run);
    }
    const int Before = FSelectionCount;
    PackSelection();
    const bool PackedAway = FSelectionCount != Before;
    bool Added = false;
    if (FTempNodeCount > 0) Added = AddToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearNodeCache();
    Invalidate();
    // AddToSelection reports its own change, so a separate report is needed only when nodes were
    // removed and none were added.
    if (PackedAway && !Added) Change(nullptr);
}

// Walks the tree in display order, collecting nodes that carry State. With Resolve, a collected
// node's subtree is skipped, so only the topmost are kept: A selected with a selected child A1 and
// a selected sibling B gives [A, B]. A given capacity is reserved ahead; with GrowByTenth the
// array grows the way the node cache does.
void TBaseLeanTree::CollectSorted(TNodeArray& Result, bool Resolve, TLeanNodeState State,
                                  std::size_t Capacity, bool GrowByTenth) {
    Result.clear();
    if (!GrowByTenth) Result.reserve(Capacity);
    PLeanNode Run = FRoot->FirstChild;
    while (Run) {
        if (Run->States.Contains(State)) {
            if (GrowByTenth && Result.size() == Result.capacity())
                Result.reserve(Result.capacity() < 100 ? 100 : Result.capacity() + Result.capacity() / 10);
            Result.push_back(Run);
            if (Resolve) {
                // Past the node's subtree.
                while (Run != FRoot && !Run->NextSibling)
                    Run = Run->Parent;
                Run = Run == FRoot ? nullptr : Run->NextSibling;
                continue;
            }
        }
        Run = GetNextNoInit(Run);
    }
    Result.shrink_to_fit();
}

TNodeArray TBaseLeanTree::GetSortedSelection(bool Resolve) {
    TNodeArray Result;
    if (FSelectionCount > 0)
        CollectSorted(Result, Resolve, vsSelected, static_cast<std::size_t>(FSelectionCount), false);
    return Result;
}

TNodeArray TBaseLeanTree::GetSortedCutCopySet(bool Resolve) {
    TNodeArray Result;
    // The size of the marked set is unknown, so the array grows as it fills.
    CollectSorted(Result, Resolve, vsCutOrCopy, 0, true);
    return Result;
}

void TBaseLeanTree::DeleteSelectedNodes() {
    if (FSelectionCount == 0 || ReadOnly()) return;
    // The resolved set holds only topmost nodes, so no node is deleted after one of its ancestors.
    // Deletion runs from last to first in display order, inside one update bracket.
    TUpdateBracket Update(*this);
    const TNodeArray Nodes = GetSortedSelection(true);
    for (std::size_t I = Nodes.size(); I-- > 1;)
        DeleteNode(Nodes[I], Nodes[I]->Parent != Nodes[I - 1]->Parent);
    if (!Nodes.empty()) DeleteNode(Nodes[0], true);
}

// ---- Ranges ---------------------------------------------------------------------------------------

void TBaseLeanTree::SelectRange(PLeanNode StartNode, PLeanNode EndNode, bool AddOnly) {
    // The start is moved to a shown node: the previous visible one when it is hidden, or the first
    // visible one when it is null, the root, or hidden with no visible node before it. The ends
    // are swapped into display order. If EndNode is never met in the visible walk, the range runs
    // on to the last visible node.
    ASSERT_MSG(EndNode, u"EndNode must not be nil!");
    if (FSelectionLocked) return;
    ClearNodeCache();
    if (!StartNode || StartNode == FRoot ||
        (!FullyVisible(StartNode) && !GetPreviousVisible(StartNode, true)))
        StartNode = GetFirstVisibleNoInit(nullptr, true);
    else if (!FullyVisible(StartNode))
        StartNode = GetPreviousVisible(StartNode, true);
    if (!StartNode) return;
    if (CompareNodeOrder(StartNode, EndNode, true) > 0) std::swap(StartNode, EndNode);
    // The anchor is saved because ClearSelectionCore resets it to the focused node; it is restored
    // only if the range left it selected.
    PLeanNode Anchor = FRangeAnchor;
    if (!AddOnly) ClearSelectionCore();
    for (PLeanNode Run = StartNode; Run; Run = GetNextVisible(Run, true)) {
        AppendToNodeCache(Run);
        if (Run == EndNode) break;
    }
    // The merge applies the level and sibling constraints, so some nodes in the range may stay
    // unselected.
    AddToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearNodeCache();
    if (Anchor && Anchor->States.Contains(vsSelected)) FRangeAnchor = Anchor;
}

void TBaseLeanTree::ToggleRangeNode(PLeanNode Node) {
    // Selected nodes are unselected in place; the others are queued for a later batch add.
    if (Node->States.Contains(vsSelected))
        UnselectCore(Node);
    else
        AppendToNodeCache(Node);
}

// Toggles every node between the two ends. An end is toggled only when it lies beyond the anchor
// on its side. With anchor C and the range C to F, C is kept, D and E are toggled, and F is
// toggled because it comes after C. Equal ends do nothing. Afterwards the anchor is re-selected if
// it was cleared.
void TBaseLeanTree::ToggleRangeSelection(PLeanNode StartNode, PLeanNode EndNode) {
    if (FSelectionLocked) return;
    ASSERT_MSG(EndNode, u"EndNode must not be nil!");
    if (!StartNode || StartNode == FRoot)
        StartNode = FRoot->FirstChild;
    else if (!FullyVisible(StartNode))
        StartNode = GetPreviousVisible(StartNode, true);
    if (!StartNode) return;
    const int Order = CompareNodeOrder(StartNode, EndNode, false);
    if (Order == 0) return;
    PLeanNode First = Order < 0 ? StartNode : EndNode;
    PLeanNode Last = Order < 0 ? EndNode : StartNode;
    ClearNodeCache();
    PLeanNode Anchor = FRangeAnchor;
    if (!Anchor || CompareNodeOrder(First, Anchor, false) < 0) ToggleRangeNode(First);
    for (PLeanNode Run = GetNextVisible(First, true); Run && Run != Last; Run = GetNextVisible(Run, true))
        ToggleRangeNode(Run);
    if (!Anchor || CompareNodeOrder(Last, Anchor, false) > 0) ToggleRangeNode(Last);
    PackSelection();
    // The anchor stays selected.
    if (Anchor && !Anchor->States.Contains(vsSelected)) AppendToNodeCache(Anchor);
    if (FTempNodeCount > 0) AddToSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
    ClearNodeCache();
}

// Normalises the start the same way SelectRange does, falling back to the first child of the root.
// It unselects in place along the range and packs once at the end.
void TBaseLeanTree::DeselectRange(PLeanNode StartNode, PLeanNode EndNode) {
    if (FSelectionLocked) return;
    ASSERT_MSG(EndNode, u"EndNode must not be nil!");
    if (!StartNode || StartNode == FRoot ||
        (!FullyVisible(StartNode) && !GetPreviousVisible(StartNode, true)))
        StartNode = FRoot->FirstChild;
    else if (!FullyVisible(StartNode))
        StartNode = GetPreviousVisible(StartNode, true);
    if (!StartNode) return;
    if (CompareNodeOrder(StartNode, EndNode, true) > 0) std::swap(StartNode, EndNode);
    for (PLeanNode Run = StartNode; Run; Run = GetNextVisible(Run, true)) {
        if (Run->States.Contains(vsSelected)) UnselectCore(Run);
        if (Run == EndNode) break;
    }
    PackSelection();
}

// ---- Selection by click ---------------------------------------------------------------------------

void TBaseLeanTree::ApplyClickSelection(PLeanNode, PLeanNode NewNode, TShiftState Shift, bool DragPending) {
    // Ctrl+Shift adds the range from the anchor to the node. Ctrl alone toggles the node and moves
    // the anchor, except under the sibling constraint, whose rule is tied to the anchor's parent.
    // Shift alone replaces the selection with the range, defaulting the anchor to the first child
    // of the root. A plain click adds the node without clearing others. The first parameter is not
    // used.
    const auto& Selection = TreeOptions()->SelectionOptions();
    if (Shift.Contains(ssCtrl)) {
        if (Shift.Contains(ssShift)) {
            SelectRange(FRangeAnchor, NewNode, true);
        } else {
            if (!Selection.Contains(toSiblingSelectConstraint)) FRangeAnchor = NewNode;
            if (DragPending) {
                // The toggle waits for the release; a press ended otherwise toggles nothing.
                DoStateChange({tsToggleFocusedSelection});
                ArmPressEnd(this, [this] { DoStateChange({}, {tsToggleFocusedSelection}); });
            } else if (NewNode->States.Contains(vsSelected))
                RemoveFromSelection(NewNode);
            else
                AddToSelection(NewNode);
        }
        Invalidate();
    } else if (Shift.Contains(ssShift)) {
        if (!FRangeAnchor) FRangeAnchor = FRoot->FirstChild;
        SelectRange(FRangeAnchor, NewNode, false);
        Invalidate();
    } else {
        if (!NewNode->States.Contains(vsSelected)) {
            AddToSelection(NewNode);
            InvalidateNode(NewNode);
        }
        FRangeAnchor = NewNode;
    }
}

void TBaseLeanTree::FocusFirstIfNone() {
    // Focuses the first visible node when no node has focus.
    if (!FFocusedNode) SetFocusedNode(GetFirstVisible(nullptr, true));
}

// ---- Cut and copy ---------------------------------------------------------------------------------

void TBaseLeanTree::MarkCutCopySelection() {
    // Works on the unresolved selection, so selected children are marked too; disabled nodes are
    // skipped.
    for (PLeanNode Node : GetSortedSelection(false))
        if (!Node->States.Contains(vsDisabled)) Node->States.Include(vsCutOrCopy);
}

void TBaseLeanTree::CancelCutOrCopy() {
    // The tree is walked only while a cut or copy is pending; both states are cleared either way.
    if (FStates.Contains(tsCutPending) || FStates.Contains(tsCopyPending))
        for (PLeanNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
            Run->States.Exclude(vsCutOrCopy);
    DoStateChange({}, {tsCutPending, tsCopyPending});
}

void TBaseLeanTree::FinishCutOrCopy() {
    // Only a pending cut deletes anything. The resolved set removes each subtree through its
    // topmost node, last one first.
    if (!FStates.Contains(tsCutPending)) return;
    const TNodeArray Nodes = GetSortedCutCopySet(true);
    for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It)
        DeleteNode(*It, true);
    DoStateChange({}, {tsCutPending});
}

void TBaseLeanTree::FlushClipboard() {
    if (!FStates.Contains(tsCutPending) && !FStates.Contains(tsCopyPending)) return;
    // The scope guard clears tsClipboardFlushing even if the flush throws.
    DoStateChange({tsClipboardFlushing});
    TScopeExit Flushed([&] { DoStateChange({}, {tsClipboardFlushing}); });
    // The clipboard keeps the tree's data as it is now, without a reference to the tree.
    if (ClipboardHoldsOwnData()) OleFlushClipboard();
    CancelCutOrCopy();
}

bool TBaseLeanTree::ClipboardHoldsOwnData() {
    try {
        // Any clipboard exception counts as the clipboard not holding this tree's object.
        const TDataObjectRef Current = OleGetClipboard();
        auto* Ours = dynamic_cast<TLTDataObject*>(Current.get());
        return Ours && Ours->Owner() == this;
    } catch (const EClipboardException&) {
        return false;
    }
}

// ---- Rubber band ----------------------------------------------------------------------------------

bool TBaseLeanTree::HandleDrawSelection(TRect OldRect, TRect NewRect, bool Toggle) {
    // Applies to the selection the change from OldRect to NewRect; an empty tree gives false. Only
    // rows whose hit region lies in one rectangle but not the other are touched, so calling again
    // as the band grows does not toggle the same rows twice. Toggle flips them; otherwise rows
    // entering the band are added and rows leaving it are unselected.
    if (FRoot->ChildCount == 0) return false;
    auto Normalise = [](TRect& R) {
        // A band dragged up or left arrives with swapped edges.
        if (R.Left > R.Right) std::swap(R.Left, R.Right);
        if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
    };
    Normalise(OldRect);
    Normalise(NewRect);
    ClearNodeCache();

    const auto& Paint = TreeOptions()->PaintOptions();
    const auto& Selection = TreeOptions()->SelectionOptions();
    // The band is in tree coordinates, where the columns are laid out. The main column's reading
    // direction and alignment place a node's text in it, as it is painted.
    int MainLeft = 0, MainRight = GetTreeRect().Right;
    TBiDiMode Mode = BiDiMode();
    TAlignment Align = Alignment();
    const TColumnIndex Main = Header()->MainColumn();
    const bool InColumn = Header()->UseColumns() && Header()->IsValidColumn(Main);
    if (InColumn) {
        const TLeanTreeColumn* Column = Header()->Columns()->Items(Main);
        MainLeft = Column->FLeft;
        MainRight = MainLeft + Column->Width();
        Mode = Column->BiDiMode();
        Align = Column->Alignment();
    }
    const bool RightToLeft = Mode != bdLeftToRight;
    // Read from the right, the row is the left-to-right row mirrored inside the column.
    auto Mirror = [&](TRect& R) {
        if (RightToLeft) R = MirroredRect(R, MainLeft + MainRight);
    };
    // With full-row or simple draw selection the hit region runs from the indent to the end of the
    // columns, or to a very large right edge when no columns are used. Otherwise it covers only
    // the node's content.
    const bool FullRow = Selection.Contains(toFullRowSelect) || Selection.Contains(toSimpleDrawSelection);
    const bool Checks = TreeOptions()->MiscOptions().Contains(toCheckSupport);

    const int MinY = std::min(OldRect.Top, NewRect.Top);
    const int MaxY = std::max(OldRect.Bottom, NewRect.Bottom);
    int NodeTop = 0;
    // The scan starts at the row at the top of both rectangles and stops once a row begins below
    // both.
    PLeanNode Run = GetNodeAt(0, MinY, false, NodeTop);
    bool Changed = false;
    auto Hits = [](const TRect& Region, const TRect& R) {
        TRect Dummy;
        return IntersectRect(Dummy, Region, R);
    };
    while (Run && NodeTop < MaxY) {
        // The indent counts one extra level when the root lines are shown.
        const int IndentStart =
            MainLeft + FMargin + IndentOf(GetNodeLevel(Run) + (Paint.Contains(toShowRoot) ? 1 : 0));
        TRect Region{IndentStart, NodeTop, 0, NodeTop + Run->NodeHeight};
        if (FullRow) {
            Region.Right = Header()->UseColumns() ? Header()->ColumnsTotalWidth() : INT32_MAX / 2;
        } else {
            int Start = IndentStart;
            // Content starts after the check image, the images and the state images, each followed
            // by a 2-pixel gap. An indent of 40 with a 16-pixel check and 16-pixel images gives 40
            // + 18 + 18 = 76.
            if (Checks && Run->CheckType != ctNone) {
                const int Check = CheckImageWidth(Run);
                if (Check > 0) Start += Check + 2;
            }
            if (FImages) Start += FImages->Width() + 2;
            if (FStateImages) Start += FStateImages->Width() + 2;
            const int Width = QueryNodeContentWidth(Run, Main);
            int AreaRight = MainRight;
            // With toAutoSpanColumns, and only left to right, SpanHitColumn may widen AreaRight
            // into the empty cells next to the main column.
            if (InColumn && !RightToLeft && TreeOptions()->AutoOptions().Contains(toAutoSpanColumns)) {
                // A text runs on into the empty cells beside it, where a click finds it too.
                THitInfo Span;
                Span.HitNode = Run;
                Span.HitColumn = Main;
                int SpanLeft = MainLeft;
                SpanHitColumn(Span, SpanLeft, AreaRight);
            }
            switch (Align) {
            case taRightJustify:
                Region.Right = AreaRight;
                Region.Left = AreaRight - Width;
                break;
            // Centring places the content midway between its start and the right edge of the area:
            // start 76, area right 300 and width 100 give a left edge of 76 + 62 = 138 and a right
            // edge of 238.
            case taCenter:
                Region.Left = Start + (AreaRight - Start - Width) / 2;
                Region.Right = Region.Left + Width;
                break;
            default:
                Region.Left = Start;
                Region.Right = Start + Width;
                break;
            }
        }
        Mirror(Region);
        const bool InOld = Hits(Region, OldRect);
        const bool InNew = Hits(Region, NewRect);
        if (InOld != InNew) {
            if (Toggle) {
                ToggleRangeNode(Run);
            } else if (InNew) {
                if (!Run->States.Contains(vsSelected)) AppendToNodeCache(Run);
            } else if (Run->States.Contains(vsSelected)) {
                UnselectCore(Run);
            }
            Changed = true;
        }
        NodeTop += Run->NodeHeight;
        Run = GetNextVisible(Run, true);
    }
    // Removals are packed and additions merged once, so one change is reported for the whole band
    // move.
    if (Changed) {
        PackSelection();
        if (FTempNodeCount > 0) MergeIntoSelection(FTempNodeCache, static_cast<int>(FTempNodeCount), false);
        ClearNodeCache();
        Change(nullptr);
    }
    return Changed;
}
