// Graphics: bitmaps on QImage with Windows row layouts, PNG and JPEG images, icons, pictures.
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/qt/QuestionsQt.h"

#include "platform/base/Files.h"
#include "platform/base/Filer.h"
#include "platform/base/Format.h"
#include "platform/base/Ini.h"
#include "platform/base/Streams.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"

#include <QBuffer>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QImageReader>
#include <QImageWriter>
#include <QStyle>

#include <cerrno>
#include <cwctype>
#include <utility>
#include <cstdint>
#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <tuple>
#include <sys/stat.h>
#include <memory>
#include <vector>

namespace {

TBytes ReadRest(TStream* Stream) {
    if (!Stream) throw EInvalidGraphic(u"No stream to read the picture from");
    return ReadAllBytes(*Stream);
}

QByteArray ToQByteArray(const TBytes& Bytes) {
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
}

// The picture with the largest area of a file (icons hold several).
QImage DecodeImage(const TBytes& Bytes, const char* Format = nullptr) {
    QByteArray Data = ToQByteArray(Bytes);
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer, Format);
    QImage Best;
    const int Count = std::max(1, Reader.imageCount());
    for (int I = 0; I < Count; ++I) {
        if (I > 0 && !Reader.jumpToImage(I)) break;
        QImage Image = Reader.read();
        if (Image.isNull()) break;
        if (Best.isNull() || qint64(Image.width()) * Image.height() > qint64(Best.width()) * Best.height())
            Best = Image;
    }
    return Best;
}

void WriteAll(TStream* Stream, const QByteArray& Data) {
    if (!Stream) throw EInvalidGraphic(u"No stream to write the picture to");
    Stream->WriteBuffer(Data.constData(), Data.size());
}

} // namespace

QByteArray EncodeImage(const QImage& Image, const char* Kind, int Quality) {
    QByteArray Data;
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, Kind);
    if (Quality >= 0) Writer.setQuality(Quality);
    if (!Writer.write(Image))
        throw EInvalidGraphic(
            Format(u"Cannot write the picture: %s", {Writer.errorString().toStdU16String()}));
    return Data;
}

namespace {

void PutLE(QByteArray& Out, quint32 Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
        Out.append(char((Value >> (8 * I)) & 0xFF));
}

quint32 GetLE(const TBytes& B, size_t Offset, int Bytes) {
    quint32 V = 0;
    for (int I = 0; I < Bytes && Offset + I < B.size(); ++I)
        V |= quint32(B[Offset + I]) << (8 * I);
    return V;
}

int BitsOf(TPixelFormat Format) {
    switch (Format) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
        return 24;
    default:
        return 32;
    }
}

int StrideOf(int Width, int Bits) {
    return ((Width * Bits + 31) / 32) * 4;
}

// The pixel format a BMP file declares (pfCustom when the bytes are no BMP).
TPixelFormat BmpPixelFormat(const TBytes& B) {
    if (B.size() < 30 || B[0] != 'B' || B[1] != 'M') return pfCustom;
    const quint32 InfoSize = GetLE(B, 14, 4);
    const int Bits = int(InfoSize == 12 ? GetLE(B, 24, 2) : GetLE(B, 28, 2));
    switch (Bits) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16: {
        const quint32 Compression = InfoSize >= 40 ? GetLE(B, 30, 4) : 0;
        return Compression == 3 && GetLE(B, 14 + 40 + 4, 4) == 0x07E0 ? pf16bit : pf15bit;
    }
    case 24:
        return pf24bit;
    case 32:
        return pf32bit;
    default:
        return pfCustom;
    }
}

// Bitmaps and their canvases.
class TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* ABitmap) : FBitmap(ABitmap) {}

protected:
    void CreateHandle() override {
        QImage* Surface = TBitmapPrivate::Of(FBitmap).Surface();
        if (Surface && !Surface->isNull()) {
            BindCanvas(this, Surface);
        } else {
            // An empty bitmap takes drawing and shows nothing of it.
            if (FDummy.isNull()) FDummy = QImage(1, 1, QImage::Format_RGB32);
            const TRect None{0, 0, 0, 0};
            BindCanvas(this, &FDummy, {}, &None);
        }
    }
    void Changed() override {
        TCanvas::Changed();
        TBitmapPrivate::Of(FBitmap).Touch();
    }

private:
    TBitmap* FBitmap;
    QImage FDummy;
};

} // namespace

// ---- TGraphic ----------------------------------------------------------------------------------

void TGraphic::SetSize(int AWidth, int AHeight) {
    SetWidth(AWidth);
    SetHeight(AHeight);
}

void TGraphic::SetTransparent(bool Value) {
    if (Value == FTransparent) return;
    FTransparent = Value;
    Changed(this);
}

void TGraphic::SetModified(bool Value) {
    if (Value)
        Changed(this);
    else
        FModified = false;
}

void TGraphic::Changed(TObject* /*Sender*/) {
    FModified = true;
    if (OnChange) OnChange(this);
}

