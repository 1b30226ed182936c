// Copy, cut and paste of the editor control through the program's clipboard, with the selection
// mode carried between controls, and dragging a selection within a control and between two.

#include "CodeEditSupport.h"

#include "platform/gui/Clipboard.h"

#include <random>
#include <set>

namespace {

String Body(TCustomCodeEdit* E) {
    return E->Text();
}

// A plain copy of one undo item's reason, range and text; the defaulted equality lets whole lists
// be compared in one EXPECT_EQ.
struct TItem {
    TCodeChangeReason Reason;
    TBufferCoord Start, End;
    std::string Text;
    bool operator==(const TItem&) const = default;
};

// Prints an item so that a failed comparison shows readable reasons and positions.
std::ostream& operator<<(std::ostream& Out, const TItem& I) {
    return Out << "reason " << static_cast<int>(I.Reason) << " " << I.Start.Char << "," << I.Start.Line << "-"
               << I.End.Char << "," << I.End.Line << " '" << I.Text << "'";
}

// The undo items, oldest first, and how many change numbers they use.
std::vector<TItem> Items(TCodeEditUndoList* List, int* Numbers = nullptr) {
    // The list is emptied newest first and then walked back from the oldest. Each item is recorded
    // and pushed again, so the list keeps its order. The distinct change numbers count the undo
    // steps the items make up.
    std::vector<std::unique_ptr<TCodeEditUndoItem>> Popped;
    while (List->CanUndo())
        Popped.push_back(List->PopItem());
    std::vector<TItem> Result;
    std::set<int> Seen;
    for (auto It = Popped.rbegin(); It != Popped.rend(); ++It) {
        const TCodeEditUndoItem& I = **It;
        Result.push_back({I.ChangeReason(), I.ChangeStartPos(), I.ChangeEndPos(), U8(I.ChangeStr())});
        Seen.insert(I.ChangeNumber());
        List->PushItem(std::move(*It));
    }
    // Numbers is optional; a null pointer skips the count.
    if (Numbers) *Numbers = static_cast<int>(Seen.size());
    return Result;
}

// Names a mode for failure messages.
const char* ModeName(TCodeSelectionMode Mode) {
    return Mode == smNormal ? "normal" : Mode == smLine ? "line" : "column";
}

} // namespace

class CodeEditClipboard : public TCodeEditFixture {
protected:
    void SetUp() override {
        TCodeEditFixture::SetUp();
        // A second editor below the first, on the same form and with its own window, serves as the
        // other end of pastes and drags.
        Other = new TCodeEdit(Form.get());
        Other->SetParent(Form.get());
        Other->SetBounds(0, 300, 600, 200);
        Other->HandleNeeded();
        // Clearing the clipboard keeps content from earlier tests out.
        Clipboard()->Clear();
    }
    TCodeEdit* Other = nullptr;

    // Pastes of every block type at places in and beyond the text, undos and redos, in an order
    // drawn from Seed: the text always is the one the history of pastes says.
    void RandomWalkOfPastes(unsigned Seed);
};

TEST_F(CodeEditClipboard, ABlockPastesInTheModeItWasCopiedIn) {
    // The source rows are "abcd", "efgh" and "ijkl", and the target has three rows of "1234". A
    // column block copied from 2,1 to 4,3 goes in at column 3 of rows 2 to 4. Row 4 does not exist
    // yet, so it is made and padded with two blanks. The same block in a line-mode control is
    // still pasted as columns. Lines copied in line mode go above the caret's line whatever its
    // column. Normal text in a column-mode control is pasted as normal text.
    const struct {
        const char* Name;
        TCodeSelectionMode CopyMode;
        TBufferCoord SelBegin, SelEnd;
        TCodeSelectionMode PasteInto; // the other control's own mode
        TBufferCoord Caret;
        const char *Copied, *After;
    } Cases[] = {
        {"a column block of three rows",
         smColumn,
         {2, 1},
         {4, 3},
         smNormal,
         {3, 2},
         "bc\r\nfg\r\njk",
         "1234\r\n12bc34\r\n12fg34\r\n  jk"},
        {"a column block into a line-mode control",
         smColumn,
         {2, 1},
         {4, 3},
         smLine,
         {1, 1},
         "bc\r\nfg\r\njk",
         "bc1234\r\nfg1234\r\njk1234"},
        {"whole lines above the caret's line",
         smLine,
         {2, 1},
         {1, 2},
         smNormal,
         {3, 2},
         "abcd\r\nefgh\r\n",
         "1234\r\nabcd\r\nefgh\r\n1234\r\n1234"},
        {"normal text", smNormal, {3, 1}, {2, 2}, smColumn, {2, 1}, "cd\r\ne", "1cd\r\ne234\r\n1234\r\n1234"},
    };
    for (const auto& C : Cases) {
        Edit->SetSelectionMode(C.CopyMode);
        Edit->SetText(u"abcd\r\nefgh\r\nijkl");
        // The caret is put at the selection's end.
        Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        Edit->CopyToClipboard();
        EXPECT_EQ(U8(Clipboard()->AsText()), C.Copied) << C.Name;
        Other->SetSelectionMode(C.PasteInto);
        Other->SetText(u"1234\r\n1234\r\n1234");
        Other->SetCaretXY(C.Caret);
        // CanPaste must report the clipboard's content before the paste.
        ASSERT_TRUE(Other->CanPaste());
        Other->PasteFromClipboard();
        EXPECT_EQ(U8(Body(Other)), C.After) << C.Name;
        // Copying left the source as it was.
        EXPECT_EQ(U8(Body(Edit)), "abcd\r\nefgh\r\nijkl") << C.Name;
    }
}

