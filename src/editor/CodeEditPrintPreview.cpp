/*
 * Shows one page of a TCodeEditPrint, scaled, on a sheet inside a scrollable client area.
 * LayoutSheet works out the sheet size from the scale mode and the printer's physical page. It
 * then sets the virtual size and the centring offset, resets scrolling and calls
 * RefreshScrollBars, which maps that layout onto the bars; in whole-page mode the vertical bar
 * counts pages instead of pixels. Paint fills the workspace, draws the shadow and the sheet, and
 * has the print object draw the current page through a canvas scaled from printer pixels. Scroll
 * and wheel messages arrive through Dispatch and move either the scroll position or the page
 * number.
 */
#include "editor/CodeEditPrintPreview.h"

#include "editor/ScrollHint.h"
#include "platform/base/Format.h"
#include "platform/base/TypeInfo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "platform/gui/ScrollBars.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SheetMargin = 12;
constexpr int Shadow = 2;
// With SheetMargin 12 and Shadow 2 this is 26 pixels: a margin on both sides plus the shadow,
// added to the sheet on each axis.
constexpr int Around = 2 * SheetMargin + Shadow; // the sheet plus this on each axis scrolls

// Computes A*B/C in double and rounds to nearest, so large printer pixel counts cannot overflow an
// int product; a zero divisor gives 0, e.g. MulDivRound(200, 141, 100) = 282.
int MulDivRound(std::int64_t A, std::int64_t B, std::int64_t C) {
    return C == 0 ? 0 : int(std::llround(double(A) * double(B) / double(C)));
}

} // namespace

TCodeEditPrintPreview::TCodeEditPrintPreview(TComponent* AOwner) : TCustomControl(AOwner) {
    SetWidth(200);
    SetHeight(120);
    // A preview fills the window it is put in.
    SetAlign(alClient);
    SetColor(clAppWorkSpace);
    SetParentColor(false);
}

void TCodeEditPrintPreview::Published(TPublisher<TCodeEditPrintPreview>& P) {
    using C = TCodeEditPrintPreview;
    P.Property(u"Align", &C::Align, &C::SetAlign).Default(alClient);
    P.Property(u"BorderStyle", &C::BorderStyle, &C::SetBorderStyle).Default(Controls::bsSingle);
    // The workspace colour a preview starts with is left out of a form definition.
    P.Property(u"Color", &C::Color, &C::SetColor)
        .As(ColorTypeInfo())
        .Default(clAppWorkSpace)
        .Stored([](C* Self) { return !Self->ParentColor(); });
    P.Property(u"PageBGColor", &C::PageBGColor, &C::SetPageBGColor).As(ColorTypeInfo()).Default(clWhite);
    P.Property(u"PopupMenu", &C::PopupMenu, &C::SetPopupMenu);
    P.Property(u"CodeEditPrint", &C::CodeEditPrint, &C::SetCodeEditPrint);
    P.Property(u"ScaleMode", &C::ScaleMode, &C::SetScaleMode).Default(pscUserScaled);
    P.Property(u"ScalePercent", &C::ScalePercent, &C::SetScalePercent).Default(100);
    P.Property(u"ShowScrollHint", &C::ShowScrollHint, &C::SetShowScrollHint).Default(true);
    P.Property(u"OnPreviewPage", &C::OnPreviewPage);
    P.Property(u"OnScaleChange", &C::OnScaleChange);
}

void TCodeEditPrintPreview::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    // The window owns both scroll bars, which RefreshScrollBars shows, hides and fills.
    Params.Style |= WS_HSCROLL | WS_VSCROLL | WS_CLIPCHILDREN;
    // A single border is drawn sunken.
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCodeEditPrintPreview::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle) return;
    FBorderStyle = Value;
    // The border is part of the create parameters, so the window must be rebuilt to show a new
    // one.
    RecreateWnd();
}

void TCodeEditPrintPreview::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomControl::Notification(AComponent, Operation);
    // Dropping the pointer when the print object is freed makes later calls take their
    // no-print-object paths instead of using a dangling one.
    if (Operation == opRemove && AComponent == FCodeEditPrint) FCodeEditPrint = nullptr;
}

void TCodeEditPrintPreview::SetCodeEditPrint(TCodeEditPrint* Value) {
    if (FCodeEditPrint == Value) return;
    // The free notification moves from the old object to the new one, so Notification only ever
    // tracks the current one.
    if (FCodeEditPrint) FCodeEditPrint->RemoveFreeNotification(this);
    FCodeEditPrint = Value;
    if (FCodeEditPrint) FCodeEditPrint->FreeNotification(this);
}

