// The editor frame in its tab: files in and out (UTF-8 without a byte-order mark, the question
// about text that is not UTF-8), the sketch's other files, landmarks, marks, bookmarks, the
// closing question and the status bar.

#include "EditorFixture.h"

#include "ide/Editor.h"

#include "editor/CodeEditKeyCmdsEditor.h"
#include "editor/CodeEditOptionsDialog.h"

#include "platform/base/Exceptions.h"

#include "platform/gui/Barrier.h"
#include "platform/gui/SynthInput.h"

#include "support/FileRights.h"
#include "support/GraphicsTestSupport.h"
#include "support/SmallFileSystem.h"

#include <cstring>
#include <sys/stat.h>

namespace {

// Fixture for every test below: after the shared editor fixture is set up it calls Start(), so
// each test begins with it already run.
struct EditorTest : TEditorFixture {
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
    }
};

} // namespace

// Each example source is copied into its own sketch folder, opened, forced through a save and
// compared byte for byte with what was read.
TEST_F(EditorTest, EveryArduinoExampleSavesByteForByteAsItWasRead) {
    const std::vector<std::string> Files = ArduinoExampleSources();
    // Requiring more than 50 files makes the test fail when the examples are absent, instead of
    // passing over an empty list.
    ASSERT_GT(Files.size(), 50u) << "Debian's Arduino examples are missing";
    int N = 0;
    for (const std::string& Original : Files) {
        const std::string Bytes = ReadBytes(Original);
        // The running counter gives each copy its own folder (copy0, copy1, ...). Examples that
        // share a file name cannot overwrite each other.
        const String Copy = Sketch(
            "copy" + std::to_string(N++) + "/" + std::filesystem::path(Original).filename().string(), Bytes);
        TfrmEditor* Editor = Open(Copy);
        ASSERT_NE(Editor, nullptr) << Original;
        ASSERT_GT(Editor->codeedt->Lines()->Count(), 0) << Original;
        // A change marks it; the save really writes.
        Editor->codeedt->SetModified(true);
        // The copy is deleted before the save, so the comparison below can only pass if the save
        // wrote the file anew.
        std::filesystem::remove(StringToUtf8(Copy));
        Main->SaveActiveFile();
        EXPECT_FALSE(Editor->codeedt->Modified()) << Original;
        EXPECT_EQ(ReadBytes(StringToUtf8(Copy)), Bytes) << Original;
        // Each tab is closed before the next example opens, so tabs do not pile up over the loop.
        Main->CloseActiveTab();
    }
}

// Each case opens a file, answers the one question with its own button, and checks the text the
// tab then holds.
TEST_F(EditorTest, TextThatIsNotUtf8AsksAndReloadsUndecoded) {
    const struct {
        const char* Name;
        std::string Bytes;
        int Answer;
        std::vector<std::string> Lines;
    } Cases[] = {
        {"latin1.ino", "// K\xe4se\nvoid setup() {}\n", IDOK, {"// K\xc3\xa4se", "void setup() {}", ""}},
        {"latin1cancel.ino", "// K\xe4se\n", IDCANCEL, {}},
        {"empty.ino", "", IDOK, {}},
    };
    for (const auto& C : Cases) {
        // The script answers the questions raised while it lives and records them. Scoping it to
        // the loop body means each case counts only its own question.
        TQuestionScript Script;
        Script.Answer(C.Answer);
        TfrmEditor* Editor = Open(Sketch(C.Name, C.Bytes));
        ASSERT_EQ(Script.Asked().size(), 1u) << C.Name;
        EXPECT_EQ(U8(Script.Last().Caption), "Non UTF-8 file ?");
        EXPECT_TRUE(Script.Last().Flags & MB_TOPMOST);
        EXPECT_EQ(Script.Last().Text, SEmptyFileQuestion);
        EXPECT_EQ(Script.Last().Icon, mtConfirmation);
        EXPECT_EQ(EditorLines(Editor), C.Lines) << C.Name;
    }
}

// The file opens with a byte-order mark. After an edit and a save, the file must start straight
// with the text, and every non-ASCII character must be written as multi-byte UTF-8.
TEST_F(EditorTest, SavedFilesHaveNoByteOrderMarkAndAreUtf8) {
    const String File = Sketch("bom.ino", "\xEF\xBB\xBF// K\xC3\xA4se\n");
    TfrmEditor* Editor = Open(File);
    Editor->codeedt->Lines()->SetString(0, u"// K\u00e4se \u20ac");
    Editor->codeedt->SetModified(true);
    Main->SaveActiveFile();
    // The save ends the last line with a newline even though the edited line was set without one.
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), "// K\xC3\xA4se \xE2\x82\xAC\n");
}

// Mode 0600 differs from what a fresh file would usually get, so keeping it shows the save copies
// the old mode across.
TEST_F(EditorTest, ASaveReplacesTheSketchWholeAndKeepsItsMode) {
    const String File = Sketch("mode.ino", "void setup() {}\n");
    ::chmod(StringToUtf8(File).c_str(), 0600);
    struct stat Before, After;
    ::stat(StringToUtf8(File).c_str(), &Before);
    TfrmEditor* Editor = Open(File);
    Editor->codeedt->Lines()->SetString(0, u"void loop() {}");
    // SaveFile is called with no SetModified, and the file is still rewritten.
    Editor->SaveFile();
    ::stat(StringToUtf8(File).c_str(), &After);
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), "void loop() {}\n");
    // Masking with 07777 drops the file-type bits and compares only permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(After.st_mode & 07777, 0600u);
    // A new file renamed over the old one, never the old one emptied and rewritten.
    EXPECT_NE(After.st_ino, Before.st_ino);
}

