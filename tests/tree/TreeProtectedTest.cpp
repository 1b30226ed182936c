// The tree's protected steps that descendants may replace (drop mode and effect, the
// right-to-left shift, skipping a stream chunk, the canvas font hook), the editing calls with
// their delay and editor placement, and the published properties with their defaults.

#include "ScreenTestSupport.h"

#include "platform/base/Streams.h"
#include "platform/base/TypeInfo.h"
#include "support/TestDriver.h"
#include "tree/LeanTreeHint.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

// Exposes protected members of TBaseLeanTree as public through using declarations, so the tests
// can call them directly; the constructors are inherited unchanged.
class TStepTree : public TLeanStringTree {
public:
    using TBaseLeanTree::Animate;
    using TBaseLeanTree::ComputeDropMode;
    using TBaseLeanTree::DefaultDropEffect;
    using TBaseLeanTree::NodeHasImage;
    using TBaseLeanTree::RightToLeftShift;
    using TBaseLeanTree::StartTimer;
    using TLeanStringTree::TLeanStringTree;
};

// An editor that records what the tree asks of it.
class TRecordingEditor : public ILTEditLink {
public:
    // Starts as a 10 by 10 rectangle that the tree overwrites through SetBounds; the edit test
    // reads it to see where the tree placed the editor, and resets it between edits so a value
    // left from an earlier edit cannot pass a later check.
    TRect Bounds{0, 0, 10, 10};
    // Counts BeginEdit calls over the editor's whole life: 1 after the first accepted EditNode, 2
    // after the right-aligned edit, 3 after the edit started by the timer.
    int Begun = 0;
    // Accepts every edit, so a refused EditNode can only come from the tree's own checks or from
    // OnEditing.
    bool BeginEdit() override {
        ++Begun;
        return true;
    }
    bool CancelEdit() override { return true; }
    bool EndEdit() override { return true; }
    bool PrepareEdit(TBaseLeanTree*, PLeanNode, TColumnIndex) override { return true; }
    TRect GetBounds() override { return Bounds; }
    void ProcessMessage(TMessage&) override {}
    void SetBounds(TRect R) override { Bounds = R; }
};

} // namespace

// The source is the tree itself in the first four cases and a different tree (or none) in the
// rest; keys and the allowed mask pick among copy, move and link.
TEST(TreeProtected, DefaultDropEffectFollowsSourceAndKeys) {
    TStepTree Tree(nullptr), Other(nullptr);
    constexpr int Copy = DROPEFFECT_COPY, Move = DROPEFFECT_MOVE, Link = DROPEFFECT_LINK;
    struct TCase {
        TBaseLeanTree* Source;
        TShiftState Shift;
        int Allowed;
        int Expected;
    };
    // Within the tree, no key means move, Ctrl means copy, and Ctrl+Shift means link only while
    // link is allowed, otherwise move stays. From another tree, no key means copy, Shift means
    // move, Alt means link, and Alt+Ctrl means copy. With no source and only move allowed, the
    // result is move.
    const TCase Cases[] = {
        {&Tree, {}, Copy | Move, Move},
        {&Tree, {ssCtrl}, Copy | Move, Copy},
        {&Tree, {ssCtrl, ssShift}, Copy | Move | Link, Link},
        {&Tree, {ssCtrl, ssShift}, Copy | Move, Move}, // link not allowed: the source's choice stays
        {&Other, {}, Copy | Move, Copy},
        {nullptr, {}, Move, Move},
        {&Other, {ssShift}, Copy | Move, Move},
        {&Other, {ssAlt}, Copy | Link, Link},
        {&Other, {ssAlt, ssCtrl}, Copy | Link, Copy},
    };
    // The failure message prints the allowed mask and whether the source was the tree itself,
    // which tells the cases apart.
    for (const TCase& C : Cases)
        EXPECT_EQ(Tree.DefaultDropEffect(C.Source, C.Shift, {0, 0}, C.Allowed), C.Expected)
            << "allowed " << C.Allowed << " source " << (C.Source == &Tree);
}

