/*
 * Implements Win32-style scroll bars in two forms: the bars a window draws in its non-client
 * margins, whose values live in the window's TWindowScrollBars, and the TScrollBar control, which
 * keeps its own TScrollBarData. Both share one path: LayoutScrollBar turns a rectangle and the
 * data into arrow, track and thumb rectangles; PaintScrollBar draws that layout; TScrollBarTracker
 * turns presses and moves into scroll messages through host callbacks that fetch the data, send
 * the scroll code and repaint. The SetScrollInfo family sends SB_CTL to the control and SB_HORZ or
 * SB_VERT to the window's data, then repaints or re-lays out the frame as little as the change
 * allows. Only one window bar is tracked at a time, in the global GTracking.
 */
#include "platform/gui/ScrollBarsPrivate.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/PressEnd.h"
#include "platform/gui/qt/ControlsQt.h"
#include "platform/gui/qt/GraphicsQt.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/StdCtrls.h"

// The values of a window's two bars (SB_HORZ, SB_VERT); they live with its window.
struct TWindowScrollBars {
    // Indexed by SB_HORZ (0) and SB_VERT (1), so the bar code picks its data directly.
    TScrollBarData Bars[2];
};

namespace {

// Arrows and pages repeat after this long, then at the faster rate.
constexpr int RepeatDelay = 350;
// Start arms the timer with RepeatDelay and each tick re-arms it with RepeatInterval: a held arrow
// steps at once, again after the delay, then at every interval.
constexpr int RepeatInterval = 50;
// The shortest thumb at 96 DPI.
constexpr int MinThumb = 8;

// Creates a window's bar data on first use. NonClientMargins is asked first so the data takes the
// visibility from the window style; if that still makes none, both bars start hidden. With Create
// false a window without data gives null.
TWindowScrollBars* BarsOf(TWinControl* C, bool Create = true) {
    TWindowPrivate* W = C ? C->WindowPrivate() : nullptr;
    if (!W) return nullptr;
    if (!W->ScrollBars && Create) {
        // NonClientMargins makes them from the window's style (WindowScrollBarSpace).
        (void)C->NonClientMargins();
        if (!W->ScrollBars) W->ScrollBars = std::make_shared<TWindowScrollBars>();
    }
    return W->ScrollBars.get();
}

// Only SB_HORZ and SB_VERT name a window bar; SB_CTL, SB_BOTH or an unknown window give null, and
// Control is written only on success.
TScrollBarData* BarOf(HWND Wnd, int Bar, TWinControl** Control = nullptr) {
    if (Bar != SB_HORZ && Bar != SB_VERT) return nullptr;
    TWinControl* C = FindControl(Wnd);
    TWindowScrollBars* S = BarsOf(C);
    if (!S) return nullptr;
    if (Control) *Control = C;
    return &S->Bars[Bar];
}

// The rectangle of a window's bar in window coordinates (empty while it is hidden).
TRect WindowBarRect(TWinControl* C, int Bar) {
    // The bars sit just outside the client area, in the non-client margin, and run only along the
    // client's edge, so the corner square where they meet belongs to neither.
    TWindowPrivate* W = C->WindowPrivate();
    if (!W || !W->ScrollBars || !W->ScrollBars->Bars[Bar].Visible) return {};
    const TRect Client = FromQt(W->ClientArea());
    if (Bar == SB_VERT) {
        const int Width = GetSystemMetrics(SM_CXVSCROLL);
        // Right-to-left layouts have it at the left (TWinControl::NonClientMargins).
        if (W->ExStyle & WS_EX_LEFTSCROLLBAR)
            return Rect(Client.Left - Width, Client.Top, Client.Left, Client.Bottom);
        return Rect(Client.Right, Client.Top, Client.Right + Width, Client.Bottom);
    }
    return Rect(Client.Left, Client.Bottom, Client.Right, Client.Bottom + GetSystemMetrics(SM_CYHSCROLL));
}

// A mirrored window (WS_EX_LAYOUTRTL) runs its horizontal bar mirrored: the start at the right.
TScrollBarLayout LayoutWindowBar(TWinControl* C, int Bar, const TRect& R, const TScrollBarData& D) {
    const TWindowPrivate* W = C->WindowPrivate();
    // Only a horizontal bar is mirrored; a vertical one runs top to bottom in either layout.
    return LayoutScrollBar(R, Bar == SB_VERT, D, Bar == SB_HORZ && W && (W->ExStyle & WS_EX_LAYOUTRTL));
}

void InvalidateBar(TWinControl* C, int Bar) {
    TWindowPrivate* W = C->WindowPrivate();
    const TRect R = WindowBarRect(C, Bar);
    // Hidden bars have an empty rectangle, so only a shown bar is repainted, without erasing.
    if (W && !IsRectEmpty(R)) W->Invalidate(QRegion(ToQt(R)), false);
}

// The shown bars of a window and the corner between them, in window coordinates.
QRegion ShownBars(TWinControl* C) {
    const QRect H = ToQt(WindowBarRect(C, SB_HORZ)), V = ToQt(WindowBarRect(C, SB_VERT));
    QRegion Bars = QRegion(H) + QRegion(V);
    // QRect(QPoint, QPoint) takes inclusive corners, so V's columns and H's rows together make the
    // corner square.
    if (!H.isEmpty() && !V.isEmpty()) Bars += QRect(QPoint(V.left(), H.top()), QPoint(V.right(), H.bottom()));
    return Bars;
}

TScrollBar* ScrollBarControl(HWND Wnd) {
    return dynamic_cast<TScrollBar*>(FindControl(Wnd));
}

// A two-colour checker for the track.
TBitmap* Dither(TColor A, TColor B) {
    // Two cached checkers: slot 0 for the track (A is clBtnHighlight), slot 1 for a held page.
    // Each is rebuilt only when its colours resolve to other RGB values, for instance after a
    // system colour change.
    static std::unique_ptr<TBitmap> Bitmaps[2];
    static TColorRef Colors[2][2];
    const int Slot = A == clBtnHighlight ? 0 : 1;
    const TColorRef CA = ColorToRGB(A), CB = ColorToRGB(B);
    if (!Bitmaps[Slot] || Colors[Slot][0] != CA || Colors[Slot][1] != CB) {
        Bitmaps[Slot] = std::make_unique<TBitmap>(8, 8);
        // Pixels where X + Y is odd take B, the rest A, so the 8 by 8 tile repeats seamlessly when
        // the brush is tiled.
        for (int Y = 0; Y < 8; ++Y)
            for (int X = 0; X < 8; ++X)
                Bitmaps[Slot]->Canvas()->SetPixels(X, Y, ((X + Y) & 1) ? TColor(CB) : TColor(CA));
        Colors[Slot][0] = CA;
        Colors[Slot][1] = CB;
    }
    return Bitmaps[Slot].get();
}

} // namespace

