/*
 * Makes up the library's extra controls: a timer ticking through a hidden message window, a
 * bevel-drawing helper, panels, a splitter that resizes its neighbour by dragging, images, shapes,
 * bevels and paint boxes, and their class registration. Setters store a value only when it
 * differs, then repaint, realign or restart as the value needs. A splitter's drag runs MouseDown
 * (finds the neighbour and its limits), MouseMove (recomputes the size and moves the line or the
 * neighbour), then MouseUp or StopSizing (applies it). FSizing and FControl are shared by these
 * steps, and a free notification drops the drag if the neighbour dies.
 */
#include "platform/gui/ExtCtrls.h"

#include "platform/base/Math.h"
#include "platform/base/ScopeGuard.h"
#include "platform/gui/Binding.h"
#include "platform/gui/MessagesPrivate.h"
#include "platform/gui/PressEnd.h"

#include <algorithm>
#include <cstdint>

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    // Applies the starting Enabled and Interval: the window and timer exist only when both allow a
    // tick.
    UpdateTimer();
}

TTimer::~TTimer() {
    // The window and its timer go, also when this runs inside the timer's own tick.
    if (FWindowHandle) DeallocateHWnd(FWindowHandle);
}

void TTimer::Published(TPublisher<TTimer>& P) {
    P.Property(u"Enabled", &TTimer::Enabled, &TTimer::SetEnabled).Default(true);
    P.Property(u"Interval", &TTimer::Interval, &TTimer::SetInterval).Default(1000);
    P.Property(u"OnTimer", &TTimer::OnTimer);
}

void TTimer::SetEnabled(bool Value) {
    // Skipping an equal value keeps UpdateTimer from killing and restarting the timer, which would
    // reset its countdown.
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(Cardinal Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
}

void TTimer::UpdateTimer() {
    // Killed first so that a new interval or disabling takes effect; id 1 is the only timer on
    // this window.
    if (FWindowHandle) KillTimer(FWindowHandle, 1);
    // An interval of 0 stops ticks but keeps the window.
    if (!FEnabled || FInterval == 0) return;
    // Allocated at the first start and kept until destruction; its callback hands every message to
    // WndProc.
    if (!FWindowHandle) FWindowHandle = AllocateHWnd([this](TMessage& Message) { WndProc(Message); });
    SetTimer(FWindowHandle, 1, FInterval);
}

void TTimer::WndProc(TMessage& Message) {
    // OnTimer may free its own timer: then there is no sender to report.
    if (Message.Msg == WM_TIMER)
        GuiBarrier([this, Wnd = FWindowHandle]() -> TObject* { return IsWindow(Wnd) ? this : nullptr; },
                   [this] { Timer(); });
}

// ---- Bevels ---------------------------------------------------------------------------------------

void Frame3D(TCanvas* Canvas, TRect& Area, TColor TopColor, TColor BottomColor, int Width) {
    // Saved and put back at the end so the caller's brush is left as it was.
    TBrush Saved;
    Saved.Assign(Canvas->Brush());
    Canvas->Brush()->SetStyle(bsSolid);
    // Each ring paints top and left edges in TopColor, right and bottom in BottomColor, then
    // shrinks Area by a pixel on each side. On return Area is the frame's inside, e.g. (0,0,10,10)
    // with Width 2 becomes (2,2,8,8). The loop stops early once Area has collapsed.
    for (int I = 0; I < Width && Area.Width() > 0 && Area.Height() > 0; ++I) {
        const TRect R = Area;
        Canvas->Brush()->SetColor(TopColor);
        // The top edge stops a pixel short of the right and the left edge a pixel above the
        // bottom, so BottomColor owns the top-right and bottom-left corners.
        Canvas->FillRect(Rect(R.Left, R.Top, R.Right - 1, R.Top + 1));
        Canvas->FillRect(Rect(R.Left, R.Top, R.Left + 1, R.Bottom - 1));
        Canvas->Brush()->SetColor(BottomColor);
        Canvas->FillRect(Rect(R.Right - 1, R.Top, R.Right, R.Bottom));
        Canvas->FillRect(Rect(R.Left, R.Bottom - 1, R.Right, R.Bottom));
        InflateRect(Area, -1, -1);
    }
    Canvas->Brush()->Assign(&Saved);
}

// ---- TCustomPanel ---------------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                     csOpaque,          csDoubleClicks, csReplicatable};
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    // Realigning is needed as well as repainting: bevels shrink the area AdjustClientRect gives
    // the children.
    Changed();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Changed();
}

