#include "platform/gui/qt/PrintersQt.h"

#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/base/Pages.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/qt/QuestionsQt.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Services::FromQString;
using Services::ToQString;

namespace {

// A PDF printer starts as an A4 sheet at 300 dots per inch whose unprintable strips are those
// of a common office printer, so that a printout to a file looks like one on paper.
constexpr int PdfResolution = 300;
const QMarginsF PdfMargins(15.6, 12.0, 13.92, 12.0); // points: left, top, right, bottom

// The toolkit's PDF writer compresses each page through two buffers of 16 MiB that it frees at
// once; the C library took them from the top of the heap and gave them back to the system after
// every page, only to take them again for the next. A job has the heap serve blocks this large
// and keep twice as much free at its top (the allocator's own adjustment, which goes on after
// the job); the job's end gives everything free back.
constexpr std::size_t JobHeapBlocks = std::size_t(32) << 20;

class TPrinterCanvas : public TCanvas {
public:
    explicit TPrinterCanvas(TPrinterPrivate* AOwner) : FOwner(AOwner) {}

protected:
    void CreateHandle() override;

private:
    TPrinterPrivate* FOwner;
};

} // namespace

struct TPrinterPrivate {
    TPrinter* Owner = nullptr;
    QPrinter Device{QPrinter::HighResolution};
    TPrinterCanvas Canvas{this};
    TStringList Names;
    bool NamesRead = false;
    int Index = -1;
    String FileName;
    String TempFile; // where a PDF job writes until EndDoc
    String Title;
    int Copies = 1;
    TPrinterOrientation Orientation = poPortrait;
    int PaperSize = 0;
    bool Printing = false;
    bool Aborted = false;
    bool HeapHeld = false; // the heap serves the job's large blocks (see JobHeapBlocks)
    int PageNumber = 0;

    static TPrinterPrivate& Of(TPrinter* P) { return *P->FPriv; }

    void ReadNames() {
        if (NamesRead) return;
        NamesRead = true;
        Names.Clear();
        for (const QString& Name : QPrinterInfo::availablePrinterNames())
            Names.Add(FromQString(Name));
    }

    // Points the Qt printer at the file or the chosen printer, with the settings.
    void Configure() {
        if (!FileName.empty()) {
            Device.setOutputFileName(ToQString(FileName));
            Device.setOutputFormat(QPrinter::PdfFormat);
            Device.setResolution(PdfResolution);
            Device.setPageSize(QPageSize(PaperSize > 0 ? QPageSize::id(PaperSize) : QPageSize::A4));
            Device.setPageMargins(PdfMargins, QPageLayout::Point);
        } else {
            ReadNames();
            Device.setOutputFileName(QString());
            Device.setOutputFormat(QPrinter::NativeFormat);
            const QString Name = Index >= 0 && Index < Names.Count() ? ToQString(Names.Strings(Index))
                                                                     : QPrinterInfo::defaultPrinterName();
            if (!Name.isEmpty()) Device.setPrinterName(Name);
            if (PaperSize > 0) Device.setPageSize(QPageSize(QPageSize::id(PaperSize)));
        }
        Device.setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait);
        Device.setDocName(ToQString(Title));
    }

    void RemoveTemp() {
        if (!TempFile.empty()) unlink(StringToUtf8(TempFile).c_str());
        TempFile.clear();
    }

    void HoldHeap() {
        if (HeapHeld) return;
        LiftHeapThresholds(JobHeapBlocks);
        HeapHeld = true;
    }

    void ReleaseHeap() {
        if (!HeapHeld) return;
        HeapHeld = false;
        GiveBackFreeHeap();
    }

    void Reset() {
        ReleaseCanvas(&Canvas);
        ReleaseHeap();
        Printing = false;
        PageNumber = 0;
        RemoveTemp();
        if (!FileName.empty()) Device.setOutputFileName(ToQString(FileName)); // what the dialogs show
    }
};

void TPrinterCanvas::CreateHandle() {
    // Pages can be drawn on only while a job runs; the job binds the canvas when it starts.
    if (FOwner->Printing) BindCanvas(this, &FOwner->Device);
}

QPrinter* PrinterDevice(TPrinter* Printer) {
    return &TPrinterPrivate::Of(Printer).Device;
}

TPrinter::TPrinter() : FPriv(std::make_unique<TPrinterPrivate>()) {
    FPriv->Owner = this;
    FPriv->Device.setFullPage(false);
}

TPrinter::~TPrinter() {
    if (FPriv->Printing) Abort();
}