// A 256 KiB file system is mounted and then filled, so the save has no room. Where it cannot be
// mounted, the test is skipped with the reason given.
TEST_F(EditorTest, ASaveOnAFullDiskKeepsTheSketchAndNamesItAndTheReason) {
    TSmallFileSystem Small(Temp.Sys("small"), 256 * 1024);
    if (!Small.Mounted()) GTEST_SKIP() << Small.Reason();
    const String File = Sketch("small/full.ino", "void setup() {}\n");
    TfrmEditor* Editor = Open(File);
    FillFileSystem(Temp.Sys("small"));
    // Each added line is 44 characters plus a newline, so 3000 of them add 135,000 bytes the full
    // disk cannot take.
    for (int I = 0; I < 3000; ++I)
        Editor->codeedt->Lines()->Add(u"// a line that needs more room than there is");
    Editor->codeedt->SetModified(true);
    try {
        Editor->SaveFile();
        // Reaching this line means SaveFile returned normally, which fails the test.
        FAIL() << "saved on a full disk";
    } catch (const Exception& E) {
        // The refusal names the path in quotes followed by the system's text for ENOSPC.
        EXPECT_EQ(U8(E.Message()), "Cannot create file \"" + U8(File) + "\". " + std::strerror(ENOSPC));
    }
    // The sketch on disk still holds its first text: the failed save did not truncate or partly
    // write it.
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), "void setup() {}\n");
    EXPECT_TRUE(Editor->codeedt->Modified()); // nothing claims the text was saved
}

namespace {

// The file's bytes and permission bits, as a save must leave them when it is refused.
struct TOnDisk {
    // The file's whole content as read at the time of the check.
    std::string Bytes;
    // Only the 07777 permission bits, filled in by OnDisk.
    unsigned Mode = 0;
    // The defaulted comparison checks bytes and mode together, so one EXPECT_EQ covers both.
    bool operator==(const TOnDisk&) const = default;
};
// The mode is taken before any change and the owner's read bit is added only for the read, so even
// a mode-0 file can be read. The result holds the mode as it was.
TOnDisk OnDisk(const String& File) {
    struct stat St {};
    ::stat(StringToUtf8(File).c_str(), &St);
    // Read with the owner's read right for a moment: the file itself may refuse it.
    ::chmod(StringToUtf8(File).c_str(), St.st_mode | S_IRUSR);
    TOnDisk D{ReadBytes(StringToUtf8(File)), unsigned(St.st_mode & 07777)};
    ::chmod(StringToUtf8(File).c_str(), St.st_mode & 07777);
    return D;
}

} // namespace

TEST_F(EditorTest, ATabWhoseFileCouldNotBeReadIsNeverSavedOverIt) {
    // The rest runs only when InChildWithoutFileOverride returns true; otherwise the test returns
    // at once.
    if (!InChildWithoutFileOverride()) return;
    Main->Show();
    const String File = Sketch("Secret/Secret.cpp", "int secret = 42; //x\n");
    ::chmod(StringToUtf8(File).c_str(), 0);
    const TOnDisk Before = OnDisk(File);
    // The open throws, yet a tab for the file is left active, marked fhUnreadable.
    EXPECT_THROW(Open(File), EFOpenError);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->FileHold(), TfrmEditor::fhUnreadable);
    // Nothing can be typed there, and a save names the file and leaves it.
    CharMessages(Editor->codeedt, u"x");
    EXPECT_EQ(Editor->codeedt->Lines()->Count(), 0);
    EXPECT_TRUE(Editor->actReadOnly->Checked());
    EXPECT_FALSE(Editor->actReadOnly->Enabled());
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        // Ctrl+S raises exactly one error, naming the file and the reason, and the bytes and mode
        // on disk stay as before.
        SynthKey(Editor->codeedt, 'S', {ssCtrl});
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Text), "Cannot create file \"" + U8(File) +
                                              "\". It could not be read: the tab holds none of its text.");
        EXPECT_EQ(Script.Last().Icon, mtError);
    }
    EXPECT_EQ(OnDisk(File), Before);
    // Closing asks nothing: the window and the tab close, and the file stays.
    EXPECT_TRUE(Main->CanCloseAllEditors());
    Main->Action(u"actFileClose")->Execute();
    // After the close, one page is left in pgEdit, and the file on disk is unchanged.
    EXPECT_EQ(Main->pgEdit->PageCount(), 1);
    EXPECT_EQ(OnDisk(File), Before);
}

// Runs only under the same InChildWithoutFileOverride check as the test above.
TEST_F(EditorTest, TextNotDecodedFromItsFileIsNotSavedOverItUntilTheUserTypes) {
    if (!InChildWithoutFileOverride()) return;
    Main->Show();
    // The file is not valid UTF-8 and uses CRLF line ends.
    const String File = Sketch("Koeln/Koeln.ino", "// Gr\xFC\xDF"
                                                  "e aus K\xF6ln\r\nvoid setup() {}\r\nvoid loop() {}\r\n");
    const TOnDisk Before = OnDisk(File);
    TfrmEditor* Editor = nullptr;
    {
        TQuestionScript Script;
        // Cancelling the question leaves the tab empty and marked fhUndecoded, holding none of the
        // file's text.
        Script.Answer(IDCANCEL); // not opened undecoded
        Editor = Open(File);
        ASSERT_EQ(Script.Asked().size(), 1u);
    }
    ASSERT_NE(Editor, nullptr);
    EXPECT_EQ(Editor->FileHold(), TfrmEditor::fhUndecoded);
    EXPECT_EQ(Editor->codeedt->Lines()->Count(), 0);
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        // A save now is refused with a message giving the UTF-8 reason, and the bytes on disk stay
        // as they were.
        SynthKey(Editor->codeedt, 'S', {ssCtrl});
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Text), "Cannot create file \"" + U8(File) +
                                              "\". It is not UTF-8: the tab holds none of its text.");
    }
    EXPECT_EQ(OnDisk(File), Before);
    // VerifyIfCanClose returns true while the tab holds nothing the user typed.
    EXPECT_TRUE(Editor->VerifyIfCanClose()); // nothing to ask
    // What the user types is the user's text, and saves like any other.
    CharMessages(Editor->codeedt, u"x");
    SynthKey(Editor->codeedt, 'S', {ssCtrl});
    // Once the user types, the tab's text replaces the file whole. The file becomes exactly "x",
    // and none of the earlier bytes or CRLF line ends remain.
    EXPECT_EQ(ReadBytes(StringToUtf8(File)), "x");
    EXPECT_FALSE(Editor->codeedt->Modified());
}

