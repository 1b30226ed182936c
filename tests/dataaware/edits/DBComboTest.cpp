// The combo box: display texts and stored values both ways, its drop-down list and keys, typing
// aids, history, and the ellipsis button of the drop-down edit base.
#include "dataaware/edits/daDBCombo.h"
#include "EditTestSupport.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Keyboard.h"
#include "support/PictureCompare.h"

namespace {

struct TComboForm {
    TEditLocale Locale;
    TForm Form{nullptr};
    TdaDBComboBox* Combo = new TdaDBComboBox(&Form);
    TEdit* Other = new TEdit(&Form);
    TComboForm() {
        Form.SetBounds(0, 0, 320, 200);
        Combo->SetParent(&Form);
        Combo->SetBounds(10, 10, 150, 22);
        Other->SetParent(&Form);
        Other->SetBounds(10, 150, 100, 21);
    }
    void Show() {
        Combo->Loaded();
        Form.Show();
        Combo->SetFocus();
    }
    void SetItems(std::initializer_list<const char16_t*> Entries) {
        TStringList L;
        for (const char16_t* E : Entries)
            L.Add(E);
        Combo->SetItems(&L);
    }
    std::vector<String> Lines() {
        Combo->ListBoxItemsNeeded();
        std::vector<String> V;
        for (int K = 0; K < Combo->Listbox()->Items()->Count(); ++K)
            V.push_back(Combo->Listbox()->Items()->Strings(K));
        return V;
    }
};

} // namespace

TEST(DBComboBox, MapsDisplayTextsAndValuesBothWays) {
    TComboForm F;
    F.Combo->SetMapList(true);
    F.SetItems({u"Yes\tY", u"No\tN", u"Maybe"});
    F.Show();
    EXPECT_EQ(F.Lines(), (std::vector<String>{u"Yes", u"No", u"Maybe"}));
    EXPECT_EQ(F.Combo->GetComboValue(u"no"), u"N") << "display texts compare without case";
    EXPECT_EQ(F.Combo->GetComboValue(u"Maybe"), u"") << "an entry without a tab has no value";
    EXPECT_EQ(F.Combo->GetComboValue(u"Never"), u"");
    EXPECT_EQ(F.Combo->GetComboDisplay(u"N"), u"No");
    EXPECT_EQ(F.Combo->GetComboDisplay(u"n"), u"") << "values compare exactly";
    String Shown;
    EXPECT_TRUE(F.Combo->GetFieldMapText(u"Y", Shown));
    EXPECT_EQ(Shown, u"Yes");
    F.Combo->WriteValue(u"N");
    EXPECT_EQ(F.Combo->Text(), u"No");
    EXPECT_EQ(F.Combo->Value(), u"N");
    EXPECT_EQ(F.Combo->ItemIndex(), 1);

    // Without MapList the lines are the values; two columns show the display part beside them.
    TComboForm G;
    G.SetItems({u"Blue\tB", u"Red"});
    G.Show();
    EXPECT_EQ(G.Lines(), (std::vector<String>{u"B", u"Red"}));
    EXPECT_EQ(G.Combo->GetComboDisplay(u"B"), u"B");
    G.Combo->SetTwoColumnDisplay(true);
    EXPECT_EQ(G.Combo->GetComboDisplay(u"B"), u"Blue");
    EXPECT_EQ(G.Combo->GetComboValue(u"Green"), u"Green") << "two columns keep an unknown text";
}

class DBComboBound : public testing::TestWithParam<TDataSetKind> {};

INSTANTIATE_TEST_SUITE_P(DataSets, DBComboBound, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(DBComboBound, ShowsTheDisplayTextOfTheFieldAndStoresTheChosenValue) {
    TComboForm F;
    TDataSet* DS = MakeEditDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    DS->Edit();
    DS->FieldByName(u"NAME")->SetAsString(u"Y");
    DS->Post();
    F.Combo->SetMapList(true);
    F.SetItems({u"Yes\tY", u"No\tN"});
    F.Combo->SetDataSource(Source);
    F.Combo->SetDataField(u"NAME");
    F.Show();
    EXPECT_EQ(F.Combo->Text(), u"Yes");

    KeyMessages(F.Combo, VK_F4);
    ASSERT_TRUE(F.Combo->DroppedDown());
    EXPECT_TRUE(F.Combo->ListWindow()->Visible());
    EXPECT_EQ(F.Combo->Listbox()->ItemIndex(), 0) << "the list opens on the current line";
    KeyMessages(F.Combo, VK_DOWN);
    EXPECT_EQ(F.Combo->Listbox()->ItemIndex(), 1);
    KeyMessages(F.Combo, VK_RETURN);
    EXPECT_EQ(F.Combo->Text(), u"No");
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_FALSE(F.Combo->ListWindow()->Visible());
    F.Other->SetFocus();
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"N");
    DS->Post();

    // A stored value that no entry has (values compare exactly) shows no text.
    DS->Edit();
    DS->FieldByName(u"NAME")->SetAsString(u"n");
    EXPECT_EQ(F.Combo->Text(), u"");
    DS->Cancel();
    EXPECT_EQ(F.Combo->Text(), u"No");
}

