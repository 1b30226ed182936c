// The editor control with word wrap on: rows of real Arduino examples at several window widths,
// caret moves and selections across the rows, search and replace and undo keeping the row
// tables in step with the text, and the switch itself.

#include "CodeEditSupport.h"

#include "editor/CodeEditWordWrap.h"
#include "editor/EditSearch.h"
#include "platform/gui/Clipboard.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

const char* const Examples[] = {
    "/usr/share/arduino/examples/01.Basics/Blink/Blink.ino",
    "/usr/share/arduino/examples/02.Digital/Debounce/Debounce.ino",
    "/usr/share/arduino/examples/04.Communication/ASCIITable/ASCIITable.ino",
};
const int Widths[] = {17, 33, 60};

class CodeEditWrap : public TCodeEditFixture {
protected:
    void Load(const char* Path, int Width) {
        ASSERT_TRUE(std::filesystem::exists(Path)) << "the arduino package is not installed";
        Edit->Lines()->LoadFromFile(Utf8ToString(Path));
        SizeTo(Width, 12);
        Edit->SetWordWrap(true);
        ASSERT_TRUE(Edit->WordWrap());
    }
    // The row tables made afresh for the text as it is now agree with the control's.
    void ExpectRowsAsFresh(const std::string& Where) {
        TCodeWordWrapPlugin Fresh(Edit);
        EXPECT_EQ(Edit->DisplayLineCount(), Fresh.RowCount()) << Where;
        for (int Line = 1; Line <= Edit->Lines()->Count(); ++Line)
            ASSERT_EQ(Edit->LineToRow(Line), Fresh.BufferToDisplayPos({1, Line}).Row)
                << Where << " line " << Line;
    }
    void Command(TCodeEditorCommand C, int Times = 1) {
        for (int I = 0; I < Times; ++I)
            Edit->CommandProcessor(C, Char(0), nullptr);
    }
};

} // namespace

// Every position of the text is on a row no wider than the window and maps back to itself; the
// rows in order give the text again.
TEST_F(CodeEditWrap, ExamplesWrapIntoRowsThatGiveTheTextBack) {
    for (const char* Path : Examples)
        for (int Width : Widths) {
            Load(Path, Width);
            const std::string Where = std::string(Path) + " at " + std::to_string(Width);
            int Wider = 0;
            for (int Line = 1; Line <= Edit->Lines()->Count(); ++Line) {
                const String S = Edit->Lines()->Strings(Line - 1);
                if (static_cast<int>(S.size()) > Width) ++Wider;
                String Again;
                for (int Row = Edit->LineToRow(Line); Edit->RowToLine(Row) == Line; ++Row) {
                    const int From = Edit->DisplayToBufferPos({1, Row}).Char;
                    const int To = Edit->DisplayToBufferPos({Width + 1, Row}).Char;
                    ASSERT_LE(To - From, Width) << Where;
                    Again += S.substr(static_cast<size_t>(From - 1), static_cast<size_t>(To - From));
                    if (Row == Edit->DisplayLineCount()) break;
                }
                ASSERT_EQ(U8(Again), U8(S)) << Where << " line " << Line;
                for (int Char = 1; Char <= static_cast<int>(S.size()); ++Char) {
                    const TDisplayCoord D = Edit->BufferToDisplayPos({Char, Line});
                    ASSERT_GE(D.Column, 1);
                    ASSERT_LE(D.Column, Width);
                    ASSERT_EQ(Edit->DisplayToBufferPos(D), (TBufferCoord{Char, Line})) << Where;
                }
            }
            EXPECT_GT(Wider, 0) << Where;
            EXPECT_GT(Edit->DisplayLineCount(), Edit->Lines()->Count()) << Where;
            ExpectRowsAsFresh(Where);
        }
}

