// Node records, user data, adding, inserting, deleting, lazy initialisation and visibility.

#include "TreeTestSupport.h"
#include "support/TestSupport.h"

#include <cstring>
#include <malloc.h>

// The fixed part of a node is 64 bytes, and internal areas and user data follow it at 8-byte
// steps.
TEST(NodeRecord, IsSixtyFourBytesAndUserDataIsPointerAligned) {
    TTestTree Tree;
    // Offsets count from the node's start: the first area follows the 64-byte fixed part.
    const Cardinal First = Tree.ReserveInternalDataArea(3);
    EXPECT_EQ(First, 64u);
    // The 3-byte area rounds up to 8, so the next area starts at 72.
    EXPECT_EQ(Tree.ReserveInternalDataArea(4), 64u + 8u) << "areas are rounded to 8 bytes";
    Tree.SetNodeDataSize(sizeof(void*));
    PLeanNode Node = Tree.AddChild(nullptr);
    // An area written at its answered offset leaves the node's own fields alone.
    std::memset(reinterpret_cast<Byte*>(Node) + First, 0xA5, 3);
    EXPECT_EQ(Node->Index, 0u);
    void* Data = Tree.GetNodeData(Node);
    // User data follows both reserved areas: 64 + 8 + 8 = 80.
    EXPECT_EQ(static_cast<Byte*>(Data) - reinterpret_cast<Byte*>(Node), 64 + 16);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Data) % alignof(void*), 0u);
}

// Once any node exists the layout is fixed, so a later reservation asserts; only the message's
// start is checked.
TEST(NodeRecord, InternalAreasOnlyBeforeTheFirstNode) {
    TTestTree Tree;
    Tree.AddChild(nullptr);
    try {
        Tree.ReserveInternalDataArea(4);
        FAIL() << "no assertion";
    } catch (const EAssertionFailed& E) {
        EXPECT_EQ(E.Message().rfind(u"Internal data allocation must be done before any node is created.", 0),
                  0u);
    }
}

// The root is linked to itself as its own previous and next sibling, and it counts itself in
// TotalCount. A data size of -1 means it is not yet decided.
TEST(NodeStorage, NewTreeHasOnlyTheHiddenRoot) {
    TTestTree Tree;
    PLeanNode Root = Tree.RootNode();
    EXPECT_EQ(Root->PrevSibling, Root);
    EXPECT_EQ(Root->NextSibling, Root);
    EXPECT_EQ(TBaseLeanTree::TreeFromNode(Root), &Tree);
    EXPECT_EQ(Root->States, (TLeanNodeStates{vsInitialized, vsExpanded, vsHasChildren, vsVisible}));
    EXPECT_EQ(Root->TotalCount, 1u);
    EXPECT_EQ(Tree.NodeDataSize(), -1);
    EXPECT_EQ(Tree.Width(), 200);
    EXPECT_EQ(Tree.Height(), 100);
    EXPECT_TRUE(Tree.TabStop());
    EXPECT_FALSE(Tree.ControlStyle().Contains(csSetCaption));
    EXPECT_EQ(Tree.GetFirst(), nullptr);
    EXPECT_INVARIANTS(Tree);
}

// A top-level node's parent is the hidden root. The root's TotalCount grows to 2, and the node
// starts uninitialised with only vsVisible.
TEST(NodeStorage, FirstAddedNodeIsTopLevelWithIndexZero) {
    TPlainTree Tree;
    PLeanNode Node = Tree.AddChild(nullptr);
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Index, 0u);
    EXPECT_EQ(Node->Parent, Tree.RootNode());
    EXPECT_EQ(Tree.RootNodeCount(), 1u);
    EXPECT_EQ(Tree.RootNode()->TotalCount, 2u);
    EXPECT_FALSE(Node->States.Contains(vsInitialized));
    EXPECT_EQ(Node->States, TLeanNodeStates{vsVisible});
    EXPECT_EQ(Node->Align, 50);
    EXPECT_EQ(Node->NodeHeight, 18);
    EXPECT_EQ(TBaseLeanTree::TreeFromNode(Node), &Tree);
    EXPECT_INVARIANTS(Tree);
}

