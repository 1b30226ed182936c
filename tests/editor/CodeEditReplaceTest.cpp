// Replacing the selection in the three modes, block indentation and the undo replay of whole
// user steps.

#include "CodeEditEditing.h"

#include "TestHighlighter.h"

#include "platform/gui/Clipboard.h"

#include <iterator>
#include <random>

using CodeEditReplace = TCodeEditFixture;

TEST_F(CodeEditReplace, SettingTheSelectedTextInTheThreeModes) {
    const struct {
        const char* Name;
        String Text;
        TCodeSelectionMode Mode;
        TBufferCoord B, E;
        String Value;
        std::string After;
    } Cases[] = {
        {"normal, over lines", u"abc\ndef\nghi", smNormal, {2, 1}, {2, 3}, u"X\r\nY", "aX\nY|hi"},
        {"normal, inserting", u"abc", smNormal, {2, 1}, {2, 1}, u"12", "a12|bc"},
        {"line mode ending on the last line", u"abc\ndef\nghi", smLine, {2, 2}, {1, 3}, u"", "abc\n|"},
        {"line mode, inserting lines", u"abc\ndef", smLine, {1, 2}, {1, 2}, u"x\r\ny\r\n", "abc\nx\ny\n|def"},
        {"column mode, deleting", u"abcd\nefgh", smColumn, {2, 1}, {4, 2}, u"", "ad\ne|h"},
        {"column mode with CR LF",
         u"ab\ncd",
         smColumn,
         {5, 1},
         {5, 1},
         u"a\r\nb\r\nc",
         "ab  a\ncd  b\n    c|"},
        {"column mode with LF", u"ab\ncd", smColumn, {5, 1}, {5, 1}, u"a\nb\nc", "ab  a\ncd  b\n    c|"},
        {"column mode past an empty row",
         u"ab\ncd",
         smColumn,
         {3, 2},
         {3, 2},
         u"x\r\n\r\nz",
         "ab\ncdx\n\n  z|"},
        {"column mode below the text",
         u"ab\ncd",
         smColumn,
         {2, 2},
         {2, 2},
         u"x\r\ny\r\nz",
         "ab\ncxd\n y\n z|"},
    };
    for (const auto& C : Cases) {
        Edit->SetText(C.Text);
        Edit->ClearUndo();
        Edit->SetSelectionMode(C.Mode);
        Edit->SetCaretAndSelection(C.E, C.B, C.E);
        Edit->SetSelText(C.Value);
        EXPECT_EQ(ShowMarked(Edit), C.After) << C.Name;
        Edit->Undo();
        EXPECT_EQ(TextOf(Edit), Narrow(C.Text)) << C.Name;
        Edit->Redo();
        EXPECT_EQ(TextOf(Edit).substr(0, 2), C.After.substr(0, 2)) << C.Name;
        Edit->SetSelectionMode(smNormal);
    }
    // Nothing selected and nothing to insert: no change, no record.
    Edit->SetText(u"abc");
    Edit->ClearUndo();
    Edit->SetSelText(String());
    EXPECT_FALSE(Edit->CanUndo());
}

TEST_F(CodeEditReplace, LineModeInsertionMovesMarksByTheLinesInserted) {
    NumberedLines(10);
    Edit->SetBookMark(0, 1, 6);
    Edit->SetSelectionMode(smLine);
    Edit->SetCaretXY({1, 3});
    Edit->SetSelText(u"a\r\nb\r\nc\r\n");
    int X = 0;
    int Y = 0;
    ASSERT_TRUE(Edit->GetBookMark(0, X, Y));
    EXPECT_EQ(Edit->Lines()->Strings(Y - 1), u"6");
    EXPECT_EQ(Y, 9);
}

