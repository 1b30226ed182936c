// The tree's event dispatchers: every event the tree raises goes through one of these, so that
// a descendant can change the default by overriding the dispatcher.

#include "tree/BaseLeanTree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>

// ---- State set --------------------------------------------------------------------------------

void TBaseLeanTree::DoStateChange(const TLeanTreeStates& Enter, const TLeanTreeStates& Leave) {
    // Leave is applied after Enter, so a state named in both ends up cleared: with FStates
    // {tsEditing}, Enter {tsEditing} and Leave {tsEditing}, NewStates is empty.
    const TLeanTreeStates NewStates = (FStates + Enter) - Leave;
    // Only a real change is announced, with the sets as the caller gave them.
    if (OnStateChange && NewStates != FStates) {
        // FStates is assigned only after the handler returns, so OnStateChange still sees the old
        // set in FStates and gets the change only through Enter and Leave.
        SettleForHandler();
        OnStateChange(this, Enter, Leave);
    }
    FStates = NewStates;
}

// ---- Node life cycle ----------------------------------------------------------------------------

void TBaseLeanTree::DoInitNode(PLeanNode Parent, PLeanNode Node, TLeanNodeInitStates& InitStates) {
    // Without a handler the call returns at once and SettleForHandler is not run.
    if (!OnInitNode) return;
    SettleForHandler();
    OnInitNode(this, Parent, Node, InitStates);
}

void TBaseLeanTree::DoInitChildren(PLeanNode Node, Cardinal& ChildCount) {
    if (!OnInitChildren) return;
    SettleForHandler();
    OnInitChildren(this, Node, ChildCount);
}

// Called by DoFreeNode before the node's block is released. Every node pointer the tree keeps is
// cleared when it equals Node, so none of them is left pointing at freed memory.
void TBaseLeanTree::ForgetNode(PLeanNode Node) {
    // Nothing of the tree may point at the node once its block is gone.
    if (FLastChangedNode == Node) FLastChangedNode = nullptr;
    if (FCurrentHotNode == Node) FCurrentHotNode = nullptr;
    if (FDropTargetNode == Node) FDropTargetNode = nullptr;
    if (FLastStructureChangeNode == Node) FLastStructureChangeNode = nullptr;
    if (FFocusedNode == Node) FFocusedNode = nullptr;
    if (FLastSelected == Node) FLastSelected = nullptr;
    if (FRangeAnchor == Node) FRangeAnchor = nullptr;
    if (FCheckNode == Node) FCheckNode = nullptr;
    if (FLastSearchNode == Node) FLastSearchNode = nullptr;
    if (FLastVCLDragTarget == Node) FLastVCLDragTarget = nullptr;
    if (FHeightTrackNode == Node) FHeightTrackNode = nullptr;
}

void TBaseLeanTree::DoFreeNode(PLeanNode Node) {
    // Clearing comes first, so OnFreeNode already sees a tree that no longer focuses, selects or
    // tracks this node.
    ForgetNode(Node);
    // The scope guard frees the block after the handler has read the node's data, and still frees
    // it if the handler throws.
    TScopeExit Free([this, Node] { FreeNodeBlock(Node); });
    // Only a node that was initialized, or was flagged as needing the call, reaches OnFreeNode;
    // any other node is freed silently.
    if (OnFreeNode &&
        (Node->States.Contains(vsInitialized) || Node->States.Contains(vsOnFreeNodeCallRequired)))
        OnFreeNode(this, Node);
}

void TBaseLeanTree::DoResetNode(PLeanNode Node) {
    if (OnResetNode) OnResetNode(this, Node);
}

void TBaseLeanTree::DoGetNodeDataSize(int& Size) {
    // One object reference.
    Size = static_cast<int>(sizeof(void*));
    if (OnGetNodeDataSize) OnGetNodeDataSize(this, Size);
}

void TBaseLeanTree::DoStructureChange(PLeanNode Node, TChangeReason Reason) {
    // Stopping the timer first keeps a pending timer from raising the same notification a second
    // time.
    KillTreeTimer(StructureChangeTimer);
    if (OnStructureChange) OnStructureChange(this, Node, Reason);
    // The pending state is cleared after the handler, so OnStructureChange still sees
    // tsStructureChangePending set. The remembered node and reason are reset after that, ready for
    // the next change.
    DoStateChange({}, {tsStructureChangePending});
    FLastStructureChangeNode = nullptr;
    FLastStructureChangeReason = crIgnore;
}