// A key typed into a field whose shown text differs from its stored one lands where it was typed,
// also when starting to edit loads the text anew.
TEST_P(DBComboBound, AKeyTypedIntoAFormattedFieldLandsWhereItWasTyped) {
    TComboForm F;
    TDataSet* DS = MakeEditDataSet(&F.Form, GetParam());
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    DS->Edit();
    DS->FieldByName(u"PRICE")->SetAsFloat(1.5);
    DS->Post();
    static_cast<TFloatField*>(DS->FieldByName(u"PRICE"))->SetDisplayFormat(u"0.00");
    F.Combo->SetDataSource(Source);
    F.Combo->SetDataField(u"PRICE");
    F.Show();
    ASSERT_EQ(DS->State(), dsBrowse);
    const int End = int(F.Combo->Text().size());
    F.Combo->SetSelStart(End);
    F.Combo->SetSelLength(0);
    TypeChars(F.Combo, u"7");
    EXPECT_EQ(DS->State(), dsEdit);
    EXPECT_EQ(F.Combo->Text().back(), u'7') << U8(F.Combo->Text());
    EXPECT_EQ(F.Combo->SelStart(), int(F.Combo->Text().size()));
}

// A combo of the image combo's class, from a unit of its own.
class TdaImageCombo : public TdaDBComboBox {
    DECLARE_CLASS(TdaImageCombo, TdaDBComboBox)
public:
    using TdaDBComboBox::TdaDBComboBox;
};

TEST(DBComboBox, AnImageComboListsInLinesOfOneHeight) {
    TComboForm F;
    auto* Image = new TdaImageCombo(&F.Form);
    Image->SetParent(&F.Form);
    Image->SetBounds(10, 50, 150, 22);
    Image->Loaded();
    F.SetItems({u"one", u"two"});
    TStringList L;
    L.Add(u"one");
    Image->SetItems(&L);
    F.Show();
    F.Combo->DropDown();
    EXPECT_EQ(F.Combo->Listbox()->Style(), lbStandard);
    F.Combo->CloseUp(false);
    Image->SetFocus();
    Image->DropDown();
    EXPECT_EQ(Image->Listbox()->Style(), lbOwnerDrawFixed);
    Image->CloseUp(false);
}

TEST(DBComboBox, ListSizeFollowsLinesCountAndColumns) {
    TComboForm F;
    F.Show();
    F.Combo->DropDown();
    EXPECT_EQ(F.Combo->ListWindow()->Height(), 4) << "an empty list";
    F.Combo->CloseUp(false);
    TStringList L;
    for (int K = 0; K < 20; ++K)
        L.Add(u"Line " + IntToStr(K));
    F.Combo->SetItems(&L);
    F.Combo->SetColumn1Width(101);
    F.Combo->DropDown();
    const int H = F.Combo->DefaultItemHeight();
    EXPECT_EQ(F.Combo->ListWindow()->Height(), 8 * H + 4);
    EXPECT_EQ(F.Combo->ListWindow()->Width(), 151);
    EXPECT_EQ(F.Combo->ListWindow()->Top(),
              F.Form.ClientToScreen(TPoint(0, F.Combo->Top())).Y + F.Combo->Height() - 1);
    // The text follows the highlight; Esc closes without taking it.
    KeyMessages(F.Combo, VK_DOWN);
    EXPECT_EQ(F.Combo->Text(), u"Line 0");
    KeyMessages(F.Combo, VK_ESCAPE);
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"");
    EXPECT_FALSE(F.Combo->Modified());
}

// The list hangs from the combo's outer corner: its top on the combo's last row, its left on the
// combo's left edge; near the screen's right edge its right edge lies one pixel left of the combo's.
TEST(DBComboBox, TheListHangsFromTheCombosCorner) {
    TComboForm F;
    F.SetItems({u"one", u"two"});
    F.Combo->SetDropDownWidth(300);
    for (const bool AtTheRight : {false, true}) {
        SCOPED_TRACE(AtTheRight ? "at the screen's right edge" : "with room");
        F.Form.SetLeft(AtTheRight ? Screen->Width() - 180 : 0);
        F.Show();
        F.Combo->DropDown();
        const TPoint Corner = F.Form.ClientToScreen(TPoint(F.Combo->Left(), F.Combo->Top()));
        TWinControl* List = F.Combo->ListWindow();
        EXPECT_EQ(List->Top(), Corner.Y + F.Combo->Height() - 1);
        if (AtTheRight)
            EXPECT_EQ(List->Left() + List->Width(), Corner.X + F.Combo->Width() - 1);
        else
            EXPECT_EQ(List->Left(), Corner.X);
        F.Combo->CloseUp(false);
    }
}