// ---- Layout and painting --------------------------------------------------------------------------

bool ScrollBarActive(const TScrollBarData& Data, bool WindowEnabled) {
    // Active means it can respond to presses: an enabled window, not disabled by
    // SIF_DISABLENOSCROLL, not both arrows disabled, and a range that can scroll.
    return WindowEnabled && !Data.NoScrollDisabled && Data.DisabledArrows != ESB_DISABLE_BOTH &&
           Data.CanScroll();
}

TScrollBarPart TScrollBarLayout::PartAt(const TPoint& Point) const {
    // The point is unmirrored first, so the rectangles are tested as laid out. Arrows win over the
    // rest; without a thumb the track reports nothing, and page 1 is the side before the thumb.
    const TPoint P = Unmirrored(Point);
    if (!PtInRect(Bounds, P)) return sbpNone;
    if (PtInRect(Arrow1, P)) return sbpArrow1;
    if (PtInRect(Arrow2, P)) return sbpArrow2;
    if (IsRectEmpty(Thumb)) return sbpNone;
    if (PtInRect(Thumb, P)) return sbpThumb;
    if (!PtInRect(Track, P)) return sbpNone;
    return (Vertical ? P.Y < Thumb.Top : P.X < Thumb.Left) ? sbpPage1 : sbpPage2;
}

TScrollBarLayout LayoutScrollBar(const TRect& B, bool Vertical, const TScrollBarData& D, bool Mirrored) {
    TScrollBarLayout L;
    L.Vertical = Vertical;
    L.Mirrored = Mirrored && !Vertical;
    L.Bounds = B;
    const int Length = Vertical ? B.Height() : B.Width();
    const int Thick = Vertical ? B.Width() : B.Height();
    // Arrows are square, and share a bar too short for two squares.
    const int Arrow = std::max(0, std::min(Thick, Length / 2));
    if (Vertical) {
        L.Arrow1 = Rect(B.Left, B.Top, B.Right, B.Top + Arrow);
        L.Arrow2 = Rect(B.Left, B.Bottom - Arrow, B.Right, B.Bottom);
        L.Track = Rect(B.Left, L.Arrow1.Bottom, B.Right, L.Arrow2.Top);
    } else {
        L.Arrow1 = Rect(B.Left, B.Top, B.Left + Arrow, B.Bottom);
        L.Arrow2 = Rect(B.Right - Arrow, B.Top, B.Right, B.Bottom);
        L.Track = Rect(L.Arrow1.Right, B.Top, L.Arrow2.Left, B.Bottom);
    }
    // A bar that cannot scroll or is disabled keeps arrows and track but no thumb, so PartAt
    // answers nothing on the track.
    if (!D.CanScroll() || D.NoScrollDisabled || D.DisabledArrows == ESB_DISABLE_BOTH) return L;
    const int TrackLen = L.TrackLength();
    // The thumb covers the page's share of the track, at least the scaled MinThumb; with no page
    // it is square. Min 0, Max 99, Page 10 on a 68-pixel track give 6.8, raised to 8 at 96 DPI.
    int ThumbLen = D.Page > 0 ? MulDiv(TrackLen, D.Page, D.Max - D.Min + 1) : Thick;
    ThumbLen = std::max(ThumbLen, ScaleFromDesign(MinThumb));
    // A thumb filling the track is left out, as if there were nothing to scroll.
    if (ThumbLen >= TrackLen) return L; // no room for a thumb
    const int Span = D.MaxPos() - D.Min;
    // While dragging, the thumb follows TrackPos rather than Pos; either is clamped, so an
    // out-of-range value still puts the thumb on the track.
    const int P = std::clamp(D.Tracking ? D.TrackPos : D.Pos, D.Min, D.MaxPos());
    // The thumb's start divides the free track in proportion to the position: with 60 free pixels,
    // Span 90 and P 45 it starts 30 pixels into the track.
    const int Start = L.TrackStart() + (Span > 0 ? MulDiv(P - D.Min, TrackLen - ThumbLen, Span) : 0);
    L.Thumb = Vertical ? Rect(B.Left, Start, B.Right, Start + ThumbLen)
                       : Rect(Start, B.Top, Start + ThumbLen, B.Bottom);
    return L;
}

int ScrollPosOfThumb(const TScrollBarLayout& L, const TScrollBarData& D, int ThumbStart) {
    // The inverse of the thumb placement in LayoutScrollBar: a thumb 30 pixels into 60 free pixels
    // with Span 90 gives Min + 45. Without free track the position is Min.
    const int Room = L.TrackLength() - L.ThumbLength();
    if (Room <= 0) return D.Min;
    const int Span = D.MaxPos() - D.Min;
    return D.Min + MulDiv(std::clamp(ThumbStart, 0, Room), Span, Room);
}