TEST_F(CodeEditClipboard, TextFromElsewhereIsPastedInTheControlsOwnMode) {
    for (TCodeSelectionMode Mode : {smNormal, smColumn}) {
        Clipboard()->SetAsText(u"xy\r\nzw");
        Other->SetSelectionMode(Mode);
        Other->SetText(u"1234\r\n1234");
        Other->SetCaretXY({3, 1});
        Other->PasteFromClipboard();
        EXPECT_EQ(U8(Body(Other)), Mode == smNormal ? "12xy\r\nzw34\r\n1234" : "12xy34\r\n12zw34") << Mode;
    }
}

TEST_F(CodeEditClipboard, TheBlockBesideTheTextHoldsTheModeAndThe8BitText) {
    Edit->SetText(u"\u00e4bcd\u00e9");
    Edit->SetCaretAndSelection({6, 1}, {1, 1}, {6, 1});
    Edit->CopyToClipboard();
    // The 8-bit text in the system code page, UTF-8.
    EXPECT_EQ(Clipboard()->GetData(CodeEditClipboardFormat()),
              (TBytes{0, 0xC3, 0xA4, 'b', 'c', 'd', 0xC3, 0xA9, 0}));
    EXPECT_EQ(GetClipboardFormatName(CodeEditClipboardFormat()), u"CodeEdit Control Block Type");
    EXPECT_EQ(Clipboard()->AsText(), u"\u00e4bcd\u00e9");
    // A short row of a column block keeps its padding even where trailing blanks are trimmed.
    SetOption(eoTrimTrailingSpaces, true);
    Edit->SetSelectionMode(smColumn);
    Edit->SetText(u"abcdef\r\nab\r\nabcdef");
    Edit->SetCaretAndSelection({5, 3}, {2, 1}, {5, 3});
    Edit->CopyToClipboard();
    // Row 2, "ab", yields only "b" in columns 2 to 4, so two blanks are added to make the row as
    // wide as the others.
    EXPECT_EQ(U8(Clipboard()->AsText()), "bcd\r\nb  \r\nbcd");
    // The block's first byte is the mode: 0 for the normal block above, 2 for this column block.
    EXPECT_EQ(Clipboard()->GetData(CodeEditClipboardFormat())[0], 2);
    // Copying leaves the option set.
    EXPECT_TRUE(Edit->Options().Contains(eoTrimTrailingSpaces));
    // Nothing selected, nothing copied.
    Clipboard()->SetAsText(u"kept");
    Edit->SetCaretXY({1, 1});
    Edit->CopyToClipboard();
    EXPECT_EQ(U8(Clipboard()->AsText()), "kept");
}