// The row spans y 36 to 54, 18 pixels high, so its midpoint is 45: y 40 over the indent lies in
// the upper half (dmAbove), while y 45 already counts as the lower half (dmBelow).
TEST(TreeProtected, ComputeDropModeByHitAndOptions) {
    TStepTree Tree(nullptr);
    PLeanNode Node = Tree.AddChild(nullptr);
    const TRect Row{0, 36, 200, 54};
    struct TCase {
        THitPositions Hit;
        bool ReportMode;
        bool DropMark;
        int Y;
        TDropMode Expected;
    };
    const TCase Cases[] = {
        {{hiOnItem, hiOnItemLabel}, false, true, 40, dmOnNode},
        {{hiOnItem, hiOnItemIndent}, false, true, 40, dmAbove},
        {{hiOnItem, hiOnItemIndent}, false, true, 45, dmBelow},
        {{hiOnItem, hiOnItemIndent}, false, false, 40, dmOnNode},
        {{hiOnItem, hiOnItemRight}, true, true, 40, dmNowhere}, // empty part of a row in report mode
        {{hiOnItem, hiOnNormalIcon}, true, true, 40, dmOnNode},
    };
    // One tree serves every case, so each case sets both report mode and the drop mark explicitly;
    // otherwise an earlier case's options would carry over.
    for (const TCase& C : Cases) {
        auto* Options = Tree.TreeOptions();
        TLTMiscOptions Misc = Options->MiscOptions();
        C.ReportMode ? Misc.Include(toReportMode) : Misc.Exclude(toReportMode);
        Options->SetMiscOptions(Misc);
        TLTPaintOptions Paint = Options->PaintOptions();
        C.DropMark ? Paint.Include(toShowDropmark) : Paint.Exclude(toShowDropmark);
        Options->SetPaintOptions(Paint);
        THitInfo Hit{Node, C.Hit, ColumnNone};
        // A copy of Row, since ComputeDropMode takes the rectangle by reference and could change
        // it for the next case.
        TRect R = Row;
        EXPECT_EQ(Tree.ComputeDropMode({10, C.Y}, Hit, R), C.Expected) << C.Y << " report " << C.ReportMode;
        EXPECT_EQ(Hit.HitNode, C.Expected == dmNowhere ? nullptr : Node);
    }
}

// A node not yet initialised is initialised before its image is asked for: the image handler
// may rely on what the initialisation gave the node.
TEST(TreeProtected, AskingForANodesImageInitialisesTheNodeFirst) {
    TStepTree Tree(nullptr);
    TCustomImageList Images(16, 16);
    Tree.SetImages(&Images);
    std::set<PLeanNode> Initialised;
    Tree.OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates&) {
        Initialised.insert(Node);
    };
    // The index is 0 only for nodes the init handler has already seen, so a true result proves the
    // initialisation ran before the image was asked for.
    Tree.OnGetImageIndex = [&](TBaseLeanTree*, PLeanNode Node, TLTImageKind, TColumnIndex, bool&,
                               int& Index) { Index = Initialised.count(Node) ? 0 : -1; };
    // Unsorted: a sort initialises every node it orders.
    Tree.TreeOptions()->SetAutoOptions(Tree.TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
    // Creates two root nodes without initialising them.
    Tree.SetRootNodeCount(2);
    PLeanNode Node = Tree.GetFirstNoInit();
    ASSERT_TRUE(Node);
    ASSERT_FALSE(Node->States.Contains(vsInitialized));
    EXPECT_TRUE(Tree.NodeHasImage(Node, ikNormal, ColumnNone));
    EXPECT_TRUE(Node->States.Contains(vsInitialized));
}

// The stream holds two chunk headers of tag and size; the first, tag 1 with size 4, is followed by
// four payload bytes.
TEST(TreeProtected, SkipNodeChunkNeedsAnAnchor) {
    TStepTree Tree(nullptr);
    TMemoryStream Stream;
    const std::uint32_t Chunks[] = {1, 4, 0xAAAAAAAA, 2, 4, 0};
    Stream.WriteBuffer(Chunks, sizeof(Chunks));
    Stream.SetPosition(0);
    // Skipping reads the 4-byte tag and 4-byte size, then skips the 4 payload bytes: 4 + 4 + 4 =
    // 12.
    Tree.SkipNodeChunk(&Stream);
    EXPECT_EQ(Stream.Position(), 12);
    try {
        // The next header has tag 2, which is not an anchor, so the skip raises with help context
        // 2005 instead of skipping.
        Tree.SkipNodeChunk(&Stream);
        FAIL() << "a chunk that is not a node anchor is corrupt data";
    } catch (const ELeanTreeError& E) {
        EXPECT_EQ(E.HelpContext(), 2005);
        EXPECT_EQ(E.Message(), u"Stream data corrupt. A node's anchor chunk is missing.");
    }
}

// Passed counts calls of the font's own OnChange handler, which was set before the hook; after
// hooking, a font change must both set FontChanged and still reach that handler.
TEST(TreeProtected, CanvasFontChangesAreSeenAndPassedOn) {
    TStepTree Tree(nullptr);
    TBitmap Bitmap(4, 4);
    TCanvas* Canvas = Bitmap.Canvas();
    int Passed = 0;
    Canvas->Font()->OnChange = [&](TObject*) { ++Passed; };
    Tree.HookCanvasFontChange(Canvas);
    EXPECT_FALSE(Tree.FontChanged());
    Canvas->Font()->SetSize(14);
    EXPECT_TRUE(Tree.FontChanged());
    EXPECT_EQ(Passed, 1);
    Tree.UnhookCanvasFontChange(Canvas);
    // Clears the flag so the next check sees only changes made after unhooking.
    Tree.SetFontChanged(false);
    Canvas->Font()->SetSize(10);
    // After unhooking, the tree no longer notices changes, yet the original handler still runs
    // (Passed reaches 2), so unhooking restored the handler.
    EXPECT_FALSE(Tree.FontChanged());
    EXPECT_EQ(Passed, 2);
}

