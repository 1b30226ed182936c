// The header under the mouse: hot and pressed columns, clicks, dragging a column to another
// position, dragging a column's right edge or the header's lower edge, the double clicks that fit
// a column or set the height, the header's menu and cursor. Every press that captures the mouse
// ends on the button's release, on focus loss or on Escape, so no tracking state outlives them.

#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PressEnd.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>

// Turns the tree's window messages into header behaviour: HandleHeaderMessage routes each message,
// and the button-down, move, button-up and double-click handlers drive a state machine held in
// FStates. A left press on an edge or on a draggable column only records a pending state and
// captures the mouse. The first move turns that into tracking or dragging, later moves resize or
// move the drop mark, and the release applies the result and clears the mouse states.
// TLeanTreeColumns holds the hover, down, click, track, drag and drop indexes these steps share,
// and EndHeaderTracking is the common exit when a press ends early.
void RegisterLeanTreeCursors() {
    // The numbers the tree's cursor events hand out, as the standard split cursors.
    if (!Screen) return;
    Screen->SetCursors(crLeanVertSplit, crVSplit);
    Screen->SetCursors(crLeanHeaderSplit, crHSplit);
}

// ---- Columns ----------------------------------------------------------------------------------

bool TLeanTreeColumns::TrackHotColumn(TPoint P) {
    // The column under the point counts as hot. Reports true only when the hot column changed, so
    // callers restart the header timer and hint just once per change.
    const TColumnIndex Column = ColumnFromPosition(FHeader->HeaderPoint(P), true);
    if (Column == FHoverIndex) return false;
    SetHoverIndex(Column);
    return true;
}

TColumnIndex TLeanTreeColumns::TrackPressedColumn(TPoint P) {
    const TColumnIndex Column = ColumnFromPosition(FHeader->HeaderPoint(P), true);
    // Pressing the column that is already down again changes nothing. A column that is not both
    // clickable and enabled is still returned, so the caller can start a drag from it, but it
    // never becomes the down column.
    if (IsValidColumn(Column) && Column != FDownIndex) {
        const TLTColumnOptions O = Items(Column)->Options();
        if (O.Contains(coAllowClick) && O.Contains(coEnabled)) {
            const TLeanTreeColumn* C = Items(Column);
            const TRect M = FHeader->Treeview()->NonClientMargins();
            // The point is shifted by the non-client margins so it lies in the coordinates that
            // ImageRect is compared in. The check-box flag is set only when the column shows a
            // check box in its image.
            FCheckBoxHit =
                C->CheckBox() && C->HasImage() && PtInRect(C->ImageRect(), TPoint{P.X + M.Left, P.Y + M.Top});
            SetDownIndex(Column);
        }
    }
    return Column;
}

void TLeanTreeColumns::ProcessHeaderClick(TPoint P, TMouseButton Button, bool Force, bool DblClick) {
    TBaseLeanTree* T = FHeader->Treeview();
    // Built for both the click and the double-click event: the hit info carries the point, button,
    // shift state and column even when no column is hit.
    const TColumnIndex Column = ColumnFromPosition(FHeader->HeaderPoint(P), true);
    TLTHeaderHitInfo Hit;
    Hit.X = P.X;
    Hit.Y = P.Y;
    Hit.Button = Button;
    Hit.Shift = GetShiftState();
    if (DblClick) Hit.Shift.Include(ssDouble);
    Hit.Column = Column;
    // Force lets right, middle and double clicks through without a prior left press. Otherwise the
    // release must land on the same column that was pressed, so sliding off a column before
    // release clicks nothing.
    if (IsValidColumn(Column) && Items(Column)->Options().Contains(coAllowClick) &&
        (Force || Column == FDownIndex)) {
        FClickIndex = Column;
        const TLeanTreeColumn* C = Items(Column);
        Hit.HitPosition = {hhiOnColumn};
        const TRect M = T->NonClientMargins();
        if (C->HasImage() && PtInRect(C->ImageRect(), TPoint{P.X + M.Left, P.Y + M.Top})) {
            Hit.HitPosition.Include(hhiOnIcon);
            if (C->CheckBox()) {
                Hit.HitPosition.Include(hhiOnCheckbox);
                // Only a left click on the check-box image advances the column's check state.
                // Right and middle clicks there merely report the hit.
                if (Button == mbLeft) T->AdvanceColumnCheckState(Column);
            }
        }
    } else {
        FClickIndex = ColumnNone;
        Hit.HitPosition = {hhiNoWhere};
    }
    // Auto-sort reacts only to a single left click on a column's body. A double click, a check-box
    // hit or a miss never changes the sort.
    if (FHeader->Options().Contains(hoHeaderClickAutoSort) && Button == mbLeft && !DblClick &&
        !Hit.HitPosition.Contains(hhiOnCheckbox) && IsValidColumn(Hit.Column) &&
        Hit.HitPosition.Contains(hhiOnColumn)) {
        if (Hit.Column == FHeader->SortColumn()) {
            // Clicking the current sort column flips the direction. Any other column first takes
            // its own default direction, written straight into the field, and then becomes the
            // sort column.
            FHeader->SetSortDirection(FHeader->SortDirection() == sdAscending ? sdDescending : sdAscending);
        } else {
            FHeader->FSortDirection = Items(Hit.Column)->DefaultSortDirection();
            FHeader->SetSortColumn(Hit.Column);
        }
    }
    if (DblClick) {
        T->DoHeaderDblClick(Hit);
    } else {
        T->DoHeaderClick(Hit);
    }
    // A click that missed every column causes no repaint.
    if (!Hit.HitPosition.Contains(hhiNoWhere)) FHeader->Invalidate();
}

