// Pictures of the editor control: selection in three modes, special lines, the right edge,
// gutter numbers, bookmark and mark images, the glyphs of special characters, and text in a
// highlighter's colours.

#include "CodeEditSupport.h"

#include "TestHighlighter.h"
#include "support/GraphicsTestSupport.h"
#include "support/PictureCompare.h"

#include <functional>
#include <random>

namespace {

constexpr TColor SelBack = clBlue;
constexpr TColor SelFore = clWhite;

class CodeEditPaint : public TCodeEditFixture {
protected:
    void SetUp() override {
        TCodeEditFixture::SetUp();
        Edit->SetColor(clWhite);
        Edit->Font()->SetColor(clBlack);
        Edit->SelectedColor()->SetBackground(SelBack);
        Edit->SelectedColor()->SetForeground(SelFore);
        Edit->Gutter()->SetColor(clBtnFace);
        Edit->SetRightEdge(0);
        SizeTo(30, 8);
        Form->Show();
    }
    std::unique_ptr<TBitmap> Grab(const std::string& Name) {
        auto B = GrabControl(Edit);
        GrabToPng(B.get(), Folder, Name);
        return B;
    }
    // An editor like the fixture's on Owner, in the face given, with the text given.
    TCodeEdit* EditorLike(TForm& Owner, const char16_t* Face, int Size, const String& Text) {
        auto* E = new TCodeEdit(&Owner);
        E->SetParent(&Owner);
        E->SetBorderStyle(Controls::bsNone);
        E->SetScrollBars(StdCtrls::ssNone);
        E->SetColor(clWhite);
        E->Font()->SetColor(clBlack);
        E->Gutter()->SetColor(clBtnFace);
        E->SetRightEdge(0);
        E->Font()->SetName(Face);
        E->Font()->SetSize(Size);
        E->SetBounds(0, 0, Edit->Width(), Edit->Height());
        E->SetText(Text);
        return E;
    }
    // A pixel in the upper part of a cell, where no glyph of a blank line has ink.
    TColor CellColor(TBitmap& B, int Column, int Row) {
        return PixelOf(B, Edit->TextOffset() + (Column - 1) * Edit->CharWidth() + Edit->CharWidth() / 2,
                       (Row - 1) * Edit->LineHeight() + 1);
    }
    TRect CellRect(int FirstColumn, int LastColumn, int Row) {
        const int X = Edit->TextOffset();
        const int W = Edit->CharWidth();
        const int H = Edit->LineHeight();
        return {X + (FirstColumn - 1) * W, (Row - 1) * H, X + LastColumn * W, Row * H};
    }
    void ExpectRow(TBitmap& B, int Row, std::initializer_list<std::pair<int, TColor>> Cells) {
        for (const auto& [Column, Want] : Cells)
            EXPECT_EQ(ColorText(CellColor(B, Column, Row)), ColorText(ColorToRGB(Want)))
                << "column " << Column << " row " << Row;
    }

    TTempFolder Folder;
};

const String Blanks = String(12, u' ');

} // namespace

TEST_F(CodeEditPaint, ANormalSelectionColoursItsColumnsOnly) {
    Edit->SetText(Blanks + u"\r\n" + Blanks + u"\r\n" + Blanks);
    Edit->SetBlockBegin({5, 1});
    Edit->SetBlockEnd({9, 1});
    auto B = Grab("normal.png");
    ExpectRow(*B, 1, {{4, clWhite}, {5, SelBack}, {8, SelBack}, {9, clWhite}, {25, clWhite}});
    ExpectRow(*B, 2, {{5, clWhite}});
    // Over two lines the first runs to the row's end and the last starts at its beginning.
    Edit->SetBlockEnd({3, 2});
    B = Grab("normal2.png");
    ExpectRow(*B, 1, {{4, clWhite}, {5, SelBack}, {25, SelBack}});
    ExpectRow(*B, 2, {{1, SelBack}, {2, SelBack}, {3, clWhite}});
}

TEST_F(CodeEditPaint, ALineSelectionColoursWholeRows) {
    Edit->SetText(u"  \r\n" + Blanks + u"\r\n" + Blanks);
    Edit->SetSelectionMode(smLine);
    Edit->SetBlockBegin({2, 1});
    Edit->SetBlockEnd({2, 2});
    auto B = Grab("line.png");
    ExpectRow(*B, 1, {{1, SelBack}, {20, SelBack}});
    ExpectRow(*B, 2, {{1, SelBack}, {30, SelBack}});
    ExpectRow(*B, 3, {{1, clWhite}});
}

TEST_F(CodeEditPaint, AColumnSelectionColoursABlock) {
    Edit->SetText(Blanks + u"\r\n" + Blanks + u"\r\n" + Blanks);
    Edit->SetSelectionMode(smColumn);
    Edit->SetBlockBegin({6, 1});
    Edit->SetBlockEnd({3, 3});
    auto B = Grab("column.png");
    for (int Row = 1; Row <= 3; ++Row)
        ExpectRow(*B, Row, {{2, clWhite}, {3, SelBack}, {5, SelBack}, {6, clWhite}});
}

TEST_F(CodeEditPaint, ASpecialLineInvertsItsColoursUnderTheSelection) {
    Edit->SetText(Blanks + u"\r\n" + Blanks);
    Edit->OnSpecialLineColors = [](TObject*, int Line, bool& Special, TColor& FG, TColor& BG) {
        if (Line != 2) return;
        Special = true;
        FG = clYellow;
        BG = clRed;
    };
    Edit->SetBlockBegin({3, 2});
    Edit->SetBlockEnd({6, 2});
    auto B = Grab("special.png");
    ExpectRow(*B, 1, {{1, clWhite}});
    ExpectRow(*B, 2, {{1, clRed}, {3, clYellow}, {5, clYellow}, {6, clRed}, {20, clRed}});
}

TEST_F(CodeEditPaint, TheCaretLineTakesTheActiveLineColour) {
    Edit->SetText(Blanks + u"\r\n" + Blanks);
    Edit->SetActiveLineColor(clAqua);
    Edit->SetCaretXY({1, 2});
    auto B = Grab("active.png");
    ExpectRow(*B, 1, {{3, clWhite}});
    ExpectRow(*B, 2, {{3, clAqua}, {25, clAqua}});
}

TEST_F(CodeEditPaint, TheRightEdgeIsALineThroughTheWholeHeight) {
    Edit->SetText(u"abc\r\ndef");
    Edit->SetRightEdge(10);
    Edit->SetRightEdgeColor(clRed);
    auto B = Grab("edge.png");
    const int X = Edit->TextOffset() + 10 * Edit->CharWidth();
    ExpectPixels(B->Canvas(), {{X, 1, clRed},
                               {X, Edit->LineHeight() + 2, clRed},
                               {X, Edit->ClientHeight() - 1, clRed},
                               {X + 1, 1, clWhite},
                               {X - 1, 1, clWhite}});
}

