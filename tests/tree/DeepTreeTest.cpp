// A chain of nodes nested a million levels deep, as a stream or a drop from another program may
// carry one: every walk of the tree goes down such a chain without recursion (which would end the
// program with an overflowed stack) and without climbing to the root from every node.

#include "ScreenTestSupport.h"
#include "TreeTestSupport.h"

#include "platform/base/Streams.h"
#include "tree/LeanStringTree.h"

namespace {

constexpr int Depth = 1000000;

// A string tree with its default options (sorted as nodes arrive); its nodes say whether they
// are the chain's leaf.
struct TDeepTree : TLeanStringTree {
    TDeepTree() : TLeanStringTree(nullptr) {
        OnGetText = [](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
            Text = Node->FirstChild ? u"node" : u"leaf";
        };
    }
    using TLeanStringTree::IncrementalSearchStep;
    using TLeanStringTree::RenderOLEData;

    void Load(int Levels) {
        const std::string Deep = DeepChainStream(Levels);
        TBytesStream S(TBytes(Deep.begin(), Deep.end()));
        LoadFromStream(&S);
    }
    // The deepest node of the first top-level node that has children.
    PLeanNode Deepest() {
        PLeanNode Run = GetFirst();
        while (Run && !Run->FirstChild && Run->NextSibling)
            Run = Run->NextSibling;
        while (Run && Run->FirstChild)
            Run = Run->FirstChild;
        return Run;
    }
};

// "Lean Tree Data" as another program offers it: a byte count, then the chain's node chunks.
struct TForeignTreeData : TDataObject {
    TForeignTreeData() : TDataObject({RegisterClipboardFormat(u"Lean Tree Data")}) {}
    TBytes RenderFormat(TClipboardFormat) override {
        const std::string Chunks = DeepChainStream(Depth).substr(StreamHeader(2).size() + 4);
        const std::string Block = Le(Chunks.size(), 4) + Chunks;
        return TBytes(Block.begin(), Block.end());
    }
};

} // namespace

TEST(TreeDeep, AMillionLevelChainIsSortedSearchedCountedCheckedExportedAndFreed) {
    TDeepTree Tree;
    ASSERT_TRUE(Tree.TreeOptions()->AutoOptions().Contains(toAutoSort));
    Tree.Load(Depth);
    ASSERT_EQ(Tree.TotalCount(), Cardinal(Depth));
    PLeanNode Top = Tree.GetFirst();
    PLeanNode Leaf = Tree.Deepest();
    EXPECT_EQ(Tree.GetNodeLevel(Leaf), Cardinal(Depth - 1));

    // Sorted, validated, initialised anew, counted.
    Tree.SortTree(ColumnNone, sdDescending, true);
    Tree.ValidateNode(nullptr, true);
    Tree.ReinitNode(Top, true);
    EXPECT_EQ(Tree.TotalCount(), Cardinal(Depth));
    EXPECT_EQ(Tree.VisibleCount(), Cardinal(Depth));
    EXPECT_EQ(Tree.Deepest(), Leaf);

    // Searched: the one leaf is a million steps from the top.
    const PLeanNode Found = Tree.IterateSubtree(
        nullptr,
        [](TBaseLeanTree* Sender, PLeanNode Node, void*, bool& Abort) {
            Abort = static_cast<TDeepTree*>(Sender)->NodeText(Node) == u"leaf";
        },
        nullptr);
    EXPECT_EQ(Found, Leaf);
    EXPECT_EQ(Tree.GetLast(), Leaf);
    EXPECT_EQ(Tree.GetPrevious(Leaf), Leaf->Parent);

    // A check at the bottom goes up through every level, and one at the top down through them.
    Tree.TreeOptions()->SetMiscOptions(Tree.TreeOptions()->MiscOptions() + TLTMiscOptions{toCheckSupport});
    Tree.TreeOptions()->SetAutoOptions(Tree.TreeOptions()->AutoOptions() +
                                       TLTAutoOptions{toAutoTristateTracking});
    for (PLeanNode Run = Top; Run; Run = Run->FirstChild)
        Run->CheckType = ctTriStateCheckBox;
    int Checked = 0;
    Tree.OnChecked = [&](TBaseLeanTree*, PLeanNode) { ++Checked; };
    Tree.SetCheckState(Leaf, csCheckedNormal);
    EXPECT_EQ(Top->CheckState, csCheckedNormal);
    EXPECT_EQ(Checked, Depth);
    Checked = 0;
    Tree.SetCheckState(Top, csUncheckedNormal);
    EXPECT_EQ(Leaf->CheckState, csUncheckedNormal);
    EXPECT_EQ(Checked, Depth);
    EXPECT_FALSE(Tree.TreeStates().Contains(tsCheckPropagation));

    // Exported: the renderings of the deepest nodes, and the tree's own format of the whole chain.
    Tree.TreeOptions()->SetSelectionOptions(Tree.TreeOptions()->SelectionOptions() +
                                            TLTSelectionOptions{toMultiSelect});
    Tree.SetNodeSelected(Leaf->Parent, true);
    Tree.SetNodeSelected(Leaf, true);
    const AnsiString Text = Tree.ContentToText(tstSelected, "\t");
    AnsiString Expected;
    Expected.append(Depth - 2, '\t').append("node\r\n").append(Depth - 1, '\t').append("leaf\r\n");
    // Compared by hand: a difference would print two megabytes.
    EXPECT_TRUE(Text == Expected) << Text.size() << " " << Text.substr(0, 3) << "..."
                                  << Text.substr(std::max<std::size_t>(Text.size(), 30) - 30);
    EXPECT_EQ(Tree.ContentToUnicode(tstSelected, u"\t").size(), Text.size());
    EXPECT_NE(Tree.ContentToHTML(tstSelected).find("leaf</td>"), AnsiString::npos);
    EXPECT_NE(Tree.ContentToRTF(tstSelected).find("\\u108\\'3f"), AnsiString::npos);
    Tree.ClearSelection();
    Tree.SetNodeSelected(Top, true);
    TBytes Data;
    ASSERT_TRUE(Tree.RenderOLEData(RegisterClipboardFormat(u"Lean Tree Data"), Data, false));
    // A count, then a chunk of at least 33 bytes for each node of the chain.
    EXPECT_GE(Data.size(), 4u + 33u * Depth);

    Tree.Clear();
    EXPECT_EQ(Tree.TotalCount(), 0u);
}