void TBaseLeanTree::DoNodeCopied(PLeanNode Node) {
    if (OnNodeCopied) OnNodeCopied(this, Node);
}

bool TBaseLeanTree::DoNodeCopying(PLeanNode Node, PLeanNode NewParent) {
    // A copy is allowed unless the handler refuses it; DoNodeMoving below follows the same rule
    // for moves.
    bool Allowed = true;
    if (OnNodeCopying) OnNodeCopying(this, Node, NewParent, Allowed);
    return Allowed;
}

void TBaseLeanTree::DoNodeMoved(PLeanNode Node) {
    if (OnNodeMoved) OnNodeMoved(this, Node);
}

bool TBaseLeanTree::DoNodeMoving(PLeanNode Node, PLeanNode NewParent) {
    bool Allowed = true;
    if (OnNodeMoving) OnNodeMoving(this, Node, NewParent, Allowed);
    return Allowed;
}

int TBaseLeanTree::DoCompareNodes(PLeanNode Node1, PLeanNode Node2, TColumnIndex Column) {
    // Without a handler every pair compares as equal (0).
    int Result = 0;
    if (OnCompareNodes) OnCompareNodes(this, Node1, Node2, Column, Result);
    return Result;
}

void TBaseLeanTree::DoUpdating(TLTUpdateState State) {
    if (OnUpdating) OnUpdating(this, State);
}

void TBaseLeanTree::DoStartOperation(TLTOperationKind Kind) {
    if (OnStartOperation) OnStartOperation(this, Kind);
}

void TBaseLeanTree::DoEndOperation(TLTOperationKind Kind) {
    if (OnEndOperation) OnEndOperation(this, Kind);
}

void TBaseLeanTree::StartOperation(TLTOperationKind Kind) {
    // The count rises before the handler runs, so OnStartOperation already sees the new depth.
    ++FOperationCount;
    DoStartOperation(Kind);
    // Only the outermost start clears the cancel flag, and it does so after the handler. For
    // nested operations, Start(A) sets the count to 1 and clears the flag; Start(B) sets it to 2
    // and leaves the flag alone; a cancel inside B stays set until the next outermost start.
    if (FOperationCount == 1) FOperationCanceled = false;
}

void TBaseLeanTree::EndOperation(TLTOperationKind Kind) {
    ASSERT_MSG(FOperationCount > 0, u"EndOperation must not be called when no operation in progress.");
    // The count falls before OnEndOperation runs. The cancel flag is left as it is, so it can
    // still be read after the operation ends.
    --FOperationCount;
    DoEndOperation(Kind);
}

void TBaseLeanTree::CancelOperation() {
    // A cancel made while no operation runs has no effect.
    if (FOperationCount > 0) FOperationCanceled = true;
}

// ---- Selection, focus and change ----------------------------------------------------------------

void TBaseLeanTree::DoChange(PLeanNode Node) {
    // As in DoStructureChange: the timer is stopped, then the handler runs while tsChangePending
    // is still set, then the state and the remembered node are reset.
    KillTreeTimer(ChangeTimer);
    if (OnChange) OnChange(this, Node);
    DoStateChange({}, {tsChangePending});
    FLastChangedNode = nullptr;
}

void TBaseLeanTree::DoAddToSelection(PLeanNode Node) {
    if (OnAddToSelection) OnAddToSelection(this, Node);
}

void TBaseLeanTree::DoRemoveFromSelection(PLeanNode Node) {
    if (OnRemoveFromSelection) OnRemoveFromSelection(this, Node);
}

bool TBaseLeanTree::DoFocusChanging(PLeanNode OldNode, PLeanNode NewNode, TColumnIndex OldColumn,
                                    TColumnIndex NewColumn) {
    // Keeping the same column is always proposed as allowed; a move to another column is proposed
    // as allowed only if the header permits focus on it. The handler can overturn either proposal.
    bool Allowed = OldColumn == NewColumn || Header()->AllowFocus(NewColumn);
    if (OnFocusChanging) OnFocusChanging(this, OldNode, NewNode, OldColumn, NewColumn, Allowed);
    return Allowed;
}