void PaintScrollBar(TCanvas* C, const TScrollBarLayout& L, const TScrollBarData& D, bool Enabled) {
    const bool Active = ScrollBarActive(D, Enabled);
    const Cardinal Kind1 = L.Vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT;
    const Cardinal Kind2 = L.Vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
    const int Mirror = C->MirrorWidth();
    // Mirror width Left + Right maps x to Left + Right - x, flipping the drawing within the bar's
    // own bounds; the scope exit restores the canvas's mirror width on every way out.
    if (L.Mirrored) C->SetMirrorWidth(L.Bounds.Left + L.Bounds.Right);
    TScopeExit Unmirror([&] {
        if (L.Mirrored) C->SetMirrorWidth(Mirror);
    });
    // A part outside what the canvas may draw on (a thumb's move repaints the track) is skipped.
    const TRect Clip = C->ClipRect();
    // DrawFrameControl gets R, a copy, so the layout's rectangles stay as they are.
    TRect R = L.Arrow1, Shown;
    if (IntersectRect(Shown, R, Clip))
        DrawFrameControl(C, R, DFC_SCROLL,
                         Kind1 | (D.Pressed == sbpArrow1 ? DFCS_PUSHED : 0) |
                             (!Active || (D.DisabledArrows & ESB_DISABLE_LTUP) ? DFCS_INACTIVE : 0));
    R = L.Arrow2;
    if (IntersectRect(Shown, R, Clip))
        DrawFrameControl(C, R, DFC_SCROLL,
                         Kind2 | (D.Pressed == sbpArrow2 ? DFCS_PUSHED : 0) |
                             (!Active || (D.DisabledArrows & ESB_DISABLE_RTDN) ? DFCS_INACTIVE : 0));
    // From here on the thumb is drawn over the dithered track; a darker checker shows the held
    // page part from the track's end to the thumb's edge.
    if (IsRectEmpty(L.Track)) return;
    C->Brush()->SetBitmap(Dither(clBtnHighlight, clBtnFace));
    C->FillRect(L.Track);
    if (!IsRectEmpty(L.Thumb) && (D.Pressed == sbpPage1 || D.Pressed == sbpPage2)) {
        // The page area held down shows dark.
        TRect Page = L.Track;
        if (D.Pressed == sbpPage1)
            (L.Vertical ? Page.Bottom : Page.Right) = L.Vertical ? L.Thumb.Top : L.Thumb.Left;
        else
            (L.Vertical ? Page.Top : Page.Left) = L.Vertical ? L.Thumb.Bottom : L.Thumb.Right;
        C->Brush()->SetBitmap(Dither(cl3DDkShadow, clBtnShadow));
        C->FillRect(Page);
    }
    // The pattern is dropped before the thumb, so this canvas's next fill is solid again.
    C->Brush()->SetBitmap(nullptr);
    C->Brush()->SetStyle(bsSolid);
    if (!IsRectEmpty(L.Thumb)) {
        R = L.Thumb;
        DrawFrameControl(C, R, DFC_BUTTON, DFCS_BUTTONPUSH);
    }
}

// ---- Tracking -------------------------------------------------------------------------------------

TScrollBarTracker::TScrollBarTracker(THost AHost) : FHost(std::move(AHost)) {}

// Deallocating the window also ends its timer, so no tick reaches a tracker that no longer exists.
TScrollBarTracker::~TScrollBarTracker() {
    // The window and its timer go, also when this runs inside the timer's own tick.
    if (FTimerWindow) DeallocateHWnd(FTimerWindow);
}

bool TScrollBarTracker::Start(const TPoint& P) {
    TScrollBarData* D = nullptr;
    TScrollBarLayout L;
    // A press is refused while one is running, when the host has no bar, off every part, or on a
    // disabled arrow.
    if (Active() || !FHost.Get(D, L)) return false;
    const TScrollBarPart Part = L.PartAt(P);
    if (Part == sbpNone) return false;
    if ((Part == sbpArrow1 && (D->DisabledArrows & ESB_DISABLE_LTUP)) ||
        (Part == sbpArrow2 && (D->DisabledArrows & ESB_DISABLE_RTDN)))
        return false;
    FPart = Part;
    FPoint = P;
    D->Pressed = Part;
    if (Part == sbpThumb) {
        // FGrab is the pointer's offset into the thumb, so during the drag the same point of the
        // thumb stays under the pointer instead of the thumb's start jumping to it.
        FGrab = L.Along(P) - (L.Vertical ? L.Thumb.Top : L.Thumb.Left);
        D->Tracking = true;
        D->TrackPos = D->Pos;
        FHost.Invalidate();
        // Dragging starts from Pos, and the first SB_THUMBTRACK goes out at once so the owner
        // knows tracking began.
        FHost.Scroll(SB_THUMBTRACK, D->TrackPos);
        return true;
    }
    FHost.Invalidate();
    // The timer window is made once and kept for later presses; its ticks step only while a press
    // is on.
    if (!FTimerWindow) {
        FTimerWindow = AllocateHWnd([this](TMessage& Message) {
            if (Message.Msg != WM_TIMER) return;
            GuiBarrier(nullptr, [this] {
                // Re-arming on each tick with the shorter interval switches from the first delay
                // to the repeat rate.
                SetTimer(FTimerWindow, 1, RepeatInterval);
                Step();
            });
        });
    }
    SetTimer(FTimerWindow, 1, RepeatDelay);
    // The press acts at once; the timer only repeats it.
    Step();
    return true;
}

void TScrollBarTracker::Step() {
    TScrollBarData* D = nullptr;
    TScrollBarLayout L;
    if (!Active()) return;
    if (!FHost.Get(D, L)) {
        // The bar went away under the press (hidden or its window gone), so the press ends as
        // cancelled.
        Cancel();
        return;
    }
    // An arrow repeats while the pointer is on it; a page area until the thumb reaches the pointer.
    if (L.PartAt(FPoint) != FPart) return;
    // Maps each part to its scroll code in the order none, arrow 1, page 1, thumb, page 2, arrow
    // 2; the thumb never steps.
    static const int Codes[] = {0, SB_LINEUP, SB_PAGEUP, 0, SB_PAGEDOWN, SB_LINEDOWN};
    FHost.Scroll(Codes[FPart], 0);
}