// The size is asked for once, on the first node, with the size of a pointer proposed. A handler
// that changes nothing keeps that proposal.
TEST(NodeStorage, NodeDataSizeAsksOnceAndProposesOnePointer) {
    TTestTree Tree;
    int Asked = 0;
    int Proposed = 0;
    Tree.OnGetNodeDataSize = [&](TBaseLeanTree*, int& Size) {
        ++Asked;
        Proposed = Size;
    };
    Tree.AddChild(nullptr);
    Tree.AddChild(nullptr);
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Proposed, static_cast<int>(sizeof(void*)));
    EXPECT_EQ(Tree.NodeDataSize(), static_cast<int>(sizeof(void*)));
}

// Initial user data is stored as a pointer in the data area, and the node is marked so that
// OnFreeNode fires for it later.
TEST(NodeStorage, InitialUserDataNeedsRoomForAPointer) {
    int Object = 0;
    {
        TPlainTree Tree;
        PLeanNode Node = Tree.AddChild(nullptr, &Object);
        void* Stored = nullptr;
        std::memcpy(&Stored, Tree.GetNodeData(Node), sizeof(void*));
        EXPECT_EQ(Stored, &Object);
        EXPECT_TRUE(Node->States.Contains(vsOnFreeNodeCallRequired));
    }
    // Sizes of 2 and 4 are expected to be too small for a pointer, which holds where pointers are
    // 8 bytes.
    for (int Size : {2, 4}) {
        TPlainTree Tree;
        Tree.SetNodeDataSize(Size);
        try {
            Tree.AddChild(nullptr, &Object);
            FAIL() << "no error for " << Size << " bytes";
        } catch (const ELeanTreeError& E) {
            EXPECT_EQ(E.HelpContext(), 2008);
            EXPECT_EQ(E.Message(),
                      u"Cannot set initial user data because there is not enough user data space "
                      u"allocated.");
        }
        // The error comes after the node is linked in, so the tree keeps it and stays consistent.
        EXPECT_EQ(Tree.RootNodeCount(), 1u) << "the node stays added";
        EXPECT_INVARIANTS(Tree);
    }
}

TEST(NodeStorage, GetNodeDataAnswersNothingForNoNodeAndAssertsWithoutASize) {
    TPlainTree Tree;
    EXPECT_EQ(Tree.GetNodeData(nullptr), nullptr);
    EXPECT_EQ(Tree.GetNodeData(Tree.RootNode()), nullptr);
    // A set size of 0, or -1 also left at -1 by OnGetNodeDataSize, gives no user data, and
    // GetNodeData then asserts.
    for (int Size : {0, -1}) {
        TTestTree Empty;
        Empty.SetNodeDataSize(Size);
        // A size left at -1 by the event means no user data at all.
        Empty.OnGetNodeDataSize = [Size](TBaseLeanTree*, int& Value) { Value = Size; };
        PLeanNode Node = Empty.AddChild(nullptr);
        try {
            Empty.GetNodeData(Node);
            FAIL() << "no assertion for " << Size;
        } catch (const EAssertionFailed& E) {
            EXPECT_EQ(E.Message().rfind(u"NodeDataSize not initialized.", 0), 0u);
        }
    }
    TTestTree Tree2;
    // Any size below -1 is stored as -1.
    Tree2.SetNodeDataSize(-5);
    EXPECT_EQ(Tree2.NodeDataSize(), -1);
}