TEST_F(EditorTest, AFileTheUserMayNotWriteIsNotReplacedAndTheTabStaysModified) {
    if (!InChildWithoutFileOverride()) return;
    Main->Show();
    const String File = Sketch("Helper/Helper.h", "// helper\nint helper();\nint helper2();\nint n;\n//\n");
    ::chmod(StringToUtf8(File).c_str(), 0444);
    const TOnDisk Before = OnDisk(File);
    TfrmEditor* Editor = Open(File);
    ASSERT_NE(Editor, nullptr);
    CharMessages(Editor->codeedt, u"// edited");
    // One refusal text serves both the Ctrl+S save and the save reached from closing.
    const std::string Refusal =
        "Cannot create file \"" + U8(File) + "\". " + std::strerror(EACCES) + ": no right to write the file.";
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        SynthKey(Editor->codeedt, 'S', {ssCtrl});
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Text), Refusal);
        EXPECT_EQ(Script.Last().Icon, mtError);
    }
    EXPECT_EQ(OnDisk(File), Before);
    // The tab stays modified, so the edit is not taken as saved.
    EXPECT_TRUE(Editor->codeedt->Modified());
    // Closed with a save, the tab or the window: refused the same way, told by the close itself
    // (whatever runs it), and the tab stays.
    for (const bool Window : {false, true}) {
        TQuestionScript Script;
        // The chained answers are taken in order: IDYES to the save-before-close question, then
        // IDOK to the refusal. That is why two questions are expected.
        Script.Answer(IDYES).Answer(IDOK);
        if (Window)
            Main->Close();
        else
            Main->Action(u"actFileClose")->Execute();
        ASSERT_EQ(Script.Asked().size(), 2u) << Window;
        EXPECT_EQ(U8(Script.Last().Text), Refusal) << Window;
        // Two pages remain, so the tab was not closed, and the window is still visible after the
        // refused save.
        EXPECT_EQ(Main->pgEdit->PageCount(), 2) << Window;
        EXPECT_TRUE(Main->Visible()) << Window;
    }
    EXPECT_EQ(OnDisk(File), Before);
    EXPECT_TRUE(Editor->codeedt->Modified());
}

// Runs only under the InChildWithoutFileOverride check.
TEST_F(EditorTest, ASaveOverAFileChangedOnDiskAsksFirstOnEveryRoad) {
    if (!InChildWithoutFileOverride()) return;
    Main->Show();
    // Another program (another window on the same sketch) saves the file after the tab read it.
    enum TRoad { rdCtrlS, rdBuild, rdCloseTab, rdCloseWindow };
    const struct {
        const char* Name;
        TRoad Road;
    } Roads[] = {{"Ctrl+S", rdCtrlS},
                 {"F9", rdBuild},
                 {"close the tab", rdCloseTab},
                 {"close the window", rdCloseWindow}};
    const String File = Sketch("Twice/Twice.ino", "void setup() {}\n");
    // Each road starts from a fresh open of the original text. Another writer then changes the
    // file behind the tab before the user types.
    for (const auto& R : Roads) {
        SCOPED_TRACE(R.Name);
        // Rewriting first undoes what the previous road's overwrite left in the file.
        WriteBytes(StringToUtf8(File), "void setup() {}\n");
        TfrmEditor* Editor = Open(File);
        ASSERT_NE(Editor, nullptr);
        // This write after the open is what makes the save see the file as changed on disk.
        WriteBytes(StringToUtf8(File), "// A's line\nvoid setup() {}\n");
        CharMessages(Editor->codeedt, u"// B");
        auto Take = [&] {
            switch (R.Road) {
            case rdCtrlS:
                SynthKey(Editor->codeedt, 'S', {ssCtrl});
                break;
            case rdBuild:
                SynthKey(Editor->codeedt, VK_F9);
                break;
            // As a menu or the window's frame runs them: through the layer's exception barrier.
            case rdCloseTab:
                GuiBarrier(Main.get(), [&] { Main->Action(u"actFileClose")->Execute(); });
                break;
            case rdCloseWindow:
                GuiBarrier(Main.get(), [&] { Main->Close(); });
                break;
            }
        };
        {
            // Keep the file: nothing written, the tab (and the window) still there and modified.
            TQuestionScript Script;
            // The close roads first ask whether to save, answered IDYES. The build road first
            // answers IDOK to a configuration question. Each then answers IDNO to the
            // changed-on-disk question.
            if (R.Road == rdCloseTab || R.Road == rdCloseWindow) Script.Answer(IDYES);
            if (R.Road == rdBuild) Script.Answer(IDOK); // the default configuration is made
            Script.Answer(IDNO);
            Take();
            ASSERT_FALSE(Script.Asked().empty());
            // Last() is the changed-on-disk question, whichever road led to it.
            EXPECT_EQ(U8(Script.Last().Caption), "Save file");
            EXPECT_EQ(U8(Script.Last().Text),
                      "The file \"" + U8(File) +
                          "\" has changed on disk since it was read or saved "
                          "here.\r\rDo you want to replace it with the text of the tab?");
            EXPECT_EQ(Script.Last().Icon, mtConfirmation);
            // IDNO is the default, so just pressing Enter keeps the other writer's file.
            EXPECT_EQ(Script.Last().DefaultResult, IDNO);
        }
        // After IDNO the other writer's bytes survive, and the tab, its modified state and the
        // window all remain.
        EXPECT_EQ(ReadBytes(StringToUtf8(File)), "// A's line\nvoid setup() {}\n");
        EXPECT_EQ(Main->ActiveEditorForm(), Editor);
        EXPECT_TRUE(Editor->codeedt->Modified());
        EXPECT_TRUE(Main->Showing());
        if (R.Road == rdCtrlS) {
            // Overwrite: the tab's text; the next save asks nothing.
            TQuestionScript Script;
            // Only the Ctrl+S road also tries IDYES.
            Script.Answer(IDYES);
            Take();
            EXPECT_EQ(ReadBytes(StringToUtf8(File)), "// Bvoid setup() {}\n");
            EXPECT_FALSE(Editor->codeedt->Modified());
            CharMessages(Editor->codeedt, u"x");
            // The overwrite counts as the new read, so this second save asks nothing. The script
            // still holds just the one question from the overwrite.
            Take();
            EXPECT_EQ(Script.Asked().size(), 1u);
            EXPECT_EQ(ReadBytes(StringToUtf8(File)), "// Bxvoid setup() {}\n");
        }
        // Clearing Modified lets CloseActiveTab close without a question before the next road.
        Editor->codeedt->SetModified(false);
        Main->CloseActiveTab();
    }
}