TEST_F(CodeEditReplace, BlockIndentAndUnindent) {
    const struct {
        const char* Name;
        String Text;
        TCodeSelectionMode Mode;
        TBufferCoord B, E;
        TCodeEditorCommand Command;
        int TabWidth;
        std::string After;
        TBufferCoord NewB, NewE;
    } Cases[] = {
        {"indent lines 2 to 4",
         u"1\n2\n3\n4\n5",
         smNormal,
         {1, 2},
         {1, 5},
         ecBlockIndent,
         2,
         "1\n  2\n  3\n  4\n5",
         {3, 2},
         {1, 5}},
        {"indent in column mode",
         u"abc\ndef",
         smColumn,
         {2, 1},
         {3, 2},
         ecBlockIndent,
         2,
         "a  bc\nd  ef",
         {4, 1},
         {5, 2}},
        {"unindent a blank and a tab",
         u"x\n \ty\n z",
         smNormal,
         {1, 2},
         {3, 3},
         ecBlockUnindent,
         4,
         "x\ny\nz",
         {1, 2},
         {2, 3}},
        {"unindent at most a tab width of blanks",
         u"      a\nb",
         smNormal,
         {1, 1},
         {2, 2},
         ecBlockUnindent,
         4,
         "  a\nb",
         {1, 1},
         {2, 2}},
    };
    for (const auto& C : Cases) {
        Edit->SetTabWidth(C.TabWidth);
        Edit->SetText(C.Text);
        Edit->ClearUndo();
        Edit->SetSelectionMode(C.Mode);
        Edit->SetCaretAndSelection(C.E, C.B, C.E);
        Edit->CommandProcessor(C.Command, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), C.After) << C.Name;
        EXPECT_EQ(Edit->BlockBegin(), C.NewB) << C.Name;
        EXPECT_EQ(Edit->BlockEnd(), C.NewE) << C.Name;
        EXPECT_EQ(Edit->ActiveSelectionMode(), C.Mode) << C.Name;
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), Narrow(C.Text)) << C.Name << " (undone)";
        Edit->CommandProcessor(ecRedo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), C.After) << C.Name << " (redone)";
        Edit->SetSelectionMode(smNormal);
    }
}

TEST_F(CodeEditReplace, TabIndentsSelectedLinesWithTabIndent) {
    Edit->SetOptions(Edit->Options() + TCodeEditorOptions{eoTabIndent});
    Edit->SetTabWidth(2);
    Edit->SetText(u"a\nb\nc");
    Edit->SetCaretAndSelection({1, 3}, {1, 1}, {1, 3});
    Edit->CommandProcessor(ecTab, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "  a\n  b\nc");
    Edit->CommandProcessor(ecShiftTab, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "a\nb\nc");
}

// A case command on a selection converts it and puts the caret back where it was, which leaves
// nothing selected.
TEST_F(CodeEditReplace, CaseCommandsOnASelectionPutTheCaretBack) {
    Edit->SetText(u"aBc dEf");
    Edit->SetCaretAndSelection({1, 1}, {4, 1}, {1, 1});
    Edit->CommandProcessor(ecToggleCaseBlock, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "AbC dEf");
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "aBc dEf");
}

using CodeEditUndoReplay = TCodeEditFixture;

TEST_F(CodeEditUndoReplay, TypingIsUndoneByGroupOrByItem) {
    for (bool Group : {true, false}) {
        TCodeEditorOptions O = Edit->Options();
        if (Group)
            O.Include(eoGroupUndo);
        else
            O.Exclude(eoGroupUndo);
        Edit->SetOptions(O);
        PutMarked(Edit, u"x|");
        for (Char C : String(u"abc"))
            Edit->CommandProcessor(ecChar, C, nullptr);
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(ShowMarked(Edit), Group ? "x|" : "xab|") << Group;
        Edit->CommandProcessor(ecRedo, 0, nullptr);
        EXPECT_EQ(ShowMarked(Edit), "xabc|") << Group;
    }
}

// A typing group that reaches a character typed over a selection takes that step whole: the
// selected text comes back with it, in every selection mode.
TEST_F(CodeEditUndoReplay, ATypingGroupTakesTheStepItReachesWhole) {
    for (TCodeSelectionMode Mode : {smNormal, smLine, smColumn}) {
        SCOPED_TRACE(Mode);
        Edit->SetOptions({eoGroupUndo, eoScrollPastEol});
        Edit->SetSelectionMode(Mode);
        Edit->SetText(u"abcd\r\nefgh\r\nijkl");
        Edit->ClearUndo();
        Edit->SetCaretAndSelection({3, 2}, {2, 1}, {3, 2});
        for (Char C : String(u"{ x"))
            Edit->CommandProcessor(ecChar, C, nullptr);
        const std::string Typed = TextOf(Edit);
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), "abcd\nefgh\nijkl");
        Edit->CommandProcessor(ecRedo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), Typed);
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), "abcd\nefgh\nijkl");
    }
}

