// The tree's window: the order in which the header and the tree see a message, focus, size,
// colour and font changes, clipboard commands, the worker's state message, and the queries of
// the standard tree view control.

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Themes.h"
#include "tree/BaseLeanTree.h"
#include "tree/LeanTreeMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// Only these four bits become states; any other bit is ignored.
TLeanTreeStates StatesOfBits(WPARAM Bits) {
    TLeanTreeStates States;
    if (Bits & TreeStateStopValidation) States.Include(tsStopValidation);
    if (Bits & TreeStateUseCache) States.Include(tsUseCache);
    if (Bits & TreeStateValidating) States.Include(tsValidating);
    if (Bits & TreeStateValidationNeeded) States.Include(tsValidationNeeded);
    return States;
}

} // namespace

void TBaseLeanTree::WndProc(TMessage& Message) {
    const bool Designing = ComponentState().Contains(csDesigning);
    // While the header runs a column drag or a tracking, a message it handles never reaches the
    // tree.
    if (FHeader && Header()->MouseStateActive()) {
        // A column drag or a tracking runs: the header sees everything first.
        if (Header()->HandleHeaderMessage(Message)) return;
    } else {
        if (!Designing && (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) &&
            DragMode() == dmAutomatic && DragKind() == dkDrag) {
            // The tree starts its drags itself; the library's automatic drag start is bypassed (a
            // dock drag is the library's).
            BeginLeftPress();
            // Dispatch hands the message straight to its handler and skips
            // TCustomControl::WndProc, where the automatic drag would begin.
            Dispatch(Message);
            return;
        }
        if (FHeader && Header()->HandleHeaderMessage(Message)) return;
    }
    // A click on the window frame or scroll bars also takes the focus; the message then goes on as
    // usual.
    if ((Message.Msg == WM_NCLBUTTONDOWN || Message.Msg == WM_NCRBUTTONDOWN ||
         Message.Msg == WM_NCMBUTTONDOWN) &&
        !Focused() && CanFocus())
        SetFocus();
    if (HandleTreeMessage(Message)) return;
    TCustomControl::WndProc(Message);
}

