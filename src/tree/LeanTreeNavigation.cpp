// Walks through the tree: all nodes in tree order, the nodes the user can see, siblings, nodes
// with a given property, positions, subtree iteration and the enumerations. Each walk comes in
// two kinds: the plain kind initialises what it answers and creates lazy children where it steps
// into a node; the NoInit kind only follows existing links.

#include "tree/BaseLeanTree.h"

namespace {

// Shared assert message for every walk that takes a node: FRoot is the hidden root, has no place
// of its own in any walk, and passing it in is a caller error.
constexpr const char16_t* RootNodeGiven = u"Node must not be the hidden root node.";

} // namespace

// ---- Structural walks ---------------------------------------------------------------------------

PLeanNode TBaseLeanTree::GetFirst(bool ConsiderChildrenAbove) {
    // Each node is initialised before CreateLazyChildren is called on it, and only then is its
    // FirstChild read. With children above, the first row is the deepest first descendant.
    // Example: for root → A(A1, A2), B, the answer is A1 with children above and A otherwise.
    PLeanNode Result = FRoot->FirstChild;
    if (!Result) return nullptr;
    InitIfNeeded(Result);
    if (ChildrenAbove(ConsiderChildrenAbove)) {
        for (;;) {
            CreateLazyChildren(Result);
            if (!Result->FirstChild) break;
            Result = Result->FirstChild;
            InitIfNeeded(Result);
        }
    }
    return Result;
}

// Follows only the FirstChild links that already exist. Where lazy children have not been created
// yet, it can stop higher up than GetFirst would.
PLeanNode TBaseLeanTree::GetFirstNoInit(bool ConsiderChildrenAbove) {
    PLeanNode Result = FRoot->FirstChild;
    if (Result && ChildrenAbove(ConsiderChildrenAbove))
        while (Result->FirstChild)
            Result = Result->FirstChild;
    return Result;
}

// Two orders. In tree order a node comes before its children. With children above, every parent
// follows its subtree. Example with A(A1, A2), B: tree order is A, A1, A2, B; children above gives
// A1, A2, A, B.
PLeanNode TBaseLeanTree::GetNext(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    PLeanNode Result = nullptr;
    if (ChildrenAbove(ConsiderChildrenAbove)) {
        if (Node->NextSibling) {
            // With children above, the row after a node that has a next sibling is that sibling's
            // deepest first descendant. Lazy children are created level by level on the way down.
            Result = Node->NextSibling;
            InitIfNeeded(Result);
            for (;;) {
                CreateLazyChildren(Result);
                if (!Result->FirstChild) break;
                Result = Result->FirstChild;
                InitIfNeeded(Result);
            }
            return Result;
        }
        // A parent comes right after its last child in this order. A top-level node whose siblings
        // are used up has FRoot as parent, and FRoot ends the walk.
        Result = Node->Parent == FRoot ? nullptr : Node->Parent;
    } else {
        // Lazy children must exist before FirstChild is read, or the walk would skip over them.
        CreateLazyChildren(Node);
        if (Node->FirstChild) {
            Result = Node->FirstChild;
        } else {
            PLeanNode Run = Node;
            // Climbs to the nearest ancestor that has a next sibling. Example: from A2 in A(A1,
            // A2), B it climbs to A and answers B. From the last node of the tree it reaches FRoot
            // and answers nullptr.
            while (Run != FRoot && !Run->NextSibling)
                Run = Run->Parent;
            Result = Run == FRoot ? nullptr : Run->NextSibling;
        }
    }
    if (Result) InitIfNeeded(Result);
    return Result;
}

// Same steps as GetNext, over existing links only. Neither the answer nor any node passed on the
// way is initialised.
PLeanNode TBaseLeanTree::GetNextNoInit(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    if (ChildrenAbove(ConsiderChildrenAbove)) {
        if (Node->NextSibling) {
            PLeanNode Result = Node->NextSibling;
            while (Result->FirstChild)
                Result = Result->FirstChild;
            return Result;
        }
        return Node->Parent == FRoot ? nullptr : Node->Parent;
    }
    if (Node->FirstChild) return Node->FirstChild;
    PLeanNode Run = Node;
    while (Run != FRoot && !Run->NextSibling)
        Run = Run->Parent;
    return Run == FRoot ? nullptr : Run->NextSibling;
}

// Mirror of GetNext. With children above, the previous row is the node's own last child, else the
// previous sibling of the nearest ancestor that has one. In tree order it is the end of the
// previous sibling's subtree, else the parent.
PLeanNode TBaseLeanTree::GetPrevious(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    PLeanNode Result = nullptr;
    if (ChildrenAbove(ConsiderChildrenAbove)) {
        CreateLazyChildren(Node);
        if (Node->LastChild) {
            Result = Node->LastChild;
        } else {
            PLeanNode Run = Node;
            while (Run != FRoot && !Run->PrevSibling)
                Run = Run->Parent;
            Result = Run == FRoot ? nullptr : Run->PrevSibling;
        }
    } else if (Node->PrevSibling) {
        InitIfNeeded(Node->PrevSibling);
        // GetLast initialises and creates lazy children on its way down the previous sibling's
        // subtree. A sibling with no children gives nullptr, so the sibling itself is the answer.
        Result = GetLast(Node->PrevSibling);
        if (!Result) Result = Node->PrevSibling;
    } else {
        Result = Node->Parent == FRoot ? nullptr : Node->Parent;
    }
    if (Result) InitIfNeeded(Result);
    return Result;
}

// Mirror of GetPrevious over existing links only, without initialising anything.
PLeanNode TBaseLeanTree::GetPreviousNoInit(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    if (ChildrenAbove(ConsiderChildrenAbove)) {
        if (Node->LastChild) return Node->LastChild;
        PLeanNode Run = Node;
        while (Run != FRoot && !Run->PrevSibling)
            Run = Run->Parent;
        return Run == FRoot ? nullptr : Run->PrevSibling;
    }
    if (Node->PrevSibling) {
        PLeanNode Result = GetLastNoInit(Node->PrevSibling);
        return Result ? Result : Node->PrevSibling;
    }
    return Node->Parent == FRoot ? nullptr : Node->Parent;
}

