// Controls: layout by Align and Anchors, handles made only when needed, painting through the
// canvas, keys and mouse arriving as messages and events, WindowProc and Perform.
#include "support/GuiTestSupport.h"
#include "support/PictureCompare.h"
#include "support/TestDriver.h"

#include "platform/base/ScopeGuard.h"
#include "platform/base/Strings.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/MessagesPrivate.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TChildSpec {
    TAlign Align;
    TRect Bounds;   // as set before the layout
    int MaxWidth;   // constraint, 0 for none
    bool Graphic;   // a window-less bar
    TRect Expected; // after the layout
};

struct TAlignCase {
    const char* Name;
    std::vector<TChildSpec> Children;
};

// The form's client area is 400 x 300.
const TAlignCase AlignCases[] = {
    {"TopBottomLeftSplitterRightClient",
     {{alTop, Bounds(0, 0, 10, 40), 0, false, Bounds(0, 0, 400, 40)},
      {alBottom, Bounds(0, 0, 10, 30), 0, false, Bounds(0, 270, 400, 30)},
      {alLeft, Bounds(0, 0, 100, 10), 0, false, Bounds(0, 40, 100, 230)},
      {alLeft, Bounds(100, 0, 4, 10), 0, true, Bounds(100, 40, 4, 230)},
      {alRight, Bounds(0, 0, 50, 10), 0, false, Bounds(350, 40, 50, 230)},
      {alClient, Bounds(0, 0, 10, 10), 0, false, Bounds(104, 40, 246, 230)}}},
    // Equal alignments go by position: the upper top panel first, the lower bottom one last.
    {"TopsByTopBottomsByBottom",
     {{alTop, Bounds(0, 50, 10, 20), 0, false, Bounds(0, 30, 400, 20)},
      {alTop, Bounds(0, 10, 10, 30), 0, false, Bounds(0, 0, 400, 30)},
      {alBottom, Bounds(0, 200, 10, 10), 0, false, Bounds(0, 275, 400, 10)},
      {alBottom, Bounds(0, 280, 10, 15), 0, false, Bounds(0, 285, 400, 15)}}},
    // A constrained panel gives back what it does not take.
    {"ConstraintGivesBackRoom",
     {{alLeft, Bounds(0, 0, 120, 10), 80, false, Bounds(0, 0, 80, 300)},
      {alClient, Bounds(0, 0, 10, 10), 0, false, Bounds(80, 0, 320, 300)}}},
    {"RightsFromTheRightEdge",
     {{alRight, Bounds(300, 0, 30, 10), 0, false, Bounds(370, 0, 30, 300)},
      {alRight, Bounds(200, 0, 20, 10), 0, false, Bounds(350, 0, 20, 300)},
      {alNone, Bounds(5, 6, 7, 8), 0, false, Bounds(5, 6, 7, 8)}}},
};

class AlignLayout : public ::testing::TestWithParam<TAlignCase> {};

} // namespace

TEST_P(AlignLayout, ArrangesAsTheClassLibraryDoes) {
    const TAlignCase& Case = GetParam();
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 300);
    std::vector<TControl*> Children;
    Form.DisableAlign();
    for (const TChildSpec& S : Case.Children) {
        TControl* C = S.Graphic ? static_cast<TControl*>(new TTestBar(&Form, &Form))
                                : static_cast<TControl*>(new TTestPanel(&Form, &Form));
        C->SetBoundsRect(S.Bounds);
        C->Constraints()->SetMaxWidth(S.MaxWidth);
        C->SetAlign(S.Align);
        Children.push_back(C);
    }
    Form.EnableAlign();
    for (std::size_t I = 0; I < Children.size(); ++I)
        EXPECT_EQ(Children[I]->BoundsRect(), Case.Children[I].Expected) << "child " << I;
    // No window was needed for any of it.
    EXPECT_FALSE(Form.HandleAllocated());

    // Shown, the windows sit where the model says.
    Form.Show();
    for (std::size_t I = 0; I < Children.size(); ++I) {
        if (auto* W = dynamic_cast<TWinControl*>(Children[I])) {
            EXPECT_EQ(FromQt(WindowOf(W)->geometry()), Case.Children[I].Expected) << "window " << I;
        }
    }
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Controls, AlignLayout, ::testing::ValuesIn(AlignCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

struct TAnchorCase {
    const char* Name;
    TAnchors Anchors;
    TRect Expected; // after the parent grew from 400 x 300 to 500 x 360
};

const TAnchorCase AnchorCases[] = {
    {"LeftTop", {akLeft, akTop}, Bounds(10, 20, 100, 50)},
    {"RightTop", {akRight, akTop}, Bounds(110, 20, 100, 50)},
    {"LeftRightTop", {akLeft, akRight, akTop}, Bounds(10, 20, 200, 50)},
    {"LeftTopBottom", {akLeft, akTop, akBottom}, Bounds(10, 20, 100, 110)},
    {"RightBottom", {akRight, akBottom}, Bounds(110, 80, 100, 50)},
    // Without anchors the centre keeps its proportional place.
    {"None", {}, Bounds(25, 29, 100, 50)},
};

class AnchorLayout : public ::testing::TestWithParam<TAnchorCase> {};

} // namespace

TEST_P(AnchorLayout, KeepsTheAnchoredDistances) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 300);
    auto* Panel = new TTestPanel(&Form, &Form);
    Panel->SetBounds(10, 20, 100, 50);
    Panel->SetAnchors(GetParam().Anchors);
    Form.SetBounds(0, 0, 500, 360);
    EXPECT_EQ(Panel->BoundsRect(), GetParam().Expected);
    // And back again.
    Form.SetBounds(0, 0, 400, 300);
    EXPECT_EQ(Panel->BoundsRect(), Bounds(10, 20, 100, 50));
}

INSTANTIATE_TEST_SUITE_P(Controls, AnchorLayout, ::testing::ValuesIn(AnchorCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Controls, ModelsNeedNoWindowUntilTheHandleIs) {
    const int WidgetsBefore = static_cast<int>(QApplication::allWidgets().size());
    TTestPanel Panel(nullptr);
    Panel.SetBounds(5, 5, 120, 40);
    Panel.SetBorderWidth(3);
    Panel.SetColor(clRed);
    Panel.Font()->SetName(u"Courier New");
    Panel.SetCaption(u"model");
    EXPECT_EQ(Panel.ClientWidth(), 114);
    EXPECT_EQ(Panel.ClientHeight(), 34);
    EXPECT_FALSE(Panel.HandleAllocated());
    EXPECT_EQ(Panel.WindowPrivate(), nullptr);
    EXPECT_EQ(static_cast<int>(QApplication::allWidgets().size()), WidgetsBefore);
    // A window needs a parent window to live in.
    EXPECT_THROW(Panel.HandleNeeded(), EInvalidOperation);

    TForm Form(nullptr);
    Panel.SetParent(&Form);
    EXPECT_FALSE(Form.HandleAllocated());
    EXPECT_NE(Panel.Handle(), 0u);
    EXPECT_TRUE(Form.HandleAllocated());
    EXPECT_EQ(FindControl(Panel.Handle()), &Panel);
    const HWND Old = Panel.Handle();
    Panel.SetParent(nullptr);
    EXPECT_FALSE(Panel.HandleAllocated());
    EXPECT_FALSE(IsWindow(Old));
}

namespace {

// Three overlapping panels on a green form, made back, middle, front; the middle one hidden when
// the form's window is made if MiddleHidden.
struct TOverlap {
    TTestPanel* Back;
    TTestPanel* Middle;
    TTestPanel* Front;
};

TOverlap MakeOverlap(TForm* Form, bool MiddleHidden) {
    Form->SetBounds(10, 10, 300, 220);
    Form->SetColor(clGreen);
    auto Panel = [Form](TColor Color, int Left, int Top) {
        auto* P = new TTestPanel(Form, Form);
        P->SetBounds(Left, Top, 100, 80);
        P->SetColor(Color);
        return P;
    };
    TOverlap O{Panel(clRed, 10, 10), Panel(clBlue, 50, 40), nullptr};
    O.Middle->SetVisible(!MiddleHidden);
    O.Front = Panel(clYellow, 90, 70);
    return O;
}

} // namespace

// A child hidden when its parent's window is made gets no window until it shows or something asks
// for one; then it lies among its siblings where it was made, at its place and size, and is
// painted as if it had had its window from the start.
TEST(Controls, AHiddenChildGetsItsWindowWhenItShowsOrIsAskedFor) {
    for (const bool AskedFirst : {false, true}) {
        SCOPED_TRACE(AskedFirst ? "asked for, then shown" : "shown");
        TForm Expected(nullptr), Late(nullptr);
        MakeOverlap(&Expected, false);
        const TOverlap O = MakeOverlap(&Late, true);
        Expected.Show();
        Late.Show();
        Pump();
        EXPECT_TRUE(O.Back->HandleAllocated());
        EXPECT_TRUE(O.Front->HandleAllocated());
        EXPECT_FALSE(O.Middle->HandleAllocated());
        TMessageLog Log(O.Middle);
        if (AskedFirst) {
            EXPECT_NE(O.Middle->Handle(), 0u);
            EXPECT_FALSE(O.Middle->Showing());
            EXPECT_FALSE(WindowOf(O.Middle)->isVisible());
        }
        O.Middle->SetVisible(true);
        Pump();
        EXPECT_TRUE(O.Middle->Showing());
        EXPECT_EQ(WindowOf(O.Middle)->geometry(), QRect(50, 40, 100, 80));
        EXPECT_EQ(Log.Of(WM_CREATE).size(), 1u);
        EXPECT_FALSE(Log.Of(WM_PAINT).empty());
        EXPECT_TRUE(SamePicture(*AsBitmap(Grab(&Late)), *AsBitmap(Grab(&Expected)), "late window"));
    }
}

namespace {

// Paints shapes and text on its canvas.
class TPainted : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        TCanvas* C = Canvas();
        C->Brush()->SetColor(clWhite);
        C->FillRect(ClientRect());
        C->Brush()->SetColor(clRed);
        C->Pen()->SetColor(clRed);
        C->Rectangle(10, 10, 50, 40);
        C->Brush()->SetColor(clBlue);
        C->Pen()->SetColor(clBlue);
        C->Ellipse(60, 10, 110, 60);
        C->Brush()->SetStyle(bsClear);
        C->Font()->SetName(u"Arial");
        C->Font()->SetSize(14);
        C->Font()->SetColor(clBlack);
        C->TextOut(10, 50, u"Hi");
    }
};

int DarkPixels(const QImage& Image, const QRect& Area) {
    int N = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (qGray(Image.pixel(X, Y)) < 100) ++N;
    return N;
}

} // namespace

