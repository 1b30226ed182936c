// Expanding, collapsing and toggling nodes, scrolling nodes and columns into view, and the
// timed animation loop.

#include "tree/BaseLeanTree.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

bool ApplicationTerminating() {
    return Application && Application->Terminated();
}

} // namespace

void TBaseLeanTree::Animate(Cardinal Steps, Cardinal Duration, const TLTAnimationCallback& Callback,
                            void* Data) {
    if (FStates.Contains(tsInAnimation) || Duration == 0) return;
    DoStateChange({tsInAnimation});
    TScopeExit Animated([&] { DoStateChange({}, {tsCancelHintAnimation, tsInAnimation}); });
    long long RemainingTime = Duration;
    int StepSize = std::max(1, static_cast<int>(std::lround(static_cast<double>(Steps) / Duration)));
    long long RemainingSteps = Steps / static_cast<Cardinal>(StepSize);
    int CurrentStep = 0;
    // The timer service's clock paces the loop, so that a test clock runs it without waiting.
    TLTTimerService& Clock = Timers();
    while (RemainingSteps > 0 && RemainingTime > 0 && !ApplicationTerminating()) {
        const UInt64 StartTime = Clock.Now();
        const UInt64 NextTimeStep = StartTime + static_cast<UInt64>(RemainingTime / RemainingSteps);
        if (!Callback(CurrentStep, StepSize, Data)) break;
        Clock.WaitUntil(NextTimeStep);
        const long long Elapsed = static_cast<long long>(Clock.Now() - StartTime);
        if (Elapsed <= RemainingTime) {
            RemainingTime -= Elapsed;
            --RemainingSteps;
        } else {
            RemainingTime = 0;
            RemainingSteps = 0;
        }
        // Less than a millisecond per step: larger steps.
        while (RemainingSteps > 0 && RemainingTime / RemainingSteps < 1) {
            ++StepSize;
            RemainingSteps = RemainingTime / StepSize;
        }
        CurrentStep = static_cast<int>(Steps - RemainingSteps);
    }
    if (!ApplicationTerminating()) Callback(0, 0, Data);
}

namespace {

// A band of the window that slides while a node opens or closes: Distance pixels in all, down
// (positive) or up (negative), within its own rectangle.
struct TToggleBand {
    TRect Rect;
    int Distance = 0;
    int Done = 0;
};

// The first band sets the pace; the second follows by the ratio of the distances, the rounding
// remainder carried from step to step so that it ends exactly at its distance.
struct TToggleAnimation {
    TToggleBand Bands[2];
    int Carry = 0;
};

} // namespace

