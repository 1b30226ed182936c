/*
 * A tree control built on the layer's tree window. TdaCustomTreeView owns one TdaTreeNodes
 * collection. Each TdaTreeNode holds the handle of its window item, its own text, data, image
 * numbers and check state, and reaches the window back through its owner. The window's
 * notifications come in as HTREEITEM handles, and the control turns them into nodes with NodeOf.
 * Painting goes through CustomDraw, which hands each item to PaintNode between the
 * BeginCustomPaint and EndCustomPaint hooks. Multi-selection keeps a flag on each node beside the
 * control's list, and the node stream keeps one fixed-size record per node through WriteRecord and
 * ReadRecord.
 */
#pragma once
// The library's tree view: a node object per item of the layer's tree view window, check boxes
// and radio groups with a third greyed state, multi-selection, link nodes, delayed change
// notification, its own painting of every item and its own hint window; and the node stream
// that keeps the nodes in files and form data.

#include "platform/base/Streams.h"
#include "platform/base/Variant.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TreeView.h"

#include <functional>
#include <memory>
#include <vector>

DECLARE_EXCEPTION(ETreeViewError, Exception)

DECLARE_ENUM(TdaTreeViewOption, Byte, datvoExpandOnDblClk, datvoExpandButtons3D, datvoFlatCheckBoxes,
             datvoHideSelection, datvoRowSelect, datvoShowButtons, datvoShowLines, datvoShowRoot,
             datvoHotTrack, datvoAutoURL, datvoToolTips, datvoEditText, datvo3StateCheckbox)
using TdaTreeViewOptions = TSet<TdaTreeViewOption>;
// How a node uses its state slot: datvctRadioGroup makes IsRadioGroup true and DrawCheck then
// draws a radio button instead of a check box; with datvctNone the slot shows a state image unless
// the multi-select check box is needed.
DECLARE_ENUM(TdaTreeViewCheckboxType, Byte, datvctNone, datvctCheckbox, datvctRadioGroup)
DECLARE_ENUM(TdaSortType, Byte, datstNone, datstData, datstText, datstBoth)
DECLARE_ENUM(TdaHitTest, Byte, dahtAbove, dahtBelow, dahtNowhere, dahtOnItem, dahtOnButton, dahtOnIcon,
             dahtOnIndent, dahtOnLabel, dahtOnRight, dahtOnStateIcon, dahtToLeft, dahtToRight)
using TdaHitTests = TSet<TdaHitTest>;
// The bit layout of the custom-draw item state (CDIS_*), so the window's word passes unchanged.
DECLARE_ENUM(TdaItemState, Byte, daisSelected, daisGrayed, daisDisabled, daisChecked, daisFocused,
             daisDefault, daisHot, daisMarked, daisIndeterminate)
using TdaItemStates = TSet<TdaItemState>;
// The kind of change passed to OnItemChange; the new value comes as a Variant, so the one event
// type carries a text and an image number alike.
DECLARE_ENUM(TdaItemChangeAction, Byte, icaAdd, icaDelete, icaText, icaImageIndex)
DECLARE_ENUM(TdaNodeAttachMode, Byte, danaAdd, danaAddFirst, danaAddChild, danaAddChildFirst, danaInsert,
             danaInsertAfter)
DECLARE_ENUM(TdaStoreData, Byte, sdStoreText, sdStoreData1, sdStoreData2)

class TdaCustomTreeView;
class TdaTreeNodes;
class TdaTreeNode;

using TdaTVChangingEvent = std::function<void(TObject* Sender, TdaTreeNode* Node, bool& Allow)>;
using TdaTVChangedEvent = std::function<void(TObject* Sender, TdaTreeNode* Node)>;
using TdaTVEditedEvent = std::function<void(TObject* Sender, TdaTreeNode* Node, String& S)>;
using TdaTVCompareEvent =
    std::function<void(TObject* Sender, TdaTreeNode* Node1, TdaTreeNode* Node2, LPARAM Data, int& Compare)>;