void TPrinter::BeginDoc() {
    TPrinterPrivate& P = *FPriv;
    if (P.Printing) throw EInvalidOperation(u"Printing in progress");
    if (!HasPrinter())
        throw EPrinter(u"There is no printer to print on: choose a printer or a file to print into");
    P.Aborted = false;
    P.Configure();
    if (!P.FileName.empty()) {
        // Refused before the job, as its end would refuse it.
        if (!FileMayBeWritten(ExpandFileName(P.FileName)))
            throw EPrinter(Format(u"Cannot print into \"%s\". %s", {P.FileName, WriteErrorReason()}));
        const String Temp = CreateTempFile(u"morvane-print-");
        if (Temp.empty()) {
            const int Error = errno;
            throw EPrinter(
                Format(u"Cannot print into \"%s\". %s", {P.FileName, Utf8ToString(std::strerror(Error))}));
        }
        P.TempFile = Temp;
        P.Device.setOutputFileName(ToQString(Temp));
        P.Device.setOutputFormat(QPrinter::PdfFormat); // the temporary name has no ".pdf"
    }
    P.Printing = true;
    P.HoldHeap();
    BindCanvas(&P.Canvas, &P.Device);
    if (!CanvasDevice(&P.Canvas)) {
        const String Target = P.FileName.empty() ? FromQString(P.Device.printerName()) : P.FileName;
        P.Reset();
        throw EPrinter(Format(u"Cannot open the printer \"%s\"", {Target}));
    }
    P.PageNumber = 1;
    // Fonts given in points measure in the printer's pixels.
    TFont* Font = P.Canvas.Font();
    const int Size = Font->Size();
    Font->SetPixelsPerInch(P.Device.resolution());
    Font->SetSize(Size);
}

void TPrinter::EndDoc() {
    TPrinterPrivate& P = *FPriv;
    if (!P.Printing) {
        if (P.Aborted) return; // the job was cancelled: nothing to hand over
        throw EInvalidOperation(u"Printer is not currently printing");
    }
    TScopeExit Done([&] { P.Reset(); });
    ReleaseCanvas(&P.Canvas); // ends the painter: Qt writes the job out
    if (P.FileName.empty()) return;
    // The whole document or nothing: a PDF ends with its end-of-file mark.
    QFile Written(ToQString(P.TempFile));
    if (!Written.open(QIODevice::ReadOnly))
        throw EPrinter(
            Format(u"Cannot print into \"%s\": the printout could not be read back", {P.FileName}));
    const QByteArray Bytes = Written.readAll();
    Written.close();
    if (!Bytes.trimmed().endsWith("%%EOF"))
        throw EPrinter(
            Format(u"Cannot print into \"%s\": the printout was not written completely", {P.FileName}));
    SaveFileSafe(P.FileName, std::string_view(Bytes.constData(), std::size_t(Bytes.size())));
}

void TPrinter::NewPage() {
    TPrinterPrivate& P = *FPriv;
    if (!P.Printing) throw EInvalidOperation(u"Printer is not currently printing");
    if (!P.Device.newPage()) throw EPrinter(u"The printer refused a new page");
    ++P.PageNumber;
}

void TPrinter::Abort() {
    TPrinterPrivate& P = *FPriv;
    if (!P.Printing) return;
    P.Device.abort();
    P.Reset();
    P.Aborted = true;
}

bool TPrinter::Printing() const {
    return FPriv->Printing;
}

bool TPrinter::Aborted() const {
    return FPriv->Aborted;
}

int TPrinter::PageNumber() const {
    return FPriv->PageNumber;
}

TCanvas* TPrinter::Canvas() {
    return &FPriv->Canvas;
}

int TPrinter::PageWidth() {
    return DeviceCaps(HORZRES);
}

int TPrinter::PageHeight() {
    return DeviceCaps(VERTRES);
}

int TPrinter::DeviceCaps(int Index) {
    TPrinterPrivate& P = *FPriv;
    if (!P.Printing) P.Configure();
    const int Dpi = P.Device.resolution();
    const QPageLayout Layout = P.Device.pageLayout();
    const QRect Paper = Layout.fullRectPixels(Dpi);
    const QRect Page = Layout.paintRectPixels(Dpi);
    switch (Index) {
    case HORZRES:
        return Page.width();
    case VERTRES:
        return Page.height();
    case LOGPIXELSX:
    case LOGPIXELSY:
        return Dpi;
    case PHYSICALWIDTH:
        return Paper.width();
    case PHYSICALHEIGHT:
        return Paper.height();
    case PHYSICALOFFSETX:
        return Page.left() - Paper.left();
    case PHYSICALOFFSETY:
        return Page.top() - Paper.top();
    default:
        return 0;
    }
}

TStrings* TPrinter::Printers() {
    FPriv->ReadNames();
    return &FPriv->Names;
}

void TPrinter::Refresh() {
    FPriv->NamesRead = false;
    FPriv->ReadNames();
    if (FPriv->Index >= FPriv->Names.Count()) FPriv->Index = -1;
}

