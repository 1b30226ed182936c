// The rich text control bound to a blob field of an in-memory and of an SQLite dataset: it shows
// the field's rich text, edits, posts and cancels; what lands in the database file is the rich
// text the control wrote; damaged, foreign and very large field contents never break the record.
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "RichDocTables.h"

#include "dataaware/richtext/daRichText.h"
#include "platform/data/MemDataSet.h"
#include "platform/data/SQLiteDataSet.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/Forms.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const std::string DocRtf =
    "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\b\\f0\\fs20 Blink\\b0  the LED\\par\r\n}";

std::string Hex(const std::string& S) {
    static const char* D = "0123456789ABCDEF";
    std::string H;
    for (unsigned char C : S) {
        H += D[C >> 4];
        H += D[C & 15];
    }
    return H;
}

class RichEditBinding : public TBoundRichEditTest {
protected:
    // The field's bytes as the database file holds them (the in-memory dataset: as it holds them).
    std::string InFile() const {
        if (GetParam().Name != "SQLite") return Hex(Stored());
        const TChildRun Run = RunProgram({"sqlite3", File, "SELECT hex(DOC) FROM docs WHERE ID = 1;"});
        EXPECT_TRUE(Run.Succeeded) << Run.Output;
        std::string Out = Run.Output;
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r'))
            Out.pop_back();
        return Out;
    }

    std::string Text() const { return U8(R->Document().Text()); }
};

} // namespace

TEST_P(RichEditBinding, ShowsTheFieldsRichTextEditsAndPostsWhatItWrites) {
    Open(DocRtf);
    EXPECT_EQ(Text(), "Blink the LED");
    ASSERT_FALSE(R->Document().Paragraphs[0].Runs.empty());
    EXPECT_TRUE(R->Document().Paragraphs[0].Runs[0].Format.Bold);
    EXPECT_TRUE(R->IsMemoLoaded());
    // Browsing: the control is read-only until an edit begins.
    EXPECT_EQ(DS->State(), dsBrowse);

    R->SetFocus();
    ProcessMessages();
    R->SetSelStart(R->GetTextLen());
    CharMessages(R, u" fast");
    EXPECT_EQ(Text(), "Blink the LED fast");
    EXPECT_EQ(DS->State(), dsEdit); // typing put the record into editing, without reloading it
    EXPECT_TRUE(R->DataLink()->IsModified());
    DS->Post();
    EXPECT_EQ(DS->State(), dsBrowse);

    // The bytes in the database are the rich text the control writes for its content.
    const std::string Written = R->StreamOut(true, false);
    EXPECT_EQ(Stored(), Written);
    EXPECT_EQ(InFile(), Hex(Written));
    const TRtfDocument Back = ReadRtf(Written);
    ASSERT_FALSE(Back.Paragraphs[0].Runs.empty());
    EXPECT_TRUE(Back.Paragraphs[0].Runs[0].Format.Bold);
    EXPECT_EQ(U8(Back.Paragraphs[0].Runs[0].Text), "Blink");

    // A second control shows the posted record the same.
    auto* Other = new TdaDBRichEdit(Form);
    Other->SetParent(Form);
    Other->SetDataSource(Source);
    Other->SetDataField(u"DOC");
    EXPECT_EQ(U8(Other->Document().Text()), "Blink the LED fast");
}

// The key press handler sees a typed key before the field does: a key it discards leaves the
// record as it was, and a key it gives instead is the one typed.
TEST_P(RichEditBinding, TheKeyPressHandlerHasTheKeyBeforeTheField) {
    Open(DocRtf);
    R->OnKeyPress = [](TObject*, Char& Key) {
        if (Key == u'q') Key = 0;
        if (Key == u'a') Key = u'A';
    };
    R->SetFocus();
    ProcessMessages();
    R->SetSelStart(R->GetTextLen());
    CharMessages(R, u"q");
    EXPECT_EQ(Text(), "Blink the LED");
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_FALSE(R->DataLink()->IsModified());
    CharMessages(R, u"a");
    EXPECT_EQ(Text(), "Blink the LEDA");
    EXPECT_EQ(DS->State(), dsEdit);
}

