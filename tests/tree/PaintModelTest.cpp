// The painting's decisions that need no fonts: which rows a paint pass visits, the line image of
// a node, the check image index, where images and buttons sit in a row; the clipboard format
// registry and the accessibility factory.

#include "TreeTestSupport.h"

#include "platform/gui/Menus.h"
#include "tree/LeanStringTree.h"

#include <functional>

namespace {

// Re-exposes protected members of TBaseLeanTree as public, so the tests can call line-image
// building, check-index lookup and alignment directly, switch tree states and set the hot node by
// hand.
class TPaintTree : public TTestTree {
public:
    using TBaseLeanTree::BuildLineImage;
    using TBaseLeanTree::CheckImageIndexFor;
    using TBaseLeanTree::ComputeNodeAlignment;
    using TBaseLeanTree::DoStateChange;
    using TBaseLeanTree::FCurrentHotNode;
    using TTestTree::TTestTree;
};

// The nodes whose rows a pass over Window paints, in order.
std::vector<PLeanNode> PaintedRows(TBaseLeanTree& Tree, const TRect& Window) {
    // Records every node the pass hands to OnBeforeItemPaint. The handler captures Rows by
    // reference, so it is cleared before returning; otherwise the tree would keep a handler that
    // points at a dead local vector.
    std::vector<PLeanNode> Rows;
    Tree.OnBeforeItemPaint = [&](TBaseLeanTree*, TCanvas*, PLeanNode Node, TRect, bool&) {
        Rows.push_back(Node);
    };
    // The bitmap is only as large as Window, and the origin TPoint{0, 0} puts the window's
    // top-left corner at the bitmap's top-left corner.
    TBitmap Target(Window.Width(), Window.Height());
    Tree.PaintTree(Target.Canvas(), Window, TPoint{0, 0}, {poBackground, poDrawSelection});
    Tree.OnBeforeItemPaint = nullptr;
    return Rows;
}

TEST(TreePaintPass, VisitsOnlyTheRowsInTheWindow) {
    TPaintTree Tree;
    // Turning off auto-sort keeps visible order equal to insertion order, which the later
    // GetNextVisible comparisons rely on.
    Tree.SetAuto({}, {toAutoSort});
    Tree.BeginUpdate();
    for (int P = 0; P < 300; ++P) {
        PLeanNode Parent = Tree.AddChild(nullptr);
        for (int C = 0; C < 300; ++C)
            Tree.AddChild(Parent);
    }
    Tree.EndUpdate();
    Tree.FullExpand();
    // There are 300 parents, each followed by its 300 children once fully expanded, so 300 * 301 =
    // 90,300 visible rows.
    ASSERT_EQ(Tree.VisibleCount(), 300u * 301);
    // Starting half way down the scroll range puts the window deep in the tree. Middle need not
    // fall on an 18-pixel row boundary, which is why the first painted row can be cut.
    const int Middle = static_cast<int>(Tree.RangeY() / 2);
    const std::vector<PLeanNode> Rows = PaintedRows(Tree, TRect{0, Middle, 300, Middle + 200});
    // 200 pixels of 18-pixel rows, the first one cut: 12 rows.
    ASSERT_EQ(Rows.size(), 12u);
    int Top = 0;
    // The first painted row must be the node under the window's top edge, as GetNodeAt reports for
    // that y.
    EXPECT_EQ(Rows.front(), Tree.GetNodeAt(0, Middle, false, Top));
    // Each later row must be the next visible node after the one before it, so the pass skips no
    // row and repeats none.
    for (std::size_t I = 1; I < Rows.size(); ++I)
        EXPECT_EQ(Rows[I], Tree.GetNextVisible(Rows[I - 1]));
}

TEST(TreePaintPass, FirstRowMatchesTheNodeAtEveryPosition) {
    TPaintTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    Tree.SetNodeDataSize(sizeof(int));
    std::set<PLeanNode> Filtered;
    // Marks as filtered any node in the Filtered set. The set is filled before the whole tree is
    // validated, so the two chosen nodes are flagged at that point.
    Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        if (Filtered.count(Node)) States.Include(ivsFiltered);
    };
    std::vector<PLeanNode> Top;
    for (int I = 0; I < 6; ++I) {
        Top.push_back(Tree.AddChild(nullptr));
        for (int C = 0; C < 3; ++C)
            Tree.AddChild(Top.back());
    }
    // One filtered child inside the expanded Top[1] and one filtered top-level node. Together with
    // a hidden child, a hidden top-level node, collapsed parents and a 30-pixel row, rows no
    // longer sit on a plain 18-pixel grid.
    Filtered.insert(Top[1]->FirstChild->NextSibling);
    Filtered.insert(Top[4]);
    Tree.ValidateNode(Tree.RootNode(), true);
    Tree.SetExpanded(Top[0], true);
    Tree.SetExpanded(Top[1], true);
    Tree.SetExpanded(Top[3], true);
    Tree.SetNodeVisible(Top[3]->FirstChild, false);
    Tree.SetNodeVisible(Top[2], false);
    Tree.SetNodeHeight(Top[0]->LastChild, 30);
    // Scans every third pixel, running 20 pixels past the end of the range. Beyond the last row,
    // GetNodeAt and the pass must both give nothing.
    for (int Y = 0; Y < static_cast<int>(Tree.RangeY()) + 20; Y += 3) {
        int NodeTop = 0;
        PLeanNode Expected = Tree.GetNodeAt(0, Y, false, NodeTop);
        // A one-pixel-high window can hold part of at most one row, and that row must be the node
        // GetNodeAt finds at the same y.
        const std::vector<PLeanNode> Rows = PaintedRows(Tree, TRect{0, Y, 100, Y + 1});
        EXPECT_EQ(Rows.empty() ? nullptr : Rows.front(), Expected) << Y;
        EXPECT_LE(Rows.size(), 1u);
    }
}