TEST_F(CodeEditPaint, LineNumbersStandRightAlignedInTheGutter) {
    NumberedLines(12);
    SizeTo(30, 12);
    Edit->Gutter()->SetShowLineNumbers(true);
    Edit->Gutter()->Font()->SetColor(clBlack);
    auto B = Grab("gutter.png");
    const int Right = Edit->GutterWidth() - Edit->Gutter()->RightOffset() - 2;
    const int H = Edit->LineHeight();
    // Left of the gutter's border lines.
    const int W = Edit->GutterWidth() - 2;
    for (int Line : {7, 12}) {
        const TRect Ink = InkBox(B->Canvas(), TRect{0, (Line - 1) * H, W, Line * H}, clBtnFace);
        ASSERT_FALSE(Ink.IsEmpty()) << Line;
        EXPECT_LE(Ink.Right, Right + 1) << Line;
        EXPECT_GE(Ink.Right, Right - Edit->CharWidth() / 2) << Line;
    }
    // A two-digit number reaches further left than a one-digit one.
    const TRect Seven = InkBox(B->Canvas(), TRect{0, 6 * H, W, 7 * H}, clBtnFace);
    const TRect Twelve = InkBox(B->Canvas(), TRect{0, 11 * H, W, 12 * H}, clBtnFace);
    EXPECT_LT(Twelve.Left, Seven.Left - Edit->CharWidth() / 2);
}

// Over a gradient the numbers are drawn transparently: the gutter's own colour shows nowhere,
// not behind the digits nor in the blanks before them.
TEST_F(CodeEditPaint, LineNumbersOverAGradientLeaveItShowing) {
    NumberedLines(12);
    TCodeGutter* Gutter = Edit->Gutter();
    Gutter->SetShowLineNumbers(true);
    Gutter->SetBorderStyle(gbsNone);
    Gutter->SetColor(clRed);
    Gutter->Font()->SetColor(clBlack);
    Gutter->SetGradient(true);
    Gutter->SetGradientStartColor(clWhite);
    Gutter->SetGradientEndColor(clWhite);
    auto B = Grab("gradient-numbers.png");
    const TRect Numbers{0, 0, Edit->GutterWidth(), 8 * Edit->LineHeight()};
    int Red = 0;
    int Ink = 0;
    for (int Y = Numbers.Top; Y < Numbers.Bottom; ++Y)
        for (int X = Numbers.Left; X < Numbers.Right; ++X) {
            const TColor P = PixelOf(*B, X, Y);
            Red += P == TColor(ColorToRGB(clRed));
            Ink += P != TColor(ColorToRGB(clWhite));
        }
    EXPECT_EQ(Red, 0);
    EXPECT_GT(Ink, 0) << "the numbers are drawn";
}

// A number ends RightOffset + 2 pixels left of the gutter's edge: a gutter grown by the offset
// shows its numbers where one without it does, and the offset's strip in the gutter's colour.
TEST_F(CodeEditPaint, LineNumbersEndTheRightOffsetLeftOfTheGuttersEdge) {
    NumberedLines(12);
    Edit->Gutter()->SetShowLineNumbers(true);
    Edit->Gutter()->SetDigitCount(4);
    Edit->Gutter()->Font()->SetColor(clBlack);
    Edit->Gutter()->SetRightOffset(0);
    ProcessMessages();
    const int Plain = Edit->GutterWidth();
    auto Without = Grab("gutter-offset0.png");
    const int H = Edit->LineHeight();
    for (const int Offset : {2, 9}) {
        Edit->Gutter()->SetRightOffset(Offset);
        ProcessMessages();
        ASSERT_EQ(Edit->GutterWidth(), Plain + Offset);
        auto With = Grab("gutter-offset" + std::to_string(Offset) + ".png");
        const TRect Numbers{0, 0, Plain - 2, 8 * H};
        EXPECT_TRUE(
            SamePicture(*With, *Without, Numbers, "gutter numbers, offset " + std::to_string(Offset)));
        // Line 7's number is there, right-aligned to its end.
        const TRect Ink = InkBox(With->Canvas(), TRect{0, 6 * H, Plain - 2, 7 * H}, clBtnFace);
        ASSERT_FALSE(Ink.IsEmpty());
        EXPECT_GE(Ink.Right, Plain - 2 - Edit->CharWidth() / 2 - 1);
        auto Strip = NewCanvasBitmap(Offset, 8 * H);
        Strip->Canvas()->Brush()->SetColor(clBtnFace);
        Strip->Canvas()->FillRect(Rect(0, 0, Offset, 8 * H));
        EXPECT_TRUE(SamePicture(*PartOfPicture(*With, TRect{Plain - 2, 0, Plain - 2 + Offset, 8 * H}), *Strip,
                                "gutter offset strip " + std::to_string(Offset)));
    }
}

TEST_F(CodeEditPaint, BookmarkImagesStandInTheGutterRowOfTheirLine) {
    NumberedLines(6);
    Edit->SetBookMark(3, 1, 2);
    Edit->SetBookMark(5, 1, 4);
    auto B = Grab("bookmarks.png");
    const int H = Edit->LineHeight();
    const int W = Edit->GutterWidth() - 2;
    for (int Line = 1; Line <= 6; ++Line) {
        const TRect Ink = InkBox(B->Canvas(), TRect{0, (Line - 1) * H, W, Line * H}, clBtnFace);
        EXPECT_EQ(Ink.IsEmpty(), Line != 2 && Line != 4) << Line;
        if (!Ink.IsEmpty()) {
            EXPECT_GE(Ink.Left, Edit->BookMarkOptions()->LeftMargin()) << Line;
        }
    }
    Edit->ClearBookMark(3);
    B = Grab("bookmarks2.png");
    EXPECT_TRUE(InkBox(B->Canvas(), TRect{0, H, W, 2 * H}, clBtnFace).IsEmpty());
}

TEST_F(CodeEditPaint, SpecialCharactersShowAsGlyphs) {
    Edit->SetTabWidth(4);
    Edit->SetText(u"a\tb\r\nx y");
    auto Plain = Grab("plain.png");
    EXPECT_TRUE(InkBox(Plain->Canvas(), CellRect(2, 4, 1)).IsEmpty());
    EXPECT_TRUE(InkBox(Plain->Canvas(), CellRect(6, 6, 1)).IsEmpty());
    SetOption(eoShowSpecialChars, true);
    auto B = Grab("special-chars.png");
    // The tab's arrow is centred in its three columns, the line end is marked, the blank dotted.
    const TRect Arrow = InkBox(B->Canvas(), CellRect(2, 4, 1));
    ASSERT_FALSE(Arrow.IsEmpty());
    const int Middle = (Arrow.Left + Arrow.Right) / 2;
    EXPECT_GE(Middle, CellRect(3, 3, 1).Left);
    EXPECT_LT(Middle, CellRect(3, 3, 1).Right);
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(4, 4, 1)).IsEmpty() &&
                 InkBox(B->Canvas(), CellRect(5, 5, 1)).IsEmpty());
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(6, 6, 1)).IsEmpty());
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(2, 2, 2)).IsEmpty());
}

TEST_F(CodeEditPaint, AWideGlyphTakesTwoCells) {
    Edit->SetText(u"\x4E2D"
                  u"b");
    auto B = Grab("wide.png");
    const int Wide = Edit->CharColumns(0x4E2D);
    ASSERT_GE(Wide, 2);
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(1, Wide, 1)).IsEmpty());
    const TRect Letter = InkBox(B->Canvas(), CellRect(Wide + 1, Wide + 1, 1));
    EXPECT_FALSE(Letter.IsEmpty());
}

