// The main window's sketch tree filled from a sketchbook of 1,000, 10,000 and 100,000 sketch
// folders (each with its sketch, every tenth with a header beside it; made in the temporary
// folder once and kept for later runs): the walk, the nodes, the sort and the marking, which
// reads every sketch for its loop; beside a Qt tree widget filled by a Qt folder walk doing the
// same walk and reads. Interleaved in one run (BenchInterleave.h), each round's tree freed
// untimed; the summary prints the ratios ours / peer.
//   taskset -c 2,3 build/bench/bench_sketch_tree

#include "BenchData.h"
#include "BenchInterleave.h"
#include "BenchMorvane.h"
#include "SketchTreeBenchPeer.h"

#include "tree/LeanStringTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Made once and kept for the next run: writing 100,000 folders on a loaded machine takes minutes.
std::string MakeSketchbook(int Sketches) {
    const std::string Book = BenchTempDir() + "/morvane-sketch-tree-" + std::to_string(Sketches);
    const std::string Done = Book + ".made";
    if (std::filesystem::exists(Done)) return Book;
    for (int I = 0; I < Sketches; ++I) {
        const std::string Name = "Sketch" + std::to_string(I);
        const std::string Folder = Book + "/" + Name;
        std::filesystem::create_directories(Folder);
        std::ofstream(Folder + "/" + Name + ".ino")
            << "// " << Name << "\nvoid setup() {\n  pinMode(13, OUTPUT);\n}\n\n"
            << (I % 3 ? "void loop() {\n  digitalWrite(13, HIGH);\n}\n" : "");
        if (I % 10 == 0) std::ofstream(Folder + "/helper.h") << "#pragma once\n";
    }
    std::ofstream(Done).close();
    return Book;
}

void SketchTree(benchmark::State& State) {
    const int Sketches = int(State.range(0));
    const std::string Book = MakeSketchbook(Sketches);
    frmOptions->edPathToProjects->SetText(Utf8ToString(Book));
    const std::size_t Expected = size_t(Sketches) * 2 + size_t((Sketches + 9) / 10);
    const auto Ours = [&] {
        frmMain->LoadSketchesTree();
        if (frmMain->vstSketches->TotalCount() != Expected)
            State.SkipWithError(("wrong nodes (ours): " + std::to_string(frmMain->vstSketches->TotalCount()) +
                                 " of " + std::to_string(Expected))
                                    .c_str());
    };
    const auto Peer = [&] {
        if (PeerFillSketchTree(Book) != Expected) State.SkipWithError("wrong nodes (peer)");
    };
    const auto OursAfter = [] { frmMain->vstSketches->Clear(); };
    const auto PeerAfter = [] { PeerFreeSketchTree(); };
    // The sketchbook may have left the system's cache since it was made: both walk it once,
    // untimed, so that the first timed round, whichever side has it, does not read it from disk.
    Ours();
    OursAfter();
    Peer();
    PeerAfter();
    RunInterleaved(State, "SketchTree/" + std::to_string(Sketches), Ours, Peer, OursAfter, PeerAfter);
}

} // namespace

int main(int argc, char** argv) {
    TBenchMorvane Morvane("sketch-tree");
    Morvane.MakeForms();
    benchmark::RegisterBenchmark("SketchTree", SketchTree)
        ->Arg(1000)
        ->Arg(10000)
        ->Arg(100000)
        ->Iterations(6)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    PrintInterleaved();
    benchmark::Shutdown();
    return 0;
}
