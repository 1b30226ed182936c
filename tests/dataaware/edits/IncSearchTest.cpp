// The incremental search edit over people in memory or in an SQLite file: typing starts the
// delay, the pause searches once, the found record completes the text, and the case rules, the
// custom search and the warnings. The delay timer's tick is called directly: no test waits.
#include "dataaware/edits/daIncSearch.h"
#include "EditTestSupport.h"

#include "dataaware/foundation/IntlTestSupport.h"
#include "support/QuestionTestSupport.h"

namespace {

const std::vector<TPersonRow> People = {
    {u"Young", u"Di", 40}, {u"Miller", u"Ann", 20}, {u"adams", u"Bob", 50}, {u"Mills", u"Cy", 12}};

struct TSearchForm {
    TForm Form{nullptr};
    TDataSet* DS;
    TDataSource* Source;
    TdaIncrementalSearch* Search;
    std::vector<bool> Results;
    // Before: settings the edit has when its window is made (as from a form definition).
    explicit TSearchForm(TDataSetKind Kind, const std::function<void(TdaIncrementalSearch*)>& Before = {}) {
        Form.SetBounds(0, 0, 300, 100);
        DS = MakePeopleDataSet(&Form, Kind, People);
        DS->IndexDefs().Add(u"byLast", u"LAST", ixCaseInsensitive);
        DS->IndexDefs().Add(u"byLastCase", u"LAST", 0);
        Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
        Search = new TdaIncrementalSearch(&Form);
        Search->SetName(u"Search1");
        Search->SetParent(&Form);
        Search->SetBounds(8, 8, 150, 22);
        Search->SetDataSource(Source);
        Search->OnAfterSearch = [this](TdaIncrementalSearch*, bool Found) { Results.push_back(Found); };
        if (Before) Before(Search);
        Form.Show();
        Search->SetFocus();
        ProcessMessages();
    }
    void Type(const std::string& Letters) {
        for (char C : Letters)
            KeyMessages(Search, Word(std::toupper(C)),
                        std::isupper(C) ? TShiftState{ssShift} : TShiftState{});
    }
    // The user pauses: the delay runs out.
    void Pause() { Search->DelayTimer()->OnTimer(Search->DelayTimer()); }
    String Last() { return DS->FieldByName(u"LAST")->AsString(); }
};

class IncSearchBound : public testing::TestWithParam<TDataSetKind> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(DataSets, IncSearchBound, testing::Values(dkMemory, dkSQLite),
                         [](const auto& Info) { return KindName(Info.param); });

TEST_P(IncSearchBound, ThePauseAfterTypingSearchesOnceOnTheIndexField) {
    TSearchForm F(GetParam());
    F.DS->SetIndexName(u"byLast");
    F.Type("mill");
    EXPECT_EQ(F.Search->Text(), u"mill");
    EXPECT_TRUE(F.Search->DelayTimer()->Enabled());
    EXPECT_EQ(F.Search->DelayTimer()->Interval(), 200u);
    EXPECT_TRUE(F.Results.empty()); // nothing before the pause
    F.Pause();
    EXPECT_EQ(F.Last(), u"Miller");
    EXPECT_EQ(F.Results, std::vector<bool>{true});
    EXPECT_EQ(F.Search->LastValue, u"mill");
    F.Pause(); // the timer is off and the text unchanged: no second search
    EXPECT_EQ(F.Results.size(), 1u);

    F.Search->SetSearchDelay(500);
    F.Type("s");
    EXPECT_EQ(F.Search->DelayTimer()->Interval(), 500u);
    F.Pause();
    EXPECT_EQ(F.Last(), u"Mills");

    // Clearing the text goes back to the first record.
    F.Search->SetText(u"");
    F.DS->Last();
    KeyMessages(F.Search, VK_BACK);
    F.Pause();
    F.DS->Resync();
    EXPECT_EQ(F.DS->RecNo(), 1);
}

TEST_P(IncSearchBound, ShowMatchTextCompletesFromTheRecordAndBackspaceDoesNotSearch) {
    TSearchForm F(GetParam());
    F.DS->SetIndexName(u"byLast");
    F.Search->SetShowMatchText(true);
    F.Type("mi");
    F.Pause();
    EXPECT_EQ(F.Search->Text(), u"Miller");
    EXPECT_EQ(F.Search->SelStart(), 2);
    EXPECT_EQ(F.Search->SelText(), u"ller");
    KeyMessages(F.Search, VK_BACK);
    EXPECT_EQ(F.Search->Text(), u"Mi");
    EXPECT_FALSE(F.Search->DelayTimer()->Enabled());
    EXPECT_EQ(F.Results.size(), 1u);
}

TEST_P(IncSearchBound, CaseRulesComeFromTheIndexOrTheSetting) {
    TSearchForm F(GetParam());
    F.Search->SetSearchField(u"LAST");
    // An index that respects case: "AD" does not find "adams".
    F.DS->SetIndexName(u"byLastCase");
    F.Search->SetText(u"AD");
    F.Search->FindValue();
    EXPECT_EQ(F.Results.back(), false);
    F.Search->SetCaseSensitivity(dacsCaseInsensitive);
    F.Search->FindValue();
    EXPECT_EQ(F.Results.back(), true);
    EXPECT_EQ(F.Last(), u"adams");
    // No index at all: case-insensitive unless the setting asks for case.
    F.DS->SetIndexName(u"");
    F.DS->First();
    F.Search->SetCaseSensitivity(dacsAutoDetect);
    F.Search->FindValue();
    EXPECT_EQ(F.Last(), u"adams");
    F.DS->First();
    F.Search->SetCaseSensitivity(dacsCaseSensitive);
    F.Search->FindValue();
    EXPECT_EQ(F.Results.back(), false);
    EXPECT_EQ(F.Last(), u"Young"); // unmoved
}

TEST_P(IncSearchBound, TextThatIsNoValueOfTheFieldFindsNothing) {
    TSearchForm F(GetParam());
    F.Search->SetSearchField(u"AMOUNT");
    F.Search->SetText(u"12x");
    F.Search->FindValue();
    EXPECT_EQ(F.Results, std::vector<bool>{false});
    EXPECT_EQ(F.Last(), u"Young");
    F.Search->SetText(u"12");
    F.Search->FindValue();
    EXPECT_EQ(F.Results.back(), true);
    EXPECT_EQ(F.Last(), u"Mills");
}

TEST_P(IncSearchBound, ACustomSearchIsHandedTheFieldAndTheValue) {
    TSearchForm F(GetParam());
    String Field, Value;
    F.Search->OnPerformCustomSearch = [&](TObject*, TDataSet* Table, const String& SearchField,
                                          const String& SearchValue, bool PerformLookup, bool& Found) {
        EXPECT_EQ(Table, F.DS);
        EXPECT_FALSE(PerformLookup);
        Field = SearchField;
        Value = SearchValue;
        Found = true;
    };
    F.Search->SetText(u"a very long text that is longer than the field");
    F.Search->FindValue();
    EXPECT_EQ(Field, u"ID"); // no search field: the first field
    F.Search->SetSearchField(u"LAST");
    F.Search->FindValue();
    EXPECT_EQ(Field, u"LAST");
    EXPECT_EQ(Value, u"a very long text tha"); // cut to the field's 20 characters
    EXPECT_EQ(F.Results, (std::vector<bool>{true, true}));
}

TEST(IncSearch, TypingWithoutDataWarnsAndDoesNotSearch) {
    TForm Form(nullptr);
    auto* Search = new TdaIncrementalSearch(&Form);
    Search->SetName(u"Search1");
    Search->SetParent(&Form);
    Form.Show();
    Search->SetFocus();
    TQuestionScript Script;
    Script.Answer(mrOk).Answer(mrOk);
    KeyMessages(Search, Word('A'));
    EXPECT_EQ(Script.Last().Text, u"DataSource not defined - object Search1");
    EXPECT_EQ(Script.Last().DlgType, mtWarning);
    auto* Source = new TDataSource(&Form);
    Search->SetDataSource(Source);
    KeyMessages(Search, Word('B'));
    EXPECT_EQ(Script.Last().Text, u"Dataset not defined for DataSource");
    EXPECT_FALSE(Search->DelayTimer()->Enabled());
}

TEST(IncSearch, BorderlessItsTextStaysOneLineAndEnterReachesTheDefaultButton) {
    TSearchForm F(dkMemory, [](TdaIncrementalSearch* S) { S->SetBorderStyle(Controls::bsNone); });
    auto* Ok = new TButton(&F.Form);
    Ok->SetParent(&F.Form);
    Ok->SetBounds(200, 8, 75, 25);
    Ok->SetDefault(true);
    int Clicks = 0;
    Ok->OnClick = [&](TObject*) { ++Clicks; };
    F.Search->SetFocus();
    ProcessMessages();
    EXPECT_NE(GetWindowLong(F.Search->WindowHandle(), GWL_STYLE) & ES_MULTILINE, 0);
    F.Type("mi");
    KeyMessages(F.Search, VK_RETURN);
    EXPECT_EQ(F.Search->Text(), u"mi");
    EXPECT_EQ(Clicks, 1);
}

TEST(IncSearch, BorderlessEscapeReachesTheCancelButton) {
    TSearchForm F(dkMemory, [](TdaIncrementalSearch* S) { S->SetBorderStyle(Controls::bsNone); });
    auto* Close = new TButton(&F.Form);
    Close->SetParent(&F.Form);
    Close->SetBounds(200, 8, 75, 25);
    Close->SetCancel(true);
    int Clicks = 0;
    Close->OnClick = [&](TObject*) { ++Clicks; };
    F.Search->SetFocus();
    ProcessMessages();
    ASSERT_NE(GetWindowLong(F.Search->WindowHandle(), GWL_STYLE) & ES_MULTILINE, 0);
    F.Type("mi");
    KeyMessages(F.Search, VK_ESCAPE);
    EXPECT_EQ(F.Search->Text(), u"mi");
    EXPECT_EQ(Clicks, 1);
}

TEST(IncSearch, UnfocusedWithAFrameItPaintsItsTextInTheFramesColours) {
    TSearchForm F(dkMemory);
    auto* Other = new TEdit(&F.Form);
    Other->SetParent(&F.Form);
    Other->SetBounds(8, 50, 100, 21);
    F.Search->Frame()->SetEnabled(true);
    F.Search->Frame()->NonFocusColor = clYellow;
    F.Search->Frame()->NonFocusFontColor = clRed;
    F.Search->SetText(u"Mills");
    auto Count = [&](TColor C) {
        ProcessMessages();
        auto Pic = GrabControl(F.Search);
        int N = 0;
        for (int Y = 0; Y < Pic->Height(); ++Y)
            for (int X = 0; X < Pic->Width(); ++X)
                if (PixelOf(*Pic, X, Y) == C) ++N;
        return N;
    };
    Other->SetFocus();
    const int Area = F.Search->ClientWidth() * F.Search->ClientHeight();
    EXPECT_GT(Count(clYellow), Area / 2) << "the frame's colour fills it";
    EXPECT_GT(Count(clRed), 10) << "the text in the frame's font colour";
    F.Search->SetFocus();
    EXPECT_EQ(Count(clYellow), 0) << "focused, it looks as any edit";
    EXPECT_EQ(Count(clRed), 0);
}

namespace {

// A query of the library's own kind, met by name: whether it is live and has parameters, and
// which of its indexes serve a field.
class TdaQuery : public TMemDataSet {
    DECLARE_CLASS(TdaQuery, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    bool Live = false, Parameterized = false, Throws = false;
    bool IndexFalse = false, IndexTrue = false; // the answers for the flag false and true
    int Asked = 0;
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"IsLiveQuery") Value = Live;
        if (Name == u"IsParameterizedQuery") Value = Parameterized;
    }
    bool IsValidIndexField(const String& Field, bool Flag) {
        ++Asked;
        if (Throws) throw Exception(u"index list unavailable");
        return Field == u"LAST" && (Flag ? IndexTrue : IndexFalse);
    }

private:
    static void Published(TPublisher<TdaQuery>& P) {
        P.Method(u"GetVariable", &TdaQuery::GetVariable);
        P.Method(u"IsValidIndexField", &TdaQuery::IsValidIndexField);
    }
};

} // namespace