TEST(TreeProtected, ADescendantPlacesTheHeaderStrip) {
    SCREEN_TEST();
    // A tree whose header leaves 30 pixels free at its right end.
    class TShortHeaderTree : public TStepTree {
    public:
        using TStepTree::TStepTree;

    protected:
        // Lets the base compute the strip first, then takes 30 pixels off its right end.
        void RecalcHeaderRect() override {
            TStepTree::RecalcHeaderRect();
            FHeaderRect.Right -= 30;
        }
    };
    TForm Form(nullptr);
    auto* Tree = new TShortHeaderTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 200, 100);
    // Without a border the client area is exactly 200 wide, so the shortened strip ends at 200 -
    // 30 = 170.
    Tree->SetBorderStyle(Controls::bsNone);
    TLTHeader* Header = Tree->Header();
    Header->Columns()->Add()->SetWidth(250);
    Header->SetOptions(Header->Options() + TLTHeaderOptions{hoVisible});
    Header->SetHeight(20);
    Tree->HandleNeeded();
    // The column is 250 wide, yet the strip stays at 170: the descendant's override, not the
    // columns, decides its width.
    EXPECT_EQ(Tree->HeaderRect(), (TRect{0, 0, 170, 20}));
    // The header answers for its strip only: client coordinates lie 20 pixels below it.
    EXPECT_TRUE(Header->InHeader({165, -10}));
    // x 175 lies past the 170 strip's right end, so it is outside the header even though the
    // column continues there.
    EXPECT_FALSE(Header->InHeader({175, -10}));
    // Column rectangles are in the header's own coordinates, starting at 0, not in the tree's
    // client coordinates.
    EXPECT_EQ(Header->Columns()->Items(0)->GetRect().Top, 0);
}

TEST(TreeProtected, RightToLeftShiftLeavesRoomForTheScrollBar) {
    SCREEN_TEST();
    TLTManualTimers Clock;
    TForm Form(nullptr);
    auto* Tree = new TStepTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 200, 100);
    Tree->SetTimerService(&Clock);
    Tree->Header()->Columns()->Add()->SetWidth(80);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible});
    Tree->HandleNeeded();
    // The system's width of a vertical scroll bar, the amount the shift loses while the bar is
    // shown.
    const int Bar = GetSystemMetrics(SM_CXVSCROLL);
    const int HeaderWidth = Tree->HeaderRect().Width();
    // Short content: no bar; the shift is the header's width less the content.
    Tree->SetRootNodeCount(2);
    // Updates the bars so their visibility matches the new row count before the shift is asked
    // for.
    Tree->UpdateScrollBars(false);
    // The argument decides whether a shown vertical bar is counted; with two rows no bar shows, so
    // both calls give the header width less the 80-pixel column.
    EXPECT_EQ(Tree->RightToLeftShift(false), HeaderWidth - 80);
    EXPECT_EQ(Tree->RightToLeftShift(true), HeaderWidth - 80);
    // Taller content shows the vertical bar.
    Tree->SetRootNodeCount(30);
    Tree->UpdateScrollBars(false);
    EXPECT_EQ(Tree->RightToLeftShift(false), HeaderWidth - 80);
    // Thirty rows overflow the 100-pixel height, the bar shows, and only the call that counts it
    // subtracts Bar.
    EXPECT_EQ(Tree->RightToLeftShift(true), HeaderWidth - 80 - Bar);
    // Without vertical bars in the options it never counts.
    Tree->ScrollBarOptions()->SetScrollBars(TScrollStyle::ssHorizontal);
    // With only horizontal bars allowed, the bar is not counted even when the argument asks for
    // it.
    EXPECT_EQ(Tree->RightToLeftShift(true), HeaderWidth - 80);
}