TEST_F(CodeEditClipboard, CutAndPasteLeaveOneUndoStepEach) {
    Edit->SetText(u"one two three");
    // Columns 5 to 8 of "one two three" hold "two".
    Edit->SetCaretAndSelection({8, 1}, {5, 1}, {8, 1});
    Edit->UndoList()->Clear();
    Edit->CutToClipboard();
    EXPECT_EQ(U8(Body(Edit)), "one  three");
    EXPECT_EQ(U8(Clipboard()->AsText()), "two");
    int Numbers = 0;
    // The cut makes one delete item holding the removed text and its range.
    EXPECT_EQ(Items(Edit->UndoList(), &Numbers), (std::vector<TItem>{{crDelete, {5, 1}, {8, 1}, "two"}}));
    EXPECT_EQ(Numbers, 1);

    // Pasting over a selection: the selection and the caret as they were, the replaced text, the
    // pasted one, and markers around, one number.
    Edit->UndoList()->Clear();
    // Columns 6 to 11 hold "three", which is replaced by "two"; the pasted text ends at column 9.
    Edit->SetCaretAndSelection({11, 1}, {6, 1}, {11, 1});
    Edit->PasteFromClipboard();
    EXPECT_EQ(U8(Body(Edit)), "one  two");
    EXPECT_EQ(Items(Edit->UndoList(), &Numbers), (std::vector<TItem>{{crPasteBegin, {6, 1}, {11, 1}, ""},
                                                                     {crSelection, {6, 1}, {11, 1}, ""},
                                                                     {crCaret, {11, 1}, {11, 1}, ""},
                                                                     {crDelete, {6, 1}, {11, 1}, "three"},
                                                                     {crPaste, {6, 1}, {9, 1}, ""},
                                                                     {crPasteEnd, {9, 1}, {9, 1}, ""}}));
    EXPECT_EQ(Numbers, 1);
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(9, 1));
}

TEST_F(CodeEditClipboard, TheWindowMessagesAndAReadOnlyControl) {
    Edit->SetText(u"abc");
    Edit->SetCaretAndSelection({3, 1}, {1, 1}, {3, 1});
    // WM_COPY returns 1 and copies columns 1 to 3, "ab".
    EXPECT_EQ(Edit->Perform(WM_COPY, 0, 0), 1);
    EXPECT_EQ(U8(Clipboard()->AsText()), "ab");
    Edit->SetReadOnly(true);
    // A read-only control refuses pastes, yet WM_CUT and WM_PASTE still return 1, and the text
    // stays "abc".
    EXPECT_FALSE(Edit->CanPaste());
    EXPECT_EQ(Edit->Perform(WM_CUT, 0, 0), 1);
    EXPECT_EQ(Edit->Perform(WM_PASTE, 0, 0), 1);
    Edit->Perform(WM_CLEAR, 0, 0);
    EXPECT_EQ(U8(Body(Edit)), "abc");
    Edit->SetReadOnly(false);
    // Once the control is writable, the cut removes "ab". Pasting at column 2 of "c" then gives
    // "cab", and WM_CLEAR deletes the selected "ca".
    EXPECT_EQ(Edit->Perform(WM_CUT, 0, 0), 1);
    EXPECT_EQ(U8(Body(Edit)), "c");
    Edit->SetCaretXY({2, 1});
    EXPECT_EQ(Edit->Perform(WM_PASTE, 0, 0), 1);
    EXPECT_EQ(U8(Body(Edit)), "cab");
    Edit->SetCaretAndSelection({1, 1}, {1, 1}, {3, 1});
    Edit->Perform(WM_CLEAR, 0, 0);
    EXPECT_EQ(U8(Body(Edit)), "b");
}

// ---- Dragging a selection -------------------------------------------------------------------------

class CodeEditDragDrop : public CodeEditClipboard {
protected:
    // The client point in the middle of the left edge of a cell.
    TPoint At(TCustomCodeEdit* E, int Char, int Line) {
        // Half a line height down keeps the point inside the row rather than on its top edge.
        const TPoint P = E->RowColumnToPixels(E->BufferToDisplayPos({Char, Line}));
        return {P.X, P.Y + E->LineHeight() / 2};
    }
};

