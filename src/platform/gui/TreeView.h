#pragma once
// The tree view common control: a window that holds a hierarchy of items (text, a parameter of
// the owner's, image and state image numbers, selection, expansion, focus, cut and drop-highlight
// states), lays them out in rows, scrolls, hit-tests, navigates with the keys, edits labels in
// an edit box and paints them, with the Windows calls and their semantics as member functions.
//
// A descendant hears of the changes through the notification operations below (the tree view
// notifications of Windows: item expanding and expanded, selection changing and changed, begin
// and end label edit, delete item, get display info, right click, begin drag, tooltip text) and
// can take over the painting of every item through CustomDraw (the custom-draw stages, item
// states and answers).

#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"

#include <functional>
#include <memory>
#include <vector>

struct TTreeItemRec;
using HTREEITEM = TTreeItemRec*;

// Insert-after places and the root.
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

// Window styles.
enum : Cardinal {
    TVS_HASBUTTONS = 0x0001,
    TVS_HASLINES = 0x0002,
    TVS_LINESATROOT = 0x0004,
    TVS_EDITLABELS = 0x0008,
    TVS_DISABLEDRAGDROP = 0x0010,
    TVS_SHOWSELALWAYS = 0x0020,
    TVS_RTLREADING = 0x0040,
    TVS_NOTOOLTIPS = 0x0080,
    TVS_CHECKBOXES = 0x0100,
    TVS_TRACKSELECT = 0x0200,
    TVS_SINGLEEXPAND = 0x0400,
    TVS_FULLROWSELECT = 0x1000,
};

// Item states.
enum : UINT {
    TVIS_FOCUSED = 0x0001,
    TVIS_SELECTED = 0x0002,
    TVIS_CUT = 0x0004,
    TVIS_DROPHILITED = 0x0008,
    TVIS_BOLD = 0x0010,
    TVIS_EXPANDED = 0x0020,
    TVIS_EXPANDEDONCE = 0x0040,
    TVIS_OVERLAYMASK = 0x0F00,
    TVIS_STATEIMAGEMASK = 0xF000,
};
inline UINT INDEXTOSTATEIMAGEMASK(int I) {
    return static_cast<UINT>(I) << 12;
}
inline UINT INDEXTOOVERLAYMASK(int I) {
    return static_cast<UINT>(I) << 8;
}

// GetNextItem codes.
enum : UINT {
    TVGN_ROOT = 0x0,
    TVGN_NEXT = 0x1,
    TVGN_PREVIOUS = 0x2,
    TVGN_PARENT = 0x3,
    TVGN_CHILD = 0x4,
    TVGN_FIRSTVISIBLE = 0x5,
    TVGN_NEXTVISIBLE = 0x6,
    TVGN_PREVIOUSVISIBLE = 0x7,
    TVGN_DROPHILITE = 0x8,
    TVGN_CARET = 0x9,
    TVGN_LASTVISIBLE = 0xA,
};

// Expand actions.
enum : UINT {
    TVE_COLLAPSE = 0x0001,
    TVE_EXPAND = 0x0002,
    TVE_TOGGLE = 0x0003,
    TVE_COLLAPSERESET = 0x8000,
};

// Hit-test flags.
enum : UINT {
    TVHT_NOWHERE = 0x0001,
    TVHT_ONITEMICON = 0x0002,
    TVHT_ONITEMLABEL = 0x0004,
    TVHT_ONITEMINDENT = 0x0008,
    TVHT_ONITEMBUTTON = 0x0010,
    TVHT_ONITEMRIGHT = 0x0020,
    TVHT_ONITEMSTATEICON = 0x0040,
    TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON,
    TVHT_ABOVE = 0x0100,
    TVHT_BELOW = 0x0200,
    TVHT_TORIGHT = 0x0400,
    TVHT_TOLEFT = 0x0800,
};

