// Text a window draws while it paints is held back and drawn with the texts after it: the
// picture must be the one the same calls draw one by one outside a paint cycle, where nothing
// is held.
#include "platform/gui/ExtCtrls.h"
#include "support/GraphicsTestSupport.h"
#include "support/GuiTestSupport.h"
#include "support/PictureCompare.h"

#include <cstdlib>

namespace {

constexpr int PanelWidth = 260, PanelHeight = 210;

// Rows of text the way a list paints them (origin and clip moved for each row), and around them
// everything that must see the text drawn first: fills over it and beside it, pattern pixels, a
// pixel read, a copy of a part, opaque, underlined, rotated and fallback text, another font.
void Script(TCanvas* C) {
    TBitmap Mark(9, 9);
    Mark.Canvas()->Brush()->SetColor(clBlue);
    Mark.Canvas()->FillRect(Rect(0, 0, 9, 9));
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clWhite);
    C->FillRect(Rect(0, 0, PanelWidth, PanelHeight));
    C->Font()->SetName(u"Tahoma");
    C->Font()->SetHeight(-11);
    for (int Row = 0; Row < 12; ++Row) {
        C->SetWindowOrg(TPoint{0, -Row * 16});
        const TRect Clip{0, 0, 200, 16};
        C->SelectClipRect(&Clip);
        C->Brush()->SetStyle(bsSolid);
        C->Brush()->SetColor(Row == 11 ? clTeal : Row % 3 ? clWhite : clSilver);
        C->FillRect(Clip);
        C->Brush()->SetStyle(bsClear);
        // Light text on a dark row blends its edges with both colours.
        C->Font()->SetColor(Row == 11 ? clYellow : Row % 4 == 3 ? clRed : clBlack);
        C->Font()->SetStyle(Row == 5 ? TFontStyles{fsBold} : TFontStyles{});
        TRect R{4, 0, 190, 16};
        DrawText(C, u"Node " + IntToStr(Row * 1234), R, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (Row == 7) {
            TRect Cut{150, 0, 175, 16}; // cut by its rectangle
            DrawText(C, u"cut off here", Cut, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        }
        if (Row == 8) C->TextOut(60, 9, u"over the row's edge");
        // A picture beside held text and one over it.
        if (Row == 9) C->Draw(170, 4, &Mark);
        if (Row == 10) C->Draw(12, 4, &Mark);
    }
    C->SetWindowOrg(TPoint{0, 0});
    C->SelectClipRect(nullptr);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clYellow);
    C->FillRect(Rect(20, 180, 60, 186)); // over the last row's text, still held
    C->FillRect(Rect(205, 0, 240, 90));  // beside all of it
    C->Brush()->SetStyle(bsClear);
    C->TextOut(22, 178, u"on yellow");
    const Byte Dots[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    C->SetPatternPixels(Rect(10, 40, 120, 43), Dots, TPoint{0, 0}, clBlue);
    C->TextOut(12, 36, u"dotted");
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(clAqua);
    C->TextOut(100, 96, u"opaque");
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetStyle(TFontStyles{fsUnderline});
    C->TextOut(100, 120, u"underlined");
    C->Font()->SetStyle({});
    C->TextOut(150, 150, u"read");
    EXPECT_NE(C->Pixels(0, 0), CLR_INVALID);
    C->Font()->SetColor(clGreen);
    C->TextOut(152, 152, u"read");
    C->CopyRect(Rect(210, 150, 250, 166), C, Rect(4, 16, 44, 32));
    C->TextOut(10, 170, u"W\u4e2d x");
    C->Font()->SetOrientation(900);
    C->TextOut(230, 140, u"up");
    C->Font()->SetOrientation(0);
    C->Font()->SetName(u"Courier New");
    C->TextOut(10, 190, u"mono mono");
}

// A window that paints with the script while its Plain flag is off.
class TScriptPanel : public TCustomControl {
public:
    explicit TScriptPanel(TComponent* AOwner, TWinControl* AParent) : TCustomControl(AOwner) {
        SetBounds(0, 0, PanelWidth, PanelHeight);
        SetParent(AParent);
    }
    bool Plain = false;
    TCanvas* PaintCanvas() { return Canvas(); }

protected:
    void Paint() override {
        if (!Plain) Script(Canvas());
    }
};

// A bar without a window of its own: its canvas draws on the panel's picture after the panel.
class TBar : public TGraphicControl {
public:
    TBar(TComponent* AOwner, TWinControl* AParent) : TGraphicControl(AOwner) {
        SetParent(AParent);
        SetBounds(30, 0, 4, PanelHeight);
    }

protected:
    void Paint() override {
        Canvas()->Brush()->SetColor(clGreen);
        Canvas()->FillRect(ClientRect());
    }
};

TEST(HeldText, APaintCycleDrawsWhatTheCallsDrawOneByOne) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 2 * PanelWidth + 40, PanelHeight + 40);
    auto* Held = new TScriptPanel(&Form, &Form);
    new TBar(&Form, Held);
    auto* Plain = new TScriptPanel(&Form, &Form);
    Plain->SetLeft(PanelWidth + 20);
    Plain->Plain = true;
    Form.Show();
    Pump();
    // Outside a paint cycle nothing is held; the bar is drawn after the script as in the cycle.
    Script(Plain->PaintCanvas());
    Plain->PaintCanvas()->Brush()->SetColor(clGreen);
    Plain->PaintCanvas()->FillRect(Rect(30, 0, 34, PanelHeight));
    Held->Invalidate();
    const QImage A = Grab(Held), B = Grab(Plain);
    ASSERT_EQ(A.size(), B.size());
    int Ink = 0;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            Ink += qGray(A.pixel(X, Y)) < 100;
    EXPECT_TRUE(SamePicture(*AsBitmap(A), *AsBitmap(B)));
    EXPECT_GT(Ink, 400); // the texts are there
    if (const char* Dir = std::getenv("MORVANE_GRAB_DIR")) A.save(QString::fromUtf8(Dir) + "/held-text.png");
}

