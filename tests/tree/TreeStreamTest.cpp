// Tree streams: the bytes a tree writes, reading them back into the same or another tree, files,
// older streams and damaged ones.

#include "TreeTestSupport.h"

#include "support/TestSupport.h"

#include "platform/base/Streams.h"
#include "tree/LeanStringTree.h"

#include <cstring>

namespace {

// A tree whose nodes carry a number that OnSaveNode writes (only when it is not 0) and
// OnLoadNode reads back.
struct TKeyTree : TPlainTree {
    TKeyTree() {
        OnSaveNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            // OnSaveNode skips nodes whose key is 0, so those nodes get no user data chunk in the
            // stream; the subtree test below relies on this for its top node.
            if (Key(Node) != 0) Stream->WriteBuffer(&Key(Node), 8);
        };
        OnLoadNode = [this](TBaseLeanTree*, PLeanNode Node, TStream* Stream) {
            // OnLoadNode reads back exactly the 8 bytes that OnSaveNode wrote, into the same key
            // slot.
            Stream->ReadBuffer(&Key(Node), 8);
        };
    }
    // Adds a node with the key under Parent (null: the top level).
    PLeanNode Add(PLeanNode Parent, std::int64_t K) {
        PLeanNode Node = AddChild(Parent);
        Key(Node) = K;
        return Node;
    }
};

// The tree as text: keys in order, children in brackets, "+" expanded, "*" selected.
std::string Shape(TTestTree& Tree, PLeanNode Parent = nullptr) {
    // With no Parent given, the walk starts at the tree's root node, whose children are the
    // top-level nodes; BuildSample's tree then prints as "1+[2,3[4]],5".
    if (!Parent) Parent = Tree.RootNode();
    std::string S;
    for (PLeanNode Run = Parent->FirstChild; Run; Run = Run->NextSibling) {
        if (!S.empty()) S += ",";
        S += std::to_string(Tree.Key(Run));
        if (Run->States.Contains(vsExpanded)) S += "+";
        if (Run->States.Contains(vsSelected)) S += "*";
        // Recurses only into nodes that already have children, so an unloaded or leaf node prints
        // without brackets.
        if (Run->FirstChild) S += "[" + Shape(Tree, Run) + "]";
    }
    return S;
}

// 1 [2, 3 [4]], 5 with 1 expanded.
void BuildSample(TKeyTree& Tree) {
    PLeanNode One = Tree.Add(nullptr, 1);
    Tree.Add(One, 2);
    PLeanNode Three = Tree.Add(One, 3);
    Tree.Add(Three, 4);
    Tree.Add(nullptr, 5);
    // Only node 1 is expanded, so 1, 2, 3 and 5 are visible and 4 is not: a visible count of 4.
    Tree.SetExpanded(One, true);
}

// Copies the stream's whole buffer into a std::string, so tests can index it, take substrings and
// compare it with EXPECT_EQ.
std::string Bytes(TBytesStream& S) {
    const TBytes& B = S.Bytes();
    return std::string(reinterpret_cast<const char*>(B.data()), B.size());
}

// Reads four bytes starting at At, least significant first: the loop starts at At + 3 and shifts
// each later byte in below it. For example, bytes 02 00 00 00 give 2. At + 3 must lie inside B.
std::uint32_t U32(const std::string& B, std::size_t At) {
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I)
        V = (V << 8) | static_cast<unsigned char>(B[At + I]);
    return V;
}

// A node chunk of an older stream (12-byte base fields), with its children's chunks.
std::string OldNodeChunk(Byte States, const std::vector<std::string>& Children = {}) {
    // Child chunks are joined first because the base chunk's size field must count them: children
    // nest inside their parent's base chunk.
    std::string Kids;
    for (const auto& C : Children)
        Kids += C;
    // Twelve bytes of base fields: the child count and the height 18 (4 bytes each), the state
    // byte, then three one-byte fields.
    const std::string Base =
        Le(Children.size(), 4) + Le(18, 4) + Le(States, 1) + Le(50, 1) + Le(0, 1) + Le(0, 1);
    const std::string BaseChunk = Le(2, 4) + Le(Base.size() + Kids.size(), 4) + Base + Kids;
    // For a leaf, the 12 base bytes give a base chunk of 8 + 12 = 20 bytes and a node chunk of 8 +
    // 20 = 28 bytes.
    return Le(1, 4) + Le(BaseChunk.size(), 4) + BaseChunk;
}

