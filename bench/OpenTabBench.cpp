// Opening a sketch of 1,000 and of 5,000 lines in an editor tab of the real main window, up to
// the tab's first picture, beside Qt's QPlainTextEdit opening the same file in a window of the
// editor's size, in our editor's font, and painting it; interleaved in one run
// (BenchInterleave.h), each round's tab closed untimed. The summary prints the medians by the
// clock and by CPU, the ratios, the pixels each side painted, and the font and rows each showed.
//   build/bench/bench_open_tab

#include "BenchInterleave.h"
#include "BenchMorvane.h"
#include "OpenTabBenchPeer.h"

#include "ide/Editor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Root;
// What each side showed, per file: font and rows.
std::vector<std::string> Shown;

void Settle() {
    for (int I = 0; I < 5; ++I)
        Application->ProcessMessages();
}

// A sketch of Lines lines, like the examples: declarations, setup and loop with comments.
std::string SketchFile(int Lines) {
    const std::string Folder = Root + "/sketchbook/Long" + std::to_string(Lines);
    std::filesystem::create_directories(Folder);
    const std::string File = Folder + "/Long" + std::to_string(Lines) + ".ino";
    std::ofstream Out(File, std::ios::binary);
    Out << "// A long sketch\n#include <Servo.h>\nconst int ledPin = LED_BUILTIN;\nvoid setup() {\n";
    for (int I = 4; I < Lines - 1; ++I)
        switch (I % 4) {
        case 0:
            Out << "  digitalWrite(ledPin, HIGH);  // turn the LED on (HIGH is the voltage level)\n";
            break;
        case 1:
            Out << "  int sensorValue" << I << " = analogRead(A0);\n";
            break;
        case 2:
            Out << "  Serial.println(sensorValue" << I - 1 << ", DEC);\n";
            break;
        default:
            Out << "  delay(" << I % 1000 << ");\n";
            break;
        }
    Out << "}\n";
    return File;
}

void OpenTab(benchmark::State& State, int Lines) {
    const std::string File = SketchFile(Lines);
    const String Name = Utf8ToString(File);
    // The peer gets the size of our editor in its tab; this first opening also warms both up.
    TfrmEditor* Opened = frmMain->OpenFileInTab(Name, ntFileSrc, tkSketches, false);
    Settle();
    TCodeEdit* Code = Opened->codeedt;
    const int Width = Code->Width(), Height = Code->Height();
    const int OursRows = Code->LinesInWindow();
    PeerUseFont(Code->Font());
    PeerOpenAndShow(File, Width, Height);
    Settle();
    const int PeerRows = PeerRowsShown();
    Shown.push_back(std::to_string(Lines) + " lines: ours " + GivenFont() + ", " + std::to_string(OursRows) +
                    " rows whole; QPlainTextEdit " + PeerFont() + ", " + std::to_string(PeerRows) +
                    " rows whole");
    PeerClose();
    frmMain->CloseActiveTab();
    Settle();
    RunInterleaved(
        State, "open a tab on " + std::to_string(Lines) + " lines", "QPlainTextEdit",
        [&] {
            frmMain->OpenFileInTab(Name, ntFileSrc, tkSketches, false);
            Settle();
        },
        // Both sides run the same turns of the message loop, so that neither leaves its painting
        // to the other's round.
        [&] {
            PeerOpenAndShow(File, Width, Height);
            Settle();
        },
        PaintedPixels,
        [&] {
            if (frmMain->ActiveEditorForm()) frmMain->CloseActiveTab();
            PeerClose();
            Settle();
        });
    if (frmMain->ActiveEditorForm()) frmMain->CloseActiveTab();
    // The last round's peer too: left open, it was destroyed after the application, at exit.
    PeerClose();
    Settle();
    State.counters["width"] = Width;
    State.counters["height"] = Height;
}

} // namespace

int main(int argc, char** argv) {
    TBenchMorvane Morvane("open-tab-bench");
    Root = Morvane.Root;
    Morvane.MakeForms();
    frmMain->SetBounds(0, 0, 1200, 800);
    frmMain->Show();
    Settle();
    StartCountingPaintedPixels();
    for (int Lines : {1000, 5000})
        benchmark::RegisterBenchmark(("OpenTab/" + std::to_string(Lines)).c_str(),
                                     [Lines](benchmark::State& S) { OpenTab(S, Lines); })
            ->Iterations(30)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintInterleaved();
    for (const std::string& S : Shown)
        std::printf("shown, %s\n", S.c_str());
    return 0;
}
