// The tree under the mouse: what part of a row a point hits, and what a press, a release, a
// double click and a move over it do to expansion, checks, focus, selection and the hot node.

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PressEnd.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>
#include <cstdlib>

void TBaseLeanTree::HitPositionsLeftToRight(THitInfo& HitInfo, int Offset, int Right, TAlignment Alignment) {
    PLeanNode Node = HitInfo.HitNode;
    const auto* Options = TreeOptions();
    // Only the main column, or every column when the header uses no columns, has indentation, a
    // button and a check box; any other column starts at FMargin with Indent 0.
    const bool MainColumn = HitInfo.HitColumn == Header()->MainColumn() || !Header()->UseColumns();
    int Indent = 0;
    if (MainColumn) {
        if (Options->PaintOptions().Contains(toFixedIndent)) {
            Indent = static_cast<int>(FIndent);
        } else {
            // The level is one deeper with toShowRoot so that root nodes get a button column: a
            // level 2 node with toShowRoot is indented by IndentOf(3).
            Indent = IndentOf(GetNodeLevel(Node) + (Options->PaintOptions().Contains(toShowRoot) ? 1 : 0));
        }
    }
    // An offset anywhere left of the indent plus the margin is the button or the indentation, and
    // the walk stops there.
    if (MainColumn && Offset < Indent + FMargin) {
        if (Options->PaintOptions().Contains(toShowButtons) && HasChildren(Node)) {
            // A width of 9 is used for the exact button area when no plus bitmap is set.
            const int ButtonWidth = FPlusBM ? FPlusBM->Width() : 9;
            // The button area is the last indent step, the exact area is only the last ButtonWidth
            // pixels: with Indent 36, FIndent 18 and width 9, offsets from 18 are on the button
            // and offsets from 27 on its exact area.
            if (Offset >= Indent - static_cast<int>(FIndent)) HitInfo.HitPositions.Include(hiOnItemButton);
            if (Offset >= Indent - ButtonWidth) HitInfo.HitPositions.Include(hiOnItemButtonExact);
        }
        // Indentation is reported whenever neither button flag was set, which covers childless
        // nodes and trees without toShowButtons.
        if (!HitInfo.HitPositions.Contains(hiOnItemButton) &&
            !HitInfo.HitPositions.Contains(hiOnItemButtonExact))
            HitInfo.HitPositions.Include(hiOnItemIndent);
        return;
    }
    // In report mode a non-main column reports no item position at all, leaving the flags as the
    // caller gave them.
    if (!MainColumn && Options->MiscOptions().Contains(toReportMode)) return;
    int Position = Indent + FMargin;
    // The check box takes room only with check support, check images and a node whose check type
    // is not ctNone; its image width plus a 2 pixel gap is added.
    if (MainColumn && Options->MiscOptions().Contains(toCheckSupport) && CheckImages() &&
        Node->CheckType != ctNone)
        Position += CheckImageWidth(Node) + 2;
    // Here the flag set is replaced rather than extended, so whatever was set earlier is dropped
    // for a check box hit.
    if (MainColumn && Offset < Position) {
        HitInfo.HitPositions = {hiOnItem};
        if (Node->CheckType != ctNone) HitInfo.HitPositions.Include(hiOnItemCheckbox);
        return;
    }
    // Each image adds its width and a 2 pixel gap; the state icon comes before the normal icon,
    // and an offset inside either stops the walk.
    if (FStateImages && NodeHasImage(Node, ikState, HitInfo.HitColumn)) {
        Position += FStateImages->Width() + 2;
        if (Offset < Position) {
            HitInfo.HitPositions.Include(hiOnStateIcon);
            return;
        }
    }
    if (FImages && NodeHasImage(Node, ikNormal, HitInfo.HitColumn)) {
        Position += FImages->Width() + 2;
        if (Offset < Position) {
            HitInfo.HitPositions.Include(hiOnNormalIcon);
            return;
        }
    }
    // Text wider than the space left makes the whole remainder label. Centred example: Right 200,
    // Position 40, Width 100 gives Start (200+40-100)/2 = 70, so offsets below 70 are left, 70 to
    // 169 label, 170 and up right.
    const int Width = QueryNodeContentWidth(Node, HitInfo.HitColumn, nullptr);
    if (Width > Right - Position) {
        HitInfo.HitPositions.Include(hiOnItemLabel);
    } else if (Alignment == taRightJustify) {
        // Right-justified text starts at Right - Width: with Right 200 and Width 100, offsets
        // below 100 are left of it.
        HitInfo.HitPositions.Include(Offset < Right - Width ? hiOnItemLeft : hiOnItemLabel);
    } else if (Alignment == taCenter) {
        const int Start = (Right + Position - Width) / 2;
        HitInfo.HitPositions.Include(Offset < Start           ? hiOnItemLeft
                                     : Offset < Start + Width ? hiOnItemLabel
                                                              : hiOnItemRight);
    } else {
        // Left-justified text starts right after the images, so nothing can be left of it: with
        // Position 40 and Width 100, offsets from 140 are right of the label.
        HitInfo.HitPositions.Include(Offset < Position + Width ? hiOnItemLabel : hiOnItemRight);
    }
}

namespace {

// The node-height splitter of a row: the row above for its upper edge, else the row itself.
bool SplitterHit(const THitInfo& HitInfo) {
    // A splitter flag counts only together with a node, so the empty space below the last row
    // never starts height tracking.
    return HitInfo.HitNode &&
           (HitInfo.HitPositions.Contains(hiUpperSplitter) || HitInfo.HitPositions.Contains(hiLowerSplitter));
}

// False for any index the header rejects, such as ColumnNone, and otherwise true only if the
// column's options contain coFixed.
bool ColumnFixed(TLTHeader* Header, TColumnIndex Column) {
    return Header->IsValidColumn(Column) && Header->Columns()->Items(Column)->Options().Contains(coFixed);
}

} // namespace

// ---- Button messages ------------------------------------------------------------------------

void TBaseLeanTree::HitPositionsRightToLeft(THitInfo& HitInfo, int Offset, int Right, TAlignment Alignment) {
    // The row read from its right edge: indentation, check box and images from the right, and
    // what lies left of the text is on the other side.
    HitPositionsLeftToRight(HitInfo, MirroredX(Offset, Right), Right, Alignment);
    // The mirrored walk names left and right of the label as seen from the mirrored offset, so the
    // two flags are swapped back to screen sides.
    THitPositions& Hit = HitInfo.HitPositions;
    // Both flags are read before either is removed; swapping in place would lose one when only one
    // of them is set.
    const bool Left = Hit.Contains(hiOnItemLeft), RightHit = Hit.Contains(hiOnItemRight);
    Hit.Exclude(hiOnItemLeft);
    Hit.Exclude(hiOnItemRight);
    if (Left) Hit.Include(hiOnItemRight);
    if (RightHit) Hit.Include(hiOnItemLeft);
}

