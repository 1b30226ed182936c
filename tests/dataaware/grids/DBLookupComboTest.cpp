// The lookup combo: the key of the data field shown as the text of a record of a second dataset,
// typing that searches the lookup table, the drop-down grid with its placement, and close-up with
// and without taking the chosen record. Every test runs over datasets in memory and in SQLite.
#include "dataaware/grids/daDBLookupCombo.h"

#include "dataaware/grids/GridTestSupport.h"
#include "dataaware/edits/EditTestSupport.h"
#include "dataaware/foundation/IntlTestSupport.h"

#include "platform/gui/ActnList.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Questions.h"
#include "support/PictureCompare.h"

#include <cwctype>
#include <initializer_list>

namespace {

// Customers (the lookup table) and orders (the data): ORDERS.CUST holds a customer's ID.
struct TLookupData {
    TDataSet* Customers = nullptr;
    TDataSet* Orders = nullptr;
};

TLookupData MakeLookupData(TComponent* Owner, TDataSetKind Kind, int CustomerCount) {
    static const char16_t* Names[] = {u"Alder Mills", u"Bergen Bikes", u"Birch Bakery", u"Trondheim Tools",
                                      u"Oslo Optics", u"Narvik Nets",  u"Molde Motors", u"Hamar Hats",
                                      u"Lillehammer", u"Kongsberg",    u"Drammen Dyes", u"Fjord Foods"};
    TLookupData D;
    if (Kind == dkMemory) {
        auto* C = new TMemDataSet(Owner);
        C->FieldDefs().Add(u"ID", ftInteger);
        C->FieldDefs().Add(u"NAME", ftString, 30);
        C->Open();
        for (int I = 0; I < CustomerCount; ++I) {
            C->Append();
            C->FieldByName(u"ID")->SetAsInteger(I + 1);
            C->FieldByName(u"NAME")->SetAsString(Names[I]);
            C->Post();
        }
        C->First();
        auto* O = new TMemDataSet(Owner);
        O->FieldDefs().Add(u"NO", ftInteger);
        O->FieldDefs().Add(u"CUST", ftInteger);
        O->Open();
        const int Cust[] = {2, 0, 99};
        for (int I = 0; I < 3; ++I) {
            O->Append();
            O->FieldByName(u"NO")->SetAsInteger(I + 1);
            if (Cust[I]) O->FieldByName(u"CUST")->SetAsInteger(Cust[I]);
            O->Post();
        }
        O->First();
        D.Customers = C;
        D.Orders = O;
        return D;
    }
    static int Count = 0;
    const std::string File =
        (std::filesystem::current_path() / ("lookup" + std::to_string(++Count) + ".sqlite")).string();
    std::string Sql = "CREATE TABLE customers (ID INTEGER, NAME VARCHAR(30)); "
                      "CREATE TABLE orders (NO INTEGER, CUST INTEGER); "
                      "INSERT INTO orders VALUES (1, 2), (2, NULL), (3, 99); ";
    for (int I = 0; I < CustomerCount; ++I)
        Sql += "INSERT INTO customers VALUES (" + std::to_string(I + 1) + ", '" + U8(Names[I]) + "'); ";
    EXPECT_EQ(std::system(("sqlite3 '" + File + "' \"" + Sql + "\"").c_str()), 0);
    auto Open = [&](const char16_t* Table) {
        auto* S = new TSQLiteDataSet(Owner);
        S->SetDatabaseName(Utf8ToString(File));
        S->SetTableName(Table);
        S->Open();
        return S;
    };
    D.Customers = Open(u"customers");
    D.Orders = Open(u"orders");
    return D;
}

class LookupCombo : public ::testing::TestWithParam<TDataSetKind> {};

struct TLookupForm {
    TEditLocale Locale;
    TReportedErrors Errors;
    TForm Form{nullptr};
    TLookupData Data;
    TDataSource* Source = new TDataSource(&Form);
    TdaDBLookupCombo* Combo = new TdaDBLookupCombo(&Form);
    TEdit* Other = new TEdit(&Form);

    explicit TLookupForm(TDataSetKind Kind, int Customers = 12)
        : Data(MakeLookupData(&Form, Kind, Customers)) {
        Form.SetBounds(0, 0, 360, 240);
        Combo->SetParent(&Form);
        Combo->SetBounds(10, 10, 180, 22);
        Other->SetParent(&Form);
        Other->SetBounds(10, 150, 100, 21);
        Source->SetDataSet(Data.Orders);
        Combo->SetLookupTable(Data.Customers);
        Combo->SetLookupField(u"ID");
        TStringList S;
        S.Add(u"NAME\t20\tCustomer");
        Combo->SetSelected(&S);
        Combo->SetDataSource(Source);
        Combo->SetDataField(u"CUST");
    }
    void Show() {
        Combo->Loaded();
        Form.Show();
        Combo->SetFocus();
        ProcessMessages();
    }
    TField* Cust() { return Data.Orders->FieldByName(u"CUST"); }
    void Key(Word K, TShiftState Shift = {}) { KeyMessages(Combo, K, Shift); }
    void Type(const String& Text) {
        for (Char C : Text)
            KeyMessages(Combo, Word(std::towupper(C)));
    }
    // The search timer's interval passes.
    void AdvanceSearchClock() {
        TTimer* T = Combo->SearchTimer();
        if (T->Enabled() && T->OnTimer) T->OnTimer(T);
    }
    TRect PopupRect() { return Combo->ListWindow()->BoundsRect(); }
    // A lookup list of its own in the combo's stead, showing the customers' columns given.
    TdaDBLookupList* OwnList(int Height, std::initializer_list<const char16_t*> Columns) {
        Combo->SetVisible(false);
        auto* List = new TdaDBLookupList(&Form);
        List->SetParent(&Form);
        List->SetBounds(200, 10, 150, Height);
        List->SetLookupTable(Data.Customers);
        List->SetLookupField(u"ID");
        for (const char16_t* Column : Columns)
            List->Selected()->Add(Column);
        return List;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Kinds, LookupCombo, ::testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(LookupCombo, ShowsTheLookupRecordOfTheStoredKeyAndNothingForNullOrMissingKeys) {
    TLookupForm F(GetParam());
    F.Show();
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
    EXPECT_EQ(F.Combo->LookupValue(), u"2");
    EXPECT_EQ(F.Combo->Grid()->DisplayFld()->FieldName(), u"NAME");
    F.Data.Orders->Next(); // a null key
    EXPECT_EQ(F.Combo->Text(), u"");
    EXPECT_EQ(F.Combo->LookupValue(), u"");
    F.Data.Orders->Next(); // a key that no customer has
    EXPECT_EQ(F.Combo->Text(), u"");
    F.Data.Orders->First();
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes") << "the same key after other records shows its text again";
    EXPECT_EQ(F.Data.Customers->State(), dsBrowse);
    F.Data.Customers->Close();
    F.Data.Orders->Next();
    F.Data.Orders->First();
    EXPECT_EQ(F.Combo->LookupValue(), u"2") << "without its lookup table the combo keeps the key";
}

TEST_P(LookupCombo, BindingChecksRefuseTheLookupTableAsDataAndAMissingKeyField) {
    TLookupForm F(GetParam());
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { F.Combo->SetLookupField(u"NOSUCH"); }),
              u"Field 'NOSUCH' not found");
    TDataSource Same(nullptr);
    Same.SetDataSet(F.Data.Customers);
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { F.Combo->SetDataSource(&Same); }),
              daLookupTexts::DuplicateSource);
}

TEST_P(LookupCombo, ALookupListRefusesItsDataAsTableAndSaysSoWhenItsLookupSourceIsGone) {
    TLookupForm F(GetParam());
    auto* List = new TdaDBLookupList(&F.Form);
    List->SetDataSource(F.Source);
    EXPECT_EQ(ThrownMessage<EInvalidOperation>([&] { List->SetLookupTable(F.Data.Orders); }),
              daLookupTexts::DuplicateSource);
    delete List->LookupSource();
    EXPECT_EQ(List->LookupSource(), nullptr);
    TQuestionScript Script;
    Script.Answer(mrOk);
    List->SetLookupTable(F.Data.Customers);
    EXPECT_EQ(Script.Last().Text, daLookupTexts::SourceNotCreated);
    EXPECT_EQ(Script.Last().DlgType, mtInformation);
    EXPECT_EQ(List->LookupTable(), nullptr);
}

TEST_P(LookupCombo, TypingWithMatchTextCompletesAndLeavingPostsTheKey) {
    TLookupForm F(GetParam());
    F.Combo->SetShowMatchText(true);
    F.Show();
    F.Combo->SelectAll();
    F.Type(u"tr");
    EXPECT_EQ(F.Combo->Text(), u"Trondheim Tools") << "the typed part is completed with the match";
    EXPECT_EQ(F.Combo->SelStart(), 2);
    EXPECT_EQ(F.Combo->SelLength(), 13) << "the completed tail is selected";
    EXPECT_EQ(F.Combo->LookupValue(), u"4");
    EXPECT_EQ(F.Cust()->AsInteger(), 2) << "nothing is written before the combo is left";
    F.Other->SetFocus();
    ProcessMessages();
    ASSERT_EQ(F.Data.Orders->State(), dsEdit);
    F.Data.Orders->Post();
    EXPECT_EQ(F.Cust()->AsInteger(), 4);
    EXPECT_EQ(F.Combo->Text(), u"Trondheim Tools");
    EXPECT_TRUE(F.Errors.Messages.empty());
}

TEST_P(LookupCombo, TypingInTheOpenListSearchesWhenTheTimerFires) {
    TLookupForm F(GetParam());
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    EXPECT_TRUE(F.Combo->Grid()->DataLink()->Active());
    F.Combo->SelectAll();
    F.Type(u"bi");
    EXPECT_TRUE(F.Combo->SearchTimer()->Enabled());
    EXPECT_EQ(F.Combo->SearchTimer()->Interval(), 200u);
    EXPECT_EQ(F.Combo->LookupValue(), u"2") << "no search before the timer fires";
    F.AdvanceSearchClock();
    EXPECT_FALSE(F.Combo->SearchTimer()->Enabled());
    EXPECT_EQ(F.Data.Customers->FieldByName(u"NAME")->AsString(), u"Birch Bakery");
    EXPECT_EQ(F.Combo->LookupValue(), u"3");
    F.Key(VK_RETURN);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
    F.Data.Orders->Post();
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
}

