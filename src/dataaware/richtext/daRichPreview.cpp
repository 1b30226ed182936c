// The print preview of the rich text control.
#include "dataaware/richtext/daRichPreview.h"

#include "dataaware/edits/daDBCombo.h"
#include "dataaware/edits/daDBSpinEdit.h"
#include "dataaware/richtext/daRichEdit.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/Placing.h"

#include <algorithm>
#include <cmath>

namespace {

// The zoom combo's entries: shown text, TAB, value.
constexpr const char16_t* ZoomItems[] = {u"500%\t500",
                                         u"200%\t200",
                                         u"100%\t100",
                                         u"75%\t75",
                                         u"50%\t50",
                                         u"Fit Width\tFitWidth",
                                         u"Whole Page\tWholePage"};
// Index of the "Fit Width" entry in ZoomItems, counting from 0. Setup selects it, so every preview
// opens fitted to the scroll box's width.
constexpr int FitWidthItem = 5;

// The combo made as wide as its longest shown item needs beside its button (never narrower than
// it was made): the frame, the text's margins on both sides, the text, the button.
void FitComboToItems(TdaDBComboBox* Combo) {
    // The bitmap is only a canvas for measuring text in the combo's own font. Nothing is drawn on
    // it.
    TBitmap Probe;
    Probe.Canvas()->Font()->Assign(Combo->Font());
    int Longest = 0;
    for (int K = 0; K < Combo->Items()->Count(); ++K) {
        const String Item = Combo->Items()->Strings(K);
        // Only the text before the TAB is shown, so only that part is measured. An item without a
        // TAB makes find return npos, and substr then takes the whole item.
        Longest = std::max(Longest, Probe.Canvas()->TextWidth(Item.substr(0, Item.find(u'\t'))));
    }
    // The button's width is the screen's; the form may still be in its design's pixels.
    const int Button = MulDiv(Combo->ReadButtonAreaWidth(), LengthsPixelsPerInch(), ScreenPixelsPerInch);
    // The 8 is the text margins on both sides together. The width only ever grows, so a combo
    // already wide enough keeps its size.
    const int Room = 2 * GetSystemMetrics(SM_CXEDGE) + 8 + Longest + Button;
    if (Combo->Width() < Room) Combo->SetWidth(Room);
}

} // namespace

TdaRtfPreviewForm::TdaRtfPreviewForm(TComponent* AOwner)
    : TForm(AOwner), FMetafile(std::make_unique<TMetafile>()) {
    BuildForm([&] {
        SetName(u"daRtfPreviewForm");
        SetCaption(u"Print Preview");
        Font()->SetName(u"Tahoma");
        Font()->SetHeight(-11);
        SetKeyPreview(true);
        SetClientWidth(711);
        SetClientHeight(586);

        ToolBar1 = MakeControl<TPanel>(this, this, u"ToolBar1", 0, 0, 711, 30);
        ToolBar1->SetAlign(alTop);
        ToolBar1->SetBevelOuter(bvNone);
        ToolBar1->SetCaption(u"");
        ToolButton2 = MakeControl<TButton>(this, ToolBar1, u"ToolButton2", 4, 3, 53, 24);
        ToolButton2->SetCaption(u"&Print");
        ToolButton2->OnClick = [this](TObject* S) { PrintClick(S); };
        zoomCombo = MakeControl<TdaDBComboBox>(this, ToolBar1, u"zoomCombo", 62, 4, 121, 21);
        zoomCombo->SetStyle(csDropDownList);
        zoomCombo->SetMapList(true);
        for (const char16_t* Z : ZoomItems)
            zoomCombo->Items()->Add(Z);
        zoomCombo->OnChange = [this](TObject* S) { ZoomComboChange(S); };
        FitComboToItems(zoomCombo);
        // The close button is placed after the combo's final width is known, so FitComboToItems
        // must run before this line.
        ToolButton5 = MakeControl<TButton>(this, ToolBar1, u"ToolButton5",
                                           zoomCombo->Left() + zoomCombo->Width() + 5, 3, 53, 24);
        ToolButton5->SetCaption(u"&Close");
        ToolButton5->OnClick = [this](TObject*) { Close(); };
        // The label and the spin edit are anchored top-right so they stay at the toolbar's right
        // edge when the form is resized.
        Label1 = MakeControl<TLabel>(this, ToolBar1, u"Label1", 600, 8, 30, 13);
        Label1->SetCaption(u"Page");
        Label1->SetAnchors(TAnchors{akTop, akRight});
        daDBSpinEdit1 = MakeControl<TdaDBSpinEdit>(this, ToolBar1, u"daDBSpinEdit1", 634, 4, 70, 21);
        daDBSpinEdit1->SetAnchors(TAnchors{akTop, akRight});
        daDBSpinEdit1->SetIncrement(1);
        daDBSpinEdit1->SetMinValue(1);
        daDBSpinEdit1->SetValue(1);
        daDBSpinEdit1->OnChange = [this](TObject* S) { PageChange(S); };

        ScrollBox1 = MakeControl<TScrollBox>(this, this, u"ScrollBox1", 0, 30, 711, 556);
        ScrollBox1->SetAlign(alClient);
        ScrollBox1->SetColor(clActiveBorder);
        ScrollBox1->VertScrollBar()->SetIncrement(10);
        ScrollBox1->HorzScrollBar()->SetIncrement(10);
        ScrollBox1->OnResize = [this](TObject*) {
            // Percentages keep their size.
            const String Zoom = zoomCombo->Value();
            if (Zoom == u"FitWidth" || Zoom == u"WholePage") LayoutPaintBox();
        };
        PaintBox1 = MakeControl<TPaintBox>(this, ScrollBox1, u"PaintBox1", 9, 9, 100, 100);
        PaintBox1->SetColor(clCream);
        PaintBox1->OnPaint = [this](TObject* S) { PaintBox1Paint(S); };
    });
}

