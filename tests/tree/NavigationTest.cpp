// Every walk against a recount over the links of trees of many shapes: in tree order and with
// children above, without initialising on a fully built tree, and initialising on trees that are
// built bare or that make their children on demand.

#include "TreeTestSupport.h"

#include <algorithm>

namespace {

// Scrambles a 64-bit value with an added constant, two xor-shift-and-multiply rounds and a final
// xor-shift. The same input always gives the same output, so every shape, state and id derived
// from a seed can be rebuilt exactly.
std::uint64_t Mix(std::uint64_t X) {
    X += 0x9E3779B97F4A7C15ull;
    X = (X ^ (X >> 30)) * 0xBF58476D1CE4E5B9ull;
    X = (X ^ (X >> 27)) * 0x94D049BB133111EBull;
    return X ^ (X >> 31);
}

// A tree described by a seed: each node's id decides its children and states.
struct TShape {
    // Serves both as the source of the top-level node count and as the parent id from which the
    // top-level ids are derived.
    std::uint64_t Seed;
    // When set, Visible answers true for every id. The lazy trees never hide nodes, because only
    // the eager build calls SetNodeVisible, so a full tree compared with a lazy one must hide none
    // either.
    bool NoHidden;

    // Mixes the parent id and the index into a child id. Shifting right by 2 clears the top bits,
    // so the result is non-negative as an int64. OR-ing in 1 makes it odd and so never 0, which
    // OnInitNode reads as "no id yet".
    std::int64_t ChildId(std::int64_t ParentId, Cardinal Index) const {
        return static_cast<std::int64_t>(Mix(static_cast<std::uint64_t>(ParentId) * 131 + Index + 1) >> 2) |
               1;
    }
    // Top-level nodes use the seed as their parent id, so two top nodes with the same index differ
    // only across seeds.
    std::int64_t TopId(Cardinal Index) const { return ChildId(static_cast<std::int64_t>(Seed), Index); }
    // Between 2 and 5 top-level nodes, since Mix(Seed) % 4 lies in 0..3.
    Cardinal TopCount() const { return 2 + Mix(Seed) % 4; }
    // Level is the level of the children being asked for, so a node at level L is asked with L +
    // 1. At 3 and beyond none are made, so nodes stop at level 2. Otherwise a hash divisible by 3
    // gives no children and any other hash gives 1 to 4. With at most 5, 20 and 80 nodes per
    // level, a tree holds at most 105 nodes.
    Cardinal Children(std::int64_t Id, Cardinal Level) const {
        if (Level >= 3) return 0;
        const auto H = Mix(static_cast<std::uint64_t>(Id) ^ 0x55);
        return H % 3 == 0 ? 0 : static_cast<Cardinal>(1 + H % 4);
    }
    // Seven of the ten residues of the hash mark an id as expanded; a different xor constant per
    // predicate keeps the states from moving together.
    bool Expanded(std::int64_t Id) const { return Mix(static_cast<std::uint64_t>(Id) ^ 0x77) % 10 < 7; }
    // Eight of the ten residues keep a node visible.
    bool Visible(std::int64_t Id) const {
        return NoHidden || Mix(static_cast<std::uint64_t>(Id) ^ 0x99) % 10 < 8;
    }
    // One residue in ten marks a node as filtered.
    bool Filtered(std::int64_t Id) const { return Mix(static_cast<std::uint64_t>(Id) ^ 0x33) % 10 == 0; }
};

// Nodes tell their id through their user data; a node made on demand computes it when it is
// initialised.
void InstallShape(TTestTree& Tree, const TShape& Shape, bool Lazy) {
    Tree.SetAuto({}, {toAutoSort});
    // The user data holds exactly the int64 id that Key reads and writes.
    Tree.SetNodeDataSize(sizeof(std::int64_t));
    // Runs on initialisation in both modes. An id of 0 means it is not yet known, and the id is
    // then derived from the parent's id and the node's index. Nodes made by Build already hold
    // their id and keep it.
    Tree.OnInitNode = [&Shape, Lazy](TBaseLeanTree* Sender, PLeanNode Parent, PLeanNode Node,
                                     TLeanNodeInitStates& States) {
        auto& T = *static_cast<TTestTree*>(Sender);
        std::int64_t& Id = T.Key(Node);
        // A top-level node has no Parent here, so its id comes from TopId and not from a parent
        // key.
        if (Id == 0) Id = Parent ? Shape.ChildId(T.Key(Parent), Node->Index) : Shape.TopId(Node->Index);
        // Only lazy nodes need ivsHasChildren, so OnInitChildren is asked for them later; built
        // nodes already hold their children.
        if (Lazy && Shape.Children(Id, T.GetNodeLevel(Node)) > 0) States.Include(ivsHasChildren);
        if (Shape.Expanded(Id)) States.Include(ivsExpanded);
        if (Shape.Filtered(Id)) States.Include(ivsFiltered);
    };
    // Asks for the children one level below the node, matching the Level that Build passes for the
    // same node.
    Tree.OnInitChildren = [&Shape](TBaseLeanTree* Sender, PLeanNode Node, Cardinal& Count) {
        auto& T = *static_cast<TTestTree*>(Sender);
        Count = Shape.Children(T.Key(Node), T.GetNodeLevel(Node) + 1);
    };
    // A lazy tree holds only its top-level count; every deeper node is made on demand through the
    // two events.
    if (Lazy) {
        Tree.SetRootNodeCount(Shape.TopCount());
        return;
    }
    // Every node made at once, bare (AddChild would initialise the parents); ids and visibility
    // set from outside.
    Tree.BeginUpdate();
    // std::function lets the lambda call itself. Parent null stands for the top level, whose
    // ParentId is unused.
    std::function<void(PLeanNode, std::int64_t, Cardinal)> Build = [&](PLeanNode Parent,
                                                                       std::int64_t ParentId,
                                                                       Cardinal Level) {
        const Cardinal Count = Parent ? Shape.Children(ParentId, Level) : Shape.TopCount();
        if (Count == 0) return;
        // Makes Count bare children numbered 0 to Count - 1 under the parent, or under the root
        // when Parent is null.
        Tree.SetChildCount(Parent, Count);
        for (PLeanNode Node = Parent ? Parent->FirstChild : Tree.RootNode()->FirstChild; Node;
             Node = Node->NextSibling) {
            const std::int64_t Id = Parent ? Shape.ChildId(ParentId, Node->Index) : Shape.TopId(Node->Index);
            // Writing the id here, before any initialisation, is what makes OnInitNode keep it
            // instead of computing one.
            Tree.Key(Node) = Id;
            if (!Shape.Visible(Id)) Tree.SetNodeVisible(Node, false);
            Build(Node, Id, Level + 1);
        }
    };
    // Starts from the top level, where ParentId 0 is ignored because TopCount and TopId do not
    // read it.
    Build(nullptr, 0, 0);
    Tree.EndUpdate();
}

// The orders and predicates, recounted over the links of a fully initialised tree.
struct TReference {
    // PreOrder puts each node before its children; PostOrder puts it after them, which is the
    // children-above order.
    std::vector<PLeanNode> PreOrder, PostOrder;
    // Filled at construction, so ids can be looked up per node pointer without touching the tree
    // again.
    std::map<PLeanNode, std::int64_t> Ids;

