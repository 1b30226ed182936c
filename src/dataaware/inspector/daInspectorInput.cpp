// The inspector's keys, mouse, focus, scrolling and cell hints, the keyboard hook that brings the
// navigation keys back from the editors over its cells, and the in-place editor and combo.
#include "dataaware/inspector/daInspector.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/foundation/daFieldSettings.h"
#include "dataaware/foundation/daPictureValidator.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <cstdlib>

// ---- The keyboard hook -------------------------------------------------------------------------------

namespace {

// The one keyboard hook that all inspectors share. Zero means that no hook is installed, and
// InstallKeyboardHook tests it so that the hook is never installed twice.
HHOOK GInspectorHook = 0;
// The inspector that installed GInspectorHook. RemoveKeyboardHook compares against it so that only
// that inspector unhooks.
TdaDataInspector* GInspectorHookOwner = nullptr;

// Walks up the parent chain, starting with C itself, and returns the first inspector it meets. It
// returns null when no inspector contains C.
TdaDataInspector* InspectorAbove(TWinControl* C) {
    for (; C; C = C->Parent())
        if (auto* I = dynamic_cast<TdaDataInspector*>(C)) return I;
    return nullptr;
}

// An editor whose list or calendar is open: its arrow and page keys move in that list. (Its list
// is a window of its own here, not a child lying outside the editor.)
bool DropDownOpen(TWinControl* C) {
    if (auto* E = dynamic_cast<TdaDBCustomEdit*>(C)) return E->ReadDroppedDown();
    if (auto* P = dynamic_cast<TdaDBCustomDateTimePicker*>(C)) return P->DroppedDown();
    // A control without a window counts as closed, because the CB_GETDROPPEDSTATE query needs a
    // handle.
    return C->HandleAllocated() && C->Perform(CB_GETDROPPEDSTATE, 0, 0) != 0;
}

// The hook runs for every key in the thread. Returning 1 swallows the key, and returning Next lets
// it reach the focused control. Every key it moves to the inspector is posted as a new WM_KEYDOWN,
// so the inspector handles it after the hook returns.
LRESULT InspectorKeyboardHook(int Code, WPARAM Key, LPARAM Data) {
    // The rest of the chain runs first. When a later hook has already eaten the key (result 1),
    // that result is passed on and nothing here acts.
    const LRESULT Next = CallNextHookEx(GInspectorHook, Code, Key, Data);
    if (Next == 1 || Code != HC_ACTION) return Next;
    // When the inspector itself is active but its in-place editor holds the focus, the editor is
    // the target, so the caret checks below read the editor's selection.
    TWinControl* Target = Screen ? Screen->ActiveControl() : nullptr;
    if (auto* I = dynamic_cast<TdaDataInspector*>(Target);
        I && I->InplaceEditor() && I->InplaceEditor()->Focused())
        Target = I->InplaceEditor();
    if (!Target) return Next;
    // The release of a key whose press was handed on is swallowed as well. The focused control
    // then never sees a lone key-up.
    const bool Up = (static_cast<std::uint64_t>(Data) & KF_UP_BIT) != 0;
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0, Alt = GetKeyState(VK_MENU) < 0;
    TdaDataInspector* I = InspectorAbove(Target);
    // Tab is always moved to the inspector, and Enter is moved only with ovEnterToTab. Without
    // that option Enter goes on to the control, but its release is still swallowed whenever the
    // control lies inside an inspector.
    if ((Key == VK_RETURN || Key == VK_TAB) && !Ctrl && !Alt && Target->Focused()) {
        if (!I) return Next;
        if (Up) return 1;
        if (Key == VK_TAB || I->Options().Contains(ovEnterToTab)) {
            PostMessage(I->Handle(), WM_KEYDOWN, Key, 0);
            return 1;
        }
        return Next;
    }
    // F2 toggles CustomControlKeyMode on its press, and the key still reaches the control. While
    // the mode is on, plain arrows and page keys stay with the control (see the test of
    // CustomControlKeyMode further down).
    if (Key == VK_F2 && !Ctrl && !Alt) {
        if (I && !Up) I->CustomControlKeyMode = !I->CustomControlKeyMode;
        return Next;
    }
    // Home and End are not among these keys, so an editor always keeps them here. The in-place
    // editor hands Ctrl+Home and Ctrl+End on by itself through HostSeesKey.
    const bool Nav = Key == VK_PRIOR || Key == VK_NEXT || Key == VK_LEFT || Key == VK_UP || Key == VK_RIGHT ||
                     Key == VK_DOWN;
    if (!Nav) return Next;
    // Ctrl with an arrow or page key always goes to the inspector from any hosted control,
    // whatever the caret position is. When the inspector itself is the target, the key is left to
    // its own handling.
    if (Ctrl) {
        if (!Up && I && Target != I) {
            PostMessage(I->Handle(), WM_KEYDOWN, Key, 0);
            return 1;
        }
        return Next;
    }
    // Alt combinations, controls with a child window outside their client area, and open lists or
    // calendars keep their keys.
    if (Alt || daHasChildOutsideClient(Target) || DropDownOpen(Target)) return Next;
    if (!I || Target == I) return Next;
    if (!I->HasFocusWithHosted()) return Next;
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        auto* E = dynamic_cast<TCustomEdit*>(Target);
        if (TCustomGrid* Grid = HostGridOf(I); E && daIsKindOf(Grid, u"TdaDBGrid")) {
            // The grid's editor of a cell: with its whole text selected the key moves the grid's
            // cell, unless the grid's row is taller than the inspector (a row of its own).
            const bool All = E->SelStart() == 0 && E->SelLength() == E->GetTextLen();
            // Example: with an inspector 200 pixels high, a grid row 203 pixels high keeps Left
            // and Right in the editor, while a row 202 pixels high hands them to the grid.
            if (!All || Grid->RowHeights(Grid->Row()) > I->Height() + 2) return Next;
            if (!Up) PostMessage(Grid->Handle(), WM_KEYDOWN, Key, 0);
            return 1;
        }
        if (E) {
            // With one data column, Left and Right have no record to step to, so the edit moves
            // its caret.
            if (I->DataColumns() <= 1) return Next;
            const int Start = E->SelStart(), Len = E->SelLength(), Total = E->GetTextLen();
            const bool All = Start == 0 && Len == Total;
            // A masked edit puts its caret after the first character it can type into.
            const bool MaskStart = dynamic_cast<TCustomMaskEdit*>(E) && Start == 1 && Len == 0;
            // Left leaves the edit only from the very start. With text "abc", the caret at 0 with
            // no selection hands the key on, and so does "abc" fully selected. The caret at 2
            // keeps it.
            if (Key == VK_LEFT && !((Start == 0 && Len == 0) || All || MaskStart)) return Next;
            // Right leaves only when the selection reaches the end and either starts at 0 or is
            // empty. With "abc", the caret at 3 hands the key on, and so does the whole text
            // selected. A selection from 1 to 3 keeps it.
            if (Key == VK_RIGHT && !(Start + Len >= Total && (Start == 0 || Len == 0))) return Next;
        }
    }
    // Only the release reaches this point, and it is swallowed to match its press.
    if (Up) return 1;
    if (I->CustomControlKeyMode) return Next;
    // Any navigation key that was not kept above reaches this point. It becomes the inspector's
    // own WM_KEYDOWN with an empty lParam, and the original is swallowed.
    PostMessage(I->Handle(), WM_KEYDOWN, Key, 0);
    return 1;
}

} // namespace