TEST(TreePaintPass, NestedPassDrawsNothingAndSelectedOnlySkipsOthers) {
    TPaintTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    PLeanNode A = Tree.AddChild(nullptr);
    PLeanNode B = Tree.AddChild(nullptr);
    Tree.AddChild(B);
    Tree.SetExpanded(B, true);
    int Painted = 0, Nested = -1;
    Tree.OnBeforeItemPaint = [&](TBaseLeanTree*, TCanvas*, PLeanNode, TRect, bool&) { ++Painted; };
    Tree.OnBeforePaint = [&](TBaseLeanTree* T, TCanvas* C) {
        // Nested starts at -1, so only the outer pass starts the inner PaintTree call. The inner
        // call's own OnBeforePaint then returns at once instead of recursing.
        if (Nested >= 0) return;
        const int Before = Painted;
        T->PaintTree(C, TRect{0, 0, 50, 50}, TPoint{}, {});
        // This is the number of item paints done by the inner pass alone, and the test expects
        // zero.
        Nested = Painted - Before;
    };
    TBitmap Whole(50, 60);
    Tree.PaintTree(Whole.Canvas(), TRect{0, 0, 50, 60}, TPoint{}, {});
    // Three 18-pixel rows take 54 pixels, which fits in 60, so A, B and B's expanded child are
    // each painted once by the outer pass.
    EXPECT_EQ(Painted, 3);
    EXPECT_EQ(Nested, 0);
    Tree.OnBeforePaint = nullptr;
    Tree.SetNodeSelected(B, true);
    std::vector<PLeanNode> Rows;
    Tree.OnBeforeItemPaint = [&](TBaseLeanTree*, TCanvas*, PLeanNode Node, TRect, bool&) {
        Rows.push_back(Node);
    };
    TBitmap Target(50, 60);
    // Only B is selected, and the expected rows are B and its child but not A.
    Tree.PaintTree(Target.Canvas(), TRect{0, 0, 50, 60}, TPoint{}, {poSelectedOnly});
    EXPECT_EQ(Rows, (std::vector<PLeanNode>{B, B->FirstChild}));
    (void)A;
}