TEST_F(CodeEditDragDrop, ASelectionDroppedInItsOwnControl) {
    // The text is "abcdefg" and "xyz". A move drops the text where the drop point lies once the
    // block is removed, so "abc" dropped at column 8 lands at column 5, after "defg". With Ctrl
    // held the block is copied and the source stays. A drop inside the block, or onto its end
    // without Ctrl, changes nothing, makes no undo item and raises no command.
    const struct {
        const char* Name;
        TBufferCoord SelBegin, SelEnd, Drop;
        bool Ctrl;
        const char* After;
        std::vector<int> Selected; // begin char, line, end char, line of the dropped text
    } Cases[] = {
        {"moved behind itself on the line", {1, 1}, {4, 1}, {8, 1}, false, "defgabc\r\nxyz", {5, 1, 8, 1}},
        {"moved before itself", {5, 1}, {8, 1}, {1, 1}, false, "efgabcd\r\nxyz", {1, 1, 4, 1}},
        {"moved to the next line", {2, 1}, {4, 1}, {3, 2}, false, "adefg\r\nxybcz", {3, 2, 5, 2}},
        {"lines moved below", {3, 1}, {2, 2}, {4, 2}, false, "abyzcdefg\r\nx", {5, 1, 2, 2}},
        {"copied behind itself", {1, 1}, {4, 1}, {4, 1}, true, "abcabcdefg\r\nxyz", {4, 1, 7, 1}},
        {"copied to its own start", {2, 1}, {4, 1}, {2, 1}, true, "abcbcdefg\r\nxyz", {2, 1, 4, 1}},
        {"dropped inside itself", {2, 1}, {6, 1}, {4, 1}, false, "abcdefg\r\nxyz", {}},
        {"moved onto its own end", {2, 1}, {4, 1}, {4, 1}, false, "abcdefg\r\nxyz", {}},
    };
    // The owner hears the dropped text selected as a command.
    std::vector<std::pair<TCodeEditorCommand, TBufferCoord>> Heard;
    // Data, when given, is read as the coordinate the command carries.
    Edit->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& Command, Char&, void* Data) {
        Heard.emplace_back(Command, Data ? *static_cast<const TBufferCoord*>(Data) : TBufferCoord{});
    };
    for (const auto& C : Cases) {
        Edit->SetText(u"abcdefg\r\nxyz");
        Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        Edit->UndoList()->Clear();
        Heard.clear();
        const TPoint P = At(Edit, C.Drop.Char, C.Drop.Line);
        {
            // The modifiers are held only for the drop and released when the scope ends.
            TestDriverDetail::THeldModifiers Held(C.Ctrl ? TShiftState{ssCtrl} : TShiftState{});
            Edit->DragDrop(Edit, P.X, P.Y);
        }
        EXPECT_EQ(U8(Body(Edit)), C.After) << C.Name;
        int Numbers = 0;
        const std::vector<TItem> Undo = Items(Edit->UndoList(), &Numbers);
        if (C.Selected.empty()) {
            EXPECT_TRUE(Undo.empty()) << C.Name;
            EXPECT_TRUE(Heard.empty()) << C.Name;
            continue;
        }
        const TBufferCoord B = Edit->BlockBegin(), E = Edit->BlockEnd();
        ASSERT_EQ(Heard.size(), 1u) << C.Name;
        EXPECT_EQ(Heard[0].first, ecSelGotoXY) << C.Name;
        // The command carries the block's begin, where the caret also goes.
        EXPECT_EQ(Heard[0].second, B) << C.Name;
        EXPECT_EQ((std::vector<int>{B.Char, B.Line, E.Char, E.Line}), C.Selected) << C.Name;
        EXPECT_EQ(Edit->CaretXY(), B) << C.Name;
        // One step, its last item the dropped text; the selecting move after it ends the
        // typing group, as every move does.
        EXPECT_EQ(Numbers, 1) << C.Name;
        ASSERT_GE(Undo.size(), 2u);
        EXPECT_EQ(Undo.back().Reason, crGroupBreak) << C.Name;
        EXPECT_EQ(Undo[Undo.size() - 2].Reason, crDragDropInsert) << C.Name;
        EXPECT_EQ(Undo[Undo.size() - 2].Start, B) << C.Name;
    }
}

