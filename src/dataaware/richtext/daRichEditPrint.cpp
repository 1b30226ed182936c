// Printing of the rich text control: page geometry from the margins, pages laid out by the
// control's format range, the header and footer around each page, and a range of pages.
#include "dataaware/richtext/daRichEdit.h"
#include "dataaware/foundation/daIntl.h"
#include "dataaware/richtext/daRichPreview.h"

#include "platform/base/Files.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Questions.h"
#include "platform/os/ForeignWindows.h"

#include <algorithm>
#include <cmath>

// Copies the four margins only when Source is another TdaPrintMargins. Any other source is ignored
// without error and leaves the margins unchanged.
void TdaPrintMargins::Assign(TPersistent* Source) {
    if (auto* M = dynamic_cast<TdaPrintMargins*>(Source)) {
        FTop = M->FTop;
        FBottom = M->FBottom;
        FLeft = M->FLeft;
        FRight = M->FRight;
    }
}

// Copies every field from another header or footer. The font goes into this object's own TFont
// through Assign, so each object keeps its own font. Any other source leaves it unchanged.
void TdaRTFHeaderFooter::Assign(TPersistent* Source) {
    if (auto* H = dynamic_cast<TdaRTFHeaderFooter*>(Source)) {
        FVertMargin = H->FVertMargin;
        FLeftText = H->FLeftText;
        FCenterText = H->FCenterText;
        FRightText = H->FRightText;
        FFont->Assign(H->FFont.get());
        FLineSeparator = H->FLineSeparator;
    }
}

void TdaPrintMargins::Published(TPublisher<TdaPrintMargins>& P) {
    // The 1.0 defaults here match the field initialisers in TdaPrintMargins.
    P.Property(u"Top", &TdaPrintMargins::Top, &TdaPrintMargins::SetTop).Default(1.0);
    P.Property(u"Bottom", &TdaPrintMargins::Bottom, &TdaPrintMargins::SetBottom).Default(1.0);
    P.Property(u"Left", &TdaPrintMargins::Left, &TdaPrintMargins::SetLeft).Default(1.0);
    P.Property(u"Right", &TdaPrintMargins::Right, &TdaPrintMargins::SetRight).Default(1.0);
}

void TdaRTFHeaderFooter::Published(TPublisher<TdaRTFHeaderFooter>& P) {
    using H = TdaRTFHeaderFooter;
    // 0.5 and false match the initialisers of FVertMargin and FLineSeparator.
    P.Property(u"VertMargin", &H::VertMargin, &H::SetVertMargin).Default(0.5);
    P.Property(u"LeftText", &H::LeftText, &H::SetLeftText);
    P.Property(u"CenterText", &H::CenterText, &H::SetCenterText);
    P.Property(u"RightText", &H::RightText, &H::SetRightText);
    P.Property(u"Font", &H::Font, &H::SetFont);
    P.Property(u"LineSeparator", &H::LineSeparator, &H::SetLineSeparator).Default(false);
}

namespace {

int PatchValue(const std::vector<Variant>& Patch, std::size_t Index) {
    // Gives 0 when Patch is too short to hold Index. Print reads 0 as no bound on that side of the
    // page range.
    return Patch.size() > Index ? Patch[Index].AsInteger() : 0;
}

} // namespace

void TdaCustomRichEdit::SetPrintPageSize(int Value) {
    // The value is always stored. Without a parent or an effective width, the printer's paper and
    // the edit rectangle are left as they are.
    FPrintPageSize = Value;
    // At the printer's width the text is laid out again for the new paper.
    if (Parent() && EffectiveEditWidth()) {
        UpdatePrinter();
        SetEditRect();
    }
}

void TdaCustomRichEdit::UpdatePrinter() {
    // The control's page size code goes straight to the printer, so later DeviceCaps reads in
    // GetPrinterRect and TRichPageGeometry see that paper.
    Printer()->SetPaperSize(PrintPageSize());
}