TEST(TreeProtected, EditCallsStartAndEndEditsThroughTheEditor) {
    SCREEN_TEST();
    TLTManualTimers Clock;
    TForm Form(nullptr);
    auto* Tree = new TStepTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 300, 120);
    Tree->SetTimerService(&Clock);
    for (int I = 0; I < 2; ++I)
        Tree->Header()->Columns()->Add()->SetWidth(120);
    Tree->Header()->SetOptions(Tree->Header()->Options() + TLTHeaderOptions{hoVisible});
    Tree->SetRootNodeCount(3);
    Tree->HandleNeeded();
    // The test keeps its own shared reference, so the counts and bounds stay readable after the
    // tree has taken the link.
    auto Editor = std::make_shared<TRecordingEditor>();
    Tree->OnCreateEditor = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, TLTEditLinkRef& Link) {
        Link = Editor;
    };
    // The second root node; column 1 is the second of the two 120-pixel columns.
    PLeanNode Second = Tree->GetNext(Tree->GetFirst());

    // Not editable: refused.
    EXPECT_FALSE(Tree->EditNode(Second, 1));
    auto* Options = Tree->TreeOptions();
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toEditable, toGridExtensions});
    // OnEditing may refuse.
    bool Allow = false;
    // OnEditing gets the final say through Allowed; the lambda reads Allow by reference, so
    // flipping Allow changes the answer without replacing the handler.
    Tree->OnEditing = [&](TBaseLeanTree*, PLeanNode, TColumnIndex, bool& Allowed) { Allowed = Allow; };
    EXPECT_FALSE(Tree->EditNode(Second, 1));
    Allow = true;
    EXPECT_TRUE(Tree->EditNode(Second, 1));
    // A successful EditNode also moves the focus to the edited node.
    EXPECT_EQ(Tree->FocusedNode(), Second);
    EXPECT_EQ(Editor->Begun, 1);
    // A left-aligned cell's editor runs to the column's right edge.
    int Left = 0, Right = 0;
    // Fills Left and Right with column 1's edges; Left is kept for the right-aligned check below.
    Tree->Header()->ColumnBounds(1, Left, Right);
    EXPECT_EQ(Editor->Bounds.Right, Right);
    EXPECT_TRUE(Tree->EndEditNode());
    EXPECT_FALSE(Tree->TreeStates().Contains(tsEditing));

    // Right-aligned text: the editor starts at the column's left edge.
    Tree->Header()->Columns()->Items(1)->SetAlignment(taRightJustify);
    // Resets the bounds so a Left of 0 left over from the first edit cannot satisfy the next check
    // by chance.
    Editor->Bounds = {0, 0, 10, 10};
    EXPECT_TRUE(Tree->EditNode(Second, 1));
    EXPECT_EQ(Editor->Bounds.Left, Left);
    EXPECT_TRUE(Tree->CancelEditNode());
    EXPECT_FALSE(Tree->TreeStates().Contains(tsEditing));

    // The expiry of the edit timer (timer 2) starts the edit of the focused cell.
    Tree->Perform(WM_TIMER, EditTimer, 0);
    EXPECT_TRUE(Tree->TreeStates().Contains(tsEditing));
    EXPECT_EQ(Editor->Begun, 3);
    EXPECT_TRUE(Tree->EndEditNode());
}

// Every row's text is "row", so the typed letter finds a match and the search stays active.
TEST(TreeProtected, IncrementalSearchOffEndsTheSearch) {
    SCREEN_TEST();
    TLTManualTimers Clock;
    TForm Form(nullptr);
    auto* Tree = new TStepTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetTimerService(&Clock);
    Tree->SetRootNodeCount(3);
    Tree->OnGetText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, TVSTTextType, String& Text) {
        Text = u"row";
    };
    Tree->HandleNeeded();
    Tree->SetIncrementalSearch(isAll);
    KeyMessages(Tree, 'R');
    // The buffer holds the typed key in lower case, and the search timer now runs to end the
    // search after its timeout.
    ASSERT_EQ(Tree->SearchBuffer(), u"r");
    ASSERT_TRUE(Clock.IsRunning(Tree, SearchTimer));
    // Switching the search off must empty the buffer and stop the timer at once, without waiting
    // for the timeout.
    Tree->SetIncrementalSearch(isNone);
    EXPECT_EQ(Tree->SearchBuffer(), u"");
    EXPECT_FALSE(Clock.IsRunning(Tree, SearchTimer));
}