// A character outside the first plane is one glyph over the two characters of its surrogate
// pair: it is drawn over the columns the editor counts for it (at least one for each half), the
// letter after it in the column of the caret before that letter, and no click, arrow key,
// letter typed, Backspace or Delete stands between or splits the halves.
TEST_F(CodeEditPaint, ACharacterOutsideTheFirstPlaneIsDrawnWhereItIsCounted) {
    const char16_t* Characters[] = {u"\U00010348", u"\U0001D11E", u"\U00020BB7", u"\U0001F600"};
    Edit->SetFocus();
    for (const char16_t* Character : Characters) {
        const String Pair(Character);
        SCOPED_TRACE(U8(Pair));
        Edit->SetText(u"a" + Pair + u"x");
        Edit->SetCaretXY({1, 1});
        ProcessMessages();
        // The x's column, and the middle of a column's cell on the first row.
        const int X = Edit->BufferToDisplayPos({4, 1}).Column;
        ASSERT_GE(X, 4);
        auto Middle = [&](int Column) {
            return TPoint{Edit->TextOffset() + (Column - 1) * Edit->CharWidth() + Edit->CharWidth() / 2,
                          Edit->LineHeight() / 2};
        };
        auto B = Grab("outside-the-first-plane.png");
        EXPECT_FALSE(InkBox(B->Canvas(), CellRect(X, X, 1)).IsEmpty()) << "the x in its column";
        EXPECT_TRUE(InkBox(B->Canvas(), CellRect(X + 1, X + 3, 1)).IsEmpty()) << "nothing after the x";
        for (int Column = 1; Column <= X + 1; ++Column) {
            SynthClick(Edit, Middle(Column));
            ProcessMessages();
            EXPECT_NE(Edit->CaretX(), 3) << "a click on column " << Column;
        }
        // The arrow keys pass the pair as one character.
        Edit->SetCaretXY({2, 1});
        SynthKey(Edit, VK_RIGHT);
        ProcessMessages();
        EXPECT_EQ(Edit->CaretX(), 4);
        SynthKey(Edit, VK_LEFT);
        ProcessMessages();
        EXPECT_EQ(Edit->CaretX(), 2);
        // A letter typed after a click on the pair's last column goes beside it; Backspace after
        // the pair takes it whole.
        SynthClick(Edit, Middle(X - 1));
        SynthKey(Edit, 'Y');
        ProcessMessages();
        const String Typed = Edit->Lines()->Strings(0);
        EXPECT_TRUE(Typed == u"ay" + Pair + u"x" || Typed == u"a" + Pair + u"yx") << U8(Typed);
        Edit->SetCaretXY({Typed == u"ay" + Pair + u"x" ? 5 : 4, 1});
        SynthKey(Edit, VK_BACK);
        ProcessMessages();
        EXPECT_EQ(Edit->Lines()->Strings(0).find(Pair), String::npos);
        EXPECT_EQ(Edit->Lines()->Strings(0).size(), 3u);
        // Delete before the pair takes it whole too.
        Edit->SetText(u"a" + Pair + u"x");
        Edit->SetCaretXY({2, 1});
        SynthKey(Edit, VK_DELETE);
        ProcessMessages();
        EXPECT_EQ(U8(Edit->Lines()->Strings(0)), "ax");
    }
}

namespace {

// Whether any pixel of the area has exactly the colour: glyph strokes keep their ink's colour.
bool HasInk(TBitmap& B, const TRect& Area, TColor Ink) {
    const TColor Want = ColorToRGB(Ink);
    for (int Y = Area.Top; Y < Area.Bottom; ++Y)
        for (int X = Area.Left; X < Area.Right; ++X)
            if (B.Canvas()->Pixels(X, Y) == Want) return true;
    return false;
}

} // namespace

TEST_F(CodeEditPaint, TokensTakeTheirAttributesColoursAndTheStateOfThePreviousLine) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    // Columns: "int" 1-3, "42" 9-10, "x" 5; line 2 is inside the block comment opened on line 1.
    Edit->SetText(u"int x = 42; /* open\r\nstill comment */ y\r\nif");
    auto B = Grab("highlighted.png");
    const struct {
        int First, Last, Row;
        TColor Ink;
        bool Has;
    } Cases[] = {
        {1, 3, 1, clNavy, true},   {9, 10, 1, clPurple, true},  {13, 19, 1, clGreen, true},
        {1, 13, 2, clGreen, true}, {18, 18, 2, clGreen, false}, {1, 2, 3, clNavy, true},
        {5, 5, 1, clNavy, false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(HasInk(*B, CellRect(C.First, C.Last, C.Row), C.Ink), C.Has)
            << C.First << ".." << C.Last << " row " << C.Row << " " << ColorText(C.Ink);
    // The identifiers have no colour of their own: the font's.
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(18, 18, 2)).IsEmpty());
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(5, 5, 1)).IsEmpty());

    // Closing the comment on line 1 changes how line 2 is coloured.
    Edit->Lines()->SetString(0, u"int x = 42; /* shut */");
    B = Grab("highlighted2.png");
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(1, 5, 2)).IsEmpty());
    EXPECT_FALSE(HasInk(*B, CellRect(1, 5, 2), clGreen));
}

// A loaded text's line states are worked out as far as the lines shown: shown far down at once,
// a line inside a comment opened above the screen is coloured as a comment, and one after its
// end is not.
TEST_F(CodeEditPaint, LinesShownFarDownAfterALoadTakeTheStateOfEveryLineAbove) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    String Text;
    for (int I = 1; I <= 80; ++I)
        Text += I == 5 ? u"x /* open\r\n" : I == 44 ? u"shut */\r\n" : u"word\r\n";
    Edit->SetText(Text);
    Edit->SetTopLine(36);
    auto B = Grab("far-down.png");
    for (int Row = 1; Row <= 8; ++Row) {
        const int Line = 35 + Row;
        if (Line == 44) continue;
        EXPECT_EQ(HasInk(*B, CellRect(1, 4, Row), clGreen), Line < 44) << "line " << Line;
        EXPECT_FALSE(InkBox(B->Canvas(), CellRect(1, 4, Row)).IsEmpty()) << "line " << Line;
    }
    EXPECT_TRUE(SameAsAFullRepaint(Edit));
    Edit->SetHighlighter(nullptr);
}

