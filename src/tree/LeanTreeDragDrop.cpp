// Nodes through the clipboard and through drops: the tree's own format "Lean Tree Data" (a
// 32-bit byte count, then tree stream node chunks) and "Lean Tree Reference", which names the
// tree of this process that made the data, so that trees of one process move nodes directly.

#include "tree/BaseLeanTree.h"

#include "tree/LeanStringTree.h"
#include "tree/LeanTreeHint.h"
#include "tree/LeanTreeWorker.h"

#include "platform/gui/Barrier.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/ScrollBars.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <set>
#include <unistd.h>

namespace {

std::set<const TBaseLeanTree*>& LiveTrees() {
    static std::set<const TBaseLeanTree*> Trees;
    return Trees;
}

// The tree whose nodes the clipboard holds (as far as this process knows).
TBaseLeanTree* GClipboardTree = nullptr;
// The tree putting new data on the clipboard: the data it replaces takes no marks with it.
TBaseLeanTree* GPlacingTree = nullptr;

void PutLe(TBytes& Out, std::uint64_t Value, int Count) {
    for (int I = 0; I < Count; ++I)
        Out.push_back(static_cast<Byte>(Value >> (8 * I)));
}

std::uint64_t GetLe(const TBytes& In, std::size_t At, int Count) {
    std::uint64_t Value = 0;
    for (int I = Count - 1; I >= 0; --I)
        Value = (Value << 8) | In[At + I];
    return Value;
}

} // namespace

void NoteTreeCreated(TBaseLeanTree* Tree) {
    LiveTrees().insert(Tree);
}

void NoteTreeDestroyed(TBaseLeanTree* Tree) {
    LiveTrees().erase(Tree);
    if (GClipboardTree == Tree) GClipboardTree = nullptr;
}

bool TreeIsAlive(const TBaseLeanTree* Tree) {
    return Tree && LiveTrees().count(Tree) > 0;
}

// ---- What the tree puts on the clipboard ----------------------------------------------------------

TBytes TBaseLeanTree::RenderTreeData(bool ForClipboard) {
    const TNodeArray Nodes = ForClipboard                      ? GetSortedCutCopySet(true)
                             : FStates.Contains(tsOLEDragging) ? FDragSelection
                                                               : GetSortedSelection(true);
    TMemoryStream Stream;
    for (PLeanNode Node : Nodes)
        StoreNode(&Stream, Node);
    TBytes Result;
    if (Stream.Size() == 0) return Result;
    PutLe(Result, static_cast<std::uint64_t>(Stream.Size()), 4);
    const auto* Data = static_cast<const Byte*>(Stream.Memory());
    Result.insert(Result.end(), Data, Data + Stream.Size());
    return Result;
}

TBytes TBaseLeanTree::TreeReferenceData() const {
    TBytes Result;
    PutLe(Result, static_cast<std::uint32_t>(getpid()), 4);
    PutLe(Result, reinterpret_cast<std::uintptr_t>(this), 8);
    return Result;
}

TBaseLeanTree* TBaseLeanTree::SourceTreeOfDataObject(IDataObject* DataObject) {
    if (!DataObject || !DataObject->HasFormat(TreeReferenceFormat)) return nullptr;
    const TBytes Data = DataObject->GetData(TreeReferenceFormat);
    if (Data.size() != 12 || GetLe(Data, 0, 4) != static_cast<std::uint32_t>(getpid())) return nullptr;
    // Only a tree that still lives counts: the reference may have outlived the tree.
    auto* Tree = reinterpret_cast<TBaseLeanTree*>(static_cast<std::uintptr_t>(GetLe(Data, 4, 8)));
    return TreeIsAlive(Tree) ? Tree : nullptr;
}

bool TBaseLeanTree::PlaceOnClipboard(bool) {
    try {
        const TDataObjectRef Data = CreateDataObject(true);
        // What was copied stays what the clipboard holds, whatever the tree does afterwards (a
        // copied node edited or deleted before the paste must not change or lose what was
        // copied): the renderings are taken now and handed out when a reader asks.
        if (auto* Own = dynamic_cast<TDataObject*>(Data.get()))
            for (TClipboardFormat Format : Own->Formats()) {
                const TBytes Bytes = Own->GetData(Format);
                if (!Bytes.empty()) Own->SetData(Format, Bytes);
            }
        GPlacingTree = this;
        TScopeExit Placed([] { GPlacingTree = nullptr; });
        OleSetClipboard(Data);
    } catch (const EClipboardException&) {
        return false;
    }
    // The nodes the clipboard held before are not on it any more.
    if (GClipboardTree && GClipboardTree != this) GClipboardTree->CancelCutOrCopy();
    GClipboardTree = this;
    return true;
}

void TBaseLeanTree::CopyToClipBoard() {
    if (FSelectionCount == 0) return;
    // The clipboard takes its copy at once, of the nodes the marks name.
    CancelCutOrCopy();
    MarkCutCopySelection();
    // The renderings walk the marked nodes of a pending copy.
    DoStateChange({tsCopyPending});
    if (!PlaceOnClipboard(false)) {
        CancelCutOrCopy();
        return;
    }
    Invalidate();
}

void TBaseLeanTree::CutToClipBoard() {
    if (FSelectionCount == 0 || ReadOnly()) return;
    CancelCutOrCopy();
    MarkCutCopySelection();
    DoStateChange({tsCutPending}, {tsCopyPending});
    if (!PlaceOnClipboard(true)) {
        CancelCutOrCopy();
        return;
    }
    Invalidate();
}

// ---- Taking nodes from a data object ---------------------------------------------------------------

