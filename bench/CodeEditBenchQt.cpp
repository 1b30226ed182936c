// The peer side of bench_codeedit: Qt's plain text editor, and the program's main (the Qt
// application the controls of both sides need).

#include "BenchPaintCount.h"
#include "BenchScreen.h"
#include "CodeEditBenchPeer.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <cstdlib>
#include <memory>

namespace {

// The one peer editor that every Peer function works on; each load replaces it and PeerFree
// destroys it, so the other functions need a load first.
std::unique_ptr<QPlainTextEdit> Peer;

} // namespace

void PeerLoadAndShowFirstScreen(const std::string& Path) {
    QFile File(QString::fromStdString(Path));
    // The benchmark cannot go on without the file, so it stops the whole program.
    if (!File.open(QIODevice::ReadOnly)) std::abort();
    Peer = std::make_unique<QPlainTextEdit>();
    Peer->setFont(QFont("Liberation Mono", 10));
    // Without wrapping each text block is one row, so the scroll bar's value in PeerScrollTo
    // counts lines.
    Peer->setLineWrapMode(QPlainTextEdit::NoWrap);
    Peer->resize(BenchViewWidth, BenchViewHeight);
    Peer->setPlainText(QString::fromUtf8(File.readAll()));
    Peer->show();
    QApplication::processEvents();
    // The first screen is painted once more after the pending events, as PeerPaintScreen paints
    // any screen.
    PeerPaintScreen();
}

void PeerScrollTo(int Line) {
    Peer->verticalScrollBar()->setValue(Line);
    QApplication::processEvents();
}

void PeerPaintScreen() {
    Peer->viewport()->update();
    QApplication::processEvents();
}

void PeerPlaceCursor(int Line, int Column) {
    QTextCursor Cursor(Peer->document()->findBlockByNumber(Line));
    // Moves Column characters right within the block found for Line.
    Cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, Column);
    Peer->setTextCursor(Cursor);
    Peer->ensureCursorVisible();
    QApplication::processEvents();
}

void PeerKeystrokeAndPaint(bool Backspace) {
    // Backspace carries character 8 as its text; the release event carries none.
    QKeyEvent Press(QEvent::KeyPress, Backspace ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier,
                    Backspace ? QString(QChar(8)) : QStringLiteral("x"));
    QKeyEvent Release(QEvent::KeyRelease, Backspace ? Qt::Key_Backspace : Qt::Key_X, Qt::NoModifier);
    // sendEvent delivers both events at once, and processEvents then runs the paints they caused.
    QApplication::sendEvent(Peer.get(), &Press);
    QApplication::sendEvent(Peer.get(), &Release);
    QApplication::processEvents();
}

void PeerPageMoveAndPaint(bool Up) {
    const Qt::Key Key = Up ? Qt::Key_PageUp : Qt::Key_PageDown;
    QKeyEvent Press(QEvent::KeyPress, Key, Qt::NoModifier);
    QKeyEvent Release(QEvent::KeyRelease, Key, Qt::NoModifier);
    QApplication::sendEvent(Peer.get(), &Press);
    QApplication::sendEvent(Peer.get(), &Release);
    QApplication::processEvents();
}

void PeerFree() {
    Peer.reset();
}

long long PaintedPixels() {
    return TPaintCounter::Pixels();
}

void ResetPaintedPixels() {
    // Pixels() gives the counter's total by reference, so assigning zero resets it.
    TPaintCounter::Pixels() = 0;
}

int RunCodeEditBench(int argc, char** argv);

int main(int argc, char** argv) {
    UseOffscreenScreen();
    QApplication App(argc, argv);
    // Kept alive through the whole run so that paint events are counted for every benchmark.
    TPaintCounter Counter;
    return RunCodeEditBench(argc, argv);
}