bool TLeanTreeColumns::CanResizeAtSplitter(TPoint P, TColumnIndex Column) {
    if (!IsValidColumn(Column)) return false;
    const TLTColumnOptions O = Items(Column)->Options();
    // A column must be visible and resizable, and the tree's handler may still veto or allow the
    // resize through the same flag.
    bool Allowed = O.Contains(coVisible) && O.Contains(coResizable);
    QueryCanResizeColumn(P, Column, Allowed);
    return Allowed;
}

void TLeanTreeColumns::QueryCanResizeColumn(TPoint P, TColumnIndex Column, bool& Allowed) {
    TBaseLeanTree* T = FHeader->Treeview();
    if (T && T->OnCanSplitterResizeColumn) T->OnCanSplitterResizeColumn(FHeader, P, Column, Allowed);
}

// ---- Header geometry --------------------------------------------------------------------------

bool TLTHeader::InHeader(TPoint P) const {
    // HeaderRect is moved back by the non-client margins so that it can be tested against points
    // in the tree's client coordinates, the ones the message handlers pass in.
    if (!FOwner || !FOptions.Contains(hoVisible)) return false;
    const TRect M = FOwner->NonClientMargins();
    TRect R = FOwner->HeaderRect();
    OffsetRect(R, -M.Left, -M.Top);
    return PtInRect(R, P);
}

bool TLTHeader::InHeaderSplitterArea(TPoint P) const {
    // Only points within two pixels of the client area's top count as the header's lower edge.
    // Extending the rectangle two pixels down lets the band reach just below the header as well.
    if (!FOwner || !FOptions.Contains(hoVisible) || P.Y < -2 || P.Y > 2) return false;
    const TRect M = FOwner->NonClientMargins();
    TRect R = FOwner->HeaderRect();
    OffsetRect(R, -M.Left, -M.Top);
    R.Bottom += 2;
    return PtInRect(R, P);
}

bool TLTHeader::CanResizeAtSplitter(TPoint P) {
    // The header option sets the default answer, and the tree's handler gets the last word.
    bool Allowed = FOptions.Contains(hoHeightResize);
    if (FOwner && FOwner->OnCanSplitterResizeHeader) FOwner->OnCanSplitterResizeHeader(this, P, Allowed);
    return Allowed;
}

bool TLTHeader::FindSplitterColumn(TPoint P) {
    TLeanTreeColumns* C = Columns();
    // The track index is cleared first, so a miss leaves no column from an earlier hit behind.
    C->FTrackIndex = ColumnNone;
    if (!UseColumns() || !FOwner) return false;
    const int FixedWidth = C->GetVisibleFixedWidth();
    const auto& Map = C->PositionToIndex();
    if (FOwner->UseRightToLeftAlignment()) {
        // Read from the right a column is sized by its left edge, from the first position on; the
        // hit zone leans to the left and the tracking counts from the column's right edge.
        for (TColumnIndex Index : Map) {
            TLeanTreeColumn* Column = C->Items(Index);
            if (!Column->Options().Contains(coVisible)) continue;
            int X = 0, Right = 0;
            C->GetColumnBounds(Index, X, Right);
            // While the pointer is over the fixed area, only fixed columns' edges can be hit, so a
            // scrolled column's edge hidden under the fixed area is never grabbed.
            if (!Column->Options().Contains(coFixed) && P.X <= FixedWidth) continue;
            // The zone runs from four pixels left of the left edge to two pixels right of it. The
            // track point keeps the right edge, from which the new width is measured.
            if (X - 5 < P.X && P.X < X + 3 && C->CanResizeAtSplitter(P, Index)) {
                C->FTrackIndex = Index;
                FTrackPoint = {Right, P.Y};
                return true;
            }
        }
        return false;
    }
    // Right edges from the last position to the first; the hit zone leans to the right.
    for (auto It = Map.rbegin(); It != Map.rend(); ++It) {
        TLeanTreeColumn* Column = C->Items(*It);
        if (!Column->Options().Contains(coVisible)) continue;
        const bool Fixed = Column->Options().Contains(coFixed);
        int Left = 0, X = 0; // where the column is shown
        C->GetColumnBounds(*It, Left, X);
        // Same rule as in the other branch: over the fixed area only fixed columns' edges count.
        if (!Fixed && P.X <= FixedWidth) continue;
        // With right edge X = 200 the zone covers 198 to 204. Scanning from the last position
        // means a later column wins where two zones overlap. FTrackPoint keeps the left edge, so
        // the width becomes pointer X minus Left.
        if (X - 3 < P.X && P.X < X + 5 && C->CanResizeAtSplitter(P, *It)) {
            C->FTrackIndex = *It;
            FTrackPoint = {Left, P.Y};
            return true;
        }
    }
    return false;
}

