// The memory of one shown editor window, 400x300 to 1600x1200: a form with the editor control
// filling it, beside Qt's QPlainTextEdit shown at the same size, both with the same 100 lines,
// shown and painted by the toolkit. The two take turns in one run; each round measures the heap
// (mallinfo2) a window holds once it is shown and painted, with the pictures it paints counted
// too, and prints it in bytes and in full 32-bit pictures of the window's size.
//   build/bench/bench_window_memory

#include "editor/CodeEdit.h"
#include "editor/Editor.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"

#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "support/ProcessMemory.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text() {
    std::string T;
    for (int I = 0; I < 100; ++I)
        T += "  int value" + std::to_string(I) + " = analogRead(A0); // reads a value\n";
    return T;
}

struct TSide {
    double Bytes = 0;
    long long Pixels = 0;
};

// Shows the window that Make builds, paints it, and measures what it holds; the window is freed
// by the time it returns.
template <class F> TSide Measure(F Make) {
    TSide S;
    const size_t Before = HeapInUse();
    const long long Painted = TPaintCounter::Pixels();
    auto Window = Make();
    S.Pixels = TPaintCounter::Pixels() - Painted;
    S.Bytes = double(HeapInUse()) - double(Before);
    Window.reset();
    QApplication::processEvents();
    Application->ProcessMessages();
    return S;
}

auto Ours(int Width, int Height) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, Width, Height);
    auto* Edit = new TCodeEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetAlign(alClient);
    Edit->Lines()->SetText(Utf8ToString(Text()));
    Form->Show();
    Application->ProcessMessages();
    QApplication::processEvents();
    return Form;
}

auto Peer(int Width, int Height) {
    auto Edit = std::make_unique<QPlainTextEdit>();
    Edit->setPlainText(QString::fromStdString(Text()));
    Edit->resize(Width, Height);
    Edit->show();
    QApplication::processEvents();
    return Edit;
}

struct TResult {
    int Width, Height;
    double Ours, Peer;
    double OursPixels, PeerPixels;
};
std::vector<TResult> Results;

void BM_ShownEditorWindow(benchmark::State& State) {
    const int Width = int(State.range(0)), Height = int(State.range(1));
    // Once each, outside the count: what the first window of a kind makes for all (fonts, styles).
    Measure([&] { return Ours(Width, Height); });
    Measure([&] { return Peer(Width, Height); });
    std::vector<TSide> O, P;
    bool OursFirst = true;
    for (auto _ : State) {
        if (OursFirst) {
            O.push_back(Measure([&] { return Ours(Width, Height); }));
            P.push_back(Measure([&] { return Peer(Width, Height); }));
        } else {
            P.push_back(Measure([&] { return Peer(Width, Height); }));
            O.push_back(Measure([&] { return Ours(Width, Height); }));
        }
        OursFirst = !OursFirst;
    }
    auto Median = [](std::vector<TSide> V, auto Field) {
        std::sort(V.begin(), V.end(), [&](const TSide& A, const TSide& B) { return Field(A) < Field(B); });
        return double(Field(V[V.size() / 2]));
    };
    auto Bytes = [](const TSide& S) { return S.Bytes; };
    auto Pixels = [](const TSide& S) { return S.Pixels; };
    TResult R{Width, Height, Median(O, Bytes), Median(P, Bytes), Median(O, Pixels), Median(P, Pixels)};
    State.counters["ours_MiB"] = R.Ours / 1048576.0;
    State.counters["peer_MiB"] = R.Peer / 1048576.0;
    State.counters["ratio"] = R.Peer > 0 ? R.Ours / R.Peer : 0;
    std::erase_if(Results, [&](const TResult& Old) { return Old.Width == Width && Old.Height == Height; });
    Results.push_back(R);
}

BENCHMARK(BM_ShownEditorWindow)
    ->Args({400, 300})
    ->Args({800, 600})
    ->Args({1600, 1200})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    TPaintCounter Counter;
    RegisterEditorClasses();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf(
        "\nShown editor window, heap held once shown and painted (medians; ratio = ours / peer; a picture = "
        "width x height x 4 bytes):\n");
    for (const TResult& R : Results) {
        const double Picture = double(R.Width) * R.Height * 4;
        std::printf(
            "%dx%d: ours %.2f MiB (%.2f pictures, painted %.0f px), QPlainTextEdit %.2f MiB (%.2f pictures, "
            "painted %.0f px); ratio %.2f\n",
            R.Width, R.Height, R.Ours / 1048576.0, R.Ours / Picture, R.OursPixels, R.Peer / 1048576.0,
            R.Peer / Picture, R.PeerPixels, R.Peer > 0 ? R.Ours / R.Peer : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