// Down visits every row once, Up all of them back; Right and Left walk every position with one
// extra stop at each row's end, where the caret shows at the end of the upper row.
TEST_F(CodeEditWrap, CaretMovesRowByRowAndAcrossRowEnds) {
    for (int Width : Widths) {
        Load(Examples[1], Width);
        const int Rows = Edit->DisplayLineCount();
        Edit->SetCaretXY({1, 1});
        for (int Row = 2; Row <= Rows; ++Row) {
            Command(ecDown);
            ASSERT_EQ(Edit->DisplayY(), Row) << Width;
            ASSERT_LE(Edit->DisplayX(), Width + 1);
        }
        Command(ecDown);
        EXPECT_EQ(Edit->DisplayY(), Rows);
        for (int Row = Rows - 1; Row >= 1; --Row) {
            Command(ecUp);
            ASSERT_EQ(Edit->DisplayY(), Row) << Width;
        }
        // The longest line, walked with Right and back with Left.
        int Line = 1;
        for (int L = 1; L <= Edit->Lines()->Count(); ++L)
            if (Edit->Lines()->Strings(L - 1).size() > Edit->Lines()->Strings(Line - 1).size()) Line = L;
        const int Len = static_cast<int>(Edit->Lines()->Strings(Line - 1).size());
        const int LineRows = Edit->BufferToDisplayPos({Len + 1, Line}).Row - Edit->LineToRow(Line) + 1;
        ASSERT_GT(LineRows, 1) << Width;
        Edit->SetCaretXY({1, Line});
        int Steps = 0;
        TDisplayCoord Before = Edit->DisplayXY();
        while (Edit->CaretX() <= Len) {
            Command(ecRight);
            ++Steps;
            const TDisplayCoord Now = Edit->DisplayXY();
            // Always forward on screen: along the row, or to the start of the next one.
            ASSERT_TRUE((Now.Row == Before.Row && Now.Column == Before.Column + 1) ||
                        (Now.Row == Before.Row + 1 && Now.Column == 1))
                << Width << " step " << Steps;
            ASSERT_LE(Now.Column, Width + 1);
            Before = Now;
        }
        EXPECT_EQ(Steps, Len + LineRows - 1) << Width;
        EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{Len + 1, Line}));
        while (Edit->CaretX() > 1 || Edit->DisplayX() > 1) {
            Command(ecLeft);
            --Steps;
        }
        EXPECT_EQ(Steps, 0) << Width;
        EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{1, Line}));
        // End goes to the end of the caret's row, shown there; Home back to its start.
        Command(ecDown);
        ASSERT_EQ(Edit->DisplayY(), Edit->LineToRow(Line) + 1);
        Command(ecLineEnd);
        EXPECT_EQ(Edit->DisplayY(), Edit->LineToRow(Line) + 1) << Width;
        EXPECT_GT(Edit->DisplayX(), 1);
        Command(ecLineStart);
        EXPECT_EQ(Edit->DisplayXY(), (TDisplayCoord{1, Edit->LineToRow(Line) + 1})) << Width;
    }
}

// A selection made by rows holds exactly the text between its ends, and is typed over as one
// undo step.
TEST_F(CodeEditWrap, SelectionsByRowsAndTypingOverThem) {
    for (int Width : Widths) {
        Load(Examples[2], Width);
        const String Original = Edit->Text();
        Edit->SetCaretXY({3, 2});
        Command(ecSelDown, 7);
        Command(ecSelRight, 5);
        const int Start = Edit->SelStart();
        const int Length = Edit->SelLength();
        ASSERT_GT(Length, 0);
        String Plain = Original;
        EXPECT_EQ(U8(Edit->SelText()),
                  U8(Plain.substr(static_cast<size_t>(Start), static_cast<size_t>(Length))))
            << Width;
        Edit->CommandProcessor(ecChar, u'x', nullptr);
        ExpectRowsAsFresh("typed over at " + std::to_string(Width));
        Command(ecUndo);
        EXPECT_EQ(U8(Edit->Text()), U8(Original)) << Width;
        ExpectRowsAsFresh("undone at " + std::to_string(Width));
    }
}

// Replacing everywhere grows lines into more rows and back; undo and redo keep the rows in step.
TEST_F(CodeEditWrap, SearchReplaceAndUndoKeepTheRowsInStep) {
    auto* Search = new TCodeEditSearch(Form.get());
    Edit->SetSearchEngine(Search);
    for (const char* Path : Examples)
        for (int Width : Widths) {
            Load(Path, Width);
            const std::string Where = std::string(Path) + " at " + std::to_string(Width);
            const String Original = Edit->Text();
            const int Rows = Edit->DisplayLineCount();
            TCodeSearchOptions All;
            All.Include(ssoReplaceAll);
            All.Include(ssoEntireScope);
            const int Found = Edit->SearchReplace(u"the", u"THE_VERY_LONG_WORD_THAT_FILLS_A_ROW", All);
            ASSERT_GT(Found, 0) << Where;
            EXPECT_GT(Edit->DisplayLineCount(), Rows) << Where;
            ExpectRowsAsFresh(Where + " replaced");
            // Found again after the replacement, on rows past the first of their lines too.
            TCodeSearchOptions Plain;
            Plain.Include(ssoEntireScope);
            Edit->SetCaretXY({1, 1});
            EXPECT_EQ(Edit->SearchReplace(u"THE_VERY_LONG_WORD_THAT_FILLS_A_ROW", u"", Plain), 1) << Where;
            EXPECT_EQ(U8(Edit->SelText()), "THE_VERY_LONG_WORD_THAT_FILLS_A_ROW");
            while (Edit->CanUndo())
                Command(ecUndo);
            EXPECT_EQ(U8(Edit->Text()), U8(Original)) << Where;
            EXPECT_EQ(Edit->DisplayLineCount(), Rows) << Where;
            ExpectRowsAsFresh(Where + " undone");
            while (Edit->CanRedo())
                Command(ecRedo);
            ExpectRowsAsFresh(Where + " redone");
        }
}