// Read-only blocks adding, recounting, deleting and clearing, but InsertNode still adds a node.
TEST(NodeStorage, ReadOnlyTreeChangesNothingButInsertNode) {
    TPlainTree Tree;
    PLeanNode A = Tree.AddChild(nullptr);
    Tree.AddChild(A);
    Tree.SetMisc({toReadOnly});
    EXPECT_EQ(Tree.AddChild(nullptr), nullptr);
    Tree.SetChildCount(nullptr, 5);
    Tree.DeleteChildren(A, true);
    Tree.DeleteNode(A);
    Tree.Clear();
    EXPECT_EQ(Tree.RootNodeCount(), 1u);
    EXPECT_EQ(A->ChildCount, 1u);
    // Inserting after the top-level A makes a second top-level node, so the count goes from 1 to
    // 2.
    EXPECT_NE(Tree.InsertNode(A, amInsertAfter), nullptr);
    EXPECT_EQ(Tree.RootNodeCount(), 2u);
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, ChildCountCreatesAndDeletesChildren) {
    TPlainTree Tree;
    PLeanNode Leaf = Tree.AddChild(nullptr);
    // Children are made bare and numbered from 0 in sibling order.
    Tree.SetChildCount(Leaf, 3);
    ASSERT_EQ(Leaf->ChildCount, 3u);
    EXPECT_TRUE(Leaf->States.Contains(vsHasChildren));
    Cardinal Index = 0;
    for (PLeanNode Child = Leaf->FirstChild; Child; Child = Child->NextSibling)
        EXPECT_EQ(Child->Index, Index++);
    EXPECT_INVARIANTS(Tree);
    Tree.SetChildCount(Leaf, 1);
    EXPECT_EQ(Leaf->ChildCount, 1u);
    EXPECT_INVARIANTS(Tree);
    // Recounting to 0 deletes the children but leaves the has-children flag set.
    Tree.SetChildCount(Leaf, 0);
    EXPECT_EQ(Leaf->ChildCount, 0u);
    EXPECT_TRUE(Leaf->States.Contains(vsHasChildren))
        << "only DeleteChildren with ResetHasChildren clears it";
    Tree.DeleteChildren(Leaf, true);
    EXPECT_FALSE(Leaf->States.Contains(vsHasChildren));
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, DeletingTheMiddleChildReindexes) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(3);
    PLeanNode Middle = Tree.RootNode()->FirstChild->NextSibling;
    // After the middle of three is deleted, the last child becomes index 1, so indices stay
    // contiguous.
    Tree.DeleteNode(Middle, true);
    EXPECT_EQ(Tree.RootNode()->FirstChild->Index, 0u);
    EXPECT_EQ(Tree.RootNode()->LastChild->Index, 1u);
    EXPECT_INVARIANTS(Tree);
}

// One row of the InsertNode table; Order lists the top level, each with its children as
// "parent/child".
struct TInsertCase {
    const char* Name;
    TLTNodeAttachMode Mode;
    bool RelativeToRoot;
    std::vector<std::string> Order; // top level after inserting "n" relative to "b"
};

// Lets gtest print a case by its name.
void PrintTo(const TInsertCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class InsertNodeModes : public ::testing::TestWithParam<TInsertCase> {};

TEST_P(InsertNodeModes, PlaceTheNodeAndRenumber) {
    const auto& Case = GetParam();
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "b", "c"}, &Log);
    PLeanNode Target = Case.RelativeToRoot ? nullptr : Nodes["b"];
    PLeanNode New = Tree.InsertNode(Target, Case.Mode);
    // The new node is named after insertion, so Log.Name can print it.
    Log.Names[New] = "n";
    std::vector<std::string> Order;
    for (PLeanNode Run = Tree.RootNode()->FirstChild; Run; Run = Run->NextSibling) {
        Order.push_back(Log.Name(Run));
        for (PLeanNode Child = Run->FirstChild; Child; Child = Child->NextSibling)
            Order.push_back(Log.Name(Run) + "/" + Log.Name(Child));
    }
    EXPECT_EQ(Order, Case.Order);
    EXPECT_INVARIANTS(Tree);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InsertNodeModes,
    ::testing::Values(TInsertCase{"Before", amInsertBefore, false, {"a", "n", "b", "c"}},
                      TInsertCase{"After", amInsertAfter, false, {"a", "b", "n", "c"}},
                      TInsertCase{"FirstChild", amAddChildFirst, false, {"a", "b", "b/n", "c"}},
                      TInsertCase{"LastChild", amAddChildLast, false, {"a", "b", "b/n", "c"}},
                      TInsertCase{"BeforeRootIsFirst", amInsertBefore, true, {"n", "a", "b", "c"}},
                      TInsertCase{"AfterRootIsLast", amInsertAfter, true, {"a", "b", "c", "n"}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(NodeStorage, InsertNodeNowhereAnswersNothing) {
    TPlainTree Tree;
    // amNoWhere places nothing: the answer is null and the top level stays empty.
    EXPECT_EQ(Tree.InsertNode(nullptr, amNoWhere), nullptr);
    EXPECT_EQ(Tree.RootNodeCount(), 0u);
}

TEST(NodeStorage, AttachingBelowACollapsedAncestorKeepsHeightsRight) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/b/c"});
    // Expanding b while a is collapsed means the inserted node's height belongs to b but not yet
    // to anything shown above a.
    Tree.ToggleNode(Nodes["a/b"]); // b expanded inside collapsed a
    ASSERT_FALSE(Tree.Expanded(Nodes["a"]));
    Tree.InsertNode(Nodes["a/b"], amAddChildLast);
    EXPECT_INVARIANTS(Tree);
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_INVARIANTS(Tree);
    // Expanding a shows a, b, c and the inserted node, so four rows.
    EXPECT_EQ(Tree.VisibleCount(), 4u);
}

TEST(NodeStorage, FreeNodeFiresForInitialisedNodesAndNodesWhoseDataWasTaken) {
    TPlainTree Tree;
    std::vector<PLeanNode> Freed;
    Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode Node) { Freed.push_back(Node); };
    Tree.SetRootNodeCount(3);
    PLeanNode Bare = Tree.RootNode()->FirstChild;
    PLeanNode WithData = Bare->NextSibling;
    PLeanNode Initialised = WithData->NextSibling;
    // Asking for a node's data marks it, as initialisation does, so OnFreeNode fires when it goes.
    Tree.GetNodeData(WithData);
    Tree.ValidateNode(Initialised, false);
    // A node never initialised and never asked for data is freed without the event.
    Tree.DeleteNode(Bare);
    EXPECT_TRUE(Freed.empty());
    Tree.DeleteNode(WithData);
    Tree.DeleteNode(Initialised);
    EXPECT_EQ(Freed, (std::vector<PLeanNode>{WithData, Initialised}));
}