TEST_F(CodeEditDragDrop, FromAnotherControlCopiedOrWithShiftMoved) {
    for (bool Shift : {false, true}) {
        // "source " (columns 1 to 8) is dropped at the end of "target", column 7. Without Shift it
        // is copied; with Shift it is moved and the source keeps "text".
        Other->SetText(u"source text");
        Other->SetCaretAndSelection({8, 1}, {1, 1}, {8, 1});
        Edit->SetText(u"target");
        const TPoint P = At(Edit, 7, 1);
        TestDriverDetail::THeldModifiers Held(Shift ? TShiftState{ssShift} : TShiftState{});
        // Over the target the drag is taken and the caret shows the drop point.
        Edit->SetCaretXY({1, 1});
        TDragControlObject Dragged(Other);
        TDragRec Rec{Edit->ClientToScreen(At(Edit, 4, 1)), &Dragged, Edit};
        // CM_DRAG with dmDragMove returns 1 when the drag is taken, and it moves the caret to
        // column 4, the cell under the point.
        EXPECT_EQ(Edit->Perform(CM_DRAG, dmDragMove, reinterpret_cast<LPARAM>(&Rec)), 1);
        EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(4, 1));
        Edit->DragDrop(Other, P.X, P.Y);
        EXPECT_EQ(U8(Body(Edit)), "targetsource ") << Shift;
        EXPECT_EQ(U8(Body(Other)), Shift ? "text" : "source text") << Shift;
        EXPECT_EQ(U8(Edit->SelText()), "source ") << Shift;
        const std::vector<TItem> Undo = Items(Edit->UndoList());
        ASSERT_GE(Undo.size(), 2u);
        EXPECT_EQ(Undo.back().Reason, crGroupBreak) << Shift;
        // A drop from another control ends in a plain insert item, where a drop within one control
        // gives crDragDropInsert.
        EXPECT_EQ(Undo[Undo.size() - 2].Reason, crInsert) << Shift;
    }
    // A read-only target, or a source without a selection, leaves the drop to the owner.
    int OwnerHeard = 0;
    Edit->OnDragDrop = [&](TObject*, TObject*, int, int) { ++OwnerHeard; };
    Edit->SetText(u"target");
    Edit->SetReadOnly(true);
    Other->SetCaretAndSelection({3, 1}, {1, 1}, {3, 1});
    TDragControlObject Dragged(Other);
    TDragRec Rec{Edit->ClientToScreen({0, 0}), &Dragged, Edit};
    // The read-only target refuses the drag: CM_DRAG returns 0.
    EXPECT_EQ(Edit->Perform(CM_DRAG, dmDragMove, reinterpret_cast<LPARAM>(&Rec)), 0);
    Edit->DragDrop(Other, 0, 0);
    Edit->SetReadOnly(false);
    Other->SetCaretXY({1, 1});
    // Other now has no selection, so this drop also goes to OnDragDrop.
    Edit->DragDrop(Other, 0, 0);
    EXPECT_EQ(U8(Body(Edit)), "target");
    EXPECT_EQ(OwnerHeard, 2);
}

TEST_F(CodeEditClipboard, OneUndoTakesBackEachPasteCutAndDrop) {
    // Each case copies a block from the start text, clears the history, selects text or places the
    // caret, and then acts. One Undo must give back the start text with nothing left to undo, and
    // Redo must give the changed text. For example, columns 1 to 3 of rows 2 and 3 pasted at 2,3
    // write "ef" into row 3 and make a new row 4, " ij", padded to column 2.
    const struct {
        const char* Name;
        TCodeSelectionMode CopyMode;
        TBufferCoord CopyBegin, CopyEnd; // what goes on the clipboard first
        TBufferCoord SelBegin, SelEnd;   // then selected (the caret when equal)
        std::function<void(TCustomCodeEdit*)> Action;
        const char* After;
    } Cases[] = {
        {"a paste over a selection",
         smNormal,
         {1, 1},
         {3, 1},
         {2, 2},
         {4, 2},
         [](TCustomCodeEdit* E) { E->PasteFromClipboard(); },
         "abcd\r\neabh\r\nijkl"},
        {"a column paste",
         smColumn,
         {1, 1},
         {3, 2},
         {4, 1},
         {4, 1},
         [](TCustomCodeEdit* E) { E->PasteFromClipboard(); },
         "abcabd\r\nefgefh\r\nijkl"},
        {"a column paste that adds a line",
         smColumn,
         {1, 2},
         {3, 3},
         {2, 3},
         {2, 3},
         [](TCustomCodeEdit* E) { E->PasteFromClipboard(); },
         "abcd\r\nefgh\r\niefjkl\r\n ij"},
        {"a line paste",
         smLine,
         {2, 1},
         {2, 2},
         {3, 3},
         {3, 3},
         [](TCustomCodeEdit* E) { E->PasteFromClipboard(); },
         "abcd\r\nefgh\r\nabcd\r\nefgh\r\nijkl"},
        {"a cut",
         smNormal,
         {1, 1},
         {1, 1},
         {3, 1},
         {2, 3},
         [](TCustomCodeEdit* E) { E->CutToClipboard(); },
         "abjkl"},
        {"a move behind itself",
         smNormal,
         {1, 1},
         {1, 1},
         {1, 1},
         {3, 1},
         [](TCustomCodeEdit* E) {
             const TPoint P = E->RowColumnToPixels(E->BufferToDisplayPos({3, 2}));
             E->DragDrop(E, P.X, P.Y + E->LineHeight() / 2);
         },
         "cd\r\nefabgh\r\nijkl"},
    };
    for (const auto& C : Cases) {
        Edit->SetSelectionMode(C.CopyMode);
        Edit->SetText(u"abcd\r\nefgh\r\nijkl");
        // Equal copy ends leave the clipboard as it was, since the cut and the drag need no
        // clipboard content.
        if (C.CopyBegin != C.CopyEnd) {
            Edit->SetCaretAndSelection(C.CopyEnd, C.CopyBegin, C.CopyEnd);
            Edit->CopyToClipboard();
        }
        // The action itself always runs in normal mode.
        Edit->SetSelectionMode(smNormal);
        // Clearing the history here keeps the setup out of it, so CanUndo false after one Undo
        // shows the action was a single step.
        Edit->ClearUndo();
        if (C.SelBegin != C.SelEnd)
            Edit->SetCaretAndSelection(C.SelEnd, C.SelBegin, C.SelEnd);
        else
            Edit->SetCaretXY(C.SelBegin);
        C.Action(Edit);
        ASSERT_EQ(U8(Body(Edit)), C.After) << C.Name;
        Edit->Undo();
        EXPECT_EQ(U8(Body(Edit)), "abcd\r\nefgh\r\nijkl") << C.Name;
        EXPECT_FALSE(Edit->CanUndo()) << C.Name;
        Edit->Redo();
        EXPECT_EQ(U8(Body(Edit)), C.After) << C.Name;
    }
}

