// Expanding, collapsing, scrolling into view, the animation loop, and sorting.

#include "TreeTestSupport.h"

#include <algorithm>
#include <random>

// ---- Toggling -------------------------------------------------------------------------------------

TEST(Toggle, ExpandAndCollapseFireTheirEventsAndKeepCounts) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/c", "d"}, &Log);
    // Events are logged only from here on, so building the tree leaves no entries in the log.
    LogEvents(Tree, Log);
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_EQ(Log.Text(), "Expanding(a) Expanded(a)");
    // Expanded, a shows its two children, so a, b, c and d make four rows.
    EXPECT_EQ(Tree.VisibleCount(), 4u);
    // a's total is its own row plus its two children's rows: 3 × 18 = 54 at the default height.
    EXPECT_EQ(Nodes["a"]->TotalHeight, 54u);
    EXPECT_INVARIANTS(Tree);
    Log.Clear();
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_EQ(Log.Text(), "Collapsing(a) Collapsed(a)");
    // Collapsed again, only the two roots a and d are counted.
    EXPECT_EQ(Tree.VisibleCount(), 2u);
    EXPECT_INVARIANTS(Tree);
    // A refusal changes nothing.
    Tree.OnExpanding = [](TBaseLeanTree*, PLeanNode, bool& Allowed) { Allowed = false; };
    // The handler refuses, so afterwards neither the node nor the tree may still carry a toggling
    // flag.
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_FALSE(Tree.Expanded(Nodes["a"]));
    EXPECT_FALSE(Tree.TreeStates().Contains(tsToggling));
    EXPECT_FALSE(Nodes["a"]->States.Contains(vsToggling));
    // A null node is rejected by an assertion, not silently ignored.
    EXPECT_THROW(Tree.ToggleNode(nullptr), EAssertionFailed);
}

TEST(Toggle, ALeafOnlyAsks) {
    TEventLog Log; // outlives the tree, whose last events it hears
    TPlainTree Tree;
    auto Nodes = BuildTree(Tree, {"a"}, &Log);
    // ValidateNode initialises a without children, so toggling finds nothing to open.
    Tree.ValidateNode(Nodes["a"], false);
    LogEvents(Tree, Log);
    // Only the asking event fires; no Expanded follows and the node stays collapsed.
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_EQ(Log.Text(), "Expanding(a)");
    EXPECT_FALSE(Tree.Expanded(Nodes["a"]));
}

TEST(Toggle, NoChildrenAfterAllLeavesTheNodeCollapsed) {
    TPlainTree Tree;
    // Every node claims children when initialised, but the children callback then answers zero.
    Tree.OnInitNode = [](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
        States.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = 0; };
    Tree.SetRootNodeCount(1);
    PLeanNode Node = Tree.GetFirst();
    ASSERT_TRUE(Node->States.Contains(vsHasChildren));
    // Toggling asks for the children, gets none, clears vsHasChildren and leaves the node
    // collapsed.
    Tree.ToggleNode(Node);
    EXPECT_FALSE(Tree.Expanded(Node));
    EXPECT_FALSE(Node->States.Contains(vsHasChildren));
    EXPECT_INVARIANTS(Tree);
}

TEST(Toggle, CollapsingAFilteredNodeLeavesNoHeight) {
    TPlainTree Tree;
    // Only root-level nodes are filtered; b, below a, is not.
    Tree.OnInitNode = [](TBaseLeanTree*, PLeanNode Parent, PLeanNode, TLeanNodeInitStates& States) {
        if (!Parent) States += TLeanNodeInitStates{ivsFiltered};
    };
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    // With filtered nodes not shown, a adds no row of its own: its total of 18 is b's row alone,
    // and b is the one visible node.
    Tree.ToggleNode(Nodes["a"]);
    EXPECT_EQ(Nodes["a"]->TotalHeight, 18u);
    EXPECT_EQ(Tree.VisibleCount(), 1u);
    Tree.ToggleNode(Nodes["a"]);
    // Collapsed, the filtered node has no visible row left, so its total drops to zero.
    EXPECT_EQ(Nodes["a"]->TotalHeight, 0u);
    EXPECT_INVARIANTS(Tree);
}

