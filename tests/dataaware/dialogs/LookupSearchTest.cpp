// The search dialog (the navigator's Search button) and the lookup combo's form on both datasets:
// the record that typing in the form lands on equals the sqlite3 program's answer for the
// hand-written SQL on the same file; OK and Cancel driven by scripted answers.
#include "DialogFixture.h"

#include "support/GraphicsTestSupport.h"
#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daLookupDlg.h"
#include "dataaware/edits/daDBNavigator.h"

namespace {

// The user types Text into the search edit and presses Enter; closing completes the search that
// the pause would have started.
void TypeAndPressEnter(TdaLookupDlg* Dlg, const String& Text) {
    // Types Text into the dialog's incremental search edit, presses Enter and checks that the
    // dialog closes with OK.
    TdaIncrementalSearch* Edit = Dlg->daIncrementalSearch1;
    Edit->SetFocus();
    CharMessages(Edit, Text);
    // A key-up follows the typed characters, so the edit sees a complete keystroke before the
    // check of its text.
    SendKeyRoad(Edit, WM_KEYUP, 'A', 1 | int(KF_UP_BIT | KF_REPEAT_BIT));
    EXPECT_EQ(U8(Edit->Text()), StringToUtf8(Text));
    KeyMessages(Edit, VK_RETURN);
    EXPECT_EQ(Dlg->ModalResult(), mrOk);
    EXPECT_TRUE(Dlg->CloseQuery());
}

// Runs each test on the memory table, the SQLite table and the SQLite query.
class SearchDialogs : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    TTempFolder Folder;
    TForm Form{nullptr};
    std::unique_ptr<TPartsData> Data;
    TDataSource* Source = nullptr;

    void SetUp() override {
        Data = std::make_unique<TPartsData>(GetParam(), &Form, Folder);
        // A case-insensitive index on NAME and a plain index on QTY. The search cases set one of
        // these as the dataset's order.
        Data->DS->IndexDefs().Add(u"ByName", u"NAME", ixCaseInsensitive);
        Data->DS->IndexDefs().Add(u"ByQty", u"QTY", 0);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Data->DS);
        Form.SetBounds(0, 0, 520, 80);
    }
    // ID of the record the dataset is currently on.
    int Id() { return Data->DS->FieldByName(u"ID")->AsInteger(); }
    std::string Kind() { return DlgKindName(GetParam()); }
};

struct TSearchCase {
    const char16_t* Index;
    const char16_t* Typed;
    // An empty result means the search must leave the record where it was.
    std::string Sql; // condition and order; no row: the record stays
};

} // namespace

