// The grid's title drop-down menu on a real SQLite file: every filter command keeps the records
// that the equivalent SQL keeps in the sqlite3 program, relative dates computed by SQLite's
// date functions for a "today" the test sets.

#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"
#include "support/TestDriver.h"

#include "dataaware/dialogs/daGridFilterTypes.h"
#include "dataaware/dialogs/daInputDlg.h"
#include "dataaware/edits/daDBEdit.h"
#include "dataaware/edits/daDateTimePicker.h"
#include "platform/base/DateTime.h"
#include "platform/gui/Forms.h"

namespace {

// The user types Value into the one-value prompt (or the two, for "between") and presses OK.
TQuestionHandler Enter(const String& Value1, const String& Value2 = String()) {
    // The handler is copied into the script with both values captured by copy, and it tells the
    // prompt forms apart by their dynamic type.
    return [=](const TQuestion& Q, TAnswer& A) {
        if (auto* One = dynamic_cast<TdaInputStringForm*>(Q.Form)) {
            // Whichever of the one-value form's two edits is showing receives the value, so the
            // same handler serves both kinds of one-value prompt.
            if (One->FilterDateEdit->Visible())
                One->FilterDateEdit->SetText(Value1);
            else
                One->filtervalue->SetText(Value1);
        } else if (auto* Two = dynamic_cast<TdaInputTwoStringForm*>(Q.Form)) {
            Two->filtervalue->SetText(Value1);
            Two->filterValue2->SetText(Value2);
        } else {
            // An unexpected form fails the test but is still answered with OK below, so the dialog
            // closes instead of waiting.
            ADD_FAILURE() << "unexpected question";
        }
        // Every question this handler gets, the unexpected one included, is confirmed with OK.
        A.Result = mrOk;
    };
}

// Builds a shown form with a title-menu grid on a fresh SQLite parts file. Members are built in
// declaration order, and Owner owns the form and the data source while the form owns the grid.
struct TTitleMenuFixture {
    TTempFolder Folder;
    TComponent Owner{nullptr};
    // Owner and Folder are declared above Data, so both exist when Data is built from them.
    TPartsData Data{dkSQLiteTable, &Owner, Folder};
    TForm* Form = new TForm(&Owner);
    TDataSource* Source = new TDataSource(&Owner);
    TdaDBGrid* Grid = new TdaDBGrid(Form);
    // Menu stays null if the grid's filter-types object is not a TdaFormGridFilterTypes, so every
    // test asserts it first.
    TdaFormGridFilterTypes* Menu = nullptr;

    TTitleMenuFixture() {
        Source->SetDataSet(Data.DS);
        Form->SetBounds(0, 0, 500, 300);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 480, 260);
        // The menu must be enabled and given its options before the grid is bound, or the filter,
        // grouping and column items have nothing to act on.
        Grid->TitleMenuAttributes()->SetMenuEnabled(true);
        Grid->TitleMenuAttributes()->SetOptions({sfoSortAscending, sfoSortDescending, sfoFilter, sfoGrouping,
                                                 sfoCreateIndexes, sfoSelectColumns});
        Grid->SetDataSource(Source);
        // The form is shown and messages are pumped so that the grid has its columns laid out
        // before the menu object is fetched.
        Form->Show();
        ProcessMessages();
        Menu = dynamic_cast<TdaFormGridFilterTypes*>(Grid->FormGridFilterTypesNeeded());
    }
    // Clears any fixed "today" that a test set, so it cannot reach a later test.
    ~TTitleMenuFixture() { SetNowOverride(nullptr); }

    // Pops the menu up for the field's column (without showing it) and clicks the item.
    void Choose(const String& FieldName, TMenuItem* Item) {
        // The column must be set first, because the popup handler reads it to decide which items
        // apply and which are checked.
        Menu->Column = Grid->ColumnByName(FieldName);
        // Calling the popup handler directly brings the items up to date without the menu ever
        // appearing on screen.
        Menu->PopupFilterMenuPopup(Menu->PopupFilterMenu);
        Item->Click();
    }
};

