// Memos holding rich text are searched by their plain text: the locate engine, the filter's
// record matching and the search dialog find words split by formatting, written as Unicode
// escapes or next to a picture, and never the markup. On a real SQLite file and in memory.
#include "DialogFixture.h"

#include "support/QuestionTestSupport.h"

#include "dataaware/dialogs/daFilterDlg.h"
#include "dataaware/dialogs/daLocateDlg.h"
#include "dataaware/dialogs/daLookupDlg.h"
#include "dataaware/foundation/daDrawUtils.h"

namespace {

// Rows: a plain memo; a word split by bold; Unicode escapes; a picture inside the text.
const char* NotesSql() {
    // Row 2 puts "Bl" inside a bold group, so only the plain text joins it into "Blink"; row 4's
    // picture group carries hex data that a search must not match.
    return "CREATE TABLE notes (ID INTEGER NOT NULL UNIQUE, NOTES TEXT);"
           "INSERT INTO notes VALUES (1, 'Motor runs');"
           "INSERT INTO notes VALUES (2, '{\\rtf1\\ansi {\\b Bl}ink the LED\\par}');"
           "INSERT INTO notes VALUES (3, '{\\rtf1\\ansi Gr\\u252?\\u223?e aus K\\u246?ln\\par}');"
           "INSERT INTO notes VALUES (4, '{\\rtf1\\ansi Wiring {\\pict\\pngblip\\picw1\\pich1 "
           "89504e470d0a1a0a}diagram\\par}');";
}

// Runs each test twice: with true on the SQLite table as opened, with false on an in-memory copy
// of the same rows.
class RichMemos : public ::testing::TestWithParam<bool> {
protected:
    TTempFolder Folder;
    TForm Form{nullptr};
    TDataSet* DS = nullptr;
    TDataSource* Source = nullptr;

    // Builds the SQLite file anew for each test in the temporary folder; both datasets and the
    // data source are owned by Form.
    void SetUp() override {
        const std::string File = Folder.Sys("notes.sqlite");
        // The sqlite3 shell runs the whole script in one call; on failure its output is shown and
        // the test stops.
        const TChildRun Run = RunProgram({"sqlite3", File, NotesSql()});
        ASSERT_TRUE(Run.Succeeded) << Run.Output;
        auto* Lite = new TSQLiteDataSet(&Form);
        Lite->SetDatabaseName(Utf8ToString(File));
        Lite->SetTableName(u"notes");
        Lite->Open();
        DS = Lite;
        // For the memory kind each row is copied over with NOTES declared as a memo, and the
        // SQLite dataset stays open under Form but unused.
        if (!GetParam()) {
            auto* Mem = new TMemDataSet(&Form);
            Mem->FieldDefs().Add(u"ID", ftInteger);
            Mem->FieldDefs().Add(u"NOTES", ftMemo);
            Mem->Open();
            for (Lite->First(); !Lite->Eof(); Lite->Next()) {
                Mem->Append();
                Mem->FieldByName(u"ID")->SetValue(Lite->FieldByName(u"ID")->Value());
                Mem->FieldByName(u"NOTES")->SetValue(Lite->FieldByName(u"NOTES")->Value());
                Mem->Post();
            }
            // Leaves the copy on record 1, as the SQLite dataset is after Open.
            Mem->First();
            DS = Mem;
        }
        // Both kinds must present NOTES as a memo, so the SQLite TEXT column has to come through
        // as one for the memo search path to be taken.
        ASSERT_EQ(DS->FieldByName(u"NOTES")->DataType(), ftMemo);
        Source = new TDataSource(&Form);
        Source->SetDataSet(DS);
    }
    int Id() { return DS->FieldByName(u"ID")->AsInteger(); }
    // Walks from First to Eof, so the cursor is left past the last record; with a filter applied
    // only the matching IDs are collected.
    std::vector<int> Ids() {
        std::vector<int> R;
        for (DS->First(); !DS->Eof(); DS->Next())
            R.push_back(Id());
        return R;
    }
};

struct TWordCase {
    const char16_t* Value;
    TdaLocateMatchType Match;
    int Found; // the record's ID, 0: none
};

// Built once and shared by all three parameterised tests; the cases with 0 are pieces of markup
// ("rtf1", "par", "u252", the hex, "pngblip", "b Bl") that must match no record.
const std::vector<TWordCase>& WordCases() {
    static const std::vector<TWordCase> Cases = {
        {u"Blink", mtPartialMatchAny, 2},       {u"blink the led", mtExactMatch, 2},
        {u"rtf1", mtPartialMatchAny, 0},        {u"par", mtPartialMatchAny, 0},
        {u"b Bl", mtPartialMatchAny, 0},        {u"köln", mtPartialMatchAny, 3},
        {u"grüße aus", mtPartialMatchStart, 3}, {u"u252", mtPartialMatchAny, 0},
        {u"diagram", mtPartialMatchAny, 4},     {u"89504e47", mtPartialMatchAny, 0},
        {u"pngblip", mtPartialMatchAny, 0},     {u"motor", mtPartialMatchStart, 1},
    };
    return Cases;
}

} // namespace