TEST(Toggle, AutoFreeOnCollapseMakesChildrenAgainOnTheNextExpansion) {
    TPlainTree Tree;
    // Children are freed on every collapse and asked for again when the node next opens.
    Tree.SetAuto({toAutoFreeOnCollapse});
    int Asked = 0, Freed = 0;
    Tree.OnInitNode = [](TBaseLeanTree*, PLeanNode Parent, PLeanNode, TLeanNodeInitStates& States) {
        // Only the root-level node claims children, so its three children stay leaves.
        if (!Parent) States.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [&](TBaseLeanTree*, PLeanNode, Cardinal& Count) {
        ++Asked;
        Count = 3;
    };
    Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode) { ++Freed; };
    Tree.SetRootNodeCount(1);
    PLeanNode Node = Tree.GetFirst();
    Tree.ToggleNode(Node);
    // The three children are initialised before the collapse frees them.
    Tree.ValidateChildren(Node, false);
    Tree.ToggleNode(Node);
    EXPECT_EQ(Freed, 3);
    EXPECT_EQ(Node->ChildCount, 0u);
    // The node keeps vsHasChildren after its children are freed, which makes the next expansion
    // call OnInitChildren again.
    EXPECT_TRUE(Node->States.Contains(vsHasChildren));
    Tree.ToggleNode(Node);
    // One request on the first expansion and one on the second.
    EXPECT_EQ(Asked, 2);
    EXPECT_EQ(Node->ChildCount, 3u);
    EXPECT_INVARIANTS(Tree);
}

TEST(Toggle, FullExpandMakesEveryLevelWithoutAnimation) {
    TPlainTree Tree;
    // A 200 ms animation is set, yet the full expand must not animate.
    Tree.SetAnimationDuration(200);
    bool Animated = false;
    Tree.OnStateChange = [&](TBaseLeanTree*, TLeanTreeStates Enter, TLeanTreeStates) {
        if (Enter.Contains(tsInAnimation)) Animated = true;
    };
    Tree.OnInitNode = [](TBaseLeanTree* Sender, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        // Levels 0, 1 and 2 have two children each, so below the hidden root there are 2 + 4 + 8 +
        // 16 = 30 nodes.
        if (Sender->GetNodeLevel(Node) < 3) States.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = 2; };
    Tree.SetRootNodeCount(2);
    Tree.FullExpand();
    // TotalCount includes the hidden root, hence the minus one.
    EXPECT_EQ(Tree.RootNode()->TotalCount - 1, 2u + 4 + 8 + 16);
    EXPECT_EQ(Tree.VisibleCount(), 30u);
    EXPECT_FALSE(Animated);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsExpanding));
    EXPECT_INVARIANTS(Tree);
    Tree.FullCollapse();
    // Collapsed, only the two roots stay visible; the loop checks that no node anywhere is left
    // expanded.
    EXPECT_EQ(Tree.VisibleCount(), 2u);
    for (PLeanNode Run = Tree.GetFirstNoInit(); Run; Run = Tree.GetNextNoInit(Run))
        EXPECT_FALSE(Tree.Expanded(Run));
    EXPECT_INVARIANTS(Tree);
    // One subtree only.
    PLeanNode Second = Tree.RootNode()->LastChild;
    // Expanding only the second root shows its 2 + 4 + 8 = 14 descendants beside the two roots,
    // while the first root stays closed.
    Tree.FullExpand(Second);
    EXPECT_EQ(Tree.VisibleCount(), 2u + 14);
    EXPECT_FALSE(Tree.Expanded(Tree.RootNode()->FirstChild));
    Tree.FullCollapse(Second);
    EXPECT_EQ(Tree.VisibleCount(), 2u);
    EXPECT_INVARIANTS(Tree);
}

