// The picture a window shows: a window nothing covers draws straight into what the toolkit shows
// (round the windows inside it), and after every kind of change what is shown is what a whole new
// paint gives.
#include "support/GuiTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include "platform/base/Threads.h"
#include "platform/gui/Menus.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <functional>

namespace {

// Rows in bands of ten of two colours, moved by Offset, and the content rows 50 to 59 red when
// marked: what a row shows depends on where the content has been scrolled to.
class TBandPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    int Offset = 0;
    bool Marked = false;

    // Scrolls the content by DY pixels the way a control does: the state, then the pixels.
    void ScrollBy(int DY) {
        Offset -= DY;
        ScrollWindow(Handle(), 0, DY, nullptr, nullptr);
    }
    void Mark() {
        Marked = true;
        const TRect Part = Rect(0, 50 - Offset, ClientWidth(), 60 - Offset);
        InvalidateRect(Handle(), &Part, false);
    }

protected:
    void Paint() override {
        const TRect Clip = Canvas()->ClipRect();
        for (int Y = Clip.Top; Y < Clip.Bottom; ++Y) {
            const int Row = Y + Offset;
            const bool Red = Marked && Row >= 50 && Row < 60;
            Canvas()->Brush()->SetColor(Red ? clRed : ((Row / 10) & 1) ? clNavy : clYellow);
            Canvas()->FillRect(Rect(0, Y, ClientWidth(), Y + 1));
        }
    }
};

// The top-level window's picture as the toolkit holds it to show.
QImage Shown(TWinControl* Control) {
    QWidget* Top = WindowOf(Control)->window();
    return QGuiApplication::primaryScreen()
        ->grabWindow(Top->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

void InvalidateAll(TWinControl* Control) {
    Control->Invalidate();
    for (int I = 0; I < Control->ControlCount(); ++I)
        if (auto* W = dynamic_cast<TWinControl*>(Control->Controls(I))) InvalidateAll(W);
}

// Whether what the toolkit shows of the form, what a grab of it gives and what painting it into a
// bitmap gives are each what they give after a whole new paint.
::testing::AssertionResult ShowsAFullRepaint(TForm* Form) {
    Pump();
    const auto Now = AsBitmap(Shown(Form)), Grabbed = AsBitmap(Grab(Form));
    const auto Painted = GrabControl(Form);
    InvalidateAll(Form);
    Pump();
    if (auto Same = SamePicture(*Now, *AsBitmap(Shown(Form)), "shown"); !Same) return Same;
    if (auto Same = SamePicture(*Grabbed, *AsBitmap(Grab(Form)), "grabbed"); !Same) return Same;
    return SamePicture(*Painted, *GrabControl(Form), "painted-to");
}

// The caret kept in its shown phase while a test compares pictures taken at different times.
struct TSteadyCaret {
    const UINT Before = GetCaretBlinkTime();
    TSteadyCaret() { SetCaretBlinkTime(INFINITE); }
    ~TSteadyCaret() { SetCaretBlinkTime(Before); }
};

struct TPictureCase {
    const char* Name;
    bool WindowInside; // a window inside the panel, which the panel draws round
};

class PanelPicture : public TFormFixture, public ::testing::WithParamInterface<TPictureCase> {
protected:
    TBandPanel* Panel = nullptr;
    void SetUp() override {
        TFormFixture::SetUp();
        Form->SetColor(clGreen);
        Panel = new TBandPanel(Form, Form);
        Panel->SetBounds(20, 10, 120, 100);
        if (GetParam().WindowInside) {
            auto* Inner = new TTestPanel(Form, Panel);
            Inner->SetBounds(90, 80, 20, 10);
            Inner->SetColor(clFuchsia);
        }
        Form->Show();
        Pump();
    }
};

// A part waiting to be painted moves with the pixels when the window scrolls before the paint.
TEST_P(PanelPicture, AScrollBeforeThePaintMovesThePartWaitingToBePainted) {
    Panel->Mark();
    Panel->ScrollBy(20);
    EXPECT_TRUE(ShowsAFullRepaint(Form));
    Panel->Marked = false;
    Panel->Mark();
    Panel->Marked = false;
    Panel->ScrollBy(-35);
    EXPECT_TRUE(ShowsAFullRepaint(Form));
}

TEST_P(PanelPicture, EveryKindOfChangeLeavesThePictureOfAFullRepaint) {
    const TSteadyCaret Steady;
    TTestPanel* Over = nullptr;
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"scrolled", [&] { Panel->ScrollBy(7); }},
        {"marked", [&] { Panel->Mark(); }},
        {"caret shown",
         [&] {
             CreateCaret(Panel->Handle(), 2, 12);
             SetCaretPos(10, 10);
             ShowCaret(Panel->Handle());
         }},
        {"caret moved", [&] { SetCaretPos(30, 40); }},
        {"scrolled under the caret", [&] { Panel->ScrollBy(-12); }},
        {"caret gone", [&] { DestroyCaret(); }},
        {"window put over it",
         [&] {
             Over = new TTestPanel(Form, Form);
             Over->SetBounds(60, 40, 40, 30);
             Over->SetColor(clAqua);
         }},
        {"scrolled under that window", [&] { Panel->ScrollBy(9); }},
        {"window over it gone", [&] { delete Over; }},
        {"moved", [&] { Panel->SetBounds(30, 20, 120, 100); }},
        {"made larger", [&] { Panel->SetBounds(30, 20, 160, 130); }},
        {"form made larger", [&] { Form->SetBounds(10, 10, 450, 320); }},
        {"scrolled at last", [&] { Panel->ScrollBy(-25); }},
    };
    for (const auto& C : Cases) {
        C.Change();
        EXPECT_TRUE(ShowsAFullRepaint(Form)) << C.Name;
    }
}

