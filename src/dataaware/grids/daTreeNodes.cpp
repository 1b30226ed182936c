// Tree nodes: each node object is tied to one item of the tree view window, which holds the
// hierarchy and answers every navigation question; the node holds its texts, data, images and
// check state. And the node stream that keeps them.
#include "daTreeView.h"

#include "platform/base/Encoding.h"
#include "platform/base/Filer.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"

#include <algorithm>
#include <cstring>

namespace {
// The fixed record is laid out as four ints at offsets 0, 4, 8 and 12 (image, selected, state and
// overlay index), the check box type at 16, the check flags at 17, the expanded flag at 18, the
// data at 22, the two data string lengths at 26 and 30, the child count at 34 and the text length
// byte at 38, so 39 bytes come before the text.
constexpr int FixedPart = 39; // the fixed record before the text's bytes
// 39 fixed bytes plus at most 255 text bytes gives 294. A buffer of this size holds any record
// WriteRecord makes.
constexpr int MaxRecord = 294;
// What an item's state holds: state images 1 to 15 and overlays 1 to 15 (4 bits each).
constexpr int MaxStateIndex = 15;
constexpr int MaxOverlayIndex = 15;

// Copies the 4 bytes of V in the machine's byte order. Offset + 4 must lie within B, which
// WriteRecord ensures by sizing Info to MaxRecord first.
void PutInt(std::vector<Byte>& B, int Offset, std::int32_t V) {
    std::memcpy(B.data() + Offset, &V, 4);
}
std::int32_t GetInt(const std::vector<Byte>& B, int Offset) {
    std::int32_t V;
    std::memcpy(&V, B.data() + Offset, 4);
    return V;
}
// Reads 4 raw bytes in the machine's order and undoes WriteInt.
std::int32_t ReadInt(TStream* S) {
    std::int32_t V;
    S->ReadBuffer(&V, 4);
    return V;
}
void WriteInt(TStream* S, std::int32_t V) {
    S->WriteBuffer(&V, 4);
}
// A zero or negative length reads nothing and gives an empty string. This matches WriteRecord,
// which writes no bytes for an empty data string.
String ReadAnsi(TStream* S, int Length) {
    if (Length <= 0) return String();
    std::string Bytes(static_cast<size_t>(Length), '\0');
    S->ReadBuffer(Bytes.data(), Length);
    return DecodeText(Bytes);
}
} // namespace

// ---- TdaTreeNode ----------------------------------------------------------------------------------

TdaTreeNode::TdaTreeNode(TdaTreeNodes* AOwner) : FOwner(AOwner) {}

// Before the item goes, every pointer the view keeps to this node is cleared, so none is left
// pointing at a destroyed node. The cache is cleared because absolute indexes shift.
TdaTreeNode::~TdaTreeNode() {
    TdaCustomTreeView* T = TreeView();
    if (FOwner) FOwner->ClearCache();
    // Set early so that Delete() becomes a no-op and SetData skips sorting while the node is being
    // destroyed. It also lets a child being deleted by this node's removal see that its parent is
    // going.
    FDeleting = true;
    if (T) {
        if (T->FHotNode == this) T->FHotNode = nullptr;
        if (T->FShiftAnchor == this) T->FShiftAnchor = nullptr;
        std::erase(T->FMultiSelectList, this);
        if (T->FLastDropTarget == this) T->FLastDropTarget = nullptr;
        if (T->FRightClickNode == this) T->FRightClickNode = nullptr;
        if (T->FHintNode == this) T->HideNodeHint(), T->FHintNode = nullptr;
        if (T->FChangeNode == this) T->FChangeNode = nullptr;
        if (T->FSelectedBeforePress == this) T->FSelectedBeforePress = nullptr;
        if (T->FButtonNode == this) T->FButtonNode = nullptr;
        if (T->FEditNode == this) T->FEditNode = nullptr;
        if (T->FDragNode == this) T->FDragNode = nullptr;
    }
    if (FItemId && T) {
        TdaTreeNode* P = Parent();
        // When this is the parent's only child, the parent is collapsed and loses its has-children
        // flag, so it shows no expand button once the item is gone.
        if (P && !P->FDeleting && P->Count() == 1) {
            T->TCustomTreeView::Expand(P->FItemId, TVE_COLLAPSE);
            T->SetItemHasChildren(P->FItemId, false);
        }
        // FItemId is cleared before DeleteItem, so Window() is null for this node during the
        // deletion and anything reached from it sees a detached node.
        HTREEITEM Id = FItemId;
        FItemId = nullptr;
        T->DeleteItem(Id);
    }
    FData = 0;
}

// The view is reached through the owning collection; a node with no owner has no view.
TdaCustomTreeView* TdaTreeNode::TreeView() const {
    return FOwner ? FOwner->FOwner : nullptr;
}
// Only a node with a window item has a window. Every navigation call below goes through it, so a
// detached node answers null or 0.
TCustomTreeView* TdaTreeNode::Window() const {
    return FItemId ? TreeView() : nullptr;
}
HWND TdaTreeNode::Handle() const {
    return TreeView() ? TreeView()->WindowHandle() : 0;
}
TdaTreeNode* TdaTreeNode::NodeOf(HTREEITEM I) const {
    return TreeView() ? TreeView()->NodeOf(I) : nullptr;
}

