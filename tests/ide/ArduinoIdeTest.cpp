// The "Arduino" page: the logo centred or stretched, its wandering, squeezing and bouncing, the
// clicks that start and stop it, the Arduino IDE that does not show a window, the IDE waited for
// while it starts and sent its Ctrl+R by Tools > Test (a stand-in window program of the tests'
// own, on an X server with a window manager), and the language reference handed to the desktop's
// opener (a stand-in that writes down the address).

#include "EditorFixture.h"

#include "platform/gui/ActnList.h"

#include "support/GraphicsTestSupport.h"
#include "support/XProbeWindow.h"
#include "support/XFrames.h"
#include "support/XTestSupport.h"
#include "support/ToolkitProbes.h"

#include "ide/SndKey32.h"
#include "platform/gui/NativeWindow.h"
#include "platform/os/ForeignWindows.h"

#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <sstream>
#include <tuple>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

struct ArduinoIdeTest : TEditorFixture {
    TDisplayVariable NoDisplay{""};
    TQuestionScript Script;
    void SetUp() override {
        TEditorFixture::SetUp();
        Start();
    }
    TRect Logo() {
        TImage* L = Main->imgLogo;
        return TRect(L->Left(), L->Top(), L->Left() + L->Width(), L->Top() + L->Height());
    }
    void Executable(const std::string& Path, const std::string& Text) {
        WriteBytes(Path, "#!/bin/sh\n" + Text);
        chmod(Path.c_str(), 0755);
    }
};

} // namespace

TEST_F(ArduinoIdeTest, TheLogoIsCentredOnALargePageAndShrunkInItsProportionsOnASmallOne) {
    Main->SetClientWidth(1111);
    Main->SetClientHeight(708);
    Main->PlaceLogo();
    const int W = Main->tsArduino->Width(), H = Main->tsArduino->Height();
    ASSERT_GT(W, 403);
    EXPECT_EQ(Logo(), TRect((W - 403) / 2, (H - 73) / 2, (W - 403) / 2 + 403, (H - 73) / 2 + 73));
    EXPECT_FALSE(Main->imgLogo->Stretch());
    Main->SetClientWidth(700);
    Main->PlaceLogo();
    const int Small = Main->tsArduino->Width(), Tall = Main->tsArduino->Height();
    ASSERT_LT(Small, 403);
    // As wide as the page, as high as its proportions make it, in the page's middle.
    const int Shrunk = 73 * Small / 403;
    EXPECT_EQ(Logo(), TRect(0, (Tall - Shrunk) / 2, Small, (Tall - Shrunk) / 2 + Shrunk));
    EXPECT_TRUE(Main->imgLogo->Stretch());
    // Its natural size was measured once: the page grown again centres it at that size.
    Main->SetClientWidth(1111);
    Main->PlaceLogo();
    EXPECT_EQ(Main->imgLogo->Width(), 403);
    EXPECT_EQ(Main->imgLogo->Height(), 73);
}