bool TLTHeader::ColumnSplitterHit(TPoint P) {
    if (!FOptions.Contains(hoColumnResize) || !FindSplitterColumn(P)) return false;
    // FindSplitterColumn has already stored the track index, and inside the header any found edge
    // is accepted.
    if (InHeader(P)) return true;
    // Below the header only the edge between the fixed and the scrolling area can be dragged.
    TLeanTreeColumns* C = Columns();
    const TColumnIndex Track = C->TrackIndex();
    const TColumnIndex Next = C->GetNextVisibleColumn(Track);
    // The point must also lie no lower than the tree's vertical range, so the edge cannot be
    // caught below the last row.
    return C->Items(Track)->Options().Contains(coFixed) && C->IsValidColumn(Next) &&
           !C->Items(Next)->Options().Contains(coFixed) && P.Y <= static_cast<int>(FOwner->RangeY());
}

// ---- Column drag ------------------------------------------------------------------------------

void TLTHeader::StartColumnDrag(TPoint P, TPoint Start) {
    TLeanTreeColumns* C = Columns();
    C->FDropTarget = ColumnNone;
    // The dragged column is taken from the press position, not from the current pointer, so the
    // column picked up is the one that was pressed even after the move threshold was crossed.
    C->FDragIndex = C->ColumnFromPosition(HeaderPoint(FOwner->ScreenToClient(Start)), true);
    int Left = 0, Right = 0;
    // A column without bounds, which may mean it is not shown, starts no drag image, yet the
    // caller still enters the dragging state.
    if (!C->IsValidColumn(C->FDragIndex) || !ColumnBounds(C->FDragIndex, Left, Right)) return;
    // The column's header, as the header paints it, follows the pointer.
    TLeanTreeColumn* Column = C->Items(C->FDragIndex);
    TBitmap Picture;
    Picture.SetPixelFormat(pf32bit);
    // Width and height are kept at least one pixel so the bitmap never has a zero size.
    Picture.SetSize(std::max(Column->Width(), 1), std::max(FHeight, 1));
    Picture.Canvas()->Brush()->SetColor(clBtnFace);
    Picture.Canvas()->FillRect(Rect(0, 0, Picture.Width(), Picture.Height()));
    Picture.Canvas()->Font()->Assign(Font());
    C->PaintColumnHeader(Picture.Canvas(), Column, Rect(0, 0, Picture.Width(), Picture.Height()), false);
    // With hoRestrictDrag the image moves only sideways along the header.
    FDragImage->SetMoveRestriction(FOptions.Contains(hoRestrictDrag) ? dmrHorizontalOnly : dmrNone);
    // The image is anchored at the column's left edge and one header height above the client top,
    // so it starts exactly over the column's header.
    FDragImage->PrepareDrag(&Picture, FOwner->ClientToScreen({Left, -FHeight}), P, nullptr);
    FDragImage->ShowDragImage();
}

void TLTHeader::MoveColumnDrag(TPoint P) {
    TLeanTreeColumns* C = Columns();
    const TColumnIndex Column = C->ColumnFromPosition(HeaderPoint(FOwner->ScreenToClient(P)), true);
    // A repaint is needed when the pointer reaches another valid column or crosses the middle of
    // the current one. Over no column, the last drop target stays.
    bool Repaint = C->IsValidColumn(Column) && Column != C->FDropTarget;
    if (C->IsValidColumn(Column)) {
        int Left = 0, Right = 0;
        C->GetColumnBounds(Column, Left, Right);
        // The left half of a column means dropping before it. For bounds 100 to 180 the middle is
        // 140, so X = 130 gives before and X = 150 gives after.
        const bool Before = FOwner->ScreenToClient(P).X < (Left + Right) / 2;
        if (Before != C->FDropBefore) {
            C->FDropBefore = Before;
            Repaint = true;
        }
    }
    if (Repaint) {
        if (C->IsValidColumn(Column) && Column != C->FDropTarget) C->FDropTarget = Column;
        Invalidate();
    }
    // The image is told whether the header repaints under it, so both update together.
    FDragImage->DragTo(P, Repaint);
}

