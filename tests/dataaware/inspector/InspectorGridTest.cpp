// The inspector on a form: rows and columns from the item tree, editing of text, pick-list and
// check-box rows, the keys (through the keyboard hook), expand buttons, border drags, cell
// hints, update brackets, and a picture of the IDE's panel.
#include "InspectorTestSupport.h"

#include "dataaware/grids/GridTestSupport.h"
#include "support/GraphicsTestSupport.h"
#include "platform/gui/ExtCtrls.h"

#include <cstdlib>
#include <fstream>

TEST(InspectorGrid, TheIdePanelLaysOutFiveRowsAndItsCaptionColumn) {
    TInspectorForm F;
    EXPECT_EQ(F.Insp->RowCount(), 5);
    EXPECT_EQ(F.Insp->ColCount(), 2);
    EXPECT_EQ(F.Insp->FixedRows(), 0);
    EXPECT_EQ(F.Insp->CaptionWidth(), 136);
    EXPECT_EQ(F.Insp->ColWidths(0), 136);
    EXPECT_EQ(F.Insp->ColWidths(1), F.Insp->ClientWidth() - 136);
    EXPECT_EQ(F.Insp->GetItemByRow(0, false)->Caption(), u"Project Name");
    EXPECT_EQ(F.Insp->GetItemByRow(4, false)->Caption(), u"Baud rate");
    EXPECT_EQ(F.Insp->GetItemByRow(5, false), nullptr);
    EXPECT_EQ(F.Insp->GetRowByItem(F.Tag(u"Created")), -1);
    // Automatic row height: the text height of "0" and 3 pixels.
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(F.Insp->Font());
    EXPECT_EQ(F.Insp->RowHeights(0), B.Canvas()->TextHeight(u"0") + 3);

    // The values the IDE writes show as text; its colour handler sees the canvas of the paint.
    F.Tag(u"ProjectName")->SetDisplayText(u"Blink");
    F.Tag(u"ArduinoType")->SetDisplayText(u"Morvane default");
    F.Tag(u"CPU")->SetDisplayText(u"atmega328");
    int Drawn = 0;
    F.Insp->OnDrawDataCell = [&](TObject* S, TdaInspectorItem* It, bool, TRect, bool&) {
        ++Drawn;
        if (It->TagString == u"ProjectName")
            static_cast<TdaDataInspector*>(S)->Canvas()->Font()->SetColor(0x008000);
    };
    F.Insp->Invalidate();
    auto Pic = GrabControl(F.Insp);
    EXPECT_EQ(Drawn, 5);
    // Some pixel of the first value is green, none of the second.
    auto Has = [&](int Row, TColor C) {
        const TRect R = F.Insp->CellRect(1, Row);
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                if (PixelOf(*Pic, X + 2, Y + 2) == C) return true; // the client edge is 2 pixels
        return false;
    };
    EXPECT_TRUE(Has(0, 0x008000));
    EXPECT_FALSE(Has(1, 0x008000));
    // Row boundaries away from the current row are black lines with a highlight under them, in
    // both columns; the focused current row (the first) has the light line of its frame below.
    ASSERT_TRUE(F.Insp->InspectorFocused());
    ASSERT_EQ(F.Insp->Row(), 0);
    const int Y = F.Insp->CellRect(0, 3).Top;
    for (int X : {20, 200}) {
        EXPECT_EQ(PixelOf(*Pic, 2 + X, 2 + Y - 1), clBlack);
        EXPECT_EQ(PixelOf(*Pic, 2 + X, 2 + Y), ColorToRGB(clBtnHighlight));
    }
    const int Bottom0 = F.Insp->CellRect(0, 0).Bottom;
    EXPECT_EQ(PixelOf(*Pic, 2 + 20, 2 + Bottom0 - 1), 0xC0C0C0);
    Pic->SaveToFile(u"ide_panel.bmp");
}

TEST(InspectorGrid, TheFocusedFirstRowsFrameStandsOverTheIndicatorRowsLines) {
    TInspectorForm F;
    F.Insp->IndicatorRow()->SetEnabled(true);
    F.Insp->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InspectorFocused());
    ASSERT_EQ(F.Insp->Row(), F.Insp->TopRow());
    F.Insp->Invalidate();
    auto Pic = GrabControl(F.Insp);
    // The frame's shadow and black lines over the indicator's last two pixel rows, in both
    // columns (the client edge is 2 pixels).
    const int T = F.Insp->CellRect(0, F.Insp->Row()).Top;
    ASSERT_EQ(T, F.Insp->RowHeights(0));
    for (int X : {20, 200}) {
        EXPECT_EQ(PixelOf(*Pic, 2 + X, 2 + T - 1), clBlack);
        EXPECT_EQ(PixelOf(*Pic, 2 + X, 2 + T - 2), ColorToRGB(clBtnShadow));
    }
}

// Dotted data lines: while the inspector has the focus, the boundary under the current value
// cell is left out (the cell shows the focus); the other rows keep theirs.
TEST(InspectorGrid, DottedLinesLeaveTheCurrentValueCellOpenWhileFocused) {
    TInspectorForm F;
    F.Insp->SetOptions(F.Insp->Options() - TdaDataInspectorOptions{ovHighlightActiveRow});
    F.Insp->SetLineStyleData(ovDottedLine);
    F.Insp->SetDottedLineColor(clRed);
    F.Insp->SetActiveItem(F.Tag(u"CPU"));
    auto RedUnder = [&](int Row) {
        auto Pic = GrabControl(F.Insp);
        const TRect R = F.Insp->CellRect(1, Row);
        int Red = 0;
        for (int X = R.Left; X < R.Right; ++X)
            Red += PixelOf(*Pic, 2 + X, 2 + R.Bottom - 1) == clRed;
        return Red;
    };
    const int Row = F.Insp->Row();
    F.Other->SetFocus();
    ProcessMessages();
    ASSERT_FALSE(F.Insp->InspectorFocused());
    F.Insp->Invalidate();
    EXPECT_GT(RedUnder(Row), 20) << "unfocused";
    F.Insp->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InspectorFocused());
    F.Insp->Invalidate();
    EXPECT_EQ(RedUnder(Row), 0);
    EXPECT_GT(RedUnder(Row + 1), 20);
}

TEST(InspectorGrid, TypingIntoATextRowAndMovingDownStoresTheTextOnce) {
    TInspectorForm F;
    std::vector<String> Changes;
    F.Insp->OnItemChanged = [&](TObject*, TdaInspectorItem* It, const String& V) {
        Changes.push_back(It->TagString + u"=" + V);
    };
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"CPU"));
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InplaceEditor() && F.Insp->InplaceEditor()->Shown());
    ASSERT_TRUE(F.Insp->InplaceEditor()->Focused());
    F.Type(u"mega");
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Tag(u"CPU")->EditText(), u"mega");
    EXPECT_EQ(Changes, std::vector<String>{u"CPU=mega"});
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"ComPort"));

    // Rows without an editor of their own show none and take no typing.
    F.Insp->SetActiveItem(F.Tag(u"ArduinoType"));
    ProcessMessages();
    EXPECT_FALSE(F.Insp->InplaceEditor()->Shown());
    EXPECT_EQ(F.Insp->ActiveEdit(), nullptr);
    F.Type(u"x");
    EXPECT_EQ(F.Tag(u"ArduinoType")->EditText(), u"");
}