// A full expand or collapse passes the toggles' heights up as its walk leaves each subtree: on
// random trees (hidden, filtered and variously high nodes, children above or below), with event
// handlers that refuse some toggles and change heights, visibility and the expanded state of other
// nodes on the way, the
// counters and heights come out as every toggle passing its change up at once gives them.
TEST(Toggle, FullExpandAndCollapseKeepHeightsWhateverTheirEventsChange) {
    // Forty seeds make forty different trees; the trace names the seed of any failure.
    for (unsigned Seed = 1; Seed <= 40; ++Seed) {
        SCOPED_TRACE(Seed);
        std::mt19937 Random(Seed);
        TPlainTree Tree;
        // Odd seeds put children above their parent; seeds divisible by three show filtered nodes.
        if (Seed % 2) Tree.SetPaint({toChildrenAbove});
        if (Seed % 3 == 0) Tree.SetPaint({toShowFilteredNodes});
        Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
            // About one node in twelve is filtered. Random is shared by the building code and
            // every handler, so one seed fixes the whole run.
            if (Random() % 12 == 0) States.Include(ivsFiltered);
        };
        std::vector<PLeanNode> Nodes;
        for (int I = 0; I < 300; ++I) {
            // Mostly below one of the last nodes added: deep paths as well as wide ones.
            PLeanNode Parent =
                Nodes.empty() || Random() % 10 == 0
                    ? nullptr
                    : Nodes[Nodes.size() - 1 - Random() % std::min<std::size_t>(Nodes.size(), 6)];
            PLeanNode Node = Tree.Add(Parent, I);
            // Heights run from 4 to 33.
            Tree.SetNodeHeight(Node, 4 + Random() % 30);
            if (Random() % 15 == 0) Tree.SetNodeVisible(Node, false);
            Nodes.push_back(Node);
        }
        for (PLeanNode Node : Nodes)
            if (Node->ChildCount > 0 && Random() % 3 == 0) Tree.SetExpanded(Node, true);
        ASSERT_EQ(CheckTreeInvariants(Tree), "");
        // Every few toggles an event changes some other node.
        bool Changing = Seed % 4 != 0;
        auto Meddle = [&](TBaseLeanTree*, PLeanNode) {
            // About one event in seven changes another node: its height, its visibility, a new
            // child, or a toggle.
            if (!Changing || Random() % 7 != 0) return;
            PLeanNode Other = Nodes[Random() % Nodes.size()];
            switch (Random() % 4) {
            case 0:
                Tree.SetNodeHeight(Other, 4 + Random() % 30);
                break;
            case 1:
                Tree.SetNodeVisible(Other, !Tree.NodeVisible(Other));
                break;
            case 2:
                Tree.AddChild(Other);
                break;
            default:
                Changing = false; // no toggle inside the toggle it causes
                Tree.ToggleNode(Other);
                Changing = true;
                break;
            }
        };
        Tree.OnExpanded = Meddle;
        Tree.OnCollapsed = Meddle;
        // Some toggles are refused: the walk goes on past an expanded node.
        auto Refuse = [&](TBaseLeanTree*, PLeanNode, bool& Allowed) {
            // About one toggle in nine is refused while Changing is set.
            if (Changing && Random() % 9 == 0) Allowed = false;
        };
        Tree.OnExpanding = Refuse;
        Tree.OnCollapsing = Refuse;
        for (int Step = 0; Step < 6; ++Step) {
            // About one start in three is the whole tree and the rest are random subtrees; even
            // steps expand and odd steps collapse.
            PLeanNode Start = Random() % 3 == 0 ? nullptr : Nodes[Random() % Nodes.size()];
            if (Step % 2 == 0)
                Tree.FullExpand(Start);
            else
                Tree.FullCollapse(Start);
            EXPECT_INVARIANTS(Tree);
            // Neither walk flag may outlive its walk.
            EXPECT_FALSE(Tree.TreeStates().Contains(tsExpanding) || Tree.TreeStates().Contains(tsCollapsing));
        }
        // With the handlers quiet, a last full expand must open every node that has children.
        Changing = false;
        Tree.FullExpand();
        for (PLeanNode Node : Tree.NoInitNodes())
            EXPECT_TRUE(Node->ChildCount == 0 || Tree.Expanded(Node));
        EXPECT_INVARIANTS(Tree);
        // The walk goes back from the last row shown: every row shown is collapsed.
        Tree.FullCollapse();
        for (PLeanNode Node : Tree.VisibleNoInitNodes())
            EXPECT_FALSE(Node->ChildCount > 0 && Tree.Expanded(Node));
        EXPECT_INVARIANTS(Tree);
    }
}