void TBaseLeanTree::ArmButtonPressEnd() {
    // Ended otherwise than by its release, no selection rectangle, clearing, drag or node height
    // tracking is pending or follows the pointer.
    ArmPressEnd(this, [this] {
        // Every button flag is cleared, not only the pressed one, together with everything a press
        // can leave pending.
        DoStateChange({}, {tsClearPending, tsDrawSelPending, tsDrawSelecting, tsOLEDragPending,
                           tsVCLDragPending, tsLeftButtonDown, tsMiddleButtonDown, tsRightButtonDown,
                           tsNodeHeightTracking, tsNodeHeightTrackPending});
    });
}

void TBaseLeanTree::WMLButtonDown(TWMMouse& Message) {
    // The guard and the button flag come before the inherited handler, so ProcessButtonDown
    // already sees tsLeftButtonDown when it tests for height tracking and check pressing.
    ArmButtonPressEnd();
    DoStateChange({tsLeftButtonDown});
    TCustomControl::WMLButtonDown(Message);
    THitInfo HitInfo;
    // The hit is taken at the message's client point; ProcessButtonDown may take it again after
    // focusing the tree.
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    ProcessButtonDown(Message, HitInfo);
}

void TBaseLeanTree::WMLButtonUp(TWMMouse& Message) {
    // Height tracking and the button flag end before ProcessButtonUp, so later moves no longer
    // resize a row; the inherited handler runs last.
    DoStateChange({}, {tsNodeHeightTracking, tsNodeHeightTrackPending, tsLeftButtonDown});
    THitInfo HitInfo;
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    ProcessButtonUp(Message, HitInfo);
    TCustomControl::WMLButtonUp(Message);
}

void TBaseLeanTree::WMLButtonDblClk(TWMMouse& Message) {
    ArmButtonPressEnd();
    // tsLeftDblClick holds only during this call; the scope guard clears it on every way out,
    // including the early returns inside ProcessDoubleClick.
    DoStateChange({tsLeftDblClick});
    TScopeExit Leave([this] { DoStateChange({}, {tsLeftDblClick}); });
    TCustomControl::WMLButtonDblClk(Message);
    THitInfo HitInfo;
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    ProcessDoubleClick(Message, HitInfo);
}

void TBaseLeanTree::WMMButtonDown(TWMMouse& Message) {
    ArmButtonPressEnd();
    DoStateChange({tsMiddleButtonDown});
    // While the header handles the mouse the press does nothing more, though tsMiddleButtonDown
    // stays set until the release.
    if (Header()->MouseStateActive()) return;
    TCustomControl::WMMButtonDown(Message);
    // Over content larger than the window the press starts wheel panning; a press while it
    // runs ends it, and otherwise it may select.
    const bool Wheel = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
    // Panning starts only when the content exceeds the window on some axis: FRangeX 800 in a 500
    // pixel wide window starts it, equal sizes do not.
    if (TreeOptions()->MiscOptions().Contains(toWheelPanning) && !Wheel &&
        (static_cast<int>(FRangeX) > ClientWidth() || static_cast<int>(FRangeY) > ClientHeight())) {
        FLastClickPos = Message.Pos();
        BeginWheelPanning(FLastClickPos);
        return;
    }
    // Reached when panning cannot start or is already running; in the latter case this press ends
    // it.
    EndWheelPanning();
    if (TreeOptions()->SelectionOptions().Contains(toMiddleClickSelect)) {
        THitInfo HitInfo;
        GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
        ProcessButtonDown(Message, HitInfo);
    }
}

void TBaseLeanTree::WMMButtonUp(TWMMouse& Message) {
    DoStateChange({}, {tsMiddleButtonDown});
    // Panning states are checked before the header, so a release ends or keeps the scroll mode
    // even while the header has the mouse.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        // A release without a move keeps the scroll mode until the next click; after panning
        // with the button held it ends the mode.
        if (FStates.Contains(tsWheelScrolling))
            DoStateChange({}, {tsWheelPanning});
        else
            EndWheelPanning();
        return;
    }
    // With the header active no selection is done on the release.
    if (Header()->MouseStateActive()) return;
    TCustomControl::WMMButtonUp(Message);
    if (TreeOptions()->SelectionOptions().Contains(toMiddleClickSelect)) {
        THitInfo HitInfo;
        GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
        ProcessButtonUp(Message, HitInfo);
    }
}

void TBaseLeanTree::WMMButtonDblClk(TWMMouse& Message) {
    // The inherited double-click runs even when middle-click selection is off; only the tree's own
    // handling is skipped then.
    TCustomControl::WMMButtonDblClk(Message);
    if (!TreeOptions()->SelectionOptions().Contains(toMiddleClickSelect)) return;
    DoStateChange({tsMiddleDblClick});
    TScopeExit Leave([this] { DoStateChange({}, {tsMiddleDblClick}); });
    THitInfo HitInfo;
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    ProcessDoubleClick(Message, HitInfo);
}

void TBaseLeanTree::WMRButtonDown(TWMMouse& Message) {
    ArmButtonPressEnd();
    // The button flag is set before the wheel check, so it is set even when the press only ends
    // panning.
    DoStateChange({tsRightButtonDown});
    // Any click ends the wheel's scroll mode, and does nothing else.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        EndWheelPanning();
        return;
    }
    if (Header()->MouseStateActive()) return;
    TCustomControl::WMRButtonDown(Message);
    // Without toRightClickSelect a right press changes neither focus nor selection.
    if (TreeOptions()->SelectionOptions().Contains(toRightClickSelect)) {
        THitInfo HitInfo;
        GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
        ProcessButtonDown(Message, HitInfo);
    }
}

