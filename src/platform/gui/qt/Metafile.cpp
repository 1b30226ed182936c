/*
 * Records drawing into a QPicture and plays it back, scaled, into a rectangle on any canvas.
 * TMetafilePrivate holds the picture, an optional fixed width and height, and whether a recording
 * exists. Constructing a TMetafileCanvas wipes the picture and marks it recorded, and destroying
 * it ends the recording and raises Changed. In the stream, two 32-bit integers for width and
 * height come first, then the picture's saved bytes up to the end of the stream.
 */
#include "platform/gui/Metafile.h"

#include "platform/base/Streams.h"
#include "platform/gui/qt/GraphicsQt.h"

#include <QBuffer>
#include <QPicture>

#include <cstdint>

struct TMetafilePrivate {
    QPicture Picture;
    int Width = 0, Height = 0; // 0: the size of what was drawn
    bool Recorded = false;
};

TMetafile::TMetafile() : FPriv(std::make_unique<TMetafilePrivate>()) {}

TMetafile::~TMetafile() = default;

int TMetafile::Width() const {
    // With no fixed width and a recording, the width runs to the right edge of the picture's
    // bounding rect: a rect from 0 to 99 gives 100.
    if (FPriv->Width > 0 || !FPriv->Recorded) return FPriv->Width;
    return FPriv->Picture.boundingRect().right() + 1;
}

int TMetafile::Height() const {
    if (FPriv->Height > 0 || !FPriv->Recorded) return FPriv->Height;
    return FPriv->Picture.boundingRect().bottom() + 1;
}

void TMetafile::SetWidth(int Value) {
    // Negative values clamp to 0, which hands the size back to the drawing.
    FPriv->Width = std::max(0, Value);
    Changed(this);
}

void TMetafile::SetHeight(int Value) {
    FPriv->Height = std::max(0, Value);
    Changed(this);
}

bool TMetafile::Empty() const {
    return !FPriv->Recorded;
}

void TMetafile::Clear() {
    FPriv->Picture = QPicture();
    FPriv->Recorded = false;
    Changed(this);
}

void TMetafile::Assign(TPersistent* Source) {
    if (auto* M = dynamic_cast<TMetafile*>(Source)) {
        FPriv->Picture = M->FPriv->Picture;
        FPriv->Width = M->FPriv->Width;
        FPriv->Height = M->FPriv->Height;
        FPriv->Recorded = M->FPriv->Recorded;
        Changed(this);
        return;
    }
    TGraphic::Assign(Source);
}

void TMetafile::SaveToStream(TStream* Stream) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    FPriv->Picture.save(&Buffer);
    Buffer.close();
    // The fixed sizes are written, so 0 is stored when the size comes from the drawing.
    const std::int32_t Size[2] = {FPriv->Width, FPriv->Height};
    Stream->WriteBuffer(Size, sizeof Size);
    Stream->WriteBuffer(Bytes.constData(), Bytes.size());
}

void TMetafile::LoadFromStream(TStream* Stream) {
    std::int32_t Size[2];
    Stream->ReadBuffer(Size, sizeof Size);
    // Everything after the header is taken as picture bytes, so the picture must end the stream.
    const Int64 Count = Stream->Size() - Stream->Position();
    QByteArray Bytes(static_cast<qsizetype>(std::max<Int64>(0, Count)), '\0');
    if (Count > 0) Stream->ReadBuffer(Bytes.data(), Count);
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::ReadOnly);
    QPicture Picture;
    // Bad sizes or bytes throw before any field is touched, leaving the metafile unchanged.
    if (Size[0] < 0 || Size[1] < 0 || !Picture.load(&Buffer)) throw EInvalidGraphic(u"Invalid metafile");
    FPriv->Picture = Picture;
    FPriv->Width = Size[0];
    FPriv->Height = Size[1];
    FPriv->Recorded = true;
    Changed(this);
}

void TMetafile::Draw(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    const int W = Width(), H = Height();
    if (Empty() || W <= 0 || H <= 0 || Rect.Width() <= 0 || Rect.Height() <= 0) return;
    QPainter& P = BeginCanvasDrawing(ACanvas);
    P.save();
    // Opacity 0..255 multiplies the painter's own, so 128 over 1.0 gives about 0.5.
    P.setOpacity(P.opacity() * Opacity / 255.0);
    P.setRenderHint(QPainter::Antialiasing, true);
    P.setRenderHint(QPainter::TextAntialiasing, true);
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    P.setClipRect(QRect(Rect.Left, Rect.Top, Rect.Width(), Rect.Height()), Qt::IntersectClip);
    P.translate(Rect.Left, Rect.Top);
    // A 100 by 50 picture drawn into a 200 by 200 rect scales by 2 across and 4 down.
    P.scale(qreal(Rect.Width()) / W, qreal(Rect.Height()) / H);
    P.drawPicture(0, 0, FPriv->Picture);
    // Restoring before ending keeps the clip and transform off later drawing on the canvas.
    P.restore();
    EndCanvasDrawing(ACanvas);
}

TMetafileCanvas::TMetafileCanvas(TMetafile* AMetafile, int ReferencePixelsPerInch) : FMetafile(AMetafile) {
    TMetafilePrivate& M = *FMetafile->FPriv;
    M.Picture = QPicture();
    // Set before anything is drawn, so an empty recording still counts as not empty.
    M.Recorded = true;
    // The frame: drawing outside it is kept out, and a painter needs a device with a size.
    constexpr int Unbounded = 1 << 20;
    M.Picture.setBoundingRect(
        QRect(0, 0, M.Width > 0 ? M.Width : Unbounded, M.Height > 0 ? M.Height : Unbounded));
    Font()->SetPixelsPerInch(ReferencePixelsPerInch);
    BindCanvas(this, &M.Picture);
}

TMetafileCanvas::~TMetafileCanvas() {
    ReleaseCanvas(this); // ends the recording
    // Raised only after the recording has ended, so listeners see the finished picture.
    FMetafile->Changed(FMetafile);
}
