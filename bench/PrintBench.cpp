// Printing a 10,000-line sketch into a PDF file: the editor's print engine (plain, and with the
// Arduino highlighter's styles) beside Qt's own QTextDocument printing of the same text in the
// same run; the ratios are printed after the table.
//   build/bench/bench_print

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

void OurPrint(benchmark::State& State, bool Highlight) {
    const std::string Text = SketchText();
    TStringList Lines;
    Lines.SetText(Utf8ToString(Text));
    TCodeArduHighlighter Highlighter(nullptr);
    TCodeEditPrint Print(nullptr);
    Print.Font()->SetName(u"Courier New");
    Print.Font()->SetSize(10);
    Print.SetWrap(true);
    if (Highlight) Print.SetHighlighter(&Highlighter);
    const std::string Pdf = PdfName("ours");
    Printer()->SetFileName(Utf8ToString(Pdf));
    int Pages = 0;
    for (auto _ : State) {
        Print.SetLines(&Lines); // the text is copied again for every printout, as the IDE does
        Print.Print();
        Pages = Print.PageCount();
    }
    State.counters["pages"] = Pages;
    std::filesystem::remove(Pdf);
}

void BM_OurPrintPlain(benchmark::State& State) {
    OurPrint(State, false);
}
void BM_OurPrintHighlighted(benchmark::State& State) {
    OurPrint(State, true);
}

void BM_QtPrint(benchmark::State& State) {
    const std::string Text = SketchText();
    const std::string Pdf = PdfName("qt");
    for (auto _ : State)
        PeerPrintToPdf(Text, Pdf);
    std::filesystem::remove(Pdf);
}

} // namespace

BENCHMARK(BM_OurPrintPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OurPrintHighlighted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtPrint)->Unit(benchmark::kMillisecond)->Iterations(3);

int RunPrintBench(int argc, char** argv) {
    RegisterEditorClasses();
    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    const auto* Peer = Reporter.Find("BM_QtPrint/iterations:3");
    for (const char* Name : {"BM_OurPrintPlain/iterations:3", "BM_OurPrintHighlighted/iterations:3"}) {
        const auto* Ours = Reporter.Find(Name);
        if (!Ours || !Peer) continue;
        std::printf("%s: ours %.1f ms, QTextDocument %.1f ms, ours / QTextDocument = %.3f\n", Name,
                    Ours->Real * 1e3, Peer->Real * 1e3, Ours->Real / Peer->Real);
    }
    benchmark::Shutdown();
    return 0;
}
