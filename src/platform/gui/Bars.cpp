// Status bars, progress bars and track bars.
#include "platform/gui/ComCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/Strings.h"
#include "platform/base/Threads.h"
#include "platform/gui/Forms.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>

namespace {

// Draws and drives three bar controls on their own canvas: a status bar of panels, a progress bar
// and a track bar. The status bar lays its panels out left to right with a gap between them. The
// last panel is stretched to the right end or to the size grip, and the bar repaints whenever its
// panel collection reports a change. The progress bar fills a share of its length set by Position
// within Min..Max; in marquee style it instead moves a group of five blocks on a timer paced by
// the clock. The track bar maps positions to pixels along a channel, draws ticks and a pointed
// thumb, and moves by keys, by dragging the thumb, or by paging again and again while the mouse
// button is held.
void Fill(TCanvas* C, const TRect& R, TColor Colour) {
    if (R.Width() <= 0 || R.Height() <= 0) return;
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Colour);
    C->FillRect(R);
}

// Space between the panels of a status bar, and above them.
constexpr int PanelGap = 2;
// The timer of a running marquee and of a held track bar.
constexpr UINT_PTR RepeatTimer = 1;
// A running marquee repaints at most this often (milliseconds), however short its interval: it
// keeps its pace by the clock and steps further per repaint, so that a wait shown by it (a
// build, say) costs five wake-ups a second, beside the caret's blinking, instead of one each
// interval: every picture it shows is one the interval's pace would have shown at that moment.
constexpr int MarqueeFrame = 200;
// The ends of a track bar's channel stay this far from the edges.
constexpr int TrackMargin = 8;

} // namespace

// ---- TStatusPanel -------------------------------------------------------------------------------------

TStatusPanel::TStatusPanel(TCollection* ACollection) : TCollectionItem(ACollection) {}

// Registers the panel's properties for streaming; Text and Width carry no default.
void TStatusPanel::Published(TPublisher<TStatusPanel>& P) {
    P.Property(u"Alignment", &TStatusPanel::Alignment, &TStatusPanel::SetAlignment).Default(taLeftJustify);
    P.Property(u"Bevel", &TStatusPanel::Bevel, &TStatusPanel::SetBevel).Default(pbLowered);
    P.Property(u"Style", &TStatusPanel::Style, &TStatusPanel::SetStyle).Default(psText);
    P.Property(u"Text", &TStatusPanel::Text, &TStatusPanel::SetText);
    P.Property(u"Width", &TStatusPanel::Width, &TStatusPanel::SetWidth);
}

// Copies every stored field of another panel and reports a single change; any other kind of source
// goes to the base class.
void TStatusPanel::Assign(TPersistent* Source) {
    if (auto* S = dynamic_cast<TStatusPanel*>(Source)) {
        FText = S->FText;
        FWidth = S->FWidth;
        FAlignment = S->FAlignment;
        FStyle = S->FStyle;
        FBevel = S->FBevel;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(Source);
}

// A panel without text is listed under the base class's display name.
String TStatusPanel::GetDisplayName() const {
    return FText.empty() ? TCollectionItem::GetDisplayName() : FText;
}

void TStatusPanel::SetText(const String& Value) {
    if (FText == Value) return;
    FText = Value;
    Changed(false);
}

// Negative widths become zero. Unlike the other setters it passes true to Changed, and a width
// does move every later panel in PanelBounds.
void TStatusPanel::SetWidth(int Value) {
    Value = std::max(Value, 0);
    if (FWidth == Value) return;
    FWidth = Value;
    Changed(true);
}

void TStatusPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel Value) {
    if (FBevel == Value) return;
    FBevel = Value;
    Changed(false);
}

TStatusPanels::TStatusPanels(TStatusBar* AStatusBar)
    : TCollection(TCollectionItemClass::Of<TStatusPanel>()), FStatusBar(AStatusBar) {}

// A change to any panel repaints the whole bar; a collection without a bar does nothing.
void TStatusPanels::Update(TCollectionItem*) {
    if (FStatusBar) FStatusBar->Invalidate();
}

TPersistent* TStatusPanels::GetOwner() const {
    return FStatusBar;
}