// Drawn outside a paint: it is in the shown picture at once, and stays so until the window is
// painted again.
TEST_P(PanelPicture, DrawingOutsideAPaintIsShown) {
    Panel->Canvas()->Brush()->SetColor(clBlue);
    Panel->Canvas()->FillRect(Rect(4, 4, 14, 14));
    EXPECT_EQ(PixelAt(Shown(Form), 20 + 8, 10 + 8), clBlue);
    Pump();
    EXPECT_EQ(PixelAt(Shown(Form), 20 + 8, 10 + 8), clBlue);
    EXPECT_EQ(PixelAt(Grab(Form), 20 + 8, 10 + 8), clBlue);
    EXPECT_EQ(PixelAt(Grab(Panel), 8, 8), clBlue);
    Panel->Invalidate();
    Pump();
    EXPECT_EQ(PixelAt(Shown(Form), 20 + 8, 10 + 8), clYellow);
}

// The shown caret blinks at the blink time, each phase as long; with blinking off it stays shown,
// and a time of zero is refused.
TEST_P(PanelPicture, TheCaretBlinksAtItsBlinkTimeAndStaysWhileBlinkingIsOff) {
    const TSteadyCaret Restored;
    const auto CaretShows = [&] { return PixelAt(Shown(Form), 20 + 11, 10 + 25) != clYellow; };
    ASSERT_TRUE(SetCaretBlinkTime(40));
    EXPECT_EQ(GetCaretBlinkTime(), 40u);
    ASSERT_TRUE(CreateCaret(Panel->Handle(), 3, 12));
    SetCaretPos(10, 20);
    ShowCaret(Panel->Handle());
    EXPECT_TRUE(WaitUntil(CaretShows));
    EXPECT_TRUE(WaitUntil([&] { return !CaretShows(); }));
    EXPECT_TRUE(WaitUntil(CaretShows));

    ASSERT_TRUE(SetCaretBlinkTime(INFINITE));
    Pump();
    EXPECT_TRUE(CaretShows());
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < Until) {
        Pump();
        ASSERT_TRUE(CaretShows());
    }
    EXPECT_FALSE(SetCaretBlinkTime(0));
    EXPECT_EQ(GetCaretBlinkTime(), INFINITE);
    DestroyCaret();
    Pump();
    EXPECT_FALSE(CaretShows());
}