TEST(TreeLineImage, EntriesFollowTheVisibleSiblings) {
    TPaintTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    PLeanNode Only = Tree.AddChild(nullptr);
    TLineImage L;
    Tree.BuildLineImage(Only, L);
    // A lone top-level node has no siblings above or below it, so its single entry only reaches
    // right.
    EXPECT_EQ(L, (TLineImage{ltRight}));
    PLeanNode Second = Tree.AddChild(nullptr);
    PLeanNode Third = Tree.AddChild(nullptr);
    PLeanNode Child1 = Tree.AddChild(Second);
    PLeanNode Child2 = Tree.AddChild(Second);
    struct TCase {
        PLeanNode Node;
        TLineImage Expected;
    };
    // Among three top-level siblings, the first gets bottom-right, the middle top-down-right and
    // the last top-right. A child's first entry is top-down because its parent, Second, still has
    // a later sibling, Third.
    for (const TCase& C : std::vector<TCase>{{Only, {ltBottomRight}},
                                             {Second, {ltTopDownRight}},
                                             {Third, {ltTopRight}},
                                             {Child1, {ltTopDown, ltTopDownRight}},
                                             {Child2, {ltTopDown, ltTopRight}}}) {
        Tree.BuildLineImage(C.Node, L);
        EXPECT_EQ(L, C.Expected) << Tree.AbsoluteIndex(C.Node);
    }
    // Later siblings that are hidden do not count.
    Tree.SetNodeVisible(Third, false);
    // With Third hidden, Second is the last visible sibling, so its entry ends at top-right.
    // Child1's parent column then has nothing below it and becomes ltNone.
    Tree.BuildLineImage(Second, L);
    EXPECT_EQ(L, (TLineImage{ltTopRight}));
    Tree.BuildLineImage(Child1, L);
    EXPECT_EQ(L, (TLineImage{ltNone, ltTopDownRight}));
    // Without tree lines the entries stay empty; without the root level there is one less.
    Tree.SetPaint({}, {toShowTreeLines});
    Tree.BuildLineImage(Child1, L);
    EXPECT_EQ(L, (TLineImage{ltNone, ltNone}));
    // Tree lines come back but the root level is dropped, so Child2's image holds only its own
    // entry.
    Tree.SetPaint({toShowTreeLines}, {toShowRoot});
    Tree.BuildLineImage(Child2, L);
    EXPECT_EQ(L, (TLineImage{ltTopRight}));
    Tree.SetNodeSelected(Second, true);
    EXPECT_EQ(Tree.BuildLineImage(Child2, L), 1);
}

TEST(TreeLineImage, UnderTheExplorerLookAParentsOwnEntryIsLeftToItsGlyph) {
    TPaintTree Tree;
    Tree.SetAuto({}, {toAutoSort});
    PLeanNode Parent = Tree.AddChild(nullptr);
    PLeanNode Leaf = Tree.AddChild(nullptr);
    PLeanNode Child = Tree.AddChild(Parent);
    PLeanNode Grandchild = Tree.AddChild(Child);
    (void)Grandchild;
    struct TCase {
        PLeanNode Node;
        TLineImage Classic, Explorer;
    };
    // Under the explorer look, a node with children (Parent, Child) loses the line entry for its
    // own level. The leaf and the ancestor column of Child keep their classic entries.
    for (const TCase& C : std::vector<TCase>{{Parent, {ltBottomRight}, {ltNone}},
                                             {Leaf, {ltTopRight}, {ltTopRight}},
                                             {Child, {ltTopDown, ltTopRight}, {ltTopDown, ltNone}}}) {
        for (bool Explorer : {false, true}) {
            // DoStateChange takes the states to enter first and the states to leave second. Each
            // case is run once without the explorer theme and once with it.
            if (Explorer)
                Tree.DoStateChange({tsUseExplorerTheme});
            else
                Tree.DoStateChange({}, {tsUseExplorerTheme});
            TLineImage L;
            Tree.BuildLineImage(C.Node, L);
            EXPECT_EQ(L, Explorer ? C.Explorer : C.Classic) << Tree.AbsoluteIndex(C.Node) << " " << Explorer;
        }
    }
}

