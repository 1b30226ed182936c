// The verify and upload road with a stand-in builder in the Arduino folder (a shell script that
// records what it was given, empties its build folder as the real one may, and answers with the
// output and exit code a test asks for): the
// command line and its quoting, how a run is judged, the error list, the time limit, one run at
// a time, and what is refused before anything runs. The real builder has its own test program.

#include "EditorFixture.h"

#include "platform/base/Termination.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/SynthInput.h"
#include "serial/TermQz.h"
#include "support/PtyPair.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <fstream>

namespace {

const char* const StandIn = R"SH(#!/bin/sh
d=$(dirname "$0")
for a in "$@"; do printf '%s\n' "$a"; done > "$d/args"
printf '%s' "$LC_ALL" > "$d/locale"
# As the real builder does when the build's options change: its build folder is emptied.
for a in "$@"; do case "$a" in build.path=*) mkdir -p "${a#build.path=}" && find "${a#build.path=}" -mindepth 1 -delete;; esac; done
echo run >> "$d/runs"
[ -f "$d/stdout" ] && cat "$d/stdout"
[ -f "$d/stderr" ] && cat "$d/stderr" >&2
# Its error log taken away behind it.
if [ -f "$d/missing" ]; then
    for a in "$@"; do case "$a" in build.path=*) t="${a#build.path=}"; rm -f "${t%/build}/Errors.log";; esac; done
fi
# Its error log made unreadable behind it: a folder in its place.
if [ -f "$d/unreadable" ]; then
    for a in "$@"; do case "$a" in build.path=*) t="${a#build.path=}"; rm -f "${t%/build}/Errors.log"; mkdir "${t%/build}/Errors.log";; esac; done
fi
# The grandchild's number is put in place whole: a test acts as soon as the file is there.
if [ -f "$d/sleep" ]; then
    sleep "$(cat "$d/sleep")" & echo $! > "$d/grandchild.new" && mv "$d/grandchild.new" "$d/grandchild"
    wait
fi
# Something the builder started that goes on after it has ended, until the test says "go".
if [ -f "$d/linger" ]; then
    sh -c 'while [ ! -e "$1/go" ]; do sleep 0.02; done' linger "$d" & echo $! > "$d/grandchild.new" && mv "$d/grandchild.new" "$d/grandchild"
fi
exit "$(cat "$d/code" 2>/dev/null || echo 0)"
)SH";

struct ArduinoBuildTest : TEditorFixture {
    std::string Arduino;
    std::optional<std::string> JavaOptions;
    void SetUp() override {
        TEditorFixture::SetUp();
        WriteBeside(".prj", "ArduinoType = uno\r\nCPU = atmega328\r\nComPort=5\r\n");
        Arduino = Temp.Sys("arduino folder");
        std::filesystem::create_directories(Arduino);
        WriteBytes(Arduino + "/arduino", StandIn);
        // The nano has a processor menu, the uno has none.
        std::filesystem::create_directories(Arduino + "/hardware/arduino/avr");
        WriteBytes(Arduino + "/hardware/arduino/avr/boards.txt",
                   "uno.name=Arduino Uno\nnano.name=Arduino Nano\nnano.menu.cpu.atmega328=ATmega328P\n"
                   "nano.menu.cpu.atmega328.upload.speed=115200\nnano.menu.cpu.atmega168=ATmega168\n");
        std::filesystem::permissions(Arduino + "/arduino", std::filesystem::perms::owner_all);
        std::filesystem::create_directories(StringToUtf8(Program / "Temp"));
        // COM5 is a link in a ports folder of the test's own.
        std::filesystem::create_directories(Temp.Sys("ports"));
        std::filesystem::create_symlink("/dev/null", Temp.Sys("ports/COM5"));
        setenv("MORVANE_PORTS", Temp.Sys("ports").c_str(), 1);
        // The builder's preferences are looked for in the home its Java runtime takes: this one.
        if (const char* Old = std::getenv("JAVA_TOOL_OPTIONS")) JavaOptions = Old;
        setenv("JAVA_TOOL_OPTIONS", ("-Duser.home=" + Temp.Sys("javahome")).c_str(), 1);
        Start();
        Options->edPathToArduino->SetText(Utf8ToString(Arduino));
        Main->Show();
        ProcessMessages();
    }
    void TearDown() override {
        unsetenv("MORVANE_PORTS");
        unsetenv("_JAVA_OPTIONS");
        JavaOptions ? (void)setenv("JAVA_TOOL_OPTIONS", JavaOptions->c_str(), 1)
                    : (void)unsetenv("JAVA_TOOL_OPTIONS");
        TEditorFixture::TearDown();
    }
    void Answer(const std::string& Name, const std::string& Bytes) {
        WriteBytes(Arduino + "/" + Name, Bytes);
    }
    std::string Seen(const std::string& Name) { return ReadBytes(Arduino + "/" + Name); }
    // A sketch with its configuration on COM5, open in a tab.
    String OpenSketch(const std::string& Folder,
                      const std::string& Text = "void setup() {}\nvoid loop() {}\n") {
        const std::string Name = std::filesystem::path(Folder).filename();
        Sketch(Folder + "/Morvane.prj",
               "; x\r\nArduinoType=uno\r\nCPU=atmega328\r\nComPort=5\r\nBaudRate=9600\r\n");
        const String File = Sketch(Folder + "/" + Name + ".ino", Text);
        Open(File);
        return File;
    }
    std::vector<int> MarkedLines(TfrmEditor* Editor) {
        std::vector<int> Lines;
        for (int I = 0; I < Editor->codeedt->Marks()->Count(); ++I)
            Lines.push_back(Editor->codeedt->Marks()->Items(I)->Line());
        std::sort(Lines.begin(), Lines.end());
        return Lines;
    }
    std::vector<std::string> Entries() {
        std::vector<std::string> Out;
        TListBox* L = Main->ActiveErrorList();
        for (int I = 0; I < L->Items()->Count(); ++I)
            Out.push_back(U8(L->Items()->Strings(I)));
        return Out;
    }
};

const char* const Progress =
    "Picked up JAVA_TOOL_OPTIONS: \nLoading configuration...\nInitializing packages...\n"
    "Preparing boards...\nVerifying...\n";

} // namespace

TEST_F(ArduinoBuildTest, EveryWordReachesTheBuilderIntact) {
    const std::string Folder = "we ird $HOME `id` \"dq\" 'sq' ñé\\/Blink";
    const String File = OpenSketch(Folder);
    Main->ArduinoVerify();
    const std::string P = StringToUtf8(Program.Dir());
    EXPECT_EQ(Seen("args"), "--pref\nbuild.path=" + P +
                                "/Temp/build\n--pref\nsketchbook.path=" + Temp.Path() +
                                "\n--pref\ncompiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__\n"
                                "--verify\n--verbose-build\n--verbose-upload\n--board\narduino:avr:uno\n" +
                                U8(File) + "\n--port\n" + Temp.Sys("ports/COM5") + "\n");
    EXPECT_EQ(Seen("locale"), "C.UTF-8");
    // One line in the batch file beside the program, and the logs in its Temp folder.
    const std::string Batch = ReadBytes(P + "/TempCompileBatch.sh");
    EXPECT_EQ(std::count(Batch.begin(), Batch.end(), '\n'), 1);
    EXPECT_EQ(Batch.rfind("LC_ALL=C.UTF-8 '" + Arduino + "/arduino' '--pref' ", 0), 0u);
    EXPECT_NE(Batch.find(" > '" + P + "/Temp/Normal.log' 2> '" + P + "/Temp/Errors.log'"), std::string::npos);

    // The uno has no processor menu, so its configuration's CPU stays behind; a board with one
    // takes it; without a processor the board is the board alone; an unmapped number goes as it is.
    Sketch(Folder + "/Morvane.prj", "ArduinoType=nano\r\nCPU=atmega328\r\nComPort=5\r\n");
    Main->ArduinoVerify();
    EXPECT_NE(Seen("args").find("--board\narduino:avr:nano:cpu=atmega328\n"), std::string::npos);
    Sketch(Folder + "/Morvane.prj", "ArduinoType=nano\r\nComPort=77\r\n");
    Main->ArduinoUpload();
    EXPECT_NE(Seen("args").find("--upload\n--verbose-build\n--verbose-upload\n--board\narduino:avr:nano\n"),
              std::string::npos);
    EXPECT_NE(Seen("args").find("--port\nCOM77\n"), std::string::npos);
}