void TGraphic::LoadFromFile(const String& FileName) {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TGraphic::SaveToFile(const String& FileName) {
    TBytesStream Stream;
    SaveToStream(&Stream);
    const TBytes& Bytes = Stream.Bytes();
    SaveFileSafe(FileName, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

void TGraphic::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    // The picture's file bytes, two hexadecimal digits each, as one text value.
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    Filer->DefineProperty(
        u"Data",
        [this](TReader* Reader) {
            const String Text = Reader->ReadString();
            if (Text.size() % 2) throw EReadError(u"Invalid picture data");
            TBytes Bytes(Text.size() / 2);
            for (size_t I = 0; I < Bytes.size(); ++I) {
                int Byte = 0;
                for (const Char C : {Text[2 * I], Text[2 * I + 1]}) {
                    const char16_t* D = std::char_traits<char16_t>::find(Digits, 16, std::towupper(C));
                    if (!D) throw EReadError(u"Invalid picture data");
                    Byte = Byte * 16 + static_cast<int>(D - Digits);
                }
                Bytes[I] = static_cast<::Byte>(Byte);
            }
            TBytesStream Stream(Bytes);
            LoadFromStream(&Stream);
        },
        [this](TWriter* Writer) {
            TBytesStream Stream;
            SaveToStream(&Stream);
            String Text;
            Text.reserve(Stream.Bytes().size() * 2);
            for (const ::Byte B : Stream.Bytes()) {
                Text += Digits[B >> 4];
                Text += Digits[B & 15];
            }
            Writer->WriteString(Text);
        },
        !Empty());
}

// ---- Bitmap pixels -----------------------------------------------------------------------------

QImage::Format TBitmapPrivate::QtFormat(TPixelFormat Format, TAlphaFormat Alpha) {
    switch (Format) {
    case pf1bit:
        return QImage::Format_Mono;
    case pf4bit:
    case pf8bit:
        return QImage::Format_Indexed8;
    case pf15bit:
        return QImage::Format_RGB555;
    case pf16bit:
        return QImage::Format_RGB16;
    case pf24bit:
        return QImage::Format_BGR888;
    default:
        return Alpha == afIgnored   ? QImage::Format_RGB32
               : Alpha == afDefined ? QImage::Format_ARGB32
                                    : QImage::Format_ARGB32_Premultiplied;
    }
}

QList<QRgb> TBitmapPrivate::Palette(TPixelFormat Format) {
    static const QRgb Vga[16] = {0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080,
                                 0xFF008080, 0xFFC0C0C0, 0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00,
                                 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    QList<QRgb> Table;
    if (Format == pf1bit) {
        Table = {qRgb(0, 0, 0), qRgb(255, 255, 255)};
    } else if (Format == pf4bit) {
        Table = QList<QRgb>(std::begin(Vga), std::end(Vga));
    } else if (Format == pf8bit) {
        // The 16 VGA colours, a 6 x 6 x 6 colour cube and 24 greys.
        Table = QList<QRgb>(std::begin(Vga), std::end(Vga));
        for (int R = 0; R < 6; ++R)
            for (int G = 0; G < 6; ++G)
                for (int B = 0; B < 6; ++B)
                    Table.append(qRgb(R * 51, G * 51, B * 51));
        for (int I = 0; I < 24; ++I) {
            const int V = 8 + I * 10;
            Table.append(qRgb(V, V, V));
        }
    }
    return Table;
}

QImage TBitmapPrivate::Convert(const QImage& Image, TPixelFormat Format, TAlphaFormat Alpha) {
    const QImage::Format Target = QtFormat(Format, Alpha);
    if (Image.format() == Target) return Image;
    if (Format == pf1bit || Format == pf4bit || Format == pf8bit) {
        // Nearest colours of the format's palette.
        const QList<QRgb> Table = Palette(Format);
        QImage Indexed = Image.convertToFormat(QImage::Format_Indexed8, Table, Qt::ThresholdDither);
        if (Format != pf1bit) return Indexed;
        return Indexed.convertToFormat(QImage::Format_Mono, Table, Qt::ThresholdDither);
    }
    return Image.convertToFormat(Target);
}

void TBitmapPrivate::Touch() {
    ++Version;
    Owner->Changed(Owner);
}

void TBitmapPrivate::Settle() {
    if (Owner->FCanvas) ReleaseCanvas(Owner->FCanvas.get());
    if (WorkActive) {
        QImage Back = Work.convertToFormat(QImage::Format_Indexed8, Store.colorTable(), Qt::ThresholdDither);
        if (Store.format() == QImage::Format_Mono)
            Back = Back.convertToFormat(QImage::Format_Mono, Store.colorTable(), Qt::ThresholdDither);
        Store = Back;
        Work = QImage();
        WorkActive = false;
    }
    if (PackedActive) {
        const int W = Store.width(), Stride = StrideOf(W, 4);
        for (int Y = 0; Y < Store.height(); ++Y) {
            uchar* Row = Store.scanLine(Y);
            const uchar* Src = Packed.data() + size_t(Y) * Stride;
            for (int X = 0; X < W; ++X)
                Row[X] = (X % 2 == 0) ? (Src[X / 2] >> 4) : (Src[X / 2] & 0x0F);
        }
        Packed.clear();
        PackedActive = false;
    }
}

QImage* TBitmapPrivate::Surface() {
    if (PackedActive) Settle();
    if (Store.isNull()) return nullptr;
    if (Indexed()) {
        if (!WorkActive) {
            Work = Store.convertToFormat(QImage::Format_RGB32);
            WorkActive = true;
        }
        return &Work;
    }
    return &Store;
}

const QImage& TBitmapPrivate::DrawImage() {
    if (PackedActive) Settle();
    const QImage& Cur = Current();
    if (!Owner->Transparent()) return Cur;
    if (MaskedVersion != Version || MaskedCache.isNull()) {
        QImage M = Cur.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QRgb Key = QtRgb(Owner->TransparentColor()) & 0xFFFFFF;
        for (int Y = 0; Y < M.height(); ++Y) {
            QRgb* Row = reinterpret_cast<QRgb*>(M.scanLine(Y));
            for (int X = 0; X < M.width(); ++X)
                if ((Row[X] & 0xFFFFFF) == Key && qAlpha(Row[X]) == 255) Row[X] = 0;
        }
        MaskedCache = M;
        MaskedVersion = Version;
    }
    return MaskedCache;
}

void TBitmapPrivate::SetImage(const QImage& Image, TPixelFormat AFormat) {
    Settle();
    Format = AFormat;
    if (Indexed() && (Image.format() == QImage::Format_Indexed8 || Image.format() == QImage::Format_Mono) &&
        Image.format() == QtFormat(AFormat, Alpha))
        Store = Image; // keeps the picture's own palette
    else
        Store = Convert(Image, AFormat, Alpha);
    Touch();
}

QImage BitmapToQImage(TBitmap* Bitmap) {
    return TBitmapPrivate::Of(Bitmap).DrawImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void BitmapFromQImage(TBitmap* Bitmap, const QImage& Image) {
    TBitmapPrivate& D = TBitmapPrivate::Of(Bitmap);
    D.Settle();
    if (Image.hasAlphaChannel()) {
        D.Alpha = afDefined;
        D.SetImage(Image, pf32bit);
    } else {
        D.Alpha = afIgnored;
        D.SetImage(Image, pf24bit);
    }
}

// ---- TBitmap -----------------------------------------------------------------------------------

TBitmap::TBitmap() : FData(std::make_unique<TBitmapPrivate>()) {
    FData->Owner = this;
}

TBitmap::TBitmap(int AWidth, int AHeight) : TBitmap() {
    SetSize(AWidth, AHeight);
}

TBitmap::~TBitmap() {
    if (FCanvas) ReleaseCanvas(FCanvas.get());
}

TCanvas* TBitmap::Canvas() {
    if (!FCanvas) FCanvas = std::make_unique<TBitmapCanvas>(this);
    return FCanvas.get();
}

void TBitmap::Assign(TPersistent* Source) {
    if (!Source) {
        FData->Settle();
        FData->Store = QImage();
        FData->Touch();
        return;
    }
    if (auto* Other = dynamic_cast<TBitmap*>(Source)) {
        if (Other == this) return;
        Other->FData->Settle();
        FData->Settle();
        FData->Store = Other->FData->Store;
        FData->Format = Other->FData->Format;
        FData->Alpha = Other->FData->Alpha;
        FTransparentColor = Other->FTransparentColor;
        FTransparentMode = Other->FTransparentMode;
        TGraphic::SetTransparent(Other->Transparent());
        FData->Touch();
        return;
    }
    if (auto* Icon = dynamic_cast<TIcon*>(Source)) {
        Icon->AssignToBitmap(this);
        return;
    }
    TGraphic::Assign(Source);
}

int TBitmap::Width() const {
    return FData->Store.width();
}
int TBitmap::Height() const {
    return FData->Store.height();
}
void TBitmap::SetWidth(int Value) {
    SetSize(Value, Height());
}
void TBitmap::SetHeight(int Value) {
    SetSize(Width(), Value);
}
bool TBitmap::Empty() const {
    return FData->Store.width() == 0 || FData->Store.height() == 0;
}

void TBitmap::SetSize(int AWidth, int AHeight) {
    // Asked before the allocation: a size from a file or a careless sum must not take the
    // program's memory or depend on the allocation failing.
    constexpr std::int64_t MaxBytes = std::int64_t(1) << 30;
    if (AWidth < 0 || AHeight < 0)
        throw EInvalidGraphic(Format(u"Invalid bitmap size %d x %d", {AWidth, AHeight}));
    if (std::int64_t(AWidth) * AHeight > MaxBytes / 4)
        throw EInvalidGraphic(Format(u"The bitmap size %d x %d is too large (at most %d MB)",
                                     {AWidth, AHeight, int(MaxBytes >> 20)}));
    if (AWidth == Width() && AHeight == Height()) return;
    TBitmapPrivate& D = *FData;
    D.Settle();
    if (AWidth == 0 || AHeight == 0) {
        D.Store = QImage();
    } else {
        QImage New(AWidth, AHeight, TBitmapPrivate::QtFormat(D.Format, D.Alpha));
        if (New.isNull()) throw EInvalidGraphic(u"Out of system resources");
        if (D.Indexed()) {
            const QList<QRgb> Table =
                D.Store.isNull() ? TBitmapPrivate::Palette(D.Format) : D.Store.colorTable();
            New.setColorTable(Table);
            int White = 0;
            for (int I = 0; I < Table.size(); ++I)
                if ((Table[I] & 0xFFFFFF) == 0xFFFFFF) White = I;
            New.fill(uint(White));
        } else {
            New.fill(QColor(255, 255, 255));
        }
        if (!D.Store.isNull()) {
            const int W = std::min(AWidth, D.Store.width()), H = std::min(AHeight, D.Store.height());
            if (D.Format == pf1bit) {
                for (int Y = 0; Y < H; ++Y)
                    for (int X = 0; X < W; ++X)
                        New.setPixel(X, Y, D.Store.pixelIndex(X, Y));
            } else {
                const int Bytes = W * New.depth() / 8;
                for (int Y = 0; Y < H; ++Y)
                    std::memcpy(New.scanLine(Y), D.Store.constScanLine(Y), size_t(Bytes));
            }
        }
        D.Store = New;
    }
    D.Touch();
}

TPixelFormat TBitmap::PixelFormat() const {
    return FData->Format;
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
    if (Value == pfCustom) throw EInvalidGraphic(u"Invalid pixel format");
    if (Value == FData->Format) return;
    FData->Settle();
    const QImage Old = FData->Store;
    FData->Format = Value;
    if (!Old.isNull()) FData->Store = TBitmapPrivate::Convert(Old, Value, FData->Alpha);
    FData->Touch();
}

TAlphaFormat TBitmap::AlphaFormat() const {
    return FData->Alpha;
}

void TBitmap::SetAlphaFormat(TAlphaFormat Value) {
    if (Value == FData->Alpha) return;
    FData->Settle();
    FData->Alpha = Value;
    if (!FData->Store.isNull() && FData->Store.depth() == 32)
        FData->Store.reinterpretAsFormat(TBitmapPrivate::QtFormat(FData->Format, Value));
    FData->Touch();
}

void TBitmap::SetMonochrome(bool Value) {
    if (Value == Monochrome()) return;
    SetPixelFormat(Value ? pf1bit : pfDevice);
}

void* TBitmap::ScanLine(int Row) {
    TBitmapPrivate& D = *FData;
    if (Row < 0 || Row >= Height()) throw EInvalidGraphicOperation(u"Scan line index out of range");
    ++D.Version;
    if (D.Format == pf4bit) {
        if (!D.PackedActive) {
            D.Settle();
            const int W = D.Store.width(), Stride = StrideOf(W, 4);
            D.Packed.assign(size_t(Stride) * D.Store.height(), 0);
            for (int Y = 0; Y < D.Store.height(); ++Y) {
                const uchar* Src = D.Store.constScanLine(Y);
                uchar* Dst = D.Packed.data() + size_t(Y) * Stride;
                for (int X = 0; X < W; ++X)
                    Dst[X / 2] |= (X % 2 == 0) ? uchar((Src[X] & 0x0F) << 4) : uchar(Src[X] & 0x0F);
            }
            D.PackedActive = true;
        } else if (FCanvas) {
            ReleaseCanvas(FCanvas.get());
        }
        return D.Packed.data() + size_t(Row) * StrideOf(D.Store.width(), 4);
    }
    D.Settle();
    return D.Store.scanLine(Row);
}

int TBitmap::RowBytes() const {
    if (FData->Format == pf4bit) return StrideOf(Width(), 4);
    return int(FData->Store.bytesPerLine());
}

TColor TBitmap::TransparentColor() const {
    if (FTransparentMode == tmFixed && FTransparentColor != clDefault) return FTransparentColor;
    if (Empty()) return clNone;
    // Read where the pixels are now, leaving the canvas bound.
    if (FData->PackedActive) FData->Settle();
    return ColorFromQt(FData->Current().pixel(0, Height() - 1));
}

void TBitmap::SetTransparentColor(TColor Value) {
    const TTransparentMode Mode = Value == clDefault ? tmAuto : tmFixed;
    if (Value == FTransparentColor && Mode == FTransparentMode) return;
    FTransparentColor = Value;
    FTransparentMode = Mode;
    Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
    if (Value == FTransparentMode) return;
    if (Value == tmAuto)
        FTransparentColor = clDefault;
    else
        FTransparentColor = TransparentColor();
    FTransparentMode = Value;
    Changed(this);
}

void TBitmap::Changed(TObject* Sender) {
    ++FData->Version;
    TGraphic::Changed(Sender);
}

void TBitmap::LoadFromStream(TStream* Stream) {
    const TBytes Bytes = ReadRest(Stream);
    const QImage Image = DecodeImage(Bytes);
    if (Image.isNull()) throw EInvalidGraphic(u"Bitmap image is not valid");
    TPixelFormat Format = BmpPixelFormat(Bytes);
    FData->Settle();
    if (Format == pfCustom) {
        FData->Alpha = Image.hasAlphaChannel() ? afDefined : afIgnored;
        Format = Image.hasAlphaChannel() ? pf32bit : pf24bit;
    } else {
        FData->Alpha = afIgnored;
    }
    FData->SetImage(Image, Format);
}

void TBitmap::SaveToStream(TStream* Stream) {
    TBitmapPrivate& D = *FData;
    D.Settle();
    const char* Kind = FileFormat();
    if (std::strcmp(Kind, "BMP") != 0) {
        QImage Image = D.Store;
        if (Image.isNull()) throw EInvalidGraphic(u"Cannot write an empty picture");
        if (std::strcmp(Kind, "JPG") == 0 || Image.format() == QImage::Format_BGR888 ||
            Image.format() == QImage::Format_RGB555 || Image.format() == QImage::Format_RGB16)
            Image = Image.convertToFormat(QImage::Format_RGB32);
        WriteAll(Stream, EncodeImage(Image, Kind, FileQuality()));
        return;
    }
    // BMP written here, so that each pixel format keeps its bit count and row layout.
    const QImage& Img = D.Store;
    const int W = Img.width(), H = Img.height();
    const int Bits = BitsOf(D.Format);
    const int Stride = StrideOf(W, Bits);
    const bool Fields = D.Format == pf16bit;
    const int Colors = Bits <= 8 ? (1 << Bits) : 0;
    const quint32 HeaderSize = 14 + 40 + (Fields ? 12 : 0) + Colors * 4;
    const quint32 ImageSize = quint32(Stride) * H;
    QByteArray Out;
    Out.reserve(int(HeaderSize + ImageSize));
    Out.append("BM", 2);
    PutLE(Out, HeaderSize + ImageSize, 4);
    PutLE(Out, 0, 4);
    PutLE(Out, HeaderSize, 4);
    PutLE(Out, 40, 4);
    PutLE(Out, quint32(W), 4);
    PutLE(Out, quint32(H), 4);
    PutLE(Out, 1, 2);
    PutLE(Out, quint32(Bits), 2);
    PutLE(Out, Fields ? 3 : 0, 4);
    PutLE(Out, ImageSize, 4);
    PutLE(Out, 3780, 4); // 96 DPI in pixels per metre
    PutLE(Out, 3780, 4);
    PutLE(Out, quint32(Colors), 4);
    PutLE(Out, 0, 4);
    if (Fields) {
        PutLE(Out, 0xF800, 4);
        PutLE(Out, 0x07E0, 4);
        PutLE(Out, 0x001F, 4);
    }
    const QList<QRgb> Table = Img.colorTable();
    for (int I = 0; I < Colors; ++I) {
        const QRgb C = I < Table.size() ? Table[I] : 0;
        Out.append(char(qBlue(C)));
        Out.append(char(qGreen(C)));
        Out.append(char(qRed(C)));
        Out.append(char(0));
    }
    QByteArray Row(Stride, 0);
    for (int Y = H - 1; Y >= 0; --Y) {
        Row.fill(0);
        const uchar* Src = Img.constScanLine(Y);
        if (D.Format == pf4bit) {
            for (int X = 0; X < W; ++X)
                Row[X / 2] =
                    char(uchar(Row[X / 2]) | ((X % 2 == 0) ? (Src[X] & 0x0F) << 4 : (Src[X] & 0x0F)));
        } else {
            std::memcpy(Row.data(), Src, size_t(std::min<qsizetype>(Stride, Img.bytesPerLine())));
        }
        Out.append(Row);
    }
    WriteAll(Stream, Out);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    const QRect Dest(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    QPainter& P = *CanvasPainterFor(ACanvas, Dest); // draws inside Dest alone
    // A picture drawn onto itself is read from a copy of its own.
    const QImage& Shown = FData->DrawImage();
    const QImage Own = P.device() == &Shown ? Shown.copy() : QImage();
    const QImage& Image = Own.isNull() ? Shown : Own;
    const bool Blend = Transparent() || Opacity < 255 || (Image.depth() == 32 && Image.hasAlphaChannel());
    if (Blend) {
        P.setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (Opacity < 255) P.setOpacity(Opacity / 255.0);
        P.drawImage(Dest, Image);
        P.setOpacity(1.0);
    } else {
        BlitImage(ACanvas, P, Dest, Image, ACanvas->CopyMode());
    }
}

void TPngImage::LoadFromStream(TStream* Stream) {
    TBitmap::LoadFromStream(Stream);
}

void TJPEGImage::SetCompressionQuality(int Value) {
    Value = std::clamp(Value, 1, 100);
    if (Value == FQuality) return;
    FQuality = Value;
    Changed(this);
}

// ---- TIcon -------------------------------------------------------------------------------------

namespace {

// The standard icons are 32 pixels at 96 DPI: drawn at the screen's size, they stay sharp.
int StandardIconSize() {
    return ScaleFromDesign(32);
}

// The style's picture of a standard icon; false for a number that names none.
bool StandardPixmapOf(int IconId, QStyle::StandardPixmap& Kind) {
    static constexpr std::pair<int, QStyle::StandardPixmap> Pictures[] = {
        {IDI_APPLICATION, QStyle::SP_DesktopIcon},           {IDI_ERROR, QStyle::SP_MessageBoxCritical},
        {IDI_QUESTION, QStyle::SP_MessageBoxQuestion},       {IDI_WARNING, QStyle::SP_MessageBoxWarning},
        {IDI_INFORMATION, QStyle::SP_MessageBoxInformation},
    };
    for (const auto& [Id, Picture] : Pictures)
        if (Id == IconId) {
            Kind = Picture;
            return true;
        }
    return false;
}

// An icon's pixels: a pf32bit bitmap with alpha.
void SetIconPixels(TBitmap* Icon, TBitmap* Bitmap) {
    const QImage Image = BitmapToQImage(Bitmap).convertToFormat(QImage::Format_ARGB32);
    TBitmapPrivate& D = TBitmapPrivate::Of(Icon);
    D.Settle();
    D.Alpha = afDefined;
    D.SetImage(Image, pf32bit);
}

} // namespace

TIcon::TIcon() : FImage(std::make_unique<TBitmap>()) {
    FImage->SetAlphaFormat(afDefined);
    FImage->SetPixelFormat(pf32bit);
    TGraphic::SetTransparent(true);
}

TIcon::~TIcon() = default;

void TIcon::Assign(TPersistent* Source) {
    if (!Source) {
        FStandardIcon = 0;
        FImage->SetSize(0, 0);
        Changed(this);
        return;
    }
    if (auto* Other = dynamic_cast<TIcon*>(Source)) {
        if (Other != this) {
            FImage->Assign(Other->FImage.get());
            FStandardIcon = Other->FStandardIcon;
            Changed(this);
        }
        return;
    }
    if (auto* Bitmap = dynamic_cast<TBitmap*>(Source)) {
        AssignFromBitmap(Bitmap);
        return;
    }
    TGraphic::Assign(Source);
}

int TIcon::Width() const {
    return FStandardIcon ? StandardIconSize() : FImage->Width();
}
int TIcon::Height() const {
    return FStandardIcon ? StandardIconSize() : FImage->Height();
}
bool TIcon::Empty() const {
    return !FStandardIcon && FImage->Empty();
}

void TIcon::SetWidth(int Value) {
    if (Value != Width()) throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}

void TIcon::SetHeight(int Value) {
    if (Value != Height()) throw EInvalidGraphicOperation(u"Cannot change the size of an icon");
}

void TIcon::LoadStandardIcon(int IconId) {
    QStyle::StandardPixmap Kind = QStyle::SP_DesktopIcon;
    if (!StandardPixmapOf(IconId, Kind)) throw EInvalidGraphic(u"Icon image is not valid");
    // Looking the picture up reads the desktop's icon theme: that waits for the first use.
    FStandardIcon = IconId;
    Changed(this);
}

void TIcon::Settle() const {
    if (!FStandardIcon) return;
    QStyle::StandardPixmap Kind = QStyle::SP_DesktopIcon;
    StandardPixmapOf(FStandardIcon, Kind);
    FStandardIcon = 0;
    const int Size = StandardIconSize();
    QImage Image = QApplication::style()->standardIcon(Kind).pixmap(Size, Size).toImage();
    // A desktop without the picture leaves the icon clear, at its size.
    if (Image.isNull()) {
        Image = QImage(Size, Size, QImage::Format_ARGB32);
        Image.fill(Qt::transparent);
    }
    TBitmap Bitmap;
    BitmapFromQImage(&Bitmap, Image.scaled(Size, Size));
    SetIconPixels(FImage.get(), &Bitmap);
}

void UseDesktopIconTheme() {
    // A desktop without a theme of its own (a bare window manager, the offscreen platform)
    // still finds the common icons in the theme that every desktop installs.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    // Without a theme of the desktop's, theme icons are not looked up at all; with only the base
    // theme that every theme falls back on (a bare window manager's), a name it lacks (every
    // command icon) costs a search of its large index before the fallback theme is looked at.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QStringLiteral("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Platforms without a desktop theme (the offscreen one) search only the program's resources:
    // the desktop's icon folders are added once, as the desktop platforms list them.
    static const bool Searched = [] {
        QStringList Paths = QIcon::themeSearchPaths();
        const QString Home = QDir::homePath();
        QStringList Data = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
        if (Data.isEmpty()) Data = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
        QStringList Wanted{Home + QStringLiteral("/.icons")};
        for (const QString& D : Data)
            Wanted << D + QStringLiteral("/icons");
        for (const QString& W : Wanted)
            if (!Paths.contains(W) && !Paths.contains(W + u'/')) Paths << W;
        QIcon::setThemeSearchPaths(Paths);
        return true;
    }();
    (void)Searched;
}

// -- Theme icons read ahead --

namespace {

// One theme folder as its theme's index describes it.
struct TIconFolder {
    QString Path; // relative to the theme's folder
    int Size = 0;
    int MinSize = 0;
    int MaxSize = 0;
    int Threshold = 2;
    int Scale = 1;
    enum TType { Fixed, Scalable, Within } Type = Within;

    // Whether a lookup of Wanted pixels (at scale 1) takes the folder's icons as of that size,
    // by the widest reading of the theme rules: a folder the lookup may count as a match.
    bool MayMatch(int Wanted) const {
        if (Scale != 1) return false;
        switch (Type) {
        case Fixed:
            return Size == Wanted;
        case Scalable:
            return MinSize <= Wanted && Wanted <= MaxSize;
        default:
            return Size - Threshold <= Wanted && Wanted <= Size + Threshold;
        }
    }
};

// The folders that an icon theme's index lists, with their keys; empty when the index cannot be
// read or a listed folder has no size.
std::vector<TIconFolder> ReadIconThemeIndex(const QString& IndexFile) {
    std::unique_ptr<TMemIniFile> Index;
    try {
        Index = std::make_unique<TMemIniFile>(Services::FromQString(IndexFile));
    } catch (const Exception&) {
        return {};
    }
    std::vector<TIconFolder> Folders;
    for (const char16_t* Key : {u"Directories", u"ScaledDirectories"})
        for (const QString& Listed : Services::ToQString(Index->ReadString(u"Icon Theme", Key, String()))
                                         .split(u',', Qt::SkipEmptyParts)) {
            TIconFolder F;
            F.Path = Listed.trimmed();
            const String Section = Services::FromQString(F.Path);
            if (!Index->ValueExists(Section, u"Size")) return {};
            F.Size = Index->ReadInteger(Section, u"Size", 0);
            F.MinSize = Index->ReadInteger(Section, u"MinSize", F.Size);
            F.MaxSize = Index->ReadInteger(Section, u"MaxSize", F.Size);
            F.Threshold = Index->ReadInteger(Section, u"Threshold", 2);
            F.Scale = Index->ReadInteger(Section, u"Scale", 1);
            const String Type = Index->ReadString(Section, u"Type", String());
            // Without a type a folder's icons serve sizes within its threshold.
            F.Type = Type == u"Fixed"      ? TIconFolder::Fixed
                     : Type == u"Scalable" ? TIconFolder::Scalable
                                           : TIconFolder::Within;
            Folders.push_back(F);
        }
    return Folders;
}

// The icon cache of a theme folder (the desktop's "icon-theme.cache"): which of the theme's
// folders hold a file of an icon's name, and of which kinds. Valid only where the cache is not
// older than the folder or any folder it lists, as the toolkit's lookup takes it.
class TIconCache {
public:
    enum { Xpm = 1, Svg = 2, Png = 4 };
    struct TImage {
        QString Folder;
        unsigned Kinds;
    };

    explicit TIconCache(const QString& ThemeFolder) {
        const QString Name = ThemeFolder + QStringLiteral("/icon-theme.cache");
        struct stat Cache {};
        if (::stat(QFile::encodeName(Name).constData(), &Cache) != 0 || !NotOlder(Cache, ThemeFolder)) return;
        QFile File(Name);
        if (!File.open(QIODevice::ReadOnly)) return;
        FData = File.readAll();
        if (FData.size() < 12 || U16(0) != 1) {
            FData.clear();
            return;
        }
        const quint32 Folders = U32(8);
        const quint32 Count = U32(Folders);
        for (quint32 I = 0; I < Count && FData.size(); ++I) {
            const QString Folder = Text(U32(Folders + 4 + 4 * I));
            if (Folder.isNull() || !NotOlder(Cache, ThemeFolder + u'/' + Folder)) {
                FData.clear();
                return;
            }
            FFolders.push_back(Folder);
        }
    }

    bool Valid() const { return !FData.isEmpty(); }

    // The folders that hold a file of the icon's name; empty where none does.
    std::vector<TImage> Lookup(const QByteArray& Icon) const {
        std::vector<TImage> Found;
        if (!Valid() || Icon.isEmpty()) return Found;
        const quint32 Hash = U32(4);
        const quint32 Buckets = U32(Hash);
        if (Buckets == 0) return Found;
        quint32 H = quint32(qint32(static_cast<signed char>(Icon[0])));
        for (qsizetype I = 1; I < Icon.size(); ++I)
            H = (H << 5) - H + quint32(qint32(static_cast<signed char>(Icon[I])));
        // A chain that comes back on itself is a damaged cache: the walk stops after as many
        // links as the file could hold.
        const QString Name = QString::fromUtf8(Icon);
        quint32 Entry = U32(Hash + 4 + 4 * (H % Buckets));
        for (qsizetype Links = 0; Entry != 0xFFFFFFFF && Links < FData.size() / 12; ++Links) {
            if (Text(U32(Entry + 4)) == Name) {
                const quint32 List = U32(Entry + 8);
                const quint32 Images = U32(List);
                for (quint32 I = 0; I < Images && I < quint32(FData.size() / 8); ++I) {
                    const quint16 Folder = U16(List + 4 + 8 * I);
                    if (Folder >= FFolders.size()) return {};
                    Found.push_back({FFolders[Folder], U16(List + 6 + 8 * I)});
                }
                return Found;
            }
            Entry = U32(Entry);
        }
        return Found;
    }

private:
    static bool NotOlder(const struct stat& Cache, const QString& Folder) {
        struct stat F {};
        if (::stat(QFile::encodeName(Folder).constData(), &F) != 0) return false;
        return std::tie(Cache.st_mtim.tv_sec, Cache.st_mtim.tv_nsec) >=
               std::tie(F.st_mtim.tv_sec, F.st_mtim.tv_nsec);
    }
    // Big-endian numbers and strings at an offset; a number past the end reads as the end of a
    // chain, a string past it as none.
    quint32 U32(quint32 At) const {
        if (qsizetype(At) + 4 > FData.size()) return 0xFFFFFFFF;
        const auto* P = reinterpret_cast<const uchar*>(FData.constData()) + At;
        return quint32(P[0]) << 24 | quint32(P[1]) << 16 | quint32(P[2]) << 8 | P[3];
    }
    quint16 U16(quint32 At) const {
        if (qsizetype(At) + 2 > FData.size()) return 0xFFFF;
        const auto* P = reinterpret_cast<const uchar*>(FData.constData()) + At;
        return quint16(P[0] << 8 | P[1]);
    }
    QString Text(quint32 At) const {
        if (qsizetype(At) >= FData.size()) return {};
        const qsizetype End = FData.indexOf('\0', At);
        return End < 0 ? QString() : QString::fromUtf8(FData.constData() + At, End - At);
    }

    QByteArray FData;
    std::vector<QString> FFolders;
};

// The icons Names of Theme at Size x Size, as files in the one folder of the theme that the search
// paths hold, read where the toolkit's own lookup can only take that very file: the theme's icon
// cache is valid (the lookup then goes by it too), the name is in the theme itself (no other theme
// is looked at), exactly one file of the name lies in the folders that may match the size, a PNG
// in a folder of exactly that size, and it holds a picture of that size. The others are not read:
// the toolkit looks them up when they are asked for.
std::map<QString, QImage> ReadThemeIcons(const QString& Theme, const QStringList& Paths,
                                         const QStringList& Names, int Size) {
    QString ThemeFolder;
    for (const QString& Path : Paths)
        if (QFileInfo(Path + u'/' + Theme).isDir()) {
            if (!ThemeFolder.isEmpty()) return {}; // a theme spread over several folders
            ThemeFolder = Path + u'/' + Theme;
        }
    if (ThemeFolder.isEmpty()) return {};
    const TIconCache Cache(ThemeFolder);
    if (!Cache.Valid()) return {};
    const std::vector<TIconFolder> Folders = ReadIconThemeIndex(ThemeFolder + QStringLiteral("/index.theme"));
    std::map<QString, QImage> Read;
    for (const QString& Name : Names) {
        const TIconFolder* Only = nullptr;
        int Files = 0;
        bool PngAlone = true;
        for (const TIconCache::TImage& Image : Cache.Lookup(Name.toUtf8())) {
            const auto F = std::find_if(Folders.begin(), Folders.end(), [&](const TIconFolder& Folder) {
                return Folder.Path == Image.Folder;
            });
            if (F == Folders.end() || !F->MayMatch(Size)) continue;
            Files += std::popcount(Image.Kinds & (TIconCache::Png | TIconCache::Svg | TIconCache::Xpm));
            PngAlone = PngAlone && Image.Kinds == TIconCache::Png;
            Only = &*F;
        }
        if (Files != 1 || !PngAlone || Only->Type == TIconFolder::Scalable || Only->Size != Size) continue;
        QImageReader Reader(ThemeFolder + u'/' + Only->Path + u'/' + Name + QStringLiteral(".png"));
        QImage Image = Reader.read();
        if (Image.width() == Size && Image.height() == Size) Read[Name] = std::move(Image);
    }
    return Read;
}

// A read ahead: what the lookup assumed of the toolkit's icon settings, and what it read.
struct TIconsAhead {
    QString Theme;
    QStringList Paths;
    int Size = 0;
    std::map<QString, QImage> Read; // written by Thread, read once it has ended
    std::unique_ptr<TThread> Thread;
};

// Main thread only.
std::vector<std::unique_ptr<TIconsAhead>>& IconsAhead() {
    static std::vector<std::unique_ptr<TIconsAhead>> Reads;
    return Reads;
}

// The reads ahead that serve Size under the toolkit's icon settings as they are now, ended.
std::vector<TIconsAhead*> IconsAheadServing(int Size) {
    std::vector<TIconsAhead*> Serving;
    // The files were taken at one pixel to the pixel.
    if (qGuiApp->devicePixelRatio() != 1.0) return Serving;
    for (const auto& Ahead : IconsAhead())
        if (Ahead->Size == Size && Ahead->Theme == QIcon::themeName() &&
            Ahead->Paths == QIcon::themeSearchPaths()) {
            // Waited for, not stopped: a thread freed before its turn came would skip its work.
            if (Ahead->Thread) Ahead->Thread->WaitFor();
            Ahead->Thread.reset();
            Serving.push_back(Ahead.get());
        }
    return Serving;
}

// The picture of Name that a read ahead holds for Size, taken out of it; null when there is none.
QImage TakeThemeIconAhead(const QString& Name, int Size) {
    for (TIconsAhead* Ahead : IconsAheadServing(Size))
        if (const auto It = Ahead->Read.find(Name); It != Ahead->Read.end()) {
            QImage Image = std::move(It->second);
            Ahead->Read.erase(It);
            if (Ahead->Read.empty())
                std::erase_if(IconsAhead(), [Ahead](const auto& Held) { return Held.get() == Ahead; });
            return Image;
        }
    return {};
}

} // namespace

std::vector<String> ThemeIconsReadAhead(int Size) {
    std::vector<String> Names;
    for (TIconsAhead* Ahead : IconsAheadServing(Size))
        for (const auto& [Name, Image] : Ahead->Read)
            Names.push_back(Services::FromQString(Name));
    return Names;
}

void LoadThemeIconsAhead(const std::vector<String>& Names, int Size) {
    if (Names.empty() || Size <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    UseDesktopIconTheme();
    auto Ahead = std::make_unique<TIconsAhead>();
    Ahead->Theme = QIcon::themeName();
    Ahead->Paths = QIcon::themeSearchPaths();
    Ahead->Size = Size;
    // The program's own resources are looked at here, on the main thread: a theme there is left
    // to the toolkit.
    QStringList Paths;
    for (const QString& Path : Ahead->Paths) {
        if (!Path.startsWith(u':'))
            Paths << Path;
        else if (QFileInfo(Path + u'/' + Ahead->Theme).exists())
            return;
    }
    QStringList Wanted;
    for (const String& Name : Names)
        Wanted << Services::ToQString(Name);
    static const bool Joined = [] {
        AtThreadExit([] { IconsAhead().clear(); });
        return true;
    }();
    (void)Joined;
    TIconsAhead* const Into = Ahead.get();
    Ahead->Thread = StartThreadBeside([Into, Theme = Ahead->Theme, Paths, Wanted, Size] {
        Into->Read = ReadThemeIcons(Theme, Paths, Wanted, Size);
    });
    IconsAhead().push_back(std::move(Ahead));
}

bool LoadThemeIcon(TBitmap* Bitmap, const String& Name, int Size) {
    if (!Bitmap || Size <= 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    UseDesktopIconTheme();
    const QString QName = QString::fromUtf16(Name.data(), qsizetype(Name.size()));
    // A picture read ahead is the file the lookup would take, at the size asked.
    QImage Icon = TakeThemeIconAhead(QName, Size);
    if (Icon.isNull()) {
        // One lookup: fromTheme gives a null icon where no theme has the name.
        const QIcon Themed = QIcon::fromTheme(QName);
        if (Themed.isNull()) return false;
        QPixmap Pixmap = Themed.pixmap(QSize(Size, Size));
        if (Pixmap.isNull()) return false;
        if (Pixmap.width() < Size && Pixmap.height() < Size) {
            // Between the theme's sizes (a screen of larger DPI asks for 36 pixels, say) the icon
            // engine gives the smaller one: the next larger one is drawn down to the size instead.
            QSize Larger;
            for (const QSize& Available : Themed.availableSizes())
                if (Available.width() >= Size && Available.height() >= Size &&
                    (!Larger.isValid() || Available.width() < Larger.width()))
                    Larger = Available;
            if (Larger.isValid())
                if (const QPixmap Bigger = Themed.pixmap(Larger); Bigger.width() >= Size) Pixmap = Bigger;
        }
        Icon = Pixmap.toImage();
        if (Icon.width() > Size || Icon.height() > Size)
            Icon = Icon.scaled(Size, Size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // A theme with no size as large draws a smaller picture: it sits in the middle.
    QImage Image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    QPainter(&Image).drawImage((Size - Icon.width()) / 2, (Size - Icon.height()) / 2, Icon);
    BitmapFromQImage(Bitmap, Image);
    return true;
}

void TIcon::LoadFromStream(TStream* Stream) {
    const QImage Image = DecodeImage(ReadRest(Stream));
    if (Image.isNull()) throw EInvalidGraphic(u"Icon image is not valid");
    IconFromQImage(this, Image);
}

void TIcon::SaveToStream(TStream* Stream) {
    if (Empty()) throw EInvalidGraphic(u"Cannot write an empty picture");
    WriteAll(Stream, EncodeImage(IconToQImage(this).convertToFormat(QImage::Format_ARGB32), "ICO", -1));
}

void TIcon::AssignToBitmap(TBitmap* Bitmap) const {
    Settle();
    Bitmap->Assign(FImage.get());
    Bitmap->SetTransparent(false);
}

void TIcon::AssignFromBitmap(TBitmap* Bitmap) {
    FStandardIcon = 0;
    SetIconPixels(FImage.get(), Bitmap);
    Changed(this);
}

void TIcon::Draw(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    const QRect Dest(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
    QPainter& P = *CanvasPainterFor(ACanvas, Dest); // draws inside Dest alone
    P.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Opacity < 255) P.setOpacity(Opacity / 255.0);
    P.drawImage(Dest, IconToQImage(this));
    P.setOpacity(1.0);
}

QImage IconToQImage(TIcon* Icon) {
    TBitmap Copy;
    Icon->AssignToBitmap(&Copy);
    return BitmapToQImage(&Copy);
}

void IconFromQImage(TIcon* Icon, const QImage& Image) {
    TBitmap Bitmap;
    BitmapFromQImage(&Bitmap, Image);
    Icon->AssignFromBitmap(&Bitmap);
}
