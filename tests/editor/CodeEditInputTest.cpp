// The editor control's keyboard and mouse input: keys and characters arrive as the window's
// messages (and, end to end, as real toolkit events), become commands, place the caret and
// select; the mouse scrolls on a timer while held below the text.

#include "CodeEditEditing.h"

#include "platform/base/ScopeGuard.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Imm.h"
#include "platform/gui/SynthInput.h"
#include "platform/gui/Keyboard.h"

#include <vector>

class CodeEditInput : public TCodeEditFixture {
protected:
    void SetUp() override {
        TCodeEditFixture::SetUp();
        Form->Show();
        SizeTo(40, 10);
        Edit->SetFocus();
        ProcessMessages();
    }
    // The client point at the left edge of character column Column of row Row on screen.
    TPoint At(int Column, int Row) const {
        return {Edit->GutterWidth() + 2 + (Column - 1) * Edit->CharWidth() + 1,
                (Row - 1) * Edit->LineHeight() + Edit->LineHeight() / 2};
    }
};

TEST_F(CodeEditInput, KeysBecomeCommandsAndCharactersAreTyped) {
    PutMarked(Edit, u"|");
    KeyMessages(Edit, 'H', {ssShift});
    KeyMessages(Edit, 'I');
    KeyMessages(Edit, VK_LEFT);
    KeyMessages(Edit, VK_BACK);
    EXPECT_EQ(ShowMarked(Edit), "|i");
    // A key bound to a command never also types its character.
    Edit->AddKey(ecLineBreak, 'K', {});
    KeyMessages(Edit, 'K');
    EXPECT_EQ(ShowMarked(Edit), "\n|i");
    KeyMessages(Edit, 'Z', {ssCtrl});
    EXPECT_EQ(ShowMarked(Edit), "|i");
    // The owner's key press handler may change or drop a character.
    Edit->OnKeyPress = [](TObject*, Char& Key) {
        if (Key == u'x') Key = 0;
        if (Key == u'y') Key = u'Y';
    };
    CharMessages(Edit, u"axy");
    EXPECT_EQ(ShowMarked(Edit), "aY|i");
}

// A form that previews keys sees the characters up to U+02D9 before the editor and may take
// them; the editor's owner sees every one.
TEST_F(CodeEditInput, TheFormPreviewsTheCharactersOfItsRange) {
    std::u16string Previewed, Seen;
    Form->SetKeyPreview(true);
    Form->OnKeyPress = [&](TObject*, Char& Key) {
        Previewed += Key;
        if (Key == u'x') Key = 0;
    };
    Edit->OnKeyPress = [&](TObject*, Char& Key) { Seen += Key; };
    PutMarked(Edit, u"|");
    CharMessages(Edit, u"a\u02D9x\u02DA\u0416");
    EXPECT_EQ(U8(Edit->Lines()->Strings(0)), U8(u"a\u02D9\u02DA\u0416"));
    EXPECT_EQ(U8(Previewed), U8(u"a\u02D9x"));
    EXPECT_EQ(U8(Seen), U8(u"a\u02D9\u02DA\u0416"));
}

// Alt+Backspace's system character reaches neither the form's preview nor the owner; other
// characters typed with Alt do.
TEST_F(CodeEditInput, AltBackspaceCharacterIsDropped) {
    std::u16string Previewed, Seen;
    Form->SetKeyPreview(true);
    Form->OnKeyPress = [&](TObject*, Char& Key) { Previewed += Key; };
    Edit->OnKeyPress = [&](TObject*, Char& Key) { Seen += Key; };
    SendMessage(Edit->Handle(), WM_SYSCHAR, VK_BACK, KF_ALTDOWN_BIT);
    EXPECT_EQ(U8(Previewed), "");
    EXPECT_EQ(U8(Seen), "");
    SendMessage(Edit->Handle(), WM_SYSCHAR, u'q', KF_ALTDOWN_BIT);
    EXPECT_EQ(U8(Previewed), "q");
    EXPECT_EQ(U8(Seen), "q");
}

// A control marked as having no standard events types nothing.
TEST_F(CodeEditInput, AControlWithoutStandardEventsTypesNothing) {
    PutMarked(Edit, u"a|b");
    TControlStyle Style = Edit->ControlStyle();
    Style.Include(csNoStdEvents);
    Edit->SetControlStyle(Style);
    CharMessages(Edit, u"xy\u0416");
    EXPECT_EQ(U8(Edit->Lines()->Strings(0)), "ab");
    Style.Exclude(csNoStdEvents);
    Edit->SetControlStyle(Style);
    CharMessages(Edit, u"x");
    EXPECT_EQ(ShowMarked(Edit), "ax|b");
}

TEST_F(CodeEditInput, HandlerChainsSeeKeysBeforeTheCommands) {
    struct TChain {
        std::vector<Word> Keys;
        void KeyDown(TObject*, Word& Key, TShiftState) {
            Keys.push_back(Key);
            if (Key == VK_RETURN) Key = 0;
        }
        void KeyPress(TObject*, Char& Key) {
            if (Key == u'q') Key = u'Q';
        }
    } Chain;
    Edit->AddKeyDownHandler(TKeyEventHandler(&Chain, &TChain::KeyDown));
    Edit->AddKeyPressHandler(TKeyPressWEventHandler(&Chain, &TChain::KeyPress));
    PutMarked(Edit, u"a|b");
    KeyMessages(Edit, VK_RETURN);
    KeyMessages(Edit, 'Q');
    EXPECT_EQ(ShowMarked(Edit), "aQ|b");
    EXPECT_EQ(Chain.Keys, (std::vector<Word>{VK_RETURN, 'Q'}));
    Edit->RemoveKeyDownHandler(TKeyEventHandler(&Chain, &TChain::KeyDown));
    KeyMessages(Edit, VK_RETURN);
    EXPECT_EQ(ShowMarked(Edit), "aQ\n|b");
}