TEST(InspectorGrid, TheEditorKeepsClearOfTheRowLinesAndItsTextOfTheEdges) {
    TInspectorForm F;
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"CPU"));
    ProcessMessages();
    TInplaceEdit* E = F.Insp->InplaceEditor();
    ASSERT_TRUE(E && E->Shown());
    auto InCell = [&] {
        const TRect Cell = F.Insp->CellRect(F.Insp->Col(), F.Insp->Row());
        return TRect(Cell.Left + 1, Cell.Top, Cell.Right - 1, Cell.Bottom - 1);
    };
    EXPECT_EQ(E->BoundsRect(), InCell());
    // The current row's lines show beside and under the editor (the client edge is 2 pixels).
    auto Pic = GrabControl(F.Insp);
    const TRect Cell = F.Insp->CellRect(F.Insp->Col(), F.Insp->Row());
    const int X = (Cell.Left + Cell.Right) / 2;
    EXPECT_EQ(PixelOf(*Pic, 2 + X, 2 + Cell.Bottom - 1), 0xC0C0C0);
    EXPECT_EQ(RgbOf(*Pic, 2 + Cell.Left, 2 + (Cell.Top + Cell.Bottom) / 2), ColorToRGB(clBtnHighlight));
    // A new font: the text area keeps two pixels from the top and left and one from the right.
    TRect Text;
    E->Font()->SetSize(E->Font()->Size() + 3);
    E->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Text));
    EXPECT_EQ(Text, TRect(2, 2, E->ClientWidth() - 1, E->ClientHeight()));
    // Moved with its cell: one pixel from the top and left, two from the right.
    F.Insp->SetCaptionWidth(100);
    ProcessMessages();
    ASSERT_TRUE(E->Shown());
    EXPECT_EQ(E->BoundsRect(), InCell());
    E->Perform(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&Text));
    EXPECT_EQ(Text, TRect(1, 1, E->Width() - 2, E->Height()));
}

TEST(InspectorGrid, AnItemWithWordWrapHasItsLongTextWrappedInTheEditor) {
    for (const bool Wrap : {true, false}) {
        SCOPED_TRACE(Wrap ? "WordWrap" : "without");
        TInspectorForm F;
        TdaInspectorItem* Cpu = F.Tag(u"CPU");
        Cpu->WordWrap = Wrap;
        Cpu->SetCellHeight(60);
        Cpu->SetEditText(u"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj");
        F.Insp->SetFocus();
        F.Insp->SetActiveItem(Cpu);
        ProcessMessages();
        TInplaceEdit* E = F.Insp->InplaceEditor();
        ASSERT_TRUE(E && E->Shown());
        ASSERT_TRUE(E->Focused());
        E->SetSelStart(0);
        ProcessMessages();
        ExpectTextOnOneLine(E, !Wrap);
    }
}

TEST(InspectorGrid, TheEditorHidesWhileAnotherControlHasTheFocusAndReturnsWithIt) {
    TInspectorForm F;
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"CPU"));
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InplaceEditor() && F.Insp->InplaceEditor()->Shown());
    F.Type(u"uno");
    F.Other->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Other->Focused());
    // The value shows as painted text; the editor does not stand over it.
    EXPECT_FALSE(F.Insp->InplaceEditor()->Shown());
    EXPECT_FALSE(F.Insp->InplaceEditor()->Visible());
    EXPECT_EQ(F.Tag(u"CPU")->EditText(), u"uno");
    F.Insp->SetFocus();
    ProcessMessages();
    EXPECT_TRUE(F.Insp->InplaceEditor()->Shown());
    EXPECT_TRUE(F.Insp->InplaceEditor()->Focused());
    EXPECT_EQ(F.Insp->InplaceEditor()->Text(), u"uno");
}

TEST(InspectorGrid, TabEnterDownAndUpWalkTheRowsFromTheEditor) {
    TInspectorForm F;
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"CPU"));
    ProcessMessages();
    ASSERT_NE(TdaDataInspector::KeyboardHookHandle(), 0u);
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"ComPort"));
    F.Key(VK_RETURN); // Enter acts as Tab
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"Baudrate"));
    F.Key(VK_UP);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"ComPort"));
    F.Key(VK_TAB, {ssShift});
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"CPU"));
    // Tab skips items without a tab stop and disabled ones.
    F.Tag(u"ComPort")->TabStop = false;
    F.Key(VK_TAB);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"Baudrate"));
    // Tab on the last visible item leaves the inspector for the next control.
    F.Key(VK_TAB);
    EXPECT_TRUE(F.Other->Focused());
    EXPECT_EQ(TdaDataInspector::KeyboardHookHandle(), 0u);
}

// With one data column and no grid around it, Left and Right that the inspector leaves alone move
// the editor's caret, and Shift with them extends its selection: the IDE's CPU row.
TEST(InspectorGrid, LeftAndRightMoveTheEditorsCaretWithOneDataColumn) {
    TInspectorForm F;
    auto* E = F.TypeIntoRow(u"CPU", u"mega");
    ASSERT_TRUE(E);
    ASSERT_EQ(E->SelStart(), 4);
    SynthKey(E, VK_LEFT);
    ProcessMessages();
    EXPECT_EQ(E->SelStart(), 3);
    SynthKey(E, VK_LEFT, {ssShift});
    ProcessMessages();
    EXPECT_EQ(E->SelStart(), 2);
    EXPECT_EQ(E->SelLength(), 1);
    SynthKey(E, VK_RIGHT);
    SynthKey(E, VK_RIGHT);
    ProcessMessages();
    EXPECT_EQ(E->SelStart(), 4);
    EXPECT_EQ(E->SelLength(), 0);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"CPU"));
    EXPECT_TRUE(E->Focused());
}

// The keys of the editor's table go to the inspector, once, and their release with them, though
// the inspector leaves Left to the editor's caret; a key outside the table is the editor's, down
// and up, and the inspector's OnKeyDown hears of it once.
TEST(InspectorGrid, TheKeysOfTheEditorsTableReachTheInspectorOnceDownAndUp) {
    TInspectorForm F;
    std::vector<std::string> Seen;
    auto Note = [&](const char* Who) {
        return [&Seen, Who](TObject*, Word& Key, TShiftState) { Seen.push_back(Who + std::to_string(Key)); };
    };
    F.Insp->OnKeyDown = Note("insp ");
    F.Insp->OnKeyUp = Note("insp up ");
    struct TCase {
        Word Key;
        TShiftState Shift;
        std::vector<std::string> Expected;
    };
    const TCase Cases[] = {
        {VK_LEFT, {}, {"insp 37", "own 37", "insp up 37"}},
        {VK_HOME, {}, {"insp 36", "own 36", "own up 36"}},
        {VK_END, {ssCtrl}, {"insp 35", "insp up 35"}},
        {VK_ESCAPE, {}, {"insp 27", "insp up 27"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Key);
        auto* E = F.TypeIntoRow(u"CPU", u"mega");
        ASSERT_TRUE(E);
        E->OnKeyDown = Note("own ");
        E->OnKeyUp = Note("own up ");
        Seen.clear();
        F.Key(C.Key, C.Shift);
        EXPECT_EQ(Seen, C.Expected);
        E->OnKeyDown = nullptr;
        E->OnKeyUp = nullptr;
    }
}

TEST(InspectorGrid, PickListRowsEditWithTheComboAndShowTheDisplayPart) {
    TInspectorForm F;
    TdaInspectorItem* Baud = F.Tag(u"Baudrate");
    Baud->PickList()->Items()->Add(u"Slow\t9600");
    Baud->PickList()->Items()->Add(u"Fast\t115200");
    Baud->PickList()->MapList = true;
    Baud->SetEditText(u"9600");
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Baud);
    ProcessMessages();
    TdaInspectorComboBox* Combo = F.Insp->DefaultCombo();
    ASSERT_NE(Combo, nullptr);
    EXPECT_EQ(F.Insp->CurrentCustomEdit(), Combo);
    EXPECT_TRUE(Combo->Visible());
    EXPECT_EQ(Combo->Text(), u"Slow");
    Combo->WriteValue(u"115200");
    F.Insp->MoveToCell(1, F.Insp->GetRowByItem(F.Tag(u"CPU")));
    EXPECT_EQ(Baud->EditText(), u"115200");
    EXPECT_EQ(Baud->DisplayText(), u"Fast");
    EXPECT_FALSE(Combo->Visible());
}

