#include "platform/base/Format.h"
#include "platform/base/Idle.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/data/Conformance.h"
#include "platform/data/SQLiteDataSet.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

namespace {

// Runs statements with the sqlite3 program, as another writer of the file would.
void Sqlite3Program(const std::string& File, const std::string& Sql) {
    std::string Command = "sqlite3 '" + File + "' \"" + Sql + "\"";
    ASSERT_EQ(std::system(Command.c_str()), 0) << Command;
}

std::string NewDatabaseFile() {
    static int Count = 0;
    return (std::filesystem::current_path() / ("db" + std::to_string(++Count) + ".sqlite")).string();
}

TDataSet* MakeSQLiteDataSet(TComponent* Owner, const std::vector<TConformanceRow>& Rows) {
    std::string File = NewDatabaseFile();
    std::string Sql =
        "CREATE TABLE items (ID INTEGER NOT NULL UNIQUE, NAME VARCHAR(20), PRICE REAL, NOTES TEXT, "
        "DATA BLOB);";
    for (const TConformanceRow& R : Rows)
        Sql += "INSERT INTO items (ID, NAME, PRICE) VALUES (" + std::to_string(R.Id) + ", '" +
               StringToUtf8(R.Name) + "', " + std::to_string(R.Price) + ");";
    Sqlite3Program(File, Sql);
    auto* DS = new TSQLiteDataSet(Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"items");
    return DS;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(SQLite, DataSetConformance,
                         testing::Values(TDataSetFactory{"SQLite", MakeSQLiteDataSet}),
                         [](const auto& Info) { return Info.param.Kind; });

TEST(SQLiteDataSet, SeesChangesMadeByAnotherProgramBetweenOpens) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeSQLiteDataSet(&Owner, {{1, u"one", 1}, {2, u"two", 2}});
    DS->Open();
    DS->Edit();
    DS->FieldByName(u"NAME")->SetAsString(u"uno");
    DS->Post();
    DS->Close();
    std::string File = StringToUtf8(static_cast<TSQLiteDataSet*>(DS)->DatabaseName());
    Sqlite3Program(
        File, "UPDATE items SET PRICE = 10 WHERE ID = 1; INSERT INTO items (ID, NAME) VALUES (3, 'three');");
    DS->Open();
    EXPECT_EQ(DS->RecordCount(), 3);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"uno");
    EXPECT_EQ(DS->FieldByName(u"NAME")->Origin(), u"items.NAME");
    EXPECT_DOUBLE_EQ(DS->FieldByName(u"PRICE")->AsFloat(), 10);
    DS->Last();
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"three");
}

TEST(SQLiteDataSet, BadFilesAndTablesAreRefusedAndLeftAlone) {
    std::string Damaged = NewDatabaseFile();
    std::ofstream(Damaged)
        << "this is not a database, just some text that is long enough to look like a header";
    auto Before = std::filesystem::file_size(Damaged);
    std::string Good = NewDatabaseFile(), Missing = NewDatabaseFile();
    Sqlite3Program(Good, "CREATE TABLE t (A INTEGER);");
    struct {
        std::string File;
        String Table, Expected;
    } Cases[] = {
        {Damaged, u"t", u"not a database"},
        {Good, u"missing", u"Table 'missing' not found"},
        {Missing, u"t", u"unable to open"}, // never created by opening
        {"", u"t", u"No database file given"},
    };
    for (auto& C : Cases) {
        TSQLiteDataSet DS(nullptr);
        DS.SetDatabaseName(Utf8ToString(C.File));
        DS.SetTableName(C.Table);
        try {
            DS.Open();
            ADD_FAILURE() << "opened " << C.File;
        } catch (const EDatabaseError& E) {
            EXPECT_NE(E.Message().find(C.Expected), String::npos) << E.what();
        }
        EXPECT_FALSE(DS.Active());
    }
    EXPECT_EQ(std::filesystem::file_size(Damaged), Before);
    EXPECT_FALSE(std::filesystem::exists(Missing));
}