TEST_F(CodeEditClipboard, UndoOfAPasteEndsWithTheSelectionAndCaretOfBefore) {
    // Whatever stretch of text a block changed, one Undo gives back the selection (in its mode)
    // and the caret as they were, and what is typed next goes where it would have gone.
    SetOption(eoScrollPastEol, true);
    const String Start = u"abcd\r\nefgh\r\nijkl";
    const struct {
        TBufferCoord Anchor, Caret; // equal: nothing selected
        TCodeSelectionMode Mode;
    } Places[] = {
        {{3, 2}, {3, 2}, smNormal}, {{2, 1}, {2, 1}, smNormal}, {{7, 1}, {7, 1}, smNormal},
        {{1, 1}, {1, 1}, smNormal}, {{5, 3}, {5, 3}, smNormal}, {{2, 2}, {4, 2}, smNormal},
        {{4, 2}, {2, 2}, smNormal}, {{3, 1}, {2, 3}, smNormal}, {{2, 1}, {4, 3}, smColumn},
        {{4, 3}, {2, 1}, smColumn}, {{2, 2}, {3, 3}, smLine},
    };
    for (TCodeSelectionMode Block : {smNormal, smLine, smColumn}) {
        for (const char* Text : {"XY", "XY\r\nZ", "XY\r\nZ\r\n"}) {
            for (const auto& P : Places) {
                const std::string Case = std::string(ModeName(Block)) + " block \"" + Text + "\" at " +
                                         std::to_string(P.Caret.Char) + "," + std::to_string(P.Caret.Line) +
                                         " from " + std::to_string(P.Anchor.Char) + "," +
                                         std::to_string(P.Anchor.Line) + " in " + ModeName(P.Mode);
                // Place sets the mode, the start text, an empty history and the selection, so the
                // typed run and the pasted run start alike.
                auto Place = [&] {
                    Edit->SetSelectionMode(P.Mode);
                    Edit->SetText(Start);
                    Edit->ClearUndo();
                    Edit->SetCaretAndSelection(P.Caret, P.Anchor, P.Caret);
                };
                // What typing does without the paste.
                Place();
                const TBufferCoord Caret = Edit->CaretXY();
                const TBufferCoord Begin = Edit->BlockBegin(), End = Edit->BlockEnd();
                const bool Selected = Edit->SelAvail();
                // Typing Q at the untouched place gives the text to expect once the paste has been
                // undone.
                Edit->CommandProcessor(ecChar, u'Q', nullptr);
                const std::string Typed = U8(Edit->Text());

                Place();
                PutBlock(Utf8ToString(Text), Block);
                Edit->PasteFromClipboard();
                Edit->Undo();
                ASSERT_EQ(U8(Edit->Text()), U8(Start)) << Case;
                EXPECT_EQ(Edit->SelAvail(), Selected) << Case;
                EXPECT_EQ(Edit->CaretXY(), Caret) << Case;
                if (Selected) {
                    EXPECT_EQ(Edit->BlockBegin(), Begin) << Case;
                    EXPECT_EQ(Edit->BlockEnd(), End) << Case;
                    EXPECT_EQ(Edit->ActiveSelectionMode(), P.Mode) << Case;
                }
                // The same Q after Undo must land where it would have landed without the paste.
                Edit->CommandProcessor(ecChar, u'Q', nullptr);
                EXPECT_EQ(U8(Edit->Text()), Typed) << Case << " then Q";
            }
        }
    }
}

