// The library's tree view: check boxes and radio groups, multi-selection, link nodes, delayed
// change notification, and the window's notifications turned into the control's events.
#include "daTreeView.h"

#include "dataaware/foundation/daDrawUtils.h"
#include "platform/base/Files.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PressEnd.h"
#include "platform/os/ShellOpen.h"

#include <algorithm>

// ---- Multi-selection settings ---------------------------------------------------------------------

TdaTVMultiSelectAttributes::TdaTVMultiSelectAttributes(TPersistent* AOwner) {
    FTree = dynamic_cast<TdaCustomTreeView*>(AOwner);
    if (!FTree) throw EInvalidCast(u"Invalid class typecast");
}

// Turning off clears the whole multi-selection and strips the state image (-1) from nodes with no
// check box of their own on the qualifying level. Turning on with check boxes wanted gives those
// nodes state image 1, so room for a box shows. The same value returns before anything is touched.
void TdaTVMultiSelectAttributes::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    FEnabled = Value;
    if (!Value) {
        FTree->UnselectAll();
        // A negative FMultiSelectLevel means every level qualifies; otherwise only nodes whose
        // Level() equals it are touched.
        for (TdaTreeNode* N = FTree->Items()->GetFirstNode(); N; N = N->GetNext())
            if (N->CheckboxType() == datvctNone && (FMultiSelectLevel < 0 || N->Level() == FMultiSelectLevel))
                N->SetStateIndex(-1);
    } else if (FMultiSelectCheckbox) {
        // FEnabled is already set above, and MultiSelectCheckboxNeeded reads it. Setting it after
        // this loop would make every node answer false and get no box.
        for (TdaTreeNode* N = FTree->Items()->GetFirstNode(); N; N = N->GetNext())
            if (FTree->MultiSelectCheckboxNeeded(N)) N->SetStateIndex(1);
    }
    FTree->Invalidate();
}

// Turning off unchecks every qualifying node and removes the state image where the node has no box
// of its own. The multi-selection itself (FMultiSelected and the list) is kept. Turning on gives
// boxes only where MultiSelectCheckboxNeeded agrees, which also needs Enabled, so while disabled
// only the flag changes.
void TdaTVMultiSelectAttributes::SetMultiSelectCheckbox(bool Value) {
    if (Value == FMultiSelectCheckbox) return;
    FMultiSelectCheckbox = Value;
    for (TdaTreeNode* N = FTree->Items()->GetFirstNode(); N; N = N->GetNext())
        if (FMultiSelectLevel < 0 || N->Level() == FMultiSelectLevel) {
            if (!Value) {
                // This clears the check even on qualifying nodes that carry a check box of their
                // own, since the test on CheckboxType only guards the state image.
                N->FChecked = false;
                if (N->CheckboxType() == datvctNone) N->SetStateIndex(-1);
            } else if (FTree->MultiSelectCheckboxNeeded(N)) {
                N->SetStateIndex(1);
            }
        }
    FTree->Invalidate();
}

// The selection is always cleared first. A negative value does nothing more than repaint.
void TdaTVMultiSelectAttributes::SetMultiSelectLevel(int Value) {
    if (Value == FMultiSelectLevel) return;
    FMultiSelectLevel = Value;
    FTree->UnselectAll();
    // Example with Value 1: a level-0 node without a box is unchecked and loses its state image,
    // while a level-1 node gets state 1 if check boxes are enabled. A level-0 node with its own
    // box falls to the second branch, which answers false for it, so it is left as it was.
    if (Value >= 0) {
        for (TdaTreeNode* N = FTree->Items()->GetFirstNode(); N; N = N->GetNext()) {
            if (N->Level() != Value && N->CheckboxType() == datvctNone) {
                N->FChecked = false;
                N->SetStateIndex(-1);
            } else if (FTree->MultiSelectCheckboxNeeded(N)) {
                N->SetStateIndex(1);
            }
        }
    }
    FTree->Invalidate();
}

// Enabled is applied before the other two, because their setters call MultiSelectCheckboxNeeded,
// which reads it. A source of another class goes to the base Assign.
void TdaTVMultiSelectAttributes::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TdaTVMultiSelectAttributes*>(Source);
    if (!S) return TPersistent::Assign(Source);
    SetEnabled(S->FEnabled);
    SetMultiSelectCheckbox(S->FMultiSelectCheckbox);
    SetMultiSelectLevel(S->FMultiSelectLevel);
}

// ---- The control ----------------------------------------------------------------------------------

TdaCustomTreeView::TdaCustomTreeView(TComponent* AOwner)
    : TCustomTreeView(AOwner), FItems(std::make_unique<TdaTreeNodes>(this)) {
    // Made after FItems (built in the initializer list), with the control itself as owner, which
    // the attributes' constructor requires.
    FMultiSelectAttributes = std::make_unique<TdaTVMultiSelectAttributes>(this);
    // The timer is disabled with interval 0, so ChangeDelay starts at 0 and SelChanged calls
    // Change at once.
    FChangeTimer = new TTimer(this);
    FChangeTimer->SetEnabled(false);
    FChangeTimer->SetInterval(0);
    // One-shot: the handler disables the timer, so a burst of selections gives one Change for the
    // last node. Example with ChangeDelay 200: three selections within 200 ms each restart the
    // timer in SelChanged, and only FChangeNode (the third) reaches OnChange.
    FChangeTimer->OnTimer = [this](TObject*) {
        FChangeTimer->SetEnabled(false);
        if (FChangeNode) Change(FChangeNode);
    };
    // Every node with a check box gets room for it: an empty 16 x 16 state image.
    FOwnStateImages = std::make_unique<TImageList>(nullptr);
    // Both images are fuchsia masked on fuchsia, so they draw nothing. The window treats state
    // index 0 as no state image, so index 1, which the multi-select code sets, needs a second
    // entry.
    FOwnStateImages->SetSize(16, 16);
    TBitmap Empty(16, 16);
    Empty.Canvas()->Brush()->SetColor(clFuchsia);
    Empty.Canvas()->FillRect(TRect(0, 0, 16, 16));
    FOwnStateImages->AddMasked(&Empty, clFuchsia);
    FOwnStateImages->AddMasked(&Empty, clFuchsia);
    SetStateImageList(FOwnStateImages.get());
    // Patch starts as a one-element array holding false; BeginLabelEdit sets it to one holding
    // true.
    Patch = Variant(TVariantArray{Variant(false)});
    // This runs once here so the window style matches the option fields from the start.
    ApplyOptions();
}

TdaCustomTreeView::~TdaCustomTreeView() {
    // The node hint goes first, then FInDestroy is set before Clear, so the node collection sees
    // the flag while its nodes are removed.
    HideNodeHint();
    FItems->FInDestroy = true;
    FItems->Clear();
}

TdaTreeNode* TdaCustomTreeView::NodeOf(HTREEITEM Item) const {
    // Each window item's parameter holds its TdaTreeNode pointer. A null item gives null without
    // asking the window.
    return Item ? reinterpret_cast<TdaTreeNode*>(GetItemParam(Item)) : nullptr;
}