// Debian's core needs DECIMAL_DIG defined: every compile gets it after the user's own extra
// flags, from the builder's preferences and the core's local settings, which the road's value
// would otherwise replace; flags that define it themselves stand alone, and no file is changed.
TEST_F(ArduinoBuildTest, TheUsersOwnExtraFlagsAreKeptAndTheMissingDefinitionFollowsThem) {
    OpenSketch("Blink");
    const std::string Preferences = Temp.Sys("javahome/.arduino15/preferences.txt");
    const std::string Other = Temp.Sys("otherhome/.arduino15/preferences.txt");
    const std::string ArduinoLocal = Arduino + "/hardware/arduino/avr/platform.local.txt";
    // A core of the sketchbook's (the projects folder's) comes before the Arduino folder's.
    const std::string SketchbookCore = Temp.Sys("hardware/arduino/avr");
    std::filesystem::create_directories(Temp.Sys("otherhome/.arduino15"));
    std::filesystem::create_directories(Temp.Sys("javahome/.arduino15"));
    const std::string Definition = "-DDECIMAL_DIG=__DECIMAL_DIG__";
    struct TCase {
        const char* Preferences;     // the builder's preferences; nullptr: no file
        const char* Local;           // the Arduino folder's core's platform.local.txt
        const char* SketchbookLocal; // a core in the sketchbook with its own; nullptr: no core there
        std::string Expected;
    };
    const TCase Cases[] = {
        {nullptr, nullptr, nullptr, Definition},
        {"update.check=false\ncompiler.cpp.extra_flags=\n", nullptr, nullptr, Definition},
        {"# compiler.cpp.extra_flags=-DOLD\n compiler.cpp.extra_flags = -DUSER=1 \"-DTEXT=a b\"\r\n", nullptr,
         nullptr, "-DUSER=1 \"-DTEXT=a b\" " + Definition},
        {nullptr, "compiler.cpp.extra_flags=-DLOCAL -Wall\n", nullptr, "-DLOCAL -Wall " + Definition},
        {"compiler.cpp.extra_flags=-DUSER=1\n", "compiler.cpp.extra_flags=-DLOCAL\n", nullptr,
         "-DUSER=1 -DLOCAL " + Definition},
        {"compiler.cpp.extra_flags=-DSAME\n", "compiler.cpp.extra_flags=-DSAME\n", nullptr,
         "-DSAME " + Definition},
        {nullptr, "compiler.cpp.extra_flags=-DLOCAL\n", "compiler.cpp.extra_flags=-DOWN\n",
         "-DOWN " + Definition},
        {nullptr, "compiler.cpp.extra_flags=-DLOCAL\n", "", Definition},
        // The user's own definition stands, whichever way it is written.
        {"compiler.cpp.extra_flags=-DDECIMAL_DIG=17\n", nullptr, nullptr, "-DDECIMAL_DIG=17"},
        {nullptr, "compiler.cpp.extra_flags=-O2 -D DECIMAL_DIG\n", nullptr, "-O2 -D DECIMAL_DIG"},
        {"compiler.cpp.extra_flags=-DDECIMAL_DIGITS=3\n", nullptr, nullptr,
         "-DDECIMAL_DIGITS=3 " + Definition},
        // Quoted as the builder takes it, in single or double quotes.
        {"compiler.cpp.extra_flags='-DDECIMAL_DIG=17'\n", nullptr, nullptr, "'-DDECIMAL_DIG=17'"},
        {"compiler.cpp.extra_flags=\"-DDECIMAL_DIG=17\"\n", nullptr, nullptr, "\"-DDECIMAL_DIG=17\""},
        {nullptr, "compiler.cpp.extra_flags=-DA '-DTEXT=a b' -D 'DECIMAL_DIG'\n", nullptr,
         "-DA '-DTEXT=a b' -D 'DECIMAL_DIG'"},
        {"compiler.cpp.extra_flags='-DTEXT=a -DDECIMAL_DIG=3'\n", nullptr, nullptr,
         "'-DTEXT=a -DDECIMAL_DIG=3' " + Definition},
        {"compiler.cpp.extra_flags='-DDECIMAL_DIGITS=3'\n", nullptr, nullptr,
         "'-DDECIMAL_DIGITS=3' " + Definition},
        // A byte that is not UTF-8 in another key (a path in Latin-1), a byte-order mark: the
        // user's flags stand all the same.
        {"sketchbook.path=/home/jos\xE9/Arduino\ncompiler.cpp.extra_flags=-DUSER=1\nlast.ide=caf\xE9\xFF\n",
         nullptr, nullptr, "-DUSER=1 " + Definition},
        {"\xEF\xBB\xBF"
         "compiler.cpp.extra_flags=-DUSER=2\n",
         nullptr, nullptr, "-DUSER=2 " + Definition},
    };
    for (const TCase& C : Cases) {
        std::filesystem::remove(Preferences);
        std::filesystem::remove(ArduinoLocal);
        std::filesystem::remove_all(Temp.Sys("hardware"));
        if (C.Preferences) WriteBytes(Preferences, C.Preferences);
        if (C.Local) WriteBytes(ArduinoLocal, C.Local);
        if (C.SketchbookLocal) {
            std::filesystem::create_directories(SketchbookCore);
            WriteBytes(SketchbookCore + "/platform.txt", "compiler.cpp.extra_flags=\n");
            WriteBytes(SketchbookCore + "/platform.local.txt", C.SketchbookLocal);
        }
        Main->ArduinoVerify();
        EXPECT_NE(Seen("args").find("\n--pref\ncompiler.cpp.extra_flags=" + C.Expected + "\n--verify\n"),
                  std::string::npos)
            << Seen("args");
        if (C.Preferences) {
            EXPECT_EQ(ReadBytes(Preferences), C.Preferences);
        }
        if (C.Local) {
            EXPECT_EQ(ReadBytes(ArduinoLocal), C.Local);
        }
    }

    // The home that the Java runtime's options name last is the one its preferences come from.
    WriteBytes(Preferences, "compiler.cpp.extra_flags=-DFIRST\n");
    WriteBytes(Other, "compiler.cpp.extra_flags=-DLAST\n");
    setenv("_JAVA_OPTIONS", ("-Xmx64m -Duser.home=" + Temp.Sys("otherhome")).c_str(), 1);
    Main->ArduinoVerify();
    EXPECT_NE(Seen("args").find("compiler.cpp.extra_flags=-DLAST " + Definition + "\n"), std::string::npos);
    setenv("_JAVA_OPTIONS", "-Xmx64m", 1);
    Main->ArduinoVerify();
    EXPECT_NE(Seen("args").find("compiler.cpp.extra_flags=-DFIRST " + Definition + "\n"), std::string::npos);
    // Without any option naming one, the password file's home.
    unsetenv("_JAVA_OPTIONS");
    setenv("JAVA_TOOL_OPTIONS", "-Xss1m", 1);
    EXPECT_EQ(U8(TfrmMain::BuilderPreferencesFileName()),
              U8(IncludeTrailingPathDelimiter(GetPasswordFileHomeDir())) + ".arduino15/preferences.txt");
}

TEST_F(ArduinoBuildTest, TheExitCodeDecidesAndAGoodRunsOtherLinesAreNotes) {
    const std::string Sizes = "Sketch uses 444 bytes (5%). Maximum is 8000 bytes.\n"
                              "Global variables use 9 bytes (0%). Maximum is 2048 bytes.\n";
    const std::vector<std::string> Ok = {"Compilation OK", "FLASH: used 444 of 8000 bytes",
                                         "RAM:   used 9 of 2048 bytes"};
    const auto OkWith = [&](std::vector<std::string> Notes) {
        std::vector<std::string> Out = Ok;
        Out.insert(Out.end(), Notes.begin(), Notes.end());
        return Out;
    };
    struct Case {
        const char* Name;
        int Code;
        std::string Errors;
        std::vector<std::string> Expected;
        bool Success;
    } const Cases[] = {
        {"progress lines only", 0, Progress, Ok, true},
        {"nothing at all", 0, "", Ok, true},
        {"deletions the builder could not make", 0, "Could not delete a\nCould not delete b\n", Ok, true},
        {"an upload's protocol", 0, std::string(Progress) + "Uploading...\n\navrdude: Version 7.1\n",
         OkWith({"avrdude: Version 7.1"}), true},
        {"a warning before the upload's protocol", 0, "warning: x\navrdude done.\n",
         OkWith({"warning: x", "avrdude done."}), true},
        // What made a good build fail: any line the builder's runtime, a library or the compiler
        // prints besides its progress.
        {"one line of its own", 0, "something odd\n", OkWith({"something odd"}), true},
        {"a good build that says more", 0,
         std::string(Progress) +
             "WARNING: An illegal reflective access operation has occurred\n"
             "jmdns: could not find a network interface for discovery\n"
             "WARNING: library Servo claims to run on avr architecture(s) and may be incompatible\n"
             "Judged:3:5: warning: unused variable 'x' [-Wunused-variable]\n"
             "Judged:4:1: error: this is only a note on a good run\n"
             "avrdude: ser_open(): can't open device \"/dev/x\": No such file or directory\n",
         OkWith({"WARNING: An illegal reflective access operation has occurred",
                 "jmdns: could not find a network interface for discovery",
                 "WARNING: library Servo claims to run on avr architecture(s) and may be incompatible",
                 "3/5: warning: unused variable 'x' [-Wunused-variable]",
                 "4/1: error: this is only a note on a good run",
                 "avrdude: ser_open(): can't open device \"/dev/x\": No such file or directory"}),
         true},
        {"a failed upload",
         1,
         std::string(Progress) + "Uploading...\n\navrdude: Version 7.1\nno answer\n",
         {"", "avrdude: Version 7.1", "no answer", "The Arduino builder failed (exit code 1)."},
         false},
        {"one line and a failure",
         1,
         "something odd\n",
         {"something odd", "The Arduino builder failed (exit code 1)."},
         false},
        {"sketch not found", 2, "", {"The Arduino builder failed (exit code 2)."}, false},
        {"bad option",
         3,
         "Error: unknown option\n",
         {"Error: unknown option", "The Arduino builder failed (exit code 3)."},
         false},
        {"bad preference", 4, Progress, {"The Arduino builder failed (exit code 4)."}, false},
    };
    OpenSketch("Judged", "void setup() {\n}\n\nvoid loop() {\n}\n\n\n\n");
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Answer("stdout", Sizes);
    for (const Case& C : Cases) {
        Answer("code", std::to_string(C.Code));
        Answer("stderr", C.Errors);
        Main->ArduinoVerify();
        EXPECT_EQ(Entries(), C.Expected) << C.Name;
        EXPECT_EQ(Main->ActiveErrorList()->Color(), C.Success ? TColor(0xFFFFFF) : TColor(14803455))
            << C.Name;
        if (C.Success) {
            const int Count = int(C.Expected.size());
            // A line wider than the list brings a horizontal scroll bar, and room for it.
            TListBox* Errors = Main->ActiveErrorList();
            const int Bar =
                Errors->ScrollWidth() > Errors->ClientWidth() ? GetSystemMetrics(SM_CYHSCROLL) : 0;
            EXPECT_EQ(Errors->Height(),
                      Count == 3 ? 48
                                 : std::max(48 + Bar, std::min(20 * Count + Bar, Main->pgEdit->Height() / 2)))
                << C.Name;
            // Notes get no marks, and a double click on one goes nowhere and asks nothing.
            EXPECT_EQ(MarkedLines(Editor), std::vector<int>{}) << C.Name;
            TListBox* List = Main->ActiveErrorList();
            const TPoint Caret = {Editor->codeedt->CaretX(), Editor->codeedt->CaretY()};
            for (int I = 3; I < List->Items()->Count(); ++I) {
                TQuestionScript Script;
                List->SetItemIndex(I);
                Main->ErrorListDblClick(List);
                EXPECT_TRUE(Script.Asked().empty()) << C.Name << ": " << U8(List->Items()->Strings(I));
            }
            // A compiler's warning among them is a place all the same.
            if (C.Expected.size() > 6) {
                List->SetItemIndex(6);
                Main->ErrorListDblClick(List);
                EXPECT_EQ(Editor->codeedt->CaretY(), 3);
                EXPECT_EQ(Editor->codeedt->CaretX(), 5);
                Editor->codeedt->SetCaretXY({Caret.X, Caret.Y});
            }
        }
        // The progress bar rests again.
        EXPECT_EQ(Main->ActiveProgressBar()->Height(), 1);
    }
}