// The caret a Backspace after the indentation puts back at its step's end takes no part in a
// typing group: deletions group across it, on Undo and on Redo alike, and the group's Redo ends
// with the caret its last deletion left.
TEST_F(CodeEditUndoReplay, ACaretPutBackAtAStepsEndChangesNoTypingGroup) {
    Edit->SetOptions({eoGroupUndo, eoAutoIndent, eoSmartTabDelete});
    PutMarked(Edit, u"  x\n    |y");
    // Back to the indentation above, to the line's start, and onto the line above.
    for (int I = 0; I < 3; ++I)
        Edit->CommandProcessor(ecDeleteLastChar, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "  x|y");
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "  x\n    |y");
    EXPECT_FALSE(Edit->CanUndo());
    Edit->CommandProcessor(ecRedo, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "  x|y");
    EXPECT_FALSE(Edit->CanRedo());
}

TEST_F(CodeEditUndoReplay, AMoveEndsTheTypingGroup) {
    PutMarked(Edit, u"|");
    for (Char C : String(u"ab"))
        Edit->CommandProcessor(ecChar, C, nullptr);
    Edit->CommandProcessor(ecLeft, 0, nullptr);
    Edit->CommandProcessor(ecRight, 0, nullptr);
    Edit->CommandProcessor(ecChar, u'c', nullptr);
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "ab");
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "");
}

TEST_F(CodeEditUndoReplay, MarkedStepsAreUndoneAndRedoneWhole) {
    PutMarked(Edit, u"ab|");
    Edit->UndoList()->AddChange(crAutoCompleteBegin, Edit->CaretXY(), Edit->CaretXY(), String(), smNormal);
    Edit->CommandProcessor(ecChar, u'c', nullptr);
    Edit->CommandProcessor(ecLeft, 0, nullptr);
    Edit->CommandProcessor(ecDeleteChar, 0, nullptr);
    Edit->CommandProcessor(ecChar, u'd', nullptr);
    Edit->UndoList()->AddChange(crAutoCompleteEnd, Edit->CaretXY(), Edit->CaretXY(), String(), smNormal);
    Edit->CommandProcessor(ecChar, u'!', nullptr);
    Edit->Undo();
    EXPECT_EQ(TextOf(Edit), "abd");
    Edit->Undo();
    EXPECT_EQ(TextOf(Edit), "ab");
    EXPECT_FALSE(Edit->CanUndo());
    Edit->Redo();
    EXPECT_EQ(TextOf(Edit), "abd");
    EXPECT_EQ(Edit->UndoList()->LastChangeReason(), crAutoCompleteEnd);
}

TEST_F(CodeEditUndoReplay, PasteIsOneStep) {
    PutMarked(Edit, u"a|b");
    WriteClipboardText(u"1\r\n2\r\n3");
    Edit->CommandProcessor(ecPaste, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "a1\n2\n3|b");
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "ab");
    Edit->CommandProcessor(ecRedo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "a1\n2\n3b");
}

TEST_F(CodeEditUndoReplay, LineBreakRedoTypesTheIndentationOnce) {
    PutMarked(Edit, u"    x|");
    Edit->CommandProcessor(ecLineBreak, 0, nullptr);
    Edit->CommandProcessor(ecChar, u'y', nullptr);
    EXPECT_EQ(ShowMarked(Edit), "    x\n    y|");
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "    x|");
    // The owner sees the redone line break as a command of its own.
    int LineBreaks = 0;
    Edit->OnProcessCommand = [&](TObject*, TCodeEditorCommand& Command, Char&, void*) {
        if (Command == ecLineBreak) ++LineBreaks;
    };
    Edit->CommandProcessor(ecRedo, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "    x\n    |");
    EXPECT_EQ(LineBreaks, 1);
    Edit->CommandProcessor(ecRedo, 0, nullptr);
    EXPECT_EQ(ShowMarked(Edit), "    x\n    y|");
    // And the redone step is undone whole again.
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_EQ(TextOf(Edit), "    x");
}

