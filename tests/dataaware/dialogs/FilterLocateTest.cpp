// The locate engine and the filter dialog on a real SQLite file and in memory: what they select
// equals what the sqlite3 program answers for hand-written SQL on the same file; the rewritten
// SQL runs in sqlite3 with the same rows; bad values and SQL leave the dataset as it was.
#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"

namespace {

class DataDialogs : public ::testing::TestWithParam<TDlgDataSetKind> {
protected:
    TTempFolder Folder;
    TComponent Owner{nullptr};
    std::unique_ptr<TPartsData> Data;
    TDataSource* Source = nullptr;

    void SetUp() override {
        Data = std::make_unique<TPartsData>(GetParam(), &Owner, Folder);
        Source = new TDataSource(&Owner);
        Source->SetDataSet(Data->DS);
    }
    TdaFilterDialog* NewFilter() {
        auto* F = new TdaFilterDialog(&Owner);
        F->SetDataSource(Source);
        if (GetParam() == dkSQLiteQuery) F->SetFilterMethod(fdByQueryModify);
        return F;
    }
    String QuerySQL() { return static_cast<TSQLiteDataSet*>(Data->DS)->SQL(); }
};

struct TCriterion {
    const char16_t* Field;
    TdaFilterMatchType Match;
    const char16_t* Value; // the value, or "min|max" for a range
    bool Case = false, NonMatching = false;
};

struct TFilterCase {
    std::vector<TCriterion> Criteria;
    std::string Sql;          // the hand-written condition
    bool AsciiFolding = true; // sqlite3's own UPPER gives the same rows
};

const std::vector<TFilterCase>& FilterCases() {
    static const std::vector<TFilterCase> Cases = {
        {{{u"NAME", fdMatchStart, u"är"}}, "substr(NAME, 1, 2) IN ('är', 'Är', 'äR', 'ÄR')", false},
        {{{u"NAME", fdMatchAny, u"100%"}}, "instr(NAME, '100%') > 0"},
        {{{u"NAME", fdMatchExact, u"o'brien"}}, "lower(NAME) = 'o''brien'"},
        {{{u"NAME", fdMatchEnd, u"MOTOR"}}, "lower(NAME) LIKE '%motor'"},
        {{{u"NAME", fdMatchStart, u"Alpha_", true}}, "substr(NAME, 1, 6) = 'Alpha_'"},
        {{{u"NAME", fdMatchStart, u"alpha_", true}}, "0"},
        {{{u"NAME", fdMatchExact, u"null"}}, "NAME IS NULL OR NAME = ''"},
        {{{u"NAME", fdMatchExact, u"null", false, true}}, "NOT (NAME IS NULL OR NAME = '')"},
        {{{u"NAME", fdMatchAny, u"ravo or brien"}},
         "lower(NAME) LIKE '%ravo%' OR lower(NAME) LIKE '%brien%'"},
        {{{u"QTY", fdMatchExact, u"0 or null"}}, "QTY = 0 OR QTY IS NULL"},
        {{{u"QTY", fdMatchRange, u"2|4"}}, "QTY BETWEEN 2 AND 4"},
        {{{u"PRICE", fdMatchExact, u"1.50"}}, "PRICE = 1.5"},
        {{{u"PRICE", fdMatchRange, u"1.25|3"}}, "PRICE BETWEEN 1.25 AND 3"},
        {{{u"MADE", fdMatchExact, u"1.3.2024"}}, "MADE = julianday('2024-03-01') - 2415018.5"},
        {{{u"MADE", fdMatchRange, u"29.2.2024|1.3.2024"}},
         "MADE BETWEEN julianday('2024-02-29') - 2415018.5 AND julianday('2024-03-01') - 2415018.5"},
        {{{u"NAME", fdMatchRange, u"a|c"}}, "upper(NAME) >= 'A' AND upper(NAME) < 'D'"},
        {{{u"NAME", fdMatchAny, u"r"}, {u"QTY", fdMatchRange, u"3|"}},
         "(NAME LIKE '%r%' OR NAME LIKE '%R%') AND QTY >= 3"},
        {{{u"PRICE", fdMatchRange, u"|2"}, {u"NAME", fdMatchStart, u"ä", false, true}},
         "PRICE <= 2 AND NOT (NAME LIKE 'ä%' OR NAME LIKE 'Ä%')",
         false},
    };
    return Cases;
}

void SetCriteria(TdaFilterDialog* F, const std::vector<TCriterion>& Criteria) {
    TdaFilterDialog::FreeCriteria(F->FieldInfo.get());
    for (const TCriterion& C : Criteria) {
        TdaFieldInfo* I = F->AddFieldInfo();
        I->FieldName = C.Field;
        I->DisplayLabel = C.Field;
        I->MatchType = C.Match;
        I->CaseSensitive = C.Case;
        I->NonMatching = C.NonMatching;
        const String V = C.Value;
        if (C.Match == fdMatchRange) {
            const size_t Bar = V.find(u'|');
            I->MinValue = V.substr(0, Bar);
            I->MaxValue = V.substr(Bar + 1);
        } else
            I->FilterValue = V;
    }
}

} // namespace