// At 96, 144 and 192 DPI: a good build's three lines show whole without a vertical scroll bar,
// at 96 DPI in the designed 48 pixels; a note wider than the list scrolls sideways as far as its
// end, and that bar hides no line.
TEST_F(ArduinoBuildTest, TheErrorListShowsItsEntriesWholeAtEveryDpi) {
    Answer("stdout", "Sketch uses 444 bytes (5%). Maximum is 8000 bytes.\n"
                     "Global variables use 9 bytes (0%). Maximum is 2048 bytes.\n");
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        Stop();
        Start();
        Options->edPathToArduino->SetText(Utf8ToString(Arduino));
        Main->Show();
        ProcessMessages();
        OpenSketch("Fit" + std::to_string(Dpi));
        Answer("stderr", "");
        Main->ArduinoVerify();
        ProcessMessages();
        TListBox* L = Main->ActiveErrorList();
        ASSERT_EQ(Entries().size(), 3u);
        EXPECT_EQ(Entries()[2], "RAM:   used 9 of 2048 bytes");
        EXPECT_GE(L->ClientHeight(), 3 * L->ItemHeight());
        EXPECT_EQ(L->ClientWidth(), L->Width() - 4) << "a vertical scroll bar";
        // On a list narrower than the figures (the left pane takes much of a small screen) their
        // bar comes with room of its own.
        const int FiguresBar = L->ScrollWidth() > L->ClientWidth() ? GetSystemMetrics(SM_CYHSCROLL) : 0;
        EXPECT_EQ(L->ClientHeight(), L->Height() - 4 - FiguresBar);
        if (Dpi == 96) {
            EXPECT_EQ(L->Height(), 48);
        }

        const std::string Long = "warning: " + std::string(400, 'x') + " end";
        Answer("stderr", Long + "\n");
        Main->ArduinoVerify();
        ProcessMessages();
        ASSERT_EQ(Entries().size(), 4u);
        EXPECT_EQ(Entries()[3], Long);
        L->Canvas()->Font()->Assign(L->Font());
        const int LongWidth = L->Canvas()->TextWidth(Utf8ToString(Long));
        EXPECT_GE(L->ScrollWidth(), LongWidth);
        EXPECT_GT(L->ScrollWidth(), L->ClientWidth());
        EXPECT_EQ(L->ClientHeight(), L->Height() - 4 - GetSystemMetrics(SM_CYHSCROLL));
        EXPECT_GE(L->ClientHeight(), 4 * L->ItemHeight());
        EXPECT_EQ(L->ClientWidth(), L->Width() - 4) << "a vertical scroll bar";
        // Scrolled to the end, the long line's last characters are in view.
        SendMessage(L->WindowHandle(), WM_HSCROLL, SB_RIGHT, 0);
        EXPECT_LE(L->ItemRect(3).Left + 2 + LongWidth, L->ClientWidth());
        EXPECT_GT(L->ItemRect(3).Left + 2 + LongWidth, L->ClientWidth() - 10);
        // The original log, shown instead, scrolls as far as its own longest line.
        Main->ShowOriginalLog(true);
        EXPECT_GE(L->ScrollWidth(), LongWidth);
    }
}

TEST_F(ArduinoBuildTest, TextThatIsNotUtf8IsShownWithTheExitCode) {
    OpenSketch("Bytes");
    Answer("code", "1");
    Answer("stderr",
           std::string(Progress) + "Bytes:2:3: error: bad \xFF\xFE byte\nLatin-1 caf\xE9\n\xC3\x28 end\n");
    // Nothing is taken for a log that is not there yet: no message, the exit code shown.
    TQuestionScript Script;
    Main->ArduinoVerify();
    EXPECT_TRUE(Script.Asked().empty());
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"2/3: bad \xEF\xBF\xBD\xEF\xBF\xBD byte", "Latin-1 caf\xEF\xBF\xBD",
                                        "\xEF\xBF\xBD( end", "The Arduino builder failed (exit code 1)."}));
    EXPECT_EQ(MarkedLines(Main->ActiveEditorForm()), std::vector<int>{2});
}

TEST_F(ArduinoBuildTest, AnErrorLogThatIsThereButCannotBeReadIsToldFromAMissingOne) {
    OpenSketch("Unreadable");
    Answer("code", "1");
    Answer("stderr", "anything\n");
    Answer("unreadable", "");
    const std::string ErrorLog = StringToUtf8(Program / "Temp/Errors.log");
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        Main->ArduinoVerify();
        ASSERT_EQ(Script.Asked().size(), 1u);
        // In the form of every file that cannot be read.
        EXPECT_EQ(U8(Script.Last().Text), "Cannot open file \"" + ErrorLog + "\". Is a directory.");
        EXPECT_EQ(Script.Last().Icon, mtError);
        EXPECT_EQ(Script.Last().Caption, Application->Title());
        EXPECT_EQ(Entries(), (std::vector<std::string>{"The Arduino builder failed (exit code 1)."}));
    }
    // None at all.
    std::filesystem::remove(Arduino + "/unreadable");
    std::filesystem::remove_all(ErrorLog);
    Answer("missing", "");
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        Main->ArduinoVerify();
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Text),
                  "Cannot open file \"" + ErrorLog + "\". No such file or directory.");
        EXPECT_EQ(Script.Last().Icon, mtError);
        EXPECT_EQ(Entries(), (std::vector<std::string>{"The Arduino builder failed (exit code 1)."}));
    }
    std::filesystem::remove(Arduino + "/missing");
    Main->ArduinoVerify();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"anything", "The Arduino builder failed (exit code 1)."}));
}

// A program folder without its Temp folder (one copied without it) gets it at the first run; where
// it cannot be made, the run does not start and the box says why.
TEST_F(ArduinoBuildTest, TheLogsFolderIsMadeWhereTheProgramFolderLacksIt) {
    OpenSketch("NoTemp");
    Answer("stdout", "Sketch uses 444 bytes (5%). Maximum is 8000 bytes.\n");
    const std::string Logs = StringToUtf8(Program / "Temp");
    std::filesystem::remove_all(Logs);
    {
        TQuestionScript Script;
        Main->ArduinoVerify();
        EXPECT_TRUE(Script.Asked().empty());
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Compilation OK", "FLASH: used 444 of 8000 bytes"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(Logs + "/Normal.log"));

    std::filesystem::remove_all(Logs);
    WriteBytes(Logs, "a file where the folder belongs");
    std::filesystem::remove(Arduino + "/args");
    {
        TQuestionScript Script;
        Script.Answer(IDOK);
        Main->ArduinoVerify();
        ASSERT_EQ(Script.Asked().size(), 1u);
        EXPECT_EQ(U8(Script.Last().Text), "Cannot create file \"" + Logs + "\". File exists.");
        EXPECT_EQ(Script.Last().Icon, mtError);
    }
    EXPECT_FALSE(std::filesystem::exists(Arduino + "/args")) << "the builder ran";
    std::filesystem::remove(Logs);
    std::filesystem::create_directories(Logs);
}

TEST_F(ArduinoBuildTest, AHugeErrorLogIsListedWithinBounds) {
    OpenSketch("Huge");
    std::string Errors = Progress;
    const int Count = 30000;
    for (int I = 1; I <= Count; ++I)
        Errors += "line " + std::to_string(I) + "\n";
    // One endless line and one cut inside a character.
    Errors += std::string(1 << 20, 'x') + "\n" + std::string(TfrmMain::BuilderLogLineBytes - 1, 'y') +
              "\xC3\xA9z\n";
    Answer("code", "1");
    Answer("stderr", Errors);
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    const int Kept = TfrmMain::BuilderLogKeptLines;
    ASSERT_EQ(Got.size(), size_t(2 * Kept + 2));
    EXPECT_EQ(Got[0], "line 1");
    EXPECT_EQ(Got[Kept - 1], "line " + std::to_string(Kept));
    EXPECT_EQ(Got[Kept], "[... " + std::to_string(Count + 2 - 2 * Kept) + " lines of the log left out ...]");
    EXPECT_EQ(Got[Kept + 1], "line " + std::to_string(Count - Kept + 3));
    EXPECT_EQ(Got[2 * Kept - 1], std::string(TfrmMain::BuilderLogLineBytes, 'x') + " \xE2\x80\xA6");
    EXPECT_EQ(Got[2 * Kept], std::string(TfrmMain::BuilderLogLineBytes - 1, 'y') + " \xE2\x80\xA6");
    EXPECT_EQ(Got.back(), "The Arduino builder failed (exit code 1).");
    // The raw log from the pop-up menu: the same bounds, the progress lines included.
    Main->Action(u"actShowErrorListing")->Execute();
    const std::vector<std::string> Raw = Entries();
    ASSERT_EQ(Raw.size(), size_t(2 * Kept + 1));
    EXPECT_EQ(Raw[0], "Picked up JAVA_TOOL_OPTIONS: ");
    EXPECT_EQ(Raw[Kept],
              "[... " + std::to_string(Count + 2 + 5 - 2 * Kept) + " lines of the log left out ...]");
}

TEST(ArduinoBuildLog, LinesEndWithCrLfOrCrAndTheLastNeedsNone) {
    TTempFolder T;
    WriteBytes(T.Sys("log"), "a\r\nb\rc\n\nd\r");
    std::vector<std::string> Lines;
    int Error = -1;
    EXPECT_TRUE(TfrmMain::ForEachLogLine(Utf8ToString(T.Sys("log")), Error,
                                         [&](std::string_view L, bool) { Lines.emplace_back(L); }));
    EXPECT_EQ(Error, 0);
    EXPECT_EQ(Lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    WriteBytes(T.Sys("log"), "no end");
    Lines.clear();
    TfrmMain::ForEachLogLine(Utf8ToString(T.Sys("log")), Error,
                             [&](std::string_view L, bool) { Lines.emplace_back(L); });
    EXPECT_EQ(Lines, (std::vector<std::string>{"no end"}));
    // Missing, and there but unreadable.
    const TfrmMain::TBuilderLog Missing = TfrmMain::ReadBuilderLog(Utf8ToString(T.Sys("none")));
    EXPECT_FALSE(Missing.Exists);
    EXPECT_EQ(Missing.Error, ENOENT);
    const TfrmMain::TBuilderLog Folder = TfrmMain::ReadBuilderLog(Utf8ToString(T.Path()));
    EXPECT_TRUE(Folder.Exists);
    EXPECT_EQ(Folder.Error, EISDIR);
    EXPECT_FALSE(Folder.Read());
}

// The function a compiler names is cut from the line where it stands, also when the sketch's
// path holds letters whose upper case is longer ("ß" is "SS" in full).
TEST_F(ArduinoBuildTest, TheFunctionOfAnErrorIsNamedWholeUnderAPathWithSharpS) {
    OpenSketch("Broken", "int a;\nint b;\n");
    Answer("stdout", "compiling\n");
    Answer("code", "1");
    Answer("stderr", std::string(Progress) + "/x/Stra\xC3\x9F"
                                             "e_Ma\xC3\x9F"
                                             "e/Broken/Broken.ino: In function "
                                             "\xE2\x80\x98void setup()\xE2\x80\x99:\n"
                                             "Broken:2:5: error: boom\n"
                                             "exit status 1\n");
    Main->ArduinoVerify();
    ASSERT_FALSE(Entries().empty());
    EXPECT_EQ(Entries()[0], "2/5: boom (in function: void setup())");
}

TEST_F(ArduinoBuildTest, ErrorsAreListedMarkedAndJumpedTo) {
    std::string Text;
    for (int I = 1; I <= 40; ++I)
        Text += "int line" + std::to_string(I) + ";\n";
    OpenSketch("Broken", Text);
    Answer("stdout", "compiling\nlinking\n");
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Editor->codeedt->SetCaretXY({3, 2});
    Answer("code", "1");
    Answer("stderr", std::string(Progress) +
                         "/x/Broken/Broken.ino: In function \xE2\x80\x98void setup()\xE2\x80\x99:\n"
                         "Broken:12:5: error: \xE2\x80\x98x\xE2\x80\x99 was not declared in this scope\n"
                         "   x = 1;\n"
                         "Broken:30:17: error: expected ';' before '}' token\n"
                         "exit status 1\n");
    Main->ArduinoVerify();
    EXPECT_EQ(
        Entries(),
        (std::vector<std::string>{
            "12/5: \xE2\x80\x98x\xE2\x80\x99 was not declared in this scope (in function: void setup())",
            "   x = 1;", "30/17: expected ';' before '}' token", "exit status 1",
            "The Arduino builder failed (exit code 1)."}));
    // A mark on each error line; the caret ends on the last one, in the column it had.
    std::vector<int> MarkLines;
    for (int I = 0; I < Editor->codeedt->Marks()->Count(); ++I)
        MarkLines.push_back(Editor->codeedt->Marks()->Items(I)->Line());
    std::sort(MarkLines.begin(), MarkLines.end());
    EXPECT_EQ(MarkLines, (std::vector<int>{12, 30}));
    EXPECT_EQ(Editor->codeedt->CaretY(), 30);
    EXPECT_EQ(Editor->codeedt->CaretX(), 3);
    EXPECT_EQ(Main->ActiveErrorList()->Height(), std::min(20 * 5, Main->pgEdit->Height() / 2));

    // A double click on an entry puts the caret there, the line in the middle of the view.
    TListBox* List = Main->ActiveErrorList();
    const TRect First = List->ItemRect(0);
    DoubleClickMessages(List, {First.Left + 5, First.Top + 3});
    EXPECT_EQ(Editor->codeedt->CaretY(), 12);
    EXPECT_EQ(Editor->codeedt->CaretX(), 5);
    // A raw compiler line, as the original error log shows it.
    List->Items()->Add(u"Broken:7:9: error: y");
    List->SetItemIndex(List->Items()->Count() - 1);
    Main->ErrorListDblClick(List);
    EXPECT_EQ(Editor->codeedt->CaretY(), 7);
    EXPECT_EQ(Editor->codeedt->CaretX(), 9);

    // The pop-up's raw logs.
    Main->Action(u"actShowErrorListing")->Execute();
    EXPECT_EQ(Entries().front(), "Picked up JAVA_TOOL_OPTIONS: ");
    EXPECT_EQ(List->Color(), TColor(16646124));
    Main->Action(u"actShowNormalLog")->Execute();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"compiling", "linking"}));
}