TEST(NodeStorage, NewNodeDataSizeRecreatesTheNodesEmpty) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(5);
    PLeanNode First = Tree.RootNode()->FirstChild;
    Tree.SetChildCount(First, 2);
    Tree.ValidateNode(nullptr, true);
    // A new data size rebuilds the nodes: the top-level count of 5 stays, but every node is
    // uninitialised and childless.
    Tree.SetNodeDataSize(16);
    EXPECT_EQ(Tree.RootNodeCount(), 5u);
    for (PLeanNode Run = Tree.RootNode()->FirstChild; Run; Run = Run->NextSibling) {
        EXPECT_FALSE(Run->States.Contains(vsInitialized));
        EXPECT_EQ(Run->ChildCount, 0u);
    }
    EXPECT_INVARIANTS(Tree);
}

// A new data size on a read-only tree that holds nodes makes the nodes again in blocks of the new
// size, as on any tree: the area GetNodeData answers lies inside each node's block.
TEST(NodeStorage, NewNodeDataSizeRecreatesTheNodesOfAReadOnlyTreeToo) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(3);
    Tree.ValidateNode(nullptr, true);
    int Freed = 0;
    Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode) { ++Freed; };
    Tree.SetMisc({toReadOnly});
    // The three initialised nodes are freed, firing OnFreeNode each, and made again in blocks big
    // enough for 256 bytes of data.
    Tree.SetNodeDataSize(256);
    EXPECT_EQ(Freed, 3);
    EXPECT_EQ(Tree.RootNodeCount(), 3u);
    EXPECT_TRUE(Tree.TreeOptions()->MiscOptions().Contains(toReadOnly));
    for (PLeanNode Run = Tree.RootNode()->FirstChild; Run; Run = Run->NextSibling) {
        EXPECT_FALSE(Run->States.Contains(vsInitialized));
        auto* Data = static_cast<Byte*>(Tree.GetNodeData(Run));
        // malloc_usable_size is glibc's size of the node's block, so the data area must end inside
        // it; the memset then writes all 256 bytes.
        EXPECT_LE(static_cast<std::size_t>(Data - reinterpret_cast<Byte*>(Run)) + 256,
                  malloc_usable_size(Run));
        std::memset(Data, 0x5A, 256);
    }
    EXPECT_INVARIANTS(Tree);
}

// On a read-only tree ResetNode changes nothing, and a node whose OnInitChildren counts no
// children keeps the children it has (which the tree may not delete) and so stays open with
// them: every counter stays whole.
TEST(NodeStorage, AReadOnlyTreeKeepsTheChildrenThatAResetOrARecountWouldDrop) {
    for (const bool Reset : {true, false}) {
        // Both branches must leave the tree unchanged: no OnResetNode call and the two children
        // kept.
        SCOPED_TRACE(Reset ? "ResetNode" : "no children counted");
        TPlainTree Tree;
        PLeanNode Parent = Tree.Add(nullptr, 1);
        Tree.Add(Parent, 2);
        Tree.Add(Parent, 3);
        Tree.Add(nullptr, 4);
        Tree.SetExpanded(Parent, true);
        Tree.ValidateNode(nullptr, true);
        int Resets = 0;
        Tree.OnResetNode = [&](TBaseLeanTree*, PLeanNode) { ++Resets; };
        Tree.OnInitChildren = [](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = 0; };
        Tree.SetMisc({toReadOnly});
        if (Reset)
            Tree.ResetNode(Parent);
        else
            Tree.ReinitChildren(Parent, false);
        EXPECT_EQ(Resets, 0);
        EXPECT_EQ(Parent->ChildCount, 2u);
        EXPECT_TRUE(Parent->States.Contains(vsHasChildren));
        EXPECT_TRUE(Parent->States.Contains(vsExpanded));
        // Expanded Parent, its two children and the other top-level node make four rows.
        EXPECT_EQ(Tree.VisibleCount(), 4u);
        EXPECT_INVARIANTS(Tree);
    }
}

