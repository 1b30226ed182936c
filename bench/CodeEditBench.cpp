// The editor control with a 1,000,000-line sketch-like file (about 40 MB): loading it and
// showing the first screen, and painting one screen at line 500,000, each beside Qt's own
// plain text editor doing the same in the same run; the ratios are printed after the table.
// A keystroke at line 500,000 (a letter typed, then Backspace, alternately) until the screen is
// painted again is measured beside the same keystrokes sent to Qt's editor, and so are Page Up
// and Page Down there. Both sides go through the toolkit's own paint path: the input is sent as
// toolkit events (or the screen marked for painting), the event loop runs, and the area of the
// paint events that followed is counted ("px" per iteration).
// The text drawer alone writing that screen's lines on the character grid is measured too, and
// the sketch highlighter colouring the whole file and painting the screen at line 500,000.
// The resident memory that loading the file and showing its first screen adds is measured for
// each side in a process of its own, started in turn, and printed beside its ratio.
//   build/bench/bench_codeedit

#include "CodeEditBenchPeer.h"

#include "editor/CodeEdit.h"
#include "editor/Editor.h"
#include "editor/HighlighterArduino.h"
#include "editor/TextDrawer.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/SynthInput.h"

#include "BenchInterleave.h"
#include "support/ProcessMemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int LineCount = 1000000;
constexpr int MiddleLine = 500000;

// A sketch's lines over and over, each numbered so that no two are alike.
std::string SketchFile() {
    static const std::string Path = [] {
        const std::string P = StringToUtf8(GetTempDir()) + "bench-codeedit-sketch.ino";
        static const char* const Lines[] = {
            "void loop() {",
            "  int sensorValue = analogRead(A0); // read %d",
            "  float voltage = sensorValue * (5.0 / 1023.0);",
            "  Serial.println(voltage); /* volts %d */",
            "  if (voltage > 2.5) digitalWrite(LED_BUILTIN, HIGH);",
            "  else digitalWrite(LED_BUILTIN, LOW);",
            "  delay(%d);",
            "}",
        };
        std::ofstream Out(P, std::ios::binary);
        char Buffer[128];
        for (int I = 0; I < LineCount; ++I) {
            std::snprintf(Buffer, sizeof Buffer, Lines[I % 8], I);
            Out << Buffer << "\r\n";
        }
        return P;
    }();
    return Path;
}

struct TOurEditor {
    std::unique_ptr<TForm> Form;
    TCodeEdit* Edit = nullptr;

    void LoadAndShow(const std::string& Path) {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, BenchViewWidth, BenchViewHeight);
        Edit = new TCodeEdit(Form.get());
        Edit->SetParent(Form.get());
        Edit->SetAlign(alClient);
        Edit->HandleNeeded();
        Edit->Lines()->LoadFromFile(Utf8ToString(Path));
        Form->Show();
        Application->ProcessMessages();
    }
    // The whole window marked for painting, as the peer's viewport is, and painted by the toolkit.
    void Paint() {
        Edit->Invalidate();
        Application->ProcessMessages();
    }
};

void BM_LoadAndFirstScreen(benchmark::State& State) {
    const std::string Path = SketchFile();
    std::unique_ptr<TOurEditor> Ours;
    RunInterleaved(
        State, "load and first screen", "QPlainTextEdit",
        [&] {
            Ours = std::make_unique<TOurEditor>();
            Ours->LoadAndShow(Path);
        },
        [&] { PeerLoadAndShowFirstScreen(Path); }, {},
        [&] {
            Ours.reset();
            PeerFree();
        });
    Ours.reset();
    PeerFree();
}

void BM_PaintAtMiddle(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    Ours.Edit->SetTopLine(MiddleLine);
    Application->ProcessMessages();
    PeerLoadAndShowFirstScreen(SketchFile());
    PeerScrollTo(MiddleLine - 1);
    RunInterleaved(
        State, "paint at line 500,000", "QPlainTextEdit", [&] { Ours.Paint(); }, [] { PeerPaintScreen(); },
        PaintedPixels);
    PeerFree();
}

// One keystroke at line 500,000 as toolkit key events, then the event loop paints what changed.
void BM_KeystrokeToRepaintAtMiddle(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    Ours.Edit->SetFocus();
    Ours.Edit->SetCaretXY({10, MiddleLine});
    Application->ProcessMessages();
    PeerLoadAndShowFirstScreen(SketchFile());
    PeerPlaceCursor(MiddleLine - 1, 9);
    bool OurBackspace = false, PeerBackspace = false;
    RunInterleaved(
        State, "keystroke at line 500,000", "QPlainTextEdit",
        [&] {
            SynthKey(Ours.Edit, OurBackspace ? Word(VK_BACK) : Word('X'));
            Application->ProcessMessages();
            OurBackspace = !OurBackspace;
        },
        [&] {
            PeerKeystrokeAndPaint(PeerBackspace);
            PeerBackspace = !PeerBackspace;
        },
        PaintedPixels);
    PeerFree();
    if (Ours.Edit->CaretY() != MiddleLine) State.SkipWithError("the caret left its line");
}

// Page Up and Page Down in turn at line 500,000 as the window's key messages, each followed by
// the toolkit's paint of the shown window, beside the same keys sent to Qt's editor.
void BM_PageMoveAtMiddle(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    Ours.Form->Show();
    Ours.Edit->SetCaretXY({1, MiddleLine});
    Ours.Edit->SetTopLine(MiddleLine);
    Application->ProcessMessages();
    PeerLoadAndShowFirstScreen(SketchFile());
    PeerPlaceCursor(MiddleLine - 1, 0);
    PeerScrollTo(MiddleLine - 1);
    bool OurUp = true, PeerUp = true;
    RunInterleaved(
        State, "page up and down at line 500,000", "QPlainTextEdit",
        [&] {
            SynthKey(Ours.Edit, OurUp ? Word(VK_PRIOR) : Word(VK_NEXT));
            Application->ProcessMessages();
            OurUp = !OurUp;
        },
        [&] {
            PeerPageMoveAndPaint(PeerUp);
            PeerUp = !PeerUp;
        },
        PaintedPixels);
    PeerFree();
    if (std::abs(Ours.Edit->TopLine() - MiddleLine) > Ours.Edit->LinesInWindow())
        State.SkipWithError("the window left line 500,000");
}

