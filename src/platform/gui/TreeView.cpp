// The tree view common control. Items are linked records (parent, children, siblings); the
// rows shown are worked out again only after the shape changed, so that adding or expanding
// many items costs one walk when the view next paints or is asked about rows.
#include "platform/gui/TreeView.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>

// One record per item, handed out as its HTREEITEM handle. Siblings form a doubly linked list that
// runs from the parent's FirstChild to its LastChild. InsertItem and DeleteRec keep ChildCount in
// step with that list. The view's own root record is the parent of every top-level item and is
// never a row.
struct TTreeItemRec {
    HTREEITEM Parent = nullptr;
    HTREEITEM FirstChild = nullptr, LastChild = nullptr;
    HTREEITEM Next = nullptr, Prev = nullptr;
    String Text;
    LPARAM Param = 0;
    int Image = 0, SelectedImage = 0;
    UINT State = 0;
    // The number of linked children. ItemHasChildren falls back to it while ChildrenFlag is -1.
    int ChildCount = 0;
    int ChildrenFlag = -1; // -1: from the children; 0 or 1: as the owner said
    int Row = -1;          // valid while RowStamp equals the view's stamp
    // Rows() raises the view's stamp on each rebuild and stamps only the items it lays out. An
    // item in a collapsed branch keeps an older stamp, so its stale Row is never read and needs no
    // clearing.
    unsigned RowStamp = 0;
    // The cached width includes 4 pixels of padding, because DefaultDrawItem draws the text 2
    // pixels inside its rectangle. ItemChanged, font changes and state image changes reset it to
    // -1.
    int TextWidth = -1; // measured in the view's font; -1 unknown
};

namespace {
// These sentinel handles are not records. Every accessor below rejects them before it dereferences
// a handle.
bool IsSpecial(HTREEITEM I) {
    return I == TVI_ROOT || I == TVI_FIRST || I == TVI_LAST;
}
// Whether the item has a row: every ancestor below the root is expanded. Walking up costs the
// depth, where asking for the item's row would lay out every row again after each expansion.
bool AncestorsExpanded(HTREEITEM I, HTREEITEM Root) {
    // The walk stops at Root, so a top-level item always counts as having a row.
    for (HTREEITEM P = I->Parent; P && P != Root; P = P->Parent)
        if (!(P->State & TVIS_EXPANDED)) return false;
    return true;
}
constexpr int StateWidthDefault = 16;
} // namespace

// ---- The label edit box ---------------------------------------------------------------------------

class TTreeEditBox : public TCustomEdit {
    DECLARE_CLASS(TTreeEditBox, TCustomEdit)
public:
    explicit TTreeEditBox(TCustomTreeView* ATree) : TCustomEdit(ATree), FTree(ATree) {}
    // After each placement the tree gets a chance to adjust the box. FPlacing makes a SetBounds
    // called from inside EditBoxPlaced return early instead of recursing.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override {
        TCustomEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
        if (FPlacing) return;
        TFlagScope Placing(FPlacing);
        FTree->EditBoxPlaced(this);
    }
    // FinishEdit sets this before it hides the box, so the focus loss that hiding causes does not
    // end the same edit a second time. EditLabel clears it for each new edit.
    bool FEnding = false;

protected:
    // Enter commits the edit and Escape cancels it. Zeroing Key keeps the edit's own handling from
    // seeing either key.
    void KeyDown(Word& Key, TShiftState Shift) override {
        if (Key == VK_RETURN || Key == VK_ESCAPE) {
            const bool Cancel = Key == VK_ESCAPE;
            Key = 0;
            FTree->FinishEdit(Cancel);
            return;
        }
        if (Key) TCustomEdit::KeyDown(Key, Shift);
    }
    // The carriage return and escape characters that follow those keys are dropped, so they never
    // reach the edit's character handling.
    void KeyPress(Char& Key) override {
        if (Key == u'\r' || Key == 27) {
            Key = 0;
            return;
        }
        TCustomEdit::KeyPress(Key);
    }
    // The tree sees every key and character first.
    bool HostSeesKey(Word /*Key*/, TShiftState /*Shift*/) override { return true; }
    bool HostSeesChar(Char /*Key*/) override { return true; }
    // Asks the dialog manager to deliver Enter, Escape, arrows and characters to the box, rather
    // than use them for default buttons or focus moves.
    void WMGetDlgCode(TWMGetDlgCode& Message) override {
        TCustomEdit::WMGetDlgCode(Message);
        Message.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
    }
    // Leaving the box commits the edit, unless FinishEdit is already running and caused the focus
    // loss.
    void WMKillFocus(TWMKillFocus& Message) override {
        TCustomEdit::WMKillFocus(Message);
        if (!FEnding) FTree->FinishEdit(false);
    }

private:
    TCustomTreeView* FTree;
    bool FPlacing = false;
};

// ---- Items ----------------------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* AOwner)
    : TCustomControl(AOwner), FRoot(std::make_unique<TTreeItemRec>()) {
    SetBounds(0, 0, 121, 97);
    SetColor(clWindow);
    SetTabStop(true);
    // Paint fills the whole client before the rows: an erase before it would only be painted over.
    SetControlStyle(ControlStyle() + TControlStyle{csDisplayDragImage, csOpaque});
    // The root is marked expanded, because its children are always rows.
    FRoot->State = TVIS_EXPANDED;
}

// FEditItem is cleared first so that nothing treats an edit as still running.
TCustomTreeView::~TCustomTreeView() {
    FEditItem = nullptr;
    // The items go quietly: the owner's part of the control is gone already.
    std::vector<HTREEITEM> Stack;
    for (HTREEITEM I = FRoot->FirstChild; I; I = I->Next)
        Stack.push_back(I);
    while (!Stack.empty()) {
        HTREEITEM I = Stack.back();
        Stack.pop_back();
        // The children are pushed before the item is deleted, because deleting it frees the links
        // that lead to them.
        for (HTREEITEM C = I->FirstChild; C; C = C->Next)
            Stack.push_back(C);
        delete I;
    }
}

// Turning TVS_EDITLABELS off cancels a running edit. Any style change marks the rows stale,
// because the line, button and root bits move every item's slot (see LevelOffset).
void TCustomTreeView::SetTreeStyle(Cardinal Value) {
    if (Value == FTreeStyle) return;
    FTreeStyle = Value;
    if (!(FTreeStyle & TVS_EDITLABELS) && FEditItem) FinishEdit(true);
    ShapeChanged();
}

void TCustomTreeView::SetTreeStyleBits(Cardinal Bits, bool On) {
    SetTreeStyle(On ? FTreeStyle | Bits : FTreeStyle & ~Bits);
}