bool TBaseLeanTree::HandleTreeMessage(TMessage& Message) {
    switch (Message.Msg) {
    case TVM_GETITEMW: {
        auto* Item = reinterpret_cast<TTVItemW*>(Message.LParam);
        // The answer is 0, and nothing is filled in, unless TVIF_HANDLE is set and a node is
        // given.
        Message.Result = Item && (Item->mask & TVIF_HANDLE) && Item->hItem;
        if (!Message.Result) return true;
        PLeanNode Node = Item->hItem;
        if (Item->mask & TVIF_CHILDREN) Item->cChildren = static_cast<int>(ChildCount(Node));
        bool Ghosted = false;
        if (Item->mask & TVIF_IMAGE) {
            // Set to -1 before asking, so an image that no handler supplies reads as none.
            Item->iImage = -1;
            DoGetImageIndex(Node, ikNormal, ColumnNone, Ghosted, Item->iImage);
        }
        if (Item->mask & TVIF_SELECTEDIMAGE) {
            Item->iSelectedImage = -1;
            DoGetImageIndex(Node, ikSelected, ColumnNone, Ghosted, Item->iSelectedImage);
        }
        if (Item->mask & TVIF_STATE) {
            Item->stateMask = 0xFF2F;
            UINT State = 0;
            if (Node == FFocusedNode) State |= TVIS_FOCUSED;
            if (Node->States.Contains(vsSelected)) State |= TVIS_SELECTED;
            if (Node->States.Contains(vsCutOrCopy)) State |= TVIS_CUT;
            if (Node == FDropTargetNode) State |= TVIS_DROPHILITED;
            if (Node->States.Contains(vsExpanded)) State |= TVIS_EXPANDED;
            int Index = -1;
            DoGetImageIndex(Node, ikState, ColumnNone, Ghosted, Index);
            // The image index is stored plus one in a four-bit field: state images at bit 12,
            // overlays at bit 8. Example: state index 2 gives 3 << 12 = 0x3000.
            if (Index >= 0) State |= static_cast<UINT>((Index + 1) & 0xF) << 12;
            Index = -1;
            DoGetImageIndex(Node, ikOverlay, ColumnNone, Ghosted, Index);
            if (Index >= 0) State |= static_cast<UINT>((Index + 1) & 0xF) << 8;
            Item->state = State;
        }
        // A buffer of no characters gets nothing, not even the terminating zero.
        if ((Item->mask & TVIF_TEXT) && Item->pszText && Item->cchTextMax >= 1) {
            const String Text = ItemQueryText(Node);
            // At most cchTextMax - 1 characters are copied, followed by the zero. Example: a text
            // of 6 characters with cchTextMax 4 gives 3 characters and the zero.
            const std::size_t N = std::min(Text.size(), static_cast<std::size_t>(Item->cchTextMax - 1));
            std::copy_n(Text.data(), N, Item->pszText);
            Item->pszText[N] = 0;
        }
        return true;
    }
    case TVM_GETITEMRECT: {
        auto* R = reinterpret_cast<TRect*>(Message.LParam);
        Message.Result = 0;
        if (!R) return true;
        // The node is handed over in the rectangle's first bytes.
        PLeanNode Node = nullptr;
        std::memcpy(&Node, R, sizeof Node);
        if (!Node) return true;
        // Initialising the node first makes its visible state readable.
        InitIfNeeded(Node);
        Message.Result = Node->States.Contains(vsVisible);
        if (Message.Result)
            *R = GetDisplayRect(Node, Header()->MainColumn(), Message.WParam != 0, false, false);
        return true;
    }
    case TVM_GETNEXTITEM: {
        PLeanNode Node = reinterpret_cast<PLeanNode>(Message.LParam);
        PLeanNode Result = nullptr;
        const WPARAM Code = Message.WParam;
        // These codes need a node and give null when LParam holds none. Codes such as TVGN_ROOT
        // and TVGN_CARET work without one.
        const bool NeedsNode = Code == TVGN_NEXT || Code == TVGN_PREVIOUS || Code == TVGN_PARENT ||
                               Code == TVGN_CHILD || Code == TVGN_NEXTVISIBLE || Code == TVGN_PREVIOUSVISIBLE;
        if (!NeedsNode || Node) {
            switch (Code) {
            case TVGN_ROOT:
                Result = GetFirst();
                break;
            case TVGN_NEXT:
                Result = GetNextSibling(Node);
                break;
            case TVGN_PREVIOUS:
                Result = GetPreviousSibling(Node);
                break;
            case TVGN_PARENT:
                // The tree's own root is not an item, so a top-level node has no parent.
                Result = Node != FRoot && Node->Parent != FRoot ? Node->Parent : nullptr;
                break;
            case TVGN_CHILD:
                Result = GetFirstChild(Node);
                break;
            case TVGN_FIRSTVISIBLE:
                Result = GetFirstVisible();
                break;
            case TVGN_NEXTVISIBLE:
                Result = GetNextVisible(Node);
                break;
            case TVGN_PREVIOUSVISIBLE:
                Result = GetPreviousVisible(Node);
                break;
            case TVGN_DROPHILITE:
                Result = FDropTargetNode;
                break;
            case TVGN_CARET:
                Result = FFocusedNode;
                break;
            case TVGN_LASTVISIBLE:
                Result = GetLastVisible();
                break;
            default:
                break;
            }
        }
        // An unknown code, or a code missing its node, answers null.
        Message.Result = reinterpret_cast<LRESULT>(Result);
        return true;
    }
    case WM_TREESTATECHANGE:
        // The bits in WParam are entered as states; those in LParam are left.
        DoStateChange(StatesOfBits(Message.WParam), StatesOfBits(static_cast<WPARAM>(Message.LParam)));
        // A validation that a change halted starts again (the worker never sends this bit).
        if ((Message.WParam & TreeStateValidationNeeded) && FUpdateCount == 0 && !IsDestroying())
            StartCacheValidation();
        Message.Result = 0;
        return true;
    case WM_THEMECHANGED:
        TCustomControl::WndProc(Message);
        UpdateThemeState();
        // The window is made again a little later, once the burst of changes has passed.
        if (!FChangingTheme) StartTimer(ThemeChangedTimer, 500);
        FChangingTheme = false;
        return true;
    case CM_SYSCOLORCHANGE:
        TCustomControl::WndProc(Message);
        ReloadColorMappedImageSets();
        // After the base class and the image reload, the message is renamed to WM_SYSCOLORCHANGE
        // and passed to DefaultHandler.
        Message.Msg = WM_SYSCOLORCHANGE;
        DefaultHandler(Message);
        return true;
    case WM_GETOBJECT:
        // A tool asks what to read of the window: the providers of the factory make the objects.
        if (!AccessibilityFactoryMade()) return false;
        // Both objects are made on the first query for any object id, but only OBJID_CLIENT is
        // answered. Other ids return false and go to the base class.
        if (!FAccessible) FAccessible = AccessibilityFactory().CreateIAccessible(this);
        if (!FAccessibleItem) FAccessibleItem = AccessibilityFactory().CreateIAccessible(this);
        if (Message.LParam != OBJID_CLIENT) return false;
        Message.Result = FAccessible ? LresultFromObject(FAccessible.get()) : 0;
        return true;
    case WM_COPY:
        // The three clipboard messages are consumed here and never reach the base class.
        CopyToClipBoard();
        return true;
    case WM_CUT:
        CutToClipBoard();
        return true;
    case WM_PASTE:
        PasteFromClipboard();
        return true;
    default:
        return false;
    }
}

