// The tree at the keyboard: the arrow and page keys move the focus (Shift extends the selection,
// Ctrl scrolls instead), + - * / expand and collapse, the space bar works check boxes on its
// release, F2 starts an edit, and printable keys go to the incremental search.

#include "platform/gui/Forms.h"
#include "platform/gui/Keyboard.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>

namespace {

// These keys go to HandleNavigationKey, but only while the root has children. Backspace and Tab
// count as well, since both move the focus: Backspace to the parent, Tab to the next cell.
bool IsNavigationKey(Word Key) {
    switch (Key) {
    case VK_BACK:
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

// The four characters of the main keyboard that act like their keypad keys, by the character
// the key types on the active layout.
Word KeypadEquivalent(Word Key, TShiftState Shift) {
    // Keypad keys pass unchanged. For example, a main-keyboard key that types '+' on the active
    // layout becomes VK_ADD, so it expands the same way the keypad plus does.
    if (Key >= VK_NUMPAD0 && Key <= VK_DIVIDE) return Key;
    switch (KeyChar(Key, Shift)) {
    case u'+':
        return VK_ADD;
    case u'-':
        return VK_SUBTRACT;
    case u'*':
        return VK_MULTIPLY;
    case u'/':
        return VK_DIVIDE;
    default:
        return Key;
    }
}

} // namespace

// Asks the dialog manager to leave arrow keys and characters to the tree. Tab is claimed only when
// FWantTabs is set; otherwise Tab stays with the dialog.
void TBaseLeanTree::WMGetDlgCode(TWMGetDlgCode& Message) {
    Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (FWantTabs) Message.Result |= DLGC_WANTTAB;
}

void TBaseLeanTree::WMKeyDown(TWMKeyDown& Message) {
    // A key ends the wheel's scroll mode (the pointer is free again); the key then does its own.
    EndWheelPanning();
    // A true result from DoKeyDown ends the handling here, and so does a false DoKeyAction.
    // Nothing below runs for such a key, including the reset of a pending space-bar check.
    if (DoKeyDown(Message)) return;
    Word CharCode = Message.CharCode();
    TShiftState Shift = KeyDataToShiftState(Message.KeyData());
    if (!DoKeyAction(CharCode, Shift)) return;
    if (FStates.Contains(tsKeyCheckPending) && CharCode != VK_SPACE) {
        // Another key while the space bar holds a box down: the box comes back up unchanged.
        DoStateChange({}, {tsKeyCheckPending});
        if (FCheckNode) {
            FCheckNode->CheckState = NormalCheckState(FCheckNode->CheckState);
            InvalidateNode(FCheckNode);
        }
        // Cleared with the state, so the later key-up of the space bar finds no pending check and
        // applies nothing.
        FCheckNode = nullptr;
    }
    // On a tree without children, navigation keys fall through to HandleOtherKey.
    if (IsNavigationKey(CharCode) && FRoot->ChildCount > 0)
        HandleNavigationKey(CharCode, Shift);
    else
        HandleOtherKey(CharCode, Shift);
}

// Works in two stages. The switch picks a Target node, or changes the offsets, column or selection
// directly. The common tail after it then moves the focus, clears or extends the selection, sets
// the range anchor and scrolls.
void TBaseLeanTree::HandleNavigationKey(Word CharCode, TShiftState Shift) {
    const TLTSelectionOptions Selection = TreeOptions()->SelectionOptions();
    const bool GridExtensions = TreeOptions()->MiscOptions().Contains(toGridExtensions);
    const bool Editing = FStates.Contains(tsEditing);
    // Shift extends the selection only in a multi-select tree and only outside a cell edit.
    const bool ExtendSelection = Shift.Contains(ssShift) && Selection.Contains(toMultiSelect) && !Editing;
    // Page, Home and End with Shift toggle the whole range between the old and new focus. Left can
    // also set this flag further down.
    bool AddRange =
        ExtendSelection && !Editing &&
        (CharCode == VK_PRIOR || CharCode == VK_NEXT || CharCode == VK_END || CharCode == VK_HOME);
    // A range, or a selection of several nodes, can change rows away from the old and new focus,
    // so these cases repaint the whole window.
    const bool NeedInvalidate = AddRange || FSelectionCount > 1;
    // The old selection is dropped on a key without modifiers, in grid mode without Shift, in a
    // single-select tree, and for Backspace and Tab.
    const bool ClearSelectionFirst = Shift.Empty() || (GridExtensions && !Shift.Contains(ssShift)) ||
                                     !Selection.Contains(toMultiSelect) || CharCode == VK_BACK ||
                                     CharCode == VK_TAB;
    // Kept as the start of a range. With a modifier and no focus, the range starts at the first
    // visible node.
    PLeanNode LastFocused = FFocusedNode;
    if (!LastFocused && !Shift.Empty()) LastFocused = GetFirstVisible();
    if (!FRangeAnchor) FRangeAnchor = FSelectionCount > 0 ? GetFirstSelected() : GetFirst();

    // Exactly Ctrl, with no other modifier held.
    const bool Ctrl = Shift == TShiftState{ssCtrl};
    PLeanNode Target = nullptr; // the node the focus goes to
    const int PageHeight = ClientHeight();
    switch (CharCode) {
    case VK_HOME:
    case VK_END: {
        // Right-to-left reading swaps Home and End.
        const bool First = (CharCode == VK_HOME) != UseRightToLeftReading();
        TLeanTreeColumns* Columns = Header()->Columns();
        TColumnIndex Column = ColumnNone;
        if (Header()->UseColumns()) {
            Column = First ? Columns->GetFirstVisibleColumn() : Columns->GetLastVisibleColumn();
            // Columns whose focus change DoFocusChanging refuses are skipped, walking inward from
            // the edge.
            while (Column >= 0 && !DoFocusChanging(FFocusedNode, FFocusedNode, FFocusedColumn, Column))
                Column =
                    First ? Columns->GetNextVisibleColumn(Column) : Columns->GetPreviousVisibleColumn(Column);
            if (Column < ColumnNone) break;
        }
        Target = First ? GetFirstVisible() : GetLastVisible();
        // Ctrl+Home or Ctrl+End outside grid mode only scrolls. The row comes into view, and the
        // horizontal offset becomes 0 (left edge) or -FRangeX (far edge). Target is dropped, so
        // the focus stays where it is.
        if (Ctrl && !GridExtensions) {
            ScrollIntoView(Target, Selection.Contains(toCenterScrollIntoView),
                           !TreeOptions()->AutoOptions().Contains(toDisableAutoscrollOnFocus));
            SetOffsetX(CharCode == VK_HOME && !UseRightToLeftReading() ? 0 : -static_cast<int>(FRangeX));
            Target = nullptr;
            break;
        }
        // In grid mode, Home and End without Ctrl only change the column; with Ctrl they also go
        // to the first or last row.
        if (GridExtensions && !Shift.Contains(ssCtrl)) Target = nullptr;
        // Through the setter: it tells the program and scrolls the column into view.
        if (GridExtensions && !Selection.Contains(toFullRowSelect) && Column != FFocusedColumn) {
            SetFocusedColumn(Column);
            if (FFocusedNode) InvalidateNode(FFocusedNode);
        }
        break;
    }
    case VK_PRIOR:
    case VK_NEXT: {
        const bool Up = CharCode == VK_PRIOR;
        if (Shift.Contains(ssCtrl) && Shift.Contains(ssShift)) {
            // Ctrl+Shift pages sideways by one client width; Shift+Alt pages the focused column;
            // Ctrl alone scrolls one page vertically. None of these moves the focus.
            SetOffsetX(FOffsetX + (Up ? 1 : -1) * ClientWidth());
        } else if (Shift.Contains(ssShift) && Shift.Contains(ssAlt)) {
            PageColumn(Up);
        } else if (Ctrl) {
            SetOffsetY(FOffsetY + (Up ? 1 : -1) * PageHeight);
        } else if (!Shift.Contains(ssAlt)) {
            PLeanNode Node = FFocusedNode ? FFocusedNode : (Up ? GetFirstVisible() : GetLastVisible());
            int Passed = Node ? NodeHeight(Node) : 0;
            // Walks rows until their heights reach the client height. Example: with a page of 100
            // and rows of 20, Passed goes 20, 40, 60, 80, then 100 on the fourth step, which
            // breaks. The target is therefore three rows away.
            for (PLeanNode Step = Node; Step;) {
                Step = Up ? GetPreviousVisible(Step) : GetNextVisible(Step);
                if (!Step) break;
                Passed += NodeHeight(Step);
                if (Passed >= PageHeight) break;
                Node = Step;
            }
            Target = Node;
        }
        break;
    }
    case VK_UP:
    case VK_DOWN: {
        const bool Up = CharCode == VK_UP;
        // Ctrl+Up or Ctrl+Down scrolls by the default node height and leaves the focus alone.
        if (Shift.Contains(ssCtrl)) {
            SetOffsetY(FOffsetY + (Up ? 1 : -1) * static_cast<int>(FDefaultNodeHeight));
            break;
        }
        if (FFocusedNode)
            Target = Up ? GetPreviousVisible(FFocusedNode) : GetNextVisible(FFocusedNode);
        else
            Target = Up ? GetLastVisible() : GetFirstVisible();
        // At the end of the list nothing moves; only the focused row is repainted.
        if (!Target) {
            if (FFocusedNode) InvalidateNode(FFocusedNode);
            break;
        }
        // A running cell edit is ended before the focus leaves its node.
        EndCellEdit();
        // Moving back toward the anchor shrinks the range.
        if (ExtendSelection && LastFocused && FRangeAnchor &&
            CompareNodeOrder(LastFocused, FRangeAnchor, false) * (Up ? 1 : -1) > 0)
            RemoveFromSelection(FFocusedNode);
        // A node focused without a column takes the header's main column.
        if (FFocusedColumn == ColumnNone) FFocusedColumn = Header()->MainColumn();
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        const bool Left = CharCode == VK_LEFT;
        // Under right-to-left alignment the sign flips, so Ctrl+Left still scrolls toward the
        // visual left.
        const int Direction = UseRightToLeftAlignment() ? -1 : 1;
        if (Shift.Contains(ssCtrl)) {
            SetOffsetX(FOffsetX + (Left ? Direction : -Direction) * Header()->Columns()->GetScrollWidth());
            break;
        }
        // With extended focus in grid mode, Left and Right move between cells of the same row. At
        // the row's edge the column is negative and nothing changes.
        if (Selection.Contains(toExtendedFocus) && GridExtensions) {
            TLeanTreeColumns* Columns = Header()->Columns();
            const TColumnIndex Column = Left ? Columns->GetPreviousVisibleColumn(FFocusedColumn, true)
                                             : Columns->GetNextVisibleColumn(FFocusedColumn, true);
            if (Column >= 0) SetFocusedColumn(Column);
            break;
        }
        if (!FFocusedNode) {
            Target = GetFirstVisible();
            break;
        }
        if (Left) {
            // Without modifiers, Left collapses an expanded node that has children. Otherwise it
            // moves to the parent, except from a top-level node.
            if (FFocusedNode->States.Contains(vsExpanded) && HasChildren(FFocusedNode) && Shift.Empty()) {
                ToggleNode(FFocusedNode);
            } else if (FFocusedNode->Parent != FRoot) {
                Target = FFocusedNode->Parent;
                if (ExtendSelection) {
                    // Leaving a node that is not its parent's first child toggles the siblings in
                    // between as a range. From a first child, the node is only deselected when the
                    // parent lies past the anchor.
                    if (FFocusedNode->Index > 0)
                        AddRange = true;
                    else if (FRangeAnchor && CompareNodeOrder(Target, FRangeAnchor, false) > 0)
                        RemoveFromSelection(FFocusedNode);
                }
            }
        } else {
            // Without modifiers, Right expands a collapsed node that has children; otherwise it
            // moves to the first visible child.
            if (!FFocusedNode->States.Contains(vsExpanded) && HasChildren(FFocusedNode) && Shift.Empty()) {
                ToggleNode(FFocusedNode);
            } else if (PLeanNode Child = GetFirstVisibleChild(FFocusedNode)) {
                Target = Child;
                if (ExtendSelection && FRangeAnchor && CompareNodeOrder(Child, FRangeAnchor, false) < 0)
                    RemoveFromSelection(FFocusedNode);
            }
        }
        break;
    }
    case VK_BACK:
        // During a search, Backspace only marks the search pending, and WMChar hands the character
        // to the search. The return skips the common tail, so focus and selection stay.
        if (FStates.Contains(tsIncrementalSearching)) {
            DoStateChange({tsIncrementalSearchPending});
            return;
        }
        if (FFocusedNode && FFocusedNode->Parent != FRoot) Target = FFocusedNode->Parent;
        break;
    case VK_TAB:
        if (Selection.Contains(toExtendedFocus) && Header()->UseColumns())
            TabToCell(!Shift.Contains(ssShift));
        break;
    default:
        break;
    }

    // The common tail: moves the focus, then applies the selection rules to the new focus.
    const bool Moved = Target && Target != FFocusedNode;
    if (Moved) SetFocusedNode(Target);
    const bool FocusMoved = FFocusedNode != LastFocused;
    bool Cleared = false;
    // A key that leaves the focus on the one selected node does not clear the selection.
    if (ClearSelectionFirst && (FocusMoved || FSelectionCount != 1)) {
        ClearSelection();
        Cleared = true;
    }
    // A key without modifiers makes the new focus the anchor of later Shift ranges and records its
    // level; -1 when there is no focus.
    if (Shift.Empty()) {
        FRangeAnchor = FFocusedNode;
        FLastSelectionLevel = FFocusedNode ? static_cast<int>(GetNodeLevel(FFocusedNode)) : -1;
    }
    if (FFocusedNode) {
        if (AddRange && LastFocused) ToggleRangeSelection(LastFocused, FFocusedNode);
        // The focus is added after the range, so it ends up selected even if the toggle deselected
        // it. Scrolling happens only when the focus really moved.
        if (FocusMoved || Cleared) AddToSelection(FFocusedNode);
        if (FocusMoved)
            ScrollIntoView(FFocusedNode, Selection.Contains(toCenterScrollIntoView),
                           !TreeOptions()->AutoOptions().Contains(toDisableAutoscrollOnFocus));
    }
    if (NeedInvalidate) Invalidate();
}

void TBaseLeanTree::HandleOtherKey(Word CharCode, TShiftState Shift) {
    // Mapped first, so the main keyboard's + - * / act like the keypad keys below.
    const Word Key = KeypadEquivalent(CharCode, Shift);
    const bool Searching = FStates.Contains(tsIncrementalSearching);
    const bool Ctrl = Shift.Contains(ssCtrl);
    bool ToSearch = false;
    switch (Key) {
    // While a search runs, these four keys are search characters instead of commands.
    case VK_ADD:
        if (Searching)
            ToSearch = true;
        else if (Ctrl && Shift.Contains(ssShift) &&
                 !TreeOptions()->MiscOptions().Contains(toReverseFullExpandHotKey))
            FullExpand();
        else if (Ctrl)
            Header()->AutoFitColumns(true, smaUseColumnOption);
        else if (FFocusedNode && !Expanded(FFocusedNode))
            ToggleNode(FFocusedNode);
        break;
    case VK_SUBTRACT:
        if (Searching)
            ToSearch = true;
        else if (Ctrl && Shift.Contains(ssShift) &&
                 !TreeOptions()->MiscOptions().Contains(toReverseFullExpandHotKey))
            FullCollapse();
        else if (Ctrl)
            Header()->RestoreColumns();
        else if (FFocusedNode && Expanded(FFocusedNode))
            ToggleNode(FFocusedNode);
        break;
    case VK_MULTIPLY:
        if (Searching)
            ToSearch = true;
        else if (FFocusedNode)
            FullExpand(FFocusedNode);
        break;
    case VK_DIVIDE:
        if (Searching)
            ToSearch = true;
        else if (FFocusedNode)
            FullCollapse(FFocusedNode);
        break;
    case VK_ESCAPE:
        // Escape first cancels a pending or running rectangle selection; only without one does it
        // cancel a cell edit.
        if (FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting)) {
            DoStateChange({}, {tsDrawSelPending, tsDrawSelecting});
            Invalidate();
        } else {
            CancelCellEdit();
        }
        break;
    case VK_SPACE:
        // Pressing space only shows the box pressed and keeps the new state in FPendingCheckState;
        // WMKeyUp applies it. A second press during a key or mouse check does nothing, as does a
        // press on a disabled node. DoChecking can refuse the change.
        if (TreeOptions()->MiscOptions().Contains(toCheckSupport) && FFocusedNode &&
            FFocusedNode->CheckType != ctNone) {
            if (!FStates.Contains(tsKeyCheckPending) && !FStates.Contains(tsMouseCheckPending) &&
                !FFocusedNode->States.Contains(vsDisabled)) {
                TCheckState NewState = FollowingCheckState(FFocusedNode->CheckType, FFocusedNode->CheckState);
                if (DoChecking(FFocusedNode, NewState)) {
                    DoStateChange({tsKeyCheckPending});
                    FCheckNode = FFocusedNode;
                    FPendingCheckState = NewState;
                    FCheckNode->CheckState = PressedCheckState(FCheckNode->CheckState);
                    InvalidateNode(FCheckNode);
                }
            }
        } else {
            ToSearch = true;
        }
        break;
    case 'A':
        // Ctrl+A selects everything; a plain A goes to the search.
        if (Ctrl)
            SelectAll(true);
        else
            ToSearch = true;
        break;
    case VK_F2:
        // F2 starts an edit only without modifiers. FEditColumn is set before BeginCellEdit so the
        // edit opens in the focused column.
        if (Shift.Empty() && FFocusedNode && CanEdit(FFocusedNode, FFocusedColumn)) {
            FEditColumn = FFocusedColumn;
            BeginCellEdit();
        }
        break;
    case VK_APPS:
        if (FFocusedNode) {
            // The menu opens at the middle of the node's content, clipped to the column width, or
            // to the client width without column bounds. Example: R.Left 40, content 300, column
            // 200 wide gives x = 40 + 200 / 2 = 140.
            const TRect R = GetDisplayRect(FFocusedNode, FFocusedColumn, true);
            int Width = QueryNodeContentWidth(FFocusedNode, FFocusedColumn);
            int Left = 0, Right = ClientWidth();
            if (Header()->ColumnBounds(FFocusedColumn, Left, Right))
                Width = std::min(Width, Right - Left);
            else
                Width = std::min(Width, ClientWidth());
            ShowNodePopupMenu(FFocusedNode, FFocusedColumn, {R.Left + Width / 2, (R.Top + R.Bottom) / 2});
        }
        break;
    case VK_F1:
        ShowHelpContext();
        break;
    default:
        // Any other key goes to the search unless Alt or Ctrl is held; codes below 32 never do.
        ToSearch = !Shift.Contains(ssAlt) && !Ctrl && Key >= 32;
        break;
    }
    // Only marks the search pending; WMChar then runs the search step with the typed character.
    if (ToSearch) DoStateChange({tsIncrementalSearchPending});
}

void TBaseLeanTree::PageColumn(bool Back) {
    TLeanTreeColumns* Columns = Header()->Columns();
    if (!Header()->UseColumns()) return;
    TColumnIndex Column =
        Header()->IsValidColumn(FFocusedColumn) ? FFocusedColumn : Columns->GetFirstVisibleColumn();
    if (Column < 0) return;
    // Whole columns until a client width is passed, not into the fixed area.
    int Passed = Columns->GetVisibleFixedWidth();
    for (;;) {
        const TColumnIndex Next =
            Back ? Columns->GetPreviousVisibleColumn(Column) : Columns->GetNextVisibleColumn(Column);
        if (Next < 0 || Columns->Items(Next)->Options().Contains(coFixed)) break;
        Passed += Columns->Items(Next)->Width();
        if (Passed >= ClientWidth()) break;
        Column = Next;
    }
    SetFocusedColumn(Column);
}

// Walks cell by cell through the visible rows until DoFocusChanging accepts one. If the last row
// is passed, the focus stays where it was.
void TBaseLeanTree::TabToCell(bool Forward) {
    TLeanTreeColumns* Columns = Header()->Columns();
    PLeanNode Node = FFocusedNode;
    TColumnIndex Column = FFocusedColumn;
    // An invalid focused column makes the search start at the row's first cell, or its last cell
    // when going back.
    bool RowStart = !Columns->IsValidColumn(Column);
    while (Node) {
        if (RowStart)
            Column = Forward ? Columns->GetFirstVisibleColumn(true) : Columns->GetLastVisibleColumn(true);
        else
            Column = Forward ? Columns->GetNextVisibleColumn(Column, true)
                             : Columns->GetPreviousVisibleColumn(Column, true);
        RowStart = false;
        if (Column >= 0) {
            if (DoFocusChanging(FFocusedNode, Node, FFocusedColumn, Column)) {
                FocusCell(Node, Column);
                return;
            }
            // A refused cell keeps RowStart false, so the next column of the same row is tried.
            continue;
        }
        // The row has no further cell: on to the next row's first (or the previous row's last).
        Node = Forward ? GetNextVisible(Node) : GetPreviousVisible(Node);
        RowStart = true;
    }
}

void TBaseLeanTree::ShowHelpContext() {
    if (!OnGetHelpContext) return;
    int Context = 0;
    // Asks for the focused node first, then each ancestor, until one gives a context. A negative
    // focused column is passed as 0.
    for (PLeanNode Node = FFocusedNode; Node && Node != FRoot && Context == 0; Node = Node->Parent)
        OnGetHelpContext(this, Node, std::max(FFocusedColumn, 0), Context);
    // Without a node context, the nearest control up the parent chain that has a help context
    // supplies it.
    for (TControl* Control = this; Control && Context == 0; Control = Control->Parent())
        Context = Control->HelpContext();
    constexpr Word HelpContextCommand = 1;
    if (Context != 0 && Application) Application->HelpCommand(HelpContextCommand, Context);
}

void TBaseLeanTree::WMSysKeyDown(TWMKeyDown& Message) {
    // Shift+Alt with the page keys moves the focused column a page.
    const Word Key = Message.CharCode();
    const TShiftState Shift = KeyDataToShiftState(Message.KeyData());
    if ((Key == VK_PRIOR || Key == VK_NEXT) && Shift.Contains(ssAlt) && Shift.Contains(ssShift)) {
        WMKeyDown(Message);
        return;
    }
    // Any other system key goes to the base class.
    TCustomControl::WMSysKeyDown(Message);
}

void TBaseLeanTree::WMChar(TWMChar& Message) {
    // The pending flag comes from a key-down; only then does this character feed the search. The
    // base class still gets the message.
    if (FStates.Contains(tsIncrementalSearchPending)) {
        IncrementalSearchStep(Message.CharCode());
        DoStateChange({}, {tsIncrementalSearchPending});
    }
    TCustomControl::WMChar(Message);
}

void TBaseLeanTree::WMKeyUp(TWMKeyUp& Message) {
    TCustomControl::WMKeyUp(Message);
    const Word CharCode = Message.CharCode();
    // Tab with no focused node focuses the first visible one, on the key's release.
    if (CharCode == VK_TAB && !FFocusedNode) {
        SetFocusedNode(GetFirstVisible());
    } else if (CharCode == VK_SPACE && FStates.Contains(tsKeyCheckPending)) {
        DoStateChange({}, {tsKeyCheckPending});
        if (PLeanNode Node = FCheckNode) {
            // FCheckNode is cleared before the check is applied. The new state is applied only if
            // the focus is still on the pressed node; otherwise the box just loses its pressed
            // look.
            FCheckNode = nullptr;
            if (Node == FFocusedNode)
                ApplyCheckClick(Node, FPendingCheckState);
            else
                Node->CheckState = NormalCheckState(Node->CheckState);
            InvalidateNode(Node);
        }
    }
}