TEST(SQLiteDataSet, WithoutAUsableLibraryEachOpenFailsWithTheReasonAndNothingElseIsAsked) {
    // The library is loaded at the first open. A child whose loader meets a broken library first
    // stands for a system without one.
    const std::string Good = (std::filesystem::current_path() / "without-library.sqlite").string();
    if (!std::getenv("MORVANE_BROKEN_SQLITE")) {
        Sqlite3Program(Good, "CREATE TABLE t (A INTEGER); INSERT INTO t VALUES (1);");
        const std::filesystem::path Broken = std::filesystem::current_path() / "broken-library";
        std::filesystem::create_directories(Broken);
        std::ofstream(Broken / "libsqlite3.so.0") << "not a library";
        const char* Was = std::getenv("LD_LIBRARY_PATH");
        const std::string Kept = Was ? Was : "";
        setenv("LD_LIBRARY_PATH", Broken.c_str(), 1);
        const TChildRun Child = RunThisProgramAgain(
            "MORVANE_BROKEN_SQLITE",
            "SQLiteDataSet.WithoutAUsableLibraryEachOpenFailsWithTheReasonAndNothingElseIsAsked");
        if (Was)
            setenv("LD_LIBRARY_PATH", Kept.c_str(), 1);
        else
            unsetenv("LD_LIBRARY_PATH");
        EXPECT_TRUE(Child.Succeeded) << Child.Output;
        EXPECT_NE(Child.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Child.Output;
        return;
    }
    {
        TSQLiteDataSet DS(nullptr);
        DS.SetDatabaseName(Utf8ToString(Good));
        DS.SetTableName(u"t");
        // Asked again, the library is tried again, and fails the same way.
        for (int Attempt = 0; Attempt < 2; ++Attempt) {
            try {
                DS.Open();
                ADD_FAILURE() << "opened without the library";
            } catch (const EDatabaseError& E) {
                EXPECT_EQ(E.Message().rfind(u"The SQLite library cannot be loaded: ", 0), 0u) << E.what();
                EXPECT_NE(E.Message().find(u"libsqlite3.so.0"), String::npos) << E.what();
            }
            EXPECT_FALSE(DS.Active());
        }
    } // a dataset that never opened ends without the library
    // One that was never opened at all, likewise.
    delete new TSQLiteDataSet(nullptr);
}

TEST(SQLiteDataSet, AQueryReadsItsRowsWithNamedParametersAndCannotBeChanged) {
    TComponent Owner(nullptr);
    auto* DS = static_cast<TSQLiteDataSet*>(
        MakeSQLiteDataSet(&Owner, {{1, u"one", 1.5}, {2, u"two", 2.5}, {3, u"three", 3.5}}));
    DS->SetSQL(u"SELECT NAME, PRICE * 2 AS DOUBLED FROM items WHERE PRICE > :Least ORDER BY ID DESC");
    // A parameter the text names but the list lacks is refused, and the dataset stays closed.
    EXPECT_THROW(DS->Open(), EDatabaseError);
    EXPECT_FALSE(DS->Active());
    DS->Params()->CreateParam(ftFloat, u"Least", ptInput).Value = 2.0;
    DS->Open();
    EXPECT_EQ(DS->RecordCount(), 2);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"three");
    EXPECT_EQ(DS->FieldByName(u"NAME")->DataType(), ftString);
    EXPECT_DOUBLE_EQ(DS->FieldByName(u"DOUBLED")->AsFloat(), 7);
    EXPECT_TRUE(DS->Locate(u"NAME", u"TWO", TLocateOptions{loCaseInsensitive}));
    EXPECT_THROW(DS->Edit(), EDatabaseError);
    EXPECT_EQ(DS->State(), dsBrowse);
    // Another writer's change shows after a refresh, which runs the statement again.
    Sqlite3Program(StringToUtf8(DS->DatabaseName()),
                   "INSERT INTO items (ID, NAME, PRICE) VALUES (4, 'four', 9);");
    DS->Refresh();
    EXPECT_EQ(DS->RecordCount(), 3);
    // Each column knows the table and column it reads; a computed one does not.
    EXPECT_EQ(DS->FieldByName(u"NAME")->Origin(), u"items.NAME");
    EXPECT_EQ(DS->FieldByName(u"DOUBLED")->Origin(), u"");
    DS->Close();
    EXPECT_FALSE(DS->ReadOnly()); // read-only only while the query is open
    // Another query of as many columns has fields of its own names and types.
    DS->SetSQL(u"SELECT ID AS NUMBER, LENGTH(NAME) AS LETTERS FROM items ORDER BY ID");
    DS->Open();
    EXPECT_EQ(DS->FieldByName(u"NUMBER")->Origin(), u"items.ID");
    EXPECT_EQ(DS->FieldByName(u"LETTERS")->DataType(), ftLargeint);
    EXPECT_EQ(DS->FieldByName(u"LETTERS")->AsInteger(), 3);
    EXPECT_EQ(DS->FindField(u"NAME"), nullptr);
    DS->Close();
    DS->SetSQL(u"SELECT FROM nowhere");
    EXPECT_THROW(DS->Open(), EDatabaseError);
    EXPECT_FALSE(DS->Active());
}

TEST(SQLiteDataSet, ReadsEveryWayThroughTheForwardStatement) {
    // 60 rows, rowid = ID = I, with NAME "nI"; a gap at 30..34.
    std::vector<TConformanceRow> Rows;
    for (int I = 1; I <= 60; ++I)
        if (I < 30 || I > 34) Rows.push_back({I, u"n" + IntToStr(I), double(I)});
    TComponent Owner(nullptr);
    TDataSet* DS = MakeSQLiteDataSet(&Owner, Rows);
    DS->Open();
    auto At = [&] { return DS->FieldByName(u"ID")->AsInteger(); };
    auto Agrees = [&] { return DS->FieldByName(u"NAME")->AsString() == u"n" + IntToStr(At()); };
    int Seen = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) {
        ++Seen;
        EXPECT_TRUE(Agrees()) << At();
    }
    EXPECT_EQ(Seen, 55);
    struct {
        const char* Move;
        std::function<void()> Go;
        int Id;
    } Steps[] = {
        {"back one", [&] { DS->Prior(); }, 59},
        {"back over the gap", [&] { DS->MoveBy(-30); }, 24},
        {"forward over the gap", [&] { DS->MoveBy(6); }, 35},
        {"a jump far ahead", [&] { DS->SetRecNo(50); }, 55},
        {"first", [&] { DS->First(); }, 1},
        {"next", [&] { DS->Next(); }, 2},
        {"last", [&] { DS->Last(); }, 60},
    };
    for (auto& S : Steps) {
        S.Go();
        EXPECT_EQ(At(), S.Id) << S.Move;
        EXPECT_TRUE(Agrees()) << S.Move;
    }
    // A walk forward again from below where the statement stands reads every record too.
    Seen = 0;
    for (DS->First(); !DS->Eof(); DS->Next()) {
        ++Seen;
        EXPECT_TRUE(Agrees()) << At();
    }
    EXPECT_EQ(Seen, 55);
    DS->MoveBy(-10);
    EXPECT_EQ(At(), 50);
    DS->Next();
    EXPECT_EQ(At(), 51);
    EXPECT_TRUE(Agrees());
    // A filter leaves rows between the records: more than a few steps ahead, the row is sought.
    DS->SetFilter(u"ID < 3 OR ID > 57 OR ID = 20");
    DS->SetFiltered(true);
    std::vector<int> Ids;
    for (DS->First(); !DS->Eof(); DS->Next())
        Ids.push_back(At());
    EXPECT_EQ(Ids, (std::vector<int>{1, 2, 20, 58, 59, 60}));
    EXPECT_TRUE(DS->Locate(u"NAME", u"n59", 0));
    EXPECT_EQ(At(), 59);
}