// ---- Messages ---------------------------------------------------------------------------------

TPoint TLTHeader::MessageClientPoint(const TMessage& Message, bool NonClient) const {
    // Non-client mouse messages carry screen coordinates and client messages carry client
    // coordinates. Both come out in client coordinates.
    const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    return NonClient ? FOwner->ScreenToClient(P) : P;
}

void TLTHeader::EndHeaderTracking(bool Notify) {
    TBaseLeanTree* T = FOwner;
    TLeanTreeColumns* C = Columns();
    // Dragging ends without any reorder or dragged event: the drop target is cleared and the
    // header repainted.
    if (FStates.Contains(hsDragging)) {
        ReleaseCapture();
        FDragImage->EndDrag();
        FStates.Exclude(hsDragging);
        C->FDropTarget = ColumnNone;
        Invalidate();
    } else if (Notify && (FStates.Contains(hsColumnWidthTracking) || FStates.Contains(hsHeightTracking))) {
        ReleaseCapture();
        if (FStates.Contains(hsColumnWidthTracking) && T->OnAfterColumnWidthTracking)
            T->OnAfterColumnWidthTracking(this, C->TrackIndex());
        if (FStates.Contains(hsHeightTracking) && T->OnAfterHeaderHeightTracking)
            T->OnAfterHeaderHeightTracking(this);
    } else if (MouseStateActive()) {
        ReleaseCapture();
    }
    // The pending states and tracking flags are cleared in every case, so the next press starts
    // clean.
    FStates -= THeaderStates{hsColumnWidthTracking, hsColumnWidthTrackPending, hsHeightTracking,
                             hsHeightTrackPending, hsDragPending};
}

bool TLTHeader::HandleHeaderSetCursor(TMessage& Message) {
    TBaseLeanTree* T = FOwner;
    // While the mouse is captured or in design mode, the cursor is left as it is and the message
    // counts as handled, so it does not flicker between header and tree cursors.
    if (T->ComponentState().Contains(csDesigning) || MouseStateActive()) {
        Message.Result = 1;
        return true;
    }
    TPoint P;
    GetCursorPos(P);
    P = T->ScreenToClient(P);
    // The lower edge is tested first, and a column edge is tested only when the lower edge did not
    // hit, so the height cursor wins where the two areas overlap.
    const bool HeightHit = InHeaderSplitterArea(P) && CanResizeAtSplitter(P);
    const bool ColumnHit = !HeightHit && ColumnSplitterHit(P);
    if (!HeightHit && !ColumnHit) return false;
    RegisterLeanTreeCursors();
    TCursor Cursor = T->Cursor();
    if (HeightHit && FOptions.Contains(hoHeightResize))
        Cursor = crLeanVertSplit;
    else if (ColumnHit)
        Cursor = crLeanHeaderSplit;
    // The tree may replace the cursor. If the result is the default or arrow cursor, the message
    // goes on to normal handling.
    T->DoGetHeaderCursor(Cursor);
    if (Cursor == crDefault || Cursor == crArrow) return false;
    ::SetCursor(Cursor);
    Message.Result = 1;
    return true;
}