TdaRtfPreviewForm::~TdaRtfPreviewForm() {
    // The metafile is a member, so it is destroyed after this body but before the base form frees
    // its child controls. Detaching the paint handler keeps a late paint from reaching
    // PaintBox1Paint and a metafile that is already gone.
    PaintBox1->OnPaint = nullptr;
}

void TdaRtfPreviewForm::Preview(TdaCustomRichEdit* ARichEdit) {
    std::unique_ptr<TdaRtfPreviewForm> F(new TdaRtfPreviewForm(Application));
    F->Setup(ARichEdit);
    F->ShowModal();
}

void TdaRtfPreviewForm::Setup(TdaCustomRichEdit* ARichEdit) {
    FRichedit = ARichEdit;
    // 256 empty ranges are made ready and Paginate grows the vector by 32 as needed. NumPages, not
    // the vector's size, counts the real pages.
    FPages.assign(256, TPageRange{});
    NumPages = 0;
    zoomCombo->SetItemIndex(FitWidthItem);
    if (!FRichedit->PrintPreviewCaption().empty()) SetCaption(FRichedit->PrintPreviewCaption());
    LayoutPaintBox();
    Paginate();
    // The first page, numbered 1 (the spin edit could not hold 1 before it had pages).
    const TNotifyEvent Change = daDBSpinEdit1->OnChange;
    daDBSpinEdit1->OnChange = nullptr;
    daDBSpinEdit1->SetValue(NumPages > 0 ? 1 : 0);
    daDBSpinEdit1->OnChange = Change;
    ShowPage(0);
}

void TdaRtfPreviewForm::DoShow() {
    // The layout is repeated here because the scroll box's client size is only final once the form
    // is shown.
    TForm::DoShow();
    LayoutPaintBox();
    if (ScrollBox1->CanFocus()) ScrollBox1->SetFocus();
}

void TdaRtfPreviewForm::Paginate() {
    Screen->SetCursor(crHourGlass);
    // The flag is set before any work, so a pagination that fails part way is not started again by
    // ShowPage.
    FPaginated = true;
    int Counter = 0;
    // The guard restores the cursor and publishes the page count to the form, the control and the
    // spin edit's maximum, even if RenderPage throws.
    TScopeExit Done([&] {
        Screen->SetCursor(crDefault);
        NumPages = Counter;
        FRichedit->TotalPages = Counter;
        daDBSpinEdit1->SetMaxValue(Counter);
    });
    const int Len = FRichedit->GetTextLen();
    int Pos = 0;
    while (Pos < Len) {
        if (Counter >= static_cast<int>(FPages.size())) FPages.resize(FPages.size() + 32);
        // Last is the text's length until the page's real end is measured.
        FPages[static_cast<std::size_t>(Counter)] = {Pos, Len};
        // Measuring only, RenderPage returns the first character that did not fit. For example,
        // 5000 characters with 2100 fitting on the first page give page 0 = {0, 2099}, and the
        // next page starts at 2100.
        const int Next = RenderPage(Counter, false);
        // A page that makes no progress ends pagination instead of looping forever.
        if (Next <= Pos) break;
        FPages[static_cast<std::size_t>(Counter)].Last = Next - 1;
        ++Counter;
        Pos = Next;
    }
}

