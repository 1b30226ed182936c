// One table of filter cases run through every road a filter can take: the record matching of the
// filter event, the dataset's filter text and the rewritten SQL of a query, in memory and on a
// real SQLite file. Each road keeps the records that sqlite3 answers for a hand-written condition
// in which a null value counts as the empty text.
#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"

#include "dataaware/dialogs/daFilterDlg.h"

#include <random>

namespace {

// Runs the filter dialog over the same data along seven roads, each pairing a dataset kind with a
// filter method and filter type, and compares the record IDs kept with an independent answer: a
// sqlite3 query on the same data file, a hand-listed ID set, or, in the random test, the first
// road's result. Each test builds its data with TPartsData and wires a dialog through
// FilterOnRoad. Between cases, Apply with no criteria restores every record, and Apply with a
// case's criteria fills the dialog's field infos and calls ApplyFilter once. A TQuestionScript
// records the messages the dialog raises; a refused value shows as exactly one such message.
// Further tests check a dataset's own filter switch and a library table's index range calls, both
// reached through published properties and methods.
struct TRoad {
    const char* Name;
    TDlgDataSetKind Kind;
    TdaFilterMethod Method;
    TdaDatasetFilterType FilterType;
};

// Six roads pair each of the three dataset filter types with a memory and a SQLite table; the last
// rewrites a query's SQL instead. The order matters: the random test takes Roads[0] as the
// reference answer, and the date-event test skips the first two roads, which write no text.
const TRoad Roads[] = {
    {"record matching in memory", dkMemoryTable, fdByFilter, fdUseOnFilter},
    {"record matching on SQLite", dkSQLiteTable, fdByFilter, fdUseOnFilter},
    {"filter text in memory", dkMemoryTable, fdByFilter, fdUseFilterProp},
    {"filter text on SQLite", dkSQLiteTable, fdByFilter, fdUseFilterProp},
    {"filter text and matching together in memory", dkMemoryTable, fdByFilter, fdUseBothFilterTypes},
    {"filter text and matching together on SQLite", dkSQLiteTable, fdByFilter, fdUseBothFilterTypes},
    {"rewritten SQL", dkSQLiteQuery, fdByQueryModify, fdUseOnFilter},
};

// One criterion as Apply copies it into a TdaFieldInfo. Value serves every match type except a
// range, which reads Min and Max instead. The brace lists in the case tables rely on the member
// order: field, match, value, minimum, maximum, case, non-matching.
struct TRoadCriterion {
    String Field;
    TdaFilterMatchType Match;
    String Value{}, Min{}, Max{};
    bool Case = false, NonMatching = false;
};

// All criteria of a case go into one apply, and Sql stands in for them as a WHERE condition on the
// same table.
struct TRoadCase {
    std::string Name;
    std::vector<TRoadCriterion> Criteria;
    std::string Sql; // the hand-written condition; empty: the value is refused
};

// FormValues and TitleMenu index this array with the low two bits of a recorded byte, so the order
// of the four names is fixed.
const String Fields[] = {u"NAME", u"QTY", u"PRICE", u"MADE"};

// Returns the recorded file's bytes unchanged. The at() calls below throw std::out_of_range if a
// file holds fewer than two bytes.
std::string Data(const std::string& Name) {
    return ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/dialogs/data/" + Name + ".bin");
}

// The recorded filter-form values: the field (of NAME, QTY, PRICE, MADE), the match type in the
// low three bits with non-matching (8) and case (16) above it, the value, and for a range the
// maximum after a NUL.
TRoadCriterion FormValues(const std::string& Name) {
    const std::string B = Data(Name);
    // The masks are read independently of each other. For example, a second byte of 25 (16 + 8 +
    // 1) gives match type 1, non-matching and case together; in the first byte, only the low two
    // bits choose the field.
    TRoadCriterion C{Fields[B.at(0) & 3], TdaFilterMatchType(B.at(1) & 7), {}, {}, {}, (B.at(1) & 16) != 0,
                     (B.at(1) & 8) != 0};
    // Each byte after the first two becomes one character of the value.
    const String Value(B.begin() + 2, B.end());
    if (C.Match == fdMatchRange) {
        // Without a NUL, the whole text becomes the minimum and the maximum stays empty. For
        // "a\0c", Nul is 1, so Min is "a" and Max is "c".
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
    // The criterion starts as an exact match with no flags; the menu byte below may change its
    // match type.
    TRoadCriterion C{Fields[B.at(0) & 3], fdMatchExact};
    const String Value(B.begin() + 2, B.end());
    // Only four menu items are handled. Any other byte records a test failure and returns the
    // exact criterion with an empty value.
    switch (B.at(1)) {
    case 0: // Equals
        C.Value = Value;
        break;
    // "After" has only a lower bound, so it becomes a range with an empty maximum.
    case 2: // After
        C.Match = fdMatchRange;
        C.Min = Value;
        break;
    case 28: // Contains
        C.Match = fdMatchAny;
        C.Value = Value;
        break;
    // A negated start match: the field name, a start match, and NonMatching set to true.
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

// The list is built once, on the first call, inside the first test; an unreadable recorded file or
// an unknown menu byte therefore fails there. Each non-empty Sql is written so that a null
// compares as the empty text where the case needs it. For example, "does not start with 3" keeps a
// null name, because coalesce gives '' and '' is not LIKE '3%'. The date conditions compare MADE
// against julianday with the same offset that MadeText adds back.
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

// A filter dialog over DS that takes Road.
TdaFilterDialog* FilterOnRoad(TComponent* Owner, TDataSet* DS, const TRoad& Road) {
    // The dialog reaches DS only through this data source.
    auto* Source = new TDataSource(Owner);
    Source->SetDataSet(DS);
    auto* F = new TdaFilterDialog(Owner);
    F->SetDataSource(Source);
    // The filter method and the dataset filter type together select the road; the dataset kind was
    // already chosen when DS was built.
    F->SetFilterMethod(Road.Method);
    F->FilterPropertyOptions()->DatasetFilterType = Road.FilterType;
    return F;
}

// Clears earlier criteria before adding new ones, so each call replaces the filter rather than
// extending it. An empty list therefore applies no criterion, which the tests use to bring back
// every record.
void Apply(TdaFilterDialog* F, const std::vector<TRoadCriterion>& Criteria) {
    TdaFilterDialog::FreeCriteria(F->FieldInfo.get());
    for (const TRoadCriterion& C : Criteria) {
        TdaFieldInfo* I = F->AddFieldInfo();
        // The display label is set to the field name as well.
        I->FieldName = I->DisplayLabel = C.Field;
        I->MatchType = C.Match;
        I->FilterValue = C.Value;
        I->MinValue = C.Min;
        I->MaxValue = C.Max;
        I->CaseSensitive = C.Case;
        I->NonMatching = C.NonMatching;
    }
    // A single ApplyFilter covers every criterion added above.
    F->ApplyFilter();
}

} // namespace

// For each road, every case runs against fresh data in its own temporary folder, and the expected
// IDs come from sqlite3 reading the same file.
TEST(FilterRoads, EveryRoadKeepsTheRecordsSqlite3Answers) {
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTempFolder Folder;
        TComponent Owner(nullptr);
        TPartsData Parts(Road.Kind, &Owner, Folder, true);
        auto* F = FilterOnRoad(&Owner, Parts.DS, Road);
        // The full ID list comes from sqlite3, not from the dataset, so the baseline check below
        // also compares the road's unfiltered view with the file.
        const std::vector<int> All = Sqlite3Ids(Parts.File, "SELECT ID FROM parts ORDER BY ID;");
        for (const TRoadCase& C : Cases()) {
            SCOPED_TRACE(C.Name);
            // Each case starts from every record.
            Apply(F, {});
            // ASSERT_EQ returns from the whole test, so a road that cannot clear its filter stops
            // all later roads as well.
            ASSERT_EQ(Parts.Ids(), All);
            TQuestionScript Script;
            // Queues an OK answer, so the message raised by a refused value is answered rather
            // than left waiting.
            Script.Answer(mrOk);
            Apply(F, C.Criteria);
            // A refused case expects exactly one message naming an invalid value, with every
            // record still shown.
            if (C.Sql.empty()) {
                ASSERT_EQ(Script.Asked().size(), 1u);
                EXPECT_NE(StringToUtf8(Script.Asked()[0].Text).find("is not a valid value for the field"),
                          std::string::npos);
                EXPECT_EQ(Parts.Ids(), All);
                continue;
            }
            // The streamed text is built only when the expectation fails, so front() is read only
            // when a question exists.
            EXPECT_TRUE(Script.Asked().empty()) << StringToUtf8(Script.Asked().front().Text);
            EXPECT_EQ(Parts.Ids(),
                      Sqlite3Ids(Parts.File, "SELECT ID FROM parts WHERE " + C.Sql + " ORDER BY ID;"));
        }
    }
}

// A Boolean, a memo and a date on every road: one answer each. Records: 1 True "alpha" 1.3.2024,
// 2 False null 1.3.2024, 3 null "beta" 2.3.2024, 4 True null null.
TEST(FilterRoads, BooleansMemosAndDatesGiveOneAnswerOnEveryRoad) {
    // Days are stored as julianday minus the offset used in MadeText. Record 4 has a null day and
    // record 3 a null ACTIVE.
    const std::string Sql =
        "CREATE TABLE flags (ID INTEGER NOT NULL UNIQUE, ACTIVE BOOLEAN, NOTE TEXT, DAY DATE);"
        "INSERT INTO flags VALUES (1, 1, 'alpha', julianday('2024-03-01') - 2415018.5);"
        "INSERT INTO flags VALUES (2, 0, NULL, julianday('2024-03-01') - 2415018.5);"
        "INSERT INTO flags VALUES (3, NULL, 'beta', julianday('2024-03-02') - 2415018.5);"
        "INSERT INTO flags VALUES (4, 1, NULL, NULL);";
    const std::vector<int> All{1, 2, 3, 4};
    struct TCase {
        const char* Name;
        TRoadCriterion Criterion;
        std::vector<int> Ids;
        // The expected IDs for a refused case are All, since nothing is applied.
        bool Refused = false; // the value check names the value and nothing is applied
    };
    // "a day typed with a time" keeps records 1 and 2, so a time typed into a DATE criterion does
    // not move it off 1.3.2024. "1" and "-1" are refused as exact Boolean values, yet a range
    // written with 0 and 1 is accepted and keeps every record.
    const TCase Cases[] = {
        {"true", {u"ACTIVE", fdMatchExact, u"True"}, {1, 4}},
        {"false in small letters", {u"ACTIVE", fdMatchExact, u"false"}, {2}},
        {"not true", {u"ACTIVE", fdMatchExact, u"TRUE", {}, {}, false, true}, {2, 3}},
        {"starts with t", {u"ACTIVE", fdMatchStart, u"t"}, {1, 4}},
        {"contains als", {u"ACTIVE", fdMatchAny, u"als"}, {2}},
        {"ends with e", {u"ACTIVE", fdMatchEnd, u"e"}, {1, 2, 4}},
        {"starts with T, case-sensitive", {u"ACTIVE", fdMatchStart, u"t", {}, {}, true}, {}},
        {"a number word -1", {u"ACTIVE", fdMatchExact, u"-1"}, All, true},
        {"a number word 1", {u"ACTIVE", fdMatchExact, u"1"}, All, true},
        {"a Boolean range", {u"ACTIVE", fdMatchRange, {}, u"False", u"True"}, All},
        {"a Boolean range of numbers", {u"ACTIVE", fdMatchRange, {}, u"0", u"1"}, All},
        {"a memo range", {u"NOTE", fdMatchRange, {}, u"a", u"c"}, All},
        {"a memo contains", {u"NOTE", fdMatchAny, u"ET"}, {3}},
        {"a memo is empty", {u"NOTE", fdMatchExact, u"null"}, {2, 4}},
        {"a day typed with a time", {u"DAY", fdMatchExact, u"1.3.2024 06:00:00"}, {1, 2}},
        {"a day range from a time", {u"DAY", fdMatchRange, {}, u"1.3.2024 06:00:00", u"1.3.2024"}, {1, 2}},
    };
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTempFolder Folder;
        TComponent Owner(nullptr);
        // This constructor builds the table from the given SQL and names the table to read.
        TPartsData Flags(Road.Kind, &Owner, Folder, Sql, "flags");
        auto* F = FilterOnRoad(&Owner, Flags.DS, Road);
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            Apply(F, {});
            ASSERT_EQ(Flags.Ids(), All);
            TQuestionScript Script;
            Script.Answer(mrOk);
            Apply(F, {C.Criterion});
            // Only the message is checked here; the ID check below covers both kinds of case,
            // since a refused case lists All.
            if (C.Refused) {
                ASSERT_EQ(Script.Asked().size(), 1u);
                EXPECT_NE(StringToUtf8(Script.Asked()[0].Text).find("is not a valid value for the field"),
                          std::string::npos);
            } else
                EXPECT_TRUE(Script.Asked().empty()) << StringToUtf8(Script.Asked().front().Text);
            EXPECT_EQ(Flags.Ids(), C.Ids);
        }
    }
}