// ---- TStatusBar ---------------------------------------------------------------------------------------

TStatusBar::TStatusBar(TComponent* AOwner)
    : TCustomControl(AOwner), FPanels(std::make_unique<TStatusPanels>(this)) {
    // Opaque because Paint fills the whole client area before drawing anything.
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 150, 19);
    SetAlign(alBottom);
    SetColor(clBtnFace);
}

TStatusBar::~TStatusBar() {
    // The panels go without repainting a bar that is going too.
    FPanels->BeginUpdate();
}

void TStatusBar::Published(TPublisher<TStatusBar>& P) {
    P.Property(u"Align", &TStatusBar::Align, &TStatusBar::SetAlign).Default(alBottom);
    P.Property(u"Panels", &TStatusBar::Panels, &TStatusBar::SetPanels);
    P.Property(u"SimplePanel", &TStatusBar::SimplePanel, &TStatusBar::SetSimplePanel).Default(false);
    P.Property(u"SimpleText", &TStatusBar::SimpleText, &TStatusBar::SetSimpleText);
    P.Property(u"SizeGrip", &TStatusBar::SizeGrip, &TStatusBar::SetSizeGrip).Default(true);
    P.Property(u"OnDrawPanel", &TStatusBar::OnDrawPanel);
}

// Each panel width is scaled like the control, e.g. 100 at M 144, D 96 becomes 150; each SetWidth
// reports its own change.
void TStatusBar::ChangeScale(int M, int D) {
    TCustomControl::ChangeScale(M, D);
    for (int I = 0; I < FPanels->Count(); ++I)
        FPanels->Items(I)->SetWidth(MulDiv(FPanels->Items(I)->Width(), M, D));
}

void TStatusBar::SetSimplePanel(bool Value) {
    if (FSimplePanel == Value) return;
    FSimplePanel = Value;
    Invalidate();
}

// Text set while panels are shown is only stored; it is painted once SimplePanel is turned on.
void TStatusBar::SetSimpleText(const String& Value) {
    if (FSimpleText == Value) return;
    FSimpleText = Value;
    if (FSimplePanel) Invalidate();
}

void TStatusBar::SetSizeGrip(bool Value) {
    if (FSizeGrip == Value) return;
    FSizeGrip = Value;
    Invalidate();
}

// The grip shows only when SizeGrip is on, the parent is a form with a sizeable border, and the
// bar reaches that form's bottom-right client corner.
bool TStatusBar::GripShown() {
    if (!FSizeGrip) return false;
    auto* Form = dynamic_cast<TCustomForm*>(Parent());
    if (!Form) return false;
    const TFormBorderStyle B = Form->BorderStyle();
    if (B != Forms::bsSizeable && B != Forms::bsSizeToolWin) return false;
    return Left() + Width() >= Form->ClientWidth() && Top() + Height() >= Form->ClientHeight();
}