// The events of a full expand or collapse see the ancestors' heights, the visible count and the
// vertical range as the same toggles made one by one show them.
TEST(Toggle, EventsOfAFullExpandOrCollapseSeeTheCountersOfSingleToggles) {
    // Run builds the same small tree and records, at each Expanded and Collapsed, the parent's and
    // root's totals, the range and the visible count, either from full walks or from four single
    // toggles.
    auto Run = [](bool Walk) {
        TPlainTree Tree;
        PLeanNode Parent = Tree.Add(nullptr, 1);
        PLeanNode First = Tree.Add(Parent, 2);
        Tree.Add(Parent, 3);
        Tree.Add(Parent, 4);
        Tree.Add(First, 5);
        Tree.Add(First, 6);
        std::vector<std::string> Seen;
        auto Note = [&](TBaseLeanTree*, PLeanNode Node) {
            Seen.push_back(
                std::to_string(Tree.Key(Node)) + ": parent " + std::to_string(Parent->TotalHeight) +
                ", root " + std::to_string(Tree.RootNode()->TotalHeight) + ", range " +
                std::to_string(Tree.RangeY()) + ", visible " + std::to_string(Tree.VisibleCount()));
        };
        Tree.OnExpanded = Note;
        Tree.OnCollapsed = Note;
        if (Walk) {
            Tree.FullExpand();
            Tree.FullCollapse();
        } else {
            // The single toggles follow the order a full expand and then a full collapse must
            // give: parent before child going down, child before parent coming back.
            for (PLeanNode Node : {Parent, First, First, Parent})
                Tree.ToggleNode(Node);
        }
        return Seen;
    };
    const std::vector<std::string> Single = Run(false);
    ASSERT_EQ(Single.size(), 4u);
    // With both nodes open, Parent's total is its row, its three children and First's two: 6 × 18
    // = 108. The root reports 126, which is 18 above the range of 108.
    EXPECT_EQ(Single[1], "2: parent 108, root 126, range 108, visible 6");
    // The walks must yield the same four lines, counters included.
    EXPECT_EQ(Run(true), Single);
}