TEST(DBComboBox, ListStyleStepsByFirstLetterAndByArrows) {
    TComboForm F;
    F.Combo->SetStyle(csDropDownList);
    F.SetItems({u"apple", u"banana", u"blueberry", u"cherry"});
    F.Show();
    TypeChars(F.Combo, u"b");
    EXPECT_EQ(F.Combo->Text(), u"banana");
    TypeChars(F.Combo, u"b");
    EXPECT_EQ(F.Combo->Text(), u"blueberry");
    TypeChars(F.Combo, u"b");
    EXPECT_EQ(F.Combo->Text(), u"banana") << "the search wraps to the top";
    TypeChars(F.Combo, u"z");
    EXPECT_EQ(F.Combo->Text(), u"banana") << "a letter no line begins with is dropped";
    KeyMessages(F.Combo, VK_DOWN);
    EXPECT_EQ(F.Combo->Text(), u"blueberry");
    KeyMessages(F.Combo, VK_UP);
    KeyMessages(F.Combo, VK_UP);
    EXPECT_EQ(F.Combo->Text(), u"apple");
    EXPECT_EQ(F.Combo->ItemIndex(), 0);
}

TEST(DBComboBox, MatchTextCompletesWhatIsTyped) {
    TComboForm F;
    F.Combo->SetStyle(csDropDownList);
    F.Combo->SetShowMatchText(true);
    F.SetItems({u"Banana", u"Apple", u"Apricot"});
    F.Show();
    TypeChars(F.Combo, u"a");
    TypeChars(F.Combo, u"p");
    EXPECT_EQ(F.Combo->Text(), u"Apple");
    EXPECT_EQ(F.Combo->SelStart(), 2);
    EXPECT_EQ(F.Combo->SelText(), u"ple");
    TypeChars(F.Combo, u"r");
    EXPECT_EQ(F.Combo->Text(), u"Apricot");
    EXPECT_EQ(F.Combo->SelText(), u"icot");
    TypeChars(F.Combo, u"x");
    EXPECT_EQ(F.Combo->Text(), u"Apricot") << "no line matches: the key is dropped";
}

// Backspace in a list-style combo that completes what is typed steps the start of the completed
// part back, by the list's search of its character; its key-down edits nothing. Real keys, the
// list closed and open.
TEST(DBComboBox, BackspaceInAMatchTextListStepsTheCompletedPartBack) {
    for (const bool Open : {false, true}) {
        SCOPED_TRACE(Open ? "list open" : "list closed");
        TComboForm F;
        F.Combo->SetStyle(csDropDownList);
        F.Combo->SetShowMatchText(true);
        F.SetItems({u"Banana", u"Apple", u"Apricot"});
        F.Show();
        ASSERT_TRUE(WaitUntil([&] { return F.Combo->Focused(); }));
        for (Word Key : {Word('A'), Word('P'), Word('R')})
            SynthKey(F.Combo, Key);
        ProcessMessages();
        ASSERT_EQ(F.Combo->Text(), u"Apricot");
        ASSERT_EQ(F.Combo->SelText(), u"icot");
        if (Open) {
            // Opening selects the whole text: the completed part is selected again.
            F.Combo->DropDown();
            ASSERT_TRUE(F.Combo->DroppedDown());
            F.Combo->SetSelStart(3);
            F.Combo->SetSelLength(4);
        }
        SynthKey(F.Combo, VK_BACK);
        ProcessMessages();
        EXPECT_EQ(F.Combo->Text(), u"Apricot");
        EXPECT_EQ(F.Combo->SelStart(), 2);
        EXPECT_EQ(F.Combo->SelText(), u"ricot");
        SynthKey(F.Combo, VK_BACK);
        ProcessMessages();
        EXPECT_EQ(F.Combo->SelStart(), 1);
        EXPECT_EQ(F.Combo->Text(), u"Apricot");
    }
}

TEST(DBComboBox, HistoryHeadsTheListAndIsSaved) {
    TTempFolder Tmp;
    TComboForm F;
    F.SetItems({u"cyan", u"magenta"});
    TdaHistoryList* H = F.Combo->HistoryList();
    H->SetEnabled(true);
    H->SetMRUEnabled(true);
    H->SetSection(u"Colours");
    H->SetFileName(Tmp / "history.ini");
    for (const char16_t* E : {u"red", u"green", u"blue"})
        H->List()->Add(E);
    H->Save();
    H->List()->Clear();
    F.Show();
    F.Combo->ApplyList();
    const std::vector<String> Lines = F.Lines();
    ASSERT_GE(Lines.size(), 4u);
    EXPECT_EQ(Lines[0], u"blue");
    EXPECT_EQ(Lines[1], u"green");
    EXPECT_EQ(std::vector<String>(Lines.begin() + 2, Lines.end()),
              (std::vector<String>{u"cyan", u"magenta", u"red", u"green", u"blue"}));

    // An entered value becomes the newest entry and is stored when the combo is left.
    F.Combo->SelectAll();
    TypeChars(F.Combo, u"violet");
    F.Other->SetFocus();
    TdaHistoryList Back;
    Back.SetSection(u"Colours");
    Back.SetFileName(Tmp / "history.ini");
    Back.Load(nullptr);
    ASSERT_GT(Back.List()->Count(), 0);
    EXPECT_EQ(Back.List()->Strings(Back.List()->Count() - 1), u"violet");
    bool Refused = false;
    F.Combo->OnAddHistoryItem = [&](TObject*, const String& Value, bool& Accept) {
        Refused = Value == u"grey";
        Accept = !Refused;
    };
    F.Combo->AddItem(u"grey \t", true);
    EXPECT_TRUE(Refused) << "trailing blanks and tabs are trimmed first";
    EXPECT_LT(H->List()->IndexOf(u"grey"), 0);
}

