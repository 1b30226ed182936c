// List boxes: clicks and keys pass through WindowProc, select and fire OnClick; owner-drawn
// items are painted by OnDrawItem on the list box's canvas; the window scroll bar follows.
#include "StdCtrlsTestSupport.h"
#include "support/PictureCompare.h"

#include <set>

namespace {

// Each act stands for one mouse click or key press in the parameterised test; for laDown a nonzero
// paired number holds Shift down.
enum TListAct { laClick, laShiftClick, laCtrlClick, laDown, laUp, laHome, laEnd, laSpace, laTypeC };

// One scripted case: the starting index (-1 sets none), the acts with their item numbers, then the
// expected item index, the selected set and how many OnClick calls should fire.
struct TListCase {
    const char* Name;
    bool MultiSelect;
    int StartIndex;
    std::vector<std::pair<TListAct, int>> Acts; // the item clicked, for clicks
    int ItemIndex;
    std::set<int> Selected;
    int Clicks;
};

// For example, "ShiftDownExtends" clicks item 2, then presses Shift+Down to reach 3, selecting {2,
// 3} with two OnClick calls; "DownAtTheEndStays" starts on 9, the last of ten items, so Down moves
// nothing and fires no OnClick.
const TListCase ListCases[] = {
    {"ClickSelects", false, -1, {{laClick, 3}}, 3, {3}, 1},
    {"EveryClickTells", false, -1, {{laClick, 3}, {laClick, 3}}, 3, {3}, 2},
    {"DownMovesOn", false, 3, {{laDown, 0}}, 4, {4}, 1},
    {"DownAtTheEndStays", false, 9, {{laDown, 0}}, 9, {9}, 0},
    {"UpFromNothingTakesTheFirst", false, -1, {{laUp, 0}}, 0, {0}, 1},
    {"EndAndHome", false, 4, {{laEnd, 0}, {laHome, 0}}, 0, {0}, 2},
    {"TypedLetterChooses", false, 0, {{laTypeC, 0}}, 2, {2}, 1},
    {"ShiftClickExtends", true, -1, {{laClick, 1}, {laShiftClick, 4}}, 4, {1, 2, 3, 4}, 2},
    {"CtrlClickAdds", true, -1, {{laClick, 1}, {laCtrlClick, 3}}, 3, {1, 3}, 2},
    {"ShiftDownExtends", true, -1, {{laClick, 2}, {laDown, 1}}, 3, {2, 3}, 2},
};

class ListInput : public TFormFixture, public ::testing::WithParamInterface<TListCase> {};

// Builds a list box at 10,10 sized 150 by 200 whose items cycle through five names with their
// index appended, so item 7 reads "charlie 7" and item 3 reads "delta 3".
TListBox* MakeList(TForm* Form, int Count = 10) {
    auto* L = new TListBox(Form);
    L->SetParent(Form);
    L->SetBounds(10, 10, 150, 200);
    static const char16_t* Names[] = {u"alpha", u"beta", u"charlie", u"delta", u"echo"};
    for (int I = 0; I < Count; ++I)
        L->Items()->Add(String(Names[I % 5]) + u" " + IntToStr(I));
    return L;
}

} // namespace