void TBaseLeanTree::DoFocusChanged(PLeanNode Node, TColumnIndex Column) {
    if (OnFocusChanged) OnFocusChanged(this, Node, Column);
    // Accessibility events are sent only when an accessible item exists and the window has a
    // handle; otherwise the change goes unannounced.
    if (FAccessibleItem && HandleAllocated()) {
        // The focused item is another one: where it is, what it says, and that it has the focus.
        for (DWORD Event : {EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE,
                            EVENT_OBJECT_STATECHANGE, EVENT_OBJECT_SELECTION, EVENT_OBJECT_FOCUS})
            NotifyWinEvent(Event, Handle(), OBJID_CLIENT, CHILDID_SELF);
    }
}

void TBaseLeanTree::NotifyAccessibleState() {
    if (FAccessibleItem && HandleAllocated())
        NotifyWinEvent(EVENT_OBJECT_STATECHANGE, Handle(), OBJID_CLIENT, CHILDID_SELF);
}

void TBaseLeanTree::DoHotChange(PLeanNode Old, PLeanNode New) {
    if (OnHotChange) OnHotChange(this, Old, New);
}

// ---- Expanding, collapsing, checking --------------------------------------------------------------

bool TBaseLeanTree::DoExpanding(PLeanNode Node) {
    bool Allowed = true;
    if (OnExpanding) {
        // The expand and collapse handlers are the ones here, besides init and measure, that run
        // after SettleForHandler.
        SettleForHandler();
        OnExpanding(this, Node, Allowed);
    }
    return Allowed;
}

void TBaseLeanTree::DoExpanded(PLeanNode Node) {
    if (OnExpanded) {
        SettleForHandler();
        OnExpanded(this, Node);
    }
    // The state-change event is raised even without an OnExpanded handler, and the collapse and
    // check events below do the same.
    NotifyAccessibleState();
}

bool TBaseLeanTree::DoCollapsing(PLeanNode Node) {
    bool Allowed = true;
    if (OnCollapsing) {
        SettleForHandler();
        OnCollapsing(this, Node, Allowed);
    }
    return Allowed;
}

void TBaseLeanTree::DoCollapsed(PLeanNode Node) {
    if (OnCollapsed) {
        SettleForHandler();
        OnCollapsed(this, Node);
    }
    NotifyAccessibleState();
}

bool TBaseLeanTree::DoChecking(PLeanNode Node, TCheckState& NewCheckState) {
    // A read-only tree refuses every check before the handler is asked. The handler may also
    // change NewCheckState, because it is passed by reference.
    if (ReadOnly()) return false;
    bool Allowed = true;
    if (OnChecking) OnChecking(this, Node, NewCheckState, Allowed);
    return Allowed;
}

void TBaseLeanTree::DoChecked(PLeanNode Node) {
    if (OnChecked) OnChecked(this, Node);
    NotifyAccessibleState();
}

// ---- Editing ------------------------------------------------------------------------------------

void TBaseLeanTree::DoEditing(PLeanNode Node, TColumnIndex Column, bool& Allowed) {
    if (OnEditing) OnEditing(this, Node, Column, Allowed);
}

TLTEditLinkRef TBaseLeanTree::DoCreateEditor(PLeanNode Node, TColumnIndex Column) {
    // Without a handler the result is empty. TCustomLeanStringTree::DoCreateEditor then falls back
    // to its own TStringEditLink.
    TLTEditLinkRef Result;
    if (OnCreateEditor) OnCreateEditor(this, Node, Column, Result);
    return Result;
}

bool TBaseLeanTree::CancelCellEdit() {
    // The timer and tsEditPending are cleared even when no edit is running, so a pending edit can
    // never start after a cancel.
    KillTreeTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    bool Result = false;
    // The edit ends only if the link agrees. TStringEditLink::CancelEdit returns false once it is
    // stopping, so a second cancel leaves the tree's state alone.
    if (FStates.Contains(tsEditing) && FEditLink && FEditLink->CancelEdit()) {
        DoStateChange({}, {tsEditing});
        if (OnEditCancelled) OnEditCancelled(this, FEditColumn);
        // While the tree is being destroyed the link is kept rather than reset.
        if (!IsDestroying()) FEditLink.reset();
        Result = true;
    }
    return Result;
}