// A null or TVI_ROOT parent means top level. The new record is owned by the view until DeleteRec
// or the destructor frees it.
HTREEITEM TCustomTreeView::InsertItem(HTREEITEM Parent, HTREEITEM InsertAfter, const String& Text,
                                      LPARAM Param, int Image, int SelectedImage) {
    HTREEITEM P = (!Parent || Parent == TVI_ROOT) ? FRoot.get() : Parent;
    // A real InsertAfter must be a child of the same parent. Otherwise nothing is created and
    // nullptr is returned.
    if (InsertAfter && !IsSpecial(InsertAfter) && InsertAfter->Parent != P) return nullptr;
    auto* I = new TTreeItemRec;
    I->Parent = P;
    I->Text = Text;
    I->Param = Param;
    I->Image = Image;
    I->SelectedImage = SelectedImage;
    // TVI_FIRST makes the new item the first child. Null or TVI_LAST places it after the last
    // child. Any other item places it right after that item. For example, with children A and B
    // and InsertAfter A, the order becomes A, new, B.
    HTREEITEM After = InsertAfter == TVI_FIRST                    ? nullptr
                      : (!InsertAfter || InsertAfter == TVI_LAST) ? P->LastChild
                                                                  : InsertAfter;
    I->Prev = After;
    // With no predecessor, the old first child becomes the new item's successor.
    I->Next = After ? After->Next : P->FirstChild;
    if (I->Prev)
        I->Prev->Next = I;
    else
        P->FirstChild = I;
    if (I->Next)
        I->Next->Prev = I;
    else
        P->LastChild = I;
    ++P->ChildCount;
    ++FCount;
    // A child of the root or of an expanded parent may add a row, so the rows are rebuilt. Under a
    // collapsed parent only the parent's row is repainted.
    if (P == FRoot.get() || (P->State & TVIS_EXPANDED))
        ShapeChanged();
    else
        InvalidateItem(P); // its button may show now
    return I;
}

// The test is strict: an item is not its own ancestor. Because the walk reaches the root record,
// FRoot.get() counts as an ancestor of every item.
bool TCustomTreeView::IsAncestor(HTREEITEM Ancestor, HTREEITEM Item) const {
    for (HTREEITEM P = Item ? Item->Parent : nullptr; P; P = P->Parent)
        if (P == Ancestor) return true;
    return false;
}

// Children are deleted first, from last to first, so each one unlinks from the end of its list and
// is notified before its parent. This does not mark the rows stale; each caller calls ShapeChanged
// once after all its deletions.
void TCustomTreeView::DeleteRec(HTREEITEM Item) {
    while (Item->LastChild)
        DeleteRec(Item->LastChild);
    // Every view pointer into the item is cleared before the record is freed, and an edit of the
    // item is cancelled.
    if (FEditItem == Item) FinishEdit(true);
    if (FSelected == Item) FSelected = nullptr;
    if (FDropHilite == Item) FDropHilite = nullptr;
    if (FHotItem == Item) FHotItem = nullptr;
    if (FPressItem == Item) FPressItem = nullptr;
    if (FTipItem == Item) HideToolTip();
    // The owner is notified while the item is still linked and readable.
    DeleteItemNotify(Item, Item->Param);
    HTREEITEM P = Item->Parent;
    if (Item->Prev)
        Item->Prev->Next = Item->Next;
    else
        P->FirstChild = Item->Next;
    if (Item->Next)
        Item->Next->Prev = Item->Prev;
    else
        P->LastChild = Item->Prev;
    --P->ChildCount;
    --FCount;
    delete Item;
}

// TVI_ROOT empties the whole tree and scrolls back to the top left. Only a null item returns
// false.
bool TCustomTreeView::DeleteItem(HTREEITEM Item) {
    if (!Item) return false;
    if (Item == TVI_ROOT) {
        while (FRoot->LastChild)
            DeleteRec(FRoot->LastChild);
        FTopIndex = 0;
        FHorzOffset = 0;
    } else {
        DeleteRec(Item);
    }
    ShapeChanged();
    return true;
}

// TVI_ROOT is treated as null, so TVGN_CHILD of the root gives the first top-level item.
HTREEITEM TCustomTreeView::GetNextItem(HTREEITEM Item, UINT Code) const {
    if (Item == TVI_ROOT) Item = nullptr;
    switch (Code) {
    case TVGN_ROOT:
        return FRoot->FirstChild;
    case TVGN_NEXT:
        return Item ? Item->Next : nullptr;
    case TVGN_PREVIOUS:
        return Item ? Item->Prev : nullptr;
    case TVGN_PARENT:
        // A top-level item reports no parent, which keeps the internal root record hidden from
        // callers.
        return Item && Item->Parent != FRoot.get() ? Item->Parent : nullptr;
    case TVGN_CHILD:
        return Item ? Item->FirstChild : FRoot->FirstChild;
    case TVGN_CARET:
        return FSelected;
    case TVGN_DROPHILITE:
        return FDropHilite;
    case TVGN_FIRSTVISIBLE: {
        const auto& R = Rows();
        return FTopIndex < int(R.size()) ? R[FTopIndex] : nullptr;
    }
    // This is the last row of the whole expanded list, which may lie below the window.
    case TVGN_LASTVISIBLE: {
        const auto& R = Rows();
        return R.empty() ? nullptr : R.back();
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        // An item in a collapsed branch has no row, so it has no visible neighbours.
        const int Row = RowOf(Item);
        if (Row < 0) return nullptr;
        const auto& R = Rows();
        const int N = Code == TVGN_NEXTVISIBLE ? Row + 1 : Row - 1;
        return N >= 0 && N < int(R.size()) ? R[N] : nullptr;
    }
    default:
        return nullptr;
    }
}

// Top-level items are level 0, and a grandchild of a top-level item is level 2. Null and the root
// record give -1.
int TCustomTreeView::ItemLevel(HTREEITEM Item) const {
    int L = -1;
    for (HTREEITEM P = Item; P && P != FRoot.get(); P = P->Parent)
        ++L;
    return L;
}

// The stored text passes through GetDispInfo, so a descendant may supply or replace it. The image
// values it works out here are discarded. The const_cast is needed because GetDispInfo is not
// const.
String TCustomTreeView::GetItemText(HTREEITEM Item) const {
    if (!Item || IsSpecial(Item)) return String();
    String T = Item->Text;
    int Img = Item->Image, Sel = Item->SelectedImage;
    const_cast<TCustomTreeView*>(this)->GetDispInfo(Item, T, Img, Sel);
    return T;
}

void TCustomTreeView::SetItemText(HTREEITEM Item, const String& Text) {
    if (!Item || IsSpecial(Item)) return;
    Item->Text = Text;
    ItemChanged(Item);
}

LPARAM TCustomTreeView::GetItemParam(HTREEITEM Item) const {
    return Item && !IsSpecial(Item) ? Item->Param : 0;
}
void TCustomTreeView::SetItemParam(HTREEITEM Item, LPARAM Param) {
    if (Item && !IsSpecial(Item)) Item->Param = Param;
}

// Like GetItemText, this reports the image after GetDispInfo has had its say. It returns -1 for
// null or a sentinel.
int TCustomTreeView::GetItemImage(HTREEITEM Item) const {
    if (!Item || IsSpecial(Item)) return -1;
    String T;
    int Img = Item->Image, Sel = Item->SelectedImage;
    const_cast<TCustomTreeView*>(this)->GetDispInfo(Item, T, Img, Sel);
    return Img;
}

int TCustomTreeView::GetItemSelectedImage(HTREEITEM Item) const {
    if (!Item || IsSpecial(Item)) return -1;
    String T;
    int Img = Item->Image, Sel = Item->SelectedImage;
    const_cast<TCustomTreeView*>(this)->GetDispInfo(Item, T, Img, Sel);
    return Sel;
}

void TCustomTreeView::SetItemImage(HTREEITEM Item, int Image, int SelectedImage) {
    if (!Item || IsSpecial(Item)) return;
    Item->Image = Image;
    Item->SelectedImage = SelectedImage;
    InvalidateItem(Item);
}

UINT TCustomTreeView::GetItemState(HTREEITEM Item, UINT Mask) const {
    if (!Item || IsSpecial(Item)) return 0;
    return Item->State & Mask;
}