TEST(SQLiteDataSet, ReadingHoldsNoLockAnotherWriterWaitsFor) {
    TComponent Owner(nullptr);
    TDataSet* A = MakeSQLiteDataSet(&Owner, {{1, u"one", 1}, {2, u"two", 2}, {3, u"three", 3}});
    const String File = static_cast<TSQLiteDataSet*>(A)->DatabaseName();
    A->Open();
    A->Next(); // reading on: the file's read lock is held
    // Another dataset of the program writes: it goes through, and the reader sees it after a
    // refresh.
    TSQLiteDataSet B(&Owner);
    B.SetDatabaseName(File);
    B.SetTableName(u"items");
    B.Open();
    B.Last();
    B.Edit();
    B.FieldByName(u"NAME")->SetAsString(u"drei");
    B.Post();
    A->Next();
    EXPECT_EQ(A->FieldByName(u"NAME")->AsString(), u"drei");
    A->Prior();
    EXPECT_EQ(A->FieldByName(u"NAME")->AsString(), u"two");
    // Another program writes once this one has gone idle between two user actions.
    RunIdleHandlers();
    Sqlite3Program(StringToUtf8(File),
                   "UPDATE items SET NAME = 'zwei' WHERE ID = 2; DELETE FROM items WHERE ID = 1;");
    A->Refresh();
    EXPECT_EQ(A->RecordCount(), 2);
    EXPECT_EQ(A->FieldByName(u"NAME")->AsString(), u"zwei");
    // And a post of the reader reaches the other dataset at its next read.
    A->Edit();
    A->FieldByName(u"NAME")->SetAsString(u"deux");
    A->Post();
    B.Refresh();
    B.First();
    EXPECT_EQ(B.FieldByName(u"NAME")->AsString(), u"deux");
    B.Next();
    EXPECT_EQ(B.FieldByName(u"NAME")->AsString(), u"drei");
}

// Going on to the next record whose field passes a test stops where Next, a record at a time,
// stops (or fails where it fails, at a row another program deleted), over random changes of the
// file, in the table's order, filtered, and in an order of its own; also for a text that the
// field's OnGetText makes from another field.
TEST(SQLiteDataSet, NextWhereStopsWhereNextOneAtATimeStopsOverRandomChanges) {
    TComponent Owner(nullptr);
    std::vector<TConformanceRow> Start;
    for (int I = 1; I <= 200; ++I)
        Start.push_back({I, u"n" + IntToStr(I * 37 % 23), double(I % 13)});
    auto* Table = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(&Owner, Start));
    const std::string File = StringToUtf8(Table->DatabaseName());
    std::mt19937 Random(7);
    for (int Round = 0; Round < 10; ++Round) {
        std::string Sql;
        for (int K = 0; K < 10; ++K)
            Sql += "DELETE FROM items WHERE rowid = (SELECT rowid FROM items LIMIT 1 OFFSET " +
                   std::to_string(Random() % 150) + ");";
        for (int K = 0; K < 6; ++K) {
            const int Id = 1000 + Round * 10 + K;
            Sql += "INSERT INTO items (rowid, ID, NAME, PRICE) VALUES (" +
                   std::to_string(Random() % 2 ? Id : Id + 100000) + ", " + std::to_string(Id) + ", " +
                   (K == 0 ? std::string("NULL") : "'N" + std::to_string(Random() % 23) + "'") + ", " +
                   std::to_string(Random() % 13) + ");";
        }
        Table->Close();
        Sqlite3Program(File, Sql);
        Table->SetFiltered(false);
        Table->SetOnFilterRecord(nullptr);
        Table->SetIndexFieldNames(String());
        if (Round % 3 == 1) {
            Table->SetOnFilterRecord(
                [](TDataSet* DS, bool& Accept) { Accept = DS->FieldByName(u"PRICE")->AsFloat() < 9; });
            Table->SetFiltered(true);
        } else if (Round % 3 == 2) {
            Table->SetIndexFieldNames(u"NAME;ID");
        }
        Table->Open();
        // Some rounds search a NAME text that its OnGetText makes from PRICE.
        const bool Made = Round % 4 == 2;
        if (Made)
            Table->FieldByName(u"NAME")->OnGetText = [Table](TField* F, String& Text, bool) {
                Text = F->Value().AsString() + u"|" + Table->FieldByName(u"PRICE")->AsString();
            };
        std::vector<int> Ids;
        for (Table->First(); !Table->Eof(); Table->Next())
            Ids.push_back(Table->FieldByName(u"ID")->AsInteger());
        ASSERT_FALSE(Ids.empty());
        // Rows the view still lists go from the file (a search starts on one that stays).
        auto Gone = [&](int Id) { return Round % 2 && Id % 17 == Round; };
        if (Round % 2) {
            RunIdleHandlers();
            Sqlite3Program(File, "DELETE FROM items WHERE ID % 17 = " + std::to_string(Round) + ";");
        }
        for (int Search = 0; Search < 20; ++Search) {
            int From;
            do
                From = int(Random() % Ids.size()) + 1;
            while (Gone(Ids[size_t(From - 1)]));
            TField* Field = Table->FieldByName(Search % 2 ? u"PRICE" : u"NAME");
            const String Name = u"N" + IntToStr(int(Random() % 23));
            const double Price = double(Random() % 13);
            // A made text is taken from a record, so that it is there to be found.
            String Text = Name;
            if (Made) {
                Table->SetRecNo(int(Random() % Ids.size()) + 1);
                Text = Table->FieldByName(u"NAME")->AsString();
            }
            std::function<bool()> Test = [&] {
                return Search % 2 ? Field->AsFloat() == Price : AnsiSameText(Field->AsString(), Text);
            };
            auto Run = [&](bool OneAtATime) {
                bool Found = false;
                String Record = u"failed";
                try {
                    Table->SetRecNo(From);
                    Table->DisableControls();
                    auto Enable = TScopeExit([&] { Table->EnableControls(); });
                    if (OneAtATime) {
                        for (Table->Next(); !Table->Eof(); Table->Next())
                            if (Test()) {
                                Found = true;
                                break;
                            }
                    } else {
                        Found = Table->NextWhere(Field, Test);
                    }
                    Record = Table->FieldByName(u"ID")->AsString() + u"|" +
                             Table->FieldByName(u"NAME")->AsString() + u"|" +
                             Table->FieldByName(u"PRICE")->AsString();
                } catch (const EDatabaseError&) {
                }
                return StringToUtf8(
                    Format(u"found %d eof %d bof %d at %d: %s",
                           {int(Found), int(Table->Eof()), int(Table->Bof()), Table->RecNo(), Record}));
            };
            const std::string Want = Run(true);
            EXPECT_EQ(Run(false), Want) << "round " << Round << " search " << Search << " from " << From;
        }
    }
}

