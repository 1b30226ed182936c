// Forms designed at 96 DPI on screens of other DPIs: building scales the form from its design
// DPI (bounds, constraints, fonts, the lengths controls keep of their own), fonts given in points
// take the screen's DPI, and captions still fit their controls.
#include "support/GuiTestSupport.h"

#include "platform/base/Math.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Grids.h"
#include "platform/gui/ObjectDialogs.h"
#include "platform/gui/Spin.h"
#include "platform/gui/StdCtrls.h"
#include "support/TestDriver.h"

namespace {

// A dialog as a designer lays one out at 96 DPI.
class TDesignedForm : public TForm {
public:
    explicit TDesignedForm(bool AScaled) : TForm(nullptr) {
        // Decided before building: what Build sets is in the design's pixels or the screen's.
        SetScaled(AScaled);
        BuildForm([this] {
            SetClientWidth(300);
            SetClientHeight(200);
            Font()->SetHeight(-11);
            Prompt = new TLabel(this);
            Prompt->SetParent(this);
            Prompt->SetAutoSize(false);
            Prompt->SetBounds(8, 8, 110, 13);
            Prompt->SetCaption(u"Port settings:");
            Title = new TLabel(this);
            Title->SetParent(this);
            Title->SetAutoSize(false);
            Title->Font()->SetSize(12);
            Title->SetBounds(130, 4, 160, 22);
            Title->SetCaption(u"Serial port");
            Panel = new TPanel(this);
            Panel->SetParent(this);
            Panel->SetBounds(8, 30, 200, 120);
            Panel->Constraints()->SetMinWidth(100);
            Panel->Constraints()->SetMaxHeight(150);
            Edit = new TEdit(this);
            Edit->SetParent(Panel);
            Edit->SetBounds(4, 4, 150, 21);
            Grid = new TStringGrid(this);
            Grid->SetParent(Panel);
            Grid->SetBounds(4, 30, 190, 80);
            Grid->SetDefaultColWidth(64);
            Grid->SetDefaultRowHeight(20);
            Grid->SetColWidths(1, 40);
            Cancel = new TButton(this);
            Cancel->SetParent(this);
            Cancel->SetBounds(215, 150, 75, 25);
            Cancel->SetAnchors({akRight, akBottom});
            Cancel->SetCaption(u"Cancel");
            Bar = new TStatusBar(this);
            Bar->SetParent(this);
            Bar->SetHeight(19);
            Bar->Panels()->Add()->SetWidth(100);
        });
    }
    TLabel *Prompt = nullptr, *Title = nullptr;
    TPanel* Panel = nullptr;
    TEdit* Edit = nullptr;
    TStringGrid* Grid = nullptr;
    TButton* Cancel = nullptr;
    TStatusBar* Bar = nullptr;
};

int TextWidthIn(const TFont* Font, const String& Text) {
    TBitmap B(1, 1);
    B.Canvas()->Font()->Assign(const_cast<TFont*>(Font));
    return B.Canvas()->TextWidth(Text);
}

} // namespace

TEST(DisplayScaling, AFormDesignedAt96GrowsWithTheScreen) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        TScreenDpi Screen96(Dpi);
        TDesignedForm F(true);
        const auto S = [Dpi](int V) { return MulDiv(V, Dpi, 96); };
        EXPECT_EQ(Screen->PixelsPerInch(), Dpi);
        EXPECT_EQ(F.PixelsPerInch(), Dpi);
        EXPECT_EQ(F.ClientWidth(), S(300));
        EXPECT_EQ(F.ClientHeight(), S(200));
        EXPECT_EQ(F.Prompt->BoundsRect(), Bounds(S(8), S(8), S(110), S(13)));
        EXPECT_EQ(F.Panel->BoundsRect(), Bounds(S(8), S(30), S(200), S(120)));
        EXPECT_EQ(F.Panel->Constraints()->MinWidth(), S(100));
        EXPECT_EQ(F.Panel->Constraints()->MaxHeight(), S(150));
        EXPECT_EQ(F.Edit->BoundsRect(), Bounds(S(4), S(4), S(150), S(21)));
        // Anchored to the corner: it keeps its scaled distance to it.
        EXPECT_EQ(F.Cancel->BoundsRect(), Bounds(S(215), S(150), S(75), S(25)));
        EXPECT_EQ(F.Grid->DefaultColWidth(), S(64));
        EXPECT_EQ(F.Grid->DefaultRowHeight(), S(20));
        EXPECT_EQ(F.Grid->ColWidths(0), S(64));
        EXPECT_EQ(F.Grid->ColWidths(1), S(40));
        EXPECT_EQ(F.Bar->Panels()->Items(0)->Width(), S(100));
        // Fonts: the form's in its design pixels scaled, the one given in points exact at the
        // screen's DPI, the edit's following its parent's.
        EXPECT_EQ(F.Font()->Height(), S(-11));
        EXPECT_EQ(F.Font()->PixelsPerInch(), Dpi);
        EXPECT_EQ(F.Title->Font()->Height(), -MulDiv(12, Dpi, 72));
        EXPECT_EQ(F.Title->Font()->Size(), 12);
        EXPECT_EQ(F.Edit->Font()->Height(), F.Font()->Height());
        // Nothing clipped: every caption fits its control.
        for (const TControl* C : {static_cast<TControl*>(F.Prompt), static_cast<TControl*>(F.Title),
                                  static_cast<TControl*>(F.Cancel)})
            EXPECT_LE(TextWidthIn(C->Font(), C->Caption()), C->Width()) << U8(C->Caption());
    }
}

