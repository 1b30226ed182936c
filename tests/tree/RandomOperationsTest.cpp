// Thousands of random changes of every kind; after each one every counter, link, flag and the
// selection array agree with a recount, and OnFreeNode fires exactly once for each node that was
// initialised or whose data was taken, and for no other.

#include "TreeTestSupport.h"

#include <random>

namespace {

// A test tree whose callbacks all draw from one seeded generator, so a seed replays the same run.
// Each node whose data is touched goes into Used, and OnFreeNode must remove it there, counting
// each mismatch in FreeErrors.
class TRandomTree : public TTestTree {
public:
    explicit TRandomTree(std::uint32_t Seed) : Random(Seed) {
        SetNodeDataSize(sizeof(std::int64_t));
        SetSelection({toMultiSelect});
        // These draws happen in the constructor, before any step, so each seed fixes whether auto
        // sort and free-on-collapse are on.
        if (Random() % 2) SetAuto({}, {toAutoSort});
        if (Random() % 2) SetAuto({toAutoFreeOnCollapse});
        // Data is 0 to 9, so sorting often meets equal keys. R is 0 to 99; R below 20 gives
        // children, and the other states follow divisibility, e.g. R = 0 includes all five.
        OnInitNode = [this](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
            TakeData(Node) = static_cast<std::int64_t>(Random() % 10);
            const auto R = Random() % 100;
            if (R < 20) States.Include(ivsHasChildren);
            if (R % 3 == 0) States.Include(ivsExpanded);
            if (R % 17 == 0) States.Include(ivsFiltered);
            if (R % 19 == 0) States.Include(ivsSelected);
            if (R % 23 == 0) States.Include(ivsDisabled);
        };
        // Between zero and three children.
        OnInitChildren = [this](TBaseLeanTree*, PLeanNode, Cardinal& Count) { Count = Random() % 4; };
        // An error is counted when the node was neither initialised nor flagged for the call, or
        // was not in Used, e.g. freed twice.
        OnFreeNode = [this](TBaseLeanTree*, PLeanNode Node) {
            if (!Node->States.Contains(vsInitialized) && !Node->States.Contains(vsOnFreeNodeCallRequired))
                ++FreeErrors;
            if (Used.erase(Node) != 1) ++FreeErrors;
        };
        OnCompareNodes = [this](TBaseLeanTree*, PLeanNode A, PLeanNode B, TColumnIndex, int& Result) {
            // Both values lie in 0 to 9, so the difference stays within -9 to 9; TakeData also
            // records both nodes as used.
            Result = static_cast<int>(TakeData(A) - TakeData(B));
        };
    }

    // Registering the node here is what makes an OnFreeNode call expected for it.
    std::int64_t& TakeData(PLeanNode Node) {
        Used.insert(Node);
        return *static_cast<std::int64_t*>(GetNodeData(Node));
    }

    // The NoInit walk visits nodes without initialising them, so picking fires no OnInitNode.
    std::vector<PLeanNode> AllNodes() {
        std::vector<PLeanNode> Result;
        for (PLeanNode Run = GetFirstNoInit(); Run; Run = GetNextNoInit(Run))
            Result.push_back(Run);
        return Result;
    }

    // A node of the tree, or now and then none.
    PLeanNode Pick(bool AllowNone = true) {
        auto Nodes = AllNodes();
        // An empty tree always gives none; otherwise one draw in eight does when allowed.
        if (Nodes.empty() || (AllowNone && Random() % 8 == 0)) return nullptr;
        return Nodes[Random() % Nodes.size()];
    }