// With the library's search setting on, a query is searched by its own locate where one of its
// indexes serves the field, and by the locate engine (case-insensitive) otherwise, when asking
// fails, and for a live query with parameters.
TEST(IncSearch, AQueryIsSearchedAlongTheIndexItReports) {
    TEditLocale Locale;
    TGlobalIntlScope Restore;
    TdaIntl Intl(nullptr);
    Intl.UseLocateMethodForSearch = true;
    Intl.SetConnected(true);
    TForm Form(nullptr);
    auto* Q = new TdaQuery(&Form);
    Q->FieldDefs().Add(u"ID", ftInteger);
    Q->FieldDefs().Add(u"LAST", ftString, 20);
    Q->Open();
    int Id = 0;
    for (const char16_t* Name : {u"Oslo", u"oslo", u"Bergen"}) {
        Q->Append();
        Q->FieldByName(u"ID")->SetAsInteger(++Id);
        Q->FieldByName(u"LAST")->SetAsString(Name);
        Q->Post();
    }
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(Q);
    auto* Search = new TdaIncrementalSearch(&Form);
    Search->SetDataSource(Source);
    Search->SetSearchField(u"LAST");
    struct TCase {
        const char* What;
        bool Live, Parameterized, IndexFalse, IndexTrue, Throws;
        const char16_t* Text;
        int On; // the record the query stands on afterwards
        bool Asked;
    };
    const TCase Cases[] = {
        {"first answer: case does not count", false, false, true, false, false, u"OSL", 1, true},
        {"second answer: case counts", false, false, false, true, false, u"osl", 2, true},
        {"second answer: nothing of that case", false, false, false, true, false, u"OSL", 3, true},
        {"no index: the engine", false, false, false, false, false, u"OSL", 1, true},
        {"the question fails: the engine", false, false, true, true, true, u"OSL", 1, true},
        {"live, not parameterized: asked", true, false, false, true, false, u"osl", 2, true},
        {"live with parameters: the engine", true, true, false, true, false, u"OSL", 1, false},
    };
    for (const TCase& C : Cases) {
        Q->Live = C.Live;
        Q->Parameterized = C.Parameterized;
        Q->IndexFalse = C.IndexFalse;
        Q->IndexTrue = C.IndexTrue;
        Q->Throws = C.Throws;
        Q->Asked = 0;
        ASSERT_TRUE(Q->Locate(u"ID", Variant(3), 0));
        Search->SetText(C.Text);
        Search->FindValue();
        EXPECT_EQ(Q->FieldByName(u"ID")->AsInteger(), C.On) << C.What;
        EXPECT_EQ(Q->Asked > 0, C.Asked) << C.What;
    }
}