TEST_F(EditorTest, AnotherFileOfTheSketchIsSavedAndReadAsTheTabsOwnFile) {
    // The trailing underscore keeps the name apart from the Main window used throughout.
    const String Main_ = Sketch("s/s.ino", "// main\n");
    // One other file is valid UTF-8; the next one is not.
    const String Utf8 = Sketch("s/utf8.h", "// caf\xC3\xA9\n");
    const String Latin1 = Sketch("s/latin1.h", "// caf\xE9\n");
    TfrmEditor* Editor = Open(Main_);
    TStringList Names, Paths;
    for (const String& P : {Main_, Utf8, Latin1}) {
        Names.Add(ExtractFileName(P));
        Paths.Add(P);
    }
    // Names and Paths are parallel lists: entry i of one matches entry i of the other. Index 1 is
    // utf8.h and index 2 is latin1.h.
    Editor->FillFileList(&Names, &Paths);
    EXPECT_EQ(Editor->lstOtherFiles->Items()->Count(), 3);

    // The modified main file goes out as UTF-8 without a byte-order mark.
    Editor->codeedt->Lines()->SetString(0, u"// m\u00e4in");
    Editor->codeedt->SetModified(true);
    Editor->lstOtherFiles->SetItemIndex(1);
    // Switching files first saves the modified current file, then loads the selected one and
    // clears the modified state.
    Editor->OpenOtherFile();
    EXPECT_EQ(ReadBytes(StringToUtf8(Main_)), "// m\xC3\xA4in\n");
    EXPECT_EQ(U8(Editor->codeedt->Lines()->Strings(0)), "// caf\xC3\xA9");
    EXPECT_EQ(Editor->FileName(), Utf8);
    EXPECT_FALSE(Editor->codeedt->Modified());
    // The tab still names the sketch's main file.
    EXPECT_EQ(Main->ActiveFileName(), Main_);

    // Text that is not UTF-8 asks as opening does.
    TQuestionScript Script;
    Script.Answer(IDOK);
    Editor->lstOtherFiles->SetItemIndex(2);
    // Loading the non-UTF-8 file raises the same question as opening. IDOK gives the undecoded
    // text, which reads the same here as the UTF-8 file's first line.
    Editor->OpenOtherFile();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(U8(Script.Last().Caption), "Non UTF-8 file ?");
    EXPECT_EQ(U8(Editor->codeedt->Lines()->Strings(0)), "// caf\xC3\xA9");

    // No selection: nothing happens.
    Editor->lstOtherFiles->SetItemIndex(-1);
    // With ItemIndex -1 there is no selection, so OpenOtherFile returns without changing the shown
    // file.
    Editor->OpenOtherFile();
    EXPECT_EQ(Editor->FileName(), Latin1);
}

TEST_F(EditorTest, AReadOnlyExampleStaysReadOnlyWhenItsOtherFilesOpen) {
    const String A = Sketch("ro/ro.ino", "// a\n");
    const String B = Sketch("ro/b.h", "// b\n");
    // A file opened as tkExamplesRO is read-only, its read-only action is disabled, and the editor
    // takes the colour checked below.
    TfrmEditor* Editor = Open(A, tkExamplesRO);
    EXPECT_TRUE(Editor->codeedt->ReadOnly());
    EXPECT_FALSE(Editor->actReadOnly->Enabled());
    EXPECT_EQ(Editor->codeedt->Color(), TColor(16119279));
    TStringList Names, Paths;
    Names.Add(u"b.h");
    Paths.Add(B);
    Editor->FillFileList(&Names, &Paths);
    Editor->lstOtherFiles->SetItemIndex(0);
    // Switching to another file of the example keeps the editor read-only.
    Editor->OpenOtherFile();
    EXPECT_EQ(U8(Editor->codeedt->Lines()->Strings(0)), "// b");
    EXPECT_TRUE(Editor->codeedt->ReadOnly());
}

TEST_F(EditorTest, LandmarkJumpsSelectTheFirstOccurrence) {
    TfrmEditor* Editor =
        Open(Sketch("land.ino", "#include <A.h>\n#define X 1\nvoid setup() {}\nvoid loop() {}\n"
                                "void setup() {}\n"));
    // Each case pairs a jump method, called through a member pointer, with the text it must select
    // and that selection's first line.
    const struct {
        void (TfrmEditor::*Jump)();
        std::string Selected;
        int Line;
    } Cases[] = {
        {&TfrmEditor::GotoSetup, "void setup()", 3},
        {&TfrmEditor::GotoLoop, "void loop()", 4},
        {&TfrmEditor::GotoDefines, "#define ", 2},
        {&TfrmEditor::GotoIncludes, "#include ", 1},
    };
    for (const auto& C : Cases) {
        // Wherever the caret is, the first one.
        Editor->codeedt->SetCaretXY({1, 5});
        (Editor->*C.Jump)();
        EXPECT_EQ(U8(Editor->codeedt->SelText()), C.Selected);
        EXPECT_EQ(Editor->codeedt->BlockBegin().Line, C.Line);
    }
    TfrmEditor* Other = Open(Sketch("nosetup.ino", "int a;\n"));
    Other->codeedt->SetCaretXY({3, 1});
    Other->GotoSetup();
    // Without a setup the jump leaves the caret where it was and selects nothing.
    EXPECT_EQ(Other->codeedt->CaretXY(), (TBufferCoord{3, 1}));
    EXPECT_FALSE(Other->codeedt->SelAvail());
}

// A letter whose full upper case is longer ("ß" -> "SS") before the landmark: the Goto action
// (F7 on the editor's bar) still selects the landmark itself, and what is typed next replaces
// only it.
TEST_F(EditorTest, LandmarkJumpsAfterASharpSSelectTheLandmark) {
    TfrmEditor* Editor = Open(Sketch("sharp.ino", "// Stra\xC3\x9F"
                                                  "e \xEF\xAC\x81x\nvoid setup() {}\n"));
    Editor->codeedt->SetCaretXY({1, 2});
    auto* Setup = dynamic_cast<TAction*>(Editor->FindComponent(u"actGotoSetup"));
    ASSERT_NE(Setup, nullptr);
    // The action is looked up by component name, so the case-mapping path the action runs is the
    // one tested.
    Setup->Execute();
    EXPECT_EQ(U8(Editor->codeedt->SelText()), "void setup()");
    CharMessages(Editor->codeedt, u"x");
    // Typing replaces exactly the selected "void setup()" and leaves " {}", so the selection's
    // bounds were right.
    EXPECT_EQ(U8(Editor->codeedt->Lines()->Strings(1)), "x {}");
}

