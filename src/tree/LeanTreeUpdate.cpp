// Update brackets, repaint requests, scroll ranges and bars, and the geometry of nodes: display
// rectangles, hit tests, column widths and node height measuring.

#include "tree/BaseLeanTree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Messages.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <cstdlib>

// ---- Update brackets ----------------------------------------------------------------------------

void TBaseLeanTree::SetRedraw(bool Value) {
    if (Visible() && HandleAllocated()) SendMessage(WindowHandle(), WM_SETREDRAW, Value ? 1 : 0, 0);
}

void TBaseLeanTree::BeginUpdate() {
    if (!IsDestroying()) {
        if (FUpdateCount == 0) {
            DoUpdating(usBegin);
            SetRedraw(false);
        } else {
            DoUpdating(usUpdate);
        }
    }
    ++FUpdateCount;
    DoStateChange({tsUpdating});
}

void TBaseLeanTree::EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
    if (IsDestroying()) return;
    TScopeExit Updating([this] { DoUpdating(FUpdateCount == 0 ? usEnd : usUpdate); });
    if (FUpdateCount == 0 && FStates.Contains(tsUpdating)) {
        if (FStates.Contains(tsUpdateHiddenChildrenNeeded)) {
            UpdateAllHiddenChildrenFlags();
            DoStateChange({}, {tsUpdateHiddenChildrenNeeded});
        }
        DoStateChange({}, {tsUpdating});
        PackSelection();
        MarkCacheInvalid();
        StartCacheValidation();
        if (HandleAllocated()) UpdateScrollBars(false);
        // The deferred work after the notifications runs even when a handler raises.
        auto Finish = [this] {
            if (FUpdateCount > 0) return;
            if (AutoSort()) SortTree(Header()->SortColumn(), Header()->SortDirection(), true);
            SetRedraw(true);
            if (HandleAllocated()) Invalidate();
            NotifyFormDesigner();
        };
        TScopeExit Finished(Finish);
        if (FStates.Contains(tsStructureChangePending))
            DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
        if (FStates.Contains(tsChangePending)) DoChange(FLastChangedNode);
    }
}

void TBaseLeanTree::BeginSynch() {
    if (!IsDestroying()) {
        if (FSynchUpdateCount > 0) {
            DoUpdating(usSynch);
        } else {
            DoUpdating(usBeginSynch);
            for (unsigned Id : {ChangeTimer, StructureChangeTimer, ExpandTimer, EditTimer, HeaderTimer,
                                ScrollTimer, SearchTimer})
                KillTreeTimer(Id);
            FSearchBuffer.clear();
            FLastSearchNode = nullptr;
            DoStateChange({}, {tsEditPending, tsIncrementalSearching, tsScrolling, tsScrollPending});
            if (FStates.Contains(tsStructureChangePending))
                DoStructureChange(FLastStructureChangeNode, FLastStructureChangeReason);
            if (FStates.Contains(tsChangePending)) DoChange(FLastChangedNode);
        }
    }
    ++FSynchUpdateCount;
    DoStateChange({tsSynchMode});
}

void TBaseLeanTree::EndSynch() {
    if (FSynchUpdateCount > 0) --FSynchUpdateCount;
    if (IsDestroying()) return;
    if (FSynchUpdateCount > 0) {
        DoUpdating(usSynch);
    } else {
        DoStateChange({}, {tsSynchMode});
        DoUpdating(usEndSynch);
    }
}

// ---- Repaint requests ---------------------------------------------------------------------------

void TBaseLeanTree::InvalidateNode(PLeanNode Node) {
    if (FUpdateCount > 0 || !HandleAllocated() || !Node || Node == FRoot) return;
    // A check propagation repaints every node it changes, up and down a subtree that may be a
    // chain of a million levels: each finds its row among the few in the client area instead of
    // working out its place in the tree. A node that is not among them has nothing to repaint.
    if (FCheckPropagationCount > 0 && TakeRowsInView()) {
        for (const auto& [Row, Top] : FRowsInView.Rows)
            if (Row == Node) {
                const TRect R = RowRect(Node, Top, ColumnNone);
                if (!R.IsEmpty()) InvalidateRect(WindowHandle(), &R, false);
                return;
            }
        return;
    }
    const TRect R = GetDisplayRect(Node, ColumnNone, false, true);
    if (!R.IsEmpty()) InvalidateRect(WindowHandle(), &R, false);
}