void TCustomPanel::SetBevelWidth(int Value) {
    // Values below 1 become 1, so 0 or negative widths give 1.
    if (Value < 1) Value = 1;
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Changed();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border style lives in the window's extended style, so the non-client area has to change.
    NonClientChanged();
}

void TCustomPanel::SetShowCaption(bool Value) {
    if (FShowCaption == Value) return;
    FShowCaption = Value;
    Invalidate();
}

void TCustomPanel::Changed() {
    Invalidate();
    Realign();
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == Controls::bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

TRect TCustomPanel::NonClientMargins() const {
    TRect M = TCustomControl::NonClientMargins();
    const int B = BorderWidth();
    return {M.Left - B, M.Top - B, M.Right - B, M.Bottom - B};
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    // Example: BorderWidth 2, a raised outer bevel, no inner bevel and BevelWidth 1 inset children
    // by 3 on each side.
    int Inset = BorderWidth();
    if (FBevelOuter != bvNone) Inset += FBevelWidth;
    if (FBevelInner != bvNone) Inset += FBevelWidth;
    InflateRect(Rect, -Inset, -Inset);
}

void TCustomPanel::CMTextChanged(TMessage& Message) {
    TCustomControl::CMTextChanged(Message);
    // The caption is drawn by Paint, so a new text needs a repaint.
    Invalidate();
}

void TCustomPanel::Paint() {
    TCanvas* C = Canvas();
    // With ParentBackground and a parent, the fill and the background-coloured rings take the
    // parent's colour.
    const TColor Back = ParentBackground() && Parent() ? Parent()->Color() : Color();
    auto Bevel = [&](TRect& R, TPanelBevel Cut) {
        if (Cut == bvNone) return;
        // A cut that is neither lowered nor raised draws its rings in the background colour, so it
        // takes its width without showing.
        TColor Top = Back, Bottom = Back;
        if (Cut == bvLowered) {
            Top = clBtnShadow;
            Bottom = clBtnHighlight;
        } else if (Cut == bvRaised) {
            Top = clBtnHighlight;
            Bottom = clBtnShadow;
        }
        Frame3D(C, R, Top, Bottom, FBevelWidth);
    };
    // Outer bevel, border ring, inner bevel, then the fill: the same insets AdjustClientRect
    // applies, since each Frame3D shrinks R.
    TRect R = ClientRect();
    Bevel(R, FBevelOuter);
    Frame3D(C, R, Back, Back, BorderWidth());
    Bevel(R, FBevelInner);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Back);
    C->FillRect(R);
    // With the caption hidden or empty, painting stops after the fill.
    if (!FShowCaption || Caption().empty()) return;
    C->Font()->Assign(Font());
    if (!Enabled()) C->Font()->SetColor(clGrayText);
    // Clear brush so the text goes onto the fill without a background of its own.
    C->Brush()->SetStyle(bsClear);
    Cardinal Flags = DT_EXPANDTABS | DT_SINGLELINE | DT_VCENTER;
    // Single line, centred vertically; only the horizontal placement follows Alignment.
    Flags |= FAlignment == taCenter ? DT_CENTER : FAlignment == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawText(C, Caption(), R, Flags);
}

void TPanel::Published(TPublisher<TPanel>& P) {
    P.Property(u"Alignment", &TPanel::Alignment, &TPanel::SetAlignment).Default(taCenter);
    P.Property(u"BevelInner", &TPanel::BevelInner, &TPanel::SetBevelInner).Default(bvNone);
    P.Property(u"BevelOuter", &TPanel::BevelOuter, &TPanel::SetBevelOuter).Default(bvRaised);
    P.Property(u"BevelWidth", &TPanel::BevelWidth, &TPanel::SetBevelWidth).Default(1);
    P.Property(u"BorderStyle", &TPanel::BorderStyle, &TPanel::SetBorderStyle).Default(Controls::bsNone);
    P.Property(u"FullRepaint", &TPanel::FullRepaint, &TPanel::SetFullRepaint).Default(true);
    P.Property(u"ShowCaption", &TPanel::ShowCaption, &TPanel::SetShowCaption).Default(true);
}

