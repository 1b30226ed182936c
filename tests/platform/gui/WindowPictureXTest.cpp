// The picture a window shows on a real X server: the toolkit shows an opaque window from a
// picture with an alpha channel that nothing reads, and a window nothing covers draws straight into
// it there too (round the windows inside it), the pixels on the screen the colours drawn.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/XProbeWindow.h"
#include "support/XTestSupport.h"

#include "platform/gui/NativeWindow.h"

#include <QBackingStore>
#include <QWidget>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace {

// The shown picture's pixel at a window's client point, as the toolkit holds it (0x00RRGGBB), or
// ~0u when the picture cannot be read.
uint32_t ShownPixel(TWinControl* Control, int X, int Y) {
    QWidget* const Widget = WindowOf(Control);
    QBackingStore* const Store = Widget->window()->backingStore();
    QPaintDevice* const Device = Store ? Store->paintDevice() : nullptr;
    if (!Device || Device->devType() != QInternal::Image) return ~0u;
    const auto* Picture = static_cast<const QImage*>(Device);
    const QPoint At = Widget->mapTo(Widget->window(), QPoint(X, Y));
    if (!Picture->rect().contains(At)) return ~0u;
    return Picture->pixel(At) & 0xFFFFFFu;
}

// The peer's form on the X server: green, 300x200.
TForm* MakePeerForm() {
    auto* Form = new TForm(Application);
    Form->SetCaption(u"Pictures");
    Form->SetPosition(poDesigned);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetColor(clGreen);
    return Form;
}

// A peer run on the X server, with what it told: the shown picture's pixel it read at once, and its
// form's window (0 when it told none).
struct TPeer {
    TChild Child;
    uint32_t AtOnce = 0;
    xcb_window_t Window = 0;
    TPeer(const std::string& Display, const std::string& Filter)
        : Child({"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + Filter},
                {{"DISPLAY", Display}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}}) {
        while (std::optional<std::string> Line = Child.ReadLine(30000)) {
            std::istringstream In(*Line);
            std::string Word;
            In >> Word;
            if (Word == "at-once") In >> AtOnce;
            if (Word == "window") {
                unsigned long Id = 0;
                In >> Id;
                Window = xcb_window_t(Id);
                return;
            }
        }
    }
};

// The peer's window on the screen, read again until the pixels at the points are the colours given
// (0x00RRGGBB) or the time is up; the first point that differs is told.
::testing::AssertionResult ShownOnTheScreen(const std::string& Display, xcb_window_t Window,
                                            const std::vector<std::pair<QPoint, uint32_t>>& Points) {
    std::vector<uint32_t> Pixels;
    int W = 0, H = 0;
    auto At = [&](const QPoint& P) {
        return P.x() < W && P.y() < H && int(Pixels.size()) == W * H ? Pixels[size_t(P.y() * W + P.x())]
                                                                     : ~0u;
    };
    auto Wrong = [&]() -> std::optional<QPoint> {
        for (const auto& [P, Colour] : Points)
            if (At(P) != Colour) return P;
        return std::nullopt;
    };
    if (WaitUntil(
            [&] {
                Pixels = XWindowPixels(Display, Window, W, H);
                return !Wrong();
            },
            20000))
        return ::testing::AssertionSuccess();
    const QPoint P = *Wrong();
    return ::testing::AssertionFailure()
           << "at " << P.x() << "," << P.y() << " the screen shows " << std::hex << At(P);
}

} // namespace

// The peer: a green form with a yellow window inside it on the X server. It draws a blue square
// into the window outside any paint, tells what the shown picture holds there at once, and keeps
// the form until its input ends.
TEST(WindowPictureXPeer, DISABLED_DrawIntoTheShownPicture) {
    ASSERT_TRUE(RunningAsXPeer());
    TForm* Form = MakePeerForm();
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(20, 10, 120, 100);
    Panel->SetColor(clYellow);
    Form->Show();
    ProcessMessagesFor(300);
    Panel->Canvas()->Brush()->SetColor(clBlue);
    Panel->Canvas()->FillRect(Rect(4, 4, 14, 14));
    std::cout << "\nat-once " << ShownPixel(Panel, 8, 8) << "\n";
    std::cout << "window " << NativeWindowOf(Form) << "\n" << std::flush;
    ServeUntilInputEnds();
    delete Form;
}

