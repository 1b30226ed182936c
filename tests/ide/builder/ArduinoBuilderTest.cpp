// Verify and upload through Debian's real Arduino builder on real sketches: Blink and a sketch in
// a folder whose path holds blanks, quotes and "$" build with "Compilation OK" and the builder's
// own flash and RAM figures, two errors are listed with their places and marks, and an upload to
// a pseudo-terminal that never answers is reported as failed with the builder's messages.
// The builder builds with Debian's stock AVR core, as a user's does; its home and sketchbook are
// the test's own (support/ArduinoBuilderHome.h).

#include "../EditorFixture.h"

#include "support/ArduinoBuilderHome.h"
#include "support/PtyPair.h"
#include "support/StdRegex.h"

#include "platform/base/Files.h"
#include "platform/gui/ActnList.h"
#include "serial/TermQz.h"

#include <fstream>

namespace {

struct ArduinoBuilderTest : TEditorFixture {
    std::string Sketchbook;

    void SetUp() override {
        ASSERT_TRUE(InPrivateNetwork()) << "the builder runs only in a private network namespace";
        TEditorFixture::SetUp();
        // The files beside the program are named after this program.
        WriteBytes(Beside(".templates"), TemplatesText);
        Sketchbook = Temp.Sys("sketch book");
        // The builder's own settings go to the test's home.
        MakeBuilderHome(Sketchbook);
        std::filesystem::create_directories(StringToUtf8(Program / "Temp"));
        WriteBytes(Beside(".prj"), "ArduinoType = uno\r\nComPort=7\r\n");
        Start();
        Options->edPathToArduino->SetText(Utf8ToString(ArduinoFolder));
        Options->edPathToProjects->SetText(Utf8ToString(Sketchbook));
        Main->Show();
        ProcessMessages();
    }

    // A sketch in the sketchbook with its configuration, open in a tab.
    String OpenSketch(const std::string& Folder, const std::string& Text, const std::string& Config) {
        const std::string Dir = Sketchbook + "/" + Folder;
        std::filesystem::create_directories(Dir);
        WriteBytes(Dir + "/Morvane.prj", Config);
        const std::string File = Dir + "/" + std::filesystem::path(Folder).filename().string() + ".ino";
        WriteBytes(File, Text);
        Open(Utf8ToString(File));
        return Utf8ToString(File);
    }

    std::vector<std::string> Entries() {
        std::vector<std::string> Out;
        TListBox* L = Main->ActiveErrorList();
        for (int I = 0; I < L->Items()->Count(); ++I)
            Out.push_back(U8(L->Items()->Strings(I)));
        return Out;
    }
    std::string Log(const char16_t* Name) { return ReadBytes(StringToUtf8(Program / "Temp/") + U8(Name)); }
    std::vector<std::string> LogLines(const char16_t* Name) {
        std::vector<std::string> Lines;
        std::istringstream In(Log(Name));
        for (std::string L; std::getline(In, L);)
            Lines.push_back(L);
        return Lines;
    }

    // The success entries for the figures the builder printed in its normal log.
    std::vector<std::string> OkEntries() {
        std::smatch M;
        const std::string Normal = Log(u"Normal.log");
        std::vector<std::string> Out = {"Compilation OK"};
        static const std::regex Flash(R"(Sketch uses (\d+) bytes .*Maximum is (\d+) bytes\.)");
        static const std::regex Ram(R"(Global variables use (\d+) bytes .*Maximum is (\d+) bytes\.)");
        if (std::regex_search(Normal, M, Flash))
            Out.push_back("FLASH: used " + M[1].str() + " of " + M[2].str() + " bytes");
        if (std::regex_search(Normal, M, Ram))
            Out.push_back("RAM:   used " + M[1].str() + " of " + M[2].str() + " bytes");
        return Out;
    }
};

// The board and processor of the default configuration: the uno has no processor menu, and the
// build leaves the processor out rather than have the builder refuse it.
const char* const Uno = "ArduinoType=uno\r\nCPU=atmega328\r\nComPort=7\r\nBaudRate=9600\r\n";

} // namespace