TRect TdaCustomRichEdit::GetPrinterRect() const {
    TPrinter* P = Printer();
    const int DpiX = P->DeviceCaps(LOGPIXELSX), DpiY = P->DeviceCaps(LOGPIXELSY);
    const int PageW = P->DeviceCaps(PHYSICALWIDTH), PageH = P->DeviceCaps(PHYSICALHEIGHT);
    const int OffX = P->DeviceCaps(PHYSICALOFFSETX), OffY = P->DeviceCaps(PHYSICALOFFSETY);
    // MulDiv converts printer pixels to twips with rounding: at 600 dpi, 300 px gives 720 twips.
    const auto TwipsX = [&](int Px) { return MulDiv(Px, 1440, DpiX); };
    const auto TwipsY = [&](int Px) { return MulDiv(Px, 1440, DpiY); };
    const TdaPrintMargins* M = PrintMargins();
    TRect R;
    // Measured from the printable area's left edge. With a 1440-twip margin and a 100 px offset at
    // 600 dpi (240 twips), Left is 1200. A margin inside the unprintable border is clamped up to
    // 0.
    R.Left = std::clamp(UnitsToTwips(M->Left()) - TwipsX(OffX), 0, TwipsX(PageW - 2 * OffX));
    // Right is also measured from the printable edge, and the clamp keeps it at or beyond Left, so
    // the rectangle never has a negative width.
    R.Right = std::clamp(TwipsX(PageW) - UnitsToTwips(M->Right()) - TwipsX(OffX), R.Left,
                         std::max(R.Left, TwipsX(PageW - 2 * OffX)));
    R.Top = std::clamp(UnitsToTwips(M->Top()) - TwipsY(OffY), 0, TwipsY(PageH - OffY));
    // Bottom is kept at or below Top in the same way, so a bottom margin larger than the page
    // gives an empty rectangle, not an inverted one.
    R.Bottom = std::clamp(TwipsY(PageH) - UnitsToTwips(M->Bottom()) - TwipsY(OffY), R.Top,
                          std::max(R.Top, TwipsY(PageH - 2 * OffY)));
    return R;
}

void TdaCustomRichEdit::DoPrintHeader(const TRect& DrawRect, int PageNumber, String& LeftText,
                                      String& CenterText, String& RightText, bool& DoDefault) {
    // With no handler assigned, DoDefault keeps the caller's value, which DrawHeaderFooter sets to
    // true.
    if (OnPrintHeader) OnPrintHeader(this, DrawRect, PageNumber, LeftText, CenterText, RightText, DoDefault);
}

void TdaCustomRichEdit::DoPrintFooter(const TRect& DrawRect, int PageNumber, String& LeftText,
                                      String& CenterText, String& RightText, bool& DoDefault) {
    if (OnPrintFooter) OnPrintFooter(this, DrawRect, PageNumber, LeftText, CenterText, RightText, DoDefault);
}

// Prints in two passes over one format range. The first pass lays out every page without drawing,
// to set TotalPages. The second pass lays the pages out again and draws only those inside the
// range held in Patch[8] and Patch[9], each with its header and footer first. The guards clear
// that range and free the format range on every exit. They also abort the job if anything throws
// before EndDoc.
void TdaCustomRichEdit::Print(const String& Caption) {
    TPrinter* P = Printer();
    // The paper is switched before the geometry below reads the device caps, so the page sizes
    // match the new paper.
    if (EffectiveEditWidth()) UpdatePrinter();
    // The page range holds for this print only, whatever happens.
    TScopeExit Done([&] {
        if (Patch.size() > 9) Patch[8] = Patch[9] = 0;
        FreeFormatRange();
    });
    P->SetTitle(Caption);
    // Built only after UpdatePrinter, so the text rectangle and page size come from the paper just
    // set.
    TRichPageGeometry G(this, P);
    // 0 on either side means no bound: 0 and 3 prints pages 1 to 3, while 2 and 0 prints from page
    // 2 to the end.
    const int FirstPage = PatchValue(Patch, 8), LastPage = PatchValue(Patch, 9);
    P->BeginDoc();
    // Armed right after BeginDoc, so an exception while laying out or drawing aborts the job. It
    // is released only after EndDoc succeeds.
    TScopeExit AbortJob([&] { P->Abort(); });
    TRichFormatRange Range = G.Range;
    Range.Canvas = P->Canvas();
    // Measuring: the pages and where the text ends.
    FreeFormatRange();
    TotalPages = 0;
    int Pos = 0;
    const int Len = GetTextLen();
    for (;;) {
        Range.From = Pos;
        // With false the text is laid out but not drawn. The result is the character position
        // where the next page starts.
        const int Next = FormatRange(Range, false);
        // Counted before the end test, so empty text still makes one page.
        ++TotalPages;
        // A result not past Pos would lay out the same page forever, so it ends the count just as
        // reaching the text's length does.
        if (Next <= Pos || Next >= Len) break;
        Pos = Next;
    }
    const int End = Len;
    Pos = 0;
    int Page = 1;
    bool Sheet = false; // a sheet has been printed on
    for (;;) {
        Range.From = Pos;
        if ((FirstPage > 0 && Page < FirstPage) || (LastPage > 0 && Page > LastPage)) {
            // Outside the range: laid out but not printed, no sheet used.
            const int Next = FormatRange(Range, false);
            if (Next <= Pos || Next >= End) break;
            Pos = Next;
            ++Page;
            continue;
        }
        // NewPage comes only between printed pages, so the pages skipped before the range leave no
        // blank sheets.
        if (Sheet) P->NewPage();
        Sheet = true;
        // The header and footer are drawn before the page's text, on the same canvas.
        G.DrawHeaderFooter(P->Canvas(), Page);
        // With true the page is rendered to the printer canvas. The returned position drives the
        // loop as in the measuring pass.
        const int Next = FormatRange(Range, true);
        if (Next <= Pos || Next >= End) break;
        Pos = Next;
        ++Page;
    }
    P->EndDoc();
    AbortJob.Release();
}

