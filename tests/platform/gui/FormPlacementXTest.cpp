// Forms placed on a real X server with a window manager, which draws a frame and a caption
// around each window: a form's position puts its frame on the screen, designed, centred or
// where the system cascades windows of default position.
#include "support/GuiTestSupport.h"
#include "support/TestDriver.h"
#include "support/TestSupport.h"
#include "support/XFrames.h"
#include "support/XProbeWindow.h"

#include "platform/gui/NativeWindow.h"
#include "platform/gui/TitleBar.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

namespace {

bool RunningAsPeer() {
    const char* Platform = std::getenv("MORVANE_TEST_QPA_PLATFORM");
    return Platform && std::strcmp(Platform, "xcb") == 0;
}

TForm* PeerForm(const char16_t* Caption, TPosition Position, int Left, int Top, int Width, int Height) {
    auto* F = new TForm(Application);
    F->SetCaption(Caption);
    F->SetPosition(Position);
    F->SetBounds(Left, Top, Width, Height);
    return F;
}

// The peer keeps its windows until its input ends.
void KeepUntilInputEnds() {
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    WaitUntil(
        [] {
            char C;
            return read(0, &C, 1) == 0;
        },
        60000);
}

// The windows the peer tells ("window <id> <name>") until it says they are shown.
std::map<std::string, xcb_window_t> PeerWindows(TChild& Peer) {
    std::map<std::string, xcb_window_t> Windows;
    while (std::optional<std::string> Line = Peer.ReadLine(30000)) {
        if (*Line == "shown") break;
        if (Line->rfind("window ", 0) != 0) continue;
        std::istringstream In(Line->substr(7));
        unsigned long Id = 0;
        In >> Id;
        std::string Name;
        std::getline(In >> std::ws, Name);
        Windows[Name] = xcb_window_t(Id);
    }
    return Windows;
}

} // namespace

// The peer: this program again on the X server; tells the windows it shows, then keeps them until
// its input ends.
TEST(FormPlacementXPeer, DISABLED_ShowForms) {
    ASSERT_TRUE(RunningAsPeer());
    std::vector<TForm*> Forms{PeerForm(u"Designed", poDesigned, 0, 0, 300, 150),
                              PeerForm(u"Centred", poScreenCenter, 0, 0, 400, 300)};
    for (const char16_t* Caption : {u"Default 1", u"Default 2", u"Default 3"})
        Forms.push_back(PeerForm(Caption, poDefaultPosOnly, 0, 0, 250, 150));
    for (TForm* F : Forms) {
        F->Show();
        ProcessMessagesFor(200);
        std::cout << "\nwindow " << NativeWindowOf(F) << " " << U8(F->Caption()) << "\n";
    }
    // Shown again, a window of default position stays where it was.
    Forms[2]->Hide();
    ProcessMessagesFor(200);
    Forms[2]->Show();
    std::cout << "\nshown\n" << std::flush;
    KeepUntilInputEnds();
    for (TForm* F : Forms)
        delete F;
}

