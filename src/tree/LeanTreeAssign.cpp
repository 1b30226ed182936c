// Copying one tree's settings into another, and the calls that start, end and cancel editing.

#include "platform/base/Exceptions.h"
#include "platform/gui/ActnList.h"
#include "tree/BaseLeanTree.h"

// ---- Assignment -------------------------------------------------------------------------------

void TBaseLeanTree::Assign(TPersistent* Source) {
    // Settings are copied only from another base tree, and only while this tree is not read-only;
    // any other source, or a read-only tree, goes to the control's own Assign.
    auto* Other = dynamic_cast<TBaseLeanTree*>(Source);
    if (!Other || ReadOnly()) {
        TCustomControl::Assign(Source);
        return;
    }
    // Each setting through its setter, in this order: NodeDataSize recreates the nodes and
    // RootNodeCount then makes that many empty top-level nodes. Nodes are not copied.
    SetAlign(Other->Align());
    SetAnchors(Other->Anchors());
    SetAutoScrollDelay(Other->AutoScrollDelay());
    SetAutoScrollInterval(Other->AutoScrollInterval());
    SetAutoSize(Other->AutoSize());
    SetBackground(Other->Background());
    SetBevelEdges(Other->BevelEdges());
    SetBevelInner(Other->BevelInner());
    SetBevelKind(Other->BevelKind());
    SetBevelOuter(Other->BevelOuter());
    SetBevelWidth(Other->BevelWidth());
    SetBiDiMode(Other->BiDiMode());
    SetBorderStyle(Other->BorderStyle());
    SetBorderWidth(Other->BorderWidth());
    SetChangeDelay(Other->ChangeDelay());
    SetCheckImageKind(Other->CheckImageKind());
    SetColor(Other->Color());
    SetColors(Other->Colors());
    SetConstraints(Other->Constraints());
    SetCtl3D(Other->Ctl3D());
    SetDefaultNodeHeight(Other->DefaultNodeHeight());
    SetDefaultPasteMode(Other->DefaultPasteMode());
    SetDragCursor(Other->DragCursor());
    SetDragImageKind(Other->DragImageKind());
    SetDragKind(Other->DragKind());
    SetDragMode(Other->DragMode());
    SetEnabled(Other->Enabled());
    SetFont(Other->Font());
    Header()->Assign(Other->Header());
    SetHintAnimation(Other->HintAnimation());
    SetHintMode(Other->HintMode());
    SetHotCursor(Other->HotCursor());
    SetImages(Other->Images());
    SetImeMode(Other->ImeMode());
    SetImeName(Other->ImeName());
    SetIndent(Other->Indent());
    SetMargin(Other->Margin());
    SetNodeAlignment(Other->NodeAlignment());
    SetNodeDataSize(Other->NodeDataSize());
    TreeOptions()->Assign(Other->TreeOptions());
    SetParentBiDiMode(Other->ParentBiDiMode());
    SetParentColor(Other->ParentColor());
    SetParentCtl3D(Other->ParentCtl3D());
    SetParentFont(Other->ParentFont());
    SetParentShowHint(Other->ParentShowHint());
    SetPopupMenu(Other->PopupMenu());
    SetRootNodeCount(Other->RootNodeCount());
    ScrollBarOptions()->Assign(Other->ScrollBarOptions());
    SetShowHint(Other->ShowHint());
    SetStateImages(Other->StateImages());
    SetTabOrder(Other->TabOrder());
    SetTabStop(Other->TabStop());
    SetVisible(Other->Visible());
    SetSelectionCurveRadius(Other->SelectionCurveRadius());
    SetSelectionBlendFactor(Other->SelectionBlendFactor());
    SetEmptyListMessage(Other->EmptyListMessage());
}

// ---- Editing calls ----------------------------------------------------------------------------

bool TBaseLeanTree::CanEdit(PLeanNode Node, TColumnIndex Column) {
    // The answer built from toEditable, Enabled and ReadOnly is handed to DoEditing as the
    // starting answer before it is returned.
    bool Result = TreeOptions()->MiscOptions().Contains(toEditable) && Enabled() && !ReadOnly();
    DoEditing(Node, Column, Result);
    return Result;
}

