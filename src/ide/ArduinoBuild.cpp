// Verify and upload: one command line for the Arduino builder in a batch file beside the
// program, run until the builder ends while the window stays responsive, and its logs read back:
// "Compilation OK" with the flash and RAM use, or the errors under the editor with marks.
#include "ide/Main.h"

#include "ide/Options.h"

#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Questions.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/SerialDevice.h"
#include "serial/TermQz.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

const char16_t* const SCompileCaption = u"MORVANE - Compile / Upload";

// What the builder writes to its error output on every run, good or bad: its own progress, not
// the build's messages. A line is one of these when it equals the text, or begins with it where
// the rest varies.
struct TProgressLine {
    const char16_t* Text;
    bool WholeLine;
};
const TProgressLine BuilderProgressLines[] = {
    {u"Picked up ", false},
    {u"Loading configuration...", true},
    {u"Initializing packages...", true},
    {u"Preparing boards...", true},
    {u"Verifying...", true},
    {u"Uploading...", true},
};

// All decimal digits of S as one number; 0 without any.
int DigitsOf(const String& S) {
    long long N = 0;
    for (const Char C : S)
        if (C >= u'0' && C <= u'9' && N < 100000000000LL) N = N * 10 + (C - u'0');
    return static_cast<int>(std::min<long long>(N, 0x7FFFFFFF));
}

// The figure after "Maximum is " in a size line.
int MaximumOf(const String& Line) {
    const int P = Pos(u"Maximum", Line);
    return P == 0 ? 0 : DigitsOf(Copy(Line, P + 11, 255));
}

// Compiler messages quote with typographic quotes in a UTF-8 locale; they read like "'".
String WithoutQuotes(const String& S) {
    String Out;
    for (const Char C : S)
        if (C != u'\'' && C != u'\u2018' && C != u'\u2019') Out += C;
    return Out;
}

// Decimal digits from I on, I then past them; false without any or beyond an int.
bool ReadNumber(const String& S, size_t& I, int& Value) {
    const size_t Start = I;
    long long N = 0;
    for (; I < S.size() && S[I] >= u'0' && S[I] <= u'9'; ++I) {
        N = N * 10 + (S[I] - u'0');
        if (N > 0x7FFFFFFF) return false;
    }
    Value = static_cast<int>(N);
    return I > Start;
}