// The key-down handler has a key before the control acts on it: a Delete it discards leaves
// the record in browsing, and an Enter it discards leaves the caret where it was.
TEST_P(RichEditBinding, TheKeyDownHandlerHasTheKeyBeforeTheField) {
    Open(DocRtf);
    R->SetWantReturns(false);
    std::vector<Word> Seen;
    R->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back(Key);
        Key = 0;
    };
    R->SetFocus();
    ProcessMessages();
    R->SetSelStart(5);
    KeyMessages(R, VK_DELETE);
    EXPECT_EQ(Text(), "Blink the LED");
    EXPECT_EQ(DS->State(), dsBrowse);
    KeyMessages(R, VK_RETURN);
    EXPECT_EQ(R->SelStart(), 5);
    EXPECT_EQ(Seen, (std::vector<Word>{VK_DELETE, VK_RETURN}));
}

// On a browsing record every road that edits (the keys, the context menu, the messages, a program's
// cut and paste) begins
// the field edit first and then edits.
TEST_P(RichEditBinding, EveryEditingRoadOnABrowsingRecordBeginsTheEditAndEdits) {
    struct TRoad {
        const char* Name;
        int SelStart, SelLength;
        std::function<void(TdaDBRichEdit*)> Act;
        const char* Expected;
    };
    const TRoad Roads[] = {
        {"Delete", 5, 0, [](TdaDBRichEdit* E) { KeyMessages(E, VK_DELETE); }, "Blinkthe LED"},
        {"Backspace", 5, 0, [](TdaDBRichEdit* E) { KeyMessages(E, VK_BACK); }, "Blin the LED"},
        {"Shift+Insert", 5, 0, [](TdaDBRichEdit* E) { KeyMessages(E, VK_INSERT, {ssShift}); },
         "BlinkX the LED"},
        {"Ctrl+V", 5, 0, [](TdaDBRichEdit* E) { KeyMessages(E, 'V', {ssCtrl}); }, "BlinkX the LED"},
        {"Ctrl+X", 10, 3, [](TdaDBRichEdit* E) { KeyMessages(E, 'X', {ssCtrl}); }, "Blink the "},
        {"menu Cut", 10, 3, [](TdaDBRichEdit* E) { E->PopupCut->Click(); }, "Blink the "},
        {"menu Paste", 5, 0, [](TdaDBRichEdit* E) { E->PopupPaste->Click(); }, "BlinkX the LED"},
        {"WM_CUT", 10, 3, [](TdaDBRichEdit* E) { E->Perform(WM_CUT, 0, 0); }, "Blink the "},
        {"WM_PASTE", 5, 0, [](TdaDBRichEdit* E) { E->Perform(WM_PASTE, 0, 0); }, "BlinkX the LED"},
        {"CutToClipboard", 10, 3, [](TdaDBRichEdit* E) { E->CutToClipboard(); }, "Blink the "},
        {"PasteFromClipboard", 5, 0, [](TdaDBRichEdit* E) { E->PasteFromClipboard(); }, "BlinkX the LED"},
    };
    int Each = 0;
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        Open(DocRtf, "road" + std::to_string(++Each) + ".sqlite");
        Clipboard()->SetAsText(u"X");
        R->SetFocus();
        ProcessMessages();
        ASSERT_EQ(DS->State(), dsBrowse);
        R->SetSelStart(Road.SelStart);
        R->SetSelLength(Road.SelLength);
        Road.Act(R);
        EXPECT_EQ(Text(), Road.Expected);
        EXPECT_EQ(DS->State(), dsEdit);
        EXPECT_TRUE(R->DataLink()->IsModified());
    }
}

// What a program changes in the control while the record is browsed begins the field edit as
// typing does, so that the change reaches the field instead of vanishing with the next record.
TEST_P(RichEditBinding, AProgramsChangesOnABrowsingRecordBeginTheEditAndArePosted) {
    struct TRoad {
        const char* Name;
        std::function<void(TdaDBRichEdit*)> Act;
    };
    const TRoad Roads[] = {
        {"selected text", [](TdaDBRichEdit* E) { E->SetSelText(u"ZZ"); }},
        {"replace", [](TdaDBRichEdit* E) { E->FindReplaceText(u"Blink", u"Flash", {}); }},
        {"lines", [](TdaDBRichEdit* E) { E->Lines()->Add(u"more"); }},
        {"font", [](TdaDBRichEdit* E) { E->SetRichEditFontAttributes(u"Arial", 20, clRed, {fsItalic}); }},
        {"background", [](TdaDBRichEdit* E) { E->SetTextBackgroundColor(clRed); }},
        {"numbering", [](TdaDBRichEdit* E) { E->SetNumbering(renArabic); }},
        {"picture",
         [](TdaDBRichEdit* E) {
             TBitmap B(2, 1);
             E->InsertBitmap(&B);
         }},
    };
    int Each = 0;
    for (const TRoad& Road : Roads) {
        SCOPED_TRACE(Road.Name);
        Open(DocRtf, "program" + std::to_string(++Each) + ".sqlite");
        ASSERT_EQ(DS->State(), dsBrowse);
        R->SetSelStart(0);
        R->SetSelLength(5);
        const std::string Before = Stored();
        Road.Act(R);
        EXPECT_EQ(DS->State(), dsEdit);
        EXPECT_TRUE(R->DataLink()->IsModified());
        DS->Post();
        EXPECT_NE(Stored(), Before);
        EXPECT_EQ(Stored(), R->StreamOut(true, false));
    }
}