// A row with a pick list shows its mapped text: the paint-text handler gets that text, once
// for each drawing of the cell, and what it returns is what shows.
TEST(InspectorGrid, ThePaintTextHandlerGetsAPickListRowsShownTextOnce) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->PickList()->Items()->Add(u"Mega\tatmega2560");
    Cpu->PickList()->MapList = true;
    Cpu->SetEditText(u"atmega2560");
    F.Insp->SetActiveItem(F.Tag(u"Baudrate"));
    std::vector<String> Seen;
    bool Blank = false;
    F.Insp->OnCalcDataPaintText = [&](TObject*, TdaInspectorItem* It, String& Text) {
        if (It != Cpu) return;
        Seen.push_back(Text);
        if (Blank) Text = u"";
    };
    const TRect R = F.Insp->CellRect(1, F.Insp->GetRowByItem(Cpu));
    auto DarkIn = [&](TBitmap& Pic) {
        int N = 0;
        for (int Y = R.Top + 1; Y < R.Bottom - 2; ++Y)
            for (int X = R.Left + 2; X < R.Right - 2; ++X)
                N += (PixelOf(Pic, 2 + X, 2 + Y) & 0xFF) < 0x80;
        return N;
    };
    F.Insp->Invalidate();
    auto Shown = GrabControl(F.Insp);
    EXPECT_EQ(Seen, std::vector<String>{u"Mega"});
    EXPECT_GT(DarkIn(*Shown), 5);
    Blank = true;
    Seen.clear();
    F.Insp->Invalidate();
    auto Blanked = GrabControl(F.Insp);
    EXPECT_EQ(Seen, std::vector<String>{u"Mega"});
    EXPECT_EQ(DarkIn(*Blanked), 0);
}

TEST(InspectorGrid, F2KeepsTheArrowKeysInTheCustomEditorUntilTheCellChanges) {
    TInspectorForm F;
    TdaInspectorItem* Baud = F.Tag(u"Baudrate");
    for (const char16_t* L : {u"9600", u"57600", u"115200"})
        Baud->PickList()->Items()->Add(L);
    Baud->SetEditText(u"57600");
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"ComPort"));
    ProcessMessages();
    F.Key(VK_DOWN); // from the in-place editor to the combo's row
    ASSERT_EQ(F.Insp->ActiveItem(), Baud);
    ASSERT_TRUE(F.Insp->DefaultCombo()->Focused());
    F.Key(VK_UP); // the hook hands Up to the inspector
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"ComPort"));
    F.Key(VK_DOWN);
    ASSERT_TRUE(F.Insp->DefaultCombo()->Focused());
    F.Key(VK_F2);
    EXPECT_TRUE(F.Insp->CustomControlKeyMode);
    F.Key(VK_UP); // now the combo keeps it
    EXPECT_EQ(F.Insp->ActiveItem(), Baud);
    F.Insp->MoveToCell(1, F.Insp->GetRowByItem(F.Tag(u"CPU")));
    EXPECT_FALSE(F.Insp->CustomControlKeyMode);
}

// An editor whose list or calendar is open keeps the arrow keys: they move in the list, not
// between the rows. (Kept on purpose: the open list is a window of its own here, not a child
// lying outside the editor, which is the only sign the hook would otherwise read.)
TEST(InspectorGrid, AnOpenListKeepsTheArrowKeys) {
    TInspectorForm F;
    TdaInspectorItem* Com = F.Tag(u"ComPort");
    for (const char16_t* L : {u"COM1", u"COM2", u"COM3"})
        Com->PickList()->Items()->Add(L);
    Com->SetEditText(u"COM2");
    auto* Picker = new TdaDBDateTimePicker(&F.Form);
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCustomControl(Picker);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Com);
    ProcessMessages();
    TdaInspectorComboBox* Combo = F.Insp->DefaultCombo();
    ASSERT_TRUE(Combo->Focused());
    Combo->SetDroppedDown(true);
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Insp->ActiveItem(), Com);
    EXPECT_EQ(Combo->Text(), u"COM3");
    EXPECT_TRUE(Combo->DroppedDown());
    Combo->SetDroppedDown(false);
    F.Key(VK_UP); // closed: the row above
    ASSERT_EQ(F.Insp->ActiveItem(), Cpu);
    ASSERT_TRUE(Picker->Focused());
    F.Key(VK_DOWN, {ssAlt});
    ASSERT_TRUE(Picker->DroppedDown());
    F.Key(VK_UP);
    EXPECT_EQ(F.Insp->ActiveItem(), Cpu);
    EXPECT_TRUE(Picker->DroppedDown());
}

// In its F2 mode a picker an item hosts hands Left at its text's start and Right at its end to
// the inspector's key handling, real keys: the inspector hears each once and the picker keeps the
// focus, with no exit or entry of its own.
TEST(InspectorGrid, APickersLeftAndRightAtItsEdgesReachTheInspectorWithNoFocusMove) {
    TInspectorForm F;
    auto* Picker = new TdaDBDateTimePicker(&F.Form);
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCustomControl(Picker);
    std::vector<Word> Heard;
    F.Insp->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { Heard.push_back(Key); };
    int PickerExits = 0, PickerEnters = 0;
    Picker->OnExit = [&](TObject*) { ++PickerExits; };
    Picker->OnEnter = [&](TObject*) { ++PickerEnters; };
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    ASSERT_TRUE(Picker->Focused());
    SynthKey(Picker, VK_F2);
    ProcessMessages();
    ASSERT_TRUE(F.Insp->CustomControlKeyMode);
    for (const Word Key : {VK_LEFT, VK_RIGHT}) {
        SCOPED_TRACE(Key == VK_LEFT ? "Left" : "Right");
        const int Len = Picker->GetTextLen();
        Picker->SetSelStart(Key == VK_LEFT ? 0 : Len);
        Picker->SetSelLength(0);
        Heard.clear();
        PickerExits = PickerEnters = 0;
        SynthKey(Picker, Key);
        ProcessMessages();
        EXPECT_EQ(Heard, std::vector<Word>{Key});
        EXPECT_TRUE(Picker->Focused());
        EXPECT_EQ(F.Insp->ActiveItem(), Cpu);
        EXPECT_EQ(PickerExits, 0);
        EXPECT_EQ(PickerEnters, 0);
    }
}