TEST_F(CodeEditInput, AKeyClearedBeforeTheChainsStillRunsThemAndTypesNothing) {
    // The owner or a chain handler clears 'A' at key down: the chains still run, the key makes no
    // command and types no 'a', and the key before it (a command or a character) stands.
    struct TChain {
        int Downs = 0, Ups = 0;
        bool ClearA = false;
        void KeyDown(TObject*, Word& Key, TShiftState) {
            ++Downs;
            if (ClearA && Key == 'A') Key = 0;
        }
        void KeyUp(TObject*, Word&, TShiftState) { ++Ups; }
    } Chain;
    Edit->AddKeyDownHandler(TKeyEventHandler(&Chain, &TChain::KeyDown));
    Edit->AddKeyUpHandler(TKeyEventHandler(&Chain, &TChain::KeyUp));
    for (bool ByOwner : {true, false}) {
        Chain.ClearA = !ByOwner;
        if (ByOwner)
            Edit->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
                if (Key == 'A') Key = 0;
            };
        else
            Edit->OnKeyDown = nullptr;
        for (Word Before : {Word(0), Word('X'), Word(VK_LEFT), Word(VK_END)}) {
            PutMarked(Edit, u"q|r");
            if (Before != 0) SynthKey(Edit, Before);
            SynthKey(Edit, 'A');
            ProcessMessages();
            const char* Expected = Before == 0         ? "q|r"
                                   : Before == 'X'     ? "qx|r"
                                   : Before == VK_LEFT ? "|qr"
                                                       : "qr|";
            EXPECT_EQ(ShowMarked(Edit), Expected) << (ByOwner ? "owner" : "chain") << " after key " << Before;
        }
    }
    // An owner that clears every key at key down and at key up: each chain still hears it once.
    Edit->OnKeyDown = [](TObject*, Word& Key, TShiftState) { Key = 0; };
    Edit->OnKeyUp = [](TObject*, Word& Key, TShiftState) { Key = 0; };
    Chain.Downs = Chain.Ups = 0;
    SynthKey(Edit, 'B');
    ProcessMessages();
    EXPECT_EQ(Chain.Downs, 1);
    EXPECT_EQ(Chain.Ups, 1);
    Edit->OnKeyDown = nullptr;
    Edit->OnKeyUp = nullptr;
    Edit->RemoveKeyDownHandler(TKeyEventHandler(&Chain, &TChain::KeyDown));
    Edit->RemoveKeyUpHandler(TKeyEventHandler(&Chain, &TChain::KeyUp));
}

TEST_F(CodeEditInput, AltWithKeypadDigitsComposesACharacter) {
    const struct {
        std::vector<Word> Digits;
        std::string Typed;
    } Cases[] = {
        {{VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD5, VK_NUMPAD9, VK_NUMPAD3}, "?x"},
        // Leading zeros count for nothing.
        {{VK_NUMPAD0, VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD5, VK_NUMPAD9, VK_NUMPAD3}, "?x"},
        {{VK_NUMPAD6, VK_NUMPAD5}, "x"},
        {{VK_NUMPAD7, VK_NUMPAD0, VK_NUMPAD0, VK_NUMPAD0, VK_NUMPAD0}, "x"},
    };
    for (const auto& C : Cases) {
        PutMarked(Edit, u"|");
        for (Word Key : C.Digits)
            KeyMessages(Edit, Key, {ssAlt});
        KeyMessages(Edit, VK_MENU, {ssAlt});
        // The next key is typed as usual.
        CharMessages(Edit, u"x");
        EXPECT_EQ(TextOf(Edit), C.Typed);
        if (C.Typed.size() == 2) {
            EXPECT_EQ(Edit->Lines()->Strings(0)[0], Char(0x3131));
        }
    }
}

TEST_F(CodeEditInput, ClicksPlaceTheCaretAndShiftExtends) {
    PutMarked(Edit, u"|alpha beta\ngamma");
    ClickMessages(Edit, At(3, 2));
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(3, 2));
    ClickMessages(Edit, At(7, 1), mbLeft, {ssShift});
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(7, 1));
    EXPECT_EQ(Narrow(Edit->SelText()), "beta\r\nga");
    // A click inside the selection that moves nowhere collapses it at the click.
    ClickMessages(Edit, At(2, 2));
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2, 2));
}