TEST_P(DataDialogs, FilterSelectsWhatSqlite3Answers) {
    TdaFilterDialog* F = NewFilter();
    const String Original = GetParam() == dkSQLiteQuery ? QuerySQL() : String();
    for (const TFilterCase& C : FilterCases()) {
        SCOPED_TRACE(C.Sql);
        SetCriteria(F, C.Criteria);
        F->ApplyFilter();
        const std::vector<int> Expected =
            Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE " + C.Sql + " ORDER BY ID;");
        EXPECT_EQ(Data->Ids(), Expected);
        if (GetParam() == dkSQLiteQuery && C.AsciiFolding) {
            // The rewritten text itself, run by sqlite3.
            const std::string Rewritten = StringToUtf8(QuerySQL());
            EXPECT_NE(Rewritten, StringToUtf8(Original));
            EXPECT_EQ(Sqlite3Ids(Data->File, "SELECT ID FROM (" + Rewritten + ") ORDER BY ID;"), Expected)
                << Rewritten;
        }
    }
    // No criteria: every record again, and the query's own text back.
    SetCriteria(F, {});
    F->ApplyFilter();
    EXPECT_EQ(Data->Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    if (GetParam() != dkSQLiteQuery) return;
    // Clearing puts the query's own text back and leaves opening it to the program.
    SetCriteria(F, {{u"NAME", fdMatchStart, u"b"}});
    F->ApplyFilter();
    ASSERT_EQ(Data->Ids(), (std::vector<int>{4}));
    int Opened = 0;
    Data->DS->AfterOpen = [&](TDataSet*) { ++Opened; };
    F->ClearFilter();
    EXPECT_EQ(QuerySQL(), Original);
    EXPECT_EQ(Opened, 0);
    EXPECT_FALSE(Data->DS->Active());
    Data->DS->Open();
    EXPECT_EQ(Data->Ids(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_P(DataDialogs, BadValuesAreNamedAndNothingIsApplied) {
    TdaFilterDialog* F = NewFilter();
    SetCriteria(F, {{u"NAME", fdMatchStart, u"b"}});
    F->ApplyFilter();
    ASSERT_EQ(Data->Ids(), (std::vector<int>{4}));
    const String Before = GetParam() == dkSQLiteQuery ? QuerySQL() : String();
    struct {
        std::vector<TCriterion> Criteria;
        std::string Message;
    } Cases[] = {
        {{{u"QTY", fdMatchExact, u"abc"}}, "'abc' is not a valid value for the field QTY."},
        {{{u"QTY", fdMatchExact, u"1 or 2;drop"}}, "'2;drop' is not a valid value for the field QTY."},
        {{{u"MADE", fdMatchRange, u"1.1.2024|soon"}}, "'soon' is not a valid value for the field MADE."},
        {{{u"PRICE", fdMatchExact, u"1,5"}}, "'1,5' is not a valid value for the field PRICE."},
    };
    for (auto& C : Cases) {
        TQuestionScript Script;
        Script.Answer(mrOk);
        SetCriteria(F, C.Criteria);
        F->ApplyFilter();
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(StringToUtf8(Script.Asked()[0].Text), C.Message);
        EXPECT_EQ(Data->Ids(), (std::vector<int>{4})) << C.Message;
        if (GetParam() == dkSQLiteQuery) {
            EXPECT_EQ(QuerySQL(), Before);
        }
    }
}

TEST_P(DataDialogs, LocateLandsWhereSqlite3Says) {
    struct {
        const char16_t* Field;
        TdaLocateMatchType Match;
        const char16_t* Value;
        bool Case;
        std::string Sql;
    } Cases[] = {
        {u"NAME", mtExactMatch, u"", false, "NAME = '' OR NAME IS NULL"},
        {u"NAME", mtPartialMatchStart, u"äR", false, "substr(NAME, 1, 2) IN ('är', 'Är')"},
        {u"NAME", mtPartialMatchStart, u"är", true, "substr(NAME, 1, 2) = 'är'"},
        {u"NAME", mtPartialMatchAny, u"0%", false, "instr(NAME, '0%') > 0"},
        {u"NAME", mtExactMatch, u"O'BRIEN", false, "upper(NAME) = 'O''BRIEN'"},
        {u"NAME", mtExactMatch, u"Alpha_beta", true, "NAME = 'Alpha_beta'"}, // the last record
        {u"PRICE", mtExactMatch, u"1.50", false, "PRICE = 1.5"},
        {u"QTY", mtPartialMatchStart, u"1", false, "CAST(QTY AS TEXT) LIKE '1%'"},
        {u"MADE", mtExactMatch, u"1.3.2024", false, "MADE = julianday('2024-03-01') - 2415018.5"},
        {u"PRICE", mtExactMatch, u"", false, "PRICE IS NULL"}, // a null value is the empty text
    };
    TDataSet* DS = Data->DS;
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Sql);
        const std::vector<int> Expected =
            Sqlite3Ids(Data->File, "SELECT ID FROM parts WHERE " + C.Sql + " ORDER BY ID;");
        ASSERT_FALSE(Expected.empty());
        DS->Last();
        ASSERT_TRUE(daLocateFieldValue(true, DS, C.Field, false, C.Case, C.Match, C.Value));
        EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), Expected[0]);
        // On from there: each further match in turn, then nothing, and the record stays.
        for (size_t I = 1; I < Expected.size(); ++I) {
            ASSERT_TRUE(daLocateFieldValue(false, DS, C.Field, false, C.Case, C.Match, C.Value));
            EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), Expected[I]);
        }
        EXPECT_FALSE(daLocateFieldValue(false, DS, C.Field, false, C.Case, C.Match, C.Value));
        EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), Expected.back());
    }
    // The dataset's own locate gives the same records.
    DS->First();
    EXPECT_TRUE(daLocateFieldValue(true, DS, u"NAME", true, false, mtPartialMatchStart, u"o'b"));
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 7);
    // An unknown field is named; the record stays.
    TQuestionScript Script;
    Script.Answer(mrOk);
    EXPECT_FALSE(daLocateFieldValue(true, DS, u"COLOUR", false, false, mtExactMatch, u"red"));
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(StringToUtf8(Script.Asked()[0].Text), "Field COLOUR not found.");
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 7);
}

