// Scrolling the tree: the scroll bar messages, the wheel, auto-scrolling at the window's edges
// while a draw selection or a drag runs, and wheel panning. Every move ends in
// ApplyScrollOffset.

#include "platform/gui/Forms.h"
#include "platform/base/Exceptions.h"
#include "platform/gui/ScrollBars.h"
#include "platform/base/ScopeGuard.h"
#include "tree/BaseLeanTree.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Wheel panning and wheel scrolling measure from the press with this dead zone.
constexpr int WheelDeadZone = 8;

} // namespace

// The page step and the Ctrl+wheel step subtract this width, so a horizontal page covers only the
// part of the client area left beside the visible fixed columns; with no columns in use it is
// zero.
int TBaseLeanTree::FixedColumnsWidth() const {
    return Header()->UseColumns() ? Header()->Columns()->GetVisibleFixedWidth() : 0;
}

// ---- Scroll bars --------------------------------------------------------------------------------

namespace {

// While the window's own bar is dragged its track position holds the whole value; otherwise the
// message's position (16 bits) is the one.
int ThumbTrackPosition(HWND Window, int Bar, const TWMScroll& Message) {
    // Both masks are requested so the two positions can be compared.
    TScrollInfo Info;
    Info.fMask = SIF_TRACKPOS | SIF_POS;
    // A track position that differs from the plain position means the thumb is being dragged and
    // the full-width value is used; otherwise the message's position is cast to Word, so a 16-bit
    // value such as 40000 reads as 40000 and not as a negative number.
    if (Window && GetScrollInfo(Window, Bar, Info) && Info.nTrackPos != Info.nPos) return Info.nTrackPos;
    return static_cast<Word>(Message.Pos());
}

} // namespace

// The vertical offset is the negated scroll position, so it runs from 0 at the top down to
// negative values: SB_TOP sets 0, SB_BOTTOM sets minus the total height, and a thumb position of
// 250 gives an offset of -250. Moving up therefore adds to the offset and moving down subtracts
// from it. Result 0 marks the message as handled.
void TBaseLeanTree::WMVScroll(TWMVScroll& Message) {
    Message.Result = 0;
    const int Code = Message.ScrollCode();
    // Codes above SB_ENDSCROLL are left alone.
    if (Code > SB_ENDSCROLL) return;
    const int Increment = FScrollBarOptions->VerticalIncrement();
    switch (Code) {
    case SB_LINEUP:
        SetOffsetY(FOffsetY + Increment);
        break;
    case SB_LINEDOWN:
        SetOffsetY(FOffsetY - Increment);
        break;
    case SB_PAGEUP:
        SetOffsetY(FOffsetY + ClientHeight());
        break;
    case SB_PAGEDOWN:
        SetOffsetY(FOffsetY - ClientHeight());
        break;
    case SB_TOP:
        SetOffsetY(0);
        break;
    case SB_BOTTOM:
        SetOffsetY(-static_cast<int>(FRoot->TotalHeight));
        break;
    case SB_ENDSCROLL:
        // Thumb tracking, set by the thumb cases below, stays on until this code arrives; only
        // then are both bars brought up to date.
        DoStateChange({}, {tsThumbTracking});
        UpdateVerticalScrollBar(true);
        UpdateHorizontalScrollBar(true);
        // The frame (header included) is painted with the window.
        InvalidateHeader();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        DoStateChange({tsThumbTracking});
        // Without a window handle the null HWND makes ThumbTrackPosition skip GetScrollInfo and
        // use the message's position.
        const int Track = ThumbTrackPosition(HandleAllocated() ? WindowHandle() : HWND{}, SB_VERT, Message);
        SetOffsetY(-Track);
        break;
    }
    default:
        break;
    }
}