void TBaseLeanTree::ToggleNode(PLeanNode Node) {
    // The worker walks these nodes: it lets go of the tree before anything changes.
    HaltCacheValidation();
    ASSERT_MSG(Node, u"Node must not be nil.");
    // A full expand or collapse toggling its next node leaves the ancestors' heights to its walk;
    // any other toggle (also one an event of the walk asks for) sees every height whole.
    const bool Walked = FDeferringHeights && FWalkToggled == Node;
    FWalkToggled = nullptr;
    if (!Walked) SettleHeights();
    auto ChangeHeight = [&](int Value, bool Relative) {
        if (Walked)
            DeferTotalHeight(Node, Value, Relative);
        else
            ChangeTotalHeight(Node, Value, Relative);
    };
    const bool WasToggling = FStates.Contains(tsToggling);
    if (!WasToggling) DoStateChange({tsToggling});
    if (Node->States.Contains(vsDeleting) || Node->States.Contains(vsToggling)) {
        if (!WasToggling) DoStateChange({}, {tsToggling});
        return;
    }
    Node->States.Include(vsToggling);
    TScopeExit Leave([&] {
        Node->States.Exclude(vsToggling);
        if (!WasToggling) DoStateChange({}, {tsToggling});
    });

    const auto& Paint = TreeOptions()->PaintOptions();
    const auto& Auto = TreeOptions()->AutoOptions();
    const bool Animated = TreeOptions()->AnimationOptions().Contains(toAnimatedToggle) && FUpdateCount == 0 &&
                          HandleAllocated() && FAnimationDuration > 0;
    // Delta is the height change: positive opening, negative closing.
    auto RunAnimation = [&](int Delta) {
        if (FStates.Contains(tsHint) && Application) Application->CancelHint();
        UpdateWindow(WindowHandle());
        const TRect Row = GetDisplayRect(Node, ColumnNone, false);
        const int Client = ClientHeight();
        if (Row.IsEmpty() || Row.Top < 0 || Row.Top >= Client) return;
        const bool Above = Paint.Contains(toChildrenAbove);
        const bool Opening = Delta > 0;
        const int Children = std::abs(Delta);
        // How far the node's row moves once the view is positioned after the toggle. Only the
        // advanced animation follows it; the plain one moves the children's side alone.
        int Shift = 0;
        if (TreeOptions()->AnimationOptions().Contains(toAdvancedAnimatedToggle)) {
            if (Opening && !Above && Auto.Contains(toAutoScrollOnExpand)) {
                // The last new row comes into view, or the node goes to the top when they cannot all show.
                Shift = Row.Height() + Children <= Client ? std::min(0, Client - (Row.Bottom + Children))
                                                          : -Row.Top;
            } else if (!Opening) {
                // Closing near the end of the range: the shorter range pulls the view down.
                const int Lowest = std::min(0, Client - (static_cast<int>(FRangeY) - Children));
                int Offset = std::max(FOffsetY, Lowest);
                if (Above) Offset = std::min(0, std::max(Offset + Children, Lowest));
                Shift = Offset - FOffsetY - (Above ? Children : 0);
            }
            // Opening with the children above keeps the row where it is: the rows above make room.
        }
        // The bands meet where the children are; a closing band that moves toward them reaches
        // over the part of them that goes.
        const int Edge = std::clamp(Above ? Row.Top + (Opening ? 0 : std::min(0, Shift))
                                          : Row.Bottom + (Opening ? 0 : std::max(0, Shift)),
                                    0, Client);
        const int Before = Above ? Shift - Delta : Shift; // the band from the top down to the edge
        const int After = Above ? Shift : Shift + Delta;  // the band from the edge to the bottom
        auto Limited = [](int Distance, int Height) { return std::clamp(Distance, -Height, Height); };
        TToggleAnimation A;
        A.Bands[0] = {{0, 0, ClientWidth(), Edge}, Limited(Before, Edge)};
        A.Bands[1] = {{0, Edge, ClientWidth(), Client}, Limited(After, Client - Edge)};
        if (std::abs(A.Bands[0].Distance) < std::abs(A.Bands[1].Distance)) std::swap(A.Bands[0], A.Bands[1]);
        const int Distance = std::abs(A.Bands[0].Distance);
        if (Distance == 0) return;
        TControlCanvas Canvas;
        Canvas.SetControl(this);
        // The uncovered strip shows the background: the tree's colour, each column's own with columns.
        auto Fill = [&](const TRect& Strip) {
            Canvas.Brush()->SetStyle(bsSolid);
            Canvas.Brush()->SetColor(Color());
            Canvas.FillRect(Strip);
            if (!Header()->UseColumns() || StyleServices::Enabled()) return;
            for (TLeanTreeColumn* Col : Header()->Columns()->GetVisibleColumns()) {
                if (Col->Options().Contains(coParentColor)) continue;
                const int Left = Col->Left() + RightToLeftOffset();
                const TRect Part{std::max(Left, Strip.Left), Strip.Top,
                                 std::min(Left + Col->Width(), Strip.Right), Strip.Bottom};
                if (Part.IsEmpty()) continue;
                Canvas.Brush()->SetColor(Col->Color());
                Canvas.FillRect(Part);
            }
        };
        auto Move = [&](TToggleBand& Band, int Step) {
            if (Step <= 0) return;
            const int Down = Band.Distance > 0 ? Step : -Step;
            ScrollWindowEx(WindowHandle(), 0, Down, &Band.Rect, &Band.Rect, 0);
            const TRect& R = Band.Rect;
            Fill(Down > 0 ? TRect{R.Left, R.Top, R.Right, std::min(R.Top + Step, R.Bottom)}
                          : TRect{R.Left, std::max(R.Bottom - Step, R.Top), R.Right, R.Bottom});
            Band.Done += Step;
        };
        Animate(
            static_cast<Cardinal>(Distance), FAnimationDuration,
            [&](int, int StepSize, void*) {
                TToggleBand& First = A.Bands[0];
                TToggleBand& Second = A.Bands[1];
                const int Step = std::min(StepSize, Distance - First.Done);
                if (Step <= 0) return false;
                Move(First, Step);
                A.Carry += Step * std::abs(Second.Distance);
                Move(Second, A.Carry / Distance);
                A.Carry %= Distance;
                UpdateWindow(WindowHandle());
                return First.Done < Distance;
            },
            nullptr);
    };

    int HeightDelta = 0;
    bool Toggled = false;
    if (Node->States.Contains(vsExpanded)) {
        if (DoCollapsing(Node)) {
            Toggled = true;
            if (Walked) SettleHeightsAt(Node);
            const int OwnHeight = IsEffectivelyFiltered(Node) ? 0 : Node->NodeHeight;
            HeightDelta = OwnHeight - static_cast<int>(Node->TotalHeight);
            if (Animated && !FStates.Contains(tsCollapsing)) RunAnimation(HeightDelta);
            const Cardinal Tally = FullyVisible(Node) ? VisibleChildTally(Node) : 0;
            ChangeHeight(OwnHeight, false);
            FVisibleCount -= Tally;
            Node->States.Exclude(vsExpanded);
            PassShownPath(Node);
            DoCollapsed(Node);
            if (Auto.Contains(toAutoFreeOnCollapse) && Node->ChildCount > 0) {
                DeleteChildren(Node, false);
                Node->States.Include(vsHasChildren);
            }
        }
    } else if (DoExpanding(Node)) {
        Toggled = true;
        InitIfNeeded(Node);
        CreateLazyChildren(Node);
        if (Node->ChildCount > 0) {
            for (PLeanNode Child = Node->FirstChild; Child; Child = Child->NextSibling)
                if (Child->States.Contains(vsVisible)) {
                    MeasureItemHeight(Canvas(), Child);
                    HeightDelta += static_cast<int>(Child->TotalHeight);
                }
            if (Animated && !FStates.Contains(tsExpanding) && !FStates.Contains(tsPainting))
                RunAnimation(HeightDelta);
            if (FUpdateCount == 0 && Auto.Contains(toAutoSort) && Header()->SortColumn() >= ColumnNone)
                Sort(Node, Header()->SortColumn(), Header()->SortDirection(), false);
            Node->States.Include(vsExpanded);
            PassShownPath(Node);
            ChangeHeight(HeightDelta, true);
            if (FullyVisible(Node)) FVisibleCount += VisibleChildTally(Node);
            DoExpanded(Node);
        }
    }

    if (Toggled) {
        MarkCacheInvalid();
        if (FUpdateCount > 0) {
            // A walk's ranges follow once, at its end: the heights are whole there. Its handlers
            // find the ranges as this toggle alone leaves them (the horizontal one measures the
            // rows shown now).
            if (!Walked) {
                UpdateRanges();
            } else if (WalkHandlersBound()) {
                SettleForHandler();
                if (FPendingHeights.empty()) UpdateHorizontalRange();
            }
        } else {
            StartCacheValidation();
            if (Node->ChildCount > 0) {
                UpdateRanges();
                UpdateScrollBars(false);
                // Also before the window exists, on a parent that will give it one: the offset is
                // kept until it comes. A tree on no parent has no view to position.
                if ((HandleAllocated() || Parent()) && !FStates.Contains(tsExpanding) &&
                    !FStates.Contains(tsPainting)) {
                    const bool Expanded = Node->States.Contains(vsExpanded);
                    const bool Above = Paint.Contains(toChildrenAbove);
                    const bool AutoScroll = Auto.Contains(toAutoScrollOnExpand);
                    if (!Expanded || (!AutoScroll && !Above)) {
                        if (Above) SetOffsetY(FOffsetY - HeightDelta);
                        Invalidate();
                    } else if (Above) {
                        // The children fit above the node when the space above its row before
                        // the expansion holds them (the row has moved down by them since).
                        const TRect Row = GetDisplayRect(Node, ColumnNone, false);
                        if (!AutoScroll || Row.Top - HeightDelta >= HeightDelta) {
                            SetOffsetY(FOffsetY - HeightDelta);
                        } else if (static_cast<int>(Node->TotalHeight) <= ClientHeight()) {
                            if (PLeanNode First = GetFirstVisible(Node, true)) SetTopNode(First);
                        } else {
                            SetBottomNode(Node);
                        }
                        Invalidate();
                    } else {
                        const TRect Row = GetDisplayRect(Node, ColumnNone, false);
                        if (Row.Height() + HeightDelta <= ClientHeight()) {
                            PLeanNode Last = GetLastVisible(Node, true);
                            if (Last && ScrollIntoView(Last, false, false))
                                Invalidate();
                            else
                                InvalidateToBottom(Node);
                        } else {
                            SetTopNode(Node);
                            Invalidate();
                        }
                    }
                }
            } else {
                InvalidateNode(Node);
            }
        }
    }
}