TdaTreeNode* TdaCustomTreeView::CreateNode() {
    // OnItemChange sees the freshly constructed node as icaAdd, with an empty Variant.
    auto* N = new TdaTreeNode(FItems.get());
    if (OnItemChange) OnItemChange(this, N, icaAdd, Variant());
    return N;
}

void TdaCustomTreeView::ApplyOptions() {
    // The style is rebuilt from scratch on every call from three bits that are always set. The
    // option fields alone decide the rest, so any setter that changes one of them re-runs this.
    Cardinal S = TVS_SHOWSELALWAYS | TVS_CHECKBOXES | TVS_NOTOOLTIPS;
    if (FOptions.Contains(datvoShowLines)) S |= TVS_HASLINES;
    if (FOptions.Contains(datvoShowRoot)) S |= TVS_LINESATROOT;
    if (FOptions.Contains(datvoShowButtons)) S |= TVS_HASBUTTONS;
    // Label editing needs both the option and ReadOnly off; this is why SetReadOnly re-runs
    // ApplyOptions. Example: Options {ShowLines, EditText} with ReadOnly true gives
    // SHOWSELALWAYS|CHECKBOXES|NOTOOLTIPS|HASLINES and no EDITLABELS.
    if (FOptions.Contains(datvoEditText) && !FReadOnly) S |= TVS_EDITLABELS;
    if (FOptions.Contains(datvoHotTrack)) S |= TVS_TRACKSELECT;
    if (FOptions.Contains(datvoRowSelect)) S |= TVS_FULLROWSELECT;
    // HideSelection works by removing an always-set bit, not by adding one.
    if (FOptions.Contains(datvoHideSelection)) S &= ~TVS_SHOWSELALWAYS;
    if (FAutoExpand) S |= TVS_SINGLEEXPAND;
    // The drag mode is only read here and at each press in WndProc, which keeps this bit in step.
    if (DragMode() == dmManual) S |= TVS_DISABLEDRAGDROP;
    SetTreeStyle(S);
    Invalidate();
}

// No equality test: every assignment restyles and repaints.
void TdaCustomTreeView::SetOptions(TdaTreeViewOptions Value) {
    FOptions = Value;
    ApplyOptions();
}
void TdaCustomTreeView::SetAutoExpand(bool Value) {
    FAutoExpand = Value;
    ApplyOptions();
}

void TdaCustomTreeView::SetBorderStyle(TBorderStyle Value) {
    // The border is decided in CreateParams, so it takes effect only when the window is rebuilt.
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TdaCustomTreeView::CMColorChanged(TMessage& Message) {
    // The base class handles the colour first, then the window is rebuilt.
    TCustomTreeView::CMColorChanged(Message);
    RecreateWnd();
}
void TdaCustomTreeView::CMCtl3DChanged(TMessage& Message) {
    TCustomTreeView::CMCtl3DChanged(Message);
    // Ctl3D only chooses how a single border is drawn (see CreateParams), so other border styles
    // need no rebuild.
    if (FBorderStyle == Controls::bsSingle) RecreateWnd();
}

void TdaCustomTreeView::CreateParams(TCreateParams& Params) {
    TCustomTreeView::CreateParams(Params);
    // Only bsSingle adds a frame: the sunken client edge when Ctl3D is on, a flat WS_BORDER
    // otherwise.
    if (FBorderStyle != Controls::bsSingle) return;
    if (Ctl3D())
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    else
        Params.Style |= WS_BORDER;
}
void TdaCustomTreeView::SetReadOnly(bool Value) {
    FReadOnly = Value;
    ApplyOptions();
}
int TdaCustomTreeView::ChangeDelay() const {
    // The delay is kept only as the timer's interval; there is no field of its own.
    return static_cast<int>(FChangeTimer->Interval());
}
void TdaCustomTreeView::SetChangeDelay(int Value) {
    // A negative delay is clamped: SetChangeDelay(-5) gives interval 0, which makes SelChanged
    // call Change at once.
    FChangeTimer->SetInterval(static_cast<Cardinal>(std::max(Value, 0)));
}
void TdaCustomTreeView::SetDisableThemes(bool Value) {
    FDisableThemes = Value;
    Invalidate();
}
void TdaCustomTreeView::SetInactiveFocusColor(TColor Value) {
    FInactiveFocusColor = Value;
    Invalidate();
}
void TdaCustomTreeView::SetLineColor(TColor Value) {
    FLineColor = Value;
    Invalidate();
}
void TdaCustomTreeView::SetStateImages(TCustomImageList* Value) {
    // Free notification makes Notification clear the reference if the list is destroyed first. The
    // old list's notification is removed before the new one is registered.
    if (FStateImages) FStateImages->RemoveFreeNotification(this);
    FStateImages = Value;
    if (FStateImages) FStateImages->FreeNotification(this);
    // A null value puts the built-in list of blank images back, so check-box room never depends on
    // the application's list.
    SetStateImageList(Value ? Value : FOwnStateImages.get());
}
void TdaCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomTreeView::Notification(AComponent, Operation);
    // The removed list is replaced through SetStateImages, so the window falls back to the
    // built-in list and keeps no freed one.
    if (Operation == opRemove && AComponent == FStateImages) SetStateImages(nullptr);
}

void TdaCustomTreeView::SetSortType(TdaSortType Value) {
    FSortType = Value;
    SortBySortType();
}

void TdaCustomTreeView::SortBySortType() {
    // Text or Both always sort by text; Data sorts only when OnCompare is assigned. datstNone
    // leaves the current order as it is and does not restore an earlier one.
    if (FSortType == datstText || FSortType == datstBoth || (FSortType == datstData && OnCompare))
        AlphaSort();
}

void TdaCustomTreeView::CreateWnd() {
    TCustomTreeView::CreateWnd();
    // Nodes made before the window could not be sorted then.
    SortBySortType();
}

// What the window holds (the selection, the first row shown, the drop highlight, the order) is
// there only while the window is: without it these answer none, and sorting answers false.
TdaTreeNode* TdaCustomTreeView::Selected() const {
    if (!HandleAllocated()) return nullptr;
    return NodeOf(GetSelection());
}
void TdaCustomTreeView::SetSelected(TdaTreeNode* Value) {
    // A null node clears the selection.
    SelectItem(Value ? Value->ItemId() : nullptr);
}
TdaTreeNode* TdaCustomTreeView::TopItem() const {
    if (!HandleAllocated()) return nullptr;
    return NodeOf(GetFirstVisible());
}
void TdaCustomTreeView::SetTopItem(TdaTreeNode* Value) {
    // A null value is ignored, so the top row stays where it is.
    if (Value) SelectItem(Value->ItemId(), TVGN_FIRSTVISIBLE);
}
TdaTreeNode* TdaCustomTreeView::DropTarget() const {
    if (!HandleAllocated()) return nullptr;
    TdaTreeNode* N = NodeOf(GetDropHilight());
    // With no drop highlight, the target named last by SetDropTarget or kept by CMDrag on leaving
    // is answered.
    return N ? N : FLastDropTarget;
}
void TdaCustomTreeView::SetDropTarget(TdaTreeNode* Value) {
    FLastDropTarget = Value;
    SelectItem(Value ? Value->ItemId() : nullptr, TVGN_DROPHILITE);
}