TEST_F(TFormFixture, PaintsThroughTheCanvasIntoTheWindow) {
    Form->SetColor(clGreen);
    auto* P = new TPainted(Form);
    P->SetParent(Form);
    P->SetBounds(20, 30, 120, 80);
    auto* Bar = new TTestBar(Form, Form);
    Bar->SetBounds(200, 30, 10, 80);
    Bar->SetColor(clYellow);
    Form->Show();
    Pump();

    const QImage Image = Grab(Form);
    const QDir Dir(QDir::tempPath());
    Image.save(Dir.filePath("morvane-gui-paint.png"));
    // Form background, the control's shapes at their places, the bar on the form's picture.
    EXPECT_EQ(PixelAt(Image, 5, 5), clGreen);
    EXPECT_EQ(PixelAt(Image, 20 + 30, 30 + 25), clRed);
    EXPECT_EQ(PixelAt(Image, 20 + 85, 30 + 35), clBlue);
    EXPECT_EQ(PixelAt(Image, 20 + 115, 30 + 75), clWhite);
    EXPECT_GT(DarkPixels(Image, QRect(20 + 10, 30 + 50, 30, 25)), 10);
    EXPECT_EQ(PixelAt(Image, 205, 60), clYellow);
    EXPECT_GE(P->Paints, 1);

    // Drawing outside a paint cycle shows too, and a repaint paints once more.
    P->Canvas()->Brush()->SetStyle(bsSolid);
    P->Canvas()->Brush()->SetColor(clFuchsia);
    P->Canvas()->FillRect(Rect(0, 0, 8, 8));
    Pump();
    EXPECT_EQ(PixelAt(Grab(Form), 24, 34), clFuchsia);
    const int Before = P->Paints;
    P->Repaint();
    EXPECT_EQ(P->Paints, Before + 1);
    EXPECT_EQ(PixelAt(Grab(Form), 24, 34), clWhite);
}

TEST_F(TFormFixture, ScrollWindowMovesThePictureAndInvalidatesTheRest) {
    auto* P = new TTestPanel(Form, Form);
    P->SetBounds(0, 0, 100, 100);
    P->SetColor(clWhite);
    Form->Show();
    Pump();
    P->Canvas()->Brush()->SetColor(clRed);
    P->Canvas()->FillRect(Rect(0, 0, 100, 10)); // a red top stripe
    ScrollWindow(P->Handle(), 0, 20, nullptr, nullptr);
    // The stripe moved down; the strip it uncovered is painted again (white).
    Pump();
    const QImage Image = Grab(Form);
    EXPECT_EQ(PixelAt(Image, 50, 25), clRed);
    EXPECT_EQ(PixelAt(Image, 50, 5), clWhite);
    EXPECT_EQ(PixelAt(Image, 50, 35), clWhite);
}

TEST_F(TFormFixture, ScrollWindowExInvalidatesAndErasesWhatItsFlagsAsk) {
    struct {
        UINT Flags;
        bool Invalid, Erased;
    } Cases[] = {{0, false, false},
                 {SW_INVALIDATE, true, false},
                 {SW_INVALIDATE | SW_ERASE, true, true},
                 {SW_ERASE, false, false}};
    auto* P = new TTestPanel(Form, Form);
    P->SetBounds(0, 0, 100, 100);
    int Erases = 0;
    P->SetWindowProc([Old = P->WindowProc(), &Erases](TMessage& M) {
        if (M.Msg == WM_ERASEBKGND) ++Erases;
        Old(M);
    });
    Form->Show();
    Pump();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Flags);
        Erases = 0;
        ScrollWindowEx(P->Handle(), 0, 20, nullptr, nullptr, C.Flags);
        HRGN Pending = CreateRectRgn(0, 0, 0, 0);
        EXPECT_EQ(GetUpdateRgn(P->Handle(), Pending), C.Invalid ? SIMPLEREGION : NULLREGION);
        DeleteRgn(Pending);
        UpdateWindow(P->Handle());
        EXPECT_EQ(Erases, C.Erased ? 1 : 0);
    }
    // ScrollWindow invalidates and erases.
    Erases = 0;
    ScrollWindow(P->Handle(), 0, 20, nullptr, nullptr);
    UpdateWindow(P->Handle());
    EXPECT_EQ(Erases, 1);
}

namespace {

// The area of the paint events a widget gets: the picture's pixels copied to the screen.
class TPaintedArea : public QObject {
public:
    explicit TPaintedArea(QWidget* AWidget) : Widget(AWidget) { Widget->installEventFilter(this); }
    ~TPaintedArea() override {
        if (Widget) Widget->removeEventFilter(this);
    }
    QRegion Area;
    int Events = 0;

protected:
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) {
            Area += static_cast<QPaintEvent*>(Event)->region();
            ++Events;
        }
        return false;
    }

private:
    QPointer<QWidget> Widget;
};

} // namespace

// A paint copies the invalidated part of the window's picture, not the whole window; a drawing
// outside a paint cycle shows the part its canvas covers.
TEST_F(TFormFixture, APaintCopiesOnlyTheInvalidatedRegion) {
    auto* P = new TTestPanel(Form, Form);
    P->SetBounds(0, 0, 300, 200);
    P->SetColor(clWhite);
    auto* Bar = new TTestBar(Form, P);
    Bar->SetBounds(250, 20, 10, 30);
    Bar->SetColor(clYellow);
    Form->Show();
    Pump();
    TPaintedArea Painted(WindowOf(P));

    const TRect Small = Rect(10, 20, 40, 35);
    InvalidateRect(P->Handle(), &Small, false);
    // Until the paint, the window tells what waits (client coordinates).
    HRGN Pending = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(P->Handle(), Pending), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(Pending, 10, 20));
    EXPECT_FALSE(PtInRegion(Pending, 40, 20));
    DeleteRgn(Pending);
    ASSERT_TRUE(WaitUntil([&] { return Painted.Events > 0; }));
    Pump();
    const QRect Expected = ToQt(Small).translated(P->WindowPrivate()->ClientArea().topLeft());
    EXPECT_FALSE(Painted.Area.isEmpty());
    EXPECT_TRUE((Painted.Area - QRegion(Expected)).isEmpty())
        << "painted " << Painted.Area.boundingRect().width() << "x" << Painted.Area.boundingRect().height();

    // A graphic child drawn on outside a paint: its own bounds only.
    Painted.Area = QRegion();
    Painted.Events = 0;
    Bar->Canvas()->Brush()->SetColor(clRed);
    Bar->Canvas()->FillRect(Rect(0, 0, 10, 10));
    ASSERT_TRUE(WaitUntil([&] { return Painted.Events > 0; }));
    Pump();
    EXPECT_TRUE((Painted.Area - QRegion(QRect(250, 20, 10, 30))).isEmpty())
        << "painted " << Painted.Area.boundingRect().width() << "x" << Painted.Area.boundingRect().height();
    EXPECT_EQ(PixelAt(Grab(Form), 252, 22), clRed);

    // A clip of its own narrows it further.
    Painted.Area = QRegion();
    Painted.Events = 0;
    P->Canvas()->IntersectClipRect(Rect(100, 100, 120, 110));
    P->Canvas()->FillRect(Rect(0, 0, 300, 200));
    ASSERT_TRUE(WaitUntil([&] { return Painted.Events > 0; }));
    Pump();
    EXPECT_TRUE((Painted.Area - QRegion(QRect(100, 100, 20, 10))).isEmpty())
        << "painted " << Painted.Area.boundingRect().width() << "x" << Painted.Area.boundingRect().height();

    // Two parts far apart: each is copied, not the box round them, and the form under the
    // window copies nothing.
    TPaintedArea FormPainted(WindowOf(Form));
    Painted.Area = QRegion();
    Painted.Events = 0;
    const TRect First = Rect(5, 5, 25, 15), Second = Rect(200, 150, 230, 170);
    InvalidateRect(P->Handle(), &First, false);
    InvalidateRect(P->Handle(), &Second, false);
    ASSERT_TRUE(WaitUntil([&] { return Painted.Events > 0; }));
    Pump();
    const QPoint Client = P->WindowPrivate()->ClientArea().topLeft();
    const QRegion Both = QRegion(ToQt(First).translated(Client)) + QRegion(ToQt(Second).translated(Client));
    EXPECT_TRUE((Painted.Area - Both).isEmpty())
        << "painted " << Painted.Area.boundingRect().width() << "x" << Painted.Area.boundingRect().height();
    EXPECT_TRUE(Painted.Area.contains(QPoint(10, 10) + Client) &&
                Painted.Area.contains(QPoint(210, 160) + Client));
    EXPECT_EQ(FormPainted.Events, 0);
    EXPECT_EQ(PixelAt(Grab(Form), 210, 160), clWhite);

    // A child window's part: only that part of the child is copied; neither the window it sits
    // on nor the form copies anything.
    auto* Inner = new TTestPanel(Form, P);
    Inner->SetBounds(40, 60, 120, 80);
    Inner->SetColor(clLime);
    Pump();
    TPaintedArea InnerPainted(WindowOf(Inner));
    Painted.Area = FormPainted.Area = QRegion();
    Painted.Events = FormPainted.Events = 0;
    const TRect Part = Rect(10, 10, 30, 25);
    InvalidateRect(Inner->Handle(), &Part, false);
    ASSERT_TRUE(WaitUntil([&] { return InnerPainted.Events > 0; }));
    Pump();
    EXPECT_FALSE(InnerPainted.Area.isEmpty());
    EXPECT_TRUE((InnerPainted.Area - QRegion(ToQt(Part))).isEmpty())
        << "painted " << InnerPainted.Area.boundingRect().width() << "x"
        << InnerPainted.Area.boundingRect().height();
    EXPECT_EQ(Painted.Events, 0);
    EXPECT_EQ(FormPainted.Events, 0);
    // Drawn on outside a paint: the child copies what its canvas covered, the others nothing.
    InnerPainted.Area = QRegion();
    InnerPainted.Events = 0;
    Inner->Canvas()->Brush()->SetColor(clRed);
    Inner->Canvas()->FillRect(Rect(100, 60, 110, 70));
    ASSERT_TRUE(WaitUntil([&] { return InnerPainted.Events > 0; }));
    Pump();
    EXPECT_TRUE((InnerPainted.Area - QRegion(QRect(0, 0, 120, 80))).isEmpty());
    EXPECT_EQ(Painted.Events, 0);
    EXPECT_EQ(FormPainted.Events, 0);
    const QImage Image = Grab(Form);
    EXPECT_EQ(PixelAt(Image, 40 + 15, 60 + 15), clLime);
    EXPECT_EQ(PixelAt(Image, 40 + 105, 60 + 65), clRed);
    EXPECT_EQ(PixelAt(Image, 40 + 125, 60 + 15), clWhite);
}

namespace {

// A panel that counts its paints, logs them, and invalidates another window from its next paint
// when given one.
class TChainPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    int Paints = 0;
    TWinControl* Next = nullptr;
    std::vector<std::string>* Log = nullptr;

protected:
    void Paint() override {
        ++Paints;
        if (Log) Log->push_back("paint");
        TTestPanel::Paint();
        if (TWinControl* N = std::exchange(Next, nullptr)) N->Invalidate();
    }
};

} // namespace