// Each property is read on a fresh tree, compared with the default its property info declares,
// then set to a different value and read back; a value equal to the declared default is one the
// form writer leaves out.
TEST(TreePublished, PropertiesKeepTheirDefaultsOutOfTheForm) {
    struct TCase {
        const char16_t* Name;
        Int64 Default;
        Int64 Other;
    };
    const TCase Ordinals[] = {
        {u"AnimationDuration", 200, 0},
        {u"AutoExpandDelay", 1000, 300},
        {u"AutoScrollDelay", 1000, 50},
        {u"AutoScrollInterval", 1, 20},
        {u"BackgroundOffsetX", 0, 5},
        {u"BackgroundOffsetY", 0, -5},
        {u"BottomSpace", 0, 12},
        {u"ChangeDelay", 0, 100},
        {u"DefaultNodeHeight", 18, 24},
        {u"DragHeight", 350, 100},
        {u"DragWidth", 200, 100},
        {u"EditDelay", 1000, 10},
        {u"HotCursor", crDefault, -21},
        {u"IncrementalSearchTimeout", 1000, 2000},
        {u"Indent", 18, 12},
        {u"Margin", 4, 2},
        {u"NodeDataSize", -1, 4},
        {u"RootNodeCount", 0, 3},
        {u"SelectionBlendFactor", 128, 64},
        {u"SelectionCurveRadius", 0, 3},
        {u"TextMargin", 4, 1},
        {u"WantTabs", 0, 1},
    };
    // A new tree for each case, so no earlier setting can stand in for a default.
    for (const TCase& C : Ordinals) {
        TLeanStringTree Tree(nullptr);
        // Narrows each UTF-16 code unit to a char; the names are plain ASCII, and the result is
        // used only in failure messages.
        const std::string Name(C.Name, C.Name + std::char_traits<char16_t>::length(C.Name));
        ASSERT_TRUE(IsPublishedProp(&Tree, C.Name)) << Name;
        // A new tree has the declared default, which the form writer leaves out.
        EXPECT_EQ(GetOrdProp(&Tree, C.Name), C.Default) << Name;
        EXPECT_EQ(GetPropInfo(&Tree, C.Name)->Default, C.Default) << Name;
        SetOrdProp(&Tree, C.Name, C.Other);
        EXPECT_EQ(GetOrdProp(&Tree, C.Name), C.Other) << Name;
    }

    struct TNamedCase {
        const char16_t* Name;
        const char16_t* Default;
        const char16_t* Other;
    };
    const TNamedCase Named[] = {
        {u"BiDiMode", u"bdLeftToRight", u"bdRightToLeft"},
        {u"ButtonFillMode", u"fmTreeColor", u"fmWindowColor"},
        {u"ButtonStyle", u"bsRectangle", u"bsTriangle"},
        {u"CheckImageKind", u"ckSystemDefault", u"ckFlat"},
        {u"DefaultPasteMode", u"amAddChildLast", u"amInsertBefore"},
        {u"DragImageKind", u"diComplete", u"diNoImage"},
        {u"DragType", u"dtOLE", u"dtVCL"},
        {u"DrawSelectionMode", u"smDottedRectangle", u"smBlendedRectangle"},
        {u"HintAnimation", u"hatSystemDefault", u"hatNone"},
        {u"HintMode", u"hmDefault", u"hmTooltip"},
        {u"IncrementalSearch", u"isNone", u"isAll"},
        {u"IncrementalSearchDirection", u"sdForward", u"sdBackward"},
        {u"IncrementalSearchStart", u"ssFocusedNode", u"ssLastHit"},
        {u"LineMode", u"lmNormal", u"lmBands"},
        {u"LineStyle", u"lsDotted", u"lsSolid"},
        {u"NodeAlignment", u"naProportional", u"naFromTop"},
    };
    // Enumerations are compared by name, while the declared default is compared with the ordinal
    // of the current value.
    for (const TNamedCase& C : Named) {
        TLeanStringTree Tree(nullptr);
        const std::string Name(C.Name, C.Name + std::char_traits<char16_t>::length(C.Name));
        EXPECT_EQ(GetEnumProp(&Tree, C.Name), C.Default) << Name;
        EXPECT_EQ(GetPropInfo(&Tree, C.Name)->Default, GetOrdProp(&Tree, C.Name)) << Name;
        SetEnumProp(&Tree, C.Name, C.Other);
        EXPECT_EQ(GetEnumProp(&Tree, C.Name), C.Other) << Name;
    }

    TLeanStringTree Tree(nullptr);
    // A set property reads back as bracketed, comma-separated element names.
    EXPECT_EQ(GetSetProp(&Tree, u"DragOperations"), u"[doCopy,doMove]");
    EXPECT_EQ(GetPropInfo(&Tree, u"DragOperations")->Default, GetOrdProp(&Tree, u"DragOperations"));
    SetSetProp(&Tree, u"DragOperations", u"[doLink]");
    EXPECT_EQ(Tree.DragOperations(), TDragOperations{doLink});
    // A non-zero duration animates toggling; 0 stops it.
    SetOrdProp(&Tree, u"AnimationDuration", 0);
    EXPECT_FALSE(Tree.TreeOptions()->AnimationOptions().Contains(toAnimatedToggle));
    // The owned objects are published for the form to fill in.
    for (const char16_t* Name : {u"Background", u"ClipboardFormats", u"Colors", u"ScrollBarOptions",
                                 u"Images", u"StateImages", u"CustomCheckImages"})
        EXPECT_TRUE(IsPublishedProp(&Tree, Name))
            << std::string(Name, Name + std::char_traits<char16_t>::length(Name));
    // The published object is the very object the accessor returns, so a form filling it in
    // changes the tree's own settings.
    EXPECT_EQ(GetObjectProp(&Tree, u"Colors"), Tree.Colors());
    EXPECT_EQ(GetObjectProp(&Tree, u"ScrollBarOptions"), Tree.ScrollBarOptions());
}