bool TdaCustomTreeView::AlphaSort() {
    // The top-level nodes are sorted first. Then the GetNext walk visits every node, and each one
    // with children sorts its own children, so every level is ordered. Without a window handle
    // nothing is sorted and false is returned.
    if (!CustomSort(nullptr, 0)) return false;
    for (TdaTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNext())
        if (N->HasChildren()) N->CustomSort(nullptr, 0);
    return true;
}

bool TdaCustomTreeView::CustomSort(const TdaTVCompareProc& SortProc, LPARAM Data) {
    if (!HandleAllocated()) return false;
    // The collection's cache is cleared before the window reorders its items.
    FItems->ClearCache();
    // Only the children of TVI_ROOT are sorted here; TdaTreeNode::CustomSort does each subtree.
    // The lambda captures SortProc and Data by reference and is used only during this call. A null
    // SortProc falls back to CompareNodes.
    return SortChildrenCB(TVI_ROOT, [&](LPARAM A, LPARAM B) {
        auto* N1 = reinterpret_cast<TdaTreeNode*>(A);
        auto* N2 = reinterpret_cast<TdaTreeNode*>(B);
        if (SortProc) return SortProc(N1, N2, Data);
        int C = 0;
        CompareNodes(N1, N2, Data, C);
        return C;
    });
}

void TdaCustomTreeView::CompareNodes(TdaTreeNode* Node1, TdaTreeNode* Node2, LPARAM Data, int& Compare) {
    // OnCompare replaces the text comparison entirely. Compare arrives as 0, so a handler that
    // leaves it untouched ranks the pair equal. CompareStr compares case-sensitively.
    if (OnCompare)
        OnCompare(this, Node1, Node2, Data, Compare);
    else
        Compare = CompareStr(Node1->Text(), Node2->Text());
}

TdaTreeNode* TdaCustomTreeView::GetNodeAt(int X, int Y) const {
    UINT Flags = 0;
    HTREEITEM I = HitTest({X, Y}, Flags);
    // Only hits on a row count: the item itself, its button, its indent or the space right of its
    // text. Points above, below, left or right of the rows, or nowhere, give null.
    return I && (Flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)) ? NodeOf(I)
                                                                                                   : nullptr;
}

TdaHitTests TdaCustomTreeView::GetHitTestInfoAt(int X, int Y) const {
    UINT Flags = 0;
    HTREEITEM I = HitTest({X, Y}, Flags);
    // Each window flag maps to one set member, and several can come together. For example, a hit
    // on the label also carries dahtOnItem, because the window's ONITEM covers the icon, label and
    // state icon.
    TdaHitTests R;
    if (Flags & TVHT_ABOVE) R.Include(dahtAbove);
    if (Flags & TVHT_BELOW) R.Include(dahtBelow);
    if (Flags & TVHT_NOWHERE) R.Include(dahtNowhere);
    if (Flags & TVHT_ONITEMBUTTON) R.Include(dahtOnButton);
    if (Flags & TVHT_ONITEMICON) R.Include(dahtOnIcon);
    if (Flags & TVHT_ONITEMINDENT) R.Include(dahtOnIndent);
    if (Flags & TVHT_ONITEMLABEL) R.Include(dahtOnLabel);
    if (Flags & TVHT_ONITEMRIGHT) R.Include(dahtOnRight);
    if (Flags & TVHT_ONITEMSTATEICON) R.Include(dahtOnStateIcon);
    if (Flags & TVHT_TOLEFT) R.Include(dahtToLeft);
    if (Flags & TVHT_TORIGHT) R.Include(dahtToRight);
    if (Flags & TVHT_ONITEM) R.Include(dahtOnItem);
    // A node with ImageIndex -2 has its text drawn where the image would be, so a hit the window
    // calls an icon hit but inside the text rectangle becomes a label hit. Example: the text spans
    // 20 to 80 and X is 30, so OnIcon is swapped for OnLabel.
    if (TdaTreeNode* N = NodeOf(I); N && Images() && N->ImageIndex() == -2 && R.Contains(dahtOnIcon)) {
        const TRect T = N->DisplayRect(true);
        if (X >= T.Left && X < T.Right) {
            R.Exclude(dahtOnIcon);
            R.Include(dahtOnLabel);
        }
    }
    return R;
}

void TdaCustomTreeView::FullExpand() {
    // The top-level siblings are each expanded with all their descendants inside one update batch.
    // TScopeExit runs EndUpdate even if an expanding handler throws.
    FItems->BeginUpdate();
    TScopeExit Done([this] { FItems->EndUpdate(); });
    for (TdaTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling())
        N->Expand(true);
    // The state images of all nodes are brought back in step after the expansion.
    ResetStateImages();
}

void TdaCustomTreeView::FullCollapse() {
    // The same batch as FullExpand, collapsing each top-level node with its descendants; no state
    // images are reset.
    FItems->BeginUpdate();
    TScopeExit Done([this] { FItems->EndUpdate(); });
    for (TdaTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNextSibling())
        N->Collapse(true);
}

void TdaCustomTreeView::BeginCustomPaint() {
    // A state list of one image only holds the room for the check boxes, which the built-in list
    // gives; the application's list itself is left as it is, as other controls may share it.
    if (FStateImages && FStateImages->Count() == 1 && !ComponentState().Contains(csDesigning) &&
        StateImageList() != FOwnStateImages.get())
        SetStateImageList(FOwnStateImages.get());
}

void TdaCustomTreeView::ResetStateImages() {
    // Only when an image list is assigned. The window's state index is compared with the stored
    // one clamped at 0, and nodes that differ are written again. Example: stored -1 with window 0
    // is skipped; stored 1 with window 0 is rewritten.
    if (!Images()) return;
    for (TdaTreeNode* N = FItems->GetFirstNode(); N; N = N->GetNext())
        if (N->GetStateIndex() != std::max(N->StateIndex(), 0)) N->SetStateIndex(N->StateIndex());
}

void TdaCustomTreeView::InvalidateNode(TdaTreeNode* Node) {
    // A node with no window item (ItemId null) is skipped.
    if (Node && Node->ItemId()) InvalidateItem(Node->ItemId());
}

TdaTreeNode* TdaCustomTreeView::GetFirstSibling(TdaTreeNode* Node) const {
    if (!Node) return nullptr;
    // Nodes without a parent are top level, so their first sibling is the collection's first node.
    if (TdaTreeNode* P = Node->Parent()) return P->GetFirstChild();
    return FItems->GetFirstNode();
}

bool TdaCustomTreeView::MultiSelectCheckboxNeeded(TdaTreeNode* Node) const {
    const auto* M = FMultiSelectAttributes.get();
    // All three are needed: attributes present and enabled, and check boxes wanted. A negative
    // level qualifies every node.
    if (!M || !Node || !M->Enabled() || !M->MultiSelectCheckbox()) return false;
    return M->MultiSelectLevel() < 0 || Node->Level() == M->MultiSelectLevel();
}

