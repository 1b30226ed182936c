// Keys and mouse of the data grid: record and column walking, insert, delete and cancel, title
// clicks and title drags that move columns, URL links, cell hints and the wheel.

#include "dataaware/grids/daDBGrid.h"
#include "dataaware/grids/daGridTitleMenu.h"

#include "dataaware/foundation/daByName.h"
#include "dataaware/foundation/daDrawUtils.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/Imm.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/Questions.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <utility>

namespace {
constexpr UINT_PTR DragTimerId = 1;
constexpr int DragTimerInterval = 100;
constexpr int HintInterval = 250;
} // namespace

void TdaCustomDBGrid::CreateParams(TCreateParams& Params) {
    TCustomGrid::CreateParams(Params);
    if (FShowVertScrollBar) Params.Style |= WS_VSCROLL;
}

void TdaCustomDBGrid::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_VSCROLL:
        WMVScroll(LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    case WM_HSCROLL:
        // A mirrored picture, or one over a background picture, is not shifted: it is painted
        // anew, once, after the scroll.
        if ((UseRightToLeftAlignment() || FPaintOptions->HaveBackgroundForDataCells()) &&
            LOWORD(Message.WParam) != SB_ENDSCROLL) {
            WMHScroll(Message);
            return;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // On an MDI child whose controls do not hold the focus, a click first brings the focus to
        // the grid; a click that cannot bring it is dropped.
        if (!ComponentState().Contains(csDesigning)) {
            TCustomForm* Form = GetParentForm(this);
            TWinControl* Active = Screen ? Screen->ActiveControl() : nullptr;
            if (Form && Form->FormStyle() == fsMDIChild && (!Active || GetParentForm(Active) != Form)) {
                if (HandleAllocated()) ::SetFocus(Handle());
                const HWND Now = GetFocus();
                const bool Arrived =
                    HandleAllocated() && Now != 0 &&
                    (Now == WindowHandle() || (InplaceEditor() && Now == InplaceEditor()->WindowHandle()));
                if (!Arrived) {
                    Message.Result = 0;
                    return;
                }
            }
        }
        break;
    case WM_LBUTTONUP: {
        // The release lets go of the mouse before the grid sees it: that is no lost capture.
        TFlagScope Releasing(FReleasingMouse);
        TCustomGrid::Dispatch(Message);
        return;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse (a dialog, a menu): a title press or drag ends unmoved.
        if (FDragPressed && !FReleasingMouse && HWND(Message.LParam) != WindowHandle()) CancelTitleDrag();
        break;
    case WM_TIMER:
        if (Message.WParam == DragTimerId) {
            TitleDragTimer();
            Message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TCustomGrid::Dispatch(Message);
}

// ---- Rows and columns -----------------------------------------------------------------------------

void TdaCustomDBGrid::PriorRow() {
    TDataSet* DS = FDataLink->DataSet();
    if (DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified() && DS->Eof()) {
        DS->Cancel();
    } else if (DS->Bof() && FDataLink->ActiveRecord() > 0) {
        FDataLink->SetActiveRecord(FDataLink->ActiveRecord() - 1);
        DS->Prior();
    } else {
        DS->Prior();
    }
}

void TdaCustomDBGrid::NextRow() {
    TDataSet* DS = FDataLink->DataSet();
    if (DS->State() == dsInsert && !DS->Modified() && !FDataLink->IsModified()) {
        if (!DS->Eof()) DS->Cancel();
        return;
    }
    // The buffered rows are a window on the current record, so a row below it at the end (a new
    // order can leave one there) is reached by Next as well.
    DS->Next();
    if (DS->Eof() && DS->CanModify() && FOptions.Contains(dgEditing) && FKeyOptions.Contains(dgAllowInsert) &&
        !FReadOnly && DS->State() == dsBrowse) {
        HideControls();
        DS->Append();
    }
}

int TdaCustomDBGrid::FirstSelectableCol() const {
    return FOptions.Contains(dgFixedEditable) || FReachingFixedCol ? FIndicatorOffset : FixedCols();
}

void TdaCustomDBGrid::SelectColumn(int DataCol) {
    if (FDataLink->Active()) FDataLink->UpdateRecord();
    const int Count = std::max(FDataLink->FieldCount(), 1);
    // The fixed data columns are reached only when they may be edited.
    const int Low = std::min(FirstSelectableCol() - FIndicatorOffset, Count - 1);
    DataCol = std::clamp(DataCol, std::max(Low, 0), Count - 1);
    const int Target = DataCol + FIndicatorOffset;
    if (Target == Col()) return;
    if (!FInColExit) {
        TFlagScope InExit(FInColExit);
        const int Before = Col();
        ColExit();
        if (Col() != Before) return;
    }
    HideEditor();
    SetCol(Target);
    const bool ReadOnlyColumn = FEditControlOptions.Contains(ecoDisableEditorIfReadOnly) &&
                                ColumnOfDataCol(DataCol) && ColumnOfDataCol(DataCol)->ReadOnly();
    if (FOptions.Contains(dgAlwaysShowEditor) && !SuppressShowEditor && !HasControlInCell(Col(), Row()) &&
        !IsMemoField(Col(), Row()) && !ReadOnlyColumn)
        ShowEditorIfAllowed();
    ColEnter();
}

void TdaCustomDBGrid::StepOutOfGrid(bool Forward) {
    // The form steps from its active control: the grid itself, not the editor or the cell's
    // control that has the focus inside it.
    if (!Focused() && CanFocus()) SetFocus();
    if (TWinControl* P = Parent()) P->Perform(WM_NEXTDLGCTL, Forward ? 0 : 1, 0);
}

void TdaCustomDBGrid::NextColumn(bool Forward) {
    // In the search row the search editor moves on, and stays open.
    if (SearchMode && FSearchEditor) {
        const int LastData = std::max(FDataLink->FieldCount() - 1, 0);
        ShowSearchEditor(std::clamp(FSearchEditor->Column + (Forward ? 1 : -1), 0, LastData));
        return;
    }
    const bool FixedEditable = FOptions.Contains(dgFixedEditable);
    const int Last = ColCount() - 1, First = FirstSelectableCol();
    const int Start = Col();
    int C = Start;
    for (int Guard = 0; Guard < 2 * ColCount() + 2; ++Guard) {
        if (Forward) {
            ++C;
            if (C > Last) {
                HideControls();
                if (FOptions.Contains(dgTabExitsOnLastCol)) {
                    StepOutOfGrid(true);
                    return;
                }
                NextRow();
                C = First;
                if (C == Start) {
                    if (Col() != C) SelectColumn(C - FIndicatorOffset);
                    return;
                }
            }
        } else {
            --C;
            if (C < First) {
                HideControls();
                if (FOptions.Contains(dgTabExitsOnLastCol)) {
                    StepOutOfGrid(false);
                    return;
                }
                PriorRow();
                C = Last;
            }
        }
        if (C == Start) return;
        if (C < int(FTabStops.size()) && FTabStops[size_t(C)]) {
            if (FixedEditable && Forward && C == FixedCols() && LeftCol() > C) C = LeftCol();
            if (FixedEditable && C < FixedCols()) {
                // A fixed column is made current directly; the scrolled part goes back to its start.
                if (FDataLink->Active()) FDataLink->UpdateRecord();
                HideControls();
                HideEditor();
                SetCol(C);
                ColEnter();
                if (FOptions.Contains(dgAlwaysShowEditor)) ShowEditorIfAllowed();
                SetLeftCol(FixedCols());
            } else {
                SelectColumn(C - FIndicatorOffset);
            }
            return;
        }
    }
}

void TdaCustomDBGrid::MoveCellControlOutOfSight() {
    // The row is about to change: the cell's control waits out of sight until the new current
    // cell is painted, so it never trails the old row.
    if (TWinControl* C = FCurrentCustomEdit; C && C->Parent() == this) C->SetLeft(ClientWidth() + 10);
}

void TdaCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0 || !FDataLink->Active()) return;
    TDataSet* DS = FDataLink->DataSet();
    if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) {
        MoveCellControlOutOfSight();
        if (!AcquireFocusForScroll()) return;
    }
    const bool Ctrl = Shift.Contains(ssCtrl);
    // A mirrored grid runs its columns from the right: Left goes on and Right goes back.
    if (!Ctrl && UseRightToLeftAlignment() && (Key == VK_LEFT || Key == VK_RIGHT))
        Key = Key == VK_LEFT ? VK_RIGHT : VK_LEFT;
    if (Ctrl) {
        switch (Key) {
        case VK_PRIOR:
        case VK_UP:
            DS->MoveBy(-FDataLink->ActiveRecord());
            break;
        case VK_NEXT:
        case VK_DOWN:
            DS->MoveBy(FDataLink->BufferCount() - FDataLink->ActiveRecord() - 1);
            break;
        case VK_END:
            DS->Last();
            break;
        case VK_HOME:
            DS->First();
            break;
        case VK_LEFT:
            SelectColumn(0);
            break;
        case VK_RIGHT:
            SelectColumn(FDataLink->FieldCount() - 1);
            break;
        case VK_DELETE:
            if (FKeyOptions.Contains(dgAllowDelete) && !FReadOnly && DS->CanModify() &&
                FOptions.Contains(dgEditing) && !(DS->Bof() && DS->Eof()) &&
                (!FOptions.Contains(dgConfirmDelete) ||
                 MessageDlg(daGridTexts::DeleteRecordQuestion, mtConfirmation, mbOKCancel, 0) == mrOk)) {
                DS->Delete();
                HideEditor();
            }
            break;
        default:
            return;
        }
        Key = 0;
        return;
    }
    const bool OneField = DS->FieldCount() == 1 || FOptions.Contains(dgRowSelect);
    switch (Key) {
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) NextColumn(!Shift.Contains(ssShift));
        break;
    case VK_RETURN:
        if (FKeyOptions.Contains(dgEnterToTab)) NextColumn(!Shift.Contains(ssShift));
        break;
    case VK_ESCAPE:
        FDataLink->Reset();
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        else if (OnCheckValue && Editor())
            Editor()->IsValidPictureValue(Editor()->Text());
        break;
    case VK_PRIOR:
        DS->MoveBy(-VisibleRowCount());
        break;
    case VK_NEXT:
        DS->MoveBy(VisibleRowCount());
        break;
    case VK_END:
        if (OneField)
            DS->Last();
        else
            SelectColumn(FDataLink->FieldCount() - 1);
        break;
    case VK_HOME:
        if (OneField)
            DS->First();
        else
            SelectColumn(0);
        break;
    case VK_LEFT:
        if (FOptions.Contains(dgRowSelect))
            PriorRow();
        else
            SelectColumn(SelectedIndex() - 1);
        break;
    case VK_UP:
        PriorRow();
        break;
    case VK_RIGHT:
        if (FOptions.Contains(dgRowSelect))
            NextRow();
        else if (FOptions.Contains(dgFixedEditable) && Col() == FixedCols() - 1)
            SelectColumn(LeftCol() -
                         FIndicatorOffset); // from the fixed part into the scrolled one as it shows
        else
            SelectColumn(SelectedIndex() + 1);
        break;
    case VK_DOWN:
        NextRow();
        break;
    case VK_INSERT:
        // A dataset that cannot take a record is left quietly, as Down on the last record leaves it.
        if (!FReadOnly && DS->CanModify() && FOptions.Contains(dgEditing) &&
            FKeyOptions.Contains(dgAllowInsert))
            DS->Insert();
        break;
    case VK_F2:
        // A memo cell and a control cell leave F2 to the grid that serves them.
        if (!SelectedField() || SelectedField()->IsBlob() || HasControlInCell(Col(), Row())) return;
        SetEditorMode(true);
        break;
    default:
        return;
    }
    // A key acted on leaves its characters to come (the other keys here type none): KeyPress
    // writes the record on Enter, a lookup list takes its value back on Escape, and OnKeyPress
    // sees Enter and Tab.
    LeaveKeyCharacters(Key);
}