TEST_F(ArduinoBuilderTest, VerifiesBlinkAndASketchInAFolderWithBlanksQuotesAndDollars) {
    OpenSketch("Blink", ReadBytes(ArduinoFolder + "/examples/01.Basics/Blink/Blink.ino"), Uno);
    // F9 as the user presses it.
    KeyMessages(Main->ActiveEditorForm()->codeedt, VK_F9);
    const std::vector<std::string> Ok = OkEntries();
    ASSERT_EQ(Ok.size(), 3u) << Log(u"Normal.log");
    EXPECT_EQ(Ok[2], "RAM:   used 9 of 2048 bytes");
    EXPECT_EQ(Entries(), Ok) << Log(u"Errors.log");
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(0xFFFFFF));
    // The builder's error output of a good run is its progress lines and nothing else.
    const std::vector<std::string> Progress = LogLines(u"Errors.log");
    for (const std::string& L : Progress)
        EXPECT_TRUE(TfrmMain::IsBuilderProgressLine(Utf8ToString(L))) << L;
    for (const char* Line :
         {"Loading configuration...", "Initializing packages...", "Preparing boards...", "Verifying..."})
        EXPECT_NE(std::find(Progress.begin(), Progress.end(), Line), Progress.end()) << Line;
    EXPECT_EQ(Progress.front().rfind("Picked up ", 0), 0u);
    // The core is the stock one of the Arduino folder, and its C++ got the definition it lacks.
    const std::string Normal = Log(u"Normal.log");
    const size_t WString =
        Normal.find("\"" + ArduinoFolder + "/hardware/arduino/avr/cores/arduino/WString.cpp\" -o");
    ASSERT_NE(WString, std::string::npos) << Normal;
    const size_t LineStart = Normal.rfind('\n', WString) + 1;
    EXPECT_NE(Normal.substr(LineStart, WString - LineStart).find(" -DDECIMAL_DIG=__DECIMAL_DIG__ "),
              std::string::npos);

    const String Strange = OpenSketch("a b $HOME `id` \"dq\" 'sq' \xC3\xB1\xC3\xA9/Blink",
                                      ReadBytes(ArduinoFolder + "/examples/01.Basics/Blink/Blink.ino"), Uno);
    Main->Action(u"actArduinoCompile")->Execute();
    EXPECT_EQ(Entries(), OkEntries()) << Log(u"Errors.log");
    EXPECT_EQ(OkEntries().size(), 3u);
    // The builder saw the path as it is.
    EXPECT_NE(Log(u"Normal.log").find(U8(ExtractFilePath(Strange))), std::string::npos);
}

TEST_F(ArduinoBuilderTest, AGoodBuildThatSaysMoreIsOkWithItsOtherLinesAsNotes) {
    // A library that claims another architecture: the builder warns on its error output and
    // builds all the same.
    const std::string Library = Sketchbook + "/libraries/Claims";
    std::filesystem::create_directories(Library + "/src");
    WriteBytes(
        Library + "/library.properties",
        "name=Claims\nversion=1.0.0\nauthor=Test\nmaintainer=Test\nsentence=Claims.\nparagraph=Claims.\n"
        "category=Other\nurl=http://example.invalid\narchitectures=sam\n");
    WriteBytes(Library + "/src/Claims.h", "#pragma once\ninline int claimed() { return 3; }\n");
    OpenSketch("Claiming",
               "#include <Claims.h>\nvoid setup() {\n  pinMode(claimed(), OUTPUT);\n}\n\nvoid loop() {\n}\n",
               Uno);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    KeyMessages(Editor->codeedt, VK_F9);
    const std::vector<std::string> Ok = OkEntries();
    ASSERT_EQ(Ok.size(), 3u) << Log(u"Normal.log") << Log(u"Errors.log");
    const std::vector<std::string> Got = Entries();
    ASSERT_GT(Got.size(), 3u) << Log(u"Errors.log");
    EXPECT_EQ(std::vector<std::string>(Got.begin(), Got.begin() + 3), Ok);
    // Each further entry is a line of the error output that is not a progress line.
    const std::vector<std::string> Raw = LogLines(u"Errors.log");
    bool Claims = false;
    for (size_t I = 3; I < Got.size(); ++I) {
        EXPECT_NE(std::find(Raw.begin(), Raw.end(), Got[I]), Raw.end()) << Got[I];
        EXPECT_FALSE(TfrmMain::IsBuilderProgressLine(Utf8ToString(Got[I]))) << Got[I];
        Claims = Claims || Got[I].find("claims to run on") != std::string::npos;
    }
    EXPECT_TRUE(Claims) << Log(u"Errors.log");
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(0xFFFFFF));
    EXPECT_EQ(Editor->codeedt->Marks()->Count(), 0);
}