// The program's message loop paints what waits at the start of its next round, before the
// toolkit's waiting events, and what that paint invalidates before the call returns; the
// toolkit's own loops (a plain pass, a modal loop) paint what is invalidated too.
TEST_F(TFormFixture, AnInvalidatedWindowIsPaintedByTheNextRoundOfEveryLoop) {
    auto* A = new TChainPanel(Form, Form);
    A->SetBounds(0, 0, 100, 50);
    auto* B = new TChainPanel(Form, Form);
    B->SetBounds(0, 60, 100, 50);
    Form->Show();
    Pump();

    std::vector<std::string> Log;
    A->Log = &Log;
    int PaintsA = A->Paints, PaintsB = B->Paints;
    QMetaObject::invokeMethod(
        qApp, [&] { Log.push_back("queued"); }, Qt::QueuedConnection);
    A->Next = B;
    A->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(A->Paints, PaintsA + 1);
    EXPECT_EQ(B->Paints, PaintsB + 1);
    EXPECT_EQ(Log, (std::vector<std::string>{"paint", "queued"}));

    // Only the toolkit's own passes.
    PaintsA = A->Paints;
    A->Invalidate();
    for (int I = 0; I < 100 && A->Paints == PaintsA; ++I)
        QApplication::processEvents();
    EXPECT_EQ(A->Paints, PaintsA + 1);

    // A modal loop of the toolkit, where a timer invalidates the window.
    PaintsA = A->Paints;
    QEventLoop Modal;
    QTimer::singleShot(0, [&] { A->Invalidate(); });
    QTimer Watch;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (A->Paints > PaintsA || std::chrono::steady_clock::now() > Deadline) Modal.quit();
    });
    Watch.start(1);
    Modal.exec();
    EXPECT_EQ(A->Paints, PaintsA + 1);
    A->Log = nullptr;
}

// One call paints what the paint of another window invalidates, though nothing else comes.
TEST_F(TFormFixture, APaintThatInvalidatesAnotherWindowHasItPaintedInTheSameCall) {
    auto* A = new TChainPanel(Form, Form);
    A->SetBounds(0, 0, 100, 50);
    auto* B = new TChainPanel(Form, Form);
    B->SetBounds(0, 60, 100, 50);
    Form->Show();
    Pump();
    const int PaintsA = A->Paints, PaintsB = B->Paints;
    A->Next = B;
    A->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(A->Paints, PaintsA + 1);
    EXPECT_EQ(B->Paints, PaintsB + 1);
}

namespace {

// A panel that, in the paint UpdateWindow begins, invalidates its lower half and lets the message
// loop run before it goes on; or that invalidates itself in every paint.
class TRestlessPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    int Paints = 0;
    bool InvalidateAndPump = false;
    bool Always = false;
    TColor Lower = clNone;     // the lower half's colour, when it has one of its own
    std::vector<UInt64> Turns; // the message loop's turn of each paint

protected:
    void Paint() override {
        ++Paints;
        Turns.push_back(MessageTurn());
        TTestPanel::Paint();
        const TRect Half = Rect(0, Height() / 2, Width(), Height());
        if (Lower != clNone) {
            Canvas()->Brush()->SetColor(Lower);
            Canvas()->FillRect(Half);
        }
        if (std::exchange(InvalidateAndPump, false)) {
            Lower = clBlue;
            InvalidateRect(Handle(), &Half, false);
            Application->ProcessMessages();
        }
        if (Always) Invalidate();
    }
};

} // namespace

// What a window invalidates in a paint of its own that runs the message loop is painted once that
// paint is over, not dropped because the window was painting when the loop came to it.
TEST_F(TFormFixture, APartInvalidatedInAPaintThatRunsTheLoopIsPaintedAfterIt) {
    auto* P = new TRestlessPanel(Form, Form);
    P->SetBounds(0, 0, 100, 60);
    Form->Show();
    Pump();
    const int Before = P->Paints;
    P->InvalidateAndPump = true;
    P->Invalidate();
    P->Update();
    EXPECT_EQ(P->Paints, Before + 1);
    for (int I = 0; I < 20; ++I)
        Application->ProcessMessages();
    EXPECT_EQ(P->Paints, Before + 2);
    // What the toolkit shows, the lower half in its new colour.
    QWidget* Top = WindowOf(Form)->window();
    const QImage Shown = QGuiApplication::primaryScreen()->grabWindow(Top->winId()).toImage();
    const QPoint At = WindowOf(P)->mapTo(Top, QPoint(0, 0));
    auto Expected = NewCanvasBitmap(100, 60, P->Color());
    Expected->Canvas()->Brush()->SetColor(clBlue);
    Expected->Canvas()->FillRect(Rect(0, 30, 100, 60));
    EXPECT_TRUE(SamePicture(
        *AsBitmap(Shown.copy(QRect(At, QSize(100, 60))).convertToFormat(QImage::Format_RGB32)), *Expected));
}

// A window that invalidates itself in every paint is painted once a round of the message loop, not
// again by the toolkit in the same round.
TEST_F(TFormFixture, AWindowThatInvalidatesItselfInEveryPaintIsPaintedOnceARound) {
    auto* P = new TRestlessPanel(Form, Form);
    Form->Show();
    Pump();
    P->Always = true;
    P->Invalidate();
    P->Turns.clear();
    Application->ProcessMessages();
    P->Always = false;
    ASSERT_GT(P->Turns.size(), 1u);
    for (std::size_t I = 1; I < P->Turns.size(); ++I)
        ASSERT_LT(P->Turns[I - 1], P->Turns[I]) << "paint " << I << " of " << P->Turns.size();
    Pump();
}

// While a window's redraw is off nothing paints it, however often the loop comes round; what was
// invalidated meanwhile is kept and painted once the redraw is on again.
TEST_F(TFormFixture, AWindowWhoseRedrawIsOffIsNotPaintedUntilItIsOnAgain) {
    auto* P = new TChainPanel(Form, Form);
    P->SetBounds(0, 0, 100, 50);
    Form->Show();
    Pump();
    const int Before = P->Paints;
    SendMessage(P->Handle(), WM_SETREDRAW, 0, 0);
    P->Invalidate();
    for (int I = 0; I < 20; ++I)
        Application->ProcessMessages();
    P->Update();
    EXPECT_EQ(P->Paints, Before);

    SendMessage(P->Handle(), WM_SETREDRAW, 1, 0);
    Application->ProcessMessages();
    EXPECT_EQ(P->Paints, Before + 1);
    P->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(P->Paints, Before + 2);

    // Showing the window again turns its redraw on: an update that ended while the window was
    // hidden, and so never turned it on, leaves no window that never paints.
    SendMessage(P->Handle(), WM_SETREDRAW, 0, 0);
    P->Hide();
    Pump();
    P->Show();
    Pump();
    EXPECT_EQ(P->Paints, Before + 3);
}

namespace {

// A window with a 10-pixel frame that paints the frame in its ink through a whole-window canvas.
class TFramedControl : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    TColor Ink = clRed;
    int FramePaints = 0;
    bool RedrawOnResize = true;
    TRect NonClientMargins() const override { return Rect(10, 10, 10, 10); }

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        if (!RedrawOnResize) Params.ClassStyle &= ~(CS_HREDRAW | CS_VREDRAW);
    }
    void Paint() override {
        Canvas()->Brush()->SetColor(Ink);
        Canvas()->FillRect(ClientRect());
    }
    void WndProc(TMessage& Message) override {
        if (Message.Msg != WM_NCPAINT) return TCustomControl::WndProc(Message);
        ++FramePaints;
        TWindowCanvas C;
        C.SetControl(this);
        C.ExcludeClipRect(Rect(10, 10, Width() - 10, Height() - 10));
        C.Brush()->SetColor(Ink);
        C.FillRect(Rect(0, 0, Width(), Height()));
        C.FreeHandle();
    }
};

} // namespace

// RedrawWindow with RDW_FRAME paints a part of the frame again, and only that part; without it
// the frame is left alone.
TEST_F(TFormFixture, RedrawWindowRepaintsAPartOfTheFrame) {
    auto* F = new TFramedControl(Form);
    F->SetParent(Form);
    F->SetBounds(0, 0, 100, 80);
    Form->Show();
    Pump();
    QImage Shown = Grab(F);
    ASSERT_EQ(PixelAt(Shown, 2, 2), clRed);
    ASSERT_EQ(PixelAt(Shown, 95, 40), clRed);

    // The left part of the top edge (client coordinates: above and left of the client area).
    F->Ink = clBlue;
    const int Before = F->FramePaints;
    const TRect TopLeft = Rect(-10, -10, 40, 0);
    EXPECT_TRUE(
        RedrawWindow(F->Handle(), &TopLeft, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW));
    EXPECT_EQ(F->FramePaints, Before + 1);
    Shown = Grab(F);
    EXPECT_EQ(PixelAt(Shown, 2, 2), clBlue);
    EXPECT_EQ(PixelAt(Shown, 45, 5), clBlue);
    EXPECT_EQ(PixelAt(Shown, 80, 5), clRed); // outside the rectangle: not drawn again
    EXPECT_EQ(PixelAt(Shown, 95, 40), clRed);

    // Without RDW_FRAME only the client area's part is painted.
    F->Ink = clLime;
    const TRect Across = Rect(-10, -10, 40, 20);
    EXPECT_TRUE(RedrawWindow(F->Handle(), &Across, RDW_INVALIDATE | RDW_UPDATENOW));
    EXPECT_EQ(F->FramePaints, Before + 1);
    EXPECT_EQ(PixelAt(Grab(F), 2, 2), clBlue);

    // RDW_VALIDATE takes back what waits.
    const TRect Client = Rect(0, 0, 30, 30);
    InvalidateRect(F->Handle(), &Client, false);
    EXPECT_TRUE(RedrawWindow(F->Handle(), nullptr, RDW_VALIDATE));
    HRGN Pending = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetUpdateRgn(F->Handle(), Pending), NULLREGION);
    DeleteRgn(Pending);
    EXPECT_FALSE(RedrawWindow(0, nullptr, RDW_INVALIDATE));
}

// A window whose class style lacks CS_HREDRAW and CS_VREDRAW paints, when it grows, its frame and
// the part of the client area it uncovers; the rest keeps its pixels. With them (the default) it
// paints whole.
TEST_F(TFormFixture, WithoutRedrawClassStylesAGrownWindowPaintsWhatItUncovers) {
    for (const bool Redraw : {true, false}) {
        auto* F = new TFramedControl(Form);
        F->RedrawOnResize = Redraw;
        F->SetParent(Form);
        F->SetBounds(0, 0, 60, 50);
        Form->Show();
        Pump();
        ASSERT_EQ(PixelAt(Grab(F), 20, 20), clRed) << Redraw;
        F->Ink = clBlue;
        F->SetBounds(0, 0, 100, 80);
        const QImage Shown = Grab(F);
        EXPECT_EQ(PixelAt(Shown, 20, 20), Redraw ? clBlue : clRed) << Redraw; // the old client area
        EXPECT_EQ(PixelAt(Shown, 80, 60), clBlue) << Redraw;                  // uncovered
        EXPECT_EQ(PixelAt(Shown, 2, 2), clBlue) << Redraw;                    // the frame
        delete F;
    }
}

