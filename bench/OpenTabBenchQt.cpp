// The peer side of bench_open_tab: Qt's plain text editor opened on a file and shown, and the
// count of the pixels the toolkit painted, the same for both sides.

#include "BenchPaintCount.h"
#include "OpenTabBenchPeer.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>

#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QPlainTextEdit> Peer;
std::unique_ptr<TPaintCounter> Counter;

} // namespace

void StartCountingPaintedPixels() {
    Counter = std::make_unique<TPaintCounter>();
}

long long PaintedPixels() {
    return TPaintCounter::Pixels();
}

void PeerOpenAndShow(const std::string& Path, int Width, int Height) {
    QFile File(QString::fromStdString(Path));
    if (!File.open(QIODevice::ReadOnly)) std::abort();
    Peer = std::make_unique<QPlainTextEdit>();
    Peer->setFont(QFont("Liberation Mono", 10));
    Peer->setLineWrapMode(QPlainTextEdit::NoWrap);
    Peer->resize(Width, Height);
    Peer->setPlainText(QString::fromUtf8(File.readAll()));
    Peer->show();
    QApplication::processEvents();
}

void PeerClose() {
    Peer.reset();
    QApplication::processEvents();
}