TEST_P(ListInput, SelectsAndFiresOnClick) {
    const TListCase& C = GetParam();
    TListBox* L = MakeList(Form);
    L->SetMultiSelect(C.MultiSelect);
    // A negative start leaves the list with no item selected before the acts run.
    if (C.StartIndex >= 0) L->SetItemIndex(C.StartIndex);
    int Clicks = 0;
    L->OnClick = [&](TObject*) { ++Clicks; };
    Form->Show();
    L->SetFocus();
    TMessageLog Log(L);
    const int H = L->ItemHeight();
    for (auto [Act, Item] : C.Acts) {
        // The point sits mid-row at x 20, so with an item height of 16, item 3 gives y 3*16+8 =
        // 56.
        const TPoint P{20, Item * H + H / 2};
        switch (Act) {
        case laClick:
            Click(L, P);
            break;
        case laShiftClick:
            Click(L, P, Qt::LeftButton, Qt::ShiftModifier);
            break;
        case laCtrlClick:
            Click(L, P, Qt::LeftButton, Qt::ControlModifier);
            break;
        case laDown:
            // The paired number chooses the modifier: 0 presses plain Down, any other value
            // presses Shift+Down to extend a multi-select range.
            PressKey(L, Qt::Key_Down, Item ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case laUp:
            PressKey(L, Qt::Key_Up);
            break;
        case laHome:
            PressKey(L, Qt::Key_Home);
            break;
        case laEnd:
            PressKey(L, Qt::Key_End);
            break;
        case laSpace:
            PressKey(L, Qt::Key_Space, Qt::NoModifier, " ");
            break;
        case laTypeC:
            PressKey(L, Qt::Key_C, Qt::NoModifier, "c");
            break;
        }
    }
    EXPECT_EQ(L->ItemIndex(), C.ItemIndex);
    std::set<int> Selected;
    for (int I = 0; I < L->Count(); ++I)
        if (L->Selected(I)) Selected.insert(I);
    EXPECT_EQ(Selected, C.Selected);
    EXPECT_EQ(Clicks, C.Clicks);
    if (C.MultiSelect) {
        // SelCount is checked only for multi-select lists, where it must equal the size of the
        // expected set.
        EXPECT_EQ(L->SelCount(), static_cast<int>(C.Selected.size()));
    }
    // Through the window procedure, and back as LBN_SELCHANGE.
    EXPECT_EQ(Log.Of(WM_LBUTTONDOWN).size() + Log.Of(WM_KEYDOWN).size(), C.Acts.size());
    // Each act is exactly one button-down or key-down message, and each OnClick must arrive
    // together with one CN_COMMAND whose high word is LBN_SELCHANGE, so the two counts match.
    std::size_t Notified = 0;
    for (const TMessage& M : Log.Of(CN_COMMAND))
        if (HIWORD(M.WParam) == LBN_SELCHANGE) ++Notified;
    EXPECT_EQ(static_cast<int>(Notified), C.Clicks);
}

// Each instance is named after its case's Name field.
INSTANTIATE_TEST_SUITE_P(ListBoxes, ListInput, ::testing::ValuesIn(ListCases),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(TFormFixture, ListBoxCodeSelectsSilentlyAndDoubleClicksTell) {
    TListBox* L = MakeList(Form);
    int Clicks = 0, DoubleClicks = 0;
    L->OnClick = [&](TObject*) { ++Clicks; };
    L->OnDblClick = [&](TObject*) { ++DoubleClicks; };
    // Setting the index from code selects the item but fires no OnClick.
    L->SetItemIndex(2);
    EXPECT_TRUE(L->Selected(2));
    EXPECT_EQ(L->Perform(LB_GETCURSEL), 2);
    EXPECT_EQ(Clicks, 0);
    L->SetItemIndex(99); // outside: none
    EXPECT_EQ(L->ItemIndex(), -1);
    // The list holds items 0 to 9, so asking about item 10 throws instead of returning false.
    EXPECT_THROW(L->Selected(10), EListError);
    Form->Show();
    const int H = L->ItemHeight();
    // y of H+2 falls in the second row, so the click selects item 1.
    Click(L, {20, H + 2});
    // The double-click event follows a full click, so OnClick stays at one and OnDblClick reaches
    // one.
    SendMouse(L, QEvent::MouseButtonDblClick, {20, H + 2});
    SendMouse(L, QEvent::MouseButtonRelease, {20, H + 2});
    EXPECT_EQ(Clicks, 1);
    EXPECT_EQ(DoubleClicks, 1);
    EXPECT_EQ(L->ItemIndex(), 1);
    // Deleting the selected item leaves none selected; items after it move up.
    L->SetItemIndex(4);
    L->Items()->Delete(4);
    EXPECT_EQ(L->ItemIndex(), -1);
    L->SetItemIndex(5);
    // With item 5 selected, deleting item 0 moves every later item up one, so the selection
    // follows to index 4.
    L->Items()->Delete(0);
    EXPECT_EQ(L->ItemIndex(), 4);
}

TEST_F(TFormFixture, ItemsInsertedAtOnceLeaveWhatInsertingThemOneByOneLeaves) {
    // Two lists alike, the selection on their fourth item: items go in at the top, in the middle
    // and at the end, at once in one and one by one in the other.
    TListBox* AtOnce = MakeList(Form, 6);
    TListBox* OneByOne = MakeList(Form, 6);
    OneByOne->SetLeft(170);
    Form->Show();
    for (TListBox* L : {AtOnce, OneByOne})
        L->SetItemIndex(3);
    const std::vector<String> Texts = {u"new 0", u"new 1", u"new 2"};
    // Traced from six items with index 3: inserting three at 0 moves the index to 6 (nine items),
    // at 5 to 9 (twelve), and at 12, the end, leaves it at 9 with fifteen items.
    for (int Index : {0, 5, 12}) {
        AtOnce->InsertItems(Index, Texts);
        for (std::size_t I = 0; I < Texts.size(); ++I)
            OneByOne->Items()->Insert(Index + int(I), Texts[I]);
    }
    // An empty insert changes nothing, so the count stays 15.
    AtOnce->InsertItems(2, {});
    ASSERT_EQ(AtOnce->Count(), 15);
    EXPECT_EQ(AtOnce->Items()->Text(), OneByOne->Items()->Text());
    EXPECT_EQ(AtOnce->ItemIndex(), 9);
    EXPECT_EQ(AtOnce->Items()->Strings(AtOnce->ItemIndex()), u"delta 3");
    EXPECT_EQ(OneByOne->ItemIndex(), 9);
    // 16 exceeds the count of 15 and -1 is negative; both throw and leave the list untouched.
    EXPECT_THROW(AtOnce->InsertItems(16, Texts), EListError);
    EXPECT_THROW(AtOnce->InsertItems(-1, Texts), EListError);
    EXPECT_EQ(AtOnce->Count(), 15);
    EXPECT_TRUE(SameAsAFullRepaint(Form, "list-insert-items"));
}

TEST_F(TFormFixture, OwnerDrawnItemsArePaintedByOnDrawItem) {
    auto* L = new TListBox(Form);
    L->SetParent(Form);
    L->SetBounds(10, 10, 120, 120);
    L->SetStyle(lbOwnerDrawFixed);
    L->SetItemHeight(20);
    for (int I = 0; I < 5; ++I)
        L->Items()->Add(u"item " + IntToStr(I));
    const TColor Colors[] = {clRed, clLime, clBlue, clYellow, clAqua};
    std::vector<std::pair<int, TOwnerDrawState>> Drawn;
    L->OnDrawItem = [&](TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
        auto* Box = static_cast<TListBox*>(Control);
        Drawn.push_back({Index, State});
        TCanvas* C = Box->Canvas();
        // Selected items keep the highlight colour the list box set.
        if (!State.Contains(odSelected)) C->Brush()->SetColor(Colors[Index]);
        C->FillRect(Rect);
        C->Brush()->SetStyle(bsClear);
        C->TextOut(Rect.Left + 2, Rect.Top + 2, Box->Items()->Strings(Index));
    };
    L->SetItemIndex(1);
    Form->Show();
    L->SetFocus();
    // Drawn is cleared so that only the draws caused by the grab are checked below.
    Drawn.clear();
    const QImage Image = Grab(L);
    // Each item in its rectangle, the selected one in the highlight colour.
    for (int I = 0; I < 5; ++I) {
        const TRect R = L->ItemRect(I);
        EXPECT_EQ(R, Bounds(0, I * 20, L->ClientWidth(), 20));
        const TColor Want = I == 1 ? clHighlight : Colors[I];
        // The grab includes the list's 2-pixel border, hence the added 2; the sample sits near
        // each row's right end at mid-height, away from the text.
        EXPECT_EQ(PixelAt(Image, 2 + R.Right - 4, 2 + R.Top + 10), static_cast<TColor>(ColorToRGB(Want)))
            << I;
    }
    ASSERT_FALSE(Drawn.empty());
    bool SawFocused = false;
    for (auto& [Index, State] : Drawn) {
        // Only item 1 is drawn as selected, and at least one of its draws must also carry the
        // focused state.
        EXPECT_EQ(State.Contains(odSelected), Index == 1);
        SawFocused = SawFocused || (Index == 1 && State.Contains(odFocused));
    }
    EXPECT_TRUE(SawFocused);
    TTempFolder Folder;
    SaveGrab(L, Folder, "listbox-owner-drawn.png");
    // Variable heights come from OnMeasureItem.
    L->OnMeasureItem = [](TWinControl*, int Index, int& Height) { Height = 10 + Index * 5; };
    L->SetStyle(lbOwnerDrawVariable);
    EXPECT_EQ(L->ItemRect(2), Bounds(0, 10 + 15, L->ClientWidth(), 20));
    EXPECT_EQ(L->ItemAtPos({5, 26}, true), 2);
}

TEST_F(TFormFixture, ListBoxScrollBarAndGeometry) {
    TListBox* L = MakeList(Form, 3);
    Form->Show();
    // Few items: no bar; below them is Count, or no item.
    EXPECT_EQ(L->ClientWidth(), 150 - 4);
    // With Outside false a point below the last item maps to Count, which is 3 here; with true it
    // maps to -1.
    EXPECT_EQ(L->ItemAtPos({5, 3 * L->ItemHeight() + 5}, false), 3);
    EXPECT_EQ(L->ItemAtPos({5, 3 * L->ItemHeight() + 5}, true), -1);
    for (int I = 3; I < 50; ++I)
        L->Items()->Add(u"more " + IntToStr(I));
    // Fifty items overflow the box, so the vertical bar takes its width from the client area.
    EXPECT_EQ(L->ClientWidth(), 150 - 4 - GetSystemMetrics(SM_CXVSCROLL));
    const int H = L->ItemHeight();
    // Visible counts whole rows only, and a page down moves the top index by exactly that many.
    const int Visible = L->ClientHeight() / H;
    EXPECT_EQ(L->ItemAtPos(L->ItemRect(5).TopLeft(), true), 5);
    EXPECT_EQ(L->ItemAtPos({5, L->ClientHeight() + 50}, true), -1);
    // The user's page down on the bar.
    SendMessage(L->WindowHandle(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(L->TopIndex(), Visible);
    EXPECT_EQ(GetScrollPos(L->WindowHandle(), SB_VERT), Visible);
    EXPECT_EQ(L->ItemRect(Visible).Top, 0);
    // Its arrow, clicked.
    Click(L, {L->ClientWidth() + 8, L->ClientHeight() - 4});
    EXPECT_EQ(L->TopIndex(), Visible + 1);
    // End shows the last item at the bottom.
    L->SetFocus();
    PressKey(L, Qt::Key_End);
    EXPECT_EQ(L->ItemIndex(), 49);
    // End selects item 49 and scrolls just far enough to show it in the last visible row.
    EXPECT_EQ(L->TopIndex(), 50 - Visible);
    // The wheel scrolls.
    const int Top = L->TopIndex();
    // A wheel delta of 120 upward scrolls the list three items back.
    QWheelEvent Wheel(QPointF(20, 20), QPointF(WindowOf(L)->mapToGlobal(QPoint(20, 20))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(WindowOf(L), &Wheel);
    EXPECT_EQ(L->TopIndex(), Top - 3);
}

TEST(ListBoxes, SortedItemsAndColumns) {
    TForm Form(nullptr);
    auto* L = new TListBox(&Form);
    L->SetParent(&Form);
    L->SetSorted(true);
    for (const char16_t* S : {u"delta", u"Alpha", u"charlie", u"bravo"})
        L->Items()->Add(S);
    // Sorting ignores case, so "Alpha" comes before "bravo"; IndexOf also ignores case.
    EXPECT_EQ(U8(L->Items()->CommaText()), "Alpha,bravo,charlie,delta");
    EXPECT_EQ(L->Items()->IndexOf(u"CHARLIE"), 2);
    // Columns: the items run down and on to the next column.
    L->SetSorted(false);
    L->Clear();
    // The height holds five rows plus the 4-pixel border plus the horizontal bar, so each column
    // holds five items; a client width of 200 split into two columns gives 100 pixels per column.
    L->SetBounds(0, 0, 204, L->ItemHeight() * 5 + 4 + GetSystemMetrics(SM_CYHSCROLL));
    L->SetColumns(2);
    for (int I = 0; I < 20; ++I)
        L->Items()->Add(IntToStr(I));
    Form.Show();
    EXPECT_EQ(L->ClientHeight(), L->ItemHeight() * 5);
    // Item 5 is the first item of the second column, and item 7 sits two rows down it.
    EXPECT_EQ(L->ItemRect(5), Bounds(100, 0, 100, L->ItemHeight()));
    EXPECT_EQ(L->ItemRect(7).Top, 2 * L->ItemHeight());
    // One line right scrolls by a whole column, so the top index jumps by five rows, to 5.
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(L->TopIndex(), 5);
    EXPECT_EQ(L->ItemRect(5).Left, 0);
}

TEST_F(TFormFixture, ItemsFollowTheFontsLineHeight) {
    TListBox* L = MakeList(Form);
    Form->Show();
    const int Small = L->ItemHeight();
    const int Height = L->Font()->Height();
    EXPECT_EQ(L->ItemRect(2).Top, 2 * Small);
    L->Font()->SetHeight(-30);
    const int Large = L->ItemHeight();
    EXPECT_GT(Large, Small + 10);
    EXPECT_EQ(L->ItemRect(2).Top, 2 * Large);
    L->Font()->SetHeight(Height);
    EXPECT_EQ(L->ItemHeight(), Small);
    // Ten items of the small font fit in a box made for ten.
    L->SetBounds(0, 0, 100, 10 * Small + 4);
    L->SetTopIndex(5);
    EXPECT_EQ(L->TopIndex(), 0);
}

TEST_F(TFormFixture, AScrollWidthWiderThanTheListScrollsItSideways) {
    TListBox* L = MakeList(Form, 3);
    Form->Show();
    const int Client = L->ClientWidth(), Rows = L->ClientHeight();
    // No wider than the client: no bar.
    L->SetScrollWidth(Client);
    EXPECT_EQ(L->ClientHeight(), Rows);
    EXPECT_EQ(L->ItemRect(1), Bounds(0, L->ItemHeight(), Client, L->ItemHeight()));
    // Wider: a bar below the items, and the items as wide as the scroll width.
    L->SetScrollWidth(Client + 100);
    EXPECT_EQ(L->ClientHeight(), Rows - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(L->ClientWidth(), Client);
    EXPECT_EQ(L->ItemRect(1), Bounds(0, L->ItemHeight(), Client + 100, L->ItemHeight()));
    // The bar's page to the right ends where the widest item ends.
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_PAGERIGHT, 0);
    // Paging right stops where the items end: the scroll width minus the client width, 100 here.
    EXPECT_EQ(L->ScrollLeft(), 100);
    EXPECT_EQ(GetScrollPos(L->WindowHandle(), SB_HORZ), 100);
    EXPECT_EQ(L->ItemRect(1).Left, -100);
    EXPECT_EQ(L->ItemRect(1).Right, Client);
    EXPECT_EQ(L->ItemAtPos({5, L->ItemHeight() + 2}, true), 1);
    // The text is drawn moved with it: a line with a letter at each end shows its first one
    // at the start, its last one scrolled fully to the right.
    const String Ends = u"W" + String(60, u' ') + u"W";
    L->Items()->SetString(0, Ends);
    // The scroll width is the text's width plus 4, so scrolling fully right shows the last "W" at
    // the right edge.
    L->SetScrollWidth(L->Canvas()->TextWidth(Ends) + 4);
    // Counts the pixels in the first row between From and To that are not the window colour,
    // shifted by the 2-pixel border.
    const auto InkAt = [&](int From, int To) {
        const QImage Picture = Grab(L);
        int Ink = 0;
        for (int X = From; X < To; ++X)
            for (int Y = 0; Y < L->ItemHeight(); ++Y)
                Ink += PixelAt(Picture, 2 + X, 2 + Y) != TColor(ColorToRGB(clWindow)) ? 1 : 0;
        return Ink;
    };
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_LEFT, 0);
    ProcessMessages();
    EXPECT_GT(InkAt(0, 20), 0);
    EXPECT_EQ(InkAt(Client - 20, Client), 0);
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_RIGHT, 0);
    ProcessMessages();
    // Scrolling fully right stops at the scroll width minus the client width.
    EXPECT_EQ(L->ScrollLeft(), L->ScrollWidth() - Client);
    EXPECT_EQ(InkAt(0, 20), 0);
    EXPECT_GT(InkAt(Client - 20, Client), 0);
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_LINELEFT, 0);
    EXPECT_LT(L->ScrollLeft(), L->ScrollWidth() - Client);
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(L->ScrollLeft(), 0);
    // A wider list needs no bar and shows the start again.
    SendMessage(L->WindowHandle(), WM_HSCROLL, SB_RIGHT, 0);
    // Once the list is wider than its scroll width, the bar goes away, the scroll position resets
    // to 0 and the client height returns to the original rows.
    L->SetWidth(L->ScrollWidth() + 10);
    EXPECT_EQ(L->ScrollLeft(), 0);
    EXPECT_EQ(L->ClientHeight(), Rows);
}