TEST(NodeStorage, LevelsCountAncestorsBelowTheRoot) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/b/c"});
    // Levels count from 0 at the top level, and null and the root both answer 0.
    EXPECT_EQ(Tree.GetNodeLevel(Nodes["a"]), 0u);
    EXPECT_EQ(Tree.GetNodeLevel(Nodes["a/b"]), 1u);
    EXPECT_EQ(Tree.GetNodeLevel(Nodes["a/b/c"]), 2u);
    EXPECT_EQ(Tree.GetNodeLevel(nullptr), 0u);
    EXPECT_EQ(Tree.GetNodeLevel(Tree.RootNode()), 0u);
    EXPECT_EQ(TBaseLeanTree::TreeFromNode(Nodes["a/b/c"]), &Tree);
}

TEST(NodeStorage, TreeFromNodeAnswersNoneForANodeWithNoPathToARoot) {
    // Asked in a child: a walk that follows a missing parent ends the process.
    const int Code = RunInChild([] {
        TTestTree Tree;
        // The node is allocated but never linked, so its parent link leads to no root.
        PLeanNode Loose = Tree.AllocateNode();
        return TBaseLeanTree::TreeFromNode(Loose) == nullptr ? 0 : 1;
    });
    EXPECT_EQ(Code, 0);

    // A node removed from its tree keeps its old parent, but no longer belongs to it.
    TPlainTree Tree;
    PLeanNode Top = Tree.Add(nullptr, 1);
    PLeanNode Kept = Tree.Add(Top, 2);
    PLeanNode Gone = Tree.Add(Top, 3);
    std::vector<TBaseLeanTree*> Owners;
    // OnFreeNode runs on a node already unlinked from its tree, so TreeFromNode answers null for
    // it there.
    Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode Node) {
        if (Node == Gone) Owners.push_back(TBaseLeanTree::TreeFromNode(Node));
    };
    Tree.DeleteNode(Gone);
    EXPECT_EQ(Owners, std::vector<TBaseLeanTree*>{nullptr});
    EXPECT_EQ(TBaseLeanTree::TreeFromNode(Kept), &Tree);
    EXPECT_EQ(TBaseLeanTree::TreeFromNode(Top), &Tree);
}