TEST_P(SearchDialogs, NavigatorSearchLandsWhereSqlite3Says) {
    auto* Nav = new TdaDBNavigator(&Form);
    Nav->SetParent(&Form);
    Nav->SetBounds(8, 8, 1, 25);
    Nav->SetDataSource(Source);
    // Adds the navigator's dialog buttons, among them the one whose style is nbsSearchDialog.
    Nav->Buttons()->AddOrvelleDialogs();
    Form.Show();
    ProcessMessages();
    TdaNavButton* Search = nullptr;
    // If several buttons had that style, the last one would be kept.
    for (int I = 0; I < Nav->Buttons()->Count(); ++I)
        if (Nav->Buttons()->Buttons(I)->Style() == nbsSearchDialog) Search = Nav->Buttons()->Buttons(I);
    ASSERT_NE(Search, nullptr);
    // The SQL spells out what the search should match. Accented letters match in all four case
    // forms, the quote is doubled, the underscore is escaped to match only itself, "zz" matches
    // nothing, and QTY is matched by its text prefix.
    const TSearchCase Cases[] = {
        {u"ByName", u"är", "substr(NAME, 1, 2) IN ('är', 'Är', 'äR', 'ÄR') ORDER BY NAME COLLATE NOCASE, ID"},
        {u"ByName", u"STRA", "upper(NAME) LIKE 'STRA%' ORDER BY NAME COLLATE NOCASE, ID"},
        {u"ByName", u"o'b", "lower(NAME) LIKE 'o''b%' ORDER BY NAME COLLATE NOCASE, ID"},
        {u"ByName", u"alpha_", "lower(NAME) LIKE 'alpha\\_%' ESCAPE '\\' ORDER BY NAME COLLATE NOCASE, ID"},
        {u"ByName", u"zz", "0"},
        {u"ByQty", u"10", "CAST(QTY AS TEXT) LIKE '10%' ORDER BY QTY, ID"},
    };
    bool Grabbed = false;
    for (const TSearchCase& C : Cases) {
        SCOPED_TRACE(C.Sql);
        Data->DS->SetIndexName(C.Index);
        // Each search starts from the last record, so a search that finds nothing is seen to leave
        // the record there.
        Data->DS->Last();
        const int Before = Id();
        const std::vector<int> Expected = Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE " + C.Sql + ";");
        TQuestionScript Script;
        Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* Dlg) {
            EXPECT_EQ(U8(Dlg->Caption()), "Search");
            // The order's field is searched and its column comes first.
            String Field = Data->DS->IndexDefs().Find(C.Index)->Fields;
            EXPECT_EQ(Dlg->daIncrementalSearch1->SearchField(), Field);
            EXPECT_EQ(Data->DS->Fields()[0]->FieldName(), Field);
            EXPECT_TRUE(Dlg->daKeyCombo1->Visible());
            EXPECT_EQ(Dlg->daKeyCombo1->Text(), Field);
            // Only the first dialog of each dataset kind is saved as a picture.
            if (!Grabbed) {
                Grabbed = true;
                auto Picture = GrabControl(Dlg);
                GrabToPng(Picture.get(), Folder, "search-dialog-" + Kind() + ".png");
            }
            TypeAndPressEnter(Dlg, C.Typed);
        }));
        Search->Click();
        // Each click must ask exactly one question, the search form.
        ASSERT_EQ(Script.Asked().size(), 1u);
        // The first ID in the index order is the record the search should land on.
        EXPECT_EQ(Id(), Expected.empty() ? Before : Expected[0]);
    }
    // Cancel leaves the record where it was found.
    auto* Dlg = dynamic_cast<TdaSearchDialog*>(Search->Dialog());
    ASSERT_NE(Dlg, nullptr);
    EXPECT_EQ(Dlg->SearchTable(), Data->DS);
    Data->DS->SetIndexName(u"ByName");
    Data->DS->First();
    const int Before = Id();
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        CharMessages(L->daIncrementalSearch1, u"bravo");
        L->daIncrementalSearch1->FindValue();
        // The form moves the dataset as soon as the value is found, before OK or Cancel.
        EXPECT_EQ(Id(), 4);
        L->CancelBtn->Click();
    }));
    // Execute returns false when the user cancels.
    EXPECT_FALSE(Dlg->Execute());
    // The form moved the record while the user searched; Cancel says nothing more than that.
    EXPECT_EQ(Id(), 4);
    EXPECT_NE(Before, 4);
}