    // Follows only FirstChild and NextSibling links, never the walks under test. The tree must
    // already be fully validated, or uncreated children are missing from both orders.
    explicit TReference(TTestTree& Tree) {
        std::function<void(PLeanNode)> Walk = [&](PLeanNode Node) {
            for (PLeanNode Child = Node->FirstChild; Child; Child = Child->NextSibling) {
                PreOrder.push_back(Child);
                Ids[Child] = Tree.Key(Child);
                Walk(Child);
                PostOrder.push_back(Child);
            }
        };
        // The hidden root is the starting point but is never recorded itself.
        Walk(Tree.RootNode());
    }
    const std::vector<PLeanNode>& Order(bool Above) const { return Above ? PostOrder : PreOrder; }

    // A node shows only if it is visible and every ancestor below the root is both expanded and
    // visible. The root is excluded even though its own states include both.
    static bool Shown(TTestTree& Tree, PLeanNode Node) {
        if (!Node->States.Contains(vsVisible)) return false;
        for (PLeanNode Run = Node->Parent; Run != Tree.RootNode(); Run = Run->Parent)
            if (!Run->States.Contains(vsExpanded) || !Run->States.Contains(vsVisible)) return false;
        return true;
    }
    // A row is a shown node that the filter does not hide; the visible walks stop only on rows.
    static bool Row(TTestTree& Tree, PLeanNode Node) {
        return Shown(Tree, Node) && !Node->States.Contains(vsFiltered);
    }
    // The next (previous) row after (before) the node's place in the order.
    PLeanNode Step(TTestTree& Tree, PLeanNode Node, bool Above, bool Forward) const {
        // A linear search per call, which is affordable for at most 105 nodes.
        const auto& O = Order(Above);
        auto It = std::find(O.begin(), O.end(), Node);
        if (Forward) {
            for (++It; It != O.end(); ++It)
                if (Row(Tree, *It)) return *It;
        } else {
            // The iterator is decremented before each test, so the node itself is never answered.
            // From the first node in the order the loop does not run and the answer is null.
            while (It != O.begin())
                if (Row(Tree, *--It)) return *It;
        }
        return nullptr;
    }
    // Row states are read from the tree passed in, so it must be a fully initialised tree whose
    // states match the shape.
    std::vector<std::int64_t> RowIds(TTestTree& Tree, bool Above) const {
        std::vector<std::int64_t> Result;
        for (PLeanNode Node : Order(Above))
            if (Row(Tree, Node)) Result.push_back(Ids.at(Node));
        return Result;
    }
    // Ids of every node in the order, hidden or not; this is what the plain tree walks must
    // produce.
    std::vector<std::int64_t> AllIds(bool Above) const {
        std::vector<std::int64_t> Result;
        for (PLeanNode Node : Order(Above))
            Result.push_back(Ids.at(Node));
        return Result;
    }
};

// 25 seeds, the multiples of 7919 from 7919 up to 197975.
std::vector<std::uint64_t> Seeds() {
    std::vector<std::uint64_t> Result;
    for (std::uint64_t I = 1; I <= 25; ++I)
        Result.push_back(I * 7919);
    return Result;
}

// Follows Step from First until it answers null. Each node must already be initialised on arrival,
// which checks that the initialising walks initialise what they hand out. Past 100000 entries the
// walk stops, so a walk that loops ends with a mismatch instead of hanging.
template <class Next> std::vector<std::int64_t> Collect(TTestTree& Tree, PLeanNode First, Next Step) {
    std::vector<std::int64_t> Result;
    for (PLeanNode Run = First; Run; Run = Step(Run)) {
        EXPECT_TRUE(Run->States.Contains(vsInitialized));
        Result.push_back(Tree.Key(Run));
        if (Result.size() > 100000) break;
    }
    return Result;
}

} // namespace