TEST_F(EditorTest, TheFrameCarriesItsEditorOptionsDialog) {
    TfrmEditor* Editor = Open(Sketch("opts.ino", "void setup() {}\n"));
    // The dialog found by component name is the frame's dlgCodeEd field, owned by the frame.
    auto* Dialog = dynamic_cast<TCodeEditOptionsDialog*>(Editor->FindComponent(u"dlgCodeEd"));
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog, Editor->dlgCodeEd);
    EXPECT_EQ(Dialog->Owner(), Editor);
    // Extended strings are off both in the dialog and in the form it carries.
    EXPECT_FALSE(Dialog->UseExtendedStrings());
    EXPECT_FALSE(Dialog->Form()->ExtendedString());
}

TEST_F(EditorTest, GutterClicksClearAndPlaceTheLowestFreeBookmark) {
    // Twelve one-letter lines; line N holds the N-th letter.
    TfrmEditor* Editor = Open(Sketch("bm.ino", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n"));
    TCodeEdit* E = Editor->codeedt;
    for (int N = 0; N <= 3; ++N)
        E->SetBookMark(N, 1, N + 1);
    // The actBM<N> action is enabled only while bookmark N is set: 3 is set, 4 is not.
    auto Action = [&](int N) {
        return dynamic_cast<TAction*>(Editor->FindComponent(Format(u"actBM%d", {N})));
    };
    EXPECT_TRUE(Action(3)->Enabled());
    EXPECT_FALSE(Action(4)->Enabled());
    EXPECT_EQ(U8(Editor->BookmarkButton(3)->Hint()), "[4]:d");

    Editor->GutterClick(4);
    EXPECT_FALSE(E->IsBookmark(3));
    EXPECT_FALSE(Action(3)->Enabled());
    Editor->GutterClick(6);
    int X = 0, Y = 0;
    ASSERT_TRUE(E->GetBookMark(3, X, Y));
    EXPECT_EQ(Y, 6);
    EXPECT_TRUE(Action(3)->Enabled());

    // All ten in use: a click on a free line does nothing.
    for (int N = 4; N <= 9; ++N)
        E->SetBookMark(N, 1, N + 3);
    const int Count = E->Marks()->Count();
    Editor->GutterClick(5);
    EXPECT_EQ(E->Marks()->Count(), Count);
    TCodeEditMarks OnLine5{};
    E->Marks()->GetMarksForLine(5, OnLine5);
    EXPECT_EQ(OnLine5[0], nullptr);

    TStringList Entries;
    Editor->FillBookmarkList(&Entries);
    ASSERT_GE(Entries.Count(), 1);
    EXPECT_EQ(U8(Entries.Strings(0)), "0/[1]:a");
}

TEST_F(EditorTest, ErrorMarksReplaceEachOtherAndLeaveBookmarks) {
    TfrmEditor* Editor = Open(Sketch("marks.ino", "a\nb\nc\n"));
    TCodeEdit* E = Editor->codeedt;
    E->SetBookMark(0, 1, 1);
    E->SetCaretXY({1, 2});
    Editor->PlaceGutterMark(mtRedLine);
    E->SetCaretXY({1, 3});
    Editor->PlaceGutterMark(mtGreenLine);
    int Errors = 0;
    for (int I = 0; I < E->Marks()->Count(); ++I)
        if (!E->Marks()->Items(I)->IsBookmark()) {
            ++Errors;
            EXPECT_EQ(E->Marks()->Items(I)->Line(), 3);
            EXPECT_EQ(E->Marks()->Items(I)->ImageIndex(), 30);
        }
    EXPECT_EQ(Errors, 1);
    Editor->PlaceMark();
    // ClearMarks removes the mark PlaceMark just added but keeps the bookmark.
    Editor->ClearMarks();
    ASSERT_EQ(E->Marks()->Count(), 1);
    EXPECT_TRUE(E->Marks()->Items(0)->IsBookmark());
}

TEST_F(EditorTest, MarksStandInTheGutterLeftOfTheNumbersAndAnErrorIsRed) {
    std::string Text;
    for (int I = 1; I <= 20; ++I)
        Text += "line " + std::to_string(I) + "\n";
    TfrmEditor* Editor = Open(Sketch("gutter.ino", Text));
    TCodeEdit* E = Editor->codeedt;
    Main->Show();
    E->SetTopLine(1);
    const int Row = E->LineHeight();
    auto Gutter = [&] { return GrabControl(E); };
    const auto Clean = Gutter();
    // The cells of the numbers: from where the widest number starts to the gutter's border.
    const TRect Numbers(E->Gutter()->LeftOffset(), 0, E->GutterWidth() - 2, E->ClientHeight());
    // Builds a string of every pixel value in a line's number cells. Two equal strings mean those
    // cells were drawn the same.
    auto Cells = [&](TBitmap& B, int Line) {
        std::string All;
        for (int Y = (Line - 1) * Row; Y < Line * Row; ++Y)
            for (int X = Numbers.Left; X < Numbers.Right; ++X)
                All += std::to_string(PixelOf(B, X, Y)) + ",";
        return All;
    };
    ASSERT_NE(Cells(*Clean, 11), Cells(*Clean, 12)) << "the numbers are drawn";
    // An error on line 11 beside bookmark 1, a jump to line 12, bookmark 2 on line 13.
    E->SetBookMark(1, 1, 11);
    E->SetBookMark(2, 1, 13);
    E->SetCaretXY({1, 11});
    Editor->PlaceMark();
    const auto WithError = Gutter();
    E->SetCaretXY({1, 12});
    Editor->PlaceGutterMark(mtRedLine);
    const auto WithJump = Gutter();
    for (int Line : {11, 12, 13}) {
        // Marks may not touch the number cells on any of the three lines.
        EXPECT_EQ(Cells(*WithError, Line), Cells(*Clean, Line)) << "the number of line " << Line;
        EXPECT_EQ(Cells(*WithJump, Line), Cells(*Clean, Line)) << "the number of line " << Line;
    }
    // The error mark reads as an error: red, not the green of the other marks.
    auto Reddish = [&](TBitmap& B, int Line) {
        int N = 0;
        for (int Y = (Line - 1) * Row; Y < Line * Row; ++Y)
            for (int X = 0; X < Numbers.Left; ++X) {
                const TColorRef C = RgbOf(B, X, Y);
                N += GetRValue(C) > 180 && GetGValue(C) < 90 && GetBValue(C) < 90;
            }
        return N;
    };
    EXPECT_GT(Reddish(*WithError, 11), 40);
    EXPECT_EQ(Reddish(*Clean, 11), 0);
    EXPECT_GT(Reddish(*WithJump, 12), 10);
    // The shots are saved as PNG files in Temp.
    GrabToPng(WithError.get(), Temp, "gutter-error-mark.png");
    GrabToPng(WithJump.get(), Temp, "gutter-jump-mark.png");
}

TEST_F(EditorTest, ClosingAModifiedFrameAsksAndSavesOnYes) {
    const String File = Sketch("close.ino", "a\n");
    const struct {
        int Answer;
        bool CanClose;
        std::string Saved;
    } Cases[] = {{IDYES, true, "b\n"}, {IDNO, true, "a\n"}, {IDCANCEL, false, "a\n"}};
    for (const auto& C : Cases) {
        // Each case begins from the same file on disk.
        WriteBytes(StringToUtf8(File), "a\n");
        TfrmEditor* Editor = Open(File);
        Editor->codeedt->Lines()->SetString(0, u"b");
        Editor->codeedt->SetModified(true);
        TQuestionScript Script;
        Script.Answer(C.Answer);
        EXPECT_EQ(Editor->VerifyIfCanClose(), C.CanClose);
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Caption), "Close form");
        EXPECT_TRUE(Script.Last().Flags & MB_TOPMOST);
        EXPECT_EQ(U8(Script.Last().Text),
                  "The text in the \"" + U8(File) +
                      "\" file has changed.\r\n\r\nDo you want to save the modifications?");
        // The close question defaults to IDCANCEL, keeping the tab open.
        EXPECT_EQ(Script.Last().DefaultResult, IDCANCEL);
        EXPECT_EQ(ReadBytes(StringToUtf8(File)), C.Saved);
        // Clearing Modified lets the tab close without another question.
        Editor->codeedt->SetModified(false);
        Main->CloseActiveTab();
    }
    // Unmodified: no question.
    EXPECT_TRUE(Open(File)->VerifyIfCanClose());
}