// On random trees, every event that a full expand or collapse raises finds every counter as a
// recount over the links gives it, the vertical range included.
TEST(Toggle, EveryEventOfAWalkFindsTheCountersWhole) {
    // Thirty seeds: odd ones put children above, every third uses variable heights, every fifth
    // frees children on collapse.
    for (unsigned Seed = 1; Seed <= 30; ++Seed) {
        SCOPED_TRACE(Seed);
        std::mt19937 Random(Seed);
        TPlainTree Tree;
        if (Seed % 2) Tree.SetPaint({toChildrenAbove});
        if (Seed % 3 == 0) Tree.SetMisc({toVariableNodeHeight});
        if (Seed % 5 == 0) Tree.SetAuto({toAutoFreeOnCollapse});
        std::vector<std::string> Problems;
        // Checking stays off while the tree is built, so only events raised during the walks are
        // checked.
        bool Checking = false;
        auto Check = [&](const char* Event) {
            if (!Checking) return;
            // Each problem is kept with the name of the event that found it, so a failure shows
            // where the counters were off.
            if (std::string P = CheckTreeInvariants(Tree, false); !P.empty())
                Problems.push_back(std::string(Event) + ": " + P);
        };
        Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
            Check("OnInitNode");
            // About one node in four claims children, and OnInitChildren gives each such node 0 to
            // 2 of them.
            if (Random() % 4 == 0) States.Include(ivsHasChildren);
        };
        Tree.OnInitChildren = [&](TBaseLeanTree*, PLeanNode, Cardinal& Count) {
            Check("OnInitChildren");
            Count = Random() % 3;
        };
        Tree.OnMeasureItem = [&](TBaseLeanTree*, TCanvas*, PLeanNode, int& Height) {
            Check("OnMeasureItem");
            // Measured heights run from 6 to 25.
            Height = 6 + static_cast<int>(Random() % 20);
        };
        Tree.OnExpanding = [&](TBaseLeanTree*, PLeanNode, bool&) { Check("OnExpanding"); };
        Tree.OnExpanded = [&](TBaseLeanTree*, PLeanNode) { Check("OnExpanded"); };
        Tree.OnCollapsing = [&](TBaseLeanTree*, PLeanNode, bool&) { Check("OnCollapsing"); };
        Tree.OnCollapsed = [&](TBaseLeanTree*, PLeanNode) { Check("OnCollapsed"); };
        Tree.OnStateChange = [&](TBaseLeanTree*, TLeanTreeStates Enter, TLeanTreeStates) {
            // A state change is checked only when toggling begins.
            if (Enter.Contains(tsToggling)) Check("OnStateChange");
        };
        std::vector<PLeanNode> Nodes;
        for (int I = 0; I < 200; ++I) {
            PLeanNode Parent =
                Nodes.empty() || Random() % 8 == 0
                    ? nullptr
                    : Nodes[Nodes.size() - 1 - Random() % std::min<std::size_t>(Nodes.size(), 5)];
            PLeanNode Node = Tree.Add(Parent, I);
            if (Random() % 15 == 0) Tree.SetNodeVisible(Node, false);
            Nodes.push_back(Node);
        }
        Checking = true;
        for (int Step = 0; Step < 8; ++Step) {
            // The node list is gathered afresh each step, because with toAutoFreeOnCollapse a
            // collapse frees children and pointers kept from an earlier step may no longer be
            // valid.
            std::vector<PLeanNode> All;
            for (PLeanNode Node : Tree.NoInitNodes())
                All.push_back(Node);
            PLeanNode Start = Random() % 3 == 0 ? nullptr : All[Random() % All.size()];
            if (Step % 2 == 0)
                Tree.FullExpand(Start);
            else
                Tree.FullCollapse(Start);
            // The first step that reports a problem stops this seed.
            ASSERT_EQ(Problems, std::vector<std::string>{}) << "step " << Step;
            EXPECT_INVARIANTS(Tree);
        }
    }
}

TEST(Toggle, ScrollIntoViewOpensTheParents) {
    TPlainTree Tree;
    // Twenty more roots after a put the last root far below the first rows.
    auto Nodes = BuildTree(Tree, {"a", "a/b", "a/b/c"});
    for (int I = 0; I < 20; ++I)
        Tree.AddChild(nullptr);
    // The result is false here even though both parents open, while the later calls that move the
    // offset return true.
    EXPECT_FALSE(Tree.ScrollIntoView(Nodes["a/b/c"], false));
    EXPECT_TRUE(Tree.Expanded(Nodes["a"]));
    EXPECT_TRUE(Tree.Expanded(Nodes["a/b"]));
    EXPECT_INVARIANTS(Tree);
    PLeanNode Last = Tree.RootNode()->LastChild;
    EXPECT_TRUE(Tree.ScrollIntoView(Last, false));
    // Scrolled to the last node, the view sits at the bottom: the offset is the client height
    // minus the range.
    EXPECT_EQ(Tree.OffsetY(), Tree.ClientHeight() - static_cast<int>(Tree.RangeY()));
    EXPECT_TRUE(Tree.ScrollIntoView(Nodes["a"], false));
    EXPECT_EQ(Tree.OffsetY(), 0);
    // A null node scrolls nothing and returns false.
    EXPECT_FALSE(Tree.ScrollIntoView(nullptr, false));
}