bool TBaseLeanTree::EndCellEdit() {
    KillTreeTimer(EditTimer);
    bool Result = false;
    // If the link's EndEdit returns false, tsEditing stays set and the edit goes on; only
    // tsEditPending is cleared below.
    if (FStates.Contains(tsEditing) && FEditLink && FEditLink->EndEdit()) {
        DoStateChange({}, {tsEditing});
        // The link is dropped before OnEdited runs, so the handler sees a tree that is no longer
        // editing. It is passed the focused node, not a node stored by the edit.
        FEditLink.reset();
        if (OnEdited) OnEdited(this, FFocusedNode, FEditColumn);
        Result = true;
    }
    DoStateChange({}, {tsEditPending});
    return Result;
}

// ---- Content and appearance ---------------------------------------------------------------------

TCustomImageList* TBaseLeanTree::DoGetImageIndex(PLeanNode Node, TLTImageKind Kind, TColumnIndex Column,
                                                 bool& Ghosted, int& Index) {
    TCustomImageList* Result = nullptr;
    // The outputs are reset first: with no handler the result is index -1, not ghosted, and no
    // image list. OnGetImageIndexEx takes precedence, and only one of the two handlers is ever
    // called.
    Index = -1;
    Ghosted = false;
    if (OnGetImageIndexEx)
        OnGetImageIndexEx(this, Node, Kind, Column, Ghosted, Index, Result);
    else if (OnGetImageIndex)
        OnGetImageIndex(this, Node, Kind, Column, Ghosted, Index);
    return Result;
}

void TBaseLeanTree::DoGetImageText(PLeanNode Node, TLTImageKind Kind, TColumnIndex Column,
                                   String& ImageText) {
    if (OnGetImageText) OnGetImageText(this, Node, Kind, Column, ImageText);
}

void TBaseLeanTree::DoMeasureItem(TCanvas* Canvas, PLeanNode Node, int& Height) {
    if (!OnMeasureItem) return;
    SettleForHandler();
    OnMeasureItem(this, Canvas, Node, Height);
}

bool TBaseLeanTree::DoGetCellIsEmpty(PLeanNode Node, TColumnIndex Column) {
    // Without a handler every cell counts as empty.
    bool IsEmpty = true;
    if (OnGetCellIsEmpty) OnGetCellIsEmpty(this, Node, Column, IsEmpty);
    return IsEmpty;
}

void TBaseLeanTree::DoGetLineStyle(const void*& Bits) {
    if (OnGetLineStyle) OnGetLineStyle(this, Bits);
}

void TBaseLeanTree::DoBeforeDrawTreeLine(PLeanNode Node, int Level, int& PosX) {
    if (OnBeforeDrawTreeLine) OnBeforeDrawTreeLine(this, Node, Level, PosX);
}

void TBaseLeanTree::DoGetCursor(TCursor& Cursor) {
    if (OnGetCursor) OnGetCursor(this, Cursor);
}

// ---- The header's events: Sender is the header --------------------------------------------------

void TBaseLeanTree::DoAdvancedHeaderDraw(THeaderPaintInfo& PaintInfo, THeaderPaintElements Elements) {
    // The header's events pass the header, not the tree, as the sender.
    if (OnAdvancedHeaderDraw) OnAdvancedHeaderDraw(Header(), PaintInfo, Elements);
}

void TBaseLeanTree::DoGetHeaderCursor(TCursor& Cursor) {
    if (OnGetHeaderCursor) OnGetHeaderCursor(Header(), Cursor);
}

void TBaseLeanTree::DoHeaderClick(const TLTHeaderHitInfo& HitInfo) {
    if (OnHeaderClick) OnHeaderClick(Header(), HitInfo);
}

void TBaseLeanTree::DoHeaderDblClick(const TLTHeaderHitInfo& HitInfo) {
    if (OnHeaderDblClick) OnHeaderDblClick(Header(), HitInfo);
}

void TBaseLeanTree::DoHeaderDragged(TColumnIndex Column, int OldPosition) {
    if (OnHeaderDragged) OnHeaderDragged(Header(), Column, OldPosition);
}