void TBaseLeanTree::WMRButtonUp(TWMMouse& Message) {
    // Clearing tsPopupMenuShown here means only a menu shown during this release blocks the
    // WM_CONTEXTMENU that follows.
    DoStateChange({}, {tsRightButtonDown, tsPopupMenuShown});
    if (Header()->MouseStateActive()) return;
    if (Application) Application->CancelHint();
    // A rubber band begun by this right press is dropped when the control has its own menu, so the
    // band does not linger under the menu.
    if ((FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting)) && PopupMenu()) {
        DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
        Invalidate();
    }
    // The context menu request follows the release, as the system posts it after the button
    // message: so a node menu shown below is not followed by a second one.
    Message.Result = 1;
    TCustomControl::WMRButtonUp(Message);
    Message.Result = 0;
    THitInfo HitInfo;
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    if (TreeOptions()->SelectionOptions().Contains(toRightClickSelect)) ProcessButtonUp(Message, HitInfo);
    // Without a control menu the node menu comes from DoGetPopupMenu; showing one sets
    // tsPopupMenuShown, which WMContextMenu checks.
    if (!PopupMenu()) ShowNodePopupMenu(HitInfo.HitNode, HitInfo.HitColumn, Message.Pos());
    // The context menu message is sent at once, with the tree's handle as WPARAM and the release
    // point in screen coordinates.
    if (HandleAllocated())
        Perform(WM_CONTEXTMENU, static_cast<WPARAM>(Handle()), PointToLParam(ClientToScreen(Message.Pos())));
}

void TBaseLeanTree::WMRButtonDblClk(TWMMouse& Message) {
    TCustomControl::WMRButtonDblClk(Message);
    if (!TreeOptions()->SelectionOptions().Contains(toRightClickSelect)) return;
    DoStateChange({tsRightDblClick});
    TScopeExit Leave([this] { DoStateChange({}, {tsRightDblClick}); });
    THitInfo HitInfo;
    GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    ProcessDoubleClick(Message, HitInfo);
}

void TBaseLeanTree::WMContextMenu(TWMContextMenu& Message) {
    // A menu opened from a press must not leave a deferred clear, an edit or a drag armed behind
    // it.
    DoStateChange({}, {tsClearPending, tsEditPending, tsOLEDragPending, tsVCLDragPending});
    // A menu the tree showed itself is not shown a second time.
    if (!FStates.Contains(tsPopupMenuShown)) TCustomControl::WMContextMenu(Message);
}

void TBaseLeanTree::WMCancelMode(TWMCancelMode& Message) {
    // Every tree timer is stopped here, including ThemeChangedTimer, which MouseMove's height
    // tracking leaves running.
    for (unsigned Id : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer, ThemeChangedTimer})
        KillTreeTimer(Id);
    // The incremental search buffer and its last node are dropped together so a later search
    // starts from scratch.
    FSearchBuffer.clear();
    FLastSearchNode = nullptr;
    // What outlives a press ends too: a pending edit and the incremental search (the press's own
    // state ends by the press, ArmButtonPressEnd).
    DoStateChange({}, {tsEditPending, tsIncrementalSearching});
    TCustomControl::WMCancelMode(Message);
}

// ---- Press, release, double click ---------------------------------------------------------------