TEST(InspectorGrid, AnEditButtonHandlerRunsInsteadOfTheListAndItsValueIsKept) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    int Clicks = 0;
    Cpu->OnEditButtonClick = [&](TObject* S, TdaInspectorItem* It) {
        ++Clicks;
        static_cast<TdaDataInspector*>(S)->DefaultCombo()->WriteValue(u"picked");
        EXPECT_EQ(It, Cpu);
    };
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    TdaInspectorComboBox* Combo = F.Insp->DefaultCombo();
    ASSERT_NE(Combo, nullptr);
    EXPECT_EQ(F.Insp->CurrentCustomEdit(), Combo);
    Combo->DropDown();
    EXPECT_EQ(Clicks, 1);
    EXPECT_FALSE(Combo->DroppedDown());
    EXPECT_EQ(Cpu->EditText(), u"picked");
}

TEST(InspectorGrid, CheckBoxRowsToggleBySpaceAndClickButNotWhenDisabled) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->PickList()->Items()->Add(u"on");
    Cpu->PickList()->Items()->Add(u"off");
    Cpu->PickList()->DisplayAsCheckbox = true;
    Cpu->SetEditText(u"neither");
    int Changes = 0;
    F.Insp->OnItemChanged = [&](TObject*, TdaInspectorItem*, const String&) { ++Changes; };
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    EXPECT_TRUE(F.Insp->IsCheckBoxRow(F.Insp->Row()));
    EXPECT_EQ(F.Insp->ActiveEdit(), nullptr);
    F.Key(VK_SPACE); // neither line: the first toggle checks
    EXPECT_EQ(Cpu->EditText(), u"on");
    const TRect Box = F.Insp->GetCheckBoxRect(F.Insp->CellRect(1, F.Insp->Row()));
    ClickMessages(F.Insp, TPoint{Box.Left + 5, Box.Top + 5});
    EXPECT_EQ(Cpu->EditText(), u"off");
    EXPECT_EQ(Changes, 2);
    Cpu->Enabled = false;
    F.Key(VK_SPACE);
    ClickMessages(F.Insp, TPoint{Box.Left + 5, Box.Top + 5});
    EXPECT_EQ(Cpu->EditText(), u"off");
}

// A right press selects the cell under it as a left press does, in the caption column and in
// the value column alike; it neither toggles a check box nor reaches the cell's editor, as the
// right button is for menus.
TEST(InspectorGrid, ARightPressSelectsTheCellUnderIt) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    const int Baud = F.Insp->GetRowByItem(F.Tag(u"Baudrate"));
    ClickMessages(F.Insp, F.CellCenter(0, Baud), mbRight);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"Baudrate"));
    ClickMessages(F.Insp, F.CellCenter(1, F.Insp->GetRowByItem(F.Tag(u"ComPort"))), mbRight);
    EXPECT_EQ(F.Insp->ActiveItem(), F.Tag(u"ComPort"));
    EXPECT_EQ(F.Insp->Col(), 1);

    Cpu->PickList()->Items()->Add(u"on");
    Cpu->PickList()->Items()->Add(u"off");
    Cpu->PickList()->DisplayAsCheckbox = true;
    Cpu->SetEditText(u"on");
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    const TRect Box = F.Insp->GetCheckBoxRect(F.Insp->CellRect(1, F.Insp->Row()));
    ClickMessages(F.Insp, TPoint{Box.Left + 5, Box.Top + 5}, mbRight);
    EXPECT_EQ(Cpu->EditText(), u"on");
}

TEST(InspectorGrid, ExpandButtonsAndKeysOpenAndCloseBranches) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    TdaInspectorItem* Child = Cpu->Items()->Add();
    Child->SetCaption(u"Clock");
    F.Insp->ApplySettings();
    EXPECT_EQ(F.Insp->RowCount(), 5);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"ProjectName"));
    ProcessMessages();
    F.Insp->Invalidate();
    GrabControl(F.Insp); // paints, which places the buttons
    const int Row = F.Insp->GetRowByItem(Cpu);
    // The button centre: one indent half in, on the centred caption.
    EXPECT_EQ(Cpu->ButtonPoint.X, 12 / 2 + 1);
    MouseDownMessage(F.Insp, Cpu->ButtonPoint);
    MouseUpMessage(F.Insp, Cpu->ButtonPoint);
    EXPECT_TRUE(Cpu->Expanded());
    EXPECT_EQ(F.Insp->RowCount(), 6);
    EXPECT_EQ(F.Insp->GetRowByItem(Child), Row + 1);
    EXPECT_EQ(F.Insp->Col(), 1); // the column stays
    // Ctrl+Left collapses, Ctrl+Right expands the current item.
    F.Insp->SetActiveItem(Cpu);
    F.Key(VK_LEFT, {ssCtrl});
    EXPECT_FALSE(Cpu->Expanded());
    EXPECT_EQ(F.Insp->RowCount(), 5);
    F.Key(VK_RIGHT, {ssCtrl});
    EXPECT_TRUE(Cpu->Expanded());
    // Selecting a hidden descendant opens its ancestors.
    Cpu->SetExpanded(false);
    F.Insp->SetActiveItem(Child);
    EXPECT_TRUE(Cpu->Expanded());
    EXPECT_EQ(F.Insp->ActiveItem(), Child);
    F.Insp->Invalidate();
    GrabControl(F.Insp)->SaveToFile(u"tree.bmp");
}

// A child's tree line meets it at its button's height: on the caption's line in a tall row, at
// the row's centre only with the captions centred.
TEST(InspectorGrid, AChildsTreeLineRunsAtItsButtonsHeight) {
    for (const bool Centred : {false, true}) {
        TInspectorForm F(false);
        TdaDataInspectorOptions O = F.Insp->Options() + TdaDataInspectorOptions{ovShowTreeLines};
        F.Insp->SetOptions(Centred ? O + TdaDataInspectorOptions{ovCenterCaptionVert}
                                   : O - TdaDataInspectorOptions{ovCenterCaptionVert});
        TdaInspectorItem* Parent = F.Insp->Items()->Add();
        Parent->SetCaption(u"Board");
        Parent->SetCellHeight(40);
        TdaInspectorItem* Child = Parent->Items()->Add();
        Child->SetCaption(u"Clock");
        Child->SetCellHeight(40);
        Parent->SetExpanded(true);
        F.Insp->ApplySettings();
        ProcessMessages();
        F.Insp->Invalidate();
        auto Pic = GrabControl(F.Insp);
        const TRect P = F.Insp->CellRect(0, F.Insp->GetRowByItem(Parent));
        const TRect C = F.Insp->CellRect(0, F.Insp->GetRowByItem(Child));
        ASSERT_EQ(C.Height(), 40);
        // The horizontal line: the one pixel row of the child's cell with a black run (above the
        // row's own lower line).
        int LineY = -1, Most = 0;
        for (int Y = C.Top; Y < C.Bottom - 2; ++Y) {
            int N = 0;
            for (int X = C.Left; X < C.Left + 24; ++X)
                N += PixelOf(*Pic, 2 + X, 2 + Y) == clBlack;
            if (N > Most) Most = N, LineY = Y;
        }
        ASSERT_GE(Most, 4) << Centred;
        if (Centred) {
            EXPECT_EQ(LineY - C.Top, 20);
        } else {
            EXPECT_EQ(LineY - C.Top, Parent->ButtonPoint.Y - P.Top);
            EXPECT_LT(LineY - C.Top, 15);
        }
    }
}

