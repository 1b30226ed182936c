// The editor control's caret, selection and view: clamping, selected text in three modes, top
// line and left column, scroll bars and the wheel.

#include "CodeEditSupport.h"

#include "platform/gui/ScrollBars.h"

using CodeEditCaret = TCodeEditFixture;

TEST_F(CodeEditCaret, TheCaretIsClampedByTheOptions) {
    const struct {
        bool PastEol, AutoSize;
        TBufferCoord Given, Kept;
    } Cases[] = {
        {false, false, {100, 1}, {4, 1}},    {true, false, {100, 1}, {100, 1}},
        {true, false, {5000, 1}, {1025, 1}}, {true, true, {5000, 1}, {5000, 1}},
        {false, false, {0, 0}, {1, 1}},      {false, false, {2, 9}, {2, 1}},
        {true, false, {-4, 1}, {1, 1}},
    };
    for (const auto& C : Cases) {
        // The text is set again in every case, so each case starts from the same single line
        // whatever the previous case left.
        Edit->SetText(u"abc");
        SetOption(eoScrollPastEol, C.PastEol);
        SetOption(eoAutoSizeMaxScrollWidth, C.AutoSize);
        Edit->SetCaretXY(C.Given);
        EXPECT_EQ(Edit->CaretXY(), C.Kept)
            << C.Given.Char << "," << C.Given.Line << " past eol " << C.PastEol;
    }
}

TEST_F(CodeEditCaret, CaretYBelowOneGoesToTheFirstLine) {
    Edit->SetText(u"abc\r\ndef");
    Edit->SetCaretXY({3, 2});
    Edit->SetCaretY(0);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(3, 1));
    SetOption(eoScrollPastEol, false);
    Edit->SetCaretXY({3, 2});
    Edit->SetCaretY(0);
    // The line below 1 counts as no line: the column goes to 1 as well.
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
}

// A line longer than MaxScrollWidth stays reachable to its end, by the caret and by the view,
// while MaxScrollWidth itself (without eoAutoSizeMaxScrollWidth) keeps its value and still limits
// the caret on a short line.
TEST_F(CodeEditCaret, ALineLongerThanMaxScrollWidthStaysReachable) {
    const String Long(2000, u'x');
    SizeTo(40, 5);
    for (bool PastEol : {true, false}) {
        SetOption(eoScrollPastEol, PastEol);
        Edit->SetText(u"abc\r\n" + Long);
        // Without eoAutoSizeMaxScrollWidth the 2000-character line leaves MaxScrollWidth at 1024.
        EXPECT_EQ(Edit->MaxScrollWidth(), 1024) << PastEol;
        Edit->SetLeftChar(5000);
        // The view's limit follows the longest line, not MaxScrollWidth: 2000 - 40 + 1 = 1961 puts
        // the line's last character in the last of the window's 40 columns, with or without
        // eoScrollPastEol.
        EXPECT_EQ(Edit->LeftChar(), 2000 - 40 + 1) << PastEol;
        Edit->SetLeftChar(1);
        Edit->SetCaretXY({2000, 1});
        EXPECT_EQ(Edit->CaretX(), PastEol ? 1025 : 4) << PastEol;
        Edit->SetCaretXY({2001, 2});
        // Column 2001 is one past the long line's 2000 characters; it is kept in both modes
        // although it lies beyond MaxScrollWidth.
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2001, 2)) << PastEol;
        Edit->SetCaretXY({9000, 2});
        // A column far past the end is clamped to 2001 in both modes, not to 1025.
        EXPECT_EQ(Edit->CaretX(), 2001) << PastEol;
        Edit->SetBlockBegin({1, 2});
        Edit->SetBlockEnd({2001, 2});
        // From column 1 to 2001 the selection holds the whole line, 2000 characters.
        EXPECT_EQ(Edit->SelText().size(), 2000u) << PastEol;
    }
}

