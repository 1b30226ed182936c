// Loading and saving a 5 MB rich text document in the rich edit, beside QTextDocument's loading
// and saving of the same text as HTML and as Markdown (Qt reads no rich text format), with the
// ratios printed at the end.

#include "BenchTimes.h"

#include "platform/base/Strings.h"
#include "platform/gui/RichEdit.h"

#include <QGuiApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Paragraphs of plain, bold and italic words, some bulleted, some centred, until the rich text
// reaches 5 MB; the same text as HTML and as Markdown.
struct TSample {
    AnsiString Rtf;
    QString Html, Markdown;
    TSample() {
        TRtfDocument D;
        D.Paragraphs.clear();
        TRtfCharFormat Plain, Bold, Italic;
        Plain.Name = Bold.Name = Italic.Name = u"Arial";
        Bold.Bold = true;
        Italic.Italic = true;
        Html = "<html><body>";
        for (int I = 0; Rtf.size() < 5u * 1024 * 1024; ++I) {
            TRtfParagraph P;
            const String N = IntToStr(I);
            P.Runs = {{u"Paragraph " + N + u" of the sketch notes with ", Plain},
                      {u"bold words", Bold},
                      {u", some ", Plain},
                      {u"italic text", Italic},
                      {u" and a value of 23.5 degrees.", Plain}};
            if (I % 7 == 0) P.Format.Numbering = rnBullet;
            if (I % 11 == 0) P.Format.Alignment = taCenter;
            const QString Q = QString::number(I);
            Html += "<p>Paragraph " + Q +
                    " of the sketch notes with <b>bold words</b>, some <i>italic text</i> "
                    "and a value of 23.5 degrees.</p>";
            Markdown += "Paragraph " + Q +
                        " of the sketch notes with **bold words**, some *italic text* "
                        "and a value of 23.5 degrees.\n\n";
            D.Paragraphs.push_back(std::move(P));
            if (I % 5000 == 4999) Rtf = WriteRtf(D);
        }
        Html += "</body></html>";
        Rtf = WriteRtf(D);
    }
};

const TSample& Sample() {
    static const TSample S;
    return S;
}

void LoadOurs(benchmark::State& State) {
    const TSample& S = Sample();
    for (auto _ : State) {
        TRichEdit R(nullptr);
        R.StreamIn(S.Rtf, true, false);
        benchmark::DoNotOptimize(R.GetTextLen());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * S.Rtf.size()));
}

void SaveOurs(benchmark::State& State) {
    const TSample& S = Sample();
    TRichEdit R(nullptr);
    R.StreamIn(S.Rtf, true, false);
    for (auto _ : State) {
        const AnsiString Out = R.StreamOut(true, false);
        benchmark::DoNotOptimize(Out.size());
    }
}

void LoadQt(benchmark::State& State, bool Html) {
    const TSample& S = Sample();
    for (auto _ : State) {
        QTextDocument Doc;
        if (Html)
            Doc.setHtml(S.Html);
        else
            Doc.setMarkdown(S.Markdown);
        benchmark::DoNotOptimize(Doc.characterCount());
    }
}

void SaveQt(benchmark::State& State, bool Html) {
    const TSample& S = Sample();
    QTextDocument Doc;
    Doc.setHtml(S.Html);
    for (auto _ : State) {
        const QString Out = Html ? Doc.toHtml() : Doc.toMarkdown();
        benchmark::DoNotOptimize(Out.size());
    }
}


} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication App(argc, argv);
    std::printf("Rich text: %.1f MB, HTML: %.1f MB, Markdown: %.1f MB\n", Sample().Rtf.size() / 1048576.0,
                Sample().Html.size() / 1048576.0, Sample().Markdown.size() / 1048576.0);
    auto Add = [](const char* Name, auto Fn) {
        benchmark::RegisterBenchmark(Name, Fn)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    };
    Add("Load/ours", LoadOurs);
    Add("Load/qt-html", [](benchmark::State& S) { LoadQt(S, true); });
    Add("Load/qt-markdown", [](benchmark::State& S) { LoadQt(S, false); });
    Add("Save/ours", SaveOurs);
    Add("Save/qt-html", [](benchmark::State& S) { SaveQt(S, true); });
    Add("Save/qt-markdown", [](benchmark::State& S) { SaveQt(S, false); });

    benchmark::Initialize(&argc, argv);
    TTimesReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nMedians of 3 repetitions (ratio = ours / peer):\n");
    PrintRatio(Reporter, "Load/ours", "Load/qt-html");
    PrintRatio(Reporter, "Load/ours", "Load/qt-markdown");
    PrintRatio(Reporter, "Save/ours", "Save/qt-html");
    PrintRatio(Reporter, "Save/ours", "Save/qt-markdown");
    return 0;
}