// The line states worked out so far (as far as the lines painted) follow every change of the
// lines: after each, the editor shows what an editor given the same text anew shows. Exchanged
// lines keep the states stored with them, which no longer follow from the lines above them.
TEST_F(CodeEditPaint, TheLineStatesFollowEveryChangeOfTheLines) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 800, 600);
    Other.Show();
    const String Start = u"x /* open\r\nword\r\nshut */ y\r\nword\r\nint a;\r\nint b;";
    const struct {
        const char* Name;
        std::function<void(TStrings*)> Change;
    } Cases[] = {
        {"exchange", [](TStrings* L) { L->Exchange(0, 4); }},
        {"exchange below the first", [](TStrings* L) { L->Exchange(2, 5); }},
        {"insert", [](TStrings* L) { L->Insert(3, u"/* again"); }},
        {"delete", [](TStrings* L) { L->Delete(0); }},
        {"replace", [](TStrings* L) { L->SetString(2, u"still"); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetText(Start);
        ProcessMessages();
        C.Change(Edit->Lines());
        ProcessMessages();
        auto After = GrabControl(Edit);
        std::unique_ptr<TCodeEdit> Fresh(
            EditorLike(Other, Edit->Font()->Name().c_str(), Edit->Font()->Size(), Edit->Lines()->Text()));
        Fresh->SetHighlighter(&H);
        ProcessMessages();
        EXPECT_TRUE(SamePicture(*After, *GrabControl(Fresh.get()), C.Name));
    }
    Edit->SetHighlighter(nullptr);
}

// Shift+Tab outside a block of whole lines takes blanks before the caret and leaves nothing
// selected: the rows of the block it had are painted again without it.
TEST_F(CodeEditPaint, ShiftTabPaintsTheBlockItLeavesAway) {
    const struct {
        const char* Name;
        Word ModeKey;
        Word Move;
        TBufferCoord Caret;
    } Cases[] = {
        {"a column block made upwards", 'C', VK_UP, {11, 2}},
        {"a column block made downwards", 'C', VK_DOWN, {5, 2}},
        {"a normal block on one line", 'N', 0, {7, 2}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The program's options, tab width 2.
        Edit->SetOptions({eoAutoIndent, eoDragDropEditing, eoScrollPastEol, eoShowScrollHint,
                          eoSmartTabDelete, eoTabIndent, eoTabsToSpaces});
        Edit->SetTabWidth(2);
        Edit->SetWantTabs(true);
        Edit->SetSelectionMode(smNormal);
        Edit->SetText(u"  ab\r\n    abcdefgh\r\n  abcdefghij");
        Edit->SetCaretXY(C.Caret);
        Edit->SetFocus();
        ProcessMessages();
        SynthKey(Edit, C.ModeKey, {ssCtrl, ssShift});
        if (C.Move) SynthKey(Edit, C.Move, {ssShift});
        SynthKey(Edit, VK_LEFT, {ssShift});
        SynthKey(Edit, VK_LEFT, {ssShift});
        ProcessMessages();
        ASSERT_TRUE(Edit->SelAvail());
        SynthKey(Edit, VK_TAB, {ssShift});
        ProcessMessages();
        EXPECT_FALSE(Edit->SelAvail());
        auto B = Grab("shift-tab.png");
        std::string Selected;
        for (int Row = 1; Row <= 3; ++Row)
            for (int Column = 1; Column <= 12; ++Column)
                if (ColorText(CellColor(*B, Column, Row)) == ColorText(ColorToRGB(SelBack)))
                    Selected += " " + std::to_string(Column) + "," + std::to_string(Row);
        EXPECT_EQ(Selected, "");
        EXPECT_TRUE(SameAsAFullRepaint(Edit));
    }
}

// A font changed while the text is scrolled sideways draws the text on the new font's columns:
// as a new editor with that font and view draws it, a click lands on the character under the
// mouse, and the next sideways scroll moves the picture by whole new columns.
TEST_F(CodeEditPaint, AFontChangeScrolledSidewaysKeepsTheTextOnItsColumns) {
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 800, 600);
    Other.Show();
    String Text;
    for (int I = 0; I < 6; ++I)
        Text += u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n";
    const int Base = Edit->Font()->Size();
    for (int Size : {Base + 5, Base - 2, Base + 9}) {
        SCOPED_TRACE("size " + std::to_string(Size));
        Edit->SetOptions({eoScrollPastEol});
        Edit->SetText(Text);
        Edit->SetLeftChar(7);
        ProcessMessages();
        Edit->Font()->SetSize(Size);
        ProcessMessages();
        ASSERT_EQ(Edit->LeftChar(), 7);
        std::unique_ptr<TCodeEdit> Fresh(EditorLike(Other, Edit->Font()->Name().c_str(), Size, Text));
        Fresh->SetOptions({eoScrollPastEol});
        Fresh->SetLeftChar(7);
        ProcessMessages();
        EXPECT_TRUE(SamePicture(*GrabControl(Edit), *GrabControl(Fresh.get()), "font"));
        // A click at the left of the fourth column shown puts the caret before its character.
        const int X = Edit->GutterWidth() + 2 + 3 * Edit->CharWidth() + 1;
        SynthClick(Edit, {X, Edit->LineHeight() + Edit->LineHeight() / 2});
        ProcessMessages();
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(10, 2));
        Edit->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
        ProcessMessages();
        EXPECT_EQ(Edit->LeftChar(), 8);
        EXPECT_TRUE(SameAsAFullRepaint(Edit, "scrolled"));
    }
}

