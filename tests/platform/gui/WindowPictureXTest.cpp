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
#include <fcntl.h>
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

} // namespace

// The peer: a green form with a yellow window inside it on the X server. It draws a blue square
// into the window outside any paint, tells what the shown picture holds there at once, and keeps
// the form until its input ends.
TEST(WindowPictureXPeer, DISABLED_DrawIntoTheShownPicture) {
    ASSERT_TRUE(RunningAsXPeer());
    auto* Form = new TForm(Application);
    Form->SetCaption(u"Pictures");
    Form->SetPosition(poDesigned);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetColor(clGreen);
    auto* Panel = new TTestPanel(Form, Form);
    Panel->SetBounds(20, 10, 120, 100);
    Panel->SetColor(clYellow);
    Form->Show();
    ProcessMessagesFor(300);
    Panel->Canvas()->Brush()->SetColor(clBlue);
    Panel->Canvas()->FillRect(Rect(4, 4, 14, 14));
    std::cout << "\nat-once " << ShownPixel(Panel, 8, 8) << "\n";
    std::cout << "window " << NativeWindowOf(Form) << "\n" << std::flush;
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    WaitUntil(
        [] {
            char C;
            return read(0, &C, 1) == 0;
        },
        60000);
    delete Form;
}

TEST(WindowPictureX, AWindowNothingCoversDrawsIntoTheShownPictureAndShowsItsColours) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=WindowPictureXPeer.*DrawIntoTheShownPicture"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    uint32_t AtOnce = 0;
    xcb_window_t Window = 0;
    while (std::optional<std::string> Line = Peer.ReadLine(30000)) {
        std::istringstream In(*Line);
        std::string Word;
        In >> Word;
        if (Word == "at-once") In >> AtOnce;
        if (Word == "window") {
            unsigned long Id = 0;
            In >> Id;
            Window = xcb_window_t(Id);
            break;
        }
    }
    ASSERT_NE(Window, 0u) << "the peer told no window";
    // Drawn outside a paint, the square is in the picture the toolkit shows before any paint.
    EXPECT_EQ(AtOnce, 0x0000FFu);

    // On the screen: the square, the window's own colour round it, the form's round that.
    std::vector<uint32_t> Pixels;
    int W = 0, H = 0;
    auto At = [&](int X, int Y) {
        return X < W && Y < H && int(Pixels.size()) == W * H ? Pixels[size_t(Y * W + X)] : ~0u;
    };
    const bool Shown = WaitUntil(
        [&] {
            Pixels = XWindowPixels(Server.Display(), Window, W, H);
            return At(20 + 8, 10 + 8) == 0x0000FFu && At(20 + 60, 10 + 60) == 0xFFFF00u &&
                   At(200, 150) == 0x008000u;
        },
        20000);
    EXPECT_TRUE(Shown) << "shown: square " << std::hex << At(28, 18) << ", window " << At(80, 70) << ", form "
                       << At(200, 150);
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}

namespace {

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

// The peer: a green form with a yellow panel inside it and a blue panel inside that. The yellow
// panel draws a red square outside any paint and tells what the shown picture holds there at once.
// At the line "move" the blue panel moves right, at "hide" it is hidden, each answered with "done";
// the form stays until the input ends.
TEST(WindowPictureXPeer, DISABLED_MoveAndHideAWindowInside) {
    ASSERT_TRUE(RunningAsXPeer());
    auto* Form = new TForm(Application);
    Form->SetCaption(u"Pictures");
    Form->SetPosition(poDesigned);
    Form->SetBounds(0, 0, 300, 200);
    Form->SetColor(clGreen);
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
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    std::string Line;
    bool Ended = false;
    WaitUntil(
        [&] {
            char C;
            for (ssize_t N; (N = read(0, &C, 1)) != -1;) {
                if (N == 0) return Ended = true;
                if (C != '\n') {
                    Line += C;
                    continue;
                }
                if (Line == "move") Inner->SetBounds(100, 30, 80, 60);
                if (Line == "hide") Inner->SetVisible(false);
                Line.clear();
                std::cout << "done\n" << std::flush;
            }
            return false;
        },
        60000);
    delete Form;
}

TEST(WindowPictureX, AWindowMovedOrHiddenInsideAnotherShowsWhatItsParentPaintsThereOnTheScreen) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=WindowPictureXPeer.*MoveAndHideAWindowInside"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    uint32_t AtOnce = 0;
    xcb_window_t Window = 0;
    while (std::optional<std::string> Line = Peer.ReadLine(30000)) {
        std::istringstream In(*Line);
        std::string Word;
        In >> Word;
        if (Word == "at-once") In >> AtOnce;
        if (Word == "window") {
            unsigned long Id = 0;
            In >> Id;
            Window = xcb_window_t(Id);
            break;
        }
    }
    ASSERT_NE(Window, 0u) << "the peer told no window";
    // The panel with a panel inside drew its square straight into the picture the toolkit shows.
    EXPECT_EQ(AtOnce, 0xFF0000u);
    // On the form: the square, the inner panel's first and second places, the outer panel, the form.
    const QPoint Square(20 + 8, 10 + 8), First(50 + 20, 40 + 30), Second(50 + 130, 40 + 30),
        Panel(20 + 180, 10 + 130), Form(260, 180);
    const uint32_t Red = 0xFF0000u, Blue = 0x0000FFu, Yellow = 0xFFFF00u, Green = 0x008000u;
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Window,
                         {{Square, Red}, {First, Blue}, {Second, Yellow}, {Panel, Yellow}, {Form, Green}}));
    Peer.Write("move\n");
    ASSERT_EQ(Peer.ReadLine(30000), std::optional<std::string>("done"));
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Window,
                         {{Square, Red}, {First, Yellow}, {Second, Blue}, {Panel, Yellow}, {Form, Green}}));
    Peer.Write("hide\n");
    ASSERT_EQ(Peer.ReadLine(30000), std::optional<std::string>("done"));
    EXPECT_TRUE(
        ShownOnTheScreen(Server.Display(), Window,
                         {{Square, Red}, {First, Yellow}, {Second, Yellow}, {Panel, Yellow}, {Form, Green}}));
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}