// The window gives the parent item, and NodeOf maps it back to its node object.
TdaTreeNode* TdaTreeNode::Parent() const {
    TCustomTreeView* W = Window();
    return W ? NodeOf(W->GetParentItem(FItemId)) : nullptr;
}
TdaTreeNode* TdaTreeNode::GetFirstChild() const {
    TCustomTreeView* W = Window();
    return W ? NodeOf(W->GetChild(FItemId)) : nullptr;
}
// Walks every sibling, so the cost grows with the child count.
TdaTreeNode* TdaTreeNode::GetLastChild() const {
    TdaTreeNode* N = GetFirstChild();
    for (TdaTreeNode* S = N; S; S = S->GetNextSibling())
        N = S;
    return N;
}
TdaTreeNode* TdaTreeNode::GetNextSibling() const {
    TCustomTreeView* W = Window();
    return W ? NodeOf(W->GetNextSibling(FItemId)) : nullptr;
}
TdaTreeNode* TdaTreeNode::GetPrevSibling() const {
    TCustomTreeView* W = Window();
    return W ? NodeOf(W->GetPrevSibling(FItemId)) : nullptr;
}
// Pre-order step: the first child; otherwise the next sibling of this node or of the nearest
// ancestor that has one. Example: A has children B and C, followed by sibling D; from C, which has
// neither, the climb reaches A and returns D.
TdaTreeNode* TdaTreeNode::GetNext() const {
    if (TdaTreeNode* C = GetFirstChild()) return C;
    for (const TdaTreeNode* N = this; N; N = N->Parent())
        if (TdaTreeNode* S = N->GetNextSibling()) return S;
    return nullptr;
}
// Inverse of GetNext: the previous sibling's deepest last descendant, otherwise the parent.
// Example: A (child B, grandchild C) precedes D; GetPrev(D) goes from A to B to C.
TdaTreeNode* TdaTreeNode::GetPrev() const {
    TdaTreeNode* S = GetPrevSibling();
    if (!S) return Parent();
    while (TdaTreeNode* L = S->GetLastChild())
        S = L;
    return S;
}
// A node that is itself not visible gets null here. GetPrevVisible makes no such check.
TdaTreeNode* TdaTreeNode::GetNextVisible() const {
    TCustomTreeView* W = Window();
    return W && IsVisible() ? NodeOf(W->GetNextItem(FItemId, TVGN_NEXTVISIBLE)) : nullptr;
}
TdaTreeNode* TdaTreeNode::GetPrevVisible() const {
    TCustomTreeView* W = Window();
    return W ? NodeOf(W->GetNextItem(FItemId, TVGN_PREVIOUSVISIBLE)) : nullptr;
}

// No counts are stored. Count and Index walk the window's sibling links each time.
int TdaTreeNode::Count() const {
    int N = 0;
    for (TdaTreeNode* C = GetFirstChild(); C; C = C->GetNextSibling())
        ++N;
    return N;
}
// Counts the siblings before this one, so a first child is 0.
int TdaTreeNode::Index() const {
    int N = 0;
    for (TdaTreeNode* S = GetPrevSibling(); S; S = S->GetPrevSibling())
        ++N;
    return N;
}
int TdaTreeNode::Level() const {
    TCustomTreeView* W = Window();
    return W ? W->ItemLevel(FItemId) : 0;
}
// Gives -1 when Value is not a direct child.
int TdaTreeNode::IndexOf(TdaTreeNode* Value) const {
    int N = 0;
    for (TdaTreeNode* C = GetFirstChild(); C; C = C->GetNextSibling(), ++N)
        if (C == Value) return N;
    return -1;
}
// A null Value counts as every node's ancestor, standing for the root. Otherwise only strict
// ancestors match, so a node is not its own parent.
bool TdaTreeNode::HasAsParent(TdaTreeNode* Value) const {
    if (!Value) return true;
    for (TdaTreeNode* P = Parent(); P; P = P->Parent())
        if (P == Value) return true;
    return false;
}
// True only when the window can give the item a rectangle.
bool TdaTreeNode::IsVisible() const {
    TRect R;
    TCustomTreeView* W = Window();
    return W && W->GetItemRect(FItemId, R, false);
}
// Example: with 3 children, Item(3) walks past the last child to null and throws. A negative index
// skips the walk and throws too.
TdaTreeNode* TdaTreeNode::Item(int Index) const {
    TdaTreeNode* C = GetFirstChild();
    for (int I = 0; C && I < Index; ++I)
        C = C->GetNextSibling();
    if (Index < 0 || !C) throw ETreeViewError(Format(u"List index out of bounds (%d)", {Index}));
    return C;
}

// Counts pre-order predecessors back to the first node, starting from -1 so the first node is 0.
// This is linear unless the collection's Item cache last returned this very node.
int TdaTreeNode::AbsoluteIndex() const {
    if (FOwner && FOwner->FCacheNode == this) return FOwner->FCacheIndex;
    int N = -1;
    for (const TdaTreeNode* P = this; P; P = P->GetPrev())
        ++N;
    return N;
}

void TdaTreeNode::RepaintRow() {
    if (TdaCustomTreeView* T = TreeView(); T && FItemId) T->InvalidateNode(this);
}

// For a top-level node the whole top level is sorted through the view's CustomSort; otherwise only
// the parent's children are sorted. Nodes not yet in the tree are skipped.
void TdaTreeNode::SortSiblings() {
    TdaCustomTreeView* T = TreeView();
    if (!T || !FInTree) return;
    if (TdaTreeNode* P = Parent())
        P->AlphaSort();
    else
        T->CustomSort(nullptr, 0);
}

// OnItemChange fires before FText is stored, so the handler still sees the old text on the node.
// After the change, the siblings are re-sorted when the view sorts by text.
void TdaTreeNode::SetText(const String& Value) {
    TdaCustomTreeView* T = TreeView();
    // An empty text is told as no value.
    if (T && T->OnItemChange) T->OnItemChange(T, this, icaText, Value.empty() ? Variant() : Variant(Value));
    FText = Value;
    if (TCustomTreeView* W = Window()) W->ItemChanged(FItemId);
    if (T && (T->FSortType == datstText || T->FSortType == datstBoth) && FInTree && FItemId) SortSiblings();
}