TEST(ArduinoBuildLog, OnlyTheCompilersFormIsADiagnostic) {
    struct TCase {
        const char16_t* Text;
        const char16_t* File;
        int Line, Column;
        const char16_t* Kind;
        const char16_t* Message;
    } const Cases[] = {
        {u"Blink:12:5: error: 'x' was not declared", u"Blink", 12, 5, u"error", u"'x' was not declared"},
        {u"/a b/Blink.ino:3: warning: no column", u"/a b/Blink.ino", 3, 0, u"warning", u"no column"},
        {u"x.ino:9:2: fatal error: y.h: No such file or directory", u"x.ino", 9, 2, u"fatal error",
         u"y.h: No such file or directory"},
        // A colon in the file's name: the first colon that a line number follows ends it.
        {u"C:\\sk:etch.ino:4:1: error: z", u"C:\\sk:etch.ino", 4, 1, u"error", u"z"},
    };
    for (const TCase& C : Cases) {
        TfrmMain::TDiagnostic D;
        ASSERT_TRUE(TfrmMain::ParseDiagnostic(C.Text, D)) << U8(C.Text);
        EXPECT_EQ(D.File, C.File);
        EXPECT_EQ(D.Line, C.Line);
        EXPECT_EQ(D.Column, C.Column);
        EXPECT_EQ(D.Kind, C.Kind);
        EXPECT_EQ(D.Message, C.Message);
    }
    for (const char16_t* Other : {
             u"avrdude main() error: unable to open programmer arduino on port /dev/ttyACM9",
             u"avrdude: ser_open(): can't open device \"/dev/ttyACM9\": No such file or directory",
             u"Error: unknown option",
             u"/x/Blink.ino: In function 'void setup()':",
             u"In file included from /x/Blink.ino:3:0:",
             u"Blink:99999999999: error: too far",
             u"Blink:12:5: not a kind, just words: x",
             u"[Thread-2] WARN net.discovery - Error while fetching network interfaces addresses: none",
         }) {
        TfrmMain::TDiagnostic D;
        EXPECT_FALSE(TfrmMain::ParseDiagnostic(Other, D)) << U8(Other);
    }
    EXPECT_TRUE(TfrmMain::IsRuntimeLogLine(u"[Thread-2] WARN a.b.C - Error while fetching: x"));
    EXPECT_TRUE(TfrmMain::IsRuntimeLogLine(u"[main] INFO x - y"));
    EXPECT_FALSE(TfrmMain::IsRuntimeLogLine(u"[ 12%] Building"));
    EXPECT_FALSE(TfrmMain::IsRuntimeLogLine(u"WARNING: library x claims to run on avr"));
}

// Another tool's errors, the compiler's diagnostics in both forms and the runtime's warning, as
// the builder mixes them on a failed upload.
TEST_F(ArduinoBuildTest, OtherToolsLinesStandAsWrittenAndTheRuntimesWarningComesAfterTheErrors) {
    std::string Text;
    for (int I = 1; I <= 12; ++I)
        Text += "int line" + std::to_string(I) + ";\n";
    OpenSketch("Mixed", Text);
    TfrmEditor* Editor = Main->ActiveEditorForm();
    Answer("code", "1");
    const std::string Warning =
        "[Thread-2] WARN net.discovery.Topology - Error while fetching network interfaces "
        "addresses: SocketException: No network interfaces configured";
    Answer("stderr", std::string(Progress) + Warning + "\n" +
                         "Mixed:4:3: error: \xE2\x80\x98"
                         "foo\xE2\x80\x99 was not declared in this scope\n"
                         "Mixed:7: error: a line without a column\n"
                         "Mixed:9:2: fatal error: x.h: No such file or directory\n"
                         "Mixed:11:1: warning: unused variable\n"
                         "Uploading...\n"
                         "avrdude OS error: cannot open port /dev/ttyACM9: No such file or directory\n"
                         "avrdude main() error: unable to open programmer arduino on port /dev/ttyACM9\n"
                         "exit status 1\n");
    Main->ArduinoUpload();
    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             "4/3: \xE2\x80\x98"
                             "foo\xE2\x80\x99 was not declared in this scope",
                             "7/1: a line without a column", "9/2: x.h: No such file or directory",
                             "11/1: warning: unused variable",
                             "avrdude OS error: cannot open port /dev/ttyACM9: No such file or directory",
                             "avrdude main() error: unable to open programmer arduino on port /dev/ttyACM9",
                             "exit status 1", Warning, "The Arduino builder failed (exit code 1)."}));
    EXPECT_EQ(MarkedLines(Editor), (std::vector<int>{4, 7, 9}));

    // Each entry that is a place jumps there; another tool's line goes nowhere and asks nothing.
    TListBox* List = Main->ActiveErrorList();
    const std::pair<int, TPoint> Places[] = {{0, {3, 4}}, {1, {1, 7}}, {2, {2, 9}}, {3, {1, 11}}};
    for (const auto& [Index, Place] : Places) {
        Editor->codeedt->SetCaretXY({1, 1});
        List->SetItemIndex(Index);
        Main->ErrorListDblClick(List);
        EXPECT_EQ(Editor->codeedt->CaretX(), Place.X) << Index;
        EXPECT_EQ(Editor->codeedt->CaretY(), Place.Y) << Index;
    }
    for (int Index = 4; Index < List->Items()->Count(); ++Index) {
        TQuestionScript Script;
        Editor->codeedt->SetCaretXY({2, 2});
        List->SetItemIndex(Index);
        Main->ErrorListDblClick(List);
        EXPECT_TRUE(Script.Asked().empty()) << U8(List->Items()->Strings(Index));
        EXPECT_EQ(Editor->codeedt->CaretY(), 2) << U8(List->Items()->Strings(Index));
    }
}