bool TBaseLeanTree::EditNode(PLeanNode Node, TColumnIndex Column) {
    ASSERT_MSG(Node, u"Node must not be nil.");
    ASSERT_MSG(Column >= ColumnNone && Column < Header()->ColumnCount(),
               u"Column must be a valid column index (-1 if no header is shown).");
    // While an edit is already running this returns true without starting a second one; a
    // read-only tree that is not editing returns false.
    if (FStates.Contains(tsEditing) || ReadOnly()) return FStates.Contains(tsEditing);
    SetFocusedNode(Node);
    // Editing goes on only when the node really became the focused node after SetFocusedNode and
    // CanEdit agrees.
    if (FFocusedNode != Node || !CanEdit(Node, Column)) return false;
    FEditColumn = Column;
    InitIfNeeded(Node);
    BeginCellEdit();
    // The answer is whether BeginCellEdit actually put the tree into the editing state, not merely
    // that it was called.
    return FStates.Contains(tsEditing);
}

bool TBaseLeanTree::EndEditNode() {
    // An edit that is still pending is ended as well; with neither state there is nothing to end
    // and the answer is true.
    if (FStates.Contains(tsEditing) || FStates.Contains(tsEditPending)) return EndCellEdit();
    return true;
}

bool TBaseLeanTree::CancelEditNode() {
    // Cancelling needs a window handle; without one, or with no edit running or pending, the
    // answer is true.
    if (HandleAllocated() && (FStates.Contains(tsEditing) || FStates.Contains(tsEditPending)))
        return CancelCellEdit();
    return true;
}

void TBaseLeanTree::GetTextInfo(PLeanNode, TColumnIndex, TFont* AFont, TRect& R, String& Text) {
    // The base tree has no text: an empty rectangle, empty text and the tree's own font.
    R = TRect{};
    Text.clear();
    AFont->Assign(Font());
}

bool TBaseLeanTree::ExecuteAction(TBasicAction* Action) {
    // The control's own handling comes first. Select all and Copy work even with toReadOnly; Cut,
    // Paste and Delete only without it. Any other action is not handled and gives false.
    if (TCustomControl::ExecuteAction(Action)) return true;
    if (dynamic_cast<TEditSelectAll*>(Action)) {
        SelectAll(false);
        return true;
    }
    if (dynamic_cast<TEditCopy*>(Action)) {
        CopyToClipBoard();
        return true;
    }
    if (TreeOptions()->MiscOptions().Contains(toReadOnly)) return false;
    if (dynamic_cast<TEditCut*>(Action)) {
        CutToClipBoard();
        return true;
    }
    if (dynamic_cast<TEditPaste*>(Action)) {
        PasteFromClipboard();
        return true;
    }
    if (dynamic_cast<TEditDelete*>(Action)) {
        DeleteSelectedNodes();
        return true;
    }
    return false;
}

bool TBaseLeanTree::UpdateAction(TBasicAction* Action) {
    if (TCustomControl::UpdateAction(Action)) return true;
    auto* Edit = dynamic_cast<TEditAction*>(Action);
    // Only edit actions on a focused tree are answered here.
    if (!Edit || !Focused()) return false;
    // A read-only tree answers none of the actions that change it, as ExecuteAction does not.
    const bool Changes =
        dynamic_cast<TEditCut*>(Edit) || dynamic_cast<TEditPaste*>(Edit) || dynamic_cast<TEditDelete*>(Edit);
    if (Changes && TreeOptions()->MiscOptions().Contains(toReadOnly)) return false;
    // Cut, Copy and Delete need a selection, and Cut and Copy also need at least one clipboard
    // format. For example, two selected nodes and no formats leave Delete enabled but Cut and Copy
    // disabled.
    if (dynamic_cast<TEditCut*>(Edit) || dynamic_cast<TEditCopy*>(Edit) || dynamic_cast<TEditDelete*>(Edit)) {
        Edit->SetEnabled(FSelectionCount > 0 &&
                         (dynamic_cast<TEditDelete*>(Edit) || FClipboardFormats->Count() > 0));
        return true;
    }
    if (dynamic_cast<TEditPaste*>(Edit)) {
        // Paste stays enabled whatever the clipboard holds.
        Edit->SetEnabled(true);
        return true;
    }
    if (dynamic_cast<TEditSelectAll*>(Edit)) {
        // Select all needs multi-selection and at least one visible node.
        Edit->SetEnabled(TreeOptions()->SelectionOptions().Contains(toMultiSelect) && FVisibleCount > 0);
        return true;
    }
    return false;
}