TEST(DBCustomCombo, EllipsisButtonRunsTheCustomDialog) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBCustomCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->Loaded();
    Form.Show();
    Combo->SetFocus();
    KeyMessages(Combo, VK_F4);
    KeyMessages(Combo, VK_DOWN, TShiftState{ssAlt});
    EXPECT_FALSE(Combo->ReadDroppedDown()) << "nothing happens without a dialog";
    int Runs = 0;
    bool OpenWhileRunning = false;
    Combo->OnCustomDlg = [&](TObject*) {
        ++Runs;
        OpenWhileRunning = Combo->ReadDroppedDown();
        Combo->SetText(u"picked");
    };
    TdaComboDlgButton* B = Combo->Button();
    ClickMessages(B->Parent(), TPoint(B->Left() + B->Width() / 2, B->Height() / 2));
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(OpenWhileRunning);
    EXPECT_FALSE(Combo->ReadDroppedDown());
    KeyMessages(Combo, VK_F4);
    EXPECT_EQ(Runs, 2);
    // A dialog that fails leaves the edit closed.
    Combo->OnCustomDlg = [&](TObject*) { throw Exception(u"no dialog"); };
    EXPECT_THROW(Combo->DropDown(), Exception);
    EXPECT_FALSE(Combo->ReadDroppedDown());
}

TEST(DBComboBox, EnterAndEscWithTheListOpenStayInTheCombo) {
    TComboForm F;
    F.SetItems({u"one", u"two"});
    auto* Ok = new TButton(&F.Form);
    Ok->SetParent(&F.Form);
    Ok->SetBounds(200, 150, 75, 25);
    Ok->SetDefault(true);
    auto* Cancel = new TButton(&F.Form);
    Cancel->SetParent(&F.Form);
    Cancel->SetBounds(200, 180, 75, 25);
    Cancel->SetCancel(true);
    int Clicks = 0;
    Ok->OnClick = Cancel->OnClick = [&](TObject*) { ++Clicks; };
    F.Show();
    KeyMessages(F.Combo, VK_DOWN, TShiftState{ssAlt});
    ASSERT_TRUE(F.Combo->DroppedDown());
    KeyMessages(F.Combo, VK_DOWN);
    KeyMessages(F.Combo, VK_RETURN);
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"one");
    KeyMessages(F.Combo, VK_F4);
    KeyMessages(F.Combo, VK_ESCAPE);
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_EQ(Clicks, 0) << "the form's default and cancel buttons never see them";
    KeyMessages(F.Combo, VK_RETURN);
    EXPECT_EQ(Clicks, 1) << "with the list closed Enter reaches the form";
}

TEST(DBComboBox, LeavingTheComboClosesTheListAndTakesTheLine) {
    TComboForm F;
    F.SetItems({u"one", u"two"});
    F.Show();
    F.Combo->DropDown();
    F.Combo->Listbox()->SetItemIndex(1);
    F.Other->SetFocus();
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"two");

    F.Combo->SetStyle(csSimple);
    EXPECT_FALSE(F.Combo->ShowButton());
    F.Combo->DropDown();
    EXPECT_FALSE(F.Combo->DroppedDown()) << "a simple combo has no list to drop down";
    F.Combo->SetStyle(csDropDown);
    EXPECT_TRUE(F.Combo->ShowButton());
}

TEST(DBComboBox, SwitchesComeBackWhenAWriteFails) {
    TComboForm F;
    TDataSet* DS = MakeEditDataSet(&F.Form, dkMemory);
    auto* Source = new TDataSource(&F.Form);
    Source->SetDataSet(DS);
    F.SetItems({u"one", u"two"});
    F.Combo->SetDataSource(Source);
    F.Combo->SetDataField(u"NAME");
    F.Show();
    F.Combo->DropDown();
    F.Combo->Listbox()->SetItemIndex(1);
    DS->BeforeEdit = [](TDataSet*) { throw Exception(u"locked"); };
    EXPECT_THROW(F.Combo->CloseUp(true), Exception);
    EXPECT_FALSE(F.Combo->Patch[1]);
    DS->BeforeEdit = nullptr;
    DS->FieldByName(u"NAME")->OnGetText = [](TField*, String&, bool) { throw Exception(u"unreadable"); };
    EXPECT_THROW(F.Combo->Reset(), Exception);
    EXPECT_FALSE(F.Combo->Patch[5]);
    DS->FieldByName(u"NAME")->OnGetText = nullptr;
}