void TBaseLeanTree::FullExpand(PLeanNode Node) {
    if (FRoot->ChildCount == 0) return;
    if (Node == FRoot) Node = nullptr;
    DoStateChange({tsExpanding});
    BeginUpdate();
    const bool WasDeferring = BeginDeferredHeights();
    TScopeExit Expanded([&] {
        EndDeferredHeights(WasDeferring);
        UpdateRanges();
        EndUpdate();
        DoStateChange({}, {tsExpanding});
    });
    PLeanNode Stop = nullptr;
    PLeanNode Run = FRoot->FirstChild;
    if (Node) {
        Run = Node;
        for (PLeanNode R = Node; R != FRoot; R = R->Parent)
            if (R->NextSibling) {
                Stop = R->NextSibling;
                break;
            }
    }
    InitIfNeeded(Run);
    while (Run && Run != Stop) {
        if (!Run->States.Contains(vsExpanded)) {
            FWalkToggled = Run;
            ToggleNode(Run);
        }
        PLeanNode Next = GetNext(Run);
        // Down to a child the node's subtree goes on; else the walk leaves the levels it climbs.
        if (!Next || Next->Parent != Run)
            for (PLeanNode Left = Run; Left != FRoot; Left = Left->Parent) {
                SettleHeightsAt(Left);
                if (Left->NextSibling == Next) break;
            }
        Run = Next;
    }
}