// Parent has one child and Leaf has none; the cases run in order on one tree, with Parent last,
// because once expanded it would stay expanded for any later case.
TEST(TreeProtected, ExpandTimerOpensTheDropTarget) {
    TLTManualTimers Clock;
    TStepTree Tree(nullptr);
    Tree.SetTimerService(&Clock);
    PLeanNode Parent = Tree.AddChild(nullptr);
    Tree.AddChild(Parent);
    PLeanNode Leaf = Tree.AddChild(nullptr);
    struct TCase {
        PLeanNode Target;
        bool Expanded;
    };
    for (const TCase& C : {TCase{nullptr, false}, TCase{Leaf, false}, TCase{Parent, true}}) {
        Tree.SetDropTargetNode(C.Target);
        // Delivers the expand timer's message directly; only a drop target with children gets
        // expanded.
        Tree.Perform(WM_TIMER, ExpandTimer, 0);
        EXPECT_EQ(Tree.Expanded(Parent), C.Expanded);
    }
}

TEST(TreeProtected, ThemeTimerRecreatesTheWindowOnce) {
    SCREEN_TEST();
    TLTManualTimers Clock;
    TForm Form(nullptr);
    auto* Tree = new TStepTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetTimerService(&Clock);
    Tree->HandleNeeded();
    const HWND Before = Tree->Handle();
    // The theme timer recreates the window when it fires: one millisecond short, the handle is
    // unchanged, and at exactly 500 ms it changes.
    Tree->StartTimer(ThemeChangedTimer, 500);
    Clock.Advance(499);
    EXPECT_EQ(Tree->Handle(), Before);
    Clock.Advance(1);
    const HWND After = Tree->Handle();
    EXPECT_NE(After, Before);
    // The timer stops itself after firing, so another 1000 ms leaves the new handle alone.
    EXPECT_FALSE(Clock.IsRunning(Tree, ThemeChangedTimer));
    Clock.Advance(1000);
    EXPECT_EQ(Tree->Handle(), After);
}

namespace {

// A tree whose replaceable steps count their calls (and otherwise do as the tree does), and
// whose own check images replace the shared ones.
class TCountingTree : public TLeanStringTree {
public:
    using TBaseLeanTree::HandleDragOver;
    using TBaseLeanTree::PrepareDragImage;
    using TLeanStringTree::TLeanStringTree;
    // Call counts per overridden step, keyed by the step's name.
    std::map<std::string, int> Calls;
    // When null, CheckImagesOfKind falls back to the base's images.
    TCustomImageList* OwnChecks = nullptr;

protected:
    // Each override counts its call, then calls the base, so the tree behaves as it would without
    // the descendant.
    void MainColumnSwitched() override {
        ++Calls["MainColumnSwitched"];
        TLeanStringTree::MainColumnSwitched();
    }
    bool NodeHasImage(PLeanNode Node, TLTImageKind Kind, TColumnIndex Column) override {
        ++Calls["NodeHasImage"];
        return TLeanStringTree::NodeHasImage(Node, Kind, Column);
    }
    void PatchChunkSize(TStream* Stream, Int64 ChunkStart, Int64 ChunkEnd) override {
        ++Calls["PatchChunkSize"];
        TLeanStringTree::PatchChunkSize(Stream, ChunkStart, ChunkEnd);
    }
    TSize ImageListExtent(PLeanNode Node) override {
        ++Calls["ImageListExtent"];
        return TLeanStringTree::ImageListExtent(Node);
    }
    void DrawHorzLinePixels(TCellPaintInfo& PaintInfo, int Left, int Top, int Right) override {
        ++Calls["DrawHorzLinePixels"];
        TLeanStringTree::DrawHorzLinePixels(PaintInfo, Left, Top, Right);
    }
    void DrawVertLinePixels(TCellPaintInfo& PaintInfo, int Top, int Left, int Bottom) override {
        ++Calls["DrawVertLinePixels"];
        TLeanStringTree::DrawVertLinePixels(PaintInfo, Top, Left, Bottom);
    }
    void TreeClipboardFormats(std::vector<TClipboardFormat>& Formats) override {
        ++Calls["TreeClipboardFormats"];
        TLeanStringTree::TreeClipboardFormats(Formats);
    }
    void IncrementalSearchStep(Word CharCode) override {
        ++Calls["IncrementalSearchStep"];
        TLeanStringTree::IncrementalSearchStep(CharCode);
    }
    void NotifyFormDesigner() override {
        ++Calls["NotifyFormDesigner"];
        TLeanStringTree::NotifyFormDesigner();
    }
    bool DragImageAllowed() const override {
        // DragImageAllowed is const, so counting it needs a const_cast on this.
        ++const_cast<TCountingTree*>(this)->Calls["DragImageAllowed"];
        return TLeanStringTree::DragImageAllowed();
    }
    void RepaintAroundDragImage(TBaseLeanTree* Tree, TRect TreeRect, bool UpdateNCArea,
                                bool ReshowDragImage) override {
        ++Calls["RepaintAroundDragImage"];
        TLeanStringTree::RepaintAroundDragImage(Tree, TreeRect, UpdateNCArea, ReshowDragImage);
    }
    int ComputeNodeHeight(TCanvas* Canvas, PLeanNode Node, TColumnIndex Column, String S) override {
        ++Calls["ComputeNodeHeight"];
        return TLeanStringTree::ComputeNodeHeight(Canvas, Node, Column, S);
    }

public:
    TCheckState FollowingCheckState(TCheckType CheckType, TCheckState CheckState) override {
        ++Calls["FollowingCheckState"];
        return TLeanStringTree::FollowingCheckState(CheckType, CheckState);
    }
    TCustomImageList* CheckImagesOfKind(TCheckImageKind Kind) const override {
        // Does not count calls; it replaces the result whenever OwnChecks is set.
        return OwnChecks ? OwnChecks : TLeanStringTree::CheckImagesOfKind(Kind);
    }
    TBaseLeanTree* SourceTreeOfDataObject(IDataObject* DataObject) override {
        ++Calls["SourceTreeOfDataObject"];
        return TLeanStringTree::SourceTreeOfDataObject(DataObject);
    }
};

} // namespace