TEST(DBComboBox, TwoColumnsAndTheRuleUnderTheRecentEntries) {
    TComboForm F;
    F.Combo->SetTwoColumnDisplay(true);
    F.Combo->SetColumn1Width(100);
    F.Combo->SetDropDownWidth(200);
    F.SetItems({u"Blue\tB", u"Red\tR"});
    TdaHistoryList* H = F.Combo->HistoryList();
    H->SetEnabled(true);
    H->SetMRUEnabled(true);
    H->SetMRUMaxSize(1);
    H->List()->Add(u"G");
    F.Show();
    F.Combo->DropDown();
    ProcessMessages();
    auto List = GrabControl(F.Combo->ListWindow());
    const TRect Line0 = F.Combo->Listbox()->ItemRect(0);
    const TRect Line1 = F.Combo->Listbox()->ItemRect(1);
    const TPoint Origin =
        F.Combo->ListWindow()->ScreenToClient(F.Combo->Listbox()->ClientToScreen(TPoint(0, 0)));
    // The double rule parts the recent entry from the rest.
    EXPECT_EQ(static_cast<TColorRef>(PixelOf(*List, Origin.X + 50, Origin.Y + Line0.Bottom - 1)),
              ColorToRGB(clBtnShadow));
    EXPECT_EQ(static_cast<TColorRef>(PixelOf(*List, Origin.X + 50, Origin.Y + Line1.Top + 1)),
              ColorToRGB(clBtnShadow));
    // The second column shows the display part of "B".
    int Dark = 0;
    for (int Y = Line1.Top; Y < Line1.Bottom; ++Y)
        for (int X = 101; X < 190; ++X)
            if ((PixelOf(*List, Origin.X + X, Origin.Y + Y) & 0xFFFFFF) < 0x404040) ++Dark;
    EXPECT_GT(Dark, 5);
    List->SaveToFile(u"combo-two-columns.png");
}

TEST(DBCustomCombo, ListStyleSwallowsTypingAndOpensOnAClickInTheText) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBCustomCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->SetStyle(daDBCombo::csDropDownList);
    Combo->Loaded();
    Combo->SetText(u"fixed");
    int Runs = 0;
    Combo->OnCustomDlg = [&](TObject*) { ++Runs; };
    Form.Show();
    Combo->SetFocus();
    KeyMessages(Combo, 'A');
    KeyMessages(Combo, '7');
    EXPECT_EQ(Combo->Text(), u"fixed");
    EXPECT_FALSE(Combo->IsTextEditable());
    ClickMessages(Combo, TPoint(20, 8));
    EXPECT_EQ(Runs, 1);
    // The default button is as wide as a scroll bar, at least 15 pixels, at the right edge.
    EXPECT_EQ(Combo->Button()->Width(), std::max(GetSystemMetrics(SM_CXVSCROLL), 15));
    EXPECT_EQ(Combo->ReadTextRightEdge(), Combo->ClientWidth() - Combo->Button()->Width() - 1);
}

// A click on the text of a list style opens the drop-down and is still a click: the mouse-down
// event sees it, with the double click's state, and the release clicks.
TEST(DBCustomCombo, AClickThatOpensAListStyleStillFiresItsMouseEvents) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBCustomCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->SetStyle(daDBCombo::csDropDownList);
    Combo->Loaded();
    int Runs = 0, Clicks = 0;
    std::vector<std::pair<TPoint, bool>> Downs; // where, and whether as a double click
    Combo->OnCustomDlg = [&](TObject*) { ++Runs; };
    Combo->OnClick = [&](TObject*) { ++Clicks; };
    Combo->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
        if (Button == mbLeft) Downs.push_back({TPoint(X, Y), Shift.Contains(ssDouble)});
    };
    Form.Show();
    ClickMessages(Combo, TPoint(20, 8));
    EXPECT_TRUE(Combo->Focused());
    EXPECT_EQ(Runs, 1);
    EXPECT_EQ(Clicks, 1);
    ASSERT_EQ(Downs.size(), 1u);
    EXPECT_EQ(Downs[0].first, TPoint(20, 8));
    EXPECT_FALSE(Downs[0].second);
    DoubleClickMessages(Combo, TPoint(30, 9));
    EXPECT_EQ(Runs, 3);
    ASSERT_EQ(Downs.size(), 3u);
    EXPECT_FALSE(Downs[1].second);
    EXPECT_TRUE(Downs[2].second);
    EXPECT_EQ(Clicks, 3);
    EXPECT_FALSE(Combo->MouseCapture());
}

// The button's holder stands inside the 3-D border, or inside the frame the edit draws itself.
TEST(DBCustomCombo, ItsButtonStandsInsideTheBorderOrFrameItHas) {
    struct TCase {
        TBorderStyle Border;
        bool Ctl3D, Framed;
        int Right, Top, Bottom; // the holder's right edge and its top and bottom, 161 by 24
    };
    for (const TCase& C : {TCase{Controls::bsNone, true, false, 161, 0, 24},
                           TCase{Controls::bsSingle, true, false, 157, 0, 20},
                           TCase{Controls::bsSingle, false, false, 159, 0, 22},
                           TCase{Controls::bsNone, true, true, 159, 2, 22}}) {
        SCOPED_TRACE(std::to_string(int(C.Border)) + (C.Ctl3D ? " 3-D" : "") + (C.Framed ? " framed" : ""));
        TEditLocale Locale;
        TForm Form(nullptr);
        auto* Combo = new TdaDBCustomCombo(&Form);
        Combo->SetParent(&Form);
        Combo->SetAutoSize(false);
        Combo->SetBorderStyle(C.Border);
        Combo->SetCtl3D(C.Ctl3D);
        Combo->Frame()->SetEnabled(C.Framed);
        Combo->Loaded();
        Form.Show();
        Combo->SetBounds(10, 10, 161, 24);
        ProcessMessages();
        const int W = Combo->Button()->Width();
        EXPECT_EQ(Combo->Button()->Parent()->BoundsRect(), TRect(C.Right - W, C.Top, C.Right, C.Bottom));
        // Without a border the button reaches one pixel above its holder, to the edit's top.
        const int Above = C.Border == Controls::bsNone ? 1 : 0;
        EXPECT_EQ(Combo->Button()->BoundsRect(), TRect(0, -Above, W, C.Bottom - C.Top));
    }
}