TEST(Toggle, InsideAnUpdateNothingAnimatesOrScrolls) {
    TPlainTree Tree;
    // A 500 ms animation is set, yet the update must suppress it.
    Tree.SetAnimationDuration(500);
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    for (int I = 0; I < 20; ++I)
        Tree.AddChild(Nodes["a"]);
    bool Animated = false;
    Tree.OnStateChange = [&](TBaseLeanTree*, TLeanTreeStates Enter, TLeanTreeStates) {
        if (Enter.Contains(tsInAnimation)) Animated = true;
    };
    Tree.BeginUpdate();
    // Inside BeginUpdate/EndUpdate the toggle neither animates nor scrolls the new children into
    // view.
    Tree.ToggleNode(Nodes["a"]);
    Tree.EndUpdate();
    EXPECT_FALSE(Animated);
    EXPECT_EQ(Tree.OffsetY(), 0);
    // a, b and a's twenty added children make 22 rows of 18 in the range.
    EXPECT_EQ(Tree.RangeY(), 22u * 18);
}

TEST(Toggle, AnimateLoop) {
    TTestTree Tree;
    int Calls = 0;
    // A zero duration runs no callback at all.
    Tree.Animate(
        10, 0, [&](int, int, void*) { return ++Calls, true; }, nullptr);
    EXPECT_EQ(Calls, 0) << "no time, no animation";
    std::vector<std::pair<int, int>> Steps;
    Tree.Animate(
        100, 20, [&](int Step, int Size, void*) { return Steps.emplace_back(Step, Size), false; }, nullptr);
    ASSERT_EQ(Steps.size(), 2u);
    EXPECT_EQ(Steps.back(), std::make_pair(0, 0)) << "the finishing call still comes";
    EXPECT_EQ(Steps.front().second, 5) << "100 steps in 20 ms: 5 per step";
    Steps.clear();
    Tree.Animate(
        3, 6, [&](int Step, int Size, void*) { return Steps.emplace_back(Step, Size), true; }, nullptr);
    EXPECT_GE(Steps.size(), 2u);
    EXPECT_EQ(Steps.back(), std::make_pair(0, 0));
    EXPECT_FALSE(Tree.TreeStates().Contains(tsInAnimation));
    // A second loop while one runs does nothing.
    Calls = 0;
    Tree.Animate(
        2, 4,
        [&](int, int, void*) {
            // The first call starts a nested loop whose callback would add 100.
            if (Calls++ == 0)
                Tree.Animate(
                    2, 4, [&](int, int, void*) { return Calls += 100, true; }, nullptr);
            return true;
        },
        nullptr);
    // Calls stays under 100 because the nested loop ran no callback.
    EXPECT_LT(Calls, 100);
}

// ---- Sorting --------------------------------------------------------------------------------------

namespace {

int CompareKeys(TTestTree& Tree, PLeanNode A, PLeanNode B) {
    // Keys carry an order value in the high part and a unique tag in the low bits.
    return static_cast<int>((Tree.Key(A) >> 20) - (Tree.Key(B) >> 20));
}

// Collects a node's child keys in sibling order, which is the order a sort must leave.
std::vector<std::int64_t> ChildKeys(TTestTree& Tree, PLeanNode Node) {
    std::vector<std::int64_t> Keys;
    for (PLeanNode Run = Node->FirstChild; Run; Run = Run->NextSibling)
        Keys.push_back(Tree.Key(Run));
    return Keys;
}

} // namespace

