// The Recent tab: five entries, most recent first, kept in the ".mru" file across a restart.

#include "EditorFixture.h"

#include "platform/base/DateTime.h"
#include "platform/gui/ComCtrls.h"

namespace {

struct RecentFilesTest : TEditorFixture {
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
    }
    // Only file names are kept, in list order, so the comparisons do not depend on the Temp path.
    std::vector<std::string> Entries() {
        std::vector<std::string> Out;
        for (int I = 0; I < Main->lstRecentFiles->Items()->Count(); ++I)
            Out.push_back(U8(ExtractFileName(Main->lstRecentFiles->Items()->Strings(I))));
        return Out;
    }
    // dynamic_cast yields null for an item whose object is not a tTreeClass, which the tests check
    // with ASSERT_NE before using it.
    tTreeClass* Record(int I) { return dynamic_cast<tTreeClass*>(Main->lstRecentFiles->Items()->Objects(I)); }
};

} // namespace

TEST_F(RecentFilesTest, FiveEntriesMostRecentFirst) {
    // Six files are opened, but the list keeps five, so the first one opened, 1.ino, drops out.
    for (const char* Name : {"1.ino", "2.ino", "3.ino", "4.ino", "5.ino", "6.ino"})
        Open(Sketch(Name, "x\n"));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"6.ino", "5.ino", "4.ino", "3.ino", "2.ino"}));
    EXPECT_EQ(U8(Record(0)->Caption()), "6.ino");
    EXPECT_EQ(Record(0)->NodeType(), ntFileSrc);
    EXPECT_EQ(Record(0)->TabKind(), tkSketches);

    // Reopening the third entry (after its tab was closed) moves it up and renews its time.
    Main->pgEdit->SetActivePageIndex(4);
    // The tab at index 4 is checked to be 4.ino before it is closed, because reopening it from the
    // list is what the test is about.
    ASSERT_EQ(Main->ActiveFileName(), Temp / "4.ino");
    Main->CloseActiveTab();
    // Record(2) is 4.ino in the order 6, 5, 4, 3, 2. EXPECT_GE instead of EXPECT_GT allows a
    // reopen within the same time step.
    const TDateTime Before = Record(2)->LastModified();
    Main->OpenRecentEntry(2);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"4.ino", "6.ino", "5.ino", "3.ino", "2.ino"}));
    EXPECT_GE(Record(0)->LastModified(), Before);
    EXPECT_EQ(U8(Record(0)->Caption()), "4.ino");
    EXPECT_EQ(Main->ActiveFileName(), Temp / "4.ino");

    // The same path in other letters counts as the same entry.
    Main->AddRecentFile(AnsiUpperCase(Temp / "2.ino"), ntFileSrc, tkSketches, false);
    EXPECT_EQ(Main->lstRecentFiles->Items()->Count(), 5);
    EXPECT_EQ(Entries()[1], "4.ino");
}

TEST_F(RecentFilesTest, TheListSurvivesARestartToTheSecond) {
    for (const char* Name : {"a.ino", "b.h", "c.txt"})
        Open(Sketch(Name, "x\n"));
    // d.ino is added directly, with a node type, a tab kind and simple coding unlike those of the
    // opened files, so the restart must carry each of them.
    Main->AddRecentFile(Temp / "d.ino", ntFileSrcWithoutLoop, tkExamplesRO, true);
    std::vector<std::string> Times;
    for (int I = 0; I < 4; ++I)
        Times.push_back(U8(DateTimeToStr(Record(I)->LastModified())));
    const std::vector<std::string> Before = Entries();
    // Stop writes the .mru file beside the program; it is read before Start reads it back.
    Stop();
    const std::string Mru = ReadBytes(Beside(".mru"));
    EXPECT_NE(Mru.find("[" + U8(Temp / "d.ino") + "]"), std::string::npos) << Mru;
    EXPECT_NE(Mru.find("IsSimpleCoding=1"), std::string::npos) << Mru;

    Start();
    EXPECT_EQ(Entries(), Before);
    for (int I = 0; I < 4; ++I) {
        ASSERT_NE(Record(I), nullptr);
        EXPECT_EQ(U8(DateTimeToStr(Record(I)->LastModified())), Times[size_t(I)]);
    }
    EXPECT_EQ(Record(0)->NodeType(), ntFileSrcWithoutLoop);
    EXPECT_EQ(Record(0)->TabKind(), tkExamplesRO);
    EXPECT_TRUE(Record(0)->SimpleCoding());
    EXPECT_EQ(U8(Record(0)->Caption()), "d.ino");

    // The info panel of a clicked entry.
    Main->lstRecentFiles->SetItemIndex(1);
    Main->lstRecentFilesClick();
    EXPECT_EQ(Main->edtRecentInfo->Text(), Temp.Dir());
    EXPECT_EQ(U8(Main->lblMruCaption->Caption()), "c.txt");
    EXPECT_EQ(U8(Main->lblModified->Caption()), "Last open: " + Times[1]);
}