bool TBaseLeanTree::TakeRowsInView() {
    TRowsInView& View = FRowsInView;
    const int Height = ClientHeight();
    if (View.Taken && View.Generation == FLayoutGeneration && View.OffsetY == FOffsetY &&
        View.ClientHeight == Height)
        return View.Usable;
    // More rows than any screen shows: rows of no height; the places are worked out one by one.
    constexpr std::size_t MaxRows = 4096;
    View.Taken = true;
    View.Generation = FLayoutGeneration;
    View.OffsetY = FOffsetY;
    View.ClientHeight = Height;
    View.Usable = false;
    View.Rows.clear();
    // Tops in the tree: the row at the client's top, then the rows below it.
    int Top = 0;
    PLeanNode Run = GetNodeAt(0, -FOffsetY, false, Top);
    while (Run && Top + FOffsetY < Height) {
        if (View.Rows.size() == MaxRows) {
            View.Rows.clear();
            return false;
        }
        View.Rows.emplace_back(Run, Top);
        Top += static_cast<int>(Run->NodeHeight);
        Run = GetNextVisibleNoInit(Run, true);
    }
    View.Usable = true;
    return true;
}

void TBaseLeanTree::InvalidateToBottom(PLeanNode Node) {
    if (FUpdateCount > 0 || !HandleAllocated()) return;
    if (!Node || Node == FRoot) {
        Invalidate();
        return;
    }
    if (!Node->States.Contains(vsInitialized) || !IsEffectivelyVisible(Node)) return;
    TRect R = GetDisplayRect(Node, ColumnNone, false);
    if (R.IsEmpty() || R.Top >= ClientHeight()) return;
    if (TreeOptions()->PaintOptions().Contains(toChildrenAbove) && Node->States.Contains(vsExpanded))
        R.Top -= static_cast<int>(Node->NodeHeight + Node->TotalHeight);
    R.Bottom = ClientHeight();
    InvalidateRect(WindowHandle(), &R, false);
}

void TBaseLeanTree::InvalidateChildren(PLeanNode Node, bool Recursive) {
    if (FUpdateCount > 0 || !HandleAllocated()) return;
    PLeanNode Run;
    if (!Node || Node == FRoot) {
        Run = FRoot->FirstChild;
    } else {
        InitIfNeeded(Node);
        InvalidateNode(Node);
        CreateLazyChildren(Node);
        Run = Node->FirstChild;
    }
    // Each node before its children, by the parent links in place of recursion: a tree may be
    // nested as deep as a stream says.
    PLeanNode Top = Run ? Run->Parent : nullptr;
    PLeanNode Parent = Top;
    while (Run || Parent != Top) {
        if (Run) {
            InvalidateNode(Run);
            if (Recursive) {
                InitIfNeeded(Run);
                CreateLazyChildren(Run);
                Parent = Run;
                Run = Run->FirstChild;
            } else {
                Run = Run->NextSibling;
            }
        } else {
            Run = Parent->NextSibling;
            Parent = Parent->Parent;
        }
    }
}

void TBaseLeanTree::InvalidateColumn(TColumnIndex Column) {
    if (FUpdateCount > 0 || !HandleAllocated()) return;
    int Left = 0, Right = 0;
    if (!Header()->ColumnBounds(Column, Left, Right)) return;
    const TRect R{Left, 0, Right, ClientHeight()};
    InvalidateRect(WindowHandle(), &R, false);
}

