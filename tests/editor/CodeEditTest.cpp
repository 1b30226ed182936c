// The editor control: defaults, property setters, character indexes, display positions and the
// owner's notifications.

#include "CodeEditSupport.h"

#include "platform/base/Filer.h"
#include "platform/base/Streams.h"

#include <vector>

using CodeEdit = TCodeEditFixture;

// The options are compared as one integer, so a change to any default option flag fails here; the
// character width and line height are only required to be positive, since they come from the font
// of the window created in SetUp.
TEST_F(CodeEdit, ANewControlHasItsDefaults) {
    EXPECT_EQ(Edit->Options().ToInt(), 0x026C0192u);
    EXPECT_EQ(Edit->TabWidth(), 8);
    EXPECT_EQ(Edit->RightEdge(), 80);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
    EXPECT_TRUE(Edit->InsertMode());
    EXPECT_EQ(Edit->InsertCaret(), ctVerticalLine);
    EXPECT_EQ(Edit->OverwriteCaret(), ctBlock);
    EXPECT_EQ(Edit->MaxScrollWidth(), 1024);
    EXPECT_EQ(Edit->ActiveLineColor(), clNone);
    EXPECT_EQ(Edit->Cursor(), crIBeam);
    EXPECT_GT(Edit->CharWidth(), 0);
    EXPECT_GT(Edit->LineHeight(), 0);
}

TEST_F(CodeEdit, TabWidthIsKeptWithinOneTo256) {
    // Each pair is the value given and the value read back: 0 and -3 rise to 1, 1000 falls to 256,
    // and 4 and 256 are kept as given.
    const struct { int Given, Kept; } Cases[] = {{0, 1}, {-3, 1}, {4, 4}, {256, 256}, {1000, 256}};
    for (const auto& C : Cases) {
        Edit->SetTabWidth(C.Given);
        EXPECT_EQ(Edit->TabWidth(), C.Kept) << C.Given;
    }
}

TEST_F(CodeEdit, MaxScrollWidthAndMaxUndoAreClamped) {
    // A scroll width of 0 is raised to the least value, 1.
    Edit->SetMaxScrollWidth(0);
    EXPECT_EQ(Edit->MaxScrollWidth(), 1);
    // A negative undo limit reads back as 1024, while the positive 7 below is kept.
    Edit->SetMaxUndo(-5);
    EXPECT_EQ(Edit->MaxUndo(), 1024);
    Edit->SetMaxUndo(7);
    EXPECT_EQ(Edit->MaxUndo(), 7);
    // The limit set through the editor is also the redo list's limit.
    EXPECT_EQ(Edit->RedoList()->MaxUndoActions(), 7);
}

TEST_F(CodeEdit, CharacterIndexesCountTwoPerLineBreak) {
    Edit->SetText(u"ab\ncd");
    const struct {
        int Index;
        TBufferCoord Pos;
    } Cases[] = {{0, {1, 1}}, {2, {3, 1}}, {3, {4, 1}}, {4, {1, 2}}, {6, {3, 2}}, {7, {4, 2}}, {9, {1, 3}}};
    for (const auto& C : Cases)
        EXPECT_EQ(Edit->CharIndexToRowCol(C.Index), C.Pos) << C.Index;
    EXPECT_EQ(Edit->RowColToCharIndex({1, 2}), 4);
    EXPECT_EQ(Edit->RowColToCharIndex({3, 2}), 6);
    Edit->SetCaretXY({1, 2});
    EXPECT_EQ(Edit->SelStart(), 4);
}

TEST_F(CodeEdit, SelLengthSelectsBackwardsAndForwardsWithinTheText) {
    // Index 5 is the start of the second line.
    const struct {
        int Length;
        int Start, Selected;
        TBufferCoord Caret;
    } Cases[] = {
        {-2, 3, 2, {4, 1}},
        // Reaching before the start selects from the selection's start to the text's end.
        {-10, 5, 5, {6, 2}},
        {3, 5, 3, {4, 2}},
        // Reaching past the end selects up to the end.
        {100, 5, 5, {6, 2}},
    };
    for (const auto& C : Cases) {
        // Text and start are set again for each case, so one case's selection and caret do not
        // carry into the next.
        Edit->SetText(u"abc\r\ndefgh");
        Edit->SetSelStart(5);
        Edit->SetSelLength(C.Length);
        EXPECT_EQ(Edit->SelStart(), C.Start) << C.Length;
        EXPECT_EQ(Edit->SelLength(), C.Selected) << C.Length;
        EXPECT_EQ(Edit->CaretXY(), C.Caret) << C.Length;
    }
}