TEST_F(CodeEditInput, AltPressStartsAColumnSelection) {
    Edit->SetOptions(Edit->Options() + TCodeEditorOptions{eoAltSetsColumnMode});
    PutMarked(Edit, u"|abcd\nefgh");
    MouseDownMessage(Edit, At(2, 1), mbLeft, {ssAlt});
    MouseMessage(Edit, WM_MOUSEMOVE, At(4, 2), {});
    MouseUpMessage(Edit, At(4, 2));
    EXPECT_EQ(Edit->SelectionMode(), smColumn);
    EXPECT_EQ(Narrow(Edit->SelText()), "bc\r\nfg");
    ClickMessages(Edit, At(1, 1));
    EXPECT_EQ(Edit->SelectionMode(), smNormal);
    // In line mode a press keeps line mode.
    Edit->SetSelectionMode(smLine);
    MouseDownMessage(Edit, At(1, 1), mbLeft, {ssAlt});
    MouseUpMessage(Edit, At(1, 1));
    EXPECT_EQ(Edit->SelectionMode(), smLine);
}

TEST_F(CodeEditInput, GutterClicksReportLineAndMark) {
    NumberedLines(20);
    Edit->SetBookMark(2, 1, 3);
    std::vector<std::pair<TMouseButton, int>> Clicks;
    TCodeEditMark* Clicked = nullptr;
    Edit->OnGutterClick = [&](TObject*, TMouseButton Button, int, int, int Line, TCodeEditMark* Mark) {
        Clicks.emplace_back(Button, Line);
        Clicked = Mark;
    };
    const TPoint InGutter{4, 2 * Edit->LineHeight() + 2};
    MouseDownMessage(Edit, InGutter, mbRight);
    EXPECT_EQ(Clicks.size(), 1u);
    MouseUpMessage(Edit, InGutter, mbRight);
    EXPECT_EQ(Clicks.size(), 1u);
    MouseDownMessage(Edit, InGutter, mbLeft);
    EXPECT_EQ(Clicks.size(), 1u);
    MouseUpMessage(Edit, InGutter, mbLeft);
    ASSERT_EQ(Clicks.size(), 2u);
    EXPECT_EQ(Clicks[1], std::make_pair(mbLeft, 3));
    EXPECT_EQ(Clicked, Edit->Marks()->First());
}

TEST_F(CodeEditInput, RightClickKeepsOrMovesTheSelection) {
    Edit->SetOptions(Edit->Options() + TCodeEditorOptions{eoRightMouseMovesCursor});
    PutMarked(Edit, u"alpha beta gamma");
    Edit->SetCaretAndSelection({6, 1}, {1, 1}, {6, 1});
    ClickMessages(Edit, At(3, 1), mbRight);
    EXPECT_EQ(Narrow(Edit->SelText()), "alpha");
    ClickMessages(Edit, At(9, 1), mbRight);
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(9, 1));
}

// A press of the middle button leaves the caret where it is and sets the selection as any press
// does: it collapses it on the caret, or with Shift extends it to the caret.
TEST_F(CodeEditInput, AMiddlePressCollapsesOrExtendsTheSelectionAtTheCaret) {
    PutMarked(Edit, u"hello world");
    Edit->SetCaretAndSelection({6, 1}, {1, 1}, {6, 1});
    ClickMessages(Edit, At(9, 1), mbMiddle);
    EXPECT_FALSE(Edit->SelAvail());
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(6, 1));
    Edit->SetCaretAndSelection({3, 1}, {10, 1}, {10, 1});
    ClickMessages(Edit, At(9, 1), mbMiddle, {ssShift});
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(3, 1));
    EXPECT_EQ(Edit->BlockEnd(), MakeBufferCoord(10, 1));
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(3, 1));
}

TEST_F(CodeEditInput, DoubleClickSelectsTheWordAndTheNextMoveKeepsIt) {
    PutMarked(Edit, u"alpha beta gamma");
    SetCursorPos(Edit->ClientToScreen(At(8, 1)).X, Edit->ClientToScreen(At(8, 1)).Y);
    DoubleClickMessages(Edit, At(8, 1));
    EXPECT_EQ(Narrow(Edit->SelText()), "beta");
    MouseMessage(Edit, WM_MOUSEMOVE, At(14, 1));
    EXPECT_EQ(Narrow(Edit->SelText()), "beta");
}

TEST_F(CodeEditInput, APressInTheSelectionWaitsForTheDragDistance) {
    PutMarked(Edit, u"alpha beta gamma");
    Edit->SetCaretAndSelection({11, 1}, {7, 1}, {11, 1});
    const TPoint P = At(8, 1);
    MouseDownMessage(Edit, P);
    EXPECT_TRUE(Edit->StateFlags().Contains(sfWaitForDragging));
    MouseMessage(Edit, WM_MOUSEMOVE, {P.X + 1, P.Y});
    EXPECT_TRUE(Edit->StateFlags().Contains(sfWaitForDragging));
    MouseMessage(Edit, WM_MOUSEMOVE, {P.X + GetSystemMetrics(SM_CXDRAG), P.Y});
    EXPECT_FALSE(Edit->StateFlags().Contains(sfWaitForDragging));
    if (Edit->Dragging()) Edit->EndDrag(false);
    MouseUpMessage(Edit, {P.X + GetSystemMetrics(SM_CXDRAG), P.Y});
    // No drag started from a plain click: the selection stays as it was.
    EXPECT_EQ(Narrow(Edit->SelText()), "beta");
}

// ---- End to end, through the toolkit --------------------------------------------------------

TEST_F(CodeEditInput, RealKeysTypeAndEdit) {
    PutMarked(Edit, u"|");
    for (Word Key : {Word('C'), Word('A'), Word('T')})
        SynthKey(Edit, Key);
    SynthKey(Edit, VK_LEFT, {ssShift});
    SynthKey(Edit, 'R');
    SynthKey(Edit, VK_RETURN);
    SynthKey(Edit, 'Z', {ssCtrl});
    ProcessMessages();
    EXPECT_EQ(ShowMarked(Edit), "car|");
}

