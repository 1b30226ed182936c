// Column blocks over tabs and wide glyphs: one count of display columns for painting, the caret,
// the mouse and the block; what a block shows is what goes, and undo and redo give back exactly
// the texts before and after every edit, in every selection mode and under every option.

#include "CodeEditEditing.h"

#include "platform/gui/Clipboard.h"

#include <iterator>
#include <random>

namespace {

using CodeEditColumnBlock = TCodeEditFixture;

constexpr Char Wide1 = 0x4E2D; // a CJK ideograph, two cells or more
constexpr Char Wide2 = 0x3042; // a kana letter

// The display columns of a line as a reader counts them: a tab reaches the next tab stop of the
// line with its tabs expanded, counted in characters, a glyph takes the cells it measures. The
// last column of each character.
std::vector<int> LastColumns(TCustomCodeEdit* Edit, const String& Line) {
    std::vector<int> Last;
    int Shown = 0, Expanded = 0;
    for (Char C : Line) {
        if (C == u'\t') {
            const int N = Edit->TabWidth() - Expanded % Edit->TabWidth();
            Shown += N;
            Expanded += N;
        } else {
            Shown += Edit->CharColumns(C);
            ++Expanded;
        }
        Last.push_back(Shown);
    }
    return Last;
}

// The display column where buffer position Char of Line starts (past the end, one each).
int ColumnOf(TCustomCodeEdit* Edit, const String& Line, int Char) {
    const std::vector<int> Last = LastColumns(Edit, Line);
    const int Inside = std::min<int>(Char - 1, static_cast<int>(Last.size()));
    return (Inside > 0 ? Last[static_cast<size_t>(Inside - 1)] : 0) + (Char - 1 - Inside) + 1;
}

// The lines after a column block from B to E goes: every character whose last display column
// lies in the block's columns.
std::vector<String> WithoutBlock(TCustomCodeEdit* Edit, std::vector<String> Lines, TBufferCoord B,
                                 TBufferCoord E) {
    auto LineOf = [&](int L) {
        return L >= 1 && L <= static_cast<int>(Lines.size()) ? Lines[L - 1] : String();
    };
    const int CB = ColumnOf(Edit, LineOf(B.Line), B.Char), CE = ColumnOf(Edit, LineOf(E.Line), E.Char);
    const int Left = std::min(CB, CE), Right = std::max(CB, CE);
    for (int L = std::min(B.Line, E.Line);
         L <= std::max(B.Line, E.Line) && L <= static_cast<int>(Lines.size()); ++L) {
        const String S = Lines[static_cast<size_t>(L - 1)];
        const std::vector<int> Last = LastColumns(Edit, S);
        String Kept;
        for (size_t I = 0; I < S.size(); ++I)
            if (Last[I] < Left || Last[I] >= Right) Kept += S[I];
        Lines[static_cast<size_t>(L - 1)] = Kept;
    }
    return Lines;
}

std::vector<String> LinesOf(TCustomCodeEdit* Edit) {
    std::vector<String> Lines;
    for (int I = 0; I < Edit->Lines()->Count(); ++I)
        Lines.push_back(Edit->Lines()->Strings(I));
    return Lines;
}

String Joined(const std::vector<String>& Lines) {
    String Text;
    for (size_t I = 0; I < Lines.size(); ++I)
        Text += (I > 0 ? u"\r\n" : u"") + Lines[I];
    return Text;
}

void SelectColumnBlock(TCustomCodeEdit* Edit, TBufferCoord B, TBufferCoord E) {
    Edit->SetSelectionMode(smColumn);
    Edit->SetActiveSelectionMode(smColumn);
    Edit->SetCaretAndSelection(E, B, E);
}

} // namespace