// Old ^ new gives the changed bits. A change of the expanded bit rebuilds the rows directly,
// without the owner notifications or the children check that Expand and ExpandByUser make. The
// call returns true even when nothing changed.
bool TCustomTreeView::SetItemState(HTREEITEM Item, UINT State, UINT Mask) {
    if (!Item || IsSpecial(Item)) return false;
    const UINT Old = Item->State;
    Item->State = (Item->State & ~Mask) | (State & Mask);
    if ((Old ^ Item->State) & TVIS_EXPANDED)
        ShapeChanged();
    else if (Old != Item->State) {
        // A change in the state image bits also drops the cached text width.
        if ((Old ^ Item->State) & TVIS_STATEIMAGEMASK) Item->TextWidth = -1;
        InvalidateItem(Item);
    }
    return true;
}

// A flag set through SetItemHasChildren wins. This lets an item show a button before its children
// exist, and ExpandByUser then asks the owner to add them.
bool TCustomTreeView::ItemHasChildren(HTREEITEM Item) const {
    if (!Item || IsSpecial(Item)) return false;
    return Item->ChildrenFlag >= 0 ? Item->ChildrenFlag != 0 : Item->ChildCount > 0;
}

void TCustomTreeView::SetItemHasChildren(HTREEITEM Item, bool Value) {
    if (!Item || IsSpecial(Item)) return;
    Item->ChildrenFlag = Value ? 1 : 0;
    InvalidateItem(Item);
}

void TCustomTreeView::ItemChanged(HTREEITEM Item) {
    if (!Item || IsSpecial(Item)) return;
    Item->TextWidth = -1;
    InvalidateItem(Item);
}

// ---- Rows -----------------------------------------------------------------------------------------

const std::vector<HTREEITEM>& TCustomTreeView::Rows() const {
    if (FRowsValid) return FRows;
    FRows.clear();
    ++FRowStamp;
    // Display order through the expanded items, without recursion (deep trees).
    HTREEITEM I = FRoot->FirstChild;
    while (I) {
        I->Row = static_cast<int>(FRows.size());
        I->RowStamp = FRowStamp;
        FRows.push_back(I);
        if ((I->State & TVIS_EXPANDED) && I->FirstChild) {
            I = I->FirstChild;
            continue;
        }
        while (I && !I->Next) {
            I = I->Parent;
            if (I == FRoot.get()) I = nullptr;
        }
        if (I) I = I->Next;
    }
    FRowsValid = true;
    return FRows;
}

// Rows() is called to bring the stamps up to date. Any item without the current stamp is in a
// collapsed branch and gets -1.
int TCustomTreeView::RowOf(HTREEITEM Item) const {
    if (!Item || IsSpecial(Item)) return -1;
    Rows();
    return Item->RowStamp == FRowStamp ? Item->Row : -1;
}

// The rows are rebuilt lazily on next use. FMaxWidth starts again from 0 and grows back as Paint
// draws rows. While SetRedraw(false) is in force the repaint waits for the final SetRedraw(true).
void TCustomTreeView::ShapeChanged() {
    FRowsValid = false;
    FMaxWidth = 0;
    if (HandleAllocated() && !FRedrawOff) Invalidate();
}

// -1 means not measured. A 1x1 bitmap is used so the font can be measured before the window
// exists. For example, a text height of 16 gives 19, the minimum of 17 does not apply, and a
// 16-pixel image list asks only 17, so the result is 19.
int TCustomTreeView::ItemHeight() const {
    if (FItemHeight < 0) {
        TBitmap B(1, 1);
        B.Canvas()->Font()->Assign(Font());
        FItemHeight = std::max(B.Canvas()->TextHeight(u"Wg") + 3, 17);
        if (FImageList) FItemHeight = std::max(FItemHeight, FImageList->Height() + 1);
    }
    return FItemHeight;
}

// Only whole rows count: a client height of 100 with 19-pixel rows gives 5.
int TCustomTreeView::GetVisibleCount() const {
    return std::max(ClientHeight() / ItemHeight(), 0);
}

void TCustomTreeView::SetIndent(int Value) {
    Value = std::max(Value, 0);
    if (Value == FIndent) return;
    FIndent = Value;
    ShapeChanged();
}

// State image index 0 means no state image.
bool TCustomTreeView::ShowsStateImage(HTREEITEM Item) const {
    return FStateImageList && (Item->State & TVIS_STATEIMAGEMASK) != 0;
}

// Gives the x where the item's slot starts (state image, image, then text) after horizontal
// scrolling. With TVS_LINESATROOT plus lines or buttons, top-level items get one extra indent for
// their button. For example, indent 19, level 1, lines at root and no scroll give 38.
int TCustomTreeView::LevelOffset(HTREEITEM Item) const {
    const bool Root = (FTreeStyle & TVS_LINESATROOT) && (FTreeStyle & (TVS_HASLINES | TVS_HASBUTTONS));
    return (ItemLevel(Item) + (Root ? 1 : 0)) * FIndent - FHorzOffset;
}

// The image list adds one pixel of gap after its image.
int TCustomTreeView::TextLeft(HTREEITEM Item) const {
    int X = LevelOffset(Item);
    if (ShowsStateImage(Item)) X += FStateImageList ? FStateImageList->Width() : StateWidthDefault;
    if (FImageList) X += FImageList->Width() + 1;
    return X;
}

// The control's canvas is measured in the view's font, and the result is cached until ItemChanged
// or a font change.
int TCustomTreeView::TextWidthOf(HTREEITEM Item) const {
    if (Item->TextWidth < 0) {
        TCanvas* C = Canvas();
        C->Font()->Assign(Font());
        Item->TextWidth = C->TextWidth(GetItemText(Item)) + 4;
    }
    return Item->TextWidth;
}

// Any item with a row gets a rectangle, even one scrolled above or below the client. Only an item
// in a collapsed branch gives false. For example, row 12 with top row 10 and 19-pixel rows gives Y
// = 38.
bool TCustomTreeView::GetItemRect(HTREEITEM Item, TRect& Rect, bool TextOnly) const {
    const int Row = RowOf(Item);
    if (Row < 0) return false;
    const int H = ItemHeight();
    const int Y = (Row - FTopIndex) * H;
    if (!TextOnly) {
        Rect = TRect(0, Y, ClientWidth(), Y + H);
        return true;
    }
    const int L = TextLeft(Item);
    Rect = TRect(L, Y, L + TextWidthOf(Item), Y + H);
    return true;
}