// Returns the help context of the first ELeanTreeError the action throws, or 0 if it throws
// nothing; other exception types pass through.
int HelpContextOf(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const ELeanTreeError& E) {
        return E.HelpContext();
    }
    return 0;
}

} // namespace

TEST(TreeStream, EmptyTreeIsHeaderAndZeroCount) {
    TKeyTree Tree;
    TBytesStream S;
    Tree.SaveToStream(&S);
    // An empty tree writes only the version 2 header and a zero top-level count.
    EXPECT_EQ(Bytes(S), StreamHeader(2) + Le(0, 4));
    TKeyTree Other;
    Other.Add(nullptr, 9);
    S.Seek(0, soFromBeginning);
    // Loading replaces what the tree held, so node 9 is gone and no top-level nodes remain.
    Other.LoadFromStream(&S);
    EXPECT_EQ(Other.RootNodeCount(), 0u);
    EXPECT_INVARIANTS(Other);
}

TEST(TreeStream, SubtreeChunksNestChildrenAndCarryUserDataOnlyWhenWritten) {
    TKeyTree Tree;
    PLeanNode Top = Tree.Add(nullptr, 0); // writes no user data
    Tree.Add(Top, 7);
    Tree.Add(Top, 8);
    TBytesStream S;
    // Saving from Top writes that subtree alone, with Top as the single top-level chunk.
    Tree.SaveToStream(&S, Top);
    const std::string B = Bytes(S);

    // The header takes bytes 0 to 11, so the top-level count starts at 12 and the first node
    // chunk's type and size follow at 16 and 20.
    EXPECT_EQ(U32(B, 12), 1u) << "one top-level chunk";
    EXPECT_EQ(U32(B, 16), 1u) << "node chunk";
    EXPECT_EQ(U32(B, 20), B.size() - 24) << "the node chunk runs to the end";
    EXPECT_EQ(U32(B, 24), 2u) << "base chunk";
    EXPECT_EQ(U32(B, 28), B.size() - 32) << "no user data chunk for the top node";
    EXPECT_EQ(U32(B, 32), 2u) << "child count";
    EXPECT_EQ(U32(B, 36), 18u) << "height";
    // First child: node chunk, base chunk of 17 bytes, then a user data chunk of 8 bytes.
    const std::size_t Child = 32 + 17;
    EXPECT_EQ(U32(B, Child), 1u);
    // The child's size is 8 for the base chunk header, 17 base bytes, 8 for the user data chunk
    // header and 8 for the key: 41.
    EXPECT_EQ(U32(B, Child + 4), 8u + 17 + 8 + 8);
    EXPECT_EQ(U32(B, Child + 8), 2u);
    EXPECT_EQ(U32(B, Child + 12), 17u);
    EXPECT_EQ(U32(B, Child + 16 + 17), 4u);
    EXPECT_EQ(U32(B, Child + 16 + 17 + 4), 8u);
    // Type 4 marks the user data chunk. Its 8 bytes hold the key 7, written in the same byte order
    // as the fields.
    EXPECT_EQ(B.substr(Child + 16 + 17 + 8, 8), Le(7, 8));
}

