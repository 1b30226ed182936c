#include "serial/Osciloscope.h"

#include "platform/base/Format.h"
#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/base/Threads.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr TColor Grey = TColor(0x808080);

// A channel's info pane. Its text is wider than the pane at the terminal's size: rather than
// lose both ends (the label among them) to a centred single line, it goes on two lines.
class TInfoPane : public TPanel {
public:
    explicit TInfoPane(TComponent* AOwner) : TPanel(AOwner) { SetShowCaption(false); }

protected:
    void Paint() override {
        TPanel::Paint();
        const String Text = Caption();
        if (Text.empty()) return;
        TCanvas* C = Canvas();
        C->Font()->Assign(Font());
        C->Brush()->SetStyle(bsClear);
        TRect R = ClientRect();
        R.Left += 2;
        R.Right -= 2;
        // The label and value beside the box, the range ("< min..max >") under them; the
        // brackets go first when the range is too wide.
        TRect Top = R;
        Top.Left += 19;
        Top.Bottom = R.Top + 19;
        const std::size_t Cut = Text.find(u" < ");
        const String Head = Cut == String::npos ? Text : Text.substr(0, Cut);
        // Too wide, it keeps its start (the label) and loses its end.
        DrawText(C, Head, Top,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                     (C->TextWidth(Head) > Top.Width() ? DT_LEFT : DT_CENTER));
        if (Cut == String::npos) return;
        String Tail = Text.substr(Cut + 1);
        if (C->TextWidth(Tail) > R.Width() && Tail.size() > 4) Tail = Tail.substr(2, Tail.size() - 4);
        TRect Bottom = R;
        Bottom.Top = Top.Bottom;
        DrawText(C, Tail, Bottom, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
};

} // namespace

// ---- tChannel -----------------------------------------------------------------------------------

tChannel::tChannel(const String& aChannelName, const String& aLabel, TColor AColor, int aLineWidth,
                   TWinControl* aInfoPanel, int, int, int, bool aChannelEnabled)
    : FChannelName(aChannelName), FLabel(aLabel), ChannelEnabled(aChannelEnabled), FColor(AColor),
      FLineWidth(aLineWidth) {
    if (!aInfoPanel) return;
    InfoPane = new TInfoPane(aInfoPanel);
    InfoPane->SetParent(aInfoPanel);
    InfoPane->SetBevelOuter(bvLowered);
    InfoPane->SetBounds(0, 0, 60, aInfoPanel->ClientHeight());
    InfoPane->SetColor(TColor(0x200000));
    InfoPane->SetCaption(aLabel);
    InfoPane->SetAlignment(taCenter);
    EnableBox = new TCheckBox(InfoPane);
    EnableBox->SetParent(InfoPane);
    EnableBox->SetBounds(2, 1, 17, 17);
    EnableBox->SetCaption(u"");
    EnableBox->SetChecked(aChannelEnabled);
    // The box belongs to the info panel, which may outlive the channel or go before it: the
    // handler reaches the channel only while it lives, and the channel never touches the box
    // on its way out.
    EnableBox->OnClick = [Self = FSelf](TObject*) {
        if (tChannel* C = *Self) {
            C->ChannelEnabled = C->EnableBox->Checked();
            C->UpdateInfoColor();
        }
    };
    UpdateInfoColor();
}

tChannel::~tChannel() {
    *FSelf = nullptr;
}

void tChannel::UpdateInfoColor() {
    if (InfoPane) InfoPane->Font()->SetColor(ChannelEnabled ? FColor : Grey);
}

void tChannel::SetData(int NewValue) {
    FLastYValue = NewValue;
    FMinYValue = std::min(FMinYValue, NewValue);
    FMaxYValue = std::max(FMaxYValue, NewValue);
    if (!Deferred) ShowData();
}

void tChannel::ShowData() {
    if (InfoPane)
        InfoPane->SetCaption(Format(u"%s:%5d < %d..%d >", {FLabel, FLastYValue, FMinYValue, FMaxYValue}));
}

// ---- tScope -------------------------------------------------------------------------------------

tScope::tScope(TComponent* aOwner, TWinControl* aParent, TAlign aAlignment, int aLeft, int aTop, int aRight,
               int aBottom, TColor aBackground, int aEraseWindowWidth, int aXZoom, int aYMin, int aYMax,
               double aYAxisMin, double aYAxisMax, int aDelayBetweenSamplesMs, TWinControl* aInfoPanel)
    : TImage(aOwner) {
    Picture()->Bitmap()->SetPixelFormat(pf32bit);
    if (aParent) aParent->SetDoubleBuffered(true);
    SetParent(aParent);
    SetBounds(aLeft, aTop, aRight - aLeft + 1, aBottom - aTop);
    SetAlign(aAlignment);
    if (Picture()->Width() != Width() || Picture()->Height() != Height())
        Picture()->Bitmap()->SetSize(Width(), Height());
    FBackground = aBackground;
    FEraseWindowWidth = aEraseWindowWidth;
    FXZoom = aXZoom;
    FYMin = aYMin;
    FYMax = aYMax;
    FYAxisMin = aYAxisMin;
    FYAxisMax = aYAxisMax;
    FDelayBetweenSamplesMs = aDelayBetweenSamplesMs;
    // An empty axis range counts as 1 wide, like an empty value range.
    const double Axis = FYAxisMax - FYAxisMin == 0 ? 1 : FYAxisMax - FYAxisMin;
    ZeroYPosition = static_cast<int>(Round(double(FYMax - FYMin) / Axis * -FYAxisMin));
    FX = 0;
    if (aInfoPanel) {
        FInfoPanel = aInfoPanel;
        FInfoPanel->FreeNotification(this);
    }
    struct TRow {
        const char16_t* Name;
        const char16_t* Label;
        bool Enabled;
        int Width;
        TColor Color;
    } Rows[] = {
        {u"A", u"A", true, 2, TColor(0x0000FF)},      {u"B", u"B", true, 2, TColor(0xFFFF00)},
        {u"C", u"C", true, 2, TColor(0x00FFFF)},      {u"U", u"A+B", true, 2, TColor(0x008000)},
        {u"V", u"B+C", false, 1, TColor(0x000080)},   {u"W", u"A+C", false, 1, TColor(0x808000)},
        {u"X", u"A+B+C", false, 1, TColor(0xFFFFFF)},
    };
    for (const TRow& R : Rows)
        AddChannel(R.Name, R.Label, R.Color, R.Width, FYMin, FYMax, R.Enabled);
    ClearScope();
    Initialized = true;
}

tScope::~tScope() {
    // The panes belong to the info panel; a scope that goes before it takes them along.
    if (FInfoPanel) {
        FInfoPanel->RemoveFreeNotification(this);
        for (auto& C : arChannels)
            delete C->InfoPane;
    }
}

void tScope::Notification(TComponent* AComponent, TOperation Operation) {
    TImage::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FInfoPanel) {
        FInfoPanel = nullptr;
        for (auto& C : arChannels) {
            C->InfoPane = nullptr;
            C->EnableBox = nullptr;
        }
    }
}