// The rows are "abcdefg", "ab", "x" and "y". Normal blocks give the same text with the ends in
// either order. Line blocks take whole lines, and the line break after a line is included only
// when another line follows, so rows 3 to 4 end in "y". A column block from column 3 to 6 takes
// columns 3 to 5 of each row: "cde" and, on the short row 2, three blanks, which
// eoTrimTrailingSpaces removes. Equal columns give an empty text.
TEST_F(CodeEditCaret, SelectedTextInTheThreeModes) {
    const struct {
        TCodeSelectionMode Mode;
        bool Trim;
        TBufferCoord B, E;
        const char* Text;
    } Cases[] = {
        {smNormal, false, {2, 1}, {4, 1}, "bc"},
        {smNormal, false, {6, 1}, {2, 2}, "fg\r\na"},
        {smNormal, false, {2, 2}, {6, 1}, "fg\r\na"},
        {smNormal, false, {1, 1}, {2, 3}, "abcdefg\r\nab\r\nx"},
        {smLine, false, {1, 3}, {1, 4}, "x\r\ny"},
        {smLine, false, {1, 1}, {1, 2}, "abcdefg\r\nab\r\n"},
        {smColumn, false, {3, 1}, {6, 2}, "cde\r\n   "},
        {smColumn, true, {3, 1}, {6, 2}, "cde\r\n"},
        {smColumn, false, {6, 2}, {3, 1}, "cde\r\n   "},
        {smColumn, false, {3, 1}, {3, 2}, ""},
    };
    for (const auto& C : Cases) {
        Edit->SetText(u"abcdefg\r\nab\r\nx\r\ny");
        SetOption(eoTrimTrailingSpaces, C.Trim);
        Edit->SetSelectionMode(C.Mode);
        Edit->SetBlockBegin(C.B);
        Edit->SetBlockEnd(C.E);
        EXPECT_EQ(U8(Edit->SelText()), C.Text) << int(C.Mode) << " " << C.B.Char << "," << C.B.Line;
    }
}

TEST_F(CodeEditCaret, AZeroWidthColumnBlockIsNoSelection) {
    Edit->SetText(u"abc\r\ndef");
    Edit->SetSelectionMode(smColumn);
    Edit->SetBlockBegin({2, 1});
    Edit->SetBlockEnd({2, 2});
    EXPECT_FALSE(Edit->SelAvail());
    Edit->SetSelectionMode(smNormal);
    EXPECT_TRUE(Edit->SelAvail());
    EXPECT_TRUE(Edit->SelTabBlock());
}

TEST_F(CodeEditCaret, NormalModeKeepsSelectionEndsInsideTheLine) {
    Edit->SetText(u"abc\r\nde");
    Edit->SetBlockBegin({9, 0});
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(4, 1));
    Edit->SetBlockEnd({9, 7});
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(3, 2));
    // With eoNoSelection set, a new end that differs from the begin still leaves no selection.
    SetOption(eoNoSelection, true);
    Edit->SetBlockEnd({3, 2});
    EXPECT_FALSE(Edit->SelAvail());
}

TEST_F(CodeEditCaret, SelectAllAndWordBlock) {
    Edit->SetText(u"int alpha_1 = 2;\r\nend");
    // SelectAll ends one past the last line's "end", at column 4, and puts the caret there.
    Edit->SelectAll();
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(1, 1));
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(4, 2));
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(4, 2));
    // Column 7 lies inside "alpha_1", which spans columns 5 to 11. The underscore and the digit
    // belong to the word, and the caret goes to its end, column 12.
    Edit->SetWordBlock({7, 1});
    EXPECT_EQ(U8(Edit->SelText()), "alpha_1");
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(12, 1));
    // A blank selects nothing and leaves the caret there.
    Edit->SetCaretXY({1, 1});
    // Column 12 holds a blank and column 13 holds "=", so no word touches the position: the caret
    // moves there with nothing selected.
    Edit->SetWordBlock({13, 1});
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(13, 1));
}

// A position past the line's end selects no word: the caret goes to the line's end.
TEST_F(CodeEditCaret, AWordBlockPastTheLinesEndSelectsNothing) {
    // "foo bar" has 7 characters, so its end is column 8, and column 12 lies 4 beyond it.
    Edit->SetText(u"foo bar\r\nx");
    for (bool PastEol : {true, false}) {
        SetOption(eoScrollPastEol, PastEol);
        Edit->SetCaretXY({1, 2});
        Edit->SetWordBlock({12, 1});
        EXPECT_FALSE(Edit->SelAvail()) << PastEol;
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(8, 1)) << PastEol;
    }
    // At the line's end the word before it is taken.
    Edit->SetWordBlock({8, 1});
    EXPECT_EQ(U8(Edit->SelText()), "bar");
}