// A second call while a hook exists does nothing, and the first installer stays the owner.
void TdaDataInspector::InstallKeyboardHook() {
    if (GInspectorHook) return;
    GInspectorHook = SetWindowsHookEx(WH_KEYBOARD, InspectorKeyboardHook);
    GInspectorHookOwner = this;
}

void TdaDataInspector::RemoveKeyboardHook() {
    // Only the inspector that installed the hook takes it away: another inspector losing the
    // focus must not leave the focused one without it.
    if (!GInspectorHook || GInspectorHookOwner != this) return;
    UnhookWindowsHookEx(GInspectorHook);
    GInspectorHook = 0;
    GInspectorHookOwner = nullptr;
}

HHOOK TdaDataInspector::KeyboardHookHandle() {
    return GInspectorHook;
}

// Unlike RemoveKeyboardHook, this removes the shared hook whichever inspector installed it, and
// clears the owner.
void TdaDataInspector::DropSharedHook() {
    if (!GInspectorHook) return;
    UnhookWindowsHookEx(GInspectorHook);
    GInspectorHook = 0;
    GInspectorHookOwner = nullptr;
}

// ---- Focus ---------------------------------------------------------------------------------------------

void TdaDataInspector::DoEnter() {
    // FFocused is set before any move, so the row that is repainted is drawn as focused.
    FFocused = true;
    // With itsResetActiveItem, entering always returns to the first data row, provided there is
    // one. The column stays at 1 or more because column 0 holds the captions.
    if (SetFocusTabStyle == itsResetActiveItem && RowCount() > FirstDataRow())
        MoveToCell(std::max(Col(), 1), FirstDataRow());
    InvalidateRow(Row());
    InstallKeyboardHook();
    TCustomGrid::DoEnter();
}

// The hook goes first, because the keys now belong to the control that takes the focus.
void TdaDataInspector::DoExit() {
    RemoveKeyboardHook();
    // If FlushContents does not return normally, this guard puts the focus back on the inspector.
    // On success the guard is released and the exit goes on.
    TScopeExit Refocus([&] {
        if (CanFocus()) SetFocus();
    });
    FlushContents();
    Refocus.Release();
    FFocused = false;
    InvalidateRow(Row());
    HideCustomEdit();
    TCustomGrid::DoExit();
}

void TdaDataInspector::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    // A focus that arrives without DoEnter, for example through a hosted control, still marks the
    // inspector focused and installs the hook.
    case WM_SETFOCUS:
        TCustomGrid::WndProc(Message);
        if (!FFocused && HasFocusWithHosted()) {
            FFocused = true;
            InstallKeyboardHook();
        }
        // FInMouseDown is set for the whole of MouseDown. A focus caused by a click therefore
        // makes no editor here, and the click places it itself.
        if (UsesDefaultEditor() && EditorMode() && !FInMouseDown) {
            // The first focus of a row that no move has shown yet makes its editor here.
            ShowEditor();
            if (InplaceEditor()) InplaceEditor()->SelectAll();
        } else if (InplaceEditor() && InplaceEditor()->Shown() && !UsesDefaultEditor()) {
            // FNoEditTextWrite is raised while the default editor hides, so its text is not
            // written back to a row that uses a custom editor.
            TFlagScope NoWrite(FNoEditTextWrite);
            InplaceEditor()->Hide();
        }
        // The custom editor is prepared only when none exists and the focus came from no click.
        if (!FInMouseDown && !FCustomEdit) {
            PrepareCustomEdit();
            ShowCustomEditAfterChoice();
        }
        return;
    case WM_VSCROLL: {
        // Scrolling must not take the focus from an editor over a cell.
        const int Code = LOWORD(Message.WParam), OldTop = TopRow();
        // During a thumb drag FInTracking stays set. The SB_ENDSCROLL that ends the drag clears it
        // and repaints the current row once.
        if (Code == SB_THUMBTRACK) FInTracking = true;
        {
            const bool Tab = TabStop();
            SetTabStop(false);
            // The scope restores the earlier TabStop even if the base handler does not return
            // normally.
            TScopeExit Restore([&] { SetTabStop(Tab); });
            TCustomGrid::WndProc(Message);
        }
        if (Code == SB_ENDSCROLL && FInTracking) {
            FInTracking = false;
            InvalidateRow(Row());
        }
        // When the rows moved, the default editor in editor mode is shown again at the current
        // row's new place. Otherwise the editor is hidden, because its cell may have scrolled
        // away.
        if (TopRow() != OldTop) {
            if (UsesDefaultEditor() && EditorMode())
                ShowEditor();
            else
                HideEditor();
            Repaint();
        }
        return;
    }
    case WM_LBUTTONDBLCLK:
        TCustomGrid::WndProc(Message);
        return;
    case CM_GETDATALINK:
        // Hands out the data link that the inspector owns. Ownership does not pass to the caller.
        Message.Result = reinterpret_cast<LRESULT>(FDataLink.get());
        return;
    case WM_HSCROLL:
        // The horizontal bar moves through the records.
        if (FDataColumns > 1 && FDataLink->Active())
            RecordScroll(LOWORD(Message.WParam), HIWORD(Message.WParam));
        // The message counts as handled even with a single data column, where no record moves.
        Message.Result = 0;
        return;
    case CM_MOUSELEAVE:
        // An LParam of zero or this control means the mouse left the inspector itself, so no check
        // box stays hot.
        if (Message.LParam == 0 || reinterpret_cast<TControl*>(Message.LParam) == this) SetHotCell({-1, -1});
        TCustomGrid::WndProc(Message);
        return;
    default:
        TCustomGrid::WndProc(Message);
    }
}

// Only finished actions move records: SB_ENDSCROLL and thumb tracking are ignored, so the record
// changes on release.
void TdaDataInspector::RecordScroll(int Code, int Pos) {
    if (Code == SB_ENDSCROLL || Code == SB_THUMBTRACK) return;
    // A move needs the focus, so that pending edits are dealt with first. If the inspector cannot
    // take the focus, the scroll does nothing.
    if (!FocusInspector()) return;
    TDataSet* DS = FDataLink->DataSet();
    if (!DS || !DS->Active()) return;
    // One page is one record fewer than the data columns, with a minimum of one. With 4 columns a
    // page moves 3 records, and with 2 or 1 columns it moves 1.
    const int Page = std::max(FDataColumns - 1, 1);
    switch (Code) {
    case SB_LINELEFT:
    case SB_LINERIGHT:
        // A new record nobody typed into goes away instead.
        if (DS->State() == dsInsert && !DS->Modified())
            DS->Cancel();
        else
            DS->MoveBy(Code == SB_LINELEFT ? -1 : 1);
        break;
    case SB_PAGELEFT:
        DS->MoveBy(-Page);
        break;
    case SB_PAGERIGHT:
        DS->MoveBy(Page);
        break;
    case SB_THUMBPOSITION:
        // For a sequenced dataset the thumb position is a record number, clamped to the first and
        // last record. For example, Pos 0 goes to First and Pos 50 of 40 records goes to Last.
        if (DS->IsSequenced()) {
            if (Pos <= 1)
                DS->First();
            else if (Pos >= DS->RecordCount())
                DS->Last();
            else
                DS->SetRecNo(Pos);
            DS->Resync();
        } else if (Pos < 2) {
            DS->MoveBy(-Page);
        } else if (Pos >= 4) {
            DS->Last();
        } else {
            DS->MoveBy(Page);
        }
        break;
    case SB_LEFT:
        DS->First();
        break;
    case SB_RIGHT:
        DS->Last();
        break;
    default:
        break;
    }
}