void TdaCustomDBGrid::KeyPress(Char& Key) {
    const bool WasEnter = Key == u'\r';
    if (FKeyOptions.Contains(dgEnterToTab) && Key == u'\r') Key = u'\t';
    if (Key == u'\r' && !FOptions.Contains(dgAlwaysShowEditor) && FDataLink->Active())
        FDataLink->UpdateRecord();
    // OnKeyPress sees Enter and Tab too; the column walk itself is the key-down's.
    TCustomGrid::KeyPress(Key);
    if (WasEnter && !FOptions.Contains(dgAlwaysShowEditor) && !CanEditShow()) SetEditorMode(false);
    if (Key == u'\t' || Key == u'\r') Key = 0;
}

// ---- Mouse ------------------------------------------------------------------------------------------

void TdaCustomDBGrid::PressTitle(int X, int Y, int ACol, int ARow) {
    // A title is a button with TitleButtons, and also while the title menu is on, whose title
    // click may sort by the column.
    if ((!FTitleButtons && !FTitleMenuAttributes->TitleMenuEnabled()) || ARow != 0 ||
        ACol < FIndicatorOffset || ComponentState().Contains(csDesigning))
        return;
    FTitleClickColumn = ACol;
    TitleClickRow = ARow;
    TitleClickGroupTitle = false;
    if (!ColumnOfDataCol(ACol - FIndicatorOffset)->GroupName().empty()) {
        TRect Own;
        TitleCellRect(ACol, 0, Own, false);
        TitleClickGroupTitle = Y < Own.Top;
    }
    (void)X;
    InvalidateTitles();
}

bool TdaCustomDBGrid::AllowColResize(int Column) {
    bool Accept = true;
    if (OnAllowColResize) OnAllowColResize(this, Column, Accept);
    return Accept;
}

void TdaCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    MousePress(Button, Shift, X, Y);
    // The first press of a double-click on a rich-text cell comes here; by the second the cell's
    // rich edit lies over the cell and gets that one as a plain press: it learns when this one
    // came, and makes the pair its double-click. Only a left press begins one; another button's
    // ends the one a left press began.
    TWinControl* C = nullptr;
    if (!IsCustomEditCell(Col(), Row(), C)) C = FCurrentCustomEdit;
    if (C && daIsKindOf(C, u"TdaDBRichEdit"))
        if (auto* Rich = dynamic_cast<TdaCustomRichEdit*>(C))
            Rich->ClickTime = Button == mbLeft ? static_cast<int>(GetTickCount()) : 0;
}