// The editor's paint roads (a typed key repainting its line alone, page moves left to the next
// paint, the widths and line states it keeps, rows of wrapped lines) over random keys, commands,
// changes of the lines and of the view: after each the picture is what a full repaint draws, and
// now and then what a new editor given the same text and view draws.
TEST_F(CodeEditPaint, RandomEditsAndMovesPaintWhatAFullRepaintAndANewEditorPaint) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    Edit->SetScrollBars(StdCtrls::ssBoth);
    Edit->Gutter()->SetShowLineNumbers(true);
    Edit->SetActiveLineColor(clAqua);
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 800, 600);
    Other.Show();
    // Characters outside the first plane too, drawn one cell wide or two (U+20BB7 and the emoji).
    const std::vector<String> Pieces = {u"x",          u"/*",         u"*/",         u"\t",
                                        u"word ",      u"int a;",     u"// c",       u"\u4E2D",
                                        u"\U00010348", u"\U0001D11E", u"\U00020BB7", u"\U0001F600"};
    for (unsigned Seed = 1; Seed <= 20; ++Seed) {
        std::mt19937 Random(Seed);
        auto Pick = [&](int N) { return N > 0 ? int(Random() % unsigned(N)) : 0; };
        auto RandomLine = [&] {
            String Line;
            for (int K = Pick(6); K > 0; --K)
                Line += Pieces[size_t(Pick(int(Pieces.size())))];
            return Line;
        };
        String Text;
        for (int I = 0; I < 40; ++I)
            Text += (I ? u"\r\n" : u"") + RandomLine();
        Edit->SetWordWrap(false);
        Edit->SetTabWidth(8);
        Edit->SetWantTabs(true);
        Edit->SetText(Text);
        Edit->SetFocus();
        ProcessMessages();
        for (int Step = 0; Step < 40; ++Step) {
            std::string What;
            const int Count = Edit->Lines()->Count();
            switch (Pick(15)) {
            case 0:
            case 1: {
                const Word Keys[] = {Word('X'),     Word(VK_BACK), Word(VK_DELETE), Word(VK_RETURN),
                                     Word(VK_DOWN), Word(VK_UP),   Word(VK_NEXT),   Word(VK_PRIOR),
                                     Word(VK_END),  Word(VK_HOME)};
                const Word Key = Keys[Pick(10)];
                What = "key " + std::to_string(Key);
                SynthKey(Edit, Key);
                break;
            }
            case 2:
                What = "caret";
                Edit->SetCaretXY({1 + Pick(12), 1 + Pick(Count)});
                break;
            case 3:
                What = "select";
                Edit->SetSelectionMode(static_cast<TCodeSelectionMode>(Pick(3)));
                Edit->SetBlockBegin({1 + Pick(8), 1 + Pick(Count)});
                Edit->SetBlockEnd({1 + Pick(8), 1 + Pick(Count)});
                break;
            case 4:
                What = "put in";
                Edit->SetSelText(RandomLine() + (Pick(2) ? u"\r\n" + RandomLine() : String()));
                break;
            case 5:
                What = "lines changed";
                switch (Pick(4)) {
                case 0:
                    What += " set";
                    Edit->Lines()->SetString(Pick(Count), RandomLine());
                    break;
                case 1:
                    What += " insert";
                    Edit->Lines()->Insert(Pick(Count + 1), RandomLine());
                    break;
                case 2:
                    What += " delete";
                    if (Count > 1) Edit->Lines()->Delete(Pick(Count));
                    break;
                default:
                    What += " exchange";
                    Edit->Lines()->Exchange(Pick(Count), Pick(Count));
                    break;
                }
                break;
            case 6:
                What = "top line";
                Edit->SetTopLine(1 + Pick(Count));
                break;
            case 7:
                What = Pick(2) ? "undo" : "redo";
                if (What == "undo")
                    Edit->Undo();
                else
                    Edit->Redo();
                break;
            case 8:
                What = "tab width";
                Edit->SetTabWidth(1 + Pick(8));
                break;
            case 9:
                What = "word wrap";
                Edit->SetWordWrap(!Edit->WordWrap());
                break;
            case 10:
                What = "width";
                Edit->SetWidth(Edit->Width() + (Pick(2) ? 1 : -1) * Edit->CharWidth() * (1 + Pick(3)));
                break;
            case 12: {
                What = "shift+tab";
                TCodeEditorOptions O = Edit->Options();
                if (Pick(2))
                    O.Include(eoTabIndent);
                else
                    O.Exclude(eoTabIndent);
                Edit->SetOptions(O);
                SynthKey(Edit, VK_TAB, {ssShift});
                break;
            }
            case 13:
                What = "font size";
                Edit->Font()->SetSize(8 + Pick(10));
                break;
            case 14: {
                What = "sideways";
                const int Codes[] = {SB_LINERIGHT, SB_LINELEFT, SB_PAGERIGHT, SB_PAGELEFT};
                if (Pick(3))
                    Edit->Perform(WM_HSCROLL, WPARAM(Codes[Pick(4)]), 0);
                else
                    Edit->SetLeftChar(1 + Pick(20));
                break;
            }
            default:
                What = "type";
                // A typed tab may move the focus; tabs come in through the lines.
                String Typed = RandomLine();
                std::erase(Typed, u'\t');
                CharMessages(Edit, Typed);
                break;
            }
            const std::string At =
                "seed " + std::to_string(Seed) + ", step " + std::to_string(Step) + ": " + What;
            ASSERT_TRUE(SameAsAFullRepaint(Edit, "step")) << At;
            if (Step % 8 != 7) continue;
            // The line states and widths kept through the changes are those a new editor works out.
            Edit->SetBlockBegin(Edit->CaretXY());
            ProcessMessages();
            auto Shown = GrabControl(Edit);
            std::unique_ptr<TCodeEdit> Fresh(
                EditorLike(Other, Edit->Font()->Name().c_str(), Edit->Font()->Size(), Edit->Lines()->Text()));
            Fresh->SetScrollBars(StdCtrls::ssBoth);
            Fresh->SetBorderStyle(Edit->BorderStyle());
            Fresh->Gutter()->SetShowLineNumbers(true);
            Fresh->Gutter()->SetColor(Edit->Gutter()->Color());
            Fresh->SetActiveLineColor(clAqua);
            Fresh->SetTabWidth(Edit->TabWidth());
            Fresh->SetWordWrap(Edit->WordWrap());
            Fresh->SetBounds(0, 0, Edit->Width(), Edit->Height());
            Fresh->SetHighlighter(&H);
            Fresh->SetCaretXY(Edit->CaretXY());
            Fresh->SetTopLine(Edit->TopLine());
            Fresh->SetLeftChar(Edit->LeftChar());
            ProcessMessages();
            ASSERT_TRUE(SamePicture(*Shown, *GrabControl(Fresh.get()), "fresh")) << At;
        }
    }
    Edit->SetHighlighter(nullptr);
}

TEST_F(CodeEditPaint, AHighlightedSelectionAndTheBlankAttributesBackground) {
    TTestHighlighter H;
    H.WhitespaceAttribute()->SetBackground(clYellow);
    Edit->SetHighlighter(&H);
    Edit->SetText(u"x abc  y\r\nx");
    Edit->SetBlockBegin({3, 1});
    Edit->SetBlockEnd({7, 1});
    auto B = Grab("highlighted-selection.png");
    // Columns 3..6 in the selection colours; the rest of the row, the tokens without a
    // background of their own and the rows below in the blank attribute's background.
    ExpectRow(*B, 1, {{1, clYellow}, {2, clYellow}, {6, SelBack}, {7, clYellow}, {12, clYellow}});
    ExpectRow(*B, 3, {{1, clYellow}, {20, clYellow}});
    EXPECT_TRUE(HasInk(*B, CellRect(3, 5, 1), SelFore));
}

TEST_F(CodeEditPaint, TheLineEndGlyphTakesTheCommentColoursAfterAComment) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    SetOption(eoShowSpecialChars, true);
    Edit->SetText(u"x // c\r\nx");
    auto B = Grab("highlighted-eol.png");
    EXPECT_TRUE(HasInk(*B, CellRect(7, 7, 1), clGreen));
    EXPECT_FALSE(HasInk(*B, CellRect(2, 2, 2), clGreen));
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(2, 2, 2)).IsEmpty());
}

TEST_F(CodeEditPaint, PlainMarksStandBesideBookmarks) {
    NumberedLines(4);
    Edit->SetBookMark(1, 1, 2);
    auto* Mark = new TCodeEditMark(Edit);
    Mark->SetLine(2);
    Mark->SetImageIndex(7);
    Mark->SetInternalImage(true);
    Mark->SetVisible(true);
    Edit->Marks()->Place(Mark);
    auto* Alone = new TCodeEditMark(Edit);
    Alone->SetLine(3);
    Alone->SetImageIndex(4);
    Alone->SetInternalImage(true);
    Alone->SetVisible(true);
    Edit->Marks()->Place(Alone);
    std::vector<std::pair<int, int>> Painted;
    Edit->OnGutterPaint = [&](TObject*, int Line, int X, int) { Painted.emplace_back(Line, X); };
    auto B = Grab("marks.png");
    const int H = Edit->LineHeight();
    const int W = Edit->GutterWidth() - 2;
    const int Left = Edit->BookMarkOptions()->LeftMargin();
    const int Step = Edit->BookMarkOptions()->Xoffset();
    // One built-in image per row: the bookmark drawn first; the plain mark only takes its room.
    EXPECT_FALSE(InkBox(B->Canvas(), TRect{Left, H, Left + Step, 2 * H}, clBtnFace).IsEmpty());
    EXPECT_TRUE(InkBox(B->Canvas(), TRect{Left + Step, H, W, 2 * H}, clBtnFace).IsEmpty());
    EXPECT_FALSE(InkBox(B->Canvas(), TRect{Left, 2 * H, Left + Step, 3 * H}, clBtnFace).IsEmpty());
    EXPECT_TRUE(InkBox(B->Canvas(), TRect{0, 3 * H, W, 4 * H}, clBtnFace).IsEmpty());
    const std::vector<std::pair<int, int>> Want{{1, 0}, {2, 2 * Step}, {3, Step}, {4, 0}};
    EXPECT_EQ(Painted, Want);
}

TEST_F(CodeEditPaint, AFreedHighlighterLeavesTheControlPlain) {
    auto H = std::make_unique<TTestHighlighter>();
    Edit->SetHighlighter(H.get());
    Edit->SetText(u"int");
    EXPECT_TRUE(HasInk(*Grab("before.png"), CellRect(1, 3, 1), clNavy));
    H.reset();
    EXPECT_EQ(Edit->Highlighter(), nullptr);
    auto B = Grab("after.png");
    EXPECT_FALSE(HasInk(*B, CellRect(1, 3, 1), clNavy));
    EXPECT_FALSE(InkBox(B->Canvas(), CellRect(1, 3, 1)).IsEmpty());
}