bool TLTHeader::HandleHeaderButtonDown(TMessage& Message, bool NonClient) {
    TBaseLeanTree* T = FOwner;
    // Design mode lets non-client presses through, so the header stays usable there.
    if (!NonClient && T->ComponentState().Contains(csDesigning)) return false;
    if (Application) Application->CancelHint();
    T->KillTreeTimer(ScrollTimer);
    T->KillTreeTimer(EditTimer);
    // Pending edits and auto-scrolling are stopped so they do not run during a header press.
    T->DoStateChange({}, {tsScrollPending, tsScrolling, tsEditPending});
    const TPoint P = MessageClientPoint(Message, NonClient);
    // FDragStart is kept in screen coordinates, the coordinates the drag threshold and
    // StartColumnDrag compare against.
    FDragStart =
        NonClient ? TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)} : T->ClientToScreen(P);
    const TShiftState Shift =
        NonClient ? GetShiftState() : KeysToShiftState(static_cast<int>(Message.WParam));
    TLeanTreeColumns* C = Columns();
    // States are snapshot here, so any pending state this press adds can be detected afterwards.
    const THeaderStates Before = FStates;
    const bool HeightHit = InHeaderSplitterArea(P) && CanResizeAtSplitter(P);
    // Edges take priority over the column body: a press on an edge never presses a column or
    // starts a drag.
    if (HeightHit || ColumnSplitterHit(P)) {
        FTrackStart = P;
        // Hover is cleared so no column stays highlighted while an edge is dragged.
        C->SetHoverIndex(ColumnNone);
        if (HeightHit) {
            if (T->OnBeforeHeaderHeightTracking) T->OnBeforeHeaderHeightTracking(this, Shift);
            FStates.Include(hsHeightTrackPending);
        } else {
            if (T->OnBeforeColumnWidthTracking) T->OnBeforeColumnWidthTracking(this, C->TrackIndex(), Shift);
            FStates.Include(hsColumnWidthTrackPending);
        }
    } else if (InHeader(P)) {
        const TColumnIndex Column = C->TrackPressedColumn(P);
        // A drag is only armed here. It starts once the pointer moves past the system drag
        // threshold.
        if (FOptions.Contains(hoDrag) && C->IsValidColumn(Column) &&
            C->Items(Column)->Options().Contains(coDraggable))
            FStates.Include(hsDragPending);
    }
    const bool Entered = FStates != Before;
    // The mouse is captured only when a pending state was added, so later moves and the release
    // reach these handlers even outside the header.
    if (Entered) SetCapture(T->Handle());
    // The pressed column and a pending or running track end with the press: ended otherwise than
    // by its release, nothing is clicked, sized or moved.
    ArmPressEnd(T, [this] {
        TLeanTreeColumns* Cols = Columns();
        if (Cols->FDownIndex != ColumnNone || Cols->FCheckBoxHit) {
            Cols->FDownIndex = ColumnNone;
            Cols->FCheckBoxHit = false;
            Invalidate();
        }
        // EndHeaderTracking runs with Notify false here, so a press ended early fires no
        // after-tracking events.
        if (MouseStateActive()) EndHeaderTracking(false);
    });
    if (InHeader(P)) {
        const TPoint H = HeaderPoint(P);
        // The tree hears of the press in header coordinates, and only when it fell inside the
        // header.
        T->DoHeaderMouseDown(mbLeft, Shift, H.X, H.Y);
    }
    // Only a press that started a state is consumed. Other presses go on to the tree's own
    // handling.
    if (Entered) Message.Result = 0;
    return Entered;
}

bool TLTHeader::HandleHeaderMouseMove(TMessage& Message) {
    TBaseLeanTree* T = FOwner;
    TLeanTreeColumns* C = Columns();
    const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    const TShiftState Shift = KeysToShiftState(static_cast<int>(Message.WParam));
    // The first move after a press only turns pending into tracking and changes no size. Later
    // moves apply the resize.
    if (FStates.Contains(hsColumnWidthTrackPending)) {
        T->KillTreeTimer(HeaderTimer);
        FStates.Exclude(hsColumnWidthTrackPending);
        FStates.Include(hsColumnWidthTracking);
    } else if (FStates.Contains(hsHeightTrackPending)) {
        T->KillTreeTimer(HeaderTimer);
        FStates.Exclude(hsHeightTrackPending);
        FStates.Include(hsHeightTracking);
    } else if (FStates.Contains(hsColumnWidthTracking)) {
        const TColumnIndex Track = C->TrackIndex();
        bool Allowed = true;
        // The handler receives the track point and pointer and may forbid this single step.
        if (T->OnColumnWidthTracking) T->OnColumnWidthTracking(this, Track, Shift, FTrackPoint, P, Allowed);
        if (Allowed && C->IsValidColumn(Track)) {
            TLeanTreeColumn* Column = C->Items(Track);
            const bool RightToLeft = T->UseRightToLeftAlignment();
            // The width is measured from the stored edge. With left edge 100 and pointer at 180
            // the width becomes 80. Right to left, with right edge 300 and pointer at 220, it also
            // becomes 80.
            const int NewWidth = RightToLeft ? FTrackPoint.X - P.X : P.X - FTrackPoint.X;
            const TColumnIndex Neighbour =
                RightToLeft ? C->GetPreviousVisibleColumn(Track) : C->GetNextVisibleColumn(Track);
            // With auto-resize, dragging the auto-size column inside its limits resizes its
            // neighbour by the difference instead of the column itself. For example, shrinking
            // from 120 to 100 grows a 50 wide neighbour to 70.
            if (FOptions.Contains(hoAutoResize) && Track == FAutoSizeIndex && C->IsValidColumn(Neighbour) &&
                C->Items(Neighbour)->Options().Contains(coResizable) && NewWidth > Column->MinWidth() &&
                NewWidth < Column->MaxWidth()) {
                TLeanTreeColumn* Next = C->Items(Neighbour);
                Next->SetWidth(Next->Width() + Column->Width() - NewWidth);
            } else {
                Column->SetWidth(NewWidth);
            }
        }
    } else if (FStates.Contains(hsHeightTracking)) {
        TPoint Q = P;
        bool Allowed = true;
        if (T->OnHeaderHeightTracking) T->OnHeaderHeightTracking(this, Q, Shift, Allowed);
        // The pointer's Y, in client coordinates and possibly adjusted by the handler, is added to
        // the current height.
        if (Allowed) SetHeight(FHeight + Q.Y);
    } else if (FStates.Contains(hsDragPending)) {
        const TPoint S = T->ClientToScreen(P);
        bool Allowed = FOptions.Contains(hoDrag);
        if (Allowed) Allowed = T->DoHeaderDragging(C->DownIndex());
        // The tree may refuse to drag the pressed column. Until the pointer leaves the system drag
        // rectangle around the press, the move is handed back to the tree.
        if (!Allowed || (std::abs(S.X - FDragStart.X) <= GetSystemMetrics(SM_CXDRAG) &&
                         std::abs(S.Y - FDragStart.Y) <= GetSystemMetrics(SM_CYDRAG)))
            return false;
        T->KillTreeTimer(HeaderTimer);
        // Down and hover are cleared so the release after a drag clicks no column.
        C->SetDownIndex(ColumnNone);
        C->SetHoverIndex(ColumnNone);
        StartColumnDrag(S, FDragStart);
        FStates.Exclude(hsDragPending);
        FStates.Include(hsDragging);
    } else if (FStates.Contains(hsDragging)) {
        MoveColumnDrag(T->ClientToScreen(P));
    } else {
        // With no header state active, the move belongs to the tree.
        return false;
    }
    Message.Result = 0;
    return true;
}