void TBaseLeanTree::DoHeaderDraggedOut(TColumnIndex Column, TPoint DropPosition) {
    if (OnHeaderDraggedOut) OnHeaderDraggedOut(Header(), Column, DropPosition);
}

bool TBaseLeanTree::DoHeaderDragging(TColumnIndex Column) {
    bool Allowed = true;
    if (OnHeaderDragging) OnHeaderDragging(Header(), Column, Allowed);
    return Allowed;
}

void TBaseLeanTree::DoHeaderDraw(TCanvas* Canvas, TLeanTreeColumn* Column, const TRect& R, bool Hover,
                                 bool Pressed, TLTDropMarkMode DropMark) {
    if (OnHeaderDraw) OnHeaderDraw(Header(), Canvas, Column, R, Hover, Pressed, DropMark);
}

void TBaseLeanTree::DoHeaderDrawQueryElements(THeaderPaintInfo& PaintInfo, THeaderPaintElements& Elements) {
    if (OnHeaderDrawQueryElements) OnHeaderDrawQueryElements(Header(), PaintInfo, Elements);
}

void TBaseLeanTree::DoHeaderMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnHeaderMouseDown) OnHeaderMouseDown(Header(), Button, Shift, X, Y);
}

void TBaseLeanTree::DoHeaderMouseMove(TShiftState Shift, int X, int Y) {
    if (OnHeaderMouseMove) OnHeaderMouseMove(Header(), Shift, X, Y);
}

void TBaseLeanTree::DoHeaderMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnHeaderMouseUp) OnHeaderMouseUp(Header(), Button, Shift, X, Y);
}

String TBaseLeanTree::QueryNodeHint(PLeanNode, TColumnIndex, TLTTooltipLineBreakStyle& LineBreakStyle) {
    // The default hint ignores the node and the column and returns the tree's own Hint with the
    // default line breaking.
    LineBreakStyle = hlbDefault;
    return Hint();
}

String TBaseLeanTree::QueryNodeTooltip(PLeanNode Node, TColumnIndex Column,
                                       TLTTooltipLineBreakStyle& LineBreakStyle) {
    // Tooltips fall back to the hint unless a descendant overrides this method.
    return QueryNodeHint(Node, Column, LineBreakStyle);
}

int TBaseLeanTree::QueryNodeExtraWidth(PLeanNode, TColumnIndex, TCanvas*) {
    return 0;
}

int TBaseLeanTree::QueryNodeContentWidth(PLeanNode, TColumnIndex, TCanvas*) {
    return 0;
}

TLTHintKind TBaseLeanTree::DoGetHintKind(PLeanNode Node, TColumnIndex Column) {
    // The handler starts from the tree's default kind and may replace it.
    TLTHintKind Kind = DefaultHintKind();
    if (OnGetHintKind) OnGetHintKind(this, Node, Column, Kind);
    return Kind;
}

// ---- Painting -----------------------------------------------------------------------------------

void TBaseLeanTree::DoBeforePaint(TCanvas* Canvas) {
    if (OnBeforePaint) OnBeforePaint(this, Canvas);
}

void TBaseLeanTree::DoAfterPaint(TCanvas* Canvas) {
    if (OnAfterPaint) OnAfterPaint(this, Canvas);
}

bool TBaseLeanTree::DoPaintBackground(TCanvas* Canvas, const TRect& R) {
    // The result stays false unless the handler reports that it painted the background itself.
    bool Handled = false;
    if (OnPaintBackground) OnPaintBackground(this, Canvas, R, Handled);
    return Handled;
}

void TBaseLeanTree::DoBeforeItemErase(TCanvas* Canvas, PLeanNode Node, const TRect& ItemRect, TColor& Color,
                                      TItemEraseAction& EraseAction) {
    if (OnBeforeItemErase) OnBeforeItemErase(this, Canvas, Node, ItemRect, Color, EraseAction);
}

void TBaseLeanTree::DoAfterItemErase(TCanvas* Canvas, PLeanNode Node, const TRect& ItemRect) {
    if (OnAfterItemErase) OnAfterItemErase(this, Canvas, Node, ItemRect);
}

bool TBaseLeanTree::DoBeforeItemPaint(TCanvas* Canvas, PLeanNode Node, const TRect& ItemRect) {
    bool CustomDraw = false;
    if (OnBeforeItemPaint) OnBeforeItemPaint(this, Canvas, Node, ItemRect, CustomDraw);
    return CustomDraw;
}