// ---- TSplitter ------------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 3, 100);
    SetAlign(alLeft);
    SetCursor(crHSplit);
    SetColor(clBtnFace);
}

// The line a splitter shows while it is dragged (Binding.h: ShowOverlayLine).
struct TSplitter::TLine {
    TOverlayLine* Window = nullptr;
};

TSplitter::~TSplitter() {
    HideLine();
}

void TSplitter::Published(TPublisher<TSplitter>& P) {
    P.Property(u"Align", &TSplitter::Align, &TSplitter::SetAlign).Default(alLeft);
    P.Property(u"Cursor", &TSplitter::Cursor, &TSplitter::SetCursor).Default(crHSplit);
    P.Property(u"AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap).Default(true);
    P.Property(u"Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled).Default(false);
    P.Property(u"MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize).Default(30);
    P.Property(u"ResizeStyle", &TSplitter::ResizeStyle, &TSplitter::SetResizeStyle).Default(rsPattern);
    P.Property(u"OnCanResize", &TSplitter::OnCanResize);
    P.Property(u"OnMoved", &TSplitter::OnMoved);
}

void TSplitter::SetBeveled(bool Value) {
    if (FBeveled == Value) return;
    FBeveled = Value;
    Invalidate();
}

void TSplitter::ChangeScale(int M, int D) {
    TGraphicControl::ChangeScale(M, D);
    // MinSize scales with the control, e.g. 30 at M 144, D 96 becomes 45.
    SetMinSize(MulDiv(FMinSize, M, D));
}

void TSplitter::SetMinSize(int Value) {
    FMinSize = std::max(Value, 1);
}

void TSplitter::RequestAlign() {
    // The cursor follows the direction, unless a cursor of its own was chosen.
    if (Cursor() == crHSplit || Cursor() == crVSplit)
        SetCursor(Align() == alTop || Align() == alBottom ? crVSplit : crHSplit);
    TGraphicControl::RequestAlign();
}

void TSplitter::Paint() {
    TCanvas* C = Canvas();
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(ClientRect());
    if (FBeveled) {
        TRect R = ClientRect();
        // The rect is pulled in a pixel across the splitter and pushed two pixels past its ends,
        // so the frame's short ends lie beyond the control.
        if (Vertical())
            InflateRect(R, -1, 2);
        else
            InflateRect(R, 2, -1);
        Frame3D(C, R, clBtnHighlight, clBtnShadow, 1);
    }
}

TControl* TSplitter::FindControl() const {
    TWinControl* P = Parent();
    if (!P) return nullptr;
    // A point one pixel outside the splitter's aligned side: left of it for alLeft, just past its
    // right edge for alRight, above for alTop, below for alBottom. Any other alignment has no
    // neighbour.
    TPoint Pt{Left(), Top()};
    switch (Align()) {
    case alLeft:
        --Pt.X;
        break;
    case alRight:
        Pt.X += Width();
        break;
    case alTop:
        --Pt.Y;
        break;
    case alBottom:
        Pt.Y += Height();
        break;
    default:
        return nullptr;
    }
    // The neighbour aligned the same way first, then any control at that edge.
    for (bool SameAlign : {true, false}) {
        for (int I = 0; I < P->ControlCount(); ++I) {
            TControl* C = P->Controls(I);
            if (C == this || !C->Visible() || (SameAlign && C->Align() != Align())) continue;
            TRect R = C->BoundsRect();
            // A neighbour closed to nothing still counts.
            if (R.Width() == 0) {
                // Example for alLeft: a zero-width neighbour at the splitter's Left covers no
                // point; moving R.Left back one makes it hold the probe at Left - 1.
                if (Align() == alLeft || Align() == alTop)
                    --R.Left;
                else
                    ++R.Right;
            }
            if (R.Height() == 0) {
                if (Align() == alLeft || Align() == alTop)
                    --R.Top;
                else
                    ++R.Bottom;
            }
            if (PtInRect(R, Pt)) return C;
        }
    }
    return nullptr;
}

bool TSplitter::DoCanResize(int& NewSize) {
    bool Accept = true;
    // The handler may change NewSize and may refuse it.
    if (OnCanResize) OnCanResize(this, NewSize, Accept);
    return Accept;
}

void TSplitter::CalcSplitSize(int X, int Y, int& NewSize) {
    // How far the pointer has moved since the press along the split axis.
    const int Delta = Vertical() ? X - FDownPos.X : Y - FDownPos.Y;
    const int Current = Vertical() ? FControl->Width() : FControl->Height();
    int Raw = Current;
    switch (Align()) {
    case alLeft:
    case alTop:
        // A left or top neighbour grows as the pointer moves right or down; a right or bottom one
        // shrinks, e.g. width 200 and Delta 30 give 170.
        Raw = Current + Delta;
        break;
    default:
        Raw = Current - Delta;
        break;
    }
    // Example with MinSize 30: a raw size of 20 gives 0 with AutoSnap, 30 without. FMaxSize caps
    // after the minimum, so it wins when it is below MinSize.
    int Size = std::max(Raw, FMinSize);
    if (Size > FMaxSize) Size = FMaxSize;
    if (FAutoSnap && Raw < FMinSize) Size = 0;
    if (Size < 0) Size = 0;
    // The neighbour's own limits.
    const TSizeConstraints* K = FControl->Constraints();
    const int Min = Vertical() ? K->MinWidth() : K->MinHeight();
    const int Max = Vertical() ? K->MaxWidth() : K->MaxHeight();
    // Applied last, so the neighbour's own minimum overrides a snap to 0; 0 means no limit.
    if (Max > 0 && Size > Max) Size = Max;
    if (Min > 0 && Size < Min) Size = Min;
    NewSize = Size;
}

void TSplitter::UpdateSize(int X, int Y) {
    int Size = 0;
    CalcSplitSize(X, Y, Size);
    // When refused, FNewSize and FSplit keep the last accepted position.
    if (!DoCanResize(Size)) return;
    FNewSize = Size;
    // The change from the neighbour's size now, which ShowLine uses to place the line: width 100
    // and new size 130 give 30.
    FSplit = Size - (Vertical() ? FControl->Width() : FControl->Height());
}

void TSplitter::UpdateControlSize() {
    // With no neighbour or an unchanged size nothing is resized and OnMoved is not fired.
    if (!FControl || FNewSize == FOldSize) return;
    TControl* C = FControl;
    switch (Align()) {
    case alLeft:
        C->SetWidth(FNewSize);
        break;
    case alTop:
        C->SetHeight(FNewSize);
        break;
    case alRight:
        // Right and bottom neighbours keep their far edge: Left 300, Width 100 and new size 130
        // give Left 270.
        C->SetBounds(C->Left() + C->Width() - FNewSize, C->Top(), FNewSize, C->Height());
        break;
    case alBottom:
        C->SetBounds(C->Left(), C->Top() + C->Height() - FNewSize, C->Width(), FNewSize);
        break;
    default:
        break;
    }
    // Repaints the parent at once so a live resize shows while dragging.
    if (Parent()) Parent()->Update();
    // The new baseline: a repeat call with the same size does nothing.
    FOldSize = FNewSize;
    if (OnMoved) OnMoved(this);
}

void TSplitter::ShowLine() {
    TWinControl* P = Parent();
    if (!P) return;
    // The holder is made once and kept; its window is handed back to ShowOverlayLine for reuse.
    if (!FLine) FLine = std::make_unique<TLine>();
    TRect R = BoundsRect();
    // The line moves off the splitter by FSplit toward where the neighbour's edge goes: right or
    // down for left or top neighbours, the other way for right or bottom ones.
    switch (Align()) {
    case alLeft:
        OffsetRect(R, FSplit, 0);
        break;
    case alRight:
        OffsetRect(R, -FSplit, 0);
        break;
    case alTop:
        OffsetRect(R, 0, FSplit);
        break;
    case alBottom:
        OffsetRect(R, 0, -FSplit);
        break;
    default:
        break;
    }
    FLine->Window = ShowOverlayLine(FLine->Window, P, R, FResizeStyle == rsPattern);
}

void TSplitter::HideLine() {
    if (!FLine) return;
    // The holder stays for the next drag; only the window is freed and its pointer cleared.
    FreeOverlayLine(FLine->Window);
    FLine->Window = nullptr;
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && !FSizing) {
        // Only a left press outside a drag starts one; without a neighbour there is no drag, but
        // the base MouseDown still runs.
        FControl = FindControl();
        FDownPos = {X, Y};
        if (FControl) {
            // So that Notification clears FControl if the neighbour is freed during the drag.
            FControl->FreeNotification(this);
            // What the other controls aligned across the same axis leave, less MinSize for the
            // rest of the parent.
            TWinControl* P = Parent();
            FMaxSize = (Vertical() ? P->ClientWidth() : P->ClientHeight()) - FMinSize;
            for (int I = 0; I < P->ControlCount(); ++I) {
                TControl* C = P->Controls(I);
                if (!C->Visible()) continue;
                if (Vertical() && (C->Align() == alLeft || C->Align() == alRight)) FMaxSize -= C->Width();
                if (!Vertical() && (C->Align() == alTop || C->Align() == alBottom)) FMaxSize -= C->Height();
            }
            // The neighbour's own size was subtracted in the loop and is added back. Example:
            // parent width 500, MinSize 30, visible left-aligned neighbour of 100 and this 3-pixel
            // splitter give 500 - 30 - 103 + 100 = 467.
            FMaxSize += Vertical() ? FControl->Width() : FControl->Height();
            FOldSize = Vertical() ? FControl->Width() : FControl->Height();
            FNewSize = FOldSize;
            FSplit = 0;
            FSizing = true;
            // At the pressed point Delta is 0, so the size starts from the neighbour's own, passed
            // through the limits and OnCanResize.
            UpdateSize(X, Y);
            if (FResizeStyle == rsLine || FResizeStyle == rsPattern) ShowLine();
            // Ended otherwise than by its release, the drag ends where it stands.
            ArmPressEnd(this, [this] {
                if (!FSizing) return;
                HideLine();
                FSizing = false;
                FNewSize = FOldSize;
                if (FControl) FControl->RemoveFreeNotification(this);
                FControl = nullptr;
            });
        }
    }
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    // Moves matter only during a drag with a live neighbour.
    if (!FSizing || !FControl) return;
    UpdateSize(X, Y);
    // rsUpdate resizes on every move, the line styles move the line, and any other style waits for
    // the release.
    if (FResizeStyle == rsUpdate)
        UpdateControlSize();
    else if (FResizeStyle == rsLine || FResizeStyle == rsPattern)
        ShowLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == mbLeft && FSizing) StopSizing();
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TSplitter::StopSizing() {
    if (!FSizing) return;
    // The line is hidden before the resize so it does not linger over the new layout.
    HideLine();
    FSizing = false;
    UpdateControlSize();
    if (FControl) FControl->RemoveFreeNotification(this);
    FControl = nullptr;
}

void TSplitter::Notification(TComponent* AComponent, TOperation Operation) {
    TGraphicControl::Notification(AComponent, Operation);
    // A freed neighbour ends the drag without resizing anything.
    if (Operation == opRemove && AComponent == FControl) {
        FControl = nullptr;
        FSizing = false;
        HideLine();
    }
}

// ---- TImage ---------------------------------------------------------------------------------------

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 105, 105);
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
}