String TBaseLeanTree::ItemQueryText(PLeanNode) {
    // Gives no text, so TVM_GETITEMW writes only the terminating zero.
    return {};
}

void TBaseLeanTree::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    // A selection, or painting that is not ghosted when unfocused, may look different with focus,
    // so the whole window is repainted.
    if (FSelectionCount > 0 || !TreeOptions()->PaintOptions().Contains(toGhostedIfUnfocused)) Invalidate();
}

void TBaseLeanTree::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    // Losing the focus ends everything in progress: the hint, wheel panning, the timers, the
    // search buffer, and pending edits, drags, button presses and scrolling. None of them
    // continues after the focus comes back.
    if (Application) Application->CancelHint();
    EndWheelPanning();
    for (unsigned Id : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer})
        KillTreeTimer(Id);
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    DoStateChange({}, {tsEditPending, tsNodeHeightTracking, tsNodeHeightTrackPending, tsIncrementalSearching,
                       tsLeftButtonDown, tsMiddleButtonDown, tsRightButtonDown, tsOLEDragPending, tsScrolling,
                       tsScrollPending, tsVCLDragPending});
    if (FSelectionCount > 0 || !TreeOptions()->PaintOptions().Contains(toGhostedIfUnfocused))
        Invalidate();
    else if (FFocusedNode)
        InvalidateNode(FFocusedNode);
}

void TBaseLeanTree::WMSize(TWMSize& Message) {
    TCustomControl::WMSize(Message);
    // tsSizing blocks re-entry while the scroll bars are updated. Window creation and a client
    // height of zero or less skip the update.
    if (!HandleAllocated() || FStates.Contains(tsSizing) || FStates.Contains(tsWindowCreating) ||
        ClientHeight() <= 0)
        return;
    DoStateChange({tsSizing});
    // The guard removes tsSizing on every way out of the method.
    TScopeExit Leave([this] { DoStateChange({}, {tsSizing}); });
    Header()->ApplyFixedAreaConstraints();
    Header()->ShareSpringWidth();
    UpdateScrollBars(true);
    if (FStates.Contains(tsEditing) && !Header()->UseColumns()) PlaceEditor();
}

void TBaseLeanTree::CMColorChanged(TMessage& Message) {
    TCustomControl::CMColorChanged(Message);
    // Columns that follow the tree's colour take the new one.
    for (int I = 0; I < Header()->Columns()->Count(); ++I)
        Header()->Columns()->Items(I)->ParentColorChanged();
    if (ComponentState().Contains(csLoading)) return;
    BuildButtonAndLineImages(true, false);
    if (HandleAllocated()) Invalidate();
}

void TBaseLeanTree::CMFontChanged(TMessage& Message) {
    TCustomControl::CMFontChanged(Message);
    if (!ComponentState().Contains(csLoading)) {
        BuildButtonAndLineImages(true, false);
        if (HandleAllocated()) Invalidate();
    }
    // The header is sent CM_PARENTFONTCHANGED even while loading, so it can follow the tree's
    // font.
    TMessage Parent{CM_PARENTFONTCHANGED, 0, 0, 0};
    Header()->HandleHeaderMessage(Parent);
}

void TBaseLeanTree::ApplyWindowTheme(const String& Name) {
    // The flag is set before the call, so the WM_THEMECHANGED that the call causes starts no
    // rebuild timer. A failed call clears it again.
    FChangingTheme = true;
    if (!SetWindowTheme(Handle(), Name)) FChangingTheme = false;
}

void TBaseLeanTree::UpdateThemeState() {
    // The explorer look is one desktop's own; this tree never takes it.
    if (StyleServices::DesktopThemed() && TreeOptions()->PaintOptions().Contains(toThemeAware))
        DoStateChange({tsUseThemes}, {tsUseExplorerTheme});
    else
        DoStateChange({}, {tsUseThemes, tsUseExplorerTheme});
}
