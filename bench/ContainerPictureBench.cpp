// A form laid out like the main window, its panels holding panels (a left pane with a bar and a page
// holding a list, an editor area with a bar and a page holding its editor, a bar on the right, a
// status bar: ten panels, three deep), 1111x702: the heap it holds once shown and painted, beside
// the same form with nothing inside, and the time from its show to its first picture painted. Each
// round makes the form anew; medians are printed.
//   build/bench/bench_container_picture

#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"

#include "BenchScreen.h"
#include "support/ProcessMemory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

TPanel* Panel(TWinControl* Parent, TAlign Align, int Size, TColor Color) {
    auto* P = new TPanel(Parent);
    P->SetParent(Parent);
    P->SetAlign(Align);
    if (Align == alLeft || Align == alRight) P->SetWidth(Size);
    if (Align == alTop || Align == alBottom) P->SetHeight(Size);
    P->SetColor(Color);
    return P;
}

std::unique_ptr<TForm> MakeForm(bool Inside) {
    auto Form = std::make_unique<TForm>(nullptr);
    Form->SetBounds(0, 0, 1111, 702);
    if (Inside) {
        Panel(Form.get(), alBottom, 25, clBtnFace);
        TPanel* Left = Panel(Form.get(), alLeft, 313, clBtnFace);
        Panel(Left, alTop, 29, clBtnFace);
        TPanel* Page = Panel(Left, alClient, 0, clBtnFace);
        Panel(Page, alClient, 0, clWindow);
        Panel(Form.get(), alRight, 23, clBtnFace);
        TPanel* Edit = Panel(Form.get(), alClient, 0, clBtnFace);
        Panel(Edit, alTop, 34, clBtnFace);
        TPanel* Sheet = Panel(Edit, alClient, 0, clBtnFace);
        Panel(Sheet, alClient, 0, clBlack);
    }
    return Form;
}

void Settle() {
    for (int I = 0; I < 3; ++I) {
        Application->ProcessMessages();
        QApplication::processEvents();
    }
}

struct TRound {
    double Bytes = 0, Milliseconds = 0;
};

TRound Round(bool Inside) {
    TRound R;
    const size_t Before = HeapInUse();
    auto Form = MakeForm(Inside);
    const auto Start = std::chrono::steady_clock::now();
    Form->Show();
    Settle();
    R.Milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    R.Bytes = double(HeapInUse()) - double(Before);
    Form.reset();
    Settle();
    return R;
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V[V.size() / 2];
}

struct TResult {
    bool Inside;
    double MiB, Milliseconds;
};
std::vector<TResult> Results;

void BM_ShownForm(benchmark::State& State) {
    const bool Inside = State.range(0) != 0;
    Round(Inside); // what the first form makes for all (fonts, styles) stays out of the count
    std::vector<double> Bytes, Times;
    for (auto _ : State) {
        const TRound R = Round(Inside);
        Bytes.push_back(R.Bytes);
        Times.push_back(R.Milliseconds);
    }
    const TResult R{Inside, Median(Bytes) / 1048576.0, Median(Times)};
    State.counters["MiB"] = R.MiB;
    State.counters["first_paint_ms"] = R.Milliseconds;
    Results.push_back(R);
}

BENCHMARK(BM_ShownForm)->Arg(1)->Arg(0)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nShown form 1111x702, heap held once shown and painted, and show to painted (medians; a "
                "picture of the form = %.2f MiB):\n",
                1111.0 * 702 * 4 / 1048576.0);
    for (const TResult& R : Results)
        std::printf("%s: %.2f MiB, %.2f ms\n", R.Inside ? "with ten panels inside, three deep" : "empty",
                    R.MiB, R.Milliseconds);
    benchmark::Shutdown();
    return 0;
}