// Leaving a combo whose list is open takes the record under the bar, as Enter, Tab and a click
// outside do, and a search still waiting for its delay runs first. (Read to the letter, only an
// emptied text would take the list's record on leaving; what was typed would be dropped for the
// old value.)
TEST_P(LookupCombo, LeavingWithTheListOpenTakesTheRecordTypedForEvenBeforeItsSearchRan) {
    TLookupForm F(GetParam());
    F.Show();
    F.Key(VK_F4);
    F.Combo->SelectAll();
    F.Type(u"bi");
    ASSERT_TRUE(F.Combo->SearchTimer()->Enabled());
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
}

TEST_P(LookupCombo, SearchDelayReplacesTheTimersInterval) {
    TLookupForm F(GetParam());
    F.Combo->SetSearchDelay(500);
    F.Show();
    F.Key(VK_F4);
    F.Combo->SelectAll();
    F.Type(u"o");
    EXPECT_EQ(F.Combo->SearchTimer()->Interval(), 500u);
    F.AdvanceSearchClock();
    EXPECT_EQ(F.Combo->LookupValue(), u"5");
}

TEST_P(LookupCombo, ArrowKeysOpenOnlyWithAltAndMoveTheOpenList) {
    TLookupForm F(GetParam());
    F.Show();
    F.Key(VK_DOWN);
    EXPECT_FALSE(F.Combo->ReadDroppedDown()) << "plain Down leaves the list closed";
    F.Key(VK_DOWN, TShiftState{ssAlt});
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    F.Key(VK_DOWN);
    EXPECT_EQ(F.Combo->Text(), u"Drammen Dyes") << "the open list reads by name";
    F.Key(VK_ESCAPE);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes") << "Escape takes the old text and value back";
    EXPECT_EQ(F.Combo->LookupValue(), u"2");
    EXPECT_EQ(F.Cust()->AsInteger(), 2);
    F.Other->SetFocus();
    ProcessMessages();
    if (F.Data.Orders->State() == dsEdit) F.Data.Orders->Post();
    EXPECT_EQ(F.Cust()->AsInteger(), 2) << "a cancelled list changes nothing";
}

// A wheel notch over the open list moves its highlight one record, as Down and Up do over the
// combo; Enter or Tab then take the highlighted record. By the toolkit's wheel over the list.
TEST_P(LookupCombo, AWheelNotchOverTheOpenListMovesItsHighlightAndEnterOrTabTakeIt) {
    for (const Word Key : {Word(VK_RETURN), Word(VK_TAB)}) {
        SCOPED_TRACE(Key == VK_RETURN ? "Enter" : "Tab");
        TLookupForm F(GetParam());
        F.Show();
        F.Key(VK_F4);
        ProcessMessages();
        ASSERT_TRUE(F.Combo->ReadDroppedDown());
        ASSERT_EQ(F.Combo->Text(), u"Bergen Bikes");
        TdaPopupGrid* G = F.Combo->Grid();
        const TPoint Middle{G->ClientWidth() / 2, G->ClientHeight() / 2};
        const std::pair<int, const char16_t*> Notches[] = {
            {-120, u"Birch Bakery"}, {-120, u"Drammen Dyes"}, {120, u"Birch Bakery"}};
        for (const auto& [Delta, Shown] : Notches) {
            SynthWheel(G, Middle, Delta);
            ProcessMessages();
            EXPECT_EQ(F.Combo->Text(), Shown) << Delta;
        }
        EXPECT_TRUE(F.Combo->ReadDroppedDown());
        SynthKey(F.Combo, Key);
        ProcessMessages();
        EXPECT_FALSE(F.Combo->ReadDroppedDown());
        EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
        EXPECT_NE(F.Combo->LookupValue(), u"2");
        EXPECT_EQ(F.Cust()->AsString(), F.Combo->LookupValue());
    }
}

TEST_P(LookupCombo, AClickInTheListPicksThatRecordAndCloses) {
    TLookupForm F(GetParam());
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    TdaPopupGrid* G = F.Combo->Grid();
    const TRect R = G->CellRect(G->IndicatorOffset(), G->TitleRows() + 4);
    const TPoint P{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    String Name;
    int ID;
    {
        TActiveRecordScope Row(*G->DataLink(), 4);
        Name = F.Data.Customers->FieldByName(u"NAME")->AsString();
        ID = F.Data.Customers->FieldByName(u"ID")->AsInteger();
    }
    ASSERT_NE(ID, 2);
    MouseDownMessage(G, P);
    MouseUpMessage(G, P);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), Name);
    EXPECT_EQ(F.Cust()->AsInteger(), ID);
}

// A read-only combo's list shows the records but a click in it takes none, bound to a plain key
// field or to no field at all.
TEST_P(LookupCombo, AClickInAReadOnlyCombosListTakesNothing) {
    for (const bool Bound : {true, false}) {
        SCOPED_TRACE(Bound ? "bound to a key field" : "unbound");
        TLookupForm F(GetParam());
        if (!Bound) {
            F.Combo->SetDataSource(nullptr);
            F.Combo->SetDataField(u"");
        }
        F.Combo->SetReadOnly(true);
        F.Show();
        if (!Bound) F.Combo->SetValue(u"2");
        ASSERT_EQ(F.Combo->Text(), u"Bergen Bikes");
        F.Key(VK_F4);
        ASSERT_TRUE(F.Combo->ReadDroppedDown());
        TdaPopupGrid* G = F.Combo->Grid();
        const TRect R = G->CellRect(G->IndicatorOffset(), G->TitleRows() + 4);
        const TPoint P{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
        MouseDownMessage(G, P);
        MouseUpMessage(G, P);
        ProcessMessages();
        if (F.Combo->ReadDroppedDown()) F.Key(VK_ESCAPE);
        EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
        EXPECT_EQ(F.Combo->LookupValue(), u"2");
        EXPECT_EQ(F.Cust()->AsInteger(), 2);
        EXPECT_EQ(F.Data.Orders->State(), dsBrowse);
    }
}

// The lookup combo opens and closes its list on the press itself: only the left button's does.
TEST_P(LookupCombo, OnlyTheLeftButtonsPressOpensOrClosesTheList) {
    TLookupForm F(GetParam());
    F.Show();
    ExpectOnlyTheLeftButtonOpensOrClosesTheList(F.Combo);
}

TEST_P(LookupCombo, AShortTableGivesAShortListAndTheListStaysOnTheScreen) {
    TLookupForm F(GetParam(), 3);
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->ItemCount(), 3);
    EXPECT_FALSE(F.Combo->Grid()->ShowVertScrollBar());
    const TRect R = F.PopupRect();
    const TPoint Origin = F.Combo->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(R.Top, Origin.Y + F.Combo->Height() - 1) << "below the combo";
    EXPECT_EQ(R.Left, Origin.X);
    EXPECT_GE(R.Width(), F.Combo->Width() - 4);
    TdaPopupGrid* G = F.Combo->Grid();
    EXPECT_EQ(R.Height(), 3 * G->DefaultRowHeight() + G->Height() - G->ClientHeight());
    EXPECT_EQ(F.Combo->Grid()->VisibleRowCount(), 3);
    if (std::getenv("MORVANE_GRAB_DIR")) {
        auto B = GrabControl(F.Combo->ListWindow());
        Keep(*B, "lookup-list");
        auto C = GrabControl(F.Combo);
        Keep(*C, "lookup-combo");
    }
    F.Key(VK_F4);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());

    // Near the bottom of the work area the list opens upwards.
    const int Bottom = Screen->WorkAreaRect().Bottom;
    F.Form.SetBounds(0, Bottom - 80, 360, 80);
    ProcessMessages();
    F.Key(VK_F4);
    const TRect Up = F.PopupRect();
    const TPoint Origin2 = F.Combo->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(Up.Bottom, Origin2.Y + 1) << "above the combo";
    F.Key(VK_F4);
}

TEST_P(LookupCombo, AListTallerThanTheScreenOpensDownwardsAgain) {
    TLookupForm F(GetParam());
    F.Combo->SetDropDownCount(400);
    TdaDBLookupListOptions O{loFixedDropDownHeight};
    F.Combo->SetOptions(O);
    F.Show();
    F.Key(VK_F4);
    const TPoint Origin = F.Combo->ClientToScreen(TPoint(0, 0));
    EXPECT_GT(F.PopupRect().Height(), Screen->WorkAreaRect().Height());
    EXPECT_EQ(F.PopupRect().Top, Origin.Y + F.Combo->Height() - 1);
    EXPECT_TRUE(F.Combo->Grid()->ShowVertScrollBar());
    F.Key(VK_F4);
}

TEST_P(LookupCombo, WideColumnsNeverPassTheRightEdgeOfTheDesktop) {
    TLookupForm F(GetParam());
    TStringList S;
    S.Add(u"NAME\t200\tCustomer");
    F.Combo->SetSelected(&S);
    F.Show();
    F.Key(VK_F4);
    EXPECT_LE(F.PopupRect().Right, Screen->DesktopWidth());
    F.Key(VK_F4);
    F.Combo->SetDropDownAlignment(taRightJustify);
    F.Combo->SetDropDownWidth(120);
    F.Key(VK_F4);
    const TPoint Origin = F.Combo->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(F.PopupRect().Width(), F.Combo->Width() - 4) << "never narrower than the combo less 4";
    EXPECT_EQ(F.PopupRect().Left, Origin.X + 5);
    F.Key(VK_F4);
}

TEST_P(LookupCombo, TextNotInTheListIsOfferedAndARefusalRestoresTheOldValue) {
    TLookupForm F(GetParam());
    std::vector<String> Offered;
    bool Accept = false;
    F.Combo->OnNotInList = [&](TObject*, TDataSet* Table, const String& NewValue, bool& A) {
        EXPECT_EQ(Table, F.Data.Customers);
        Offered.push_back(NewValue);
        A = Accept;
    };
    F.Show();
    F.Key(VK_F4);
    F.Combo->SelectAll();
    F.Type(u"zz");
    F.AdvanceSearchClock();
    F.Key(VK_RETURN);
    EXPECT_EQ(Offered, (std::vector<String>{u"zz"}));
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
    EXPECT_EQ(F.Combo->LookupValue(), u"2");
    F.Other->SetFocus();
    ProcessMessages();
    if (F.Data.Orders->State() == dsEdit) F.Data.Orders->Post();
    EXPECT_EQ(F.Cust()->AsInteger(), 2) << "the refused entry leaves the field as it was";
}