// A filter text and the same text as the WHERE clause of a query select the same records, in
// every alphabet; the query's text changes between opens.
TEST(SQLiteDataSet, FilterTextAndQueryTextSelectTheSameRecords) {
    TComponent Owner(nullptr);
    auto* Table = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(
        &Owner, {{1, u"Ärger", 1}, {2, u"ärgerlich", 2}, {3, u"Straße", 3}, {4, u"ARGUS", 4}, {5, u"", 5}}));
    Sqlite3Program(StringToUtf8(Table->DatabaseName()), "INSERT INTO items (ID, PRICE) VALUES (6, 6);");
    auto* Query = new TSQLiteDataSet(&Owner);
    Query->SetDatabaseName(Table->DatabaseName());
    Table->Open();
    Table->SetFiltered(true);
    const char16_t* Cases[] = {
        u"UPPER(NAME) like 'ÄRG%'",
        u"NAME like 'ä%'",
        u"UPPER(NAME) like '%ßE'", // upper case keeps a text's length: ß stays ß
        u"NAME like '%r%' and PRICE > 1",
        u"NAME is null",
        u"NAME = ''",
        u"NAME is not null and not (NAME like 'A%')",
        u"UPPER(NAME) = 'ÄRGERLICH'",
    };
    for (const char16_t* Text : Cases) {
        Table->SetFilter(Text);
        std::vector<int> Filtered;
        for (Table->First(); !Table->Eof(); Table->Next())
            Filtered.push_back(Table->FieldByName(u"ID")->AsInteger());
        Query->Close();
        Query->SetSQL(String(u"SELECT ID FROM items WHERE ") + Text + u" ORDER BY ID");
        Query->Open();
        std::vector<int> Selected;
        for (Query->First(); !Query->Eof(); Query->Next())
            Selected.push_back(Query->FieldByName(u"ID")->AsInteger());
        EXPECT_EQ(Filtered, Selected) << StringToUtf8(Text);
        EXPECT_FALSE(Selected.empty()) << StringToUtf8(Text);
    }
}

TEST(SQLiteDataSet, TextCellsReadBackWholeAlsoWithANulInside) {
    TComponent Owner(nullptr);
    TDataSet* DS = MakeSQLiteDataSet(&Owner, {{1, u"", 1}, {2, u"", 2}});
    const std::string File = StringToUtf8(static_cast<TSQLiteDataSet*>(DS)->DatabaseName());
    // char(0) puts a NUL into the text; the letters around it and after it stay.
    Sqlite3Program(File, "UPDATE items SET NOTES = 'left' || char(0) || 'right' WHERE ID = 1;"
                         "UPDATE items SET NOTES = 'Bj' || char(246) || 'rn, a longer note than the first' "
                         "WHERE ID = 2;");
    DS->Open();
    EXPECT_EQ(DS->FieldByName(u"NOTES")->AsString(), String(u"left\0right", 10));
    DS->Next();
    EXPECT_EQ(DS->FieldByName(u"NOTES")->AsString(), u"Bj\u00f6rn, a longer note than the first");
    DS->First();
    EXPECT_EQ(DS->FieldByName(u"NOTES")->AsString().size(), 10u);
}

// A query's bookmark names its row: after another writer deleted rows before it, added one and
// changed one, a refresh finds each row that is still there (wherever it now stands) and none
// that is gone. The row is named by a unique key the query selects, by the rowid, or else by all
// of its values (so a changed row is another row).
TEST(SQLiteDataSet, AQuerysBookmarksNameTheirRowsAcrossRefreshes) {
    struct {
        const char16_t* Sql;
        std::vector<std::string> Kept; // the names whose bookmarks still resolve
    } Cases[] = {
        {u"SELECT * FROM items ORDER BY ID", {"Alpha", "bravo", "Echo"}},
        {u"SELECT NAME, PRICE FROM items ORDER BY PRICE DESC", {"Alpha", "Echo"}},
        {u"SELECT rowid, NAME, PRICE FROM items ORDER BY NAME", {"Alpha", "bravo", "Echo"}},
        {u"SELECT i.NAME, i.PRICE, i.ID FROM items i JOIN items j ON j.ID = i.ID ORDER BY i.NAME DESC",
         {"Alpha", "bravo", "Echo"}},
        // Every row twice: the key repeats, so the whole row (and its turn) names it.
        {u"SELECT i.ID, i.NAME FROM items i, (SELECT 1 UNION SELECT 2) ORDER BY i.ID",
         {"Alpha", "Alpha", "bravo", "bravo", "Echo", "Echo"}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(StringToUtf8(C.Sql));
        TComponent Owner(nullptr);
        auto* DS = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(&Owner, {{1, u"delta", 4.5},
                                                                           {2, u"Alpha", 1.25},
                                                                           {3, u"charlie", 3},
                                                                           {4, u"bravo", 2},
                                                                           {5, u"Echo", 5}}));
        DS->SetSQL(C.Sql);
        DS->Open();
        std::vector<std::pair<TBookmark, std::string>> Marks;
        for (DS->First(); !DS->Eof(); DS->Next())
            Marks.emplace_back(DS->GetBookmark(), StringToUtf8(DS->FieldByName(u"NAME")->AsString()));
        Sqlite3Program(StringToUtf8(DS->DatabaseName()),
                       "DELETE FROM items WHERE ID IN (1, 3);"
                       "INSERT INTO items (ID, NAME, PRICE) VALUES (0, 'aaa', 0.5);"
                       "UPDATE items SET PRICE = 9 WHERE ID = 4;");
        DS->Refresh();
        std::vector<std::string> Kept;
        for (auto& [Mark, Name] : Marks) {
            if (!DS->BookmarkValid(Mark)) {
                EXPECT_THROW(DS->GotoBookmark(Mark), EDatabaseError) << Name;
                continue;
            }
            DS->GotoBookmark(Mark);
            EXPECT_EQ(StringToUtf8(DS->FieldByName(u"NAME")->AsString()), Name);
            Kept.push_back(Name);
        }
        std::sort(Kept.begin(), Kept.end());
        std::vector<std::string> Expected = C.Kept;
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(Kept, Expected);
        // A second refresh with nothing changed keeps every bookmark of the first.
        const TBookmark Last = DS->GetBookmark();
        DS->Refresh();
        EXPECT_TRUE(DS->BookmarkValid(Last));
    }
}