// Points outside the client get one or more of the ABOVE, BELOW, TOLEFT and TORIGHT flags and no
// item. Inside, the zones run from left to right: indent, then the indent just before the slot
// (the button when buttons are on and the item has children), state icon, icon, label, and the
// empty space to the right. For example, with indent 19 and slot 38, x below 19 is indent and x
// from 19 to 37 is the button.
HTREEITEM TCustomTreeView::HitTest(const TPoint& P, UINT& Flags) const {
    Flags = 0;
    if (P.Y < 0) Flags |= TVHT_ABOVE;
    if (P.Y >= ClientHeight()) Flags |= TVHT_BELOW;
    if (P.X < 0) Flags |= TVHT_TOLEFT;
    if (P.X >= ClientWidth()) Flags |= TVHT_TORIGHT;
    if (Flags) return nullptr;
    const auto& R = Rows();
    const int Row = FTopIndex + P.Y / ItemHeight();
    // A point below the last row hits no item.
    if (Row >= int(R.size())) {
        Flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM I = R[Row];
    const int Slot = LevelOffset(I);
    int X = Slot;
    if (P.X < Slot - FIndent)
        Flags = TVHT_ONITEMINDENT;
    else if (P.X < Slot)
        Flags = (FTreeStyle & TVS_HASBUTTONS) && ItemHasChildren(I) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else {
        if (ShowsStateImage(I)) {
            X += FStateImageList->Width();
            if (P.X < X) Flags = TVHT_ONITEMSTATEICON;
        }
        if (!Flags && FImageList) {
            X += FImageList->Width() + 1;
            if (P.X < X) Flags = TVHT_ONITEMICON;
        }
        if (!Flags) Flags = P.X < X + TextWidthOf(I) ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
    }
    return I;
}

// ---- Expansion, selection, scrolling --------------------------------------------------------------

bool TCustomTreeView::Expand(HTREEITEM Item, UINT Action) {
    // TVE_TOGGLE covers both the expand and the collapse bits, so masking keeps just the action,
    // and a toggle is resolved against the current state.
    if (!Item || IsSpecial(Item)) return false;
    const bool Reset = Action & TVE_COLLAPSERESET;
    UINT A = Action & TVE_TOGGLE;
    if (A == TVE_TOGGLE) A = (Item->State & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    if (A == TVE_EXPAND) {
        // Expanding needs real children; ChildrenFlag alone is not enough here. Rows change only
        // when every ancestor is expanded, since otherwise the branch has no rows yet.
        if ((Item->State & TVIS_EXPANDED) || !Item->FirstChild) return false;
        Item->State |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        if (AncestorsExpanded(Item, FRoot.get())) ShapeChanged();
        return true;
    }
    if (A != TVE_COLLAPSE) return false;
    // Before a collapse, a selection inside the branch moves to the item itself, and an edit
    // inside it is cancelled.
    if (FSelected && IsAncestor(Item, FSelected)) SelectItem(Item);
    if (FEditItem && IsAncestor(Item, FEditItem)) FinishEdit(true);
    const bool Was = Item->State & TVIS_EXPANDED;
    Item->State &= ~TVIS_EXPANDED;
    // A reset also deletes the children and clears EXPANDEDONCE. The call reports true if the item
    // was expanded or was reset.
    if (Reset) {
        Item->State &= ~TVIS_EXPANDEDONCE;
        while (Item->LastChild)
            DeleteRec(Item->LastChild);
    }
    if (Was || Reset) ShapeChanged();
    return Was || Reset;
}

// The children test honours ChildrenFlag. If the state would not change, nothing happens.
// ItemExpanding may veto the change, and ItemExpanded follows only a change that succeeded.
bool TCustomTreeView::ExpandByUser(HTREEITEM Item, UINT Action) {
    if (!Item || !ItemHasChildren(Item)) return false;
    UINT A = Action & TVE_TOGGLE;
    if (A == TVE_TOGGLE) A = (Item->State & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    const bool Expanding = A == TVE_EXPAND;
    if (Expanding == bool(Item->State & TVIS_EXPANDED)) return false;
    if (!ItemExpanding(Item, Expanding)) return false;
    // The owner may have added the children just now.
    if (!Expand(Item, A)) {
        // If the owner added no children when asked, the item is marked childless so that its
        // button goes away.
        if (Expanding && !Item->FirstChild) SetItemHasChildren(Item, false);
        return false;
    }
    ItemExpanded(Item, Expanding);
    return true;
}

// Every item has a parent, at least the root record. Collapses go through ExpandByUser, so the
// owner is notified for each one and may refuse.
void TCustomTreeView::CollapseOthers(HTREEITEM Item) {
    // Single-expand: the branch of the item opens, its siblings' branches close.
    for (HTREEITEM S = Item->Parent->FirstChild; S; S = S->Next)
        if (S != Item && (S->State & TVIS_EXPANDED)) ExpandByUser(S, TVE_COLLAPSE);
    if (!(Item->State & TVIS_EXPANDED)) ExpandByUser(Item, TVE_EXPAND);
}

bool TCustomTreeView::SelectItem(HTREEITEM Item, UINT Code) {
    if (Item == TVI_ROOT || IsSpecial(Item)) Item = nullptr;
    switch (Code) {
    // SelChanging may veto. On success the old item loses its selected and focused bits, and the
    // new one gains them and is scrolled into view, which expands any collapsed ancestors.
    // SelChanged follows. A null item clears the selection.
    case TVGN_CARET: {
        if (Item == FSelected) return true;
        HTREEITEM Old = FSelected;
        if (!SelChanging(Old, Item)) return false;
        if (Old) {
            Old->State &= ~(TVIS_SELECTED | TVIS_FOCUSED);
            InvalidateItem(Old);
        }
        FSelected = Item;
        if (Item) {
            Item->State |= TVIS_SELECTED | TVIS_FOCUSED;
            EnsureVisible(Item);
            InvalidateItem(Item);
        }
        SelChanged(Old, Item);
        return true;
    }
    // The drop target moves without any owner notification.
    case TVGN_DROPHILITE:
        if (FDropHilite) {
            FDropHilite->State &= ~TVIS_DROPHILITED;
            InvalidateItem(FDropHilite);
        }
        FDropHilite = Item;
        if (Item) {
            Item->State |= TVIS_DROPHILITED;
            InvalidateItem(Item);
        }
        return true;
    // ScrollTo's clamp may leave an item near the end lower than the top row, because the last
    // page is always full.
    case TVGN_FIRSTVISIBLE: {
        if (!Item) return false;
        EnsureVisible(Item);
        ScrollTo(RowOf(Item), FHorzOffset);
        return true;
    }
    default:
        return false;
    }
}

// An item that is already selected still runs single-expand, so clicking it again reopens its
// branch.
void TCustomTreeView::SelectByUser(HTREEITEM Item) {
    if (!Item) return;
    if (Item != FSelected && !SelectItem(Item)) return;
    if (FTreeStyle & TVS_SINGLEEXPAND) CollapseOthers(Item);
}

// Collapsed ancestors with children are expanded directly, without ItemExpanding or ItemExpanded.
// Scrolling is then the least that brings the row on screen. For example, with a page of 5, top
// row 10 and row 17, the new top row is 13.
bool TCustomTreeView::EnsureVisible(HTREEITEM Item) {
    if (!Item || IsSpecial(Item)) return false;
    bool Changed = false;
    for (HTREEITEM P = Item->Parent; P && P != FRoot.get(); P = P->Parent)
        if (!(P->State & TVIS_EXPANDED) && P->FirstChild) {
            P->State |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
            Changed = true;
        }
    if (Changed) ShapeChanged();
    const int Row = RowOf(Item);
    if (Row < 0) return false;
    const int Page = std::max(GetVisibleCount(), 1);
    if (Row < FTopIndex)
        ScrollTo(Row, FHorzOffset);
    else if (Row >= FTopIndex + Page)
        ScrollTo(Row - Page + 1, FHorzOffset);
    return true;
}

// The top row is clamped so the last page stays full: 20 rows with a page of 5 allow tops from 0
// to 15. The horizontal offset is limited by FMaxWidth, which only Paint enlarges, so before the
// first paint it stays 0.
void TCustomTreeView::ScrollTo(int TopIndex, int HorzOffset) {
    const int Count = static_cast<int>(Rows().size());
    const int Page = std::max(GetVisibleCount(), 1);
    TopIndex = std::clamp(TopIndex, 0, std::max(Count - Page, 0));
    HorzOffset = std::clamp(HorzOffset, 0, std::max(FMaxWidth - ClientWidth(), 0));
    if (TopIndex == FTopIndex && HorzOffset == FHorzOffset) return;
    HideToolTip(); // the item moved from under it
    FTopIndex = TopIndex;
    FHorzOffset = HorzOffset;
    // A running edit's box follows its item's label, at least 40 pixels wide.
    if (FEditItem) {
        TRect R;
        if (GetItemRect(FEditItem, R, true))
            FEdit->SetBounds(R.Left, R.Top, std::max(R.Width(), 40), R.Height());
    }
    UpdateScrollBars();
    if (HandleAllocated() && !FRedrawOff) Invalidate();
}

// When rows have been removed, FTopIndex is pulled back as well. The ranges follow the usual
// scroll-bar rule: the range spans Count - 1 with a page of Page.
void TCustomTreeView::UpdateScrollBars() {
    if (!HandleAllocated()) return;
    const int Count = static_cast<int>(Rows().size());
    const int Page = std::max(GetVisibleCount(), 1);
    if (FTopIndex > std::max(Count - Page, 0)) FTopIndex = std::max(Count - Page, 0);
    TScrollInfo V;
    V.fMask = SIF_ALL;
    V.nMin = 0;
    V.nMax = std::max(Count - 1, 0);
    V.nPage = static_cast<UINT>(Page);
    V.nPos = FTopIndex;
    SetScrollInfo(WindowHandle(), SB_VERT, V, true);
    TScrollInfo H;
    H.fMask = SIF_ALL;
    H.nMin = 0;
    H.nMax = std::max(FMaxWidth - 1, 0);
    H.nPage = static_cast<UINT>(std::max(ClientWidth(), 1));
    H.nPos = FHorzOffset;
    SetScrollInfo(WindowHandle(), SB_HORZ, H, true);
}

// Vertical scrolling moves in rows, with one row per line. Horizontal scrolling moves in pixels,
// with one indent per line.
void TCustomTreeView::ScrollMessage(bool Vert, int Code) {
    const int Page = Vert ? std::max(GetVisibleCount(), 1) : std::max(ClientWidth(), 1);
    const int Line = Vert ? 1 : std::max(FIndent, 1);
    int P = Vert ? FTopIndex : FHorzOffset;
    switch (Code) {
    case SB_LINEUP:
        P -= Line;
        break;
    case SB_LINEDOWN:
        P += Line;
        break;
    case SB_PAGEUP:
        P -= Page;
        break;
    case SB_PAGEDOWN:
        P += Page;
        break;
    case SB_TOP:
        P = 0;
        break;
    case SB_BOTTOM:
        // SB_BOTTOM asks for a very large position, and ScrollTo clamps it to the last full page.
        P = 1 << 30;
        break;
    case SB_THUMBTRACK:
    // The track position is read with GetScrollInfo, which gives the full 32-bit value rather than
    // the 16 bits carried in the message.
    case SB_THUMBPOSITION: {
        TScrollInfo I;
        I.fMask = SIF_TRACKPOS;
        GetScrollInfo(WindowHandle(), Vert ? SB_VERT : SB_HORZ, I);
        P = I.nTrackPos;
        break;
    }
    // Any other code, such as SB_ENDSCROLL, changes nothing.
    default:
        return;
    }
    if (Vert)
        ScrollTo(P, FHorzOffset);
    else
        ScrollTo(FTopIndex, P);
}

// The sort is stable, so items that compare equal keep their order. Compare receives the items'
// params. Without it, the display texts are compared through GetItemText. The sorted list is
// relinked from scratch, and with Recurse every child that has children is sorted too.
bool TCustomTreeView::SortChildrenCB(HTREEITEM Parent, const TTVCompareFunc& Compare, bool Recurse) {
    HTREEITEM P = (!Parent || Parent == TVI_ROOT) ? FRoot.get() : Parent;
    std::vector<HTREEITEM> Kids;
    for (HTREEITEM I = P->FirstChild; I; I = I->Next)
        Kids.push_back(I);
    if (Compare)
        std::stable_sort(Kids.begin(), Kids.end(),
                         [&](HTREEITEM A, HTREEITEM B) { return Compare(A->Param, B->Param) < 0; });
    else
        std::stable_sort(Kids.begin(), Kids.end(), [&](HTREEITEM A, HTREEITEM B) {
            return CompareStr(GetItemText(A), GetItemText(B)) < 0;
        });
    HTREEITEM Prev = nullptr;
    for (HTREEITEM I : Kids) {
        I->Prev = Prev;
        if (Prev) Prev->Next = I;
        Prev = I;
    }
    P->FirstChild = Kids.empty() ? nullptr : Kids.front();
    P->LastChild = Prev;
    if (Prev) Prev->Next = nullptr;
    if (Recurse)
        for (HTREEITEM I : Kids)
            if (I->FirstChild) SortChildrenCB(I, Compare, true);
    ShapeChanged();
    return true;
}

// The free notification makes Notification clear the pointer when the list is destroyed. The item
// height is measured again, because rows may have to grow to fit the images.
void TCustomTreeView::SetImageList(TCustomImageList* Value) {
    if (Value == FImageList) return;
    if (FImageList) FImageList->RemoveFreeNotification(this);
    FImageList = Value;
    if (FImageList) FImageList->FreeNotification(this);
    FItemHeight = -1;
    ShapeChanged();
}

void TCustomTreeView::SetStateImageList(TCustomImageList* Value) {
    if (Value == FStateImageList) return;
    if (FStateImageList) FStateImageList->RemoveFreeNotification(this);
    FStateImageList = Value;
    if (FStateImageList) FStateImageList->FreeNotification(this);
    ShapeChanged();
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (AComponent == FImageList) SetImageList(nullptr);
    if (AComponent == FStateImageList) SetStateImageList(nullptr);
}

// The calls are counted: each false needs its own true. The last true updates the bars and
// repaints. A true with no false pending is ignored.
void TCustomTreeView::SetRedraw(bool Value) {
    if (Value) {
        if (FRedrawOff > 0 && --FRedrawOff == 0 && HandleAllocated()) {
            UpdateScrollBars();
            Invalidate();
        }
    } else {
        ++FRedrawOff;
    }
}

// While the rows are stale, the whole client is repainted instead of working out the item's
// position. Otherwise only a row that overlaps the client is invalidated.
void TCustomTreeView::InvalidateItem(HTREEITEM Item) {
    if (!HandleAllocated() || FRedrawOff || !Item || IsSpecial(Item)) return;
    if (!FRowsValid) {
        Invalidate();
        return;
    }
    TRect R;
    if (GetItemRect(Item, R, false) && R.Bottom > 0 && R.Top < ClientHeight())
        InvalidateRect(WindowHandle(), &R, false);
}

// ---- Label editing --------------------------------------------------------------------------------

TCustomEdit* TCustomTreeView::EditLabel(HTREEITEM Item) {
    if (!Item || IsSpecial(Item)) return nullptr;
    if (FEditItem) FinishEdit(false);
    if (!BeginLabelEdit(Item)) return nullptr;
    EnsureVisible(Item);
    // One edit box, kept hidden between edits: it is never freed from inside its own handlers.
    if (!FEdit) {
        FEdit = new TTreeEditBox(this);
        FEdit->SetVisible(false);
        FEdit->SetParent(this);
    }
    FEditItem = Item;
    FEdit->FEnding = false;
    FEdit->SetText(GetItemText(Item));
    TRect R;
    GetItemRect(Item, R, true);
    FEdit->SetBounds(R.Left, R.Top, std::max(R.Width() + 20, 60), R.Height());
    FEdit->SetVisible(true);
    if (CanFocus()) FEdit->SetFocus();
    FEdit->SelectAll();
    return FEdit;
}

// The hidden box between edits is not reported.
TCustomEdit* TCustomTreeView::GetEditControl() const {
    return FEditItem ? FEdit : nullptr;
}

bool TCustomTreeView::EndEditLabelNow(bool Cancel) {
    if (!FEditItem) return false;
    FinishEdit(Cancel);
    return true;
}

// FEnding stops re-entry while the box is hidden and focus moves back to the tree. FEditItem is
// cleared before hiding, so nothing reached from there sees an edit as running. Focus returns to
// the tree only if the box had it. EndLabelEdit receives null text on cancel, and the new text is
// stored only when it returns true for a commit.
void TCustomTreeView::FinishEdit(bool Cancel) {
    if (!FEdit || !FEditItem || FEdit->FEnding) return;
    FEdit->FEnding = true;
    HTREEITEM Item = FEditItem;
    const String Text = FEdit->Text();
    FEditItem = nullptr;
    const bool HadFocus = FEdit->Focused();
    FEdit->SetVisible(false);
    if (HadFocus && CanFocus()) SetFocus();
    if (EndLabelEdit(Item, Cancel ? nullptr : &Text) && !Cancel) SetItemText(Item, Text);
}

// ---- Painting -------------------------------------------------------------------------------------

void TCustomTreeView::Invalidate() {
    // Every value of the bars is set with a repaint of the bar (UpdateScrollBars).
    if (HandleAllocated()) InvalidateAllButScrollBars(WindowHandle(), !ControlStyle().Contains(csOpaque));
}

// The pre-paint custom draw runs first. The brush is set again afterwards, so the background fill
// uses the control's color whatever the handler left behind. Rows are drawn from FTopIndex until
// the client bottom.
void TCustomTreeView::Paint() {
    TCanvas* C = Canvas();
    const TRect Client = ClientRect();
    TTVCustomDraw CD;
    CD.Canvas = C;
    CD.Rect = Client;
    CD.DrawStage = CDDS_PREPAINT;
    C->Font()->Assign(Font());
    C->Brush()->SetColor(Color());
    const Cardinal Pre = CustomDraw(CD);
    C->Brush()->SetColor(Color());
    C->FillRect(Client);
    const auto& R = Rows();
    const int H = ItemHeight();
    const bool HasFocus = HasFocusWithHosted();
    for (int Row = FTopIndex, Y = 0; Row < int(R.size()) && Y < Client.Bottom; ++Row, Y += H) {
        HTREEITEM I = R[Row];
        const TRect RowRect(0, Y, Client.Right, Y + H);
        UINT State = 0;
        // The selected highlight shows only with focus, unless TVS_SHOWSELALWAYS is set.
        if ((I->State & TVIS_SELECTED) && (HasFocus || (FTreeStyle & TVS_SHOWSELALWAYS)))
            State |= CDIS_SELECTED;
        if (I == FSelected && HasFocus) State |= CDIS_FOCUS;
        if (I == FHotItem && (FTreeStyle & TVS_TRACKSELECT)) State |= CDIS_HOT;
        if (!Enabled()) State |= CDIS_DISABLED;
        C->Font()->Assign(Font());
        C->Brush()->SetColor(Color());
        Cardinal ItemAnswer = CDRF_DODEFAULT;
        // Item notifications are sent only when the pre-paint answer asked for them.
        if (Pre & CDRF_NOTIFYITEMDRAW) {
            CD.DrawStage = CDDS_ITEMPREPAINT;
            CD.Rect = RowRect;
            CD.Item = I;
            CD.ItemState = State;
            CD.ItemParam = I->Param;
            CD.Level = ItemLevel(I);
            ItemAnswer = CustomDraw(CD);
        }
        if (!(ItemAnswer & CDRF_SKIPDEFAULT)) DefaultDrawItem(C, I, RowRect, State);
        if (ItemAnswer & CDRF_NOTIFYPOSTPAINT) {
            CD.DrawStage = CDDS_ITEMPOSTPAINT;
            CD.Rect = RowRect;
            CustomDraw(CD);
        }
        // The right edge of each painted row is taken in unscrolled coordinates by adding
        // FHorzOffset back. This makes the horizontal range cover only rows painted so far. The
        // UpdateScrollBars call below applies it.
        FMaxWidth = std::max(FMaxWidth, TextLeft(I) + FHorzOffset + TextWidthOf(I) + 2);
    }
    if (Pre & CDRF_NOTIFYPOSTPAINT) {
        CD.DrawStage = CDDS_POSTPAINT;
        CD.Rect = Client;
        CD.Item = nullptr;
        CustomDraw(CD);
    }
    UpdateScrollBars();
}

void TCustomTreeView::DefaultDrawItem(TCanvas* C, HTREEITEM I, const TRect& Row, UINT State) {
    const int Mid = (Row.Top + Row.Bottom) / 2;
    const int Slot = LevelOffset(I);
    // This draws every second pixel along one axis. For example, (5,10) to (5,14) sets (5,10),
    // (5,12) and (5,14). Equal end points draw a single pixel.
    auto Dotted = [&](int X1, int Y1, int X2, int Y2) {
        for (int X = X1, Y = Y1; X <= X2 && Y <= Y2; X += (X2 > X1 ? 2 : 0), Y += (Y2 > Y1 ? 2 : 0)) {
            C->SetPixels(X, Y, clBtnShadow);
            if (X2 == X1 && Y2 == Y1) break;
        }
    };
    if (FTreeStyle & TVS_HASLINES) {
        // The branch line runs down the centre of the button slot, half an indent to the left of
        // the item's slot.
        const int Line = Slot - FIndent / 2 - 1;
        const bool RootShown = (FTreeStyle & TVS_LINESATROOT) != 0;
        if (I->Parent != FRoot.get() || RootShown) {
            const bool First = I == FRoot->FirstChild;
            // The first top-level item's line starts at mid-row, and a last sibling's line stops
            // at mid-row.
            Dotted(Line, First ? Mid : Row.Top, Line, I->Next ? Row.Bottom - 1 : Mid);
            Dotted(Line, Mid, Slot - 2, Mid);
        }
        // Each ancestor with a later sibling continues its own vertical line through this row, one
        // indent further left per level.
        int X = Line - FIndent;
        for (HTREEITEM P = I->Parent; P && P != FRoot.get(); P = P->Parent, X -= FIndent)
            if (P->Next && (P->Parent != FRoot.get() || RootShown)) Dotted(X, Row.Top, X, Row.Bottom - 1);
    }
    if ((FTreeStyle & TVS_HASBUTTONS) && ItemHasChildren(I) &&
        (I->Parent != FRoot.get() || (FTreeStyle & TVS_LINESATROOT))) {
        const int CX = Slot - FIndent / 2 - 1;
        // A 9x9 box centred on the line always holds a minus bar. A collapsed item adds the
        // vertical bar that makes it a plus.
        const TRect B(CX - 4, Mid - 4, CX + 5, Mid + 5);
        C->Brush()->SetColor(clWindow);
        C->FillRect(B);
        C->Brush()->SetColor(clBtnShadow);
        C->FrameRect(B);
        C->Brush()->SetColor(clWindowText);
        C->FillRect(TRect(CX - 2, Mid, CX + 3, Mid + 1));
        if (!(I->State & TVIS_EXPANDED)) C->FillRect(TRect(CX, Mid - 2, CX + 1, Mid + 3));
    }
    int X = Slot;
    if (ShowsStateImage(I)) {
        // The state image index is kept in bits 12 to 15 of the state.
        const int S = (I->State & TVIS_STATEIMAGEMASK) >> 12;
        FStateImageList->Draw(C, X, Row.Top + (Row.Height() - FStateImageList->Height()) / 2, S);
        X += FStateImageList->Width();
    }
    String Text = I->Text;
    int Img = I->Image, Sel = I->SelectedImage;
    GetDispInfo(I, Text, Img, Sel);
    if (FImageList) {
        // Selected items use SelectedImage. An index out of range draws nothing, but its space is
        // still kept, so text stays aligned.
        const int Use = (I->State & TVIS_SELECTED) ? Sel : Img;
        if (Use >= 0 && Use < FImageList->Count())
            FImageList->Draw(C, X, Row.Top + (Row.Height() - FImageList->Height()) / 2, Use);
        X += FImageList->Width() + 1;
    }
    TRect T(X, Row.Top, X + TextWidthOf(I), Row.Bottom);
    const bool Sel2 = (State & CDIS_SELECTED) || (I->State & TVIS_DROPHILITED);
    C->Font()->Assign(Font());
    if (Sel2) {
        // Without focus, a selected label gets a face-colored background and keeps its normal text
        // color, while a drop target always uses the highlight.
        C->Brush()->SetColor(HasFocusWithHosted() || (I->State & TVIS_DROPHILITED) ? clHighlight : clBtnFace);
        if (HasFocusWithHosted() || (I->State & TVIS_DROPHILITED)) C->Font()->SetColor(clHighlightText);
        C->FillRect(T);
    }
    C->Brush()->SetStyle(bsClear);
    C->TextOut(T.Left + 2, T.Top + (T.Height() - C->TextHeight(Text)) / 2, Text);
    C->Brush()->SetStyle(bsSolid);
    if (State & CDIS_FOCUS) C->DrawFocusRect(T);
}

// ---- Window and input -----------------------------------------------------------------------------

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // The bars are part of the window style. UpdateScrollBars sets their ranges.
    Params.Style |= WS_VSCROLL | WS_HSCROLL;
}

// The bars exist only once there is a handle, so their ranges are set here.
void TCustomTreeView::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateScrollBars();
}

void TCustomTreeView::Dispatch(TMessage& Message) {
    // A press that a descendant handles without the window's own press handling must not let a
    // later move drag the item of an earlier press.
    if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK || Message.Msg == WM_RBUTTONDOWN) {
        FPressItem = nullptr;
        FDragReported = false;
    }
    // Scroll requests are handled here, with the request code in the low word of WParam.
    if (Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) {
        ScrollMessage(Message.Msg == WM_VSCROLL, LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    }
    TCustomControl::Dispatch(Message);
}

// A new size changes the page, so the position is clamped again.
void TCustomTreeView::Resize() {
    TCustomControl::Resize();
    ScrollTo(FTopIndex, FHorzOffset);
    UpdateScrollBars();
}

// By default the stored text and images are used unchanged.
void TCustomTreeView::GetDispInfo(HTREEITEM, String&, int&, int&) {}

// Arrows and characters go to the tree rather than to dialog navigation.
void TCustomTreeView::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
}