TEST(TreeStream, FileRoundTripKeepsShapeStatesAndUserData) {
    TTempFolder Dir;
    TKeyTree Tree;
    BuildSample(Tree);
    // Root, then node 1, its last child 3, and 3's first child 4.
    PLeanNode Four = Tree.RootNode()->FirstChild->LastChild->FirstChild;
    Tree.SetNodeHeight(Four, 31);
    Four->CheckType = ctCheckBox;
    Four->CheckState = csCheckedNormal;
    // The file already exists; a successful load afterwards shows that SaveToFile replaced its
    // contents.
    WriteBytes(Dir.Sys("tree.dat"), "old contents");
    Tree.SaveToFile(Dir / "tree.dat");

    TKeyTree Other;
    std::vector<std::string> Events;
    Other.OnNodeCopied = [&](TBaseLeanTree*, PLeanNode Node) {
        Events.push_back(Node ? "copied" : "copied(nil)");
    };
    Other.OnLoadTree = [&](TBaseLeanTree*, TStream*) { Events.push_back("loaded"); };
    Other.Add(nullptr, 99);
    Other.LoadFromFile(Dir / "tree.dat");
    EXPECT_EQ(Shape(Other), "1+[2,3[4]],5");
    // A full load reports one OnNodeCopied with a null node, then OnLoadTree, in that order.
    EXPECT_EQ(Events, (std::vector<std::string>{"copied(nil)", "loaded"}));
    PLeanNode Loaded = Other.RootNode()->FirstChild->LastChild->FirstChild;
    EXPECT_EQ(Loaded->NodeHeight, 31);
    EXPECT_EQ(Loaded->CheckType, ctCheckBox);
    EXPECT_EQ(Loaded->CheckState, csCheckedNormal);
    // Expansion is carried too: visible nodes are 1, 2, 3 and 5 as in the source, so 4.
    EXPECT_EQ(Other.VisibleCount(), 4u);
    EXPECT_INVARIANTS(Other);
}

TEST(TreeStream, NodesWithUninitialisedParentsAreKept) {
    // Without toInitOnSave a node that was never initialised still has its children written.
    TKeyTree Tree;
    PLeanNode Top = Tree.Add(nullptr, 1);
    Tree.Add(Top, 2);
    // A node reset after its children came (adding initialised it).
    Top->States.Exclude(vsInitialized);
    TBytesStream S;
    Tree.SaveToStream(&S);
    S.Seek(0, soFromBeginning);
    TKeyTree Other;
    Other.LoadFromStream(&S);
    EXPECT_EQ(Shape(Other), "1[2]");
    EXPECT_INVARIANTS(Other);
}

TEST(TreeStream, SelectionSurvivesOnlyInMultiSelectTrees) {
    TKeyTree Tree;
    Tree.SetSelection({toMultiSelect});
    BuildSample(Tree);
    Tree.SetNodeSelected(Tree.RootNode()->FirstChild->FirstChild, true);
    Tree.SetNodeSelected(Tree.RootNode()->LastChild, true);
    TBytesStream S;
    Tree.SaveToStream(&S);

    TKeyTree Multi;
    Multi.SetSelection({toMultiSelect});
    S.Seek(0, soFromBeginning);
    Multi.LoadFromStream(&S);
    // With toMultiSelect on the loading tree, both selected nodes come back selected and the
    // selection count is 2.
    EXPECT_EQ(Shape(Multi), "1+[2*,3[4]],5*");
    EXPECT_EQ(Multi.SelectedCount(), 2);
    EXPECT_INVARIANTS(Multi);

    TKeyTree Single;
    S.Seek(0, soFromBeginning);
    // The same bytes loaded into a tree without toMultiSelect leave every node unselected.
    Single.LoadFromStream(&S);
    EXPECT_EQ(Shape(Single), "1+[2,3[4]],5");
    EXPECT_EQ(Single.SelectedCount(), 0);
    EXPECT_INVARIANTS(Single);
}

TEST(TreeStream, AddFromStreamAppendsUnderTheTarget) {
    TKeyTree Tree;
    BuildSample(Tree);
    TBytesStream S;
    // Saves only node 3 and its child 4.
    Tree.SaveToStream(&S, Tree.RootNode()->FirstChild->LastChild); // 3 [4]

    TKeyTree Other;
    PLeanNode A = Other.Add(nullptr, 10);
    Other.Add(A, 11);
    Other.SetExpanded(A, true);
    std::vector<PLeanNode> Copied;
    bool Loaded = false;
    Other.OnNodeCopied = [&](TBaseLeanTree*, PLeanNode Node) { Copied.push_back(Node); };
    Other.OnLoadTree = [&](TBaseLeanTree*, TStream*) { Loaded = true; };
    S.Seek(0, soFromBeginning);
    // The saved subtree goes in as the last child of A, after 11.
    Other.AddFromStream(&S, A);
    EXPECT_EQ(Shape(Other), "10+[11,3[4]]");
    // Adding reports a single OnNodeCopied for the target A and does not fire OnLoadTree, unlike a
    // full load.
    EXPECT_EQ(Copied, std::vector<PLeanNode>{A});
    EXPECT_FALSE(Loaded);
    // A is expanded and the added 3 is not, so 10, 11 and 3 are visible: 3.
    EXPECT_EQ(Other.VisibleCount(), 3u);
    EXPECT_INVARIANTS(Other);
}