TEST(Sort, IsStableInBothDirections) {
    std::mt19937 Random(42);
    for (int Round = 0; Round < 20; ++Round) {
        for (TSortDirection Direction : {sdAscending, sdDescending}) {
            TPlainTree Tree;
            Tree.OnCompareNodes = [&](TBaseLeanTree*, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
                Result = CompareKeys(Tree, A, B);
            };
            // Between 1 and 300 roots share eight order values, so ties are frequent.
            const int Count = 1 + static_cast<int>(Random() % 300);
            Tree.SetRootNodeCount(static_cast<Cardinal>(Count));
            std::int64_t Tag = 0;
            for (PLeanNode Run = Tree.RootNode()->FirstChild; Run; Run = Run->NextSibling)
                Tree.Key(Run) = (static_cast<std::int64_t>(Random() % 8) << 20) | Tag++;
            auto Expected = ChildKeys(Tree, Tree.RootNode());
            std::stable_sort(Expected.begin(), Expected.end(), [&](std::int64_t A, std::int64_t B) {
                // The descending expectation uses > on the order part, so ties keep their starting
                // order instead of being reversed.
                return Direction == sdAscending ? (A >> 20) < (B >> 20) : (A >> 20) > (B >> 20);
            });
            Tree.Sort(nullptr, ColumnNone, Direction, false);
            EXPECT_EQ(ChildKeys(Tree, Tree.RootNode()), Expected);
            EXPECT_INVARIANTS(Tree);
        }
    }
}

TEST(Sort, SortTreeSortsEveryListAndKeepsIndexesAndLastChildren) {
    std::mt19937 Random(7);
    TPlainTree Tree;
    Tree.OnCompareNodes = [&](TBaseLeanTree*, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
        Result = CompareKeys(Tree, A, B);
    };
    std::int64_t Tag = 0;
    Tree.OnInitNode = [&](TBaseLeanTree* Sender, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        // Each node gets its key when initialised: an order value from 0 to 4 above a tag that
        // counts up.
        Tree.Key(Node) = (static_cast<std::int64_t>(Random() % 5) << 20) | Tag++;
        // Levels 0 and 1 get 2 to 21 children each, giving three levels of lists to sort.
        if (Sender->GetNodeLevel(Node) < 2) States.Include(ivsHasChildren);
    };
    Tree.OnInitChildren = [&](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = 2 + Random() % 20; };
    Tree.SetRootNodeCount(30);
    // The whole tree is initialised here so that every key is set before the expected lists are
    // taken.
    Tree.ValidateNode(nullptr, true);
    std::map<PLeanNode, std::vector<std::int64_t>> Expected;
    for (PLeanNode Run = Tree.RootNode(); Run;
         Run = Run == Tree.RootNode() ? Tree.GetFirstNoInit() : Tree.GetNextNoInit(Run)) {
        auto Keys = ChildKeys(Tree, Run);
        std::stable_sort(Keys.begin(), Keys.end(), [](auto A, auto B) { return (A >> 20) < (B >> 20); });
        Expected[Run] = Keys;
    }
    Tree.SortTree(ColumnNone, sdAscending, true);
    for (auto& [Node, Keys] : Expected)
        EXPECT_EQ(ChildKeys(Tree, Node), Keys);
    EXPECT_INVARIANTS(Tree);
}

TEST(Sort, NothingToCompare) {
    TPlainTree Tree;
    int Compares = 0;
    Tree.OnCompareNodes = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TColumnIndex, int&) { ++Compares; };
    auto Nodes = BuildTree(Tree, {"a", "a/b"});
    // a has one child and b has none, so neither list needs a comparison.
    Tree.Sort(Nodes["a"], 0, sdAscending, false);
    Tree.Sort(Nodes["a/b"], 0, sdAscending, false);
    Tree.SortTree(ColumnNone, sdAscending, false);
    EXPECT_EQ(Compares, 0) << "one child, no children, one list of one";
    TPlainTree Single;
    Single.SetRootNodeCount(1);
    int Operations = 0;
    // Sorting a tree with a single root starts no operation at all.
    Single.OnStartOperation = [&](TBaseLeanTree*, TLTOperationKind) { ++Operations; };
    Single.SortTree(ColumnNone, sdAscending, true);
    EXPECT_EQ(Operations, 0);
    Tree.SetRootNodeCount(3);
    // Even with three roots to order, ColumnNotFound sorts nothing.
    Tree.SortTree(ColumnNotFound, sdAscending, false);
    EXPECT_EQ(Compares, 0) << "column -2 sorts nothing";
}