// Two areas far apart are painted; what lies between them keeps its pixels, although the
// client canvas clips to one rectangle round both.
TEST_F(TFormFixture, APaintOfTwoAreasLeavesWhatLiesBetween) {
    auto* F = new TFramedControl(Form);
    F->SetParent(Form);
    F->SetBounds(0, 0, 100, 80);
    Form->Show();
    Pump();
    ASSERT_EQ(PixelAt(Grab(F), 50, 40), clRed);
    F->Ink = clBlue;
    const TRect First = Rect(0, 0, 10, 10), Second = Rect(70, 50, 80, 60);
    InvalidateRect(F->Handle(), &First, false);
    InvalidateRect(F->Handle(), &Second, false);
    const QImage Shown = Grab(F);
    EXPECT_EQ(PixelAt(Shown, 15, 15), clBlue);
    EXPECT_EQ(PixelAt(Shown, 85, 65), clBlue);
    EXPECT_EQ(PixelAt(Shown, 50, 40), clRed);
}

// Only what is on screen holds a picture: a window hidden after it was shown (a page under
// another, a closed form) gives it up with its children's, draws on nothing, can still be
// grabbed, and is painted whole when it shows again.
TEST_F(TFormFixture, AWindowHiddenAfterItWasShownHoldsNoPictureUntilItShowsAgain) {
    auto* Page = new TTestPanel(Form, Form);
    Page->SetBounds(0, 0, 200, 150);
    Page->SetColor(clWhite);
    auto* Child = new TTestPanel(Form, Page);
    Child->SetBounds(20, 20, 60, 40);
    Child->SetColor(clBlue);
    auto* Other = new TTestPanel(Form, Form);
    Other->SetBounds(0, 0, 200, 150);
    Other->SetColor(clGreen);
    Other->SetVisible(false);
    Form->Show();
    Pump();
    EXPECT_GE(WindowPictureBytes(Page->Handle()), std::size_t(200 * 150 * 4));
    EXPECT_GE(WindowPictureBytes(Child->Handle()), std::size_t(60 * 40 * 4));
    EXPECT_EQ(WindowPictureBytes(Other->Handle()), 0u);

    Page->SetVisible(false);
    Other->SetVisible(true);
    Pump();
    EXPECT_EQ(WindowPictureBytes(Page->Handle()), 0u);
    EXPECT_EQ(WindowPictureBytes(Child->Handle()), 0u);
    EXPECT_GE(WindowPictureBytes(Other->Handle()), std::size_t(200 * 150 * 4));
    EXPECT_EQ(PixelAt(Grab(Form), 30, 30), clGreen);

    // Drawn on while hidden: nothing is kept, and no picture is made for it.
    Child->Canvas()->Brush()->SetColor(clRed);
    Child->Canvas()->FillRect(Rect(0, 0, 60, 40));
    EXPECT_EQ(WindowPictureBytes(Child->Handle()), 0u);
    ScrollWindow(Child->Handle(), 0, 10, nullptr, nullptr);
    UpdateWindow(Child->Handle());
    EXPECT_EQ(WindowPictureBytes(Child->Handle()), 0u);

    // A grab paints a picture for itself and lets it go.
    auto Picture = GrabControl(Page);
    EXPECT_EQ(PixelOf(*Picture, 30, 30), clBlue);
    EXPECT_EQ(PixelOf(*Picture, 5, 5), clWhite);
    EXPECT_EQ(WindowPictureBytes(Page->Handle()), 0u);
    EXPECT_EQ(WindowPictureBytes(Child->Handle()), 0u);

    // Shown again, it is painted whole, the red fill of its hidden time gone.
    Other->SetVisible(false);
    Page->SetVisible(true);
    Pump();
    const QImage Image = Grab(Form);
    EXPECT_EQ(PixelAt(Image, 30, 30), clBlue);
    EXPECT_EQ(PixelAt(Image, 5, 5), clWhite);
    EXPECT_GE(WindowPictureBytes(Child->Handle()), std::size_t(60 * 40 * 4));
    EXPECT_EQ(WindowPictureBytes(Other->Handle()), 0u);

    // A closed form holds none either.
    Form->Hide();
    Pump();
    EXPECT_EQ(WindowPictureBytes(Form->Handle()), 0u);
    EXPECT_EQ(WindowPictureBytes(Page->Handle()), 0u);
    EXPECT_EQ(PixelOf(*GrabControl(Form), 30, 30), clBlue);

    // Changed while the form is closed (what its Paint draws, and its place), the child shows as
    // it is now when the form opens again.
    Child->SetColor(clYellow);
    Child->SetLeft(100);
    Form->Show();
    Pump();
    const QImage Opened = Grab(Form);
    EXPECT_EQ(PixelAt(Opened, 110, 30), clYellow);
    EXPECT_EQ(PixelAt(Opened, 30, 30), clWhite);
    EXPECT_GE(WindowPictureBytes(Child->Handle()), std::size_t(60 * 40 * 4));
}

namespace {

struct TKeyCase {
    const char* Name;
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    const char16_t* Text;
    Word VirtualKey;
    TShiftState Shift;
    UINT KeyMsg;
    UINT CharMsg; // 0: no character
    Char Character;
};

const TKeyCase KeyCases[] = {
    {"Letter", Qt::Key_A, Qt::NoModifier, u"a", 'A', {}, WM_KEYDOWN, WM_CHAR, u'a'},
    {"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, u"A", 'A', {ssShift}, WM_KEYDOWN, WM_CHAR, u'A'},
    {"CtrlLetter", Qt::Key_Z, Qt::ControlModifier, u"", 'Z', {ssCtrl}, WM_KEYDOWN, WM_CHAR, Char(26)},
    {"AltLetter", Qt::Key_X, Qt::AltModifier, u"x", 'X', {ssAlt}, WM_SYSKEYDOWN, WM_SYSCHAR, u'x'},
    {"ShiftedDigit", Qt::Key_Exclam, Qt::ShiftModifier, u"!", '1', {ssShift}, WM_KEYDOWN, WM_CHAR, u'!'},
    {"KeypadDigit", Qt::Key_7, Qt::KeypadModifier, u"7", VK_NUMPAD7, {}, WM_KEYDOWN, WM_CHAR, u'7'},
    {"F5", Qt::Key_F5, Qt::NoModifier, u"", VK_F5, {}, WM_KEYDOWN, 0, 0},
    {"Return", Qt::Key_Return, Qt::NoModifier, u"\r", VK_RETURN, {}, WM_KEYDOWN, WM_CHAR, Char(13)},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, u"\x1b", VK_ESCAPE, {}, WM_KEYDOWN, WM_CHAR, Char(27)},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, u"\x7f", VK_DELETE, {}, WM_KEYDOWN, 0, 0},
    {"CtrlShiftEnd",
     Qt::Key_End,
     Qt::ControlModifier | Qt::ShiftModifier,
     u"",
     VK_END,
     {ssShift, ssCtrl},
     WM_KEYDOWN,
     0,
     0},
    {"Semicolon", Qt::Key_Semicolon, Qt::NoModifier, u";", VK_OEM_1, {}, WM_KEYDOWN, WM_CHAR, u';'},
    // Keys without a code of their own still come down (and up) before what they type.
    {"Umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, u"\u00E4", VK_PACKET, {}, WM_KEYDOWN, WM_CHAR, 0xE4},
    {"Cyrillic", 0x0410, Qt::NoModifier, u"\u0430", VK_PACKET, {}, WM_KEYDOWN, WM_CHAR, 0x430},
    {"AltUmlaut",
     Qt::Key_Adiaeresis,
     Qt::AltModifier,
     u"\u00E4",
     VK_PACKET,
     {ssAlt},
     WM_SYSKEYDOWN,
     WM_SYSCHAR,
     0xE4},
    {"DeadKey", Qt::Key_Dead_Acute, Qt::NoModifier, u"", VK_PACKET, {}, WM_KEYDOWN, 0, 0},
};

class KeyInput : public ::testing::TestWithParam<TKeyCase> {};

} // namespace

TEST_P(KeyInput, ArrivesAsMessagesAndEvents) {
    const TKeyCase& K = GetParam();
    TForm Form(nullptr);
    auto* Edit = new TTestEdit(&Form, &Form);
    Form.Show();
    Edit->SetFocus();
    ASSERT_TRUE(Edit->Focused());
    std::vector<std::pair<Word, TShiftState>> Downs, Ups;
    std::vector<Char> Presses;
    Edit->OnKeyDown = [&](TObject*, Word& Key, TShiftState Shift) { Downs.push_back({Key, Shift}); };
    Edit->OnKeyUp = [&](TObject*, Word& Key, TShiftState Shift) { Ups.push_back({Key, Shift}); };
    Edit->OnKeyPress = [&](TObject*, Char& Key) { Presses.push_back(Key); };
    TMessageLog Log(Edit);

    SendKey(Edit, K.QtKey, K.Modifiers, QString::fromUtf16(K.Text));

    ASSERT_EQ(Log.Of(K.KeyMsg).size(), 1u);
    EXPECT_EQ(Log.Of(K.KeyMsg)[0].WParam, K.VirtualKey);
    EXPECT_EQ((Log.Of(K.KeyMsg)[0].LParam & KF_ALTDOWN_BIT) != 0, K.Shift.Contains(ssAlt));
    ASSERT_EQ(Downs.size(), 1u);
    EXPECT_EQ(Downs[0].first, K.VirtualKey);
    EXPECT_EQ(Downs[0].second, K.Shift);
    ASSERT_EQ(Ups.size(), 1u);
    EXPECT_EQ(Ups[0].first, K.VirtualKey);
    if (K.CharMsg) {
        ASSERT_EQ(Log.Of(K.CharMsg).size(), 1u);
        EXPECT_EQ(Log.Of(K.CharMsg)[0].WParam, static_cast<WPARAM>(K.Character));
        EXPECT_EQ(Presses, std::vector<Char>{K.Character});
    } else {
        EXPECT_TRUE(Log.Of(WM_CHAR).empty());
        EXPECT_TRUE(Presses.empty());
    }
    // Nothing stays pressed after the release.
    EXPECT_GE(GetKeyState(K.VirtualKey), 0);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyInput, ::testing::ValuesIn(KeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

// A control with per-key state: an arrow's key-down moves "the caret" and leaves its character
// ignored; any other key-down clears that, as an editor does for its commands.
class TArrowEdit : public TTestEdit {
public:
    using TTestEdit::TTestEdit;
    String Typed;
    std::vector<std::pair<UINT, WPARAM>> Road;

protected:
    void WndProc(TMessage& M) override {
        if (M.Msg == WM_KEYDOWN || M.Msg == WM_KEYUP || M.Msg == WM_CHAR) Road.push_back({M.Msg, M.WParam});
        TTestEdit::WndProc(M);
    }
    void KeyDown(Word& Key, TShiftState Shift) override {
        FIgnoreNext = Key == VK_LEFT;
        TTestEdit::KeyDown(Key, Shift);
    }
    void KeyPress(Char& Key) override {
        if (std::exchange(FIgnoreNext, false)) return;
        Typed += Key;
    }

private:
    bool FIgnoreNext = false;
};

struct TLetterCase {
    const char* Name;
    int QtKey;
    const char16_t* Text;
    bool AfterDeadKey; // the result of a dead key: the dead key itself comes first
};

const TLetterCase LetterCases[] = {
    {"Latin", Qt::Key_A, u"a", false},
    {"Umlaut", Qt::Key_Adiaeresis, u"\u00E4", false},
    {"Acute", Qt::Key_Eacute, u"\u00E9", false},
    {"SharpS", Qt::Key_ssharp, u"\u00DF", false},
    {"Cyrillic", 0x0410, u"\u0430", false},
    {"Greek", 0x0391, u"\u03B1", false},
    {"DeadKeyResult", Qt::Key_Eacute, u"\u00E9", true},
};

class KeyRoad : public ::testing::TestWithParam<TLetterCase> {};

} // namespace

TEST_P(KeyRoad, EveryTypedCharacterFollowsAKeyDownOfItsOwn) {
    const TLetterCase& L = GetParam();
    TForm Form(nullptr);
    auto* Edit = new TArrowEdit(&Form, &Form);
    Form.Show();
    Edit->SetFocus();
    ASSERT_TRUE(Edit->Focused());
    SendKey(Edit, Qt::Key_Left);
    if (L.AfterDeadKey) SendKey(Edit, Qt::Key_Dead_Acute);
    Edit->Road.clear();
    SendKey(Edit, L.QtKey, Qt::NoModifier, QString::fromUtf16(L.Text));

    // The arrow's ignored character is not the letter's: the letter came down first.
    EXPECT_EQ(Edit->Typed, String(L.Text));
    const WPARAM VK = L.QtKey == Qt::Key_A ? WPARAM('A') : WPARAM(VK_PACKET);
    const std::vector<std::pair<UINT, WPARAM>> Expected{
        {WM_KEYDOWN, VK}, {WM_CHAR, WPARAM(L.Text[0])}, {WM_KEYUP, VK}};
    EXPECT_EQ(Edit->Road, Expected);
    EXPECT_GE(GetKeyState(int(VK)), 0);
    Form.Hide();
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyRoad, ::testing::ValuesIn(LetterCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(TFormFixture, KeyPreviewAndClearedKeys) {
    auto* Edit = new TTestEdit(Form, Form);
    Form->SetKeyPreview(true);
    Form->Show();
    Edit->SetFocus();
    std::vector<std::string> Seen;
    Form->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("form " + std::string(1, char(Key)));
        if (Key == 'Q') Key = 0; // the form takes Q
    };
    Edit->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("edit " + std::string(1, char(Key)));
        if (Key == 'W') Key = 0; // the edit's handler takes W
    };
    // A key cleared at its key-down types nothing, whichever step took it.
    Edit->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back(std::string("char ") + char(Key)); };
    SendKey(Edit, Qt::Key_Q, Qt::NoModifier, "q");
    SendKey(Edit, Qt::Key_W, Qt::NoModifier, "w");
    SendKey(Edit, Qt::Key_B, Qt::NoModifier, "b");
    EXPECT_EQ(Seen, (std::vector<std::string>{"form Q", "form W", "edit W", "form B", "edit B", "char b"}));
}