TEST(InspectorGrid, BorderDragsSizeTheCaptionColumnAndResizeableRows) {
    TInspectorForm F;
    F.Insp->SetFocus();
    ProcessMessages();
    const int W = F.Insp->ClientWidth();
    const int Y = F.CellCenter(0, 0).Y;
    MouseDownMessage(F.Insp, TPoint{136, Y});
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{5, Y});
    MouseUpMessage(F.Insp, TPoint{5, Y});
    EXPECT_EQ(F.Insp->CaptionWidth(), 10);
    MouseDownMessage(F.Insp, TPoint{10, Y});
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{W, Y});
    MouseUpMessage(F.Insp, TPoint{W, Y});
    EXPECT_EQ(F.Insp->CaptionWidth(), W - 20);
    EXPECT_EQ(F.Insp->ColWidths(1), 20);
    F.Insp->SetCaptionWidth(136);
    // Right to left the caption column stands at the right edge: its border is dragged leftwards
    // to widen it.
    F.Insp->SetBiDiMode(bdRightToLeft);
    ProcessMessages();
    const int Border = F.Insp->ClientWidth() - 1 - 136;
    MouseDownMessage(F.Insp, TPoint{Border, Y});
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{Border - 30, Y});
    MouseUpMessage(F.Insp, TPoint{Border - 30, Y});
    EXPECT_EQ(F.Insp->CaptionWidth(), 166);
    F.Insp->SetBiDiMode(bdLeftToRight);
    F.Insp->SetCaptionWidth(136);

    // A row border moves only for a Resizeable item, and only in the caption column.
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    const int Row = F.Insp->GetRowByItem(Cpu);
    const int Bottom = F.Insp->CellRect(0, Row).Bottom;
    MouseDownMessage(F.Insp, TPoint{40, Bottom});
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{40, Bottom + 20});
    MouseUpMessage(F.Insp, TPoint{40, Bottom + 20});
    EXPECT_EQ(Cpu->CellHeight(), 0);
    Cpu->Resizeable = true;
    for (int X : {200, 40}) {
        MouseDownMessage(F.Insp, TPoint{X, Bottom});
        MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{X, Bottom + 20});
        MouseUpMessage(F.Insp, TPoint{X, Bottom + 20});
    }
    EXPECT_EQ(Cpu->CellHeight(), F.Insp->RowHeights(Row));
    EXPECT_EQ(F.Insp->RowHeights(Row), F.Insp->CellRect(0, Row).Height());
    EXPECT_GT(Cpu->CellHeight(), 25);
}

TEST(InspectorGrid, AValueLongerThanItsCellGetsAHintThatGoesWithTheMouse) {
    TInspectorForm F;
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovShowCellHints});
    F.Tag(u"ComPort")->SetEditText(u"a value much too long to fit into the narrow value column of the panel");
    F.Tag(u"Baudrate")->SetEditText(u"9600");
    const TPoint Long = F.CellCenter(1, 3), Short = F.CellCenter(1, 4);
    MouseMessage(F.Insp, WM_MOUSEMOVE, Short);
    EXPECT_EQ(F.Insp->CellHintWindow(), nullptr);
    MouseMessage(F.Insp, WM_MOUSEMOVE, Long);
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    EXPECT_EQ(F.Insp->CellHintWindow()->Caption(), F.Tag(u"ComPort")->EditText());
    MouseMessage(F.Insp, WM_MOUSEMOVE, Short);
    EXPECT_EQ(F.Insp->CellHintWindow(), nullptr);
}

// A wrapped value that does not fit its cell shows in one line in its hint, running right from
// the cell; near the screen's right edge the hint ends at the cell's right edge instead.
TEST(InspectorGrid, AHintGivesAWrappedValueTheRoomItsCellLacks) {
    TInspectorForm F;
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovShowCellHints});
    TdaInspectorItem* Port = F.Tag(u"ComPort");
    Port->WordWrap = true;
    Port->SetEditText(u"a value much too long to fit into the narrow value column of the panel");
    const TRect Cell = F.Insp->CellRect(1, 3);
    MouseMessage(F.Insp, WM_MOUSEMOVE, F.CellCenter(1, 3));
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    const TRect Shown = F.Insp->CellHintWindow()->BoundsRect();
    const TPoint CellLeft = F.Insp->ClientToScreen(TPoint(Cell.Left, Cell.Top));
    EXPECT_GT(Shown.Width(), Cell.Width() + 40) << "one line, wider than the cell";
    EXPECT_EQ(Shown.Left, CellLeft.X - 1);
    EXPECT_EQ(Shown.Height(), Cell.Height() - 2);
    MouseMessage(F.Insp, WM_MOUSEMOVE, F.CellCenter(1, 4));

    // The same near the right edge of the screen.
    F.Form.SetLeft(Screen->Width() - F.Form.Width() + 10);
    MouseMessage(F.Insp, WM_MOUSEMOVE, F.CellCenter(1, 3));
    ASSERT_NE(F.Insp->CellHintWindow(), nullptr);
    const TRect Edge = F.Insp->CellHintWindow()->BoundsRect();
    const TPoint CellRight = F.Insp->ClientToScreen(TPoint(Cell.Right, Cell.Top));
    EXPECT_EQ(Edge.Right, CellRight.X - 1);
    EXPECT_EQ(Edge.Width(), Shown.Width());
}

// A wrapped hint one line high, narrowed by its handler, is drawn as a cell's text is: not
// broken at a word, it runs on to the hint's edge.
TEST(InspectorGrid, AOneLineWrappedHintRunsToItsEdgeLikeTheCellsText) {
    TInspectorForm F;
    F.Insp->SetOptions(F.Insp->Options() + TdaDataInspectorOptions{ovShowCellHints});
    TdaInspectorItem* Port = F.Tag(u"ComPort");
    Port->WordWrap = true;
    Port->SetEditText(u"ab WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    F.Insp->OnCreateHintWindow = [](TObject*, THintWindow*, TField*, const TRect&, bool&, int& MaxWidth, int&,
                                    bool&) { MaxWidth = 120; };
    F.Other->SetFocus();
    ProcessMessages();
    MouseMessage(F.Insp, WM_MOUSEMOVE, F.CellCenter(1, 3));
    THintWindow* H = F.Insp->CellHintWindow();
    ASSERT_NE(H, nullptr);
    auto Pic = GrabControl(H);
    const TColor Back = PixelOf(*Pic, Pic->Width() - 2, 1);
    int Ink = 0;
    for (int Y = 1; Y < Pic->Height() - 1; ++Y)
        for (int X = Pic->Width() / 2; X < Pic->Width() - 1; ++X)
            if (PixelOf(*Pic, X, Y) != Back) ++Ink;
    EXPECT_GT(Ink, 10) << "the long word shows on the hint's one line";
}

// Brackets count while hidden too (kept on purpose): one opened before the inspector shows and
// closed after it would otherwise leave the count unbalanced.
TEST(InspectorGrid, UpdateBracketsCountWhateverTheVisibility) {
    TInspectorForm F;
    F.Insp->SetVisible(false);
    F.Insp->BeginUpdate();
    F.Insp->SetVisible(true);
    F.Insp->BeginUpdate();
    EXPECT_EQ(F.Insp->UpdateCount(), 2);
    F.Insp->EndUpdate(true);
    F.Insp->EndUpdate(true);
    EXPECT_EQ(F.Insp->UpdateCount(), 0);
    F.Insp->EndUpdate(false); // never below 0
    EXPECT_EQ(F.Insp->UpdateCount(), 0);
    // Redrawing is on again: a value written now shows.
    F.Tag(u"CPU")->SetDisplayText(u"zz");
    F.Insp->Invalidate();
    F.Insp->BeginUpdate();
    F.Insp->EndUpdate(true);
    const int Before = F.Insp->UpdateCount();
    EXPECT_EQ(Before, 0);
}