// A diagnostic's kind is a word or two of letters ("error", "fatal error", "warning", "note").
bool IsKindWord(const String& S) {
    if (S.empty() || S.size() > 24 || S.front() == u' ' || S.back() == u' ') return false;
    return std::all_of(S.begin(), S.end(), [](Char C) {
        return C == u' ' || (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
    });
}

// "line/column: message", an entry of ShowCompileErrors for the editor's own file, or
// "file:line/column: message" for another one: File is then the text before the colon the place
// follows (a file's name may hold colons of its own).
bool IsErrorEntry(const String& T, String& File, int& Line, int& Column, size_t& MessageAt) {
    const auto PlaceAt = [&](size_t I) {
        if (!ReadNumber(T, I, Line) || I >= T.size() || T[I] != u'/') return false;
        ++I;
        if (!ReadNumber(T, I, Column) || I >= T.size() || T[I] != u':') return false;
        MessageAt = I + 2;
        return true;
    };
    File.clear();
    if (PlaceAt(0)) return true;
    for (size_t Colon = T.find(u':', 1); Colon != String::npos; Colon = T.find(u':', Colon + 1))
        if (PlaceAt(Colon + 1)) {
            File = T.substr(0, Colon);
            return true;
        }
    return false;
}

// The kinds of a compiler's diagnostic that are no error: their entries keep the kind and get no
// mark.
bool IsNoteEntryMessage(const String& Message) {
    for (const char16_t* Kind : {u"warning: ", u"note: "})
        if (StartsText(Kind, Message)) return true;
    return false;
}

// One file by its path as written, or by any other spelling of an existing file's path.
bool IsSameFile(const String& A, const String& B) {
    return (!A.empty() && A == B) || SameFile(A, B);
}

// A page's error list scrolls sideways as far as its longest entry reaches.
void FitErrorListWidth(TListBox* List) {
    TCanvas* C = List->Canvas();
    C->Font()->Assign(List->Font());
    int Widest = 0;
    for (int I = 0; I < List->Items()->Count(); ++I)
        Widest = std::max(Widest, C->TextWidth(List->Items()->Strings(I)));
    // The text starts 2 pixels in: as much room after its end.
    List->SetScrollWidth(Widest > 0 ? Widest + 4 : 0);
}

// The height for Rows entries of the error list: Designed pixels at 96 DPI grown with the
// screen, or what the rows in the list's font and its frame take where that is more, and the
// horizontal scroll bar's when it shows.
int ErrorListHeight(TListBox* List, int Rows, int Designed) {
    const int Bar = List->ScrollWidth() > List->ClientWidth() ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    const int Frame = List->BorderStyle() == Controls::bsSingle ? 2 * GetSystemMetrics(SM_CYEDGE) : 0;
    return std::max(ScaleFromDesign(Designed), Rows * List->ItemHeight() + Frame) + Bar;
}

bool HoldsLineBreak(const String& S) {
    return S.find_first_of(u"\r\n") != String::npos;
}

String DurationText(int Milliseconds) {
    if (Milliseconds % 60000 == 0) return Format(u"%d minutes", {Milliseconds / 60000});
    return Format(u"%d ms", {Milliseconds});
}

// IsBuilderProgressLine on a line's raw bytes, without decoding every line of a long log.
bool IsProgressBytes(std::string_view Line) {
    static const std::vector<std::pair<std::string, bool>> Lines = [] {
        std::vector<std::pair<std::string, bool>> Out;
        for (const TProgressLine& P : BuilderProgressLines)
            Out.emplace_back(StringToUtf8(P.Text), P.WholeLine);
        return Out;
    }();
    for (const auto& [Text, Whole] : Lines)
        if (Whole ? Line == Text : Line.starts_with(Text)) return true;
    return false;
}

// Debian's AVR core sizes two buffers in WString.cpp with DECIMAL_DIG, which Debian's AVR compiler
// defines for C only, so that the core's C++ does not compile. The name gets the figure the
// compiler gives it where it defines it; its float.h undefines the name before defining it, so a
// compiler or core that has it already says nothing.
const char16_t* const DecimalDigName = u"DECIMAL_DIG";
const char16_t* const DecimalDigDefinition = u"-DDECIMAL_DIG=__DECIMAL_DIG__";
const char16_t* const CppExtraFlagsKey = u"compiler.cpp.extra_flags";

// The value of Key in a file of "key=value" lines (the builder's preferences, a platform's own
// settings), the last one where it is given twice; empty without the file or the key. The file is
// read line by line in bytes: the keys are ASCII, and a byte that is not UTF-8 (a path in another
// key written in another encoding) costs no other line its value; in a value it reads as the
// builder, which reads these files as UTF-8, reads it.
String SettingOf(const String& FileName, const String& Key) {
    if (!FileExists(FileName)) return String();
    TBytes Bytes;
    try {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        Bytes = ReadAllBytes(Stream);
    } catch (const Exception&) {
        return String();
    }
    std::string_view Text(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    const std::string WantedKey = StringToUtf8(Key);
    const auto TrimBlanks = [](std::string_view S) {
        while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ')
            S.remove_prefix(1);
        while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ')
            S.remove_suffix(1);
        return S;
    };
    std::string_view Value;
    bool Found = false;
    for (size_t Start = 0; Start < Text.size();) {
        size_t End = Text.find_first_of("\r\n", Start);
        if (End == std::string_view::npos) End = Text.size();
        const std::string_view L = TrimBlanks(Text.substr(Start, End - Start));
        Start = End + 1;
        const size_t Eq = L.find('=');
        if (L.empty() || L[0] == '#' || Eq == std::string_view::npos) continue;
        if (TrimBlanks(L.substr(0, Eq)) == WantedKey) {
            Value = TrimBlanks(L.substr(Eq + 1));
            Found = true;
        }
    }
    return Found ? Utf8ToString(Value) : String();
}

// The words of a command line's part, split at blanks outside double quotes.
std::vector<String> WordsOf(const String& Text) {
    TStringList Words;
    Words.SetDelimiter(u' ');
    Words.SetQuoteChar(u'"');
    Words.SetDelimitedText(Text);
    std::vector<String> Out;
    for (int I = 0; I < Words.Count(); ++I)
        Out.push_back(Words.Strings(I));
    return Out;
}

// The words of a compile's flags as the builder splits them into the compiler's arguments: at
// blanks, where a piece that begins with a single or a double quote runs on to the piece that
// ends with one, and the quotes go.
std::vector<String> BuilderWordsOf(const String& Text) {
    std::vector<String> Out;
    String Quoted;
    bool InQuote = false;
    const auto IsQuote = [](char16_t C) { return C == u'"' || C == u'\''; };
    for (size_t Start = 0; Start <= Text.size();) {
        size_t End = Text.find(u' ', Start);
        if (End == String::npos) End = Text.size();
        String Piece = Trim(Text.substr(Start, End - Start));
        Start = End + 1;
        if (Piece.empty()) continue;
        if (!InQuote) {
            if (!IsQuote(Piece.front())) {
                Out.push_back(Piece);
                continue;
            }
            InQuote = true;
            Quoted.clear();
            Piece.erase(0, 1);
            if (Piece.empty()) continue;
        }
        if (!IsQuote(Piece.back())) {
            Quoted += Piece + u" ";
            continue;
        }
        Quoted = Trim(Quoted + Piece.substr(0, Piece.size() - 1));
        if (!Quoted.empty()) Out.push_back(Quoted);
        InQuote = false;
    }
    if (InQuote && !Trim(Quoted).empty()) Out.push_back(Trim(Quoted));
    return Out;
}

// Whether Flags define Name ("-DNAME" or "-DNAME=…", alone or with -D apart, quoted or not).
bool DefinesName(const String& Flags, const String& Name) {
    const std::vector<String> Words = BuilderWordsOf(Flags);
    for (size_t I = 0; I < Words.size(); ++I) {
        String W = Words[I];
        if (W == u"-D" && I + 1 < Words.size()) W = u"-D" + Words[I + 1];
        if (!W.starts_with(u"-D")) continue;
        W = W.substr(2);
        if (W == Name || W.starts_with(Name + u"=")) return true;
    }
    return false;
}

// The builder's build folder: one of its own inside Temp, since the builder empties it when the
// build's options change and the logs beside it must survive the run.
String BuilderBuildFolder() {
    return IncludeTrailingPathDelimiter(ProgramFolder()) + u"Temp/build";
}

// Where the builder copies the sketch's files to compile them.
String BuilderSketchCopyFolder() {
    return BuilderBuildFolder() + u"/sketch/";
}

} // namespace

bool TfrmMain::IsBuilderProgressLine(const String& Line) {
    for (const TProgressLine& P : BuilderProgressLines)
        if (P.WholeLine ? Line == P.Text : Line.starts_with(P.Text)) return true;
    return false;
}

bool TfrmMain::ParseDiagnostic(const String& Text, TDiagnostic& Diagnostic) {
    // The file part ends at the first colon that a line number follows: a file name may hold
    // colons of its own.
    for (size_t Colon = Text.find(u':', 1); Colon != String::npos; Colon = Text.find(u':', Colon + 1)) {
        size_t I = Colon + 1;
        int Line = 0, Column = 0;
        if (!ReadNumber(Text, I, Line) || Line < 1 || I >= Text.size() || Text[I] != u':') continue;
        ++I;
        if (size_t J = I; ReadNumber(Text, J, Column) && J < Text.size() && Text[J] == u':')
            I = J + 1;
        else
            Column = 0;
        if (I >= Text.size() || Text[I] != u' ') continue;
        const size_t KindEnd = Text.find(u':', I + 1);
        if (KindEnd == String::npos || (KindEnd + 1 < Text.size() && Text[KindEnd + 1] != u' ')) continue;
        const String Kind = Text.substr(I + 1, KindEnd - I - 1);
        if (!IsKindWord(Kind)) continue;
        Diagnostic.File = Text.substr(0, Colon);
        Diagnostic.Line = Line;
        Diagnostic.Column = Column;
        Diagnostic.Kind = Kind;
        Diagnostic.Message = KindEnd + 2 <= Text.size() ? Text.substr(KindEnd + 2) : String();
        return true;
    }
    return false;
}

bool TfrmMain::IsRuntimeLogLine(const String& Line) {
    if (Line.empty() || Line[0] != u'[') return false;
    const size_t Close = Line.find(u"] ");
    if (Close == String::npos) return false;
    const size_t Start = Close + 2;
    const size_t End = Line.find(u' ', Start);
    if (End == String::npos) return false;
    const String Level = Line.substr(Start, End - Start);
    for (const char16_t* Known : {u"TRACE", u"DEBUG", u"INFO", u"WARN", u"ERROR", u"FATAL"})
        if (Level == Known) return true;
    return false;
}

String TfrmMain::BuilderProgram() const {
    const String Own = IncludeTrailingPathDelimiter(frmOptions->PathToArduino()) + u"arduino";
    if (FileExists(Own) && access(StringToUtf8(Own).c_str(), X_OK) == 0) return Own;
    return u"arduino";
}

String TfrmMain::BuilderPreferencesFileName() {
    // Java takes its home from the password file, not from $HOME; its options, read from these
    // in this order (the later one winning), may name another.
    String Home = GetPasswordFileHomeDir();
    for (const char* Name : {"JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS"}) {
        const char* Options = std::getenv(Name);
        if (!Options) continue;
        for (const String& Word : WordsOf(Utf8ToString(Options)))
            if (Word.starts_with(u"-Duser.home=") && Word.size() > 12) Home = Word.substr(12);
    }
    return IncludeTrailingPathDelimiter(Home) + u".arduino15/preferences.txt";
}

String TfrmMain::BuilderCppExtraFlags() const {
    const String Preferences = BuilderPreferencesFileName();
    // The builder takes the core from the sketchbook when it holds one, else from the Arduino
    // folder.
    String Sketchbook = frmOptions->PathToProjects();
    if (Sketchbook.empty()) Sketchbook = SettingOf(Preferences, u"sketchbook.path");
    const String Arduino =
        frmOptions->PathToArduino().empty() ? String(u"/usr/share/arduino") : frmOptions->PathToArduino();
    String Core = IncludeTrailingPathDelimiter(Arduino) + u"hardware/arduino/avr/";
    if (const String Own = IncludeTrailingPathDelimiter(Sketchbook) + u"hardware/arduino/avr/";
        !Sketchbook.empty() && FileExists(Own + u"platform.txt"))
        Core = Own;
    String Flags;
    for (const String& Given : {SettingOf(Preferences, CppExtraFlagsKey),
                                SettingOf(Core + u"platform.local.txt", CppExtraFlagsKey)})
        if (!Given.empty() && Given != Flags) Flags += (Flags.empty() ? u"" : u" ") + Given;
    if (!DefinesName(Flags, DecimalDigName))
        Flags += (Flags.empty() ? u"" : u" ") + String(DecimalDigDefinition);
    return Flags;
}

String TfrmMain::BatchFileName() const {
    return IncludeTrailingPathDelimiter(ProgramFolder()) + u"TempCompileBatch.sh";
}

String TfrmMain::NormalLogName() const {
    return IncludeTrailingPathDelimiter(ProgramFolder()) + u"Temp/Normal.log";
}

String TfrmMain::ErrorLogName() const {
    return IncludeTrailingPathDelimiter(ProgramFolder()) + u"Temp/Errors.log";
}

void TfrmMain::RunArduinoAction(const String& Action) {
    // One run at a time: the window stays responsive while the builder runs, and the action
    // pressed again meanwhile offers to stop it.
    if (FBuildRunning) {
        if (FBuilderWaiting && MessageBox(Handle(), u"The Arduino builder is still running.\r\rStop it?",
                                          SCompileCaption, MB_ICONQUESTION | MB_YESNO) == IDYES)
            StopBuild();
        return;
    }
    if (!CheckArduinoPath()) return;
    const String BuildFolder = BuilderBuildFolder();
    const String NormalLog = NormalLogName();
    const String ErrorLog = ErrorLogName();
    const String Builder = BuilderProgram();
    const String ActiveFile = ActiveFileName();
    if (ActiveFile.empty()) return;
    if (FileExists(ErrorLog)) DeleteFile(ErrorLog);
    if (FileExists(NormalLog)) DeleteFile(NormalLog);
    const String Ext = ExtractFileExt(ActiveFile);
    if (!SameText(Ext, u".INO") && !SameText(Ext, u".PDE")) {
        MessageBox(Handle(), u"Selected file is not an Arduino project (.ino or .pde)", SCompileCaption,
                   MB_ICONWARNING | MB_OK | MB_TOPMOST);
        return;
    }
    tProjectInfoRec Info;
    ReadProjectInfo(ActiveFile, Info);

    // The port goes to the builder as the device the COM number stands for here.
    String Port = SerialPortDevice(Info.ComNr);
    if (Port.empty()) Port = Format(u"COM%d", {Info.ComNr});
    // A processor goes with the board only when the board has a processor menu: the builder
    // refuses any choice for a board without one, and the default configuration names
    // atmega328 for the uno, which has none.
    const bool WithCPU = !Info.CPU.empty() && !frmOptions->BoardProcessors(Info.ArduinoInternalName).empty();
    const String Board = !WithCPU ? Format(u"arduino:avr:%s", {Info.ArduinoInternalName})
                                  : Format(u"arduino:avr:%s:cpu=%s", {Info.ArduinoInternalName, Info.CPU});
    // Every word is quoted for the shell, so that no character of a path means anything to it.
    std::vector<String> Words = {Builder, u"--pref", u"build.path=" + BuildFolder};
    // The builder takes its hardware and libraries from the user's sketch folder, as the user's
    // own builds there do.
    if (!frmOptions->PathToProjects().empty())
        Words.insert(Words.end(), {u"--pref", u"sketchbook.path=" + frmOptions->PathToProjects()});
    Words.insert(Words.end(), {u"--pref", String(CppExtraFlagsKey) + u"=" + BuilderCppExtraFlags()});
    Words.insert(Words.end(), {u"--" + Action, u"--verbose-build", u"--verbose-upload", u"--board", Board,
                               ActiveFile, u"--port", Port});
    for (const String& W : Words)
        if (HoldsLineBreak(W)) {
            MessageBox(Handle(),
                       u"The Arduino builder cannot be given a name with a line break in it:\r\r" + W,
                       SCompileCaption, MB_ICONWARNING | MB_OK | MB_TOPMOST);
            return;
        }
    if (HoldsLineBreak(ProgramFolder())) {
        MessageBox(Handle(),
                   u"The Arduino builder cannot be given a name with a line break in it:\r\r" + NormalLog,
                   SCompileCaption, MB_ICONWARNING | MB_OK | MB_TOPMOST);
        return;
    }
    String CommandLine = u"LC_ALL=C.UTF-8";
    for (const String& W : Words)
        CommandLine += u" " + ShellQuote(W);
    CommandLine += u" > " + ShellQuote(NormalLog) + u" 2> " + ShellQuote(ErrorLog);

    // The run belongs to this page even when the user turns to another one meanwhile.
    TTabSheet* Page = pgEdit->ActivePage();
    TfrmEditor* Editor = EditorOfTab(Page);
    ASSERT(Editor);
    TListBox* Errors = ErrorListOfTab(Page);
    ASSERT(Errors);
    TProgressBar* Bar = ActiveProgressBar();
    const int CaretColumn = Editor->codeedt->CaretX();
    // The text the tab shows is built: saved first wherever a save may write it, as Ctrl+S
    // does (a tab set Read Only after typing too). An example opened read-only, and a tab that
    // holds nothing of its file, leave the file to be built as it lies on disk.
    if (Editor->MaySave()) SaveActiveFile();
    Errors->Items()->Clear();
    // The bar shows at the wait's first round: painting the page here would hold back the
    // builder's start.
    if (Bar) {
        Bar->SetHeight(8);
        Bar->SetState(pbsNormal);
    }
    const TCursor OldCursor = Screen->Cursor();
    Screen->SetCursor(crHourGlass);
    // The upload needs the port of the file's terminal: it stays closed until the builder and
    // everything it started have ended.
    TfrmTerm* Terminal = nullptr;
    if (const tTerminalClass* Record = TerminalRecord(FindTerminalByProject(ActiveFile))) {
        Terminal = Record->TerminalForm;
        HoldTerminalPort(Terminal);
    }
    std::shared_ptr<TChildProcess> BuilderProcess;
    FBuildRunning = true;
    FBuildPage = Page;
    TScopeExit CleanUp([&] {
        FBuildRunning = false;
        FBuildPage = nullptr;
        if (std::exchange(FCloseAfterBuild, false)) PostMessage(Handle(), WM_CLOSE);
        if (Terminal) ReleaseTerminalPort(Terminal, BuilderProcess);
        Editor->codeedt->SetCaretX(CaretColumn);
        if (Bar) {
            Bar->SetHeight(1);
            Bar->SetState(pbsPaused);
            // A paused marquee keeps showing its chunks where they stopped, a row of dots under
            // the list: it goes back to its start, out of sight, as a new page's bar stands.
            Bar->SetStyle(pbstNormal);
            Bar->SetStyle(pbstMarquee);
        }
        Screen->SetCursor(OldCursor);
    });

    // The logs' folder beside the program is made where the program folder lacks it: the shell
    // could not make the logs, and the run would end unseen.
    const String LogFolder = ExtractFileDir(NormalLog);
    if (!ForceDirectories(LogFolder)) {
        ShowFileFailure(true, LogFolder, errno);
        return;
    }
    // The batch file is replaced whole: never a half-written command line for the shell.
    const String Batch = BatchFileName();
    if (!WriteFileSafe(Batch, StringToUtf8(CommandLine) + "\n")) {
        ShowFileFailure(true, Batch, errno);
        return;
    }
    const TBuilderRun Run = RunBatchAndWait(Batch);
    BuilderProcess = Run.Process;
    Editor->ClearMarks();

    // The builder has ended: its error log is complete. It is read once, within bounds, the
    // window handling its messages meanwhile.
    const auto Idle = [] { Application->ProcessMessages(); };
    TBuilderLog Log = ReadBuilderLog(
        ErrorLog, [](std::string_view L) { return L.starts_with("Could not delete ") || IsProgressBytes(L); },
        Idle);
    // The compiler names the sketch's other files in its warnings by the builder's copies of them:
    // the list names them by the sketch's files, as the builder does in its errors.
    for (String& L : Log.Lines)
        L = WithSketchPaths(L, ActiveFile);
    if (!Log.Exists && !Run.TimedOut && !Run.Stopped)
        ShowFileFailure(false, ErrorLog, ENOENT);
    else if (Log.Exists && Log.Error != 0)
        ShowFileFailure(false, ErrorLog, Log.Error);

    // The exit code decides: 0 is a good build, whatever else the builder said on its error
    // output. Those lines are shown below the figures as notes, without marks.
    TStrings* Items = Errors->Items();
    if (Run.ExitCode == 0 && !Run.TimedOut && !Run.Stopped) {
        Items->BeginUpdate();
        Items->Add(u"Compilation OK");
        int Ignored = 0;
        ForEachLogLine(
            NormalLog, Ignored,
            [&](std::string_view Bytes, bool) {
                if (!Bytes.starts_with("Sketch uses") && !Bytes.starts_with("Global variables ")) return;
                const String L = Utf8ToString(Bytes);
                if (L.starts_with(u"Sketch uses")) {
                    const int Used = DigitsOf(Copy(L, 13, Pos(u"(", L) - 19));
                    Items->Add(Format(u"FLASH: used %d of %d bytes", {Used, MaximumOf(L)}));
                } else {
                    const int Used = DigitsOf(Copy(L, 1, Pos(u"bytes", L)));
                    Items->Add(Format(u"RAM:   used %d of %d bytes", {Used, MaximumOf(L)}));
                }
            },
            Idle);
        const int Figures = Items->Count();
        for (const String& L : Log.Lines) {
            if (Trim(L).empty()) continue;
            // A compiler's note on a file of the sketch in the form of the failed run's entries.
            TDiagnostic D;
            const String Entry = ParseDiagnostic(L, D) ? SketchEntry(D, Page, false) : String();
            Items->Add(Entry.empty() ? L : Entry);
        }
        Items->EndUpdate();
        FitErrorListWidth(Errors);
        const int Least = ErrorListHeight(Errors, Figures, 48);
        Errors->SetHeight(
            Items->Count() == Figures
                ? Least
                : std::max(Least, std::min(ErrorListHeight(Errors, Items->Count(), 20 * Items->Count()),
                                           pgEdit->Height() / 2)));
        Errors->SetColor(TColor(0xFFFFFF));
        return;
    }
    // The runtime's own warnings (its network look-up, say) say nothing about the build: they
    // come after the builder's lines, so that the errors lead.
    TStringList Lines;
    std::vector<String> RuntimeLines;
    for (String& L : Log.Lines)
        if (IsRuntimeLogLine(L))
            RuntimeLines.push_back(std::move(L));
        else
            Lines.Add(std::move(L));
    for (String& L : RuntimeLines)
        Lines.Add(std::move(L));
    if (Run.Stopped)
        Lines.Add(u"The Arduino builder was stopped by the user.");
    else if (Run.TimedOut)
        Lines.Add(Format(u"The Arduino builder did not end within %s and was stopped.",
                         {DurationText(BuilderTimeLimit)}));
    else if (Run.ExitCode != 0)
        Lines.Add(Format(u"The Arduino builder failed (exit code %d).", {Run.ExitCode}));
    ShowCompileErrors(&Lines, Errors);
    Errors->SetColor(TColor(14803455));
}

bool TfrmMain::BuildLetsTabClose(TTabSheet* Page) {
    if (!FBuildRunning || Page != FBuildPage) return true;
    MessageBox(
        Handle(),
        Format(u"The Arduino builder is running for \"%s\".\r\rIts tab stays open until the build has ended.",
               {Page->HelpKeyword()}),
        SCompileCaption, MB_ICONINFORMATION | MB_OK);
    return false;
}

bool TfrmMain::BuildLetsWindowClose() {
    if (!FBuildRunning) return true;
    // Past the builder's end (its logs being read) the run ends in a moment: the window follows.
    if (!FBuilderWaiting ||
        MessageBox(Handle(), u"The Arduino builder is still running.\r\rStop it and close the window?",
                   SCompileCaption, MB_ICONQUESTION | MB_YESNO) == IDYES) {
        FCloseAfterBuild = true;
        StopBuild();
    }
    return false;
}

TfrmMain::TBuilderRun TfrmMain::RunBatchAndWait(const String& BatchFile) {
    TBuilderRun Run;
    auto Builder = std::make_shared<TChildProcess>();
    FStopRequested = false;
    if (!Builder->Start({u"/bin/sh", BatchFile})) return Run;
    Run.Started = true;
    Run.Process = Builder;
    FBuilderWaiting = true;
    TScopeExit Ended([this] {
        FBuilderWaiting = false;
        FStopRequested = false;
    });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(BuilderTimeLimit);
    // The window handles its messages meanwhile and is idle while nothing happens: the child's
    // end wakes the wait, as do the user's stop and the time limit. Without a handle for the
    // child's end it is looked at every 25 ms. The program's end (a close from outside) stops
    // the builder as the user's stop does: the end waits for no builder.
    const auto Stopping = [this] { return FStopRequested || Application->Terminated(); };
    while (!Builder->WaitFor(0)) {
        const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
            Deadline - std::chrono::steady_clock::now());
        const int Handle = Builder->Handle();
        const auto Round = Handle >= 0 ? Left : std::min(Left, std::chrono::milliseconds(25));
        MsgWaitForHandle(Handle, static_cast<Cardinal>(std::max<long long>(Round.count(), 0)), Stopping);
        if (Stopping() && Builder->Running()) {
            Builder->Terminate();
            Run.Stopped = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= Deadline) {
            Builder->Terminate();
            Run.TimedOut = true;
            break;
        }
    }
    Run.ExitCode = Builder->ExitCode();
    return Run;
}