TEST(TreeProtected, ADescendantsStepsAreTheOnesTheTreeTakes) {
    SCREEN_TEST();
    TLTManualTimers Clock;
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 300, 200);
    auto* Tree = new TCountingTree(&Form);
    Tree->SetParent(&Form);
    Tree->SetBounds(0, 0, 240, 160);
    Tree->SetTimerService(&Clock);
    Tree->Font()->SetName(u"Arial");
    Tree->Font()->SetSize(9);
    auto Images = SquareImages();
    Tree->SetImages(Images.get());
    // Normal and selected images use index 0, so painting asks for the image list's extent.
    Tree->OnGetImageIndex = [](TBaseLeanTree*, PLeanNode, TLTImageKind Kind, TColumnIndex, bool&,
                               int& Index) {
        if (Kind == ikNormal || Kind == ikSelected) Index = 0;
    };
    auto* Options = Tree->TreeOptions();
    Options->SetAutoOptions(Options->AutoOptions() - TLTAutoOptions{toAutoSort});
    Options->SetMiscOptions(Options->MiscOptions() + TLTMiscOptions{toCheckSupport});
    PLeanNode Parent = Tree->AddChild(nullptr);
    PLeanNode Child = Tree->AddChild(Parent);
    Tree->AddChild(Parent);
    // Parent becomes multi-line, which makes painting compute its height.
    Tree->OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        if (Node == Parent) States.Include(ivsMultiline);
    };
    // Re-initialises the nodes added before the handler was set, so they get the multi-line state.
    Tree->ReinitNode(nullptr, true);
    // Gives Child a check box for the space key test below.
    Child->CheckType = ctCheckBox;
    Tree->FullExpand();
    Form.Show();
    auto Count = [&](const char* Name) { return Tree->Calls[Name]; };

    // Painting: lines, images, a multi-line row.
    TBitmap Picture(240, 160);
    // Grid lines are requested so both line-drawing steps run.
    Tree->PaintTree(Picture.Canvas(), Rect(0, 0, 240, 160), {0, 0}, {poGridLines}, pf32bit);
    EXPECT_GT(Count("DrawVertLinePixels"), 0);
    EXPECT_GT(Count("DrawHorzLinePixels"), 0);
    EXPECT_GT(Count("ImageListExtent"), 0);
    EXPECT_GT(Count("ComputeNodeHeight"), 0);
    // Asking for the text rectangle checks whether the node has an image.
    Tree->GetDisplayRect(Child, ColumnNone, true);
    EXPECT_GT(Count("NodeHasImage"), 0);

    // The main column, updates, the stream.
    Tree->Header()->Columns()->Add();
    Tree->Header()->Columns()->Add();
    // The main column moves from 0 to 1, so the switch step runs exactly once.
    Tree->Header()->SetMainColumn(1);
    EXPECT_EQ(Count("MainColumnSwitched"), 1);
    Tree->Header()->Columns()->Clear();
    // A baseline, since earlier steps may already have notified the designer; only the increase
    // caused by the update pair counts.
    const int Designer = Count("NotifyFormDesigner");
    Tree->BeginUpdate();
    Tree->EndUpdate();
    EXPECT_GT(Count("NotifyFormDesigner"), Designer);
    TMemoryStream Stream;
    Tree->SaveToStream(&Stream);
    EXPECT_GT(Count("PatchChunkSize"), 0);

    // Keys: the space bar on a check box, a typed letter with incremental search.
    Tree->SetFocus();
    Tree->SetFocusedNode(Child);
    // Space toggles Child's check box: one call to FollowingCheckState turns it from unchecked to
    // csCheckedNormal.
    KeyMessages(Tree, VK_SPACE);
    EXPECT_EQ(Count("FollowingCheckState"), 1);
    EXPECT_EQ(Tree->CheckState(Child), csCheckedNormal);
    Tree->SetIncrementalSearch(isAll);
    KeyMessages(Tree, 'N');
    EXPECT_EQ(Count("IncrementalSearchStep"), 1);

    // The tree's check images come from the descendant's set.
    auto Own = SquareImages();
    // Only CheckImagesOfKind is overridden, yet the public CheckImages returns the descendant's
    // set, so it goes through that step.
    Tree->OwnChecks = Own.get();
    EXPECT_EQ(Tree->CheckImages(), Own.get());

    // Data: formats offered, the source of a drop, the drag picture.
    const TDataObjectRef Data = Tree->CreateDataObject(false);
    EXPECT_GT(Count("TreeClipboardFormats"), 0);
    int Effect = DROPEFFECT_COPY;
    // A drop of the tree's own data object asks which tree is its source.
    Tree->ProcessDrop(Data.get(), Parent, Effect, amAddChildLast);
    EXPECT_GT(Count("SourceTreeOfDataObject"), 0);
    Tree->SetNodeSelected(Child, true);
    // The drag picture is built from the selection, so Child is selected first.
    Tree->PrepareDragImage({20, 20}, Data);
    EXPECT_GT(Count("DragImageAllowed"), 0);
    const TRect Row = Tree->GetDisplayRect(Child, ColumnNone, false);
    Effect = DROPEFFECT_COPY;
    // Drags over a point 30 pixels right of and 2 pixels below the top left of Child's row.
    Tree->HandleDragOver(Tree, 0, dsDragMove, Tree->ClientToScreen({Row.Left + 30, Row.Top + 2}), Effect);
    EXPECT_GT(Count("RepaintAroundDragImage"), 0);
}