// The user's own extra flags in the builder's preferences reach the compiles with the definition
// after them, and with every warning on, nothing is said about it: the compiler's own header
// defines the name again without a word. A byte of another encoding in another key of the file
// changes none of it.
TEST_F(ArduinoBuilderTest, TheUsersOwnFlagsAndWarningsStandWithTheDefinition) {
    const std::string Preferences = std::string(std::getenv("HOME")) + "/.arduino15/preferences.txt";
    const std::string Own = ReadBytes(Preferences) +
                            "last.sketch.note=/home/jos\xE9/Arduino\ncompiler.warning_level=all\n"
                            "compiler.cpp.extra_flags=-DUSER_FLAG=7\n";
    WriteBytes(Preferences, Own);
    OpenSketch("Flags",
               "#include <float.h>\n#if USER_FLAG != 7\n#error the user's flag is missing\n#endif\n"
               "String Text(1.25f, DECIMAL_DIG);\nvoid setup() {\n  Serial.begin(9600);\n  "
               "Serial.println(Text);\n}\n\n"
               "void loop() {\n}\n",
               Uno);
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    ASSERT_FALSE(Got.empty());
    EXPECT_EQ(Got.front(), "Compilation OK") << Log(u"Errors.log");
    EXPECT_EQ(Log(u"Errors.log").find("DECIMAL_DIG"), std::string::npos) << Log(u"Errors.log");
    const std::string Normal = Log(u"Normal.log");
    EXPECT_NE(Normal.find(" -Wall -Wextra "), std::string::npos);
    EXPECT_NE(Normal.find(" -DUSER_FLAG=7 -DDECIMAL_DIG=__DECIMAL_DIG__ "), std::string::npos);
    // The user's preferences are theirs as they were.
    EXPECT_EQ(ReadBytes(Preferences), Own);
}

// Every builder a test starts keeps to the test's own home: its preferences there are the ones it
// reads, and nothing goes to the home of the user's entry, which the builders of tests that run at
// once would share (on a fresh machine they raced to make its settings folder, and one lost).
TEST(ArduinoBuilderHome, TheBuilderKeepsToTheTestsHome) {
    ASSERT_TRUE(InPrivateNetwork());
    TTempFolder T;
    MakeBuilderHome(T.Sys("sketchbook"));
    const std::string Preferences = std::string(std::getenv("HOME")) + "/.arduino15/preferences.txt";
    WriteBytes(Preferences, ReadBytes(Preferences) + "morvane.test.home=" + T.Path() + "\n");
    const TChildRun Run = RunProgram({"arduino", "--get-pref", "morvane.test.home"});
    EXPECT_TRUE(Run.Succeeded);
    EXPECT_EQ(Run.Output, T.Path() + "\n");
}

TEST_F(ArduinoBuilderTest, TwoErrorsAreListedWithTheirPlacesAndMarks) {
    OpenSketch("Broken",
               "void setup() {\n  int a = undefinedThing;\n}\n\nvoid loop() {\n  otherMissing(3);\n}\n", Uno);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    std::vector<std::string> Errors;
    for (const std::string& E : Got)
        if (std::regex_match(E, std::regex(R"(\d+/\d+: .*)"))) Errors.push_back(E);
    EXPECT_EQ(Errors, (std::vector<std::string>{"2/11: \xE2\x80\x98undefinedThing\xE2\x80\x99 was not "
                                                "declared in this scope (in function: void setup())",
                                                "6/17: \xE2\x80\x98otherMissing\xE2\x80\x99 was not declared "
                                                "in this scope (in function: void loop())"}))
        << Log(u"Errors.log");
    EXPECT_EQ(Got.back(), "The Arduino builder failed (exit code 1).");
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(14803455));
    std::vector<int> Marks;
    for (int I = 0; I < Editor->codeedt->Marks()->Count(); ++I)
        Marks.push_back(Editor->codeedt->Marks()->Items(I)->Line());
    std::sort(Marks.begin(), Marks.end());
    EXPECT_EQ(Marks, (std::vector<int>{2, 6}));

    // A double click jumps to each.
    TListBox* List = Main->ActiveErrorList();
    for (const auto& [Entry, Line, Column] : {std::tuple{Errors[0], 2, 11}, std::tuple{Errors[1], 6, 17}}) {
        const int Index = int(std::find(Got.begin(), Got.end(), Entry) - Got.begin());
        List->SetTopIndex(Index);
        const TRect R = List->ItemRect(Index);
        DoubleClickMessages(List, {R.Left + 5, R.Top + 3});
        EXPECT_EQ(Editor->codeedt->CaretY(), Line);
        EXPECT_EQ(Editor->codeedt->CaretX(), Column);
    }
}