void TScrollBarTracker::Move(const TPoint& P) {
    if (!Active()) return;
    FPoint = P;
    TScrollBarData* D = nullptr;
    TScrollBarLayout L;
    if (!FHost.Get(D, L)) {
        Cancel();
        return;
    }
    if (FPart == sbpThumb) {
        // The pointer's position minus the grab offset and the track's start gives the thumb's
        // start, turned back into a position; an unchanged position sends nothing.
        const int Pos = ScrollPosOfThumb(L, *D, L.Along(P) - FGrab - L.TrackStart());
        if (Pos == D->TrackPos) return;
        D->TrackPos = Pos;
        FHost.Invalidate();
        FHost.Scroll(SB_THUMBTRACK, Pos);
        return;
    }
    // An arrow or page shows pressed only while the pointer stays on it; moving back onto it shows
    // it pressed again, and Step repeats again.
    const int Shown = L.PartAt(P) == FPart ? FPart : sbpNone;
    if (D->Pressed != Shown) {
        D->Pressed = Shown;
        FHost.Invalidate();
    }
}

void TScrollBarTracker::Release() {
    Finish(true);
}

void TScrollBarTracker::Cancel() {
    Finish(false);
}

void TScrollBarTracker::Finish(bool Final) {
    if (!Active()) return;
    const TScrollBarPart Part = FPart;
    // The part is cleared and the timer stopped before any host call, so the scroll handlers below
    // already find the press over.
    FPart = sbpNone;
    if (FTimerWindow) KillTimer(FTimerWindow, 1);
    TScrollBarData* D = nullptr;
    TScrollBarLayout L;
    if (!FHost.Get(D, L)) return;
    // The final position goes out while the track position still counts.
    if (Part == sbpThumb && Final) {
        FHost.Scroll(SB_THUMBPOSITION, D->TrackPos);
        // That handler may hide the bar or destroy its window, so the data is fetched again before
        // it is touched.
        if (!FHost.Get(D, L)) return;
    }
    D->Tracking = false;
    D->Pressed = sbpNone;
    FHost.Invalidate();
    // SB_ENDSCROLL comes last, after Tracking is cleared, so its handlers see the track position
    // equal to Pos.
    FHost.Scroll(SB_ENDSCROLL, 0);
}

// ---- Window bars ----------------------------------------------------------------------------------

TPoint WindowScrollBarSpace(const TWinControl* Control, Cardinal Style) {
    // The first call makes the window's bar data from the style; after that visibility comes from
    // the data, which ShowScrollBar and SetScrollInfo change, not from the style. Without private
    // data the style alone decides.
    TWindowPrivate* W = Control->WindowPrivate();
    if (W && !W->ScrollBars) {
        auto S = std::make_shared<TWindowScrollBars>();
        S->Bars[SB_HORZ].Visible = Style & WS_HSCROLL;
        S->Bars[SB_VERT].Visible = Style & WS_VSCROLL;
        W->ScrollBars = std::move(S);
    }
    const bool H = W ? W->ScrollBars->Bars[SB_HORZ].Visible : (Style & WS_HSCROLL) != 0;
    const bool V = W ? W->ScrollBars->Bars[SB_VERT].Visible : (Style & WS_VSCROLL) != 0;
    // The space is given as x for the vertical bar's width and y for the horizontal bar's height,
    // 0 for a hidden bar.
    return {V ? GetSystemMetrics(SM_CXVSCROLL) : 0, H ? GetSystemMetrics(SM_CYHSCROLL) : 0};
}

void PaintWindowScrollBars(TWinControl* Control) {
    TWindowPrivate* W = Control->WindowPrivate();
    // Drawing goes into the window's buffer; a window without bar data or a buffer has nothing to
    // draw on.
    if (!W || !W->ScrollBars || W->Buffer.isNull()) return;
    const TRect H = WindowBarRect(Control, SB_HORZ), V = WindowBarRect(Control, SB_VERT);
    // The corner between two bars.
    const TRect Corner = IsRectEmpty(H) || IsRectEmpty(V) ? TRect{} : Rect(V.Left, H.Top, V.Right, H.Bottom);
    // Within a paint cycle, what lies outside the painted area stays as it is: a paint that leaves
    // the bars out costs no canvas.
    const QRegion& Painted = W->PaintRegion;
    auto Wanted = [&](const TRect& R) {
        // An empty paint region stands for the whole window, so every shown part is wanted.
        return !IsRectEmpty(R) && (Painted.isEmpty() || Painted.intersects(ToQt(R)));
    };
    if (!Wanted(H) && !Wanted(V) && !Wanted(Corner)) return;
    TCanvas Canvas;
    TScopeExit Release([&] { ReleaseCanvas(&Canvas); });
    for (int Bar : {SB_HORZ, SB_VERT}) {
        const TRect R = Bar == SB_VERT ? V : H;
        if (!Wanted(R)) continue;
        // Each bar drawn within what is painted of it.
        const TRect Box = FromQt(Painted.isEmpty() ? ToQt(R) : Painted.intersected(ToQt(R)).boundingRect());
        BindCanvas(&Canvas, &W->Buffer, {}, &Box);
        PaintScrollBar(&Canvas, LayoutWindowBar(Control, Bar, R, W->ScrollBars->Bars[Bar]),
                       W->ScrollBars->Bars[Bar], Control->Enabled());
    }
    if (!Wanted(Corner)) return;
    BindCanvas(&Canvas, &W->Buffer);
    Canvas.Brush()->SetColor(clBtnFace);
    Canvas.FillRect(Corner);
}