// Re-sorts only when the view sorts by data and has OnCompare; never during deletion.
void TdaTreeNode::SetData(LPARAM Value) {
    FData = Value;
    TdaCustomTreeView* T = TreeView();
    if (T && (T->FSortType == datstData || T->FSortType == datstBoth) && T->OnCompare && !FDeleting &&
        FInTree && FItemId)
        SortSiblings();
}

void TdaTreeNode::SetImageIndex(int Value) {
    TdaCustomTreeView* T = TreeView();
    if (T && T->OnItemChange) T->OnItemChange(T, this, icaImageIndex, Variant(Value));
    FImageIndex = Value;
    if (TCustomTreeView* W = Window()) W->ItemChanged(FItemId);
}

void TdaTreeNode::SetSelectedIndex(int Value) {
    FSelectedIndex = Value;
    if (TCustomTreeView* W = Window()) W->ItemChanged(FItemId);
}

// Example: index 0 shows overlay 1, index 14 shows overlay 15, and 15 or -1 shows none.
// FOverlayIndex keeps the raw value either way.
void TdaTreeNode::SetOverlayIndex(int Value) {
    FOverlayIndex = Value;
    // The item's state holds overlays 1 to 15 (index 0 to 14); any other index shows none.
    const int Overlay = Value >= 0 && Value < MaxOverlayIndex ? Value + 1 : 0;
    if (TCustomTreeView* W = Window())
        W->SetItemState(FItemId, INDEXTOOVERLAYMASK(Overlay), TVIS_OVERLAYMASK);
}

// 0 is taken as -1, meaning no state image. A check box node accepts only -1 or 1; any other value
// is ignored and FStateIndex is left unchanged. Values outside 0 to 15, such as -1 or 16, write
// state image 0.
void TdaTreeNode::SetStateIndex(int Value) {
    if (Value == 0) Value = -1;
    if (FCheckboxType == datvctCheckbox && Value != -1 && Value != 1) return;
    FStateIndex = Value;
    if (TCustomTreeView* W = Window())
        W->SetItemState(FItemId, INDEXTOSTATEIMAGEMASK(Value < 0 || Value > MaxStateIndex ? 0 : Value),
                        TVIS_STATEIMAGEMASK);
}

// Reads the window's state bits (shifted down by 12, undoing INDEXTOSTATEIMAGEMASK), not
// FStateIndex. A stored -1 therefore reads as 0, and so does a detached node.
int TdaTreeNode::GetStateIndex() const {
    TCustomTreeView* W = Window();
    return W ? static_cast<int>(W->GetItemState(FItemId, TVIS_STATEIMAGEMASK) >> 12) : 0;
}

// Setting the same type does nothing. A change resets the state image to -1 for no check box and
// to 1 otherwise.
void TdaTreeNode::SetCheckboxType(TdaTreeViewCheckboxType Value) {
    if (Value == FCheckboxType) return;
    FCheckboxType = Value;
    SetStateIndex(Value == datvctNone ? -1 : 1);
    RepaintRow();
}

// In a radio group, unchecking only clears the flag, with no repaint or event. Checking unchecks
// every other checked sibling, and the toggle event fires once, for this node. Other nodes return
// early on an unchanged value unless the view ties check boxes to multi-selection.
void TdaTreeNode::SetChecked(bool Value) {
    TdaCustomTreeView* T = TreeView();
    if (IsRadioGroup()) {
        if (!Value) {
            FChecked = false;
            return;
        }
        FChecked = true;
        // The radio group is the whole sibling list.
        if (T && FItemId) {
            TdaTreeNode* S = T->GetFirstSibling(this);
            for (; S; S = S->GetNextSibling())
                if (S != this && S->FChecked) {
                    S->FChecked = false;
                    S->RepaintRow();
                }
        }
        RepaintRow();
        if (T) T->DoToggleCheckbox(this);
        return;
    }
    if (FChecked == Value && !(T && T->MultiSelectCheckboxNeeded(this))) return;
    FChecked = Value;
    // Keeps the multi-selection equal to the check state when the view ties them together.
    if (T && T->MultiSelectCheckboxNeeded(this) && FMultiSelected != Value)
        T->SetNodeMultiSelected(this, Value, true);
    RepaintRow();
    if (T) T->DoToggleCheckbox(this);
}

// In a radio group the gray state is applied to every sibling, repainting each one that changes.
void TdaTreeNode::SetGrayed(bool Value) {
    FGrayed = Value;
    TdaCustomTreeView* T = TreeView();
    if (IsRadioGroup() && T && FItemId)
        for (TdaTreeNode* S = T->GetFirstSibling(this); S; S = S->GetNextSibling())
            if (S->FGrayed != Value) {
                S->FGrayed = Value;
                S->RepaintRow();
            }
    RepaintRow();
}

void TdaTreeNode::SetMultiSelected(bool Value) {
    if (TdaCustomTreeView* T = TreeView()) T->SetNodeMultiSelected(this, Value, true);
}