TEST_F(ArduinoIdeTest, TheLogoWandersSqueezesAndBounces) {
    Main->PlaceLogo();
    TImage* L = Main->imgLogo;
    const int W = Main->tsArduino->Width(), H = Main->tsArduino->Height();
    // A click on the black page starts it, another stops it.
    ASSERT_TRUE(Main->shp1->OnMouseUp);
    Main->shp1->OnMouseUp(Main->shp1, mbLeft, {}, 5, 5);
    EXPECT_TRUE(Main->tmrLogoMover->Enabled());
    Main->shp1->OnMouseUp(Main->shp1, mbLeft, {}, 5, 5);
    EXPECT_FALSE(Main->tmrLogoMover->Enabled());

    const TRect Start = Logo();
    Main->LogoTick();
    EXPECT_EQ(Logo(), TRect(Start.Left + 1, Start.Top + 1, Start.Right + 1, Start.Bottom + 1));
    // Against the right edge it gets narrower down to half its width, then turns back.
    L->SetBounds(W - 400, 100, 403, 73);
    for (int I = 0; I < 202; ++I)
        Main->LogoTick();
    EXPECT_EQ(L->Width(), 201);
    EXPECT_TRUE(L->Stretch());
    const int Left = L->Left();
    Main->LogoTick();
    Main->LogoTick();
    EXPECT_EQ(L->Left(), Left - 2);
    EXPECT_EQ(L->Width(), 202);
    // Moving left it regains its width and its own size.
    for (int I = 0; I < 300; ++I)
        Main->LogoTick();
    EXPECT_EQ(L->Width(), 403);
    EXPECT_FALSE(L->Stretch());
    // It bounces off the bottom and off the tool bar.
    L->SetBounds(200, H - 73 + 1, 403, 73);
    Main->LogoTick();
    Main->LogoTick();
    EXPECT_LT(L->Top(), H - 73 + 1);
    L->SetBounds(200, Main->tlb2->Height() - 1, 403, 73);
    const int Top = L->Top();
    Main->LogoTick();
    Main->LogoTick();
    EXPECT_GT(L->Top(), Top);
    // On an editor page it stays where it is, its timer stopped; back on its page it wanders on.
    Main->Show();
    Main->shp1->OnMouseUp(Main->shp1, mbLeft, {}, 5, 5);
    ASSERT_TRUE(Main->tmrLogoMover->Enabled());
    Open(Sketch("Blink/Blink.ino", "void loop() {}\n"));
    ASSERT_NE(Main->pgEdit->ActivePageIndex(), 0);
    EXPECT_FALSE(Main->tmrLogoMover->Enabled());
    const TRect Frozen = Logo();
    Main->LogoTick();
    EXPECT_EQ(Logo(), Frozen);
    Main->pgEdit->SetActivePage(Main->tsArduino);
    EXPECT_TRUE(Main->tmrLogoMover->Enabled());
    // Stopped by a click, it stays stopped across a visit to another page.
    Main->shp1->OnMouseUp(Main->shp1, mbLeft, {}, 5, 5);
    Main->pgEdit->SetActivePageIndex(1);
    Main->pgEdit->SetActivePage(Main->tsArduino);
    EXPECT_FALSE(Main->tmrLogoMover->Enabled());
}

TEST_F(ArduinoIdeTest, AnIdeWithoutAWindowIsReportedAndStopsTheLogo) {
    std::filesystem::create_directories(Temp.Sys("arduino"));
    Executable(Temp.Sys("arduino/arduino"), "echo started > \"$0.ran\"\n");
    Options->edPathToArduino->SetText(Temp / "arduino");
    Main->ArduinoSearchPause = 20;
    Main->tmrLogoMover->SetEnabled(true);
    Script.Answer(IDOK);
    Main->Action(u"actArduinoIdeOpen")->Execute();
    EXPECT_EQ(U8(Script.Last().Text),
              "Could not open the Arduino IDE\r\rPath:\"" + Temp.Sys("arduino/arduino") + "\"");
    EXPECT_EQ(ReadBytes(Temp.Sys("arduino/arduino.ran")), "started\n");
    EXPECT_FALSE(Main->pbMeter->Visible());
    EXPECT_FALSE(Main->tmrLogoMover->Enabled());
    EXPECT_EQ(Main->ExternalArduinoHandle(), 0u);
    // The test action has no window to send its key to.
    Main->Action(u"actTest")->Execute();
    EXPECT_EQ(Script.Asked().size(), 1u);
}