void TBaseLeanTree::WMHScroll(TWMHScroll& Message) {
    Message.Result = 0;
    const int Code = Message.ScrollCode();
    // Under right-to-left alignment Direction is -1, which reverses the sign of every line and
    // page step.
    const int Direction = UseRightToLeftAlignment() ? -1 : 1;
    const int Increment = FScrollBarOptions->HorizontalIncrement();
    switch (Code) {
    case SB_LINELEFT:
        SetOffsetX(FOffsetX + Direction * Increment);
        break;
    case SB_LINERIGHT:
        SetOffsetX(FOffsetX - Direction * Increment);
        break;
    case SB_PAGELEFT:
        SetOffsetX(FOffsetX + Direction * (ClientWidth() - FixedColumnsWidth()));
        break;
    case SB_PAGERIGHT:
        SetOffsetX(FOffsetX - Direction * (ClientWidth() - FixedColumnsWidth()));
        break;
    case SB_LEFT:
        SetOffsetX(0);
        break;
    case SB_RIGHT:
        // The horizontal offset follows the same rule as the vertical one: 0 at one end, minus the
        // range at the other.
        SetOffsetX(-static_cast<int>(FRangeX));
        break;
    case SB_ENDSCROLL:
        DoStateChange({}, {tsThumbTracking});
        UpdateHorizontalScrollBar(true);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        DoStateChange({tsThumbTracking});
        const int Track = ThumbTrackPosition(HandleAllocated() ? WindowHandle() : HWND{}, SB_HORZ, Message);
        // Under right-to-left alignment the thumb position is turned into an offset counted from
        // the other side. With a range of 1000 and a client width of 300, track 0 gives 300 + 0 -
        // 1000 = -700, and EffectiveOffsetFor(-700) gives 0; track 700 gives offset 0, which gives
        // an effective offset of 700. So the effective offset equals the track position on either
        // side.
        if (UseRightToLeftAlignment())
            SetOffsetX(ClientWidth() + Track - static_cast<int>(FRangeX));
        else
            SetOffsetX(-Track);
        break;
    }
    default:
        break;
    }
}

// ---- The wheel ----------------------------------------------------------------------------------

void TBaseLeanTree::CMMouseWheel(TMessage& Message) {
    // A wheel event ends any wheel panning first. Result 1 tells the sender that the message was
    // handled, whether or not DoMouseWheel consumes it.
    EndWheelPanning();
    TWMMouseWheel Wheel(Message);
    const TShiftState Shift = KeysToShiftState(Wheel.Keys());
    Message.Result = 1;
    if (DoMouseWheel(Shift, Wheel.WheelDelta(), Wheel.Pos())) return;
    // One notch of WHEEL_DELTA gives a factor of 1.0, two notches back give -2.0, and a
    // fine-grained delta of 30 gives 0.25.
    const double Factor = Wheel.WheelDelta() / static_cast<double>(WHEEL_DELTA);
    const UINT Lines = GetWheelScrollLines();
    const bool Ctrl = Shift.Contains(ssCtrl);
    // The wheel scrolls vertically when the content is taller than the client area and Shift is
    // not held; otherwise the same notches scroll horizontally.
    if (static_cast<long long>(FRangeY) > ClientHeight() && !Shift.Contains(ssShift)) {
        double Step;
        // Ctrl, or the page-scroll system setting, moves one client height per notch. Otherwise
        // the step is lines times the default node height: 3 lines at 18 pixels give 54 pixels per
        // notch. The step is truncated toward zero, so 0.25 of a notch gives 13.5, which becomes
        // 13.
        if (Ctrl || Lines == WHEEL_PAGESCROLL)
            Step = ClientHeight() * Factor;
        else
            Step = Lines * Factor * static_cast<double>(FDefaultNodeHeight);
        SetOffsetY(FOffsetY + static_cast<int>(std::trunc(Step)));
    } else {
        double Step;
        // Ctrl moves one horizontal page, which is the client width less the fixed columns.
        // Otherwise the step is the columns' scroll width times the number of lines.
        if (Ctrl)
            Step = (ClientWidth() - FixedColumnsWidth()) * Factor;
        else
            Step = Header()->Columns()->GetScrollWidth() * static_cast<double>(Lines) * Factor;
        int Delta = static_cast<int>(std::trunc(Step));
        // Under right-to-left alignment the horizontal step is reversed.
        if (UseRightToLeftAlignment()) Delta = -Delta;
        SetOffsetX(FOffsetX + Delta);
    }
}

