// Memory per open sketch tab: the real main window opens sketches in tabs, each one shown and
// painted, and the heap (mallinfo2) and the resident size grow by what the tabs hold. Printed per
// tab, beside the first tab's own cost (which also pays for what all tabs share).
//   build/bench/bench_tab_memory

#include "BenchMorvane.h"
#include "support/ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kTabs = 20;
std::string Root;

// A sketch of about 2 KB, like the examples.
std::string SketchText(int N) {
    std::string Text = "// Sketch " + std::to_string(N) + "\nconst int ledPin = LED_BUILTIN;\n";
    for (int I = 0; I < 40; ++I)
        Text += "int value" + std::to_string(I) + " = analogRead(A0); // reads a value\n";
    return Text + "void setup() {\n  pinMode(ledPin, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(ledPin, "
                  "HIGH);\n}\n";
}

String OpenSketch(int N) {
    const std::string Folder = Root + "/sketchbook/S" + std::to_string(N);
    std::filesystem::create_directories(Folder);
    const std::string File = Folder + "/S" + std::to_string(N) + ".ino";
    std::ofstream(File) << SketchText(N);
    return Utf8ToString(File);
}

void Settle() {
    for (int I = 0; I < 5; ++I)
        Application->ProcessMessages();
}

void TabMemory(benchmark::State& State) {
    int Next = 0;
    for (auto _ : State) {
        // The first tab pays for what every tab shares (fonts, images, the highlighter's tables).
        const size_t Heap0 = HeapInUse();
        const long Rss0 = ResidentKiB();
        frmMain->OpenFileInTab(OpenSketch(Next++), ntFileSrc, tkSketches, false);
        Settle();
        const size_t Heap1 = HeapInUse();
        const long Rss1 = ResidentKiB();
        for (int I = 0; I < kTabs; ++I) {
            frmMain->OpenFileInTab(OpenSketch(Next++), ntFileSrc, tkSketches, false);
            Settle();
        }
        const size_t Heap2 = HeapInUse();
        const long Rss2 = ResidentKiB();
        State.counters["first_tab_heap_MB"] = double(Heap1 - Heap0) / 1e6;
        State.counters["tab_heap_MB"] = (double(Heap2) - double(Heap1)) / kTabs / 1e6;
        State.counters["tab_rss_MB"] = double(Rss2 - Rss1) / kTabs / 1024.0;
        std::printf("first tab: heap %.2f MB, resident %.2f MB; each of %d more tabs: heap %.2f MB, "
                    "resident %.2f MB\n",
                    double(Heap1 - Heap0) / 1e6, double(Rss1 - Rss0) / 1024.0, kTabs,
                    (double(Heap2) - double(Heap1)) / kTabs / 1e6, double(Rss2 - Rss1) / kTabs / 1024.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    TBenchMorvane Morvane("tab-memory-bench");
    Root = Morvane.Root;
    Morvane.MakeForms();
    frmMain->SetBounds(0, 0, 1200, 800);
    frmMain->Show();
    Settle();

    benchmark::RegisterBenchmark("TabMemory", TabMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
