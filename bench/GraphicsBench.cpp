// Text out on a bitmap canvas as an editor paints it: 10,000 lines of 80 characters, each
// character on its own cell through per-character advances. Reports the time per line.

#include "BenchScreen.h"

#include "platform/gui/Graphics.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int Lines = 10000;
constexpr int Columns = 80;

// Builds Lines lines of exactly Columns characters from code-like words picked by a fixed-seed
// linear congruential generator, so every run paints the same text.
std::vector<String> SourceLines() {
    static const char16_t* Words[] = {u"digitalWrite",
                                      u"(",
                                      u"ledPin",
                                      u", ",
                                      u"HIGH",
                                      u");",
                                      u" // ",
                                      u"delay",
                                      u"1000",
                                      u"void",
                                      u" loop() {",
                                      u"int",
                                      u" value = ",
                                      u"analogRead",
                                      u"A0",
                                      u"Serial.println",
                                      u"}",
                                      u"  "};
    std::vector<String> Result;
    unsigned Seed = 12345;
    for (int I = 0; I < Lines; ++I) {
        String L;
        while (L.size() < Columns) {
            Seed = Seed * 1103515245u + 12345u;
            // The index takes the seed's bits from 16 upward, modulo the 18 words.
            L += Words[(Seed >> 16) % std::size(Words)];
        }
        // The last word usually runs past 80, so it is cut; each line then matches the 80 entries
        // of Dx.
        L.resize(Columns);
        Result.push_back(L);
    }
    return Result;
}

void TextOutWithAdvances(benchmark::State& State, bool Opaque, bool WithAdvances) {
    const std::vector<String> Text = SourceLines();
    // 40 rows of 15 pixels make the height 600; the width, 80 * 8 + 16 = 656, gives a little room
    // per character.
    TBitmap Bitmap(Columns * 8 + 16, 40 * 15);
    TCanvas* C = Bitmap.Canvas();
    C->Font()->SetName(u"Courier New");
    C->Font()->SetSize(10);
    C->Font()->SetColor(clNavy);
    C->Brush()->SetColor(clWhite);
    if (!Opaque) C->Brush()->SetStyle(bsClear);
    // Every character is advanced by the width of "M", one cell per column, whatever its own
    // width.
    const int Cell = C->TextWidth(u"M");
    const std::vector<int> Dx(Columns, Cell);
    for (auto _ : State) {
        for (int I = 0; I < Lines; ++I) {
            const int Y = (I % 40) * 15;
            if (WithAdvances) {
                const TRect R = Rect(0, Y, Columns * Cell, Y + 15);
                // With ETO_OPAQUE the brush fills R behind the text; ETO_CLIPPED keeps drawing
                // inside R, 80 cells wide.
                C->ExtTextOut(0, Y, Opaque ? ETO_OPAQUE | ETO_CLIPPED : ETO_CLIPPED, &R, Text[I], Dx.data());
            } else {
                C->TextOut(0, Y, Text[I]);
            }
        }
    }
    State.SetItemsProcessed(State.iterations() * Lines);
    // Inverting the iteration-invariant rate reports seconds per line rather than lines per
    // second.
    State.counters["per_line"] = benchmark::Counter(
        double(Lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TextOutAdvancesOpaque(benchmark::State& State) {
    TextOutWithAdvances(State, true, true);
}
void BM_TextOutAdvancesTransparent(benchmark::State& State) {
    TextOutWithAdvances(State, false, true);
}
// Opaque TextOut without advances, as the reference for the two ExtTextOut variants.
void BM_TextOutPlain(benchmark::State& State) {
    TextOutWithAdvances(State, true, false);
}

BENCHMARK(BM_TextOutAdvancesOpaque)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutAdvancesTransparent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutPlain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