TEST(NodeStorage, LazyChildrenComeFromTheEventsOnFirstNeed) {
    TPlainTree Tree;
    int InitChildren = 0;
    Tree.OnInitNode = [](TBaseLeanTree* Sender, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        // Nodes at levels 0 and 1 say they have children; level-2 nodes do not, which ends the
        // tree.
        if (Sender->GetNodeLevel(Node) < 2) States.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [&](TBaseLeanTree*, PLeanNode, Cardinal& Count) {
        ++InitChildren;
        Count = 2;
    };
    Tree.SetRootNodeCount(1);
    PLeanNode Top = Tree.GetFirst();
    EXPECT_EQ(Top->ChildCount, 0u);
    EXPECT_TRUE(Top->States.Contains(vsHasChildren));
    // The no-init walk does not descend into children that do not exist yet.
    EXPECT_EQ(Tree.GetNextNoInit(Top), nullptr) << "the no-init walk creates nothing";
    EXPECT_EQ(InitChildren, 0);
    // Asking for the first child makes the event create the top node's two children.
    PLeanNode Child = Tree.GetFirstChild(Top);
    ASSERT_NE(Child, nullptr);
    EXPECT_EQ(InitChildren, 1);
    EXPECT_TRUE(Child->States.Contains(vsInitialized));
    // Counting validates the whole tree: one top node, two children and four grandchildren give 7.
    EXPECT_EQ(Tree.TotalCount(), 7u) << "validates the whole tree";
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, InitialStatesApply) {
    TPlainTree Tree;
    // Multi-select is on before initialisation, so the selected initial state is kept.
    Tree.SetSelection({toMultiSelect});
    Tree.OnInitNode = [](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        switch (Node->Index) {
        case 0:
            States += TLeanNodeInitStates{ivsDisabled, ivsMultiline};
            break;
        case 1:
            States += TLeanNodeInitStates{ivsSelected};
            break;
        case 2:
            States += TLeanNodeInitStates{ivsFiltered};
            break;
        case 3:
            States += TLeanNodeInitStates{ivsHasChildren, ivsExpanded};
            break;
        }
    };
    Tree.OnInitChildren = [](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = 2; };
    Tree.SetRootNodeCount(4);
    Tree.ValidateNode(nullptr, false);
    // Initialises the top-level nodes; node 3's expanded state makes it ask OnInitChildren, which
    // gives 2 children.
    Tree.ValidateChildren(nullptr, false);
    PLeanNode N[4];
    N[0] = Tree.RootNode()->FirstChild;
    for (int I = 1; I < 4; ++I)
        N[I] = N[I - 1]->NextSibling;
    EXPECT_TRUE(N[0]->States.Contains(vsDisabled));
    EXPECT_TRUE(N[0]->States.Contains(vsMultiline));
    EXPECT_TRUE(N[1]->States.Contains(vsSelected));
    EXPECT_EQ(Tree.SelectedCount(), 1);
    EXPECT_TRUE(N[2]->States.Contains(vsFiltered));
    // A filtered node adds no height.
    EXPECT_EQ(N[2]->TotalHeight, 0u);
    EXPECT_TRUE(N[3]->States.Contains(vsExpanded));
    EXPECT_EQ(N[3]->ChildCount, 2u);
    // Nodes 0, 1 and 3 and node 3's two children make 5 rows; the filtered node 2 is not one.
    EXPECT_EQ(Tree.VisibleCount(), 5u);
    EXPECT_INVARIANTS(Tree);
    // A second initialisation is told so, and does not take the filtered height twice.
    TLeanNodeInitStates Seen;
    // Records the states passed in and adds the filtered state again; the invariants check catches
    // any height taken twice.
    Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
        Seen = States;
        States.Include(ivsFiltered);
    };
    Tree.ReinitNode(N[2], false);
    EXPECT_TRUE(Seen.Contains(ivsReInit));
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, ResetNodeMakesItUninitialisedAgain) {
    TPlainTree Tree;
    int Resets = 0;
    Tree.OnResetNode = [&](TBaseLeanTree*, PLeanNode) { ++Resets; };
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    Tree.ToggleNode(Nodes["a"]);
    // Resetting a expanded node fires OnResetNode once, drops its children, and leaves it
    // uninitialised and collapsed.
    Tree.ResetNode(Nodes["a"]);
    EXPECT_EQ(Resets, 1);
    EXPECT_EQ(Nodes["a"]->ChildCount, 0u);
    EXPECT_FALSE(Nodes["a"]->States.Contains(vsInitialized));
    EXPECT_FALSE(Nodes["a"]->States.Contains(vsExpanded));
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, HidingAndShowingKeepsCountsAndHeights) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"});
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_EQ(Tree.VisibleCount(), 4u);
    // Hiding the expanded a takes its two children with it, leaving only d: one row, 18 pixels
    // high.
    Tree.SetNodeVisible(Nodes["a"], false);
    EXPECT_EQ(Tree.VisibleCount(), 1u);
    EXPECT_EQ(Tree.RangeY(), 18u);
    EXPECT_INVARIANTS(Tree);
    Tree.SetNodeVisible(Nodes["a/b"], false);
    // a/b stays hidden when a is shown again, so the rows are a, a/c and d.
    Tree.SetNodeVisible(Nodes["a"], true);
    EXPECT_EQ(Tree.VisibleCount(), 3u);
    EXPECT_INVARIANTS(Tree);
    for (PLeanNode Bad : {static_cast<PLeanNode>(nullptr), Tree.RootNode()})
        EXPECT_THROW(Tree.SetNodeVisible(Bad, false), EAssertionFailed);
}