// ---- Keys ----------------------------------------------------------------------------------------------

void TdaDataInspector::MoveByRows(int Delta) {
    // The target is clamped to the data rows. From row 5, a Delta of -10 with first data row 1
    // lands on row 1. No move happens when the clamp leaves the row where it is.
    const int Target = std::clamp(Row() + Delta, FirstDataRow(), LastRow());
    if (Target != Row()) MoveToCell(std::max(Col(), 1), Target);
}

// Walks forward or backward from the active item, skipping items that are not tab stops or are
// disabled. ovTabToVisibleOnly limits the walk to expanded branches.
void TdaDataInspector::TabToItem(bool Forward) {
    TdaInspectorItem* It = ActiveItem();
    const bool ExpandedOnly = FOptions.Contains(ovTabToVisibleOnly);
    TdaInspectorItem* N = It;
    // With no active item, N starts null and the loop ends at once, so the Tab leaves the
    // inspector.
    do {
        N = N ? (Forward ? N->GetNext(true, ExpandedOnly) : N->GetPrior(true, ExpandedOnly)) : nullptr;
    } while (N && (!N->TabStop || !N->Enabled));
    if (N) {
        SetActiveItem(N);
        return;
    }
    // Past the last or first item, a hosted inspector passes Tab or Shift+Tab to its grid.
    // Otherwise the form focuses the next or previous control.
    if (HostGridOf(this)) {
        HandToGrid(VK_TAB, Forward ? TShiftState{} : TShiftState{ssShift});
        return;
    }
    if (TCustomForm* F = GetParentForm(this)) F->SelectNext(this, Forward, true);
}

void TdaDataInspector::HostedKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) {
    // Left and Right that its editor or an item's control hands over need no focus of the
    // inspector's, and stay with that control when the inspector leaves them.
    if (Key == VK_LEFT || Key == VK_RIGHT) {
        KeyDown(Key, Shift);
        return;
    }
    TCustomGrid::HostedKeyDown(Control, Key, Shift);
}

// Inside a data grid, a key the inspector does not act on goes on to the grid that hosts it.
void TdaDataInspector::HandToGrid(Word Key, TShiftState Shift) {
    HandKeyDownToHost(Key, Shift);
}

// A handler can consume the key by setting it to 0. ovEnterToTab then turns Enter into Tab before
// any other handling.
void TdaDataInspector::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    const bool Ctrl = Shift.Contains(ssCtrl);
    if (FOptions.Contains(ovEnterToTab) && Key == VK_RETURN) Key = VK_TAB;
    // Every path out of KeyDown, including the early returns, puts the focus back into a visible
    // custom editor.
    TScopeExit After([&] {
        if (FCustomEdit && FCustomEdit->Visible()) FocusCustomEdit();
    });
    TdaInspectorItem* It = ActiveItem();
    // With Ctrl, or with a single data column, Home and End jump to the first or last data row.
    // Left and Right fold an item with children when it is read-only or Ctrl is down.
    if (Ctrl || FDataColumns <= 1) {
        switch (Key) {
        case VK_END:
            MoveToCell(std::max(Col(), 1), LastRow());
            Key = 0;
            return;
        case VK_HOME:
            MoveToCell(std::max(Col(), 1), FirstDataRow());
            Key = 0;
            return;
        case VK_LEFT:
        case VK_RIGHT:
            if (It && It->HaveVisibleItem() && (It->ReadOnly || Ctrl)) {
                if (Key == VK_LEFT)
                    CollapseItem(It);
                else
                    ExpandItem(It);
                Key = 0;
                return;
            }
            break;
        default:
            break;
        }
    }
    switch (Key) {
    case VK_TAB:
        if (!Ctrl) TabToItem(!Shift.Contains(ssShift));
        break;
    case VK_RETURN:
        // Enter over a custom edit selects its whole text, so the next typing replaces the value.
        if (auto* E = dynamic_cast<TCustomEdit*>(FCustomEdit)) E->SelectAll();
        break;
    case VK_ESCAPE:
        // Escape resets the data link and selects the whole text of a shown in-place editor.
        FDataLink->Reset();
        if (InplaceEditor() && InplaceEditor()->Shown()) InplaceEditor()->SelectAll();
        break;
    case VK_PRIOR:
    case VK_NEXT: {
        TGridDrawInfo D;
        CalcDrawInfo(D);
        // A page is the number of fully visible rows. With TopRow 3 and last fully visible row 10,
        // PageDown moves 8 rows.
        const int Page = std::max(D.Vert.LastFullVisibleCell - TopRow() + 1, 1);
        MoveByRows(Key == VK_PRIOR ? -Page : Page);
        break;
    }
    case VK_LEFT:
    case VK_RIGHT: {
        // Bof and Eof only tell that a move ran into an end: a record reached by stepping is
        // still the first or last one.
        TDataSet* DS = FDataColumns > 1 && FDataLink->Active() ? FDataLink->DataSet() : nullptr;
        // RecNo() > 0 keeps a dataset that reports no record numbers from counting as being at its
        // last record.
        const bool AtEnd =
            DS && (Key == VK_LEFT ? DS->Bof() || DS->RecNo() == 1
                                  : DS->Eof() || (DS->RecNo() > 0 && DS->RecNo() == DS->RecordCount()));
        if (DS && !AtEnd) {
            // The custom editor is hidden before the record changes under it.
            HideCustomEdit();
            DS->MoveBy(Key == VK_LEFT ? -1 : 1);
        } else if (HostGridOf(this)) {
            HandToGrid(Key, Shift);
        } else {
            // Unhandled: the key stays with the editor that handed it, which moves its caret.
            return;
        }
        break;
    }
    case VK_UP:
        // Inside a grid, the top row hands Up to the grid's previous record, shown from its end.
        if (Row() <= FirstDataRow() && HostGridOf(this)) {
            HandToGrid(VK_UP, Shift);
            MoveToCell(std::max(Col(), 1), LastRow());
        } else
            MoveByRows(-1);
        break;
    case VK_DOWN:
        // And the last row hands Down to the grid's next record, shown from its start.
        if (Row() >= LastRow() && HostGridOf(this)) {
            // The pending value is written before the grid moves to its next record.
            FlushContents();
            HandToGrid(VK_DOWN, Shift);
            MoveToCell(std::max(Col(), 1), FirstDataRow());
        } else
            MoveByRows(1);
        break;
    default:
        // Other keys keep their value and go on through the normal key handling.
        return;
    }
    // A key handled by any case above is consumed here.
    Key = 0;
}