// With no node, the whole tree is meant. With children above, the last row of a subtree is its
// last child, because a parent follows its own children. Otherwise the loop goes down through last
// children until a node has none.
PLeanNode TBaseLeanTree::GetLast(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) Node = FRoot;
    if (ChildrenAbove(ConsiderChildrenAbove)) return GetLastChild(Node);
    PLeanNode Result = nullptr;
    for (PLeanNode Run = GetLastChild(Node); Run; Run = GetLastChild(Run))
        Result = Run;
    return Result;
}

// Same as GetLast with GetLastChildNoInit at each level, so lazy children are not created.
PLeanNode TBaseLeanTree::GetLastNoInit(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!Node) Node = FRoot;
    if (ChildrenAbove(ConsiderChildrenAbove)) return GetLastChildNoInit(Node);
    PLeanNode Result = nullptr;
    for (PLeanNode Run = GetLastChildNoInit(Node); Run; Run = GetLastChildNoInit(Run))
        Result = Run;
    return Result;
}

// Shared by GetFirstChild and GetLastChild. The root's children are read directly. Any other node
// is initialised and gets its lazy children first. A node without vsHasChildren answers nullptr
// even if child links exist.
PLeanNode TBaseLeanTree::InitializedEndChild(PLeanNode Node, bool Last) {
    PLeanNode Result;
    if (!Node || Node == FRoot) {
        Result = Last ? FRoot->LastChild : FRoot->FirstChild;
    } else {
        InitIfNeeded(Node);
        CreateLazyChildren(Node);
        Result = !Node->States.Contains(vsHasChildren) ? nullptr : Last ? Node->LastChild : Node->FirstChild;
    }
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetFirstChild(PLeanNode Node) {
    return InitializedEndChild(Node, false);
}

PLeanNode TBaseLeanTree::GetLastChild(PLeanNode Node) {
    return InitializedEndChild(Node, true);
}

// Root children are always answered. Other nodes answer their LastChild only while vsHasChildren
// is set, matching InitializedEndChild but without creating anything.
PLeanNode TBaseLeanTree::GetLastChildNoInit(PLeanNode Node) {
    if (!Node || Node == FRoot) return FRoot->LastChild;
    return Node->States.Contains(vsHasChildren) ? Node->LastChild : nullptr;
}

// Sibling links need no lazy creation, so only the answer is initialised.
PLeanNode TBaseLeanTree::GetNextSibling(PLeanNode Node) {
    PLeanNode Result = GetNextSiblingNoInit(Node);
    if (Result) InitIfNeeded(Result);
    return Result;
}

// Null gives nullptr. The root has no siblings to step to and is rejected by the assert.
PLeanNode TBaseLeanTree::GetNextSiblingNoInit(PLeanNode Node) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    return Node->NextSibling;
}

PLeanNode TBaseLeanTree::GetPreviousSibling(PLeanNode Node) {
    PLeanNode Result = GetPreviousSiblingNoInit(Node);
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetPreviousSiblingNoInit(PLeanNode Node) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    return Node->PrevSibling;
}

// ---- Visible walks ------------------------------------------------------------------------------
//
// A node is shown when it has vsVisible and every ancestor below the root is expanded and has
// vsVisible. The visible walks answer shown nodes that are effectively visible, in the order the
// rows appear: a node before its children, or with children above their parent after them. A
// walk that starts at a node that is not shown answers the shown node that follows (precedes)
// the place where that node would be.

PLeanNode TBaseLeanTree::FirstVisibleChildOf(PLeanNode Node) const {
    // Tests vsVisible only; expansion and filtering are left to the callers.
    PLeanNode Child = Node->FirstChild;
    while (Child && !Child->States.Contains(vsVisible))
        Child = Child->NextSibling;
    return Child;
}

// Stops at a collapsed node or at one whose children are all hidden; that node is the answer. With
// DoInit, a node is initialised before vsExpanded is read, and lazy children exist before the
// search.
PLeanNode TBaseLeanTree::DeepestFirstVisible(PLeanNode Node, bool DoInit) {
    // Going down through expanded nodes to the first shown child each time.
    for (;;) {
        if (DoInit) InitIfNeeded(Node);
        if (!Node->States.Contains(vsExpanded)) return Node;
        if (DoInit) CreateLazyChildren(Node);
        PLeanNode Child = FirstVisibleChildOf(Node);
        if (!Child) return Node;
        Node = Child;
    }
}

// Mirror of DeepestFirstVisible, going down through the last shown child at each level.
PLeanNode TBaseLeanTree::DeepestLastVisible(PLeanNode Node, bool DoInit) {
    for (;;) {
        if (DoInit) InitIfNeeded(Node);
        if (!Node->States.Contains(vsExpanded)) return Node;
        if (DoInit) CreateLazyChildren(Node);
        PLeanNode Child = Node->LastChild;
        while (Child && !Child->States.Contains(vsVisible))
            Child = Child->PrevSibling;
        if (!Child) return Node;
        Node = Child;
    }
}