TEST_F(EditorTest, StatusBarShowsCaretModifiedAndMode) {
    TfrmEditor* Editor = Open(Sketch("status.ino", "abc\ndef\n"));
    Editor->codeedt->SetCaretXY({3, 2});
    Editor->UpdateStatusBar();
    auto Panel = [&](int I) { return U8(Editor->StatusBar->Panels()->Items(I)->Text()); };
    EXPECT_EQ(Panel(0), "      2:  3 ");
    EXPECT_EQ(Panel(1), "");
    EXPECT_EQ(Panel(2), "Insert");
    Editor->codeedt->SetModified(true);
    Editor->codeedt->SetInsertMode(false);
    Editor->UpdateStatusBar();
    EXPECT_EQ(Panel(1), "Modified");
    EXPECT_EQ(Panel(2), "Overwrite");
    Editor->SetReadOnlyMode(true);
    Editor->UpdateStatusBar();
    // Read-only mode takes the panel over from overwrite mode.
    EXPECT_EQ(Panel(2), "Read Only");
}

TEST_F(EditorTest, SetupLoopAndFunctionHeadsGetTheirLineColours) {
    TfrmEditor* Editor = Open(Sketch("colours.ino", "void setup() {\nvoid loop() {\nint f(int a)\nx = 1;\n"));
    const struct {
        int Line;
        bool Special;
        TColor BG;
    } Cases[] = {{1, true, 6022397}, {2, true, 4248317}, {3, true, 12319735}, {4, false, clNone}};
    for (const auto& C : Cases) {
        bool Special = false;
        TColor FG = clNone, BG = clNone;
        // The handler is called directly with the line number and fills in the flag and colours.
        Editor->codeedt->OnSpecialLineColors(Editor->codeedt, C.Line, Special, FG, BG);
        EXPECT_EQ(Special, C.Special) << C.Line;
        EXPECT_EQ(BG, C.BG) << C.Line;
        // No case sets a foreground colour.
        EXPECT_EQ(FG, clNone);
    }
}

TEST_F(EditorTest, PlaceholderJumpTakesTheFirstBarFromTheCaretLineDown) {
    TfrmEditor* Editor = Open(Sketch("ph.ino", "a|b\nc\nd|e|f\n"));
    TCodeEdit* E = Editor->codeedt;
    E->SetCaretXY({1, 2});
    EXPECT_TRUE(Editor->FindNextPlaceholder());
    EXPECT_EQ(E->CaretXY(), (TBufferCoord{2, 3}));
    EXPECT_EQ(U8(E->Lines()->Strings(2)), "de|f");
    // Limited to lines that hold none: nothing happens.
    E->SetCaretXY({1, 1});
    E->Lines()->SetString(0, u"ab");
    EXPECT_FALSE(Editor->FindNextPlaceholder(2));
    EXPECT_EQ(E->CaretXY(), (TBufferCoord{1, 1}));
    EXPECT_EQ(U8(E->Lines()->Strings(2)), "de|f");
}