bool TdaTreeNode::Cut() const {
    return Window() && Window()->GetItemState(FItemId, TVIS_CUT);
}
void TdaTreeNode::SetCut(bool Value) {
    if (TCustomTreeView* W = Window()) W->SetItemState(FItemId, Value ? UINT(TVIS_CUT) : 0u, TVIS_CUT);
}
bool TdaTreeNode::DropTarget() const {
    return Window() && Window()->GetDropHilight() == FItemId;
}
// Clearing removes the highlight only when it is on this item, so clearing another node never
// takes the current drop target away.
void TdaTreeNode::SetDropTarget(bool Value) {
    TCustomTreeView* W = Window();
    if (!W) return;
    if (Value)
        W->SelectItem(FItemId, TVGN_DROPHILITE);
    else if (W->GetDropHilight() == FItemId)
        W->SelectItem(nullptr, TVGN_DROPHILITE);
}
bool TdaTreeNode::Focused() const {
    return Window() && Window()->GetItemState(FItemId, TVIS_FOCUSED);
}
void TdaTreeNode::SetFocused(bool Value) {
    if (TCustomTreeView* W = Window())
        W->SetItemState(FItemId, Value ? UINT(TVIS_FOCUSED) : 0u, TVIS_FOCUSED);
}
bool TdaTreeNode::Selected() const {
    return Window() && Window()->GetSelection() == FItemId;
}
// As with the drop target, deselecting affects the window only when this item is the selection.
void TdaTreeNode::SetSelected(bool Value) {
    TCustomTreeView* W = Window();
    if (!W) return;
    if (Value)
        W->SelectItem(FItemId);
    else if (W->GetSelection() == FItemId)
        W->SelectItem(nullptr);
}
bool TdaTreeNode::Expanded() const {
    return Window() && Window()->GetItemState(FItemId, TVIS_EXPANDED);
}
// Goes through the non-recursive Expand and Collapse, so the view's CanExpand and CanCollapse
// checks still apply.
void TdaTreeNode::SetExpanded(bool Value) {
    if (Value)
        Expand(false);
    else
        Collapse(false);
}
bool TdaTreeNode::HasChildren() const {
    return Window() && Window()->ItemHasChildren(FItemId);
}
void TdaTreeNode::SetHasChildren(bool Value) {
    if (TCustomTreeView* W = Window()) W->SetItemHasChildren(FItemId, Value);
}

// For each node, the view's Expand and then the window's expand run only when the node has
// children and CanExpand allows it, with FExpandQuiet held by the scope guard for that step.
// Recurse walks the descendants in pre-order, including collapsed ones, and stops at the first
// node outside this subtree.
void TdaTreeNode::Expand(bool Recurse) {
    TdaCustomTreeView* T = TreeView();
    if (!T || !FItemId) return;
    auto One = [T](TdaTreeNode* N) {
        TFlagScope Quiet(T->FExpandQuiet);
        if (N->HasChildren() && T->CanExpand(N)) {
            T->Expand(N);
            T->TCustomTreeView::Expand(N->FItemId, TVE_EXPAND);
        }
    };
    One(this);
    if (Recurse)
        for (TdaTreeNode* N = GetNext(); N && N->HasAsParent(this); N = N->GetNext())
            One(N);
}

// Mirrors Expand, using CanCollapse and the view's Collapse.
void TdaTreeNode::Collapse(bool Recurse) {
    TdaCustomTreeView* T = TreeView();
    if (!T || !FItemId) return;
    auto One = [T](TdaTreeNode* N) {
        TFlagScope Quiet(T->FExpandQuiet);
        if (N->HasChildren() && T->CanCollapse(N)) {
            T->Collapse(N);
            T->TCustomTreeView::Expand(N->FItemId, TVE_COLLAPSE);
        }
    };
    One(this);
    if (Recurse)
        for (TdaTreeNode* N = GetNext(); N && N->HasAsParent(this); N = N->GetNext())
            One(N);
}

void TdaTreeNode::MakeVisible() {
    if (TCustomTreeView* W = Window()) W->EnsureVisible(FItemId);
}
bool TdaTreeNode::EditText() {
    TCustomTreeView* W = Window();
    return W && W->EditLabel(FItemId);
}
void TdaTreeNode::EndEdit(bool Cancel) {
    if (TCustomTreeView* W = Window()) W->EndEditLabelNow(Cancel);
}

// Gives an empty rectangle when there is no view or item, or when the window gives none. For text
// only, a node with image index -2 in a view with images is shifted left by the image width plus
// one; for example, width 16 moves it 17 pixels.
TRect TdaTreeNode::DisplayRect(bool TextOnly) const {
    TRect R;
    TdaCustomTreeView* T = TreeView();
    if (!T || !FItemId || !T->GetItemRect(FItemId, R, TextOnly)) return TRect();
    if (TextOnly && T->Images() && FImageIndex == -2) {
        const int D = T->Images()->Width() + 1;
        R.Left -= D;
        R.Right -= D;
    }
    return R;
}

// Sorts only this node's direct children. The window passes each item's param, which is the node
// pointer stored at insertion, so A and B are cast back to nodes. Without SortProc, the view's
// CompareNodes decides. The Item cache is cleared because absolute indexes change.
bool TdaTreeNode::CustomSort(const TdaTVCompareProc& SortProc, LPARAM Data) {
    TdaCustomTreeView* T = TreeView();
    if (!T || !FItemId) return false;
    FOwner->ClearCache();
    return T->SortChildrenCB(FItemId, [&](LPARAM A, LPARAM B) {
        auto* N1 = reinterpret_cast<TdaTreeNode*>(A);
        auto* N2 = reinterpret_cast<TdaTreeNode*>(B);
        if (SortProc) return SortProc(N1, N2, Data);
        int C = 0;
        T->CompareNodes(N1, N2, Data, C);
        return C;
    });
}

// A node already in its destructor is left alone, so a call made during destruction does not
// delete it twice.
void TdaTreeNode::Delete() {
    if (!FDeleting) delete this;
}

// A collapse-reset makes the window drop the child items.
void TdaTreeNode::DeleteChildren() {
    if (TCustomTreeView* W = Window()) {
        FOwner->ClearCache();
        W->Expand(FItemId, TVE_COLLAPSE | TVE_COLLAPSERESET);
        W->SetItemHasChildren(FItemId, false);
    }
}