void TdaDataInspector::KeyPress(Char& Key) {
    // Space toggles a check-box row only when the grid allows editing.
    if (Key == u' ' && IsCheckBoxRow(Row()) && TCustomGrid::Options().Contains(goEditing)) {
        ToggleCheckBox();
        Key = 0;
        return;
    }
    // Characters typed while the inspector itself has the focus are dropped, so they never start
    // the grid's editor.
    if (Focused()) Key = 0;
}

// ---- Expanding
// ---------------------------------------------------------------------------------------------

void TdaDataInspector::ExpandItem(TdaInspectorItem* Item) {
    // OnCanExpand can veto the expansion. OnExpanded is not fired while the component is loading.
    bool Can = true;
    if (OnCanExpand) OnCanExpand(this, Item, Can);
    if (!Can) return;
    Item->SetExpanded(true);
    if (!ComponentState().Contains(csLoading) && OnExpanded) OnExpanded(this, Item);
}

void TdaDataInspector::CollapseItem(TdaInspectorItem* Item) {
    bool Can = true;
    if (OnCanCollapse) OnCanCollapse(this, Item, Can);
    if (!Can) return;
    // The row index before the collapse is kept for comparison with the rows after it.
    const int Current = Row();
    Item->SetExpanded(false);
    // A current row inside the collapsed branch moves to its parent.
    if (Current >= RowCount() || GetItemByRow(Row(), false) != GetItemByRow(Current, false)) {
        const int R = GetRowByItem(Item);
        if (R >= 0) MoveColRow(std::max(Col(), 1), R, true, true);
    }
    if (!ComponentState().Contains(csLoading) && OnCollapsed) OnCollapsed(this, Item);
}

// ---- Mouse
// -------------------------------------------------------------------------------------------------

void TdaDataInspector::CalcSizing(int X, int Y, TGridState& State, int& Index, int& Pos, int& Ofs) const {
    // Only the caption column's right border can be dragged to a new width. Rows are resized only
    // by their lower border inside the caption column.
    State = gsNormal;
    const TGridOptions G = TCustomGrid::Options();
    if (!G.Contains(goRowSizing) && !G.Contains(goColSizing)) return;
    const int CaptionW = ColWidths(0);
    // A right-to-left grid lays its columns out from the right edge.
    X = ClientMirroredX(X);
    // Column borders: a zone 7 pixels wide centred on the border.
    if (G.Contains(goColSizing) && X >= CaptionW - 3 && X <= CaptionW + 3) {
        State = gsColSizing;
        Index = 0;
        Pos = CaptionW;
        Ofs = CaptionW - X;
        return;
    }
    if (!G.Contains(goRowSizing) || X >= CaptionW) return;
    // Row borders are found by adding the heights of the fixed rows and then of the rows from
    // TopRow down, stopping at the bottom of the client area. The hit zone is 2 pixels on each
    // side of a border.
    int Top = 0;
    for (int R = 0; R < FixedRows(); ++R)
        Top += RowHeights(R);
    for (int R = TopRow(); R < RowCount() && Top < ClientHeight(); ++R) {
        const int B = Top + RowHeights(R);
        if (Y >= B - 2 && Y <= B + 2) {
            TdaInspectorItem* It = GetItemByRow(R, false);
            // A row whose item is not Resizeable ends the search without sizing, so the border
            // below it cannot be dragged.
            if (!It || It->Resizeable) {
                State = gsRowSizing;
                Index = R;
                Pos = B;
                // Ofs keeps the pointer's distance from the border, so the border does not jump to
                // the pointer when the drag starts.
                Ofs = B - Y;
            }
            return;
        }
        Top = B;
    }
}