// Leaving a combo whose typed text names no record offers the text; the control a dialog of the
// event kept from its button's release gets it. An emptied text is not offered.
TEST_P(LookupCombo, LeavingWithATextNotInTheListOffersItAndReleasesAPressedControl) {
    for (const String& Typed : {String(u"zz"), String()}) {
        SCOPED_TRACE(StringToUtf8(Typed));
        TLookupForm F(GetParam());
        auto* Pressed = new TPanel(&F.Form);
        Pressed->SetParent(&F.Form);
        Pressed->SetBounds(200, 150, 60, 30);
        int Releases = 0;
        Pressed->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Releases; };
        std::vector<String> Offered;
        F.Combo->OnNotInList = [&](TObject*, TDataSet*, const String& NewValue, bool& Accept) {
            Offered.push_back(NewValue);
            // As a dialog shown now would leave it: pressed, its release gone to the dialog.
            Pressed->SetControlState(Pressed->ControlState() + TControlState{csLButtonDown});
            Accept = false;
        };
        F.Combo->SetAllowClearKey(true);
        F.Show();
        F.Combo->SelectAll();
        if (Typed.empty())
            F.Key(VK_DELETE);
        else
            F.Type(Typed);
        F.AdvanceSearchClock();
        F.Other->SetFocus();
        ProcessMessages();
        if (Typed.empty()) {
            EXPECT_EQ(F.Combo->Text(), u"");
            EXPECT_TRUE(Offered.empty());
        } else {
            EXPECT_EQ(Offered, (std::vector<String>{Typed}));
            EXPECT_TRUE(WaitUntil([&] { return Releases == 1; }));
        }
    }
}

TEST_P(LookupCombo, OnKeyDownSeesTheKeysTheComboTakesAndEnterShowsTheHiddenCaretAgain) {
    TLookupForm F(GetParam());
    std::vector<Word> Seen;
    F.Combo->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { Seen.push_back(Key); };
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_DOWN);
    ASSERT_TRUE(HideCaret(F.Combo->Handle()));
    F.Key(VK_RETURN);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    EXPECT_FALSE(ShowCaret(F.Combo->Handle())) << "Enter showed the caret again";
    F.Key(VK_DOWN, TShiftState{ssAlt});
    F.Key(VK_ESCAPE);
    EXPECT_EQ(Seen, (std::vector<Word>{VK_F4, VK_DOWN, VK_RETURN, VK_DOWN, VK_ESCAPE}));
}

// OnKeyPress sees every character typed, also those the combo's own rules take: Enter and
// Escape with the list open and closed, Tab, and a letter.
TEST_P(LookupCombo, OnKeyPressSeesTheCharactersTheComboTakesToo) {
    TLookupForm F(GetParam());
    String Seen;
    F.Combo->OnKeyPress = [&](TObject*, Char& K) { Seen += K; };
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_RETURN);
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_ESCAPE);
    ASSERT_FALSE(F.Combo->ReadDroppedDown());
    F.Key(VK_RETURN);
    F.Combo->SetFocus();
    F.Type(u"b");
    EXPECT_EQ(Seen, u"\r\x1b\rb");
    // A character the handler takes is not typed.
    F.Combo->OnKeyPress = [&](TObject*, Char& K) { K = 0; };
    const String Before = F.Combo->Text();
    F.Type(u"q");
    EXPECT_EQ(F.Combo->Text(), Before);
}

// With the list open Enter, Escape and Tab belong to the combo: the form's default and cancel
// buttons never see them, and Tab takes the record under the bar and stays. Escape over a changed
// text takes the old text back before the cancel button sees it.
TEST_P(LookupCombo, EnterEscapeAndTabWithTheListOpenStayInTheCombo) {
    TLookupForm F(GetParam());
    int Defaults = 0, Cancels = 0;
    auto* Ok = new TButton(&F.Form);
    Ok->SetParent(&F.Form);
    Ok->SetBounds(200, 150, 60, 25);
    Ok->SetDefault(true);
    Ok->OnClick = [&](TObject*) { ++Defaults; };
    auto* No = new TButton(&F.Form);
    No->SetParent(&F.Form);
    No->SetBounds(270, 150, 60, 25);
    No->SetCancel(true);
    No->OnClick = [&](TObject*) { ++Cancels; };
    F.Show();
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_DOWN);
    F.Key(VK_RETURN);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_ESCAPE);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    F.Key(VK_F4);
    F.Key(VK_DOWN);
    F.Key(VK_TAB);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Drammen Dyes");
    EXPECT_EQ(F.Combo->SelLength(), int(F.Combo->Text().size()));
    EXPECT_TRUE(F.Combo->Focused());
    EXPECT_EQ(Defaults, 0);
    EXPECT_EQ(Cancels, 0);
    // Closed, a changed text goes back to the one last taken on Escape and the key goes on to the
    // combo.
    F.Combo->SelectAll();
    F.Type(u"zz");
    ASSERT_TRUE(F.Combo->Modified());
    F.Key(VK_ESCAPE);
    EXPECT_EQ(F.Combo->Text(), u"Drammen Dyes");
    EXPECT_EQ(Cancels, 0);
    // Unchanged, Escape is the form's.
    F.Key(VK_ESCAPE);
    EXPECT_EQ(Cancels, 1);
    F.Key(VK_RETURN);
    EXPECT_EQ(Defaults, 1);
}

TEST_P(LookupCombo, EscapeHandsTheFocusOnWhenTheComboTakesNoTypingOrItsClosedInADataGrid) {
    struct TCase {
        const char* Name;
        bool ListStyle, InDataGrid, OpenList, FocusLeaves;
    };
    const TCase Cases[] = {
        {"list style, open list, on a panel", true, false, true, true},
        {"typing, closed list, in a data grid", false, true, false, true},
        {"typing, open list, in a data grid", false, true, true, false},
        {"typing, closed list, on a panel", false, false, false, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLookupForm F(GetParam());
        TWinControl* Around = nullptr;
        if (C.InDataGrid) {
            auto* Grid = new TdaDBGrid(&F.Form);
            F.Combo->SetBorderStyle(Controls::bsNone);
            Around = Grid;
        } else {
            Around = new TPanel(&F.Form);
        }
        Around->SetParent(&F.Form);
        Around->SetBounds(0, 0, 300, 120);
        F.Combo->SetParent(Around);
        if (C.ListStyle) F.Combo->SetStyle(daDBCombo::csDropDownList);
        F.Show();
        if (C.OpenList) {
            F.Key(VK_F4);
            F.Key(VK_DOWN);
        } else {
            F.Combo->SelectAll();
            F.Type(u"x");
        }
        F.Key(VK_ESCAPE);
        ProcessMessages();
        EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes") << "the old text is back";
        EXPECT_EQ(F.Combo->Focused(), !C.FocusLeaves);
        EXPECT_EQ(Around->Focused(), C.FocusLeaves);
    }
}

// Closed inside a grid, Tab (the grid taking Tabs) and Enter give the grid the focus; the grid
// moves on only for an inspector's Tab and a data grid's Enter that acts as Tab, so a plain grid
// stays on its cell.
TEST_P(LookupCombo, ClosedInAPlainGridTabAndEnterHandTheFocusToTheGridWithoutMovingIt) {
    TLookupForm F(GetParam());
    auto* Grid = new TStringGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 40, 300, 100);
    Grid->SetColCount(4);
    Grid->SetOptions(Grid->Options() + TGridOptions{goTabs});
    F.Combo->SetParent(Grid);
    F.Combo->SetBorderStyle(Controls::bsNone);
    F.Show();
    for (Word K : {Word(VK_TAB), Word(VK_RETURN)}) {
        SCOPED_TRACE(K == VK_TAB ? "Tab" : "Enter");
        F.Combo->SetFocus();
        ASSERT_TRUE(F.Combo->Focused());
        F.Key(K);
        EXPECT_TRUE(Grid->Focused());
        EXPECT_EQ(Grid->Col(), 1);
    }
}

// Closed inside a grid, Insert goes to the grid while Shift+Insert stays the combo's paste, as in
// every edit of the library. (Read to the letter, Shift+Insert would go to the grid too, and the
// paste key would insert a record there instead of pasting.)
TEST_P(LookupCombo, ClosedInAGridInsertGoesToTheGridAndShiftInsertPastes) {
    for (const bool Shift : {false, true}) {
        SCOPED_TRACE(Shift ? "Shift+Insert" : "Insert");
        TLookupForm F(GetParam());
        auto* Grid = new TStringGrid(&F.Form);
        Grid->SetParent(&F.Form);
        Grid->SetBounds(0, 40, 300, 100);
        F.Combo->SetParent(Grid);
        F.Combo->SetBorderStyle(Controls::bsNone);
        F.Show();
        Clipboard()->SetAsText(u"Oslo");
        F.Combo->SelectAll();
        F.Key(VK_INSERT, Shift ? TShiftState{ssShift} : TShiftState{});
        EXPECT_EQ(Grid->Focused(), !Shift);
        EXPECT_EQ(F.Combo->Text(), Shift ? u"Oslo" : u"Bergen Bikes");
    }
}