// A letter beyond A-Z comes down as a key of its own, so the key before it (a command, which
// leaves its own character ignored) does not eat it.
TEST_F(CodeEditInput, ALetterOfAnotherKeyboardAfterACommandKeyIsTyped) {
    const struct {
        const char* Name;
        const char16_t* Before;
        Word Key;
        TShiftState Shift;
        Char Letter;
        const char16_t* After;
    } Cases[] = {
        {"Left", u"ab|", VK_LEFT, {}, 0xE4, u"a\u00E4b"},
        {"End", u"|ab", VK_END, {}, 0xE9, u"ab\u00E9"},
        {"Home", u"ab|", VK_HOME, {}, 0xDF, u"\u00DFab"},
        {"Right", u"|ab", VK_RIGHT, {}, 0x430, u"a\u0430b"},
        {"Delete", u"a|bc", VK_DELETE, {}, 0xE4, u"a\u00E4c"},
        {"ShiftRight", u"|ab", VK_RIGHT, {ssShift}, 0xE4, u"\u00E4b"},
        {"LeftGreek", u"ab|", VK_LEFT, {}, 0x3B1, u"a\u03B1b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        PutMarked(Edit, C.Before);
        SynthKey(Edit, C.Key, C.Shift);
        SynthLetterKey(Edit, C.Letter);
        ProcessMessages();
        EXPECT_EQ(Edit->Lines()->Strings(0), String(C.After));
    }
}

// The editor on each layout, with keys sent as the X server sends them: Shift+Ctrl with the digit
// row's N-th key sets bookmark N and Ctrl with it goes there; a Ctrl combination that makes no
// command types nothing; a letter shortcut works by the letter key's code where the layout's
// letters are not Latin.
TEST_F(CodeEditInput, BookmarksAndCtrlKeysOnEveryLayout) {
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    const char* Digits[] = {"AE10", "AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09"};
    for (const char* Layout : {"us", "de", "fr", "ru", "tr"}) {
        SCOPED_TRACE(Layout);
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Layout)));
        PutMarked(Edit, u"|0\n1\n2\n3\n4\n5\n6\n7\n8\n9\nend");
        for (int N = 0; N < 10; ++N) {
            Edit->SetCaretXY(MakeBufferCoord(1, N + 1));
            SynthPlaceKey(Edit, Utf8ToString(Digits[N]), {ssShift, ssCtrl});
        }
        for (int N = 0; N < 10; ++N) {
            int X = 0, Y = 0;
            EXPECT_TRUE(Edit->GetBookMark(N, X, Y)) << N;
            EXPECT_EQ(Y, N + 1) << N;
        }
        for (int N = 9; N >= 0; --N) {
            Edit->SetCaretXY(MakeBufferCoord(1, 11));
            SynthPlaceKey(Edit, Utf8ToString(Digits[N]), {ssCtrl});
            EXPECT_EQ(Edit->CaretXY().Line, N + 1) << N;
        }
        EXPECT_EQ(TextOf(Edit), "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\nend");
        // Keys that type a digit's shifted US symbol run no digit command.
        Edit->SetCaretXY(MakeBufferCoord(1, 11));
        SynthPlaceKey(Edit, String(std::string(Layout) == "fr" ? u"AB10" : u"AD12"), {ssCtrl});
        SynthPlaceKey(Edit, String(u"AD12"), {ssShift, ssCtrl});
        EXPECT_EQ(Edit->CaretXY().Line, 11);
        int X = 0, Y = 0;
        EXPECT_TRUE(Edit->GetBookMark(8, X, Y));
        EXPECT_EQ(Y, 9);
        for (int N = 0; N < 10; ++N)
            Edit->ClearBookMark(N);
    }

    struct TRow {
        const char* Layout;
        const char* Place;
        TShiftState Shift;
        const char16_t* Line;
        const char16_t* Selected;
    };
    const TRow Rows[] = {
        {"us", "AE12", {ssCtrl}, u"ab", u""},   {"us", "AE11", {ssCtrl}, u"ab", u""},
        {"us", "AC11", {ssCtrl}, u"ab", u""},   {"us", "AE12", {ssCtrl, ssShift}, u"ab", u""},
        {"de", "AC11", {ssCtrl}, u"ab", u""},   {"de", "AE02", {ssCtrl, ssShift}, u"ab", u""},
        {"de", "AC11", {}, u"ab\u00E4", u""},   {"fr", "AE02", {ssCtrl}, u"ab", u""},
        {"tr", "AC10", {ssCtrl}, u"ab", u""},   {"ru", "AC01", {}, u"ab\u0444", u""},
        {"ru", "AC01", {ssCtrl}, u"ab", u"ab"},
    };
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Layout) + " " + Row.Place);
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Row.Layout)));
        PutMarked(Edit, u"ab|");
        SynthPlaceKey(Edit, Utf8ToString(Row.Place), Row.Shift);
        ProcessMessages();
        EXPECT_EQ(U8(Edit->Lines()->Strings(0)), U8(Row.Line));
        EXPECT_EQ(U8(Edit->SelText()), U8(Row.Selected));
    }
}