using TdaTVMouseEvent = std::function<void(TObject* Sender, TdaTreeNode* Node, TMouseButton Button,
                                           TShiftState Shift, int X, int Y)>;
using TdaTVMouseMoveEvent =
    std::function<void(TObject* Sender, TdaTreeNode* Node, TShiftState Shift, int X, int Y)>;
using TdaTVCalcNodeAttributesEvent =
    std::function<void(TObject* Sender, TdaTreeNode* Node, TdaItemStates State)>;
using TdaTVDrawTextEvent = std::function<void(TObject* Sender, TdaTreeNode* Node, TRect ARect,
                                              TdaItemStates AItemState, bool& DefaultDrawing)>;
using TdaTVItemChangeEvent = std::function<void(TObject* Sender, TdaTreeNode* Node,
                                                TdaItemChangeAction Action, const Variant& NewValue)>;
using TdaTVCompareProc = std::function<int(TdaTreeNode* Node1, TdaTreeNode* Node2, LPARAM Data)>;

// ---- Nodes ------------------------------------------------------------------------------------

class TdaTreeNode : public TPersistent {
    DECLARE_CLASS(TdaTreeNode, TPersistent)
public:
    explicit TdaTreeNode(TdaTreeNodes* AOwner = nullptr);
    ~TdaTreeNode() override;

    // The size of the fixed record of the node stream.
    virtual int GetNodeInfoSize() const { return 294; }
    // ReadData and WriteData handle one node's record, with Info a byte buffer the caller passes
    // in for the record's fixed part; a subclass that overrides one of the pair has to keep the
    // other reading exactly what it writes.
    virtual void ReadData(TStream* Stream, std::vector<Byte>& Info);
    virtual void WriteData(TStream* Stream, std::vector<Byte>& Info);
    virtual void RepaintRow();
    virtual void MoveTo(TdaTreeNode* Destination, TdaNodeAttachMode Mode);
    void Assign(TPersistent* Source) override;

    TdaTreeNodes* Owner() const { return FOwner; }
    TdaCustomTreeView* TreeView() const;
    HTREEITEM ItemId() const { return FItemId; }
    HWND Handle() const;
    int AbsoluteIndex() const;
    int Count() const;
    int Index() const;
    int Level() const;
    TdaTreeNode* Parent() const;
    bool Deleting() const { return FDeleting; }
    bool IsVisible() const;
    TdaTreeNode* Item(int Index) const;