// A row keeps its bookmark when the query's text changes to select it again by the same key (as
// a filter's rewritten query does); a query named by other values does not find it. A key of
// text names its rows across a refresh as a key of numbers does.
TEST(SQLiteDataSet, ARowKeepsItsBookmarkAcrossTheQuerysTextAndATextKey) {
    TComponent Owner(nullptr);
    auto* DS = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(
        &Owner, {{1, u"delta", 4.5}, {2, u"Alpha", 1.25}, {3, u"charlie", 3}, {4, u"bravo", 2}}));
    DS->SetSQL(u"SELECT * FROM items ORDER BY NAME DESC");
    DS->Open();
    ASSERT_TRUE(DS->Locate(u"NAME", u"bravo", {}));
    const TBookmark Bravo = DS->GetBookmark();
    DS->Close();
    DS->SetSQL(u"SELECT * FROM items WHERE PRICE >= 2");
    DS->Open();
    EXPECT_EQ(DS->RecordCount(), 3);
    ASSERT_TRUE(DS->BookmarkValid(Bravo));
    DS->GotoBookmark(Bravo);
    EXPECT_EQ(DS->FieldByName(u"NAME")->AsString(), u"bravo");
    DS->Close();
    DS->SetSQL(u"SELECT NAME, PRICE FROM items");
    DS->Open();
    EXPECT_FALSE(DS->BookmarkValid(Bravo));
    DS->Close();

    Sqlite3Program(StringToUtf8(DS->DatabaseName()),
                   "CREATE TABLE tags (TAG TEXT PRIMARY KEY, N INTEGER);"
                   "INSERT INTO tags VALUES ('red', 3), ('green', 1), ('blue', 2);");
    DS->SetSQL(u"SELECT N, TAG FROM tags ORDER BY N");
    DS->Open();
    std::vector<std::pair<TBookmark, String>> Marks;
    for (DS->First(); !DS->Eof(); DS->Next())
        Marks.emplace_back(DS->GetBookmark(), DS->FieldByName(u"TAG")->AsString());
    Sqlite3Program(StringToUtf8(DS->DatabaseName()),
                   "DELETE FROM tags WHERE TAG = 'green'; UPDATE tags SET N = 0 WHERE TAG = 'red';"
                   "INSERT INTO tags VALUES ('black', 5);");
    DS->Refresh();
    std::vector<String> Kept;
    for (auto& [Mark, Tag] : Marks) {
        if (!DS->BookmarkValid(Mark)) continue;
        DS->GotoBookmark(Mark);
        EXPECT_EQ(DS->FieldByName(u"TAG")->AsString(), Tag);
        Kept.push_back(Tag);
    }
    EXPECT_EQ(Kept, (std::vector<String>{u"blue", u"red"}));
}

TEST(SQLiteDataSet, UpdatingIndexDefsReadsTheTablesIndexesAsTheFileHoldsThemNow) {
    TComponent Owner(nullptr);
    auto* DS = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(&Owner, {{1, u"one", 1}}));
    std::string File = StringToUtf8(DS->DatabaseName());
    Sqlite3Program(File, "CREATE INDEX ByName ON items (NAME COLLATE NOCASE, PRICE); "
                         "CREATE INDEX Gone ON items (NOTES);");
    DS->IndexDefs().Add(u"Mine", u"ID", 0);
    DS->IndexDefs().Update();
    ASSERT_EQ(DS->IndexDefs().Count(), 1);
    DS->Open();
    DS->IndexDefs().Update();
    EXPECT_EQ(DS->IndexDefs().Count(), 4);
    // Made or dropped after the open, by another program: the refresh still sees it.
    RunIdleHandlers();
    Sqlite3Program(File, "CREATE INDEX ByPriceDesc ON items (PRICE DESC); "
                         "CREATE INDEX ByUpperName ON items (upper(NAME), ID); DROP INDEX Gone;");
    DS->IndexDefs().Update();
    struct {
        String Name, Fields;
        TIndexOptions Options;
        String Expression;
    } Expected[] = {
        {u"Mine", u"ID", 0, u""}, // given by hand: kept, ahead of the file's
        {u"sqlite_autoindex_items_1", u"ID", ixUnique, u""},
        {u"ByName", u"NAME;PRICE", ixCaseInsensitive, u""},
        {u"ByPriceDesc", u"PRICE", ixDescending, u""},
        {u"ByUpperName", u"", ixExpression, u"upper(NAME), ID"},
    };
    DS->IndexDefs().Update(); // again: the file's indexes are not listed twice
    ASSERT_EQ(DS->IndexDefs().Count(), int(std::size(Expected)));
    for (int I = 0; I < DS->IndexDefs().Count(); ++I) {
        const TIndexDef& D = DS->IndexDefs()[I];
        EXPECT_EQ(D.Name, Expected[I].Name);
        EXPECT_EQ(D.Fields, Expected[I].Fields) << StringToUtf8(D.Name);
        EXPECT_EQ(D.Options, Expected[I].Options) << StringToUtf8(D.Name);
        EXPECT_EQ(D.Expression, Expected[I].Expression) << StringToUtf8(D.Name);
    }
    // An index chosen from the refreshed list orders the records.
    DS->SetIndexName(u"ByPriceDesc");
    EXPECT_EQ(DS->IndexName(), u"ByPriceDesc");
}