TEST_F(ArduinoBuilderTest, AnUploadToAPortThatNeverAnswersFails) {
    TPtyPair Pair(Temp.Sys("ports"), 7, 0), Other(Temp.Sys("ports"), 9, 0);
    // Another sketch's terminal on COM9, and Blink's own on COM7: the upload needs COM7.
    OpenSketch("Other", "void setup() {}\nvoid loop() {}\n", "ArduinoType=uno\r\nComPort=9\r\n");
    Main->Action(u"actArduinoOpenTerminalUnassigned")->Execute();
    OpenSketch("Blink", ReadBytes(ArduinoFolder + "/examples/01.Basics/Blink/Blink.ino"), Uno);
    Main->Action(u"actArduinoOpenTerminalUnassigned")->Execute();
    TfrmTerm* Others = Main->TerminalRecord(0)->TerminalForm;
    TfrmTerm* Own = Main->TerminalRecord(1)->TerminalForm;
    ASSERT_TRUE(Own->TermPortActive());
    ASSERT_TRUE(Others->TermPortActive());
    TTimer Watch(nullptr);
    Watch.SetInterval(50);
    int Seen = 0, Wrong = 0;
    Watch.OnTimer = [&](TObject*) {
        if (!Main->BuildRunning()) return;
        ++Seen;
        if (Own->TermPortActive() || !Others->TermPortActive()) ++Wrong;
    };
    Main->Action(u"actArduinoUpload")->Execute();
    Watch.SetEnabled(false);
    EXPECT_GT(Seen, 0);
    EXPECT_EQ(Wrong, 0);
    EXPECT_TRUE(Own->TermPortActive());
    EXPECT_TRUE(Others->TermPortActive());
    Own->CloseTermPort();
    Others->CloseTermPort();
    const std::vector<std::string> Got = Entries();
    ASSERT_FALSE(Got.empty());
    EXPECT_NE(Got.front(), "Compilation OK");
    EXPECT_EQ(Got.back(), "The Arduino builder failed (exit code 1).");
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(14803455));
    // The builder opened the device the COM number stands for and heard nothing back.
    const auto Holds = [](const std::vector<std::string>& Entries, const std::string& Text) {
        return std::any_of(Entries.begin(), Entries.end(),
                           [&](const std::string& E) { return E.find(Text) != std::string::npos; });
    };
    EXPECT_TRUE(Holds(Got, "Using Port                    : " + Pair.Link(7))) << Log(u"Errors.log");
    EXPECT_TRUE(Holds(Got, "programmer is not responding")) << Log(u"Errors.log");
    const std::vector<std::string> Raw = LogLines(u"Errors.log");
    EXPECT_NE(std::find(Raw.begin(), Raw.end(), "Uploading..."), Raw.end());

    // A port with no device behind it: the uploader's own lines stand as it wrote them, no
    // entry is made of them, and the runtime's lines (when it has any) follow the builder's.
    WriteBytes(Sketchbook + "/Blink/Morvane.prj", "ArduinoType=uno\r\nComPort=8\r\n");
    Main->ArduinoUpload();
    const std::vector<std::string> Failed = Entries();
    const std::vector<std::string> FailedRaw = LogLines(u"Errors.log");
    ASSERT_FALSE(Failed.empty());
    EXPECT_EQ(Failed.back(), "The Arduino builder failed (exit code 1).");
    // The builder passes the uploader's output on from threads of its own: under load its own
    // line may land inside one of the uploader's, after that line's indentation.
    EXPECT_TRUE(Holds(Failed, "An error occurred while uploading the sketch")) << Log(u"Errors.log");
    // The uploader's own error line, when the builder passed it on before it ended (under load it
    // may end first), stands as the uploader wrote it.
    const auto Unable = [](const std::string& E) {
        return E.find("unable to open programmer arduino on port COM8") != std::string::npos;
    };
    const auto RawUnable = std::find_if(FailedRaw.begin(), FailedRaw.end(), Unable);
    if (RawUnable != FailedRaw.end()) {
        EXPECT_NE(std::find(Failed.begin(), Failed.end(), *RawUnable), Failed.end()) << *RawUnable;
        EXPECT_EQ(RawUnable->rfind("avrdude", 0), 0u) << *RawUnable;
    }
    bool RuntimeSeen = false;
    for (size_t I = 0; I + 1 < Failed.size(); ++I) {
        EXPECT_NE(std::find(FailedRaw.begin(), FailedRaw.end(), Failed[I]), FailedRaw.end()) << Failed[I];
        const bool Runtime = TfrmMain::IsRuntimeLogLine(Utf8ToString(Failed[I]));
        EXPECT_FALSE(RuntimeSeen && !Runtime) << "after the runtime's lines: " << Failed[I];
        RuntimeSeen = RuntimeSeen || Runtime;
    }
    EXPECT_EQ(Main->ActiveEditorForm()->codeedt->Marks()->Count(), 0);
}

