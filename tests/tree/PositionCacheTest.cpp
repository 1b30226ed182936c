// The position cache that the worker thread fills: look-ups by position and display rectangles
// answer as the walk over every visible node does, the worker lets go of a tree before it
// changes or goes, and the worker lives as long as the trees.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "support/PictureCompare.h"
#include "support/TestDriver.h"
#include "tree/LeanTreeWorker.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>

#include <poll.h>

namespace {

class TCacheTree : public TWindowTree {
public:
    using TBaseLeanTree::MarkCacheInvalid;
    using TBaseLeanTree::PositionCache;
    using TBaseLeanTree::RebuildPositionCache;
    using TBaseLeanTree::StartCacheValidation;
    using TWindowTree::TWindowTree;
};

// A form with a tree in a window: the worker reports its states to the window.
struct TCacheWindow {
    TForm Form{nullptr};
    TCacheTree* Tree;
    TCacheWindow() : Tree(new TCacheTree(&Form)) {
        Form.SetBounds(0, 0, 400, 300);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 200, 100);
        Tree->SetAuto({}, {toAutoSort});
        Tree->HandleNeeded();
    }
};

// About Count nodes in random levels, heights, expanded and hidden states, built in one update.
void BuildRandomTree(TBaseLeanTree& Tree, Cardinal Count, unsigned Seed) {
    std::mt19937 Random(Seed);
    Tree.BeginUpdate();
    std::vector<PLeanNode> Parents{nullptr};
    for (Cardinal I = 0; I < Count; ++I) {
        PLeanNode Parent = Random() % 4 == 0 ? nullptr : Parents[Random() % Parents.size()];
        PLeanNode Node = Tree.AddChild(Parent);
        Tree.SetNodeHeight(Node, 8 + Random() % 40);
        if (Random() % 20 == 0) Tree.SetNodeVisible(Node, false);
        if (Parents.size() < 64 || Random() % 4 == 0) Parents.push_back(Node);
        if (Parents.size() > 4096) Parents.erase(Parents.begin() + 1 + Random() % 4095);
    }
    for (PLeanNode Node : Tree.NoInitNodes())
        if (Node->ChildCount > 0 && Random() % 20 != 0) Tree.SetExpanded(Node, true);
    Tree.EndUpdate();
}

bool CacheInUse(TBaseLeanTree& Tree, int Milliseconds = 120000) {
    return WaitUntil([&] { return Tree.TreeStates().Contains(tsUseCache); }, Milliseconds);
}

struct TAnswers {
    std::vector<PLeanNode> Nodes;
    std::vector<int> Tops;
    std::vector<TRect> Rects;
    bool operator==(const TAnswers&) const = default;
};

// Look-ups at random positions (and below the content), display rectangles of random nodes.
TAnswers Ask(TBaseLeanTree& Tree, unsigned Seed, const std::vector<PLeanNode>& Visible) {
    std::mt19937 Random(Seed);
    TAnswers A;
    const int Range = static_cast<int>(Tree.RangeY());
    for (int I = 0; I < 300; ++I) {
        const int Y = I == 0 ? Range - 1 : I == 1 ? Range + 5 : static_cast<int>(Random() % (Range + 50));
        int Top = -1;
        A.Nodes.push_back(Tree.GetNodeAt(0, Y, false, Top));
        A.Tops.push_back(Top);
    }
    for (int I = 0; I < 100 && !Visible.empty(); ++I)
        A.Rects.push_back(Tree.GetDisplayRect(
            Visible[I == 0 ? Visible.size() - 1 : Random() % Visible.size()], ColumnNone, false));
    return A;
}

std::vector<PLeanNode> VisibleOf(TBaseLeanTree& Tree) {
    std::vector<PLeanNode> Result;
    for (PLeanNode Node : Tree.VisibleNoInitNodes())
        Result.push_back(Node);
    return Result;
}

} // namespace