TEST(Sort, EqualNodesKeepTheirOrderBothWays) {
    for (TSortDirection Direction : {sdAscending, sdDescending}) {
        TPlainTree Tree;
        TEventLog Log;
        auto Nodes = BuildTree(Tree, {"a", "b", "c"}, &Log);
        Tree.OnCompareNodes = [](TBaseLeanTree*, PLeanNode, PLeanNode, TColumnIndex, int& Result) {
            // Every pair compares equal, so neither direction may move any node.
            Result = 0;
        };
        Tree.Sort(nullptr, ColumnNone, Direction);
        std::string Order;
        for (PLeanNode Run = Tree.RootNode()->FirstChild; Run; Run = Run->NextSibling)
            Order += Log.Name(Run);
        // Descending order does not reverse equal nodes.
        EXPECT_EQ(Order, "abc");
    }
}

TEST(Sort, CancelStopsComparingAndDescending) {
    TPlainTree Tree;
    int Compares = 0;
    std::vector<TLTOperationKind> Operations;
    Tree.OnStartOperation = [&](TBaseLeanTree*, TLTOperationKind Kind) { Operations.push_back(Kind); };
    Tree.OnCompareNodes = [&](TBaseLeanTree* Sender, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
        ++Compares;
        // Cancelling inside the first comparison stops this sort and the rest of the tree walk.
        Sender->CancelOperation();
        // The answer reverses the current order, so without the cancel each list would need more
        // than one comparison.
        Result = static_cast<int>(B->Index) - static_cast<int>(A->Index);
    };
    auto Nodes = BuildTree(Tree, {"a", "a/x", "a/y", "b", "b/x", "b/y", "c"});
    Tree.SortTree(ColumnNone, sdAscending, true);
    EXPECT_EQ(Compares, 1) << "the rest answer 0 without asking";
    // The tree sort and the first node's sort started; no later list began an operation.
    EXPECT_EQ(Operations, (std::vector<TLTOperationKind>{okSortTree, okSortNode}));
    EXPECT_FALSE(Tree.OperationCanceled()) << "no operation runs any more";
    EXPECT_INVARIANTS(Tree);
}

TEST(Sort, ACompareThatRaisesLosesNoNode) {
    TPlainTree Tree;
    Tree.SetRootNodeCount(50);
    int Compares = 0;
    Tree.OnCompareNodes = [&](TBaseLeanTree*, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
        // The thirtieth comparison throws in the middle of the sort.
        if (++Compares == 30) throw Exception(u"compare failed");
        Result = static_cast<int>(B->Index) - static_cast<int>(A->Index);
    };
    EXPECT_THROW(Tree.Sort(nullptr, ColumnNone, sdAscending), Exception);
    // After the exception the invariants still hold, so none of the fifty nodes has dropped out of
    // the links.
    EXPECT_INVARIANTS(Tree);
    // The sort's operation is ended even though it failed.
    EXPECT_EQ(Tree.OperationCount(), 0u);
}

TEST(Sort, AutoSortOrdersAdditionsAndExpandedLists) {
    TTestTree Tree;
    Tree.SetNodeDataSize(sizeof(std::int64_t));
    Tree.OnCompareNodes = [&](TBaseLeanTree*, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
        Result = static_cast<int>(Tree.Key(A) - Tree.Key(B));
    };
    std::int64_t Next = 10;
    Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates&) {
        // Keys count down from 10, so each new child belongs before the earlier ones; seeing them
        // ascending proves each addition was sorted into place.
        Tree.Key(Node) = Next--;
    };
    for (int I = 0; I < 4; ++I)
        Tree.AddChild(nullptr);
    // The four additions come out ascending, not in the order they were added.
    EXPECT_EQ(ChildKeys(Tree, Tree.RootNode()), (std::vector<std::int64_t>{7, 8, 9, 10}));
    // Filled inside an update: sorted once at its end.
    Tree.BeginUpdate();
    for (int I = 0; I < 3; ++I)
        Tree.AddChild(nullptr);
    Tree.EndUpdate();
    EXPECT_EQ(ChildKeys(Tree, Tree.RootNode()), (std::vector<std::int64_t>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_INVARIANTS(Tree);
}