// ---- Auto-scrolling -----------------------------------------------------------------------------

bool TBaseLeanTree::AutoScrollAllowed() {
    // Wheel panning and wheel scrolling allow auto-scrolling even without toAutoScroll. Every
    // other case needs that option. In all cases the header must have no states set and some
    // operation must be running: a pending or active draw selection, an OLE or VCL drag, a wheel
    // mode, or the drag manager acting as drop target.
    const bool Wheel = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
    const bool Running = FStates.Contains(tsDrawSelPending) || FStates.Contains(tsDrawSelecting) ||
                         FStates.Contains(tsOLEDragging) || FStates.Contains(tsVCLDragging) || Wheel ||
                         (FDragManager && FDragManager->IsDropTarget());
    return (Wheel || TreeOptions()->AutoOptions().Contains(toAutoScroll)) && Header()->States().Empty() &&
           Running;
}

// Gives the directions in which auto-scrolling should move for the pointer at X, Y in client
// coordinates; the result is empty when auto-scrolling is not allowed.
TScrollDirections TBaseLeanTree::AutoScrollDirections(int X, int Y) {
    TScrollDirections Result;
    if (!AutoScrollAllowed()) return Result;
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) {
        // In the wheel modes only the distance from the press point counts, past a dead zone of 8
        // pixels. A pointer 20 pixels right of the press and 5 above it gives sdRight alone.
        const int DX = X - FLastClickPos.X;
        const int DY = Y - FLastClickPos.Y;
        if (DX > WheelDeadZone) Result.Include(sdRight);
        if (DX < -WheelDeadZone) Result.Include(sdLeft);
        if (DY < -WheelDeadZone) Result.Include(sdUp);
        if (DY > WheelDeadZone) Result.Include(sdDown);
        return Result;
    }
    // Outside the wheel modes each edge has a zone one default node height wide. A direction is
    // taken only when there is room left to scroll that way.
    const int Zone = static_cast<int>(FDefaultNodeHeight);
    const int Width = ClientWidth();
    const int Height = ClientHeight();
    if (X < Zone && FEffectiveOffsetX != 0) Result.Include(sdLeft);
    // Width + effective offset below the range means content remains to the right. With width 300,
    // effective offset 650 and range 1000, the sum is 950 < 1000, so sdRight is taken.
    if (X > Width - Zone && Width + FEffectiveOffsetX < static_cast<int>(FRangeX)) Result.Include(sdRight);
    if (Y < Zone && FOffsetY != 0) Result.Include(sdUp);
    // FOffsetY is zero or negative, so Height - FOffsetY is the bottom of the view in tree pixels.
    // Scrolling down is possible while that value is below the vertical range.
    if (Y > Height - Zone && Height - FOffsetY < static_cast<int>(FRangeY)) Result.Include(sdDown);
    if (Result.Empty()) {
        // Leaving every zone resets the start of the delay, so the next entry into a zone waits
        // the full delay again.
        FDragScrollStarted = false;
        return Result;
    }
    // Over the drop target the pointer must stay in the zone for a while before it scrolls.
    const bool DropTarget = FStates.Contains(tsOLEDragging) ||
                            (FDragManager && FDragManager->IsDropTarget()) ||
                            (HandleAllocated() && FindDragTarget(ClientToScreen({X, Y}), false) == this);
    if (DropTarget) {
        // The first call in a zone records the time. The directions stay empty until
        // FAutoScrollDelay has passed on the Timers() clock, measured from that recorded time.
        const UInt64 Now = Timers().Now();
        if (!FDragScrollStarted) {
            FDragScrollStarted = true;
            FDragScrollStart = Now;
        }
        if (Now - FDragScrollStart < FAutoScrollDelay) Result = {};
    }
    return Result;
}