tChannel* tScope::AddChannel(const String& aChannelName, const String& ALabel, TColor AColor, int aLineWidth,
                             int aYMin, int aYMax, bool aChannelEnabled) {
    arChannels.push_back(std::make_unique<tChannel>(aChannelName, ALabel, AColor, aLineWidth, FInfoPanel,
                                                    ChannelCount() + 1, aYMin, aYMax, aChannelEnabled));
    LayoutInfoPanes();
    return arChannels.back().get();
}

void tScope::LayoutInfoPanes() {
    if (!FInfoPanel || arChannels.empty()) return;
    const int W = FInfoPanel->ClientWidth() / ChannelCount();
    for (int I = 0; I < ChannelCount(); ++I)
        if (TPanel* Pane = Channel(I)->InfoPane) Pane->SetBounds(W * I, 0, W, FInfoPanel->ClientHeight());
}

tChannel* tScope::FindChannelByName(const String& ChannelName) const {
    for (const auto& C : arChannels)
        if (C->FChannelName == ChannelName) return C.get();
    return nullptr;
}

int tScope::Row(int Value) const {
    const int H = Picture()->Height();
    // An empty range is taken as 1 wide rather than divided by.
    const int Range = FYMax - FYMin == 0 ? 1 : FYMax - FYMin;
    return H - static_cast<int>(Round(double(H) / Range * (double(Value) - FYMin)));
}