// An error in a second file of the sketch: the builder names it by its name in the sketch's
// folder; the entry names it, the sketch gets no mark, and a double click opens the file with the
// error marked and the caret on it.
TEST_F(ArduinoBuilderTest, AnErrorInAnotherFileOfTheSketchIsNamedAndOpensThatFile) {
    const std::string Dir = Sketchbook + "/Two";
    std::filesystem::create_directories(Dir);
    WriteBytes(Dir + "/Helper.h", "#pragma once\nint helper();\n");
    WriteBytes(Dir + "/Helper.cpp", "#include \"Helper.h\"\n\nint helper() {\n  return missingValue;\n}\n");
    OpenSketch("Two",
               "#include \"Helper.h\"\n\nvoid setup() {\n  pinMode(13, OUTPUT);\n}\n\nvoid loop() {\n"
               "  digitalWrite(13, helper());\n}\n",
               Uno);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    const std::string Entry = "Helper.cpp:4/10: \xE2\x80\x98missingValue\xE2\x80\x99 was not declared in "
                              "this scope (in function: int helper())";
    const auto Index = std::find(Got.begin(), Got.end(), Entry);
    ASSERT_NE(Index, Got.end()) << Log(u"Errors.log");
    EXPECT_EQ(Got.back(), "The Arduino builder failed (exit code 1).");
    EXPECT_EQ(Editor->codeedt->Marks()->Count(), 0);

    TListBox* List = Main->ActiveErrorList();
    const int Row = int(Index - Got.begin());
    List->SetTopIndex(Row);
    const TRect R = List->ItemRect(Row);
    DoubleClickMessages(List, {R.Left + 5, R.Top + 3});
    TfrmEditor* Opened = Main->ActiveEditorForm();
    ASSERT_NE(Opened, Editor);
    EXPECT_EQ(U8(Opened->FileName()), Dir + "/Helper.cpp");
    EXPECT_EQ(Opened->codeedt->CaretY(), 4);
    EXPECT_EQ(Opened->codeedt->CaretX(), 10);
    ASSERT_EQ(Opened->codeedt->Marks()->Count(), 1);
    EXPECT_EQ(Opened->codeedt->Marks()->Items(0)->Line(), 4);
}

// With the user's own -Wall, the compiler warns about a second file of the sketch by the builder's
// copy of it: the list names the sketch's file, and a double click opens it at the warning.
TEST_F(ArduinoBuilderTest, AWarningInAnotherFileOfTheSketchNamesThatFileAndOpensIt) {
    const std::string Preferences = std::string(std::getenv("HOME")) + "/.arduino15/preferences.txt";
    WriteBytes(Preferences, ReadBytes(Preferences) + "compiler.cpp.extra_flags=-Wall\n");
    const std::string Dir = Sketchbook + "/Warned";
    std::filesystem::create_directories(Dir);
    WriteBytes(Dir + "/Helper.h", "#pragma once\nint helper();\n");
    WriteBytes(Dir + "/Helper.cpp",
               "#include \"Helper.h\"\n\nint helper() {\n  int unusedValue = 3;\n  return 13;\n}\n");
    OpenSketch(
        "Warned",
        "#include \"Helper.h\"\n\nvoid setup() {\n  pinMode(helper(), OUTPUT);\n}\n\nvoid loop() {\n}\n",
        Uno);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    ASSERT_FALSE(Got.empty());
    EXPECT_EQ(Got.front(), "Compilation OK") << Log(u"Errors.log");
    // Named as the sketch's errors name their files.
    const std::string Warning = "Helper.cpp:4/7: warning: unused variable";
    const auto Index =
        std::find_if(Got.begin(), Got.end(), [&](const std::string& E) { return E.rfind(Warning, 0) == 0; });
    ASSERT_NE(Index, Got.end()) << Log(u"Errors.log");
    for (const std::string& E : Got)
        EXPECT_EQ(E.find("/Temp/build/sketch/"), std::string::npos) << E;

    TListBox* List = Main->ActiveErrorList();
    const int Row = int(Index - Got.begin());
    List->SetTopIndex(Row);
    const TRect R = List->ItemRect(Row);
    DoubleClickMessages(List, {R.Left + 5, R.Top + 3});
    TfrmEditor* Opened = Main->ActiveEditorForm();
    ASSERT_NE(Opened, Editor);
    EXPECT_EQ(U8(Opened->FileName()), Dir + "/Helper.cpp");
    EXPECT_EQ(Opened->codeedt->CaretY(), 4);
    EXPECT_EQ(Opened->codeedt->CaretX(), 7);
}