TEST(FormPlacementX, FramesAreOnTheScreenAndDefaultWindowsCascade) {
    TXServer Server; // 800 x 600
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TWindowManager Manager(Server.Display());
    ASSERT_TRUE(Manager.Ready()) << "no window manager";
    TXFrames& X = Manager.Frames();

    TChild Peer(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=FormPlacementXPeer.*ShowForms"},
        {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    const std::map<std::string, xcb_window_t> Windows = PeerWindows(Peer);
    ASSERT_EQ(Windows.size(), 5u);
    std::map<std::string, TFrame> Frames;
    for (const auto& [Caption, Id] : Windows) {
        std::optional<TFrame> F;
        // Until the window manager has framed it and the frame has found its place.
        WaitUntil([&] { return (F = X.FrameOf(Id)) && F->ClientY > F->Y; }, 20000);
        ASSERT_TRUE(F.has_value()) << Caption << " has no frame";
        EXPECT_GT(F->ClientY, F->Y) << Caption << ": the caption is above the client";
        EXPECT_GE(F->X, 0) << Caption;
        EXPECT_GE(F->Y, 0) << Caption;
        EXPECT_LE(F->X + F->Width, 800) << Caption;
        EXPECT_LE(F->Y + F->Height, 600) << Caption;
        Frames[Caption] = *F;
    }
    // Designed at (0, 0): the frame's corner is there.
    EXPECT_EQ(Frames["Designed"].X, 0);
    EXPECT_EQ(Frames["Designed"].Y, 0);
    // Centred: the frame's middle lies near the screen's (its frame adds a caption's height).
    const TFrame& C = Frames["Centred"];
    EXPECT_NEAR(C.X + C.Width / 2, 400, 20);
    EXPECT_NEAR(C.Y + C.Height / 2, 300, 20);
    // Default: one step down and to the right of the one before.
    const TFrame &D1 = Frames["Default 1"], &D2 = Frames["Default 2"], &D3 = Frames["Default 3"];
    EXPECT_GT(D2.X, D1.X);
    EXPECT_GT(D2.Y, D1.Y);
    EXPECT_EQ(D3.X - D2.X, D2.X - D1.X);
    EXPECT_EQ(D3.Y - D2.Y, D2.Y - D1.Y);
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}

// The peer: sizeable windows as large as the screen, centred and of default position.
TEST(FormPlacementXPeer, DISABLED_ShowScreenSizedForms) {
    ASSERT_TRUE(RunningAsPeer());
    std::vector<TForm*> Forms{PeerForm(u"Centred", poScreenCenter, 0, 0, 800, 600),
                              PeerForm(u"Default", poDefaultPosOnly, 0, 0, 800, 600)};
    for (TForm* F : Forms) {
        F->Show();
        ProcessMessagesFor(200);
        std::cout << "\nwindow " << NativeWindowOf(F) << " " << U8(F->Caption()) << "\n";
    }
    std::cout << "\nshown\n" << std::flush;
    KeepUntilInputEnds();
    for (TForm* F : Forms)
        delete F;
}

// A window manager whose caption is taller than the placement's estimate of it (as a desktop's
// caption grows with the screen's DPI): a window the system places is fitted to the screen again
// once its real frame is known, so that all of it, frame included, is on the screen.
TEST(FormPlacementX, AWindowWithATallerFrameThanEstimatedIsFittedToTheScreen) {
    TTempFolder Temp;
    std::string Config = ReadBytes("/etc/xdg/openbox/rc.xml");
    for (const std::string Place : {"\"ActiveWindow\"", "\"InactiveWindow\""}) {
        const size_t Size = Config.find("<size>", Config.find("<font place=" + Place));
        ASSERT_NE(Size, std::string::npos);
        Config.replace(Size, Config.find("</size>", Size) - Size, "<size>24");
    }
    WriteBytes(Temp.Sys("rc.xml"), Config);
    TXServer Server; // 800 x 600
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TWindowManager Manager(Server.Display(), {"--config-file", Temp.Sys("rc.xml")});
    ASSERT_TRUE(Manager.Ready()) << "no window manager";
    TXFrames& X = Manager.Frames();

    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=FormPlacementXPeer.*ShowScreenSizedForms"},
                {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    const std::map<std::string, xcb_window_t> Windows = PeerWindows(Peer);
    ASSERT_EQ(Windows.size(), 2u);
    for (const auto& [Caption, Id] : Windows) {
        std::optional<TFrame> F;
        // Until the frame, taller than the estimate, lies on the screen; at the deadline, what it
        // came to.
        const auto OnScreen = [&] {
            return (F = X.FrameOf(Id)) && F->ClientY > F->Y && F->X >= 0 && F->Y >= 0 &&
                   F->X + F->Width <= 800 && F->Y + F->Height <= 600;
        };
        WaitUntil(OnScreen, 20000);
        ASSERT_TRUE(F.has_value()) << Caption << " has no frame";
        EXPECT_GT(F->ClientY - F->Y, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME))
            << Caption << ": the caption is no taller than the estimate";
        EXPECT_GE(F->X, 0) << Caption;
        EXPECT_GE(F->Y, 0) << Caption;
        EXPECT_LE(F->X + F->Width, 800) << Caption;
        EXPECT_LE(F->Y + F->Height, 600) << Caption;
    }
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}

namespace {

// A tool window without border icons, the caption given, at a client width.
TForm* PeerToolWindow(const char16_t* Caption, int Left, int Top, int ClientWidth) {
    auto* F = new TForm(Application);
    F->SetBorderStyle(Forms::bsToolWindow);
    F->SetBorderIcons(TBorderIcons{});
    F->SetCaption(Caption);
    F->SetPosition(poDesigned);
    F->SetBounds(Left, Top, 100, 100);
    F->SetClientWidth(ClientWidth);
    return F;
}

// The captions of the windows that widen to their caption: the port picker's (a tool window), a
// sketch's configuration dialog's and the new-project input box's (dialogs).
const std::pair<const char16_t*, bool> TitleCases[] = {
    {u"Select COM port", true},
    {u"Edit Configuration - New configuration for Blink", false},
    {u"Create new Arduino project", false}};

// Which pixels of a frame's title bar are ink: those that differ clearly from their row's
// commonest colour (the bar's own, which runs across it).
struct TInk {
    int Width = 0, Height = 0;
    std::vector<bool> At;
    bool Ink(int X, int Y) const { return At[size_t(Y * Width + X)]; }
};

TInk TitleInk(const std::string& Display, xcb_window_t FrameWindow, int TitleHeight) {
    int W = 0, H = 0;
    const std::vector<uint32_t> P = XWindowPixels(Display, FrameWindow, W, H);
    TInk Ink{W, std::min(TitleHeight, H), {}};
    if (P.empty()) return TInk{};
    Ink.At.resize(size_t(Ink.Width * Ink.Height));
    for (int Y = 0; Y < Ink.Height; ++Y) {
        std::map<uint32_t, int> Count;
        for (int X = 0; X < W; ++X)
            ++Count[P[size_t(Y * W + X)]];
        const uint32_t Bar = std::max_element(Count.begin(), Count.end(), [](auto& A, auto& B) {
                                 return A.second < B.second;
                             })->first;
        for (int X = 0; X < W; ++X) {
            const uint32_t C = P[size_t(Y * W + X)];
            int Diff = 0;
            for (int Shift : {0, 8, 16})
                Diff += std::abs(int((C >> Shift) & 0xFF) - int((Bar >> Shift) & 0xFF));
            Ink.At[size_t(Y * W + X)] = Diff > 120;
        }
    }
    return Ink;
}

// The caption's ink in a bar wide enough for it: the inked columns well away from the icon at
// the left and the buttons at the right.
struct TBox {
    int Left, Right; // columns, the right one exclusive
};
TBox CaptionColumns(const TInk& Wide) {
    TBox B{Wide.Width, 0};
    for (int X = Wide.Height * 3; X < Wide.Width - Wide.Height * 5; ++X)
        for (int Y = 0; Y < Wide.Height; ++Y)
            if (Wide.Ink(X, Y)) {
                B.Left = std::min(B.Left, X);
                B.Right = std::max(B.Right, X + 1);
            }
    return B;
}

// Whether the caption's ink from the wide bar shows whole somewhere in another bar: the share
// of its columns' pixels that agree, at the best place.
double CaptionAgreement(const TInk& Wide, const TBox& Caption, const TInk& Other) {
    const int CW = Caption.Right - Caption.Left;
    double Best = 0;
    const int Rows = std::min(Wide.Height, Other.Height);
    for (int At = 0; At + CW <= Other.Width; ++At) {
        int Same = 0, All = 0;
        for (int Y = 0; Y < Rows; ++Y)
            for (int X = 0; X < CW; ++X) {
                const bool A = Wide.Ink(Caption.Left + X, Y), B = Other.Ink(At + X, Y);
                if (!A && !B) continue;
                ++All;
                Same += A == B;
            }
        if (All > 0) Best = std::max(Best, double(Same) / All);
    }
    return Best;
}

} // namespace

// The peer: for each caption a window as wide as the one measure says its caption needs, and one
// far wider; for the tool window's caption one narrower too.
TEST(FormPlacementXPeer, DISABLED_ShowToolWindows) {
    ASSERT_TRUE(RunningAsPeer());
    std::vector<std::pair<std::string, TForm*>> Forms;
    int Row = 0;
    for (const auto& [Caption, Tool] : TitleCases) {
        const std::string N = std::to_string(Row);
        // Low windows one under another: no frame covers another's bar.
        const int Top = 10 + Row++ * 140;
        TForm* Fit = PeerToolWindow(Caption, 20, Top, CaptionFitClientWidth(Caption));
        TForm* Wide = PeerToolWindow(Caption, 20, Top + 70, 760);
        for (TForm* F : {Fit, Wide}) {
            if (!Tool) {
                F->SetBorderStyle(Forms::bsDialog);
                F->SetBorderIcons(TBorderIcons{biSystemMenu});
            }
            F->SetClientHeight(20);
        }
        Forms.insert(Forms.end(), {{N + " fit", Fit}, {N + " wide", Wide}});
    }
    Forms.push_back({"0 narrow", PeerToolWindow(TitleCases[0].first, 600, 10, 128)});
    Forms.back().second->SetClientHeight(20);
    for (auto& [Name, F] : Forms) {
        F->Show();
        ProcessMessagesFor(200);
        std::cout << "\nwindow " << NativeWindowOf(F) << " " << Name << "\n";
    }
    std::cout << "\nshown\n" << std::flush;
    KeepUntilInputEnds();
    for (auto& [Name, F] : Forms)
        delete F;
}

TEST(FormPlacementX, AWindowAsWideAsItsCaptionNeedsShowsItWhole) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TWindowManager Manager(Server.Display());
    ASSERT_TRUE(Manager.Ready()) << "no window manager";
    TXFrames& X = Manager.Frames();
    TChild Peer(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=FormPlacementXPeer.*Tool*"},
        {{"DISPLAY", Server.Display()}, {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    const std::map<std::string, xcb_window_t> Windows = PeerWindows(Peer);
    ASSERT_EQ(Windows.size(), 2 * std::size(TitleCases) + 1);
    std::map<std::string, TInk> Bars;
    for (const auto& [Name, Id] : Windows) {
        std::optional<TFrame> F;
        ASSERT_TRUE(WaitUntil([&] { return (F = X.FrameOf(Id)) && F->ClientY > F->Y; }, 20000)) << Name;
        const xcb_window_t Frame = X.FrameWindowOf(Id);
        // Until the manager has drawn into the bar.
        WaitUntil(
            [&] {
                Bars[Name] = TitleInk(Server.Display(), Frame, F->ClientY - F->Y);
                return std::find(Bars[Name].At.begin(), Bars[Name].At.end(), true) != Bars[Name].At.end();
            },
            10000);
        ASSERT_FALSE(Bars[Name].At.empty()) << Name;
    }
    for (size_t Row = 0; Row < std::size(TitleCases); ++Row) {
        const std::string N = std::to_string(Row);
        const TBox Caption = CaptionColumns(Bars[N + " wide"]);
        ASSERT_GT(Caption.Right - Caption.Left, 40) << "no caption in the wide bar " << N;
        EXPECT_GT(CaptionAgreement(Bars[N + " wide"], Caption, Bars[N + " fit"]), 0.9)
            << U8(TitleCases[Row].first);
    }
    // The same check tells a caption cut short.
    EXPECT_LT(CaptionAgreement(Bars["0 wide"], CaptionColumns(Bars["0 wide"]), Bars["0 narrow"]), 0.8);
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}