TEST(TreeCheckImages, IndexTable) {
    TPaintTree Tree;
    struct TCase {
        TCheckType Type;
        TCheckState State;
        bool Enabled;
        int Expected;
    };
    // The expected indexes differ with type, state and enabled. For example, a pressed checked
    // checkbox gives 15 when enabled and 16 when disabled, and ctNone gives -1, meaning no image.
    for (const TCase& C : std::vector<TCase>{{ctCheckBox, csUncheckedNormal, true, 9},
                                             {ctCheckBox, csCheckedNormal, true, 13},
                                             {ctTriStateCheckBox, csMixedNormal, true, 17},
                                             {ctCheckBox, csCheckedPressed, true, 15},
                                             {ctCheckBox, csCheckedPressed, false, 16},
                                             {ctRadioButton, csUncheckedNormal, true, 1},
                                             {ctRadioButton, csCheckedNormal, false, 8},
                                             {ctButton, csUncheckedNormal, true, 21},
                                             {ctButton, csMixedPressed, true, 19},
                                             {ctNone, csCheckedNormal, true, -1}})
        EXPECT_EQ(Tree.CheckImageIndexFor(nullptr, C.Type, C.State, C.Enabled), C.Expected)
            << int(C.Type) << " " << int(C.State);
    // A node's own hot state: one more.
    PLeanNode Node = Tree.AddChild(nullptr);
    Node->CheckType = ctCheckBox;
    // Setting FCurrentHotNode directly makes Node hot. The arguments passed are ctNone and
    // unchecked-normal, yet the result follows the node's own CheckType: the unchecked-normal
    // checkbox index 9 plus one for hot gives 10.
    Tree.FCurrentHotNode = Node;
    EXPECT_EQ(Tree.CheckImageIndexFor(Node, ctNone, csUncheckedNormal, true), 10);
    // A pressed unchecked checkbox gives 11, with no extra step added for hot.
    Node->CheckState = csUncheckedPressed;
    EXPECT_EQ(Tree.CheckImageIndexFor(Node, ctNone, csUncheckedNormal, true), 11); // pressed wins over hot
    // Every kind's set has the 25 images the table indexes.
    for (TCheckImageKind Kind : {ckLightCheck, ckDarkCheck, ckFlat, ckSystemDefault, ckSystemFlat})
        EXPECT_EQ(CheckImageSet(Kind)->Count(), 25);
    // The custom kind has no built-in set; its images come from the list given to
    // SetCustomCheckImages.
    EXPECT_EQ(CheckImageSet(ckCustom), nullptr);
}

TEST(TreeRowGeometry, ImagesAndButtonsSitOnTheCentreLine) {
    TPaintTree Tree;
    PLeanNode Node = Tree.AddChild(nullptr);
    struct TCase {
        TLTNodeAlignment Alignment;
        Byte Align;
        int RowHeight;
        int VAlign, ButtonY;
    };
    // In every case ButtonY = VAlign - 5. Proportional alignment scales Align as a percent of the
    // row: 50 of 18 gives 9, and 50 of 40 gives 20. From-top uses Align as-is, even in an 18-pixel
    // row. From-bottom measures up from the row's bottom: 30 - 5 = 25.
    for (const TCase& C : std::vector<TCase>{{naProportional, 50, 18, 9, 4},
                                             {naProportional, 50, 40, 20, 15},
                                             {naFromTop, 50, 18, 50, 45},
                                             {naFromTop, 50, 80, 50, 45},
                                             {naFromBottom, 5, 30, 25, 20}}) {
        Tree.SetNodeAlignment(C.Alignment);
        Node->Align = C.Align;
        int VAlign = 0, ButtonY = 0;
        Tree.ComputeNodeAlignment(Node, C.RowHeight, false, false, VAlign, ButtonY);
        EXPECT_EQ(VAlign, C.VAlign) << int(C.Alignment) << " " << C.RowHeight;
        EXPECT_EQ(ButtonY, C.ButtonY) << int(C.Alignment) << " " << C.RowHeight;
    }
}

// ---- Clipboard formats and accessibility -----------------------------------------------------------

class TPlainTree : public TBaseLeanTree {
    // DECLARE_CLASS gives each test class its own StaticClass, which is the key the format
    // registry is queried with.
    DECLARE_CLASS(TPlainTree, TBaseLeanTree)
public:
    using TBaseLeanTree::TBaseLeanTree;
};

class TOwnStringTree : public TLeanStringTree {
    DECLARE_CLASS(TOwnStringTree, TLeanStringTree)
public:
    using TLeanStringTree::TLeanStringTree;
};