void tScope::EraseAhead(TCanvas* C) {
    C->FillRect(Rect(FX, 0, FX + FEraseWindowWidth, Picture()->Height()));
}

void tScope::DrawZeroSegment(TCanvas* C) {
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(TColor(0xC0C0C0));
    const int Y = Row(ZeroYPosition);
    C->MoveTo(FX, Y);
    C->LineTo(FX + FXZoom, Y);
}

void tScope::Advance(bool ResetChannels) {
    FX += FXZoom;
    if (FX + FXZoom > Picture()->Width()) {
        FX = 0;
        if (ResetChannels) {
            FRealTime = GetTickCount();
            for (auto& C : arChannels)
                C->FLastX = 0;
        }
    }
}

void tScope::NewChannelPoint(tChannel* Channel, int Data, bool DrawContinously) {
    if (!Channel || !Channel->ChannelEnabled) return;
    bool Draw = Data != 0 || DrawContinously;
    // A fall to 0 from any channel's other value is drawn too, so that a channel that drops to 0
    // shows it.
    for (const auto& C : arChannels)
        Draw = Draw || C->FLastYValue != 0;
    if (Draw && FUpdateCount > 0) {
        if (FPendingFrom < 0) FPendingFrom = FX;
        FPending.push_back({Channel->FLastX, Row(Channel->FLastYValue), FX + FXZoom, Row(Data),
                            Channel->FColor, Channel->FLineWidth});
        Channel->FLastX = FX + FXZoom;
        FX += FXZoom;
        if (FX + FXZoom > Picture()->Width()) {
            // The pass ends: it goes on the picture before the next one, when the picture is
            // next painted, as far as later passes leave it in sight.
            EndPass();
            FLastPass.To = -1;
            FX = 0;
            FRealTime = GetTickCount();
            for (auto& C : arChannels)
                C->FLastX = 0;
        }
    } else if (Draw) {
        DrawPending();
        FLastPass.To = -1;
        TCanvas* C = Canvas();
        EraseAhead(C);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetColor(Channel->FColor);
        C->Pen()->SetWidth(Channel->FLineWidth);
        C->MoveTo(Channel->FLastX, Row(Channel->FLastYValue));
        C->LineTo(FX + FXZoom, Row(Data));
        Channel->FLastX = FX + FXZoom;
        DrawZeroSegment(C);
        Advance(true);
    }
    if (FUpdateCount > 0) Channel->Deferred = true;
    Channel->SetData(Data);
}