TImage::~TImage() {
    // Cleared so that nothing the picture fires from here on reaches this image while it is torn
    // down.
    FPicture->OnChange = nullptr;
}

void TImage::Published(TPublisher<TImage>& P) {
    P.Property(u"AutoSize", &TImage::AutoSize, &TImage::SetAutoSize).Default(false);
    P.Property(u"Center", &TImage::Center, &TImage::SetCenter).Default(false);
    P.Property(u"Picture", &TImage::Picture, &TImage::SetPicture);
    P.Property(u"Proportional", &TImage::Proportional, &TImage::SetProportional).Default(false);
    P.Property(u"Stretch", &TImage::Stretch, &TImage::SetStretch).Default(false);
    P.Property(u"Transparent", &TImage::Transparent, &TImage::SetTransparent).Default(false);
}

TCanvas* TImage::Canvas() {
    TGraphic* G = FPicture->Graphic();
    // An empty picture gets a blank bitmap of the control's size to draw on; any graphic that is
    // not a bitmap raises.
    if (!G) {
        TBitmap Blank(Width(), Height());
        FPicture->SetGraphic(&Blank);
        G = FPicture->Graphic();
    }
    auto* B = dynamic_cast<TBitmap*>(G);
    if (!B) throw EInvalidOperation(u"Can only modify an image if it contains a bitmap");
    return B->Canvas();
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    Invalidate();
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    FStretch = Value;
    Invalidate();
}