void TBaseLeanTree::ProcessButtonDown(TWMMouse& Message, const THitInfo& GivenHitInfo) {
    // Any press while the wheel's scroll mode runs only ends that mode.
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        EndWheelPanning();
        return;
    }
    // A copy, because focusing the tree below can change what lies under the point and the hit is
    // taken again.
    THitInfo HitInfo = GivenHitInfo;
    KillTreeTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    // An edit that refuses to end cancels the whole press.
    if (FStates.Contains(tsEditing) && !EndCellEdit()) return;
    if (!Focused() && CanFocus()) {
        SetFocus();
        // Focusing can scroll or repaint, so the hit is retaken at the same client point.
        GetHitTestInfoAt(Message.XPos(), Message.YPos(), true, HitInfo);
    }
    // ProcessButtonUp and ProcessDoubleClick fire a column click only when the release is in this
    // same column.
    Header()->Columns()->SetClickIndex(HitInfo.HitColumn);

    const auto* Options = TreeOptions();
    const TLTSelectionOptions Selection = Options->SelectionOptions();
    const TLTMiscOptions Misc = Options->MiscOptions();
    PLeanNode Node = HitInfo.HitNode;
    const THitPositions& Hit = HitInfo.HitPositions;
    // Only Shift, Ctrl and Alt are kept, and Alt is moved out of Shift, so Shift.Empty() holds for
    // a plain Alt click.
    TShiftState Shift = KeysToShiftState(Message.Keys()) * TShiftState{ssShift, ssCtrl, ssAlt};
    const bool Alt = Shift.Contains(ssAlt);
    Shift.Exclude(ssAlt);
    const bool GridExtensions = Misc.Contains(toGridExtensions);

    // Which column takes the focus.
    TColumnIndex NewColumn = FFocusedColumn;
    // The focused column moves only on a label or icon hit, with full-row select or with grid
    // extensions.
    bool ColumnChange = false;
    if (Hit.Contains(hiOnItemLabel) || Hit.Contains(hiOnNormalIcon) || Selection.Contains(toFullRowSelect) ||
        GridExtensions) {
        // With toExtendedFocus the clicked column takes focus, otherwise the main column does.
        NewColumn = Selection.Contains(toExtendedFocus) ? HitInfo.HitColumn : Header()->MainColumn();
        ColumnChange = HitInfo.HitColumn != FFocusedColumn;
        // A column that the header does not let take focus leaves the focus where it was.
        if (ColumnChange && Header()->UseColumns() && !Header()->AllowFocus(NewColumn)) {
            NewColumn = FFocusedColumn;
            ColumnChange = false;
        }
        // Without extended focus, a click in another column changes the focus column only if the
        // main column was not already focused.
        ColumnChange = ColumnChange && NewColumn != FFocusedColumn;
    }

    // Alt clicks and simple draw selection never count as label hits.
    const bool LabelHit = !Alt && !Selection.Contains(toSimpleDrawSelection) &&
                          (Hit.Contains(hiOnItemLabel) || Hit.Contains(hiOnNormalIcon));
    // A press beside the label counts as a node hit only with full-row select, or with grid
    // extensions in a real column; the button and the check box are excluded.
    const bool CellHit =
        !Alt && !LabelHit && Node && !Hit.Contains(hiOnItemButton) && !Hit.Contains(hiOnItemCheckbox) &&
        (Selection.Contains(toFullRowSelect) || (GridExtensions && HitInfo.HitColumn > ColumnNone));
    const bool AnyHit = LabelHit || CellHit;
    const bool MultiSelect = Selection.Contains(toMultiSelect);
    const bool NodeSelected = AnyHit && Node->States.Contains(vsSelected);
    bool FullRowDrag = Misc.Contains(toFullRowDrag);
    // With multiselect, full-row drag is narrowed to cell hits on a real row position whose node
    // is already selected or under the label or icon.
    if (MultiSelect)
        FullRowDrag = CellHit && FullRowDrag && !Hit.Contains(hiNowhere) &&
                      (NodeSelected || Hit.Contains(hiOnItemLabel) || Hit.Contains(hiOnNormalIcon));
    const bool LeftDown = FStates.Contains(tsLeftButtonDown);
    // In automatic mode a drag is armed unless a cell hit lacks full-row drag; in manual mode
    // DoDragAllowed decides, and only for label hits or full-row drag.
    bool AutoDrag = (DragMode() == dmAutomatic || Dragging()) && (!CellHit || FullRowDrag);
    if (DragMode() == dmManual && Node)
        AutoDrag = DoDragAllowed(Node, NewColumn) && (FullRowDrag || LabelHit);

    // A press on a node's lower (or the next node's upper) edge tracks the node's height.
    if (LeftDown && SplitterHit(HitInfo)) {
        // For an upper splitter the row above is tracked; the topmost row has none, so Track is
        // null and the press goes on as a normal one.
        PLeanNode Track = Hit.Contains(hiUpperSplitter) ? GetPreviousVisible(Node) : Node;
        const TPoint P = Message.Pos();
        if (Track && CanSplitterResizeNode(P, Track, HitInfo.HitColumn)) {
            FHeightTrackNode = Track;
            FHeightTrackColumn = HitInfo.HitColumn;
            const TRect R = GetDisplayRect(Track, HitInfo.HitColumn, false);
            // MouseMove sets the height as the pointer's Y minus this point's Y, so the row grows
            // from its top edge.
            FHeightTrackPoint = {R.Left, R.Top};
            DoStateChange({tsNodeHeightTrackPending});
            return;
        }
    }
    if (Node && Hit.Contains(hiOnItemButton) && HasChildren(Node)) {
        // A button press only toggles expansion: focus, selection and drag stay untouched.
        ToggleNode(Node);
        return;
    }
    if (Node && Hit.Contains(hiOnItemCheckbox)) {
        // A check already pending from the keys or the mouse, or a disabled node, swallows the
        // press.
        if (FStates.Contains(tsKeyCheckPending) || FStates.Contains(tsMouseCheckPending) ||
            Node->States.Contains(vsDisabled))
            return;
        // The target state is worked out now but applied only on a release over the same node;
        // until then the box shows its pressed look.
        TCheckState NewState = FollowingCheckState(Node->CheckType, Node->CheckState);
        // Only the left button presses the box; a middle or right press on it just returns.
        if (LeftDown && DoChecking(Node, NewState)) {
            DoStateChange({tsMouseCheckPending});
            FCheckNode = Node;
            FPendingCheckState = NewState;
            Node->CheckState = PressedCheckState(Node->CheckState);
            InvalidateNode(Node);
            // Ended otherwise than by its release, the box comes back up unchecked.
            ArmPressEnd(this, [this] {
                if (!FStates.Contains(tsMouseCheckPending)) return;
                DoStateChange({}, {tsMouseCheckPending});
                if (PLeanNode Pressed = std::exchange(FCheckNode, nullptr)) {
                    Pressed->CheckState = NormalCheckState(Pressed->CheckState);
                    InvalidateNode(Pressed);
                }
            });
        }
        return;
    }
    // A plain press, or any press with nothing selected, records the level of the clicked node, or
    // of the last visible node when the press hits no node.
    if ((FRoot->ChildCount > 0 && Shift.Empty()) || FSelectionCount == 0) {
        PLeanNode LevelNode = Node ? Node : GetLastVisible();
        if (LevelNode) FLastSelectionLevel = static_cast<int>(GetNodeLevel(LevelNode));
    }
    // A click on one node of a selection keeps the others until the release, so that a drag can
    // take them all.
    if (MultiSelect && Shift.Empty() && AnyHit && AutoDrag && NodeSelected && !FSelectionLocked)
        DoStateChange({tsClearPending});
    const bool RightDown = FStates.Contains(tsRightButtonDown);
    // A press that arms a drag never clears, and a right press keeps the selection when a menu is
    // available for it.
    const bool MayClear =
        !AutoDrag && (!RightDown || !PopupMenuAvailable(Node, HitInfo.HitColumn, Message.Pos()));

    // The rubber band needs multiselect and a press that is neither a label hit nor a full-row
    // drag.
    const bool DrawSelection = !Options->SelectionOptions().Contains(toDisableDrawSelection) && !LabelHit &&
                               !FullRowDrag && MultiSelect;
    if (DrawSelection) {
        SetCapture(Handle());
        DoStateChange({tsDrawSelPending});
        FDrawSelShiftState = Shift;
        // The band is kept in content coordinates by adding the scroll offsets, so it stays in
        // place while the tree scrolls; it starts as a zero-size rectangle at the press.
        const TPoint P{Message.XPos() + FEffectiveOffsetX - RightToLeftOffset(), Message.YPos() - FOffsetY};
        FNewSelRect = {P.X, P.Y, P.X, P.Y};
        FLastSelRect = {};
    }

    if (!FSelectionLocked && !FStates.Contains(tsClearPending)) {
        // Clear on an empty area with multiselect and no modifier, or on a node hit when the node
        // was unselected or may be cleared, provided no modifier is held or multiselect is off.
        const bool Clear = (!AnyHit && !FullRowDrag && MultiSelect && Shift.Empty()) ||
                           (AnyHit && (!NodeSelected || MayClear) && (Shift.Empty() || !MultiSelect));
        // Reduce to the node when it is already selected, or on an Alt press in the main column
        // over a real row position.
        const bool Reduce = Node && (NodeSelected || (Alt && HitInfo.HitColumn == Header()->MainColumn() &&
                                                      !Hit.Contains(hiNowhere)));
        if (Clear && Reduce) {
            // Down to the clicked node.
            const bool Many = FSelectionCount > 1;
            // One change notice for the whole step, not one for the clearing and one for the node.
            if (Many || !Node->States.Contains(vsSelected)) {
                ClearSelectionCore();
                MergeIntoSelection(Node, false);
                Invalidate();
                // With 3 nodes selected the notice is Change(nullptr); with at most one other node
                // selected it names the clicked node.
                Change(Many ? nullptr : Node);
            }
        } else if (Clear) {
            ClearSelection();
        }
    }
    // A second plain press on an already selected node, without changing the column, arms an edit;
    // the release then decides whether it starts.
    if (Focused() && (Hit.Contains(hiOnItemLabel) || (GridExtensions && Hit.Contains(hiOnItem))) &&
        NodeSelected && !ColumnChange && Shift.Empty())
        DoStateChange({tsEditPending});

    // A band begun on empty space or on a non-cell area stops here: focus and selection wait for
    // the band itself.
    if (DrawSelection && (!CellHit || Hit.Contains(hiNowhere))) return;

    // MouseMove measures the OLE drag threshold and the panning threshold from this point.
    FLastClickPos = Message.Pos();
    // A refused focus change skips the focus move and the selection step; the drag below can still
    // be armed.
    if (AnyHit && DoFocusChanging(FFocusedNode, Node, FFocusedColumn, NewColumn)) {
        if (ColumnChange) {
            InvalidateColumn(FFocusedColumn);
            InvalidateColumn(NewColumn);
            FFocusedColumn = NewColumn;
        }
        // A dock drag moves the tree itself: nothing scrolls under it.
        if (DragKind() == dkDock) {
            KillTreeTimer(ScrollTimer);
            DoStateChange({}, {tsScrollPending, tsScrolling});
        }
        PLeanNode LastFocused = FFocusedNode;
        const bool NodeChange = Node != FFocusedNode;
        // No second DoFocusChanging call is made, since the one above already agreed.
        if (NodeChange) MoveFocusToNode(Node, false);
        if (!MultiSelect || Shift.Empty()) {
            // A plain press makes the node the range anchor for later Shift presses; a modified
            // press without multiselect keeps the old anchor.
            if (Shift.Empty()) FRangeAnchor = Node;
            if (!Node->States.Contains(vsSelected)) AddToSelection(Node);
        } else {
            // Modified presses with multiselect are resolved against the previously focused node.
            ApplyClickSelection(LastFocused, Node, Shift, AutoDrag);
        }
        if (NodeChange || ColumnChange) {
            // Horizontal scrolling is skipped with full-row select or toDisableAutoscrollOnFocus.
            ScrollIntoView(FFocusedNode, Selection.Contains(toCenterScrollIntoView),
                           !Options->AutoOptions().Contains(toDisableAutoscrollOnFocus) &&
                               !Selection.Contains(toFullRowSelect));
            DoFocusChanged(FFocusedNode, FFocusedColumn);
        }
    }
    // A drag is armed; it starts once the mouse moves far enough with the button held.
    if (AutoDrag && AnyHit && (LeftDown || RightDown || FStates.Contains(tsMiddleButtonDown)))
        BeginDrag(false);
}