TEST(NodeStorage, HiddenChildrenFlagsWaitForTheEndOfAnUpdate) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    Tree.BeginUpdate();
    // Inside an update the parent's all-hidden flag is not set yet; the tree only records that it
    // is needed.
    Tree.SetNodeVisible(Nodes["a/b"], false);
    EXPECT_FALSE(Nodes["a"]->States.Contains(vsAllChildrenHidden));
    EXPECT_TRUE(Tree.TreeStates().Contains(tsUpdateHiddenChildrenNeeded));
    Tree.EndUpdate();
    EXPECT_TRUE(Nodes["a"]->States.Contains(vsAllChildrenHidden));
    EXPECT_FALSE(Tree.TreeStates().Contains(tsUpdateHiddenChildrenNeeded));
    // Outside an update, showing the child clears the flag at once.
    Tree.SetNodeVisible(Nodes["a/b"], true);
    EXPECT_FALSE(Nodes["a"]->States.Contains(vsAllChildrenHidden));
}

TEST(NodeStorage, DeletingWhileIteratingAsserts) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(2);
    // Deleting from the IterateSubtree callback asserts; the iterating state is cleared and both
    // nodes remain.
    EXPECT_THROW(Tree.IterateSubtree(
                     nullptr,
                     [](TBaseLeanTree* Sender, PLeanNode Node, void*, bool&) { Sender->DeleteNode(Node); },
                     nullptr),
                 EAssertionFailed);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsIterating));
    EXPECT_EQ(Tree.RootNodeCount(), 2u);
}

TEST(NodeStorage, DeletingANodeClearsEveryReferenceToIt) {
    TPlainTree Tree;
    // Both a child and its parent are checked; deleting a also deletes a/b.
    for (const char* Name : {"a/b", "a"}) {
        auto Nodes = BuildTree(Tree, {"a", "a/b"});
        Tree.ReferenceEverywhere(Nodes[Name]);
        Tree.DeleteNode(Nodes["a"]);
        EXPECT_EQ(Tree.ReferencesTo(Nodes[Name]), 0) << Name;
    }
    PLeanNode Last = Tree.AddChild(nullptr);
    Tree.ReferenceEverywhere(Last);
    Tree.Clear();
    EXPECT_EQ(Tree.ReferencesTo(Last), 0);
    EXPECT_EQ(Tree.ReferencesTo(nullptr), 10);
}

TEST(NodeStorage, ATreeAlwaysReadsAsDoubleBuffered) {
    TPlainTree Tree;
    // The setter is ignored, and the tree reads as double-buffered either way.
    EXPECT_TRUE(Tree.DoubleBuffered());
    Tree.SetDoubleBuffered(false);
    EXPECT_TRUE(Tree.DoubleBuffered());
    // The control underneath buffers nothing of its own: the tree composes its rows itself.
    EXPECT_FALSE(static_cast<TWinControl&>(Tree).DoubleBuffered());
}

TEST(NodeStorage, DeletingTheEditedNodeEndsTheEdit) {
    for (bool EditorAgrees : {true, false}) {
        TPlainTree Tree;
        auto Link = std::make_shared<TTestEditLink>();
        // The edit ends on deletion whether or not the editor agrees to cancel.
        Link->AllowCancel = EditorAgrees;
        Tree.OnCreateEditor = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, TLTEditLinkRef& EditLink) {
            EditLink = Link;
        };
        auto Nodes = BuildTree(Tree, {"a", "a/b", "c"});
        Tree.ToggleNode(Nodes["a"]);
        Tree.SetFocusedNode(Nodes["a/b"]);
        Tree.BeginCellEdit();
        ASSERT_TRUE(Tree.TreeStates().Contains(tsEditing));
        // Deleting an unrelated node leaves the edit running.
        Tree.DeleteNode(Nodes["c"]);
        EXPECT_TRUE(Tree.TreeStates().Contains(tsEditing)) << "another node's deletion leaves the edit";
        // Deleting a also deletes the edited a/b, so the link is cancelled once and dropped.
        Tree.DeleteNode(Nodes["a"]);
        EXPECT_FALSE(Tree.TreeStates().Contains(tsEditing));
        EXPECT_EQ(Tree.EditLink(), nullptr);
        EXPECT_EQ(Link->Cancelled, 1);
    }
}