// A form that leaves its font as it comes, with a button that follows it.
class TPlainForm : public TForm {
public:
    TPlainForm() : TForm(nullptr) {
        BuildForm([this] {
            Ok = new TButton(this);
            Ok->SetParent(this);
            Ok->SetBounds(8, 8, 75, 25);
            Ok->SetCaption(u"OK");
        });
    }
    TButton* Ok = nullptr;
};

TEST(DisplayScaling, AFormsDefaultFontIsScaledOnce) {
    for (const int Dpi : {96, 144, 192}) {
        TScreenDpi ScreenDpi(Dpi);
        TPlainForm F;
        // The default 8 points are 11 pixels as designed, scaled once.
        EXPECT_EQ(F.Font()->Height(), MulDiv(-11, Dpi, 96)) << Dpi;
        EXPECT_TRUE(F.Ok->ParentFont());
        EXPECT_EQ(F.Ok->Font()->Height(), F.Font()->Height()) << Dpi;
    }
}

TEST(DisplayScaling, AnUnscaledFormKeepsItsPixels) {
    TScreenDpi Screen144(144);
    TDesignedForm F(false);
    EXPECT_EQ(F.ClientWidth(), 300);
    EXPECT_EQ(F.Prompt->BoundsRect(), Bounds(8, 8, 110, 13));
    EXPECT_EQ(F.Font()->Height(), -11);
    // Points are points: the screen's DPI makes their pixels.
    EXPECT_EQ(F.Title->Font()->Height(), -24);
    EXPECT_EQ(F.Grid->DefaultColWidth(), 64);
}

TEST(DisplayScaling, FontsAndLengthsTakeTheScreensDpi) {
    struct {
        int Dpi, DefaultHeight, Scaled16;
    } const Cases[] = {{96, -11, 16}, {120, -13, 20}, {144, -16, 24}, {192, -21, 32}};
    for (const auto& C : Cases) {
        TScreenDpi Dpi(C.Dpi);
        TFont F;
        EXPECT_EQ(F.Height(), C.DefaultHeight) << C.Dpi;
        EXPECT_EQ(F.Size(), 8) << C.Dpi;
        EXPECT_EQ(ScaleFromDesign(16), C.Scaled16) << C.Dpi;
    }
    // The hook ignores what no screen has.
    SetScreenPixelsPerInch(0);
    EXPECT_EQ(ScreenPixelsPerInch, 96);
}

TEST(DisplayScaling, ScaleByScalesAControlTreeOnce) {
    TForm F(nullptr);
    F.SetBounds(40, 50, 300, 200);
    TPanel* P = new TPanel(&F);
    P->SetParent(&F);
    P->SetBounds(10, 10, 100, 50);
    TToolBar* T = new TToolBar(&F);
    T->SetParent(P);
    T->SetButtonWidth(23);
    T->SetButtonHeight(22);
    const int ClientW = F.ClientWidth();
    F.ScaleBy(3, 2);
    EXPECT_EQ(F.Left(), 40); // a form keeps its place on the screen
    EXPECT_EQ(F.ClientWidth(), MulDiv(ClientW, 3, 2));
    EXPECT_EQ(P->BoundsRect(), Bounds(15, 15, 150, 75));
    EXPECT_EQ(T->ButtonWidth(), 35);
    EXPECT_EQ(T->ButtonHeight(), 33);
    F.ScaleBy(2, 2); // no change
    EXPECT_EQ(P->BoundsRect(), Bounds(15, 15, 150, 75));
}