int TPrinter::PrinterIndex() const {
    return FPriv->Index;
}

void TPrinter::SetPrinterIndex(int Value) {
    TPrinterPrivate& P = *FPriv;
    if (P.Printing) throw EInvalidOperation(u"Printing in progress");
    P.ReadNames();
    if (Value < -1 || Value >= P.Names.Count()) throw EPrinter(u"Printer selected is not valid");
    P.Index = Value;
}

bool TPrinter::HasPrinter() {
    return !FPriv->FileName.empty() || Printers()->Count() > 0;
}

String TPrinter::FileName() const {
    return FPriv->FileName;
}

void TPrinter::SetFileName(const String& Value) {
    if (FPriv->Printing) throw EInvalidOperation(u"Printing in progress");
    FPriv->FileName = Value;
}

String TPrinter::OfferedFileName() const {
    if (!FPriv->FileName.empty()) return FPriv->FileName;
    const String& Title = FPriv->Title;
    if (Title.empty() || Title[0] != PathDelim || Title.back() == PathDelim) return String();
    return ChangeFileExt(Title, u".pdf");
}

String TPrinter::Title() const {
    return FPriv->Title;
}

void TPrinter::SetTitle(const String& Value) {
    FPriv->Title = Value;
    FPriv->Device.setDocName(ToQString(Value));
}

int TPrinter::Copies() const {
    return FPriv->Copies;
}

void TPrinter::SetCopies(int Value) {
    FPriv->Copies = std::max(1, Value);
    FPriv->Device.setCopyCount(FPriv->Copies);
}

TPrinterOrientation TPrinter::Orientation() const {
    return FPriv->Orientation;
}

void TPrinter::SetOrientation(TPrinterOrientation Value) {
    if (FPriv->Printing) throw EInvalidOperation(u"Printing in progress");
    FPriv->Orientation = Value;
}

int TPrinter::PaperSize() const {
    return FPriv->PaperSize;
}

void TPrinter::SetPaperSize(int Value) {
    if (FPriv->Printing) throw EInvalidOperation(u"Printing in progress");
    if (Value != 0 && QPageSize::id(Value) == QPageSize::Custom)
        throw EPrinter(Format(u"The paper size %d is not known", {Value}));
    FPriv->PaperSize = Value;
}

namespace {
std::unique_ptr<TPrinter>& ThePrinter() {
    static std::unique_ptr<TPrinter> P;
    return P;
}
} // namespace

TPrinter* Printer() {
    if (!ThePrinter()) ThePrinter() = std::make_unique<TPrinter>();
    return ThePrinter().get();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
    TPrinter* Old = ThePrinter().release();
    ThePrinter().reset(NewPrinter);
    return Old;
}

// ---- Scaled canvas -----------------------------------------------------------------------------

TScaledCanvas::TScaledCanvas(TCanvas* Target, const TSize& WindowExt, const TSize& ViewportExt,
                             const TPoint& ViewportOrg, const TRect& LogicalClip) {
    // What the target may draw on, in its device's pixels, before it lets go of the device.
    const TRect Allowed = Target->ClipRect();
    QPaintDevice* Device = CanvasDevice(Target);
    const TPoint Origin = CanvasOrigin(Target);
    ReleaseCanvas(Target);
    if (WindowExt.cx <= 0 || WindowExt.cy <= 0) return; // nothing to map: the canvas stays unbound
    const QRect DeviceClip(Allowed.Left + Origin.X, Allowed.Top + Origin.Y, Allowed.Width(),
                           Allowed.Height());
    BindScaledCanvas(this, Device, QPointF(ViewportOrg.X + Origin.X, ViewportOrg.Y + Origin.Y),
                     qreal(ViewportExt.cx) / WindowExt.cx, qreal(ViewportExt.cy) / WindowExt.cy, DeviceClip,
                     LogicalClip);
}

TScaledCanvas::~TScaledCanvas() {
    ReleaseCanvas(this);
}

// ---- Stretching a bitmap -----------------------------------------------------------------------

void StretchDrawDIB(TCanvas* Canvas, const TRect& Dest, TBitmap* Bitmap) {
    if (!Bitmap || Bitmap->Empty() || Dest.Width() <= 0 || Dest.Height() <= 0) return;
    const QImage Image = BitmapToQImage(Bitmap);
    QPainter& P = BeginCanvasDrawing(Canvas);
    P.save();
    P.setRenderHint(QPainter::SmoothPixmapTransform, true);
    P.drawImage(QRect(Dest.Left, Dest.Top, Dest.Width(), Dest.Height()), Image);
    P.restore();
    EndCanvasDrawing(Canvas);
}