int WindowScrollBarHitTest(TWinControl* Control, const TPoint& WindowPoint) {
    if (PtInRect(WindowBarRect(Control, SB_VERT), WindowPoint)) return HTVSCROLL;
    if (PtInRect(WindowBarRect(Control, SB_HORZ), WindowPoint)) return HTHSCROLL;
    return HTNOWHERE;
}

namespace {

struct TWindowTracking {
    HWND Wnd = 0;
    int Bar = SB_VERT;
    std::unique_ptr<TScrollBarTracker> Tracker;
};
// One tracked window bar for the whole process: a second press is ignored while this holds a
// tracker.
TWindowTracking GTracking;

// Screen to window coordinates: from the client origin, the left and top margins lead back to the
// window's own corner, where the bar rectangles are measured.
TPoint WindowPointOf(TWinControl* C, const TPoint& Screen) {
    const TPoint Origin = C->ClientOrigin();
    const TRect& M = C->WindowPrivate()->Margins;
    return {Screen.X - Origin.X + M.Left, Screen.Y - Origin.Y + M.Top};
}

} // namespace

void StartWindowScrollBarTracking(TWinControl* Control, int HitTest, const TPoint& Screen) {
    // Any hit code but HTVSCROLL is taken as the horizontal bar below.
    if (GTracking.Tracker || !Control->HandleAllocated() || !Control->Enabled()) return;
    const int Bar = HitTest == HTVSCROLL ? SB_VERT : SB_HORZ;
    const HWND Wnd = Control->WindowHandle();
    TScrollBarTracker::THost Host;
    // The host keeps the handle, not the control, and looks the control up on each call, so a
    // window destroyed during the press makes Get fail and the press cancels.
    Host.Get = [Wnd, Bar](TScrollBarData*& D, TScrollBarLayout& L) {
        TWinControl* C = nullptr;
        D = BarOf(Wnd, Bar, &C);
        if (!D || !D->Visible) return false;
        L = LayoutWindowBar(C, Bar, WindowBarRect(C, Bar), *D);
        return true;
    };
    Host.Scroll = [Wnd, Bar](int Code, int Pos) {
        // The position is packed into the message's 16-bit high word; a handler that needs the
        // whole value reads SIF_TRACKPOS.
        SendMessage(Wnd, Bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(Code, Pos), 0);
    };
    Host.Invalidate = [Wnd, Bar] {
        if (TWinControl* C = FindControl(Wnd)) InvalidateBar(C, Bar);
    };
    auto Tracker = std::make_unique<TScrollBarTracker>(std::move(Host));
    TScrollBarData* D = BarOf(Wnd, Bar);
    // The tracker is built first and simply dropped when the bar cannot scroll.
    if (!D || !ScrollBarActive(*D, true)) return;
    GTracking.Wnd = Wnd;
    GTracking.Bar = Bar;
    GTracking.Tracker = std::move(Tracker);
    if (!GTracking.Tracker->Start(WindowPointOf(Control, Screen))) GTracking.Tracker.reset();
}

bool WindowScrollBarTracking() {
    return GTracking.Tracker != nullptr;
}

bool WindowScrollBarMouse(int Type, const TPoint& Screen) {
    if (!GTracking.Tracker) return false;
    TWinControl* C = FindControl(GTracking.Wnd);
    // The window is gone or the press ended otherwise: the tracker is moved out before Cancel, so
    // a message sent while cancelling finds no tracking, and the call reports the mouse as not
    // taken.
    if (!C || !GTracking.Tracker->Active()) {
        auto Done = std::move(GTracking.Tracker);
        if (Done) Done->Cancel();
        return false;
    }
    // Type 0 is a move; any other type ends the press, after a last move so its position counts.
    if (Type == 0) {
        GTracking.Tracker->Move(WindowPointOf(C, Screen));
        return true;
    }
    GTracking.Tracker->Move(WindowPointOf(C, Screen));
    // The tracker leaves before its last messages run, so that their handlers see it gone.
    auto Done = std::move(GTracking.Tracker);
    Done->Release();
    return true;
}

void TWindowPrivate::ScrollBarsChanged() {
    // A shown or hidden bar changes the non-client margins; the WM_SIZE with the new client size
    // lets the window lay itself out for its new client area.
    Control->NonClientChanged();
    const TRect C = Control->ClientRect();
    Control->Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(C.Width(), C.Height()));
}

// ---- The calls ------------------------------------------------------------------------------------

namespace {

void ShowBar(TScrollBarData& D, bool Show, bool& Changed) {
    if (D.Visible == Show) return;
    D.Visible = Show;
    Changed = true;
}

// A shown or hidden bar needs the whole frame redone; otherwise at most this bar is repainted.
void Finish(TWinControl* C, int Bar, bool FrameChanged, bool Redraw) {
    if (FrameChanged)
        C->WindowPrivate()->ScrollBarsChanged();
    else if (Redraw)
        InvalidateBar(C, Bar);
}

} // namespace