int TdaRtfPreviewForm::RenderPage(int Index, bool Render) {
    TPrinter* P = Printer();
    TRichPageGeometry G(FRichedit, P);
    const TPageRange& Page = FPages[static_cast<std::size_t>(Index)];
    FMetafile->Clear();
    FMetafile->SetSize(G.PageWidth, G.PageHeight);
    // The recording canvas uses the printer's vertical resolution, so the metafile holds a whole
    // page in printer pixels.
    TMetafileCanvas C(FMetafile.get(), G.DpiY);
    C.Brush()->SetColor(clWhite);
    C.FillRect(TRect(0, 0, G.PageWidth, G.PageHeight));
    // The printer draws from its printable area's corner: so does the page here.
    TRichFormatRange Range = G.Range;
    Range.Canvas = &C;
    Range.From = Page.First;
    Range.To = -1;
    C.SetWindowOrg(TPoint{-G.OffsetX, -G.OffsetY});
    // Headers and footers are drawn only when rendering. They are numbered from the spin edit's
    // value, not from Index.
    if (Render) G.DrawHeaderFooter(&C, static_cast<int>(daDBSpinEdit1->Value()));
    return FRichedit->FormatRange(Range, Render);
}

void TdaRtfPreviewForm::ShowPage(int Index) {
    if (!FRichedit) return;
    if (!FPaginated) Paginate();
    // An index outside the pages leaves an empty metafile, and PaintBox1Paint then draws only the
    // background and frame.
    if (Index >= 0 && Index < NumPages) {
        FShownFrom = FPages[static_cast<std::size_t>(Index)].First;
        RenderPage(Index, true);
    } else {
        FMetafile->Clear();
    }
    FRichedit->FreeFormatRange();
    PaintBox1->Invalidate();
}

void TdaRtfPreviewForm::PaintBox1Paint(TObject*) {
    TCanvas* C = PaintBox1->Canvas();
    const TRect R = PaintBox1->ClientRect();
    C->Brush()->SetColor(PaintBox1->Color());
    C->FillRect(R);
    C->Brush()->SetColor(clBlack);
    C->FrameRect(TRect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1));
    const int W = FMetafile->Width(), H = FMetafile->Height();
    if (FMetafile->Empty() || W <= 0 || H <= 0) return;
    const TRect In(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
    const int IW = In.Width(), IH = In.Height();
    // Kept in proportion: full width at the top, or full height centred.
    if (double(W) / H > double(IW) / std::max(1, IH)) {
        const int DH = static_cast<int>(std::lround(double(IW) * H / W));
        C->StretchDraw(TRect(In.Left, In.Top, In.Right, In.Top + DH), FMetafile.get());
    } else {
        const int DW = static_cast<int>(std::lround(double(IH) * W / H));
        const int X = In.Left + (IW - DW) / 2;
        C->StretchDraw(TRect(X, In.Top, X + DW, In.Bottom), FMetafile.get());
    }
}