TEST(TreeClipboardFormats, StringTreesOfferTheirFormatsInOrder) {
    TOwnStringTree Strings(nullptr); // registers the formats
    std::vector<String> Names;
    // Each format id the registry lists for the class is looked up again to read its description,
    // so the order checked below is the registry's order.
    for (TClipboardFormat F : GlobalFormatList().EnumerateFormats(TOwnStringTree::StaticClass()))
        Names.push_back(GlobalFormatList().FindFormat(F)->Description);
    EXPECT_EQ(Names,
              (std::vector<String>{u"Lean Tree Data", u"HTML Format", u"Rich Text Format Without Objects",
                                   u"Rich Text Format", u"CSV", u"Unicode text", u"Plain text"}));
    // The plain tree class is offered just one format. That is why adding "Lean Tree Data" to it
    // succeeds while "Rich Text Format" fails.
    EXPECT_EQ(GlobalFormatList().EnumerateFormats(TPlainTree::StaticClass()).size(), 1u);
    // The lowercase name finds the entry described as "CSV", so name lookup ignores case.
    ASSERT_NE(GlobalFormatList().FindFormat(String(u"csv")), nullptr);
    EXPECT_EQ(GlobalFormatList().FindFormat(String(u"csv"))->Description, u"CSV");

    TPlainTree Plain(nullptr);
    // Add returns -1 for a name the tree's class is not offered and an index of zero or more
    // otherwise.
    EXPECT_EQ(Plain.ClipboardFormats()->Add(u"Rich Text Format"), -1);
    EXPECT_GE(Plain.ClipboardFormats()->Add(u"Lean Tree Data"), 0);
    EXPECT_GE(Strings.ClipboardFormats()->Add(u"Rich Text Format"), 0);
    // Adding a name that is already present, or a name that no format has, leaves the list at one
    // entry.
    Strings.ClipboardFormats()->Add(u"Rich Text Format");
    Strings.ClipboardFormats()->Add(u"No Such Format");
    EXPECT_EQ(Strings.ClipboardFormats()->Count(), 1);
    // Only the allowed names are offered.
    const auto Offered =
        GlobalFormatList().EnumerateFormats(TOwnStringTree::StaticClass(), Strings.ClipboardFormats());
    ASSERT_EQ(Offered.size(), 1u);
    EXPECT_EQ(Offered[0], RtfFormat);
    TStringList None;
    EXPECT_TRUE(GlobalFormatList().EnumerateFormats(TOwnStringTree::StaticClass(), &None).empty());
    const std::size_t Before = GlobalFormatList().Entries().size();
    // Registering again for a class that is already registered adds no entry.
    RegisterStandardTreeFormat(0, TPlainTree::StaticClass(), 10);
    EXPECT_EQ(GlobalFormatList().Entries().size(), Before);
}

// An accessible object that returns the name it was built with. The test compares the shared
// pointers themselves to tell which object a call returned.
struct TNamed : IAccessible {
    String N;
    explicit TNamed(String AName) : N(std::move(AName)) {}
    String Name() override { return N; }
};

// Returns whatever Answer holds at call time, whatever tree is passed, so a test can change a
// registered provider's reply afterwards.
struct TProvider : ILTAccessibleProvider {
    std::shared_ptr<IAccessible> Answer;
    explicit TProvider(std::shared_ptr<IAccessible> A) : Answer(std::move(A)) {}
    std::shared_ptr<IAccessible> CreateIAccessible(TBaseLeanTree*) override { return Answer; }
};

TEST(TreeAccessibility, ProvidersAreAskedLastFirstForItems) {
    TLTAccessibilityFactory Factory;
    TPlainTree Tree(nullptr);
    auto A = std::make_shared<TNamed>(u"a"), B = std::make_shared<TNamed>(u"b");
    auto Own = std::make_shared<TNamed>(u"own"), Item = std::make_shared<TNamed>(u"item");
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), nullptr);
    TProvider First(A), Second(B), Silent(nullptr);
    // Registering the same provider twice keeps only one entry.
    Factory.RegisterAccessibleProvider(&First);
    Factory.RegisterAccessibleProvider(&First);
    EXPECT_EQ(Factory.ProviderCount(), 1);
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), A); // the tree's own object
    Factory.RegisterAccessibleProvider(&Second);
    // The tree's own object does not win over a provider's reply: the most recently registered
    // provider, Second, still answers.
    Tree.SetAccessible(Own);
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), B);
    Second.Answer = nullptr;
    // When the latest provider replies nullptr, the factory falls back to the one registered
    // before it.
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), A);
    // An item object the tree holds is the answer.
    Tree.SetAccessibleItem(Item);
    // Once the tree holds an item object, that object is returned even though both providers would
    // reply.
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), Item);
    EXPECT_EQ(Factory.CreateIAccessible(nullptr), nullptr);
    Factory.UnRegisterAccessibleProvider(&First);
    Factory.UnRegisterAccessibleProvider(&Second);
    // With both providers gone and the item object still set, the factory returns nothing.
    EXPECT_EQ(Factory.CreateIAccessible(&Tree), nullptr);
    (void)Silent;
}

} // namespace