int TCodeEditPrintPreview::PageCount() const {
    // Without a print object a single placeholder page is reported, which keeps the page clamps
    // with an upper bound of 1.
    return FCodeEditPrint ? FCodeEditPrint->PageCount() : 1;
}

int TCodeEditPrintPreview::HeightForWidth(int Width) const {
    // Without printer metrics a 100:141 portrait sheet is assumed, e.g. width 100 gives height
    // 141.
    if (!FCodeEditPrint) return MulDivRound(Width, 141, 100);
    TCodeEditPrinterInfo* I = FCodeEditPrint->PrinterInfo();
    return MulDivRound(Width, I->PhysicalHeight(), I->PhysicalWidth());
}

int TCodeEditPrintPreview::WidthForHeight(int Height) const {
    if (!FCodeEditPrint) return MulDivRound(Height, 100, 141);
    TCodeEditPrinterInfo* I = FCodeEditPrint->PrinterInfo();
    return MulDivRound(Height, I->PhysicalWidth(), I->PhysicalHeight());
}

int TCodeEditPrintPreview::Width100() const {
    if (!FCodeEditPrint) return 0;
    TCodeEditPrinterInfo* I = FCodeEditPrint->PrinterInfo();
    // The page's width on screen at 100%: printer pixels become inches through the printer's
    // resolution, then screen pixels, e.g. 4960 at 600 dpi and 96 ppi gives 794.
    return MulDivRound(I->PhysicalWidth(), ScreenPixelsPerInch, I->XPixPrInch());
}

int TCodeEditPrintPreview::Height100() const {
    if (!FCodeEditPrint) return 0;
    TCodeEditPrinterInfo* I = FCodeEditPrint->PrinterInfo();
    return MulDivRound(I->PhysicalHeight(), ScreenPixelsPerInch, I->YPixPrInch());
}

void TCodeEditPrintPreview::LayoutSheet() {
    if (!HandleAllocated() || !FCodeEditPrint) return;
    const TRect Client = GetClientRect();
    const int CW = Client.Width(), CH = Client.Height();
    TPoint Size;
    switch (FScaleMode) {
    // Fits the sheet inside the client area less Around, using the full height if the width it
    // implies fits; e.g. client 500x400 gives AW 474 and AH 374, so W = 265 and the sheet is
    // 265x374.
    case pscWholePage: {
        const int AW = CW - Around, AH = CH - Around;
        const int W = WidthForHeight(AH);
        Size = W < AW ? TPoint{W, AH} : TPoint{AW, HeightForWidth(AW)};
        break;
    }
    case pscPageWidth:
        Size = {CW - Around, HeightForWidth(CW - Around)};
        break;
    default:
        Size = {MulDivRound(Width100(), FScalePercent, 100), MulDivRound(Height100(), FScalePercent, 100)};
        break;
    }
    // A client smaller than Around gives negative sizes; they become 0, and Paint then skips the
    // page.
    FPageSize = {std::max(0, Size.X), std::max(0, Size.Y)};
    FVirtualSize = {FPageSize.X + Around, FPageSize.Y + Around};
    FVirtualOffset = {SheetMargin, SheetMargin};
    // A virtual area smaller than the client is centred in it, e.g. client 500 and virtual 291
    // give an offset of 12 + 104 = 116.
    if (FVirtualSize.X < CW) FVirtualOffset.X += (CW - FVirtualSize.X) / 2;
    if (FVirtualSize.Y < CH) FVirtualOffset.Y += (CH - FVirtualSize.Y) / 2;
    RefreshScrollBars();
    FScrollPosition = {0, 0};
}

void TCodeEditPrintPreview::RefreshScrollBars() {
    if (!HandleAllocated()) return;
    const TRect Client = GetClientRect();
    TScrollInfo Info;
    Info.fMask = SIF_ALL | SIF_DISABLENOSCROLL;
    // In whole-page mode the vertical bar counts pages from 1 to PageCount with a one-page thumb,
    // and the horizontal bar is hidden.
    if (FScaleMode == pscWholePage) {
        ShowScrollBar(Handle(), SB_HORZ, false);
        Info.nMin = 1;
        Info.nMax = FCodeEditPrint ? PageCount() : 1;
        Info.nPage = 1;
        Info.nPos = FCodeEditPrint ? FPageNumber : 1;
        SetScrollInfo(Handle(), SB_VERT, Info, true);
        return;
    }
    if (FScaleMode == pscPageWidth) {
        ShowScrollBar(Handle(), SB_HORZ, false);
    } else {
        ShowScrollBar(Handle(), SB_HORZ, true);
        Info.nMin = 0;
        Info.nMax = FVirtualSize.X;
        Info.nPage = UINT(std::max(0, Client.Width()));
        // FScrollPosition holds non-positive offsets that move the content left or up, so the bar
        // position is their negation.
        Info.nPos = -FScrollPosition.X;
        SetScrollInfo(Handle(), SB_HORZ, Info, true);
    }
    Info.nMin = 0;
    Info.nMax = FVirtualSize.Y;
    Info.nPage = UINT(std::max(0, Client.Height()));
    Info.nPos = -FScrollPosition.Y;
    SetScrollInfo(Handle(), SB_VERT, Info, true);
}