// A field's OnGetText changes what it shows, not what it holds: every road matches the value's
// text, the one sqlite3 compares. A currency is matched on its number ("3", not "3.00").
TEST(FilterRoads, FieldsWithTheirOwnTextAndACurrencyAreMatchedOnTheirValuesOnEveryRoad) {
    // Record 5 holds empty texts and a null price, and record 3 holds nulls in every shown column,
    // so each condition must separate the empty text from null.
    const std::string Sql = "CREATE TABLE shown (ID INTEGER NOT NULL UNIQUE, ACTIVE BOOLEAN, NOTE TEXT, NAME "
                            "VARCHAR(20), PRICE REAL);"
                            "INSERT INTO shown VALUES (1, 1, 'alpha', 'bravo', 3);"
                            "INSERT INTO shown VALUES (2, 0, 'beta', 'Alpha', 4.5);"
                            "INSERT INTO shown VALUES (3, NULL, NULL, NULL, 10);"
                            "INSERT INTO shown VALUES (4, 1, 'Alphabet', 'ab', 3.25);"
                            "INSERT INTO shown VALUES (5, 0, '', '', NULL);";
    struct TCase {
        const char* Name;
        TRoadCriterion Criterion;
        std::string Sql;
    };
    // Each OnGetText puts '#' before the text, so a filter that matched the shown text would find
    // no record starting with "al"; every condition here reads stored values. In "a Boolean
    // equals, not", coalesce turns a null ACTIVE into 2, which is not 0, so record 3 is kept.
    const TCase Cases[] = {
        {"a memo starts with", {u"NOTE", fdMatchStart, u"al"}, "lower(NOTE) LIKE 'al%'"},
        {"a memo equals", {u"NOTE", fdMatchExact, u"beta"}, "NOTE = 'beta'"},
        {"a Boolean starts with", {u"ACTIVE", fdMatchStart, u"T"}, "ACTIVE = 1"},
        {"a Boolean equals, not",
         {u"ACTIVE", fdMatchExact, u"false", {}, {}, false, true},
         "coalesce(ACTIVE, 2) <> 0"},
        {"a text contains", {u"NAME", fdMatchAny, u"ra"}, "instr(lower(NAME), 'ra') > 0"},
        {"a text ends with", {u"NAME", fdMatchEnd, u"B"}, "lower(NAME) LIKE '%b'"},
        {"a number equals", {u"PRICE", fdMatchExact, u"3"}, "PRICE = 3"},
        {"a number ends with 0",
         {u"PRICE", fdMatchEnd, u"0"},
         "PRICE IS NOT NULL AND printf('%.15g', PRICE) LIKE '%0'"},
        {"a number ends with 5",
         {u"PRICE", fdMatchEnd, u"5"},
         "PRICE IS NOT NULL AND printf('%.15g', PRICE) LIKE '%5'"},
    };
    // Every road runs once on the plain data; then, with Currency true, only the memory road runs
    // again on a copy whose PRICE is a currency field.
    for (bool Currency : {false, true})
        for (const TRoad& Road : Roads) {
            // A currency field is one of the memory table's kinds.
            if (Currency && Road.Kind != dkMemoryTable) continue;
            SCOPED_TRACE(std::string(Road.Name) + (Currency ? ", a currency" : ""));
            TTempFolder Folder;
            TComponent Owner(nullptr);
            TPartsData Shown(Road.Kind, &Owner, Folder, Sql, "shown");
            if (Currency) {
                // The copy repeats every field definition with its size, changing only PRICE's
                // type, and then every record in order.
                auto* Mem = new TMemDataSet(&Owner);
                for (int I = 0; I < Shown.DS->FieldCount(); ++I) {
                    TField* F = Shown.DS->Fields()[I];
                    Mem->FieldDefs().Add(F->FieldName(),
                                         F->FieldName() == u"PRICE" ? ftCurrency : F->DataType(), F->Size());
                }
                Mem->Open();
                for (Shown.DS->First(); !Shown.DS->Eof(); Shown.DS->Next()) {
                    Mem->Append();
                    for (int I = 0; I < Shown.DS->FieldCount(); ++I)
                        Mem->Fields()[I]->SetValue(Shown.DS->Fields()[I]->Value());
                    Mem->Post();
                }
                Mem->First();
                // Confirms that the currency field shows 3 with two decimals, so its text differs
                // from the "3" the criterion must match.
                ASSERT_EQ(Mem->FieldByName(u"PRICE")->Text(), FloatToStrF(3, ffFixed, 15, 2));
                // Only the dataset is swapped: Shown.File still holds the original rows, so
                // sqlite3's answer is unchanged.
                Shown.DS = Mem;
            }
            // The loop starts at 1, so the first field keeps its plain text.
            for (int I = 1; I < Shown.DS->FieldCount(); ++I)
                Shown.DS->Fields()[I]->OnGetText = [](TField*, String& Text, bool) { Text = u"#" + Text; };
            auto* F = FilterOnRoad(&Owner, Shown.DS, Road);
            for (const TCase& C : Cases) {
                SCOPED_TRACE(C.Name);
                TQuestionScript Script;
                // No answer is queued here; the check below expects no message at all.
                Apply(F, {C.Criterion});
                EXPECT_TRUE(Script.Asked().empty());
                EXPECT_EQ(Shown.Ids(),
                          Sqlite3Ids(Shown.File, "SELECT ID FROM shown WHERE " + C.Sql + " ORDER BY ID;"));
                // The filter is cleared after each case rather than before it, so the next case
                // starts from every record.
                Apply(F, {});
            }
        }
}