// Alt with a letter is the form's accelerator even while the editor, which takes characters, has
// the focus; the text stays as it was.
TEST_F(CodeEditInput, AltLetterClicksTheFormsButtonAndTypesNothing) {
    auto* Go = new TButton(Form.get());
    Go->SetParent(Form.get());
    Go->SetBounds(0, 0, 75, 25);
    Go->SetCaption(u"&Go");
    int Clicks = 0;
    Go->OnClick = [&](TObject*) { ++Clicks; };
    PutMarked(Edit, u"ab|");
    Edit->SetFocus();
    SynthKey(Edit, 'G', {ssAlt});
    ProcessMessages();
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(ShowMarked(Edit), "ab|");
    EXPECT_TRUE(Edit->Focused());
}

TEST_F(CodeEditInput, RealMouseClicksShiftExtendsAndDoubleClicks) {
    PutMarked(Edit, u"alpha beta\ngamma delta");
    SynthClick(Edit, At(3, 2));
    ProcessMessages();
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(3, 2));
    SynthClick(Edit, At(7, 1), mbLeft, {ssShift});
    ProcessMessages();
    EXPECT_EQ(Narrow(Edit->SelText()), "beta\r\nga");
    SynthDoubleClick(Edit, At(9, 2));
    ProcessMessages();
    EXPECT_EQ(Narrow(Edit->SelText()), "delta");
}

TEST_F(CodeEditInput, RealDragPastTheThresholdLeavesTheClick) {
    PutMarked(Edit, u"alpha beta gamma");
    Edit->SetCaretAndSelection({11, 1}, {7, 1}, {11, 1});
    const TPoint P = At(8, 1);
    SynthMouse(Edit, smDown, P);
    SynthMouse(Edit, smMove, {P.X + 1, P.Y});
    ProcessMessages();
    EXPECT_TRUE(Edit->StateFlags().Contains(sfWaitForDragging));
    SynthMouse(Edit, smMove, {P.X + 3 * GetSystemMetrics(SM_CXDRAG), P.Y});
    ProcessMessages();
    EXPECT_FALSE(Edit->StateFlags().Contains(sfWaitForDragging));
    if (Edit->Dragging()) Edit->EndDrag(false);
    SynthMouse(Edit, smUp, {P.X + 3 * GetSystemMetrics(SM_CXDRAG), P.Y});
    ProcessMessages();
}

TEST_F(CodeEditInput, HoldingTheButtonBelowTheTextScrollsOnATimer) {
    NumberedLines(200);
    SynthMouse(Edit, smDown, At(1, 5));
    SynthMouse(Edit, smMove, {At(1, 5).X, 10 * Edit->LineHeight() + 2});
    ProcessMessages();
    EXPECT_TRUE(Edit->ScrollTimer()->Enabled());
    ASSERT_TRUE(WaitUntil([this] { return Edit->TopLine() >= 4; }, 3000));
    EXPECT_GE(Edit->CaretY(), Edit->TopLine() + 9);
    EXPECT_EQ(Edit->BlockBegin(), MakeBufferCoord(1, 5));
    // Back over the text the timer stops.
    SynthMouse(Edit, smMove, At(1, 5));
    ProcessMessages();
    EXPECT_FALSE(Edit->ScrollTimer()->Enabled());
    SynthMouse(Edit, smUp, At(1, 5));
    ProcessMessages();
}

TEST_F(CodeEditInput, DraggingTheSelectionToTheBottomEdgeScrollsTowardsTheDropPoint) {
    NumberedLines(200);
    SetOption(eoDragDropEditing, true);
    Edit->SetCaretAndSelection({2, 2}, {1, 2}, {2, 2});
    ASSERT_EQ(Narrow(Edit->SelText()), "2");
    const TPoint P = At(1, 2);
    SynthMouse(Edit, smDown, P);
    SynthMouse(Edit, smMove, {P.X + 3 * GetSystemMetrics(SM_CXDRAG), P.Y + 3 * GetSystemMetrics(SM_CYDRAG)});
    SynthMouse(Edit, smMove, {P.X + 4 * GetSystemMetrics(SM_CXDRAG), P.Y + 4 * GetSystemMetrics(SM_CYDRAG)});
    ProcessMessages();
    ASSERT_TRUE(Edit->Dragging());
    // Inside the control, on its last pixel rows: below the text area, which keeps 2 pixels
    // off each edge of a borderless control.
    const TPoint Edge{P.X, Edit->ClientHeight() - 1};
    SynthMouse(Edit, smMove, Edge);
    ProcessMessages();
    EXPECT_TRUE(Edit->ScrollTimer()->Enabled());
    ASSERT_TRUE(WaitUntil([this] { return Edit->TopLine() >= 4; }, 3000));
    // The caret shows the drop point on the last row; the dragged selection stays.
    EXPECT_EQ(Edit->CaretY(), Edit->TopLine() + 9);
    EXPECT_EQ(Narrow(Edit->SelText()), "2");
    // Back in the middle of the text the scrolling stops; the drop ends the drag.
    SynthMouse(Edit, smMove, At(1, 5));
    ProcessMessages();
    EXPECT_FALSE(Edit->ScrollTimer()->Enabled());
    SynthMouse(Edit, smMove, Edge);
    ProcessMessages();
    EXPECT_TRUE(Edit->ScrollTimer()->Enabled());
    Edit->EndDrag(false);
    EXPECT_FALSE(Edit->ScrollTimer()->Enabled()) << "a cancelled drag stops the scrolling";
    SynthMouse(Edit, smUp, Edge);
    ProcessMessages();
    EXPECT_EQ(Narrow(Edit->SelText()), "2") << "nothing was dropped";
}

