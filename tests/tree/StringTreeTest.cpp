// The string tree's text with the real fonts: default and static text, paths, the width cache,
// shortening with an ellipsis, multi-line nodes and their heights.

#include "ScreenTestSupport.h"

#include "platform/gui/Forms.h"

namespace {

// Re-exports the protected width queries so the tests can call them. SetLastDropMode writes the
// last drop mode straight into the protected field, so the drop-target highlight case needs no
// real drag.
class TTextTree : public TLeanStringTree {
public:
    using TCustomLeanStringTree::QueryNodeContentWidth;
    using TCustomLeanStringTree::QueryNodeExtraWidth;
    using TLeanStringTree::TLeanStringTree;
    void SetLastDropMode(TDropMode Mode) { FLastDropMode = Mode; }
};

// Text measured in the tree's font.
TSize ExtentIn(TFont* Font, const String& Text) {
    // A one-pixel bitmap supplies a canvas to measure on. Copying the font into it gives the
    // extent in the tree's font without changing the tree's own canvas.
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(Font);
    return B.Canvas()->TextExtent(Text);
}

struct TTextFixture {
    TForm Form{nullptr};
    TTextTree* Tree;
    TTextTable Table;
    // Every test gets a fresh 400 by 300 form holding a 300 by 200 tree in 9-point Arial on white.
    // The tree's window is created before any test measures or paints it.
    TTextFixture() : Tree(new TTextTree(&Form)) {
        Form.SetBounds(0, 0, 400, 300);
        Tree->SetParent(&Form);
        Tree->SetBounds(0, 0, 300, 200);
        Tree->SetBorderStyle(Controls::bsNone); // the client at the picture's corner
        Tree->Font()->SetName(u"Arial");
        Tree->Font()->SetSize(9);
        Tree->SetColor(clWhite);
        // Only toAutoSort is taken out of the auto options, so rows keep the order they were added
        // in. The row-position checks below depend on that order.
        Tree->TreeOptions()->SetAutoOptions(Tree->TreeOptions()->AutoOptions() - TLTAutoOptions{toAutoSort});
        Tree->HandleNeeded();
    }
    // Records one text per column for the new node in the table. The tests bind the table to the
    // tree either before or after adding nodes.
    PLeanNode Add(PLeanNode Parent, std::vector<String> Texts) {
        return Table.Add(*Tree, Parent, std::move(Texts));
    }
    std::unique_ptr<TBitmap> Grab() { return GrabTree(Tree); }
};

// A node the table has no text for reads as "Node" until the default text changes. Path joins the
// texts from the top down and puts the separator after each one. That gives "Sketches/Blink/"
// here, and a lone "/" for no node.
TEST(StringTreeText, DefaultTextStaticTextAndPath) {
    SCREEN_TEST();
    TTextFixture F;
    PLeanNode Top = F.Tree->AddChild(nullptr);
    PLeanNode Child = F.Tree->AddChild(Top);
    EXPECT_EQ(F.Tree->NodeText(Child), u"Node");
    EXPECT_EQ(F.Tree->NodeStaticText(Child), u"");
    // Top and Child were made with AddChild rather than Add, so their texts go into the table
    // directly before it is bound.
    F.Table.Texts = {{Top, {u"Sketches"}}, {Child, {u"Blink"}}};
    F.Table.Bind(*F.Tree);
    EXPECT_EQ(F.Tree->NodeText(Child), u"Blink");
    EXPECT_EQ(F.Tree->Path(Child, ColumnNone, ttNormal, u'/'), u"Sketches/Blink/");
    EXPECT_EQ(F.Tree->Path(nullptr, ColumnNone, ttNormal, u'/'), u"/");
    F.Tree->SetDefaultText(u"Item");
    EXPECT_EQ(F.Tree->NodeText(F.Tree->AddChild(nullptr)), u"Item");
}

TEST(StringTreeText, MainColumnWidthIsMeasuredOnce) {
    SCREEN_TEST();
    TTextFixture F;
    F.Table.Bind(*F.Tree);
    PLeanNode Node = F.Add(nullptr, {u"Blink"});
    // Invalidating here clears the width cached while the node still showed the default text.
    // Without it, the first query below would return the stale width and never call the handler.
    F.Tree->InvalidateNode(Node); // measured with the default text while it was added
    int Measured = 0;
    // Counts calls to the measure handler. The handler leaves the width unchanged.
    F.Tree->OnMeasureTextWidth = [&](TBaseLeanTree*, TCanvas*, PLeanNode, TColumnIndex, const String&, int&) {
        ++Measured;
    };
    const int Width = F.Tree->QueryNodeContentWidth(Node, ColumnNone);
    // The content width is the text extent plus a text margin on each side. For example, a margin
    // of 4 and "Blink" at 27 pixels give 35.
    EXPECT_EQ(Width, 2 * F.Tree->TextMargin() + ExtentIn(F.Tree->Font(), u"Blink").cx);
    // The second query is answered from the cache, so the handler count stays at one.
    EXPECT_EQ(F.Tree->QueryNodeContentWidth(Node, ColumnNone), Width);
    EXPECT_EQ(Measured, 1);
    EXPECT_EQ(F.Tree->CachedTextWidth(Node), static_cast<Cardinal>(Width));
    F.Tree->InvalidateNode(Node);
    // A cached width of 0 marks the node as unmeasured. The next query therefore calls the measure
    // handler again, raising the count to 2.
    EXPECT_EQ(F.Tree->CachedTextWidth(Node), 0u);
    F.Tree->QueryNodeContentWidth(Node, ColumnNone);
    EXPECT_EQ(Measured, 2);
}

// Uses a bare canvas with the same font as the fixture, so widths come straight from TextWidth.
TEST(StringTreeText, ShorteningKeepsTheLongestPrefixThatFits) {
    SCREEN_TEST();
    TBitmap B(10, 10);
    TCanvas* C = B.Canvas();
    C->Font()->SetName(u"Arial");
    C->Font()->SetSize(9);
    const String Word = u"Arduino";
    const int Ellipsis = C->TextWidth(u"...");
    struct TCase {
        int Width;
        String Expected;
    };
    // Each width is built from the measured widths of the prefix and of "...". One pixel more than
    // "Ard..." needs still gives "Ard...", because "Ardu..." does not fit. The ellipsis alone is
    // expected only at one pixel more than its own width. At exactly its width, or at 0, the
    // result is empty.
    for (const TCase& T : std::vector<TCase>{{C->TextWidth(u"Ard") + Ellipsis, u"Ard..."},
                                             {C->TextWidth(u"Ard") + Ellipsis + 1, u"Ard..."},
                                             {C->TextWidth(u"Ardu") + Ellipsis, u"Ardu..."},
                                             {Ellipsis + 1, u"..."},
                                             {Ellipsis, u""},
                                             {0, u""}})
        EXPECT_EQ(U8(ShortenString(C, Word, T.Width)), U8(T.Expected)) << T.Width;
    // Empty input gives an empty result even when there is plenty of room.
    EXPECT_EQ(ShortenString(C, u"", 100), u"");
}

TEST(StringTreeText, NarrowColumnShowsTheShortenedText) {
    SCREEN_TEST();
    TTextFixture F;
    // The 70-pixel name column is far too narrow for its text, while the 100-pixel second column
    // holds "Right".
    TLeanTreeColumn* Name = F.Tree->Header()->Columns()->Add();
    Name->SetWidth(70);
    F.Tree->Header()->Columns()->Add()->SetWidth(100);
    F.Tree->TreeOptions()->SetPaintOptions({});
    F.Add(nullptr, {u"Blink with a long name", u"Right"});
    F.Table.Bind(*F.Tree);
    std::vector<String> Drawn;
    // Only column 0's text is recorded, so exactly one drawn string is expected.
    F.Tree->OnDrawText = [&](TBaseLeanTree*, TCanvas*, PLeanNode, TColumnIndex Column, const String& Text,
                             const TRect&, bool&) {
        if (Column == 0) Drawn.push_back(Text);
    };
    auto B = F.Grab();
    TTempFolder Folder;
    GrabToPng(B.get(), Folder, "narrow-column.png");
    ASSERT_EQ(Drawn.size(), 1u);
    // The drawn text ends with "..." and is shorter than the full name, so it really was
    // shortened.
    EXPECT_EQ(Drawn[0].substr(Drawn[0].size() - 3), u"...");
    EXPECT_LT(Drawn[0].size(), String(u"Blink with a long name").size());
    // InkBox bounds the non-white pixels of the first 18-pixel row in the name column. Its right
    // edge must stay a text margin inside the column. Its left edge must start after the tree
    // margin plus the text margin.
    const TRect Ink = InkBox(B->Canvas(), TRect{0, 0, 70, 18}, clWhite);
    EXPECT_LE(Ink.Right, 70 - F.Tree->TextMargin());
    EXPECT_GE(Ink.Left, F.Tree->Margin() + F.Tree->TextMargin());
}

TEST(StringTreeText, StaticTextFollowsTheTextUnlessCentred) {
    SCREEN_TEST();
    TTextFixture F;
    F.Tree->TreeOptions()->SetPaintOptions({});
    auto* Options = static_cast<TCustomStringTreeOptions*>(F.Tree->TreeOptions());
    // The static text is shown only while toShowStaticText is in the string options.
    Options->SetStringOptions(Options->StringOptions() + TLTStringOptions{toShowStaticText});
    PLeanNode Node = F.Tree->AddChild(nullptr);
    // The same handler answers both text types: "Blink" for normal text and "(3)" for the other.
    F.Tree->OnGetText = [](TBaseLeanTree*, PLeanNode, TColumnIndex, TVSTTextType Type, String& Text) {
        Text = Type == ttNormal ? u"Blink" : u"(3)";
    };
    const int TextWidth = F.Tree->QueryNodeContentWidth(Node, ColumnNone);
    // The extra width is the static text's width plus one text margin of gap.
    EXPECT_EQ(F.Tree->QueryNodeExtraWidth(Node, ColumnNone),
              F.Tree->TextMargin() + ExtentIn(F.Tree->Font(), u"(3)").cx);
    auto B = F.Grab();
    // The static text starts a text margin after the node's text.
    const int Start = F.Tree->Margin() + TextWidth + F.Tree->TextMargin();
    const TRect Static = InkBox(B->Canvas(), TRect{Start, 0, 200, 18}, clWhite);
    EXPECT_FALSE(Static.IsEmpty());
    // Two pixels of slack allow for the glyph's side bearing in the first inked column.
    EXPECT_LE(Static.Left, Start + 2);
    F.Tree->SetAlignment(taCenter);
    // With centred alignment no extra width is reserved for the static text.
    EXPECT_EQ(F.Tree->QueryNodeExtraWidth(Node, ColumnNone), 0);
}

TEST(StringTreeText, MultiLineNodesWrapAndTakeTheirHeight) {
    SCREEN_TEST();
    TTextFixture F;
    TLeanTreeColumn* Column = F.Tree->Header()->Columns()->Add();
    Column->SetWidth(100);
    F.Tree->TreeOptions()->SetPaintOptions({});
    F.Tree->TreeOptions()->SetMiscOptions(F.Tree->TreeOptions()->MiscOptions() +
                                          TLTMiscOptions{toVariableNodeHeight});
    const String Long = u"A sketch that blinks the light of the board again and again";
    PLeanNode Multi = F.Add(nullptr, {Long});
    PLeanNode Single = F.Add(nullptr, {u"Fade"});
    F.Table.Bind(*F.Tree);
    // Only Multi is marked multi-line when initialised. ReinitNode from the root with recursion
    // runs this handler over the nodes already added.
    F.Tree->OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode Node, TLeanNodeInitStates& States) {
        if (Node == Multi) States.Include(ivsMultiline);
    };
    F.Tree->OnMeasureItem = [&](TBaseLeanTree*, TCanvas* Canvas, PLeanNode Node, int& Height) {
        // The long node's row is its wrapped height plus 4. Other rows keep the default 18, as
        // checked below.
        if (F.Tree->NodeText(Node) == Long) Height = F.Tree->ComputeNodeHeight(Canvas, Node, 0) + 4;
    };
    F.Tree->ReinitNode(nullptr, true);
    // "Tg" gives one line's full height, ascender to descender.
    const int Line = ExtentIn(F.Tree->Font(), u"Tg").cy;
    // Measured in the canvas's font, as the handler's canvas has it: the tree's.
    F.Tree->Canvas()->Font()->Assign(F.Tree->Font());
    const int Height = F.Tree->ComputeNodeHeight(F.Tree->Canvas(), Multi, 0);
    // The long text wraps to at least three lines in 100 pixels, and the height is a whole number
    // of lines.
    EXPECT_GE(Height, 3 * Line);
    EXPECT_EQ(Height % Line, 0);
    // A multi-line node's content width is the whole column width.
    EXPECT_EQ(F.Tree->QueryNodeContentWidth(Multi, 0), 100);
    auto B = F.Grab();
    TTempFolder Folder;
    GrabToPng(B.get(), Folder, "multi-line.png");
    // The second row starts below the measured first one.
    EXPECT_EQ(F.Tree->NodeHeight(Multi), Height + 4);
    EXPECT_EQ(F.Tree->NodeHeight(Single), 18);
    // The first row's ink covers at least two lines and stays inside the column.
    const TRect FirstInk = InkBox(B->Canvas(), TRect{0, 0, 100, Height + 4}, clWhite);
    EXPECT_GE(FirstInk.Height(), 2 * Line);
    EXPECT_LE(FirstInk.Right, 100);
    // The second row is inked starting at Height + 4, so rows are placed by their measured
    // heights.
    const TRect SecondInk = InkBox(B->Canvas(), TRect{0, Height + 4, 100, Height + 4 + 18}, clWhite);
    EXPECT_FALSE(SecondInk.IsEmpty());
}