TEST_F(CodeEditColumnBlock, ABlockOverATabDeletesWhatItShowsAndUndoGivesTheTextBack) {
    const struct {
        const char* Name;
        String Text;
        int TabWidth;
        TBufferCoord B, E;
        std::string Shown, After;
    } Cases[] = {
        {"a tab inside the block", u"xxxxxxxx\r\n\tabcdef", 4, {3, 1}, {5, 2}, "xxxxx\r\n>abc", "xxx\ndef"},
        {"a tab the block's right edge cuts",
         u"abcdef\r\nab\tcdef",
         4,
         {2, 1},
         {4, 2},
         "bcd\r\nb>",
         "aef\nacdef"},
        {"a wide glyph before a tab",
         u"abcdefghij\r\na\x4E2D"
         u"b\tcd",
         8,
         {4, 1},
         {6, 2},
         "",
         ""},
        {"a short row", u"abcdef\r\n\tx\r\nab", 2, {2, 1}, {5, 3}, "", ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetTabWidth(C.TabWidth);
        Edit->SetText(C.Text);
        Edit->ClearUndo();
        SelectColumnBlock(Edit, C.B, C.E);
        if (!C.Shown.empty()) {
            EXPECT_EQ(Narrow(Edit->SelText()), C.Shown);
        }
        const std::vector<String> Want = WithoutBlock(Edit, LinesOf(Edit), C.B, C.E);
        Edit->CommandProcessor(ecDeleteChar, 0, nullptr);
        if (!C.After.empty()) {
            EXPECT_EQ(TextOf(Edit), C.After);
        }
        EXPECT_EQ(Edit->Text(), Joined(Want)) << "what the block showed went";
        Edit->Undo();
        EXPECT_EQ(Edit->Text(), C.Text) << "undo";
        EXPECT_EQ(Edit->SelectionMode(), smColumn);
        Edit->Redo();
        EXPECT_EQ(Edit->Text(), Joined(Want)) << "redo";
    }
}

// "a中b⇥c": the caret, the mouse and the painting put c in one column.
TEST_F(CodeEditColumnBlock, ATabAfterAWideGlyphStopsWhereThePaintingPutsIt) {
    Form->Show();
    Edit->SetTabWidth(8);
    Edit->SetText(String(u"a") + Wide1 + u"b\tc");
    const String Shown = Edit->ExpandAtWideGlyphs(Edit->Buffer()->ExpandedLine(0));
    const int Painted = static_cast<int>(Shown.find(u'c')) + 1;
    EXPECT_EQ(Edit->BufferToDisplayPos({5, 1}).Column, Painted);
    EXPECT_EQ(Edit->DisplayToBufferPos({Painted, 1}).Char, 5);
    EXPECT_EQ(Edit->DisplayToBufferPos({Painted - 1, 1}).Char, 4) << "the column before c is the tab's";
    // A click in the middle of c's cell puts the caret before c.
    const TPoint Cell = Edit->RowColumnToPixels({Painted, 1});
    SynthClick(Edit, {Cell.X + 1, Cell.Y + Edit->LineHeight() / 2});
    EXPECT_EQ(Edit->CaretXY(), (TBufferCoord{5, 1}));
    // A block from the line below to c's column reads c's column and no more.
    Edit->SetText(String(u"a") + Wide1 + u"b\tcd\r\n" + String(static_cast<size_t>(Painted + 2), u'x'));
    SelectColumnBlock(Edit, {5, 1}, {Painted + 1, 2});
    EXPECT_EQ(Narrow(Edit->SelText()), "c\r\nx");
}

// The keys a user of Morvane presses: column selection over "ab", "cd" and a tab, "a" typed over
// it, and every step undone: the text is back as it was, and nothing was added or lost.
TEST_F(CodeEditColumnBlock, TypingIntoAColumnBlockAndUndoingItGivesTheTextBack) {
    Form->Show();
    Edit->SetText(u"ab\r\ncd\r\n\t");
    Edit->ClearUndo();
    Edit->SetFocus();
    SynthKey(Edit, VK_HOME, {ssCtrl});
    SynthKey(Edit, 'C', {ssCtrl, ssShift});
    SynthKey(Edit, VK_END, {ssCtrl, ssShift});
    ASSERT_EQ(Edit->ActiveSelectionMode(), smColumn);
    const std::vector<String> Want = WithoutBlock(Edit, LinesOf(Edit), Edit->BlockBegin(), Edit->BlockEnd());
    SynthLetterKey(Edit, u'a');
    std::vector<String> Typed = Want;
    Typed.back() = u"a" + Typed.back();
    EXPECT_EQ(Edit->Text(), Joined(Typed));
    for (int I = 0; I < 6; ++I)
        SynthKey(Edit, 'Z', {ssCtrl});
    EXPECT_EQ(TextOf(Edit), "ab\ncd\n>");
    EXPECT_FALSE(Edit->CanUndo());
    SynthKey(Edit, 'Z', {ssCtrl, ssShift});
    EXPECT_EQ(Edit->Text(), Joined(Typed));
}

// A case command under trimming, an inserted line under auto-indentation: undo and redo give back
// the exact texts, letters and blanks alike.
TEST_F(CodeEditColumnBlock, CaseAndInsertedLinesAreUndoneAndRedoneExactly) {
    const struct {
        const char* Name;
        String Text;
        TBufferCoord Caret;
        TCodeEditorOption Option;
        TCodeEditorCommand Command;
    } Cases[] = {
        {"upper case of a word before blanks, trimming",
         u"a{   \r\nb",
         {1, 1},
         eoTrimTrailingSpaces,
         ecUpperCase},
        {"upper case of a block, trimming", u"a{   \r\nb", {3, 1}, eoTrimTrailingSpaces, ecUpperCaseBlock},
        {"a line put in after a blank, auto-indent", u" ", {2, 1}, eoAutoIndent, ecInsertLine},
        {"a line put in inside blanks, auto-indent", u"  x", {2, 1}, eoAutoIndent, ecInsertLine},
        {"a line break after blanks, auto-indent", u"a\r\n  ", {3, 2}, eoAutoIndent, ecLineBreak},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetOptions({C.Option, eoScrollPastEol});
        Edit->SetText(C.Text);
        Edit->ClearUndo();
        Edit->SetCaretXY(C.Caret);
        if (C.Command == ecUpperCaseBlock) Edit->SetCaretAndSelection({6, 1}, {1, 1}, {6, 1});
        Edit->CommandProcessor(C.Command, 0, nullptr);
        const String After = Edit->Text();
        UndoAll(Edit);
        EXPECT_EQ(Edit->Text(), C.Text);
        RedoAll(Edit);
        EXPECT_EQ(Edit->Text(), After);
        UndoAll(Edit);
        EXPECT_EQ(Edit->Text(), C.Text);
    }
}

namespace {

// One random walk of column and line edits over text with tabs and wide glyphs, under random
// options and selection modes; Returns what went wrong, or "". Each deletion of a column block
// is checked against a plain reading of the block's display columns; at the end, undo all, redo
// all and undo all again give back exactly the start text and the text the walk ended with.
std::string WalkOfBlockEdits(TCustomCodeEdit* Edit, unsigned Seed, int Steps) {
    std::mt19937 Random(Seed);
    auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
    const TCodeEditorOption Varied[] = {
        eoAutoIndent,    eoGroupUndo,        eoScrollPastEol,          eoSmartTabDelete,
        eoSmartTabs,     eoTabIndent,        eoTabsToSpaces,           eoEnhanceHomeKey,
        eoEnhanceEndKey, eoKeepCaretX,       eoAutoSizeMaxScrollWidth, eoTrimTrailingSpaces,
        eoScrollPastEof, eoAltSetsColumnMode};
    std::string Log = "seed " + std::to_string(Seed) + ", options" + SetSomeOptions(Edit, Varied, Pick);
    Edit->SetTabWidth(1 + Pick(8));
    const bool Inserting = Pick(4) != 0;
    Edit->SetInsertMode(Inserting);
    if (!Inserting) Log += ", overwriting";
    Edit->SetSelectionMode(smNormal);
    Edit->SetMaxUndo(100000);
    const String W1(1, Wide1), W2(1, Wide2);
    const String Starts[] = {u"",
                             u"  ab  cd\r\n\tef\r\n\r\n    g",
                             u"a" + W1 + u"b\tc\r\n\t" + W2 + u"x\r\n  y\t",
                             W2 + u"\r\nxx\t" + W1 + W1 + u"\r\n\t\tz  ",
                             u"void loop() {\r\n\tdelay(1);\r\n}",
                             u" if (a) {\r\n\t x();\r\n \t\t  y;\r\n}"};
    Edit->SetText(Starts[Pick(static_cast<int>(std::size(Starts)))]);
    Edit->ClearUndo();
    const String Start = Edit->Text();
    const String Texts[] = {
        u"", u"q", W2, u"q\tr", u"qr\r\ns", u"\r\n", u"  t\r\n\tu\r\n", W1 + u"\r\n" + W2};
    const Char Typed[] = {u'a', u' ', u'{', Wide2, u'Z'};
    const TCodeEditorCommand Commands[] = {
        ecLineBreak,      ecInsertLine,      ecDeleteLastChar, ecDeleteChar,   ecDeleteWord, ecDeleteLastWord,
        ecDeleteBOL,      ecDeleteEOL,       ecDeleteLine,     ecTab,          ecShiftTab,   ecBlockIndent,
        ecBlockUnindent,  ecUpperCase,       ecLowerCase,      ecToggleCase,   ecTitleCase,  ecUpperCaseBlock,
        ecLowerCaseBlock, ecToggleCaseBlock, ecLeft,           ecRight,        ecUp,         ecDown,
        ecLineStart,      ecLineEnd,         ecSelLeft,        ecSelRight,     ecSelUp,      ecSelDown,
        ecSelLineStart,   ecSelLineEnd,      ecSelWordRight,   ecColumnSelect, ecLineSelect, ecNormalSelect};
    std::vector<String> History{Start};
    for (int Step = 0; Step < Steps; History.push_back(Edit->Text()), ++Step) {
        const int Kind = Pick(15);
        if (Kind < 3) {
            const Char C = Typed[Pick(static_cast<int>(std::size(Typed)))];
            Edit->CommandProcessor(ecChar, C, nullptr);
            Log += " char " + std::to_string(C);
        } else if (Kind < 7) {
            const TCodeEditorCommand C = Commands[Pick(static_cast<int>(std::size(Commands)))];
            Edit->CommandProcessor(C, 0, nullptr);
            Log += " " + std::to_string(C);
        } else if (Kind < 9) {
            // A block from the caret to a random place, in a random mode.
            const TCodeSelectionMode Mode = static_cast<TCodeSelectionMode>(Pick(3));
            const int Line = 1 + Pick(std::max(1, Edit->Lines()->Count()) + 1);
            const int Length = Line <= Edit->Lines()->Count()
                                   ? static_cast<int>(Edit->Lines()->Strings(Line - 1).size())
                                   : 0;
            const TBufferCoord At{1 + Pick(Length + 3), Line};
            Edit->SetSelectionMode(Mode);
            Edit->CommandProcessor(ecSelGotoXY, 0, const_cast<TBufferCoord*>(&At));
            Log += " select " + std::to_string(Mode) + " " + std::to_string(At.Char) + "," +
                   std::to_string(At.Line);
            if (Mode == smColumn && Edit->SelAvail() && Edit->ActiveSelectionMode() == smColumn && Pick(2)) {
                const std::vector<String> Want =
                    WithoutBlock(Edit, LinesOf(Edit), Edit->BlockBegin(), Edit->BlockEnd());
                Edit->CommandProcessor(ecDeleteChar, 0, nullptr);
                Log += " delete";
                // Blanks at the lines' ends are the trimming's.
                auto Trimmed = [&](std::vector<String> Lines) {
                    if (Edit->Options().Contains(eoTrimTrailingSpaces))
                        for (String& L : Lines)
                            L = TCustomCodeEdit::TrimTrailingSpaces(L);
                    return Lines;
                };
                if (Trimmed(LinesOf(Edit)) != Trimmed(Want))
                    return Log + ": the block's deletion left \"" + U8(Edit->Text()) + "\" for \"" +
                           U8(Joined(Want)) + "\"";
            }
        } else if (Kind == 9) {
            const int T = Pick(static_cast<int>(std::size(Texts)));
            Edit->SetSelText(Texts[T]);
            Log += " seltext " + std::to_string(T);
        } else if (Kind == 10) {
            const int T = Pick(static_cast<int>(std::size(Texts)));
            const TCodeSelectionMode Mode = static_cast<TCodeSelectionMode>(Pick(3));
            PutBlock(Texts[T], Mode);
            Edit->PasteFromClipboard();
            Log += " paste " + std::to_string(T) + " as " + std::to_string(Mode);
        } else if (Kind == 11) {
            Edit->CommandProcessor(ecCut, 0, nullptr);
            Log += " cut";
        } else if (Kind == 12) {
            // Enter in a selection mode, at the end of the line or where the caret is, over a
            // selection or none.
            const TCodeEditorCommand Mode[] = {ecNormalSelect, ecLineSelect, ecColumnSelect};
            const int M = Pick(3);
            Edit->CommandProcessor(Mode[M], 0, nullptr);
            const bool AtEnd = Pick(2);
            if (AtEnd) Edit->CommandProcessor(ecLineEnd, 0, nullptr);
            Edit->CommandProcessor(ecLineBreak, 0, nullptr);
            Log += " enter in mode " + std::to_string(M) + (AtEnd ? " at the end" : "");
        } else if (Kind == 13) {
            // Backspace just after a line's indentation.
            const int Line = 1 + Pick(std::max(1, Edit->Lines()->Count()));
            const String S = Line <= Edit->Lines()->Count() ? Edit->Lines()->Strings(Line - 1) : String();
            int Lead = 0;
            while (Lead < static_cast<int>(S.size()) &&
                   (S[static_cast<size_t>(Lead)] == u' ' || S[static_cast<size_t>(Lead)] == u'\t'))
                ++Lead;
            TBufferCoord At{Lead + 1, Line};
            Edit->CommandProcessor(ecGotoXY, 0, &At);
            Edit->CommandProcessor(ecDeleteLastChar, 0, nullptr);
            Log += " backspace after the indentation of " + std::to_string(Line);
        } else {
            const std::string Fault = UndoRedoOneStep(Edit, History, Log + " undo and redo");
            if (!Fault.empty()) return Fault;
            Log += " undo and redo";
        }
    }
    return UndoRedoRoundTrip(Edit, Start, Log);
}

} // namespace

TEST_F(CodeEditColumnBlock, RandomBlockEditsAreUndoneAndRedoneExactly) {
    Clipboard()->Clear();
    ExpectEveryWalkHolds(Edit, WalkOfBlockEdits);
}