// The parameter chooses between plain tree order (false) and children above (true).
class Walks : public ::testing::TestWithParam<bool> {
protected:
    bool Above() const { return GetParam(); }
    // Sets toChildrenAbove only for the true parameter; the walks' own flag asks for that order,
    // but it takes effect only with the option set.
    void Prepare(TTestTree& Tree) {
        if (Above()) Tree.SetPaint({toChildrenAbove});
    }
};

TEST_P(Walks, NoInitWalksFollowTheLinks) {
    for (auto Seed : Seeds()) {
        TShape Shape{Seed, false};
        TTestTree Tree;
        Prepare(Tree);
        InstallShape(Tree, Shape, false);
        // Recursively initialises every node, so the no-init walks see final states and TReference
        // sees every child.
        Tree.ValidateNode(nullptr, true);
        // An ASSERT here returns from the test and skips the remaining seeds.
        ASSERT_EQ(CheckTreeInvariants(Tree), "") << Seed;
        TReference Ref(Tree);
        const bool A = Above();
        const auto& O = Ref.Order(A);

        std::vector<PLeanNode> Forward, Backward;
        for (PLeanNode Run = Tree.GetFirstNoInit(true); Run; Run = Tree.GetNextNoInit(Run, true))
            Forward.push_back(Run);
        // Walking back from the last node and reversing must give the same order as walking
        // forward.
        for (PLeanNode Run = Tree.GetLastNoInit(nullptr, true); Run; Run = Tree.GetPreviousNoInit(Run, true))
            Backward.push_back(Run);
        std::reverse(Backward.begin(), Backward.end());
        EXPECT_EQ(Forward, O) << Seed;
        EXPECT_EQ(Backward, O) << Seed;

        // The first and last rows in the reference order; both stay null if nothing is a row.
        PLeanNode FirstRow = nullptr, LastRow = nullptr;
        for (PLeanNode N : O)
            if (TReference::Row(Tree, N)) {
                if (!FirstRow) FirstRow = N;
                LastRow = N;
            }
        EXPECT_EQ(Tree.GetFirstVisibleNoInit(nullptr, true), FirstRow) << Seed;
        EXPECT_EQ(Tree.GetLastVisibleNoInit(nullptr, true), LastRow) << Seed;
        for (PLeanNode N : O) {
            // Checked from every node, rows or not, since a walk may start from a hidden or
            // filtered node.
            EXPECT_EQ(Tree.GetNextVisibleNoInit(N, true), Ref.Step(Tree, N, A, true)) << Seed;
            EXPECT_EQ(Tree.GetPreviousVisibleNoInit(N, true), Ref.Step(Tree, N, A, false)) << Seed;
            // The last row of the node's subtree, the node itself not counted.
            PLeanNode Below = nullptr;
            // HasAsParent is false for the node itself, so Below is the last row strictly inside
            // N's subtree, or null for a leaf or a subtree without rows.
            for (PLeanNode R : O)
                if (Tree.HasAsParent(R, N) && TReference::Row(Tree, R)) Below = R;
            EXPECT_EQ(Tree.GetLastVisibleNoInit(N, true), Below) << Seed;
        }
        // Children above only where it is asked for.
        std::vector<PLeanNode> Plain;
        // The same calls with the flag off answer plain tree order even though the option is set.
        for (PLeanNode Run = Tree.GetFirstNoInit(false); Run; Run = Tree.GetNextNoInit(Run, false))
            Plain.push_back(Run);
        EXPECT_EQ(Plain, Ref.PreOrder);
    }
}