TEST_F(EditorTest, EveryTabColoursItsTextWithTheSketchHighlighter) {
    TfrmEditor* Editor = Open(
        Sketch("hl/hl.ino", "#include <Servo.h>\n// note\nint x = 'a'; pinMode(3, \"s\"); while (x) {}\n"));
    TCodeEdit* E = Editor->codeedt;
    // The tab's highlighter is the shared codeArduino instance on frmDM.
    ASSERT_EQ(E->Highlighter(), frmDM->codeArduino);
    const struct {
        // Each case looks up a token at a coordinate (char, line) and checks which attribute it
        // gets and that attribute's foreground colour.
        TBufferCoord At;
        std::string Token;
        TCodeHighlighterAttributes* Attri;
        TColor Foreground;
    } Cases[] = {
        {{3, 2}, "// note", frmDM->codeArduino->CommentAttri(), TColor(0x004000)},
        {{3, 1}, "#include <Servo.h>", frmDM->codeArduino->DirecAttri(), clBlue},
        {{16, 3}, "pinMode", frmDM->codeArduino->ArduinoAttri(), clBlue},
        {{33, 3}, "while", frmDM->codeArduino->KeyAttri(), clRed},
        {{27, 3}, "\"s\"", frmDM->codeArduino->StringAttri(), clFuchsia},
        {{10, 3}, "'a'", frmDM->codeArduino->CharAttri(), TColor(0x027AE8)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Token);
        String Token;
        TCodeHighlighterAttributes* Attri = nullptr;
        ASSERT_TRUE(E->GetHighlighterAttriAtRowCol(C.At, Token, Attri));
        EXPECT_EQ(U8(Token), C.Token);
        EXPECT_EQ(Attri, C.Attri);
        EXPECT_EQ(Attri->Foreground(), C.Foreground);
    }
    EXPECT_EQ(frmDM->codeArduino->DirecAttri()->Background(), TColor(0xFEFFE8));
    EXPECT_TRUE(frmDM->codeArduino->InvalidAttri()->Style().Contains(fsUnderline));
    // The Arduino keyword list holds 108 entries.
    EXPECT_EQ(frmDM->codeArduino->ArduinoKeywords()->Count(), 108);
    // These check the C highlighter's colours.
    EXPECT_EQ(frmDM->CodeHiLitC->CommentAttri()->Foreground(), clTeal);
    EXPECT_EQ(frmDM->CodeHiLitC->IdentifierAttri()->Foreground(), clBlue);
    EXPECT_EQ(frmDM->CodeHiLitC->KeyAttri()->Foreground(), TColor(0x8000FF));
    EXPECT_EQ(frmDM->CodeHiLitC->StringAttri()->Foreground(), TColor(0xC08080));
}

TEST_F(EditorTest, AClickInTheGutterTogglesABookmarkOnThatLine) {
    Main->Show();
    ProcessMessages();
    TfrmEditor* Editor = Open(Sketch("gc/gc.ino", "a\nb\nc\nd\n"));
    ProcessMessages();
    TCodeEdit* E = Editor->codeedt;
    // x=4 is inside the gutter; y is the middle of the third row. For a line height of 16 that is
    // y=40, in rows 32 to 47.
    const TPoint OnLine3{4, 2 * E->LineHeight() + E->LineHeight() / 2};
    ClickMessages(E, OnLine3);
    int X = 0, Y = 0;
    ASSERT_TRUE(E->GetBookMark(0, X, Y));
    EXPECT_EQ(Y, 3);
    ClickMessages(E, OnLine3);
    EXPECT_FALSE(E->IsBookmark(0));
}

TEST_F(EditorTest, CtrlSpaceCompletesATemplateAndCtrlTabGoesToItsNextPlace) {
    // The template "fl" expands to two lines with two "|" places.
    WriteBeside(".templates", "[fl|two places]\nfor (|; |) {\n}\n");
    Main->Show();
    ProcessMessages();
    TfrmEditor* Editor = Open(Sketch("ac/ac.ino", "  fl\n"));
    ProcessMessages();
    TCodeEdit* E = Editor->codeedt;
    E->SetFocus();
    E->SetCaretXY({5, 1});
    KeyMessages(E, VK_SPACE, {ssCtrl});
    // Expansion keeps the line's indent and removes the first bar. The caret lands there at column
    // 8, after the 7 characters "  for (". The closing brace is indented to match.
    EXPECT_EQ(U8(E->Lines()->Strings(0)), "  for (; |) {");
    EXPECT_EQ(E->CaretXY(), (TBufferCoord{8, 1}));
    E->SetCaretXY({1, 1});
    // Ctrl+Tab finds the remaining bar even with the caret at column 1. It removes the bar and
    // puts the caret at column 10, after "  for (; ".
    KeyMessages(E, VK_TAB, {ssCtrl});
    EXPECT_EQ(U8(E->Lines()->Strings(0)), "  for (; ) {");
    EXPECT_EQ(E->CaretXY(), (TBufferCoord{10, 1}));
    // Without a word before the caret, Ctrl+Space changes nothing.
    E->SetCaretXY({1, 2});
    KeyMessages(E, VK_SPACE, {ssCtrl});
    EXPECT_EQ(U8(E->Lines()->Strings(1)), "  }");
}

TEST_F(EditorTest, TheBracketAtTheCaretAndItsPartnerAreHighlightedOutsideStrings) {
    Main->Show();
    ProcessMessages();
    TfrmEditor* Editor = Open(Sketch("br/br.ino", "f(a);\ns = \"(x)\";\n"));
    ProcessMessages();
    TCodeEdit* E = Editor->codeedt;
    // How many pixels of the character cell show the bracket background.
    auto Marked = [E](TBitmap& B, int Col, int Line) {
        const TPoint P = E->RowColumnToPixels(E->BufferToDisplayPos({Col, Line}));
        int N = 0;
        for (int X = P.X; X < P.X + E->CharWidth(); ++X)
            for (int Y = P.Y; Y < P.Y + E->LineHeight(); ++Y)
                if (PixelOf(B, X, Y) == TColor(65535)) ++N;
        return N;
    };
    const struct {
        TBufferCoord Caret;
        TBufferCoord Brackets[2];
        bool Highlighted;
    } Cases[] = {
        {{4, 1}, {{2, 1}, {4, 1}}, true},  // at the closing one
        {{3, 1}, {{2, 1}, {4, 1}}, true},  // just after the opening one
        {{7, 2}, {{6, 2}, {8, 2}}, false}, // inside a string
        {{1, 2}, {{2, 1}, {4, 1}}, false}, // no bracket near the caret
    };
    for (const auto& C : Cases) {
        // The trace tag is Char*10+Line, e.g. 41 for caret (4,1).
        SCOPED_TRACE(C.Caret.Char * 10 + C.Caret.Line);
        E->SetCaretXY(C.Caret);
        // Repainting before the grab makes the shot show the brackets for the new caret.
        E->Invalidate();
        ProcessMessages();
        auto Shot = GrabControl(E);
        for (const TBufferCoord& B : C.Brackets)
            EXPECT_EQ(Marked(*Shot, B.Char, B.Line) > 0, C.Highlighted);
    }
}