// Caret and selection set in one step keep the active selection mode, and the ends are limited
// in that mode; so does selecting all.
TEST_F(CodeEditCaret, CaretAndSelectionInOneStepKeepTheActiveMode) {
    Edit->SetText(u"abc\r\nx");
    Edit->SetSelectionMode(smNormal);
    Edit->SetActiveSelectionMode(smColumn);
    // SelectionMode stays normal while the active mode is column, and SetCaretAndSelection does
    // not reset the active mode.
    Edit->SetCaretAndSelection({3, 2}, {1, 1}, {3, 2});
    EXPECT_EQ(Edit->ActiveSelectionMode(), smColumn);
    // Column mode does not pull the end back to the short line "x": column 3 is kept, where normal
    // mode would give 2.
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(3, 2));
    // The block takes columns 1 to 2 of each row: "ab", and "x" padded with one blank.
    EXPECT_EQ(U8(Edit->SelText()), "ab\r\nx ");
    Edit->SelectAll();
    EXPECT_EQ(Edit->ActiveSelectionMode(), smColumn);
    // The setters of each end take the selection mode.
    Edit->SetBlockBegin({1, 1});
    EXPECT_EQ(Edit->ActiveSelectionMode(), smNormal);
}

// A change of the options keeps the selection and the caret.
TEST_F(CodeEditCaret, ChangingTheOptionsKeepsTheSelection) {
    Edit->SetText(u"1\r\n2\r\n3\r\n4\r\n5");
    for (TCodeEditorOption Option : {eoShowSpecialChars, eoScrollPastEol}) {
        Edit->SetCaretAndSelection({2, 3}, {1, 1}, {2, 3});
        // Each option is flipped from its current value, so the loop changes it whatever the
        // fixture had set.
        SetOption(Option, !Edit->Options().Contains(Option));
        EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(1, 1)) << int(Option);
        EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(2, 3)) << int(Option);
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2, 3)) << int(Option);
    }
}

// A word block takes what the control counts as a word: its added identifier characters and the
// codes from 127 on that break no word, as the word moves see them.
TEST_F(CodeEditCaret, AWordBlockTakesTheControlsIdentifierCharacters) {
    // "foo-bar" spans columns 1 to 7, the three-character word starting with "x" spans 9 to 11,
    // "(" is 12 and "z" is 13. With '-' added as an identifier character, column 2 takes
    // "foo-bar". The character of code 174 keeps "x" and "y" in one word, and the parentheses end
    // "z".
    Edit->SetText(u"foo-bar x\u00AEy(z)");
    Edit->AdditionalIdentChars().set(u'-');
    const struct {
        int Char;
        const char* Word;
    } Cases[] = {{2, "foo-bar"}, {11, "x\u00AEy"}, {13, "z"}};
    for (const auto& C : Cases) {
        Edit->SetWordBlock({C.Char, 1});
        EXPECT_EQ(U8(Edit->SelText()), C.Word) << C.Char;
        // The block's ends must match WordStartEx and WordEndEx for the same position, so the word
        // block and the word moves agree.
        EXPECT_EQ(Edit->BlockBegin(), Edit->WordStartEx({C.Char, 1})) << C.Char;
        EXPECT_EQ(Edit->BlockEnd(), Edit->WordEndEx({C.Char, 1})) << C.Char;
    }
}

// A text shortened under the view brings the top line back within it.
TEST_F(CodeEditCaret, AShortenedTextTakesTheTopLineBackWithIt) {
    SizeTo(20, 10);
    NumberedLines(100);
    Edit->SetTopLine(91);
    ASSERT_EQ(Edit->TopLine(), 91);
    Edit->Buffer()->DeleteLines(49, 51);
    ASSERT_EQ(Edit->Lines()->Count(), 49);
    EXPECT_EQ(Edit->TopLine(), 40);
}