// Switching wrap keeps the top line's text at the top and the caret; narrowing the window wraps
// again; a wider tab width wraps again.
TEST_F(CodeEditWrap, SwitchingResizingAndTabWidthWrapAgain) {
    Load(Examples[1], 60);
    Edit->SetWordWrap(false);
    Edit->SetTopLine(20);
    Edit->SetCaretXY({40, 25});
    Edit->SetWordWrap(true);
    EXPECT_EQ(Edit->RowToLine(Edit->TopLine()), 20);
    EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{40, 25}));
    EXPECT_EQ(Edit->LeftChar(), 1);
    const int Rows = Edit->DisplayLineCount();
    SizeTo(20, 12);
    EXPECT_GT(Edit->DisplayLineCount(), Rows);
    ExpectRowsAsFresh("narrowed");
    Edit->SetText(u"\tab\tcd\tef\tgh");
    EXPECT_EQ(Edit->DisplayLineCount(), 2); // 8 columns a tab: 26 columns on rows of 20
    Edit->SetTabWidth(2);
    EXPECT_EQ(Edit->DisplayLineCount(), 1);
    Edit->SetWordWrap(false);
    EXPECT_FALSE(Edit->WordWrap());
    EXPECT_EQ(Edit->DisplayLineCount(), 1);
}

// A column block pasted with wrap on goes line by line, as with wrap off: each row of the block
// lands on the next buffer line, not on the next display row; undo takes the paste away whole.
TEST_F(CodeEditWrap, AColumnBlockPastesByLines) {
    for (int Width : Widths) {
        const std::string Where = "at " + std::to_string(Width);
        Load(Examples[1], Width);
        const String Original = Edit->Text();
        // Copied with wrap on: a block of display rows, marked as a column block.
        Clipboard()->Clear();
        Edit->SetSelectionMode(smColumn);
        Edit->SetCaretAndSelection({12, 9}, {4, 5}, {12, 9});
        Edit->CopyToClipboard();
        Edit->SetSelectionMode(smNormal);
        const String Block = Clipboard()->AsText();
        const int Rows = 1 + static_cast<int>(std::count(Block.begin(), Block.end(), u'\n'));
        ASSERT_GE(Rows, 5) << Where;
        auto Paste = [&] {
            Edit->SetCaretXY({3, 14});
            Edit->PasteFromClipboard();
            return Edit->Text();
        };
        const String Wrapped = Paste();
        EXPECT_EQ(Edit->CaretY(), 14 + Rows - 1) << Where;
        ExpectRowsAsFresh("pasted " + Where);
        // Every row of the block at column 3 of its own line.
        std::size_t From = 0;
        for (int I = 0; I < Rows; ++I) {
            const std::size_t End = std::min(Block.find(u"\r\n", From), Block.size());
            const String Piece = Block.substr(From, End - From);
            From = End + 2;
            if (Piece.empty()) continue;
            EXPECT_EQ(U8(Edit->Lines()->Strings(13 + I).substr(2, Piece.size())), U8(Piece))
                << Where << " row " << I;
        }
        Command(ecUndo);
        EXPECT_EQ(U8(Edit->Text()), U8(Original)) << Where;
        ExpectRowsAsFresh("undone " + Where);
        // The same block pasted without wrap gives the same text.
        Edit->SetWordWrap(false);
        EXPECT_EQ(U8(Paste()), U8(Wrapped)) << Where;
    }
}

// Right from the end of a row, shown there, the caret moves to the start of the next row and
// keeps the column that Up and Down go to.
TEST_F(CodeEditWrap, RightFromARowsEndKeepsTheColumnForUpAndDown) {
    SizeTo(20, 6);
    Edit->SetText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll");
    SetOption(eoKeepCaretX, true);
    Edit->SetWordWrap(true);
    ASSERT_GE(Edit->DisplayLineCount(), 3);
    Command(ecLineEnd);
    const TDisplayCoord End = Edit->DisplayXY();
    ASSERT_EQ(End.Row, 1);
    Command(ecRight);
    EXPECT_EQ(Edit->DisplayXY(), (TDisplayCoord{1, 2}));
    Command(ecDown);
    EXPECT_EQ(Edit->DisplayXY(), (TDisplayCoord{End.Column, 3}));
}

// Switching word wrap keeps the selection (the options scroll past the line's end).
TEST_F(CodeEditWrap, SwitchingKeepsTheSelection) {
    Edit->SetText(u"1\r\n2\r\n3\r\n4\r\n5");
    ASSERT_TRUE(Edit->Options().Contains(eoScrollPastEol));
    for (bool Wrap : {true, false}) {
        Edit->SetCaretAndSelection({2, 3}, {1, 1}, {2, 3});
        Edit->SetWordWrap(Wrap);
        EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(1, 1)) << Wrap;
        EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(2, 3)) << Wrap;
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2, 3)) << Wrap;
    }
}

// A line past the text is a row past the wrapped text's rows, as LineToRow counts it, both ways.
TEST_F(CodeEditWrap, ALinePastTheTextIsARowPastTheRows) {
    SizeTo(10, 5);
    Edit->SetText(String(25, u'a') + u"\r\n" + String(25, u'b'));
    Edit->SetWordWrap(true);
    const TDisplayCoord Past = Edit->BufferToDisplayPos({1, 3});
    EXPECT_EQ(Past, (TDisplayCoord{1, Edit->LineToRow(3)}));
    EXPECT_EQ(Past.Row, Edit->DisplayLineCount() + 1);
    EXPECT_EQ(Edit->DisplayToBufferPos(Past), MakeBufferCoord(1, 3));
}