void TCodeEditPrintPreview::ScrollToX(int Value) {
    const int CW = GetClientRect().Width();
    // Clamps to the range from CW minus the virtual size up to 0, e.g. client 500 and virtual 800
    // allow -300..0; when the virtual area is narrower than the client, only 0 remains.
    Value = std::min(0, std::max(Value, CW - FVirtualSize.X));
    if (Value == FScrollPosition.X) return;
    FScrollPosition.X = Value;
    RefreshScrollBars();
    Invalidate();
}

void TCodeEditPrintPreview::ScrollToY(int Value) {
    const int CH = GetClientRect().Height();
    Value = std::min(0, std::max(Value, CH - FVirtualSize.Y));
    if (Value == FScrollPosition.Y) return;
    FScrollPosition.Y = Value;
    RefreshScrollBars();
    Invalidate();
}

void TCodeEditPrintPreview::SetScaleMode(TCodePreviewScale Value) {
    if (FScaleMode == Value) return;
    FScaleMode = Value;
    FScrollPosition = {0, 0};
    LayoutSheet();
    // OnScaleChange fires only when the mode actually changes here.
    if (OnScaleChange) OnScaleChange(this);
    Invalidate();
}

// Both branches leave the control in user-scaled mode. OnScaleChange is raised at the end either
// way, so a mode switch through SetScaleMode raises it twice.
void TCodeEditPrintPreview::SetScalePercent(int Value) {
    if (FScalePercent != Value) {
        FScaleMode = pscUserScaled;
        FScrollPosition = {0, 0};
        FScalePercent = Value;
        LayoutSheet();
        Invalidate();
    } else {
        SetScaleMode(pscUserScaled);
    }
    if (OnScaleChange) OnScaleChange(this);
}

void TCodeEditPrintPreview::SetPageBGColor(TColor Value) {
    if (FPageBG == Value) return;
    FPageBG = Value;
    Invalidate();
}

void TCodeEditPrintPreview::CreateWnd() {
    TCustomControl::CreateWnd();
    // What was set before the window existed (the print object, the scale) lays the sheet out
    // now that there is a client area to lay it out in.
    if (!ComponentState().Contains(csDesigning)) LayoutSheet();
}

void TCodeEditPrintPreview::Resize() {
    TCustomControl::Resize();
    // A designer shows the placeholder sheet, which has no layout to follow the size.
    if (ComponentState().Contains(csDesigning)) return;
    LayoutSheet();
    Invalidate();
}

// The page number is not clamped here; callers bound it when a print object exists. OnPreviewPage
// fires even when the page stays the same.
void TCodeEditPrintPreview::ChangePage(int Page) {
    FPageNumber = Page;
    if (OnPreviewPage) OnPreviewPage(this, FPageNumber);
    if (FScaleMode == pscWholePage) RefreshScrollBars();
    Invalidate();
}

void TCodeEditPrintPreview::FirstPage() {
    ChangePage(1);
}

void TCodeEditPrintPreview::LastPage() {
    ChangePage(FCodeEditPrint ? PageCount() : FPageNumber);
}

void TCodeEditPrintPreview::NextPage() {
    // Without a print object the page number is not bounded here; Paint then draws the placeholder
    // sheet anyway.
    ChangePage(FCodeEditPrint ? std::min(FPageNumber + 1, PageCount()) : FPageNumber + 1);
}

void TCodeEditPrintPreview::PreviousPage() {
    ChangePage(FCodeEditPrint ? std::max(FPageNumber - 1, 1) : FPageNumber - 1);
}

void TCodeEditPrintPreview::Print() {
    if (!FCodeEditPrint) return;
    FCodeEditPrint->Print();
    // Printing is followed by a repagination of the preview.
    UpdatePreview();
}