// The automatic row height is measured in the inspector's font: a font changed later sizes the
// rows again, and a row with a height of its own keeps it.
TEST(InspectorGrid, AFontChangedLaterSizesTheRowsAgain) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCellHeight(40);
    const int Small = F.Insp->RowHeights(0);
    F.Insp->Font()->SetSize(20);
    TBitmap Probe(1, 1);
    Probe.Canvas()->Font()->Assign(F.Insp->Font());
    const int Large = Probe.Canvas()->TextHeight(u"0") + 3;
    ASSERT_GT(Large, Small);
    EXPECT_EQ(F.Insp->RowHeights(0), Large);
    EXPECT_EQ(F.Insp->RowHeights(F.Insp->GetRowByItem(F.Tag(u"Baudrate"))), Large);
    EXPECT_EQ(F.Insp->RowHeights(F.Insp->GetRowByItem(Cpu)), 40);
}

// The grid's own default row height set from outside clears the rows' heights; the rows are built
// again, so an item keeps its own height and the others the inspector's automatic one.
TEST(InspectorGrid, ARowKeepsItsItemsHeightWhenTheGridsDefaultHeightIsSet) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCellHeight(40);
    const int Row = F.Insp->GetRowByItem(Cpu);
    const int Auto = F.Insp->RowHeights(0);
    ASSERT_EQ(F.Insp->RowHeights(Row), 40);
    ASSERT_NE(Auto, 31);
    TCustomGrid* Grid = F.Insp;
    Grid->SetDefaultRowHeight(31);
    EXPECT_EQ(F.Insp->RowHeights(Row), 40);
    EXPECT_EQ(F.Insp->RowHeights(0), Auto);
    EXPECT_EQ(Grid->DefaultRowHeight(), Auto);
}

TEST(InspectorGrid, DataColumnsBelowOneAreOneAndSeveralShareTheWidth) {
    TInspectorForm F(false, 304, 120);
    ASSERT_EQ(F.Insp->ClientWidth(), 300);
    F.Insp->SetDataColumns(0);
    EXPECT_EQ(F.Insp->DataColumns(), 1);
    EXPECT_EQ(F.Insp->ColCount(), 2);
    F.Insp->SetDataColumns(3);
    EXPECT_EQ(F.Insp->ColWidths(1), 66);
    EXPECT_EQ(F.Insp->ColWidths(3), 66);
    EXPECT_EQ(F.Insp->ColWidths(0), 102);
    F.Insp->SetCaptionWidth(5);
    EXPECT_EQ(F.Insp->CaptionWidth(), 10);
}

TEST(InspectorGrid, TheSharedHookGoesOnlyWithTheInspectorThatInstalledIt) {
    TInspectorForm F;
    auto* Second = new TdaDataInspector(&F.Form);
    Second->SetParent(&F.Form);
    Second->SetBounds(100, 170, 100, 40);
    Second->Items()->Add()->SetCaption(u"x");
    Second->ApplySettings();
    F.Insp->SetFocus();
    ProcessMessages();
    const HHOOK H = TdaDataInspector::KeyboardHookHandle();
    ASSERT_NE(H, 0u);
    // Another inspector going away leaves the focused one its hook.
    delete Second;
    EXPECT_EQ(TdaDataInspector::KeyboardHookHandle(), H);
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Insp->Row(), 1);
    // The installer losing the focus removes it; the last inspector going takes it too.
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(TdaDataInspector::KeyboardHookHandle(), 0u);
    F.Insp->SetFocus();
    ProcessMessages();
    ASSERT_NE(TdaDataInspector::KeyboardHookHandle(), 0u);
    delete F.Insp;
    EXPECT_EQ(TdaDataInspector::KeyboardHookHandle(), 0u);
}

namespace {
struct TThemeScope {
    explicit TThemeScope(bool On) : FOld(IsThemeActive()) { SetThemeActive(On); }
    ~TThemeScope() { SetThemeActive(FOld); }
    bool FOld;
};
} // namespace

TEST(InspectorGrid, CheckBoxesAndExpandButtonsTakeTheThemeWhenThemesAreOn) {
    TThemeScope Themes(true);
    TInspectorForm F;
    auto MakeBox = [](TdaInspectorItem* It, const char16_t* Value) {
        It->PickList()->Items()->Add(u"on");
        It->PickList()->Items()->Add(u"off");
        It->PickList()->DisplayAsCheckbox = true;
        It->SetEditText(Value);
    };
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    TdaInspectorItem* Com = F.Tag(u"ComPort");
    MakeBox(Cpu, u"on");
    MakeBox(Com, u"off");
    Com->Enabled = false;
    TdaInspectorItem* Baud = F.Tag(u"Baudrate");
    Baud->Items()->Add()->SetCaption(u"Parity");
    F.Insp->ApplySettings();
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    // The themed box is the 13-pixel square in the middle of the check-box rectangle.
    auto Corner = [&](TdaInspectorItem* It, TBitmap& Pic) {
        const TRect B = F.Insp->GetCheckBoxRect(F.Insp->CellRect(1, F.Insp->GetRowByItem(It)));
        return RgbOf(Pic, 2 + B.Left + 2, 2 + B.Top); // the client edge is 2 pixels
    };
    auto Grab = [&] {
        F.Insp->Invalidate();
        return GrabControl(F.Insp);
    };
    auto Pic = Grab();
    EXPECT_EQ(Corner(Cpu, *Pic), 0x707070u);
    EXPECT_EQ(Corner(Com, *Pic), 0xBCBCBCu) << "a disabled item's box is drawn disabled";
    const TPoint Btn = Baud->ButtonPoint;
    EXPECT_EQ(RgbOf(*Pic, 2 + Btn.X - 3, 2 + Btn.Y), 0x8C8C8Cu) << "the closed tree glyph";
    Keep(*Pic, "inspector_themed");

    // The mouse over the current column's box lights it, and leaving the cell puts it out.
    const TRect Cell = F.Insp->CellRect(1, F.Insp->Row());
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{Cell.Left + 30, (Cell.Top + Cell.Bottom) / 2});
    EXPECT_EQ(F.Insp->HotCell(), (TGridCoord{1, F.Insp->Row()}));
    EXPECT_EQ(Corner(Cpu, *Grab()), 0xFF9933u);
    MouseMessage(F.Insp, WM_MOUSEMOVE, TPoint{20, (Cell.Top + Cell.Bottom) / 2});
    EXPECT_EQ(F.Insp->HotCell(), (TGridCoord{-1, -1}));
    EXPECT_EQ(Corner(Cpu, *Grab()), 0x707070u);

    // DisableThemes keeps the classic look: a sunken box and a black square button.
    F.Insp->DisableThemes = true;
    Pic = Grab();
    const TRect B = F.Insp->GetCheckBoxRect(F.Insp->CellRect(1, F.Insp->Row()));
    EXPECT_EQ(PixelOf(*Pic, 2 + B.Left + 2, 2 + B.Top), ColorToRGB(clBtnShadow));
    EXPECT_EQ(PixelOf(*Pic, 2 + Btn.X - 5, 2 + Btn.Y - 4), clBlack);
}