void TdaTreeNode::Assign(TPersistent* Source) {
    auto* N = dynamic_cast<TdaTreeNode*>(Source);
    if (!N) return TPersistent::Assign(Source);
    // Read everything first: the source may be this node.
    const String Text = N->FText, S1 = N->StringData, S2 = N->StringData2;
    const LPARAM Data = N->FData;
    const auto Type = N->FCheckboxType;
    const int Img = N->FImageIndex, Sel = N->FSelectedIndex, St = N->FStateIndex, Ov = N->FOverlayIndex;
    const bool Foc = N->Focused(), Drop = N->DropTarget(), Cut = N->Cut(), Kids = N->HasChildren(),
               Chk = N->FChecked;
    // The check box type is set before the state index because SetCheckboxType resets the state
    // image and SetStateIndex checks the type. SetChecked comes last because it may touch siblings
    // and the multi-selection.
    SetText(Text);
    SetData(Data);
    SetCheckboxType(Type);
    StringData = S1;
    StringData2 = S2;
    SetImageIndex(Img);
    SetSelectedIndex(Sel);
    SetStateIndex(St);
    SetOverlayIndex(Ov);
    SetFocused(Foc);
    SetDropTarget(Drop);
    SetCut(Cut);
    SetHasChildren(Kids);
    SetChecked(Chk);
}

// Refuses a missing view, a detached node, a null destination, this node itself, or a destination
// inside this subtree, which would make a cycle. OnChanging and OnChange are silenced during the
// move; the scope guard restores them and repaints, even on an early return or a throw.
void TdaTreeNode::MoveTo(TdaTreeNode* Destination, TdaNodeAttachMode Mode) {
    TdaCustomTreeView* T = TreeView();
    if (!T || !FItemId || !Destination || Destination == this || Destination->HasAsParent(this)) return;
    auto SavedChanging = std::move(T->OnChanging);
    auto SavedChange = std::move(T->OnChange);
    T->OnChanging = nullptr;
    T->OnChange = nullptr;
    TScopeExit Restore([&] {
        T->OnChanging = std::move(SavedChanging);
        T->OnChange = std::move(SavedChange);
        RepaintRow();
    });
    // The child modes use Destination as the new parent. The sibling modes use Destination's
    // parent, which is null at the top level and means the root.
    TdaTreeNode* NewParent =
        (Mode == danaAddChild || Mode == danaAddChildFirst) ? Destination : Destination->Parent();
    HTREEITEM After = TVI_LAST;
    switch (Mode) {
    case danaAddFirst:
    case danaAddChildFirst:
        After = TVI_FIRST;
        break;
    // Inserting before Destination means placing the node after Destination's previous sibling, or
    // first. If that previous sibling is this node, it is already in place and nothing moves.
    case danaInsert: {
        TdaTreeNode* P = Destination->GetPrevSibling();
        if (P == this) return;
        After = P ? P->FItemId : TVI_FIRST;
        break;
    }
    case danaInsertAfter:
        // After Destination, or last when Destination is last, which is the same place.
        After = Destination->GetNextSibling() ? Destination->FItemId : TVI_LAST;
        break;
    default:
        break;
    }
    FOwner->ClearCache();
    const bool WasSelected = Selected();
    const bool Kids = HasChildren();
    TdaTreeNode* OldParent = Parent();
    // An old parent losing its only child is collapsed and loses its button, unless it stays the
    // parent.
    if (OldParent && OldParent->Count() == 1 && OldParent != NewParent) {
        T->TCustomTreeView::Expand(OldParent->FItemId, TVE_COLLAPSE);
        OldParent->SetHasChildren(false);
    }
    // A new item for this node and its children at the new place, then the old one goes.
    std::function<HTREEITEM(TdaTreeNode*, HTREEITEM, HTREEITEM)> Move = [&](TdaTreeNode* N, HTREEITEM Parent,
                                                                            HTREEITEM Place) -> HTREEITEM {
        // Inserts a new item whose param is the node pointer and moves each child under it. The
        // children are gathered first because moving them changes the sibling links. The node is
        // then pointed at the new item and the old item is deleted. The expanded state is carried
        // over, and the recursion goes as deep as the subtree.
        HTREEITEM New = T->InsertItem(Parent, Place, N->FText, reinterpret_cast<LPARAM>(N));
        if (!New) throw EOutOfResources(u"Unable to insert an item");
        std::vector<TdaTreeNode*> Kids;
        for (TdaTreeNode* C = N->GetFirstChild(); C; C = C->GetNextSibling())
            Kids.push_back(C);
        const bool Open = N->Expanded();
        HTREEITEM Old = N->FItemId;
        for (TdaTreeNode* C : Kids)
            Move(C, New, TVI_LAST);
        N->FItemId = New;
        // With its param cleared, the old item no longer maps to N: GetNode on it yields null, so
        // deleting it reaches no node object.
        T->SetItemParam(Old, 0);
        T->DeleteItem(Old); // no children left under it
        if (Open) T->TCustomTreeView::Expand(New, TVE_EXPAND);
        return New;
    };
    {
        // Selection messages are skipped while items are rebuilt. Assign(this) re-applies every
        // stored attribute to the new item, which was inserted with only its text and param. Then
        // the children flag and the selection are restored.
        TFlagScope Skip(T->FSkipSelMessages);
        Move(this, NewParent ? NewParent->FItemId : TVI_ROOT, After);
        Assign(this);
        SetHasChildren(Kids);
        if (WasSelected) T->SelectItem(FItemId);
    }
    // The new parent gets a button and is opened, so the moved node shows.
    if (NewParent) {
        NewParent->SetHasChildren(true);
        T->TCustomTreeView::Expand(NewParent->FItemId, TVE_EXPAND);
    }
}

// ---- The node stream: one record ------------------------------------------------------------------

