#pragma once
// What the rich text control prints around its text: the page margins and the header and footer.

#include "platform/base/Persistent.h"
#include "platform/base/Threads.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/RichEdit.h"

#include <functional>
#include <memory>

// Margins in the control's measurement unit (inches or centimetres).
class TdaPrintMargins : public TPersistent {
    DECLARE_CLASS(TdaPrintMargins, TPersistent)
public:
    double Top() const { return FTop; }
    void SetTop(double Value) { FTop = Value; }
    double Bottom() const { return FBottom; }
    void SetBottom(double Value) { FBottom = Value; }
    double Left() const { return FLeft; }
    void SetLeft(double Value) { FLeft = Value; }
    double Right() const { return FRight; }
    void SetRight(double Value) { FRight = Value; }
    // From other margins only.
    void Assign(TPersistent* Source) override;

private:
    double FTop = 1.0, FBottom = 1.0, FLeft = 1.0, FRight = 1.0;
    static void Published(TPublisher<TdaPrintMargins>& P);
};

// A printed header or footer: three texts, their font and an optional rule. VertMargin is in
// inches from the sheet's top edge (header) or bottom edge (footer).
class TdaRTFHeaderFooter : public TPersistent {
    DECLARE_CLASS(TdaRTFHeaderFooter, TPersistent)
public:
    TdaRTFHeaderFooter() : FFont(std::make_unique<TFont>()) {}
    double VertMargin() const { return FVertMargin; }
    void SetVertMargin(double Value) { FVertMargin = Value; }
    const String& LeftText() const { return FLeftText; }
    void SetLeftText(const String& Value) { FLeftText = Value; }
    const String& CenterText() const { return FCenterText; }
    void SetCenterText(const String& Value) { FCenterText = Value; }
    const String& RightText() const { return FRightText; }
    void SetRightText(const String& Value) { FRightText = Value; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool LineSeparator() const { return FLineSeparator; }
    void SetLineSeparator(bool Value) { FLineSeparator = Value; }
    // From another header or footer only.
    void Assign(TPersistent* Source) override;

private:
    double FVertMargin = 0.5;
    String FLeftText, FCenterText, FRightText;
    std::unique_ptr<TFont> FFont;
    bool FLineSeparator = false;
    static void Published(TPublisher<TdaRTFHeaderFooter>& P);
};

// Before a header or footer is drawn: the texts may be changed; DoDefault False draws nothing.
using TdaRTFDrawHeaderFooter =
    std::function<void(TObject* Sender, const TRect& DrawRect, int PageNumber, String& LeftText,
                       String& CenterText, String& RightText, bool& DoDefault)>;

class TdaCustomRichEdit;
class TPrinter;

// Where a page's parts lie for a rich text control on a printer: the text rectangle and the
// whole sheet in twips, the resolution and the sheet in printer pixels; draws the header and
// footer of a page in printer pixels (origin at the printable area's corner).
struct TRichPageGeometry {
    TRichPageGeometry(TdaCustomRichEdit* ARichEdit, TPrinter* APrinter);
    void DrawHeaderFooter(TCanvas* C, int PageNumber) const;
    int PxX(int Twips) const { return Twips * DpiX / 1440; }
    int PxY(int Twips) const { return Twips * DpiY / 1440; }

    TdaCustomRichEdit* RichEdit;
    int DpiX = 96, DpiY = 96, PageWidth = 0, PageHeight = 0, OffsetX = 0, OffsetY = 0;
    TRect TextRect;         // twips
    TRichFormatRange Range; // the text rectangle and page at the printer's resolution
};

// Watches for the word processor's window that shows TempFileName while an application drives
// it: every 500 ms the programs' windows are looked through, and the first whose class name
// begins with "OpusApp" and whose title begins with the file's name less its extension is
// brought forward and moved out of sight, at (-500, -500) and 100 x 100 pixels. It ends then,
// once the file is gone, or when asked to.
class TMonitorThread : public TThread {
public:
    explicit TMonitorThread(const String& ATempFileName);
    const String TempFileName;
    // The window it moved; 0 when it ended without one.
    std::atomic<unsigned> Moved{0};

protected:
    void Execute() override;
};