TEST_F(CodeEditClipboard, FilesDroppedFromAnotherProgramGoToTheOwner) {
    TTempFolder Folder;
    WriteBytes(Folder.Sys("blink.ino"), "void setup() {}");
    const std::vector<String> Files{Folder / "blink.ino"};
    std::vector<String> Heard;
    TPoint At;
    // The handler records the sender, the point and the file names.
    Edit->OnDropFiles = [&](TObject* Sender, int X, int Y, TStrings* AFiles) {
        EXPECT_EQ(Sender, Edit);
        At = {X, Y};
        for (int I = 0; I < AFiles->Count(); ++I)
            Heard.push_back(AFiles->Strings(I));
    };
    Form->Show();
    // Only with eoDropFiles does the window take files.
    EXPECT_FALSE(SynthDropFiles(Edit, {40, 20}, Files));
    SetOption(eoDropFiles, true);
    EXPECT_TRUE(SynthDropFiles(Edit, {40, 20}, Files));
    // Processing messages lets the drop reach OnDropFiles before the checks.
    ProcessMessages();
    EXPECT_EQ(Heard, Files);
    // The handler gets the point the files were dropped at.
    EXPECT_EQ(At, (TPoint{40, 20}));
    // The text is left alone.
    EXPECT_EQ(U8(Body(Edit)), "");
    SetOption(eoDropFiles, false);
    EXPECT_FALSE(SynthDropFiles(Edit, {40, 20}, Files));
}

TEST_F(CodeEditClipboard, UndoAndRedoOfAPasteGiveBackTheTextsExactly) {
    SetOption(eoScrollPastEol, true);
    // The start text has an empty line, a line with inner blanks and a longer line, and the places
    // lie at, inside and past line ends.
    const String Start = u"o\r\n\r\nab  cd\r\nlonger line";
    const char* Texts[] = {"", "x", "xy\r\nz", "xy\r\nz\r\n", "\r\n", "  \r\n\r\nq"};
    const struct {
        TBufferCoord Caret, Anchor; // equal: nothing selected
        TCodeSelectionMode Mode;
    } Places[] = {
        {{1, 1}, {1, 1}, smNormal},   {{2, 1}, {2, 1}, smNormal}, {{5, 2}, {5, 2}, smNormal},
        {{12, 3}, {12, 3}, smNormal}, {{4, 3}, {4, 3}, smNormal}, {{12, 4}, {12, 4}, smNormal},
        {{20, 4}, {20, 4}, smNormal}, {{3, 3}, {1, 1}, smNormal}, {{1, 1}, {3, 3}, smNormal},
        {{4, 4}, {2, 2}, smColumn},   {{2, 4}, {5, 1}, smColumn}, {{9, 3}, {7, 1}, smColumn},
        {{2, 3}, {1, 1}, smLine},     {{1, 4}, {3, 2}, smLine},
    };
    for (TCodeSelectionMode Mode : {smNormal, smLine, smColumn}) {
        for (const char* Text : Texts) {
            for (const auto& P : Places) {
                const std::string Case = std::string(ModeName(Mode)) + " block \"" + Text + "\" at " +
                                         std::to_string(P.Caret.Char) + "," + std::to_string(P.Caret.Line) +
                                         " from " + std::to_string(P.Anchor.Char) + "," +
                                         std::to_string(P.Anchor.Line) + " in " + ModeName(P.Mode);
                Edit->SetSelectionMode(P.Mode);
                Edit->SetText(Start);
                Edit->ClearUndo();
                Edit->SetCaretAndSelection(P.Caret, P.Anchor, P.Caret);
                PutBlock(Utf8ToString(Text), Mode);
                Edit->PasteFromClipboard();
                const String After = Edit->Text();
                // An empty text pasted with nothing selected leaves the text as it was.
                if (*Text == 0 && P.Caret == P.Anchor) {
                    EXPECT_EQ(U8(After), U8(Start)) << Case;
                }
                // Undo, Redo and Undo again must each give the exact text, and one Undo must leave
                // nothing to undo.
                Edit->Undo();
                EXPECT_EQ(U8(Edit->Text()), U8(Start)) << Case;
                EXPECT_FALSE(Edit->CanUndo()) << Case;
                Edit->Redo();
                EXPECT_EQ(U8(Edit->Text()), U8(After)) << Case;
                Edit->Undo();
                EXPECT_EQ(U8(Edit->Text()), U8(Start)) << Case;
            }
        }
    }
    // The two cases as they were seen: an empty line or column block into "o", and "x" pasted
    // four columns past the end of an empty line.
    for (TCodeSelectionMode Mode : {smLine, smColumn}) {
        Edit->SetText(u"o");
        Edit->ClearUndo();
        PutBlock(String(), Mode);
        Edit->PasteFromClipboard();
        EXPECT_EQ(U8(Edit->Text()), "o");
        Edit->Undo();
        EXPECT_EQ(U8(Edit->Text()), "o");
    }
    Edit->SetSelectionMode(smNormal);
    Edit->SetText(u"");
    Edit->ClearUndo();
    // Column 5 of an empty line lies four columns past its end. The paste pads with four blanks,
    // and Undo removes them together with the "x".
    Edit->SetCaretXY({5, 1});
    PutBlock(u"x", smNormal);
    Edit->PasteFromClipboard();
    EXPECT_EQ(U8(Edit->Text()), "    x");
    Edit->Undo();
    EXPECT_EQ(U8(Edit->Text()), "");
    Edit->Redo();
    EXPECT_EQ(U8(Edit->Text()), "    x");
}