// Forces 100% user scaling while the print object repaginates against this control's canvas, then
// restores the earlier mode and, for user scaling, its percent. These setters raise OnScaleChange
// along the way.
void TCodeEditPrintPreview::UpdatePreview() {
    const int OldPercent = FScalePercent;
    const TCodePreviewScale OldMode = FScaleMode;
    SetScalePercent(100);
    if (FCodeEditPrint) FCodeEditPrint->UpdatePages(Canvas());
    // A shorter document than before: stay within its pages.
    if (FCodeEditPrint) FPageNumber = std::clamp(FPageNumber, 1, PageCount());
    LayoutSheet();
    Invalidate();
    SetScaleMode(OldMode);
    if (OldMode == pscUserScaled) SetScalePercent(OldPercent);
    if (OnPreviewPage) OnPreviewPage(this, FPageNumber);
}

TRect TCodeEditPrintPreview::SheetRect() const {
    const int Left = FVirtualOffset.X + FScrollPosition.X;
    // In whole-page mode the vertical position only records the page (1 - page), so it does not
    // move the sheet.
    const int Top = FVirtualOffset.Y + (FScaleMode == pscWholePage ? 0 : FScrollPosition.Y);
    return {Left, Top, Left + FPageSize.X, Top + FPageSize.Y};
}

void TCodeEditPrintPreview::Paint() {
    TCanvas* C = Canvas();
    C->Brush()->SetColor(Color());
    C->Brush()->SetStyle(bsSolid);
    C->Pen()->SetColor(clBlack);
    C->Pen()->SetWidth(1);
    C->Pen()->SetStyle(psSolid);
    const TRect Clip = C->ClipRect();
    if (Clip.Width() <= 0 || Clip.Height() <= 0) return;
    // A designer is shown the placeholder sheet, not the document.
    if (!FCodeEditPrint || ComponentState().Contains(csDesigning)) {
        C->FillRect(Clip);
        C->Brush()->SetColor(FPageBG);
        // The placeholder is a fixed small rectangle at the margin, independent of the layout.
        C->Rectangle(SheetMargin, SheetMargin, 42, 55);
        return;
    }
    const TRect Sheet = SheetRect();
    // Rectangle excludes its right and bottom edges, hence the +1. Excluding the sheet lets the
    // background fill leave it for the sheet's own drawing.
    C->ExcludeClipRect({Sheet.Left, Sheet.Top, Sheet.Right + 1, Sheet.Bottom + 1});
    C->FillRect(Clip);
    // Draws Shadow one-pixel lines, each offset 1 and then 2 pixels below and right of the sheet.
    for (int I = 1; I <= Shadow; ++I)
        C->Polyline({{Sheet.Left + I, Sheet.Bottom + I},
                     {Sheet.Right + I, Sheet.Bottom + I},
                     {Sheet.Right + I, Sheet.Top + I}});
    // Drops the exclusion, then limits drawing to the sheet so its border and fill stay inside it.
    C->SelectClipRect(nullptr);
    C->IntersectClipRect({Sheet.Left, Sheet.Top, Sheet.Right + 1, Sheet.Bottom + 1});
    C->Brush()->SetColor(FPageBG);
    C->Rectangle(Sheet.Left, Sheet.Top, Sheet.Right + 1, Sheet.Bottom + 1);
    C->SelectClipRect(nullptr);
    // The page: logical units are printer pixels, (0, 0) the printable area's corner.
    TCodeEditPrinterInfo* I = FCodeEditPrint->PrinterInfo();
    const int PW = I->PhysicalWidth(), PH = I->PhysicalHeight();
    if (PW <= 0 || PH <= 0 || FPageSize.X <= 0 || FPageSize.Y <= 0) return;
    // The gutters are scaled from printer pixels to sheet pixels, e.g. a LeftGutter of 100 of 4960
    // on a 794-pixel sheet gives 16.
    const TPoint Org{Sheet.Left + MulDivRound(I->LeftGutter(), FPageSize.X, PW),
                     Sheet.Top + MulDivRound(I->TopGutter(), FPageSize.Y, PH)};
    // Clamped again, since the page count may have changed since the page number was set.
    const int Page = std::clamp(FPageNumber, 1, PageCount());
    TScaledCanvas PageCanvas(C, {PW, PH}, {FPageSize.X, FPageSize.Y}, Org,
                             Rect(0, 0, I->PrintableWidth(), I->PrintableHeight()));
    // Fonts are sized with the printer's resolution, so their point sizes come out in the same
    // printer pixels as the logical coordinates.
    PageCanvas.Font()->SetPixelsPerInch(I->YPixPrInch());
    FCodeEditPrint->PrintToCanvas(&PageCanvas, Page);
}