TEST_P(LookupCombo, AComboThatTakesNoTypingShowsNoCaretAndIsWritableOnlyWhileItsValueCanBeEdited) {
    struct TCase {
        const char* Name;
        bool ListStyle, AutoDropDown, CaretHidden;
    };
    const TCase Cases[] = {
        {"typing", false, false, false},
        {"list style", true, false, true},
        {"list style with typing that opens the list", true, true, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLookupForm F(GetParam());
        if (C.ListStyle) F.Combo->SetStyle(daDBCombo::csDropDownList);
        F.Combo->SetAutoDropDown(C.AutoDropDown);
        F.Show();
        ASSERT_TRUE(WaitUntil([&] { return F.Combo->Focused(); }));
        // ShowCaret answers whether the caret had been hidden (and shows it).
        EXPECT_EQ(ShowCaret(F.Combo->Handle()), C.CaretHidden) << "on focus";
        F.Key(VK_F4);
        F.Key(VK_ESCAPE);
        EXPECT_EQ(ShowCaret(F.Combo->Handle()), C.CaretHidden) << "after the list closed";
        auto* Edit = static_cast<TCustomEdit*>(F.Combo);
        EXPECT_TRUE(Edit->ReadOnly()) << "a browsed record";
        F.Data.Orders->Edit();
        EXPECT_EQ(Edit->ReadOnly(), C.ListStyle && !C.AutoDropDown) << "an edited record";
        F.Data.Orders->Cancel();
        EXPECT_TRUE(Edit->ReadOnly());
    }
}

TEST_P(LookupCombo, InADataGridItsEditKeepsTheGridsControlsAndEnteringSelectsAllItsText) {
    TLookupForm F(GetParam());
    auto* Grid = new TdaDBGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(0, 40, 300, 100);
    F.Combo->SetParent(Grid);
    F.Combo->SetBorderStyle(Controls::bsNone);
    F.Combo->SetAutoSelect(false);
    std::vector<bool> KeptWhileEditing;
    F.Data.Orders->BeforeEdit = [&](TDataSet*) { KeptWhileEditing.push_back(Grid->SkipHideControls); };
    F.Show();
    ASSERT_TRUE(WaitUntil([&] { return F.Combo->Focused(); }));
    EXPECT_EQ(F.Combo->SelLength(), int(F.Combo->Text().size()));
    F.Combo->SetSelStart(int(F.Combo->Text().size()));
    F.Key(VK_BACK);
    EXPECT_EQ(KeptWhileEditing, std::vector<bool>{true});
    EXPECT_FALSE(Grid->SkipHideControls);
}

TEST_P(LookupCombo, AnUnboundComboPicksAValueAndReportsTheCloseUp) {
    TLookupForm F(GetParam());
    F.Combo->SetDataSource(nullptr);
    F.Combo->SetDataField(u"");
    std::vector<bool> Closed;
    F.Combo->OnCloseUp = [&](TObject*, TDataSet* Table, TDataSet* Fill, bool Modified) {
        EXPECT_EQ(Table, F.Data.Customers);
        EXPECT_EQ(Fill, nullptr);
        Closed.push_back(Modified);
    };
    F.Show();
    F.Combo->SetValue(u"6");
    EXPECT_EQ(F.Combo->Text(), u"Narvik Nets");
    F.Key(VK_F4);
    F.Key(VK_DOWN);
    F.Key(VK_RETURN);
    EXPECT_EQ(F.Combo->Text(), u"Oslo Optics") << "the open list reads by name";
    EXPECT_EQ(F.Combo->LookupValue(), u"5");
    F.Key(VK_F4);
    F.Key(VK_UP);
    F.Key(VK_ESCAPE);
    EXPECT_EQ(F.Combo->LookupValue(), u"5");
    EXPECT_EQ(Closed, (std::vector<bool>{true, false}));
    // Following the lookup table's cursor, Escape takes the cursor back to the old value too.
    F.Combo->SetNavigator(true);
    F.Key(VK_F4);
    F.Key(VK_UP);
    F.Key(VK_ESCAPE);
    EXPECT_EQ(F.Combo->Text(), u"Oslo Optics");
    EXPECT_EQ(F.Data.Customers->FieldByName(u"ID")->AsInteger(), 5);
}

TEST_P(LookupCombo, WithoutALookupTableTheListSaysSoAndStaysClosed) {
    TLookupForm F(GetParam());
    F.Combo->SetLookupTable(nullptr);
    F.Show();
    TQuestionScript Script;
    Script.Answer(mrOk);
    F.Key(VK_F4);
    EXPECT_EQ(Script.Last().Text, daLookupTexts::NoLookupTable);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
}

TEST_P(LookupCombo, AListStyleComboTakesNoTypingAndKeepsItsValueOnBackspace) {
    TLookupForm F(GetParam());
    F.Combo->SetStyle(daDBCombo::csDropDownList);
    F.Show();
    F.Type(u"x");
    F.Key(VK_BACK);
    F.Key(VK_DELETE);
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
    EXPECT_EQ(F.Cust()->AsInteger(), 2);
    EXPECT_EQ(F.Data.Orders->State(), dsBrowse);
}

// A closed list-style combo, bound or not, with or without typing that opens the list, takes no
// paste by any road, and no cut while its value cannot be edited: its text and its record stay. A
// combo that takes typing takes both, and a paste starts the record's edit.
TEST_P(LookupCombo, AClosedListStyleComboTakesNoPasteOrCutByAnyRoad) {
    const std::vector<std::pair<const char*, std::function<void(TLookupForm&)>>> Roads = {
        {"Ctrl+V", [](TLookupForm& F) { F.Key('V', TShiftState{ssCtrl}); }},
        {"Shift+Insert", [](TLookupForm& F) { F.Key(VK_INSERT, TShiftState{ssShift}); }},
        {"the call", [](TLookupForm& F) { F.Combo->PasteFromClipboard(); }},
        {"Ctrl+X", [](TLookupForm& F) { F.Key('X', TShiftState{ssCtrl}); }},
        {"Shift+Delete", [](TLookupForm& F) { F.Key(VK_DELETE, TShiftState{ssShift}); }},
    };
    struct TCase {
        const char* Name;
        bool Bound, AutoDropDown;
    } Cases[] = {{"bound", true, false}, {"bound, opens on typing", true, true}, {"unbound", false, false}};
    for (const TCase& C : Cases)
        for (const auto& [Road, Act] : Roads) {
            SCOPED_TRACE(std::string(C.Name) + ", " + Road);
            TLookupForm F(GetParam());
            F.Combo->SetStyle(daDBCombo::csDropDownList);
            F.Combo->SetAutoDropDown(C.AutoDropDown);
            if (!C.Bound) {
                F.Combo->SetDataSource(nullptr);
                F.Combo->SetText(u"Bergen Bikes");
            }
            F.Show();
            Clipboard()->SetAsText(u"Oslo");
            F.Combo->SelectAll();
            Act(F);
            EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
            EXPECT_EQ(Clipboard()->AsText(), u"Oslo");
            EXPECT_EQ(F.Cust()->AsInteger(), 2);
            // No road of a paste begins the record's edit.
            if (std::string(Road) == "the call" || std::string(Road) == "Ctrl+V" ||
                std::string(Road) == "Shift+Insert") {
                EXPECT_EQ(F.Data.Orders->State(), dsBrowse);
            }
        }
    TLookupForm F(GetParam());
    F.Show();
    Clipboard()->SetAsText(u"Oslo");
    F.Combo->SelectAll();
    F.Key('V', TShiftState{ssCtrl});
    EXPECT_EQ(F.Combo->Text(), u"Oslo");
    EXPECT_EQ(F.Data.Orders->State(), dsEdit);
    EXPECT_TRUE(F.Combo->DataLink()->IsModified());
    F.Combo->SelectAll();
    F.Key('X', TShiftState{ssCtrl});
    EXPECT_EQ(F.Combo->Text(), u"");
    EXPECT_EQ(Clipboard()->AsText(), u"Oslo");
    // Into the open list, even of a list-style combo, a paste searches at once.
    TLookupForm Listed(GetParam());
    Listed.Combo->SetStyle(daDBCombo::csDropDownList);
    Listed.Show();
    Listed.Key(VK_F4);
    ASSERT_TRUE(Listed.Combo->ReadDroppedDown());
    Listed.Combo->SelectAll();
    Listed.Combo->PasteFromClipboard();
    EXPECT_EQ(Listed.Data.Customers->FieldByName(u"NAME")->AsString(), u"Oslo Optics");
    EXPECT_EQ(Listed.Combo->LookupValue(), u"5");
}

TEST_P(LookupCombo, TheOpenListReadsInDisplayOrderAndTypingFindsTheDisplayText) {
    struct TCase {
        bool ByDisplay;
        std::vector<String> FromStored;
    } Cases[] = {
        {true, {u"Bergen Bikes", u"Birch Bakery", u"Drammen Dyes", u"Fjord Foods"}},
        {false, {u"Bergen Bikes", u"Birch Bakery", u"Trondheim Tools", u"Oslo Optics"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.ByDisplay);
        TLookupForm F(GetParam());
        F.Combo->SetOrderByDisplay(C.ByDisplay);
        F.Show();
        F.Key(VK_F4);
        ASSERT_TRUE(F.Combo->ReadDroppedDown());
        TdaPopupGrid* G = F.Combo->Grid();
        std::vector<String> Rows;
        for (int I = 0; I < 4; ++I) {
            TActiveRecordScope Row(*G->DataLink(), I);
            Rows.push_back(F.Data.Customers->FieldByName(u"NAME")->AsString());
        }
        EXPECT_EQ(Rows, C.FromStored);
        // The bar stays on the stored key's record, and Down walks the list as it reads.
        EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
        F.Key(VK_DOWN);
        F.Key(VK_DOWN);
        EXPECT_EQ(F.Combo->Text(), C.FromStored[2]);
        F.Combo->SelectAll();
        F.Type(u"dr");
        F.AdvanceSearchClock();
        EXPECT_EQ(F.Combo->LookupValue(), u"11");
        F.Key(VK_RETURN);
        EXPECT_FALSE(F.Combo->ReadDroppedDown());
        EXPECT_EQ(F.Combo->Text(), u"Drammen Dyes");
        EXPECT_EQ(F.Cust()->AsInteger(), 11);
        // Closed, the table is back in the order of its key.
        F.Data.Orders->Next();
        ProcessMessages();
        EXPECT_EQ(F.Data.Customers->IndexFieldNames(), u"ID");
    }
}

TEST_P(LookupCombo, APreciseEditRegionKeepsTheTypedTextToTheTopOfItsRectangle) {
    TLookupForm F(GetParam());
    F.Combo->SetAutoSize(false); // a combo taller than its font
    F.Combo->SetHeight(48);
    F.Show();
    // The first row of dark pixels inside the frame, left of the button.
    auto InkTop = [&] {
        ProcessMessages();
        auto B = GrabControl(F.Combo);
        const int Right = F.Combo->ClientWidth() - 24;
        for (int Y = 3; Y < F.Combo->ClientHeight() - 3; ++Y)
            for (int X = 4; X < Right; ++X) {
                const TColor P = PixelOf(*B, X, Y);
                if ((P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 200) return Y;
            }
        return -1;
    };
    EXPECT_FALSE(GetWindowLong(F.Combo->WindowHandle(), GWL_STYLE) & ES_MULTILINE);
    const int Centred = InkTop();
    F.Combo->SetPreciseEditRegion(true);
    EXPECT_TRUE(GetWindowLong(F.Combo->WindowHandle(), GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes") << "the window made again keeps its text";
    EXPECT_TRUE(F.Combo->Focused());
    const int Precise = InkTop();
    ASSERT_GT(Precise, 0);
    EXPECT_LT(Precise + 8, Centred) << "one line centred in a tall rectangle sits lower";
    // The list still picks a record for the field.
    F.Key(VK_F4);
    F.Key(VK_DOWN);
    F.Key(VK_RETURN);
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
    F.Key(VK_RETURN);
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery") << "Enter breaks no line";
    F.Combo->SetPreciseEditRegion(false);
    EXPECT_FALSE(GetWindowLong(F.Combo->WindowHandle(), GWL_STYLE) & ES_MULTILINE);
}

namespace {

// A second orders set with a lookup field over the customers (NO, CUST the key, CUSTNAME), holding
// one order of customer 4, and a lookup combo bound to CUSTNAME; with BindClosed both data sets
// are closed while the combo is bound.
struct TLookupFieldForm {
    TForm Owner{nullptr};
    TLookupData D;
    TMemDataSet* Orders = new TMemDataSet(&Owner);
    TIntegerField* Cust = new TIntegerField(&Owner);
    TStringField* Name = new TStringField(&Owner);
    TDataSource Source{&Owner};
    TdaDBLookupCombo* Combo = new TdaDBLookupCombo(&Owner);

    TLookupFieldForm(TDataSetKind Kind, bool BindClosed) : D(MakeLookupData(&Owner, Kind, 12)) {
        auto* No = new TIntegerField(&Owner);
        No->SetFieldName(u"NO");
        No->SetDataSet(Orders);
        Cust->SetFieldName(u"CUST");
        Cust->SetDataSet(Orders);
        Name->SetFieldName(u"CUSTNAME");
        Name->SetSize(30);
        Name->SetFieldKind(fkLookup);
        Name->SetLookupDataSet(D.Customers);
        Name->KeyFields = u"CUST";
        Name->LookupKeyFields = u"ID";
        Name->LookupResultField = u"NAME";
        Name->SetDataSet(Orders);
        Orders->Open();
        Orders->Append();
        No->SetAsInteger(1);
        Cust->SetAsInteger(4);
        Orders->Post();
        if (BindClosed) {
            Orders->Close();
            D.Customers->Close();
        }
        Source.SetDataSet(Orders);
        Owner.SetBounds(0, 0, 300, 200);
        Combo->SetParent(&Owner);
        Combo->SetBounds(10, 10, 180, 22);
        Combo->SetLookupTable(D.Customers);
        Combo->SetDataSource(&Source);
        Combo->SetDataField(u"CUSTNAME");
    }
    // The customer above in the open list (which reads by name) picked with the keys.
    void PickPreviousInList() {
        KeyMessages(Combo, VK_F4);
        KeyMessages(Combo, VK_UP);
        KeyMessages(Combo, VK_RETURN);
    }
};

} // namespace

TEST_P(LookupCombo, ALookupFieldOfTheDataSetWritesItsKeyField) {
    TLookupFieldForm F(GetParam(), false);
    TForm& Owner = F.Owner;
    TdaDBLookupCombo* Combo = F.Combo;
    TMemDataSet* Orders = F.Orders;
    TIntegerField* Cust = F.Cust;
    TStringField* Name = F.Name;
    EXPECT_EQ(Combo->LookupField(), u"ID") << "the key comes from the lookup field's definition";
    Combo->Loaded();
    Owner.Show();
    Combo->SetFocus();
    ProcessMessages();
    EXPECT_EQ(Combo->Text(), u"Trondheim Tools");
    F.PickPreviousInList();
    EXPECT_EQ(Combo->Text(), u"Oslo Optics");
    ASSERT_EQ(Orders->State(), dsEdit);
    Orders->Post();
    EXPECT_EQ(Cust->AsInteger(), 5);
    EXPECT_EQ(Name->AsString(), u"Oslo Optics");
}

TEST_P(LookupCombo, BoundBeforeItsDataSetsOpenItTakesTheKeyFieldsAndShowsTheRecord) {
    for (bool LookupTableFirst : {true, false}) {
        SCOPED_TRACE(LookupTableFirst ? "lookup table opened first" : "data opened first");
        TLookupFieldForm F(GetParam(), true);
        TForm& Owner = F.Owner;
        TLookupData& D = F.D;
        TdaDBLookupCombo* Combo = F.Combo;
        TMemDataSet* Orders = F.Orders;
        Combo->Loaded();
        Owner.Show();
        ProcessMessages();
        EXPECT_EQ(Combo->LookupField(), u"") << "nothing to read while the data is closed";
        EXPECT_EQ(Combo->Text(), u"");
        if (LookupTableFirst) D.Customers->Open();
        Orders->Open();
        if (!LookupTableFirst) {
            EXPECT_EQ(Combo->LookupField(), u"ID");
            D.Customers->Open();
        }
        // The data set's own lookup field was read while the lookup table was closed: the combo
        // shows what the field holds, and the record read again shows the customer.
        EXPECT_EQ(Combo->Text(), F.Name->AsString());
        Orders->Refresh();
        EXPECT_EQ(Combo->LookupField(), u"ID");
        EXPECT_EQ(Combo->Text(), u"Trondheim Tools");
        // The key fields are known: a record picked in the list writes its key.
        Combo->SetFocus();
        ProcessMessages();
        F.PickPreviousInList();
        EXPECT_EQ(Combo->Text(), u"Oslo Optics");
        ASSERT_EQ(Orders->State(), dsEdit);
        Orders->Post();
        EXPECT_EQ(F.Cust->AsInteger(), 5);
    }
}

// A lookup field keyed by a region and a number: the combo finds the part that matches both keys,
// where either key alone would name another part.
TEST_P(LookupCombo, ALookupFieldWithSeveralKeysFindsTheRecordMatchingThemAll) {
    TTempFolder Temp;
    TForm Owner{nullptr};
    TDataSet* Parts = nullptr;
    const char* Rows[][3] = {{"1", "1", "North one"}, {"1", "2", "North two"}, {"2", "1", "South one"}};
    if (GetParam() == dkMemory) {
        auto* M = new TMemDataSet(&Owner);
        M->FieldDefs().Add(u"REGION", ftInteger);
        M->FieldDefs().Add(u"ID", ftInteger);
        M->FieldDefs().Add(u"NAME", ftString, 30);
        M->Open();
        for (const auto& R : Rows) {
            M->Append();
            M->FieldByName(u"REGION")->SetAsString(Utf8ToString(R[0]));
            M->FieldByName(u"ID")->SetAsString(Utf8ToString(R[1]));
            M->FieldByName(u"NAME")->SetAsString(Utf8ToString(R[2]));
            M->Post();
        }
        Parts = M;
    } else {
        std::string Sql = "CREATE TABLE parts (REGION INTEGER, ID INTEGER, NAME VARCHAR(30));";
        for (const auto& R : Rows)
            Sql += std::string(" INSERT INTO parts VALUES (") + R[0] + ", " + R[1] + ", '" + R[2] + "');";
        ASSERT_TRUE(RunProgram({"sqlite3", Temp.Sys("parts.sqlite"), Sql}).Succeeded);
        auto* S = new TSQLiteDataSet(&Owner);
        S->SetDatabaseName(Temp / "parts.sqlite");
        S->SetTableName(u"parts");
        S->Open();
        Parts = S;
    }
    auto* Orders = new TMemDataSet(&Owner);
    auto* Reg = new TIntegerField(&Owner);
    Reg->SetFieldName(u"REG");
    Reg->SetDataSet(Orders);
    auto* Part = new TIntegerField(&Owner);
    Part->SetFieldName(u"PART");
    Part->SetDataSet(Orders);
    auto* Name = new TStringField(&Owner);
    Name->SetFieldName(u"PARTNAME");
    Name->SetSize(30);
    Name->SetFieldKind(fkLookup);
    Name->SetLookupDataSet(Parts);
    Name->KeyFields = u"REG;PART";
    Name->LookupKeyFields = u"REGION;ID";
    Name->LookupResultField = u"NAME";
    Name->SetDataSet(Orders);
    Orders->Open();
    for (const auto& [R, P] : {std::pair{2, 1}, std::pair{1, 2}}) {
        Orders->Append();
        Reg->SetAsInteger(R);
        Part->SetAsInteger(P);
        Orders->Post();
    }
    TDataSource Source{&Owner};
    Source.SetDataSet(Orders);
    Owner.SetBounds(0, 0, 300, 200);
    auto* Combo = new TdaDBLookupCombo(&Owner);
    Combo->SetParent(&Owner);
    Combo->SetBounds(10, 10, 180, 22);
    Combo->SetLookupTable(Parts);
    Combo->SetDataSource(&Source);
    Combo->SetDataField(u"PARTNAME");
    Combo->Loaded();
    Owner.Show();
    Combo->SetFocus();
    ProcessMessages();
    for (const auto& [Record, Shown] : {std::pair{1, u"South one"}, std::pair{2, u"North two"}}) {
        Orders->SetRecNo(Record);
        ProcessMessages();
        EXPECT_EQ(Combo->Text(), Shown);
        KeyMessages(Combo, VK_F4);
        ProcessMessages();
        EXPECT_TRUE(Combo->ReadDroppedDown());
        EXPECT_EQ(Parts->FieldByName(u"NAME")->AsString(), Shown) << "the bar stands on the record found";
        KeyMessages(Combo, VK_ESCAPE);
        ProcessMessages();
    }
}

TEST_P(LookupCombo, WhileDesignedAFieldTheOpenedDataSetLacksIsCleared) {
    TLookupForm F(GetParam());
    F.Data.Orders->Close();
    F.Combo->SetComponentState(TComponentState{csDesigning});
    F.Combo->SetDataField(u"GONE");
    F.Data.Orders->Open();
    EXPECT_EQ(F.Combo->DataField(), u"");
    // A known field stays, and so does any field while the combo runs.
    F.Data.Orders->Close();
    F.Combo->SetDataField(u"CUST");
    F.Data.Orders->Open();
    EXPECT_EQ(F.Combo->DataField(), u"CUST");
    F.Combo->SetComponentState({});
    F.Data.Orders->Close();
    F.Combo->SetDataField(u"GONE");
    F.Data.Orders->Open();
    EXPECT_EQ(F.Combo->DataField(), u"GONE");
}

namespace {

struct TClickDelivery {
    const char* Name;
    void (*Click)(TWinControl* C, const TPoint& P);
};

const TClickDelivery ClickDeliveries[] = {
    {"toolkit events", [](TWinControl* C, const TPoint& P) { SynthClick(C, P); }},
    {"loop messages", [](TWinControl* C, const TPoint& P) { ClickMessages(C, P); }},
};

// The middle of a data row of the open list, in the list's coordinates.
TPoint ListRowCenter(TdaPopupGrid* G, int DataRow) {
    const TRect R = G->CellRect(G->IndicatorOffset(), G->TitleRows() + DataRow);
    return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

// The customer's name in a data row of the open list.
String ListRowName(TdaPopupGrid* G, TDataSet* Customers, int DataRow) {
    TActiveRecordScope Row(*G->DataLink(), DataRow);
    return Customers->FieldByName(u"NAME")->AsString();
}

} // namespace

TEST_P(LookupCombo, AClickOutsideThatMovesNoFocusClosesTheListAndTakesItsRecord) {
    for (const auto& D : ClickDeliveries) {
        SCOPED_TRACE(D.Name);
        TLookupForm F(GetParam());
        F.Show();
        F.Key(VK_F4);
        ASSERT_TRUE(F.Combo->ReadDroppedDown());
        EXPECT_NE(TdaDBCustomLookupCombo::MouseHookHandle(), 0u);
        F.Key(VK_DOWN);
        // A click on the combo itself leaves the list open.
        D.Click(F.Combo, TPoint(20, 8));
        ProcessMessages();
        EXPECT_TRUE(F.Combo->ReadDroppedDown());
        // The form's bare background takes no focus.
        D.Click(&F.Form, TPoint(300, 120));
        ProcessMessages();
        EXPECT_FALSE(F.Combo->ReadDroppedDown());
        EXPECT_TRUE(F.Combo->Focused());
        EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
        EXPECT_EQ(TdaDBCustomLookupCombo::MouseHookHandle(), 0u) << "the closed list needs no hook";
        F.Other->SetFocus();
        ProcessMessages();
        EXPECT_EQ(F.Cust()->AsInteger(), 3);
    }
}

TEST_P(LookupCombo, APressOnTheButtonOpensTheListWithTheFocusAndASecondTakesTheRecordUnderTheBar) {
    TLookupForm F(GetParam());
    F.Show();
    F.Other->SetFocus();
    TWinControl* Holder = F.Combo->Button()->Parent();
    const TPoint OnButton(F.Combo->Button()->Left() + F.Combo->Button()->Width() / 2,
                          F.Combo->Button()->Height() / 2);
    MouseDownMessage(Holder, OnButton);
    MouseUpMessage(Holder, OnButton);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    EXPECT_TRUE(F.Combo->Focused());
    F.Key(VK_DOWN);
    MouseDownMessage(Holder, OnButton);
    MouseUpMessage(Holder, OnButton);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
}

TEST_P(LookupCombo, ItsTextSitsLowerInADataGridWithRowLinesAndLowerAgainInAFocusedOne) {
    TLookupForm F(GetParam());
    auto* Grid = new TdaDBGrid(&F.Form);
    Grid->SetParent(&F.Form);
    Grid->SetBounds(200, 10, 150, 120);
    F.Show();
    EXPECT_EQ(F.Combo->PaintTextTop(false, false), 1) << "on a form";
    F.Combo->SetParent(Grid);
    F.Combo->SetBorderStyle(Controls::bsNone);
    TdaDBGridOptions Lines = Grid->Options();
    Lines.Include(dgRowLines);
    TdaDBGridOptions NoLines = Lines;
    NoLines.Exclude(dgRowLines);
    Grid->SetOptions(NoLines);
    EXPECT_EQ(F.Combo->PaintTextTop(true, true), 1);
    Grid->SetOptions(Lines);
    EXPECT_EQ(F.Combo->PaintTextTop(true, true), 2);
    Grid->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(F.Combo->ParentIsFocusedDBGrid());
    EXPECT_EQ(F.Combo->PaintTextTop(true, true), 2);
    F.Combo->SetBorderStyle(Controls::bsSingle);
    EXPECT_EQ(F.Combo->PaintTextTop(true, true), 3);
}

TEST_P(LookupCombo, TheWheelWalksTheOpenListAndIsLeftToOthersWhileClosed) {
    TLookupForm F(GetParam());
    F.Show();
    WheelMessage(F.Combo, TPoint(10, 5), -120);
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
    EXPECT_EQ(F.Data.Orders->State(), dsBrowse);
    F.Key(VK_F4);
    WheelMessage(F.Combo, TPoint(10, 5), -120);
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    WheelMessage(F.Combo, TPoint(10, 5), -120);
    WheelMessage(F.Combo, TPoint(10, 5), 120);
    WheelMessage(F.Combo, TPoint(10, 5), -240);
    EXPECT_EQ(F.Combo->Text(), u"Drammen Dyes") << "the open list reads by name";
    EXPECT_TRUE(F.Combo->ReadDroppedDown());
    F.Key(VK_RETURN);
    EXPECT_EQ(F.Cust()->AsInteger(), 11);
}

TEST_P(LookupCombo, APressDraggedFromTheComboIntoTheListPicksTheRowOfItsRelease) {
    for (const bool ListStyle : {false, true}) {
        SCOPED_TRACE(ListStyle ? "list style, press on the text" : "press on the button");
        TLookupForm F(GetParam());
        if (ListStyle) F.Combo->SetStyle(daDBCombo::csDropDownList);
        F.Show();
        TWinControl* Pressed = ListStyle ? static_cast<TWinControl*>(F.Combo) : F.Combo->Button()->Parent();
        const TPoint Start = ListStyle ? TPoint(20, 8)
                                       : TPoint(F.Combo->Button()->Left() + F.Combo->Button()->Width() / 2,
                                                F.Combo->Button()->Height() / 2);
        MouseDownMessage(Pressed, Start);
        ASSERT_TRUE(F.Combo->ReadDroppedDown()) << "the press opens the list";
        TdaPopupGrid* G = F.Combo->Grid();
        // Over the combo nothing is forwarded; over the list the press moves there.
        MouseMessage(Pressed, WM_MOUSEMOVE, Start);
        EXPECT_FALSE(G->MouseCapture());
        const TPoint OverRow2 = Pressed->ScreenToClient(G->ClientToScreen(ListRowCenter(G, 2)));
        MouseMessage(Pressed, WM_MOUSEMOVE, OverRow2);
        EXPECT_TRUE(G->MouseCapture()) << "the rest of the drag belongs to the list";
        EXPECT_TRUE(F.Combo->ReadDroppedDown());
        MouseMessage(G, WM_MOUSEMOVE, ListRowCenter(G, 5));
        const String Name = ListRowName(G, F.Data.Customers, 5);
        MouseUpMessage(G, ListRowCenter(G, 5));
        EXPECT_FALSE(F.Combo->ReadDroppedDown());
        EXPECT_FALSE(G->MouseCapture());
        EXPECT_EQ(F.Combo->Text(), Name);
        EXPECT_NE(Name, u"Bergen Bikes");
    }
}

TEST_P(LookupCombo, AClickOnTheTextFiresOneMouseDownAndOneClickInEitherStyle) {
    for (const bool ListStyle : {false, true}) {
        SCOPED_TRACE(ListStyle ? "list style" : "edit style");
        TLookupForm F(GetParam());
        if (ListStyle) F.Combo->SetStyle(daDBCombo::csDropDownList);
        int Downs = 0, Clicks = 0;
        F.Combo->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++Downs; };
        F.Combo->OnClick = [&](TObject*) { ++Clicks; };
        F.Show();
        ClickMessages(F.Combo, TPoint(20, 8));
        EXPECT_EQ(F.Combo->ReadDroppedDown(), ListStyle) << "only the list style opens on a click";
        EXPECT_EQ(Downs, 1);
        EXPECT_EQ(Clicks, 1);
    }
}

TEST_P(LookupCombo, NavigatorModeShowsTheRecordUnderTheLookupTablesCursor) {
    TLookupForm F(GetParam());
    F.Combo->SetNavigator(true);
    F.Show();
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes");
    F.Data.Customers->First();
    EXPECT_EQ(F.Combo->Text(), u"Alder Mills");
    EXPECT_EQ(F.Combo->LookupValue(), u"1");
    F.Data.Customers->MoveBy(4);
    EXPECT_EQ(F.Combo->Text(), u"Oslo Optics");
    EXPECT_EQ(F.Combo->LookupValue(), u"5");
    EXPECT_EQ(F.Combo->SelLength(), int(F.Combo->Text().size())) << "all of it selected";
    EXPECT_EQ(F.Data.Orders->State(), dsBrowse) << "following the cursor writes nothing";
    // A typed search moves the cursor too, and its own result stands.
    F.Combo->SetShowMatchText(true);
    F.Combo->SelectAll();
    F.Type(u"tr");
    F.AdvanceSearchClock();
    EXPECT_EQ(F.Combo->Text(), u"Trondheim Tools");
    F.Combo->SetNavigator(false);
    F.Data.Customers->Last();
    EXPECT_EQ(F.Combo->Text(), u"Trondheim Tools") << "without the mode the cursor is not followed";
}

TEST_P(LookupCombo, TypingThroughAPictureMaskShapesTheTextAndSearchesAtOnce) {
    TLookupForm F(GetParam());
    F.Combo->Picture()->SetPictureMask(u"&*?");
    F.Combo->SetShowMatchText(true);
    F.Show();
    F.Combo->SelectAll();
    F.Type(u"b");
    EXPECT_EQ(F.Combo->Text(), u"Bergen Bikes")
        << "the mask makes the letter upper case, the search completes it";
    EXPECT_EQ(F.Combo->SelStart(), 1);
    EXPECT_FALSE(F.Combo->SearchTimer()->Enabled()) << "no wait for the timer";
    F.Type(u"i");
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery");
    EXPECT_EQ(F.Combo->SelStart(), 2);
    F.Combo->SetSelStart(int(F.Combo->Text().size()));
    F.Type(u"7");
    EXPECT_EQ(F.Combo->Text(), u"Birch Bakery") << "the mask refuses a digit";
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
}

TEST_P(LookupCombo, TheUnfocusedTextTakesTheDisplayFieldsAlignmentAndADisabledComboIsGrey) {
    TLookupForm F(GetParam());
    TStringList S;
    S.Add(u"ID\t5\tNo");
    F.Combo->SetSelected(&S);
    F.Show();
    F.Other->SetFocus();
    ProcessMessages();
    ASSERT_EQ(F.Combo->Text(), u"2");
    // The columns of the text area that hold ink darker than the background.
    auto InkColumns = [&](TBitmap& B, bool (*Ink)(TColorRef)) {
        std::vector<int> Xs;
        const int Right = F.Combo->Button()->Parent()->Left();
        for (int X = 2; X < Right; ++X)
            for (int Y = 3; Y < F.Combo->Height() - 3; ++Y)
                if (Ink(RgbOf(B, X, Y))) {
                    Xs.push_back(X);
                    break;
                }
        return Xs;
    };
    auto Dark = [](TColorRef C) { return GetRValue(C) < 90 && GetGValue(C) < 90 && GetBValue(C) < 90; };
    auto Grey = [](TColorRef C) {
        const int R = GetRValue(C), G = GetGValue(C), B = GetBValue(C);
        return R < 200 && R > 60 && std::abs(R - G) < 20 && std::abs(G - B) < 20;
    };
    auto Shown = GrabControl(F.Combo);
    Keep(*Shown, "lookup-combo-right-aligned");
    const std::vector<int> Text = InkColumns(*Shown, Dark);
    ASSERT_FALSE(Text.empty());
    const int Right = F.Combo->Button()->Parent()->Left();
    EXPECT_GT(Text.front(), Right - 20) << "a number stands at the right edge of the text";
    EXPECT_GE(Right - Text.back(), 2);

    F.Combo->SetEnabled(false);
    ProcessMessages();
    auto Disabled = GrabControl(F.Combo);
    Keep(*Disabled, "lookup-combo-disabled");
    EXPECT_TRUE(InkColumns(*Disabled, Dark).empty()) << "no black text";
    EXPECT_FALSE(InkColumns(*Disabled, Grey).empty());
    EXPECT_FALSE(F.Combo->Button()->Enabled());
}

TEST_P(LookupCombo, AFocusedListStyleComboShowsItsTextHighlighted) {
    TLookupForm F(GetParam());
    F.Combo->SetStyle(daDBCombo::csDropDownList);
    F.Show();
    ProcessMessages();
    ASSERT_TRUE(F.Combo->Focused());
    auto B = GrabControl(F.Combo);
    Keep(*B, "lookup-combo-list-style-focused");
    const TColorRef Highlight = ColorToRGB(clHighlight);
    int Marked = 0;
    for (int X = 2; X < F.Combo->Button()->Parent()->Left(); ++X)
        Marked += RgbOf(*B, X, F.Combo->Height() / 2) == Highlight ? 1 : 0;
    EXPECT_GT(Marked, 20) << "the whole text stands in the highlight colour";
    F.Other->SetFocus();
    ProcessMessages();
    auto U = GrabControl(F.Combo);
    Marked = 0;
    for (int X = 2; X < F.Combo->Button()->Parent()->Left(); ++X)
        Marked += RgbOf(*U, X, F.Combo->Height() / 2) == Highlight ? 1 : 0;
    EXPECT_EQ(Marked, 0) << "without the focus it is plain";
}

// Two customers named alike but for case; the table stands on the second. With the library's
// search setting off the locate engine keeps a current record that already matches; on, the
// dataset's own locate goes to the first match.
TEST_P(LookupCombo, TheLibrarysSearchSettingDecidesWhetherAMatchingCurrentRecordIsKept) {
    for (bool UseLocate : {false, true}) {
        TGlobalIntlScope Restore;
        TdaIntl Intl(nullptr);
        Intl.UseLocateMethodForSearch = UseLocate;
        Intl.SetConnected(true);
        TLookupForm F(GetParam());
        TDataSet* C = F.Data.Customers;
        C->First();
        C->Edit();
        C->FieldByName(u"NAME")->SetAsString(u"Oslo");
        C->Post();
        C->Next();
        C->Edit();
        C->FieldByName(u"NAME")->SetAsString(u"oSLO");
        C->Post();
        F.Show();
        ASSERT_EQ(F.Combo->Text(), u"oSLO");
        ASSERT_EQ(C->FieldByName(u"ID")->AsInteger(), 2);
        const std::string What = UseLocate ? "with the setting" : "without it";
        EXPECT_TRUE(F.Combo->LocateValue(u"oslo", u"NAME", false, false, false)) << What;
        EXPECT_EQ(C->FieldByName(u"ID")->AsInteger(), UseLocate ? 1 : 2) << What;
        // A case-sensitive search finds neither spelling of "oslo".
        EXPECT_FALSE(F.Combo->LocateValue(u"oslo", u"NAME", false, true, false)) << What;
    }
}

namespace {

// A query of the library's own kind, as the combo meets it by name: whether it is live, and which
// of its indexes serve a field.
class TdaQuery : public TMemDataSet {
    DECLARE_CLASS(TdaQuery, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    bool Live = false, CaseInsensitiveIndex = false, CaseSensitiveIndex = false, Throws = false;
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"IsLiveQuery") Value = Live;
    }
    bool MethodIsValidIndexField(const String& Field, bool CaseInsensitive) {
        if (Throws) throw Exception(u"index list unavailable");
        return Field == u"NAME" && (CaseInsensitive ? CaseInsensitiveIndex : CaseSensitiveIndex);
    }

private:
    static void Published(TPublisher<TdaQuery>& P) {
        P.Method(u"GetVariable", &TdaQuery::GetVariable);
        P.Method(u"MethodIsValidIndexField", &TdaQuery::MethodIsValidIndexField);
    }
};

} // namespace

// With the library's search setting on, a query is searched as it can be: a query that is not
// live by the dataset's locate, a live one along the index it reports, else (or when asking
// fails) by the locate engine, which keeps a current record that already matches.
TEST(LookupComboQuery, ALiveQueryIsSearchedAlongTheIndexItReports) {
    TEditLocale Locale;
    TGlobalIntlScope Restore;
    TdaIntl Intl(nullptr);
    Intl.UseLocateMethodForSearch = true;
    Intl.SetConnected(true);
    TForm Form(nullptr);
    auto* Q = new TdaQuery(&Form);
    Q->FieldDefs().Add(u"ID", ftInteger);
    Q->FieldDefs().Add(u"NAME", ftString, 20);
    Q->Open();
    int Id = 0;
    for (const char16_t* Name : {u"Oslo", u"oSLO", u"Bergen"}) {
        Q->Append();
        Q->FieldByName(u"ID")->SetAsInteger(++Id);
        Q->FieldByName(u"NAME")->SetAsString(Name);
        Q->Post();
    }
    auto* Combo = new TdaDBLookupCombo(&Form);
    Combo->SetParent(&Form);
    Combo->SetLookupTable(Q);
    Combo->SetLookupField(u"ID");
    TStringList S;
    S.Add(u"NAME\t20\tName");
    Combo->SetSelected(&S);
    struct TCase {
        const char* What;
        bool Live, CaseInsensitiveIndex, CaseSensitiveIndex, Throws, Partial;
        const char16_t* Text;
        bool Found;
        int On; // the record the query stands on afterwards
    };
    const TCase Cases[] = {
        {"not live, exact: case counts", false, false, false, false, false, u"oslo", false, 2},
        {"not live, partial: case does not", false, false, false, false, true, u"OSL", true, 1},
        {"live, case-insensitive index", true, true, true, false, false, u"oslo", true, 1},
        {"live, case-sensitive index", true, false, true, false, false, u"oslo", false, 2},
        {"live, no index: the engine keeps the current match", true, false, false, false, false, u"oslo",
         true, 2},
        {"live, the index question fails: the engine", true, true, true, true, false, u"oslo", true, 2},
    };
    for (const TCase& C : Cases) {
        Q->Live = C.Live;
        Q->CaseInsensitiveIndex = C.CaseInsensitiveIndex;
        Q->CaseSensitiveIndex = C.CaseSensitiveIndex;
        Q->Throws = C.Throws;
        ASSERT_TRUE(Q->Locate(u"ID", Variant(2), 0));
        EXPECT_EQ(Combo->LocateValue(C.Text, u"NAME", C.Partial, false, false), C.Found) << C.What;
        EXPECT_EQ(Q->FieldByName(u"ID")->AsInteger(), C.On) << C.What;
    }
}

namespace {

// Counts what a dataset tells its links.
class TCountingLink : public TDataLink {
public:
    int Changes = 0;
    void DataSetChanged() override { ++Changes; }
};

} // namespace

// With the name shown as the key, a typed name reaches the record when the list opens; a choice
// taken from the list brings the lookup table's buffers up to date.
TEST_P(LookupCombo, AKeyTypedAsTheShownTextIsWrittenWhenTheListOpens) {
    TLookupForm F(GetParam());
    TDataSet* Names = MakeEditDataSet(&F.Form, GetParam());
    auto* NameSource = new TDataSource(&F.Form);
    NameSource->SetDataSet(Names);
    F.Combo->SetDataSource(nullptr);
    F.Combo->SetLookupField(u"NAME");
    F.Combo->SetDataSource(NameSource);
    F.Combo->SetDataField(u"NAME");
    F.Show();
    EXPECT_EQ(F.Combo->Text(), u"one");
    F.Combo->SelectAll();
    CharMessages(F.Combo, u"zed");
    F.Key(VK_F4);
    ASSERT_TRUE(F.Combo->ReadDroppedDown());
    EXPECT_EQ(Names->FieldByName(u"NAME")->AsString(), u"zed");

    TCountingLink Counter;
    auto* CustomerSource = new TDataSource(&F.Form);
    CustomerSource->SetDataSet(F.Data.Customers);
    Counter.SetDataSource(CustomerSource);
    F.Key(VK_DOWN);
    const int Before = Counter.Changes;
    F.Key(VK_RETURN);
    EXPECT_FALSE(F.Combo->ReadDroppedDown());
    EXPECT_GT(Counter.Changes, Before) << "the lookup table was read again";
    Counter.SetDataSource(nullptr);
}

namespace {

// A client point of a control in its grab, which holds the control's border too.
TPoint InGrabOf(TWinControl* C, TPoint Client) {
    const TPoint Origin = C->ClientToScreen({0, 0});
    const TPoint Window = C->Parent()->ClientToScreen({C->Left(), C->Top()});
    return {Client.X + Origin.X - Window.X, Client.Y + Origin.Y - Window.Y};
}

} // namespace

// A lookup list of its own frames the row of its value only while that row is in sight: when the
// lookup table scrolls it away, no other record is framed in its place.
TEST_P(LookupCombo, ALookupListFramesNoRowOnceItsValueIsScrolledOutOfSight) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(80, {u"NAME\t12\tCustomer"});
    List->SetDataSource(F.Source);
    List->SetDataField(u"CUST");
    F.Form.Show();
    List->SetFocus();
    ProcessMessages();
    ASSERT_EQ(List->Value(), u"2");
    ASSERT_GE(List->HiliteRow(), 0);
    ASSERT_LT(List->VisibleRowCount(), 10);
    for (int K = 0; K < 6; ++K)
        F.Data.Customers->Next();
    ProcessMessages();
    EXPECT_EQ(List->Value(), u"2");
    EXPECT_EQ(List->HiliteRow(), -1) << "the row framed now holds another customer";
    F.Data.Customers->First();
    ProcessMessages();
    EXPECT_GE(List->HiliteRow(), 0) << "back in sight, framed again";
}

// The arrows of a lookup list's scroll bar move its view by one record: down to the record after
// the last one shown, up to the one before the first.
TEST_P(LookupCombo, ALookupListsScrollArrowsMoveItsViewByOneRecord) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(80, {u"NAME\t12\tCustomer"});
    F.Form.Show();
    ProcessMessages();
    TDataSet* LT = F.Data.Customers;
    LT->First();
    ProcessMessages();
    const int Shown = List->DataLink()->RecordCount();
    ASSERT_GT(Shown, 1);
    ASSERT_LT(Shown, 12);
    List->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(LT->FieldByName(u"ID")->AsInteger(), Shown + 1);
    ProcessMessages();
    const int Top = LT->FieldByName(u"ID")->AsInteger() - List->DataLink()->ActiveRecord();
    List->Perform(WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(LT->FieldByName(u"ID")->AsInteger(), Top - 1);
}

// The key and display fields are found whenever the lookup table's columns are laid out: a table
// opened after the list still shows and picks by them, and without a key field no column shows.
TEST_P(LookupCombo, ALookupListFindsItsFieldsWhenItsLookupTableOpensLate) {
    TLookupForm F(GetParam());
    F.Data.Customers->Close();
    auto* List = F.OwnList(130, {u"NAME\t12\tCustomer"});
    List->SetDataSource(F.Source);
    List->SetDataField(u"CUST");
    F.Form.Show();
    ProcessMessages();
    F.Data.Customers->Open();
    ProcessMessages();
    ASSERT_NE(List->DisplayFld(), nullptr);
    EXPECT_EQ(List->DisplayFld()->FieldName(), u"NAME");
    EXPECT_EQ(List->Value(), u"2");
    EXPECT_EQ(List->DisplayValue(), u"Bergen Bikes");
    const int Columns = List->DataLink()->FieldCount();
    EXPECT_GT(Columns, 0);
    List->SetLookupField(u"");
    EXPECT_EQ(List->DataLink()->FieldCount(), 0) << "no key field, no column";
    List->SetLookupField(u"ID");
    EXPECT_EQ(List->DataLink()->FieldCount(), Columns);
    EXPECT_EQ(List->Value(), u"2") << "a new key field looks up the field's key again";
    EXPECT_EQ(List->DisplayValue(), u"Bergen Bikes");
}

// A lookup list of its own, bound to a browsed record: a key puts the record in edit and picks the
// next customer, Escape takes the field's value back, leaving writes the pick; focused, the
// picked row is framed across its columns.
TEST_P(LookupCombo, ALookupListOfItsOwnPicksWithKeysAndWritesOnLeaving) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(130, {u"NAME\t12\tCustomer", u"ID\t4\tNo"});
    List->SetDataSource(F.Source);
    List->SetDataField(u"CUST");
    F.Form.Show();
    List->SetFocus();
    ProcessMessages();
    ASSERT_TRUE(List->Focused());
    ASSERT_EQ(F.Data.Orders->State(), dsBrowse);
    EXPECT_EQ(List->Value(), u"2");
    KeyMessages(List, VK_DOWN);
    EXPECT_EQ(F.Data.Orders->State(), dsEdit) << "the key put the record in edit";
    ASSERT_EQ(List->Value(), u"3");
    ProcessMessages();
    ASSERT_GE(List->HiliteRow(), 0);
    // The frame's top edge along the visible part of the last column.
    const TRect Cell = List->CellRect(List->ColCount() - 1, List->HiliteRow() + List->TitleRows());
    const TPoint At = InGrabOf(List, TPoint{Cell.Left + 2, Cell.Top});
    const int Right = std::min(Cell.Right, List->ClientWidth()) - 2;
    const TRect Edge(At.X, At.Y, At.X + Right - Cell.Left - 2, At.Y + 1);
    auto Focused = GrabControl(List);
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(F.Cust()->AsInteger(), 3) << "leaving writes the pick";
    auto Unfocused = GrabControl(List);
    EXPECT_TRUE(DifferentPictures(*Focused, *Unfocused, Edge, Edge.Width() / 3, "lookup-list-focus"))
        << "the frame runs through the last column too";
    // Escape takes back a pick not yet written.
    List->SetFocus();
    ProcessMessages();
    KeyMessages(List, VK_DOWN);
    EXPECT_EQ(List->Value(), u"4");
    KeyMessages(List, VK_ESCAPE);
    EXPECT_EQ(List->Value(), u"3") << "the field's value back";
    ProcessMessages();
    KeyMessages(List, VK_DOWN);
    EXPECT_EQ(List->Value(), u"4") << "the next key moves on from the value shown";
    KeyMessages(List, VK_ESCAPE);
    F.Other->SetFocus();
    ProcessMessages();
    EXPECT_EQ(F.Cust()->AsInteger(), 3);
}

namespace {

// Next record: it works on any data source.
class TNextRecordAction : public TAction {
public:
    using TAction::TAction;
    bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target) != nullptr; }
    void ExecuteTarget(TObject* Target) override { static_cast<TDataSource*>(Target)->DataSet()->Next(); }
};

} // namespace