TEST(DisplayScaling, ScrollBarsAndTheSystemsMetricsGrowWithTheScreen) {
    struct {
        int Dpi, Bar, Caption, Icon, SmallIcon;
    } const Cases[] = {{96, 17, 19, 32, 16}, {144, 26, 29, 48, 24}, {192, 34, 38, 64, 32}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Dpi);
        TScreenDpi Screen(C.Dpi);
        for (int M : {SM_CXVSCROLL, SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYVTHUMB, SM_CXHTHUMB})
            EXPECT_EQ(GetSystemMetrics(M), C.Bar) << M;
        EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), C.Caption);
        EXPECT_EQ(GetSystemMetrics(SM_CYMENU), C.Caption);
        EXPECT_EQ(GetSystemMetrics(SM_CXICON), C.Icon);
        EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), C.SmallIcon);
        // Lines and edges stay thin.
        EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
        EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);

        // A designed form with a bar control and two memos, one with both window bars.
        class TBarsForm : public TForm {
        public:
            TBarsForm() : TForm(nullptr) {
                BuildForm([this] {
                    SetClientWidth(300);
                    SetClientHeight(200);
                    Bar = new TScrollBar(this);
                    Bar->SetParent(this);
                    Bar->SetLeft(8);
                    Bar->SetTop(160);
                    for (int I = 0; I < 2; ++I) {
                        Memos[I] = new TMemo(this);
                        Memos[I]->SetParent(this);
                        Memos[I]->SetBounds(8 + 140 * I, 8, 130, 140);
                    }
                    Memos[1]->SetScrollBars(StdCtrls::ssBoth);
                });
            }
            TScrollBar* Bar = nullptr;
            TMemo* Memos[2] = {};
        } F;
        F.Show();
        ProcessMessages();
        // The bar control is as thick as the system's bars, made so in the design's pixels.
        EXPECT_EQ(F.Bar->Height(), C.Bar);
        EXPECT_EQ(F.Bar->Width(), MulDiv(121, C.Dpi, 96));
        EXPECT_EQ(F.Memos[0]->ClientWidth() - F.Memos[1]->ClientWidth(), C.Bar);
        EXPECT_EQ(F.Memos[0]->ClientHeight() - F.Memos[1]->ClientHeight(), C.Bar);
        auto Picture = GrabControl(&F);
        TTempFolder Folder;
        GrabToPng(Picture.get(), Folder, "scroll-bars-" + std::to_string(C.Dpi) + ".png");
    }
}

TEST(DisplayScaling, TheLayersDialogsMadeInCodeGrowWithTheScreen) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TInsertObjectDialog D(nullptr);
        EXPECT_EQ(D.ClientWidth(), S(380));
        EXPECT_EQ(D.ClientHeight(), S(130));
        EXPECT_EQ(D.Font()->Height(), S(-11));
        EXPECT_EQ(D.FileEdit->BoundsRect(), Bounds(S(12), S(30), S(270), S(21)));
        // OK and Cancel keep their places from the right edge.
        EXPECT_NEAR(D.ClientWidth() - D.CancelBtn->Left(), S(85), 1);
        EXPECT_EQ(D.CancelBtn->Height(), S(25));
        D.Show();
        ProcessMessages();
        EXPECT_EQ(ClippedTexts(&D), "");
    }
}

TEST(DisplayScaling, CheckBoxesDrawTheirBoxAndMarkAtTheScreensSize) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TForm F(nullptr);
        F.SetBounds(0, 0, S(200), S(80));
        auto* Box = new TCheckBox(&F);
        Box->SetParent(&F);
        Box->SetBounds(S(8), S(8), S(150), S(17));
        Box->SetCaption(u"Case-sensitive");
        Box->SetChecked(true);
        F.Show();
        ProcessMessages();
        auto Picture = GrabControl(Box);
        TTempFolder Folder;
        GrabToPng(Picture.get(), Folder, "check-box-" + std::to_string(Dpi) + ".png");
        // The box: everything left of the caption's gap that is not the face.
        const TRect Square = InkBox(Picture->Canvas(), Rect(0, 0, S(13) + S(2), Box->Height()), clBtnFace);
        EXPECT_EQ(Square.Width(), S(13));
        EXPECT_EQ(Square.Height(), S(13));
        // The mark inside it, in the text colour, about 7 of the 13 pixels wide.
        const TRect Inside = Rect(Square.Left + 2, Square.Top + 2, Square.Right - 2, Square.Bottom - 2);
        const TRect Mark = InkBox(Picture->Canvas(), Inside, clWindow);
        EXPECT_NEAR(Mark.Width(), S(7), 1);
        EXPECT_GE(Mark.Height(), S(7) - 1);
    }
}