namespace {

// A control whose host sees every key and character it gets, as a tree's label edit does.
class THostedEdit : public TTestEdit {
public:
    using TTestEdit::TTestEdit;

protected:
    bool HostSeesKey(Word /*Key*/, TShiftState /*Shift*/) override { return true; }
    bool HostSeesChar(Char /*Key*/) override { return true; }
};

} // namespace

// A hosted control's keys go to its key host after the form's preview and before the control's
// own handling; a key the host clears goes no further.
TEST_F(TFormFixture, AKeyHostSeesTheHostedControlsKeysFirst) {
    auto* Host = new TTestPanel(Form, Form);
    auto* Edit = new THostedEdit(Form, Host);
    Edit->SetKeyHost(Host);
    Form->SetKeyPreview(true);
    Form->Show();
    Edit->SetFocus();
    std::vector<std::string> Seen;
    auto Down = [&](const char* Who, Word Taken) {
        return [&Seen, Who, Taken](TObject*, Word& Key, TShiftState) {
            Seen.push_back(std::string(Who) + " down " + std::to_string(Key));
            if (Key == Taken) Key = 0;
        };
    };
    auto Press = [&](const char* Who, Char Taken) {
        return [&Seen, Who, Taken](TObject*, Char& Key) {
            Seen.push_back(std::string(Who) + " char " + char(Key));
            if (Key == Taken) Key = 0;
        };
    };
    Form->OnKeyDown = Down("form", 0);
    Host->OnKeyDown = Down("host", VK_F2);
    Edit->OnKeyDown = Down("edit", 0);
    Form->OnKeyPress = Press("form", 0);
    Host->OnKeyPress = Press("host", u'y');
    Edit->OnKeyPress = Press("edit", 0);
    Host->OnKeyUp = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("host up " + std::to_string(Key));
    };
    SynthKey(Edit, VK_F2);
    SynthKey(Edit, 'X');
    SynthKey(Edit, 'Y');
    EXPECT_EQ(Seen, (std::vector<std::string>{"form down 113", "host down 113", "host up 113", //
                                              "form down 88", "host down 88", "edit down 88", "form char x",
                                              "host char x", "edit char x", "host up 88", "form down 89",
                                              "host down 89", "edit down 89", "form char y", "host char y",
                                              "host up 89"}));
}

namespace {

// Who acts on a key-down, and how: a step clears the key (it took it) or leaves its characters
// to come (LeaveKeyCharacters: it acted, a key press reads the character).
enum class TKeyStep { None, PreviewTakes, PreviewLeaves, HostTakes, HostLeaves, HandlerTakes, ControlLeaves };

// A form whose preview of its controls' keys may leave a key's characters to come.
class TStepForm : public TForm {
public:
    using TForm::TForm;
    TKeyStep Step = TKeyStep::None;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override {
        TForm::KeyDown(Key, Shift);
        if (Key != 0 && Step == TKeyStep::PreviewLeaves) LeaveKeyCharacters(Key);
    }
};

// A host whose key-down handling takes or leaves the keys of what it hosts.
class TStepHost : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    TKeyStep Step = TKeyStep::None;

protected:
    void HostedKeyDown(TWinControl* Control, Word& Key, TShiftState Shift) override {
        TTestPanel::HostedKeyDown(Control, Key, Shift);
        if (Step == TKeyStep::HostTakes) Key = 0;
        if (Step == TKeyStep::HostLeaves) LeaveKeyCharacters(Key);
    }
};

// A hosted control whose own key-down step may leave a key's characters to come.
class TStepEdit : public TTestEdit {
public:
    using TTestEdit::TTestEdit;
    TKeyStep Step = TKeyStep::None;

protected:
    bool HostSeesKey(Word /*Key*/, TShiftState /*Shift*/) override {
        return Step == TKeyStep::HostTakes || Step == TKeyStep::HostLeaves;
    }
    void KeyDown(Word& Key, TShiftState Shift) override {
        TTestEdit::KeyDown(Key, Shift);
        if (Key != 0 && Step == TKeyStep::ControlLeaves) LeaveKeyCharacters(Key);
    }
};

struct TKeyStepCase {
    const char* Name;
    TKeyStep Step;
    std::vector<std::string> Chars; // who hears the press's character
};

const TKeyStepCase KeyStepCases[] = {
    {"NobodyTakes", TKeyStep::None, {"form", "edit"}},
    {"ThePreviewTakes", TKeyStep::PreviewTakes, {}},
    {"ThePreviewLeavesTheCharacter", TKeyStep::PreviewLeaves, {"form", "edit"}},
    {"TheHostTakes", TKeyStep::HostTakes, {}},
    {"TheHostLeavesTheCharacter", TKeyStep::HostLeaves, {"form", "host"}},
    {"TheControlsHandlerTakes", TKeyStep::HandlerTakes, {}},
    {"TheControlsStepLeavesTheCharacter", TKeyStep::ControlLeaves, {"form", "edit"}},
};

class KeyTakenOrLeft : public ::testing::TestWithParam<TKeyStepCase> {};

} // namespace

// A key-down that a step took types nothing, whichever step took it; one that a step acted on
// and left its characters to types them: to the control, or, when its host left them, to the host
// alone. By the toolkit's keys and by the test driver's messages, which take the same road.
TEST_P(KeyTakenOrLeft, DecidesWhetherThePressTypes) {
    const TKeyStepCase& C = GetParam();
    for (const bool Toolkit : {true, false}) {
        SCOPED_TRACE(Toolkit ? "toolkit" : "driver");
        TStepForm Form(nullptr);
        Form.SetBounds(0, 0, 300, 200);
        auto* Host = new TStepHost(&Form, &Form);
        auto* Edit = new TStepEdit(&Form, Host);
        Edit->SetKeyHost(Host);
        Form.Step = Host->Step = Edit->Step = C.Step;
        Form.SetKeyPreview(true);
        Form.Show();
        Edit->SetFocus();
        ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
        std::vector<std::string> Chars;
        Form.OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
            if (C.Step == TKeyStep::PreviewTakes) Key = 0;
        };
        Edit->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
            if (C.Step == TKeyStep::HandlerTakes) Key = 0;
        };
        Form.OnKeyPress = [&](TObject*, Char&) { Chars.push_back("form"); };
        Host->OnKeyPress = [&](TObject*, Char&) { Chars.push_back("host"); };
        Edit->OnKeyPress = [&](TObject*, Char&) { Chars.push_back("edit"); };
        if (Toolkit)
            SynthKey(Edit, 'X');
        else
            KeyMessages(Edit, 'X');
        ProcessMessages();
        EXPECT_EQ(Chars, C.Chars);
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyTakenOrLeft, ::testing::ValuesIn(KeyStepCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {

// A control whose table hands its host every key while a switch is on; a key-down turns the
// switch, as a key that moves the caret to the text's edge, or the record under the text, does.
class TSwitchingHostedEdit : public TTestEdit {
public:
    using TTestEdit::TTestEdit;
    bool HandsKeys = false;

protected:
    bool HostSeesKey(Word /*Key*/, TShiftState /*Shift*/) override { return HandsKeys; }
};

} // namespace

// A key-up goes where its key-down went, whatever the control's table answers by then: a key the
// control kept goes up to the control, one it handed to the host. A key-up whose key-down the
// control did not see asks the table.
TEST_F(TFormFixture, AKeyUpGoesWhereItsKeyDownWent) {
    auto* Host = new TTestPanel(Form, Form);
    auto* Edit = new TSwitchingHostedEdit(Form, Host);
    Edit->SetKeyHost(Host);
    Form->Show();
    Edit->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Edit->Focused(); }));
    std::vector<std::string> Seen;
    Edit->OnKeyDown = [&](TObject*, Word&, TShiftState) {
        Seen.push_back("edit down");
        Edit->HandsKeys = true;
    };
    Host->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("host down");
        Edit->HandsKeys = false;
        Key = 0;
    };
    Edit->OnKeyUp = [&](TObject*, Word&, TShiftState) { Seen.push_back("edit up"); };
    Host->OnKeyUp = [&](TObject*, Word& Key, TShiftState) {
        Seen.push_back("host up");
        Key = 0;
    };
    SynthKey(Edit, VK_RIGHT);
    SynthKey(Edit, VK_RIGHT);
    EXPECT_EQ(Seen, (std::vector<std::string>{"edit down", "edit up", "host down", "host up"}));
    Seen.clear();
    Edit->HandsKeys = true;
    SynthKeyUp(Edit, VK_LEFT);
    EXPECT_EQ(Seen, std::vector<std::string>{"host up"});
    EXPECT_TRUE(Edit->Focused());
}