bool TLTHeader::HandleHeaderButtonUp(TMessage& Message, bool NonClient) {
    TBaseLeanTree* T = FOwner;
    TLeanTreeColumns* C = Columns();
    if (Application) Application->CancelHint();
    const TPoint P = MessageClientPoint(Message, NonClient);
    // Whether a state was active decides whether the release is consumed and, for client releases,
    // whether the tree hears of it.
    const bool HadState = MouseStateActive();
    if (HadState) {
        ReleaseCapture();
        if (FStates.Contains(hsDragging)) {
            FDragImage->EndDrag();
            const TColumnIndex Dragged = C->DragIndex();
            const TColumnIndex Target = C->DropTarget();
            TRect Window;
            GetWindowRect(T->Handle(), Window);
            const TPoint S = T->ClientToScreen(P);
            // A reorder needs a valid target other than the dragged column and a release inside
            // the tree's window. Any other release reports the column as dragged out, with the
            // screen point.
            if (C->IsValidColumn(Target) && C->IsValidColumn(Dragged) && Target != Dragged &&
                PtInRect(Window, S)) {
                TLeanTreeColumn* Column = C->Items(Dragged);
                const int OldPosition = static_cast<int>(Column->Position());
                const int TargetPosition = static_cast<int>(C->Items(Target)->Position());
                int NewPosition;
                // Positions are set as if the column were first taken out. Before with old 1 and
                // target 4 gives 3. After with old 5 and target 2 gives 3. The other cases keep
                // the target's position.
                if (C->DropBefore())
                    NewPosition =
                        OldPosition < TargetPosition ? std::max(TargetPosition - 1, 0) : TargetPosition;
                else
                    NewPosition = OldPosition >= TargetPosition ? TargetPosition + 1 : TargetPosition;
                Column->SetPosition(static_cast<TColumnPosition>(NewPosition));
                // The handler gets the old position, so it can tell where the column came from.
                T->DoHeaderDragged(Dragged, OldPosition);
            } else {
                T->DoHeaderDraggedOut(Dragged, S);
            }
            C->FDropTarget = ColumnNone;
            Invalidate();
        }
        Message.Result = 0;
    }
    const TShiftState Shift =
        NonClient ? GetShiftState() : KeysToShiftState(static_cast<int>(Message.WParam));
    const TPoint H = HeaderPoint(P);
    if (NonClient) {
        // A non-client release always tries the click, which only takes effect on the column that
        // was pressed. A client release tries it only while a column is down.
        C->ProcessHeaderClick(P, mbLeft, false, false);
        T->DoHeaderMouseUp(mbLeft, Shift, H.X, H.Y);
    } else {
        if (C->IsValidColumn(C->DownIndex())) C->ProcessHeaderClick(P, mbLeft, false, false);
        if (HadState) T->DoHeaderMouseUp(mbLeft, Shift, H.X, H.Y);
    }
    // The end of width tracking is reported here because EndHeaderTracking is not used on a normal
    // release. The track index is then cleared.
    if (C->IsValidColumn(C->TrackIndex())) {
        if (FStates.Contains(hsColumnWidthTracking) && T->OnAfterColumnWidthTracking)
            T->OnAfterColumnWidthTracking(this, C->TrackIndex());
        Invalidate();
        C->FTrackIndex = ColumnNone;
    }
    if (C->IsValidColumn(C->DownIndex())) C->SetDownIndex(ColumnNone);
    if (FStates.Contains(hsHeightTracking) && T->OnAfterHeaderHeightTracking)
        T->OnAfterHeaderHeightTracking(this);
    // All mouse states, pending and running, are dropped once the release has been handled.
    FStates -= MouseStates();
    return HadState;
}