// Always shows the not-found message and returns false; the file name argument is not used.
bool TdaCustomRichEdit::MSWordPrintDocument(const String&) {
    // The word processor is reached through its automation server, which this platform does not
    // have: it counts as not found, and no temporary file is made.
    MessageDlg(daGlobalIntl->UserMessages()->RichEditMSWordNotFound, mtInformation, {mbOK}, 0);
    return false;
}

namespace {
bool MonitoringOff(const std::vector<Variant>& Patch) {
    // A true eighth entry makes start and stop do nothing. A shorter Patch leaves monitoring on.
    return Patch.size() > 7 && Patch[7].AsBoolean();
}
} // namespace

void TdaCustomRichEdit::StartMSWordMonitoring(const String& TempFileName) {
    if (MonitoringOff(Patch)) return;
    // The control keeps the one it started last: a monitor left to run on its own would outlive
    // the control when the file stays and no window comes.
    FMSWordThread.reset();
    FMSWordThread.reset(new TMonitorThread(TempFileName));
}

void TdaCustomRichEdit::StopMSWordMonitoring() {
    if (MonitoringOff(Patch)) return;
    // Terminate only asks. Execute checks Terminated at every 50 ms step and at each scan, so the
    // thread ends soon after.
    if (FMSWordThread) FMSWordThread->Terminate();
}

TMonitorThread::TMonitorThread(const String& ATempFileName) : TThread(false), TempFileName(ATempFileName) {}

void TMonitorThread::Execute() {
    const String Name = ExtractFileName(TempFileName);
    // Drops the last four characters, so "report.tmp" gives "report". A name of four characters or
    // fewer gives an empty stem, and every caption starts with that.
    const String Stem = Name.substr(0, Name.size() > 4 ? Name.size() - 4 : 0);
    while (!Terminated()) {
        // The file being gone ends the watch with Moved still 0.
        if (!FileExists(TempFileName)) return;
        for (TForeignWindow W : ForeignTopLevelWindows()) {
            if (!StartsStr(u"OpusApp", ForeignWindowClassName(W))) continue;
            // Only the first 100 characters of the caption are compared against the stem.
            if (!StartsStr(Stem, ForeignWindowCaption(W).substr(0, 100))) continue;
            ActivateForeignWindow(W);
            MoveForeignWindow(W, -500, -500, 100, 100);
            ShowForeignWindow(W, true);
            // Recorded before returning, so the first match is the only window moved.
            Moved = W;
            return;
        }
        // Half a second between looks, in steps short enough for a stop to end it soon.
        for (int Step = 0; Step < 10 && !Terminated(); ++Step)
            Sleep(50);
    }
}

void TdaCustomRichEdit::PrintPreview() {
    TdaRtfPreviewForm::Preview(this);
}

// ---- Page geometry ----------------------------------------------------------------------------