TEST(TreeDeep, AMillionLevelChainDroppedAfterANodeByAnotherProgramIsTakenIn) {
    TDeepTree Tree;
    PLeanNode First = Tree.AddChild(nullptr);
    Tree.AddChild(nullptr);
    TForeignTreeData Data;
    int Effect = DROPEFFECT_COPY;
    EXPECT_TRUE(Tree.ProcessDrop(&Data, First, Effect, amInsertAfter));
    EXPECT_EQ(Tree.TotalCount(), Cardinal(Depth + 2));
    EXPECT_EQ(Tree.GetNodeLevel(Tree.Deepest()), Cardinal(Depth - 1));
}

// Walks over the rows shown (which the search and the painting take) test every parent of each
// row they pass: they take time that grows with the square of the depth, so this chain is a
// shallower one.
TEST(TreeDeep, ADeepChainIsSearchedAndPaintedAtItsDeepestNode) {
    SCREEN_TEST();
    constexpr int Shown = 20000;
    TForm Form{nullptr};
    auto* Tree = new TDeepTree();
    Form.InsertComponent(Tree);
    Form.SetBounds(0, 0, 340, 240);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 320, 200);
    Tree->SetColor(clWhite);
    Tree->HandleNeeded();
    Tree->Load(Shown);
    PLeanNode Leaf = Tree->Deepest();
    Tree->SetIncrementalSearch(isVisibleOnly);
    Tree->SetFocusedNode(Tree->GetFirst());
    Tree->IncrementalSearchStep('l');
    ASSERT_EQ(Tree->FocusedNode(), Leaf);
    EXPECT_TRUE(Tree->NodeSelected(Leaf));
    Tree->ScrollIntoView(Leaf, false, true);
    EXPECT_LT(Tree->OffsetY(), 0);
    // The rows of the deepest levels paint: their labels lie far to the right of the client, which
    // shows the background there, and the row of the leaf is at the bottom of it.
    const TRect Row = Tree->GetDisplayRect(Leaf, ColumnNone, false);
    EXPECT_GT(Row.Top, 0);
    EXPECT_LE(Row.Bottom, Tree->ClientHeight());
    const std::unique_ptr<TBitmap> Picture = GrabTree(Tree);
    ASSERT_EQ(Picture->Height(), Tree->Height());
    EXPECT_EQ(ColorToRGB(Picture->Canvas()->Pixels(10, (Row.Top + Row.Bottom) / 2)), ColorToRGB(clWhite));
    Tree->Clear();
}