// Clear empties the text with its undo, its marks and its modified flag, as ClearAll does.
TEST_F(CodeEdit, ClearEmptiesTheTextWithItsUndoAndMarks) {
    Edit->SetText(u"abc\r\ndefgh");
    Edit->SetCaretXY({1, 2});
    Edit->SetSelText(u"x");
    Edit->SetBookMark(1, 1, 2);
    ASSERT_TRUE(Edit->CanUndo());
    ASSERT_TRUE(Edit->Modified());
    Edit->Clear();
    // Cleared text has no lines at all, not one empty line.
    EXPECT_EQ(Edit->Lines()->Count(), 0);
    EXPECT_FALSE(Edit->CanUndo());
    EXPECT_FALSE(Edit->Modified());
    EXPECT_FALSE(Edit->IsBookmark(1));
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(1, 1));
}

TEST_F(CodeEdit, SelEndMovesTheMovingEnd) {
    Edit->SetText(u"abc\r\ndefgh");
    Edit->SetSelStart(1);
    Edit->SetSelEnd(7);
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(2, 1));
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(3, 2));
    EXPECT_EQ(U8(Edit->SelText()), "bc\r\nde");
}

TEST_F(CodeEdit, DisplayPositionsExpandTabsAndWideGlyphs) {
    Edit->SetTabWidth(4);
    Edit->SetText(u"\tx\r\nab\x4E2D"
                  u"c");
    // With tab width 4 the leading TAB fills display columns 1 to 4, so 'x' is at column 5 and the
    // position after it is at 6.
    EXPECT_EQ(Edit->BufferToDisplayPos({2, 1}), MakeDisplayCoord(5, 1));
    EXPECT_EQ(Edit->BufferToDisplayPos({3, 1}), MakeDisplayCoord(6, 1));
    // Every display column the TAB covers maps back to the TAB itself, character 1.
    for (int Col = 1; Col <= 4; ++Col)
        EXPECT_EQ(Edit->DisplayToBufferPos({Col, 1}).Char, 1) << Col;
    EXPECT_EQ(Edit->DisplayToBufferPos({5, 1}).Char, 2);
    // Past the line's end every position counts one column.
    EXPECT_EQ(Edit->BufferToDisplayPos({5, 1}), MakeDisplayCoord(8, 1));
    // A line beyond the text is taken over unchanged.
    EXPECT_EQ(Edit->BufferToDisplayPos({7, 9}), MakeDisplayCoord(7, 9));
    // The glyph's width is measured, not assumed, so the expectations below are written in terms
    // of it.
    const int Wide = Edit->CharColumns(0x4E2D);
    ASSERT_GE(Wide, 2) << "a CJK glyph is wider than one cell";
    EXPECT_EQ(Edit->BufferToDisplayPos({4, 2}).Column, 3 + Wide);
    // Both columns of the wide glyph map back to it.
    EXPECT_EQ(Edit->DisplayToBufferPos({3, 2}).Char, 3);
    EXPECT_EQ(Edit->DisplayToBufferPos({4, 2}).Char, 3);
    // The display form puts Wide - 1 filler characters before a wide glyph, so the glyph and its
    // fillers take as many characters as columns.
    EXPECT_EQ(U8(Edit->ExpandAtWideGlyphs(u"a\x4E2D")),
              U8(String(u"a") + String(size_t(Wide - 1), CodeEditWideFiller) + u"\x4E2D"));
}

TEST_F(CodeEdit, ClearingModifiedAfterTypingBreaksTheUndoGroup) {
    Edit->UndoList()->AddChange(crInsert, {1, 1}, {2, 1}, u"", smNormal);
    EXPECT_TRUE(Edit->Modified());
    // Clearing the flag adds a group break and marks the undo list's current state as its initial
    // one, so a later change starts a new undo group.
    Edit->SetModified(false);
    EXPECT_FALSE(Edit->Modified());
    EXPECT_EQ(Edit->UndoList()->LastChangeReason(), crGroupBreak);
    EXPECT_TRUE(Edit->UndoList()->InitialState());
}