TEST_P(DataDialogs, TheDatasetsLocateAndTheScanFindTheSameRecords) {
    TDataSet* DS = Data->DS;
    struct {
        const char16_t* Field;
        TdaLocateMatchType Match;
        String Value;
    } Cases[] = {
        {u"QTY", mtExactMatch, u" 3"},
        {u"QTY", mtExactMatch, u"3\t"},
        {u"QTY", mtExactMatch, String(u"\x01") + u"3"},
        {u"QTY", mtPartialMatchStart, u"1 "},
        {u"QTY", mtPartialMatchStart, u"1"},
        {u"NAME", mtExactMatch, u" bravo"},
        {u"NAME", mtPartialMatchStart, u"bra\x01"},
        {u"MADE", mtExactMatch, u" 1.3.2024"},
        {u"QTY", mtExactMatch, u"3"},
        {u"PRICE", mtExactMatch, u""},
        {u"MADE", mtExactMatch, u""},
        {u"NAME", mtPartialMatchStart, u""},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Value));
        int Landed[2];
        bool Found[2];
        for (bool ByLocate : {false, true}) {
            DS->Last();
            Found[ByLocate] = daLocateFieldValue(true, DS, C.Field, ByLocate, false, C.Match, C.Value);
            Landed[ByLocate] = DS->FieldByName(u"ID")->AsInteger();
        }
        EXPECT_EQ(Found[0], Found[1]);
        EXPECT_EQ(Landed[0], Landed[1]);
    }
}