TEST_F(CodeEditInput, TheInputMethodComposesInTheEditorsFontOnceItOpens) {
    Edit->Font()->SetName(u"Liberation Mono");
    Edit->Font()->SetSize(13);
    const HIMC Imc = ImmGetContext(Edit->Handle());
    TFont Composing;
    EXPECT_FALSE(ImmGetCompositionFont(Imc, &Composing)) << "nothing set before the input method opens";
    SynthInputMethod(Edit, u"ni");
    ASSERT_TRUE(ImmGetCompositionFont(Imc, &Composing));
    EXPECT_EQ(Composing.Name(), u"Liberation Mono");
    EXPECT_EQ(Composing.Size(), 13);
    // A font changed while composing reaches the input method when it closes.
    Edit->Font()->SetSize(16);
    SynthInputMethod(Edit, u"", u"\u4F60");
    ASSERT_TRUE(ImmGetCompositionFont(Imc, &Composing));
    EXPECT_EQ(Composing.Size(), 16);
    ImmReleaseContext(Edit->Handle(), Imc);
    // The editor publishes the input method's mode and layout name.
    SetEnumProp(Edit, u"ImeMode", u"imDisable");
    EXPECT_EQ(Edit->ImeMode(), imDisable);
    EXPECT_NE(GetPropInfo(Edit, u"ImeName"), nullptr);
    Edit->SetImeMode(imDontCare);
}

TEST_F(CodeEditInput, AComposedStringIsTypedOnceAsOneStep) {
    PutMarked(Edit, u"ab|c");
    std::vector<TCodeEditorCommand> Heard;
    Edit->OnCommandProcessed = [&](TObject*, TCodeEditorCommand& Command, Char&, void*) {
        Heard.push_back(Command);
    };
    // The fixture's editor outlives the list: the focus it loses at the end must not reach it.
    TScopeExit Unhook([&] { Edit->OnCommandProcessed = nullptr; });
    // While the user composes, nothing is typed.
    SynthInputMethod(Edit, u"ni");
    SynthInputMethod(Edit, u"nih");
    EXPECT_EQ(ShowMarked(Edit), "ab|c");
    SynthInputMethod(Edit, u"", u"\u4F60\u597D");
    ProcessMessages();
    EXPECT_EQ(U8(Edit->Lines()->Strings(0)), "ab\u4F60\u597Dc");
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(5, 1));
    EXPECT_EQ(Heard, (std::vector<TCodeEditorCommand>{ecImeStr}));
    Edit->Undo();
    EXPECT_EQ(ShowMarked(Edit), "ab|c");
    // Over a selection the string replaces it, as typing does.
    Edit->SetCaretAndSelection({3, 1}, {1, 1}, {3, 1});
    SynthInputMethod(Edit, u"", u"\u00E9");
    EXPECT_EQ(U8(Edit->Lines()->Strings(0)), "\u00E9c");
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2, 1));
}

TEST_F(CodeEditInput, TheInputMethodComposesWhereTheCaretIs) {
    PutMarked(Edit, u"alpha\n\tbeta|");
    // Where the caret is drawn: its cell shifted by the shape's offset.
    const auto CaretCell = [&] {
        const TPoint P = Edit->RowColumnToPixels(Edit->DisplayXY());
        return Bounds(P.X + Edit->CaretOffset().X, P.Y + Edit->CaretOffset().Y, 1, Edit->LineHeight());
    };
    const TRect AtEnd = QueryInputMethodCursor(Edit);
    EXPECT_EQ(AtEnd.TopLeft(), CaretCell().TopLeft());
    EXPECT_EQ(AtEnd.Height(), Edit->LineHeight() - 2) << "as high as the vertical-line caret";
    // Keys and clicks move the caret; the composition follows it.
    KeyMessages(Edit, VK_UP);
    EXPECT_EQ(QueryInputMethodCursor(Edit).TopLeft(), CaretCell().TopLeft());
    EXPECT_LT(QueryInputMethodCursor(Edit).Top, AtEnd.Top);
    ClickMessages(Edit, At(2, 1));
    EXPECT_EQ(Edit->CaretXY(), MakeBufferCoord(2, 1));
    EXPECT_EQ(QueryInputMethodCursor(Edit).TopLeft(), CaretCell().TopLeft());
    // Typing in overwrite mode changes the caret's shape; the composition starts at its cell.
    Edit->SetInsertMode(false);
    Edit->SetCaretXY({3, 1});
    EXPECT_EQ(QueryInputMethodCursor(Edit).TopLeft(), CaretCell().TopLeft());
    EXPECT_EQ(QueryInputMethodCursor(Edit).Left, Edit->RowColumnToPixels({3, 1}).X);
}