// The bool parameter picks the dataset: false is the memory copy, true the SQLite file.
INSTANTIATE_TEST_SUITE_P(Kinds, RichMemos, testing::Values(false, true),
                         [](const auto& Info) { return Info.param ? "SQLite" : "Memory"; });

TEST(RichTextPlainText, IsTheTextWithoutItsMarkup) {
    EXPECT_EQ(U8(daRtfToPlainText("{\\rtf1\\ansi {\\b Bl}ink the LED\\par}")), "Blink the LED");
    // Each paragraph mark between texts becomes a CR LF line break, and the last one adds nothing.
    EXPECT_EQ(U8(daRtfToPlainText("{\\rtf1 one\\par two\\par}")), "one\r\ntwo");
    EXPECT_EQ(U8(daRtfToPlainText("{\\rtf1 K\\u246?ln}")), "K\xc3\xb6ln");
    // Text that is not RTF comes back unchanged.
    EXPECT_EQ(U8(daRtfToPlainText("plain \xc3\xa4 text")), "plain \xc3\xa4 text");
    // A picture leaves only the expected single character, none of its hex data.
    EXPECT_EQ(U8(daRtfToPlainText("{\\rtf1 {\\pict\\pngblip 89504e47}}")), "\xef\xbf\xbc");
}

TEST_P(RichMemos, LocateMatchesThePlainText) {
    for (const TWordCase& C : WordCases()) {
        SCOPED_TRACE(U8(C.Value));
        // Every case starts on record 1, so a case that finds nothing must leave the cursor on ID
        // 1.
        DS->First();
        const bool Found = daLocateFieldValue(true, DS, u"NOTES", false, false, C.Match, C.Value);
        EXPECT_EQ(Found, C.Found != 0);
        EXPECT_EQ(Id(), C.Found ? C.Found : 1) << "no match goes back to where the search began";
    }
}

TEST_P(RichMemos, TheFilterMatchesThePlainText) {
    auto* F = new TdaFilterDialog(&Form);
    F->SetDataSource(Source);
    for (const TWordCase& C : WordCases()) {
        SCOPED_TRACE(U8(C.Value));
        // Drops the previous case's criterion so that only this case's value filters.
        TdaFilterDialog::FreeCriteria(F->FieldInfo.get());
        TdaFieldInfo* I = F->AddFieldInfo();
        I->FieldName = I->DisplayLabel = u"NOTES";
        // Maps the locate match type onto the filter's: exact to exact, start to start, any other
        // to any.
        I->MatchType = C.Match == mtExactMatch          ? fdMatchExact
                       : C.Match == mtPartialMatchStart ? fdMatchStart
                                                        : fdMatchAny;
        // A value's blanks would split it into words: the case's words stand as one.
        I->FilterValue = u"\"" + String(C.Value) + u"\"";
        F->ApplyFilter();
        EXPECT_EQ(Ids(), C.Found ? std::vector<int>{C.Found} : std::vector<int>{});
    }
}

TEST_P(RichMemos, TheSearchDialogFindsThePlainText) {
    auto* Dlg = new TdaSearchDialog(&Form);
    Dlg->SetSearchTable(DS);
    for (const TWordCase& C : WordCases()) {
        // Only "blink the led", "grüße aus" and "motor" run here, expecting IDs 2, 3 and 1.
        if (C.Match != mtPartialMatchStart && C.Match != mtExactMatch) continue; // the form finds beginnings
        SCOPED_TRACE(U8(C.Value));
        DS->First();
        TQuestionScript Script;
        // The script answers the lookup form that Execute opens: it searches NOTES for the typed
        // value and confirms, so Execute returns true with the cursor on the record found.
        Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
            L->daIncrementalSearch1->SetSearchField(u"NOTES");
            CharMessages(L->daIncrementalSearch1, C.Value);
            L->daIncrementalSearch1->FindValue();
            L->OKBtn->Click();
        }));
        EXPECT_TRUE(Dlg->Execute());
        EXPECT_EQ(Id(), C.Found ? C.Found : 1);
    }
    // The markup is never found.
    DS->First();
    TQuestionScript Script;
    Script.Answer(User<TdaLookupDlg>([&](TdaLookupDlg* L) {
        L->daIncrementalSearch1->SetSearchField(u"NOTES");
        // Typed markup finds nothing, so the cursor stays on ID 1.
        CharMessages(L->daIncrementalSearch1, u"{\\rtf1");
        L->daIncrementalSearch1->FindValue();
        EXPECT_EQ(Id(), 1);
        // Clears the typed markup first; otherwise "Wiring" would be added after it and match
        // nothing.
        L->daIncrementalSearch1->SetText(String());
        CharMessages(L->daIncrementalSearch1, u"Wiring");
        L->daIncrementalSearch1->FindValue();
        EXPECT_EQ(Id(), 4);
        L->CancelBtn->Click();
    }));
    // Cancel closes the form, so Execute reports false.
    EXPECT_FALSE(Dlg->Execute());
}