TEST_F(EditorTest, HotkeysAssignmentsShowTheControlsBindingsReadOnly) {
    TfrmEditor* Editor = Open(Sketch("keys.ino", "void setup() {}\n"));
    Editor->codeedt->Keystrokes()->Add()->SetCommand(ecCut); // a binding without keys
    const int Count = Editor->codeedt->Keystrokes()->Count();
    TQuestionScript Script;
    // The answer runs while the modal viewer is open. It checks that every editing button and both
    // labels are hidden and only OK is shown, then closes with mrOk.
    Script.Answer([&](const TQuestion& Q, TAnswer& A) {
        auto* Viewer = dynamic_cast<TCodeEditKeystrokesEditorForm*>(Q.Form);
        ASSERT_NE(Viewer, nullptr);
        EXPECT_EQ(Viewer->Caption(), u"Hotkeys assignments");
        for (TControl* C : std::initializer_list<TControl*>{
                 Viewer->btnAdd, Viewer->btnEdit, Viewer->btnDelete, Viewer->btnClear, Viewer->btnReset,
                 Viewer->btnCancel, Viewer->Label1, Viewer->Label2})
            EXPECT_FALSE(C->Visible()) << U8(C->Name());
        EXPECT_TRUE(Viewer->btnOK->Visible());
        TListItems* Rows = Viewer->KeyCmdList->Items();
        ASSERT_EQ(Rows->Count(), Count);
        EXPECT_EQ(Rows->Item(Count - 1)->Caption(), u"ecCut");
        EXPECT_EQ(Rows->Item(Count - 1)->SubItems()->Strings(0), u"<none>");
        A.Result = mrOk;
    });
    dynamic_cast<TAction*>(Editor->FindComponent(u"actShowHotkeys"))->Execute();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Script.Asked()[0].Kind, qkShowModal);
    // The binding count is unchanged after the viewer closes.
    EXPECT_EQ(Editor->codeedt->Keystrokes()->Count(), Count);
}

// An editor tab groups no undo: typed text goes back one character at each Ctrl+Z, and comes
// again one at each Shift+Ctrl+Z.
TEST_F(EditorTest, TypingIsUndoneOneCharacterAtATime) {
    Main->Show();
    ProcessMessages();
    TfrmEditor* Editor = Open(Sketch("undo/undo.ino", "\n"));
    ProcessMessages();
    TCodeEdit* E = Editor->codeedt;
    E->SetFocus();
    E->SetCaretXY({1, 1});
    for (Word Key : {Word('A'), Word('B'), Word('C'), Word(VK_SPACE), Word('D')})
        KeyMessages(E, Key, {ssShift});
    ASSERT_EQ(U8(E->Lines()->Strings(0)), "ABC D");
    // Each Ctrl+Z removes one character, the space included, until the line is empty.
    for (const char* Left : {"ABC ", "ABC", "AB", "A", ""}) {
        KeyMessages(E, 'Z', {ssCtrl});
        EXPECT_EQ(U8(E->Lines()->Strings(0)), Left);
    }
    // One Shift+Ctrl+Z brings back only the first character.
    KeyMessages(E, 'Z', {ssCtrl, ssShift});
    EXPECT_EQ(U8(E->Lines()->Strings(0)), "A");
}

TEST_F(EditorTest, TheTabShowsItsTextModifiedAndSavedOnEveryRoad) {
    Main->Show();
    const String Sketch_ = Sketch("Look/Look.ino", "void setup() {}\n");
    const String Other = Sketch("Look/other.h", "// other\n");
    TfrmEditor* Editor = Open(Sketch_);
    ASSERT_NE(Editor, nullptr);
    TStringList Names, Paths;
    Names.Add(u"other.h");
    Paths.Add(Other);
    Editor->FillFileList(&Names, &Paths);
    ProcessMessages();
    // The modified look each time the tab row draws the tab.
    std::vector<bool> Drawn;
    // The original handler is kept so it still draws each tab, and so it can be put back at the
    // end.
    auto DrawTab = Main->pgEdit->OnDrawTab;
    Main->pgEdit->OnDrawTab = [&](TCustomTabControl* Sender, int TabIndex, const TRect& R, bool Active) {
        // Records the modified state each time tab 1, this editor's tab, is drawn.
        if (TabIndex == 1) Drawn.push_back(Editor->codeedt->Modified());
        DrawTab(Sender, TabIndex, R, Active);
    };
    const struct {
        const char* Step;
        std::function<void()> Take;
        bool Modified;
    } Steps[] = {
        {"typed", [&] { CharMessages(Editor->codeedt, u"x"); }, true},
        {"saved by picking another file",
         [&] {
             // Clicking just inside item 0 picks other.h. Picking saves the typed text, which
             // clears the modified state.
             SynthClick(Editor->lstOtherFiles, TPoint{Editor->lstOtherFiles->ItemRect(0).Left + 4,
                                                      Editor->lstOtherFiles->ItemRect(0).Top + 3});
         },
         false},
        {"typed again", [&] { CharMessages(Editor->codeedt, u"y"); }, true},
        {"saved with Ctrl+S", [&] { SynthKey(Editor->codeedt, 'S', {ssCtrl}); }, false},
    };
    for (const auto& S : Steps) {
        SCOPED_TRACE(S.Step);
        Drawn.clear();
        S.Take();
        ASSERT_EQ(Editor->codeedt->Modified(), S.Modified);
        // Waits for at least one redraw after the step; the last one must show the step's modified
        // state.
        ASSERT_TRUE(WaitUntil([&] { return !Drawn.empty(); }));
        EXPECT_EQ(Drawn.back(), S.Modified);
    }
    // "x" went into the sketch before the switch; "y" was typed into other.h and saved by Ctrl+S.
    EXPECT_EQ(ReadBytes(StringToUtf8(Sketch_)), "xvoid setup() {}\n");
    EXPECT_EQ(ReadBytes(StringToUtf8(Other)), "y// other\n");
    Main->pgEdit->OnDrawTab = DrawTab;
}