// One parameterized case: the menu item's Tag, the answers typed into its prompt, and the SQL
// condition that should keep the same IDs.
struct TFilterCase {
    const char* Name;
    const char16_t* Field;
    // Tags 1 to 5 are number items, 11 to 18 text items and those above 100 date items. The test
    // body picks the submenu from these ranges.
    int Tag;
    const char16_t* Value1;
    const char16_t* Value2;
    const char* Where;  // the equivalent SQL condition
    bool Marked = true; // the item shows a check mark afterwards (a range without bounds has none)
};

// Searches only the direct children, skips separators and returns the first item with the tag, or
// null if there is none.
TMenuItem* ItemOfTag(TMenuItem* Parent, int Tag) {
    for (int I = 0; I < Parent->Count(); ++I)
        if (!Parent->Items(I)->IsLine() && Parent->Items(I)->Tag() == Tag) return Parent->Items(I);
    return nullptr;
}

// Dates of the fixture as day numbers in SQL.
#define DAY(X) "julianday(" X ") - 2415018.5"
// MADE holds day numbers, so each relative date is passed through DAY and compared with BETWEEN,
// which includes both ends.
#define SPAN(A, B) "MADE BETWEEN " DAY(A) " AND " DAY(B)
// The fixed "today". It must agree with the date that the test body passes to SetNowOverride.
#define T "'2024-03-02'"
// First day of the quarter holding T. For March, (3 - 1) % 3 = 2, so 2024-03-01 less 2 months
// gives 2024-01-01.
#define QSTART "date(" T ", 'start of month', printf('-%d months', (strftime('%m', " T ") - 1) % 3))"

// "Less than" and "greater than" keep equal values too, hence <= and >=. The negations use IS NOT
// or IFNULL so that records with a null field are kept.
const TFilterCase FilterCases[] = {
    {"NumberEquals", u"QTY", 1, u"3", u"", "QTY = 3"},
    {"NumberDoesNotEqual", u"QTY", 2, u"3", u"", "QTY IS NOT 3"},
    {"NumberLessThan", u"QTY", 3, u"3", u"", "QTY <= 3"},
    {"NumberGreaterThan", u"PRICE", 4, u"3", u"", "PRICE >= 3"},
    {"NumberBetween", u"PRICE", 5, u"1.5", u"4.5", "PRICE BETWEEN 1.5 AND 4.5"},
    // Answered with nothing: no bound, every record (the null price among them).
    {"NumberLessThanNothing", u"PRICE", 3, u"", u"", "1", false},
    {"NumberBetweenNothing", u"PRICE", 5, u"", u"", "1", false},
    {"TextEquals", u"NAME", 11, u"BRAVO", u"", "UPPER(NAME) = 'BRAVO'"},
    {"TextDoesNotEqual", u"NAME", 12, u"bravo", u"", "UPPER(NAME) IS NOT 'BRAVO'"},
    {"TextStartsWith", u"NAME", 13, u"a", u"", "UPPER(NAME) LIKE 'A%'"},
    {"TextDoesNotStartWith", u"NAME", 14, u"a", u"", "NOT (UPPER(IFNULL(NAME, '')) LIKE 'A%')"},
    {"TextContains", u"NAME", 15, u"r", u"", "UPPER(NAME) LIKE '%R%'"},
    {"TextDoesNotContain", u"NAME", 16, u"r", u"", "NOT (UPPER(IFNULL(NAME, '')) LIKE '%R%')"},
    {"TextEndsWith", u"NAME", 17, u"O", u"", "UPPER(NAME) LIKE '%O'"},
    {"TextDoesNotEndWith", u"NAME", 18, u"o", u"", "NOT (UPPER(IFNULL(NAME, '')) LIKE '%O')"},
    {"Tomorrow", u"MADE", 111, u"", u"", "MADE = " DAY("date(" T ", '+1 day')")},
    {"Today", u"MADE", 112, u"", u"", "MADE = " DAY(T)},
    {"Yesterday", u"MADE", 113, u"", u"", "MADE = " DAY("date(" T ", '-1 day')")},
    {"NextWeek", u"MADE", 114, u"", u"",
     SPAN("date(" T ", '-6 days', 'weekday 0', '+7 days')",
          "date(" T ", '-6 days', 'weekday 0', '+13 days')")},
    {"ThisWeek", u"MADE", 115, u"", u"",
     SPAN("date(" T ", '-6 days', 'weekday 0')", "date(" T ", '-6 days', 'weekday 0', '+6 days')")},
    {"LastWeek", u"MADE", 116, u"", u"",
     SPAN("date(" T ", '-6 days', 'weekday 0', '-7 days')", "date(" T ", '-6 days', 'weekday 0', '-1 day')")},
    {"NextMonth", u"MADE", 117, u"", u"",
     SPAN("date(" T ", 'start of month', '+1 month')",
          "date(" T ", 'start of month', '+2 months', '-1 day')")},
    {"ThisMonth", u"MADE", 118, u"", u"",
     SPAN("date(" T ", 'start of month')", "date(" T ", 'start of month', '+1 month', '-1 day')")},
    {"LastMonth", u"MADE", 119, u"", u"",
     SPAN("date(" T ", 'start of month', '-1 month')", "date(" T ", 'start of month', '-1 day')")},
    {"NextQuarter", u"MADE", 120, u"", u"",
     SPAN("date(" QSTART ", '+3 months')", "date(" QSTART ", '+6 months', '-1 day')")},
    {"ThisQuarter", u"MADE", 121, u"", u"", SPAN(QSTART, "date(" QSTART ", '+3 months', '-1 day')")},
    {"LastQuarter", u"MADE", 122, u"", u"",
     SPAN("date(" QSTART ", '-3 months')", "date(" QSTART ", '-1 day')")},
    {"NextYear", u"MADE", 123, u"", u"",
     SPAN("date(" T ", 'start of year', '+1 year')", "date(" T ", 'start of year', '+2 years', '-1 day')")},
    {"ThisYear", u"MADE", 124, u"", u"",
     SPAN("date(" T ", 'start of year')", "date(" T ", 'start of year', '+1 year', '-1 day')")},
    {"LastYear", u"MADE", 125, u"", u"",
     SPAN("date(" T ", 'start of year', '-1 year')", "date(" T ", 'start of year', '-1 day')")},
};

