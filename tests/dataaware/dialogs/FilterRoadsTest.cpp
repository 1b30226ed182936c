// One table of filter cases run through every road a filter can take: the record matching of the
// filter event, the dataset's filter text and the rewritten SQL of a query, in memory and on a
// real SQLite file. Each road keeps the records that sqlite3 answers for a hand-written condition
// in which a null value counts as the empty text.
#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"

#include "dataaware/dialogs/daFilterDlg.h"

namespace {

struct TRoad {
    const char* Name;
    TDlgDataSetKind Kind;
    TdaFilterMethod Method;
    TdaDatasetFilterType FilterType;
};

const TRoad Roads[] = {
    {"record matching in memory", dkMemoryTable, fdByFilter, fdUseOnFilter},
    {"record matching on SQLite", dkSQLiteTable, fdByFilter, fdUseOnFilter},
    {"filter text in memory", dkMemoryTable, fdByFilter, fdUseFilterProp},
    {"filter text on SQLite", dkSQLiteTable, fdByFilter, fdUseFilterProp},
    {"filter text and matching together in memory", dkMemoryTable, fdByFilter, fdUseBothFilterTypes},
    {"filter text and matching together on SQLite", dkSQLiteTable, fdByFilter, fdUseBothFilterTypes},
    {"rewritten SQL", dkSQLiteQuery, fdByQueryModify, fdUseOnFilter},
};

struct TRoadCriterion {
    String Field;
    TdaFilterMatchType Match;
    String Value{}, Min{}, Max{};
    bool Case = false, NonMatching = false;
};

struct TRoadCase {
    std::string Name;
    std::vector<TRoadCriterion> Criteria;
    std::string Sql; // the hand-written condition; empty: the value is refused
};

const String Fields[] = {u"NAME", u"QTY", u"PRICE", u"MADE"};

std::string Data(const std::string& Name) {
    return ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/dialogs/data/" + Name + ".bin");
}

// The recorded filter-form values: the field (of NAME, QTY, PRICE, MADE), the match type in the
// low three bits with non-matching (8) and case (16) above it, the value, and for a range the
// maximum after a NUL.
TRoadCriterion FormValues(const std::string& Name) {
    const std::string B = Data(Name);
    TRoadCriterion C{Fields[B.at(0) & 3], TdaFilterMatchType(B.at(1) & 7), {}, {}, {}, (B.at(1) & 16) != 0,
                     (B.at(1) & 8) != 0};
    const String Value(B.begin() + 2, B.end());
    if (C.Match == fdMatchRange) {
        const size_t Nul = Value.find(u'\0');
        C.Min = Value.substr(0, Nul);
        if (Nul != String::npos) C.Max = Value.substr(Nul + 1);
    } else
        C.Value = Value;
    return C;
}

// The recorded title-menu commands: the field, the menu item, the value typed at its prompt.
TRoadCriterion TitleMenu(const std::string& Name) {
    const std::string B = Data(Name);
    TRoadCriterion C{Fields[B.at(0) & 3], fdMatchExact};
    const String Value(B.begin() + 2, B.end());
    switch (B.at(1)) {
    case 0: // Equals
        C.Value = Value;
        break;
    case 2: // After
        C.Match = fdMatchRange;
        C.Min = Value;
        break;
    case 28: // Contains
        C.Match = fdMatchAny;
        C.Value = Value;
        break;
    case 35: // Does not start with
        C.Match = fdMatchStart;
        C.Value = Value;
        C.NonMatching = true;
        break;
    default:
        ADD_FAILURE() << "menu item " << int(B.at(1));
    }
    return C;
}

// The text the grid shows for a date (d.m.yyyy), in sqlite3's terms.
const std::string MadeText =
    "coalesce(cast(cast(strftime('%d', MADE + 2415018.5) as integer) as text) || '.' || "
    "cast(cast(strftime('%m', MADE + 2415018.5) as integer) as text) || '.' || "
    "strftime('%Y', MADE + 2415018.5), '')";

const std::vector<TRoadCase>& Cases() {
    static const std::vector<TRoadCase> List = {
        // Found by fuzzing.
        {"does not start with, a null name",
         {TitleMenu("titlefilter-notstart-null-sql")},
         "NOT (substr(coalesce(NAME, ''), 1, 1) = '\\')"},
        {"does not start with 3, a null name",
         {FormValues("dlgvalues-notstart-null-sql")},
         "NOT (coalesce(NAME, '') LIKE '3%')"},
        {"an empty value means empty", {TitleMenu("titlefilter-empty-value-sql")}, "coalesce(NAME, '') = ''"},
        {"a number contains",
         {FormValues("dlgvalues-number-contains-sql")},
         "instr(coalesce(cast(QTY as text), ''), '-0') > 0"},
        {"a date does not start with",
         {FormValues("dlgvalues-date-notstart-sql")},
         "NOT (" + MadeText + " LIKE '3%')"},
        {"a control character in a bound", {FormValues("dlgvalues-nul-in-bound-sql-error")}, ""},
        {"a number does not start with",
         {FormValues("dlgvalues-notequal-number-filtertext-error")},
         "NOT (coalesce(cast(QTY as text), '') LIKE '3%')"},
        {"a text range without case",
         {FormValues("dlgvalues-textrange-filtertext-case")},
         "upper(NAME) >= '\\'"},
        {"contains without the LIKE option",
         {TitleMenu("titlefilter-contains-filtertext")},
         "instr(NAME, '_') > 0"},
        {"a date after",
         {TitleMenu("titlefilter-date-after-filtertext")},
         "MADE >= julianday('2024-03-01') - 2415018.5"},
        {"a date equals",
         {TitleMenu("titlefilter-date-equals-filtertext")},
         "MADE = julianday('2024-03-01') - 2415018.5"},
        // More of the same kinds.
        {"does not equal a number, a null one",
         {{u"QTY", fdMatchExact, u"3", {}, {}, false, true}},
         "QTY IS NULL OR QTY <> 3"},
        {"the null word, not",
         {{u"NAME", fdMatchExact, u"null", {}, {}, false, true}},
         "NOT (coalesce(NAME, '') = '')"},
        {"ends with, any case", {{u"NAME", fdMatchEnd, u"RIEN"}}, "lower(NAME) LIKE '%rien'"},
        {"does not end with",
         {{u"NAME", fdMatchEnd, u"w", {}, {}, false, true}},
         "NOT (lower(coalesce(NAME, '')) LIKE '%w')"},
        {"SQL's own characters in a value", {{u"NAME", fdMatchAny, u"'b; --"}}, "instr(NAME, '''b; --') > 0"},
        {"a number in exponent form", {{u"PRICE", fdMatchExact, u"45e-1"}}, "PRICE = 4.5"},
        {"a large number", {{u"PRICE", fdMatchExact, u"1e10"}}, "PRICE = 1e10"},
        {"a float starts with", {{u"PRICE", fdMatchStart, u"4.5"}}, "PRICE = 4.5"},
        {"a float range widened by the epsilon",
         {{u"PRICE", fdMatchRange, {}, u"1.50005", u"2.99995"}},
         "PRICE BETWEEN 1.5 AND 3"},
        {"bounds with blanks",
         {{u"NAME", fdMatchRange, {}, u"  b", u" c "}},
         "upper(NAME) >= 'B' AND upper(NAME) < 'D'"},
        {"a number range with blanks", {{u"QTY", fdMatchRange, {}, u" 2", u"5 "}}, "QTY BETWEEN 2 AND 5"},
        {"a date range",
         {{u"MADE", fdMatchRange, {}, u"29.2.2000", u" 1.3.2024"}},
         "MADE BETWEEN julianday('2000-02-29') - 2415018.5 AND julianday('2024-03-01') - 2415018.5"},
        {"a date contains", {{u"MADE", fdMatchAny, u".12."}}, MadeText + " LIKE '%.12.%'"},
        {"a date ends with", {{u"MADE", fdMatchEnd, u"2000"}}, MadeText + " LIKE '%2000'"},
        {"two words, or",
         {{u"NAME", fdMatchStart, u"or or bra"}},
         "lower(NAME) LIKE 'or%' OR lower(NAME) LIKE 'bra%'"},
        {"case-sensitive exact", {{u"NAME", fdMatchExact, u"OR", {}, {}, true}}, "NAME = 'OR'"},
        {"a tab in a value", {{u"NAME", fdMatchAny, u"a\tb"}}, ""},
        // A range without bounds (also what the title menu makes of "Less Than..." or "Between"
        // answered with nothing) holds every value, none included.
        {"a number range without bounds", {{u"PRICE", fdMatchRange}}, "1"},
        {"a text range without bounds", {{u"NAME", fdMatchRange}}, "1"},
        // The empty text lies below every maximum: a null name too.
        {"a text range up to c", {{u"NAME", fdMatchRange, {}, u"", u"c"}}, "upper(coalesce(NAME, '')) < 'D'"},
        {"a text range from b", {{u"NAME", fdMatchRange, {}, u"b", u""}}, "upper(NAME) >= 'B'"},
        // A star is a character of the value, not a wildcard of the filter text.
        {"a blank and a star, not",
         {{u"NAME", fdMatchExact, u" *", {}, {}, false, true}},
         "NOT (coalesce(NAME, '') = '*')"},
        {"a star", {{u"NAME", fdMatchExact, u"*"}}, "NAME = '*'"},
        {"a word ending in a star", {{u"NAME", fdMatchExact, u"or*"}}, "upper(NAME) = 'OR*'"},
        {"a star and a percent sign", {{u"NAME", fdMatchExact, u"100%*"}}, "NAME = '100%*'"},
        // A null float shows no text, so it ends with no digit.
        {"a float ends with 0",
         {{u"PRICE", fdMatchEnd, u"0"}},
         "PRICE IS NOT NULL AND printf('%.15g', PRICE) LIKE '%0'"},
        {"a float does not end with 0",
         {{u"PRICE", fdMatchEnd, u"0", {}, {}, false, true}},
         "NOT (PRICE IS NOT NULL AND printf('%.15g', PRICE) LIKE '%0')"},
        // No field holds an infinity or a NaN: the value check refuses them on every road.
        {"inf", {{u"PRICE", fdMatchExact, u"inf"}}, ""},
        {"nan", {{u"PRICE", fdMatchExact, u"nan"}}, ""},
        {"an infinite bound", {{u"PRICE", fdMatchRange, {}, u"-infinity", u"2"}}, ""},
        {"a bound beyond every float", {{u"PRICE", fdMatchRange, {}, u"1", u"1e999"}}, ""},
    };
    return List;
}

void Apply(TdaFilterDialog* F, const std::vector<TRoadCriterion>& Criteria) {
    TdaFilterDialog::FreeCriteria(F->FieldInfo.get());
    for (const TRoadCriterion& C : Criteria) {
        TdaFieldInfo* I = F->AddFieldInfo();
        I->FieldName = I->DisplayLabel = C.Field;
        I->MatchType = C.Match;
        I->FilterValue = C.Value;
        I->MinValue = C.Min;
        I->MaxValue = C.Max;
        I->CaseSensitive = C.Case;
        I->NonMatching = C.NonMatching;
    }
    F->ApplyFilter();
}

} // namespace