void TBaseLeanTree::ProcessButtonUp(TWMMouse& Message, const THitInfo& HitInfo) {
    // Releases the capture taken when a rubber band started.
    ReleaseCapture();
    // While a control drag is pending the release is left to it: no selection, check, click or
    // edit handling runs.
    if (FStates.Contains(tsVCLDragPending)) return;
    if (FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting)) {
        DoStateChange({}, {tsToggleFocusedSelection, tsDrawSelPending, tsDrawSelecting});
        FNewSelRect = FLastSelRect = {};
        Invalidate();
    }
    if (FStates.Contains(tsClearPending)) {
        // Example: with A, B and C selected and B pressed, the deferred clear happens now and B
        // alone stays selected if it still was.
        const bool WasSelected = NodeSelected(FFocusedNode);
        ClearSelection();
        if (WasSelected) AddToSelection(FFocusedNode);
    }
    // The focused node's selection flips only when the release is over that node itself.
    if (FStates.Contains(tsToggleFocusedSelection) && HitInfo.HitNode && HitInfo.HitNode == FFocusedNode) {
        if (FFocusedNode->States.Contains(vsSelected))
            RemoveFromSelection(FFocusedNode);
        else
            AddToSelection(FFocusedNode);
        InvalidateNode(FFocusedNode);
    }
    // Every pending press state ends here, whichever branch above ran.
    DoStateChange({}, {tsToggleFocusedSelection, tsClearPending, tsDrawSelPending, tsOLEDragging,
                       tsOLEDragPending, tsScrolling, tsScrollPending});
    KillTreeTimer(ScrollTimer);
    if (FStates.Contains(tsMouseCheckPending)) {
        DoStateChange({}, {tsMouseCheckPending});
        if (PLeanNode Node = FCheckNode) {
            FCheckNode = nullptr;
            // The pending state is applied only when the release lands on the same node's item
            // area; anywhere else the box returns to its normal look.
            if (HitInfo.HitNode == Node && HitInfo.HitPositions.Contains(hiOnItem))
                ApplyCheckClick(Node, FPendingCheckState);
            else
                Node->CheckState = NormalCheckState(Node->CheckState);
            InvalidateNode(Node);
        }
    }
    const TColumnIndex Clicked = Header()->Columns()->ClickIndex();
    // The column click fires only when the release is in the column recorded at the press.
    if (Header()->IsValidColumn(Clicked) && Clicked == HitInfo.HitColumn)
        DoColumnClick(Clicked, KeysToShiftState(Message.Keys()));
    // Every release over a row reports a node click, even when a branch above already acted on it.
    if (HitInfo.HitNode) DoNodeClick(HitInfo);
    if (FStates.Contains(tsEditPending)) {
        // A descendant's own CanEdit decides for the mouse as for the keys.
        const bool Allowed = HitInfo.HitNode == FFocusedNode &&
                             TreeOptions()->MiscOptions().Contains(toEditOnClick) &&
                             CanEdit(FFocusedNode, FFocusedColumn);
        if (Allowed) {
            FEditColumn = FFocusedColumn;
            // Editing starts after FEditDelay through EditTimer, so a double click can still
            // cancel it by killing that timer.
            StartTimer(EditTimer, FEditDelay);
        } else {
            DoStateChange({}, {tsEditPending});
        }
    }
}