bool TdaCustomTreeView::IsNodeInView(TdaTreeNode* Node, bool TopEdge) const {
    TRect R;
    if (!Node || !GetItemRect(Node->ItemId(), R, false)) return false;
    // TopEdge demands that the row's top lies inside the client area; otherwise any overlap
    // counts. Example with a client height of 100: a row from -5 to 15 counts only without
    // TopEdge. A row the window cannot measure is never in view.
    return TopEdge ? R.Top >= 0 && R.Top < ClientHeight() : R.Bottom > 0 && R.Top < ClientHeight();
}

void TdaCustomTreeView::SetNodeMultiSelected(TdaTreeNode* Node, bool Value, bool Repaint) {
    const auto* M = FMultiSelectAttributes.get();
    // Nodes off the multi-select level are ignored entirely.
    if (!Node || (M->MultiSelectLevel() >= 0 && Node->Level() != M->MultiSelectLevel())) return;
    // With check boxes on, the check mirrors the requested state even when membership is
    // unchanged.
    if (M->MultiSelectCheckbox()) Node->FChecked = Value;
    // The early return keeps the list free of duplicates. The list holds nodes in the order they
    // were selected.
    if (Node->FMultiSelected == Value) return;
    Node->FMultiSelected = Value;
    if (Value)
        FMultiSelectList.push_back(Node);
    else
        std::erase(FMultiSelectList, Node);
    // A repaint is asked for only when requested and the row shows at least in part.
    if (Repaint && IsNodeInView(Node, false)) InvalidateNode(Node);
}

void TdaCustomTreeView::UnselectAllBut(TdaTreeNode* Keep) {
    const bool Boxes = FMultiSelectAttributes->MultiSelectCheckbox();
    // Every listed node is cleared and repainted if visible, and the list is emptied before Keep
    // is added. Keep becomes the only member without any level check, whether or not it was
    // selected before.
    for (TdaTreeNode* N : FMultiSelectList) {
        N->FMultiSelected = false;
        if (Boxes) N->FChecked = false;
        if (IsNodeInView(N, false)) InvalidateNode(N);
    }
    FMultiSelectList.clear();
    if (Keep) {
        Keep->FMultiSelected = true;
        if (Boxes) Keep->FChecked = true;
        FMultiSelectList.push_back(Keep);
    }
}

void TdaCustomTreeView::UnselectAll() {
    UnselectAllBut(nullptr);
}

void TdaCustomTreeView::LoadFromFile(const String& FileName) {
    // The file is opened for reading only. LoadFromStream rewinds to position 0, so the read
    // starts at the beginning.
    TFileStream F(FileName, fmOpenRead);
    LoadFromStream(&F);
}

void TdaCustomTreeView::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    FItems->ReadNodes(Stream);
}

void TdaCustomTreeView::SaveToFile(const String& FileName) {
    TMemoryStream M;
    SaveToStream(&M);
    // The whole tree is serialized into memory first, then written in one SaveFileSafe call, so an
    // exception during serialization leaves the file untouched.
    SaveFileSafe(FileName, std::string_view(reinterpret_cast<const char*>(M.Memory()), size_t(M.Size())));
}

void TdaCustomTreeView::SaveToStream(TStream* Stream) {
    FItems->WriteNodes(Stream);
}

// ---- Events ---------------------------------------------------------------------------------------

void TdaCustomTreeView::GetImageIndex(TdaTreeNode* Node) {
    if (OnGetImageIndex) OnGetImageIndex(this, Node);
}
void TdaCustomTreeView::GetSelectedIndex(TdaTreeNode* Node) {
    if (OnGetSelectedIndex) OnGetSelectedIndex(this, Node);
}
void TdaCustomTreeView::DoDrawText(TdaTreeNode* Node, TRect ARect, TdaItemStates AItemState,
                                   bool& DefaultDrawing) {
    if (OnDrawText) OnDrawText(this, Node, ARect, AItemState, DefaultDrawing);
}
void TdaCustomTreeView::DoCalcNodeAttributes(TdaTreeNode* Node, TdaItemStates State) {
    if (OnCalcNodeAttributes) OnCalcNodeAttributes(this, Node, State);
}
void TdaCustomTreeView::DoToggleCheckbox(TdaTreeNode* Node) {
    if (OnToggleCheckbox) OnToggleCheckbox(this, Node);
}
bool TdaCustomTreeView::CanEdit(TdaTreeNode* Node) {
    // Every Can* starts at true, so with no handler the action is allowed.
    bool Allow = true;
    if (OnEditing) OnEditing(this, Node, Allow);
    return Allow;
}
bool TdaCustomTreeView::CanChange(TdaTreeNode* Node) {
    bool Allow = true;
    if (OnChanging) OnChanging(this, Node, Allow);
    return Allow;
}
bool TdaCustomTreeView::CanExpand(TdaTreeNode* Node) {
    bool Allow = true;
    if (OnExpanding) OnExpanding(this, Node, Allow);
    // An edit on the node or on one of its descendants is ended, and the expansion refused
    // whatever the handler answered; the handler has still run first.
    if (FEditNode && (FEditNode == Node || FEditNode->HasAsParent(Node))) {
        EndEditLabelNow(false);
        return false;
    }
    // A form still being made refuses to open nodes: its handlers may reach parts not yet there.
    return Allow && !ComponentState().Contains(csLoading);
}
bool TdaCustomTreeView::CanCollapse(TdaTreeNode* Node) {
    bool Allow = true;
    if (OnCollapsing) OnCollapsing(this, Node, Allow);
    // The same rule as CanExpand, but collapsing is allowed during loading.
    if (FEditNode && (FEditNode == Node || FEditNode->HasAsParent(Node))) {
        EndEditLabelNow(false);
        return false;
    }
    return Allow;
}
void TdaCustomTreeView::Change(TdaTreeNode* Node) {
    if (OnChange) OnChange(this, Node);
}
void TdaCustomTreeView::Collapse(TdaTreeNode* Node) {
    if (OnCollapsed) OnCollapsed(this, Node);
}
void TdaCustomTreeView::Expand(TdaTreeNode* Node) {
    if (OnExpanded) OnExpanded(this, Node);
}
void TdaCustomTreeView::Delete(TdaTreeNode* Node) {
    // OnDeletion runs before OnItemChange reports icaDelete.
    if (OnDeletion) OnDeletion(this, Node);
    if (OnItemChange) OnItemChange(this, Node, icaDelete, Variant());
}

// ---- The window's notifications -------------------------------------------------------------------

void TdaCustomTreeView::GetDispInfo(HTREEITEM Item, String& Text, int& Image, int& SelectedImage) {
    TdaTreeNode* N = NodeOf(Item);
    if (!N) return;
    Text = N->Text();
    // The image handlers run just before each index is read, so they can change a node's image
    // every time the window asks.
    GetImageIndex(N);
    Image = N->ImageIndex();
    GetSelectedIndex(N);
    SelectedImage = N->SelectedIndex();
}