TEST_P(Walks, InitWalksAnswerTheSameOnBareTrees) {
    for (auto Seed : Seeds()) {
        TShape Shape{Seed, false};
        TTestTree Full;
        Prepare(Full);
        InstallShape(Full, Shape, false);
        Full.ValidateNode(nullptr, true);
        // The reference comes from a validated copy, since a bare tree has no states until its
        // walks initialise it.
        TReference Ref(Full);

        // Each walk gets a fresh tree, so it starts from nodes that are wholly uninitialised.
        TTestTree Bare;
        Prepare(Bare);
        InstallShape(Bare, Shape, false);
        EXPECT_EQ(Collect(Bare, Bare.GetFirst(true), [&](PLeanNode N) { return Bare.GetNext(N, true); }),
                  Ref.AllIds(Above()))
            << Seed;

        TTestTree Rows;
        Prepare(Rows);
        InstallShape(Rows, Shape, false);
        // Rows are taken from the full tree: the bare one gains its expanded and filtered states
        // only as the walk reaches each node.
        const auto RowIds = Ref.RowIds(Full, Above());
        auto Forward = Collect(Rows, Rows.GetFirstVisible(nullptr, true),
                               [&](PLeanNode N) { return Rows.GetNextVisible(N, true); });
        EXPECT_EQ(Forward, RowIds) << Seed;
        EXPECT_EQ(CheckTreeInvariants(Rows), "") << Seed;
        // Back again from the last row.
        PLeanNode Last = Rows.GetLastVisible(nullptr, true);
        auto Backward = Collect(Rows, Last, [&](PLeanNode N) { return Rows.GetPreviousVisible(N, true); });
        std::reverse(Backward.begin(), Backward.end());
        EXPECT_EQ(Backward, RowIds) << Seed;
    }
}

TEST_P(Walks, InitWalksMakeLazyChildren) {
    for (auto Seed : Seeds()) {
        // NoHidden is set because the lazy trees cannot hide nodes, and so would otherwise differ
        // from the reference.
        TShape Shape{Seed, true};
        TTestTree Full;
        Prepare(Full);
        InstallShape(Full, Shape, false);
        Full.ValidateNode(nullptr, true);
        TReference Ref(Full);

        TTestTree Lazy;
        Prepare(Lazy);
        InstallShape(Lazy, Shape, true);
        // The initialising walk must create every lazy child on its way and still visit every node
        // in the reference order.
        EXPECT_EQ(Collect(Lazy, Lazy.GetFirst(true), [&](PLeanNode N) { return Lazy.GetNext(N, true); }),
                  Ref.AllIds(Above()))
            << Seed;
        EXPECT_EQ(CheckTreeInvariants(Lazy), "") << Seed;

        TTestTree LazyRows;
        Prepare(LazyRows);
        InstallShape(LazyRows, Shape, true);
        EXPECT_EQ(Collect(LazyRows, LazyRows.GetFirstVisible(nullptr, true),
                          [&](PLeanNode N) { return LazyRows.GetNextVisible(N, true); }),
                  Ref.RowIds(Full, Above()))
            << Seed;
        EXPECT_EQ(CheckTreeInvariants(LazyRows), "") << Seed;

        // Backwards in tree order, making children on the way.
        TTestTree LazyBack;
        Prepare(LazyBack);
        InstallShape(LazyBack, Shape, true);
        PLeanNode Last = LazyBack.GetLast(nullptr, true);
        auto Backward = Collect(LazyBack, Last, [&](PLeanNode N) { return LazyBack.GetPrevious(N, true); });
        std::reverse(Backward.begin(), Backward.end());
        // The backward result is compared only in plain tree order.
        if (!Above()) {
            EXPECT_EQ(Backward, Ref.AllIds(false)) << Seed;
        }
    }
}