TEST_F(ArduinoIdeTest, AtTheEndAnIdeLeftWithoutAWindowIsEndedAndOneShowingAWindowRunsOn) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TDisplayVariable Display(Server.Display());
    std::filesystem::create_directories(Temp.Sys("arduino"));
    Options->edPathToArduino->SetText(Temp / "arduino");
    Main->ArduinoSearchRounds = 2;
    Main->ArduinoSearchPause = 20;
    Main->ArduinoCloseGrace = 1500;
    // One that runs without a window is waited for this long.
    Main->ArduinoStartLimit = 300;
    // Neither shows the IDE's window: each start ends with the message.
    Script.Answer(IDOK);
    Script.Answer(IDOK);
    // One IDE still shows a window of its own (its question about an unsaved sketch)...
    Executable(Temp.Sys("arduino/arduino"), "echo $$ > \"$0.asks\"\nexec xmessage 'Save changes?'\n");
    Main->Action(u"actArduinoIdeOpen")->Execute();
    // ... the other has no window left but runs on.
    Executable(Temp.Sys("arduino/arduino"), "echo $$ > \"$0.lost\"\nexec sleep 600\n");
    Main->Action(u"actArduinoIdeOpen")->Execute();
    auto PidIn = [&](const std::string& File) {
        std::string Text;
        WaitUntil([&] { return !(Text = ReadBytes(Temp.Sys(File))).empty() && Text.back() == '\n'; }, 20000);
        return pid_t(std::atoi(Text.c_str()));
    };
    const pid_t Asks = PidIn("arduino/arduino.asks");
    const pid_t Lost = PidIn("arduino/arduino.lost");
    ASSERT_GT(Asks, 0);
    ASSERT_GT(Lost, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (TForeignWindow W : ForeignTopLevelWindows())
                if (ForeignWindowProcess(W) == Asks) return true;
            return false;
        },
        20000))
        << "xmessage showed no window";

    Main->CloseEmbeddedIde();
    EXPECT_EQ(kill(Lost, 0), -1);
    EXPECT_EQ(kill(Asks, 0), 0);
    kill(Asks, SIGTERM);
    waitpid(Asks, nullptr, 0);
}

TEST_F(ArduinoIdeTest, TheReferenceOpensInTheDesktopsBrowser) {
    std::filesystem::create_directories(Temp.Sys("opener"));
    Executable(Temp.Sys("opener/xdg-open"), "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\n");
    const std::string OldPath = std::getenv("PATH");
    setenv("PATH", (Temp.Sys("opener") + ":" + OldPath).c_str(), 1);
    Main->Action(u"actArduinoHelp")->Execute();
    setenv("PATH", OldPath.c_str(), 1);
    std::string Opened;
    EXPECT_TRUE(WaitUntil([&] { return !(Opened = ReadBytes(Temp.Sys("opener/opened"))).empty(); }));
    EXPECT_EQ(Opened, "https://www.arduino.cc/en/Reference/HomePage");
}

namespace {

// Whether the window shows nothing but the stand-in's paint, and a picture of it.
bool PaintedAll(const std::string& Display, xcb_window_t Window, int& Width, int& Height,
                TBitmap* Picture = nullptr) {
    const std::vector<uint32_t> Pixels = XWindowPixels(Display, Window, Width, Height);
    if (Picture && !Pixels.empty()) {
        Picture->SetSize(Width, Height);
        for (int Y = 0; Y < Height; ++Y)
            for (int X = 0; X < Width; ++X) {
                const uint32_t P = Pixels[size_t(Y) * size_t(Width) + size_t(X)];
                Picture->Canvas()->SetPixels(X, Y, RGB(Byte(P >> 16), Byte(P >> 8), Byte(P)));
            }
    }
    return !Pixels.empty() &&
           std::all_of(Pixels.begin(), Pixels.end(), [](uint32_t P) { return P == TXLayoutWindow::Paint; });
}

} // namespace

// The stand-in for the Arduino IDE: a window of its class, laid out and painted as its toolkit
// does, until it is asked to close.
TEST(ArduinoIdeStandIn, DISABLED_ShowsItsWindow) {
    const char* Display = std::getenv("DISPLAY");
    ASSERT_TRUE(Display && *Display);
    TXLayoutWindow Window(Display, U8(TfrmMain::ArduinoIdeWindowClass));
    // The keys that reach it, "+code" or "-code" a line, into the file $MORVANE_STANDIN_KEYS names.
    std::unique_ptr<FILE, decltype(&fclose)> Keys(nullptr, &fclose);
    if (const char* File = std::getenv("MORVANE_STANDIN_KEYS")) Keys.reset(fopen(File, "a"));
    Window.OnKey = [&](bool Down, int Code) {
        if (!Keys) return;
        fprintf(Keys.get(), "%c%d\n", Down ? '+' : '-', Code);
        fflush(Keys.get());
    };
    Window.Run();
}