TEST(TreeStream, OlderStreamsLoadWithVisibleAndSelectedFromTheStateByte) {
    // Version 1: no count, 12-byte base fields; bit 7 of the state byte meant selected.
    const std::string Stream =
        StreamHeader(1) + OldNodeChunk(0x80 | 0x20, {OldNodeChunk(0)}) + OldNodeChunk(0);
    TKeyTree Tree;
    Tree.SetSelection({toMultiSelect});
    TBytesStream S(TBytes(Stream.begin(), Stream.end()));
    Tree.LoadFromStream(&S);
    ASSERT_EQ(Tree.RootNodeCount(), 2u);
    PLeanNode First = Tree.RootNode()->FirstChild;
    EXPECT_TRUE(First->States.Contains(vsVisible));
    EXPECT_TRUE(First->States.Contains(vsSelected));
    EXPECT_TRUE(First->States.Contains(vsExpanded));
    EXPECT_EQ(First->ChildCount, 1u);
    EXPECT_TRUE(First->FirstChild->States.Contains(vsVisible));
    EXPECT_FALSE(First->FirstChild->States.Contains(vsSelected));
    // Both top-level nodes and the child under the expanded first node count as visible: 3.
    EXPECT_EQ(Tree.VisibleCount(), 3u);
    EXPECT_INVARIANTS(Tree);
}

TEST(TreeStream, DamagedStreamsRaiseAndLeaveTheTreeAlone) {
    TKeyTree Source;
    BuildSample(Source);
    TBytesStream Good;
    Source.SaveToStream(&Good);
    const std::string G = Bytes(Good);

    std::string WrongMark = G;
    // Changes a byte inside the 12-byte header.
    WrongMark[2] = 'X';
    std::string Version3 = G;
    Version3[6] = 3;
    std::string TooLarge = G;
    // Adds 4 to the first node chunk's size at offset 20, so the chunk claims to run past the end
    // of the stream.
    TooLarge.replace(20, 4, Le(U32(G, 20) + 4, 4)); // the first node claims 4 bytes more
    std::string NoAnchor = G;
    // Puts chunk type 2 where the first node chunk's type 1 must stand.
    NoAnchor.replace(16, 4, Le(2, 4));
    std::string NegativeSize = G;
    // Sets the base chunk's size field to a value that reads as -16 when taken as a signed 32-bit
    // number.
    NegativeSize.replace(28, 4, Le(0xFFFFFFF0u, 4));
    const struct {
        const char* Name;
        std::string Bytes;
        int HelpContext;
    } Cases[] = {
        {"short header", G.substr(0, 10), 2004},
        {"wrong mark", WrongMark, 2002},
        {"version 3", Version3, 2003},
        {"node too large", TooLarge, 2006},
        {"anchor missing", NoAnchor, 2005},
        {"negative size", NegativeSize, 2006},
        {"cut off in a node", G.substr(0, G.size() - 5), 2006},
        {"count without nodes", G.substr(0, 20), 2004},
    };
    TTempFolder Dir;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKeyTree Tree;
        Tree.Add(nullptr, 42);
        TBytesStream S(TBytes(C.Bytes.begin(), C.Bytes.end()));
        // Each damaged stream must raise its listed help context and leave the tree with only node
        // 42, whether loading, adding or reading a file.
        EXPECT_EQ(HelpContextOf([&] { Tree.LoadFromStream(&S); }), C.HelpContext);
        EXPECT_EQ(Shape(Tree), "42");
        // Rewinds so that AddFromStream starts from the first byte, as LoadFromStream did.
        S.Seek(0, soFromBeginning);
        EXPECT_EQ(HelpContextOf([&] { Tree.AddFromStream(&S, nullptr); }), C.HelpContext);
        EXPECT_EQ(Shape(Tree), "42");
        // The same through a file.
        WriteBytes(Dir.Sys("damaged.dat"), C.Bytes);
        EXPECT_EQ(HelpContextOf([&] { Tree.LoadFromFile(Dir / "damaged.dat"); }), C.HelpContext);
        EXPECT_EQ(Shape(Tree), "42");
        EXPECT_INVARIANTS(Tree);
    }
}