// A table changed at random by another writer (rows deleted here and there, or none, rows added
// with ids of their own) is read the same on every road: the whole table, a filtered view, an
// ordered view and a query of it, each against the rows the sqlite3 program lists.
TEST(SQLiteDataSet, EveryRoadReadsWhatTheFileHoldsOverRandomChanges) {
    TComponent Owner(nullptr);
    std::vector<TConformanceRow> Start;
    for (int I = 1; I <= 300; ++I)
        Start.push_back({I, u"n" + IntToStr(I * 7919 % 1000), double(I % 17)});
    auto* Table = static_cast<TSQLiteDataSet*>(MakeSQLiteDataSet(&Owner, Start));
    const std::string File = StringToUtf8(Table->DatabaseName());
    auto* Query = new TSQLiteDataSet(&Owner);
    Query->SetDatabaseName(Table->DatabaseName());
    Query->SetSQL(u"SELECT ID, NAME, PRICE FROM items");
    auto* Keyless = new TSQLiteDataSet(&Owner);
    Keyless->SetDatabaseName(Table->DatabaseName());
    std::mt19937 Random(42);
    struct TRow {
        int Id;
        String Name;
        double Price;
        bool operator==(const TRow&) const = default;
    };
    auto Listed = [&] {
        const std::string Out = File + ".out";
        const std::string Command = "sqlite3 -separator '|' '" + File +
                                    "' 'SELECT ID, NAME, PRICE FROM items ORDER BY rowid' > '" + Out + "'";
        EXPECT_EQ(std::system(Command.c_str()), 0);
        std::ifstream In(Out);
        std::vector<TRow> Rows;
        std::string Line;
        while (std::getline(In, Line)) {
            std::stringstream L(Line);
            std::string Id, Name, Price;
            std::getline(L, Id, '|');
            std::getline(L, Name, '|');
            std::getline(L, Price, '|');
            Rows.push_back({std::stoi(Id), Utf8ToString(Name), std::stod(Price)});
        }
        return Rows;
    };
    auto Read = [](TDataSet* DS) {
        std::vector<TRow> Rows;
        for (DS->First(); !DS->Eof(); DS->Next())
            Rows.push_back({DS->FieldByName(u"ID")->AsInteger(), DS->FieldByName(u"NAME")->AsString(),
                            DS->FieldByName(u"PRICE")->AsFloat()});
        return Rows;
    };
    auto Cheap = [](const TRow& R) { return R.Price < 6; };
    for (int Round = 0; Round < 12; ++Round) {
        std::string Sql;
        // The first round keeps the rowids without a gap; later ones delete rows here and there
        // and add rows with rowids of their own.
        if (Round > 0)
            for (int K = 0; K < 20; ++K)
                Sql += "DELETE FROM items WHERE rowid = (SELECT rowid FROM items LIMIT 1 OFFSET " +
                       std::to_string(Random() % 200) + ");";
        for (int K = 0; K < 5; ++K) {
            const int Id = 1000 + Round * 10 + K;
            const std::string RowId = Round == 0 ? "NULL" : std::to_string(Random() % 2 ? Id : Id + 100000);
            Sql += "INSERT INTO items (rowid, ID, NAME, PRICE) VALUES (" + RowId + ", " + std::to_string(Id) +
                   ", 'x" + std::to_string(Random() % 50) + "', " + std::to_string(Random() % 17) + ");";
        }
        Table->Close(); // another writer waits for no read of ours
        Query->Close();
        Keyless->Close();
        Sqlite3Program(File, Sql);
        const std::vector<TRow> Want = Listed();

        Table->SetFiltered(false);
        Table->SetOnFilterRecord(nullptr);
        Table->SetIndexFieldNames(String());
        Table->Open();
        EXPECT_EQ(Read(Table), Want) << "round " << Round;

        Table->SetOnFilterRecord(
            [](TDataSet* DS, bool& Accept) { Accept = DS->FieldByName(u"PRICE")->AsFloat() < 6; });
        Table->SetFiltered(true);
        std::vector<TRow> Filtered;
        std::copy_if(Want.begin(), Want.end(), std::back_inserter(Filtered), Cheap);
        EXPECT_EQ(Read(Table), Filtered) << "round " << Round;

        Table->SetFiltered(false);
        Table->SetIndexFieldNames(u"NAME;ID");
        std::vector<TRow> Ordered = Want;
        std::stable_sort(Ordered.begin(), Ordered.end(), [](const TRow& A, const TRow& B) {
            return A.Name != B.Name ? A.Name < B.Name : A.Id < B.Id;
        });
        EXPECT_EQ(Read(Table), Ordered) << "round " << Round;

        Query->Open();
        EXPECT_EQ(Read(Query), Want) << "round " << Round;

        // Rows without a key are named by their values; the second query repeats rows. Each
        // record's bookmark finds it again, in turn or out of it, also after a refresh.
        for (const bool Repeats : {false, true}) {
            SCOPED_TRACE(Repeats ? "repeated rows" : "rows by value");
            Keyless->Close();
            Keyless->SetSQL(Repeats ? u"SELECT PRICE FROM items" : u"SELECT NAME, PRICE FROM items");
            Keyless->Open();
            auto Values = [&](size_t Row) {
                return Repeats ? FloatToStr(Want[Row].Price)
                               : Want[Row].Name + u"|" + FloatToStr(Want[Row].Price);
            };
            auto Current = [&] {
                const String Price = FloatToStr(Keyless->FieldByName(u"PRICE")->AsFloat());
                return Repeats ? Price : Keyless->FieldByName(u"NAME")->AsString() + u"|" + Price;
            };
            std::vector<std::pair<TBookmark, size_t>> Marks;
            for (Keyless->First(); !Keyless->Eof(); Keyless->Next()) {
                ASSERT_LT(Marks.size(), Want.size()) << "round " << Round;
                EXPECT_EQ(Current(), Values(Marks.size())) << "round " << Round;
                Marks.emplace_back(Keyless->GetBookmark(), Marks.size());
            }
            ASSERT_EQ(Marks.size(), Want.size()) << "round " << Round;
            for (int Pass = 0; Pass < 2; ++Pass) {
                std::shuffle(Marks.begin(), Marks.end(), Random);
                for (auto& [Mark, Row] : Marks) {
                    ASSERT_TRUE(Keyless->BookmarkValid(Mark)) << "round " << Round << " row " << Row;
                    Keyless->GotoBookmark(Mark);
                    EXPECT_EQ(Keyless->RecNo(), int(Row) + 1) << "round " << Round;
                    EXPECT_EQ(Current(), Values(Row)) << "round " << Round;
                }
                Keyless->Refresh();
            }
        }
    }
}