bool TdaCustomTreeView::ItemExpanding(HTREEITEM Item, bool Expanding) {
    // While FExpandQuiet is set, everything is allowed and no event runs. An item without a node
    // is allowed too.
    if (FExpandQuiet) return true;
    TdaTreeNode* N = NodeOf(Item);
    return !N || (Expanding ? CanExpand(N) : CanCollapse(N));
}

void TdaCustomTreeView::ItemExpanded(HTREEITEM Item, bool Expanded) {
    if (FExpandQuiet) return;
    if (TdaTreeNode* N = NodeOf(Item)) Expanded ? Expand(N) : Collapse(N);
}

bool TdaCustomTreeView::SelChanging(HTREEITEM, HTREEITEM New) {
    if (FSkipSelMessages) return true;
    // New may be null when the selection is cleared; CanChange then passes a null node to
    // OnChanging.
    return CanChange(NodeOf(New));
}

void TdaCustomTreeView::SelChanged(HTREEITEM, HTREEITEM New) {
    if (FSkipSelMessages) return;
    TdaTreeNode* N = NodeOf(New);
    // With a delay, the timer is stopped and restarted so the wait begins again from this
    // selection, and only the latest node is kept.
    if (ChangeDelay() > 0) {
        FChangeTimer->SetEnabled(false);
        FChangeNode = N;
        FChangeTimer->SetEnabled(true);
    } else {
        Change(N);
    }
}

bool TdaCustomTreeView::BeginLabelEdit(HTREEITEM Item) {
    TdaTreeNode* N = NodeOf(Item);
    // Editing is refused while dragging or by OnEditing. FEditNode is what CanExpand, CanCollapse
    // and EditBoxPlaced look at.
    if (!N || Dragging() || !CanEdit(N)) return false;
    FEditNode = N;
    Patch = Variant(TVariantArray{Variant(true)});
    return true;
}

void TdaCustomTreeView::EditBoxPlaced(TCustomEdit* Edit) {
    // A node drawn without an image has its text where the image would be: the box stays over
    // the text, never left of the window.
    if (!FEditNode || FEditNode->ImageIndex() != -2 || !Images()) return;
    const TRect R = FEditNode->DisplayRect(true);
    // DisplayRect(true) is the text rectangle; a negative left is clamped, so -12 becomes 0, and
    // the box keeps its size.
    Edit->SetBounds(std::max(R.Left, 0), R.Top, Edit->Width(), Edit->Height());
}

bool TdaCustomTreeView::EndLabelEdit(HTREEITEM Item, const String* Text) {
    TdaTreeNode* N = NodeOf(Item);
    // FEditNode is cleared in every case. A null Text means the edit was cancelled, and nothing is
    // stored.
    FEditNode = nullptr;
    if (!N || !Text) return false;
    String S = *Text;
    // OnEdited may change S before the node takes it.
    if (OnEdited) OnEdited(this, N, S);
    N->SetText(S);
    return false; // the node holds the text and has told the window
}

void TdaCustomTreeView::DeleteItemNotify(HTREEITEM Item, LPARAM Param) {
    auto* N = reinterpret_cast<TdaTreeNode*>(Param);
    // The pending delayed Change is stopped first, because FChangeNode may be the node being
    // deleted.
    FChangeTimer->SetEnabled(false);
    if (!N) return;
    // The item id is cleared so InvalidateNode and the other ItemId users skip this node from now
    // on.
    N->FItemId = nullptr;
    FItems->ClearCache();
    // A node deleted in code goes through here from its own destruction: it is told about as
    // one the window deleted, and freed by whoever is freeing it.
    Delete(N);
    // FDeleting marks a node whose destruction is already under way, so it is never deleted twice.
    if (!N->FDeleting) {
        N->FDeleting = true;
        delete N;
    }
    (void)Item;
}

bool TdaCustomTreeView::RightClickNotify() {
    TPoint P;
    // The cursor position is read because this method receives no point.
    GetCursorPos(P);
    P = ScreenToClient(P);
    FRightClickNode = GetNodeAt(P.X, P.Y);
    // With RightClickSelects the node becomes the selection; otherwise it is only repainted. A
    // null node repaints nothing but the whole control.
    if (FRightClickSelects && FRightClickNode)
        SetSelected(FRightClickNode);
    else
        InvalidateNode(FRightClickNode);
    Invalidate();
    return true;
}

// ---- Mouse and keys -------------------------------------------------------------------------------

void TdaCustomTreeView::ToggleByUser(TdaTreeNode* Node, bool ByKey) {
    if (!Node || FReadOnly) return;
    // A radio item is only ever checked by the user, never unchecked; clearing the others is left
    // to SetChecked.
    if (Node->IsRadioGroup()) {
        Node->FGrayed = false;
        Node->SetChecked(true);
        return;
    }
    // Three-state cycle: unchecked becomes checked through SetChecked(true); checked becomes
    // grayed with the check kept; grayed becomes ungrayed and SetChecked(false). The grayed step
    // calls the toggle event here itself, because it does not go through SetChecked.
    if (FOptions.Contains(datvo3StateCheckbox)) {
        if (Node->Checked() && !Node->Grayed()) {
            Node->FGrayed = true;
            Node->RepaintRow();
            DoToggleCheckbox(Node);
        } else {
            Node->FGrayed = false;
            Node->SetChecked(!Node->Checked());
        }
        return;
    }
    (void)ByKey;
    // Two-state: the check flips and any gray is dropped.
    Node->FGrayed = false;
    Node->SetChecked(!Node->Checked());
}

static bool ShowsCheckbox(TdaCustomTreeView* T, TdaTreeNode* N) {
    // A box shows if the node has one of its own or the multi-selection needs one.
    return N && (N->CheckboxType() != datvctNone || T->MultiSelectCheckboxNeeded(N));
}

void TdaCustomTreeView::PressOnSelectedLabel(TdaTreeNode* N, TMouseButton Button, TShiftState Shift,
                                             const TdaHitTests& Hit) {
    // Only a plain left click on the label of the node that was already selected before this
    // press, with EditText on, goes further.
    if (!N || Button != mbLeft || IsDoubleClick(Button, Shift) || N != FSelectedBeforePress ||
        !Hit.Contains(dahtOnLabel) || !FOptions.Contains(datvoEditText))
        return;
    HideNodeHint();
    // The window takes the text of a node drawn without its image for the image and starts no
    // edit there: the tree starts it.
    if (N->ImageIndex() == -2 && Images() && !FReadOnly && !IsEditing()) N->EditText();
}

void TdaCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FButtonNode) return; // a press while an expand button is held is swallowed
    // The selection must be taken before the base handler can move it, because
    // PressOnSelectedLabel compares against it.
    FSelectedBeforePress = Selected();
    const TdaHitTests Hit = GetHitTestInfoAt(X, Y);
    TdaTreeNode* N = GetNodeAt(X, Y);
    // A double click's second press is no click of its own: it neither toggles a check box
    // again nor changes the multi-selection.
    const bool Double = IsDoubleClick(Button, Shift);
    // A click on a check box toggles it and does nothing else.
    if (Button == mbLeft && !Double && N && Hit.Contains(dahtOnStateIcon) && ShowsCheckbox(this, N)) {
        if (CanFocus() && !Focused()) SetFocus();
        TControl::MouseDown(Button, Shift, X, Y);
        if (OnMouseDownNode) OnMouseDownNode(this, N, Button, Shift, X, Y);
        ToggleByUser(N, false);
        return;
    }
    // With 3D expand buttons the control tracks the press itself; the base handler never sees it.
    if (Button == mbLeft && N && Hit.Contains(dahtOnButton) && FOptions.Contains(datvoExpandButtons3D)) {
        TrackExpandButton(X, Y);
        return;
    }
    const auto* M = FMultiSelectAttributes.get();
    // The multi-select path needs a single left press on a node's item or label. With row select,
    // anywhere on the row except its indent or button also counts.
    const bool Multi =
        M->Enabled() && N && Button == mbLeft && !Double &&
        (Hit.Contains(dahtOnItem) || Hit.Contains(dahtOnLabel) ||
         (FOptions.Contains(datvoRowSelect) && !Hit.Contains(dahtOnIndent) && !Hit.Contains(dahtOnButton)));
    if (!Multi) {
        // Everything else takes the base handling, including right presses and double clicks.
        TCustomTreeView::MouseDown(Button, Shift, X, Y);
        if (OnMouseDownNode) OnMouseDownNode(this, N, Button, Shift, X, Y);
        PressOnSelectedLabel(N, Button, Shift, Hit);
        return;
    }
    if (CanFocus() && !Focused()) SetFocus();
    TControl::MouseDown(Button, Shift, X, Y);
    if (OnMouseDownNode) OnMouseDownNode(this, N, Button, Shift, X, Y);
    PressOnSelectedLabel(N, Button, Shift, Hit);
    const bool Qualifies = M->MultiSelectLevel() < 0 || N->Level() == M->MultiSelectLevel();
    const bool Ctrl = Shift.Contains(ssCtrl), Sh = Shift.Contains(ssShift);
    const bool SameParent = FShiftAnchor && FShiftAnchor->Parent() == N->Parent() && Qualifies;
    // A click without Ctrl and with AutoUnselect clears first. With Shift inside the anchor's
    // sibling group, the anchor is kept as the start of the range.
    if (!Ctrl && M->AutoUnselect()) {
        if (Sh && SameParent)
            UnselectAllBut(FShiftAnchor);
        else if (Qualifies)
            UnselectAll();
    }
    if (!Sh || !SameParent) {
        // After AutoUnselect cleared the list, !MultiSelected() is true, so the node is selected;
        // Ctrl toggles it. Without AutoUnselect or Ctrl, only the focused selection moves.
        if (M->AutoUnselect() || Ctrl) SetNodeMultiSelected(N, !N->MultiSelected(), true);
        SetSelected(N);
    } else {
        // Example: anchor index 2 and a click on index 5 under the same parent, with AutoUnselect
        // on. UnselectAllBut keeps 2, the loop adds 3, 4 and 5 and skips the anchor, giving 2 to
        // 5.
        const int A = FShiftAnchor->Index(), B = N->Index();
        TdaTreeNode* S = GetFirstSibling(N);
        for (int I = 0; S; S = S->GetNextSibling(), ++I)
            if (I >= std::min(A, B) && I <= std::max(A, B) && (S != FShiftAnchor || !M->AutoUnselect()))
                SetNodeMultiSelected(S, true, true);
        SetSelected(N);
    }
    // The anchor moves only on clicks without Shift, so repeated Shift clicks all extend from the
    // same node.
    if (!Sh) FShiftAnchor = N;
}

void TdaCustomTreeView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // A held expand button is resolved first: released over the button it toggles the node,
    // elsewhere it does nothing. With AutoExpand, the node is selected before it collapses.
    if (FButtonNode && Button == mbLeft) {
        TdaTreeNode* N = FButtonNode;
        const bool Over = OverTrackedButton(X, Y);
        EndButtonTracking();
        if (Over) {
            if (N->Expanded()) {
                if (FAutoExpand) SetSelected(N);
                N->Collapse(false);
            } else {
                N->Expand(false);
            }
        }
    }
    TCustomTreeView::MouseUp(Button, Shift, X, Y);
    TdaTreeNode* N = GetNodeAt(X, Y);
    if (OnMouseUpNode) OnMouseUpNode(this, N, Button, Shift, X, Y);
    // Auto URL opens a node's StringData on a left release over its item. The hourglass is put
    // back by TScopeExit even if ShellOpen throws.
    if (Button == mbLeft && N && FOptions.Contains(datvoAutoURL) && !N->StringData.empty() &&
        GetHitTestInfoAt(X, Y).Contains(dahtOnItem)) {
        TCursor Old = Screen->Cursor();
        Screen->SetCursor(crHourGlass);
        TScopeExit Restore([&] { Screen->SetCursor(Old); });
        ShellOpen(N->StringData);
    }
}

void TdaCustomTreeView::WMLButtonDblClk(TWMMouse& Message) {
    if (FOptions.Contains(datvoExpandOnDblClk)) {
        TCustomTreeView::WMLButtonDblClk(Message);
    } else {
        // A press again, so that the window does not expand or collapse; held until the release
        // as any control's double click is.
        if (ControlStyle().Contains(csCaptureMouse)) SetMouseCapture(true);
        TShiftState Shift = KeysToShiftState(Message.Keys());
        Shift.Include(ssDouble);
        // The synthesized press carries ssDouble, so MouseDown neither toggles a check box nor
        // changes the multi-selection.
        MouseDown(mbLeft, Shift, Message.XPos(), Message.YPos());
        DblClick();
    }
    // OnDblClickNode runs in both cases, with the node under the pointer or null.
    if (OnDblClickNode)
        OnDblClickNode(this, GetNodeAt(Message.XPos(), Message.YPos()), mbLeft,
                       KeysToShiftState(Message.Keys()), Message.XPos(), Message.YPos());
}

void TdaCustomTreeView::MouseMove(TShiftState Shift, int X, int Y) {
    // While an expand button is held, only its pressed look is updated, each time the pointer
    // crosses into or out of the button; nothing else happens.
    if (FButtonNode) {
        const bool Over = OverTrackedButton(X, Y);
        if (Over != FButtonDown) {
            FButtonDown = Over;
            InvalidateNode(FButtonNode);
        }
        return;
    }
    TCustomTreeView::MouseMove(Shift, X, Y);
    TdaTreeNode* N = GetNodeAt(X, Y);
    if (OnMouseMoveNode) OnMouseMoveNode(this, N, Shift, X, Y);
    const TdaHitTests Hit = GetHitTestInfoAt(X, Y);
    // Repaints happen only when the node or the hit set changes. The old hot node is repainted too
    // so its hot look clears; check-box rows are repainted for the new one.
    if (!FDisableThemes && (N != FHotNode || Hit != FHotTests)) {
        if (N && N->CheckboxType() != datvctNone) InvalidateNode(N);
        InvalidateNode(FHotNode);
    }
    FHotNode = N;
    FHotTests = Hit;
    if (FOptions.Contains(datvoAutoURL))
        SetCursor(N && !N->StringData.empty() && Hit.Contains(dahtOnItem) ? crHandPoint : crDefault);
    if (FOptions.Contains(datvoToolTips)) UpdateNodeHint(X, Y);
}

