/*
 * Declares the preview control, its three scale modes and the page event. The private points share
 * one frame: FPageSize is the sheet in screen pixels, and FVirtualSize adds the margins and
 * shadow. FVirtualOffset places the sheet in the client area, and FScrollPosition shifts it by
 * non-positive offsets.
 */
#pragma once
// The print preview control: one page of a print object on a sheet with a shadow, scaled to the
// whole window, its width or a percentage, paged with the scroll bar or Ctrl and the wheel.

#include "editor/CodeEditPrint.h"
#include "platform/gui/Controls.h"

// Fit the whole page, fit its width, or show a percentage of its 100% screen size.
DECLARE_ENUM(TCodePreviewScale, Byte, pscWholePage, pscPageWidth, pscUserScaled)
using TPreviewPageEvent = std::function<void(TObject* Sender, int PageNumber)>;

class TCodeEditPrintPreview : public TCustomControl {
    DECLARE_CLASS(TCodeEditPrintPreview, TCustomControl)
public:
    explicit TCodeEditPrintPreview(TComponent* AOwner);

    void UpdatePreview();
    void FirstPage();
    void LastPage();
    void NextPage();
    void PreviousPage();
    void Print();

    TCodeEditPrint* CodeEditPrint() const { return FCodeEditPrint; }
    void SetCodeEditPrint(TCodeEditPrint* Value);
    TCodePreviewScale ScaleMode() const { return FScaleMode; }
    void SetScaleMode(TCodePreviewScale Value);
    int ScalePercent() const { return FScalePercent; }
    void SetScalePercent(int Value);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);
    TColor PageBGColor() const { return FPageBG; }
    void SetPageBGColor(TColor Value);
    bool ShowScrollHint() const { return FShowScrollHint; }
    void SetShowScrollHint(bool Value) { FShowScrollHint = Value; }
    int PageNumber() const { return FPageNumber; }
    int PageCount() const;
    // The sheet on the screen: its rectangle in client coordinates.
    TRect SheetRect() const;

    TPreviewPageEvent OnPreviewPage;
    TNotifyEvent OnScaleChange;

protected:
    void Paint() override;
    void Resize() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Layout, scrolling and scroll-bar updates are virtual, so a subclass can change them.
    virtual void ScrollToX(int Value);
    virtual void ScrollToY(int Value);
    virtual void RefreshScrollBars();
    virtual void LayoutSheet();

private:
    static void Published(TPublisher<TCodeEditPrintPreview>& P);

    TBorderStyle FBorderStyle = Controls::bsSingle;
    TCodeEditPrint* FCodeEditPrint = nullptr;
    TCodePreviewScale FScaleMode = pscUserScaled;
    int FScalePercent = 100;
    TPoint FVirtualSize, FVirtualOffset, FPageSize, FScrollPosition;
    TColor FPageBG = clWhite;
    // One-based page number; it is bounded by PageCount only where a print object exists.
    int FPageNumber = 1;
    bool FShowScrollHint = true;
    // The wheel delta not yet used up as a 120-unit step; it may be negative.
    int FWheelAccumulator = 0;

    int HeightForWidth(int Width) const;
    int WidthForHeight(int Height) const;
    int Width100() const;
    int Height100() const;
    void ChangePage(int Page);
    void WMScroll(TMessage& Message, bool Vertical);
    void WMMouseWheel(TMessage& Message);
};