TEST(FilterRoads, EveryRoadKeepsTheRecordsSqlite3Answers) {
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTempFolder Folder;
        TComponent Owner(nullptr);
        TPartsData Parts(Road.Kind, &Owner, Folder, true);
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(Parts.DS);
        auto* F = new TdaFilterDialog(&Owner);
        F->SetDataSource(Source);
        F->SetFilterMethod(Road.Method);
        F->FilterPropertyOptions()->DatasetFilterType = Road.FilterType;
        const std::vector<int> All = Sqlite3Ids(Parts.File, "SELECT ID FROM parts ORDER BY ID;");
        for (const TRoadCase& C : Cases()) {
            SCOPED_TRACE(C.Name);
            // Each case starts from every record.
            Apply(F, {});
            ASSERT_EQ(Parts.Ids(), All);
            TQuestionScript Script;
            Script.Answer(mrOk);
            Apply(F, C.Criteria);
            if (C.Sql.empty()) {
                ASSERT_EQ(Script.Asked().size(), 1u);
                EXPECT_NE(StringToUtf8(Script.Asked()[0].Text).find("is not a valid value for the field"),
                          std::string::npos);
                EXPECT_EQ(Parts.Ids(), All);
                continue;
            }
            EXPECT_TRUE(Script.Asked().empty()) << StringToUtf8(Script.Asked().front().Text);
            EXPECT_EQ(Parts.Ids(),
                      Sqlite3Ids(Parts.File, "SELECT ID FROM parts WHERE " + C.Sql + " ORDER BY ID;"));
        }
    }
}