void TdaCustomTreeView::CMMouseLeave(TMessage& Message) {
    TCustomTreeView::CMMouseLeave(Message);
    // The hot look is cleared when the pointer leaves the control.
    InvalidateNode(FHotNode);
    FHotNode = nullptr;
}

void TdaCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_SPACE && Selected() && !IsEditing()) {
        TCustomTreeView::KeyDown(Key, Shift);
        // A key handler that took Space leaves the check box alone.
        if (Key != VK_SPACE) return;
        // The selection is read again, because the base handler may have moved it.
        TdaTreeNode* N = Selected();
        const auto* M = FMultiSelectAttributes.get();
        const bool Qualifies = M->MultiSelectLevel() < 0 || N->Level() == M->MultiSelectLevel();
        // Space toggles the box, unless multi-selection without check boxes applies to the node;
        // then only Ctrl+Space changes membership and plain Space does nothing. The key is
        // consumed either way.
        if (!M->Enabled() || M->MultiSelectCheckbox() || !Qualifies)
            ToggleByUser(N, true);
        else if (Shift.Contains(ssCtrl))
            SetNodeMultiSelected(N, !N->MultiSelected(), true);
        Key = 0;
        return;
    }
    TCustomTreeView::KeyDown(Key, Shift);
}

void TdaCustomTreeView::WMKillFocus(TWMKillFocus& Message) {
    TCustomTreeView::WMKillFocus(Message);
    Invalidate(); // the selection's inactive colour
}

void TdaCustomTreeView::TrackExpandButton(int X, int Y) {
    // The button shows pressed while the mouse is held over it (MouseMove); the release decides
    // (MouseUp): over the button it toggles the node, elsewhere nothing happens.
    TdaTreeNode* N = GetNodeAt(X, Y);
    // A press on empty space starts no tracking.
    if (!N) return;
    FButtonNode = N;
    FButtonDown = true;
    InvalidateNode(N);
    // Capture keeps MouseMove and MouseUp coming when the pointer leaves the control.
    SetCaptureControl(this);
    // Ended otherwise than by its release, the button is up again and toggles nothing.
    ArmPressEnd(this, [this] {
        if (FButtonNode) EndButtonTracking();
    });
}

bool TdaCustomTreeView::OverTrackedButton(int X, int Y) {
    // Both must hold: the same node, and the pointer on its button.
    return FButtonNode && GetNodeAt(X, Y) == FButtonNode && GetHitTestInfoAt(X, Y).Contains(dahtOnButton);
}

void TdaCustomTreeView::EndButtonTracking() {
    // FButtonNode is cleared before the repaint so the row draws unpressed. Capture is released
    // only if the control still holds it.
    TdaTreeNode* B = FButtonNode;
    FButtonDown = false;
    FButtonNode = nullptr;
    InvalidateNode(B);
    if (GetCaptureControl() == this) SetCaptureControl(nullptr);
}

// ---- Dragging and native tooltips ------------------------------------------------------------------

void TdaCustomTreeView::WndProc(TMessage& Message) {
    const UINT Msg = Message.Msg;
    // The capture taken by another window while an expand button is held ends the press without
    // a toggle; the release of the button lets it go to none first, and decides in MouseUp.
    if (Msg == WM_CAPTURECHANGED && FButtonNode && Message.LParam != 0 &&
        HWND(Message.LParam) != WindowHandle())
        EndButtonTracking();
    if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK) {
        // The drag mode has no notification of its own: the window learns it at each press.
        const bool Manual = DragMode() == dmManual;
        // The style bit is written only when it differs from the current mode.
        if (((TreeStyle() & TVS_DISABLEDRAGDROP) != 0) != Manual)
            SetTreeStyleBits(TVS_DISABLEDRAGDROP, Manual);
        // With automatic dragging the press goes to the window's own handling, which reports the
        // start of a drag once the pointer moves with the button held; a plain click stays a click.
        if (!Manual && !Dragging() && !ComponentState().Contains(csDesigning)) {
            BeginLeftPress();
            Dispatch(Message);
            return;
        }
    }
    TCustomTreeView::WndProc(Message);
}

void TdaCustomTreeView::BeginDragNotify(HTREEITEM Item) {
    // The node is remembered even when the drag is not started here, so DoStartDrag can use it.
    FDragged = true;
    FDragNode = NodeOf(Item);
    // Only automatic dragging that is not already running starts here; the node is then focused
    // and selected first.
    if (DragMode() != dmAutomatic || Dragging()) return;
    if (CanFocus() && !Focused()) SetFocus();
    if (FDragNode) {
        FDragNode->SetFocused(true);
        FDragNode->SetSelected(true);
    }
    // The pointer has moved the drag distance already.
    BeginDrag(true);
}

void TdaCustomTreeView::DoStartDrag(TDragObject*& DragObject) {
    TCustomTreeView::DoStartDrag(DragObject);
    HideNodeHint();
    TdaTreeNode* N = FDragNode;
    TPoint Screen;
    GetCursorPos(Screen);
    // Without a node from the window's notification, the node under the cursor is used, and with
    // none there no image is made.
    if (!N) {
        const TPoint P = ScreenToClient(Screen);
        N = GetNodeAt(P.X, P.Y);
    }
    if (!N) return;
    // The drag image list is made once and reused; its hot spot is 2,2 from the image's corner.
    if (!FDragImage) FDragImage = std::make_unique<TDragImageList>(16, 16);
    if (CreateDragImage(N->ItemId(), FDragImage.get()) && FDragImage->SetDragImage(0, 2, 2))
        FDragImage->BeginDrag(Screen);
}

TDragImageList* TdaCustomTreeView::GetDragImages() const {
    // Only while its drag is running does the list answer; otherwise null.
    return FDragImage && FDragImage->Dragging() ? FDragImage.get() : nullptr;
}

void TdaCustomTreeView::DoEndDrag(TObject* Target, int X, int Y) {
    // All drag state and the drop highlight are reset, however the drag ended.
    TCustomTreeView::DoEndDrag(Target, X, Y);
    FDragged = false;
    FDragNode = nullptr;
    if (FDragImage) FDragImage->EndDrag();
    SelectItem(nullptr, TVGN_DROPHILITE);
    FLastDropTarget = nullptr;
}