void TBaseLeanTree::ProcessDoubleClick(TWMMouse& Message, const THitInfo& HitInfo) {
    const TLTMiscOptions Misc = TreeOptions()->MiscOptions();
    // EditAfter is taken before ending any edit, so a double click that closes an edit does not
    // open a new one.
    bool EditAfter = Misc.Contains(toEditOnDblClick) && !FStates.Contains(tsEditing);
    KillTreeTimer(EditTimer);
    DoStateChange({}, {tsEditPending});
    if (FStates.Contains(tsEditing) && !EndCellEdit()) return;
    const TColumnIndex Clicked = Header()->Columns()->ClickIndex();
    if (Header()->IsValidColumn(Clicked) && Clicked == HitInfo.HitColumn)
        DoColumnDblClick(Clicked, KeysToShiftState(Message.Keys()));
    PLeanNode Node = HitInfo.HitNode;
    if (!Node) return;
    DoNodeDblClick(HitInfo);
    const THitPositions& Hit = HitInfo.HitPositions;
    // Height reset by double click works only on a fixed column's splitter, and needs
    // toNodeHeightDblClickResize and the handler's consent.
    if (SplitterHit(HitInfo) && ColumnFixed(Header(), HitInfo.HitColumn)) {
        PLeanNode Target = Hit.Contains(hiUpperSplitter) ? GetPreviousVisible(Node) : Node;
        if (Target && Misc.Contains(toNodeHeightDblClickResize) &&
            DoNodeHeightDblClickResize(Target, HitInfo.HitColumn, KeysToShiftState(Message.Keys()),
                                       Message.Pos()))
            SetNodeHeight(Target, FDefaultNodeHeight);
        EditAfter = false;
    } else if (Hit.Contains(hiOnItemCheckbox)) {
        // A double click on the box is handled as one more press, pressing the box again instead
        // of expanding the node.
        ProcessButtonDown(Message, HitInfo);
        EditAfter = false;
    } else if (Hit.Contains(hiOnItemButton) ||
               (Misc.Contains(toToggleOnDblClick) &&
                (Hit.Contains(hiOnItemLabel) || Hit.Contains(hiOnNormalIcon) || Hit.Contains(hiOnStateIcon) ||
                 TreeOptions()->SelectionOptions().Contains(toFullRowSelect)))) {
        // The button always toggles; the label, icons or full row toggle only with
        // toToggleOnDblClick.
        ToggleNode(Node);
        EditAfter = false;
    }
    // Editing is armed only when the double-clicked cell is the focused one and the descendant's
    // CanEdit allows it.
    if (EditAfter && Node == FFocusedNode && HitInfo.HitColumn == FFocusedColumn) {
        if (CanEdit(Node, FFocusedColumn)) {
            DoStateChange({tsEditPending});
            FEditColumn = FFocusedColumn;
            StartTimer(EditTimer, FEditDelay);
        }
    }
}

// ---- Moves ----------------------------------------------------------------------------------

void TBaseLeanTree::MouseMove(TShiftState Shift, int X, int Y) {
    // The first move after a splitter press turns it into tracking, and ends timers, search,
    // scrolling and pending drags and edits so nothing else acts meanwhile.
    if (FStates.Contains(tsNodeHeightTrackPending)) {
        if (Application) Application->CancelHint();
        EndWheelPanning();
        for (unsigned Id : {ExpandTimer, EditTimer, HeaderTimer, ScrollTimer, SearchTimer})
            KillTreeTimer(Id);
        FSearchBuffer.clear();
        FLastSearchNode = nullptr;
        DoStateChange({tsNodeHeightTracking},
                      {tsEditPending, tsNodeHeightTrackPending, tsIncrementalSearching, tsOLEDragPending,
                       tsScrolling, tsScrollPending, tsVCLDragPending});
    }
    if (FStates.Contains(tsDrawSelPending)) {
        if (UpdateRubberBandRect(X, Y)) Invalidate();
        TRect R = FNewSelRect;
        // The band becomes a real selection only once it exceeds the system drag size on some
        // axis: with a drag size of 4, a 5 pixel move does it.
        if (std::abs(R.Right - R.Left) > GetSystemMetrics(SM_CXDRAG) ||
            std::abs(R.Bottom - R.Top) > GetSystemMetrics(SM_CYDRAG)) {
            // A deferred clear happens as the band starts, so the band selects from an empty
            // selection.
            if (FStates.Contains(tsClearPending)) {
                DoStateChange({}, {tsClearPending});
                ClearSelection();
            }
            DoStateChange({tsDrawSelecting}, {tsDrawSelPending});
            // A band always focuses the main column.
            if (Header()->UseColumns()) FFocusedColumn = Header()->MainColumn();
            if (ApplyRubberBandSelection(X, Y)) Invalidate();
        }
    } else if (FStates.Contains(tsNodeHeightTracking)) {
        // DoNodeHeightTracking may move the track point. Example: track Y 100 and pointer Y 130
        // gives height 30; a pointer above the point gives 1.
        TPoint TrackPoint = FHeightTrackPoint;
        if (FHeightTrackNode &&
            DoNodeHeightTracking(FHeightTrackNode, FHeightTrackColumn, Shift, TrackPoint, TPoint{X, Y})) {
            FHeightTrackPoint = TrackPoint;
            SetNodeHeight(FHeightTrackNode, static_cast<Cardinal>(std::max(1, Y - FHeightTrackPoint.Y)));
        }
    } else {
        // Moving away with the middle button held turns the scroll mode into panning, which the
        // release ends.
        if (FStates.Contains(tsWheelPanning) && FStates.Contains(tsWheelScrolling) &&
            (std::abs(X - FLastClickPos.X) >= GetSystemMetrics(SM_CXDRAG) ||
             std::abs(Y - FLastClickPos.Y) >= GetSystemMetrics(SM_CYDRAG)))
            DoStateChange({}, {tsWheelScrolling});
        // The OLE drag starts once the pointer moves FDragThreshold from the press; the move
        // handling stops there.
        if (FStates.Contains(tsOLEDragPending) && (std::abs(X - FLastClickPos.X) >= FDragThreshold ||
                                                   std::abs(Y - FLastClickPos.Y) >= FDragThreshold)) {
            RunNodeDrag(FLastClickPos);
            return;
        }
        if (AutoScrollAllowed()) UpdateAutoScroll(X, Y);
        if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) UpdatePanningCursor(X, Y);
        // While a band is being drawn there is no hot tracking and no inherited move event; the
        // band follows the pointer instead.
        if (!FStates.Contains(tsDrawSelecting)) {
            TrackHotNode(X, Y);
            TCustomControl::MouseMove(Shift, X, Y);
        } else if (UpdateRubberBandRect(X, Y)) {
            ApplyRubberBandSelection(X, Y);
            Invalidate();
        }
    }
    // Repaints invalidated areas at once, so the band and hot node follow the pointer without
    // waiting for idle painting.
    if (HandleAllocated()) Update();
}

bool TBaseLeanTree::UpdateRubberBandRect(int X, int Y) {
    // Only while selecting is the previous rectangle kept, so ApplyRubberBandSelection can compare
    // the old band with the new one.
    if (FStates.Contains(tsDrawSelecting)) FLastSelRect = FNewSelRect;
    const TRect Old = FNewSelRect;
    const int MaxX = std::max(ClientWidth(), static_cast<int>(FRangeX));
    const int MaxY = std::max(ClientHeight(), static_cast<int>(FRangeY));
    // Only the far corner moves and is clamped to 0 up to the larger of client size and content
    // range: with width 500 and range 800, an X past 800 in content coordinates stops at 800.
    FNewSelRect.Right = std::clamp(X + FEffectiveOffsetX - RightToLeftOffset(), 0, MaxX);
    FNewSelRect.Bottom = std::clamp(Y - FOffsetY, 0, MaxY);
    // True only when the far corner actually moved, so callers skip repainting for moves inside
    // one clamped spot.
    return Old != FNewSelRect;
}