bool TfrmMain::ForEachLogLine(const String& FileName, int& Error,
                              const std::function<void(std::string_view, bool)>& Line,
                              const std::function<void()>& Idle) {
    Error = 0;
    const int Fd = open(StringToUtf8(FileName).c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) {
        Error = errno;
        return false;
    }
    TScopeExit Close([Fd] { close(Fd); });
    // A line longer than this is cut at a character's start, so that a log of one endless line
    // takes no more memory than a short one.
    const auto Cut = [](std::string_view L) {
        if (L.size() <= size_t(BuilderLogLineBytes)) return L;
        size_t N = BuilderLogLineBytes;
        for (int Back = 0; Back < 3 && N > 0 && (static_cast<unsigned char>(L[N]) & 0xC0) == 0x80; ++Back)
            --N;
        return L.substr(0, N);
    };
    std::vector<char> Buffer(1 << 20);
    // The start of a line that goes on in the next block, and whether it is longer than kept.
    std::string Pending;
    bool PendingLong = false;
    // A CR at the end of a block: an LF at the start of the next one belongs to it.
    bool SkipLf = false;
    auto LastIdle = std::chrono::steady_clock::now();
    for (;;) {
        const ssize_t N = read(Fd, Buffer.data(), Buffer.size());
        if (N < 0) {
            if (errno == EINTR) continue;
            Error = errno;
            return false;
        }
        if (N == 0) break;
        const char* P = Buffer.data();
        const char* const End = P + N;
        if (SkipLf && *P == '\n') ++P;
        SkipLf = false;
        const auto Find = [&](char C) {
            const void* F = std::memchr(P, C, size_t(End - P));
            return F ? static_cast<const char*>(F) : End;
        };
        const char* NextLf = Find('\n');
        const char* NextCr = Find('\r');
        while (P < End) {
            const char* T = std::min(NextLf, NextCr);
            const std::string_view Piece(P, size_t(T - P));
            if (T == End) {
                // The line goes on in the next block.
                if (!PendingLong) {
                    Pending.append(Piece.substr(
                        0, std::min(Piece.size(), size_t(BuilderLogLineBytes) + 4 - Pending.size())));
                    PendingLong = Pending.size() > size_t(BuilderLogLineBytes);
                }
                break;
            }
            if (Pending.empty()) {
                Line(Cut(Piece), Piece.size() > size_t(BuilderLogLineBytes));
            } else {
                if (!PendingLong)
                    Pending.append(Piece.substr(
                        0, std::min(Piece.size(), size_t(BuilderLogLineBytes) + 4 - Pending.size())));
                Line(Cut(Pending), Pending.size() > size_t(BuilderLogLineBytes));
                Pending.clear();
                PendingLong = false;
            }
            P = T + 1;
            if (*T == '\r') {
                if (P < End && *P == '\n')
                    ++P;
                else if (P == End)
                    SkipLf = true;
            }
            if (NextLf < P) NextLf = Find('\n');
            if (NextCr < P) NextCr = Find('\r');
        }
        if (Idle && std::chrono::steady_clock::now() - LastIdle >= std::chrono::milliseconds(50)) {
            Idle();
            LastIdle = std::chrono::steady_clock::now();
        }
    }
    if (!Pending.empty()) Line(Cut(Pending), Pending.size() > size_t(BuilderLogLineBytes));
    return true;
}