// The focus moving between a host and what it hosts stays with the host: hiding the focused
// hosted control gives the focus to the host first, so the host never exits; a control taken off
// its host leaves it.
TEST_F(TFormFixture, HidingAFocusedHostedControlGivesTheFocusToItsHostFirst) {
    auto* Host = new TTestEdit(Form, Form);
    Host->SetBounds(10, 10, 200, 100);
    auto* Hosted = new TTestEdit(Form, Host);
    Hosted->SetKeyHost(Host);
    auto* Other = new TTestEdit(Form, Form);
    Other->SetBounds(10, 150, 80, 20);
    int HostExits = 0, HostEnters = 0;
    Host->OnExit = [&](TObject*) { ++HostExits; };
    Host->OnEnter = [&](TObject*) { ++HostEnters; };
    Form->Show();
    Hosted->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return Hosted->Focused(); }));
    EXPECT_TRUE(Host->HostsFocusOf(Hosted->WindowHandle()));
    EXPECT_TRUE(Host->HostsFocusOf(Host->WindowHandle()));
    EXPECT_FALSE(Host->HostsFocusOf(Other->WindowHandle()));
    HostEnters = 0;
    Hosted->SetVisible(false);
    EXPECT_TRUE(Host->Focused());
    ProcessMessages();
    EXPECT_TRUE(Host->Focused());
    EXPECT_EQ(HostExits, 0);
    EXPECT_EQ(HostEnters, 0);
    Hosted->SetParent(Form);
    EXPECT_EQ(Hosted->KeyHost(), nullptr);
}

// A key that a host sends to what it hosts (SendKeyTo) is known as handed on: neither the form's
// preview nor the host sees it a second time.
TEST_F(TFormFixture, AKeySentToAHostedControlPassesNoPreviewOrHostAgain) {
    auto* Host = new TTestPanel(Form, Form);
    auto* Edit = new THostedEdit(Form, Host);
    Edit->SetKeyHost(Host);
    Form->SetKeyPreview(true);
    Form->Show();
    std::vector<std::string> Seen;
    Form->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back(std::string("form ") + char(Key)); };
    Host->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back(std::string("host ") + char(Key)); };
    Edit->OnKeyPress = [&](TObject*, Char& Key) { Seen.push_back(std::string("edit ") + char(Key)); };
    Host->SendKeyTo(Edit, WM_CHAR, 'z');
    EXPECT_EQ(Seen, std::vector<std::string>{"edit z"});
    Edit->Perform(WM_CHAR, 'w', 1);
    EXPECT_EQ(Seen, (std::vector<std::string>{"edit z", "form w", "host w", "edit w"}));
}

namespace {

struct TMouseLogEntry {
    std::string What;
    TMouseButton Button;
    TShiftState Shift;
    int X, Y;
    bool operator==(const TMouseLogEntry&) const = default;
};

void PrintTo(const TMouseLogEntry& E, std::ostream* Os) {
    *Os << E.What << " b" << int(E.Button) << " s" << E.Shift.ToInt() << " (" << E.X << "," << E.Y << ")";
}

} // namespace

TEST_F(TFormFixture, MouseArrivesWithButtonsShiftStatesAndClicks) {
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(10, 10, 200, 100);
    auto* Bar = new TTestBar(Form, Panel); // a graphic child inside the panel
    Bar->SetBounds(150, 0, 10, 100);
    Form->Show();
    std::vector<TMouseLogEntry> Log;
    auto Record = [&](const char* Who) {
        return [&Log, Who](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
            Log.push_back({std::string(Who) + " down", B, S, X, Y});
        };
    };
    Panel->OnMouseDown = Record("panel");
    Bar->OnMouseDown = Record("bar");
    Panel->OnMouseUp = [&](TObject*, TMouseButton B, TShiftState S, int X, int Y) {
        Log.push_back({"panel up", B, S, X, Y});
    };
    Panel->OnClick = [&](TObject*) { Log.push_back({"click", mbLeft, {}, 0, 0}); };
    Panel->OnDblClick = [&](TObject*) { Log.push_back({"dblclick", mbLeft, {}, 0, 0}); };
    bool Popup = false;
    Panel->OnContextPopup = [&](TObject*, TPoint P, bool& Handled) {
        Popup = P == TPoint{30, 40};
        Handled = true;
    };

    Click(Panel, {5, 6}, Qt::LeftButton, Qt::ShiftModifier);
    SendMouse(Panel, QEvent::MouseButtonDblClick, {5, 6});
    SendMouse(Panel, QEvent::MouseButtonRelease, {5, 6});
    SendMouse(Panel, QEvent::MouseButtonPress, {30, 40}, Qt::RightButton, Qt::ControlModifier);
    SendMouse(Panel, QEvent::MouseButtonRelease, {30, 40}, Qt::RightButton, Qt::ControlModifier);
    SendMouse(Panel, QEvent::MouseButtonPress, {155, 20});
    SendMouse(Panel, QEvent::MouseButtonRelease, {155, 20});

    const std::vector<TMouseLogEntry> Expected = {
        {"panel down", mbLeft, {ssShift, ssLeft}, 5, 6},
        {"click", mbLeft, {}, 0, 0},
        {"panel up", mbLeft, {ssShift}, 5, 6},
        {"dblclick", mbLeft, {}, 0, 0},
        {"panel down", mbLeft, {ssLeft, ssDouble}, 5, 6},
        {"panel up", mbLeft, {}, 5, 6}, // the second press of a double click makes no click
        {"panel down", mbRight, {ssCtrl, ssRight}, 30, 40},
        {"panel up", mbRight, {ssCtrl}, 30, 40},
        {"bar down", mbLeft, {ssLeft}, 5, 20},
    };
    EXPECT_EQ(Log, Expected);
    EXPECT_TRUE(Popup);
}

TEST_F(TFormFixture, WheelEnterAndLeave) {
    auto* A = new TTestPanel(Form, Form);
    A->SetBounds(0, 0, 100, 100);
    auto* B = new TTestBar(Form, Form);
    B->SetBounds(150, 0, 20, 100);
    Form->Show();
    std::vector<std::string> Log;
    A->OnMouseWheel = [&](TObject*, TShiftState S, int Delta, TPoint, bool& Handled) {
        Log.push_back("wheel " + std::to_string(Delta) + (S.Contains(ssShift) ? " shift" : ""));
        Handled = true;
    };
    TMessageLog FormLog(Form);
    TMessageLog BarLog(B);
    SendMouse(Form, QEvent::MouseMove, {10, 10});  // over A
    SendMouse(Form, QEvent::MouseMove, {155, 10}); // over the bar
    SendMouse(Form, QEvent::MouseMove, {300, 10}); // over the form
    const QPoint Local = WidgetPoint(A, {10, 10});
    QWheelEvent W(QPointF(Local), QPointF(WindowOf(A)->mapToGlobal(Local)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(WindowOf(A), &W);
    EXPECT_EQ(Log, std::vector<std::string>{"wheel -120 shift"});
    EXPECT_EQ(BarLog.Of(CM_MOUSEENTER).size(), 1u);
    EXPECT_EQ(BarLog.Of(CM_MOUSELEAVE).size(), 1u);
    EXPECT_EQ(GetMouseControl(), Form); // the wheel does not move the pointer
}

namespace {
struct TCapturedPress {
    const char* Name;
    bool Graphic; // the press goes down on a control without a window of its own
};
const TCapturedPress CapturedPresses[] = {{"Window", false}, {"Graphic", true}};
class MouseUnderCapture : public ::testing::TestWithParam<TCapturedPress> {};
} // namespace

// The mouse control follows the pointer with a button held too: a press dragged off its control
// and back, then let go and moved away, leaves, enters the control under the pointer, leaves it
// and comes back, each in turn, though the pressed control holds the mouse; real mouse events.
TEST_P(MouseUnderCapture, EnterAndLeaveFollowThePointer) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 400, 200);
    TControl* Pressed = nullptr;
    if (GetParam().Graphic)
        Pressed = new TTestBar(&Form, &Form);
    else
        Pressed = new TTestPanel(&Form, &Form);
    Pressed->SetBounds(0, 0, 100, 100);
    auto* Other = new TTestPanel(&Form, &Form);
    Other->SetBounds(200, 0, 100, 100);
    Form.Show();
    std::vector<std::string> Log;
    std::vector<std::pair<TControl*, TWndMethod>> Olds;
    auto Watch = [&Log, &Olds](TControl* C, const char* Name) {
        const TWndMethod Old = C->WindowProc();
        Olds.emplace_back(C, Old);
        C->SetWindowProc([&Log, Old, Name](TMessage& M) {
            if (M.Msg == CM_MOUSEENTER) Log.push_back(std::string(Name) + " enter");
            if (M.Msg == CM_MOUSELEAVE) Log.push_back(std::string(Name) + " leave");
            Old(M);
        });
    };
    SynthSystemMouse(&Form, smMove, {50, 50});
    ASSERT_EQ(GetMouseControl(), Pressed);
    Watch(Pressed, "pressed");
    Watch(Other, "other");
    SynthSystemMouse(&Form, smDown, {50, 50});
    SynthSystemMouse(&Form, smMove, {250, 50}); // over the other control, the button held
    EXPECT_EQ(GetMouseControl(), Other);
    SynthSystemMouse(&Form, smMove, {60, 50}); // back
    EXPECT_EQ(GetMouseControl(), Pressed);
    SynthSystemMouse(&Form, smUp, {60, 50});
    SynthSystemMouse(&Form, smMove, {350, 150}); // over the form
    ProcessMessages();
    EXPECT_EQ(Log, (std::vector<std::string>{"pressed leave", "other enter", "other leave", "pressed enter",
                                             "pressed leave"}));
    EXPECT_EQ(GetMouseControl(), &Form);
    for (auto& [C, Old] : Olds)
        C->SetWindowProc(Old);
}