TEST_F(ArduinoBuildTest, ABuilderPastTheTimeLimitIsStoppedWithAllItStarted) {
    OpenSketch("Slow");
    Answer("sleep", "300");
    // Long enough for the builder to start its own child on a busy machine.
    Main->BuilderTimeLimit = 2000;
    Main->ArduinoVerify();
    EXPECT_EQ(Entries(),
              (std::vector<std::string>{"The Arduino builder did not end within 2000 ms and was stopped."}));
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(14803455));
    const int Grandchild = std::stoi(Seen("grandchild"));
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream Stat("/proc/" + std::to_string(Grandchild) + "/stat");
        std::string Line;
        return !std::getline(Stat, Line) || Line.substr(Line.rfind(')') + 2, 1) == "Z";
    }));
}

TEST_F(ArduinoBuildTest, OneRunAtATimeAndItsPageStays) {
    OpenSketch("Busy");
    Answer("sleep", "0.5");
    // While the builder runs the window handles its messages: the user presses F9 and F10 again
    // (and does not stop the builder when asked) and tries to close the page and the window.
    TQuestionScript Script;
    Script.SetHandler(
        [](const TQuestion& Q, TAnswer& A) { A.Result = (Q.Flags & 0xF) == MB_YESNO ? IDNO : IDOK; });
    TTimer Impatient(nullptr);
    Impatient.SetInterval(50);
    bool SeenRunning = false;
    Impatient.OnTimer = [&](TObject*) {
        if (!Main->BuildRunning()) return;
        SeenRunning = true;
        Main->Action(u"actArduinoCompile")->Execute();
        Main->Action(u"actArduinoUpload")->Execute();
        Main->CloseActiveTab();
        Main->Close();
    };
    Main->Action(u"actArduinoCompile")->Execute();
    Impatient.SetEnabled(false);
    EXPECT_TRUE(SeenRunning);
    ASSERT_GE(Script.Asked().size(), 4u);
    EXPECT_EQ(U8(Script.Asked()[0].Text), "The Arduino builder is still running.\r\rStop it?");
    EXPECT_EQ(U8(Script.Asked()[0].Caption), "MORVANE - Compile / Upload");
    EXPECT_EQ(U8(Script.Last().Text),
              "The Arduino builder is still running.\r\rStop it and close the window?");
    EXPECT_EQ(Seen("runs"), "run\n");
    EXPECT_EQ(Entries().front(), "Compilation OK");
    EXPECT_TRUE(Main->Visible());
    EXPECT_EQ(Main->pgEdit->PageCount(), 2);
}

// While the builder runs for one tab, every other tab closes by each road (the "Close" action,
// its close button, a double click on it); the build's own tab stays and says why, and the
// window offers to stop the builder and then closes once the run has ended.
TEST_F(ArduinoBuildTest, OtherTabsCloseWhileTheBuilderRunsAndTheWindowOffersToStopIt) {
    for (const char* Name : {"a", "b", "c"})
        Open(Sketch(std::string("Others/") + Name + ".h", "int x;\n"));
    const String Built = OpenSketch("Busy");
    Answer("sleep", "300");
    auto Captions = [&] {
        std::vector<std::string> Out;
        for (int I = 0; I < Main->pgEdit->PageCount(); ++I)
            Out.push_back(U8(Main->pgEdit->Pages(I)->Caption()));
        return Out;
    };
    auto TabOf = [&](const std::string& Caption) {
        const std::vector<std::string> All = Captions();
        return int(std::find(All.begin(), All.end(), Caption) - All.begin());
    };
    TQuestionScript Script;
    Script.SetHandler(
        [](const TQuestion& Q, TAnswer& A) { A.Result = (Q.Flags & 0xF) == MB_YESNO ? IDYES : IDOK; });
    std::vector<std::vector<std::string>> Seen;
    bool BuildingAtTheEnd = false;
    TTimer User(nullptr);
    User.SetInterval(50);
    User.OnTimer = [&](TObject*) {
        // Once the builder is well under way.
        if (!std::filesystem::exists(Arduino + "/grandchild")) return;
        User.SetEnabled(false);
        Main->pgEdit->SetActivePageIndex(TabOf("a"));
        Main->Action(u"actFileClose")->Execute();
        Seen.push_back(Captions());
        Main->pgEdit->Repaint();
        ProcessMessages();
        const TRect B = Main->CloseButtonsRects()[size_t(TabOf("b"))];
        SynthClick(Main->pgEdit, TPoint{(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2});
        ProcessMessages();
        Seen.push_back(Captions());
        const TRect C = Main->pgEdit->TabRect(TabOf("c"));
        SynthDoubleClick(Main->pgEdit, TPoint{C.Left + 8, C.Top + 6});
        ProcessMessages();
        Seen.push_back(Captions());
        // The build's own tab, by each road.
        const int Own = TabOf("Busy");
        Main->pgEdit->SetActivePageIndex(Own);
        Main->Action(u"actFileClose")->Execute();
        Main->pgEdit->Repaint();
        ProcessMessages();
        const TRect O = Main->CloseButtonsRects()[size_t(Own)];
        SynthClick(Main->pgEdit, TPoint{(O.Left + O.Right) / 2, (O.Top + O.Bottom) / 2});
        const TRect T = Main->pgEdit->TabRect(Own);
        SynthDoubleClick(Main->pgEdit, TPoint{T.Left + 8, T.Top + 6});
        ProcessMessages();
        Seen.push_back(Captions());
        Main->Close();
        BuildingAtTheEnd = Main->BuildRunning() && Main->Visible();
    };
    User.SetEnabled(true);
    Main->ArduinoVerify();
    ASSERT_EQ(Seen.size(), 4u);
    EXPECT_EQ(Seen[0], (std::vector<std::string>{"Arduino", "b", "c", "Busy"}));
    EXPECT_EQ(Seen[1], (std::vector<std::string>{"Arduino", "c", "Busy"}));
    EXPECT_EQ(Seen[2], (std::vector<std::string>{"Arduino", "Busy"}));
    EXPECT_EQ(Seen[3], (std::vector<std::string>{"Arduino", "Busy"}));
    const std::string Why = "The Arduino builder is running for \"" + U8(Built) +
                            "\".\r\rIts tab stays open until the build has ended.";
    ASSERT_EQ(Script.Asked().size(), 4u);
    for (size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(U8(Script.Asked()[I].Text), Why) << I;
        EXPECT_EQ(U8(Script.Asked()[I].Caption), "MORVANE - Compile / Upload") << I;
    }
    EXPECT_EQ(U8(Script.Last().Text),
              "The Arduino builder is still running.\r\rStop it and close the window?");
    // The window waited for the run, which tells the stop in the tab's list.
    EXPECT_TRUE(BuildingAtTheEnd);
    EXPECT_EQ(Entries().back(), "The Arduino builder was stopped by the user.");
    EXPECT_TRUE(WaitUntil([&] { return !Main->Visible(); }));
}

TEST_F(ArduinoBuildTest, TheActionAgainStopsARunningBuildWithAllItStarted) {
    OpenSketch("Endless");
    Answer("sleep", "300");
    Answer("stderr", std::string(Progress) + "compiling for ever\n");
    TQuestionScript Script;
    Script.Answer(IDYES);
    // The user presses F9 once the builder is well under way.
    TTimer User(nullptr);
    User.SetInterval(50);
    User.OnTimer = [&](TObject*) {
        if (!std::filesystem::exists(Arduino + "/grandchild")) return;
        User.SetEnabled(false);
        // F9 as the user presses it.
        KeyMessages(Main->ActiveEditorForm()->codeedt, VK_F9);
    };
    User.SetEnabled(true);
    Main->ArduinoVerify();
    ASSERT_EQ(Script.Asked().size(), 1u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"compiling for ever",
                                                   "The Arduino builder was stopped by the user."}));
    EXPECT_EQ(Main->ActiveErrorList()->Color(), TColor(14803455));
    EXPECT_FALSE(Main->BuildRunning());
    const int Grandchild = std::stoi(Seen("grandchild"));
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream Stat("/proc/" + std::to_string(Grandchild) + "/stat");
        std::string Line;
        return !std::getline(Stat, Line) || Line.substr(Line.rfind(')') + 2, 1) == "Z";
    }));
    // The next run is a run like any other.
    std::filesystem::remove(Arduino + "/sleep");
    Main->ArduinoVerify();
    EXPECT_EQ(Entries().front(), "Compilation OK");
}

// A close from outside (a logout, a kill) while the builder runs ends the program as when it is
// idle: the builder is stopped as the user's stop stops it, with all it started. The request
// ends the run for good, so it is made in a child of the test program.
TEST_F(ArduinoBuildTest, EndedFromOutsideDuringABuildStopsTheBuilderAndEnds) {
    if (!std::getenv("MORVANE_ENDED_RUN")) {
        const TChildRun Child = RunThisProgramAgain(
            "MORVANE_ENDED_RUN", "ArduinoBuildTest.EndedFromOutsideDuringABuildStopsTheBuilderAndEnds");
        EXPECT_TRUE(Child.Succeeded) << Child.Output;
        EXPECT_NE(Child.Output.find("[  PASSED  ] 1 test."), std::string::npos) << Child.Output;
        return;
    }
    // As the program's entry point answers the request.
    OnTerminationRequest([] { Application->Terminate(); });
    OpenSketch("Endless");
    Answer("sleep", "300");
    TTimer Outside(nullptr);
    Outside.SetInterval(50);
    Outside.OnTimer = [&](TObject*) {
        if (!std::filesystem::exists(Arduino + "/grandchild")) return;
        Outside.SetEnabled(false);
        ::kill(::getpid(), SIGTERM);
    };
    Outside.SetEnabled(true);
    const auto Started = std::chrono::steady_clock::now();
    Main->ArduinoVerify();
    // Far less than the builder's own 300 s.
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(120));
    EXPECT_TRUE(Application->Terminated());
    EXPECT_FALSE(Main->BuildRunning());
    const int Grandchild = std::stoi(Seen("grandchild"));
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream Stat("/proc/" + std::to_string(Grandchild) + "/stat");
        std::string Line;
        return !std::getline(Stat, Line) || Line.substr(Line.rfind(')') + 2, 1) == "Z";
    }));
}