// Names the two instances after their order.
INSTANTIATE_TEST_SUITE_P(Orders, Walks, ::testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "ChildrenAbove" : "TreeOrder"; });

// Plain tree order only; no children-above option is set.
TEST(Navigation, FilteredWalksMatchTheirStates) {
    for (auto Seed : Seeds()) {
        TShape Shape{Seed, false};
        TTestTree Tree;
        InstallShape(Tree, Shape, false);
        Tree.ValidateNode(nullptr, true);
        // Multi-select is turned on before any node is selected, so every selection below is kept.
        Tree.SetSelection({toMultiSelect});
        TReference Ref(Tree);
        std::vector<PLeanNode> Checked, Selected, Leaves;
        std::map<Cardinal, std::vector<PLeanNode>> Levels;
        for (PLeanNode N : Ref.PreOrder) {
            // One hash per id decides both marks: divisible by 3 for checked and by 4 for
            // selected, so a hash divisible by 12 gets both.
            const auto H = Mix(static_cast<std::uint64_t>(Tree.Key(N)) ^ 0x1234);
            if (H % 3 == 0) {
                // The check state is written into the node directly; the checked walk and
                // CheckedCount must still find it.
                N->CheckState = csCheckedNormal;
                Checked.push_back(N);
            }
            if (H % 4 == 0) {
                Tree.SetNodeSelected(N, true);
                Selected.push_back(N);
            }
            // Leaves are the nodes without vsHasChildren in preorder, matching the leaf walk's
            // order.
            if (!N->States.Contains(vsHasChildren)) Leaves.push_back(N);
            // std::map keeps the levels ascending, and each list is in preorder.
            Levels[Tree.GetNodeLevel(N)].push_back(N);
        }
        // Collects any walk that starts at First and follows Next until null.
        auto All = [](auto First, auto Next) {
            std::vector<PLeanNode> R;
            for (PLeanNode Run = First; Run; Run = Next(Run))
                R.push_back(Run);
            return R;
        };
        EXPECT_EQ(All(Tree.GetFirstChecked(), [&](PLeanNode N) { return Tree.GetNextChecked(N); }), Checked);
        EXPECT_EQ(Tree.CheckedCount(), static_cast<int>(Checked.size()));
        EXPECT_EQ(All(Tree.GetFirstSelected(), [&](PLeanNode N) { return Tree.GetNextSelected(N); }),
                  Selected);
        EXPECT_EQ(All(Tree.GetFirstLeaf(), [&](PLeanNode N) { return Tree.GetNextLeaf(N); }), Leaves);
        // Every node was validated, so the initialised walk must cover the whole preorder.
        EXPECT_EQ(All(Tree.GetFirstInitialized(), [&](PLeanNode N) { return Tree.GetNextInitialized(N); }),
                  Ref.PreOrder);
        auto Reverse = [](std::vector<PLeanNode> V) {
            std::reverse(V.begin(), V.end());
            return V;
        };
        // From nothing, the checked walk is expected to meet every checked node in reverse
        // preorder.
        EXPECT_EQ(
            All(Tree.GetPreviousChecked(nullptr), [&](PLeanNode N) { return Tree.GetPreviousChecked(N); }),
            Reverse(Checked));
        // From nothing the walk starts at the last top-level node: its descendants are not visited.
        std::vector<PLeanNode> LeavesBefore;
        // Drops only the strict descendants of the last top-level node; that node itself stays if
        // it is a leaf.
        for (PLeanNode N : Leaves)
            if (!Tree.HasAsParent(N, Tree.RootNode()->LastChild)) LeavesBefore.push_back(N);
        EXPECT_EQ(All(Tree.GetPreviousLeaf(nullptr), [&](PLeanNode N) { return Tree.GetPreviousLeaf(N); }),
                  Reverse(LeavesBefore));
        for (auto& [Level, Nodes] : Levels) {
            EXPECT_EQ(
                All(Tree.GetFirstLevel(Level), [&](PLeanNode N) { return Tree.GetNextLevel(N, Level); }),
                Nodes)
                << "level " << Level;
            // Each level is also walked back from its last node to its first.
            EXPECT_EQ(All(Nodes.back(), [&](PLeanNode N) { return Tree.GetPreviousLevel(N, Level); }),
                      Reverse(Nodes))
                << "level " << Level;
        }
        // AbsoluteIndex is expected to be the node's 0-based position in preorder.
        for (std::size_t I = 0; I < Ref.PreOrder.size(); ++I)
            EXPECT_EQ(Tree.AbsoluteIndex(Ref.PreOrder[I]), I);
        // The enumerations step through the same walks.
        std::vector<PLeanNode> Enumerated;
        // The selected enumeration must produce the same order as GetFirstSelected and
        // GetNextSelected.
        for (PLeanNode N : Tree.SelectedNodes())
            Enumerated.push_back(N);
        EXPECT_EQ(Enumerated, Selected);
        Enumerated.clear();
        // The no-init enumeration must produce the plain preorder.
        for (PLeanNode N : Tree.NoInitNodes())
            Enumerated.push_back(N);
        EXPECT_EQ(Enumerated, Ref.PreOrder);
    }
}