void TBaseLeanTree::FullCollapse(PLeanNode Node) {
    if (FRoot->ChildCount == 0) return;
    if (Node == FRoot) Node = nullptr;
    DoStateChange({tsCollapsing});
    BeginUpdate();
    const bool WasDeferring = BeginDeferredHeights();
    TScopeExit Collapsed([&] {
        EndDeferredHeights(WasDeferring);
        UpdateRanges();
        EndUpdate();
        DoStateChange({}, {tsCollapsing});
    });
    auto Collapse = [this](PLeanNode Run) {
        if (!Run->States.Contains(vsExpanded) || !Run->States.Contains(vsHasChildren)) return;
        FWalkToggled = Run;
        ToggleNode(Run);
    };
    PLeanNode Run = GetLastVisibleNoInit(Node, true);
    while (Run && Run != Node) {
        Collapse(Run);
        PLeanNode Previous = GetPreviousNoInit(Run, true);
        // Back to a child (children above) the node's subtree goes on; else the walk leaves the
        // levels it climbs: to the parent, or to the previous sibling of the node or of one of
        // its parents (and down that one's subtree).
        if (!Previous || Previous->Parent != Run)
            for (PLeanNode Left = Run; Left != FRoot; Left = Left->Parent) {
                SettleHeightsAt(Left);
                if (Left->Parent == Previous || Left->PrevSibling) break;
            }
        Run = Previous;
    }
    if (Node) Collapse(Node);
}