bool TLTHeader::HandleHeaderDoubleClick(TMessage& Message) {
    TBaseLeanTree* T = FOwner;
    TLeanTreeColumns* C = Columns();
    // Every message routed here except the client left double click is a non-client one, carrying
    // screen coordinates.
    const bool NonClient = Message.Msg != WM_LBUTTONDBLCLK;
    const TPoint P = MessageClientPoint(Message, NonClient);
    const TShiftState Shift =
        NonClient ? GetShiftState() : KeysToShiftState(static_cast<int>(Message.WParam));
    // The lower edge's double click needs a default height above zero, and the handler may adjust
    // the point or forbid the change.
    if (FOptions.Contains(hoHeightDblClickResize) && InHeaderSplitterArea(P) && FDefaultHeight > 0) {
        TPoint Q = P;
        bool Allowed = true;
        if (T->OnHeaderHeightDblClickResize) T->OnHeaderHeightDblClickResize(this, Q, Shift, Allowed);
        // The lower edge's double click sets the smallest height, not the default one.
        if (Allowed && FDefaultHeight > 0) SetHeight(FMinHeight);
        Message.Result = 0;
        return true;
    }
    const bool Left = Message.Msg == WM_NCLBUTTONDBLCLK || Message.Msg == WM_LBUTTONDBLCLK;
    // A left double click on a column edge fits just that column, by passing its position as both
    // ends of the range.
    if (Left && FOptions.Contains(hoDblClickResize) && ColumnSplitterHit(P) &&
        C->IsValidColumn(C->TrackIndex())) {
        const TColumnIndex Track = C->TrackIndex();
        bool Allowed = true;
        if (T->OnColumnWidthDblClickResize) T->OnColumnWidthDblClickResize(this, Track, Shift, P, Allowed);
        if (Allowed) {
            const int Position = static_cast<int>(C->Items(Track)->Position());
            AutoFitColumns(true, smaUseColumnOption, Position, Position);
        }
        Message.Result = 0;
        return true;
    }
    // The client double click is excluded here. A left double click presses the column first, so
    // its click counts as if pressed and released.
    if (InHeader(P) && Message.Msg != WM_LBUTTONDBLCLK) {
        const TMouseButton Button = Message.Msg == WM_NCRBUTTONDBLCLK   ? mbRight
                                    : Message.Msg == WM_NCMBUTTONDBLCLK ? mbMiddle
                                                                        : mbLeft;
        if (Button == mbLeft) C->TrackPressedColumn(P);
        C->ProcessHeaderClick(P, Button, true, true);
    }
    // A double click on a column still returns false, so the tree goes on with its own handling
    // after the header's event.
    return false;
}