// One row forward or backward in the current order, over shown rows only. Filtered rows are
// stepped over unless IncludeFiltered. When the walk climbs to Within, it ends with nullptr, which
// keeps a bounded enumeration inside Within's subtree.
PLeanNode TBaseLeanTree::VisibleStep(PLeanNode Node, bool Forward, bool ConsiderChildrenAbove, bool DoInit,
                                     bool IncludeFiltered, PLeanNode Within) {
    if (!Node) return nullptr;
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    const bool Above = ChildrenAbove(ConsiderChildrenAbove);
    // Rows are entered, left and climbed from Run; Enter says whether Run's children may be
    // entered (Run is shown) and Candidate whether Run itself is the next answer to test.
    PLeanNode Run = Node;
    bool Enter = true;
    bool Candidate = false;
    // For a start node that is not shown, the step begins from the place where that node's row
    // would be.
    if (!FullyVisible(Node)) {
        // The topmost node on the way down that is not shown, and its shown parent.
        PLeanNode Hidden = nullptr;
        // The loop keeps overwriting Hidden, so it ends holding the topmost node on the path that
        // is not shown.
        for (PLeanNode R = Node; R != FRoot; R = R->Parent)
            if (!R->States.Contains(vsVisible) || !R->Parent->States.Contains(vsExpanded)) Hidden = R;
        PLeanNode Parent = Hidden->Parent;
        // A root child has no row above it to stand in for it. Only a real collapsed parent can be
        // the neighbouring row.
        const bool ParentCollapsed = Parent != FRoot && !Parent->States.Contains(vsExpanded);
        Enter = false;
        // Inside a collapsed parent, the place lies just after the parent's row in tree order,
        // just before it with children above.
        const bool ParentIsNext = ParentCollapsed && (Above == Forward);
        if (ParentIsNext) {
            Run = Parent;
            Candidate = true;
        } else {
            // Enter stays false, so the step leaves this node's row without going into its
            // children, which are not shown.
            Run = ParentCollapsed ? Parent : Hidden;
        }
    }

    for (;;) {
        if (!Candidate) {
            // One row on.
            const bool DownFirst = Forward != Above; // tree order forward, or children above backward
            // On the first round from a hidden start, Enter is false, so the start's children are
            // not entered.
            if (DownFirst && Enter && Run->States.Contains(vsExpanded)) {
                if (DoInit) CreateLazyChildren(Run);
                PLeanNode Child = nullptr;
                if (Forward) {
                    Child = FirstVisibleChildOf(Run);
                } else {
                    Child = Run->LastChild;
                    while (Child && !Child->States.Contains(vsVisible))
                        Child = Child->PrevSibling;
                }
                if (Child) {
                    Run = Child;
                    Candidate = true;
                }
            }
            if (!Candidate) {
                if (DownFirst) {
                    // The next shown sibling, else climb to an ancestor that has one.
                    for (;;) {
                        PLeanNode Sibling = Forward ? Run->NextSibling : Run->PrevSibling;
                        while (Sibling && !Sibling->States.Contains(vsVisible))
                            Sibling = Forward ? Sibling->NextSibling : Sibling->PrevSibling;
                        if (Sibling) {
                            Run = Sibling;
                            break;
                        }
                        Run = Run->Parent;
                        if (Run == FRoot || Run == Within) return nullptr;
                    }
                } else {
                    // The neighbouring shown sibling's deepest row towards us, else the parent.
                    PLeanNode Sibling = Forward ? Run->NextSibling : Run->PrevSibling;
                    while (Sibling && !Sibling->States.Contains(vsVisible))
                        Sibling = Forward ? Sibling->NextSibling : Sibling->PrevSibling;
                    if (Sibling) {
                        Run = Forward ? DeepestFirstVisible(Sibling, DoInit)
                                      : DeepestLastVisible(Sibling, DoInit);
                    } else {
                        Run = Run->Parent;
                        // Within itself is not answered. With children above its row follows its
                        // subtree and lies outside what is being walked.
                        if (Run == FRoot || Run == Within) return nullptr;
                    }
                }
                Candidate = true;
            }
        }
        // Later rounds start from a shown row, so its children may be entered.
        Enter = true;
        Candidate = false;
        if (DoInit) InitIfNeeded(Run);
        // The node is initialised before the filter test. A filtered row sends the loop round
        // again from that row.
        if (IncludeFiltered || !IsEffectivelyFiltered(Run)) return Run;
    }
}

// The four wrappers differ only in direction and in whether rows are initialised on the way.
// Filtered rows are always skipped.
PLeanNode TBaseLeanTree::GetNextVisible(PLeanNode Node, bool ConsiderChildrenAbove) {
    return VisibleStep(Node, true, ConsiderChildrenAbove, true, false);
}

PLeanNode TBaseLeanTree::GetNextVisibleNoInit(PLeanNode Node, bool ConsiderChildrenAbove) {
    return VisibleStep(Node, true, ConsiderChildrenAbove, false, false);
}

PLeanNode TBaseLeanTree::GetPreviousVisible(PLeanNode Node, bool ConsiderChildrenAbove) {
    return VisibleStep(Node, false, ConsiderChildrenAbove, true, false);
}

PLeanNode TBaseLeanTree::GetPreviousVisibleNoInit(PLeanNode Node, bool ConsiderChildrenAbove) {
    return VisibleStep(Node, false, ConsiderChildrenAbove, false, false);
}