int SetScrollInfo(HWND Wnd, int Bar, const TScrollInfo& Info, bool Redraw) {
    if (Bar == SB_CTL) {
        TScrollBar* S = ScrollBarControl(Wnd);
        if (!S) return 0;
        return S->ApplyScrollInfo(Info);
    }
    TWinControl* C = nullptr;
    TScrollBarData* D = BarOf(Wnd, Bar, &C);
    if (!D) return 0;
    const TScrollBarData Old = *D;
    if (Info.fMask & SIF_RANGE) {
        D->Min = Info.nMin;
        // A maximum below the minimum is raised to it, so nMin 10 with nMax 5 gives the range 10
        // to 10.
        D->Max = std::max(Info.nMin, Info.nMax);
    }
    // An nPage beyond INT32_MAX is capped before the cast; then the page stays within the range's
    // length, so Min 0, Max 99 and nPage 150 give Page 100.
    if (Info.fMask & SIF_PAGE) D->Page = static_cast<int>(std::min<UINT>(Info.nPage, INT32_MAX));
    D->Page = std::clamp(D->Page, 0, D->Max - D->Min + 1);
    if (Info.fMask & SIF_POS) D->Pos = Info.nPos;
    D->Pos = D->Clamp(D->Pos);
    bool FrameChanged = false;
    // Visibility is decided only when range or page change, so setting just the position never
    // shows or hides a bar.
    if (Info.fMask & (SIF_RANGE | SIF_PAGE)) {
        if (D->CanScroll()) {
            ShowBar(*D, true, FrameChanged);
            D->NoScrollDisabled = false;
        } else if (Info.fMask & SIF_DISABLENOSCROLL) {
            // With SIF_DISABLENOSCROLL a bar that cannot scroll stays as shown and draws disabled;
            // a hidden bar stays hidden and unmarked.
            D->NoScrollDisabled = D->Visible;
        } else {
            ShowBar(*D, false, FrameChanged);
        }
    }
    const bool Moved = Old.Pos != D->Pos;
    const bool Changed = Old.Min != D->Min || Old.Max != D->Max || Old.Page != D->Page ||
                         Old.NoScrollDisabled != D->NoScrollDisabled;
    const int Pos = D->Pos;
    // A plain position change with redraw gets the narrow repaint; any other change goes through
    // Finish below.
    if (!FrameChanged && Redraw && Moved && !Changed) {
        // Only the thumb moved: where it was and where it is are painted again; the rest of the
        // track looks the same, unless a page part held down shows dark up to the thumb.
        const TRect Bounds = WindowBarRect(C, Bar);
        const TScrollBarLayout Was = LayoutWindowBar(C, Bar, Bounds, Old);
        const TScrollBarLayout Now = LayoutWindowBar(C, Bar, Bounds, *D);
        const bool PageHeld = D->Pressed == sbpPage1 || D->Pressed == sbpPage2;
        // A long range moves the thumb by less than a pixel most of the time: then the bar looks
        // the same and nothing is painted.
        const QRegion Area = PageHeld || IsRectEmpty(Was.Thumb) || IsRectEmpty(Now.Thumb)
                                 ? QRegion(ToQt(Now.Shown(Now.Track)))
                             : Was.Thumb == Now.Thumb
                                 ? QRegion()
                                 : QRegion(ToQt(Was.Shown(Was.Thumb))) + QRegion(ToQt(Now.Shown(Now.Thumb)));
        if (!Area.isEmpty()) C->WindowPrivate()->Invalidate(Area, false);
        return Pos;
    }
    // Returns the clamped new position, which may differ from nPos.
    Finish(C, Bar, FrameChanged, Redraw && (Changed || Moved));
    return Pos;
}

bool GetScrollInfo(HWND Wnd, int Bar, TScrollInfo& Info) {
    if (Bar == SB_CTL) {
        TScrollBar* S = ScrollBarControl(Wnd);
        if (!S) return false;
        S->FillScrollInfo(Info);
        return true;
    }
    TScrollBarData* D = BarOf(Wnd, Bar);
    if (!D) return false;
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = D->Min;
        Info.nMax = D->Max;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(D->Page);
    if (Info.fMask & SIF_POS) Info.nPos = D->Pos;
    // Outside a drag the track position reads as Pos, so a handler may always ask for it.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = D->Tracking ? D->TrackPos : D->Pos;
    return true;
}

int SetScrollPos(HWND Wnd, int Bar, int Pos, bool Redraw) {
    TScrollInfo Info;
    Info.fMask = SIF_POS;
    if (!GetScrollInfo(Wnd, Bar, Info)) return 0;
    // The position before the change is returned, as read back through GetScrollInfo.
    const int Old = Info.nPos;
    Info.nPos = Pos;
    SetScrollInfo(Wnd, Bar, Info, Redraw);
    return Old;
}

int GetScrollPos(HWND Wnd, int Bar) {
    TScrollInfo Info;
    Info.fMask = SIF_POS;
    return GetScrollInfo(Wnd, Bar, Info) ? Info.nPos : 0;
}

bool SetScrollRange(HWND Wnd, int Bar, int Min, int Max, bool Redraw) {
    TScrollInfo Info;
    Info.fMask = SIF_RANGE;
    Info.nMin = Min;
    Info.nMax = Max;
    // Existence is checked here because SetScrollInfo returns a position, which cannot tell a
    // missing bar from a position of 0.
    if (Bar == SB_CTL ? !ScrollBarControl(Wnd) : !BarOf(Wnd, Bar)) return false;
    SetScrollInfo(Wnd, Bar, Info, Redraw);
    return true;
}

bool GetScrollRange(HWND Wnd, int Bar, int& Min, int& Max) {
    TScrollInfo Info;
    Info.fMask = SIF_RANGE;
    if (!GetScrollInfo(Wnd, Bar, Info)) return false;
    Min = Info.nMin;
    Max = Info.nMax;
    return true;
}

bool ShowScrollBar(HWND Wnd, int Bar, bool Show) {
    if (Bar == SB_CTL) {
        TScrollBar* S = ScrollBarControl(Wnd);
        if (!S) return false;
        S->SetVisible(Show);
        return true;
    }
    TWinControl* C = FindControl(Wnd);
    TWindowScrollBars* S = BarsOf(C);
    if (!S) return false;
    bool Changed = false;
    // SB_BOTH applies to both bars; the frame is redone only if either actually changed
    // visibility.
    for (int B : {SB_HORZ, SB_VERT})
        if (Bar == B || Bar == SB_BOTH) ShowBar(S->Bars[B], Show, Changed);
    if (Changed) C->WindowPrivate()->ScrollBarsChanged();
    return true;
}

void InvalidateAllButScrollBars(HWND Wnd, bool Erase) {
    TWinControl* C = FindControl(Wnd);
    if (TWindowPrivate* W = C ? C->WindowPrivate() : nullptr)
        W->Invalidate(QRegion(0, 0, C->Width(), C->Height()) - ShownBars(C), Erase);
}