bool TLTHeader::HandleHeaderMessage(TMessage& Message) {
    TBaseLeanTree* T = FOwner;
    if (!T) return false;
    TLeanTreeColumns* C = Columns();
    switch (Message.Msg) {
    case WM_SIZE:
        // Sizes during window creation are ignored, so nothing is fitted before the tree exists on
        // screen.
        if (T->TreeStates().Contains(tsWindowCreating)) return false;
        // With auto-resize the auto-size column absorbs the new width, unless a fit is already
        // running. Otherwise the fixed area is kept within its limits, except while scaling.
        if (FOptions.Contains(hoAutoResize) && !FStates.Contains(hsAutoSizing)) {
            C->FitAutoSizeColumn(ColumnNotFound, false);
            Invalidate();
        } else if (!FStates.Contains(hsScaling)) {
            ApplyFixedAreaConstraints();
            Invalidate();
        }
        // The size message is never consumed, so the tree still does its own sizing.
        return false;
    case WM_KEYDOWN:
        if (Message.WParam != VK_ESCAPE) return false;
        [[fallthrough]];
    // Escape and focus loss share this path: a running drag or track is ended with its
    // after-events. The message is consumed only if something was running.
    case WM_KILLFOCUS: {
        const bool Running = FStates.Contains(hsDragging) || FStates.Contains(hsColumnWidthTracking) ||
                             FStates.Contains(hsHeightTracking);
        EndHeaderTracking(true);
        if (!Running) return false;
        Message.Result = 0;
        return true;
    }
    case WM_SETCURSOR:
        return HandleHeaderSetCursor(Message);
    case WM_NCMOUSEMOVE: {
        const TPoint P = MessageClientPoint(Message, true);
        const TPoint H = HeaderPoint(P);
        T->DoHeaderMouseMove(GetShiftState(), H.X, H.Y);
        // The timer starts when the hot column changes or when the pressed column is no longer the
        // hot one, so the timer can clear the highlight once the pointer leaves.
        if (InHeader(P) && (C->TrackHotColumn(P) ||
                            (C->IsValidColumn(C->DownIndex()) && C->DownIndex() != C->HoverIndex()))) {
            // The header timer fires every 50 milliseconds.
            T->StartTimer(HeaderTimer, 50);
            if (FOptions.Contains(hoShowHint) && Application) {
                // The hint logic reads the point as one of the tree's client area, where the
                // header lies above the top: counted from the header's own top it would fall
                // among the rows, and no column's hint would ever show.
                TMessage Hint{WM_MOUSEMOVE, 0, PointToLParam(P), 0};
                Application->HintMouseMessage(T, Hint);
            }
        }
        return false;
    }
    case WM_TIMER:
        // Another timer's tick is not the header's and goes to the tree.
        if (Message.WParam != HeaderTimer) return false;
        {
            TPoint P;
            GetCursorPos(P);
            P = T->ScreenToClient(P);
            // The timer stops and the hover, click, down and check-box marks are dropped once the
            // pointer is outside the header, or the pressed column is no longer under it.
            if (!InHeader(P) || (C->IsValidColumn(C->DownIndex()) && C->DownIndex() != C->HoverIndex())) {
                T->KillTreeTimer(HeaderTimer);
                C->FHoverIndex = C->FClickIndex = C->FDownIndex = ColumnNone;
                C->FCheckBoxHit = false;
                Invalidate();
            }
        }
        Message.Result = 0;
        return true;
    case WM_NCLBUTTONDOWN:
        return HandleHeaderButtonDown(Message, true);
    case WM_LBUTTONDOWN:
        return HandleHeaderButtonDown(Message, false);
    case WM_MOUSEMOVE:
        return HandleHeaderMouseMove(Message);
    case WM_NCLBUTTONUP:
        return HandleHeaderButtonUp(Message, true);
    case WM_LBUTTONUP:
        return HandleHeaderButtonUp(Message, false);
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN: {
        const TPoint P = MessageClientPoint(Message, true);
        if (InHeader(P)) {
            const TPoint H = HeaderPoint(P);
            // Right and middle presses are only reported to the tree. They capture nothing and
            // start no state.
            T->DoHeaderMouseDown(Message.Msg == WM_NCRBUTTONDOWN ? mbRight : mbMiddle, GetShiftState(), H.X,
                                 H.Y);
        }
        return false;
    }
    case WM_NCRBUTTONUP: {
        // No header menu appears in design mode.
        if (T->ComponentState().Contains(csDesigning)) return false;
        if (Application) Application->CancelHint();
        const TPoint S{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        const TPoint P = T->ScreenToClient(S);
        if (!InHeader(P)) return false;
        C->ProcessHeaderClick(P, mbRight, true, false);
        const TPoint H = HeaderPoint(P);
        T->DoHeaderMouseUp(mbRight, GetShiftState(), H.X, H.Y);
        // The right click is finished here, so no down or track mark survives into the menu.
        C->FDownIndex = C->FTrackIndex = ColumnNone;
        C->FCheckBoxHit = false;
        TPopupMenu* Menu = FPopupMenu;
        // The header's own menu comes first. Only without one is the tree asked, with the column
        // under the point.
        if (!Menu) Menu = T->DoGetPopupMenu(nullptr, C->ColumnFromPosition(H, true), H);
        if (!Menu) return false;
        T->KillTreeTimer(ScrollTimer);
        T->KillTreeTimer(HeaderTimer);
        C->SetHoverIndex(ColumnNone);
        // Timers, hover and scroll states are cleared so nothing changes under the open menu.
        T->DoStateChange({}, {tsScrollPending, tsScrolling});
        Menu->SetPopupComponent(T);
        // The menu opens at the screen point of the release.
        Menu->Popup(S.X, S.Y);
        Message.Result = 0;
        return true;
    }
    case WM_NCMBUTTONUP: {
        const TPoint P = MessageClientPoint(Message, true);
        if (!InHeader(P)) return false;
        // A middle release is forced onto the column under it. It is reported and then returns
        // false, so the tree also sees it.
        C->ProcessHeaderClick(P, mbMiddle, true, false);
        const TPoint H = HeaderPoint(P);
        T->DoHeaderMouseUp(mbMiddle, GetShiftState(), H.X, H.Y);
        C->FDownIndex = ColumnNone;
        C->FCheckBoxHit = false;
        return false;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
    case WM_NCMBUTTONDBLCLK:
    case WM_LBUTTONDBLCLK:
        return HandleHeaderDoubleClick(Message);
    case CM_PARENTFONTCHANGED:
        // With parent font on, the header takes the tree's font whenever the parent font changes.
        if (FParentFont) FFont->Assign(T->Font());
        return false;
    default:
        return false;
    }
}