// A flat button's holder left by the mouse lets what lies under a see-through combo show again:
// the holder's place in the parent (two pixels further in for a combo with a border), or, while
// the combo's own window is see-through, in the combo and the parents it lets show.
TEST(DBCustomCombo, TheMouseLeavingAFlatButtonRepaintsWhatLiesUnderASeeThroughCombo) {
    struct TCase {
        TBorderStyle Border;
        bool SeeThroughWindow;
    };
    for (const TCase& C :
         {TCase{Controls::bsNone, false}, TCase{Controls::bsSingle, false}, TCase{Controls::bsNone, true}}) {
        SCOPED_TRACE(std::to_string(int(C.Border)) + (C.SeeThroughWindow ? " see-through window" : ""));
        TEditLocale Locale;
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 320, 200);
        auto* Combo = new TdaDBCustomCombo(&Form);
        Combo->SetParent(&Form);
        Combo->SetAutoSize(false);
        Combo->SetBounds(10, 10, 161, 24);
        Combo->Frame()->SetEnabled(true);
        Combo->Frame()->SetTransparent(true);
        Combo->SetBorderStyle(C.Border);
        Combo->ButtonEffects()->SetFlat(true);
        Combo->Loaded();
        auto* Other = new TEdit(&Form);
        Other->SetParent(&Form);
        Other->SetBounds(10, 150, 100, 21);
        Form.Show();
        Other->SetFocus();
        ProcessMessages();
        ASSERT_TRUE(Combo->isTransparentEffective());
        // Unfocused, a see-through combo's window is see-through too; the other case is made.
        ExpectTheButtonsPlaceRepaintedOnLeaving(Combo, Combo->Button()->Parent(),
                                                C.Border != Controls::bsNone, C.SeeThroughWindow);
    }
}

// A flat button shows its edge only while the combo has the focus: entering and leaving paint it
// again, as a repaint of the whole holder would.
TEST(DBCustomCombo, AFlatButtonIsPaintedAgainOnEnteringAndLeaving) {
    for (bool Flat : {true, false}) {
        SCOPED_TRACE(Flat ? "flat" : "not flat");
        TComboForm F;
        F.Combo->ButtonEffects()->SetFlat(Flat);
        F.Show();
        F.Other->SetFocus();
        ProcessMessages();
        TWinControl* Holder = F.Combo->Button()->Parent();
        ASSERT_TRUE(SameAsAFullRepaint(Holder, "combo-holder-before"));
        F.Combo->SetFocus();
        EXPECT_TRUE(SameAsAFullRepaint(Holder, "combo-holder-entered"));
        F.Other->SetFocus();
        EXPECT_TRUE(SameAsAFullRepaint(Holder, "combo-holder-left"));
    }
}

// The edit's own repaint brings the button along: a focused look the edit drops by itself (as
// the field's reload does) shows on the flat button too.
TEST(DBCustomCombo, AFlatButtonIsPaintedAgainWithTheEdit) {
    struct TLookCombo : TdaDBCustomCombo {
        using TdaDBCustomCombo::TdaDBCustomCombo;
        using TdaDBCustomEdit::WriteFocused;
    };
    TEditLocale Locale;
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 320, 200);
    auto* Combo = new TLookCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->ButtonEffects()->SetFlat(true);
    Combo->Loaded();
    Form.Show();
    Combo->SetFocus();
    TWinControl* Holder = Combo->Button()->Parent();
    ASSERT_TRUE(SameAsAFullRepaint(Holder, "combo-holder-focused"));
    Combo->WriteFocused(false);
    EXPECT_TRUE(SameAsAFullRepaint(Holder, "combo-holder-unfocused-look"));
}

// A click on the button of a combo that cannot take the focus now runs its dialog only when the
// combo is the active control of an MDI child form.
TEST(DBCustomCombo, TheButtonOfAnUnfocusedComboOpensOnlyInAnMdiChild) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBCustomCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Combo->Loaded();
    int Runs = 0;
    Combo->OnCustomDlg = [&](TObject*) { ++Runs; };
    Form.Show();
    for (const TFormStyle Style : {fsNormal, fsMDIChild}) {
        SCOPED_TRACE(int(Style));
        Runs = 0;
        Form.SetFormStyle(Style);
        Form.SetActiveControl(Combo);
        Form.SetEnabled(false); // no focus can come back
        ::SetFocus(0);
        ASSERT_FALSE(Combo->Focused());
        ASSERT_EQ(Form.ActiveControl(), Combo);
        Combo->ButtonClick(Combo->Button());
        EXPECT_EQ(Runs, Style == fsMDIChild ? 1 : 0);
        Form.SetEnabled(true);
    }
}

