// One tree's settings copied into another: every setting through its setter, no nodes.

#include "TreeTestSupport.h"

#include "platform/base/Exceptions.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Menus.h"

namespace {

TEST(TreeAssign, SettingsAreCopiedAndNodesAreNot) {
    // Neither sorts on its own, which would initialise the new nodes.
    TPlainTree Source;
    // Twelve bytes of data per node, a setting the assignment must carry over.
    Source.SetNodeDataSize(12);
    for (int I = 0; I < 3; ++I) {
        // Three initialised roots with one child each: six nodes in the source.
        PLeanNode Node = Source.AddChild(nullptr);
        Source.ValidateNode(Node, false);
        Source.AddChild(Node);
    }
    // Each setting below is set through its own setter and checked on the target after the
    // assignment.
    Source.SetIndent(30);
    Source.SetDefaultNodeHeight(22);
    Source.SetHintMode(hmTooltip);
    Source.SetHintAnimation(hatFade);
    Source.SetEmptyListMessage(u"Nothing here");
    Source.SetMisc({toEditable});
    Source.Header()->Columns()->Add()->SetWidth(70);
    Source.Font()->SetSize(14);
    Source.SetBevelKind(bkFlat);
    Source.SetBevelInner(bvNone);
    Source.SetBevelOuter(bvRaised);
    Source.SetBevelWidth(3);
    Source.SetBevelEdges({beTop});
    Source.SetCtl3D(false);
    Source.SetHotCursor(crHandPoint);
    Source.SetAutoScrollDelay(250);
    Source.SetDefaultPasteMode(amInsertAfter);
    Source.SetImeMode(imClose);
    Source.SetImeName(u"Latin");
    Source.SetBiDiMode(bdRightToLeft);
    Source.SetParentBiDiMode(false);

    TPlainTree Target;
    // The target starts with five initialised roots of its own, which the assignment must replace.
    for (int I = 0; I < 5; ++I)
        Target.ValidateNode(Target.AddChild(nullptr), false);
    Target.Assign(&Source);

    EXPECT_EQ(Target.NodeDataSize(), 12);
    // The root count is copied, but the three roots are new ones, uninitialised and childless.
    ASSERT_EQ(Target.RootNodeCount(), 3u);
    for (PLeanNode Node = Target.RootNode()->FirstChild; Node; Node = Node->NextSibling) {
        EXPECT_FALSE(Node->States.Contains(vsInitialized));
        EXPECT_EQ(Node->ChildCount, 0u);
    }
    EXPECT_EQ(Target.Indent(), 30u);
    EXPECT_EQ(Target.DefaultNodeHeight(), 22u);
    EXPECT_EQ(Target.HintMode(), hmTooltip);
    EXPECT_EQ(Target.HintAnimation(), hatFade);
    EXPECT_EQ(Target.EmptyListMessage(), u"Nothing here");
    EXPECT_TRUE(Target.TreeOptions()->MiscOptions().Contains(toEditable));
    ASSERT_EQ(Target.Header()->ColumnCount(), 1);
    EXPECT_EQ(Target.Header()->Columns()->Items(0)->Width(), 70);
    EXPECT_EQ(Target.Font()->Size(), 14);
    EXPECT_EQ(Target.BevelKind(), bkFlat);
    EXPECT_EQ(Target.BevelInner(), bvNone);
    EXPECT_EQ(Target.BevelOuter(), bvRaised);
    EXPECT_EQ(Target.BevelWidth(), 3);
    EXPECT_EQ(Target.BevelEdges(), TBevelEdges{beTop});
    EXPECT_FALSE(Target.Ctl3D());
    // ParentCtl3D was never set on the source, yet after Ctl3D is copied the target reports it as
    // false.
    EXPECT_FALSE(Target.ParentCtl3D());
    EXPECT_EQ(Target.HotCursor(), crHandPoint);
    EXPECT_EQ(Target.AutoScrollDelay(), 250u);
    EXPECT_EQ(Target.DefaultPasteMode(), amInsertAfter);
    EXPECT_EQ(Target.ImeMode(), imClose);
    EXPECT_EQ(Target.ImeName(), u"Latin");
    EXPECT_EQ(Target.BiDiMode(), bdRightToLeft);
    EXPECT_FALSE(Target.ParentBiDiMode());
    EXPECT_EQ(CheckTreeInvariants(Target), "");
    // The source keeps its nodes.
    EXPECT_EQ(Source.TotalCount(), 6u);
}

TEST(TreeAssign, ACopiedHeaderMenuIsLetGoWhenItGoes) {
    TPlainTree Source;
    TPlainTree Target;
    {
        // The menu lives only inside this block; both headers point at it until it is destroyed.
        TPopupMenu Menu(nullptr);
        Source.Header()->SetPopupMenu(&Menu);
        Target.Header()->Assign(Source.Header());
        EXPECT_EQ(Target.Header()->PopupMenu(), &Menu);
    }
    // The copy holds the menu as its own setting does: told when the menu is freed.
    EXPECT_EQ(Source.Header()->PopupMenu(), nullptr);
    EXPECT_EQ(Target.Header()->PopupMenu(), nullptr);
}

TEST(TreeAssign, WhatATreeCannotTakeIsRefused) {
    TTestTree Source;
    TFont Font;
    struct TCase {
        const char* Name;
        bool ReadOnly;
        TPersistent* From;
    };
    // Two cases: a target made read-only that takes a tree, and a source that is a font rather
    // than a tree.
    const TCase Cases[] = {
        {"a read-only tree", true, &Source},
        {"something that is no tree", false, &Font},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTestTree Target;
        Target.SetIndent(11);
        if (C.ReadOnly) Target.SetMisc({toReadOnly});
        // Both raise EConvertError and leave the target's indent as it was.
        EXPECT_THROW(Target.Assign(C.From), EConvertError);
        EXPECT_EQ(Target.Indent(), 11u);
    }
}

} // namespace