TEST_F(ArduinoBuildTest, TheBatchFileIsReplacedWholeOrNotAtAll) {
    OpenSketch("Batch");
    Main->ArduinoVerify();
    const std::string Batch = StringToUtf8(Main->BatchFileName());
    const std::string First = ReadBytes(Batch);
    // The first file held open, as a running build holds it: a file written over in place would
    // change under it.
    const int Held = ::open(Batch.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(Held, 0);
    ::chmod(Batch.c_str(), 0640);
    OpenSketch("Other");
    Main->ArduinoVerify();
    std::string Kept(First.size() + 16, '\0');
    Kept.resize(size_t(std::max<ssize_t>(::pread(Held, Kept.data(), Kept.size(), 0), 0)));
    ::close(Held);
    EXPECT_EQ(Kept, First);
    EXPECT_NE(ReadBytes(Batch), First);
    EXPECT_NE(ReadBytes(Batch).find("Other.ino"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(Batch).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0640));
    // One that cannot be written: the message names it and the reason, and nothing runs.
    std::filesystem::remove(Batch);
    std::filesystem::create_directories(Batch + "/in the way");
    std::filesystem::remove(Arduino + "/runs");
    TQuestionScript Script;
    Script.Answer(IDOK);
    Main->ArduinoVerify();
    ASSERT_EQ(Script.Asked().size(), 1u);
    // In the form of every file that cannot be written, a sketch's own among them.
    EXPECT_EQ(U8(Script.Last().Text), "Cannot create file \"" + Batch + "\". " + std::strerror(EISDIR) + ".");
    EXPECT_EQ(Script.Last().Icon, mtError);
    EXPECT_EQ(Script.Last().Caption, Application->Title());
    EXPECT_FALSE(std::filesystem::exists(Arduino + "/runs"));
    EXPECT_EQ(Main->ActiveProgressBar()->Height(), 1);
    std::filesystem::remove_all(Batch);
}

TEST_F(ArduinoBuildTest, AReadOnlyExampleIsBuiltAsItLies) {
    // A byte-order mark: a save would not write it.
    const std::string Bytes = "\xEF\xBB\xBFvoid setup() {}\r\nvoid loop() {}\r\n";
    const String Example = Sketch("Examples/Fade/Fade.ino", Bytes);
    Open(Example, tkExamplesRO);
    Main->ArduinoVerify();
    EXPECT_EQ(Entries().front(), "Compilation OK");
    EXPECT_EQ(ReadBytes(U8(Example)), Bytes);
    // A sketch of the user's is saved first.
    const String Own = Sketch("Own/Own.ino", Bytes);
    Open(Own);
    Main->ArduinoVerify();
    EXPECT_EQ(ReadBytes(U8(Own)), Bytes.substr(3));
}

// F9 builds the text the tab shows: it saves first wherever Ctrl+S saves, by the one answer to
// whether the tab may be saved. Each row is a tab, pressed on by either key.
TEST_F(ArduinoBuildTest, F9SavesTheTabWhereverCtrlSSavesIt) {
    struct Case {
        const char* Name;
        tTabKind Kind;
        bool SetReadOnly; // by the user, after typing
        bool Saved;
    } const Cases[] = {
        {"typed", tkSketches, false, true},
        {"typed, then set Read Only", tkSketches, true, true},
        {"an example opened read-only", tkExamplesRO, false, false},
    };
    // A byte-order mark: any save drops it.
    const std::string Bytes = "\xEF\xBB\xBFvoid setup() {}\r\nvoid loop() {}\r\n";
    int Row = 0;
    for (const Case& C : Cases)
        for (const bool ByF9 : {true, false}) {
            const std::string Trace = std::string(C.Name) + (ByF9 ? ", F9" : ", Ctrl+S");
            const std::string Name = "Tab" + std::to_string(++Row);
            const String File = Sketch(Name + "/" + Name + ".ino", Bytes);
            TfrmEditor* Editor = Open(File, C.Kind);
            ASSERT_NE(Editor, nullptr) << Trace;
            SynthLetterKey(Editor->codeedt, u'x');
            if (C.SetReadOnly) {
                Editor->actReadOnly->Execute();
                ASSERT_TRUE(Editor->codeedt->ReadOnly()) << Trace;
            }
            TQuestionScript Script;
            Script.Answer(IDOK);
            SynthKey(Editor->codeedt, ByF9 ? Word(VK_F9) : Word('S'),
                     ByF9 ? TShiftState{} : TShiftState{ssCtrl});
            EXPECT_EQ(ReadBytes(U8(File)), C.Saved ? "x" + Bytes.substr(3) : Bytes) << Trace;
            EXPECT_FALSE(Editor->codeedt->Modified()) << Trace;
            if (ByF9) {
                EXPECT_TRUE(Script.Asked().empty()) << Trace;
                EXPECT_EQ(Entries().front(), "Compilation OK") << Trace;
            } else if (!C.Saved) {
                // Ctrl+S says why it wrote nothing.
                ASSERT_EQ(Script.Asked().size(), 1u) << Trace;
                EXPECT_EQ(U8(Script.Last().Text),
                          "Cannot create file \"" + U8(File) + "\". It is an example, opened read-only.");
            }
        }
}

TEST_F(ArduinoBuildTest, WhatCannotBeBuiltIsRefusedBeforeAnythingRuns) {
    struct Case {
        const char* Folder;
        const char* File;
        const char* Message;
    } const Cases[] = {
        {"Header", "Header/Header.h", "Selected file is not an Arduino project (.ino or .pde)"},
        {"Line\nbreak", "Line\nbreak/Sketch.ino",
         "The Arduino builder cannot be given a name with a line break in it:"},
    };
    for (const Case& C : Cases) {
        Sketch(std::string(C.Folder) + "/Morvane.prj", "ArduinoType=uno\r\n");
        Open(Sketch(C.File, "void setup() {}\n"));
        TQuestionScript Script;
        Script.Answer(IDOK);
        Main->ArduinoVerify();
        ASSERT_EQ(Script.Asked().size(), 1u) << C.Folder;
        EXPECT_EQ(U8(Script.Last().Text).rfind(C.Message, 0), 0u) << U8(Script.Last().Text);
        EXPECT_EQ(U8(Script.Last().Caption), "MORVANE - Compile / Upload");
        EXPECT_TRUE(Script.Last().Flags & MB_TOPMOST) << C.Folder;
        EXPECT_FALSE(std::filesystem::exists(Arduino + "/runs")) << C.Folder;
    }
}

TEST_F(ArduinoBuildTest, AnUploadReleasesOnlyThePortOfItsOwnFilesTerminal) {
    TPtyPair Eight(Temp.Sys("ports"), 8, 0), Nine(Temp.Sys("ports"), 9, 0);
    Sketch("Other/Morvane.prj", "ArduinoType=uno\r\nComPort=9\r\n");
    Open(Sketch("Other/Other.ino", "void setup() {}\nvoid loop() {}\n"));
    Main->OpenTerminal(Main->ActiveFileName());
    Sketch("Blink/Morvane.prj", "ArduinoType=uno\r\nComPort=8\r\n");
    const String Blink = Sketch("Blink/Blink.ino", "void setup() {}\nvoid loop() {}\n");
    Open(Blink);
    Main->OpenTerminal(Blink);
    TfrmTerm* Others = Main->TerminalRecord(0)->TerminalForm;
    TfrmTerm* Own = Main->TerminalRecord(1)->TerminalForm;
    ASSERT_TRUE(Own->TermPortActive());
    ASSERT_TRUE(Others->TermPortActive());
    // While the builder runs, the file's own port is closed and the other stays open.
    Answer("sleep", "0.3");
    TTimer Watch(nullptr);
    Watch.SetInterval(20);
    int Watched = 0, Wrong = 0;
    Watch.OnTimer = [&](TObject*) {
        if (!Main->BuildRunning()) return;
        ++Watched;
        if (Own->TermPortActive() || !Others->TermPortActive() || Own->actCloseComPort->Enabled()) ++Wrong;
    };
    Main->ArduinoUpload();
    Watch.SetEnabled(false);
    EXPECT_GT(Watched, 0);
    EXPECT_EQ(Wrong, 0);
    EXPECT_TRUE(Own->TermPortActive());
    EXPECT_TRUE(Others->TermPortActive());
    // A terminal whose port was closed stays closed.
    Own->CloseTermPort();
    Main->ArduinoUpload();
    EXPECT_FALSE(Own->TermPortActive());
    EXPECT_TRUE(Others->TermPortActive());
    // The pseudo-terminals go with the test, before the window.
    Others->CloseTermPort();
}

TEST_F(ArduinoBuildTest, WhatTheBuilderLeftRunningKeepsThePortClosedUntilItEnds) {
    TPtyPair Eight(Temp.Sys("ports"), 8, 0);
    Sketch("Blink/Morvane.prj", "ArduinoType=uno\r\nComPort=8\r\n");
    const String Blink = Sketch("Blink/Blink.ino", "void setup() {}\nvoid loop() {}\n");
    Open(Blink);
    Main->OpenTerminal(Blink);
    TfrmTerm* Own = Main->TerminalRecord(0)->TerminalForm;
    ASSERT_TRUE(Own->TermPortActive());
    Answer("linger", "");
    Main->ArduinoUpload();
    EXPECT_FALSE(Main->BuildRunning());
    const int Grandchild = std::stoi(Seen("grandchild"));
    EXPECT_EQ(kill(Grandchild, 0), 0);
    ProcessMessagesFor(300);
    EXPECT_FALSE(Own->TermPortActive());
    // A second upload meanwhile: its own end does not open the port either.
    std::filesystem::remove(Arduino + "/linger");
    Main->ArduinoUpload();
    EXPECT_FALSE(Own->TermPortActive());
    Answer("go", "");
    EXPECT_TRUE(WaitUntil([&] { return Own->TermPortActive(); }));
    EXPECT_TRUE(Own->actCloseComPort->Enabled());
    Own->CloseTermPort();
}

namespace {

// Error logs the Arduino builder wrote, captured from runs of Debian's package: the folders the
// runs used stand as "@SKETCHES@" (the sketchbook) and "@BUILD@" (the build folder).
// Blink on Debian's own AVR core, which does not compile with Debian's compiler.
const char* const CoreErrorLog =
    "Picked up JAVA_TOOL_OPTIONS: -Duser.home=/tmp/home\n"
    "Loading configuration...\nInitializing packages...\nPreparing boards...\nVerifying...\n"
    "/usr/share/arduino/hardware/arduino/avr/cores/arduino/WString.cpp:29:47: error: \xE2\x80\x98"
    "DECIMAL_DIG\xE2\x80\x99 was not declared in this scope\n"
    " size_t const String::FLT_MAX_DECIMAL_PLACES = DECIMAL_DIG;\n"
    "                                               ^\n"
    "/usr/share/arduino/hardware/arduino/avr/cores/arduino/WString.cpp:30:47: error: \xE2\x80\x98"
    "DECIMAL_DIG\xE2\x80\x99 was not declared in this scope\n"
    " size_t const String::DBL_MAX_DECIMAL_PLACES = DECIMAL_DIG;\n"
    "                                               ^\n"
    "/usr/share/arduino/hardware/arduino/avr/cores/arduino/WString.cpp: In constructor "
    "\xE2\x80\x98String::String(float, unsigned char)\xE2\x80\x99:\n"
    "/usr/share/arduino/hardware/arduino/avr/cores/arduino/WString.cpp:120:25: error: size of array "
    "\xE2\x80\x98"
    "buf\xE2\x80\x99 is not an integral constant-expression\n"
    "  char buf[FLOAT_BUF_SIZE];\n"
    "                         ^\n"
    "exit status 1\n";
// A sketch that includes a library whose header does not compile.
const char* const LibraryErrorLog =
    "Picked up JAVA_TOOL_OPTIONS: -Duser.home=/tmp/home\n"
    "Loading configuration...\nInitializing packages...\nPreparing boards...\nVerifying...\n"
    "In file included from @SKETCHES@/Blink/Blink.ino:1:0:\n"
    "@SKETCHES@/libraries/Broke/src/Broke.h: In function \xE2\x80\x98int broke()\xE2\x80\x99:\n"
    "@SKETCHES@/libraries/Broke/src/Broke.h:4:10: error: \xE2\x80\x98notThere\xE2\x80\x99 was not declared "
    "in this scope\n"
    "   return notThere;\n"
    "          ^\n"
    "exit status 1\n";
// A sketch Three with a second ".ino" file, Second, and a header of its own, Helper.h, all three
// with an error: the builder names the sketch's files by their names in the sketch's folder, the
// ".ino" files without the extension.
const char* const SketchFilesErrorLog =
    "Picked up JAVA_TOOL_OPTIONS: -Duser.home=/tmp/home\n"
    "Loading configuration...\nInitializing packages...\nPreparing boards...\nVerifying...\n"
    "In file included from @SKETCHES@/Three/Three.ino:1:0:\n"
    "@BUILD@/sketch/Helper.h: In function \xE2\x80\x98int helper()\xE2\x80\x99:\n"
    "Helper.h:3:10: error: \xE2\x80\x98notHere\xE2\x80\x99 was not declared in this scope\n"
    "   return notHere;\n"
    "          ^\n"
    "@SKETCHES@/Three/Three.ino: In function \xE2\x80\x98void setup()\xE2\x80\x99:\n"
    "Three:4:11: error: \xE2\x80\x98undefinedThing\xE2\x80\x99 was not declared in this scope\n"
    "   int a = undefinedThing;\n"
    "           ^\n"
    "@SKETCHES@/Three/Second.ino: In function \xE2\x80\x98void second()\xE2\x80\x99:\n"
    "Second:2:15: error: \xE2\x80\x98"
    "alsoMissing\xE2\x80\x99 was not declared in this scope\n"
    "   alsoMissing();\n"
    "               ^\n"
    "exit status 1\n";

std::string ReplaceAll(std::string Text, const std::string& What, const std::string& With) {
    for (size_t P = Text.find(What); P != std::string::npos; P = Text.find(What, P + With.size()))
        Text.replace(P, What.size(), With);
    return Text;
}

} // namespace

// The core's and a library's errors are listed with their files; nothing of them is marked in
// the sketch, and a double click on one goes nowhere.
TEST_F(ArduinoBuildTest, OtherFilesErrorsNameTheirFilesAndMarkNothingInTheSketch) {
    const std::string Core = "/usr/share/arduino/hardware/arduino/avr/cores/arduino/WString.cpp";
    const std::string Broke = Temp.Sys("libraries/Broke/src/Broke.h");
    Sketch("libraries/Broke/src/Broke.h", "#pragma once\n\ninline int broke() {\n  return notThere;\n}\n");
    struct Case {
        const char* Name;
        std::string Log;
        std::vector<std::string> Expected;
    } const Cases[] = {
        {"the core",
         CoreErrorLog,
         {Core + ":29/47: \xE2\x80\x98"
                 "DECIMAL_DIG\xE2\x80\x99 was not declared in this scope",
          " size_t const String::FLT_MAX_DECIMAL_PLACES = DECIMAL_DIG;",
          "                                               ^",
          Core + ":30/47: \xE2\x80\x98"
                 "DECIMAL_DIG\xE2\x80\x99 was not declared in this scope",
          " size_t const String::DBL_MAX_DECIMAL_PLACES = DECIMAL_DIG;",
          "                                               ^",
          Core + ": In constructor \xE2\x80\x98String::String(float, unsigned char)\xE2\x80\x99:",
          Core + ":120/25: size of array \xE2\x80\x98"
                 "buf\xE2\x80\x99 is not an integral constant-expression",
          "  char buf[FLOAT_BUF_SIZE];", "                         ^", "exit status 1",
          "The Arduino builder failed (exit code 1)."}},
        {"a library",
         ReplaceAll(LibraryErrorLog, "@SKETCHES@", Temp.Path()),
         {"In file included from " + Temp.Path() + "/Blink/Blink.ino:1:0:",
          Broke + ":4/10: \xE2\x80\x98notThere\xE2\x80\x99 was not declared in this scope (in function: int "
                  "broke())",
          "   return notThere;", "          ^", "exit status 1",
          "The Arduino builder failed (exit code 1)."}},
    };
    // Blink's lines: the core's lines 29 and 30 lie inside it, 120 beyond its end.
    OpenSketch("Blink", ReadBytes("/usr/share/arduino/examples/01.Basics/Blink/Blink.ino"));
    TfrmEditor* Editor = Main->ActiveEditorForm();
    ASSERT_GT(Editor->codeedt->Lines()->Count(), 30);
    ASSERT_LT(Editor->codeedt->Lines()->Count(), 120);
    Answer("code", "1");
    for (const Case& C : Cases) {
        Editor->codeedt->SetCaretXY({2, 5});
        Answer("stderr", C.Log);
        Main->ArduinoVerify();
        EXPECT_EQ(Entries(), C.Expected) << C.Name;
        EXPECT_EQ(MarkedLines(Editor), std::vector<int>{}) << C.Name;
        EXPECT_EQ(Editor->codeedt->CaretY(), 5) << C.Name;
        TListBox* List = Main->ActiveErrorList();
        for (int I = 0; I < List->Items()->Count(); ++I) {
            TQuestionScript Script;
            List->SetItemIndex(I);
            Main->ErrorListDblClick(List);
            EXPECT_TRUE(Script.Asked().empty()) << C.Name << ": " << U8(List->Items()->Strings(I));
            EXPECT_EQ(Main->ActiveEditorForm(), Editor) << C.Name << ": " << U8(List->Items()->Strings(I));
            EXPECT_EQ(Main->pgEdit->PageCount(), 2) << C.Name;
            EXPECT_EQ(Editor->codeedt->CaretY(), 5) << C.Name << ": " << U8(List->Items()->Strings(I));
        }
        // The original error log's lines lead nowhere either.
        Main->Action(u"actShowErrorListing")->Execute();
        for (int I = 0; I < List->Items()->Count(); ++I) {
            List->SetItemIndex(I);
            Main->ErrorListDblClick(List);
            EXPECT_EQ(Main->ActiveEditorForm(), Editor) << C.Name;
            EXPECT_EQ(Editor->codeedt->CaretY(), 5) << C.Name << ": " << U8(List->Items()->Strings(I));
        }
    }
}

// An error in another file of the sketch names that file; a double click opens it (once) and
// marks its errors there, and the sketch's own errors stay marked in the sketch.
TEST_F(ArduinoBuildTest, AnErrorInAnotherFileOfTheSketchOpensThatFileMarkedAtItsPlace) {
    const String Helper =
        Sketch("Three/Helper.h", "#pragma once\ninline int helper() {\n  return notHere;\n}\n");
    const String Second = Sketch("Three/Second.ino", "void second() {\n  alsoMissing();\n}\n");
    const String Three =
        OpenSketch("Three", "#include \"Helper.h\"\n\nvoid setup() {\n  int a = undefinedThing;\n}\n\n"
                            "void loop() {\n  digitalWrite(13, helper());\n}\n");
    TfrmEditor* Editor = Main->ActiveEditorForm();
    TTabSheet* Page = Main->pgEdit->ActivePage();
    Answer("code", "1");
    Answer("stderr", ReplaceAll(ReplaceAll(SketchFilesErrorLog, "@SKETCHES@", Temp.Path()), "@BUILD@",
                                StringToUtf8(Program / "Temp/build")));
    Main->ArduinoVerify();
    const std::vector<std::string> Expected = {
        "In file included from " + Temp.Path() + "/Three/Three.ino:1:0:",
        "Helper.h:3/10: \xE2\x80\x98notHere\xE2\x80\x99 was not declared in this scope (in function: int "
        "helper())",
        "   return notHere;",
        "          ^",
        "4/11: \xE2\x80\x98undefinedThing\xE2\x80\x99 was not declared in this scope (in function: void "
        "setup())",
        "   int a = undefinedThing;",
        "           ^",
        "Second.ino:2/15: \xE2\x80\x98"
        "alsoMissing\xE2\x80\x99 was not declared in this scope (in function: void second())",
        "   alsoMissing();",
        "               ^",
        "exit status 1",
        "The Arduino builder failed (exit code 1)."};
    EXPECT_EQ(Entries(), Expected);
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{4});

    TListBox* List = Main->ActiveErrorList();
    struct Jump {
        int Entry;
        String File;
        TPoint Caret;
        std::vector<int> Marks;
    } const Jumps[] = {{1, Helper, {10, 3}, {3}}, {7, Second, {15, 2}, {2}}, {1, Helper, {10, 3}, {3}}};
    for (const Jump& J : Jumps) {
        // Back on the sketch's page, as the user goes back to its list.
        Main->pgEdit->SetActivePage(Page);
        List->SetTopIndex(J.Entry);
        const TRect R = List->ItemRect(J.Entry);
        DoubleClickMessages(List, {R.Left + 5, R.Top + 3});
        TfrmEditor* Opened = Main->ActiveEditorForm();
        ASSERT_NE(Opened, nullptr);
        EXPECT_EQ(Opened->FileName(), J.File);
        EXPECT_EQ(Main->ActiveFileName(), J.File);
        EXPECT_EQ(Opened->codeedt->CaretX(), J.Caret.X) << U8(J.File);
        EXPECT_EQ(Opened->codeedt->CaretY(), J.Caret.Y) << U8(J.File);
        EXPECT_EQ(MarkedLines(Opened), J.Marks) << U8(J.File);
    }
    // Each file has one page; the sketch keeps its marks.
    EXPECT_EQ(Main->pgEdit->PageCount(), 4);
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{4});

    // The sketch's frame showing another file of the sketch in its place: every entry names its
    // file, that file's errors are marked, and a double click on the sketch's own error turns the
    // frame back to the sketch.
    Main->pgEdit->SetActivePage(Page);
    TStringList Names, Paths;
    Names.Add(u"Three");
    Names.Add(u"Second");
    Paths.Add(Three);
    Paths.Add(Second);
    Editor->FillFileList(&Names, &Paths);
    ASSERT_TRUE(Editor->OpenOtherFile(Second));
    Main->ArduinoVerify();
    const std::vector<std::string> Got = Entries();
    ASSERT_EQ(Got.size(), Expected.size());
    EXPECT_EQ(Got[4], "Three.ino:" + Expected[4]);
    EXPECT_EQ(Got[7], Expected[7]);
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{2});
    List->SetItemIndex(4);
    Main->ErrorListDblClick(List);
    EXPECT_EQ(Main->ActiveEditorForm(), Editor);
    EXPECT_EQ(Editor->FileName(), Three);
    EXPECT_EQ(Editor->codeedt->CaretY(), 4);
    EXPECT_EQ(Editor->codeedt->CaretX(), 11);
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{4});
    EXPECT_EQ(Main->pgEdit->PageCount(), 4);

    // A line the file no longer has is no place: nothing moves.
    Editor->codeedt->Lines()->SetText(u"void setup() {}\n");
    Editor->codeedt->SetCaretXY({1, 1});
    Main->ErrorListDblClick(List);
    EXPECT_EQ(Editor->codeedt->CaretY(), 1);
}