TEST_F(CodeEdit, AnUndoItemClearsTheRedoListAndFiresOnChange) {
    int Changes = 0;
    Edit->OnChange = [&](TObject*) { ++Changes; };
    // A change recorded on the redo list fires OnChange once, though no text changed.
    Edit->RedoList()->AddChange(crInsert, {1, 1}, {2, 1}, u"", smNormal);
    EXPECT_EQ(Changes, 1);
    // The undo item added inside the block is held back until EndBlock, and once the block ends
    // the redo list is empty.
    Edit->UndoList()->BeginBlock();
    Edit->UndoList()->AddChange(crInsert, {1, 1}, {2, 1}, u"", smNormal);
    EXPECT_EQ(Changes, 1) << "an open block holds the change back";
    Edit->UndoList()->EndBlock();
    EXPECT_FALSE(Edit->RedoList()->CanUndo());
}

TEST_F(CodeEdit, StatusChangesOfOneBatchArriveInOneCall) {
    Edit->SetText(u"abc\r\ndef\r\nghi");
    std::vector<TCodeStatusChanges> Calls;
    Edit->OnStatusChange = [&](TObject*, TCodeStatusChanges C) { Calls.push_back(C); };
    // Between BeginUpdate and EndUpdate the three caret moves are only collected, and EndUpdate
    // hands them over merged in one call.
    Edit->BeginUpdate();
    Edit->SetCaretXY({2, 1});
    Edit->SetCaretXY({3, 2});
    Edit->SetCaretXY({2, 3});
    EXPECT_TRUE(Calls.empty());
    Edit->EndUpdate();
    ASSERT_EQ(Calls.size(), 1u);
    EXPECT_TRUE(Calls[0].Contains(scCaretX));
    EXPECT_TRUE(Calls[0].Contains(scCaretY));
    EXPECT_TRUE(Calls[0].Contains(scSelection));
    // A second EndUpdate with no matching BeginUpdate fails an assertion.
    EXPECT_THROW(Edit->EndUpdate(), EAssertionFailed);
}

// The changes are emptied after the owner has heard them: a change its handler causes is told
// together with those it is hearing.
TEST_F(CodeEdit, AChangeTheHandlerCausesIsToldWithThePendingOnes) {
    Edit->SetText(u"abc\r\ndef");
    std::vector<TCodeStatusChanges> Calls;
    Edit->OnStatusChange = [&](TObject*, TCodeStatusChanges C) {
        Calls.push_back(C);
        // Only the first call changes ReadOnly, so the handler's own change cannot set off further
        // calls without end.
        if (Calls.size() == 1) Edit->SetReadOnly(true);
    };
    Edit->SetCaretXY({2, 2});
    // The second call repeats the caret and selection changes of the first, which were still
    // pending when ReadOnly changed, and adds ReadOnly to them.
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_FALSE(Calls[0].Contains(scReadOnly));
    for (TCodeStatusChange Change : {scCaretX, scCaretY, scSelection, scReadOnly})
        EXPECT_TRUE(Calls[1].Contains(Change)) << int(Change);
    // The handler captures the local vector, so it is removed before the test ends, while the
    // editor lives on until TearDown.
    Edit->OnStatusChange = nullptr;
}

TEST_F(CodeEdit, UnheardStatusChangesAccumulateUntilSomeoneListens) {
    // With no handler set these changes are kept, and the first notification after a handler is
    // set carries them along with scModified.
    Edit->SetReadOnly(true);
    Edit->SetInsertMode(false);
    TCodeStatusChanges Heard;
    Edit->OnStatusChange = [&](TObject*, TCodeStatusChanges C) { Heard = C; };
    Edit->SetModified(true);
    EXPECT_TRUE(Heard.Contains(scReadOnly));
    EXPECT_TRUE(Heard.Contains(scInsertMode));
    EXPECT_TRUE(Heard.Contains(scModified));
}

TEST_F(CodeEdit, SelectionModeSettersTellTheOwner) {
    TCodeStatusChanges Heard;
    Edit->OnStatusChange = [&](TObject*, TCodeStatusChanges C) { Heard += C; };
    // SetSelectionMode sets both the mode and the active mode, while SetActiveSelectionMode below
    // changes only the active one.
    Edit->SetSelectionMode(smColumn);
    EXPECT_EQ(Edit->ActiveSelectionMode(), smColumn);
    EXPECT_TRUE(Heard.Contains(scSelection));
    Edit->SetActiveSelectionMode(smLine);
    EXPECT_EQ(Edit->SelectionMode(), smColumn);
    EXPECT_EQ(Edit->ActiveSelectionMode(), smLine);
}