void TImage::SetProportional(bool Value) {
    if (FProportional == Value) return;
    FProportional = Value;
    Invalidate();
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    // Goes through PictureChanged, which hands the flag on to the graphic.
    PictureChanged(this);
}

TRect TImage::DestRect() const {
    int W = FPicture->Width(), H = FPicture->Height();
    const int CW = Width(), CH = Height();
    // Scales with Stretch, or with Proportional when the picture is bigger than the control;
    // Proportional alone never enlarges a small one.
    if (FStretch || (FProportional && (W > CW || H > CH))) {
        if (FProportional && W > 0 && H > 0) {
            const double Aspect = double(W) / H;
            // Example: 200 by 100 in a 100 by 100 control gives Aspect 2 and 100 by 50; 100 by 300
            // in 200 by 150 gives 50 by 150.
            if (W > H) {
                W = CW;
                H = int(CW / Aspect);
                if (H > CH) {
                    H = CH;
                    W = int(CH * Aspect);
                }
            } else {
                H = CH;
                W = int(CH * Aspect);
                if (W > CW) {
                    W = CW;
                    H = int(CW / Aspect);
                }
            }
        } else {
            // Without Proportional, or with a picture of zero size, the whole control is filled.
            W = CW;
            H = CH;
        }
    }
    int X = 0, Y = 0;
    if (FCenter) {
        // Offsets go negative when an unscaled picture is bigger, keeping its middle in view;
        // without Center it sits at the top left.
        X = (CW - W) / 2;
        Y = (CH - H) / 2;
    }
    return Bounds(X, Y, W, H);
}