void TBaseLeanTree::RepaintNode(PLeanNode Node) {
    if (!Node || Node == FRoot || !HandleAllocated()) return;
    const TRect R = GetDisplayRect(Node, ColumnNone, false);
    InvalidateRect(WindowHandle(), &R, false);
    UpdateWindow(WindowHandle());
}

// ---- Ranges and scroll bars ---------------------------------------------------------------------

void TBaseLeanTree::UpdateVerticalRange() {
    if (FRoot->TotalHeight < FDefaultNodeHeight) FRoot->TotalHeight = FDefaultNodeHeight;
    const long long Range =
        static_cast<long long>(FRoot->TotalHeight) + FBottomSpace - static_cast<long long>(FRoot->NodeHeight);
    FRangeY = static_cast<Cardinal>(std::max<long long>(Range, 0));
}

void TBaseLeanTree::UpdateHorizontalRange() {
    if (Header()->UseColumns()) {
        FRangeX = static_cast<Cardinal>(Header()->ColumnsTotalWidth());
        return;
    }
    // Without a window there is nothing to measure widths with.
    if (!HandleAllocated()) {
        FRangeX = 0;
        return;
    }
    FRangeX = WidestTopRowExtent();
}

void TBaseLeanTree::UpdateRanges() {
    UpdateVerticalRange();
    UpdateHorizontalRange();
}

void TBaseLeanTree::UpdateScrollBars(bool DoRepaint) {
    if (!HandleAllocated()) return;
    // A bar that comes or goes changes the client area the other bar measures against: a second
    // pass (rarely a third) settles both.
    for (int Pass = 0; Pass < 3; ++Pass) {
        const TSize Before{ClientWidth(), ClientHeight()};
        UpdateVerticalScrollBar(DoRepaint);
        UpdateHorizontalScrollBar(DoRepaint);
        if (Before.cx == ClientWidth() && Before.cy == ClientHeight()) break;
    }
}

bool TBaseLeanTree::ScrollBarAllowed(int Bar) const {
    const TScrollStyle Bars = FScrollBarOptions->ScrollBars();
    return Bars == StdCtrls::ssBoth ||
           Bars == (Bar == ScrollBarVert ? StdCtrls::ssVertical : StdCtrls::ssHorizontal);
}

void TBaseLeanTree::SetWindowScrollBar(int Bar, Cardinal Range, int Client, int Position) {
    // A bar is painted again whenever its values change, whatever the caller's DoRepaint says:
    // nothing paints a window's frame later, and a stale thumb would stay.
    TScrollBarState& State = Bar == ScrollBarVert ? FVertBar : FHorzBar;
    const bool Always = FScrollBarOptions->AlwaysVisible();
    TScrollInfo Info;
    Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (static_cast<long long>(Range) > Client || Always) {
        if (!State.Visible) DoShowScrollbar(Bar, true);
        // With nothing to scroll an always visible bar stays, disabled.
        if (Always) Info.fMask |= SIF_DISABLENOSCROLL;
        Info.nMax = static_cast<int>(Range);
        Info.nPage = static_cast<UINT>(std::max(Client + 1, 0));
        Info.nPos = Position;
        const int Shown = SetScrollInfo(WindowHandle(), Bar, Info, true);
        State = {true, 0, Info.nMax, static_cast<int>(Info.nPage), Shown};
    } else {
        SetScrollInfo(WindowHandle(), Bar, Info, true);
        State = {State.Visible, 0, 0, 0, 0};
        if (State.Visible) DoShowScrollbar(Bar, false);
    }
}

void TBaseLeanTree::UpdateVerticalScrollBar(bool) {
    UpdateVerticalRange();
    if (FUpdateCount > 0 || !HandleAllocated()) return;
    if (!ScrollBarAllowed(ScrollBarVert)) {
        if (FVertBar.Visible) DoShowScrollbar(ScrollBarVert, false);
        FVertBar = {};
        SetOffsetY(FOffsetY);
        return;
    }
    const int Client = ClientHeight();
    const int MaxPos = std::max(static_cast<int>(FRangeY) - Client, 0);
    SetWindowScrollBar(ScrollBarVert, FRangeY, Client, std::clamp(-FOffsetY, 0, MaxPos));
    SetOffsetY(-FVertBar.Position);
}