TEST(InspectorGrid, ACustomControlShowsItsOwnImageInItsCellWhileAnotherRowIsEdited) {
    TInspectorForm F;
    // A yellow panel's image shows in the cell of the item it serves.
    auto* Swatch = new TPanel(&F.Form);
    Swatch->SetColor(clYellow);
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCustomControl(Swatch);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"ComPort"));
    ProcessMessages();
    auto Yellow = [&] {
        F.Insp->Invalidate();
        auto Pic = GrabControl(F.Insp);
        const TRect R = F.Insp->CellRect(1, F.Insp->GetRowByItem(Cpu));
        int N = 0;
        for (int Y = R.Top; Y < R.Bottom; ++Y)
            for (int X = R.Left; X < R.Right; ++X)
                if (RgbOf(*Pic, X + 2, Y + 2) == 0x00FFFF) ++N;
        return double(N) / (R.Width() * R.Height());
    };
    // The hidden control paints its image into its cell.
    EXPECT_GT(Yellow(), 0.5);
    EXPECT_FALSE(Swatch->Visible());
    // A control that does not always paint leaves the cell to the item's text.
    Cpu->CustomControlAlwaysPaints = false;
    EXPECT_EQ(Yellow(), 0.0);
    Cpu->CustomControlAlwaysPaints = true;

    // An edit shows the item's text; it paints its picture on the cell's own colours.
    auto* Edit = new TdaDBEdit(&F.Form);
    Cpu->SetEditText(u"mega");
    Cpu->SetCustomControl(Edit);
    F.Insp->Invalidate();
    GrabControl(F.Insp);
    EXPECT_FALSE(Edit->Visible());
    EXPECT_EQ(Edit->Text(), u"mega");

    // On its own row the control itself edits the cell.
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    EXPECT_TRUE(Edit->Visible());
    EXPECT_TRUE(Edit->Focused());
    const TRect R = F.Insp->CellRect(1, F.Insp->Row());
    EXPECT_EQ(Edit->BoundsRect(), TRect(R.Left + 1, R.Top, R.Right - 1, R.Bottom - 1));
    Edit->SelectAll();
    F.Type(u"tiny");
    F.Key(VK_DOWN);
    EXPECT_EQ(Cpu->EditText(), u"tiny");
    EXPECT_FALSE(Edit->Visible());
    Keep(*GrabControl(F.Insp), "inspector_custom_control");

    // Let go, the control goes back to its form and the row is edited by the inspector again.
    ASSERT_EQ(Edit->Parent(), F.Insp);
    Cpu->SetCustomControl(nullptr);
    EXPECT_EQ(Edit->Parent(), &F.Form);
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    EXPECT_FALSE(Edit->Visible());
    EXPECT_TRUE(F.Insp->InplaceEditor() && F.Insp->InplaceEditor()->Shown());
}

// The in-place editor holding the focus on a row that no longer uses it goes at the next click,
// even one on the row's own caption (which otherwise leaves the focus where it is).
TEST(InspectorGrid, AClickHidesTheEditorOfARowThatNoLongerUsesIt) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetEditText(u"atmega328");
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    ASSERT_TRUE(F.Insp->InplaceEditor()->Shown());
    ASSERT_TRUE(F.Insp->InplaceEditor()->Focused());
    Cpu->DisableDefaultEditor = true;
    ClickMessages(F.Insp, F.CellCenter(0, F.Insp->Row()));
    ProcessMessages();
    EXPECT_FALSE(F.Insp->InplaceEditor()->Shown());
    EXPECT_TRUE(F.Insp->Focused());
    EXPECT_EQ(F.Insp->ActiveItem(), Cpu);
    EXPECT_EQ(Cpu->EditText(), u"atmega328");
}

// A control that edits a row stands flat in its cell, in the inspector's font (which it goes on
// following), with its whole text selected once it shows; a memo keeps its caret.
TEST(InspectorGrid, ACustomEditorIsFlatInTheInspectorsFontWithItsTextSelected) {
    TInspectorForm F;
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    TdaInspectorItem* Port = F.Tag(u"ComPort");
    Cpu->SetEditText(u"atmega328");
    Port->SetEditText(u"COM3");
    auto* Edit = new TEdit(&F.Form);
    Edit->SetAutoSelect(false); // the selection is the inspector's doing, not the edit's own
    auto* Memo = new TMemo(&F.Form);
    Memo->SetAutoSelect(false);
    Cpu->SetCustomControl(Edit);
    Port->SetCustomControl(Memo);
    F.Insp->Font()->SetName(u"Tahoma");
    F.Insp->Font()->SetSize(11);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), Edit);
    EXPECT_EQ(Edit->Text(), u"atmega328");
    EXPECT_EQ(Edit->SelStart(), 0);
    EXPECT_EQ(Edit->SelLength(), 9);
    EXPECT_FALSE(Edit->Ctl3D());
    EXPECT_FALSE(Edit->TabStop());
    EXPECT_TRUE(Edit->ParentFont());
    EXPECT_EQ(Edit->Font()->Name(), u"Tahoma");
    F.Insp->Font()->SetSize(13);
    EXPECT_EQ(Edit->Font()->Size(), 13);

    F.Insp->SetActiveItem(Port);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), Memo);
    EXPECT_EQ(Memo->Text(), u"COM3");
    EXPECT_EQ(Memo->SelLength(), 0);
    EXPECT_FALSE(Memo->Ctl3D());
}

// A press on a cell whose editor holds controls of its own is a click on the control under the
// mouse; a press on the rest of the editor goes to the editor.
TEST(InspectorGrid, APressOnACustomEditorsControlClicksIt) {
    TInspectorForm F;
    auto* Panel = new TPanel(&F.Form);
    Panel->SetBevelOuter(bvNone);
    auto* Pick = new TButton(Panel);
    Pick->SetParent(Panel);
    Pick->SetBounds(2, 0, 24, 12);
    int Clicks = 0;
    Pick->OnClick = [&](TObject*) { ++Clicks; };
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    Cpu->SetCustomControl(Panel);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(F.Tag(u"ComPort"));
    ProcessMessages();
    const TRect R = F.Insp->CellRect(1, F.Insp->GetRowByItem(Cpu));
    // The editor stands one pixel in from the cell's left: the button's middle.
    ClickMessages(F.Insp, TPoint{R.Left + 1 + 2 + 12, R.Top + 6});
    ProcessMessages();
    EXPECT_EQ(F.Insp->ActiveItem(), Cpu);
    EXPECT_EQ(Clicks, 1);
    // Right of the button: the panel itself, no click.
    ClickMessages(F.Insp, TPoint{R.Left + 60, R.Top + 6});
    ProcessMessages();
    EXPECT_EQ(Clicks, 1);
}

// Scrolling the current row out of view and back takes its editor along: hidden with the focus
// back on the inspector, then shown and focused again, the inspector keeping its tab stop.
TEST(InspectorGrid, ScrollingTakesTheCurrentRowsEditorAlong) {
    TInspectorForm F(true, 284, 60);
    TdaInspectorItem* Baud = F.Tag(u"Baudrate");
    Baud->PickList()->Items()->Add(u"Slow\t9600");
    Baud->PickList()->MapList = true;
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Baud);
    ProcessMessages();
    TdaInspectorComboBox* Combo = F.Insp->DefaultCombo();
    ASSERT_NE(Combo, nullptr);
    ASSERT_TRUE(Combo->Focused());
    auto Scroll = [&](int Code) {
        SendMessage(F.Insp->Handle(), WM_VSCROLL, MAKEWPARAM(Code, 0), 0);
        ProcessMessages();
    };
    Scroll(SB_TOP);
    ASSERT_GT(F.Insp->GetRowByItem(Baud), F.Insp->TopRow() + 1) << "the rows must not all fit";
    EXPECT_FALSE(Combo->Visible());
    EXPECT_TRUE(F.Insp->Focused());
    Scroll(SB_BOTTOM);
    EXPECT_TRUE(Combo->Visible());
    EXPECT_TRUE(Combo->Focused());
    EXPECT_TRUE(F.Insp->TabStop());
}