    String Text() const { return FText; }
    void SetText(const String& Value);
    // Free text slots beside Data. With datvoAutoURL, a non-empty StringData makes both PaintNode
    // and the hint window show the node as a link, underlined and blue.
    String StringData, StringData2;
    LPARAM Data() const { return FData; }
    void SetData(LPARAM Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value);
    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int Value);
    int OverlayIndex() const { return FOverlayIndex; }
    void SetOverlayIndex(int Value);
    int StateIndex() const { return FStateIndex; }
    // SetStateIndex keeps the node's own number, while GetStateIndex reads what the window item
    // holds. PaintNode compares the window's number with StateIndex clamped to zero and calls
    // SetStateIndex again when they differ, so the default of -1 matches a window value of 0.
    void SetStateIndex(int Value);
    // The window's state image number of the node.
    int GetStateIndex() const;
    TdaTreeViewCheckboxType CheckboxType() const { return FCheckboxType; }
    void SetCheckboxType(TdaTreeViewCheckboxType Value);
    bool IsRadioGroup() const { return FCheckboxType == datvctRadioGroup; }
    bool Checked() const { return FChecked; }
    void SetChecked(bool Value);
    bool Grayed() const { return FGrayed; }
    // Classic painting shows a greyed node with the inactive look for either kind. With themes
    // only a check box shows it; a radio button takes the disabled look only from a disabled tree.
    void SetGrayed(bool Value);
    bool MultiSelected() const { return FMultiSelected; }
    // The node's own multi-selection flag, apart from the window's single Selected state; while
    // multi-select is enabled, PaintNode highlights by this flag alone.
    void SetMultiSelected(bool Value);
    // Held by the window item.
    bool Cut() const;
    void SetCut(bool Value);
    bool DropTarget() const;
    void SetDropTarget(bool Value);
    bool Focused() const;
    void SetFocused(bool Value);
    bool Selected() const;
    void SetSelected(bool Value);
    bool Expanded() const;
    void SetExpanded(bool Value);
    bool HasChildren() const;
    void SetHasChildren(bool Value);

    TdaTreeNode* GetFirstChild() const;
    TdaTreeNode* GetLastChild() const;
    TdaTreeNode* GetNext() const;
    TdaTreeNode* GetPrev() const;
    TdaTreeNode* GetNextSibling() const;
    TdaTreeNode* GetPrevSibling() const;
    TdaTreeNode* GetNextVisible() const;
    TdaTreeNode* GetPrevVisible() const;
    // Both answer null for a null Value rather than starting at the first or last child.
    TdaTreeNode* GetNextChild(TdaTreeNode* Value) const { return Value ? Value->GetNextSibling() : nullptr; }
    TdaTreeNode* GetPrevChild(TdaTreeNode* Value) const { return Value ? Value->GetPrevSibling() : nullptr; }
    int IndexOf(TdaTreeNode* Value) const;
    bool HasAsParent(TdaTreeNode* Value) const;
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    void MakeVisible();
    bool EditText();
    void EndEdit(bool Cancel);
    TRect DisplayRect(bool TextOnly) const;
    // Alphabetical sorting is CustomSort with no compare procedure and data 0.
    bool AlphaSort() { return CustomSort(nullptr, 0); }
    bool CustomSort(const TdaTVCompareProc& SortProc, LPARAM Data);
    void Delete();
    void DeleteChildren();

    Variant Patch;

protected:
    virtual String GetSortText() const { return FText; }
    int FInfoSize = 0; // the size field of the last record read

private:
    friend class TdaTreeNodes;
    friend class TdaCustomTreeView;
    friend class TdaTVMultiSelectAttributes;
    bool FMultiSelected = false;
    TdaTreeViewCheckboxType FCheckboxType = datvctNone;
    bool FChecked = false;
    TdaTreeNodes* FOwner;
    String FText;
    LPARAM FData = 0;
    HTREEITEM FItemId = nullptr;
    // A value of -1 means none for the overlay and state numbers. PaintNode draws an overlay only
    // from 0 up and a state image only from 1 up, while image 0 and selected image 0 are real list
    // entries.
    int FImageIndex = 0, FSelectedIndex = 0, FOverlayIndex = -1, FStateIndex = -1;
    bool FDeleting = false;
    bool FInTree = false;
    bool FGrayed = false;

    TCustomTreeView* Window() const;
    TdaTreeNode* NodeOf(HTREEITEM I) const;
    void SortSiblings();
    // One record of the node stream, without the node's children.
    void ReadRecord(TStream* Stream, std::vector<Byte>& Info, int& Children, bool& Expanded);
    void WriteRecord(TStream* Stream, std::vector<Byte>& Info);
};

// The node collection a tree view owns: adding, inserting, deleting and finding nodes, lookup by
// absolute index, update bracketing, and the node stream.
class TdaTreeNodes : public TPersistent {
    DECLARE_CLASS(TdaTreeNodes, TPersistent)
public:
    explicit TdaTreeNodes(TdaCustomTreeView* AOwner = nullptr);
    ~TdaTreeNodes() override;

    TdaCustomTreeView* Owner() const { return FOwner; }
    int Count() const;
    HWND Handle() const;
    // The node at an absolute index (display order through all nodes); ETreeViewError
    // "Invalid index" when there is none.
    TdaTreeNode* Item(int Index) const;