TEST_F(CodeEditCaret, TopLineIsLimitedToTheText) {
    SizeTo(20, 10);
    NumberedLines(100);
    const struct {
        bool PastEof;
        int Given, Kept;
    } Cases[] = {{false, 1000, 91}, {true, 1000, 100}, {false, -5, 1}, {false, 50, 50}};
    for (const auto& C : Cases) {
        SetOption(eoScrollPastEof, C.PastEof);
        Edit->SetTopLine(C.Given);
        EXPECT_EQ(Edit->TopLine(), C.Kept) << C.Given << " past eof " << C.PastEof;
    }
}

TEST_F(CodeEditCaret, LeftCharIsLimitedByTheOptions) {
    SizeTo(20, 10);
    Edit->SetText(String(50, u'x'));
    // The text is one 50-character line in a 20-column window. With eoScrollPastEol the left
    // column stops at 1024 - 20 + 1 = 1005, so the window's last column is MaxScrollWidth. Without
    // it the limit is 50 - 20 + 1 = 31, the line's end. Auto-size keeps 5000, and 0 goes to 1.
    const struct {
        bool PastEol, AutoSize;
        int Given, Kept;
    } Cases[] = {{true, false, 5000, 1024 - 20 + 1},
                 {false, false, 5000, 50 - 20 + 1},
                 {true, true, 5000, 5000},
                 {false, false, 0, 1}};
    for (const auto& C : Cases) {
        // MaxScrollWidth is set back to 1024 in each case because the auto-size case widens it.
        Edit->SetMaxScrollWidth(1024);
        SetOption(eoScrollPastEol, C.PastEol);
        SetOption(eoAutoSizeMaxScrollWidth, C.AutoSize);
        Edit->SetLeftChar(C.Given);
        EXPECT_EQ(Edit->LeftChar(), C.Kept) << C.Given;
        // The text starts two pixels right of the gutter and moves left one character width for
        // each column scrolled out; at LeftChar 31 that is 30 widths.
        EXPECT_EQ(Edit->TextOffset(), Edit->GutterWidth() + 2 - (Edit->LeftChar() - 1) * Edit->CharWidth());
        // Scrolling past MaxScrollWidth with auto-size widens it.
        if (C.AutoSize) {
            // The width grows to the left column plus the window's 20 columns.
            EXPECT_EQ(Edit->MaxScrollWidth(), 5000 + 20);
        }
    }
}

TEST_F(CodeEditCaret, TheCaretIsBroughtIntoView) {
    SizeTo(20, 10);
    NumberedLines(100);
    Edit->SetCaretXY({1, 50});
    EXPECT_EQ(Edit->TopLine(), 41);
    Edit->SetCaretXY({1, 5});
    EXPECT_EQ(Edit->TopLine(), 5);
    Edit->SetCaretXY({30, 5});
    // Column 30 in a 20-column window puts the left column at 11, so column 30 is the last one
    // shown.
    EXPECT_EQ(Edit->LeftChar(), 30 - 20 + 1);
    Edit->GotoLineAndCenter(80);
    EXPECT_EQ(Edit->TopLine(), 80 - 10 + 1 + 5);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 80));
    EXPECT_TRUE(Edit->CaretInView());
}

TEST_F(CodeEditCaret, PixelsAndDisplayPositions) {
    SizeTo(20, 10);
    NumberedLines(100);
    Edit->SetTopLine(11);
    const int W = Edit->CharWidth();
    const int H = Edit->LineHeight();
    // Column 1 begins two pixels right of the gutter.
    const int X0 = Edit->GutterWidth() + 2;
    EXPECT_EQ(Edit->RowColumnToPixels({3, 12}), (TPoint{X0 + 2 * W, H}));
    // The last pixel of a cell still maps to that cell.
    EXPECT_EQ(Edit->PixelsToRowColumn(X0 + 2 * W + W - 1, H), MakeDisplayCoord(3, 12));
    // The right half of a cell lands after it.
    EXPECT_EQ(Edit->PixelsToNearestRowColumn(X0 + 2 * W + W - 1, H), MakeDisplayCoord(4, 12));
    // A point over the gutter of an unscrolled view maps to column 1 of the top line.
    EXPECT_EQ(Edit->PixelsToRowColumn(0, 0), MakeDisplayCoord(1, 11));
    // Below the last whole row the nearest row is the last one.
    EXPECT_EQ(Edit->PixelsToNearestRowColumn(X0, 50 * H).Row, 20);
}