void TBaseLeanTree::UpdateHorizontalScrollBar(bool) {
    UpdateHorizontalRange();
    if (FUpdateCount > 0 || !HandleAllocated()) return;
    const int Client = ClientWidth();
    FEffectiveOffsetX = EffectiveOffsetFor(FOffsetX);
    if (!ScrollBarAllowed(ScrollBarHorz)) {
        if (FHorzBar.Visible) DoShowScrollbar(ScrollBarHorz, false);
        FHorzBar = {};
        SetOffsetX(FOffsetX);
        return;
    }
    const int MaxPos = std::max(static_cast<int>(FRangeX) - Client, 0);
    SetWindowScrollBar(ScrollBarHorz, FRangeX, Client, std::clamp(FEffectiveOffsetX, 0, MaxPos));
    FEffectiveOffsetX = FHorzBar.Position;
    SetOffsetX(UseRightToLeftAlignment() && static_cast<long long>(FRangeX) > Client
                   ? FEffectiveOffsetX - (static_cast<int>(FRangeX) - Client)
                   : -FEffectiveOffsetX);
}

TRect TBaseLeanTree::GetTreeRect() {
    return {0, 0, std::max(ClientWidth(), static_cast<int>(FRangeX)),
            std::max(ClientHeight(), static_cast<int>(FRangeY))};
}

// ---- Scrolling ----------------------------------------------------------------------------------

bool TBaseLeanTree::ApplyScrollOffset(TPoint Value) {
    const int X = std::min(0, std::max(Value.X, ClientWidth() - static_cast<int>(FRangeX)));
    const int Y = std::min(0, std::max(Value.Y, ClientHeight() - static_cast<int>(FRangeY)));
    int DeltaX = X - FOffsetX;
    if (UseRightToLeftAlignment()) DeltaX = -DeltaX;
    const int DeltaY = Y - FOffsetY;
    if (DeltaX == 0 && DeltaY == 0) return false;
    FOffsetX = X;
    FOffsetY = Y;
    FEffectiveOffsetX = EffectiveOffsetFor(FOffsetX);
    if (FStates.Contains(tsHint) && Application) Application->CancelHint();
    if (FUpdateCount == 0 && HandleAllocated()) {
        // The picture of a library drag lies over the window: it must not move with the pixels.
        TLTDragImage* DragPicture = LibraryDragPicture();
        const bool PictureShown = DragPicture && DragPicture->Visible();
        if (PictureShown) DragPicture->HideDragImage();
        TScopeExit ShowPicture([&] {
            if (PictureShown) DragPicture->ShowDragImage();
        });
        if (!FStates.Contains(tsToggling)) ScrollContent(DeltaX, DeltaY);
        // The header lies outside the client area that scrolled, and its columns move too.
        if (DeltaX != 0) Header()->Invalidate(nullptr);
        if (DeltaX != 0 && !FStates.Contains(tsSizing)) UpdateHorizontalScrollBar(true);
        if (DeltaY != 0 && !FStates.Contains(tsSizing) && !FStates.Contains(tsThumbTracking)) {
            UpdateVerticalScrollBar(true);
            // Without columns the width to scroll over is that of the rows in view.
            if (!Header()->UseColumns() && !FStates.Contains(tsDrawSelecting))
                UpdateHorizontalScrollBar(true);
        }
        // The row under a resting pointer is another one now.
        TPoint P;
        if (GetCursorPos(P)) {
            P = ScreenToClient(P);
            if (ClientRect().Contains(P)) TrackHotNode(P.X, P.Y);
        }
    }
    DoScroll(DeltaX, DeltaY);
    return true;
}