// A number's text is the field's own on every road, the rewritten SQL too: "1E-5" and "1E15", 15
// digits, the exponent without its zeros and sign.
TEST(FilterRoads, EveryRoadReadsANumbersTextAsTheFieldGivesIt) {
    // Each value is chosen for the text the field gives it: very small and very large numbers show
    // an exponent, and one holds more digits than the text can carry.
    const std::string Sql = "CREATE TABLE nums (ID INTEGER NOT NULL UNIQUE, PRICE REAL);"
                            "INSERT INTO nums VALUES (1, 1e-5), (2, 1e15), (3, 2.5), (4, NULL), (5, -2.5e-7),"
                            " (6, 123456789012345678), (7, 0.0001);";
    struct TCase {
        const char* Name;
        TRoadCriterion Criterion;
        std::string Sql;
    };
    // Each condition lists, by their stored values, the records whose field text matches the
    // criterion. "contains +" expects no record (condition 0), because the field's exponent
    // carries no sign.
    const TCase Cases[] = {
        {"contains E-5", {u"PRICE", fdMatchAny, u"E-5"}, "PRICE = 1e-5"},
        {"contains E1", {u"PRICE", fdMatchAny, u"E1"}, "PRICE IN (1e15, 123456789012345678.0)"},
        {"ends with E15", {u"PRICE", fdMatchEnd, u"E15"}, "PRICE = 1e15"},
        {"starts with 1E", {u"PRICE", fdMatchStart, u"1E"}, "PRICE IN (1e-5, 1e15)"},
        {"contains 0", {u"PRICE", fdMatchAny, u"0"}, "PRICE IN (123456789012345678.0, 0.0001)"},
        {"contains +", {u"PRICE", fdMatchAny, u"+"}, "0"},
        {"starts with -2.5E-7", {u"PRICE", fdMatchStart, u"-2.5E-7"}, "PRICE = -2.5e-7"},
    };
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        TTempFolder Folder;
        TComponent Owner(nullptr);
        TPartsData Nums(Road.Kind, &Owner, Folder, Sql, "nums");
        auto* F = FilterOnRoad(&Owner, Nums.DS, Road);
        for (const TCase& C : Cases) {
            SCOPED_TRACE(C.Name);
            TQuestionScript Script;
            Apply(F, {C.Criterion});
            EXPECT_TRUE(Script.Asked().empty());
            EXPECT_EQ(Nums.Ids(),
                      Sqlite3Ids(Nums.File, "SELECT ID FROM nums WHERE " + C.Sql + " ORDER BY ID;"));
            Apply(F, {});
        }
    }
}