// A dataset action executed while the combo has the focus works on the combo's data.
TEST_P(LookupCombo, ADatasetActionWorksOnTheFocusedCombosData) {
    TLookupForm F(GetParam());
    F.Show();
    ASSERT_TRUE(F.Combo->Focused());
    TNextRecordAction Next(nullptr);
    EXPECT_TRUE(Next.Execute());
    EXPECT_EQ(F.Data.Orders->FieldByName(u"NO")->AsInteger(), 2);
}

// The last column of a lookup list takes the width the others leave it whenever they leave more
// than 15 pixels: it narrows as well as widens, and follows the list when it is resized.
TEST_P(LookupCombo, ALookupListsLastColumnTakesTheWidthTheOthersLeave) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(80, {u"ID\t4\tNo", u"NAME\t40\tCustomer"});
    F.Form.Show();
    ProcessMessages();
    auto Left = [&] {
        int Used = 0;
        for (int C = List->IndicatorOffset(); C < List->ColCount() - 1; ++C)
            Used += List->ColWidths(C) + List->GridLineWidth();
        return List->ClientWidth() - Used - List->GridLineWidth();
    };
    const int Last = List->ColCount() - 1;
    ASSERT_EQ(List->ColCount() - List->IndicatorOffset(), 2);
    EXPECT_EQ(List->ColWidths(Last), Left()) << "forty characters narrowed to the room left";
    List->SetWidth(260);
    ProcessMessages();
    EXPECT_EQ(List->ColWidths(Last), Left()) << "a wider list widens its last column";
    List->SetWidth(120);
    ProcessMessages();
    EXPECT_EQ(List->ColWidths(Last), Left()) << "a narrower list narrows it again";
    // The others leave no room: the last column keeps the width it is given.
    List->SetWidth(List->ColWidths(List->IndicatorOffset()) + 12);
    ProcessMessages();
    EXPECT_GT(List->ColWidths(Last), Left());
    // Hidden, a list waits to be shown, unless it is being sized for showing.
    List->SetVisible(false);
    List->SetWidth(220);
    EXPECT_NE(List->ColWidths(Last), Left());
    List->BeAccurate = true;
    List->SetWidth(230);
    List->BeAccurate = false;
    EXPECT_EQ(List->ColWidths(Last), Left()) << "sized for showing";
}