INSTANTIATE_TEST_SUITE_P(WindowPicture, PanelPicture,
                         ::testing::Values(TPictureCase{"Alone", false},
                                           TPictureCase{"WithAWindowInside", true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A window with nothing inside it and nothing over it draws into the picture the toolkit shows:
// what its canvas draws is there at once, before any paint.
TEST_F(TFormFixture, AWindowNothingCoversDrawsIntoTheShownPicture) {
    auto* Panel = new TBandPanel(Form, Form);
    Panel->SetBounds(20, 10, 120, 100);
    Form->Show();
    Pump();
    Panel->Canvas()->Brush()->SetColor(clBlue);
    Panel->Canvas()->FillRect(Rect(4, 4, 14, 14));
    EXPECT_EQ(PixelAt(Shown(Form), 20 + 8, 10 + 8), clBlue);

    // A window over it: it keeps a picture of its own, shown by the paint.
    auto* Over = new TTestPanel(Form, Form);
    Over->SetBounds(100, 60, 40, 30);
    Pump();
    Panel->Canvas()->Brush()->SetColor(clRed);
    Panel->Canvas()->FillRect(Rect(20, 4, 30, 14));
    EXPECT_NE(PixelAt(Shown(Form), 20 + 24, 10 + 8), clRed);
    Pump();
    EXPECT_EQ(PixelAt(Shown(Form), 20 + 24, 10 + 8), clRed);
}

// The toolkit's shown picture copied on write (something held a copy of it as it was written to):
// a window that drew into it draws where the picture is now, not into the old pixels.
TEST_F(TFormFixture, AWindowDrawsIntoTheShownPictureWhereItsPixelsMovedTo) {
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(20, 10, 120, 100);
    Panel->SetColor(clRed);
    Form->Show();
    Pump();
    QWidget* Top = WindowOf(Form)->window();
    ASSERT_NE(Top->backingStore(), nullptr);
    ASSERT_EQ(Top->backingStore()->paintDevice()->devType(), QInternal::Image);
    auto* Store = static_cast<QImage*>(Top->backingStore()->paintDevice());
    const uchar* const Pixels = Store->constBits();
    // Written to while a copy holds it, as a painter of the toolkit's would write.
    const QImage Held = *Store;
    Store->bits();
    ASSERT_NE(Store->constBits(), Pixels);
    Panel->SetColor(clBlue);
    Pump();
    const QPoint At = WindowOf(Panel)->mapTo(Top, QPoint(0, 0));
    EXPECT_TRUE(SamePicture(*AsBitmap(Shown(Form).copy(QRect(At, QSize(120, 100)))),
                            *NewCanvasBitmap(120, 100, clBlue)));
}

// A form's picture is made as it is shown, before its first paint (its pages are then touched on
// another thread while the program goes on): the paint draws into it whole.
TEST_F(TFormFixture, AShownFormHasItsPictureBeforeItsFirstPaint) {
    Form->SetColor(clLime);
    Form->Show();
    QWidget* Top = WindowOf(Form)->window();
    ASSERT_NE(Top->backingStore(), nullptr);
    EXPECT_EQ(Top->backingStore()->size(), Top->size());
    Pump();
    const QImage Picture = Shown(Form);
    EXPECT_EQ(PixelAt(Picture, 1, 1), clLime);
    EXPECT_EQ(PixelAt(Picture, Picture.width() - 2, Picture.height() - 2), clLime);
}

// The picture that a form's showing touches on another thread is made anew by a resize and
// dropped by a hide or the form's end, right as it is shown: that thread is done before either.
TEST(FormPicture, AFormResizedHiddenOrFreedAsItIsShownLeavesNoThreadOnItsPicture) {
    for (int Round = 0; Round < 12; ++Round) {
        auto* Form = new TForm(nullptr);
        Form->SetBounds(0, 0, 1600, 1200);
        Form->Show();
        if (Round % 3 == 0) Form->SetBounds(0, 0, 1700, 1300);
        if (Round % 3 == 1) Form->Hide();
        delete Form;
    }
    auto* Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetColor(clAqua);
    Form->Show();
    Form->SetBounds(0, 0, 320, 220);
    Pump();
    const QImage Picture = Shown(Form);
    EXPECT_EQ(Picture.size(), QSize(320, 220));
    EXPECT_EQ(PixelAt(Picture, 318, 218), clAqua);
    delete Form;
}

// A form with a panel inside, a panel inside that and a panel inside that, each of a colour of its
// own: form (0, 0), outer (20, 10), middle (50, 30), inner (70, 50) on the form.
class NestedPicture : public TFormFixture {
protected:
    TBandPanel* Outer = nullptr;
    TTestPanel* Middle = nullptr;
    TBandPanel* Inner = nullptr;
    void SetUp() override {
        TFormFixture::SetUp();
        Form->SetColor(clGreen);
        Outer = new TBandPanel(Form, Form);
        Outer->SetBounds(20, 10, 220, 170);
        Middle = new TTestPanel(Form, Outer);
        Middle->SetBounds(30, 20, 120, 100);
        Middle->SetColor(clAqua);
        Inner = new TBandPanel(Form, Middle);
        Inner->SetBounds(20, 20, 60, 50);
        Form->Show();
        Pump();
    }
};

// Each window with windows inside draws straight into the shown picture, round them: what it draws
// outside a paint over all its client area is there at once where it is not covered, and the
// windows inside keep their pixels, then and after the paint.
TEST_F(NestedPicture, AWindowWithWindowsInsideDrawsIntoTheShownPictureRoundThem) {
    Inner->Canvas()->Brush()->SetColor(clRed);
    Inner->Canvas()->FillRect(Rect(0, 0, 8, 8));
    TControlCanvas OnForm;
    OnForm.SetControl(Form);
    OnForm.Brush()->SetColor(clMaroon);
    OnForm.FillRect(Rect(0, 0, 400, 300));
    OnForm.FreeHandle();
    Outer->Canvas()->Brush()->SetColor(clBlue);
    Outer->Canvas()->FillRect(Outer->ClientRect());
    Middle->Canvas()->Brush()->SetColor(clFuchsia);
    Middle->Canvas()->FillRect(Middle->ClientRect());
    for (const bool Painted : {false, true}) {
        if (Painted) Pump();
        const QImage Now = Shown(Form);
        EXPECT_EQ(PixelAt(Now, 5, 5), clMaroon) << Painted;
        EXPECT_EQ(PixelAt(Now, 20 + 5, 10 + 5), clBlue) << Painted;
        EXPECT_EQ(PixelAt(Now, 50 + 5, 30 + 5), clFuchsia) << Painted;
        EXPECT_EQ(PixelAt(Now, 70 + 4, 50 + 4), clRed) << Painted;
        EXPECT_EQ(PixelAt(Now, 70 + 30, 50 + 15), clNavy) << Painted; // the inner panel's second band
    }
}

// What a window inside uncovers is painted by its parent's paint, while what the parent drew
// outside a paint elsewhere stays.
TEST_F(NestedPicture, WhatAWindowInsideUncoversIsPaintedAndWhatWasDrawnStays) {
    Middle->Canvas()->Brush()->SetColor(clBlue);
    Middle->Canvas()->FillRect(Rect(2, 2, 12, 12));
    Inner->SetVisible(false);
    Pump();
    const QImage Now = Shown(Form);
    EXPECT_EQ(PixelAt(Now, 50 + 6, 30 + 6), clBlue);
    EXPECT_EQ(PixelAt(Now, 70 + 30, 50 + 25), clAqua);
    EXPECT_EQ(PixelOf(*GrabControl(Form), 70 + 30, 50 + 25), clAqua);
    EXPECT_EQ(PixelAt(Grab(Middle), 20 + 30, 20 + 25), clAqua);
}

TEST_F(NestedPicture, EveryChangeOfTheWindowsInsideLeavesThePictureOfAFullRepaint) {
    const TSteadyCaret Steady;
    TTestPanel* Added = nullptr;
    const struct {
        const char* Name;
        std::function<void()> Change;
    } Cases[] = {
        {"inner hidden", [&] { Inner->SetVisible(false); }},
        {"inner shown again", [&] { Inner->SetVisible(true); }},
        {"inner moved", [&] { Inner->SetBounds(40, 30, 60, 50); }},
        {"inner made smaller", [&] { Inner->SetBounds(40, 30, 30, 20); }},
        {"inner made larger", [&] { Inner->SetBounds(10, 10, 90, 70); }},
        {"window added",
         [&] {
             Added = new TTestPanel(Form, Outer);
             Added->SetBounds(170, 100, 30, 40);
             Added->SetColor(clFuchsia);
         }},
        {"middle moved", [&] { Middle->SetBounds(10, 30, 120, 100); }},
        {"caret partly under the inner window",
         [&] {
             CreateCaret(Middle->Handle(), 4, 12);
             SetCaretPos(8, 14);
             ShowCaret(Middle->Handle());
         }},
        {"inner window moved off the caret", [&] { Inner->SetBounds(40, 40, 60, 50); }},
        {"caret gone", [&] { DestroyCaret(); }},
        {"outer scrolled under its windows", [&] { Outer->ScrollBy(-7); }},
        {"outer scrolled with its windows",
         [&] {
             Outer->Offset -= 12;
             ScrollWindowEx(Outer->Handle(), 0, 12, nullptr, nullptr,
                            SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
         }},
        {"added window gone", [&] { delete Added; }},
        {"form made larger", [&] { Form->SetBounds(10, 10, 450, 320); }},
        {"middle hidden", [&] { Middle->SetVisible(false); }},
    };
    for (const auto& C : Cases) {
        C.Change();
        EXPECT_TRUE(ShowsAFullRepaint(Form)) << C.Name;
    }
}

// A form with its menu bar and a window inside draws into the shown picture too, but never over
// the bar, which the toolkit paints over the form: drawn over the whole form outside a paint, then
// painted whole again, the bar stays as it was.
TEST_F(TFormFixture, AFormWithAMenuBarDrawsIntoTheShownPictureButNotOverTheBar) {
    Form->SetColor(clGreen);
    auto* Menu = new TMainMenu(Form);
    auto* File = new TMenuItem(Form);
    File->SetCaption(u"&File");
    Menu->Items()->Add(File);
    Form->SetMenu(Menu);
    auto* Panel = new TBandPanel(Form, Form);
    Panel->SetBounds(20, 10, 120, 100);
    Form->Show();
    Pump();
    QMenuBar* Bar = WindowOf(Form)->findChild<QMenuBar*>();
    ASSERT_NE(Bar, nullptr);
    const QRect BarPlace = Bar->geometry();
    ASSERT_FALSE(BarPlace.isEmpty());
    const QImage BarShown = Shown(Form).copy(BarPlace);
    const int Top = Form->ClientOrigin().Y - WindowOf(Form)->mapToGlobal(QPoint(0, 0)).y();
    ASSERT_GE(Top, BarPlace.bottom() + 1);

    TWindowCanvas OnForm;
    OnForm.SetControl(Form);
    OnForm.Brush()->SetColor(clRed);
    OnForm.FillRect(Rect(0, 0, Form->Width(), Form->Height()));
    OnForm.FreeHandle();
    const QImage AtOnce = Shown(Form);
    EXPECT_EQ(PixelAt(AtOnce, 300, Top + 200), clRed);
    EXPECT_EQ(PixelAt(AtOnce, 20 + 5, Top + 10 + 5), clYellow);
    EXPECT_EQ(AtOnce.copy(BarPlace), BarShown);

    RedrawWindow(Form->Handle(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    Bar->update();
    Pump();
    const QImage Again = Shown(Form);
    EXPECT_EQ(PixelAt(Again, 300, Top + 200), clGreen);
    EXPECT_EQ(Again.copy(BarPlace), BarShown);
    EXPECT_TRUE(ShowsAFullRepaint(Form));
}

} // namespace

namespace {

// A green form whose client area a yellow panel at its left and a band panel beside it fill.
std::pair<TTestPanel*, TBandPanel*> FillWithTwoPanels(TForm* Form) {
    Form->SetColor(clGreen);
    auto* Left = new TTestPanel(Form, Form);
    Left->SetAlign(alLeft);
    Left->SetWidth(150);
    Left->SetColor(clYellow);
    auto* Rest = new TBandPanel(Form, Form);
    Rest->SetAlign(alClient);
    return {Left, Rest};
}

// A form that its windows cover whole holds no picture; it is painted whole when one of them
// goes, and what its canvas drew while covered is not kept.
TEST_F(TFormFixture, AWindowCoveredWholeByItsWindowsHoldsNoPicture) {
    auto [Left, Rest] = FillWithTwoPanels(Form);
    Form->Show();
    Pump();
    EXPECT_EQ(WindowPictureBytes(Form->Handle()), 0u);
    EXPECT_GT(WindowPictureBytes(Rest->Handle()), 0u);
    TControlCanvas OnForm;
    OnForm.SetControl(Form);
    OnForm.Brush()->SetColor(clRed);
    OnForm.FillRect(Rect(0, 0, 400, 300));
    OnForm.FreeHandle();
    EXPECT_TRUE(ShowsAFullRepaint(Form));

    Left->SetVisible(false);
    Rest->SetAlign(alNone);
    Rest->SetBounds(150, 0, 200, 100);
    Pump();
    EXPECT_GT(WindowPictureBytes(Form->Handle()), 0u);
    EXPECT_EQ(PixelAt(Shown(Form), 20, 20), clGreen);
    EXPECT_EQ(PixelAt(Shown(Form), 200, 200), clGreen);
    EXPECT_TRUE(ShowsAFullRepaint(Form));
}

// A window shown over its siblings (over part of one, or over the whole client area) and hidden
// again: what it covered is shown as a whole new paint shows it, not with the pixels it left there.
TEST_F(TFormFixture, WhatAWindowOverItsSiblingsCoveredIsPaintedAgainWhenItHides) {
    FillWithTwoPanels(Form);
    auto* Cover = new TTestPanel(Form, Form);
    Cover->SetVisible(false);
    Cover->SetColor(clWhite);
    Form->Show();
    Pump();
    for (const TRect& Place : {Rect(0, 0, 100, 100), Rect(0, 0, Form->ClientWidth(), Form->ClientHeight())}) {
        SCOPED_TRACE(Place.Right);
        Cover->SetBounds(Place.Left, Place.Top, Place.Width(), Place.Height());
        Cover->BringToFront();
        Cover->SetVisible(true);
        Pump();
        EXPECT_EQ(PixelAt(Shown(Form), 20, 20), clWhite);
        Cover->SetVisible(false);
        Pump();
        EXPECT_EQ(PixelAt(Shown(Form), 20, 20), clYellow);
        EXPECT_TRUE(ShowsAFullRepaint(Form));
    }
}

} // namespace