// A derived inspector that makes its own shared editors and hint windows and sees every editor
// choice.
class TOwnEditorsInspector : public TdaDataInspector {
public:
    using TdaDataInspector::TdaDataInspector;
    struct TCombo : TdaInspectorComboBox {
        using TdaInspectorComboBox::TdaInspectorComboBox;
    };
    struct TPicker : TdaDBDateTimePicker {
        using TdaDBDateTimePicker::TdaDBDateTimePicker;
    };
    struct THint : TdaInspectorHintWindow {
        using TdaInspectorHintWindow::TdaInspectorHintWindow;
    };
    int Choices = 0, CreatedEvents = 0, HintEvents = 0, RowChecks = 0;
    mutable int CanvasReads = 0;
    bool RefuseEditors = false;
    TCanvas* Canvas() const override {
        ++CanvasReads;
        return TdaDataInspector::Canvas();
    }

protected:
    TdaInspectorComboBox* CreateDefaultCombo() override { return new TCombo(this); }
    TdaDBDateTimePicker* CreateDateTimePicker() override { return new TPicker(this); }
    TdaInspectorHintWindow* CreateHintWindow(TFont* AFont) override {
        auto* W = new THint(this);
        W->Font()->Assign(AFont);
        return W;
    }
    void DoCreateDefaultCombo(TWinControl* Combo) override {
        ++CreatedEvents;
        TdaDataInspector::DoCreateDefaultCombo(Combo);
    }
    void DoCreateDateTimePicker(TWinControl* Picker) override {
        ++CreatedEvents;
        TdaDataInspector::DoCreateDateTimePicker(Picker);
    }
    void DoCreateHintWindow(THintWindow* HintWindow, TField* AField, const TRect& R, bool& WordWrap,
                            int& MaxWidth, int& MaxHeight, bool& DoDefault) override {
        ++HintEvents;
        TdaDataInspector::DoCreateHintWindow(HintWindow, AField, R, WordWrap, MaxWidth, MaxHeight, DoDefault);
    }
    void BeforeRowCountCheck() override { ++RowChecks; }
    void DoCalcCustomEdit(TdaInspectorItem* Item, TWinControl* CustomEdit, bool& AllowCustomEdit) override {
        ++Choices;
        TdaDataInspector::DoCalcCustomEdit(Item, CustomEdit, AllowCustomEdit);
        if (RefuseEditors) AllowCustomEdit = false;
    }
};

TEST(InspectorGrid, ADerivedInspectorMakesItsOwnComboPickerAndHintWindow) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 320, 240);
    auto* I = new TOwnEditorsInspector(&Form);
    I->SetParent(&Form);
    I->SetBounds(0, 0, 284, 160);
    AddIdeItems(I);
    Form.Show();
    I->HandleNeeded();
    I->ApplySettings();
    ProcessMessages();
    int Events = 0;
    I->OnCreateDefaultCombo = [&](TObject*, TWinControl*) { ++Events; };
    I->OnCreateDateTimePicker = [&](TObject*, TWinControl*) { ++Events; };
    TdaInspectorItem* Baud = I->GetItemByTagString(u"Baudrate");
    Baud->PickList()->Items()->Add(u"9600");
    Baud->PickList()->Items()->Add(u"115200");
    I->SetFocus();
    I->SetActiveItem(Baud);
    ProcessMessages();
    EXPECT_NE(dynamic_cast<TOwnEditorsInspector::TCombo*>(I->DefaultCombo()), nullptr);
    EXPECT_EQ(I->CurrentCustomEdit(), I->DefaultCombo());
    EXPECT_GT(I->Choices, 0);
    EXPECT_NE(dynamic_cast<TOwnEditorsInspector::TPicker*>(I->DefaultDateTimePicker()), nullptr);
    EXPECT_EQ(I->CreatedEvents, 2);
    EXPECT_EQ(Events, 2) << "the events still fire through the makers";

    // The choice hook can refuse the combo: the row then has no custom editor.
    I->SetActiveItem(I->GetItemByTagString(u"CPU"));
    ProcessMessages();
    I->RefuseEditors = true;
    I->SetActiveItem(Baud);
    ProcessMessages();
    EXPECT_EQ(I->CurrentCustomEdit(), nullptr);

    I->SetOptions(I->Options() + TdaDataInspectorOptions{ovShowCellHints});
    TdaInspectorItem* Port = I->GetItemByTagString(u"ComPort");
    Port->SetEditText(u"a value much too long to fit into the narrow value column of the panel");
    const TRect R = I->CellRect(1, I->GetRowByItem(Port));
    MouseMessage(I, WM_MOUSEMOVE, TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    ASSERT_NE(I->CellHintWindow(), nullptr);
    EXPECT_NE(dynamic_cast<TOwnEditorsInspector::THint*>(I->CellHintWindow()), nullptr);
    EXPECT_EQ(I->HintEvents, 1);

    // A paint runs the hook before the rows are counted, and a cell handler that draws on the
    // inspector's canvas gets the derived one's.
    I->RowChecks = 0;
    TdaDataInspector* Base = I;
    Base->OnDrawDataCell = [&](TObject*, TdaInspectorItem*, bool, TRect, bool&) { Base->Canvas(); };
    const int Reads = I->CanvasReads;
    I->Repaint();
    ProcessMessages();
    EXPECT_GT(I->RowChecks, 0);
    EXPECT_GT(I->CanvasReads, Reads);
}

// The combo is shared by all rows: each row shows its own button glyph, and none of another row.
TEST(InspectorGrid, TheSharedComboTakesEachRowsButtonGlyph) {
    TInspectorForm F;
    TdaInspectorItem* Baud = F.Tag(u"Baudrate");
    TdaInspectorItem* Cpu = F.Tag(u"CPU");
    for (TdaInspectorItem* It : {Baud, Cpu}) {
        It->PickList()->Items()->Add(u"a");
        It->PickList()->Items()->Add(u"b");
    }
    TBitmap Glyph;
    Glyph.SetSize(5, 3);
    Glyph.Canvas()->Brush()->SetColor(clRed);
    Glyph.Canvas()->FillRect(TRect(0, 0, 5, 3));
    Baud->PickList()->SetButtonGlyph(&Glyph);
    F.Insp->SetFocus();
    F.Insp->SetActiveItem(Baud);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), F.Insp->DefaultCombo());
    EXPECT_EQ(F.Insp->DefaultCombo()->ButtonGlyph()->Width(), 5);
    EXPECT_EQ(F.Insp->DefaultCombo()->ButtonGlyph()->Canvas()->Pixels(2, 1), clRed);
    F.Insp->SetActiveItem(Cpu);
    ProcessMessages();
    ASSERT_EQ(F.Insp->CurrentCustomEdit(), F.Insp->DefaultCombo());
    EXPECT_TRUE(F.Insp->DefaultCombo()->ButtonGlyph()->Empty());
}