// The fixture class has no members of its own. Each case builds a TTitleMenuFixture inside the
// test body.
class TitleMenuFilters : public testing::TestWithParam<TFilterCase> {};

} // namespace

TEST_P(TitleMenuFilters, KeepTheRecordsOfTheEquivalentSql) {
    const TFilterCase& C = GetParam();
    TTitleMenuFixture F;
    ASSERT_NE(F.Menu, nullptr);
    // The fixed "now" falls at noon on the same day as T. It is cleared again by the fixture's
    // destructor.
    SetNowOverride([] { return EncodeDate(2024, 3, 2) + 0.5; });
    // The range 6 to 18 selects the text submenu. Only 11 to 18 occur among the cases.
    TMenuItem* Sub = C.Tag <= 5    ? F.Menu->NumberFilters1
                     : C.Tag <= 18 ? F.Menu->TextFilters1
                                   : F.Menu->DateFilters1;
    TMenuItem* Item = ItemOfTag(Sub, C.Tag);
    ASSERT_NE(Item, nullptr);
    TQuestionScript Script;
    // Only number and text items ask a question. Date items work out their range from "now"
    // without any prompt.
    if (C.Tag < 100) Script.Answer(Enter(C.Value1, C.Value2));
    F.Choose(C.Field, Item);
    const std::vector<int> Expected =
        Sqlite3Ids(F.Data.File, std::string("SELECT ID FROM parts WHERE ") + C.Where + " ORDER BY ID;");
    EXPECT_EQ(F.Data.Ids(), Expected) << C.Where;
    // The menu shows what the column's filter is.
    F.Menu->PopupFilterMenuPopup(F.Menu->PopupFilterMenu);
    // A case answered with nothing sets no bound, so its item stays unchecked. Its submenu is
    // still expected to be checked.
    EXPECT_EQ(Item->Checked(), C.Marked);
    EXPECT_TRUE(Sub->Checked());
}