// A Boolean met by a number counts True as 1 and False as 0 on every side of a comparison and in
// Locate: each filter keeps the rows the sqlite3 program keeps for the same condition.
TEST(SQLiteDataSet, ABooleanAgainstANumberIsOneOrZeroOnEverySideAsSqlite3Has) {
    TComponent Owner(nullptr);
    const std::string File = NewDatabaseFile();
    Sqlite3Program(File, "CREATE TABLE flags (ID INTEGER NOT NULL UNIQUE, ACTIVE BOOLEAN);"
                         "INSERT INTO flags VALUES (0, 0), (1, 1), (2, 1), (3, 0), (4, NULL), (-1, 1);");
    auto* DS = new TSQLiteDataSet(&Owner);
    DS->SetDatabaseName(Utf8ToString(File));
    DS->SetTableName(u"flags");
    DS->Open();
    ASSERT_EQ(DS->FieldByName(u"ACTIVE")->DataType(), ftBoolean);
    auto Sqlite3Ids = [&](const std::string& Where) {
        const TChildRun Run =
            RunProgram({"sqlite3", File, "SELECT ID FROM flags WHERE " + Where + " ORDER BY ID;"});
        EXPECT_TRUE(Run.Succeeded) << Run.Output;
        std::vector<int> Ids;
        std::istringstream In(Run.Output);
        for (std::string Line; std::getline(In, Line);)
            if (!Line.empty()) Ids.push_back(std::stoi(Line));
        return Ids;
    };
    auto FilteredIds = [&](const std::string& Where) {
        DS->SetFilter(Utf8ToString(Where));
        DS->SetFiltered(true);
        std::vector<int> Ids;
        for (DS->First(); !DS->Eof(); DS->Next())
            Ids.push_back(DS->FieldByName(u"ID")->AsInteger());
        std::sort(Ids.begin(), Ids.end());
        DS->SetFiltered(false);
        return Ids;
    };
    for (const char* Op : {"=", "<>", "<", ">", "<=", ">="}) {
        std::vector<std::string> Conditions{std::string("ID ") + Op + " ACTIVE",
                                            std::string("ACTIVE ") + Op + " ID"};
        for (const char* N : {"1", "0", "-1"}) {
            Conditions.push_back(std::string("ACTIVE ") + Op + " " + N);
            Conditions.push_back(std::string(N) + " " + Op + " ACTIVE");
        }
        // The filter counts a null as unlike every value, where SQL's answer is unknown.
        const std::string NullToo = std::string(Op) == "<>" ? " OR ACTIVE IS NULL" : "";
        for (const std::string& Where : Conditions)
            EXPECT_EQ(FilteredIds(Where), Sqlite3Ids("(" + Where + ")" + NullToo)) << Where;
    }
    // Locate finds the first row (in the table's order) that sqlite3 finds for the same key.
    for (int Key : {1, 0, -1}) {
        const std::vector<int> Expected = Sqlite3Ids("ACTIVE = " + std::to_string(Key));
        DS->First();
        const bool Found = DS->Locate(u"ACTIVE", Key, {});
        EXPECT_EQ(Found, !Expected.empty()) << Key;
        if (Found) {
            EXPECT_EQ(DS->FieldByName(u"ACTIVE")->AsBoolean(), Key == 1) << Key;
        }
    }
    // The same in the other direction: a Boolean key against a number field.
    DS->First();
    EXPECT_TRUE(DS->Locate(u"ID", true, {}));
    EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), 1);
}