// Stores the directions for AutoScrollTick to use. The wheel modes already have the scroll timer
// running from BeginWheelPanning, so this method changes nothing else for them.
void TBaseLeanTree::UpdateAutoScroll(int X, int Y) {
    FScrollDirections = AutoScrollDirections(X, Y);
    if (FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling)) return;
    const bool Scrolling = FStates.Contains(tsScrollPending) || FStates.Contains(tsScrolling);
    if (!FScrollDirections.Empty()) {
        // Scrolling starts as pending after the delay, and only if the timer could be started.
        // When no direction remains, the timer and both scrolling states are cleared.
        if (!Scrolling && StartTimer(ScrollTimer, FAutoScrollDelay)) DoStateChange({tsScrollPending});
    } else if (Scrolling) {
        KillTreeTimer(ScrollTimer);
        DoStateChange({}, {tsScrollPending, tsScrolling});
    }
}

void TBaseLeanTree::AutoScrollTick() {
    // Each tick reads the live cursor position and moves the view one step. The view moves while a
    // draw selection runs (even with the pointer outside the client area), while the pointer is
    // inside, or during a wheel mode.
    TPoint P;
    GetCursorPos(P);
    P = ScreenToClient(P);
    const TRect Client = ClientRect();
    const bool Inside = PtInRect(Client, P);
    const bool Wheel = FStates.Contains(tsWheelPanning) || FStates.Contains(tsWheelScrolling);
    const bool DrawSelecting = FStates.Contains(tsDrawSelecting);
    if (DrawSelecting || Inside || Wheel) {
        const int Width = Client.Width();
        const int Height = Client.Height();
        // The vertical step never exceeds the client height.
        const int StepY = std::min(FScrollBarOptions->VerticalIncrement(), Height);
        const int StepX = FScrollBarOptions->HorizontalIncrement();
        int DeltaX = 0;
        int DeltaY = 0;
        if (FScrollDirections.Contains(sdUp)) {
            // In a wheel mode the speed grows with the distance past the dead zone. A pointer 30
            // pixels above the press point adds 30 - 8 = 22 pixels to the offset per tick. Outside
            // the window during a draw selection the step is multiplied by the distance from the
            // edge: 3 pixels above the top gives three steps.
            if (Wheel)
                DeltaY = FLastClickPos.Y - P.Y - WheelDeadZone;
            else if (Inside)
                DeltaY = StepY;
            else
                DeltaY = StepY * std::abs(P.Y); // faster the further the pointer is above
            // A direction whose end has been reached is dropped, so the timer can stop below once
            // none are left.
            if (FOffsetY == 0) FScrollDirections.Exclude(sdUp);
        }
        if (FScrollDirections.Contains(sdDown)) {
            if (Wheel)
                DeltaY = FLastClickPos.Y - P.Y + WheelDeadZone;
            else if (Inside)
                DeltaY = -StepY;
            else
                DeltaY = -StepY * std::abs(P.Y - Height);
            if (Height - FOffsetY == static_cast<int>(FRangeY)) FScrollDirections.Exclude(sdDown);
        }
        if (FScrollDirections.Contains(sdLeft)) {
            if (Wheel)
                DeltaX = FLastClickPos.X - P.X - WheelDeadZone;
            else if (Inside)
                DeltaX = StepX;
            else
                DeltaX = StepX * std::abs(P.X);
            if (FEffectiveOffsetX == 0) FScrollDirections.Exclude(sdLeft);
        }
        if (FScrollDirections.Contains(sdRight)) {
            if (Wheel)
                DeltaX = FLastClickPos.X - P.X + WheelDeadZone;
            else if (Inside)
                DeltaX = -StepX;
            else
                DeltaX = -StepX * std::abs(P.X - Width);
            if (Width + FEffectiveOffsetX == static_cast<int>(FRangeX)) FScrollDirections.Exclude(sdRight);
        }
        // Under right-to-left alignment the horizontal movement is reversed.
        if (UseRightToLeftAlignment()) DeltaX = -DeltaX;
        // During an OLE drag this branch moves nothing; in every other case the view scrolls by
        // the summed deltas.
        if (DrawSelecting) {
            // The rubber band keeps its anchor in tree coordinates and reaches to the resting
            // pointer: the rows scrolled under it join the selection.
            ApplyScrollOffset({FOffsetX + DeltaX, FOffsetY + DeltaY});
            UpdateRubberBandRect(P.X, P.Y);
            ApplyRubberBandSelection(P.X, P.Y);
            Invalidate();
        } else if (!FStates.Contains(tsOLEDragging)) {
            ApplyScrollOffset({FOffsetX + DeltaX, FOffsetY + DeltaY});
        }
        // The window is painted at once, so every tick shows on screen before the next one.
        if (HandleAllocated()) UpdateWindow(WindowHandle());
    }
    // The timer stops once no direction is left. The wheel modes are the exception: they keep
    // running until EndWheelPanning.
    if (FScrollDirections.Empty() && !Wheel) {
        KillTreeTimer(ScrollTimer);
        DoStateChange({}, {tsScrollPending, tsScrolling});
    }
}