TEST(TreeStream, ReadOnlyTreeLoadsNothing) {
    TKeyTree Source;
    BuildSample(Source);
    TBytesStream S;
    Source.SaveToStream(&S);
    TKeyTree Tree;
    Tree.Add(nullptr, 42);
    Tree.SetMisc({toReadOnly});
    S.Seek(0, soFromBeginning);
    // The test catches no exceptions, so on a toReadOnly tree both load and add must return
    // quietly without changing node 42.
    Tree.LoadFromStream(&S);
    S.Seek(0, soFromBeginning);
    Tree.AddFromStream(&S, nullptr);
    EXPECT_EQ(Shape(Tree), "42");
}

TEST(TreeStream, StringTreeCarriesCaptionsWithToSaveCaptions) {
    std::map<PLeanNode, String> Texts;
    TLeanStringTree Tree(nullptr);
    Tree.SetNodeDataSize(8);
    Tree.OnGetText = [&](TBaseLeanTree*, PLeanNode Node, TColumnIndex, TVSTTextType, String& Text) {
        if (Texts.count(Node)) Text = Texts[Node];
    };
    auto* Options = dynamic_cast<TCustomStringTreeOptions*>(Tree.TreeOptions());
    ASSERT_NE(Options, nullptr);
    Options->SetStringOptions(Options->StringOptions() + TLTStringOptions{toSaveCaptions});
    Tree.OnSaveNode = [](TBaseLeanTree*, PLeanNode, TStream* Stream) { Stream->WriteBuffer("DATA", 4); };
    PLeanNode Node = Tree.AddChild(nullptr);
    Texts[Node] = u"abc";
    // Validates the node before saving.
    Tree.ValidateNode(Node, false);
    TBytesStream S;
    Tree.SaveToStream(&S);
    const std::string B = Bytes(S);
    // Base chunk (8 + 17), user data chunk (8 + 4), caption chunk (8 + 6).
    ASSERT_EQ(B.size(), 16u + 8 + 25 + 12 + 14);
    EXPECT_EQ(U32(B, 16 + 8 + 25), 4u);
    // Type 3 is the caption chunk. Its 6 bytes are "abc" as three 2-byte code units, low byte
    // first.
    EXPECT_EQ(U32(B, 16 + 8 + 25 + 12), 3u);
    EXPECT_EQ(U32(B, 16 + 8 + 25 + 16), 6u);
    EXPECT_EQ(B.substr(B.size() - 6), std::string("a\0b\0c\0", 6));

    TLeanStringTree Other(nullptr);
    Other.SetNodeDataSize(8);
    std::vector<String> NewTexts;
    Other.OnNewText = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, const String& Text) {
        NewTexts.push_back(Text);
    };
    S.Seek(0, soFromBeginning);
    Other.LoadFromStream(&S);
    EXPECT_EQ(Other.RootNodeCount(), 1u);
    // Loading reports the stored caption once through OnNewText, even though Other sets no
    // OnLoadNode for the "DATA" chunk.
    EXPECT_EQ(NewTexts, std::vector<String>{u"abc"});
}

