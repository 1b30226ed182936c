// Check states set as a user sets them: tri-state boxes pass a state to their children and take
// what the children end up with; radio buttons switch their siblings off.

#include "TreeTestSupport.h"

#include "platform/gui/ImgList.h"

namespace {

struct TChecksFixture {
    TTestTree Tree;
    PLeanNode Parent, A, B, C;
    std::vector<PLeanNode> Checking, Checked;
    TChecksFixture() {
        // Removing auto-sort keeps the children in the order A, B, C as added, which the expected
        // event orders below depend on.
        Tree.SetAuto({}, {toAutoSort});
        Parent = Tree.AddChild(nullptr);
        A = Tree.AddChild(Parent);
        B = Tree.AddChild(Parent);
        C = Tree.AddChild(Parent);
        Parent->CheckType = ctTriStateCheckBox;
        A->CheckType = ctCheckBox;
        B->CheckType = ctTriStateCheckBox;
        C->CheckType = ctCheckBox;
        // This handler leaves Allowed untouched, so every change goes through; tests that refuse a
        // node replace it.
        Tree.OnChecking = [this](TBaseLeanTree*, PLeanNode Node, TCheckState&, bool&) {
            Checking.push_back(Node);
        };
        Tree.OnChecked = [this](TBaseLeanTree*, PLeanNode Node) { Checked.push_back(Node); };
    }
};

TEST(TreeCheckStates, TriStateParentPassesItsStateToItsChildren) {
    TChecksFixture F;
    F.Tree.SetCheckState(F.Parent, csCheckedNormal);
    for (PLeanNode Node : {F.Parent, F.A, F.B, F.C})
        EXPECT_EQ(Node->CheckState, csCheckedNormal);
    // Going down, each child reports its change before the parent, and a state passed down is
    // still counted once per node.
    EXPECT_EQ(F.Checked, (std::vector<PLeanNode>{F.A, F.B, F.C, F.Parent}));
    EXPECT_EQ(F.Tree.CheckedCount(), 4);
    EXPECT_FALSE(F.Tree.TreeStates().Contains(tsCheckPropagation));
    F.Tree.ClearChecked();
    EXPECT_EQ(F.Tree.CheckedCount(), 0);
}

TEST(TreeCheckStates, RefusedChildLeavesTheParentMixed) {
    TChecksFixture F;
    // B is refused while A and C take the check, so the parent ends with one unchecked child and
    // turns mixed.
    F.Tree.OnChecking = [&](TBaseLeanTree*, PLeanNode Node, TCheckState&, bool& Allowed) {
        Allowed = Node != F.B;
    };
    F.Tree.SetCheckState(F.Parent, csCheckedNormal);
    EXPECT_EQ(F.A->CheckState, csCheckedNormal);
    EXPECT_EQ(F.B->CheckState, csUncheckedNormal);
    EXPECT_EQ(F.Parent->CheckState, csMixedNormal);
    // Without tracking only the node itself changes.
    TChecksFixture G;
    // The second set of SetAuto removes options, so this tree lacks tri-state tracking and its
    // children stay unchecked.
    G.Tree.SetAuto({}, {toAutoTristateTracking});
    G.Tree.SetCheckState(G.Parent, csCheckedNormal);
    EXPECT_EQ(G.A->CheckState, csUncheckedNormal);
    EXPECT_EQ(G.Parent->CheckState, csCheckedNormal);
}

TEST(TreeCheckStates, RadioButtonSwitchesItsSiblingsOffSilently) {
    TChecksFixture F;
    for (PLeanNode Node : {F.A, F.B, F.C})
        Node->CheckType = ctRadioButton;
    // Assigning the field directly raises no event, so A's check is not recorded in Checking.
    F.A->CheckState = csCheckedNormal;
    F.Tree.SetCheckState(F.C, csCheckedNormal);
    EXPECT_EQ(F.A->CheckState, csUncheckedNormal);
    EXPECT_EQ(F.C->CheckState, csCheckedNormal);
    // Only the clicked node is asked; the sibling A is switched off without an OnChecking call.
    EXPECT_EQ(F.Checking, (std::vector<PLeanNode>{F.C}));
    // A disabled node keeps its state.
    F.Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
        States.Include(ivsDisabled);
    };
    PLeanNode Off = F.Tree.AddChild(nullptr);
    F.Tree.ValidateNode(Off, false);
    Off->CheckType = ctCheckBox;
    F.Tree.SetCheckState(Off, csCheckedNormal);
    EXPECT_EQ(Off->CheckState, csUncheckedNormal);
}