void TImage::Paint() {
    TGraphic* G = FPicture->Graphic();
    if (!G || G->Empty()) return;
    // FDrawing is held for the draw, and PictureChanged ignores changes while it is set.
    TFlagScope Drawing(FDrawing);
    TGraphicControl::Canvas()->StretchDraw(DestRect(), G);
}

bool TImage::CanAutoSize(int& NewWidth, int& NewHeight) {
    // A picture without size leaves the control's size alone.
    if (FPicture->Width() <= 0 || FPicture->Height() <= 0) return false;
    NewWidth = FPicture->Width();
    NewHeight = FPicture->Height();
    return true;
}

void TImage::PictureChanged(TObject*) {
    if (FDrawing) return;
    // Icons are skipped. For other graphics the transparency is handed on and the method returns,
    // since the OnChange it fires re-enters here to resize and repaint.
    if (TGraphic* G = FPicture->Graphic();
        G && !dynamic_cast<TIcon*>(G) && G->Transparent() != FTransparent) {
        G->SetTransparent(FTransparent); // comes back here through OnChange
        return;
    }
    if (AutoSize()) AdjustSize();
    Invalidate();
}

// ---- TShape ---------------------------------------------------------------------------------------

TShape::TShape(TComponent* AOwner)
    : TGraphicControl(AOwner), FPen(std::make_unique<TPen>()), FBrush(std::make_unique<TBrush>()) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 65, 65);
    // Any change to pen or brush repaints the shape.
    FPen->OnChange = [this](TObject*) { Invalidate(); };
    FBrush->OnChange = [this](TObject*) { Invalidate(); };
}

TShape::~TShape() {
    FPen->OnChange = nullptr;
    FBrush->OnChange = nullptr;
}

void TShape::Published(TPublisher<TShape>& P) {
    P.Property(u"Brush", &TShape::Brush, &TShape::SetBrush);
    P.Property(u"Pen", &TShape::Pen, &TShape::SetPen);
    P.Property(u"Shape", &TShape::Shape, &TShape::SetShape).Default(stRectangle);
}