TEST(NodeStorage, DeletedSelectedNodeLeavesTheSelectionEvenWhenLocked) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(3);
    PLeanNode Node = Tree.RootNode()->FirstChild;
    Tree.SetNodeSelected(Node, true);
    // The lock does not keep a deleted node in the selection count.
    Tree.SetSelectionLocked(true);
    Tree.DeleteNode(Node);
    EXPECT_EQ(Tree.SelectedCount(), 0);
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, ClearDeletesEverythingAndResetsTheView) {
    TPlainTree Tree;
    int Freed = 0;
    Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode) { ++Freed; };
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c"});
    for (auto& [Name, Node] : Nodes)
        Tree.GetNodeData(Node);
    Tree.SetFocusedNode(Nodes["c"]);
    Tree.SetNodeSelected(Nodes["c"], true);
    Tree.Clear();
    EXPECT_EQ(Freed, 3);
    EXPECT_EQ(Tree.RootNodeCount(), 0u);
    EXPECT_EQ(Tree.FocusedNode(), nullptr);
    EXPECT_EQ(Tree.SelectedCount(), 0);
    // Clear also resets the focus, the selection and the vertical scroll offset.
    EXPECT_EQ(Tree.OffsetY(), 0);
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, DestroyingAReadOnlyTreeStillFreesEveryNode) {
    int Freed = 0;
    {
        TPlainTree Tree;
        Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode) { ++Freed; };
        Tree.SetRootNodeCount(4);
        Tree.ValidateNode(nullptr, true);
        // Read-only does not stop the destructor from freeing the four nodes.
        Tree.SetMisc({toReadOnly});
    }
    EXPECT_EQ(Freed, 4);
    auto* Owned = new TPlainTree();
    Owned->SetRootNodeCount(2);
    Owned->ValidateNode(nullptr, true);
    Owned->OnFreeNode = [&](TBaseLeanTree*, PLeanNode) { ++Freed; };
    // Deleting the tree through a pointer frees its two nodes as well, bringing the count to 6.
    delete Owned;
    EXPECT_EQ(Freed, 6);
}

TEST(NodeStorage, RootNodeCountWhileLoadingWaits) {
    TPlainTree Tree;
    Tree.SetComponentState(Tree.ComponentState() + TComponentState{csLoading});
    // While the component is loading, the count is only recorded for later and no node is made.
    Tree.SetRootNodeCount(3);
    EXPECT_EQ(Tree.RootNode()->FirstChild, nullptr);
    EXPECT_TRUE(Tree.TreeStates().Contains(tsNeedRootCountUpdate));
}

TEST(NodeStorage, DefaultNodeHeightZeroMeansEighteenAndKeepsExistingHeights) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(2);
    // A new default height applies only to nodes added afterwards: the existing nodes keep 18, and
    // the added one gets 25.
    Tree.SetDefaultNodeHeight(25);
    Tree.AddChild(nullptr);
    EXPECT_EQ(Tree.RootNode()->FirstChild->NodeHeight, 18);
    EXPECT_EQ(Tree.RootNode()->LastChild->NodeHeight, 25);
    // A default of 0 is read back as 18.
    Tree.SetDefaultNodeHeight(0);
    EXPECT_EQ(Tree.DefaultNodeHeight(), 18u);
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, NodeHeightChangesThePathsTotals) {
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    Tree.ToggleNode(Nodes["a"]);
    // Raising a/b to 40 pixels makes the range 18 + 40 = 58, and the root reports a height of 0.
    Tree.SetNodeHeight(Nodes["a/b"], 40);
    EXPECT_EQ(Tree.NodeHeight(Nodes["a/b"]), 40);
    EXPECT_EQ(Tree.NodeHeight(Tree.RootNode()), 0);
    EXPECT_EQ(Tree.RangeY(), 58u);
    EXPECT_INVARIANTS(Tree);
}

TEST(NodeStorage, VariableHeightIsMeasuredOnce) {
    TPlainTree Tree;
    Tree.SetMisc({toVariableNodeHeight});
    int Measured = 0;
    // With variable heights, the node is measured on first need and the result is kept, so the
    // second read makes no call.
    Tree.OnMeasureItem = [&](TBaseLeanTree*, TCanvas*, PLeanNode, int& Height) {
        ++Measured;
        Height = 30;
    };
    Tree.SetRootNodeCount(1);
    PLeanNode Node = Tree.RootNode()->FirstChild;
    EXPECT_EQ(Tree.NodeHeight(Node), 30);
    EXPECT_EQ(Tree.NodeHeight(Node), 30);
    EXPECT_EQ(Measured, 1);
    EXPECT_INVARIANTS(Tree);
}