TEST(StringTreeText, AMultiLineHeightSpansOnlyWhereThePaintingSpans) {
    SCREEN_TEST();
    TTextFixture F;
    for (int I = 0; I < 2; ++I)
        F.Tree->Header()->Columns()->Add()->SetWidth(100);
    // Column 1 is the main column, so column 0 carries no indentation. With toAutoSpanColumns its
    // text may run into the empty cell to its right.
    F.Tree->Header()->SetMainColumn(1); // no indentation in the measured column
    F.Tree->TreeOptions()->SetAutoOptions(F.Tree->TreeOptions()->AutoOptions() +
                                          TLTAutoOptions{toAutoSpanColumns});
    // Too wide for one column, narrow enough for two.
    const String Text = u"Blink the light of the board";
    // Together with the next assert, this keeps the text wider than one 100-pixel column but
    // narrow enough for the two cells together.
    ASSERT_GT(ExtentIn(F.Tree->Font(), Text).cx, 100);
    ASSERT_LT(ExtentIn(F.Tree->Font(), Text).cx, 170);
    PLeanNode Node = F.Add(nullptr, {Text, u""});
    F.Table.Bind(*F.Tree);
    const int Line = ExtentIn(F.Tree->Font(), u"Tg").cy;
    // Read from the left the text runs on into the empty cell beside it: one line.
    EXPECT_EQ(F.Tree->ComputeNodeHeight(F.Tree->Canvas(), Node, 0), Line);
    // Read from the right the painting lends it no room, so neither does the height.
    F.Tree->Header()->Columns()->Items(0)->SetBiDiMode(bdRightToLeft);
    EXPECT_GE(F.Tree->ComputeNodeHeight(F.Tree->Canvas(), Node, 0), 2 * Line);
    // Nor from a cell that reads from the right.
    F.Tree->Header()->Columns()->Items(0)->SetBiDiMode(bdLeftToRight);
    F.Tree->Header()->Columns()->Items(1)->SetBiDiMode(bdRightToLeft);
    // Here column 0 reads from the left but column 1 reads from the right, and the text still gets
    // only one column of room.
    EXPECT_GE(F.Tree->ComputeNodeHeight(F.Tree->Canvas(), Node, 0), 2 * Line);
}