// The selected row's highlight depends on focus, so that row is repainted.
void TCustomTreeView::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    InvalidateItem(FSelected);
}

void TCustomTreeView::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    InvalidateItem(FSelected);
}

// The item height is measured again, and the rows' cached text widths are dropped.
void TCustomTreeView::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    FItemHeight = -1;
    for (HTREEITEM I : Rows())
        I->TextWidth = -1;
    ShapeChanged();
}

// The base handler runs first, and zeroing Key there stops all of this. With no selection, Up and
// Down pick the first row, and At clamps to the list. For example, at row 10 with a page of 5,
// Page Down selects row 14. Handled keys are zeroed, and unhandled ones return unchanged.
void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
    HideToolTip();
    TCustomControl::KeyDown(Key, Shift);
    if (!Key) return;
    const auto& R = Rows();
    if (R.empty()) return;
    HTREEITEM S = FSelected;
    const int Row = RowOf(S);
    const int Page = std::max(GetVisibleCount(), 1);
    auto At = [&](int N) { return R[std::clamp(N, 0, int(R.size()) - 1)]; };
    switch (Key) {
    case VK_UP:
        SelectByUser(Row < 0 ? R.front() : At(Row - 1));
        break;
    case VK_DOWN:
        SelectByUser(Row < 0 ? R.front() : At(Row + 1));
        break;
    case VK_HOME:
        SelectByUser(R.front());
        break;
    case VK_END:
        SelectByUser(R.back());
        break;
    case VK_PRIOR:
        SelectByUser(At(Row - Page + 1));
        break;
    case VK_NEXT:
        SelectByUser(At(Row + Page - 1));
        break;
    case VK_LEFT:
        // Left collapses an expanded item; otherwise it moves to the parent.
        if (S && (S->State & TVIS_EXPANDED) && S->FirstChild)
            ExpandByUser(S, TVE_COLLAPSE);
        else if (S && S->Parent != FRoot.get())
            SelectByUser(S->Parent);
        break;
    case VK_RIGHT:
        // Right expands a collapsed item that reports children; otherwise it moves to the first
        // child.
        if (S && !(S->State & TVIS_EXPANDED) && ItemHasChildren(S))
            ExpandByUser(S, TVE_EXPAND);
        else if (S && S->FirstChild)
            SelectByUser(S->FirstChild);
        break;
    case VK_BACK:
        if (S && S->Parent != FRoot.get()) SelectByUser(S->Parent);
        break;
    case VK_ADD:
        ExpandByUser(S, TVE_EXPAND);
        break;
    case VK_SUBTRACT:
        ExpandByUser(S, TVE_COLLAPSE);
        break;
    case VK_MULTIPLY:
        if (S) {
            // The whole branch.
            std::vector<HTREEITEM> Stack{S};
            while (!Stack.empty()) {
                HTREEITEM I = Stack.back();
                Stack.pop_back();
                // Children are pushed after their parent is expanded, so children the owner adds
                // during the expansion are expanded too.
                ExpandByUser(I, TVE_EXPAND);
                for (HTREEITEM C = I->FirstChild; C; C = C->Next)
                    Stack.push_back(C);
            }
        }
        break;
    case VK_F2:
        if (S && (FTreeStyle & TVS_EDITLABELS)) EditLabel(S);
        break;
    default:
        return;
    }
    Key = 0;
}