void InvalidateScrollBars(HWND Wnd) {
    TWinControl* C = FindControl(Wnd);
    if (TWindowPrivate* W = C ? C->WindowPrivate() : nullptr) W->Invalidate(ShownBars(C), false);
}

bool EnableScrollBar(HWND Wnd, int Bar, UINT Arrows) {
    // Only the two arrow bits are kept, so ESB_DISABLE_BOTH is the most that can be set.
    Arrows &= ESB_DISABLE_BOTH;
    if (Bar == SB_CTL) {
        TScrollBar* S = ScrollBarControl(Wnd);
        if (!S) return false;
        return S->ApplyDisabledArrows(Arrows);
    }
    TWinControl* C = FindControl(Wnd);
    TWindowScrollBars* S = BarsOf(C);
    if (!S) return false;
    bool Changed = false;
    for (int B : {SB_HORZ, SB_VERT}) {
        if (Bar != B && Bar != SB_BOTH) continue;
        if (S->Bars[B].DisabledArrows == Arrows) continue;
        S->Bars[B].DisabledArrows = Arrows;
        Changed = true;
        // Disabled arrows change only how the bar looks, not its size, so the bar alone is
        // repainted; the result tells whether any bar changed.
        InvalidateBar(C, B);
    }
    return Changed;
}

// ---- TScrollBar -----------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* AOwner)
    : TCustomControl(AOwner), FData(std::make_unique<TScrollBarData>()) {
    FData->Visible = true;
    // A quick second press is a press.
    FControlStyle.Exclude(csDoubleClicks);
    // In a form being built the bar is as thick as the system's at the form's design DPI, so
    // that the form's scaling brings it to the screen's.
    SetBounds(0, 0, 121, MulDiv(GetSystemMetrics(SM_CYHSCROLL), LengthsPixelsPerInch(), ScreenPixelsPerInch));
    SetTabStop(true);
}

TScrollBar::~TScrollBar() {
    // The tracker, whose host callbacks use this bar and FData, goes first while both still exist.
    FTracker.reset();
}

void TScrollBar::Published(TPublisher<TScrollBar>& P) {
    P.Property(u"TabStop", &TScrollBar::TabStop, &TScrollBar::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"Kind", &TScrollBar::Kind, &TScrollBar::SetKind).Default(sbHorizontal);
    P.Property(u"LargeChange", &TScrollBar::LargeChange, &TScrollBar::SetLargeChange).Default(1);
    P.Property(u"Max", &TScrollBar::Max, &TScrollBar::SetMax).Default(100);
    P.Property(u"Min", &TScrollBar::Min, &TScrollBar::SetMin).Default(0);
    P.Property(u"PageSize", &TScrollBar::PageSize, &TScrollBar::SetPageSize).Default(0);
    P.Property(u"Position", &TScrollBar::Position, &TScrollBar::SetPosition).Default(0);
    P.Property(u"SmallChange", &TScrollBar::SmallChange, &TScrollBar::SetSmallChange).Default(1);
    P.Property(u"OnChange", &TScrollBar::OnChange);
    P.Property(u"OnScroll", &TScrollBar::OnScroll);
}

int TScrollBar::Min() const {
    return FData->Min;
}

int TScrollBar::Max() const {
    return FData->Max;
}

int TScrollBar::Position() const {
    return FData->Pos;
}

int TScrollBar::PageSize() const {
    return FData->Page;
}

void TScrollBar::SetParams(int APosition, int AMin, int AMax) {
    // Max below Min is refused before anything changes; the page is then kept within the range and
    // the position clamped, and OnChange fires only if the position moved.
    if (AMax < AMin) throw EInvalidOperation(u"Scroll bar property out of range");
    FData->Min = AMin;
    FData->Max = AMax;
    FData->Page = std::clamp(FData->Page, 0, AMax - AMin + 1);
    const int NewPos = FData->Clamp(APosition);
    const bool Moved = NewPos != FData->Pos;
    FData->Pos = NewPos;
    Invalidate();
    if (Moved) Change();
}

void TScrollBar::SetPageSize(int Value) {
    Value = std::clamp(Value, 0, FData->Max - FData->Min + 1);
    if (Value == FData->Page) return;
    FData->Page = Value;
    // SetParams re-clamps the position against the new page, since a larger page can lower the
    // highest position.
    SetParams(FData->Pos, FData->Min, FData->Max);
    Invalidate();
}

void TScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value) return;
    FKind = Value;
    // A changed kind swaps width and height so the bar turns; while loading, the stored bounds
    // already belong to the stored kind.
    if (!ComponentState().Contains(csLoading)) SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TScrollBar::Change() {
    if (OnChange) OnChange(this);
}