TEST(WindowPictureX, AWindowNothingCoversDrawsIntoTheShownPictureAndShowsItsColours) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TPeer Peer(Server.Display(), "WindowPictureXPeer.*DrawIntoTheShownPicture");
    ASSERT_NE(Peer.Window, 0u) << "the peer told no window";
    // Drawn outside a paint, the square is in the picture the toolkit shows before any paint.
    EXPECT_EQ(Peer.AtOnce, 0x0000FFu);
    // On the screen: the square, the window's own colour round it, the form's round that.
    EXPECT_TRUE(ShownOnTheScreen(Server.Display(), Peer.Window,
                                 {{QPoint(20 + 8, 10 + 8), 0x0000FFu},
                                  {QPoint(20 + 60, 10 + 60), 0xFFFF00u},
                                  {QPoint(200, 150), 0x008000u}}));
    Peer.Child.CloseInput();
    EXPECT_EQ(Peer.Child.Wait(), 0);
}

// The peer: a green form with a yellow panel inside it and a blue panel inside that. The yellow
// panel draws a red square outside any paint and tells what the shown picture holds there at once.
// At the line "move" the blue panel moves right, at "hide" it is hidden, each answered with "done";
// the form stays until the input ends.
TEST(WindowPictureXPeer, DISABLED_MoveAndHideAWindowInside) {
    ASSERT_TRUE(RunningAsXPeer());
    TForm* Form = MakePeerForm();
    auto* Outer = new TTestPanel(Form, Form);
    Outer->SetBounds(20, 10, 200, 150);
    Outer->SetColor(clYellow);
    auto* Inner = new TTestPanel(Form, Outer);
    Inner->SetBounds(30, 30, 80, 60);
    Inner->SetColor(clBlue);
    Form->Show();
    ProcessMessagesFor(300);
    Outer->Canvas()->Brush()->SetColor(clRed);
    Outer->Canvas()->FillRect(Rect(4, 4, 14, 14));
    std::cout << "\nat-once " << ShownPixel(Outer, 8, 8) << "\n";
    std::cout << "window " << NativeWindowOf(Form) << "\n" << std::flush;
    for (std::string Line; !(Line = PeerInput()).empty();) {
        if (Line == "move") Inner->SetBounds(100, 30, 80, 60);
        if (Line == "hide") Inner->SetVisible(false);
        std::cout << "done\n" << std::flush;
    }
    delete Form;
}

TEST(WindowPictureX, AWindowMovedOrHiddenInsideAnotherShowsWhatItsParentPaintsThereOnTheScreen) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TPeer Peer(Server.Display(), "WindowPictureXPeer.*MoveAndHideAWindowInside");
    ASSERT_NE(Peer.Window, 0u) << "the peer told no window";
    // The panel with a panel inside drew its square straight into the picture the toolkit shows.
    EXPECT_EQ(Peer.AtOnce, 0xFF0000u);
    // On the form: the square, the inner panel's first and second places, the outer panel, the form.
    const QPoint Square(20 + 8, 10 + 8), First(50 + 20, 40 + 30), Second(50 + 130, 40 + 30),
        Panel(20 + 180, 10 + 130), Form(260, 180);
    const uint32_t Red = 0xFF0000u, Blue = 0x0000FFu, Yellow = 0xFFFF00u, Green = 0x008000u;
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Peer.Window,
                         {{Square, Red}, {First, Blue}, {Second, Yellow}, {Panel, Yellow}, {Form, Green}}));
    Peer.Child.Write("move\n");
    ASSERT_EQ(Peer.Child.ReadLine(30000), std::optional<std::string>("done"));
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Peer.Window,
                         {{Square, Red}, {First, Yellow}, {Second, Blue}, {Panel, Yellow}, {Form, Green}}));
    Peer.Child.Write("hide\n");
    ASSERT_EQ(Peer.Child.ReadLine(30000), std::optional<std::string>("done"));
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Peer.Window,
                         {{Square, Red}, {First, Yellow}, {Second, Yellow}, {Panel, Yellow}, {Form, Green}}));
    Peer.Child.CloseInput();
    EXPECT_EQ(Peer.Child.Wait(), 0);
}