TEST(TreeImageLists, AChangedListRepaintsAndAFreedOneLeavesTheTree) {
    // Counts the tree's repaints.
    struct TCountingTree : TTestTree {
        int Repaints = 0;
        // Counts each repaint request before passing it on to the base implementation.
        void Invalidate() override {
            ++Repaints;
            TTestTree::Invalidate();
        }
    };
    struct TCase {
        const char* Name;
        std::function<void(TCountingTree&, TCustomImageList*)> Set;
        std::function<TCustomImageList*(TCountingTree&)> Get;
        // The header case sets this to false, so the repaint count is not checked for it.
        bool TreeRepaints = true; // the header repaints only itself
    };
    const TCase Cases[] = {
        {"images", [](TCountingTree& T, TCustomImageList* L) { T.SetImages(L); },
         [](TCountingTree& T) { return T.Images(); }},
        {"state images", [](TCountingTree& T, TCustomImageList* L) { T.SetStateImages(L); },
         [](TCountingTree& T) { return T.StateImages(); }},
        {"custom check images",
         [](TCountingTree& T, TCustomImageList* L) {
             T.SetCheckImageKind(ckCustom);
             T.SetCustomCheckImages(L);
         },
         [](TCountingTree& T) { return T.CustomCheckImages(); }},
        {"header images", [](TCountingTree& T, TCustomImageList* L) { T.Header()->SetImages(L); },
         [](TCountingTree& T) { return T.Header()->Images(); }, false},
    };
    for (const TCase& C : Cases) {
        TCountingTree Tree;
        // The list is freed while the tree still refers to it, so each property must hear of the
        // deletion and read back nullptr afterwards.
        auto* List = new TCustomImageList(16, 16);
        C.Set(Tree, List);
        ASSERT_EQ(C.Get(Tree), List) << C.Name;
        const int Before = Tree.Repaints;
        TBitmap Picture(16, 16);
        // Adding an image changes the list, and the tree must answer with at least one Invalidate.
        List->Add(&Picture, nullptr);
        if (C.TreeRepaints) {
            EXPECT_GT(Tree.Repaints, Before) << C.Name << ": a changed list repaints";
        }
        delete List;
        EXPECT_EQ(C.Get(Tree), nullptr) << C.Name;
    }
    // The custom check images take the system's with them.
    TCountingTree Tree;
    auto* Checks = new TCustomImageList(16, 16);
    Tree.SetCheckImageKind(ckCustom);
    Tree.SetCustomCheckImages(Checks);
    delete Checks;
    // Freeing the custom check list also resets the check kind to the system default and switches
    // to that kind's built-in set.
    EXPECT_EQ(Tree.CheckImageKind(), ckSystemDefault);
    EXPECT_EQ(Tree.CheckImages(), CheckImageSet(ckSystemDefault));

    // One list behind two properties: dropping it from one keeps the other told.
    auto* Shared = new TCustomImageList(16, 16);
    // The same list sits behind Images and StateImages. Clearing StateImages must not stop Images
    // from hearing that the list was freed, so Images must read nullptr after the delete.
    Tree.SetImages(Shared);
    Tree.SetStateImages(Shared);
    Tree.SetStateImages(nullptr);
    delete Shared;
    EXPECT_EQ(Tree.Images(), nullptr);

    // A freed header popup menu must likewise leave the header's PopupMenu reading nullptr.
    auto* Menu = new TPopupMenu(nullptr);
    Tree.Header()->SetPopupMenu(Menu);
    delete Menu;
    EXPECT_EQ(Tree.Header()->PopupMenu(), nullptr);
}