void TScrollBar::Scroll(TScrollCode ScrollCode, int& ScrollPos) {
    if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBar::SendScroll(int Code, int Pos) {
    Perform(FKind == sbHorizontal ? CN_HSCROLL : CN_VSCROLL, MAKEWPARAM(Code, Pos),
            static_cast<LPARAM>(WindowHandle()));
}

void TScrollBar::CNScroll(TWMScroll& Message) {
    const int Code = Message.ScrollCode();
    int NewPos = FData->Pos;
    switch (Code) {
    case SB_LINEUP:
        NewPos -= FSmallChange;
        break;
    case SB_LINEDOWN:
        NewPos += FSmallChange;
        break;
    case SB_PAGEUP:
        NewPos -= FLargeChange;
        break;
    case SB_PAGEDOWN:
        NewPos += FLargeChange;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The whole position, not the message's 16 bits.
        NewPos = FData->Tracking ? FData->TrackPos : FData->Pos;
        break;
    case SB_TOP:
        NewPos = FData->Min;
        break;
    case SB_BOTTOM:
        NewPos = FData->Max;
        break;
    default:
        break;
    }
    NewPos = FData->Clamp(NewPos);
    // OnScroll may change NewPos through its reference before the position is set; codes past
    // SB_ENDSCROLL reach it as scEndScroll.
    Scroll(static_cast<TScrollCode>(std::min(Code, static_cast<int>(scEndScroll))), NewPos);
    SetPosition(NewPos);
    Message.Result = 0;
}

void TScrollBar::Dispatch(TMessage& Message) {
    if (Message.Msg == CN_HSCROLL || Message.Msg == CN_VSCROLL)
        return Crack(Message, this, &TScrollBar::CNScroll);
    TCustomControl::Dispatch(Message);
}

void TScrollBar::Paint() {
    PaintScrollBar(Canvas(), LayoutScrollBar(ClientRect(), FKind == sbVertical, *FData), *FData, Enabled());
    if (Focused()) {
        // The focus mark is drawn 3 pixels inside the thumb; without a thumb no focus is shown.
        TRect Thumb = LayoutScrollBar(ClientRect(), FKind == sbVertical, *FData).Thumb;
        if (!IsRectEmpty(Thumb)) {
            InflateRect(Thumb, -3, -3);
            Canvas()->DrawFocusRect(Thumb);
        }
    }
}

void TScrollBar::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Asking for the arrow keys keeps dialog navigation from taking them, so they reach WMKeyDown
    // as scroll steps.
    Message.Result = DLGC_WANTARROWS;
}

namespace {

// Up and Left both step back, Down and Right forward; -1 marks a key that does not scroll.
int ScrollCodeOfKey(Word Key) {
    switch (Key) {
    case VK_UP:
    case VK_LEFT:
        return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
        return SB_LINEDOWN;
    case VK_PRIOR:
        return SB_PAGEUP;
    case VK_NEXT:
        return SB_PAGEDOWN;
    case VK_HOME:
        return SB_TOP;
    case VK_END:
        return SB_BOTTOM;
    default:
        return -1;
    }
}

} // namespace

void TScrollBar::WMKeyDown(TWMKeyDown& Message) {
    if (DoKeyDown(Message)) return;
    const int Code = ScrollCodeOfKey(Message.CharCode());
    if (Code < 0 || !Enabled()) return DefaultHandler(Message);
    // Keys scroll like the mouse: the code goes through the same CNScroll path, with the current
    // position.
    SendScroll(Code, FData->Pos);
}

void TScrollBar::WMKeyUp(TWMKeyUp& Message) {
    if (DoKeyUp(Message)) return;
    // The key's release ends the scrolling, as the mouse button's does.
    if (ScrollCodeOfKey(Message.CharCode()) >= 0 && Enabled()) {
        SendScroll(SB_ENDSCROLL, FData->Pos);
        return;
    }
    DefaultHandler(Message);
}

void TScrollBar::WMLButtonDown(TWMMouse& Message) {
    // A click on a tab stop takes the focus before scrolling starts.
    if (TabStop() && CanFocus() && !Focused()) SetFocus();
    // The tracker is made on the first press and kept; its callbacks use this bar's data and
    // layout directly.
    if (!FTracker) {
        TScrollBarTracker::THost Host;
        Host.Get = [this](TScrollBarData*& D, TScrollBarLayout& L) {
            D = FData.get();
            L = LayoutScrollBar(ClientRect(), FKind == sbVertical, *FData);
            return true;
        };
        Host.Scroll = [this](int Code, int Pos) { SendScroll(Code, Pos); };
        Host.Invalidate = [this] { Invalidate(); };
        FTracker = std::make_unique<TScrollBarTracker>(std::move(Host));
    }
    if (ScrollBarActive(*FData, Enabled())) {
        FTracker->Start(Message.Pos());
        // Ended otherwise than by its release, the tracking stops where it stands.
        ArmPressEnd(this, [this] {
            if (FTracker) FTracker->Cancel();
        });
    }
    TCustomControl::WMLButtonDown(Message);
}

void TScrollBar::WMMouseMove(TWMMouse& Message) {
    if (FTracker && FTracker->Active()) FTracker->Move(Message.Pos());
    TCustomControl::WMMouseMove(Message);
}

void TScrollBar::WMLButtonUp(TWMMouse& Message) {
    if (FTracker && FTracker->Active()) {
        // A last move before the release, so the drag ends where the button went up.
        FTracker->Move(Message.Pos());
        FTracker->Release();
    }
    TCustomControl::WMLButtonUp(Message);
}

int TScrollBar::ApplyScrollInfo(const TScrollInfo& Info) {
    // Range, then page, then position, each step clamping the next, so the returned position fits
    // all three.
    if (Info.fMask & SIF_RANGE) SetParams(FData->Pos, Info.nMin, std::max(Info.nMin, Info.nMax));
    if (Info.fMask & SIF_PAGE) SetPageSize(static_cast<int>(std::min<UINT>(Info.nPage, INT32_MAX)));
    if (Info.fMask & SIF_POS) SetPosition(Info.nPos);
    return FData->Pos;
}

void TScrollBar::FillScrollInfo(TScrollInfo& Info) const {
    if (Info.fMask & SIF_RANGE) {
        Info.nMin = FData->Min;
        Info.nMax = FData->Max;
    }
    if (Info.fMask & SIF_PAGE) Info.nPage = static_cast<UINT>(FData->Page);
    if (Info.fMask & SIF_POS) Info.nPos = FData->Pos;
    // Outside a drag the track position reads as Pos, as for a window bar.
    if (Info.fMask & SIF_TRACKPOS) Info.nTrackPos = FData->Tracking ? FData->TrackPos : FData->Pos;
}

bool TScrollBar::ApplyDisabledArrows(UINT Arrows) {
    // Returns whether the arrows changed; an unchanged value causes no repaint.
    if (FData->DisabledArrows == Arrows) return false;
    FData->DisabledArrows = Arrows;
    Invalidate();
    return true;
}