INSTANTIATE_TEST_SUITE_P(Controls, MouseUnderCapture, ::testing::ValuesIn(CapturedPresses),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST(Controls, WindowProcReplacementAndPerform) {
    TTestPanel Panel(nullptr);
    int Custom = 0;
    TWndMethod Old = Panel.WindowProc();
    Panel.SetWindowProc([&](TMessage& M) {
        if (M.Msg == WM_USER + 7) {
            ++Custom;
            M.Result = static_cast<LRESULT>(M.WParam + M.LParam);
            return;
        }
        Old(M);
    });
    EXPECT_EQ(Panel.Perform(WM_USER + 7, 40, 2), 42);
    EXPECT_EQ(Custom, 1);
    // Other messages still reach the control's own handlers.
    bool Resized = false;
    Panel.OnResize = [&](TObject*) { Resized = true; };
    Panel.SetBounds(0, 0, 70, 70);
    EXPECT_TRUE(Resized);
    Panel.Perform(CM_TEXTCHANGED);
    // An empty procedure puts WndProc back.
    Panel.SetWindowProc(nullptr);
    EXPECT_EQ(Panel.Perform(WM_USER + 7, 40, 2), 0);
    EXPECT_EQ(Custom, 1);
}

TEST(Controls, ParentColorFontAndShowHintFollowTheParent) {
    TForm Form(nullptr);
    auto* Panel = new TTestPanel(&Form, &Form);
    Panel->SetParentColor(true);
    Panel->SetParentShowHint(true);
    Form.SetColor(clAqua);
    Form.Font()->SetName(u"Courier New");
    Form.SetShowHint(true);
    EXPECT_EQ(Panel->Color(), clAqua);
    EXPECT_TRUE(Panel->ParentColor());
    EXPECT_EQ(Panel->Font()->Name(), u"Courier New");
    EXPECT_TRUE(Panel->ParentFont());
    EXPECT_TRUE(Panel->ShowHint());
    // A colour of its own ends following.
    Panel->SetColor(clRed);
    EXPECT_FALSE(Panel->ParentColor());
    Form.SetColor(clLime);
    EXPECT_EQ(Panel->Color(), clRed);
}

TEST(Controls, PublishedPropertiesAreReachableByName) {
    TTestPanel Panel(nullptr);
    SetOrdProp(&Panel, u"Width", 77);
    SetEnumProp(&Panel, u"Align", u"alRight");
    SetStrProp(&Panel, u"Hint", u"short|long");
    EXPECT_EQ(Panel.Width(), 77);
    EXPECT_EQ(Panel.Align(), alRight);
    EXPECT_EQ(GetShortHint(Panel.Hint()), u"short");
    EXPECT_EQ(GetLongHint(Panel.Hint()), u"long");
    EXPECT_EQ(GetSetProp(&Panel, u"Anchors"), u"[akTop,akRight,akBottom]");
    EXPECT_NE(GetClass(u"TWinControl"), nullptr);
}

TEST_F(TFormFixture, DragAndDropInsideTheProgram) {
    auto* Source = new TTestPanel(Form, Form);
    Source->SetBounds(0, 0, 100, 100);
    Source->SetDragMode(dmAutomatic);
    auto* Target = new TTestPanel(Form, Form);
    Target->SetBounds(200, 0, 100, 100);
    Form->Show();
    Form->SetFocus();
    std::vector<std::string> Log;
    Target->OnDragOver = [&](TObject*, TObject* Src, int X, int Y, TDragState State, bool& Accept) {
        Log.push_back("over " + std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y));
        Accept = Src == Source;
    };
    Target->OnDragDrop = [&](TObject*, TObject* Src, int X, int Y) {
        Log.push_back(std::string("drop ") + (Src == Source ? "source " : "? ") + std::to_string(X) + "," +
                      std::to_string(Y));
    };
    Source->OnEndDrag = [&](TObject*, TObject* To, int X, int Y) {
        Log.push_back(std::string("end ") + (To == Target ? "target " : "none ") + std::to_string(X) + "," +
                      std::to_string(Y));
    };
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    EXPECT_TRUE(Source->Dragging());
    SendMouse(Source, QEvent::MouseMove, {12, 11});  // under the threshold: nothing yet
    SendMouse(Source, QEvent::MouseMove, {250, 20}); // over the target
    SendMouse(Source, QEvent::MouseMove, {260, 30});
    SendMouse(Source, QEvent::MouseButtonRelease, {260, 30});
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"over 0 50,20", "over 2 60,30", "drop source 60,30",
                                             "end target 60,30"}));

    // Escape cancels: the source hears of an end without target.
    Log.clear();
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseMove, {250, 20});
    SendKey(Source, Qt::Key_Escape);
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Log, (std::vector<std::string>{"over 0 50,20", "over 1 50,20", "end none 0,0"}));
}

TEST_F(TFormFixture, AnAutomaticDragStartsAsTheMouseObjectSays) {
    auto* Source = new TTestPanel(Form, Form);
    Source->SetBounds(0, 0, 200, 100);
    Source->SetDragMode(dmAutomatic);
    Form->Show();
    int Starts = 0;
    Source->OnStartDrag = [&](TObject*, TDragObject*&) { ++Starts; };
    TScopeExit Restore([] {
        Mouse->SetDragImmediate(true);
        Mouse->SetDragThreshold(5);
    });

    // Immediate: the press starts it.
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    EXPECT_EQ(Starts, 1);
    SendMouse(Source, QEvent::MouseButtonRelease, {10, 10});
    EXPECT_FALSE(Source->Dragging());

    // Not immediate: only once the pointer has moved the threshold.
    Mouse->SetDragImmediate(false);
    Mouse->SetDragThreshold(20);
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseMove, {25, 22});
    EXPECT_EQ(Starts, 1) << "15 pixels are under the threshold of 20";
    SendMouse(Source, QEvent::MouseMove, {31, 10});
    EXPECT_EQ(Starts, 2);
    SendMouse(Source, QEvent::MouseButtonRelease, {31, 10});
    EXPECT_FALSE(Source->Dragging());
}

namespace {

// A drag source that notes when its drags end without a drop, and a target that answers the find
// request with a control of its own choice.
struct TCancelPanel : TTestPanel {
    using TTestPanel::TTestPanel;
    std::vector<std::string>* Log = nullptr;
    void DragCanceled() override { Log->push_back("cancelled"); }
};
struct TRedirectPanel : TTestPanel {
    using TTestPanel::TTestPanel;
    TControl* Instead = nullptr;
    void CMDrag(TMessage& Message) override {
        TTestPanel::CMDrag(Message);
        if (Message.WParam == dmFindTarget) Message.Result = reinterpret_cast<LRESULT>(Instead);
    }
};

} // namespace

TEST_F(TFormFixture, ADragThatEndsWithoutADropTellsItsSourceAndTargetsAreFoundByTheirWindow) {
    std::vector<std::string> Log;
    auto* Source = new TCancelPanel(Form, Form);
    Source->Log = &Log;
    Source->SetBounds(0, 0, 100, 100);
    Source->SetDragMode(dmAutomatic);
    auto* Redirect = new TRedirectPanel(Form, Form);
    Redirect->SetBounds(120, 0, 100, 100);
    auto* Real = new TTestPanel(Form, Form);
    Real->SetBounds(240, 0, 100, 100);
    Redirect->Instead = Real;
    Form->Show();
    Real->OnDragOver = [&](TObject*, TObject*, int X, int, TDragState State, bool& Accept) {
        Log.push_back("real over " + std::to_string(State) + " " + std::to_string(X));
        Accept = false;
    };
    Redirect->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool&) {
        Log.push_back("redirect over");
    };
    Source->OnEndDrag = [&](TObject*, TObject* To, int, int) {
        Log.push_back(To ? "end target" : "end none");
    };
    // The drag starts once the pointer moved, not on the press.
    Mouse->SetDragImmediate(false);
    TScopeExit Restore([] { Mouse->SetDragImmediate(true); });

    // Let go before it started: no drag events, but the source hears that it ended.
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseButtonRelease, {11, 10});
    EXPECT_EQ(Log, std::vector<std::string>{"cancelled"});

    // The window under the pointer names the target; let go where it is refused, the drag ends
    // without a drop.
    Log.clear();
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseMove, {150, 20});
    SendMouse(Source, QEvent::MouseButtonRelease, {150, 20});
    EXPECT_EQ(Log, (std::vector<std::string>{"real over 0 -90", "real over 1 -90", "cancelled", "end none"}));
}

TEST_F(TFormFixture, TheDragImageFollowsThePointerOverTargetsThatDisplayItAndEndsWithTheDrag) {
    auto* Source = new TTestPanel(Form, Form);
    Source->SetBounds(0, 0, 100, 100);
    Source->SetDragMode(dmAutomatic);
    auto* Shows = new TTestPanel(Form, Form);
    Shows->SetBounds(120, 0, 100, 100);
    Shows->SetControlStyle(Shows->ControlStyle() + TControlStyle{csDisplayDragImage});
    auto* Hides = new TTestPanel(Form, Form);
    Hides->SetBounds(240, 0, 100, 100);
    Form->Show();
    TDragImageList Images(24, 12);
    TBitmap Picture(24, 12);
    Picture.Canvas()->Brush()->SetColor(clGreen);
    Picture.Canvas()->FillRect(TRect(0, 0, 24, 12));
    Images.Add(&Picture, nullptr);
    ASSERT_TRUE(Images.SetDragImage(0, 3, 4));
    Source->OnStartDrag = [&](TObject*, TDragObject*&) {
        TPoint P;
        GetCursorPos(P);
        Images.BeginDrag(P);
    };
    auto ShownAt = [&](TPoint Client) {
        const TPoint At = Source->ClientToScreen(Client);
        return Bounds(At.X - 3, At.Y - 4, 24, 12);
    };
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseMove, {150, 20});
    EXPECT_EQ(TDragImageList::ActiveDragImageList(), &Images);
    EXPECT_EQ(Images.DragImageRect(), ShownAt({150, 20}));
    SendMouse(Source, QEvent::MouseMove, {260, 20});
    EXPECT_TRUE(Images.Dragging());
    EXPECT_TRUE(IsRectEmpty(Images.DragImageRect())) << "hidden over a target that does not display it";
    SendMouse(Source, QEvent::MouseMove, {170, 30});
    EXPECT_EQ(Images.DragImageRect(), ShownAt({170, 30}));
    SendMouse(Source, QEvent::MouseButtonRelease, {170, 30});
    EXPECT_FALSE(Images.Dragging());
    EXPECT_EQ(TDragImageList::ActiveDragImageList(), nullptr);
    EXPECT_TRUE(IsRectEmpty(Images.DragImageRect()));

    // Escape ends it too.
    SendMouse(Source, QEvent::MouseButtonPress, {10, 10});
    SendMouse(Source, QEvent::MouseMove, {150, 20});
    EXPECT_TRUE(Images.Dragging());
    SendKey(Source, Qt::Key_Escape);
    EXPECT_FALSE(Images.Dragging());
}

namespace {
// A panel whose window asks for the transparent extended style and clips its children.
class TStyledPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;

protected:
    void CreateParams(TCreateParams& Params) override {
        TTestPanel::CreateParams(Params);
        Params.Style |= WS_CLIPCHILDREN;
        Params.ExStyle |= WS_EX_TRANSPARENT;
    }
};
} // namespace