void tScope::EndPass() {
    if (FPending.empty()) return;
    // The erase bands of the points run one into the next (each starts where the previous
    // point's line ended): one band from the first to the last does for all. Each line then
    // lies before the band of every later point, so none of it is erased by them.
    TPass P;
    P.From = FPendingFrom;
    P.To = FPending.back().X2;
    P.Erase.push_back({P.From, P.To - FXZoom + FEraseWindowWidth});
    P.Segments = std::move(FPending);
    FPending.clear();
    FPendingFrom = -1;
    // The band fills whole columns: what earlier passes drew wholly inside it is never seen.
    const int First = P.Erase.front().first, Last = P.Erase.front().second;
    auto Inside = [&](int A, int B) { return A >= First && B < Last; };
    for (TPass& Old : FPasses) {
        std::erase_if(Old.Segments, [&](const TSegment& S) {
            // A wide pen reaches past its ends.
            const int Reach = S.Width + 1;
            return Inside(std::min(S.X1, S.X2) - Reach, std::max(S.X1, S.X2) + Reach);
        });
        if (Old.ZeroLine && Inside(Old.From - 1, Old.To + 1)) Old.ZeroLine = false;
        std::vector<std::pair<int, int>> Left;
        for (const auto& [A, B] : Old.Erase) {
            if (A < First) Left.push_back({A, std::min(B, First)});
            if (B > Last) Left.push_back({std::max(A, Last), B});
        }
        Old.Erase = std::move(Left);
    }
    std::erase_if(
        FPasses, [](const TPass& Old) { return Old.Erase.empty() && Old.Segments.empty() && !Old.ZeroLine; });
    // The columns the pass changes: its band, and its lines, which start where each channel's
    // last point was (at the left edge for a channel quiet since the wrap) and reach past their
    // ends with a wide pen. A few in an update are painted apart, more as the whole picture.
    int Lo = std::min(First, P.From), LinesEnd = P.To;
    for (const TSegment& S : P.Segments) {
        Lo = std::min(Lo, std::min(S.X1, S.X2) - S.Width - 1);
        LinesEnd = std::max(LinesEnd, std::max(S.X1, S.X2) + S.Width + 1);
    }
    const int Hi = std::max(Last, LinesEnd);
    auto Change = [this](int A, int B) {
        if (FChanged.size() < 4)
            FChanged.push_back({A - 1, B + 1});
        else
            FChanged.assign(1, {0, Picture()->Width()});
    };
    // Going on from the last pass, the columns its band erased beyond its lines and this pass's
    // lines stay background: only the lines and the newly erased columns change.
    const int Kept = std::max(LinesEnd, FLastPass.LinesEnd);
    if (FLastPass.To == P.From && First <= Kept && Kept + 2 < FLastPass.EraseEnd &&
        FLastPass.EraseEnd <= Last) {
        Change(Lo, Kept);
        Change(FLastPass.EraseEnd, Last);
    } else {
        Change(Lo, Hi);
    }
    FLastPass = {P.To, LinesEnd, Last};
    FPasses.push_back(std::move(P));
    FPassEnded = true;
    // The passes wait for a paint that does not come while the scope is out of sight, and a line
    // wider than any later band is never dropped: past a width's worth of points they go on the
    // picture now, so that what waits does not grow with the values taken.
    const std::size_t Points = std::size_t(std::max(Picture()->Width() / std::max(FXZoom, 1), 1)) + 1;
    if (WaitingLines() > 2 * Points || FPasses.size() > Points) DrawPending();
}

std::size_t tScope::WaitingLines() const {
    std::size_t N = FPending.size();
    for (const TPass& P : FPasses)
        N += P.Segments.size();
    return N;
}

void tScope::DrawPass(TCanvas* C, const TPass& P) {
    for (const auto& [A, B] : P.Erase)
        C->FillRect(Rect(A, 0, B, Picture()->Height()));
    C->Pen()->SetStyle(psSolid);
    for (const TSegment& S : P.Segments) {
        if (C->Pen()->Color() != S.Color) C->Pen()->SetColor(S.Color);
        if (C->Pen()->Width() != S.Width) C->Pen()->SetWidth(S.Width);
        C->MoveTo(S.X1, S.Y1);
        C->LineTo(S.X2, S.Y2);
    }
    if (!P.ZeroLine) return;
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(TColor(0xC0C0C0));
    const int Y = Row(ZeroYPosition);
    C->MoveTo(P.From, Y);
    C->LineTo(P.To, Y);
}

void tScope::DrawPending() {
    if (FPasses.empty()) return;
    // The picture changes now; the control already knows it needs painting.
    FQuiet = true;
    TScopeExit Loud([this] {
        FQuiet = false;
        FQuietChanged = false;
    });
    TCanvas* C = Canvas();
    for (const TPass& P : FPasses)
        DrawPass(C, P);
    FPasses.clear();
}