TEST_F(CodeEdit, TheDialogCodeFollowsWantTabsAndWantReturns) {
    const struct {
        bool Tabs, Returns, WantTab, WantAll;
    } Cases[] = {{false, true, false, true}, {true, false, true, false}, {false, false, false, false}};
    // WantTabs alone decides DLGC_WANTTAB and WantReturns alone decides DLGC_WANTALLKEYS, while
    // arrows and characters are requested in every case.
    for (const auto& C : Cases) {
        Edit->SetWantTabs(C.Tabs);
        Edit->SetWantReturns(C.Returns);
        const auto Code = SendMessage(Edit->Handle(), WM_GETDLGCODE, 0, 0);
        EXPECT_EQ((Code & DLGC_WANTTAB) != 0, C.WantTab);
        EXPECT_EQ((Code & DLGC_WANTALLKEYS) != 0, C.WantAll);
        EXPECT_NE(Code & DLGC_WANTARROWS, 0);
        EXPECT_NE(Code & DLGC_WANTCHARS, 0);
    }
}

// The window's text messages read and replace the whole text.
TEST_F(CodeEdit, TextMessagesAnswerWithTheWholeText) {
    Edit->SetText(u"ab\r\ncd");
    const String Whole = Edit->Text();
    // Here WM_GETTEXT takes the address of a String in lParam and answers with the text's length,
    // the same as WM_GETTEXTLENGTH.
    EXPECT_EQ(static_cast<size_t>(SendMessage(Edit->Handle(), WM_GETTEXTLENGTH, 0, 0)), Whole.size());
    String Read;
    EXPECT_EQ(
        static_cast<size_t>(SendMessage(Edit->Handle(), WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&Read))),
        Whole.size());
    EXPECT_EQ(Read, Whole);

    const String Given = u"one\r\ntwo\r\nthree";
    // WM_SETTEXT answers 1 and splits the text at its breaks into three lines.
    EXPECT_EQ(SendMessage(Edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&Given)), 1);
    EXPECT_EQ(Edit->Lines()->Count(), 3);
    EXPECT_EQ(Edit->Lines()->Strings(2), u"three");

    // Asked and set through the base control, the text is the lines' too.
    TControl* Base = Edit;
    // Text read and set through a TControl pointer goes to the same lines as the editor's own
    // setter.
    EXPECT_EQ(Base->Text(), Given);
    Base->SetText(u"x\r\ny");
    EXPECT_EQ(Edit->Lines()->Count(), 2);
    EXPECT_EQ(Edit->Lines()->Strings(1), u"y");
}

TEST_F(CodeEdit, ACaretMoveIsBracketedByTransientPainting) {
    std::vector<TTransientType> Seen;
    Edit->OnPaintTransient = [&](TObject*, TCanvas*, TTransientType T) { Seen.push_back(T); };
    Edit->SetText(u"abc\r\ndef");
    // The transient calls made while setting the text are dropped, so only the caret move's pair,
    // before and then after, is compared.
    Seen.clear();
    Edit->SetCaretXY({2, 2});
    EXPECT_EQ(Seen, (std::vector<TTransientType>{ttBefore, ttAfter}));
}

namespace {

// The control's stream as bytes, read back into a fresh control on the same form.
std::string StreamOf(TCustomCodeEdit* Edit, const String& File) {
    {
        // The writer and its file stream live in an inner scope, so both are destroyed before the
        // same file is opened for reading.
        TFileStream Out(File, fmCreate);
        TWriter Writer(&Out);
        Writer.WriteProperties(Edit);
    }
    TFileStream In(File, fmOpenRead);
    // The file is read whole into a byte string so that a test can search it for property and
    // command names.
    std::string Bytes(size_t(In.Size()), '\0');
    In.ReadBuffer(Bytes.data(), In.Size());
    return Bytes;
}

// Each binding becomes its command's name and its two shortcuts as numbers, in list order, so two
// lists compare equal only when they hold the same bindings in the same order.
std::vector<std::string> Bindings(const TCodeEditKeyStrokes* Strokes) {
    std::vector<std::string> R;
    for (int I = 0; I < Strokes->Count(); ++I) {
        const TCodeEditKeyStroke* K = Strokes->Items(I);
        R.push_back(U8(CommandToText(K->Command())) + " " + std::to_string(K->ShortCut()) + " " +
                    std::to_string(K->ShortCut2()));
    }
    return R;
}

} // namespace