TEST(Navigation, PreviousLeafFromNothingStartsAtTheLastTopLevelNode) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    auto Nodes = BuildTree(Tree, {"a", "b", "b/c"});
    // b has children, so the walk goes on before it; b's children are never visited.
    EXPECT_EQ(Tree.GetPreviousLeaf(nullptr), Nodes["a"]);
    Tree.SetSelection({toMultiSelect});
    Tree.SetNodeSelected(Nodes["b/c"], true);
    // b/c is the only selected node, and it lies below the last top-level node b, so the walk from
    // nothing finds nothing.
    EXPECT_EQ(Tree.GetPreviousSelected(nullptr), nullptr);
    Tree.SetNodeSelected(Nodes["a"], true);
    // Once a is also selected, it is reached before b's subtree would be.
    EXPECT_EQ(Tree.GetPreviousSelected(nullptr), Nodes["a"]);
}

TEST(Navigation, EdgeCases) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    // An empty tree answers null to the first-node and first-visible queries and to a next step
    // from null.
    EXPECT_EQ(Tree.GetFirst(), nullptr);
    EXPECT_EQ(Tree.GetNext(nullptr), nullptr);
    EXPECT_EQ(Tree.GetFirstVisible(), nullptr);
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c", "c/d"});
    EXPECT_EQ(Tree.GetNext(Nodes["c/d"]), nullptr);
    // Null and the root both stand for the top level when children are asked for.
    EXPECT_EQ(Tree.GetFirstChild(nullptr), Nodes["a"]);
    EXPECT_EQ(Tree.GetFirstChild(Tree.RootNode()), Nodes["a"]);
    EXPECT_EQ(Tree.GetLastChildNoInit(nullptr), Nodes["c"]);
    // The hidden root counts as a parent of every node, but no node counts as its own parent, and
    // null has none.
    EXPECT_TRUE(Tree.HasAsParent(Nodes["c/d"], Tree.RootNode()));
    EXPECT_TRUE(Tree.HasAsParent(Nodes["c/d"], Nodes["c"]));
    EXPECT_FALSE(Tree.HasAsParent(Nodes["c"], Nodes["c"]));
    EXPECT_FALSE(Tree.HasAsParent(nullptr, Nodes["c"]));
    // In preorder a is 0, a/b is 1, c is 2 and c/d is 3. a's TotalCount is 2, counting a and a/b,
    // so the expected index is 2 + 1 = 3.
    EXPECT_EQ(Tree.AbsoluteIndex(Nodes["c/d"]), Nodes["a"]->TotalCount + 1);
    // Null answers 0, the same index as the first node.
    EXPECT_EQ(Tree.AbsoluteIndex(nullptr), 0u);
    // The root cannot be stepped from, and null has no sibling or visible parent to ask for; each
    // asserts.
    EXPECT_THROW(Tree.GetNext(Tree.RootNode()), EAssertionFailed);
    EXPECT_THROW(Tree.GetNextVisibleSibling(nullptr), EAssertionFailed);
    EXPECT_THROW(Tree.GetVisibleParent(Tree.RootNode()), EAssertionFailed);
    EXPECT_EQ(Tree.GetVisibleParent(Nodes["c/d"]), Nodes["c"]);
    EXPECT_LT(Tree.CompareNodeOrder(Nodes["a/b"], Nodes["c"], false), 0);
    // In tree order a descendant comes after its ancestor and compares as 1; the reverse pair
    // compares as -1.
    EXPECT_EQ(Tree.CompareNodeOrder(Nodes["c/d"], Nodes["c"], false), 1);
    EXPECT_EQ(Tree.CompareNodeOrder(Nodes["c"], Nodes["c/d"], false), -1);
    Tree.SetPaint({toChildrenAbove});
    // With the option set and the flag given, the descendant comes first, so a/b is the first node
    // and a follows it.
    EXPECT_EQ(Tree.CompareNodeOrder(Nodes["c/d"], Nodes["c"], true), -1);
    EXPECT_EQ(Tree.GetFirst(true), Nodes["a/b"]);
    EXPECT_EQ(Tree.GetNext(Nodes["a/b"], true), Nodes["a"]);
}