TEST_F(CodeEditUndoReplay, ALineBreakThatTrimmedBlanksIsUndoneToTheTextBefore) {
    // The break is recorded where the caret was, not at the end of the half the trimming
    // shortened, so that undoing it puts the blanks back.
    const struct {
        const char16_t* Before; // caret marked
        const char16_t* Typed;  // then typed, then a line break
    } Cases[] = {
        {u"a  |b", u""},
        {u"|b", u"a  "},
        {u"|\tgamma", u"a "},
        {u"ab|cd", u""},
    };
    for (const auto& C : Cases) {
        Edit->SetOptions(TCodeEditorOptions::FromInt(CodeEditDefaultOptionBits));
        SetOption(eoTrimTrailingSpaces, true);
        SetOption(eoScrollPastEol, false);
        SetOption(eoGroupUndo, false);
        PutMarked(Edit, C.Before);
        const std::string Original = TextOf(Edit);
        for (const char16_t* P = C.Typed; *P; ++P)
            Edit->CommandProcessor(ecChar, *P, nullptr);
        const std::string Typed = TextOf(Edit);
        Edit->CommandProcessor(ecLineBreak, 0, nullptr);
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), Typed) << U8(C.Before) << " (the break undone)";
        while (Edit->CanUndo())
            Edit->CommandProcessor(ecUndo, 0, nullptr);
        EXPECT_EQ(TextOf(Edit), Original) << U8(C.Before) << " (all undone)";
    }
}

TEST_F(CodeEditUndoReplay, WithoutAWindowAChangeOfTheLinesKeepsTheSelection) {
    // Only a window shows a selection that a change of the text collapses.
    auto* Bare = new TCodeEdit(Form.get());
    ASSERT_FALSE(Bare->HandleAllocated());
    Bare->SetText(u"alpha\r\nbeta\r\ngamma");
    Bare->SetBlockBegin({1, 1});
    Bare->SetBlockEnd({2, 3});
    Bare->Lines()->Add(u"delta");
    EXPECT_TRUE(Bare->SelAvail());
    EXPECT_EQ(Bare->BlockBegin(), MakeBufferCoord(1, 1));
    EXPECT_EQ(Bare->BlockEnd(), MakeBufferCoord(2, 3));
    EXPECT_FALSE(Bare->HandleAllocated());
    // With a window it collapses onto the caret.
    Edit->SetText(u"alpha\r\nbeta\r\ngamma");
    Edit->SetCaretAndSelection({2, 3}, {1, 1}, {2, 3});
    Edit->Lines()->Add(u"delta");
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(2, 3));
}

TEST_F(CodeEditUndoReplay, ABlockThatAppendsLinesAndABreakPastTheEndComeBackExactly) {
    // The IDE's editor options.
    Edit->SetOptions({eoAutoIndent, eoDragDropEditing, eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete,
                      eoTabIndent, eoTabsToSpaces});
    Edit->SetTabWidth(2);
    // A column block set at an indented last line appends lines: Redo brings every row back,
    // with no indentation typed into the appended lines.
    Edit->SetSelectionMode(smColumn);
    PutMarked(Edit, u"  a\n  b|");
    Edit->SetSelText(u"| x |\r\n| y |\r\n| z |\r\n| w |");
    const std::string Set = TextOf(Edit);
    EXPECT_EQ(Set, "  a\n  b| x |\n   | y |\n   | z |\n   | w |");
    for (int Round = 0; Round < 2; ++Round) {
        while (Edit->CanUndo())
            Edit->Undo();
        EXPECT_EQ(TextOf(Edit), "  a\n  b") << Round;
        while (Edit->CanRedo())
            Edit->Redo();
        EXPECT_EQ(TextOf(Edit), Set) << Round;
    }
    // Right, then a line break on an empty text: undo all gives the empty text back.
    Edit->SetSelectionMode(smNormal);
    PutMarked(Edit, u"|");
    Edit->CommandProcessor(ecRight, 0, nullptr);
    Edit->CommandProcessor(ecLineBreak, 0, nullptr);
    while (Edit->CanUndo())
        Edit->Undo();
    EXPECT_EQ(U8(Edit->Text()), "");
}

