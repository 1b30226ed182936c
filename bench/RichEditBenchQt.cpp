// The peer side of bench_richedit: Qt's rich text editor, and the program's main (the Qt
// application the controls of both sides need).

#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "RichEditBenchPeer.h"

#include <QApplication>
#include <QTextEdit>

#include <memory>

namespace {

std::unique_ptr<QTextEdit> Peer;

} // namespace

void PeerRichLoadAndShow(const std::string& Html) {
    Peer = std::make_unique<QTextEdit>();
    Peer->resize(RichViewWidth, RichViewHeight);
    Peer->setHtml(QString::fromUtf8(Html.data(), qsizetype(Html.size())));
    Peer->show();
    QApplication::processEvents();
}

void PeerRichFree() {
    Peer.reset();
    QApplication::processEvents();
}

long long RichPaintedPixels() {
    return TPaintCounter::Pixels();
}

void ResetRichPaintedPixels() {
    TPaintCounter::Pixels() = 0;
}

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    TPaintCounter Counter;
    return RunRichEditBench(argc, argv);
}
