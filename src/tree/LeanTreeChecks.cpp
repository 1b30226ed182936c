// Check states: a user's change with its propagation to the children of a tri-state box and to
// the siblings of a radio button.

#include "platform/base/ScopeGuard.h"
#include "tree/BaseLeanTree.h"

#include <utility>
#include <vector>

void TBaseLeanTree::WriteCheckState(PLeanNode Node, TCheckState Value) {
    if (!Node || Node == RootNode() || Node->CheckState == Value || Node->States.Contains(vsDisabled)) return;
    if (DoChecking(Node, Value)) ApplyCheckClick(Node, Value);
}

void TBaseLeanTree::ApplyCheckClick(PLeanNode Node, TCheckState NewCheckState) {
    if (ApplyCheckState(Node, NewCheckState)) DoChecked(Node);
}

void TBaseLeanTree::ClearChecked() {
    for (PLeanNode Node : NoInitNodes())
        if (Node->CheckState != csUncheckedNormal) WriteCheckState(Node, csUncheckedNormal);
}

namespace {

// The state a tri-state parent takes from its children, Node counted with NodeState.
TCheckState ParentStateOfChildren(PLeanNode Parent, PLeanNode Node, TCheckState NodeState) {
    int Boxes = 0, Checked = 0, Mixed = 0;
    for (PLeanNode Child = Parent->FirstChild; Child; Child = Child->NextSibling) {
        if (Child->CheckType != ctTriStateCheckBox && Child->CheckType != ctCheckBox) continue;
        ++Boxes;
        const TCheckState State = Child == Node ? NodeState : Child->CheckState;
        if (State == csCheckedNormal || State == csCheckedPressed)
            ++Checked;
        else if (State == csMixedNormal)
            ++Mixed;
    }
    if (Checked == 0 && Mixed == 0) return csUncheckedNormal;
    return Checked < Boxes ? csMixedNormal : csCheckedNormal;
}

// One node whose new check state is being applied: the children it hands the state down to, or
// the parent it hands the change up to, run on their own frames above it.
struct TCheckFrame {
    enum TStage { stChildren, stChildDone, stParentDone };
    PLeanNode Node;
    TCheckState Value;
    TStage Stage = stChildren;
    PLeanNode Child = nullptr;
    int Checked = 0, Unchecked = 0, Mixed = 0;
    bool Outermost = false;
    // The frame was entered as a click (children and parents): its node's OnChecked follows.
    bool Notify = false;
};

} // namespace