// Each case is named after its Name field, so a failure reports the filter by name.
INSTANTIATE_TEST_SUITE_P(Cases, TitleMenuFilters, testing::ValuesIn(FilterCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Relative ranges on the days where quarters, leap months and weeks turn, against SQLite's
// date functions.
TEST(TitleMenuDates, RelativeRangesMatchSqliteDateFunctions) {
    // The folder only supplies a path for sqlite3 to open. The queries use literal dates and touch
    // no table.
    TTempFolder Folder;
    struct TRangeCase {
        int Y, M, D, Tag;
        const char* First;
        const char* Last;
    };
    // Each day sits where a range turns. Last quarter seen from Q1 ends in the previous year, next
    // quarter seen from Q4 starts in the next year, and last month seen from March ends on Feb 29
    // in 2024 but Feb 28 in 2023. Tomorrow's range starts and ends on the same day.
    const TRangeCase Cases[] = {
        {2024, 3, 15, 122, "date('2024-03-15', 'start of year', '-3 months')",
         "date('2024-03-15', 'start of year', '-1 day')"},
        {2024, 10, 10, 120, "date('2024-10-10', 'start of year', '+1 year')",
         "date('2024-10-10', 'start of year', '+1 year', '+3 months', '-1 day')"},
        {2024, 3, 3, 119, "date('2024-03-03', 'start of month', '-1 month')",
         "date('2024-03-03', 'start of month', '-1 day')"},
        {2023, 3, 3, 119, "date('2023-03-03', 'start of month', '-1 month')",
         "date('2023-03-03', 'start of month', '-1 day')"},
        {2024, 3, 3, 115, "date('2024-03-03', '-6 days', 'weekday 0')",
         "date('2024-03-03', '-6 days', 'weekday 0', '+6 days')"},
        {2024, 12, 31, 117, "date('2024-12-31', 'start of month', '+1 month')",
         "date('2024-12-31', 'start of month', '+2 months', '-1 day')"},
        {2025, 1, 1, 116, "date('2025-01-01', '-6 days', 'weekday 0', '-7 days')",
         "date('2025-01-01', '-6 days', 'weekday 0', '-1 day')"},
        {2024, 1, 5, 111, "date('2024-01-05', '+1 day')", "date('2024-01-05', '+1 day')"},
    };
    for (const TRangeCase& C : Cases) {
        TDateTime First, Last;
        // RelativeDateRange takes the day as an argument, so these cases need no "now" override.
        TdaFormGridFilterTypes::RelativeDateRange(C.Tag, EncodeDate(C.Y, C.M, C.D), First, Last);
        const TChildRun Run = RunProgram({"sqlite3", Folder.Sys("x.sqlite"),
                                          std::string("SELECT ") + C.First + " || ' ' || " + C.Last + ";"});
        ASSERT_TRUE(Run.Succeeded) << Run.Output;
        const std::string Ours =
            U8(FormatDateTime(u"yyyy-mm-dd", First) + u" " + FormatDateTime(u"yyyy-mm-dd", Last)) + "\n";
        EXPECT_EQ(Ours, Run.Output) << "tag " << C.Tag << " on " << C.Y << "-" << C.M << "-" << C.D;
    }
}

TEST(TitleMenu, FiltersCombineAndCancelKeepsThePreviousOne) {
    TTitleMenuFixture F;
    ASSERT_NE(F.Menu, nullptr);
    TQuestionScript Script;
    // The three answers are used in order: Between 1 to 4 on QTY, Contains "r" on NAME, then the
    // second Between on QTY is cancelled.
    Script.Answer(Enter(u"1", u"4")).Answer(Enter(u"r")).Answer([](const TQuestion& Q, TAnswer& A) {
        // Between offers the previous bounds again; the user cancels.
        auto* Two = dynamic_cast<TdaInputTwoStringForm*>(Q.Form);
        ASSERT_NE(Two, nullptr);
        EXPECT_EQ(U8(Two->filtervalue->Text()), "1");
        EXPECT_EQ(U8(Two->filterValue2->Text()), "4");
        A.Result = mrCancel;
    });
    F.Choose(u"QTY", F.Menu->Between1);
    F.Choose(u"NAME", F.Menu->Contains1);
    F.Choose(u"QTY", F.Menu->Between1);
    // The cancel left QTY's bounds in place, and the filters of different fields are joined with
    // AND.
    EXPECT_EQ(F.Data.Ids(), Sqlite3Ids(F.Data.File, "SELECT ID FROM parts WHERE QTY BETWEEN 1 AND 4 AND "
                                                    "UPPER(NAME) LIKE '%R%' ORDER BY ID;"));
    // The lower-case name shows that IsFieldFiltered matches field names regardless of case.
    EXPECT_TRUE(F.Menu->IsFieldFiltered(u"qty"));
    // Clearing acts only on the chosen column's filter. NAME's condition survives, as the next
    // check shows.
    F.Choose(u"QTY", F.Menu->ClearFilter1);
    EXPECT_FALSE(F.Menu->IsFieldFiltered(u"QTY"));
    EXPECT_EQ(F.Data.Ids(),
              Sqlite3Ids(F.Data.File, "SELECT ID FROM parts WHERE UPPER(NAME) LIKE '%R%' ORDER BY ID;"));
}

TEST(TitleMenu, OffersWhatTheFieldAllows) {
    TTitleMenuFixture F;
    ASSERT_NE(F.Menu, nullptr);
    F.Menu->Column = F.Grid->ColumnByName(u"NAME");
    // The handler is called with a null sender, so it updates the items without needing the menu
    // itself.
    F.Menu->PopupFilterMenuPopup(nullptr);
    EXPECT_TRUE(F.Menu->TextFilters1->Visible());
    EXPECT_FALSE(F.Menu->NumberFilters1->Visible());
    EXPECT_FALSE(F.Menu->DateFilters1->Visible());
    EXPECT_EQ(U8(F.Menu->GroupBy1->Caption()), "Group By NAME");
    // No index on the field and no client cursor: no sort, unless OnCanSort allows it.
    EXPECT_FALSE(F.Menu->SortSmallesttoLargest1->Visible());
    // Allowing only ascending sorts shows that the handler decides each direction on its own.
    F.Grid->OnCanSort = [](TObject*, const String&, bool Descending, bool& Can) { Can = !Descending; };
    F.Menu->PopupFilterMenuPopup(nullptr);
    EXPECT_TRUE(F.Menu->SortSmallesttoLargest1->Visible());
    EXPECT_FALSE(F.Menu->SortLargesttoSmallest1->Visible());
    // Date fields get the date filters; adding columns can be vetoed.
    F.Menu->Column = F.Grid->ColumnByName(u"MADE");
    F.Menu->PopupFilterMenuPopup(nullptr);
    EXPECT_TRUE(F.Menu->DateFilters1->Visible());
    EXPECT_FALSE(F.Menu->TextFilters1->Visible());
    bool Asked = false;
    // The handler records whether it was asked about MADE before the column, and sets DoDefault to
    // false to veto the default action.
    F.Grid->OnBeforeMenuColumnAdd = [&](TObject*, const String& Name, bool Before, bool& DoDefault) {
        Asked = Name == u"MADE" && Before;
        DoDefault = false;
    };
    F.Menu->AddColumnsBefore1->Click();
    EXPECT_TRUE(Asked);
    // Remove Column acts on the current menu column, which is still MADE, and is not vetoed by the
    // handler above.
    const int Before = F.Grid->FieldCount();
    F.Menu->RemoveColumn1->Click();
    EXPECT_EQ(F.Grid->FieldCount(), Before - 1);
    for (int I = 0; I < F.Grid->FieldCount(); ++I)
        EXPECT_NE(U8(F.Grid->Fields(I)->FieldName()), "MADE");
}

// Hiding a column, by the program or by the title menu's Remove Column, lays the columns out anew
// from Selected under proportional sizing: each keeps its own width where none takes its left
// neighbour's, and Selected keeps the widths it had.
TEST(TitleMenu, HidingAColumnKeepsEachOthersWidthUnderProportionalSizing) {
    // Runs the same checks twice, once hiding the column from code and once through the menu.
    for (const bool ByMenu : {false, true}) {
        SCOPED_TRACE(ByMenu ? "Remove Column" : "Visible");
        TTitleMenuFixture F;
        ASSERT_NE(F.Menu, nullptr);
        TStringList L;
        // Each Selected line holds a field name, a width in characters and a title, separated by
        // tabs.
        for (const char16_t* Line : {u"ID\t5\tID", u"NAME\t30\tNAME", u"QTY\t5\tQTY", u"MADE\t10\tMADE"})
            L.Add(Line);
        // With TFields off, the grid takes its columns from Selected.
        F.Grid->SetUseTFields(false);
        F.Grid->SetSelected(&L);
        F.Grid->SetOptions(F.Grid->Options() + TdaDBGridOptions{dgProportionalColResize});
        ProcessMessages();
        // Looks up a column by field name, starting after the indicator column, and returns 0
        // after failing if the name is absent.
        auto Width = [&](const String& Name) {
            for (int C = F.Grid->IndicatorOffset(); C < F.Grid->ColCount(); ++C)
                if (F.Grid->FieldName(C) == Name) return F.Grid->ColWidths(C);
            ADD_FAILURE() << "no column " << U8(Name);
            return 0;
        };
        // NAME (30) is wider than MADE (10), so a column that took over NAME's width would break
        // the ratio checks below.
        ASSERT_GT(Width(u"NAME"), Width(u"MADE"));
        if (ByMenu) {
            F.Menu->Column = F.Grid->ColumnByName(u"NAME");
            F.Menu->RemoveColumn1->Click();
        } else {
            F.Grid->ColumnByName(u"NAME")->SetVisible(false);
        }
        ProcessMessages();
        // The room is shared out 5 : 5 : 10 again, on the screen and in the list a layout save
        // writes.
        EXPECT_EQ(F.Grid->ColCount() - F.Grid->IndicatorOffset(), 3);
        // With widths 5, 5 and 10, QTY should match ID and MADE should be twice QTY. The
        // tolerances allow for rounding to whole pixels.
        EXPECT_NEAR(Width(u"QTY"), Width(u"ID"), Width(u"ID") / 8);
        EXPECT_NEAR(Width(u"MADE"), 2 * Width(u"QTY"), Width(u"QTY") / 4);
        std::vector<String> Names;
        std::vector<int> Chars;
        // The second tab-separated field of each Selected line is read back as the width in
        // characters.
        for (int I = 0; I < F.Grid->Selected()->Count(); ++I) {
            const std::vector<String> Parts = daSplitTabs(F.Grid->Selected()->Strings(I));
            Names.push_back(Parts[0]);
            Chars.push_back(StrToInt(Parts[1]));
        }
        ASSERT_EQ(Names, (std::vector<String>{u"ID", u"QTY", u"MADE"}));
        // The tolerance has 1 added because character counts are small whole numbers.
        EXPECT_NEAR(Chars[1], Chars[0], 1 + Chars[0] / 8);
        EXPECT_NEAR(Chars[2], 2 * Chars[1], 1 + Chars[1] / 4);
    }
}

// A large-integer column (an integer an SQL query computes) takes the number filters as every
// other integer column does.
TEST(TitleMenu, ALargeIntegerColumnIsFilteredAsANumber) {
    TTitleMenuFixture F;
    ASSERT_NE(F.Menu, nullptr);
    // The fixture always uses dkSQLiteTable, so the static_cast holds.
    auto* Lite = static_cast<TSQLiteDataSet*>(F.Data.DS);
    Lite->Close();
    // The table name is cleared so that the dataset opens the SQL query instead of the table.
    Lite->SetTableName(u"");
    Lite->SetSQL(u"SELECT ID, QTY * 2 AS TWICE FROM parts");
    Lite->Open();
    // The computed integer arrives as ftLargeint, the case this test covers.
    ASSERT_EQ(Lite->FieldByName(u"TWICE")->DataType(), ftLargeint);
    F.Menu->Column = F.Grid->ColumnByName(u"TWICE");
    F.Menu->PopupFilterMenuPopup(nullptr);
    EXPECT_TRUE(F.Menu->NumberFilters1->Visible());
    EXPECT_FALSE(F.Menu->TextFilters1->Visible());
    TQuestionScript Script;
    // "Greater than" keeps equal values, so typing 7 matches the SQL QTY * 2 >= 7.
    Script.Answer(Enter(u"7"));
    F.Choose(u"TWICE", F.Menu->GreaterThan1);
    EXPECT_EQ(F.Data.Ids(), Sqlite3Ids(F.Data.File, "SELECT ID FROM parts WHERE QTY * 2 >= 7 ORDER BY ID;"));
}