// A dataset action reaches the focused control's data source.
TEST_P(RichEditBinding, ADataSetActionWorksOnTheFocusedControlsDataSource) {
    struct TSourceAction : TAction {
        using TAction::TAction;
        TObject* Updated = nullptr;
        TObject* Executed = nullptr;
        bool HandlesTarget(TObject* Target) override { return dynamic_cast<TDataSource*>(Target) != nullptr; }
        void UpdateTarget(TObject* Target) override { Updated = Target; }
        void ExecuteTarget(TObject* Target) override { Executed = Target; }
    };
    Open(DocRtf);
    R->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return R->Focused(); }));
    TSourceAction A(nullptr);
    A.Update();
    EXPECT_EQ(A.Updated, Source);
    EXPECT_TRUE(A.Execute());
    EXPECT_EQ(A.Executed, Source);
}

TEST_P(RichEditBinding, CancelBringsBackTheRecordAndLeavesTheFileAsItWas) {
    Open(DocRtf);
    const std::string Before = InFile();
    R->SetFocus();
    R->SelectAll();
    CharMessages(R, u"gone");
    EXPECT_EQ(Text(), "gone");
    EXPECT_EQ(DS->State(), dsEdit);
    DS->Cancel();
    EXPECT_EQ(Text(), "Blink the LED");
    EXPECT_EQ(Stored(), DocRtf);
    EXPECT_EQ(InFile(), Before);
}

TEST_P(RichEditBinding, FieldContentsThatAreNoRichTextLoadAsPlainTextAndTheRecordStaysUntouched) {
    std::string Garbage;
    for (int I = 0; I < 4096; ++I)
        Garbage += static_cast<char>((I * 7919 + 13) % 256);
    std::string Huge = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil Arial;}}\\pard ";
    while (Huge.size() < 50u * 1024 * 1024)
        Huge += "\\b word\\b0  and {\\i more} text\\par\r\n";
    Huge += "}";
    struct TCase {
        std::string Name, Bytes, Shows; // Shows: the start of the shown text
    };
    const TCase Cases[] = {
        {"plain text", "Blink the LED\r\nevery second", "Blink the LED\r\nevery second"},
        {"truncated rich text", DocRtf.substr(0, 70), "Blink"},
        {"damaged groups", "{\\rtf1{\\fonttbl{\\f0 Arial;}}}}}{{\\b oops\\par", ""},
        {"binary garbage", Garbage, ""},
        {"50 MB of rich text", Huge, "(The field holds 50 MB, more than the 16 MB the control shows)"},
    };
    int N = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Open(C.Bytes, "case" + std::to_string(++N) + ".sqlite");
        EXPECT_EQ(Text().substr(0, C.Shows.size()), C.Shows);
        if (C.Bytes.size() > 1000000) {
            // Typing over a refused content reaches nothing.
            R->SetFocus();
            R->SetSelStart(0);
            CharMessages(R, u"typed");
        }
        // Nothing was written back: the record is as it was until the user posts.
        EXPECT_EQ(DS->State(), dsBrowse);
        EXPECT_FALSE(R->DataLink()->IsModified());
        EXPECT_EQ(Stored().size(), C.Bytes.size());
        EXPECT_TRUE(Stored() == C.Bytes);
    }
}

// Copying the content into a blob field writes its rich text there, under the hourglass.
TEST_P(RichEditBinding, CopyingTheContentIntoABlobWritesItsRichTextUnderTheHourglass) {
    Open(DocRtf);
    TField* F = DS->FieldByName(u"DOC");
    TCursor During = crDefault;
    F->OnChange = [&](TField*) { During = Screen->Cursor(); };
    DS->Edit();
    R->CopyRichEdittoBlob(F);
    EXPECT_EQ(During, crHourGlass);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    DS->Post();
    EXPECT_EQ(Stored(), R->StreamOut(true, false));
}