// Custom draw: the stages, the item states and the answers.
enum : Cardinal {
    CDDS_PREPAINT = 0x00001,
    CDDS_POSTPAINT = 0x00002,
    CDDS_ITEM = 0x10000,
    CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT,
    CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT,
};
enum : UINT {
    CDIS_SELECTED = 0x0001,
    CDIS_GRAYED = 0x0002,
    CDIS_DISABLED = 0x0004,
    CDIS_CHECKED = 0x0008,
    CDIS_FOCUS = 0x0010,
    CDIS_DEFAULT = 0x0020,
    CDIS_HOT = 0x0040,
    CDIS_MARKED = 0x0080,
    CDIS_INDETERMINATE = 0x0100,
};
enum : Cardinal {
    CDRF_DODEFAULT = 0x00,
    CDRF_SKIPDEFAULT = 0x04,
    CDRF_NOTIFYPOSTPAINT = 0x10,
    CDRF_NOTIFYITEMDRAW = 0x20,
};

// One custom-draw step: Canvas is the paint's canvas; Rect the client area (pre- and post-paint)
// or the item's row, which the item step may change to the rectangle it drew into.
struct TTVCustomDraw {
    Cardinal DrawStage = 0;
    TCanvas* Canvas = nullptr;
    TRect Rect;
    HTREEITEM Item = nullptr;
    UINT ItemState = 0;
    LPARAM ItemParam = 0;
    int Level = 0;
    TColor ClrText = clWindowText;
    TColor ClrTextBk = clWindow;
};

// Compares two items' parameters for SortChildrenCB: negative, 0 or positive.
using TTVCompareFunc = std::function<int(LPARAM Param1, LPARAM Param2)>;

class TTreeEditBox;
class THintWindow;

class TCustomTreeView : public TCustomControl {
    DECLARE_CLASS(TCustomTreeView, TCustomControl)
public:
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;
    // Its label edit is placed on it.
    bool HostsWhatIsPlacedOnIt() const override { return true; }

    // The TVS_* styles; a change lays the rows out again.
    Cardinal TreeStyle() const { return FTreeStyle; }
    void SetTreeStyle(Cardinal Value);
    void SetTreeStyleBits(Cardinal Bits, bool On);