TEST_P(DataDialogs, TheFoundRecordStandsInTheMiddleOfTheRowsShown) {
    TDataSet* DS = Data->DS;
    struct TRows : TDataLink {
    } Rows;
    Rows.SetBufferCount(3);
    Rows.SetDataSource(Source);
    DS->Last();
    const int Count = DS->RecNo();
    ASSERT_GE(Count, 5);
    for (bool ByLocate : {false, true}) {
        DS->First();
        DS->MoveBy(Count / 2);
        const String Id = DS->FieldByName(u"ID")->AsString();
        DS->First();
        ASSERT_TRUE(daLocateFieldValue(true, DS, u"ID", ByLocate, false, mtExactMatch, Id));
        EXPECT_EQ(DS->FieldByName(u"ID")->AsString(), Id);
        // One row above it and one below.
        EXPECT_EQ(Rows.ActiveRecord(), 1) << ByLocate;
    }
}

// A field's text made from another field by its OnGetText: the scan reads whole records, so the
// other field holds the record's own value, with or without a scroll handler.
TEST_P(DataDialogs, LocateFindsATextThatItsFieldMakesFromAnother) {
    TDataSet* DS = Data->DS;
    DS->FieldByName(u"NAME")->OnGetText = [DS](TField* Sender, String& Text, bool) {
        Text = DS->FieldByName(u"QTY")->AsString() + u":" + Sender->Value().AsString();
    };
    struct {
        TdaLocateMatchType Match;
        const char16_t* Value;
        int Id;
    } Cases[] = {
        {mtPartialMatchAny, u"4:alpha", 8},
        {mtPartialMatchStart, u"10:ärg", 2},
        {mtExactMatch, u"7:", 5},
    };
    for (bool Scrolls : {false, true}) {
        DS->AfterScroll = Scrolls ? TDataSetNotifyEvent([](TDataSet*) {}) : TDataSetNotifyEvent();
        for (auto& C : Cases) {
            SCOPED_TRACE(StringToUtf8(C.Value));
            DS->First();
            ASSERT_TRUE(daLocateFieldValue(true, DS, u"NAME", false, false, C.Match, C.Value)) << Scrolls;
            EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), C.Id) << Scrolls;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DataDialogs, testing::Values(dkMemoryTable, dkSQLiteTable, dkSQLiteQuery),
                         [](const auto& Info) { return DlgKindName(Info.param); });