TEST(Navigation, NodeAtARow) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    auto Nodes = BuildTree(Tree, {"a", "a/b", "c"});
    // Expanding a gives three 18-pixel rows: a covers 0 to 17, a/b covers 18 to 35 and c covers 36
    // to 53.
    Tree.ToggleNode(Nodes["a"]);
    int Top = -1;
    // A Y above the first row still answers the first row, with its top at 0.
    EXPECT_EQ(Tree.GetNodeAt(0, -10, false, Top), Nodes["a"]);
    EXPECT_EQ(Top, 0);
    EXPECT_EQ(Tree.GetNodeAt(0, 18, false, Top), Nodes["a/b"]);
    EXPECT_EQ(Top, 18);
    EXPECT_EQ(Tree.GetNodeAt(0, 53, false, Top), Nodes["c"]);
    // 54 is just past c's last pixel, where no row lies.
    EXPECT_EQ(Tree.GetNodeAt(0, 54, false, Top), nullptr);
    EXPECT_EQ(Tree.TopNode(), Nodes["a"]);
    // The three rows end at 54 pixels, short of the tree's height of 100, so no row is cut at the
    // bottom.
    EXPECT_EQ(Tree.BottomNode(), nullptr) << "the client area reaches below the last row";
}

TEST(Navigation, IterateSubtree) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    TEventLog Log;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/b/c", "a/d", "e"}, &Log);
    // Collects names through IterateSubtree from Start. ChildNodesOnly leaves Start itself out,
    // and Filter keeps only nodes holding its states.
    auto Visit = [&](PLeanNode Start, bool ChildNodesOnly, TLeanNodeStates Filter = {}) {
        std::vector<std::string> Seen;
        Tree.IterateSubtree(
            Start, [&](TBaseLeanTree*, PLeanNode Node, void*, bool&) { Seen.push_back(Log.Name(Node)); },
            nullptr, Filter, false, ChildNodesOnly);
        return Seen;
    };
    EXPECT_EQ(Visit(Nodes["a"], false), (std::vector<std::string>{"a", "a/b", "a/b/c", "a/d"}));
    EXPECT_EQ(Visit(Nodes["a"], true), (std::vector<std::string>{"a/b", "a/b/c", "a/d"}));
    EXPECT_EQ(Visit(Nodes["e"], true), std::vector<std::string>{});
    // Starting from null covers all five nodes and never the hidden root.
    EXPECT_EQ(Visit(nullptr, false).size(), 5u);
    Tree.SetNodeVisible(Nodes["a/d"], false);
    Tree.SetNodeVisible(Nodes["e"], false);
    // Hiding a/d and e removes vsVisible from them, so the filter drops them.
    EXPECT_EQ(Visit(nullptr, false, TLeanNodeStates{vsVisible}),
              (std::vector<std::string>{"a", "a/b", "a/b/c"}));
    int Calls = 0;
    // The callback sets Abort on its third call, which in preorder lands on a/b/c; IterateSubtree
    // answers that node.
    PLeanNode Stopped = Tree.IterateSubtree(
        nullptr, [&](TBaseLeanTree*, PLeanNode, void*, bool& Abort) { Abort = ++Calls == 3; }, nullptr);
    EXPECT_EQ(Stopped, Nodes["a/b/c"]);
    // The iterating state is cleared even after an aborted walk.
    EXPECT_FALSE(Tree.TreeStates().Contains(tsIterating));
    EXPECT_THROW(Tree.IterateSubtree(
                     Tree.RootNode(), [](TBaseLeanTree*, PLeanNode, void*, bool&) {}, nullptr),
                 EAssertionFailed);
}