// A point left of the text or above the window lies in the column or row before: a drag there
// reaches the hidden ones, and an unscrolled view stays at column and row 1.
TEST_F(CodeEditCaret, PixelsLeftOfTheTextOrAboveTheWindowRoundDown) {
    SizeTo(20, 10);
    NumberedLines(100);
    // A 60-character line is put first so that a 20-column window can scroll to left column 5.
    Edit->SetText(String(60, u'x') + u"\r\n" + Edit->Text());
    const int W = Edit->CharWidth();
    const int H = Edit->LineHeight();
    const int X0 = Edit->GutterWidth() + 2;
    struct TCase {
        int LeftChar, TopLine, X, Y;
        TDisplayCoord Expected;
    } Cases[] = {
        {5, 11, X0 - 1, -1, MakeDisplayCoord(4, 10)},        {5, 11, X0 - W, -H, MakeDisplayCoord(4, 10)},
        {5, 11, X0 - W - 1, -H - 1, MakeDisplayCoord(3, 9)}, {5, 11, X0, 0, MakeDisplayCoord(5, 11)},
        {1, 1, X0 - 1, -1, MakeDisplayCoord(1, 1)},          {1, 1, 0, -3 * H, MakeDisplayCoord(1, 1)},
    };
    for (const TCase& C : Cases) {
        Edit->SetLeftChar(C.LeftChar);
        Edit->SetTopLine(C.TopLine);
        // The asserts make sure each view position was taken before the mapping is checked.
        ASSERT_EQ(Edit->LeftChar(), C.LeftChar);
        ASSERT_EQ(Edit->TopLine(), C.TopLine);
        EXPECT_EQ(Edit->PixelsToRowColumn(C.X, C.Y), C.Expected) << C.X << "," << C.Y;
    }
}

class CodeEditScroll : public TCodeEditFixture {
protected:
    void SetUp() override {
        TCodeEditFixture::SetUp();
        // Both bars are shown and the window handle is made before sizing, so the bars exist when
        // GetScrollInfo reads them.
        Edit->SetScrollBars(StdCtrls::ssBoth);
        Edit->HandleNeeded();
        SizeTo(20, 20);
    }
    // Reads the range, page and position of one bar; a failed read fails the test.
    TScrollInfo Bar(int Which) {
        TScrollInfo Info;
        Info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        EXPECT_TRUE(GetScrollInfo(Edit->Handle(), Which, Info));
        return Info;
    }
    // The scroll code goes in the low word of wParam and the thumb position in the high word.
    void VScroll(int Code, int Pos = 0) { SendMessage(Edit->Handle(), WM_VSCROLL, MAKEWPARAM(Code, Pos), 0); }
};

TEST_F(CodeEditScroll, TheVerticalBarShowsTopLineAndPage) {
    NumberedLines(100);
    Edit->SetTopLine(30);
    const TScrollInfo Info = Bar(SB_VERT);
    // The bar counts lines from 1 to 100, its page is the 20 visible rows and its position is the
    // top line.
    EXPECT_EQ(Info.nMin, 1);
    EXPECT_EQ(Info.nMax, 100);
    EXPECT_EQ(Info.nPage, 20u);
    EXPECT_EQ(Info.nPos, 30);
    SetOption(eoScrollPastEof, true);
    EXPECT_EQ(Bar(SB_VERT).nMax, 100 + 20 - 1);
}