void TdaTreeNode::WriteRecord(TStream* Stream, std::vector<Byte>& Info) {
    // Info is zeroed to MaxRecord, so the unused bytes 19 to 21 and the bytes after the text are
    // zero. Only the low 32 bits of FData are kept.
    Info.assign(MaxRecord, 0);
    PutInt(Info, 0, FImageIndex);
    PutInt(Info, 4, FSelectedIndex);
    PutInt(Info, 8, FStateIndex);
    PutInt(Info, 12, FOverlayIndex);
    Info[16] = FCheckboxType;
    Info[17] = Byte((FChecked ? 1 : 0) | (FGrayed ? 2 : 0));
    Info[18] = Expanded() ? 1 : 0;
    PutInt(Info, 22, static_cast<std::int32_t>(FData));
    // Texts in the system code page (UTF-8); the record holds at most 255 bytes of the node's
    // text, cut at a character's end.
    const AnsiString Text = EncodeTextWithin(Copy(FText, 1, 255), 255);
    const AnsiString D1 = EncodeText(StringData), D2 = EncodeText(StringData2);
    PutInt(Info, 26, static_cast<std::int32_t>(D1.size()));
    PutInt(Info, 30, static_cast<std::int32_t>(D2.size()));
    // The child count tells the reader how many of the following records are this node's children.
    PutInt(Info, 34, Count());
    const int L = static_cast<int>(std::min<size_t>(Text.size(), 255));
    Info[38] = Byte(L);
    std::copy_n(Text.begin(), L, Info.begin() + FixedPart);
    // On the stream: a 4-byte size equal to 39 plus the text length, the record bytes, then the
    // two data strings, whose lengths sit in the record. Example: the text "Name" gives size 43.
    WriteInt(Stream, FixedPart + L);
    Stream->WriteBuffer(Info.data(), FixedPart + L);
    if (!D1.empty()) Stream->WriteBuffer(D1.data(), Int64(D1.size()));
    if (!D2.empty()) Stream->WriteBuffer(D2.data(), Int64(D2.size()));
}

void TdaTreeNode::WriteData(TStream* Stream, std::vector<Byte>& Info) {
    // The node and its descendants, each before its children, walked rather than recursed: a
    // tree thousands of levels deep would otherwise take a call per level.
    for (TdaTreeNode* N = this; N;) {
        N->WriteRecord(Stream, Info);
        if (TdaTreeNode* C = N->GetFirstChild()) {
            N = C;
            continue;
        }
        while (N != this && !N->GetNextSibling())
            N = N->Parent();
        N = N == this ? nullptr : N->GetNextSibling();
    }
}

void TdaTreeNode::ReadRecord(TStream* Stream, std::vector<Byte>& Info, int& Children, bool& Expanded) {
    // The stream was checked whole before (TdaTreeNodes::ReadNodes): the reads here succeed.
    const int S = ReadInt(Stream);
    FInfoSize = S;
    Info.assign(MaxRecord, 0);
    const int Take = std::min(S, MaxRecord);
    Stream->ReadBuffer(Info.data(), Take);
    if (S > Take) Stream->Seek(S - Take, soFromCurrent);
    const int L = Info[38];
    StringData = ReadAnsi(Stream, GetInt(Info, 26));
    StringData2 = ReadAnsi(Stream, GetInt(Info, 30));
    SetText(DecodeText(Info.data() + FixedPart, size_t(std::max(0, std::min(L, Take - FixedPart)))));
    SetImageIndex(GetInt(Info, 0));
    SetSelectedIndex(GetInt(Info, 4));
    SetStateIndex(GetInt(Info, 8));
    SetOverlayIndex(GetInt(Info, 12));
    SetData(GetInt(Info, 22));
    // The check box type byte is clamped to datvctRadioGroup. The check state is applied only when
    // set, and the grayed flag is stored without a repaint.
    SetCheckboxType(static_cast<TdaTreeViewCheckboxType>(std::min<int>(Info[16], datvctRadioGroup)));
    const bool Checked = Info[17] & 1, Grayed = Info[17] & 2;
    Expanded = Info[18] != 0;
    Children = GetInt(Info, 34);
    if (Checked) SetChecked(true);
    FGrayed = Grayed;
}

void TdaTreeNode::ReadData(TStream* Stream, std::vector<Byte>& Info) {
    // The node and its descendants in the stream's order. The nodes whose children are still to
    // come are kept on a list rather than on the call stack, which a stream nested to the
    // deepest level allowed would nearly fill; each is opened once its children are in.
    struct TPending {
        TdaTreeNode* Node;
        int Left;
        bool Expanded;
    };
    // Each entry is a node and the number of its children still to read. The top entry reads its
    // next child as a new last child, so records are consumed in the same pre-order WriteData
    // writes. Example: for A (B (C), D) the stack goes [A2], [A1,B1], [A1,B0,C0], then C and B are
    // popped, then [A0,D0], then D and A are popped.
    std::vector<TPending> Pending;
    auto Read = [&](TdaTreeNode* N) {
        TPending P{N, 0, false};
        N->ReadRecord(Stream, Info, P.Left, P.Expanded);
        Pending.push_back(P);
    };
    Read(this);
    while (!Pending.empty()) {
        TPending& P = Pending.back();
        // A node is expanded only after its children are in, because an item with no children has
        // nothing to open. It is expanded only when the view keeps the expanded flag and the
        // record set it.
        if (P.Left <= 0) {
            const TPending Done = P;
            Pending.pop_back();
            TdaCustomTreeView* T = Done.Node->TreeView();
            if (!T || !T->FStreamExpandedNode || !Done.Expanded) continue;
            if (!T->ComponentState().Contains(csLoading)) {
                Done.Node->Expand(false);
            } else if (Done.Node->HasChildren()) {
                // A loading form refuses expansion; what its definition stored is opened all the
                // same, quietly, as nothing may be told before the form is whole.
                TFlagScope Quiet(T->FExpandQuiet);
                T->TCustomTreeView::Expand(Done.Node->FItemId, TVE_EXPAND);
            }
            continue;
        }
        --P.Left;
        Read(FOwner->AddChild(P.Node, String()));
    }
}

// ---- TdaTreeNodes ---------------------------------------------------------------------------------

TdaTreeNodes::TdaTreeNodes(TdaCustomTreeView* AOwner) : FOwner(AOwner) {}