TEST(Navigation, VisibleEnumerationsStayInTheirSubtree) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    TEventLog Log;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"}, &Log);
    // Expanding a makes its children rows, so the enumerations below have rows to give.
    Tree.ToggleNode(Nodes["a"]);
    std::vector<std::string> Seen;
    // Enumerating from a yields only its descendants, not a itself.
    for (PLeanNode N : Tree.VisibleNodes(Nodes["a"]))
        Seen.push_back(Log.Name(N));
    EXPECT_EQ(Seen, (std::vector<std::string>{"a/b", "a/c"}));
    Seen.clear();
    for (PLeanNode N : Tree.ChildNodes(Nodes["a"]))
        Seen.push_back(Log.Name(N));
    EXPECT_EQ(Seen, (std::vector<std::string>{"a/b", "a/c"}));
    Seen.clear();
    for (PLeanNode N : Tree.VisibleNodes())
        Seen.push_back(Log.Name(N));
    EXPECT_EQ(Seen, (std::vector<std::string>{"a", "a/b", "a/c", "d"}));
}

// The first and last visible child skip the children that the filter hides, as the other walks
// over visible nodes do, unless filtered nodes are asked for or shown.
TEST(Navigation, FirstAndLastVisibleChildSkipFilteredChildren) {
    TTestTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    // The first open top node has children 0..3, of which 0 and 3 are filtered; the second has
    // one, filtered.
    Tree.OnInitNode = [](TBaseLeanTree*, PLeanNode Parent, PLeanNode Node, TLeanNodeInitStates& States) {
        // Every top-level node is made expanded and with children.
        if (!Parent) {
            States += TLeanNodeInitStates{ivsHasChildren, ivsExpanded};
            return;
        }
        // Children with index 0 or 3 are filtered, so the single child of the second top node is
        // filtered too.
        if (Node->Index == 0 || Node->Index == 3) States.Include(ivsFiltered);
    };
    Tree.OnInitChildren = [](TBaseLeanTree* Sender, PLeanNode Node, Cardinal& Count) {
        // The first top-level node gets four children and every other node gets one.
        Count = Node == Sender->RootNode()->FirstChild ? 4 : 1;
    };
    Tree.SetRootNodeCount(2);
    PLeanNode Four = Tree.GetFirst();
    PLeanNode One = Tree.GetNextSibling(Four);
    // Recursive validation creates and initialises the children, giving them their filtered
    // states.
    Tree.ValidateNode(Four, true);
    Tree.ValidateNode(One, true);
    std::vector<PLeanNode> C;
    for (PLeanNode N = Four->FirstChild; N; N = N->NextSibling)
        C.push_back(N);
    ASSERT_EQ(C.size(), 4u);
    EXPECT_EQ(Tree.GetFirstVisibleChild(Four), C[1]);
    EXPECT_EQ(Tree.GetLastVisibleChild(Four), C[2]);
    EXPECT_EQ(Tree.GetFirstVisibleChild(One), nullptr);
    EXPECT_EQ(Tree.GetLastVisibleChild(One), nullptr);
    // The second argument includes filtered children, so the outer pair at 0 and 3 is answered.
    EXPECT_EQ(Tree.GetFirstVisibleChild(Four, true), C[0]);
    EXPECT_EQ(Tree.GetLastVisibleChild(Four, true), C[3]);
    // With filtered nodes shown, no child is skipped even without the argument.
    Tree.SetPaint({toShowFilteredNodes});
    EXPECT_EQ(Tree.GetFirstVisibleChild(Four), C[0]);
    EXPECT_EQ(Tree.GetLastVisibleChild(Four), C[3]);
}