TEST(PositionCache, AnswersAsTheWalkOnRandomTrees) {
    SCREEN_TEST();
    for (const auto& [Count, Seed] :
         std::vector<std::pair<Cardinal, unsigned>>{{4000, 1}, {60000, 2}, {60000, 3}, {1000000, 4}}) {
        TCacheWindow W;
        BuildRandomTree(*W.Tree, Count, Seed);
        ASSERT_GT(W.Tree->VisibleCount(), 2000u) << Seed;
        const std::vector<PLeanNode> Visible = VisibleOf(*W.Tree);
        // No message was handled yet, so the worker's states have not reached the tree.
        ASSERT_FALSE(W.Tree->TreeStates().Contains(tsUseCache));
        const TAnswers Walk = Ask(*W.Tree, Seed, Visible);
        ASSERT_TRUE(CacheInUse(*W.Tree)) << Seed;
        EXPECT_EQ(W.Tree->PositionCache().size(), (W.Tree->VisibleCount() + 1999) / 2000) << Seed;
        EXPECT_TRUE(Ask(*W.Tree, Seed, Visible) == Walk) << "seed " << Seed;
        // A change halts the cache; the next validation brings it back with the new positions.
        std::size_t Middle = Visible.size() / 2;
        while (Visible[Middle]->ChildCount == 0)
            ++Middle;
        W.Tree->ToggleNode(Visible[Middle]);
        EXPECT_FALSE(W.Tree->TreeStates().Contains(tsUseCache));
        const std::vector<PLeanNode> After = VisibleOf(*W.Tree);
        const TAnswers WalkAfter = Ask(*W.Tree, Seed + 100, After);
        ASSERT_TRUE(CacheInUse(*W.Tree)) << Seed;
        EXPECT_TRUE(Ask(*W.Tree, Seed + 100, After) == WalkAfter) << "seed " << Seed;
    }
}

// A paint finds its first row through the cache while the tree uses it: the pictures of windows
// all over a tree of rows of many heights, some hidden, are the ones the walk gives.
TEST(PositionCache, APaintFromTheCacheDrawsWhatTheWalkDraws) {
    SCREEN_TEST();
    TCacheWindow W;
    W.Tree->TreeOptions()->SetPaintOptions(
        W.Tree->TreeOptions()->PaintOptions() +
        TLTPaintOptions{toShowHorzGridLines, toShowTreeLines, toShowButtons});
    BuildRandomTree(*W.Tree, 6000, 7);
    const int Range = static_cast<int>(W.Tree->RangeY());
    std::vector<int> Tops{0, 1, Range / 3, Range / 2 + 7, Range - 150, Range - 40};
    std::mt19937 Random(7);
    for (int I = 0; I < 10; ++I)
        Tops.push_back(static_cast<int>(Random() % Range));
    const TLTInternalPaintOptions Options{poBackground, poDrawSelection, poGridLines, poUnbuffered};
    auto Paint = [&](int Top) {
        auto B = NewCanvasBitmap(200, 100, clBlack);
        W.Tree->PaintTree(B->Canvas(), TRect{0, Top, 200, Top + 100}, TPoint{0, 0}, Options);
        return B;
    };
    // No message was handled yet, so the worker's states have not reached the tree.
    ASSERT_FALSE(W.Tree->TreeStates().Contains(tsUseCache));
    std::vector<std::unique_ptr<TBitmap>> Walked;
    for (int Top : Tops)
        Walked.push_back(Paint(Top));
    ASSERT_TRUE(CacheInUse(*W.Tree));
    for (size_t I = 0; I < Tops.size(); ++I) {
        const auto Cached = Paint(Tops[I]);
        EXPECT_TRUE(SamePicture(*Cached, *Walked[I], Rect(0, 0, 200, 100), "from-" + std::to_string(Tops[I])))
            << "window from " << Tops[I];
    }
    EXPECT_GT(CountColor(Walked[2]->Canvas(), TRect{0, 0, 200, 100}, W.Tree->Color()), 1000);
}