TEST_F(CodeEdit, BindingsNestedAsDeepAsTheFileAllowsArePassedOver) {
    // 200,000 lists inside one another where the added bindings belong: 400 KB that a reader
    // of a file it did not write must pass over without exhausting its stack.
    const int Levels = 200000;
    // The stream holds only the property name, Levels list openers, as many end markers, and one
    // more end marker that closes the property list.
    std::string Bytes = "\x0F"
                        "AddedKeystrokes";
    Bytes.append(size_t(Levels), char(vaList));
    Bytes.append(size_t(Levels), char(vaNull));
    Bytes.push_back(char(vaNull));
    const std::vector<std::string> Before = Bindings(Edit->Keystrokes());
    TBytesStream In(TBytes(Bytes.begin(), Bytes.end()));
    TReader Reader(&In);
    Reader.ReadProperties(Edit);
    // Every byte is consumed, so the reader went through all the levels rather than stopping
    // early.
    EXPECT_EQ(In.Position(), In.Size());
    EXPECT_EQ(Bindings(Edit->Keystrokes()), Before) << "a value that holds no bindings adds none";
}

TEST_F(CodeEdit, OnlyChangedBindingsAreStreamedAndComeBack) {
    TTempFolder Folder;
    // Unchanged bindings are not written at all.
    EXPECT_EQ(StreamOf(Edit, Folder / "plain.bin").find("Keystrokes"), std::string::npos);

    TCodeEditKeyStrokes* Keys = Edit->Keystrokes();
    // One default binding is removed and ecDeleteLine gets a new one, and a binding with two
    // shortcuts is added, so the stream has both a removed and an added part.
    Keys->Delete(Keys->FindCommand(ecDeleteLine));
    Edit->AddKey(ecDeleteLine, 'L', {ssCtrl, ssShift});
    Edit->AddKey(ecGotoMarker5, 'Q', {ssCtrl}, '5', {});
    const std::string Bytes = StreamOf(Edit, Folder / "changed.bin");
    const size_t Removed = Bytes.find("RemovedKeystrokes");
    const size_t Added = Bytes.find("AddedKeystrokes");
    ASSERT_NE(Removed, std::string::npos);
    ASSERT_NE(Added, std::string::npos);
    EXPECT_LT(Removed, Added) << "the removed bindings come first";
    EXPECT_NE(Bytes.find("ecDeleteLine"), std::string::npos) << "commands are written by name";

    auto* Other = new TCodeEdit(Form.get());
    Other->SetParent(Form.get());
    {
        TFileStream In(Folder / "changed.bin", fmOpenRead);
        TReader Reader(&In);
        // A fresh control with the default bindings reads the stream and ends with the same
        // bindings, in the same order, as the changed one.
        Reader.ReadProperties(Other);
    }
    EXPECT_EQ(Bindings(Other->Keystrokes()), Bindings(Keys));
    // Read into a control whose bindings differ, the stream removes what matches and adds its own.
    auto* Third = new TCodeEdit(Form.get());
    Third->SetParent(Form.get());
    // Third starts with only two bindings of its own, one of them for ecDeleteLine.
    Third->Keystrokes()->Clear();
    Third->AddKey(ecDeleteLine, 'Y', {ssCtrl});
    Third->AddKey(ecCopy, 'K', {ssCtrl});
    {
        TFileStream In(Folder / "changed.bin", fmOpenRead);
        TReader Reader(&In);
        Reader.ReadProperties(Third);
    }
    const std::vector<std::string> Want{
        "ecCopy " + std::to_string(ShortCut('K', {ssCtrl})) + " 0",
        "ecDeleteLine " + std::to_string(ShortCut('L', {ssCtrl, ssShift})) + " 0",
        "ecGotoMarker5 " + std::to_string(ShortCut('Q', {ssCtrl})) + " " + std::to_string(ShortCut('5', {})),
    };
    // After reading, ecCopy is kept, Third's own Ctrl+Y binding for ecDeleteLine is gone, and the
    // stream's two added bindings follow.
    EXPECT_EQ(Bindings(Third->Keystrokes()), Want);
}