TEST_P(SearchDialogs, ShadowTableMovesTheSearchTableOnlyOnOK) {
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(Data->DS);
    // Refusals, each with its message and no form.
    {
        // Each refusal shows a message, and each is answered with OK.
        TQuestionScript Script;
        Script.Answer(mrOk).Answer(mrOk);
        // Using the same dataset as both the search table and the shadow is refused.
        Dlg->SetShadowSearchTable(Data->DS);
        EXPECT_FALSE(Dlg->Execute());
        Dlg->SetShadowSearchTable(nullptr);
        Dlg->SetSearchTable(nullptr);
        EXPECT_FALSE(Dlg->Execute());
        ASSERT_EQ(Script.Asked().size(), 2u);
        EXPECT_EQ(U8(Script.Asked()[0].Text),
                  "Your SearchTable and ShadowSearchTable must reference two distinct "
                  "TDataSet objects, but each must reference the same physical table.");
        EXPECT_EQ(U8(Script.Asked()[1].Text), "You must define a searchTable.");
    }
    // The query and memory kinds stop here.
    if (GetParam() != dkSQLiteTable) return; // only a table names its physical table
    Dlg->SetSearchTable(Data->DS);
    // A second dataset on the same table of the same file.
    auto* Shadow = new TSQLiteDataSet(&Form);
    Shadow->SetDatabaseName(static_cast<TSQLiteDataSet*>(Data->DS)->DatabaseName());
    Shadow->SetTableName(u"parts");
    Shadow->Open();
    Dlg->SetShadowSearchTable(Shadow);
    // Moves the search table to the shadow's record by ID.
    Dlg->OnSyncDataSets = [](TObject*, TDataSet* Move, TDataSet* Base) {
        Move->Locate(u"ID", Base->FieldByName(u"ID")->Value(), 0);
    };
    // Both answers below expect the shadow to start on ID 3.
    Data->DS->Locate(u"ID", 3, 0);
    const std::vector<int> Expected = Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE NAME LIKE 'bra%';");
    ASSERT_EQ(Expected.size(), 1u);
    TQuestionScript Script;
    Script
        .Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
            EXPECT_EQ(L->daIncrementalSearch1->DataSource()->DataSet(), Shadow);
            EXPECT_EQ(Shadow->FieldByName(u"ID")->AsInteger(), 3); // started on the search table's record
            L->daIncrementalSearch1->SetSearchField(u"NAME");
            CharMessages(L->daIncrementalSearch1, u"bra");
            L->daIncrementalSearch1->FindValue();
            // The search moved only the shadow. The search table still waits for OK.
            EXPECT_EQ(Data->DS->FieldByName(u"ID")->AsInteger(), 3); // not moved yet
            L->CancelBtn->Click();
        }))
        .Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
            L->daIncrementalSearch1->SetSearchField(u"NAME");
            TypeAndPressEnter(L, u"bra");
        }));
    // The first Execute is cancelled, so the search table stays on ID 3. The second one ends with
    // OK and moves it.
    EXPECT_FALSE(Dlg->Execute());
    EXPECT_EQ(Data->DS->FieldByName(u"ID")->AsInteger(), 3);
    EXPECT_TRUE(Dlg->Execute());
    EXPECT_EQ(Data->DS->FieldByName(u"ID")->AsInteger(), Expected[0]);
}

TEST_P(SearchDialogs, EnterOrEscapeInTheOpenSearchByListReturnsToTheSearchEdit) {
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(Data->DS);
    Data->DS->SetIndexName(u"ByName");
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        for (Word Key : {Word(VK_RETURN), Word(VK_ESCAPE)}) {
            SCOPED_TRACE(Key);
            L->daKeyCombo1->SetFocus();
            L->daKeyCombo1->DropDown();
            ASSERT_TRUE(L->daKeyCombo1->DroppedDown());
            KeyMessages(L->daKeyCombo1, Key);
            EXPECT_FALSE(L->daKeyCombo1->DroppedDown());
            EXPECT_EQ(L->ModalResult(), mrNone);
            EXPECT_EQ(L->ActiveControl(), L->daIncrementalSearch1);
        }
        L->CancelBtn->Click();
    }));
    EXPECT_FALSE(Dlg->Execute());
    EXPECT_EQ(Script.Asked().size(), 1u);
}