// With Patch[2] off, the press that opens a closed combo's dialog leaves the focus where it was.
TEST(DBCustomCombo, APressThatOpensTheDialogLeavesTheFocusWhereItWas) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* Combo = new TdaDBCustomCombo(&Form);
    auto* Other = new TEdit(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 150, 22);
    Other->SetParent(&Form);
    Other->SetBounds(10, 150, 100, 21);
    Combo->Loaded();
    Combo->Patch[2] = false;
    int Runs = 0;
    Combo->OnCustomDlg = [&](TObject*) { ++Runs; };
    Form.Show();
    Other->SetFocus();
    TdaComboDlgButton* B = Combo->Button();
    ClickMessages(B->Parent(), TPoint(B->Left() + B->Width() / 2, B->Height() / 2));
    ProcessMessages();
    EXPECT_EQ(Runs, 1);
    EXPECT_TRUE(Other->Focused());
    EXPECT_FALSE(Combo->Focused());
}

// An owner-drawn combo's handler draws the edit area too, on the combo's canvas, as the current
// line with the focused state; a handler that fails leaves the paint going on.
TEST(DBComboBox, AnOwnerDrawnComboDrawsItsEditAreaThroughItsHandler) {
    TComboForm F;
    F.SetItems({u"red", u"blue"});
    F.Combo->SetStyle(csOwnerDrawFixed);
    std::vector<std::pair<int, TOwnerDrawState>> Calls;
    bool Fail = false;
    F.Combo->OnDrawItem = [&](TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State) {
        Calls.push_back({Index, State});
        TCanvas* C = static_cast<TdaDBComboBox*>(Control)->Canvas();
        ASSERT_NE(C, nullptr);
        C->Brush()->SetColor(clRed);
        C->FillRect(Rect);
        if (Fail) throw Exception(u"no picture");
    };
    F.Show();
    F.Combo->SetItemIndex(1);
    F.Other->SetFocus();
    F.Combo->Repaint();
    ProcessMessages();
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back().first, 1);
    EXPECT_EQ(Calls.back().second, TOwnerDrawState{odFocused});
    auto Shown = GrabControl(F.Combo);
    EXPECT_EQ(PixelOf(*Shown, 20, F.Combo->ClientHeight() / 2), clRed);
    Fail = true;
    F.Combo->Repaint();
    ProcessMessages();
    EXPECT_EQ(F.Combo->Canvas(), F.Combo->Listbox() ? F.Combo->Listbox()->Canvas() : nullptr);
}

// The parts of the combo carry the styles they are made with.
TEST(DBComboBox, ItsButtonAndListAreCopiedIntoAGridsPaintAndTheListIsNotDesigned) {
    TComboForm F;
    F.Show();
    EXPECT_TRUE(F.Combo->Button()->ControlStyle().Contains(csReplicatable));
    EXPECT_TRUE(F.Combo->Button()->Parent()->ControlStyle().Contains(csReplicatable));
    F.Combo->ListBoxItemsNeeded();
    EXPECT_TRUE(F.Combo->Listbox()->ControlStyle().Contains(csReplicatable));
    EXPECT_TRUE(F.Combo->Listbox()->ControlStyle().Contains(csNoDesignVisible));
}

// A combo that tells whether its text widget, which carries the caret, shows.
class TCaretCombo : public TdaDBCustomCombo {
public:
    using TdaDBCustomCombo::TdaDBCustomCombo;
    using TdaDBCustomCombo::TextWidgetShown;
};

// A list style draws its text itself, highlighted, with no caret: also after its dialog, while
// which it was open for typing and took the focus back.
TEST(DBCustomCombo, ListStyleShowsNoCaretAlsoAfterItsDialog) {
    TComboForm F;
    auto* Combo = new TCaretCombo(&F.Form);
    Combo->SetParent(&F.Form);
    Combo->SetBounds(10, 50, 150, 22);
    Combo->SetStyle(daDBCombo::csDropDownList);
    Combo->Loaded();
    Combo->SetText(u"fixed");
    bool TypeableWhileOpen = false;
    Combo->OnCustomDlg = [&](TObject*) {
        Combo->Repaint();
        TypeableWhileOpen = Combo->TextWidgetShown() && Combo->Focused();
    };
    F.Show();
    ProcessMessages();
    Combo->SetFocus();
    ProcessMessages();
    EXPECT_TRUE(Combo->Focused());
    EXPECT_FALSE(Combo->TextWidgetShown());
    auto Shot = GrabControl(Combo);
    EXPECT_EQ(PixelOf(*Shot, 100, Combo->ClientHeight() / 2), ColorToRGB(clHighlight)) << "highlighted";
    KeyMessages(Combo, VK_F4);
    EXPECT_TRUE(TypeableWhileOpen);
    ProcessMessages();
    EXPECT_FALSE(Combo->TextWidgetShown()) << "no caret after the dialog";
    EXPECT_TRUE(Combo->Focused()) << "the focus stays with the combo";
    // A drop-down style keeps its caret.
    Combo->SetStyle(daDBCombo::csDropDown);
    Combo->Invalidate();
    ProcessMessages();
    EXPECT_TRUE(Combo->TextWidgetShown());
}