// A double click on an error in another file of the sketch, with the mouse as the window system
// hands it over, turns to that file's tab while the button is still down: the click that follows,
// in the newly shown editor, places its caret.
TEST_F(ArduinoBuildTest, TheClickAfterAJumpToAnotherTabActs) {
    Sketch("Three/Helper.h", "#pragma once\ninline int helper() {\n  return notHere;\n}\n");
    Sketch("Three/Second.ino", "void second() {\n  alsoMissing();\n}\n");
    OpenSketch("Three", "#include \"Helper.h\"\n\nvoid setup() {\n  int a = undefinedThing;\n}\n\n"
                        "void loop() {\n  digitalWrite(13, helper());\n}\n");
    Answer("code", "1");
    Answer("stderr", ReplaceAll(ReplaceAll(SketchFilesErrorLog, "@SKETCHES@", Temp.Path()), "@BUILD@",
                                StringToUtf8(Program / "Temp/build")));
    Main->ArduinoVerify();
    TfrmEditor* Sketch = Main->ActiveEditorForm();
    TListBox* List = Main->ActiveErrorList();
    List->SetTopIndex(1);
    const TRect R = List->ItemRect(1);
    const TPoint At{R.Left + 5, R.Top + 3};
    for (const TSynthMouseAction Action : {smDown, smUp, smDoubleClick, smUp})
        SynthSystemMouse(List, Action, At);
    ProcessMessages();
    TfrmEditor* Helper = Main->ActiveEditorForm();
    ASSERT_NE(Helper, Sketch);
    ASSERT_EQ(Helper->codeedt->CaretY(), 3);
    TCodeEdit* Code = Helper->codeedt;
    const TPoint Target = Code->RowColumnToPixels(Code->BufferToDisplayPos({3, 2}));
    SynthSystemClick(Code, {Target.X + 1, Target.Y + Code->LineHeight() / 2});
    ProcessMessages();
    EXPECT_EQ(Code->CaretY(), 2);
    EXPECT_EQ(Code->CaretX(), 3);
}