void TCustomTreeView::KeyPress(Char& Key) {
    TCustomControl::KeyPress(Key);
    // Control characters are not searched for.
    if (Key < u' ') return;
    // Typed letters find the next row whose text starts with them.
    const Cardinal Now = GetTickCount();
    // A pause of over a second starts a new search. The unsigned subtraction stays correct when
    // the tick count wraps.
    if (Now - FSearchTick > 1000) FSearchText.clear();
    FSearchTick = Now;
    FSearchText += Key;
    const auto& R = Rows();
    const int N = static_cast<int>(R.size());
    // A single letter starts from the row after the selection, so pressing it again cycles through
    // matches. A longer prefix starts at the selection, so it keeps the current match. For
    // example, with "Apple" selected at row 3, "a" searches from row 4, and "ap" typed within a
    // second searches from row 3 and finds Apple again.
    const int From = std::max(RowOf(FSelected), 0) + (FSearchText.size() == 1 ? 1 : 0);
    for (int K = 0; K < N; ++K) {
        HTREEITEM I = R[(From + K) % N];
        // The match is a case-insensitive prefix of the display text.
        if (CompareText(Copy(GetItemText(I), 1, Length(FSearchText)), FSearchText) == 0) {
            SelectByUser(I);
            break;
        }
    }
    Key = 0;
}