// Held below a lookup list, the pressed mouse scrolls it on by the selection timer; the release
// picks the record the list has scrolled to.
TEST_P(LookupCombo, AMouseHeldBelowALookupListScrollsItAndTheReleasePicksTheRecordReached) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(80, {u"NAME\t12\tCustomer"});
    F.Form.Show();
    ProcessMessages();
    TDataSet* LT = F.Data.Customers;
    const int Shown = List->DataLink()->RecordCount();
    ASSERT_LT(Shown, 12);
    const TRect Cell = List->CellRect(0, 0);
    const TPoint Press{Cell.Left + 4, (Cell.Top + Cell.Bottom) / 2};
    MouseDownMessage(List, Press);
    const TPoint Below{Press.X, List->ClientHeight() + 10};
    MouseMessage(List, WM_MOUSEMOVE, Below, {ssLeft});
    EXPECT_TRUE(WaitUntil([&] { return LT->FieldByName(u"ID")->AsInteger() > Shown; }))
        << "the held mouse scrolls the list on";
    MouseUpMessage(List, Below);
    EXPECT_EQ(List->Value(), LT->FieldByName(u"ID")->AsString());
}

// In a lookup list with nothing chosen the first arrow picks the first record; its OnKeyDown hears
// of that key as key 0, as the key moved nothing of the grid's. The next key moves as usual.
TEST_P(LookupCombo, TheFirstArrowOfALookupListWithNothingChosenReachesOnKeyDownAsNoKey) {
    TLookupForm F(GetParam());
    auto* List = F.OwnList(80, {u"NAME\t12\tCustomer"});
    std::vector<Word> Heard;
    List->OnKeyDown = [&](TObject*, Word& Key, TShiftState) { Heard.push_back(Key); };
    F.Form.Show();
    List->SetFocus();
    ProcessMessages();
    F.Data.Customers->MoveBy(3);
    ASSERT_TRUE(List->Value().empty());
    KeyMessages(List, VK_DOWN);
    EXPECT_EQ(List->Value(), u"1");
    EXPECT_EQ(Heard, std::vector<Word>{0});
    KeyMessages(List, VK_DOWN);
    EXPECT_EQ(List->Value(), u"2");
    EXPECT_EQ(Heard, (std::vector<Word>{0, VK_DOWN}));
}