TEST_F(CodeEditInput, TheMouseCursorFollowsGutterTextAndSelection) {
    PutMarked(Edit, u"alpha beta gamma\ndelta");
    Edit->Gutter()->SetCursor(crHandPoint);
    Edit->SetCaretAndSelection({11, 1}, {7, 1}, {11, 1}); // "beta"
    TBufferCoord Asked{0, 0};
    bool OwnerTakesGutter = false;
    Edit->OnMouseCursor = [&](TObject*, const TBufferCoord& Pos, TCursor& Cursor) {
        Asked = Pos;
        if (Pos.Line == 2) Cursor = crCross;
        // The owner hears the gutter's cursor over the gutter, and may change it there too.
        if (OwnerTakesGutter && Pos.Line == 1 && Cursor == crHandPoint) Cursor = crHelp;
    };
    const struct {
        const char* Where;
        bool DragDrop;
        TPoint At;
        TCursor Want;
    } Cases[] = {
        {"over the text", true, At(3, 1), crIBeam},
        {"over the gutter where the owner chooses", true, {2, 5}, crHelp},
        {"over the selection", true, At(8, 1), crArrow},
        {"over the selection without drag and drop", false, At(8, 1), crIBeam},
        {"over the gutter", true, {2, 5}, crHandPoint},
        {"where the owner chooses", true, At(2, 2), crCross},
    };
    for (const auto& C : Cases) {
        SetOption(eoDragDropEditing, C.DragDrop);
        OwnerTakesGutter = C.Want == crHelp;
        SynthMouse(Edit, smMove, C.At);
        ProcessMessages();
        EXPECT_EQ(GetCursor(), Screen->Cursors(C.Want)) << C.Where;
    }
    EXPECT_EQ(Asked, MakeBufferCoord(2, 2)) << "the owner hears the buffer position";
    // While the button is held (the mouse captured), the selection shows the text cursor: a
    // press in the selection waits for the drag distance, the selection kept.
    SetOption(eoDragDropEditing, true);
    Edit->SetCaretAndSelection({11, 1}, {7, 1}, {11, 1});
    SynthMouse(Edit, smDown, At(8, 1));
    ASSERT_TRUE(Edit->MouseCapture());
    Edit->Perform(WM_SETCURSOR, Edit->Handle(), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), Screen->Cursors(crIBeam));
    SynthMouse(Edit, smUp, At(8, 1));
    ProcessMessages();
}

// One Ctrl+Z after Enter gives back the text before it, and Ctrl+Shift+Z the text after it, in
// each selection mode: the indentation the break types again on the new line is taken out as
// the text it is, not as whole lines or a block.
TEST_F(CodeEditInput, EnterIsUndoneAndRedoneExactlyInEverySelectionMode) {
    const struct {
        const char* Mode;
        Word Key;
    } Modes[] = {{"normal", 'N'}, {"line", 'L'}, {"column", 'C'}};
    const struct {
        const char* Name;
        bool TabsToSpaces;
        bool SmartTabs;
    } Settings[] = {{"tabs to spaces", true, false}, {"tabs", false, false}, {"smart tabs", false, true}};
    // The indentation typed again: a tab, or a blank and a tab.
    const char16_t* Indents[] = {u"\t", u" \t"};
    for (const auto& M : Modes)
        for (const auto& S : Settings)
            for (const char16_t* Indent : Indents) {
                SCOPED_TRACE(std::string(M.Mode) + " mode, " + S.Name + ", indented by " + Narrow(Indent));
                // The program's options, tab width 2.
                Edit->SetOptions({eoAutoIndent, eoDragDropEditing, eoScrollPastEol, eoShowScrollHint,
                                  eoSmartTabDelete, eoTabIndent});
                SetOption(eoTabsToSpaces, S.TabsToSpaces);
                SetOption(eoSmartTabs, S.SmartTabs);
                Edit->SetTabWidth(2);
                Edit->SetWantTabs(true);
                PutMarked(Edit, u"void loop() {\n" + String(Indent) + u"del|ay(1);\n}");
                const std::string Line = Narrow(Indent) + "delay(1);";
                SynthKey(Edit, M.Key, {ssCtrl, ssShift});
                SynthKey(Edit, VK_END);
                SynthKey(Edit, VK_RETURN);
                ProcessMessages();
                const std::string After = ShowMarked(Edit);
                EXPECT_EQ(After, "void loop() {\n" + Line + "\n" + (S.TabsToSpaces ? "  " : Narrow(Indent)) +
                                     "|\n}");
                SynthKey(Edit, 'Z', {ssCtrl});
                ProcessMessages();
                EXPECT_EQ(ShowMarked(Edit), "void loop() {\n" + Line + "|\n}");
                SynthKey(Edit, 'Z', {ssCtrl, ssShift});
                ProcessMessages();
                EXPECT_EQ(ShowMarked(Edit), After);
            }
}

// Backspace after a line's indentation takes characters from the line's start: Ctrl+Z puts them
// back there, with the caret where it was, and Ctrl+Shift+Z takes them again, with the caret
// where the Backspace left it.
TEST_F(CodeEditInput, BackspaceAfterTheIndentationIsUndoneToTheTextBefore) {
    const struct {
        const char* Name;
        bool SmartTabDelete;
        const char16_t* Before; // caret marked
        const char* After;
    } Cases[] = {
        {"back to the indentation above", true, u" if (a) {\n\t |x();", " if (a) {\n |x();"},
        {"two levels back", true, u"a\n  b\n\t\t  |c", "a\n  b\n  |c"},
        {"the whole indentation", true, u"a\n\t |c", "a\n|c"},
        {"to the previous tab stop", false, u"a\n    |c", "a\n  |c"},
        {"a tab and a blank", false, u"a\n\t |c", "a\n>|c"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The program's options, tab width 2.
        Edit->SetOptions({eoAutoIndent, eoDragDropEditing, eoScrollPastEol, eoShowScrollHint, eoTabIndent,
                          eoTabsToSpaces});
        SetOption(eoSmartTabDelete, C.SmartTabDelete);
        Edit->SetTabWidth(2);
        PutMarked(Edit, C.Before);
        const std::string Before = ShowMarked(Edit);
        SynthKey(Edit, VK_BACK);
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.After);
        SynthKey(Edit, 'Z', {ssCtrl});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), Before);
        SynthKey(Edit, 'Z', {ssCtrl, ssShift});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.After) << "the caret where the Backspace left it";
        SynthKey(Edit, 'Z', {ssCtrl});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), Before);
        SynthKey(Edit, 'Z', {ssCtrl, ssShift});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.After);
    }
}