// For no column the text wraps at the client width, not the window's, and is measured in the
// font of the canvas given, which keeps that font.
TEST(StringTreeText, AHeightForNoColumnWrapsAtTheClientWidthInTheCanvasFont) {
    SCREEN_TEST();
    TTextFixture F;
    // A single border makes the client area narrower than the window. At width TextWidth + 1 the
    // text would fit the window but not the client, as the assert checks.
    F.Tree->SetBorderStyle(Controls::bsSingle);
    const String Text = u"Blink the light of the board";
    const int TextWidth = ExtentIn(F.Tree->Font(), Text).cx;
    F.Tree->SetWidth(TextWidth + 1);
    ASSERT_LT(F.Tree->ClientWidth(), TextWidth);
    PLeanNode Node = F.Add(nullptr, {Text});
    F.Table.Bind(*F.Tree);
    TBitmap Measure(1, 1);
    TCanvas* Canvas = Measure.Canvas();
    Canvas->Font()->Assign(F.Tree->Font());
    const int Line = ExtentIn(F.Tree->Font(), u"Tg").cy;
    // Wrapped at the client width, the text takes two lines in the tree's font.
    EXPECT_EQ(F.Tree->ComputeNodeHeight(Canvas, Node, ColumnNone), 2 * Line);

    Canvas->Font()->SetSize(20);
    const int LargeLine = ExtentIn(Canvas->Font(), u"Tg").cy;
    ASSERT_GT(LargeLine, Line);
    // The explicit text "Fade" replaces the node's text and fits on one line of the 20-point
    // canvas font.
    EXPECT_EQ(F.Tree->ComputeNodeHeight(Canvas, Node, ColumnNone, u"Fade"), LargeLine);
    EXPECT_EQ(Canvas->Font()->Size(), 20);
}