    TdaTreeNode* Add(TdaTreeNode* Node, const String& S) { return AddObject(Node, S, 0); }
    // Each plain form above (Add, AddFirst, AddChild, AddChildFirst, Insert) passes 0 as the data
    // of its Object form.
    TdaTreeNode* AddObject(TdaTreeNode* Node, const String& S, LPARAM Ptr);
    TdaTreeNode* AddFirst(TdaTreeNode* Node, const String& S) { return AddObjectFirst(Node, S, 0); }
    TdaTreeNode* AddObjectFirst(TdaTreeNode* Node, const String& S, LPARAM Ptr);
    TdaTreeNode* AddChild(TdaTreeNode* Node, const String& S) { return AddChildObject(Node, S, 0); }
    TdaTreeNode* AddChildObject(TdaTreeNode* Node, const String& S, LPARAM Ptr);
    TdaTreeNode* AddChildFirst(TdaTreeNode* Node, const String& S) { return AddChildObjectFirst(Node, S, 0); }
    TdaTreeNode* AddChildObjectFirst(TdaTreeNode* Node, const String& S, LPARAM Ptr);
    TdaTreeNode* Insert(TdaTreeNode* Node, const String& S) { return InsertObject(Node, S, 0); }
    TdaTreeNode* InsertObject(TdaTreeNode* Node, const String& S, LPARAM Ptr);
    void Delete(TdaTreeNode* Node);
    void Clear();
    TdaTreeNode* GetFirstNode() const;
    TdaTreeNode* GetNode(HTREEITEM ItemId) const;
    void BeginUpdate();
    void EndUpdate();
    void Assign(TPersistent* Source) override;
    // Form definitions keep the nodes: "StreamVersion" and "Data" (the node stream).
    void DefineProperties(TFiler* Filer) override;
    TdaTreeNode* FindNode(const String& SearchText, bool VisibleOnly) const;
    TdaTreeNode* FindNodeInfo(const String& SearchText, bool VisibleOnly, TdaStoreData StoreDataUsing) const;

    // The node stream. Reading checks the whole stream first and refuses a damaged one (short,
    // counts or sizes that do not fit) with EReadError before anything changes.
    void WriteNodes(TStream* Stream);
    void ReadNodes(TStream* Stream);

private:
    friend class TdaTreeNode;
    friend class TdaCustomTreeView;
    TdaCustomTreeView* FOwner;
    int FUpdateCount = 0;
    // A memo for Item's absolute-index walk. It is mutable so the const lookup can update it, and
    // ClearCache drops the node and the index together, so one never outlives the other.
    mutable TdaTreeNode* FCacheNode = nullptr;
    mutable int FCacheIndex = -1;
    bool FInDestroy = false;

    // After is a window item handle, not a node: the insert position is given in the window's own
    // terms.
    TdaTreeNode* InternalAdd(TdaTreeNode* Parent, HTREEITEM After, const String& S, LPARAM Ptr);
    void ClearCache() const {
        FCacheNode = nullptr;
        FCacheIndex = -1;
    }
    void ReadNode(TStream* Stream, TdaTreeNode* Parent);
};

// ---- The control ------------------------------------------------------------------------------