// Each date the filter text or the SQL writes is handed to OnEncodeDateTime with the field's name,
// whatever the column text around it (brackets, quotes).
TEST(FilterRoads, EveryRoadNamesTheFieldToTheDateEvent) {
    // The test needs a road that writes text with dates in it, and the bracket option puts
    // brackets around each field name in that text.
    for (const TRoad& Road : Roads) {
        if (Road.FilterType == fdUseOnFilter && Road.Method == fdByFilter) continue; // writes no text
        SCOPED_TRACE(Road.Name);
        TTempFolder Folder;
        TComponent Owner(nullptr);
        TPartsData Parts(Road.Kind, &Owner, Folder);
        auto* F = FilterOnRoad(&Owner, Parts.DS, Road);
        // With brackets written around field names, the event must still receive the bare name
        // "MADE".
        F->FilterPropertyOptions()->UseBracketsAroundFields = true;
        std::vector<std::string> Names;
        // Only the name is recorded; the date text is left as the road writes it.
        F->OnEncodeDateTime = [&](TDateTime, TFieldType, const String& Name, String&) {
            Names.push_back(StringToUtf8(Name));
        };
        TQuestionScript Script;
        // The exact date hands one date to the event and the range hands two, one per bound, which
        // makes three names in all.
        Apply(F,
              {{u"MADE", fdMatchExact, u"1.3.2024"}, {u"MADE", fdMatchRange, {}, u"1.1.2024", u"1.3.2024"}});
        EXPECT_TRUE(Script.Asked().empty());
        EXPECT_EQ(Names, (std::vector<std::string>{"MADE", "MADE", "MADE"}));
        // Both criteria together must keep records 1 and 4, so filtering still works with the
        // event attached.
        EXPECT_EQ(Parts.Ids(), (std::vector<int>{1, 4}));
    }
}