// A value's text goes both ways: AsString reads it and SetAsString writes it whatever handlers the
// field has; Text and the Text setter go through the handler pair. Every kind of field, with and
// without a pair: each value written by its text reads back as it was and is stored as sqlite3
// reads the value, and Locate and Lookup find by that text the record sqlite3 finds for the value
// (a whole number by every digit, also beyond what a double holds).
TEST(SQLiteDataSet, AValuesTextGoesBothWaysAndLocateFindsItAsSqlite3Does) {
    struct TColumn {
        const char16_t* Name;
        TFieldType Type;
        std::vector<const char16_t*> Texts; // the value text of rows 1, 2 and 3
        std::vector<std::string> Sql;       // the same values as SQL writes them
    };
    const TColumn Columns[] = {
        {u"I", ftInteger, {u"7", u"-3", u""}, {"7", "-3", "NULL"}},
        {u"L",
         ftLargeint,
         {u"9007199254740993", u"9007199254740992", u"-5"},
         {"9007199254740993", "9007199254740992", "-5"}},
        {u"R", ftFloat, {u"1E-5", u"1E15", u"2.5"}, {"1e-5", "1e15", "2.5"}},
        {u"B", ftBoolean, {u"True", u"False", u""}, {"1", "0", "NULL"}},
        {u"S", ftString, {u"alpha", u" beta", u"Yes"}, {"'alpha'", "' beta'", "'Yes'"}},
    };
    std::string Create = "CREATE TABLE v (ID INTEGER NOT NULL UNIQUE";
    for (const TColumn& C : Columns)
        Create += std::string(", ") + StringToUtf8(C.Name) +
                  (C.Type == ftInteger    ? " INTEGER"
                   : C.Type == ftLargeint ? " BIGINT"
                   : C.Type == ftFloat    ? " REAL"
                   : C.Type == ftBoolean  ? " BOOLEAN"
                                          : " VARCHAR(20)");
    Create += ");";
    for (int Row = 0; Row < 3; ++Row) {
        Create += "INSERT INTO v VALUES (" + std::to_string(Row + 1);
        for (const TColumn& C : Columns)
            Create += ", " + C.Sql[size_t(Row)];
        Create += ");";
    }
    for (const bool Handlers : {false, true}) {
        SCOPED_TRACE(Handlers ? "a handler pair" : "no handler");
        TComponent Owner(nullptr);
        const std::string File = NewDatabaseFile();
        Sqlite3Program(File, Create);
        auto* DS = new TSQLiteDataSet(&Owner);
        DS->SetDatabaseName(Utf8ToString(File));
        DS->SetTableName(u"v");
        DS->Open();
        // The values of rows 1 to 3 as the fields hold them, for the handlers to write.
        std::map<String, std::vector<Variant>> Held;
        for (DS->First(); !DS->Eof(); DS->Next())
            for (const TColumn& C : Columns)
                Held[C.Name].push_back(DS->FieldByName(C.Name)->Value());
        for (const TColumn& C : Columns) {
            TField* F = DS->FieldByName(C.Name);
            ASSERT_EQ(F->DataType(), C.Type) << U8(C.Name);
            if (!Handlers) continue;
            // The pair shows "#" before the value's text and takes only that form: any other text
            // writes a null, as a "Yes"/"No" pair writes False for "True".
            F->OnGetText = [](TField*, String& Text, bool) { Text = u"#" + Text; };
            F->OnSetText = [&, C](TField* Sender, const String& Text) {
                for (size_t K = 0; K < 3; ++K)
                    if (Text == u"#" + String(C.Texts[K])) return Sender->SetValue(Held[C.Name][K]);
                Sender->Clear();
            };
        }
        // Row R holds the values of row (R + Shift) % 3: each read as the value's text and as the
        // handler's, and as sqlite3 reads the file.
        auto Check = [&](int Shift, const char* Step) {
            SCOPED_TRACE(Step);
            int Row = 0;
            std::string Stored = "SELECT ", Expected;
            for (DS->First(); !DS->Eof(); DS->Next(), ++Row) {
                const size_t K = size_t((Row + Shift) % 3);
                for (const TColumn& C : Columns) {
                    TField* F = DS->FieldByName(C.Name);
                    EXPECT_EQ(F->AsString(), C.Texts[K]) << U8(C.Name) << " row " << Row + 1;
                    EXPECT_EQ(F->Text(), (Handlers ? u"#" : u"") + String(C.Texts[K])) << U8(C.Name);
                    // sqlite3 tells for each row and column whether the file holds the value.
                    Stored += std::string(Expected.empty() ? "" : ", ") + "(SELECT " + StringToUtf8(C.Name) +
                              " IS " + C.Sql[K] + " FROM v WHERE ID = " + std::to_string(Row + 1) + ")";
                    Expected += std::string(Expected.empty() ? "" : "|") + StringToUtf8(C.Name) +
                                std::to_string(Row + 1);
                }
            }
            const TChildRun Run = RunProgram({"sqlite3", File, Stored + ";"});
            std::string Held;
            std::istringstream Flags(Run.Output), Names(Expected);
            for (std::string Flag, Name; std::getline(Flags, Flag, '|') && std::getline(Names, Name, '|');)
                if (std::stoi(Flag) != 1) Held += Name + " ";
            EXPECT_TRUE(Run.Succeeded) << Run.Output;
            EXPECT_EQ(Held, "") << "the file holds other values in these columns and rows";
        };
        Check(0, "read");
        // Each row takes its next row's values: by their texts, then through the Text setter.
        auto Write = [&](int Shift, bool ByText) {
            std::vector<std::vector<String>> Texts(3);
            int Row = 0;
            for (DS->First(); !DS->Eof(); DS->Next(), ++Row)
                for (const TColumn& C : Columns)
                    Texts[size_t(Row)].push_back(DS->FieldByName(C.Name)->AsString());
            Row = 0;
            for (DS->First(); !DS->Eof(); DS->Next(), ++Row) {
                DS->Edit();
                for (size_t I = 0; I < std::size(Columns); ++I) {
                    const String& T = Texts[size_t((Row + 1) % 3)][I];
                    TField* F = DS->FieldByName(Columns[I].Name);
                    if (ByText)
                        F->SetText(Handlers ? u"#" + T : T);
                    else
                        F->SetAsString(T);
                }
                DS->Post();
            }
            Check(Shift, ByText ? "written through the Text setter" : "written by the value's text");
        };
        Write(1, false);
        Write(2, true);
        // Locate and Lookup by each value's text find the first record sqlite3 finds for the value.
        for (const TColumn& C : Columns)
            for (size_t K = 0; K < 3; ++K) {
                const String Key = C.Texts[K];
                if (Key.empty()) continue;
                const TChildRun Run = RunProgram({"sqlite3", File,
                                                  "SELECT ID FROM v WHERE " + StringToUtf8(C.Name) + " IS " +
                                                      C.Sql[K] + " ORDER BY ID LIMIT 1;"});
                ASSERT_FALSE(Run.Output.empty());
                const int Expected = std::stoi(Run.Output);
                DS->First();
                ASSERT_TRUE(DS->Locate(C.Name, Key, {})) << U8(C.Name) << " " << U8(Key);
                EXPECT_EQ(DS->FieldByName(u"ID")->AsInteger(), Expected) << U8(C.Name) << " " << U8(Key);
                EXPECT_EQ(DS->Lookup(C.Name, Key, u"ID").AsInteger(), Expected)
                    << U8(C.Name) << " " << U8(Key);
            }
    }
}