void TdaCustomDBGrid::MousePress(TMouseButton Button, TShiftState Shift, int X, int Y) {
    FSizingIndex = -1;
    FPriorSizingWidth = 0;
    FreeHintWindow();
    if (IsDoubleClick(Button, Shift)) {
        // A double click at a title's right edge sizes the column to its content instead.
        bool Sized = false;
        if (FOptions.Contains(dgDblClickColSizing) && FOptions.Contains(dgTitles)) {
            const int Near = X + (UseRightToLeftAlignment() ? 5 : -5);
            const TGridCoord Left = MouseCoord(Near, Y);
            if (Left.Y == 0 && Left.X >= FIndicatorOffset) {
                TRect Title;
                TitleCellRect(Left.X, 0, Title, true);
                if (!Title.IsEmpty() && Title.Right - ClientMirroredX(Near) <= 8) {
                    AutoSizeColumn(Left.X);
                    Sized = true;
                }
            }
        }
        if (AcquireFocusForScroll() && !Sized) TCustomGrid::DblClick();
        return;
    }
    TGridState Sizing;
    int Index, SizingPos, Ofs;
    CalcSizingState(X, Y, Sizing, Index, SizingPos, Ofs);
    // A refused column sizing takes the press all the same: a title pressed on its border is
    // neither clicked nor dragged.
    if (Sizing == gsColSizing && !AllowColResize(Index)) {
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    if (Sizing != gsNormal) {
        if (Sizing == gsColSizing) {
            FSizingIndex = Index;
            FPriorSizingWidth = ColWidths(Index);
        } else if (Sizing == gsRowSizing && FOptions.Contains(dgRowResize)) {
            FSizingIndex = Index;
        }
        // The column the border belongs to, as the width-changed event reports it; kept in Patch[2]
        // so that an application can read it too.
        if (auto* Published = dynamic_cast<TdaDBGrid*>(this))
            Published->Patch[2] = Variant(MouseCoord(UseRightToLeftAlignment() ? X + 8 : X - 8, Y).X);
        if (FDataLink->Active()) FDataLink->UpdateRecord();
        TCustomGrid::MouseDown(Button, Shift, X, Y);
        return;
    }
    const TGridCoord Cell = MouseCoord(X, Y);
    if (Cell.X < 0 || Cell.Y < 0) {
        AcquireFocusForScroll();
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    if (Cell.Y < FTitleOffset) {
        AcquireFocusForScroll();
        if (Cell.X >= FIndicatorOffset && FShowSearchRow) {
            TRect Search;
            SearchCellRect(Cell.X, Cell.Y, Search);
            if (Y >= Search.Top) {
                HideControls();
                ShowSearchEditor(Cell.X - FIndicatorOffset);
                if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
                return;
            }
        }
        if (Button == mbLeft && PopupTitleMenu(X, Y, Cell.X)) {
            if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
            return;
        }
        if (Button == mbLeft) {
            PressTitle(X, Y, Cell.X, Cell.Y);
            if (TCustomGrid::Options().Contains(goColMoving) && Cell.X >= FixedCols()) {
                FDragPressed = true;
                FDragStart = TPoint{X, Y};
                FDragCol = Cell.X;
                ClickedOnGroupName = false;
                ClickedOnGroupChild = false;
                if (!ColumnOfDataCol(Cell.X - FIndicatorOffset)->GroupName().empty()) {
                    TRect Own;
                    TitleCellRect(Cell.X, 0, Own, false);
                    ClickedOnGroupName = Y < Own.Top;
                    ClickedOnGroupChild = !ClickedOnGroupName;
                }
                SetCaptureControl(this);
            }
            // The title's pushed look and the column drag end with the press, whichever way:
            // ended otherwise than by its release, nothing is clicked or moved.
            if (FTitleClickColumn >= 0 || FDragPressed)
                ArmPressEnd(this, [this] {
                    if (FTitleClickColumn < 0 && !FDragPressed) return;
                    if (FDragPressed && GetCaptureControl() == this) SetCaptureControl(nullptr);
                    TitleClickRow = -1;
                    CancelTitleDrag();
                });
        }
        if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
        return;
    }
    if (Cell.X >= FIndicatorOffset || Cell.X < FixedCols()) {
        if (FDataLink->Active()) {
            TDataSet* DS = FDataLink->DataSet();
            const bool SameCell = Cell.X == Col() && Cell.Y == Row();
            const int LeftBefore = LeftCol();
            if (SameCell && Button != mbRight && !HasControlInCell(Cell.X, Cell.Y) &&
                !IsMemoField(Cell.X, Cell.Y) && Cell.X >= FIndicatorOffset)
                ShowEditorIfAllowed();
            const bool RowChange = Cell.Y != Row();
            // On another row the editor waits for the record to move; on this row the column
            // walk shows it where the grid always shows one.
            const bool HeldBefore = SuppressShowEditor;
            if (RowChange) SuppressShowEditor = true;
            TScopeExit Release([&] { SuppressShowEditor = HeldBefore; });
            // The column walk and the record move make one cell change, told once below.
            DisableCellChangedEvent = true;
            TScopeExit Lower([&] { DisableCellChangedEvent = false; });
            if (AcquireFocusForScroll()) {
                // The button held beyond the rows or columns scrolls them on a timer.
                if (Button == mbLeft) BeginSelecting();
                if (!FOptions.Contains(dgRowSelect) && Cell.X >= FIndicatorOffset &&
                    (Cell.X >= FixedCols() || FOptions.Contains(dgFixedEditable)))
                    SelectColumn(Cell.X - FIndicatorOffset);
                if (RowChange) DS->MoveBy(Cell.Y - Row());
                DisableCellChangedEvent = false;
                if (!SameCell) DoCellChanged();
                const String Type =
                    Cell.X < int(FCacheColInfo.size()) ? FCacheColInfo[size_t(Cell.X)].ControlType : String();
                if (Button == mbLeft && Type == u"URL-Link" && SelectedField()) {
                    String Display, Link;
                    GetURLLink(SelectedField()->AsString(), Display, Link);
                    bool UseDefault = true;
                    DoURLOpen(Link, SelectedField(), UseDefault);
                    if (UseDefault) {
                        const int At = Pos(u"@", Link), Dot = LastDelimiter(u".", Link);
                        if (Pos(u"MAILTO:", UpperCase(Link)) == 0 && At > 1 && Dot > At)
                            Link = u"MailTo:" + Link;
                        if (OpenURL) OpenURL(Link);
                    }
                }
                if (FOptions.Contains(dgMultiSelect) && !IsSelectedCheckBoxColumn(Cell.X)) {
                    const TBookmark Before = DS->GetBookmark();
                    if (Shift.Contains(ssCtrl) || Shift.Contains(ssShift)) {
                        if (IsSelected())
                            UnselectRecord();
                        else
                            SelectRecord();
                    } else if (FMultiSelectOptions.Contains(msoAutoUnselect) && Button == mbLeft) {
                        UnselectAll();
                        SelectRecord();
                    }
                    if (FMultiSelectOptions.Contains(msoShiftSelect) &&
                        (Shift.Contains(ssCtrl) || Shift.Contains(ssShift) ||
                         FMultiSelectOptions.Contains(msoAutoUnselect))) {
                        ShiftSelectMode = true;
                        DS->CheckBrowseMode();
                        if (DS->GetBookmark() == Before) ShiftSelectBookmark = DS->GetBookmark();
                    }
                }
            }
            DisableCellChangedEvent = false;
            InvalidateCell(Col(), Row());
            if (!SameCell && LeftCol() == LeftBefore && !Shift.Contains(ssCtrl))
                ForwardClickToCellControl(X, Y);
        }
    }
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TdaCustomDBGrid::ForwardClickToCellControl(int X, int Y) {
    // The cell is painted now, so that its control lies over it and the press is not lost.
    if (HandleAllocated()) Update();
    TWinControl* C = FCurrentCustomEdit;
    if (!C || !C->Visible() || C->ClassName() == u"TCustomEdit") return;
    const TPoint P = C->ScreenToClient(ClientToScreen(TPoint{X, Y}));
    for (int I = 0; I < C->ControlCount(); ++I) {
        auto* Child = dynamic_cast<TWinControl*>(C->Controls(I));
        if (!Child || !Child->Visible() || !Child->BoundsRect().Contains(P)) continue;
        const LPARAM At = PointToLParam(TPoint{P.X - Child->Left(), P.Y - Child->Top()});
        Child->Perform(WM_LBUTTONDOWN, MK_LBUTTON, At);
        Child->Perform(WM_LBUTTONUP, 0, At);
        return;
    }
    // An edit takes its own clicks once it has the focus; anything else gets this one.
    if (!dynamic_cast<TCustomEdit*>(C)) C->Perform(WM_LBUTTONDOWN, MK_LBUTTON, PointToLParam(P));
}

void TdaCustomDBGrid::MouseMove(TShiftState Shift, int X, int Y) {
    FLastMousePos = TPoint{X, Y};
    if (FDragPressed) {
        if (!FDragging) {
            if (std::abs(X - FDragStart.X) <= 2 && std::abs(Y - FDragStart.Y) <= 2) return;
            StartTitleDrag(X, Y);
        }
        TitleDragMove(X, Y);
        return;
    }
    TCustomGrid::MouseMove(Shift, X, Y);
    HandleMouseMotion(Shift, X, Y);
}

void TdaCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (FDragPressed) {
        if (GetCaptureControl() == this) SetCaptureControl(nullptr);
        FDragPressed = false;
        if (FDragging) {
            EndTitleDrag(X, Y);
            if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
            return;
        }
    }
    const TGridState State = GridState();
    TCustomGrid::MouseUp(Button, Shift, X, Y);
    if (State == gsColSizing && OnColWidthChanged) {
        const auto* Published = dynamic_cast<TdaDBGrid*>(this);
        const bool Recorded = Published && Published->Patch[2].VarType() == varInt64;
        OnColWidthChanged(this, Recorded ? Published->Patch[2].AsInteger() : FSizingIndex);
    }
    if (State == gsRowSizing && FSizingIndex >= 0 && FOptions.Contains(dgRowResize) &&
        dynamic_cast<TdaDBGrid*>(this))
        ApplyDraggedRowHeight(FSizingIndex);
    if (FTitleClickColumn >= 0) {
        const TGridCoord Cell = MouseCoord(X, Y);
        const int Pressed = FTitleClickColumn;
        const bool Group = TitleClickGroupTitle;
        FTitleClickColumn = -1;
        TitleClickRow = -1;
        TitleClickGroupTitle = false;
        InvalidateTitles();
        if (Cell.X == Pressed && Cell.Y == 0 && !SkipTitleButtonClick &&
            FDataLink->Fields(Pressed - FIndicatorOffset)) {
            TdaColumn* C = ColumnOfDataCol(Pressed - FIndicatorOffset);
            TRect Own;
            TitleCellRect(Pressed, 0, Own, false);
            if (!C->GroupName().empty() && Group && Y < Own.Top)
                DoTitleButtonClick(C->GroupName());
            else if (!FShowSearchRow || Y < Own.Bottom)
                DoTitleButtonClick(C->FieldName());
        }
    }
    SkipTitleButtonClick = false;
    FSizingIndex = -1;
}

void TdaCustomDBGrid::TimedScroll(TGridScrollDirections Direction) {
    using enum Grids::TGridScrollDirection;
    if (!FDataLink->Active()) return;
    if (Direction.Contains(sdUp)) FDataLink->DataSet()->MoveBy(-(FDataLink->ActiveRecord() + 1));
    if (Direction.Contains(sdDown))
        FDataLink->DataSet()->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    Direction.Exclude(sdUp);
    Direction.Exclude(sdDown);
    if (!Direction.Empty()) TCustomGrid::TimedScroll(Direction);
}

// ---- Title drag ---------------------------------------------------------------------------------------

void TdaCustomDBGrid::StartTitleDrag(int X, int Y) {
    FDragging = true;
    SkipTitleButtonClick = true;
    FTitleClickColumn = -1;
    TitleClickGroupTitle = false;
    TRect R;
    DragTitleCellRect(FDragCol, R, FDragStart.Y);
    // The image never reaches over the indicator and the vertical bar.
    int Room = Width() - 10;
    if (HandleAllocated() && (GetWindowLong(Handle(), GWL_STYLE) & WS_VSCROLL))
        Room -= GetSystemMetrics(SM_CXVSCROLL);
    if (FOptions.Contains(dgIndicator)) Room -= ColWidths(0) + 2;
    const int W = std::max(1, std::min(R.Width(), Room));
    DrawTitleDragImage(R, W);
    FDragImageRect = TRect(R.Left, R.Top + FDragVertOffset, R.Left + W, R.Top + FDragVertOffset + R.Height());
    FDragImageLeft = R.Left;
    FDragTarget = -1;
    FDragLast = TPoint{X, Y};
    if (HandleAllocated()) SetTimer(WindowHandle(), DragTimerId, DragTimerInterval);
    InvalidateTitles();
}

void TdaCustomDBGrid::DrawTitleDragImage(const TRect& R, int W) {
    FDragImage = std::make_unique<TBitmap>(W, std::max(1, R.Height()));
    TCanvas* C = FDragImage->Canvas();
    C->Brush()->SetColor(FTitleColor);
    C->FillRect(TRect(0, 0, W, std::max(1, R.Height())));
    // The cells draw where the grid lays them out; the bitmap's origin sits on the title's corner,
    // and a right-to-left title is mirrored there as the grid shows it.
    const bool Mirror = UseRightToLeftAlignment();
    if (Mirror) C->SetMirrorWidth(W);
    C->SetWindowOrg(TPoint{R.Left, R.Top});
    FDrawingDragImage = true;
    TScopeExit Drawn([this, C, Mirror] {
        FDrawingDragImage = false;
        C->SetWindowOrg(TPoint{0, 0});
        if (Mirror) C->SetMirrorWidth(0);
    });
    const TGridDrawState Fixed{gdFixed};
    if (!ClickedOnGroupName) {
        TRect Cell;
        TitleCellRect(FDragCol, 0, Cell, true);
        DrawCell(FDragCol, 0, Cell, Fixed);
        return;
    }
    // A group band: each member's title below the band, laid out from the band's left edge
    // (members scrolled out of view too), then the band over them all.
    int E, S;
    TRect Band;
    GroupNameCellRect(FDragCol, 0, Band, false, E, S);
    const int Line = FOptions.Contains(dgColLines) ? 1 : 0;
    int X = Band.Left;
    for (int Cl = S; Cl <= E; ++Cl) {
        const TRect Cell(X, R.Top, X + ColWidths(Cl), R.Bottom);
        DrawCell(Cl, 0, Cell, Fixed);
        X = Cell.Right + Line;
    }
    TRect Own;
    TitleCellRect(FDragCol, 0, Own, true);
    TRect Cell(Own.Left, R.Top, Own.Right, R.Bottom);
    DrawCell(FDragCol, 0, Cell, Fixed);
    // Dark and light lines part the band from the titles and the titles from each other.
    const int Half = R.Top + R.Height() / 2;
    HLine(Band.Left, Band.Right, Half - 1, clBtnShadow);
    HLine(Band.Left, Band.Right, Half, clBtnHighlight);
    X = Band.Left;
    for (int Cl = S; Cl <= E; ++Cl) {
        X += ColWidths(Cl);
        if (Cl < E) {
            VLine(X - 1 + Line, Half, R.Bottom, clBtnShadow);
            VLine(X + Line, Half, R.Bottom, clBtnHighlight);
        }
        X += Line;
    }
}

int TdaCustomDBGrid::DropTarget(int X) const {
    const int Y = FOptions.Contains(dgTitles) ? RowHeights(0) - 1 : 0;
    TGridCoord Cell = MouseCoord(std::clamp(X, 0, ClientWidth() - 1), std::max(Y, 0));
    int Target = Cell.X;
    if (Target < 0) Target = ColCount() - 1;
    return std::clamp(Target, FixedCols(), ColCount() - 1);
}

int TdaCustomDBGrid::MarkerTarget(int X) const {
    int Target = DropTarget(X);
    auto Group = [&](int Cl) {
        return Cl >= FIndicatorOffset ? ColumnOfDataCol(Cl - FIndicatorOffset)->GroupName() : String();
    };
    const String G = Group(FDragCol);
    TRect R;
    if (ClickedOnGroupChild) return Group(Target) == G && Target != FDragCol ? Target : -1;
    if (ClickedOnGroupName) {
        int E, S;
        GroupNameCellRect(FDragCol, 0, R, false, E, S);
        if (Target >= S && Target <= E) return -1;
        if (!Group(Target).empty()) {
            int TE, TS;
            GroupNameCellRect(Target, 0, R, false, TE, TS);
            Target = Target > FDragCol ? TE : TS;
        }
        return Target;
    }
    if (Target == FDragCol) return -1;
    if (!Group(Target).empty()) {
        // A plain title lands at the group's edge, as the drop puts it.
        int E, S;
        GroupNameCellRect(Target, 0, R, false, E, S);
        Target = FDragDirection > 0 || Target > FDragCol ? E : S;
    }
    return Target;
}

void TdaCustomDBGrid::TitleDragMove(int X, int Y) {
    const int DX = X - FDragLast.X;
    if (DX != 0) FDragDirection = DX > 0 ? 1 : -1;
    FDragLast = TPoint{std::clamp(X, 0, ClientWidth()), std::clamp(Y, 0, ClientHeight())};
    InvalidateDragImage();
    // The image follows the mouse in the columns' own order: mirrored, a move left is a move on.
    const int Moved = ClientMirroredX(X) - ClientMirroredX(FDragStart.X);
    // The image keeps its offset from the mouse as at the press: a band's image starts where the
    // band starts, which may lie left of the pressed column.
    OffsetRect(FDragImageRect, FDragImageLeft + Moved - FDragImageRect.Left, 0);
    const int Target = MarkerTarget(X);
    if (Target != FDragTarget) InvalidateTitleStrip();
    FDragTarget = Target;
    InvalidateDragImage();
    if (HandleAllocated()) Update();
}

void TdaCustomDBGrid::InvalidateTitleStrip() {
    if (!HandleAllocated() || !FOptions.Contains(dgTitles)) return;
    const int Left = FIndicatorOffset > 0 ? ColWidths(0) : 0;
    const TRect R = ClientMirrored(TRect(Left, 0, ClientWidth(), RowHeights(0)));
    InvalidateRect(WindowHandle(), &R, false);
}

void TdaCustomDBGrid::InvalidateDragImage() {
    if (!HandleAllocated()) return;
    const TRect R = ClientMirrored(FDragImageRect);
    InvalidateRect(WindowHandle(), &R, false);
}

void TdaCustomDBGrid::TitleDragTimer() {
    if (!FDragging) return;
    const int Right = ClientWidth();
    const TRect FirstScrolled = CellRect(LeftCol(), 0);
    // Where the mouse is and goes in the columns' own order: mirrored, the far end is the left.
    const int Last = ClientMirroredX(FDragLast.X);
    const int Direction = UseRightToLeftAlignment() ? -FDragDirection : FDragDirection;
    if (Direction > 0 && Last >= Right - 10) {
        TGridDrawInfo D;
        CalcDrawInfo(D);
        if (D.Horz.LastFullVisibleCell < ColCount() - 1) SetLeftCol(LeftCol() + 1);
    } else if (Direction < 0 && !FirstScrolled.IsEmpty() && Last <= FirstScrolled.Left + 10) {
        if (LeftCol() > FixedCols()) SetLeftCol(LeftCol() - 1);
    }
    FDragTarget = MarkerTarget(FDragLast.X);
    InvalidateTitleStrip();
    InvalidateDragImage();
}

void TdaCustomDBGrid::StopShowingTitleDrag() {
    if (HandleAllocated()) KillTimer(WindowHandle(), DragTimerId);
    InvalidateDragImage();
    InvalidateTitleStrip();
    FDragImage.reset();
    FDragging = false;
    FDragTarget = -1;
}

void TdaCustomDBGrid::EndTitleDrag(int X, int) {
    StopShowingTitleDrag();
    const int Target = DropTarget(X);
    const int From = FDragCol;
    FDragCol = -1;
    FTitleClickColumn = -1;
    if (Target != From) {
        const bool Grouped =
            ClickedOnGroupName || ClickedOnGroupChild ||
            (Target >= FIndicatorOffset && !ColumnOfDataCol(Target - FIndicatorOffset)->GroupName().empty());
        if (Grouped)
            DropTitleOnGroup(From, Target);
        else
            MoveColumnTo(From, Target);
    }
    InvalidateTitles();
    Invalidate();
}

void TdaCustomDBGrid::CancelTitleDrag() {
    FDragPressed = false;
    if (FDragging) StopShowingTitleDrag();
    FDragCol = -1;
    FTitleClickColumn = -1;
    TitleClickGroupTitle = false;
    SkipTitleButtonClick = false;
    InvalidateTitles();
}

void TdaCustomDBGrid::MoveColumnTo(int From, int To) {
    if (From == To) return;
    MoveColumn(From, To);
}

void TdaCustomDBGrid::DropTitleOnGroup(int From, int To) {
    auto Group = [&](int C) {
        return C >= FIndicatorOffset ? ColumnOfDataCol(C - FIndicatorOffset)->GroupName() : String();
    };
    const String G = Group(From);
    if (ClickedOnGroupChild) {
        // A member moves only within its own group.
        if (Group(To) == G) MoveColumnTo(From, To);
        return;
    }
    if (ClickedOnGroupName) {
        int E, S;
        TRect R;
        GroupNameCellRect(From, 0, R, false, E, S);
        // The target in another group snaps to that group's near edge.
        if (!Group(To).empty() && Group(To) != G) {
            int TE, TS;
            GroupNameCellRect(To, 0, R, false, TE, TS);
            To = To > From ? TE : TS;
        }
        const int Size = E - S + 1;
        if (To > E) {
            for (int I = 0; I < Size; ++I)
                MoveColumnTo(S, To);
        } else if (To < S) {
            for (int I = 0; I < Size; ++I)
                MoveColumnTo(S + I, To + I);
        }
        return;
    }
    // A plain title dropped into a group lands at the group's edge so that groups are not split.
    int E, S;
    TRect R;
    GroupNameCellRect(To, 0, R, false, E, S);
    MoveColumnTo(From, FDragDirection > 0 || To > From ? E : S);
}

// ---- Hints, links and wheel -----------------------------------------------------------------------------

void TdaCustomDBGrid::ClearURLPaint() {
    FURLLinkActive = false;
    if (URLLinkActiveCol >= 0) {
        SetCursor(FSavedCursor);
        if (URLLinkActiveRow >= FTitleOffset) InvalidateCell(URLLinkActiveCol, URLLinkActiveRow);
    }
    URLLinkActiveCol = URLLinkActiveRow = -1;
}

void TdaCustomDBGrid::FreeHintWindow() {
    FHintTimerCount = 0;
    delete FHintWindow;
    FHintWindow = nullptr;
    if (FHintTimer) FHintTimer->SetEnabled(false);
}

TdaGridHintWindow* TdaCustomDBGrid::NewHintWindow(TField* Field) {
    auto* Hint = new TdaGridHintWindow(this);
    Hint->SetColor(clInfoBk);
    Hint->Font()->Assign(Font());
    Hint->Font()->SetColor(clInfoText);
    Hint->Field = Field;
    return Hint;
}

void TdaCustomDBGrid::HandleMouseMotion(TShiftState, int X, int Y) {
    const TGridCoord Cell = MouseCoord(X, Y);
    // URL links: the hand over a link cell, the saved cursor elsewhere.
    const bool LinkCell = Cell.X >= FIndicatorOffset && Cell.Y >= FTitleOffset && FDataLink->Active() &&
                          Cell.X < int(FCacheColInfo.size()) &&
                          FCacheColInfo[size_t(Cell.X)].ControlType == u"URL-Link";
    if (!LinkCell) {
        if (FURLLinkActive) ClearURLPaint();
    } else if (Cell.X != URLLinkActiveCol || Cell.Y != URLLinkActiveRow) {
        if (Cursor() != crHandPoint) FSavedCursor = Cursor();
        SetCursor(crHandPoint);
        FURLLinkActive = true;
        if (URLLinkActiveCol >= 0) InvalidateCell(URLLinkActiveCol, URLLinkActiveRow);
        URLLinkActiveCol = Cell.X;
        URLLinkActiveRow = Cell.Y;
        InvalidateCell(Cell.X, Cell.Y);
    }
    // Under themes the title (or group band) under the mouse lights up.
    if (daThemesActive(this)) {
        bool OverBand = false, OverChild = false;
        if (Cell.Y == 0 && FOptions.Contains(dgTitles) && Cell.X >= FIndicatorOffset) {
            TRect Own;
            TitleCellRect(Cell.X, 0, Own, false);
            if (Y >= Own.Top && Y < Own.Bottom)
                OverChild = true;
            else if (Y < Own.Top)
                OverBand = true;
        }
        const int TrackX = OverBand || OverChild ? Cell.X : -1;
        const int TrackY = OverBand || OverChild ? 0 : -1;
        if (TrackX != titleLastMouseX || TrackY != titleLastMouseY || OverBand != MouseOverGroupTitle ||
            OverChild != MouseOverGroupChild) {
            titleLastMouseX = TrackX;
            titleLastMouseY = TrackY;
            MouseOverGroupTitle = OverBand;
            MouseOverGroupChild = OverChild;
            InvalidateTitles();
        }
    }
    // Cell hints for texts that do not fit.
    if (!FOptions.Contains(dgShowCellHint) || !FDataLink->Active()) return;
    if (Cell.X == lastMouseX && Cell.Y == lastMouseY) return;
    lastMouseX = Cell.X;
    lastMouseY = Cell.Y;
    FreeHintWindow();
    delete FHintTimer;
    FHintTimer = nullptr;
    // The current cell shows its own text in its editor or its in-cell control.
    if (Cell.X == Col() && Cell.Y == Row() &&
        ((InplaceEditor() && InplaceEditor()->Shown()) ||
         (dynamic_cast<TdaDBGrid*>(this) && FCurrentCustomEdit && FCurrentCustomEdit->Visible())))
        return;
    if (Cell.X < FIndicatorOffset || Cell.Y < FTitleOffset ||
        Cell.Y - FTitleOffset >= FDataLink->RecordCount())
        return;
    const int DataCol = Cell.X - FIndicatorOffset;
    TField* Field = FDataLink->Fields(DataCol);
    if (!Field) return;
    String Text;
    bool Mapped = false;
    TBitmap Measure(1, 1);
    TCanvas* MC = Measure.Canvas();
    MC->Font()->Assign(Cell.X < FixedCols() ? FTitleFont.get() : Font());
    {
        TActiveRecordScope Scope(*FDataLink, Cell.Y - FTitleOffset + FRowOffset);
        if (Field->IsBlob() && !IsMemoField(Cell.X, Cell.Y)) return;
        FieldMappedText = false;
        Text = GetFieldValue(DataCol);
        Mapped = FieldMappedText;
        // The text is measured, and shown, in the font the cell's colour event gives it; what
        // the event tells the painter of its last cell stays as it was.
        if (!Text.empty()) {
            const bool Changed = ChangedBrushColor, White = IsWhiteBackground;
            MC->Brush()->SetColor(Cell.X < FixedCols() ? FTitleColor : Color());
            DoCalcCellColorsDetect(Field, Cell.X < FixedCols() ? TGridDrawState{gdFixed} : TGridDrawState{},
                                   MC->Brush(), MC->Font(), false);
            ChangedBrushColor = Changed;
            IsWhiteBackground = White;
        }
    }
    if (Text.empty()) return;
    const TRect CellR = CellRect(Cell.X, Cell.Y);
    TRect M(0, 0, std::max(1, CellR.Width() - 4), 0);
    Cardinal Flags = DT_CALCRECT | DT_NOPREFIX;
    if (FOptions.Contains(dgWordWrap)) Flags |= DT_WORDBREAK | DT_EDITCONTROL;
    if (Text.find(u'\t') != String::npos) Flags |= DT_EXPANDTABS;
    DrawText(MC, Text, M, Flags);
    // The published grid's flag 11 shows the hint for a text that fits as well.
    if (M.Width() < CellR.Width() - 1 && M.Height() <= CellR.Height() && !PatchFlag(11)) return;
    FHintWindow = NewHintWindow(Field);
    // The hint writes in the font the cell was measured in.
    FHintWindow->Font()->Assign(MC->Font());
    FHintWindow->Font()->SetColor(clInfoText);
    FHintTimer = new TTimer(this);
    FHintTimer->SetInterval(HintInterval);
    FHintTimer->OnTimer = [this](TObject* Sender) { HintTimerTick(Sender); };
    FHintTimer->SetEnabled(true);
    // A mapped text stands at the left, as in its cell.
    FHintWindow->Alignment = Mapped ? taLeftJustify : FieldAlignment(Field);
    bool WordWrap = true, DoDefault = true;
    int MaxHeight = CellR.Height() - 2;
    int MaxWidth = Screen ? Screen->Width() : 1024;
    const int OrigMaxHeight = MaxHeight;
    // The handler may give the hint a text of its own.
    FHintWindow->SetCaption(Text);
    DoCreateHintWindow(FHintWindow, Field, CellR, WordWrap, MaxWidth, MaxHeight, DoDefault);
    Text = FHintWindow->Caption();
    FHintWindow->WordWrap = WordWrap;
    MaxWidth = std::max(MaxWidth, CellR.Width() - 4);
    if (!DoDefault) return;
    TRect R = CellR;
    R.Bottom -= 2;
    TRect Need(0, 0, MaxWidth, MaxHeight);
    DrawText(MC, Text, Need, DT_CALCRECT | DT_NOPREFIX | (WordWrap ? DT_WORDBREAK : 0));
    const int W = std::min(Need.Width(), MaxWidth);
    const int H = std::min(Need.Height(), MaxHeight);
    if (MaxHeight != OrigMaxHeight) R.Bottom = std::max(R.Top + H, R.Bottom);
    if (FHintWindow->Alignment != taLeftJustify) {
        R.Left = R.Right - W - 8;
    } else {
        // One that would run off the screen grows to the left, from the cell's right edge.
        const int Grown = R.Left + W + 8;
        if (Screen && ClientOrigin().X + Grown > Screen->Width())
            R.Left = R.Right - W - 8;
        else
            R.Right = Grown;
    }
    const TPoint Origin = ClientOrigin();
    OffsetRect(R, Origin.X, Origin.Y - 1);
    FHintWindow->HintText = Text;
    FHintWindow->HintRect = R;
    FHintWindow->ActivateHint(R, Text);
}

void TdaGridHintWindow::Paint() {
    TCanvas* C = Canvas();
    PaintBackground();
    TRect R = ClientRect();
    OffsetRect(R, 1, 2);
    C->Font()->SetColor(clInfoText);
    TAlignment A = Alignment;
    // In a mirrored grid a field's text stands at the right, as in its cell.
    auto* Grid = dynamic_cast<TdaCustomDBGrid*>(Owner());
    if (Field && Grid && Grid->UseRightToLeftAlignment()) {
        A = taRightJustify;
        R.Right -= 1;
    }
    daDrawCellText(C, R, 0, dctNoFill | (WordWrap ? dctWordBreak : 0), A, Caption(), 0);
}

void TdaCustomDBGrid::HintTimerTick(TObject*) {
    if (!FHintWindow) return;
    TRect Cell = CellRect(lastMouseX, lastMouseY);
    Cell.Left -= 1, Cell.Top -= 1, Cell.Right += 1, Cell.Bottom += 1;
    const TPoint P = FLastMousePos;
    if (Cell.Contains(P) && ClientRect().Contains(P)) {
        ++FHintTimerCount;
        const int Pause = Application ? Application->HintHidePause() : 2500;
        if (FHintTimerCount > std::max(Pause / HintInterval, 16)) FreeHintWindow();
    } else {
        FreeHintWindow();
        lastMouseX = lastMouseY = 0;
    }
}

void TdaCustomDBGrid::CMMouseLeave(TMessage& Message) {
    ClearURLPaint();
    FLastMousePos = TPoint{-1, -1};
    if (titleLastMouseY == 0) InvalidateTitles();
    titleLastMouseX = titleLastMouseY = -1;
    MouseOverGroupTitle = MouseOverGroupChild = false;
    TCustomGrid::CMMouseLeave(Message);
}

bool TdaCustomDBGrid::DoMouseWheelDown(TShiftState, TPoint) {
    if (DataSource() && FDataLink->Active() && FDataLink->DataSet()) FDataLink->DataSet()->Next();
    return true;
}

bool TdaCustomDBGrid::DoMouseWheelUp(TShiftState, TPoint) {
    if (DataSource() && FDataLink->Active() && FDataLink->DataSet()) FDataLink->DataSet()->Prior();
    return true;
}

// ---- Ditto ---------------------------------------------------------------------------------------------

void TdaDittoAttributes::Assign(TPersistent* Source) {
    auto* Other = dynamic_cast<TdaDittoAttributes*>(Source);
    if (!Other) return TPersistent::Assign(Source);
    DittoDirection = Other->DittoDirection;
    ShortCutDittoField = Other->ShortCutDittoField;
    ShortCutDittoRecord = Other->ShortCutDittoRecord;
    Options = Other->Options;
}

void TdaDittoAttributes::Published(TPublisher<TdaDittoAttributes>& P) {
    P.Property(u"DittoDirection", &TdaDittoAttributes::DittoDirection).Default(daDittoPrior);
    P.Property(u"ShortCutDittoField", &TdaDittoAttributes::ShortCutDittoField).Default(0);
    P.Property(u"ShortCutDittoRecord", &TdaDittoAttributes::ShortCutDittoRecord).Default(0);
    P.Property(u"Options", &TdaDittoAttributes::Options).Default(TdaDittoOptions{});
}

bool TdaCustomDBGrid::DittoText(TField* Field, TdaDittoDirection Direction, String& Text) {
    const TdaDittoOptions O = FDittoAttributes->Options;
    if (O.Contains(dadoSkipReadOnlyFields)) {
        if (Field->ReadOnly()) return false;
        if (TdaColumn* C = ColumnByName(Field->FieldName()); C && C->ReadOnly()) return false;
    }
    if (O.Contains(dadoSkipBlobFields) && dynamic_cast<TBlobField*>(Field)) return false;
    switch (Direction) {
    case daDittoPrior:
        return GetPriorRecordText(Field->FieldName(), Text);
    case daDittoNext:
        return GetNextRecordText(Field->FieldName(), Text);
    default:
        return GetPriorRecordText(Field->FieldName(), Text) || GetNextRecordText(Field->FieldName(), Text);
    }
}

bool TdaCustomDBGrid::DittoField(TField* SelectedField, TdaDittoDirection Direction) {
    if (!SelectedField) return false;
    String Text;
    if (!DittoText(SelectedField, Direction, Text)) return false;
    bool Allow = true;
    if (OnDitto) OnDitto(this, FDataLink->DataSet(), SelectedField, Text, Allow);
    if (!Allow) return false;
    if (CanEditModify()) SelectedField->SetAsString(Text);
    return true;
}

bool TdaCustomDBGrid::HandleDittoShortCut(Word Key, TShiftState Shift) {
    const TShortCut Pressed = ShortCut(Key, Shift);
    const TdaDittoAttributes& A = *FDittoAttributes;
    TDataSet* DS = FDataLink->DataSet();
    if (A.ShortCutDittoRecord != 0 && Pressed == A.ShortCutDittoRecord) {
        if (DS && DS->Active()) {
            // A field the dataset refuses to change (read-only, calculated, looked up) is passed
            // over, so that the others are copied rather than the walk stopping at its error.
            auto Ditto = [&](TField* F) {
                if (F && !F->ReadOnly() && F->FieldKind() == fkData) DittoField(F, A.DittoDirection);
            };
            if (A.Options.Contains(dadoSkipHiddenFields)) {
                for (int I = 0; I < FDataLink->FieldCount(); ++I)
                    Ditto(FDataLink->Fields(I));
            } else {
                for (int I = 0; I < DS->FieldCount(); ++I)
                    Ditto(DS->Fields()[I]);
            }
        }
        return true;
    }
    if (A.ShortCutDittoField != 0 && Pressed == A.ShortCutDittoField)
        return DittoField(SelectedField(), A.DittoDirection);
    return false;
}

// ---- The keyboard hook ---------------------------------------------------------------------------

namespace {

// One hook for every grid of the program: installed by the first grid that gets the focus.
HHOOK GGridKeyboardHook = 0;

TdaCustomDBGrid* NearestGrid(TControl* Control) {
    for (; Control; Control = Control->Parent())
        if (auto* Grid = dynamic_cast<TdaCustomDBGrid*>(Control)) return Grid;
    return nullptr;
}

bool IsNavigationKey(Word Key) {
    switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
    case VK_INSERT:
        return true;
    default:
        return false;
    }
}

// An edit control, whatever its class: one with a caret and a selection it tells (a rich edit
// too).
bool IsEditControl(TWinControl* Control) {
    return (Control->Perform(WM_GETDLGCODE) & DLGC_HASSETSEL) != 0;
}

// Whether a plain navigation key typed in an edit over a grid belongs to the grid: only at the
// edge of the text the key moves away from.
bool EditLetsKeyGo(TWinControl* Edit, Word Key, bool AlwaysShowEditor) {
    int From = 0, To = 0;
    Edit->Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
    const int Start = From, Len = To - From, Total = static_cast<int>(Edit->Perform(WM_GETTEXTLENGTH));
    const bool AllSelected = Start == 0 && Len == Total;
    switch (Key) {
    case VK_HOME:
    case VK_LEFT:
        if (AlwaysShowEditor && Start == 0 && Len == 0) return true;
        if (AllSelected) return true;
        if (auto* Masked = dynamic_cast<TCustomMaskEdit*>(Edit); Masked && !Masked->EditMask().empty())
            return Start == 0 && Len == 1;
        return false;
    case VK_UP:
    case VK_DOWN:
        return AllSelected || Total == 0;
    case VK_RIGHT:
        return AllSelected || (AlwaysShowEditor && Len == 0 && Start == Total);
    default:
        return true;
    }
}

LRESULT daGridKeyboardHook(int Code, WPARAM WParam, LPARAM LParam) {
    // The control concerned: the active control, or the editor of a grid whose editor has the
    // focus.
    TWinControl* Control = Screen ? Screen->ActiveControl() : nullptr;
    if (auto* G = dynamic_cast<TdaCustomDBGrid*>(Control);
        G && G->InplaceEditor() && G->InplaceEditor()->Focused())
        Control = G->InplaceEditor();
    const LRESULT Next = CallNextHookEx(GGridKeyboardHook, Code, WParam, LParam);
    if (Code != HC_ACTION || !Control || Next != 0) return Next;
    // While an input method composes in the control, its keys are the input method's.
    if (Control->HandleAllocated()) {
        const HIMC Imc = ImmGetContext(Control->Handle());
        const bool Composing = Imc != 0 && ImmGetOpenStatus(Imc);
        ImmReleaseContext(Control->Handle(), Imc);
        if (Composing) return 0;
    }
    TdaCustomDBGrid* Grid = NearestGrid(Control);
    if (!Grid || !Grid->HandleAllocated()) return 0;
    const Word Key = Word(WParam);
    const bool Up = (static_cast<Cardinal>(LParam) & KF_UP_BIT) != 0;
    const bool Ctrl = GetKeyState(VK_CONTROL) < 0, Alt = GetKeyState(VK_MENU) < 0;
    TShiftState Shift;
    if (Ctrl) Shift.Include(ssCtrl);
    if (Alt) Shift.Include(ssAlt);
    if (GetKeyState(VK_SHIFT) < 0) Shift.Include(ssShift);

    // Enter and Tab in a control over the grid go to the grid.
    if ((Key == VK_RETURN || Key == VK_TAB) && !Ctrl && !Alt) {
        if (Up || !Control->Focused()) return 0;
        TdaCustomDBGrid* Owner = NearestGrid(Control->Parent());
        if (Owner && (Owner->KeyOptions().Contains(dgEnterToTab) || Key == VK_TAB)) {
            PostMessage(Owner->Handle(), WM_KEYDOWN, Key, 0);
            return 1;
        }
        return 0;
    }
    // The ditto shortcuts, navigation keys among them; the press that did one is swallowed.
    if (!Up && Grid->HandleDittoShortCut(Key, Shift)) return 1;
    if (!IsNavigationKey(Key) || Up) return 0;
    TWinControl* Edit = IsEditControl(Control) ? Control : nullptr;
    // Shift+Insert in an edit pastes, the cell editor's included; it inserts no record.
    if (Edit && Key == VK_INSERT && Shift.Contains(ssShift) && !Ctrl && !Alt) return 0;
    if (Ctrl && !Alt) {
        if (Key == VK_INSERT) return 0;
        if (Edit && (Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_RIGHT)) return 0;
        if (Control == Grid || daHasChildOutsideClient(Control)) return 0;
        PostMessage(Grid->Handle(), WM_KEYDOWN, Key, 0);
        return 1;
    }
    if (Ctrl || Alt || Key == VK_END || Key == VK_DELETE) return 0;
    if (Control == Grid || daHasChildOutsideClient(Control)) return 0;
    const bool Arrow = Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN;
    if (Arrow && !dynamic_cast<TdaCustomDBGrid*>(HostGridOf(Control))) return 0;
    if (Edit && !EditLetsKeyGo(Edit, Key, Grid->Options().Contains(dgAlwaysShowEditor))) return 0;
    PostMessage(Grid->Handle(), WM_KEYDOWN, Key, 0);
    return 1;
}

} // namespace

void TdaCustomDBGrid::InstallKeyboardHook() {
    if (GGridKeyboardHook == 0) GGridKeyboardHook = SetWindowsHookEx(WH_KEYBOARD, daGridKeyboardHook);
}

void TdaCustomDBGrid::RemoveKeyboardHook() {
    if (GGridKeyboardHook != 0) UnhookWindowsHookEx(std::exchange(GGridKeyboardHook, 0));
}

bool TdaCustomDBGrid::KeyboardHookInstalled() {
    return GGridKeyboardHook != 0;
}