bool TBaseLeanTree::ApplyRubberBandSelection(int, int) {
    // The pointer coordinates are unused; nothing happens outside a running band or in an empty
    // tree.
    if (!FStates.Contains(tsDrawSelecting) || FRoot->ChildCount == 0) return false;
    // Passes whether Ctrl was held when the band was pressed, not at the current move.
    return HandleDrawSelection(FLastSelRect, FNewSelRect, FDrawSelShiftState.Contains(ssCtrl));
}

void TBaseLeanTree::RunNodeDrag(TPoint P) {
    // Any open or pending cell edit is cancelled before the drag loop takes over.
    CancelCellEdit();
    // The hot node loses its highlight for the drag's duration.
    if (FCurrentHotNode) {
        InvalidateNode(FCurrentHotNode);
        FCurrentHotNode = nullptr;
    }
    // The dragged focused node joins the selection quietly: the drag is no selection change.
    if (FFocusedNode && !FFocusedNode->States.Contains(vsSelected)) {
        MergeIntoSelection(FFocusedNode, false);
        InvalidateNode(FFocusedNode);
    }
    if (HandleAllocated()) Update();
    // The dragged nodes are captured once in sorted order; the finish step clears the list.
    FDragSelection = GetSortedSelection(true);
    DoStateChange({tsOLEDragging}, {tsClearPending, tsOLEDragPending});
    int Effect = DROPEFFECT_NONE;
    // Runs on every way out of this method, after the drag loop or if it unwinds; Effect is
    // captured by reference, so the result of the loop decides the deletion.
    TScopeExit Finish([&] {
        if (FDragManager) FDragManager->ForceDragLeave();
        TPoint Cursor;
        GetCursorPos(Cursor);
        Cursor = ScreenToClient(Cursor);
        DoEndDrag(nullptr, Cursor.X, Cursor.Y);
        if (FDragImage) FDragImage->EndDrag();
        // A move to another program leaves the nodes to be taken away here.
        if (Effect == DROPEFFECT_MOVE && TreeOptions()->AutoOptions().Contains(toAutoDeleteMovedNodes))
            DeleteSelectedNodes();
        DoStateChange({}, {tsOLEDragging});
        FDragSelection.clear();
    });
    TDragObject* DragObject = nullptr;
    DoStartDrag(DragObject);
    // Any drag object a handler supplies is deleted at once; the OLE loop runs without it.
    delete DragObject;
    const TDataObjectRef Data = DragManager()->CurrentDataObject();
    PrepareDragImage(P, Data);
    FLastDropMode = dmOnNode;
    FLastDragEffect = DROPEFFECT_NONE;
    int Allowed = 0;
    if (FDragOperations.Contains(doCopy)) Allowed |= DROPEFFECT_COPY;
    if (FDragOperations.Contains(doMove)) Allowed |= DROPEFFECT_MOVE;
    if (FDragOperations.Contains(doLink)) Allowed |= DROPEFFECT_LINK;
    // When no operation is configured all three effects are offered.
    if (Allowed == 0) Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    RunOLEDragLoop(Data, Allowed, Effect);
    // Set after the loop returns, before the finish step runs.
    FLastDragEffect = Effect;
}

void TBaseLeanTree::TrackHotNode(int X, int Y) {
    THitInfo HitInfo;
    GetHitTestInfoAt(X, Y, true, HitInfo);
    const THitPositions& Hit = HitInfo.HitPositions;
    const bool HotTrack = TreeOptions()->PaintOptions().Contains(toHotTrack);
    PLeanNode NewHot = nullptr;
    // The node becomes hot over the check box or label, over the exact button with the explorer
    // theme, or anywhere on the row with full-row select.
    if (Hit.Contains(hiOnItemCheckbox) || Hit.Contains(hiOnItemLabel) ||
        (FStates.Contains(tsUseExplorerTheme) && Hit.Contains(hiOnItemButtonExact)) ||
        (TreeOptions()->SelectionOptions().Contains(toFullRowSelect) && !Hit.Contains(hiNowhere)))
        NewHot = HitInfo.HitNode;
    // Repaints are needed only when hot tracking or check support draws the hot node differently.
    const bool Repaint = HotTrack || TreeOptions()->MiscOptions().Contains(toCheckSupport);
    const TColumnIndex NewColumn = NewHot ? HitInfo.HitColumn : ColumnNone;
    // A column change alone counts as a hot change, so moving across cells of one row still
    // notifies.
    const bool HotChanged = NewHot != FCurrentHotNode || NewColumn != FCurrentHotColumn;
    if (HotChanged) {
        PLeanNode Old = FCurrentHotNode;
        DoHotChange(Old, NewHot);
        if (Repaint && Old) InvalidateNode(Old);
        FCurrentHotNode = NewHot;
        FCurrentHotColumn = NewColumn;
    }
    const bool ButtonHit = HotTrack && Hit.Contains(hiOnItemButtonExact);
    if (!FCurrentHotNode) {
        FHotNodeButtonHit = false;
    } else if (ButtonHit != FHotNodeButtonHit || (HotChanged && Repaint)) {
        FHotNodeButtonHit = ButtonHit;
        InvalidateNode(FCurrentHotNode);
    }
}

// ---- Cursor, entering and leaving -----------------------------------------------------------------

void TBaseLeanTree::WMSetCursor(TWMSetCursor& Message) {
    // Other windows, design time and wheel panning keep the inherited cursor handling.
    if (static_cast<HWND>(Message.WParam) != Handle() || ComponentState().Contains(csDesigning) ||
        FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        TCustomControl::WMSetCursor(Message);
        return;
    }
    // A cursor set for the whole screen overrides the tree's own choice.
    if (Screen && Screen->Cursor() != crDefault) {
        TCustomControl::WMSetCursor(Message);
        return;
    }
    TPoint P;
    GetCursorPos(P);
    P = ScreenToClient(P);
    THitInfo HitInfo;
    GetHitTestInfoAt(P.X, P.Y, true, HitInfo);
    TCursor NewCursor = Cursor();
    // Over a splitter whose row may be resized the vertical split cursor shows; the topmost row's
    // upper edge has no row above and so can get it only if CanSplitterResizeNode accepts a null
    // node.
    if (TreeOptions()->MiscOptions().Contains(toNodeHeightResize) && SplitterHit(HitInfo) &&
        CanSplitterResizeNode(P,
                              HitInfo.HitPositions.Contains(hiUpperSplitter)
                                  ? GetPreviousVisible(HitInfo.HitNode)
                                  : HitInfo.HitNode,
                              HitInfo.HitColumn)) {
        RegisterLeanTreeCursors();
        NewCursor = crLeanVertSplit;
    } else if (TreeOptions()->PaintOptions().Contains(toHotTrack) && FCurrentHotNode &&
               FHotCursor != crDefault) {
        // FHotCursor shows only with hot tracking and a hot node, and not when it is crDefault.
        NewCursor = FHotCursor;
    }
    DoGetCursor(NewCursor);
    ::SetCursor(NewCursor == crDefault ? crArrow : NewCursor);
    Message.Result = 1;
}