// The SQL text is rewritten where its clauses say, and text that the rewriting cannot make
// into working SQL is reported while the query keeps its text and its records.
TEST(FilterSQL, WhereLinesGoWhereTheClausesSay) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkSQLiteQuery, &Owner, Folder);
    auto* Query = static_cast<TSQLiteDataSet*>(Data.DS);
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Query);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    F->SetFilterMethod(fdByQueryModify);
    F->FieldsFetchMethod = fmUseTFields;
    struct {
        String Sql, Rewritten;
        bool TextBased;
    } Cases[] = {
        {u"SELECT * FROM parts", u"SELECT * FROM parts\r\nWhere\r\n(Upper(NAME) like 'B%')", false},
        {u"SELECT * FROM parts\r\nORDER BY ID DESC",
         u"SELECT * FROM parts\r\nWhere\r\n(Upper(NAME) like 'B%')\r\nORDER BY ID DESC", false},
        {u"SELECT * FROM parts WHERE QTY IS NULL ORDER BY ID",
         u"SELECT * FROM parts WHERE QTY IS NULL \r\nAnd\r\n(Upper(NAME) like 'B%')\r\nORDER BY ID", false},
        {u"SELECT * FROM parts WHERE ID < 3 UNION SELECT * FROM parts WHERE ID > 3",
         u"SELECT * FROM parts WHERE ID < 3 AND (Upper(NAME) like 'B%')\r\n UNION SELECT * FROM parts WHERE "
         u"ID > 3\r\n"
         u"AND (Upper(NAME) like 'B%')\r\n ",
         true},
    };
    for (auto& C : Cases) {
        F->ClearFilter();
        Query->Close();
        Query->SetSQL(C.Sql);
        Query->Open();
        // The fields' origins left unsplit: the columns go without their table.
        F->Patch = Variant(TVariantArray{false, false, true, C.TextBased, false});
        SetCriteria(F, {{u"NAME", fdMatchStart, u"b"}});
        F->ApplyFilter();
        EXPECT_EQ(StringToUtf8(Query->SQL()), StringToUtf8(C.Rewritten));
        EXPECT_EQ(Data.Ids(), (std::vector<int>{4}));
    }
    // Only the WHERE lines, without touching the query.
    TStringList Where;
    F->ClearFilter();
    SetCriteria(F, {{u"NAME", fdMatchExact, u"x"}, {u"QTY", fdMatchRange, u"1|2", false, false}});
    EXPECT_TRUE(F->BuildWhereLines(&Where));
    EXPECT_EQ(StringToUtf8(Where.Text()),
              "(Upper(NAME)='X')\r\n and\r\n   QTY >= 1\r\n and\r\n   QTY <= 2\r\n");

    // Split, a field's origin names its table and column, also under another name; a computed
    // column has none.
    struct {
        String Sql;
        const char16_t* Field;
        String Rewritten;
    } Origins[] = {
        {u"SELECT * FROM parts", u"NAME", u"SELECT * FROM parts\r\nWhere\r\n(Upper(parts.NAME) like 'B%')"},
        {u"SELECT ID, NAME AS TITLE FROM parts", u"TITLE",
         u"SELECT ID, NAME AS TITLE FROM parts\r\nWhere\r\n(Upper(parts.NAME) like 'B%')"},
    };
    for (auto& C : Origins) {
        F->ClearFilter();
        Query->Close();
        Query->SetSQL(C.Sql);
        Query->Open();
        EXPECT_EQ(StringToUtf8(Query->FieldByName(C.Field)->Origin()), "parts.NAME");
        F->Patch = Variant(TVariantArray(5, Variant(false)));
        SetCriteria(F, {{C.Field, fdMatchStart, u"b"}});
        F->ApplyFilter();
        EXPECT_EQ(StringToUtf8(Query->SQL()), StringToUtf8(C.Rewritten));
        EXPECT_EQ(Data.Ids(), (std::vector<int>{4}));
    }
    F->ClearFilter();
    Query->Close();
    Query->SetSQL(u"SELECT ID, UPPER(NAME) AS LOUD FROM parts");
    Query->Open();
    EXPECT_EQ(StringToUtf8(Query->FieldByName(u"LOUD")->Origin()), "");
    EXPECT_EQ(StringToUtf8(Query->FieldByName(u"ID")->Origin()), "parts.ID");

    // A common table expression: its inner WHERE takes the condition, which breaks the text.
    const String Cte = u"WITH p AS (SELECT * FROM parts WHERE QTY > 0) SELECT * FROM p";
    F->ClearFilter();
    Query->Close();
    Query->SetSQL(Cte);
    Query->Open();
    F->Patch = Variant(TVariantArray(5, Variant(false)));
    SetCriteria(F, {{u"NAME", fdMatchStart, u"b"}});
    TQuestionScript Script;
    Script.Answer(mrOk);
    // The warning names the text that failed; the database's own error then goes to the caller.
    EXPECT_THROW(F->ApplyFilter(), EDatabaseError);
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(StringToUtf8(Script.Asked()[0].Text).rfind("Unable to Execute SQL:\r", 0), 0u);
    EXPECT_EQ(Query->SQL(), Cte);
    EXPECT_TRUE(Query->Active());
    EXPECT_EQ(Data.Ids(), (std::vector<int>{1, 2, 5, 6, 7, 8}));
}

// A value with an apostrophe: the rewritten SQL puts it in double quotes unless Patch[1] asks for
// doubled apostrophes; the filter text doubles them either way. Every form keeps the same record.
// A range goes into the SQL as record matching compares it, not with its bounds as typed: a text
// range upper-cased, a float range widened by the epsilon on both sides, a date-time maximum
// without a time taking in its whole day.
TEST(FilterSQL, ARangeIsWrittenAsRecordMatchingComparesIt) {
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(
        dkSQLiteQuery, &Owner, Folder,
        "CREATE TABLE stock (ID INTEGER NOT NULL UNIQUE, NAME VARCHAR(4), PRICE REAL, SEEN DATETIME);"
        "INSERT INTO stock VALUES (1, 'b', 1.5, julianday('2024-03-01 18:00') - 2415018.5);"
        "INSERT INTO stock VALUES (2, 'Cz', 3.00005, julianday('2024-03-02') - 2415018.5);",
        "stock");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Data.DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    F->SetFilterMethod(fdByQueryModify);
    F->FieldsFetchMethod = fmUseTFields;
    F->Patch = Variant(TVariantArray{false, false, true, false, false}); // columns without their table
    F->InitFields();
    struct {
        TCriterion Criterion;
        std::string Where;
        std::vector<int> Ids;
    } Cases[] = {
        {{u"NAME", fdMatchRange, u"B|c"},
         "   Upper(NAME) >= 'B'\r\n and\r\n   Upper(NAME) <= 'CZZZ'\r\n",
         {1, 2}},
        {{u"PRICE", fdMatchRange, u"1.5|3"}, "   PRICE >= 1.4999\r\n and\r\n   PRICE <= 3.0001\r\n", {1, 2}},
        {{u"SEEN", fdMatchRange, u"|1.3.2024"}, "   SEEN < '45353'\r\n", {1}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Where);
        TStringList Where;
        SetCriteria(F, {C.Criterion});
        ASSERT_TRUE(F->BuildWhereLines(&Where));
        EXPECT_EQ(StringToUtf8(Where.Text()), C.Where);
        F->ApplyFilter();
        EXPECT_EQ(Data.Ids(), C.Ids);
        F->ClearFilter();
        Data.DS->Open();
    }
}