TRichPageGeometry::TRichPageGeometry(TdaCustomRichEdit* ARichEdit, TPrinter* APrinter) : RichEdit(ARichEdit) {
    DpiX = APrinter->DeviceCaps(LOGPIXELSX);
    DpiY = APrinter->DeviceCaps(LOGPIXELSY);
    PageWidth = APrinter->DeviceCaps(PHYSICALWIDTH);
    PageHeight = APrinter->DeviceCaps(PHYSICALHEIGHT);
    OffsetX = APrinter->DeviceCaps(PHYSICALOFFSETX);
    OffsetY = APrinter->DeviceCaps(PHYSICALOFFSETY);
    const TRect& PR = RichEdit->PageRect;
    // PageRect is read as printer pixels and turned into twips. An empty or inverted PageRect
    // falls back to the margins through GetPrinterRect.
    TextRect = PR.Right > PR.Left && PR.Bottom > PR.Top
                   ? TRect(MulDiv(PR.Left, 1440, DpiX), MulDiv(PR.Top, 1440, DpiY),
                           MulDiv(PR.Right, 1440, DpiX), MulDiv(PR.Bottom, 1440, DpiY))
                   : RichEdit->GetPrinterRect();
    Range.PixelsPerInchX = DpiX;
    Range.PixelsPerInchY = DpiY;
    Range.Rect = TextRect;
    // The whole sheet in twips: 5100 px wide at 600 dpi gives 12240.
    Range.PageRect = TRect(0, 0, MulDiv(PageWidth, 1440, DpiX), MulDiv(PageHeight, 1440, DpiY));
}

void TRichPageGeometry::DrawHeaderFooter(TCanvas* C, int PageNumber) const {
    // The text rectangle's sides go back to printer pixels, so the header and footer span the same
    // width as the text.
    const int Left = PxX(TextRect.Left), Right = PxX(TextRect.Right);
    const int OldPpi = C->Font()->PixelsPerInch();
    TScopeExit RestorePpi([&] { C->Font()->SetPixelsPerInch(OldPpi); });
    // With the printer's resolution as the font's, point sizes become printer pixels. RestorePpi
    // puts the old value back even on an exception.
    C->Font()->SetPixelsPerInch(DpiY);
    const auto Draw = [&](TdaRTFHeaderFooter* HF, bool Header) {
        TRect R;
        R.Left = Left;
        R.Right = Right;
        // VertMargin is in inches. At 600 dpi a 0.5 margin gives 300 px from the sheet's edge.
        const int Margin = static_cast<int>(std::trunc(DpiY * HF->VertMargin()));
        if (Header) {
            // Minus OffsetY because the canvas origin is the printable corner: a 300 px margin
            // with a 50 px offset gives 250.
            R.Top = Margin - OffsetY;
            R.Bottom = PxY(TextRect.Top);
        } else {
            // The footer area is half an inch (720 twips) tall above the margin. At 600 dpi on a
            // 6600 px sheet, with a 300 px margin and a 50 px offset, it runs from 6000 to 6250.
            R.Top = PageHeight - Margin - PxY(720);
            R.Bottom = PageHeight - Margin - OffsetY;
        }
        C->Font()->Assign(HF->Font());
        String L = HF->LeftText(), M = HF->CenterText(), Rt = HF->RightText();
        bool DoDefault = true;
        if (Header)
            RichEdit->DoPrintHeader(R, PageNumber, L, M, Rt, DoDefault);
        else
            RichEdit->DoPrintFooter(R, PageNumber, L, M, Rt, DoDefault);
        // A handler that clears DoDefault suppresses the texts and the separator line alike.
        if (!DoDefault) return;
        const int H = C->TextHeight(u"H");
        // Header text hangs from the top of its area, and footer text sits on the bottom of its
        // area.
        const int Top = Header ? R.Top : R.Bottom - H;
        C->Brush()->SetStyle(bsClear);
        if (!L.empty()) C->TextOut(R.Left, Top, L);
        // Centred in the area: in a 4000 px area, text 1000 px wide starts 1500 px in.
        if (!M.empty()) C->TextOut(R.Left + (R.Right - R.Left - C->TextWidth(M)) / 2, Top, M);
        if (!Rt.empty()) C->TextOut(R.Right - C->TextWidth(Rt), Top, Rt);
        if (HF->LineSeparator()) {
            // The rule lies 28 twips beyond the text, below it for a header and above it for a
            // footer. At 600 dpi that is 11 px.
            const int Y = Header ? R.Top + H + PxY(28) : R.Bottom - H - PxY(28);
            C->Pen()->SetColor(clBlack);
            // 6 twips wide, but at least 1 px: at 96 dpi PxY(6) is 0, so 1 is used.
            C->Pen()->SetWidth(std::max(1, PxY(6)));
            C->MoveTo(R.Left, Y);
            C->LineTo(R.Right, Y);
            C->Pen()->SetWidth(1);
        }
    };
    // The header is drawn first. Each call assigns its own font to the canvas, so the footer does
    // not inherit the header's font.
    Draw(RichEdit->PrintHeader(), true);
    Draw(RichEdit->PrintFooter(), false);
}