namespace {

// Tables met by name: one over an SQLite file, and one in memory with the key buffer and
// nearest-key move of a table ordered by an index expression.
namespace lite {
class TTable : public TSQLiteDataSet {
    DECLARE_CLASS(TTable, TSQLiteDataSet)
public:
    using TSQLiteDataSet::TSQLiteDataSet;
};
} // namespace lite

namespace dbase {
class TTable : public TMemDataSet {
    DECLARE_CLASS(TTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    std::vector<String> Calls;
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"isDBaseTable") Value = true;
    }
    void SetVariable(const String& Name, const Variant&) {
        Calls.push_back(Name);
        if (Name == u"EditKey") Edit(); // the key buffer: the record's fields take the key
        if (Name != u"GotoNearest") return;
        const String Key = AnsiUpperCase(FieldByName(u"LAST")->AsString());
        Cancel();
        // The nearest key: the smallest at or after the one given, by the expression's order.
        String Best;
        Int64 BestId = -1;
        for (First(); !Eof(); Next()) {
            const String Value = AnsiUpperCase(FieldByName(u"LAST")->AsString());
            if (Value >= Key && (BestId < 0 || Value < Best)) {
                Best = Value;
                BestId = FieldByName(u"ID")->AsInteger();
            }
        }
        if (BestId >= 0) Locate(u"ID", Variant(int(BestId)), 0);
    }
    static void Published(TPublisher<TTable>& P) {
        P.Method(u"GetVariable", &TTable::GetVariable);
        P.Method(u"SetVariable", &TTable::SetVariable);
    }
};
} // namespace dbase

} // namespace