// A string from the input method past a line's end fills the line up to the caret, as a typed
// letter does: Ctrl+Z takes the blanks away with it, back to exactly the text and caret before,
// and Ctrl+Shift+Z puts both back.
TEST_F(CodeEditInput, AComposedStringPastTheLineEndIsUndoneAndRedoneExactly) {
    const struct {
        const char* Name;
        bool Overwrite;
        bool Trim;
        const char16_t* Before; // "~" past the line's end
        const char* After;      // "?" the composed letter
    } Cases[] = {
        {"after a line break", false, false, u"ab|cd", "ab  ?|\ncd"},
        {"on an empty line", false, false, u"ab\n~~~|\ncd", "ab\n   ?|\ncd"},
        {"in overwrite mode", true, false, u"ab~~|\ncd", "ab  ?|\ncd"},
        {"trimming blanks", false, true, u"ab~~|\ncd", "ab  ?|\ncd"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetOptions({eoScrollPastEol});
        SetOption(eoTrimTrailingSpaces, C.Trim);
        Edit->SetInsertMode(!C.Overwrite);
        PutMarked(Edit, C.Before);
        const std::string First = ShowMarked(Edit);
        const bool Break = First.find('\n') == std::string::npos;
        if (Break) {
            // "abcd" broken after "ab", the caret then put past the new line's end.
            SynthKey(Edit, VK_RETURN);
            ProcessMessages();
            Edit->SetCaretXY({5, 1});
        }
        const std::string Before = ShowMarked(Edit);
        SynthInputMethod(Edit, u"", u"\u00EA");
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.After);
        SynthKey(Edit, 'Z', {ssCtrl});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), Before);
        if (Break) {
            SynthKey(Edit, 'Z', {ssCtrl});
            ProcessMessages();
            EXPECT_EQ(ShowMarked(Edit), First);
            SynthKey(Edit, 'Z', {ssCtrl, ssShift});
        }
        SynthKey(Edit, 'Z', {ssCtrl, ssShift});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.After);
    }
    Edit->SetInsertMode(true);
}

// A new edit after Ctrl+Z discards what Ctrl+Shift+Z could redo, also one that puts back the
// text it replaces: a letter typed over itself, selected or in overwrite mode, and Enter over a
// selected line break. Ctrl+Z then gives back the text, and the caret it started from.
TEST_F(CodeEditInput, AnEditThatPutsBackTheSameTextStillDiscardsTheRedo) {
    struct TKey {
        Word Key;
        TShiftState Shift;
    };
    const struct {
        const char* Name;
        const char16_t* Before;
        std::vector<TKey> Keys;
        const char* After;
        const char* Undone;
    } Cases[] = {
        {"a letter over itself", u"abc|", {{VK_LEFT, {ssShift}}, {'C', {}}}, "abc|", "ab|c"},
        {"a letter over itself in a column block",
         u"abc|",
         {{'C', {ssCtrl, ssShift}}, {VK_LEFT, {ssShift}}, {'C', {}}},
         "abc|",
         "ab|c"},
        {"a letter over itself in overwrite mode",
         u"abc|",
         {{VK_HOME, {}}, {VK_INSERT, {}}, {'A', {}}},
         "a|bc",
         "|abc"},
        {"Enter over a selected line break",
         u"ab|\ncd",
         {{VK_RIGHT, {ssShift}}, {VK_RETURN, {}}},
         "ab\n|cd",
         "ab\n|cd"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Edit->SetOptions({eoAutoIndent});
        Edit->SetInsertMode(true);
        Edit->SetSelectionMode(smNormal);
        PutMarked(Edit, C.Before);
        const std::string Before = ShowMarked(Edit);
        SynthKey(Edit, 'X');
        SynthKey(Edit, 'Z', {ssCtrl});
        ProcessMessages();
        ASSERT_EQ(ShowMarked(Edit), Before);
        ASSERT_TRUE(Edit->CanRedo());
        for (const TKey& K : C.Keys)
            SynthKey(Edit, K.Key, K.Shift);
        ProcessMessages();
        const std::string After = ShowMarked(Edit);
        EXPECT_EQ(After, C.After);
        SynthKey(Edit, 'Z', {ssCtrl, ssShift});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), After) << "the x came back";
        SynthKey(Edit, 'Z', {ssCtrl});
        ProcessMessages();
        EXPECT_EQ(ShowMarked(Edit), C.Undone);
    }
    Edit->SetInsertMode(true);
    Edit->SetSelectionMode(smNormal);
}