namespace {

// Declares a set element type with two options; the test below expects the dialog to add
// ofEnabled.
DECLARE_ENUM(TOwnFilterOption, Byte, ofEnabled, ofCaseInsensitive)
using TOwnFilterOptions = TSet<TOwnFilterOption>;

// A dataset that keeps its own filtering switch, as the first of its "OnFilterOptions".
class TBDEDataSet : public TMemDataSet {
    // Registers the class under its own name, with TMemDataSet as its base.
    DECLARE_CLASS(TBDEDataSet, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    // Starts with only ofCaseInsensitive, so the test can tell that the dialog adds ofEnabled
    // without dropping the other option.
    TOwnFilterOptions FilterOptions{ofCaseInsensitive};

private:
    // Publishes FilterOptions under the name "OnFilterOptions"; that published name is the only
    // route by which the dialog's change reaches the set.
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
    // The match type is left at its default; only the value "al" is set.
    I->FilterValue = u"al";
    F->ApplyFilter();
    // Applying criteria adds ofEnabled and keeps ofCaseInsensitive.
    EXPECT_EQ(DS->FilterOptions, (TOwnFilterOptions{ofEnabled, ofCaseInsensitive}));
    // Closing it drops the criteria and turns its switch off; its other options stay.
    DS->Close();
    // Closing the dataset alone empties the dialog's criteria; the test makes no call on the
    // dialog.
    EXPECT_EQ(F->FieldInfo->Count(), 0);
    EXPECT_EQ(DS->FilterOptions, TOwnFilterOptions{ofCaseInsensitive});
}

namespace {

// A table of the library's own kind as the filter meets it: an index on NAME and the range
// calls, which it records.
class TdaTable : public TMemDataSet {
    // Registers the class under its own name, so the published members below are reachable by
    // name.
    DECLARE_CLASS(TdaTable, TMemDataSet)
public:
    using TMemDataSet::TMemDataSet;
    // Holds, in order, each range call and each variable set, for the test to compare.
    std::vector<std::string> Calls;
    // Indexed names the one index field. IndexName starts empty and is set only when the dialog
    // picks an index by name.
    String Indexed = u"NAME", IndexName;
    // Reports a one-field index on Indexed. For any other name, Value is left as it came in.
    void GetVariable(const String& Name, Variant& Value) {
        if (Name == u"INDEXFIELDCOUNT") Value = 1;
        if (Name == u"indexFieldName") Value = Indexed;
    }
    // Logs SetRange with its first lower and upper value. FieldsToIndexWithCase answers "ByName"
    // only for the Indexed field with its second argument false, and "?" for anything else.
    void GetVariableWithParams2(const String& Name, const TVariantArray& From, Variant& Value,
                                const TVariantArray& To) {
        if (Name == u"SetRange")
            Calls.push_back("SetRange " + U8(From[0].AsString()) + ".." + U8(To[0].AsString()));
        if (Name == u"FieldsToIndexWithCase")
            Value =
                From[0].AsString() == Indexed && !From[1].AsBoolean() ? Variant(u"ByName") : Variant(u"?");
    }
    // Gives the dialog the index field itself; for any other name it returns nullptr.
    TObject* GetVariableObject(const String& Name, const Variant&) {
        return Name == u"indexFields" ? FindField(Indexed) : nullptr;
    }
    // Logs every variable set, adding the value only when it is not empty, e.g. "daSetRangeStart
    // a" or a bare "ApplyRange".
    void SetVariable(const String& Name, const Variant& Value) {
        Calls.push_back(U8(Name) + (Value.IsEmpty() ? "" : " " + U8(Value.AsString())));
    }

private:
    // Publishes the index name and the four variable methods by name; the dialog reaches this
    // table only through these names.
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
    // The upper bounds for "start" and "both bounds" are padded with z to six characters, the size
    // of NAME below: "al" becomes "alzzzz" and "b" becomes "bzzzzz". A minimum alone sets a single
    // start variable, while a maximum alone uses three calls without values. With fdNone, or with
    // an "or" in the value, no call is expected.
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
        // The field size of 6 sets the length the expected upper bounds are padded to.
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
        // With every index allowed, the dialog chooses the index through FieldsToIndexWithCase,
        // which answers "ByName" for NAME.
        if (K.Optimization == fdUseAllIndexes) {
            EXPECT_EQ(U8(DS->IndexName), "ByName");
        }
        // The next apply cancels a range it set first.
        DS->Calls.clear();
        F->ApplyFilter();
        // Only a first apply that made calls must have its range cancelled; ASSERT_FALSE leaves
        // the whole test if the second apply made none.
        if (!K.Calls.empty()) {
            ASSERT_FALSE(DS->Calls.empty());
            EXPECT_EQ(DS->Calls.front(), "FastCancelRange");
        }
    }
}

namespace {

// A random table of every kind of field the filter compares, with nulls and empty texts.
std::string RandomMixSql(std::mt19937& Rng, int Rows) {
    // Only raw engine output and % are used, and the standard fixes the output of std::mt19937 for
    // a seed, so each seed gives the same table everywhere.
    auto Pick = [&](std::initializer_list<const char*> L) { return *(L.begin() + Rng() % L.size()); };
    // About one value in five becomes NULL.
    auto OrNull = [&](const std::string& V) { return Rng() % 5 == 0 ? std::string("NULL") : V; };
    // Picks 1, 2 or 3 March 2024 and appends the fraction text. For example, " + 0.25" gives
    // julianday('2024-03-02') - 2415018.5 + 0.25 when the draw is 1.
    auto Day = [&](const char* Frac) {
        return std::string("julianday('2024-03-0") + char('1' + Rng() % 3) + "') - 2415018.5" + Frac;
    };
    // Each column holds one kind of field the filter compares: short text, two integer sizes, a
    // real, a Boolean, two memo kinds, a date, a date-time and a time.
    std::string Sql =
        "CREATE TABLE mix (ID INTEGER NOT NULL UNIQUE, S VARCHAR(8), N INTEGER, L BIGINT, R REAL, "
        "B BOOLEAN, M TEXT, W NTEXT, D DATE, T DATETIME, H TIME);";
    for (int Id = 1; Id <= Rows; ++Id) {
        Sql += "INSERT INTO mix VALUES (" + std::to_string(Id);
        // Elements of a braced list are evaluated left to right, so the random draws happen in
        // column order and the rows depend only on the seed.
        for (const std::string& V :
             {OrNull(Pick({"'a'", "'ab'", "'Ab'", "'ba'", "''", "'a b'", "'x%'", "'är'", "'ÄR b'"})),
              OrNull(Pick({"-2", "0", "1", "3", "10", "12"})),
              OrNull(Pick({"5000000000", "-5000000000", "0", "7", "12"})),
              OrNull(Pick({"0.5", "1.25", "2.0", "-1.5", "10.0", "2.00005"})), OrNull(Pick({"0", "1"})),
              OrNull(Pick({"'alpha'", "'beta'", "'Alpha beta'", "''", "'a%b'"})),
              OrNull(Pick({"'ähnlich'", "'wide'", "'Wide memo'", "''"})), OrNull(Day("")),
              OrNull(Day(Pick({"", " + 0.25", " + 0.5"}))), OrNull(Pick({"0.25", "0.5", "0.75", "0"}))})
            Sql += ", " + V;
        Sql += ");";
    }
    return Sql;
}

// A random criterion on one of the table's fields, with words the records hold, parts of them,
// the null word, an empty value, two words, and bounds on either side.
TRoadCriterion RandomCriterion(std::mt19937& Rng) {
    // Returns the chosen word as a String, drawing one number from the engine.
    auto Pick = [&](const std::vector<const char16_t*>& L) { return String(L[Rng() % L.size()]); };
    struct TField {
        const char16_t* Name;
        std::vector<const char16_t*> Words;
    };
    // The words repeat stored values, parts of them, other cases, LIKE's own percent sign, and
    // date and time fragments, so every match type meets both hits and misses.
    static const TField Fields[] = {
        {u"S", {u"a", u"AB", u"b", u"ba", u"a b", u"x%", u"%", u"Ä", u"är", u"r b"}},
        {u"N", {u"-2", u"0", u"1", u"3", u"10", u"12", u"2"}},
        {u"L", {u"5000000000", u"-5000000000", u"50", u"0", u"7", u"12"}},
        {u"R", {u"0.5", u"1.25", u"2", u"-1.5", u"10", u"2.00005", u"1", u"5", u"0", u"1e1", u"2.0"}},
        {u"B", {u"True", u"false", u"TRUE", u"t", u"e", u"1"}},
        {u"M", {u"alpha", u"BETA", u"a", u"ta", u"alpha beta", u"%", u"a%b"}},
        {u"W", {u"ähnlich", u"ÄHN", u"wide", u"memo", u"e"}},
        {u"D", {u"1.3.2024", u"2.3.2024", u"3.3.2024 06:00:00", u"1.3", u"2024", u"3."}},
        {u"T", {u"1.3.2024", u"2.3.2024 06:00:00", u"3.3.2024 12:00:00", u"12:00", u"2.3.2024", u"06"}},
        {u"H", {u"06:00:00", u"12:00", u"6:", u"18", u"0:00:00", u"12:00:00"}},
    };
    // The field is drawn first, so every later draw depends on it.
    const TField& F = Fields[Rng() % std::size(Fields)];
    static const TdaFilterMatchType Kinds[] = {fdMatchStart, fdMatchAny,     fdMatchEnd, fdMatchExact,
                                               fdMatchRange, fdMatchKeyword, fdMatchNone};
    // The match types include keyword and none, which no other test here uses.
    TRoadCriterion C{F.Name, Kinds[Rng() % std::size(Kinds)]};
    // About one criterion in four is case-sensitive.
    C.Case = Rng() % 4 == 0;
    // Each bound is set with a chance of two in three, so about one range in nine has no bound at
    // all. A range is never non-matching.
    if (C.Match == fdMatchRange) {
        if (Rng() % 3 != 0) C.Min = Pick(F.Words);
        if (Rng() % 3 != 0) C.Max = Pick(F.Words);
        return C;
    }
    C.NonMatching = Rng() % 3 == 0;
    // Of the eight outcomes, one gives the null word, one an empty value, one two words joined by
    // "or", and five a single word.
    switch (Rng() % 8) {
    case 0:
        C.Value = u"null";
        break;
    case 1:
        C.Value = u"";
        break;
    case 2:
        C.Value = Pick(F.Words) + u" or " + Pick(F.Words);
        break;
    default:
        C.Value = Pick(F.Words);
    }
    return C;
}

// Renders a run for failure messages; a match value beyond the seven names prints "?".
std::string Describe(const std::vector<TRoadCriterion>& Criteria) {
    std::string R;
    static const char* Kinds[] = {"start", "any", "exact", "end", "range", "keyword", "none"};
    for (const TRoadCriterion& C : Criteria)
        R += StringToUtf8(C.Field) + " " + (size_t(C.Match) < std::size(Kinds) ? Kinds[C.Match] : "?") +
             (C.NonMatching ? " not" : "") + (C.Case ? " case" : "") + " [" + StringToUtf8(C.Value) + "] [" +
             StringToUtf8(C.Min) + ".." + StringToUtf8(C.Max) + "]; ";
    return R;
}

} // namespace

// The roads against each other over random tables and criteria: every road keeps the records that
// record matching in memory keeps, and refuses the values it refuses.
TEST(FilterRoads, RandomTablesAndCriteriaGiveOneAnswerOnEveryRoad) {
    // After eight failures no further run is compared and no further seed starts, which keeps the
    // output short.
    int Failures = 0;
    for (unsigned Seed = 1; Seed <= 3 && Failures < 8; ++Seed) {
        std::mt19937 Rng(Seed);
        // Each seed gives a 24-row table and 100 runs, about a quarter of them with two criteria.
        const std::string Sql = RandomMixSql(Rng, 24);
        std::vector<std::vector<TRoadCriterion>> Runs;
        for (int I = 0; I < 100; ++I) {
            Runs.push_back({RandomCriterion(Rng)});
            if (Rng() % 4 == 0) Runs.back().push_back(RandomCriterion(Rng));
        }
        std::vector<std::vector<int>> Expected; // per run; {-1}: refused
        // Every road is compared with the first, so the first road must fill Expected before any
        // other road reads it.
        for (const TRoad& Road : Roads) {
            SCOPED_TRACE(Road.Name);
            TTempFolder Folder;
            TComponent Owner(nullptr);
            TPartsData Mix(Road.Kind, &Owner, Folder, Sql, "mix");
            // A field's own text is what it shows: every road matches the value all the same.
            if (Seed == 2)
                for (int I = 0; I < Mix.DS->FieldCount(); ++I)
                    Mix.DS->Fields()[I]->OnGetText = [](TField*, String& Text, bool) {
                        // Wraps every field's text in angle brackets.
                        Text = u"<" + Text + u">";
                    };
            auto* F = FilterOnRoad(&Owner, Mix.DS, Road);
            for (size_t I = 0; I < Runs.size() && Failures < 8; ++I) {
                Apply(F, {});
                TQuestionScript Script;
                Script.Answer(mrOk);
                Apply(F, Runs[I]);
                // A refusal, or any other message, is recorded as {-1}, so the roads must also
                // agree on which values they refuse.
                std::vector<int> Got = Script.Asked().empty() ? Mix.Ids() : std::vector<int>{-1};
                // Compares addresses to identify the first road, whose results become the expected
                // ones.
                if (&Road == &Roads[0])
                    Expected.push_back(Got);
                else if (Got != Expected[I]) {
                    ++Failures;
                    ADD_FAILURE() << "seed " << Seed << ": " << Describe(Runs[I]) << "\n  "
                                  << testing::PrintToString(Got) << " where record matching in memory keeps "
                                  << testing::PrintToString(Expected[I]);
                }
            }
        }
    }
}