TEST_P(RichEditBinding, WithoutAutoDisplayItShowsTheLabelUntilEnterLoadsTheField) {
    Open(DocRtf);
    R->SetAutoDisplay(false);
    DS->Refresh();
    DS->First();
    EXPECT_EQ(Text(), "(DOC)");
    EXPECT_FALSE(R->IsMemoLoaded());
    R->SetFocus();
    CharMessages(R, u"x"); // keys are dropped while the field is not loaded
    EXPECT_EQ(Text(), "(DOC)");
    KeyMessages(R, VK_RETURN);
    EXPECT_EQ(Text(), "Blink the LED");
    EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_P(RichEditBinding, TheGridsTwoLoadsReadTheWholeBlob) {
    std::string Long = "{\\rtf1\\ansi\\pard ";
    for (int I = 0; I < 20000; ++I)
        Long += "line " + std::to_string(I) + "\\par\r\n";
    Long += "{\\b end}\\par}";
    Open(Long);
    TdaDBRichEdit Renderer(nullptr);
    TField* F = DS->FieldByName(u"DOC");
    for (int Packets : {0, 1, 3}) {
        Renderer.Clear();
        Renderer.LoadBlobStart(F, Packets);
        EXPECT_EQ(Renderer.Document().Paragraphs.size(), 20001u);
        EXPECT_TRUE(Renderer.Document().Paragraphs[20000].Runs.at(0).Format.Bold);
        EXPECT_FALSE(Renderer.IsMemoLoaded());
    }
    Renderer.Clear();
    Renderer.CopyRichEditFromBlob(F);
    EXPECT_EQ(U8(Renderer.Document().Paragraphs[20000].Text()), "end");
}

TEST_P(RichEditBinding, ObjectCaptionsKeepTheirCharactersAcrossPosts) {
    // Found by fuzzing: a result that runs on over the rest of the document, its bytes above 127
    // among them.
    Open(ReadBytes(MORVANE_SOURCE_DIR "/tests/dataaware/richtext/data/object-caption-after-post.bin"));
    auto Captions = [](const std::string& Rtf) {
        std::vector<std::string> Out;
        for (const TRtfParagraph& P : ReadRtf(Rtf).Paragraphs)
            for (const TRtfRun& Run : P.Runs)
                if (Run.Format.Object) Out.push_back(U8(Run.Format.Object.Object->Caption));
        return Out;
    };
    const std::vector<std::string> Shown = Captions(R->StreamOut(true, false));
    ASSERT_FALSE(Shown.empty());
    EXPECT_NE(Shown.front().find("\xc3\xbf"), std::string::npos) << "the byte 0xFF is the character U+00FF";
    for (int Post = 0; Post < 3; ++Post) {
        SCOPED_TRACE(Post);
        R->SetFocus();
        R->SetSelStart(0);
        CharMessages(R, u"x");
        DS->Post();
        EXPECT_EQ(Stored(), R->StreamOut(true, false));
        EXPECT_EQ(Captions(Stored()), Shown);
    }
}

INSTANTIATE_TEST_SUITE_P(DataSets, RichEditBinding,
                         ::testing::Values(TDataSetKind{"Memory", MakeMem},
                                           TDataSetKind{"SQLite", MakeSQLite}),
                         [](const auto& Info) { return Info.param.Name; });

TEST(RichEditUnbound, WithoutAFieldItIsAPlainRichEditThatStoresItsData) {
    TdaDBRichEdit R(nullptr);
    EXPECT_EQ(R.Field(), nullptr);
    EXPECT_TRUE(R.StoresData());
    R.SetText(u"free text");
    EXPECT_FALSE(R.ReadOnly());
    R.SetReadOnly(true);
    EXPECT_TRUE(R.ReadOnly());
    EXPECT_TRUE(R.TCustomRichEdit::ReadOnly());
    EXPECT_EQ(U8(R.Document().Text()), "free text");
}

// The dataset closes while the control has the focus, in browsing and in the middle of an edit;
// the focus then goes elsewhere and the control is freed: nothing reads a field that is gone.
TEST_P(RichEditBinding, ADataSetClosedUnderTheFocusedControlLeavesItSafe) {
    for (const bool Editing : {false, true}) {
        Open(DocRtf, Editing ? "editing.sqlite" : "browsing.sqlite");
        auto* Other = new TEdit(Form);
        Other->SetParent(Form);
        Other->SetBounds(10, 220, 100, 24);
        R->SetFocus();
        ProcessMessages();
        if (Editing) CharMessages(R, u"x");
        EXPECT_EQ(DS->State(), Editing ? dsEdit : dsBrowse);
        DS->Close();
        ProcessMessages();
        Other->SetFocus();
        ProcessMessages();
        EXPECT_TRUE(Other->Focused()) << Editing;
        R->SetFocus();
        ProcessMessages();
        R->SetVisible(false);
        ProcessMessages();
        delete R;
        R = nullptr;
        ProcessMessages();
    }
}

// A wide memo column keeps what was typed as text, in plain and in rich mode: the database file
// holds that text (or rich text whose text it is), and the record reopened shows it again.
TEST(RichEditWideMemo, AnyTextRoundTripsThroughPostAndReopen) {
    TTempFolder Folder;
    const std::vector<String> Texts = {u"été", u"Grüße aus Köln, ½ €", u"Ωμέγα 日本語 \U0001F600 end"};
    int Round = 0;
    for (const bool Plain : {true, false})
        for (const String& Typed : Texts) {
            SCOPED_TRACE(std::string(Plain ? "plain " : "rich ") + U8(Typed));
            const std::string File = Folder.Sys("notes" + std::to_string(++Round) + ".sqlite");
            const TChildRun Made = RunProgram({"sqlite3", File,
                                               "CREATE TABLE notes (ID INTEGER NOT NULL UNIQUE, DOC NTEXT);"
                                               "INSERT INTO notes VALUES (1, '');"});
            ASSERT_TRUE(Made.Succeeded) << Made.Output;
            auto Show = [&](TComponent& Owner) {
                auto* DS = new TSQLiteDataSet(&Owner);
                DS->SetDatabaseName(Utf8ToString(File));
                DS->SetTableName(u"notes");
                DS->Open();
                auto* Source = new TDataSource(&Owner);
                Source->SetDataSet(DS);
                auto* Form = new TForm(&Owner);
                Form->SetBounds(0, 0, 400, 300);
                auto* R = new TdaDBRichEdit(Form);
                R->SetParent(Form);
                R->SetBounds(10, 10, 300, 200);
                R->SetPlainText(Plain);
                R->SetDataSource(Source);
                R->SetDataField(u"DOC");
                Form->Show();
                ProcessMessages();
                return std::make_pair(DS, R);
            };
            {
                TComponent Owner(nullptr);
                auto [DS, R] = Show(Owner);
                ASSERT_EQ(DS->FieldByName(u"DOC")->DataType(), ftWideMemo);
                R->SetFocus();
                ProcessMessages();
                CharMessages(R, u"x");
                ASSERT_EQ(DS->State(), dsEdit);
                R->SelectAll();
                R->SetSelText(Typed);
                DS->Post();
            }
            const TChildRun Read = RunProgram({"sqlite3", File, "SELECT DOC FROM notes WHERE ID = 1;"});
            ASSERT_TRUE(Read.Succeeded) << Read.Output;
            std::string InFile = Read.Output;
            while (!InFile.empty() && (InFile.back() == '\n' || InFile.back() == '\r'))
                InFile.pop_back();
            if (Plain)
                EXPECT_EQ(InFile, U8(Typed));
            else
                EXPECT_EQ(U8(ReadRtf(InFile).Text()), U8(Typed)) << InFile;
            TComponent Owner(nullptr);
            auto [DS, R] = Show(Owner);
            EXPECT_EQ(U8(R->Document().Text()), U8(Typed));
            // Copied into the field, the content is the same text again.
            TField* Doc = DS->FieldByName(u"DOC");
            const String Before = Doc->AsString();
            DS->Edit();
            R->CopyRichEdittoBlob(Doc);
            EXPECT_EQ(U8(Doc->AsString()), U8(Before));
            // And read from the field by the grid's roads, it shows that text.
            TdaDBRichEdit Renderer(nullptr);
            Renderer.SetPlainText(Plain);
            Renderer.CopyRichEditFromBlob(Doc);
            EXPECT_EQ(U8(Renderer.Document().Text()), U8(Typed));
            Renderer.Clear();
            Renderer.LoadBlobStart(Doc, 0);
            EXPECT_EQ(U8(Renderer.Document().Text()), U8(Typed));
        }
}