void TdaDataInspector::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    // The scope clears FInMouseDown however MouseDown ends.
    TFlagScope InMouse(FInMouseDown);
    HideCellHint();
    int ACol, ARow;
    MouseToCell(X, Y, ACol, ARow);
    const bool Double = IsDoubleClick(Button, Shift);
    // Pressing the caption of the current row while the focus is already inside skips the refocus.
    // Any other press needs FocusInspector to succeed, or it is ignored.
    if (!(ACol == 0 && ARow == Row() && HasFocusWithHosted())) {
        if (!FocusInspector()) return;
    }
    // An unbound row whose masked text is incomplete keeps the user: a double click there does
    // nothing but beep.
    if (Double && !FDataLink->Active()) {
        auto* E = static_cast<TdaDataInspectorEdit*>(InplaceEditor());
        if (E && E->Shown() && E->HavePictureMask() && !E->Picture()->AllowInvalidExit() &&
            !E->IsValidPictureValue(E->Text())) {
            MessageBeep();
            return;
        }
    }
    // The combo over the row makes a left press and its own next one a double click.
    if (FDefaultCombo) FDefaultCombo->ClickTime = Button == mbLeft ? GetTickCount() : 0;
    TGridState S;
    int Index = -1, Pos = 0, Ofs = 0;
    CalcSizing(X, Y, S, Index, Pos, Ofs);
    // A left press on a border starts sizing after writing pending data. The mouse is captured so
    // that MouseMove and MouseUp keep receiving the drag outside the control.
    if (S != gsNormal && Button == mbLeft && !Double) {
        if (FDataLink->Active()) FDataLink->DoUpdateData();
        FSizing = S;
        FSizingIndex = Index;
        FSizingPos = Pos;
        FSizingOfs = Ofs;
        // Ended otherwise than by its release, the column or row keeps the size the pointer gave
        // it so far.
        ArmPressEnd(this, [this] { FSizing = gsNormal; });
        SetCapture(Handle());
        return;
    }
    // A press outside the cells only writes pending data and gets the default handling.
    if (ACol < 0 || ARow < 0) {
        if (FDataLink->Active()) FDataLink->DoUpdateData();
        TControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    // The cells' own geometry (button centres, check boxes) is laid out left to right.
    const int LayoutX = ClientMirroredX(X);
    if (ACol == 0 && It && It->HaveVisibleItem()) {
        const TRect R = CellRect(0, ARow);
        GetButtonCenter(It, R);
        // The expand button is hit within 4 pixels horizontally and fewer than 5 vertically of its
        // centre. A double click anywhere on the caption of an item with children also toggles it.
        if ((std::abs(LayoutX - It->ButtonPoint.X) <= 4 && std::abs(Y - It->ButtonPoint.Y) < 5) || Double) {
            if (ARow != Row()) MoveToCell(std::max(Col(), 1), ARow);
            if (It->Expanded())
                CollapseItem(It);
            else
                ExpandItem(It);
            if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
            return;
        }
    }
    if (Double) {
        if (FDataLink->Active()) FDataLink->DoUpdateData();
        TControl::MouseDown(Button, Shift, X, Y);
        return;
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
    const int OldTop = TopRow();
    // A caption press keeps the data column. Pressing another data column moves the dataset
    // instead: from column 1, a press on column 3 calls MoveBy(2).
    if (ACol == 0) {
        MoveToCell(std::max(Col(), 1), ARow);
    } else if (ACol == Col() || FDataColumns <= 1 || !FDataLink->Active()) {
        MoveToCell(ACol, ARow);
    } else {
        HideCustomEdit();
        // FMouseRow holds the pressed row while the dataset moves, and the guard resets it to -1
        // afterwards.
        FMouseRow = ARow;
        TScopeExit Clear([&] { FMouseRow = -1; });
        FDataLink->DataSet()->MoveBy(ACol - Col());
    }
    // Any button selects; only the left one goes on to the editor or the check box, the others
    // being for menus.
    if (Button != mbLeft) return;
    // The press goes on to the cell's editor, when the view stayed where it was pressed: to the
    // editor's own control under the mouse as a whole click, else to the editor itself.
    if (FCustomEdit && FCustomEdit->Visible() && Row() == ARow && TopRow() == OldTop) {
        // The press point is made relative to the custom editor, and its children are searched
        // from the last one, which lies on top.
        const TPoint P(X - FCustomEdit->Left(), Y - FCustomEdit->Top());
        TWinControl* Child = nullptr;
        for (int I = FCustomEdit->ControlCount() - 1; I >= 0 && !Child; --I)
            if (auto* W = dynamic_cast<TWinControl*>(FCustomEdit->Controls(I));
                W && W->Visible() && W->BoundsRect().Contains(P))
                Child = W;
        if (Child) {
            const LPARAM At = PointToLParam(TPoint(P.X - Child->Left(), P.Y - Child->Top()));
            SendMessage(Child->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, At);
            SendMessage(Child->Handle(), WM_LBUTTONUP, 0, At);
        } else if (FCustomEdit->Enabled()) {
            SendMessage(FCustomEdit->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(P));
        }
    }
    if (ACol >= 1 && IsCheckBoxRow(ARow) && ARow == Row()) {
        TRect B = GetCheckBoxRect(CellRect(ACol, ARow));
        // The check box accepts a press 1 pixel beyond its drawn rectangle on every side.
        B.Left -= 1, B.Top -= 1, B.Right += 1, B.Bottom += 1;
        if (B.Contains(TPoint(LayoutX, Y))) ToggleCheckBox();
    }
}

void TdaDataInspector::MouseMove(TShiftState Shift, int X, int Y) {
    // During a column drag the caption width follows the pointer, with the offset kept since the
    // press. The data columns are laid out again only when the width really changed.
    if (FSizing == gsColSizing) {
        const int Old = ColWidths(0);
        SetCaptionWidth(ClientMirroredX(X) + FSizingOfs);
        if (ColWidths(0) != Old) LayoutDataColumns();
        return;
    }
    if (FSizing == gsRowSizing) {
        const TRect R = CellRect(0, FSizingIndex);
        // A row drag sets the height from the row's top to the pointer, with a minimum of 1 pixel.
        // A row scrolled out of view (empty rectangle) is left as it is.
        if (!R.IsEmpty()) SetRowHeights(FSizingIndex, std::max(Y + FSizingOfs - R.Top, 1));
        return;
    }
    TControl::MouseMove(Shift, X, Y);
    TGridState S;
    int I, P, O;
    CalcSizing(X, Y, S, I, P, O);
    ::SetCursor(S == gsColSizing   ? Screen->Cursors(crHSplit)
                : S == gsRowSizing ? Screen->Cursors(crVSplit)
                                   : Screen->Cursors(crDefault));
    // With themes, only a check box in the current data column lights up under the pointer.
    if (ThemesActive()) {
        int ACol, ARow;
        MouseToCell(X, Y, ACol, ARow);
        SetHotCell(ACol >= 1 && ACol == Col() && IsCheckBoxRow(ARow) ? TGridCoord{ACol, ARow}
                                                                     : TGridCoord{-1, -1});
    }
    ShowCellHint(X, Y);
}

// Both the previous and the new hot cell are repainted. An X of -1 means that no cell is hot.
void TdaDataInspector::SetHotCell(TGridCoord Cell) {
    if (Cell.X == FHotCell.X && Cell.Y == FHotCell.Y) return;
    if (FHotCell.X >= 0) InvalidateCell(FHotCell.X, FHotCell.Y);
    FHotCell = Cell;
    if (Cell.X >= 0) InvalidateCell(Cell.X, Cell.Y);
}

// Sizing is cleared before anything else, so the handlers called below see a normal state.
void TdaDataInspector::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    const TGridState S = FSizing;
    FSizing = gsNormal;
    if (S != gsNormal) ReleaseCapture();
    if (S == gsColSizing) {
        const int W = ClientMirroredX(X) + FSizingOfs;
        // The new width applies only when it exceeds 1 pixel. The columns are laid out again
        // either way.
        if (W > 1) SetCaptionWidth(W);
        LayoutDataColumns();
        if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
        return;
    }
    if (S == gsRowSizing) {
        int H = RowHeights(FSizingIndex);
        // A row that was dragged below FMinRowHeight is raised back to it. The final height is
        // stored on its item.
        if (H < FMinRowHeight) {
            H = FMinRowHeight;
            SetRowHeights(FSizingIndex, H);
        }
        if (TdaInspectorItem* It = GetItemByRow(FSizingIndex, false)) It->SetCellHeight(H);
        FocusCustomEdit();
        InvalidateRow(FSizingIndex);
        return;
    }
    TControl::MouseUp(Button, Shift, X, Y);
}

bool TdaDataInspector::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
    // The wheel scrolls one row per notch when the base handler leaves it. The top row stays
    // between the first non-fixed row and the last row, and the wheel always counts as handled.
    if (TControl::DoMouseWheelDown(Shift, MousePos)) return true;
    SetTopRow(std::min(TopRow() + 1, RowCount() - 1));
    return true;
}

bool TdaDataInspector::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
    if (TControl::DoMouseWheelUp(Shift, MousePos)) return true;
    SetTopRow(std::max(TopRow() - 1, FixedRows()));
    return true;
}

// ---- Cell hints
// --------------------------------------------------------------------------------------------

THintWindow* TdaDataInspector::CellHintWindow() const {
    return FHintWindow;
}