void tScope::Paint() {
    DrawPending();
    TImage::Paint();
}

void tScope::EndUpdate() {
    if (FUpdateCount == 0 || --FUpdateCount > 0) return;
    // The passes are drawn when the picture is painted: blocks that come faster than the
    // screen shows them only add passes, which erase the older ones as they go.
    EndPass();
    if (FPassEnded) {
        FPassEnded = false;
        InvalidateChanged();
    }
    for (auto& C : arChannels)
        if (C->Deferred) {
            C->Deferred = false;
            C->ShowData();
        }
}

void tScope::InvalidateChanged() {
    std::vector<std::pair<int, int>> Changed;
    Changed.swap(FChanged);
    const int W = Picture()->Width();
    if (AutoSize() || W <= 0 || !Parent() || !Parent()->HandleAllocated() || !Visible()) {
        TImage::PictureChanged(this);
        return;
    }
    // The picture's columns as the control shows them, stretched or not.
    const TRect D = DestRect();
    const TRect Bounds = BoundsRect();
    const bool Erase = !ControlStyle().Contains(csOpaque);
    for (const auto& [A, B] : Changed) {
        const int L = D.Left + int(std::floor(double(std::max(A, 0)) * D.Width() / W));
        const int R = D.Left + int(std::ceil(double(std::min(B, W)) * D.Width() / W));
        if (R <= L) continue;
        TRect Part(Bounds.Left + L, Bounds.Top + D.Top, Bounds.Left + R, Bounds.Top + D.Bottom);
        Part = Rect(std::max(Part.Left, Bounds.Left), std::max(Part.Top, Bounds.Top),
                    std::min(Part.Right, Bounds.Right), std::min(Part.Bottom, Bounds.Bottom));
        if (Part.Right > Part.Left && Part.Bottom > Part.Top)
            InvalidateRect(Parent()->WindowHandle(), &Part, Erase);
    }
}

void tScope::PictureChanged(TObject* Sender) {
    // A batch of lines repaints the picture once.
    if (FQuiet) {
        FQuietChanged = true;
        return;
    }
    TImage::PictureChanged(Sender);
}

void tScope::NewPoint(const std::vector<int>& Values) {
    DrawPending();
    FLastPass.To = -1;
    TCanvas* C = Canvas();
    EraseAhead(C);
    const int N = std::min<int>(static_cast<int>(Values.size()), ChannelCount());
    for (int I = 0; I < N; ++I) {
        tChannel* Ch = Channel(I);
        C->Pen()->SetStyle(psSolid);
        C->Pen()->SetColor(Ch->FColor);
        C->Pen()->SetWidth(Ch->FLineWidth);
        C->MoveTo(FX, Row(Ch->FLastYValue));
        C->LineTo(FX + FXZoom, Row(Values[static_cast<std::size_t>(I)]));
        Ch->SetData(Values[static_cast<std::size_t>(I)]);
    }
    DrawZeroSegment(C);
    Advance(false);
}

void tScope::ClearScope() {
    FLastPass.To = -1;
    FPending.clear();
    FPendingFrom = -1;
    FPasses.clear();
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FBackground);
    C->FillRect(Rect(0, 0, Picture()->Width(), Picture()->Height()));
    FX = 0;
    for (auto& Ch : arChannels)
        Ch->FLastX = 0;
}

void tScope::Resize() {
    TImage::Resize();
    FLastPass.To = -1;
    FPending.clear();
    FPendingFrom = -1;
    FPasses.clear();
    FChanged.clear();
    if (Width() > 0 && Height() > 0) {
        TBitmap* B = Picture()->Bitmap();
        B->SetSize(Width(), Height());
        TCanvas* C = B->Canvas();
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(clBlack);
        C->FillRect(Rect(0, 0, Width(), Height()));
    }
    FX = 0;
    LayoutInfoPanes();
}