TEST_F(CodeEditScroll, TheHorizontalBarCoversMaxScrollWidthOrTheLongestLine) {
    Edit->SetText(String(70, u'x'));
    // Under the fixture's options the bar runs to MaxScrollWidth, 1024, though the line is only 70
    // long; without eoScrollPastEol it ends at the line's 70.
    EXPECT_EQ(Bar(SB_HORZ).nMax, 1024);
    SetOption(eoScrollPastEol, false);
    EXPECT_EQ(Bar(SB_HORZ).nMax, 70);
    Edit->SetLeftChar(10);
    EXPECT_EQ(Bar(SB_HORZ).nPos, 10);
    EXPECT_EQ(Bar(SB_HORZ).nPage, 20u);
}

// A font change with the line numbers shown takes the gutter's width again and sets the vertical
// bar's page by the new line height, also when the gutter (in its own font) keeps its width.
TEST_F(CodeEditScroll, AFontChangeWithLineNumbersTakesTheGutterAndTheBarsAgain) {
    NumberedLines(100);
    TCodeGutter* Gutter = Edit->Gutter();
    Gutter->SetShowLineNumbers(true);
    for (const bool OwnFont : {false, true}) {
        SCOPED_TRACE(OwnFont ? "the gutter's own font" : "the editor's cell");
        Gutter->SetUseFontStyle(OwnFont);
        // Each pass starts from a height of -12, so both passes compare against the same base.
        Edit->Font()->SetHeight(-12);
        const int GutterBefore = Edit->GutterWidth();
        const int HeightBefore = Edit->LineHeight();
        Edit->Font()->SetHeight(-24);
        ASSERT_GT(Edit->LineHeight(), HeightBefore);
        // Drawn in the editor's cell, the gutter is its two offsets, plus one character width for
        // each line-number digit, plus 2 pixels.
        if (OwnFont)
            EXPECT_EQ(Edit->GutterWidth(), GutterBefore);
        else
            EXPECT_EQ(Edit->GutterWidth(), Gutter->LeftOffset() + Gutter->RightOffset() +
                                               Edit->CharWidth() * Gutter->AutoSizeDigitCountValue() + 2);
        // The row count is the integer quotient of client height by line height, and the vertical
        // bar's page must follow it after the change.
        EXPECT_EQ(Edit->LinesInWindow(), Edit->ClientHeight() / Edit->LineHeight());
        EXPECT_EQ(Bar(SB_VERT).nPage, unsigned(Edit->LinesInWindow()));
        EXPECT_EQ(Bar(SB_HORZ).nPage, unsigned(Edit->CharsInWindow()));
    }
}

TEST_F(CodeEditScroll, ScrollMessagesMoveTheTopLine) {
    NumberedLines(100);
    // The window shows 20 rows of 100 lines. A line step moves 1, and a page moves 20 (1 to 21) or
    // 19 with eoScrollByOneLess (1 to 20). SB_BOTTOM stops at 100 - 20 + 1 = 81, and SB_THUMBTRACK
    // takes the given position as the top line.
    const struct {
        bool OneLess;
        int From, Code, Pos, To;
    } Cases[] = {
        {false, 1, SB_LINEDOWN, 0, 2}, {false, 5, SB_LINEUP, 0, 4},       {false, 1, SB_PAGEDOWN, 0, 21},
        {true, 1, SB_PAGEDOWN, 0, 20}, {false, 50, SB_PAGEUP, 0, 30},     {false, 50, SB_TOP, 0, 1},
        {false, 1, SB_BOTTOM, 0, 81},  {false, 1, SB_THUMBTRACK, 40, 40},
    };
    int Scrolls = 0;
    // Every message must raise OnScroll once for the vertical bar, so the count equals the number
    // of cases.
    Edit->OnScroll = [&](TObject*, TScrollBarKind Kind) {
        EXPECT_EQ(Kind, sbVertical);
        ++Scrolls;
    };
    for (const auto& C : Cases) {
        SetOption(eoScrollByOneLess, C.OneLess);
        Edit->SetTopLine(C.From);
        VScroll(C.Code, C.Pos);
        EXPECT_EQ(Edit->TopLine(), C.To) << C.Code << " from " << C.From;
    }
    EXPECT_EQ(Scrolls, int(std::size(Cases)));
    // The last case is a thumb track, so the control still counts as scrolling until SB_ENDSCROLL.
    EXPECT_TRUE(Edit->IsScrolling());
    VScroll(SB_ENDSCROLL);
    EXPECT_FALSE(Edit->IsScrolling());
}