TEST(TreeStream, MillionLevelChainLoadsChecksSavesAndFreesWithoutRecursion) {
    constexpr Cardinal Depth = 1000000;
    TPlainTree Tree;
    {
        const std::string Deep = DeepChainStream(Depth);
        TBytesStream S(TBytes(Deep.begin(), Deep.end()));
        Tree.LoadFromStream(&S);
    }
    EXPECT_EQ(Tree.TotalCount(), Depth);
    EXPECT_EQ(Tree.VisibleCount(), Depth);
    // The stream's height field is 18 for each of the Depth nodes, plus 18 more at the root.
    EXPECT_EQ(Tree.RootNode()->TotalHeight, 18u + 18u * Depth);
    Cardinal Levels = 0;
    PLeanNode Run = Tree.RootNode();
    for (; Run->FirstChild; Run = Run->FirstChild)
        ++Levels;
    EXPECT_EQ(Levels, Depth);
    // The deepest node counts only itself.
    EXPECT_EQ(Run->TotalCount, 1u);
    // Saved again, it gives the bytes it came from, but for the leaf's states: it now knows that
    // it has no visible children.
    {
        TBytesStream Saved;
        Tree.SaveToStream(&Saved, nullptr);
        std::string Deep = DeepChainStream(Depth);
        // Only the byte at LeafStates + 1 is taken from the new save. Every other byte must match
        // the source stream, and the sizes are compared first so the indexing stays in range.
        const std::size_t LeafStates = Deep.size() - 9;
        ASSERT_EQ(Saved.Bytes().size(), Deep.size());
        Deep[LeafStates + 1] = static_cast<char>(Saved.Bytes()[LeafStates + 1]);
        EXPECT_TRUE(Saved.Bytes() == TBytes(Deep.begin(), Deep.end()));
    }

    // Damaged deep down: the check refuses it whole and the loaded chain stays.
    {
        std::string Cut = DeepChainStream(Depth);
        Cut.resize(Cut.size() - 3);
        TBytesStream Damaged(TBytes(Cut.begin(), Cut.end()));
        // Three bytes cut from the end of the stream; the load must fail with nothing added, and
        // the next check confirms the count stays at Depth.
        EXPECT_EQ(HelpContextOf([&] { Tree.AddFromStream(&Damaged, nullptr); }), 2006);
    }
    EXPECT_EQ(Tree.TotalCount(), Depth);

    // Deleting a node deep in the chain and then the whole tree.
    PLeanNode Middle = Tree.RootNode();
    // After Depth / 2 steps from the root, Middle is the node at level Depth / 2.
    for (Cardinal I = 0; I < Depth / 2; ++I)
        Middle = Middle->FirstChild;
    Tree.DeleteNode(Middle);
    // Deleting Middle drops it and everything below, leaving the Depth / 2 - 1 nodes above it:
    // 499,999.
    EXPECT_EQ(Tree.TotalCount(), Depth / 2 - 1);
    EXPECT_EQ(Tree.VisibleCount(), Depth / 2 - 1);
    Tree.Clear();
    EXPECT_EQ(Tree.TotalCount(), 0u);
    EXPECT_EQ(Tree.VisibleCount(), 0u);
}

TEST(TreeStream, DeepChainKeepsItsCountersThroughLoadAndDelete) {
    // Small enough for the full invariant check, deep enough to walk many levels.
    TPlainTree Tree;
    const std::string Deep = DeepChainStream(300);
    TBytesStream S(TBytes(Deep.begin(), Deep.end()));
    Tree.LoadFromStream(&S);
    EXPECT_INVARIANTS(Tree);
    PLeanNode Node = Tree.RootNode()->FirstChild;
    for (int I = 0; I < 100; ++I)
        Node = Node->FirstChild;
    // Collapsing the node at level 99 hides level 100.
    Tree.SetExpanded(Node->Parent->Parent, false);
    Tree.DeleteNode(Node);
    EXPECT_EQ(Tree.TotalCount(), 100u);
    // Deleting Node removes levels 101 to 300 and leaves 100 nodes. Level 100 is hidden, so 99 are
    // visible.
    EXPECT_EQ(Tree.VisibleCount(), 99u);
    EXPECT_INVARIANTS(Tree);
}

TEST(TreeStream, SaveLoadSaveOfARecordedStreamGivesTheSameBytes) {
    // Its first child is expanded, has no children yet and says it has some (lazy children).
    const std::string Recorded =
        ReadBytes(MORVANE_SOURCE_DIR "/tests/tree/data/stream-expanded-state-lost-on-second-load.bin");
    TKeyTree First;
    TBytesStream In(TBytes(Recorded.begin(), Recorded.end()));
    First.LoadFromStream(&In);
    EXPECT_INVARIANTS(First);
    TBytesStream Once;
    // This first save serves as the reference bytes.
    First.SaveToStream(&Once);

    TKeyTree Second;
    Once.Seek(0, soFromBeginning);
    Second.LoadFromStream(&Once);
    EXPECT_INVARIANTS(Second);
    TBytesStream Twice;
    Second.SaveToStream(&Twice);
    // A second save, from a tree loaded out of the first save, must give the same bytes and the
    // same shape.
    EXPECT_EQ(Bytes(Twice), Bytes(Once));
    EXPECT_EQ(Shape(Second), Shape(First));
}