// FInDestroy makes Clear skip the BeginUpdate and EndUpdate redraw toggling.
TdaTreeNodes::~TdaTreeNodes() {
    FInDestroy = true;
    Clear();
}

int TdaTreeNodes::Count() const {
    return FOwner ? FOwner->GetCount() : 0;
}
HWND TdaTreeNodes::Handle() const {
    return FOwner ? FOwner->WindowHandle() : 0;
}
TdaTreeNode* TdaTreeNodes::GetFirstNode() const {
    return FOwner ? GetNode(FOwner->GetRoot()) : nullptr;
}
// The item param holds the node pointer set at insertion, so no lookup table is needed.
TdaTreeNode* TdaTreeNodes::GetNode(HTREEITEM ItemId) const {
    return FOwner && ItemId ? reinterpret_cast<TdaTreeNode*>(FOwner->GetItemParam(ItemId)) : nullptr;
}

// A request for the cached index or one either side steps at most once from the cached node; any
// other index walks from the first node. Example: after Item(5), Item(6) is one GetNext, while
// Item(8) walks 8 steps. Inserts, moves and deletes clear the cache.
TdaTreeNode* TdaTreeNodes::Item(int Index) const {
    if (Index < 0) throw ETreeViewError(u"Invalid index");
    TdaTreeNode* N = nullptr;
    if (FCacheNode && std::abs(Index - FCacheIndex) <= 1) {
        N = FCacheNode;
        if (Index == FCacheIndex + 1) N = N->GetNext();
        if (Index == FCacheIndex - 1) N = N->GetPrev();
    } else {
        N = GetFirstNode();
        for (int I = 0; N && I < Index; ++I)
            N = N->GetNext();
    }
    if (!N) throw ETreeViewError(u"Invalid index");
    FCacheNode = N;
    FCacheIndex = Index;
    return N;
}

// The node comes from the view's CreateNode, so a subclass view can supply its own node kind. Its
// text, data and in-tree flag are set before the insert so that callbacks during the insert see
// them. Its state image is 1 when the view ties check boxes to multi-selection and -1 otherwise.
TdaTreeNode* TdaTreeNodes::InternalAdd(TdaTreeNode* Parent, HTREEITEM After, const String& S, LPARAM Ptr) {
    if (!FOwner) throw ETreeViewError(u"Unable to insert an item");
    ClearCache();
    TdaTreeNode* N = FOwner->CreateNode();
    N->FData = Ptr;
    N->FText = S;
    N->FInTree = true;
    if (FOwner->FChangeTimer) FOwner->FChangeTimer->SetEnabled(false);
    HTREEITEM Id =
        FOwner->InsertItem(Parent ? Parent->FItemId : TVI_ROOT, After, S, reinterpret_cast<LPARAM>(N));
    if (!Id) {
        // With no owner, TreeView() is null, so the destructor skips every view step and the
        // cache.
        N->FOwner = nullptr;
        delete N;
        throw EOutOfResources(u"Unable to insert an item");
    }
    N->FItemId = Id;
    if (Parent) {
        Parent->SetHasChildren(true);
        if (!FUpdateCount) Parent->RepaintRow();
    }
    if (!FOwner->MultiSelectCheckboxNeeded(N))
        N->SetStateIndex(-1);
    else
        N->SetStateIndex(1);
    return N;
}

// Adds the node as the last sibling of Node; a null Node means the top level.
TdaTreeNode* TdaTreeNodes::AddObject(TdaTreeNode* Node, const String& S, LPARAM Ptr) {
    return InternalAdd(Node ? Node->Parent() : nullptr, TVI_LAST, S, Ptr);
}
TdaTreeNode* TdaTreeNodes::AddObjectFirst(TdaTreeNode* Node, const String& S, LPARAM Ptr) {
    return InternalAdd(Node ? Node->Parent() : nullptr, TVI_FIRST, S, Ptr);
}
TdaTreeNode* TdaTreeNodes::AddChildObject(TdaTreeNode* Node, const String& S, LPARAM Ptr) {
    return InternalAdd(Node, TVI_LAST, S, Ptr);
}
TdaTreeNode* TdaTreeNodes::AddChildObjectFirst(TdaTreeNode* Node, const String& S, LPARAM Ptr) {
    return InternalAdd(Node, TVI_FIRST, S, Ptr);
}
// Places the node before Node, that is, after Node's previous sibling, or first.
TdaTreeNode* TdaTreeNodes::InsertObject(TdaTreeNode* Node, const String& S, LPARAM Ptr) {
    if (!Node) return AddObject(nullptr, S, Ptr);
    TdaTreeNode* Prev = Node->GetPrevSibling();
    return InternalAdd(Node->Parent(), Prev ? Prev->FItemId : TVI_FIRST, S, Ptr);
}

void TdaTreeNodes::Delete(TdaTreeNode* Node) {
    if (!Node) return;
    if (!Node->FItemId && FOwner) FOwner->Delete(Node);
    Node->Delete();
}

// Does nothing when the view is empty. The selection is dropped before all items are deleted, with
// selection messages skipped, so no change is reported for nodes that are going.
void TdaTreeNodes::Clear() {
    if (!FOwner || !FOwner->GetCount()) return;
    ClearCache();
    TFlagScope Skip(FOwner->FSkipSelMessages);
    if (!FInDestroy) BeginUpdate();
    FOwner->SelectItem(nullptr);
    FOwner->DeleteAllItems();
    if (!FInDestroy) EndUpdate();
}

// Calls nest: only the outermost pair turns redraw off and back on and then repaints. An EndUpdate
// at a count of zero does nothing.
void TdaTreeNodes::BeginUpdate() {
    if (FUpdateCount++ == 0 && FOwner) FOwner->SetRedraw(false);
}

void TdaTreeNodes::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0 && FOwner) {
        FOwner->SetRedraw(true);
        FOwner->Invalidate();
    }
}