// A table whose index list is empty reads it from its file before it searches: the index made
// there serves the search, not the first field.
TEST(IncSearch, ATablesEmptyIndexListIsReadFromItsFileBeforeTheSearch) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* People = static_cast<TSQLiteDataSet*>(MakePeopleDataSet(&Form, dkSQLite, ::People));
    const std::string File = StringToUtf8(People->DatabaseName());
    People->Close();
    const std::string Command = "sqlite3 '" + File + "' \"CREATE INDEX byLast ON p (LAST COLLATE NOCASE);\"";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    auto* DS = new lite::TTable(&Form);
    DS->SetDatabaseName(People->DatabaseName());
    DS->SetTableName(u"p");
    DS->Open();
    DS->SetIndexFieldNames(u"LAST");
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Search = new TdaIncrementalSearch(&Form);
    Search->SetDataSource(Source);
    Search->SetText(u"mill");
    Search->FindValue();
    EXPECT_EQ(DS->IndexDefs().Count(), 1);
    EXPECT_EQ(DS->FieldByName(u"LAST")->AsString(), u"Miller");
}

// A table ordered by an index expression is searched by its key: the key buffer takes the text
// of the expression's first field and the table moves to the nearest key.
TEST(IncSearch, ATableOrderedByAnExpressionGoesToTheNearestKey) {
    TEditLocale Locale;
    TForm Form(nullptr);
    auto* DS = new dbase::TTable(&Form);
    DS->FieldDefs().Add(u"ID", ftInteger);
    DS->FieldDefs().Add(u"LAST", ftString, 20);
    DS->FieldDefs().Add(u"AMOUNT", ftFloat);
    DS->IndexDefs().Add(u"byUpperLast", u"", 0, u"upper(last) + str(amount)");
    DS->Open();
    int Id = 0;
    for (const TPersonRow& R : People) {
        DS->Append();
        DS->FieldByName(u"ID")->SetAsInteger(++Id);
        DS->FieldByName(u"LAST")->SetAsString(R.Last);
        DS->FieldByName(u"AMOUNT")->SetAsFloat(R.Amount);
        DS->Post();
    }
    DS->Append();
    DS->FieldByName(u"ID")->SetAsInteger(++Id);
    DS->FieldByName(u"LAST")->SetAsString(u"\u00d6degaard");
    DS->FieldByName(u"AMOUNT")->SetAsFloat(1);
    DS->Post();
    DS->SetIndexName(u"byUpperLast");
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(DS);
    auto* Search = new TdaIncrementalSearch(&Form);
    Search->SetDataSource(Source);
    std::vector<bool> Results;
    Search->OnAfterSearch = [&](TdaIncrementalSearch*, bool Found) { Results.push_back(Found); };
    struct {
        const char16_t *Field, *Text, *On;
        std::vector<bool> Results; // of this search
    } Cases[] = {
        {u"", u"mill", u"Miller", {true}},
        {u"", u"AD", u"adams", {true}},
        {u"", u"\u00f6de", u"\u00d6degaard", {true}}, // every letter folded
        {u"", u"mz", u"Young", {false}},              // the nearest key, which does not begin so
        {u"AMOUNT", u"x", u"Young", {}},              // no amount: no search, no event
    };
    for (const auto& C : Cases) {
        Results.clear();
        DS->Calls.clear();
        Search->SetSearchField(C.Field);
        Search->SetText(C.Text);
        Search->FindValue();
        EXPECT_EQ(DS->FieldByName(u"LAST")->AsString(), C.On) << StringToUtf8(C.Text);
        EXPECT_EQ(Results, C.Results) << StringToUtf8(C.Text);
        EXPECT_EQ(DS->State(), dsBrowse);
    }
    EXPECT_TRUE(DS->Calls.empty());
    Search->SetSearchField(u"");
    Search->SetText(u"y");
    Search->FindValue();
    EXPECT_EQ(DS->Calls, (std::vector<String>{u"EditKey", u"GotoNearest"}));
}
