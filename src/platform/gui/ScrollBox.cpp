/*
 * Keeps a scroll box's children in step with its two window scroll bars. Each TControlScrollBar
 * holds a range and a position in pixels and passes them to its bar of the box's window. A change
 * of position moves every child by the difference through TScrollBox::ScrollBy. The bars get their
 * values in Update, which runs once the window exists (CreateWnd) and on every resize. WM_HSCROLL
 * and WM_VSCROLL from the bars come back through Dispatch to ScrollMessage, which turns each
 * scroll code into a new position.
 */
#include "platform/gui/ScrollBox.h"

#include "platform/gui/ScrollBars.h"

#include <algorithm>

// The client extent along this bar doubles as the bar's page.
int TControlScrollBar::ClientExtent() const {
    return FBar == SB_VERT ? FControl->ClientHeight() : FControl->ClientWidth();
}

// The same test the bar itself makes: with a range of 200 and a client of 200 there is nothing to
// scroll, so the bar is hidden.
bool TControlScrollBar::IsScrollBarVisible() const {
    return FRange > ClientExtent();
}

void TControlScrollBar::SetRange(int Value) {
    // A negative range counts as 0. Update leaves the values alone until the window exists.
    FRange = std::max(0, Value);
    Update();
}

void TControlScrollBar::SetPosition(int Value) {
    // The highest position leaves the last client-extent pixels of the content in view. With a
    // range of 300 and a client of 200 the position stays within 0..100.
    const int Max = std::max(0, FRange - ClientExtent());
    Value = std::clamp(Value, 0, Max);
    if (Value == FPosition) return;
    // The children move against the position. Going from 0 to 40 gives a Delta of -40, so the
    // children move up by 40.
    const int Delta = FPosition - Value;
    FPosition = Value;
    if (FBar == SB_VERT)
        FControl->ScrollBy(0, Delta);
    else
        FControl->ScrollBy(Delta, 0);
    if (FControl->HandleAllocated()) SetScrollPos(FControl->WindowHandle(), FBar, FPosition, true);
}

void TControlScrollBar::Update() {
    if (!FControl->HandleAllocated()) return;
    TScrollInfo Info;
    Info.fMask = SIF_RANGE | SIF_PAGE;
    Info.nMin = 0;
    // The range covers FRange pixels (0..FRange - 1), and the page is the client extent. With a
    // range of 300 and a client of 200 the bar allows positions 0..100, the same limit SetPosition
    // uses.
    Info.nMax = FRange > 0 ? FRange - 1 : 0;
    Info.nPage = static_cast<UINT>(std::max(0, ClientExtent()));
    SetScrollInfo(FControl->WindowHandle(), FBar, Info, true);
    // The client may have grown: the position stays within what can be scrolled.
    const int Wanted = FPosition;
    // When the client grew, the position drops to the new highest one. The children then move back
    // by the difference, for example down 30 when the position falls from 100 to 70.
    FPosition = std::min(FPosition, std::max(0, FRange - ClientExtent()));
    if (Wanted != FPosition) {
        if (FBar == SB_VERT)
            FControl->ScrollBy(0, Wanted - FPosition);
        else
            FControl->ScrollBy(Wanted - FPosition, 0);
    }
    SetScrollPos(FControl->WindowHandle(), FBar, FPosition, true);
}

void TControlScrollBar::ScrollMessage(int Code) {
    // A page step is one client extent, at least 1 so that an empty client still moves.
    const int Page = std::max(1, ClientExtent());
    switch (Code) {
    case SB_LINEUP:
        SetPosition(FPosition - FIncrement);
        break;
    case SB_LINEDOWN:
        SetPosition(FPosition + FIncrement);
        break;
    case SB_PAGEUP:
        SetPosition(FPosition - Page);
        break;
    case SB_PAGEDOWN:
        SetPosition(FPosition + Page);
        break;
    case SB_THUMBTRACK:
    // The whole thumb position comes from SIF_TRACKPOS, because the position in the message's high
    // word is cut to 16 bits.
    case SB_THUMBPOSITION: {
        TScrollInfo Info;
        Info.fMask = SIF_TRACKPOS;
        if (GetScrollInfo(FControl->WindowHandle(), FBar, Info)) SetPosition(Info.nTrackPos);
        break;
    }
    case SB_TOP:
        SetPosition(0);
        break;
    case SB_BOTTOM:
        // FRange is beyond the highest position, so SetPosition clamps it to the end of the
        // content.
        SetPosition(FRange);
        break;
    default:
        break;
    }
}

// Margin is only stored and read back; no code here uses it.
void TControlScrollBar::Published(TPublisher<TControlScrollBar>& P) {
    P.Property(u"Range", &TControlScrollBar::Range, &TControlScrollBar::SetRange);
    P.Property(u"Increment", &TControlScrollBar::Increment, &TControlScrollBar::SetIncrement);
    P.Property(u"Margin", &TControlScrollBar::Margin, &TControlScrollBar::SetMargin);
    P.Property(u"Position", &TControlScrollBar::Position, &TControlScrollBar::SetPosition);
}

TScrollBox::TScrollBox(TComponent* AOwner)
    : TCustomControl(AOwner), FHorz(new TControlScrollBar(this, SB_HORZ)),
      FVert(new TControlScrollBar(this, SB_VERT)) {
    // A new box is 185 by 41 pixels and keeps its place.
    SetBounds(Left(), Top(), 185, 41);
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The client edge is a creation style set in CreateParams, so a box that already has a window
    // has to be created again.
    if (HandleAllocated()) RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.Style |= WS_HSCROLL | WS_VSCROLL;
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TScrollBox::CreateWnd() {
    TCustomControl::CreateWnd();
    // Update does nothing while there is no window, so a range set before that reaches the bars
    // here.
    FHorz->Update();
    FVert->Update();
}

void TScrollBox::Resize() {
    // Runs on every size change, because the page and the highest position depend on the client
    // extent.
    FHorz->Update();
    FVert->Update();
    TCustomControl::Resize();
}

void TScrollBox::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_VSCROLL || Message.Msg == WM_HSCROLL) {
        (Message.Msg == WM_VSCROLL ? FVert : FHorz)->ScrollMessage(LOWORD(Message.WParam));
        Message.Result = 0;
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TScrollBox::ScrollBy(int DeltaX, int DeltaY) {
    if (DeltaX == 0 && DeltaY == 0) return;
    // Alignment is held off while all the children move and is allowed again after them.
    DisableAlign();
    for (int I = 0; I < ControlCount(); ++I) {
        TControl* C = Controls(I);
        C->SetBounds(C->Left() + DeltaX, C->Top() + DeltaY, C->Width(), C->Height());
    }
    EnableAlign();
    Invalidate();
}

void TScrollBox::ScrollInView(TControl* Control) {
    if (!Control || Control->Parent() != this) return;
    auto Bring = [](TControlScrollBar* Bar, int Start, int Size, int Extent) {
        // The control starts above or left of the client, so the position drops by the amount it
        // sticks out.
        if (Start < 0)
            Bar->SetPosition(Bar->Position() + Start);
        else if (Start + Size > Extent)
            Bar->SetPosition(Bar->Position() + std::min(Start, Start + Size - Extent));
    };
    Bring(FVert.get(), Control->Top(), Control->Height(), ClientHeight());
    Bring(FHorz.get(), Control->Left(), Control->Width(), ClientWidth());
}

void TScrollBox::Published(TPublisher<TScrollBox>& P) {
    P.Property(u"BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle);
}