// The main window on the X server: takes the stand-in in and tells its window and the page's
// size; then resizes the page, or hides and shows it, as its input says, until the input ends.
TEST_F(ArduinoIdeTest, DISABLED_XPeerTakesTheIdeIn) {
    TDisplayVariable Display(std::getenv("MORVANE_TEST_XDISPLAY"));
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::create_directories(Temp.Sys("arduino"));
    Executable(Temp.Sys("arduino/arduino"),
               "exec '" + Self + "' --gtest_also_run_disabled_tests --gtest_filter=ArduinoIdeStandIn.*\n");
    Options->edPathToArduino->SetText(Temp / "arduino");
    Main->Show();
    Main->SetBounds(0, 0, 700, 500);
    ProcessMessagesFor(100);
    auto Tell = [&](const char* What) {
        std::cout << "\n"
                  << What << " " << Main->ExternalArduinoHandle() << " " << Main->tsArduino->ClientWidth()
                  << " " << Main->tsArduino->ClientHeight() << "\n"
                  << std::flush;
    };
    Main->Action(u"actArduinoIdeOpen")->Execute();
    ASSERT_NE(Main->ExternalArduinoHandle(), 0u);
    Tell("taken");
    for (std::string Line; !(Line = PeerInput()).empty();) {
        if (Line == "resize") {
            const int Width = Main->tsArduino->Width();
            Main->SetWidth(Main->Width() - 100);
            WaitUntil([&] { return Main->tsArduino->Width() != Width; });
        } else if (Line == "hide and show") {
            Open(Sketch("Blink/Blink.ino", "void loop() {}\n"));
            ProcessMessagesFor(200);
            Main->pgEdit->SetActivePage(Main->tsArduino);
        }
        ProcessMessagesFor(100);
        Tell("done");
    }
    Main->CloseEmbeddedIde();
}

TEST_F(ArduinoIdeTest, TheEmbeddedIdeIsPaintedAtOnceAndWhenItsPageChanges) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=ArduinoIdeTest.DISABLED_XPeer*"},
                {{"DISPLAY", Server.Display()},
                 {"MORVANE_TEST_XDISPLAY", Server.Display()},
                 {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    auto Told = [&](const std::string& Word) {
        std::optional<std::string> Line = Peer.ReadLineStartingWith(Word + " ");
        unsigned long Window = 0;
        int Width = 0, Height = 0;
        if (Line) std::istringstream(*Line) >> Window >> Width >> Height;
        return std::tuple{xcb_window_t(Window), Width, Height};
    };
    auto [Window, PageWidth, PageHeight] = Told("taken");
    ASSERT_NE(Window, 0u) << "the stand-in was not taken in";
    int Width = 0, Height = 0;
    // Painted all over at the page's size, without waiting for anything else to happen; as it
    // looks two seconds after it was taken in.
    const auto Taken = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitUntil([&] { return PaintedAll(Server.Display(), Window, Width, Height); }, 10000));
    EXPECT_EQ(Width, PageWidth);
    EXPECT_EQ(Height, PageHeight);
    std::this_thread::sleep_until(Taken + std::chrono::seconds(2));
    TBitmap Picture;
    PaintedAll(Server.Display(), Window, Width, Height, &Picture);
    GrabToPng(&Picture, Temp, "embedded-ide-2s.png");
    for (const char* Change : {"resize", "hide and show"}) {
        SCOPED_TRACE(Change);
        Peer.Write(std::string(Change) + "\n");
        auto [Now, NewWidth, NewHeight] = Told("done");
        ASSERT_EQ(Now, Window);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return PaintedAll(Server.Display(), Window, Width, Height) && Width == NewWidth &&
                       Height == NewHeight;
            },
            10000))
            << Width << " x " << Height << " for a page of " << NewWidth << " x " << NewHeight;
    }
    Peer.CloseInput();
    EXPECT_EQ(Peer.Wait(), 0);
}