String TfrmMain::WithSketchPaths(const String& Line, const String& SketchFile) {
    const String Copy = BuilderSketchCopyFolder();
    String Out = Line;
    for (size_t At = Out.find(Copy); At != String::npos; At = Out.find(Copy, At + 1)) {
        const size_t Colon = Out.find(u':', At + Copy.size());
        if (Colon == String::npos) break;
        const String File = SketchFileOf(Out.substr(At, Colon - At), SketchFile);
        if (File.empty()) continue;
        Out.replace(At, Colon - At, File);
        At += File.size() - 1;
    }
    return Out;
}

TfrmMain::TBuilderLog TfrmMain::ReadBuilderLog(const String& FileName,
                                               const std::function<bool(std::string_view)>& Skip,
                                               const std::function<void()>& Idle) {
    TBuilderLog Log;
    const auto Decode = [](std::string_view Bytes, bool Long) {
        String S = Utf8ToString(Bytes);
        if (Long) S += u" \u2026";
        return S;
    };
    // The last lines, raw, in a ring: only those that stay are decoded.
    std::vector<std::string> Tail(BuilderLogKeptLines);
    std::vector<bool> TailLong(BuilderLogKeptLines);
    size_t TailNext = 0;
    long long Counted = 0;
    const bool Read = ForEachLogLine(
        FileName, Log.Error,
        [&](std::string_view Bytes, bool Long) {
            if (Skip && Skip(Bytes)) return;
            ++Counted;
            if (Log.Lines.size() < size_t(BuilderLogKeptLines)) {
                Log.Lines.push_back(Decode(Bytes, Long));
                return;
            }
            Tail[TailNext].assign(Bytes);
            TailLong[TailNext] = Long;
            TailNext = (TailNext + 1) % Tail.size();
        },
        Idle);
    Log.Exists = Read || (Log.Error != ENOENT && Log.Error != ENOTDIR);
    const long long InTail =
        std::min<long long>(Counted - static_cast<long long>(Log.Lines.size()), BuilderLogKeptLines);
    Log.LeftOut = Counted - static_cast<long long>(Log.Lines.size()) - InTail;
    if (Log.LeftOut > 0)
        Log.Lines.push_back(u"[... " + Utf8ToString(std::to_string(Log.LeftOut)) +
                            u" lines of the log left out ...]");
    for (long long I = 0; I < InTail; ++I) {
        const size_t Index = (TailNext + Tail.size() - size_t(InTail) + size_t(I)) % Tail.size();
        Log.Lines.push_back(Decode(Tail[Index], TailLong[Index]));
    }
    return Log;
}