// 100000 lines exceed the 16-bit range, so the bar runs from 0 to 32767. The thumb at 16384, about
// half, gives a top line near 50000, and the position read back is near the one sent.
TEST_F(CodeEditScroll, ALongTextIsScaledThroughThe16BitRange) {
    NumberedLines(100000);
    EXPECT_EQ(Bar(SB_VERT).nMin, 0);
    EXPECT_EQ(Bar(SB_VERT).nMax, 32767);
    VScroll(SB_THUMBTRACK, 16384);
    EXPECT_NEAR(Edit->TopLine(), 50000, 50);
    EXPECT_NEAR(Bar(SB_VERT).nPos, 16384, 5);
    // Ending the scroll here leaves no scroll state behind.
    VScroll(SB_ENDSCROLL);
}

TEST_F(CodeEditScroll, TheWheelAccumulatesPartNotches) {
    NumberedLines(100);
    // A notch of 120 moves 3 lines, 1 to 4. The first -60 is kept without a move, and the second
    // completes the notch. -240 moves down 6, +120 moves up 3, and Ctrl with a whole notch pages
    // down 20 rows to 27. Then -30, +90 and -60 run through -30, +60 and 0, never a whole notch,
    // so the top stays at 27.
    const struct {
        int Delta;
        bool Ctrl;
        int TopLine;
    } Steps[] = {{-60, false, 1},  {-60, false, 4},  {-240, false, 10}, {120, false, 7},
                 {-120, true, 27}, {-30, false, 27}, {90, false, 27},   {-60, false, 27}};
    for (const auto& S : Steps) {
        WheelMessage(Edit, {10, 10}, S.Delta, S.Ctrl ? TShiftState{ssCtrl} : TShiftState{});
        EXPECT_EQ(Edit->TopLine(), S.TopLine) << S.Delta;
    }
    // With eoHalfPageScroll a Ctrl notch moves half the 20 rows, from 27 to 37.
    SetOption(eoHalfPageScroll, true);
    WheelMessage(Edit, {10, 10}, -120, TShiftState{ssCtrl});
    EXPECT_EQ(Edit->TopLine(), 37);
}

TEST(CodeEditScrollHint, TextForTheTwoFormats) {
    EXPECT_EQ(U8(ScrollHintText(shfTopLineOnly, 5, 9)), "Top Line: 5");
    EXPECT_EQ(U8(ScrollHintText(shfTopToBottom, 5, 9)), "5 - 9");
}

TEST_F(CodeEditCaret, TheCaretShapeFollowsTheModeAndSitsInItsCell) {
    const int H = Edit->LineHeight();
    // A vertical line sits one pixel left of the cell, a horizontal line H - 2 pixels down, a half
    // block from (H - 2) / 2 down, and a block at the cell's corner.
    const struct {
        TCodeEditCaretType Shape;
        TPoint Offset;
    } Cases[] = {
        {ctVerticalLine, {-1, 0}},
        {ctHorizontalLine, {0, H - 2}},
        {ctHalfBlock, {0, (H - 2) / 2}},
        {ctBlock, {0, 0}},
    };
    for (const auto& C : Cases) {
        // Leaving insert mode and entering it again after both shapes change makes the insert
        // shape the active one.
        Edit->SetInsertMode(false);
        Edit->SetInsertCaret(C.Shape);
        Edit->SetOverwriteCaret(C.Shape == ctBlock ? ctVerticalLine : ctBlock);
        Edit->SetInsertMode(true);
        EXPECT_EQ(Edit->CaretOffset(), C.Offset) << int(C.Shape);
        // Overwrite mode takes the other shape.
        Edit->SetInsertMode(false);
        // The overwrite shape is the block, or the vertical line when the insert shape is the
        // block, so its offset is 0,0 or -1,0.
        const TPoint Overwrite = C.Shape == ctBlock ? TPoint{-1, 0} : TPoint{0, 0};
        EXPECT_EQ(Edit->CaretOffset(), Overwrite) << int(C.Shape);
    }
}