// Redoing a deletion leaves the caret at the deleted text's start, the earlier of its ends, for a
// selection made backwards and one reaching past the line's end too.
TEST_F(CodeEditUndoReplay, RedoOfADeletionPutsTheCaretAtItsStart) {
    struct TCase {
        const char16_t* Before;
        TCodeEditorCommand Select;
        int Steps;
        TCodeEditorCommand Delete;
        const char* After;
    } Cases[] = {
        {u"a|bcd", ecSelRight, 2, ecDeleteChar, "a|d"},
        {u"abc|d", ecSelLeft, 2, ecDeleteChar, "a|d"},
        {u"abc|d", ecSelLeft, 2, ecDeleteLastChar, "a|d"},
        {u"ab~~|", ecSelLeft, 3, ecDeleteChar, "a|"},
        {u"x ab|", ecNone, 0, ecDeleteLastWord, "x |"},
        {u"ab|cd", ecNone, 0, ecDeleteBOL, "|cd"},
        // Empty text set over the selection (no command): a program's deletion.
        {u"abc|d", ecSelLeft, 2, ecNone, "a|d"},
        {u"ab~~|", ecSelLeft, 3, ecNone, "a|"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(U8(String(C.Before)));
        PutMarked(Edit, C.Before);
        for (int I = 0; I < C.Steps; ++I)
            Edit->CommandProcessor(C.Select, 0, nullptr);
        if (C.Delete == ecNone)
            Edit->SetSelText(String());
        else
            Edit->CommandProcessor(C.Delete, 0, nullptr);
        EXPECT_EQ(ShowMarked(Edit), C.After);
        Edit->CommandProcessor(ecUndo, 0, nullptr);
        Edit->CommandProcessor(ecRedo, 0, nullptr);
        EXPECT_EQ(ShowMarked(Edit), C.After);
        EXPECT_FALSE(Edit->SelAvail());
    }
}

TEST_F(CodeEditUndoReplay, ANewEditAfterUndoClearsTheRedoList) {
    PutMarked(Edit, u"|");
    Edit->CommandProcessor(ecChar, u'a', nullptr);
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_TRUE(Edit->CanRedo());
    Edit->CommandProcessor(ecChar, u'b', nullptr);
    EXPECT_FALSE(Edit->CanRedo());
    Edit->SetReadOnly(true);
    EXPECT_FALSE(Edit->CanUndo());
    Edit->Undo();
    EXPECT_EQ(TextOf(Edit), "b");
}

TEST_F(CodeEditUndoReplay, UndoRestoresTheModifiedFlag) {
    PutMarked(Edit, u"|");
    Edit->SetModified(false);
    Edit->CommandProcessor(ecChar, u'a', nullptr);
    EXPECT_TRUE(Edit->Modified());
    Edit->CommandProcessor(ecUndo, 0, nullptr);
    EXPECT_FALSE(Edit->Modified());
    Edit->CommandProcessor(ecRedo, 0, nullptr);
    EXPECT_TRUE(Edit->Modified());
}

TEST_F(CodeEditUndoReplay, ClearingTheTextResetsCaretViewAndHistory) {
    SizeTo(10, 5);
    NumberedLines(50);
    Edit->SetCaretXY({2, 40});
    Edit->CommandProcessor(ecChar, u'x', nullptr);
    Edit->Lines()->Clear();
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
    EXPECT_EQ(Edit->TopLine(), 1);
    EXPECT_EQ(Edit->LeftChar(), 1);
    EXPECT_FALSE(Edit->CanUndo());
}

TEST_F(CodeEditUndoReplay, AnEditRescansOnlyWhileTheLineStatesChange) {
    TTestHighlighter Highlighter;
    String Text;
    for (int I = 1; I <= 20; ++I)
        Text += u"line\r\n";
    Edit->SetText(Text + u"/* end */");
    Edit->SetHighlighter(&Highlighter);
    // Typing inside a line: its end state is unchanged, so the scan stops at the line itself.
    EXPECT_EQ(Edit->ScanFrom(4), 4);
    EXPECT_EQ(Edit->ScanRanges(4, 4), 5);
    Edit->SetCaretXY({3, 5});
    Edit->CommandProcessor(ecChar, u'x', nullptr);
    EXPECT_EQ(Edit->Buffer()->LineRange(4), 0);
    // Opening a block comment changes the state of every following line.
    Edit->SetCaretXY({1, 5});
    for (Char C : String(u"/*"))
        Edit->CommandProcessor(ecChar, C, nullptr);
    for (int I = 4; I < 20; ++I)
        EXPECT_EQ(Edit->Buffer()->LineRange(I), TTestHighlighter::rsBlockComment) << I;
    EXPECT_EQ(Edit->Buffer()->LineRange(20), 0);
    // And closing it again rescans to the end.
    Edit->CommandProcessor(ecDeleteLastChar, 0, nullptr);
    for (int I = 4; I < 21; ++I)
        EXPECT_EQ(Edit->Buffer()->LineRange(I), 0) << I;
    String Token;
    TCodeHighlighterAttributes* Attri = nullptr;
    EXPECT_TRUE(Edit->GetHighlighterAttriAtRowCol({2, 21}, Token, Attri));
    EXPECT_EQ(Attri, Highlighter.CommentAttribute());
    Edit->SetHighlighter(nullptr);
}

namespace {

// One random walk of edits under random options, from random places: typing in insert mode,
// line breaks, every deletion, caret moves and selections, the selected-text setter and pastes.
// Returns what went wrong, or "". Blocks of the other modes, trimming, overwriting, Tab,
// indentation and case commands are walked with the column blocks' own walk.
std::string WalkOfEdits(TCustomCodeEdit* Edit, unsigned Seed, int Steps) {
    std::mt19937 Random(Seed);
    auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
    const TCodeEditorOption Varied[] = {
        eoAutoIndent,    eoGroupUndo,  eoScrollPastEol,         eoSmartTabDelete,
        eoSmartTabs,     eoTabIndent,  eoTabsToSpaces,          eoEnhanceHomeKey,
        eoEnhanceEndKey, eoKeepCaretX, eoAutoSizeMaxScrollWidth};
    std::string Log = "seed " + std::to_string(Seed) + ", options" + SetSomeOptions(Edit, Varied, Pick);
    Edit->SetTabWidth(1 + Pick(4));
    Edit->SetInsertMode(true);
    Edit->SetSelectionMode(smNormal);
    Edit->SetMaxUndo(100000);
    const String Starts[] = {u"", u"  ab  cd\r\n\tef\r\n\r\n    g", u"x\r\n  y\r\nz  "};
    Edit->SetText(Starts[Pick(3)]);
    Edit->ClearUndo();
    const String Start = Edit->Text();
    const String Texts[] = {u"", u"q", u"q r", u"qr\r\ns", u"\r\n", u"  t\r\n\tu\r\n", u"v  \r\n  "};
    const TCodeEditorCommand Commands[] = {ecLineBreak,      ecDeleteLastChar, ecDeleteChar,  ecDeleteWord,
                                           ecDeleteLastWord, ecDeleteBOL,      ecDeleteEOL,   ecDeleteLine,
                                           ecLeft,           ecRight,          ecUp,          ecDown,
                                           ecLineStart,      ecLineEnd,        ecWordLeft,    ecWordRight,
                                           ecSelLeft,        ecSelRight,       ecSelUp,       ecSelDown,
                                           ecSelLineEnd,     ecSelWordRight,   ecEditorBottom};
    const int CommandCount = static_cast<int>(std::size(Commands));
    std::vector<String> History{Start};
    for (int Step = 0; Step < Steps; History.push_back(Edit->Text()), ++Step) {
        const int Kind = Pick(11);
        if (Kind < 3) {
            const Char Typed[] = {u'a', u'b', u' ', u'{'};
            Edit->CommandProcessor(ecChar, Typed[Pick(4)], nullptr);
            Log += " char";
        } else if (Kind < 7) {
            const TCodeEditorCommand C = Commands[Pick(CommandCount)];
            Edit->CommandProcessor(C, 0, nullptr);
            Log += " " + std::to_string(C);
        } else if (Kind == 7) {
            const int Line = 1 + Pick(std::max(1, Edit->Lines()->Count()));
            const int Length = Line <= Edit->Lines()->Count()
                                   ? static_cast<int>(Edit->Lines()->Strings(Line - 1).size())
                                   : 0;
            TBufferCoord At{1 + Pick(Length + 4), Line};
            Edit->CommandProcessor(Pick(2) ? ecGotoXY : ecSelGotoXY, 0, &At);
            Log += " goto " + std::to_string(At.Char) + "," + std::to_string(At.Line);
        } else if (Kind == 8) {
            const int T = Pick(static_cast<int>(std::size(Texts)));
            Edit->SetSelText(Texts[T]);
            Log += " seltext " + std::to_string(T);
        } else if (Kind == 9) {
            const int T = Pick(static_cast<int>(std::size(Texts)));
            PutBlock(Texts[T], smNormal);
            Edit->PasteFromClipboard();
            Log += " paste " + std::to_string(T);
        } else {
            const std::string Fault = UndoRedoOneStep(Edit, History, Log + " undo and redo");
            if (!Fault.empty()) return Fault;
            Log += " undo and redo";
        }
    }
    return UndoRedoRoundTrip(Edit, Start, Log);
}

} // namespace

TEST_F(CodeEditUndoReplay, RandomEditsUnderEveryOptionAreUndoneAndRedoneExactly) {
    // Undo all, redo all and undo all again give back exactly the text before and after the
    // walk, for every mix of the options that change editing.
    Clipboard()->Clear();
    ExpectEveryWalkHolds(Edit, WalkOfEdits);
}