void TdaDataInspector::ShowCellHint(int X, int Y) {
    if (ComponentState().Contains(csDesigning)) return;
    int ACol, ARow;
    MouseToCell(X, Y, ACol, ARow);
    // A move within the cell that already owns the hint does nothing, so the hint is not built
    // again for every pixel.
    if (ACol == FHintCell.X && ARow == FHintCell.Y) return;
    HideCellHint();
    // The cell is recorded even when no hint is shown, so later moves inside it do not measure
    // again.
    FHintCell = {ACol, ARow};
    if (ACol < 0 || ARow < 0) return;
    if (ACol == 0 ? !FOptions.Contains(ovShowCaptionHints) : !FOptions.Contains(ovShowCellHints)) return;
    // No hint covers the current cell while an editor is shown over it.
    if (ACol == Col() && ARow == Row() &&
        ((InplaceEditor() && InplaceEditor()->Shown()) || (FCustomEdit && FCustomEdit->Visible())))
        return;
    TdaInspectorItem* It = GetItemByRow(ARow, false);
    // No hint is shown for an item whose custom control always paints itself.
    if (!It || (It->CustomControl() && It->CustomControlAlwaysPaints)) return;
    String Text;
    TField* F = It->Field();
    if (ACol == 0) {
        Text = It->Caption();
    } else {
        std::unique_ptr<TActiveRecordScope> Rec;
        // With several data columns, the link is switched to the record of the pointed column
        // (column 1 uses index 0) for as long as Rec lives.
        if (FDataLink->Active() && FDataColumns > 1)
            Rec = std::make_unique<TActiveRecordScope>(*FDataLink, ACol - 1);
        // A memo or a large object shows its whole text (its display text is only a marker); other
        // blobs have none.
        const bool Memo = daIsMemoTextField(F);
        Text = !F ? It->EditText() : Memo ? F->AsString() : F->IsBlob() ? String() : F->DisplayText();
    }
    if (Text.empty()) return;
    const TRect Cell = CellRect(ACol, ARow);
    TCanvas* C = FPaintBitmap->Canvas();
    C->Font()->Assign(ACol == 0 ? FCaptionFont.get() : Font());
    const Cardinal Tabs = Text.find(u'\t') != String::npos ? DT_EXPANDTABS : 0;
    TRect M;
    int Avail;
    if (ACol == 0) {
        // Caption text starts after one indent per level plus one. At level 1 with an indent of
        // 12, the text starts 24 pixels in.
        M = TRect(Cell.Left + (It->Level() + 1) * FCaptionIndent, Cell.Top + 1, Cell.Right, Cell.Bottom);
        Avail = M.Width();
        DrawText(C, Text, M, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | Tabs);
    } else {
        Avail = Cell.Width() - 4;
        M = TRect(0, 0, Avail, 0);
        DrawText(C, Text, M,
                 DT_CALCRECT | DT_NOPREFIX | Tabs |
                     (It->WordWrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
    }
    // A hint appears only when the text is taller than the cell or needs Avail - 1 pixels or more.
    // With Avail 100, a width of 98 shows none and 99 shows one.
    if (M.Height() <= Cell.Height() && M.Width() < Avail - 1) return;
    FHintWindow = CreateHintWindow(C->Font());
    FHintWindow->Field = F;
    FHintWindow->WordWrap = It->WordWrap;
    FHintWindow->CenterVertically = ACol == 0 && FOptions.Contains(ovCenterCaptionVert);
    // The handler of OnCreateHintWindow may change these limits, the wrapping, or refuse the hint
    // through DoDefault.
    int MaxW = Screen ? Screen->Width() : 1024, MaxH = Cell.Height() - 2;
    bool Wrap = It->WordWrap, DoDefault = true;
    DoCreateHintWindow(FHintWindow, F, Cell, Wrap, MaxW, MaxH, DoDefault);
    if (!DoDefault) {
        HideCellHint();
        return;
    }
    FHintWindow->WordWrap = Wrap;
    // Measured again within the hint's own limits: a wrapped value gets the room the cell lacked.
    TRect Text2(0, 0, MaxW, 0);
    DrawText(C, Text, Text2,
             DT_CALCRECT | DT_NOPREFIX | Tabs |
                 (ACol != 0 && Wrap ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE));
    const int TextW = std::min(Text2.Width(), MaxW), TextH = std::min(Text2.Height(), MaxH);
    int HintH = Cell.Height() - 2;
    // The hint grows to the text's height only when the handler changed MaxH. Otherwise it keeps
    // the cell's height less 2 pixels.
    if (MaxH != Cell.Height() - 2) HintH = std::max(HintH, TextH);
    TRect Hint(Cell.Left, Cell.Top, Cell.Left + TextW + 8, Cell.Top + std::max(HintH, 2));
    if (ACol == 0) Hint.Left = M.Left - 2, Hint.Right = M.Left - 2 + TextW + 8, Hint.Top -= 1;
    // Over the text where a right-to-left inspector shows it.
    Hint = ClientMirrored(Hint);
    const TRect ShownCell = ClientMirrored(Cell);
    // A hint that would pass the screen's edge ends at the cell's right edge instead.
    if (Screen && ClientToScreen(TPoint(Hint.Right - 1, 0)).X > Screen->Width()) {
        const int W = Hint.Width();
        Hint.Right = ShownCell.Right;
        Hint.Left = Hint.Right - W;
    }
    // The hint is shifted 1 pixel left and 2 pixels up from the cell's corner before it goes to
    // screen coordinates.
    TPoint TL = ClientToScreen(TPoint(Hint.Left - 1, Hint.Top - 2));
    const TRect Screened(TL.X, TL.Y, TL.X + Hint.Width(), TL.Y + Hint.Height());
    FHintWindow->ActivateHint(Screened, Text);
    // A single timer is made on first use and re-enabled for each hint, ticking every 250
    // milliseconds.
    if (!FHintTimer) {
        FHintTimer = new TTimer(this);
        FHintTimer->SetInterval(250);
        FHintTimer->OnTimer = [this](TObject* S) { HintTimer(S); };
    }
    FHintTimer->SetEnabled(true);
    FHintTicks = 0;
}

TdaInspectorHintWindow* TdaDataInspector::CreateHintWindow(TFont* AFont) {
    auto* W = new TdaInspectorHintWindow(this);
    W->SetColor(clInfoBk);
    W->Font()->Assign(AFont);
    W->Font()->SetColor(clInfoText);
    return W;
}

void TdaDataInspector::DoCreateHintWindow(THintWindow* HintWindow, TField* AField, const TRect& R,
                                          bool& WordWrap, int& MaxWidth, int& MaxHeight, bool& DoDefault) {
    if (OnCreateHintWindow)
        OnCreateHintWindow(this, HintWindow, AField, R, WordWrap, MaxWidth, MaxHeight, DoDefault);
}

// Each tick checks that the pointer is still in the hinted cell, widened by 1 pixel, and inside
// the client area.
void TdaDataInspector::HintTimer(TObject*) {
    TPoint P;
    GetCursorPos(P);
    P = ScreenToClient(P);
    TRect Cell = ClientMirrored(CellRect(FHintCell.X, FHintCell.Y));
    Cell.Left -= 1, Cell.Top -= 1, Cell.Right += 1, Cell.Bottom += 1;
    if (Cell.Contains(P) && ClientRect().Contains(P)) {
        // The hint lives HintHidePause / 250 ticks, but at least 16 ticks. A pause of 2500
        // milliseconds gives 10, so 16 are used, about 4 seconds.
        const int Limit = std::max((Application ? Application->HintHidePause() : 0) / 250, 16);
        if (++FHintTicks >= Limit) HideCellHint();
        return;
    }
    HideCellHint();
    // Once the pointer has left, the cell is forgotten, so coming back shows the hint again.
    FHintCell = {-1, -1};
}

void TdaDataInspector::HideCellHint() {
    FHintTicks = 0;
    if (FHintTimer) FHintTimer->SetEnabled(false);
    if (FHintWindow) {
        // The hint window is destroyed, not hidden. ShowCellHint creates a new one each time.
        delete FHintWindow;
        FHintWindow = nullptr;
    }
}

// ---- In-place editor
// ---------------------------------------------------------------------------------------

TdaDataInspectorEdit::TdaDataInspectorEdit(TComponent* AOwner)
    : TInplaceEdit(AOwner), FPicture(std::make_unique<TdaDBPicture>(nullptr)) {
    daInstallPictureValidator();
}

void TdaDataInspectorEdit::SetWordWrap(bool Value) {
    // The window wraps by its style: a window made the other way is made anew.
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    if (!HandleAllocated()) return;
    const bool HadFocus = Focused();
    RecreateWnd();
    if (HadFocus && CanFocus()) SetFocus();
}

void TdaDataInspectorEdit::CreateParams(TCreateParams& Params) {
    TInplaceEdit::CreateParams(Params);
    // The multiline flags are cleared and then set again. A borderless or word-wrapping editor
    // becomes multiline, which EM_SETRECTNP in BoundsChanged needs to take effect.
    Params.Style &= ~(ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL);
    if (BorderStyle() == Controls::bsNone || FWordWrap) Params.Style |= ES_MULTILINE;
    if (FWordWrap) {
        Params.Style |= ES_AUTOVSCROLL;
        Params.Style &= ~ES_AUTOHSCROLL;
    }
}

void TdaDataInspectorEdit::BoundsChanged() {
    if (ParentGrid) {
        const TRect R = BoundsRect();
        // Inside the inspector the editor is inset 1 pixel on the left and right and 1 pixel at
        // the bottom.
        SetBounds(R.Left + 1, R.Top, R.Width() - 2, R.Height() - 1);
    }
    if (!HandleAllocated() && Parent() && Parent()->HandleAllocated()) HandleNeeded();
    if (!HandleAllocated()) return;
    // The text area starts 1 pixel in, and the caret is scrolled back into view inside it.
    const TRect Loc(1, 1, Width() - 2, Height());
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&Loc));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TdaDataInspectorEdit::CMFontChanged(TMessage& Message) {
    TInplaceEdit::CMFontChanged(Message);
    FitTextAreaToFont();
}

bool TdaDataInspectorEdit::IsValidPictureValue(const String& S) {
    bool Pass = true;
    // Empty text and an editor without a mask pass. Only a complete match of the mask passes
    // otherwise.
    if (!S.empty() && HavePictureMask()) {
        TdaPictureValidator V(FPicture->PictureMask(), FPicture->AutoFill());
        String T = S;
        Pass = V.Picture(T, false) == prComplete;
    }
    // OnCheckValue sees the result and can overturn it, and its verdict is what is returned.
    if (ParentGrid && ParentGrid->OnCheckValue) ParentGrid->OnCheckValue(this, Pass);
    return Pass;
}

void TdaDataInspectorEdit::UpdateContents() {
    if (!ParentGrid) {
        TInplaceEdit::UpdateContents();
        return;
    }
    {
        // FProbeOnly is raised while the base class loads the text, and again below while the
        // editor's properties are adjusted.
        TFlagScope Probe(ParentGrid->FProbeOnly);
        TInplaceEdit::UpdateContents();
    }
    TdaInspectorItem* It = ParentGrid->ActiveItem();
    if (!It) return;
    TFlagScope Probe(ParentGrid->FProbeOnly);
    // The editor is read-only when the item or the inspector is, or when the value may not be
    // changed at present.
    SetReadOnly(It->ReadOnly || ParentGrid->ReadOnly || !ParentGrid->CanEditModify());
    TField* F = It->Field();
    // Blob fields always wrap, whatever the item's WordWrap setting.
    SetWordWrap(It->WordWrap || (F && F->IsBlob()));
    SetEnabled(It->Enabled);
    // A refresh keeps the focus, which is taken again: the dataset's mask checks the new row's
    // text as the first focus does.
    if (TakePicture(It) && Focused()) IsValidPictureValue(F->Text());
}

// Loads the editor's mask from the item, or from the dataset when the inspector is set to take it
// from there. It returns true only in the dataset case.
bool TdaDataInspectorEdit::TakePicture(TdaInspectorItem* It) {
    TField* F = It->Field();
    if (!ParentGrid->PictureMaskFromDataSet || !F || !F->DataSet()) {
        FPicture->Assign(It->Picture());
        FPicture->SetAllowInvalidExit(It->Picture()->AllowInvalidExit());
        return false;
    }
    // The dataset keeps the field's mask; a mask that is not the item's own never lets a
    // wrong value out.
    bool UseMask, AutoFill;
    String Mask;
    daGetPictureMask(F->DataSet(), F->FieldName(), true, UseMask, AutoFill, Mask);
    FPicture->SetPictureMask(Mask);
    FPicture->SetAutoFill(AutoFill);
    FPicture->SetAllowInvalidExit(false);
    return true;
}

void TdaDataInspectorEdit::DoEnter() {
    if (ParentGrid) {
        // The editor takes the inspector's font on each entry and checks the field's text against
        // a dataset mask.
        Font()->Assign(ParentGrid->Font());
        if (TdaInspectorItem* It = ParentGrid->ActiveItem(); It && TakePicture(It))
            IsValidPictureValue(It->Field()->Text());
    }
    TInplaceEdit::DoEnter();
}

// True means that the key leaves the editor for the inspector. False leaves it to the editor's own
// handling.
bool TdaDataInspectorEdit::HostSeesKey(Word Key, TShiftState Shift) {
    TdaDataInspector* G = ParentGrid;
    if (!G) return TInplaceEdit::HostSeesKey(Key, Shift);
    const bool Ctrl = Shift.Contains(ssCtrl);
    switch (Key) {
    case VK_TAB:
        return !Shift.Contains(ssAlt);
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        return true;
    case VK_RETURN:
        // Enter leaves the editor only when the inspector turns it into Tab.
        return G->Options().Contains(ovEnterToTab);
    case VK_HOME:
    case VK_END:
        // Home and End move the caret unless Ctrl is down.
        return Ctrl;
    case VK_LEFT:
    case VK_RIGHT:
        // The inspector folds the item, or hands the arrow to the grid it stands in; one it
        // leaves moves the caret here.
        return G->DataColumns() <= 1 && (Ctrl || !HostGridOf(G));
    default:
        return false;
    }
}

bool TdaDataInspectorEdit::HandKeyDownToHost(Word& Key, TShiftState Shift) {
    // A key that leaves the row acts from the inspector itself, with the focus.
    if (ParentGrid && Key != VK_LEFT && Key != VK_RIGHT && ParentGrid->CanFocus()) ParentGrid->SetFocus();
    return TInplaceEdit::HandKeyDownToHost(Key, Shift);
}

void TdaDataInspectorEdit::KeyDown(Word& Key, TShiftState Shift) {
    TdaDataInspector* G = ParentGrid;
    if (!G) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    switch (Key) {
    case VK_INSERT:
        // Shift+Insert pastes, so it is dropped when the value may not change. A plain Insert goes
        // to the inspector's own key handling.
        if (Shift.Contains(ssShift) && !G->CanEditModify()) {
            Key = 0;
            return;
        }
        if (Shift.Empty()) {
            G->KeyDown(Key, Shift);
            return;
        }
        break;
    case VK_DELETE:
        // Delete is dropped when the value may not change.
        if (!G->CanEditModify()) {
            Key = 0;
            return;
        }
        break;
    case VK_F2:
        // F2 is offered to OnKeyDown. Unless the handler replaces it, F2 only collapses the
        // selection to the caret, and the key is consumed.
        if (G->OnKeyDown) G->OnKeyDown(G, Key, Shift);
        if (Key == VK_F2) {
            SetSelLength(0);
            Key = 0;
        }
        return;
    default:
        break;
    }
    // A key the inspector has had through the table (Left or Right it left) is not told again.
    if (G->OnKeyDown && !HostSeesKey(Key, Shift)) G->OnKeyDown(G, Key, Shift);
    // A key still non-zero goes on to the mask edit's own key handling.
    if (Key) TCustomMaskEdit::KeyDown(Key, Shift);
}

void TdaDataInspectorEdit::KeyUp(Word& Key, TShiftState Shift) {
    // Enter's release is turned into Tab, to match what KeyDown and KeyPress do with its press.
    if (ParentGrid && Key == VK_RETURN && ParentGrid->Options().Contains(ovEnterToTab)) Key = VK_TAB;
    // After a Delete the remaining text is checked again, for OnCheckValue.
    if (Key == VK_DELETE && ParentGrid && ParentGrid->OnCheckValue) IsValidPictureValue(Text());
    TInplaceEdit::KeyUp(Key, Shift);
}

void TdaDataInspectorEdit::KeyPress(Char& Key) {
    // A check-box row has no editor: a key that still reaches this one belongs to the grid.
    if (ParentGrid && !Shown() && ParentGrid->IsCheckBoxRow(ParentGrid->Row())) {
        ParentGrid->KeyPress(Key);
        return;
    }
    if (ParentGrid && Key == u'\r' && ParentGrid->Options().Contains(ovEnterToTab)) Key = u'\t';
    // The grid first refuses a key for a value that may not change.
    TInplaceEdit::KeyPress(Key);
    if (!ParentGrid || !HavePictureMask()) return;
    if (Key == u'\b') {
        // The editor removes the character afterwards: the text it will leave is checked now.
        if (ParentGrid->OnCheckValue) {
            // Simulates the removal: with text "1234" and the caret at 2, the checked text is
            // "134".
            String Left = Text();
            if (const int Caret = SelStart(); Caret > 0 && Caret <= static_cast<int>(Left.size()))
                Left.erase(static_cast<std::size_t>(Caret - 1), 1);
            IsValidPictureValue(Left);
        }
        return;
    }
    // Other control characters pass unchanged, without a mask check.
    if (Key < 32) return;
    // Every character is checked where it is typed, over the selection.
    const String Old = Text();
    // Start and length are clamped into the text. With 5 characters, SelStart 7 becomes 5 with
    // length 0.
    const int L = int(Old.size()), S = std::clamp(SelStart(), 0, L), N = std::clamp(SelLength(), 0, L - S);
    // When one more character would pass MaxLength, the key is left to the normal handling. With
    // MaxLength 5, 5 characters and no selection, the check is 6 > 5.
    if (MaxLength() > 0 && L - N + 1 > MaxLength()) return;
    const TdaTypedPicture Typed =
        daPictureTyped(FPicture->PictureMask(), FPicture->AutoFill(), Old, S, N, Key);
    if (Typed.Result == prError) {
        // A key the mask rejects is beeped and dropped only when it is typed at the end. In the
        // middle of the text it is left to the normal handling.
        if (S + N < L) return;
        Key = 0;
        MessageBeep();
        return;
    }
    // For any other result the key is typed normally, and the text it will produce is checked.
    if (Typed.Result != prComplete && Typed.Result != prIncomplete) {
        if (ParentGrid->OnCheckValue) IsValidPictureValue(Old.substr(0, S) + Key + Old.substr(S + N));
        return;
    }
    const int NewLen = int(Typed.Text.size());
    SetText(Typed.Text);
    // When the whole text was replaced, the caret goes to the end. Otherwise it moves past the
    // growth, at least one place: from 2 characters to 4 with the caret at 2, it lands at 4.
    SetSelStart(N > 0 && N == L ? NewLen : std::min(NewLen, S + std::max(1, NewLen - L)));
    SetSelLength(0);
    Key = 0;
    // The new text is stored in the inspector as its edit text and written into the current cell.
    ParentGrid->FEditText = Text();
    ParentGrid->SetEditText(ParentGrid->Col(), ParentGrid->Row(), Text());
    // The editor is marked modified only for a complete value, or when no data is bound.
    if (Typed.Result == prComplete || !ParentGrid->FDataLink->Active()) SetModified(true);
    if (ParentGrid->OnCheckValue) IsValidPictureValue(Text());
}

void TdaDataInspectorEdit::WndProc(TMessage& Message) {
    if (Message.Msg == WM_LBUTTONDBLCLK && ParentGrid) {
        TInplaceEdit::WndProc(Message);
        // A double click in the editor also reaches the inspector's OnDblClick.
        if (ParentGrid->OnDblClick) ParentGrid->OnDblClick(ParentGrid);
        return;
    }
    if (Message.Msg == WM_PASTE && ParentGrid) {
        TInplaceEdit::WndProc(Message);
        ParentGrid->CanEditModify();
        return;
    }
    TInplaceEdit::WndProc(Message);
}

// ---- Default combo
// -----------------------------------------------------------------------------------------

TdaInspectorComboBox::TdaInspectorComboBox(TComponent* AOwner) : TdaDBComboBox(AOwner) {
    // The combo never takes the focus by Tab. The inspector places the focus on it.
    SetTabStop(false);
}

void TdaInspectorComboBox::WndProc(TMessage& Message) {
    // ClickTime is set by the inspector's MouseDown. A press inside the system's double-click time
    // after it becomes a double click, so the combo's first press counts as the first click of the
    // pair.
    if (Message.Msg == WM_LBUTTONDOWN && ClickTime && GetTickCount() - ClickTime < GetDoubleClickTime()) {
        ClickTime = 0;
        Message.Msg = WM_LBUTTONDBLCLK;
    }
    if (Message.Msg == WM_LBUTTONDBLCLK && Inspector && Inspector->OnDblClick) {
        TdaDBComboBox::WndProc(Message);
        Inspector->OnDblClick(Inspector);
        return;
    }
    TdaDBComboBox::WndProc(Message);
}

void TdaInspectorComboBox::DropDown() {
    TdaInspectorItem* It = Inspector ? Inspector->ActiveItem() : nullptr;
    // OnEditButtonClick replaces the list. Afterwards the combo's value is copied to the item only
    // if this combo is still the current editor. A down-arrow combo always copies it; any other
    // style copies it only when editing is allowed, and then also records it as the inspector's
    // edit text.
    if (It && It->OnEditButtonClick) {
        It->OnEditButtonClick(Inspector, It);
        if (Inspector->CurrentCustomEdit() == this) {
            if (ButtonStyle() == cbsDownArrow) {
                It->SetEditText(Value());
            } else if (Inspector->CanEditModify()) {
                It->SetEditText(Value());
                Inspector->FEditText = Value();
            }
        }
        return;
    }
    TdaDBComboBox::DropDown();
}

void TdaInspectorComboBox::CloseUp(bool Accept) {
    const bool Was = DroppedDown();
    TdaDBComboBox::CloseUp(Accept);
    TdaInspectorItem* It = Inspector ? Inspector->ActiveItem() : nullptr;
    // Only an accepted close of a list that was open writes a value. ItemChanged runs only when
    // the value really differs from the item's.
    if (!Was || !Accept || !It) return;
    const String V = GetComboValue(Text());
    if (V != It->EditText()) {
        It->SetEditText(V);
        It->ItemChanged();
    }
}
