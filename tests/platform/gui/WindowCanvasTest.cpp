// A canvas on a window's whole picture: a control draws what it shows in its frame with it,
// with (0, 0) at the window's top-left corner, while its client canvas starts inside the frame.
#include "support/PictureCompare.h"
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"

namespace {

// A panel with a 6-pixel frame that marks its corner and its frame's inner edge.
class TFramedPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    TWindowCanvas Frame;

protected:
    void WMNCPaint(TMessage& Message) override {
        TTestPanel::WMNCPaint(Message);
        Frame.SetControl(this);
        Frame.Brush()->SetColor(clRed);
        Frame.FillRect(Rect(0, 0, 2, 2));
        Frame.Brush()->SetColor(clBlue);
        Frame.FillRect(Rect(5, 5, 6, 6));
        Frame.FreeHandle();
    }
};

TEST(WindowCanvas, DrawsInTheFrameFromTheWindowCorner) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 200, 200);
    auto* Panel = new TFramedPanel(&Form, &Form);
    Panel->SetBorderWidth(6);
    Panel->SetColor(clLime);
    Panel->SetBounds(10, 10, 60, 40);
    auto B = NewCanvasBitmap(60, 40);
    Panel->PaintTo(B->Canvas(), 0, 0);
    ExpectPixels(B->Canvas(),
                 {{0, 0, clRed}, {1, 1, clRed}, {5, 5, clBlue}, {6, 6, clLime}, {30, 20, clLime}});
    // The window canvas reaches the whole picture, the client canvas only the client area.
    EXPECT_EQ(Panel->Frame.ClipRect(), Rect(0, 0, 60, 40));
    Panel->Frame.FreeHandle(); // one canvas draws on a window's picture at a time
    EXPECT_EQ(Panel->Canvas()->ClipRect(), Rect(0, 0, 48, 28));
}

// A panel with a sunken edge (a single line without the 3-D look).
class TEdgedPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;

protected:
    void CreateParams(TCreateParams& Params) override {
        TTestPanel::CreateParams(Params);
        Params.ExStyle |= WS_EX_CLIENTEDGE;
    }
};

// The frame as a painter draws it: the window's colour over the frame, then the edge's lines,
// each clipped to the frame.
QImage FrameByPainter(int W, int H, const QRegion& Frame, TColor Back, bool Sunken) {
    QImage Picture(W, H, QImage::Format_RGB32);
    Picture.fill(Qt::black);
    QPainter P(&Picture);
    P.setClipRegion(Frame);
    P.fillRect(0, 0, W, H, QtColor(Back));
    auto Line = [&](int X1, int Y1, int X2, int Y2, TColor Color) {
        P.fillRect(
            QRect(QPoint(std::min(X1, X2), std::min(Y1, Y2)), QPoint(std::max(X1, X2), std::max(Y1, Y2))),
            QtColor(Color));
    };
    if (Sunken) {
        Line(0, 0, W - 2, 0, clBtnShadow);
        Line(0, 0, 0, H - 2, clBtnShadow);
        Line(0, H - 1, W - 1, H - 1, clBtnHighlight);
        Line(W - 1, 0, W - 1, H - 1, clBtnHighlight);
        Line(1, 1, W - 3, 1, cl3DDkShadow);
        Line(1, 1, 1, H - 3, cl3DDkShadow);
        Line(1, H - 2, W - 2, H - 2, cl3DLight);
        Line(W - 2, 1, W - 2, H - 2, cl3DLight);
    } else {
        Line(0, 0, W - 1, 0, clWindowFrame);
        Line(0, H - 1, W - 1, H - 1, clWindowFrame);
        Line(0, 0, 0, H - 1, clWindowFrame);
        Line(W - 1, 0, W - 1, H - 1, clWindowFrame);
    }
    return Picture;
}

// The shown frame of a sunken or flat edged panel of the given size is the painter's.
void ExpectFrameOfAPainter(TWinControl* Panel, int W, int H, TColor Back, bool Ctl3D) {
    const QImage Shown = Grab(Panel);
    const QRegion Frame = QRegion(0, 0, W, H) - QRegion(Panel->WindowPrivate()->ClientArea());
    ASSERT_FALSE(Frame.isEmpty());
    const QImage Expected = FrameByPainter(W, H, Frame, Back, Ctl3D);
    // The frame alone: the client area of the expected picture is left as the shown one's.
    QImage FrameOnly = Shown;
    for (const QRect& R : Frame)
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                FrameOnly.setPixel(X, Y, Expected.pixel(X, Y));
    EXPECT_TRUE(SamePicture(*AsBitmap(Shown), *AsBitmap(FrameOnly), "frame"));
}

// An edged panel that counts its frame's paints and the times its text is asked for.
class TTextCountingPanel : public TEdgedPanel {
public:
    using TEdgedPanel::TEdgedPanel;
    mutable int TextAsked = 0;
    int FramePaints = 0;

protected:
    String GetText() const override {
        ++TextAsked;
        return TEdgedPanel::GetText();
    }
    void WMNCPaint(TMessage& Message) override {
        ++FramePaints;
        TEdgedPanel::WMNCPaint(Message);
    }
};

} // namespace

// The frame's pieces are written straight into the picture, the edges' lines in one pass down the
// rows and without the window's colour under them first: the pixels a painter draws.
TEST(WindowFrame, EdgesAreThePixelsAPainterDraws) {
    const struct {
        int W, H, BorderWidth;
        bool Ctl3D;
    } Cases[] = {{60, 40, 0, true}, {60, 40, 3, true},  {5, 5, 0, true},    {4, 4, 0, true},
                 {7, 30, 1, true},  {60, 40, 0, false}, {60, 40, 4, false}, {3, 3, 0, false}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.W) + " x " + std::to_string(C.H) + ", border " +
                     std::to_string(C.BorderWidth) + (C.Ctl3D ? ", sunken" : ", flat"));
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 200, 200);
        auto* Panel = new TEdgedPanel(&Form, &Form);
        Panel->SetCtl3D(C.Ctl3D);
        Panel->SetBorderWidth(C.BorderWidth);
        Panel->SetColor(clTeal);
        Panel->SetBounds(10, 10, C.W, C.H);
        Form.Show();
        ExpectFrameOfAPainter(Panel, C.W, C.H, clTeal, C.Ctl3D);
    }
}

// A frame's paint, and a change of size, read the window's styles and never its text: a control's
// text may be a whole document (an editor's), and the frame is painted with every whole paint.
TEST(WindowFrame, IsPaintedFromTheStylesWithoutTheText) {
    for (const bool Ctl3D : {true, false}) {
        SCOPED_TRACE(Ctl3D ? "sunken" : "flat");
        TForm Form(nullptr);
        Form.SetBounds(0, 0, 200, 200);
        auto* Panel = new TTextCountingPanel(&Form, &Form);
        Panel->SetCtl3D(Ctl3D);
        Panel->SetBorderWidth(2);
        Panel->SetColor(clTeal);
        Panel->SetBounds(10, 10, 60, 40);
        Form.Show();
        Pump();
        const int Asked = Panel->TextAsked, Painted = Panel->FramePaints;
        Panel->Invalidate();
        Pump();
        Panel->SetBounds(10, 10, 70, 50);
        Pump();
        EXPECT_GT(Panel->FramePaints, Painted);
        EXPECT_EQ(Panel->TextAsked, Asked);
        ExpectFrameOfAPainter(Panel, 70, 50, clTeal, Ctl3D);
    }
}