void TBaseLeanTree::DoAfterItemPaint(TCanvas* Canvas, PLeanNode Node, const TRect& ItemRect) {
    if (OnAfterItemPaint) OnAfterItemPaint(this, Canvas, Node, ItemRect);
}

void TBaseLeanTree::DoBeforeCellPaint(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column,
                                      TLTCellPaintMode CellPaintMode, const TRect& CellRect,
                                      TRect& ContentRect) {
    if (!OnBeforeCellPaint) return;
    // The font is set only when a canvas is given, and only when a handler will paint with it.
    if (Canvas) Canvas->SetFont(Font());
    OnBeforeCellPaint(this, Canvas, Node, Column, CellPaintMode, CellRect, ContentRect);
}

void TBaseLeanTree::DoAfterCellPaint(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column,
                                     const TRect& CellRect) {
    if (OnAfterCellPaint) OnAfterCellPaint(this, Canvas, Node, Column, CellRect);
}

// The content margin is measured by asking OnBeforeCellPaint, in cpmGetContentMargin mode, to
// shrink a copy of the cell rectangle. With cell (10,20,110,40) and content (14,22,104,38), type 1
// gives {4,2}, type 2 gives {6,2}, and any other type gives their sum {10,4}.
TPoint TBaseLeanTree::QueryCellContentMargin(PLeanNode Node, TColumnIndex Column, int MarginType,
                                             TCanvas* Canvas) {
    // Without the handler nothing can narrow the content, so the margin is zero.
    if (!OnBeforeCellPaint) return {0, 0};
    const TRect CellRect = GetDisplayRect(Node, Column, false);
    TRect ContentRect = CellRect;
    DoBeforeCellPaint(Canvas ? Canvas : this->Canvas(), Node, Column, cpmGetContentMargin, CellRect,
                      ContentRect);
    switch (MarginType) {
    case 1:
        return {ContentRect.Left - CellRect.Left, ContentRect.Top - CellRect.Top};
    case 2:
        return {CellRect.Right - ContentRect.Right, CellRect.Bottom - ContentRect.Bottom};
    default:
        return {(ContentRect.Left - CellRect.Left) + (CellRect.Right - ContentRect.Right),
                (ContentRect.Top - CellRect.Top) + (CellRect.Bottom - ContentRect.Bottom)};
    }
}

// ---- Mouse, keyboard and menus ------------------------------------------------------------------

void TBaseLeanTree::DoNodeClick(const THitInfo& HitInfo) {
    if (OnNodeClick) OnNodeClick(this, HitInfo);
}

void TBaseLeanTree::DoNodeDblClick(const THitInfo& HitInfo) {
    if (OnNodeDblClick) OnNodeDblClick(this, HitInfo);
}

void TBaseLeanTree::DoColumnClick(TColumnIndex Column, TShiftState Shift) {
    if (OnColumnClick) OnColumnClick(this, Column, Shift);
}

void TBaseLeanTree::DoColumnDblClick(TColumnIndex Column, TShiftState Shift) {
    if (OnColumnDblClick) OnColumnDblClick(this, Column, Shift);
}

bool TBaseLeanTree::DoNodeHeightTracking(PLeanNode Node, TColumnIndex Column, TShiftState Shift,
                                         TPoint& TrackPoint, TPoint P) {
    bool Allowed = true;
    if (OnNodeHeightTracking) OnNodeHeightTracking(this, Node, Column, Shift, TrackPoint, P, Allowed);
    return Allowed;
}

bool TBaseLeanTree::DoNodeHeightDblClickResize(PLeanNode Node, TColumnIndex Column, TShiftState Shift,
                                               TPoint P) {
    bool Allowed = true;
    if (OnNodeHeightDblClickResize) OnNodeHeightDblClickResize(this, Node, Column, Shift, P, Allowed);
    return Allowed;
}

void TBaseLeanTree::DoCanSplitterResizeNode(TPoint P, PLeanNode Node, TColumnIndex Column, bool& Allowed) {
    if (OnCanSplitterResizeNode) OnCanSplitterResizeNode(this, P, Node, Column, Allowed);
}