// Expands the drop target once the expand timer has fired, and only if the node has children and
// is still collapsed. The scope guard shows the drag picture again even if ToggleNode throws.
void TBaseLeanTree::ExpandDropTargetNode() {
    KillTreeTimer(ExpandTimer);
    PLeanNode Node = FDropTargetNode;
    if (Node && HasChildren(Node) && !Node->States.Contains(vsExpanded)) {
        // The rows move under the picture of a drag from a tree: it goes away while they do.
        TLTDragImage* DragPicture = LibraryDragPicture();
        const bool PictureShown = DragPicture && DragPicture->Visible();
        if (PictureShown) DragPicture->HideDragImage();
        TScopeExit ShowPicture([&] {
            if (PictureShown) DragPicture->ShowDragImage();
        });
        ToggleNode(Node);
        if (HandleAllocated()) UpdateWindow(WindowHandle());
    }
}

// ---- Wheel panning ------------------------------------------------------------------------------

namespace {

// The small window shown at the press point: a frameless tool window of its own that never
// takes the activation; the tree paints it.
class TLeanTreePanningWindow : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void CreateParams(TCreateParams& Params) override {
        // A popup tool window with no parent: it stays out of the tree's client area and gets no
        // taskbar button.
        TCustomControl::CreateParams(Params);
        Params.Style = WS_POPUP;
        Params.ExStyle = WS_EX_TOOLWINDOW;
        Params.WndParent = 0;
    }
};

// The picture's pixels that are not magenta, row by row.
HRGN RegionOfPicture(TBitmap* Picture) {
    // Each pixel row is scanned in runs: magenta pixels are skipped, then the next run of other
    // colours becomes a rectangle one pixel high that is ORed into the region. A row M M X X X M X
    // adds the spans 2..5 and 6..7. The caller owns the returned region.
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    TCanvas* C = Picture->Canvas();
    const TColorRef Mask = ColorToRGB(clFuchsia);
    for (int Y = 0; Y < Picture->Height(); ++Y) {
        int X = 0;
        while (X < Picture->Width()) {
            while (X < Picture->Width() && ColorToRGB(C->Pixels(X, Y)) == Mask)
                ++X;
            const int Start = X;
            while (X < Picture->Width() && ColorToRGB(C->Pixels(X, Y)) != Mask)
                ++X;
            if (X > Start) {
                HRGN Run = CreateRectRgn(Start, Y, X, Y + 1);
                CombineRgn(Region, Region, Run, RGN_OR);
                DeleteRgn(Run);
            }
        }
    }
    return Region;
}

} // namespace