namespace {

DECLARE_ENUM(TOwnFilterOption, Byte, ofEnabled, ofCaseInsensitive)
using TOwnFilterOptions = TSet<TOwnFilterOption>;

// A dataset that keeps its own filtering switch, as the first of its "OnFilterOptions".
class TBDEDataSet : public TMemDataSet {
    DECLARE_CLASS(TBDEDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    TOwnFilterOptions FilterOptions{ofCaseInsensitive};

private:
    static void Published(TPublisher<TBDEDataSet>& P) {
        P.Property(u"OnFilterOptions", &TBDEDataSet::FilterOptions);
    }
};

} // namespace

TEST(FilterRoads, ADatasetsOwnFilterSwitchGoesOnWithTheCriteriaAndOffWhenItCloses) {
    TComponent Owner(nullptr);
    auto* DS = new TBDEDataSet(&Owner);
    DS->FieldDefs().Add(u"NAME", ftString, 20);
    DS->Open();
    for (const char16_t* N : {u"alpha", u"beta"}) {
        DS->Append();
        DS->FieldByName(u"NAME")->SetAsString(N);
        DS->Post();
    }
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(DS);
    auto* F = new TdaFilterDialog(&Owner);
    F->SetDataSource(Source);
    TdaFieldInfo* I = F->AddFieldInfo();
    I->FieldName = I->DisplayLabel = u"NAME";
    I->FilterValue = u"al";
    F->ApplyFilter();
    EXPECT_EQ(DS->FilterOptions, (TOwnFilterOptions{ofEnabled, ofCaseInsensitive}));
    // Closing it drops the criteria and turns its switch off; its other options stay.
    DS->Close();
    EXPECT_EQ(F->FieldInfo->Count(), 0);
    EXPECT_EQ(DS->FilterOptions, TOwnFilterOptions{ofCaseInsensitive});
}

namespace {

// A table of the library's own kind as the filter meets it: an index on NAME and the range
// calls, which it records.
class TdaTable : public TMemDataSet {
    DECLARE_CLASS(TdaTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    std::vector<std::string> Calls;
    String Indexed = u"NAME", IndexName;
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"INDEXFIELDCOUNT") Value = 1;
        if (Name == u"indexFieldName") Value = Indexed;
    }
    void GetVariableWithParams2(const String& Name, const TVariantArray& From, Variant& Value,
                                const TVariantArray& To) {
        if (Name == u"SetRange")
            Calls.push_back("SetRange " + U8(From[0].AsString()) + ".." + U8(To[0].AsString()));
        if (Name == u"FieldsToIndexWithCase")
            Value =
                From[0].AsString() == Indexed && !From[1].AsBoolean() ? Variant(u"ByName") : Variant(u"?");
    }
    TObject* GetVariableObject(const String& Name, const Variant&) {
        return Name == u"indexFields" ? FindField(Indexed) : nullptr;
    }
    void SetVariable(const String& Name, const Variant& Value) {
        Calls.push_back(U8(Name) + (Value.IsEmpty() ? "" : " " + U8(Value.AsString())));
    }

private:
    static void Published(TPublisher<TdaTable>& P) {
        P.Property(u"IndexName", &TdaTable::IndexName);
        P.Method(u"GetVariable", &TdaTable::GetVariable);
        P.Method(u"GetVariableWithParams2", &TdaTable::GetVariableWithParams2);
        P.Method(u"GetVariableObject", &TdaTable::GetVariableObject);
        P.Method(u"SetVariable", &TdaTable::SetVariable);
    }
};

} // namespace

