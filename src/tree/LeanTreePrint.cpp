// Printing a tree: its whole content painted into one picture, stretched page by page onto the
// printer at the scale of its font.
#include "tree/BaseLeanTree.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cmath>

void TBaseLeanTree::Print(TPrinter* Printer, bool PrintHeader) {
    if (!Printer) return;
    BeginUpdate();
    std::unique_ptr<TBitmap> Picture, PageBitmap;
    TFont SavedFont;
    SavedFont.Assign(Font());
    const TColor SavedColor = Color();
    TScopeExit Done([&] {
        Font()->Assign(&SavedFont);
        SetColor(SavedColor);
        EndUpdate();
    });
    Font()->SetQuality(fqAntialiased);

    const TRect TreeRect = GetTreeRect();
    const bool WithHeader = PrintHeader && Header()->Options().Contains(hoVisible);
    const int HeaderHeight = WithHeader ? Header()->Height() : 0;
    Picture = std::make_unique<TBitmap>();
    Picture->SetPixelFormat(pf32bit);
    Picture->SetSize(std::max(1, TreeRect.Width()), std::max(1, TreeRect.Height() + HeaderHeight));
    SetColor(clWhite);
    if (WithHeader) {
        TFont SavedHeaderFont;
        SavedHeaderFont.Assign(Header()->Font());
        Header()->Font()->SetQuality(fqAntialiased);
        Header()->PaintHeader(Picture->Canvas(), Rect(0, 0, Picture->Width(), HeaderHeight), 0);
        Header()->Font()->Assign(&SavedHeaderFont);
    }
    PaintTree(Picture->Canvas(), Rect(0, 0, Picture->Width(), Picture->Height() - HeaderHeight),
              TPoint{0, HeaderHeight}, {poGridLines}, pf32bit);
    SetColor(SavedColor);

    Printer->BeginDoc();
    TScopeExit AbortOnFailure([&] {
        if (Printer->Printing()) Printer->Abort();
    });
    TCanvas* PC = Printer->Canvas();
    PC->Font()->Assign(Font());
    // The screen's text in the tree's font: the tree's canvas may still hold another (the
    // header's, measured as it grew).
    Canvas()->Font()->Assign(Font());
    const int ScreenTj = std::max(1, Canvas()->TextHeight(u"Tj"));
    const double Scale = double(std::max(1, PC->TextHeight(u"Tj"))) / ScreenTj;
    const int PageWidth = std::max(1, int(Round(Printer->PageWidth() / Scale)));
    const int PageHeight = std::max(1, int(Round(Printer->PageHeight() / Scale)));
    PageBitmap = std::make_unique<TBitmap>(PageWidth, PageHeight);
    PageBitmap->SetPixelFormat(pf32bit);
    // A picture that is an exact multiple of the page would get a blank row or column of pages.
    const int Rows = (Picture->Height() - 1) / PageHeight;
    const int Columns = (Picture->Width() - 1) / PageWidth;
    for (int Row = 0; Row <= Rows; ++Row) {
        for (int Column = 0; Column <= Columns; ++Column) {
            TCanvas* B = PageBitmap->Canvas();
            B->Brush()->SetStyle(bsSolid);
            B->Brush()->SetColor(clWhite);
            B->FillRect(Rect(0, 0, PageWidth, PageHeight));
            // The picture's part of this page; the rest of the page stays white.
            const int X = Column * PageWidth, Y = Row * PageHeight;
            const int W = std::min(PageWidth, Picture->Width() - X),
                      H = std::min(PageHeight, Picture->Height() - Y);
            B->CopyRect(Rect(0, 0, W, H), Picture->Canvas(), Rect(X, Y, X + W, Y + H));
            StretchDrawDIB(PC, Rect(0, 0, Printer->PageWidth(), Printer->PageHeight() - 1), PageBitmap.get());
            if (Column < Columns || Row < Rows) Printer->NewPage();
        }
    }
    Printer->EndDoc();
}