// A press outside both the combo and its open list closes the list taking the highlighted line,
// also where the press moves no focus; a press on the combo keeps it open, and a cancel sent by
// the combo's own parts closes nothing.
TEST(DBComboBox, APressOutsideTheComboAndItsListClosesItTakingTheLine) {
    TComboForm F;
    F.SetItems({u"one", u"two"});
    F.Show();
    F.Combo->DropDown();
    F.Combo->Listbox()->SetItemIndex(1);
    SynthClick(F.Combo, TPoint{20, 8});
    ProcessMessages();
    EXPECT_TRUE(F.Combo->DroppedDown());
    F.Combo->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(F.Combo->Listbox()));
    EXPECT_TRUE(F.Combo->DroppedDown());
    SynthClick(&F.Form, TPoint{250, 100});
    ProcessMessages();
    EXPECT_FALSE(F.Combo->DroppedDown());
    EXPECT_TRUE(F.Combo->Focused());
    EXPECT_EQ(F.Combo->Text(), u"two");
}

// Only the left button's press on the combo's button opens or closes its list; the right and
// middle buttons leave it as it is, open or closed.
TEST(DBComboBox, OnlyTheLeftButtonOpensOrClosesTheList) {
    TComboForm F;
    F.SetItems({u"one", u"two"});
    F.Show();
    ProcessMessages();
    ExpectOnlyTheLeftButtonOpensOrClosesTheList(F.Combo);
}

// Typing with the list open moves its highlight to the first line that begins with the text;
// a text no line begins with clears it, and Backspace searches again for what is left.
TEST(DBComboBox, TypingWithTheListOpenHighlightsTheLineThatBeginsWithTheText) {
    TComboForm F;
    F.SetItems({u"apple", u"banana", u"blueberry"});
    F.Show();
    KeyMessages(F.Combo, VK_F4);
    ASSERT_TRUE(F.Combo->DroppedDown());
    struct {
        const char* Keys;
        const char16_t* Text;
        int Highlight;
    } Steps[] = {{"B", u"b", 1}, {"L", u"bl", 2}, {"X", u"blx", -1}, {"\b", u"bl", -1}, {"\b", u"b", -1}};
    for (const auto& S : Steps) {
        for (const char* K = S.Keys; *K; ++K)
            KeyMessages(F.Combo, *K == '\b' ? Word(VK_BACK) : Word(*K));
        EXPECT_EQ(F.Combo->Text(), S.Text) << S.Keys;
        EXPECT_EQ(F.Combo->Listbox()->ItemIndex(), S.Highlight) << U8(S.Text);
        EXPECT_EQ(F.Combo->SelStart(), int(std::u16string_view(S.Text).size()));
    }
    KeyMessages(F.Combo, 'A');
    EXPECT_EQ(F.Combo->Listbox()->ItemIndex(), 1) << "banana begins with ba";
    KeyMessages(F.Combo, VK_RETURN);
    EXPECT_EQ(F.Combo->Text(), u"banana");
}

// Letters of every alphabet step and complete a list-style combo: a character above U+00FF counts
// as inside the printable range, typed as real keys on each layout.
TEST(DBComboBox, ListStyleTakesTheLettersOfEveryLayout) {
    struct TRow {
        const char* Layout;
        const char* Place;
        bool MatchText;
        std::initializer_list<const char16_t*> Items;
        const char16_t* Shown;
    };
    const TRow Rows[] = {
        {"de", "AC10", false, {u"Apfel", u"\u00D6l", u"Zitrone"}, u"\u00D6l"},
        {"ru",
         "AD04",
         false,
         {u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u041A\u0438\u0435\u0432"},
         u"\u041A\u0438\u0435\u0432"},
        {"tr", "AC10", false, {u"Ankara", u"\u015Eile", u"\u00C7orum"}, u"\u015Eile"},
        {"tr", "AC10", true, {u"Ankara", u"\u015Eile", u"\u00C7orum"}, u"\u015Eile"},
        {"ru",
         "AD04",
         true,
         {u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u041A\u0438\u0435\u0432"},
         u"\u041A\u0438\u0435\u0432"},
    };
    TScopeExit Restore([] { SetSynthKeyboardLayout(String(u"us")); });
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(std::string(Row.Layout) + (Row.MatchText ? " match text" : " first letter"));
        ASSERT_TRUE(SetSynthKeyboardLayout(Utf8ToString(Row.Layout)));
        TComboForm F;
        F.Combo->SetStyle(csDropDownList);
        F.Combo->SetShowMatchText(Row.MatchText);
        F.SetItems(Row.Items);
        F.Show();
        SynthPlaceKey(F.Combo, Utf8ToString(Row.Place));
        EXPECT_EQ(U8(F.Combo->Text()), U8(Row.Shown));
    }
}