// A second file's errors and warnings name it one way; opened from a warning, the file shows the
// marks of its errors at once.
TEST_F(ArduinoBuildTest, ASketchFilesMessagesNameItOneWayAndItsMarksShowWhenItOpens) {
    const String Helper = Sketch("Two/Helper.cpp", "int helper() {\n  int a;\n  int b;\n  int c;\n"
                                                   "  int d;\n  int unusedValue = 3;\n  return e;\n}\n");
    OpenSketch("Two", "int x = undefinedThing;\nvoid setup() {}\nvoid loop() {}\n");
    TfrmEditor* Editor = Main->ActiveEditorForm();
    const std::string Own = U8(Helper);
    const std::string Copy = StringToUtf8(Program / "Temp/build/sketch/");
    Answer("code", "1");
    Answer("stderr", std::string(Progress) + Copy +
                         "Helper.cpp:6:7: warning: unused variable 'unusedValue' [-Wunused-variable]\n" +
                         "Helper.cpp:7:10: error: 'e' was not declared in this scope\n" +
                         "Two:1:9: error: 'undefinedThing' was not declared in this scope\n" +
                         "Two:2:1: warning: a warning of the sketch's own\nexit status 1\n");
    Main->ArduinoVerify();
    EXPECT_EQ(Entries(), (std::vector<std::string>{
                             "Helper.cpp:6/7: warning: unused variable 'unusedValue' [-Wunused-variable]",
                             "Helper.cpp:7/10: 'e' was not declared in this scope",
                             "1/9: 'undefinedThing' was not declared in this scope",
                             "2/1: warning: a warning of the sketch's own", "exit status 1",
                             "The Arduino builder failed (exit code 1)."}));
    // Warnings get no marks.
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{1});
    TListBox* List = Main->ActiveErrorList();
    List->SetItemIndex(0);
    Main->ErrorListDblClick(List);
    TfrmEditor* Opened = Main->ActiveEditorForm();
    ASSERT_NE(Opened, Editor);
    EXPECT_EQ(Opened->FileName(), Helper);
    EXPECT_EQ(Opened->codeedt->CaretY(), 6);
    EXPECT_EQ(Opened->codeedt->CaretX(), 7);
    EXPECT_EQ(MarkedLines(Opened), std::vector<int>{7});
    EXPECT_EQ(MarkedLines(Editor), std::vector<int>{1});
}

// The compiler names a second file of the sketch in its warnings by the builder's copy of it: the
// list names the sketch's file as its errors do, in a good run's notes and among a failed run's lines, and
// a double click opens it at the warning; a copy that stands for no file of the sketch (the
// sketch's merged main file) stays as the compiler wrote it.
TEST_F(ArduinoBuildTest, AWarningInAnotherFileOfTheSketchIsListedByItsSketchPathAndOpened) {
    const String Helper =
        Sketch("Warned/Helper.cpp", "int helper() {\n  int unusedValue = 3;\n  return 13;\n}\n");
    OpenSketch("Warned");
    TfrmEditor* Editor = Main->ActiveEditorForm();
    TTabSheet* Page = Main->pgEdit->ActivePage();
    const std::string Copy = StringToUtf8(Program / "Temp/build/sketch/");
    const std::string Own = U8(Helper);
    const std::string Log = std::string(Progress) + Copy + "Helper.cpp: In function 'int helper()':\n" +
                            Copy +
                            "Helper.cpp:2:7: warning: unused variable 'unusedValue' [-Wunused-variable]\n" +
                            "   int unusedValue = 3;\n" + Copy + "Warned.ino.cpp:1:1: warning: merged\n";
    const std::string Warning = "Helper.cpp:2/7: warning: unused variable 'unusedValue' [-Wunused-variable]";
    const std::string Merged = Copy + "Warned.ino.cpp:1:1: warning: merged";
    for (const int Code : {0, 1}) {
        Main->pgEdit->SetActivePage(Page);
        Answer("code", std::to_string(Code));
        Answer("stderr", Log);
        Main->ArduinoVerify();
        // A good run's notes follow its figures; a failed run's list takes the function's line
        // into the errors that follow it.
        const std::vector<std::string> Expected =
            Code == 0
                ? std::vector<std::string>{"Compilation OK", Own + ": In function 'int helper()':", Warning,
                                           "   int unusedValue = 3;", Merged}
                : std::vector<std::string>{Warning, "   int unusedValue = 3;", Merged,
                                           "The Arduino builder failed (exit code 1)."};
        const std::vector<std::string> Got = Entries();
        EXPECT_EQ(Got, Expected);
        const int Row = int(std::find(Got.begin(), Got.end(), Warning) - Got.begin());
        ASSERT_LT(Row, int(Got.size()));
        TListBox* List = Main->ActiveErrorList();
        List->SetTopIndex(Row);
        const TRect R = List->ItemRect(Row);
        DoubleClickMessages(List, {R.Left + 5, R.Top + 3});
        TfrmEditor* Opened = Main->ActiveEditorForm();
        ASSERT_NE(Opened, Editor) << Code;
        EXPECT_EQ(Opened->FileName(), Helper);
        EXPECT_EQ(Opened->codeedt->CaretY(), 2);
        EXPECT_EQ(Opened->codeedt->CaretX(), 7);
    }
}

// After a build the page's thin progress bar is still, and nothing of its running picture stays
// on the page: no row of red dots by the message list.
TEST_F(ArduinoBuildTest, NothingOfTheRunningBarStaysOnThePageAfterABuild) {
    OpenSketch("dots/dots");
    Answer("sleep", "0.3");
    Main->ArduinoVerify();
    ProcessMessagesFor(100);
    TTabSheet* Page = Main->pgEdit->ActivePage();
    auto Picture = GrabControl(Page);
    int Red = 0;
    for (int Y = 0; Y < Picture->Height(); ++Y)
        for (int X = 0; X < Picture->Width(); ++X)
            if (PixelOf(*Picture, X, Y) == TColor(255)) ++Red;
    EXPECT_EQ(Red, 0);
}