// Starts with, contains and ends with are a LIKE of the field's text in the filter text, with or
// without the LIKE option, so that the filter text keeps what record matching keeps.
TEST(FilterText, StartsContainsAndEndsAreALikeWithOrWithoutTheLikeOption) {
    struct TCase {
        TdaFilterMatchType Match;
        const char16_t* Value;
        bool Case;
        std::string Condition;
        std::vector<int> Ids;
    };
    const TCase Cases[] = {
        {fdMatchStart, u"bra", false, "(Upper([NAME]) like 'BRA%')", {4}},
        {fdMatchAny, u"RIE", false, "(Upper([NAME]) like '%RIE%')", {7}},
        {fdMatchEnd, u"Motor", false, "(Upper([NAME]) like '%MOTOR')", {1}},
        {fdMatchAny, u"rg", true, "([NAME] like '%rg%')", {1, 2}},
    };
    for (bool Like : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Condition + (Like ? ", the LIKE option" : ""));
            TTempFolder Folder;
            TComponent Owner(nullptr);
            TPartsData Data(dkSQLiteTable, &Owner, Folder);
            auto* Source = new TDataSource(&Owner);
            Source->SetDataSet(Data.DS);
            auto* F = new TdaFilterDialog(&Owner);
            F->SetDataSource(Source);
            F->FilterPropertyOptions()->DatasetFilterType = fdUseFilterProp;
            F->FilterPropertyOptions()->UseLikeOperator = Like;
            SetCriteria(F, {{u"NAME", C.Match, C.Value, C.Case}});
            TQuestionScript Script;
            F->ApplyFilter();
            EXPECT_TRUE(Script.Asked().empty());
            EXPECT_EQ(StringToUtf8(Trim(Data.DS->Filter())), C.Condition);
            EXPECT_EQ(Data.Ids(), C.Ids);
        }
}

