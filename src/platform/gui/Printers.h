#pragma once
// The printer: one process-wide object that prints pages on a printer of the system's print
// queue or into a PDF file, with its canvas, its device capabilities and its list of printers;
// a canvas that draws a printer page scaled onto another canvas (previews); stretching a
// bitmap onto a page.

#include "platform/base/Exceptions.h"
#include "platform/base/Lists.h"
#include "platform/gui/Graphics.h"

#include <memory>

DECLARE_ENUM(TPrinterOrientation, Byte, poPortrait, poLandscape)

// Printing that cannot start or finish: the message names the printer or the file and why.
DECLARE_EXCEPTION(EPrinter, Exception)

// Device capabilities (Windows' GetDeviceCaps indices), in device pixels and dots per inch.
constexpr int HORZRES = 8;  // printable width
constexpr int VERTRES = 10; // printable height
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110; // the whole sheet
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112; // unprintable strip at the left
constexpr int PHYSICALOFFSETY = 113; // and at the top

struct TPrinterPrivate;

// Pages are drawn on Canvas between BeginDoc and EndDoc, in device pixels with (0, 0) at the
// printable area's corner. With a FileName the pages go into that PDF file (A4 at 300 dots per
// inch unless changed); the file appears only when EndDoc succeeded, replacing an old one
// whole. Without a file name they go to the chosen printer of the system's queue.
class TPrinter : public TObject {
    DECLARE_CLASS(TPrinter, TObject)
public:
    TPrinter();
    ~TPrinter() override;

    // Starts a job: EPrinter when there is nothing to print on, the printer cannot be opened or
    // the file's folder cannot be written; EInvalidOperation while a job runs.
    void BeginDoc();
    // Ends the job and hands it over: EPrinter when the pages could not be written (the file
    // then stays as it was). A job that was aborted ends without output.
    void EndDoc();
    // Starts the next page.
    void NewPage();
    // Cancels the running job: nothing is printed, no file is written.
    void Abort();

    bool Printing() const;
    bool Aborted() const;
    int PageNumber() const; // 1-based within the job; 0 outside one
    TCanvas* Canvas();

    // The printable area in device pixels.
    int PageWidth();
    int PageHeight();
    // One of the constants above; 0 for an index it does not know.
    int DeviceCaps(int Index);

    // The printers of the system's queue (names); re-read by Refresh.
    TStrings* Printers();
    void Refresh();
    // Index into Printers; -1 is the queue's default printer.
    int PrinterIndex() const;
    void SetPrinterIndex(int Value);
    // Whether pages have somewhere to go: a printer in the queue or a file.
    bool HasPrinter();

    // The PDF file the pages go into; empty: the chosen printer.
    String FileName() const;
    void SetFileName(const String& Value);
    // The file a print into a file offers: the one chosen last, else the document's own folder
    // and name (the title, when it is a path) with ".pdf"; empty when there is neither.
    String OfferedFileName() const;

    String Title() const;
    void SetTitle(const String& Value);
    int Copies() const;
    void SetCopies(int Value);
    TPrinterOrientation Orientation() const;
    void SetOrientation(TPrinterOrientation Value);
    // The paper as the system's paper size code (1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5, ...);
    // 0 until one is chosen, which leaves the printer's own paper (A4 for a file). A code the
    // printer layer does not know raises EPrinter.
    int PaperSize() const;
    void SetPaperSize(int Value);

private:
    friend struct TPrinterPrivate;
    std::unique_ptr<TPrinterPrivate> FPriv;
};

// The process's printer (made on first use) and its replacement; SetPrinter returns the old
// one, which the caller then owns (null when none had been made).
TPrinter* Printer();
TPrinter* SetPrinter(TPrinter* NewPrinter);

// Draws on Target with logical units of another device (a printer's pixels): WindowExt logical
// units cover ViewportExt target pixels, logical (0, 0) lies at ViewportOrg of Target, and only
// LogicalClip (logical units) and what Target allows are drawn on. Target is released while
// this canvas lives. It has no pixels to read.
class TScaledCanvas : public TCanvas {
    DECLARE_CLASS(TScaledCanvas, TCanvas)
public:
    TScaledCanvas(TCanvas* Target, const TSize& WindowExt, const TSize& ViewportExt,
                  const TPoint& ViewportOrg, const TRect& LogicalClip);
    ~TScaledCanvas() override;
};

// Stretches a bitmap's pixels (device-independent, all of it) onto Dest of a canvas: what a
// printer needs, where a device-dependent copy has nothing to copy from.
void StretchDrawDIB(TCanvas* Canvas, const TRect& Dest, TBitmap* Bitmap);