// The callback recreates the tree's window on its first call only, then reads the hint window's
// destroyed flag while the animation is still running.
TEST(TreeProtected, AWindowThatGoesDuringAnAnimationEndsTheHintsAnimation) {
    SCREEN_TEST();
    TForm Form(nullptr);
    auto* Tree = new TStepTree(&Form);
    Tree->SetParent(&Form);
    Tree->HandleNeeded();
    ASSERT_FALSE(TLeanTreeHintWindow::HintWindowDestroyed());
    bool Told = false;
    int Calls = 0;
    Tree->Animate(
        4, 20,
        [&](int, int, void*) {
            if (Calls++ == 0) {
                Tree->Perform(CM_RECREATEWND, 0, 0);
                Told = TLeanTreeHintWindow::HintWindowDestroyed();
            }
            // Returns true so the animation goes on after the window is recreated.
            return true;
        },
        nullptr);
    EXPECT_TRUE(Told);
}

// A descendant that narrows its cells' content by its own DoBeforeCellPaint, without a handler
// of OnBeforeCellPaint, has the text rectangle of its nodes narrowed the same way.
TEST(TreeProtected, ADescendantsContentMarginPlacesTheText) {
    // The text rectangle is taken once without any content margin as the baseline.
    SCREEN_TEST();
    TTreeScreen S(300, 80);
    PLeanNode Node = S.Add(nullptr, {u"Blink"});
    const TRect Plain = S.Tree->GetDisplayRect(Node, ColumnNone, true, false, true);
    ASSERT_FALSE(Plain.IsEmpty());
    // Moves the content's left edge by 30, and only when the tree asks for the content margin.
    S.Tree->OwnContentMargin = [](TLTCellPaintMode Mode, TRect& Content) {
        if (Mode == cpmGetContentMargin) Content.Left += 30;
    };
    const TRect Narrowed = S.Tree->GetDisplayRect(Node, ColumnNone, true, false, true);
    // The text shifts right by the margin and keeps its width.
    EXPECT_EQ(Narrowed.Left, Plain.Left + 30);
    EXPECT_EQ(Narrowed.Width(), Plain.Width());
    // Asked without the margin, the rectangle is the plain one.
    EXPECT_EQ(S.Tree->GetDisplayRect(Node, ColumnNone, true, false, false), Plain);
}