bool TBaseLeanTree::CanSplitterResizeNode(TPoint P, PLeanNode Node, TColumnIndex Column) {
    // Proposed over a fixed column only; the handler decides for every column.
    bool Allowed = TreeOptions()->MiscOptions().Contains(toNodeHeightResize) && Node && Node != FRoot &&
                   Column >= 0 && Header()->IsValidColumn(Column) &&
                   Header()->Columns()->Items(Column)->Options().Contains(coFixed);
    DoCanSplitterResizeNode(P, Node, Column, Allowed);
    return Allowed;
}

bool TBaseLeanTree::DoKeyAction(Word& CharCode, TShiftState& Shift) {
    // The tree's default key handling runs unless the handler clears DoDefault. The handler may
    // also rewrite the key and the shift state.
    bool DoDefault = true;
    if (OnKeyAction) OnKeyAction(this, CharCode, Shift, DoDefault);
    return DoDefault;
}

int TBaseLeanTree::DoIncrementalSearch(PLeanNode Node, const String& Text) {
    int Result = 0;
    if (OnIncrementalSearch) OnIncrementalSearch(this, Node, Text, Result);
    return Result;
}

TPopupMenu* TBaseLeanTree::DoGetPopupMenu(PLeanNode Node, TColumnIndex Column, TPoint Position) {
    TPopupMenu* Menu = nullptr;
    // Without a handler no menu is looked up at all, not even for the node itself.
    if (!OnGetPopupMenu) return nullptr;
    bool AskParent = true;
    PLeanNode Run = Node;
    // The handler is asked for the node, then for each ancestor in turn, while it leaves AskParent
    // set and gives no menu. For C under B under a top-level A, it is asked for C, B and A and
    // then stops, because A's parent is the root. With a null node it is asked once.
    do {
        OnGetPopupMenu(this, Run, Column, Position, AskParent, Menu);
        if (!Run || Run->Parent == FRoot) break;
        Run = Run->Parent;
    } while (AskParent && !Menu);
    return Menu;
}

void TBaseLeanTree::DoScroll(int DeltaX, int DeltaY) {
    if (OnScroll) OnScroll(this, DeltaX, DeltaY);
}

void TBaseLeanTree::DoShowScrollbar(int Bar, bool Show) {
    (Bar == ScrollBarVert ? FVertBar : FHorzBar).Visible = Show;
    if (HandleAllocated()) ShowScrollBar(WindowHandle(), Bar == ScrollBarVert ? SB_VERT : SB_HORZ, Show);
    if (OnShowScrollbar) OnShowScrollbar(this, Bar, Show);
}

void TBaseLeanTree::DoMouseEnter() {
    if (OnMouseEnter) OnMouseEnter(this);
}

void TBaseLeanTree::DoMouseLeave() {
    // Over the tree again, the pointer gets a fresh hint decision.
    FLastHintRect = TRect{};
    if (OnMouseLeave) OnMouseLeave(this);
}

// ---- Drag, drop and streams ---------------------------------------------------------------------

bool TBaseLeanTree::DoDragAllowed(PLeanNode Node, TColumnIndex Column) {
    // Unlike most events here, a node drag is refused unless a handler allows it.
    bool Allowed = false;
    if (OnDragAllowed) OnDragAllowed(this, Node, Column, Allowed);
    return Allowed;
}

bool TBaseLeanTree::DoDragOver(TObject* Source, TShiftState Shift, TDragState State, TPoint Pt,
                               TDropMode Mode, int& Effect) {
    // A drag over the tree is rejected unless the handler accepts it; the handler may also set
    // Effect.
    bool Accept = false;
    if (OnDragOver) OnDragOver(this, Source, Shift, State, Pt, Mode, Effect, Accept);
    return Accept;
}

void TBaseLeanTree::DoSaveNode(PLeanNode Node, TStream* Stream) {
    // Handlers receive null in place of the hidden root, both here and when loading.
    if (OnSaveNode) OnSaveNode(this, Node == FRoot ? nullptr : Node, Stream);
}

void TBaseLeanTree::DoLoadNode(PLeanNode Node, TStream* Stream) {
    if (OnLoadNode) OnLoadNode(this, Node == FRoot ? nullptr : Node, Stream);
}

// ---- Starting an edit ---------------------------------------------------------------------------