TEST(Controls, WindowLongReadsAndReplacesTheCreationStyles) {
    TForm Form(nullptr);
    TStyledPanel Panel(&Form, &Form);
    const HWND Wnd = Panel.Handle();
    EXPECT_TRUE(GetWindowLong(Wnd, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLong(Wnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    const LONG_PTR Old = SetWindowLong(Wnd, GWL_STYLE, GetWindowLong(Wnd, GWL_STYLE) & ~WS_CLIPCHILDREN);
    EXPECT_TRUE(Old & WS_CLIPCHILDREN);
    EXPECT_FALSE(GetWindowLong(Wnd, GWL_STYLE) & WS_CLIPCHILDREN);
    // A new window takes its styles from CreateParams again.
    Panel.RecreateWnd();
    EXPECT_TRUE(GetWindowLong(Panel.Handle(), GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_EQ(GetWindowLong(0, GWL_STYLE), 0);
    EXPECT_EQ(SetWindowLong(Panel.Handle(), 12345, 1), 0);
}

namespace {
// Paints only a small black mark; with the transparent style it leaves the rest to its parent,
// without it fills its own colour first.
class TMarkPanel : public TTestPanel {
public:
    using TTestPanel::TTestPanel;
    bool SeeThrough = true;

protected:
    void CreateParams(TCreateParams& Params) override {
        TTestPanel::CreateParams(Params);
        if (SeeThrough) Params.ExStyle |= WS_EX_TRANSPARENT;
    }
    void WMEraseBkgnd(TWMEraseBkgnd& Message) override { Message.Result = 1; }
    void Paint() override {
        if (!(GetWindowLong(Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT)) TTestPanel::Paint();
        Canvas()->Brush()->SetColor(clBlack);
        Canvas()->FillRect(Rect(2, 2, 6, 6));
    }
};
} // namespace

TEST(Controls, TransparentWindowShowsItsParentWhereItPaintsNothing) {
    TForm Form(nullptr);
    Form.SetBounds(0, 0, 120, 100);
    auto* Back = new TTestPanel(&Form, &Form);
    Back->SetBounds(0, 0, 100, 80);
    Back->SetColor(clRed);
    auto* Mark = new TMarkPanel(&Form, Back);
    Mark->SetBounds(10, 10, 40, 30);
    Mark->SetColor(clLime);
    Form.Show();
    Pump();
    struct TCase {
        const char* Name;
        TColor Parent;
        bool SeeThrough;
        TColor Expected;
    };
    // The parent's new colour shows through at once; dropping the style makes the window cover
    // its place again, and taking it back clears its old pixels.
    const TCase Cases[] = {{"transparent", clRed, true, clRed},
                           {"parent repainted", clBlue, true, clBlue},
                           {"opaque again", clBlue, false, clLime},
                           {"transparent again", clYellow, true, clYellow}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        Back->SetColor(C.Parent);
        const HWND Wnd = Mark->Handle();
        const LONG_PTR Ex = GetWindowLong(Wnd, GWL_EXSTYLE);
        SetWindowLong(Wnd, GWL_EXSTYLE,
                      C.SeeThrough ? Ex | WS_EX_TRANSPARENT : Ex & ~LONG_PTR(WS_EX_TRANSPARENT));
        Back->Invalidate();
        Mark->Invalidate();
        Pump();
        const QImage Shown = Grab(&Form);
        const QPoint Client = WidgetPoint(&Form, TPoint{0, 0});
        EXPECT_EQ(PixelAt(Shown, Client.x() + 10 + 20, Client.y() + 10 + 20), C.Expected);
        EXPECT_EQ(PixelAt(Shown, Client.x() + 10 + 3, Client.y() + 10 + 3), clBlack);
        EXPECT_EQ(PixelAt(Shown, Client.x() + 60, Client.y() + 60), C.Parent);
        // A copy of the parent (as a grid paints a control into a cell) composes the same way.
        auto Copy = GrabControl(Back);
        EXPECT_EQ(PixelOf(*Copy, 30, 30), C.Expected);
        EXPECT_EQ(PixelOf(*Copy, 13, 13), clBlack);
    }
}

TEST(Controls, TheLeftButtonHeldDownIsPartOfTheControlsState) {
    TForm Form(nullptr);
    auto* Panel = new TTestPanel(&Form, &Form);
    Form.Show();
    EXPECT_FALSE(Panel->ControlState().Contains(csLButtonDown));
    MouseDownMessage(Panel, TPoint{5, 5});
    EXPECT_TRUE(Panel->ControlState().Contains(csLButtonDown));
    MouseUpMessage(Panel, TPoint{60, 60});
    EXPECT_FALSE(Panel->ControlState().Contains(csLButtonDown)) << "released outside as well";
    MouseDownMessage(Panel, TPoint{5, 5}, mbRight);
    EXPECT_FALSE(Panel->ControlState().Contains(csLButtonDown)) << "only the left button";
    MouseUpMessage(Panel, TPoint{5, 5}, mbRight);
}

TEST(Controls, KeyboardStateIsReadAndInstalledAsAWhole) {
    Byte Saved[256];
    ASSERT_TRUE(GetKeyboardState(Saved));
    Byte State[256];
    std::copy(Saved, Saved + 256, State);
    State[VK_CONTROL] = 0x81;
    State['A'] = 0x80;
    ASSERT_TRUE(SetKeyboardState(State));
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 1, 1);
    EXPECT_LT(GetKeyState('A'), 0);
    ASSERT_TRUE(SetKeyboardState(Saved));
    EXPECT_GE(GetKeyState('A'), 0);
    EXPECT_FALSE(GetKeyboardState(nullptr));
    EXPECT_FALSE(SetKeyboardState(nullptr));
}

TEST(Controls, VisualStylesStartOffAndCanBeSwitched) {
    EXPECT_FALSE(IsThemeActive());
    SetThemeActive(true);
    EXPECT_TRUE(IsThemeActive());
    SetThemeActive(false);
    EXPECT_FALSE(IsThemeActive());
}

TEST(Controls, RegisteredMessagesAreStablePerNameAndApartFromOtherNames) {
    const UINT A = RegisterWindowMessage(u"MORVANETESTMESSAGEA");
    EXPECT_GE(A, 0xC000u);
    EXPECT_LE(A, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage(u"morvanetestmessagea"), A); // case does not matter
    const UINT B = RegisterWindowMessage(u"MORVANETESTMESSAGEB");
    EXPECT_NE(B, A);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    // The number reaches a window like any other message.
    TForm Form(nullptr);
    UINT Seen = 0;
    TWndMethod Old = Form.WindowProc();
    Form.SetWindowProc([&](TMessage& M) {
        if (M.Msg == A) Seen = M.Msg;
        Old(M);
    });
    PostMessage(Form.Handle(), A, 0, 0);
    Pump();
    EXPECT_EQ(Seen, A);
    Form.SetWindowProc(nullptr);
}

namespace {
// A drop-down of its own: a pop-up tool window with no parent.
class TDropWindow : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void CreateParams(TCreateParams& Params) override {
        TCustomControl::CreateParams(Params);
        Params.Style = WS_POPUP | WS_BORDER;
        Params.ExStyle = WS_EX_TOOLWINDOW;
        Params.WndParent = 0;
    }
};
} // namespace

TEST(Controls, APopUpToolWindowNeedsNoParentAndLeavesTheFocusWhereItIs) {
    TForm Form(nullptr);
    auto* Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Form.Show();
    Edit->SetFocus();
    ASSERT_TRUE(Edit->Focused());
    TDropWindow Drop(nullptr);
    Drop.Hide();                      // made hidden, shown when it drops down
    Drop.SetBounds(300, 200, 80, 60); // screen coordinates
    Drop.Show();
    EXPECT_TRUE(Drop.HandleAllocated());
    EXPECT_TRUE(Drop.Showing());
    EXPECT_EQ(Drop.ClientToScreen(TPoint{0, 0}).X, 300 + 1); // inside its border
    Pump();
    EXPECT_TRUE(Edit->Focused());
    // Any other control still needs a parent for its window.
    TPanel Loose(nullptr);
    EXPECT_THROW(Loose.Handle(), EInvalidOperation);
}

namespace {
// A panel that refuses labels as children and notes what it heard of its child list.
class TPickyPanel : public TPanel {
public:
    using TPanel::TPanel;
    std::vector<std::pair<TControl*, bool>> Heard;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_CONTROLLISTCHANGE) {
            auto& M = reinterpret_cast<TCMControlListChange&>(Message);
            Heard.emplace_back(M.Control(), M.Inserting());
            if (M.Inserting() && dynamic_cast<TLabel*>(M.Control()))
                throw EInvalidOperation(u"no labels here");
        }
        TPanel::WndProc(Message);
    }
};
} // namespace

TEST(Controls, AParentHearsOfItsChildListAndMayRefuseAChild) {
    TForm Form(nullptr);
    auto* Panel = new TPickyPanel(&Form);
    Panel->SetParent(&Form);
    auto* Button = new TButton(&Form);
    Button->SetParent(Panel);
    auto* Label = new TLabel(&Form);
    EXPECT_THROW(Label->SetParent(Panel), EInvalidOperation);
    EXPECT_EQ(Label->Parent(), nullptr);
    EXPECT_EQ(Panel->ControlCount(), 1);
    Button->SetParent(nullptr);
    const std::vector<std::pair<TControl*, bool>> Expected = {{Button, true}, {Label, true}, {Button, false}};
    EXPECT_EQ(Panel->Heard, Expected);
}

TEST(Controls, SetChildOrderMovesAChildAmongItsSiblings) {
    TForm Form(nullptr);
    std::vector<TControl*> C;
    for (int I = 0; I < 4; ++I) {
        C.push_back(new TLabel(&Form));
        C.back()->SetParent(&Form);
    }
    Form.SetChildOrder(C[3], 1);
    Form.SetChildOrder(C[0], 99);
    std::vector<TControl*> Order;
    for (int I = 0; I < Form.ControlCount(); ++I)
        Order.push_back(Form.Controls(I));
    EXPECT_EQ(Order, (std::vector<TControl*>{C[3], C[1], C[2], C[0]}));
    TLabel Stranger(nullptr);
    Form.SetChildOrder(&Stranger, 0); // not a child: nothing happens
    EXPECT_EQ(Form.Controls(0), C[3]);
}

TEST(Controls, TheLeftButtonCountsAsDownFromItsPressToItsRelease) {
    TForm Form(nullptr);
    auto* Bevel = new TPanel(&Form);
    Bevel->SetParent(&Form);
    auto* Label = new TLabel(&Form);
    Label->SetParent(&Form);
    for (TControl* C : std::vector<TControl*>{Bevel, Label}) {
        EXPECT_FALSE(C->ControlState().Contains(csLButtonDown));
        C->Perform(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        EXPECT_TRUE(C->ControlState().Contains(csLButtonDown));
        C->Perform(WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, 0);
        C->Perform(WM_RBUTTONUP, MK_LBUTTON, 0);
        EXPECT_TRUE(C->ControlState().Contains(csLButtonDown));
        C->Perform(WM_LBUTTONUP, 0, 0);
        EXPECT_FALSE(C->ControlState().Contains(csLButtonDown));
        C->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, 0);
        EXPECT_TRUE(C->ControlState().Contains(csLButtonDown));
        C->Perform(WM_LBUTTONUP, 0, 0);
    }
}

namespace {
// A panel that counts the theme-changed messages it hears.
class TThemeCountingPanel : public TPanel {
public:
    using TPanel::TPanel;
    int ThemeChanges = 0;

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == WM_THEMECHANGED) ++ThemeChanges;
        TPanel::WndProc(Message);
    }
};
} // namespace

TEST(Controls, AThemeOrStyleChangeReachesTheWindowAsThemeChanged) {
    TForm Form(nullptr);
    auto* Panel = new TThemeCountingPanel(&Form);
    Panel->SetParent(&Form);
    Panel->HandleNeeded();
    QWidget* W = WidgetOfHandle(Panel->Handle());
    ASSERT_NE(W, nullptr);
    int Expected = 0;
    for (const QEvent::Type Type : {QEvent::ThemeChange, QEvent::StyleChange, QEvent::PaletteChange}) {
        QEvent E(Type);
        QCoreApplication::sendEvent(W, &E);
        if (Type != QEvent::PaletteChange) ++Expected;
        EXPECT_EQ(Panel->ThemeChanges, Expected) << int(Type);
    }
}