TEST(TreeCheckStates, ParentFollowsWhatItsChildrenHold) {
    // Each case sets A, B and C directly, gives A the state Set, and expects the parent's state
    // from all three. For example, case two makes A unchecked with B checked and C unchecked, so
    // the parent is mixed; case three checks A next to two checked siblings, so the parent is
    // checked.
    struct TCase {
        TCheckState A, B, C;
        TCheckState Set; // given to A
        TCheckState Parent;
    };
    const TCase Cases[] = {
        {csCheckedNormal, csUncheckedNormal, csUncheckedNormal, csUncheckedNormal, csUncheckedNormal},
        {csCheckedNormal, csCheckedNormal, csUncheckedNormal, csUncheckedNormal, csMixedNormal},
        {csUncheckedNormal, csCheckedNormal, csCheckedNormal, csCheckedNormal, csCheckedNormal},
        {csCheckedNormal, csMixedNormal, csUncheckedNormal, csUncheckedNormal, csMixedNormal},
        {csUncheckedNormal, csUncheckedNormal, csUncheckedNormal, csCheckedNormal, csMixedNormal},
    };
    for (const TCase& Case : Cases) {
        TChecksFixture F;
        F.A->CheckState = Case.A;
        F.B->CheckState = Case.B;
        F.C->CheckState = Case.C;
        F.Tree.SetCheckState(F.A, Case.Set);
        EXPECT_EQ(F.A->CheckState, Case.Set);
        EXPECT_EQ(F.Parent->CheckState, Case.Parent) << int(Case.A) << int(Case.B) << int(Case.C);
        // Going up, the parent's event comes before the child's, unlike the order when a state
        // goes down.
        EXPECT_EQ(F.Checked, (std::vector<PLeanNode>{F.Parent, F.A}));
    }
    // A parent that refuses its new state keeps it, and the child's change is not reported.
    TChecksFixture F;
    F.Tree.OnChecking = [&](TBaseLeanTree*, PLeanNode Node, TCheckState&, bool& Allowed) {
        // Refusing the parent cancels the whole step: A still shows checked, yet neither node's
        // OnChecked fires.
        Allowed = Node != F.Parent;
    };
    F.Tree.SetCheckState(F.A, csCheckedNormal);
    EXPECT_EQ(F.A->CheckState, csCheckedNormal);
    EXPECT_EQ(F.Parent->CheckState, csUncheckedNormal);
    EXPECT_TRUE(F.Checked.empty());
}

TEST(TreeCheckStates, FollowingStateOfEachType) {
    struct TCase {
        TCheckType Type;
        TCheckState From, To;
    };
    const TCase Cases[] = {
        {ctCheckBox, csUncheckedNormal, csCheckedNormal},
        {ctCheckBox, csCheckedNormal, csUncheckedNormal},
        {ctTriStateCheckBox, csMixedNormal, csCheckedNormal},
        {ctCheckBox, csCheckedPressed, csCheckedNormal},
        {ctRadioButton, csCheckedNormal, csCheckedNormal},
        {ctRadioButton, csUncheckedNormal, csCheckedNormal},
        {ctButton, csUncheckedNormal, csUncheckedNormal},
    };
    TTestTree Tree;
    for (const TCase& Case : Cases)
        EXPECT_EQ(Tree.FollowingCheckState(Case.Type, Case.From), Case.To) << int(Case.Type);
    // A pressed state is the next enum value after its normal state. PressedCheckState and
    // NormalCheckState each leave a state already of their kind as it is.
    for (TCheckState State : {csUncheckedNormal, csCheckedNormal, csMixedNormal}) {
        const TCheckState Pressed = TBaseLeanTree::PressedCheckState(State);
        EXPECT_EQ(static_cast<int>(Pressed), static_cast<int>(State) + 1);
        EXPECT_EQ(TBaseLeanTree::PressedCheckState(Pressed), Pressed);
        EXPECT_EQ(TBaseLeanTree::NormalCheckState(Pressed), State);
        EXPECT_EQ(TBaseLeanTree::NormalCheckState(State), State);
    }
    // A read-only tree refuses every change.
    TChecksFixture F;
    // Read-only mode is set through the misc options; it refuses the change even though nothing
    // else blocks it.
    F.Tree.SetMisc({toReadOnly});
    F.Tree.SetCheckState(F.A, csCheckedNormal);
    EXPECT_EQ(F.A->CheckState, csUncheckedNormal);
}

} // namespace