TEST(FilterRoads, ALibraryTableGetsTheIndexRangeOfTheFirstCriterionItsIndexServes) {
    struct TCase {
        const char* Name;
        TdaFilterOptimization Optimization;
        TdaFilterMatchType Match;
        const char16_t *Value, *Min, *Max;
        std::vector<std::string> Calls; // after the first apply
    };
    const TCase Cases[] = {
        {"none", fdNone, fdMatchExact, u"al", u"", u"", {}},
        {"exact", fdUseActiveIndex, fdMatchExact, u"al", u"", u"", {"SetRange al..al"}},
        {"start", fdUseActiveIndex, fdMatchStart, u"al", u"", u"", {"SetRange al..alzzzz"}},
        {"both bounds", fdUseActiveIndex, fdMatchRange, u"", u"a", u"b", {"SetRange a..bzzzzz"}},
        {"minimum", fdUseActiveIndex, fdMatchRange, u"", u"a", u"", {"daSetRangeStart a"}},
        {"maximum",
         fdUseActiveIndex,
         fdMatchRange,
         u"",
         u"",
         u"b",
         {"SetRangeStart", "SetRangeEnd", "ApplyRange"}},
        {"an or word", fdUseActiveIndex, fdMatchExact, u"al or be", u"", u"", {}},
        {"any index", fdUseAllIndexes, fdMatchRange, u"", u"a", u"b", {"SetRange a..bzzzzz"}},
    };
    for (const TCase& K : Cases) {
        SCOPED_TRACE(K.Name);
        TComponent Owner(nullptr);
        auto* DS = new TdaTable(&Owner);
        DS->FieldDefs().Add(u"NAME", ftString, 6);
        DS->Open();
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(DS);
        auto* F = new TdaFilterDialog(&Owner);
        F->SetDataSource(Source);
        F->FilterOptimization = K.Optimization;
        TdaFieldInfo* I = F->AddFieldInfo();
        I->FieldName = I->DisplayLabel = u"NAME";
        I->MatchType = K.Match;
        I->FilterValue = K.Value;
        I->MinValue = K.Min;
        I->MaxValue = K.Max;
        F->ApplyFilter();
        EXPECT_EQ(DS->Calls, K.Calls);
        if (K.Optimization == fdUseAllIndexes) {
            EXPECT_EQ(U8(DS->IndexName), "ByName");
        }
        // The next apply cancels a range it set first.
        DS->Calls.clear();
        F->ApplyFilter();
        if (!K.Calls.empty()) {
            ASSERT_FALSE(DS->Calls.empty());
            EXPECT_EQ(DS->Calls.front(), "FastCancelRange");
        }
    }
}