bool TBaseLeanTree::ProcessOLEData(TBaseLeanTree* Source, IDataObject* DataObject, PLeanNode TargetNode,
                                   TLTNodeAttachMode Mode, bool Optimized) {
    if (!DataObject || !DataObject->HasFormat(TreeDataFormat)) return false;
    if (ReadOnly()) return true;
    TUpdateBracket Update(*this);
    if (!TargetNode) TargetNode = FRoot;
    if (TargetNode == FRoot) {
        if (Mode == amInsertBefore) Mode = amAddChildFirst;
        if (Mode == amInsertAfter) Mode = amAddChildLast;
    }
    if (Mode == amNoWhere) return false;

    if (Optimized && Source) {
        const TNodeArray Nodes = Source->FStates.Contains(tsOLEDragging) ? Source->FDragSelection
                                                                         : Source->GetSortedCutCopySet(true);
        // Nodes that each land in front of the one before go from the last, to keep their order.
        const bool Backwards = Mode == amInsertAfter || Mode == amAddChildFirst;
        for (std::size_t I = 0; I < Nodes.size(); ++I) {
            PLeanNode Node = Nodes[Backwards ? Nodes.size() - 1 - I : I];
            if (Node == TargetNode || HasAsParent(TargetNode, Node)) continue;
            Source->MoveTo(Node, TargetNode, Mode, false);
        }
        return true;
    }

    const TChangeReason Reason = Source == this ? crNodeCopied : crNodeAdded;
    const TBytes Data = DataObject->GetData(TreeDataFormat);
    if (Data.size() < 4) return true;
    // The count may claim more than came: only what is there is read.
    const std::size_t Length = std::min<std::size_t>(GetLe(Data, 0, 4), Data.size() - 4);
    TBytesStream Stream(TBytes(Data.begin() + 4, Data.begin() + 4 + static_cast<std::ptrdiff_t>(Length)));
    // Data from another program is checked whole before a node is added.
    CheckStreamNodes(&Stream, 2, INT_MAX);
    if (TargetNode != FRoot && (Mode == amAddChildFirst || Mode == amAddChildLast)) {
        InitIfNeeded(TargetNode);
        CreateLazyChildren(TargetNode);
    }
    while (Stream.Position() < Stream.Size()) {
        PLeanNode Node = AllocateNode();
        AttachNode(Node, TargetNode, Mode, this);
        ReadNodeFromStream(&Stream, 2, Node);
        if (DoNodeCopying(Node, TargetNode == FRoot ? nullptr : TargetNode)) {
            DoNodeCopied(Node);
            StructureChange(Node, Reason);
            if (Mode == amInsertAfter || Mode == amAddChildFirst) {
                TargetNode = Node;
                Mode = amInsertAfter;
            }
        } else {
            DeleteNode(Node, true);
        }
    }
    return true;
}

bool TBaseLeanTree::ProcessDrop(IDataObject* DataObject, PLeanNode TargetNode, int& Effect,
                                TLTNodeAttachMode Mode) {
    if (Mode == amNoWhere) {
        Effect = DROPEFFECT_NONE;
        return false;
    }
    TBaseLeanTree* Source = SourceTreeOfDataObject(DataObject);
    bool Result = false;
    BeginUpdate();
    if (Source && Source != this) Source->BeginUpdate();
    TScopeExit Ended([&] {
        if (Source && Source != this) Source->EndUpdate();
        EndUpdate();
    });
    try {
        if ((Effect & DROPEFFECT_MOVE) && Source) {
            Result = ProcessOLEData(Source, DataObject, TargetNode, Mode, !(Effect & DROPEFFECT_COPY));
            // The nodes are where they belong now: the drag source must not delete anything.
            Effect = DROPEFFECT_NONE;
        } else if (Effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) {
            Result = ProcessOLEData(Source, DataObject, TargetNode, Mode, false);
        }
    } catch (...) {
        Effect = DROPEFFECT_NONE;
    }
    return Result;
}

bool TBaseLeanTree::PasteFromClipboard() {
    if (ReadOnly()) return false;
    TDataObjectRef Data;
    try {
        Data = OleGetClipboard();
    } catch (const EClipboardException&) {
        throw ELeanTreeError(u"Clipboard operation failed.", 2007);
    }
    TBaseLeanTree* Source = SourceTreeOfDataObject(Data.get());
    const bool Result = ProcessOLEData(Source, Data.get(), FFocusedNode, FDefaultPasteMode,
                                       Source && Source->FStates.Contains(tsCutPending));
    if (Source) {
        if (Source == this)
            DoStateChange({}, {tsCutPending});
        else
            Source->FinishCutOrCopy();
    }
    return Result;
}

// ---- The data object -------------------------------------------------------------------------------

TLTDataObject::TLTDataObject(TBaseLeanTree* AOwner, bool ForClipboard)
    : FOwner(AOwner), FForClipboard(ForClipboard) {
    std::vector<TClipboardFormat> Formats;
    if (FOwner) FOwner->TreeClipboardFormats(Formats);
    SetFormats(std::move(Formats));
}

TLTDataObject::~TLTDataObject() {
    // A clipboard object that goes without a flush takes the tree's cut or copy marks with it.
    if (FForClipboard && TreeIsAlive(FOwner) && FOwner != GPlacingTree &&
        !FOwner->TreeStates().Contains(tsClipboardFlushing))
        FOwner->CancelCutOrCopy();
}

bool TLTDataObject::HasFormat(TClipboardFormat Format) {
    // The reference is rendered for every reader of this process; it is never listed.
    return Format == TreeReferenceFormat || TDataObject::HasFormat(Format);
}

TBytes TLTDataObject::GetData(TClipboardFormat Format) {
    if (Format == TreeReferenceFormat) {
        if (!TreeIsAlive(FOwner) || FOwner->TreeStates().Contains(tsClipboardFlushing)) return TBytes();
        return FOwner->TreeReferenceData();
    }
    return TDataObject::GetData(Format);
}

TBytes TLTDataObject::RenderFormat(TClipboardFormat Format) {
    TBytes Data;
    if (!TreeIsAlive(FOwner) || !FOwner->RenderOLEData(Format, Data, FForClipboard)) return TBytes();
    return Data;
}

// ---- The drag manager -------------------------------------------------------------------------------

TLTDragManager::TLTDragManager(TBaseLeanTree* AOwner) : FOwner(AOwner) {}

TLTDragManager::~TLTDragManager() = default;