void TBaseLeanTree::BeginCellEdit() {
    // Any visible hint and the scroll and edit timers are cleared even when no edit starts below.
    if (Application) Application->CancelHint();
    KillTreeTimer(ScrollTimer);
    KillTreeTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    // No edit starts without a focused node, for a disabled node, in a read-only tree, or while a
    // link already exists. So a running edit is never replaced by a second one.
    if (!FFocusedNode || FFocusedNode->States.Contains(vsDisabled) || ReadOnly() || FEditLink) return;
    FEditLink = DoCreateEditor(FFocusedNode, FEditColumn);
    if (!FEditLink) return;
    // tsEditing is entered at the same moment that the drag, selection and scroll states are left,
    // so none of them carries on under the editor.
    DoStateChange({tsEditing},
                  {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsDrawSelecting,
                   tsMouseCheckPending, tsOLEDragging, tsOLEDragPending, tsScrolling, tsScrollPending});
    const auto& Selection = TreeOptions()->SelectionOptions();
    ScrollIntoView(FFocusedNode, Selection.Contains(toCenterScrollIntoView),
                   !TreeOptions()->AutoOptions().Contains(toDisableAutoscrollOnEdit));
    // The local reference keeps the link alive through PrepareEdit and BeginEdit even if FEditLink
    // is reset while they run.
    TLTEditLinkRef Link = FEditLink;
    if (Link->PrepareEdit(this, FFocusedNode, FEditColumn)) {
        PlaceEditor();
        InvalidateNode(FFocusedNode);
        // A link that refuses to begin ends the edit without any handler being told.
        if (!Link->BeginEdit()) DoStateChange({}, {tsEditing});
    } else {
        DoStateChange({}, {tsEditing});
    }
    // On every failure path tsEditing is no longer set, so the link is dropped and the next
    // BeginCellEdit can create a new one.
    if (!FStates.Contains(tsEditing)) FEditLink.reset();
}

void TBaseLeanTree::PlaceEditor() {
    if (!FStates.Contains(tsEditing) || !FFocusedNode || !FEditLink) return;
    // The editor is placed only from the main thread; a call from any other thread does nothing.
    if (GetCurrentThreadId() != MainThreadID()) return;
    TRect R = GetDisplayRect(FFocusedNode, FEditColumn, true, !FFocusedNode->States.Contains(vsMultiline));
    int ColumnLeft = 0, ColumnRight = 0;
    // With grid extensions the editor spans more of the column. The string editor's AutoAdjustSize
    // also stops fitting itself to the text in this case.
    if (TreeOptions()->MiscOptions().Contains(toGridExtensions)) {
        // Left-aligned text runs on to the cell's right edge, other text from its left edge.
        // Mirrored by the edit column's own direction, as its text is drawn.
        const TLeanTreeColumn* Column =
            Header()->IsValidColumn(FEditColumn) ? Header()->Columns()->Items(FEditColumn) : nullptr;
        TAlignment Alignment = Column ? Column->Alignment() : FAlignment;
        if ((Column ? Column->BiDiMode() : BiDiMode()) != bdLeftToRight) Alignment = Mirrored(Alignment);
        if (!Header()->ColumnBounds(FEditColumn, ColumnLeft, ColumnRight)) {
            ColumnLeft = 0;
            // If the header reports no bounds for the column, the whole scroll width is used, or
            // the client width if that is wider.
            ColumnRight = std::max(ClientWidth(), static_cast<int>(FRangeX));
        }
        // With the column at 100..250 and the text at 120..180, left-aligned text gets R.Right =
        // 250. Any other alignment keeps its right edge and gets R.Left = 100.
        if (Alignment == taLeftJustify)
            R.Right = ColumnRight;
        else
            R.Left = ColumnLeft;
    }
    // With horizontal grid lines shown, the rectangle's bottom row of pixels is left out of the
    // editor.
    if (TreeOptions()->PaintOptions().Contains(toShowHorzGridLines)) --R.Bottom;
    const TRect Current = FEditLink->GetBounds();
    // The editor never gets shorter than it already is. A current height of 40 over a cell 18 high
    // keeps it 40 high. The link then clamps the left edge and enforces its minimum width.
    R.Bottom = R.Top + std::max(Current.Height(), R.Height());
    FEditLink->SetBounds(R);
}