class TdaTVMultiSelectAttributes : public TPersistent {
    DECLARE_CLASS(TdaTVMultiSelectAttributes, TPersistent)
public:
    // Multi-selection settings of one tree. Multi-select starts off, and auto-unselect and the
    // check box start on, at level 0.
    explicit TdaTVMultiSelectAttributes(TPersistent* AOwner);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool AutoUnselect() const { return FAutoUnselect; }
    void SetAutoUnselect(bool Value) { FAutoUnselect = Value; }
    int MultiSelectLevel() const { return FMultiSelectLevel; }
    void SetMultiSelectLevel(int Value);
    bool MultiSelectCheckbox() const { return FMultiSelectCheckbox; }
    void SetMultiSelectCheckbox(bool Value);
    void Assign(TPersistent* Source) override;

private:
    static void Published(TPublisher<TdaTVMultiSelectAttributes>& P);
    // The tree these settings belong to. SetAutoUnselect only stores its flag, while the setters
    // with out-of-line bodies can reach the tree through this.
    TdaCustomTreeView* FTree;
    // PaintNode's colour choice, its fill and DrawLinesAndButton's line length all branch on this
    // flag.
    bool FEnabled = false;
    bool FAutoUnselect = true;
    int FMultiSelectLevel = 0;
    bool FMultiSelectCheckbox = true;
};

// Hint that shows a node's whole text when the text runs past the tree's client area; Paint draws
// the caption in the tree's font and, for a link node, in the link style.
class TdaTreeHintWindow : public THintWindow {
    DECLARE_CLASS(TdaTreeHintWindow, THintWindow)
public:
    explicit TdaTreeHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}
    // Set by CreateNodeHintWindow; Paint checks it for null before using it.
    TdaTreeNode* Node = nullptr;

protected:
    void Paint() override;
};

// The control over the window: it keeps the node collection, the options and colours, the
// multi-selection list, and the state for hot tracking, expand-button tracking, the node hint,
// drags and delayed change.
class TdaCustomTreeView : public TCustomTreeView {
    DECLARE_CLASS(TdaCustomTreeView, TCustomTreeView)
public:
    explicit TdaCustomTreeView(TComponent* AOwner);
    ~TdaCustomTreeView() override;