// Starts wheel panning at Position, given in client coordinates. The picture shows which ways the
// content can move: both ways gives LT_MOVEALL, horizontal only gives LT_MOVEEW, and any other
// case gives LT_MOVENS.
void TBaseLeanTree::BeginWheelPanning(TPoint Position) {
    KillTreeTimer(ScrollTimer);
    const bool Wide = static_cast<int>(FRangeX) > ClientWidth();
    const bool Tall = static_cast<int>(FRangeY) > ClientHeight();
    HRGN Region = nullptr;
    if (HandleAllocated()) {
        // The picture first: a failure leaves the tree out of the mode.
        FPanningImage = LeanTreePanningImage(Wide && Tall ? u"LT_MOVEALL"
                                             : Wide       ? u"LT_MOVEEW"
                                                          : u"LT_MOVENS");
        ASSERT_MSG(!FPanningImage->Empty(), u"Invalid wheel panning image.");
        Region = RegionOfPicture(FPanningImage.get());
        // CombineRgn with RGN_COPY returns the region's type. NULLREGION means every pixel of the
        // picture is magenta, so the region and the picture are dropped before the assertion.
        if (CombineRgn(Region, Region, Region, RGN_COPY) == NULLREGION) {
            DeleteRgn(Region);
            FPanningImage.reset();
            ASSERT_MSG(false, u"Invalid wheel panning image.");
        }
    }
    DoStateChange({tsWheelPanning, tsWheelScrolling});
    // The press point is the reference for AutoScrollDirections, AutoScrollTick and
    // UpdatePanningCursor until panning ends.
    FLastClickPos = Position;
    if (Region) {
        FPanningWindow = std::make_unique<TLeanTreePanningWindow>(nullptr);
        TCustomControl* Window = FPanningWindow.get();
        const TPoint Centre = ClientToScreen(Position);
        // A 32 by 32 window centred on the press point, in screen coordinates.
        Window->SetBounds(Centre.X - 16, Centre.Y - 16, 32, 32);
        // Every message of the window goes through PanningWindowHandler, which paints the picture.
        Window->SetWindowProc([this](TMessage& Message) { PanningWindowHandler(Message); });
        // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
        SetWindowRgn(Window->Handle(), Region, false);
        Window->SetVisible(true);
        Window->Invalidate();
        UpdateWindow(WindowHandle());
    }
    // Mouse capture keeps the pointer's messages coming to the tree while it is outside the
    // window, and the scroll timer ticks every 20 ms.
    SetMouseCapture(true);
    StartTimer(ScrollTimer, 20);
}

void TBaseLeanTree::PanningWindowHandler(TMessage& Message) {
    TCustomControl* Window = FPanningWindow.get();
    if (!Window) return;
    // On paint the picture is drawn and the canvas releases its device context; every other
    // message goes to the window's own WndProc.
    if (Message.Msg == WM_PAINT && FPanningImage) {
        TCanvas* C = Window->Canvas();
        C->Draw(0, 0, FPanningImage.get());
        static_cast<TControlCanvas*>(C)->FreeHandle();
        Message.Result = 0;
        return;
    }
    static_cast<TControl*>(Window)->WndProc(Message);
}