TEST_F(CodeEditClipboard, ARandomWalkOfPastesUndosAndRedosFollowsTheTextsHistory) {
    // The control's own options, and those of the IDE's editors.
    SetOption(eoScrollPastEol, true);
    RandomWalkOfPastes(59);
    // SetOptions replaces the whole set, so the second walk runs with these options only.
    Edit->SetOptions({eoAutoIndent, eoDragDropEditing, eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete,
                      eoTabIndent, eoTabsToSpaces});
    RandomWalkOfPastes(60);
}

void CodeEditClipboard::RandomWalkOfPastes(unsigned Seed) {
    // A large undo limit keeps old steps from being dropped during the walk, so undo can reach
    // back to its start.
    Edit->SetMaxUndo(100000);
    Edit->SetText(u"o\r\nab\r\n\r\nlonger line");
    Edit->ClearUndo();
    const String Texts[] = {u"",     u"x",           u"xy\r\nz",        u"xy\r\nz\r\n",
                            u"\r\n", u"  \r\n\r\nq", u"abc\r\n\r\nd  ", u"\tt"};
    const TCodeSelectionMode Modes[] = {smNormal, smLine, smColumn};
    std::mt19937 Random(Seed);
    // Pick gives a number from 0 to N - 1 drawn from the seeded generator, so a seed repeats its
    // walk.
    auto Pick = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
    // A place in the text or beyond a line's end.
    auto Place = [&] {
        const int Line = 1 + Pick(std::max(1, Edit->Lines()->Count()));
        const int Length =
            Edit->Lines()->Count() > 0 ? static_cast<int>(Edit->Lines()->Strings(Line - 1).size()) : 0;
        return TBufferCoord{1 + Pick(Length + 4), Line};
    };
    // The texts the steps made, and the one the editor should hold now.
    std::vector<String> History{Edit->Text()};
    std::size_t Now = 0;
    for (int Step = 0; Step < 1500; ++Step) {
        // Three of the five actions paste, and undo and redo take one each.
        const int Action = Pick(5);
        if (Action < 3) {
            Edit->SetSelectionMode(Modes[Pick(3)]);
            const TBufferCoord Caret = Place();
            // Half the pastes have no selection, because the anchor equals the caret.
            const TBufferCoord Anchor = Pick(2) ? Caret : Place();
            Edit->SetCaretAndSelection(Caret, Anchor, Caret);
            PutBlock(Texts[Pick(8)], Modes[Pick(3)]);
            Edit->PasteFromClipboard();
            // A paste drops every text after Now, as the editor drops its redo steps, and then
            // adds its own.
            History.resize(Now + 1);
            History.push_back(Edit->Text());
            ++Now;
        } else if (Action == 3) {
            Edit->Undo();
            // At the start of the history Undo must change nothing.
            if (Now > 0) --Now;
            ASSERT_EQ(U8(Edit->Text()), U8(History[Now])) << "undo at step " << Step << " seed " << Seed;
            ASSERT_EQ(Edit->CanUndo(), Now > 0) << "step " << Step;
        } else {
            Edit->Redo();
            // At the end of the history Redo must change nothing.
            if (Now + 1 < History.size()) ++Now;
            ASSERT_EQ(U8(Edit->Text()), U8(History[Now])) << "redo at step " << Step << " seed " << Seed;
            ASSERT_EQ(Edit->CanRedo(), Now + 1 < History.size()) << "step " << Step;
        }
        // Keep the text small enough to reach every place.
        if (Edit->Lines()->Count() > 30) {
            // The reset also clears the undo history, so History starts over with one text.
            Edit->SetText(u"o\r\nab");
            Edit->ClearUndo();
            History = {Edit->Text()};
            Now = 0;
        }
    }
}