// A node without vsHasChildren, or with no existing children after lazy creation, gives nullptr.
// The root's lazy children are not requested here.
PLeanNode TBaseLeanTree::FirstVisibleImpl(PLeanNode Node, bool ConsiderChildrenAbove, bool IncludeFiltered,
                                          bool DoInit) {
    if (!Node) Node = FRoot;
    if (!Node->States.Contains(vsHasChildren)) return nullptr;
    if (DoInit && Node != FRoot) CreateLazyChildren(Node);
    if (!Node->FirstChild) return nullptr;

    PLeanNode Result = nullptr;
    if (!ChildrenAbove(ConsiderChildrenAbove)) {
        // In tree order the first shown child comes first. When a sibling list runs out, the
        // search climbs and goes on with the ancestors' following siblings, up to FRoot. The
        // answer can therefore lie outside Node's subtree, which First checks for.
        PLeanNode Run = Node->FirstChild;
        for (;;) {
            if (DoInit) InitIfNeeded(Run);
            if (Run->States.Contains(vsVisible)) break;
            if (Run->NextSibling) {
                Run = Run->NextSibling;
                continue;
            }
            // The end of a sibling list: on with the parent's following siblings.
            do {
                Run = Run->Parent;
            } while (Run != FRoot && !Run->NextSibling);
            if (Run == FRoot) return nullptr;
            Run = Run->NextSibling;
        }
        Result = Run;
    } else {
        // With children above, the search goes down through shown, expanded nodes. When a level
        // has no shown node left, its parent is the answer, since a parent follows its children.
        // That parent may be Node itself.
        PLeanNode Run = Node->FirstChild;
        for (;;) {
            if (DoInit) InitIfNeeded(Run);
            if (!Run->States.Contains(vsVisible)) {
                if (Run->NextSibling) {
                    Run = Run->NextSibling;
                    continue;
                }
                Run = Run->Parent;
                Result = Run == FRoot ? nullptr : Run;
                break;
            }
            if (Run->States.Contains(vsExpanded)) {
                if (DoInit) CreateLazyChildren(Run);
                if (Run->FirstChild) {
                    Run = Run->FirstChild;
                    continue;
                }
            }
            Result = Run;
            break;
        }
    }
    // A filtered answer is replaced by the next unfiltered shown row that VisibleStep finds from
    // it, or by nullptr.
    if (Result && !IncludeFiltered && IsEffectivelyFiltered(Result))
        Result = VisibleStep(Result, true, true, DoInit, false);
    if (Result && DoInit) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetFirstVisible(PLeanNode Node, bool ConsiderChildrenAbove, bool IncludeFiltered) {
    return FirstVisibleImpl(Node, ConsiderChildrenAbove, IncludeFiltered, true);
}

PLeanNode TBaseLeanTree::GetFirstVisibleNoInit(PLeanNode Node, bool ConsiderChildrenAbove,
                                               bool IncludeFiltered) {
    return FirstVisibleImpl(Node, ConsiderChildrenAbove, IncludeFiltered, false);
}

PLeanNode TBaseLeanTree::GetLastVisibleNoInit(PLeanNode Node, bool ConsiderChildrenAbove,
                                              bool IncludeFiltered) {
    if (!Node) Node = FRoot;
    // Below a node that does not show its children nothing is shown. Otherwise the last shown
    // row of the subtree is its last shown child, with children above, else the deepest row
    // down through the last shown children: found without a walk over the hidden nodes after it.
    if (!ShowsChildren(Node)) return nullptr;
    // Hidden last children are skipped from the end; if none is shown, the subtree shows no row.
    PLeanNode Run = Node->LastChild;
    while (Run && !Run->States.Contains(vsVisible))
        Run = Run->PrevSibling;
    if (!Run) return nullptr;
    const bool Above = ChildrenAbove(ConsiderChildrenAbove);
    if (!Above) Run = DeepestLastVisible(Run, false);
    // Back over filtered rows, not out of the subtree: in tree order the walk back meets the
    // node; with children above the node comes after its subtree and is not met.
    while (!IncludeFiltered && IsEffectivelyFiltered(Run)) {
        // Stepping back with Within set to Node stops at the subtree's edge. With no node, the
        // root is meant and nothing bounds the walk.
        Run = VisibleStep(Run, false, ConsiderChildrenAbove, false, true, Node == FRoot ? nullptr : Node);
        if (!Run) return nullptr;
    }
    return Run;
}

// Found without initialising anything. Then the answer and each ancestor up to, but not including,
// Node or the root are initialised. Example: for root → A → A1 with Node = A, only A1 is
// initialised.
PLeanNode TBaseLeanTree::GetLastVisible(PLeanNode Node, bool ConsiderChildrenAbove, bool IncludeFiltered) {
    PLeanNode Result = GetLastVisibleNoInit(Node, ConsiderChildrenAbove, IncludeFiltered);
    if (Result) {
        PLeanNode Stop = Node ? Node : FRoot;
        for (PLeanNode Run = Result; Run != Stop && Run != FRoot; Run = Run->Parent)
            InitIfNeeded(Run);
    }
    return Result;
}

// Node itself is never answered. Each sibling is initialised, when asked, before its vsVisible and
// filter state are read.
PLeanNode TBaseLeanTree::NextSiblingMatching(PLeanNode Node, bool IncludeFiltered, bool Forward,
                                             bool DoInit) {
    ASSERT_MSG(Node && Node != FRoot, u"Invalid parameter.");
    PLeanNode Result = Node;
    do {
        Result = Forward ? Result->NextSibling : Result->PrevSibling;
        if (Result && DoInit) InitIfNeeded(Result);
    } while (Result &&
             (!Result->States.Contains(vsVisible) || (!IncludeFiltered && IsEffectivelyFiltered(Result))));
    return Result;
}

// The four sibling wrappers fix only the direction and whether siblings are initialised.
PLeanNode TBaseLeanTree::GetNextVisibleSibling(PLeanNode Node, bool IncludeFiltered) {
    return NextSiblingMatching(Node, IncludeFiltered, true, true);
}

PLeanNode TBaseLeanTree::GetNextVisibleSiblingNoInit(PLeanNode Node, bool IncludeFiltered) {
    return NextSiblingMatching(Node, IncludeFiltered, true, false);
}

PLeanNode TBaseLeanTree::GetPreviousVisibleSibling(PLeanNode Node, bool IncludeFiltered) {
    return NextSiblingMatching(Node, IncludeFiltered, false, true);
}

PLeanNode TBaseLeanTree::GetPreviousVisibleSiblingNoInit(PLeanNode Node, bool IncludeFiltered) {
    return NextSiblingMatching(Node, IncludeFiltered, false, false);
}

// GetFirstChild initialises Node and creates its lazy children. Node's own expansion is not
// checked; only the children's vsVisible and filter state are.
PLeanNode TBaseLeanTree::GetFirstVisibleChild(PLeanNode Node, bool IncludeFiltered) {
    if (!Node) Node = FRoot;
    PLeanNode Result = GetFirstChild(Node);
    if (Result &&
        (!Result->States.Contains(vsVisible) || (!IncludeFiltered && IsEffectivelyFiltered(Result))))
        Result = GetNextVisibleSibling(Result, IncludeFiltered);
    return Result;
}

// Reads existing links only; a node whose lazy children are not created yet answers nullptr.
PLeanNode TBaseLeanTree::GetFirstVisibleChildNoInit(PLeanNode Node, bool IncludeFiltered) {
    if (!Node) Node = FRoot;
    PLeanNode Result = Node->FirstChild;
    if (Result &&
        (!Result->States.Contains(vsVisible) || (!IncludeFiltered && IsEffectivelyFiltered(Result))))
        Result = GetNextVisibleSiblingNoInit(Result, IncludeFiltered);
    return Result;
}

// A non-root node has visible children only while it is fully visible and expanded. The root's
// children always count. An unsuitable last child hands over to the nearest suitable previous
// sibling.
PLeanNode TBaseLeanTree::LastVisibleChildImpl(PLeanNode Node, bool IncludeFiltered, bool DoInit) {
    PLeanNode Result;
    if (!Node || Node == FRoot)
        Result = FRoot->LastChild;
    else if (FullyVisible(Node) && Node->States.Contains(vsExpanded))
        Result = DoInit ? GetLastChild(Node) : Node->LastChild;
    else
        Result = nullptr;
    if (Result &&
        (!Result->States.Contains(vsVisible) || (!IncludeFiltered && IsEffectivelyFiltered(Result))))
        Result = NextSiblingMatching(Result, IncludeFiltered, false, DoInit);
    if (Result && DoInit) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetLastVisibleChild(PLeanNode Node, bool IncludeFiltered) {
    return LastVisibleChildImpl(Node, IncludeFiltered, true);
}

PLeanNode TBaseLeanTree::GetLastVisibleChildNoInit(PLeanNode Node, bool IncludeFiltered) {
    return LastVisibleChildImpl(Node, IncludeFiltered, false);
}

// Climbs past every ancestor that is not fully visible, or is filtered when filtered ones don't
// count. When none qualifies, the answer is FRoot, not nullptr.
PLeanNode TBaseLeanTree::GetVisibleParent(PLeanNode Node, bool IncludeFiltered) {
    ASSERT_MSG(Node, u"Node must not be nil.");
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    PLeanNode Result = Node->Parent;
    while (Result != FRoot && (!FullyVisible(Result) || (!IncludeFiltered && IsEffectivelyFiltered(Result))))
        Result = Result->Parent;
    return Result;
}

// ---- Filtered walks -----------------------------------------------------------------------------

namespace {

// Start itself is tested first. Member pointers let one helper walk in both directions. Nothing is
// initialised during the walk, so each caller initialises only the node it answers.
template <class Pred>
PLeanNode WalkNoInit(TBaseLeanTree* Tree, PLeanNode Start, bool Forward, bool ConsiderChildrenAbove,
                     Pred Match, PLeanNode (TBaseLeanTree::*Next)(PLeanNode, bool),
                     PLeanNode (TBaseLeanTree::*Previous)(PLeanNode, bool)) {
    PLeanNode Run = Start;
    while (Run && !Match(Run))
        Run = (Tree->*(Forward ? Next : Previous))(Run, ConsiderChildrenAbove);
    return Run;
}

} // namespace

// The macro reads ConsiderChildrenAbove from the enclosing method, so it works only inside methods
// with a parameter of that name.
#define LT_WALK(Start, Forward, Match)                                                                       \
    WalkNoInit(this, (Start), (Forward), ConsiderChildrenAbove, (Match), &TBaseLeanTree::GetNextNoInit,      \
               &TBaseLeanTree::GetPreviousNoInit)

PLeanNode TBaseLeanTree::GetFirstChecked(TCheckState State, bool ConsiderChildrenAbove) {
    PLeanNode Result = LT_WALK(GetFirstNoInit(ConsiderChildrenAbove), true,
                               [State](PLeanNode N) { return N->CheckState == State; });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetNextChecked(PLeanNode Node, TCheckState State, bool ConsiderChildrenAbove) {
    // No node, or the root, starts from the first node. Any other node starts after itself, so
    // repeated calls never answer the same node twice.
    PLeanNode Start = (!Node || Node == FRoot) ? GetFirstNoInit(ConsiderChildrenAbove)
                                               : GetNextNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, true, [State](PLeanNode N) { return N->CheckState == State; });
    if (Result) InitIfNeeded(Result);
    return Result;
}

// Overload for the common case: looks for csCheckedNormal.
PLeanNode TBaseLeanTree::GetNextChecked(PLeanNode Node, bool ConsiderChildrenAbove) {
    return GetNextChecked(Node, csCheckedNormal, ConsiderChildrenAbove);
}

PLeanNode TBaseLeanTree::GetPreviousChecked(PLeanNode Node, TCheckState State, bool ConsiderChildrenAbove) {
    PLeanNode Start = (!Node || Node == FRoot) ? GetLastNoInit(nullptr, ConsiderChildrenAbove)
                                               : GetPreviousNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, false, [State](PLeanNode N) { return N->CheckState == State; });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetFirstCutCopy(bool ConsiderChildrenAbove) {
    return GetNextCutCopy(nullptr, ConsiderChildrenAbove);
}

PLeanNode TBaseLeanTree::GetNextCutCopy(PLeanNode Node, bool ConsiderChildrenAbove) {
    // Nodes carry vsCutOrCopy only while a cut or copy is pending. Without either tree state the
    // walk is skipped.
    if (!FStates.Contains(tsCutPending) && !FStates.Contains(tsCopyPending)) return nullptr;
    PLeanNode Start = (!Node || Node == FRoot) ? GetFirstNoInit(ConsiderChildrenAbove)
                                               : GetNextNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, true, [](PLeanNode N) { return N->States.Contains(vsCutOrCopy); });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetPreviousCutCopy(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (!FStates.Contains(tsCutPending) && !FStates.Contains(tsCopyPending)) return nullptr;
    PLeanNode Start = (!Node || Node == FRoot) ? GetLastNoInit(nullptr, ConsiderChildrenAbove)
                                               : GetPreviousNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, false, [](PLeanNode N) { return N->States.Contains(vsCutOrCopy); });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetFirstSelected(bool ConsiderChildrenAbove) {
    return GetNextSelected(nullptr, ConsiderChildrenAbove);
}

PLeanNode TBaseLeanTree::GetNextSelected(PLeanNode Node, bool ConsiderChildrenAbove) {
    // With no selection counted, the walk over the whole tree is skipped.
    if (FSelectionCount <= 0) return nullptr;
    PLeanNode Start = (!Node || Node == FRoot) ? GetFirstNoInit(ConsiderChildrenAbove)
                                               : GetNextNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, true, [](PLeanNode N) { return N->States.Contains(vsSelected); });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetPreviousSelected(PLeanNode Node, bool ConsiderChildrenAbove) {
    if (FSelectionCount <= 0) return nullptr;
    PLeanNode Start =
        (!Node || Node == FRoot) ? FRoot->LastChild : GetPreviousNoInit(Node, ConsiderChildrenAbove);
    PLeanNode Result = LT_WALK(Start, false, [](PLeanNode N) { return N->States.Contains(vsSelected); });
    if (Result) InitIfNeeded(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetFirstInitialized(bool ConsiderChildrenAbove) {
    return GetNextInitialized(nullptr, ConsiderChildrenAbove);
}

PLeanNode TBaseLeanTree::GetNextInitialized(PLeanNode Node, bool ConsiderChildrenAbove) {
    PLeanNode Start = (!Node || Node == FRoot) ? GetFirstNoInit(ConsiderChildrenAbove)
                                               : GetNextNoInit(Node, ConsiderChildrenAbove);
    // A match already has vsInitialized, so unlike the other filtered walks no InitIfNeeded
    // follows.
    return LT_WALK(Start, true, [](PLeanNode N) { return N->States.Contains(vsInitialized); });
}

PLeanNode TBaseLeanTree::GetPreviousInitialized(PLeanNode Node, bool ConsiderChildrenAbove) {
    PLeanNode Start = (!Node || Node == FRoot) ? GetLastNoInit(nullptr, ConsiderChildrenAbove)
                                               : GetPreviousNoInit(Node, ConsiderChildrenAbove);
    return LT_WALK(Start, false, [](PLeanNode N) { return N->States.Contains(vsInitialized); });
}

// Begins at the end of Node's subtree, or of the tree for null, and walks backward to the first
// initialised node.
PLeanNode TBaseLeanTree::GetLastInitialized(PLeanNode Node, bool ConsiderChildrenAbove) {
    PLeanNode Start = GetLastNoInit(Node, ConsiderChildrenAbove);
    return LT_WALK(Start, false, [](PLeanNode N) { return N->States.Contains(vsInitialized); });
}

#undef LT_WALK

// A leaf is a node without vsHasChildren. GetNext initialises and creates lazy children as it
// goes, so nodes whose children turn up are passed over as well.
PLeanNode TBaseLeanTree::GetFirstLeaf() {
    PLeanNode Result = GetFirst();
    while (Result && Result->States.Contains(vsHasChildren))
        Result = GetNext(Result);
    return Result;
}

PLeanNode TBaseLeanTree::GetNextLeaf(PLeanNode Node) {
    if (!Node || Node == FRoot) return GetFirstLeaf();
    PLeanNode Result = GetNext(Node);
    while (Result && Result->States.Contains(vsHasChildren))
        Result = GetNext(Result);
    return Result;
}

// From no node, the root's last child is initialised and then tested like any other node.
PLeanNode TBaseLeanTree::GetPreviousLeaf(PLeanNode Node) {
    PLeanNode Result;
    if (!Node || Node == FRoot) {
        Result = FRoot->LastChild;
        if (Result) InitIfNeeded(Result);
    } else {
        Result = GetPrevious(Node);
    }
    while (Result && Result->States.Contains(vsHasChildren))
        Result = GetPrevious(Result);
    return Result;
}

// Starts from the first node with children above. Any other first node hands over to GetNextLevel.
PLeanNode TBaseLeanTree::GetFirstLevel(Cardinal NodeLevel) {
    PLeanNode Result = GetFirstNoInit(true);
    if (Result && GetNodeLevel(Result) != NodeLevel) Result = GetNextLevel(Result, NodeLevel);
    if (Result) InitIfNeeded(Result);
    return Result;
}

// Example: Node at level 3 with NodeLevel 1 climbs twice to its ancestor on level 1, then moves on
// to the ancestor's next sibling or an ancestor's sibling.
PLeanNode TBaseLeanTree::GetNextLevel(PLeanNode Node, Cardinal NodeLevel) {
    if (!Node || Node == FRoot) return nullptr;
    PLeanNode Run = Node;
    Cardinal Level = GetNodeLevel(Run);
    // From a deeper node, start again from the ancestor on the level.
    while (Level > NodeLevel) {
        Run = Run->Parent;
        --Level;
    }
    if (Level == NodeLevel) {
        // The next sibling, or on after the nearest ancestor that has one.
        while (Run != FRoot && !Run->NextSibling)
            Run = Run->Parent;
        if (Run == FRoot) return nullptr;
        Run = Run->NextSibling;
        InitIfNeeded(Run);
        // A next sibling shares the level. A sibling found after climbing is shallower and is
        // searched below.
        if (GetNodeLevel(Run) == NodeLevel) return Run;
    }
    // A shallower node: on in tree order until the level is reached.
    while (Run) {
        Run = GetNext(Run);
        if (Run && GetNodeLevel(Run) == NodeLevel) return Run;
    }
    return nullptr;
}

PLeanNode TBaseLeanTree::GetPreviousLevel(PLeanNode Node, Cardinal NodeLevel) {
    if (!Node || Node == FRoot) return nullptr;
    PLeanNode Run = Node;
    Cardinal Level = GetNodeLevel(Run);
    if (Level > NodeLevel) {
        // Every node between the ancestor on the level and this one lies deeper.
        while (Level > NodeLevel) {
            Run = Run->Parent;
            --Level;
        }
        InitIfNeeded(Run);
        return Run;
    }
    if (Level == NodeLevel) {
        // A previous sibling is on the same level, and only its deeper descendants lie between it
        // and Node.
        if (Run->PrevSibling) {
            Run = Run->PrevSibling;
            InitIfNeeded(Run);
            return Run;
        }
        // Without a previous sibling, the search steps back from the shallower parent.
        Run = Run->Parent;
        if (Run == FRoot) return nullptr;
    }
    // A shallower node: back in tree order; a deeper node found that way leads to its ancestor on
    // the level.
    for (;;) {
        Run = GetPrevious(Run);
        if (!Run) return nullptr;
        Level = GetNodeLevel(Run);
        // Shallower nodes are passed over. A deeper one leads to its ancestor on the level, which
        // is the nearest earlier node on that level.
        if (Level < NodeLevel) continue;
        while (Level > NodeLevel) {
            Run = Run->Parent;
            --Level;
        }
        InitIfNeeded(Run);
        return Run;
    }
}

// ---- Positions ------------------------------------------------------------------------------------

Cardinal TBaseLeanTree::AbsoluteIndex(PLeanNode Node) {
    Cardinal Result = 0;
    if (!Node || Node == FRoot) return 0;
    while (Node != FRoot) {
        InitIfNeeded(Node);
        if (Node->PrevSibling) {
            Node = Node->PrevSibling;
            Result += Node->TotalCount;
        } else {
            Node = Node->Parent;
            if (Node != FRoot) ++Result;
        }
    }
    return Result;
}

// Takes window coordinates and discards the row's top.
PLeanNode TBaseLeanTree::GetNodeAt(int X, int Y) {
    int Dummy = 0;
    return GetNodeAt(X, Y, true, Dummy);
}

// X is not used. Relative Y is turned into a position from the top of all rows by subtracting
// FOffsetY. Example: Y 10 with FOffsetY -40 gives 50.
PLeanNode TBaseLeanTree::GetNodeAt(int, int Y, bool Relative, int& NodeTop) {
    if (Y < 0) Y = 0;
    const long long AbsY = Relative ? static_cast<long long>(Y) - FOffsetY : Y;
    PLeanNode Run = nullptr;
    Cardinal CurrentTop = 0;
    if (FStates.Contains(tsUseCache)) {
        // The rows were filled with the cache: the answer is the row holding the position.
        const std::ptrdiff_t Row = AbsY >= FRows.Bottom() ? -1 : FRows.RowAt(static_cast<Cardinal>(AbsY));
        if (Row < 0) {
            NodeTop = 0;
            return nullptr;
        }
        CurrentTop = FRows.Top(static_cast<std::size_t>(Row));
        NodeTop = Relative ? static_cast<int>(CurrentTop) + FOffsetY : static_cast<int>(CurrentTop);
        return FRows.Node(static_cast<std::size_t>(Row));
    } else {
        // Without the cache, the rows are walked from the first shown one, with children above,
        // adding up NodeHeight.
        Run = GetFirstVisibleNoInit(nullptr, true);
    }
    while (Run) {
        const Cardinal Height = Run->NodeHeight;
        // Example: rows of height 18 and AbsY 20 pass the first row, since 20 is not below 18. The
        // second row (top 18) is answered, and NodeTop becomes 18, plus FOffsetY when relative.
        if (AbsY < static_cast<long long>(CurrentTop) + Height) break;
        CurrentTop += Height;
        Run = GetNextVisibleNoInit(Run, true);
    }
    // A position below the last row answers nullptr with NodeTop 0.
    NodeTop = Run ? (Relative ? static_cast<int>(CurrentTop) + FOffsetY : static_cast<int>(CurrentTop)) : 0;
    return Run;
}

PLeanNode TBaseLeanTree::TopNode() {
    return GetNodeAt(0, 0);
}

// The last pixel row of the client area.
PLeanNode TBaseLeanTree::BottomNode() {
    return GetNodeAt(0, ClientHeight() - 1);
}

// A node is not its own parent, and nulls give false. The climb includes FRoot, so FRoot counts as
// a parent of every node below it.
bool TBaseLeanTree::HasAsParent(PLeanNode Node, PLeanNode PotentialParent) const {
    if (!Node || !PotentialParent || Node == PotentialParent) return false;
    for (PLeanNode Run = Node->Parent; Run; Run = Run == FRoot ? nullptr : Run->Parent)
        if (Run == PotentialParent) return true;
    return false;
}

// Only the sign is meaningful. With children above, a descendant comes before its ancestor;
// otherwise after it. Other pairs are compared through the ancestors that are siblings.
int TBaseLeanTree::CompareNodeOrder(PLeanNode Node1, PLeanNode Node2, bool ConsiderChildrenAbove) {
    ASSERT_MSG(Node1 && Node2, u"Nodes must never be nil.");
    if (Node1 == Node2) return 0;
    const bool Above = ChildrenAbove(ConsiderChildrenAbove);
    if (HasAsParent(Node1, Node2)) return Above ? -1 : 1;
    if (HasAsParent(Node2, Node1)) return Above ? 1 : -1;
    Cardinal Level1 = GetNodeLevel(Node1);
    Cardinal Level2 = GetNodeLevel(Node2);
    // Both nodes are lifted to the same level first, so the climb that follows keeps them level.
    while (Level1 > Level2) {
        Node1 = Node1->Parent;
        --Level1;
    }
    while (Level2 > Level1) {
        Node2 = Node2->Parent;
        --Level2;
    }
    // Neither node is an ancestor of the other, so the two never meet. They end as siblings with a
    // common parent.
    while (Node1->Parent != Node2->Parent) {
        Node1 = Node1->Parent;
        Node2 = Node2->Parent;
    }
    // Relies on Index being current among siblings. The difference of indexes is returned, not
    // just -1 or 1.
    return static_cast<int>(Node1->Index) - static_cast<int>(Node2->Index);
}

// ---- Iteration ------------------------------------------------------------------------------------

PLeanNode TBaseLeanTree::IterateSubtree(PLeanNode Node, const TLTGetNodeProc& Callback, void* Data,
                                        TLeanNodeStates Filter, bool DoInit, bool ChildNodesOnly) {
    // tsIterating is set for the call. Only the call that set it clears it, so a nested iteration
    // leaves the outer one marked.
    ASSERT_MSG(Node != FRoot, RootNodeGiven);
    const bool WasIterating = FStates.Contains(tsIterating);
    if (!WasIterating) DoStateChange({tsIterating});
    // Clears the state on every way out, including an abort or an exception thrown by the
    // callback.
    struct TLeave {
        TBaseLeanTree* Tree;
        bool Keep;
        ~TLeave() {
            if (!Keep) Tree->DoStateChange({}, {tsIterating});
        }
    } Leave{this, WasIterating};

    PLeanNode Stop = nullptr;
    PLeanNode Run;
    if (Node) {
        // Stop is the first node after the subtree in tree order: the next sibling of Node or of
        // its nearest ancestor that has one. When there is none, the walk runs to the end of the
        // tree.
        for (PLeanNode R = Node; R != FRoot; R = R->Parent)
            if (R->NextSibling) {
                Stop = R->NextSibling;
                break;
            }
        if (DoInit) InitIfNeeded(Node);
        Run = Node;
        // Skips Node itself and starts at the next node in tree order, which is its first child
        // when it has one.
        if (ChildNodesOnly) Run = DoInit ? GetNext(Node) : GetNextNoInit(Node);
    } else {
        Run = GetFirstNoInit();
        if (Run && DoInit) InitIfNeeded(Run);
    }

    bool Abort = false;
    while (Run && Run != Stop) {
        // The callback sees only nodes carrying every state in Filter. An empty filter passes
        // every node.
        if (Filter.Empty() || Filter <= Run->States) {
            Callback(this, Run, Data, Abort);
            // The node at which the callback asked to stop is returned. nullptr means the whole
            // range was visited.
            if (Abort) return Run;
        }
        Run = DoInit ? GetNext(Run) : GetNextNoInit(Run);
    }
    return nullptr;
}

// ---- Enumerations ---------------------------------------------------------------------------------

namespace {

// Sets only the mode and tree. Each factory below fills in just the fields its mode reads.
TLTLeanNodeEnumeration MakeEnumeration(TBaseLeanTree* Tree, TLZLeanNodeEnumerationMode Mode) {
    TLTLeanNodeEnumeration E;
    E.FMode = Mode;
    E.FTree = Tree;
    return E;
}

} // namespace

TLTLeanNodeEnumeration TBaseLeanTree::Nodes(bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneAll);
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::CheckedNodes(TCheckState State, bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneChecked);
    E.FState = State;
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::ChildNodes(PLeanNode Node) {
    auto E = MakeEnumeration(this, vneChild);
    E.FNode = Node;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::CutCopyNodes(bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneCutCopy);
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::InitializedNodes(bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneInitialized);
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::LeafNodes() {
    return MakeEnumeration(this, vneLeaf);
}

TLTLeanNodeEnumeration TBaseLeanTree::LevelNodes(Cardinal NodeLevel) {
    auto E = MakeEnumeration(this, vneLevel);
    E.FNodeLevel = NodeLevel;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::NoInitNodes(bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneNoInit);
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::SelectedNodes(bool ConsiderChildrenAbove) {
    auto E = MakeEnumeration(this, vneSelected);
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    return E;
}

// A node other than the root bounds the walk to its subtree. Null, or the root, means every shown
// row of the tree.
TLTLeanNodeEnumeration TBaseLeanTree::VisibleNodes(PLeanNode Node, bool ConsiderChildrenAbove,
                                                   bool IncludeFiltered) {
    auto E = MakeEnumeration(this, vneVisible);
    E.FNode = Node;
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    E.FIncludeFiltered = IncludeFiltered;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::VisibleChildNodes(PLeanNode Node, bool IncludeFiltered) {
    auto E = MakeEnumeration(this, vneVisibleChild);
    E.FNode = Node;
    E.FIncludeFiltered = IncludeFiltered;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::VisibleChildNoInitNodes(PLeanNode Node, bool IncludeFiltered) {
    auto E = MakeEnumeration(this, vneVisibleNoInitChild);
    E.FNode = Node;
    E.FIncludeFiltered = IncludeFiltered;
    return E;
}

TLTLeanNodeEnumeration TBaseLeanTree::VisibleNoInitNodes(PLeanNode Node, bool ConsiderChildrenAbove,
                                                         bool IncludeFiltered) {
    auto E = MakeEnumeration(this, vneVisibleNoInit);
    E.FNode = Node;
    E.FConsiderChildrenAbove = ConsiderChildrenAbove;
    E.FIncludeFiltered = IncludeFiltered;
    return E;
}

// The visible enumerations stay inside the subtree they were asked for.
PLeanNode TLTLeanNodeEnumeration::First() const {
    // Dispatches on the mode to the matching first-node walk. The parameters are taken from the
    // fields the factory filled in.
    TBaseLeanTree* T = FTree;
    const bool CA = FConsiderChildrenAbove;
    switch (FMode) {
    case vneAll:
        return T->GetFirst(CA);
    case vneChecked:
        return T->GetFirstChecked(FState, CA);
    case vneChild:
        return T->GetFirstChild(FNode);
    case vneCutCopy:
        return T->GetFirstCutCopy(CA);
    case vneInitialized:
        return T->GetFirstInitialized(CA);
    case vneLeaf:
        return T->GetFirstLeaf();
    case vneLevel:
        return T->GetFirstLevel(FNodeLevel);
    case vneNoInit:
        return T->GetFirstNoInit(CA);
    case vneSelected:
        return T->GetFirstSelected(CA);
    case vneVisible:
    case vneVisibleNoInit: {
        const bool Init = FMode == vneVisible;
        PLeanNode Result = T->FirstVisibleImpl(FNode, CA, FIncludeFiltered, Init);
        // FirstVisibleImpl can climb out of FNode's subtree or answer FNode itself. Either answer
        // lies outside what was asked for and ends the enumeration.
        if (Result && FNode && FNode != T->FRoot && !T->HasAsParent(Result, FNode)) return nullptr;
        return Result;
    }
    case vneVisibleChild:
        return T->GetFirstVisibleChild(FNode, FIncludeFiltered);
    case vneVisibleNoInitChild:
        return T->GetFirstVisibleChildNoInit(FNode, FIncludeFiltered);
    }
    return nullptr;
}

// Each mode's step continues from the node it was given, so the enumeration keeps no position of
// its own.
PLeanNode TLTLeanNodeEnumeration::Next(PLeanNode Node) const {
    TBaseLeanTree* T = FTree;
    const bool CA = FConsiderChildrenAbove;
    switch (FMode) {
    case vneAll:
        return T->GetNext(Node, CA);
    case vneChecked:
        return T->GetNextChecked(Node, FState, CA);
    case vneChild:
        return T->GetNextSibling(Node);
    case vneCutCopy:
        return T->GetNextCutCopy(Node, CA);
    case vneInitialized:
        return T->GetNextInitialized(Node, CA);
    case vneLeaf:
        return T->GetNextLeaf(Node);
    case vneLevel:
        return T->GetNextLevel(Node, FNodeLevel);
    case vneNoInit:
        return T->GetNextNoInit(Node, CA);
    case vneSelected:
        return T->GetNextSelected(Node, CA);
    case vneVisible:
    case vneVisibleNoInit: {
        const bool Init = FMode == vneVisible;
        const bool Bounded = FNode && FNode != T->FRoot;
        // From a shown node the step itself stops at the subtree's end, without a walk up from
        // every row; from a hidden one (the tree changed) the answer is checked.
        if (Bounded && T->FullyVisible(Node))
            return T->VisibleStep(Node, true, CA, Init, FIncludeFiltered, FNode);
        PLeanNode Result = T->VisibleStep(Node, true, CA, Init, FIncludeFiltered);
        // The unbounded step may leave the subtree. An answer that FNode is not an ancestor of
        // ends the enumeration.
        if (Result && Bounded && !T->HasAsParent(Result, FNode)) return nullptr;
        return Result;
    }
    case vneVisibleChild:
        return T->GetNextVisibleSibling(Node, FIncludeFiltered);
    case vneVisibleNoInitChild:
        return T->GetNextVisibleSiblingNoInit(Node, FIncludeFiltered);
    }
    return nullptr;
}

// The iterator starts at First. Each increment asks the owning enumeration for Next, so the
// enumeration must stay alive while its iterators are used.
TLTLeanNodeEnumeration::Iterator TLTLeanNodeEnumeration::begin() const {
    return Iterator(this, First());
}

TLTLeanNodeEnumeration::Iterator& TLTLeanNodeEnumeration::Iterator::operator++() {
    FCurrent = FOwner->Next(FCurrent);
    return *this;
}