bool TBaseLeanTree::ApplyCheckState(PLeanNode Node, TCheckState Value) {
    // The propagation runs on a stack of its own in place of recursion: a tree may be nested as
    // deep as a stream says, and a change goes down through every level and up through every one.
    std::vector<TCheckFrame> Frames;
    const bool Tracking = TreeOptions()->AutoOptions().Contains(toAutoTristateTracking);
    // Enters a node; false when the node is already being checked further down the stack.
    auto Enter = [&](PLeanNode N, TCheckState V, bool Notify) {
        if (N->States.Contains(vsChecking)) return false;
        N->States.Include(vsChecking);
        TCheckFrame F{N, V};
        F.Notify = Notify;
        F.Outermost = FCheckPropagationCount == 0;
        if (F.Outermost) {
            FRowsInView.Taken = false;
            DoStateChange({tsCheckPropagation});
        }
        ++FCheckPropagationCount;
        Frames.push_back(F);
        InitIfNeeded(N);
        if (N->CheckType == ctTriStateCheckBox && Tracking &&
            (V == csUncheckedNormal || V == csCheckedNormal) && N->States.Contains(vsHasChildren))
            Frames.back().Child = GetFirstChild(N);
        else
            Frames.back().Stage = TCheckFrame::stChildDone;
        return true;
    };
    auto Leave = [&] {
        const TCheckFrame F = Frames.back();
        Frames.pop_back();
        F.Node->States.Exclude(vsChecking);
        --FCheckPropagationCount;
        if (F.Outermost) DoStateChange({}, {tsCheckPropagation});
        return F;
    };
    // Whatever stops the propagation, no node stays marked as being checked.
    TScopeExit Unwind([&] {
        while (!Frames.empty())
            Leave();
    });
    if (!Enter(Node, Value, false)) return false;
    bool Result = true; // the answer of the frame that ended last
    while (!Frames.empty()) {
        TCheckFrame& F = Frames.back();
        if (F.Stage == TCheckFrame::stChildren && F.Child) {
            PLeanNode Child = F.Child;
            F.Stage = TCheckFrame::stChildDone;
            // The children follow; what they end up with decides the node's own state.
            // As a click of its own: the checking event may change the state the child gets.
            TCheckState ChildValue = F.Value;
            if ((Child->CheckType == ctTriStateCheckBox || Child->CheckType == ctCheckBox) &&
                Child != FRoot && Child->CheckState != ChildValue && !Child->States.Contains(vsDisabled) &&
                DoChecking(Child, ChildValue) && Enter(Child, ChildValue, true))
                continue;
        }
        if (F.Stage == TCheckFrame::stChildDone && F.Child) {
            switch (F.Child->CheckState) {
            case csCheckedNormal:
                ++F.Checked;
                break;
            case csUncheckedNormal:
                ++F.Unchecked;
                break;
            case csMixedNormal:
                ++F.Mixed;
                break;
            default:
                break;
            }
            F.Child = GetNextSibling(F.Child);
            F.Stage = TCheckFrame::stChildren;
            if (F.Child) continue;
            if (F.Mixed > 0 || (F.Checked > 0 && F.Unchecked > 0))
                F.Value = csMixedNormal;
            else if (F.Checked > 0 && F.Unchecked == 0)
                F.Value = csCheckedNormal;
        }
        if (F.Stage != TCheckFrame::stParentDone) {
            if (F.Node->CheckType == ctRadioButton && F.Value == csCheckedNormal) {
                // Radio siblings go off directly, without their events.
                for (PLeanNode Sibling = F.Node->Parent->FirstChild; Sibling; Sibling = Sibling->NextSibling)
                    if (Sibling != F.Node && Sibling->CheckType == ctRadioButton)
                        Sibling->CheckState = csUncheckedNormal;
                Invalidate();
            }
            F.Node->CheckState = F.Value;
            PLeanNode Parent = F.Node->Parent;
            if (Parent != RootNode()) InitIfNeeded(Parent);
            F.Stage = TCheckFrame::stParentDone;
            Result = true;
            if (Tracking && (F.Node->CheckType == ctTriStateCheckBox || F.Node->CheckType == ctCheckBox) &&
                Parent != RootNode() && Parent->CheckType == ctTriStateCheckBox &&
                !Parent->States.Contains(vsDisabled) && !Parent->States.Contains(vsChecking)) {
                // The parent takes the state its children give it, as a click of its own. The
                // inherited answer hands the parent back to be entered here.
                FParentCheckAskedFor = F.Node;
                FParentCheckNode = nullptr;
                const bool Agreed = ReevaluateParentCheck(F.Node, F.Value);
                FParentCheckAskedFor = nullptr;
                PLeanNode Climb = std::exchange(FParentCheckNode, nullptr);
                Result = Agreed;
                if (Agreed && Climb && Enter(Climb, FParentCheckState, true)) continue;
            }
        } else {
            // The parent's frame ended: its click went through.
            Result = true;
        }
        InvalidateNode(F.Node);
        const TCheckFrame Done = Leave();
        if (Done.Notify && Result) DoChecked(Done.Node);
        if (Frames.empty()) return Result;
    }
    return Result;
}

bool TBaseLeanTree::ReevaluateParentCheck(PLeanNode Node, TCheckState NewCheckState) {
    if (!Node || Node == FRoot || Node->Parent == FRoot) return false;
    PLeanNode Parent = Node->Parent;
    TCheckState State = ParentStateOfChildren(Parent, Node, NewCheckState);
    if (!DoChecking(Parent, State)) return false;
    if (FParentCheckAskedFor == Node) {
        // Asked by the check walk: it applies the parent's state as it climbs, so that a deep
        // chain costs no recursion.
        FParentCheckAskedFor = nullptr;
        FParentCheckNode = Parent;
        FParentCheckState = State;
    } else {
        ApplyCheckClick(Parent, State);
    }
    return true;
}

TCheckState TBaseLeanTree::FollowingCheckState(TCheckType CheckType, TCheckState CheckState) {
    switch (CheckType) {
    case ctTriStateCheckBox:
    case ctCheckBox:
        return CheckState == csCheckedNormal ? csUncheckedNormal : csCheckedNormal;
    case ctRadioButton:
        return csCheckedNormal;
    default:
        return csUncheckedNormal;
    }
}

TCheckState TBaseLeanTree::PressedCheckState(TCheckState State) {
    switch (State) {
    case csUncheckedNormal:
        return csUncheckedPressed;
    case csCheckedNormal:
        return csCheckedPressed;
    case csMixedNormal:
        return csMixedPressed;
    default:
        return State;
    }
}

TCheckState TBaseLeanTree::NormalCheckState(TCheckState State) {
    switch (State) {
    case csUncheckedPressed:
        return csUncheckedNormal;
    case csCheckedPressed:
        return csCheckedNormal;
    case csMixedPressed:
        return csMixedNormal;
    default:
        return State;
    }
}

TCustomImageList* TBaseLeanTree::CheckImagesOfKind(TCheckImageKind Kind) const {
    return Kind == ckCustom ? nullptr : CheckImageSet(Kind);
}

void TBaseLeanTree::AdvanceColumnCheckState(TColumnIndex Column) {
    if (!Header()->IsValidColumn(Column)) return;
    TLeanTreeColumn* C = Header()->Columns()->Items(Column);
    C->SetCheckState(FollowingCheckState(C->CheckType(), C->CheckState()));
}