void TCodeEditPrintPreview::WMScroll(TMessage& Message, bool Vertical) {
    const TWMScroll& M = static_cast<const TWMScroll&>(Message);
    const TRect Client = GetClientRect();
    // Here the bar steps through pages: line and page steps move one page, and the thumb position
    // is a page number because the bar's range is 1..PageCount.
    if (Vertical && FScaleMode == pscWholePage) {
        // Also without a print object: a hint must not outlive the drag that showed it.
        if (M.ScrollCode() == SB_ENDSCROLL) HideScrollHint();
        int Page = FPageNumber;
        if (FCodeEditPrint) {
            switch (M.ScrollCode()) {
            case SB_LINEUP:
            case SB_PAGEUP:
                Page = std::max(1, Page - 1);
                break;
            case SB_LINEDOWN:
            case SB_PAGEDOWN:
                Page = std::min(PageCount(), Page + 1);
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION: {
                TScrollInfo Info;
                Info.fMask = SIF_TRACKPOS;
                GetScrollInfo(Handle(), SB_VERT, Info);
                Page = std::clamp(Info.nTrackPos, 1, PageCount());
                if (FShowScrollHint)
                    ActivateScrollHint(this, Format(u"Page: %d", {Page}), Application->HintColor(), 10);
                break;
            }
            case SB_TOP:
                Page = 1;
                break;
            case SB_BOTTOM:
                Page = PageCount();
                break;
            default:
                break;
            }
        }
        // Keeps the non-positive convention (page 3 gives -2) for the vertical position, which
        // SheetRect ignores in this mode.
        FScrollPosition.Y = 1 - Page;
        ChangePage(Page);
        return;
    }
    // The horizontal bar is hidden in whole-page mode, so its messages are ignored.
    if (!Vertical && FScaleMode == pscWholePage) return;
    const int Extent = Vertical ? Client.Height() : Client.Width();
    const int Virtual = Vertical ? FVirtualSize.Y : FVirtualSize.X;
    const int Current = Vertical ? FScrollPosition.Y : FScrollPosition.X;
    int Target = Current;
    switch (M.ScrollCode()) {
    case SB_LINEUP:
        // A line step is a tenth of the client extent and a page step half of it, e.g. height 400
        // gives 40 and 200; up raises the non-positive position.
        Target = Current + Extent / 10;
        break;
    case SB_LINEDOWN:
        Target = Current - Extent / 10;
        break;
    case SB_PAGEUP:
        Target = Current + Extent / 2;
        break;
    case SB_PAGEDOWN:
        Target = Current - Extent / 2;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        TScrollInfo Info;
        Info.fMask = SIF_TRACKPOS;
        GetScrollInfo(Handle(), Vertical ? SB_VERT : SB_HORZ, Info);
        Target = -Info.nTrackPos;
        break;
    }
    case SB_TOP:
        Target = 0;
        break;
    case SB_BOTTOM:
        // This lies past the lower bound; ScrollToX and ScrollToY clamp it to the far end.
        Target = -Virtual;
        break;
    default:
        // Other codes, such as SB_ENDSCROLL, leave the position as it is.
        return;
    }
    if (Vertical)
        ScrollToY(Target);
    else
        ScrollToX(Target);
}

void TCodeEditPrintPreview::WMMouseWheel(TMessage& Message) {
    const TWMMouseWheel& M = static_cast<const TWMMouseWheel&>(Message);
    const bool Ctrl = (M.Keys() & MK_CONTROL) != 0;
    // Deltas add up, so that partial notches from fine wheels combine; each 120 units is one step,
    // and the remainder is kept, e.g. two deltas of 60 give one step.
    FWheelAccumulator += M.WheelDelta();
    while (std::abs(FWheelAccumulator) >= 120) {
        const bool Up = FWheelAccumulator > 0;
        FWheelAccumulator += Up ? -120 : 120;
        if (Up) {
            // With Ctrl the wheel turns pages while one is left in that direction; otherwise, or
            // at the first or last page, it scrolls 120 pixels.
            if (Ctrl && FPageNumber > 1)
                PreviousPage();
            else
                ScrollToY(FScrollPosition.Y + 120);
        } else {
            if (Ctrl && FPageNumber < PageCount())
                NextPage();
            else
                ScrollToY(FScrollPosition.Y - 120);
        }
    }
    // A result of 1 marks the wheel message as handled.
    Message.Result = 1;
}

void TCodeEditPrintPreview::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_HSCROLL:
        WMScroll(Message, false);
        return;
    case WM_VSCROLL:
        WMScroll(Message, true);
        return;
    case WM_MOUSEWHEEL:
        WMMouseWheel(Message);
        return;
    case WM_ERASEBKGND:
        Message.Result = 1; // every pixel is painted by Paint
        return;
    default:
        TCustomControl::Dispatch(Message);
    }
}