TEST_F(CodeEditPaint, TheSlantedLastGlyphOfARowKeepsTheInkBeyondItsCell) {
    // The glyph that leans out of its cell the furthest in the slanted font.
    TCanvas Probe;
    Probe.Font()->Assign(Edit->Font());
    Probe.Font()->SetStyle({fsItalic});
    Char Glyph = 0;
    int Overhang = 0;
    for (Char Ch : String(u"fdlbhkT7/|")) {
        TABC ABC;
        ASSERT_TRUE(Probe.GetCharABCWidths(Ch, Ch, &ABC));
        if (-ABC.abcC > Overhang) {
            Overhang = -ABC.abcC;
            Glyph = Ch;
        }
    }
    ASSERT_GT(Overhang, 0) << "no slanted glyph leans out of its cell in this font";
    TTestHighlighter H; // comments are slanted
    Edit->SetHighlighter(&H);
    Edit->SetText(u"// " + String(1, Glyph) + u"\r\nx");
    auto B = Grab("slanted-last-glyph.png");
    // Right of the fourth cell, where only the leaning top of the glyph can have ink.
    const TRect Cell = CellRect(4, 4, 1);
    const TRect Beyond{Cell.Right, Cell.Top, Cell.Right + Overhang, Cell.Top + Edit->LineHeight() / 2};
    EXPECT_FALSE(InkBox(B->Canvas(), Beyond).IsEmpty()) << "the glyph's top is cut at its cell";
    // The rest of the row is filled as before.
    ExpectRow(*B, 1, {{6, clWhite}, {20, clWhite}});
}

// A wide glyph whose ink ends inside its two cells ends a slanted row: the fill of the rest of the
// row starts where the glyph's cells end (or its ink, were it wider), leaving no strip of the row
// unpainted (drawn into a picture, such a strip shows black).
TEST_F(CodeEditPaint, AWideGlyphEndingASlantedRowLeavesNoStripOfTheRowUnpainted) {
    TCanvas Probe;
    Probe.Font()->Assign(Edit->Font());
    Probe.Font()->SetStyle({fsItalic});
    TABC ABC;
    ASSERT_TRUE(Probe.GetCharABCWidths(u'\u4E2D', u'\u4E2D', &ABC));
    TTestHighlighter H; // comments are slanted
    Edit->SetHighlighter(&H);
    Edit->SetText(u"/*\u4E2D\r\nx");
    ProcessMessages();
    auto B = NewCanvasBitmap(Edit->Width(), Edit->Height(), clRed);
    Edit->PaintTo(B->Canvas(), 0, 0);
    const TRect Glyph = CellRect(3, 4, 1);
    ASSERT_FALSE(InkBox(B->Canvas(), Glyph).IsEmpty()) << "the glyph is drawn";
    const int Lean = std::max(ABC.abcA + int(ABC.abcB) + std::max(ABC.abcC, 0) - Glyph.Width(), 0);
    for (int Y = Glyph.Top; Y < Glyph.Bottom; ++Y)
        for (int X = Glyph.Right + Lean; X < Edit->ClientWidth(); ++X)
            ASSERT_EQ(ColorText(B->Canvas()->Pixels(X, Y)), ColorText(ColorToRGB(clWhite))) << X << "," << Y;
    Edit->SetHighlighter(nullptr);
}

TEST_F(CodeEditPaint, APageMoveIsPaintedOnceAndShowsTheNewLines) {
    NumberedLines(200);
    ProcessMessages();
    int Paints = 0;
    Edit->OnPaint = [&](TObject*, TCanvas*) { ++Paints; };
    for (Word Key : {Word(VK_NEXT), Word(VK_NEXT), Word(VK_PRIOR), Word(VK_NEXT)}) {
        const int Top = Edit->TopLine();
        Paints = 0;
        SynthKey(Edit, Key);
        EXPECT_TRUE(WaitUntil([&] { return Paints > 0; }));
        ProcessMessagesFor(100);
        EXPECT_EQ(Paints, 1) << "key " << Key;
        if (Key == VK_NEXT)
            EXPECT_GT(Edit->TopLine(), Top);
        else
            EXPECT_LT(Edit->TopLine(), Top);
        // The window shows what a whole new paint shows.
        auto Moved = Grab("page.png");
        Edit->Invalidate();
        ProcessMessages();
        auto Fresh = GrabControl(Edit);
        for (int Y = 0; Y < Moved->Height(); Y += 3)
            for (int X = 0; X < Moved->Width(); X += 3)
                ASSERT_EQ(PixelOf(*Moved, X, Y), PixelOf(*Fresh, X, Y)) << X << "," << Y << " key " << Key;
    }
    Edit->OnPaint = nullptr;
}

// With word wrap a long line goes on below itself: its continuation rows carry the wrap glyph in
// the gutter and no number; its text and its selection go on in them.
TEST_F(CodeEditPaint, WrappedRowsShowTheWrapGlyphAndTheirText) {
    // 30 columns: rows of 29 (a break before the blank), 30 and the rest.
    Edit->SetText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm\r\nshort");
    Edit->Gutter()->SetShowLineNumbers(true);
    Edit->Gutter()->Font()->SetColor(clBlack);
    Edit->SetWordWrap(true);
    ASSERT_EQ(Edit->DisplayLineCount(), 4);
    Edit->SetBlockBegin({1, 1});
    Edit->SetBlockEnd({40, 1});
    auto B = Grab("wrapped.png");
    const int H = Edit->LineHeight();
    const int W = Edit->GutterWidth() - 2;
    const int GlyphLeft =
        Edit->GutterWidth() - Edit->Gutter()->RightOffset() - 2 - Edit->WordWrapGlyph()->Width();
    for (int Row = 1; Row <= 4; ++Row) {
        // The glyph's place: only continuation rows (2 and 3) have ink there besides numbers.
        const TRect Ink = InkBox(B->Canvas(), TRect{0, (Row - 1) * H, W, Row * H}, clBtnFace);
        ASSERT_FALSE(Ink.IsEmpty()) << Row;
        if (Row == 2 || Row == 3) {
            EXPECT_GE(Ink.Left, GlyphLeft) << Row;
        }
        // Every row shows text.
        EXPECT_FALSE(InkBox(B->Canvas(), CellRect(1, 5, Row), CellColor(*B, 30, 4)).IsEmpty()) << Row;
    }
    // The second line's number stands in row 4, right-aligned like the first line's.
    const TRect One = InkBox(B->Canvas(), TRect{0, 0, W, H}, clBtnFace);
    const TRect Two = InkBox(B->Canvas(), TRect{0, 3 * H, W, 4 * H}, clBtnFace);
    EXPECT_LE(std::abs(One.Right - Two.Right), Edit->CharWidth() / 2);
    EXPECT_LT(Two.Right, GlyphLeft + Edit->WordWrapGlyph()->Width() + 2);
    // The selection covers rows 1 and 2 and ends in row 2 (character 40 is in row 2).
    ExpectRow(*B, 1, {{1, SelBack}, {20, SelBack}});
    const TDisplayCoord End = Edit->BufferToDisplayPos({40, 1});
    ASSERT_EQ(End.Row, 2);
    ExpectRow(*B, 2, {{1, SelBack}, {End.Column - 1, SelBack}, {28, clWhite}});
    ExpectRow(*B, 3, {{1, clWhite}});
}