void TBaseLeanTree::CMMouseEnter(TMessage& Message) {
    DoMouseEnter();
    TCustomControl::CMMouseEnter(Message);
}

void TBaseLeanTree::CMMouseLeave(TMessage& Message) {
    // Leaving ends any hint state at once.
    DoStateChange({}, {tsHint});
    // The wheel's scroll mode, and the scrolling of a drag with the button held, go on beyond the
    // window (the pointer is captured).
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling) &&
        !(HandleAllocated() && GetCapture() == Handle())) {
        KillTreeTimer(ScrollTimer);
        DoStateChange({}, {tsScrolling, tsScrollPending});
    }
    // The hot node and column reset, and the old node is repainted only when hot tracking or check
    // support drew it specially.
    if (FCurrentHotNode || FCurrentHotColumn != ColumnNone) {
        PLeanNode Old = FCurrentHotNode;
        DoHotChange(Old, nullptr);
        if (Old && (TreeOptions()->PaintOptions().Contains(toHotTrack) ||
                    TreeOptions()->MiscOptions().Contains(toCheckSupport)))
            InvalidateNode(Old);
        FCurrentHotNode = nullptr;
        FCurrentHotColumn = ColumnNone;
        FHotNodeButtonHit = false;
    }
    TLeanTreeColumns* Columns = Header()->Columns();
    // Header hover, press and check box highlights are cleared too, since the header receives no
    // move of its own after leaving.
    Columns->SetHoverIndex(ColumnNone);
    Columns->SetDownIndex(ColumnNone);
    Columns->SetCheckBoxHit(false);
    DoMouseLeave();
    TCustomControl::CMMouseLeave(Message);
}

// ---- Focus by the mouse -------------------------------------------------------------------------

void TBaseLeanTree::MoveFocusToNode(PLeanNode Node, bool Ask) {
    // An edit that refuses to end keeps the focus where it is.
    if (FStates.Contains(tsEditing) && !EndCellEdit()) return;
    // The root is never focused; passing it clears the focus.
    if (Node == FRoot) Node = nullptr;
    const auto* Options = TreeOptions();
    if (Node != FFocusedNode &&
        (!Ask || DoFocusChanging(FFocusedNode, Node, FFocusedColumn, FFocusedColumn))) {
        PLeanNode Old = FFocusedNode;
        if (Old) {
            // With auto-expand, moving among siblings collapses the old node; otherwise it is just
            // repainted.
            if (Options->AutoOptions().Contains(toAutoExpand) && Node && Old->Parent == Node->Parent &&
                Old->States.Contains(vsExpanded))
                ToggleNode(Old);
            else
                InvalidateNode(Old);
        }
        FFocusedNode = Node;
    }
    if (FFocusedNode) {
        // A focused column that is no longer valid falls back to the main column.
        if (Header()->UseColumns() && !Header()->IsValidColumn(FFocusedColumn))
            FFocusedColumn = Header()->MainColumn();
        // Auto-expand opens the newly focused node if it has children.
        if (Options->AutoOptions().Contains(toAutoExpand) && !FFocusedNode->States.Contains(vsExpanded) &&
            HasChildren(FFocusedNode))
            ToggleNode(FFocusedNode);
        InvalidateNode(FFocusedNode);
        // No scrolling inside an update block; centring is skipped while a button is held, so a
        // clicked row does not jump under the pointer.
        if (FUpdateCount == 0 && !Options->AutoOptions().Contains(toDisableAutoscrollOnFocus)) {
            const bool ButtonDown = FStates.Contains(tsLeftButtonDown) ||
                                    FStates.Contains(tsRightButtonDown) ||
                                    FStates.Contains(tsMiddleButtonDown);
            ScrollIntoView(FFocusedNode,
                           Options->SelectionOptions().Contains(toCenterScrollIntoView) && !ButtonDown,
                           !Options->SelectionOptions().Contains(toFullRowSelect));
        }
    }
    // With nothing selected the range anchor is reset.
    if (FSelectionCount == 0) ResetSelectionAnchor();
}

void TBaseLeanTree::FocusCell(PLeanNode Node, TColumnIndex Column) {
    // A column the header does not let take focus is replaced by the current one.
    if (Header()->UseColumns() && !Header()->AllowFocus(Column)) Column = FFocusedColumn;
    const PLeanNode OldNode = FFocusedNode;
    const TColumnIndex OldColumn = FFocusedColumn;
    // The column is set before the move, so MoveFocusToNode checks and keeps the new column.
    FFocusedColumn = Column;
    MoveFocusToNode(Node, true);
    // The node move may be vetoed; then the old column is restored and no focus change is
    // reported.
    if (FFocusedNode == Node) {
        CancelCellEdit();
        // A change is reported only when node or column actually differ, and any cell edit is
        // cancelled first.
        if (Node != OldNode || Column != OldColumn) DoFocusChanged(FFocusedNode, FFocusedColumn);
    } else {
        FFocusedColumn = OldColumn;
    }
}

// ---- Menus ------------------------------------------------------------------------------------

bool TBaseLeanTree::PopupMenuAvailable(PLeanNode Node, TColumnIndex Column, TPoint Pos) {
    // A control menu alone makes a menu available; otherwise the node handler is asked, which may
    // create or choose one.
    return PopupMenu() || DoGetPopupMenu(Node, Column, Pos);
}

void TBaseLeanTree::ShowNodePopupMenu(PLeanNode Node, TColumnIndex Column, TPoint Position) {
    TPopupMenu* Menu = DoGetPopupMenu(Node, Column, Position);
    if (!Menu) return;
    // tsPopupMenuShown keeps WMContextMenu from showing a second menu, and the edit timer stops so
    // no edit opens under the menu.
    DoStateChange({tsPopupMenuShown});
    KillTreeTimer(EditTimer);
    Menu->SetPopupComponent(this);
    // The menu is given the screen position of the client point it was asked for.
    const TPoint S = ClientToScreen(Position);
    Menu->Popup(S.X, S.Y);
}
