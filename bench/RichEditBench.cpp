// A 5 MB rich text document: loaded into the rich edit of a shown window until its first
// screen is painted, beside Qt's rich text editor (QTextEdit) given the same text as HTML (Qt
// reads no rich text format), both through the toolkit's own paint path (shown, the event loop
// run until the paint events are delivered) and interleaved in one run; and loaded and saved
// alone, beside QTextDocument's loading and saving of it as HTML and Markdown. The ratios are
// printed at the end.
//   build/bench/bench_richedit

#include "BenchInterleave.h"
#include "RichEditBenchPeer.h"

#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gui.h"
#include "platform/gui/RichEdit.h"

#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <memory>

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

// Loaded into a shown window's rich edit, first screen painted; beside QTextEdit.
void LoadAndShow(benchmark::State& State, const std::string& Name) {
    const TSample& S = Sample();
    const QByteArray HtmlBytes = S.Html.toUtf8();
    const std::string Html(HtmlBytes.constData(), size_t(HtmlBytes.size()));
    std::unique_ptr<TForm> Form;
    long long OursPixels = 0, PeerPixels = 0;
    RunInterleaved(
        State, Name,
        [&] {
            Form = std::make_unique<TForm>(nullptr);
            Form->SetBounds(0, 0, RichViewWidth, RichViewHeight);
            auto* Edit = new TRichEdit(Form.get());
            Edit->SetParent(Form.get());
            Edit->SetAlign(alClient);
            ResetRichPaintedPixels();
            Edit->StreamIn(S.Rtf, true, false);
            Form->Show();
            Application->ProcessMessages();
            OursPixels = RichPaintedPixels();
        },
        [&] {
            ResetRichPaintedPixels();
            PeerRichLoadAndShow(Html);
            PeerPixels = RichPaintedPixels();
        },
        [&] {
            Form.reset();
            Application->ProcessMessages();
        },
        [] { PeerRichFree(); });
    State.counters["ours_px"] = double(OursPixels);
    State.counters["peer_px"] = double(PeerPixels);
    if (OursPixels == 0 || PeerPixels == 0) State.SkipWithError("a first screen was not painted");
}

void Load(benchmark::State& State, const std::string& Name, bool Html) {
    const TSample& S = Sample();
    RunInterleaved(
        State, Name,
        [&] {
            TRichEdit R(nullptr);
            R.StreamIn(S.Rtf, true, false);
            benchmark::DoNotOptimize(R.GetTextLen());
        },
        [&] {
            QTextDocument Doc;
            if (Html)
                Doc.setHtml(S.Html);
            else
                Doc.setMarkdown(S.Markdown);
            benchmark::DoNotOptimize(Doc.characterCount());
        });
}

void Save(benchmark::State& State, const std::string& Name, bool Html) {
    const TSample& S = Sample();
    TRichEdit R(nullptr);
    R.StreamIn(S.Rtf, true, false);
    QTextDocument Doc;
    Doc.setHtml(S.Html);
    RunInterleaved(
        State, Name,
        [&] {
            const AnsiString Out = R.StreamOut(true, false);
            benchmark::DoNotOptimize(Out.size());
        },
        [&] {
            const QString Out = Html ? Doc.toHtml() : Doc.toMarkdown();
            benchmark::DoNotOptimize(Out.size());
        });
}

} // namespace

int RunRichEditBench(int argc, char** argv) {
    std::printf("Rich text: %.1f MB, HTML: %.1f MB, Markdown: %.1f MB\n", Sample().Rtf.size() / 1048576.0,
                Sample().Html.size() / 1048576.0, Sample().Markdown.size() / 1048576.0);
    auto Add = [](const std::string& Name, auto Fn, int Iterations) {
        benchmark::RegisterBenchmark(Name.c_str(), [Name, Fn](benchmark::State& S) { Fn(S, Name); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(Iterations);
    };
    Add("LoadAndFirstScreen/ours_vs_qtextedit", LoadAndShow, 5);
    Add(
        "Load/ours_vs_qt-html", [](benchmark::State& S, const std::string& N) { Load(S, N, true); }, 3);
    Add(
        "Load/ours_vs_qt-markdown", [](benchmark::State& S, const std::string& N) { Load(S, N, false); }, 3);
    Add(
        "Save/ours_vs_qt-html", [](benchmark::State& S, const std::string& N) { Save(S, N, true); }, 3);
    Add(
        "Save/ours_vs_qt-markdown", [](benchmark::State& S, const std::string& N) { Save(S, N, false); }, 3);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintInterleaved();
    return 0;
}