TEST(StringTreeText, ALargerFontWidensTheRangeTheRowsScrollOver) {
    SCREEN_TEST();
    TTextFixture F;
    F.Table.Bind(*F.Tree);
    const String Text = u"Blink the light of the board";
    // Adds the three rows as one batch between BeginUpdate and EndUpdate.
    F.Tree->BeginUpdate();
    for (int I = 0; I < 3; ++I)
        F.Add(nullptr, {Text});
    F.Tree->EndUpdate();
    // At 9 points the rows fit inside the client, so there is nothing to scroll yet.
    ASSERT_LT(static_cast<int>(F.Tree->RangeX()), F.Tree->ClientWidth());
    F.Tree->Font()->SetSize(28);
    // The rows are as wide as their text in the new font at once, so the view scrolls over them.
    EXPECT_GT(static_cast<int>(F.Tree->RangeX()), ExtentIn(F.Tree->Font(), Text).cx);
    // At 28 points the range exceeds both the text's new width and the client width.
    EXPECT_GT(static_cast<int>(F.Tree->RangeX()), F.Tree->ClientWidth());
}

TEST(StringTreeText, HighlightedTextTakesTheSelectionTextColour) {
    SCREEN_TEST();
    struct TCase {
        const char* Name;
        bool Multiline;
        bool Selected;
        bool DropTarget; // with the last drop on the node
        bool Red;
    };
    const TCase Cases[] = {
        {"selected", false, true, false, true},
        {"selected, several lines", true, true, false, true},
        {"drop target", false, false, true, true},
        {"plain", false, false, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTextFixture F;
        // Only toPopupMode is set among the paint options. The selection text colour is made red
        // so highlighted text can be told apart by its pixels.
        F.Tree->TreeOptions()->SetPaintOptions({toPopupMode});
        F.Tree->Colors()->SetColor(ciSelectionTextColor, clRed);
        PLeanNode Node = F.Add(nullptr, {u"Blink the light"});
        F.Table.Bind(*F.Tree);
        // Captures the case by reference. Each loop pass builds its own fixture, so a handler
        // never sees another case.
        F.Tree->OnInitNode = [&](TBaseLeanTree*, PLeanNode, PLeanNode, TLeanNodeInitStates& States) {
            if (C.Multiline) States.Include(ivsMultiline);
        };
        F.Tree->ReinitNode(nullptr, true);
        if (C.Selected) F.Tree->SetNodeSelected(Node, true);
        if (C.DropTarget) {
            F.Tree->SetDropTargetNode(Node);
            F.Tree->SetLastDropMode(dmOnNode);
        }
        auto B = F.Grab();
        // The text's smoothed pixels count too: those clearly red.
        int Red = 0;
        // Scans the first row, 18 by 200 pixels, counting pixels with a high red component and low
        // green and blue.
        for (int Y = 0; Y < 18; ++Y)
            for (int X = 0; X < 200; ++X) {
                const TColorRef P = ColorToRGB(B->Canvas()->Pixels(X, Y));
                Red += GetRValue(P) > 150 && GetGValue(P) < 100 && GetBValue(P) < 100;
            }
        // Highlighted cases need more than 20 red pixels. Plain text must have none.
        if (C.Red)
            EXPECT_GT(Red, 20);
        else
            EXPECT_EQ(Red, 0);
    }
}

// Each case changes one font property inside OnPaintText and checks that GetTextInfo returns the
// font with that change applied.
TEST(StringTreeText, TextInfoTakesEveryFontChangeOfPaintText) {
    SCREEN_TEST();
    struct TCase {
        const char* Name;
        std::function<void(TFont*)> Change;
        std::function<bool(const TFont&)> Taken;
    };
    const TCase Cases[] = {
        {"bold", [](TFont* Font) { Font->SetStyle({fsBold}); },
         [](const TFont& Font) { return Font.Style() == TFontStyles{fsBold}; }},
        {"red", [](TFont* Font) { Font->SetColor(clRed); },
         [](const TFont& Font) { return Font.Color() == clRed; }},
        {"size", [](TFont* Font) { Font->SetSize(20); }, [](const TFont& Font) { return Font.Size() == 20; }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTextFixture F;
        PLeanNode Node = F.Add(nullptr, {u"Blink"});
        F.Table.Bind(*F.Tree);
        F.Tree->OnPaintText = [&](TBaseLeanTree*, TCanvas* Canvas, PLeanNode, TColumnIndex, TVSTTextType) {
            C.Change(Canvas->Font());
        };
        TFont Font;
        // The font starts as a copy of the tree's font, so only the handler's change can make the
        // check pass.
        Font.Assign(F.Tree->Font());
        TRect R;
        String Text;
        // Fills the font, the rectangle and the text for the node's text in no column, running
        // OnPaintText on the way.
        F.Tree->GetTextInfo(Node, ColumnNone, &Font, R, Text);
        EXPECT_TRUE(C.Taken(Font));
        EXPECT_EQ(Text, u"Blink");
    }
}

} // namespace