// The tooltip is hidden, a running edit is committed and focus is taken before any press state is
// recorded. A click on a button toggles the item without selecting it. With TVS_FULLROWSELECT, a
// press anywhere on the row selects the item.
void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    HideToolTip();
    if (FEditItem) FinishEdit(false);
    if (CanFocus() && !Focused()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
    FPressItem = nullptr;
    FPressEdits = false;
    FPressPos = {X, Y};
    FDragReported = false;
    if (Button != mbLeft) return;
    UINT Flags = 0;
    HTREEITEM I = HitTest({X, Y}, Flags);
    if (!I) return;
    if (Flags & TVHT_ONITEMBUTTON) {
        ExpandByUser(I, TVE_TOGGLE);
        return;
    }
    if ((Flags & TVHT_ONITEM) || (FTreeStyle & TVS_FULLROWSELECT)) {
        // A double click's second press is no click on the selected label: it edits nothing.
        FPressEdits = I == FSelected && !IsDoubleClick(Button, Shift) && (Flags & TVHT_ONITEMLABEL) &&
                      (FTreeStyle & TVS_EDITLABELS);
        FPressItem = I;
        // Ended otherwise than by its release, the press edits no label and drags no item.
        ArmPressEnd(this, [this] {
            FPressItem = nullptr;
            FPressEdits = false;
            FDragReported = false;
        });
        // Selecting comes after arming, so the press state is already in place while the selection
        // changes.
        SelectByUser(I);
    }
}

void TCustomTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    // A right release is reported wherever it lands.
    if (Button == mbRight) {
        RightClickNotify();
        return;
    }
    if (Button != mbLeft || !FPressEdits) return;
    FPressEdits = false;
    UINT Flags = 0;
    // The label is edited only when the release lands on the same label and the item is still
    // selected. A vetoed or changed selection leaves it unedited.
    if (HitTest({X, Y}, Flags) == FPressItem && (Flags & TVHT_ONITEMLABEL) && FPressItem == FSelected)
        EditLabel(FPressItem);
}

void TCustomTreeView::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    // A drag starts once the pointer moves beyond the system drag distance from the press while
    // the left button is held. It is reported once per press.
    if (FPressItem && !FDragReported && Shift.Contains(ssLeft) && !(FTreeStyle & TVS_DISABLEDRAGDROP) &&
        (std::abs(X - FPressPos.X) >= GetSystemMetrics(SM_CXDRAG) ||
         std::abs(Y - FPressPos.Y) >= GetSystemMetrics(SM_CYDRAG))) {
        // A drag, not a click: the release does not edit the label.
        FDragReported = true;
        FPressEdits = false;
        HideToolTip();
        BeginDragNotify(FPressItem);
        return;
    }
    // Tooltips follow the pointer only while the left button is up.
    if (!Shift.Contains(ssLeft)) UpdateToolTip(X, Y);
    if (!(FTreeStyle & TVS_TRACKSELECT)) return;
    UINT Flags = 0;
    HTREEITEM I = HitTest({X, Y}, Flags);
    if (!(Flags & TVHT_ONITEM)) I = nullptr;
    if (I == FHotItem) return;
    // Both the old and the new hot rows are repainted.
    InvalidateItem(FHotItem);
    FHotItem = I;
    InvalidateItem(I);
}

void TCustomTreeView::CMMouseLeave(TMessage& Message) {
    TCustomControl::CMMouseLeave(Message);
    HideToolTip();
    if (!FHotItem) return;
    InvalidateItem(FHotItem);
    FHotItem = nullptr;
}

void TCustomTreeView::WMLButtonDblClk(TWMMouse& Message) {
    TCustomControl::WMLButtonDblClk(Message);
    UINT Flags = 0;
    HTREEITEM I = HitTest(Message.Pos(), Flags);
    // Double clicking on the row or the empty space to its right toggles the item. ExpandByUser
    // ignores items without children.
    if (I && (Flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT))) ExpandByUser(I, TVE_TOGGLE);
}

bool TCustomTreeView::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
    // Each notch the base handler leaves unhandled scrolls 3 rows, clamped by ScrollTo.
    ScrollTo(FTopIndex + 3, FHorzOffset);
    return true;
}

bool TCustomTreeView::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
    ScrollTo(FTopIndex - 3, FHorzOffset);
    return true;
}

// ---- Dragging and tooltips --------------------------------------------------------------------

bool TCustomTreeView::CreateDragImage(HTREEITEM Item, TCustomImageList* Into) {
    if (!Item || IsSpecial(Item) || !Into) return false;
    String Text = Item->Text;
    int Img = Item->Image, Sel = Item->SelectedImage;
    GetDispInfo(Item, Text, Img, Sel);
    // Room for the image is kept only when its index is valid.
    const bool HasImage = FImageList && Img >= 0 && Img < FImageList->Count();
    const int ImageW = HasImage ? FImageList->Width() + 1 : 0;
    const int W = ImageW + TextWidthOf(Item);
    const int H = ItemHeight();
    TBitmap B(W, H);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(Color());
    C->FillRect(TRect(0, 0, W, H));
    if (HasImage) FImageList->Draw(C, 0, (H - FImageList->Height()) / 2, Img);
    C->Font()->Assign(Font());
    C->Brush()->SetStyle(bsClear);
    C->TextOut(ImageW + 2, (H - C->TextHeight(Text)) / 2, Text);
    Into->SetSize(W, H);
    Into->Add(&B, nullptr);
    return true;
}

void TCustomTreeView::UpdateToolTip(int X, int Y) {
    UINT Flags = 0;
    HTREEITEM I = (FTreeStyle & TVS_NOTOOLTIPS) ? nullptr : HitTest({X, Y}, Flags);
    // A tip shows only over a label that is not being edited. Staying on the same item keeps the
    // existing tip.
    if (!(Flags & TVHT_ONITEMLABEL) || I == FEditItem) I = nullptr;
    if (I && I == FTipItem) return;
    HideToolTip();
    TRect T;
    // A tip is needed only when the label is cut off by a client edge.
    if (!I || !GetItemRect(I, T, true) || (T.Left >= 0 && T.Right <= ClientWidth())) return;
    String Text = GetItemText(I);
    // NeedToolTipText may change the text, and empty text shows no tip.
    NeedToolTipText(I, Text);
    if (Text.empty()) return;
    FTipItem = I;
    FToolTip = new THintWindow(this);
    // In place: the whole text in the tree's font, its letters over the item's own.
    FToolTip->Font()->Assign(Font());
    FToolTip->Canvas()->Font()->Assign(Font());
    TRect R = FToolTip->CalcHintRect(Screen->Width(), Text, nullptr);
    const TPoint P = ClientToScreen({T.Left, T.Top + (T.Height() - R.Height()) / 2});
    OffsetRect(R, P.X, P.Y);
    FToolTip->ActivateHint(R, Text);
}

void TCustomTreeView::HideToolTip() {
    FTipItem = nullptr;
    if (!FToolTip) return;
    // The pointer is cleared before the window is deleted, so anything reached during the deletion
    // finds no tip to hide.
    THintWindow* W = FToolTip;
    FToolTip = nullptr;
    delete W;
}