void TdaCustomTreeView::CMDrag(TMessage& Message) {
    TCustomTreeView::CMDrag(Message);
    const auto* Rec = reinterpret_cast<const TDragRec*>(Message.LParam);
    if (!Rec) return;
    switch (static_cast<TDragMessage>(Message.WParam)) {
    case dmDragEnter:
    case dmDragMove: {
        const TPoint P = ScreenToClient(Rec->Pos);
        TdaTreeNode* N = GetNodeAt(P.X, P.Y);
        // The highlight is moved only when the node under the pointer changes, and FLastDropTarget
        // is dropped because the highlight now names the target.
        if (N && N != NodeOf(GetDropHilight())) {
            FLastDropTarget = nullptr;
            SelectItem(N->ItemId(), TVGN_DROPHILITE);
        }
        break;
    }
    case dmDragLeave: {
        // Leaving keeps naming the last target; a drag that ends here without a drop forgets it.
        TdaTreeNode* Last = DropTarget();
        SelectItem(nullptr, TVGN_DROPHILITE);
        // A source that is cancelling makes the control forget the target; otherwise it is kept
        // for DropTarget.
        FLastDropTarget = Rec->Source && Rec->Source->Cancelling() ? nullptr : Last;
        break;
    }
    case dmDragDrop:
    case dmDragCancel:
        // A drop or a cancel clears both the highlight and the kept target.
        SelectItem(nullptr, TVGN_DROPHILITE);
        FLastDropTarget = nullptr;
        break;
    default:
        break;
    }
}

void TdaCustomTreeView::NeedToolTipText(HTREEITEM Item, String& Text) {
    // The answer goes through a buffer of 80 characters: a longer text is cut to 79.
    TdaTreeNode* N = NodeOf(Item);
    // Shorter texts leave Text as the caller gave it. Example: 95 characters give the first 79.
    if (N && Length(N->Text()) >= 80) Text = Copy(N->Text(), 1, 79);
}

void TdaTVMultiSelectAttributes::Published(TPublisher<TdaTVMultiSelectAttributes>& P) {
    using T = TdaTVMultiSelectAttributes;
    // Values equal to these defaults are left out of the stored form.
    P.Property(u"Enabled", &T::Enabled, &T::SetEnabled).Default(false);
    P.Property(u"AutoUnselect", &T::AutoUnselect, &T::SetAutoUnselect).Default(true);
    P.Property(u"MultiSelectLevel", &T::MultiSelectLevel, &T::SetMultiSelectLevel).Default(0);
    P.Property(u"MultiSelectCheckbox", &T::MultiSelectCheckbox, &T::SetMultiSelectCheckbox).Default(true);
}

void TdaTreeView::Published(TPublisher<TdaTreeView>& P) {
    using T = TdaTreeView;
    // The control's own settings that the control classes leave unpublished, with the tree's
    // defaults for the others.
    P.Property(u"BiDiMode", &T::BiDiMode, &T::SetBiDiMode).Stored([](T* Self) {
        return !Self->ParentBiDiMode();
    });
    P.Property(u"Color", &T::Color, &T::SetColor).As(ColorTypeInfo()).Default(clWindow).Stored([](T* Self) {
        return !Self->ParentColor();
    });
    P.Property(u"DragKind", &T::DragKind, &T::SetDragKind).Default(dkDrag);
    P.Property(u"ParentBiDiMode", &T::ParentBiDiMode, &T::SetParentBiDiMode).Default(true);
    P.Property(u"ParentColor", &T::ParentColor, &T::SetParentColor).Default(false);
    P.Property(u"PopupMenu", &T::PopupMenu, &T::SetPopupMenu);
    P.Property(u"TabStop", &T::TabStop, &T::SetTabStop).Default(true);
    P.Property(u"Touch", &T::Touch, &T::SetTouch);
    P.Property(u"OnStartDock", &T::OnStartDock);
    P.Property(u"OnEndDock", &T::OnEndDock);
    P.Property(u"AutoExpand", &T::AutoExpand, &T::SetAutoExpand).Default(false);
    P.Property(u"BorderStyle", &T::BorderStyle, &T::SetBorderStyle).Default(Controls::bsSingle);
    P.Property(u"ChangeDelay", &T::ChangeDelay, &T::SetChangeDelay).Default(0);
    P.Property(u"DisableThemes", &T::DisableThemes, &T::SetDisableThemes).Default(false);
    P.Property(u"Images", &T::Images, &T::SetImages);
    P.Property(u"Indent", &TCustomTreeView::Indent, &TCustomTreeView::SetIndent);
    P.Property(u"InactiveFocusColor", &T::InactiveFocusColor, &T::SetInactiveFocusColor)
        .As(ColorTypeInfo())
        .Default(clBtnFace);
    P.Property(u"Items", &T::Items, &T::SetItems);
    P.Property(u"LineColor", &T::LineColor, &T::SetLineColor).As(ColorTypeInfo()).Default(clBtnShadow);
    P.Property(u"MultiSelectAttributes", &T::MultiSelectAttributes);
    // The stored default options: expand on double click, hidden selection, buttons, lines, root
    // lines and tooltips.
    P.Property(u"Options", &T::Options, &T::SetOptions)
        .Default(TdaTreeViewOptions{datvoExpandOnDblClk, datvoHideSelection, datvoShowButtons, datvoShowLines,
                                    datvoShowRoot, datvoToolTips});
    P.Property(u"ReadOnly", &T::ReadOnly, &T::SetReadOnly).Default(false);
    P.Property(u"RightClickSelects", &T::RightClickSelects, &T::SetRightClickSelects).Default(false);
    P.Property(u"SortType", &T::SortType, &T::SetSortType).Default(datstNone);
    P.Property(u"StateImages", &T::StateImages, &T::SetStateImages);
    P.Property(u"StreamExpandedNode", &T::StreamExpandedNode, &T::SetStreamExpandedNode).Default(false);
    P.Property(u"UsePaintBuffering", &T::UsePaintBuffering, &T::SetUsePaintBuffering).Default(false);
    P.Property(u"OnChanging", &T::OnChanging);
    P.Property(u"OnChange", &T::OnChange);
    P.Property(u"OnExpanding", &T::OnExpanding);
    P.Property(u"OnExpanded", &T::OnExpanded);
    P.Property(u"OnCollapsing", &T::OnCollapsing);
    P.Property(u"OnCollapsed", &T::OnCollapsed);
    P.Property(u"OnEditing", &T::OnEditing);
    P.Property(u"OnEdited", &T::OnEdited);
    P.Property(u"OnCompare", &T::OnCompare);
    P.Property(u"OnDeletion", &T::OnDeletion);
    P.Property(u"OnGetImageIndex", &T::OnGetImageIndex);
    P.Property(u"OnGetSelectedIndex", &T::OnGetSelectedIndex);
    // The mouse events name the node under the mouse.
    P.Property(u"OnMouseDown", &T::OnMouseDownNode);
    P.Property(u"OnMouseUp", &T::OnMouseUpNode);
    P.Property(u"OnDblClick", &T::OnDblClickNode);
    P.Property(u"OnMouseMove", &T::OnMouseMoveNode);
    P.Property(u"OnToggleCheckbox", &T::OnToggleCheckbox);
    P.Property(u"OnCalcNodeAttributes", &T::OnCalcNodeAttributes);
    P.Property(u"OnDrawText", &T::OnDrawText);
}