String TfrmMain::SketchFileOf(const String& Name, const String& SketchFile) {
    if (Name.empty() || SketchFile.empty()) return String();
    const String Folder = ExtractFilePath(ExpandFileName(SketchFile));
    // The builder names the sketch's ".ino" files by their tab names, without the extension.
    std::vector<String> Candidates = {Name};
    if (Name[0] != PathDelim)
        Candidates = {Folder + Name, Folder + Name + u".ino", Folder + Name + u".pde"};
    else if (const String Copy = BuilderSketchCopyFolder(); Name.starts_with(Copy))
        // The builder's copy of a file of the sketch (its errors it names by the sketch's file,
        // the compiler's warnings by the copy) stands for the sketch's own file.
        Candidates = {Folder + Name.substr(Copy.size())};
    for (const String& Candidate : Candidates) {
        if (!FileExists(Candidate)) continue;
        const String Full = ExpandFileName(Candidate);
        // Inside the sketch's folder by any spelling of its path: the builder may reach it
        // through another one than the tab's.
        for (String Dir = ExtractFileDir(Full);; Dir = ExtractFileDir(Dir)) {
            if (SameFile(Dir, Folder)) return Full;
            if (Dir.size() <= 1) break;
        }
    }
    return String();
}

bool TfrmMain::ListedPlace(const String& Entry, TTabSheet* Page, TListedPlace& Place) {
    TfrmEditor* Editor = EditorOfTab(Page);
    if (!Editor) return false;
    Place = TListedPlace();
    String Name;
    size_t MessageAt = 0;
    if (IsErrorEntry(Entry, Name, Place.Line, Place.Column, MessageAt)) {
        Place.Listed = true;
        Place.Error = MessageAt >= Entry.size() || !IsNoteEntryMessage(Entry.substr(MessageAt));
        Place.File = Name.empty() ? Page->HelpKeyword() : SketchFileOf(Name, Page->HelpKeyword());
        return true;
    }
    TDiagnostic D;
    if (!ParseDiagnostic(Entry, D)) return false;
    Place.Line = D.Line;
    Place.Column = std::max(D.Column, 1);
    Place.File = SketchFileOf(D.File, Page->HelpKeyword());
    return true;
}