void TLTDragManager::ForceDragLeave() {
    // The system draws the drag's picture and takes it away itself.
}

TDataObjectRef TLTDragManager::CurrentDataObject() {
    if (FDataObject) return FDataObject;
    return FOwner ? FOwner->CreateDataObject(false) : nullptr;
}

HRESULT TLTDragManager::DragEnter(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) {
    FDataObject = DataObject;
    FIsDropTarget = true;
    FDragSource = FOwner ? FOwner->SourceTreeOfDataObject(DataObject.get()) : nullptr;
    return FOwner ? FOwner->HandleDragEnter(KeyState, Pt, Effect) : E_FAIL;
}

HRESULT TLTDragManager::DragOver(int KeyState, TPoint Pt, int& Effect) {
    if (!FOwner) return E_FAIL;
    if (FDragSource && !TreeIsAlive(FDragSource)) FDragSource = nullptr;
    return FOwner->HandleDragOver(FDragSource, KeyState, dsDragMove, Pt, Effect);
}

HRESULT TLTDragManager::DragLeave() {
    if (FOwner) FOwner->HandleDragLeave();
    FIsDropTarget = false;
    FDragSource = nullptr;
    FDataObject.reset();
    return S_OK;
}

HRESULT TLTDragManager::Drop(const TDataObjectRef& DataObject, int KeyState, TPoint Pt, int& Effect) {
    const HRESULT Result = FOwner ? FOwner->HandleOLEDrop(DataObject.get(), KeyState, Pt, Effect) : E_FAIL;
    FIsDropTarget = false;
    FDataObject.reset();
    FDragSource = nullptr;
    return Result;
}