bool TBaseLeanTree::ScrollIntoView(PLeanNode Node, bool Center, bool Horizontally) {
    if (!Node || Node == FRoot) return false;
    // Every collapsed ancestor opens, from the top down.
    std::vector<PLeanNode> Ancestors;
    for (PLeanNode Run = Node->Parent; Run != FRoot; Run = Run->Parent)
        Ancestors.push_back(Run);
    for (auto It = Ancestors.rbegin(); It != Ancestors.rend(); ++It)
        if (!(*It)->States.Contains(vsExpanded)) ToggleNode(*It);

    const TColumnIndex Column =
        Header()->UseColumns() && Header()->IsValidColumn(FFocusedColumn) ? FFocusedColumn : ColumnNone;
    const TRect R = GetDisplayRect(Node, Column, !TreeOptions()->MiscOptions().Contains(toGridExtensions));
    const TPoint Old = OffsetXY();
    const int Client = ClientHeight();
    if (R.Top < 0) {
        SetOffsetY(FOffsetY - R.Top + (Center ? Client / 2 : 0));
    } else if (R.Bottom > Client || Center) {
        int NewOffset = FOffsetY - R.Bottom + (Center ? Client / 2 : Client);
        if (!Header()->UseColumns() && !FHorzBar.Visible && static_cast<int>(FRangeX) > ClientWidth())
            NewOffset -= GetSystemMetrics(SM_CYHSCROLL);
        SetOffsetY(NewOffset);
    }
    bool Result = OffsetXY() != Old;
    if (Horizontally) Result = ScrollIntoView(FFocusedColumn, Center) || Result;
    return Result;
}

bool TBaseLeanTree::ScrollIntoView(TColumnIndex Column, bool Center) {
    if (!Header()->UseColumns() || !Header()->IsValidColumn(Column)) return false;
    // A fixed column does not scroll: it is in view wherever the others are.
    if (Header()->Columns()->Items(Column)->Options().Contains(coFixed)) return true;
    int Left = 0, Right = 0;
    Header()->ColumnBounds(Column, Left, Right);
    const int Width = Right - Left;
    const int Client = ClientWidth();
    // The fixed columns stay put over the others: a column is only in view beside them.
    const int Fixed = Header()->Columns()->GetVisibleFixedWidth();
    int Position;
    if (!Center) {
        Position = FEffectiveOffsetX;
        if (Left + Width > Client)
            Position = Left + Width + FEffectiveOffsetX - Client;
        else if (Left < Fixed)
            Position = FEffectiveOffsetX + Left - Fixed;
    } else {
        Position = Left + FEffectiveOffsetX + Width / 2 - Fixed / 2 - Client / 2;
    }
    if (Position == FEffectiveOffsetX) return true;
    // Read from the right, the offset counts from the far end of the range.
    SetOffsetX(UseRightToLeftAlignment() ? Client + Position - static_cast<int>(FRangeX) : -Position);
    return true;
}

void TBaseLeanTree::SetTopNode(PLeanNode Node) {
    if (!Node || Node == FRoot) return;
    for (PLeanNode Run = Node->Parent; Run != FRoot; Run = Run->Parent)
        if (!Run->States.Contains(vsExpanded)) ToggleNode(Run);
    const TRect R = GetDisplayRect(Node, Header()->MainColumn(), true);
    SetOffsetY(FOffsetY - R.Top);
}

void TBaseLeanTree::SetBottomNode(PLeanNode Node) {
    if (!Node || Node == FRoot) return;
    for (PLeanNode Run = Node->Parent; Run != FRoot; Run = Run->Parent)
        if (!Run->States.Contains(vsExpanded)) ToggleNode(Run);
    const TRect R = GetDisplayRect(Node, Header()->MainColumn(), false);
    SetOffsetY(FOffsetY - R.Bottom + ClientHeight());
}