// Copies through a node stream in memory. ReadNodes clears the existing nodes first, and
// afterwards the first node is selected.
void TdaTreeNodes::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaTreeNodes*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    TMemoryStream M;
    Other->WriteNodes(&M);
    M.SetPosition(0);
    ReadNodes(&M);
    if (TdaTreeNode* F = GetFirstNode()) F->SetSelected(true);
    if (FOwner) FOwner->Invalidate();
}

TdaTreeNode* TdaTreeNodes::FindNode(const String& SearchText, bool VisibleOnly) const {
    return FindNodeInfo(SearchText, VisibleOnly, sdStoreText);
}

// Gives the first pre-order match, ignoring case, on the text or on one of the two data strings.
// VisibleOnly follows only the visible chain.
TdaTreeNode* TdaTreeNodes::FindNodeInfo(const String& SearchText, bool VisibleOnly,
                                        TdaStoreData StoreDataUsing) const {
    for (TdaTreeNode* N = GetFirstNode(); N; N = VisibleOnly ? N->GetNextVisible() : N->GetNext()) {
        const String& V = StoreDataUsing == sdStoreText    ? N->FText
                          : StoreDataUsing == sdStoreData1 ? N->StringData
                                                           : N->StringData2;
        if (CompareText(V, SearchText) == 0) return N;
    }
    return nullptr;
}

// Both properties are written only when there are nodes. The version is always written as 1 and
// read back into the view's FStreamVersion.
void TdaTreeNodes::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    const bool HasData = Count() > 0;
    Filer->DefineProperty(
        u"StreamVersion",
        [this](TReader* Reader) {
            const Int64 Version = Reader->ReadInteger();
            if (FOwner) FOwner->FStreamVersion = static_cast<int>(Version);
        },
        [](TWriter* Writer) { Writer->WriteInteger(1); }, HasData);
    // A binary value: the node stream.
    Filer->DefineBinaryProperty(
        u"Data", [this](TStream* Stream) { ReadNodes(Stream); },
        [this](TStream* Stream) { WriteNodes(Stream); }, HasData);
}

// The stream holds the count of top-level nodes, then each top node's subtree in pre-order.
// Example: A (B) and C give 2, then the records A, B, C.
void TdaTreeNodes::WriteNodes(TStream* Stream) {
    if (FOwner) FOwner->FStreamVersion = 1;
    int Top = 0;
    for (TdaTreeNode* N = GetFirstNode(); N; N = N->GetNextSibling())
        ++Top;
    WriteInt(Stream, Top);
    std::vector<Byte> Info;
    for (TdaTreeNode* N = GetFirstNode(); N; N = N->GetNextSibling())
        N->WriteData(Stream, Info);
}

namespace {
// Walks the stream as the reader will, without building anything: a short stream, a negative
// count or length, a record size that cannot hold its own text, or a state or overlay index
// that the item's state cannot hold refuse it whole; so does nesting deeper than MaxDepth. The
// records still to come at each open level are kept on a list, not on the call stack.
constexpr size_t MaxDepth = 10000;
// Every record takes at least 4 + 39 bytes, so a count is bounded by the bytes left divided by 43.
// For example, 430 bytes left allow at most 10 records at that level. Negative data lengths count
// as 0 here, matching ReadAnsi, which reads nothing for them.
void CheckRecords(TStream* S, Int64 End, Int64 Top) {
    std::vector<Int64> Left;
    auto Open = [&](Int64 Count) {
        if (Count < 0 || Count > (End - S->Position()) / (FixedPart + 4) || Left.size() > MaxDepth)
            throw EReadError(u"Stream read error");
        Left.push_back(Count);
    };
    Open(Top);
    while (!Left.empty()) {
        if (Left.back() == 0) {
            Left.pop_back();
            continue;
        }
        --Left.back();
        const std::int32_t Size = ReadInt(S);
        if (Size < FixedPart || Size > End - S->Position()) throw EReadError(u"Stream read error");
        Byte Fixed[FixedPart];
        S->ReadBuffer(Fixed, FixedPart);
        std::int32_t State, Overlay, L1, L2, Kids;
        std::memcpy(&State, Fixed + 8, 4);
        std::memcpy(&Overlay, Fixed + 12, 4);
        if (State < -1 || State > MaxStateIndex || Overlay < -1 || Overlay >= MaxOverlayIndex)
            throw EReadError(u"Stream read error");
        std::memcpy(&L1, Fixed + 26, 4);
        std::memcpy(&L2, Fixed + 30, 4);
        std::memcpy(&Kids, Fixed + 34, 4);
        // The stored text length must fit within the record's own size.
        if (FixedPart + Fixed[38] > Size) throw EReadError(u"Stream read error");
        const Int64 Rest = Int64(Size - FixedPart) + std::max(L1, 0) + std::max(L2, 0);
        if (Rest > End - S->Position()) throw EReadError(u"Stream read error");
        S->Seek(Rest, soFromCurrent);
        Open(Kids);
    }
}
} // namespace

// The whole stream is checked before anything changes, so a refused stream throws before Clear and
// leaves the current nodes as they were. The position is then reset to just after the top count.
// The version is set to 1 and EndUpdate runs on every exit, including a throw.
void TdaTreeNodes::ReadNodes(TStream* Stream) {
    const Int64 Start = Stream->Position();
    const Int64 End = Stream->Size();
    const std::int32_t Top = ReadInt(Stream);
    CheckRecords(Stream, End, Top);
    Stream->SetPosition(Start + 4);
    TScopeExit Version([this] {
        if (FOwner) FOwner->FStreamVersion = 1;
    });
    BeginUpdate();
    TScopeExit Done([this] { EndUpdate(); });
    Clear();
    std::vector<Byte> Info;
    for (int I = 0; I < Top; ++I) {
        TdaTreeNode* N = AddChild(nullptr, String());
        N->ReadData(Stream, Info);
    }
}