// With word wrap, a line whose first rows are scrolled above the top has no mark drawn for it:
// the gutter event gets offset 0 for it, at its first row's top above the window.
TEST_F(CodeEditPaint, AWrappedLineStartingAboveTheTopGetsNoMarkOffset) {
    String Long;
    for (int I = 0; I < 14; ++I)
        Long += u"word ";
    Edit->SetText(Long + u"\r\nx\r\ny" + String(20, u'\n'));
    Edit->SetWordWrap(true);
    ASSERT_GE(Edit->LineToRow(2), 3); // the first line takes at least two rows
    Edit->SetBookMark(0, 1, 1);
    Edit->SetBookMark(1, 1, 2);
    std::vector<std::tuple<int, int, int>> Painted;
    Edit->OnGutterPaint = [&](TObject*, int Line, int X, int Y) { Painted.emplace_back(Line, X, Y); };
    const int H = Edit->LineHeight();
    const int Step = Edit->BookMarkOptions()->Xoffset();
    const int Row2 = Edit->LineToRow(2);
    Grab("wrapped-marks-top.png");
    ASSERT_GE(Painted.size(), 3u);
    Painted.resize(3);
    EXPECT_EQ(Painted, (std::vector<std::tuple<int, int, int>>{
                           {1, Step, 0}, {2, Step, (Row2 - 1) * H}, {3, 0, Row2 * H}}));
    Edit->SetTopLine(2); // the second row of line 1 at the top
    ProcessMessages();
    Painted.clear();
    Edit->Invalidate(); // the whole gutter, not only the strip the scroll uncovered
    Grab("wrapped-marks-scrolled.png");
    ASSERT_EQ(Edit->TopLine(), 2);
    ASSERT_GE(Painted.size(), 3u);
    Painted.resize(3);
    EXPECT_EQ(Painted, (std::vector<std::tuple<int, int, int>>{
                           {1, 0, -H}, {2, Step, (Row2 - 2) * H}, {3, 0, (Row2 - 1) * H}}));
}

// A typed character (and a deleted one) marks for painting its line's text and the gutter's cell
// of that line, nothing else; the caret is shown apart from the picture.
TEST_F(CodeEditPaint, ATypedCharacterInvalidatesOnlyItsLineAndGutterCell) {
    Edit->SetScrollBars(StdCtrls::ssBoth);
    Edit->Gutter()->SetShowLineNumbers(true);
    NumberedLines(200);
    Edit->SetFocus();
    Edit->SetCaretXY({1, 5});
    ProcessMessages();
    for (Word Key : {Word('X'), Word(VK_BACK), Word(VK_DELETE), Word('Y')}) {
        ASSERT_TRUE(WaitUntil([&] {
            HRGN R = CreateRectRgn(0, 0, 0, 0);
            const int Kind = GetUpdateRgn(Edit->Handle(), R);
            DeleteRgn(R);
            return Kind == NULLREGION;
        }));
        SynthKey(Edit, Key);
        ASSERT_EQ(Edit->CaretY(), 5);
        HRGN Pending = CreateRectRgn(0, 0, 0, 0);
        const int Kind = GetUpdateRgn(Edit->Handle(), Pending);
        EXPECT_NE(Kind, NULLREGION) << "key " << Key;
        const int H = Edit->LineHeight();
        HRGN Allowed = CreateRectRgn(0, 4 * H, Edit->ClientWidth(), 5 * H);
        const int Rest = CombineRgn(Pending, Pending, Allowed, RGN_DIFF);
        EXPECT_EQ(Rest, NULLREGION) << "key " << Key << " marks more than line 5";
        DeleteRgn(Allowed);
        DeleteRgn(Pending);
        EXPECT_TRUE(SameAsAFullRepaint(Edit)) << "key " << Key;
    }
}

// Typing over a selection that does not hold the caret moves the caret to the selection's line:
// the line it leaves loses the active line's colour, by typing and by a program's replacement.
TEST_F(CodeEditPaint, TypingOverASelectionAwayFromTheCaretRepaintsTheLineTheCaretLeaves) {
    Edit->SetActiveLineColor(clAqua);
    for (const bool Typed : {true, false}) {
        SCOPED_TRACE(Typed ? "typed" : "set");
        Edit->SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven");
        Edit->SetFocus();
        Edit->SetCaretXY({2, 6});
        ProcessMessages();
        Edit->SetBlockBegin({2, 4});
        Edit->SetBlockEnd({4, 4});
        ASSERT_EQ(Edit->CaretY(), 6);
        ProcessMessages();
        if (Typed)
            CharMessages(Edit, u"x");
        else
            Edit->SetSelText(u"x");
        ASSERT_EQ(Edit->CaretY(), 4);
        auto B = Grab("caret-left-its-line.png");
        ExpectRow(*B, 6, {{1, clWhite}, {10, clWhite}});
        ExpectRow(*B, 4, {{10, clAqua}});
        EXPECT_TRUE(SameAsAFullRepaint(Edit, Typed ? "typed" : "set"));
    }
}

// A change through the lines empties the selection: its rows are painted again without it,
// whichever lines the change touched.
TEST_F(CodeEditPaint, AChangeThroughTheLinesRepaintsTheSelectionItEmpties) {
    const struct {
        const char* Name;
        std::function<void(TStrings*)> Change;
    } Cases[] = {
        {"exchange", [](TStrings* L) { L->Exchange(0, 6); }},
        {"replace", [](TStrings* L) { L->SetString(6, u"new"); }},
        {"add", [](TStrings* L) { L->Add(u"new"); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetText(Blanks + u"\r\n" + Blanks + u"\r\n" + Blanks + u"\r\n" + Blanks + u"\r\n" + Blanks +
                      u"\r\n" + Blanks + u"\r\nlast");
        Edit->SetBlockBegin({1, 2});
        Edit->SetBlockEnd({5, 5});
        ProcessMessages();
        ExpectRow(*Grab("selected.png"), 3, {{2, SelBack}});
        C.Change(Edit->Lines());
        ASSERT_FALSE(Edit->SelAvail());
        auto B = Grab("emptied.png");
        for (int Row = 2; Row <= 5; ++Row)
            ExpectRow(*B, Row, {{2, clWhite}, {10, clWhite}});
        EXPECT_TRUE(SameAsAFullRepaint(Edit, C.Name));
    }
}

// One line's gutter cell is marked for painting alone; a line outside the text marks nothing.
TEST_F(CodeEditPaint, InvalidateGutterLineMarksOneLinesGutterCell) {
    Edit->Gutter()->SetShowLineNumbers(true);
    NumberedLines(5);
    ProcessMessages();
    const int H = Edit->LineHeight();
    // Line 6 has a row on screen, but no line.
    for (int Line : {0, 3, 5, 6}) {
        ASSERT_TRUE(WaitUntil([&] {
            HRGN R = CreateRectRgn(0, 0, 0, 0);
            const int Kind = GetUpdateRgn(Edit->Handle(), R);
            DeleteRgn(R);
            return Kind == NULLREGION;
        }));
        Edit->InvalidateGutterLine(Line);
        HRGN Pending = CreateRectRgn(0, 0, 0, 0);
        const int Kind = GetUpdateRgn(Edit->Handle(), Pending);
        if (Line < 1 || Line > 5) {
            EXPECT_EQ(Kind, NULLREGION) << "line " << Line;
        } else {
            HRGN Cell = CreateRectRgn(0, (Line - 1) * H, Edit->GutterWidth(), Line * H);
            HRGN Rest = CreateRectRgn(0, 0, 0, 0);
            EXPECT_EQ(CombineRgn(Rest, Pending, Cell, RGN_XOR), NULLREGION) << "line " << Line;
            DeleteRgn(Rest);
            DeleteRgn(Cell);
        }
        DeleteRgn(Pending);
    }
}

// After each kind of change the picture is what a whole new paint gives.
TEST_F(CodeEditPaint, EveryKindOfChangeLeavesThePictureOfAFullRepaint) {
    TTestHighlighter H;
    Edit->SetHighlighter(&H);
    Edit->Gutter()->SetShowLineNumbers(true);
    NumberedLines(60);
    Edit->SetFocus();
    Edit->SetCaretXY({1, 3});
    ProcessMessages();
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"type", [&] { SynthKey(Edit, 'A'); }},
        {"backspace", [&] { SynthKey(Edit, VK_BACK); }},
        {"comment opened", [&] { Edit->SetSelText(u"/*"); }},
        {"comment closed", [&] { Edit->SetSelText(u"*/"); }},
        {"new line", [&] { SynthKey(Edit, VK_RETURN); }},
        {"join lines", [&] { SynthKey(Edit, VK_BACK); }},
        {"select", [&] { SynthKey(Edit, VK_DOWN, {ssShift}); }},
        {"delete selection", [&] { SynthKey(Edit, VK_DELETE); }},
        {"undo", [&] { Edit->Undo(); }},
        {"redo", [&] { Edit->Redo(); }},
        {"caret down", [&] { SynthKey(Edit, VK_DOWN); }},
        {"tab", [&] { SynthKey(Edit, VK_TAB); }},
        {"bookmark", [&] { Edit->SetBookMark(1, 1, Edit->CaretY()); }},
        {"line 100 added", [&] { Edit->Lines()->Add(u"100"); }},
        {"scroll", [&] { Edit->SetTopLine(20); }},
        {"type below",
         [&] {
             Edit->SetCaretXY({1, 25});
             SynthKey(Edit, 'Q');
         }},
    };
    for (const auto& C : Cases) {
        C.Change();
        EXPECT_TRUE(SameAsAFullRepaint(Edit)) << C.Name;
    }
    Edit->SetHighlighter(nullptr);
}