namespace {

// The keys the X server holds down now, as key codes.
std::vector<int> KeysHeldDown(const std::string& Display) {
    std::vector<int> Held;
    xcb_connection_t* C = xcb_connect(Display.c_str(), nullptr);
    if (!xcb_connection_has_error(C)) {
        std::unique_ptr<xcb_query_keymap_reply_t, decltype(&free)> R(
            xcb_query_keymap_reply(C, xcb_query_keymap(C), nullptr), &free);
        if (R)
            for (int Code = 0; Code < 256; ++Code)
                if (R->keys[Code / 8] & (1 << (Code % 8))) Held.push_back(Code);
    }
    xcb_disconnect(C);
    return Held;
}

} // namespace

// The main window on an X server with a window manager, its IDE a stand-in that takes a second to
// show its window (which records the keys that reach it) and a shortcut of our own on Ctrl+R
// (Edit > Replace, here a dialog that closes itself): "Open Arduino IDE " waits for the IDE while
// it starts and starts no second one when pressed again meanwhile; the key sender sends nothing to
// the IDE's window in a hidden page, and nothing reaches our own window; Tools > Test, clicked on
// the menu with a sketch tab active, brings the IDE's page to the front and its Ctrl+R reaches the
// IDE alone, which still has the focus afterwards; no key stays held down.
TEST_F(ArduinoIdeTest, DISABLED_XPeerTestsTheIde) {
    const std::string Display = std::getenv("MORVANE_TEST_XDISPLAY");
    TDisplayVariable DisplayVariable(Display);
    const std::string Self = std::filesystem::read_symlink("/proc/self/exe");
    std::filesystem::create_directories(Temp.Sys("arduino"));
    const std::string Keys = Temp.Sys("arduino/keys");
    Executable(Temp.Sys("arduino/arduino"), "echo started >> \"$0.starts\"\nsleep 2\nMORVANE_STANDIN_KEYS='" +
                                                Keys + "' exec '" + Self +
                                                "' --gtest_also_run_disabled_tests "
                                                "--gtest_filter=ArduinoIdeStandIn.*\n");
    Options->edPathToArduino->SetText(Temp / "arduino");
    Main->ArduinoSearchRounds = 2;
    Main->ArduinoSearchPause = 20;
    int Replaces = 0;
    Main->Action(u"actEditReplace")->OnExecute = [&](TObject*) {
        // A dialog of our own, at most a few (a key held down would open one after another).
        if (++Replaces > 3) return;
        TForm Dialog(nullptr);
        Dialog.SetBounds(100, 100, 200, 100);
        TTimer Close(nullptr);
        Close.SetInterval(300);
        Close.OnTimer = [&](TObject*) { Dialog.SetModalResult(mrCancel); };
        Dialog.ShowModal();
    };
    Main->Show();
    Main->SetBounds(0, 0, 700, 500);
    ProcessMessagesFor(300);

    // Pressed again while the IDE starts: nothing more is started.
    TTimer Again(nullptr);
    Again.SetInterval(500);
    Again.OnTimer = [&](TObject*) {
        Again.SetEnabled(false);
        EXPECT_TRUE(Main->ArduinoIdeStarting());
        EXPECT_FALSE(Main->Action(u"actArduinoIdeOpen")->Enabled());
        Main->EmbedArduinoIde();
    };
    Main->Action(u"actArduinoIdeOpen")->Execute();
    EXPECT_FALSE(Again.Enabled()) << "the IDE was not waited for";
    ASSERT_NE(Main->ExternalArduinoHandle(), 0u) << "the IDE was not taken in";
    EXPECT_TRUE(Script.Asked().empty());
    EXPECT_TRUE(Main->Action(u"actArduinoIdeOpen")->Enabled());
    ProcessMessagesFor(500);
    EXPECT_EQ(ReadBytes(Temp.Sys("arduino/arduino.starts")), "started\n");
    const TForeignWindow Ide = Main->ExternalArduinoHandle();

    // A sketch tab in front: the IDE's page is hidden. Our window has the focus.
    TfrmEditor* Editor = Open(Sketch("Blink/Blink.ino", "void loop() {}\n"));
    ASSERT_NE(Editor, nullptr);
    Editor->codeedt->SetFocus();
    const unsigned Ours = NativeWindowOf(Main.get());
    ActivateForeignWindow(Ours);
    EXPECT_TRUE(WaitUntil([&] { return ForeignFocusWithin(Ours); })) << "our window has no focus";
    EXPECT_FALSE(SendKeyString(u"^r", true, Ide));
    ProcessMessagesFor(500);
    EXPECT_EQ(Replaces, 0);
    EXPECT_EQ(ReadBytes(Keys), "");
    EXPECT_EQ(KeysHeldDown(Display), std::vector<int>{});

    // Tools > Test by the mouse, the sketch tab still in front.
    const TXMouse Mouse{Display};
    const TRect Tools = MainMenuItemOnScreen(Main.get(), u"&Tools");
    ASSERT_FALSE(Tools.IsEmpty());
    const auto MiddleOf = [](const TRect& R) {
        return std::vector<std::string>{"mousemove", std::to_string((R.Left + R.Right) / 2),
                                        std::to_string((R.Top + R.Bottom) / 2)};
    };
    Mouse(MiddleOf(Tools));
    Mouse({"click", "1"});
    TRect Test;
    EXPECT_TRUE(WaitUntil([&] { return !(Test = MainMenuItemOnScreen(Main.get(), u"Test")).IsEmpty(); }))
        << "the Tools menu did not open";
    Mouse(MiddleOf(Test));
    Mouse({"click", "1"});
    const int Ctrl = ForeignKeyCode(VK_CONTROL), R = ForeignKeyCode('R');
    const std::string Expected = "+" + std::to_string(Ctrl) + "\n+" + std::to_string(R) + "\n-" +
                                 std::to_string(R) + "\n-" + std::to_string(Ctrl) + "\n";
    EXPECT_TRUE(WaitUntil([&] { return ReadBytes(Keys).size() >= Expected.size(); }, 10000));
    ProcessMessagesFor(1000);
    EXPECT_EQ(ReadBytes(Keys), Expected);
    EXPECT_EQ(Main->pgEdit->ActivePage(), Main->tsArduino);
    EXPECT_TRUE(ForeignFocusWithin(Ide))
        << "the focus is on " << ForeignFocusWindow() << " class "
        << U8(ForeignWindowClassName(ForeignFocusWindow())) << " parent "
        << ForeignWindowParent(ForeignFocusWindow()) << "; ours " << Ours << ", the IDE " << Ide;
    EXPECT_EQ(Replaces, 0);
    EXPECT_EQ(KeysHeldDown(Display), std::vector<int>{});

    // Whatever happened, no key stays down for the next.
    for (int Code : KeysHeldDown(Display))
        SendForeignKeyCode(Byte(Code), false);
    Main->CloseEmbeddedIde();
}

TEST_F(ArduinoIdeTest, TestSendsItsKeyFromTheMenuToTheEmbeddedIdeAlone) {
    TXServer Server;
    ASSERT_FALSE(Server.Display().empty()) << "Xvfb did not start";
    TWindowManager Manager(Server.Display());
    ASSERT_TRUE(Manager.Ready()) << "openbox did not start";
    TChild Peer({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                 "--gtest_filter=ArduinoIdeTest.DISABLED_XPeerTestsTheIde"},
                {{"DISPLAY", Server.Display()},
                 {"MORVANE_TEST_XDISPLAY", Server.Display()},
                 {"MORVANE_TEST_QPA_PLATFORM", "xcb"}});
    Peer.CloseInput();
    const std::string Output = Peer.ReadAll();
    EXPECT_EQ(Peer.Wait(), 0) << Output;
}