    TdaTreeNodes* Items() const { return FItems.get(); }
    // Hands Value to the owned collection's Assign; FItems stays the collection the control owns.
    void SetItems(TdaTreeNodes* Value) { FItems->Assign(Value); }
    TdaTreeViewOptions Options() const { return FOptions; }
    void SetOptions(TdaTreeViewOptions Value);
    bool AutoExpand() const { return FAutoExpand; }
    void SetAutoExpand(bool Value);
    // bsSingle: a border (sunken with Ctl3D); bsNone: none. A change recreates the window.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    int ChangeDelay() const;
    void SetChangeDelay(int Value);
    bool DisableThemes() const { return FDisableThemes; }
    void SetDisableThemes(bool Value);
    // Images maps onto the base control's image list, while StateImages has a field of its own.
    TCustomImageList* Images() const { return ImageList(); }
    void SetImages(TCustomImageList* Value) { SetImageList(Value); }
    TCustomImageList* StateImages() const { return FStateImages; }
    void SetStateImages(TCustomImageList* Value);
    TColor InactiveFocusColor() const { return FInactiveFocusColor; }
    void SetInactiveFocusColor(TColor Value);
    TColor LineColor() const { return FLineColor; }
    void SetLineColor(TColor Value);
    TdaTVMultiSelectAttributes* MultiSelectAttributes() const { return FMultiSelectAttributes.get(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool RightClickSelects() const { return FRightClickSelects; }
    void SetRightClickSelects(bool Value) { FRightClickSelects = Value; }
    TdaSortType SortType() const { return FSortType; }
    void SetSortType(TdaSortType Value);
    bool StreamExpandedNode() const { return FStreamExpandedNode; }
    void SetStreamExpandedNode(bool Value) { FStreamExpandedNode = Value; }
    bool UsePaintBuffering() const { return FUsePaintBuffering; }
    void SetUsePaintBuffering(bool Value) { FUsePaintBuffering = Value; }
    int StreamVersion() const { return FStreamVersion; }

    TdaTreeNode* Selected() const;
    void SetSelected(TdaTreeNode* Value);
    TdaTreeNode* TopItem() const;
    void SetTopItem(TdaTreeNode* Value);
    TdaTreeNode* DropTarget() const;
    void SetDropTarget(TdaTreeNode* Value);
    TdaTreeNode* RightClickNode() const { return FRightClickNode; }
    int MultiSelectListCount() const { return static_cast<int>(FMultiSelectList.size()); }
    // Uses at(), so an index outside 0 to MultiSelectListCount() - 1 throws std::out_of_range.
    TdaTreeNode* MultiSelectList(int Index) const { return FMultiSelectList.at(Index); }
    // The node whose hint shows, if any.
    TdaTreeHintWindow* NodeHintWindow() const { return FHintWindow; }
    // The picture of the dragged node while a drag that started here runs, else null.
    TDragImageList* GetDragImages() const;

    bool AlphaSort();
    bool CustomSort(const TdaTVCompareProc& SortProc, LPARAM Data);
    TdaTreeNode* GetNodeAt(int X, int Y) const;
    TdaHitTests GetHitTestInfoAt(int X, int Y) const;
    void FullExpand();
    void FullCollapse();
    // True while the base control has a label edit control open.
    bool IsEditing() const { return GetEditControl() != nullptr; }
    void ResetStateImages();
    void UnselectAll();
    void InvalidateNode(TdaTreeNode* Node);
    TdaTreeNode* GetFirstSibling(TdaTreeNode* Node) const;
    // PaintNode asks this for every node. A yes forces state index 1 and draws a check box, even
    // when the node's CheckboxType is datvctNone.
    bool MultiSelectCheckboxNeeded(TdaTreeNode* Node) const;
    void LoadFromFile(const String& FileName);
    void LoadFromStream(TStream* Stream);
    // Written whole through a temporary file beside it.
    void SaveToFile(const String& FileName);
    void SaveToStream(TStream* Stream);

    TdaTVChangingEvent OnChanging, OnExpanding, OnCollapsing, OnEditing;
    TdaTVChangedEvent OnChange, OnExpanded, OnCollapsed, OnDeletion, OnGetImageIndex, OnGetSelectedIndex,
        OnToggleCheckbox;
    TdaTVEditedEvent OnEdited;
    TdaTVCompareEvent OnCompare;
    TdaTVMouseEvent OnMouseDownNode, OnMouseUpNode, OnDblClickNode;
    TdaTVMouseMoveEvent OnMouseMoveNode;
    TdaTVCalcNodeAttributesEvent OnCalcNodeAttributes;
    TdaTVDrawTextEvent OnDrawText;
    TdaTVItemChangeEvent OnItemChange;
    Variant Patch;

protected:
    friend class TdaTreeNode;
    friend class TdaTreeNodes;
    friend class TdaTVMultiSelectAttributes;
    // The node class's factory.
    virtual TdaTreeNode* CreateNode();
    virtual void GetImageIndex(TdaTreeNode* Node);
    virtual void GetSelectedIndex(TdaTreeNode* Node);
    virtual void SetNodeMultiSelected(TdaTreeNode* Node, bool Value, bool Repaint);
    virtual bool IsNodeInView(TdaTreeNode* Node, bool TopEdge) const;
    // PaintNode calls this with DefaultDrawing set to true and draws the text itself only if it is
    // still true afterwards. The rectangle is already inset by 2 on the left and 1 on the other
    // sides.
    virtual void DoDrawText(TdaTreeNode* Node, TRect ARect, TdaItemStates AItemState, bool& DefaultDrawing);
    virtual void CompareNodes(TdaTreeNode* Node1, TdaTreeNode* Node2, LPARAM Data, int& Compare);
    // Called after PaintNode has set the canvas font, colours and link style. A bold or italic
    // font set here makes PaintNode narrow the text rectangle to the measured text width plus 4.
    virtual void DoCalcNodeAttributes(TdaTreeNode* Node, TdaItemStates State);
    // Used both for drawing and for measuring bold or italic text; the node hint shows Text()
    // itself.
    virtual String GetNodeDisplayText(TdaTreeNode* Node) { return Node->Text(); }
    // Row selection widens the painted band to 4 pixels short of the client width and over the
    // image and state slots.
    virtual bool IsRowSelect() const { return FOptions.Contains(datvoRowSelect); }
    // A press on a 3-D expand button: the button shows pressed while the mouse stays over it and
    // the release over it toggles the node.
    virtual void TrackExpandButton(int X, int Y);
    // The paint hooks run in this order: BeginCustomPaint once at pre-paint; then BeforePaintNode,
    // PaintNode and AfterPaintNode for every item that has a node; then EndCustomPaint once at
    // post-paint.
    virtual void BeginCustomPaint();
    virtual void EndCustomPaint() {}
    virtual void BeforePaintNode(TdaTreeNode*, const TRect&, TdaItemStates) {}
    virtual void PaintNode(TdaTreeNode* Node, TRect Rect, TdaItemStates State);
    virtual void AfterPaintNode(TdaTreeNode*) {}
    virtual void DoToggleCheckbox(TdaTreeNode* Node);
    virtual void HideNodeHint();
    // UpdateNodeHint hides any current hint before calling this, and HideNodeHint is the one that
    // deletes the window this makes.
    virtual void CreateNodeHintWindow(TdaTreeNode* Node);

    virtual bool CanEdit(TdaTreeNode* Node);
    virtual bool CanChange(TdaTreeNode* Node);
    virtual bool CanCollapse(TdaTreeNode* Node);
    virtual bool CanExpand(TdaTreeNode* Node);
    virtual void Change(TdaTreeNode* Node);
    virtual void Collapse(TdaTreeNode* Node);
    virtual void Delete(TdaTreeNode* Node);
    virtual void Expand(TdaTreeNode* Node);

    // The window's notifications.
    void GetDispInfo(HTREEITEM Item, String& Text, int& Image, int& SelectedImage) override;
    bool ItemExpanding(HTREEITEM Item, bool Expanding) override;
    void ItemExpanded(HTREEITEM Item, bool Expanded) override;
    bool SelChanging(HTREEITEM Old, HTREEITEM New) override;
    void SelChanged(HTREEITEM Old, HTREEITEM New) override;
    bool BeginLabelEdit(HTREEITEM Item) override;
    void EditBoxPlaced(TCustomEdit* Edit) override;
    bool EndLabelEdit(HTREEITEM Item, const String* Text) override;
    void DeleteItemNotify(HTREEITEM Item, LPARAM Param) override;
    bool RightClickNotify() override;
    Cardinal CustomDraw(TTVCustomDraw& CD) override;
    void BeginDragNotify(HTREEITEM Item) override;
    void NeedToolTipText(HTREEITEM Item, String& Text) override;

    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    // Sorts the whole tree when SortType asks for it.
    void SortBySortType();
    void WndProc(TMessage& Message) override;
    void DoStartDrag(TDragObject*& DragObject) override;
    void DoEndDrag(TObject* Target, int X, int Y) override;
    void CMDrag(TMessage& Message) override;

    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    // A left press on the label of the node selected before it: the label edit's side of the press.
    void PressOnSelectedLabel(TdaTreeNode* N, TMouseButton Button, TShiftState Shift, const TdaHitTests& Hit);
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void WMLButtonDblClk(TWMMouse& Message) override;
    void WMKillFocus(TWMKillFocus& Message) override;
    void CMMouseLeave(TMessage& Message) override;
    // A new colour, or a new look of the single border, makes a new window, which takes them
    // from the start.
    void CMColorChanged(TMessage& Message) override;
    void CMCtl3DChanged(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    // The user's toggle of a node's check box or radio button.
    void ToggleByUser(TdaTreeNode* Node, bool ByKey);
    // Answers null for an item with no node; CustomDraw then leaves that item to the window's
    // default drawing.
    TdaTreeNode* NodeOf(HTREEITEM Item) const;

private:
    std::unique_ptr<TdaTreeNodes> FItems;
    TdaTreeViewOptions FOptions{datvoExpandOnDblClk, datvoHideSelection, datvoShowButtons,
                                datvoShowLines,      datvoShowRoot,      datvoToolTips};
    bool FAutoExpand = false;
    TBorderStyle FBorderStyle = Controls::bsSingle;
    bool FDisableThemes = false;
    TCustomImageList* FStateImages = nullptr;
    TColor FInactiveFocusColor = clBtnFace;
    TColor FLineColor = clBtnShadow;
    std::unique_ptr<TdaTVMultiSelectAttributes> FMultiSelectAttributes;
    bool FReadOnly = false;
    bool FRightClickSelects = false;
    TdaSortType FSortType = datstNone;
    bool FStreamExpandedNode = false;
    bool FUsePaintBuffering = false;
    int FStreamVersion = 0;
    TdaTreeNode* FRightClickNode = nullptr;
    TdaTreeNode* FLastDropTarget = nullptr;
    TdaTreeNode* FEditNode = nullptr;
    TdaTreeNode* FShiftAnchor = nullptr;
    TdaTreeNode* FSelectedBeforePress = nullptr;
    // The node under the mouse and where on it the mouse is; DrawCheck shows the hot look only
    // when the tests include dahtOnStateIcon.
    TdaTreeNode* FHotNode = nullptr;
    TdaHitTests FHotTests;
    TdaTreeNode* FButtonNode = nullptr; // the 3-D expand button held down
    bool FButtonDown = false;           // and shown pressed: the mouse is over it
    bool OverTrackedButton(int X, int Y);
    void EndButtonTracking();
    std::vector<TdaTreeNode*> FMultiSelectList;
    TTimer* FChangeTimer = nullptr;
    TdaTreeNode* FChangeNode = nullptr;
    bool FSkipSelMessages = false;
    bool FExpandQuiet = false; // expansion the control causes itself
    // FHintWindow exists only while a hint shows: CreateNodeHintWindow makes a fresh one and
    // HideNodeHint deletes it. FHintTimer is made once, on first need, and after that only
    // switched on and off; FHintTicks counts its ticks since the hint appeared.
    TdaTreeHintWindow* FHintWindow = nullptr;
    TTimer* FHintTimer = nullptr;
    int FHintTicks = 0;
    // The node whose hint was last shown. It stays set after the timeout, so the hint does not
    // come back until UpdateNodeHint sees another node.
    TdaTreeNode* FHintNode = nullptr;
    std::unique_ptr<TCustomImageList> FOwnStateImages; // the shared empty 16 x 16 list's stand-in
    bool FDragged = false;                             // the window reported the start of a drag ...
    TdaTreeNode* FDragNode = nullptr;                  // ... on this node
    std::unique_ptr<TDragImageList> FDragImage;
    // The value used until the first paint pass sets it from Indent().
    int FPaintIndent = 19;

    void ApplyOptions();
    void UnselectAllBut(TdaTreeNode* Keep);
    void HintTimerTick();
    void UpdateNodeHint(int X, int Y);
    // Answers the right edge of what it drew (Row.Left for nothing).
    int DrawLinesAndButton(TCanvas* C, TdaTreeNode* Node, const TRect& Row, int LinePos, int Mid);
    void DrawCheck(TCanvas* C, TdaTreeNode* Node, const TRect& Box);
    friend class TdaTreeHintWindow;
};

class TdaTreeView : public TdaCustomTreeView {
    DECLARE_CLASS(TdaTreeView, TdaCustomTreeView)
public:
    explicit TdaTreeView(TComponent* AOwner) : TdaCustomTreeView(AOwner) {}

private:
    static void Published(TPublisher<TdaTreeView>& P);
};