void TfrmMain::MarkListedErrors(TfrmEditor* Editor, TListBox* ListBox) {
    TTabSheet* Page = dynamic_cast<TTabSheet*>(ListBox->Parent());
    const String& File = Editor->FileName();
    Editor->ClearMarks();
    for (int I = 0; I < ListBox->Items()->Count(); ++I) {
        TListedPlace Place;
        // A line the file does not have (it changed since the build) is no place for a mark.
        if (!ListedPlace(ListBox->Items()->Strings(I), Page, Place) || !Place.Listed || !Place.Error ||
            Place.Line > Editor->codeedt->Lines()->Count() || !IsSameFile(Place.File, File))
            continue;
        Editor->codeedt->SetCaretXY({1, Place.Line});
        Editor->PlaceMark();
    }
}

TfrmEditor* TfrmMain::EditorForSketchFile(const String& File, tTabKind TabKind) {
    const auto Show = [this](TTabSheet* Page, TfrmEditor* Editor) {
        pgEdit->SetActivePage(Page);
        return Editor;
    };
    for (int I = 0; I < pgEdit->PageCount(); ++I)
        if (TfrmEditor* Editor = EditorOfTab(pgEdit->Pages(I)); Editor && SameFile(Editor->FileName(), File))
            return Show(pgEdit->Pages(I), Editor);
    // A page of the file whose editor shows another file of its sketch in its place.
    for (int I = 0; I < pgEdit->PageCount(); ++I)
        if (TfrmEditor* Editor = EditorOfTab(pgEdit->Pages(I));
            Editor && SameFile(pgEdit->Pages(I)->HelpKeyword(), File) && Editor->OpenOtherFile(File))
            return Show(pgEdit->Pages(I), Editor);
    return OpenFileInTab(File, tTreeClass::GetNodeTypeFromFileName(File), TabKind, false);
}