// How many columns a glyph takes depends on the font: after a font change the line stands where
// an editor that had the new font from the start puts it, pixel for pixel, and the glyph is
// measured anew. A glyph and two fonts that give it different numbers of columns are looked for
// among a few fixed-pitch faces and sizes.
TEST_F(CodeEditPaint, AFontChangeMeasuresWideGlyphsAgain) {
    struct TFace {
        const char16_t* Name;
        int Size;
    };
    const TFace Faces[] = {{u"DejaVu Sans Mono", 10}, {u"DejaVu Sans Mono", 7}, {u"Liberation Mono", 13},
                           {u"DejaVu Sans Mono", 17}, {u"Liberation Mono", 8},  {u"DejaVu Sans Mono", 23},
                           {u"Nimbus Mono PS", 11},   {u"Liberation Mono", 19}};
    const Char Glyphs[] = {0x4E2D, 0x2603, 0x263A, 0x2194, 0x00C6};
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 800, 600);
    auto Editor = [&](const TFace& Face, const String& Text) {
        return EditorLike(Other, Face.Name, Face.Size, Text);
    };
    const TFace* From = nullptr;
    const TFace* To = nullptr;
    Char Glyph = 0;
    for (Char C : Glyphs)
        for (const TFace& A : Faces)
            for (const TFace& B : Faces) {
                if (Glyph) break;
                std::unique_ptr<TCodeEdit> EA(Editor(A, u"")), EB(Editor(B, u""));
                if (EA->CharColumns(C) != EB->CharColumns(C)) {
                    From = &A;
                    To = &B;
                    Glyph = C;
                }
            }
    ASSERT_NE(Glyph, 0) << "no glyph takes different columns in two of the faces";
    const String Text = String(1, Glyph) + u"b" + String(1, Glyph) + u"=";
    Edit->Font()->SetName(From->Name);
    Edit->Font()->SetSize(From->Size);
    Edit->SetText(Text);
    Grab("font-before.png");
    const int ColumnsBefore = Edit->CharColumns(Glyph);
    Edit->Font()->SetName(To->Name);
    Edit->Font()->SetSize(To->Size);
    ProcessMessages();
    auto After = Grab("font-after.png");
    std::unique_ptr<TCodeEdit> Fresh(Editor(*To, Text));
    Other.Show();
    ProcessMessages();
    auto Expected = GrabControl(Fresh.get());
    GrabToPng(Expected.get(), Folder, "font-fresh.png");
    EXPECT_NE(Edit->CharColumns(Glyph), ColumnsBefore);
    EXPECT_EQ(Edit->CharColumns(Glyph), Fresh->CharColumns(Glyph));
    // Every place of the line, as the caret and the mouse meet it.
    for (int X = 1; X <= int(Text.size()) + 1; ++X) {
        const TPoint Want = Fresh->RowColumnToPixels(Fresh->BufferToDisplayPos({X, 1}));
        const TPoint Got = Edit->RowColumnToPixels(Edit->BufferToDisplayPos({X, 1}));
        EXPECT_EQ(Got.X, Want.X) << "character " << X;
    }
    EXPECT_TRUE(SamePicture(*After, *Expected));
}

TEST_F(CodeEditPaint, AFontChangeDrawsTheTextAtTheNewFontsWidths) {
    // The characters drawn in a large face are measured in it; after a change to a small face
    // they stand in the small face's cells, as in an editor made with the small face.
    const String Text = u"int x = 42; // ok";
    Edit->Font()->SetName(u"DejaVu Sans Mono");
    Edit->Font()->SetSize(16);
    Edit->SetText(Text);
    Grab("large.png");
    Edit->Font()->SetSize(9);
    ProcessMessages();
    auto After = Grab("small.png");
    TForm Other(nullptr);
    Other.SetBounds(0, 0, 800, 600);
    std::unique_ptr<TCodeEdit> Fresh(EditorLike(Other, u"DejaVu Sans Mono", 9, Text));
    Other.Show();
    ProcessMessages();
    auto Expected = GrabControl(Fresh.get());
    GrabToPng(Expected.get(), Folder, "fresh.png");
    EXPECT_TRUE(SamePicture(*After, *Expected, "after a font change"));
}

// Text put in as a column block whose rows end on a line below the caret's takes the caret there:
// the active line's colour leaves the caret's line and reaches the new one.
TEST_F(CodeEditPaint, AColumnInsertionMovesTheActiveLineWithTheCaret) {
    Edit->SetActiveLineColor(clAqua);
    for (const char16_t* Value : {u"\u4E2D\r\n", u"ab\r\ncd", u"\r\n"}) {
        SCOPED_TRACE(U8(Value));
        Edit->SetSelectionMode(smNormal);
        Edit->SetText(u"word\r\n\tx\r\n/*\r\n\r\nword");
        Edit->SetCaretXY({2, 2});
        Edit->SetSelectionMode(smColumn);
        ProcessMessages();
        Edit->SetSelText(Value);
        EXPECT_EQ(Edit->CaretY(), 3);
        EXPECT_TRUE(SameAsAFullRepaint(Edit, "column"));
    }
}