TEST(FilterSQL, AnApostropheIsQuotedAsPatchOneSays) {
    struct TCase {
        TDlgDataSetKind Kind;
        bool DoubleApostrophes;
        std::string Condition; // the condition written for NAME starts with "o'b"
    };
    const TCase Cases[] = {
        {dkSQLiteQuery, false, "(Upper(PARTS.NAME) like \"O'B%\")"},
        {dkSQLiteQuery, true, "(Upper(PARTS.NAME) like 'O''B%')"},
        {dkSQLiteTable, false, "(Upper([NAME]) like 'O''B%')"},
        {dkSQLiteTable, true, "(Upper([NAME]) like 'O''B%')"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(DlgKindName(C.Kind) + (C.DoubleApostrophes ? " doubled" : " default"));
        TTempFolder Folder;
        TComponent Owner(nullptr);
        TPartsData Data(C.Kind, &Owner, Folder);
        auto* DS = static_cast<TSQLiteDataSet*>(Data.DS);
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        auto* F = new TdaFilterDialog(&Owner);
        F->SetDataSource(Source);
        if (C.Kind == dkSQLiteQuery) F->SetFilterMethod(fdByQueryModify);
        F->FilterPropertyOptions()->DatasetFilterType = fdUseFilterProp;
        F->FilterPropertyOptions()->UseLikeOperator = true;
        F->FilterPropertyOptions()->LikeSupportsUpperKeyword = true;
        F->Patch = Variant(TVariantArray{false, C.DoubleApostrophes, false, false, false});
        SetCriteria(F, {{u"NAME", fdMatchStart, u"o'b"}});
        TQuestionScript Script;
        F->ApplyFilter();
        EXPECT_TRUE(Script.Asked().empty());
        const std::string Text = StringToUtf8(C.Kind == dkSQLiteQuery ? DS->SQL() : DS->Filter());
        EXPECT_NE(Text.find(C.Condition), std::string::npos) << Text;
        EXPECT_EQ(Data.Ids(), (std::vector<int>{7}));
        if (C.Kind == dkSQLiteQuery) {
            EXPECT_EQ(Sqlite3Ids(Data.File, "SELECT ID FROM (" + Text + ");"), (std::vector<int>{7})) << Text;
        }
    }
}

namespace sql_fields {

// A query of the database engine, whose tables are read through its table class.
class TBDEDataSet : public TSQLiteDataSet {
    DECLARE_CLASS(TBDEDataSet, TSQLiteDataSet)
public:
    using TSQLiteDataSet::TSQLiteDataSet;
};
class TTable : public TSQLiteDataSet {
    DECLARE_CLASS(TTable, TSQLiteDataSet)
public:
    using TSQLiteDataSet::TSQLiteDataSet;
};

// A query whose SQL text is a list of lines.
class TListQuery : public TSQLiteDataSet {
    DECLARE_CLASS(TListQuery, TSQLiteDataSet)
public:
    using TSQLiteDataSet::TSQLiteDataSet;
    TStringList Lines;

private:
    static void Published(TPublisher<TListQuery>& P) {
        P.Property(
            u"Lines", [](TListQuery* Q) { return &Q->Lines; },
            [](TListQuery* Q, TStringList* Value) {
                Q->Lines.Assign(Value);
                Q->SetSQL(Trim(Q->Lines.Text()));
            });
    }
};

// A client dataset that lists its searchable fields itself.
class TClientDataSet : public TMemDataSet {
    DECLARE_CLASS(TClientDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TStringList Fields;

private:
    static void Published(TPublisher<TClientDataSet>& P) {
        P.Property(u"FieldInfo", [](TClientDataSet* D) { return &D->Fields; });
    }
};

std::string Entries(TdaFilterDialog* F) {
    std::string R;
    for (int I = 0; I < F->DBFieldCount(); ++I) {
        const TdaDBFieldInfo* E = F->DBField(I);
        R += StringToUtf8(E->PhysicalFieldName + u"/" + E->LogicalFieldName + u"/" + E->TableName + u"/" +
                          E->DisplayLabel + u"/" + FieldTypeName(E->FieldType) + u"/" + IntToStr(E->Size)) +
             " ";
    }
    return R;
}

} // namespace sql_fields

// The searchable fields of a query come from each of its tables, read by the kind of temporary
// dataset that suits the query: the engine's table class, a query of the same class whatever
// form its SQL text takes, or the client dataset's own list.
TEST(FilterSQL, TheFieldListIsReadThroughTheTemporaryDatasetThatSuitsTheQuery) {
    using namespace sql_fields;
    RegisterClass(TTable::StaticClass());
    TTempFolder Folder;
    TComponent Owner(nullptr);
    TPartsData Data(dkSQLiteTable, &Owner, Folder);
    const String Database = static_cast<TSQLiteDataSet*>(Data.DS)->DatabaseName();
    const std::string Parts = "ID/ID/PARTS/ID/ftInteger/0 NAME/NAME/PARTS/NAME/ftString/30 QTY/QTY/PARTS/QTY/"
                              "ftInteger/0 PRICE/PRICE/PARTS/PRICE/ftFloat/0 MADE/MADE/PARTS/MADE/ftDate/0 ";
    auto* Source = new TDataSource(&Owner);
    auto* F = new TdaFilterDialog(&Owner);
    F->FieldsFetchMethod = fmUseTTable;
    std::vector<std::string> Temps;
    F->OnInitTempDataSet = [&](TObject*, TDataSet*, TDataSet* Temp) {
        auto* Lite = static_cast<TSQLiteDataSet*>(Temp);
        Temps.push_back(StringToUtf8(Temp->ClassName() + u" " + Lite->TableName() + u" " + Lite->SQL() +
                                     (Temp->ReadOnly() ? u" read-only" : u"")));
        EXPECT_EQ(Lite->DatabaseName(), Database);
    };
    {
        SCOPED_TRACE("engine query");
        auto* Query = new TBDEDataSet(&Owner);
        Query->SetDatabaseName(Database);
        Query->SetSQL(u"select * from parts");
        Query->Open();
        Source->SetDataSet(Query);
        F->SetDataSource(Source);
        F->SetFilterMethod(fdByQueryModify);
        F->InitFields();
        EXPECT_EQ(Temps, (std::vector<std::string>{"TTable PARTS  read-only"}));
        EXPECT_EQ(Entries(F), Parts);
    }
    {
        SCOPED_TRACE("query with lines");
        auto* Query = new TListQuery(&Owner);
        Query->SetDatabaseName(Database);
        Query->Lines.Add(u"select *");
        Query->Lines.Add(u"from parts");
        Query->SetSQL(u"select * from parts");
        Query->Open();
        Source->SetDataSet(Query);
        F->SQLPropertyName = u"Lines";
        Temps.clear();
        F->InitFields();
        EXPECT_EQ(Temps, (std::vector<std::string>{"TListQuery  Select * from PARTS"}));
        EXPECT_EQ(Entries(F), Parts);
    }
    {
        SCOPED_TRACE("client dataset");
        auto* Client = new TClientDataSet(&Owner);
        Client->FieldDefs().Add(u"ID", ftInteger);
        Client->Open();
        Client->Fields.Add(u"PART_ID;Id;P;Part number;ftInteger;0");
        Client->Fields.Add(u"not a field line");
        Client->Fields.Add(u"PART_NAME;Name;P;Part name;ftWideString;40");
        Source->SetDataSet(Client);
        F->SQLPropertyName.clear();
        F->SQLTables()->Add();
        F->SQLTables()->Items(0)->TableName = u"parts";
        F->SQLTables()->Items(0)->TableAliasName = u"P";
        Temps.clear();
        F->InitFields();
        EXPECT_TRUE(Temps.empty());
        EXPECT_EQ(Entries(F),
                  "PART_ID/Id/P/Part number/ftInteger/0 PART_NAME/Name/P/Part name/ftWideString/40 ");
    }
}

namespace own_filter {

// A library table with its own record filter event and its own reading of values for the filter:
// it shows part codes where its records hold names.
class TLibraryTable : public TMemDataSet {
    DECLARE_CLASS(TLibraryTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TFilterRecordEvent FOnFilter;
    TParam Param;
    void SetOnFilter(TFilterRecordEvent Value) {
        FOnFilter = Value;
        SetOnFilterRecord(Value);
        // It filters, anew, while it has an event.
        SetFiltered(false);
        SetFiltered(static_cast<bool>(Value));
    }
    TParam* daFilterField(const String& Name) {
        Param.Value = u"code-" + FieldByName(Name)->AsString();
        return &Param;
    }

private:
    static void Published(TPublisher<TLibraryTable>& P) {
        P.Property(
            u"OnFilter", [](TLibraryTable* T) { return T->FOnFilter; }, &TLibraryTable::SetOnFilter);
        P.Method(u"daFilterField", &TLibraryTable::daFilterField);
    }
};

} // namespace own_filter

// A library table is filtered through its own event and matched on the values it reads itself;
// a filter without criteria clears its event.
TEST(FilterByRecord, ALibraryTableFiltersThroughItsOwnEventAndReading) {
    using namespace own_filter;
    TComponent Owner(nullptr);
    auto* Table = new TLibraryTable(&Owner);
    Table->FieldDefs().Add(u"NAME", ftString, 20);
    Table->Open();
    for (const char16_t* Name : {u"alpha", u"bravo", u"charlie"}) {
        Table->Append();
        Table->FieldByName(u"NAME")->SetAsString(Name);
        Table->Post();
    }
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Table);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    SetCriteria(F, {{u"NAME", fdMatchExact, u"code-bravo"}});
    F->ApplyFilter();
    EXPECT_TRUE(static_cast<bool>(Table->FOnFilter));
    EXPECT_TRUE(Table->Filtered());
    std::vector<std::string> Shown;
    for (Table->First(); !Table->Eof(); Table->Next())
        Shown.push_back(StringToUtf8(Table->FieldByName(u"NAME")->AsString()));
    EXPECT_EQ(Shown, (std::vector<std::string>{"bravo"}));
    SetCriteria(F, {});
    F->ApplyFilter();
    EXPECT_FALSE(static_cast<bool>(Table->FOnFilter));
    EXPECT_FALSE(Table->Filtered());
}