String TfrmMain::SketchEntry(const TDiagnostic& D, TTabSheet* Page, bool Bare) {
    const String File = SketchFileOf(D.File, Page->HelpKeyword());
    if (File.empty()) return String();
    TfrmEditor* Editor = EditorOfTab(Page);
    String Entry;
    // The page's file, while the editor holds it, goes without its name; another file of the
    // sketch by its name in the sketch's folder.
    if (!Editor || !IsSameFile(Editor->FileName(), Page->HelpKeyword()) ||
        !IsSameFile(File, Page->HelpKeyword()))
        Entry = ExtractRelativePath(ExtractFilePath(ExpandFileName(Page->HelpKeyword())), File) + u":";
    // Without a column the caret goes to the line's start, and the entry says so.
    Entry += Format(u"%d/%d: ", {D.Line, std::max(D.Column, 1)});
    if (!Bare || !EndsText(u"ERROR", D.Kind)) Entry += D.Kind + u": ";
    return Entry + Copy(D.Message, 1, 1024);
}

void TfrmMain::ShowCompileErrors(TStrings* Log, TListBox* ListBox) {
    TTabSheet* Page = dynamic_cast<TTabSheet*>(ListBox->Parent());
    TfrmEditor* Editor = EditorOfTab(Page);
    ASSERT(Editor);
    // The function the compiler names before the errors in it goes with the next error.
    String Function;
    ListBox->Items()->BeginUpdate();
    for (int I = 0; I < Log->Count(); ++I) {
        const String L = Log->Strings(I);
        TDiagnostic D;
        const bool Parsed = ParseDiagnostic(L, D);
        if (Parsed && EndsText(u"ERROR", D.Kind)) {
            // A file outside the sketch (the core's, a library's) as the builder named it.
            String Entry = SketchEntry(D, Page, true);
            if (Entry.empty())
                Entry =
                    D.File + Format(u":%d/%d: %s", {D.Line, std::max(D.Column, 1), Copy(D.Message, 1, 1024)});
            if (!Function.empty()) Entry += u" (in function: " + Function + u")";
            ListBox->Items()->Add(Entry);
            Function.clear();
        } else if (const String Entry = Parsed ? SketchEntry(D, Page, true) : String(); !Entry.empty()) {
            // A warning or a note in a file of the sketch names its file as the errors do.
            ListBox->Items()->Add(Entry);
        } else if (const int A = Pos(FoldedText(u": in function "), FoldedText(L)); A > 0) {
            Function = Trim(WithoutQuotes(Copy(L, A + 14, 1024)));
            if (!Function.empty() && Function.back() == u':')
                Function = Trim(Function.substr(0, Function.size() - 1));
        } else {
            // Every other tool's line, as it wrote it.
            ListBox->Items()->Add(L);
        }
    }
    ListBox->Items()->EndUpdate();
    // Only the errors of the editor's own file are marked there; the caret ends on the last.
    MarkListedErrors(Editor, ListBox);
    FitErrorListWidth(ListBox);
    const int Count = ListBox->Items()->Count();
    ListBox->SetHeight(std::min(ErrorListHeight(ListBox, Count, 20 * Count), pgEdit->Height() / 2));
}