TEST(PositionCache, QueuesOnlyLargeTreesAndSizesTheCache) {
    SCREEN_TEST();
    TCacheWindow W;
    W.Tree->SetRootNodeCount(2000);
    ProcessMessagesFor(200);
    EXPECT_FALSE(W.Tree->TreeStates().Contains(tsUseCache));
    EXPECT_TRUE(W.Tree->PositionCache().empty());
    W.Tree->AddChild(nullptr); // 2001
    ASSERT_TRUE(CacheInUse(*W.Tree));
    EXPECT_EQ(W.Tree->PositionCache().size(), 2u);
    W.Tree->SetRootNodeCount(4500);
    ASSERT_TRUE(CacheInUse(*W.Tree));
    ASSERT_EQ(W.Tree->PositionCache().size(), 3u);
    EXPECT_EQ(W.Tree->PositionCache()[2].Node->Index, 4000u);
    EXPECT_EQ(W.Tree->PositionCache()[2].AbsoluteTop, 4000u * 18);
    // A single visible node gives no usable cache.
    TCacheWindow One;
    One.Tree->SetRootNodeCount(1);
    EXPECT_FALSE(One.Tree->RebuildPositionCache());
    EXPECT_TRUE(One.Tree->PositionCache().empty());
}

TEST(PositionCache, ALargeTreeFilledBeforeItsWindowUsesTheCacheOnceTheWindowIsThere) {
    SCREEN_TEST();
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 300);
    auto* Tree = new TCacheTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 200, 100);
    Tree->SetAuto({}, {toAutoSort});
    Tree->SetRootNodeCount(4500);
    ASSERT_FALSE(Tree->HandleAllocated());
    Tree->HandleNeeded();
    ASSERT_TRUE(CacheInUse(*Tree));
    EXPECT_EQ(Tree->PositionCache().size(), 3u);
    // A window made again while the worker validates: the new one hears the end of it.
    Tree->MarkCacheInvalid();
    Tree->StartCacheValidation();
    Tree->Perform(CM_RECREATEWND, 0, 0);
    ASSERT_TRUE(CacheInUse(*Tree));
}

TEST(PositionCache, TreesChangedAndFreedDuringValidation) {
    SCREEN_TEST();
    std::mt19937 Random(7);
    std::vector<std::unique_ptr<TCacheWindow>> Windows;
    for (int I = 0; I < 3; ++I) {
        Windows.push_back(std::make_unique<TCacheWindow>());
        BuildRandomTree(*Windows.back()->Tree, 20000, 10 + I);
    }
    for (int Step = 0; Step < 80; ++Step) {
        TCacheWindow& W = *Windows[Random() % Windows.size()];
        switch (Random() % 5) {
        case 0: { // a tree goes while the worker may be walking it, and a new one comes
            auto& Slot = Windows[Random() % Windows.size()];
            Slot.reset();
            Slot = std::make_unique<TCacheWindow>();
            BuildRandomTree(*Slot->Tree, 15000, Step);
            break;
        }
        case 1:
            W.Tree->ToggleNode(W.Tree->GetNodeAt(0, static_cast<int>(Random() % 90)));
            break;
        case 2:
            W.Tree->AddChild(W.Tree->GetNodeAt(0, static_cast<int>(Random() % 90)));
            break;
        case 3:
            if (PLeanNode Node = W.Tree->GetNodeAt(0, static_cast<int>(Random() % 90)))
                W.Tree->DeleteNode(Node);
            break;
        default:
            W.Tree->SetOffsetY(-static_cast<int>(Random() % std::max<Cardinal>(1, W.Tree->RangeY())));
        }
        ProcessMessagesFor(static_cast<int>(Random() % 3));
    }
    for (auto& W : Windows) {
        W->Tree->MarkCacheInvalid();
        W->Tree->StartCacheValidation();
        ASSERT_GT(W->Tree->VisibleCount(), 2000u);
        ASSERT_TRUE(CacheInUse(*W->Tree)) << W->Tree->TreeStates().ToInt();
        // The cache answers as the rows lie.
        Cardinal Top = 0;
        int Checked = 0;
        for (PLeanNode Node : W->Tree->VisibleNoInitNodes()) {
            if (++Checked % 97 == 0) {
                int NodeTop = -1;
                ASSERT_EQ(W->Tree->GetNodeAt(0, static_cast<int>(Top + Node->NodeHeight / 2), false, NodeTop),
                          Node);
                EXPECT_EQ(NodeTop, static_cast<int>(Top));
            }
            Top += Node->NodeHeight;
        }
    }
    Windows.clear();
}