namespace {

// A tree that decides its tri-state parents itself, or hands them to the inherited rule.
struct TOwnParentCheckTree : TTestTree {
    // Inherited selects the base rule; otherwise the fixed Answer is returned. Asked records the
    // child and the new state of each call.
    bool Inherited = false;
    bool Answer = false;
    std::vector<std::pair<PLeanNode, TCheckState>> Asked;
    bool ReevaluateParentCheck(PLeanNode Node, TCheckState NewCheckState) override {
        Asked.emplace_back(Node, NewCheckState);
        return Inherited ? TTestTree::ReevaluateParentCheck(Node, NewCheckState) : Answer;
    }
};

} // namespace

TEST(TreeCheckStates, ADescendantDecidesTheTriStateParent) {
    // The same set-up runs once with the fixed answer false and once with the base rule.
    for (const bool Inherited : {false, true}) {
        TOwnParentCheckTree Tree;
        Tree.SetAuto({}, {toAutoSort});
        Tree.Inherited = Inherited;
        PLeanNode Parent = Tree.AddChild(nullptr);
        PLeanNode A = Tree.AddChild(Parent);
        PLeanNode B = Tree.AddChild(Parent);
        Parent->CheckType = ctTriStateCheckBox;
        A->CheckType = B->CheckType = ctCheckBox;
        std::vector<PLeanNode> Checked;
        Tree.OnChecked = [&](TBaseLeanTree*, PLeanNode Node) { Checked.push_back(Node); };
        Tree.SetCheckState(A, csCheckedNormal);
        // The tree is asked once, for the clicked child A and its new state, not for the parent.
        ASSERT_EQ(Tree.Asked.size(), 1u) << Inherited;
        EXPECT_EQ(Tree.Asked[0].first, A);
        EXPECT_EQ(Tree.Asked[0].second, csCheckedNormal);
        EXPECT_EQ(A->CheckState, csCheckedNormal);
        if (Inherited) {
            // The inherited rule sets the parent from its children, as a click of its own.
            EXPECT_EQ(Parent->CheckState, csMixedNormal);
            EXPECT_EQ(Checked, (std::vector<PLeanNode>{Parent, A}));
        } else {
            // Its refusal leaves the parent as it was, and is the child's answer: no checked event.
            EXPECT_EQ(Parent->CheckState, csUncheckedNormal);
            EXPECT_TRUE(Checked.empty());
        }
        EXPECT_FALSE(Tree.TreeStates().Contains(tsCheckPropagation));
    }
}

namespace {

class TOwnChecksTree : public TTestTree {
public:
    TCustomImageList* Own = nullptr;
    // For ckDarkTick this tree returns its own list, which may be null; every other kind goes to
    // the base class.
    TCustomImageList* CheckImagesOfKind(TCheckImageKind Kind) const override {
        return Kind == ckDarkTick ? Own : TTestTree::CheckImagesOfKind(Kind);
    }
};

} // namespace

TEST(TreeCheckStates, TheListInUseIsTheTreesAnswerForItsKind) {
    TImageList Own(nullptr);
    TImageList Custom(nullptr);
    TOwnChecksTree Tree;
    Tree.Own = &Own;
    Tree.SetCustomCheckImages(&Custom);
    // Before any kind is set, CheckImages matches the list for ckSystemDefault, and that list is
    // not null.
    EXPECT_EQ(Tree.CheckImages(), Tree.CheckImagesOfKind(ckSystemDefault));
    EXPECT_NE(Tree.CheckImages(), nullptr);
    Tree.SetCheckImageKind(ckDarkTick);
    EXPECT_EQ(Tree.CheckImages(), &Own);
    // A kind the tree has no list for takes the custom images.
    Tree.Own = nullptr;
    // With Own cleared, the dark-tick kind has no list of its own, and CheckImages falls back to
    // the custom images.
    EXPECT_EQ(Tree.CheckImages(), &Custom);
    Tree.SetCheckImageKind(ckCustom);
    EXPECT_EQ(Tree.CheckImages(), &Custom);
    Tree.SetCustomCheckImages(nullptr);
}
