// The peer side of bench_open_tab: Qt's plain text editor opened on a file and shown, and the
// count of the pixels the toolkit painted, the same for both sides.

#include "BenchPaintCount.h"
#include "OpenTabBenchPeer.h"

#include "platform/gui/qt/GraphicsQt.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QFontInfo>

#include <cstdlib>
#include <memory>

namespace {

// Reads which rows the editor shows.
struct TPeerEdit : QPlainTextEdit {
    using QPlainTextEdit::blockBoundingGeometry;
    using QPlainTextEdit::contentOffset;
    using QPlainTextEdit::firstVisibleBlock;
};

// The open editor, null until PeerOpenAndShow and again after PeerClose; while it is null,
// PeerFont gives an empty string and PeerRowsShown gives 0.
std::unique_ptr<TPeerEdit> Peer;
// Only applied when PeerOpenAndShow builds an editor, so PeerUseFont must come before it.
QFont PeerFontGiven;

std::string Described(const QFontInfo& Info) {
    return Info.family().toStdString() + ", " + std::to_string(Info.pixelSize()) + " px";
}
std::unique_ptr<TPaintCounter> Counter;

} // namespace

void StartCountingPaintedPixels() {
    Counter = std::make_unique<TPaintCounter>();
}

long long PaintedPixels() {
    return TPaintCounter::Pixels();
}

void PeerUseFont(const TFont* Font) {
    PeerFontGiven = QtFont(Font);
}

std::string GivenFont() {
    return Described(QFontInfo(PeerFontGiven));
}

std::string PeerFont() {
    return Peer ? Described(QFontInfo(Peer->font())) : std::string();
}

void PeerOpenAndShow(const std::string& Path, int Width, int Height) {
    QFile File(QString::fromStdString(Path));
    // A file that cannot be opened ends the run instead of timing an empty editor.
    if (!File.open(QIODevice::ReadOnly)) std::abort();
    Peer = std::make_unique<TPeerEdit>();
    Peer->setFont(PeerFontGiven);
    // Without wrapping each block is one row, which is what PeerRowsShown counts.
    Peer->setLineWrapMode(QPlainTextEdit::NoWrap);
    Peer->resize(Width, Height);
    Peer->setPlainText(QString::fromUtf8(File.readAll()));
    Peer->show();
}

void PeerClose() {
    Peer.reset();
    QApplication::processEvents();
}

int PeerRowsShown() {
    if (!Peer) return 0;
    int Rows = 0;
    const QPointF Offset = Peer->contentOffset();
    for (QTextBlock B = Peer->firstVisibleBlock(); B.isValid(); B = B.next()) {
        // Block geometry is in document coordinates; shifted by the content offset it is in
        // viewport coordinates. With 16 px rows in a 100 px viewport, bottoms 16 to 96 count and
        // 112 stops the loop: 6 rows.
        if (Peer->blockBoundingGeometry(B).translated(Offset).bottom() > Peer->viewport()->height()) break;
        ++Rows;
    }
    return Rows;
}