void TBaseLeanTree::ScrollContent(int DeltaX, int DeltaY) {
    const HWND Wnd = WindowHandle();
    if (TreeOptions()->PaintOptions().Contains(toShowBackground) && BackgroundBitmap()) {
        // The picture stays with the rows, which the whole window repaints; the child windows
        // (an open editor) go with their rows.
        for (int I = 0; I < ControlCount(); ++I) {
            TControl* Child = Controls(I);
            Child->SetBounds(Child->Left() + DeltaX, Child->Top() + DeltaY, Child->Width(), Child->Height());
        }
        Invalidate();
        return;
    }
    const int Fixed = Header()->UseColumns() ? Header()->Columns()->GetVisibleFixedWidth() : 0;
    if (DeltaX != 0 && Fixed > 0) {
        // Fixed columns stay where they are: only the part beside them moves sideways.
        if (UseRightToLeftAlignment()) {
            Invalidate();
            return;
        }
        const TRect Moving{Fixed, 0, ClientWidth(), ClientHeight()};
        ScrollWindow(Wnd, DeltaX, 0, &Moving, &Moving);
        if (DeltaY != 0)
            ScrollWindowEx(Wnd, 0, DeltaY, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
        return;
    }
    // The child windows (an open editor) go with their rows.
    ScrollWindowEx(Wnd, DeltaX, DeltaY, nullptr, nullptr, SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

void TBaseLeanTree::SetOffsetX(int Value) {
    ApplyScrollOffset({Value, FOffsetY});
}

void TBaseLeanTree::SetOffsetY(int Value) {
    ApplyScrollOffset({FOffsetX, Value});
}

void TBaseLeanTree::SetOffsetXY(TPoint Value) {
    ApplyScrollOffset(Value);
}

// ---- Geometry -----------------------------------------------------------------------------------

int TBaseLeanTree::IndentOf(long long Levels) const {
    return static_cast<int>(std::clamp<long long>(Levels * FIndent, -MaxExtent, MaxExtent));
}

int TBaseLeanTree::FontTextHeight() {
    if (HandleAllocated()) {
        Canvas()->SetFont(Font());
        return Canvas()->TextHeight(u"Tg");
    }
    // Without a device the font's own pixel height is the nearest answer.
    return std::abs(Font()->Height());
}

int TBaseLeanTree::CheckImageWidth(PLeanNode) {
    TCustomImageList* List = TreeOptions()->MiscOptions().Contains(toCheckSupport) ? CheckImages() : nullptr;
    return List ? List->Width() : 0;
}

bool TBaseLeanTree::NodeHasImage(PLeanNode Node, TLTImageKind Kind, TColumnIndex Column) {
    // The image handler may rely on what the node's initialisation gave it.
    InitIfNeeded(Node);
    TCustomImageList* List = Kind == ikState ? FStateImages : FImages;
    bool Ghosted = false;
    int Index = -1;
    TCustomImageList* Custom = DoGetImageIndex(Node, Kind, Column, Ghosted, Index);
    return Index > -1 && (Custom || List);
}

TRect TBaseLeanTree::GetDisplayRect(PLeanNode Node, TColumnIndex Column, bool TextOnly, bool Unclipped,
                                    bool ApplyCellContentMargin) {
    ASSERT_MSG(Node, u"Node must not be nil.");
    ASSERT_MSG(Node != FRoot, u"Node must not be the hidden root node.");
    InitIfNeeded(Node);
    const bool MainColumn = Column == ColumnNone || Column == Header()->MainColumn();
    if (!IsEffectivelyVisible(Node)) return {};

    const auto& Paint = TreeOptions()->PaintOptions();
    if (!VisiblePath(Node)) return {};

    int Top = 0;
    {
        PLeanNode Run = nullptr;
        Cardinal Position = 0;
        if (!FindCachedRow(Node, Run, Position)) {
            Run = GetFirstVisibleNoInit(nullptr, true);
        }
        while (Run && Run != Node) {
            Position += Run->NodeHeight;
            Run = GetNextVisibleNoInit(Run, true);
        }
        Top = static_cast<int>(Position);
    }

    TRect Result = RowRect(Node, Top, Column);
    if (!TextOnly) return Result;

    // The main column's indentation in levels: one per ancestor, one more with toShowRoot.
    long long Levels = 0;
    if (MainColumn) {
        if (!Paint.Contains(toFixedIndent)) Levels += GetNodeLevel(Node);
        if (Paint.Contains(toShowRoot)) ++Levels;
    }
    int Offset = FMargin + IndentOf(Levels);
    if (MainColumn) {
        if (TreeOptions()->MiscOptions().Contains(toCheckSupport) && Node->CheckType != ctNone) {
            const int Check = CheckImageWidth(Node);
            if (Check > 0) Offset += Check + 2;
        }
    }
    if (FStateImages && NodeHasImage(Node, ikState, Column)) Offset += FStateImages->Width() + 2;
    if (FImages && NodeHasImage(Node, ikNormal, Column)) Offset += FImages->Width() + 2;
    // The text sits as the cell paints it: the column's alignment and reading direction, else the
    // tree's; right to left starts from the right edge, so the alignment is mirrored.
    const TLeanTreeColumn* Col =
        Header()->IsValidColumn(Column) ? Header()->Columns()->Items(Column) : nullptr;
    const bool RightToLeft = Col ? Col->UseRightToLeftReading() : UseRightToLeftReading();
    TAlignment Alignment = Col ? Col->Alignment() : FAlignment;
    if (RightToLeft) {
        Alignment = Mirrored(Alignment);
        Result.Right -= Offset;
    } else {
        Result.Left += Offset;
    }

    const int TextWidth = QueryNodeContentWidth(Node, Column, Canvas());
    const int RowHeight = Result.Height();
    // Asked of the virtual step, so that a descendant's own margin counts as a handler's does.
    if (ApplyCellContentMargin) {
        const TRect Cell = Result;
        DoBeforeCellPaint(Canvas(), Node, Column, cpmGetContentMargin, Cell, Result);
    }

    // Places the text's width in the rectangle by the alignment; a left-aligned unclipped text
    // keeps the painter's last pixel inside.
    const auto Place = [&](int LeftEnd) {
        switch (Alignment) {
        case taRightJustify:
            Result.Left = Result.Right - TextWidth;
            break;
        case taCenter:
            Result.Left = (Result.Left + Result.Right - TextWidth) / 2;
            Result.Right = Result.Left + TextWidth;
            break;
        default:
            Result.Right = Result.Left + TextWidth - LeftEnd;
            break;
        }
    };
    if (Unclipped) {
        // A text wider than its cell runs on past the edge it starts from.
        if (Result.Width() < TextWidth - 1) Alignment = RightToLeft ? taRightJustify : taLeftJustify;
        const int TextHeight = std::min(FontTextHeight(), RowHeight);
        if (Result.Height() < TextHeight) {
            const int Grow = (TextHeight - Result.Height() + 1) / 2;
            Result.Top -= Grow;
            Result.Bottom += Grow;
        }
        Place(1);
    } else if (TextWidth < Result.Width()) {
        Place(0);
    }
    return Result;
}

TRect TBaseLeanTree::RowRect(PLeanNode Node, int Top, TColumnIndex Column) {
    TRect Result{0, Top, std::max(ClientWidth(), static_cast<int>(FRangeX)), Top + Node->NodeHeight};
    int ColumnLeft = 0, ColumnRight = 0;
    if (Header()->ColumnBounds(Column, ColumnLeft, ColumnRight)) {
        Result.Left = ColumnLeft;
        Result.Right = ColumnRight - 1;
    } else {
        OffsetRect(Result, -FEffectiveOffsetX, 0);
    }
    OffsetRect(Result, 0, FOffsetY);
    return Result;
}

// A text runs on from its cell over the empty cells right of it, as painted: a point over that
// run belongs to the cell the text comes from, whose bounds reach over the run.
void TBaseLeanTree::SpanHitColumn(THitInfo& HitInfo, int& ColumnLeft, int& ColumnRight) {
    TLeanTreeColumns* Columns = Header()->Columns();
    auto Spans = [&](TColumnIndex Column) {
        return Column >= 0 && Columns->Items(Column)->BiDiMode() == bdLeftToRight;
    };
    auto Empty = [&](TColumnIndex Column) { return DoGetCellIsEmpty(HitInfo.HitNode, Column); };
    TColumnIndex Owner = HitInfo.HitColumn;
    while (Spans(Owner) && Empty(Owner)) {
        const TColumnIndex Previous = Columns->GetPreviousVisibleColumn(Owner);
        if (!Spans(Previous)) break;
        Owner = Previous;
    }
    if (Empty(Owner) || !Spans(Owner)) return; // no text runs on over the point
    HitInfo.HitColumn = Owner;
    ColumnLeft = Columns->Items(Owner)->FLeft;
    for (TColumnIndex Next = Columns->GetNextVisibleColumn(Owner); Spans(Next) && Empty(Next);
         Next = Columns->GetNextVisibleColumn(Next))
        ColumnRight = std::max(ColumnRight, Columns->Items(Next)->FLeft + Columns->Items(Next)->Width());
}

void TBaseLeanTree::GetHitTestInfoAt(int X, int Y, bool Relative, THitInfo& HitInfo) {
    HitInfo = THitInfo{};
    const TRect Tree = GetTreeRect();
    if (X < 0) HitInfo.HitPositions.Include(hiToLeft);
    if (X > Tree.Right) HitInfo.HitPositions.Include(hiToRight);
    if (Y < 0) HitInfo.HitPositions.Include(hiAbove);
    if (Y > Tree.Bottom) HitInfo.HitPositions.Include(hiBelow);
    if (Relative) {
        // Into tree coordinates: the fixed columns do not scroll, and right to left narrow
        // columns are shown shifted to the window's right edge.
        X -= RightToLeftOffset();
        if (!Header()->UseColumns() || X >= Header()->Columns()->GetVisibleFixedWidth())
            X += FEffectiveOffsetX;
        Y -= FOffsetY;
    }
    if (!HitInfo.HitPositions.Empty()) return;

    int NodeTop = 0;
    HitInfo.HitNode = GetNodeAt(X, Y, false, NodeTop);
    if (HitInfo.HitNode) InitIfNeeded(HitInfo.HitNode);

    int ColumnLeft = 0, ColumnRight = Tree.Right;
    if (Header()->UseColumns()) {
        // The column and its edges where they are laid out, in tree coordinates as X is.
        HitInfo.HitColumn = Header()->Columns()->ColumnAndEdgesFrom(TPoint{X, 0}, 0, ColumnLeft, ColumnRight);
        if (HitInfo.HitNode && HitInfo.HitColumn >= 0 &&
            TreeOptions()->AutoOptions().Contains(toAutoSpanColumns))
            SpanHitColumn(HitInfo, ColumnLeft, ColumnRight);
    } else {
        HitInfo.HitColumn = ColumnNone;
    }
    X -= ColumnLeft;

    if (HitInfo.HitNode && HitInfo.HitColumn > ColumnNotFound) {
        HitInfo.HitPositions.Include(hiOnItem);
        if (TreeOptions()->MiscOptions().Contains(toNodeHeightResize)) {
            if (Y - NodeTop <= 1) HitInfo.HitPositions.Include(hiUpperSplitter);
            if (NodeTop + HitInfo.HitNode->NodeHeight - Y <= 3) HitInfo.HitPositions.Include(hiLowerSplitter);
        }
        // The row is read as its cell is painted: the column's alignment and reading direction,
        // else the tree's.
        TAlignment Alignment = FAlignment;
        bool RightToLeft = UseRightToLeftReading();
        if (Header()->UseColumns() && HitInfo.HitColumn > ColumnNone) {
            const TLeanTreeColumn* Column = Header()->Columns()->Items(HitInfo.HitColumn);
            Alignment = Column->Alignment();
            RightToLeft = Column->UseRightToLeftReading();
        }
        if (RightToLeft)
            HitPositionsRightToLeft(HitInfo, X, ColumnRight - ColumnLeft, Alignment);
        else
            HitPositionsLeftToRight(HitInfo, X, ColumnRight - ColumnLeft, Alignment);
    } else {
        HitInfo.HitPositions.Include(hiNowhere);
    }
}

int TBaseLeanTree::GetMaxColumnWidth(TColumnIndex Column, bool UseSmartColumnWidth) {
    if (OperationCanceled()) {
        int Left = 0, Right = 0;
        return Header()->ColumnBounds(Column, Left, Right) ? Right - Left : 0;
    }
    StartOperation(okGetMaxColumnWidth);
    TScopeExit Ended([&] { EndOperation(okGetMaxColumnWidth); });
    return MaxColumnWidthWalk(Column, UseSmartColumnWidth);
}

int TBaseLeanTree::MaxColumnWidthWalk(TColumnIndex Column, bool UseSmartColumnWidth) {
    if (OnBeforeGetMaxColumnWidth) OnBeforeGetMaxColumnWidth(Header(), Column, UseSmartColumnWidth);
    PLeanNode Run;
    PLeanNode Stop = nullptr;
    if (UseSmartColumnWidth) {
        Run = TopNode();
        PLeanNode Bottom = BottomNode();
        Stop = Bottom ? GetNextVisible(Bottom, true) : nullptr;
    } else {
        Run = GetFirstVisible(nullptr, true);
    }
    const auto& Paint = TreeOptions()->PaintOptions();
    const bool MainColumn =
        Column == Header()->MainColumn() || (!Header()->UseColumns() && Column == ColumnNone);
    const bool FixedIndent = Paint.Contains(toFixedIndent);
    // The indentation is counted in levels, which no depth overflows, and turned into pixels per row.
    long long Levels = 0;
    if (Run && MainColumn)
        Levels = FixedIndent ? 1 : GetNodeLevel(Run) + (Paint.Contains(toShowRoot) ? 1 : 0);
    bool WithImages = false;
    int Result = 0;
    while (Run && Run != Stop && !OperationCanceled()) {
        int Width = FMargin + IndentOf(Levels);
        if (MainColumn && TreeOptions()->MiscOptions().Contains(toCheckSupport) && Run->CheckType != ctNone) {
            const int Check = CheckImageWidth(Run);
            if (Check > 0) Width += Check + 2;
        }
        if (NodeHasImage(Run, ikNormal, Column)) WithImages = true;
        if (WithImages && FImages) Width += FImages->Width() + 2;
        if (FStateImages && NodeHasImage(Run, ikState, Column)) Width += FStateImages->Width() + 2;
        Width += QueryNodeContentWidth(Run, Column) + QueryNodeExtraWidth(Run, Column) +
                 QueryCellContentMargin(Run, Column, 0, nullptr).X;
        Result = std::max(Result, Width);
        PLeanNode Next = GetNextVisible(Run, true);
        if (Next && MainColumn && !FixedIndent) Levels += LevelDistance(Run, Next);
        Run = Next;
    }
    if (Paint.Contains(toShowVertGridLines)) ++Result;
    if (OnAfterGetMaxColumnWidth) OnAfterGetMaxColumnWidth(Header(), Column, Result);
    return Result;
}

void TBaseLeanTree::MeasureItemHeight(TCanvas* Canvas, PLeanNode Node) {
    if (Node->States.Contains(vsHeightMeasured)) return;
    Node->States.Include(vsHeightMeasured);
    if (!TreeOptions()->MiscOptions().Contains(toVariableNodeHeight)) return;
    int Height = Node->NodeHeight;
    // The handler measures in the tree's font, whatever the canvas held before (a row bitmap
    // keeps the font of the cell painted last).
    if (Canvas) Canvas->Font()->Assign(Font());
    DoMeasureItem(Canvas, Node, Height);
    if (Height != Node->NodeHeight) WriteNodeHeight(Node, static_cast<Cardinal>(std::max(Height, 0)));
}