// The screen's rows at line 500,000 written by the text drawer, each clipped to the window.
void BM_OurDrawerScreenAtMiddle(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    TFont Font;
    Font.SetName(u"Courier New");
    Font.SetSize(10);
    TheTextDrawer Drawer({fsBold}, &Font);
    TBitmap Picture(BenchViewWidth, BenchViewHeight);
    const int Rows = BenchViewHeight / Drawer.CharHeight() + 1;
    const int Cols = BenchViewWidth / Drawer.CharWidth() + 1;
    TStrings* Lines = Ours.Edit->Lines();
    for (auto _ : State) {
        Drawer.BeginDrawing(Picture.Canvas());
        for (int R = 0; R < Rows; ++R) {
            const String& S = Lines->Strings(MiddleLine - 1 + R);
            const int Y = R * Drawer.CharHeight();
            Drawer.ExtTextOut(0, Y, {tooOpaque, tooClipped},
                              Rect(0, Y, BenchViewWidth, Y + Drawer.CharHeight()), S.data(),
                              std::min(int(S.size()), Cols));
        }
        Drawer.EndDrawing();
    }
}

// Colouring the whole file: the sketch highlighter assigned to the loaded control scans all
// 1,000,000 lines for the state at each line's end.
void BM_OurColourWholeFile(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    TCodeArduHighlighter Highlighter;
    for (auto _ : State) {
        Ours.Edit->SetHighlighter(&Highlighter);
        State.PauseTiming();
        Ours.Edit->SetHighlighter(nullptr);
        State.ResumeTiming();
    }
}

// One screen at line 500,000 in the sketch highlighter's colours.
void BM_OurColouredPaintAtMiddle(benchmark::State& State) {
    TOurEditor Ours;
    Ours.LoadAndShow(SketchFile());
    TCodeArduHighlighter Highlighter;
    Ours.Edit->SetHighlighter(&Highlighter);
    Ours.Edit->SetTopLine(MiddleLine);
    for (auto _ : State)
        Ours.Paint();
}

// The resident kilobytes that loading the file and showing its first screen add to this process,
// on our side or the peer's.
long ResidentGrowthKiB(bool Ours) {
    const std::string Path = SketchFile();
    TOurEditor Editor;
    const long Before = ResidentKiB();
    if (Ours)
        Editor.LoadAndShow(Path);
    else
        PeerLoadAndShowFirstScreen(Path);
    const long Growth = ResidentKiB() - Before;
    PeerFree();
    return Growth;
}

// The flag that makes the program measure one side's growth and print it.
constexpr const char* kResidentFlag = "--resident-of=";

// Each round starts this program again for our side, then for the peer's, each measuring its own
// growth: memory given back to one side's heap would otherwise serve the other.
void BM_ResidentAfterLoad(benchmark::State& State) {
    SketchFile();
    char Self[4096];
    const ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
    if (N <= 0) {
        State.SkipWithError("the program's own path is unknown");
        return;
    }
    Self[N] = 0;
    auto Measure = [&](const char* Side) {
        const std::string Command = std::string(Self) + " " + kResidentFlag + Side;
        FILE* Pipe = popen(Command.c_str(), "r");
        long KiB = -1;
        if (Pipe && std::fscanf(Pipe, "%ld", &KiB) != 1) KiB = -1;
        if (Pipe) pclose(Pipe);
        return KiB;
    };
    std::vector<double> Ours, Peer;
    for (auto _ : State) {
        Ours.push_back(double(Measure("ours")));
        Peer.push_back(double(Measure("peer")));
        if (Ours.back() < 0 || Peer.back() < 0) {
            State.SkipWithError("a side's process failed");
            return;
        }
    }
    auto Median = [](std::vector<double> V) {
        std::sort(V.begin(), V.end());
        return V[V.size() / 2];
    };
    const double O = Median(Ours) / 1024, P = Median(Peer) / 1024;
    State.counters["ours_MiB"] = O;
    State.counters["peer_MiB"] = P;
    State.counters["ratio"] = O / P;
    std::printf("resident after loading 1,000,000 lines and the first screen: %zu rounds; ours %.1f MiB, "
                "QPlainTextEdit %.1f MiB (medians); ratio %.3f\n",
                Ours.size(), O, P, O / P);
}

} // namespace

BENCHMARK(BM_ResidentAfterLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadAndFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_PaintAtMiddle)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_OurDrawerScreenAtMiddle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeToRepaintAtMiddle)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_PageMoveAtMiddle)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_OurColourWholeFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OurColouredPaintAtMiddle)->Unit(benchmark::kMicrosecond);

int RunCodeEditBench(int argc, char** argv) {
    RegisterEditorClasses();
    for (int I = 1; I < argc; ++I)
        if (const std::string Arg = argv[I]; Arg.rfind(kResidentFlag, 0) == 0) {
            std::printf("%ld\n", ResidentGrowthKiB(Arg.substr(std::strlen(kResidentFlag)) == "ours"));
            return 0;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintInterleaved();
    std::error_code Ignored;
    std::filesystem::remove(SketchFile(), Ignored);
    benchmark::Shutdown();
    return 0;
}