TEST(DisplayScaling, ASpinEditsButtonsGrowWithTheScreen) {
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        TForm F(nullptr);
        F.SetBounds(0, 0, S(200), S(80));
        auto* Spin = new TSpinEdit(&F);
        Spin->SetParent(&F);
        Spin->SetBounds(S(8), S(8), S(70), S(22));
        Spin->SetMaxValue(10);
        Spin->SetValue(1);
        F.Show();
        ProcessMessages();
        // Just inside the scaled button's left edge, in its upper half: one step up.
        const int X = Spin->ClientWidth() - S(15) + 1, Y = Spin->ClientHeight() / 4;
        ClickMessages(Spin, TPoint{X, Y});
        ProcessMessages();
        EXPECT_EQ(Spin->Value(), 2);
        // Left of it is the field.
        ClickMessages(Spin, TPoint{X - 3, Y});
        ProcessMessages();
        EXPECT_EQ(Spin->Value(), 2);
    }
}

TEST(DisplayScaling, AButtonKindsGlyphIsDrawnAtTheScreensSize) {
    // The glyph and its disabled twin side by side, each as large as the screen makes 18 design
    // pixels, with the picture drawn across it, not an 18-pixel picture in a corner.
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        const int Size = S(18);
        for (const TBitBtnKind Kind : {bkOK, bkCancel, bkAbort}) {
            SCOPED_TRACE(int(Kind));
            TBitmap Glyph;
            GetBitBtnGlyph(Kind, &Glyph);
            ASSERT_EQ(Glyph.Width(), 2 * Size);
            ASSERT_EQ(Glyph.Height(), Size);
            const TRect Ink = InkBox(Glyph.Canvas(), Rect(0, 0, Size, Size), clOlive);
            EXPECT_GE(Ink.Width(), Size * 5 / 8) << Ink.Left << " " << Ink.Right;
            EXPECT_GE(Ink.Height(), Size * 5 / 8) << Ink.Top << " " << Ink.Bottom;
        }
    }
}

TEST(DisplayScaling, AWindowLargerThanTheScreenIsPlacedWithinItsWorkArea) {
    // A main window designed 1111 x 708 pixels at 96 DPI, on this screen at 96, 144 and 192 DPI
    // (the offscreen screen is narrower than it at each): a placed, sizeable window fits the work
    // area, room for the frame the window manager adds included; a dialog and a designed place
    // keep the size they were given.
    const TRect Work = Screen->WorkAreaRect();
    const int FrameWidth = 2 * GetSystemMetrics(SM_CXFRAME);
    for (const int Dpi : {96, 144, 192}) {
        SCOPED_TRACE(Dpi);
        const TScreenDpi S(Dpi);
        for (const TPosition Position : {poScreenCenter, poDefault, poMainFormCenter, poDesigned}) {
            for (const bool Dialog : {false, true}) {
                SCOPED_TRACE(int(Position) * 10 + int(Dialog));
                TForm F(nullptr);
                F.SetPosition(Position);
                if (Dialog) F.SetBorderStyle(Forms::bsDialog);
                F.SetBounds(0, 0, S(1111), S(708));
                ASSERT_GT(F.Width(), Work.Width());
                F.Show();
                ProcessMessages();
                if (Dialog || Position == poDesigned) {
                    EXPECT_EQ(F.Width(), S(1111));
                    continue;
                }
                const int FrameHeight = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
                EXPECT_EQ(F.Width(), Work.Width() - FrameWidth);
                EXPECT_EQ(F.Height(), std::min(S(708), Work.Height() - FrameHeight));
                // The window in the work area (this platform reports where the window lies
                // inside the frame it adds).
                EXPECT_GE(F.Left(), Work.Left);
                EXPECT_GE(F.Top(), Work.Top);
                EXPECT_LE(F.Left() + F.Width(), Work.Right);
                EXPECT_LE(F.Top() + F.Height(), Work.Bottom);
            }
        }
    }
    // One that fits keeps its size.
    TForm Small(nullptr);
    Small.SetPosition(poScreenCenter);
    Small.SetBounds(0, 0, Work.Width() / 2, Work.Height() / 2);
    Small.Show();
    ProcessMessages();
    EXPECT_EQ(Small.Width(), Work.Width() / 2);
    EXPECT_EQ(Small.Height(), Work.Height() / 2);
}