TEST(PositionCache, TheWorkerLivesAsLongAsTheTrees) {
    SCREEN_TEST();
    EXPECT_EQ(WorkerThread(), nullptr);
    {
        TCacheWindow First;
        TWorkerThread* Worker = WorkerThread();
        ASSERT_NE(Worker, nullptr);
        {
            TCacheWindow Second;
            EXPECT_EQ(WorkerThread(), Worker);
        }
        EXPECT_EQ(WorkerThread(), Worker);
        // Freed while its validation runs: the destructor waits for the worker to let go.
        auto* Big = new TCacheTree(&First.Form);
        Big->SetParent(&First.Form);
        Big->HandleNeeded();
        Big->SetRootNodeCount(300000);
        EXPECT_TRUE(WorkerThread()->Holds(Big));
        ProcessMessages();
        delete Big;
        EXPECT_FALSE(WorkerThread()->Holds(Big));
    }
    EXPECT_EQ(WorkerThread(), nullptr);
}

TEST(PositionCache, TheWorkerCarriesItsNameForDebuggers) {
    SCREEN_TEST();
    TCacheWindow Window;
    TWorkerThread* Worker = WorkerThread();
    ASSERT_NE(Worker, nullptr);
    // The thread names itself as it starts; the system keeps 15 bytes of a name.
    std::string Name;
    for (int Round = 0; Round < 2000 && Name != "LeanTrees.TWork"; ++Round) {
        std::ifstream In("/proc/self/task/" + std::to_string(Worker->ThreadID()) + "/comm");
        std::getline(In, Name);
        if (Name != "LeanTrees.TWork") Sleep(5);
    }
    EXPECT_EQ(Name, "LeanTrees.TWork");
}

// Started by the test below in a process of its own: the tree is never freed.
TEST(PositionCache, DISABLED_ATreeKeptToTheEnd) {
    static TPlainTree* Kept = new TPlainTree;
    for (int I = 0; I < 3000; ++I)
        Kept->Add(nullptr, I);
    EXPECT_NE(WorkerThread(), nullptr);
}

TEST(PositionCache, ATreeKeptToTheEndOfTheProcessLetsTheProcessEndCleanly) {
    // A component user's program that never frees its tree: the process ends, its static
    // destructors run, while the worker still waits for work.
    // The program is this one, started afresh with the helper below as its only test.
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    const pid_t Pid = fork();
    if (Pid == 0) {
        dup2(Pipe[1], 1);
        dup2(Pipe[1], 2);
        close(Pipe[0]);
        execl("/proc/self/exe", "test_tree", "--gtest_filter=PositionCache.DISABLED_ATreeKeptToTheEnd",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(Pid, 0);
    close(Pipe[1]);
    std::string Output;
    char Buffer[4096];
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
        pollfd P{Pipe[0], POLLIN, 0};
        if (poll(&P, 1, 200) > 0) {
            const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
            if (N <= 0) break;
            Output.append(Buffer, size_t(N));
        }
        if (std::chrono::steady_clock::now() > Deadline) {
            kill(Pid, SIGKILL);
            ADD_FAILURE() << "the process did not end";
            break;
        }
    }
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "status " << Status << "\n" << Output;
    EXPECT_NE(Output.find("[  PASSED  ] 1 test."), std::string::npos) << Output;
    EXPECT_EQ(Output.find("Sanitizer"), std::string::npos) << Output;
    EXPECT_EQ(Output.find("runtime error"), std::string::npos) << Output;
}