TEST_P(SearchDialogs, LookupComboFormStoresTheChosenKey) {
    // Orders in memory whose PART field takes a part's ID.
    auto* Orders = new TMemDataSet(&Form);
    Orders->FieldDefs().Add(u"NO", ftInteger, 0);
    Orders->FieldDefs().Add(u"PART", ftInteger, 0);
    Orders->Open();
    Orders->Append();
    Orders->FieldByName(u"NO")->SetValue(Variant(1));
    Orders->FieldByName(u"PART")->SetValue(Variant(3));
    Orders->Post();
    Orders->First();
    auto* OrderSource = new TDataSource(&Form);
    OrderSource->SetDataSet(Orders);
    // The combo looks up parts by ID, shows their NAME and stores the chosen ID in the order's
    // PART field.
    auto* Combo = new TdaDBLookupComboDlg(&Form);
    Combo->SetParent(&Form);
    Combo->SetBounds(10, 10, 180, 22);
    Combo->SetLookupTable(Data->DS);
    Combo->SetLookupField(u"ID");
    TStringList S;
    S.Add(u"NAME\t20\tPart");
    Combo->SetSelected(&S);
    Combo->SetDataSource(OrderSource);
    Combo->SetDataField(u"PART");
    // Loaded is called directly, as it would be after loading from a stream, so that the combo
    // finishes its setup.
    Combo->Loaded();
    Form.Show();
    ProcessMessages();
    // PART is 3, so the combo shows that part's NAME from the parts file.
    EXPECT_EQ(U8(Combo->Text()), "Straße 100%");
    EXPECT_EQ(Combo->ButtonStyle(), cbsEllipsis);

    const std::vector<int> Expected =
        Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE upper(NAME) LIKE 'O''B%';");
    ASSERT_EQ(Expected.size(), 1u);
    TQuestionScript Script;
    Script
        .Answer(User<TdaLookupDlg>([&](TdaLookupDlg* Dlg) {
            EXPECT_EQ(U8(Dlg->Caption()), "Lookup");
            // The form opens on the part whose ID is the field's current value.
            EXPECT_EQ(Data->DS->FieldByName(u"ID")->AsInteger(), 3); // on the field's value
            EXPECT_EQ(U8(Dlg->daIncrementalSearch1->SearchField()), "NAME");
            // The form took the size its layout asked for: OK and Cancel lie inside it.
            for (TButton* B : {Dlg->OKBtn, Dlg->CancelBtn}) {
                EXPECT_TRUE(B->Visible());
                EXPECT_GE(B->Left(), 0);
                EXPECT_LE(B->Left() + B->Width(), Dlg->ClientWidth());
                EXPECT_LE(B->Top() + B->Height(), Dlg->ClientHeight());
            }
            EXPECT_GT(Dlg->ClientHeight(), Dlg->daDBGrid1->Top() + Dlg->daDBGrid1->Height());
            auto Picture = GrabControl(Dlg);
            GrabToPng(Picture.get(), Folder, "lookup-dialog-" + Kind() + ".png");
            TypeAndPressEnter(Dlg, u"O'B");
        }))
        .Answer(User<TdaLookupDlg>([&](TdaLookupDlg* Dlg) {
            // The second form finds a value and is then cancelled, which must leave PART and the
            // text as they were.
            CharMessages(Dlg->daIncrementalSearch1, u"bra");
            Dlg->daIncrementalSearch1->FindValue();
            Dlg->CancelBtn->Click();
        }));
    Combo->DropDown();
    // Only the first scripted answer has been used by the first drop-down.
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Orders->FieldByName(u"PART")->AsInteger(), Expected[0]);
    EXPECT_EQ(U8(Combo->Text()), "O'Brien");
    Combo->DropDown();
    EXPECT_EQ(Orders->FieldByName(u"PART")->AsInteger(), Expected[0]);
    EXPECT_EQ(U8(Combo->Text()), "O'Brien");
    // Posting the order keeps the chosen key.
    Orders->Post();
    EXPECT_EQ(Orders->FieldByName(u"PART")->AsInteger(), Expected[0]);
}

// Each test runs once for each of the three dataset kinds, named by DlgKindName.
INSTANTIATE_TEST_SUITE_P(Kinds, SearchDialogs, testing::Values(dkMemoryTable, dkSQLiteTable, dkSQLiteQuery),
                         [](const auto& Info) { return DlgKindName(Info.param); });

// Page and arrow keys typed in the search edit are the grid's: the form's key handling and the
// grid's each see such a key once, and the grid moves one record for Down.
TEST_P(SearchDialogs, TheSearchEditsDownMovesTheGridOnce) {
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(Data->DS);
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        TdaIncrementalSearch* Edit = L->daIncrementalSearch1;
        Edit->SetFocus();
        // The key is sent only after the edit really has focus.
        ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
        std::vector<std::string> Seen;
        // The form's own key handler is kept and called from the wrapper, so the form still
        // handles the key after it is recorded.
        const TKeyEvent FormKeys = L->OnKeyDown;
        L->OnKeyDown = [&](TObject* Sender, Word& Key, TShiftState Shift) {
            Seen.push_back("form down " + std::to_string(Key));
            FormKeys(Sender, Key, Shift);
        };
        // The grid's handler only records the key, so the movement seen below comes from the
        // grid's own key handling.
        L->daDBGrid1->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
            Seen.push_back("grid down " + std::to_string(Key));
        };
        Data->DS->First();
        SynthKey(Edit, VK_DOWN);
        ProcessMessages();
        // 40 is VK_DOWN. It reaches the form first and then the grid, once each.
        EXPECT_EQ(Seen, (std::vector<std::string>{"form down 40", "grid down 40"}));
        // After First, one step down puts the dataset on record 2.
        EXPECT_EQ(Data->DS->RecNo(), 2);
        L->CancelBtn->Click();
    }));
    EXPECT_FALSE(Dlg->Execute());
}