// Right leaves room for the grip. Panel X starts after the widths and gaps of the panels before
// it, e.g. widths 50 and 80 put panel 2 at 50+2+80+2 = 134.
TRect TStatusBar::PanelBounds(int Index, bool Simple) {
    const int Right = Width() - (GripShown() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    if (Simple) return Rect(0, PanelGap, std::max(Right, 0), Height());
    int X = 0;
    for (int I = 0; I < Index; ++I)
        X += FPanels->Items(I)->Width() + PanelGap;
    // The last panel runs to Right, but never to the left of its own start, so a panel starting
    // past the grip gets zero width.
    const bool Last = Index == FPanels->Count() - 1;
    const int End = Last ? std::max(Right, X) : X + FPanels->Items(Index)->Width();
    return Rect(X, PanelGap, End, Height());
}

// Gives an empty rectangle in simple mode or for an index out of range, otherwise the panel's
// bounds inside its one-pixel bevel, as Paint passes them to DrawPanel.
TRect TStatusBar::PanelRect(int Index) {
    if (FSimplePanel || Index < 0 || Index >= FPanels->Count()) return {};
    TRect R = PanelBounds(Index, false);
    InflateRect(R, -1, -1);
    return R;
}

// Owner-drawn panels are left blank without an OnDrawPanel handler.
void TStatusBar::DrawPanel(TStatusPanel* Panel, const TRect& Rect) {
    if (OnDrawPanel) OnDrawPanel(this, Panel, Rect);
}

void TStatusBar::Paint() {
    TCanvas* C = Canvas();
    Fill(C, ClientRect(), Color());
    // Draws one line vertically centred, inset two pixels at each side, with ampersands shown as
    // they are.
    auto Text = [&](TRect R, const String& S, TAlignment Alignment) {
        InflateRect(R, -2, 0);
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsClear);
        Cardinal Flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
        Flags |= Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
        DrawText(C, S, R, Flags);
    };
    if (FSimplePanel) {
        TRect R = PanelBounds(0, true);
        // BF_ADJUST shrinks R to the inside of the edge, so the simple text lies within it.
        DrawEdge(C, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        Text(R, FSimpleText, taLeftJustify);
    } else {
        for (int I = 0; I < FPanels->Count(); ++I) {
            TStatusPanel* Panel = FPanels->Items(I);
            TRect R = PanelBounds(I, false);
            // X only grows from panel to panel, so once one starts past the right edge none after
            // it can show.
            if (R.Left >= Width()) break;
            // pbNone draws no edge; pbLowered is sunken and any other bevel is raised.
            if (Panel->Bevel() != pbNone)
                DrawEdge(C, R, Panel->Bevel() == pbLowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            InflateRect(R, -1, -1);
            // The handler gets the canvas set to the bar's font and a solid brush of the bar's
            // colour.
            if (Panel->Style() == psOwnerDraw) {
                C->Font()->Assign(Font());
                C->Brush()->SetStyle(bsSolid);
                C->Brush()->SetColor(Color());
                DrawPanel(Panel, R);
            } else {
                Text(R, Panel->Text(), Panel->Alignment());
            }
        }
    }
    // The grip is drawn last, over the panels, in a square a scroll bar wide and no taller than
    // the bar.
    if (GripShown()) {
        const int S = std::min(GetSystemMetrics(SM_CXVSCROLL), Height());
        TRect G = Rect(Width() - S, Height() - S, Width(), Height());
        DrawFrameControl(C, G, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
}

// ---- TProgressBar -------------------------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csCaptureMouse, csClickEvents, csOpaque};
    SetBounds(0, 0, 150, 16);
    SetColor(clBtnFace);
}

// Stops the marquee timer, which belongs to the window.
TProgressBar::~TProgressBar() {
    if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
}

void TProgressBar::Published(TPublisher<TProgressBar>& P) {
    P.Property(u"BackgroundColor", &TProgressBar::BackgroundColor, &TProgressBar::SetBackgroundColor)
        .As(ColorTypeInfo())
        .Default(clDefault);
    P.Property(u"BarColor", &TProgressBar::BarColor, &TProgressBar::SetBarColor)
        .As(ColorTypeInfo())
        .Default(clDefault);
    P.Property(u"MarqueeInterval", &TProgressBar::MarqueeInterval, &TProgressBar::SetMarqueeInterval)
        .Default(10);
    P.Property(u"Max", &TProgressBar::Max, &TProgressBar::SetMax).Default(100);
    P.Property(u"Min", &TProgressBar::Min, &TProgressBar::SetMin).Default(0);
    P.Property(u"Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation)
        .Default(pbHorizontal);
    P.Property(u"Position", &TProgressBar::Position, &TProgressBar::SetPosition).Default(0);
    P.Property(u"Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth).Default(false);
    P.Property(u"State", &TProgressBar::State, &TProgressBar::SetState).Default(pbsNormal);
    P.Property(u"Step", &TProgressBar::Step, &TProgressBar::SetStep).Default(10);
    P.Property(u"Style", &TProgressBar::Style, &TProgressBar::SetStyle).Default(pbstNormal);
}

// Raising Min above Max drags Max along, and Position is clamped. E.g. Min 0, Max 100, Position
// 30: SetMin(150) leaves all three at 150.
void TProgressBar::SetMin(int Value) {
    if (FMin == Value) return;
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetMax(int Value) {
    if (FMax == Value) return;
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

// Clamped before the comparison, so a value beyond the range that clamps to the current position
// changes nothing.
void TProgressBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (FPosition == Value) return;
    FPosition = Value;
    Invalidate();
}

// Wraps round the Max-Min+1 values instead of stopping. E.g. 0..100, Step 10, Position 95: 105
// becomes 0+(105-100-1)%101 = 4. With Step -10 from 3, -7 becomes 100-(0+7-1)%101 = 94.
void TProgressBar::StepIt() {
    int New = FPosition + FStep;
    if (New > FMax) New = FMin + (New - FMax - 1) % (FMax - FMin + 1);
    if (New < FMin) New = FMax - (FMin - New - 1) % (FMax - FMin + 1);
    SetPosition(New);
}

// Clamps at the ends, without wrapping.
void TProgressBar::StepBy(int Delta) {
    SetPosition(FPosition + Delta);
}

void TProgressBar::SetOrientation(TProgressBarOrientation Value) {
    if (FOrientation == Value) return;
    FOrientation = Value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
    if (FSmooth == Value) return;
    FSmooth = Value;
    Invalidate();
}

void TProgressBar::SetBarColor(TColor Value) {
    if (FBarColor == Value) return;
    FBarColor = Value;
    Invalidate();
}

void TProgressBar::SetBackgroundColor(TColor Value) {
    if (FBackgroundColor == Value) return;
    FBackgroundColor = Value;
    Invalidate();
}

// A new style starts the marquee from its first picture and starts or stops its timer.
void TProgressBar::SetStyle(TProgressBarStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    FMarqueePos = 0;
    UpdateMarquee();
    Invalidate();
}

void TProgressBar::SetState(TProgressBarState Value) {
    if (FState == Value) return;
    FState = Value;
    UpdateMarquee();
    Invalidate();
}

// At least one millisecond, since Dispatch divides by it; no repaint is needed, as the picture
// depends only on FMarqueePos.
void TProgressBar::SetMarqueeInterval(int Value) {
    Value = std::max(Value, 1);
    if (FMarqueeInterval == Value) return;
    FMarqueeInterval = Value;
    UpdateMarquee();
}

// The timer needs the window, so a marquee set up before the window existed starts here.
void TProgressBar::CreateWnd() {
    TCustomControl::CreateWnd();
    UpdateMarquee();
}

// Rebasing from the current position keeps a new interval from making the marquee jump. E.g. at an
// interval of 10 ms the timer fires every 200 ms, and each tick moves it about 20 steps.
void TProgressBar::UpdateMarquee() {
    if (!HandleAllocated()) return;
    // It goes on from where it stands, one step per interval from now.
    FMarqueeFrom = FMarqueePos;
    FMarqueeSince = GetTickCount64();
    // Out of sight (a page behind another, a hidden form) it is not woken at all.
    if (FStyle == pbstMarquee && FState == pbsNormal && Showing())
        SetTimer(WindowHandle(), RepeatTimer, UINT(std::max(FMarqueeInterval, MarqueeFrame)));
    else
        KillTimer(WindowHandle(), RepeatTimer);
}

// Becoming shown or hidden starts or stops the timer.
void TProgressBar::CMShowingChanged(TMessage& Message) {
    TCustomControl::CMShowingChanged(Message);
    UpdateMarquee();
}

// The marquee position comes from elapsed time, not from counting ticks. E.g. from 7, 1000 ms at
// 10 ms per step gives 107. It repaints only when that changes, and the timer message goes no
// further.
void TProgressBar::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_TIMER && Message.WParam == RepeatTimer) {
        const int Pos = FMarqueeFrom + int((GetTickCount64() - FMarqueeSince) / UInt64(FMarqueeInterval));
        if (Pos != FMarqueePos) {
            FMarqueePos = Pos;
            Invalidate();
        }
        return;
    }
    TCustomControl::Dispatch(Message);
}

void TProgressBar::Paint() {
    TCanvas* C = Canvas();
    TRect R = ClientRect();
    // The frame needs at least 3x3 pixels; BF_ADJUST moves R inside it, and one more pixel of
    // margin is taken only if room remains.
    const bool Framed = R.Width() >= 3 && R.Height() >= 3;
    Fill(C, R, FBackgroundColor == clDefault ? clBtnFace : FBackgroundColor);
    if (Framed) {
        DrawEdge(C, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
        if (R.Width() > 2 && R.Height() > 2) InflateRect(R, -1, -1);
    }
    const TColor Bar = FBarColor == clDefault ? clHighlight : FBarColor;
    const bool Horz = FOrientation == pbHorizontal;
    const int Length = Horz ? R.Width() : R.Height();
    const int Thickness = Horz ? R.Height() : R.Width();
    // A bar with no room inside draws nothing more.
    if (Length <= 0 || Thickness <= 0) return;
    // A stretch [From, To) along the bar: left to right, or bottom to top.
    auto Stretch = [&](int From, int To) {
        From = std::clamp(From, 0, Length);
        To = std::clamp(To, 0, Length);
        if (To <= From) return;
        if (Horz)
            Fill(C, Rect(R.Left + From, R.Top, R.Left + To, R.Bottom), Bar);
        else
            Fill(C, Rect(R.Left, R.Bottom - To, R.Right, R.Bottom - From), Bar);
    };
    // Blocks are two thirds of the thickness, at least 2 pixels, e.g. 8 for a thickness of 12,
    // with 2 pixels between them.
    const int Chunk = std::max(Thickness * 2 / 3, 2), Gap = 2;
    if (FStyle == pbstMarquee) {
        // Five blocks travel 4 pixels per step over a cycle of Length plus the group, starting
        // wholly hidden before the start. E.g. Length 100 and Chunk 8 give Group 50 and a cycle of
        // 150: step 0 starts at -50, step 25 at 50. Stretch clips whatever lies outside the bar.
        const int Group = 5 * (Chunk + Gap);
        const int Start = (FMarqueePos * 4) % (Length + Group) - Group;
        for (int I = 0; I < 5; ++I)
            Stretch(Start + I * (Chunk + Gap), Start + I * (Chunk + Gap) + Chunk);
        return;
    }
    const int Range = FMax - FMin;
    // E.g. 0..100 at 30 over a length of 140 fills 42 pixels; an empty range fills nothing.
    const int Filled = Range > 0 ? MulDiv(FPosition - FMin, Length, Range) : 0;
    // A bar too thin for blocks is drawn smooth.
    if (FSmooth || Thickness < 4) {
        Stretch(0, Filled);
        return;
    }
    // The last block is drawn whole, so it may reach past Filled, up to the bar's end.
    for (int X = 0; X < Filled; X += Chunk + Gap)
        Stretch(X, X + Chunk);
}

// ---- TTrackBar ----------------------------------------------------------------------------------------

TTrackBar::TTrackBar(TComponent* AOwner) : TCustomControl(AOwner) {
    // Tab stop so it takes the keys of WMKeyDown.
    FControlStyle = {csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 150, 45);
    SetTabStop(true);
    SetColor(clBtnFace);
}

// Stops the paging timer, which belongs to the window.
TTrackBar::~TTrackBar() {
    if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
}

void TTrackBar::Published(TPublisher<TTrackBar>& P) {
    P.Property(u"TabStop", &TTrackBar::TabStop, &TTrackBar::SetTabStop)
        .Default(true); // a new one takes the focus by Tab
    P.Property(u"Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency).Default(1);
    P.Property(u"LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize).Default(1);
    P.Property(u"Max", &TTrackBar::Max, &TTrackBar::SetMax).Default(10);
    P.Property(u"Min", &TTrackBar::Min, &TTrackBar::SetMin).Default(0);
    P.Property(u"Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation).Default(trHorizontal);
    P.Property(u"PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize).Default(2);
    P.Property(u"Position", &TTrackBar::Position, &TTrackBar::SetPosition).Default(0);
    P.Property(u"SliderVisible", &TTrackBar::SliderVisible, &TTrackBar::SetSliderVisible).Default(true);
    P.Property(u"ThumbLength", &TTrackBar::ThumbLength, &TTrackBar::SetThumbLength).Default(20);
    P.Property(u"TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks).Default(tmBottomRight);
    P.Property(u"TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle).Default(tsAuto);
    P.Property(u"OnChange", &TTrackBar::OnChange);
}

// Raised by SetPosition only, so every route that moves the position passes through it.
void TTrackBar::Changed() {
    if (OnChange) OnChange(this);
}

// Position is re-clamped through SetPosition, so OnChange fires if the new range moved it.
void TTrackBar::SetMin(int Value) {
    if (FMin == Value) return;
    FMin = Value;
    if (FMax < FMin) FMax = FMin;
    Invalidate();
    SetPosition(FPosition);
}

void TTrackBar::SetMax(int Value) {
    if (FMax == Value) return;
    FMax = Value;
    if (FMin > FMax) FMin = FMax;
    Invalidate();
    SetPosition(FPosition);
}

// OnChange fires only when the clamped value differs from the present one.
void TTrackBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (FPosition == Value) return;
    FPosition = Value;
    Invalidate();
    Changed();
}

// At least 1, so the tsAuto tick loop in Paint always advances.
void TTrackBar::SetFrequency(int Value) {
    Value = std::max(Value, 1);
    if (FFrequency == Value) return;
    FFrequency = Value;
    Invalidate();
}

void TTrackBar::SetOrientation(TTrackBarOrientation Value) {
    if (FOrientation == Value) return;
    FOrientation = Value;
    Invalidate();
}

void TTrackBar::SetTickMarks(TTickMark Value) {
    if (FTickMarks == Value) return;
    FTickMarks = Value;
    Invalidate();
}

void TTrackBar::SetTickStyle(TTickStyle Value) {
    if (FTickStyle == Value) return;
    FTickStyle = Value;
    Invalidate();
}

// Only values strictly between Min and Max are kept, each once; ticks kept earlier are not checked
// again when the range changes.
void TTrackBar::SetTick(int Value) {
    if (Value <= FMin || Value >= FMax) return;
    if (std::find(FTicks.begin(), FTicks.end(), Value) == FTicks.end()) FTicks.push_back(Value);
    Invalidate();
}

void TTrackBar::ClearTicks() {
    FTicks.clear();
    Invalidate();
}

// At least 4 pixels across.
void TTrackBar::SetThumbLength(int Value) {
    Value = std::max(Value, 4);
    if (FThumbLength == Value) return;
    FThumbLength = Value;
    Invalidate();
}

void TTrackBar::SetSliderVisible(bool Value) {
    if (FSliderVisible == Value) return;
    FSliderVisible = Value;
    Invalidate();
}

// -- Geometry: "along" runs with the track, "across" over it --

int TTrackBar::TrackStart() {
    // The pixel of Min: the centre of a thumb lying against the margin.
    return TrackMargin + ThumbBreadth() / 2;
}

// Pixels from Min's centre to Max's, at least 1. E.g. a width of 147 with a thumb breadth of 11
// gives 147-16-11 = 120.
int TTrackBar::TrackLength() {
    const int Along = Horizontal() ? ClientWidth() : ClientHeight();
    return std::max(Along - 2 * TrackMargin - ThumbBreadth(), 1);
}

// E.g. 0..10 over 120 pixels from a start of 13: value 5 lands at 13+60 = 73. An empty range puts
// every value at the start.
int TTrackBar::PositionToPixel(int Value) {
    const int Range = FMax - FMin;
    return TrackStart() + (Range > 0 ? MulDiv(Value - FMin, TrackLength(), Range) : 0);
}

// The inverse of PositionToPixel, clamped to the range; an empty range always gives Min.
int TTrackBar::PixelToPosition(int Pixel) {
    const int Range = FMax - FMin;
    if (Range <= 0) return FMin;
    return std::clamp(FMin + MulDiv(Pixel - TrackStart(), Range, TrackLength()), FMin, FMax);
}

// Across, the thumb sits by the near margin, or by the far one with ticks at top or left. It is
// centred with ticks on both sides or none, which is tested last and so wins. Along, it is centred
// on its position's pixel.
TRect TTrackBar::ThumbRect() {
    const int Across = Horizontal() ? ClientHeight() : ClientWidth();
    int Top = TrackMargin;
    if (FTickMarks == tmTopLeft) Top = Across - TrackMargin - FThumbLength;
    if (FTickMarks == tmBoth || FTickStyle == tsNone) Top = (Across - FThumbLength) / 2;
    const int Start = PositionToPixel(FPosition) - ThumbBreadth() / 2;
    return Horizontal() ? Bounds(Start, Top, ThumbBreadth(), FThumbLength)
                        : Bounds(Top, Start, FThumbLength, ThumbBreadth());
}

void TTrackBar::Paint() {
    TCanvas* C = Canvas();
    Fill(C, ClientRect(), Color());
    const bool Horz = Horizontal();
    const TRect Thumb = ThumbRect();
    const int TTop = Horz ? Thumb.Top : Thumb.Left; // across
    const int Mid = TTop + FThumbLength / 2;
    const int AlongSize = Horz ? ClientWidth() : ClientHeight();
    // Swaps the coordinates for a vertical bar, so the drawing below is written as if horizontal.
    auto Make = [Horz](int Along1, int Across1, int Along2, int Across2) {
        return Horz ? Rect(Along1, Across1, Along2, Across2) : Rect(Across1, Along1, Across2, Along2);
    };
    // The channel.
    TRect Channel = Make(TrackMargin, Mid - 2, AlongSize - TrackMargin, Mid + 2);
    // A channel 4 pixels thick, centred across the thumb, running from margin to margin.
    DrawEdge(C, Channel, EDGE_SUNKEN, BF_RECT);
    // The ticks.
    if (FTickStyle != tsNone) {
        // Min and Max are always ticked. E.g. 0..10 at Frequency 3 gives 0, 10, 3, 6, 9; other
        // styles add the ticks set by SetTick.
        std::vector<int> Ticks{FMin, FMax};
        if (FTickStyle == tsAuto)
            for (int V = FMin + FFrequency; V < FMax; V += FFrequency)
                Ticks.push_back(V);
        else
            Ticks.insert(Ticks.end(), FTicks.begin(), FTicks.end());
        for (int V : Ticks) {
            const int P = PositionToPixel(V);
            const int Long = V == FMin || V == FMax ? 1 : 0;
            // Ticks start 2 pixels clear of the thumb and are 3 pixels long, one more at Min and
            // Max.
            if (FTickMarks != tmTopLeft)
                Fill(C, Make(P, TTop + FThumbLength + 2, P + 1, TTop + FThumbLength + 5 + Long), clBtnText);
            if (FTickMarks != tmBottomRight) Fill(C, Make(P, TTop - 5 - Long, P + 1, TTop - 2), clBtnText);
        }
    }
    // The thumb: a raised block, pointed towards the ticks unless they are on both sides.
    if (FSliderVisible) {
        const int B = ThumbBreadth(), L = FThumbLength;
        const int A0 = Horz ? Thumb.Left : Thumb.Top;
        const bool Pointed = FTickStyle != tsNone && FTickMarks != tmBoth;
        const int Tip = Pointed ? B / 2 : 0;
        const bool TipFar = FTickMarks == tmBottomRight; // the point towards larger "across"
        // The rectangular part of the thumb, Tip pixels short on the side of the point.
        TRect Block = Make(A0, TTop + (TipFar ? 0 : Tip), A0 + B, TTop + L - (TipFar ? Tip : 0));
        DrawEdge(C, Block, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        if (Pointed) {
            // The point: rows getting narrower towards the tip, lit on one side, dark on the other.
            for (int I = 0; I < Tip; ++I) {
                const int Across = TipFar ? TTop + L - Tip + I : TTop + Tip - 1 - I;
                const int From = A0 + I + 1, To = A0 + B - I - 1;
                if (To <= From) break;
                Fill(C, Make(From, Across, To, Across + 1), clBtnFace);
                Fill(C, Make(From - 1, Across, From, Across + 1), clBtnHighlight);
                Fill(C, Make(To, Across, To + 1, Across + 1), cl3DDkShadow);
                if (To - 1 > From) Fill(C, Make(To - 1, Across, To, Across + 1), clBtnShadow);
            }
        }
    }
    // The focus rectangle surrounds the whole control, drawn over the rest.
    if (Focused()) {
        C->Brush()->SetStyle(bsSolid);
        C->DrawFocusRect(ClientRect());
    }
}

// -- Input --

void TTrackBar::WMGetDlgCode(TWMGetDlgCode& Message) {
    // Asks for the arrow keys, which a dialog would otherwise use to move the focus.
    Message.Result = DLGC_WANTARROWS;
}

// A handled OnKeyDown takes the key. Left and Up lower the position by LineSize, Right and Down
// raise it, Page Up and Page Down move by PageSize, and Home and End go to the ends.
void TTrackBar::WMKeyDown(TWMKeyDown& Message) {
    if (DoKeyDown(Message)) return;
    switch (Message.CharCode()) {
    case VK_LEFT:
    case VK_UP:
        SetPosition(FPosition - FLineSize);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        SetPosition(FPosition + FLineSize);
        break;
    case VK_PRIOR:
        SetPosition(FPosition - FPageSize);
        break;
    case VK_NEXT:
        SetPosition(FPosition + FPageSize);
        break;
    case VK_HOME:
        SetPosition(FMin);
        break;
    case VK_END:
        SetPosition(FMax);
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

// One page towards the target, never past it. E.g. from 2 with PageSize 2 towards 5: 4, then 5,
// then nothing.
void TTrackBar::PageTowards() {
    if (FPosition < FPageTarget)
        SetPosition(std::min(FPosition + FPageSize, FPageTarget));
    else if (FPosition > FPageTarget)
        SetPosition(std::max(FPosition - FPageSize, FPageTarget));
}

void TTrackBar::WMLButtonDown(TWMMouse& Message) {
    // Takes the focus only when its form is visible.
    if (CanFocus() && !Focused() && GetParentForm(this) && GetParentForm(this)->Visible()) SetFocus();
    const TPoint P = Message.Pos();
    const int Along = Horizontal() ? P.X : P.Y;
    const TRect Thumb = ThumbRect();
    if (PtInRect(Thumb, P)) {
        FDragging = true;
        // The offset keeps the thumb from jumping to centre on the pointer when a drag starts.
        FDragOffset = Along - PositionToPixel(FPosition);
    } else {
        // Paging towards the pointer, again and again while the button is held.
        FPageTarget = PixelToPosition(Along);
        FPaging = true;
        // The first page happens at once, then one every 200 ms from the timer.
        PageTowards();
        if (HandleAllocated()) SetTimer(WindowHandle(), RepeatTimer, 200);
    }
    // Ended otherwise than by its release, the thumb follows the pointer no more, the paging stops.
    ArmPressEnd(this, [this] { EndPress(); });
    TCustomControl::WMLButtonDown(Message);
}

void TTrackBar::WMMouseMove(TWMMouse& Message) {
    if (FDragging) {
        const TPoint P = Message.Pos();
        // Subtracting the offset keeps the point where the thumb was grabbed under the pointer.
        SetPosition(PixelToPosition((Horizontal() ? P.X : P.Y) - FDragOffset));
    }
    TCustomControl::WMMouseMove(Message);
}

// Clears both modes; the timer is killed only if paging had started it.
void TTrackBar::EndPress() {
    FDragging = false;
    if (FPaging) {
        FPaging = false;
        if (HandleAllocated()) KillTimer(WindowHandle(), RepeatTimer);
    }
}

void TTrackBar::WMLButtonUp(TWMMouse& Message) {
    EndPress();
    TCustomControl::WMLButtonUp(Message);
}

void TTrackBar::Dispatch(TMessage& Message) {
    if (Message.Msg == WM_TIMER && Message.WParam == RepeatTimer) {
        // A tick after paging has ended kills the timer.
        if (FPaging)
            PageTowards();
        else if (HandleAllocated())
            KillTimer(WindowHandle(), RepeatTimer);
        return;
    }
    TCustomControl::Dispatch(Message);
}

// Repaints to show or hide the focus rectangle.
void TTrackBar::WMSetFocus(TWMSetFocus& Message) {
    TCustomControl::WMSetFocus(Message);
    Invalidate();
}

void TTrackBar::WMKillFocus(TWMKillFocus& Message) {
    TCustomControl::WMKillFocus(Message);
    Invalidate();
}