// The move threshold is 7 and the dead zone is 8, so a move of exactly 8 pixels counts as moved
// but picks no compass letter. With both directions open, DX = 8 and DY = 0 falls through to
// LT_MOVEALL, DX = 9 gives LT_MOVEE, and DX = 15 with DY = -20 gives LT_MOVENE.
void TBaseLeanTree::UpdatePanningCursor(int X, int Y) {
    const bool Wide = static_cast<int>(FRangeX) > ClientWidth();
    const bool Tall = static_cast<int>(FRangeY) > ClientHeight();
    const int DX = X - FLastClickPos.X;
    const int DY = Y - FLastClickPos.Y;
    const bool Moved = std::abs(DX) > 7 || std::abs(DY) > 7;
    String Name;
    if (Moved && Wide && Tall) {
        const String Vertical = DY < -WheelDeadZone ? u"N" : DY > WheelDeadZone ? u"S" : u"";
        const String Horizontal = DX < -WheelDeadZone ? u"W" : DX > WheelDeadZone ? u"E" : u"";
        if (!Vertical.empty() || !Horizontal.empty()) Name = u"LT_MOVE" + Vertical + Horizontal;
    } else if (Moved && Wide) {
        // With one direction open, any move past 7 pixels picks that direction's side by the sign
        // alone.
        Name = DX < 0 ? u"LT_MOVEW" : u"LT_MOVEE";
    } else if (Moved && Tall) {
        Name = DY < 0 ? u"LT_MOVEN" : u"LT_MOVES";
    }
    // Not moved (or inside the dead zone): which ways the content can move at all.
    if (Name.empty()) Name = !Wide ? u"LT_MOVENS" : Tall ? u"LT_MOVEALL" : u"LT_MOVEEW";
    // The cursors are shared: one already in use stays, another replaces it.
    const HCURSOR Cursor = LeanTreeCursor(Name);
    // The cursor is set again only when the name leads to a different handle.
    if (Cursor == FPanningCursor) return;
    FPanningCursor = Cursor;
    ::SetCursor(Cursor);
}

void TBaseLeanTree::EndWheelPanning() {
    // Does nothing unless a wheel mode is active.
    if (!FStates.Contains(tsWheelPanning) && !FStates.Contains(tsWheelScrolling)) return;
    KillTreeTimer(ScrollTimer);
    SetMouseCapture(false);
    DoStateChange({}, {tsWheelPanning, tsWheelScrolling});
    FScrollDirections = {};
    if (FPanningWindow) {
        // The window procedure is detached before the window is destroyed, so no message reaches
        // PanningWindowHandler once FPanningWindow starts to go.
        FPanningWindow->SetWindowProc({});
        FPanningWindow.reset();
    }
    FPanningImage.reset();
    // Clearing the remembered handle makes the next panning session set its cursor again; the
    // tree's own cursor comes back at once.
    FPanningCursor = 0;
    ::SetCursor(Cursor());
}

// Turns a horizontal offset into the number of pixels scrolled from the reading start. Left to
// right it is -OffsetX. Right to left, with a range of 1000 and a client width of 300, offset -700
// gives 0 and offset 0 gives 700. Content narrower than the client is clamped to 0: a range of 200
// gives -100, which becomes 0.
int TBaseLeanTree::EffectiveOffsetFor(int OffsetX) const {
    if (!UseRightToLeftAlignment()) return -OffsetX;
    return std::max(0, static_cast<int>(FRangeX) - ClientWidth() + OffsetX);
}

void TBaseLeanTree::CMBiDiModeChanged(TMessage& Message) {
    // Columns that follow the tree take the mode over; the offset stays, counted from the new side.
    for (int I = 0; I < Header()->Columns()->Count(); ++I)
        Header()->Columns()->Items(I)->ParentBiDiModeChanged();
    // With toAutoBidiColumnOrdering set, the column order is reset to follow the new direction.
    if (TreeOptions()->AutoOptions().Contains(toAutoBidiColumnOrdering))
        Header()->Columns()->ResetPositionOrder(UseRightToLeftAlignment());
    // The effective offset is recomputed from the unchanged FOffsetX before the inherited handler
    // runs.
    FEffectiveOffsetX = EffectiveOffsetFor(FOffsetX);
    // The window's style carries the side of the vertical bar: the layer makes the window again.
    TCustomControl::CMBiDiModeChanged(Message);
    UpdateHorizontalScrollBar(false);
    if (HandleAllocated()) Invalidate();
}