HRESULT TLTDragManager::GiveFeedback(int) {
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

HRESULT TLTDragManager::QueryContinueDrag(bool EscapePressed, int KeyState) {
    const bool Left = KeyState & MK_LBUTTON, Right = KeyState & MK_RBUTTON;
    if (EscapePressed || (Left && Right)) return DRAGDROP_S_CANCEL;
    return Left || Right ? S_OK : DRAGDROP_S_DROP;
}

// ---- The tree's data objects, renderings and drag manager ---------------------------------------------

TDataObjectRef TBaseLeanTree::DoCreateDataObject() {
    TDataObjectRef Result;
    if (OnCreateDataObject) OnCreateDataObject(this, Result);
    return Result;
}

TLTDragManagerRef TBaseLeanTree::DoCreateDragManager() {
    TLTDragManagerRef Result;
    if (OnCreateDragManager) OnCreateDragManager(this, Result);
    return Result;
}

TDataObjectRef TBaseLeanTree::CreateDataObject(bool ForClipboard) {
    TDataObjectRef Result = DoCreateDataObject();
    if (!Result) Result = std::make_shared<TLTDataObject>(this, ForClipboard);
    return Result;
}

ILTDragManager* TBaseLeanTree::DragManager() {
    if (!FDragManager) {
        FDragManager = DoCreateDragManager();
        if (!FDragManager) FDragManager = std::make_shared<TLTDragManager>(this);
    }
    return FDragManager.get();
}

bool TBaseLeanTree::DoRenderOLEData(TClipboardFormat Format, TBytes& Data, bool ForClipboard) {
    bool Result = false;
    if (OnRenderOLEData) OnRenderOLEData(this, Format, Data, ForClipboard, Result);
    return Result;
}

bool TBaseLeanTree::RenderOLEData(TClipboardFormat Format, TBytes& Data, bool ForClipboard) {
    Data.clear();
    if (Format == TreeDataFormat) {
        Data = RenderTreeData(ForClipboard);
        return !Data.empty();
    }
    return DoRenderOLEData(Format, Data, ForClipboard);
}

bool TCustomLeanStringTree::RenderOLEData(TClipboardFormat Format, TBytes& Data, bool ForClipboard) {
    if (TBaseLeanTree::RenderOLEData(Format, Data, ForClipboard)) return true;
    Data = ContentToClipboard(Format, ForClipboard ? tstCutCopySet : tstSelected);
    return !Data.empty();
}

void TBaseLeanTree::DoDragDrop(TObject* Source, IDataObject* DataObject,
                               const std::vector<TClipboardFormat>& Formats, TShiftState Shift, TPoint Pt,
                               int& Effect, TDropMode Mode) {
    if (OnDragDrop) OnDragDrop(this, Source, DataObject, Formats, Shift, Pt, Effect, Mode);
}

void TBaseLeanTree::UpdateDropTargetRegistration() {
    if (!HandleAllocated() || ComponentState().Contains(csDesigning)) return;
    if (TreeOptions()->MiscOptions().Contains(toAcceptOLEDrop)) {
        DragManager();
        RegisterDragDrop(WindowHandle(), FDragManager);
    } else {
        RevokeDragDrop(WindowHandle());
    }
}

void TBaseLeanTree::CreateWnd() {
    {
        // The size message of the window's creation is no resize: the header fits itself below.
        DoStateChange({tsWindowCreating});
        TScopeExit Created([this] { DoStateChange({}, {tsWindowCreating}); });
        TCustomControl::CreateWnd();
    }
    UpdateThemeState();
    Header()->TreeWindowCreated();
    BuildButtonAndLineImages(true, true);
    UpdateDropTargetRegistration();
    // The worker reports to the window it was given: a validation halted for the old window,
    // or queued before there was one, is queued again for this one.
    if (FStates.Contains(tsValidationNeeded) && FUpdateCount == 0) StartCacheValidation();
    // A new window starts with the bars of its style shown; they show again as the rows need.
    ShowScrollBar(WindowHandle(), SB_BOTH, false);
    FVertBar = {};
    FHorzBar = {};
    UpdateScrollBars(false);
}

void TBaseLeanTree::DestroyWnd() {
    // The worker reports to this window: it lets go of the tree before the window goes (a new
    // window has the tree validated again). The change notices still waiting are not given for
    // a window that is going.
    if (TWorkerThread* Worker = WorkerThread(); Worker && Worker->Holds(this)) StopCacheValidation();
    KillTreeTimer(ChangeTimer);
    KillTreeTimer(StructureChangeTimer);
    if (HandleAllocated()) RevokeDragDrop(WindowHandle());
    // An animation that runs now (a hint fading in over this tree) stops with the window.
    if (FStates.Contains(tsInAnimation)) TLeanTreeHintWindow::NoteHintWindowDestroyed();
    TCustomControl::DestroyWnd();
}

// ---- A drag over the tree ----------------------------------------------------------------------------

TShiftState TBaseLeanTree::DragShiftState(int KeyState) const {
    TShiftState Shift = KeysToShiftState(KeyState & ~(MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
    if (KeyState & MK_ALT) Shift.Include(ssAlt);
    if (FStates.Contains(tsLeftButtonDown)) Shift.Include(ssLeft);
    if (FStates.Contains(tsMiddleButtonDown)) Shift.Include(ssMiddle);
    if (FStates.Contains(tsRightButtonDown)) Shift.Include(ssRight);
    return Shift;
}

HRESULT TBaseLeanTree::HandleDragEnter(int KeyState, TPoint Pt, int& Effect) {
    try {
        FDragScrollStart = 0;
        FDragScrollStarted = false;
        const TShiftState Shift = DragShiftState(KeyState);
        const TPoint P = ScreenToClient(Pt);
        Effect = DefaultDropEffect(DragManager()->SourceTree(), Shift, P, Effect);
        if (DoDragOver(DragManager()->SourceTree(), Shift, dsDragEnter, P, FLastDropMode, Effect)) {
            THitInfo HitInfo;
            GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
            if (HitInfo.HitNode) {
                FDropTargetNode = HitInfo.HitNode;
                const TLTMiscOptions Misc = TreeOptions()->MiscOptions();
                const bool OnLabel = HitInfo.HitPositions.Contains(hiOnItemLabel);
                if (OnLabel || Misc.Contains(toFullRowDrag) ||
                    TreeOptions()->SelectionOptions().Contains(toFullRowSelect)) {
                    FLastDropMode = dmOnNode;
                } else {
                    const TRect R = GetDisplayRect(HitInfo.HitNode, Header()->MainColumn(), false);
                    FLastDropMode = P.Y < (R.Top + R.Bottom) / 2 ? dmAbove : dmBelow;
                }
            } else {
                FLastDropMode = dmNowhere;
            }
        } else {
            Effect = DROPEFFECT_NONE;
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TBaseLeanTree::HandleDragOver(TObject* Source, int KeyState, TDragState State, TPoint Pt,
                                      int& Effect) {
    try {
        const TPoint P = ScreenToClient(Pt);
        auto* SourceTree = dynamic_cast<TBaseLeanTree*>(Source);
        // Auto-scrolling at the edges: one step per call, once the pointer has rested there.
        bool Scrolled = false;
        FScrollDirections = AutoScrollDirections(P.X, P.Y);
        if (!FScrollDirections.Empty()) {
            int DeltaX = 0, DeltaY = 0;
            const int StepY = std::min<int>(FScrollBarOptions->VerticalIncrement(), ClientHeight());
            const int StepX = FScrollBarOptions->HorizontalIncrement();
            if (FScrollDirections.Contains(sdUp) && FOffsetY != 0) DeltaY = StepY;
            if (FScrollDirections.Contains(sdDown) && ClientHeight() - FOffsetY != static_cast<int>(FRangeY))
                DeltaY = -StepY;
            if (FScrollDirections.Contains(sdLeft) && FEffectiveOffsetX != 0) DeltaX = StepX;
            if (FScrollDirections.Contains(sdRight) &&
                ClientWidth() + FEffectiveOffsetX != static_cast<int>(FRangeX))
                DeltaX = -StepX;
            if (DeltaX != 0 || DeltaY != 0)
                Scrolled = ApplyScrollOffset({FOffsetX + DeltaX, FOffsetY + DeltaY});
        }
        const TShiftState Shift = DragShiftState(KeyState);
        THitInfo HitInfo;
        GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
        TRect NodeRect = HitInfo.HitNode ? GetDisplayRect(HitInfo.HitNode, ColumnNone, false) : TRect();
        const TDropMode NewMode = ComputeDropMode(P, HitInfo, NodeRect);
        const bool Repainted = Scrolled || HitInfo.HitNode != FDropTargetNode || NewMode != FLastDropMode;
        if (HitInfo.HitNode != FDropTargetNode || NewMode != FLastDropMode) {
            FLastDropMode = NewMode;
            if (HitInfo.HitNode == FDropTargetNode) {
                if (FDropTargetNode) InvalidateNode(FDropTargetNode);
            } else {
                KillTreeTimer(ExpandTimer);
                if (FDropTargetNode) InvalidateNode(FDropTargetNode);
                FDropTargetNode = HitInfo.HitNode;
                if (FFocusedColumn <= ColumnNone) FFocusedColumn = Header()->MainColumn();
                if (FDropTargetNode) {
                    InvalidateNode(FDropTargetNode);
                    if (TreeOptions()->AutoOptions().Contains(toAutoDropExpand) &&
                        FDropTargetNode->States.Contains(vsHasChildren))
                        StartTimer(ExpandTimer, FAutoExpandDelay);
                }
            }
        } else if (Scrolled && SourceTree) {
            Invalidate();
        }
        if (HandleAllocated()) Update();
        // The picture of the nodes that a tree of this program drags, where the tree draws it
        // itself: what was repainted beneath it is taken in, and it follows the pointer.
        if (SourceTree && TreeIsAlive(SourceTree) && SourceTree->FDragImage) {
            TLTDragImage* Image = SourceTree->FDragImage.get();
            const bool Moves = Image->WillMove(Pt);
            if (Repainted) RepaintAroundDragImage(SourceTree, ClientRect(), false, !Moves);
            if (Moves) Image->DragTo(Pt, false);
        }
        Effect = DefaultDropEffect(SourceTree, Shift, P, Effect);
        if (!DoDragOver(Source, Shift, State, P, FLastDropMode, Effect)) Effect = DROPEFFECT_NONE;
        if (Scrolled) Effect |= DROPEFFECT_SCROLL;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TBaseLeanTree::RepaintAroundDragImage(TBaseLeanTree* Tree, TRect TreeRect, bool UpdateNCArea,
                                           bool ReshowDragImage) {
    TRect R;
    if (!IntersectRect(R, TreeRect, ClientRect()) || !TreeIsAlive(Tree) || !Tree->FDragImage) return;
    if (HandleAllocated()) Update();
    Tree->FDragImage->RecaptureBackground(this, R, UpdateNCArea, ReshowDragImage);
}

void TBaseLeanTree::HandleDragLeave() {
    KillTreeTimer(ExpandTimer);
    if (FDropTargetNode) {
        InvalidateNode(FDropTargetNode);
        FDropTargetNode = nullptr;
    }
    if (HandleAllocated()) Update();
    int Effect = 0;
    DoDragOver(nullptr, {}, dsDragLeave, {0, 0}, FLastDropMode, Effect);
}

HRESULT TBaseLeanTree::HandleOLEDrop(IDataObject* DataObject, int KeyState, TPoint Pt, int& Effect) {
    KillTreeTimer(ExpandTimer);
    KillTreeTimer(ScrollTimer);
    DoStateChange({}, {tsScrolling, tsScrollPending});
    TScopeExit Forget([&] {
        if (FDropTargetNode) {
            InvalidateNode(FDropTargetNode);
            FDropTargetNode = nullptr;
        }
    });
    TBaseLeanTree* Source = DragManager()->SourceTree();
    if (HandleDragOver(Source, KeyState, dsDragMove, Pt, Effect) != S_OK) return E_FAIL;
    if ((Effect & ~DROPEFFECT_SCROLL) == DROPEFFECT_NONE) return E_FAIL;
    Effect &= ~DROPEFFECT_SCROLL;
    const TShiftState Shift = DragShiftState(KeyState);
    const TPoint P = ScreenToClient(Pt);
    const std::vector<TClipboardFormat> Formats =
        DataObject ? DataObject->Formats() : std::vector<TClipboardFormat>();
    return GuiBarrier(
        this,
        [&]() -> HRESULT {
            DoDragDrop(Source, DataObject, Formats, Shift, P, Effect, FLastDropMode);
            return S_OK;
        },
        HRESULT(E_UNEXPECTED));
}

void TBaseLeanTree::FinishDrag() {
    if (!FStates.Contains(tsOLEDragging) && !FStates.Contains(tsVCLDragging) &&
        !FStates.Contains(tsVCLDragPending) && !FStates.Contains(tsVCLDragFinished))
        return;
    DoStateChange({}, {tsUserDragObject, tsVCLDragging, tsVCLDragPending, tsVCLDragFinished});
    if (!HandleAllocated()) return;
    TPoint Cursor;
    GetCursorPos(Cursor);
    Cursor = ScreenToClient(Cursor);
    const UINT Msg = FStates.Contains(tsRightButtonDown)    ? WM_RBUTTONUP
                     : FStates.Contains(tsMiddleButtonDown) ? WM_MBUTTONUP
                                                            : WM_LBUTTONUP;
    SendMessage(WindowHandle(), Msg, 0,
                static_cast<LPARAM>((Cursor.X & 0xFFFF) | (static_cast<LPARAM>(Cursor.Y & 0xFFFF) << 16)));
}

void TBaseLeanTree::DoEndDrag(TObject* Target, int X, int Y) {
    TCustomControl::DoEndDrag(Target, X, Y);
    FinishDrag();
}

void TBaseLeanTree::DragCanceled() {
    TCustomControl::DragCanceled();
    FinishDrag();
}

// ---- The library's own drag ------------------------------------------------------------------------

void TBaseLeanTree::BeginDrag(bool Immediate, int Threshold) {
    if (FDragType == dtVCL) {
        DoStateChange({tsVCLDragPending});
        TCustomControl::BeginDrag(Immediate, Threshold);
        return;
    }
    if (FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging)) return;
    FDragThreshold = Threshold < 0 ? Mouse->DragThreshold() : Threshold;
    if (Immediate)
        RunNodeDrag(FLastClickPos);
    else
        DoStateChange({tsOLEDragPending});
}

bool TBaseLeanTree::Dragging() const {
    return FStates.Contains(tsOLEDragPending) || FStates.Contains(tsOLEDragging) ||
           TCustomControl::Dragging();
}

void TBaseLeanTree::DoStartDrag(TDragObject*& DragObject) {
    TCustomControl::DoStartDrag(DragObject);
    if (!FStates.Contains(tsVCLDragPending)) return;
    // A drag object of the application's own is what targets see, not the tree.
    if (DragObject) DoStateChange({tsUserDragObject});
    // No system shows a picture of the nodes in the library's drag: the tree shows its own over
    // the trees of this program.
    PrepareDragImage(FLastClickPos, nullptr);
}

namespace {

// The mouse-message key state of the keys held now.
int HeldKeys() {
    int Keys = 0;
    if (GetKeyState(VK_SHIFT) < 0) Keys |= MK_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0) Keys |= MK_CONTROL;
    return Keys;
}

} // namespace

void TBaseLeanTree::CMDrag(TMessage& Message) {
    auto* Rec = reinterpret_cast<TDragRec*>(Message.LParam);
    if (!Rec) return;
    // A control docking here is the library's business: the tree neither scrolls nor marks nodes.
    if (dynamic_cast<TDragDockObject*>(Rec->Source)) return TCustomControl::CMDrag(Message);
    const auto Kind = static_cast<TDragMessage>(Message.WParam);
    TObject* Source = Rec->Source;
    // The library's drag object of a control stands for the control, unless the application
    // made its own.
    if (Source && !FStates.Contains(tsUserDragObject)) Source = Rec->Source->DragSource();
    auto* SourceTree = dynamic_cast<TBaseLeanTree*>(Source);
    if (SourceTree && !TreeIsAlive(SourceTree)) SourceTree = nullptr;
    TLTDragImage* Image = SourceTree ? SourceTree->FDragImage.get() : nullptr;
    FVCLDragSourceTree = Kind == dmDragDrop || Kind == dmDragLeave ? nullptr : SourceTree;
    switch (Kind) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
        TDragState State = dsDragMove;
        if (Kind == dmDragEnter) {
            State = dsDragEnter;
            DoStateChange({tsVCLDragging});
            // The picture of the dragged nodes shows over the trees of this program.
            if (Image) Image->ShowDragImage();
        } else if (Kind == dmDragLeave) {
            State = dsDragLeave;
            DoStateChange({tsVCLDragFinished}, {tsVCLDragging});
            if (Image) Image->HideDragImage();
        } else {
            const TPoint P = ScreenToClient(Rec->Pos);
            UpdateAutoScroll(P.X, P.Y);
        }
        int Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        HandleDragOver(Source, HeldKeys(), State, Rec->Pos, Effect);
        FLastVCLDragTarget = FDropTargetNode;
        FVCLDragEffect = Effect;
        if (Kind == dmDragLeave && FDropTargetNode) {
            InvalidateNode(FDropTargetNode);
            FDropTargetNode = nullptr;
        }
        // The library takes any answer but none as acceptance; a scroll alone accepts nothing.
        Message.Result = Effect & ~DROPEFFECT_SCROLL;
        break;
    }
    case dmDragDrop: {
        const int Keys = HeldKeys();
        // The drag is over here, as when it leaves.
        DoStateChange({tsVCLDragFinished}, {tsVCLDragging});
        if (Image) Image->HideDragImage();
        if (FDropTargetNode) InvalidateNode(FDropTargetNode);
        FDropTargetNode = FLastVCLDragTarget;
        TScopeExit Forget([this] {
            if (FDropTargetNode) InvalidateNode(FDropTargetNode);
            FDropTargetNode = nullptr;
        });
        int Effect = FVCLDragEffect;
        DoDragDrop(Source, nullptr, {}, KeysToShiftState(Keys), ScreenToClient(Rec->Pos), Effect,
                   FLastDropMode);
        break;
    }
    case dmFindTarget: {
        TCustomControl::CMDrag(Message);
        // The tree's own pending drag becomes a real one once the library looks for a target.
        if (FStates.Contains(tsVCLDragPending))
            DoStateChange({tsVCLDragging}, {tsClearPending, tsEditPending, tsVCLDragPending});
        break;
    }
    default:
        TCustomControl::CMDrag(Message);
    }
}

// ---- A drag that the tree starts ------------------------------------------------------------------------

void TBaseLeanTree::RunOLEDragLoop(const TDataObjectRef& DataObject, int OKEffects, int& Effect) {
    TDragPicture Picture;
    const TDragPicture* Shown = nullptr;
    if (FDragImage && FDragImage->SystemPicture()) {
        Picture.Picture = FDragImage->SystemPicture();
        // The pointer holds the picture at its centre, where the nodes were taken.
        Picture.HotSpot = {Picture.Picture->Width() / 2, Picture.Picture->Height() / 2};
        Shown = &Picture;
    }
    // The drag manager decides, as the drag's source, when the drag goes on and when it ends.
    ::DoDragDrop(DataObject, OKEffects, Effect, this, Shown, dynamic_cast<IDropSource*>(DragManager()));
}

void TBaseLeanTree::PrepareDragImage(TPoint HotSpot, const TDataObjectRef& DataObject) {
    if (!DragImageAllowed() || !FDragImage) return;
    const int ToTree = FEffectiveOffsetX - RightToLeftOffset();
    const TPoint Content{HotSpot.X + ToTree, HotSpot.Y - FOffsetY};
    TRect Drag = Bounds(Content.X - FDragWidth / 2, Content.Y - FDragHeight / 2, FDragWidth, FDragHeight);
    // What lies left of or above the content is not painted: the picture shows the background.
    TPoint Target{0, 0};
    TRect Window = Drag;
    if (Window.Left < 0) {
        Target.X = -Window.Left;
        Window.Left = 0;
    }
    if (Window.Top < 0) {
        Target.Y = -Window.Top;
        Window.Top = 0;
    }
    auto Image = std::make_unique<TBitmap>();
    Image->SetPixelFormat(pf32bit);
    Image->SetSize(FDragWidth, FDragHeight);
    Image->Canvas()->Brush()->SetColor(Color());
    Image->Canvas()->FillRect(Rect(0, 0, FDragWidth, FDragHeight));
    TLTInternalPaintOptions Options{poDrawSelection, poSelectedOnly};
    if (FDragImageKind == diMainColumnOnly) Options.Include(poMainOnly);
    PaintTree(Image->Canvas(), Window, Target, Options, pf32bit);
    const TPoint TopLeft = ClientToScreen({Drag.Left - ToTree, Drag.Top + FOffsetY});
    FDragImage->SetColorKey(Color());
    FDragImage->PrepareDrag(Image.get(), TopLeft, ClientToScreen(HotSpot), DataObject);
}

// ---- The drag picture -----------------------------------------------------------------------------------

TDragRectangles ComputeDragRectangles(int W, int H, int DX, int DY) {
    TDragRectangles R;
    R.Clip = Rect(0, 0, W, H);
    R.Scroll = Rect(std::max(0, -DX), std::max(0, -DY), W - std::max(0, DX), H - std::max(0, DY));
    const int AX = std::abs(DX), AY = std::abs(DY);
    if (DX != 0) {
        R.RestoreVertical = Bounds(DX > 0 ? W - DX : 0, 0, AX, H);
        R.CaptureVertical = Bounds(DX > 0 ? 0 : W - AX, 0, AX, H);
    }
    if (DY != 0) {
        // Over the width the vertical strip leaves.
        const int RestoreLeft = DX > 0 ? 0 : AX;
        const int CaptureLeft = DX > 0 ? AX : 0;
        R.RestoreHorizontal = Bounds(RestoreLeft, DY > 0 ? H - DY : 0, W - AX, AY);
        R.CaptureHorizontal = Bounds(CaptureLeft, DY > 0 ? 0 : H - AY, W - AX, AY);
    }
    return R;
}

TLTDragImage::TLTDragImage(TBaseLeanTree* AOwner) : FOwner(AOwner) {}

TLTDragImage::~TLTDragImage() {
    EndDrag();
}

std::vector<Byte> TLTDragImage::BuildAlphaMask(TBitmap* Source) const {
    const int W = Source->Width(), H = Source->Height();
    const double S = std::max(1, std::max(W, H));
    const bool UseKey = FColorKey != clNone;
    const TColorRef Key = UseKey ? ColorToRGB(FColorKey) & 0xFFFFFF : 0;
    std::vector<Byte> Alpha(static_cast<std::size_t>(W) * H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            Byte A;
            if (UseKey && (ColorToRGB(Source->Canvas()->Pixels(X, Y)) & 0xFFFFFF) == Key) {
                A = 0;
            } else {
                const double DX = (X - W / 2) / S, DY = (Y - H / 2) / S;
                A = static_cast<Byte>(std::lround(255.0 * std::exp(-8.0 * std::sqrt(DX * DX + DY * DY))));
            }
            Alpha[static_cast<std::size_t>(Y) * W + X] = A;
        }
    return Alpha;
}

void TLTDragImage::PrepareDrag(TBitmap* DragImage, TPoint ImagePosition, TPoint HotSpot,
                               const TDataObjectRef& DataObject) {
    EndDrag();
    if (!DragImage) return;
    FStates = {};
    const int W = DragImage->Width(), H = DragImage->Height();
    auto Source = std::make_unique<TBitmap>();
    Source->Assign(DragImage);
    Source->SetPixelFormat(pf32bit);
    const std::vector<Byte> Alpha = BuildAlphaMask(DragImage);
    FImagePosition = ImagePosition;
    FLastPosition = HotSpot;
    if (DataObject) {
        // The system's drag shows it: the fade of the mask, scaled by the transparency.
        FSystemPicture = std::make_unique<TBitmap>();
        FSystemPicture->SetPixelFormat(pf32bit);
        FSystemPicture->SetSize(W, H);
        for (int Y = 0; Y < H; ++Y) {
            const auto* Src = static_cast<const Byte*>(Source->ScanLine(Y));
            auto* Dst = static_cast<Byte*>(FSystemPicture->ScanLine(Y));
            for (int X = 0; X < W; ++X) {
                std::memcpy(Dst + 4 * X, Src + 4 * X, 3);
                Dst[4 * X + 3] =
                    static_cast<Byte>(Alpha[static_cast<std::size_t>(Y) * W + X] * FTransparency / 255);
            }
        }
        FSystemPicture->SetAlphaFormat(afDefined);
        FStates = {disHidden, disInDrag, disPrepared, disSystemSupport};
        return;
    }
    // Drawn here: the nodes (shifted by the pre-blend bias), with the mask as their alpha.
    auto NewBitmap = [W, H] {
        auto B = std::make_unique<TBitmap>();
        B->SetPixelFormat(pf32bit);
        B->SetSize(W, H);
        return B;
    };
    FDragImage = NewBitmap();
    if (FPreBlendBias != 0) {
        for (int Y = 0; Y < H; ++Y)
            std::memset(FDragImage->ScanLine(Y), 0, 4 * static_cast<std::size_t>(W));
        BlendRectangle(Source.get(), FDragImage.get(), Rect(0, 0, W, H), {0, 0}, 0, 255, FPreBlendBias);
    } else {
        for (int Y = 0; Y < H; ++Y)
            std::memcpy(FDragImage->ScanLine(Y), Source->ScanLine(Y), 4 * static_cast<std::size_t>(W));
    }
    for (int Y = 0; Y < H; ++Y) {
        auto* Row = static_cast<Byte*>(FDragImage->ScanLine(Y));
        for (int X = 0; X < W; ++X)
            Row[4 * X + 3] = Alpha[static_cast<std::size_t>(Y) * W + X];
    }
    FBackImage = NewBitmap();
    FAlphaImage = NewBitmap();
    FWindow = std::make_unique<TDragPictureWindow>();
    FStates = {disHidden, disInDrag, disPrepared};
}

bool TLTDragImage::Visible() const {
    return FStates == TLTDragImageStates{disInDrag, disPrepared};
}

void TLTDragImage::CaptureBackground(const TRect& Part) {
    // Part in the picture's coordinates; where the screen cannot be read the background stays.
    TBitmap Grab;
    const TRect Screen =
        Bounds(FImagePosition.X + Part.Left, FImagePosition.Y + Part.Top, Part.Width(), Part.Height());
    if (Part.IsEmpty() || !GrabScreen(Screen, &Grab)) return;
    for (int Y = 0; Y < Part.Height(); ++Y)
        std::memcpy(static_cast<Byte*>(FBackImage->ScanLine(Part.Top + Y)) + 4 * Part.Left, Grab.ScanLine(Y),
                    4 * static_cast<std::size_t>(Part.Width()));
}

void TLTDragImage::ComposeAndShowDragImage() {
    const int W = FDragImage->Width(), H = FDragImage->Height();
    for (int Y = 0; Y < H; ++Y)
        std::memcpy(FAlphaImage->ScanLine(Y), FBackImage->ScanLine(Y), 4 * static_cast<std::size_t>(W));
    // With a fade or a colour key each pixel's alpha counts, scaled by the transparency.
    const int Mode = FFade || FColorKey != clNone ? 2 : 0;
    BlendRectangle(FDragImage.get(), FAlphaImage.get(), Rect(0, 0, W, H), {0, 0}, Mode, FTransparency,
                   FPostBlendBias);
    FWindow->Show(FAlphaImage.get(), FImagePosition);
}

void TLTDragImage::ShowDragImage() {
    if (FStates != TLTDragImageStates{disHidden, disInDrag, disPrepared}) return;
    FStates.Exclude(disHidden);
    // The picture's own window is not shown yet: the screen beneath is what the picture covers.
    CaptureBackground(Rect(0, 0, FBackImage->Width(), FBackImage->Height()));
    ComposeAndShowDragImage();
}

void TLTDragImage::HideDragImage() {
    if (!Visible()) return;
    FStates.Include(disHidden);
    FWindow->Hide();
}

void TLTDragImage::EndDrag() {
    HideDragImage();
    FStates -= TLTDragImageStates{disInDrag, disPrepared, disSystemSupport};
    FWindow.reset();
    FDragImage.reset();
    FBackImage.reset();
    FAlphaImage.reset();
    FSystemPicture.reset();
}

TRect TLTDragImage::GetDragImageRect() const {
    if (!Visible() || !FDragImage) return TRect();
    return Bounds(FImagePosition.X, FImagePosition.Y, FDragImage->Width(), FDragImage->Height());
}

bool TLTDragImage::WillMove(TPoint P) const {
    if (!Visible()) return false;
    const int DX = FRestriction == dmrVerticalOnly ? 0 : FLastPosition.X - P.X;
    const int DY = FRestriction == dmrHorizontalOnly ? 0 : FLastPosition.Y - P.Y;
    return DX != 0 || DY != 0;
}

bool TLTDragImage::DragTo(TPoint P, bool ForceRepaint) {
    const int DX = FRestriction == dmrVerticalOnly ? 0 : FLastPosition.X - P.X;
    const int DY = FRestriction == dmrHorizontalOnly ? 0 : FLastPosition.Y - P.Y;
    if (DX == 0 && DY == 0 && !ForceRepaint) return false;
    if (Visible()) {
        const int W = FBackImage->Width(), H = FBackImage->Height();
        FImagePosition.X -= DX;
        FImagePosition.Y -= DY;
        if (std::abs(DX) >= W || std::abs(DY) >= H) {
            // Nothing of the old area stays beneath: the new one is read whole (the window still
            // covers only the old one).
            CaptureBackground(Rect(0, 0, W, H));
        } else {
            // The part that stays beneath moves with the picture; the strips it newly covers lie
            // outside the window's old place and are read from the screen.
            const TDragRectangles R = ComputeDragRectangles(W, H, DX, DY);
            TBitmap Old;
            Old.Assign(FBackImage.get());
            for (int Y = R.Scroll.Top; Y < R.Scroll.Bottom; ++Y)
                std::memcpy(static_cast<Byte*>(FBackImage->ScanLine(Y + DY)) + 4 * (R.Scroll.Left + DX),
                            static_cast<Byte*>(Old.ScanLine(Y)) + 4 * R.Scroll.Left,
                            4 * static_cast<std::size_t>(R.Scroll.Width()));
            CaptureBackground(R.CaptureVertical);
            CaptureBackground(R.CaptureHorizontal);
        }
        // A forced move follows a repaint beneath: the owner's part is taken from its painting.
        if (ForceRepaint && FOwner) RecaptureBackground(FOwner, FOwner->ClientRect(), true, false);
        ComposeAndShowDragImage();
    }
    FLastPosition = P;
    return true;
}

void TLTDragImage::RecaptureBackground(TBaseLeanTree* Tree, TRect R, bool CaptureNCArea,
                                       bool ReshowDragImage) {
    if (!Visible() || !Tree || !Tree->HandleAllocated()) return;
    // Paints Paint (its picture given in screen coordinates at Where) into the background where
    // it lies beneath the picture.
    auto TakeIn = [this](const TRect& Where, const std::function<void(TCanvas*, const TRect&)>& Paint) {
        TRect Part;
        if (!IntersectRect(Part, Where, GetDragImageRect())) return;
        TBitmap Painted;
        Painted.SetPixelFormat(pf32bit);
        Painted.SetSize(Where.Width(), Where.Height());
        Paint(Painted.Canvas(), Rect(0, 0, Where.Width(), Where.Height()));
        for (int Y = Part.Top; Y < Part.Bottom; ++Y)
            std::memcpy(static_cast<Byte*>(FBackImage->ScanLine(Y - FImagePosition.Y)) +
                            4 * (Part.Left - FImagePosition.X),
                        static_cast<Byte*>(Painted.ScanLine(Y - Where.Top)) + 4 * (Part.Left - Where.Left),
                        4 * static_cast<std::size_t>(Part.Width()));
    };
    const TPoint Origin = Tree->ClientToScreen({0, 0});
    TakeIn(Bounds(R.Left + Origin.X, R.Top + Origin.Y, R.Width(), R.Height()),
           [&](TCanvas* Canvas, const TRect&) {
               const TRect Window = Bounds(R.Left + Tree->EffectiveOffsetX() - Tree->RightToLeftOffset(),
                                           R.Top - Tree->OffsetY(), R.Width(), R.Height());
               Tree->PaintTree(Canvas, Window, {0, 0},
                               {poBackground, poColumnColor, poDrawFocusRect, poDrawSelection, poDrawDropMark,
                                poGridLines},
                               pf32bit);
           });
    if (CaptureNCArea && Tree->Header()->Options().Contains(hoVisible)) {
        // The header lies in the window's frame.
        TRect WindowRect;
        GetWindowRect(Tree->Handle(), WindowRect);
        const TRect Header = Tree->HeaderRect();
        TakeIn(Bounds(WindowRect.Left + Header.Left, WindowRect.Top + Header.Top, Header.Width(),
                      Header.Height()),
               [&](TCanvas* Canvas, const TRect& Whole) {
                   Tree->Header()->PaintHeader(Canvas, Whole, Tree->EffectiveOffsetX());
               });
    }
    if (ReshowDragImage) ComposeAndShowDragImage();
}

TLTDragImage* TBaseLeanTree::LibraryDragPicture() const {
    if (!FStates.Contains(tsVCLDragging) || !FVCLDragSourceTree || !TreeIsAlive(FVCLDragSourceTree))
        return nullptr;
    return FVCLDragSourceTree->FDragImage.get();
}