void TfrmMain::ErrorListDblClick(TListBox* ListBox) {
    const int Index = ListBox->ItemIndex();
    if (Index < 0) return;
    TTabSheet* Page = dynamic_cast<TTabSheet*>(ListBox->Parent());
    TfrmEditor* Editor = EditorOfTab(Page);
    ASSERT(Editor);
    TListedPlace Place;
    // An entry of ours, or a compiler's line as it wrote it (a warning, the original error log);
    // another tool's line, a note, or a place outside the sketch (the core's, a library's) is
    // no place to go.
    if (!ListedPlace(ListBox->Items()->Strings(Index), Page, Place) || Place.File.empty()) return;
    TfrmEditor* Target = Editor;
    if (!IsSameFile(Place.File, Editor->FileName())) {
        // Another file of the sketch: its editor, with the marks of the errors listed for it
        // (the raw log's lines leave its marks as they are).
        Target = EditorForSketchFile(Place.File, tTabKind(Page->HelpContext()));
        if (!Target) return;
        if (Place.Listed) MarkListedErrors(Target, ListBox);
    }
    if (Place.Line > Target->codeedt->Lines()->Count()) return;
    Target->codeedt->SetCaretX(Place.Column);
    Target->codeedt->SetCaretY(Place.Line);
    Target->codeedt->EnsureCursorPosVisibleEx(true, true);
    if (Target->codeedt->CanFocus()) Target->codeedt->SetFocus();
}

void TfrmMain::ShowOriginalLog(bool ErrorLog) {
    TListBox* Errors = ActiveErrorList();
    ASSERT(Errors);
    const String Name = ErrorLog ? ErrorLogName() : NormalLogName();
    const TBuilderLog Log = ReadBuilderLog(Name);
    if (!Log.Read()) {
        ShowFileFailure(false, Name, Log.Exists ? Log.Error : ENOENT);
        if (!Log.Exists) return;
    }
    TStrings* Items = Errors->Items();
    Items->BeginUpdate();
    Items->Clear();
    for (const String& L : Log.Lines)
        Items->Add(L);
    Items->EndUpdate();
    FitErrorListWidth(Errors);
    Errors->SetColor(TColor(16646124));
}