    std::mt19937 Random;
    std::set<PLeanNode> Used;
    int FreeErrors = 0;
};

// Applies one random operation and returns its name for the failure message.
std::string Step(TRandomTree& T) {
    auto& R = T.Random;
    const bool Large = T.RootNode()->TotalCount > 300;
    // Additions outweigh deletions until the tree is large.
    const unsigned Kind = R() % (Large ? 25 : 23);
    // Kinds 20 to 22 map to 2, 0 and 1 (e.g. 21 % 3 = 0, an add), giving extra additions; only a
    // large tree draws 23 or 24, which reach the default.
    switch (Kind >= 20 && Kind < 23 ? Kind % 3 : Kind) {
    case 0:
    case 1:
        T.AddChild(T.Pick());
        return "add";
    case 2:
        T.InsertNode(T.Pick(), static_cast<TLTNodeAttachMode>(R() % 5));
        return "insert";
    case 3:
        // One draw in eight asks for zero children, the rest for 0 to 6.
        T.SetChildCount(T.Pick(), R() % 8 == 0 ? 0 : R() % 7);
        return "child count";
    case 4:
        if (PLeanNode N = T.Pick(false)) T.SetNodeVisible(N, R() % 3 != 0);
        return "visible";
    case 5:
        if (PLeanNode N = T.Pick(false)) T.ToggleNode(N);
        return "toggle";
    case 6:
        if (R() % 2)
            T.FullExpand(T.Pick());
        else
            T.FullCollapse(T.Pick());
        return "full expand or collapse";
    case 7:
        if (R() % 3)
            T.Sort(T.Pick(), ColumnNone, static_cast<TSortDirection>(R() % 2), R() % 2);
        else
            T.SortTree(ColumnNone, static_cast<TSortDirection>(R() % 2), R() % 2);
        return "sort";
    case 8:
        if (PLeanNode N = T.Pick(false)) T.SetNodeSelected(N, R() % 3 != 0);
        return "select";
    case 9:
        if (R() % 2) T.DeleteNode(T.Pick(false));
        return "delete";
    case 10:
        if (R() % 3 == 0) T.DeleteChildren(T.Pick(false), R() % 2);
        return "delete children";
    case 11:
        // At most three brackets are opened; otherwise an open one is closed.
        if (T.UpdateCount() < 3 && R() % 2)
            T.BeginUpdate();
        else if (T.UpdateCount() > 0)
            T.EndUpdate();
        return "update bracket";
    case 12:
        if (PLeanNode N = T.Pick(false)) T.TakeData(N);
        return "data";
    case 13:
        T.ValidateNode(T.Pick(), R() % 4 == 0);
        return "validate";
    case 14:
        if (PLeanNode N = T.Pick(false)) T.ReinitNode(N, R() % 2);
        return "reinit";
    case 15:
        switch (R() % 5) {
        case 0:
            if (PLeanNode N = T.Pick(false)) T.SelectRange(T.Pick(), N, R() % 2);
            break;
        case 1:
            T.InvertSelection(R() % 2);
            break;
        case 2:
            T.ClearSelection();
            break;
        case 3:
            if (PLeanNode N = T.Pick(false)) T.ToggleRangeSelection(T.Pick(), N);
            break;
        default:
            if (R() % 4 == 0) T.DeleteSelectedNodes();
            break;
        }
        return "selection range";
    case 16:
        if (R() % 2)
            T.SetPaint({toShowFilteredNodes});
        else
            T.SetPaint({}, {toShowFilteredNodes});
        return "show filtered";
    case 17: {
        PLeanNode Run = T.Pick(false);
        for (int I = 0; Run && I < 20; ++I)
            Run = R() % 2 ? T.GetNext(Run) : T.GetNextVisible(Run);
        return "walk";
    }
    case 18:
        if (PLeanNode N = T.Pick(false)) T.SetNodeHeight(N, 10 + R() % 30);
        return "height";
    case 19: {
        // Into a node of its own subtree a move raises.
        PLeanNode N = T.Pick(false);
        PLeanNode Target = T.Pick();
        if (N && !T.HasAsParent(Target, N))
            T.MoveTo(N, Target, static_cast<TLTNodeAttachMode>(1 + R() % 4), R() % 4 == 0);
        return "move";
    }
    default:
        // Large trees shrink.
        T.DeleteNode(T.RootNode()->FirstChild);
        return "delete first";
    }
}

} // namespace

TEST(RandomOperations, KeepEveryInvariant) {
    int Operations = 0;
    for (std::uint32_t Seed = 1; Seed <= 40; ++Seed) {
        // Leftover and FreeErrors outlive the tree's block, so the handler set at its end can
        // still count into them while the destructor frees nodes.
        std::set<PLeanNode>* Leftover = nullptr;
        int FreeErrors = 0;
        {
            TRandomTree Tree(Seed);
            for (int I = 0; I < 1000; ++I, ++Operations) {
                const std::string What = Step(Tree);
                // The second argument is true only when no update bracket is open.
                const std::string Problems = CheckTreeInvariants(Tree, Tree.UpdateCount() == 0);
                ASSERT_EQ(Problems, "") << "seed " << Seed << ", step " << I << ": " << What;
            }
            // Closes every open bracket so the final check runs with its default arguments.
            while (Tree.UpdateCount() > 0)
                Tree.EndUpdate();
            ASSERT_EQ(CheckTreeInvariants(Tree), "") << "seed " << Seed;
            // Odd seeds clear explicitly and expect every used node freed; even seeds leave the
            // nodes to the destructor.
            if (Seed % 2) {
                Tree.Clear();
                EXPECT_TRUE(Tree.Used.empty()) << "seed " << Seed;
            }
            // Copied before the handler is replaced, since the tree's own counter stops counting
            // then.
            FreeErrors = Tree.FreeErrors;
            // Static, so the set still exists after the tree is destroyed.
            static std::set<PLeanNode> Remaining;
            Remaining = Tree.Used;
            Leftover = &Remaining;
            // The rest goes with the tree: their OnFreeNode still checks in.
            Tree.OnFreeNode = [&](TBaseLeanTree*, PLeanNode Node) {
                if (Leftover->erase(Node) != 1) ++FreeErrors;
            };
        }
        // By now the tree is destroyed and every remaining used node must have been freed exactly
        // once.
        EXPECT_EQ(FreeErrors, 0) << "seed " << Seed;
        EXPECT_TRUE(Leftover->empty()) << "seed " << Seed;
    }
    // 40 seeds times 1000 steps gives 40000, reached only when every seed ran all its steps.
    EXPECT_GE(Operations, 40000);
}