void TShape::SetShape(TShapeType Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* C = Canvas();
    C->SetPen(FPen.get());
    C->SetBrush(FBrush.get());
    // The outline's middle runs half a pen inside the control's edge.
    const int PW = FPen->Style() == psClear ? 0 : FPen->Width();
    int X = PW / 2, Y = PW / 2;
    // Example with Width 100: pen width 3 gives X 1 and W 98, pen width 1 gives X 0 and W 100, and
    // a clear pen (PW 0) also gives W 100 after the decrement.
    int W = Width() - PW + 1, H = Height() - PW + 1;
    if (PW == 0) {
        --W;
        --H;
    }
    const int S = std::min(W, H);
    // The square kinds use the smaller side, centred: W 98 and H 48 give S 48 and move X on by 25.
    if (FShape == stSquare || FShape == stRoundSquare || FShape == stCircle) {
        X += (W - S) / 2;
        Y += (H - S) / 2;
        W = S;
        H = S;
    }
    switch (FShape) {
    case stRectangle:
    case stSquare:
        C->Rectangle(X, Y, X + W, Y + H);
        break;
    case stRoundRect:
    case stRoundSquare:
        // Corners rounded with a quarter of the smaller side.
        C->RoundRect(X, Y, X + W, Y + H, S / 4, S / 4);
        break;
    case stEllipse:
    case stCircle:
        C->Ellipse(X, Y, X + W, Y + H);
        break;
    }
}

// ---- TBevel ---------------------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::Published(TPublisher<TBevel>& P) {
    P.Property(u"Shape", &TBevel::Shape, &TBevel::SetShape).Default(bsBox);
    P.Property(u"Style", &TBevel::Style, &TBevel::SetStyle).Default(bsLowered);
}

void TBevel::SetShape(TBevelShape Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas* C = Canvas();
    // Lowered puts the shadow colour top and left; raised swaps the two.
    const TColor Dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor Light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    const int W = Width(), H = Height();
    auto Fill = [C](const TRect& R, TColor Colour) {
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Colour);
        C->FillRect(R);
    };
    switch (FShape) {
    case bsBox: {
        TRect R = ClientRect();
        Frame3D(C, R, Dark, Light, 1);
        break;
    }
    case bsFrame: {
        // Two rings one pixel apart: an etched (or bumped) frame.
        TRect Outer = Rect(0, 0, W - 1, H - 1), Inner = Rect(1, 1, W, H);
        // The outer ring is drawn second, so where the rings cross the dark one wins.
        Frame3D(C, Inner, Light, Light, 1);
        Frame3D(C, Outer, Dark, Dark, 1);
        break;
    }
    case bsTopLine:
        // Each line is a dark pixel row or column beside a light one; bottom and right lines sit
        // against the far edge.
        Fill(Rect(0, 0, W, 1), Dark);
        Fill(Rect(0, 1, W, 2), Light);
        break;
    case bsBottomLine:
        Fill(Rect(0, H - 2, W, H - 1), Dark);
        Fill(Rect(0, H - 1, W, H), Light);
        break;
    case bsLeftLine:
        Fill(Rect(0, 0, 1, H), Dark);
        Fill(Rect(1, 0, 2, H), Light);
        break;
    case bsRightLine:
        Fill(Rect(W - 2, 0, W - 1, H), Dark);
        Fill(Rect(W - 1, 0, W, H), Light);
        break;
    // Draws nothing: the control only takes up space.
    case bsSpacer:
        break;
    }
}

// ---- TPaintBox ------------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    FControlStyle.Include(csReplicatable);
    SetBounds(0, 0, 105, 105);
    // Takes the parent's colour unless another is set.
    SetParentColor(true);
}

void TPaintBox::Published(TPublisher<TPaintBox>& P) {
    P.Property(u"OnPaint", &TPaintBox::OnPaint);
}

void TPaintBox::Paint() {
    TCanvas* C = Canvas();
    // The canvas gets the control's font and colour before OnPaint; nothing else is drawn.
    C->Font()->Assign(Font());
    C->Brush()->SetColor(Color());
    if (OnPaint) OnPaint(this);
}

void RegisterExtCtrlsClasses() {
    // Registers each of the seven classes.
    for (TClass C :
         {TCustomPanel::StaticClass(), TPanel::StaticClass(), TSplitter::StaticClass(), TImage::StaticClass(),
          TShape::StaticClass(), TBevel::StaticClass(), TPaintBox::StaticClass()})
        RegisterClass(C);
}