TEST_F(RecentFilesTest, AnEntryWithABadTimeIsSkippedNamedAndTheRestKept) {
    // The editor is stopped first, so the next Start reads the hand-written file.
    Stop();
    // Entry b has a time that cannot be read. Entry c carries NodeType 3, and entry d has no
    // LastModified at all yet is still expected to load.
    WriteBeside(".mru", "[/x/a.ino]\nFileName=a.ino\nLastModified=1.2.2020 10:11:12\n"
                        "[/x/b.ino]\nFileName=b.ino\nLastModified=not a time\n"
                        "[/x/c.ino]\nFileName=c.ino\nNodeType=3\n[/x/d.ino]\nFileName=d.ino\n");
    TQuestionScript Script;
    Script.Answer(IDOK);
    Start();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"a.ino", "c.ino", "d.ino"}));
    for (int I = 0; I < 3; ++I)
        ASSERT_NE(Record(I), nullptr) << I;
    // Record(1) is c.ino, since b was skipped.
    EXPECT_EQ(Record(1)->NodeType(), tNodeType(3));
    ASSERT_EQ(Script.Asked().size(), 1u);
    const std::string Said = U8(Script.Last().Text);
    // The one message names the .mru file and quotes the bad entry's section together with its
    // line.
    EXPECT_NE(Said.find(Beside(".mru")), std::string::npos) << Said;
    EXPECT_NE(Said.find("[/x/b.ino] LastModified=not a time"), std::string::npos) << Said;
    EXPECT_EQ(U8(Record(2)->FullPath()), "/x/d.ino"); // the entries after the bad one are whole

    // At exit the good entries are written back.
    Stop();
    const std::string Mru = ReadBytes(Beside(".mru"));
    for (const char* Section : {"[/x/a.ino]", "[/x/c.ino]", "[/x/d.ino]"})
        EXPECT_NE(Mru.find(Section), std::string::npos) << Mru;
    EXPECT_EQ(Mru.find("not a time"), std::string::npos) << Mru;
}

// "Non UTF-8 file ?", asked as a double click on an entry opens it, takes the double click's
// release: the list keeps no hold on the mouse, and the first click into the editor arrives.
TEST_F(RecentFilesTest, TheFirstClickAfterTheQuestionOfADoubleClickedEntryArrives) {
    // The file holds bytes that are not valid UTF-8, so opening it raises the "Non UTF-8 file ?"
    // question.
    const String Latin = Sketch("Latin/Latin.ino", "// Gr\xfc\xdf"
                                                   "e\r\nvoid setup() {}\r\n");
    {
        // The first open raises the question too; this handler answers it. The tab is then closed
        // so that the later open comes from the Recent list.
        TQuestionScript Script;
        Script.SetHandler([](const TQuestion&, TAnswer& A) { A.Result = IDOK; });
        Open(Latin);
        Main->CloseActiveTab();
    }
    ASSERT_EQ(Entries().front(), "Latin.ino");
    Main->Show();
    // Every tab sheet holding the list, from the list up through its parents, is made active so
    // that the list is showing.
    for (TWinControl* W = Main->lstRecentFiles; W; W = W->Parent())
        if (auto* Sheet = dynamic_cast<TTabSheet*>(W)) Sheet->PageControl()->SetActivePage(Sheet);
    ProcessMessages();
    ASSERT_TRUE(Main->lstRecentFiles->Showing());
    const TRect R = Main->lstRecentFiles->ItemRect(0);
    // The point lies 10 pixels into the first item, halfway down its height.
    const TPoint P{R.Left + 10, (R.Top + R.Bottom) / 2};
    TQuestionScript Script;
    Script.Answer(IDOK);
    // The press into the list is what raises the question; the release of the double click then
    // arrives while it is open.
    PressIntoQuestion(Main->lstRecentFiles, P);
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(Script.Last().Caption), "Non UTF-8 file ?");
    ASSERT_EQ(Main->ActiveFileName(), Latin);
    // No window still holds the mouse after the question closes.
    EXPECT_EQ(GetCapture(), HWND(0));
    auto* Code = Main->ActiveEditorForm()->codeedt;
    ASSERT_GE(Code->Lines()->Count(), 2);

    // x is the gutter plus 2, plus four characters, plus 1, which falls just past the fourth
    // character and gives CaretX 5. y is one and a half lines down, inside the second line, which
    // gives CaretY 2.
    SynthClick(Code, TPoint{Code->GutterWidth() + 2 + 4 * Code->CharWidth() + 1, Code->LineHeight() * 3 / 2});
    ProcessMessages();
    EXPECT_EQ(Code->CaretY(), 2);
    EXPECT_EQ(Code->CaretX(), 5);
    EXPECT_TRUE(Code->Focused());
}
