// Printing a 10,000-line sketch into a PDF file: the editor's print engine (plain, and with the
// Arduino highlighter's styles) beside Qt's own QTextDocument printing of the same text,
// interleaved round by round; the ratios are printed after the table. Pinned to two cores:
//   taskset -c 2,3 build/bench/bench_print
// MORVANE_PRINT_BENCH_ROUNDS sets the rounds of each side (6 by default).

#include "BenchInterleave.h"
#include "BenchTimes.h"
#include "PrintBenchPeer.h"

#include "editor/CodeEditPrint.h"
#include "editor/Editor.h"
#include "editor/HighlighterArduino.h"
#include "platform/base/Files.h"
#include "platform/base/Strings.h"
#include "platform/gui/Printers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string SketchText() {
    std::string Text;
    for (int I = 0; I < 10000; ++I) {
        switch (I % 5) {
        case 0:
            Text += "// step " + std::to_string(I) + ": read the sensor and drive the LED";
            break;
        case 1:
            Text += "int value" + std::to_string(I) + " = analogRead(A0) * 3 / 4;";
            break;
        case 2:
            Text += "if (value" + std::to_string(I - 1) + " > 512) { digitalWrite(13, HIGH); }";
            break;
        case 3:
            Text += "Serial.println(\"value: \" + String(value" + std::to_string(I - 2) + "));";
            break;
        default:
            Text += "delay(10);";
            break;
        }
        Text += '\n';
    }
    return Text;
}

std::string PdfName(const char* Who) {
    return std::filesystem::temp_directory_path() / (std::string("morvane-bench-print-") + Who + ".pdf");
}

// One printout of ours per round against one of the peer's, each into its own file.
void PrintBeside(benchmark::State& State, bool Highlight) {
    const std::string Text = SketchText();
    TStringList Lines;
    Lines.SetText(Utf8ToString(Text));
    TCodeArduHighlighter Highlighter(nullptr);
    TCodeEditPrint Print(nullptr);
    Print.Font()->SetName(u"Courier New");
    Print.Font()->SetSize(10);
    Print.SetWrap(true);
    if (Highlight) Print.SetHighlighter(&Highlighter);
    const std::string Ours = PdfName("ours"), Peer = PdfName("qt");
    Printer()->SetFileName(Utf8ToString(Ours));
    RunInterleaved(
        State, Highlight ? "print 10,000 lines, highlighted" : "print 10,000 lines, plain", "QTextDocument",
        [&] {
            Print.SetLines(&Lines); // the text is copied again for every printout, as the IDE does
            Print.Print();
        },
        [&] { PeerPrintToPdf(Text, Peer); });
    State.counters["pages"] = Print.PageCount();
    std::filesystem::remove(Ours);
    std::filesystem::remove(Peer);
}

void BM_PrintPlain(benchmark::State& State) {
    PrintBeside(State, false);
}
void BM_PrintHighlighted(benchmark::State& State) {
    PrintBeside(State, true);
}

int Rounds() {
    const char* Env = std::getenv("MORVANE_PRINT_BENCH_ROUNDS");
    const int N = Env ? std::atoi(Env) : 0;
    return N > 0 ? N : 6;
}

} // namespace

int RunPrintBench(int argc, char** argv) {
    RegisterEditorClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("BM_PrintPlain", BM_PrintPlain)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Rounds())
        ->UseManualTime();
    benchmark::RegisterBenchmark("BM_PrintHighlighted", BM_PrintHighlighted)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Rounds())
        ->UseManualTime();
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    PrintInterleaved();
    benchmark::Shutdown();
    return 0;
}