// Text of a window with a window inside it, whose clip is then several rectangles: runs beside
// the window inside, one cut short by its rectangle, and one running under the window inside,
// which is cut at its edges.
class TTextPanel : public TCustomControl {
public:
    TTextPanel(TComponent* AOwner, TWinControl* AParent, int Left) : TCustomControl(AOwner) {
        SetBounds(Left, 0, 200, 100);
        SetParent(AParent);
    }

protected:
    void Paint() override {
        TCanvas* C = Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(ClientRect());
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetName(u"Tahoma");
        C->Font()->SetHeight(-11);
        C->Font()->SetColor(clNavy);
        C->TextOut(4, 4, u"above it all");
        C->TextOut(4, 30, u"left");
        C->TextOut(102, 30, u"right of it");
        C->TextOut(4, 44, u"running under the box");
        TRect Short{4, 16, 50, 28};
        DrawText(C, u"cut short by its rectangle", Short, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
        TRect R{0, 70, 200, 90};
        DrawText(C, u"centred below", R, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
};

TEST(HeldText, TextBesideAWindowInsideIsDrawnAsWithoutItAndCutAtItsEdges) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 460, 140);
    auto* Inside = new TTextPanel(&Form, &Form, 0);
    auto* Alone = new TTextPanel(&Form, &Form, 220);
    auto* Box = new TPanel(&Form);
    Box->SetParent(Inside);
    Box->SetBounds(60, 20, 40, 40);
    Box->SetColor(clRed);
    Box->SetBevelOuter(bvNone);
    Form.Show();
    Pump();
    Inside->Invalidate();
    Alone->Invalidate();
    const QImage A = Grab(Inside), B = Grab(Alone);
    ASSERT_EQ(A.size(), B.size());
    auto PA = AsBitmap(A), PB = AsBitmap(B);
    for (const TRect& Area :
         {Rect(0, 0, 200, 20), Rect(0, 60, 200, 100), Rect(0, 20, 60, 60), Rect(100, 20, 200, 60)})
        EXPECT_TRUE(SamePicture(*PA, *PB, Area, "beside the window inside"));
    for (int Y = 20; Y < 60; ++Y)
        for (int X = 60; X < 100; ++X)
            ASSERT_EQ(PA->Canvas()->Pixels(X, Y), clRed) << X << "," << Y;
}

} // namespace