    // ---- Items ----
    // A new item under Parent (TVI_ROOT or none: the top level), after InsertAfter (an item of
    // Parent, TVI_FIRST or TVI_LAST). Text is kept by the window; the owner may answer its own
    // text through GetDispText. Null when InsertAfter is no child of Parent.
    HTREEITEM InsertItem(HTREEITEM Parent, HTREEITEM InsertAfter, const String& Text, LPARAM Param,
                         int Image = 0, int SelectedImage = 0);
    // Deletes the item and its children (children first, each told by DeleteItemNotify);
    // TVI_ROOT deletes all. False for none.
    bool DeleteItem(HTREEITEM Item);
    bool DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    HTREEITEM GetNextItem(HTREEITEM Item, UINT Code) const;
    HTREEITEM GetRoot() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChild(HTREEITEM Item) const { return GetNextItem(Item, TVGN_CHILD); }
    HTREEITEM GetNextSibling(HTREEITEM Item) const { return GetNextItem(Item, TVGN_NEXT); }
    HTREEITEM GetPrevSibling(HTREEITEM Item) const { return GetNextItem(Item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM Item) const { return GetNextItem(Item, TVGN_PARENT); }
    HTREEITEM GetSelection() const { return FSelected; }
    HTREEITEM GetDropHilight() const { return FDropHilite; }
    HTREEITEM GetFirstVisible() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
    int GetCount() const { return FCount; }
    // The items that fit whole into the client area.
    int GetVisibleCount() const;
    int ItemLevel(HTREEITEM Item) const;

    String GetItemText(HTREEITEM Item) const;
    void SetItemText(HTREEITEM Item, const String& Text);
    LPARAM GetItemParam(HTREEITEM Item) const;
    void SetItemParam(HTREEITEM Item, LPARAM Param);
    int GetItemImage(HTREEITEM Item) const;
    int GetItemSelectedImage(HTREEITEM Item) const;
    void SetItemImage(HTREEITEM Item, int Image, int SelectedImage);
    // The TVIS_* states in Mask.
    UINT GetItemState(HTREEITEM Item, UINT Mask) const;
    // Sets the TVIS_* states in Mask to those of State (selection, expansion and the drop target
    // go through SelectItem and Expand semantics are not applied: the bits are stored).
    bool SetItemState(HTREEITEM Item, UINT State, UINT Mask);
    // Whether the item shows an expand button: it has children, or was said to have.
    bool ItemHasChildren(HTREEITEM Item) const;
    void SetItemHasChildren(HTREEITEM Item, bool Value);
    // Asks the owner for the text and images again and repaints the item.
    void ItemChanged(HTREEITEM Item);

    // ---- Expansion, selection, scrolling ----
    // TVE_EXPAND, TVE_COLLAPSE, TVE_TOGGLE (with TVE_COLLAPSERESET: the children are deleted).
    // As on Windows the owner is not told: only what the user does (buttons, double clicks,
    // keys) goes through ItemExpanding and ItemExpanded. A collapse that hides the selected
    // item selects the collapsed one. False when nothing changed.
    bool Expand(HTREEITEM Item, UINT Action);
    // TVGN_CARET selects (ItemSelChanging may refuse), TVGN_DROPHILITE marks the drop target,
    // TVGN_FIRSTVISIBLE scrolls the item to the top. Null clears.
    bool SelectItem(HTREEITEM Item, UINT Code = TVGN_CARET);
    // Expands the ancestors and scrolls the item into view.
    bool EnsureVisible(HTREEITEM Item);
    // The item's row (or with TextOnly the rectangle of its text) in client coordinates; false
    // when the item does not show (a collapsed ancestor).
    bool GetItemRect(HTREEITEM Item, TRect& Rect, bool TextOnly) const;
    HTREEITEM HitTest(const TPoint& Point, UINT& Flags) const;
    int Indent() const { return FIndent; }
    void SetIndent(int Value);
    int ItemHeight() const;
    // The first visible row's number among the visible rows.
    int TopIndex() const { return FTopIndex; }
    int HorzOffset() const { return FHorzOffset; }

    // Sorts the children of Parent (TVI_ROOT: the top level) by Compare, stable; Recurse also
    // sorts deeper. Without Compare the texts are compared.
    bool SortChildrenCB(HTREEITEM Parent, const TTVCompareFunc& Compare, bool Recurse = false);

    // The image lists: Images for the item images, StateImages for the state images (state 1
    // and above, from the state bits).
    TCustomImageList* ImageList() const { return FImageList; }
    void SetImageList(TCustomImageList* Value);
    TCustomImageList* StateImageList() const { return FStateImageList; }
    void SetStateImageList(TCustomImageList* Value);

    // ---- Label editing ----
    // Starts editing the item's label (BeginLabelEdit may refuse); the edit box or null.
    TCustomEdit* EditLabel(HTREEITEM Item);
    // Ends the label edit, keeping or discarding the text.
    bool EndEditLabelNow(bool Cancel);
    TCustomEdit* GetEditControl() const;
    HTREEITEM EditingItem() const { return FEditItem; }

    // Turns painting off while many items change (counted); turning it on repaints.
    void SetRedraw(bool Value);
    // The whole window but its scroll bars, which paint themselves when they change.
    void Invalidate() override;

    // ---- Dragging and tooltips ----
    // A picture of the item as the window shows it unselected (its image and its text) made the
    // one image of Into, which takes its size; false for none (Into is left as it was).
    bool CreateDragImage(HTREEITEM Item, TCustomImageList* Into);
    // The tooltip that shows the whole text of an item whose text the window cuts off, while the
    // pointer rests on it (not with TVS_NOTOOLTIPS); null while none shows.
    THintWindow* GetToolTips() const { return FToolTip; }

protected:
    // ---- Notifications (the owner's answers) ----
    // The text and images shown (get display info); by default those stored.
    virtual void GetDispInfo(HTREEITEM Item, String& Text, int& Image, int& SelectedImage);
    virtual bool ItemExpanding(HTREEITEM /*Item*/, bool /*Expanding*/) { return true; }
    virtual void ItemExpanded(HTREEITEM /*Item*/, bool /*Expanded*/) {}
    virtual bool SelChanging(HTREEITEM /*Old*/, HTREEITEM /*New*/) { return true; }
    virtual void SelChanged(HTREEITEM /*Old*/, HTREEITEM /*New*/) {}
    virtual bool BeginLabelEdit(HTREEITEM /*Item*/) { return true; }
    // Text: the edited text, null when the edit was cancelled. True keeps the text as the item's.
    virtual bool EndLabelEdit(HTREEITEM /*Item*/, const String* /*Text*/) { return true; }
    // The item is about to go (its children went before it).
    virtual void DeleteItemNotify(HTREEITEM /*Item*/, LPARAM /*Param*/) {}
    // The right button went up over the control; true: handled (no context menu of the window).
    virtual bool RightClickNotify() { return false; }
    // The edit box moved or resized; the owner may put it elsewhere.
    virtual void EditBoxPlaced(TCustomEdit* /*Edit*/) {}
    // The painting of each stage: CDRF_* answers (see TTVCustomDraw).
    virtual Cardinal CustomDraw(TTVCustomDraw& /*CD*/) { return CDRF_DODEFAULT; }
    // The left button went down on the item and the pointer moved the drag distance with it
    // held (not with TVS_DISABLEDRAGDROP); the press selected the item.
    virtual void BeginDragNotify(HTREEITEM /*Item*/) {}
    // The tooltip about to show for the item: Text comes as the item's text and may be changed.
    virtual void NeedToolTipText(HTREEITEM /*Item*/, String& /*Text*/) {}

    // The window's own painting of an item (lines, button, images, text, selection).
    void DefaultDrawItem(TCanvas* C, HTREEITEM Item, const TRect& Row, UINT State);
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void Resize() override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message) override;
    bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
    bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;
    void WMLButtonDblClk(TWMMouse& Message) override;
    void WMGetDlgCode(TWMGetDlgCode& Message) override;
    void WMSetFocus(TWMSetFocus& Message) override;
    void WMKillFocus(TWMKillFocus& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Repaints one item's row (nothing when it does not show).
    void InvalidateItem(HTREEITEM Item);

private:
    friend class TTreeEditBox;
    Cardinal FTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
    std::unique_ptr<TTreeItemRec> FRoot;
    int FCount = 0;
    HTREEITEM FSelected = nullptr;
    HTREEITEM FDropHilite = nullptr;
    int FIndent = 19;
    int FTopIndex = 0;
    int FHorzOffset = 0;
    int FRedrawOff = 0;
    TCustomImageList* FImageList = nullptr;
    TCustomImageList* FStateImageList = nullptr;
    TTreeEditBox* FEdit = nullptr;
    HTREEITEM FEditItem = nullptr;
    HTREEITEM FHotItem = nullptr;   // under the mouse, with TVS_TRACKSELECT
    mutable int FItemHeight = -1;   // from the font, measured when first needed
    HTREEITEM FPressItem = nullptr; // the item pressed on, selected before the press
    bool FPressEdits = false;
    TPoint FPressPos; // where the left button went down, for the drag distance
    bool FDragReported = false;
    THintWindow* FToolTip = nullptr;
    HTREEITEM FTipItem = nullptr; // the item the tooltip is for
    String FSearchText;           // typed letters of the incremental search
    Cardinal FSearchTick = 0;
    // The visible rows in display order, rebuilt when the shape changed.
    mutable std::vector<HTREEITEM> FRows;
    mutable bool FRowsValid = false;
    mutable unsigned FRowStamp = 0; // items whose stamp matches know their row
    mutable int FMaxWidth = 0;      // widest row (from the texts measured), for the horizontal bar

    const std::vector<HTREEITEM>& Rows() const;
    int RowOf(HTREEITEM Item) const;
    void ShapeChanged();
    void UpdateScrollBars();
    void ScrollTo(int TopIndex, int HorzOffset);
    void ScrollMessage(bool Vert, int Code);
    int LevelOffset(HTREEITEM Item) const;
    int TextLeft(HTREEITEM Item) const;
    int TextWidthOf(HTREEITEM Item) const;
    bool ShowsStateImage(HTREEITEM Item) const;
    void DeleteRec(HTREEITEM Item);
    bool IsAncestor(HTREEITEM Ancestor, HTREEITEM Item) const;
    void SelectByUser(HTREEITEM Item);
    bool ExpandByUser(HTREEITEM Item, UINT Action);
    void CollapseOthers(HTREEITEM Item);
    void FinishEdit(bool Cancel);
    void UpdateToolTip(int X, int Y);
    void HideToolTip();
};

// The tree view as a control of its own, with the styles as properties.
class TTreeView : public TCustomTreeView {
    DECLARE_CLASS(TTreeView, TCustomTreeView)
public:
    explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};