void TdaRtfPreviewForm::LayoutPaintBox() {
    if (!FRichedit) return;
    TPrinter* P = Printer();
    const int PW = P->DeviceCaps(PHYSICALWIDTH), PH = P->DeviceCaps(PHYSICALHEIGHT);
    const int DpiX = P->DeviceCaps(LOGPIXELSX), DpiY = P->DeviceCaps(LOGPIXELSY);
    // The margin is a tenth of an inch in screen pixels; at 96 pixels per inch it is 9, matching
    // the paint box's first position.
    const int M = static_cast<int>(ScreenPixelsPerInch * 0.1);
    // The scroll position is reset so SetBounds places the box against the unscrolled origin. The
    // saved position is restored afterwards.
    const int Saved = ScrollBox1->VertScrollBar()->Position();
    ScrollBox1->VertScrollBar()->SetPosition(0);
    const String Zoom = zoomCombo->Value();
    int W, H;
    bool Percent = false;
    if (Zoom == u"FitWidth" || Zoom.empty()) {
        // For example, with a client width of 711, M of 9 and a 17-pixel scroll bar, W = 711 -
        // 40.5, truncated to 670. The height follows from the page's proportions.
        W = static_cast<int>(ScrollBox1->ClientWidth() - (M * 2.5 + GetSystemMetrics(SM_CXVSCROLL) + 1));
        H = static_cast<int>(static_cast<long long>(PH) * W / std::max(1, PW));
    } else if (Zoom == u"WholePage") {
        // The page first gets the full height. If that makes it wider than the room, it gets the
        // full width and a proportional height instead.
        const int RW = ScrollBox1->ClientWidth() - 2 * M, RH = ScrollBox1->ClientHeight() - 2 * M;
        H = RH;
        W = static_cast<int>(static_cast<long long>(PW) * RH / std::max(1, PH));
        if (W >= RW) {
            W = RW;
            H = static_cast<int>(static_cast<long long>(PH) * RW / std::max(1, PW));
        }
    } else {
        Percent = true;
        // Printer pixels are turned into inches, then into screen pixels, then zoomed, plus 4 for
        // the frame. For example, 5100 pixels at 600 dpi, 96 pixels per inch and 100% gives 816 +
        // 4 = 820.
        W = static_cast<int>(double(PW) * ScreenPixelsPerInch / DpiX * FZoomFactor) + 4;
        H = static_cast<int>(double(PH) * ScreenPixelsPerInch / DpiY * FZoomFactor) + 4;
    }
    PaintBox1->SetBounds(M, M, std::max(1, W), std::max(1, H));
    // The vertical range leaves 0.15 inch below the page.
    ScrollBox1->VertScrollBar()->SetRange(static_cast<int>(ScreenPixelsPerInch * 0.15) + H + 4);
    ScrollBox1->HorzScrollBar()->SetRange(M + W + (Percent ? 4 : 0));
    ScrollBox1->VertScrollBar()->SetPosition(Saved);
}

void TdaRtfPreviewForm::ZoomComboChange(TObject*) {
    const String Zoom = zoomCombo->Value();
    // Only the percentage branch of LayoutPaintBox reads the factor. "Whole Page" and an empty
    // value leave it as it was, and an unreadable number falls back to 100%.
    if (Zoom == u"FitWidth")
        FZoomFactor = -1.0;
    else if (Zoom != u"WholePage" && !Zoom.empty())
        FZoomFactor = StrToIntDef(Zoom, 100) / 100.0;
    LayoutPaintBox();
}

void TdaRtfPreviewForm::PageChange(TObject*) {
    // The spin edit counts pages from 1 and ShowPage counts them from 0.
    ShowPage(static_cast<int>(daDBSpinEdit1->Value()) - 1);
}

void TdaRtfPreviewForm::KeyDown(Word& Key, TShiftState Shift) {
    TControlScrollBar* V = ScrollBox1->VertScrollBar();
    switch (Key) {
    case VK_NEXT:
        // Page Down and Page Up only change the spin edit's value; its OnChange then shows the
        // page. The key is still passed on.
        daDBSpinEdit1->SetValue(daDBSpinEdit1->Value() + 1);
        break;
    case VK_PRIOR:
        daDBSpinEdit1->SetValue(daDBSpinEdit1->Value() - 1);
        break;
    case VK_DOWN:
        // The scroll position is kept between 1 and the range. The key is cleared so the base
        // handler does not scroll a second time.
        V->SetPosition(std::clamp(V->Position() + V->Increment(), 1, std::max(1, V->Range())));
        Key = 0;
        break;
    case VK_UP:
        V->SetPosition(std::clamp(V->Position() - V->Increment(), 1, std::max(1, V->Range())));
        Key = 0;
        break;
    default:
        break;
    }
    TForm::KeyDown(Key, Shift);
}

void TdaRtfPreviewForm::PrintClick(TObject*) {
    TPrintDialog D(this);
    D.SetOptions(TPrintDialogOptions{poPageNums});
    D.SetMinPage(1);
    // With no pages, the dialog still offers page 1, so its range is never empty.
    D.SetMaxPage(std::max(1, NumPages));
    D.SetFromPage(1);
    D.SetToPage(std::max(1, NumPages));
    D.SetCollate(true);
    if (!D.Execute()) return;
    // The chosen pages go into Patch entries 8 and 9 only when Patch has those entries and a page
    // range was picked. The last page is capped at NumPages.
    if (FRichedit->Patch.size() > 9) {
        if (D.PrintRange() == prPageNums) {
            FRichedit->Patch[8] = std::max(1, D.FromPage());
            FRichedit->Patch[9] = std::min(std::max(1, NumPages), D.ToPage());
        }
    }
    FRichedit->Print(FRichedit->PrintJobName());
}
